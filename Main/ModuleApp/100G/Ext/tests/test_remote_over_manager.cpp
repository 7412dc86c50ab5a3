// The script table `remote` over the real manager, whose module channel is
// served by the fake plug-in over an emulated unit: the common-command and
// SCPI paths, replies of several lines, the failing line and its code,
// parameters, waits in and outside a coroutine, and the remote state.
#include "AppScript.h"
#include "FormApp.h"
#include "PluginOverEmulator.h"
#include "RemoteCtrl.h"
#include "ScriptButtons.h"

#include "AmIf.h"

#include "QtTestSupport.h"

#include <lua.hpp>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Each test follows one path: Run stores Lua text as an add-on's main script and has the form load
// it, the script's `remote` calls go through the manager to the fake plug-in, and the outcome is
// read back from two ends. Text gives what the script saw in its globals, and PluginUnits gives
// what reached the plug-in, taken from its log file. The replies and error codes come from the ini
// file written in SetUp.
class RemoteOverManager : public fakes::PluginOverEmulator
{
  protected:
    void SetUp() override
    {
        ui_test::EnsureQtApplication();
        const fs::path program(port::programDir());
        fs::create_directories(program);
        calls = (program / "fake-calls.log").string();
        script = (program / "fake-script.ini").string();
        // The log lies in the program folder and would outlive a test, so it is removed here;
        // otherwise PluginUnits could return units of an earlier one.
        fs::remove(calls);
        std::ofstream(script) << "[Remote]\n"
                                 ":SOUR:FREQ?=1000\n"
                                 ":SENS:LEV?=-3.5\n"
                                 "[RemoteResult]\n"
                                 ":SOUR:BAD?=-113\n";
        // Both variables are set before StartPlugin, so the paths are already in the environment
        // when the plug-in starts.
        setenv("ORVELIN_FAKE_PLUGIN_LOG", calls.c_str(), 1);
        setenv("ORVELIN_FAKE_PLUGIN_SCRIPT", script.c_str(), 1);
        // If the start fails fatally, SetUp returns here and `form` stays null. GoogleTest still
        // calls TearDown then, where resetting a null pointer does nothing.
        ASSERT_NO_FATAL_FAILURE(StartPlugin("TestFakeModuleApp.dll", emulator::ModuleApplication{}));
        // This result outlives the fixture, so a code left by an earlier test would otherwise show
        // up in remote.get_error().
        corbane::LastRemoteResult = 0;
        form = std::make_unique<corbane::TForm_App>(nullptr, nullptr);
        form->OnStartupFinished();
    }
    void TearDown() override
    {
        // The form goes first, while the manager and the plug-in that its scripts reach are still
        // running. The switch to local then drops a remote state that a test left on.
        form.reset();
        AmIfSetLocal();
        PluginOverEmulator::TearDown();
        unsetenv("ORVELIN_FAKE_PLUGIN_LOG");
        unsetenv("ORVELIN_FAKE_PLUGIN_SCRIPT");
    }

