/*
 * Builds channel titles from linked composition records and finds a channel's handle by its
 * numbers. QvChannelTitle gets the slot part from QvSlotText, picks a module record and asks the
 * caller's lookup for the describing text; QvDefaultModuleTextLookup supplies a lookup backed by
 * the version database. QvFindChannelHandle is independent of the titles and walks the same
 * records from units through slots to channels.
 */
#include "QvChannelTitle.h"

#include "CQvVerDB.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace
{

std::string Number(long long value)
{
    return std::to_string(value);
}

// The module record's name; the field need not be zero-terminated.
std::string ModuleName(const QVMODULEINFO *module)
{
    return std::string(module->szModuleName, strnlen(module->szModuleName, sizeof module->szModuleName));
}

void AppendPart(std::string &title, const std::string &part)
{
    // Only the title is tested, so an empty part still adds its blank: "2:10:1" becomes "2:10:1 ".
    if (!title.empty()) {
        title += ' ';
    }
    title += part;
}

} // namespace

QvModuleTextLookup QvDefaultModuleTextLookup()
{
    return [](const char *moduleName) { return CQvVerDB::GetInstance().GetVerText(moduleName, "INFO", 2); };
}

std::string QvSlotText(const QVSLOTINFO *slot)
{
    if (slot == nullptr) {
        return {};
    }
    const QVUNITINF *unit = slot->lpUnitInfo;
    if (unit != nullptr) {
        // The bound keeps i + 1 inside the array. A record at indexes 4 and 5 gives "5,6", counted
        // from 1 and without using dwSlotID.
        for (std::size_t i = 0; i + 1 < std::size(unit->aSlotInfo); ++i) {
            if (unit->aSlotInfo[i] == slot && unit->aSlotInfo[i + 1] == slot) {
                return Number(static_cast<long long>(i) + 1) + "," + Number(static_cast<long long>(i) + 2);
            }
        }
    }
    return Number(slot->dwSlotID);
}

std::string QvChannelTitle(const QVCHANNELINFO *channel, bool withLocation, bool withText,
                           const QvModuleTextLookup &moduleText, const std::string &unknownText)
{
    std::string title;
    if (channel == nullptr) {
        return title;
    }
    const QVSLOTINFO *slot = channel->lpSlotInfo;
    if (withLocation) {
        const QVUNITINF *unit = slot != nullptr ? slot->lpUnitInfo : nullptr;
        const std::string unitText = unit != nullptr ? Number(unit->dwUnitID) : std::string();
        const std::string slotText = QvSlotText(slot);
        const std::string channelText = Number(channel->dwChannelID);
        // The shortest pair, "5,6", has three characters, while "10" has two and stays plain; a
        // slot number of 100 would be bracketed too. A missing unit leaves its field empty but
        // keeps the colon, as in ":3:1".
        AppendPart(title, slotText.size() >= 3 ? unitText + ":[" + slotText + "]:" + channelText
                                               : unitText + ":" + slotText + ":" + channelText);
    }
    const QVMODULEINFO *module = channel->lpModuleInfo;
    if (module == nullptr && slot != nullptr) {
        module = slot->lpModuleInfo;
    }
    if (module != nullptr) {
        AppendPart(title, ModuleName(module));
    }
    if (withText) {
        std::string text;
        if (module != nullptr) {
            // An empty moduleText counts as a lookup that found nothing and leads to unknownText.
            const char *found = moduleText ? moduleText(ModuleName(module).c_str()) : nullptr;
            text = found != nullptr ? found : unknownText;
        }
        AppendPart(title, text);
    }
    return title;
}

HQVCHANNEL QvFindChannelHandle(const QVCOMPOSITEINFO *composition, uint32_t unitId, uint32_t slotId,
                               uint32_t channelId)
{
    if (composition == nullptr) {
        return nullptr;
    }
    for (const QVUNITINF *unit : composition->aUnitInfo) {
        // A matching unit or slot without the channel does not end the search; later entries with
        // the same number are still tried.
        if (unit == nullptr || unit->dwUnitID != unitId) {
            continue;
        }
        for (const QVSLOTINFO *slot : unit->aSlotInfo) {
            if (slot == nullptr || slot->dwSlotID != slotId) {
                continue;
            }
            // Channel entries are walked in full: a slot's count tells the
            // module's channels, not how many entries are filled.
            for (const QVCHANNELINFO *channel : slot->aChannelInfo) {
                if (channel != nullptr && channel->dwChannelID == channelId) {
                    return channel->hChannel;
                }
            }
        }
    }
    return nullptr;
}
