// The stream commands of an OTN channel with an Ethernet client: duration,
// frame sizes and the gap, every change sent with group 32 and the gaps
// kept at or above the gap minimum of the frame size.
#include "otn/app/OtnParams.h"
#include "otn/app/RemoteCommands.h"
#include "otn/engine/CalcOTN.h"

#include "framework/Channel.h"
#include "framework/ParamConv.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"

#include <algorithm>
#include <cmath>

namespace otn
{

using namespace framework;

namespace
{

using Args = std::vector<std::string>;
using Replies = std::vector<std::string>;

// The value of ID_FRAME_SIZE_TYPE at which GapMinimum looks at the upper frame size instead of the
// fixed one.
constexpr int kFrameSizeRandom = 1;
constexpr std::int64_t kDurationFrames = 1;

// The gap minimum of the frame size in use.
int GapMinimum(TParamMgr &params)
{
    // With random sizes the largest frame decides, because ClientMinGapBytes never falls as frames
    // grow; a gap that suits the largest frame suits the shorter ones too.
    const bool random = params.GetIntValue(ID_FRAME_SIZE_TYPE, 0) == kFrameSizeRandom;
    return ClientMinGapBytes(
        static_cast<int>(params.GetIntValue(random ? ID_FRAME_SIZE_MAX : ID_FRAME_SIZE_VALUE, 64)));
}

// After a frame-size change: 28, 30 and 31 raised to the gap minimum
// (raising 28 clears 29).
void ApplyGapMinimum(TParamMgr &params)
{
    // The caller must have stored the new frame type or size already, since the minimum is read
    // back from the parameters.
    const std::int64_t min = GapMinimum(params);
    // Comparing the whole part is enough because the minimum is an integer. On 100GbE with frames
    // of 16001 bytes the minimum is 10, so a gap of 9 + 32768/65536 becomes exactly 10; keeping
    // the old fraction would give 10.5.
    if (params.GetIntValue(ID_GAP_INT, 0) < min) {
        params.SetIntValue(ID_GAP_INT, min);
        params.SetIntValue(ID_GAP_FRAC, 0);
    }
    // Raising each end on its own keeps them in order: 9 and 9 become 10 and 10, while 9 and 20
    // become 10 and 20.
    for (std::uint16_t id : {ID_GAP_MIN, ID_GAP_MAX})
        if (params.GetIntValue(id, 0) < min)
            params.SetIntValue(id, min);
}

std::int32_t DurationType(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                          const TRemoteSender &sender)
{
    // "REPEAT" is accepted as one more word for the frame-count type; every other word, and the
    // query, reaches the common handler unchanged.
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *) -> std::int32_t {
        if (type == rcCommand) {
            // The count is checked before args[0] is read, as the list may be empty.
            CheckParamCount(args, 1);
            if (SameText(args[0], "REPEAT")) {
                // The number is stored first so that RemoteValue can supply the word the common
                // handler knows for it. That handler then carries out the command as if this word
                // had been received.
                params.SetIntValue(ID_DURATION_TYPE, kDurationFrames);
                return ParamCommandHandler(type, {params.FindFromID(ID_DURATION_TYPE)->RemoteValue()},
                                           response, tag, sender);
            }
        }
        return ParamCommandHandler(type, args, response, tag, sender);
    });
}

std::int32_t FrameSize(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                       const TRemoteSender &sender)
{
    // Serves both the type row and the fixed-size row; the row's tag is the id of the parameter to
    // change.
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *channel) -> std::int32_t {
        if (type == rcQuery)
            return ParamCommandHandler(type, args, response, tag, sender);
        CheckParamCount(args, 1);
        // This has to come before ApplyGapMinimum, which works from the new type or size. Changing
        // the type alone can also move the minimum, as it switches between the fixed and the upper
        // size.
        params.FindFromID(static_cast<std::uint16_t>(tag))->SetRemoteValue(args[0]);
        ApplyGapMinimum(params);
        // The channel can be used without a test here: the guard turns away a command that has
        // none, and a query has already returned.
        return SendOtnGroup(*channel, SETID_STREAM, params);
    });
}

// Two integers in either order into `min_id` and `max_id`; the query replies both.
template <class Check>
std::int32_t PairCommand(TRemoteCommandType type, const Args &args, Replies &response, std::uint16_t min_id,
                         std::uint16_t max_id, const TRemoteSender &sender, Check &&check)
{
    // The `check` callable both tests and stores the ordered pair. A nonzero result from it ends
    // the command before anything is sent.
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *channel) -> std::int32_t {
        // A query may arrive with a null channel, so this branch must finish without touching it.
        if (type == rcQuery) {
            CheckParamCount(args, 0);
            response.push_back(std::to_string(params.GetIntValue(min_id, 0)));
            response.push_back(std::to_string(params.GetIntValue(max_id, 0)));
            return 0;
        }
        CheckParamCount(args, 2);
        const std::int64_t a = StrToIntParam(args[0]);
        const std::int64_t b = StrToIntParam(args[1]);
        // Ordering happens here, so "1518 64" and "64 1518" store the same range and `check` can
        // rely on min <= max.
        const std::int32_t checked = check(params, std::min(a, b), std::max(a, b));
        if (checked != 0)
            return checked;
        // Only a new frame range can shift the gap minimum; the gap range is held against that
        // minimum by its own check.
        if (min_id == ID_FRAME_SIZE_MIN)
            ApplyGapMinimum(params);
        return SendOtnGroup(*channel, SETID_STREAM, params);
    });
}

