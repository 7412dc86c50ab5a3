// The no-frame measurement data on scripted reads: the two counter records
// as byte fixtures at the module's offsets (written here, in both byte
// orders), read through a stand-in of the manager's AmIfReadMeasureData that
// answers each record id from its fixture; what a reading, the status
// update, the lane sums, the clearing and the accumulation make of them.
#include "noframe/engine/MeasDataNoframe.h"

#include "framework/CommControl.h"
#include "framework/MeasControl.h"
#include "framework/ParamConv.h"

#include "AmIf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace framework;
using noframe::TMeasDataNoframe;

namespace
{

std::map<std::uint32_t, std::vector<std::uint8_t>> Records; // a missing id fails the read

} // namespace

extern "C" int32_t AmIfReadMeasureData(HQVCONNECTION, uint32_t, uint32_t, const QVMEASUREREQUEST *request,
                                       uint32_t *, QVMEASURERESULT *result)
{
    const auto it = Records.find(request->dwItemID);
    if (it == Records.end())
        return 1005;
    std::memcpy(result->lpData, it->second.data(), std::min<std::size_t>(it->second.size(), result->dwSize));
    result->dwSize = static_cast<uint32_t>(it->second.size());
    return 0;
}

namespace
{

constexpr std::uint32_t kCurrent = 12292;
constexpr std::uint32_t kAccumulated = 12293;
constexpr int kSyncLoss = noframe::ciPatSyncLoss;
constexpr int kBitErr = noframe::ciBitErrCount;
constexpr int kClock = noframe::ciClockCount;
constexpr int kRate = noframe::ciBitErrRate;

// A counter record: valid word at 2, elapsed seconds at 4, then 20 packed
// counters (flag, 64-bit count) of sync loss at 8, bit errors at 188 and
// clock at 368.
class TRecord
{
  public:
    TRecord(bool big, std::uint16_t valid, std::uint32_t elapsed) : FData(548, 0), FBig(big)
    {
        Word(2, valid, 2);
        Word(4, elapsed, 4);
    }
    TRecord &Counter(int counter, int lane, std::uint64_t value, std::uint8_t flags = 1)
    {
        static constexpr std::size_t kBase[] = {8, 188, 368};
        const std::size_t at = kBase[counter] + 9 * static_cast<std::size_t>(lane);
        FData.at(at) = flags;
        Word(at + 1, value, 8);
        return *this;
    }
    // Every lane of the clock at `clock`.
    TRecord &Clock(std::uint64_t clock)
    {
        for (int lane = 0; lane < 20; ++lane)
            Counter(kClock, lane, clock);
        return *this;
    }
    std::vector<std::uint8_t> Bytes() const { return FData; }

  private:
    void Word(std::size_t at, std::uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            FData.at(at + static_cast<std::size_t>(i)) =
                static_cast<std::uint8_t>(value >> (FBig ? 8 * (size - 1 - i) : 8 * i));
    }
    std::vector<std::uint8_t> FData;
    bool FBig;
};

long double Num(const TCounterValue &v)
{
    return v.ValueType == cvFixed ? static_cast<long double>(v.IntValue) : v.FloatValue;
}

class MeasDataNoframe : public ::testing::TestWithParam<bool>
{
  protected:
    void SetUp() override
    {
        Records.clear();
        big = GetParam();
        SetNeedSwap(big);
    }
    void TearDown() override
    {
        Records.clear();
        SetNeedSwap(true);
    }
    static void Tick(TMeasDataNoframe &data)
    {
        TCommControl comm(nullptr);
        data.ReadData(comm, {});
    }
    TRecord Record(std::uint16_t valid, std::uint32_t elapsed) const { return TRecord(big, valid, elapsed); }
    // Both records with the bit errors of every lane at `errors` and the clock at `clock`.
    void Both(std::uint16_t valid, std::uint32_t elapsed, std::uint64_t errors, std::uint64_t clock)
    {
        for (std::uint32_t item : {kCurrent, kAccumulated}) {
            TRecord r = Record(valid, elapsed);
            r.Clock(clock);
            for (int lane = 0; lane < 20; ++lane)
                r.Counter(kBitErr, lane, errors);
            Records[item] = r.Bytes();
        }
    }
    TCounterValue Value(TMeasDataNoframe &d, int counter, int lane, TCounterDataType type = cdAccumulated,
                        int past = 0)
    {
        return d.QueryItemData(mdCounter, counter, type, lane, past, true).Counter;
    }
    bool big = true;
};

INSTANTIATE_TEST_SUITE_P(ByteOrders, MeasDataNoframe, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "BigEndian" : "LittleEndian"; });

