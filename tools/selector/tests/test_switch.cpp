// The application switch, slave mode and shutdown with FakeLauncher in the
// places of the launcher and the relay: what each result leads to, what is
// stored, what is asked and what system action runs.
#include "SelectorViewFixture.h"

#include "SelectorApp.h"

#include "port/profile.h"

using selector_test::ReadLines;
using selector_test::SelectorViewTest;

namespace
{

constexpr const char *kOwnOnly =
    "100GbE_Fr NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE";
constexpr const char *kSomeUnits = "Cannot switch the application on some unit(s).\n\n"
                                   "Please touch \"Update\" button for\n"
                                   "confirming which units disappear\n"
                                   "from list.\n"
                                   "Disappeared units may have\n"
                                   "network problem.";

} // namespace

TEST_F(SelectorViewTest, LauncherResultsDecide)
{
    const struct {
        const char *exit; // FakeLauncher's code; null: it hands back no result
        const char *box;  // null: none
        bool success;
    } cases[] = {
        {"0xFFFE0000", nullptr, false},
        {"0xFFFE0004", kSomeUnits, false},
        {"-1", "Cannot switch the application.", false},
        {"-3", "Failed to switch the application.", false},
        {"0x80000001", nullptr, false},
        {nullptr, "Cannot switch the application.", false},
        {"0", nullptr, true},
    };
    Program("Launcher");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.exit != nullptr ? c.exit : "no result");
        Ini({"[Settings]", "ReconnectRetry=1", "RestartWait=7", "[Options]", "Rostagne=-x"});
        ::setenv("ORVELIN_FAKE_LAUNCHER_EXIT", c.exit != nullptr ? c.exit : "0", 1);
        if (c.exit == nullptr)
            ::setenv("ORVELIN_FAKE_LAUNCHER_NO_RESULT", "1", 1);
        else
            ::unsetenv("ORVELIN_FAKE_LAUNCHER_NO_RESULT");
        Make();
        Settle();
        const std::size_t before = boxes->boxes().size();
        view->SwitchApplication(kOwnOnly);
        const std::vector<port::RecordingMessageBox::Box> shown = boxes->boxes();
        ASSERT_EQ(shown.size(), before + (c.box != nullptr ? 1u : 0u));
        if (c.box != nullptr) {
            EXPECT_EQ(shown.back().text, c.box);
            EXPECT_EQ(shown.back().caption, "Selector");
            EXPECT_EQ(shown.back().type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
        }
        if (c.exit == nullptr) {
            EXPECT_EQ(view->GetLauncherResult(), -1);
        }
        // The launcher's five arguments.
        EXPECT_EQ(view->SwitchLauncher.Arguments,
                  (std::vector<std::string>{"1", kOwnOnly, "/T7", "/A\"" + dir.File("Rostagne.exe") + "\"",
                                            "/C-x"}));
        EXPECT_EQ(settings->GetApplication(1), c.success ? "100GbE_Fr" : "");
        // Success with no process to watch: minimised and at once restored.
        EXPECT_TRUE(frame->isEnabled());
        EXPECT_FALSE(frame->isMinimized());
        EXPECT_FALSE(view->IsWatching());
        EXPECT_EQ(doc->UnitRows[0].Application, c.success ? "100GbE" : "Don't Activate");
        frame.reset();
        doc.reset();
    }
    // The unit file of the last run, and every run of the launcher.
    EXPECT_EQ(ReadLines(dir.File("SysFile/SelUnit.txt")),
              std::vector<std::string>{"1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r"});
    const std::vector<std::string> runs = ReadLines(log);
    ASSERT_EQ(runs.size(), std::size(cases));
    EXPECT_EQ(runs[0], std::string("1 ") + kOwnOnly + " /T7 /A" + dir.File("Rostagne.exe") + " /C-x");
}

