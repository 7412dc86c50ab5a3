// The parameter table of an Ethernet channel: the 16 traffic streams (141
// parameters each), the 16 VLAN receive filters and the single settings of
// the stream common settings, error and alarm insertion, counters, port,
// capture trigger, ARP/NDP resolve, ping, GARP and reply, flow counting and
// chart items, with the setting groups they are sent in. The ids, sizes and
// groups are what the module firmware knows.
#pragma once

#include "engine/ParamIDs.h"
#include "framework/CommonParams.h"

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

// The table's setting groups beside the engine's (engine/ParamIDs.h).
inline constexpr std::uint32_t SETID_ERROR_ALARM = 3;
inline constexpr std::uint32_t SETID_COUNTER = 4;
inline constexpr std::uint32_t SETID_FAST_SETTING = 17;    // the rate-only values (ID_FAST_SETTING)
inline constexpr std::uint32_t SETID_REPLY = 48;           // ARP/NA and ping reply, GARP
inline constexpr std::uint32_t SETID_FLOW = 51;            // flow ids and values of the flow counting
inline constexpr std::uint32_t SETID_STREAM_PROTOCOL = 52; // stream items 85..120
inline constexpr std::uint32_t SETID_PING = 53;
// Groups of the framework's common parameters as the dialogs send them.
using framework::SETID_10MHZ_OUTPUT;
using framework::SETID_CLOCK;
using framework::SETID_CLOCK_SOURCE;
using framework::SETID_LANE_MARKER;
using framework::SETID_MDIO;
using framework::SETID_SKEW;
using framework::SETID_TRANSCEIVER;
// The highest group number (the ping's): a clock source change resends every
// group up to it.
inline constexpr std::uint32_t kLastSettingGroup = SETID_PING;

// Settings common to all streams beside the engine's.
inline constexpr std::uint16_t ID_STREAM_ID = 3841;           // the stream the dialogs show, 1..16
inline constexpr std::uint16_t ID_TX_RATE_STREAM_ID = 3844;   // the stream the rate dialog controls, 1..16
inline constexpr std::uint16_t ID_RECENT_FRAME_FORMAT = 3845; // + 0..2: the frame formats chosen last

// Error and alarm insertion (SETID_ERROR_ALARM).
inline constexpr std::uint16_t ID_ERROR_ALARM_TYPE = 64; // 0 Ethernet Frame, 1 PCS Error, 2 PCS Alarm
inline constexpr std::uint16_t ID_PCS_ERROR_TYPE = 65;
inline constexpr std::uint16_t ID_PCS_ERROR_TIMING = 66;
inline constexpr std::uint16_t ID_PCS_ERROR_BURST = 67;     // "PCS Error Timing Burst Range"
inline constexpr std::uint16_t ID_ETHERNET_ERROR_TYPE = 69; // 0 PRBS Bit Error, 1 LF, 2 RF
inline constexpr std::uint16_t ID_ETHERNET_ERROR_TIMING = 70;
inline constexpr std::uint16_t ID_ETHERNET_ERROR_RATE = 71;
inline constexpr std::uint16_t ID_ALTERNATE_ERROR = 72;  // "Timing Alternate Error"
inline constexpr std::uint16_t ID_ALTERNATE_NORMAL = 73; // "Timing Alternate Normal"
inline constexpr std::uint16_t ID_ERROR_RATE_FRAC = 74;  // "Error Rate (Frac)": mantissa x 100
inline constexpr std::uint16_t ID_ERROR_RATE_EXP = 75;   // "Error Rate (Exp)": index = exponent
inline constexpr std::uint16_t ID_ERROR_LANE = 80;       // "Lane No."
inline constexpr std::uint16_t ID_PCS_ALARM_TYPE = 83;
inline constexpr std::uint16_t ID_PCS_ALARM_TIMING = 84;

// Counters and the capture trigger (SETID_COUNTER), chart items.
inline constexpr std::uint16_t ID_OVERSIZE_THRESHOLD = 96;
inline constexpr std::uint16_t ID_UNDERSIZE_THRESHOLD = 97;
inline constexpr std::uint16_t ID_TRIGGER_CONDITION = 99; // 9 bits: the capture trigger
inline constexpr std::uint16_t ID_SEQUENCE_ERROR = 100;   // "Test Frame Sequence Error Detect"
inline constexpr std::uint16_t ID_GAP_COUNT_MIN = 101;
inline constexpr std::uint16_t ID_GAP_COUNT_STEP = 102;
inline constexpr std::uint16_t ID_GAP_COUNT_UNIT = 3857;
inline constexpr std::uint16_t ID_CHART_ITEM = 3888;       // + line 0..2
inline constexpr std::uint16_t ID_CHART_ITEM_NO = 3896;    // + line 0..2
inline constexpr std::uint16_t ID_COUNTER_HIDE_ALL = 3952; // "Counter Items to Hide (All Lanes)"
inline constexpr std::uint16_t ID_COUNTER_HIDE_TF = 3953;  // "Counter Items to Hide (Test Frames)"

