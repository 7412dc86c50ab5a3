#include "app/SettingLayout.h"

#include "app/EthernetParams.h"

#include "framework/CommDef.h"
#include "framework/CommonParams.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include <memory>

namespace ethernet
{
namespace
{

// The row's item as the packet carries it; false for an item the set does
// not hold or never sends.
bool ItemOfRow(const framework::TParamMgr &params, const framework::TSetDataEntry &row, TSettingItem &item)
{
    const framework::TParameter *p = params.FindFromID(row.ItemID);
    if (p == nullptr || p->HasFlag(framework::pfNoSet))
        return false;
    item = {framework::MapSetID(row.SetID), row.ItemID, static_cast<std::uint16_t>(p->BinarySize()),
            row.SetID};
    return true;
}

// The fast-setting values: 8-byte integers in the range of the stream item
// each one carries (the gap in bytes, its fraction, the frame count).
void AddFastSettings(framework::TParamMgr &mgr)
{
    for (int s = 0; s < kStreamCount; ++s)
        for (int k : {6, 7, 11}) {
            const auto *item =
                dynamic_cast<const framework::TIntParameter *>(mgr.FindFromID(StreamParamID(s, k)));
            if (item == nullptr)
                continue;
            mgr.Add(std::make_unique<framework::TIntParameter>(
                FastSettingParamID(s, k), item->Title(), item->DefaultValue(), item->MinValue(),
                item->MaxValue(), framework::fpDecimal, 8, framework::pfNoSave | framework::pfNoPrint));
        }
}

} // namespace

void RegisterModuleParameters(framework::TParamMgr &mgr, int startup_mode)
{
    RegisterEthernetParameters(mgr, startup_mode);
    AddFastSettings(mgr);
    framework::CreateTimeParameters(mgr, 0, 0, 0);
    framework::CreateStartSyncParameters(mgr, false, 0);
}

std::vector<TSettingItem> SettingItems(int startup_mode)
{
    framework::TParamMgr table(true);
    RegisterModuleParameters(table, startup_mode);
    std::vector<TSettingItem> items;
    TSettingItem item{};
    for (const framework::TSetDataEntry &row : framework::SetDataTable())
        if (ItemOfRow(table, row, item))
            items.push_back(item);
    return items;
}

std::vector<TSettingItem> SendAllItems(int startup_mode)
{
    framework::TParamMgr table(true);
    RegisterEthernetParameters(table, startup_mode);
    std::vector<TSettingItem> items;
    TSettingItem item{};
    for (std::uint32_t group : framework::SendAllOrder())
        for (const framework::TSetDataEntry &row : framework::SetDataTable())
            if (row.SetID == group && ItemOfRow(table, row, item))
                items.push_back(item);
    return items;
}

} // namespace ethernet
