// TMeasDataProvider and the value helpers. The module link reads through a
// stand-in of the manager's AmIfReadMeasureData, defined here, that answers
// each block id from a byte fixture and reports the size it answered.
#include "framework/CommControl.h"
#include "framework/CsvFile.h"
#include "framework/MeasData.h"
#include "framework/Stream.h"

#include "AmIf.h"
#include "ParamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace framework;

namespace
{

struct FakeBlocks {
    // The vector's length is part of the fixture: it is reported back as the answered size, so a
    // test can make a block too short or too long by changing it.
    std::map<std::uint32_t, std::vector<std::uint8_t>> blocks; // a missing id fails
    std::vector<std::uint32_t> reads;
};

// The export below dereferences this without a check. The fixture points it at its own FakeBlocks
// in SetUp, so reads are valid during a test body and not after TearDown.
FakeBlocks *Blocks = nullptr;

} // namespace

extern "C" int32_t AmIfReadMeasureData(HQVCONNECTION, uint32_t, uint32_t, const QVMEASUREREQUEST *request,
                                       uint32_t *, QVMEASURERESULT *result)
{
    // Noted before the lookup, so ids that fail are listed as well and a test can compare exactly
    // which blocks were requested and in what order.
    Blocks->reads.push_back(request->dwItemID);
    const auto it = Blocks->blocks.find(request->dwItemID);
    if (it == Blocks->blocks.end())
        return 1005;
    // The copy is limited to the caller's buffer, whose size arrives in dwSize. It has to come
    // before dwSize is overwritten with the fixture's full length, which may be larger than what
    // was copied.
    std::memcpy(result->lpData, it->second.data(), std::min<std::size_t>(it->second.size(), result->dwSize));
    result->dwSize = static_cast<uint32_t>(it->second.size());
    return 0;
}

namespace
{

using paramtest::LinkOrder;

// Module-order bytes of a fixture.
class TBytes
{
  public:
    explicit TBytes(bool big) : FBig(big) {}
    // Appends the low `size` bytes of value. With size 2, 0x1234 becomes 12 34 for big-endian
    // (shift 8, then 0) and 34 12 for little-endian. It returns the builder so that the fields of
    // a block can be chained in layout order.
    TBytes &Put(std::uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i) {
            const int shift = FBig ? 8 * (size - 1 - i) : 8 * i;
            FData.push_back(static_cast<std::uint8_t>(value >> shift));
        }
        return *this;
    }
    // Returns a copy, so the bytes survive a temporary builder, as in TBytes(big).Put(...).Data().
    std::vector<std::uint8_t> Data() const { return FData; }

  private:
    bool FBig;
    std::vector<std::uint8_t> FData;
};

// Bit 0 of mask validates the whole values and bit k + 1 validates lane k. Frequencies are
// integers; differences are in tenths of a ppm, so 15 reads 1.5. The layout is 2 + 2 + 8 + 8 + 80
// + 80 = 180 bytes.
std::vector<std::uint8_t> MonitorBlock(bool big, std::uint16_t mask, std::int64_t freq, std::int64_t diff,
                                       const std::array<std::int64_t, 10> &laneFreq,
                                       const std::array<std::int64_t, 10> &laneDiff)
{
    TBytes b(big);
    // This word comes before the mask. Filled with ones, it would make lanes look valid if it were
    // taken for the mask.
    b.Put(0xFFFF, 2)
        .Put(mask, 2)
        .Put(static_cast<std::uint64_t>(freq), 8)
        .Put(static_cast<std::uint64_t>(diff), 8);
    for (auto v : laneFreq)
        b.Put(static_cast<std::uint64_t>(v), 8);
    for (auto v : laneDiff)
        b.Put(static_cast<std::uint64_t>(v), 8);
    return b.Data();
}

struct PowerLane {
    std::uint8_t flag;
    std::uint32_t power;
};

// Ten lanes of 5 bytes are written however many are given, which keeps the block at 54 bytes; the
// rest are zero and flagged not valid. `count` is independent of the list, so a test can pass more
// lanes than it announces.
std::vector<std::uint8_t> PowerBlock(bool big, std::uint16_t count, const std::vector<PowerLane> &lanes)
{
    TBytes b(big);
    b.Put(0, 2).Put(count, 2);
    for (int k = 0; k < 10; ++k) {
        const PowerLane l =
            k < static_cast<int>(lanes.size()) ? lanes[static_cast<std::size_t>(k)] : PowerLane{0, 0};
        b.Put(l.flag, 1).Put(l.power, 4);
    }
    return b.Data();
}

// Five 32-bit words, 20 bytes. The masks follow the first word in the order valid, current,
// history, history valid, and one bit position means the same item in each of them.
std::vector<std::uint8_t> StatusBlock(bool big, std::uint32_t valid, std::uint32_t current,
                                      std::uint32_t history, std::uint32_t historyValid)
{
    return TBytes(big)
        .Put(0xDEADBEEF, 4)
        .Put(valid, 4)
        .Put(current, 4)
        .Put(history, 4)
        .Put(historyValid, 4)
        .Data();
}

// The flags default to valid. Passing {} builds a value that carries a number but no validity,
// which the arithmetic and the texts must not treat as a reading.
TCounterValue Fixed(std::int64_t v, TCounterValueFlags flags = {cvValid})
{
    TCounterValue c;
    c.Flags = flags;
    c.ValueType = cvFixed;
    c.IntValue = v;
    return c;
}

// The exponent matters for the text of a zero in exponent format: Float(0, {cvValid}, -5) is shown
// as 0.000E-5.
TCounterValue Float(long double v, TCounterValueFlags flags = {cvValid}, std::int32_t exponent = 0)
{
    TCounterValue c;
    c.Flags = flags;
    c.ValueType = cvFloat;
    c.FloatValue = v;
    c.Exponent = exponent;
    return c;
}

const char *StatusName(TStatusValueKind v)
{
    switch (v) {
    case svInvalid:
        return "invalid";
    case svInactive:
        return "inactive";
    case svActive:
        return "active";
    case svHistory:
        return "history";
    }
    return "?";
}

// "invalid" unless the value is valid.
std::string StatusText(const TStatusValue &v)
{
    return v.Flags.Contains(cvValid) ? StatusName(v.Value) : "invalid";
}

// Reads through the provider and formats with the item's own table row, so one text checks value,
// validity, scaling and range together. `past` counts back from the newest reading: in steps of
// one reading when raw, in steps of two otherwise.
std::string MonitorText(TMeasDataProvider &data, TMonitorIndex_Common item, int lane, int past = 0,
                        bool raw = false)
{
    return FormatCounterValue(kCommonMonitorItems[item], data.GetCommonMonitorValue(item, lane, past, raw));
}

// A provider with a settable lane count and, per reading, the counter's
// elapsed seconds, one accumulated counter, one lane-resolved monitor and
// one status of its own.
class TTestProvider : public TMeasDataProvider
{
  public:
    struct TTick {
        std::int64_t Elapsed = -1; // -1: no elapsed time
        std::int64_t Frames = 0;
        std::array<std::int64_t, 3> Lanes{};
        // svInvalid means that the reading has no alarm status; QueryItemData then leaves the
        // valid flag off.
        TStatusValueKind Alarm = svInvalid;
    };

    // ciNoCurrent says that this counter has accumulated values only. HasCounterData answers false
    // for cdCurrent, and the CSV leaves its Current column empty.
    static constexpr TCounterItemInfo kFrames{
        "Rx Frames", "frame",      "RFRAMES", "Counter (Rx)", cfFixed, 0, 0, 9223372036854775806.0L,
        csAccum,     {ciNoCurrent}};
    static constexpr TCounterItemInfo kSkew{"Lane Skew", "bit", "SKEW", "Lane",     cfFixed,
                                            0,           -1000, 1000,   csSampling, {}};
    static constexpr TStatusItemInfo kAlarm{"Link Alarm", "LALARM", "Link", slNegative, {}};

    // 20 lanes is more than the ten lane values of a block, so the clock items count as one value
    // until a test lowers this.
    std::int32_t Lanes = 20;

    std::int32_t GetLaneCount() override { return Lanes; }

    void Tick(TCommControl &comm, const TTick &tick)
    {
        // ReadData has to run first. It moves the ring on, and DataIndex() then names the new
        // entry; storing the tick earlier would overwrite the reading before.
        ReadData(comm, {});
        FTicks[static_cast<std::size_t>(DataIndex())] = tick;
    }
    // A reading without module blocks.
    void Tick(const TTick &tick)
    {
        AdvanceRing();
        FTicks[static_cast<std::size_t>(DataIndex())] = tick;
    }