TEST_P(MeasDataNoframe, ReadingsDecodeTheRecordsAndDeriveSecondsAndRate)
{
    TMeasDataNoframe d(3);
    Records[kCurrent] =
        Record(1, 7).Counter(kSyncLoss, 0, 12345678).Counter(kBitErr, 3, 5).Clock(1000).Bytes();
    Records[kAccumulated] =
        Record(1, 9).Counter(kBitErr, 19, 0x0102030405060708ull).Counter(kClock, 19, 2000000).Bytes();
    Tick(d);
    // Pattern-sync loss in seconds, shown with six places and its unit.
    const TCounterValue loss = Value(d, kSyncLoss, 0, cdCurrent);
    EXPECT_EQ(loss.ValueType, cvFloat);
    EXPECT_EQ(FormatCounterValue(noframe::kCounterItems[kSyncLoss], loss), "1.234568");
    EXPECT_EQ(noframe::kCounterItems[kSyncLoss].UnitName, "s");
    EXPECT_EQ(Value(d, kBitErr, 3, cdCurrent).IntValue, 5);
    EXPECT_EQ(Value(d, kBitErr, 19).IntValue, 0x0102030405060708ll);
    // The rate: bit errors over clock, exponent -trunc(log10(clock)).
    const TCounterValue rate = Value(d, kRate, 3, cdCurrent);
    ASSERT_TRUE(IsValidCounter(rate));
    EXPECT_DOUBLE_EQ(static_cast<double>(rate.FloatValue), 0.005);
    EXPECT_EQ(rate.Exponent, -3);
    EXPECT_EQ(FormatCounterValue(noframe::kCounterItems[kRate], rate), "5.00E-3");
    // The later record's elapsed time stands.
    std::int64_t secs = 0;
    EXPECT_TRUE(d.GetElapsedTime(mfCounter, secs, 0, false));
    EXPECT_EQ(secs, 9);
    EXPECT_FALSE(d.GetElapsedTime(mfStream, secs, 0, false));
}

