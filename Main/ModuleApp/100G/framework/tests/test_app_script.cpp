// The report script host: the tables a script sees, remote commands through
// the owner, errors turned into LastError, and the two system helpers.
#include "framework/AppScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using framework::TAppScript;

namespace
{

// The helper program takes the path of its record file, the exit code, the go file to wait for
// ("-" for none), and then the arguments it records. The folder comes from the build, so the tests
// do not depend on where they are started.
const std::string kChild = std::string(ORVELIN_BUILD_TEST_DIR) + "/app_script_child";

// A channel window standing in for the owner: records every line, answers
// "<line> reply", fails the lines named in `failing` with -113 and throws
// for "THROW".
class RecordingOwner : public framework::IScriptOwner
{
  public:
    // The line is recorded before its outcome is decided, so refused and throwing lines show up in
    // `lines` too. On failure `response` is left as the caller passed it.
    std::int32_t RemoteCommand(const std::string &command, std::string &response) override
    {
        lines.push_back(command);
        if (command == "THROW")
            throw std::runtime_error("link lost");
        // Just the key matters here: a line listed in `failing` is refused whatever number it is
        // mapped to.
        if (failing.count(command) != 0)
            return -113;
        response = command + " reply";
        return 0;
    }
    std::vector<std::string> lines;
    std::map<std::string, int> failing;
};

// How Lua names a script file in its messages: the path, or, when it is
// longer than Lua's source ids allow (LUA_IDSIZE, 60 with the "@" and the
// end), "..." and the path's last 56 characters. The temporary folder's
// path decides which.
static std::string Shown(const std::string &path)
{
    // Example: a path of 59 characters gives 59 + 1 = 60 and is shown whole. One of 60 gives 61,
    // so its first 4 characters are dropped and "..." plus the last 56 remain, 59 characters and
    // the end.
    constexpr std::size_t kIdSize = 60;
    if (path.size() + 1 <= kIdSize)
        return path;
    return "..." + path.substr(path.size() - (kIdSize - 4));
}

// googletest makes a new fixture object for each test, so each one works in a temporary folder of
// its own and cannot see scripts or records left by another.
class AppScriptTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so it needs a writable string. After the
        // call `pattern` holds the real folder name, which is why `dir_` is taken from it
        // afterwards.
        std::string pattern = (fs::temp_directory_path() / "app_script_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::create_directories(dir_ / "prog" / "Script" / "Common");
        fs::create_directories(dir_ / "home" / "Documents");
        fs::create_directories(dir_ / "scripts");
        // The last argument overwrites a value already in the environment, so the host finds the
        // program and home folders of this test and not those of the machine. This has to happen
        // before a test makes its host.
        setenv("ORVELIN_PROGRAM_DIR", (dir_ / "prog").c_str(), 1);
        setenv("HOME", (dir_ / "home").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const fs::path &file, const std::string &text) const
    {
        // A relative name lands in the scripts folder, an absolute one is used as it is. Missing
        // parent folders are made, which lets a test write "sub/make_report.lua" directly.
        const fs::path path = file.is_absolute() ? file : dir_ / "scripts" / file;
        fs::create_directories(path.parent_path());
        // Binary mode keeps the line ends as given. The stream is a temporary that closes at the
        // end of this statement, so the text is on disk before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    // The same file is overwritten each time, so the returned path stays the same. Tests rely on
    // this when they compare a later error with a path they got earlier.
    std::string script(const std::string &text) const { return write("make_report.lua", text); }

    static std::string read(const fs::path &file)
    {
        // A file that cannot be opened reads as an empty string, so a comparison with the expected
        // contents fails instead of the read.
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The lines the script sent that start with "RESULT ", without it.
    static std::vector<std::string> results(const RecordingOwner &owner)
    {
        std::vector<std::string> out;
        for (const std::string &line : owner.lines)
            if (line.rfind("RESULT ", 0) == 0)
                out.push_back(line.substr(7));
        return out;
    }

    // The NUL-ended fields app_script_child wrote: its working folder, then
    // its arguments.
    static std::vector<std::string> record(const fs::path &file)
    {
        const std::string all = read(file);
        std::vector<std::string> fields;
        std::size_t start = 0;
        // A field is taken at its NUL: "/w", NUL, "one", NUL gives {"/w", "one"}. Bytes after the
        // last NUL are dropped, so a field without its end appears as missing, and two NULs in a
        // row give an empty argument.
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i] == '\0') {
                fields.push_back(all.substr(start, i - start));
                start = i + 1;
            }
        return fields;
    }

    static bool waitFor(const fs::path &file)
    {
        // 1000 tries with 10 ms between them: a file that never appears gives false after about
        // ten seconds, and one that does ends the wait at the next look.
        for (int i = 0; i < 1000; ++i) {
            if (fs::exists(file))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // A Lua string literal of `text`.
    static std::string lua(const std::string &text)
    {
        std::string out = "\"";
        for (const char c : text) {
            // Quote and backslash are the two characters escaped: a"b becomes "a\"b". The text
            // must hold no line break, because Lua does not let one stand unescaped in a quoted
            // string.
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        return out + "\"";
    }

    // Root of the test's folders: "prog" is the program folder, "home" the user's, "scripts" holds
    // the scripts. The tests put records and copies next to them.
    fs::path dir_;
};

// --- The tables a script sees -----------------------------------------------

TEST_F(AppScriptTest, ReportVariablesReachTheScriptInTheirTable)
{
    RecordingOwner owner;
    TAppScript host(&owner);
    // A global of that name that is not a table is replaced by one.
    ASSERT_TRUE(host.Execute(script("report = 5")));
    // Set on the host that has just run `report = 5`, so the global still holds a number. The
    // calls that follow must add to the new table, since the script reads all three fields back.
    host.SetVar("report", "directory", std::string("/data/out"));
    host.SetVar("report", "unit_id", std::int64_t{3});
    host.SetVar("report", "module_name", std::string("100GbE U1S2"));
    // 2^40 does not fit in 32 bits, so a narrowed value would show. Lua 5.2 prints numbers with 14
    // significant digits, enough for the 13 of 1099511627776.
    host.SetVar("other", "big", std::int64_t{1} << 40);
    ASSERT_TRUE(
        host.Execute(script("remote.command('RESULT ' .. report.directory .. '|' .. type(report.unit_id) ..\n"
                            "  '|' .. report.unit_id .. '|' .. report.module_name .. '|' .. other.big)")))
        << host.LastError();
    EXPECT_EQ(results(owner), std::vector<std::string>{"/data/out|number|3|100GbE U1S2|1099511627776"});
}

TEST_F(AppScriptTest, GuiTellsTheScriptWhereItIs)
{
    RecordingOwner owner;
    TAppScript host(&owner);
    // The script lies in a subfolder, so script_dir has to follow the script that is run and
    // cannot be a fixed folder.
    const std::string path =
        write("sub/make_report.lua", "remote.command('RESULT ' .. gui.application_type)\n"
                                     "remote.command('RESULT ' .. gui.script_dir)\n"
                                     "remote.command('RESULT ' .. gui.user_data_dir)\n"
                                     "remote.command('RESULT ' .. gui.application_dir)\n"
                                     "remote.command('RESULT ' .. type(remote.owner))\n");
    ASSERT_TRUE(host.Execute(path)) << host.LastError();
    // The script's folder comes without a closing slash, while the user data and program folders
    // end in one. Scripts that join paths depend on this difference.
    const std::vector<std::string> expected{"Orvelin_Report", (dir_ / "scripts" / "sub").string(),
                                            (dir_ / "home" / "Documents").string() +
                                                "/Velmora/Orvelin/UserData/",
                                            (dir_ / "prog").string() + "/", "userdata"};
    EXPECT_EQ(results(owner), expected);
}

TEST_F(AppScriptTest, PackagePathsSearchTheScriptFolderThenTheCommonScripts)
{
    const std::string scripts = (dir_ / "scripts").string();
    const std::string common = (dir_ / "prog" / "Script" / "Common").string();
    struct Case {
        const char *previousCPath; // what the environment gives the state
        std::string cpath;
    };
    // The two folders are added after what the environment gave. An empty previous value must not
    // leave a ";" at the front, hence the second case.
    const Case cases[] = {
        {"/prev/?.so", "/prev/?.so;" + scripts + "/?.so;" + common + "/?.so"},
        {"", scripts + "/?.so;" + common + "/?.so"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.previousCPath);
        // Lua reads this variable when the package library is opened, so it is set before the host
        // is made.
        setenv("LUA_CPATH_5_2", c.previousCPath, 1);
        RecordingOwner owner;
        TAppScript host(&owner);
        ASSERT_TRUE(host.Execute(script("remote.command('RESULT ' .. package.path)\n"
                                        "remote.command('RESULT ' .. package.cpath)\n")))
            << host.LastError();
        // package.path holds the two script folders and nothing else, so Lua's default places are
        // gone, whereas package.cpath keeps its earlier entries in front.
        EXPECT_EQ(results(owner),
                  (std::vector<std::string>{scripts + "/?.lua;" + common + "/?.lua", c.cpath}));
    }
    unsetenv("LUA_CPATH_5_2");

    // A module of the script's folder comes before a common one of that name.
    write(dir_ / "prog" / "Script" / "Common" / "shared.lua", "return 'common shared'");
    // "helper" exists in both folders and "shared" only in the common one, so one script checks
    // both the order of the search and the step on to the second folder.
    write(dir_ / "prog" / "Script" / "Common" / "helper.lua", "return 'common helper'");
    write("helper.lua", "return 'local helper'");
    RecordingOwner owner;
    TAppScript host(&owner);
    ASSERT_TRUE(
        host.Execute(script("remote.command('RESULT ' .. require('helper') .. '|' .. require('shared'))")))
        << host.LastError();
    EXPECT_EQ(results(owner), std::vector<std::string>{"local helper|common shared"});
}

// --- Remote commands ----------------------------------------------------------

TEST_F(AppScriptTest, RemoteLinesRunInOrderUntilTheFirstFailure)
{
    struct Case {
        const char *call; // a Lua expression
        std::vector<std::string> sent;
        std::string result; // the call's values joined by "|"
    };
    // The doubled backslashes leave \n and \r for Lua to turn into line ends. A carriage return is
    // cut off, an empty last line is not sent, and extra arguments go to the last line alone:
    // 'A\nB', 7, 'y' sends "A" and then "B 7,y". A query returns the replies gathered before the
    // failure; a command returns true or false.
    const Case cases[] = {
        {"remote.query('A?\\nB?')", {"A?", "B?"}, "A? reply|B? reply"},
        {"remote.query('A?\\nBAD?')", {"A?", "BAD?"}, "A? reply"},
        {"remote.query('BAD?\\nB?')", {"BAD?"}, ""},
        {"remote.query('A?\\r\\nB?\\r\\n')", {"A?", "B?"}, "A? reply|B? reply"},
        {"remote.query('A?', 1, 'x', 2.5)", {"A? 1,x,2.5"}, "A? 1,x,2.5 reply"},
        {"remote.command('A\\nB', 7, 'y')", {"A", "B 7,y"}, "true"},
        {"remote.command('A\\nBAD\\nC')", {"A", "BAD"}, "false"},
        {"remote.command(':SOUR:X', 1, 2)", {":SOUR:X 1,2"}, "true"},
        {"remote.command('')", {}, "true"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        RecordingOwner owner;
        owner.failing = {{"BAD?", 1}, {"BAD", 1}};
        TAppScript host(&owner);
        // select('#', ...) counts the values, so no reply at all joins to an empty string. The
        // inner parentheses cut select's list down to the one value at i.
        ASSERT_TRUE(
            host.Execute(script("local function join(...)\n"
                                "  local r = {}\n"
                                "  for i = 1, select('#', ...) do r[i] = tostring((select(i, ...))) end\n"
                                "  return table.concat(r, '|')\n"
                                "end\n"
                                "local result = join(" +
                                std::string(c.call) +
                                ")\n"
                                "remote.command('RESULT ' .. result)")))
            << host.LastError();
        // The script reports through remote.command as well, so its RESULT line is recorded after
        // the lines under test. Comparing the whole list also shows that nothing was sent after a
        // failure.
        std::vector<std::string> sent = c.sent;
        sent.push_back("RESULT " + c.result);
        EXPECT_EQ(owner.lines, sent);
    }
}

TEST_F(AppScriptTest, WithoutAnOwnerTheScriptFails)
{
    TAppScript host(nullptr);
    const std::string path = script("local owner = remote.owner\n"
                                    "remote.command('*RST')\n");
    EXPECT_FALSE(host.Execute(path));
    EXPECT_EQ(host.LastError(), Shown(path) + ":2: no application is found to send a command");
    EXPECT_FALSE(host.Execute(script("x = remote.query('*IDN?')")));
    EXPECT_EQ(host.LastError(), Shown(path) + ":1: no application is found to send a command");
    // The script may catch it, and remote.owner is nil.
    EXPECT_TRUE(host.Execute(script("local ok = pcall(remote.command, 'X')\n"
                                    "assert(not ok and remote.owner == nil)")))
        << host.LastError();
}

// --- Failures ---------------------------------------------------------------

TEST_F(AppScriptTest, AFailingScriptLeavesItsMessageInLastError)
{
    RecordingOwner owner;
    TAppScript host(&owner);
    // Built by hand because the expected texts need the path before a script is written. It must
    // match the name that script() uses.
    const std::string path = (dir_ / "scripts" / "make_report.lua").string();
    struct Case {
        const char *text;
        std::string error;
    };
    // Lua puts file and line in front of string errors only, so error({}) has no position and the
    // host supplies a text for it. The exception case shows that the owner's own words are kept,
    // with the position of the calling line.
    const Case cases[] = {
        {"error('boom')", Shown(path) + ":1: boom"},
        {"local x = 1\nx()", Shown(path) + ":2: attempt to call local 'x' (a number value)"},
        {"if then", Shown(path) + ":1: unexpected symbol near 'then'"},
        {"error({})", "(error object is a table value)"},
        // A C++ exception of the owner becomes a script error.
        {"remote.command('THROW')", Shown(path) + ":1: link lost"},
        {"win.execute(1 == 1)",
         Shown(path) + ":1: bad argument #1 to 'execute' (string expected, got boolean)"},
    };
    // One host runs all the cases, so each message has to replace the one before it, and a syntax
    // error must not stop the next script from running.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(host.Execute(script(c.text)));
        EXPECT_EQ(host.LastError(), c.error);
    }
    EXPECT_FALSE(host.Execute((dir_ / "missing.lua").string()));
    // rfind from position 0 tests for a prefix, which leaves the rest of the message free.
    EXPECT_EQ(host.LastError().rfind("cannot open " + (dir_ / "missing.lua").string(), 0), 0u)
        << host.LastError();

    // The state stays usable, and a good run clears the error.
    ASSERT_TRUE(host.Execute(script("remote.command('RESULT ok')")));
    EXPECT_EQ(host.LastError(), "");
    EXPECT_EQ(results(owner), std::vector<std::string>{"ok"});
}

// --- win.execute --------------------------------------------------------------

TEST_F(AppScriptTest, ExecuteWithoutWaitReturnsTrueAndZeroAtOnce)
{
    RecordingOwner owner;
    TAppScript host(&owner);
    const fs::path rec = dir_ / "rec";
    const fs::path go = dir_ / "go";
    // The child waits for the go file, which is made only after Execute
    // returned: a blocking execute would never see its child end.
    const std::string line = lua(kChild + " " + rec.string() + " 5 " + go.string() + " one");
    // The child is told to exit with 5 but the script must see 0: without waiting there is no exit
    // code to give yet.
    ASSERT_TRUE(host.Execute(script("local ok, code = win.execute(" + line +
                                    ", {wait = false})\n"
                                    "remote.command('RESULT ' .. tostring(ok) .. ' ' .. code)")))
        << host.LastError();
    EXPECT_EQ(results(owner), std::vector<std::string>{"true 0"});
    // The child writes its record after the go file appears, so at this point there can be none.
    EXPECT_FALSE(fs::exists(rec));
    std::ofstream(go).put('x');
    ASSERT_TRUE(waitFor(rec));
    // No working_directory was given, so the child runs in the folder of the test process.
    EXPECT_EQ(record(rec), (std::vector<std::string>{fs::current_path().string(), "one"}));
}

TEST_F(AppScriptTest, ExecuteWithWaitGivesTheExitCode)
{
    struct Case {
        const char *options; // Lua text after the command line
        const char *code;
        std::string result;
    };
    // Leaving out the options, or giving them without `wait`, waits as well. The state names are
    // accepted in either case, and an empty working_directory does not stop the start.
    const Case cases[] = {
        {"", "7", "true 7"},
        {", {wait = true}", "0", "true 0"},
        {", {wait = true, state = 'HIDDEN'}", "3", "true 3"},
        {", {state = 'Normal', working_directory = ''}", "0", "true 0"},
        {", {state = 'min'}", "0", "true 0"},
        {", {state = 'MAX'}", "0", "true 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        RecordingOwner owner;
        TAppScript host(&owner);
        const fs::path rec = dir_ / "rec";
        // The folder is shared by all the cases, so the record of the previous one has to go, or
        // the check at the end would find that instead.
        fs::remove(rec);
        const std::string line = lua(kChild + " " + rec.string() + " " + c.code + " -");
        ASSERT_TRUE(host.Execute(script("local ok, code = win.execute(" + line + c.options +
                                        ")\n"
                                        "remote.command('RESULT ' .. tostring(ok) .. ' ' .. code)")))
            << host.LastError();
        EXPECT_EQ(results(owner), std::vector<std::string>{c.result});
        // Waited for: the child has written its record already.
        EXPECT_TRUE(fs::exists(rec));
    }
}

TEST_F(AppScriptTest, ExecutePassesShellCharactersAsPlainArguments)
{
    RecordingOwner owner;
    TAppScript host(&owner);
    const fs::path work = dir_ / "work";
    fs::create_directories(work);
    const fs::path rec = dir_ / "rec";
    // Blanks part the arguments and double quotes hold one together, so "x | y" arrives as a
    // single argument without its quotes. A backslash before a quote makes it a plain character,
    // and single quotes have no effect: 'q' arrives with them.
    const std::string arguments = R"(a;b $(touch PWNED) "x | y" 'q' \"d\" `touch PWNED2` >out &&z)";
    const std::string line = lua(kChild + " " + rec.string() + " 0 - " + arguments);
    ASSERT_TRUE(host.Execute(script("local ok, code = win.execute(" + line +
                                    ", {working_directory = " + lua(work.string()) +
                                    "})\n"
                                    "remote.command('RESULT ' .. tostring(ok) .. ' ' .. code)")))
        << host.LastError();
    EXPECT_EQ(results(owner), std::vector<std::string>{"true 0"});
    const std::vector<std::string> expected{work.string(), "a;b",    "$(touch", "PWNED)", "x | y", "'q'",
                                            "\"d\"",       "`touch", "PWNED2`", ">out",   "&&z"};
    EXPECT_EQ(record(rec), expected);
    // These are the folders in which a shell would have made the files: the child's working
    // folder, that of the test process and that of the script.
    for (const fs::path &folder : {work, fs::current_path(), dir_ / "scripts"}) {
        EXPECT_FALSE(fs::exists(folder / "PWNED")) << folder;
        EXPECT_FALSE(fs::exists(folder / "PWNED2")) << folder;
        EXPECT_FALSE(fs::exists(folder / "out")) << folder;
    }
}

TEST_F(AppScriptTest, ExecuteReportsAFailedStartAndRefusesAnUnknownState)
{
    RecordingOwner owner;
    TAppScript host(&owner);
    const std::string missing = lua((dir_ / "no_such_program").string());
    // A program that cannot be started is an ordinary result and not a script error: Execute
    // succeeds and the script gets false and 2, with or without waiting, and for an empty command
    // line too.
    ASSERT_TRUE(host.Execute(script("local ok, code = win.execute(" + missing +
                                    ")\n"
                                    "remote.command('RESULT ' .. tostring(ok) .. ' ' .. code)\n"
                                    "ok, code = win.execute(" +
                                    missing +
                                    ", {wait = false})\n"
                                    "remote.command('RESULT ' .. tostring(ok) .. ' ' .. code)\n"
                                    "ok, code = win.execute('')\n"
                                    "remote.command('RESULT ' .. tostring(ok) .. ' ' .. code)")))
        << host.LastError();
    EXPECT_EQ(results(owner), (std::vector<std::string>{"false 2", "false 2", "false 2"}));

    const fs::path rec = dir_ / "rec";
    const std::string path =
        script("win.execute(" + lua(kChild + " " + rec.string() + " 0 -") + ", {state = 'maximized'})");
    // An unknown state does raise a script error, and the missing record shows that the child was
    // not run. The short 'MAX' is accepted elsewhere, the long form is not.
    EXPECT_FALSE(host.Execute(path));
    EXPECT_EQ(host.LastError(), Shown(path) + ":1: bad argument #2 to 'execute' (invalid state value)");
    EXPECT_FALSE(fs::exists(rec));
}

// --- win.file_copy ------------------------------------------------------------

TEST_F(AppScriptTest, FileCopyIntoAFolderKeepsTheNameAndOverwrites)
{
    const fs::path src = dir_ / "report.csv";
    write(src, "new contents");
    const fs::path folder = dir_ / "out";
    fs::create_directories(folder);
    const fs::path named = dir_ / "copy.csv";
    write(folder / "report.csv", "old");
    // Longer than the new contents, 14 characters against 12, so a copy that did not cut the old
    // file short would leave a tail behind.
    write(named, "old and longer");
    struct Case {
        std::string from, to;
        const char *result;
        fs::path target; // holds the new contents afterwards
    };
    // A target that is a folder, with or without a closing slash, takes the source's file name;
    // any other target is the file itself. A missing source or a missing target folder gives false
    // and raises no error.
    const Case cases[] = {
        {src.string(), folder.string(), "true", folder / "report.csv"},
        {src.string(), folder.string() + "/", "true", folder / "report.csv"},
        {src.string(), named.string(), "true", named},
        {src.string(), (dir_ / "fresh.csv").string(), "true", dir_ / "fresh.csv"},
        {(dir_ / "missing.csv").string(), folder.string(), "false", {}},
        {src.string(), (dir_ / "no_folder" / "x.csv").string(), "false", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from + " -> " + c.to);
        RecordingOwner owner;
        TAppScript host(&owner);
        ASSERT_TRUE(host.Execute(script("remote.command('RESULT ' .. tostring(win.file_copy(" + lua(c.from) +
                                        ", " + lua(c.to) + ")))")))
            << host.LastError();
        EXPECT_EQ(results(owner), std::vector<std::string>{c.result});
        // The failing cases have an empty target, as there is no file to look at after them.
        if (!c.target.empty()) {
            EXPECT_EQ(read(c.target), "new contents");
        }
    }
    // The copy must not make missing folders on its way to failing.
    EXPECT_FALSE(fs::exists(dir_ / "no_folder"));
    EXPECT_EQ(read(src), "new contents");
}

} // namespace
