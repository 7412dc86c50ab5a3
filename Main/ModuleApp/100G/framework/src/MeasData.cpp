/*
 * Reads the module's binary measurement blocks into a ring of past readings and answers queries on
 * them: an item's value, its result over a period or over lanes, or its text. ReadData moves the
 * ring on and then fills the new slot's monitor and status entries; UpdateStatus afterwards passes
 * the newest status to a TMeasControl. Queries turn a distance into the past into a slot through
 * HistoryIndex and return a cleared value when there is none. Values carry flags, which the
 * counter arithmetic checks and the formatting turns into dashes or a range limit.
 */
#include "framework/MeasData.h"

#include "framework/CommControl.h"
#include "framework/CsvFile.h"
#include "framework/ParamConv.h"

#include "port/numfmt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace framework
{

namespace
{

// These two stand for "no limit" in an item table. FormatCounterValue compares against them with
// !=, so a limit has to be exactly this constant to switch its range check off.
constexpr long double kLargest = std::numeric_limits<long double>::max();
constexpr long double kSmallest = std::numeric_limits<long double>::lowest();
// The largest count a fixed value of precision 0 shows.
constexpr std::int64_t kLargestShownCount = 9223372036854775806LL;

constexpr TCounterInfoFlags kHiddenStatus{ciNoDisplay, ciNoReport, ciNoLog};
constexpr TCounterInfoFlags kHiddenCommon{ciNoDisplay, ciNoReport, ciNoChart, ciNoLog};

// ---- block reading ------------------------------------------------------------

template <class T> T ReadRaw(const std::uint8_t *data, bool swap)
{
    // The copy is needed because callers read at offsets such as data + 1, where a cast pointer
    // would be misaligned for T.
    T value;
    std::memcpy(&value, data, sizeof value);
    if (!swap)
        return value;
    // T has to be 2, 4 or 8 bytes wide, since another size would fall into the 64-bit branch.
    if constexpr (sizeof(T) == 2)
        return static_cast<T>(__builtin_bswap16(static_cast<std::uint16_t>(value)));
    else if constexpr (sizeof(T) == 4)
        return static_cast<T>(__builtin_bswap32(static_cast<std::uint32_t>(value)));
    else
        return static_cast<T>(__builtin_bswap64(static_cast<std::uint64_t>(value)));
}

// Bit 0 means valid and bit 1 overflow, so 3 is a valid count that has overflowed. Other bits are
// ignored, and underflow is never set from this byte.
TCounterValueFlags FlagsFromByte(std::uint8_t flag)
{
    TCounterValueFlags flags;
    if ((flag & 1u) != 0)
        flags.Include(cvValid);
    if ((flag & 2u) != 0)
        flags.Include(cvOverflow);
    return flags;
}

TCounterValue FixedValue(std::int64_t value, TCounterValueFlags flags)
{
    TCounterValue v;
    v.Flags = flags;
    v.ValueType = cvFixed;
    v.IntValue = value;
    return v;
}

TCounterValue InvalidCounter()
{
    TCounterValue v;
    ClearCounterValue(v);
    return v;
}

constexpr TCounterValueFlags kPlainValid{cvValid};

// One value of a walk over readings or lanes: a valid one becomes the
// result (history as inactive); true when it is the alarm state, which ends
// the walk.
bool TakeStatus(TStatusValue &result, TStatusValue v, TStatusLogic logic)
{
    if (!v.Flags.Contains(cvValid) || v.Value == svInvalid)
        return false;
    if (v.Value == svHistory)
        v.Value = svInactive;
    // Without an alarm the last valid value taken stays as the result; a value that is not valid
    // leaves the result untouched.
    result = v;
    return v.Value == (logic == slPositive ? svInactive : svActive);
}

bool IsStatusType(TMeasDataType type)
{
    return type == mdCommonStatus || type == mdStatus;
}

long double PowerOfTen(std::int32_t exponent)
{
    return std::pow(10.0L, static_cast<long double>(exponent));
}

// This is the raw number: a fixed 1234 at two decimals gives 1234, not 12.34. That is enough for a
// sign test or for a ratio of two values of equal precision; CounterValueAsFloat applies the
// precision.
long double NumericValue(const TCounterValue &v)
{
    return v.ValueType == cvFixed ? static_cast<long double>(v.IntValue) : v.FloatValue;
}

// ---- formatting --------------------------------------------------------------------

// The digits of `digits` (no sign) with the separator after every third
// digit from the right; no separator when `sep` is '\0'.
std::string GroupDigits(const std::string &digits, std::string_view sep)
{
    if (sep.empty())
        return digits;
    std::string out;
    // "1234567" gets a separator before index 1 and index 4, where six and three digits remain. A
    // minus sign would be counted as a digit, so callers take it off first.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0)
            out += sep;
        out += digits[i];
    }
    return out;
}

std::string Magnitude(std::int64_t value)
{
    // The negation is done in unsigned arithmetic because the magnitude of the smallest int64 does
    // not fit the signed type.
    const std::uint64_t m =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return std::to_string(m);
}

// An integer count with thousands separators.
std::string FormatCount(std::int64_t value, std::string_view sep)
{
    return port::formatInteger(std::min(value, kLargestShownCount), sep);
}

// A fixed value of `precision` decimals held as an integer: exact digits.
std::string FormatScaledInt(std::int64_t value, std::int32_t precision, std::string_view sep)
{
    // Padding guarantees a digit before the decimal separator: 5 at precision 3 has one digit,
    // gets three zeros to become "0005", is split after the first digit and reads 0.005. The sign
    // is put back at the end, so -5 reads -0.005.
    std::string digits = Magnitude(value);
    if (digits.size() <= static_cast<std::size_t>(precision))
        digits.insert(0, static_cast<std::size_t>(precision) + 1 - digits.size(), '0');
    const std::size_t split = digits.size() - static_cast<std::size_t>(precision);
    return (value < 0 ? "-" : "") + GroupDigits(digits.substr(0, split), sep) +
           port::numberFormat().decimal_separator + digits.substr(split);
}

// A real number at `precision` decimals (rounded up with `roundUp`).
std::string FormatReal(long double x, std::int32_t precision, bool roundUp, std::string_view sep)
{
    if (roundUp) {
        const long double scale = PowerOfTen(precision);
        // 1.21 at one decimal becomes 12.1, then 13, then 1.3, where the print below alone would
        // give 1.2.
        x = std::ceil(x * scale) / scale;
    }
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.*Lf", static_cast<int>(precision), x);
    std::string text = buf;
    // With the sign left in, "-123" would be four characters long and GroupDigits would put a
    // separator right after the minus.
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        text.erase(0, 1);
    const std::size_t dot = text.find('.');
    const std::string whole = dot == std::string::npos ? text : text.substr(0, dot);
    const std::string rest = dot == std::string::npos
                                 ? std::string()
                                 : port::numberFormat().decimal_separator + text.substr(dot + 1);
    return (negative ? "-" : "") + GroupDigits(whole, sep) + rest;
}

// "0.000E+0": the mantissa at `precision` decimals, the exponent signed
// and without leading zeros.
std::string FormatExp(long double x, std::int32_t precision)
{
    return port::formatExponent(static_cast<double>(x), precision, port::numberFormat().decimal_separator);
}

// Hours, minutes and seconds of `ticks` units of 10^-precision s, then the
// fraction to `precision` digits with a space after every third digit.
std::string FormatTimeTicks(bool negative, std::uint64_t ticks, std::int32_t precision)
{
    // The unit must fit 64 bits, so precision may be at most 19. As an example, 3723004005 ticks
    // at precision 6 are 3723 whole seconds and a fraction of 4005, shown as 1:02:03.004 005.
    // Hours are not wrapped into days.
    std::uint64_t unit = 1;
    for (std::int32_t i = 0; i < precision; ++i)
        unit *= 10;
    const std::uint64_t whole = ticks / unit;
    std::uint64_t fraction = ticks % unit;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s%llu:%.2llu:%.2llu", negative ? "-" : "",
                  static_cast<unsigned long long>(whole / 3600),
                  static_cast<unsigned long long>(whole / 60 % 60),
                  static_cast<unsigned long long>(whole % 60));
    std::string text = buf;
    if (precision > 0) {
        std::string digits(static_cast<std::size_t>(precision), '0');
        // Filling from the last digit backwards keeps the leading zeros of the fraction, so 4005
        // at precision 6 becomes 004005.
        for (std::size_t i = digits.size(); i-- > 0; fraction /= 10)
            digits[i] = static_cast<char>('0' + fraction % 10);
        text += port::numberFormat().decimal_separator;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            if (i != 0 && i % 3 == 0)
                text += ' ';
            text += digits[i];
        }
    }
    return text;
}

