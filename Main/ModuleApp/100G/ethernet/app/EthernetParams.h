// The parameter table of an Ethernet channel: the 16 traffic streams (141
// parameters each), the 16 VLAN receive filters and the single settings of
// the stream common settings, error and alarm insertion, counters, port,
// capture trigger, ARP/NDP resolve, ping, GARP and reply, flow counting and
// chart items, with the setting groups they are sent in. The ids, sizes and
// groups are what the module firmware knows.
#pragma once

#include <cstdint>

namespace framework
{
class TParamMgr;
}

namespace ethernet
{

inline constexpr int kStreamCount = 16;
inline constexpr int kVlanFilterCount = 16;
inline constexpr int kModifierCount = 3;

// Setting groups of the table's own rows.
inline constexpr std::uint32_t SETID_STREAM = 1;
inline constexpr std::uint32_t SETID_PORT = 5;
inline constexpr std::uint32_t SETID_FAST_SETTING = 17;
inline constexpr std::uint32_t SETID_STREAM_EXT = 44;
inline constexpr std::uint32_t SETID_RESOLVE = 49;
inline constexpr std::uint32_t SETID_STREAM_MODIFIER = 50;
inline constexpr std::uint32_t SETID_FLOW = 51;
inline constexpr std::uint32_t SETID_STREAM_PROTOCOL = 52;

// Single parameters other parts of the application address.
inline constexpr std::uint16_t ID_TRANSMISSION_TYPE = 432;
inline constexpr std::uint16_t ID_DURATION_TYPE = 433;
inline constexpr std::uint16_t ID_DURATION_COUNT = 434;
inline constexpr std::uint16_t ID_FRAME_BERT = 98;
inline constexpr std::uint16_t ID_GAP_COUNT_MIN = 101;
inline constexpr std::uint16_t ID_GAP_COUNT_STEP = 102;
inline constexpr std::uint16_t ID_CONTROL_UNIT = 3840;
inline constexpr std::uint16_t ID_STREAM_ID = 3841;
inline constexpr std::uint16_t ID_DURATION_TYPE_UI = 3842;
inline constexpr std::uint16_t ID_DURATION_TIME = 3843;
inline constexpr std::uint16_t ID_TX_RATE_STREAM_ID = 3844;
inline constexpr std::uint16_t ID_GAP_COUNT_UNIT = 3857;
inline constexpr std::uint16_t ID_CHART_ITEM = 3888;    // + line 0..2
inline constexpr std::uint16_t ID_CHART_ITEM_NO = 3896; // + line 0..2
inline constexpr std::uint16_t ID_NUMBER_OF_FILTER = 3939;
inline constexpr std::uint16_t ID_RESOLVE_TYPE = 3938;

// The id of item `item` of stream 0..15 (only the stream's low 8 bits
// count); 16 bits.
std::uint16_t StreamParamID(int stream, int item);
// The id of a per-modifier item (64..84 and 121..150) of modifier 0..2;
// EParameterError "Wrong item number for ITEMID_STREAM_MODIFIER" for any
// other item.
std::uint16_t StreamModifierParamID(int stream, int item, int modifier);
// The id under which the rate-only setting packet carries stream item 6, 7
// or 11 (only the stream's low 7 bits count); 0 for any other item.
std::uint16_t FastSettingParamID(int stream, int item);
// Item 0 (stack), 1 (outer TPID) or 2 (inner TPID) of VLAN filter 0..15.
std::uint16_t VlanFilterParamID(int filter, int item);
// 192.168.0.0 with the first address byte in the lowest 8 bits.
constexpr std::uint32_t DefaultIPv4Address()
{
    return 192u | 168u << 8 | 0u << 16 | 0u << 24;
}

// Registers the common parameters of the startup mode and then the Ethernet
// table, in the order of the settings file and the report. The setting-group
// rows of the table go into the plug-in's group table once per plug-in: the
// second channel window finds them there and adds none.
void RegisterEthernetParameters(framework::TParamMgr &mgr, int startup_mode);

} // namespace ethernet
