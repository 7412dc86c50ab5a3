// The measurement data of one channel: the blocks read from the module at
// every update tick, a ring of the last 122 readings, item descriptions and
// queries by type and id or by mnemonic, per lane and for past periods,
// accumulation over a period or over lanes, and the value texts of the
// result sheets, logs, reports and remote replies.
//
// TMeasDataProvider knows the items every module application shares
// (frequency, optical power, the common statuses); an application derives
// from it and adds its own counters, monitors and statuses.
#pragma once

#include "framework/MeasControl.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace framework
{

class TCommControl;
class TCsvWriter;

// --- Values --------------------------------------------------------------------

enum TCounterValueFlag : std::uint8_t { cvValid, cvUnderflow, cvOverflow };
using TCounterValueFlags = TSet16<TCounterValueFlag>;
enum TCounterValueType : std::uint8_t { cvFixed, cvFloat };

struct TCounterValue {
    TCounterValueFlags Flags;
    std::int32_t Exponent = 0;
    TCounterValueType ValueType = cvFixed;
    union {
        std::int64_t IntValue = 0;
        long double FloatValue;
    };
};

enum TStatusValueKind : std::uint8_t { svInvalid, svInactive, svActive, svHistory };

struct TStatusValue {
    TCounterValueFlags Flags; // only cvValid is used
    TStatusValueKind Value = svInvalid;
};

enum TMeasDataType : std::uint8_t {
    mdCommonMonitor,
    mdCommonStatus,
    mdCommonSpecial,
    mdCounter,
    mdMonitor,
    mdStatus,
    mdSpecial
};
using TMeasDataTypes = TSet16<TMeasDataType>;
// All seven types (bits 0-6, value 127).
constexpr TMeasDataTypes kAllMeasDataTypes = TMeasDataTypes::FromBits(0x7F);

struct TMeasItemValue {
    TMeasDataType DataType = mdCommonMonitor;
    TStatusValue Status;
    TCounterValue Counter;
};

// --- Item descriptions ------------------------------------------------------------

enum TCounterFormat : std::uint8_t { cfFixed, cfExp, cfTime };
enum TCounterStatType : std::uint8_t { csAccum, csSampling, csCustom };
enum TCounterInfoFlag : std::uint8_t {
    ciNoDisplay,
    ciNoReport,
    ciNoChart,
    ciNoLog,
    ciNoCurrent,
    ciNoAccum,
    ciError,
    ciTxError,
    ciRateCounter,
    ciRoundUp
};
using TCounterInfoFlags = TSet16<TCounterInfoFlag>;
enum TStatusLogic : std::uint8_t { slPositive, slNegative };
enum TCounterDataType : std::uint8_t { cdCurrent, cdAccumulated };
using TCounterDataTypes = TSet16<TCounterDataType>;

// The texts of the item tables are constants of the program.
struct TCounterItemInfo {
    std::string_view Name;
    std::string_view UnitName;
    std::string_view Mnemonic;
    std::string_view Category;
    TCounterFormat Format = cfFixed;
    std::int32_t Precision = 0;
    long double MinValue = 0;
    long double MaxValue = 0;
    TCounterStatType StatType = csSampling;
    TCounterInfoFlags Flags;
};

struct TStatusItemInfo {
    std::string_view Name;
    std::string_view Mnemonic;
    std::string_view Category;
    TStatusLogic Logic = slPositive;
    TCounterInfoFlags Flags;
};

struct TMeasItemInfo {
    TMeasDataType DataType = mdCommonMonitor;
    TStatusItemInfo Status;
    TCounterItemInfo Counter;
};

struct TItemQueryInfo {
    TMeasItemInfo Info;
    std::int32_t ID = 0;
    std::string Name;
    std::string Mnemonic;
    std::string Category;
    TCounterInfoFlags Flags;
    TCounterDataType CounterType = cdCurrent;
    std::int32_t DataCount = 1; // lanes; 1 when not lane-resolved
};

// --- The shared items ---------------------------------------------------------------

enum TMonitorIndex_Common : std::uint8_t { miFrequency, miFrequencyDiff, miCfpPower };
constexpr int kCommonMonitorCount = 3;

enum TStatusIndex_Common : std::uint8_t {
    siStream,
    siErrAlarmIns,
    siErrAlarmDetect,
    siSystemError,
    siCfpError,
    siCfpAbsent,
    siCfpLos,
    siCfpAlarm1,
    siCfpAlarm2,
    siCfpAlarm3,
    siCfpGlobal,
    siCfpPower,
    siQsfpTxFault,
    siQsfpTempAlarm,
    siQsfpRxPowerAlarm,
    siOptCfp,
    siOptQsfpAdapter,
    siOptQsfp,
    siOptCxpAdapter,
    siOptCxp,
    siOptTxOutput,
    siClockLoss,
    siCdrUnlock
};
constexpr int kCommonStatusCount = 23;
// The optical-module statuses.
constexpr int kCfpStatusFirst = siCfpAbsent;
constexpr int kCfpStatusLast = siOptTxOutput;

constexpr int kCommonSpecialCount = 1; // 0: the counter's elapsed time

extern const std::array<TCounterItemInfo, kCommonMonitorCount> kCommonMonitorItems;
extern const std::array<TStatusItemInfo, kCommonStatusCount> kCommonStatusItems;
extern const std::array<TCounterItemInfo, kCommonSpecialCount> kCommonSpecialItems;

// The measurement blocks the base reads.
constexpr std::uint32_t kMeasBlockCommonMonitor = 12546; // 180 bytes
constexpr std::uint32_t kMeasBlockCfpMonitor = 12549;    // 54 bytes, only with HasCfp
constexpr std::uint32_t kMeasBlockCommonStatus = 12802;  // 20 bytes
constexpr std::uint32_t kMeasBlockCfpStatus = 12803;     // 20 bytes, only with HasCfp

constexpr int kMeasHistorySize = 122;
constexpr int kMeasLaneValues = 10;

// --- The provider -----------------------------------------------------------------------

class TMeasDataProvider
{
  public:
    struct TMonitorEntry {
        bool ClockHasLane = false;
        std::int32_t WaveCount = 0;
        std::array<TCounterValue, 2> Values{};                                               // items 0 and 1
        std::array<std::array<TCounterValue, kMeasLaneValues>, kCommonMonitorCount> Lanes{}; // items 0, 1, 2
    };
    struct TStatusEntry {
        bool ClockHasLane = false;
        std::array<TStatusValue, kCommonStatusCount> Values{};
        std::array<TStatusValue, kMeasLaneValues> CdrUnlockLanes{};
    };
    struct TCommonData {
        bool ClockHasLane = false;
        bool HasCfp = false;
        std::int32_t WaveCount = 0;
        std::array<TMonitorEntry, kMeasHistorySize> Monitor{};
        std::array<TStatusEntry, kMeasHistorySize> Status{};
    };

    TMeasDataProvider() = default;
    virtual ~TMeasDataProvider() = default;
    TMeasDataProvider(const TMeasDataProvider &) = delete;
    TMeasDataProvider &operator=(const TMeasDataProvider &) = delete;

    // --- Virtual operations, in slot order ------------------------------------------
    // Advances the ring and reads the common blocks into the newest entry.
    virtual void ReadData(TCommControl &comm, TMeasFunctions startedFunctions);
    virtual void UpdateStatus(TMeasControl &ctrl);
    virtual bool SaveResult(TCsvWriter &writer);
    virtual std::int32_t GetLaneCount() { return 20; }
    // False in the base.
    virtual bool GetElapsedTime(TMeasFunction func, std::int64_t &secs, int past, bool rawPeriod);
    virtual bool QueryItemInfo(const std::string &mnemonic, TItemQueryInfo &info, TMeasDataTypes dataTypes);
    virtual bool QueryItemInfo(TMeasDataType dataType, std::int32_t itemId, TItemQueryInfo &info);
    virtual TMeasItemValue QueryItemData(TMeasDataType dataType, std::int32_t itemId,
                                         TCounterDataType counterType, std::int32_t laneNo, int past,
                                         bool rawPeriod);
    virtual void EnumItemInfo(TMeasDataTypes dataTypes, std::vector<TItemQueryInfo> &infoArray);
    virtual TMeasItemValue AccumulateItemData(TMeasDataType dataType, std::int32_t itemId,
                                              std::int32_t laneNo, std::int32_t period);
    virtual TMeasItemValue AccumulateItemLanes(TMeasDataType dataType, std::int32_t itemId,
                                               TCounterDataType counterType, TCounterStatType statType,
                                               int past, bool rawPeriod);
    virtual void ClearPastData(TMeasDataTypes dataTypes);

    std::int32_t LaneCount() { return GetLaneCount(); }
    TCounterValue GetCommonMonitorValue(TMonitorIndex_Common index, std::int32_t lane, int past,
                                        bool rawPeriod);
    TStatusValue GetCommonStatusValue(TStatusIndex_Common index, std::int32_t lane, int past, bool rawPeriod);

    // The ring index of the reading `past` periods back (`past` readings
    // when `rawPeriod`), or -1 when there is none.
    int HistoryIndex(int past, bool rawPeriod) const;
    // How many readings back a period of `periodSecs` starts (see the
    // counter restart rule), or -1 for none.
    int PeriodEntries(std::int32_t periodSecs, bool exact);

    TCommonData CommonData;
    int DataIndex() const { return FDataIndex; }
    int DataCount() const { return FDataCount; }

  protected:
    // Advances FDataIndex/FDataCount; the newest entry is then overwritten
    // in place.
    void AdvanceRing();
    // Blocks 12546 and 12549 into the newest monitor entry, 12802 and 12803
    // into the newest status entry. A read that fails or answers another
    // size than the block's leaves that block's items invalid.
    void ReadCommonMonitor(TCommControl &comm);
    void ReadCommonStatus(TCommControl &comm);
    // The lane values a common item has in an entry whose copy of
    // ClockHasLane is `clockHasLane`; 1 for an item without lanes.
    std::int32_t CommonLaneCount(TMeasDataType dataType, std::int32_t itemId, bool clockHasLane);

    int FDataIndex = 0;
    int FDataCount = 0;
};

// --- Free helpers -----------------------------------------------------------------------------

// Case-insensitive; the index or -1.
int FindCounterItem(const TCounterItemInfo *items, int count, const std::string &mnemonic);
int FindStatusItem(const TStatusItemInfo *items, int count, const std::string &mnemonic);
void FillQueryInfo(TItemQueryInfo &info, TMeasDataType dataType, std::int32_t id,
                   const TCounterItemInfo &item);
void FillQueryInfo(TItemQueryInfo &info, TMeasDataType dataType, std::int32_t id,
                   const TStatusItemInfo &item);
void ClearCounterValue(TCounterValue &value);
void ClearStatusValue(TStatusValue &value);
void ClearItemValue(TMeasItemValue &value);

// Decoders of module blocks; `swap` when the module's byte order is not the
// host's (TAppBase::NeedSwap). Each reads from `data` and returns the value.
// Flag byte (bit 0 valid, bit 1 overflow), then a 64-bit count.
TCounterValue DecodeCounter64(const std::uint8_t *data, bool swap);
// Flag byte, then a 32-bit count.
TCounterValue DecodeCounter32(const std::uint8_t *data, bool swap);
// A plain 64-bit value, always valid.
TCounterValue DecodeValue64(const std::uint8_t *data, bool swap);
// Flag byte, then a 64-bit time word: nanoseconds in total, bit 42 the sign.
TCounterValue DecodeTime(const std::uint8_t *data, bool swap);
// Bit `bit` of the five-word status block for an item of logic `logic`.
TStatusValue DecodeStatus(std::uint32_t validMask, std::uint32_t currentMask, std::uint32_t historyMask,
                          std::uint32_t historyValidMask, int bit, TStatusLogic logic, bool withHistory);

TCounterValueFlags CombineCounterFlags(TCounterValueFlags a, TCounterValueFlags b);
bool IsValidCounter(const TCounterValue &value);
bool IsValidStatus(const TStatusValue &value);
bool IsStatusActive(const TStatusValue &value);
TStatusValueKind NormalState(TStatusLogic logic);
TStatusValueKind AlarmState(TStatusLogic logic);
bool IsStatusNormal(const TStatusItemInfo &info, const TStatusValue &value);
bool IsStatusAlarm(const TStatusItemInfo &info, const TStatusValue &value);
bool HasCounterData(const TCounterItemInfo &info, TCounterDataType type);
long double CounterValueAsFloat(const TCounterItemInfo &info, const TCounterValue &value);
// `ciError` or `ciTxError` items whose value is above zero or overflowed.
bool IsErrorCounter(const TCounterItemInfo &info, const TCounterValue &value);

TCounterValue CounterAdd(const TCounterValue &a, const TCounterValue &b);
TCounterValue CounterSubtract(const TCounterValue &a, const TCounterValue &b);
TCounterValue CounterMultiply(const TCounterValue &v, std::int64_t n);
TCounterValue CounterDivide(const TCounterValue &v, std::int64_t n);
TCounterValue CounterRatio(const TCounterValue &a, const TCounterValue &b);
TCounterValue CounterToFloat(const TCounterValue &v, std::int32_t precision);
// The ratio of two counter items (mdCounter) accumulated over the same
// period and lane by the provider's AccumulateItemData: a float whose
// exponent is -floor(log10(denominator)); not valid when either is not
// plainly valid or the denominator is 0.
TCounterValue AccumulateItemRatio(TMeasDataProvider &data, std::int32_t numerator, std::int32_t denominator,
                                  std::int32_t laneNo, std::int32_t period);

// The display text; `forCsv` removes the thousands separators.
std::string FormatCounterValue(const TCounterItemInfo &info, const TCounterValue &value, bool forCsv = false);
std::string FormatElapsedTime(std::int64_t seconds);
// "1" in the item's alarm state, "2" in history, else "0".
std::string FormatStatusForCsv(const TStatusItemInfo &info, const TStatusValue &value);
// A value of either kind as the result CSV writes it.
std::string FormatItemForCsv(const TMeasItemInfo &info, const TMeasItemValue &value);

// The thousands separator of the process's number format (port/numfmt.h);
// none ('\0') unless set. The setter replaces it in that format.
char ThousandSeparator();
void SetThousandSeparator(char separator);

} // namespace framework