TEST_F(SelectorViewTest, NoUnitFileNoLauncher)
{
    Program("Launcher");
    Ini({"[Settings]", "ReconnectRetry=1"});
    std::filesystem::remove_all(dir.File("SysFile"));
    Make();
    Settle();
    view->SwitchApplication(kOwnOnly);
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, "Cannot switch the application.");
    EXPECT_FALSE(std::filesystem::exists(log)) << "the launcher never ran";
}

TEST_F(SelectorViewTest, StoredApplicationsAfterASwitch)
{
    // Own unit 3; rows: unit 3, then units 1 and 5. A "NONE" token clears a
    // unit's choice only when the row of that unit shows "Don't Activate",
    // whichever position the row has.
    Program("Launcher");
    Ini({"[Settings]", "UnitID=3", "ReconnectRetry=1", "Application1=40GbE_Fr", "Application2=OTU3_Fr",
         "Application5=100GbE_Fr"});
    Make();
    Settle();
    doc->ModuleRecords[1] = {"40GbE_Fr", {"40GbE_Fr"}};
    doc->ModuleRecords[3] = {"OTU4_Fr", {"OTU4_Fr", "OTU41_GBE"}};
    doc->ModuleRecords[5] = {"100GbE_Fr", {"100GbE_Fr"}};
    doc->UnitApp[0] = kDontActivate; // unit 1 (row 2): not to run
    ASSERT_TRUE(doc->BuildUnitRows());
    ASSERT_EQ(doc->UnitRows[1].UnitID, 1);
    ASSERT_EQ(doc->UnitRows[1].Application, "Don't Activate");
    ASSERT_EQ(doc->UnitRows[2].UnitID, 5);
    view->SwitchApplication(
        "NONE NONE OTU41_GBE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE");
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_EQ(settings->GetApplication(3), "OTU41_GBE");
    EXPECT_EQ(settings->GetOtu4Mapping(3), "OTU41_GBE");
    EXPECT_EQ(doc->UnitRows[0].Application, "ODTU4.1-ODU0-GbE");
    EXPECT_EQ(doc->UnitApp[2], "OTU41_GBE");
    EXPECT_EQ(settings->GetApplication(1), "") << "its row shows Don't Activate";
    EXPECT_EQ(settings->GetApplication(2), "OTU3_Fr") << "no row holds unit 2";
    EXPECT_EQ(settings->GetApplication(5), "100GbE_Fr");
    // The mapping of a non-OTU4 application is not touched.
    EXPECT_EQ(settings->GetOtu4Mapping(5), "");
}

TEST_F(SelectorViewTest, SlaveModeEndsBackOrShutsDown)
{
    Program("Seldane");
    // The relay's own end (2) and a failed start (-1) leave slave mode.
    for (const char *exit : {"2", "-1"}) {
        SCOPED_TRACE(exit);
        Ini({"[Settings]", "UnitID=3", "ReconnectRetry=1"});
        ::setenv("ORVELIN_FAKE_LAUNCHER_EXIT", exit, 1);
        Make();
        Settle();
        view->GoSlave();
        EXPECT_EQ(port::profileString(dir.File("Selector.ini"), "Settings", "SlaveMode"), "0");
        EXPECT_EQ(settings->SlaveMode, 0);
        EXPECT_FALSE(frame->isMinimized());
        EXPECT_TRUE(actions->commands().empty());
        frame.reset();
        doc.reset();
    }
    EXPECT_EQ(ReadLines(log), (std::vector<std::string>{"3", "3"}));

    // A relay text replaces the unit id; exit 1 shuts down (refused here: no
    // command configured, so the selector stays and the mark is kept).
    Ini({"[Settings]", "UnitID=3", "ReconnectRetry=1", "[Options]", "Seldane=7 -debug"});
    ::setenv("ORVELIN_FAKE_LAUNCHER_EXIT", "1", 1);
    Make();
    Settle();
    view->GoSlave();
    EXPECT_EQ(view->RelayLauncher.Arguments, std::vector<std::string>{"7 -debug"});
    EXPECT_EQ(ReadLines(log).back(), "7 -debug");
    EXPECT_EQ(port::profileString(dir.File("Selector.ini"), "Settings", "SlaveMode"), "1");
    Pump();
    EXPECT_TRUE(frame->isVisible()) << "a refused shutdown leaves the selector";
}

