// The OTN parameter table of each build: a golden dump of the whole table,
// the parts that differ by build, the default byte images, the group rows,
// and the shared rules (capture triggers, Cm(t), the error/alarm reset).
#include "ParamDump.h"
#include "RunningBuild.h"

#include "otn/app/OtnParams.h"
#include "otn/engine/CalcOTN.h"
#include "otn/engine/MeasDataOTN.h"

#include "framework/CommDef.h"
#include "framework/CommonParams.h"
#include "framework/MeasData.h"
#include "framework/ParamKinds.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace otn;
using namespace otn_test;
using framework::pfNoPrint;
using framework::pfNoReset;
using framework::TBitParameter;
using framework::TBoolParameter;
using framework::TIntParameter;
using framework::TLaneNoParameter;
using framework::TListParameter;
using framework::TMacAddressParameter;
using framework::TParameter;
using framework::TParamMgr;
using paramdump::Dump;
using paramdump::Items;

// The golden test walks this whole list, so a mode added here also needs its own dump in the data
// folder; without one the test for that mode fails.
constexpr std::array<int, 7> kModes = {kQuillan,  kWistrel,  kFennick, kHollisk,
                                       kGarvenot, kDrabwell, kPellimor};

// The running build with its channel's table.
struct TBuildTable {
    explicit TBuildTable(int mode) : Build(mode), Mode(mode) { RegisterOtnParameters(Params, mode); }
    // Members are built in this order and destroyed in reverse. The build is running before the
    // constructor body registers the table, and it stays in force until Params is gone. Keep Build
    // first.
    TRunningBuild Build;
    int Mode;
    TParamMgr Params{true};

    bool Has(std::uint16_t id) const { return Params.FindFromID(id) != nullptr; }
    // The result is a reference, so a missing id, or one of another kind, throws with the id in
    // the message instead of handing a null pointer to the test. Callers ask for an id only where
    // the build has it.
    TListParameter &List(std::uint16_t id) const
    {
        auto *p = dynamic_cast<TListParameter *>(Params.FindFromID(id));
        if (p == nullptr)
            throw std::runtime_error("no list " + std::to_string(id));
        return *p;
    }
    TIntParameter &Int(std::uint16_t id) const
    {
        auto *p = dynamic_cast<TIntParameter *>(Params.FindFromID(id));
        if (p == nullptr)
            throw std::runtime_error("no integer " + std::to_string(id));
        return *p;
    }
    // Reads a block spread over consecutive ids, eight bytes to an id: 64 bytes starting at ID_OH
    // use ID_OH to ID_OH + 7. A failed read is recorded as a test failure, and the caller still
    // gets a vector of the requested size.
    std::vector<std::uint8_t> Bytes(std::uint16_t first, std::size_t count) const
    {
        std::vector<std::uint8_t> bytes(count);
        EXPECT_TRUE(ReadParamBytes(Params, first, bytes));
        return bytes;
    }
};

// The file name carries the mode number, so mode 13 reads otn_params_13.txt. The golden test uses
// the same name for the dump it writes on a mismatch.
fs::path GoldenPath(int mode)
{
    return fs::path(ORVELIN_SOURCE_DIR) / "Main/ModuleApp/100G/otn/tests/data" /
           ("otn_params_" + std::to_string(mode) + ".txt");
}

// Binary mode keeps line ends as they are stored, since the comparison is byte for byte. A file
// that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path &path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

TEST(OtnParams, EachBuildsTableMatchesItsGoldenDump)
{
    for (int mode : kModes) {
        SCOPED_TRACE(mode);
        TBuildTable t(mode);
        const std::string dump = Dump(t.Params);
        const std::string golden = ReadFile(GoldenPath(mode));
        if (dump != golden) {
            // The table as it is, beside the test programs, to compare.
            std::ofstream(fs::path(ORVELIN_BUILD_TEST_DIR) / GoldenPath(mode).filename(), std::ios::binary)
                << dump;
        }
        // A missing golden file reads as empty text. This check tells that case apart from a table
        // that really differs.
        EXPECT_FALSE(golden.empty());
        EXPECT_EQ(dump, golden);
    }
}

