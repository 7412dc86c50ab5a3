// The Ethernet measurement data: the item catalogue, the item forms, the
// six blocks as byte fixtures at the module's offsets in both byte orders,
// the period ring, the derived counters and their accumulation, the status
// translation and the GARP and ping records. The module link reads through a
// stand-in of the manager's AmIfReadMeasureData, defined here, that answers
// each block id from a fixture.
#include "engine/ChartCounters.h"
#include "engine/MeasData100G.h"

#include "framework/CommControl.h"
#include "framework/MeasControl.h"
#include "framework/ParamConv.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include "AmIf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace framework;
using namespace ethernet;

namespace
{

std::map<std::uint32_t, std::vector<std::uint8_t>> Blocks; // a missing id fails

} // namespace

// C linkage lets the engine's calls bind to this definition. The connection handle and the other
// unnamed arguments are ignored, which is why a control built without a connection will do; only
// the block id in the request selects the answer.
extern "C" int32_t AmIfReadMeasureData(HQVCONNECTION, uint32_t, uint32_t, const QVMEASUREREQUEST *request,
                                       uint32_t *, QVMEASURERESULT *result)
{
    // Looked up with find, not operator[], because the latter would insert an empty block for an
    // unknown id and turn a failing read into a successful one of zero bytes.
    const auto it = Blocks.find(request->dwItemID);
    if (it == Blocks.end())
        return 1005;
    // Bounded by the room the caller announced in dwSize, so a fixture larger than the caller's
    // buffer is cut instead of written past its end.
    std::memcpy(result->lpData, it->second.data(), std::min<std::size_t>(it->second.size(), result->dwSize));
    // Reports the fixture's own length, even when fewer bytes were copied. A block shortened with
    // pop_back is thereby seen as a short answer: the accumulated block then reports 2464 bytes
    // instead of 2465. It must come after the copy, which still needs the caller's size.
    result->dwSize = static_cast<uint32_t>(it->second.size());
    return 0;
}

namespace
{

// The value a count is expected to stop at when its unsigned 64-bit word does not fit the signed
// IntValue.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Reads whichever member ValueType says is in use, so a test can compare a derived counter without
// knowing whether it was computed as an integer or as a float.
long double NumericValueOf(const TCounterValue &v)
{
    return v.ValueType == cvFixed ? static_cast<long double>(v.IntValue) : v.FloatValue;
}

// A block being written at the module's offsets, in its byte order.
class TBlock
{
  public:
    // The bytes start as zero, so an item that is not written has flag byte 0 and decodes as not
    // valid. PutBlocks relies on this for the items it leaves out.
    TBlock(std::size_t size, bool big) : FData(size, 0), FBig(big) {}
    // Writes the low `size` bytes of value starting at `at` and returns the block, so that writes
    // can be chained. The access through at() throws on an offset outside the block, so a wrong
    // offset fails the test instead of damaging memory.
    TBlock &Word(std::size_t at, std::uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i) {
            // The shift picks the byte of value that belongs at position i. For 0x0102 in two
            // bytes, big order shifts by 8 then 0 and writes 01 02; little order shifts by 0 then
            // 8 and writes 02 01.
            const int shift = FBig ? 8 * (size - 1 - i) : 8 * i;
            FData.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> shift);
        }
        return *this;
    }
    // A 9-byte item; `n` items of 9 bytes in, when it is a list.
    TBlock &Item(std::size_t at, std::uint64_t value, std::uint8_t flag = 1)
    {
        // The flag is a single byte in front of the word and so has no byte order. Bit 0 means
        // valid and bit 1 overflow: 3 sets both, and 2 is an overflow without validity.
        FData.at(at) = flag;
        return Word(at + 1, value, 8);
    }
    // The 5-byte form: a flag byte and a 32-bit word. Lists of these advance by 5 bytes, not by 9.
    TBlock &Short(std::size_t at, std::uint32_t value, std::uint8_t flag = 1)
    {
        FData.at(at) = flag;
        return Word(at + 1, value, 4);
    }
    // Returns a copy, so a block may be built and read in one expression on a temporary TBlock. A
    // pointer taken from the returned vector is good only until the end of that expression.
    std::vector<std::uint8_t> Bytes() const { return FData; }

  private:
    std::vector<std::uint8_t> FData;
    bool FBig;
};

// A time word: minutes, seconds, ms, us, ns, sign (1 positive).
std::uint64_t TimeWord(unsigned min, unsigned s, unsigned ms, unsigned us, unsigned ns, bool positive)
{
    // Three fields of 10 bits for ns, us and ms, two of 6 bits for seconds and minutes, then the
    // sign at bit 42. The fields are not masked, so a value above 1023 or 63 would spill into the
    // next one. The casts come before the shifts because minutes and sign lie beyond 32 bits.
    // TimeWord(0, 0, 0, 3, 7, true) stands for 3007 ns.
    return static_cast<std::uint64_t>(ns) | static_cast<std::uint64_t>(us) << 10 |
           static_cast<std::uint64_t>(ms) << 20 | static_cast<std::uint64_t>(s) << 30 |
           static_cast<std::uint64_t>(min) << 36 | static_cast<std::uint64_t>(positive ? 1 : 0) << 42;
}

// Offsets of the parts of the two counter blocks.
struct TCounterOffsets {
    // `size` is the length of the whole block and the others are byte offsets from its start.
    // `list` is where the single counters begin, after 8 header bytes and three lane counters of
    // 20 items: 8 + 60 * 9 = 548.
    std::size_t size, list, dist, testFrame, testFrameOther, testBytes, testBytesOther, sequence, latency,
        latencyOther, traffic;
};
// The list holds 34 items here, (854 - 548) / 9, and 33 in the accumulated block, so the parts
// after it lie 9 bytes apart between the two, up to the latencies. There the accumulated block
// carries two values per flow (32 items) against one here (16 items), which moves its remaining
// parts back by a further 144 bytes.
constexpr TCounterOffsets kCur{2330, 548, 854, 1142, 1430, 1448, 1736, 1754, 1916, 2060, 2078};
constexpr TCounterOffsets kAcc{2465, 548, 845, 1133, 1421, 1439, 1727, 1745, 1907, 2195, 2213};

// A counter block whose every item is valid and has a value telling where
// it is: side base + position of the 9-byte item in the block.
std::vector<std::uint8_t> CounterBlock(const TCounterOffsets &o, bool big, std::uint16_t update,
                                       std::uint32_t seconds, std::uint64_t base)
{
    // The size decides which of the two layouts is built, and the writes below stay inside it.
    TBlock b(o.size, big);
    // The 8-byte header: the update word at 2 tells whether the block brings new data (0 means
    // none), and the elapsed seconds are at 4.
    b.Word(0, 0xABCD, 2).Word(2, update, 2).Word(4, seconds, 4);
    // Items follow the header without gaps, so their offsets are 8 plus a multiple of 9. The
    // current block takes 258 of them and the accumulated one 273, both ending exactly at the
    // block's end.
    for (std::size_t at = 8; at + 9 <= o.size; at += 9)
        b.Item(at, base + at);
    // The latencies are time items, the reserved items stay zero.
    for (std::size_t at = o.latency; at < o.latencyOther + (o.size == kCur.size ? 9 : 18); at += 9)
        b.Item(at, TimeWord(0, 0, 0, static_cast<unsigned>((at - o.latency) / 9), 7, true));
    return b.Bytes();
}

// The value CounterBlock gives the item at `at`.
std::int64_t At(std::uint64_t base, std::size_t at)
{
    // Must stay the same formula as in CounterBlock. With base 100, the Tx good frames of the
    // current block at 548 + 8 * 9 = 620 give 720.
    return static_cast<std::int64_t>(base + at);
}

// Shortens the counter reads of the tests. `place` is the lane, bucket or flow and is 0 for a
// single counter; `past` counts periods back from the newest, which is 0.
TCounterValue Value(TMeasData100G &data, TCounterDataType side, TCounterIndex index, int place = 0,
                    int past = 0)
{
    return data.GetCounterValue(side, index, place, past, true);
}

// Blocks and the swap setting are global and outlive a test object, so the fixture puts both into
// a known state before and after a test. Otherwise the result of a test would depend on which one
// ran before it.
class MeasData100G : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Blocks.clear();
        // Swapping on goes with blocks built in big order. Tests that run both orders pass the
        // same `big` to SetNeedSwap and to the block builders; if the two disagreed, the words
        // would be read reversed.
        SetNeedSwap(true);
    }
    void TearDown() override
    {
        // Repeated here because the tests over both orders end on the little one and leave
        // swapping off.
        Blocks.clear();
        SetNeedSwap(true);
    }
    void Tick(TMeasData100G &data)
    {
        TCommControl comm(nullptr);
        data.ReadData(comm, {});
    }
    // The startup mode fixes the lane count and the line rate of the object. Mode 0 gives 20
    // lanes, and modes 4 and 5, used further down, give 4.
    std::unique_ptr<TMeasData100G> Make(std::int32_t startupMode = 0)
    {
        return std::make_unique<TMeasData100G>(startupMode);
    }
};

// ---- the catalogue --------------------------------------------------------------------

