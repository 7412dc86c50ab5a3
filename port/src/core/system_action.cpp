/*
 * Turns a fixed set of named actions into external commands. Each action has one command template,
 * set from code or loaded from settings, checked against the action's table row and kept in a
 * mutex-guarded registry. Running an action copies its template and the current runner out under
 * the lock, checks the caller's values, fills in the placeholders and hands the finished argument
 * list to the runner. With no runner set, a built-in one starts a process. An action without a
 * stored command is refused, so a command must be set or loaded before the first run.
 */
#include "port/system_action.h"

#include "port/paths.h"
#include "port/process.h"
#include "port/profile.h"

#include <array>
#include <cstdio>

namespace port
{

namespace
{

// One row of the table below. The parameter names are the placeholders that the action's command
// may use, and a name's position is also the position of its value in the list a caller passes.
struct ActionInfo {
    SystemAction action;
    const char *name;
    std::array<const char *, 4> parameters; // unused ones null
    bool tool;                              // takes "{args}"
    std::size_t required = 0;               // values a caller must pass; the rest count as empty
};

// A row's position is also the action's slot in the registry. SetNetworkAddress requires three of
// its four values, so a caller may leave off the last one and {gateway} then becomes empty text.
constexpr std::array<ActionInfo, 10> kActions = {{
    {SystemAction::ShutDown, "ShutDown", {}, false, 0},
    {SystemAction::SetNetworkAddress,
     "SetNetworkAddress",
     {"connection", "address", "mask", "gateway"},
     false,
     3},
    {SystemAction::EnableNetworkAdapter, "EnableNetworkAdapter", {"hardwareId"}, false, 1},
    {SystemAction::DisableNetworkAdapter, "DisableNetworkAdapter", {"hardwareId"}, false, 1},
    {SystemAction::StartKeyDriver, "StartKeyDriver", {}, true, 0},
    {SystemAction::StartSelfTest, "StartSelfTest", {}, true, 0},
    {SystemAction::StartGpibHelper, "StartGpibHelper", {}, true, 0},
    {SystemAction::StartOnScreenKeyboard, "StartOnScreenKeyboard", {}, true, 0},
    {SystemAction::OpenFolder, "OpenFolder", {"folder"}, false, 1},
    {SystemAction::SetTcpAckFrequency, "SetTcpAckFrequency", {"interface", "value"}, false, 2},
}};

const ActionInfo &info(SystemAction action)
{
    for (const ActionInfo &i : kActions)
        if (i.action == action)
            return i;
    return kActions[0]; // not reached for a valid enumerator
}

// Measures how far the matched row lies from the start of the table, so info() must return a
// reference into kActions and not a copy.
std::size_t indexOf(SystemAction action)
{
    return static_cast<std::size_t>(&info(action) - kActions.data());
}

// Counts up to the first null, so names must fill the array from the front: {"folder"} gives 1 and
// an empty list gives 0.
std::size_t parameterCount(const ActionInfo &i)
{
    std::size_t n = 0;
    while (n < i.parameters.size() && i.parameters[n] != nullptr)
        ++n;
    return n;
}

// Expanded only when it is a whole element. Inside longer text, as in "-x{args}", it is scanned
// like any other placeholder, and validate() refuses it because no action has a parameter of that
// name.
constexpr std::string_view kArgs = "{args}";

// Plain ranges do not depend on the locale, and a negative char simply fails them all.
bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Walks the placeholders of one element: calls `onText` for literal text and
// `onName` for each "{name}". Braces around anything but a name are text.
template <typename Text, typename Name> bool scan(std::string_view element, Text onText, Name onName)
{
    // For "/a={x}{}" the calls are text "/a=", name "x", text "{" and finally text "}".
    std::size_t pos = 0;
    while (pos < element.size()) {
        std::size_t open = element.find('{', pos);
        if (open == std::string_view::npos)
            break;
        std::size_t close = open + 1;
        while (close < element.size() && isNameChar(element[close]))
            ++close;
        // An empty name, or one not closed by a brace, makes the opening brace literal. Text is
        // passed on just up to that brace and the walk resumes right after it, so "{a{b}" still
        // finds the name b.
        if (close == open + 1 || close >= element.size() || element[close] != '}') {
            onText(element.substr(pos, open + 1 - pos));
            pos = open + 1;
            continue;
        }
        onText(element.substr(pos, open - pos));
        // A false from onName ends the walk at once, and the rest of the element is not reported.
        if (!onName(element.substr(open + 1, close - open - 1)))
            return false;
        pos = close + 1;
    }
    // The rest may be empty when the element ends with a placeholder; substr() accepts a position
    // equal to the size.
    onText(element.substr(pos));
    return true;
}

// The result also indexes the caller's values. Names are compared with their case, unlike the
// action names in actionFromName().
int parameterIndex(const ActionInfo &i, std::string_view name)
{
    for (std::size_t n = 0; n < parameterCount(i); ++n)
        if (name == i.parameters[n])
            return static_cast<int>(n);
    return -1;
}

// Accepts a command only if each placeholder in it names a parameter of this action, which
// substitute() relies on. `error` may be null and is left alone on success.
bool validate(const ActionInfo &i, const std::vector<std::string> &command, std::string *error)
{
    auto fail = [&](const std::string &why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    if (command.empty() || command[0].empty())
        return fail("no program");
    for (std::size_t e = 0; e < command.size(); ++e) {
        const std::string &element = command[e];
        // Has to come before the scan, which would report {args} as an unknown placeholder even
        // for a tool.
        if (element == kArgs) {
            if (!i.tool)
                return fail("\"{args}\" is only for tool actions");
            // Expanded there, the caller's first value would become the program, and with no
            // values the argument list could end up empty.
            if (e == 0)
                return fail("\"{args}\" cannot be the program");
            continue;
        }
        std::string bad;
        bool ok = scan(
            element, [](std::string_view) {},
            [&](std::string_view name) {
                if (parameterIndex(i, name) >= 0)
                    return true;
                bad = std::string(name);
                return false;
            });
        if (!ok)
            return fail("unknown placeholder {" + bad + "} in \"" + element + "\"");
    }
    return true;
}

// Builds the argument list from a command that passed validate(). An element gives exactly one
// argument, whatever spaces its values hold: with the values "eth0" and "1", "{interface}={value}"
// becomes "eth0=1". The exception is {args}, which gives one argument per value and none for an
// empty list. Inserted values are not scanned again, so braces in them stay as they are.
std::vector<std::string> substitute(const ActionInfo &i, const std::vector<std::string> &command,
                                    const std::vector<std::string> &values)
{
    std::vector<std::string> argv;
    for (const std::string &element : command) {
        if (i.tool && element == kArgs) {
            argv.insert(argv.end(), values.begin(), values.end());
            continue;
        }
        std::string out;
        scan(
            element, [&](std::string_view text) { out += text; },
            [&](std::string_view name) {
                // validate() has already ruled out the -1 for an unknown name, so the cast keeps
                // the index as it is.
                const auto n = static_cast<std::size_t>(parameterIndex(i, name));
                if (n < values.size()) // a value left off counts as empty
                    out += values[n];
                return true;
            });
        argv.push_back(std::move(out));
    }
    return argv;
}

// Used while no other runner is set; it keeps nothing between runs.
class ProcessRunner : public SystemActionRunner
{
  public:
    ActionResult run(const ActionCommand &command) override
    {
        ProcessStart start;
        // There is a first element here: validate() refuses an empty program and {args} in its
        // place, and runSystemAction() stops before this when no command is set.
        start.program = command.argv[0];
        start.arguments.assign(command.argv.begin() + 1, command.argv.end());
        std::string error;
        std::unique_ptr<Process> p = Process::start(start, &error);
        if (!p)
            return {ActionStatus::StartFailed, -1, error, {}};
        // Zero means not waiting at all, so the exit code stays at -1.
        if (command.waitMs == 0) {
            ActionResult started{ActionStatus::Started, -1, {}, {}};
            // A tool is handed back, so that its caller can end what it started.
            if (info(command.action).tool)
                started.process = std::move(p);
            return started;
        }
        // After a timeout the caller gets no process back, unlike after starting a tool without a
        // wait.
        if (p->wait(command.waitMs) == ProcessWait::Timeout)
            return {ActionStatus::Timeout, -1, "still running", {}};
        // An end without an exit code also gives -1, so the status and not the code tells whether
        // the process ended.
        return {ActionStatus::Ended, p->exitCode().value_or(-1), {}, {}};
    }
};

// The mutex guards both other members. Commands are stored in the order of kActions, and an empty
// one means not configured.
struct Registry {
    std::mutex mutex;
    std::array<std::vector<std::string>, kActions.size()> commands;
    std::shared_ptr<SystemActionRunner> runner; // null: processes
};

Registry &registry()
{
    // Built on first use, so it is ready even if a static initialiser elsewhere sets a command.
    static Registry r;
    return r;
}

void logLine(SystemAction action, const std::string &what)
{
    std::fprintf(stderr, "port: system action %s %s\n", actionName(action), what.c_str());
}

} // namespace

const char *actionName(SystemAction action)
{
    return info(action).name;
}

// Ignores the case of letters, so "openfolder" finds OpenFolder. A name that matches no row gives
// nullopt.
std::optional<SystemAction> actionFromName(std::string_view name)
{
    for (const ActionInfo &i : kActions) {
        std::string_view n(i.name);
        if (n.size() != name.size())
            continue;
        bool same = true;
        // Setting bit 0x20 maps 'S' (0x53) and 's' (0x73) both to 0x73. The table's names consist
        // of letters only, and no other character folds onto a letter, so this cannot match a
        // wrong name.
        for (std::size_t k = 0; k < n.size() && same; ++k)
            same = (n[k] | 0x20) == (name[k] | 0x20);
        if (same)
            return i.action;
    }
    return std::nullopt;
}

const char *toString(ActionStatus status)
{
    switch (status) {
    case ActionStatus::Ended:
        return "ended";
    case ActionStatus::Started:
        return "started";
    case ActionStatus::Timeout:
        return "still running after the wait";
    case ActionStatus::NotConfigured:
        return "refused: no command configured";
    case ActionStatus::BadArguments:
        return "refused: bad arguments";
    case ActionStatus::StartFailed:
        return "could not be started";
    }
    return "?";
}

// An empty command skips the check and removes the one stored. A refused command leaves the
// earlier one in place.
bool setActionCommand(SystemAction action, std::vector<std::string> command, std::string *error)
{
    const ActionInfo &i = info(action);
    if (!command.empty() && !validate(i, command, error)) {
        logLine(action, "command refused: " + (error != nullptr ? *error : std::string("invalid")));
        return false;
    }
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    r.commands[indexOf(action)] = std::move(command);
    return true;
}

// Returns a copy made under the lock, so later changes to the registry do not show in it.
std::vector<std::string> actionCommand(SystemAction action)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    return r.commands[indexOf(action)];
}

void clearActionCommands()
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    for (auto &c : r.commands)
        c.clear();
}

