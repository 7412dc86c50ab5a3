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

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace framework
{

class TChannel;
class TParamMgr;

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
