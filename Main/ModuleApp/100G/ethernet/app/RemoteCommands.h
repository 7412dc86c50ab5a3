// The Ethernet channel window's remote commands: the commands every module
// application shares, then the stream table, the protocol table and the
// error/counter/port table, each registered from a const table of rows
// (header, uses, tag or parameter id, handler, decoder). Also the helpers
// the stream, protocol and port handlers share.
#pragma once

#include "framework/AppRemote.h"
#include "framework/CommonRemote.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace framework
{
class TParamMgr;
class TParameter;
} // namespace framework

namespace ethernet
{

class EthernetChannel;
class TFrameFormatDef;

// The row type, the table registration and the guard that puts values
// back are the framework's, shared with the other applications.
using framework::RegisterCommandTable;
using framework::RestoreParamsOnFailure;
using framework::TRemoteCommandRow;
using framework::TSavedParamValues;

// Clears `remote`, then registers the common commands for `mode`, the
// stream, protocol, error/alarm, counter and port tables, in that order.
void RegisterRemoteCommands(framework::TAppRemote &remote, int mode);

void RegisterStreamCommands(framework::TAppRemote &remote, int mode);
void RegisterProtocolCommands(framework::TAppRemote &remote, int mode);
void RegisterPortCommands(framework::TAppRemote &remote, int mode);

// The tables as registered for `mode` (the registration walk of the tests).
std::span<const TRemoteCommandRow> StreamCommandTable();
std::span<const TRemoteCommandRow> ProtocolCommandTable(int mode);

// --- Helpers the handlers of every table share ------------------------------------
// The parameters a call works on: the sender's own set, else its window's.
framework::TParamMgr *RemoteParamsOf(const framework::TRemoteSender &sender);
// The Ethernet window behind the call; null for none (a decoder run over a
// parameter set).
EthernetChannel *RemoteFormOf(const framework::TRemoteSender &sender);

// The guard of a table's handler: -110 without parameters, and for a
// command without the window; otherwise `run(params, form)` (form null only
// for a query), a command's failing run putting every parameter back.
template <class Run>
std::int32_t RunGuarded(framework::TRemoteCommandType type, const framework::TRemoteSender &sender, Run &&run)
{
    framework::TParamMgr *params = RemoteParamsOf(sender);
    EthernetChannel *form = RemoteFormOf(sender);
    if (params == nullptr || (type == framework::rcCommand && form == nullptr))
        return QV_SCPI_COMMAND_HEADER_ERROR;
    if (type != framework::rcCommand)
        return run(*params, form);
    return RestoreParamsOnFailure(*params, [&] { return run(*params, form); });
}

// --- Helpers of the stream handlers, shared with the other tables ----------------
// Flag bit values of SendStreamGroups.
inline constexpr unsigned kSendGroup52 = 1;
inline constexpr unsigned kSendGroup50 = 2;
// Sends group 52 (flag 1), 50 (flag 2), then 44 and 1; a refused 52, 50 or
// 44 ends it with false. After group 1 the window hears OnSettingChanged(1,
// true) and, with `clear_resolve`, every stream's resolve results are
// cleared; the result is that of group 1.
bool SendStreamGroups(EthernetChannel &form, framework::TParamMgr &params, unsigned flags,
                      bool clear_resolve);
// Rebuilds the streams from the parameters with the gap unit back to bytes;
// -310 without sending when a gap is invalid, else writes them back and
// sends (flags 3, clearing the resolve results): 0, or -310 when refused.
std::int32_t CommitStreamChange(EthernetChannel &form, framework::TParamMgr &params);
// While 98 "Frame BERT" is on, a change of parameter `id` passes only with
// one argument equal (ignoring case) to its current remote value.
bool FrameBertAllows(framework::TParamMgr &params, std::uint16_t id,
                     const std::vector<std::string> &arguments);
// A header id list as a reply: "NONE" dropped from a longer list, quoted.
std::string HeaderFormatReply(const std::string &ids);
// The canonical header id list of `text` ("" for a custom pattern); false
// when the text names no valid header stack.
bool NormalizeHeaderFormat(std::string &text, const TFrameFormatDef &definition);
// The whole stream setting as command lines (operation log).
std::string StreamSettingsDecoder(const std::string &header, std::int32_t tag, framework::TParamMgr &params);

} // namespace ethernet
