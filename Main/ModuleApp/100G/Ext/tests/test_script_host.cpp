// The script host: threaded runs resumed from their button's timer (the
// delay a yield gives, abort, interleaving), direct runs, the script's
// state, load failures, reloads and removals during a wait, and the error
// report after the switch back to local operation. Buttons are bound to
// their object tables here the way the script interface binds them.
#include "AppScript.h"
#include "FormApp.h"
#include "ManagerStandIn.h"
#include "RemoteCtrl.h"
#include "ScriptButtons.h"

#include <lua.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using corbane::TScriptButton;
using corbane_test::BindButton;
using corbane_test::Manager;
using corbane_test::PumpFor;
using corbane_test::ScriptRoot;
using corbane_test::WriteFile;

// The script calls it to make a button as the script interface will.
int AddButtonLua(lua_State *L)
{
    // The form comes in as the closure's first upvalue. A first argument that is no string raises
    // a Lua error before a button is added.
    auto *form = static_cast<corbane::TForm_App *>(lua_touserdata(L, lua_upvalueindex(1)));
    form->AddButton(luaL_checkstring(L, 1));
    return 0;
}

// Asks the window to load its script again, from inside the script.
int ReloadLua(lua_State *L)
{
    static_cast<corbane::TForm_App *>(lua_touserdata(L, lua_upvalueindex(1)))->ReloadScript();
    return 0;
}

// Gives each function its own copy of the form's address as light userdata. Lua does not own that
// object, so the form must outlive every state in which the functions can be called.
void RegisterTestFunctions(lua_State *L, void *data)
{
    lua_pushlightuserdata(L, data);
    lua_pushcclosure(L, AddButtonLua, 1);
    lua_setglobal(L, "test_add_button");
    lua_pushlightuserdata(L, data);
    lua_pushcclosure(L, ReloadLua, 1);
    lua_setglobal(L, "test_reload");
}

class ScriptHost : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ui_test::EnsureQtApplication();
        Manager().Reset();
        corbane::LastRemoteResult = 0;
        corbane_test::ResetScriptRoot();
        form = std::make_unique<corbane::TForm_App>(nullptr, nullptr);
        // Has to come before the first load, so that the test functions exist when a main script
        // calls them.
        form->Script().SetRegisterProc(RegisterTestFunctions, form.get());
        form->OnStartupFinished();
    }
    void TearDown() override { form.reset(); }

    // Overwrites the folder's main script and chooses it again. Choosing the same folder twice
    // loads it anew, which the table tests rely on.
    void Load(const std::string &text, const char *folder = "Host")
    {
        WriteFile(ScriptRoot() / folder / "Main.lua", text);
        form->ChooseScript(folder);
    }
    lua_Number Number(const char *name)
    {
        lua_State *L = form->Script().Lua();
        lua_getglobal(L, name);
        // A missing or non-numeric global reads as 0, so a 0 alone does not prove that the script
        // set it.
        const lua_Number n = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return n;
    }
    std::vector<std::string> Remotes() const
    {
        std::vector<std::string> lines;
        for (const std::string &entry : Manager().log)
            if (entry.rfind("Remote ", 0) == 0)
                lines.push_back(entry.substr(7));
        return lines;
    }

    std::unique_ptr<corbane::TForm_App> form;
};

