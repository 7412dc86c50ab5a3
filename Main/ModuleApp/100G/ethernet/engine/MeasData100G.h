// The measurement data of the Ethernet (40GbE and 100GbE) application: the
// counters, monitors and statuses of the module's four measurement blocks
// (0x3000 current counters, 0x3001 accumulated counters, 0x3100 monitors,
// 0x3200 statuses), the counters derived from them, their item catalogue,
// the module's function states as measurement states and status bits, and
// the GARP/NS sending count (0x3300) and ping result (0x3302).
//
// TMeasData100G keeps one period record per update tick in a ring beside the
// framework provider's own: the provider advances the index, the Ethernet
// blocks fill the same entry. Blocks are decoded field by field in the
// module's byte order (framework::NeedSwap()), by the layouts of
// engine/MeasBlockLayout.h.
#pragma once

#include "engine/Calc100G.h"
#include "engine/MeasBlockLayout.h"
#include "framework/MeasData.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace framework
{
class TParamMgr;
}

namespace ethernet
{

using framework::TCounterDataType;
using framework::TCounterItemInfo;
using framework::TCounterValue;
using framework::TStatusItemInfo;
using framework::TStatusValue;

extern const std::array<TCounterItemInfo, kCounterCount> kCounterItems;
extern const std::array<TCounterItemInfo, kMonitorCount> kMonitorItems;
extern const std::array<TStatusItemInfo, kStatusCount> kStatusItems;

// Places of a side, of the monitors and of the statuses in a period record.
constexpr int kCounterSlots = 395;
constexpr int kMonitorSlots = 49;
constexpr int kStatusSlots = 69;

// Where a counter's places start in a side, and how many it has there.
int CounterSlot(TCounterIndex index);
int CounterPlaces(TCounterIndex index);
int MonitorSlot(TMonitorIndex index);
int MonitorPlaces(TMonitorIndex index);
int StatusSlot(TStatusIndex index);
int StatusPlaces(TStatusIndex index);

// Item forms of the blocks. A 64-bit count above the signed range is kept
// as the largest count, overflowed: never negative.
TCounterValue DecodeCounterItem(const std::uint8_t *data, bool swap); // 9 bytes
TCounterValue DecodeShortItem(const std::uint8_t *data, bool swap);   // 5 bytes
TCounterValue DecodeTimeItem(const std::uint8_t *data, bool swap);    // 9 bytes, nanoseconds

// A ping reply time of the module that stands for "no reply".
constexpr std::int64_t kPingTimeout = 0xFFFFFFFF;
constexpr int kPingHistCount = static_cast<int>(ping_block::kHistoryCount);
using TPingHistNo = int;  // 0..31
using TFlowCountNo = int; // 0..15

enum TPingStatus : std::uint8_t { spsStop, spsArpExec, spsARpTimeout, spsPingExec, spsDone };

struct TMeasCondition {
    bool HasBitError = false;            // "Frame BERT" on
    std::int32_t OversizeThreshold = 0;  // "Oversize Frame Threshold"
    TGapSizeCountSetting GapSizeCount{}; // "Gap Size Count Min", "... Step", "... Unit"
    bool MplstpCw = false;               // "Rx MPLS-TP Control Word" on
};

struct TGarpData {
    struct TEnabled {
        std::string Arp, Ping, Garp; // "On" or "Off"
    };
    struct TCondition {
        std::array<TEnabled, 16> Enabled;
        std::string Mode;
        bool SingleMode = false;
        bool IsGarp = false;
    };
    struct TStream {
        bool Enabled = false;
        std::string Name, Mac, Ip;
    };
    TCondition Condition;
    std::array<TStream, 16> Stream;
    TCounterValue SentCount;
};

struct TPingData {
    struct TCondition {
        bool IsIpv4 = true;
    };
    struct TTotal {
        bool Valid = false;
        TPingStatus Status = spsStop;
        // Tx ARP requests or NDP NS, Rx ARP replies or NDP NA, Tx ping
        // requests, Rx ping replies, time minimum, maximum, average, timeouts.
        std::array<std::int64_t, 8> Value{};
    };
    struct THist {
        bool Valid = false;
        bool IsIpv4 = false;
        std::array<std::uint8_t, 16> Address{};
        std::int64_t Size = 0;
        std::int64_t Ttl = 0;
        std::int64_t Time = 0; // kPingTimeout: no reply
    };
    TCondition Condition;
    TTotal Total;
    std::array<THist, kPingHistCount> Hist;
};

class TMeasData100G : public framework::TMeasDataProvider
{
  public:
    // One update tick.
    struct TPeriodData {
        std::array<std::array<TCounterValue, kCounterSlots>, 2> Counter{}; // by TCounterDataType
        std::uint32_t ElapsedSeconds = 0;
        bool Updated = false;
        std::array<TCounterValue, kMonitorSlots> Monitor{};
        std::array<TStatusValue, kStatusSlots> Status{};
    };