std::string FormatTime(long double seconds, std::int32_t precision)
{
    // Adding 0.5 before floor rounds halves up on the magnitude; the sign travels separately. The
    // cap of 1.8e19 lies just below the largest uint64, because converting a larger real number to
    // that type is undefined.
    const long double scaled = std::floor(std::fabs(seconds) * PowerOfTen(precision) + 0.5L);
    return FormatTimeTicks(seconds < 0, static_cast<std::uint64_t>(std::min(scaled, 1.8e19L)), precision);
}

// A range limit in the item's format.
std::string FormatLimit(const TCounterItemInfo &info, long double limit, std::string_view sep)
{
    switch (info.Format) {
    case cfExp:
        return FormatExp(limit, info.Precision);
    case cfTime:
        return FormatTime(limit, info.Precision);
    case cfFixed:
        break;
    }
    if (info.Precision <= 0) {
        // Both ends are tested before the cast, since a real number outside int64 has no defined
        // conversion. FormatCounterValue also sends ordinary real counts through here for that
        // reason.
        const long double r = std::round(limit);
        if (r >= static_cast<long double>(kLargestShownCount))
            return FormatCount(kLargestShownCount, sep);
        if (r <= static_cast<long double>(std::numeric_limits<std::int64_t>::min()))
            return FormatCount(std::numeric_limits<std::int64_t>::min(), sep);
        return FormatCount(static_cast<std::int64_t>(r), sep);
    }
    return FormatReal(limit, info.Precision, false, sep);
}

// The value at the item's precision, in units of 10^-precision; the value
// itself for the exponent format, whose precision is of the mantissa.
long double ScaledValue(const TCounterItemInfo &info, const TCounterValue &v)
{
    // The factor matches the one FormatCounterValue applies to the limits of this format, so the
    // two sides stay comparable. There is no rounding, because the decimals belong to the
    // mantissa.
    if (info.Format == cfExp)
        return CounterValueAsFloat(info, v) * PowerOfTen(info.Precision);
    if (v.ValueType == cvFixed)
        return static_cast<long double>(v.IntValue);
    // Rounding first makes the range check agree with what is shown. With a maximum of 200 at one
    // decimal, 200.04 becomes 2000 and is within range, while with ciRoundUp it becomes 2001 and
    // is beyond it.
    const long double scaled = v.FloatValue * PowerOfTen(info.Precision);
    return info.Flags.Contains(ciRoundUp) ? std::ceil(scaled) : std::round(scaled);
}

} // namespace

// ---- the shared item tables ---------------------------------------------------------

const std::array<TCounterItemInfo, kCommonMonitorCount> kCommonMonitorItems{{
    {"Rx Frequency (Hz)", "Hz", "RX_FREQ", "Frequency", cfFixed, 0, 0, kLargest, csSampling, {}},
    {"Rx Frequency Difference (ppm)", "ppm", "RX_FREQ_D", "Frequency", cfFixed, 1, -200, 200, csSampling, {}},
    // A power below 1 mW is negative: no lower limit.
    {"Optical Power", "dBm", "OPOWER", "Optical Monitor", cfFixed, 2, kSmallest, kLargest, csSampling, {}},
}};

// The row number is the item id: readings are stored and described by the same si index, so rows
// must keep the order of those constants. The logic column decides which state is the alarm:
// inactive for slPositive, active for slNegative. Rows with an empty mnemonic cannot be found by
// name.
const std::array<TStatusItemInfo, kCommonStatusCount> kCommonStatusItems{{
    {"", "", "", slPositive, kHiddenCommon},                                    // siStream
    {"", "", "", slPositive, kHiddenCommon},                                    // siErrAlarmIns
    {"", "", "", slNegative, kHiddenCommon},                                    // siErrAlarmDetect
    {"", "", "", slNegative, kHiddenCommon},                                    // siSystemError
    {"", "", "", slNegative, kHiddenCommon},                                    // siCfpError
    {"Optical Module Absent", "", "Optical Status", slNegative, kHiddenStatus}, // siCfpAbsent
    {"LOS", "LOS", "Optical Status", slNegative, {}},                           // siCfpLos
    {"Programmable Alarm 1", "PALARM1", "Optical Status", slNegative, {}},      // siCfpAlarm1
    {"Programmable Alarm 2", "PALARM2", "Optical Status", slNegative, {}},      // siCfpAlarm2
    {"Programmable Alarm 3", "PALARM3", "Optical Status", slNegative, {}},      // siCfpAlarm3
    {"Global Alarm", "GALARM", "Optical Status", slNegative, {}},               // siCfpGlobal
    {"Rx Power Alarm", "", "Optical Status", slNegative, kHiddenStatus},        // siCfpPower
    {"Tx Fault", "TX_FAULT", "Optical Status", slNegative, {}},                 // siQsfpTxFault
    {"Temp Alarm", "TEMP_ALARM", "Optical Status", slNegative, {}},             // siQsfpTempAlarm
    {"Rx Power Alarm", "POWER_ALARM", "Optical Status", slNegative, {}},        // siQsfpRxPowerAlarm
    {"CFP", "", "Optical Status", slPositive, kHiddenStatus},                   // siOptCfp
    {"QSFP+ Adapter", "", "Optical Status", slPositive, kHiddenStatus},         // siOptQsfpAdapter
    {"QSFP+", "", "Optical Status", slPositive, kHiddenStatus},                 // siOptQsfp
    {"CXP Adapter", "", "Optical Status", slPositive, kHiddenStatus},           // siOptCxpAdapter
    {"CXP", "", "Optical Status", slPositive, kHiddenStatus},                   // siOptCxp
    {"Tx Optical Output", "", "Optical Status", slPositive, kHiddenStatus},     // siOptTxOutput
    {"Clock Source Loss", "CSLOSS", "Clock Status", slNegative, {}},            // siClockLoss
    {"CDR Unlock", "CUNLOCK", "Clock Status", slNegative, {}},                  // siCdrUnlock
}};

// The value of this item is not stored in the ring; QueryItemData asks GetElapsedTime for it, in
// whole seconds.
const std::array<TCounterItemInfo, kCommonSpecialCount> kCommonSpecialItems{{
    {"Counter Elapsed Time", "s", "ELAPSED", "", cfFixed, 0, 0, kLargest, csSampling, kHiddenCommon},
}};

// ---- free helpers -----------------------------------------------------------------------

