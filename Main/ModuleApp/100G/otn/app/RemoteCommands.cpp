/*
 * Maps SCPI-style remote headers onto the OTN parameter set and the setting groups sent to the
 * module. A static table pairs each header with a tag, a handler, an optional decoder and a
 * condition on the layer model; registration keeps the rows whose condition holds for the given
 * mode. A handler answers a query from the stored parameters, while a command is checked, written
 * to the parameters and then sent as a group, usually through SendOtnGroup. The tag often doubles
 * as a parameter id, from which handlers derive neighbouring ids. Refusals come back either as a
 * QV_SCPI code or as a thrown parameter error.
 */
#include "otn/app/RemoteCommands.h"

#include "otn/app/OtnParams.h"
#include "otn/engine/CalcOTN.h"

#include "app/RemotePort.h"
#include "framework/Channel.h"
#include "framework/CommonParams.h"
#include "framework/CommonRemote.h"
#include "framework/MeasTypes.h"
#include "framework/ParamConv.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace otn
{

using namespace framework;

namespace
{

using Args = std::vector<std::string>;
using Replies = std::vector<std::string>;

// The port, clock, kind and timing constants are compared with SelectedValue() or ItemValue(), so
// they are list values and not list positions.
constexpr std::int64_t kPortNormal = 0;
constexpr std::int64_t kPortLoopback = 1;
constexpr std::int64_t kPortThrough = 2;
constexpr int kRemoteClockInternal = 0;
constexpr int kClockReceived = 1;
constexpr int kKindAlarm = 0;
// The two rate timings of the error list. The same numbers are looked up in a TTimingSet to see
// whether a type allows them.
constexpr int kTimingRandomRate = 3;
constexpr int kTimingCRate = 1;
constexpr std::uint16_t kOverwriteByte = 1;

// Null both for an unknown id and for a parameter of another class, because dynamic_cast passes a
// null pointer through. Callers must test the result.
template <class P> P *Find(TParamMgr &params, std::uint16_t id)
{
    return dynamic_cast<P *>(params.FindFromID(id));
}

// An unknown id gives an empty title, so the message can still be built while an error is being
// reported.
std::string RangeErrorText(TParamMgr &params, std::uint16_t id)
{
    const TParameter *p = params.FindFromID(id);
    return (p != nullptr ? p->Title() : std::string()) + " : parameter is out of range";
}

std::int64_t IntArg(const std::string &text)
{
    return StrToIntParam(text);
}

// --- Parameter rows --------------------------------------------------------------

// A parameter row: the framework's parameter handler under the guard; a port
// setting the module took is applied to the channel's through condition.
std::int32_t ParamRow(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                      const TRemoteSender &sender)
{
    // The lambda's return value carries the handler's code out through the guard, so callers such
    // as RouteMode can stop on a non-zero result.
    return RunOtnGuarded(type, sender, [&](TParamMgr &, TChannel *channel) {
        const std::int32_t result = ParamCommandHandler(type, args, response, tag, sender);
        // The tag is the parameter id, and FindSetID gives the group it belongs to. Queries,
        // refused commands and parameters of other groups must not trigger the port notification.
        if (type == rcCommand && result == 0 && FindSetID(static_cast<std::uint16_t>(tag)) == SETID_PORT)
            channel->OnSettingChanged(static_cast<std::int32_t>(SETID_PORT), true);
        return result;
    });
}

// --- Error and alarm insertion ----------------------------------------------------

int KindOf(TParamMgr &params)
{
    // Yields 0 for alarms and 1 for errors, the two values EaType selects in this list.
    return OtnParam<TListParameter>(params, ID_ERROR_ALARM_TYPE).SelectedValue();
}

// Every kind other than kKindAlarm reads the error list. EaRate relies on this when it passes 1 to
// get the error type whatever kind is currently selected.
int TypeCodeOf(TParamMgr &params, int kind)
{
    return OtnParam<TListParameter>(params, kind == kKindAlarm ? ID_ALARM_TYPE : ID_ERROR_TYPE)
        .SelectedValue();
}

// Alarm and error codes overlap: 4 is LOF_OTU among the alarms but FAS_MLD among the errors. The
// kind must therefore choose the look-up, since the code alone is ambiguous.
TTimingSet TimingsOf(int kind, int code)
{
    TTimingSet timings;
    if (kind == kKindAlarm)
        GetAlarmTimings(code, timings);
    else
        GetErrorTimings(code, timings);
    return timings;
}

// Only ever lowers a value, and skips an id that is missing or not an integer parameter. The
// parameter's own minimum wins over the limit: 20 with a limit of 8 becomes 8, but with a minimum
// of 10 it becomes 10.
void LowerInt(TParamMgr &params, std::uint16_t id, std::int64_t value)
{
    if (auto *p = Find<TIntParameter>(params, id); p != nullptr && p->Value() > value)
        p->SetValue(std::max(value, p->MinValue()));
}

// The timing allowed for the type, the timing lengths within the type's
// burst maximum, the error rate inside the type's range, no error position.
void MakeErrorAlarmConsistent(TParamMgr &params)
{
    // Kind and type are read first because the allowed timings, the burst limit and the rate range
    // below all follow from them. Run this after a new type or timing has been selected and before
    // the group is sent.
    const int kind = KindOf(params);
    const int code = TypeCodeOf(params, kind);
    TListParameter &timing =
        OtnParam<TListParameter>(params, kind == kKindAlarm ? ID_ALARM_TIMING : ID_ERROR_TIMING);
    // A timing that the type still allows is kept; only a disallowed one is replaced by the
    // default for this kind and code.
    if (!TimingsOf(kind, code).Contains(timing.SelectedValue()))
        timing.SelectValue(DefaultTiming(kind, code));
    const int max = BurstMaxValue(kind, code);
    for (std::uint16_t id : {ID_TIMING_ALT_ERROR, ID_TIMING_ALT_NORMAL, ID_TIMING_BURST})
        LowerInt(params, id, max);
    // Alarms have no rate to adjust, so the rate keeps its old index while an alarm is selected
    // and is brought into range when an error type or timing is next set.
    if (kind != kKindAlarm) {
        int first = 0;
        int last = 0;
        ErrorRateRange(code, first, last);
        TListParameter &rate = OtnParam<TListParameter>(params, ID_ERROR_RATE);
        // An index beyond either end goes to the first allowed one, not to the nearest. With a
        // range of 2 to 5, an index of 7 becomes 2.
        if (rate.SelectedIndex() < first || rate.SelectedIndex() > last)
            rate.SetSelectedIndex(first);
    }
    // The reset applies to alarms and errors alike, so a controller has to set the error position
    // after the type and timing, not before.
    params.SetIntValue(ID_ERROR_POSITION, 0);
}

// The fixed aliases of the alarm and error type lists.
int AliasCode(std::uint16_t list, const std::string &arg)
{
    struct TAlias {
        std::uint16_t List;
        const char *Name;
        int Code;
    };
    static constexpr TAlias kAliases[] = {
        {ID_ALARM_TYPE, "LOFOTL", 1},  {ID_ALARM_TYPE, "LOF_OTU", 4}, {ID_ALARM_TYPE, "LOM", 2},
        {ID_ERROR_TYPE, "FAS_MLD", 4}, {ID_ERROR_TYPE, "FAS_OTU", 0},
    };
    // The list id must match as well as the name, so an alarm alias cannot select an error. The
    // result is a list value, which EaType still has to turn into an index with IndexOfValue.
    for (const TAlias &a : kAliases)
        if (a.List == list && SameText(a.Name, arg))
            return a.Code;
    // No alias uses a negative code, so -1 can stand for "no alias".
    return -1;
}

// ":SOURce:EALarm:TYPE" (tag 163) and ":SOURce:EALarm:TIMing:TYPE" (tag 164).
std::int32_t EaType(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                    const TRemoteSender &sender)
{
    // One handler serves both headers, and the tag tells them apart. The decoder has to pass the
    // tag on for the same reason.
    const bool is_type = tag == ID_ERROR_TYPE;
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *channel) -> std::int32_t {
        const int kind = KindOf(params);
        if (type == rcQuery) {
            CheckParamCount(args, 0);
            // The type header and the timing header each have an alarm list and an error list, so
            // the current kind settles which of the four lists answers.
            const std::uint16_t id = is_type ? (kind == kKindAlarm ? ID_ALARM_TYPE : ID_ERROR_TYPE)
                                             : (kind == kKindAlarm ? ID_ALARM_TIMING : ID_ERROR_TIMING);
            TListParameter &list = OtnParam<TListParameter>(params, id);
            const int v = list.SelectedValue();
            // Both rate timings of an error are reported under the single word RATE, which the
            // command branch accepts back. Alarm timings always answer with their own mnemonic.
            response.push_back(id == ID_ERROR_TIMING && (v == kTimingCRate || v == kTimingRandomRate)
                                   ? std::string("RATE")
                                   : list.RemoteValue());
            return 0;
        }
        CheckParamCount(args, 1);
        // The through condition limits which types may be inserted, so it is read from the current
        // parameters before the type is looked up.
        const TThroughCondition cond = GetThroughCondition(params);
        bool selected = false;
        if (is_type) {
            // The alarm list is searched first and the first list that knows the name decides. An
            // alarm name that is unavailable now is refused and not tried again as an error,
            // because the break below is reached either way.
            for (const std::uint16_t id : {ID_ALARM_TYPE, ID_ERROR_TYPE}) {
                TListParameter &list = OtnParam<TListParameter>(params, id);
                int index = list.FindMnemonic(args[0]);
                // The list's own mnemonics take precedence; the fixed aliases are tried only when
                // none matches. An alias whose code is absent from the list leaves the index to
                // IndexOfValue, and a negative one moves on to the next list.
                if (index < 0) {
                    const int alias = AliasCode(id, args[0]);
                    index = alias >= 0 ? list.IndexOfValue(alias) : -1;
                }
                if (index < 0)
                    continue;
                const int code = list.ItemValue(index);
                const bool alarm = id == ID_ALARM_TYPE;
                if (alarm ? IsAlarmTypeAvailable(code, cond) : IsErrorTypeAvailable(code, cond)) {
                    list.SetSelectedIndex(index);
                    // Choosing a type also switches the kind, so a controller sends only the type
                    // name and never selects alarm or error separately.
                    OtnParam<TListParameter>(params, ID_ERROR_ALARM_TYPE).SelectValue(alarm ? 0 : 1);
                    selected = true;
                }
                break;
            }
        } else {
            const int code = TypeCodeOf(params, kind);
            TListParameter &list =
                OtnParam<TListParameter>(params, kind == kKindAlarm ? ID_ALARM_TIMING : ID_ERROR_TIMING);
            const TTimingSet timings = TimingsOf(kind, code);
            std::string arg = args[0];
            // RATE becomes CRATE when the type allows that timing and RRATE otherwise. The result
            // still has to pass the test against the allowed timings below, so RATE is refused for
            // a type that has neither.
            if (kind != kKindAlarm && SameText(arg, "RATE"))
                arg = timings.Contains(kTimingCRate) ? "CRATE" : "RRATE";
            const int index = list.FindMnemonic(arg);
            if (index >= 0 && timings.Contains(list.ItemValue(index))) {
                list.SetSelectedIndex(index);
                selected = true;
            }
        }
        // Nothing has been changed when this throws, since every path that alters a list also sets
        // selected.
        if (!selected)
            throw EParamListError("Invalid error/alarm setting: " + args[0]);
        // Must come between the selection and the send: the new type may rule out the old timing,
        // lengths or rate, and the group carries them all together.
        MakeErrorAlarmConsistent(params);
        return SendOtnGroup(*channel, SETID_ERROR_ALARM, params);
    });
}

