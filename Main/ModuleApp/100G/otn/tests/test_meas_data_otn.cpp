// The OTN measurement data: the catalogue as each build adapts it, the
// records as byte fixtures at the module's offsets in both byte orders, the
// derived counters, the data monitor, delay and APS, and what UpdateStatus
// makes of a period. The module link reads through a stand-in of the
// manager's AmIfReadMeasureData, defined here, that answers each record id
// from a fixture.
#include "RunningBuild.h"
#include "otn/engine/MeasDataOTN.h"

#include "engine/Calc100G.h"
#include "framework/CommControl.h"
#include "framework/MeasControl.h"
#include "framework/ParamConv.h"

#include "AmIf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace framework;
using namespace otn;
using namespace otn_test;

namespace
{

// Shared between the tests and the read function below: a test puts a record's bytes under its id,
// and the next read of that id gets them. Entries stay until replaced or cleared, so a test that
// switches builds must clear what the next pass must not see.
std::map<std::uint32_t, std::vector<std::uint8_t>> Records; // a missing id fails

} // namespace

extern "C" int32_t AmIfReadMeasureData(HQVCONNECTION, uint32_t, uint32_t, const QVMEASUREREQUEST *request,
                                       uint32_t *, QVMEASURERESULT *result)
{
    const auto it = Records.find(request->dwItemID);
    if (it == Records.end())
        return 1005;
    // No more than dwSize bytes are copied, so a fixture longer than the caller's buffer does not
    // overrun it.
    std::memcpy(result->lpData, it->second.data(), std::min<std::size_t>(it->second.size(), result->dwSize));
    // The full fixture length is reported even when the copy was cut short.
    // RecordsOfAnotherSizeAreFailedReads needs this: without it, a record one byte too long would
    // look like one of the right size.
    result->dwSize = static_cast<uint32_t>(it->second.size());
    return 0;
}

namespace
{

// A record being written at the module's offsets, in its byte order.
class TRecord
{
  public:
    // The bytes start at zero, so an item that no call writes has flag 0 and reads as not valid.
    TRecord(std::size_t size, bool big) : FData(size, 0), FBig(big) {}
    // Writes the low size bytes of the value, highest first for big endian: 0x0100 in two bytes
    // becomes 01 00 big and 00 01 little. at() throws on an offset beyond the record, so a wrong
    // fixture stops the test instead of writing elsewhere.
    TRecord &Word(std::size_t at, std::uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i) {
            const int shift = FBig ? 8 * (size - 1 - i) : 8 * i;
            FData.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> shift);
        }
        return *this;
    }
    // An item takes nine bytes: a flag, then an eight-byte value in the record's order. Flag 0
    // gives a counter without cvValid, 1 a valid one, and 3 a valid one with cvOverflow.
    TRecord &Item(std::size_t at, std::uint64_t value, std::uint8_t flag = 1)
    {
        FData.at(at) = flag;
        return Word(at + 1, value, 8);
    }
    TRecord &Byte(std::size_t at, std::uint8_t value)
    {
        FData.at(at) = value;
        return *this;
    }
    std::vector<std::uint8_t> Bytes() const { return FData; }

  private:
    std::vector<std::uint8_t> FData;
    bool FBig;
};

// A counter record whose every item is valid and tells its own offset:
// base + offset.
std::vector<std::uint8_t> CounterRecord(std::size_t size, bool big, std::uint16_t valid, std::uint32_t time,
                                        std::uint64_t base)
{
    TRecord r(size, big);
    r.Word(2, valid, 2).Word(4, time, 4);
    // Items follow the 8-byte head without gaps, and the loop stops before one that would not fit.
    // 1808 bytes hold 200 items, the last at 1799; 1799 bytes hold 199, the last at 1790. An item
    // carries base plus its own offset, so a field read from a wrong place shows where it came
    // from.
    for (std::size_t at = 8; at + 9 <= size; at += 9)
        r.Item(at, base + at);
    return r.Bytes();
}

long double Num(const TCounterValue &v)
{
    return v.ValueType == cvFixed ? static_cast<long double>(v.IntValue) : v.FloatValue;
}

// The parameter is the byte order of the module, true for big endian. Each TEST_P runs once per
// order, with the fixtures written and the data read in the same one.
class MeasDataOtn : public ::testing::TestWithParam<bool>
{
  protected:
    void SetUp() override
    {
        Records.clear();
        big = GetParam();
        // This holds just until a TRunningBuild is created, so a test has to call SetNeedSwap(big)
        // once more after each build it makes.
        SetNeedSwap(big);
    }
    void TearDown() override
    {
        Records.clear();
        // Leaves the order as big endian for tests that do not use this fixture.
        SetNeedSwap(true);
    }
    // One call reads the records into a new period. The null connection does no harm, as the read
    // function above ignores that argument.
    static void Tick(TMeasDataOTN &data)
    {
        TCommControl comm(nullptr);
        data.ReadData(comm, {});
    }
    // The HO, LO and Ethernet records of both types, every item valid.
    void AllCounterRecords(std::uint16_t valid = 1)
    {
        // Current records have base 0 and accumulated ones base 100000, and the HO times are 7 and
        // 70, so a value taken from the wrong side can't pass for the right one. An accumulated
        // record is one item, nine bytes, shorter than its current one.
        Records[record::kHoCurrent] = CounterRecord(1808, big, valid, 7, 0);
        Records[record::kHoAccumulated] = CounterRecord(1799, big, valid, 70, 100000);
        Records[record::kLoCurrent] = CounterRecord(377, big, valid, 0, 0);
        Records[record::kLoAccumulated] = CounterRecord(368, big, valid, 0, 100000);
        Records[record::kEthCurrent] = CounterRecord(611, big, valid, 0, 0);
        Records[record::kEthAccumulated] = CounterRecord(602, big, valid, 0, 100000);
    }
    bool big = true;
};

TCounterValue Value(const TMeasDataOTN &d, TCounterDataType t, TCounterIndex i, int lane = 0, int past = 0)
{
    return d.GetCounterValue(t, i, lane, past, true);
}

// ---- the catalogue -------------------------------------------------------------------------

