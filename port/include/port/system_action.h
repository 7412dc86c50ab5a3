// System actions: everything that reaches outside the system (shutting the
// PC down, changing its network set-up, starting outside tools, showing a
// folder in the file explorer) goes through
// one process-wide registry.
//
// Each action runs the command configured for it: an argument vector whose
// first element is the program. Placeholders in the vector take the caller's
// values: "{name}" anywhere inside an element is replaced by the value of the
// action's parameter of that name, and an element that is exactly "{args}"
// (tool actions only) becomes the caller's arguments, zero or more. Values
// are never split, quoted or handed to a shell: each element stays one
// argument. An action with no command configured is refused and logged, and
// nothing runs.
//
// The runner that starts the commands can be replaced; tests put a
// RecordingActionRunner in its place and check what would have run.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace port
{

class Process;

// The parameters of each action, in the order the caller passes them.
enum class SystemAction {
    ShutDown,              // (none)
    SetNetworkAddress,     // {connection} {address} {mask} [{gateway}]: static address of a connection;
                           // the gateway may be left off or empty (none)
    EnableNetworkAdapter,  // {hardwareId}
    DisableNetworkAdapter, // {hardwareId}
    StartKeyDriver,        // {args}: the front-panel key driver ("-KILL" asks it to end)
    StartSelfTest,         // {args}: the self-test program
    StartGpibHelper,       // {args}: the helper program the GPIB driver starts when it opens
    StartOnScreenKeyboard, // {args}: the system's on-screen keyboard
    OpenFolder,            // {folder}: the file explorer shown on a folder
    SetTcpAckFrequency,    // {interface} {value}: acknowledge every TCP segment at once (1)
};

// Stable names ("ShutDown", "SetNetworkAddress", ...: the enumerator names),
// used in the settings file and the log.
const char *actionName(SystemAction action);
// The action of a name (compared without case), nothing for an unknown name.
std::optional<SystemAction> actionFromName(std::string_view name);

enum class ActionStatus {
    Ended,         // ran to its end within the wait; exitCode holds its code
    Started,       // started and not waited for (waitMs 0)
    Timeout,       // still running when the wait passed; it is left running
    NotConfigured, // refused: no command is configured for the action
    BadArguments,  // refused: wrong number of values, or a value holding a NUL
    StartFailed,   // the program could not be started
};

const char *toString(ActionStatus status);

struct ActionResult {
    ActionStatus status = ActionStatus::NotConfigured;
    int exitCode = -1;  // with Ended
    std::string detail; // why it was refused or failed
    // A tool action started without waiting (Started): the process it
    // started, so that the caller can end exactly that one. Null from a
    // runner that starts nothing (RecordingActionRunner).
    std::shared_ptr<Process> process;
    // True when the action ended with exit code 0.
    bool succeeded() const { return status == ActionStatus::Ended && exitCode == 0; }
};

// A command ready to run: placeholders already replaced.
struct ActionCommand {
    SystemAction action;
    std::vector<std::string> argv; // argv[0] is the program
    int waitMs = 0;                // 0: do not wait; kWaitForever: until it ends
};

class SystemActionRunner
{
  public:
    virtual ~SystemActionRunner() = default;
    virtual ActionResult run(const ActionCommand &command) = 0;
};

// Sets the command of an action (an empty vector removes it). Refused (false,
// with a reason in `error`) when the program is empty, an element names an
// unknown placeholder, or "{args}" is not a whole element of a tool action.
bool setActionCommand(SystemAction action, std::vector<std::string> command, std::string *error = nullptr);
// The configured command, empty when there is none.
std::vector<std::string> actionCommand(SystemAction action);
// Removes every configured command.
void clearActionCommands();

// Reads a value of the settings, nothing when the key is missing.
using ActionSettingReader =
    std::function<std::optional<std::string>(const std::string &section, const std::string &key)>;

// Replaces every configured command with the ones the settings give. Each
// action has a section named after it with the program under "Program" and
// the arguments under "Arg1", "Arg2", ... (up to the first missing key; an
// empty value is an empty argument):
//     [SetNetworkAddress]
//     Program=/usr/local/sbin/set-address
//     Arg1=name={connection}
//     Arg2={address}
//     Arg3={mask}
// An action without a "Program" stays unconfigured. A command that
// setActionCommand() would refuse is logged and left out; the result is then
// false with the reasons in `error`, and the other actions are still set.
// A program named by a relative path with a separator (".\tools\x.exe")
// lies in the program folder; system paths ("C:\...", backslashes) are made
// native. A bare name ("netsh") is looked up on PATH when the action runs.
bool loadActionCommands(const ActionSettingReader &read, std::string *error = nullptr);

// The settings file of the system actions, in the program folder.
inline constexpr std::string_view kSystemActionsFile = "SysFile\\SystemActions.ini";

// loadActionCommands() from an ini file (section and key names without case,
// see profile.h). A missing file leaves every action unconfigured.
bool loadActionCommandsFile(std::string_view path = kSystemActionsFile, std::string *error = nullptr);

// Puts a runner in place of the one that starts processes; null puts that one
// back. Returns the runner that was in place.
std::shared_ptr<SystemActionRunner> setActionRunner(std::shared_ptr<SystemActionRunner> runner);

// Runs an action with the values of its parameters (for tool actions: the
// arguments). Trailing parameters marked optional above may be left off;
// their placeholders become empty. waitMs: how long to wait for the command to end (0: not at all,
// kWaitForever from process.h: until it ends).
ActionResult runSystemAction(SystemAction action, const std::vector<std::string> &values = {},
                             int waitMs = 0);

// A runner for tests: records every command and runs nothing. A command
// waited for ends with the exit code set here (0 unless set); one not waited
// for is reported started, with no process.
class RecordingActionRunner : public SystemActionRunner
{
  public:
    ActionResult run(const ActionCommand &command) override;
    std::vector<ActionCommand> commands() const;
    void setExitCode(int code);

  private:
    mutable std::mutex mutex_;
    std::vector<ActionCommand> commands_;
    int exitCode_ = 0;
};

} // namespace port
