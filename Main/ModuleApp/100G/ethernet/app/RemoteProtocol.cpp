// The protocol commands: resolve, reply, GARP and ping.
//
// Every command that changes parameters and sends them puts the values held
// before back when the module refuses the packet, so that a later query
// answers what the module holds.
#include "app/RemoteProtocol.h"

#include "app/EthernetChannel.h"
#include "app/EthernetParams.h"
#include "app/RemoteCommands.h"
#include "engine/AddressText.h"
#include "engine/ArpData.h"
#include "engine/MeasData100G.h"
#include "engine/StreamData.h"
#include "engine/StreamParams.h"
#include "framework/CommControl.h"
#include "framework/CommDef.h"
#include "framework/CommonRemote.h"
#include "framework/ParamConv.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"

#include <array>
#include <cctype>
#include <initializer_list>
#include <memory>
#include <utility>

namespace ethernet
{

using namespace framework;

namespace
{

using Args = std::vector<std::string>;
using Replies = std::vector<std::string>;

constexpr std::int64_t kPingSizeIncrement = 1; // item of ID_PING_SIZE_INCREMENT
constexpr std::uint32_t kAllStreamBits = 0xFFFF;

// Null both for a missing ID and for a parameter of another kind, so callers need one check for
// the two cases.
template <class P> P *Find(TParamMgr &params, std::uint16_t id)
{
    return dynamic_cast<P *>(params.FindFromID(id));
}

// The lock shared by the resolve settings, the gateway addresses and the ping start, which are
// refused while a resolve runs.
bool ResolveRunning(EthernetChannel &form)
{
    return form.MeasControl().IsStarted(mfResolve);
}

// The shape of a command on the sender's window: -110 when the sender has
// none, else the argument count checked (CheckParamCount throws on another)
// and `body` run on the window.
template <class Body>
std::int32_t WithForm(const TRemoteSender &sender, const Args &params, std::size_t count, Body body)
{
    EthernetChannel *form = RemoteFormOf(sender);
    if (form == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    // Comes after the window check, so a sender without a window gets the header error even if its
    // argument count is wrong too.
    CheckParamCount(params, count);
    return body(*form);
}

// Sends one setting group of the window: 0, or -310 when the module refused
// it (the saved values are then put back).
std::int32_t SendGroup(EthernetChannel &form, std::uint32_t group, const TSavedParamValues &saved)
{
    // The caller must have built `saved` before its first write, otherwise the restore puts the
    // refused values back. An EParameterError while sending counts as a refusal.
    bool ok = false;
    try {
        ok = form.CommControl().SendParameters(group, form.Parameters(), nullptr);
    } catch (const EParameterError &) {
        ok = false;
    }
    if (ok)
        return 0;
    saved.Restore();
    return QV_SCPI_SYSTEM_ERROR;
}

// SendGroup, then the window hears of the group whatever the module said.
std::int32_t SendAndNotify(EthernetChannel &form, std::uint32_t group, const TSavedParamValues &saved)
{
    const std::int32_t result = SendGroup(form, group, saved);
    // On a refusal the old values are back by now, so a window that reads the parameters in
    // response sees what is in effect.
    form.OnSettingChanged(static_cast<std::int32_t>(group), true);
    return result;
}

// A parameter-bound command with its values put back on a refusal; after
// a command the window hears `notify_group` (0: nothing).
std::int32_t BoundParameter(TRemoteCommandType cmdType, const Args &params, Replies &response,
                            std::int32_t tag, const TRemoteSender &sender, std::uint32_t notify_group)
{
    // Serves the settings that need no check beyond the parameter's own. The tag is the parameter
    // ID, and the group to send is looked up from it, so it can differ from `notify_group`.
    if (cmdType == rcQuery)
        return ParamCommandHandler(cmdType, params, response, tag, sender);
    EthernetChannel *form = RemoteFormOf(sender);
    TParameter *p =
        form != nullptr ? form->Parameters().FindFromID(static_cast<std::uint16_t>(tag)) : nullptr;
    if (p == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    CheckParamCount(params, 1);
    // Built before the new value is set; a refusal by the module then returns the parameter to its
    // earlier value.
    const TSavedParamValues saved(form->Parameters(), {p->ID()});
    p->SetRemoteValue(params[0]);
    // A negative result means that the parameter belongs to no group: the value is kept here,
    // nothing is sent and the command succeeds.
    const std::int64_t group = FindSetID(p->ID());
    const std::int32_t result = group < 0 ? 0 : SendGroup(*form, static_cast<std::uint32_t>(group), saved);
    if (notify_group != 0)
        form->OnSettingChanged(static_cast<std::int32_t>(notify_group), true);
    return result;
}

// ---- Resolve ----------------------------------------------------------------------------

std::int32_t ResolveParameter(TRemoteCommandType cmdType, const Args &params, Replies &response,
                              std::int32_t tag, const TRemoteSender &sender)
{
    // Just the command form is locked during a resolve; queries still answer.
    if (cmdType == rcCommand) {
        EthernetChannel *form = RemoteFormOf(sender);
        if (form == nullptr)
            return QV_SCPI_COMMAND_HEADER_ERROR;
        if (ResolveRunning(*form))
            return QV_SCPI_SETTINGS_CONFLICT;
    }
    // The final 0 means that no notification follows a resolve setting, in contrast to the GARP
    // and ping settings.
    return BoundParameter(cmdType, params, response, tag, sender, 0);
}

// What IPAddressHandler needs beyond the ID: the group to send and the address family, neither of
// which the command tag carries.
struct TAddressRow {
    std::uint16_t Id;
    std::uint32_t Group;
    bool IsIpv4;
};
// An address command in kProtocolRows needs its ID here too, otherwise IPAddressCommand answers it
// with a header error.
constexpr TAddressRow kAddresses[] = {
    {ID_GATEWAY_IPV4, SETID_RESOLVE, true},  {ID_GATEWAY_IPV6, SETID_RESOLVE, false},
    {ID_PING_SOURCE_IPV4, SETID_PING, true}, {ID_PING_SOURCE_IPV6, SETID_PING, false},
    {ID_PING_TARGET_IPV4, SETID_PING, true}, {ID_PING_TARGET_IPV6, SETID_PING, false},
};

std::int32_t IPAddressCommand(TRemoteCommandType cmdType, const Args &params, Replies &response,
                              std::int32_t tag, const TRemoteSender &sender)
{
    // The tag is the parameter ID and selects the row.
    for (const TAddressRow &row : kAddresses)
        if (row.Id == tag)
            return IPAddressHandler(cmdType, params, response, sender, row.Group, row.Id, row.IsIpv4);
    return QV_SCPI_COMMAND_HEADER_ERROR;
}

// Goes through the query form of the command, so the decoded text and the query reply cannot drift
// apart.
std::string IPAddressDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    return DecodeByQuery(header, tag, params, &IPAddressCommand);
}

std::int32_t ResolveStart(TRemoteCommandType, const Args &params, Replies &, std::int32_t,
                          const TRemoteSender &sender)
{
    // The steps run from harmless to binding: checks, streams sent, their digest taken,
    // participants chosen, resolve group sent, old results cleared, start. The resolve selection
    // is not touched until at least one enabled stream is known to exist.
    EthernetChannel *form = RemoteFormOf(sender);
    if (form == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    TParamMgr &set = form->Parameters();
    // 1-3.
    const std::int64_t type = set.GetIntValue(ID_RESOLVE_TYPE, 0);
    // Ping and resolve exclude each other; PingStart holds the opposite check.
    if (form->MeasControl().IsStarted(mfPing))
        return QV_SCPI_SETTINGS_CONFLICT;
    CheckParamCount(params, 1);
    auto *target = Find<TListParameter>(set, ID_RESOLVE_STREAM);
    if (target == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    // Just looked up here; the selection is made after the later checks have passed, so a command
    // they turn down leaves it alone.
    const int item = target->FindMnemonic(params[0]);
    if (item < 0)
        return QV_SCPI_PARAMETER_ERROR;
    // 4. The streams back with the gap unit in bytes.
    TStreamParams streams(set, StreamParamID, StreamModifierParamID);
    // Filled from the current stream parameters, so the export below writes the same streams back
    // with the unit reset.
    TStreamData data(form->StartupMode(), form->FrameDef(), &streams);
    data.ResetControlUnit();
    data.ExportParams(streams);
    if (SendGroup(*form, SETID_STREAM_PROTOCOL, TSavedParamValues(set, {})) != 0)
        return QV_SCPI_SYSTEM_ERROR;
    // 5. The streams' digest into the resolve data.
    TArpData &arp = form->ArpResovleMng().Data();
    // Emptied first, so that the check for enabled streams sees this import and nothing from an
    // earlier resolve.
    arp.ClearStream();
    for (int n = 0; n < kArpStreamCount; ++n)
        arp.ImportStream(data, streams, n);
    // 6.
    bool any = false;
    for (const TArpData::TStream &s : arp.Stream)
        any = any || s.Enabled;
    // Without an enabled stream there is nothing to resolve. ID_RESOLVE_STREAM and the two bit
    // masks still hold their earlier values here.
    if (!any)
        return QV_SCPI_SETTINGS_CONFLICT;
    // 7. The streams taking part.
    const TSavedParamValues saved(set, {ID_RESOLVE_STREAM, ID_RESOLVE_ON_OFF, ID_RESOLVE_PING_ON_OFF});
    target->SetSelectedIndex(item);
    // The item's value, not its index, tells which streams are meant: 0 and up is one stream, -1
    // the enabled ones, -2 the enabled IPv4 ones, and other negative values the enabled IPv6 ones.
    const int value = target->ItemValue(item);
    std::uint32_t bits = 0;
    // Builds one bit per stream, stream n in bit n. With streams 0, 1 and 3 enabled and just
    // stream 1 on IPv6, -1 gives 0xB, -2 gives 0x9 and the IPv6 choice 0x2; a value of 3 gives
    // 0x8.
    for (int n = 0; n < kArpStreamCount; ++n) {
        const TArpData::TStream &s = arp.Stream[static_cast<std::size_t>(n)];
        const bool on = value >= 0    ? value == n
                        : value == -1 ? s.Enabled
                        : value == -2 ? s.Enabled && s.Iptype == asIPv4
                                      : s.Enabled && s.Iptype == asIPv6;
        if (on)
            bits |= 1u << n;
    }
    // The type splits the same mask over two parameters: type 0 fills the resolve mask, type 2 the
    // ping mask, type 1 both. The unused mask is set to 0 so that bits of an earlier start do not
    // remain.
    set.SetIntValue(ID_RESOLVE_ON_OFF, type == 0 || type == 1 ? bits : 0);
    set.SetIntValue(ID_RESOLVE_PING_ON_OFF, type == 1 || type == 2 ? bits : 0);
    // 8.
    if (SendGroup(*form, SETID_RESOLVE, saved) != 0)
        return QV_SCPI_SYSTEM_ERROR;
    // 9. Only a resolve that starts ends by writing the addresses back.
    arp.ImportArpResolveCondition(set);
    // Cleared after the module took the group, so a refused command keeps the previous results
    // readable.
    arp.ClearArpResolveDataAll(true, true);
    TArpManager &mng = form->ArpResovleMng();
    // Set before the start, so that the flag is in place as soon as the resolve runs; a failed
    // start takes it back below.
    mng.Remote = true;
    const std::int32_t result = ExecuteStartStop(*form, mfResolve, true);
    if (result != 0)
        mng.Remote = false;
    return result;
}

std::int32_t ResolveStop(TRemoteCommandType, const Args &params, Replies &, std::int32_t,
                         const TRemoteSender &sender)
{
    // Abort is set before the stop is carried out, and just for a running resolve, so that a stop
    // without one leaves no abort mark behind.
    return WithForm(sender, params, 0, [](EthernetChannel &form) {
        if (ResolveRunning(form))
            form.ArpResovleMng().Data().Abort = true;
        return ExecuteStartStop(form, mfResolve, false);
    });
}

std::int32_t ResolveStatus(TRemoteCommandType, const Args &params, Replies &response, std::int32_t,
                           const TRemoteSender &sender)
{
    return WithForm(sender, params, 0, [&](EthernetChannel &form) {
        // The data alone does not tell whether the function still runs, so that is passed in with
        // the query.
        response.push_back(form.ArpResovleMng().Data().GetRemoteStatus(ResolveRunning(form)));
        return 0;
    });
}

std::int32_t ResolveResult(TRemoteCommandType, const Args &params, Replies &response, std::int32_t,
                           const TRemoteSender &sender)
{
    return WithForm(sender, params, 1, [&](EthernetChannel &form) {
        // Upper case makes the argument independent of how it was typed.
        const std::string what = UpperCase(params[0]);
        if (what != "RESOLVE" && what != "PING")
            return QV_SCPI_PARAMETER_ERROR;
        // True asks for the address resolution results, false for the ping results.
        response.push_back(form.ArpResovleMng().Data().GetRemoteResult(what == "RESOLVE"));
        return 0;
    });
}

// ---- Reply and gratuitous ARP --------------------------------------------------------------

std::int32_t StreamBits(TRemoteCommandType cmdType, const Args &params, Replies &response, std::int32_t tag,
                        const TRemoteSender &sender)
{
    TParamMgr *set = RemoteParamsOf(sender);
    // The tag is the ID of the bit mask; ping reply, ARP reply and GARP sending share this
    // handler, with stream n in bit n.
    auto *bits = set != nullptr ? Find<TBitParameter>(*set, static_cast<std::uint16_t>(tag)) : nullptr;
    if (bits == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    if (cmdType == rcQuery) {
        // The query replies one Boolean per stream, in stream order, the same list that the
        // command form takes.
        CheckParamCount(params, 0);
        for (int n = 0; n < kArpStreamCount; ++n)
            response.push_back(BoolToParamStr(bits->Bit(n)));
        return 0;
    }
    return WithForm(sender, params, kArpStreamCount, [&](EthernetChannel &form) {
        // The whole list is converted before the first bit changes, so an unreadable argument in
        // the middle cannot leave a half-written mask.
        std::array<bool, kArpStreamCount> on{};
        for (int n = 0; n < kArpStreamCount; ++n)
            on[static_cast<std::size_t>(n)] = StrToBoolParam(params[static_cast<std::size_t>(n)]);
        const TSavedParamValues saved(*set, {bits->ID()});
        for (int n = 0; n < kArpStreamCount; ++n)
            bits->SetBit(n, on[static_cast<std::size_t>(n)]);
        // The three masks using this handler go out in the same group.
        return SendAndNotify(form, SETID_REPLY, saved);
    });
}

// Uses the query form of StreamBits, so the decoded line has the argument list that the command
// accepts.
std::string StreamBitsDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    return DecodeByQuery(header, tag, params, &StreamBits);
}

std::int32_t GarpParameter(TRemoteCommandType cmdType, const Args &params, Replies &response,
                           std::int32_t tag, const TRemoteSender &sender)
{
    // The window hears of SETID_REPLY; which group is sent is found from the parameter by
    // BoundParameter.
    return BoundParameter(cmdType, params, response, tag, sender, SETID_REPLY);
}

std::int32_t GarpStart(TRemoteCommandType, const Args &params, Replies &, std::int32_t,
                       const TRemoteSender &sender)
{
    return WithForm(sender, params, 0, [](EthernetChannel &form) {
        // Checked at the start and not when the streams are enabled, because the stream settings
        // can change in between.
        if (!form.ValidGarpStream())
            return QV_SCPI_SETTINGS_CONFLICT;
        return ExecuteStartStop(form, mfGARP, true);
    });
}

// ---- Ping -------------------------------------------------------------------------------------

std::int32_t PingParameter(TRemoteCommandType cmdType, const Args &params, Replies &response,
                           std::int32_t tag, const TRemoteSender &sender)
{
    // As GarpParameter, with the ping group for the notification.
    return BoundParameter(cmdType, params, response, tag, sender, SETID_PING);
}

// Depends on the IP mode and the VLAN tag count set at the moment, so the limit has to be computed
// anew for each check.
std::int64_t MinPingSizeOf(const TParamMgr &set)
{
    return MinPingPacketSize(set.GetIntValue(ID_PING_IP_MODE, 0), set.GetIntValue(ID_PING_VLAN_STACK, 0));
}

// Throws instead of returning a substitute, so a missing or non-integer parameter cannot pass as a
// limit in the range checks.
std::int64_t MaxOf(TParamMgr &set, std::uint16_t id)
{
    auto *p = Find<TIntParameter>(set, id);
    if (p == nullptr)
        throw EParameterError("Parameter " + std::to_string(id) + " is missing");
    return p->MaxValue();
}

// The lower counterpart of MaxOf, with the same exception.
std::int64_t MinOf(TParamMgr &set, std::uint16_t id)
{
    auto *p = Find<TIntParameter>(set, id);
    if (p == nullptr)
        throw EParameterError("Parameter " + std::to_string(id) + " is missing");
    return p->MinValue();
}

std::int32_t PingVlan(TRemoteCommandType cmdType, const Args &params, Replies &response, std::int32_t,
                      const TRemoteSender &sender)
{
    // The tag count leads both directions: the query replies it followed by TPID, PCP and VID per
    // tag, and the command takes the same order.
    TParamMgr *set = RemoteParamsOf(sender);
    auto *stack = set != nullptr ? Find<TListParameter>(*set, ID_PING_VLAN_STACK) : nullptr;
    if (stack == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    if (cmdType == rcQuery) {
        CheckParamCount(params, 0);
        TPingVlanTags tags;
        ImportPingVlan(*set, tags);
        const std::int64_t count = stack->SelectedValue();
        response.push_back(std::to_string(count));
        // One tag gives four fields, such as 1, #H8100, 3, 100; two tags give seven. The bound of
        // 2 keeps the index inside the tags whatever count is selected.
        for (std::int64_t t = 0; t < count && t < 2; ++t) {
            const TVlanTag &tag = tags[static_cast<std::size_t>(t)];
            response.push_back("#H" + IntToHex(tag.TPID, 1));
            response.push_back(std::to_string(tag.PCP));
            response.push_back(std::to_string(tag.VID));
        }
        return 0;
    }
    EthernetChannel *form = RemoteFormOf(sender);
    if (form == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    if (params.empty())
        return QV_SCPI_PARAMETER_ERROR;
    // Everything is read before anything changes: a bad tag leaves the
    // tag count as it was.
    const int item = stack->FindMnemonic(params[0]);
    // An unknown count is refused before its index is used to look up a value.
    if (item < 0)
        return QV_SCPI_PARAMETER_ERROR;
    const int count = stack->ItemValue(item);
    // Two tags need at least 1 + 3 * 2 = 7 arguments; extra ones are ignored.
    if (params.size() < 1 + 3 * static_cast<std::size_t>(count))
        return QV_SCPI_PARAMETER_ERROR;
    TPingVlanTags tags;
    for (int t = 0; t < count; ++t) {
        TVlanTag &tag = tags[static_cast<std::size_t>(t)];
        // Position of the tag's TPID: 1 for the first tag, 4 for the second.
        const auto at = static_cast<std::size_t>(1 + 3 * t);
        // An unreadable number is turned into a parameter error here instead of leaving the
        // handler as an exception.
        try {
            tag.TPID = StrToIntParam(params[at]);
            tag.PCP = StrToIntParam(params[at + 1]);
            tag.VID = StrToIntParam(params[at + 2]);
        } catch (const EConvertError &) {
            return QV_SCPI_PARAMETER_ERROR;
        }
        // The ranges follow the widths of a VLAN tag: 16 bits for the TPID, 3 for the priority, 12
        // for the VLAN ID.
        if (tag.TPID < 0 || tag.TPID > 0xFFFF || tag.PCP < 0 || tag.PCP > 7 || tag.VID < 0 || tag.VID > 4095)
            return QV_SCPI_PARAMETER_ERROR;
    }
    // The tag count, length and data describe one header and are put back together, otherwise a
    // refusal could leave a count that does not fit the data.
    const TSavedParamValues saved(*set, {ID_PING_VLAN_STACK, ID_PING_VLAN_LENGTH, ID_PING_VLAN_DATA});
    // Selects by list index; the value of that item is the count passed on below.
    stack->SetSelectedIndex(item);
    ExportPingVlan(*set, count, tags);
    return SendAndNotify(*form, SETID_PING, saved);
}

std::string PingVlanDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    return DecodeByQuery(header, tag, params, &PingVlan);
}

std::int32_t PingSendCount(TRemoteCommandType cmdType, const Args &params, Replies &response,
                           std::int32_t tag, const TRemoteSender &sender)
{
    // The query needs no limits, so it goes to the common handler.
    if (cmdType == rcQuery)
        return ParamCommandHandler(cmdType, params, response, tag, sender);
    return WithForm(sender, params, 1, [&](EthernetChannel &form) {
        TParamMgr &set = form.Parameters();
        const std::int64_t count = StrToIntParam(params[0]);
        // The upper limit is the number of different packet sizes from the current smallest to the
        // largest. With sizes 64 to 1518, for example, it is 1455.
        const std::int64_t most = PingPacketSizeCount(MaxOf(set, ID_PING_PACKET_SIZE), MinPingSizeOf(set));
        if (count < MinOf(set, ID_PING_SEND_COUNT) || count > most)
            return QV_SCPI_PARAMETER_ERROR;
        // Follows the range check, so a count outside the limits has changed nothing.
        const TSavedParamValues saved(set, {ID_PING_SEND_COUNT});
        set.SetIntValue(ID_PING_SEND_COUNT, count);
        return SendAndNotify(form, SETID_PING, saved);
    });
}

// A missing parameter reads as 0 and counts as a fixed size.
bool SizeIncrements(const TParamMgr &set)
{
    return set.GetIntValue(ID_PING_SIZE_INCREMENT, 0) == kPingSizeIncrement;
}

std::int32_t PingPacketSize(TRemoteCommandType cmdType, const Args &params, Replies &response, std::int32_t,
                            const TRemoteSender &sender)
{
    TParamMgr *set = RemoteParamsOf(sender);
    if (set == nullptr || set->FindFromID(ID_PING_PACKET_SIZE) == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    // Decides the shape of both forms: with increments the size is followed by a step, without
    // them it stands alone.
    const bool increments = SizeIncrements(*set);
    if (cmdType == rcQuery) {
        CheckParamCount(params, 0);
        response.push_back(std::to_string(set->GetIntValue(ID_PING_PACKET_SIZE, 0)));
        if (increments)
            response.push_back(std::to_string(set->GetIntValue(ID_PING_SIZE_STEP, 0)));
        return 0;
    }
    return WithForm(sender, params, increments ? 2 : 1, [&](EthernetChannel &form) {
        const std::int64_t largest = MaxOf(*set, ID_PING_PACKET_SIZE);
        const std::int64_t size = StrToIntParam(params[0]);
        // The lower limit moves with the IP mode and VLAN tags, so a size accepted earlier can be
        // refused after those have changed.
        if (size < MinPingSizeOf(*set) || size > largest)
            return QV_SCPI_PARAMETER_ERROR;
        // Stays 0 for a fixed size and is written to ID_PING_PACKET_SIZE_STEP as such.
        std::int64_t step = 0;
        if (increments) {
            step = StrToIntParam(params[1]);
            // The first step may not go past the largest size: with 1518 as the largest, a size of
            // 1500 allows steps up to 18. At the largest size the difference is 0, so 1 is allowed
            // to leave a valid step.
            const std::int64_t most = size == largest ? 1 : largest - size;
            if (step < MinOf(*set, ID_PING_SIZE_STEP) || step > most)
                return QV_SCPI_PARAMETER_ERROR;
        }
        const TSavedParamValues saved(*set,
                                      {ID_PING_PACKET_SIZE, ID_PING_PACKET_SIZE_STEP, ID_PING_SIZE_STEP});
        // A throw between the three writes would leave a new step beside an old size, so the
        // values go back before the exception moves on.
        try {
            // Written just with increments, so the user's step survives while a fixed size is in
            // use.
            if (increments)
                set->SetIntValue(ID_PING_SIZE_STEP, step);
            set->SetIntValue(ID_PING_PACKET_SIZE_STEP, step);
            set->SetIntValue(ID_PING_PACKET_SIZE, size);
        } catch (const EParameterError &) {
            saved.Restore();
            throw;
        }
        return SendAndNotify(form, SETID_PING, saved);
    });
}

// The type line has to come first: it decides whether the size command after it takes one argument
// or two.
std::string PingPacketSizeDecoder(const std::string &header, std::int32_t tag, TParamMgr &params)
{
    auto *type = Find<TListParameter>(params, ID_PING_SIZE_INCREMENT);
    const std::string sizes = DecodeByQuery(header, tag, params, &PingPacketSize);
    if (type == nullptr || sizes.empty())
        return {};
    return ":PROTocol:PING:PSIZe:TYPE " + type->RemoteValue() + "\r\n" + sizes;
}

std::int32_t PingStart(TRemoteCommandType, const Args &params, Replies &, std::int32_t,
                       const TRemoteSender &sender)
{
    return WithForm(sender, params, 0, [](EthernetChannel &form) {
        // The opposite of the check in ResolveStart, so the two functions do not run at the same
        // time.
        if (ResolveRunning(form))
            return QV_SCPI_SETTINGS_CONFLICT;
        return ExecuteStartStop(form, mfPing, true);
    });
}

std::int32_t PingStatus(TRemoteCommandType, const Args &params, Replies &response, std::int32_t,
                        const TRemoteSender &sender)
{
    return WithForm(sender, params, 0, [&](EthernetChannel &form) {
        // The running function decides first; the stored status below is consulted just when no
        // ping is active.
        if (form.MeasControl().IsStarted(mfPing)) {
            response.push_back("1");
            return 0;
        }
        const TPingStatus last = form.EthernetData().PingData.Total.Status;
        // Replies 2 when the last ping ended with its total status still on ARP or ping execution
        // or on the ARP timeout, and 0 for other states.
        response.push_back(last == spsArpExec || last == spsARpTimeout || last == spsPingExec ? "2" : "0");
        return 0;
    });
}

// Times of 10 or less are replied as 10.
std::string TimeText(std::int64_t value)
{
    return std::to_string(value <= 10 ? 10 : value);
}

// "HISTORY" and 0..31 (the entry of that number); -1 for anything else.
int HistoryNumber(const std::string &what)
{
    static const std::string prefix = "HISTORY";
    // Lets one or two digits through: "HISTORY" alone and "HISTORY123" give -1, "HISTORY07" gives
    // 7. Two digits also keep the sum below from overflowing.
    if (what.size() <= prefix.size() || what.size() > prefix.size() + 2 ||
        what.compare(0, prefix.size(), prefix))
        return -1;
    int n = 0;
    for (std::size_t i = prefix.size(); i < what.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(what[i])) == 0)
            return -1;
        n = n * 10 + (what[i] - '0');
    }
    // Two digits reach 99, so the number is still checked against the history size; 32 gives -1.
    return n < kPingHistCount ? n : -1;
}

std::int32_t PingResult(TRemoteCommandType, const Args &params, Replies &response, std::int32_t,
                        const TRemoteSender &sender)
{
    return WithForm(sender, params, 1, [&](EthernetChannel &form) {
        // Answers either the totals or one history entry, depending on the argument.
        const TPingData &ping = form.EthernetData().PingData;
        const std::string what = UpperCase(params[0]);
        if (what == "TOTAL") {
            // Totals not valid (no ping ran) are 0, times too: the 10 ms
            // floor is for a time that was measured.
            for (std::size_t i = 0; i < ping.Total.Value.size(); ++i) {
                // The number of fields is the same with and without valid totals. Items 4 to 6 are
                // the times and get the floor of TimeText; the others are replied as they are.
                if (!ping.Total.Valid)
                    response.emplace_back("0");
                else
                    response.push_back(i >= 4 && i <= 6 ? TimeText(ping.Total.Value[i])
                                                        : std::to_string(ping.Total.Value[i]));
            }
            return 0;
        }
        const int n = HistoryNumber(what);
        if (n < 0)
            return QV_SCPI_PARAMETER_ERROR;
        const TPingData::THist &hist = ping.Hist[static_cast<std::size_t>(n)];
        // An entry that was not filled is refused like a number out of range, so a caller cannot
        // mistake it for a result.
        if (!hist.Valid)
            return QV_SCPI_PARAMETER_ERROR;
        std::string address = "#H";
        for (std::size_t i = 0; i < (hist.IsIpv4 ? 4u : 16u); ++i)
            address += IntToHex(hist.Address[i], 2);
        response.push_back(address);
        // The module's "no reply" marker stands for a timed-out request.
        if (hist.Time == kPingTimeout || hist.Time == -1) {
            // Three placeholders for size, TTL and time, so that a timed-out entry has four fields
            // like an answered one.
            response.insert(response.end(), {"-1", "-1", "-1"});
            return 0;
        }
        response.push_back(std::to_string(hist.Size));
        response.push_back(std::to_string(hist.Ttl));
        response.push_back(TimeText(hist.Time));
        return 0;
    });
}

// ---- The table ---------------------------------------------------------------------------------

constexpr TRemoteCommandTypes kBoth = kRemoteBoth;

// The third column is a parameter ID for settings and a measurement function for start, stop,
// status and result. The handlers shared by several settings tell them apart by that number alone.
const TRemoteCommandRow kProtocolRows[] = {
    // Resolve settings.
    {":SOURce:STReam:RESolve:TYPE", kBoth, ID_RESOLVE_TYPE, &ResolveParameter, &ParamDecoder},
    {":SOURce:STReam:RESolve:IP:TARGet", kBoth, ID_RESOLVE_TARGET, &ResolveParameter, &ParamDecoder},
    {":SOURce:STReam:RESolve:IPV4:ROUTer", kBoth, ID_GATEWAY_IPV4, &IPAddressCommand, &IPAddressDecoder},
    {":SOURce:STReam:RESolve:MAC:RETRy", kBoth, ID_RESOLVE_COUNT, &ResolveParameter, &ParamDecoder},
    {":SOURce:STReam:RESolve:MAC:TIMeout", kBoth, ID_RESOLVE_TIMEOUT, &ResolveParameter, &ParamDecoder},
    {":SOURce:STReam:RESolve:PING:TRY", kBoth, ID_RESOLVE_PING_COUNT, &ResolveParameter, &ParamDecoder},
    {":SOURce:STReam:RESolve:PING:TIMeout", kBoth, ID_RESOLVE_PING_TIMEOUT, &ResolveParameter, &ParamDecoder},
    {":SOURce:STReam:RESolve:PING:PAYLoad", kBoth, ID_RESOLVE_PAYLOAD_TYPE, &ResolveParameter, &ParamDecoder},
    {":SOURce:STReam:RESolve:IPV6:ROUTer", kBoth, ID_GATEWAY_IPV6, &IPAddressCommand, &IPAddressDecoder},
    // The resolve function (over the measurement-function headers).
    {":SOURce:STReam:RESolve:STARt", kRemoteCommand, mfResolve, &ResolveStart, nullptr},
    {":SOURce:STReam:RESolve:STOP", kRemoteCommand, mfResolve, &ResolveStop, nullptr},
    {":SOURce:STReam:RESolve:STATus", kRemoteQuery, mfResolve, &ResolveStatus, nullptr},
    {":SOURce:STReam:RESolve:RESult", kRemoteQuery, mfResolve, &ResolveResult, nullptr},
    // Reply and gratuitous ARP.
    {":PROTocol:PING:REPLy:ENABle", kBoth, ID_PING_REPLY, &StreamBits, &StreamBitsDecoder},
    {":PROTocol:ARPNa:REPLy:ENABle", kBoth, ID_ARP_REPLY, &StreamBits, &StreamBitsDecoder},
    {":PROTocol:GARPns:ENABle", kBoth, ID_GARP_SEND, &StreamBits, &StreamBitsDecoder},
    {":PROTocol:GARPns:DURation:TYPE", kBoth, ID_GARP_MODE, &GarpParameter, &ParamDecoder},
    {":PROTocol:GARPns:INTerval", kBoth, ID_GARP_INTERVAL, &GarpParameter, &ParamDecoder},
    {":PROTocol:GARPns:TYPE", kBoth, ID_GARP_TYPE, &GarpParameter, &ParamDecoder},
    {":PROTocol:GARPns:STARt", kRemoteCommand, mfGARP, &GarpStart, nullptr},
    // Ping.
    {":PROTocol:PING:IPMode", kBoth, ID_PING_IP_MODE, &PingParameter, &ParamDecoder},
    {":PROTocol:PING:SRC:MAC", kBoth, ID_PING_SOURCE_MAC, &PingParameter, &ParamDecoder},
    {":PROTocol:PING:SRC:IPV4", kBoth, ID_PING_SOURCE_IPV4, &IPAddressCommand, &IPAddressDecoder},
    {":PROTocol:PING:SRC:IPV6", kBoth, ID_PING_SOURCE_IPV6, &IPAddressCommand, &IPAddressDecoder},
    {":PROTocol:PING:DST:MAC", kBoth, ID_PING_TARGET_MAC, &PingParameter, &ParamDecoder},
    {":PROTocol:PING:DST:IPV4", kBoth, ID_PING_TARGET_IPV4, &IPAddressCommand, &IPAddressDecoder},
    {":PROTocol:PING:DST:IPV6", kBoth, ID_PING_TARGET_IPV6, &IPAddressCommand, &IPAddressDecoder},
    {":PROTocol:PING:VLAN", kBoth, ID_PING_VLAN_STACK, &PingVlan, &PingVlanDecoder},
    {":PROTocol:PING:COUNt", kBoth, ID_PING_SEND_COUNT, &PingSendCount, &ParamDecoder},
    {":PROTocol:PING:MACResolve", kBoth, ID_PING_MAC_RESOLVE, &PingParameter, &ParamDecoder},
    {":PROTocol:PING:PSIZe:TYPE", kBoth, ID_PING_SIZE_INCREMENT, &PingParameter, &ParamDecoder},
    {":PROTocol:PING:PSIZe:VALue", kBoth, ID_PING_PACKET_SIZE, &PingPacketSize, &PingPacketSizeDecoder},
    {":PROTocol:PING:TIMeout", kBoth, ID_PING_TIMEOUT, &PingParameter, &ParamDecoder},
    {":PROTocol:PING:PAYLoad", kBoth, ID_PING_PAYLOAD_TYPE, &PingParameter, &ParamDecoder},
    {":PROTocol:PING:STARt", kRemoteCommand, mfPing, &PingStart, nullptr},
    {":PROTocol:PING:STATus", kRemoteQuery, mfPing, &PingStatus, nullptr},
    {":PROTocol:PING:RESult", kRemoteQuery, mfPing, &PingResult, nullptr},
};

} // namespace

// Mode 0 has a fixed minimum of 64 whatever the tags. Other modes start at 66 and add the 4 bytes
// of each VLAN tag: 66, 70, 74.
std::int64_t MinPingPacketSize(std::int64_t ip_mode, std::int64_t vlan_stack)
{
    if (ip_mode == 0)
        return 64;
    switch (vlan_stack) {
    case 0:
        return 66;
    case 1:
        return 70;
    case 2:
        return 74;
    // For another tag count there is no computed minimum, and 0 leaves the lower end open.
    default:
        return 0;
    }
}

// Both ends count, hence the 1: from 64 to 66 there are three sizes.
std::int64_t PingPacketSizeCount(std::int64_t largest, std::int64_t smallest)
{
    return largest - smallest + 1;
}

std::int32_t IPAddressHandler(TRemoteCommandType cmdType, const std::vector<std::string> &params,
                              std::vector<std::string> &response, const TRemoteSender &sender,
                              std::uint32_t group, std::uint16_t id, bool is_ipv4)
{
    // Common to the gateway and ping addresses. An IPv6 address takes up two parameters, `id` and
    // the one after it, so both must exist.
    TParamMgr *set = RemoteParamsOf(sender);
    if (set == nullptr || set->FindFromID(id) == nullptr ||
        (!is_ipv4 && set->FindFromID(static_cast<std::uint16_t>(id + 1)) == nullptr))
        return QV_SCPI_COMMAND_HEADER_ERROR;
    if (cmdType == rcQuery) {
        CheckParamCount(params, 0);
        // The same form that the command takes: #H and the address in hex digits.
        response.push_back("#H" + (is_ipv4 ? IPv4ParamToHex(*set, id) : IPv6ParamsToHex(*set, id)));
        return 0;
    }
    EthernetChannel *form = RemoteFormOf(sender);
    if (form == nullptr)
        return QV_SCPI_COMMAND_HEADER_ERROR;
    // Locks just the gateways, and just for commands; ping addresses can be set while a resolve
    // runs.
    if (group == SETID_RESOLVE && ResolveRunning(*form))
        return QV_SCPI_SETTINGS_CONFLICT;
    CheckParamCount(params, 1);
    const std::string text = UpperCase(params[0]);
    const std::size_t digits = is_ipv4 ? 8 : 32;
    // The length must fit exactly, 10 characters for IPv4 and 34 for IPv6, so shortened addresses
    // with leading zeros left out are refused.
    if (text.size() != 2 + digits || text.compare(0, 2, "#H") != 0)
        return QV_SCPI_PARAMETER_ERROR;
    // Checked digit by digit before the conversion, so the parameters are not touched by a
    // malformed address.
    for (std::size_t i = 2; i < text.size(); ++i)
        if (std::isxdigit(static_cast<unsigned char>(text[i])) == 0)
            return QV_SCPI_PARAMETER_ERROR;
    // A view into `text`, which has to outlive the conversion below.
    const std::string_view hex = std::string_view(text).substr(2);
    // For IPv6 both halves are saved, so a refusal cannot leave an address made of old and new
    // parts.
    const TSavedParamValues saved = is_ipv4
                                        ? TSavedParamValues(*set, {id})
                                        : TSavedParamValues(*set, {id, static_cast<std::uint16_t>(id + 1)});
    if (is_ipv4)
        HexToIPv4Param(*set, id, hex);
    else
        HexToIPv6Params(*set, id, hex);
    return SendAndNotify(*form, group, saved);
}

// Carries the results of a resolve into the stream parameters: the streams are read once, changed
// in memory one by one, then exported and sent together.
void ApplyResolvedAddresses(EthernetChannel &form)
{
    TParamMgr &set = form.Parameters();
    TStreamParams streams(set, StreamParamID, StreamModifierParamID);
    TStreamData data(form.StartupMode(), form.FrameDef(), &streams);
    TArpData &arp = form.ArpResovleMng().Data();
    for (int n = 0; n < kArpStreamCount; ++n) {
        arp.ExportStream(data, streams, n, true);
        // Cleared after the stream was exported, so the same result is not taken for a new one
        // later.
        arp.ClearArpResolveUpdateFlag(n);
    }
    // Resets the gap unit before the export, as ResolveStart does before its own.
    data.ResetControlUnit();
    data.ExportParams(streams);
    // The result is not evaluated; the resolved addresses stay in the parameters either way.
    SendStreamGroups(form, set, 0, false);
}

// The mode is ignored, so the same rows come back for whichever mode is asked.
std::span<const TRemoteCommandRow> ProtocolCommandTable(int)
{
    return kProtocolRows;
}

void RegisterProtocolCommands(TAppRemote &remote, int mode)
{
    // The functions' common headers first; the table replaces the start,
    // stop and status handlers it has its own rules for.
    AddMeasFunctionCommands(remote, mfResolve, ":SOURce:STReam:RESolve", true, false);
    // GARP has its start in kProtocolRows but no stop or status there, unlike resolve, which has
    // all three.
    AddMeasFunctionCommands(remote, mfGARP, ":PROTocol:GARPns", false, false);
    AddMeasFunctionCommands(remote, mfPing, ":PROTocol:PING", true, false);
    RegisterCommandTable(remote, ProtocolCommandTable(mode));
}

} // namespace ethernet
