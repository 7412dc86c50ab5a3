// The port commands (Frame BERT, LFS reply, flow control, MPLS-TP control
// word, the VLAN receive filters) and the skew and lane mapping queries.
//
// A command whose setting group the module refuses puts the parameters it
// changed back, so queries keep answering what the module holds; a refused
// stream group after a Frame BERT change is the exception: the module took
// the new Frame BERT already.
#include "app/RemotePort.h"

#include "app/EthernetChannel.h"
#include "app/EthernetParams.h"
#include "app/RemoteCommands.h"
#include "engine/Calc100G.h"
#include "engine/FrameDef100G.h"
#include "engine/StreamData.h"
#include "framework/AppBase.h"
#include "framework/CommonParams.h"
#include "framework/CommonRemote.h"
#include "framework/ParamConv.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include <algorithm>
#include <array>
#include <memory>

namespace ethernet
{

using namespace framework;

namespace
{

using Args = std::vector<std::string>;
using Replies = std::vector<std::string>;

// Values of ID_ERROR_ALARM_TYPE, ID_PCS_ERROR_TYPE and ID_ETHERNET_ERROR_TYPE.
constexpr std::int64_t kPcsError = 1;
constexpr std::int64_t kInvSh00 = 0;
// Same number as kInvSh00, but for a different parameter: that one is a value of
// ID_PCS_ERROR_TYPE, this one of ID_ETHERNET_ERROR_TYPE.
constexpr std::int64_t kPrbsBitError = 0;
constexpr std::int64_t kEthernetLf = 1;

// VLAN filter stacks (item 0 of a filter).
constexpr std::int64_t kStackNone = 0;
// For one and two tags the value equals the number of tags; FilterValue and VlanDecoder rely on
// that and use it as a loop bound.
constexpr std::int64_t kStackOne = 1;
constexpr std::int64_t kStackTwo = 2;
// Marks a filter slot beyond the filters in use. It differs from kStackNone, which is a filter in
// use that has no tag.
constexpr std::int64_t kStackUnused = 3;
// Outer TPID given to a filter that FilterCount has just added; 0x8100 is the customer VLAN tag of
// IEEE 802.1Q.
constexpr std::int64_t kDefaultTpid = 0x8100;

// Takes the definition from the window if it is an EthernetChannel that holds one. The returned
// reference is owned by the channel or by the static below, so a caller keeps it no longer than
// the channel.
const TFrameFormatDef &FrameDefOf(TChannel *form)
{
    // The cast of a null `form` yields null as well, so a call without a window takes the shared
    // definition below.
    if (const auto *main = dynamic_cast<EthernetChannel *>(form);
        main != nullptr && main->FrameDef() != nullptr)
        return *main->FrameDef();
    // Built on the first call that needs it and then kept until the program ends, so repeated
    // calls do not build it again.
    static const std::unique_ptr<TFrameFormatDef> shared = BuildFrameFormatDef();
    return *shared;
}

// Folds an EParameterError into the same `false` as a refused packet, which leaves the callers one
// failure path for putting values back. Other exceptions pass through.
bool SendGroup(TChannel &form, TParamMgr &params, std::uint32_t group)
{
    try {
        return form.SendParameters(group, params, true);
    } catch (const EParameterError &) {
        return false;
    }
}

// One filter's three parameters as a unit, so that sorting cannot separate a stack from its TPIDs.
struct TVlanFilter {
    std::int64_t Stack;
    std::int64_t Outer;
    std::int64_t Inner;
};

// The stack falls back to kStackUnused, which sorts a slot without a value behind the filters in
// use.
TVlanFilter ReadFilter(const TParamMgr &params, int f)
{
    return {params.GetIntValue(VlanFilterParamID(f, 0), kStackUnused),
            params.GetIntValue(VlanFilterParamID(f, 1), 0), params.GetIntValue(VlanFilterParamID(f, 2), 0)};
}

void WriteFilter(TParamMgr &params, int f, const TVlanFilter &filter)
{
    params.SetIntValue(VlanFilterParamID(f, 0), filter.Stack);
    params.SetIntValue(VlanFilterParamID(f, 1), filter.Outer);
    params.SetIntValue(VlanFilterParamID(f, 2), filter.Inner);
}

// Where a stack sorts: 2 tags, 1 tag, none, not in use.
int StackRank(std::int64_t stack)
{
    switch (stack) {
    case kStackTwo:
        return 0;
    case kStackOne:
        return 1;
    case kStackNone:
        return 2;
    // kStackUnused and any unexpected value sort last.
    default:
        return 3;
    }
}

// The IDs of the stack, outer and inner TPID for the whole filter table. A snapshot has to span
// the table because a sort can move values between any two slots.
std::vector<std::uint16_t> VlanFilterIDs()
{
    std::vector<std::uint16_t> ids;
    for (int f = 0; f < kVlanFilterCount; ++f)
        for (int item = 0; item < 3; ++item)
            ids.push_back(VlanFilterParamID(f, item));
    return ids;
}

// --- Port -------------------------------------------------------------------------

std::int32_t FilterCount(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                         const TRemoteSender &sender)
{
    // Works on the tail of the table. From 4 filters to 2, indexes 2 to 15 become unused; from 2
    // to 4, indexes 2 and 3 get one tag with TPID 0x8100. The table is then sorted and sent by
    // SortVlanFilters.
    TParamMgr *params = RemoteParamsOf(sender);
    if (params == nullptr || params->FindFromID(ID_NUMBER_OF_FILTER) == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    if (type == rcQuery)
        return ParamCommandHandler(type, args, response, tag, sender);
    if (sender.Channel == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    CheckParamCount(args, 1);
    const std::int64_t count = StrToIntParam(args[0]);
    if (count < 0 || count > kVlanFilterCount)
        return QV_SCPI_PARAMETER_ERROR;
    // Must be taken before the first write below. It holds the count as well as the filters, since
    // a refusal has to undo both together.
    const TSavedParamValues saved(*params, [] {
        std::vector<std::uint16_t> ids = VlanFilterIDs();
        ids.push_back(ID_NUMBER_OF_FILTER);
        return ids;
    }());
    // Read before the new count overwrites it; the loop that fills added filters starts here.
    const int old_count = static_cast<int>(params->GetIntValue(ID_NUMBER_OF_FILTER, 0));
    params->SetIntValue(ID_NUMBER_OF_FILTER, count);
    for (int f = static_cast<int>(count); f < kVlanFilterCount; ++f)
        params->SetIntValue(VlanFilterParamID(f, 0), kStackUnused);
    // Does not run when the count shrinks or stays. The inner TPID is left alone, as one tag uses
    // just the outer one.
    for (int f = std::max(old_count, 0); f < count; ++f) {
        params->SetIntValue(VlanFilterParamID(f, 0), kStackOne);
        params->SetIntValue(VlanFilterParamID(f, 1), kDefaultTpid);
    }
    // The sort also sends the group. A new one-tag filter can move ahead of an existing filter
    // without tags, so the added filters need not stay at the end.
    const std::int32_t result = SortVlanFilters(sender.Channel, *params);
    if (result != 0)
        saved.Restore();
    return result;
}

// Reads or writes one filter, addressed by a number from 1 to 16. A command edits the slot first
// and then sorts the table, so the filter may answer under another number afterwards: if filter 1
// is set to one tag while filter 2 has two, they change places.
std::int32_t FilterValue(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                         const TRemoteSender &sender)
{
    TParamMgr *params = RemoteParamsOf(sender);
    if (params == nullptr || params->FindFromID(VlanFilterParamID(0, 0)) == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    if (args.empty())
        return QV_SCPI_PARAMETER_ERROR;
    const std::int64_t number = StrToIntParam(args[0]);
    if (number < 1 || number > kVlanFilterCount)
        return QV_SCPI_PARAMETER_ERROR;
    // Remote numbers start at 1, the parameter slots at 0.
    const int f = static_cast<int>(number) - 1;
    TParameter &stack = *params->FindFromID(VlanFilterParamID(f, 0));
    TParameter &outer = *params->FindFromID(VlanFilterParamID(f, 1));
    TParameter &inner = *params->FindFromID(VlanFilterParamID(f, 2));
    if (type == rcQuery) {
        CheckParamCount(args, 1);
        // The reply length follows the stack: three fields for two tags, two for one tag, and a
        // lone -1 for a slot not in use.
        switch (params->GetIntValue(stack.ID(), kStackUnused)) {
        case kStackTwo:
            response = {stack.RemoteValue(), outer.RemoteValue(), inner.RemoteValue()};
            break;
        case kStackOne:
            response = {stack.RemoteValue(), outer.RemoteValue()};
            break;
        case kStackNone:
            break;
        default:
            response = {"-1"};
            break;
        }
        return 0;
    }
    if (sender.Channel == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    // A refusal of any kind leaves the filter as it was.
    const TSavedParamValues filter(*params, {stack.ID(), outer.ID(), inner.ID()});
    // Reports a bad argument in two ways, by `false` or by an exception from a conversion. The
    // code after it restores the filter in both cases, because the stack may have been written
    // already.
    const auto set = [&]() -> bool {
        if (args.size() < 2)
            return false;
        // The text is written to the parameter first and the tag count read back from it, so the
        // parameter's own conversion decides which texts are valid.
        stack.SetRemoteValue(args[1]);
        const std::int64_t tags = params->GetIntValue(stack.ID(), kStackUnused);
        // The command form takes one or two tags; the other two stack values are refused here, and
        // FilterCount is the way to take a filter out of use.
        if (tags != kStackOne && tags != kStackTwo)
            return false;
        // Filter number, stack, then one TPID per tag: two tags need at least four arguments.
        // Further arguments are ignored.
        if (args.size() < static_cast<std::size_t>(2 + tags))
            return false;
        // With one tag the inner TPID keeps its old value.
        for (int t = 0; t < tags; ++t) {
            const std::int64_t tpid = StrToIntParam(args[static_cast<std::size_t>(2 + t)]);
            if (tpid < 0 || tpid > 0xFFFF)
                return false;
            params->SetIntValue(t == 0 ? outer.ID() : inner.ID(), tpid);
        }
        return true;
    };
    bool ok = false;
    try {
        ok = set();
    } catch (...) {
        filter.Restore();
        throw;
    }
    if (!ok) {
        filter.Restore();
        return QV_SCPI_PARAMETER_ERROR;
    }
    // Taken after the edit, so it holds this filter's new values in their place before the sort.
    const TSavedParamValues all(*params, VlanFilterIDs());
    const std::int32_t result = SortVlanFilters(sender.Channel, *params);
    if (result != 0) {
        // The order matters: `all` undoes the sort and puts the edited filter back in its slot,
        // then `filter` undoes the edit. The other way round, `all` would bring the refused values
        // back.
        all.Restore();
        filter.Restore();
    }
    return result;
}

// Writes the commands that set the filters up again. NUM has to stand before the VALue lines:
// replayed after them, FilterCount could overwrite added filters with its default of one tag.
std::string VlanDecoder(const std::string &, std::int32_t, TParamMgr &params)
{
    const TParameter *count = params.FindFromID(ID_NUMBER_OF_FILTER);
    if (count == nullptr || params.FindFromID(VlanFilterParamID(0, 0)) == nullptr)
        return {};
    // The clamp keeps the loop inside the parameters that exist, whatever count is stored.
    const int n = static_cast<int>(
        std::clamp<std::int64_t>(params.GetIntValue(ID_NUMBER_OF_FILTER, 0), 0, kVlanFilterCount));
    std::string text = ":ROUTe:VLAN:NUM " + count->RemoteValue() + "\r\n";
    for (int f = 0; f < n; ++f) {
        const std::int64_t tags = params.GetIntValue(VlanFilterParamID(f, 0), kStackUnused);
        text += ":ROUTe:VLAN:VALue " + std::to_string(f + 1) + "," +
                params.FindFromID(VlanFilterParamID(f, 0))->RemoteValue();
        // Appends the outer TPID for one tag and both for two; any other stack value adds nothing.
        for (int t = 0; t < (tags == kStackOne || tags == kStackTwo ? tags : 0); ++t)
            text += "," + params.FindFromID(VlanFilterParamID(f, 1 + t))->RemoteValue();
        text += "\r\n";
    }
    return text;
}

// A port parameter (group 5) under the tables' guard: a refused command
// puts the values back as the other tables do.
std::int32_t PortParameter(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t tag,
                           const TRemoteSender &sender)
{
    return RunGuarded(type, sender, [&](TParamMgr &, EthernetChannel *) {
        return ParamCommandHandler(type, args, response, tag, sender);
    });
}

constexpr TRemoteCommandTypes kBoth = kRemoteBoth;
constexpr TRemoteCommandTypes kPortQuery = kRemoteQuery;

// The mapping headers are entered for both forms although Mapping answers just the query, so the
// command form gets the handler's own error.
const TRemoteCommandRow kPortTable[] = {
    {":ROUTe:BERT", kBoth, ID_FRAME_BERT, &FrameBertHandler, &ParamDecoder},
    {":ROUTe:LFS:REPLy", kBoth, 113, &PortParameter, &ParamDecoder},
    {":ROUTe:FCONtrol", kBoth, 114, &PortParameter, &ParamDecoder},
    {":ROUTe:MPLStp:CWORd", kBoth, 148, &PortParameter, &ParamDecoder},
    {":ROUTe:VLAN:NUM", kBoth, ID_NUMBER_OF_FILTER, &FilterCount, &ParamDecoder},
    {":ROUTe:VLAN:VALue", kBoth, 3392, &FilterValue, &VlanDecoder},
    {":SOURce:SKEW:NS", kPortQuery, ID_SKEW, &SkewNs, nullptr},
    {":SOURce:MAPPing", kBoth, 0, &Mapping, nullptr},
    {":SENSe:MAPPing", kBoth, 0, &Mapping, nullptr},
};

} // namespace

// --- Physical ---------------------------------------------------------------------

std::int32_t SkewNs(TRemoteCommandType, const Args &args, Replies &response, std::int32_t,
                    const TRemoteSender &sender)
{
    TParamMgr *params = RemoteParamsOf(sender);
    if (params == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    CheckParamCount(args, 0);
    // Supplies just the number of decimals; its value is not read. The cast also rejects a
    // parameter of another kind, which has no Precision.
    const auto *ns = dynamic_cast<const TRealParameter *>(params->FindFromID(ID_SKEW_NS));
    if (params->FindFromID(ID_SKEW) == nullptr || ns == nullptr)
        return QV_SCPI_SYSTEM_ERROR;
    const int mode = static_cast<int>(params->GetIntValue(ID_STARTUP_MODE, 0));
    // The result is computed from the skew in bits at each query, so it cannot lag behind a
    // changed skew setting.
    const double value = SkewBitsToNs(mode, static_cast<int>(params->GetIntValue(ID_SKEW_TYPE, 0)),
                                      static_cast<double>(params->GetIntValue(ID_SKEW, 0)));
    response.push_back(RealToParamStr(0, ns->Precision(), value));
    return 0;
}

std::int32_t Mapping(TRemoteCommandType type, const Args &args, Replies &response, std::int32_t,
                     const TRemoteSender &)
{
    // Works from the application's startup mode, not the sender's window, so both headers give the
    // same answer.
    if (type == rcCommand || AppInstance == nullptr)
        return QV_SCPI_SYSTEM_ERROR;
    CheckParamCount(args, 0);
    const std::string code = GetStartupModeCode(AppInstance->StartupMode);
    if (code.empty())
        return QV_SCPI_SYSTEM_ERROR;
    response.push_back(code);
    return 0;
}

std::int32_t FrameBertHandler(TRemoteCommandType cmdType, const std::vector<std::string> &params,
                              std::vector<std::string> &response, std::int32_t, const TRemoteSender &sender)
{
    TParamMgr *set = RemoteParamsOf(sender);
    TParameter *bert = set != nullptr ? set->FindFromID(ID_FRAME_BERT) : nullptr;
    if (bert == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    if (cmdType == rcQuery) {
        CheckParamCount(params, 0);
        response.push_back(BoolToParamStr(set->GetIntValue(ID_FRAME_BERT, 0) != 0));
        return 0;
    }
    EthernetChannel *form = RemoteFormOf(sender);
    if (form == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    CheckParamCount(params, 1);
    // Converted before anything is saved or written, so an unreadable argument changes nothing.
    const bool on = StrToBoolParam(params[0]);
    // Has to be read before the write below; it decides whether the streams are initialised again.
    const bool was = set->GetIntValue(ID_FRAME_BERT, 0) != 0;
    const TSavedParamValues saved(*set, {ID_FRAME_BERT});
    set->SetIntValue(ID_FRAME_BERT, on ? 1 : 0);
    if (!SendGroup(*form, *set, SETID_PORT)) {
        saved.Restore();
        return QV_SCPI_SYSTEM_ERROR;
    }
    // Stops here so that repeating the current value does not throw away the stream settings.
    if (on == was)
        return 0;
    // Comes after the module took the port group, because it overwrites stream parameters that
    // `saved` does not hold and could not put back.
    FrameBertChanged(form, *set);
    const bool sent = SendStreamGroups(*form, *set, kSendGroup52 | kSendGroup50, true);
    // The window is told even when a stream group was refused, since the parameters have changed
    // by then.
    form->OnSettingChanged(static_cast<std::int32_t>(SETID_PORT), true);
    return sent ? 0 : QV_SCPI_SYSTEM_ERROR;
}

void FrameBertChanged(TChannel *form, TParamMgr &params)
{
    // Read from the parameters, so the caller must have written the new value first.
    const bool on = params.GetIntValue(ID_FRAME_BERT, 0) != 0;
    if (!on) {
        params.SetIntValue(ID_ERROR_ALARM_TYPE, kPcsError);
        params.SetIntValue(ID_PCS_ERROR_TYPE, kInvSh00);
        if (params.GetIntValue(ID_ETHERNET_ERROR_TYPE, kEthernetLf) == kPrbsBitError)
            params.SetIntValue(ID_ETHERNET_ERROR_TYPE, kEthernetLf);
    }
    TStreamParams streams(params, StreamParamID, StreamModifierParamID);
    // The channel's startup mode; the application's without a channel.
    const std::int32_t mode = form != nullptr          ? form->StartupMode()
                              : AppInstance != nullptr ? AppInstance->StartupMode
                                                       : 0;
    // No stream parameters are passed in, unlike in ResolveStart: the content comes from
    // Initialize, not from the present streams.
    TStreamData data(mode, &FrameDefOf(form), nullptr);
    data.Initialize(on);
    data.FrameBERT = on;
    data.ExportParams(streams);
    params.SetIntValue(ID_STREAM_ID, 1);
}

std::int32_t SortVlanFilters(TChannel *form, TParamMgr &params)
{
    // The whole table is read before any slot is written; writing during the read would lose
    // filters that have not been moved yet.
    std::array<TVlanFilter, kVlanFilterCount> filters{};
    for (int f = 0; f < kVlanFilterCount; ++f)
        filters[static_cast<std::size_t>(f)] = ReadFilter(params, f);
    // Stability keeps the order within a kind: stacks 1, 2, 0, 2 become 2, 2, 1, 0, with the
    // second filter still ahead of the fourth.
    std::stable_sort(filters.begin(), filters.end(), [](const TVlanFilter &a, const TVlanFilter &b) {
        return StackRank(a.Stack) < StackRank(b.Stack);
    });
    for (int f = 0; f < kVlanFilterCount; ++f)
        WriteFilter(params, f, filters[static_cast<std::size_t>(f)]);
    if (form == nullptr)
        return 0;
    // A refusal leaves the sorted order in the parameters; putting the old one back is up to the
    // caller, as FilterCount and FilterValue do.
    return SendGroup(*form, params, SETID_PORT) ? 0 : QV_SCPI_SYSTEM_ERROR;
}

std::span<const TRemoteCommandRow> PortCommandTable()
{
    return kPortTable;
}

// The mode is not used: the same two tables are registered for whichever mode is given.
void RegisterPortCommands(TAppRemote &remote, int)
{
    RegisterCommandTable(remote, PortCommandTable());
    RegisterCommandTable(remote, CaptureCommandTable());
}

} // namespace ethernet