TEST(MeasData100GCatalogue, TablesHoldTheItemsAndTheirRules)
{
    // Mnemonics find one item each; hidden items have none or are not
    // searchable by an empty text.
    std::set<std::string> mnemonics;
    // Counted by hand from the flags, to be compared with the number of counters ChartableCounters
    // returns in a later test.
    int shown = 0;
    for (const TCounterItemInfo &item : kCounterItems) {
        if (!item.Mnemonic.empty()) {
            // insert() reports false in `second` for a text already in the set, so a mnemonic used
            // twice fails here with its name. A search by mnemonic could otherwise reach only one
            // of the two items.
            EXPECT_TRUE(mnemonics.insert(std::string(item.Mnemonic)).second) << item.Mnemonic;
        }
        // Every rate counter is a ratio shown as exponent, computed by the plug-in.
        if (item.Flags.Contains(ciRateCounter)) {
            // The check goes one way only. An item may have this format without the flag, as the
            // hidden invalid block rate in the rows below does.
            EXPECT_EQ(item.Format, cfExp) << item.Name;
            EXPECT_EQ(item.StatType, csCustom) << item.Name;
            EXPECT_EQ(item.MinValue, 1e-18L) << item.Name;
        }
        shown += item.Flags.Contains(ciNoChart) ? 0 : 1;
    }
    // Of the 103 counters, 91 have a mnemonic; the other 12 cannot be found by text.
    EXPECT_EQ(mnemonics.size(), 91u);
    EXPECT_EQ(shown, 86);

    // The expected rules of one catalogue item. The rows are samples chosen to cover the different
    // formats, limits, statistic types and flag sets, not a copy of the table.
    struct Row {
        int index;
        const char *name, *unit, *mnemonic, *category;
        TCounterFormat format;
        int precision;
        long double min, max;
        TCounterStatType stat;
        TCounterInfoFlags flags;
    };
    // Stands for no upper limit, as for the load in percent. The plain counts end at
    // 9223372036854775806, one below the largest signed 64-bit value.
    constexpr long double largest = std::numeric_limits<long double>::max();
    const Row rows[] = {
        {ciInvalidSh,
         "Invalid Sync Header",
         "block",
         "ISH",
         "PCS Counter",
         cfFixed,
         0,
         0,
         9223372036854775806.0L,
         csAccum,
         {ciError}},
        {ciTxRatePerc,
         "Tx Rate (%)",
         "%",
         "TRATE",
         "Counter (Tx)",
         cfFixed,
         4,
         0,
         largest,
         csCustom,
         {ciNoAccum}},
        {ciTxErrorBytes,
         "Tx Errored Bytes",
         "byte",
         "TEBYTE",
         "Counter (Tx)",
         cfFixed,
         0,
         0,
         9223372036854775806.0L,
         csAccum,
         {ciNoCurrent, ciTxError}},
        {ciTxDummy2,
         "(none)",
         "",
         "",
         "",
         cfFixed,
         0,
         0,
         0,
         csAccum,
         {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}},
        {ciTotalFrameLoss,
         "Tx-Rx",
         "frame",
         "TXRX",
         "Counter (Rx)",
         cfFixed,
         0,
         0,
         9223372036854775806.0L,
         csCustom,
         {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog, ciNoCurrent}},
        {ciPatSyncLoss,
         "Pattern Sync Loss",
         "s",
         "PSLOSS",
         "Counter (Rx)",
         cfFixed,
         6,
         0,
         9223372036854775806.0L,
         csAccum,
         {ciError, ciRoundUp}},
        {ciPrbsBitRate,
         "Bit Errors (Rate)",
         "rate",
         "BER_RATE",
         "Counter (Rx)",
         cfExp,
         2,
         1e-18L,
         1e18L,
         csCustom,
         {ciError, ciRateCounter}},
        {ciInvalidBlockRate,
         "Invalid Block (Rate)",
         "block",
         "IBLOCK_RATE",
         "PCS Counter",
         cfExp,
         2,
         1e-18L,
         1e18L,
         csCustom,
         {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}},
        {ciLatencyMax,
         "Maximum Latency",
         "us",
         "LAT_MAX",
         "Counter (Rx)",
         cfFixed,
         3,
         -59999999.999L,
         59999999.999L,
         csSampling,
         {ciNoCurrent}},
        {ciLatencyMinOther,
         "Minimum Latency (Other)",
         "us",
         "LAT_MIN_O",
         "Counter (Rx)",
         cfFixed,
         3,
         -59999999.999L,
         59999999.999L,
         csSampling,
         {ciNoCurrent}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The enumerator is used directly as the array index, so the table must stay in the order
        // of the enumeration. An item inserted in only one of them shows up here as a wrong name.
        const TCounterItemInfo &item = kCounterItems[static_cast<std::size_t>(r.index)];
        EXPECT_EQ(item.Name, r.name);
        EXPECT_EQ(item.UnitName, r.unit);
        EXPECT_EQ(item.Mnemonic, r.mnemonic);
        EXPECT_EQ(item.Category, r.category);
        EXPECT_EQ(item.Format, r.format);
        EXPECT_EQ(item.Precision, r.precision);
        EXPECT_EQ(item.MinValue, r.min);
        EXPECT_EQ(item.MaxValue, r.max);
        EXPECT_EQ(item.StatType, r.stat);
        // Comparing the bits checks the whole set, so a flag too many fails as well as a missing
        // one.
        EXPECT_EQ(item.Flags.Bits(), r.flags.Bits());
    }

    // Samples from the monitor and status tables, which are indexed by their own enumerations in
    // the same way.
    EXPECT_EQ(kMonitorItems[miRelSkew].MaxValue, 819.2L);
    EXPECT_EQ(kMonitorItems[miTxFrequencyDiff].MinValue, -200);
    EXPECT_EQ(kMonitorItems[miTxDuration].Precision, 9);
    EXPECT_TRUE(kMonitorItems[miTimeStampNS].Flags.Contains(ciNoChart));
    EXPECT_EQ(kStatusItems[siAlignment].Mnemonic, "ALIGNMENT");
    EXPECT_EQ(kStatusItems[siHiBer].Logic, slNegative);
    EXPECT_EQ(kStatusItems[siPing].Logic, slPositive);
}

TEST(MeasData100GCatalogue, SlotsCoverEachSideOnce)
{
    // Notes for each slot of a side which counter claims it. Two counters on one slot would
    // overwrite each other's values, and a slot without an owner would mean that the slot count
    // and the layout have drifted apart.
    std::vector<int> owner(kCounterSlots, -1);
    for (int i = 0; i < kCounterCount; ++i) {
        const auto index = static_cast<TCounterIndex>(i);
        for (int k = 0; k < CounterPlaces(index); ++k) {
            const int slot = CounterSlot(index) + k;
            // These are assertions, not expectations, because a slot outside the range would index
            // past the vector in the next steps.
            ASSERT_GE(slot, 0);
            ASSERT_LT(slot, kCounterSlots);
            EXPECT_EQ(owner[static_cast<std::size_t>(slot)], -1) << "slot " << slot;
            owner[static_cast<std::size_t>(slot)] = i;
        }
    }
    // Together with the check for a second owner this proves that the counters fill the record
    // exactly, without overlap and without gaps.
    EXPECT_EQ(std::count(owner.begin(), owner.end(), -1), 0);
    // The boundaries of the record.
    EXPECT_EQ(CounterSlot(ciInvalidBlock), 60);
    // The distances between these starts are the widths of the groups: 133 to 165 is four
    // distributions of 8 buckets, 165 to 325 is 160 slots of 16-flow counters, and 334 to 394 is
    // three rates of 20 lanes. Adding or moving a counter shifts what follows it.
    EXPECT_EQ(CounterSlot(ciTxFrameDist), 133);
    EXPECT_EQ(CounterSlot(ciTxTestFrame), 165);
    EXPECT_EQ(CounterSlot(ciTxTestFrameOther), 325);
    EXPECT_EQ(CounterSlot(ciInvalidShRate), 334);
    EXPECT_EQ(CounterSlot(ciInvalidBlockRate), 394);
    // Two lane monitors of 20 slots and eight single ones come before the duration: 2 * 20 + 8 =
    // 48. For the ping status it is three lane items and eight single ones: 3 * 20 + 8 = 68.
    EXPECT_EQ(MonitorSlot(miTxDuration), 48);
    EXPECT_EQ(StatusSlot(siPing), 68);
}

TEST(MeasData100GCatalogue, ChartItemsAreTheChartableCounters)
{
    const std::vector<TChartCounter> chart = ChartableCounters();
    // The same 86 as counted from the flags in the table test. It is an assertion because front()
    // and back() must not be called on an empty list.
    ASSERT_EQ(chart.size(), 86u);
    EXPECT_EQ(chart.front().Name, "Invalid Sync Header");
    EXPECT_EQ(chart.front().Id, ciInvalidSh);
    EXPECT_EQ(chart.back().Name, "Minimum Latency (Other)");
    EXPECT_EQ(chart.back().Id, ciLatencyMinOther);
    // Hidden items must not reach the chart, and an Id must lead back to the catalogue entry of
    // the same name, since it is the catalogue index.
    for (const TChartCounter &c : chart) {
        EXPECT_NE(c.Id, ciTotalFrameLoss);
        EXPECT_NE(c.Id, ciInvalidBlockRate);
        EXPECT_NE(c.Id, ciTxTestBytes);
        EXPECT_EQ(c.Name, kCounterItems[static_cast<std::size_t>(c.Id)].Name);
    }
    // The list keeps catalogue order, so the ids rise.
    EXPECT_TRUE(std::is_sorted(chart.begin(), chart.end(),
                               [](const TChartCounter &a, const TChartCounter &b) { return a.Id < b.Id; }));
    const std::array<std::int32_t, 3> defaults = DefaultChartCounters();
    EXPECT_EQ(defaults, (std::array<std::int32_t, 3>{ciTxGoodFrames, ciRxGoodFrames, ciRxErrorFrames}));
}

// ---- item forms ---------------------------------------------------------------------------

TEST(MeasData100GItems, CounterShortAndTimeItemsInBothOrders)
{
    // One item to encode and the value expected back. `form` selects both the TBlock writer and
    // the decoder.
    struct Case {
        const char *what;
        int form; // 0 counter, 1 short, 2 time
        std::uint8_t flag;
        std::uint64_t word;
        TCounterValueFlags flags;
        std::int64_t value;
    };
    // The number is decoded even when the valid bit is clear, so "not valid" still expects 55. A
    // count above the signed range is held at kMax and gains the overflow flag although its flag
    // byte is only 1. A time becomes whole nanoseconds: 1 min 2 s is 62 s, so 62003004005. Its
    // fields are not checked for range, and 1023 ms simply carries over into the seconds.
    const Case cases[] = {
        {"valid count", 0, 1, 1234567890123ull, {cvValid}, 1234567890123},
        {"not valid", 0, 0, 55, {}, 55},
        {"overflow flag", 0, 3, 7, {cvValid, cvOverflow}, 7},
        {"largest signed", 0, 1, 0x7FFFFFFFFFFFFFFFull, {cvValid}, kMax},
        {"above the signed range", 0, 1, 0x8000000000000000ull, {cvValid, cvOverflow}, kMax},
        {"all ones", 0, 1, 0xFFFFFFFFFFFFFFFFull, {cvValid, cvOverflow}, kMax},
        {"short", 1, 1, 0xFFFFFFFFull, {cvValid}, 0xFFFFFFFF},
        {"short overflow", 1, 2, 9, {cvOverflow}, 9},
        {"1 min 2 s 3 ms 4 us 5 ns", 2, 1, TimeWord(1, 2, 3, 4, 5, true), {cvValid}, 62003004005},
        {"negative with sign bit 0", 2, 1, TimeWord(1, 2, 3, 4, 5, false), {cvValid}, -62003004005},
        {"largest time",
         2,
         1,
         TimeWord(63, 63, 1023, 1023, 1023, true),
         {cvValid},
         ((((63LL * 60 + 63) * 1000 + 1023) * 1000 + 1023) * 1000 + 1023)},
    };
    // The decoders take the byte order as an argument, so this test needs neither the fixture nor
    // the global swap setting.
    for (bool big : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (big ? " big" : " little"));
            TBlock b(9, big);
            // The comma operator writes the item first and then decodes it. The vector from
            // Bytes() is a temporary that lives until the whole initialiser is done, so the
            // pointer is valid during the decoder's call.
            const TCounterValue v =
                c.form == 1   ? (b.Short(0, static_cast<std::uint32_t>(c.word), c.flag),
                               DecodeShortItem(b.Bytes().data(), big))
                : c.form == 0 ? (b.Item(0, c.word, c.flag), DecodeCounterItem(b.Bytes().data(), big))
                              : (b.Item(0, c.word, c.flag), DecodeTimeItem(b.Bytes().data(), big));
            EXPECT_EQ(v.Flags.Bits(), c.flags.Bits());
            // The three forms deliver integers; a time is not turned into a float here.
            EXPECT_EQ(v.ValueType, cvFixed);
            EXPECT_EQ(v.IntValue, c.value);
        }
    }
}