    // False means no elapsed time: another function, a reading outside the ring, or a tick with
    // Elapsed -1. The index is tested before it is used, so a -1 from HistoryIndex never reaches
    // the array.
    bool GetElapsedTime(TMeasFunction func, std::int64_t &secs, int past, bool rawPeriod) override
    {
        const int at = HistoryIndex(past, rawPeriod);
        if (func != mfCounter || at < 0 || FTicks[static_cast<std::size_t>(at)].Elapsed < 0)
            return false;
        secs = FTicks[static_cast<std::size_t>(at)].Elapsed;
        return true;
    }

    // Overriding one overload of a name hides the base's others for callers of this class. Both
    // are therefore declared here, and this one just passes the call on.
    bool QueryItemInfo(const std::string &mnemonic, TItemQueryInfo &info, TMeasDataTypes types) override
    {
        return TMeasDataProvider::QueryItemInfo(mnemonic, info, types);
    }
    bool QueryItemInfo(TMeasDataType type, std::int32_t id, TItemQueryInfo &info) override
    {
        if (type == mdCounter && id == 0) {
            FillQueryInfo(info, type, id, kFrames);
        } else if (type == mdMonitor && id == 0) {
            FillQueryInfo(info, type, id, kSkew);
            // The skew has three lanes whatever GetLaneCount() says. The lane sum and the CSV go
            // by this count.
            info.DataCount = 3;
        } else if (type == mdStatus && id == 0) {
            FillQueryInfo(info, type, id, kAlarm);
        } else {
            return TMeasDataProvider::QueryItemInfo(type, id, info);
        }
        return true;
    }

    // The base's items come first and the three own ones after them, which fixes the order of the
    // lines in the CSV test.
    void EnumItemInfo(TMeasDataTypes types, std::vector<TItemQueryInfo> &items) override
    {
        TMeasDataProvider::EnumItemInfo(types, items);
        TItemQueryInfo info;
        for (TMeasDataType t : {mdCounter, mdMonitor, mdStatus}) {
            if (types.Contains(t) && QueryItemInfo(t, 0, info))
                items.push_back(info);
        }
    }

    // Answers its own three types from FTicks and hands the common ones to the base. A reading out
    // of reach, an id other than 0, a lane outside 0 to 2 or the counter's current value gives
    // back an item of the right type without the valid flag.
    TMeasItemValue QueryItemData(TMeasDataType type, std::int32_t id, TCounterDataType counterType,
                                 std::int32_t lane, int past, bool raw) override
    {
        if (type != mdCounter && type != mdMonitor && type != mdStatus)
            return TMeasDataProvider::QueryItemData(type, id, counterType, lane, past, raw);
        TMeasItemValue v;
        v.DataType = type;
        // The same index mapping as the base uses for its ring, so one pair of past and raw names
        // the same reading for common and own items.
        const int at = HistoryIndex(past, raw);
        if (at < 0 || id != 0)
            return v;
        const TTick &t = FTicks[static_cast<std::size_t>(at)];
        if (type == mdCounter && counterType == cdAccumulated)
            v.Counter = Fixed(t.Frames);
        else if (type == mdMonitor && lane >= 0 && lane < 3)
            v.Counter = Fixed(t.Lanes[static_cast<std::size_t>(lane)]);
        else if (type == mdStatus && t.Alarm != svInvalid)
            v.Status = {{cvValid}, t.Alarm};
        return v;
    }

  private:
    // Runs in parallel to the base's ring and is indexed by DataIndex(). Clearing past data does
    // not erase it; old ticks become unreachable because HistoryIndex answers -1.
    std::array<TTick, kMeasHistorySize> FTicks{};
};

class MeasDataTest : public ::testing::Test
{
  protected:
    void SetUp() override { Blocks = &fake; }
    // The thousand separator is global state. Putting '\0' back keeps a test that sets a comma
    // from changing the texts expected by later ones.
    void TearDown() override
    {
        Blocks = nullptr;
        SetThousandSeparator('\0');
    }

    // Common blocks with every item valid and the frequency `freq`.
    void PlainBlocks(bool big, std::int64_t freq)
    {
        // 0x7FF is eleven bits: the whole values and lanes 0 to 9. The difference of 1.5 ppm lies
        // within the range, so the frequency is shown and not hidden.
        fake.blocks[kMeasBlockCommonMonitor] = MonitorBlock(big, 0x7FF, freq, 15, {}, {});
        // Everything is valid and no bit is current, so an item with negative logic reads inactive
        // rather than invalid.
        fake.blocks[kMeasBlockCommonStatus] = StatusBlock(big, 0xFFFFFFFF, 0, 0, 0);
    }

    FakeBlocks fake;
    TCommControl comm{nullptr};
};

// ---- blocks ----------------------------------------------------------------------

TEST_F(MeasDataTest, MonitorBlocksInBothByteOrders)
{
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        // The fixtures below are built with the same flag, so block bytes and link order agree
        // within one pass.
        LinkOrder order(big);
        fake.blocks.clear();
        // Whole values and lanes 0, 2 and 3 valid; lane 0 is 250 ppm off.
        std::array<std::int64_t, 10> laneFreq{1000, 1100, 2000, 3000};
        // In tenths of a ppm: 2500 is 250.0 and -2001 is -200.1, both outside the range of 200,
        // while -30 is -3.0 and inside it.
        std::array<std::int64_t, 10> laneDiff{2500, 0, -30, -2001};
        // 0x2, 0x8 and 0x10 validate lanes 0, 2 and 3. Bit 0x4 is left out, so lane 1 shows dashes
        // although the block holds 1100 for it.
        fake.blocks[kMeasBlockCommonMonitor] =
            MonitorBlock(big, 0x1 | 0x2 | 0x8 | 0x10, 103125000123, 15, laneFreq, laneDiff);
        // Five lanes are filled but the count says 4. Lane 2 has twice 1 mW, and 10 * log10(2) is
        // 3.01 dBm.
        fake.blocks[kMeasBlockCfpMonitor] =
            PowerBlock(big, 4, {{1, 10000}, {1, 0}, {1, 20000}, {0, 10000}, {1, 10000}});

        TTestProvider data;
        data.Lanes = 4;
        data.CommonData.HasCfp = true;
        data.CommonData.ClockHasLane = false;
        data.Tick(comm, {});
        EXPECT_EQ(MonitorText(data, miFrequency, 0), "103125000123");
        EXPECT_EQ(MonitorText(data, miFrequencyDiff, 0), "1.5");
        EXPECT_EQ(data.CommonData.WaveCount, 4);
        // 10,000 is 0 dBm; 0 is not a reading; a lane flagged invalid stays so.
        EXPECT_EQ(MonitorText(data, miCfpPower, 0), "0.00");
        EXPECT_EQ(MonitorText(data, miCfpPower, 1), "--------");
        EXPECT_EQ(MonitorText(data, miCfpPower, 2), "3.01");
        EXPECT_EQ(MonitorText(data, miCfpPower, 3), "--------");
        EXPECT_EQ(MonitorText(data, miCfpPower, 4), "--------"); // beyond the 40GbE lanes

        // The switch is copied into the ring entry when a reading is taken. Changing it therefore
        // needs another Tick before lanes are answered, and the entry before goes on answering
        // with the whole value.
        data.CommonData.ClockHasLane = true;
        data.Tick(comm, {});
        // Frequency and difference per lane. Lanes 0 and 3 are valid, yet their frequency is
        // hidden because their difference is out of range; the difference itself is shown as the
        // limit it passed.
        const std::vector<std::pair<std::string, std::string>> lanes = {
            {"--------", ">200.0"}, {"--------", "--------"}, {"2000", "-3.0"}, {"--------", "<-200.0"}};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE("lane " + std::to_string(k));
            EXPECT_EQ(MonitorText(data, miFrequency, k), lanes[static_cast<std::size_t>(k)].first);
            EXPECT_EQ(MonitorText(data, miFrequencyDiff, k), lanes[static_cast<std::size_t>(k)].second);
        }
        EXPECT_EQ(MonitorText(data, miFrequency, 4), "--------");
        EXPECT_EQ(MonitorText(data, miFrequency, -1), "--------");
        // The entry before keeps its own copy of the lane switch.
        EXPECT_EQ(MonitorText(data, miFrequency, 0, 1, true), "103125000123");
    }
}

