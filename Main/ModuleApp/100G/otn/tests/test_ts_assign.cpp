/*
 * Checks how the engine shares 80 slots among the TPs of a build, how that assignment goes into
 * and out of integer parameters, and how a selection of slots is judged. Byte runs packed into
 * parameters and the size of stuff maps are covered as well. The slot and stuff-map functions take
 * no build as an argument, yet their results depend on it, so a TRunningBuild must be alive before
 * they are called, DefaultMap included. Many expected numbers rest on the default map of a build
 * with ten TPs: TP 0 holds slots 0..7 and slots 8..79 go to TPs 1..9 in turn.
 */
#include "RunningBuild.h"
#include "otn/engine/CalcOTN.h"

#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

using namespace otn;
using namespace otn_test;

namespace
{

// Eight packed bytes can set the top bit and so make the integer negative, which is why the packed
// parameters get the full 64-bit range.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// The name is built from the id, such as "P1632", and the manager takes over the new parameter.
void AddInt(framework::TParamMgr &params, std::uint16_t id, std::int64_t min, std::int64_t max)
{
    params.Add(std::make_unique<framework::TIntParameter>(id, "P" + std::to_string(id), 0, min, max,
                                                          framework::fpHex, 8, 0));
}

// The TP/TS parameters of a build with LO channels.
std::unique_ptr<framework::TParamMgr> TsParams()
{
    auto params = std::make_unique<framework::TParamMgr>(true);
    AddInt(*params, 1632, 0, 79);
    // Ten integers of eight bytes hold the 80 slots, one byte a slot: slot ts is byte ts % 8 of
    // parameter 1633 + ts / 8. On the receive side 1644 is the main TP and 1645..1652 are its
    // eight slots, one parameter each.
    for (std::uint16_t id = 1633; id <= 1642; ++id)
        AddInt(*params, id, kMin, kMax);
    AddInt(*params, 1644, 0, 79);
    for (std::uint16_t id = 1645; id <= 1652; ++id)
        AddInt(*params, id, 0, 79);
    return params;
}

TChNoMap DefaultMap()
{
    // Gives slots 0..7 to TP 0 and leaves the rest to FillTsMap. The result follows the running
    // build, so this has to be called after the TRunningBuild is made.
    TChNoMap map{};
    const std::vector<int> list = {0, 1, 2, 3, 4, 5, 6, 7};
    FillTsMap(0, list, map);
    return map;
}

std::vector<int> SlotsOf(const TTsSet &set)
{
    // Turns the set into slot numbers in ascending order, so a test can compare with a plain list
    // whatever order the slots were put in.
    std::vector<int> slots;
    for (int ts = 0; ts < kTsSlotCount; ++ts)
        if (set[static_cast<std::size_t>(ts)])
            slots.push_back(ts);
    return slots;
}

} // namespace

TEST(OtnTsAssignment, DefaultMapsGiveTheMainTpItsSlotsAndTheOthersInTurn)
{
    {
        TRunningBuild build(kHollisk); // ODU2e: 10 TPs of 8 slots
        const TChNoMap map = DefaultMap();
        // Slot 8 goes to TP 1, slot 16 to TP 9 and slot 17 to TP 1 again: 72 slots for nine TPs,
        // eight each.
        for (int ts = 0; ts < kTsSlotCount; ++ts)
            EXPECT_EQ(map[static_cast<std::size_t>(ts)], ts < 8 ? 0 : 1 + (ts - 8) % 9) << ts;
        EXPECT_TRUE(IsValidTsMap(map));

        // Around TP 3 with an unsorted list: the others start at TP 0.
        TChNoMap other{};
        FillTsMap(3, std::vector<int>{79, 10, 11, 12, 13, 14, 15, 16}, other);
        EXPECT_EQ(other[79], 3);
        EXPECT_EQ(other[10], 3);
        EXPECT_EQ(other[0], 0);
        EXPECT_EQ(other[2], 2);
        // TP 3 is passed over in the turn because it already has its eight slots, so slot 3 gets
        // TP 4.
        EXPECT_EQ(other[3], 4);
        EXPECT_TRUE(IsValidTsMap(other));
    }
    TRunningBuild build(kPellimor); // ODU0: 80 TPs of one slot
    const TChNoMap map = DefaultMap();
    // With one slot a TP only the first list entry is used: slot 0 goes to TP 0, and slots 1..79
    // take TPs 1..79 in turn.
    for (int ts = 0; ts < kTsSlotCount; ++ts)
        EXPECT_EQ(map[static_cast<std::size_t>(ts)], ts) << ts;
    EXPECT_TRUE(IsValidTsMap(map));
}

