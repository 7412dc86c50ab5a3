// The measurement data of a no-frame channel: four counters per lane (the
// pattern-sync-loss time, the bit errors, the received clock and the
// bit-error rate derived from the two) on top of the framework's common
// monitor and status items.
//
// The counters are read from the module's two counter records (current and
// accumulated), 548 bytes each, decoded field by field in the module's byte
// order. They are kept in a ring of fixed entries parallel to the
// framework's history ring: a reading allocates nothing.
#pragma once

#include "framework/MeasData.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace noframe
{

using framework::TCounterDataType;
using framework::TCounterItemInfo;
using framework::TCounterValue;

enum TCounterIndex : std::uint8_t { ciPatSyncLoss, ciBitErrCount, ciClockCount, ciBitErrRate };
inline constexpr int kCounterCount = 4;
// Every lane is read; lanes beyond the lane count are neither shown nor summed.
inline constexpr int kCounterLanes = 20;

// The counter records: 12292 the current, 12293 the accumulated side.
inline constexpr std::uint32_t kMeasBlockCurrent = 12292;
inline constexpr std::uint32_t kMeasBlockAccumulated = 12293;

// Layout of a counter record: 2 bytes unused, the 16-bit valid word, the
// 32-bit elapsed seconds, then 20 packed counters (flag byte and a 64-bit
// count) of each of pattern-sync loss (in 100 ns), bit errors and clock.
namespace record
{
inline constexpr std::size_t kValidOffset = 2;
inline constexpr std::size_t kElapsedOffset = 4;
inline constexpr std::size_t kPatSyncLossOffset = 8;
inline constexpr std::size_t kPackedCounterSize = 9;
inline constexpr std::size_t kCounterBlockSize = kPackedCounterSize * kCounterLanes; // 180
inline constexpr std::size_t kBitErrOffset = kPatSyncLossOffset + kCounterBlockSize; // 188
inline constexpr std::size_t kClockOffset = kBitErrOffset + kCounterBlockSize;       // 368
inline constexpr std::size_t kSize = kClockOffset + kCounterBlockSize;               // 548
} // namespace record

// The counter table, in index order.
extern const std::array<TCounterItemInfo, kCounterCount> kCounterItems;

class TMeasDataNoframe : public framework::TMeasDataProvider
{
  public:
    using TLaneValues = std::array<TCounterValue, kCounterLanes>;
    struct TEntry {
        std::int32_t ElapsedTime = 0;
        // The module reported counter data for this entry (the counter runs).
        bool Started = false;
        // By counter data type, counter index and lane.
        std::array<std::array<TLaneValues, kCounterCount>, 2> Counters{};
    };

    // 4 lanes in the 4-lane modes (5 and 7), else 20.
    explicit TMeasDataNoframe(int startupMode);

    // --- Overrides, in the order of the provider's operations ----------------------
    void ReadData(framework::TCommControl &comm, framework::TMeasFunctions startedFunctions) override;
    void UpdateStatus(framework::TMeasControl &ctrl) override;
    std::int32_t GetLaneCount() override { return FLaneCount; }
    bool GetElapsedTime(framework::TMeasFunction func, std::int64_t &secs, int past, bool rawPeriod) override;
    bool QueryItemInfo(const std::string &mnemonic, framework::TItemQueryInfo &info,
                       framework::TMeasDataTypes dataTypes) override;
    bool QueryItemInfo(framework::TMeasDataType dataType, std::int32_t itemId,
                       framework::TItemQueryInfo &info) override;
    framework::TMeasItemValue QueryItemData(framework::TMeasDataType dataType, std::int32_t itemId,
                                            TCounterDataType counterType, std::int32_t laneNo, int past,
                                            bool rawPeriod) override;
    void EnumItemInfo(framework::TMeasDataTypes dataTypes,
                      std::vector<framework::TItemQueryInfo> &infoArray) override;
    framework::TMeasItemValue AccumulateItemData(framework::TMeasDataType dataType, std::int32_t itemId,
                                                 std::int32_t laneNo, std::int32_t period) override;
    void ClearPastData(framework::TMeasDataTypes dataTypes) override;

    // The lanes in use; setting it also gives the common items per lane
    // while at most 10 lanes are in use.
    void SetLaneCount(std::int32_t count);

    // The stored value of a counter on a lane, `past` periods back (`past`
    // entries when `rawPeriod`). Not valid when the entry is not stored or
    // the counter or lane is outside the table; a past current value of an
    // entry in which the counter did not run is not valid either.
    TCounterValue GetCounterValue(TCounterDataType dataType, int index, int lane, int past,
                                  bool rawPeriod) const;
    // A lane of the newest entry with a pattern-sync loss or a bit error of
    // that data type above zero.
    bool CountErrorAlarms(TCounterDataType counterType) const;
    // The four counters' query records, in index order, one value each.
    static void EnumCounterInfo(std::vector<framework::TItemQueryInfo> &infoArray);

    // The entry of a ring index (DataIndex(), HistoryIndex()).
    const TEntry &Entry(int index) const { return Data[static_cast<std::size_t>(index)]; }

  private:
    void ReadCounters(framework::TCommControl &comm);
    void CalculateRates();

    std::array<TEntry, framework::kMeasHistorySize> Data{};
    std::int32_t FLaneCount = kCounterLanes;
};

// Decodes one counter record into `entry`'s counters of `dataType`; the
// valid word, the elapsed seconds. False (nothing decoded) unless `bytes`
// holds exactly one record.
struct TCounterRecordHead {
    std::uint16_t Valid = 0;
    std::int32_t ElapsedTime = 0;
};
bool DecodeCounterRecord(std::span<const std::uint8_t> bytes, bool swap, TCounterRecordHead &head,
                         std::array<TMeasDataNoframe::TLaneValues, kCounterCount> &counters);

} // namespace noframe
