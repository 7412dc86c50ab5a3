// The system alarm over a scripted host: module states of fake channels give
// the lamps, tones, latch and dialog rows; the test-mode cycle; the fatal
// shutdown through a recording system-action runner; the 1 s check timer.
#include "CQvErErrorMng.h"
#include "FakeErrorHost.h"

#include "port/message.h"
#include "port/msgbox.h"
#include "port/paths.h"
#include "port/system_action.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using namespace alarmtest;

namespace
{

// Gives each test a fresh host and a recorder in place of the real system actions, so a requested
// shutdown is only written down.
class Alarms : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        WriteSettings("");
        // The test tick is static and outlives a manager, so it is reset here or one test's cycle
        // would start where the last one stopped.
        CQvErErrorMng::SetTestTickForTest(0);
        runner = std::make_shared<port::RecordingActionRunner>();
        previousRunner = port::setActionRunner(runner);
        // Registers a command for the shutdown, so that a request has an argument list to record
        // and compare.
        ASSERT_TRUE(port::setActionCommand(port::SystemAction::ShutDown, {"test-shutdown"}));
    }
    void TearDown() override
    {
        // Runner and commands are process-wide and have to be put back for tests outside this
        // fixture.
        port::setActionRunner(previousRunner);
        port::clearActionCommands();
    }
    // A manager made after the settings were written.
    std::unique_ptr<CQvErErrorMng> Make()
    {
        auto m = std::make_unique<CQvErErrorMng>();
        // The host is set before OnCreate and is only pointed to. It belongs to the fixture, so it
        // outlives the managers that the tests hold as locals.
        m->SetHost(&host);
        m->OnCreate(0);
        return m;
    }
    // Counts every recorded command, whatever its action; the shutdown test checks the action
    // separately.
    std::size_t Shutdowns() const { return runner->commands().size(); }

    FakeHost host;
    std::shared_ptr<port::RecordingActionRunner> runner;
    std::shared_ptr<port::SystemActionRunner> previousRunner;
};

} // namespace

