// The measurement data of the OTN applications: the counters, monitors and
// statuses of the module's OTN records, the seconds, ratios and rates derived
// from them, their item catalogue adapted to the build's layers, the latest
// overhead/frame/PSI/TTI/FTFL, channel-map and stuff monitor data, the
// capture conditions and data, and the delay and APS results.
//
// TMeasDataOTN keeps one period record per update tick in a ring beside the
// framework provider's own: the provider advances the index, the OTN records
// fill the same entry in place. Records are decoded field by field in the
// module's byte order (framework::NeedSwap()), by the lists of
// otn/engine/MeasRecordLayout.h.
#pragma once

#include "otn/engine/CalcOTN.h"
#include "otn/engine/CaptureData.h"
#include "otn/engine/MeasRecordLayout.h"

#include "framework/MeasData.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace framework
{
class TParamMgr;
}

namespace otn
{

using framework::TCounterDataType;
using framework::TCounterItemInfo;
using framework::TCounterValue;
using framework::TStatusItemInfo;
using framework::TStatusValue;

// The catalogues as the module defines them, before any build adapts them.
extern const std::array<TCounterItemInfo, kCounterCount> kCounterItems;
extern const std::array<TCounterItemInfo, kMonitorCount> kMonitorItems;
extern const std::array<TStatusItemInfo, kStatusCount> kStatusItems;
struct TCounterAlias {
    const char *Mnemonic;
    TCounterIndex Index;
};
extern const std::array<TCounterAlias, 24> kCounterAliases;
extern const TCounterItemInfo kDelayTimeItem; // "Delay Time"
extern const TCounterItemInfo kApsTimeItem;   // "Switching Time"
constexpr std::int32_t kApsSpecialId = 256;   // "APS_TIME"; the delays are 1..7

// The catalogues of a startup mode: the layer rules applied to a copy.
struct TOtnCatalogue {
    std::array<TCounterItemInfo, kCounterCount> Counters;
    std::array<TCounterItemInfo, kMonitorCount> Monitors;
    std::array<TStatusItemInfo, kStatusCount> Statuses;
    // Counters a layer rule hid in this build (aliases do not reach them).
    std::array<bool, kCounterCount> HiddenByLayer{};
};
// Built once per mode and kept.
const TOtnCatalogue &CatalogueOf(int mode);

// Item forms: a 9-byte counter and a 5-byte monitor (flag byte, count).
TCounterValue DecodeOtnCounter(const std::uint8_t *data, bool swap);
TCounterValue DecodeOtnMonitor(const std::uint8_t *data, bool swap);

enum TTimDetectionType { tdSM, tdPM, tdTCM1, tdTCM2, tdTCM3, tdTCM4, tdTCM5, tdTCM6, tdLoPM };
constexpr int kTimDetectionCount = 9;

enum TDataMonitorTarget { dmOther, dmStuffHoMax, dmStuffHoMin, dmStuffLoMax, dmStuffLoMin };
using TDataMonitorTarget_Stuff = TDataMonitorTarget;

struct TMeasCondition {
    TThroughCondition ThroughMode = tcNormal;
    std::array<bool, kTimDetectionCount> TimDetect{};
    std::int32_t ChRxMode = 0;
    TDataMonitorTarget DataMonitorTarget = dmOther;
    TCaptureDataType CaptureType = cdOH;
    std::int32_t OversizeThreshold = 0;
};

enum TDataMonitorLayer { dlHO, dlLO };

struct TDataMonitor {
    struct TBytes64 {
        bool Valid = false;
        std::array<std::uint8_t, 64> Bytes{};
    };
    struct TPsi {
        bool Valid = false;
        std::uint8_t Value = 0;
    };
    struct TFtfl {
        bool Valid = false;
        std::array<std::uint8_t, 128> Bytes{};
    };
    struct TChannel {
        bool Valid = false;
        TChNoMap Map{}; // kNoTp: none
        bool TxValid = false;
        TChAssignInfo Tx;
        std::int32_t RxMainTp = 0;
        TTsNoArray RxMainTs{};
    };
    struct TStuff {
        bool Valid = false;
        TDataMonitorTarget DataType = dmStuffHoMax;
        std::uint32_t Cmt = 0;
        std::array<std::uint8_t, record::kStuffMapSize> Map{};
    };
    std::array<TBytes64, 2> OH;
    std::array<TBytes64, 2> Frame;
    std::array<TPsi, 2> PSI;
    std::array<std::array<TBytes64, 8>, 2> TTI;
    std::array<std::array<TFtfl, 2>, 2> FTFL;
    TChannel CH;
    TStuff Stuff;
};

struct TDelayData {
    struct TCondition {
        std::string Mode;
        std::string Period;
        bool SingleMode = false;
        std::int32_t PeriodSecond = 0;
    };
    TCondition Condition;
    std::array<TCounterValue, 8> TriggerCount{};
    // [0] unused; 1 PM, 2..7 TCM1..TCM6; then 0 max, 1 min, 2 average,
    // 3 current, 4..8 history 1..5.
    std::array<std::array<TCounterValue, 9>, 8> Time{};
    std::array<std::int64_t, 8> MeasCount{};
};

struct TApsValue {
    TCounterValue Value;
    bool Judge = true;
};
struct TApsData {
    struct TCondition {
        std::string Mode;
        std::array<std::string, 2> Triggers;
        std::string ErrorFreePeriod;
        std::string Threshold;
        std::int32_t ThresholdMs = 0;
    };
    struct TTime {
        TApsValue Max, Min, Ave;
        std::array<TApsValue, 6> Value{};
    };
    TCondition Condition;
    TTime Time;
    std::int64_t UpdateCount = 0;
    std::int64_t MeasCount = 0;
};

class TMeasDataOTN : public framework::TMeasDataProvider
{
  public:
    struct TCounterSide {
        std::array<std::array<TCounterValue, kLanePlaces>, kLaneCounterCount> Lane{};
        std::array<TCounterValue, kCounterCount> Value{}; // entries 0..8 unused
    };
    struct TPeriodData {
        std::array<TCounterSide, 2> Counter{}; // by TCounterDataType
        std::uint32_t Time = 0;
        bool TimeValid = false;
        std::array<std::array<TCounterValue, kLanePlaces>, kMonitorCount> Monitor{};
        std::array<std::array<TStatusValue, kLanePlaces>, kLaneStatusCount> LaneStatus{};
        std::array<TStatusValue, kSingleStatusCount> Status{}; // siAlignment..siGmpCapture
    };