// The handler itself is passed on with the tag, so the type row and the timing row can share this
// decoder.
std::string EaTypeDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    return DecodeByQuery(header, tag, params, &EaType);
}

// ":SOURce:EALarm:TIMing:RATE".
std::int32_t EaRate(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                    const TRemoteSender &sender)
{
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *channel) -> std::int32_t {
        // The timing alone decides how the rate is stored. Random timing uses a fraction and an
        // exponent, any other timing uses a single index into the rate list.
        const bool random =
            OtnParam<TListParameter>(params, ID_ERROR_TIMING).SelectedValue() == kTimingRandomRate;
        TListParameter &rate_list = OtnParam<TListParameter>(params, ID_ERROR_RATE);
        TListParameter &exp_list = OtnParam<TListParameter>(params, ID_RANDOM_RATE_EXP);
        if (type == rcQuery) {
            CheckParamCount(args, 0);
            double rate = 0;
            // List indexes count decades downwards from 1E-2, so the exponent is -(index + 2). The
            // random fraction is held in tenths: a fraction of 25 with exponent index 1 gives 2.5
            // * 10^-3.
            if (random)
                rate = static_cast<double>(params.GetIntValue(ID_RANDOM_RATE_FRAC, 10)) / 10.0 *
                       std::pow(10.0, -(exp_list.SelectedIndex() + 2));
            else
                rate = std::pow(10.0, -(rate_list.SelectedIndex() + 2));
            response.push_back(RealToParamStr(1, 1, rate));
            return 0;
        }
        CheckParamCount(args, 1);
        double r = 0;
        // A mnemonic from the rate list is tried before the text is read as a number. Both forms
        // set r and i, because random timing uses r while the other timings use i.
        int i = rate_list.FindMnemonic(args[0]);
        if (i >= 0) {
            r = std::pow(10.0, -(i + 2));
        } else {
            r = StrToRealParam(args[0]);
            // The number is rounded to the nearest decade on a logarithmic scale: 3E-5 has a
            // logarithm of about -4.5, rounds to -5 and gives index 3, the same as 1E-5. Zero and
            // negative input have no logarithm, so they get -1, which is no list index.
            i = r <= 0 ? -1 : -static_cast<int>(std::lround(std::log10(r))) - 2;
        }
        if (!random) {
            int first = 0;
            int last = 0;
            // The range comes from the error type even when an alarm is selected at the moment,
            // hence the literal 1.
            ErrorRateRange(TypeCodeOf(params, 1), first, last);
            if (i < first || i > last)
                throw EParamRangeError(RangeErrorText(params, ID_ERROR_RATE));
            rate_list.SetSelectedIndex(i);
        } else {
            // A small allowance for the binary rounding of what a controller wrote.
            if (!(r >= 1.0E-10 * (1 - 1e-9) && r <= 0.099 * (1 + 1e-12)))
                throw EParamRangeError(RangeErrorText(params, ID_ERROR_RATE));
            // Splits the rate into decade and mantissa. For 2.5E-3 the logarithm is about -2.6, so
            // e is -3, the fraction below becomes 25 and the exponent index 1.
            int e = static_cast<int>(std::floor(std::log10(r)));
            // Decade -9 is the lowest one used, so rates under 1E-9 are written with a mantissa
            // below one: 1E-10 becomes fraction 1 at e = -9, that is 0.1E-9.
            if (e < -9)
                e = -9;
            auto frac = static_cast<std::int64_t>(r / std::pow(10.0, e) * 10 + 0.5);
            // The fraction rounds to 100 for a rate just below a power of ten
            // (9.96E-3), and log10 of a power may land one low: one decade up.
            if (frac >= 100) {
                // A fraction of 10 means 1.0, so 9.96E-3 is stored as 1.0 at e = -2. The upper
                // limit of 0.099 gives at most 99 in decade -2, so e never climbs past the decade
                // of index 0.
                frac = 10;
                ++e;
            }
            // Inverse of the exponent used in the query: e = -2 gives index 0 and e = -9 gives
            // index 7.
            exp_list.SetSelectedIndex(-e - 2);
            params.SetIntValue(ID_RANDOM_RATE_FRAC, frac);
        }
        return SendOtnGroup(*channel, SETID_ERROR_ALARM, params);
    });
}

std::string EaRateDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    return DecodeByQuery(header, tag, params, &EaRate);
}