std::int32_t FrameSizeRange(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                            const TRemoteSender &sender)
{
    return PairCommand(type, args, response, ID_FRAME_SIZE_MIN, ID_FRAME_SIZE_MAX, sender,
                       [](TParamMgr &params, std::int64_t min, std::int64_t max) -> std::int32_t {
                           // OtnParam throws when the id is missing or of another kind, which ends
                           // the command before the group is sent.
                           OtnParam<TIntParameter>(params, ID_FRAME_SIZE_MIN).SetValue(min);
                           OtnParam<TIntParameter>(params, ID_FRAME_SIZE_MAX).SetValue(max);
                           return 0;
                       });
}

std::int32_t GapRange(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                      const TRemoteSender &sender)
{
    return PairCommand(
        type, args, response, ID_GAP_MIN, ID_GAP_MAX, sender,
        [](TParamMgr &params, std::int64_t min, std::int64_t max) -> std::int32_t {
            // Testing the smaller end covers both, since max is not below min.
            if (min < GapMinimum(params))
                return QV_SCPI_PARAMETER_ERROR;
            TIntParameter &gap_max = OtnParam<TIntParameter>(params, ID_GAP_MAX);
            // Both ends are cut to the upper limit of ID_GAP_MAX, not refused. With a limit of L,
            // a request for L+5 and L+9 stores L and L, so the order still holds.
            OtnParam<TIntParameter>(params, ID_GAP_MIN).SetValue(std::min(min, gap_max.MaxValue()));
            gap_max.SetValue(std::min(max, gap_max.MaxValue()));
            return 0;
        });
}

std::int32_t GapValue(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                      const TRemoteSender &sender)
{
    return RunOtnGuarded(type, sender, [&](TParamMgr &params, TChannel *channel) -> std::int32_t {
        if (type == rcQuery) {
            CheckParamCount(args, 0);
            // The gap is kept as whole bytes plus a fraction in 1/65536 byte: 9 and 32768 read
            // back as 9.5.
            const double gap = static_cast<double>(params.GetIntValue(ID_GAP_INT, 0)) +
                               static_cast<double>(params.GetIntValue(ID_GAP_FRAC, 0)) / 65536.0;
            response.push_back(RealToParamStr(0, 5, gap));
            return 0;
        }
        CheckParamCount(args, 1);
        const double gap = StrToRealParam(args[0]);
        // Written as a negated "inside" test so that NaN, which fails every comparison, is refused
        // too; converting it to an integer below would be undefined.
        if (!(gap >= GapMinimum(params) && gap <= static_cast<double>(ClientMaxGapBytes())))
            throw EParamRangeError("Gap size is out of range");
        const double whole = std::floor(gap);
        params.SetIntValue(ID_GAP_INT, static_cast<std::int64_t>(whole));
        // The cast truncates, so the fraction stays below 65536 and never carries into the whole
        // part. For 9.3 it stores 9 and 19660, which the query computes as about 9.29999.
        params.SetIntValue(ID_GAP_FRAC, static_cast<std::int64_t>((gap - whole) * 65536.0));
        return SendOtnGroup(*channel, SETID_STREAM, params);
    });
}

std::string DecodeRange(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    // The range handlers ignore their tag, so the handler itself must be chosen here. This relies
    // on each range row being registered with the id of its lower end.
    return DecodeByQuery(header, tag, params, tag == ID_FRAME_SIZE_MIN ? &FrameSizeRange : &GapRange);
}

std::string DecodeGap(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    return DecodeByQuery(header, tag, params, &GapValue);
}

} // namespace

std::vector<TRemoteCommandRow> OtnStreamCommandRows()
{
    // The tag has two uses: DurationType and FrameSize act on the parameter it names, while the
    // range and gap handlers have their ids built in and leave it to the decoders.
    return {
        {":SOURce:STReam:DURation:TYPE", kRemoteBoth, ID_DURATION_TYPE, &DurationType, &ParamDecoder},
        {":SOURce:STReam:FSIZe:TYPE", kRemoteBoth, ID_FRAME_SIZE_TYPE, &FrameSize, &ParamDecoder},
        {":SOURce:STReam:FSIZe:VALue", kRemoteBoth, ID_FRAME_SIZE_VALUE, &FrameSize, &ParamDecoder},
        {":SOURce:STReam:FSIZe:RANGe", kRemoteBoth, ID_FRAME_SIZE_MIN, &FrameSizeRange, &DecodeRange},
        {":SOURce:STReam:CONTrol:VALue", kRemoteBoth, ID_GAP_INT, &GapValue, &DecodeGap},
        {":SOURce:STReam:CONTrol:RANGe", kRemoteBoth, ID_GAP_MIN, &GapRange, &DecodeRange},
    };
}

} // namespace otn