TEST(OtnTsAssignment, SlotNumbersFromOutsideAreCheckedBeforeTheyIndexTheMap)
{
    TRunningBuild build(kGarvenot);
    // Slots outside 0..79 are left out, entries past the eighth too.
    TChNoMap map{};
    // The first eight entries are -1, 80, 1000, 5, 6, 7, 8 and 9. Bad numbers use up their places,
    // so only five slots remain for TP 2.
    FillTsMap(2, std::vector<int>{-1, 80, 1000, 5, 6, 7, 8, 9, 10, 11, 12}, map);
    for (int ts : {5, 6, 7, 8, 9})
        EXPECT_EQ(map[static_cast<std::size_t>(ts)], 2) << ts;
    // The ninth entry is no slot of the list: slot 10 takes its turn after
    // slots 0..4 (TPs 0, 1, 3, 4, 5).
    EXPECT_EQ(map[4], 5);
    EXPECT_EQ(map[10], 6);
    // Counted over the whole map, since TP 2 must not get further slots in the turn of the others
    // either.
    int tp2 = 0;
    for (std::uint8_t tp : map)
        tp2 += tp == 2 ? 1 : 0;
    EXPECT_EQ(tp2, 5);

    // A TP that is no TP of the build leaves its slots unassigned.
    FillTsMap(12, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}, map);
    // TP 12 is refused because this build has TPs 0..9. The listed slots are marked kNoTp, not
    // handed to the other TPs, and that alone makes the map invalid.
    for (int ts = 0; ts < 8; ++ts)
        EXPECT_EQ(map[static_cast<std::size_t>(ts)], kNoTp) << ts;
    EXPECT_FALSE(IsValidTsMap(map));

    EXPECT_EQ(SlotsOf(TsListToSet(std::vector<int>{5, -3, 80, 79, 200}, 5)), (std::vector<int>{5, 79}));
    // A count of 20 is cut to eight entries, so 8 and 9 are not reached.
    EXPECT_EQ(SlotsOf(TsListToSet(std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 20)),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // A negative count also means eight entries. The ninth entry, 7, is left out, while 9 as the
    // third one is in.
    EXPECT_EQ(SlotsOf(TsListToSet(std::vector<int>{4, 2, 9, 1, 0, 3, 5, 6, 7}, -1)),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 9}));
    // The count may exceed the length of the list; the two entries present are used.
    EXPECT_EQ(SlotsOf(TsListToSet(std::vector<int>{4, 2}, 8)), (std::vector<int>{2, 4}));

    // Slot numbers end at 79, while the highest TP number depends on the build, here 9.
    EXPECT_TRUE(IsValidTsNo(0));
    EXPECT_TRUE(IsValidTsNo(79));
    EXPECT_FALSE(IsValidTsNo(80));
    EXPECT_FALSE(IsValidTsNo(-1));
    EXPECT_TRUE(IsValidTpNo(9));
    EXPECT_FALSE(IsValidTpNo(10));
    EXPECT_FALSE(IsValidTpNo(-1));
}

