/*
 * Builds the OTN parameter table on top of the framework's common parameters and holds the helpers
 * that work on it afterwards. RegisterOtnParameters runs the Add steps in turn through one
 * TRegistrar, which hands each parameter to the manager and writes the group rows. Which
 * parameters and list entries exist follows from the layer model and the client type, so these
 * must be settled before registration. The other public functions work on a filled table: they
 * reset the error/alarm group, check a capture trigger against its layer, and recompute the Cm
 * values from the offsets.
 */
#include "otn/app/OtnParams.h"

#include "otn/engine/CalcOTN.h"
#include "otn/engine/MeasDataOTN.h"

#include "framework/CommDef.h"
#include "framework/CommonParams.h"
#include "framework/MeasData.h"
#include "framework/ParamKinds.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace otn
{

using framework::fpDecimal;
using framework::fpHex;
using framework::pfNoPrint;
using framework::pfNoReset;
using framework::pfNoSave;
using framework::pfNoSet;
using framework::TBitParameter;
using framework::TBoolParameter;
using framework::TIntParameter;
using framework::TLaneNoParameter;
using framework::TListParameter;
using framework::TMacAddressParameter;
using framework::TParamFlags;
using framework::TParamMgr;

namespace
{

constexpr int kSize = 8; // every integer, list and boolean of the table
constexpr int kTimingMax = 4300000;
// The clock source value for which UpdateGmpCmParameters counts the frequency offset; with another
// source the offset is taken as 0.
constexpr int kClockInternal = 0;

using TItems = std::vector<std::pair<std::string, int>>;

// This and the next two helpers only adapt the engine's byte-typed layer functions to
// TMappingLayer.
std::string LayerName(TMappingLayer layer)
{
    std::string name;
    GetLayerName(static_cast<std::uint8_t>(layer), name);
    return name;
}

bool HasLayer(TMappingLayer layer)
{
    return IsLayerValid(static_cast<std::uint8_t>(layer));
}

std::uint8_t DefaultPsi(TMappingLayer layer)
{
    return GetDefaultPsi0Value(static_cast<std::uint8_t>(layer));
}

// Adds the table's parameters to one manager and the group rows of the ids
// it generates to the plug-in's setting-group table, each id once.
class TRegistrar
{
  public:
    // The manager is held by reference and must outlive the registrar, which lives only as long as
    // one registration.
    explicit TRegistrar(TParamMgr &mgr) : FMgr(mgr) {}

    // The pointers returned here and by the other adders refer to parameters the manager has taken
    // over: use them to finish the set-up, never delete them. No group row is written, so a caller
    // that needs one calls Row itself.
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
    // Items with values of their own; AddItem reads a negative value as the
    // item's position, so the value is set after the item is added.
    TListParameter *List(std::uint16_t id, const std::string &title, const TItems &items, int default_index,
                         TParamFlags flags = 0)
    {
        auto *list = FMgr.Add(
            std::make_unique<TListParameter>(id, title, std::vector<std::string>{}, 0, kSize, flags));
        for (const auto &[entry, value] : items) {
            const int index = list->AddItem(entry, 0);
            // Without this second step the chart's "None", meant to be -1, would be stored as its
            // position 0.
            list->SetItemValue(index, value);
        }
        // The default is a position, not a value: the APS triggers use default 0, which is the
        // entry "LOF" with the value 7. It can be set only now that the items exist, and Reset
        // comes last so that it works with the new default.
        list->SetDefaultIndex(default_index);
        list->Reset();
        return list;
    }
    // Items valued by their positions.
    TListParameter *Plain(std::uint16_t id, const std::string &title, const std::vector<std::string> &items,
                          int default_index, TParamFlags flags = 0)
    {
        return FMgr.Add(std::make_unique<TListParameter>(id, title, items, default_index, kSize, flags));
    }
    TBoolParameter *Bool(std::uint16_t id, const std::string &title, bool def, TParamFlags flags = 0)
    {
        return FMgr.Add(std::make_unique<TBoolParameter>(id, title, def ? 1 : 0, kSize, flags));
    }

    // A run of 8-byte parameters holding `bytes` (whole parameters), the
    // first `default_count` bytes from the image and zeros after them.
    void ByteBlock(std::uint32_t group, std::uint16_t first, const std::string &title, TParamFlags flags,
                   std::span<const std::uint8_t> image, std::size_t default_count, int count)
    {
        // The parameters take consecutive ids from `first` on, so a block of `count` occupies
        // `first` to `first + count - 1`, and the id constants must leave that room.
        for (int i = 0; i < count; ++i) {
            const auto id = static_cast<std::uint16_t>(first + i);
            std::uint64_t value = 0;
            // The first byte of the image lands in the lowest bits. The default overhead starts F6
            // F6 F6 28 28 28 00 00, which makes parameter 0 the value 0x0000282828F6F6F6.
            for (std::size_t b = 0; b < 8; ++b) {
                const std::size_t k = static_cast<std::size_t>(i) * 8 + b;
                // Both limits are needed: `default_count` cuts the image short, the image size
                // keeps the index inside it. A fault type block has 16 parameters, 128 bytes, of
                // which 10 are defaults: parameter 0 takes bytes 0 to 7, parameter 1 bytes 8 and
                // 9, the others are 0.
                if (k < default_count && k < image.size())
                    value |= std::uint64_t{image[k]} << (8 * b);
            }
            // The full signed range is allowed because these are raw bytes: with 0x80 or more in
            // the eighth byte the 64-bit value is negative as a signed number.
            TIntParameter *p = Hex(id, title + " [" + std::to_string(i) + "]",
                                   static_cast<std::int64_t>(value), std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max(), flags);
            p->SetAsBinary(true);
            Row(group, id);
        }
    }

    void Row(std::uint32_t group, std::uint16_t id)
    {
        // The row table belongs to the plug-in and not to a manager, so a second channel's
        // registration finds its ids already there. An id that already has a row keeps the group
        // it was given first.
        if (framework::FindSetID(id) < 0)
            framework::AddSetDataEntry(group, id);
    }

    TParamMgr &Mgr() { return FMgr; }

  private:
    TParamMgr &FMgr;
};

// --- Default images ------------------------------------------------------------------

using TOhImage = std::array<std::uint8_t, 64>;

// The image holds 4 rows of 16 columns, one after the other. `at` counts both from 1, as (row - 1)
// * 16 + (col - 1): row 4, column 15 is byte 62, which ByteBlock puts into parameter 7 as its byte
// 6.
TOhImage DefaultOverhead(std::uint8_t psi)
{
    TOhImage oh{};
    auto at = [&oh](int row, int col) -> std::uint8_t & {
        return oh[static_cast<std::size_t>((row - 1) * 16 + (col - 1))];
    };
    for (int col = 1; col <= 3; ++col)
        at(1, col) = 0xF6;
    for (int col = 4; col <= 6; ++col)
        at(1, col) = 0x28;
    for (int col : {7, 10, 13})
        at(2, col) = 0x01;
    for (int col : {3, 6, 9})
        at(3, col) = 0x01;
    // The same value is the first byte of the layer's PSI block in AddOverheadPresets; the two
    // defaults have to agree.
    at(4, 15) = psi;
    return oh;
}

// Copies the characters without a terminating zero and stops at the end of `bytes`, so text that
// is too long is cut off and a start beyond the end writes nothing.
void PutText(std::span<std::uint8_t> bytes, std::size_t at, std::string_view text)
{
    for (std::size_t i = 0; i < text.size() && at + i < bytes.size(); ++i)
        bytes[at + i] = static_cast<std::uint8_t>(text[i]);
}

// SAPI and DAPI alike: 00, "JPN", "Orvelin", five blanks; the operator part 00.
std::array<std::uint8_t, 64> DefaultTrailTrace()
{
    std::array<std::uint8_t, 64> tti{};
    // The text has 15 characters, so it fills bytes 1 to 15 and 17 to 31. Bytes 0 and 16 keep
    // their 00, and each identifier takes exactly 16 bytes.
    for (std::size_t api : {std::size_t{0}, std::size_t{16}})
        PutText(tti, api + 1, "JPNOrvelin     ");
    return tti;
}
constexpr std::size_t kTrailTraceDefaultBytes = 32;

// 00, "JPN", "Orveli", the rest 00.
std::array<std::uint8_t, 128> DefaultFaultType()
{
    std::array<std::uint8_t, 128> ftfl{};
    // Nine characters in bytes 1 to 9; with the leading 00 they make the 10 default bytes counted
    // below.
    PutText(ftfl, 1, "JPNOrveli");
    return ftfl;
}
constexpr std::size_t kFaultTypeDefaultBytes = 10;

// --- The steps -------------------------------------------------------------------------

void AddPayloadPattern(TRegistrar &r)
{
    // The high-order-only mode puts two more patterns before the common ones. The values are fixed
    // codes that don't follow the order in the list.
    TItems items;
    if (IsHoOnlyMode())
        items = {{"PRBS15", 3}, {"PRBS23", 2}};
    // Taken before the common entries are added, the size is the position PRBS31 is about to get:
    // 2 in the high-order-only mode, otherwise 0. It stays the default in both cases.
    const int prbs31 = static_cast<int>(items.size());
    items.insert(items.end(), {{"PRBS31", 0}, {"Word16|WORD16", 1}});
    r.List(ID_PAYLOAD_DATA, "Payload Data", items, prbs31);
    r.Bool(ID_PAYLOAD_INVERT, "Payload Data PRBS Invert", false);
    r.Hex(ID_PAYLOAD_WORD16, "Payload Data Word16", 0x5555, 0, 0xFFFF);
}

// Appends one entry for each TCM level, with consecutive values from `first`. With "TIM" and 18,
// level 1 becomes "TCM1-TIM|TCM1_TIM" with 18 and level 6 gets 23, so the next run can't start
// below 24.
void AddSixTcm(TItems &items, const char *name, int first)
{
    char entry[64];
    for (int n = 1; n <= 6; ++n) {
        std::snprintf(entry, sizeof entry, "TCM%d-%s|TCM%d_%s", n, name, n, name);
        items.emplace_back(entry, first + n - 1);
    }
}

// The order is that of the list, while the values are codes of their own: "OOR/LOR" stands third
// and has the value 3, "OOM/LOM" fifth with 2. The text before the bar may repeat ("OOF/LOF" has
// the values 1, 4 and 49); the part after it differs.
TItems AlarmTypeItems()
{
    TItems items = {{"Off", 0},
                    {"OOF/LOF|OOF_LLD", 1},
                    {"OOR/LOR|OOR", 3},
                    {"OOF/LOF|OOF", 4},
                    {"OOM/LOM|OOM", 2},
                    {"SM-TIM|SM_TIM", 9},
                    {"SM-BIAE|SM_BIAE", 10},
                    {"SM-BDI|SM_BDI", 12},
                    {"SM-IAE|SM_IAE", 11},
                    {"ODU-AIS|AIS_ODU", 13},
                    {"ODU-OCI|OCI", 14},
                    {"ODU-LCK|LCK", 15},
                    {"PM-TIM|PM_TIM", 16},
                    {"PM-BDI|PM_BDI", 17}};
    // CSF appears at most once: here with 56 when there is no low-order OPU, or behind the
    // low-order alarms with 57 when there is one. The high-order-only mode has neither.
    const bool lo_opu = HasLayer(mlOpuL);
    if (!IsHoOnlyMode() && !lo_opu)
        items.emplace_back("CSF|CSF", 56);
    // Five runs of six take the values 18 to 47 without a gap; Client-AIS goes on with 48.
    AddSixTcm(items, "TIM", 18);
    AddSixTcm(items, "BIAE", 24);
    AddSixTcm(items, "IAE", 30);
    AddSixTcm(items, "BDI", 36);
    AddSixTcm(items, "LTC", 42);
    items.insert(items.end(), {{"Client-AIS|AIS_C", 48},
                               {"OOF/LOF|OOF_L", 49},
                               {"OOM/LOM|OOM_L", 50},
                               {"ODU-AIS|AIS_ODU_L", 51},
                               {"ODU-OCI|OCI_L", 52},
                               {"ODU-LCK|LCK_L", 53},
                               {"PM-TIM|PM_TIM_L", 54},
                               {"PM-BDI|PM_BDI_L", 55}});
    if (lo_opu && !IsHoOnlyMode())
        items.emplace_back("CSF|CSF", 57);
    items.emplace_back("High BER|HIBER", 100);
    return items;
}

// No layer is tested here, so the list is the same for each startup mode, low-order and client
// entries included. As with the alarms, the values are codes and not positions.
TItems ErrorTypeItems()
{
    TItems items = {{"FAS|FAS_LLD", 4},
                    {"Bit All|BIT_ALL", 5},
                    {"Uncorrectable Error|BIT_ALL_U", 7},
                    {"Correctable Error|BIT_ALL_C", 6},
                    {"FAS|FAS", 0},
                    {"SM-BIP8|SM_BIP8", 1},
                    {"SM-BEI|SM_BEI", 8},
                    {"FUEB|FUEB", 115},
                    {"FCB|FCB", 116},
                    {"FCB1S|FCB1S", 117},
                    {"FCB0S|FCB0S", 118},
                    {"PM-BIP8|PM_BIP8", 2},
                    {"PM-BEI|PM_BEI", 9}};
    // The two runs take 10 to 15 and 16 to 21, just below the low-order FAS with 22.
    AddSixTcm(items, "BIP8", 10);
    AddSixTcm(items, "BEI", 16);
    items.insert(items.end(), {{"FAS|FAS_L", 22},
                               {"PM-BIP8|PM_BIP8_L", 23},
                               {"PM-BEI|PM_BEI_L", 24},
                               {"Bit Error|BIT_ERROR", 3},
                               {"CRC8 Error|GMP_CRC8", 25},
                               {"CRC5 Error|GMP_CRC5", 26},
                               {"Invalid JC1|GMP_JC1", 27},
                               {"Invalid JC2|GMP_JC2", 28},
                               {"Invalid JC1&JC2|GMP_JC12", 29},
                               {"CRC8 Error|GMP_CRC8_L", 30},
                               {"CRC5 Error|GMP_CRC5_L", 31},
                               {"Invalid JC1|GMP_JC1_L", 32},
                               {"Invalid JC2|GMP_JC2_L", 33},
                               {"Invalid JC1&JC2|GMP_JC12_L", 34},
                               {"Superblock CRC Error|GFP_SCRC", 100},
                               {"cHEC Error|GFP_CHEC", 101},
                               {"tHEC Error|GFP_THEC", 102},
                               {"Invalid Sync Header (00)|INV_SH00", 107},
                               {"Invalid Sync Header (11)|INV_SH11", 108},
                               {"Invalid Block Type (0x00)|INV_BT00", 103},
                               {"Invalid Block Type (0x2d)|INV_BT2D", 104},
                               {"Invalid Block Type (0x33)|INV_BT33", 105},
                               {"Invalid Block Type (0x66)|INV_BT66", 106},
                               {"Invalid Alignment Marker|INV_MARKER", 110},
                               {"BIP Error|BIP", 111},
                               {"LF|LF", 113},
                               {"RF|RF", 114},
                               {"66B Error Control Code|ERR_66B", 109},
                               {"10B Error|ERR_10B", 112}});
    return items;
}

// Registers the type, timing and position settings of the insertion. The mode is needed only for
// the number of lanes.
void AddErrorAlarm(TRegistrar &r, int mode)
{
    r.List(ID_ERROR_ALARM_TYPE, "Error/Alarm Type", {{"Alarm", 0}, {"Error", 1}}, 1);
    r.List(ID_ALARM_TYPE, "Alarm Type", AlarmTypeItems(), 0);
    r.List(ID_ALARM_TIMING, "Alarm Timing",
           {{"All|ALL", 0}, {"Alternate|ALTERNATE", 1}, {"Burst|BURST", 2}, {"Single|SINGLE", 3}}, 0);
    r.List(ID_ERROR_TYPE, "Error Type", ErrorTypeItems(), 0);
    r.List(ID_ERROR_TIMING, "Error Timing",
           {{"Single|SINGLE", 0},
            {"Burst|BURST", 4},
            {"All|ALL", 5},
            {"Alternate|ALTERNATE", 2},
            {"Rate|CRATE", 1},
            {"Rate (Random)|RRATE", 3}},
           3);
    std::vector<std::string> rates, exponents;
    // Both lists run from exponent 2 to 9 and are valued by position, so position p stands for
    // exponent p + 2. The rate's default position 3 is therefore 1.0E-5, and the exponent's
    // default position 0 is E-2.
    for (int e = 2; e <= 9; ++e) {
        rates.push_back("1.0E-" + std::to_string(e) + "|R1E_" + std::to_string(e));
        exponents.push_back("E-" + std::to_string(e));
    }
    r.Plain(ID_ERROR_RATE, "Error Rate", rates, 3);
    // The error part may be 0 but the normal part starts at 1, so the two together never come to
    // 0.
    r.Int(ID_TIMING_ALT_ERROR, "Timing Alternate Error", 0, 0, kTimingMax);
    r.Int(ID_TIMING_ALT_NORMAL, "Timing Alternate Normal", 1, 1, kTimingMax);
    r.Mgr().Add(
        std::make_unique<TLaneNoParameter>(ID_ERROR_LANE, "Lane No.", framework::GetLaneCount(mode), 0));
    r.Int(ID_TIMING_BURST, "Timing Burst", 1, 1, kTimingMax);
    r.Mgr().Add(std::make_unique<TBitParameter>(ID_SUB_ROW, "Sub-row", 16, 1, true, 0));
    r.Mgr().Add(std::make_unique<TBitParameter>(ID_ERROR_POSITION, "Error Position", 16, 0, true, 0));
    r.Int(ID_RANDOM_RATE_FRAC, "Error Rate (Random) Frac", 10, 1, 99);
    r.Plain(ID_RANDOM_RATE_EXP, "Error Rate (Random) Exp", exponents, 0);
    r.Bool(ID_EXCLUDE_FAS, "Exclude FAS", false);
    r.Bool(ID_AUTO_SYNC, "Auto Sync", true);
}

// The counters come from the measurement data class, so a counter added there appears here by
// itself unless it carries the ciNoChart flag.
void AddChartItems(TRegistrar &r, int mode)
{
    std::vector<framework::TItemQueryInfo> counters;
    TMeasDataOTN::EnumCounterInfo(counters);
    // The entries after "None" have counter ids as values; -1 keeps "None" apart from position 0.
    TItems items = {{"None", -1}};
    for (const framework::TItemQueryInfo &c : counters)
        if (!c.Flags.Contains(framework::ciNoChart))
            items.emplace_back(c.Name, c.ID);
    r.List(ID_CHART_ITEM, "Chart Item", items, 0, pfNoSet | pfNoPrint);
    // Lanes are named from 0, so an entry's name, position and value carry the same number.
    std::vector<std::string> lanes;
    for (int n = 0; n < framework::GetLaneCount(mode); ++n)
        lanes.push_back("Lane " + std::to_string(n));
    r.Plain(ID_CHART_ITEM_LANE, "Chart Item Lane", lanes, 0, pfNoSet | pfNoPrint);
}

// The high-order OTU name = 0 and, when asked, the low-order ODU name = 1.
TItems LayerItems(bool with_lo)
{
    TItems items = {{LayerName(mlOtuH), 0}};
    // The values stay 0 and 1 wherever the list is used; the capture trigger checks below rely on
    // 1 being the low-order layer.
    if (with_lo)
        items.emplace_back(LayerName(mlOduL), 1);
    return items;
}

// Some of these parameters exist only for certain client types, so code that reads them has to
// expect that they are missing.
void AddPort(TRegistrar &r)
{
    const std::string otu = LayerName(mlOtuH);
    const std::string odu = LayerName(mlOduH);
    r.List(ID_PORT_MODE, "Port Mode",
           {{"Normal|NORmal", 0}, {"OTU-Through|THROUGH", 2}, {"Loopback|LOOPback", 1}}, 0);
    // "Analyzed" stands second but has the value 2, "OH Overwrite" third with 1. Compare the value
    // and never the position.
    r.List(ID_THROUGH_TYPE, "OTU-Through Type",
           {{"Transparent|TRANSPARENT", 0}, {"Analyzed|ANALYZED", 2}, {"OH Overwrite|OVERWRITE", 1}}, 0);
    // Value 0 comes first in both variants, as "ALL" in the high-order-only mode and as OTU/ODU
    // otherwise, so the default position 0 holds in both. Value 4, the OPU, is offered only in the
    // high-order-only mode.
    TItems overwrite;
    if (IsHoOnlyMode())
        overwrite.emplace_back("ALL|ALL", 0);
    else
        overwrite.emplace_back(otu + "/" + odu + "|OTU_ODU", 0);
    overwrite.emplace_back("OH 1Byte|BYTE", 1);
    overwrite.emplace_back(otu + "|OTU", 2);
    overwrite.emplace_back(odu + "|ODU", 3);
    if (IsHoOnlyMode())
        overwrite.emplace_back(LayerName(mlOpuH) + "|OPU", 4);
    r.List(ID_OVERWRITE_TYPE, "OH Overwrite Type", overwrite, 0);
    // Row and column count from 0 here, unlike the 1-based `at` in DefaultOverhead.
    r.Int(ID_OVERWRITE_ROW, "OH Overwrite Row", 0, 0, 3);
    r.Int(ID_OVERWRITE_COLUMN, "OH Overwrite Column", 0, 0, 15);
    if (GetClientType() == mc1GbE)
        r.Bool(ID_AUTO_NEGOTIATION, "Auto Negotiation", true);
    r.Bool(ID_GFEC_ENCODE, "GFEC Encode", true);
    if (GetClientType() != mc100GbE)
        r.Bool(ID_GFEC_DECODE, "GFEC Decode", true);
    r.List(ID_OH_PRESET_LAYER, "OH Preset Layer", LayerItems(HasLayer(mlOduL)), 0, pfNoSet | pfNoPrint);
}

// Each layer gets the same set of blocks from one row of `layers`. The counts are in parameters of
// 8 bytes: 8 hold the 64 bytes of an overhead or trail trace, 16 the 128 of a fault type, 32 the
// 256 of the PSI.
void AddOverheadPresets(TRegistrar &r)
{
    const auto tti = DefaultTrailTrace();
    const auto ftfl = DefaultFaultType();
    // The ids are the first of each block; ByteBlock counts on from them.
    struct TLayerBlocks {
        std::uint32_t Group;
        const char *Prefix;
        TMappingLayer PsiLayer;
        std::uint16_t Oh, Sm, Pm, FtflFwd, FtflBwd, Psi;
        const char *OhTitle;
    };
    std::vector<TLayerBlocks> layers = {
        {SETID_OH_HO, "", mlOtuH, ID_OH, ID_SM_TTI, ID_PM_TTI, ID_FTFL_FWD, ID_FTFL_BWD, ID_PSI, "Overhead"}};
    if (HasLayer(mlOduL))
        layers.push_back({SETID_OH_LO, "LO ", mlOduL, ID_LO_OH, ID_LO_SM_TTI, ID_LO_PM_TTI, ID_LO_FTFL_FWD,
                          ID_LO_FTFL_BWD, ID_LO_PSI, "LO Overhead"});
    for (const TLayerBlocks &l : layers) {
        const std::string prefix = l.Prefix;
        const std::uint8_t psi = DefaultPsi(l.PsiLayer);
        const TOhImage oh = DefaultOverhead(psi);
        r.ByteBlock(l.Group, l.Oh, l.OhTitle, 0, oh, oh.size(), 8);
        r.ByteBlock(l.Group, l.Sm, prefix + "SM-TTI", 0, tti, kTrailTraceDefaultBytes, 8);
        r.ByteBlock(l.Group, l.Pm, prefix + "PM-TTI", 0, tti, kTrailTraceDefaultBytes, 8);
        r.ByteBlock(l.Group, l.FtflFwd, prefix + "FTFL Forward", 0, ftfl, kFaultTypeDefaultBytes, 16);
        r.ByteBlock(l.Group, l.FtflBwd, prefix + "FTFL Backward", 0, ftfl, kFaultTypeDefaultBytes, 16);
        // Only the first byte is given; ByteBlock fills the other 255 with zeros.
        const std::array<std::uint8_t, 1> psi_image = {psi};
        r.ByteBlock(l.Group, l.Psi, "PSI", 0, psi_image, psi_image.size(), 32);
        // The TCM trail traces are registered for the high-order layer alone, so the low-order row
        // ends here.
        if (l.Group != SETID_OH_HO)
            continue;
        // Each level takes 8 ids: TCM1 starts at ID_TCM_TTI itself and TCM6 at ID_TCM_TTI + 40.
        for (int n = 1; n <= 6; ++n)
            r.ByteBlock(l.Group, static_cast<std::uint16_t>(ID_TCM_TTI + 8 * (n - 1)),
                        "TCM" + std::to_string(n) + "-TTI", 0, tti, kTrailTraceDefaultBytes, 8);
    }
}

// One monitored level uses six consecutive ids: the switch at `first`, the detection at + 1, the
// SAPI pattern at + 2 and + 3, the DAPI pattern at + 4 and + 5. Changing this layout moves the ids
// of all levels.
void AddTimParameters(TRegistrar &r, std::uint32_t group, const std::string &name, std::uint16_t first)
{
    const std::string title = name + "-TIM ";
    const auto tti = DefaultTrailTrace();
    r.Bool(first, title + "Meas On/Off", false);
    // Bool and List write no group row, so it is added by hand; ByteBlock does it for the two
    // patterns.
    r.Row(group, first);
    r.List(static_cast<std::uint16_t>(first + 1), title + "Detection",
           {{"SAPI and DAPI|SAPI_DAPI", 0}, {"SAPI|SAPI", 1}, {"DAPI|DAPI", 2}}, 0);
    r.Row(group, static_cast<std::uint16_t>(first + 1));
    // Two parameters hold the 16 bytes of one identifier. The DAPI pattern also reads the image
    // from its start, which is right because both identifiers have the same default.
    r.ByteBlock(group, static_cast<std::uint16_t>(first + 2), title + "Pattern SAPI", 0, tti, 16, 2);
    r.ByteBlock(group, static_cast<std::uint16_t>(first + 4), title + "Pattern DAPI", 0, tti, 16, 2);
}

void AddDetection(TRegistrar &r)
{
    AddTimParameters(r, SETID_TIM_PLM, "SM", ID_SM_TIM);
    AddTimParameters(r, SETID_TIM_PLM, "PM", ID_PM_TIM);
    // The levels are 8 ids apart and use six each, so their ranges don't overlap.
    for (int n = 1; n <= 6; ++n)
        AddTimParameters(r, SETID_TIM_PLM, "TCM" + std::to_string(n),
                         static_cast<std::uint16_t>(ID_TCM_TIM + 8 * (n - 1)));
    const bool lo = HasLayer(mlOduL);
    if (lo)
        AddTimParameters(r, SETID_TIM_PLM, "PM (L)", ID_LO_PM_TIM);

    const TItems auto_manual = {{"Auto", 0}, {"Manual", 1}};
    r.List(ID_HO_PLM_DETECTION, "Ho PLM Detection", auto_manual, 0);
    r.Row(SETID_TIM_PLM, ID_HO_PLM_DETECTION);
    // The default is the PSI byte that the overhead preset of the same layer uses, so with
    // untouched settings the expected pattern equals the preset one.
    r.Hex(ID_HO_PLM_PATTERN, "Ho PLM Detection Pattern", DefaultPsi(mlOtuH), 0, 255);
    r.Row(SETID_TIM_PLM, ID_HO_PLM_PATTERN);
    if (lo) {
        r.List(ID_LO_PLM_DETECTION, "Lo PLM Detection", auto_manual, 0);
        r.Row(SETID_TIM_PLM, ID_LO_PLM_DETECTION);
        r.Hex(ID_LO_PLM_PATTERN, "Lo PLM Detection Pattern", DefaultPsi(mlOduL), 0, 255);
        r.Row(SETID_TIM_PLM, ID_LO_PLM_PATTERN);
    }
}

void AddStream(TRegistrar &r)
{
    // The largest gap depends on the client type; it bounds the fixed, the minimum and the maximum
    // gap alike.
    const std::int64_t max_gap = ClientMaxGapBytes();
    const TItems fixed_random = {{"Fixed|FIXED", 0}, {"Random|RANDOM", 1}};
    r.Mgr().Add(std::make_unique<TMacAddressParameter>(ID_SOURCE_MAC, "Source MAC Address", "", 0));
    r.Mgr().Add(std::make_unique<TMacAddressParameter>(ID_DESTINATION_MAC, "Destination MAC Address", "", 0));
    r.Hex(ID_ETHERNET_TYPE, "Ethernet Type", 0, 0, 0xFFFF);
    r.List(ID_TEST_PATTERN, "Test Pattern",
           {{"All 0|ALL0", 0}, {"All 1|ALL1", 1}, {"Word16|WORD16", 2}, {"PRBS31|PRBS31", 3}}, 3);
    r.Hex(ID_TEST_PATTERN_WORD16, "Test Pattern Word16", 0x5555, 0, 0xFFFF);
    r.List(ID_STREAM_ERROR_INSERTION, "Error Insertion", {{"None|OFF", 0}, {"FCS Error|FCS", 1}}, 0);
    r.List(ID_FRAME_SIZE_TYPE, "Frame Size Type", fixed_random, 0);
    r.Int(ID_FRAME_SIZE_VALUE, "Frame Size Value", 64, 60, 16376);
    r.Int(ID_FRAME_SIZE_MIN, "Frame Size Min", 64, 60, 16376);
    r.Int(ID_FRAME_SIZE_MAX, "Frame Size Max", 64, 60, 16376);
    r.List(ID_STREAM_CONTROL_TYPE, "Stream Control Type", fixed_random, 0);
    // Valued by position, so the order of the units is part of their meaning: 0 is the gap in
    // bytes and 3 the rate in Gbit/s. A new unit belongs at the end.
    r.Plain(ID_STREAM_CONTROL_UNIT, "Stream Control Unit",
            {"Gap size (byte)", "Rate (%)", "Rate (fps)", "Rate (Gbit/s)"}, 0);
    r.Int(ID_GAP_INT, "Gap Size Value Byte (int)", 12, 9, max_gap);
    r.Int(ID_GAP_FRAC, "Gap Size Value Byte (frac)", 0, 0, 65535);
    r.Int(ID_GAP_MIN, "Gap Size Min Byte", 12, 9, max_gap);
    r.Int(ID_GAP_MAX, "Gap Size Max Byte", 12, 9, max_gap);
    r.List(ID_DURATION_TYPE, "Duration Type", {{"Continuous|CONT", 0}, {"Frames|FRAME", 1}}, 0);
    r.Int(ID_FRAME_COUNT, "Frame Count", 1, 1, ClientMaxFrameCount());
}

// Called only when the layer model has an ODTU layer, which is where tributary ports and slots
// come from.
void AddTributarySlots(TRegistrar &r)
{
    const int tp_count = GetTpCount();
    const int ts_count = GetTsCount();
    r.Bool(ID_COMBINATION, "Combination", false, pfNoSet);
    // The port is kept from 0, so the last valid one is `tp_count - 1`.
    r.Int(ID_TX_MAIN_TP, "Tx Main TP", 0, 0, tp_count - 1, pfNoPrint);
    // The default map assigns the slots 0 to 7 to port 0. These are the same slots the Rx list
    // below starts with, so both directions agree by default.
    const std::array<int, kTsListSize> slots = {0, 1, 2, 3, 4, 5, 6, 7};
    TChNoMap map{};
    FillTsMap(0, slots, map);
    // Ten parameters make room for 80 map bytes.
    r.ByteBlock(SETID_TP_TS, ID_TX_TS, "Tx TS", pfNoPrint, map, map.size(), 10);
    r.List(ID_TS_DUMMY, "Dummy", {{"Copy|COPY_MAIN", 0}, {"Dummy|PRBS11", 1}}, 0, pfNoPrint);
    r.List(ID_RX_MODE, "Rx Mode", {{"Auto Detect TP|TP", 0}, {"Auto Detect TS|TS", 1}, {"Manual|MANUAL", 2}},
           2);
    TIntParameter *auto_tp = r.Int(ID_RX_AUTO_TP, "Rx Auto Detect TP No.", 0, 0, tp_count - 1);
    auto_tp->SetOrigin(1);
    // The whole list is registered whatever the slot count is, so each of these ids can be found.
    // Entry j defaults to slot j; entries from `ts_count` on are merely left out of printing. With
    // four slots, for example, entries 4 to 7 get pfNoPrint.
    for (int j = 0; j < kTsListSize; ++j) {
        const auto id = static_cast<std::uint16_t>(ID_RX_TS + j);
        std::string title = "Rx TS [" + std::to_string(j) + "]";
        // The first entry serves two receive modes, and its title says so.
        if (j == 0)
            title += " (Auto Detect TS No.)";
        TIntParameter *ts = r.Int(id, title, j, 0, kTsSlotCount - 1, j >= ts_count ? pfNoPrint : 0);
        ts->SetOrigin(1);
        r.Row(SETID_TP_TS, id);
    }
}

// Start and stop trigger share this list, so a code means the same for both. The default position
// 0 is LOF with the value 7.
TItems ApsTriggerItems()
{
    return {{"LOF|LOF", 7},     {"OOF|OOF", 6},         {"ODU-AIS|AIS_ODU", 3}, {"ODU-OCI|OCI", 4},
            {"ODU-LCK|LCK", 5}, {"SM-BIP8|SM_BIP8", 1}, {"PM-BIP8|PM_BIP8", 2}, {"Any Error|ANY_ERROR", 15}};
}

void AddApsDelay(TRegistrar &r)
{
    r.List(ID_APS_START_TRIGGER, "APS Start Trigger", ApsTriggerItems(), 0);
    r.List(ID_APS_STOP_TRIGGER, "APS Stop Trigger", ApsTriggerItems(), 0);
    r.Int(ID_APS_ERROR_FREE, "APS Error Free Period", 1, 1, 1000);
    r.Int(ID_APS_THRESHOLD, "APS Threshold", 1, 1, 10000);
    // The values have gaps: 10s is 3 and 1min is 5. They can't be worked out from the position.
    r.List(ID_DELAY_TIMING, "Delay Timing", {{"Single", 0}, {"1s", 1}, {"10s", 3}, {"1min", 5}, {"15min", 6}},
           0);
}

void AddGfp(TRegistrar &r)
{
    // The position is the three-bit code at the start of the text: "100" stands at position 4. The
    // reserved entries must stay, as they keep the later ones in place.
    r.Plain(ID_GFP_PTI, "PTI",
            {"000 - User data", "001 - Reserved", "010 - Reserved", "011 - Reserved",
             "100 - Client management", "101 - Management communications", "110 - Reserved",
             "111 - Reserved"},
            0);
    r.Hex(ID_GFP_UPI, "UPI", 6, 0, 255);
    r.List(ID_CSF_REPLACEMENT, "CSF Replacement",
           {{"Ethernet Block Replacement|BLOCK", 0}, {"GFP-T CSF Replacement|CSF", 1}}, 0);
}

// Cm(t) as the module takes it: the integer part and the fraction x 65536.
std::pair<std::int64_t, std::int64_t> CmWords(long double cm)
{
    // A Cm of 100.25 gives 100 and 0.25 * 65536 = 16384. The fraction is cut off and not rounded,
    // so for a positive Cm it stays at 65535 or below and fits the parameter's range; rounding
    // 0.999999 would give 65536.
    const long double whole = std::trunc(cm);
    return {static_cast<std::int64_t>(whole), static_cast<std::int64_t>(std::trunc((cm - whole) * 65536))};
}

// The defaults come from a calculation with the offsets as TGmpCmResult sets them up;
// UpdateGmpCmParameters repeats it later with the offsets of the settings.
void AddGmp(TRegistrar &r)
{
    TGmpCmResult cm;
    CalcGmpCm(cm);
    // Index 0 is the high-order and index 1 the low-order value. Where the calculation gives no
    // valid result, the pair isn't registered at all, so its users must check that it exists.
    if (cm.Valid[0]) {
        const auto [whole, fraction] = CmWords(cm.Cm[0]);
        r.Int(ID_HO_CM_INT, "HO Cm(t) (Int)", whole, 0, 0xFFFF);
        r.Int(ID_HO_CM_FRAC, "HO Cm(t) (Fraction)", fraction, 0, 0xFFFF);
    }
    if (cm.Valid[1]) {
        const auto [whole, fraction] = CmWords(cm.Cm[1]);
        r.Int(ID_LO_CM_INT, "LO Cm(t) (Int)", whole, 0, 0xFFFF);
        r.Int(ID_LO_CM_FRAC, "LO Cm(t) (Frac)", fraction, 0, 0xFFFF);
    }
    // The high-order offset has the narrower range of 40 either way when there is a low-order GMP
    // layer, else 120.
    const int high = HasLayer(mlGmpL) ? 40 : 120;
    r.Int(ID_PAYLOAD_OFFSET_HIGH, "Payload Offset High", 0, -high, high);
    r.Int(ID_PAYLOAD_OFFSET_LOW, "Payload Offset Low", 0, -120, 120);
}

// Registers the settings of the three capture types and of the data monitor. Entries that need a
// layer are added only where the model has it, while their values stay the same in all modes.
void AddCaptureMonitor(TRegistrar &r)
{
    const bool odtu = HasLayer(mlOdtu);
    const bool lo = HasLayer(mlOduL);
    const bool gmp = HasLayer(mlGmp);
    const TItems position = {{"Top|TOP", 0}, {"Middle|MIDDLE", 1}};

    TItems types = {{"OH", 0}, {"Frame", 1}};
    if (gmp)
        types.emplace_back("GMP", 2);
    r.List(ID_CAPTURE_TYPE, "Capture Type", types, 0, pfNoSet | pfNoPrint);

    r.List(ID_OH_CAPTURE_LAYER, "OH Capture Layer", LayerItems(lo), 0);
    r.List(ID_OH_CAPTURE_POSITION, "OH Capture Trigger Position", position, 0);
    // High-order triggers have values up to 12 and low-order ones from 33 on.
    // IsOhCaptureTriggerValid tells them apart by this gap, so a new trigger must get a value on
    // the right side of 32.
    TItems oh = {{"Manual|MANUAL", 0},   {"MFAS = 0|MFAS0", 1}, {"OOF|OOF", 6},     {"OOM|OOM", 7},
                 {"ODU-AIS|AIS_ODU", 9}, {"ODU-OCI|OCI", 10},   {"ODU-LCK|LCK", 11}};
    if (odtu)
        oh.emplace_back("MSIM|MSIM", 12);
    oh.insert(oh.end(), {{"FAS|FAS", 4}, {"SM-BIP8|SM_BIP8", 5}, {"PM-BIP8|PM_BIP8", 8}});
    // These repeat the names of the high-order entries: OOF is 6 above and 36 here. A name alone
    // therefore doesn't identify a trigger.
    if (lo)
        oh.insert(oh.end(), {{"MFAS = 0|MFAS0", 33},
                             {"OOF|OOF", 36},
                             {"OOM|OOM", 37},
                             {"ODU-AIS|AIS_ODU", 38},
                             {"ODU-OCI|OCI", 39},
                             {"ODU-LCK|LCK", 40},
                             {"FAS|FAS", 34},
                             {"PM-BIP8|PM_BIP8", 35}});
    r.List(ID_OH_CAPTURE_TRIGGER, "OH Capture Trigger Type", oh, 0);

    r.List(ID_FRAME_CAPTURE_POSITION, "Frame Capture Trigger Position", position, 0);
    // Where the frame list shares a trigger with the high-order OH list, the value is the same,
    // such as 7 for OOM and 12 for MSIM.
    TItems frame = {{"Manual|MANUAL", 0}, {"MFAS|MFAS", 2}};
    if (odtu)
        frame.emplace_back("OMFI|OMFI", 3);
    frame.insert(frame.end(),
                 {{"OOM|OOM", 7}, {"ODU-AIS|AIS_ODU", 9}, {"ODU-OCI|OCI", 10}, {"ODU-LCK|LCK", 11}});
    if (odtu)
        frame.emplace_back("MSIM|MSIM", 12);
    frame.insert(frame.end(), {{"SM-BIP8|SM_BIP8", 5}, {"PM-BIP8|PM_BIP8", 8}});
    r.List(ID_FRAME_CAPTURE_TRIGGER, "Frame Capture Trigger Type", frame, 0);
    // One setting, a byte from 0 to 255, serves both the MFAS and the OMFI trigger.
    r.Int(ID_FRAME_CAPTURE_MFAS, "Frame Capture MFAS/OMFI Setting", 0, 0, 255);

    r.List(ID_GMP_CAPTURE_LAYER, "GMP Capture Layer", LayerItems(HasLayer(mlGmpL)), 0);
    r.List(ID_GMP_CAPTURE_POSITION, "GMP Capture Trigger Position", position, 0);
    // CRC5, value 52, is accepted only for the high-order layer; IsGmpCaptureTriggerValid depends
    // on that number.
    r.List(ID_GMP_CAPTURE_TRIGGER, "GMP Capture Trigger Type",
           {{"Manual|MANUAL", 0},
            {"Lock->Unlock|LOCK_UNLOCK", 49},
            {"Unlock->Lock|UNLOCK_LOCK", 50},
            {"CRC8|GMP_CRC8", 51},
            {"CRC5|GMP_CRC5", 52}},
           0);

    r.Int(ID_FRAME_MONITOR_COLUMN, "Frame Monitor Column", 1, 1, 4065, pfNoSave | pfNoPrint);
    r.Int(ID_FRAME_MONITOR_COLUMN_LO, "Frame Monitor Column (LO)", 1, 1, 3809, pfNoSave | pfNoPrint);
    r.List(ID_STUFF_MONITOR_LAYER, "Stuff Monitor Layer", {{LayerName(mlOtuH), 0}, {LayerName(mlOduL), 1}}, 0,
           pfNoReset | pfNoSave | pfNoPrint);

    TItems monitor = {{"FRAME", 0}, {"TTI_SM", 3}, {"TTI_PM", 4}};
    // The TCM levels get 4 + n, that is 5 to 10, which fits between TTI_PM with 4 and TTI_PM_L
    // with 11.
    for (int n = 1; n <= 6; ++n)
        monitor.emplace_back("TTI_TCM" + std::to_string(n), 4 + n);
    monitor.emplace_back("FTFL", 12);
    if (odtu)
        monitor.emplace_back("MSI", 2);
    if (lo)
        monitor.insert(monitor.end(), {{"FRAME_L", 1}, {"TTI_PM_L", 11}, {"FTFL_L", 13}});
    r.List(ID_DATA_MONITOR_TYPE, "Data Monitor Type", monitor, 0, pfNoSet | pfNoSave | pfNoPrint);
}

} // namespace

// Fills an empty manager: first the common parameters, then the OTN steps. The conditions here and
// inside the steps decide which ids exist, so later code either tests the same condition or looks
// the parameter up first.
void RegisterOtnParameters(TParamMgr &mgr, int mode)
{
    framework::CreateCommonParameters(mgr, mode);
    TRegistrar r(mgr);
    if (IsPrbsClient())
        AddPayloadPattern(r);
    AddErrorAlarm(r, mode);
    if (IsEthernetClient()) {
        r.Int(ID_OVERSIZE, "Oversize", 1518, 64, 16376);
        // Places Oversize in the counter group, since Int itself assigns no group.
        framework::ChangeSetDataEntry(ID_OVERSIZE, static_cast<int>(SETID_COUNTER));
    }
    AddChartItems(r, mode);
    AddPort(r);
    AddOverheadPresets(r);
    AddDetection(r);
    if (IsEthernetClient())
        AddStream(r);
    if (HasLayer(mlOdtu))
        AddTributarySlots(r);
    AddApsDelay(r);
    if (HasLayer(mlGfpT))
        AddGfp(r);
    if (HasLayer(mlGmp))
        AddGmp(r);
    AddCaptureMonitor(r);
}

// Puts the error/alarm group back to its defaults, leaving parameters flagged pfNoReset alone. The
// group manager is owned here and released on return, so no pointer to it may be kept.
void ResetErrorAlarmParameters(TParamMgr &params)
{
    const std::unique_ptr<TParamMgr> group = params.ExportByGroup(SETID_ERROR_ALARM);
    for (int i = 0; i < group->Count(); ++i) {
        framework::TParameter *p = group->Item(i);
        if (!p->HasFlag(pfNoReset))
            p->Reset();
    }
}

// Manual, 0, fits both layers; values above 32 need layer 1 and values from 1 to 32 need layer 0.
// OOF is thus valid as 6 with layer 0 and as 36 with layer 1, not the other way round. A negative
// value is refused for both.
bool IsOhCaptureTriggerValid(int layer, int trigger)
{
    if (trigger == 0)
        return true;
    if (trigger > 32)
        return layer == 1;
    return trigger > 0 && layer == 0;
}

// Only 52 depends on the layer. Other values pass without a range check, so this doesn't tell
// whether a trigger is in the list.
bool IsGmpCaptureTriggerValid(int layer, int trigger)
{
    return trigger != 52 || layer == 0;
}

// Takes the layer from the settings, with 0, the high-order layer, as the fallback value.
bool IsOhCaptureTriggerValid(const TParamMgr &params, int trigger)
{
    return IsOhCaptureTriggerValid(static_cast<int>(params.GetIntValue(ID_OH_CAPTURE_LAYER, 0)), trigger);
}

bool IsGmpCaptureTriggerValid(const TParamMgr &params, int trigger)
{
    return IsGmpCaptureTriggerValid(static_cast<int>(params.GetIntValue(ID_GMP_CAPTURE_LAYER, 0)), trigger);
}

// Recomputes the Cm pairs from the current clock and payload offsets. It has to run again whenever
// one of these inputs changes, or the Cm parameters keep their old values.
void UpdateGmpCmParameters(TParamMgr &params)
{
    TGmpCmResult cm;
    // The fallback -1 differs from the internal source, so a missing clock parameter leads to an
    // offset of 0.
    const bool internal = params.GetIntValue(framework::ID_CLOCK_SOURCE, -1) == kClockInternal;
    cm.Ppm[0] = internal ? static_cast<int>(params.GetIntValue(framework::ID_FREQUENCY_OFFSET, 0)) : 0;
    cm.Ppm[1] = static_cast<int>(params.GetIntValue(ID_PAYLOAD_OFFSET_HIGH, 0));
    cm.Ppm[2] = static_cast<int>(params.GetIntValue(ID_PAYLOAD_OFFSET_LOW, 0));
    CalcGmpCm(cm);
    // The order must match the result's indexes: 0 for the high-order pair, 1 for the low-order
    // pair.
    const std::array<std::pair<std::uint16_t, std::uint16_t>, 2> ids = {
        {{ID_HO_CM_INT, ID_HO_CM_FRAC}, {ID_LO_CM_INT, ID_LO_CM_FRAC}}};
    for (std::size_t k = 0; k < 2; ++k) {
        // A value that can't be calculated leaves its parameters as they were.
        if (!cm.Valid[k])
            continue;
        const auto [whole, fraction] = CmWords(cm.Cm[k]);
        // AddGmp registers a pair only if its value was valid at that time, and not at all without
        // a GMP layer, so each id is looked up before it is set.
        if (params.FindFromID(ids[k].first) != nullptr)
            params.SetIntValue(ids[k].first, whole);
        if (params.FindFromID(ids[k].second) != nullptr)
            params.SetIntValue(ids[k].second, fraction);
    }
}

} // namespace otn