// ---- the counter blocks -------------------------------------------------------------------

// Where the Part's layout puts some items, and the value the fixture gives
// them; lane, bucket and flow items at their first and last place.
struct Placed {
    // Shown in the trace when a check fails.
    const char *what;
    // The counter and its place, which must lead to the same item as the offsets below.
    TCounterIndex index;
    int place;
    std::size_t curAt; // 0: not in block 0x3000
    std::size_t accAt; // 0: not in block 0x3001
    bool testFrame;    // stored only without Frame BERT
};

// The two layouts are not a plain shift of each other. Tx good bytes is item 6 of the list in one
// block and item 5 in the other, but Tx FCS is item 9 against item 12, and the Tx rate exists in
// the current block only. Of two lists that follow each other, the last item is 31 steps in: Rx
// flow 15 comes after the 16 Tx flows.
const Placed kPlaced[] = {
    {"ISH lane 0", ciInvalidSh, 0, 8, 8, false},
    {"ISH lane 19", ciInvalidSh, 19, 8 + 19 * 9, 8 + 19 * 9, false},
    {"IAM lane 0", ciAlignMarker, 0, 188, 188, false},
    {"BIP lane 19", ciBipErr, 19, 368 + 19 * 9, 368 + 19 * 9, false},
    {"invalid block", ciInvalidBlock, 0, 548, 548, false},
    {"Tx rate", ciTxRateBps, 0, 548 + 5 * 9, 0, false},
    {"Tx good bytes", ciTxGoodBytes, 0, 548 + 6 * 9, 548 + 5 * 9, false},
    {"Tx FCS", ciTxFcsError, 0, 548 + 9 * 9, 548 + 12 * 9, false},
    {"Tx fragment", ciTxFragment, 0, 548 + 13 * 9, 548 + 11 * 9, false},
    {"Rx good frames", ciRxGoodFrames, 0, 548 + 17 * 9, 548 + 16 * 9, false},
    {"PRBS count", ciPrbsBitCount, 0, 548 + 23 * 9, 548 + 22 * 9, false},
    {"trigger", ciTriggerCond, 0, 548 + 32 * 9, 548 + 31 * 9, false},
    {"Tx frame size bucket 0", ciTxFrameDist, 0, 854, 845, false},
    {"Rx gap size bucket 7", ciRxGapDist, 7, 854 + 31 * 9, 845 + 31 * 9, false},
    {"Tx test frame flow 0", ciTxTestFrame, 0, 1142, 1133, true},
    {"Rx test frame flow 15", ciRxTestFrame, 15, 1142 + 31 * 9, 1133 + 31 * 9, true},
    {"Rx test frame other", ciRxTestFrameOther, 0, 1439, 1430, true},
    {"Tx test bytes flow 1", ciTxTestBytes, 1, 1457, 1448, true},
    {"Rx test bytes other", ciRxTestBytesOther, 0, 1745, 1736, true},
    {"sequence flow 15", ciSequenceErr, 15, 1754 + 15 * 9, 1745 + 15 * 9, true},
    {"Tx broadcast bytes", ciTxBcastBytes, 0, 2078, 2213, false},
    {"Rx PINGv6 reply", ciRxV6PingReply, 0, 2078 + 27 * 9, 2213 + 27 * 9, false},
};

TEST_F(MeasData100G, CounterBlocksAtTheirOffsetsInBothOrders)
{
    // The bases are far enough apart that a value names both its block and its offset. Tx good
    // bytes must read 1000602 on the current side and 5000593 on the accumulated one, so a mix-up
    // of sides or a shift by one item shows in the number.
    constexpr std::uint64_t cur = 1000000, acc = 5000000;
    for (bool big : {true, false}) {
        for (bool bert : {false, true}) {
            SCOPED_TRACE(std::string(big ? "big" : "little") + (bert ? ", Frame BERT" : ""));
            SetNeedSwap(big);
            Blocks[kBlockCurrentCounters] = CounterBlock(kCur, big, 1, 17, cur);
            Blocks[kBlockAccumCounters] = CounterBlock(kAcc, big, 1, 42, acc);
            auto data = Make();
            // Set before the tick, because it decides which items the read stores: the PRBS
            // counters when it is on, the test frame counters when it is off.
            data->Condition.HasBitError = bert;
            Tick(*data);
            std::int64_t secs = 0;
            EXPECT_TRUE(data->GetElapsedTime(mfCounter, secs, 0, true));
            EXPECT_EQ(secs, 42); // the accumulated block comes last
            EXPECT_TRUE(data->Period(data->DataIndex()).Updated);
            // The same table serves the runs with and without Frame BERT; only the expectation
            // changes.
            for (const Placed &p : kPlaced) {
                SCOPED_TRACE(p.what);
                // With Frame BERT on, the blocks still contain the test frame items with valid
                // flags, yet they must not appear in the period.
                const bool stored = !p.testFrame || !bert;
                const bool prbs = p.index == ciPrbsBitCount;
                // Walks over the two sides with the offset and base that belong to each, so one
                // body checks both.
                for (const auto &[side, at, base] :
                     {std::tuple{cdCurrent, p.curAt, cur}, std::tuple{cdAccumulated, p.accAt, acc}}) {
                    const TCounterValue v = Value(*data, side, p.index, p.place);
                    // Three reasons for an invalid value: the block of this side has no such item,
                    // a test frame item was read under Frame BERT, or a PRBS count was read
                    // without it.
                    if (at == 0 || !stored || (prbs && !bert)) {
                        EXPECT_FALSE(v.Flags.Contains(cvValid)) << side;
                    } else {
                        EXPECT_TRUE(IsValidCounter(v)) << side;
                        EXPECT_EQ(v.IntValue, At(base, at)) << side;
                    }
                }
            }
            // The latencies (time items, flow n worth n us + 7 ns) are the same
            // on both sides, whichever block carries them.
            for (TCounterDataType side : {cdCurrent, cdAccumulated}) {
                // The latest latency comes from the current block, the largest and smallest from
                // the accumulated one. Each must be readable on either side.
                const TCounterValue curLat = Value(*data, side, ciLatencyCur, 3);
                const TCounterValue maxLat = Value(*data, side, ciLatencyMax, 3);
                const TCounterValue minLat = Value(*data, side, ciLatencyMin, 3);
                const TCounterValue otherMin = Value(*data, side, ciLatencyMinOther);
                EXPECT_EQ(curLat.Flags.Contains(cvValid), !bert);
                if (!bert) {
                    // Flow 3 is the fourth item of its part: 3 us + 7 ns.
                    EXPECT_EQ(curLat.IntValue, 3007);
                    EXPECT_EQ(maxLat.IntValue, 3007);
                    // The minima follow the 16 maxima, so flow 3 is item 16 + 3 = 19 and reads 19
                    // us + 7 ns.
                    EXPECT_EQ(minLat.IntValue, 19007);
                    EXPECT_EQ(Value(*data, side, ciLatencyCurOther).IntValue, 16007);
                    // Item 33 of the accumulated latency part: 32 flow items, then the other
                    // maximum, then the other minimum.
                    EXPECT_EQ(otherMin.IntValue, 33007);
                } else {
                    EXPECT_FALSE(otherMin.Flags.Contains(cvValid));
                    // A bit rate derived from test frame bytes has no valid operand under Frame
                    // BERT and must be invalid as well.
                    EXPECT_FALSE(Value(*data, side, ciTxTestBps, 0).Flags.Contains(cvValid));
                }
            }
            // With Frame BERT on the PRBS counters count, with it off the test frames.
            EXPECT_EQ(Value(*data, cdCurrent, ciPatSyncLoss).Flags.Contains(cvValid), bert);
            // The derived rate follows its count: without Frame BERT there is nothing to divide.
            EXPECT_EQ(Value(*data, cdCurrent, ciPrbsBitRate).Flags.Contains(cvValid), bert);
            EXPECT_EQ(Value(*data, cdAccumulated, ciTxTestBpsOther).Flags.Contains(cvValid), !bert);
        }
    }
}