TEST(OtnTsAssignment, TheTransmitMapTravelsInTenParametersLeastSignificantByteFirst)
{
    TRunningBuild build(kHollisk);
    auto params = TsParams();
    TChAssignInfo info;
    info.MainTp = 0;
    info.ChNoMap = DefaultMap();
    WriteTxTsAssignment(*params, info);
    EXPECT_EQ(params->GetIntValue(1632, -1), 0);
    EXPECT_EQ(params->GetIntValue(1633, -1), 0);
    // Slots 8..15 carry TPs 1..8, and slot 8 is the lowest byte. The next parameter starts with
    // slot 16, which carries TP 9, hence its low byte 09.
    EXPECT_EQ(static_cast<std::uint64_t>(params->GetIntValue(1634, -1)), 0x0807060504030201u);
    EXPECT_EQ(static_cast<std::uint64_t>(params->GetIntValue(1635, -1)), 0x0706050403020109u);
    EXPECT_EQ(static_cast<std::uint64_t>(params->GetIntValue(1642, -1)), 0x0908070605040302u);

    TChAssignInfo read;
    // Filled with -1 so that the comparison below can only hold if the read writes all eight
    // entries.
    read.MainTs.fill(-1);
    ASSERT_TRUE(ReadTxTsAssignment(*params, read));
    EXPECT_EQ(read.ChNoMap, info.ChNoMap);
    EXPECT_EQ(read.MainTp, 0);
    EXPECT_EQ(read.MainTs, (TTsNoArray{0, 1, 2, 3, 4, 5, 6, 7}));

    // The main TP's slots in ascending order, wherever they lie.
    params->SetIntValue(1632, 4);
    // Only the main TP was changed. Its slots are not stored on the transmit side but searched in
    // the map: TP 4 has slot 11 and then each ninth one up to 74.
    ASSERT_TRUE(ReadTxTsAssignment(*params, read));
    EXPECT_EQ(read.MainTs, (TTsNoArray{11, 20, 29, 38, 47, 56, 65, 74}));

    // Nine slots for one TP, or a slot naming no TP, fail.
    info.ChNoMap[20] = 1; // TP 1 now also has slot 20 (TP 4 keeps seven)
    // Writing does not check the map, so the bad assignment reaches the parameters and it is the
    // read that refuses it.
    WriteTxTsAssignment(*params, info);
    EXPECT_FALSE(IsValidTsMap(info.ChNoMap));
    EXPECT_FALSE(ReadTxTsAssignment(*params, read));
    info.ChNoMap = DefaultMap();
    // This build has TPs 0..9, so 10 is the first number that names no TP.
    info.ChNoMap[79] = 10;
    WriteTxTsAssignment(*params, info);
    EXPECT_FALSE(ReadTxTsAssignment(*params, read));
}

TEST(OtnTsAssignment, TheReceiveSideReadsTheMainTpAndItsSlots)
{
    {
        TRunningBuild build(kGarvenot);
        auto params = TsParams();
        TChAssignInfo info;
        info.MainTp = 6;
        info.MainTs = {3, 9, 14, 22, 30, 41, 55, 79};
        WriteRxTsAssignment(*params, info);
        EXPECT_EQ(params->GetIntValue(1644, -1), 6);
        EXPECT_EQ(params->GetIntValue(1652, -1), 79);
        TChAssignInfo read;
        ASSERT_TRUE(ReadRxTsAssignment(*params, read));
        EXPECT_EQ(read.MainTp, 6);
        EXPECT_EQ(read.MainTs, info.MainTs);
        // The receive parameters hold no map, so after the read each slot is still without a TP.
        for (std::uint8_t tp : read.ChNoMap)
            EXPECT_EQ(tp, kNoTp);
    }
    {
        TRunningBuild build(kDrabwell); // one slot a TP: only the first entry counts
        auto params = TsParams();
        params->SetIntValue(1644, 17);
        params->SetIntValue(1645, 17);
        params->SetIntValue(1646, 33);
        TChAssignInfo read;
        // The -1 entries show that the read sets the seven unused entries to 0 and does not take
        // the 33 from parameter 1646.
        read.MainTs.fill(-1);
        ASSERT_TRUE(ReadRxTsAssignment(*params, read));
        EXPECT_EQ(read.MainTp, 17);
        EXPECT_EQ(read.MainTs, (TTsNoArray{17, 0, 0, 0, 0, 0, 0, 0}));
        read.MainTs = {5, 6, 7, 8, 9, 10, 11, 12};
        // The write also stops after one entry: 1645 becomes 5, while 1646 keeps its 33.
        WriteRxTsAssignment(*params, read);
        EXPECT_EQ(params->GetIntValue(1645, -1), 5);
        EXPECT_EQ(params->GetIntValue(1646, -1), 33);
    }
    // Without LO channels there is nothing to read.
    TRunningBuild build(kFennick);
    // The parameters do exist here, so the failure comes from the build and not from a missing id.
    auto params = TsParams();
    TChAssignInfo read;
    EXPECT_FALSE(ReadTxTsAssignment(*params, read));
    EXPECT_FALSE(ReadRxTsAssignment(*params, read));
    EXPECT_FALSE(IsValidTsMap(DefaultMap()));
}