// ":SOURce:EALarm:TIMing:ERRor", ":NORMal", ":BURSt": within the type's
// burst maximum.
std::int32_t EaTiming(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                      const TRemoteSender &sender)
{
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *) -> std::int32_t {
        // Queries skip the check and go straight to the framework's handler.
        if (type == rcCommand) {
            CheckParamCount(args, 1);
            const int kind = KindOf(params);
            // Only the limit that depends on the selected type is tested here, before the
            // framework's handler sees the value. The tag is the parameter's id, so the error text
            // names the length that was refused.
            if (IntArg(args[0]) > BurstMaxValue(kind, TypeCodeOf(params, kind)))
                throw EParamRangeError(RangeErrorText(params, static_cast<std::uint16_t>(tag)));
        }
        return ParamCommandHandler(type, args, response, tag, sender);
    });
}

// ":SOURce:EALarm:SUBRow": one bit of 16.
std::int32_t EaSubRow(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                      const TRemoteSender &sender)
{
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *channel) -> std::int32_t {
        // The parameter is a bit mask, whereas the remote value is a position from 1 to 16.
        const std::int64_t bits = params.GetIntValue(ID_SUB_ROW, 0);
        if (type == rcQuery) {
            CheckParamCount(args, 0);
            // The lowest set bit is reported: a mask of 16 answers 5, and a mask of 80 also
            // answers 5. An empty mask answers 1, because n keeps its starting value.
            int n = 1;
            for (int b = 0; b < 16; ++b)
                if ((bits >> b & 1) != 0) {
                    n = b + 1;
                    break;
                }
            response.push_back(std::to_string(n));
            return 0;
        }
        CheckParamCount(args, 1);
        const std::int64_t n = IntArg(args[0]);
        // The range check has to precede the shift below, since shifting by a negative count is
        // undefined.
        if (n < 1 || n > 16)
            throw EParamRangeError("Bit position is out of range");
        // The whole mask is replaced, so exactly one bit remains set afterwards. Position 5 stores
        // 16.
        params.SetIntValue(ID_SUB_ROW, std::int64_t{1} << (n - 1));
        return SendOtnGroup(*channel, SETID_ERROR_ALARM, params);
    });
}

std::string EaSubRowDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    return DecodeByQuery(header, tag, params, &EaSubRow);
}

// --- Port and clock -------------------------------------------------------------------

// ":ROUTe:MODE": the port mode, then the clock source tied to it; a changed
// clock sends every group again. The port mode the module took stays when a
// later group is refused.
std::int32_t RouteMode(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                       const TRemoteSender &sender)
{
    if (type != rcCommand)
        return ParamCommandHandler(type, args, response, tag, sender);
    // The mode goes first, and through ParamRow, so that the channel hears of the port change
    // before the clock is considered.
    const std::int32_t result = ParamRow(type, args, response, tag, sender);
    if (result != 0)
        return result;
    TParamMgr &params = *OtnRemoteParams(sender);
    TListParameter &clock = OtnParam<TListParameter>(params, ID_CLOCK_SOURCE);
    const std::int64_t mode = OtnParam<TListParameter>(params, ID_PORT_MODE).SelectedValue();
    // Starts from the current clock and changes it only on conflict. Loopback cannot keep the
    // received clock, through mode accepts no other, and any other mode leaves the choice alone.
    int wanted = clock.SelectedValue();
    if (mode == kPortLoopback && wanted == kClockReceived)
        wanted = kRemoteClockInternal;
    else if (mode == kPortThrough && wanted != kClockReceived)
        wanted = kClockReceived;
    // A clock that already suits the mode needs no further traffic, so the groups are not sent
    // again.
    if (wanted == clock.SelectedValue())
        return 0;
    clock.SelectValue(wanted);
    // Up to here the new clock exists only in the parameter set. It has to go out with the other
    // groups, hence true, where ClockSource passes false.
    return ResendAllSettings(*sender.Channel, params, true);
}

// ":SOURce:CLOCk": a clock that suits the port mode; a new one is sent and
// then every group but 42 again.
std::int32_t ClockSource(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                         const TRemoteSender &sender)
{
    if (type != rcCommand)
        return ParamCommandHandler(type, args, response, tag, sender);
    TParamMgr *params = OtnRemoteParams(sender);
    // This handler does not run inside RunOtnGuarded, so it must itself test for a sender without
    // parameters or channel before using either.
    if (params == nullptr || sender.Channel == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    CheckParamCount(args, 1);
    TListParameter &clock = OtnParam<TListParameter>(*params, ID_CLOCK_SOURCE);
    const int index = clock.FindMnemonic(args[0]);
    if (index < 0)
        return QV_SCPI_PARAMETER_ERROR;
    const int value = clock.ItemValue(index);
    const std::int64_t mode = OtnParam<TListParameter>(*params, ID_PORT_MODE).SelectedValue();
    // The same two combinations that RouteMode corrects are refused here: the port mode leads, and
    // a clock command does not change it. With through mode on, anything but the received clock
    // gives a system error.
    if ((mode == kPortLoopback && value == kClockReceived) ||
        (mode == kPortThrough && value != kClockReceived))
        return QV_SCPI_SYSTEM_ERROR;
    // Selecting the current clock again succeeds without sending anything, which avoids a full
    // resend.
    if (index == clock.SelectedIndex())
        return 0;
    const std::int32_t result = RestoreParamsOnFailure(
        *params, [&] { return ParamCommandHandler(type, args, response, tag, sender); });
    // The groups are sent again only after the new clock has been accepted; a refusal leaves
    // without touching them.
    if (result != 0)
        return result;
    // The handler call above has already dealt with the clock setting, so false leaves its group
    // out of the resend.
    return ResendAllSettings(*sender.Channel, *params, false);
}

// The frequency and payload offsets: the parameter, then the expected Cm(t)
// of the GMP mappings (group 41).
std::int32_t ClockOffset(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                         const TRemoteSender &sender)
{
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *channel) -> std::int32_t {
        // The offset is applied before the Cm(t) values are recalculated, so that they are worked
        // out from the new offset.
        const std::int32_t result = ParamCommandHandler(type, args, response, tag, sender);
        // The frequency offset row is registered in every mode, so the GMP layer has to be tested
        // here. Without that layer there is no expected Cm(t) to bring up to date.
        if (type != rcCommand || result != 0 || !GetValidLayers().Contains(mlGmp))
            return result;
        UpdateGmpCmParameters(params);
        // The reply is the result of this second send, so an error code may come back although the
        // offset itself was already accepted.
        return SendOtnGroup(*channel, SETID_GMP, params);
    });
}

// ":ROUTe:MODE:THRough:OVERwrite:RANGe".
std::int32_t OverwriteRange(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                            const TRemoteSender &sender)
{
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *channel) -> std::int32_t {
        TListParameter &kind = OtnParam<TListParameter>(params, ID_OVERWRITE_TYPE);
        if (type == rcQuery) {
            CheckParamCount(args, 0);
            response.push_back(kind.RemoteValue());
            // Row and column mean something only for the single-byte kind, so other kinds answer
            // with one field. Both are stored from 0 and reported from 1: stored 0 and 7 answer 1
            // and 8.
            if (kind.SelectedValue() == kOverwriteByte) {
                response.push_back(std::to_string(params.GetIntValue(ID_OVERWRITE_ROW, 0) + 1));
                response.push_back(std::to_string(params.GetIntValue(ID_OVERWRITE_COLUMN, 0) + 1));
            }
            return 0;
        }
        // The kind is not known yet, so one to three arguments pass at first. Once it has been
        // looked up, the count is narrowed to exactly three or exactly one.
        CheckParamCount(args, 1, 3);
        const int index = kind.FindMnemonic(args[0]);
        if (index < 0)
            return QV_SCPI_PARAMETER_ERROR;
        if (kind.ItemValue(index) == kOverwriteByte) {
            CheckParamCount(args, 3);
            const std::int64_t row = IntArg(args[1]);
            const std::int64_t col = IntArg(args[2]);
            // The bounds are tested before the casts and the look-up, so GetOhByte sees only
            // positions inside the 4 by 16 map. A position outside it becomes null and shares the
            // error with an unlabelled one.
            const TOhByteInfo *byte = row >= 1 && row <= 4 && col >= 1 && col <= 16
                                          ? GetOhByte(mlOtuH, static_cast<int>(row), static_cast<int>(col))
                                          : nullptr;
            if (byte == nullptr || byte->Label == nullptr)
                throw EParamRangeError("OH Overwrite: row/column no. is out of range");
            if (!byte->Flags.Contains(ofOverwrite))
                throw EParameterError("OH Overwrite: the specified position cannot be overwritten");
            // Written only once the position has passed every check, so a refused command keeps
            // the previous row, column and kind.
            params.SetIntValue(ID_OVERWRITE_ROW, row - 1);
            params.SetIntValue(ID_OVERWRITE_COLUMN, col - 1);
        } else {
            CheckParamCount(args, 1);
        }
        kind.SetSelectedIndex(index);
        const std::int32_t result = SendOtnGroup(*channel, SETID_PORT, params);
        // The channel is told about the port group only after the module has accepted it, as in
        // ParamRow.
        if (result == 0)
            channel->OnSettingChanged(static_cast<std::int32_t>(SETID_PORT), true);
        return result;
    });
}

