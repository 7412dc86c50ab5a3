/*
 * Tests the step from a configured command template plus the caller's values to a finished
 * argument list that a runner receives. The templates and the current runner are set through free
 * functions and outlast a call, so the fixture resets both around a test and puts in a recorder
 * that notes commands instead of starting them. A test sets a command, runs the action, then
 * compares the returned status and the recorded argument list. The last test puts the real runner
 * back and starts a helper child, to cover waiting, timeouts, killing and failed starts.
 */
#include "port/system_action.h"

#include "port/process.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using port::ActionStatus;
using port::SystemAction;
using Args = std::vector<std::string>;

namespace
{

// The order matters: the name test pairs this array with its own list of names by index. A new
// action needs an entry at the same position in both, or that loop compares the wrong pairs or
// reads past the shorter list.
constexpr SystemAction kAll[] = {
    SystemAction::ShutDown,
    SystemAction::SetNetworkAddress,
    SystemAction::EnableNetworkAdapter,
    SystemAction::DisableNetworkAdapter,
    SystemAction::StartKeyDriver,
    SystemAction::StartSelfTest,
    SystemAction::StartGpibHelper,
    SystemAction::StartOnScreenKeyboard,
    SystemAction::OpenFolder,
    SystemAction::SetTcpAckFrequency,
};

class SystemActionTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Clearing comes first, so a template left from elsewhere cannot turn an expected
        // NotConfigured into a run.
        port::clearActionCommands();
        recorder_ = std::make_shared<port::RecordingActionRunner>();
        // From here on a configured command such as a power-off ends in the recorder. A test that
        // configures one before this point, or takes the recorder out, would start it for real.
        port::setActionRunner(recorder_);
    }
    void TearDown() override
    {
        // A null runner brings the real one back. The commands are cleared right after it, so
        // nothing stays configured that the real runner could start.
        port::setActionRunner(nullptr);
        port::clearActionCommands();
    }
    // Shared with the code under test: the fixture keeps its own pointer so that it can read the
    // recorded commands after a run.
    std::shared_ptr<port::RecordingActionRunner> recorder_;
};

TEST_F(SystemActionTest, NothingConfiguredIsRefusedAndNothingRuns)
{
    for (SystemAction a : kAll) {
        // No values are passed, not even to actions that need some. The result is still
        // NotConfigured and not BadArguments, so a missing command is reported ahead of a wrong
        // number of values.
        port::ActionResult r = port::runSystemAction(a, {}, port::kWaitForever);
        EXPECT_EQ(r.status, ActionStatus::NotConfigured) << port::actionName(a);
        EXPECT_FALSE(r.succeeded());
    }
    EXPECT_TRUE(recorder_->commands().empty());

    // Without the recorder the real runner refuses just the same.
    port::setActionRunner(nullptr);
    EXPECT_EQ(port::runSystemAction(SystemAction::ShutDown).status, ActionStatus::NotConfigured);
}

TEST_F(SystemActionTest, ShutdownRequestReachesTheRecorderOnly)
{
    ASSERT_TRUE(port::setActionCommand(SystemAction::ShutDown, {"/sbin/poweroff", "--force"}));
    // Called with the action alone, which means no values and no waiting: the recorder sees waitMs
    // 0 and the status is Started rather than Ended.
    port::ActionResult r = port::runSystemAction(SystemAction::ShutDown);
    EXPECT_EQ(r.status, ActionStatus::Started);
    // The recorder starts no child, so there is no process to hand back even though the status is
    // Started.
    EXPECT_FALSE(r.process);
    auto seen = recorder_->commands();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].action, SystemAction::ShutDown);
    EXPECT_EQ(seen[0].argv, (Args{"/sbin/poweroff", "--force"}));
    EXPECT_EQ(seen[0].waitMs, 0);
}

// One row of the table below: a template, the values in the order of the action's parameters, and
// the argument list that must come out. For SetNetworkAddress the order is connection, address,
// mask and then the optional gateway.
struct SubstitutionCase {
    SystemAction action;
    Args command;
    Args values;
    Args expected;
};