TEST_F(MeasDataTest, AFrequencyIsHiddenWhenItsWholeDifferenceIsOutOfRange)
{
    PlainBlocks(true, 100000000);
    // Replaces the monitor block that PlainBlocks stored. 2500 is 250.0 ppm with the valid bit
    // set, so the dashes come from the range check and not from a missing value.
    fake.blocks[kMeasBlockCommonMonitor] = MonitorBlock(true, 0x1, 100000000, 2500, {}, {});
    LinkOrder order(true);
    TMeasDataProvider data;
    data.ReadData(comm, {});
    EXPECT_EQ(MonitorText(data, miFrequency, 0), "--------");
    EXPECT_EQ(MonitorText(data, miFrequencyDiff, 0), ">200.0");
}

// Below 1 mW the optical power is negative and is shown as it is, not as
// under a range of 0 and up.
TEST_F(MeasDataTest, AnOpticalPowerBelowOneMilliwattIsNegative)
{
    PlainBlocks(true, 100000000);
    // 5,000 is half of 1 mW, 10 * log10(0.5) = -3.01 dBm. The smallest reading, 1, is 10 * log10(1
    // / 10,000) = -40 dBm.
    fake.blocks[kMeasBlockCfpMonitor] = PowerBlock(true, 2, {{1, 5000}, {1, 1}});
    LinkOrder order(true);
    TMeasDataProvider data;
    data.CommonData.HasCfp = true;
    data.ReadData(comm, {});
    EXPECT_EQ(MonitorText(data, miCfpPower, 0), "-3.01");
    EXPECT_EQ(MonitorText(data, miCfpPower, 1), "-40.00");
}

TEST_F(MeasDataTest, StatusBlocksInBothByteOrdersTakeHistoryByLogic)
{
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        LinkOrder order(big);
        // 12802: stream on; insertion off with history bits (it keeps none);
        // detection off with history; CDR unlocked now with history; lane 0
        // history without its valid bit; lane 1 not valid; system error;
        // clock loss earlier; optical-module error.
        const std::uint32_t valid = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | (1u << 14) | (1u << 15) | (1u << 16);
        const std::uint32_t current = 0x1 | 0x8 | (1u << 14) | (1u << 16);
        const std::uint32_t history = 0x2 | 0x4 | 0x8 | 0x10 | (1u << 15);
        // 0x10 is absent although the history mask has it. Lane 0 must then read inactive, not
        // history.
        const std::uint32_t historyValid = 0x2 | 0x4 | 0x8 | (1u << 15);
        fake.blocks[kMeasBlockCommonStatus] = StatusBlock(big, valid, current, history, historyValid);
        // 12803: LOS earlier, alarm 1 now, alarms 2 and 3 not valid; CFP
        // fitted (bit 7) with history bits that it does not take.
        fake.blocks[kMeasBlockCfpStatus] =
            StatusBlock(big, (0x7F & ~0x18u) | 0x80, 0x4 | 0x80, 0x2 | 0x80, 0x2 | 0x80);
        fake.blocks[kMeasBlockCommonMonitor] = MonitorBlock(big, 0, 0, 0, {}, {});

        TTestProvider data;
        data.Lanes = 4;
        data.CommonData.HasCfp = true;
        data.CommonData.ClockHasLane = true;
        data.Tick(comm, {});
        const auto status = [&](TStatusIndex_Common i, int lane = 0) {
            return StatusText(data.GetCommonStatusValue(i, lane, 0, false));
        };
        EXPECT_EQ(status(siStream), "active");
        EXPECT_EQ(status(siErrAlarmIns), "inactive");
        EXPECT_EQ(status(siErrAlarmDetect), "history");
        // Taken from the ring entry directly. With ClockHasLane set, GetCommonStatusValue answers
        // this item per lane, so the whole status, bit 3, can't be read through it.
        EXPECT_EQ(StatusText(
                      data.CommonData.Status[static_cast<std::size_t>(data.DataIndex())].Values[siCdrUnlock]),
                  "active");
        EXPECT_EQ(status(siCdrUnlock, 0), "inactive");
        EXPECT_EQ(status(siCdrUnlock, 1), "invalid");
        EXPECT_EQ(status(siSystemError), "active");
        EXPECT_EQ(status(siClockLoss), "history");
        EXPECT_EQ(status(siCfpError), "active");
        EXPECT_EQ(status(siCfpAbsent), "inactive");
        EXPECT_EQ(status(siCfpLos), "history");
        EXPECT_EQ(status(siCfpAlarm1), "active");
        EXPECT_EQ(status(siCfpAlarm2), "invalid");
        EXPECT_EQ(status(siQsfpTxFault), "active");
        EXPECT_EQ(status(siQsfpTempAlarm), "invalid");
        EXPECT_EQ(status(siOptCfp), "active");
        EXPECT_EQ(status(siOptQsfp), "invalid");
    }
}

TEST_F(MeasDataTest, StatusDecoderByLogic)
{
    // Each row is one combination of the four masks at a single bit, plus whether the item keeps
    // history. The alarm state is active for negative logic and inactive for positive logic, and
    // history counts only while the present state is normal.
    struct Case {
        TStatusLogic logic;
        bool valid, current, history, historyValid, withHistory;
        TStatusValueKind expected;
    };
    const Case cases[] = {
        {slNegative, false, true, true, true, true, svInvalid},
        {slNegative, true, true, true, true, true, svActive},     // alarm now: no history
        {slNegative, true, false, true, true, true, svHistory},   // normal now, alarm earlier
        {slNegative, true, false, true, false, true, svInactive}, // history not valid
        {slNegative, true, false, true, true, false, svInactive}, // an item without history
        {slPositive, true, true, true, true, true, svHistory},    // active is normal for positive
        {slPositive, true, false, true, true, true, svInactive},  // inactive is its alarm
    };
    for (const Case &c : cases) {
        const int bit = 9;
        const auto m = [bit](bool on) { return on ? 1u << bit : 0u; };
        // The history mask carries bit 0 as an extra. A decoder that tested the mask for non-zero,
        // or looked at the wrong bit, would report history where it must not.
        const TStatusValue v = DecodeStatus(m(c.valid), m(c.current), m(c.history) | 1u, m(c.historyValid),
                                            bit, c.logic, c.withHistory);
        EXPECT_EQ(StatusText(v), StatusName(c.expected))
            << c.logic << c.valid << c.current << c.history << c.historyValid << c.withHistory;
    }
}

TEST_F(MeasDataTest, AShortOrFailedBlockLeavesItsItemsInvalid)
{
    LinkOrder order(true);
    TMeasDataProvider data;
    data.CommonData.HasCfp = true;
    PlainBlocks(true, 100000000);
    fake.blocks[kMeasBlockCfpMonitor] = PowerBlock(true, 2, {{1, 10000}, {1, 10000}});
    fake.blocks[kMeasBlockCfpStatus] = StatusBlock(true, 0xFFFF, 0, 0, 0);
    data.ReadData(comm, {});
    // ASSERT, because the checks after the second reading mean something only if the first one had
    // these values.
    ASSERT_EQ(MonitorText(data, miFrequency, 0), "100000000");
    ASSERT_EQ(MonitorText(data, miCfpPower, 1), "0.00");
    ASSERT_EQ(StatusText(data.GetCommonStatusValue(siCfpLos, 0, 0, false)), "inactive");

    // One byte short, one byte long, missing, failed: the next reading has
    // nothing of those blocks, the ones answered in full still count.
    auto monitor = fake.blocks[kMeasBlockCommonMonitor];
    // 179 bytes instead of 180. The size must match exactly, so the monitor block counts for
    // nothing, not even for the fields that did arrive.
    monitor.pop_back();
    fake.blocks[kMeasBlockCommonMonitor] = monitor;
    fake.blocks[kMeasBlockCfpMonitor].push_back(0);
    fake.blocks.erase(kMeasBlockCfpStatus);
    data.ReadData(comm, {});
    // The ring moves on although three of the four blocks were unusable. The new entry starts out
    // invalid and does not inherit values from the reading before.
    EXPECT_EQ(data.DataCount(), 2);
    EXPECT_EQ(MonitorText(data, miFrequency, 0), "--------");
    EXPECT_EQ(MonitorText(data, miFrequencyDiff, 0), "--------");
    EXPECT_EQ(MonitorText(data, miCfpPower, 1), "--------");
    EXPECT_EQ(data.CommonData.Monitor[static_cast<std::size_t>(data.DataIndex())].WaveCount, 0);
    EXPECT_EQ(StatusText(data.GetCommonStatusValue(siCfpLos, 0, 0, false)), "invalid");
    // The common status block came in full, so its items are valid. A bad block does not spoil the
    // others of the same reading.
    EXPECT_EQ(StatusText(data.GetCommonStatusValue(siClockLoss, 0, 0, false)), "inactive");
    // The reading before is untouched.
    EXPECT_EQ(MonitorText(data, miFrequency, 0, 1, true), "100000000");
}