TEST_F(MeasData100G, FailedOrShortReadsClearWhatTheyCarry)
{
    // A good first tick is needed, since values that were never valid would prove nothing about
    // clearing.
    Blocks[kBlockCurrentCounters] = CounterBlock(kCur, true, 1, 5, 100);
    Blocks[kBlockAccumCounters] = CounterBlock(kAcc, true, 1, 5, 100);
    auto data = Make();
    Tick(*data);
    ASSERT_TRUE(IsValidCounter(Value(*data, cdCurrent, ciTxGoodFrames)));

    // The current block fails, the accumulated one answers a byte short.
    Blocks.erase(kBlockCurrentCounters);
    // One missing byte is enough to reject the whole block; the items that did arrive are not
    // used.
    Blocks[kBlockAccumCounters].pop_back();
    Tick(*data);
    // Checks a single counter, a lane counter and a derived sum, which must not survive from the
    // period before.
    for (TCounterDataType side : {cdCurrent, cdAccumulated}) {
        EXPECT_FALSE(Value(*data, side, ciTxGoodFrames).Flags.Contains(cvValid));
        EXPECT_FALSE(Value(*data, side, ciBipErr, 4).Flags.Contains(cvValid));
        EXPECT_FALSE(Value(*data, side, ciTxErrorFrames).Flags.Contains(cvValid));
    }
    EXPECT_FALSE(data->Period(data->DataIndex()).Updated);
    // Neither the monitor nor the status block has a fixture in this test, so their reads fail too
    // and must leave invalid values, not zeros marked valid.
    EXPECT_FALSE(data->GetMonitorValue(miRelSkew, 0, 0, true).Flags.Contains(cvValid));
    EXPECT_EQ(data->GetStatusValue(siLinkStatus, 0, 0, true).Value, svInvalid);
    // The previous period keeps its values.
    EXPECT_TRUE(IsValidCounter(Value(*data, cdCurrent, ciTxGoodFrames, 0, 1)));
}

TEST_F(MeasData100G, ReusedRingEntryKeepsNothingOfItsOldPeriod)
{
    Blocks[kBlockCurrentCounters] = CounterBlock(kCur, true, 1, 5, 100);
    Blocks[kBlockAccumCounters] = CounterBlock(kAcc, true, 1, 5, 100);
    auto data = Make();
    // The ring has to be full. Before that, a tick would use an entry that never held data, and
    // leftovers could not show.
    for (int i = 0; i < kMeasHistorySize; ++i)
        Tick(*data);
    ASSERT_TRUE(IsValidCounter(Value(*data, cdAccumulated, ciLatencyCur, 0)));
    // The next tick overwrites the oldest entry; without the current block
    // its current latency (kept on the accumulated side too) is gone.
    Blocks.erase(kBlockCurrentCounters);
    // Only the current block is gone. The accumulated one still answers, so the maximum latency
    // below is fresh while the latest latency has no source.
    Tick(*data);
    // The count stays at the ring's size once old entries are being replaced.
    EXPECT_EQ(data->DataCount(), kMeasHistorySize);
    EXPECT_FALSE(Value(*data, cdAccumulated, ciLatencyCur, 0).Flags.Contains(cvValid));
    EXPECT_FALSE(Value(*data, cdAccumulated, ciLatencyCurOther).Flags.Contains(cvValid));
    EXPECT_TRUE(IsValidCounter(Value(*data, cdAccumulated, ciLatencyMax, 0)));
}

TEST_F(MeasData100G, UpdateWordZeroRepeatsThePreviousPeriodNotUpdated)
{
    // Four ticks follow: one without data, a fresh one, a repeat and another fresh one. The later
    // checks count back from the last, so `past` 1 is the repeat, 2 the first fresh period and 3
    // the empty one.
    auto data = Make();
    // First tick without new data: nothing to repeat.
    Blocks[kBlockCurrentCounters] = CounterBlock(kCur, true, 0, 9, 100);
    Blocks[kBlockAccumCounters] = CounterBlock(kAcc, true, 0, 9, 100);
    Tick(*data);
    EXPECT_FALSE(Value(*data, cdCurrent, ciTxGoodFrames).Flags.Contains(cvValid));
    std::int64_t secs = -1;
    // The call succeeds with 0 seconds. The 9 seconds in the header are ignored because the update
    // word says the block is not new.
    EXPECT_TRUE(data->GetElapsedTime(mfCounter, secs, 0, true));
    EXPECT_EQ(secs, 0);

    // A fresh tick, then one without new data.
    Blocks[kBlockCurrentCounters] = CounterBlock(kCur, true, 1, 3, 100);
    // Different bases on the two sides, so a repeat that copied one side to both would be noticed.
    Blocks[kBlockAccumCounters] = CounterBlock(kAcc, true, 1, 3, 500);
    Tick(*data);
    // Base 900 and 99 seconds are a trap: if either shows up below, the content of a block without
    // new data was used.
    Blocks[kBlockCurrentCounters] = CounterBlock(kCur, true, 0, 99, 900);
    Blocks[kBlockAccumCounters] = CounterBlock(kAcc, true, 0, 99, 900);
    Tick(*data);
    const TCounterValue repeated = Value(*data, cdCurrent, ciTxGoodFrames);
    EXPECT_TRUE(IsValidCounter(repeated));
    // The fresh tick's value, 100 + 620 = 720, and on the accumulated side 500 + 611 = 1111.
    EXPECT_EQ(repeated.IntValue, At(100, 548 + 8 * 9));
    EXPECT_EQ(Value(*data, cdAccumulated, ciTxGoodFrames).IntValue, At(500, 548 + 7 * 9));
    // Repeated values are valid to read, but the period is marked as not updated. UpdateStatus
    // stops the counter on such a period.
    EXPECT_FALSE(data->Period(data->DataIndex()).Updated);
    EXPECT_TRUE(data->GetElapsedTime(mfCounter, secs, 0, true));
    EXPECT_EQ(secs, 3);

    // Once it is past, that period's current side reads as invalid; the
    // accumulated side and an updated period stay valid.
    Blocks[kBlockCurrentCounters] = CounterBlock(kCur, true, 1, 4, 100);
    Blocks[kBlockAccumCounters] = CounterBlock(kAcc, true, 1, 4, 500);
    // Moves the repeated period from newest to past. If its current side still read as valid
    // there, the history would show the counts of one second twice.
    Tick(*data);
    EXPECT_FALSE(Value(*data, cdCurrent, ciTxGoodFrames, 0, 1).Flags.Contains(cvValid));
    EXPECT_TRUE(IsValidCounter(Value(*data, cdAccumulated, ciTxGoodFrames, 0, 1)));
    EXPECT_TRUE(IsValidCounter(Value(*data, cdCurrent, ciTxGoodFrames, 0, 2)));
    // A period that does not exist.
    EXPECT_FALSE(Value(*data, cdCurrent, ciTxGoodFrames, 0, 4).Flags.Contains(cvValid));
    // A period that is not there still gives true with 0 seconds, whereas a function without an
    // elapsed time of its own gives false, as the stream function does below.
    EXPECT_TRUE(data->GetElapsedTime(mfCounter, secs, 4, true));
    EXPECT_EQ(secs, 0);
    EXPECT_FALSE(data->GetElapsedTime(mfStream, secs, 0, true));
}

// ---- derived counters ----------------------------------------------------------------------

// Both counter blocks with every item invalid but the ones given.
struct TItems {
    // Byte offset in the block, mapped to the value and flag byte of the item there. An offset
    // must be the start of an item in that block's own layout.
    std::map<std::size_t, std::pair<std::uint64_t, std::uint8_t>> cur, acc;
};

void PutBlocks(const TItems &items, bool big, std::uint32_t seconds)
{
    // Both blocks are rebuilt from zero, so nothing remains from an earlier call.
    TBlock c(kCur.size, big), a(kAcc.size, big);
    // Update word 1 marks the blocks as new data; with 0 the items would be ignored in favour of
    // the previous period.
    c.Word(2, 1, 2).Word(4, seconds, 4);
    a.Word(2, 1, 2).Word(4, seconds, 4);
    for (const auto &[at, v] : items.cur)
        c.Item(at, v.first, v.second);
    for (const auto &[at, v] : items.acc)
        a.Item(at, v.first, v.second);
    // Replaces the two counter blocks only. Monitor and status fixtures set by the test stay as
    // they are.
    Blocks[kBlockCurrentCounters] = c.Bytes();
    Blocks[kBlockAccumCounters] = a.Bytes();
}