TEST_P(MeasDataNoframe, WhatEachReplyLeavesInTheEntry)
{
    struct TCase {
        const char *name;
        std::size_t currentSize; // 0: the read fails
        std::uint16_t currentValid;
        std::uint64_t clock;
        bool started;
        bool currentValid_; // lane 0's current bit-error count valid
        long double currentErrors;
        bool rateValid;
    };
    const TCase cases[] = {
        {"a valid reply", 548, 1, 100, true, true, 4, true},
        {"no data: the previous values", 548, 0, 100, false, true, 2, true},
        {"a failed read: cleared", 0, 1, 100, false, false, 0, false},
        {"a byte short: refused", 547, 1, 100, false, false, 0, false},
        {"a byte long: refused", 549, 1, 100, false, false, 0, false},
        {"clock 0: no rate", 548, 1, 0, true, true, 4, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TMeasDataNoframe d(3);
        Both(1, 1, 2, 100); // the previous entry: 2 errors a lane, running
        Tick(d);
        Records.erase(kAccumulated); // only the current side tells here
        std::vector<std::uint8_t> bytes =
            Record(c.currentValid, 5).Clock(c.clock).Counter(kBitErr, 0, 4).Bytes();
        bytes.resize(c.currentSize, 0);
        if (c.currentSize == 0)
            Records.erase(kCurrent);
        else
            Records[kCurrent] = bytes;
        Tick(d);
        const TMeasDataNoframe::TEntry &e = d.Entry(d.DataIndex());
        EXPECT_EQ(e.Started, c.started);
        const TCounterValue errors = Value(d, kBitErr, 0, cdCurrent);
        EXPECT_EQ(errors.Flags.Contains(cvValid), c.currentValid_);
        EXPECT_EQ(Num(errors), c.currentErrors);
        EXPECT_EQ(IsValidCounter(Value(d, kRate, 0, cdCurrent)), c.rateValid);
        // The accumulated side failed to read: cleared, rate not valid.
        EXPECT_FALSE(Value(d, kBitErr, 0).Flags.Contains(cvValid));
        EXPECT_FALSE(IsValidCounter(Value(d, kRate, 0)));

        TMeasControl ctrl(nullptr);
        ctrl.SetAllowedFunctions(TMeasFunctions{mfCounter});
        d.UpdateStatus(ctrl);
        EXPECT_EQ(ctrl.IsStarted(mfCounter), c.started);
    }
}

TEST_P(MeasDataNoframe, PastValuesLanesAndQueries)
{
    TMeasDataNoframe d(2);
    d.SetLaneCount(10);
    EXPECT_TRUE(d.CommonData.ClockHasLane);
    Both(1, 1, 3, 1000); // running: 3 errors on every lane
    Tick(d);
    Both(0, 0, 0, 0); // no data: the running entry's values, not running
    Tick(d);
    Both(1, 2, 5, 1000);
    Tick(d);
    // A past current value of an entry in which the counter did not run is
    // not valid; the accumulated one stays valid.
    EXPECT_FALSE(Value(d, kBitErr, 0, cdCurrent, 1).Flags.Contains(cvValid));
    EXPECT_TRUE(Value(d, kBitErr, 0, cdAccumulated, 1).Flags.Contains(cvValid));
    EXPECT_EQ(Value(d, kBitErr, 0, cdAccumulated, 1).IntValue, 3);
    EXPECT_TRUE(Value(d, kBitErr, 0, cdCurrent, 2).Flags.Contains(cvValid));
    EXPECT_FALSE(Value(d, kBitErr, 0, cdCurrent, 3).Flags.Contains(cvValid)); // not stored

    // Lane -1: the sum over the 10 lanes in use (lanes 10-19 hold 5 as well).
    EXPECT_EQ(Value(d, kBitErr, -1).IntValue, 50);
    d.SetLaneCount(20);
    EXPECT_FALSE(d.CommonData.ClockHasLane);
    EXPECT_EQ(Value(d, kBitErr, -1).IntValue, 100);

    // Item ids: the low seven bits name the row; rows past the table and
    // lanes past the entry are not found or not valid.
    TItemQueryInfo info;
    EXPECT_TRUE(d.QueryItemInfo(mdCounter, kRate, info));
    EXPECT_EQ(info.Mnemonic, "BER_RATE");
    EXPECT_EQ(info.DataCount, 20);
    EXPECT_TRUE(d.QueryItemInfo(mdCounter, 0x100 | kBitErr, info));
    EXPECT_EQ(info.Name, "Bit Errors (Count)");
    for (std::int32_t id : {4, 5, 127, 0x80 | 4})
        EXPECT_FALSE(d.QueryItemInfo(mdCounter, id, info)) << id;
    EXPECT_FALSE(d.QueryItemInfo(mdStatus, 0, info));
    for (std::int32_t lane : {20, 21, -2, 1000})
        EXPECT_FALSE(Value(d, kBitErr, lane).Flags.Contains(cvValid)) << lane;
    EXPECT_FALSE(Value(d, 4, 0).Flags.Contains(cvValid));
    // By mnemonic, any case; the clock is found but kept out of the list shown.
    EXPECT_TRUE(d.QueryItemInfo("psloss", info, TMeasDataTypes{mdCounter}));
    EXPECT_EQ(info.ID, kSyncLoss);
    EXPECT_FALSE(d.QueryItemInfo("psloss", info, TMeasDataTypes{mdStatus}));
    std::vector<TItemQueryInfo> items;
    d.EnumItemInfo(TMeasDataTypes{mdCounter}, items);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[2].Mnemonic, "CLK_CNT");
    EXPECT_TRUE(items[2].Flags.Contains(ciNoChart));
}

TEST_P(MeasDataNoframe, ClearingAllOrOnlyTheCounters)
{
    TMeasDataNoframe d(3);
    for (std::uint32_t s = 1; s <= 5; ++s) {
        Both(1, s, s, 1000);
        Tick(d);
    }
    // Counters only: every stored entry (also those between two periods)
    // loses its counts; the rate and the elapsed time stay.
    d.ClearPastData(TMeasDataTypes{mdCounter});
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(Value(d, kBitErr, 0, cdAccumulated, n).Flags.Contains(cvValid));
        EXPECT_FALSE(Value(d, kClock, 0, cdCurrent, n).Flags.Contains(cvValid));
        EXPECT_FALSE(Value(d, kSyncLoss, 0, cdCurrent, n).Flags.Contains(cvValid));
        EXPECT_TRUE(IsValidCounter(Value(d, kRate, 0, cdAccumulated, n)));
    }
    std::int64_t secs = 0;
    d.GetElapsedTime(mfCounter, secs, 0, true);
    EXPECT_EQ(secs, 5);
    EXPECT_EQ(d.DataCount(), 5);
    // Everything: the history is empty.
    d.ClearPastData(kAllMeasDataTypes);
    EXPECT_EQ(d.DataCount(), 0);
    EXPECT_FALSE(Value(d, kRate, 0).Flags.Contains(cvValid));
    d.GetElapsedTime(mfCounter, secs, 0, true);
    EXPECT_EQ(secs, 0);
}