TEST_F(SelectorViewTest, SlaveModeAtStartRunsTheRelayFirstAndShutsDown)
{
    // Selector.ini marks slave mode: the relay runs before the first read;
    // it ends with 1, the ShutDown action runs, the mark stays and the
    // selector ends the normal way, saving its settings.
    Program("Seldane");
    ::setenv("ORVELIN_FAKE_LAUNCHER_EXIT", "1", 1);
    ASSERT_TRUE(port::setActionCommand(port::SystemAction::ShutDown, {"power-off"}));
    Ini({"[Settings]", "UnitID=2", "SlaveMode=1", "ReconnectRetry=1", "Screen=Utility"});
    std::filesystem::create_directories(dir.File("run"));
    std::filesystem::permissions(dir.File("run"), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", dir.File("run").c_str(), 1);
    // The app's document reads through communication: to ports nobody serves.
    std::ofstream(dir.File("SysFile/LocalPlan.ini")) << "[LocalPlan]\nFirstPort=61740\n";
    port::UseTestClock(true);
    {
        CQvSelectorApp app(dir.File("Selector.ini"));
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(ReadLines(log), std::vector<std::string>{"2"});
        const std::vector<port::ActionCommand> commands = actions->commands();
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].action, port::SystemAction::ShutDown);
        EXPECT_EQ(commands[0].argv, std::vector<std::string>{"power-off"});
        EXPECT_TRUE(app.Document()->AbortRequested || !app.View()->IsWorkerRunning());
        ASSERT_TRUE(PumpUntil([&app] { return !app.MainFrame()->isVisible(); }));
        app.Settings.SetScreen("OTN"); // changed after the start: saved at the end
        app.ExitInstance(0);
    }
    EXPECT_EQ(port::profileString(dir.File("Selector.ini"), "Settings", "SlaveMode"), "1");
    EXPECT_EQ(port::profileString(dir.File("Selector.ini"), "Settings", "Screen"), "OTN");
}

TEST_F(SelectorViewTest, RelayRunsBeforeTheFirstRead)
{
    Program("Seldane");
    ::setenv("ORVELIN_FAKE_LAUNCHER_EXIT", "2", 1);
    Ini({"[Settings]", "UnitID=4", "SlaveMode=1", "ReconnectRetry=1"});
    Make(false);
    bool relayFirst = false;
    doc->onRead = [&] { relayFirst = ReadLines(log) == std::vector<std::string>{"4"}; };
    view->OnInitialUpdate();
    Settle();
    EXPECT_EQ(doc->reads, 1);
    EXPECT_TRUE(relayFirst);
    EXPECT_EQ(settings->SlaveMode, 0);
}

TEST_F(SelectorViewTest, ShutDownQuestion)
{
    ASSERT_TRUE(port::setActionCommand(port::SystemAction::ShutDown, {"power-off"}));
    Ini({"[Settings]", "ReconnectRetry=1"});
    Make();
    Settle();
    boxes->script({IDCANCEL});
    view->OnShutDownButton();
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, "Do you want to shutdown the system?");
    EXPECT_EQ(boxes->boxes()[0].caption, "Selector");
    EXPECT_EQ(boxes->boxes()[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_TRUE(actions->commands().empty());
    Pump();
    EXPECT_TRUE(frame->isVisible());

    // OK, but the action ends with a code other than 0: refused, the selector stays.
    actions->setExitCode(3);
    boxes->script({IDOK});
    view->OnShutDownButton();
    EXPECT_EQ(actions->commands().size(), 1u);
    Pump();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(doc->AbortRequested);

    // Accepted: the read is asked to stop and the frame closes.
    actions->setExitCode(0);
    boxes->script({IDOK});
    view->OnShutDownButton();
    EXPECT_TRUE(doc->AbortRequested);
    ASSERT_TRUE(PumpUntil([this] { return !frame->isVisible(); }));
}