TEST_F(MeasData100G, DerivedCountersOnEachSide)
{
    // Both lists start at the same offset, but the item numbers after it differ from block to
    // block; two names keep them apart.
    const std::size_t listA = 548, listB = 548;
    TItems items;
    // Current side: 1.25e9 good bytes and no frames in a second; errors.
    items.cur[listA + 6 * 9] = {1250000000, 1}; // Tx good bytes
    // Zero frames but valid: the load calculation needs the frame count, and with 0 it is the
    // bytes alone that count. 1.25e9 bytes are 1e10 bits, or 10 % of 100 Gbit/s.
    items.cur[listA + 8 * 9] = {0, 1};          // Tx good frames
    items.cur[listA + 15 * 9] = {625000000, 1}; // Rx good bytes
    // Two frames add 20 bytes each of line time, the 40 in the expected Rx load.
    items.cur[listA + 17 * 9] = {2, 1};         // Rx good frames
    // The five Tx error counts are 9, 10, 11, 12 and 13, which the sum of errored frames must
    // bring to 55.
    for (int i = 9; i <= 13; ++i)
        items.cur[listA + static_cast<std::size_t>(i) * 9] = {static_cast<std::uint64_t>(i), 1}; // Tx errors
    items.cur[listA + 18 * 9] = {1, 1};   // Rx oversize, the other Rx errors invalid
    items.cur[listA + 0 * 9] = {5, 1};    // invalid blocks
    // A valid denominator of zero, so the rate must come out invalid instead of dividing by it.
    items.cur[listA + 4 * 9] = {0, 1};    // ... of no blocks
    // One denominator serves the lanes: lane 2 with 10 errors gives 10 / 1000 = 0.01, and lane 3,
    // with no valid count, gives no rate.
    items.cur[listA + 3 * 9] = {1000, 1}; // BIP denominator
    items.cur[368 + 2 * 9] = {10, 1};     // BIP lane 2
    // Bytes of one second become bits: 100 * 8 = 800 for flow 3, and 7 * 8 = 56 for the other
    // item.
    items.cur[1448 + 3 * 9] = {100, 1};   // Tx test bytes flow 3
    items.cur[1736] = {7, 1};             // Tx test bytes other
    // Accumulated side: frame loss replaces the block's value; PRBS.
    items.acc[listB + 7 * 9] = {1000, 1};      // Tx good frames
    // Differs on purpose from the difference of the frame counts, 1000 - 990 = 10. Reading 77
    // would mean that the module's number was kept.
    items.acc[listB + 15 * 9] = {77, 1};       // Tx-Rx as the module counts it
    items.acc[listB + 16 * 9] = {990, 1};      // Rx good frames
    items.acc[listB + 22 * 9] = {3, 1};        // PRBS count
    // 3 errors in 3000000 bits give the rate 1e-6.
    items.acc[listB + 23 * 9] = {3000000, 1};  // PRBS denominator
    // 25000000 units of 100 ns are 2.5 s, the unit the catalogue gives this counter, so it turns
    // from an integer into a float.
    items.acc[listB + 24 * 9] = {25000000, 1}; // pattern sync loss, 100 ns units
    PutBlocks(items, true, 1);

    // Both passes read the same blocks; only the condition differs, so any difference in the
    // results comes from it.
    for (bool bert : {false, true}) {
        SCOPED_TRACE(bert ? "Frame BERT" : "test frames");
        auto data = Make();
        data->Condition.HasBitError = bert;
        Tick(*data);
        const TCounterValue txPerc = Value(*data, cdCurrent, ciTxRatePerc);
        // An assertion, since the number of an invalid value would say nothing.
        ASSERT_TRUE(IsValidCounter(txPerc));
        EXPECT_EQ(txPerc.ValueType, cvFloat);
        EXPECT_NEAR(static_cast<double>(txPerc.FloatValue), 10.0, 1e-9);
        EXPECT_NEAR(static_cast<double>(Value(*data, cdCurrent, ciRxRatePerc).FloatValue),
                    (625000000.0 + 40) / 12.5e9 * 100, 1e-9);
        EXPECT_EQ(Value(*data, cdCurrent, ciTxErrorFrames).IntValue, 9 + 10 + 11 + 12 + 13);
        // A sum with an invalid operand takes the valid one (the framework's addition).
        EXPECT_EQ(Value(*data, cdCurrent, ciRxErrorFrames).IntValue, 1);
        // 0 sent minus 2 received. The difference is signed and stays valid below zero.
        EXPECT_EQ(Value(*data, cdCurrent, ciTotalFrameLoss).IntValue, -2);
        EXPECT_EQ(Value(*data, cdAccumulated, ciTotalFrameLoss).IntValue, 10);
        // Ratios: a zero or invalid denominator gives an invalid value.
        EXPECT_FALSE(Value(*data, cdCurrent, ciInvalidBlockRate).Flags.Contains(cvValid));
        // Here neither the count nor a denominator is valid.
        EXPECT_FALSE(Value(*data, cdCurrent, ciInvalidShRate, 0).Flags.Contains(cvValid));
        const TCounterValue bip = Value(*data, cdCurrent, ciBipErrRate, 2);
        ASSERT_TRUE(IsValidCounter(bip));
        EXPECT_NEAR(static_cast<double>(bip.FloatValue), 0.01, 1e-12);
        EXPECT_EQ(bip.Exponent, -3);
        EXPECT_FALSE(Value(*data, cdCurrent, ciBipErrRate, 3).Flags.Contains(cvValid));

        const TCounterValue ber = Value(*data, cdAccumulated, ciPrbsBitRate);
        const TCounterValue loss = Value(*data, cdAccumulated, ciPatSyncLoss);
        const TCounterValue testBps = Value(*data, cdCurrent, ciTxTestBps, 3);
        // Bit errors and sync loss on one side, test frame rates on the other: exactly one group
        // is valid in each pass.
        EXPECT_EQ(IsValidCounter(ber), bert);
        EXPECT_EQ(IsValidCounter(loss), bert);
        EXPECT_EQ(IsValidCounter(testBps), !bert);
        if (bert) {
            EXPECT_NEAR(static_cast<double>(ber.FloatValue), 1e-6, 1e-18);
            EXPECT_EQ(ber.Exponent, -6);
            EXPECT_EQ(loss.ValueType, cvFloat);
            EXPECT_NEAR(static_cast<double>(loss.FloatValue), 2.5, 1e-12);
        } else {
            EXPECT_EQ(testBps.IntValue, 800);
            EXPECT_EQ(Value(*data, cdCurrent, ciTxTestBpsOther).IntValue, 56);
        }
    }

    // The load is against the line rate of the data's own startup mode.
    auto forty = Make(4);
    // The blocks are unchanged, so the same 1e10 bits per second are now 25 % of 40 Gbit/s.
    Tick(*forty);
    EXPECT_NEAR(static_cast<double>(Value(*forty, cdCurrent, ciTxRatePerc).FloatValue), 25.0, 1e-9);
}

TEST_F(MeasData100G, AccumulatedCustomCountersOverAPeriod)
{
    auto data = Make();
    // Three ticks; the accumulated Tx good bytes grow by 1,250,000,000 a second.
    for (std::uint32_t s = 1; s <= 3; ++s) {
        TItems items;
        items.acc[548 + 5 * 9] = {1250000000ull * s, 1}; // Tx good bytes
        items.acc[548 + 7 * 9] = {0, 1};                 // Tx good frames
        items.acc[548 + 16 * 9] = {0, 1};                // Rx good frames
        items.acc[548 + 3 * 9] = {1000ull * s, 1};       // BIP denominator
        // The BIP lanes start after two lane counters, at 8 + 40 * 9 = 368; the further 9 bytes
        // lead to lane 1.
        items.acc[8 + 40 * 9 + 9] = {2ull * s, 1};       // BIP lane 1
        // The Rx flows follow the 16 Tx flows in the test bytes part.
        items.acc[1439 + 16 * 9] = {10ull * s, 1};       // Rx test bytes flow 0
        PutBlocks(items, true, s);
        Tick(*data);
    }
    // `period` is how many periods the result spans, counted back from the newest.
    struct Case {
        TCounterIndex index;
        int lane;
        int period;
        bool valid;
        long double value;
    };
    // The results come from the growth over the span, not from the totals. For the Tx rate over 2
    // it is 2.5e9 bytes in 2 seconds, again 1e10 bit/s. The BIP rate over 1 is 2 / 1000, and Rx
    // test bytes over 2 give 20 * 8 / 2 = 80. A span of 0 has no growth and no duration, so the
    // rate is invalid.
    const Case cases[] = {
        {ciTxRateBps, 0, 1, true, 1e10L},  {ciTxRateBps, 0, 2, true, 1e10L},
        {ciTxRateBps, 0, 0, false, 0},     {ciTxRatePerc, 0, 1, true, 10},
        {ciTxRatePerc, 0, 2, true, 10},    {ciTotalFrameLoss, 0, 1, true, 0},
        {ciBipErrRate, 1, 1, true, 2e-3L}, {ciBipErrRate, 2, 1, false, 0}, // the lane carries nothing
        {ciRxTestBps, 0, 2, true, 80},     {ciPrbsBitRate, 0, 1, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(kCounterItems[c.index].Name) + " over " + std::to_string(c.period));
        const TMeasItemValue v = data->AccumulateItemData(mdCounter, c.index, c.lane, c.period);
        EXPECT_EQ(v.DataType, mdCounter);
        // Ends the test on a mismatch, so that the number is not compared when its validity is
        // already wrong.
        ASSERT_EQ(IsValidCounter(v.Counter), c.valid);
        if (c.valid) {
            // The tolerance scales with the expected value. For an expected 0 it is 0 too, so the
            // frame loss must match exactly.
            EXPECT_NEAR(static_cast<double>(NumericValueOf(v.Counter)), static_cast<double>(c.value),
                        static_cast<double>(c.value) * 1e-12);
        }
    }
    // The framework's rules for the other kinds.
    const TMeasItemValue bytes = data->AccumulateItemData(mdCounter, ciTxGoodBytes, 0, 1);
    // A plain accumulating counter gives the difference of the two totals: 3750000000 -
    // 2500000000.
    EXPECT_EQ(bytes.Counter.IntValue, 1250000000);
}

// ---- monitors and statuses -------------------------------------------------------------------