TEST_F(ScriptHost, TheYieldedDelayArmsTheTimerInWholeMilliseconds)
{
    struct Row {
        const char *yield;
        bool atOnce;
        int interval;
    };
    // The delay is in seconds and is cut to whole milliseconds: 0.25 gives 250 and 0.001 gives 1,
    // but 0.0005 is half a millisecond and gives 0. With 0, a negative value or no number at all,
    // the run goes on within the click and the timer is never started.
    const Row rows[] = {
        {"0.0005", true, 0}, {"'soon'", true, 0}, {"", true, 0},        {"nil", true, 0},
        {"-2", true, 0},     {"0.001", false, 1}, {"0.25", false, 250},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.yield);
        Load(std::string("done = 0\nfunction f() coroutine.yield(") + r.yield + ") done = 1 end\n");
        TScriptButton *button = BindButton(*form, "Run", "f");
        button->Click();
        EXPECT_EQ(Number("done"), r.atOnce ? 1 : 0);
        EXPECT_EQ(button->Handler()->Running(), !r.atOnce);
        EXPECT_EQ(button->Handler()->Timer().isActive(), !r.atOnce);
        if (!r.atOnce) {
            EXPECT_EQ(button->Handler()->Timer().interval(), r.interval);
            // The run is listed as running for as long as it waits, and the lookup returns null
            // again once it has ended.
            EXPECT_EQ(corbane::FindRunningHandler(button), button->Handler());
            EXPECT_TRUE(PumpFor(2000, [&] { return !button->Handler()->Running(); }));
            EXPECT_EQ(Number("done"), 1);
        }
        EXPECT_EQ(corbane::FindRunningHandler(button), nullptr);
    }
    EXPECT_TRUE(Manager().Boxes().empty());
}

TEST_F(ScriptHost, AnAbortWhileWaitingRunsOnceMoreThenEnds)
{
    Load("n = 0\nfunction f() while true do n = n + 1 coroutine.yield(0.05) end end\n");
    TScriptButton *button = BindButton(*form, "Loop", "f");
    button->Click();
    EXPECT_EQ(Number("n"), 1);
    // A click while the run waits starts nothing.
    button->Click();
    EXPECT_EQ(Number("n"), 1);
    // Setting the flag does not stop the wait. The timer still fires and resumes the script once,
    // so `n` goes from 1 to 2, and the run is ended at its next yield although the loop has no end
    // of its own.
    corbane::FindRunningHandler(button)->SetAborted(true);
    EXPECT_TRUE(PumpFor(2000, [&] { return !button->Handler()->Running(); }));
    EXPECT_EQ(Number("n"), 2);
    // Three times the 50 ms delay: a timer still active would have raised `n` in this time.
    PumpFor(150);
    EXPECT_EQ(Number("n"), 2);
    // The button stays usable.
    button->Click();
    // The new click starts the function afresh, but the global keeps its value and so goes from 2
    // to 3. This run is still waiting when TearDown destroys the form.
    EXPECT_EQ(Number("n"), 3);
}