// Substitution works inside one argument and does not split it again. In the first case
// "name={connection}" with "Local Area Connection 2" stays a single argument despite the spaces,
// so nine template entries give nine arguments. No shell takes part, which is why quotes,
// "$(reboot)" and empty values must come through unchanged.
TEST_F(SystemActionTest, ValuesReplacePlaceholdersAsWholeArguments)
{
    // Inserted text is not scanned again: the value "{hardwareId}" comes out as it went in.
    // "{args}" differs from the named placeholders in that it changes the argument count: in the
    // self-test case four entries and three values, one of them empty, give six arguments, while
    // with no values the entry vanishes and leaves no empty argument behind.
    const std::vector<SubstitutionCase> cases = {
        {SystemAction::SetNetworkAddress,
         {"netsh", "interface", "ip", "set", "address", "name={connection}", "source=static",
          "addr={address}", "{mask}"},
         {"Local Area Connection 2", "169.254.0.10", "255.255.0.0"},
         {"netsh", "interface", "ip", "set", "address", "name=Local Area Connection 2", "source=static",
          "addr=169.254.0.10", "255.255.0.0"}},
        // The gateway, given or left off (empty).
        {SystemAction::SetNetworkAddress,
         {"set-address", "{connection}", "{address}", "{mask}", "gw={gateway}"},
         {"eth0", "10.0.0.5", "255.0.0.0", "10.0.0.1"},
         {"set-address", "eth0", "10.0.0.5", "255.0.0.0", "gw=10.0.0.1"}},
        {SystemAction::SetNetworkAddress,
         {"set-address", "{connection}", "{address}", "{mask}", "gw={gateway}"},
         {"eth0", "10.0.0.5", "255.0.0.0"},
         {"set-address", "eth0", "10.0.0.5", "255.0.0.0", "gw="}},
        // Shell characters, quotes and empty values stay what they are.
        {SystemAction::SetNetworkAddress,
         {"tool", "{connection}", "{address}", "{mask}"},
         {"a\" b; rm -rf /", "$(reboot)", ""},
         {"tool", "a\" b; rm -rf /", "$(reboot)", ""}},
        // A placeholder used twice, and a value that looks like a placeholder.
        {SystemAction::EnableNetworkAdapter,
         {"devcon", "enable", "{hardwareId}", "id={hardwareId}/{hardwareId}"},
         {"USB\\Vid_0b95&Pid_772a"},
         {"devcon", "enable", "USB\\Vid_0b95&Pid_772a", "id=USB\\Vid_0b95&Pid_772a/USB\\Vid_0b95&Pid_772a"}},
        {SystemAction::DisableNetworkAdapter,
         {"devcon", "disable", "{hardwareId}"},
         {"{hardwareId}"},
         {"devcon", "disable", "{hardwareId}"}},
        // Braces around anything but a name are plain text.
        {SystemAction::ShutDown,
         {"off", "{", "{}", "{a b}", "x{", "}{"},
         {},
         {"off", "{", "{}", "{a b}", "x{", "}{"}},
        // Tool arguments: zero or more, each its own argument, in place.
        {SystemAction::StartKeyDriver, {"/opt/Brastov", "{args}"}, {"-KILL"}, {"/opt/Brastov", "-KILL"}},
        {SystemAction::StartKeyDriver, {"/opt/Brastov", "{args}"}, {}, {"/opt/Brastov"}},
        {SystemAction::StartSelfTest,
         {"/opt/selftest", "--first", "{args}", "--last"},
         {"a b", "", "c"},
         {"/opt/selftest", "--first", "a b", "", "c", "--last"}},
    };
    for (const SubstitutionCase &c : cases) {
        std::string error;
        // Several cases use the same action, so this also replaces the command of the case before.
        // The assertion stops the test on a refusal, since the following run would otherwise use
        // the older command.
        ASSERT_TRUE(port::setActionCommand(c.action, c.command, &error)) << error;
        port::ActionResult r = port::runSystemAction(c.action, c.values, 1000);
        // A run with a wait counts as succeeded here because the recorder's exit code has not been
        // changed from its default.
        EXPECT_TRUE(r.succeeded()) << port::toString(r.status);
        auto seen = recorder_->commands();
        ASSERT_FALSE(seen.empty());
        // The recorder keeps its entries from case to case, so the newest one belongs to the
        // current case.
        EXPECT_EQ(seen.back().argv, c.expected) << port::actionName(c.action);
        EXPECT_EQ(seen.back().waitMs, 1000);
    }
}

