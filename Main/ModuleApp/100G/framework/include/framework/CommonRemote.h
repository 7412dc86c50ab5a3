// The remote commands every module application answers, registered into a
// channel's command tree before the application's own: lane mapping and
// skew, clock, MDIO and debug register access, transceiver lanes, optical
// output, memory initialisation, the measurement functions, link and
// error/alarm state, the measurement log settings and the data query. Also
// the helpers the application tables reuse.
#pragma once

#include "framework/AppRemote.h"
#include "framework/LogCtrl.h"
#include "framework/MeasTypes.h"
#include "framework/Stream.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace framework
{

class TChannel;
class TParamMgr;
class TParameter;

// One header of an application's command table. A row with a decoder and
// no handler adds only the decoder (registered for rtSetting with the tag).
struct TRemoteCommandRow {
    const char *Header;
    TRemoteCommandTypes Types;
    std::int32_t Tag;
    TRemoteCommandHandler Handler;
    TRemoteDecodeHandler Decoder;
};

// Adds every row's header (when it has a handler) and decoder (when it has
// one), in table order: a header there already is replaced.
void RegisterCommandTable(TAppRemote &remote, std::span<const TRemoteCommandRow> rows);

// The binary images of parameters, put back when the module refuses what a
// command set (or the command fails otherwise). Every setting command takes
// one of the whole set, so the images lie one after the other in one
// buffer: a snapshot costs two allocations, not two per parameter.
class TSavedParamValues
{
  public:
    // Every parameter of the set.
    explicit TSavedParamValues(TParamMgr &params);
    // Those of the ids that exist.
    TSavedParamValues(TParamMgr &params, std::initializer_list<std::uint16_t> ids);
    TSavedParamValues(TParamMgr &params, std::span<const std::uint16_t> ids);
    void Restore() const;

  private:
    void Save(TParameter &param);

    struct TSaved {
        TParameter *Param;
        std::size_t Offset; // of its image in FImages
        std::size_t Size;
    };
    std::vector<TSaved> FSaved;
    TMemoryStream FImages;
};

// Runs a command's `body` (returning its result): when it fails in any way,
// a result other than 0 or an exception (passed on), every parameter of the
// set is put back as it was.
template <class Body> std::int32_t RestoreParamsOnFailure(TParamMgr &params, Body &&body)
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

// Every setting group 0..53 of `params` sent again in ascending order
// (group 42, the clock source, left out unless `with_clock_group`), ending
// at the first refusal; then every measurement function is stopped and the
// measurement state reset as at start-up. 0, or -310 when a group was
// refused.
std::int32_t ResendAllSettings(TChannel &channel, const TParamMgr &params, bool with_clock_group);

void RegisterCommonCommands(TAppRemote &remote, int mode);

void AddRemoteSetting(TAppRemote &remote, const std::string &header, TRemoteDecodeType category,
                      TRemoteCommandTypes types, TRemoteDecodeHandler decoder, TRemoteCommandHandler handler,
                      std::int32_t tag);
// A header bound to one parameter: set, query and its operation-log line.
void AddParamCommand(TAppRemote &remote, const std::string &header, std::uint16_t param_id,
                     TRemoteCommandTypes types);
// header:STARt, header:STOP, header:STATus? and, when asked for,
// header:STARt:EVENt? and the operator start/stop decoders.
void AddMeasFunctionCommands(TAppRemote &remote, TMeasFunction func, const std::string &header,
                             bool with_event, bool with_decoders);

// The handler of a header bound to the parameter `tag`.
std::int32_t ParamCommandHandler(TRemoteCommandType cmdType, const std::vector<std::string> &params,
                                 std::vector<std::string> &response, std::int32_t tag,
                                 const TRemoteSender &sender);
// header + " " + the remote value of parameter `tag`; "" when it is missing.
std::string ParamDecoder(const std::string &header, std::int32_t tag, TParamMgr &params);
// header + " " + the replies of `handler` asked as a query of `params`; ""
// when it fails or has no reply.
std::string DecodeByQuery(const std::string &header, std::int32_t tag, TParamMgr &params,
                          TRemoteCommandHandler handler);
// -221 unless the window has the function and it is enabled; else the
// function's remote start or stop, -310 when it fails.
std::int32_t ExecuteStartStop(TChannel &channel, TMeasFunction func, bool start);

// The next log condition's timing, prefix and items as command lines into
// the manager's operation log (when that is on).
void WriteLogSettingsToOpelog(TChannel &channel, TLogControl &log_control);

// Flags of IsValidFileNameText.
inline constexpr unsigned kFileNameAllowPath = 1;     // "/", ":", "\"
inline constexpr unsigned kFileNameAllowPeriod = 2;   // "."
inline constexpr unsigned kFileNameAllowWildcard = 4; // "*", "?"
// False when `text` holds a character not allowed; `text` then keeps only
// its allowed characters.
bool IsValidFileNameText(std::string &text, unsigned allow);

struct TLogTimingRow {
    const char *Mnemonic;
    TLogTiming Timing;
    std::int32_t Interval; // seconds
};
std::span<const TLogTimingRow> LogTimingTable();
// The mnemonic of the first row with the condition's timing and interval,
// "" when none has them.
std::string LogTimingMnemonic(const TLogCondition &cond);

} // namespace framework