namespace
{

template <class TItem> int FindItem(const TItem *items, int count, const std::string &mnemonic)
{
    // Several table rows have an empty mnemonic, so an empty search text would otherwise match the
    // first of them.
    if (mnemonic.empty())
        return -1;
    for (int i = 0; i < count; ++i) {
        if (SameText(items[i].Mnemonic, mnemonic))
            return i;
    }
    return -1;
}

// The fields both kinds of item share; the caller sets the item itself.
template <class TItem>
void FillCommonInfo(TItemQueryInfo &info, TMeasDataType dataType, std::int32_t id, const TItem &item)
{
    // Callers such as EnumItemInfo reuse one info for many items, so it is emptied first;
    // otherwise a status could keep the counter description of the item before it.
    info = TItemQueryInfo{};
    info.Info.DataType = dataType;
    info.ID = id;
    info.Name = item.Name;
    info.Mnemonic = item.Mnemonic;
    info.Category = item.Category;
    info.Flags = item.Flags;
    info.CounterType = cdCurrent;
    info.DataCount = 1;
}

} // namespace

int FindCounterItem(const TCounterItemInfo *items, int count, const std::string &mnemonic)
{
    return FindItem(items, count, mnemonic);
}

int FindStatusItem(const TStatusItemInfo *items, int count, const std::string &mnemonic)
{
    return FindItem(items, count, mnemonic);
}

void FillQueryInfo(TItemQueryInfo &info, TMeasDataType dataType, std::int32_t id,
                   const TCounterItemInfo &item)
{
    FillCommonInfo(info, dataType, id, item);
    info.Info.Counter = item;
}

void FillQueryInfo(TItemQueryInfo &info, TMeasDataType dataType, std::int32_t id, const TStatusItemInfo &item)
{
    FillCommonInfo(info, dataType, id, item);
    info.Info.Status = item;
}

void ClearCounterValue(TCounterValue &value)
{
    // Empty flags are what marks a value as missing. A real count of zero has the same IntValue
    // and differs only by cvValid.
    value.Flags = {};
    value.Exponent = 0;
    value.ValueType = cvFixed;
    value.IntValue = 0;
}

void ClearStatusValue(TStatusValue &value)
{
    value.Flags = {};
    value.Value = svInvalid;
}

void ClearItemValue(TMeasItemValue &value)
{
    ClearStatusValue(value.Status);
    ClearCounterValue(value.Counter);
}

TCounterValue DecodeCounter64(const std::uint8_t *data, bool swap)
{
    // The record is nine bytes: the flag byte, then the 64-bit count.
    return FixedValue(ReadRaw<std::int64_t>(data + 1, swap), FlagsFromByte(data[0]));
}

TCounterValue DecodeCounter32(const std::uint8_t *data, bool swap)
{
    // The record is five bytes. Reading the count as unsigned keeps values from 2^31 upwards
    // positive when they are widened to int64.
    return FixedValue(ReadRaw<std::uint32_t>(data + 1, swap), FlagsFromByte(data[0]));
}

TCounterValue DecodeValue64(const std::uint8_t *data, bool swap)
{
    // This form has no flag byte, so the value is marked valid here and the caller must clear it
    // when its own mask says otherwise, as ReadCommonMonitor does.
    return FixedValue(ReadRaw<std::int64_t>(data, swap), kPlainValid);
}

TCounterValue DecodeTime(const std::uint8_t *data, bool swap)
{
    // The word packs nanoseconds, microseconds and milliseconds in ten bits each from bit 0, then
    // seconds and minutes in six bits each, and in bit 42 the sign, where 1 means positive. One
    // minute, 2 s and 3 ms add up to 62003000000 ns.
    const auto word = ReadRaw<std::uint64_t>(data + 1, swap);
    const auto field = [word](int shift, int bits) {
        return static_cast<std::int64_t>((word >> shift) & ((1ull << bits) - 1));
    };
    const std::int64_t minutes = field(36, 6);
    const std::int64_t secs = minutes * 60 + field(30, 6);
    const std::int64_t ms = secs * 1000 + field(20, 10);
    const std::int64_t us = ms * 1000 + field(10, 10);
    const std::int64_t ns = us * 1000 + field(0, 10);
    const bool positive = ((word >> 42) & 1u) != 0;
    return FixedValue(positive ? ns : -ns, FlagsFromByte(data[0]));
}

TStatusValue DecodeStatus(std::uint32_t validMask, std::uint32_t currentMask, std::uint32_t historyMask,
                          std::uint32_t historyValidMask, int bit, TStatusLogic logic, bool withHistory)
{
    TStatusValue v;
    // The bit number must be 0 to 31, as a shift by the full width is undefined.
    const std::uint32_t b = 1u << bit;
    if ((validMask & b) == 0)
        return v;
    v.Flags = kPlainValid;
    v.Value = (currentMask & b) != 0 ? svActive : svInactive;
    // A present alarm wins over the history. For slNegative, a bit that is clear in currentMask
    // but set in both history masks gives svHistory; if it is also set in currentMask the value
    // stays svActive.
    if (withHistory && v.Value != AlarmState(logic) && (historyMask & b) != 0 && (historyValidMask & b) != 0)
        v.Value = svHistory;
    return v;
}

TCounterValueFlags CombineCounterFlags(TCounterValueFlags a, TCounterValueFlags b)
{
    // Validity needs both sides, while overflow or underflow on either side is enough to mark the
    // result.
    TCounterValueFlags r;
    if (a.Contains(cvValid) && b.Contains(cvValid))
        r.Include(cvValid);
    if (a.Contains(cvUnderflow) || b.Contains(cvUnderflow))
        r.Include(cvUnderflow);
    if (a.Contains(cvOverflow) || b.Contains(cvOverflow))
        r.Include(cvOverflow);
    return r;
}

bool IsValidCounter(const TCounterValue &value)
{
    // The comparison is exact, so a valid value that also carries overflow or underflow is refused
    // here, although a test with Contains(cvValid) would accept it.
    return value.Flags == kPlainValid;
}

bool IsValidStatus(const TStatusValue &value)
{
    return value.Flags.Contains(cvValid) && value.Value != svInvalid;
}

bool IsStatusActive(const TStatusValue &value)
{
    return IsValidStatus(value) && value.Value == svActive;
}

TStatusValueKind NormalState(TStatusLogic logic)
{
    return logic == slPositive ? svActive : svInactive;
}

TStatusValueKind AlarmState(TStatusLogic logic)
{
    return logic == slPositive ? svInactive : svActive;
}

bool IsStatusNormal(const TStatusItemInfo &info, const TStatusValue &value)
{
    // A past alarm counts as normal, because svHistory differs from the alarm state of either
    // logic.
    return IsValidStatus(value) && value.Value != AlarmState(info.Logic);
}

bool IsStatusAlarm(const TStatusItemInfo &info, const TStatusValue &value)
{
    return IsValidStatus(value) && value.Value == AlarmState(info.Logic);
}

bool HasCounterData(const TCounterItemInfo &info, TCounterDataType type)
{
    // Any type other than cdCurrent is judged by ciNoAccum.
    return type == cdCurrent ? !info.Flags.Contains(ciNoCurrent) : !info.Flags.Contains(ciNoAccum);
}

long double CounterValueAsFloat(const TCounterItemInfo &info, const TCounterValue &value)
{
    // A fixed value is an integer in units of 10^-Precision: 1234 at precision 2 is 12.34. A real
    // value already has its true size and is returned as it is.
    if (value.ValueType == cvFixed)
        return static_cast<long double>(value.IntValue) / PowerOfTen(info.Precision);
    return value.FloatValue;
}

bool IsErrorCounter(const TCounterItemInfo &info, const TCounterValue &value)
{
    if (!info.Flags.Contains(ciError) && !info.Flags.Contains(ciTxError))
        return false;
    // An overflow counts as errors even when the value is not marked valid, so this test has to
    // come before the one on cvValid.
    if (value.Flags.Contains(cvOverflow))
        return true;
    return value.Flags.Contains(cvValid) && NumericValue(value) > 0;
}