TEST(OtnTsAssignment, SelectionsAreCheckedByTpByFirstSlotAndByList)
{
    TRunningBuild build(kHollisk);
    // The second argument of CheckTsSelection picks the way: 0 takes the TP given as third
    // argument, 1 the TP that owns the first slot of the list, 2 the list itself.
    const TChNoMap map = DefaultMap();
    TTsSet conflict{}, selected{};

    EXPECT_TRUE(CheckTsSelection(map, 2, 0, conflict, selected, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(SlotsOf(selected), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(SlotsOf(conflict).empty());

    // Slot 8 carries TP 1: the whole list conflicts.
    EXPECT_FALSE(CheckTsSelection(map, 2, 0, conflict, selected, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8}));
    EXPECT_EQ(SlotsOf(selected), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8}));
    EXPECT_EQ(SlotsOf(conflict), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8}));

    // Part of a TP's slots: the rest of them conflict.
    EXPECT_FALSE(CheckTsSelection(map, 2, 0, conflict, selected, std::vector<int>{0, 1, 2, 3, -1, 90, 2, 3}));
    // The entries -1 and 90 and the second 2 and 3 are dropped, which leaves four of the eight
    // slots of TP 0.
    EXPECT_EQ(SlotsOf(selected), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(SlotsOf(conflict), (std::vector<int>{4, 5, 6, 7}));
    // With no usable entry the selection is empty, and that counts as a failure.
    EXPECT_FALSE(CheckTsSelection(map, 2, 0, conflict, selected, std::vector<int>{-1, 80}));
    EXPECT_TRUE(SlotsOf(selected).empty());

    // By TP and by the TP of the first slot.
    const std::vector<int> tp3 = {10, 19, 28, 37, 46, 55, 64, 73};
    EXPECT_TRUE(CheckTsSelection(map, 0, 3, conflict, selected, {}));
    EXPECT_EQ(SlotsOf(selected), tp3);
    EXPECT_TRUE(SlotsOf(conflict).empty());
    // Slot 28 carries TP 3, as 1 + (28 - 8) % 9 = 3, so the one entry selects all eight slots of
    // that TP.
    EXPECT_TRUE(CheckTsSelection(map, 1, 0, conflict, selected, std::vector<int>{28}));
    EXPECT_EQ(SlotsOf(selected), tp3);
    TChNoMap short_map = map;
    short_map[10] = 0; // TP 3 keeps seven slots
    EXPECT_FALSE(CheckTsSelection(short_map, 0, 3, conflict, selected, {}));
    // A TP without its full eight slots conflicts with all the slots it has left.
    EXPECT_EQ(SlotsOf(conflict), (std::vector<int>{19, 28, 37, 46, 55, 64, 73}));

    short_map[40] = kNoTp;
    // An unassigned first slot leads to no TP, so the slot itself is reported as the conflict.
    EXPECT_FALSE(CheckTsSelection(short_map, 1, 0, conflict, selected, std::vector<int>{40}));
    EXPECT_EQ(SlotsOf(conflict), (std::vector<int>{40}));
    // Three requests that name nothing: a slot past 79, a TP past 9 and an unknown way of
    // selecting. The last one leaves the selection empty.
    EXPECT_FALSE(CheckTsSelection(map, 1, 0, conflict, selected, std::vector<int>{80}));
    EXPECT_FALSE(CheckTsSelection(map, 0, 10, conflict, selected, {}));
    EXPECT_FALSE(CheckTsSelection(map, 3, 0, conflict, selected, std::vector<int>{0}));
    EXPECT_TRUE(SlotsOf(selected).empty());
}

TEST(OtnTsAssignment, SortTsListSortsTheUsedEntriesOnly)
{
    {
        TRunningBuild build(kHollisk);
        TTsNoArray list = {7, 3, 5, 1, 0, 2, 6, 4};
        SortTsList(list);
        EXPECT_EQ(list, (TTsNoArray{0, 1, 2, 3, 4, 5, 6, 7}));
    }
    TRunningBuild build(kDrabwell);
    TTsNoArray list = {7, 3, 5, 1, 0, 2, 6, 4};
    // With one slot a TP only the first entry is in use, and sorting a single entry moves nothing.
    SortTsList(list);
    EXPECT_EQ(list, (TTsNoArray{7, 3, 5, 1, 0, 2, 6, 4}));
}