TEST_F(MeasDataTest, WithoutAnOpticalModuleItsBlocksAndItemsAreLeftOut)
{
    LinkOrder order(false);
    PlainBlocks(false, 100000000);
    fake.blocks[kMeasBlockCfpMonitor] = PowerBlock(false, 2, {{1, 10000}});
    fake.blocks[kMeasBlockCfpStatus] = StatusBlock(false, 0xFFFF, 0xFFFF, 0, 0);
    // Bit 16, the optical-module error, is valid and current. Without the module the item must
    // still read invalid; with HasCfp set the same bit reads active.
    fake.blocks[kMeasBlockCommonStatus] = StatusBlock(false, 0xFFFFFFFF, 1u << 16, 0, 0);

    // Writes an item as type:id, with 0 for common monitors and 1 for common status, so that set
    // and order can be compared as one list.
    const auto ids = [](TMeasDataProvider &data, TMeasDataTypes types) {
        std::vector<TItemQueryInfo> items;
        data.EnumItemInfo(types, items);
        std::vector<std::string> out;
        for (const auto &i : items)
            out.push_back(std::to_string(i.Info.DataType) + ":" + std::to_string(i.ID));
        return out;
    };
    TMeasDataProvider off;
    off.ReadData(comm, {});
    // The two optical blocks are not even requested, and the order of the reads is fixed: monitor
    // before status.
    EXPECT_EQ(fake.reads, (std::vector<std::uint32_t>{kMeasBlockCommonMonitor, kMeasBlockCommonStatus}));
    EXPECT_EQ(StatusText(off.GetCommonStatusValue(siCfpError, 0, 0, false)), "invalid");
    EXPECT_EQ(MonitorText(off, miCfpPower, 0), "--------");
    // The power item 0:2 and the status items 5 to 20 drop out; 0 to 4, 21 and 22 stay.
    EXPECT_EQ(ids(off, {mdCommonMonitor, mdCommonStatus}),
              (std::vector<std::string>{"0:0", "0:1", "1:0", "1:1", "1:2", "1:3", "1:4", "1:21", "1:22"}));

    fake.reads.clear();
    TMeasDataProvider on;
    on.CommonData.HasCfp = true;
    on.ReadData(comm, {});
    EXPECT_EQ(fake.reads, (std::vector<std::uint32_t>{kMeasBlockCommonMonitor, kMeasBlockCfpMonitor,
                                                      kMeasBlockCommonStatus, kMeasBlockCfpStatus}));
    EXPECT_EQ(StatusText(on.GetCommonStatusValue(siCfpError, 0, 0, false)), "active");
    std::vector<std::string> all{"0:0", "0:1", "0:2"};
    for (int i = 0; i < kCommonStatusCount; ++i)
        all.push_back("1:" + std::to_string(i));
    EXPECT_EQ(ids(on, {mdCommonMonitor, mdCommonStatus}), all);
    // The base lists neither counters nor the elapsed time. The latter is still found by its
    // mnemonic, as the query test below shows.
    EXPECT_EQ(ids(on, {mdCommonSpecial, mdCounter}), std::vector<std::string>{});
}

TEST_F(MeasDataTest, DecodersReadModuleOrderAndFlags)
{
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        // Flag byte 3 is valid (1) plus overflow (2). Eight different value bytes make a wrong
        // byte order show up in the number.
        const auto c64 = TBytes(big).Put(3, 1).Put(0x0102030405060708ull, 8).Data();
        TCounterValue v = DecodeCounter64(c64.data(), big);
        EXPECT_EQ(v.Flags, (TCounterValueFlags{cvValid, cvOverflow}));
        EXPECT_EQ(v.IntValue, 0x0102030405060708ll);
        // The top bit is set, so the result must be 4,294,967,280 and not -16. With flag byte 0
        // the number is still decoded, but carries no flag.
        const auto c32 = TBytes(big).Put(0, 1).Put(0xFFFFFFF0u, 4).Data();
        v = DecodeCounter32(c32.data(), big);
        EXPECT_TRUE(v.Flags.Empty());
        EXPECT_EQ(v.IntValue, 0xFFFFFFF0ll); // unsigned
        // This form has no flag byte, so the value counts as valid, and it is signed.
        const auto plain = TBytes(big).Put(static_cast<std::uint64_t>(-42), 8).Data();
        v = DecodeValue64(plain.data(), big);
        EXPECT_TRUE(IsValidCounter(v));
        EXPECT_EQ(v.IntValue, -42);
    }
}

TEST_F(MeasDataTest, TimeDecoderSignAndFields)
{
    // 2 min 3 s 4 ms 5 us 6 ns, and every field at its largest.
    const std::uint64_t fields = (2ull << 36) | (3ull << 30) | (4ull << 20) | (5ull << 10) | 6ull;
    const std::uint64_t full = (63ull << 36) | (63ull << 30) | (999ull << 20) | (999ull << 10) | 999ull;
    struct Case {
        std::uint8_t flag;
        std::uint64_t word;
        std::int64_t ns;
        TCounterValueFlags flags;
    };
    // Bit 42 is the sign and works the other way round from two's complement: set is positive,
    // clear is negative. The third row checks that a seconds field of 63 is added up as it stands,
    // 63 * 60 + 63 = 3,843 s.
    const Case cases[] = {
        {1, fields | (1ull << 42), 123004005006LL, {cvValid}},
        {1, fields, -123004005006LL, {cvValid}},
        {3,
         full | (1ull << 42),
         ((63LL * 60 + 63) * 1000 + 999) * 1000000LL + 999999LL,
         {cvValid, cvOverflow}},
        {0, (1ull << 42) | (1ull << 43) | 7, 7, {}}, // bits above the sign are not the value
    };
    for (bool big : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(c.ns) + (big ? " big" : " little"));
            const auto bytes = TBytes(big).Put(c.flag, 1).Put(c.word, 8).Data();
            const TCounterValue v = DecodeTime(bytes.data(), big);
            EXPECT_EQ(v.IntValue, c.ns);
            EXPECT_EQ(v.Flags, c.flags);
            EXPECT_EQ(v.ValueType, cvFixed);
        }
    }
}

// ---- ring -------------------------------------------------------------------------------

TEST_F(MeasDataTest, TheRingKeeps122ReadingsAndOverwritesTheOldest)
{
    LinkOrder order(true);
    TMeasDataProvider data;
    for (int tick = 1; tick <= 122; ++tick) {
        // The tick number serves as the frequency, so a text tells which reading was answered.
        PlainBlocks(true, tick);
        data.ReadData(comm, {});
    }
    EXPECT_EQ(data.DataCount(), 122);
    EXPECT_EQ(MonitorText(data, miFrequency, 0), "122");
    // Without raw, past 60 goes back 120 readings: 122 - 120 is reading 2. Past 61 would need 122
    // steps, one more than the ring can go back, hence -1 below.
    EXPECT_EQ(MonitorText(data, miFrequency, 0, 60), "2");
    EXPECT_EQ(MonitorText(data, miFrequency, 0, 121, true), "1");
    EXPECT_EQ(data.HistoryIndex(61, false), -1);
    EXPECT_EQ(MonitorText(data, miFrequency, 0, 61), "--------");
    EXPECT_EQ(data.HistoryIndex(122, true), -1);
    EXPECT_EQ(data.HistoryIndex(-1, true), -1);

    PlainBlocks(true, 123);
    data.ReadData(comm, {});
    EXPECT_EQ(data.DataCount(), 122);
    // Reading 123 took the place of reading 1. The count stays at 122, and the oldest one still in
    // reach is now reading 2.
    EXPECT_EQ(MonitorText(data, miFrequency, 0, 121, true), "2");
    EXPECT_EQ(MonitorText(data, miFrequency, 0), "123");
}