TEST_F(ScriptHost, TwoRunsInterleave)
{
    Load("function a() for i = 1, 3 do remote.command('A' .. i) remote.wait(0.04) end end\n"
         "function b() for i = 1, 3 do remote.command('B' .. i) remote.wait(0.04) end end\n");
    TScriptButton *first = BindButton(*form, "A", "a");
    TScriptButton *second = BindButton(*form, "B", "b");
    first->Click();
    // Far less than the 40 ms wait, so the second run starts while the first is in its first
    // pause. Nominally A sends at 0, 40 and 80 ms, and B at 10, 50 and 90 ms.
    PumpFor(10);
    second->Click();
    EXPECT_TRUE(first->Handler()->Running());
    EXPECT_TRUE(second->Handler()->Running());
    EXPECT_EQ(corbane::RunningHandlers().size(), 2u);
    EXPECT_TRUE(PumpFor(3000, [&] { return !first->Handler()->Running() && !second->Handler()->Running(); }));
    const std::vector<std::string> lines = Remotes();
    ASSERT_EQ(lines.size(), 6u);
    // A line that was never sent gives the list's size, which is behind every real position.
    auto at = [&](const char *line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
    EXPECT_LT(at("A1"), at("B1"));
    EXPECT_LT(at("B1"), at("A2"));
    // Neighbours such as A2 and B2 are not compared, so the test tolerates some jitter between the
    // two timers.
    EXPECT_LT(at("A2"), at("B3"));
    EXPECT_LT(at("B2"), at("A3"));
}

TEST_F(ScriptHost, DirectRunsAndTheirErrors)
{
    Load("n = 0\nfunction f() n = n + 1 end\nfunction bad() error('direct failure') end\n"
         "function yields() coroutine.yield(0) end\nnotfunc = 5\n");
    // The last argument makes this a direct run: the function is called without a coroutine and is
    // finished when Click returns, so it never appears among the running handlers.
    TScriptButton *direct = BindButton(*form, "F", "f", false);
    direct->Click();
    direct->Click();
    EXPECT_EQ(Number("n"), 2);
    EXPECT_EQ(corbane::RunningHandlers().size(), 0u);
    // A handler that is not a function is skipped silently in both modes. The empty log also shows
    // that the successful runs before it caused no switch to local.
    BindButton(*form, "Nothing", "notfunc")->Click();
    BindButton(*form, "Nothing", "notfunc", false)->Click();
    EXPECT_TRUE(Manager().log.empty());

    // The same failure is triggered directly and in a coroutine, and both must give the same
    // report. A yield in a direct run is an error too, as there is no coroutine to suspend.
    BindButton(*form, "Bad", "bad", false)->Click();
    BindButton(*form, "Bad", "bad")->Click();
    BindButton(*form, "Yield", "yields", false)->Click();
    // Lua shortens a long chunk name at its front.
    const auto failure = testing::AllOf(testing::StartsWith("Box Host|"),
                                        testing::EndsWith("/Script/Host/Main.lua:3: direct failure|48"));
    // Three failures with two entries each. The switch to local comes before the box, so the panel
    // is already released while the message is shown.
    ASSERT_EQ(Manager().log.size(), 6u);
    EXPECT_EQ(Manager().log[0], "SetLocal");
    EXPECT_THAT(Manager().log[1], failure);
    EXPECT_EQ(Manager().log[2], "SetLocal");
    EXPECT_THAT(Manager().log[3], failure);
    EXPECT_EQ(Manager().log[4], "SetLocal");
    EXPECT_EQ(Manager().log[5], "Box Host|attempt to yield from outside a coroutine|48");
}

TEST_F(ScriptHost, TheScriptStateByTheFirstLetter)
{
    struct Row {
        const char *text;
        corbane::TScriptState state;
    };
    // Upper and lower case count alike, and only the first letter matters: "Error here" is an
    // error. An empty text or another letter means idle.
    const Row rows[] = {{"Error here", corbane::ssError}, {"error", corbane::ssError},
                        {"idle", corbane::ssIdle},        {"", corbane::ssIdle},
                        {"x-ray", corbane::ssIdle},       {"Running", corbane::ssRunning},
                        {"stop", corbane::ssStop}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        Load(std::string("gui.state = '") + r.text + "'\n");
        EXPECT_EQ(form->Script().State(), r.state);
    }
    // A number in place of the text, or no `gui` table at all, also falls back to idle.
    Load("gui.state = 12\n");
    EXPECT_EQ(form->Script().State(), corbane::ssIdle);
    Load("gui = nil\n");
    EXPECT_EQ(form->Script().State(), corbane::ssIdle);
}

TEST_F(ScriptHost, AFailingMainScriptKeepsItsButtons)
{
    Load("test_add_button('One')\ntest_add_button('Two')\nerror('after two')\n");
    ASSERT_EQ(form->ButtonCount(), 2);
    EXPECT_EQ(form->GetButton(0)->text(), "One");
    EXPECT_EQ(form->GetButton(1)->text(), "Two");
    // The buttons get their positions while events are processed, so the comparison of their
    // places has to wait.
    PumpFor(30);
    EXPECT_LT(form->GetButton(0)->x() + form->GetButton(0)->width(), form->GetButton(1)->x());
    EXPECT_THAT(Manager().log,
                testing::ElementsAre("SetLocal",
                                     testing::AllOf(testing::StartsWith("Box Host|Error on loading script: "),
                                                    testing::EndsWith("/Host/Main.lua:3: after two|48"))));
    // A script that does not compile.
    Manager().log.clear();
    Load("function (\n");
    ASSERT_EQ(Manager().log.size(), 2u);
    EXPECT_EQ(Manager().log[1].rfind("Box Host|Error on loading script: ", 0), 0u);
    // The buttons of the previous script are gone although the new one never ran.
    EXPECT_EQ(form->ButtonCount(), 0);
}

TEST_F(ScriptHost, AReloadDuringAWaitEndsTheRunSilently)
{
    Load("function f() remote.command('BEFORE') remote.wait(0.05) remote.command('AFTER') end\n");
    TScriptButton *button = BindButton(*form, "Wait", "f");
    // Becomes null when the button is deleted, which tells the test when that has happened without
    // touching the dead object.
    QPointer<TScriptButton> watch(button);
    button->Click();
    EXPECT_TRUE(button->Handler()->Running());
    form->ReloadScript();
    // The handler can still be used here because the reload stops the timer at once but leaves the
    // button object to be deleted later, during event processing.
    EXPECT_FALSE(button->Handler()->Timer().isActive());
    EXPECT_TRUE(corbane::RunningHandlers().empty());
    EXPECT_TRUE(PumpFor(1000, [&] { return watch.isNull(); }));
    // Waits well past the 50 ms delay, so a resumed run would have had time to send "AFTER".
    PumpFor(150);
    EXPECT_EQ(Remotes(), std::vector<std::string>{"BEFORE"});
    EXPECT_TRUE(Manager().Boxes().empty());
}

// A load asked for while the script's own code runs waits until it has
// returned: the state is not closed under it.
TEST_F(ScriptHost, AReloadFromInsideTheScriptRunsAfterIt)
{
    // Each load sends "LOADED", so the log shows how often and when the script was loaded.
    Load("remote.command('LOADED')\nfunction f() test_reload() remote.command('STILL HERE') end\n");
    BindButton(*form, "Reload", "f", false)->Click();
    // Directly after the click there is still just one "LOADED", and the function went on past its
    // reload request. The second load needs the event loop, which runs below.
    EXPECT_EQ(Remotes(), (std::vector<std::string>{"LOADED", "STILL HERE"}));
    EXPECT_TRUE(PumpFor(1000, [&] { return Remotes().size() == 3; }));
    EXPECT_EQ(Remotes(), (std::vector<std::string>{"LOADED", "STILL HERE", "LOADED"}));
    EXPECT_TRUE(Manager().Boxes().empty());
}

TEST_F(ScriptHost, RemovedButtonsStopTheirTimersAtOnce)
{
    Load("function f() remote.wait(0.05) remote.command('RESUMED') end\n"
         "function g() remote.command('G') end\n");
    TScriptButton *waiting = BindButton(*form, "Wait", "f");
    TScriptButton *idle = BindButton(*form, "G", "g");
    QPointer<TScriptButton> w(waiting), i(idle);
    waiting->Click();
    ASSERT_TRUE(waiting->Handler()->Timer().isActive());
    form->RemoveAllButtons();
    EXPECT_EQ(form->ButtonCount(), 0);
    EXPECT_FALSE(waiting->Handler()->Timer().isActive());
    EXPECT_FALSE(waiting->Handler()->Running());
    EXPECT_TRUE(corbane::RunningHandlers().empty());
    // Removal takes the buttons off the form and ends their runs immediately, but the objects live
    // on until events are processed.
    EXPECT_FALSE(w.isNull());
    EXPECT_TRUE(PumpFor(1000, [&] { return w.isNull() && i.isNull(); }));
    PumpFor(150);
    EXPECT_TRUE(Remotes().empty());
    // The anchors of the abandoned runs are gone from the state.
    lua_State *L = form->Script().Lua();
    // A run in progress is anchored in the globals table with its thread as the key, so counting
    // the thread keys finds runs that the collector could not free.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    int threads = 0;
    lua_pushnil(L);
    // lua_next takes the key from the stack and pushes the next key with its value. Popping just
    // the value leaves the key for the next step; at the end only the globals table remains.
    while (lua_next(L, -2) != 0) {
        threads += lua_type(L, -2) == LUA_TTHREAD ? 1 : 0;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    EXPECT_EQ(threads, 0);
}

} // namespace