std::string OverwriteRangeDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    return DecodeByQuery(header, tag, params, &OverwriteRange);
}

// --- Overhead presets ------------------------------------------------------------------

struct TOhTarget {
    std::uint16_t First; // the block's first parameter
    std::size_t Count;   // bytes
    // When set, First is the id of the whole overhead image and Count is 1. The caller then works
    // out the byte's place in the image from row and column.
    bool Single;         // one byte of the overhead image
};

// What a position of a layer's overhead map stands for.
TOhTarget OhTargetOf(bool high, const TOhByteInfo &byte, int row, int col)
{
    // Label is dereferenced without a test, so callers must first rule out positions that have
    // none.
    const TOhLabelInfo &label = *byte.Label;
    const std::uint16_t image = high ? ID_OH : ID_LO_OH;
    switch (label.Kind) {
    case olSM:
        // Only the first byte of the SM field stands for the 64-byte trace. The other SM bytes
        // fall through to the single-byte result, and PM works the same way.
        if (byte.Index == 0)
            return {high ? ID_SM_TTI : ID_LO_SM_TTI, 64, false};
        break;
    case olPM:
        if (byte.Index == 0)
            return {high ? ID_PM_TTI : ID_LO_PM_TTI, 64, false};
        break;
    case olTCM:
        // The trace blocks lie 8 ids apart, so TCM 3 starts at ID_TCM_TTI + 16. On the low-order
        // side, or with a number outside 1 to 6, the position is treated as one plain byte.
        if (byte.Index == 0 && high && label.TcmNo >= 1 && label.TcmNo <= 6)
            return {static_cast<std::uint16_t>(ID_TCM_TTI + 8 * (label.TcmNo - 1)), 64, false};
        break;
    case olFTFL:
        // The index is not examined for FTFL or PSI: every byte carrying these labels stands for
        // the whole 256-byte field.
        return {high ? ID_FTFL_FWD : ID_LO_FTFL_FWD, 256, false};
    case olPSI:
        return {high ? ID_PSI : ID_LO_PSI, 256, false};
    default:
        break;
    }
    (void)row;
    (void)col;
    return {image, 1, true};
}

// Shared by the query and the decoder so that both give the same text for a position: one byte for
// a plain position, the complete field for a trace, FTFL or PSI.
std::string OhPositionData(TParamMgr &params, bool high, const TOhByteInfo &byte, int row, int col)
{
    const TOhTarget target = OhTargetOf(high, byte, row, col);
    if (target.Single) {
        std::array<std::uint8_t, 64> image{};
        ReadParamBytes(params, target.First, image);
        // The image is laid out row by row with 16 columns, so row 2, column 3 is at offset 16 + 2
        // = 18.
        return BytesToHexParam(image, 1, static_cast<std::size_t>((row - 1) * 16 + (col - 1)));
    }
    std::vector<std::uint8_t> bytes(target.Count);
    ReadParamBytes(params, target.First, bytes);
    return BytesToHexParam(bytes, bytes.size(), 0);
}

// ":SOURce:OTN:OH" (tag 1280) and ":SOURce:OTN:OH:L" (tag 1424).
std::int32_t OhPreset(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                      const TRemoteSender &sender)
{
    // The tag selects the side. It decides the overhead map, the image id and the group sent, and
    // these have to stay matched.
    const bool high = tag == ID_OH;
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *channel) -> std::int32_t {
        // A query names only row and column; a command adds the data as a third argument.
        CheckParamCount(args, type == rcQuery ? 2 : 3);
        const std::int64_t row = IntArg(args[0]);
        const std::int64_t col = IntArg(args[1]);
        if (row < 1 || row > 4 || col < 1 || col > 16)
            return QV_SCPI_PARAMETER_ERROR;
        const int r = static_cast<int>(row);
        const int c = static_cast<int>(col);
        const TOhByteInfo *byte = GetOhByte(high ? mlOtuH : mlOduL, r, c);
        if (byte == nullptr || byte->Label == nullptr)
            return QV_SCPI_PARAMETER_ERROR;
        if (type == rcQuery) {
            response.push_back(OhPositionData(params, high, *byte, r, c));
            return 0;
        }
        // Only commands need the preset flag, so a labelled position that cannot be preset may
        // still be queried.
        if (!byte->Flags.Contains(ofPreset))
            throw EParameterError("The specified position cannot be overwritten.");
        const TOhTarget target = OhTargetOf(high, *byte, r, c);
        // Sized for the target, so one command can carry a single byte or a whole field of 64 or
        // 256 bytes.
        std::vector<std::uint8_t> data(target.Count, 0);
        HexParamToBytes(args[2], data, 0);
        const std::uint16_t image_id = high ? ID_OH : ID_LO_OH;
        std::array<std::uint8_t, 64> image{};
        ReadParamBytes(params, image_id, image);
        // The image byte is updated for both sorts of target. For a field it receives the field's
        // first byte, and the full data goes to the field's own parameters below.
        image[static_cast<std::size_t>((r - 1) * 16 + (c - 1))] = data[0];
        WriteParamBytes(params, image_id, image);
        if (!target.Single)
            WriteParamBytes(params, target.First, data);
        // Image and field belong to one update, so the group is sent once, after both have been
        // written.
        return SendOtnGroup(*channel, high ? SETID_OH_HO : SETID_OH_LO, params);
    });
}

// One line per presettable position in row-major order.
std::string OhPresetDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    // OhPreset demands a row and column even for a query, so this decoder walks the map itself
    // instead of going through DecodeByQuery.
    const bool high = tag == ID_OH;
    std::string text;
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 16; ++c) {
            const TOhByteInfo *byte = GetOhByte(high ? mlOtuH : mlOduL, r, c);
            // The label is tested before OhPositionData is called, because OhTargetOf dereferences
            // it.
            if (byte == nullptr || byte->Label == nullptr || !byte->Flags.Contains(ofPreset))
                continue;
            // The line break goes in front of every line but the first, so the text has no
            // trailing break and stays empty when nothing can be preset.
            if (!text.empty())
                text += "\r\n";
            text += header + " " + std::to_string(r) + "," + std::to_string(c) + "," +
                    OhPositionData(params, high, *byte, r, c);
        }
    return text;
}

// --- Trail trace and payload label -----------------------------------------------------

// The detector: "OFF" or the detection mnemonic (tag = its first id).
std::int32_t TimDetector(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                         const TRemoteSender &sender)
{
    // Each detector is a block of consecutive ids starting at the tag: the on switch, then the
    // detection mode. BuildRows places the two patterns at offsets 2 and 4 of the same block.
    const auto on_id = static_cast<std::uint16_t>(tag);
    const auto detection_id = static_cast<std::uint16_t>(tag + 1);
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *channel) -> std::int32_t {
        TListParameter &detection = OtnParam<TListParameter>(params, detection_id);
        if (type == rcQuery) {
            CheckParamCount(args, 0);
            // OFF hides the detection mode without erasing it, as the mode has its own parameter.
            response.push_back(params.GetIntValue(on_id, 0) == 0 ? std::string("OFF")
                                                                 : detection.RemoteValue());
            return 0;
        }
        CheckParamCount(args, 1);
        // Switching off touches only the switch. Any other word is taken as a detection mnemonic
        // and also switches the detector on.
        if (SameText(args[0], "OFF")) {
            params.SetIntValue(on_id, 0);
        } else {
            detection.SetRemoteValue(args[0]);
            params.SetIntValue(on_id, 1);
        }
        return SendOtnGroup(*channel, SETID_TIM_PLM, params);
    });
}

