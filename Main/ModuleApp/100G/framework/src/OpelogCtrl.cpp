/*
 * Keeps a list of items identified by data type and item id, and builds a comma-separated query
 * from the enabled ones. Items are registered first, then switched on or off; HasItem and GetQuery
 * read those same flags. Registration order is also the order of the mnemonics in the query.
 */
#include "framework/OpelogCtrl.h"

#include <algorithm>

namespace framework
{

TOpelogControl::TOpelogControl()
{
    InitSettings();
}

// Restores the default conditions and switches the items off, but leaves them registered.
void TOpelogControl::InitSettings()
{
    Condition.CounterTypes = TCounterDataTypes{cdCurrent, cdAccumulated};
    Condition.EnableElapsedTime = true;
    DisableItems();
}

void TOpelogControl::RegisterItem(const std::string &name, const std::string &mnemonic,
                                  TMeasDataType dataType, std::int32_t itemId, bool enabled)
{
    // Type and id together form the key, so registering a pair again updates the entry in place
    // and keeps its position in the query.
    const auto it = std::find_if(FItems.begin(), FItems.end(), [&](const auto &e) {
        return e->data_type == dataType && e->item_id == itemId;
    });
    if (it == FItems.end()) {
        FItems.push_back(
            std::make_unique<TOpelogItemEntry>(TOpelogItemEntry{name, mnemonic, dataType, itemId, enabled}));
        return;
    }
    (*it)->name = name;
    (*it)->mnemonic = mnemonic;
    (*it)->enabled = enabled;
}

void TOpelogControl::ClearItems()
{
    FItems.clear();
}

void TOpelogControl::EnableItem(TMeasDataType dataType, std::int32_t itemId, bool enabled)
{
    for (const auto &e : FItems)
        if (e->data_type == dataType && e->item_id == itemId)
            e->enabled = enabled;
}

bool TOpelogControl::IsItemEnabled(TMeasDataType dataType, std::int32_t itemId) const
{
    for (const auto &e : FItems)
        if (e->data_type == dataType && e->item_id == itemId)
            return e->enabled;
    return false;
}

void TOpelogControl::DisableItems()
{
    for (const auto &e : FItems)
        e->enabled = false;
}

bool TOpelogControl::HasItem(TMeasDataTypes dataTypes) const
{
    return std::any_of(FItems.begin(), FItems.end(),
                       [&](const auto &e) { return e->enabled && dataTypes.Contains(e->data_type); });
}

std::string TOpelogControl::GetQuery() const
{
    std::vector<const std::string *> parts;
    static const std::string kElapsed = "ELAPSED";
    if (Condition.EnableElapsedTime)
        parts.push_back(&kElapsed);
    for (const auto &e : FItems)
        if (e->enabled)
            parts.push_back(&e->mnemonic);
    std::string query;
    // With elapsed time on and enabled mnemonics A and B this gives ELAPSED,A,B; with nothing
    // selected the query is empty.
    for (std::size_t i = 0; i < parts.size(); ++i)
        query += (i == 0 ? "" : ",") + *parts[i];
    return query;
}

} // namespace framework