TEST(MeasDataOtnCatalogue, TableFollowsItsRules)
{
    // The index of an item is its TCounterIndex, so an entry added or lost would shift those after
    // it. The size catches that, and the rows further down would catch a swap at the places they
    // name.
    EXPECT_EQ(kCounterItems.size(), 240u);
    for (std::size_t i = 0; i < kCounterItems.size(); ++i) {
        const TCounterItemInfo &item = kCounterItems[i];
        SCOPED_TRACE(std::string(item.Name) + " #" + std::to_string(i));
        if (item.Flags.Contains(ciRateCounter)) {
            EXPECT_EQ(item.UnitName, "rate");
            EXPECT_EQ(item.Format, cfExp);
            EXPECT_EQ(item.StatType, csCustom);
            EXPECT_EQ(item.MaxValue, 1e18L);
        }
        if (item.UnitName == "s") {
            EXPECT_TRUE(item.Precision == 3 || item.Precision == 6);
        }
        if (item.Mnemonic.empty()) {
            EXPECT_TRUE(item.Flags.Contains(ciNoDisplay) && item.Flags.Contains(ciNoLog));
        }
    }
    struct Row {
        TCounterIndex index;
        const char *name, *unit, *mnemonic, *category;
        int precision;
        TCounterStatType stat;
        TCounterInfoFlags flags;
    };
    const Row rows[] = {
        {ciLofotlSecond, "LOF Lane", "s", "LOF_LLD", "LLD Alarm", 3, csAccum, {ciError}},
        {ciOtuOofSecond, "OOF", "s", "OOF_S", "OTU Alarm", 6, csAccum, {ciError}},
        {ciPatSyncLoss, "Pattern Sync Loss", "s", "PSLOSS", "Test Pattern", 6, csAccum, {ciError, ciRoundUp}},
        {ciSmBIP8Rate, "SM-BIP8", "rate", "SM_BIP8_R", "OTU Error", 2, csCustom, {ciError, ciRateCounter}},
        {ciGmphTxIncB2, "Tx Inc >2", "", "GMP_INC3_TX", "GMP (H) Error", 0, csAccum, {}},
        {ciGmphOffset, "Offset (ppm)", "ppm", "FREQ_D_P", "GMP (H) Error", 1, csSampling, {ciNoAccum}},
        {ciTxErrorBytes,
         "Tx Errored Bytes",
         "byte",
         "TEBYTE",
         "Ethernet",
         0,
         csAccum,
         {ciNoCurrent, ciTxError}},
        {ciTxRatePerc, "Tx Rate (%)", "%", "TRATE", "Ethernet", 4, csCustom, {ciNoAccum}},
        {ciBitErrorDenom,
         "Bit Errors (Denom)",
         "count",
         "CLK_CNT",
         "",
         0,
         csAccum,
         {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}},
        {ciOtuUncCount,
         "FEC-Uncorrected",
         "count",
         "",
         "OTU Error",
         0,
         csAccum,
         {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog, ciError}},
    };
    for (const Row &r : rows) {
        const TCounterItemInfo &item = kCounterItems[r.index];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(item.Name, r.name);
        EXPECT_EQ(item.UnitName, r.unit);
        EXPECT_EQ(item.Mnemonic, r.mnemonic);
        EXPECT_EQ(item.Category, r.category);
        EXPECT_EQ(item.Precision, r.precision);
        EXPECT_EQ(item.StatType, r.stat);
        EXPECT_EQ(item.Flags, r.flags);
    }
    EXPECT_EQ(kMonitorItems[miRelSkew].Mnemonic, "RSKEW");
    EXPECT_EQ(kStatusItems[siAmLock].Mnemonic, "AMLOCK");
    EXPECT_EQ(kStatusItems[siGmpCapture].Logic, slPositive);
    EXPECT_EQ(kStatusItems[siHiBer].Logic, slNegative);
    std::set<std::string> aliases;
    for (const TCounterAlias &a : kCounterAliases)
        EXPECT_TRUE(aliases.insert(a.Mnemonic).second);
}

TEST(MeasDataOtnCatalogue, EachBuildShowsOnlyItsLayers)
{
    struct Row {
        int mode;
        bool fec, oduL, gmp, gfpT, pcs;
        int lanes;
    };
    const Row rows[] = {
        {kQuillan, true, false, false, false, false, 20}, {kWistrel, true, false, false, false, false, 4},
        {kFennick, false, false, true, false, true, 20},  {kHollisk, true, true, true, false, true, 20},
        {kGarvenot, true, true, true, false, false, 20},  {kDrabwell, true, true, true, true, true, 20},
        {kPellimor, true, true, true, false, false, 20},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE("mode " + std::to_string(r.mode));
        TRunningBuild build(r.mode);
        TMeasDataOTN data;
        const TOtnCatalogue &cat = data.Catalogue();
        // Within a build every shown mnemonic is one item's.
        std::set<std::string> mnemonics;
        for (const TCounterItemInfo &item : cat.Counters)
            if (!item.Mnemonic.empty()) {
                EXPECT_TRUE(mnemonics.insert(std::string(item.Mnemonic)).second) << item.Mnemonic;
            }
        EXPECT_EQ(!cat.Counters[ciOtuFUEBCount].Mnemonic.empty(), r.fec);
        // A FEC counter that the build hides also loses ciError, so it no longer takes part as an
        // error. ErrorAlarmsCountOnlyWhatTheBuildShows checks the effect on a hidden count.
        EXPECT_EQ(cat.Counters[ciOtuFCB0SCount].Flags.Contains(ciError), r.fec);
        std::vector<TItemQueryInfo> list;
        TMeasDataOTN::EnumCounterInfo(list);
        std::set<std::string> categories;
        bool fecListed = false;
        for (const TItemQueryInfo &info : list) {
            categories.insert(info.Category);
            fecListed = fecListed || info.ID == ciOtuFCBCount;
            EXPECT_EQ(info.DataCount, IsLaneCounter(info.ID) ? r.lanes : 1) << info.Name;
        }
        EXPECT_EQ(fecListed, r.fec);
        EXPECT_EQ(categories.count("ODU (L) Alarm") == 1, r.oduL);
        EXPECT_EQ(categories.count("GMP (H) Error") == 1, r.gmp);
        EXPECT_EQ(categories.count("GFP-T Error") == 1, r.gfpT);
        EXPECT_EQ(categories.count("PCS Error") == 1, r.pcs);
        EXPECT_EQ(categories.count("AMP Error"), 0u); // no build has AMP
        // The list is grouped by category in the order of first appearance.
        for (std::size_t i = 1; i < list.size(); ++i)
            if (list[i].Category != list[i - 1].Category) {
                // At each change of category, the new one is compared with the whole list before
                // it. If the order were A, B, A, the second A at i = 2 would meet the first at j =
                // 0 and fail.
                for (std::size_t j = 0; j < i; ++j)
                    EXPECT_NE(list[j].Category, list[i].Category) << list[i].Name;
            }
        EXPECT_EQ(data.GetLaneCount(), r.lanes);
        EXPECT_DOUBLE_EQ(static_cast<double>(cat.Monitors[miRelSkew].MaxValue),
                         ethernet::SkewBitsToNs(r.mode, 0, 32000));
        EXPECT_GT(cat.Monitors[miRelSkew].MaxValue, 0);
        // The alias reaches a FEC counter only where the build shows it.
        TItemQueryInfo info;
        EXPECT_EQ(data.QueryItemInfo("FUEB_CNT", info, TMeasDataTypes{mdCounter}), r.fec);
        EXPECT_EQ(cat.Counters[ciGmphOffset].MinValue, r.mode == kDrabwell || r.mode == kPellimor ? 0 : -120);
        EXPECT_EQ(cat.Counters[ciClAisFrame].Category, r.oduL ? "OPU (L) Alarm" : "OPU (H) Alarm");
        EXPECT_EQ(cat.Statuses[siAmLock].Mnemonic.empty(), r.mode != kFennick);
    }
    // The const table itself is never changed.
    EXPECT_EQ(kCounterItems[ciOtuFUEBCount].Mnemonic, "FUEB");
    EXPECT_EQ(kCounterItems[ciClAisFrame].Category, "OPU (H) Alarm");
}