std::string TimDetectorDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    return DecodeByQuery(header, tag, params, &TimDetector);
}

// The expected SAPI or DAPI (tag = its first id): 16 bytes.
std::int32_t TimPattern(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                        const TRemoteSender &sender)
{
    // The same code serves SAPI and DAPI, for every layer, because the tag already points at the
    // first id of the right pattern.
    const auto first = static_cast<std::uint16_t>(tag);
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *channel) -> std::int32_t {
        // Begins as 16 zero bytes, and the whole array is written back, so nothing of the previous
        // pattern is read into the new one.
        std::array<std::uint8_t, 16> bytes{};
        if (type == rcQuery) {
            CheckParamCount(args, 0);
            ReadParamBytes(params, first, bytes);
            response.push_back(BytesToHexParam(bytes, bytes.size(), 0));
            return 0;
        }
        CheckParamCount(args, 1);
        HexParamToBytes(args[0], bytes, 0);
        WriteParamBytes(params, first, bytes);
        return SendOtnGroup(*channel, SETID_TIM_PLM, params);
    });
}

std::string TimPatternDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    return DecodeByQuery(header, tag, params, &TimPattern);
}

// The detection value under which the stored pattern applies. Under any other value the query
// answers with the layer's default.
constexpr int kPlmManual = 1;

// ":SENSe:PLM:PATTern" (1609) and ":SENSe:PLM:L:PATTern" (1611).
std::int32_t PlmPattern(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                        const TRemoteSender &sender)
{
    const auto pattern_id = static_cast<std::uint16_t>(tag);
    // The detection parameter sits directly before its pattern parameter, for the high-order and
    // the low-order pair alike. Renumbering one id without the other would break both directions.
    const auto detection_id = static_cast<std::uint16_t>(tag - 1);
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *channel) -> std::int32_t {
        TListParameter &detection = OtnParam<TListParameter>(params, detection_id);
        if (type == rcQuery) {
            CheckParamCount(args, 0);
            // Reports the pattern actually in force: the stored one in manual mode, otherwise the
            // default PSI byte of the layer, which the pattern id identifies.
            const std::int64_t value = detection.SelectedValue() == kPlmManual
                                           ? params.GetIntValue(pattern_id, 0)
                                           : GetDefaultPsi0Value(static_cast<std::uint8_t>(
                                                 pattern_id == ID_HO_PLM_PATTERN ? mlOtuH : mlOduL));
            response.push_back(IntToParamStr(1, 2, value));
            return 0;
        }
        CheckParamCount(args, 1);
        const std::int64_t value = IntArg(args[0]);
        // The pattern is a single byte, so 255 is the largest value accepted.
        if (value < 0 || value > 255)
            return QV_SCPI_PARAMETER_ERROR;
        // Writing a pattern implies manual mode. Without this step the next query would still
        // answer with the default and not the value just set.
        detection.SelectValue(kPlmManual);
        params.SetIntValue(pattern_id, value);
        return SendOtnGroup(*channel, SETID_TIM_PLM, params);
    });
}

std::string PlmPatternDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    return DecodeByQuery(header, tag, params, &PlmPattern);
}

// --- Tributary ports and slots -----------------------------------------------------------

std::span<const int> MainSlots(const TChAssignInfo &info)
{
    // The count depends on the current mode, so it is clamped to the array size to keep the view
    // inside MainTs. The span only points into info, which must outlive it.
    return std::span<const int>(info.MainTs.data(),
                                static_cast<std::size_t>(std::clamp(GetTsCount(), 0, kTsListSize)));
}

// Exactly TsCount slot numbers 1..80, none twice, as 0-based slots; false otherwise.
bool ReadSlotArgs(const Args &args, TTsNoArray &slots)
{
    // The count must match exactly, so the loop below cannot run past the slots expected for the
    // mode.
    CheckParamCount(args, GetTsCount());
    slots.fill(0);
    TTsSet seen{};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::int64_t n = IntArg(args[i]);
        // The range is tested first so that seen is never indexed outside its bounds. Arguments 3
        // and 7 give slots 2 and 6, while 3 and 3 are refused at the second one.
        if (n < 1 || n > kTsSlotCount || seen[static_cast<std::size_t>(n - 1)])
            return false;
        seen[static_cast<std::size_t>(n - 1)] = true;
        slots[i] = static_cast<int>(n - 1);
    }
    return true;
}

// The map rebuilt for `tp` on `slots`, checked and stored; 3920 := 0, group 37.
std::int32_t StoreTxMap(TChannel &channel, TParamMgr &params, int tp, std::span<const int> slots)
{
    // The port number is checked before it is used to build the map. TxMainTs passes a stored
    // number here, not one that it has just checked.
    if (!IsValidTpNo(tp))
        return QV_SCPI_PARAMETER_ERROR;
    TChAssignInfo info;
    info.MainTp = tp;
    std::copy(slots.begin(), slots.end(), info.MainTs.begin());
    // The map is built and checked in a local object, so an assignment that fails the check leaves
    // the stored one as it was.
    FillTsMap(tp, slots, info.ChNoMap);
    if (!IsValidTsMap(info.ChNoMap))
        return QV_SCPI_PARAMETER_ERROR;
    WriteTxTsAssignment(params, info);
    params.SetIntValue(ID_COMBINATION, 0);
    return SendOtnGroup(channel, SETID_TP_TS, params);
}

// ":SOURce:ODTU:MAIN:TP".
std::int32_t TxMainTp(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                      const TRemoteSender &sender)
{
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *channel) -> std::int32_t {
        if (type == rcQuery) {
            CheckParamCount(args, 0);
            // Ports are stored from 0 and numbered from 1 on the remote side.
            response.push_back(std::to_string(params.GetIntValue(ID_TX_MAIN_TP, 0) + 1));
            return 0;
        }
        CheckParamCount(args, 1);
        const std::int64_t n = IntArg(args[0]);
        TChAssignInfo info;
        // A map that does not read gives no slots to rebuild on.
        if (!ReadTxTsAssignment(params, info) || n < 1 || n > GetTpCount())
            return QV_SCPI_PARAMETER_ERROR;
        // Changes the port and keeps the slots, whereas TxMainTs keeps the port and changes the
        // slots. Both go through StoreTxMap so that the map is rebuilt and checked either way.
        return StoreTxMap(*channel, params, static_cast<int>(n - 1), MainSlots(info));
    });
}

std::string TxMainTpDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    return DecodeByQuery(header, tag, params, &TxMainTp);
}

// ":SOURce:ODTU:MAIN:TS".
std::int32_t TxMainTs(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                      const TRemoteSender &sender)
{
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *channel) -> std::int32_t {
        if (type == rcQuery) {
            CheckParamCount(args, 0);
            TChAssignInfo info;
            // A stored map that cannot be read has no meaningful slot list, so the query fails
            // instead of answering with an empty one.
            if (!ReadTxTsAssignment(params, info))
                return QV_SCPI_SYSTEM_ERROR;
            for (int ts : MainSlots(info))
                response.push_back(std::to_string(ts + 1));
            return 0;
        }
        TTsNoArray slots{};
        if (!ReadSlotArgs(args, slots))
            return QV_SCPI_PARAMETER_ERROR;
        // The current port is kept, and only the slots given in the command are new.
        const auto tp = static_cast<int>(params.GetIntValue(ID_TX_MAIN_TP, 0));
        return StoreTxMap(*channel, params, tp,
                          std::span<const int>(slots.data(), static_cast<std::size_t>(GetTsCount())));
    });
}

std::string TxMainTsDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    return DecodeByQuery(header, tag, params, &TxMainTs);
}

// The mode decides which number a detection reply carries: ID_RX_AUTO_TP for the port mode,
// ID_RX_TS for the slot mode, and none for manual.
constexpr int kRxAutoTp = 0;
constexpr int kRxAutoTs = 1;
constexpr int kRxManual = 2;