TEST_F(Alarms, ModuleStatesGiveTheLampsAndTones)
{
    // One case is one check by a new manager: the channel states and lamp 14 go in, the other
    // lamps and the tone come out.
    struct Case {
        const char *name;
        std::vector<QVMODULESTATE> states; // channels 1, 2, ...; channel 1 is shown
        int32_t led14;
        std::map<uint32_t, int32_t> leds; // lamps 2 and 5..12 not listed are 0
        std::pair<int32_t, int32_t> tone;
    };
    // Condition bits used below: 0x0002 alarm, 0x0010 tone 0, 0x0020 tone 1, 0x0100 lamp 5, 0x0E00
    // lamps 6 to 8, and 0x1000, 0x2000, 0x4000 and 0x8000 lamps 9 to 12. So 0x0032 is an alarm
    // with both tones, and 0x5000 lights lamps 9 and 11. The last pair of a case is {on, tone},
    // with tone 2 for an alarm.
    const Case cases[] = {
        {"nothing", {State(0, 0)}, 0, {}, {0, 0}},
        {"alarm code", {State(0, 0x0002, 3)}, 0, {{2, 1}}, {1, 2}},
        {"alarm wins over both tones", {State(0, 0x0032, 9)}, 0, {{2, 1}}, {1, 2}},
        {"tone 1 before tone 0", {State(0, 0x0010), State(0, 0x0020)}, 0, {}, {1, 1}},
        {"tone 0", {State(0, 0x0010)}, 0, {}, {1, 0}},
        {"lamps 6 to 8 from any channel",
         {State(0, 0), State(0, 0x0E00)},
         0,
         {{6, 1}, {7, 1}, {8, 1}},
         {0, 0}},
        {"lamp 5 lit by a state-4 channel", {State(0x04, 0x0100), State(0, 0)}, 0, {{5, 1}}, {0, 0}},
        {"lamp 5 vetoed by a later state-4 channel", {State(0x04, 0x0100), State(0x04, 0)}, 0, {}, {0, 0}},
        {"lamp 5 vetoed by an earlier state-4 channel", {State(0x04, 0), State(0x04, 0x0100)}, 0, {}, {0, 0}},
        {"lamp 5 needs state 4", {State(0, 0x0100)}, 0, {}, {0, 0}},
        {"lamps 9 to 12 of the shown channel",
         {State(0, 0xF000), State(0, 0)},
         0,
         {{9, 1}, {10, 1}, {11, 1}, {12, 1}},
         {0, 0}},
        {"lamps 9 to 12 of another channel stay off", {State(0, 0), State(0, 0x5000)}, 0, {}, {0, 0}},
        {"lamp 14 takes every channel",
         {State(0, 0), State(0, 0x5000), State(0, 0x8000)},
         1,
         {{9, 1}, {11, 1}, {12, 1}},
         {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning a new host clears the lamps and counters of the previous case while its
        // address stays the same. The new manager below starts without latched alarms.
        host = FakeHost{};
        host.shown = Channel(1);
        // Lamp 14 is an input: the check reads it to decide whether lamps 9 to 12 follow the shown
        // channel or all channels.
        host.leds[14] = c.led14;
        for (std::size_t i = 0; i < c.states.size(); ++i)
            host.states[Channel(i + 1)] = c.states[i];
        auto m = Make();
        m->MonitorAlarms();
        // Lamps 3 and 4 are left out because they follow the measurement, not the module states;
        // the next test covers them.
        for (uint32_t led : {2u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u}) {
            auto it = c.leds.find(led);
            EXPECT_EQ(host.leds[led], it != c.leds.end() ? it->second : 0) << "lamp " << led;
        }
        EXPECT_EQ(host.tone, c.tone);
        EXPECT_EQ(host.unitStateEvents, 1);
    }
}

TEST_F(Alarms, OneCheckSetsTheLampsInOrderAndSkipsChannelsWithoutState)
{
    // The channel is listed but gives a null state, so the check has to pass over it and still
    // reach channel 2.
    host.states[Channel(1)] = std::nullopt; // no plug-in, or a null state
    host.states[Channel(2)] = State(0, 0x0002, 4);
    // Both numbers are 1, so this test does not tell which of them lamp 3 follows.
    host.measureState = QVEXTENDCOMMANDSTATE{nullptr, "Start", 1, 1};
    host.measuring = 1;
    auto m = Make();
    m->MonitorAlarms();
    // The whole sequence is compared: lamp 2, lamps 5 to 12, then 3 and 4. A change in the order
    // of the calls fails here even if the lamps end up the same.
    EXPECT_EQ(host.ledOrder, (std::vector<uint32_t>{2, 5, 6, 7, 8, 9, 10, 11, 12, 3, 4}));
    EXPECT_EQ(host.leds[3], 1);
    EXPECT_EQ(host.leds[4], 1);

    // Without the command's state lamp 3 is left as it is.
    host.measureState.reset();
    host.ledOrder.clear();
    m->MonitorAlarms();
    EXPECT_EQ(host.ledOrder, (std::vector<uint32_t>{2, 5, 6, 7, 8, 9, 10, 11, 12, 4}));
}

TEST_F(Alarms, NewAlarmIsLatchedShownOnceAndListedInTheDialogRows)
{
    // Two new codes in a single check ask for the dialog once, not once per code.
    host.states[Channel(1)] = State(0, 0x0002, 5);
    host.states[Channel(2)] = State(0, 0x0002, 2);
    auto m = Make();
    m->MonitorAlarms();
    EXPECT_EQ(host.showAlarms, 1);
    EXPECT_TRUE(m->HasLatchedAlarm());
    EXPECT_EQ(m->GetAlarmEntry(5).OccurredTime, kStart);

    // Still present a minute later: no new time, nothing shown again.
    host.now = kStart + 60;
    m->MonitorAlarms();
    EXPECT_EQ(host.showAlarms, 1);
    // The time is that of the first check that saw the alarm, not of the latest one.
    EXPECT_EQ(m->GetAlarmEntry(2).OccurredTime, kStart);

    QVEXTENDCOMMANDSTATE *state = m->GetCommandState(20007);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->nCheck, 0);
    EXPECT_EQ(state->nEnable, 1);
    // Kept to compare with the icon after clearing, which has to differ.
    const HICON alarmIcon = state->hIcon;

    std::vector<std::pair<std::string, std::string>> rows;
    int refreshes = 0;
    host.whileOpen = [&](CQvErErrorDlg &dialog) {
        // The rows are copied before code 6 is raised below, so the expected list still shows it
        // without a time.
        for (const CQvErErrorDlg::Row &row : dialog.GetRows())
            rows.emplace_back(row.label + std::string(" ") + std::to_string(row.code), row.time);
        EXPECT_EQ(m->GetCommandState(20007)->nCheck, 1);
        // A second command while the dialog is open still returns 1, but dialogRuns stays at 1.
        EXPECT_EQ(m->ExecCommand(20007), 1); // already open: nothing more
        // Checks go on while it is open and refresh it instead of bringing
        // it up again.
        dialog.SetRefresh([&] { ++refreshes; });
        host.states[Channel(3)] = State(0, 0x0002, 6);
        host.now = kStart + 120;
        m->MonitorAlarms();
        // Row 4 is code 6, latched 120 seconds after 10:13:20.
        EXPECT_EQ(dialog.GetRows()[4].time, "06/09/2026 10:15:20");
    };
    EXPECT_EQ(m->ExecCommand(20007), 1);
    EXPECT_EQ(host.dialogRuns, 1);
    EXPECT_EQ(host.dialogOwner, kMainWindow);
    EXPECT_EQ(host.broughtToTop, (std::vector<HWND>{kMainWindow}));
    // The one check made while the dialog was open called the refresh once and left showAlarms at
    // 1, although its alarm was new.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(host.showAlarms, 1);
    EXPECT_EQ(m->GetOpenDialog(), nullptr);
    // The rows have a fixed order that is not the order of the codes: 2, 4, 3, 7, 6, 5.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Power 2", "06/09/2026 10:13:20"},
        {"Fan 4", "--/--/---- --:--:--"},
        {"PPG/ED Temperature 3", "--/--/---- --:--:--"},
        {"Wave Form Temperature 7", "--/--/---- --:--:--"},
        {"PLL Unlock 6", "--/--/---- --:--:--"},
        {"Wave Form Fatal Temperature 5", "06/09/2026 10:13:20"},
    };
    EXPECT_EQ(rows, expected);

    // Clear: No keeps the alarms, Yes empties the table; a registered modal
    // dialog owns the dialog.
    host.modal = reinterpret_cast<HWND>(0x6000);
    host.answer = IDNO;
    host.whileOpen = [&](CQvErErrorDlg &dialog) { dialog.OnClear(); };
    m->ExecCommand(20007);
    // With no modal dialog the owner was the main window; a registered one takes its place.
    EXPECT_EQ(host.dialogOwner, host.modal);
    EXPECT_TRUE(m->HasLatchedAlarm());
    host.answer = IDYES;
    host.whileOpen = [&](CQvErErrorDlg &dialog) {
        dialog.OnClear();
        for (const CQvErErrorDlg::Row &row : dialog.GetRows())
            EXPECT_EQ(row.time, CQvErErrorDlg::kNotLatched);
    };
    m->ExecCommand(20007);
    // One question for the No run and one for the Yes run; opening the dialog asks nothing by
    // itself.
    EXPECT_EQ(host.boxes, (std::vector<std::string>(2, "System Alarm: OK to Clear System Alarm?")));
    EXPECT_FALSE(m->HasLatchedAlarm());
    EXPECT_NE(m->GetCommandState(20007)->hIcon, alarmIcon);

    // Cleared while still present: new again at the next check, with a new
    // time, and brought up again.
    host.now = kStart + 600;
    // The channels still report their alarms, so this check finds them new again and latches them
    // at the current time.
    m->MonitorAlarms();
    EXPECT_EQ(host.showAlarms, 2);
    EXPECT_EQ(m->GetAlarmEntry(2).OccurredTime, kStart + 600);
}