// A refused command must leave the stored one alone, so that a typing mistake in a new command
// does not disable an action that worked.
TEST_F(SystemActionTest, BadCommandsAreRefusedAndKeepThePreviousOne)
{
    const Args good = {"devcon", "enable", "{hardwareId}"};
    ASSERT_TRUE(port::setActionCommand(SystemAction::EnableNetworkAdapter, good));
    struct Case {
        SystemAction action;
        Args command;
    };
    // The first two rows have an empty program name. In the last two "{args}" stands where it
    // cannot expand to a varying number of arguments: as the program itself, which would vanish
    // when there are no values, and as part of a longer argument.
    const std::vector<Case> bad = {
        {SystemAction::EnableNetworkAdapter, {""}},
        {SystemAction::EnableNetworkAdapter, {"", "x"}},
        {SystemAction::EnableNetworkAdapter, {"devcon", "{hardwareID}"}}, // names compare exactly
        {SystemAction::EnableNetworkAdapter, {"devcon", "{address}"}},    // another action's parameter
        {SystemAction::EnableNetworkAdapter, {"devcon", "{args}"}},       // not a tool action
        {SystemAction::StartSelfTest, {"{args}"}},
        {SystemAction::StartSelfTest, {"tool", "x{args}"}},
    };
    for (const Case &c : bad) {
        std::string error;
        // Printing back() needs a command with at least one entry, which holds for the rows above.
        // An empty command would not belong here anyway, because it is accepted as a removal.
        EXPECT_FALSE(port::setActionCommand(c.action, c.command, &error)) << c.command.back();
        EXPECT_FALSE(error.empty());
    }
    // The refused commands for this action leave the good one in place. The self-test action had
    // none before, so it must still have none and not a half-stored one.
    EXPECT_EQ(port::actionCommand(SystemAction::EnableNetworkAdapter), good);
    EXPECT_TRUE(port::actionCommand(SystemAction::StartSelfTest).empty());

    // An empty command removes the action's command.
    EXPECT_TRUE(port::setActionCommand(SystemAction::EnableNetworkAdapter, {}));
    // One value would fit the removed command, so the status can come from the missing command
    // alone.
    EXPECT_EQ(port::runSystemAction(SystemAction::EnableNetworkAdapter, {"id"}).status,
              ActionStatus::NotConfigured);
}

TEST_F(SystemActionTest, WrongValuesAreRefusedBeforeAnythingRuns)
{
    ASSERT_TRUE(port::setActionCommand(SystemAction::SetNetworkAddress,
                                       {"netsh", "{connection}", "{address}", "{mask}"}));
    ASSERT_TRUE(port::setActionCommand(SystemAction::ShutDown, {"poweroff"}));
    // Two values are too few, as the mask is required; five are one more than connection, address,
    // mask and gateway.
    EXPECT_EQ(port::runSystemAction(SystemAction::SetNetworkAddress, {"c", "a"}).status,
              ActionStatus::BadArguments);
    EXPECT_EQ(port::runSystemAction(SystemAction::SetNetworkAddress, {"c", "a", "m", "g", "x"}).status,
              ActionStatus::BadArguments);
    // The length 3 is needed: built from the literal alone, the string would end at the NUL and
    // hold just "a". A value with a NUL inside is refused because a program receives its arguments
    // as NUL-terminated strings and would see it cut short.
    EXPECT_EQ(
        port::runSystemAction(SystemAction::SetNetworkAddress, {"c", std::string("a\0b", 3), "m"}).status,
        ActionStatus::BadArguments);
    // This action has no parameters, so a single value is already too many.
    EXPECT_EQ(port::runSystemAction(SystemAction::ShutDown, {"now"}).status, ActionStatus::BadArguments);
    // The recorder stayed empty, so the values are checked before the runner is called.
    EXPECT_TRUE(recorder_->commands().empty());
}

// The names serve as section names in the settings, so changing one would make existing settings
// lose that command.
TEST_F(SystemActionTest, NamesAreStableAndFoundWithoutCase)
{
    const char *expected[] = {
        "ShutDown",       "SetNetworkAddress", "EnableNetworkAdapter", "DisableNetworkAdapter",
        "StartKeyDriver", "StartSelfTest",     "StartGpibHelper",      "StartOnScreenKeyboard",
        "OpenFolder",     "SetTcpAckFrequency"};
    for (std::size_t i = 0; i < std::size(kAll); ++i) {
        EXPECT_STREQ(port::actionName(kAll[i]), expected[i]);
        EXPECT_EQ(port::actionFromName(expected[i]), kAll[i]);
        std::string upper = expected[i];
        // The cast to unsigned char is required because std::toupper is undefined for negative
        // char values.
        for (char &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(port::actionFromName(upper), kAll[i]);
    }
    // A name must match in full: "ShutDow" is one letter short of a valid name and finds nothing,
    // and neither does the empty string.
    EXPECT_FALSE(port::actionFromName("ShutDow"));
    EXPECT_FALSE(port::actionFromName(""));
}

TEST_F(SystemActionTest, RecorderReportsTheScriptedExitCode)
{
    ASSERT_TRUE(port::setActionCommand(SystemAction::SetNetworkAddress,
                                       {"netsh", "{connection}", "{address}", "{mask}"}));
    // The scripted code shows up because the run below waits. Ended says just that the program
    // finished; with exit code 1 succeeded() is still false, so callers must not take Ended for
    // success.
    recorder_->setExitCode(1);
    port::ActionResult r =
        port::runSystemAction(SystemAction::SetNetworkAddress, {"c", "a", "m"}, port::kWaitForever);
    EXPECT_EQ(r.status, ActionStatus::Ended);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.succeeded());
}