    // Runs the script text as the add-on's main script.
    void Run(const std::string &text)
    {
        const fs::path main = fs::path(port::programDir()) / "Script" / "Remote" / "Main.lua";
        fs::create_directories(main.parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before ChooseScript reads it.
        std::ofstream(main) << text;
        form->ChooseScript("Remote");
    }
    std::string Text(const char *global)
    {
        lua_State *L = form->Script().Lua();
        lua_getglobal(L, global);
        // lua_isstring also accepts numbers, so a numeric global such as -113 comes back as
        // "-113". Booleans are spelled out, and anything else, a table included, reads as "nil".
        // The text is copied into a std::string before the pop, because Lua's pointer need not
        // stay valid after it.
        std::string value = lua_isstring(L, -1)    ? lua_tostring(L, -1)
                            : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                                   : "nil";
        lua_pop(L, 1);
        return value;
    }
    // The units the fake plug-in was asked to run.
    std::vector<std::string> PluginUnits() const
    {
        std::vector<std::string> units;
        std::ifstream in(calls);
        // The prefix is 18 characters long, so the search from index 18 skips one more word and
        // the unit starts after the next blank. Blanks inside the unit survive: from
        // "ApIfRemoteControl 0 :SOUR:B 5,x" the result is ":SOUR:B 5,x". Without a log file the
        // loop reads nothing and the list is empty.
        for (std::string line; std::getline(in, line);)
            if (line.rfind("ApIfRemoteControl ", 0) == 0)
                units.push_back(line.substr(line.find(' ', 18) + 1));
        return units;
    }
    static std::string Common(DWORD type, int32_t &result)
    {
        std::vector<char> buffer(4096);
        // The length goes in as the buffer's capacity and is used afterwards as the length of the
        // reply, so the string does not depend on a terminating zero.
        DWORD length = static_cast<DWORD>(buffer.size());
        result = AmIfRequestCommonCommand(type, buffer.data(), &length);
        return std::string(buffer.data(), length);
    }

    std::string calls, script;
    std::unique_ptr<corbane::TForm_App> form;
};

TEST_F(RemoteOverManager, CommandListsThroughTheManager)
{
    int32_t idnResult = 1;
    const std::string idn = Common(1, idnResult);
    ASSERT_EQ(idnResult, 0);
    ASSERT_EQ(idn.rfind("VELMORA,", 0), 0u) << idn;
    std::string rstReply;
    // The identity and the *RST result are first fetched directly from the manager, and the table
    // then expects the script to see the same values. Neither is fixed in the test.
    const int32_t rst = SendRemote("*RST", rstReply);
    fs::remove(calls);

    struct Row {
        const char *name;
        std::string script;
        std::vector<std::pair<const char *, std::string>> globals;
        std::vector<std::string> units; // what the plug-in ran
    };
    // Lines are sent in order up to the first failure: in "the second fails" the unit after
    // :SOUR:BAD? is never run, `b` stays nil and the code is -113. With raw_send_query a setting
    // yields an empty string, so the query's reply lands in `b`. Parameters join the last line
    // only, giving ":SOUR:B 5,x". *idn? and *CLS leave no unit in the log, while *RST does.
    const std::vector<Row> rows = {
        {"identity in any case",
         "a, b = remote.query('*idn?') e = remote.get_error()",
         {{"a", idn}, {"b", "nil"}, {"e", "0"}},
         {}},
        {"reset the SCPI way",
         "ok = remote.command('*RST') e = remote.get_error()",
         {{"ok", rst == 0 ? "true" : "false"}, {"e", std::to_string(rst)}},
         {"*RST"}},
        {"two queries",
         "a, b = remote.query(':SOUR:FREQ?\\n:SENS:LEV?') e = remote.get_error()",
         {{"a", "1000"}, {"b", "-3.5"}, {"e", "0"}},
         {":SOUR:FREQ?", ":SENS:LEV?"}},
        {"the second fails",
         "a, b = remote.query(':SOUR:FREQ?\\r\\n:SOUR:BAD?\\n:SENS:LEV?') e = remote.get_error()",
         {{"a", "1000"}, {"b", "nil"}, {"e", "-113"}},
         {":SOUR:FREQ?", ":SOUR:BAD?"}},
        {"a setting, then a query",
         "a, b = remote.raw_send_query(':SOUR:SET 1\\n:SOUR:FREQ?')",
         {{"a", ""}, {"b", "1000"}},
         {":SOUR:SET 1", ":SOUR:FREQ?"}},
        {"two lines and parameters",
         "ok = remote.command(':SOUR:A\\n:SOUR:B', 5, 'x') e = remote.get_error()",
         {{"ok", "true"}, {"e", "0"}},
         {":SOUR:A", ":SOUR:B 5,x"}},
        {"a failing command",
         "ok = remote.command(':SOUR:BAD?') e = remote.get_error()",
         {{"ok", "false"}, {"e", "-113"}},
         {":SOUR:BAD?"}},
        {"status clear",
         "remote.command(':SOUR:BAD?') ok = remote.command('*CLS') e = remote.get_error()",
         {{"ok", "true"}, {"e", "0"}},
         {":SOUR:BAD?"}},
        {"receive", "n = select('#', remote.receive()) .. ''", {{"n", "0"}}, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        fs::remove(calls);
        // Boxes are not cleared between rows, so the count is compared with the one before the
        // run.
        const std::size_t before = boxes->boxes().size();
        Run(r.script);
        EXPECT_EQ(boxes->boxes().size(), before);
        for (const auto &[name, value] : r.globals)
            EXPECT_EQ(Text(name), value) << name;
        EXPECT_EQ(PluginUnits(), r.units);
    }
}

TEST_F(RemoteOverManager, WaitsInAndOutsideACoroutine)
{
    Run("function f() remote.wait(0.5) done = true end\n");
    corbane::TScriptButton *button = corbane_test::BindButton(*form, "Wait", "f");
    // Short of the half second waited: the click (and the calls below that
    // wait nothing) return at once, however long a loaded machine makes that.
    const auto start = Clock::now();
    button->Click();
    // The limit stays below the 500 ms wait, so a click that blocked for the whole wait would fail
    // here.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(450));
    EXPECT_EQ(button->Handler()->Timer().interval(), 500);
    EXPECT_TRUE(PumpUntil([&] {
        QCoreApplication::processEvents();
        return !button->Handler()->Running();
    }));
    const auto waited = Clock::now() - start;
    // The lower bound leaves the timer 10 ms of tolerance below the nominal 500 ms.
    EXPECT_GE(waited, std::chrono::milliseconds(490));
    EXPECT_LT(waited, std::chrono::milliseconds(1500));
    EXPECT_EQ(Text("done"), "true");

    // Here remote.wait runs in the main script, outside a coroutine, so it blocks the load itself.
    // A negative number or a text that is no number waits for nothing.
    for (const char *seconds : {"0.5", "-1", "'soon'"}) {
        SCOPED_TRACE(seconds);
        const auto begin = Clock::now();
        Run(std::string("remote.wait(") + seconds + ")\n");
        const auto blocked = Clock::now() - begin;
        if (std::string(seconds) == "0.5") {
            EXPECT_GE(blocked, std::chrono::milliseconds(500));
        } else {
            EXPECT_LT(blocked, std::chrono::milliseconds(450));
        }
    }
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(RemoteOverManager, ConnectLocksThePanelAndTheWindow)
{
    Run("inside = remote.in_thread() on = remote.connect()\n");
    EXPECT_EQ(Text("on"), "true");
    EXPECT_EQ(Text("inside"), "false");
    EXPECT_NE(AmIfIsPanelLock(), 0);
    // The panel lock is checked directly after the script, but the window is given time to follow,
    // so events are processed until it is locked and disabled.
    EXPECT_TRUE(PumpUntil([&] {
        QCoreApplication::processEvents();
        return form->Locked() && !form->isEnabled();
    }));
    Run("off = remote.disconnect()\n");
    EXPECT_EQ(Text("off"), "true");
    EXPECT_EQ(AmIfIsPanelLock(), 0);
    EXPECT_TRUE(PumpUntil([&] {
        QCoreApplication::processEvents();
        return !form->Locked() && form->isEnabled();
    }));
    // A failing script leaves no lock behind.
    Run("remote.connect() error('stuck')\n");
    EXPECT_EQ(AmIfIsPanelLock(), 0);
    // The one box is the report of the script's own error; connecting and disconnecting showed
    // none.
    ASSERT_EQ(boxes->boxes().size(), 1u);
}

TEST_F(RemoteOverManager, ParametersWithoutACommandLineAreAScriptError)
{
    // Clears whatever was logged before, so that an empty list proves this command never reached
    // the plug-in.
    fs::remove(calls);
    Run("ok = remote.command('', 5)\n");
    EXPECT_TRUE(PluginUnits().empty());
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_NE(boxes->boxes()[0].text.find("no command line for the parameters"), std::string::npos)
        << boxes->boxes()[0].text;
    // The error is raised before the assignment completes, so `ok` is never set.
    EXPECT_EQ(Text("ok"), "nil");
}

} // namespace
