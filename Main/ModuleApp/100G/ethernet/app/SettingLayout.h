// What an Ethernet channel's setting packets hold, item by item: the group
// the packet carries, the parameter id and the width of its value. The
// channel window packs its parameters by this layout, and a module that
// reads the packets (the unit emulator's Ethernet module) takes them apart
// by it, so both sides come from one registration.
#pragma once

#include <cstdint>
#include <vector>

namespace framework
{
class TParamMgr;
}

namespace ethernet
{

struct TSettingItem {
    std::uint32_t Group;  // as the packet carries it (MapSetID)
    std::uint16_t ItemID; // the parameter id
    std::uint16_t Width;  // bytes of the value, in module byte order
    bool operator==(const TSettingItem &) const = default;
};

// Every parameter a channel of the startup mode may send: the Ethernet
// table of the mode, the time of day and the start-sync items.
void RegisterModuleParameters(framework::TParamMgr &mgr, int startup_mode);

// The items of every setting group a channel of the mode sends, in the
// order of the group table (parameters marked never to be sent left out).
std::vector<TSettingItem> SettingItems(int startup_mode);

} // namespace ethernet