// Replaces the whole set: the old commands are cleared first, so an action that is absent or
// refused ends up with none. A bad entry does not stop the loop. The reasons are joined with "; ",
// the result is false, and the commands that passed stay in force. On full success `error` becomes
// empty text.
bool loadActionCommands(const ActionSettingReader &read, std::string *error)
{
    // Far more than any tool needs; stops a runaway file.
    constexpr int kMaxArguments = 64;
    bool ok = true;
    std::string reasons;
    clearActionCommands();
    for (const ActionInfo &i : kActions) {
        std::optional<std::string> program = read(i.name, "Program");
        if (!program)
            continue;
        // A bare program name without a separator is kept as written, and the arguments below are
        // not converted either.
        if (program->find_first_of("/\\") != std::string::npos)
            program = nativePath(*program);
        std::vector<std::string> command{*program};
        // The first missing key ends the list: with Arg1 and Arg3 present but no Arg2, just Arg1
        // is used.
        for (int n = 1; n <= kMaxArguments; ++n) {
            std::optional<std::string> arg = read(i.name, "Arg" + std::to_string(n));
            if (!arg)
                break;
            command.push_back(*arg);
        }
        std::string why;
        if (!setActionCommand(i.action, std::move(command), &why)) {
            ok = false;
            reasons += (reasons.empty() ? "" : "; ") + std::string(i.name) + ": " + why;
        }
    }
    if (error != nullptr)
        *error = reasons;
    return ok;
}