TEST(MeasDataOtnCatalogue, QueriesByMnemonicAliasAndId)
{
    TRunningBuild build(kQuillan);
    TMeasDataOTN data;
    struct Row {
        const char *mnemonic;
        TMeasDataType type;
        int id;
        const char *name;
        int count;
    };
    // Three names are in lower case, because the lookup must ignore case. Of the special ids, PM
    // delay is 1, TCM3 is 4 and TCM6, in the delay test, is 7, so 8 is refused below.
    const Row rows[] = {
        {"mfas_cnt", mdCounter, ciMldFasCount, "FAS-LLD Count", 20},
        {"SM_BIP8_R", mdCounter, ciSmBIP8Rate, "SM-BIP8 Rate", 1},
        {"ooof_frm", mdCounter, ciOtuOofFrame, "OOF Frame", 1},
        {"OOF_S", mdCounter, ciOtuOofSecond, "OOF Second", 1},
        {"PSLOSS", mdCounter, ciPatSyncLoss, "Pattern Sync Loss", 1},
        {"RSKEW", mdMonitor, miRelSkew, "Skew (ns)", 20},
        {"SSTAB", mdStatus, siStability, "Skew Stability", 20},
        {"ILA", mdStatus, siAlignment, "ILA/OLA", 1},
        {"APS_TIME", mdSpecial, kApsSpecialId, "Switching Time", 1},
        {"tcm3_delay", mdSpecial, 4, "Delay Time", 1},
    };
    const TMeasDataTypes all{mdCounter, mdMonitor, mdStatus, mdSpecial};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.mnemonic);
        TItemQueryInfo info;
        ASSERT_TRUE(data.QueryItemInfo(r.mnemonic, info, all));
        EXPECT_EQ(info.Info.DataType, r.type);
        EXPECT_EQ(info.ID, r.id);
        EXPECT_EQ(info.Name, r.name);
        EXPECT_EQ(info.DataCount, r.count);
    }
    TItemQueryInfo info;
    // An empty mnemonic must not match the catalogue entries that have none.
    EXPECT_FALSE(data.QueryItemInfo("", info, all));
    EXPECT_FALSE(data.QueryItemInfo("GMP_INC1_TX", info, all)); // no GMP in this build
    EXPECT_FALSE(data.QueryItemInfo("MFAS_CNT", info, TMeasDataTypes{mdMonitor}));
    EXPECT_FALSE(data.QueryItemInfo(mdSpecial, 8, info));
    ASSERT_TRUE(data.QueryItemInfo(mdSpecial, 1, info));
    EXPECT_EQ(info.Mnemonic, "PM_DELAY");
}

// ---- records ---------------------------------------------------------------------------------