TEST_F(SystemActionTest, SettingsReplaceTheConfiguredCommands)
{
    // Set up beforehand and absent from the settings below, to show that loading replaces the
    // whole set and does not merge into it.
    ASSERT_TRUE(
        port::setActionCommand(SystemAction::EnableNetworkAdapter, {"devcon", "enable", "{hardwareId}"}));
    // Arguments are read from Arg1 upwards until a key is missing. Arg2 is present but empty and
    // stays as an empty argument; Arg4 is missing, so Arg5 is not used. "{arg}" is not a known
    // placeholder, which spoils StartKeyDriver, and StartSelfTest has an argument but no program.
    const std::map<std::pair<std::string, std::string>, std::string> settings = {
        {{"SetNetworkAddress", "Program"}, "/usr/local/sbin/set-address"},
        {{"SetNetworkAddress", "Arg1"}, "name={connection}"},
        {{"SetNetworkAddress", "Arg2"}, ""},
        {{"SetNetworkAddress", "Arg3"}, "{address} {mask}"},
        {{"SetNetworkAddress", "Arg5"}, "after a gap"},
        {{"ShutDown", "Program"}, "/sbin/poweroff"},
        {{"StartKeyDriver", "Program"}, "/opt/Brastov"},
        {{"StartKeyDriver", "Arg1"}, "{arg}"},
        {{"StartSelfTest", "Arg1"}, "no program"},
    };
    // An absent key gives nullopt and a present empty one gives an empty string. Returning "" for
    // both would hide the gap at Arg4.
    auto read = [&](const std::string &section, const std::string &key) -> std::optional<std::string> {
        auto it = settings.find({section, key});
        return it == settings.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    std::string error;
    // One bad section makes the result false and is named in the error, yet the good sections are
    // still loaded, as the checks below show.
    EXPECT_FALSE(port::loadActionCommands(read, &error));
    EXPECT_NE(error.find("StartKeyDriver"), std::string::npos) << error;

    EXPECT_EQ(port::actionCommand(SystemAction::SetNetworkAddress),
              (Args{"/usr/local/sbin/set-address", "name={connection}", "", "{address} {mask}"}));
    EXPECT_EQ(port::actionCommand(SystemAction::ShutDown), Args{"/sbin/poweroff"});
    EXPECT_TRUE(port::actionCommand(SystemAction::StartKeyDriver).empty());
    EXPECT_TRUE(port::actionCommand(SystemAction::StartSelfTest).empty());
    EXPECT_TRUE(port::actionCommand(SystemAction::EnableNetworkAdapter).empty());

    // "{address} {mask}" puts two values into one argument, joined by the space from the template;
    // the recorded list therefore has four entries, not five.
    EXPECT_TRUE(
        port::runSystemAction(SystemAction::SetNetworkAddress, {"LAN 1", "169.254.0.3", "255.255.0.0"}, 100)
            .succeeded());
    EXPECT_EQ(recorder_->commands().at(0).argv,
              (Args{"/usr/local/sbin/set-address", "name=LAN 1", "", "169.254.0.3 255.255.0.0"}));
}

TEST_F(SystemActionTest, SettingsFileInTheProgramFolder)
{
    // mkdtemp writes the chosen name over the six X characters, so the string must be modifiable
    // and hold the full pattern.
    std::string dir = (fs::temp_directory_path() / "port_action_XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    fs::create_directories(dir + "/SysFile");
    ::setenv("ORVELIN_PROGRAM_DIR", dir.c_str(), 1);
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // written and closed before it is loaded. The text mixes CRLF line ends, a comment line, a
    // lower-case section and key, and spaces around the equals sign, which must all be accepted.
    std::ofstream(dir + "/SysFile/SystemActions.ini") << "; outside tools of this tester\r\n"
                                                         "[startkeydriver]\r\n"
                                                         "program = .\\Tools\\Brastov.exe\r\n"
                                                         "arg1={args}\r\n"
                                                         "[ShutDown]\r\n"
                                                         "Program=systemctl\r\n"
                                                         "Arg1=poweroff\r\n";
    std::string error;
    EXPECT_TRUE(port::loadActionCommandsFile(port::kSystemActionsFile, &error)) << error;
    // The leading ".\" is taken from the program folder set above and the backslashes become
    // slashes. "systemctl" has no folder part and stays as it is, so it can be looked up on the
    // search path.
    EXPECT_EQ(port::actionCommand(SystemAction::StartKeyDriver),
              (Args{dir + "/Tools/Brastov.exe", "{args}"}));
    EXPECT_EQ(port::actionCommand(SystemAction::ShutDown), (Args{"systemctl", "poweroff"}));

    // No file: nothing is configured.
    EXPECT_TRUE(port::loadActionCommandsFile(dir + "/SysFile/Missing.ini"));
    // A missing file counts as success, but it still clears the commands loaded just before.
    EXPECT_TRUE(port::actionCommand(SystemAction::ShutDown).empty());
    ::unsetenv("ORVELIN_PROGRAM_DIR");
    fs::remove_all(dir);
}

// The real runner, driven with the test child in place of an outside tool.
TEST_F(SystemActionTest, ProcessRunnerStartsWaitsAndReports)
{
    // Takes the recorder out, so commands from here on start real processes.
    port::setActionRunner(nullptr);
    const std::string child = std::string(ORVELIN_BUILD_TEST_DIR) + "/port_child";
    std::string dir = (fs::temp_directory_path() / "port_action_XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::string rec = dir + "/record";

    ASSERT_TRUE(port::setActionCommand(SystemAction::StartSelfTest, {child, "--record", rec, "{args}"}));
    // The values land where "{args}" stands, after the child's own record option, so the child is
    // told to exit with 4. Waiting up to 5000 ms also means the record is complete before it is
    // read.
    port::ActionResult r = port::runSystemAction(SystemAction::StartSelfTest, {"--exit", "4", "a b"}, 5000);
    EXPECT_EQ(r.status, ActionStatus::Ended);
    EXPECT_EQ(r.exitCode, 4);
    std::ifstream in(rec, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The literal is in pieces because "\0" directly followed by "4" would be read as one octal
    // escape. The length is given since the text contains NULs.
    EXPECT_NE(all.find(std::string("--exit\0"
                                   "4\0"
                                   "a b\0",
                                   11)),
              std::string::npos);

    // Children not waited for record nothing, so none writes into the folder
    // once it is gone.
    ASSERT_TRUE(port::setActionCommand(SystemAction::StartOnScreenKeyboard, {child, "{args}"}));
    // The child sleeps far longer than the 20 ms wait, so the wait runs out first.
    EXPECT_EQ(port::runSystemAction(SystemAction::StartOnScreenKeyboard, {"--sleep", "300"}, 20).status,
              ActionStatus::Timeout);
    EXPECT_EQ(port::runSystemAction(SystemAction::StartOnScreenKeyboard, {}, 0).status,
              ActionStatus::Started);
    // A tool not waited for hands back its process, so that its starter can
    // end exactly that one.
    port::ActionResult tool =
        port::runSystemAction(SystemAction::StartOnScreenKeyboard, {"--sleep", "300"}, 0);
    // These two are assertions because the lines after them use the process pointer.
    ASSERT_EQ(tool.status, ActionStatus::Started);
    ASSERT_TRUE(tool.process);
    EXPECT_TRUE(tool.process->running());
    tool.process->kill();
    // Checked without a pause, so the end of the child must be visible as soon as kill() returns.
    EXPECT_FALSE(tool.process->running());

    ASSERT_TRUE(port::setActionCommand(SystemAction::StartGpibHelper, {dir + "/missing", "{args}"}));
    // The path is inside the fresh folder, so it cannot exist. The failure must come back as
    // StartFailed with the path in the detail, not as an exit code.
    r = port::runSystemAction(SystemAction::StartGpibHelper, {}, 1000);
    EXPECT_EQ(r.status, ActionStatus::StartFailed);
    EXPECT_NE(r.detail.find("missing"), std::string::npos);
    std::error_code ignored; // the last child may still be writing its record
    // This overload reports a failure through the error code instead of throwing, which would fail
    // the test.
    fs::remove_all(dir, ignored);
}

} // namespace