TCounterValue CounterAdd(const TCounterValue &a, const TCounterValue &b)
{
    const bool av = a.Flags.Contains(cvValid);
    const bool bv = b.Flags.Contains(cvValid);
    // When just one side is valid it is the sum, so a missing lane does not spoil a total.
    // AccumulateItemLanes relies on this to start from a cleared value.
    if (av != bv)
        return av ? a : b;
    if (a.ValueType != b.ValueType)
        return InvalidCounter();
    TCounterValue r = a;
    r.Flags = CombineCounterFlags(a.Flags, b.Flags);
    if (a.ValueType == cvFloat) {
        r.FloatValue = a.FloatValue + b.FloatValue;
        return r;
    }
    std::int64_t sum = 0;
    // The sum is held at the end of the range and flagged, not wrapped. An addition can only
    // overflow when both operands have the same sign, so the sign of a tells which end it is.
    if (__builtin_add_overflow(a.IntValue, b.IntValue, &sum)) {
        r.Flags.Include(cvOverflow);
        sum = a.IntValue > 0 ? std::numeric_limits<std::int64_t>::max()
                             : std::numeric_limits<std::int64_t>::min();
    }
    r.IntValue = sum;
    return r;
}

TCounterValue CounterSubtract(const TCounterValue &a, const TCounterValue &b)
{
    // Unlike the addition, a difference needs both sides valid and free of overflow and underflow,
    // since a missing or capped operand would give a plausible but false count.
    if (CombineCounterFlags(a.Flags, b.Flags) != kPlainValid || a.ValueType != b.ValueType)
        return InvalidCounter();
    TCounterValue r = a;
    r.Flags = kPlainValid;
    if (a.ValueType == cvFloat) {
        r.FloatValue = a.FloatValue - b.FloatValue;
        return r;
    }
    std::int64_t diff = 0;
    // A subtraction can only overflow when the signs differ. Zero belongs to the upper end: 0
    // minus the smallest int64 is one more than the largest.
    if (__builtin_sub_overflow(a.IntValue, b.IntValue, &diff)) {
        r.Flags.Include(cvOverflow);
        diff = a.IntValue >= 0 ? std::numeric_limits<std::int64_t>::max()
                               : std::numeric_limits<std::int64_t>::min();
    }
    r.IntValue = diff;
    return r;
}

TCounterValue CounterMultiply(const TCounterValue &v, std::int64_t n)
{
    TCounterValue r = v;
    if (!v.Flags.Contains(cvValid))
        return r;
    if (v.ValueType == cvFloat) {
        r.FloatValue = v.FloatValue * static_cast<long double>(n);
        return r;
    }
    std::int64_t product = 0;
    // Neither factor can be zero when this overflows, so differing signs mean the lower end and
    // equal signs the upper one.
    if (__builtin_mul_overflow(v.IntValue, n, &product)) {
        r.Flags.Include(cvOverflow);
        product = (v.IntValue < 0) != (n < 0) ? std::numeric_limits<std::int64_t>::min()
                                              : std::numeric_limits<std::int64_t>::max();
    }
    r.IntValue = product;
    return r;
}

TCounterValue CounterDivide(const TCounterValue &v, std::int64_t n)
{
    if (n == 0)
        return InvalidCounter();
    if (n == 1)
        return v;
    TCounterValue r = v;
    if (v.ValueType == cvFloat)
        r.FloatValue = v.FloatValue / static_cast<long double>(n);
    else if (n == -1 && v.IntValue == std::numeric_limits<std::int64_t>::min()) {
        // The smallest int64 divided by -1 has no int64 result and the division itself is
        // undefined, so it is answered with the largest value and an overflow flag.
        r.Flags.Include(cvOverflow);
        r.IntValue = std::numeric_limits<std::int64_t>::max();
    } else {
        // Integer division cuts towards zero: -7 / 2 gives -3.
        r.IntValue = v.IntValue / n;
    }
    return r;
}

TCounterValue CounterRatio(const TCounterValue &a, const TCounterValue &b)
{
    if (CombineCounterFlags(a.Flags, b.Flags) != kPlainValid)
        return InvalidCounter();
    // Raw numbers are divided, so two fixed operands must have the same precision for the ratio to
    // be right.
    const long double divisor = NumericValue(b);
    if (divisor == 0)
        return InvalidCounter();
    TCounterValue r;
    r.Flags = kPlainValid;
    r.ValueType = cvFloat;
    r.FloatValue = NumericValue(a) / divisor;
    // The exponent serves the display of a ratio of zero, where the number itself no longer tells
    // how much was counted. A divisor of 5000 has a logarithm of about 3.7, so the exponent is -3
    // and zero is shown as 0.00E-3 at precision 2.
    r.Exponent = -static_cast<std::int32_t>(std::trunc(std::log10(std::fabs(divisor))));
    return r;
}

TCounterValue CounterToFloat(const TCounterValue &v, std::int32_t precision)
{
    if (v.ValueType != cvFixed)
        return v;
    // Flags and exponent are carried over from the copy; only the representation changes, so 1234
    // at precision 2 becomes 12.34.
    TCounterValue r = v;
    r.ValueType = cvFloat;
    r.FloatValue = static_cast<long double>(v.IntValue) / PowerOfTen(precision);
    return r;
}

TCounterValue AccumulateItemRatio(TMeasDataProvider &data, std::int32_t numerator, std::int32_t denominator,
                                  std::int32_t laneNo, std::int32_t period)
{
    // Both counts cover the same period and lane. If either is missing, CounterRatio returns a
    // cleared value, and the exponent below is left alone.
    const TCounterValue a = data.AccumulateItemData(mdCounter, numerator, laneNo, period).Counter;
    const TCounterValue b = data.AccumulateItemData(mdCounter, denominator, laneNo, period).Counter;
    TCounterValue r = CounterRatio(a, b);
    // Rounding down differs from the truncation in CounterRatio for divisors below 1: 0.05 has a
    // logarithm of about -1.3, which gives 2 here and 1 there. For whole counts both agree.
    if (r.Flags.Contains(cvValid))
        r.Exponent = -static_cast<std::int32_t>(std::floor(std::log10(std::fabs(NumericValue(b)))));
    return r;
}

char ThousandSeparator()
{
    // The stored separator is a string, and only its first character is reported; '\0' stands for
    // no grouping.
    const std::string &sep = port::numberFormat().thousands_separator;
    return sep.empty() ? '\0' : sep[0];
}

void SetThousandSeparator(char separator)
{
    // The format is copied, changed and set as a whole so that the decimal separator and its other
    // fields survive.
    port::NumberFormat format = port::numberFormat();
    format.thousands_separator = separator == '\0' ? std::string() : std::string(1, separator);
    port::setNumberFormat(format);
}

