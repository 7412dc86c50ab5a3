// The modules as a script uses them: Debian's stock lua5.2 requires it from the
// build's Script/Common/ and drives a fake CFP written in Lua (the six access
// functions as globals). One table of scripts; each prints its results.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

namespace
{

// One script and what it must leave behind. `out` is compared whole, final newline included, while
// `boxes` need only occur somewhere in standard error.
struct ScriptCase {
    const char *name;
    const char *script;
    const char *out;   // standard output, exactly
    const char *boxes; // what the message boxes wrote to standard error ("" for none)
};

// Reads in binary so that the comparison is byte for byte. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadAll(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// `status` is what std::system returns, not the plain exit code, so compare it with 0 only.
struct LuaRun {
    int status;
    std::string out;
    std::string err;
};

// Runs the script in a stock lua5.2 after the fake CFP, with the module on
// the search path.
LuaRun RunLua(const std::string &name, const std::string &script, const std::string &environment = "")
{
    // Each run has its own folder, named after the case, so that runs do not overwrite each
    // other's script and output. The path goes into the shell command without quotes, so names
    // must not hold blanks or shell characters.
    const std::filesystem::path folder =
        std::filesystem::path(ORVELIN_BUILD_TEST_DIR) / "tobrel_script_runs" / name;
    std::filesystem::create_directories(folder);
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // interpreter opens the file.
    std::ofstream(folder / "case.lua", std::ios::binary) << script;
    const std::string source = ORVELIN_SOURCE_DIR;
    // Lua runs the -e chunks in order and then the script: first the search path for the module,
    // then `golden`, then the fake with its globals. The long brackets keep the paths free of
    // escapes. `environment` stands directly before the interpreter, so it can be an `env` command
    // and has to end with a blank. ORVELIN_LUA52 must be set to the interpreter.
    const std::string command =
        environment + std::getenv("ORVELIN_LUA52") + " -e \"package.cpath=[[" + ORVELIN_BUILD_PROGRAM_DIR +
        "/Script/Common/?.so;]]..package.cpath\" -e \"golden=[[" + source +
        "/tools/luamodules/cfp/tests/golden/]]\" -e \"dofile([[" + source +
        "/tools/luamodules/Tobrel/tests/lua/fake_cfp.lua]])\" " + (folder / "case.lua").string() + " >" +
        (folder / "out").string() + " 2>" + (folder / "err").string();
    const int status = std::system(command.c_str());
    return {status, ReadAll(folder / "out"), ReadAll(folder / "err")};
}

// Cases print as their names.
void PrintTo(const ScriptCase &c, std::ostream *out)
{
    *out << c.name;
}

// The statuses follow a pattern: 1 before Open or when a dialog is refused, -1 for an unusable
// argument or a connect result that is no number, -2 for an error in a callback, otherwise the
// callback's own status. Script numbers are clamped and cut towards zero: 1e20 gives 2147483647,
// '-7.9' gives -7, and NaN gives 0. In the pin word 0x10011000, bits 28, 16 and 12 fill table
// places 1, 2 and 5. Register value 0x42 means 4 network and 2 host lanes.
const ScriptCase kCases[] = {
    {"RequireGivesTheTableAndTheGlobal",
     "local t = require 'riravodu'\n"
     "local names = {} for k, v in pairs(t) do names[#names + 1] = k .. ':' .. type(v) end\n"
     "table.sort(names)\n"
     "show(t == riravodu, #names) show(table.concat(names, ' '))",
     "true 15\nConnect:function DecodeNVR1:function DecodeNVR2:function Disconnect:function "
     "GetCtrlPin:function GetFaws:function GetHostBer:function GetLaneNum:function GetMdioLog:function "
     "GetNVR:function GetNwBer:function Open:function ResetBer:function ShowCtrl:function "
     "ShowFaws:function\n",
     ""},
    {"BeforeOpenEveryFunctionFailsWithoutACallback",
     "require 'riravodu'\n"
     "show(riravodu.Connect(0)) show(riravodu.GetCtrlPin({})) show(riravodu.GetFaws({}))\n"
     "show(riravodu.GetNwBer(0)) show(riravodu.GetHostBer(0)) show(riravodu.DecodeNVR1())\n"
     "show(riravodu.DecodeNVR2()) show(riravodu.GetNVR()) show(riravodu.GetLaneNum())\n"
     "show(riravodu.ShowCtrl()) show(riravodu.ShowFaws()) show(riravodu.GetMdioLog())\n"
     "show(riravodu.ResetBer()) show(select('#', riravodu.Disconnect())) show(#fake.log)",
     "1\n1\n1\nnil 1\nnil 1\nnil 1\nnil 1\n1\n10 10 1\n1\n1\nnil 1\n1\n0\n0\n", ""},
    {"ConnectWithoutANumberCallsNothing",
     "require 'riravodu' show(riravodu.Open())\n"
     "show(riravodu.Connect('x')) show(riravodu.Connect()) show(riravodu.Connect(1, 'x')) show(#fake.log)",
     "0\n-1\n-1\n-1\n0\n", ""},
    {"ConnectFailingSkipsTheNvrRead",
     "require 'riravodu' riravodu.Open() fake.connect_result = 3\n"
     "show(riravodu.Connect(7.9)) show(table.concat(fake.log, ','))",
     "3\nconnect 7\n", ""},
    {"ConnectReturningNoNumberFails",
     "require 'riravodu' riravodu.Open() fake.connect_result = {}\n"
     "show(riravodu.Connect(2)) show(#fake.log)",
     "-1\n1\n", ""},
    {"ConnectReadsTheNvrSnapshot",
     "require 'riravodu' riravodu.Open() fake.regs[0x8009] = 0x42\n"
     "show(riravodu.GetLaneNum())\n"
     "show(riravodu.Connect('5')) show(fake.log[1], fake.log[2], fake.log[#fake.log], fake.count('read '))\n"
     "show(riravodu.GetLaneNum())",
     "10 10 0\n0\nconnect 5 read 8001 read 80C7 97\n4 2 0\n", ""},
    {"AStringErrorIsShownInTheErrorBox",
     "require 'riravodu' riravodu.Open()\n"
     "fake.read_fail[0x8006] = function() error('bus', 0) end\n"
     "show(riravodu.Connect(1)) show(fake.count('read '))",
     "-2\n4\n", "\"Error\": \"bus\""},
    {"AnyOtherErrorValueShowsNothing",
     "require 'riravodu' riravodu.Open()\n"
     "fake.read_fail[0x8001] = function() error({}) end\n"
     "show(riravodu.Connect(1))",
     "-2\n", ""},
    {"AMissingCallbackIsACallError",
     "require 'riravodu' riravodu.Open() read_ctrl = nil\n"
     "local t = {} show(riravodu.GetCtrlPin(t)) show(#t)",
     "-2\n0\n", "attempt to call a nil value"},
    {"CtrlPinsFillTheTopmostTable",
     "require 'riravodu' riravodu.Open() fake.ctrl = 0x10011000\n"
     "local t = {} show(riravodu.GetCtrlPin(t, 5)) show(table.concat(t, ' '))\n"
     "fake.ctrl_status = 7 local kept = {9} show(riravodu.GetCtrlPin(kept)) show(#kept, kept[1])\n"
     "show(riravodu.GetCtrlPin(5)) show(fake.count('read_ctrl'))",
     "0\n1 1 0 0 1 0 0 0\n7\n1 9\n-1\n2\n", ""},
    {"FawsAndTheLaneTexts",
     "require 'riravodu' riravodu.Open() riravodu.Connect(1)\n"
     "show(riravodu.GetNwBer('x')) show(riravodu.GetNwBer(3)) show(riravodu.GetNwBer(10))\n"
     "show(riravodu.GetHostBer(-1)) show(riravodu.GetFaws()) fake.alarm = 2\n"
     "local t = {} show(riravodu.GetFaws(t)) show(#t, t[6])\n"
     "show(riravodu.GetNwBer(3)) show(riravodu.GetHostBer('9'))",
     "nil 1\n 0\nnil 1\nnil 1\n-1\n0\n409 1\n-------- 0\n-------- 0\n", ""},
    {"LogAndReports",
     "require 'riravodu' riravodu.Open() riravodu.Connect(1)\n"
     "show(riravodu.GetMdioLog())\n"
     "local file = io.open(golden .. 'nvr1_zero.txt', 'rb') local want = file:read('*a') file:close()\n"
     "local text, status = riravodu.DecodeNVR1() show(text == want, status)\n"
     "file = io.open(golden .. 'nvr2_zero.txt', 'rb') want = file:read('*a') file:close()\n"
     "text, status = riravodu.DecodeNVR2() show(text == want, status)",
     " 0\ntrue 0\ntrue 0\n", ""},
    {"ShowFawsRefusesWithoutAModule",
     "require 'riravodu' riravodu.Open() fake.alarm = 2\n"
     "show(riravodu.ShowFaws())",
     "1\n", "type 0x30) \"CFP MDIO Aanalysis\": \"    CFP Not Inserted.    \" -> 1"},
    {"CallbacksRunOnTheCallingCoroutine",
     "require 'riravodu' riravodu.Open()\n"
     "local co = coroutine.create(function() return riravodu.GetNVR() end)\n"
     "show(coroutine.resume(co)) show(fake.thread == co)\n"
     "riravodu.GetNVR() show(fake.thread == co)",
     "true 0\ntrue\nfalse\n", ""},
    {"ScriptNumbersAreHeldTo32Bits",
     "require 'riravodu' riravodu.Open()\n"
     "fake.connect_result = 1e20 show(riravodu.Connect(1))\n"
     "fake.connect_result = -1e20 show(riravodu.Connect(1))\n"
     "fake.connect_result = '-7.9' show(riravodu.Connect(1e30))\n"
     "fake.connect_result = 0/0 show(riravodu.Connect(1)) show(fake.count('read '))\n"
     "fake.ctrl_status = 4.5 show(riravodu.GetCtrlPin({}))\n"
     "fake.ctrl_status = 0/0 fake.ctrl = 2^40 + 0x1000 local t = {} show(riravodu.GetCtrlPin(t)) show(t[5])",
     "2147483647\n-2147483648\n-7\n0\n97\n4\n0\n1\n", ""},
    {"ASecondOpenStartsAfresh",
     "require 'riravodu' riravodu.Open() fake.regs[0x8009] = 0x42 riravodu.Connect(1)\n"
     "show(riravodu.GetLaneNum()) show(riravodu.Open()) show(riravodu.GetLaneNum())",
     "4 2 0\n0\n10 10 0\n", ""},
    {"QuesselGreetsAndWantsATable",
     "local q = require 'Quessel'\n"
     "show(q == Quessel, q.DlgOpen(), q.DlgOpen({}, 3))",
     "Quessel.dll Open\ntrue -1 -1\n", ""},
};

// Carries no state of its own: every case runs in a new interpreter process, so an Open or a
// changed register in one case cannot reach another.
class ScriptInterface : public ::testing::TestWithParam<ScriptCase>
{
};

TEST_P(ScriptInterface, PrintsItsResults)
{
    const ScriptCase &c = GetParam();
    const LuaRun run = RunLua(c.name, c.script);
    // The interpreter's standard error is added to the failure text, since a Lua error would
    // otherwise show only as a nonzero status.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    // With no box expected, only the words "message box" are ruled out; other text on standard
    // error does not fail the case. With one expected, its text has to be found, so a case may
    // quote just the telling part, such as "attempt to call a nil value".
    if (*c.boxes == '\0')
        EXPECT_EQ(run.err.find("message box"), std::string::npos) << run.err;
    else
        EXPECT_NE(run.err.find(c.boxes), std::string::npos) << run.err;
}

// The case name becomes the test name, for which GoogleTest wants unique names of letters and
// digits. The same name is the run's folder, so a duplicate would clash there too.
INSTANTIATE_TEST_SUITE_P(Riravodu, ScriptInterface, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Without a display and without a chosen platform no dialog can be made:
// the functions say so instead of ending the interpreter.
TEST(Riravodu, WithoutADisplayTheDialogsAreNotCreated)
{
    // `env -u` takes the three variables out for this one process only, so the tests that need a
    // platform keep theirs. Each dialog function must then return -1.
    const LuaRun run = RunLua("WithoutADisplay",
                              "require 'riravodu' riravodu.Open() local q = require 'Quessel'\n"
                              "show(riravodu.ShowCtrl(), riravodu.ShowFaws(), q.DlgOpen({}))",
                              "env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY ");
    // Qt ends a process that creates a GUI application without a usable platform, so status 0 is
    // the real proof here: the script reached its last line.
    EXPECT_EQ(run.status, 0) << run.err;
    // The greeting comes first because Quessel prints it while being required, before `show` runs.
    EXPECT_EQ(run.out, "Quessel.dll Open\n-1 -1 -1\n");
}

} // namespace