// A keyword followed directly by a decimal number: the number, -1 when the
// text is not that.
std::int64_t KeywordNumber(const std::string &text, const char *keyword)
{
    const std::string k = keyword;
    // The text must be longer than the keyword, so TP alone gives -1. The keyword is compared with
    // SameText, and TP12 gives 12.
    if (text.size() <= k.size() || !SameText(text.substr(0, k.size()), k))
        return -1;
    std::int64_t n = 0;
    for (std::size_t i = k.size(); i < text.size(); ++i) {
        // One character that is not a digit rejects the whole text. The limit is tested before the
        // multiplication, so n can never exceed about a million and a long run of digits cannot
        // overflow it.
        if (text[i] < '0' || text[i] > '9' || n > 100000)
            return -1;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

// ":SENSe:ODTU:MAIN:DETect".
std::int32_t RxDetect(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                      const TRemoteSender &sender)
{
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *channel) -> std::int32_t {
        TListParameter &mode = OtnParam<TListParameter>(params, ID_RX_MODE);
        if (type == rcQuery) {
            CheckParamCount(args, 0);
            switch (mode.SelectedValue()) {
            case kRxAutoTp:
                response.push_back("TP" + std::to_string(params.GetIntValue(ID_RX_AUTO_TP, 0) + 1));
                break;
            case kRxAutoTs:
                response.push_back("TS" + std::to_string(params.GetIntValue(ID_RX_TS, 0) + 1));
                break;
            default:
                response.push_back(mode.RemoteValue());
                break;
            }
            return 0;
        }
        CheckParamCount(args, 1);
        // A number outside its range fails the condition and falls through to the next test, so
        // TP0 ends as a parameter error. The lists and ids are changed only inside a matching
        // branch.
        if (const std::int64_t tp = KeywordNumber(args[0], "TP"); tp >= 1 && tp <= GetTpCount()) {
            mode.SelectValue(kRxAutoTp);
            params.SetIntValue(ID_RX_AUTO_TP, tp - 1);
        } else if (const std::int64_t ts = KeywordNumber(args[0], "TS"); ts >= 1 && ts <= kTsSlotCount) {
            mode.SelectValue(kRxAutoTs);
            params.SetIntValue(ID_RX_TS, ts - 1);
        } else if (MatchMnemonic("MANUAL", args[0])) {
            mode.SelectValue(kRxManual);
        } else {
            return QV_SCPI_PARAMETER_ERROR;
        }
        params.SetIntValue(ID_COMBINATION, 0);
        return SendOtnGroup(*channel, SETID_TP_TS, params);
    });
}

std::string RxDetectDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    return DecodeByQuery(header, tag, params, &RxDetect);
}

// ":SENSe:ODTU:MAIN:TS".
std::int32_t RxMainTs(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                      const TRemoteSender &sender)
{
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *channel) -> std::int32_t {
        TChAssignInfo info;
        if (type == rcQuery) {
            CheckParamCount(args, 0);
            if (!ReadRxTsAssignment(params, info))
                return QV_SCPI_SYSTEM_ERROR;
            // Sorts the local copy, so a query puts its reply in order without rearranging the
            // stored assignment.
            SortTsList(info.MainTs);
            for (int ts : MainSlots(info))
                response.push_back(std::to_string(ts + 1));
            return 0;
        }
        TTsNoArray slots{};
        // The stored assignment is read first so that its other fields are carried over when it is
        // written back with new slots. If it cannot be read, the command is refused before any
        // change.
        if (!ReadSlotArgs(args, slots) || !ReadRxTsAssignment(params, info))
            return QV_SCPI_PARAMETER_ERROR;
        info.MainTs = slots;
        WriteRxTsAssignment(params, info);
        params.SetIntValue(ID_COMBINATION, 0);
        return SendOtnGroup(*channel, SETID_TP_TS, params);
    });
}

std::string RxMainTsDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    return DecodeByQuery(header, tag, params, &RxMainTs);
}

// --- APS and delay ---------------------------------------------------------------------------

std::int32_t ApsTrigger(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                        const TRemoteSender &sender)
{
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *channel) -> std::int32_t {
        TListParameter &start = OtnParam<TListParameter>(params, ID_APS_START_TRIGGER);
        TListParameter &stop = OtnParam<TListParameter>(params, ID_APS_STOP_TRIGGER);
        if (type == rcQuery) {
            CheckParamCount(args, 0);
            response.push_back(start.RemoteValue());
            response.push_back(stop.RemoteValue());
            return 0;
        }
        CheckParamCount(args, 2);
        const int a = start.FindMnemonic(args[0]);
        const int b = stop.FindMnemonic(args[1]);
        // Both triggers are looked up before either is set, so a bad second argument cannot leave
        // the first one changed.
        if (a < 0 || b < 0)
            return QV_SCPI_PARAMETER_ERROR;
        start.SetSelectedIndex(a);
        stop.SetSelectedIndex(b);
        // The hooked send is used so that the channel is notified both before and after the APS
        // group goes out.
        return SendOtnGroupHooked(*channel, SETID_APS, params);
    });
}

std::string ApsTriggerDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    return DecodeByQuery(header, tag, params, &ApsTrigger);
}

std::int32_t ApsErrorFree(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                          const TRemoteSender &sender)
{
    return RunOtnGuarded(type, sender, [&](TParamMgr &, TChannel *channel) -> std::int32_t {
        if (type != rcCommand)
            return ParamCommandHandler(type, args, response, tag, sender);
        CheckParamCount(args, 1);
        // The accepted periods are this fixed list and not a range: 200 passes, 250 is refused.
        static constexpr std::array<std::int64_t, 12> kPeriods = {1,   10,  100, 200, 300, 400,
                                                                  500, 600, 700, 800, 900, 1000};
        if (std::find(kPeriods.begin(), kPeriods.end(), IntArg(args[0])) == kPeriods.end())
            return QV_SCPI_PARAMETER_ERROR;
        // ParamCommandHandler takes the place of SendOtnGroup here, so the two notifications that
        // SendOtnGroupHooked would make are written out around it. The closing one is made for an
        // error code as well as for success.
        channel->OnSettingChanged(static_cast<std::int32_t>(SETID_APS), false);
        const std::int32_t result = ParamCommandHandler(type, args, response, tag, sender);
        channel->OnSettingChanged(static_cast<std::int32_t>(SETID_APS), true);
        return result;
    });
}

constexpr int kDelaySingle = 0;

// ":CALCulate:DELay:STARt": Single timing first, then the common start.
std::int32_t DelayStart(TRemoteCommandType type, const Args &args, Replies &, std::int32_t,
                        const TRemoteSender &sender)
{
    // The timing the module took stays when the start fails.
    const std::int32_t result =
        RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *channel) -> std::int32_t {
            CheckParamCount(args, 0);
            TListParameter &timing = OtnParam<TListParameter>(params, ID_DELAY_TIMING);
            // Already Single means nothing has to be sent before the start.
            if (timing.SelectedValue() == kDelaySingle)
                return 0;
            timing.SelectValue(kDelaySingle);
            return SendOtnGroup(*channel, SETID_DELAY, params);
        });
    // The measurement starts only when the timing is in place. A refused timing returns its own
    // code and the start is not attempted.
    return result != 0 ? result : ExecuteStartStop(*sender.Channel, mfDelay, true);
}

// --- GFP -------------------------------------------------------------------------------------

std::int32_t GfpValue(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                      const TRemoteSender &sender)
{
    const auto id = static_cast<std::uint16_t>(tag);
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *channel) -> std::int32_t {
        if (type == rcQuery) {
            CheckParamCount(args, 0);
            // The width follows the GFP header fields: PTI has 3 bits and UPI has 8.
            response.push_back(IntToParamStr(2, id == ID_GFP_PTI ? 3 : 8, params.GetIntValue(id, 0)));
            return 0;
        }
        CheckParamCount(args, 1);
        params.SetIntValue(id, IntArg(args[0]));
        return SendOtnGroup(*channel, SETID_GFP, params);
    });
}

std::string GfpValueDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    return DecodeByQuery(header, tag, params, &GfpValue);
}

// --- The table ---------------------------------------------------------------------------------

constexpr TRemoteCommandTypes kBoth = kRemoteBoth;
constexpr TRemoteCommandTypes kQuery = kRemoteQuery;
constexpr TRemoteCommandTypes kCommand = kRemoteCommand;