TEST_F(Alarms, OtherCodesAreLatchedAndSoundButDoNotBringTheDialogUp)
{
    // Code 99 has none of the six rows, so the dialog would have nothing to show for it. Lamp,
    // tone and latch work as for other codes.
    host.states[Channel(1)] = State(0, 0x0002, 99);
    auto m = Make();
    m->MonitorAlarms();
    EXPECT_EQ(host.leds[2], 1);
    EXPECT_EQ(host.tone, std::make_pair(1, 2));
    EXPECT_EQ(m->GetAlarmEntry(99).Latched, 1);
    EXPECT_EQ(host.showAlarms, 0);
}

TEST_F(Alarms, RemoteControlKeepsTheDialogClosedOnlyInAlarmTestMode)
{
    host.remote = true;
    auto plain = Make();
    plain->ExecCommand(20007);
    EXPECT_EQ(host.dialogRuns, 1);
    // plain was made before this write; the new setting is meant for the manager made next.
    WriteSettings("[Buzzer]\nAlarmTestMode=On\n");
    auto testing = Make();
    // The command returns 1 even though the dialog stays closed, so the return value does not tell
    // whether it opened.
    EXPECT_EQ(testing->ExecCommand(20007), 1);
    EXPECT_EQ(host.dialogRuns, 1);
    host.remote = false;
    testing->ExecCommand(20007);
    EXPECT_EQ(host.dialogRuns, 2);
}