    // The startup mode of the running application (framework::RunningStartupMode).
    TMeasDataOTN();
    explicit TMeasDataOTN(int startupMode);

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
    TCounterValue GetCounterValue(TCounterDataType dataType, TCounterIndex index, std::int32_t lane, int past,
                                  bool rawPeriod) const;
    TCounterValue GetMonitorValue(TMonitorIndex index, std::int32_t lane, int past, bool rawPeriod) const;
    TStatusValue GetStatusValue(TStatusIndex index, std::int32_t lane, int past, bool rawPeriod) const;
    bool CountErrorAlarms(TCounterDataType counterType) const;

    // The counters of the running build, grouped by category.
    static void EnumCounterInfo(std::vector<framework::TItemQueryInfo> &infoArray);
    // Name + " Second", " Frame", " Count" or " Rate" by the unit.
    static void FixCounterName(framework::TItemQueryInfo &info);

    // --- Data monitor ------------------------------------------------------------------
    void FetchDataMonitor(framework::TCommControl &comm, TDataMonitorTarget target);
    std::string OhMonitorText(int col, int row, TDataMonitorLayer layer) const;
    std::string FrameMonitorText(int col, int row, TDataMonitorLayer layer) const;
    std::string PsiValueText(TDataMonitorLayer layer) const;
    std::string PsiMnemonic(TDataMonitorLayer layer) const;
    std::uint8_t GetStuffBit(int position) const;

    // --- Delay and APS -----------------------------------------------------------------
    bool ReadDelayData(framework::TCommControl &comm);
    bool ReadApsData(framework::TCommControl &comm);
    void ClearDelayData(bool restart);
    void ClearApsData(bool restart);
    std::string FormatDelayTimeValue(const TCounterValue &value) const;
    std::string FormatApsTimeValue(const TCounterValue &value) const;
    void ImportDelayCondition(const framework::TParamMgr &params);
    void ImportApsCondition(const framework::TParamMgr &params);
    void ImportChSettings(const framework::TParamMgr &params);
    void ImportCaptureConditions(const framework::TParamMgr &params);
    static void ImportCaptureCondition(const framework::TParamMgr &params, TCaptureDataType type,
                                       TCaptureCondition &cond);

    const TPeriodData &Period(int ringIndex) const { return Data[static_cast<std::size_t>(ringIndex)]; }
    int StartupMode() const { return FMode; }
    const TOtnCatalogue &Catalogue() const { return *FCatalogue; }

    TMeasCondition Condition;
    TDataMonitor DataMonitor;
    TCaptureDataArea CaptureData;
    TDelayData Delay;
    TApsData APS;

  private:
    const TPeriodData *PeriodAt(int past, bool rawPeriod) const;
    void ReadCounterRecords(framework::TCommControl &comm, TPeriodData &period);
    void DeriveCounters(TCounterSide &side) const;
    void ReadDataMonitorRecords(framework::TCommControl &comm);
    void ReadStuffMonitorRecord(framework::TCommControl &comm, TDataMonitorTarget target);
    framework::TCounterValue AccumulateCustom(TCounterIndex index, std::int32_t laneNo, std::int32_t period);

    int FMode;
    const TOtnCatalogue *FCatalogue;
    TLayerModel FModel;
    std::vector<TPeriodData> Data;
};

} // namespace otn