// Keeps the condition beside the row, because a TRemoteCommandRow does not carry it. It is
// evaluated later, when rows are picked for a mode.
struct TOtnRow {
    TRemoteCommandRow Row;
    TOtnCondition Cond;
};

std::vector<TOtnRow> BuildRows()
{
    // :SOURce:TPATtern:TYPE and :WORD occur twice with different ids, once for PRBS and once for
    // Ethernet clients. The two conditions exclude each other, so a mode gets at most one of each
    // pair. The :SENSe:TPATtern rows share their ids with the :SOURce ones and have no decoder.
    std::vector<TOtnRow> rows = {
        {{":SOURce:TPATtern:TYPE", kBoth, ID_PAYLOAD_DATA, &ParamRow, &ParamDecoder}, ocPrbs},
        {{":SOURce:TPATtern:WORD", kBoth, ID_PAYLOAD_WORD16, &ParamRow, &ParamDecoder}, ocPrbs},
        {{":SOURce:TPATtern:INVert", kBoth, ID_PAYLOAD_INVERT, &ParamRow, &ParamDecoder}, ocPrbs},
        {{":SENSe:TPATtern:TYPE", kBoth, ID_PAYLOAD_DATA, &ParamRow, nullptr}, ocPrbs},
        {{":SENSe:TPATtern:WORD", kBoth, ID_PAYLOAD_WORD16, &ParamRow, nullptr}, ocPrbs},
        {{":SENSe:TPATtern:INVert", kBoth, ID_PAYLOAD_INVERT, &ParamRow, nullptr}, ocPrbs},
        {{":SOURce:EALarm:LANE", kBoth, ID_ERROR_LANE, &ParamRow, &ParamDecoder}, ocAlways},
        {{":SOURce:EALarm:BIT", kBoth, ID_ERROR_POSITION, &ParamRow, &ParamDecoder}, ocAlways},
        {{":SOURce:EALarm:FAS:EXCLude", kBoth, ID_EXCLUDE_FAS, &ParamRow, &ParamDecoder}, ocAlways},
        {{":CALCulate:COUNter:ETHer:OVERsize", kBoth, ID_OVERSIZE, &ParamRow, &ParamDecoder}, ocEthernet},
        {{":ROUTe:MODE:THRough:TYPE", kBoth, ID_THROUGH_TYPE, &ParamRow, &ParamDecoder}, ocAlways},
        {{":ROUTe:ETHer:NEGotiation:AUTO", kBoth, ID_AUTO_NEGOTIATION, &ParamRow, &ParamDecoder}, ocGbE},
        {{":SOURce:OTN:FEC", kBoth, ID_GFEC_ENCODE, &ParamRow, &ParamDecoder}, ocAlways},
        {{":SENSe:OTN:FEC", kBoth, ID_GFEC_DECODE, &ParamRow, &ParamDecoder}, ocNot100GbE},
        {{":SOURce:STReam:HEADer:ETHer:SA", kBoth, ID_SOURCE_MAC, &ParamRow, &ParamDecoder}, ocEthernet},
        {{":SOURce:STReam:HEADer:ETHer:DA", kBoth, ID_DESTINATION_MAC, &ParamRow, &ParamDecoder}, ocEthernet},
        {{":SOURce:STReam:HEADer:ETHer:TYPE", kBoth, ID_ETHERNET_TYPE, &ParamRow, &ParamDecoder}, ocEthernet},
        {{":SOURce:TPATtern:TYPE", kBoth, ID_TEST_PATTERN, &ParamRow, &ParamDecoder}, ocEthernet},
        {{":SOURce:TPATtern:WORD", kBoth, ID_TEST_PATTERN_WORD16, &ParamRow, &ParamDecoder}, ocEthernet},
        {{":SOURce:STReam:ERRor:TYPE", kBoth, ID_STREAM_ERROR_INSERTION, &ParamRow, &ParamDecoder},
         ocEthernet},
        {{":SOURce:STReam:DURation:FRAMes", kBoth, ID_FRAME_COUNT, &ParamRow, &ParamDecoder}, ocEthernet},
        {{":SOURce:STReam:DURation:REPeat:COUNt", kBoth, ID_FRAME_COUNT, &ParamRow, nullptr}, ocEthernet},
        {{":SOURce:STReam:CONTrol:TYPE", kBoth, ID_STREAM_CONTROL_TYPE, &ParamRow, &ParamDecoder},
         ocEthernet},
        {{":SOURce:ODTU:DUMMy:PATTern", kBoth, ID_TS_DUMMY, &ParamRow, &ParamDecoder}, ocOdtu},
        {{":SOURce:GFP:CSF:REPLacement", kBoth, ID_CSF_REPLACEMENT, &ParamRow, &ParamDecoder}, ocGfpT},
        {{":CALCulate:MONitor:OTU:COLumn", kBoth, ID_FRAME_MONITOR_COLUMN, &ParamRow, nullptr}, ocAlways},
        {{":CALCulate:MONitor:OTU:TYPE", kBoth, ID_DATA_MONITOR_TYPE, &ParamRow, nullptr}, ocAlways},

        {{":SOURce:SKEW:NS", kQuery, 0, &ethernet::SkewNs, nullptr}, ocAlways},
        {{":SOURce:EALarm:TYPE", kBoth, ID_ERROR_TYPE, &EaType, &EaTypeDecoder}, ocAlways},
        {{":SOURce:EALarm:TIMing:TYPE", kBoth, ID_ERROR_TIMING, &EaType, &EaTypeDecoder}, ocAlways},
        {{":SOURce:EALarm:TIMing:RATE", kBoth, ID_ERROR_RATE, &EaRate, &EaRateDecoder}, ocAlways},
        {{":SOURce:EALarm:TIMing:ERRor", kBoth, ID_TIMING_ALT_ERROR, &EaTiming, &ParamDecoder}, ocAlways},
        {{":SOURce:EALarm:TIMing:NORMal", kBoth, ID_TIMING_ALT_NORMAL, &EaTiming, &ParamDecoder}, ocAlways},
        {{":SOURce:EALarm:TIMing:BURSt", kBoth, ID_TIMING_BURST, &EaTiming, &ParamDecoder}, ocAlways},
        {{":SOURce:EALarm:SUBRow", kBoth, ID_SUB_ROW, &EaSubRow, &EaSubRowDecoder}, ocAlways},
        {{":ROUTe:MODE", kBoth, ID_PORT_MODE, &RouteMode, &ParamDecoder}, ocAlways},
        {{":SOURce:CLOCk", kBoth, ID_CLOCK_SOURCE, &ClockSource, &ParamDecoder}, ocAlways},
        {{":ROUTe:MODE:THRough:OVERwrite:RANGe", kBoth, ID_OVERWRITE_TYPE, &OverwriteRange,
          &OverwriteRangeDecoder},
         ocAlways},
        {{":SOURce:OTN:OH", kBoth, ID_OH, &OhPreset, &OhPresetDecoder}, ocAlways},
        {{":SOURce:OTN:OH:L", kBoth, ID_LO_OH, &OhPreset, &OhPresetDecoder}, ocOduL},
    };
    struct TTim {
        const char *Name;
        std::uint16_t First;
        TOtnCondition Cond;
    };
    // TCM blocks are 8 ids apart, the same spacing as the trace blocks in OhTargetOf. The order of
    // the entries matters, since the header store below is indexed in parallel.
    const std::array<TTim, 9> tims = {{{"SM", ID_SM_TIM, ocAlways},
                                       {"PM", ID_PM_TIM, ocAlways},
                                       {"TCM1", ID_TCM_TIM, ocAlways},
                                       {"TCM2", ID_TCM_TIM + 8, ocAlways},
                                       {"TCM3", ID_TCM_TIM + 16, ocAlways},
                                       {"TCM4", ID_TCM_TIM + 24, ocAlways},
                                       {"TCM5", ID_TCM_TIM + 32, ocAlways},
                                       {"TCM6", ID_TCM_TIM + 40, ocAlways},
                                       {"PM:L", ID_LO_PM_TIM, ocOduL}}};
    // The headers must outlive the table: kept in one static store.
    static const std::vector<std::string> tim_headers = [&] {
        // Produces three headers per entry in the order detector, SAPI, DAPI. Entry i therefore
        // owns positions 3i to 3i + 2: TCM1 is entry 2 and uses 6, 7 and 8.
        std::vector<std::string> h;
        for (const TTim &t : tims)
            for (const char *tail : {"", ":PATTern:SAPI", ":PATTern:DAPI"})
                h.push_back(std::string(":SENSe:TIM:") + t.Name + tail);
        return h;
    }();
    for (std::size_t i = 0; i < tims.size(); ++i) {
        const TTim &t = tims[i];
        // The rows hold bare c_str() pointers. They stay valid because the store is const and
        // static, so its strings are neither moved nor freed while the table is in use.
        rows.push_back(
            {{tim_headers[3 * i].c_str(), kBoth, t.First, &TimDetector, &TimDetectorDecoder}, t.Cond});
        rows.push_back(
            {{tim_headers[3 * i + 1].c_str(), kBoth, t.First + 2, &TimPattern, &TimPatternDecoder}, t.Cond});
        rows.push_back(
            {{tim_headers[3 * i + 2].c_str(), kBoth, t.First + 4, &TimPattern, &TimPatternDecoder}, t.Cond});
    }
    const std::vector<TOtnRow> rest = {
        {{":SENSe:PLM:PATTern", kBoth, ID_HO_PLM_PATTERN, &PlmPattern, &PlmPatternDecoder}, ocAlways},
        {{":SENSe:PLM:L:PATTern", kBoth, ID_LO_PLM_PATTERN, &PlmPattern, &PlmPatternDecoder}, ocOduL},
        {{":SOURce:ODTU:MAIN:TP", kBoth, ID_TX_MAIN_TP, &TxMainTp, &TxMainTpDecoder}, ocOdtu},
        {{":SOURce:ODTU:MAIN:TS", kBoth, ID_TX_TS, &TxMainTs, &TxMainTsDecoder}, ocOdtu},
        {{":SENSe:ODTU:MAIN:DETect", kBoth, ID_RX_MODE, &RxDetect, &RxDetectDecoder}, ocOdtu},
        {{":SENSe:ODTU:MAIN:TS", kBoth, ID_RX_TS, &RxMainTs, &RxMainTsDecoder}, ocOdtu},
        {{":CALCulate:APS:TRIGger", kBoth, ID_APS_START_TRIGGER, &ApsTrigger, &ApsTriggerDecoder}, ocAlways},
        {{":CALCulate:APS:ERRor:FREE", kBoth, ID_APS_ERROR_FREE, &ApsErrorFree, &ParamDecoder}, ocAlways},
        {{":CALCulate:DELay:STARt", kCommand, static_cast<std::int32_t>(mfDelay), &DelayStart, nullptr},
         ocAlways},
        {{":SOURce:GFP:PTI", kBoth, ID_GFP_PTI, &GfpValue, &GfpValueDecoder}, ocGfpT},
        {{":SOURce:GFP:UPI", kBoth, ID_GFP_UPI, &GfpValue, &GfpValueDecoder}, ocGfpT},
        {{":SOURce:CLOCk:PAYLoad:OFFSet", kBoth, ID_PAYLOAD_OFFSET_HIGH, &ClockOffset, &ParamDecoder}, ocGmp},
        {{":SOURce:CLOCk:PAYLoad:OFFSet:L", kBoth, ID_PAYLOAD_OFFSET_LOW, &ClockOffset, &ParamDecoder},
         ocGmpL},
        {{":SOURce:CLOCk:FREQuency:OFFSet", kBoth, ID_FREQUENCY_OFFSET, &ClockOffset, &ParamDecoder},
         ocAlways},
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    // Capture rows bring their own handlers and are offered in every mode, while the stream rows
    // further down are tied to an Ethernet client.
    for (const TRemoteCommandRow &row : OtnCaptureCommandRows())
        rows.push_back({row, ocAlways});
    rows.push_back({{":SOURce:MAPPing", kBoth, 0, &ethernet::Mapping, nullptr}, ocAlways});
    rows.push_back({{":SENSe:MAPPing", kBoth, 0, &ethernet::Mapping, nullptr}, ocAlways});
    for (const TRemoteCommandRow &row : OtnStreamCommandRows())
        rows.push_back({row, ocEthernet});
    return rows;
}

const std::vector<TOtnRow> &Rows()
{
    // Built once, on first use, and never changed afterwards, so the reference can be kept and the
    // header pointers in the rows remain good.
    static const std::vector<TOtnRow> rows = BuildRows();
    return rows;
}

} // namespace

