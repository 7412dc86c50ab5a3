/*
 * Pins down how a startup mode number decides lanes, skew limits and clock sources, and how
 * parameter values travel to and from byte images. The small builders at the top make lists of
 * expected ids, which are compared with a manager's ids in index order, so a parameter created in
 * the wrong place fails just like a missing one. The expected transceiver ids come from
 * TransceiverParamID itself, so the list comparisons rest on the test that checks that mapping
 * against literal numbers. Later tests fill parameters from a 484-byte module block and from
 * stored legacy list values, in both byte orders.
 */
#include "ParamTestSupport.h"

#include "framework/CommDef.h"
#include "framework/CommonParams.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace framework;
using namespace paramtest;

namespace
{

constexpr TParamFlags kAll = pfNoReset | pfNoSet | pfNoSave | pfNoPrint;

// Keeps the manager's index order and does not sort, so comparing the result checks creation order
// as well as presence.
std::vector<std::uint16_t> Ids(const TParamMgr &mgr)
{
    std::vector<std::uint16_t> ids;
    for (int i = 0; i < mgr.Count(); ++i)
        ids.push_back(mgr[i]->ID());
    return ids;
}

// Kind is the outer loop: the lanes of one kind come first, then that kind's tracking id. With 4
// lanes the list starts 256, 260, 264, 268, 3872 and goes on with kind 1 at 336.
std::vector<std::uint16_t> TransceiverIds(int lanes)
{
    std::vector<std::uint16_t> ids;
    for (int k = 0; k < 6; ++k) {
        for (int n = 0; n < lanes; ++n)
            ids.push_back(TransceiverParamID(n, k));
        ids.push_back(static_cast<std::uint16_t>(3872 + k));
    }
    return ids;
}

std::vector<std::uint16_t> Concat(std::initializer_list<std::vector<std::uint16_t>> parts)
{
    std::vector<std::uint16_t> out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Consecutive ids counting up from first: Range(400, 4) gives 400 to 403, and a count of 0 gives
// an empty list.
std::vector<std::uint16_t> Range(std::uint16_t first, int count)
{
    std::vector<std::uint16_t> out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<std::uint16_t>(first + i));
    return out;
}

// The cast gives null both for an absent parameter and for one of another type, so the one
// expectation covers both and prints the id.
template <class P> P *Find(const TParamMgr &mgr, std::uint16_t id)
{
    auto *p = dynamic_cast<P *>(mgr.FindFromID(id));
    EXPECT_NE(p, nullptr) << id;
    return p;
}

// The defaulted comparison covers text, mnemonic and value together, which lets whole vectors of
// items be compared in one expectation.
struct ClockItem {
    std::string text;
    std::string mnemonic;
    int value;
    bool operator==(const ClockItem &) const = default;
};

std::vector<ClockItem> Items(const TListParameter &p)
{
    std::vector<ClockItem> out;
    for (int i = 0; i < p.ListCount(); ++i)
        out.push_back({p.ListItem(i), p.ItemMnemonic(i), p.ItemValue(i)});
    return out;
}

} // namespace