std::vector<std::uint8_t> MonitorBlock(bool big)
{
    // Twenty 5-byte items for the marker map start at 4, twenty for the skew at 104, six unit time
    // items at 204, and then three 9-byte items at 234, 243 and 252.
    TBlock b(kMonitorsSize, big);
    for (std::uint32_t k = 0; k < 20; ++k) {
        // Values carry the lane number, so a read from the wrong lane is visible.
        b.Short(4 + 5 * k, 0x10 + k);                  // marker map
        b.Short(104 + 5 * k, 100 + k, k == 5 ? 0 : 1); // relative skew, lane 5 not valid
    }
    for (std::uint32_t i = 0; i < 6; ++i)
        b.Short(204 + 5 * i, 11 * (i + 1)); // unit time
    // The frequency, its difference and the duration. The -15 is stored as its 64-bit two's
    // complement, 2^64 - 15, and the duration has flag 3, valid with overflow.
    b.Item(234, 100000000000ull).Item(243, static_cast<std::uint64_t>(-15), 1).Item(252, 3000000000ull, 3);
    return b.Bytes();
}

// Words of the status block: valid, state, history A, history B, each as
// SH lock, AM lock, stability, singles.
std::vector<std::uint8_t> StatusBlock(bool big, const std::array<std::array<std::uint32_t, 4>, 4> &groups)
{
    // Four groups of four 32-bit words follow one leading word, so word w of group g is at 4 + 16
    // * g + 4 * w. The singles of history A, for example, are at 4 + 32 + 12 = 48.
    TBlock b(kStatusesSize, big);
    b.Word(0, 0xFFFFFFFF, 4);
    // Group first, then word. In the lane words bit n is lane n; in the singles word each bit is a
    // status of its own.
    for (std::size_t g = 0; g < 4; ++g)
        for (std::size_t w = 0; w < 4; ++w)
            b.Word(4 + 16 * g + 4 * w, groups[g][w], 4);
    return b.Bytes();
}

TEST_F(MeasData100G, MonitorsAndStatusesInBothOrders)
{
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big" : "little");
        SetNeedSwap(big);
        // The counter blocks have no fixture here; monitors and statuses must be read all the
        // same.
        Blocks[kBlockMonitors] = MonitorBlock(big);
        // Singles: link valid and active (bit 0), high BER valid inactive with
        // history (bit 1), alignment valid but active with history (alarm
        // stays, bit 2), capture not valid with history (bit 4), ping valid
        // and active (bit 8), reply not valid (bit 5).
        Blocks[kBlockStatuses] = StatusBlock(big, {{{0x3, 0x1, 0x0, 0x107},    // valid
                                                    {0x1, 0x1, 0x0, 0x105},    // state
                                                    {0x0, 0x2, 0x2, 0x016},    // history A
                                                    {0x0, 0x2, 0x0, 0x016}}}); // history B
        auto data = Make();
        Tick(*data);
        // Lane 19 is the last one, so this also checks the end of the list: 16 + 19 = 35.
        EXPECT_EQ(data->GetMonitorValue(miMarkerMap, 19, 0, true).IntValue, 0x10 + 19);
        EXPECT_EQ(data->GetMonitorValue(miRelSkew, 4, 0, true).IntValue, 104);
        EXPECT_FALSE(data->GetMonitorValue(miRelSkew, 5, 0, true).Flags.Contains(cvValid));
        // A lane past the last gives an invalid value and must not run into the next monitor's
        // slots.
        EXPECT_FALSE(data->GetMonitorValue(miRelSkew, 20, 0, true).Flags.Contains(cvValid));
        // The sixth unit time item, 11 * 6 = 66. It has one slot, so the lane 7 asked for has no
        // effect.
        EXPECT_EQ(data->GetMonitorValue(miTimeStampNS, 7, 0, true).IntValue, 66); // lane ignored
        EXPECT_EQ(data->GetMonitorValue(miTxFrequency, 0, 0, true).IntValue, 100000000000);
        // A difference below zero comes as a count above the signed range.
        EXPECT_TRUE(data->GetMonitorValue(miTxFrequencyDiff, 0, 0, true).Flags.Contains(cvOverflow));
        const TCounterValue duration = data->GetMonitorValue(miTxDuration, 0, 0, true);
        EXPECT_EQ(duration.Flags.Bits(), (TCounterValueFlags{cvValid, cvOverflow}).Bits());

        struct Case {
            TStatusIndex item;
            int lane;
            TStatusValueKind kind;
        };
        // For SH lock the valid word 0x3 covers lanes 0 and 1 and the state word 0x1 makes lane 0
        // active, so lane 1 is inactive and lane 2 invalid. A history needs its bit in both
        // history words: AM lock lane 1 has both, while stability lane 1 has it in A only and
        // stays invalid. An active state wins over history, as alignment shows.
        const Case cases[] = {
            {siShLock, 0, svActive},     {siShLock, 1, svInactive}, {siShLock, 2, svInvalid},
            {siAmLock, 0, svActive},     {siAmLock, 1, svHistory}, // invalid, both history bits
            {siStability, 1, svInvalid},                           // one history bit only
            {siLinkStatus, 0, svActive}, {siHiBer, 0, svHistory},   {siAlignment, 0, svActive},
            {siCapture, 0, svHistory},   {siReply, 0, svInvalid},   {siPing, 0, svActive},
            {siGArp, 0, svInvalid},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(c.item) + "/" + std::to_string(c.lane));
            const TStatusValue v = data->GetStatusValue(c.item, c.lane, 0, true);
            EXPECT_EQ(v.Value, c.kind);
            // The flag follows the translated result, not the module's valid word: a status seen
            // only through its history, like capture, still counts as valid.
            EXPECT_EQ(v.Flags.Contains(cvValid), c.kind != svInvalid);
        }
    }
}

// ---- queries ----------------------------------------------------------------------------------

TEST_F(MeasData100G, QueriesByMnemonicAndIdWithLaneCounts)
{
    // One mode with 20 lanes and one with 4. Only the counts of lane items may differ between
    // them; buckets, flows and single items keep theirs.
    for (int mode : {0, 4}) {
        SCOPED_TRACE("startup mode " + std::to_string(mode));
        auto data = Make(mode);
        const std::int32_t lanes = mode == 4 ? 4 : 20;
        EXPECT_EQ(data->GetLaneCount(), lanes);
        struct Case {
            const char *mnemonic;
            TMeasDataTypes types;
            bool found;
            TMeasDataType type;
            int id;
            int count;
        };
        // Upper and lower case are treated alike, as "bip_cnt" and "link" show. The whole text has
        // to match, so LAT_MAX and LAT_MAX_O find different items. The types limit the search, so
        // LINK is not found among counters and monitors. An empty text finds nothing, although
        // hidden items have an empty mnemonic.
        const Case cases[] = {
            {"bip_cnt", {mdCounter}, true, mdCounter, ciBipErr, lanes},
            {"BIP_RATE", {mdCounter}, true, mdCounter, ciBipErrRate, lanes},
            {"TX_FSIZE", {mdCounter}, true, mdCounter, ciTxFrameDist, 8},
            {"LAT_MAX", {mdCounter}, true, mdCounter, ciLatencyMax, 16},
            {"LAT_MAX_O", {mdCounter}, true, mdCounter, ciLatencyMaxOther, 1},
            {"rskew", {mdMonitor}, true, mdMonitor, miRelSkew, lanes},
            {"TX_TIME", {mdMonitor}, true, mdMonitor, miTxDuration, 1},
            {"SSTAB", {mdStatus}, true, mdStatus, siStability, lanes},
            {"link", {mdStatus}, true, mdStatus, siLinkStatus, 1},
            {"RX_FREQ", kAllMeasDataTypes, true, mdCommonMonitor, miFrequency, 1},
            {"LINK", {mdCounter, mdMonitor}, false, mdCounter, 0, 0},
            {"", kAllMeasDataTypes, false, mdCounter, 0, 0},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.mnemonic);
            TItemQueryInfo info;
            ASSERT_EQ(data->QueryItemInfo(c.mnemonic, info, c.types), c.found);
            // The result is not checked after a failed query.
            if (!c.found)
                continue;
            EXPECT_EQ(info.Info.DataType, c.type);
            EXPECT_EQ(info.ID, c.id);
            EXPECT_EQ(info.DataCount, c.count);
        }
        TItemQueryInfo info;
        // kCounterCount is the first index past the table, the smallest one that must be refused.
        EXPECT_FALSE(data->QueryItemInfo(mdCounter, kCounterCount, info));
        EXPECT_FALSE(data->QueryItemInfo(mdSpecial, 0, info));
        ASSERT_TRUE(data->QueryItemInfo(mdStatus, siPing, info));
        // An item that is not displayed can still be queried by its id.
        EXPECT_TRUE(info.Flags.Contains(ciNoDisplay));

        std::vector<TItemQueryInfo> all;
        data->EnumItemInfo({mdCounter, mdMonitor, mdStatus}, all);
        // 103 counters, 11 monitors and 12 statuses, in that order: counters at 0 to 102, monitors
        // from 103, and the last status at 125.
        ASSERT_EQ(all.size(), 126u);
        EXPECT_EQ(all[0].Info.DataType, mdCounter);
        EXPECT_EQ(all[102].ID, ciLatencyMinOther);
        EXPECT_EQ(all[103].Info.DataType, mdMonitor);
        EXPECT_EQ(all[125].Info.DataType, mdStatus);
        EXPECT_EQ(all[125].ID, siPing);
        // The list is replaced, not extended: the 126 entries from the call above must be gone.
        data->EnumItemInfo({mdCommonMonitor, mdStatus}, all);
        EXPECT_EQ(all.size(), 2u + 12u); // the base's two frequencies first
        EXPECT_EQ(all[2].Info.DataType, mdStatus);

        // Counters with several places have a name for each. The number of lane names follows the
        // startup mode, so the last is Lane 19 or Lane 3.
        const auto subItems = data->EnumCounterSubItem(ciBipErrRate);
        ASSERT_TRUE(subItems.has_value());
        EXPECT_EQ(subItems->size(), static_cast<std::size_t>(lanes));
        EXPECT_EQ(subItems->back(), "Lane " + std::to_string(lanes - 1));
        const auto flows = data->EnumCounterSubItem(ciLatencyMin);
        ASSERT_TRUE(flows.has_value());
        EXPECT_EQ(flows->size(), 16u);
        EXPECT_EQ(flows->at(15), "Flow 15");
        EXPECT_EQ(data->EnumCounterSubItem(ciRxGapDist)->size(), 8u);
        // A counter with a single value has no sub items, which is told by an empty optional, not
        // by an empty list.
        EXPECT_FALSE(data->EnumCounterSubItem(ciTxGoodFrames).has_value());
        EXPECT_FALSE(data->EnumCounterSubItem(ciLatencyMinOther).has_value());
    }
    std::vector<TItemQueryInfo> counters;
    // Called without an object, so no startup mode is known and lane counters report 20 places.
    TMeasData100G::EnumCounterInfo(counters);
    ASSERT_EQ(counters.size(), 103u);
    EXPECT_EQ(counters[ciInvalidSh].DataCount, 20);
    // The position in the list is the counter's id, hidden items included.
    EXPECT_EQ(counters[ciRxTestBytes].Name, "Rx Test Frame Bytes");
}