TEST_P(MeasDataOtn, CounterRecordsLandAtTheirOffsets)
{
    TRunningBuild build(kDrabwell);
    SetNeedSwap(big); // the application object sets its own order
    TMeasDataOTN data;
    // TIM counters turn invalid where their detection is off, so it is switched on for each level
    // before the raw fields are compared.
    data.Condition.TimDetect.fill(true);
    AllCounterRecords();
    // Overflowed, not valid and a count above the signed range.
    Records[record::kHoCurrent] = TRecord(1808, big)
                                      .Word(2, 1, 2)
                                      .Word(4, 7, 4)
                                      .Item(8, 5)
                                      .Item(782, 1234)      // SM-BIP8
                                      .Item(791, 1000000)   // its denominator
                                      .Item(809, 9, 0)      // FUEB, not valid
                                      .Item(1484, ~0ull, 1) // FEC uncorrected: above the range
                                      .Item(1529, 12, 3)    // TCM6 BIP8, overflowed
                                      .Item(1799, 77)       // AMP Dec, the last field
                                      .Bytes();
    Tick(data);
    EXPECT_TRUE(data.Period(data.DataIndex()).TimeValid);
    EXPECT_EQ(data.Period(data.DataIndex()).Time, 70u); // the accumulated record's time is read last
    struct Row {
        const char *what;
        TCounterDataType type;
        TCounterIndex index;
        int lane;
        std::int64_t value;
        TCounterValueFlags flags;
    };
    constexpr std::int64_t kAcc = 100000;
    // Lanes lie side by side: OOF frames start at item 20, so lane 3 is item 23 at 8 + 9 * 23 =
    // 215. The GMP offset is in the current records alone, so the fields after it lie nine bytes
    // earlier in the accumulated ones: AMP Dec at 1799 and at 1790. In the same way the
    // accumulated LO denominator is at 359, where the current record has the LO offset.
    const Row rows[] = {
        {"SM-BIP8", cdCurrent, ciSmBIP8Count, 0, 1234, {cvValid}},
        {"its denominator", cdCurrent, ciSmBIP8Denom, 0, 1000000, {cvValid}},
        {"FUEB not valid", cdCurrent, ciOtuFUEBCount, 0, 9, {}},
        {"above the signed range", cdCurrent, ciOtuUncCount, 0, INT64_MAX, {cvValid, cvOverflow}},
        {"overflowed", cdCurrent, ciOduhPmTcm6BIP8Count, 0, 12, {cvValid, cvOverflow}},
        {"last HO field", cdCurrent, ciAmpDec, 0, 77, {cvValid}},
        {"MLD FAS lane 19, accumulated", cdAccumulated, ciMldFasCount, 19, kAcc + 8 + 9 * 85, {cvValid}},
        {"MLD OOF frames lane 3", cdAccumulated, ciMldOofFrame, 3, kAcc + 8 + 9 * 23, {cvValid}},
        {"FEC uncorrected, after the LOR lanes", cdAccumulated, ciOtuUncCount, 0, kAcc + 1484, {cvValid}},
        {"GMP CRC5, accumulated", cdAccumulated, ciGmphCrc5, 0, kAcc + 1772, {cvValid}},
        {"AMP Dec, accumulated (no offset)", cdAccumulated, ciAmpDec, 0, kAcc + 1790, {cvValid}},
        {"LO FAS", cdCurrent, ciOdulFasCount, 0, 8 + 9 * 10, {cvValid}},
        {"LO denominator", cdAccumulated, ciOdulPmBIP8Denom, 0, kAcc + 359, {cvValid}},
        {"LO GMP offset, current", cdCurrent, ciGmplOffset, 0, 8 + 9 * 39, {cvValid}},
        {"BIP lane 2", cdCurrent, ciBipErr, 2, 8 + 9 * 23, {cvValid}},
        {"Rx good frames", cdCurrent, ciRxGoodFrames, 0, 485, {cvValid}},
        {"10B errors, accumulated", cdAccumulated, ci10BErr, 0, kAcc + 8 + 9 * 65, {cvValid}},
        {"Tx good bytes, accumulated", cdAccumulated, ciTxGoodBytes, 0, kAcc + 8 + 9 * 43, {cvValid}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const TCounterValue v = Value(data, r.type, r.index, r.lane);
        EXPECT_EQ(v.Flags, r.flags);
        EXPECT_EQ(v.IntValue, r.value);
    }
    // The pattern sync loss counts 10^-7 s; the first lane's LOF too.
    EXPECT_NEAR(static_cast<double>(Num(Value(data, cdCurrent, ciLofotlSecond))), 5e-7, 1e-15);
    EXPECT_FALSE(IsValidCounter(Value(data, cdCurrent, ciSmBEIRate))); // SM-BEI is not valid here
}

TEST_P(MeasDataOtn, RecordsOfAnotherSizeAreFailedReads)
{
    TRunningBuild build(kDrabwell);
    SetNeedSwap(big); // the application object sets its own order
    TMeasDataOTN data;
    AllCounterRecords();
    Records[record::kHoCurrent].pop_back();       // short
    Records[record::kLoAccumulated].push_back(0); // long
    Tick(data);
    EXPECT_FALSE(IsValidCounter(Value(data, cdCurrent, ciSmBIP8Count)));
    // The LO current record has its right size, but without the HO current record the whole
    // current side is invalid.
    EXPECT_FALSE(IsValidCounter(Value(data, cdCurrent, ciOdulFasCount)));
    // A failed LO read leaves only the LO counters invalid.
    EXPECT_TRUE(IsValidCounter(Value(data, cdAccumulated, ciSmBIP8Count)));
    EXPECT_TRUE(IsValidCounter(Value(data, cdAccumulated, ciRxGoodFrames)));
    EXPECT_FALSE(IsValidCounter(Value(data, cdAccumulated, ciOdulFasCount)));
    EXPECT_FALSE(IsValidCounter(Value(data, cdAccumulated, ciGmplCrc8)));
    EXPECT_FALSE(IsValidCounter(Value(data, cdAccumulated, ciGfptSCrc)));
}

TEST_P(MeasDataOtn, NoDataRepeatsThePreviousPeriod)
{
    TRunningBuild build(kQuillan);
    SetNeedSwap(big); // the application object sets its own order
    TMeasDataOTN data;
    // A valid word of 0 says there is nothing new. With no earlier period to repeat, the counters
    // and the time stay invalid.
    AllCounterRecords(0);
    Tick(data); // nothing before: invalid
    EXPECT_FALSE(IsValidCounter(Value(data, cdCurrent, ciSmBIP8Count)));
    EXPECT_FALSE(data.Period(data.DataIndex()).TimeValid);
    AllCounterRecords(1);
    Tick(data);
    AllCounterRecords(0);
    // Time 99 and base 5000 come under a valid word of 0 and must not show: the count stays 782,
    // its offset plus the base 0 of the tick before, and not 5782.
    Records[record::kHoCurrent] = CounterRecord(1808, big, 0, 99, 5000);
    Records[record::kHoAccumulated] = CounterRecord(1799, big, 0, 99, 5000);
    Tick(data);
    const auto &period = data.Period(data.DataIndex());
    EXPECT_FALSE(period.TimeValid);
    EXPECT_EQ(period.Time, 70u);
    EXPECT_EQ(Value(data, cdCurrent, ciSmBIP8Count).IntValue, 782);
    EXPECT_TRUE(IsValidCounter(Value(data, cdCurrent, ciSmBIP8Count)));
    // A past current side without new data reads as invalid.
    Tick(data);
    // After this fourth tick, the period at past 1 is the third one, which repeated its data. Its
    // current side reads as invalid, since it brought no count of its own, while the accumulated
    // totals still hold.
    EXPECT_FALSE(IsValidCounter(data.GetCounterValue(cdCurrent, ciSmBIP8Count, 0, 1, true)));
    EXPECT_TRUE(IsValidCounter(data.GetCounterValue(cdAccumulated, ciSmBIP8Count, 0, 1, true)));
}

TEST_P(MeasDataOtn, DerivedSecondsRatesAndTheThroughMode)
{
    TRunningBuild build(kFennick);
    SetNeedSwap(big); // the application object sets its own order
    TMeasDataOTN data;
    data.Condition.TimDetect.fill(true);
    // Detection is off for PM alone, so the SM TIM frames stay valid while the PM TIM frames must
    // turn invalid, although their item below has flag 1.
    data.Condition.TimDetect[tdPM] = false;
    AllCounterRecords();
    // 856388 OOF frames come to one second, at about 1.1677 microseconds a frame. The SM IAE item
    // has flag 0, and the seconds derived from it must not become valid either.
    Records[record::kHoCurrent] = TRecord(1808, big)
                                      .Word(2, 1, 2)
                                      .Item(566, 856388)  // OTU OOF frames
                                      .Item(782, 50)      // SM-BIP8
                                      .Item(791, 1000000) // SM-BIP8 denominator
                                      .Item(1502, 25)     // SM-BEI
                                      .Item(908, 3)       // SM TIM frames
                                      .Item(971, 4)       // PM TIM frames
                                      .Item(926, 2, 0)    // SM IAE frames, not valid
                                      .Item(1637, 6)      // GMP Tx Inc 1
                                      .Item(1745, 6)      // GMP Rx Inc Over
                                      .Bytes();
    Records[record::kHoAccumulated] = TRecord(1799, big).Word(2, 1, 2).Item(782, 7).Bytes(); // no denominator
    // A frame takes 20 bytes more on the line than its counted length, so 1000000 frames add 2e7
    // bytes to the 1.25e9. That makes 1.27e9 of 1.25e10 bytes a second, the 10.16 % expected
    // below.
    Records[record::kEthCurrent] = TRecord(611, big)
                                       .Word(2, 1, 2)
                                       .Item(395, 1250000000) // Tx good bytes
                                       .Item(413, 1000000)    // Tx good frames
                                       .Item(467, 1250000000) // Rx good bytes
                                       .Item(485, 1000000)    // Rx good frames
                                       .Bytes();
    Tick(data);
    EXPECT_NEAR(static_cast<double>(Num(Value(data, cdCurrent, ciOtuOofSecond))), 1.0, 1e-4);
    EXPECT_EQ(Value(data, cdCurrent, ciOtuOofSecond).ValueType, cvFloat);
    EXPECT_EQ(Value(data, cdCurrent, ciOtuSmIaeSecond).Flags, TCounterValueFlags{});
    const TCounterValue bei = Value(data, cdCurrent, ciSmBEIRate);
    ASSERT_TRUE(IsValidCounter(bei));
    // SM-BEI is divided by the SM-BIP8 denominator: 25 errors over 1000000 give 2.5e-5.
    EXPECT_NEAR(static_cast<double>(bei.FloatValue), 2.5e-5, 1e-15);
    EXPECT_EQ(bei.Exponent, -6);
    EXPECT_NEAR(static_cast<double>(Value(data, cdCurrent, ciSmBIP8Rate).FloatValue), 5e-5, 1e-15);
    // The accumulated record has seven errors but no denominator item, so the rate must turn
    // invalid instead of being divided by zero.
    EXPECT_FALSE(IsValidCounter(Value(data, cdAccumulated, ciSmBIP8Rate))); // zero denominator
    EXPECT_TRUE(IsValidCounter(Value(data, cdCurrent, ciOtuSmTimFrame)));
    EXPECT_FALSE(IsValidCounter(Value(data, cdCurrent, ciOduhPmTimFrame))); // TIM off
    // (1.25e9 + 2e7) bytes of 1.25e10 a second: 10.16 %.
    EXPECT_NEAR(static_cast<double>(Value(data, cdCurrent, ciTxRatePerc).FloatValue), 10.16, 1e-9);

    // The records stay the same and just the condition changes. The transmit counters turn
    // invalid, even the good frames whose item carries flag 1, and the receive counters stay as
    // they were.
    data.Condition.ThroughMode = tcTransparent;
    Tick(data);
    for (TCounterIndex tx : {ciTxGoodFrames, ciTxRatePerc, ciTxLf, ciGmphTxInc1})
        EXPECT_FALSE(IsValidCounter(Value(data, cdCurrent, tx))) << int(tx);
    for (TCounterIndex rx : {ciRxGoodFrames, ciRxRatePerc, ciRxGoodBytes, ciGmphRxOvrInc})
        EXPECT_TRUE(IsValidCounter(Value(data, cdCurrent, rx))) << int(rx);
}

TEST_P(MeasDataOtn, MonitorsStatusesAndDataMonitor)
{
    TRunningBuild build(kDrabwell);
    SetNeedSwap(big); // the application object sets its own order
    TMeasDataOTN data;
    AllCounterRecords();
    // Monitor items take five bytes from offset 4, a flag and a four-byte value, in groups of 20
    // lanes. Skew is the second group, so its lane 2 is item 22. The raw value counts in steps of
    // 0.0001, so 37 reads as 0.0037.
    TRecord monitors(304, big);
    monitors.Byte(4 + 5 * 20 + 5 * 2, 1).Word(4 + 5 * 22 + 1, 37, 4); // skew lane 2
    monitors.Byte(4 + 5 * 40, 3).Word(4 + 5 * 40 + 1, 0xFFFFF, 4);    // PCS marker map lane 0, overflow
    Records[record::kMonitors] = monitors.Bytes();
    // The statuses are single bits. 0x4 at offset 8 is bit 2, so lane 2 turns active while lanes 0
    // and 1 stay valid but inactive. Bit 3 for high BER is set at 40 but not in the word at 16,
    // and the status therefore reads as history, not as active.
    Records[record::kStatuses] = TRecord(52, big)
                                     .Word(4, 0xFFFFF, 4)
                                     .Word(8, 0x4, 4) // stability lost on lane 2
                                     .Word(12, 0x7FFF, 4)
                                     .Word(16, (1u << 13) | (1u << 9), 4) // SH lock lost, OH capture
                                     .Word(36, 1u << 3, 4)
                                     .Word(40, 1u << 3, 4) // high BER history
                                     .Bytes();
    TRecord oh(136, big);
    // 5 sets bits 0 and 2 and leaves bit 1 clear, which is why the frame text comes out as dashes.
    // 0xAB lies in row 2, column 14, with rows of 16 bytes from offset 8; OhMonitorText takes the
    // column first.
    oh.Byte(4, 5).Byte(7, 0x07).Byte(8 + 16 * 2 + 14, 0xAB);
    Records[record::kHoOverhead] = oh.Bytes();
    TRecord map(88, big);
    // A map byte needs its top bit to count as carried, and the rest is the port. 0x80 | 3 gives
    // port 3, 100 exceeds the 80 ports of this build, and 5 lacks the top bit, so the last two
    // become kNoTp.
    map.Byte(4, 1).Byte(8, 0x80 | 3).Byte(9, 0x80 | 100).Byte(10, 5);
    Records[record::kChannelMap] = map.Bytes();
    Tick(data);
    const TCounterValue skew = data.GetMonitorValue(miRelSkew, 2, 0, true);
    EXPECT_EQ(skew.ValueType, cvFloat);
    EXPECT_NEAR(static_cast<double>(skew.FloatValue), 0.0037, 1e-12);
    EXPECT_EQ(data.GetMonitorValue(miMarkerMapPcs, 0, 0, true).Flags,
              (TCounterValueFlags{cvValid, cvOverflow}));
    EXPECT_EQ(data.GetStatusValue(siStability, 2, 0, true).Value, svActive);
    EXPECT_EQ(data.GetStatusValue(siStability, 1, 0, true).Value, svInactive);
    EXPECT_EQ(data.GetStatusValue(siStability, 0, 0, true).Flags, TCounterValueFlags{cvValid});
    EXPECT_EQ(data.GetStatusValue(siAmLock, 0, 0, true).Value, svInvalid);
    EXPECT_EQ(data.GetStatusValue(siShLock, 0, 0, true).Value, svActive);
    EXPECT_EQ(data.GetStatusValue(siHiBer, 0, 0, true).Value, svHistory);
    EXPECT_EQ(data.GetStatusValue(siOhCapture, 0, 0, true).Value, svActive);
    EXPECT_EQ(data.GetStatusValue(siGmpCapTrigger, 0, 0, true).Value, svInvalid);
    EXPECT_EQ(data.OhMonitorText(14, 2, dlHO), "AB");
    EXPECT_EQ(data.OhMonitorText(0, 0, dlLO), "--");    // no LO record
    EXPECT_EQ(data.FrameMonitorText(0, 0, dlHO), "--"); // frame bit clear
    EXPECT_EQ(data.PsiValueText(dlHO), "07");
    EXPECT_EQ(data.PsiMnemonic(dlLO), "--------");
    EXPECT_TRUE(data.DataMonitor.CH.Valid);
    EXPECT_EQ(data.DataMonitor.CH.Map[0], 3);
    EXPECT_EQ(data.DataMonitor.CH.Map[1], kNoTp); // port 100 of 80: none
    EXPECT_EQ(data.DataMonitor.CH.Map[2], kNoTp); // not carried

    // A failed monitor or status read leaves them without flags.
    Records.erase(record::kMonitors);
    Records.erase(record::kStatuses);
    Tick(data);
    EXPECT_EQ(data.GetMonitorValue(miRelSkew, 2, 0, true).Flags, TCounterValueFlags{});
    EXPECT_EQ(data.GetStatusValue(siHiBer, 0, 0, true).Flags, TCounterValueFlags{});
}

TEST_P(MeasDataOtn, StuffMonitorTakesOnlyTheEchoOfItsTarget)
{
    TRunningBuild build(kDrabwell);
    SetNeedSwap(big); // the application object sets its own order
    TMeasDataOTN data;
    TCommControl comm(nullptr);
    TRecord stuff(1912, big);
    // The word at 2 echoes the selection the data belongs to. Both record ids return the same
    // echo, so of the three targets below dmStuffLoMax alone may accept it.
    stuff.Word(2, 0x0100, 2).Word(4, 15230, 4).Byte(8 + 3, 0x40).Byte(8 + 4, 0x01);
    Records[record::kStuffMin] = stuff.Bytes();
    Records[record::kStuffMax] = stuff.Bytes();
    struct Row {
        TDataMonitorTarget target;
        bool valid;
    };
    for (const Row &r : {Row{dmStuffHoMin, false}, Row{dmStuffLoMax, true}, Row{dmStuffLoMin, false}}) {
        data.FetchDataMonitor(comm, r.target);
        EXPECT_EQ(data.DataMonitor.Stuff.Valid, r.valid) << int(r.target);
    }
    // The loop ended on a target whose record was refused, so the data is fetched again before its
    // bits are read.
    data.FetchDataMonitor(comm, dmStuffLoMax);
    EXPECT_EQ(data.DataMonitor.Stuff.Cmt, 15230u);
    // Bit n is bit 7 - n mod 8 of byte (n div 8) xor 3.
    EXPECT_EQ(data.GetStuffBit(1), 1); // byte 3, 0x40
    EXPECT_EQ(data.GetStuffBit(0), 0);
    EXPECT_EQ(data.GetStuffBit(63), 1); // byte 7 xor 3 = 4, 0x01
    EXPECT_EQ(data.GetStuffBit(56), 0);
    EXPECT_EQ(data.GetStuffBit(39), 0); // byte 4 xor 3 = 7
    EXPECT_EQ(data.GetStuffBit(-1), 0);
    // The map has 1912 - 8 = 1904 bytes, so this is the first bit past its end. It reads as 0, as
    // a negative number does.
    EXPECT_EQ(data.GetStuffBit(1904 * 8), 0);
    // A record shorter than its map.
    Records[record::kStuffMax].resize(1000);
    data.FetchDataMonitor(comm, dmStuffLoMax);
    EXPECT_FALSE(data.DataMonitor.Stuff.Valid);
}

TEST_P(MeasDataOtn, ErrorAlarmsCountOnlyWhatTheBuildShows)
{
    struct Row {
        int mode;
        std::size_t at; // HO accumulated record
        bool counted;
    };
    const Row rows[] = {
        {kQuillan, 809, true},       // FEC uncorrected error blocks
        {kFennick, 809, false},      // hidden by the 100GbE client
        {kQuillan, 1484, false},     // the FEC uncorrected count is no error/alarm counter
        {kQuillan, 791, false},      // a denominator
        {kQuillan, 8 + 9 * 3, true}, // LOF lane 3
    };
    for (const Row &r : rows) {
        SCOPED_TRACE("mode " + std::to_string(r.mode) + " at " + std::to_string(r.at));
        TRunningBuild build(r.mode);
        SetNeedSwap(big); // the application object sets its own order
        TMeasDataOTN data;
        // The item at r.at is the only one with a flag and a count, so the answer hangs on how the
        // build treats that one counter. With no current record set, the current side has nothing
        // to count.
        Records[record::kHoAccumulated] = TRecord(1799, big).Word(2, 1, 2).Item(r.at, 5).Bytes();
        Tick(data);
        EXPECT_EQ(data.CountErrorAlarms(cdAccumulated), r.counted);
        EXPECT_FALSE(data.CountErrorAlarms(cdCurrent));
        Records.clear();
    }
}

TEST_P(MeasDataOtn, AccumulationTakesTheRatioOfAccumulatedParts)
{
    TRunningBuild build(kFennick);
    SetNeedSwap(big); // the application object sets its own order
    TMeasDataOTN data;
    // The arguments are running totals, not the counts of one period. Frames are bytes / 1000, so
    // each frame stands for 1000 bytes.
    const auto tick = [&](std::uint32_t time, std::uint64_t errors, std::uint64_t denom,
                          std::uint64_t bytes) {
        Records[record::kHoCurrent] = TRecord(1808, big).Word(2, 1, 2).Word(4, time, 4).Bytes();
        Records[record::kHoAccumulated] =
            TRecord(1799, big).Word(2, 1, 2).Word(4, time, 4).Item(782, errors).Item(791, denom).Bytes();
        Records[record::kEthAccumulated] =
            TRecord(602, big).Word(2, 1, 2).Item(467, bytes).Item(485, bytes / 1000).Bytes();
        Tick(data);
    };
    // Two periods one second apart. The rate comes from the growth of both parts, (300 - 100) /
    // (3000000 - 1000000) = 1e-4, and not from the totals. The bytes grow by 1.25e9 in that
    // second, which is 1e10 bit/s.
    tick(10, 100, 1000000, 1000000);
    tick(11, 300, 3000000, 1251000000);
    const TCounterValue rate = data.AccumulateItemData(mdCounter, ciSmBIP8Rate, 0, 1).Counter;
    ASSERT_TRUE(IsValidCounter(rate));
    EXPECT_NEAR(static_cast<double>(rate.FloatValue), 1e-4, 1e-16);
    const TCounterValue bps = data.AccumulateItemData(mdCounter, ciRxRateBps, 0, 1).Counter;
    EXPECT_NEAR(static_cast<double>(Num(bps)), 1.25e9 * 8, 1);
    // 1.25e9 bytes and 1.25e6 frames of 1.25e10 bytes a second: 10.2 %.
    const TCounterValue perc = data.AccumulateItemData(mdCounter, ciRxRatePerc, 0, 1).Counter;
    // The 1.25e6 frames take 20 bytes more each, 2.5e7 in all: 1.275e9 of 1.25e10 is 10.2 %.
    EXPECT_NEAR(static_cast<double>(Num(perc)), 10.2, 1e-6);
    // No denominator growth: invalid.
    tick(12, 400, 3000000, 1251000000);
    // The errors rise from 300 to 400 while the denominator stays at 3000000, so the growth gives
    // no ratio to form.
    EXPECT_FALSE(IsValidCounter(data.AccumulateItemData(mdCounter, ciSmBIP8Rate, 0, 1).Counter));
    // Clearing the counters leaves the ring's periods without them.
    data.ClearPastData(TMeasDataTypes{mdCounter});
    EXPECT_FALSE(IsValidCounter(Value(data, cdAccumulated, ciSmBIP8Count)));
}

// The delay record with every value valid and raw = 100 x delay + value.
std::vector<std::uint8_t> DelayRecord(bool big, std::uint32_t count, std::uint32_t bits16 = 0xFFFF,
                                      std::uint32_t bits32a = 0xFFFFFFFF, std::uint32_t bits32b = 0xFFFFFFFF)
{
    // There are seven delays, PM first and TCM6 last: four times each from offset 12, five history
    // times each from 124, eight trigger counts from 264, and a measurement count each from 296,
    // ending at 324. The words at 2, 4 and 8 hold the validity bits.
    TRecord r(324, big);
    r.Word(2, bits16, 2).Word(4, bits32a, 4).Word(8, bits32b, 4);
    for (std::size_t d = 0; d < 7; ++d) {
        for (std::size_t v = 0; v < 4; ++v)
            r.Word(12 + 16 * d + 4 * v, 100 * (d + 1) + v, 4);
        for (std::size_t h = 0; h < 5; ++h)
            r.Word(124 + 20 * d + 4 * h, 100 * (d + 1) + 10 + h, 4);
        r.Word(296 + 4 * d, count, 4);
    }
    for (std::size_t k = 0; k < 8; ++k)
        r.Word(264 + 4 * k, 1000 + k, 4);
    return r.Bytes();
}

TEST_P(MeasDataOtn, DelayValuesTheirValidityAndNewData)
{
    for (const int mode : {kQuillan, kWistrel}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        TRunningBuild build(mode);
        SetNeedSwap(big); // the application object sets its own order
        TMeasDataOTN data;
        TCommControl comm(nullptr);
        // f is the time that one raw count stands for; 1.168 and 3.035 are the lengths of an OTU4
        // and an OTU3 frame in microseconds.
        const long double f = mode == kWistrel ? 3.035L : 1.168L;
        Records[record::kDelay] = DelayRecord(big, 1);
        EXPECT_TRUE(data.ReadDelayData(comm));
        const auto &pm = data.Delay.Time[1];
        // The record's order a, b, c, d is stored at index 3, 0, 1, 2, and the five history times
        // follow from index 4. The average is scaled by a further 1 / 1000, so its raw 103 becomes
        // f * 0.103.
        EXPECT_NEAR(static_cast<double>(pm[3].FloatValue), static_cast<double>(f * 100), 1e-9); // a: current
        EXPECT_NEAR(static_cast<double>(pm[0].FloatValue), static_cast<double>(f * 101), 1e-9); // b: maximum
        EXPECT_NEAR(static_cast<double>(pm[1].FloatValue), static_cast<double>(f * 102), 1e-9); // c: minimum
        EXPECT_NEAR(static_cast<double>(pm[2].FloatValue), static_cast<double>(f * 103 / 1000), 1e-12);
        EXPECT_NEAR(static_cast<double>(data.Delay.Time[7][8].FloatValue), static_cast<double>(f * 714),
                    1e-9);
        EXPECT_EQ(data.Delay.TriggerCount[7].IntValue, 1007);
        EXPECT_EQ(data.Delay.MeasCount[7], 1);
        TItemQueryInfo info;
        ASSERT_TRUE(data.QueryItemInfo("TCM6_DELAY", info, TMeasDataTypes{mdSpecial}));
        EXPECT_NEAR(static_cast<double>(
                        data.QueryItemData(mdSpecial, info.ID, cdCurrent, 0, 0, true).Counter.FloatValue),
                    static_cast<double>(f * 700), 1e-9);
        // The same counts again: no new data.
        EXPECT_FALSE(data.ReadDelayData(comm));
        Records[record::kDelay] = DelayRecord(big, 2);
        EXPECT_TRUE(data.ReadDelayData(comm));
        Records.clear();
    }
    TRunningBuild build(kQuillan);
    SetNeedSwap(big); // the application object sets its own order
    TMeasDataOTN data;
    TCommControl comm(nullptr);
    // Bit n of the 80: the 16-bit word, then the two 32-bit words; the
    // values in decoding order: 28 times, 35 history times, 8 trigger counts.
    struct Row {
        std::uint32_t bits16, bits32a, bits32b;
        int delay, index; // the value expected valid alone
    };
    // Bits 0 to 27 are four for each delay, bits 28 to 62 five for each. Bit 27 is 6 * 4 + 3: the
    // seventh delay, TCM6, and its average at index 2. Bit 47 is 28 + 3 * 5 + 4: the fourth delay,
    // TCM3, and its fifth history time at index 4 + 4 = 8.
    const Row rows[] = {
        {0x0001, 0, 0, 1, 3},     // bit 0: PM a
        {0x0008, 0, 0, 1, 2},     // bit 3: PM d (average)
        {0x8000, 0, 0, 4, 2},     // bit 15: TCM3 d
        {0, 0x00000001, 0, 5, 3}, // bit 16: TCM4 a
        {0, 0x00000800, 0, 7, 2}, // bit 27: TCM6 d, the last of the 28
        {0, 0x00001000, 0, 1, 4}, // bit 28: the first history of PM
        {0, 0x80000000, 0, 4, 8}, // bit 47: the last of the first 32-bit word, TCM3's fifth history
        {0, 0, 0x00000001, 5, 4}, // bit 48: the first of the second, TCM4's first history
        {0, 0, 0x00004000, 7, 8}, // bit 62: the last history of TCM6
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.delay) + "/" + std::to_string(r.index));
        Records[record::kDelay] = DelayRecord(big, 1, r.bits16, r.bits32a, r.bits32b);
        // The result is ignored: the measurement count stays 1, so after the first pass there is
        // no new data, yet the validity bits are still taken from each record.
        data.ReadDelayData(comm);
        int valid = 0;
        for (int d = 1; d <= 7; ++d)
            for (int i = 0; i < 9; ++i)
                valid +=
                    IsValidCounter(data.Delay.Time[static_cast<std::size_t>(d)][static_cast<std::size_t>(i)]);
        // Counting over 7 * 9 times shows that the bit reaches no second value.
        EXPECT_EQ(valid, 1);
        EXPECT_TRUE(IsValidCounter(
            data.Delay.Time[static_cast<std::size_t>(r.delay)][static_cast<std::size_t>(r.index)]));
    }
    Records[record::kDelay] = DelayRecord(big, 1, 0, 0, 1u << 15); // bit 63: the first trigger count
    data.ReadDelayData(comm);
    EXPECT_TRUE(IsValidCounter(data.Delay.TriggerCount[0]));
    EXPECT_FALSE(IsValidCounter(data.Delay.TriggerCount[1]));

    // Overflow texts by the repeat period.
    TRecord over(324, big);
    over.Word(2, 0xFFFF, 2).Word(12, 0xFFFFFFFF, 4);
    Records[record::kDelay] = over.Bytes();
    data.ReadDelayData(comm);
    ASSERT_TRUE(data.Delay.Time[1][3].Flags.Contains(cvOverflow));
    // The limit in the text comes from the condition at the moment of formatting, so changing the
    // period alters it without another read. A period of 0 shows the same 10 s as a period of 10.
    data.Delay.Condition.PeriodSecond = 1;
    EXPECT_EQ(data.FormatDelayTimeValue(data.Delay.Time[1][3]), ">1 s");
    data.Delay.Condition.PeriodSecond = 0; // Single
    EXPECT_EQ(data.FormatDelayTimeValue(data.Delay.Time[1][3]), ">10 s");
    data.Delay.Condition.PeriodSecond = 10;
    EXPECT_EQ(data.FormatDelayTimeValue(data.Delay.Time[1][3]), ">10 s");
    // A failed read clears the results.
    Records[record::kDelay] = DelayRecord(big, 1);
    data.ReadDelayData(comm);
    // One byte less makes the read fail by its size. The times turn invalid, but the measurement
    // counts stay until ClearDelayData(true) sets them to 0.
    Records[record::kDelay].pop_back();
    EXPECT_FALSE(data.ReadDelayData(comm));
    EXPECT_FALSE(IsValidCounter(data.Delay.Time[1][0]));
    EXPECT_EQ(data.Delay.MeasCount[1], 1); // kept without restart
    data.ClearDelayData(true);
    EXPECT_EQ(data.Delay.MeasCount[1], 0);
}

