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
    std::uint32_t SetID;  // the group as the table and a send name it (before MapSetID)
    bool operator==(const TSettingItem &) const = default;
};

// Every parameter a channel of the startup mode may send: the Ethernet
// table of the mode, the fast-setting values of the streams (group 17, with
// the ranges of the stream items they carry), the time of day and the
// start-sync items. The last three travel in sets of their own, never in
// the channel's parameter set.
void RegisterModuleParameters(framework::TParamMgr &mgr, int startup_mode);

// The items of every setting group a channel of the mode sends, in the
// order of the group table (parameters marked never to be sent left out).
std::vector<TSettingItem> SettingItems(int startup_mode);

// The items a channel of the mode sends when it sends all its settings, in
// the order they go out: the groups in the send-all order
// (framework::SendAllOrder), each group's items in table order. Only the
// channel's own parameter set (RegisterEthernetParameters) is sent this way.
std::vector<TSettingItem> SendAllItems(int startup_mode);

} // namespace ethernet
