/*
 * Creates the parameters shared by the startup modes and answers which lanes, skew limits and
 * parameter ids belong to a mode. A mode is a row index of kStartupModes; the predicates divide up
 * these indexes, and CreateCommonParameters relies on them when choosing what to add. Transceiver
 * parameter ids are computed from lane and kind, and the same arithmetic serves creation, decoding
 * and the filling of values from a module block. The remaining helpers spread byte strings over
 * 8-byte binary parameters and translate list values from older files.
 */
#include "framework/CommonParams.h"

#include "framework/CommDef.h"
#include "framework/ParamConv.h"
#include "framework/ParamKinds.h"

#include <array>
#include <climits>
#include <cstdio>
#include <vector>

namespace framework
{

namespace
{

struct TStartupModeRow {
    const char *code;
    const char *item;
};

// The row number is the mode number. The predicates and switches below test these numbers
// directly, for example 0 and 4 for Ethernet, so inserting or moving a row means changing all of
// them; new modes belong at the end.
constexpr std::array<TStartupModeRow, kStartupModeCount> kStartupModes{{
    {"E100G", "100GbE"},
    {"OTU4", "ODU4-PRBS"},
    {"E100G_N", "100GbE No Frame"},
    {"OTU4_N", "OTU4 No Frame"},
    {"E40G", "40GbE"},
    {"E40G_N", "40GbE No Frame"},
    {"OTU3", "ODU3-PRBS"},
    {"OTU3_N", "OTU3 No Frame"},
    {"", "OTU3e1"},
    {"", "OTU3e1 No Frame"},
    {"OTU4_E", "ODU4-100GbE"},
    {"OTU4_ODU2E_E", "ODTU4.8-ODU2e-10GbE"},
    {"OTU4_ODU2E", "ODTU4.8-ODU2e-PRBS"},
    {"OTU4_ODU0_E", "ODTU4.1-ODU0-GbE"},
    {"OTU4_ODU0", "ODTU4.1-ODU0-PRBS"},
}};

// The last number is nanoseconds per bit. For the 40G modes it is the largest time over the full
// bit range, 819.2 / 8448 = 0.09697. For the 100G modes it is taken over half the range, 819.2 /
// 4224 = 0.19394, which is the limit GetMaxSkew gives there for skew types other than 1.
constexpr TSkewRange kSkew40GbE{0, 8448, 0.0, 819.2, 0.09696969696969697};
constexpr TSkewRange kSkew100GbE{0, 8448, 0.0, 819.2, 0.19393939393939394};
constexpr TSkewRange kSkewOtu4{0, 64000, 0.0, 5723.9974, 0.1788749193092875};
constexpr TSkewRange kSkewOtu3{0, 32000, 0.0, 2975.47, 0.09298343823125958};

// The last two numbers are the id of lane 0 and the distance to the next lane. Kinds share id
// ranges by interleaving: first post tap uses 336, 339, 342 and pre tap 337, 340, 343. A new base
// or step must not hit an id that another row already produces.
constexpr std::array<TTransceiverKind, kTransceiverKindCount> kTransceiverKinds{{
    {"Tx VOD", ":SOURce:TRANsceiver:VOD", 0, 0, 6, 256, 4},
    {"Tx Pre-Emphasis First Post Tap", ":SOURce:TRANsceiver:EMPHasis:FIRSt", 0, 0, 31, 336, 3},
    {"Tx Pre-Emphasis Pre Tap", ":SOURce:TRANsceiver:EMPHasis:PRE", 0, -15, 15, 337, 3},
    {"Tx Pre-Emphasis Second Post Tap", ":SOURce:TRANsceiver:EMPHasis:SECond", 0, -15, 15, 338, 3},
    {"Rx Equalizer Control", ":SENSe:TRANsceiver:EQUalizer:CONTrol", 0, 0, 15, 259, 4},
    {"Rx Equalizer DC Gain", ":SENSe:TRANsceiver:EQUalizer:DCGain", 0, 0, 4, 258, 4},
}};

constexpr std::uint16_t kTrackingBase = 3872;
constexpr int kTransceiverLanes = 10; // lanes of the settings block
constexpr TParamFlags kAllFlags = pfNoReset | pfNoSet | pfNoSave | pfNoPrint;

// Item values of the list parameters 3888..3890 were renumbered after this
// version: from `threshold` on, an old value is `offset` less than the new.
struct TLegacyListRow {
    const char *version;
    std::uint64_t threshold;
    std::uint64_t offset;
};
constexpr TLegacyListRow kLegacyEthernet{"1.00", 54, 26};
constexpr TLegacyListRow kLegacyOther{"1.00", 115, 6};

// This is not the opposite of IsFramedMode: mode 8 belongs to neither.
bool isNoFrameMode(int mode)
{
    return mode == 2 || mode == 3 || mode == 5 || mode == 7 || mode == 9;
}

// The manager takes ownership of the parameter; the returned pointer is for further setup only.
TIntParameter *addInt(TParamMgr &mgr, std::uint16_t id, std::string title, std::int64_t def, std::int64_t min,
                      std::int64_t max, TIntParamFormat format, TParamFlags flags)
{
    return mgr.Add(std::make_unique<TIntParameter>(id, std::move(title), def, min, max, format, 8, flags));
}

} // namespace

std::span<const TTransceiverKind, kTransceiverKindCount> TransceiverKinds()
{
    return kTransceiverKinds;
}

bool IsEthernetMode(int mode)
{
    return mode == 0 || mode == 4;
}

bool IsOtnMode(int mode)
{
    return mode == 1 || mode == 6 || (mode >= 10 && mode <= 14);
}

bool IsFramedMode(int mode)
{
    return IsEthernetMode(mode) || IsOtnMode(mode);
}

// The framed modes without the 40G ones, 4 and 6. It decides whether the skew limit depends on the
// skew type and whether the skew type command is registered.
bool Is100GFramedMode(int mode)
{
    return mode == 0 || mode == 1 || (mode >= 10 && mode <= 14);
}

bool IsCfpSupported(int mode)
{
    return IsOtnMode(mode) || mode == 2 || mode == 3 || mode == 5 || mode == 7;
}

// Gives 4 for modes 4 to 7 and 20 for any other number, including one outside the mode table.
// GetPhysicalLaneCount caps this at 10, so the physical count is 4 or 10.
int GetLaneCount(int mode)
{
    return mode >= 4 && mode <= 7 ? 4 : 20;
}

int GetPhysicalLaneCount(int mode)
{
    return std::min(GetLaneCount(mode), 10);
}

std::string GetStartupModeCode(int mode)
{
    if (mode < 0 || mode >= kStartupModeCount)
        return {};
    return kStartupModes[static_cast<std::size_t>(mode)].code;
}

// Must have a range for each mode that IsFramedMode accepts, because CreateCommonParameters
// dereferences the result for those without a test. The two sets agree now: 0, 1, 4, 6 and 10 to
// 14.
std::optional<TSkewRange> GetSkewRange(int mode)
{
    switch (mode) {
    case 4:
        return kSkew40GbE;
    case 0:
        return kSkew100GbE;
    case 1:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
        return kSkewOtu4;
    case 6:
        return kSkewOtu3;
    default:
        return std::nullopt;
    }
}

// Skew type 1 may use the full range, while other types get half of it in the 100G framed modes.
// In mode 0 that is 8448 against 4224; in mode 4 it is 8448 for both. Modes without a skew range
// give 0.
int GetMaxSkew(int mode, int skew_type)
{
    const auto range = GetSkewRange(mode);
    if (!range)
        return 0;
    return Is100GFramedMode(mode) && skew_type != 1 ? range->MaxBits / 2 : range->MaxBits;
}

// Lane 2 of kind 1 gives 336 + 3 * 2 = 342. A kind outside the table throws from at(), whereas the
// lane is only masked to 7 bits, so callers check it themselves.
std::uint16_t TransceiverParamID(int lane, int kind)
{
    const auto &k = kTransceiverKinds.at(static_cast<std::size_t>(kind));
    return static_cast<std::uint16_t>(k.base + k.step * (lane & 127));
}

// Reverses TransceiverParamID for lanes 0 to 9. For id 342, kind 0 fails because 86 is beyond its
// 40 ids, and kind 1 matches with 6 / 3 = lane 2. The remainder test is what separates interleaved
// kinds: 259 is 3 past the base of kind 0, not a multiple of 4, and so falls through to kind 4.
// The outputs are left alone when nothing matches.
bool DecodeTransceiverParamID(std::uint16_t id, int &lane, int &kind)
{
    for (int k = 0; k < kTransceiverKindCount; ++k) {
        const auto &row = kTransceiverKinds[static_cast<std::size_t>(k)];
        const int d = static_cast<int>(id) - row.base;
        if (d >= 0 && d < kTransceiverLanes * row.step && d % row.step == 0) {
            kind = k;
            lane = d / row.step;
            return true;
        }
    }
    return false;
}

std::uint16_t TrackingParamID(int kind)
{
    return static_cast<std::uint16_t>(kTrackingBase + (kind & 127));
}

// Accepts the ids 3872 to 3877, one for each transceiver kind.
bool DecodeTrackingParamID(std::uint16_t id, int &kind)
{
    if (id < kTrackingBase || id >= kTrackingBase + kTransceiverKindCount)
        return false;
    kind = id - kTrackingBase;
    return true;
}

void CreateCommonParameters(TParamMgr &mgr, int mode)
{
    // The rows belong to the plug-in's group table, once: a second channel
    // window of the plug-in finds them there.
    if (FindSetID(ID_SKEW_NS) < 0)
        AddSetDataEntry(2, ID_SKEW_NS);
    if (FindSetID(3855) < 0)
        AddSetDataEntry(11, 3855);

    std::vector<std::string> modes;
    for (const auto &row : kStartupModes)
        modes.emplace_back(row.item);
    // The list holds all modes in table order, so its selected index is the mode number. ModeOf in
    // CommonRemote.cpp depends on this.
    mgr.Add(std::make_unique<TListParameter>(ID_STARTUP_MODE, "Startup Mode", modes, mode, 8, kAllFlags));

    const bool framed = IsFramedMode(mode);
    const int lanes = GetLaneCount(mode);
    if (framed) {
        // The default marker of lane n is n, so the mapping starts out as straight through.
        for (int n = 0; n < lanes; ++n)
            addInt(mgr, static_cast<std::uint16_t>(ID_LANE_MARKER + n), "Lane Marker" + std::to_string(n), n,
                   0, lanes - 1, fpDecimal, 0);
    }

    mgr.Add(std::make_unique<TBoolParameter>(ID_ALLOW_OVERLAP, "Allow to Overlap", 0, 8, pfNoSet));

    if (framed) {
        const TSkewRange skew = *GetSkewRange(mode);
        mgr.Add(std::make_unique<TListParameter>(
            ID_SKEW_TYPE, "Skew Type",
            std::initializer_list<std::string>{"Tx Lane|TX_LANE", "Physical Lane|PHY_LANE"}, 0, 8, 0));
        mgr.Add(std::make_unique<TLaneNoParameter>(ID_SKEW_LANE, "Lane No.", lanes, 0));
        addInt(mgr, ID_SKEW, "Skew", skew.MinBits, skew.MinBits, skew.MaxBits, fpDecimal, 0);
        auto *ns = mgr.Add(std::make_unique<TRealParameter>(ID_SKEW_NS, "Skew (ns)", skew.MinNs, skew.MinNs,
                                                            skew.MaxNs, 3, kAllFlags));
        // One step of the nanosecond value equals one bit of skew.
        ns->SetStepValue(skew.NsPerBit);
    }

    addInt(mgr, ID_FREQUENCY_OFFSET, "Frequency Offset", 0, -120, 120, fpDecimal, 0);

    auto *clock = mgr.Add(std::make_unique<TListParameter>(ID_CLOCK_SOURCE, "Clock Source",
                                                           std::vector<std::string>{}, 0, 8, 0));
    // The list is created empty, so the default can be chosen only once an item exists; Reset then
    // makes that default the selection.
    const int internal = clock->AddItem("Internal|INTERNAL", 0);
    clock->SetDefaultIndex(internal);
    clock->Reset();
    // The second argument is the item's value, which differs from its position. "Received" has
    // value 1 but comes last, at index 4 in Ethernet modes and 3 in the OTN modes, so compare
    // values rather than indexes.
    clock->AddItem("10 MHz Input|INPUT_10MHZ", 2);
    clock->AddItem("Tx Reference Clock Input|INPUT_REFCLK", 3);
    if (IsEthernetMode(mode))
        clock->AddItem("Sync Input|INPUT_SYNC", 4);
    if (framed)
        clock->AddItem("Received|RECEIVE", 1);

    mgr.Add(std::make_unique<TListParameter>(ID_REFCLK_OUTPUT, "Tx Reference Clock Output",
                                             std::initializer_list<std::string>{"1/16|DIV16", "1/64|DIV64"},
                                             1, 8, 0));
    mgr.Add(std::make_unique<TListParameter>(
        ID_10MHZ_OUTPUT, "10 MHz Output",
        std::initializer_list<std::string>{"Internal 10 MHz|INTERNAL", "Locked 10 MHz|LOCKED"}, 0, 8, 0));
    mgr.Add(std::make_unique<TListParameter>(
        ID_COUNTER_DATA_TYPE, "Counter Data Type",
        std::initializer_list<std::string>{"Current|CURRENT", "Accumulated|ACCUM"}, 1, 8, kAllFlags));

    const int physical = GetPhysicalLaneCount(mode);
    for (int k = 0; k < kTransceiverKindCount; ++k) {
        // Lane values are created with pfNoSet, so a group send passes over them until the flag is
        // cleared, as the Transceiver command does. The first four kinds, the Tx ones, are also
        // kept from printing.
        const auto &row = kTransceiverKinds[static_cast<std::size_t>(k)];
        const TParamFlags flags =
            static_cast<TParamFlags>(pfNoReset | pfNoSet | pfNoSave | (k <= 3 ? pfNoPrint : 0));
        for (int n = 0; n < physical; ++n)
            addInt(mgr, TransceiverParamID(n, k), std::string(row.title) + " Lane" + std::to_string(n),
                   row.def, row.min, row.max, fpDecimal, flags);
        mgr.Add(std::make_unique<TBoolParameter>(TrackingParamID(k), std::string(row.title) + " Tracking", 0,
                                                 8, kAllFlags));
    }
}

void CreateMdioParameters(TParamMgr &mgr)
{
    // The default of 1 matters: MdioWrite fills in address and value only and sends this one as it
    // stands.
    addInt(mgr, ID_MDIO_WRITE, "Write", 1, 0, 1, fpDecimal, 0);
    addInt(mgr, ID_MDIO_ADDRESS, "Address", 0, 0, 65535, fpHex, 0);
    addInt(mgr, ID_MDIO_VALUE, "Value", 0, 0, 65535, fpHex, 0);
}

void CreateTimeParameters(TParamMgr &mgr, int hour, int minute, int second)
{
    addInt(mgr, ID_HOUR, "Hour", hour, 0, 23, fpDecimal, 0);
    addInt(mgr, ID_MINUTE, "Minute", minute, 0, 59, fpDecimal, 0);
    addInt(mgr, ID_SECOND, "Second", second, 0, 59, fpDecimal, 0);
}

void CreateStartSyncParameters(TParamMgr &mgr, bool start_sync, int second)
{
    mgr.Add(std::make_unique<TBoolParameter>(ID_START_SYNC, "Start Sync", start_sync ? 1 : 0, 8, 0));
    addInt(mgr, ID_START_SECOND, "Start Second", second, 0, 59, fpDecimal, 0);
}

void AddBinaryParameters(TParamMgr &mgr, std::uint16_t first_id, int count, const std::string &title,
                         bool is_reversed, TParamFlags flags)
{
    for (int i = 0; i < count; ++i) {
        // The numbers in the title count from 1 while the ids count from first_id: with a count of
        // 2, the parameter at first_id is titled (1/2).
        std::string t = title + " (" + std::to_string(i + 1) + "/" + std::to_string(count) + ")";
        mgr.Add(std::make_unique<TBinaryParameter>(static_cast<std::uint16_t>(first_id + i), std::move(t),
                                                   is_reversed, flags));
    }
}

// Each parameter holds 8 bytes, so byte 10 goes to first_id + 1 at position 2. Positions past the
// end of the source are written as 0, which clears what an earlier, longer content left there. Ids
// that are missing or not binary parameters are skipped.
void StoreBytesInBinaryParameters(TParamMgr &mgr, std::uint16_t first_id, int byte_count,
                                  std::span<const std::uint8_t> bytes, std::size_t start)
{
    for (int i = 0; i < byte_count; ++i) {
        auto *p =
            dynamic_cast<TBinaryParameter *>(mgr.FindFromID(static_cast<std::uint16_t>(first_id + i / 8)));
        if (p == nullptr)
            continue;
        const std::size_t at = start + static_cast<std::size_t>(i);
        p->SetBytes(i % 8, at < bytes.size() ? bytes[at] : 0);
    }
}

// The reverse of StoreBytesInBinaryParameters, with a missing parameter read as 0. It stops at the
// shorter of byte_count and the buffer, then clears the rest of the buffer; bytes ahead of start
// are not touched.
void LoadBytesFromBinaryParameters(const TParamMgr &mgr, std::uint16_t first_id, int byte_count,
                                   std::span<std::uint8_t> bytes, std::size_t start)
{
    std::size_t at = start;
    for (int i = 0; i < byte_count && at < bytes.size(); ++i, ++at) {
        const auto *p = dynamic_cast<const TBinaryParameter *>(
            mgr.FindFromID(static_cast<std::uint16_t>(first_id + i / 8)));
        bytes[at] = p != nullptr ? p->Bytes(i % 8) : 0;
    }
    for (; at < bytes.size(); ++at)
        bytes[at] = 0;
}

// Returns false when there is no reader, when the read fails or when an EParameterError is thrown
// on the way. In the last case the values stored before the error remain, so false does not mean
// that nothing changed.
bool ReadTransceiverSettings(TParamMgr &mgr, int mode, const TMeasDataReader &read_meas_data)
{
    std::vector<std::uint8_t> block(TRANSCEIVER_BLOCK_SIZE);
    if (!read_meas_data || !read_meas_data(TRANSCEIVER_BLOCK_ID, block))
        return false;
    TMemoryStream stream(std::move(block));
    const int physical = GetPhysicalLaneCount(mode);
    try {
        for (int k = 0; k < kTransceiverKindCount; ++k) {
            for (int n = 0; n < physical; ++n) {
                // Behind the first 4 bytes, each kind takes 80 bytes: ten lanes of 8. Kind 2, lane
                // 3 is at 4 + 160 + 24 = 188. The ten places are there even if the mode uses four
                // lanes, hence the fixed 80.
                stream.Seek(4 + 80 * k + 8 * n, TSeekOrigin::soBeginning);
                const auto value = static_cast<std::int64_t>(ReadNetValue(stream, 8));
                if (auto *p = dynamic_cast<TIntParameter *>(mgr.FindFromID(TransceiverParamID(n, k))))
                    p->SetValue(value);
            }
            // Tracking is switched off for the kind, as it is when the Transceiver command sets a
            // single lane.
            if (auto *t = dynamic_cast<TBoolParameter *>(mgr.FindFromID(TrackingParamID(k))))
                t->SetBoolValue(false);
        }
    } catch (const EParameterError &) {
        return false;
    }
    return true;
}

void LoadLegacyListValue(TListParameter &param, TStream &stream, int mode, const std::string &file_version)
{
    if (isNoFrameMode(mode)) {
        param.ReadBinary(stream);
        return;
    }
    // Reads the raw value rather than calling ReadBinary, because it may have to be shifted before
    // it is matched against the list.
    std::uint64_t v = ReadNetValue(stream, param.BinarySize());
    const TLegacyListRow &row = IsEthernetMode(mode) ? kLegacyEthernet : kLegacyOther;
    // Only files of exactly this version are shifted. For Ethernet, an old 54 becomes 80 while 53
    // stays; for the other modes, 115 becomes 121.
    if (file_version == row.version && v >= row.threshold)
        v += row.offset;
    // The range test comes before the cast, so a huge value cannot wrap round to one that matches
    // an item. Values the list does not have select the default item.
    const int index = v <= static_cast<std::uint64_t>(INT_MAX) ? param.IndexOfValue(static_cast<int>(v)) : -1;
    param.SetSelectedIndex(index >= 0 ? index : param.DefaultIndex());
}

} // namespace framework