TEST_F(Alarms, ChecksWaitForAMainWindowAndALateOneStillGetsTheNewAlarm)
{
    host.mainWindow = nullptr;
    host.states[Channel(1)] = State(0, 0x0002, 2);
    auto m = Make();
    m->MonitorAlarms();
    // Without a main window the first check stops before it touches a lamp or latches anything.
    EXPECT_TRUE(host.ledOrder.empty());
    EXPECT_FALSE(m->HasLatchedAlarm());

    host.mainWindow = kMainWindow;
    m->MonitorAlarms();
    EXPECT_EQ(host.showAlarms, 1);

    // The main window goes while a new alarm comes up: the check does not
    // wait for it, a later check brings the dialog up once it is back.
    host.mainWindow = nullptr;
    host.states[Channel(2)] = State(0, 0x0002, 4);
    m->MonitorAlarms();
    EXPECT_EQ(host.leds[2], 1);
    // Two checks pass without a window and showAlarms stays at 1. The request is kept: the first
    // check with the window back raises it to 2, and the one after that does not repeat it.
    m->MonitorAlarms();
    EXPECT_EQ(host.showAlarms, 1);
    host.mainWindow = kMainWindow;
    m->MonitorAlarms();
    EXPECT_EQ(host.showAlarms, 2);
    m->MonitorAlarms();
    EXPECT_EQ(host.showAlarms, 2);
}

// With an interval of 5 the alarm is absent for checks 1 to 5, present for 6 to 10, absent for 11
// to 15 and present again from 16.
TEST_F(Alarms, TestModeCyclesWithItsInterval)
{
    WriteSettings("[SystemErrorTest]\nTestMode=ON\nInterval=5\nPower=ON\n");
    auto m = Make();
    std::string lamp;
    std::string tones;
    std::vector<int> shownAt;
    for (int check = 1; check <= 16; ++check) {
        // The clock moves one second per check, so a latched time of kStart + 6 names check 6.
        host.now = kStart + check;
        const int before = host.showAlarms;
        m->MonitorAlarms();
        lamp += host.leds[2] != 0 ? '1' : '0';
        // Packs the pair into one number: {1, 2} becomes 12 and {0, 0} becomes 0.
        tones += std::to_string(host.tone.first * 10 + host.tone.second) + " ";
        if (host.showAlarms != before)
            shownAt.push_back(check);
        // The latch and its time outlast the absent phase, checks 11 to 15, while lamp and tone go
        // off.
        if (check >= 6 && check <= 15) {
            EXPECT_EQ(m->GetAlarmEntry(2).Latched, 1) << check;
            EXPECT_EQ(m->GetAlarmEntry(2).OccurredTime, kStart + 6) << check;
        }
    }
    EXPECT_EQ(lamp, "0000011111000001");
    EXPECT_EQ(tones, "0 0 0 0 0 12 12 12 12 12 0 0 0 0 0 12 ");
    // An alarm that went away and came back asks for the dialog again, even though its entry was
    // still latched.
    EXPECT_EQ(shownAt, (std::vector<int>{6, 16}));
    for (int32_t code = 3; code <= 7; ++code)
        EXPECT_EQ(m->GetAlarmEntry(code).Latched, 0) << code;
    // Cleared while off: the next time is that of check 16.
    m->ClearAlarms();
    // The clock was not moved, so this seventeenth check, still in the present phase, latches at
    // kStart + 16.
    m->MonitorAlarms();
    EXPECT_EQ(m->GetAlarmEntry(2).OccurredTime, kStart + 16);
}

// An interval of 0 has no present phase. The keys include the one that leads to a shutdown, so
// none may be requested either.
TEST_F(Alarms, TestModeWithIntervalZeroRaisesNothing)
{
    WriteSettings("[SystemErrorTest]\nTestMode=ON\nInterval=0\nPower=ON\nPLLUnlock=ON\n"
                  "WaveFormFatalTemperature=ON\n");
    auto m = Make();
    for (int check = 0; check < 20; ++check)
        m->MonitorAlarms();
    EXPECT_FALSE(m->HasLatchedAlarm());
    EXPECT_EQ(host.leds[2], 0);
    EXPECT_EQ(Shutdowns(), 0u);
}