TEST_F(MeasDataTest, ClearPastDataOfAllTypesEmptiesTheRingOfOneTypeClearsItsValues)
{
    LinkOrder order(true);
    TTestProvider data;
    for (int tick = 1; tick <= 3; ++tick) {
        PlainBlocks(true, tick);
        // Three readings with frames 10, 20 and 30, so the newest frame count is 30 in the check
        // further down.
        data.Tick(comm, {tick, tick * 10, {}, svInactive});
    }

    // Clearing one type wipes its values in the entries but leaves the ring's position and count,
    // so the other types keep their past.
    data.ClearPastData({mdCommonMonitor});
    EXPECT_EQ(data.DataCount(), 3);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(MonitorText(data, miFrequency, 0, n, true), "--------");
        EXPECT_EQ(StatusText(data.GetCommonStatusValue(siClockLoss, 0, n, true)), "inactive");
    }
    data.ClearPastData({mdCommonStatus});
    EXPECT_EQ(data.DataCount(), 3);
    EXPECT_EQ(StatusText(data.GetCommonStatusValue(siClockLoss, 0, 2, true)), "invalid");
    // The application's values are its own to clear.
    EXPECT_EQ(data.QueryItemData(mdCounter, 0, cdAccumulated, 0, 0, true).Counter.IntValue, 30);

    // The full set takes the other path: the count goes to 0 and HistoryIndex answers -1. That
    // also cuts off the application's ticks, though they are not erased.
    data.ClearPastData(kAllMeasDataTypes);
    EXPECT_EQ(data.DataCount(), 0);
    EXPECT_EQ(data.HistoryIndex(0, true), -1);
    EXPECT_FALSE(data.QueryItemData(mdCounter, 0, cdAccumulated, 0, 0, true).Counter.Flags.Contains(cvValid));
    PlainBlocks(true, 9);
    data.Tick(comm, {});
    EXPECT_EQ(data.DataCount(), 1);
    EXPECT_EQ(MonitorText(data, miFrequency, 0), "9");
    // The count starts again from 1. Past 1 has no reading, even though three were taken before
    // the clearing.
    EXPECT_EQ(MonitorText(data, miFrequency, 0, 1, true), "--------");
}

// ---- status -------------------------------------------------------------------------------

TEST_F(MeasDataTest, UpdateStatusFollowsTheNewestReading)
{
    LinkOrder order(true);
    // Without a link any operation would fail, so the started states seen below are set from the
    // reading without sending a code.
    TMeasControl ctrl{nullptr};
    TMeasDataProvider data;
    data.CommonData.HasCfp = true;
    data.UpdateStatus(ctrl); // no reading: nothing
    EXPECT_TRUE(ctrl.StatusBits().Empty());

    // Error/alarm is left out of the allowed set. The valid, current insertion bit in the block
    // must then neither start it nor raise its event.
    ctrl.SetAllowedFunctions({mfStream, mfCounter});
    // Stream and insertion running, detection earlier, system and module error.
    fake.blocks[kMeasBlockCommonStatus] =
        StatusBlock(true, 0x1FFFF, 0x1 | 0x2 | (1u << 14) | (1u << 16), 0x4, 0x4);
    data.ReadData(comm, {});
    data.UpdateStatus(ctrl);
    EXPECT_TRUE(ctrl.IsStarted(mfStream));
    EXPECT_EQ(ctrl.EventState(mfStream), 1);
    EXPECT_FALSE(ctrl.IsStarted(mfErrAlarm)); // not allowed
    EXPECT_EQ(ctrl.EventState(mfErrAlarm), 0);
    // Bit 2 is not current but has valid history, giving msErrAlarmHistory; bits 14 and 16 give
    // msSystemError and msCfpError.
    EXPECT_EQ(ctrl.StatusBits(), (TMeasStatusBits{msErrAlarmHistory, msSystemError, msCfpError}));

    // Stream stopped, detection now, system error gone (it stays), module fine.
    fake.blocks[kMeasBlockCommonStatus] = StatusBlock(true, 0x1FFFF, 0x4, 0, 0);
    data.ReadData(comm, {});
    data.UpdateStatus(ctrl);
    EXPECT_FALSE(ctrl.IsStarted(mfStream));
    // Detection is now current, so msErrAlarm replaces the history bit. msCfpError follows the
    // reading down, while msSystemError stays once it has been set.
    EXPECT_EQ(ctrl.StatusBits(), (TMeasStatusBits{msErrAlarm, msSystemError}));

    // Nothing valid: nothing changes.
    fake.blocks[kMeasBlockCommonStatus] = StatusBlock(true, 0, 0xFFFF, 0, 0);
    data.ReadData(comm, {});
    data.UpdateStatus(ctrl);
    EXPECT_EQ(ctrl.StatusBits(), (TMeasStatusBits{msErrAlarm, msSystemError}));
}

// ---- item queries ---------------------------------------------------------------------------

TEST_F(MeasDataTest, QueryItemInfoByMnemonicAndLaneCounts)
{
    TTestProvider data;
    TItemQueryInfo info;
    const TMeasDataTypes common{mdCommonMonitor, mdCommonStatus, mdCommonSpecial};
    struct Case {
        const char *mnemonic;
        std::int32_t lanes;
        bool clockHasLane;
        TMeasDataTypes types;
        bool found;
        TMeasDataType type;
        std::int32_t id;
        std::int32_t dataCount;
    };
    // Names match without regard to case but must be complete, so RX_FRE finds nothing. The last
    // column follows the lanes: opower gives 10 values for 20 lanes and 4 for 4, whereas rx_freq
    // falls back to 1 when the lanes exceed the ten values.
    const Case cases[] = {
        {"opower", 20, false, common, true, mdCommonMonitor, miCfpPower, 10},
        {"OPower", 4, false, common, true, mdCommonMonitor, miCfpPower, 4},
        {"rx_freq", 4, true, common, true, mdCommonMonitor, miFrequency, 4},
        {"RX_FREQ_D", 10, true, common, true, mdCommonMonitor, miFrequencyDiff, 10},
        {"RX_FREQ", 20, true, common, true, mdCommonMonitor, miFrequency, 1}, // more lanes than values
        {"rx_freq", 4, false, common, true, mdCommonMonitor, miFrequency, 1},
        {"cunlock", 4, true, common, true, mdCommonStatus, siCdrUnlock, 4},
        {"CSLOSS", 4, true, common, true, mdCommonStatus, siClockLoss, 1},
        {"power_alarm", 4, true, common, true, mdCommonStatus, siQsfpRxPowerAlarm, 1},
        {"elapsed", 4, true, common, true, mdCommonSpecial, 0, 1},
        {"ELAPSED", 4, true, {mdCommonMonitor, mdCommonStatus}, false, mdCommonMonitor, 0, 0},
        {"LOS", 4, true, {mdCommonMonitor}, false, mdCommonMonitor, 0, 0},
        {"", 4, true, common, false, mdCommonMonitor, 0, 0}, // no item is found by an empty name
        {"RX_FRE", 4, true, common, false, mdCommonMonitor, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mnemonic);
        data.Lanes = c.lanes;
        data.CommonData.ClockHasLane = c.clockHasLane;
        ASSERT_EQ(data.QueryItemInfo(c.mnemonic, info, c.types), c.found);
        // On a miss the contents of info are not specified by this test, so the checks end here.
        if (!c.found)
            continue;
        EXPECT_EQ(info.Info.DataType, c.type);
        EXPECT_EQ(info.ID, c.id);
        EXPECT_EQ(info.DataCount, c.dataCount);
        EXPECT_EQ(info.CounterType, cdCurrent);
    }

    // The qualified call bypasses the test provider's override. That is why mdCounter with id 0 is
    // unknown below, although TTestProvider would answer it with kFrames.
    ASSERT_TRUE(data.TMeasDataProvider::QueryItemInfo(mdCommonStatus, siCfpAbsent, info));
    EXPECT_EQ(info.Name, "Optical Module Absent");
    EXPECT_EQ(info.Category, "Optical Status");
    EXPECT_EQ(info.Mnemonic, "");
    EXPECT_EQ(info.Flags, (TCounterInfoFlags{ciNoDisplay, ciNoReport, ciNoLog}));
    EXPECT_EQ(info.Info.Status.Logic, slNegative);
    EXPECT_FALSE(data.TMeasDataProvider::QueryItemInfo(mdCounter, 0, info));
    // The count is one past the last valid id; together with -1 it covers both ends of the range.
    EXPECT_FALSE(data.TMeasDataProvider::QueryItemInfo(mdCommonStatus, kCommonStatusCount, info));
    EXPECT_FALSE(data.TMeasDataProvider::QueryItemInfo(mdCommonMonitor, -1, info));
}