TEST(OtnParamBytes, ByteRunsFillIntegerParametersLeastSignificantByteFirst)
{
    framework::TParamMgr params(true);
    AddInt(params, 2000, kMin, kMax);
    AddInt(params, 2001, kMin, kMax);
    // All bits set beforehand, so that the zero bytes checked below must come from the write.
    params.SetIntValue(2001, -1);
    const std::vector<std::uint8_t> run = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88, 0xA0, 0xB0, 0xC0};
    WriteParamBytes(params, 2000, run);
    // The eighth byte, 0x88, becomes the top byte and makes the stored integer negative; the
    // comparison is therefore made unsigned.
    EXPECT_EQ(static_cast<std::uint64_t>(params.GetIntValue(2000, 0)), 0x8807060504030201u);
    EXPECT_EQ(params.GetIntValue(2001, 0), 0xC0B0A0); // the tail is zero

    std::vector<std::uint8_t> back(11, 0xEE);
    EXPECT_TRUE(ReadParamBytes(params, 2000, back));
    EXPECT_EQ(back, run);

    // A missing parameter reads as zeros and tells; writing leaves it out.
    std::vector<std::uint8_t> longer(20, 0xEE);
    // Twenty bytes need ids 2000, 2001 and 2002. The last is missing, so bytes 16..19 are set to
    // zero, and bytes 11..15 are the zero tail of 2001.
    EXPECT_FALSE(ReadParamBytes(params, 2000, longer));
    EXPECT_EQ(std::vector<std::uint8_t>(longer.begin(), longer.begin() + 11), run);
    EXPECT_EQ(std::vector<std::uint8_t>(longer.begin() + 11, longer.end()), std::vector<std::uint8_t>(9, 0));
    WriteParamBytes(params, 1999, run);
    // Starting at 1999, the first eight bytes belong to a missing id and are dropped; the run
    // still goes on with the next id.
    EXPECT_EQ(params.GetIntValue(2000, 0), 0xC0B0A0); // bytes 8..10 of the run
    EXPECT_EQ(params.GetIntValue(2001, 0), 0xC0B0A0); // past the run: untouched
    // Ids past the last one are never reached.
    std::vector<std::uint8_t> edge(16, 0x11);
    // Sixteen bytes need two ids, and the one after 0xFFFF does not fit into 16 bits.
    EXPECT_FALSE(ReadParamBytes(params, 0xFFFF, edge));
    WriteParamBytes(params, 0xFFFF, edge);
}

TEST(OtnStuffMap, TheMapSizeFollowsTheLayerAndTheOdtu)
{
    // One expectation for each pair of build and layer; the same layer gives a different map in
    // another build.
    struct Case {
        int mode;
        TMappingLayer layer;
        int kind, bits;
        TStuffMapGeometry geometry;
    };
    for (const Case &c : {Case{kFennick, mlOtuH, 0, 190, {10, 19, 10, 10, 10, 5}},
                          Case{kDrabwell, mlOtuH, 1, 15200, {95, 160, 5, 3, 20, 20}},
                          Case{kDrabwell, mlOduL, 2, 15232, {100, 153, 5, 3, 20, 20}},
                          Case{kHollisk, mlOduL, 2, 15232, {100, 153, 5, 3, 20, 20}}}) {
        TRunningBuild build(c.mode);
        EXPECT_EQ(StuffMapKind(c.layer), c.kind);
        EXPECT_EQ(StuffMapBitCount(c.layer), c.bits);
        TStuffMapGeometry geometry{};
        GetStuffMapGeometry(c.layer, geometry);
        EXPECT_EQ(geometry, c.geometry);
        // The first two numbers multiply to the cells of the map, which must hold all bits: 95 *
        // 160 is exactly 15200, while 100 * 153 = 15300 leaves 68 cells over for 15232 bits.
        EXPECT_GE(geometry[0] * geometry[1], c.bits);
    }
}
