/*
 * Carries out the remote commands common to the startup modes and turns settings back into command
 * text. RegisterCommonCommands ties each header to a handler and a tag, some also to a decoder; a
 * handler checks the sender and argument count, works on the parameters and answers 0 or a QV_SCPI
 * code, while exceptions pass through to the caller. LaneMapping, SkewType, Transceiver and
 * ParamCommandHandler change the model and send the group inside RestoreOnFailure, so a refused
 * change is taken back. Decoders run without a window and have just a parameter set to read from.
 */
#include "framework/CommonRemote.h"

#include "ManagerCalls.h"
#include "framework/AppBase.h"
#include "framework/Channel.h"
#include "framework/CommControl.h"
#include "framework/CommDef.h"
#include "framework/CommonParams.h"
#include "framework/MeasControl.h"
#include "framework/MeasData.h"
#include "framework/ParamConv.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"

#include "port/message.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace framework
{

namespace
{

using Args = std::vector<std::string>;
using Replies = std::vector<std::string>;

// Mnemonic, timing and interval in seconds. A log condition must match both timing and interval to
// have a mnemonic: periodic with 60 is E1MIN, periodic with 5 has none.
constexpr std::array<TLogTimingRow, 4> kLogTimings{{
    {"E1S", ltPeriodic, 1},
    {"E10S", ltPeriodic, 10},
    {"E1MIN", ltPeriodic, 60},
    {"ERROR", ltError, 1},
}};

// These four ids are rows of group 13 in the set table, which is how DebugWrite can send them as
// kGroupRegister.
constexpr std::uint16_t ID_DEBUG_ADDRESS = 243;
constexpr std::uint16_t ID_DEBUG_LENGTH = 244;
constexpr std::uint16_t ID_DEBUG_OFFSET = 245;
constexpr std::uint16_t ID_DEBUG_VALUE = 246;
constexpr std::int64_t kDebugDefaultAddress = 0x200000;
// Addresses are checked against this limit as 64-bit numbers, so the later cast to 32 bits loses
// nothing.
constexpr std::int64_t kMaxAddress = std::numeric_limits<std::uint32_t>::max();

constexpr std::uint32_t kGroupTransceiver = 12;
constexpr std::uint32_t kGroupRegister = 13;
constexpr std::uint32_t kGroupLaneMapping = 15;
constexpr std::uint32_t kLastGroup = 53;
// ResendAllSettings leaves this group out unless asked for it; ClockSource does not ask.
constexpr std::uint32_t kGroupNotResent = 42;

constexpr std::uint16_t kMdioDataItem = 1;
constexpr std::uint16_t kDebugDataItem = 2;

// A parameter set given by the sender goes before that of its window. DecodeByQuery relies on
// this, passing a set and no window. The result is null when the sender has neither.
TParamMgr *ParamsOf(const TRemoteSender &sender)
{
    if (sender.Params != nullptr)
        return sender.Params;
    return sender.Channel != nullptr ? &sender.Channel->Parameters() : nullptr;
}

// The startup mode the parameters were made for.
int ModeOf(const TParamMgr &params)
{
    if (const auto *p = dynamic_cast<const TListParameter *>(params.FindFromID(ID_STARTUP_MODE)))
        return p->SelectedIndex();
    // Reached only for a set without the startup mode list; with no application object either,
    // mode 0 is assumed.
    return AppInstance != nullptr ? AppInstance->StartupMode : 0;
}

// Gives null for an unknown id as well as for a parameter of another type, so one test covers
// both.
template <class P> P *Find(TParamMgr &params, std::uint16_t id)
{
    return dynamic_cast<P *>(params.FindFromID(id));
}

// The values (binary images) and flags of the parameters a command changes.
class TParamImages
{
  public:
    // Has to run before the change, since it records the present value and flags. The pointer is
    // borrowed: the parameter must live until Restore is done with it. Null is ignored, so
    // optional parameters can be passed without a test.
    void Add(TParameter *p)
    {
        if (p == nullptr)
            return;
        TMemoryStream image;
        p->WriteBinary(image);
        FSaved.push_back({p, p->Flags(), image.Bytes()});
    }
    void Add(TParamMgr &params, std::initializer_list<std::uint16_t> ids)
    {
        for (std::uint16_t id : ids)
            Add(params.FindFromID(id));
    }
    // Puts back the model only. Nothing is sent, so packets the module accepted before the failure
    // stay in effect there.
    void Restore() const
    {
        for (const TSaved &saved : FSaved) {
            TMemoryStream image(saved.Bytes);
            saved.Param->ReadBinary(image);
            saved.Param->SetFlags(saved.Flags);
        }
    }

  private:
    struct TSaved {
        TParameter *Param;
        TParamFlags Flags;
        std::vector<std::uint8_t> Bytes;
    };
    std::vector<TSaved> FSaved;
};

// Runs a command's `body`: when it fails (a result other than 0, or an
// exception, passed on) the parameters in `images` are put back, so a value
// the module refused, or half of a refused change, does not stay in the
// model for later queries and sends.
template <class Body> std::int32_t RestoreOnFailure(const TParamImages &images, Body &&body)
{
    std::int32_t result = 0;
    try {
        result = body();
    } catch (...) {
        // Catches everything, because a text that does not convert must undo the change just as a
        // refused send does.
        images.Restore();
        throw;
    }
    if (result != 0)
        images.Restore();
    return result;
}

// Sends one setting group of `params` to the window's module: 0, or -310
// when the module refused it.
std::int32_t SendGroup(TChannel &channel, std::uint32_t group, const TParamMgr &params)
{
    // A refused write arrives here as EParameterError and becomes a result code, which
    // RestoreOnFailure treats as failure. Other exceptions go on to the caller.
    try {
        return channel.CommControl().SendParameters(group, params, nullptr) ? 0 : QV_SCPI_SYSTEM_ERROR;
    } catch (const EParameterError &) {
        return QV_SCPI_SYSTEM_ERROR;
    }
}

// A parameter that belongs to no group has nothing to send, and that counts as success. The window
// is tested first, so a sender without one is refused even for such a parameter.
std::int32_t SendGroupOf(const TRemoteSender &sender, std::uint16_t id, const TParamMgr &params)
{
    if (sender.Channel == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    const std::int64_t group = FindSetID(id);
    if (group < 0)
        return 0;
    return SendGroup(*sender.Channel, static_cast<std::uint32_t>(group), params);
}

// The number is returned even if it lies outside the limits, so ok must be tested before the value
// is used or narrowed.
std::int64_t IntArg(const std::string &text, std::int64_t min, std::int64_t max, bool &ok)
{
    const std::int64_t v = StrToIntParam(text);
    ok = v >= min && v <= max;
    return v;
}

// ---- Lane mapping and skew ---------------------------------------------------------

std::int32_t LaneMapping(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                         const TRemoteSender &sender)
{
    TParamMgr *params = ParamsOf(sender);
    if (params == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    // The number of markers follows the mode, 4 or 20, and a command has to give all of them at
    // once.
    const int lanes = GetLaneCount(ModeOf(*params));
    if (type == rcQuery) {
        CheckParamCount(args, 0);
        // One reply for each lane, in lane order, which is also the order the command takes them
        // in.
        for (int n = 0; n < lanes; ++n) {
            const TParameter *p = params->FindFromID(static_cast<std::uint16_t>(ID_LANE_MARKER + n));
            if (p == nullptr)
                return QV_SCPI_COMMAND_HEADER_ERROR;
            response.push_back(p->RemoteValue());
        }
        return 0;
    }
    if (type != rcCommand)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    CheckParamCount(args, lanes);
    // All arguments are converted and checked before the model is touched, so an error in the last
    // one changes nothing.
    std::vector<std::int64_t> markers;
    for (const std::string &a : args) {
        bool ok = false;
        markers.push_back(IntArg(a, 0, lanes - 1, ok));
        if (!ok)
            return QV_SCPI_PARAMETER_ERROR;
    }
    // Collecting the images also proves that each marker exists, before the first one is written.
    TParamImages images;
    for (int n = 0; n < lanes; ++n) {
        TParameter *marker = params->FindFromID(static_cast<std::uint16_t>(ID_LANE_MARKER + n));
        if (marker == nullptr)
            return QV_SCPI_COMMAND_HEADER_ERROR;
        images.Add(marker);
    }
    images.Add(*params, {ID_ALLOW_OVERLAP});
    return RestoreOnFailure(images, [&]() -> std::int32_t {
        for (int n = 0; n < lanes; ++n)
            params->SetIntValue(static_cast<std::uint16_t>(ID_LANE_MARKER + n),
                                markers[static_cast<std::size_t>(n)]);
        // The range check lets the same marker appear twice, as in 0,0,1,2 for four lanes.
        // Allowing overlap is switched on with the command so that the model agrees with such a
        // mapping.
        if (auto *overlap = Find<TBoolParameter>(*params, ID_ALLOW_OVERLAP))
            overlap->SetBoolValue(true);
        // A sender with parameters but no window can query, but a command ends here and the
        // markers go back.
        if (sender.Channel == nullptr)
            return QV_SCPI_COMMAND_HEADER_ERROR;
        return SendGroup(*sender.Channel, kGroupLaneMapping, *params);
    });
}

std::string LaneMappingDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    return DecodeByQuery(header, tag, params, &LaneMapping);
}

// Without a skew type parameter the answer is 0, which GetMaxSkew treats like the other types that
// are not 1.
int SkewTypeValue(TParamMgr &params)
{
    const auto *type = Find<TListParameter>(params, ID_SKEW_TYPE);
    return type != nullptr ? type->SelectedValue() : 0;
}

// Changing the type resets the lane and cuts the skew to the new limit. In mode 0, a skew of 6000
// under type 1 becomes 4224 when a type with another value is chosen. Queries go straight to the
// general handler.
std::int32_t SkewType(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                      const TRemoteSender &sender)
{
    TParamMgr *params = ParamsOf(sender);
    if (type != rcCommand || params == nullptr)
        return ParamCommandHandler(type, args, response, tag, sender);
    CheckParamCount(args, 1);
    auto *skewType = Find<TListParameter>(*params, ID_SKEW_TYPE);
    if (skewType == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    // The lane and the skew follow a new type, and go back with it.
    TParamImages images;
    // The type itself is not listed, because ParamCommandHandler saves and restores its own
    // parameter.
    images.Add(*params, {ID_SKEW_LANE, ID_SKEW});
    return RestoreOnFailure(images, [&] {
        const int index = skewType->FindMnemonic(args[0]);
        // A mnemonic that is not in the list, or the type already selected, leaves lane and skew
        // alone; the general handler then deals with the argument.
        if (index >= 0 && index != skewType->SelectedIndex()) {
            if (TParameter *lane = params->FindFromID(ID_SKEW_LANE))
                lane->Reset();
            if (auto *skew = Find<TIntParameter>(*params, ID_SKEW))
                skew->SetValue(std::min<std::int64_t>(
                    skew->Value(), GetMaxSkew(ModeOf(*params), skewType->ItemValue(index))));
        }
        // Comes last because it sends the group: lane and skew must have their new values by then.
        return ParamCommandHandler(type, args, response, tag, sender);
    });
}

// The lane parameter has to know the current skew type before its text is read or written. Call
// this ahead of such an access, as SkewLane and SkewLaneDecoder do.
void FollowSkewType(TParamMgr &params)
{
    if (auto *lane = Find<TLaneNoParameter>(params, ID_SKEW_LANE))
        lane->SetLaneType(SkewTypeValue(params));
}

std::int32_t SkewLane(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                      const TRemoteSender &sender)
{
    if (TParamMgr *params = ParamsOf(sender))
        FollowSkewType(*params);
    return ParamCommandHandler(type, args, response, tag, sender);
}

std::string SkewLaneDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    FollowSkewType(params);
    return ParamDecoder(header, tag, params);
}

std::int32_t SkewBits(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                      const TRemoteSender &sender)
{
    TParamMgr *params = ParamsOf(sender);
    if (type == rcCommand && params != nullptr) {
        CheckParamCount(args, 1);
        // The parameter's own maximum is the full range, so the limit of the current type has to
        // be checked here. In mode 1, for example, the parameter takes up to 64000, but types
        // other than 1 are held to 32000.
        if (StrToIntParam(args[0]) > GetMaxSkew(ModeOf(*params), SkewTypeValue(*params)))
            return QV_SCPI_PARAMETER_ERROR;
    }
    return ParamCommandHandler(type, args, response, tag, sender);
}

// ---- Clock ---------------------------------------------------------------------------

TMeasFunctions AllFunctions()
{
    // A measurement function that is missing from this list is not passed to StartStop by
    // StopAndResetAll.
    return {mfCounter, mfStream, mfErrAlarm, mfCapture, mfOptTx, mfDelay,
            mfAPS,     mfREPLY,  mfGARP,     mfResolve, mfPing};
}

// Stops the functions before clearing the results, so that nothing still running adds to what was
// just reset.
void StopAndResetAll(TChannel &channel)
{
    TMeasControl &meas = channel.MeasControl();
    meas.StartStop(AllFunctions(), false, false);
    meas.ResetAll(true);
}

// A new clock source means more than one changed parameter: the other settings are sent again, and
// measurements are stopped and reset. Queries take the general path without any of this.
std::int32_t ClockSource(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                         const TRemoteSender &sender)
{
    if (type != rcCommand)
        return ParamCommandHandler(type, args, response, tag, sender);
    TParamMgr *params = ParamsOf(sender);
    if (params == nullptr || sender.Channel == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    CheckParamCount(args, 1);
    auto *clock = Find<TListParameter>(*params, static_cast<std::uint16_t>(tag));
    if (clock == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    // Choosing the source that is already active answers success at once, so running measurements
    // are not interrupted.
    if (clock->FindMnemonic(args[0]) == clock->SelectedIndex())
        return 0;
    const std::int32_t result = ParamCommandHandler(type, args, response, tag, sender);
    if (result != 0) {
        // Measurements are stopped and reset on a refused change too, and the caller gets the
        // original error code.
        StopAndResetAll(*sender.Channel);
        return result;
    }
    // Sends group after group, then stops and resets by itself, so StopAndResetAll is not called
    // here a second time.
    return ResendAllSettings(*sender.Channel, *params, false);
}

// ---- Register access ---------------------------------------------------------------------

std::int32_t MdioWrite(TRemoteCommandType, const Args &args, Replies &, std::int32_t,
                       const TRemoteSender &sender)
{
    if (sender.Channel == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    CheckParamCount(args, 2);
    // The command works on a set of its own, so the window's model keeps its values. Sending the
    // register group from this set includes only the items found in it; the group's other rows are
    // skipped.
    TParamMgr set(true);
    CreateMdioParameters(set);
    set.SetIntValue(ID_MDIO_ADDRESS, StrToIntParam(args[0]));
    set.SetIntValue(ID_MDIO_VALUE, StrToIntParam(args[1]));
    return SendGroup(*sender.Channel, kGroupRegister, set);
}

std::int32_t MdioRead(TRemoteCommandType, const Args &args, Replies &response, std::int32_t,
                      const TRemoteSender &sender)
{
    if (sender.Channel == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    CheckParamCount(args, 1);
    bool ok = false;
    const std::int64_t address = IntArg(args[0], 0, kMaxAddress, ok);
    if (!ok)
        return QV_SCPI_PARAMETER_ERROR;
    std::uint32_t value = 0;
    // The value arrives in host order, as ReadDataEx32 has converted it.
    if (!sender.Channel->CommControl().ReadDataEx32(kMdioDataItem, static_cast<std::uint32_t>(address),
                                                    value))
        return QV_SCPI_SYSTEM_ERROR;
    response.push_back(IntToParamStr(1, 4, value));
    return 0;
}

std::int32_t DebugRead(TRemoteCommandType, const Args &args, Replies &response, std::int32_t,
                       const TRemoteSender &sender)
{
    if (sender.Channel == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    // The address is optional here. Without one, the read uses the address that DebugWrite also
    // has as its default.
    std::int64_t address = kDebugDefaultAddress;
    if (CheckParamCount(args, 0, 1) == 1) {
        bool ok = false;
        address = IntArg(args[0], 0, kMaxAddress, ok);
        if (!ok)
            return QV_SCPI_PARAMETER_ERROR;
    }
    std::uint32_t value = 0;
    if (!sender.Channel->CommControl().ReadDataEx32(kDebugDataItem, static_cast<std::uint32_t>(address),
                                                    value))
        return QV_SCPI_SYSTEM_ERROR;
    response.push_back(std::to_string(value));
    return 0;
}

std::int32_t DebugWrite(TRemoteCommandType, const Args &args, Replies &, std::int32_t,
                        const TRemoteSender &sender)
{
    if (sender.Channel == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    CheckParamCount(args, 2);
    // Address and value come from the arguments, while length 32 and offset 0 are sent at their
    // defaults. Like MdioWrite, this leaves the window's model alone.
    TParamMgr set(true);
    set.Add(std::make_unique<TIntParameter>(ID_DEBUG_ADDRESS, "Address", kDebugDefaultAddress, 0, kMaxAddress,
                                            fpHex, 8, 0));
    set.Add(std::make_unique<TIntParameter>(ID_DEBUG_LENGTH, "Length", 32, 1, 64, fpDecimal, 8, 0));
    set.Add(std::make_unique<TIntParameter>(ID_DEBUG_OFFSET, "Offset", 0, 0, 63, fpDecimal, 8, 0));
    set.Add(std::make_unique<TIntParameter>(ID_DEBUG_VALUE, "Value", 0, 0, kMaxAddress, fpDecimal, 8, 0));
    set.SetIntValue(ID_DEBUG_ADDRESS, StrToIntParam(args[0]));
    set.SetIntValue(ID_DEBUG_VALUE, StrToIntParam(args[1]));
    return SendGroup(*sender.Channel, kGroupRegister, set);
}

// ---- Transceiver lanes -------------------------------------------------------------------

std::int32_t Transceiver(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t kind,
                         const TRemoteSender &sender)
{
    TParamMgr *params = ParamsOf(sender);
    if (params == nullptr || (type != rcCommand && type != rcQuery))
        return QV_SCPI_COMMAND_HEADER_ERROR;
    if (args.empty())
        return QV_SCPI_PARAMETER_ERROR;
    // Only the low byte of the number selects the lane, in the check and in the id below: -1
    // becomes 255 and is refused, 258 means lane 2. The check keeps the lane within the 4 or 10
    // physical lanes for which parameters are created.
    const std::int64_t lane = StrToIntParam(args[0]);
    if ((lane & 0xFF) >= GetPhysicalLaneCount(ModeOf(*params)))
        return QV_SCPI_PARAMETER_ERROR;
    TParameter *p = params->FindFromID(TransceiverParamID(static_cast<int>(lane & 0xFF), kind));
    if (p == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    if (type == rcQuery) {
        CheckParamCount(args, 1);
        response.push_back(p->RemoteValue());
        return 0;
    }
    CheckParamCount(args, 2);
    // The saved image of the lane includes its flags, so a refused command also brings back the
    // pfNoSet cleared further down.
    TParamImages images;
    images.Add(p);
    images.Add(*params, {TrackingParamID(kind)});
    return RestoreOnFailure(images, [&]() -> std::int32_t {
        p->SetRemoteValue(args[1]);
        // The lane parameters are made unsent until their dialog first shows
        // them; a lane set here must reach the module with its group as well.
        p->SetFlags(static_cast<TParamFlags>(p->Flags() & ~pfNoSet));
        // One lane now has a value of its own, so tracking for the kind is turned off. That is a
        // change to the model; the tracking parameter is created with pfNoSet and is not sent.
        if (auto *tracking = Find<TBoolParameter>(*params, TrackingParamID(kind)))
            tracking->SetBoolValue(false);
        if (sender.Channel == nullptr)
            return QV_SCPI_COMMAND_HEADER_ERROR;
        // The send covers the whole group, so lanes that were set by earlier commands go out again
        // with this one, while lanes still flagged pfNoSet are left out.
        return SendGroup(*sender.Channel, kGroupTransceiver, *params);
    });
}

// Writes one command line for each lane of a kind, given the id of any lane; the lane found in the
// tag is not used further, only the kind.
std::string TransceiverDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    int lane0 = 0;
    int kind = 0;
    if (!DecodeTransceiverParamID(static_cast<std::uint16_t>(tag), lane0, kind))
        return {};
    std::string text;
    for (int n = 0;; ++n) {
        const std::uint16_t id = TransceiverParamID(n, kind);
        int lane = 0;
        int k = 0;
        // Ends the loop once the computed id no longer decodes to the same lane and kind. For kind
        // 0 that is n = 10: 256 + 40 = 296 lies past its last id, 292, and belongs to no other
        // kind.
        if (!DecodeTransceiverParamID(id, lane, k) || k != kind || lane != n)
            break;
        const TParameter *p = params.FindFromID(id);
        // In the modes with four lanes, lanes 4 to 9 have valid ids but no parameter, so the loop
        // skips them rather than ending.
        if (p == nullptr)
            continue;
        if (!text.empty())
            text += "\r\n";
        text += header + " " + std::to_string(n) + "," + p->RemoteValue();
    }
    return text;
}

// ---- Optical output ------------------------------------------------------------------------

template <bool Start>
std::int32_t OpticalOutput(TRemoteCommandType, const Args &args, Replies &, std::int32_t,
                           const TRemoteSender &sender)
{
    if (sender.Channel == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    CheckParamCount(args, 0);
    // Goes directly to the measurement control, without the checks of ExecuteStartStop, so this
    // command does not answer with a settings conflict.
    sender.Channel->MeasControl().StartStop(mfOptTx, Start, true);
    return 0;
}

std::int32_t OpticalStatus(TRemoteCommandType, const Args &args, Replies &response, std::int32_t,
                           const TRemoteSender &sender)
{
    if (sender.Channel == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    CheckParamCount(args, 0);
    TMeasDataProvider *data = sender.Channel->MeasData();
    if (data == nullptr)
        return QV_SCPI_SYSTEM_ERROR;
    const TStatusValue value = data->GetCommonStatusValue(siOptTxOutput, 0, 0, false);
    response.emplace_back(IsStatusNormal(kCommonStatusItems[siOptTxOutput], value) ? "1" : "0");
    return 0;
}

// Serves commands without arguments, whose header is already the complete text.
std::string HeaderOnly(const std::string &header, std::int32_t, TParamMgr &)
{
    return header;
}

std::int32_t MemoryInitialize(TRemoteCommandType, const Args &args, Replies &, std::int32_t,
                              const TRemoteSender &sender)
{
    if (sender.Channel == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    CheckParamCount(args, 0);
    // Both steps are handed to the window as messages, initialization ahead of the end of startup,
    // and the reply does not report how they went.
    port::PostMessage(sender.Channel->Handle(), WM_APPIF_INITSETTINGS, 0, 0);
    port::PostMessage(sender.Channel->Handle(), WM_APPIF_STARTUPFINISHED, 0, 0);
    return 0;
}

// ---- Measurement functions and states ----------------------------------------------------------

template <bool Start>
std::int32_t StartStop(TRemoteCommandType, const Args &args, Replies &, std::int32_t func,
                       const TRemoteSender &sender)
{
    if (sender.Channel == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    CheckParamCount(args, 0);
    // The tag given at registration is the function's number, so one handler serves all functions
    // that are started this way.
    return ExecuteStartStop(*sender.Channel, static_cast<TMeasFunction>(func), Start);
}

// A query of the window without arguments and with one reply.
template <std::string (*Answer)(TChannel &channel, std::int32_t tag)>
std::int32_t FormQuery(TRemoteCommandType, const Args &args, Replies &response, std::int32_t tag,
                       const TRemoteSender &sender)
{
    if (sender.Channel == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    CheckParamCount(args, 0);
    response.push_back(Answer(*sender.Channel, tag));
    return 0;
}

std::string FunctionStatus(TChannel &channel, std::int32_t func)
{
    return BoolToParamStr(channel.MeasControl().IsStarted(static_cast<TMeasFunction>(func)));
}

// "1" once after an event of the function; the reading clears it.
std::string FunctionEvent(TChannel &channel, std::int32_t func)
{
    return BoolToParamStr(channel.MeasControl().EventOccured(static_cast<TMeasFunction>(func), true));
}

std::string StatusBit(TChannel &channel, std::int32_t bit)
{
    return channel.MeasControl().StatusBits().Contains(static_cast<TMeasStatusBit>(bit)) ? "1" : "0";
}

std::string ErrAlarmState(TChannel &channel, std::int32_t)
{
    const TMeasStatusBits bits = channel.MeasControl().StatusBits();
    // A present error or alarm wins over the history bit: with both set the answer is 1, and 2
    // means history alone.
    return bits.Contains(msErrAlarm) ? "1" : bits.Contains(msErrAlarmHistory) ? "2" : "0";
}

// The file-name part of the log's last file.
std::string LogFileName(TChannel &channel, std::int32_t)
{
    std::string path = channel.LogControl().FileName();
    if (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    const std::size_t cut = path.find_last_of("\\/");
    return QuoteParamStr(cut == std::string::npos ? path : path.substr(cut + 1));
}

// ---- Measurement log ----------------------------------------------------------------------------

// A setting of the next log condition: the query answers it, the command
// takes one argument.
template <std::string (*Get)(const TLogCondition &cond),
          std::int32_t (*Set)(TLogControl &log, TLogCondition &cond, const std::string &arg)>
std::int32_t NextLogSetting(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                            const TRemoteSender &sender)
{
    if (sender.Channel == nullptr || (type != rcCommand && type != rcQuery))
        return QV_SCPI_COMMAND_HEADER_ERROR;
    TLogControl &log = sender.Channel->LogControl();
    // This is a copy. A setter that changes it has to store it with SetCondition, or the change is
    // lost.
    TLogCondition cond = log.GetCondition(slNext);
    if (type == rcQuery) {
        CheckParamCount(args, 0);
        response.push_back(Get(cond));
        return 0;
    }
    CheckParamCount(args, 1);
    return Set(log, cond, args[0]);
}

std::string GetLogTiming(const TLogCondition &cond)
{
    const std::string mnemonic = LogTimingMnemonic(cond);
    // The dashes give the query an answer even if the condition has no row in the timing table.
    return mnemonic.empty() ? "-----" : mnemonic;
}

// Takes the row's timing and interval and restarts the log.
std::int32_t SetLogTiming(TLogControl &log, TLogCondition &cond, const std::string &arg)
{
    const auto row = std::find_if(kLogTimings.begin(), kLogTimings.end(),
                                  [&](const TLogTimingRow &r) { return MatchMnemonic(r.Mnemonic, arg); });
    if (row == kLogTimings.end())
        return QV_SCPI_PARAMETER_ERROR;
    cond.Timing = row->Timing;
    cond.Interval = row->Interval;
    // The condition is stored first, so that the notification and the restarted log find the new
    // timing.
    log.SetCondition(cond, slNext);
    log.NotifyChange();
    log.Restart();
    return 0;
}

std::string GetLogPrefix(const TLogCondition &cond)
{
    return QuoteParamStr(cond.FilePrefix);
}

// Only stored: the log takes it with its next file.
std::int32_t SetLogPrefix(TLogControl &log, TLogCondition &cond, const std::string &arg)
{
    // Works on a copy because IsValidFileNameText removes refused characters from its argument.
    // The shortened text is not used: a prefix such as run.1 is refused, since no optional
    // characters are allowed here.
    std::string prefix = arg;
    if (!IsValidFileNameText(prefix, 0))
        return QV_SCPI_PARAMETER_ERROR;
    cond.FilePrefix = prefix;
    log.SetCondition(cond, slNext);
    return 0;
}

// The loggable items of the data, in its item order.
std::vector<TItemQueryInfo> LogItems(TMeasDataProvider &data)
{
    std::vector<TItemQueryInfo> infos;
    data.EnumItemInfo(kAllMeasDataTypes, infos);
    // Removing in place keeps the remaining items in the order the data listed them.
    std::erase_if(infos, [](const TItemQueryInfo &i) { return i.Flags.Contains(ciNoLog); });
    return infos;
}

std::vector<std::string> EnabledLogMnemonics(TMeasDataProvider &data, const TLogControl &log)
{
    std::vector<std::string> names;
    for (const TItemQueryInfo &info : LogItems(data))
        if (log.IsItemEnabled(info.Info.DataType, info.ID))
            names.push_back(info.Mnemonic);
    return names;
}

// A command replaces the whole selection instead of adding to it. The query lists the enabled
// mnemonics, or OFF when there are none, and either answer has the form that the command accepts.
std::int32_t LogItem(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                     const TRemoteSender &sender)
{
    if (sender.Channel == nullptr || (type != rcCommand && type != rcQuery))
        return QV_SCPI_COMMAND_HEADER_ERROR;
    TMeasDataProvider *data = sender.Channel->MeasData();
    if (data == nullptr)
        return QV_SCPI_SYSTEM_ERROR;
    TLogControl &log = sender.Channel->LogControl();
    if (type == rcQuery) {
        CheckParamCount(args, 0);
        response = EnabledLogMnemonics(*data, log);
        if (response.empty())
            response.emplace_back("OFF");
        return 0;
    }
    if (args.empty())
        return QV_SCPI_PARAMETER_ERROR;
    // Names are looked up before the log is touched, so an unknown item, or one that cannot be
    // logged, leaves the old selection running.
    std::vector<TItemQueryInfo> chosen;
    // OFF has its meaning only as the sole argument; the list then stays empty and all items end
    // up disabled. Among other names it is looked up like an item.
    if (!(args.size() == 1 && SameText(args[0], "OFF"))) {
        for (const std::string &name : args) {
            TItemQueryInfo info;
            if (!data->QueryItemInfo(name, info, kAllMeasDataTypes) || info.Flags.Contains(ciNoLog))
                return QV_SCPI_PARAMETER_ERROR;
            chosen.push_back(info);
        }
    }
    // Disabling everything first is what makes the chosen list the complete selection; the restart
    // follows once it is in place.
    log.DisableItems();
    for (const TItemQueryInfo &info : chosen)
        log.EnableItem(info.Info.DataType, info.ID, true);
    log.Restart();
    return 0;
}

// ---- Measurement data --------------------------------------------------------------------------

std::int32_t CalculateData(TRemoteCommandType, const Args &args, Replies &response, std::int32_t,
                           const TRemoteSender &sender)
{
    if (sender.Channel == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    if (args.empty())
        return QV_SCPI_PARAMETER_ERROR;
    TMeasDataProvider *data = sender.Channel->MeasData();
    if (data == nullptr)
        return QV_SCPI_SYSTEM_ERROR;
    const auto *typeParam = Find<TListParameter>(sender.Channel->Parameters(), ID_COUNTER_DATA_TYPE);
    // Accumulated is the choice unless the parameter exists and its selected value is 0.
    const TCounterDataType counterType =
        typeParam == nullptr || typeParam->SelectedValue() != 0 ? cdAccumulated : cdCurrent;
    // Replies are gathered aside, so an unknown name late in the list does not leave half an
    // answer in response.
    Replies replies;
    for (const std::string &name : args) {
        TItemQueryInfo info;
        if (!data->QueryItemInfo(name, info, kAllMeasDataTypes))
            return QV_SCPI_PARAMETER_ERROR;
        // Applies to counters that do not offer the selected kind of count, current or
        // accumulated.
        const bool noData = info.Info.DataType == mdCounter &&
                            info.Flags.Contains(counterType == cdCurrent ? ciNoCurrent : ciNoAccum);
        // An item yields one reply per data lane, and items follow in the order asked: one with a
        // single value and one with 20 give 21 replies.
        for (std::int32_t lane = 0; lane < info.DataCount; ++lane) {
            TMeasItemValue value =
                data->QueryItemData(info.Info.DataType, info.ID, counterType, lane, 0, false);
            // The value loses its valid mark but still takes its place in the answer, so the
            // number of replies does not depend on the counter type.
            if (noData)
                value.Counter.Flags.Exclude(cvValid);
            replies.push_back(FormatItemForCsv(info.Info, value));
        }
    }
    response = std::move(replies);
    return 0;
}

// Delphi-style comma text: an entry with a blank, comma or quote is quoted.
std::string CommaText(const std::vector<std::string> &list)
{
    std::string text;
    for (const std::string &s : list) {
        if (!text.empty())
            text.push_back(',');
        text += s.find_first_of(" ,\"") == std::string::npos ? s : QuoteParamStr(s);
    }
    return text;
}

} // namespace

// ---- Registration helpers ---------------------------------------------------------------------

void AddRemoteSetting(TAppRemote &remote, const std::string &header, TRemoteDecodeType category,
                      TRemoteCommandTypes types, TRemoteDecodeHandler decoder, TRemoteCommandHandler handler,
                      std::int32_t tag)
{
    // Handler and decoder get the same tag here. A command that needs two different ones, like the
    // transceiver kinds, has to be registered in two calls.
    remote.Add(header, types, handler, tag);
    remote.AddDecoder(header, category, tag, decoder);
}

// The parameter id doubles as the tag, which is where ParamCommandHandler and ParamDecoder take it
// from.
void AddParamCommand(TAppRemote &remote, const std::string &header, std::uint16_t param_id,
                     TRemoteCommandTypes types)
{
    AddRemoteSetting(remote, header, rtSetting, types, &ParamDecoder, &ParamCommandHandler, param_id);
}

// Adds start, stop and status for a function, all with the function as tag. The event query and
// the decoders are optional.
void AddMeasFunctionCommands(TAppRemote &remote, TMeasFunction func, const std::string &header,
                             bool with_event, bool with_decoders)
{
    remote.Add(header + ":STARt", kRemoteCommand, &StartStop<true>, func);
    remote.Add(header + ":STOP", kRemoteCommand, &StartStop<false>, func);
    remote.Add(header + ":STATus", kRemoteQuery, &FormQuery<&FunctionStatus>, func);
    if (with_event)
        remote.Add(header + ":STARt:EVENt", kRemoteQuery, &FormQuery<&FunctionEvent>, func);
    if (with_decoders) {
        // Filed as operations rather than settings, with start and stop in separate categories.
        remote.AddDecoder(header + ":STARt", rtOpeStart, func, &HeaderOnly);
        remote.AddDecoder(header + ":STOP", rtOpeStop, func, &HeaderOnly);
    }
}

// The general handler for a command that sets or queries one parameter, found by the tag. Several
// special handlers do their extra work and then end here, so a change in its order of saving,
// setting and sending affects them too.
std::int32_t ParamCommandHandler(TRemoteCommandType cmdType, const std::vector<std::string> &params,
                                 std::vector<std::string> &response, std::int32_t tag,
                                 const TRemoteSender &sender)
{
    TParamMgr *set = ParamsOf(sender);
    TParameter *p = set != nullptr ? set->FindFromID(static_cast<std::uint16_t>(tag)) : nullptr;
    if (p == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    switch (cmdType) {
    case rcCommand: {
        CheckParamCount(params, 1);
        TParamImages images;
        // Saved before the new text is applied, since SetRemoteValue may already have changed the
        // parameter when the send is refused.
        images.Add(p);
        return RestoreOnFailure(images, [&] {
            p->SetRemoteValue(params[0]);
            // Sends the whole group of the parameter, not just this one item.
            return SendGroupOf(sender, p->ID(), *set);
        });
    }
    case rcQuery:
        CheckParamCount(params, 0);
        response.push_back(p->RemoteValue());
        return 0;
    }
    // Reached for command types other than the two handled above.
    return QV_SCPI_COMMAND_HEADER_ERROR;
}

// Gives an empty text when the parameter does not exist in this mode, so there is no line with a
// header alone.
std::string ParamDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    const TParameter *p = params.FindFromID(static_cast<std::uint16_t>(tag));
    return p != nullptr ? header + " " + p->RemoteValue() : std::string();
}

// Lets a query handler produce the text, so the answer's format is kept in one place. The handler
// gets a parameter set but no window, and so must be able to answer from parameters alone. A
// result other than 0, no replies, or a parameter or conversion error all give an empty text.
std::string DecodeByQuery(const std::string &header, std::int32_t tag, TParamMgr &params,
                          TRemoteCommandHandler handler)
{
    if (handler == nullptr)
        return {};
    Replies replies;
    try {
        if (handler(rcQuery, {}, replies, tag, TRemoteSender{nullptr, &params}) != 0 || replies.empty())
            return {};
    } catch (const EParameterError &) {
        return {};
    } catch (const EConvertError &) {
        return {};
    }
    return header + " " + JoinResponse(replies);
}

// Separates two kinds of refusal: a function that is absent or not enabled at the moment is a
// settings conflict, while one that was tried and failed is a system error.
std::int32_t ExecuteStartStop(TChannel &channel, TMeasFunction func, bool start)
{
    const TMeasOperation ope = start ? moStart : moStop;
    if (!channel.HasFunction(func, ope) || !channel.IsFunctionEnabled(func, ope))
        return QV_SCPI_SETTINGS_CONFLICT;
    return channel.ExecuteFunction(func, ope, true, nullptr) ? 0 : QV_SCPI_SYSTEM_ERROR;
}

std::span<const TLogTimingRow> LogTimingTable()
{
    return kLogTimings;
}

std::string LogTimingMnemonic(const TLogCondition &cond)
{
    for (const TLogTimingRow &row : kLogTimings)
        if (row.Timing == cond.Timing && row.Interval == cond.Interval)
            return row.Mnemonic;
    return {};
}

// Writes the next log condition as remote commands, with the same headers that
// RegisterCommonCommands registers. It does nothing unless operation logging is switched on and
// its notifier is bound.
void WriteLogSettingsToOpelog(TChannel &channel, TLogControl &log_control)
{
    if (AmIfIsOpelogEnabled == nullptr || AmIfIsOpelogEnabled() == 0 || AmIfNotifyOpelogCommand == nullptr)
        return;
    const TLogCondition cond = log_control.GetCondition(slNext);
    std::vector<std::string> lines;
    // A timing without a mnemonic is left out, because there is no argument the command would
    // accept for it.
    if (const std::string timing = LogTimingMnemonic(cond); !timing.empty())
        lines.push_back(":MMEMory:LOG:TIMing " + timing);
    lines.push_back(":MMEMory:LOG:PREFix " + QuoteParamStr(cond.FilePrefix));
    if (TMeasDataProvider *data = channel.MeasData()) {
        const std::vector<std::string> items = EnabledLogMnemonics(*data, log_control);
        // With no items enabled the line is dropped; no OFF is written.
        if (!items.empty())
            lines.push_back(":MMEMory:LOG:ITEM " + CommaText(items));
    }
    // The lines go out only after all of them are built, in the order timing, prefix, items.
    for (const std::string &line : lines)
        AmIfNotifyOpelogCommand(channel.Channel(), line.c_str());
}

// Both a test and a repair: on false, the refused characters have been removed from text. With
// allow 0, a*b.csv becomes abcsv. Quotes, angle brackets and the bar are refused whatever allow
// says, and an empty text passes.
bool IsValidFileNameText(std::string &text, unsigned allow)
{
    auto allowed = [allow](char c) {
        switch (c) {
        case '"':
        case '<':
        case '>':
        case '|':
            return false;
        case '*':
        case '?':
            return (allow & kFileNameAllowWildcard) != 0;
        case '.':
            return (allow & kFileNameAllowPeriod) != 0;
        case '/':
        // Drive colon and both slashes are allowed or refused together, by the one path flag.
        case ':':
        case '\\':
            return (allow & kFileNameAllowPath) != 0;
        default:
            return true;
        }
    };
    if (std::all_of(text.begin(), text.end(), allowed))
        return true;
    std::erase_if(text, [&](char c) { return !allowed(c); });
    return false;
}

// Sends the groups 0 to 53 in number order and stops at the first that fails, so later groups are
// then not sent. A group without matching parameters sends no packet and counts as success.
std::int32_t ResendAllSettings(TChannel &channel, const TParamMgr &params, bool with_clock_group)
{
    std::int32_t result = 0;
    for (std::uint32_t group = 0; group <= kLastGroup; ++group) {
        if (group == kGroupNotResent && !with_clock_group)
            continue;
        result = SendGroup(channel, group, params);
        if (result != 0)
            break;
    }
    // Runs after a failure as well, since some groups may have reached the module by then.
    StopAndResetAll(channel);
    return result;
}

// A row may lack a handler or a decoder; the part that is there is still registered. Decoders from
// such a table are filed as settings.
void RegisterCommandTable(TAppRemote &remote, std::span<const TRemoteCommandRow> rows)
{
    for (const TRemoteCommandRow &row : rows) {
        if (row.Handler != nullptr)
            remote.Add(row.Header, row.Types, row.Handler, row.Tag);
        if (row.Decoder != nullptr)
            remote.AddDecoder(row.Header, rtSetting, row.Tag, row.Decoder);
    }
}

TSavedParamValues::TSavedParamValues(TParamMgr &params)
{
    // The lower limit of 0 keeps a negative count from turning into an enormous size in the cast.
    FSaved.reserve(static_cast<std::size_t>(std::max(params.Count(), 0)));
    for (int i = 0; i < params.Count(); ++i)
        Save(*params[i]);
}

// The ids are read during construction only, so the span over the temporary list does not outlive
// it.
TSavedParamValues::TSavedParamValues(TParamMgr &params, std::initializer_list<std::uint16_t> ids)
    : TSavedParamValues(params, std::span<const std::uint16_t>(ids.begin(), ids.size()))
{
}

TSavedParamValues::TSavedParamValues(TParamMgr &params, std::span<const std::uint16_t> ids)
{
    FSaved.reserve(ids.size());
    for (std::uint16_t id : ids)
        if (TParameter *p = params.FindFromID(id))
            Save(*p);
}

// All images share one stream, and each entry notes where its own begins and how long it is: two
// 8-byte values give 0, 8 and 8, 8. Offsets are stored instead of pointers because the stream's
// memory may move as it grows.
void TSavedParamValues::Save(TParameter &param)
{
    const auto offset = static_cast<std::size_t>(FImages.Size());
    param.WriteBinary(FImages);
    FSaved.push_back({&param, offset, static_cast<std::size_t>(FImages.Size()) - offset});
}

// Reads each slice back into its parameter. Flags are not part of this, unlike in TParamImages.
// The parameters are held by plain pointer and must still exist.
void TSavedParamValues::Restore() const
{
    for (const TSaved &saved : FSaved) {
        TMemoryStream image(std::span<const std::uint8_t>(FImages.Memory() + saved.Offset, saved.Size));
        saved.Param->ReadBinary(image);
    }
}

void RegisterCommonCommands(TAppRemote &remote, int mode)
{
    // Lane markers and skew parameters are created only in framed modes, so their commands are
    // registered under the same condition. Keep this in step with CreateCommonParameters.
    if (IsFramedMode(mode)) {
        AddRemoteSetting(remote, ":SOURce:MAPPing:LANE", rtSetting, kRemoteBoth, &LaneMappingDecoder,
                         &LaneMapping, ID_LANE_MARKER);
        // Outside the 100G framed modes the skew limit does not depend on the type, and the
        // command is not offered there.
        if (Is100GFramedMode(mode))
            AddRemoteSetting(remote, ":SOURce:SKEW:TYPE", rtSetting, kRemoteBoth, &ParamDecoder, &SkewType,
                             ID_SKEW_TYPE);
        AddRemoteSetting(remote, ":SOURce:SKEW:LANE", rtSetting, kRemoteBoth, &SkewLaneDecoder, &SkewLane,
                         ID_SKEW_LANE);
        AddRemoteSetting(remote, ":SOURce:SKEW:BIT", rtSetting, kRemoteBoth, &ParamDecoder, &SkewBits,
                         ID_SKEW);
    }
    AddParamCommand(remote, ":ROUTe:MODE", 112, kRemoteBoth);
    // Needs its own handler, because a new clock source calls for sending the other settings
    // again.
    AddRemoteSetting(remote, ":SOURce:CLOCk", rtSetting, kRemoteBoth, &ParamDecoder, &ClockSource,
                     ID_CLOCK_SOURCE);
    AddParamCommand(remote, ":SOURce:CLOCk:FREQuency:OFFSet", ID_FREQUENCY_OFFSET, kRemoteBoth);
    AddParamCommand(remote, ":SOURce:CLOCk:OUTPut:DIVide", ID_REFCLK_OUTPUT, kRemoteBoth);
    AddParamCommand(remote, ":SOURce:CLOCk:OUTPut:M10", ID_10MHZ_OUTPUT, kRemoteBoth);
    remote.Add(":MDIO:WRITe", kRemoteCommand, &MdioWrite, 0);
    remote.Add(":MDIO:READ", kRemoteQuery, &MdioRead, 0);
    // A transceiver header's decoder is found by the id of its lane 0.
    for (int kind = 0; kind < kTransceiverKindCount; ++kind) {
        const char *header = TransceiverKinds()[static_cast<std::size_t>(kind)].command;
        // The handler's tag is the kind, as the lane arrives as the first argument.
        remote.Add(header, kRemoteBoth, &Transceiver, kind);
        remote.AddDecoder(header, rtSetting, TransceiverParamID(0, kind), &TransceiverDecoder);
    }
    remote.Add(":SOURce:CFP:OPTical:ON", kRemoteCommand, &OpticalOutput<true>, mfOptTx);
    remote.AddDecoder(":SOURce:CFP:OPTical:ON", rtOpeStart, mfOptTx, &HeaderOnly);
    remote.Add(":SOURce:CFP:OPTical:OFF", kRemoteCommand, &OpticalOutput<false>, mfOptTx);
    remote.AddDecoder(":SOURce:CFP:OPTical:OFF", rtOpeStop, mfOptTx, &HeaderOnly);
    remote.Add(":SOURce:CFP:OPTical:STATus", kRemoteQuery, &OpticalStatus, 0);
    remote.Add(":DEBug:READ", kRemoteQuery, &DebugRead, 0);
    remote.Add(":DEBug:WRITe", kRemoteCommand, &DebugWrite, 0);
    remote.Add(":MMEMory:INITialize", kRemoteCommand, &MemoryInitialize, 0);
    // These functions get the event query but no decoders, so start and stop are not turned back
    // into text by this registration.
    AddMeasFunctionCommands(remote, mfCounter, ":CALCulate:COUNter", true, false);
    AddMeasFunctionCommands(remote, mfErrAlarm, ":SOURce:EALarm", true, false);
    AddMeasFunctionCommands(remote, mfStream, ":SOURce:STReam", true, false);
    AddMeasFunctionCommands(remote, mfCapture, ":CALCulate:CAPTure", true, false);
    remote.Add(":CALCulate:LINK", kRemoteQuery, &FormQuery<&StatusBit>, msLink);
    remote.Add(":CALCulate:EALARM", kRemoteQuery, &FormQuery<&ErrAlarmState>, 0);
    remote.Add(":MMEMory:LOG:TIMing", kRemoteBoth, &NextLogSetting<&GetLogTiming, &SetLogTiming>, 0);
    remote.Add(":MMEMory:LOG:ITEM", kRemoteBoth, &LogItem, 0);
    remote.Add(":MMEMory:LOG:PREFix", kRemoteBoth, &NextLogSetting<&GetLogPrefix, &SetLogPrefix>, 0);
    remote.Add(":MMEMory:LOG:FNAMe", kRemoteQuery, &FormQuery<&LogFileName>, 0);
    remote.Add(":CALCulate:DATA", kRemoteQuery, &CalculateData, 0);
    // Registered without a decoder: the type can be set and queried, but this call adds no way to
    // turn it back into command text.
    remote.Add(":CALCulate:DATA:TYPE", kRemoteBoth, &ParamCommandHandler, ID_COUNTER_DATA_TYPE);
}

} // namespace framework