TEST_F(MeasData100G, LaneMinusOneSumsLaneCounters)
{
    TItems items;
    // Lane k holds k + 1, so the sum tells how many lanes went into it: 1 to 20 make 210, 1 to 4
    // make 10.
    for (std::size_t k = 0; k < 20; ++k)
        items.cur[368 + 9 * k] = {k + 1, 1}; // BIP lanes: 1..20
    items.cur[548 + 8 * 9] = {12, 1};        // Tx good frames
    // Only flow 1 has a value. If lane -1 summed the flows the result would be a valid 5; reading
    // place 0 makes it invalid.
    items.cur[1142 + 9] = {5, 1};            // Tx test frame flow 1
    PutBlocks(items, true, 1);
    // The blocks carry 20 lanes in both modes, so with 4 lanes the sum must leave out the other
    // 16.
    for (int mode : {0, 5}) {
        SCOPED_TRACE("startup mode " + std::to_string(mode));
        auto data = Make(mode);
        Tick(*data);
        // Lane -1 asks for the sum over the lanes of the mode.
        const TMeasItemValue sum = data->QueryItemData(mdCounter, ciBipErr, cdCurrent, -1, 0, false);
        EXPECT_EQ(sum.DataType, mdCounter);
        ASSERT_TRUE(IsValidCounter(sum.Counter));
        EXPECT_EQ(sum.Counter.IntValue, mode == 0 ? 210 : 10);
        EXPECT_EQ(data->QueryItemData(mdCounter, ciBipErr, cdCurrent, 3, 0, false).Counter.IntValue, 4);
        EXPECT_EQ(data->QueryItemData(mdCounter, ciTxGoodFrames, cdCurrent, -1, 0, false).Counter.IntValue,
                  12);
        // A flow counter reads place 0, not a sum.
        EXPECT_FALSE(data->QueryItemData(mdCounter, ciTxTestFrame, cdCurrent, -1, 0, false)
                         .Counter.Flags.Contains(cvValid));
        // No accumulated lane is valid, so the sum is invalid and not a valid zero.
        EXPECT_FALSE(data->QueryItemData(mdCounter, ciBipErr, cdAccumulated, -1, 0, false)
                         .Counter.Flags.Contains(cvValid));
        // There has been one tick only, so the period before does not exist.
        EXPECT_FALSE(data->QueryItemData(mdCounter, ciBipErr, cdCurrent, -1, 1, false)
                         .Counter.Flags.Contains(cvValid));
        EXPECT_FALSE(
            data->QueryItemData(mdSpecial, 0, cdCurrent, 0, 0, false).Counter.Flags.Contains(cvValid));
    }
}

TEST_F(MeasData100G, ClearPastDataFullOrByKind)
{
    // The two sides get different numbers, 12 and 34, and monitors and statuses are filled too, so
    // what was cleared and what was kept can be told apart.
    TItems items;
    items.cur[548 + 8 * 9] = {12, 1};
    items.acc[548 + 7 * 9] = {34, 1};
    PutBlocks(items, true, 1);
    Blocks[kBlockMonitors] = MonitorBlock(true);
    Blocks[kBlockStatuses] = StatusBlock(true, {{{0, 0, 0, 1}, {0, 0, 0, 1}, {}, {}}});
    // Clearing changes the object, so each part of the test starts from a new one with three equal
    // periods.
    auto filled = [&] {
        auto data = Make();
        for (int i = 0; i < 3; ++i)
            Tick(*data);
        return data;
    };

    auto full = filled();
    full->ClearPastData(kAllMeasDataTypes);
    // Clearing the full set of kinds drops the periods themselves, not only their contents.
    EXPECT_EQ(full->DataCount(), 0);
    EXPECT_FALSE(full->GetCounterValue(cdCurrent, ciTxGoodFrames, 0, 0, true).Flags.Contains(cvValid));

    auto counters = filled();
    counters->ClearPastData({mdCounter});
    // Clearing one kind keeps the periods, because the other kinds still have data in them.
    EXPECT_EQ(counters->DataCount(), 3);
    for (int past = 0; past < 3; ++past) {
        SCOPED_TRACE(past);
        // The derived counters must go together with the plain one they are computed from.
        for (TCounterDataType side : {cdCurrent, cdAccumulated})
            for (TCounterIndex index : {ciTxGoodFrames, ciTxRatePerc, ciTotalFrameLoss})
                EXPECT_FALSE(counters->GetCounterValue(side, index, 0, past, true).Flags.Contains(cvValid));
        // Monitors and statuses of the same periods are untouched.
        EXPECT_EQ(counters->GetMonitorValue(miMarkerMap, 0, past, true).IntValue, 0x10);
        EXPECT_EQ(counters->GetStatusValue(siLinkStatus, 0, past, true).Value, svActive);
    }

    auto statuses = filled();
    statuses->ClearPastData({mdStatus, mdMonitor});
    // The opposite selection, checked in past periods: the counters stay while the other two kinds
    // become invalid.
    EXPECT_EQ(statuses->GetCounterValue(cdAccumulated, ciTxGoodFrames, 0, 2, true).IntValue, 34);
    EXPECT_FALSE(statuses->GetMonitorValue(miMarkerMap, 0, 2, true).Flags.Contains(cvValid));
    EXPECT_EQ(statuses->GetStatusValue(siLinkStatus, 0, 1, true).Value, svInvalid);
}

// ---- measurement states and status bits ------------------------------------------------------