TEST(OtnParams, PartsPresentOnlyWhereTheBuildHasThem)
{
    struct TCase {
        int mode;
        bool payload, ethernet, lo, odtu, gbe, decode, gfp, gmp, gmp_lo;
    };
    // Each row has exactly one client, payload or Ethernet. The lo and odtu columns agree in each
    // row, gmp_lo is set only together with gmp, and kFennick is the one build without the decode
    // setting.
    const TCase cases[] = {
        {kQuillan, true, false, false, false, false, true, false, false, false},
        {kWistrel, true, false, false, false, false, true, false, false, false},
        {kFennick, false, true, false, false, false, false, false, true, false},
        {kHollisk, false, true, true, true, false, true, false, true, false},
        {kGarvenot, true, false, true, true, false, true, false, true, false},
        {kDrabwell, false, true, true, true, true, true, true, true, true},
        {kPellimor, true, false, true, true, false, true, false, true, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.mode);
        TBuildTable t(c.mode);
        for (std::uint16_t id : {ID_PAYLOAD_DATA, ID_PAYLOAD_INVERT, ID_PAYLOAD_WORD16})
            EXPECT_EQ(t.Has(id), c.payload) << id;
        for (std::uint16_t id : {ID_OVERSIZE, ID_SOURCE_MAC, ID_GAP_INT, ID_FRAME_COUNT})
            EXPECT_EQ(t.Has(id), c.ethernet) << id;
        // The LO overhead blocks, and none of 1424-1519 without them.
        int lo_ids = 0;
        for (int id = 1424; id <= 1519; ++id)
            lo_ids += t.Has(static_cast<std::uint16_t>(id)) ? 1 : 0;
        // Eight ids each for the 64-byte overhead and the two 64-byte trail traces, 16 for each of
        // the two 128-byte fault messages and 32 for the 256-byte PSI: 88 of the 96 ids in the
        // range. The exact sum catches a stray id as well as a lost one.
        EXPECT_EQ(lo_ids, c.lo ? 8 + 8 + 8 + 16 + 16 + 32 : 0);
        for (int id = 1600; id <= 1605; ++id)
            EXPECT_EQ(t.Has(static_cast<std::uint16_t>(id)), c.lo) << id;
        EXPECT_EQ(t.Has(ID_LO_PLM_DETECTION), c.lo);
        EXPECT_EQ(t.Has(ID_LO_PLM_PATTERN), c.lo);
        for (int id = 1632; id <= 1652; ++id)
            EXPECT_EQ(t.Has(static_cast<std::uint16_t>(id)), c.odtu) << id;
        EXPECT_EQ(t.Has(ID_COMBINATION), c.odtu);
        EXPECT_EQ(t.Has(ID_TS_DUMMY), c.odtu);
        EXPECT_EQ(t.Has(ID_AUTO_NEGOTIATION), c.gbe);
        EXPECT_EQ(t.Has(ID_GFEC_DECODE), c.decode);
        for (std::uint16_t id : {ID_GFP_PTI, ID_GFP_UPI, ID_CSF_REPLACEMENT})
            EXPECT_EQ(t.Has(id), c.gfp) << id;
        for (std::uint16_t id : {ID_HO_CM_INT, ID_HO_CM_FRAC, ID_PAYLOAD_OFFSET_HIGH, ID_PAYLOAD_OFFSET_LOW})
            EXPECT_EQ(t.Has(id), c.gmp) << id;
        EXPECT_EQ(t.Has(ID_LO_CM_INT), c.gmp_lo);
        EXPECT_EQ(t.Has(ID_LO_CM_FRAC), c.gmp_lo);
        // Int throws on an absent id, so the limits are read only where the offsets exist. They
        // are symmetric: -40 to 40 with the LO Cm pair, -120 to 120 without it.
        if (c.gmp) {
            const std::int64_t v = c.gmp_lo ? 40 : 120;
            EXPECT_EQ(t.Int(ID_PAYLOAD_OFFSET_HIGH).MinValue(), -v);
            EXPECT_EQ(t.Int(ID_PAYLOAD_OFFSET_HIGH).MaxValue(), v);
        }
        // The capture type offers GMP only with the GMP layer.
        EXPECT_EQ(t.List(ID_CAPTURE_TYPE).ListCount(), c.gmp ? 3 : 2);
    }
}