TEST(StartupModes, Helpers)
{
    // The row index is the mode number, so the order of the rows matters. Rows 8 and 9 have an
    // empty code yet still expect 20 lanes on 10 physical ones.
    struct Row {
        bool ethernet, otn, framed, g100;
        int lanes, physical;
        const char *code;
        // The limit per lane and per physical lane. Where 20 lanes share 10 physical ones the
        // second is double the first (4224 and 8448); with 4 on 4 they are equal. Unframed modes
        // give 0 for both.
        int max_skew_lane, max_skew_phy;
    } rows[15] = {
        {true, false, true, true, 20, 10, "E100G", 4224, 8448},
        {false, true, true, true, 20, 10, "OTU4", 32000, 64000},
        {false, false, false, false, 20, 10, "E100G_N", 0, 0},
        {false, false, false, false, 20, 10, "OTU4_N", 0, 0},
        {true, false, true, false, 4, 4, "E40G", 8448, 8448},
        {false, false, false, false, 4, 4, "E40G_N", 0, 0},
        {false, true, true, false, 4, 4, "OTU3", 32000, 32000},
        {false, false, false, false, 4, 4, "OTU3_N", 0, 0},
        {false, false, false, false, 20, 10, "", 0, 0},
        {false, false, false, false, 20, 10, "", 0, 0},
        {false, true, true, true, 20, 10, "OTU4_E", 32000, 64000},
        {false, true, true, true, 20, 10, "OTU4_ODU2E_E", 32000, 64000},
        {false, true, true, true, 20, 10, "OTU4_ODU2E", 32000, 64000},
        {false, true, true, true, 20, 10, "OTU4_ODU0_E", 32000, 64000},
        {false, true, true, true, 20, 10, "OTU4_ODU0", 32000, 64000},
    };
    for (int m = 0; m < 15; ++m) {
        SCOPED_TRACE(m);
        const Row &r = rows[m];
        EXPECT_EQ(IsEthernetMode(m), r.ethernet);
        EXPECT_EQ(IsOtnMode(m), r.otn);
        EXPECT_EQ(IsFramedMode(m), r.framed);
        EXPECT_EQ(Is100GFramedMode(m), r.g100);
        EXPECT_EQ(GetLaneCount(m), r.lanes);
        EXPECT_EQ(GetPhysicalLaneCount(m), r.physical);
        EXPECT_EQ(GetStartupModeCode(m), r.code);
        EXPECT_EQ(GetMaxSkew(m, 0), r.max_skew_lane);
        EXPECT_EQ(GetMaxSkew(m, 1), r.max_skew_phy);
        // A skew range exists exactly for the framed modes; the others give an empty optional, so
        // callers have to test it before use.
        EXPECT_EQ(GetSkewRange(m).has_value(), r.framed);
    }
    // The Ethernet builds (and the modes without a build) have no CFP port.
    for (int m : {1, 2, 3, 5, 6, 7, 10, 11, 12, 13, 14})
        EXPECT_TRUE(IsCfpSupported(m)) << m;
    for (int m : {-1, 0, 4, 8, 9, 15})
        EXPECT_FALSE(IsCfpSupported(m)) << m;
    // One past either end of the mode table gives the empty code, the same answer as modes 8 and
    // 9.
    EXPECT_EQ(GetStartupModeCode(15), "");
    EXPECT_EQ(GetStartupModeCode(-1), "");
    // MaxNs is a rounded product: 32000 bits at 0.092983438 ns is about 2975.47. The mode 4 figure
    // is the bit time of a 10.3125 Gbit/s lane, 1 / 10.3125.
    const auto otu3 = GetSkewRange(6);
    ASSERT_TRUE(otu3.has_value());
    EXPECT_EQ(otu3->MaxBits, 32000);
    EXPECT_DOUBLE_EQ(otu3->MaxNs, 2975.47);
    EXPECT_DOUBLE_EQ(otu3->NsPerBit, 0.09298343823125958);
    EXPECT_DOUBLE_EQ(GetSkewRange(4)->NsPerBit, 0.09696969696969697);
}