std::string FormatCounterValue(const TCounterItemInfo &info, const TCounterValue &value, bool forCsv)
{
    // The checks below run in a fixed order: missing, above the range, zero in exponent form,
    // below the range, and only then the number itself.
    if (!value.Flags.Contains(cvValid))
        return "--------";
    // CSV text has no thousands separators, but it still uses the decimal separator of the current
    // number format.
    const std::string sep = forCsv ? std::string() : port::numberFormat().thousands_separator;
    const long double scale = PowerOfTen(info.Precision);
    const long double scaled = ScaledValue(info, value);
    // A range limit at the item's precision.
    const auto limit = [&](long double l) {
        return info.Format == cfExp ? l * scale : std::round(l * scale);
    };
    // For the ppm item, with a maximum of 200 at one decimal, a fixed 2001 exceeds 2000 and is
    // shown as ">200.0". An item without a maximum shows its number even when the overflow flag is
    // set.
    if (info.MaxValue != kLargest && (value.Flags.Contains(cvOverflow) || scaled > limit(info.MaxValue)))
        return ">" + FormatLimit(info, info.MaxValue, sep);
    // Zero has to be taken before the minimum check; with a positive minimum it would otherwise be
    // shown as below the range. The exponent comes from the value, where CounterRatio puts the
    // size of the divisor.
    if (info.Format == cfExp && NumericValue(value) == 0) {
        return "0." + std::string(static_cast<std::size_t>(std::max(info.Precision, 0)), '0') + "E" +
               (value.Exponent < 0 ? "-" : "+") +
               std::to_string(std::abs(static_cast<long long>(value.Exponent)));
    }
    if (info.MinValue != kSmallest && (value.Flags.Contains(cvUnderflow) || scaled < limit(info.MinValue)))
        return "<" + FormatLimit(info, info.MinValue, sep);
    switch (info.Format) {
    case cfExp:
        return FormatExp(CounterValueAsFloat(info, value), info.Precision);
    case cfTime:
        // A fixed time is already a count of ticks, so it is printed without passing through a
        // real number and keeps its last digits. The bound of 18 keeps the power of ten in
        // FormatTimeTicks within 64 bits.
        if (value.ValueType == cvFixed && info.Precision >= 0 && info.Precision <= 18) {
            const std::int64_t v = value.IntValue;
            return FormatTimeTicks(v < 0,
                                   v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v),
                                   info.Precision);
        }
        return FormatTime(CounterValueAsFloat(info, value), info.Precision);
    case cfFixed:
        break;
    }
    if (info.Precision <= 0) {
        if (value.ValueType == cvFixed)
            return FormatCount(value.IntValue, sep);
        // Only cfFixed gets here, so FormatLimit rounds the real value to a whole count and holds
        // it inside int64.
        return FormatLimit(info, value.FloatValue, sep);
    }
    if (value.ValueType == cvFixed)
        return FormatScaledInt(value.IntValue, info.Precision, sep);
    return FormatReal(value.FloatValue, info.Precision, info.Flags.Contains(ciRoundUp), sep);
}

std::string FormatElapsedTime(std::int64_t seconds)
{
    // A negative time is shown as zero. 90061 seconds are one day and 3661 seconds, shown as "1
    // 01:01:01"; below a day the leading number is left out.
    seconds = std::max<std::int64_t>(seconds, 0);
    const std::int64_t days = seconds / 86400;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d", static_cast<int>(seconds / 3600 % 24),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return days > 0 ? std::to_string(days) + " " + buf : std::string(buf);
}

std::string FormatStatusForCsv(const TStatusItemInfo &info, const TStatusValue &value)
{
    // The codes are 1 for a present alarm, 2 for a past one and 0 for the rest, which includes a
    // status that is not valid.
    if (IsStatusAlarm(info, value))
        return "1";
    return IsValidStatus(value) && value.Value == svHistory ? "2" : "0";
}

std::string FormatItemForCsv(const TMeasItemInfo &info, const TMeasItemValue &value)
{
    if (IsStatusType(info.DataType))
        return FormatStatusForCsv(info.Status, value.Status);
    return FormatCounterValue(info.Counter, value.Counter, true);
}

// ---- TMeasDataProvider -------------------------------------------------------------------

void TMeasDataProvider::AdvanceRing()
{
    // In an empty ring the first reading goes into the slot FDataIndex already points to; only
    // later readings move it on. The count stops at the ring size, from where the oldest reading
    // is overwritten.
    if (FDataCount > 0)
        FDataIndex = (FDataIndex + 1) % kMeasHistorySize;
    FDataCount = std::min(FDataCount + 1, kMeasHistorySize);
}

int TMeasDataProvider::HistoryIndex(int past, bool rawPeriod) const
{
    // Without rawPeriod one step back is two readings, so past 2 means four readings before the
    // newest. A distance outside the stored readings gives -1, which callers must test before they
    // use it as an index.
    const long long n = rawPeriod ? past : 2LL * past;
    if (n < 0 || n >= FDataCount)
        return -1;
    // n is below the ring size, so adding the size once is enough to keep the left side of % from
    // going negative.
    return static_cast<int>((FDataIndex - n + kMeasHistorySize) % kMeasHistorySize);
}

void TMeasDataProvider::ReadData(TCommControl &comm, TMeasFunctions /*startedFunctions*/)
{
    // The ring must move first, as both readers write into the slot at FDataIndex and would
    // otherwise overwrite the reading before.
    AdvanceRing();
    ReadCommonMonitor(comm);
    ReadCommonStatus(comm);
}

void TMeasDataProvider::ReadCommonMonitor(TCommControl &comm)
{
    // The slot may still hold a reading from an earlier turn of the ring, so it is cleared first.
    // If a block cannot be read, its values then count as missing and not as old data.
    TMonitorEntry &entry = CommonData.Monitor[static_cast<std::size_t>(FDataIndex)];
    entry.ClockHasLane = CommonData.ClockHasLane;
    entry.WaveCount = 0;
    for (auto &v : entry.Values)
        ClearCounterValue(v);
    for (auto &item : entry.Lanes)
        for (auto &v : item)
            ClearCounterValue(v);

    const bool swap = NeedSwap();
    const TCounterItemInfo &diffInfo = kCommonMonitorItems[miFrequencyDiff];
    const long double diffScale = PowerOfTen(diffInfo.Precision);
    // A frequency whose difference is out of range or flagged is not shown.
    const auto checkFrequency = [&](TCounterValue &freq, const TCounterValue &diff) {
        if (!diff.Flags.Contains(cvValid))
            return;
        // The difference is held in tenths of a ppm: 2001 is 200.1 ppm, which is beyond 200 and
        // clears the frequency. The difference itself is kept, so it can still be shown as out of
        // range.
        const long double ppm = NumericValue(diff) / diffScale;
        if (diff.Flags.Contains(cvUnderflow) || diff.Flags.Contains(cvOverflow) || ppm < diffInfo.MinValue ||
            ppm > diffInfo.MaxValue)
            ClearCounterValue(freq);
    };

    std::array<std::uint8_t, 180> block{};
    std::uint32_t size = 0;
    // A block is used only when it arrives with exactly the expected size, because the offsets
    // below depend on its layout.
    if (comm.ReadMeasData(kMeasBlockCommonMonitor, block.data(), block.size(), size) &&
        size == block.size()) {
        // Bit 0 of the mask covers the two values of the whole signal and bit k + 1 both values of
        // lane k. The values follow from byte 4, eight bytes each: the whole frequency and
        // difference, the frequencies of the lanes, then their differences.
        const std::uint16_t mask = ReadRaw<std::uint16_t>(&block[2], swap);
        const auto value = [&](int slot, bool valid) {
            TCounterValue v = DecodeValue64(&block[4 + 8 * static_cast<std::size_t>(slot)], swap);
            if (!valid)
                ClearCounterValue(v);
            return v;
        };
        const bool whole = (mask & 1u) != 0;
        entry.Values[miFrequency] = value(0, whole);
        entry.Values[miFrequencyDiff] = value(1, whole);
        checkFrequency(entry.Values[miFrequency], entry.Values[miFrequencyDiff]);
        for (int k = 0; k < kMeasLaneValues; ++k) {
            const bool valid = (mask & (1u << (k + 1))) != 0;
            TCounterValue &freq = entry.Lanes[miFrequency][static_cast<std::size_t>(k)];
            TCounterValue &diff = entry.Lanes[miFrequencyDiff][static_cast<std::size_t>(k)];
            freq = value(2 + k, valid);
            diff = value(2 + kMeasLaneValues + k, valid);
            checkFrequency(freq, diff);
        }
    }

    if (!CommonData.HasCfp)
        return;
    std::array<std::uint8_t, 54> cfp{};
    if (!comm.ReadMeasData(kMeasBlockCfpMonitor, cfp.data(), cfp.size(), size) || size != cfp.size())
        return;
    // The module's own lane count is limited to the array size, so a larger number cannot lead
    // past the block or the lane arrays.
    const int lanes = std::min<int>(ReadRaw<std::uint16_t>(&cfp[2], swap), kMeasLaneValues);
    CommonData.WaveCount = lanes;
    entry.WaveCount = lanes;
    for (int k = 0; k < lanes; ++k) {
        const std::uint8_t *rec = &cfp[4 + 5 * static_cast<std::size_t>(k)];
        const TCounterValueFlags flags = FlagsFromByte(rec[0]);
        const std::uint32_t power = ReadRaw<std::uint32_t>(rec + 1, swap);
        // A power of zero has no logarithm, so the lane stays cleared, just like one flagged as
        // not valid.
        if (!flags.Contains(cvValid) || power == 0)
            continue;
        TCounterValue &v = entry.Lanes[miCfpPower][static_cast<std::size_t>(k)];
        v.Flags = flags;
        v.ValueType = cvFloat;
        // 10000 units are 0 dBm, which is 1 mW, so a unit is 0.1 microwatt; 5000 gives about -3.01
        // dBm. The result is a real number in dBm, not an integer scaled by the item's precision.
        v.FloatValue = 10.0L * std::log10(static_cast<long double>(power) / 10000.0L);
    }
}

