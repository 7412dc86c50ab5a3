// The setting-group table: which parameters make up which setting group.
// Built from the built-in rows when the plug-in is loaded; applications append
// their own rows at start-up. A group's parameters are its rows in table
// order.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace framework
{

struct TSetDataEntry {
    std::uint32_t SetID;
    std::uint16_t ItemID;
};

std::span<const TSetDataEntry> SetDataTable();
void AddSetDataEntry(std::uint32_t set_id, std::uint16_t item_id);
// Moves a parameter into another group: the first row with that parameter
// id gets the group. The row's index; the row count when no row has the id
// (nothing changes), -1 when the table is empty.
int ChangeSetDataEntry(std::uint16_t item_id, int set_id);
// The group of the first row with that parameter id, -1 when none.
std::int64_t FindSetID(std::uint16_t item_id);
// The group id a packet of the group carries: its own, except the groups
// that are sent apart from the group the module knows them under
// (42 and 43 -> 6, 44 -> 1).
std::uint32_t MapSetID(std::uint32_t set_id);
// The groups 0..53 in the order a channel sends all its settings: 42 right
// before 6; 44, 49 and 50 right before 1.
std::span<const std::uint32_t> SendAllOrder();
// The group's title, "" for a group without one (and for -1).
void SetIDTitle(std::int64_t set_id, std::string &title);

} // namespace framework
