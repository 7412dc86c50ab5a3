// The error/alarm insertion commands (type, timing, alternate lengths, rate,
// burst, lane) and the counter commands (thresholds, trigger condition, gap
// distribution, flow counting).
//
// A command that fails in any way leaves the parameters as they were before
// it, as the stream commands do: a setting the module refused must not stay
// in the model.
#include "app/RemoteError.h"

#include "app/ErrorAlarmRules.h"
#include "app/EthernetChannel.h"
#include "app/EthernetParams.h"
#include "app/RemotePort.h"
#include "engine/FieldModifier.h"
#include "engine/FrameData.h"
#include "engine/FrameDef100G.h"
#include "engine/Multiflow.h"
#include "framework/CommonRemote.h"
#include "framework/ParamConv.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace ethernet
{

using namespace framework;

namespace
{

using Args = std::vector<std::string>;
using Replies = std::vector<std::string>;

// What a handler of these tables works with: the call, the parameters and
// the window (never null for a command).
struct TCall {
    // Decides the branch in the handlers: rcQuery only reads and replies, a command changes Params
    // and then sends.
    TRemoteCommandType Type;
    // References to the caller's objects: a TCall must not outlive the handler call it was built
    // for.
    const Args &Arguments;
    Replies &Response;
    // The tag of the table row, here a parameter id. TypeHandler uses it to tell its two rows
    // apart.
    std::int32_t Tag;
    const TRemoteSender &Sender;
    TParamMgr &Params;
    // Null is possible for a query, for instance one run by a decoder over a bare parameter set; a
    // body must test it before use on that path.
    EthernetChannel *Form;
};
using TBody = std::int32_t (*)(TCall &call);

// A parameter the set does not have: -110.
struct EMissingParameter {
};

// A handler through the tables' guard; a parameter the set lacks: -110.
template <TBody Body>
std::int32_t Guarded(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                     const TRemoteSender &sender)
{
    // The try encloses the whole guard, so EMissingParameter first passes through the guard's
    // restore and only then becomes -110. Other exceptions, such as a list or range error, go on
    // to the caller.
    try {
        return RunGuarded(type, sender, [&](TParamMgr &params, EthernetChannel *form) {
            TCall call{type, args, response, tag, sender, params, form};
            return Body(call);
        });
    } catch (const EMissingParameter &) {
        return QV_SCPI_COMMAND_HEADER_ERROR;
    }
}

// A row whose handler puts back by itself what it changed: the framework's
// one-parameter handler, which keeps the image of its parameter and sends
// from a set it cannot change. The guard's checks without its snapshot of
// every parameter, which every setting of such a row would otherwise pay.
template <TBody Body>
std::int32_t SelfRestoring(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                           const TRemoteSender &sender)
{
    // Nothing here catches EMissingParameter, so a body that uses Param() belongs under Guarded
    // instead.
    TParamMgr *params = RemoteParamsOf(sender);
    EthernetChannel *form = RemoteFormOf(sender);
    if (params == nullptr || (type == rcCommand && form == nullptr))
        return QV_SCPI_COMMAND_HEADER_ERROR;
    TCall call{type, args, response, tag, sender, *params, form};
    return Body(call);
}

// The header and the handler's query reply over a parameter set.
template <TRemoteCommandHandler Handler>
std::string QueryDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    // The handler is a template argument and not a parameter, so that each instance has the plain
    // function type the decoder column of the tables takes.
    return DecodeByQuery(header, tag, params, Handler);
}

// The last step of the commands here. It uses Form without a test, which holds because both
// wrappers turn away a command without a window. A refusal and a parameter error while sending
// give the same result, and that failure code is what makes the guard put the parameters back.
std::int32_t Send(TCall &c, std::uint32_t group)
{
    try {
        return c.Form->SendParameters(group, c.Params, true) ? 0 : QV_SCPI_SYSTEM_ERROR;
    } catch (const EParameterError &) {
        return QV_SCPI_SYSTEM_ERROR;
    }
}

// Finds a parameter by id and type. An absent id and a parameter of another class end alike, in
// EMissingParameter, because the cast of a null pointer is null as well.
template <class P> P &Param(TParamMgr &params, std::uint16_t id)
{
    auto *p = dynamic_cast<P *>(params.FindFromID(id));
    if (p == nullptr)
        throw EMissingParameter{};
    return *p;
}

// Fits the framework's one-parameter handler to the TBody form; the row's tag selects the
// parameter.
std::int32_t ParamRow(TCall &c)
{
    return ParamCommandHandler(c.Type, c.Arguments, c.Response, c.Tag, c.Sender);
}

// 10^n for 0 <= n <= 22, exact in a double.
double Pow10(int n)
{
    // Multiplying up keeps every step a whole number that a double holds exactly; n = 0 gives 1.
    double v = 1.0;
    for (int i = 0; i < n; ++i)
        v *= 10.0;
    return v;
}

// ---- Error and alarm insertion -------------------------------------------------------

constexpr std::array<std::uint16_t, 3> kTypeParams = {ID_ETHERNET_ERROR_TYPE, ID_PCS_ERROR_TYPE,
                                                      ID_PCS_ALARM_TYPE};
// Same order as kTypeParams: the index is the kind stored in ID_ERROR_ALARM_TYPE, so the two
// arrays must be changed together.
constexpr std::array<std::uint16_t, 3> kTimingParams = {ID_ETHERNET_ERROR_TIMING, ID_PCS_ERROR_TIMING,
                                                        ID_PCS_ALARM_TIMING};

int CurrentKind(const TParamMgr &params)
{
    // Clamped because the result indexes the three-element arrays above; a stored 7 would be read
    // as 2. Without a stored kind the PCS error is assumed.
    return static_cast<int>(
        std::clamp<std::int64_t>(params.GetIntValue(ID_ERROR_ALARM_TYPE, eaPcsError), 0, 2));
}

// Tag 65: the type of every kind (TYPE); tag 66: the timing of the current
// kind (TIMing:TYPE).
std::int32_t TypeHandler(TCall &c)
{
    // Both rows share this handler, and the tag chooses between the type lists and the timing
    // lists.
    const bool timing = c.Tag == ID_PCS_ERROR_TIMING;
    const auto &ids = timing ? kTimingParams : kTypeParams;
    const int kind = CurrentKind(c.Params);
    if (c.Type == rcQuery) {
        CheckParamCount(c.Arguments, 0);
        c.Response.push_back(
            Param<TListParameter>(c.Params, ids[static_cast<std::size_t>(kind)]).RemoteValue());
        return 0;
    }
    CheckParamCount(c.Arguments, 1);
    const std::string &arg = c.Arguments[0];
    bool matched = false;
    // For a type all three lists are tried in order and the first that knows the name wins, which
    // is how the name alone picks the kind. For a timing only the current kind's list is tried:
    // with kind 2 the loop runs once, for k = 2.
    for (int k = timing ? kind : 0; k < (timing ? kind + 1 : 3); ++k) {
        const std::uint16_t id = ids[static_cast<std::size_t>(k)];
        auto &list = Param<TListParameter>(c.Params, id);
        const int index = list.FindMnemonic(arg);
        if (index < 0)
            continue;
        // A PCS timing that the selected PCS error type does not allow leaves the loop unmatched,
        // so it ends in the same error as an unknown name.
        if (id == ID_PCS_ERROR_TIMING &&
            !PcsTimingAllowed(static_cast<int>(c.Params.GetIntValue(ID_PCS_ERROR_TYPE, 0)),
                              list.ItemValue(index)))
            break;
        list.SetSelectedIndex(index);
        // Selecting a type also makes its kind current, so later timing and rate commands address
        // that kind.
        if (!timing)
            c.Params.SetIntValue(ID_ERROR_ALARM_TYPE, k);
        matched = true;
        break;
    }
    if (!matched)
        throw EParamListError("Invalid error/alarm setting: " + arg);
    // Runs after the new choice is stored and before sending, so what goes out is the constrained
    // setting. Whatever it changes is covered by the guard's restore as well.
    ConstrainErrorAlarm(c.Params);
    return Send(c, SETID_ERROR_ALARM);
}

std::int32_t AlternateNormal(TCall &c)
{
    if (c.Type == rcQuery)
        return ParamRow(c);
    CheckParamCount(c.Arguments, 1);
    auto &normal = Param<TIntParameter>(c.Params, ID_ALTERNATE_NORMAL);
    const std::int64_t value = StrToIntParam(c.Arguments[0]);
    // The upper bound is computed from the current parameters instead of taken from this
    // parameter's own maximum, so the same value may pass or fail depending on the other settings.
    if (value < normal.MinValue() || value > AlternateNormalLimit(c.Params))
        return QV_SCPI_PARAMETER_ERROR;
    normal.SetValue(value);
    return Send(c, SETID_ERROR_ALARM);
}

// 1.0E-2 .. 1.0E-9 by name; index i stands for 10^-(i + 2).
int ErrorRateListIndex(const std::string &text)
{
    // Eight items with two spellings each, for example "1.0E-5|R1E_5" at index 3, which stands for
    // 10^-(3 + 2). An unknown text gives a negative index, which Rate treats as a number still to
    // be parsed or as out of range.
    std::vector<std::string> items;
    for (int e = 2; e <= 9; ++e)
        items.push_back("1.0E-" + std::to_string(e) + "|R1E_" + std::to_string(e));
    const TListParameter list(0, "Error Rate", items, 0, 8, 0);
    return list.FindMnemonic(text);
}

[[noreturn]] void ThrowRateOutOfRange()
{
    throw EParamRangeError(std::string("Error Rate") + " : parameter is out of range");
}

std::string TwoDecimals(int hundredths)
{
    // The fraction is padded to two digits: 740 gives "7.40", 705 gives "7.05". Meant for values
    // from 0 up, since a negative remainder would bring its own sign.
    const std::string frac = std::to_string(hundredths % 100);
    return std::to_string(hundredths / 100) + "." + (frac.size() < 2 ? "0" : "") + frac;
}

// The exponent and mantissa x 100 of a PCS rate in the type's exponents.
// The exponent comes from log10 and is then corrected on the stored
// mantissa, so an exact power of ten is 1.00, never 10.00 one exponent down.
std::pair<int, std::int64_t> PcsRateParts(double value, const TPcsRateExponents &exponents)
{
    const auto frac_at = [value](int e) {
        // Cuts off instead of rounding, so 7.409 becomes 740. The 0.05 lifts products that binary
        // rounding left just under a whole number, such as 739.9999999, back to 740.
        return static_cast<std::int64_t>(std::trunc(value * Pow10(e) * 100.0 + 0.05));
    };
    // For 7.4E-6 the logarithm is about -5.13, its floor -6 and so e = 6. The value must be above
    // 0, which the range check in Rate ensures before the call.
    int e = std::clamp(static_cast<int>(-std::floor(std::log10(value))), 0, exponents.Max);
    // If the logarithm of 1E-5 came out a hair below -5, e would be 6 with mantissa 1000; this
    // steps back to 5 with mantissa 100. The other branch corrects the opposite slip, but never
    // beyond the type's largest exponent.
    if (e > 0 && frac_at(e) >= 1000)
        --e;
    else if (e < exponents.Max && frac_at(e) < 100)
        ++e;
    return {e, frac_at(e)};
}

std::int32_t Rate(TCall &c)
{
    // Only PCS errors have a free mantissa and exponent; the other kinds read and set the fixed
    // list of Ethernet rates.
    const bool pcs = CurrentKind(c.Params) == eaPcsError;
    auto &frac = Param<TIntParameter>(c.Params, ID_ERROR_RATE_FRAC);
    auto &exp = Param<TListParameter>(c.Params, ID_ERROR_RATE_EXP);
    auto &ether = Param<TListParameter>(c.Params, ID_ETHERNET_ERROR_RATE);
    if (c.Type == rcQuery) {
        CheckParamCount(c.Arguments, 0);
        // The exponent list's index is the exponent itself: a mantissa of 740 and index 6 read as
        // "7.40E-6".
        if (pcs)
            c.Response.push_back(TwoDecimals(static_cast<int>(frac.Value())) + "E-" +
                                 std::to_string(exp.SelectedIndex()));
        else
            c.Response.push_back("1.00E-" + std::to_string(ether.SelectedIndex() + 3));
        return 0;
    }
    CheckParamCount(c.Arguments, 1);
    // Looked up before the kind is considered, because both branches accept the named rates; only
    // the PCS branch goes on to parse other numbers.
    const int index = ErrorRateListIndex(c.Arguments[0]);
    if (!pcs) {
        // The Ethernet list starts at 1E-3, one step later than the names, so index 0 (1.0E-2) is
        // refused along with unknown text at -1. The name 1.0E-5 has index 3, selects item 2 and
        // reads back as "1.00E-5".
        if (index < 1)
            ThrowRateOutOfRange();
        ether.SetSelectedIndex(index - 1);
        return Send(c, SETID_ERROR_ALARM);
    }
    const double value = index >= 0 ? 1.0 / Pow10(index + 2) : StrToRealParam(c.Arguments[0]);
    const int type = static_cast<int>(c.Params.GetIntValue(ID_PCS_ERROR_TYPE, 0));
    const TPcsRateExponents exponents = PcsRateExponents(type);
    // The bounds as a controller writes them (1E-8, 7.4E-6): a relative
    // allowance covers their binary rounding.
    constexpr double kAllowance = 1e-12;
    // The lowest rate is mantissa 1.00 at the largest exponent. The highest is the mantissa limit
    // at the smallest exponent: a limit of 740 at exponent 6 would give 7.4E-6.
    const double lowest = 1.0 / Pow10(exponents.Max);
    const double highest = PcsRateFracLimit(type, exponents.Min) / 100.0 / Pow10(exponents.Min);
    // Written as a negated "inside" test so that a NaN, for which every comparison is false, is
    // refused too.
    if (!(value >= lowest * (1 - kAllowance) && value <= highest * (1 + kAllowance)))
        ThrowRateOutOfRange();
    const auto [e, mantissa] = PcsRateParts(value, exponents);
    // Mantissa and exponent form one rate and are both set before the single send, so the module
    // does not get a mix of old and new.
    exp.SetSelectedIndex(e);
    frac.SetValue(mantissa);
    return Send(c, SETID_ERROR_ALARM);
}

constexpr TRemoteCommandHandler kParam = &SelfRestoring<&ParamRow>;
// Named constants, because the same handler stands in a row and is also the template argument of
// that row's QueryDecoder.
constexpr TRemoteCommandHandler kTypeRow = &Guarded<&TypeHandler>;
constexpr TRemoteCommandHandler kRate = &Guarded<&Rate>;

// The tag is the id of the parameter the row works on, which ParamRow and TypeHandler rely on.
// Rows whose value is one plain parameter use ParamDecoder; type, timing and rate need their own
// query to produce the text.
const TRemoteCommandRow kErrorAlarmTable[] = {
    {":SOURce:EALarm:TYPE", kRemoteBoth, ID_PCS_ERROR_TYPE, kTypeRow, &QueryDecoder<kTypeRow>},
    {":SOURce:EALarm:TIMing:TYPE", kRemoteBoth, ID_PCS_ERROR_TIMING, kTypeRow, &QueryDecoder<kTypeRow>},
    {":SOURce:EALarm:TIMing:ERRor", kRemoteBoth, ID_ALTERNATE_ERROR, kParam, &ParamDecoder},
    {":SOURce:EALarm:TIMing:NORMal", kRemoteBoth, ID_ALTERNATE_NORMAL, &Guarded<&AlternateNormal>,
     &ParamDecoder},
    {":SOURce:EALarm:TIMing:RATE", kRemoteBoth, ID_ERROR_RATE_FRAC, kRate, &QueryDecoder<kRate>},
    {":SOURce:EALarm:TIMing:BURSt", kRemoteBoth, ID_PCS_ERROR_BURST, kParam, &ParamDecoder},
    {":SOURce:EALarm:LANE", kRemoteBoth, ID_ERROR_LANE, kParam, &ParamDecoder},
};

// ---- Counters ------------------------------------------------------------------------

// The custom field: the whole frame, counted from behind DA and SA.
constexpr int kCustomFieldBits = 261568;

std::int32_t GapDistribution(TCall &c)
{
    auto &start = Param<TIntParameter>(c.Params, ID_GAP_COUNT_MIN);
    auto &step = Param<TIntParameter>(c.Params, ID_GAP_COUNT_STEP);
    if (c.Type == rcQuery) {
        CheckParamCount(c.Arguments, 0);
        c.Response.push_back(start.RemoteValue());
        c.Response.push_back(step.RemoteValue());
        return 0;
    }
    CheckParamCount(c.Arguments, 2);
    // The start may lie at its maximum and still leave room for six steps of width 1.
    const std::int64_t max_gap = start.MaxValue() + 6;
    const std::int64_t first = StrToIntParam(c.Arguments[0]);
    const std::int64_t width = StrToIntParam(c.Arguments[1]);
    // Six steps from the start must not pass max_gap: with max_gap 106 and start 40 the width may
    // be up to 66 / 6 = 11. The start is checked first, so the difference is at least 6 here and
    // cannot overflow.
    if (first < start.MinValue() || first > start.MaxValue() || width < 1 || width > (max_gap - first) / 6)
        return QV_SCPI_PARAMETER_ERROR;
    start.SetValue(first);
    step.SetValue(width);
    return Send(c, SETID_COUNTER);
}

// The flows re-initialised for the stored type and field length.
void ResetFlows(TParamMgr &params)
{
    // Reads the type and the field length from the parameters, so a caller must store its new
    // values first.
    TMultiflowSetting flows;
    flows.ImportParams(params);
    flows.Reset(static_cast<int>(params.GetIntValue(ID_FLOW_COUNT_TYPE, 0)),
                static_cast<int>(params.GetIntValue(ID_FLOW_FIELD_LENGTH, 16)), true);
    flows.ExportParams(params);
}

std::int32_t FlowType(TCall &c)
{
    if (c.Type == rcQuery)
        return ParamRow(c);
    CheckParamCount(c.Arguments, 1);
    Param<TListParameter>(c.Params, ID_FLOW_COUNT_TYPE).SetRemoteValue(c.Arguments[0]);
    // The stored flows belong to the former type, so they are set up anew before anything is sent.
    ResetFlows(c.Params);
    return Send(c, SETID_FLOW);
}

const TFrameFormatDef &FrameDefOf(const TCall &c)
{
    // A window's own definition is preferred; a decoder run without a window falls through to the
    // shared one.
    if (c.Form != nullptr && c.Form->FrameDef() != nullptr)
        return *c.Form->FrameDef();
    // Built once, on first need, and kept until the program ends, so the returned reference stays
    // valid after the call.
    static const std::unique_ptr<TFrameFormatDef> shared = BuildFrameFormatDef();
    return *shared;
}

// As the stream header reply, "CUSTOM" for the whole frame.
std::string FieldFormatText(const std::string &format)
{
    return format.empty() ? QuoteParamStr("CUSTOM") : HeaderFormatReply(format);
}

std::int32_t UserField(TCall &c)
{
    // All five are fetched before anything else, so a set that lacks one answers -110 before any
    // value changes.
    auto &format_param = Param<TStringParameter>(c.Params, ID_FLOW_FIELD_FORMAT);
    auto &name = Param<TStringParameter>(c.Params, ID_FLOW_FIELD_NAME);
    auto &offset = Param<TIntParameter>(c.Params, ID_FLOW_FIELD_OFFSET);
    auto &length = Param<TIntParameter>(c.Params, ID_FLOW_FIELD_LENGTH);
    auto &base = Param<TIntParameter>(c.Params, ID_FLOW_FIELD_ABS_OFFSET);
    if (c.Type == rcQuery) {
        CheckParamCount(c.Arguments, 0);
        c.Response.push_back(FieldFormatText(format_param.Value()));
        c.Response.push_back(name.Value().empty() ? "TOP" : name.Value());
        // The stored offset counts from the base, while the reply is relative to the field: stored
        // 100 with base 96 reads as 4.
        c.Response.push_back(std::to_string(offset.Value() - base.Value()));
        c.Response.push_back(length.RemoteValue());
        return 0;
    }
    CheckParamCount(c.Arguments, 4);
    std::string format = UpperCase(c.Arguments[0]);
    const std::string field_name = UpperCase(c.Arguments[1]);
    const std::int64_t bit_offset = StrToIntParam(c.Arguments[2]);
    const std::int64_t bit_length = StrToIntParam(c.Arguments[3]);
    // A scratch frame used only to look up the named field; the window's streams are not touched.
    // It has to outlive `field`, which points to data found through it.
    TFrameData frame;
    frame.SetFrameFormat(&FrameDefOf(c));
    // Rewrites `format` to the canonical id list, empty for a custom pattern, so it has to run
    // before the test for an empty format.
    if (!NormalizeHeaderFormat(format, FrameDefOf(c)))
        return QV_SCPI_PARAMETER_ERROR;
    TFieldModifier mod;
    // Without a header stack there are no fields to name, so only TOP is accepted, for the frame
    // as a whole.
    if (format.empty()) {
        if (field_name != "TOP")
            return QV_SCPI_PARAMETER_ERROR;
        mod.SetField(nullptr);
        // Set after SetField, so that this size is the one that stands for a selection without a
        // field.
        mod.FieldSize = kCustomFieldBits;
    } else {
        frame.HeaderList().SetIDs(format);
        const TFieldData *field = frame.FindField(field_name);
        if (field == nullptr)
            return QV_SCPI_PARAMETER_ERROR;
        mod.SetField(field);
    }
    // Anything far outside the field is refused before it meets an int.
    if (bit_offset < 0 || bit_offset > kCustomFieldBits || bit_length < 1 || bit_length > 64)
        return QV_SCPI_PARAMETER_ERROR;
    mod.Offset = static_cast<int>(bit_offset);
    mod.Length = static_cast<int>(bit_length);
    // FixValues brings offset and length to what the field permits. Any change it makes means the
    // request did not fit, and the command is refused instead of going through with other values
    // than asked for.
    mod.FixValues();
    if (mod.Offset != bit_offset || mod.Length != bit_length)
        return QV_SCPI_PARAMETER_ERROR;
    format_param.SetValue(format);
    // TOP is stored as an empty name, which the query turns back into "TOP".
    name.SetValue(format.empty() ? std::string() : field_name);
    // Stored as base plus relative offset, with the base beside it, so the query can subtract it
    // again: a field at bit 96 with offset 4 stores 100 and 96.
    offset.SetValue(bit_offset + mod.FieldOffset);
    base.SetValue(mod.FieldOffset);
    length.SetValue(bit_length);
    // Comes after the new length is stored, because the reset reads it from the parameters.
    ResetFlows(c.Params);
    return Send(c, SETID_FLOW);
}

std::string FlowHex(std::int64_t value)
{
    return IntToParamStr(1, 1, value);
}

std::int32_t FlowValues(TCall &c)
{
    // A local copy of the stored flows: the command fills it in and exports it only when
    // everything has passed, so a refusal on the way leaves the parameters alone.
    TMultiflowSetting flows;
    flows.ImportParams(c.Params);
    if (c.Type == rcQuery) {
        CheckParamCount(c.Arguments, 0);
        c.Response.push_back("MONITOR");
        c.Response.push_back(Param<TListParameter>(c.Params, ID_FLOW_COUNT_TYPE).RemoteValue());
        c.Response.push_back(std::to_string(flows.FlowCount));
        // The order is the one the command expects, the id before the value for each flow, so the
        // reply can be sent back as arguments.
        for (int i = 0; i < flows.FlowCount; ++i) {
            const auto n = static_cast<std::size_t>(i);
            if (flows.HasFlowID())
                c.Response.push_back(FlowHex(flows.FlowIDs[n]));
            if (flows.HasFieldValue())
                c.Response.push_back(FlowHex(flows.FieldValues[n]));
        }
        return 0;
    }
    const Args &args = c.Arguments;
    // The least is the three leading arguments and one entry. The most, 35, leaves 32 entries,
    // enough for 16 flows with an id and a value each.
    if (args.size() < 4 || args.size() > 35 || !SameText(args[0], "MONITOR"))
        return QV_SCPI_PARAMETER_ERROR;
    const int type = Param<TListParameter>(c.Params, ID_FLOW_COUNT_TYPE).FindMnemonic(args[1]);
    if (type < 0)
        return QV_SCPI_PARAMETER_ERROR;
    const std::int64_t n = StrToIntParam(args[2]);
    if (n < 1 || n > kMultiflowCount)
        return QV_SCPI_PARAMETER_ERROR;
    const bool with_id = MultiflowTypeHasFlowID(type);
    const bool with_value = MultiflowTypeHasFieldValue(type);
    const std::size_t per_flow = (with_id ? 1 : 0) + (with_value ? 1 : 0);
    // The count must fit exactly: two flows with id and value need 3 + 2 * 2 = 7 arguments. A type
    // with neither would need 3, which the lower limit above has already refused.
    if (args.size() != 3 + static_cast<std::size_t>(n) * per_flow)
        return QV_SCPI_PARAMETER_ERROR;
    const std::int64_t value_max = (std::int64_t{1} << c.Params.GetIntValue(ID_FLOW_FIELD_LENGTH, 16)) - 1;
    // Walks through the entries behind the count; each value read moves it on by one, so ids and
    // values may alternate. The exact count above keeps it inside the arguments.
    std::size_t next = 3;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        if (with_id) {
            const std::int64_t id = StrToIntParam(args[next++]);
            // A flow id has 16 bits, 0 to 65535.
            if (id < 0 || id > 0xFFFF)
                return QV_SCPI_PARAMETER_ERROR;
            flows.FlowIDs[i] = static_cast<int>(id);
        }
        if (with_value) {
            const std::int64_t value = StrToIntParam(args[next++]);
            if (value < 0 || value > value_max)
                return QV_SCPI_PARAMETER_ERROR;
            flows.FieldValues[i] = value;
        }
    }
    // Set before the duplicate test and the export, so both work with the new number of flows and
    // not with the stored one.
    flows.FlowCount = static_cast<int>(n);
    if (flows.Duplicated())
        return QV_SCPI_PARAMETER_ERROR;
    flows.ExportParams(c.Params);
    return Send(c, SETID_FLOW);
}