TEST_F(MeasDataTest, TheItemTablesHoldTheirTextsAndFlags)
{
    const TCounterInfoFlags hidden{ciNoDisplay, ciNoReport, ciNoLog};
    const TCounterInfoFlags hiddenAll{ciNoDisplay, ciNoReport, ciNoChart, ciNoLog};
    // Checks rules over the table rather than listing its rows. Items up to siCfpError have no
    // name and are hidden from charts too; the later ones are hidden when they have no mnemonic.
    for (int i = 0; i < kCommonStatusCount; ++i) {
        SCOPED_TRACE(i);
        const TStatusItemInfo &s = kCommonStatusItems[static_cast<std::size_t>(i)];
        const bool shown = !s.Mnemonic.empty() && i != siCfpAbsent;
        EXPECT_EQ(s.Flags, i <= siCfpError ? hiddenAll : shown ? TCounterInfoFlags{} : hidden);
        EXPECT_EQ(s.Name.empty(), i <= siCfpError);
        // Two runs of the enumeration have active as their normal state. The test depends on the
        // enumerators' order, so moving one changes which rows it expects to be positive.
        const bool positive = i <= siErrAlarmIns || (i >= siOptCfp && i <= siOptTxOutput);
        EXPECT_EQ(s.Logic, positive ? slPositive : slNegative);
    }
    EXPECT_EQ(kCommonStatusItems[siCfpPower].Mnemonic, "");
    EXPECT_EQ(kCommonStatusItems[siCdrUnlock].Category, "Clock Status");
    EXPECT_EQ(kCommonMonitorItems[miFrequencyDiff].Name, "Rx Frequency Difference (ppm)");
    // The limit is in ppm, after scaling, while the stored value is an integer with one decimal. A
    // raw 2500 is compared as 250.0, not as 2500.
    EXPECT_EQ(kCommonMonitorItems[miFrequencyDiff].MinValue, -200);
    EXPECT_EQ(kCommonMonitorItems[miFrequencyDiff].Precision, 1);
    EXPECT_EQ(kCommonMonitorItems[miCfpPower].Category, "Optical Monitor");
    EXPECT_EQ(kCommonSpecialItems[0].Mnemonic, "ELAPSED");
    EXPECT_EQ(kCommonSpecialItems[0].Flags, hiddenAll);
}

TEST_F(MeasDataTest, TheElapsedTimeIsASpecialItem)
{
    TTestProvider data;
    data.Tick({7});
    // The newest reading has no elapsed time. Its item must be invalid and must not fall back to
    // the 7 of the reading before.
    data.Tick({-1});
    const TMeasItemValue now = data.QueryItemData(mdCommonSpecial, 0, cdCurrent, 0, 0, true);
    EXPECT_EQ(now.DataType, mdCommonSpecial);
    EXPECT_FALSE(now.Counter.Flags.Contains(cvValid));
    const TMeasItemValue before = data.QueryItemData(mdCommonSpecial, 0, cdCurrent, 0, 1, true);
    EXPECT_TRUE(IsValidCounter(before.Counter));
    EXPECT_EQ(before.Counter.IntValue, 7);
    EXPECT_FALSE(
        data.QueryItemData(mdCommonSpecial, 0, cdCurrent, 0, 2, true).Counter.Flags.Contains(cvValid));
}

// ---- accumulation ------------------------------------------------------------------------

TEST_F(MeasDataTest, AccumulationOverAPeriodStopsAtACounterRestart)
{
    TTestProvider data;
    // Elapsed 0, 1, 8, then the counter restarts: 2, 3, 4.
    const std::int64_t elapsed[] = {0, 1, 8, 2, 3, 4};
    const std::int64_t frames[] = {0, 10, 80, 20, 30, 40};
    for (int i = 0; i < 6; ++i)
        data.Tick({elapsed[i], frames[i], {}, svInactive});

    struct Case {
        std::int32_t period;
        int exactEntries;
        int entries;
        bool valid;
        std::int64_t frames;
    };
    // Period 2 goes back from elapsed 4 to elapsed 2, two entries, and gives 40 - 20 = 20 frames.
    // Periods 3 and 4 would begin before the restart: the exact form answers 1 and the value is 40
    // - 30 = 10, while the other form counts the three readings since the restart.
    const Case cases[] = {
        {1, 1, 1, true, 10}, {2, 2, 2, true, 20},
        {3, 1, 3, true, 10},                       // the reading before the restart is not the start
        {4, 1, 3, true, 10}, {5, -1, 3, false, 0}, // the counter has not run that long
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.period);
        EXPECT_EQ(data.PeriodEntries(c.period, true), c.exactEntries);
        EXPECT_EQ(data.PeriodEntries(c.period, false), c.entries);
        const TMeasItemValue v = data.AccumulateItemData(mdCounter, 0, 0, c.period);
        EXPECT_EQ(v.DataType, mdCounter);
        EXPECT_EQ(IsValidCounter(v.Counter), c.valid);
        if (c.valid) {
            EXPECT_EQ(v.Counter.IntValue, c.frames);
        }
    }

    // A sampled item gives the newest reading, whatever the period.
    const TMeasItemValue skew = data.AccumulateItemData(mdMonitor, 0, 0, 100);
    EXPECT_TRUE(IsValidCounter(skew.Counter));
    // No elapsed time: no period.
    data.Tick({-1, 50});
    EXPECT_EQ(data.PeriodEntries(1, false), -1);
    EXPECT_FALSE(data.AccumulateItemData(mdCounter, 0, 0, 1).Counter.Flags.Contains(cvValid));
}

TEST_F(MeasDataTest, StatusAccumulationTakesTheFirstAlarmOfThePeriod)
{
    struct Case {
        std::vector<TStatusValueKind> oldestFirst;
        const char *expected;
    };
    // The readings before the restart (elapsed 9) are outside the period.
    const Case cases[] = {
        {{svActive, svInactive, svHistory, svInactive}, "inactive"},
        {{svInactive, svActive, svHistory, svInactive}, "active"},
        {{svInactive, svInvalid, svInvalid, svInvalid}, "invalid"}, // no valid value: normal, not valid
        {{svInactive, svInvalid, svHistory, svInvalid}, "inactive"},
    };
    for (const Case &c : cases) {
        TTestProvider data;
        // The drop from 9 to 0 puts the first reading outside the period. The period of 60 is
        // longer than the 2 seconds run so far; a status still gets a result, unlike a counter.
        const std::int64_t elapsed[] = {9, 0, 1, 2};
        for (std::size_t i = 0; i < 4; ++i)
            data.Tick({elapsed[i], 0, {}, c.oldestFirst[i]});
        const TMeasItemValue v = data.AccumulateItemData(mdStatus, 0, 0, 60);
        EXPECT_EQ(StatusText(v.Status), c.expected)
            << c.oldestFirst[1] << c.oldestFirst[2] << c.oldestFirst[3];
        // The value is checked apart from its flag, because StatusText prints invalid for any
        // unflagged value. The row without a valid reading must still carry svInactive.
        EXPECT_EQ(v.Status.Value, c.oldestFirst[1] == svActive ? svActive : svInactive);
    }
}

TEST_F(MeasDataTest, ALaneSumOfNegativeValuesIsNotAnOverflow)
{
    TTestProvider data;
    // The lanes add up to -5 - 7 + 2 = -10. The flags are compared as a whole, so an overflow
    // raised just because the sum is negative would fail here.
    data.Tick({1, 0, {-5, -7, 2}, svInactive});
    const TMeasItemValue sum = data.AccumulateItemLanes(mdMonitor, 0, cdCurrent, csSampling, 0, true);
    EXPECT_EQ(sum.Counter.Flags, TCounterValueFlags{cvValid});
    EXPECT_EQ(sum.Counter.IntValue, -10);
    data.Tick({2, 0, {-5, -7, -9}, svInactive});
    EXPECT_EQ(data.AccumulateItemLanes(mdMonitor, 0, cdCurrent, csSampling, 0, true).Counter.IntValue, -21);
    // The reading before, by past.
    EXPECT_EQ(data.AccumulateItemLanes(mdMonitor, 0, cdCurrent, csSampling, 1, true).Counter.IntValue, -10);
}

