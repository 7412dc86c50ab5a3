/*
 * Builds the Ethernet part of a channel's parameter table and the setting-group rows that go with
 * it. Ids are computed from a stream, an item and sometimes a modifier number, and lookups
 * elsewhere use the same functions, so the layout is laid down in one place.
 * RegisterEthernetParameters adds the common parameters first, then passes one TRegistrar through
 * the helpers for streams, error insertion, counters, charts, protocols and flows. The parameters
 * go to the given manager, while the rows are shared by the process and added by the first
 * registration only. Limits that differ between builds follow the startup mode argument.
 */
#include "app/EthernetParams.h"

#include "engine/Calc100G.h"
#include "engine/ChartCounters.h"

#include "framework/CommDef.h"
#include "framework/CommonParams.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace ethernet
{

using framework::fpDecimal;
using framework::fpHex;
using framework::pfNoPrint;
using framework::pfNoSave;
using framework::pfNoSet;
using framework::TBinaryParameter;
using framework::TBitParameter;
using framework::TBoolParameter;
using framework::TIntParameter;
using framework::TListParameter;
using framework::TMacAddressParameter;
using framework::TParamFlags;
using framework::TParamMgr;
using framework::TRealParameter;
using framework::TStringParameter;

// Picks one of six id blocks by item, each with its own room per stream: stream 2, item 41 gives
// 2880 + 32 * 2 + 1 = 2945. For 16 streams several blocks touch without a gap: the one at 1792
// ends where 2304 begins, and the one at 2880 ends at 3392, where the VLAN filters begin. More
// streams or a wider step would give two parameters the same id.
std::uint16_t StreamParamID(int stream, int item)
{
    // Only the low byte counts, so stream 256 is taken as stream 0.
    const int s = stream & 0xFF;
    int id;
    if (item <= 39)
        id = 448 + 48 * s + item;
    else if (item <= 63)
        id = 2880 + 32 * s + (item - 40);
    else if (item <= 84)
        id = 2304 + 32 * s + (item - 64);
    else if (item <= 116)
        id = 1792 + 32 * s + (item - 85);
    else if (item <= 120)
        id = 3456 + 4 * s + (item - 117);
    else
        id = 4096 + 32 * s + (item - 121);
    return static_cast<std::uint16_t>(id);
}

std::uint16_t StreamModifierParamID(int stream, int item, int modifier)
{
    // The modifiers lie eight ids apart inside the stream's 32: stream 1, item 69, modifier 2
    // gives 2304 + 32 + 5 + 16 = 2357. AddStream uses items 64 to 70, which fit in a step of
    // eight.
    if (item >= 64 && item <= 84)
        return static_cast<std::uint16_t>(StreamParamID(stream, item) + 8 * modifier);
    // Here a modifier moves on by a single id, so item 145 with modifier 2 has the id of item 147.
    // Names fill 145 to 147 and offsets 148 to 150, which leaves room for three modifiers; a
    // fourth name would take the id of the first offset.
    if (item >= 121 && item <= 150)
        return static_cast<std::uint16_t>(StreamParamID(stream, item) + modifier);
    throw framework::EParameterError("Wrong item number for ITEMID_STREAM_MODIFIER");
}

// Packs items 6, 7 and 11 of a stream into three neighbouring ids: stream 2 gets ID_FAST_SETTING +
// 6 to + 8. Any other item yields 0 instead of an exception, so a caller has to test for it.
std::uint16_t FastSettingParamID(int stream, int item)
{
    const int s = stream & 0x7F;
    switch (item) {
    case 6:
        return static_cast<std::uint16_t>(ID_FAST_SETTING + 3 * s);
    case 7:
        return static_cast<std::uint16_t>(ID_FAST_SETTING + 1 + 3 * s);
    case 11:
        return static_cast<std::uint16_t>(ID_FAST_SETTING + 2 + 3 * s);
    default:
        return 0;
    }
}

// A filter takes four ids, of which AddStream registers items 0 to 2: filter 1 has 3396 to 3398.
// Nothing is checked here; filter 16 would already land on 3456, the first id of stream items 117
// to 120.
std::uint16_t VlanFilterParamID(int filter, int item)
{
    return static_cast<std::uint16_t>(3392 + 4 * filter + item);
}

namespace
{

// The full signed range is for 64-bit values shown in hexadecimal: a pattern with its top bit set
// is negative as a signed number and must still be accepted.
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
// The largest number that fits in 40 bits, 1099511627775.
constexpr std::int64_t kMaxCount40 = (std::int64_t{1} << 40) - 1;
// There are 2^48 different MAC addresses. As this limits a count and not an address, no 1 is taken
// off.
constexpr std::int64_t kMaxMacCount = std::int64_t{1} << 48;
constexpr std::int64_t kMaxUInt32 = 0xFFFFFFFF;
constexpr int kSize = 8; // every integer, list and boolean of the table

// AddItem takes a negative value for the item's own position: a negative
// item value is set after the item is added.
void AddValueItem(TListParameter &list, const std::string &entry, int value)
{
    const int index = list.AddItem(entry, 0);
    list.SetItemValue(index, value);
}

// Adds the table's parameters to one manager and, when asked, its rows to
// the setting-group table.
class TRegistrar
{
  public:
    // The manager is held by reference, so a registrar must not outlive it; it is meant for the
    // length of one registration.
    TRegistrar(TParamMgr &mgr, bool add_rows) : FMgr(mgr), FAddRows(add_rows) {}

    TIntParameter *Int(std::uint16_t id, const std::string &title, std::int64_t def, std::int64_t min,
                       std::int64_t max, TParamFlags flags = 0, framework::TIntParamFormat format = fpDecimal)
    {
        return FMgr.Add(std::make_unique<TIntParameter>(id, title, def, min, max, format, kSize, flags));
    }
    TIntParameter *Hex(std::uint16_t id, const std::string &title, std::int64_t def, std::int64_t min,
                       std::int64_t max, TParamFlags flags = 0)
    {
        return Int(id, title, def, min, max, flags, fpHex);
    }
    TRealParameter *Real(std::uint16_t id, const std::string &title, double def, double min, double max,
                         int precision, TParamFlags flags)
    {
        return FMgr.Add(std::make_unique<TRealParameter>(id, title, def, min, max, precision, flags));
    }
    TListParameter *List(std::uint16_t id, const std::string &title, const std::vector<std::string> &items,
                         int default_index, TParamFlags flags = 0)
    {
        return FMgr.Add(std::make_unique<TListParameter>(id, title, items, default_index, kSize, flags));
    }
    // A list whose items carry values other than their positions.
    TListParameter *ValueList(std::uint16_t id, const std::string &title,
                              const std::vector<std::pair<std::string, int>> &items, int default_index,
                              TParamFlags flags = 0)
    {
        // The list is created empty and filled afterwards. default_index is a position in the
        // filled list and not an item value, so it must be chosen with the order of items in mind.
        TListParameter *list = List(id, title, {}, default_index, flags);
        for (const auto &[entry, value] : items)
            AddValueItem(*list, entry, value);
        return list;
    }
    TBoolParameter *Bool(std::uint16_t id, const std::string &title, bool def, TParamFlags flags = 0)
    {
        return FMgr.Add(std::make_unique<TBoolParameter>(id, title, def ? 1 : 0, kSize, flags));
    }
    TMacAddressParameter *Mac(std::uint16_t id, const std::string &title)
    {
        return FMgr.Add(std::make_unique<TMacAddressParameter>(id, title, "", 0));
    }
    TStringParameter *String(std::uint16_t id, const std::string &title, const std::string &def,
                             int max_length, TParamFlags flags)
    {
        return FMgr.Add(std::make_unique<TStringParameter>(id, title, def, max_length, flags));
    }
    TBitParameter *Bits(std::uint16_t id, const std::string &title, int bit_count, std::int64_t def)
    {
        return FMgr.Add(std::make_unique<TBitParameter>(id, title, bit_count, def, true, 0));
    }
    // An 8-byte value addressed byte by byte from its least significant byte.
    TBinaryParameter *Binary(std::uint16_t id, const std::string &title, TParamFlags flags = 0)
    {
        return FMgr.Add(std::make_unique<TBinaryParameter>(id, title, false, flags));
    }
    // An IPv4 address (bytes 0..3) or one half of an IPv6 address.
    void Address(std::uint16_t id, const std::string &title, bool ipv6)
    {
        TBinaryParameter *p = Binary(id, title);
        p->SetFormat(fpHex);
        if (ipv6) {
            // An IPv6 half uses all 64 bits, so it gets no minimum or maximum, unlike the IPv4
            // case, which is held to the 32 bits of its four bytes.
            p->SetDefaultValue(0);
        } else {
            p->SetMinValue(0);
            p->SetMaxValue(kMaxUInt32);
            p->SetDefaultValue(DefaultIPv4Address());
        }
        // The default is set after construction, so the reset comes last to bring the value into
        // line with it.
        p->Reset();
    }
    void BinaryBlock(std::uint16_t first_id, int count, const std::string &title)
    {
        framework::AddBinaryParameters(FMgr, first_id, count, title, false, 0);
    }

    void Row(std::uint32_t group, std::uint16_t id)
    {
        // The parameter is added in any case; only the row is left out when the process already
        // has it.
        if (FAddRows)
            framework::AddSetDataEntry(group, id);
    }

    TParamMgr &Mgr() { return FMgr; }

  private:
    TParamMgr &FMgr;
    bool FAddRows;
};

// The items of these lists carry their positions as values, so inserting or reordering an entry
// changes what a stored number selects. Add new entries at the end.
const std::vector<std::string> kFixedRandom = {"Fixed|FIXED", "Random|RANDOM"};
const std::vector<std::string> kAddressVariation = {"Fixed|OFF", "Increment|Increment", "Random|RANDOM",
                                                    "Decrement|Decrement"};
const std::vector<std::string> kErrorInsertion = {"None|OFF", "FCS Error|FCS"};
const std::vector<std::string> kModifierType = {"Fixed|OFF", "Increment|INCREMENT", "Random|RANDOM",
                                                "Decrement|DECREMENT"};
const std::vector<std::string> kVlanStack = {"0|0", "1|1", "2|2", "3"};
const std::vector<std::string> kSingleRepeat = {"Single|SINGLE", "Repeat|REPEAT"};
const std::vector<std::string> kPayloadType = {"0/1 bit|ALTERNATE", "All 0|ALL0", "All 1|ALL1"};

std::string Numbered(const char *format_head, int number, const char *tail)
{
    return std::string(format_head) + std::to_string(number) + " " + tail;
}

// The MAC address items of one direction (first item 14 or 19).
void AddAddressItems(TRegistrar &r, int s, int first, const char *direction)
{
    const std::string head = std::string(direction) + " MAC Address ";
    // Five items in a row are used: 14 to 18 for the destination, 19 to 23 for the source. Both
    // directions thus keep the same order, and an item moved here moves in both.
    r.Mac(StreamParamID(s, first), head + "Value");
    r.List(StreamParamID(s, first + 1), head + "Type", kAddressVariation, 0);
    // Offset 0 to 5 and length 1 to 6 cover the six bytes of a MAC address.
    r.Int(StreamParamID(s, first + 2), head + "Offset", 0, 0, 5);
    r.Int(StreamParamID(s, first + 3), head + "Length", 1, 1, 6);
    r.Int(StreamParamID(s, first + 4), head + "Count", 1, 1, kMaxMacCount);
}

void AddStream(TRegistrar &r, int s, std::int64_t max_gap)
{
    auto id = [s](int item) { return StreamParamID(s, item); };
    const double infinity = std::numeric_limits<double>::infinity();

    // Only the first stream is enabled by default.
    r.Bool(id(0), "Enable", s == 0);
    r.Bool(id(124), "Auto Name", true, pfNoSet);
    r.String(id(125), "User Defined Name", "", 80, pfNoSet);
    r.List(id(1), "Frame Size Type", kFixedRandom, 0);
    // The three frame sizes exist twice with equal limits. Items 140 to 142 carry pfNoSet and get
    // no row, while the effective sizes 2 to 4 do get rows in the stream group.
    r.Int(id(140), "Frame Size Value", 64, 60, 32700, pfNoSet);
    r.Int(id(141), "Frame Size Min", 64, 60, 32700, pfNoSet);
    r.Int(id(142), "Frame Size Max", 64, 60, 32700, pfNoSet);
    r.Int(id(2), "Effective Frame Size Value", 64, 60, 32700);
    r.Int(id(3), "Effective Frame Size Min", 64, 60, 32700);
    r.Int(id(4), "Effective Frame Size Max", 64, 60, 32700);
    r.List(id(5), "Gap Settings Type", kFixedRandom, 0);
    // These real-valued gaps have no upper bound of their own. The whole-byte gaps that go into
    // the stream group, items 6, 8 and 9, are the ones held to max_gap.
    r.Real(id(121), "Gap Size Value", 12, 0, infinity, 0, pfNoSet);
    r.Real(id(122), "Gap Size Min", 12, 0, infinity, 0, pfNoSet);
    r.Real(id(123), "Gap Size Max", 12, 0, infinity, 0, pfNoSet);
    r.Int(id(6), "Gap Size Value Byte (int)", 12, 9, max_gap);
    r.Int(id(7), "Gap Size Value Byte (frac)", 0, 0, 65535);
    r.Int(id(8), "Gap Size Min Byte (int)", 12, 9, max_gap);
    r.Int(id(9), "Gap Size Max Byte (int)", 12, 9, max_gap);
    r.Bool(id(10), "Burst Enable", false);
    r.Int(id(11), "Burst/Frame Count", 1, 1, kMaxCount40);
    r.Int(id(12), "Burst Gap", 12, 9, 65535);
    r.Int(id(13), "Burst Size", 1, 1, 65535);
    AddAddressItems(r, s, 14, "Destination");
    AddAddressItems(r, s, 19, "Source");
    r.Int(id(24), "Header Pattern Length", 2, 2, 255);
    // The header is stored as 32 binary parameters in two pieces, 8 here and 24 in items 40 to 63,
    // because items 33 to 39 are taken. Items 85 to 116 hold a block of the same 32 for the
    // protocol group.
    r.BinaryBlock(id(25), 8, "Header Pattern Data");
    r.BinaryBlock(id(40), 24, "Header Pattern Data Ext");
    r.List(id(33), "Error Insertion", kErrorInsertion, 0);
    r.Bool(id(34), "Test Frame Enable", true);
    // The default Flow ID is the stream's index, which matches the default ids of the flow
    // counters in AddFlowCounting: stream 3 is counted by the counter with index 3.
    r.Int(id(35), "Flow ID", s, 0, 65535);
    r.Int(id(36), "Offset to Ethernet Type", 0, 0, 254);
    r.Int(id(37), "Offset to IP Header", 0, 0, 254);
    r.List(id(38), "IP Header Type", {"None", "IPv4", "IPv6", "ARP"}, 0);
    r.Hex(id(39), "Frame Type", 0, kInt64Min, kInt64Max);
    r.BinaryBlock(id(85), 32, "Header Pattern Data");
    // Items 117 to 120 repeat enable, frame type and the two MAC addresses (items 0, 39, 14 and
    // 19) under ids of their own, so that the protocol group has its own copy. The defaults of a
    // pair must stay equal.
    r.Bool(id(117), "Enable", s == 0);
    r.Hex(id(118), "Frame Type", 0, kInt64Min, kInt64Max);
    r.Mac(id(119), "Destination MAC Address Value");
    r.Mac(id(120), "Source MAC Address Value");

    // This parameter exists once for the channel and not per stream, hence the test; adding it
    // again would repeat its id.
    if (s == 0)
        r.Int(ID_NUMBER_OF_FILTER, "Number of Filter", 2, 0, kVlanFilterCount, pfNoSet);

    // VLAN receive filter s: filter 0 two tags, filter 1 one, the others
    // not in use.
    static constexpr int kStackDefault[] = {2, 1};
    static constexpr std::int64_t kOuterDefault[] = {0x88A8, 0x8100};
    // Filter 0 starts with two tags, outer 0x88A8 (the service tag) and inner 0x8100 (the customer
    // tag); filter 1 starts with a single 0x8100. The arrays have two entries, so the s < 2 test
    // must guard each access.
    r.List(VlanFilterParamID(s, 0), "VLAN Stack", kVlanStack, s < 2 ? kStackDefault[s] : 3);
    r.Hex(VlanFilterParamID(s, 1), "VLAN1 TPID", s < 2 ? kOuterDefault[s] : 0, 0, 0xFFFF);
    r.Hex(VlanFilterParamID(s, 2), "VLAN2 TPID", s == 0 ? 0x8100 : 0, 0, 0xFFFF);

    for (int m = 0; m < kModifierCount; ++m) {
        // The ids come from StreamModifierParamID, so items 64 to 70 repeat for each modifier
        // without overlapping.
        auto mid = [s, m](int item) { return StreamModifierParamID(s, item, m); };
        r.Bool(mid(64), Numbered("Modifier ", m + 3, "Enable"), false);
        r.List(mid(69), "Type", kModifierType, 0);
        r.Int(mid(65), "Value from", 0, 0, kMaxUInt32);
        r.Int(mid(66), "Value to", 255, 0, kMaxUInt32);
        r.Int(mid(67), "Value step", 1, 1, kMaxUInt32);
        // The mask starts at 1, so a mask that selects no bit is refused.
        r.Hex(mid(68), "Mask", 0xFFFF, 1, kMaxUInt32);
        r.Int(mid(70), "Byte Offset", 20, 8, 274);
    }

    // The stream's rows: every item 0..120 outside the modifier block, the
    // modifier items, the VLAN filter.
    for (int k = 0; k <= 120; ++k) {
        // Items 64 to 84 are skipped because their ids depend on a modifier number as well; the
        // loop below adds them. That leaves 100 rows per stream here: 40 in the stream group, 24
        // in the extension and 36 in the protocol group.
        if (k >= 64 && k <= 84)
            continue;
        const std::uint32_t group = k <= 39   ? SETID_STREAM
                                    : k <= 63 ? SETID_STREAM_EXT
                                              : SETID_STREAM_PROTOCOL;
        r.Row(group, id(k));
    }
    // The outer loop runs over the modifiers, so the seven rows of one modifier stay together.
    for (int m = 0; m < kModifierCount; ++m)
        for (int k = 64; k <= 70; ++k)
            r.Row(SETID_STREAM_MODIFIER, StreamModifierParamID(s, k, m));
    // The filters are created along with the streams but belong to the port group, so a change to
    // one is handled as a port change.
    for (int v = 0; v < 3; ++v)
        r.Row(SETID_PORT, VlanFilterParamID(s, v));

    // From here on the items carry pfNoSet and get no row; they describe how a stream was put
    // together.
    r.Bool(id(126), "User Header Pattern", false, pfNoSet);
    r.Bool(id(127), "VLAN (Outer) Enable", false, pfNoSet);
    r.Bool(id(131), "VLAN (Inner) Enable", false, pfNoSet);
    r.Bool(id(135), "IP Enable", false, pfNoSet);
    r.String(id(143), "Frame Format", "NONE", 128, pfNoSet);
    r.Binary(id(144), "Modifier Order", pfNoSet);
    for (int m = 0; m < kModifierCount; ++m) {
        r.String(StreamModifierParamID(s, 145, m), Numbered("Modifier ", m + 1, "Field Name"), "ETH_TYPE", 32,
                 pfNoSet);
        // The default offsets 8 * m give the first three modifiers 0, 8 and 16, so they do not all
        // start at the same place.
        r.Int(StreamModifierParamID(s, 148, m), Numbered("Modifier ", m + 1, "Field Offset"), 8 * m, 0, 2135,
              pfNoSet);
    }
}

void AddErrorAlarm(TRegistrar &r, int startup_mode)
{
    // Position 1 makes PCS Error the default, which is the one kind ConstrainErrorAlarm acts on.
    // The entries must keep the order of TErrorAlarmKind.
    r.List(ID_ERROR_ALARM_TYPE, "Error/Alarm Type", {"Ethernet Frame", "PCS Error", "PCS Alarm"}, 1);
    r.List(ID_ETHERNET_ERROR_TYPE, "Ethernet Error Type", {"PRBS Bit Error|BIT_ERROR", "LF|LF", "RF|RF"}, 1);
    r.List(ID_ETHERNET_ERROR_TIMING, "Ethernet Error Timing", {"Single|SINGLE", "Rate|RATE", "All|ALL"}, 0);
    std::vector<std::pair<std::string, int>> rates;
    // The item value is e - 2, so 1.0E-3 has value 1 and 1.0E-9 has value 7. The default position
    // 2 below is 1.0E-5, whose value is 3.
    for (int e = 3; e <= 9; ++e)
        rates.push_back({"1.0E-" + std::to_string(e) + "|R1E_" + std::to_string(e), e - 2});
    r.ValueList(ID_ETHERNET_ERROR_RATE, "Ethernet Error Rate", rates, 2);
    // The order must follow TPcsErrorType, since the selected position is used as the index into
    // the exponent table of the error rules.
    r.List(ID_PCS_ERROR_TYPE, "PCS Error Type",
           {"Invalid Sync Header (00)|INV_SH00", "Invalid Sync Header (11)|INV_SH11",
            "Invalid Alignment Marker|INV_MARKER", "BIP Error|BIP", "Invalid Block Type (0x00)|INV_BT00",
            "Invalid Block Type (0x2d)|INV_BT2D", "Invalid Block Type (0x33)|INV_BT33",
            "Invalid Block Type (0x66)|INV_BT66"},
           0);
    r.List(ID_PCS_ERROR_TIMING, "PCS Error Timing",
           {"Single|SINGLE", "Burst|BURST", "Alternate|ALTERNATE", "Rate|RATE", "All|ALL"}, 0);
    r.Int(ID_PCS_ERROR_BURST, "PCS Error Timing Burst Range", 1, 1, 256);
    r.Mgr().Add(std::make_unique<framework::TLaneNoParameter>(ID_ERROR_LANE, "Lane No.",
                                                              framework::GetLaneCount(startup_mode), 0));
    r.List(ID_PCS_ALARM_TYPE, "PCS Alarm Type", {"High BER|HIBER"}, 0);
    r.List(ID_PCS_ALARM_TIMING, "PCS Alarm Timing", {"All|ALL"}, 0);
    r.Int(ID_ALTERNATE_ERROR, "Timing Alternate Error", 1, 1, 256);
    // The range has to admit the largest limit of the sync header errors, 156250000, which holds
    // outside the 100GbE build. Smaller limits, such as 4768 for BIP in the 100GbE build, are
    // applied by ConstrainErrorAlarm.
    r.Int(ID_ALTERNATE_NORMAL, "Timing Alternate Normal", 1, 1, 156250000);
    r.Int(ID_ERROR_RATE_FRAC, "Error Rate (Frac)", 100, 1, 999);
    std::vector<std::string> exponents;
    // The list spans the exponents of all types, up to the 10 that BIP allows, and position equals
    // exponent. The defaults, 100 and E-2, give a rate of (100 / 100) x 10^-2.
    for (int e = 0; e <= 10; ++e)
        exponents.push_back("E-" + std::to_string(e));
    r.List(ID_ERROR_RATE_EXP, "Error Rate (Exp)", exponents, 2);
}

void AddCounters(TRegistrar &r, std::int64_t max_gap)
{
    r.Int(ID_OVERSIZE_THRESHOLD, "Oversize Frame Threshold", 1518, 1518, 32700);
    // The lower bound equals the default, so the threshold can only be raised.
    r.Int(ID_UNDERSIZE_THRESHOLD, "Undersize Frame Threshold", 64, 64, 64);
    TBitParameter *trigger = r.Bits(ID_TRIGGER_CONDITION, "Trigger Condition", 9, 0);
    static constexpr const char *kTriggerNames[] = {"Good Frame",   "LF",        "RF",
                                                    "Error Signal", "FCS Error", "Undersize",
                                                    "Fragments",    "Oversize",  "Oversize & FCS"};
    // The array index is the bit number, so the order of the names fixes which condition a bit
    // stands for. Adding a name also means raising the bit count above and this loop's limit.
    for (int bit = 0; bit < 9; ++bit)
        trigger->SetName(bit, kTriggerNames[bit]);
    trigger->SetDigits(32);
    trigger->SetFlags(trigger->Flags() | pfNoPrint);
    r.Bool(ID_SEQUENCE_ERROR, "Test Frame Sequence Error Detect", false);
    // Both limits leave room for six steps, each with the other value at its smallest. For a
    // max_gap of 65535 the step may reach 65533 / 6 = 10922, and 2 + 6 * 10922 = 65534 still fits;
    // a minimum of max_gap - 6 fits with step 1.
    r.Int(ID_GAP_COUNT_MIN, "Gap Size Count Min", 2, 2, max_gap - 6);
    r.Int(ID_GAP_COUNT_STEP, "Gap Size Count Step", 1, 1, (max_gap - 2) / 6);
    r.List(ID_GAP_COUNT_UNIT, "Gap Size Count Unit", {"byte", "us"}, 0, pfNoSet | pfNoPrint);
}

void AddChartItems(TRegistrar &r, int startup_mode)
{
    const std::vector<TChartCounter> counters = ChartableCounters();
    const std::array<std::int32_t, 3> defaults = DefaultChartCounters();
    // At least 16 numbers are offered, even when the build has fewer lanes.
    const int numbers = std::max(16, framework::GetLaneCount(startup_mode));
    std::vector<std::string> lane_numbers;
    for (int n = 0; n < numbers; ++n)
        lane_numbers.push_back(std::to_string(n));
    for (int i = 0; i < 3; ++i) {
        TListParameter *item = r.List(static_cast<std::uint16_t>(ID_CHART_ITEM + i),
                                      "Chart Item " + std::to_string(i + 1), {}, 0, pfNoSet | pfNoPrint);
        // "None" goes in first, so position 0 always means no counter. Its value -1 must be set
        // after adding, which AddValueItem does.
        AddValueItem(*item, "None", -1);
        for (const TChartCounter &c : counters)
            AddValueItem(*item, c.Name, c.Id);
        // The default counter is given by value and has to be turned into a position. One that is
        // not in the list gives a negative index, which max turns into 0, so the item falls back
        // to "None".
        const int index = std::max(item->IndexOfValue(defaults[static_cast<std::size_t>(i)]), 0);
        item->SetDefaultIndex(index);
        item->Reset();
        r.List(static_cast<std::uint16_t>(ID_CHART_ITEM_NO + i), "Chart Item No. " + std::to_string(i + 1),
               lane_numbers, 0, pfNoSet | pfNoPrint);
    }
}

void AddPortResolvePing(TRegistrar &r)
{
    r.String(ID_COUNTER_HIDE_ALL, "Counter Items to Hide (All Lanes)", "", 512, pfNoSet);
    r.String(ID_COUNTER_HIDE_TF, "Counter Items to Hide (Test Frames)", "", 256, pfNoSet);
    r.List(ID_LOOPBACK_MODE, "Loopback Mode", {"Normal|NORmal", "Loopback|LOOPback"}, 0);
    r.Bool(ID_FRAME_BERT, "Frame BERT", false);
    r.Bool(ID_LFS_REPLY, "LFS Reply", false);
    r.Bool(ID_FLOW_CONTROL, "Flow Control", false);
    r.Bool(ID_MPLSTP_CW, "Rx MPLS-TP Control Word", true);
    r.List(ID_MAC_RESOLVE_TYPE, "MAC Resolve Type",
           {"Off|OFF", "Use Destination IP Address|IPADDRESS", "Use Gateway|GATEWAY"}, 0, pfNoSet);
    // Single streams have the values 0 and up, and the three collective choices use negative
    // values so that they cannot clash with a stream index.
    std::vector<std::pair<std::string, int>> streams;
    for (int s = 1; s <= kStreamCount; ++s)
        streams.push_back({"Stream " + std::to_string(s) + "|S" + std::to_string(s), s - 1});
    streams.push_back({"All Streams|ALL", -1});
    streams.push_back({"IPv4 All Streams|IPV4ALL", -2});
    streams.push_back({"IPv6 All Streams|IPV6ALL", -3});
    // The default is a position: the single streams fill 0 to kStreamCount - 1, so kStreamCount is
    // "All Streams".
    r.ValueList(ID_RESOLVE_STREAM, "MAC Resolve Stream", streams, kStreamCount, pfNoSet);
    r.List(ID_RESOLVE_TYPE, "Resolve Type",
           {"Resolve Only|RES", "Resolve and Ping|RES_PING", "Ping Only|PING"}, 1, pfNoSet);
    r.List(ID_PING_VLAN_STACK, "VLAN Stack", {"0|0", "1|1", "2|2"}, 0, pfNoSet);
    r.List(ID_PING_SIZE_INCREMENT, "Packet Size (Increment)", {"Fixed|FIX", "Increment|INCREMENT"}, 0,
           pfNoSet);
    r.Int(ID_PING_SIZE_STEP, "Packet Size (Step)", 1, 1, 32636, pfNoSet);

    r.Bits(ID_ARP_REPLY, "ARP/NA Reply On/Off", 16, 0);
    r.Bits(ID_PING_REPLY, "Ping Reply On/Off", 16, 0);
    r.Bits(ID_GARP_SEND, "GARP Send On/Off", 16, 0);
    r.List(ID_GARP_MODE, "Mode", kSingleRepeat, 0);
    r.Int(ID_GARP_INTERVAL, "Interval (s)", 10, 1, 1000);
    r.List(ID_GARP_TYPE, "ARP Type", {"Request|REQUEST", "Reply|REPLY"}, 0);

    r.List(ID_RESOLVE_TARGET, "Resolve Target",
           {"Destination IP Address|IPADDRESS", "Gateway IP Address|GATEWAY"}, 0);
    r.Bits(ID_RESOLVE_ON_OFF, "MAC Resolve On/Off", 16, 0);
    r.Bits(ID_RESOLVE_PING_ON_OFF, "Ping Excute On/Off", 16, 0);
    r.Address(ID_GATEWAY_IPV4, "Gateway IP Address (IPv4)", false);
    // An IPv6 address takes two parameters with consecutive ids, one for each 64-bit half, so the
    // id after each IPv6 base must stay free.
    r.Address(ID_GATEWAY_IPV6, "Gateway IP Address (IPv6)", true);
    r.Address(ID_GATEWAY_IPV6 + 1, "Gateway IP Address (IPv6)", true);
    r.Int(ID_RESOLVE_COUNT, "ARP, NS Count", 4, 1, 100);
    r.Int(ID_RESOLVE_TIMEOUT, "ARP, NS/NA Timeout (s)", 3, 3, 10);
    r.Int(ID_RESOLVE_PING_COUNT, "Ping Count", 4, 1, 100);
    r.Int(ID_RESOLVE_PING_TIMEOUT, "Ping Timeout (s)", 3, 3, 10);
    r.List(ID_RESOLVE_PAYLOAD_TYPE, "Payload Type", kPayloadType, 0);

    r.List(ID_PING_IP_MODE, "IP Mode", {"IPv4|IPV4", "IPv6|IPV6"}, 0);
    r.Mac(ID_PING_SOURCE_MAC, "Source MAC Address");
    r.Address(ID_PING_SOURCE_IPV4, "Source IP Address (IPv4)", false);
    r.Address(ID_PING_SOURCE_IPV6, "Source IP Address (IPv6)", true);
    r.Address(ID_PING_SOURCE_IPV6 + 1, "Source IP Address (IPv6)", true);
    r.Mac(ID_PING_TARGET_MAC, "Target MAC Address");
    r.Address(ID_PING_TARGET_IPV4, "Target IP Address (IPv4)", false);
    r.Address(ID_PING_TARGET_IPV6, "Target IP Address (IPv6)", true);
    r.Address(ID_PING_TARGET_IPV6 + 1, "Target IP Address (IPv6)", true);
    // The length is in bytes: a VLAN tag has four, so 8 covers two tags, as many as the "VLAN
    // Stack" list offers. The data item below holds those 8 bytes in one 64-bit value.
    r.Int(ID_PING_VLAN_LENGTH, "VLAN Length", 0, 0, 8);
    r.Hex(ID_PING_VLAN_DATA, "VLAN Data", 0, kInt64Min, kInt64Max);
    r.List(ID_PING_MODE, "Ping Mode", kSingleRepeat, 0);
    // 32637 is the number of packet sizes from 64 to 32700 in steps of one: 32700 - 64 + 1.
    r.Int(ID_PING_SEND_COUNT, "Send Count", 4, 1, 32637);
    r.Int(ID_PING_TIMEOUT, "Timeout (s)", 10, 1, 10);
    r.Bool(ID_PING_MAC_RESOLVE, "MAC Resolve", true);
    r.Int(ID_PING_PACKET_SIZE, "Packet Size", 64, 64, 32700);
    // 64 + 32636 = 32700, so the largest step leads from the smallest size to the largest. Here 0
    // is allowed, while ID_PING_SIZE_STEP starts at 1 and leaves the fixed case to its own list.
    r.Int(ID_PING_PACKET_SIZE_STEP, "Packet Size Step", 0, 0, 32636);
    r.List(ID_PING_PAYLOAD_TYPE, "Payload Type", kPayloadType, 0);
    // The resolve type carries pfNoSet and still gets a row, so its place in the group has to be
    // given explicitly.
    r.Row(SETID_RESOLVE, ID_RESOLVE_TYPE);
}

void AddFlowCounting(TRegistrar &r)
{
    r.List(
        2816, "Flow Count Type",
        {"Test Frame Flow ID|TEST_FRAME", "User Defined|USER_DEFINED", "User Defined and Flow ID|TF_AND_UD"},
        0);
    // Offset and length count bits. The default skips 96 bits, the two 6-byte MAC addresses, and
    // takes the next 16, which are the Ethernet type; this agrees with the default field name
    // ETH_TYPE below.
    r.Int(ID_FLOW_FIELD_OFFSET, "User Defined Field Offset", 96, 0, 261567);
    r.Int(ID_FLOW_FIELD_LENGTH, "User Defined Field Length", 16, 1, 32);
    // One bit per flow counter; 0xFFFF switches all 16 on.
    r.Bits(ID_FLOW_COUNT_ENABLE, "Flow Count Enable", 16, 0xFFFF);
    for (int i = 0; i < 16; ++i) {
        // The 16 ids are consecutive from the base, and the second loop does the same for the
        // field values. The two runs are added one after the other, so the group gets all flow ids
        // before the first value.
        const auto id = static_cast<std::uint16_t>(ID_FLOW_COUNT_FLOW_ID + i);
        r.Int(id, "Flow Count " + std::to_string(i + 1) + " Flow ID", i, 0, 65535);
        r.Row(SETID_FLOW, id);
    }
    for (int i = 0; i < 16; ++i) {
        const auto id = static_cast<std::uint16_t>(ID_FLOW_COUNT_FIELD_VALUE + i);
        // A field has at most 32 bits, so an unsigned 32-bit maximum covers any value to be
        // compared.
        r.Int(id, "Flow Count " + std::to_string(i + 1) + " Field Value", i, 0, kMaxUInt32);
        r.Row(SETID_FLOW, id);
    }
    r.List(ID_FLOW_VALUE_FORMAT, "Value Format", {"Decimal", "Hexadecimal"}, 0, pfNoSet);
    r.String(ID_FLOW_FIELD_FORMAT, "User Defined Field Frame Format", "NONE", 128, pfNoSet);
    r.String(ID_FLOW_FIELD_NAME, "User Defined Field Name", "ETH_TYPE", 32, pfNoSet);
    r.Int(ID_FLOW_FIELD_ABS_OFFSET, "User Defined Field Absolute Offset", 96, 0, 2048, pfNoSet);
}

} // namespace

void RegisterEthernetParameters(TParamMgr &mgr, int startup_mode)
{
    // The common parameters come first, before any Ethernet item is added to the manager.
    framework::CreateCommonParameters(mgr, startup_mode);

    // The group table is the plug-in's: the rows of the first window serve
    // every window (rows appended again would pack each item twice).
    const bool add_rows = framework::FindSetID(StreamParamID(0, 0)) < 0;
    // add_rows is settled before the first row goes in. Testing again during the registration
    // would find the rows just added and drop the rest.
    TRegistrar r(mgr, add_rows);
    // The gap limits are those of the mode registered, not of the running
    // application: a module of either mode may hold its table in one process.
    const std::int64_t max_gap = MaxGapBytesOfMode(startup_mode);

    r.List(ID_TRANSMISSION_TYPE, "Transmission Type", {"Sequential|SEQUENTIAL", "Random|RANDOM"}, 0);
    // "Repeat" is given the value 2 although it is at position 1, so that it agrees with the
    // three-entry list below, where "Time" takes position 1.
    r.ValueList(ID_DURATION_TYPE, "Duration Type", {{"Continuous|CONT", 0}, {"Repeat|REPEAT", 2}}, 0,
                pfNoPrint);
    r.List(ID_DURATION_TYPE_UI, "Duration Type", {"Continuous|CONT", "Time", "Repeat|REPEAT"}, 0, pfNoSet);
    r.Int(ID_DURATION_COUNT, "Duratin Count", 1, 1, kMaxCount40);
    r.Real(ID_DURATION_TIME, "Duration Time", 10, 1, 600, 0, pfNoSet);
    r.List(ID_TEST_PATTERN, "Test Pattern", {"All 0|ALL0", "All 1|ALL1", "Word16|WORD16", "PRBS31"}, 3);
    r.Hex(ID_TEST_PATTERN_WORD16, "Test Pattern Word16", 0x5555, 0, 0xFFFF);
    r.List(ID_CONTROL_UNIT, "Control Unit",
           {"Gap Size (byte)", "Rate (%)", "Rate (fps)", "Rate (Gbit/s)", "Interval (s)"}, 0, pfNoSet);
    r.Int(ID_STREAM_ID, "Stream ID", 1, 1, kStreamCount, pfNoSet | pfNoSave | pfNoPrint);
    r.Int(ID_TX_RATE_STREAM_ID, "Tx Rate Stream ID", 1, 1, kStreamCount, pfNoSet | pfNoSave | pfNoPrint);

    for (int s = 0; s < kStreamCount; ++s)
        AddStream(r, s, max_gap);

    r.String(ID_RECENT_FRAME_FORMAT, "Frame Format", "NONE", 128, pfNoSet);
    r.String(ID_RECENT_FRAME_FORMAT + 1, "Frame Format", "", 128, pfNoSet);
    r.String(ID_RECENT_FRAME_FORMAT + 2, "Frame Format", "", 128, pfNoSet);

    // This adds only rows: three per stream, for the ids that FastSettingParamID gives to items 6,
    // 7 and 11. The items listed here must be ones it knows, or a row with id 0 would be added.
    for (int s = 0; s < kStreamCount; ++s)
        for (int item : {6, 7, 11})
            r.Row(SETID_FAST_SETTING, FastSettingParamID(s, item));

    AddErrorAlarm(r, startup_mode);
    AddCounters(r, max_gap);
    AddChartItems(r, startup_mode);
    AddPortResolvePing(r);
    AddFlowCounting(r);
}

} // namespace ethernet