TEST_F(MeasData100G, UpdateStatusFollowsTheModule)
{
    // The counts and status words that go into the blocks, and after them the control states
    // expected once UpdateStatus has run.
    struct Case {
        const char *what;
        std::uint32_t elapsed;
        std::uint64_t txFrames, rxFrames;
        std::uint8_t rxFlag;
        std::uint64_t fcsErrors;
        std::uint32_t valid, state; // singles: link, capture (bit 4), ping (bit 8)
        bool link, transmit, receive, history, counterEvent, captureStarted, pingEvent;
    };
    // msLink is set when the link is not up, so it is false in the first case and true when the
    // link is down or not valid. Frames sent or received set the transmit and receive bits; a
    // receive count of 0 with the overflow flag counts as reception. Errors in the accumulated
    // block set the history bit. The counter event comes at 1 elapsed second and not at 5.
    const Case cases[] = {
        {"link up, counting", 1, 10, 10, 1, 0, 0x111, 0x111, false, true, true, false, true, true, true},
        {"link down, nothing received", 5, 10, 0, 1, 0, 0x111, 0x010, true, true, false, false, false, true,
         false},
        {"overflowed reception", 5, 10, 0, 3, 0, 0x001, 0x001, false, true, true, false, false, false, false},
        {"errors", 5, 0, 0, 1, 2, 0x001, 0x001, false, false, false, true, false, false, false},
        {"link not valid", 5, 0, 0, 1, 0, 0x000, 0x001, true, false, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TItems items;
        items.cur[548 + 8 * 9] = {c.txFrames, 1};
        items.cur[548 + 17 * 9] = {c.rxFrames, c.rxFlag};
        // The errors go into the accumulated block only, since the history bit is about the
        // measurement as a whole.
        items.acc[548 + 21 * 9] = {c.fcsErrors, 1}; // Rx FCS errors
        PutBlocks(items, true, c.elapsed);
        Blocks[kBlockStatuses] = StatusBlock(true, {{{0, 0, 0, c.valid}, {0, 0, 0, c.state}, {}, {}}});
        // A new object and a new control for each case, so no state is carried from one to the
        // next.
        auto data = Make();
        Tick(*data);
        TMeasControl ctrl([](std::uint32_t, std::uint32_t &) { return true; });
        ctrl.SetAllowedFunctions(TMeasFunctions::FromBits(0x7FF));
        data->UpdateStatus(ctrl);
        // A period with new data means that the counter runs, whatever the counts are.
        EXPECT_TRUE(ctrl.IsStarted(mfCounter));
        EXPECT_EQ(ctrl.GetElapsedTime(mfCounter), c.elapsed);
        EXPECT_EQ(ctrl.EventState(mfCounter) != 0, c.counterEvent);
        EXPECT_EQ(ctrl.StatusBits().Contains(msLink), c.link);
        EXPECT_EQ(ctrl.StatusBits().Contains(msTransmit), c.transmit);
        EXPECT_EQ(ctrl.StatusBits().Contains(msReceive), c.receive);
        EXPECT_EQ(ctrl.StatusBits().Contains(msErrAlarmHistory), c.history);
        EXPECT_EQ(ctrl.IsStarted(mfCapture), c.captureStarted);
        EXPECT_EQ(ctrl.EventState(mfPing) != 0, c.pingEvent);
    }

    // Without a period: only the status bits, from invalid values.
    auto empty = Make();
    TMeasControl ctrl([](std::uint32_t, std::uint32_t &) { return true; });
    // Set beforehand to show what an update without a period leaves alone and what it recomputes:
    // the counter stays started, while the transmit bit is taken back and msLink is set for lack
    // of a valid link status.
    ctrl.ModifyState(mfCounter, true);
    ctrl.SetStatusBit(msTransmit, true);
    empty->UpdateStatus(ctrl);
    EXPECT_TRUE(ctrl.IsStarted(mfCounter));
    EXPECT_TRUE(ctrl.StatusBits().Contains(msLink));
    EXPECT_FALSE(ctrl.StatusBits().Contains(msTransmit));

    // A period without new data stops the counter.
    PutBlocks({}, true, 3);
    // In big order the low byte of the update word at 2 is byte 3, so clearing it turns the 1
    // written by PutBlocks into 0.
    Blocks[kBlockCurrentCounters][3] = 0;
    Blocks[kBlockAccumCounters][3] = 0;
    Tick(*empty);
    // Now there is a period, but it is not an updated one, and this does change the started state.
    empty->UpdateStatus(ctrl);
    EXPECT_FALSE(ctrl.IsStarted(mfCounter));
}

// ---- GARP and ping ----------------------------------------------------------------------------

TEST_F(MeasData100G, GarpCountAndCondition)
{
    auto data = Make();
    TCommControl comm(nullptr);
    for (bool big : {true, false}) {
        SetNeedSwap(big);
        for (std::uint16_t valid : {1, 0}) {
            SCOPED_TRACE(std::string(big ? "big" : "little") + (valid ? " valid" : " not valid"));
            // The validity word is at 2 and the count at 4. The count has its top bit set, so it
            // would become negative if it were widened as a signed number.
            Blocks[kBlockGarp] = TBlock(8, big).Word(2, valid, 2).Word(4, 0xFEDCBA98, 4).Bytes();
            ASSERT_TRUE(data->ReadGarpData(comm));
            EXPECT_EQ(data->GarpData.SentCount.Flags.Contains(cvValid), valid == 1);
            // The count is stored even when it is not valid; only the flag tells the difference.
            EXPECT_EQ(data->GarpData.SentCount.IntValue, 0xFEDCBA98);
        }
    }
    Blocks.erase(kBlockGarp);
    // The last pass of the loops left the flag clear, so it is set here by hand. Without that, the
    // check after the failed read would pass even if nothing were cleared.
    data->GarpData.SentCount.Flags = {cvValid};
    EXPECT_FALSE(data->ReadGarpData(comm));
    EXPECT_FALSE(data->GarpData.SentCount.Flags.Contains(cvValid));

    // Only the parameters that the two conditions are taken from are needed.
    TParamMgr params(true);
    // A 16-bit mask with bit n for entry n: 0x0001 turns on entry 0, 0x8000 in the next line entry
    // 15, and 0x0002 entry 1.
    params.Add(std::make_unique<TBitParameter>(1728, "ARP/NA Reply On/Off", 16, 0x0001, false, 0));
    params.Add(std::make_unique<TBitParameter>(1729, "Ping Reply On/Off", 16, 0x8000, false, 0));
    params.Add(std::make_unique<TBitParameter>(1735, "GARP Send On/Off", 16, 0x0002, false, 0));
    params.Add(std::make_unique<TListParameter>(
        1732, "Mode", std::initializer_list<std::string>{"Single", "Repeat"}, 1, 1, 0));
    params.Add(std::make_unique<TListParameter>(1752, "IP Mode",
                                                std::initializer_list<std::string>{"IPv4", "IPv6"}, 1, 1, 0));
    // The bits become the texts On and Off per entry, and the list selection its text. "Repeat"
    // also means that SingleMode is false.
    data->ImportGarpCondition(params);
    const TGarpData::TCondition &c = data->GarpData.Condition;
    EXPECT_EQ(c.Enabled[0].Arp, "On");
    EXPECT_EQ(c.Enabled[0].Ping, "Off");
    EXPECT_EQ(c.Enabled[1].Garp, "On");
    EXPECT_EQ(c.Enabled[15].Ping, "On");
    EXPECT_EQ(c.Enabled[15].Arp, "Off");
    EXPECT_EQ(c.Mode, "Repeat");
    EXPECT_FALSE(c.SingleMode);
    EXPECT_TRUE(c.IsGarp);
    data->ImportPingCondition(params);
    // The IP mode parameter has its second choice, IPv6, selected.
    EXPECT_FALSE(data->PingData.Condition.IsIpv4);
}

std::vector<std::uint8_t> PingBlock(bool big, std::uint16_t valid, std::uint32_t status, std::uint32_t mask)
{
    // A header, eight totals from 8, the history mask at 40 and 32 entries of 28 bytes from 44. An
    // entry has 16 bytes for the address, of which four are written here, then size, TTL and time.
    TBlock b(kPingSize, big);
    b.Word(2, valid, 2).Word(4, status, 4);
    for (std::uint32_t i = 0; i < 8; ++i)
        b.Word(8 + 4 * i, 1000 + i, 4);
    b.Word(40, mask, 4);
    for (std::size_t n = 0; n < 32; ++n) {
        const std::size_t at = 44 + 28 * n;
        b.Word(at, 0xC0A80000 + n, 4); // 192.168.0.n
        // Size and time depend on n, so an entry read at the wrong step is noticed. Entry 3 has
        // all bits set as its time, which must come back as kPingTimeout.
        b.Word(at + 16, 64 + n, 4).Word(at + 20, 128, 4).Word(at + 24, n == 3 ? 0xFFFFFFFF : 10 * n, 4);
    }
    return b.Bytes();
}

TEST_F(MeasData100G, PingTotalsAndHistory)
{
    struct Case {
        const char *what;
        std::uint16_t valid;
        std::uint32_t status;
        bool totals;
    };
    const Case cases[] = {
        {"done", 1, spsDone, true},
        {"ARP timeout, upper bytes ignored", 1, 0xABCD0000 | spsARpTimeout, true},
        {"not valid", 0, spsDone, false},
        {"a state the module does not have", 1, 5, false},
        {"another", 1, 0xFF, false},
    };
    TCommControl comm(nullptr);
    for (bool big : {true, false}) {
        SetNeedSwap(big);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (big ? " big" : " little"));
            auto data = Make();
            // Set before the read, because the block does not say which kind of address it holds;
            // the history entries take it from the condition.
            data->PingData.Condition.IsIpv4 = true;
            Blocks[kBlockPing] = PingBlock(big, c.valid, c.status, 0x8000000A); // entries 1, 3, 31
            // The read succeeds even where the totals are invalid, since the block itself arrived
            // complete.
            ASSERT_TRUE(data->ReadPingData(comm));
            const TPingData &p = data->PingData;
            EXPECT_EQ(p.Total.Valid, c.totals);
            EXPECT_EQ(p.Total.Status, c.totals ? static_cast<TPingStatus>(c.status & 0xFF) : spsStop);
            EXPECT_EQ(p.Total.Value[7], c.totals ? 1007 : 0);
            // Entry 0 has a size of 64 in the block, but its mask bit is clear, so nothing of it
            // may be stored. The mask alone decides on the history; the validity word affects only
            // the totals.
            EXPECT_FALSE(p.Hist[0].Valid);
            EXPECT_EQ(p.Hist[0].Size, 0);
            ASSERT_TRUE(p.Hist[1].Valid);
            EXPECT_TRUE(p.Hist[1].IsIpv4);
            // Address bytes are taken over in block order and not swapped. The fixture writes the
            // address as a word, so in little order its bytes appear reversed.
            const std::array<std::uint8_t, 4> address = big ? std::array<std::uint8_t, 4>{192, 168, 0, 1}
                                                            : std::array<std::uint8_t, 4>{1, 0, 168, 192};
            EXPECT_TRUE(std::equal(address.begin(), address.end(), p.Hist[1].Address.begin()));
            EXPECT_EQ(p.Hist[1].Size, 65);
            EXPECT_EQ(p.Hist[1].Ttl, 128);
            EXPECT_EQ(p.Hist[1].Time, 10);
            EXPECT_EQ(p.Hist[3].Time, kPingTimeout);
            // The last entry, 10 * 31, at the far end of the block.
            EXPECT_EQ(p.Hist[31].Time, 310);
        }
    }
    auto data = Make();
    Blocks[kBlockPing] = PingBlock(true, 1, spsDone, 0xFFFFFFFF);
    // The loop above ended with swapping off, and this block is in big order.
    SetNeedSwap(true);
    ASSERT_TRUE(data->ReadPingData(comm));
    // Clears the one entry given; its neighbour must stay valid.
    data->ClearPingHistData(false, 3);
    EXPECT_FALSE(data->PingData.Hist[3].Valid);
    EXPECT_EQ(data->PingData.Hist[3].Time, 0);
    EXPECT_TRUE(data->PingData.Hist[4].Valid);
    // Clears the totals and leaves the history alone.
    data->ClearPingTotalData(true);
    EXPECT_FALSE(data->PingData.Total.Valid);
    EXPECT_TRUE(data->PingData.Hist[4].Valid);
    data->ClearPingData(false);
    EXPECT_FALSE(data->PingData.Hist[31].Valid);
    // Fills totals and history again, so that the failing read below has something to clear.
    ASSERT_TRUE(data->ReadPingData(comm));
    Blocks[kBlockPing].pop_back(); // a short answer is a failed read
    EXPECT_FALSE(data->ReadPingData(comm));
    EXPECT_FALSE(data->PingData.Total.Valid);
    EXPECT_FALSE(data->PingData.Hist[4].Valid);
}

} // namespace