void TMeasDataProvider::ReadCommonStatus(TCommControl &comm)
{
    // As in ReadCommonMonitor, the reused slot is cleared before anything is read, so a failed
    // block leaves its statuses not valid.
    TStatusEntry &entry = CommonData.Status[static_cast<std::size_t>(FDataIndex)];
    entry.ClockHasLane = CommonData.ClockHasLane;
    for (auto &v : entry.Values)
        ClearStatusValue(v);
    for (auto &v : entry.CdrUnlockLanes)
        ClearStatusValue(v);

    const bool swap = NeedSwap();
    struct TMasks {
        std::uint32_t valid, current, history, historyValid;
    };
    const auto read = [&](std::uint32_t id, TMasks &masks) {
        std::array<std::uint8_t, 20> block{};
        std::uint32_t size = 0;
        if (!comm.ReadMeasData(id, block.data(), block.size(), size) || size != block.size())
            return false;
        // Four 32-bit masks start at byte 4, and the same bit number stands for the same status in
        // each. They are assigned only after a full read.
        masks = {ReadRaw<std::uint32_t>(&block[4], swap), ReadRaw<std::uint32_t>(&block[8], swap),
                 ReadRaw<std::uint32_t>(&block[12], swap), ReadRaw<std::uint32_t>(&block[16], swap)};
        return true;
    };
    const auto decode = [](const TMasks &m, int bit, int item, bool withHistory) {
        return DecodeStatus(m.valid, m.current, m.history, m.historyValid, bit,
                            kCommonStatusItems[static_cast<std::size_t>(item)].Logic, withHistory);
    };

    TMasks m{};
    if (read(kMeasBlockCommonStatus, m)) {
        // The last argument says whether a past alarm is reported. Pure states such as the stream
        // running take only the present bit.
        entry.Values[siStream] = decode(m, 0, siStream, false);
        entry.Values[siErrAlarmIns] = decode(m, 1, siErrAlarmIns, false);
        entry.Values[siErrAlarmDetect] = decode(m, 2, siErrAlarmDetect, true);
        entry.Values[siCdrUnlock] = decode(m, 3, siCdrUnlock, true);
        // Lanes share the logic of siCdrUnlock, and their bits start at 4, right after the bit of
        // the whole signal.
        for (int k = 0; k < kMeasLaneValues; ++k)
            entry.CdrUnlockLanes[static_cast<std::size_t>(k)] = decode(m, 4 + k, siCdrUnlock, true);
        entry.Values[siSystemError] = decode(m, 14, siSystemError, false);
        entry.Values[siClockLoss] = decode(m, 15, siClockLoss, true);
        if (CommonData.HasCfp)
            entry.Values[siCfpError] = decode(m, 16, siCfpError, false);
    }

    if (!CommonData.HasCfp || !read(kMeasBlockCfpStatus, m))
        return;
    // Bits 0 to 6 map onto consecutive ids from siCfpAbsent to siCfpPower, so those constants must
    // stay in the order of the bits.
    for (int b = 0; b <= 6; ++b)
        entry.Values[static_cast<std::size_t>(siCfpAbsent + b)] = decode(m, b, siCfpAbsent + b, true);
    // The three programmable alarm bits are also stored under the QSFP names, so either set of
    // items can be queried from one reading.
    entry.Values[siQsfpTxFault] = entry.Values[siCfpAlarm1];
    entry.Values[siQsfpTempAlarm] = entry.Values[siCfpAlarm2];
    entry.Values[siQsfpRxPowerAlarm] = entry.Values[siCfpAlarm3];
    // Bits 7 to 12 map in the same way onto siOptCfp to siOptTxOutput: bit 9 gives siOptCfp + 2,
    // which is siOptQsfp.
    for (int b = 7; b <= 12; ++b)
        entry.Values[static_cast<std::size_t>(siOptCfp + b - 7)] = decode(m, b, siOptCfp + b - 7, false);
}

void TMeasDataProvider::UpdateStatus(TMeasControl &ctrl)
{
    // Without a reading the slot at FDataIndex holds nothing that belongs to the present
    // measurement.
    if (FDataCount == 0)
        return;
    const TStatusEntry &entry = CommonData.Status[static_cast<std::size_t>(FDataIndex)];
    const auto follow = [&](TMeasFunction func, const TStatusValue &v) {
        // A status that is not valid must not be taken for "stopped", so the control keeps its
        // last known state.
        if (!ctrl.AllowedFunctions().Contains(func) || !v.Flags.Contains(cvValid))
            return;
        // This is where a function whose state StartStop leaves alone, such as mfStream by
        // default, becomes started or stopped. SetEvent may be called again on each active
        // reading, because it acts only while no event is recorded.
        ctrl.ModifyState(func, v.Value == svActive);
        if (v.Value == svActive || v.Value == svHistory)
            ctrl.SetEvent(func);
    };
    follow(mfStream, entry.Values[siStream]);
    follow(mfErrAlarm, entry.Values[siErrAlarmIns]);
    const TStatusValue &detect = entry.Values[siErrAlarmDetect];
    if (detect.Flags.Contains(cvValid)) {
        // The two bits exclude each other here, since a reading is either active or history, never
        // both.
        ctrl.SetStatusBit(msErrAlarm, detect.Value == svActive);
        ctrl.SetStatusBit(msErrAlarmHistory, detect.Value == svHistory);
    }
    const TStatusValue &system = entry.Values[siSystemError];
    // A system error is only raised here. A later reading without it does not clear the bit; that
    // takes ResetStatus or an explicit SetStatusBit.
    if (system.Flags.Contains(cvValid) && system.Value == svActive)
        ctrl.SetStatusBit(msSystemError, true);
    const TStatusValue &cfp = entry.Values[siCfpError];
    if (cfp.Flags.Contains(cvValid))
        ctrl.SetStatusBit(msCfpError, cfp.Value == svActive);
}