TEST_P(MeasDataNoframe, ErrorHistoryAndCounterEvents)
{
    struct TCase {
        const char *name;
        int counter;
        int lane;
        std::uint64_t value;
        std::uint8_t flags;
        bool history;
    };
    const TCase cases[] = {
        {"no errors", kBitErr, 0, 0, 1, false},
        {"a bit error on lane 19", kBitErr, 19, 1, 1, true},
        {"a sync loss of 100 ns", kSyncLoss, 4, 1, 1, true},
        {"an overflowed count does not count", kBitErr, 2, 5, 3, false},
        {"a count that is not valid does not count", kBitErr, 2, 5, 0, false},
        {"the clock is no error", kClock, 0, 5, 1, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TMeasDataNoframe d(5);
        Records[kCurrent] = Record(1, 1).Bytes();
        Records[kAccumulated] = Record(1, 1).Counter(c.counter, c.lane, c.value, c.flags).Bytes();
        Tick(d);
        TMeasControl ctrl(nullptr);
        ctrl.SetAllowedFunctions(TMeasFunctions{mfCounter});
        d.UpdateStatus(ctrl);
        EXPECT_EQ(ctrl.StatusBits().Contains(msErrAlarmHistory), c.history);
        EXPECT_EQ(d.CountErrorAlarms(cdAccumulated), c.history);
        EXPECT_FALSE(d.CountErrorAlarms(cdCurrent));
        // A count of at most one second has just begun.
        EXPECT_TRUE(ctrl.IsStarted(mfCounter));
        EXPECT_TRUE(ctrl.EventOccured(mfCounter, false));
        EXPECT_EQ(ctrl.GetElapsedTime(mfCounter), 1u);
    }
}

TEST_P(MeasDataNoframe, TheRateOverAPeriodIsTheRatioOfTheAccumulatedCounts)
{
    TMeasDataNoframe d(3);
    // One reading a half second: elapsed 0, 0, 1, 1, 2, 2, ...; 10 more
    // bit errors and 1,000,000 more clock bits a reading.
    for (std::uint32_t k = 0; k < 8; ++k) {
        Both(1, k / 2, 10 * k, 1000000ull * k);
        Tick(d);
    }
    const TCounterValue rate = d.AccumulateItemData(mdCounter, kRate, 0, 1).Counter;
    const TCounterValue errors = d.AccumulateItemData(mdCounter, kBitErr, 0, 1).Counter;
    const TCounterValue clock = d.AccumulateItemData(mdCounter, kClock, 0, 1).Counter;
    ASSERT_TRUE(IsValidCounter(errors));
    ASSERT_TRUE(IsValidCounter(clock));
    ASSERT_TRUE(IsValidCounter(rate));
    EXPECT_EQ(errors.IntValue, 20);
    EXPECT_EQ(clock.IntValue, 2000000);
    EXPECT_DOUBLE_EQ(static_cast<double>(rate.FloatValue), 1E-5);
    EXPECT_EQ(rate.Exponent, -6);
    // No clock over the period: not valid.
    TMeasDataNoframe idle(3);
    for (int k = 0; k < 4; ++k) {
        Both(1, static_cast<std::uint32_t>(k / 2), 0, 0);
        Tick(idle);
    }
    EXPECT_FALSE(IsValidCounter(idle.AccumulateItemData(mdCounter, kRate, 0, 1).Counter));
}

TEST(MeasDataNoframeTable, CountersAndLaneCounts)
{
    std::vector<TItemQueryInfo> infos;
    TMeasDataNoframe::EnumCounterInfo(infos);
    ASSERT_EQ(infos.size(), 4u);
    const char *names[] = {"Pattern Sync Loss", "Bit Errors (Count)", "Clock Count", "Bit Errors (Rate)"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(infos[static_cast<std::size_t>(i)].Name, names[i]);
        EXPECT_EQ(infos[static_cast<std::size_t>(i)].DataCount, 1);
        EXPECT_EQ(infos[static_cast<std::size_t>(i)].ID, i);
    }
    for (const auto &[mode, lanes] : {std::pair{2, 20}, std::pair{3, 20}, std::pair{5, 4}, std::pair{7, 4}}) {
        TMeasDataNoframe d(mode);
        EXPECT_EQ(d.LaneCount(), lanes) << mode;
        EXPECT_EQ(d.CommonData.ClockHasLane, lanes <= 10) << mode;
    }
}

} // namespace