std::int32_t FlowCount(TCall &c)
{
    // The result is dropped on purpose: the lookup is there for its exception, which makes a set
    // without this parameter answer -110.
    Param<TBitParameter>(c.Params, ID_FLOW_COUNT_ENABLE);
    CheckParamCount(c.Arguments, 0);
    TMultiflowSetting flows;
    flows.ImportParams(c.Params);
    c.Response.push_back(std::to_string(flows.FlowCount));
    return 0;
}

constexpr TRemoteCommandHandler kGap = &Guarded<&GapDistribution>;
constexpr TRemoteCommandHandler kUserField = &Guarded<&UserField>;
constexpr TRemoteCommandHandler kFlowValues = &Guarded<&FlowValues>;

// The rows for type, field and ids depend on each other: setting the type or the field resets the
// flows, so the ids have to be set last. NFID is a query only and reads the count that the ID row
// stores.
const TRemoteCommandRow kCounterTable[] = {
    {":CALCulate:COUNter:ETHer:OVERsize", kRemoteBoth, ID_OVERSIZE_THRESHOLD, kParam, &ParamDecoder},
    {":CALCulate:COUNter:ETHer:BERRors", kRemoteBoth, ID_FRAME_BERT, &FrameBertHandler, nullptr},
    {":CALCulate:COUNter:SERRor", kRemoteBoth, ID_SEQUENCE_ERROR, kParam, &ParamDecoder},
    {":CALCulate:TRIGger:CONDition", kRemoteBoth, ID_TRIGGER_CONDITION, kParam, &ParamDecoder},
    {":CALCulate:COUNter:GAP", kRemoteBoth, ID_GAP_COUNT_MIN, kGap, &QueryDecoder<kGap>},
    {":CALCulate:COUNter:FLOW:TYPE", kRemoteBoth, ID_FLOW_COUNT_TYPE, &Guarded<&FlowType>, &ParamDecoder},
    {":CALCulate:COUNter:FLOW:FIELd", kRemoteBoth, ID_FLOW_FIELD_OFFSET, kUserField,
     &QueryDecoder<kUserField>},
    {":CALCulate:COUNter:FLOW:FIELd:ID", kRemoteBoth, ID_FLOW_COUNT_ENABLE, kFlowValues,
     &QueryDecoder<kFlowValues>},
    {":CALCulate:COUNter:FLOW:FIELd:NFID", kRemoteQuery, ID_FLOW_COUNT_ENABLE, &Guarded<&FlowCount>, nullptr},
};

} // namespace

std::span<const TRemoteCommandRow> ErrorAlarmCommandTable()
{
    return kErrorAlarmTable;
}

std::span<const TRemoteCommandRow> CounterCommandTable()
{
    return kCounterTable;
}

// The mode has no name because it has no effect: the same rows are registered for every mode.
void RegisterErrorAlarmCommands(TAppRemote &remote, int)
{
    RegisterCommandTable(remote, ErrorAlarmCommandTable());
}

void RegisterCounterCommands(TAppRemote &remote, int)
{
    RegisterCommandTable(remote, CounterCommandTable());
}

} // namespace ethernet
