/*
 * Keeps the per-lane history of a no-frame channel's counters, current and accumulated, and
 * answers queries on it. A periodic reading runs ReadData, ReadCounters, DecodeCounterRecord and
 * CalculateRates, all on the entry at FDataIndex; UpdateStatus then reports that entry, so it has
 * to come after. Item lookups try the base class first and then the counter table; values come
 * from GetCounterValue, which finds a past entry through HistoryIndex. The lane count shapes the
 * queries, not the storage: decoding and rates cover all kCounterLanes, so a new lane selection
 * needs no new reading.
 */
#include "noframe/engine/MeasDataNoframe.h"

#include "framework/CommControl.h"
#include "framework/MeasControl.h"
#include "framework/ParamConv.h"

#include <cstring>
#include <limits>

namespace noframe
{

using framework::cdAccumulated;
using framework::cdCurrent;
using framework::cfExp;
using framework::cfFixed;
using framework::ciError;
using framework::ciNoChart;
using framework::ciNoDisplay;
using framework::ciNoLog;
using framework::ciNoReport;
using framework::ciRateCounter;
using framework::ciRoundUp;
using framework::csAccum;
using framework::csCustom;
using framework::cvValid;
using framework::mdCounter;
using framework::TItemQueryInfo;
using framework::TMeasDataType;
using framework::TMeasDataTypes;
using framework::TMeasItemValue;

namespace
{

// lowest() and not min(), which for a floating type is the smallest positive value.
constexpr long double kNoLowerLimit = std::numeric_limits<long double>::lowest();
constexpr long double kCountMax = 9223372036854775806.0L;
constexpr int kPatSyncLossPlaces = 7; // the count is in units of 100 ns
// The item id's counter row.
constexpr std::int32_t kRowMask = 0x7F;

bool CounterRow(std::int32_t itemId, int &row)
{
    // Only the low seven bits choose the row, so 0x81 and -127 both give row 1. The masked value
    // cannot be negative, which leaves just the upper bound to check.
    row = itemId & kRowMask;
    return row < kCounterCount;
}

} // namespace

// Indexed by TCounterIndex as well as by the row of an item id, so the order of the rows has to
// match that enumeration. The clock count is kept out of display, report, chart and log; it serves
// as the divisor of the rate.
const std::array<TCounterItemInfo, kCounterCount> kCounterItems{{
    {"Pattern Sync Loss",
     "s",
     "PSLOSS",
     "No Frame Counter",
     cfFixed,
     6,
     kNoLowerLimit,
     kCountMax,
     csAccum,
     {ciError, ciRoundUp}},
    {"Bit Errors (Count)",
     "bit",
     "BER_CNT",
     "No Frame Counter",
     cfFixed,
     0,
     kNoLowerLimit,
     kCountMax,
     csAccum,
     {ciError}},
    {"Clock Count",
     "bit",
     "CLK_CNT",
     "",
     cfFixed,
     0,
     kNoLowerLimit,
     kCountMax,
     csAccum,
     {ciNoDisplay, ciNoReport, ciNoChart, ciNoLog}},
    {"Bit Errors (Rate)",
     "",
     "BER_RATE",
     "No Frame Counter",
     cfExp,
     2,
     1E-18L,
     1E+18L,
     csCustom,
     {ciError, ciRateCounter}},
}};

// Decodes one record into its head and the three counters it carries; the rate is not among them
// and is left to CalculateRates. False means a wrong size, with nothing written. True with
// head.Valid at 0 means no data: the head is filled in but the counters are untouched, so the
// caller has to look at Valid before using them.
bool DecodeCounterRecord(std::span<const std::uint8_t> bytes, bool swap, TCounterRecordHead &head,
                         std::array<TMeasDataNoframe::TLaneValues, kCounterCount> &counters)
{
    if (bytes.size() != record::kSize)
        return false;
    std::uint16_t valid = 0;
    std::uint32_t elapsed = 0;
    // Copied bytewise, as the buffer promises no alignment for the wider types.
    std::memcpy(&valid, bytes.data() + record::kValidOffset, sizeof valid);
    std::memcpy(&elapsed, bytes.data() + record::kElapsedOffset, sizeof elapsed);
    if (swap) {
        // With swap, 0x0100 becomes 0x0001, and an elapsed time of 0x0A000000 becomes 10.
        valid = static_cast<std::uint16_t>((valid >> 8) | (valid << 8));
        elapsed = ((elapsed >> 24) & 0xFFu) | ((elapsed >> 8) & 0xFF00u) | ((elapsed << 8) & 0xFF0000u) |
                  ((elapsed << 24) & 0xFF000000u);
    }
    head.Valid = valid;
    head.ElapsedTime = static_cast<std::int32_t>(elapsed);
    if (valid == 0)
        return true;
    constexpr std::size_t kOffsets[] = {record::kPatSyncLossOffset, record::kBitErrOffset,
                                        record::kClockOffset};
    constexpr TCounterIndex kIndexes[] = {ciPatSyncLoss, ciBitErrCount, ciClockCount};
    // Each counter is a run of kCounterLanes packed values, so lane 2 starts two packed sizes
    // after the counter's offset.
    for (std::size_t b = 0; b < std::size(kOffsets); ++b)
        for (std::size_t lane = 0; lane < kCounterLanes; ++lane)
            counters[kIndexes[b]][lane] = framework::DecodeCounter64(
                bytes.data() + kOffsets[b] + lane * record::kPackedCounterSize, swap);
    return true;
}

TMeasDataNoframe::TMeasDataNoframe(int startupMode)
{
    // Without a lane selection the count stays at 4; the other modes start with every lane until
    // the channel applies its selection.
    SetLaneCount(startupMode == 5 || startupMode == 7 ? 4 : kCounterLanes);
}

void TMeasDataNoframe::SetLaneCount(std::int32_t count)
{
    FLaneCount = count;
    CommonData.ClockHasLane = count <= framework::kMeasLaneValues;
}

// The rates come last because they divide the counts that ReadCounters has just put into the same
// entry.
void TMeasDataNoframe::ReadData(framework::TCommControl &comm, framework::TMeasFunctions startedFunctions)
{
    TMeasDataProvider::ReadData(comm, startedFunctions);
    ReadCounters(comm);
    CalculateRates();
}

// Fills the newest entry from two records, each handled on its own. A failed read clears that
// type's counters, a record without data repeats the previous entry, and a valid one is decoded.
// One valid record is enough to mark the entry as started; when both are valid, the elapsed time
// of the accumulated one stands, as it is read second.
void TMeasDataNoframe::ReadCounters(framework::TCommControl &comm)
{
    TEntry &e = Data[static_cast<std::size_t>(FDataIndex)];
    e.ElapsedTime = 0;
    e.Started = false;
    // Negative when there is no earlier entry to fall back on.
    const int previous = HistoryIndex(1, true);
    const auto clear = [&e](TCounterDataType type) {
        for (TLaneValues &lanes : e.Counters[type])
            for (TCounterValue &v : lanes)
                framework::ClearCounterValue(v);
    };
    constexpr std::pair<TCounterDataType, std::uint32_t> kRecords[] = {
        {cdCurrent, kMeasBlockCurrent}, {cdAccumulated, kMeasBlockAccumulated}};
    for (const auto &[type, item] : kRecords) {
        std::array<std::uint8_t, record::kSize> bytes{};
        std::uint32_t size = 0;
        // A reply of another size than one record counts as a failed read.
        if (!comm.ReadMeasData(item, bytes.data(), static_cast<std::uint32_t>(bytes.size()), size) ||
            size != record::kSize) {
            clear(type);
            continue;
        }
        TCounterRecordHead head;
        std::array<TLaneValues, kCounterCount> &counters = e.Counters[type];
        // The result can be ignored: the buffer is exactly one record long, so the size check
        // holds.
        DecodeCounterRecord(bytes, framework::NeedSwap(), head, counters);
        if (head.Valid == 0) {
            // No data: the previous entry's values stand.
            if (previous < 0) {
                clear(type);
                continue;
            }
            const TEntry &p = Data[static_cast<std::size_t>(previous)];
            e.ElapsedTime = p.ElapsedTime;
            counters = p.Counters[type];
            continue;
        }
        e.ElapsedTime = head.ElapsedTime;
        e.Started = true;
    }
}

void TMeasDataNoframe::CalculateRates()
{
    TEntry &e = Data[static_cast<std::size_t>(FDataIndex)];
    for (auto &counters : e.Counters) {
        for (std::size_t lane = 0; lane < kCounterLanes; ++lane) {
            TCounterValue &loss = counters[ciPatSyncLoss][lane];
            // Seven decimal places turn units of 100 ns into seconds: 15,000,000 becomes 1.5.
            loss = framework::CounterToFloat(loss, kPatSyncLossPlaces);
            // Errors per clocked bit, lane by lane: 5 errors in 1E10 bits give 5E-10.
            counters[ciBitErrRate][lane] =
                framework::CounterRatio(counters[ciBitErrCount][lane], counters[ciClockCount][lane]);
        }
    }
}

void TMeasDataNoframe::UpdateStatus(framework::TMeasControl &ctrl)
{
    TMeasDataProvider::UpdateStatus(ctrl);
    if (FDataCount > 0) {
        const TEntry &e = Data[static_cast<std::size_t>(FDataIndex)];
        ctrl.ModifyState(framework::mfCounter, e.Started);
        // A negative time is reported as 0; cast to unsigned, -1 would become an enormous value.
        ctrl.SetElapsedTime(framework::mfCounter,
                            e.ElapsedTime > 0 ? static_cast<std::uint64_t>(e.ElapsedTime) : 0u);
        // A new count has begun.
        if (e.Started && e.ElapsedTime < 2)
            ctrl.SetEvent(framework::mfCounter);
    }
    // The history bit is only ever set here, never taken back. CountErrorAlarms checks for an
    // empty history itself, so the call can stand outside the block above.
    if (CountErrorAlarms(cdAccumulated))
        ctrl.SetStatusBit(framework::msErrAlarmHistory, true);
}

// Answers for the counter function alone. A step back beyond the history still succeeds, with 0
// seconds.
bool TMeasDataNoframe::GetElapsedTime(framework::TMeasFunction func, std::int64_t &secs, int past,
                                      bool rawPeriod)
{
    if (func != framework::mfCounter)
        return false;
    const int index = HistoryIndex(past, rawPeriod);
    secs = index < 0 ? 0 : Data[static_cast<std::size_t>(index)].ElapsedTime;
    return true;
}

bool TMeasDataNoframe::QueryItemInfo(const std::string &mnemonic, TItemQueryInfo &info,
                                     TMeasDataTypes dataTypes)
{
    if (TMeasDataProvider::QueryItemInfo(mnemonic, info, dataTypes))
        return true;
    if (!dataTypes.Contains(mdCounter))
        return false;
    const int index = framework::FindCounterItem(kCounterItems.data(), kCounterCount, mnemonic);
    // The table index serves as the item id, so both lookups fill in the same description.
    return index >= 0 && QueryItemInfo(mdCounter, index, info);
}

bool TMeasDataNoframe::QueryItemInfo(TMeasDataType dataType, std::int32_t itemId, TItemQueryInfo &info)
{
    if (TMeasDataProvider::QueryItemInfo(dataType, itemId, info))
        return true;
    int row = 0;
    if (dataType != mdCounter || !CounterRow(itemId, row))
        return false;
    framework::FillQueryInfo(info, mdCounter, itemId, kCounterItems[static_cast<std::size_t>(row)]);
    // A negative id stands for a single value, so the sum over lanes in QueryItemData then takes
    // lane 0 alone.
    info.DataCount = itemId < 0 ? 1 : FLaneCount;
    return true;
}

// Returns a cleared value for anything out of range instead of failing. Lanes are checked against
// kCounterLanes, not the lanes in use, so an unselected lane can still be read.
TCounterValue TMeasDataNoframe::GetCounterValue(TCounterDataType dataType, int index, int lane, int past,
                                                bool rawPeriod) const
{
    TCounterValue value;
    framework::ClearCounterValue(value);
    const int at = HistoryIndex(past, rawPeriod);
    if (at < 0 || index < 0 || index >= kCounterCount || lane < 0 || lane >= kCounterLanes ||
        (dataType != cdCurrent && dataType != cdAccumulated))
        return value;
    const TEntry &e = Data[static_cast<std::size_t>(at)];
    value = e.Counters[dataType][static_cast<std::size_t>(index)][static_cast<std::size_t>(lane)];
    // In an entry that was not started, ReadCounters repeated older counts or cleared them, so as
    // a past interval it must not pass for a fresh one. Only the returned copy loses the flag; the
    // stored value keeps it.
    if (past > 0 && dataType == cdCurrent && !e.Started)
        value.Flags.Exclude(cvValid);
    return value;
}

TMeasItemValue TMeasDataNoframe::QueryItemData(TMeasDataType dataType, std::int32_t itemId,
                                               TCounterDataType counterType, std::int32_t laneNo, int past,
                                               bool rawPeriod)
{
    TMeasItemValue result;
    result.DataType = dataType;
    framework::ClearItemValue(result);
    TItemQueryInfo info;
    const bool counterKind = dataType != framework::mdCommonStatus && dataType != framework::mdStatus;
    // Lane -1 asks for all lanes. The inner calls pass lanes from 0 up, so the recursion goes one
    // level deep.
    if (laneNo == -1 && counterKind && QueryItemInfo(dataType, itemId, info)) {
        // The sum over the lanes in use, from a value that is not valid.
        for (std::int32_t k = 0; k < info.DataCount; ++k)
            result.Counter = framework::CounterAdd(
                result.Counter, QueryItemData(dataType, itemId, counterType, k, past, rawPeriod).Counter);
        return result;
    }
    // Status types and unknown items have no sum; for them -1 means lane 0.
    if (laneNo == -1)
        laneNo = 0;
    if (dataType < mdCounter)
        return TMeasDataProvider::QueryItemData(dataType, itemId, counterType, laneNo, past, rawPeriod);
    int row = 0;
    if (dataType == mdCounter && CounterRow(itemId, row))
        result.Counter = GetCounterValue(counterType, row, laneNo, past, rawPeriod);
    return result;
}

void TMeasDataNoframe::EnumItemInfo(TMeasDataTypes dataTypes, std::vector<TItemQueryInfo> &infoArray)
{
    TMeasDataProvider::EnumItemInfo(dataTypes, infoArray);
    if (!dataTypes.Contains(mdCounter))
        return;
    TItemQueryInfo info;
    for (int i = 0; i < kCounterCount; ++i)
        if (QueryItemInfo(mdCounter, i, info))
            infoArray.push_back(info);
}

// Treats only the error rate specially, because rates of unequal intervals cannot simply be added
// or averaged: 10 errors in 1000 bits and then none in 9000 make 1E-3, while the mean of the two
// rates is 5E-3. It is therefore taken from the error and clock counts.
TMeasItemValue TMeasDataNoframe::AccumulateItemData(TMeasDataType dataType, std::int32_t itemId,
                                                    std::int32_t laneNo, std::int32_t period)
{
    int row = 0;
    if (dataType != mdCounter || !CounterRow(itemId, row) || row != ciBitErrRate)
        return TMeasDataProvider::AccumulateItemData(dataType, itemId, laneNo, period);
    TMeasItemValue result;
    result.DataType = dataType;
    framework::ClearItemValue(result);
    result.Counter = framework::AccumulateItemRatio(*this, ciBitErrCount, ciClockCount, laneNo, period);
    return result;
}

void TMeasDataNoframe::ClearPastData(TMeasDataTypes dataTypes)
{
    TMeasDataProvider::ClearPastData(dataTypes);
    // The loop below is for a partial choice that includes the counters; with all types chosen,
    // the base call is the whole work.
    if ((dataTypes & framework::kAllMeasDataTypes) == framework::kAllMeasDataTypes ||
        !dataTypes.Contains(mdCounter))
        return;
    // Every stored entry, so that no reading of a raw entry shows old
    // counts; the rate and the elapsed time stay.
    for (int n = 0; n < FDataCount; ++n) {
        TEntry &e = Data[static_cast<std::size_t>(HistoryIndex(n, true))];
        for (auto &counters : e.Counters)
            for (TCounterIndex index : {ciPatSyncLoss, ciBitErrCount, ciClockCount})
                for (TCounterValue &v : counters[index])
                    framework::ClearCounterValue(v);
    }
}

// Looks at the newest entry for a valid, non-zero sync loss or bit error count on any stored lane,
// in use or not. The clock count is left out, since it grows in normal running too.
bool TMeasDataNoframe::CountErrorAlarms(TCounterDataType counterType) const
{
    if (FDataCount == 0 || (counterType != cdCurrent && counterType != cdAccumulated))
        return false;
    const TEntry &e = Data[static_cast<std::size_t>(FDataIndex)];
    for (TCounterIndex index : {ciPatSyncLoss, ciBitErrCount}) {
        const TCounterItemInfo &info = kCounterItems[index];
        for (const TCounterValue &v : e.Counters[counterType][index])
            if (framework::IsValidCounter(v) && framework::CounterValueAsFloat(info, v) > 0)
                return true;
    }
    return false;
}

// Unlike EnumItemInfo, this replaces the array's contents and lists the counters alone, each with
// one value whatever the lane count.
void TMeasDataNoframe::EnumCounterInfo(std::vector<TItemQueryInfo> &infoArray)
{
    infoArray.clear();
    for (int i = 0; i < kCounterCount; ++i) {
        TItemQueryInfo info;
        framework::FillQueryInfo(info, mdCounter, i, kCounterItems[static_cast<std::size_t>(i)]);
        info.DataCount = 1;
        infoArray.push_back(info);
    }
}

} // namespace noframe