TEST(OtnParams, PayloadDataOffersThePrbsOfTheBuild)
{
    {
        TBuildTable t(kQuillan);
        const TListParameter &l = t.List(ID_PAYLOAD_DATA);
        // The number after the equals sign is the entry's value, which is not its position. PRBS31
        // stands third with value 0, so the selected value 0 and the default index 2 below name
        // the same entry.
        EXPECT_EQ(Items(l), (std::vector<std::string>{"PRBS15|PRBS15=3", "PRBS23|PRBS23=2", "PRBS31|PRBS31=0",
                                                      "Word16|WORD16=1"}));
        EXPECT_EQ(l.SelectedValue(), 0);
        EXPECT_EQ(l.DefaultIndex(), 2);
    }
    {
        TBuildTable t(kGarvenot);
        const TListParameter &l = t.List(ID_PAYLOAD_DATA);
        // The shorter list keeps the values of the longer one: PRBS31 is still 0 and Word16 still
        // 1, although both positions have moved.
        EXPECT_EQ(Items(l), (std::vector<std::string>{"PRBS31|PRBS31=0", "Word16|WORD16=1"}));
        EXPECT_EQ(l.SelectedValue(), 0);
    }
}

TEST(OtnParams, OverwriteTypeNamesTheLayersOfTheBuild)
{
    struct TCase {
        int mode;
        std::vector<std::string> items;
    };
    // Texts follow the build while the values hold: 2 is the OTU entry and 3 the ODU entry in each
    // row. The rows with an OPU entry open with ALL, the others with a joint OTU/ODU entry, and
    // both of these have value 0.
    const TCase cases[] = {
        {kQuillan, {"ALL|ALL=0", "OH 1Byte|BYTE=1", "OTU4|OTU=2", "ODU4|ODU=3", "OPU4|OPU=4"}},
        {kWistrel, {"ALL|ALL=0", "OH 1Byte|BYTE=1", "OTU3|OTU=2", "ODU3|ODU=3", "OPU3|OPU=4"}},
        {kFennick, {"OTU4/ODU4|OTU_ODU=0", "OH 1Byte|BYTE=1", "OTU4|OTU=2", "ODU4|ODU=3"}},
        {kPellimor, {"OTU4/ODU4|OTU_ODU=0", "OH 1Byte|BYTE=1", "OTU4|OTU=2", "ODU4|ODU=3"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.mode);
        TBuildTable t(c.mode);
        EXPECT_EQ(Items(t.List(ID_OVERWRITE_TYPE)), c.items);
        EXPECT_EQ(t.List(ID_OVERWRITE_TYPE).SelectedIndex(), 0);
    }
}

TEST(OtnParams, RxSlotsBeyondTheSlotsPerChannelAreNotPrinted)
{
    for (int mode : {kHollisk, kGarvenot, kDrabwell, kPellimor}) {
        SCOPED_TRACE(mode);
        TBuildTable t(mode);
        const bool one_slot = mode == kDrabwell || mode == kPellimor;
        for (int j = 0; j < 8; ++j) {
            const TIntParameter &ts = t.Int(static_cast<std::uint16_t>(ID_RX_TS + j));
            // All eight slot parameters exist in each of these builds. With one slot per channel,
            // slots 1 to 7 are only flagged as not printed, and they keep their values like the
            // others.
            EXPECT_EQ(ts.HasFlag(pfNoPrint), one_slot && j >= 1) << j;
            EXPECT_EQ(ts.Value(), j);
            EXPECT_EQ(ts.Origin(), 1);
        }
        // The 80 slots divided by the slots of a channel give the number of ports: 80 / 1 allows 0
        // to 79, and 80 / 8 allows 0 to 9.
        EXPECT_EQ(t.Int(ID_TX_MAIN_TP).MaxValue(), one_slot ? 79 : 9);
        EXPECT_EQ(t.Int(ID_RX_AUTO_TP).MaxValue(), one_slot ? 79 : 9);
        // The transmit map is the default map around TP 0.
        TChNoMap map{};
        const std::array<int, 8> slots = {0, 1, 2, 3, 4, 5, 6, 7};
        // The expected map comes from FillTsMap itself, so this proves that the defaults in the
        // table agree with that function, not that the map's contents are right.
        FillTsMap(0, slots, map);
        EXPECT_EQ(t.Bytes(ID_TX_TS, 80), std::vector<std::uint8_t>(map.begin(), map.end()));
    }
}

// Taking int lets character literals, hex numbers and a run-time value such as psi share one
// braced list. A braced list of bytes would reject psi as a narrowing conversion.
std::vector<std::uint8_t> Image(std::initializer_list<int> bytes)
{
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

TEST(OtnParams, DefaultOverheadCarriesTheBuildsPayloadType)
{
    struct TCase {
        int mode;
        int ho, lo; // lo < 0: no LO overhead
    };
    const TCase cases[] = {{kQuillan, 0xFE, -1},   {kWistrel, 0xFE, -1},    {kFennick, 0x07, -1},
                           {kHollisk, 0x21, 0x03}, {kGarvenot, 0x21, 0x03}, {kDrabwell, 0x21, 0x07},
                           {kPellimor, 0x21, 0x07}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.mode);
        TBuildTable t(c.mode);
        // The image is four rows of 16 bytes. The payload type sits in row 4, column 15, which is
        // index 48 + 14 = 62, and the rest is the same for each build and for both the HO and LO
        // overhead.
        const auto expected = [](int psi) {
            return Image({0xF6, 0xF6, 0xF6, 0x28, 0x28, 0x28, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,   //
                          0,    0,    0,    0,    0,    0,    1, 0, 0, 1, 0, 0, 1, 0, 0,   0,   //
                          0,    0,    1,    0,    0,    1,    0, 0, 1, 0, 0, 0, 0, 0, 0,   0,   //
                          0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, psi, 0}); //
        };
        EXPECT_EQ(t.Bytes(ID_OH, 64), expected(c.ho));
        // The PSI block: byte 0 only.
        std::vector<std::uint8_t> psi(256, 0);
        psi[0] = static_cast<std::uint8_t>(c.ho);
        EXPECT_EQ(t.Bytes(ID_PSI, 256), psi);
        // The first byte of a block is the least significant byte of its id. Byte 0 = 0x21
        // followed by seven zeros therefore reads as the value 0x21; the opposite packing would
        // put it in the top byte.
        EXPECT_EQ(t.Int(ID_PSI).Value(), c.ho);
        EXPECT_EQ(t.Int(ID_HO_PLM_PATTERN).Value(), c.ho);
        // The LO ids are read only where they exist. The psi vector is reused, which works because
        // byte 0 is the only one that differs between the two blocks.
        if (c.lo >= 0) {
            EXPECT_EQ(t.Bytes(ID_LO_OH, 64), expected(c.lo));
            psi[0] = static_cast<std::uint8_t>(c.lo);
            EXPECT_EQ(t.Bytes(ID_LO_PSI, 256), psi);
            EXPECT_EQ(t.Int(ID_LO_PLM_PATTERN).Value(), c.lo);
        }
    }
}

TEST(OtnParams, TrailTracesAndFaultMessagesHaveTheirDefaultBytesAndZerosAfter)
{
    // This build has the LO overhead too, so the HO and LO blocks can be checked on one table.
    TBuildTable t(kDrabwell);
    const std::vector<std::uint8_t> api =
        Image({0, 'J', 'P', 'N', 'O', 'r', 'v', 'e', 'l', 'i', 'n', ' ', ' ', ' ', ' ', ' '});
    // Two copies of the 16-byte identifier, source then destination, fill 32 bytes, and resize
    // appends 32 zeros to reach the 64 of a trail trace.
    std::vector<std::uint8_t> tti = api;
    tti.insert(tti.end(), api.begin(), api.end());
    tti.resize(64, 0);
    // Adding to an id gives an int, and the braced list needs one element type, hence the casts. A
    // trace takes eight ids, so +40 is the sixth TCM block, and checking the first and the sixth
    // covers both ends of the run.
    for (std::uint16_t first : {ID_SM_TTI, ID_PM_TTI, std::uint16_t(ID_TCM_TTI),
                                std::uint16_t(ID_TCM_TTI + 40), ID_LO_SM_TTI, ID_LO_PM_TTI})
        EXPECT_EQ(t.Bytes(first, 64), tti) << first;
    // Each detector's SAPI and DAPI patterns are the first 16 bytes.
    for (std::uint16_t first : {ID_SM_TIM, ID_PM_TIM, std::uint16_t(ID_TCM_TIM + 8 * 5), ID_LO_PM_TIM}) {
        // A 16-byte pattern takes two ids, so the two patterns start at +2 and +4 of their
        // detector. TCM detectors lie eight ids apart, which makes + 8 * 5 above the sixth.
        EXPECT_EQ(t.Bytes(static_cast<std::uint16_t>(first + 2), 16), api) << first;
        EXPECT_EQ(t.Bytes(static_cast<std::uint16_t>(first + 4), 16), api) << first;
    }
    std::vector<std::uint8_t> ftfl = Image({0, 'J', 'P', 'N', 'O', 'r', 'v', 'e', 'l', 'i'});
    ftfl.resize(128, 0);
    for (std::uint16_t first : {ID_FTFL_FWD, ID_FTFL_BWD, ID_LO_FTFL_FWD, ID_LO_FTFL_BWD})
        EXPECT_EQ(t.Bytes(first, 128), ftfl) << first;
}

TEST(OtnParams, ByteBlocksTakeEveryByteValue)
{
    // Bytes of 0xFF make the 64-bit value negative: the block takes them.
    TBuildTable t(kPellimor);
    TParamMgr &params = t.Params;
    std::vector<std::uint8_t> ff(64, 0xFF);
    // Byte 0 goes into the lowest byte of the first id and leaves the last id at eight bytes of
    // 0xFF, which is -1 as a signed 64-bit value. A range check with a minimum of 0 would refuse
    // it.
    ff[0] = 0x80;
    WriteParamBytes(params, ID_OH, ff);
    EXPECT_EQ(t.Bytes(ID_OH, 64), ff);
    EXPECT_EQ(t.Int(ID_OH + 7).Value(), -1);
    std::vector<std::uint8_t> map(80, 79);
    WriteParamBytes(params, ID_TX_TS, map);
    EXPECT_EQ(t.Bytes(ID_TX_TS, 80), map);
    EXPECT_TRUE(t.Int(ID_OH).AsBinary());
    // The index in a title counts ids, not bytes: "Overhead [7]" stands for bytes 56 to 63.
    EXPECT_EQ(t.Params.FindFromID(ID_OH + 7)->Title(), "Overhead [7]");
    EXPECT_EQ(t.Params.FindFromID(ID_LO_PSI + 31)->Title(), "PSI [31]");
    EXPECT_EQ(t.Params.FindFromID(ID_LO_FTFL_BWD + 15)->Title(), "LO FTFL Backward [15]");
}

TEST(OtnParams, GeneratedIdsHaveTheirGroupsAndASecondWindowAddsNoRows)
{
    // The group table is shared and outlives a parameter table. The lambda builds one table,
    // destroys it and returns the row count, so a second table that registered its rows again
    // would show as a larger size.
    const std::size_t before = [] {
        TBuildTable t(kDrabwell);
        return framework::SetDataTable().size();
    }();
    TBuildTable t(kDrabwell);
    EXPECT_EQ(framework::SetDataTable().size(), before);
    struct TRow {
        std::uint16_t id;
        std::int64_t group;
    };
    // Where an id belongs to a generated block, the last id is listed as well as or instead of the
    // first, so a block whose group rows stop short is noticed. The four rows with -1 expect no
    // group.
    const TRow rows[] = {{ID_OH, 33},
                         {ID_PSI + 31, 33},
                         {ID_TCM_TTI + 47, 33},
                         {ID_LO_OH, 34},
                         {ID_LO_PSI + 31, 34},
                         {ID_SM_TIM, 35},
                         {ID_LO_PM_TIM + 5, 35},
                         {ID_HO_PLM_DETECTION, 35},
                         {ID_LO_PLM_PATTERN, 35},
                         {ID_TX_TS, 37},
                         {ID_TX_TS + 9, 37},
                         {ID_RX_TS, 37},
                         {ID_RX_TS + 7, 37},
                         {ID_OVERSIZE, 9},
                         {ID_PORT_MODE, 5},
                         {ID_COMBINATION, -1},
                         {ID_CHART_ITEM, -1},
                         {ID_CAPTURE_TYPE, -1},
                         {ID_DATA_MONITOR_TYPE, -1}};
    for (const TRow &r : rows)
        EXPECT_EQ(framework::FindSetID(r.id), r.group) << r.id;
    // Each generated id once in the table.
    int oh_rows = 0;
    // Equal sizes above cannot reveal a duplicate that was already there after the first table, so
    // the rows of one generated id are counted directly.
    for (const framework::TSetDataEntry &e : framework::SetDataTable())
        oh_rows += e.ItemID == ID_OH ? 1 : 0;
    EXPECT_EQ(oh_rows, 1);
}

TEST(OtnParams, ChartItemsListTheChartableCountersOfTheBuild)
{
    for (int mode : {kQuillan, kWistrel, kDrabwell}) {
        SCOPED_TRACE(mode);
        TBuildTable t(mode);
        std::vector<framework::TItemQueryInfo> counters;
        // The call takes no mode and answers for the running build, so t must be alive here. The
        // expected list then follows the counters of each build by itself.
        TMeasDataOTN::EnumCounterInfo(counters);
        // The entry for no item has the value -1, which keeps it apart from a counter whose ID is
        // 0.
        std::vector<std::string> expected = {"None|None=-1"};
        for (const auto &c : counters)
            if (!c.Flags.Contains(framework::ciNoChart))
                expected.push_back(c.Name + "|" + c.Name + "=" + std::to_string(c.ID));
        // Without a lower bound, the comparison below would also pass if the counter list came
        // back empty and the parameter offered None alone.
        EXPECT_GT(expected.size(), 10u);
        EXPECT_EQ(Items(t.List(ID_CHART_ITEM)), expected);
        EXPECT_EQ(t.List(ID_CHART_ITEM).SelectedValue(), -1);
        // Lanes are numbered from 0, so the last entry reads "Lane 3" with 4 lanes and "Lane 19"
        // with 20.
        const int lanes = mode == kWistrel ? 4 : 20;
        EXPECT_EQ(t.List(ID_CHART_ITEM_LANE).ListCount(), lanes);
        EXPECT_EQ(t.List(ID_CHART_ITEM_LANE).ListItem(lanes - 1), "Lane " + std::to_string(lanes - 1));
    }
}

TEST(OtnParams, AlarmListHoldsTheCsfOfTheClientLayer)
{
    struct TCase {
        int mode;
        bool csf56, csf57;
    };
    const TCase cases[] = {{kQuillan, false, false}, {kWistrel, false, false}, {kFennick, true, false},
                           {kHollisk, false, true},  {kDrabwell, false, true}, {kPellimor, false, true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.mode);
        TBuildTable t(c.mode);
        const TListParameter &alarms = t.List(ID_ALARM_TYPE);
        EXPECT_EQ(alarms.IndexOfValue(56) >= 0, c.csf56);
        EXPECT_EQ(alarms.IndexOfValue(57) >= 0, c.csf57);
        // No build here has both CSF entries, so the list grows by one at most: 53 entries, or 54
        // with either CSF.
        EXPECT_EQ(alarms.ListCount(), 53 + (c.csf56 || c.csf57 ? 1 : 0));
        // Value 100 stays last in each build, so the CSF entry has to go in before it and not at
        // the end of the list.
        EXPECT_EQ(alarms.ItemValue(alarms.ListCount() - 1), 100);
        EXPECT_EQ(t.List(ID_ERROR_TYPE).ListCount(), 54);
    }
}

TEST(OtnParams, ErrorAlarmResetRestoresGroupEightOnly)
{
    // The alarm type is set to 57 below, and this build is one whose alarm list holds that value.
    TBuildTable t(kHollisk);
    TParamMgr &params = t.Params;
    params.SetIntValue(ID_ERROR_ALARM_TYPE, 0);
    params.SetIntValue(ID_ALARM_TYPE, 57);
    params.SetIntValue(ID_TIMING_ALT_ERROR, 99);
    params.SetIntValue(ID_SUB_ROW, 0x8000);
    params.SetIntValue(ID_AUTO_SYNC, 0); // group 35
    params.SetIntValue(ID_PORT_MODE, 2); // group 5
    params.SetIntValue(ID_TIMING_BURST, 7);
    // The flag exempts this parameter from the reset: it still reads 7 afterwards, while the error
    // and alarm settings without the flag go back to their defaults.
    params.FindFromID(ID_TIMING_BURST)->SetFlags(pfNoReset);
    ResetErrorAlarmParameters(params);
    EXPECT_EQ(params.GetIntValue(ID_ERROR_ALARM_TYPE, -1), 1);
    EXPECT_EQ(params.GetIntValue(ID_ALARM_TYPE, -1), 0);
    EXPECT_EQ(params.GetIntValue(ID_TIMING_ALT_ERROR, -1), 0);
    EXPECT_EQ(params.GetIntValue(ID_SUB_ROW, -1), 1);
    EXPECT_EQ(params.GetIntValue(ID_TIMING_BURST, -1), 7);
    EXPECT_EQ(params.GetIntValue(ID_AUTO_SYNC, -1), 0);
    EXPECT_EQ(params.GetIntValue(ID_PORT_MODE, -1), 2);
}

TEST(OtnParams, CaptureTriggerValidityFollowsTheLayer)
{
    struct TCase {
        int layer, trigger;
        bool oh, gmp;
    };
    // The rows sit on the edges. For the overhead capture, trigger 0 is valid on both layers, 1
    // and 32 on layer 0 only, 33 to 52 on layer 1 only, and -1 is refused. For the GMP capture,
    // these rows refuse nothing but trigger 52 on layer 1.
    const TCase cases[] = {
        {0, 0, true, true},   {1, 0, true, true},   {0, 1, true, true},   {1, 1, false, true},
        {0, 32, true, true},  {1, 32, false, true}, {0, 33, false, true}, {1, 33, true, true},
        {0, 40, false, true}, {1, 40, true, true},  {0, 52, false, true}, {1, 52, true, false},
        {0, 51, false, true}, {1, 51, true, true},  {0, -1, false, true},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(IsOhCaptureTriggerValid(c.layer, c.trigger), c.oh) << c.layer << " " << c.trigger;
        EXPECT_EQ(IsGmpCaptureTriggerValid(c.layer, c.trigger), c.gmp) << c.layer << " " << c.trigger;
    }
    // These overloads take the layer from the table. Each capture has its own layer parameter:
    // with the overhead layer already at 1, GMP trigger 52 is still valid until the GMP layer is
    // set to 1 as well.
    TBuildTable t(kPellimor);
    TParamMgr &params = t.Params;
    EXPECT_TRUE(IsOhCaptureTriggerValid(params, 5));
    EXPECT_FALSE(IsOhCaptureTriggerValid(params, 35));
    params.SetIntValue(ID_OH_CAPTURE_LAYER, 1);
    EXPECT_FALSE(IsOhCaptureTriggerValid(params, 5));
    EXPECT_TRUE(IsOhCaptureTriggerValid(params, 35));
    EXPECT_TRUE(IsGmpCaptureTriggerValid(params, 52));
    params.SetIntValue(ID_GMP_CAPTURE_LAYER, 1);
    EXPECT_FALSE(IsGmpCaptureTriggerValid(params, 52));
}

// What the pairs 1712/1713 and 1714/1715 hold for given offsets.
std::array<std::int64_t, 4> CmOf(int frequency, int high, int low)
{
    TGmpCmResult r;
    r.Ppm = {frequency, high, low};
    // The same offsets give different results in different builds: all zeros yield a whole part of
    // 188 for kFennick and 14528 for kDrabwell. The caller must therefore hold a TBuildTable of
    // the wanted mode while calling this.
    CalcGmpCm(r);
    std::array<std::int64_t, 4> words{};
    for (std::size_t k = 0; k < 2; ++k) {
        // Each Cm becomes two words, the whole part and the fraction in units of 1/65536:
        // 188.15405 gives 188 and 10096. Truncating keeps the fraction word at 65535 or less,
        // where rounding could reach 65536 and no longer fit 16 bits.
        const long double whole = std::trunc(r.Cm[k]);
        words[2 * k] = static_cast<std::int64_t>(whole);
        words[2 * k + 1] = static_cast<std::int64_t>(std::trunc((r.Cm[k] - whole) * 65536));
    }
    return words;
}

// Returns the stored words in the order CmOf uses, the HO pair and then the LO pair, so the two
// arrays can be compared whole. It suits a build that has both pairs.
std::array<std::int64_t, 4> CmWords(const TParamMgr &params)
{
    return {params.GetIntValue(ID_HO_CM_INT, -1), params.GetIntValue(ID_HO_CM_FRAC, -1),
            params.GetIntValue(ID_LO_CM_INT, -1), params.GetIntValue(ID_LO_CM_FRAC, -1)};
}

TEST(OtnParams, CmDefaultsAreTheNominalValues)
{
    {
        TBuildTable t(kFennick);
        EXPECT_EQ(t.Int(ID_HO_CM_INT).Value(), 188);
        const auto nominal = CmOf(0, 0, 0);
        EXPECT_EQ(t.Int(ID_HO_CM_FRAC).Value(), nominal[1]);
        EXPECT_EQ(nominal[1], 10096); // Cm about 188.154
    }
    {
        // ODU0 in one slot of the ODTU4.1 is whole.
        TBuildTable t(kDrabwell);
        EXPECT_EQ(t.Int(ID_HO_CM_INT).Value(), 14528);
        EXPECT_EQ(t.Int(ID_HO_CM_FRAC).Value(), 0);
        const auto nominal = CmOf(0, 0, 0);
        EXPECT_EQ(t.Int(ID_LO_CM_INT).Value(), nominal[2]);
        EXPECT_EQ(t.Int(ID_LO_CM_FRAC).Value(), nominal[3]);
    }
}

TEST(OtnParams, CmFollowsTheOffsetsAndTheFrequencyOffsetOnlyOnTheInternalClock)
{
    TBuildTable t(kDrabwell);
    TParamMgr &params = t.Params;
    params.SetIntValue(framework::ID_FREQUENCY_OFFSET, 20);
    params.SetIntValue(ID_PAYLOAD_OFFSET_HIGH, -30);
    params.SetIntValue(ID_PAYLOAD_OFFSET_LOW, 100);

    UpdateGmpCmParameters(params); // Internal clock
    const auto internal = CmOf(20, -30, 100);
    EXPECT_EQ(CmWords(params), internal);
    // This proves that an offset of 20 changes the result. If it did not, the check on the
    // external clock below would pass even with the offset still applied.
    EXPECT_NE(internal, CmOf(0, -30, 100));
    EXPECT_NE(internal, CmOf(0, 0, 0));

    // Off the internal clock, the calculation uses 0 for the frequency offset although the
    // parameter still holds 20. The payload offsets of -30 and 100 go on counting.
    params.SetIntValue(framework::ID_CLOCK_SOURCE, 2); // 10 MHz input
    UpdateGmpCmParameters(params);
    EXPECT_EQ(CmWords(params), CmOf(0, -30, 100));
}

TEST(OtnParams, CmUpdateLeavesABuildWithoutGmpAlone)
{
    // This build has neither the Cm words nor the payload offsets, so the update has to cope with
    // absent ids. Comparing whole dumps also shows any other parameter it might touch.
    TBuildTable t(kQuillan);
    TParamMgr &params = t.Params;
    const std::string before = Dump(params);
    UpdateGmpCmParameters(params);
    EXPECT_EQ(Dump(params), before);
}

} // namespace
