// The Ethernet channel window's remote commands: the commands every module
// application shares, then the stream table, the protocol table and the
// error/counter/port table, each registered from a const table of rows
// (header, uses, tag or parameter id, handler, decoder). Also the helpers
// the stream, protocol and port handlers share.
#pragma once

#include "framework/AppRemote.h"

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

// One header of a table. A row with a decoder and no handler adds only the
// decoder (registered for rtSetting with the tag).
struct TRemoteCommandRow {
    const char *Header;
    framework::TRemoteCommandTypes Types;
    std::int32_t Tag;
    framework::TRemoteCommandHandler Handler;
    framework::TRemoteDecodeHandler Decoder;
};

// Clears `remote`, then registers the common commands for `mode`, the
// stream, protocol, error/alarm, counter and port tables, in that order.
void RegisterRemoteCommands(framework::TAppRemote &remote, int mode);
void RegisterCommandTable(framework::TAppRemote &remote, std::span<const TRemoteCommandRow> rows);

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

// The binary images of parameters, put back when the module refuses what a
// command set (or the command fails otherwise).
class TSavedParamValues
{
  public:
    // Every parameter of the set.
    explicit TSavedParamValues(framework::TParamMgr &params);
    // Those of the ids that exist.
    TSavedParamValues(framework::TParamMgr &params, std::initializer_list<std::uint16_t> ids);
    TSavedParamValues(framework::TParamMgr &params, std::span<const std::uint16_t> ids);
    void Restore() const;

  private:
    std::vector<std::pair<framework::TParameter *, std::vector<std::uint8_t>>> FSaved;
};

// Runs a command's `body` (returning its result): when it fails in any way,
// a result other than 0 or an exception (passed on), every parameter of the
// set is put back as it was.
template <class Body> std::int32_t RestoreParamsOnFailure(framework::TParamMgr &params, Body &&body)
{
    const TSavedParamValues snapshot(params);
    std::int32_t result = 0;
    try {
        result = body();
    } catch (...) {
        snapshot.Restore();
        throw;
    }
    if (result != 0)
        snapshot.Restore();
    return result;
}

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