bool TMeasDataProvider::GetElapsedTime(TMeasFunction /*func*/, std::int64_t & /*secs*/, int /*past*/,
                                       bool /*rawPeriod*/)
{
    // While the answer is false, PeriodEntries returns -1, the elapsed time item stays not valid
    // and SaveResult leaves out its row.
    return false;
}

bool TMeasDataProvider::QueryItemInfo(const std::string &mnemonic, TItemQueryInfo &info,
                                      TMeasDataTypes dataTypes)
{
    if (dataTypes.Contains(mdCommonMonitor)) {
        const int i = FindCounterItem(kCommonMonitorItems.data(), kCommonMonitorCount, mnemonic);
        // The lookup goes on through the overload by id, which also sets the number of lanes. The
        // first table with a match wins, in the order monitor, status, special.
        if (i >= 0)
            return QueryItemInfo(mdCommonMonitor, i, info);
    }
    if (dataTypes.Contains(mdCommonStatus)) {
        const int i = FindStatusItem(kCommonStatusItems.data(), kCommonStatusCount, mnemonic);
        if (i >= 0)
            return QueryItemInfo(mdCommonStatus, i, info);
    }
    if (dataTypes.Contains(mdCommonSpecial)) {
        const int i = FindCounterItem(kCommonSpecialItems.data(), kCommonSpecialCount, mnemonic);
        if (i >= 0)
            return QueryItemInfo(mdCommonSpecial, i, info);
    }
    return false;
}

std::int32_t TMeasDataProvider::CommonLaneCount(TMeasDataType dataType, std::int32_t itemId,
                                                bool clockHasLane)
{
    const std::int32_t lanes = LaneCount();
    // Optical power is measured per lane whatever the clock does, so clockHasLane plays no part,
    // and the count is only held to the array size.
    if (dataType == mdCommonMonitor && itemId == miCfpPower)
        return std::min(lanes, kMeasLaneValues);
    const bool clocked =
        (dataType == mdCommonMonitor && (itemId == miFrequency || itemId == miFrequencyDiff)) ||
        (dataType == mdCommonStatus && itemId == siCdrUnlock);
    // Clock items have a value per lane only when the clock is per lane and the lanes fit the
    // arrays; otherwise a single value is reported.
    if (clocked && clockHasLane && lanes <= kMeasLaneValues)
        return lanes;
    return 1;
}

bool TMeasDataProvider::QueryItemInfo(TMeasDataType dataType, std::int32_t itemId, TItemQueryInfo &info)
{
    switch (dataType) {
    case mdCommonMonitor:
        if (itemId < 0 || itemId >= kCommonMonitorCount)
            return false;
        FillQueryInfo(info, dataType, itemId, kCommonMonitorItems[static_cast<std::size_t>(itemId)]);
        break;
    case mdCommonStatus:
        if (itemId < 0 || itemId >= kCommonStatusCount)
            return false;
        FillQueryInfo(info, dataType, itemId, kCommonStatusItems[static_cast<std::size_t>(itemId)]);
        break;
    case mdCommonSpecial:
        if (itemId < 0 || itemId >= kCommonSpecialCount)
            return false;
        FillQueryInfo(info, dataType, itemId, kCommonSpecialItems[static_cast<std::size_t>(itemId)]);
        break;
    default:
        return false;
    }
    // The count follows the present clock setting, while QueryItemData goes by the setting stored
    // with each reading.
    info.DataCount = CommonLaneCount(dataType, itemId, CommonData.ClockHasLane);
    return true;
}

TMeasItemValue TMeasDataProvider::QueryItemData(TMeasDataType dataType, std::int32_t itemId,
                                                TCounterDataType /*counterType*/, std::int32_t laneNo,
                                                int past, bool rawPeriod)
{
    TMeasItemValue result;
    result.DataType = dataType;
    // The result starts as not valid, and a bad index, lane, item or type simply leaves it so.
    // Callers have to look at the flags, as there is no other sign of failure.
    ClearItemValue(result);
    const int index = HistoryIndex(past, rawPeriod);
    if (index < 0)
        return result;
    const auto at = static_cast<std::size_t>(index);
    switch (dataType) {
    case mdCommonMonitor: {
        if (itemId < 0 || itemId >= kCommonMonitorCount)
            break;
        const TMonitorEntry &entry = CommonData.Monitor[at];
        // The entry's own ClockHasLane is used because the setting may have changed since that
        // reading; an old one is then still read from the array that was meant for it. For a value
        // of the whole signal laneNo is ignored.
        if (itemId == miCfpPower || entry.ClockHasLane) {
            if (laneNo >= 0 && laneNo < CommonLaneCount(dataType, itemId, entry.ClockHasLane))
                result.Counter =
                    entry.Lanes[static_cast<std::size_t>(itemId)][static_cast<std::size_t>(laneNo)];
        } else {
            result.Counter = entry.Values[static_cast<std::size_t>(itemId)];
        }
        break;
    }
    case mdCommonStatus: {
        if (itemId < 0 || itemId >= kCommonStatusCount)
            break;
        const TStatusEntry &entry = CommonData.Status[at];
        if (itemId == siCdrUnlock && entry.ClockHasLane) {
            if (laneNo >= 0 && laneNo < CommonLaneCount(dataType, itemId, true))
                result.Status = entry.CdrUnlockLanes[static_cast<std::size_t>(laneNo)];
        } else {
            result.Status = entry.Values[static_cast<std::size_t>(itemId)];
        }
        break;
    }
    case mdCommonSpecial: {
        std::int64_t secs = 0;
        if (itemId == 0 && GetElapsedTime(mfCounter, secs, past, rawPeriod))
            result.Counter = FixedValue(secs, kPlainValid);
        break;
    }
    default:
        break;
    }
    return result;
}

void TMeasDataProvider::EnumItemInfo(TMeasDataTypes dataTypes, std::vector<TItemQueryInfo> &infoArray)
{
    infoArray.clear();
    TItemQueryInfo info;
    if (dataTypes.Contains(mdCommonMonitor)) {
        for (int i = 0; i < kCommonMonitorCount; ++i) {
            // Optical power is listed only with a module that has the CFP interface. QueryItemInfo
            // still describes it when asked directly.
            if ((i != miCfpPower || CommonData.HasCfp) && QueryItemInfo(mdCommonMonitor, i, info))
                infoArray.push_back(info);
        }
    }
    if (dataTypes.Contains(mdCommonStatus)) {
        for (int i = 0; i < kCommonStatusCount; ++i) {
            // The optical statuses are one unbroken range of ids, left out as a block without that
            // interface. The special items are not listed at all; SaveResult writes the elapsed
            // time by itself.
            const bool optical = i >= kCfpStatusFirst && i <= kCfpStatusLast;
            if ((!optical || CommonData.HasCfp) && QueryItemInfo(mdCommonStatus, i, info))
                infoArray.push_back(info);
        }
    }
}

namespace
{

// An empty result of the item's type (a status in its normal state, not
// valid) and the item's description; false for an unknown item.
bool StartAccumulation(TMeasDataProvider &data, TMeasDataType dataType, std::int32_t itemId,
                       TMeasItemValue &result, TItemQueryInfo &info)
{
    result.DataType = dataType;
    ClearItemValue(result);
    if (!data.QueryItemInfo(dataType, itemId, info))
        return false;
    // The state is set to normal without cvValid, so a walk that finds nothing still ends as not
    // valid.
    if (IsStatusType(dataType))
        result.Status.Value = NormalState(info.Info.Status.Logic);
    return true;
}

} // namespace