    // `startupMode` is the application's: 4 to 7 are the 40GbE family.
    explicit TMeasData100G(std::int32_t startupMode);
    std::int32_t StartupMode() const { return FStartupMode; }

    // --- Overrides of the provider ----------------------------------------------
    void ReadData(framework::TCommControl &comm, framework::TMeasFunctions startedFunctions) override;
    void UpdateStatus(framework::TMeasControl &ctrl) override;
    std::int32_t GetLaneCount() override;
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

    // --- Values ------------------------------------------------------------------------
    // The value of a period (`past` seconds back, or `past` readings with
    // `rawPeriod`); invalid when the period does not exist. `lane` is the
    // lane, bucket or flow place, ignored for single counters.
    TCounterValue GetCounterValue(TCounterDataType dataType, TCounterIndex index, std::int32_t lane, int past,
                                  bool rawPeriod) const;
    TCounterValue GetMonitorValue(TMonitorIndex index, std::int32_t lane, int past, bool rawPeriod) const;
    TStatusValue GetStatusValue(TStatusIndex index, std::int32_t lane, int past, bool rawPeriod) const;

    std::int32_t CountOfCounter(TCounterIndex index);
    // The 103 counters as the catalogue gives them (lane counters with all
    // 20 lane places).
    static void EnumCounterInfo(std::vector<framework::TItemQueryInfo> &infoArray);
    // The place names of a counter with places; nothing for a single one.
    std::optional<std::vector<std::string>> EnumCounterSubItem(TCounterIndex index);
    // Whether an error counter of the newest period counts errors.
    bool CountErrorAlarms(TCounterDataType counterType) const;

    // --- GARP/NS and ping ---------------------------------------------------------------
    bool ReadGarpData(framework::TCommControl &comm);
    void ClearGarpData(bool restart);
    void ImportGarpCondition(const framework::TParamMgr &params);
    bool ReadPingData(framework::TCommControl &comm);
    void ClearPingTotalData(bool restart);
    void ClearPingHistData(bool restart, TPingHistNo histNo);
    void ClearPingData(bool restart);
    void ImportPingCondition(const framework::TParamMgr &params);

    // Copied in by the channel window before every ReadData.
    TMeasCondition Condition;
    TGarpData GarpData;
    TPingData PingData;

    // The period record of a ring entry (DataIndex() is the newest).
    const TPeriodData &Period(int ringIndex) const { return Data[static_cast<std::size_t>(ringIndex)]; }

  private:
    // 4 lanes in the 40GbE startup modes, else 20.
    std::int32_t ModeLaneCount() const;
    // Block decoders into a period record (blocks shorter than the layout
    // store nothing); time items go into both sides.
    void StoreCurrentCounters(TPeriodData &period, std::span<const std::uint8_t> block, bool swap) const;
    void StoreAccumCounters(TPeriodData &period, std::span<const std::uint8_t> block, bool swap) const;
    static void StoreMonitors(TPeriodData &period, std::span<const std::uint8_t> block, bool swap);
    static void StoreStatuses(TPeriodData &period, std::span<const std::uint8_t> block, bool swap);
    // The derived counters of one side, from the values of that side.
    void DeriveCounters(std::array<TCounterValue, kCounterSlots> &side) const;
    void ReadCounterBlock(framework::TCommControl &comm, TCounterDataType side);
    const TPeriodData *PeriodAt(int past, bool rawPeriod) const;
    TCounterValue AccumulateCustom(TCounterIndex index, std::int32_t laneNo, std::int32_t period);

    std::int32_t FStartupMode;
    std::array<TPeriodData, framework::kMeasHistorySize> Data{};
};

} // namespace ethernet
