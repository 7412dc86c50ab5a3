// The parameter ids and setting groups of the Ethernet table that the engine
// itself reads or writes: the settings common to all streams, the fast
// settings, Frame BERT, reply and GARP, the resolve condition, the ping
// function's IP mode and VLAN tags and the flow counting settings, and the
// groups a stream setting file is read for. app/EthernetParams.h includes
// this header and holds the table's other ids and groups: every id is
// defined once, in one of the two.
#pragma once

#include <cstdint>

namespace ethernet
{

// Setting groups.
inline constexpr std::uint32_t SETID_STREAM = 1;           // stream items 0..39, the stream common settings
inline constexpr std::uint32_t SETID_PORT = 5;             // port settings and the VLAN filters
inline constexpr std::uint32_t SETID_STREAM_EXT = 44;      // stream items 40..63 (sent as group 1)
inline constexpr std::uint32_t SETID_RESOLVE = 49;         // MAC resolve
inline constexpr std::uint32_t SETID_STREAM_MODIFIER = 50; // the stream field modifiers

// Settings common to all streams.
inline constexpr std::uint16_t ID_TRANSMISSION_TYPE = 432; // "Transmission Type"
inline constexpr std::uint16_t ID_DURATION_TYPE = 433;     // "Duration Type" as sent: continuous or repeat
inline constexpr std::uint16_t ID_DURATION_COUNT = 434;
inline constexpr std::uint16_t ID_TEST_PATTERN = 435;
inline constexpr std::uint16_t ID_TEST_PATTERN_WORD16 = 436;
inline constexpr std::uint16_t ID_CONTROL_UNIT = 3840;     // the unit gaps and rates are set in
inline constexpr std::uint16_t ID_DURATION_TYPE_UI = 3842; // "Duration Type": continuous, time or repeat
inline constexpr std::uint16_t ID_DURATION_TIME = 3843;
// The rate-only values of stream s: + 3 s gap int, + 3 s + 1 gap frac,
// + 3 s + 2 frame count (rows of SETID_FAST_SETTING, never parameters of the
// table).
inline constexpr std::uint16_t ID_FAST_SETTING = 1232;

inline constexpr std::uint16_t ID_FRAME_BERT = 98;

// Reply and GARP (SETID_REPLY): bit s of a set is stream s.
inline constexpr std::uint16_t ID_ARP_REPLY = 1728;  // "ARP/NA Reply On/Off"
inline constexpr std::uint16_t ID_PING_REPLY = 1729; // "Ping Reply On/Off"
inline constexpr std::uint16_t ID_GARP_MODE = 1732;  // "Mode": single or repeat
inline constexpr std::uint16_t ID_GARP_SEND = 1735;  // "GARP Send On/Off"

// The resolve condition (SETID_RESOLVE).
inline constexpr std::uint16_t ID_RESOLVE_ON_OFF = 1740;      // "MAC Resolve On/Off"
inline constexpr std::uint16_t ID_RESOLVE_PING_ON_OFF = 1741; // "Ping Excute On/Off"
inline constexpr std::uint16_t ID_RESOLVE_TARGET = 1744;      // 0 destination, 1 gateway IP address
inline constexpr std::uint16_t ID_RESOLVE_TYPE = 3938;        // resolve only, resolve and ping, ping only

// The ping function (SETID_PING).
inline constexpr std::uint16_t ID_PING_IP_MODE = 1752;     // 0 IPv4, 1 IPv6
inline constexpr std::uint16_t ID_PING_VLAN_LENGTH = 1761; // "VLAN Length": 0, 4 or 8
inline constexpr std::uint16_t ID_PING_VLAN_DATA = 1762;   // "VLAN Data": tag 0 low, tag 1 high word

// Flow counting (SETID_FLOW).
inline constexpr std::uint16_t ID_FLOW_COUNT_TYPE = 2816;
inline constexpr std::uint16_t ID_FLOW_COUNT_ENABLE = 2819;      // bit i = flow i counted
inline constexpr std::uint16_t ID_FLOW_COUNT_FLOW_ID = 2820;     // + i: "Flow Count <i + 1> Flow ID"
inline constexpr std::uint16_t ID_FLOW_COUNT_FIELD_VALUE = 2836; // + i: "Flow Count <i + 1> Field Value"

} // namespace ethernet