// The sections are the action names, and the keys are Program, Arg1, Arg2 and so on.
bool loadActionCommandsFile(std::string_view path, std::string *error)
{
    const std::string file(path);
    return loadActionCommands(
        [&](const std::string &section, const std::string &key) { return profileValue(file, section, key); },
        error);
}

// After the swap the parameter holds the former runner, which is returned so that the caller can
// put it back later. Passing null goes back to starting processes.
std::shared_ptr<SystemActionRunner> setActionRunner(std::shared_ptr<SystemActionRunner> runner)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    std::swap(r.runner, runner);
    return runner;
}

// A tool takes any number of values; other actions take from `required` up to the number of their
// parameters. Refusals happen before a runner is called, so a replacement runner sees only
// commands that passed the checks.
ActionResult runSystemAction(SystemAction action, const std::vector<std::string> &values, int waitMs)
{
    const ActionInfo &i = info(action);
    std::vector<std::string> command;
    std::shared_ptr<SystemActionRunner> runner;
    {
        // Copies are taken so that the lock is not held while a process is started or waited for.
        // The shared pointer keeps the runner alive even if setActionRunner() replaces it
        // meanwhile.
        Registry &r = registry();
        std::lock_guard lock(r.mutex);
        command = r.commands[indexOf(action)];
        runner = r.runner;
    }
    auto refuse = [&](ActionStatus status, const std::string &why) {
        logLine(action, std::string(toString(status)) + (why.empty() ? "" : ": " + why));
        return ActionResult{status, -1, why, {}};
    };
    if (command.empty())
        return refuse(ActionStatus::NotConfigured, {});
    if (!i.tool && (values.size() < i.required || values.size() > parameterCount(i))) {
        // Reads "3 to 4" for SetNetworkAddress and just "1" for OpenFolder.
        const std::string expected = i.required == parameterCount(i) ? std::to_string(i.required)
                                                                     : std::to_string(i.required) + " to " +
                                                                           std::to_string(parameterCount(i));
        return refuse(ActionStatus::BadArguments,
                      "expects " + expected + " values, got " + std::to_string(values.size()));
    }
    // Program arguments are passed on as C strings, which end at the first NUL, so the rest of
    // such a value would be lost.
    for (const std::string &v : values)
        if (v.find('\0') != std::string::npos)
            return refuse(ActionStatus::BadArguments, "a value holds a NUL character");

    ActionCommand ready{action, substitute(i, command, values), waitMs};
    if (!runner) {
        static ProcessRunner processes;
        ActionResult result = processes.run(ready);
        // Timeouts and exit codes are not logged here; the caller finds them in the result.
        if (result.status == ActionStatus::StartFailed)
            logLine(action, "could not be started: " + result.detail);
        return result;
    }
    return runner->run(ready);
}

// Starts nothing: it remembers the substituted command and answers Started for a zero wait,
// otherwise Ended with the preset exit code.
ActionResult RecordingActionRunner::run(const ActionCommand &command)
{
    std::lock_guard lock(mutex_);
    commands_.push_back(command);
    if (command.waitMs == 0)
        return {ActionStatus::Started, -1, {}, {}};
    return {ActionStatus::Ended, exitCode_, {}, {}};
}

std::vector<ActionCommand> RecordingActionRunner::commands() const
{
    std::lock_guard lock(mutex_);
    return commands_;
}

void RecordingActionRunner::setExitCode(int code)
{
    std::lock_guard lock(mutex_);
    exitCode_ = code;
}

} // namespace port