TEST_F(Alarms, TestKeysRaiseTheirCodesWhateverTheRowLabelsSay)
{
    struct Case {
        const char *key;
        int32_t code;
        const char *label;
    };
    // Key and label part ways for most codes: PLLUnlock raises code 3, whose row reads "PPG/ED
    // Temperature", while the "PLL Unlock" row is code 6.
    const Case cases[] = {
        {"Power", 2, "Power"},
        {"PLLUnlock", 3, "PPG/ED Temperature"},
        {"PPGEDFatalTemperature", 4, "Fan"},
        {"WaveFormTemperature", 5, "Wave Form Fatal Temperature"},
        {"WaveFormFatalTemperature", 6, "PLL Unlock"},
        {"PPGEDIllegalMode", 7, "Wave Form Temperature"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        WriteSettings(std::string("[SystemErrorTest]\nTestMode=ON\nInterval=1\n") + c.key + "=ON\n");
        // With an interval of 1, a cycle starting at tick 0 would spend its first check in the
        // absent phase. Starting at 1 skips that, so a single check raises the alarm.
        CQvErErrorMng::SetTestTickForTest(1);
        auto m = Make();
        m->MonitorAlarms();
        // Checks all six codes, so a key that raised a second one would fail too.
        for (int32_t code = 2; code <= 7; ++code)
            EXPECT_EQ(m->GetAlarmEntry(code).Latched, code == c.code ? 1 : 0) << code;
        std::string label;
        host.whileOpen = [&](CQvErErrorDlg &dialog) {
            // Exactly one code is latched, so the one row with a time gives the label; it stays
            // empty if there is none.
            for (const CQvErErrorDlg::Row &row : dialog.GetRows())
                if (row.time != CQvErErrorDlg::kNotLatched)
                    label = row.label;
        };
        m->ExecCommand(20007);
        EXPECT_EQ(label, c.label);
    }
}

TEST_F(Alarms, FatalAlarmForTenChecksRequestsOneShutdown)
{
    // The test key raises code 6: absent for ten checks, present for ten.
    WriteSettings("[SystemErrorTest]\nTestMode=ON\nInterval=10\nWaveFormFatalTemperature=ON\n");
    auto m = Make();
    // Checks 11 to 19 have the alarm, nine in a row, which is one short of the ten needed.
    for (int check = 1; check <= 19; ++check)
        m->MonitorAlarms();
    EXPECT_EQ(Shutdowns(), 0u);
    // Check 20 is the tenth with the alarm present.
    m->MonitorAlarms();
    ASSERT_EQ(Shutdowns(), 1u);
    EXPECT_EQ(runner->commands()[0].action, port::SystemAction::ShutDown);
    EXPECT_EQ(runner->commands()[0].argv, (std::vector<std::string>{"test-shutdown"}));
    // Checks 21 to 30 are an absent phase: nothing more is requested and the counter falls back to
    // 0.
    for (int check = 21; check <= 30; ++check)
        m->MonitorAlarms();
    EXPECT_EQ(Shutdowns(), 1u);
    EXPECT_EQ(m->GetFatalCount(), 0u);
}

TEST_F(Alarms, FatalCounterCountsPastTenAndRestartsWhenTheAlarmGoes)
{
    auto m = Make();
    // Uses a real module state instead of the test mode, so the test decides at which check the
    // alarm goes.
    host.states[Channel(1)] = State(0, 0x0002, 6);
    for (int check = 1; check <= 9; ++check)
        m->MonitorAlarms();
    host.states[Channel(1)] = State(0, 0);
    // One check without the alarm restarts the count. Nine before and nine after make 18, but
    // never ten in a row, so no shutdown follows.
    m->MonitorAlarms();
    host.states[Channel(1)] = State(0, 0x0002, 6);
    for (int check = 1; check <= 9; ++check)
        m->MonitorAlarms();
    EXPECT_EQ(Shutdowns(), 0u);
    for (int check = 10; check <= 14; ++check)
        m->MonitorAlarms();
    // The request comes at the tenth check only. The counter goes on to 14 without asking again.
    EXPECT_EQ(Shutdowns(), 1u);
    EXPECT_EQ(m->GetFatalCount(), 14u);
}

TEST_F(Alarms, CheckTimerRunsFromConnectToDisconnect)
{
    // The test drives the clock itself, so the three seconds pass without waiting.
    port::UseTestClock(true);
    auto m = Make();
    host.states[Channel(1)] = State(0, 0);
    m->OnConnect(nullptr);
    // A second timer would double the count below to 6 events.
    m->OnConnect(nullptr); // one timer only
    EXPECT_TRUE(m->IsTimerRunning());
    for (int second = 0; second < 3; ++second) {
        // Moves on one interval at a time and handles its messages before the next, so each second
        // gives one check.
        port::AdvanceTestClock(1000);
        port::PumpPending();
    }
    EXPECT_EQ(host.unitStateEvents, 3);
    m->OnDisconnect();
    EXPECT_FALSE(m->IsTimerRunning());
    // Three more seconds without a new event show that disconnecting really stopped the timer.
    port::AdvanceTestClock(3000);
    port::PumpPending();
    EXPECT_EQ(host.unitStateEvents, 3);
    // The test clock is process-wide, so it is switched off again for other tests.
    port::UseTestClock(false);
}