TEST_P(MeasDataOtn, ApsTimesJudgesAndOverflow)
{
    TRunningBuild build(kQuillan);
    SetNeedSwap(big); // the application object sets its own order
    TMeasDataOTN data;
    TCommControl comm(nullptr);
    data.APS.Condition.ThresholdMs = 50;
    TRecord r(48, big);
    // Nine validity bits cover the current, maximum, minimum and average times and the five
    // history times, at offsets 4 to 36. One count is 0.0001 ms, so 400000 is 40 ms. The word at
    // 40 is the update count and the one at 44 the measurement count.
    r.Word(2, 0x1FF, 2)
        .Word(4, 400000, 4)     // current 40 ms
        .Word(8, 0xFFFFFFFF, 4) // maximum: over the range
        .Word(12, 100000, 4)    // minimum 10 ms
        .Word(16, 300000, 4)    // average 30 ms, judged as the maximum
        .Word(20, 600000, 4)    // history 1: 60 ms
        .Word(40, 5, 4)
        .Word(44, 9, 4);
    Records[record::kAps] = r.Bytes();
    EXPECT_TRUE(data.ReadApsData(comm));
    EXPECT_NEAR(static_cast<double>(data.APS.Time.Value[0].Value.FloatValue), 40.0, 1e-9);
    EXPECT_TRUE(data.APS.Time.Value[0].Judge);
    EXPECT_EQ(data.APS.Time.Max.Value.Flags, (TCounterValueFlags{cvValid, cvOverflow}));
    // A time over the range is stored as 10001 ms, just past the 10 s limit, so it fails the
    // threshold and prints as >10 s.
    EXPECT_NEAR(static_cast<double>(data.APS.Time.Max.Value.FloatValue), 10001.0, 1e-9);
    EXPECT_FALSE(data.APS.Time.Max.Judge);
    EXPECT_EQ(data.FormatApsTimeValue(data.APS.Time.Max.Value), ">10 s");
    EXPECT_TRUE(data.APS.Time.Min.Judge);
    // 30 ms is under the threshold of 50, yet the average fails, because it takes the judgement of
    // the maximum.
    EXPECT_FALSE(data.APS.Time.Ave.Judge);
    EXPECT_FALSE(data.APS.Time.Value[1].Judge);
    EXPECT_EQ(data.APS.MeasCount, 9);
    EXPECT_EQ(data.QueryItemData(mdSpecial, kApsSpecialId, cdCurrent, 0, 0, true).Counter.FloatValue, 40.0L);
    EXPECT_FALSE(data.ReadApsData(comm)); // the same update count
    // Update count 6 makes the record new again. With validity bit 0 alone, the maximum turns
    // invalid although its own word is unchanged.
    r.Word(2, 0x001, 2).Word(40, 6, 4);
    Records[record::kAps] = r.Bytes();
    EXPECT_TRUE(data.ReadApsData(comm));
    EXPECT_FALSE(IsValidCounter(data.APS.Time.Max.Value));
    Records.erase(record::kAps);
    EXPECT_FALSE(data.ReadApsData(comm));
    EXPECT_FALSE(IsValidCounter(data.APS.Time.Value[0].Value));
    // A cleared result judges as passed, so a caller must look at the validity of the value before
    // it relies on the judge.
    EXPECT_TRUE(data.APS.Time.Value[0].Judge);
}

