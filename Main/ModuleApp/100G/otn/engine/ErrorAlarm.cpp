// The error and alarm insertion rules, burst limits and frame rates.
#include "otn/engine/CalcOTN.h"

#include "framework/Parameter.h"

namespace otn
{

namespace
{

constexpr TThroughConditions kAllConds{tcNormal, tcTransparent, tcAnalyzed, tcOvrAll,
                                       tcOvrOTU, tcOvrODU,      tcOvrOPU,   tcOvrByte};
// Built by subtraction, so a condition added to kAllConds is allowed here and in kNotAnalyzed
// unless it is taken out in both lines as well.
constexpr TThroughConditions kNotTransparent = kAllConds - TThroughConditions{tcTransparent};
constexpr TThroughConditions kNotAnalyzed = kAllConds - TThroughConditions{tcTransparent, tcAnalyzed};
constexpr TThroughConditions kNormal{tcNormal};
// The empty set stands for no restriction: IsTypeInfoUsable skips the client test when it finds
// one.
constexpr TMappingClientTypes kAny{};
constexpr TTimingSet kAlarmTimings{0, 1, 2};
constexpr TTimingSet kErrorTimings{0, 1, 4, 5};

constexpr TCodeSet Codes(std::initializer_list<int> codes)
{
    return TCodeSet(codes);
}
// The inner braces choose the overload: Codes({49, 55}) would be two single codes, while Codes(49,
// 55) is the range from 49 to 55.
constexpr TCodeSet Codes(int first, int last)
{
    return TCodeSet::Range(first, last);
}

// The alarm with its own place: the client AIS belongs to the lowest OPU.
constexpr int kClientAis = 48;

bool LayerValid(TMappingLayer layer)
{
    return IsLayerValid(static_cast<std::uint8_t>(layer));
}

// Alarms 56 and 57 exclude each other: with a valid mlOpuL 56 goes and 57 stays, otherwise the
// reverse. GetAlarmTypesOfLayer repeats this choice on its set, so the two must change together.
bool IsExcludedAlarm(int code)
{
    return code == (LayerValid(mlOpuL) ? 56 : 57);
}

// Errors 6 and 7 exist in HO-only mode alone, a rule the table has no column for.
// GetErrorTypesOfLayer applies it separately to its set.
bool IsExcludedError(int code)
{
    return (code == 6 || code == 7) && !IsHoOnlyMode();
}

// Joins the codes of the layer's usable rows, since one layer may have several: for mlOduH errors,
// one row gives 2 and 10 to 15, another 9 and 16 to 21. The result is emptied first, so a layer
// not in the current mapping yields an empty set.
void TypesOfLayer(std::span<const TErrorAlarmTypeInfo> table, TMappingLayer layer, TThroughCondition cond,
                  TCodeSet &codes)
{
    codes = {};
    if (!LayerValid(layer))
        return;
    for (const TErrorAlarmTypeInfo &entry : table)
        if (entry.Layer == layer && IsTypeInfoUsable(entry, cond))
            codes = codes | entry.Types;
}

} // namespace

// Columns: codes, layer, clients, timings, default timing, through conditions. A code must stand
// in one row only, because the lookup stops at the first match, and the default must be among the
// row's timings.
const std::array<TErrorAlarmTypeInfo, 7> AlarmTypeInfos = {{
    {Codes({1, 3}), mlLld, kAny, kAlarmTimings, 0, kNotTransparent},
    {Codes({2, 4, 8, 9, 10, 11, 12}), mlOtuH, kAny, kAlarmTimings, 0, kNotAnalyzed},
    {Codes(13, 47), mlOduH, kAny, kAlarmTimings, 0, kNotAnalyzed},
    {Codes({48, 56}), mlOpuH, kAny, kAlarmTimings, 0, kNormal},
    {Codes(49, 55), mlOduL, kAny, kAlarmTimings, 0, kNormal},
    {Codes({57}), mlOpuL, kAny, kAlarmTimings, 0, kNormal},
    {Codes({100}), mlPCS, {mc100GbE, mc10GbE}, {0}, 0, kNormal},
}};

// Same columns and rules as AlarmTypeInfos. Rows of one layer are split where another column
// differs: errors 1 and 8 share layer and timings, but default to timing 0 and 1.
const std::array<TErrorAlarmTypeInfo, 23> ErrorTypeInfos = {{
    {Codes({4}), mlLld, kAny, {2}, 2, kNotTransparent},
    {Codes({0}), mlOtuH, kAny, {2}, 2, kNotAnalyzed},
    {Codes({1}), mlOtuH, kAny, kErrorTimings, 0, kNotAnalyzed},
    {Codes({8}), mlOtuH, kAny, kErrorTimings, 1, kNotAnalyzed},
    {Codes({5}), mlOtuH, kAny, {0, 3}, 0, kNotTransparent},
    {Codes({6}), mlOtuH, {mcPRBS}, {0}, 0, kNotTransparent},
    {Codes({7}), mlOtuH, {mcPRBS}, {0}, 0, kNotTransparent},
    {Codes({2}) | Codes(10, 15), mlOduH, kAny, kErrorTimings, 0, kNotAnalyzed},
    {Codes({9}) | Codes(16, 21), mlOduH, kAny, kErrorTimings, 1, kNotAnalyzed},
    {Codes(25, 29), mlGmp, kAny, {0}, 0, kNormal},
    {Codes({22}), mlOduL, kAny, {2}, 2, kNormal},
    {Codes({23}), mlOduL, kAny, kErrorTimings, 0, kNormal},
    {Codes({24}), mlOduL, kAny, kErrorTimings, 1, kNormal},
    {Codes({30, 32, 33, 34}), mlGmpL, kAny, {0}, 0, kNormal},
    {Codes({100, 101, 102}), mlGfpT, {mc100GbE, mc10GbE, mc1GbE}, {0}, 0, kNormal},
    {Codes({3}), mlPRBS, {mcPRBS}, {0, 1}, 0, kNormal},
    {Codes({110, 111}), mlPCS, {mc100GbE}, {0, 4}, 0, kNormal},
    {Codes({104, 105, 106}), mlPCS, {mc100GbE}, {0}, 0, kNormal},
    {Codes({107, 108}), mlPCS, {mc100GbE, mc10GbE}, {0, 4}, 0, kNormal},
    {Codes({103}), mlPCS, {mc100GbE, mc10GbE}, {0}, 0, kNormal},
    {Codes({113, 114}), mlPCS, {mc100GbE, mc10GbE}, {5}, 5, kNormal},
    {Codes({109}), mlPCS, {mc100GbE, mc10GbE}, {0}, 0, kNormal},
    {Codes({112}), mlPCS, {mc1GbE}, {4, 5}, 5, kNormal},
}};

const TErrorAlarmTypeInfo *FindAlarmTypeInfo(int code)
{
    for (const TErrorAlarmTypeInfo &entry : AlarmTypeInfos)
        if (entry.Types.Contains(code))
            return &entry;
    return nullptr;
}

const TErrorAlarmTypeInfo *FindErrorTypeInfo(int code)
{
    for (const TErrorAlarmTypeInfo &entry : ErrorTypeInfos)
        if (entry.Types.Contains(code))
            return &entry;
    return nullptr;
}

// Alarm and error codes are separate number ranges, so a code means nothing without its kind: code
// 3 is an mlLld alarm but an mlPRBS error.
const TErrorAlarmTypeInfo *FindErrorAlarmTypeInfo(int kind, int code)
{
    switch (kind) {
    case 0:
        return FindAlarmTypeInfo(code);
    case 1:
        return FindErrorTypeInfo(code);
    default:
        return nullptr;
    }
}

// The through and overwrite types count only in port mode 2. For example (2, 1, 3) gives tcOvrODU,
// but (1, 1, 3) gives tcNormal. Overwrite type 1 and unknown values end as tcOvrByte, unknown
// through types as tcTransparent.
TThroughCondition ThroughConditionOf(int port_mode, int through_type, int overwrite_type)
{
    if (port_mode != 2)
        return tcNormal;
    switch (through_type) {
    case 1:
        switch (overwrite_type) {
        case 0:
            return tcOvrAll;
        case 2:
            return tcOvrOTU;
        case 3:
            return tcOvrODU;
        case 4:
            return tcOvrOPU;
        default:
            return tcOvrByte;
        }
    case 2:
        return tcAnalyzed;
    default:
        return tcTransparent;
    }
}

TThroughCondition GetThroughCondition(const framework::TParamMgr &params)
{
    return ThroughConditionOf(static_cast<int>(params.GetIntValue(112, 0)),
                              static_cast<int>(params.GetIntValue(115, 0)),
                              static_cast<int>(params.GetIntValue(116, 0)));
}

// The answer depends on the current mapping and client as well as on the arguments, so it must be
// asked again after either changes. The exclusions of single codes are not covered here.
bool IsTypeInfoUsable(const TErrorAlarmTypeInfo &entry, TThroughCondition cond)
{
    return LayerValid(entry.Layer) && entry.ThroughConds.Contains(cond) &&
           (entry.Clients.Empty() || entry.Clients.Contains(GetClientType()));
}

void GetAlarmTypesOfLayer(TMappingLayer layer, TThroughCondition cond, TCodeSet &codes)
{
    TypesOfLayer(AlarmTypeInfos, layer, cond, codes);
    if (LayerValid(mlOpuL)) {
        if (layer == mlOpuH) {
            codes.Exclude(kClientAis);
        } else if (layer == mlOpuL) {
            // The table lists the client AIS under mlOpuH, so its usability is tested with that
            // row even when it is shown under mlOpuL. This keeps the set in step with
            // IsAlarmTypeAvailable, which tests the same row.
            const TErrorAlarmTypeInfo *ais = FindAlarmTypeInfo(kClientAis);
            if (ais != nullptr && IsTypeInfoUsable(*ais, cond))
                codes.Include(kClientAis);
        }
    }
    codes.Exclude(LayerValid(mlOpuL) ? 56 : 57);
}

void GetErrorTypesOfLayer(TMappingLayer layer, TThroughCondition cond, TCodeSet &codes)
{
    TypesOfLayer(ErrorTypeInfos, layer, cond, codes);
    if (!IsHoOnlyMode()) {
        codes.Exclude(6);
        codes.Exclude(7);
    }
}

TMappingLayer AlarmTypeLayer(int code)
{
    if (code == kClientAis)
        return LayerValid(mlOpuL) ? mlOpuL : mlOpuH;
    const TErrorAlarmTypeInfo *entry = FindAlarmTypeInfo(code);
    return entry != nullptr ? entry->Layer : mlLld;
}

TMappingLayer ErrorTypeLayer(int code)
{
    // An unlisted code also gives mlLld, so the layer alone does not tell that a code is known.
    const TErrorAlarmTypeInfo *entry = FindErrorTypeInfo(code);
    return entry != nullptr ? entry->Layer : mlLld;
}

TMappingLayer ErrorAlarmTypeLayer(int kind, int code)
{
    switch (kind) {
    case 0:
        return AlarmTypeLayer(code);
    case 1:
        return ErrorTypeLayer(code);
    default:
        return mlLld;
    }
}

void ErrorAlarmLayerName(TMappingLayer layer, std::string &name)
{
    switch (layer) {
    case mlOpuH:
    case mlOpuL:
        name = "OPU";
        break;
    case mlPCS:
    case mlMAC:
        name = "Ethernet";
        break;
    default:
        GetLayerName(static_cast<std::uint8_t>(layer), name);
        break;
    }
}

bool IsAlarmTypeAvailable(int code, TThroughCondition cond)
{
    const TErrorAlarmTypeInfo *entry = FindAlarmTypeInfo(code);
    // Alarm 0 has no row and counts as available under every condition. Error 0 is a real row, so
    // IsErrorTypeAvailable has no such case.
    if (entry == nullptr)
        return code == 0;
    return IsTypeInfoUsable(*entry, cond) && !IsExcludedAlarm(code);
}

bool IsErrorTypeAvailable(int code, TThroughCondition cond)
{
    const TErrorAlarmTypeInfo *entry = FindErrorTypeInfo(code);
    return entry != nullptr && IsTypeInfoUsable(*entry, cond) && !IsExcludedError(code);
}

void GetAlarmTimings(int code, TTimingSet &timings)
{
    const TErrorAlarmTypeInfo *entry = FindAlarmTypeInfo(code);
    timings = entry != nullptr ? entry->Timings : TTimingSet{};
}

void GetErrorTimings(int code, TTimingSet &timings)
{
    const TErrorAlarmTypeInfo *entry = FindErrorTypeInfo(code);
    timings = entry != nullptr ? entry->Timings : TTimingSet{};
    // Outside HO-only mode both codes are left with timing 0: {0, 1} of code 3 and {0, 3} of code
    // 5 shrink to {0}. Their default timing is 0, so DefaultTiming stays valid without the same
    // test.
    if ((code == 3 || code == 5) && !IsHoOnlyMode()) {
        timings.Exclude(1);
        timings.Exclude(3);
    }
}

int DefaultTiming(int kind, int code)
{
    const TErrorAlarmTypeInfo *entry = FindErrorAlarmTypeInfo(kind, code);
    return entry != nullptr ? entry->DefaultTiming : 0;
}

void ErrorRateRange(int code, int &first, int &last)
{
    first = code == 3 ? 2 : code == 5 ? 0 : 3;
    last = 7;
}

bool IsLaneErrorAlarmType(int kind, int code)
{
    // Looks at the row itself, because ErrorAlarmTypeLayer would give mlLld for an unlisted code
    // and make it a lane type. Errors 110 and 111 are added by code, as their row says mlPCS.
    const TErrorAlarmTypeInfo *entry = FindErrorAlarmTypeInfo(kind, code);
    if (entry != nullptr && entry->Layer == mlLld)
        return true;
    return kind == 1 && (code == 110 || code == 111);
}

void GetBurstInfo(int kind, int code, TQvBurstInfo &info)
{
    const bool alarm = kind == 0;
    info.UnitName = alarm ? "frame" : "";
    info.NeedTimeConversion = alarm;
    // The layer sets the limit first and single codes override it below, so this order matters:
    // error 3 gets 4300000 here and ends with 1000.
    switch (ErrorAlarmTypeLayer(kind, code)) {
    case mlLld:
        info.MaxValue = 215000;
        break;
    case mlPCS:
        info.MaxValue = 256;
        break;
    case mlMAC:
        info.MaxValue = 255;
        break;
    default:
        info.MaxValue = 4300000;
        break;
    }
    if (alarm) {
        // These alarms keep the layer's limit but have neither unit nor time conversion, so
        // BurstFrameRate gives 0 for them.
        const bool tim_or_csf =
            code == 9 || code == 16 || (code >= 18 && code <= 23) || code == 54 || code == 56 || code == 57;
        if (tim_or_csf) {
            info.UnitName.clear();
            info.NeedTimeConversion = false;
        }
    } else if (code == 3) {
        info.UnitName = "bit";
        info.MaxValue = 1000;
    }
}

int BurstMaxValue(int kind, int code)
{
    TQvBurstInfo info;
    GetBurstInfo(kind, code, info);
    return info.MaxValue;
}

long double BurstFrameRate(int kind, int code)
{
    TQvBurstInfo info;
    GetBurstInfo(kind, code, info);
    // 0 means no conversion, so a caller must not divide by it unchecked. The client AIS takes the
    // rate of mlOpuL when that layer is valid.
    return info.NeedTimeConversion ? LayerFrameRate(ErrorAlarmTypeLayer(kind, code)) : 0;
}

long double LayerFrameRate(TMappingLayer layer)
{
    // The G.709 nominal bit rates over the frame size in bits.
    constexpr long double kOtu4 = 255.0L / 227.0L * 99532800000.0L / 130560.0L;
    // An OTU frame has 4 x 4080 x 8 = 130560 bits and an ODU frame 4 x 3824 x 8 = 122368. That
    // makes about 329491 frames per second for OTU3 and 10167 for ODU0.
    constexpr long double kOtu3 = 255.0L / 236.0L * 39813120000.0L / 130560.0L;
    constexpr long double kOdu0 = 1244160000.0L / 122368.0L;
    constexpr long double kOdu2e = 239.0L / 237.0L * 10312500000.0L / 122368.0L;

    // The comparisons rely on the declaration order of TMappingLayer: up to mlOpuH is high order,
    // then up to mlGfpT low order. Later layers are low order only while mlOdtu is valid. A new
    // enumerator must respect these bounds.
    bool lo = false;
    if (layer <= mlOpuH)
        lo = false;
    else if (layer <= mlGfpT)
        lo = true;
    else
        lo = LayerValid(mlOdtu);
    if (!lo)
        return GetOtuType() == mtOTU3 ? kOtu3 : kOtu4;
    switch (GetLoType()) {
    case mtOdu0:
        return kOdu0;
    case mtOdu2e:
        return kOdu2e;
    default:
        return 1.0L;
    }
}

} // namespace otn