int TMeasDataProvider::PeriodEntries(std::int32_t periodSecs, bool exact)
{
    std::int64_t newest = 0;
    if (HistoryIndex(0, true) < 0 || !GetElapsedTime(mfCounter, newest, 0, true))
        return -1;
    // An exact period needs a measurement that has run at least that long; without this an
    // accumulated count would be taken for a full period.
    if (exact && newest < periodSecs)
        return -1;
    std::int64_t later = newest;
    int walked = 1; // the newest reading
    for (int n = 1; n < kMeasHistorySize; ++n) {
        std::int64_t secs = 0;
        // Going back, the elapsed time may only fall or stay equal. A larger value belongs to a
        // measurement before a restart, so the walk must not go past it.
        if (HistoryIndex(n, true) < 0 || !GetElapsedTime(mfCounter, secs, n, true) || secs > later)
            break;
        // With elapsed times 10, 9, 8, 7 and a period of 3, the limit is 7 and the result is 3.
        // That is the distance back to the start of the period and also the number of readings
        // inside it.
        if (newest - periodSecs >= secs)
            return n;
        later = secs;
        walked = n + 1;
    }
    return exact ? 1 : walked;
}

TMeasItemValue TMeasDataProvider::AccumulateItemData(TMeasDataType dataType, std::int32_t itemId,
                                                     std::int32_t laneNo, std::int32_t period)
{
    TMeasItemValue result;
    TItemQueryInfo info;
    if (!StartAccumulation(*this, dataType, itemId, result, info))
        return result;
    if (IsStatusType(dataType)) {
        const TStatusLogic logic = info.Info.Status.Logic;
        // The walk goes from the newest reading back and ends at the first alarm. With a result of
        // -1 the loop does not run at all, and the status stays not valid.
        const int entries = PeriodEntries(period, false);
        for (int n = 0; n < entries; ++n) {
            if (TakeStatus(result.Status, QueryItemData(dataType, itemId, cdCurrent, laneNo, n, true).Status,
                           logic))
                break;
        }
        return result;
    }
    switch (info.Info.Counter.StatType) {
    case csAccum: {
        const int back = PeriodEntries(period, true);
        if (back < 0)
            break;
        // The count of the period is the difference of two running totals. If either is missing or
        // has overflowed, CounterSubtract makes the result not valid.
        result.Counter =
            CounterSubtract(QueryItemData(dataType, itemId, cdAccumulated, laneNo, 0, true).Counter,
                            QueryItemData(dataType, itemId, cdAccumulated, laneNo, back, true).Counter);
        break;
    }
    case csSampling:
        // A sampled item is a momentary value with nothing to add up, so the newest reading stands
        // for the whole period.
        result.Counter = QueryItemData(dataType, itemId, cdCurrent, laneNo, 0, true).Counter;
        break;
    case csCustom:
        break;
    }
    return result;
}

TMeasItemValue TMeasDataProvider::AccumulateItemLanes(TMeasDataType dataType, std::int32_t itemId,
                                                      TCounterDataType counterType,
                                                      TCounterStatType /*statType*/, int past, bool rawPeriod)
{
    TMeasItemValue result;
    TItemQueryInfo info;
    if (!StartAccumulation(*this, dataType, itemId, result, info))
        return result;
    if (IsStatusType(dataType)) {
        const TStatusLogic logic = info.Info.Status.Logic;
        for (int k = 0; k < info.DataCount; ++k) {
            // One lane in alarm decides the result, so the remaining lanes need not be looked at.
            if (TakeStatus(result.Status,
                           QueryItemData(dataType, itemId, counterType, k, past, rawPeriod).Status, logic))
                break;
        }
        return result;
    }
    // The first valid lane replaces the cleared start value and lanes that are not valid are
    // passed over: 5, missing and 7 give 12. If no lane is valid, neither is the sum.
    for (int k = 0; k < info.DataCount; ++k)
        result.Counter = CounterAdd(result.Counter,
                                    QueryItemData(dataType, itemId, counterType, k, past, rawPeriod).Counter);
    return result;
}

void TMeasDataProvider::ClearPastData(TMeasDataTypes dataTypes)
{
    // When everything is to go, the ring is just marked empty. The slots need no clearing, because
    // the read methods clear a slot before they fill it.
    if ((dataTypes & kAllMeasDataTypes) == kAllMeasDataTypes) {
        FDataCount = 0;
        return;
    }
    for (int n = 0; n < FDataCount; ++n) {
        // Only values are cleared and the readings keep their place, so the history of the other
        // types still lines up. n stays below FDataCount, so the index cannot be -1.
        const auto at = static_cast<std::size_t>(HistoryIndex(n, true));
        if (dataTypes.Contains(mdCommonMonitor)) {
            TMonitorEntry &entry = CommonData.Monitor[at];
            for (auto &v : entry.Values)
                ClearCounterValue(v);
            for (auto &item : entry.Lanes)
                for (auto &v : item)
                    ClearCounterValue(v);
        }
        if (dataTypes.Contains(mdCommonStatus)) {
            TStatusEntry &entry = CommonData.Status[at];
            for (auto &v : entry.Values)
                ClearStatusValue(v);
            for (auto &v : entry.CdrUnlockLanes)
                ClearStatusValue(v);
        }
    }
}

TCounterValue TMeasDataProvider::GetCommonMonitorValue(TMonitorIndex_Common index, std::int32_t lane,
                                                       int past, bool rawPeriod)
{
    // A lane or distance out of range comes back as a cleared value, so the caller should check
    // the flags.
    return QueryItemData(mdCommonMonitor, index, cdCurrent, lane, past, rawPeriod).Counter;
}

TStatusValue TMeasDataProvider::GetCommonStatusValue(TStatusIndex_Common index, std::int32_t lane, int past,
                                                     bool rawPeriod)
{
    return QueryItemData(mdCommonStatus, index, cdCurrent, lane, past, rawPeriod).Status;
}

bool TMeasDataProvider::SaveResult(TCsvWriter &writer)
{
    writer.WriteField("[Result]");
    writer.NextLine();
    for (const char *field : {"Category", "Name", "Current", "Accumulated"})
        writer.WriteField(field);
    writer.NextLine();
    std::int64_t secs = 0;
    // The row is written only when an elapsed time is known, and it fills just the column
    // "Current".
    if (GetElapsedTime(mfCounter, secs, 0, false)) {
        writer.WriteField("Counter");
        writer.WriteField("Elapsed Time");
        writer.WriteField(FormatElapsedTime(secs));
        writer.NextLine();
    }
    std::vector<TItemQueryInfo> items;
    EnumItemInfo(kAllMeasDataTypes, items);
    for (const TItemQueryInfo &info : items) {
        if (info.Flags.Contains(ciNoReport))
            continue;
        const TMeasDataType type = info.Info.DataType;
        for (int k = 0; k < info.DataCount; ++k) {
            writer.WriteField(info.Category);
            // Lanes are numbered from 0, and the number is added only when an item has more than
            // one value.
            writer.WriteField(info.DataCount > 1 ? info.Name + " " + std::to_string(k) : info.Name);
            if (type == mdCounter) {
                for (TCounterDataType side : {cdCurrent, cdAccumulated}) {
                    // A side the item does not have is written as an empty field, so that an
                    // accumulated value stays under its own heading.
                    writer.WriteField(
                        HasCounterData(info.Info.Counter, side)
                            ? FormatItemForCsv(info.Info, QueryItemData(type, info.ID, side, k, 0, false))
                            : std::string());
                }
            } else {
                // The remaining types have only a present value, so their rows end before the last
                // column.
                writer.WriteField(
                    FormatItemForCsv(info.Info, QueryItemData(type, info.ID, cdCurrent, k, 0, false)));
            }
            writer.NextLine();
        }
    }
    return true;
}

} // namespace framework