bool OtnConditionHolds(TOtnCondition cond, int mode)
{
    // The answer depends only on the mode passed in and not on the layers currently active, so
    // rows can be chosen for a mode before it is in effect.
    const TLayerModel model = LayerModelOf(mode);
    const TMappingClientType client = model.ClientType;
    const bool ethernet = client == mc100GbE || client == mc10GbE || client == mc1GbE;
    switch (cond) {
    case ocAlways:
        return true;
    case ocPrbs:
        return client == mcPRBS;
    case ocEthernet:
        return ethernet;
    case ocGbE:
        return client == mc1GbE;
    case ocNot100GbE:
        return client != mc100GbE;
    case ocOdtu:
        return model.ValidLayers.Contains(mlOdtu);
    case ocGfpT:
        return model.ValidLayers.Contains(mlGfpT);
    case ocOduL:
        return model.ValidLayers.Contains(mlOduL);
    case ocGmp:
        return model.ValidLayers.Contains(mlGmp);
    case ocGmpL:
        return model.ValidLayers.Contains(mlGmpL);
    }
    // Reached only for a value outside the listed conditions; such a row is left out.
    return false;
}

// A parameter set given by the sender takes precedence over the channel's own. The result is null
// when the sender has neither, which ClockSource tests for.
TParamMgr *OtnRemoteParams(const TRemoteSender &sender)
{
    if (sender.Params != nullptr)
        return sender.Params;
    return sender.Channel != nullptr ? &sender.Channel->Parameters() : nullptr;
}

// Reduces both ways of failing, a false return and a thrown EParameterError, to one system error
// code. Other exceptions pass through to the caller.
std::int32_t SendOtnGroup(TChannel &channel, std::uint32_t group, TParamMgr &params)
{
    try {
        return channel.SendParameters(group, params, true) ? 0 : QV_SCPI_SYSTEM_ERROR;
    } catch (const EParameterError &) {
        return QV_SCPI_SYSTEM_ERROR;
    }
}

// The channel is notified with false before the send and with true after it. The second call is
// made after a refused send too, because SendOtnGroup turns that refusal into a code.
std::int32_t SendOtnGroupHooked(TChannel &channel, std::uint32_t group, TParamMgr &params)
{
    channel.OnSettingChanged(static_cast<std::int32_t>(group), false);
    const std::int32_t result = SendOtnGroup(channel, group, params);
    channel.OnSettingChanged(static_cast<std::int32_t>(group), true);
    return result;
}

// Copies the matching rows in table order.
std::vector<TRemoteCommandRow> OtnRemoteCommandRows(int mode)
{
    std::vector<TRemoteCommandRow> rows;
    for (const TOtnRow &row : Rows())
        if (OtnConditionHolds(row.Cond, mode))
            rows.push_back(row.Row);
    return rows;
}

// No condition is applied, so a header that exists in a PRBS and an Ethernet version appears
// twice. The header alone does not identify a row in this list.
std::vector<TRemoteCommandRow> AllOtnRemoteCommandRows()
{
    std::vector<TRemoteCommandRow> rows;
    for (const TOtnRow &row : Rows())
        rows.push_back(row.Row);
    return rows;
}

void RegisterOtnRemoteCommands(TAppRemote &remote, int mode)
{
    // Clearing first drops the commands of the previous mode, so rows whose condition no longer
    // holds do not stay registered. The method can therefore be called again whenever the mode
    // changes.
    remote.Clear();
    RegisterCommonCommands(remote, mode);
    AddMeasFunctionCommands(remote, mfAPS, ":CALCulate:APS", true, true);
    AddMeasFunctionCommands(remote, mfDelay, ":CALCulate:DELay", true, true);
    const std::vector<TRemoteCommandRow> rows = OtnRemoteCommandRows(mode);
    RegisterCommandTable(remote, rows);
}

} // namespace otn