TEST_F(MeasDataTest, StatusLanesInAlarmGiveAlarm)
{
    LinkOrder order(true);
    TTestProvider data;
    data.Lanes = 4;
    data.CommonData.ClockHasLane = true;
    // Lane 2 of the CDR unlock status is unlocked; lane 3 not valid.
    fake.blocks[kMeasBlockCommonStatus] = StatusBlock(true, 0x7F, 0x40, 0, 0);
    data.Tick(comm, {});
    TMeasItemValue v = data.AccumulateItemLanes(mdCommonStatus, siCdrUnlock, cdCurrent, csSampling, 0, false);
    EXPECT_EQ(StatusText(v.Status), "active");
    // Lanes 2 and 3 are not valid now, and lanes 0 and 1 are locked. Invalid lanes are passed over
    // and do not make the result invalid.
    fake.blocks[kMeasBlockCommonStatus] = StatusBlock(true, 0x3F, 0x0, 0, 0);
    data.Tick(comm, {});
    v = data.AccumulateItemLanes(mdCommonStatus, siCdrUnlock, cdCurrent, csSampling, 0, true);
    EXPECT_EQ(StatusText(v.Status), "inactive");
}

// ---- counter arithmetic --------------------------------------------------------------------------

TEST_F(MeasDataTest, CounterAddFlagsOnlyARealOverflow)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const TCounterValueFlags ok{cvValid};
    const TCounterValueFlags over{cvValid, cvOverflow};
    struct Case {
        TCounterValue a, b;
        TCounterValueFlags flags;
        std::int64_t sum;
    };
    // At either end the sum stays at the limit and gets cvOverflow, at the lower end as well: kMin
    // + -1 gives kMin. An operand that is not valid is left out and the other one keeps its flags;
    // two kinds that do not match give nothing valid.
    const Case cases[] = {
        {Fixed(-5), Fixed(-7), ok, -12},
        {Fixed(5), Fixed(-7), ok, -2},
        {Fixed(-5), Fixed(7), ok, 2},
        {Fixed(kMax - 1), Fixed(1), ok, kMax},
        {Fixed(kMax), Fixed(1), over, kMax},
        {Fixed(kMin), Fixed(-1), over, kMin},
        {Fixed(kMin), Fixed(kMax), ok, -1},
        {Fixed(3), Fixed(0, {}), ok, 3}, // the valid one alone
        {Fixed(0, {}), Fixed(4, {cvValid, cvUnderflow}), {cvValid, cvUnderflow}, 4},
        {Fixed(3, {cvValid, cvUnderflow}), Fixed(4), {cvValid, cvUnderflow}, 7},
        {Fixed(3), Float(4), {}, 0}, // mixed kinds
        {Fixed(1, {}), Fixed(2, {}), {}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.a.IntValue) + " + " + std::to_string(c.b.IntValue));
        const TCounterValue r = CounterAdd(c.a, c.b);
        EXPECT_EQ(r.Flags, c.flags);
        // Without the valid flag the number means nothing, so it is left unchecked in those rows.
        if (r.Flags.Contains(cvValid)) {
            EXPECT_EQ(r.IntValue, c.sum);
        }
    }
    const TCounterValue f = CounterAdd(Float(1.5L), Float(-2.0L));
    EXPECT_EQ(f.ValueType, cvFloat);
    EXPECT_EQ(f.FloatValue, -0.5L);
}

TEST_F(MeasDataTest, CounterArithmetic)
{
    EXPECT_EQ(CounterSubtract(Fixed(40), Fixed(15)).IntValue, 25);
    // An overflowed operand has an unknown true value, so the difference is not valid at all.
    // CounterAdd differs here, since it passes flags such as underflow on with the sum.
    EXPECT_FALSE(CounterSubtract(Fixed(40), Fixed(15, {cvValid, cvOverflow})).Flags.Contains(cvValid));
    EXPECT_FALSE(CounterSubtract(Fixed(40), Fixed(15, {})).Flags.Contains(cvValid));
    EXPECT_FALSE(CounterSubtract(Fixed(40), Float(15)).Flags.Contains(cvValid));

    EXPECT_EQ(CounterMultiply(Fixed(-6), 7).IntValue, -42);
    // The product stays valid and is marked as overflowed, so it can be shown as above the range
    // instead of as dashes.
    EXPECT_EQ(CounterMultiply(Fixed(std::numeric_limits<std::int64_t>::max()), 2).Flags,
              (TCounterValueFlags{cvValid, cvOverflow}));
    // Fixed values divide as integers, 7 / 2 = 3, while float values keep the fraction, 3.5. A
    // divisor of 0 gives an invalid value in place of a fault.
    EXPECT_EQ(CounterDivide(Fixed(7), 2).IntValue, 3);
    EXPECT_EQ(CounterDivide(Fixed(7, {cvValid, cvOverflow}), 1).Flags,
              (TCounterValueFlags{cvValid, cvOverflow}));
    EXPECT_FALSE(CounterDivide(Fixed(7), 0).Flags.Contains(cvValid));
    EXPECT_EQ(CounterDivide(Float(7), 2).FloatValue, 3.5L);

    // 3 / 1500 is 0.002, or 2E-3, matching the exponent of -3.
    const TCounterValue ratio = CounterRatio(Fixed(3), Fixed(1500));
    EXPECT_EQ(ratio.ValueType, cvFloat);
    EXPECT_EQ(ratio.FloatValue, 3.0L / 1500.0L);
    EXPECT_EQ(ratio.Exponent, -3);
    EXPECT_FALSE(CounterRatio(Fixed(3), Fixed(0)).Flags.Contains(cvValid));
    EXPECT_FALSE(CounterRatio(Fixed(3, {cvValid, cvOverflow}), Fixed(10)).Flags.Contains(cvValid));

    const TCounterValue once = CounterToFloat(Fixed(12345), 3);
    // Three decimals turn 12345 into 12.345. A second conversion leaves the value alone, because
    // it is already a float; scaling again would give 0.012345.
    EXPECT_EQ(once.FloatValue, 12.345L);
    EXPECT_EQ(CounterToFloat(once, 3).FloatValue, 12.345L);
    EXPECT_EQ(CounterValueAsFloat(TTestProvider::kSkew, Fixed(5)), 5.0L);

    // A copy, because the table entry is constant. Without an error flag even a non-zero count is
    // no error.
    TCounterItemInfo error = TTestProvider::kFrames;
    EXPECT_FALSE(IsErrorCounter(error, Fixed(5)));
    error.Flags = {ciTxError};
    EXPECT_TRUE(IsErrorCounter(error, Fixed(5)));
    EXPECT_FALSE(IsErrorCounter(error, Fixed(0)));
    // Zero with overflow counts as an error, since the number no longer tells the count; an
    // invalid value does not, whatever its number.
    EXPECT_TRUE(IsErrorCounter(error, Fixed(0, {cvValid, cvOverflow})));
    EXPECT_FALSE(IsErrorCounter(error, Fixed(5, {})));
    EXPECT_TRUE(HasCounterData(TTestProvider::kFrames, cdAccumulated));
    EXPECT_FALSE(HasCounterData(TTestProvider::kFrames, cdCurrent));
}

// ---- texts ------------------------------------------------------------------------------------------