// Port (SETID_PORT).
inline constexpr std::uint16_t ID_LOOPBACK_MODE = 112;
inline constexpr std::uint16_t ID_LFS_REPLY = 113;
inline constexpr std::uint16_t ID_FLOW_CONTROL = 114;
inline constexpr std::uint16_t ID_MPLSTP_CW = 148; // "Rx MPLS-TP Control Word"
inline constexpr std::uint16_t ID_NUMBER_OF_FILTER = 3939;

// Reply and GARP (SETID_REPLY) beside the engine's.
inline constexpr std::uint16_t ID_GARP_INTERVAL = 1733;
inline constexpr std::uint16_t ID_GARP_TYPE = 1734; // "ARP Type": request or reply

// MAC resolve (SETID_RESOLVE) beside the engine's.
inline constexpr std::uint16_t ID_RESOLVE_TIMEOUT = 1742; // "ARP, NS/NA Timeout (s)"
inline constexpr std::uint16_t ID_RESOLVE_COUNT = 1743;   // "ARP, NS Count"
inline constexpr std::uint16_t ID_GATEWAY_IPV4 = 1745;
inline constexpr std::uint16_t ID_RESOLVE_PAYLOAD_TYPE = 1746;
inline constexpr std::uint16_t ID_RESOLVE_PING_TIMEOUT = 1747;
inline constexpr std::uint16_t ID_RESOLVE_PING_COUNT = 1748;
inline constexpr std::uint16_t ID_GATEWAY_IPV6 = 1749;     // and 1750
inline constexpr std::uint16_t ID_MAC_RESOLVE_TYPE = 3936; // off, destination IP address or gateway
inline constexpr std::uint16_t ID_RESOLVE_STREAM = 3937;   // "MAC Resolve Stream"

// The ping function (SETID_PING) beside the engine's.
inline constexpr std::uint16_t ID_PING_SOURCE_MAC = 1753;
inline constexpr std::uint16_t ID_PING_SOURCE_IPV4 = 1754;
inline constexpr std::uint16_t ID_PING_SOURCE_IPV6 = 1755; // and 1756
inline constexpr std::uint16_t ID_PING_TARGET_MAC = 1757;
inline constexpr std::uint16_t ID_PING_TARGET_IPV4 = 1758;
inline constexpr std::uint16_t ID_PING_TARGET_IPV6 = 1759; // and 1760
inline constexpr std::uint16_t ID_PING_MODE = 1763;        // 0 single, 1 repeat
inline constexpr std::uint16_t ID_PING_SEND_COUNT = 1764;
inline constexpr std::uint16_t ID_PING_TIMEOUT = 1765;
inline constexpr std::uint16_t ID_PING_MAC_RESOLVE = 1766;
inline constexpr std::uint16_t ID_PING_PACKET_SIZE = 1767;
inline constexpr std::uint16_t ID_PING_PACKET_SIZE_STEP = 1768; // as sent: 0 for a fixed size
inline constexpr std::uint16_t ID_PING_PAYLOAD_TYPE = 1769;
inline constexpr std::uint16_t ID_PING_VLAN_STACK = 3940;
inline constexpr std::uint16_t ID_PING_SIZE_INCREMENT =
    3941;                                                // "Packet Size (Increment)": 0 fixed, 1 increment
inline constexpr std::uint16_t ID_PING_SIZE_STEP = 3942; // "Packet Size (Step)", kept while fixed

// Flow counting (SETID_FLOW) beside the engine's.
inline constexpr std::uint16_t ID_FLOW_FIELD_OFFSET = 2817; // "User Defined Field Offset"
inline constexpr std::uint16_t ID_FLOW_FIELD_LENGTH = 2818;
inline constexpr std::uint16_t ID_FLOW_FIELD_FORMAT = 3944;
inline constexpr std::uint16_t ID_FLOW_FIELD_NAME = 3945;
inline constexpr std::uint16_t ID_FLOW_FIELD_ABS_OFFSET = 3946;
inline constexpr std::uint16_t ID_FLOW_VALUE_FORMAT = 3947;

// Ids the table leaves free for the dialogs' own parameters: never
// registered, never sent.
inline constexpr std::uint16_t ID_PING_MAC_RESOLVE_CHOICE = 3943; // the ping dialog's choice of 1766
inline constexpr std::uint16_t ID_FIRST_FIELD_BINDING = 4608;     // and up: the header editor's fields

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