TEST(StartupModes, TransceiverAndTrackingIds)
{
    EXPECT_EQ(TransceiverParamID(0, 0), 256);
    EXPECT_EQ(TransceiverParamID(9, 1), 363);
    EXPECT_EQ(TransceiverParamID(1, 5), 262);
    // 129 is 0x81; without its top bit it is lane 1, hence 256 + 4.
    EXPECT_EQ(TransceiverParamID(129, 0), 260); // lane kept to 7 bits
    // The cases show two interleaved id blocks. Kinds 0, 5 and 4 start at 256, 258 and 259 and
    // step by 4 per lane; kinds 1, 2 and 3 start at 336, 337 and 338 and step by 3. So 340 is lane
    // 1 of kind 2, and 296 and 366 lie just past lane 9.
    struct Case {
        std::uint16_t id;
        bool found;
        int lane, kind;
    } cases[] = {
        {256, true, 0, 0}, {260, true, 1, 0}, {292, true, 9, 0},  {296, false, 0, 0}, {340, true, 1, 2},
        {336, true, 0, 1}, {364, true, 9, 2}, {365, true, 9, 3},  {366, false, 0, 0}, {259, true, 0, 4},
        {258, true, 0, 5}, {294, true, 9, 5}, {255, false, 0, 0}, {367, false, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        // Set afresh for each case, so a decode that reports success without writing its outputs
        // shows up as -1.
        int lane = -1, kind = -1;
        EXPECT_EQ(DecodeTransceiverParamID(c.id, lane, kind), c.found);
        if (c.found) {
            EXPECT_EQ(lane, c.lane);
            EXPECT_EQ(kind, c.kind);
        }
    }
    // Every id made decodes back.
    for (int k = 0; k < 6; ++k)
        for (int n = 0; n < 10; ++n) {
            int lane = -1, kind = -1;
            ASSERT_TRUE(DecodeTransceiverParamID(TransceiverParamID(n, k), lane, kind));
            // Folds both results into one number: lane 9, kind 5 gives 95 on each side.
            EXPECT_EQ(lane * 10 + kind, n * 10 + k);
        }
    EXPECT_EQ(TrackingParamID(5), 3877);
    int kind = -1;
    EXPECT_TRUE(DecodeTrackingParamID(3872, kind));
    EXPECT_EQ(kind, 0);
    EXPECT_TRUE(DecodeTrackingParamID(3877, kind));
    EXPECT_EQ(kind, 5);
    // 3871 and 3878 are the neighbours just outside the six tracking ids, 3872 to 3877.
    EXPECT_FALSE(DecodeTrackingParamID(3878, kind));
    EXPECT_FALSE(DecodeTrackingParamID(3871, kind));
}

TEST(CommonParameters, FramedModeSet)
{
    // The table is shared beyond this manager, so the checks count from its size beforehand and do
    // not assume that it starts empty.
    const auto rows_before = SetDataTable().size();
    TParamMgr mgr(true);
    CreateCommonParameters(mgr, 0);

    // Mode 0 has 20 lanes but 10 physical ones: the lane markers run from 400 to 419, while the
    // transceiver ids cover lanes 0 to 9.
    EXPECT_EQ(
        Ids(mgr),
        Concat(
            {{1}, Range(400, 20), {3858, 48, 49, 52, 3856, 128, 129, 130, 131, 3904}, TransceiverIds(10)}));
    const auto rows = SetDataTable();
    // Fatal on a mismatch, because the lines below index the two added rows.
    ASSERT_EQ(rows.size(), rows_before + 2);
    EXPECT_EQ(rows[rows_before].SetID, 2u);
    EXPECT_EQ(rows[rows_before].ItemID, 3856);
    EXPECT_EQ(rows[rows_before + 1].SetID, 11u);
    // Item 3855 gets a table row although the id list above holds no parameter with that id.
    EXPECT_EQ(rows[rows_before + 1].ItemID, 3855);

    auto *mode = Find<TListParameter>(mgr, 1);
    EXPECT_EQ(mode->Title(), "Startup Mode");
    // One item for each of modes 0 to 14, so the selected index is the mode number itself.
    EXPECT_EQ(mode->ListCount(), 15);
    EXPECT_EQ(mode->SelectedIndex(), 0);
    EXPECT_EQ(mode->ListItem(11), "ODTU4.8-ODU2e-10GbE");
    EXPECT_EQ(mode->ItemMnemonic(11), "ODTU4.8-ODU2e-10GbE");
    EXPECT_EQ(mode->Flags(), kAll);

    // The marker of lane n has id 400 + n and starts out as n, here 19, which is also the highest
    // lane number.
    auto *marker = Find<TIntParameter>(mgr, 419);
    EXPECT_EQ(marker->Title(), "Lane Marker19");
    EXPECT_EQ(marker->Value(), 19);
    EXPECT_EQ(marker->MaxValue(), 19);
    EXPECT_EQ(marker->Flags(), 0);

    EXPECT_EQ(Find<TBoolParameter>(mgr, 3858)->Flags(), pfNoSet);
    auto *skew_type = Find<TListParameter>(mgr, 48);
    EXPECT_EQ(skew_type->ItemMnemonic(1), "PHY_LANE");
    auto *lane = Find<TLaneNoParameter>(mgr, 49);
    EXPECT_EQ(lane->LaneCount(), 20);
    EXPECT_EQ(lane->RemoteValue(), "#B10000000000000000000");

    // The skew in bits and in ns, in both byte orders.
    auto *skew = Find<TIntParameter>(mgr, 52);
    // The limit at creation is the one for physical lanes, 8448, not the 4224 that applies per
    // lane in this mode.
    EXPECT_EQ(skew->MaxValue(), 8448);
    skew->SetValue(8448);
    // 8448 is 0x2100, held in eight bytes: the 21 is second to last in big-endian order and second
    // in little-endian order.
    EXPECT_EQ(BinaryText(*skew, true), "00 00 00 00 00 00 21 00");
    EXPECT_EQ(BinaryText(*skew, false), "00 21 00 00 00 00 00 00");
    auto *ns = Find<TRealParameter>(mgr, 3856);
    EXPECT_EQ(ns->Title(), "Skew (ns)");
    EXPECT_DOUBLE_EQ(ns->MaxValue(), 819.2);
    EXPECT_EQ(ns->Precision(), 3);
    // The step is the time of one bit on a lane in this mode: 4224 steps of 0.193939 ns reach the
    // 819.2 maximum.
    EXPECT_DOUBLE_EQ(ns->StepValue(), 0.19393939393939394);
    EXPECT_EQ(ns->Flags(), kAll);
    ns->SetValue(819.2);
    EXPECT_EQ(ns->RemoteValue(), "819.200");
    // The precision of 3 shapes the remote text alone; the image carries the full double,
    // 0x408999999999999A for 819.2.
    EXPECT_EQ(BinaryText(*ns, true), "40 89 99 99 99 99 99 9A");
    EXPECT_EQ(BinaryText(*ns, false), "9A 99 99 99 99 99 89 40");

    auto *offset = Find<TIntParameter>(mgr, 128);
    EXPECT_EQ(offset->MinValue(), -120);
    EXPECT_EQ(offset->MaxValue(), 120);
    EXPECT_EQ(Find<TListParameter>(mgr, 130)->SelectedIndex(), 1);
    EXPECT_EQ(Find<TListParameter>(mgr, 131)->ListItem(1), "Locked 10 MHz");
    auto *counter = Find<TListParameter>(mgr, 3904);
    EXPECT_EQ(counter->SelectedIndex(), 1);
    EXPECT_EQ(counter->Flags(), kAll);

    auto *vod = Find<TIntParameter>(mgr, 256);
    EXPECT_EQ(vod->Title(), "Tx VOD Lane0");
    EXPECT_EQ(vod->MaxValue(), 6);
    EXPECT_EQ(vod->Flags(), kAll);
    // Arguments are lane, then kind: lane 9 of kind 2 is id 337 + 3 * 9 = 364.
    auto *pre = Find<TIntParameter>(mgr, TransceiverParamID(9, 2));
    EXPECT_EQ(pre->Title(), "Tx Pre-Emphasis Pre Tap Lane9");
    EXPECT_EQ(pre->MinValue(), -15);
    EXPECT_EQ(pre->MaxValue(), 15);
    auto *gain = Find<TIntParameter>(mgr, TransceiverParamID(3, 5));
    EXPECT_EQ(gain->Title(), "Rx Equalizer DC Gain Lane3");
    // Unlike the VOD parameter above, this kind lacks pfNoPrint, so kAll would not match.
    EXPECT_EQ(gain->Flags(), pfNoReset | pfNoSet | pfNoSave);
    auto *tracking = Find<TBoolParameter>(mgr, 3876);
    EXPECT_EQ(tracking->Title(), "Rx Equalizer Control Tracking");
    EXPECT_FALSE(tracking->BoolValue());
    EXPECT_EQ(tracking->Flags(), kAll);
}

TEST(CommonParameters, ModeDecidesLanesSkewAndClockSources)
{
    // The values do not follow the list positions: "Received" has value 1 but is appended last, at
    // index 4 in mode 4. Code that takes an index for a value would select the wrong source.
    const std::vector<ClockItem> base = {{"Internal", "INTERNAL", 0},
                                         {"10 MHz Input", "INPUT_10MHZ", 2},
                                         {"Tx Reference Clock Input", "INPUT_REFCLK", 3}};
    // Works on a copy of base, so the cases do not add to one another's lists.
    auto with = [&](std::initializer_list<ClockItem> more) {
        auto v = base;
        v.insert(v.end(), more);
        return v;
    };
    const ClockItem sync{"Sync Input", "INPUT_SYNC", 4}, received{"Received", "RECEIVE", 1};
    const std::vector<std::uint16_t> tail = {128, 129, 130, 131, 3904};

    struct Case {
        int mode;
        std::vector<std::uint16_t> ids;
        std::vector<ClockItem> clock;
        // -1 marks a mode without lane markers and skew parameters; the checks on ids 49, 52 and
        // 400 upwards are then skipped, as there is nothing to find.
        int max_skew;
    } cases[] = {
        {4, Concat({{1}, Range(400, 4), {3858, 48, 49, 52, 3856}, tail, TransceiverIds(4)}),
         with({sync, received}), 8448},
        {6, Concat({{1}, Range(400, 4), {3858, 48, 49, 52, 3856}, tail, TransceiverIds(4)}), with({received}),
         32000},
        {12, Concat({{1}, Range(400, 20), {3858, 48, 49, 52, 3856}, tail, TransceiverIds(10)}),
         with({received}), 64000},
        {2, Concat({{1, 3858}, tail, TransceiverIds(10)}), base, -1},
        {7, Concat({{1, 3858}, tail, TransceiverIds(4)}), base, -1},
        {8, Concat({{1, 3858}, tail, TransceiverIds(10)}), base, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        TParamMgr mgr(true);
        CreateCommonParameters(mgr, c.mode);
        EXPECT_EQ(Ids(mgr), c.ids);
        EXPECT_EQ(Find<TListParameter>(mgr, 1)->SelectedIndex(), c.mode);
        auto *clock = Find<TListParameter>(mgr, 129);
        EXPECT_EQ(Items(*clock), c.clock);
        EXPECT_EQ(clock->SelectedIndex(), 0);
        EXPECT_EQ(clock->DefaultIndex(), 0);
        if (c.max_skew >= 0) {
            EXPECT_EQ(Find<TIntParameter>(mgr, 52)->MaxValue(), c.max_skew);
            EXPECT_EQ(Find<TLaneNoParameter>(mgr, 49)->LaneCount(), GetLaneCount(c.mode));
            // The last lane marker, for example id 403 with a maximum of 3 in mode 6.
            EXPECT_EQ(Find<TIntParameter>(mgr, 400 + GetLaneCount(c.mode) - 1)->MaxValue(),
                      GetLaneCount(c.mode) - 1);
        }
    }
}

TEST(CommonParameters, PrivateSets)
{
    TParamMgr mgr(true);
    CreateMdioParameters(mgr);
    CreateTimeParameters(mgr, 23, 5, 59);
    CreateStartSyncParameters(mgr, true, 30);
    // The three creators append to one manager in call order, and the sync switch 385 comes before
    // its second, 384.
    EXPECT_EQ(Ids(mgr), (std::vector<std::uint16_t>{240, 241, 242, 368, 369, 370, 385, 384}));
    struct Case {
        std::uint16_t id;
        const char *title;
        // The value given at creation must also become the default, so the loop compares both with
        // this one field.
        std::int64_t value, min, max;
        TIntParamFormat format;
    } cases[] = {
        {240, "Write", 1, 0, 1, fpDecimal},          {241, "Address", 0, 0, 65535, fpHex},
        {242, "Value", 0, 0, 65535, fpHex},          {368, "Hour", 23, 0, 23, fpDecimal},
        {369, "Minute", 5, 0, 59, fpDecimal},        {370, "Second", 59, 0, 59, fpDecimal},
        {384, "Start Second", 30, 0, 59, fpDecimal},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        auto *p = Find<TIntParameter>(mgr, c.id);
        EXPECT_EQ(p->Title(), c.title);
        EXPECT_EQ(p->Value(), c.value);
        EXPECT_EQ(p->DefaultValue(), c.value);
        EXPECT_EQ(p->MinValue(), c.min);
        EXPECT_EQ(p->MaxValue(), c.max);
        EXPECT_EQ(p->Format(), c.format);
        EXPECT_EQ(p->BinSize(), 8);
        EXPECT_EQ(p->Flags(), 0);
    }
    auto *sync = Find<TBoolParameter>(mgr, 385);
    EXPECT_EQ(sync->Title(), "Start Sync");
    EXPECT_TRUE(sync->BoolValue());
}

TEST(BinaryArrays, StoreAndLoadThroughBinaryParameters)
{
    TParamMgr mgr(true);
    AddBinaryParameters(mgr, 600, 3, "Pattern", false, pfNoSet);
    EXPECT_EQ(Ids(mgr), (std::vector<std::uint16_t>{600, 601, 602}));
    EXPECT_EQ(mgr[2]->Title(), "Pattern (3/3)");
    EXPECT_EQ(mgr[0]->Flags(), pfNoSet);

    // The bytes 0x10 to 0x1B, so a byte's value tells its index and a shifted copy is easy to
    // spot.
    std::vector<std::uint8_t> src(12);
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<std::uint8_t>(0x10 + i);
    // From element 2: 10 bytes of the array, then 0 for the bytes beyond it.
    StoreBytesInBinaryParameters(mgr, 600, 14, src, 2);
    // Byte 0 goes to the least significant end: elements 2 to 9 (0x12 to 0x19) fill parameter 600
    // and the last two, 0x1A and 0x1B, open 601. The 14 bytes end inside 601, so 602 keeps its 0.
    EXPECT_EQ(mgr.GetIntValue(600, -1), 0x1918171615141312);
    EXPECT_EQ(mgr.GetIntValue(601, -1), 0x1B1A);
    EXPECT_EQ(mgr.GetIntValue(602, -1), 0);

    // 0xEE marks bytes that the load leaves alone. The one before offset 1 survives, while those
    // after the 10 loaded bytes are cleared to 0 up to the end of the buffer.
    std::vector<std::uint8_t> out(16, 0xEE);
    LoadBytesFromBinaryParameters(mgr, 600, 10, out, 1);
    EXPECT_EQ(Hex(out), "EE 12 13 14 15 16 17 18 19 1A 1B 00 00 00 00 00");

    // A missing parameter: its bytes are skipped on storing and load as 0.
    delete mgr.Remove(601);
    StoreBytesInBinaryParameters(mgr, 600, 24, src, 0);
    // The gap does not shift the data: 602 still stands for bytes 16 to 23, which lie beyond the
    // 12 source bytes. Had it taken over 601's share it would hold 0x1B1A1918.
    EXPECT_EQ(mgr.GetIntValue(602, -1), 0);
    // Filled again, so that the zeros for the missing parameter must come from the load and not
    // from the previous result.
    std::fill(out.begin(), out.end(), 0xEE);
    LoadBytesFromBinaryParameters(mgr, 600, 10, out, 0);
    EXPECT_EQ(Hex(out), "10 11 12 13 14 15 16 17 00 00 00 00 00 00 00 00");

    // Reversed parameters number the bytes from the most significant.
    TParamMgr rev(true);
    AddBinaryParameters(rev, 700, 1, "Key", true, 0);
    StoreBytesInBinaryParameters(rev, 700, 2, std::vector<std::uint8_t>{0xAB, 0xCD}, 0);
    // Compared as unsigned because 0xAB in the top byte sets the sign bit of the 64-bit value.
    EXPECT_EQ(static_cast<std::uint64_t>(rev.GetIntValue(700, -1)), 0xABCD000000000000u);
}

namespace
{

// A settings block with the value of kind k, lane n at byte 4 + 80k + 8n.
std::vector<std::uint8_t> TransceiverBlock(bool big_endian,
                                           const std::function<std::int64_t(int, int)> &value)
{
    std::vector<std::uint8_t> block(TRANSCEIVER_BLOCK_SIZE, 0);
    for (int k = 0; k < 6; ++k)
        for (int n = 0; n < 10; ++n) {
            // As unsigned, a negative value keeps its two's complement bits: -2 is stored as FE
            // and seven FF bytes. The last byte written is 4 + 400 + 72 + 7 = 483, which fills the
            // 484-byte block.
            const auto v = static_cast<std::uint64_t>(value(k, n));
            for (int b = 0; b < 8; ++b)
                block[4 + 80 * k + 8 * n + b] =
                    static_cast<std::uint8_t>(v >> (8 * (big_endian ? 7 - b : b)));
        }
    return block;
}

// Distinct in-range values, negative for the two signed kinds.
std::int64_t Sample(int k, int n)
{
    // Falls with the lane, giving 4, 3, 2, 1 for the four lanes that the reading test has in mode
    // 4.
    if (k == 5)
        return 4 - n;
    return k == 2 || k == 3 ? -(n + k) : n + k;
}

} // namespace

TEST(TransceiverSettings, ReadFromTheModuleInBothOrders)
{
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        // The link order has to agree with the order the block is built in, otherwise the
        // eight-byte values would be read reversed.
        LinkOrder order(big);
        TParamMgr mgr(true);
        CreateCommonParameters(mgr, 4);
        // Switched on first, so that finding it off afterwards proves that the read cleared it.
        mgr.FindFromID(3872)->SetDisplayValue("On");
        auto block = TransceiverBlock(big, Sample);
        std::vector<std::uint32_t> asked;
        const bool ok = ReadTransceiverSettings(mgr, 4, [&](std::uint32_t id, std::span<std::uint8_t> buf) {
            asked.push_back(id);
            EXPECT_EQ(buf.size(), 484u);
            std::copy(block.begin(), block.end(), buf.begin());
            return true;
        });
        EXPECT_TRUE(ok);
        // A single request fetches the whole block; there is no request per kind or lane.
        EXPECT_EQ(asked, (std::vector<std::uint32_t>{12551}));
        for (int k = 0; k < 6; ++k) {
            // The fallback 99 is no sample value, so a missing parameter cannot pass as a read
            // one.
            for (int n = 0; n < 4; ++n)
                EXPECT_EQ(mgr.GetIntValue(TransceiverParamID(n, k), 99), Sample(k, n)) << k << n;
            EXPECT_FALSE(Find<TBoolParameter>(mgr, TrackingParamID(k))->BoolValue());
        }
    }
}

TEST(TransceiverSettings, FailuresReportFalse)
{
    TParamMgr mgr(true);
    CreateCommonParameters(mgr, 0);
    // Set to values that a read would change, to show that a refused request leaves the parameters
    // as they were.
    mgr.SetIntValue(256, 3);
    mgr.FindFromID(3872)->SetDisplayValue("On");
    EXPECT_FALSE(
        ReadTransceiverSettings(mgr, 0, [](std::uint32_t, std::span<std::uint8_t>) { return false; }));
    EXPECT_EQ(mgr.GetIntValue(256, -1), 3);
    EXPECT_TRUE(Find<TBoolParameter>(mgr, 3872)->BoolValue());
    EXPECT_FALSE(ReadTransceiverSettings(mgr, 0, nullptr));

    // Kind 1, lane 2 is beyond its range 0..31: the loop stops there.
    LinkOrder order(true);
    // The lambda takes kind before lane, the reverse of TransceiverParamID.
    auto block = TransceiverBlock(true, [](int k, int n) { return k == 1 && n == 2 ? 32 : 1; });
    EXPECT_FALSE(ReadTransceiverSettings(mgr, 0, [&](std::uint32_t, std::span<std::uint8_t> buf) {
        std::copy(block.begin(), block.end(), buf.begin());
        return true;
    }));
    // What was read before the stop stays: all of kind 0 and its tracking switch, then lanes 0 and
    // 1 of kind 1. Lane 2 of kind 1 and the whole of kind 2 are not reached and keep 0, so false
    // can mean a partly updated set.
    EXPECT_EQ(mgr.GetIntValue(256, -1), 1);
    EXPECT_FALSE(Find<TBoolParameter>(mgr, 3872)->BoolValue());
    EXPECT_EQ(mgr.GetIntValue(TransceiverParamID(1, 1), -1), 1);
    EXPECT_EQ(mgr.GetIntValue(TransceiverParamID(2, 1), -1), 0);
    EXPECT_EQ(mgr.GetIntValue(TransceiverParamID(0, 2), -1), 0);
}

TEST(LegacyListValue, RenumberedValues)
{
    auto list = [] {
        auto p = std::make_unique<TListParameter>(3888, "Pattern", std::vector<std::string>{}, 0, 4, 0);
        // Holds both the old and the new number of each renumbering, 54 with 80 and 115 with 121.
        // A shift that is missed or made by mistake thus selects a different item and does not
        // fall back to the default.
        for (int v : {0, 53, 54, 80, 115, 121})
            p->AddItem("Item " + std::to_string(v), v);
        // Index 1 is the item with value 53, so a fallback to the default differs from selecting
        // the first item.
        p->SetDefaultIndex(1);
        return p;
    };
    struct Case {
        int mode;
        const char *version;
        const char *bytes; // big-endian image
        int value;         // selected afterwards
    } cases[] = {
        {0, "1.00", "00 00 00 35", 53},  // below the threshold
        {0, "1.00", "00 00 00 36", 80},  // 54 + 26
        {4, "1.00", "00 00 00 36", 80},  // 40GbE is an Ethernet mode too
        {0, "1.01", "00 00 00 36", 54},  // another version: as stored
        {0, "1.00", "00 00 00 07", 53},  // no such item: the default
        {0, "1.00", "FF FF FF FF", 53},  // far beyond every item: the default
        {1, "1.00", "00 00 00 73", 121}, // 115 + 6
        {6, "1.00", "00 00 00 36", 54},  // below the OTN threshold
        {8, "1.00", "00 00 00 73", 121}, // OTU3e1 takes the other row
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.version + " " + c.bytes);
        auto p = list();
        LinkOrder order(true);
        TMemoryStream s(Bytes(c.bytes));
        LoadLegacyListValue(*p, s, c.mode, c.version);
        EXPECT_EQ(p->SelectedValue(), c.value);
        // Exactly four bytes are consumed, also when the value matches no item, so whatever
        // follows in a stream stays aligned.
        EXPECT_EQ(s.Position(), 4);
    }
    // In the module's other byte order the value is read the same way.
    {
        auto p = list();
        LinkOrder order(false);
        TMemoryStream s(Bytes("36 00 00 00"));
        LoadLegacyListValue(*p, s, 0, "1.00");
        EXPECT_EQ(p->SelectedValue(), 80);
    }
    // A no-frame mode reads the value as it stands, and refuses an unknown one.
    {
        auto p = list();
        LinkOrder order(true);
        TMemoryStream s(Bytes("00 00 00 36"));
        LoadLegacyListValue(*p, s, 2, "1.00");
        EXPECT_EQ(p->SelectedValue(), 54);
        // The same stored 7 that selects the default in mode 0 throws here, so callers loading for
        // a no-frame mode have to expect the exception.
        TMemoryStream bad(Bytes("00 00 00 07"));
        EXPECT_THROW(LoadLegacyListValue(*p, bad, 5, "1.00"), EParamListError);
    }
}