TEST_P(MeasDataOtn, UpdateStatusByPeriodAndClient)
{
    struct Row {
        int mode;
        bool ethernet;
    };
    for (const Row &r : {Row{kQuillan, false}, Row{kDrabwell, true}}) {
        SCOPED_TRACE("mode " + std::to_string(r.mode));
        TRunningBuild build(r.mode);
        SetNeedSwap(big); // the application object sets its own order
        TMeasDataOTN data;
        data.Condition.CaptureType = cdFrame;
        Records[record::kHoCurrent] = TRecord(1808, big).Word(2, 1, 2).Word(4, 1, 4).Bytes();
        // The SM-BIP8 count of 3 on the accumulated side is what raises msErrAlarmHistory below.
        Records[record::kHoAccumulated] = TRecord(1799, big).Word(2, 1, 2).Word(4, 1, 4).Item(782, 3).Bytes();
        Records[record::kEthCurrent] = TRecord(611, big).Word(2, 1, 2).Item(413, 10).Bytes(); // Tx frames
        Records[record::kStatuses] =
            TRecord(52, big)
                .Word(12, 0x7FFF, 4)
                .Word(16, (1u << 11) | (1u << 9) | (1u << 2), 4) // frame, OH capture, link down
                .Bytes();
        Tick(data);
        TMeasControl ctrl([](std::uint32_t, std::uint32_t &) { return true; });
        data.UpdateStatus(ctrl);
        EXPECT_TRUE(ctrl.IsStarted(mfCounter));
        // The elapsed time is the time field of the period. The period at 1 raises the counter
        // event, and the one at 2 further down does not.
        EXPECT_EQ(ctrl.GetElapsedTime(mfCounter), 1u);
        EXPECT_EQ(ctrl.EventState(mfCounter), 1);
        EXPECT_TRUE(ctrl.IsStarted(mfCapture)); // the frame capture's status
        EXPECT_TRUE(ctrl.StatusBits().Contains(msErrAlarmHistory));
        // Ten Tx good frames count as transmission just where the client is Ethernet. No Rx frames
        // are set, so msReceive stays off for both builds.
        EXPECT_EQ(ctrl.StatusBits().Contains(msTransmit), r.ethernet);
        EXPECT_FALSE(ctrl.StatusBits().Contains(msReceive));
        EXPECT_FALSE(ctrl.StatusBits().Contains(msLink));

        // Later: no counter event, the GMP capture is not running.
        Records[record::kHoCurrent] = TRecord(1808, big).Word(2, 1, 2).Word(4, 2, 4).Bytes();
        Records[record::kHoAccumulated] = TRecord(1799, big).Word(2, 1, 2).Word(4, 2, 4).Bytes();
        data.Condition.CaptureType = cdGMP;
        Tick(data);
        TMeasControl later([](std::uint32_t, std::uint32_t &) { return true; });
        // The capture is started by hand so that UpdateStatus has to stop it. The status record
        // still has its frame and overhead capture bits, but these must not count once the capture
        // type is GMP.
        later.ModifyState(mfCapture, true);
        data.UpdateStatus(later);
        EXPECT_EQ(later.EventState(mfCounter), 0);
        EXPECT_FALSE(later.IsStarted(mfCapture));
        Records.clear();
    }
}

// Gives each TEST_P two runs, named after the byte order, so that a failure tells which order it
// belongs to and not just an index.
INSTANTIATE_TEST_SUITE_P(ModuleOrder, MeasDataOtn, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "BigEndian" : "LittleEndian";
                         });

} // namespace