TEST_F(MeasDataTest, FormatCounterValueWithItsCsvForm)
{
    // The extremes of long double stand for no limit. With them as bounds, an overflow flag has no
    // limit to print and the value itself is shown.
    constexpr long double kLargest = std::numeric_limits<long double>::max();
    constexpr long double kLowest = std::numeric_limits<long double>::lowest();
    const TCounterItemInfo count{"", "", "", "", cfFixed, 0, 0, 9223372036854775806.0L, csAccum, {}};
    const TCounterItemInfo ppm = kCommonMonitorItems[miFrequencyDiff];
    const TCounterItemInfo grams{"", "", "", "", cfFixed, 3, kLowest, kLargest, csSampling, {}};
    // The pair differs in ciRoundUp alone. 1000.001 rounds to 1000.00, which is at the limit and
    // shown; rounded up it is 1000.01, so the text becomes the limit with a > in front.
    const TCounterItemInfo limit2{"", "", "", "", cfFixed, 2, 0, 1000, csSampling, {}};
    const TCounterItemInfo limit2Up{"", "", "", "", cfFixed, 2, 0, 1000, csSampling, {ciRoundUp}};
    // The limit is not a whole number but the item has no decimals, so the text shows 12,345,678
    // without the .4.
    const TCounterItemInfo big{"", "", "", "", cfFixed, 0, 0, 12345678.4L, csSampling, {}};
    const TCounterItemInfo rate{"", "", "", "", cfExp, 3, 1e-18L, 1e18L, csCustom, {}};
    // The precision fixes the unit as well. With 6 decimals the integer counts microseconds, so
    // 3,723,123,456 is 3,723.123456 s, or 1:02:03.123 456; with 0 decimals it counts seconds.
    const TCounterItemInfo time{"", "", "", "", cfTime, 6, 0, kLargest, csAccum, {}};
    const TCounterItemInfo secs{"", "", "", "", cfTime, 0, 0, kLargest, csAccum, {}};
    struct Case {
        const char *what;
        // A reference, so the item infos above must outlive the table.
        const TCounterItemInfo &info;
        TCounterValue value;
        const char *shown;
        const char *csv;
    };
    // The two texts differ in the thousand separator, which the CSV form leaves out because a
    // comma would split the field. Limits, signs and time formats are the same in both.
    const Case cases[] = {
        {"invalid", count, Fixed(5, {}), "--------", "--------"},
        {"invalid with overflow", count, Fixed(5, {cvOverflow}), "--------", "--------"},
        {"overflow", count, Fixed(5, {cvValid, cvOverflow}), ">9,223,372,036,854,775,806",
         ">9223372036854775806"},
        {"largest count", count, Fixed(9223372036854775806LL), "9,223,372,036,854,775,806",
         "9223372036854775806"},
        {"above the range", ppm, Fixed(2500), ">200.0", ">200.0"},
        {"limit rounded to an integer", big, Fixed(12345679), ">12,345,678", ">12345678"},
        {"at the limit", limit2, Float(1000.001L), "1,000.00", "1000.00"},
        {"above the limit rounded up", limit2Up, Float(1000.001L), ">1,000.00", ">1000.00"},
        {"below the range", ppm, Fixed(-2001), "<-200.0", "<-200.0"},
        {"underflow", count, Fixed(5, {cvValid, cvUnderflow}), "<0", "<0"},
        {"below zero", count, Fixed(-1), "<0", "<0"},
        {"no lower limit", grams, Fixed(-1234567), "-1,234.567", "-1234.567"},
        {"overflow without an upper limit", grams, Fixed(5, {cvValid, cvOverflow}), "0.005", "0.005"},
        {"fixed with separators", count, Fixed(1234567), "1,234,567", "1234567"},
        {"three digits", count, Fixed(123), "123", "123"},
        {"fixed decimals", limit2, Fixed(99999), "999.99", "999.99"},
        {"fraction only", grams, Fixed(-5), "-0.005", "-0.005"},
        {"float decimals rounded up", limit2Up, Float(12.341L), "12.35", "12.35"},
        {"exponent zero", rate, Float(0, {cvValid}, -5), "0.000E-5", "0.000E-5"},
        {"exponent zero positive", rate, Float(0, {cvValid}, 3), "0.000E+3", "0.000E+3"},
        {"exponent", rate, Float(1.5e-9L), "1.500E-9", "1.500E-9"},
        {"below the rate range", rate, Float(1e-20L), "<1.000E-18", "<1.000E-18"},
        {"above the rate range", rate, Float(2e18L), ">1.000E+18", ">1.000E+18"},
        {"time with a fraction", time, Fixed(3723123456LL), "1:02:03.123 456", "1:02:03.123 456"},
        {"time of many hours", time, Fixed(360000000001LL), "100:00:00.000 001", "100:00:00.000 001"},
        {"time in seconds", secs, Fixed(59), "0:00:59", "0:00:59"},
    };
    SetThousandSeparator(',');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FormatCounterValue(c.info, c.value), c.shown);
        EXPECT_EQ(FormatCounterValue(c.info, c.value, true), c.csv);
    }
    // '\0' switches grouping off, so the normal text then looks like the CSV one.
    SetThousandSeparator('\0');
    EXPECT_EQ(FormatCounterValue(count, Fixed(1234567)), "1234567");
    EXPECT_EQ(ThousandSeparator(), '\0');
}

TEST_F(MeasDataTest, ElapsedTimeAndStatusTexts)
{
    // Whole days are put in front once there is at least one. 90,061 s is one day and 1:01:01, and
    // nine more days make it 10 01:01:01.
    const std::pair<std::int64_t, const char *> times[] = {{0, "00:00:00"},
                                                           {3661, "01:01:01"},
                                                           {86399, "23:59:59"},
                                                           {86400, "1 00:00:00"},
                                                           {90061 + 86400 * 9, "10 01:01:01"}};
    for (const auto &[secs, text] : times)
        EXPECT_EQ(FormatElapsedTime(secs), text) << secs;

    const TStatusItemInfo &negative = kCommonStatusItems[siCfpLos];
    const TStatusItemInfo &positive = kCommonStatusItems[siOptCfp];
    // The CSV digit is relative to the normal state: 0 normal, 1 alarm, 2 alarm earlier. With
    // positive logic inactive is therefore 1 and active 0, and a value that is not valid is
    // written as 0.
    const std::tuple<const TStatusItemInfo *, TStatusValue, const char *> statuses[] = {
        {&negative, {{cvValid}, svActive}, "1"},   {&negative, {{cvValid}, svInactive}, "0"},
        {&negative, {{cvValid}, svHistory}, "2"},  {&negative, {{}, svActive}, "0"},
        {&positive, {{cvValid}, svInactive}, "1"}, {&positive, {{cvValid}, svActive}, "0"},
    };
    for (const auto &[info, value, text] : statuses)
        EXPECT_EQ(FormatStatusForCsv(*info, value), text);
}

TEST_F(MeasDataTest, SaveResultWritesEveryReportedItemPerLane)
{
    LinkOrder order(true);
    // Set on purpose: the file must still hold 1234567 without a comma.
    SetThousandSeparator(',');
    TTestProvider data;
    data.Lanes = 2;
    data.CommonData.ClockHasLane = true;
    // 0x7 validates the whole values and lanes 0 and 1. As the clock has lanes, the two lane
    // values are written and the whole 103125000 does not appear.
    fake.blocks[kMeasBlockCommonMonitor] = MonitorBlock(true, 0x7, 103125000, 15, {1000, 2000}, {-5, 7});
    // 0x10 unlocks CDR lane 0, which gives 1 for lane 0 and 0 for lane 1. Bit 15 is in the history
    // masks alone, so Clock Source Loss is written as 2.
    fake.blocks[kMeasBlockCommonStatus] = StatusBlock(true, 0xFFFFFFFF, 0x8 | 0x10, 1u << 15, 1u << 15);
    data.Tick(comm, {3725, 1234567, {1, 2, 3}, svActive});

    TMemoryStream stream;
    TCsvWriter writer(stream);
    EXPECT_TRUE(data.SaveResult(writer));
    const std::string text(stream.Bytes().begin(), stream.Bytes().end());
    // The elapsed 3,725 s stand first as 01:02:05. Rx Frames has an empty Current field because of
    // ciNoCurrent, and the skew has three lines although Lanes is 2, following its own DataCount.
    EXPECT_EQ(text, "[Result]\r\n"
                    "Category,Name,Current,Accumulated\r\n"
                    "Counter,Elapsed Time,01:02:05\r\n"
                    "Frequency,Rx Frequency (Hz) 0,1000\r\n"
                    "Frequency,Rx Frequency (Hz) 1,2000\r\n"
                    "Frequency,Rx Frequency Difference (ppm) 0,-0.5\r\n"
                    "Frequency,Rx Frequency Difference (ppm) 1,0.7\r\n"
                    "Clock Status,Clock Source Loss,2\r\n"
                    "Clock Status,CDR Unlock 0,1\r\n"
                    "Clock Status,CDR Unlock 1,0\r\n"
                    "Counter (Rx),Rx Frames,,1234567\r\n"
                    "Lane,Lane Skew 0,1\r\n"
                    "Lane,Lane Skew 1,2\r\n"
                    "Lane,Lane Skew 2,3\r\n"
                    "Link,Link Alarm,1\r\n");
}

} // namespace
