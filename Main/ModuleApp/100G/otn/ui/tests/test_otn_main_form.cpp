// The OTN channel window on the offscreen platform over the shared module
// stand-ins (ModuleWindowFixture.h) with an emulated OTN module: the buttons
// and sheets of each build, the through condition's rules, the capture's
// operation codes, the delay and APS restarts, the state bits, the settings
// of a fresh channel in the unit emulator's store and the screenshots of
// two builds.
#include "FakeFileChannel.h"
#include "ModuleWindowFixture.h"
#include "OtnWindowFixture.h"

#include "emulator/otn_module.h"
#include "framework/AppBase.h"
#include "framework/CommDef.h"
#include "framework/CommonParams.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"
#include "otn/app/BrivaneIf.h"
#include "otn/app/OtnParams.h"
#include "otn/engine/CaptureData.h"
#include "otn/engine/MeasDataOTN.h"
#include "otn/ui/FrmMain.h"
#include "otn/ui/OtnMain.h"
#include "port/msgbox.h"
#include "port/paths.h"
#include "port/process.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using framework::mfAPS;
using framework::mfCapture;
using framework::mfDelay;
using framework::mfErrAlarm;
using framework::mfStream;
using framework::moStart;
using framework::moStop;
using moduletest::Current;
using moduletest::TBuild;
using namespace otn;
namespace fs = std::filesystem;

using namespace otnwindow;

// Port Mode, OTU-Through Type and OH Overwrite Type values.
constexpr std::int64_t kThrough = 2;
constexpr std::int64_t kTransparent = 0;
constexpr std::int64_t kOverwrite = 1;
// The tests store one of these three in ID_THROUGH_TYPE together with Port Mode kThrough. Where a
// test sets only the port mode, the stored default gives the transparent condition.
constexpr std::int64_t kAnalyzed = 2;
// Status bits of the single statuses (record 12801, valid and current masks).
constexpr std::uint32_t kDelayEndBit = 1u << 6;
constexpr std::uint32_t kOhTriggerBit = 1u << 8;
constexpr std::uint32_t kOhCaptureBit = 1u << 9;

// Does not open a window by itself: each test calls Open() with the build it needs, and a test
// that goes through several builds calls Close() before the next Open().
class OtnWindow : public moduletest::TModuleWindowOf<TOtnApp>
{
  protected:
    OtnWindow() : TModuleWindowOf({.OpenWindow = false}) {}

    OtnChannel &Channel() { return Form().Otn(); }
    // A button the build does not have fails the expectation here, also where the caller expects
    // false. The index check before the access keeps a negative index from reaching
    // GetSettingButton.
    bool Enabled(std::int32_t buttonId)
    {
        const int index = Form().SettingButtonIndex(buttonId);
        EXPECT_GE(index, 0) << "button " << buttonId;
        return index >= 0 && Form().GetSettingButton(index)->ButtonEnabled;
    }
    // Tells whether the function may be started at all under the present build and through
    // condition; whether it runs is a separate question, asked with IsStarted.
    bool Allowed(framework::TMeasFunction f)
    {
        return Channel().MeasControl().AllowedFunctions().Contains(f);
    }
    // Captions in index order, so comparing the result checks the order of the buttons as well as
    // their presence.
    std::vector<std::string> Buttons()
    {
        std::vector<std::string> captions;
        for (int i = 0; i < Form().GetSettingButtonCount(); ++i)
            captions.push_back(Form().GetSettingButton(i)->Caption);
        return captions;
    }
    // The module's single statuses: valid, and `current` set.
    void ModuleStatuses(std::uint32_t current)
    {
        // The scenario is read, changed and written back whole, so the other fields keep their
        // values. The valid mask 0x7FFF covers bits 0 to 14 and with them the three status bits
        // above (6, 8 and 9); a bit not given in `current` reads as cleared.
        emulator::OtnScenario s = OtnModule->source->scenario();
        s.status[2] = 0x7FFF;
        s.status[3] = current;
        OtnModule->source->setScenario(s);
    }
    // Calls the timer's handler directly, so a test decides when the module is polled and need not
    // wait for a real timer.
    void Tick() { Channel().UpdateTimerTimer(); }
    // Started, as the module's status then reports it.
    void Start(framework::TMeasFunction f)
    {
        // A failed assertion here leaves only this helper; the calling test goes on, with the
        // failure recorded. The state is then set by hand because no tick runs that would take it
        // from the module.
        ASSERT_TRUE(Channel().ExecuteFunction(f, moStart, false, nullptr));
        Channel().MeasControl().ModifyState(f, true);
    }
    // Called right before the step under test, so that the operations and groups expected
    // afterwards are those of that step alone, without the ones from start-up or preparation.
    void ClearJournal() { Current->journal.clear(); }
};

TEST_F(OtnWindow, EachBuildHasItsButtonsAndSheetsAndFunctions)
{
    // The eight buttons the builds have in common. They follow the build's own buttons in this
    // order.
    const std::vector<std::string> rest = {"OH Preset", "Lane Mapping", "Relative Skew", "Error/Alarm",
                                           "Counter",   "Port/Clock",   "MDIO",          "Transceiver"};
    // Takes its list by value and appends the common captions to that copy: {"Stream", "TP/TS"}
    // becomes a list of ten captions with those two in front.
    const auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), rest.begin(), rest.end());
        return head;
    };
    struct Case {
        TBuild build;
        std::vector<std::string> buttons;
        bool ethernet;
    };
    const Case cases[] = {
        {kQuillan, with({"Test Pattern"}), false},
        {kWistrel, with({"Test Pattern"}), false},
        {kFennick, with({"Stream"}), true},
        {kHollisk, with({"Stream", "TP/TS"}), true},
        {kGarvenot, with({"Test Pattern", "TP/TS"}), false},
        {kDrabwell, with({"Stream", "GFP-T", "TP/TS"}), true},
        {kPellimor, with({"Test Pattern", "TP/TS"}), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.build.Title);
        Open(c.build);
        EXPECT_EQ(Buttons(), c.buttons);
        // Two pixels lower than the framework's buttons (45), stacked 16
        // apart below the "Settings" label (bottom 32) and 8 more.
        for (int i = 0; i < Form().GetSettingButtonCount(); ++i) {
            const framework::TSettingButton *b = Form().GetSettingButton(i);
            // With the label's bottom at 32 and 8 more, the first button stands at 40; each
            // further one is 43 + 16 = 59 lower, so the second is at 99 and the third at 158.
            EXPECT_EQ(b->Height, 43) << b->Caption;
            EXPECT_EQ(b->Top, 40 + i * (43 + 16)) << b->Caption;
            EXPECT_EQ(Form().GetSettingButtonWidget(i)->height(), 43) << b->Caption;
        }
        // Collected by walking kOtnMainSheets and asking the form for each id. The comparison
        // therefore proves which sheets exist, in the order of that table, and not the order of
        // the tabs on the screen.
        std::vector<std::string> sheets;
        for (const TOtnMainSheet &s : kOtnMainSheets)
            if (Form().SheetById(s.Id) != nullptr)
                sheets.push_back(s.Caption);
        EXPECT_EQ(sheets, (std::vector<std::string>{"Summary", "Statistics", "Data Monitor", "Opt", "Delay",
                                                    "APS", "Capture", "Chart"}));
        // The stream function goes with the "Stream" button: both are there for the builds with an
        // Ethernet client and absent for those with a test pattern.
        EXPECT_EQ(Allowed(mfStream), c.ethernet);
        EXPECT_TRUE(Allowed(mfDelay));
        EXPECT_TRUE(Allowed(mfAPS));
        EXPECT_TRUE(Channel().MeasControl().IsEnabled(mfDelay));
        EXPECT_TRUE(Channel().MeasControl().IsEnabled(mfAPS));
        // Only an Ethernet client makes the link condition meaningful.
        EXPECT_EQ(Channel().GetStateInfo()->byChannelState & 0x04, c.ethernet ? 0x04 : 0);
        Close();
    }
}

// Each case starts from a fresh window in normal mode with three functions running, goes into one
// kind of through, and comes back. The build has both "Stream" and "TP/TS", so one button that
// gets disabled and one that stays enabled can be checked.
TEST_F(OtnWindow, TheChangeOutOfNormalStopsResetsAndSendsTheErrorAlarmGroupOnce)
{
    struct Case {
        const char *name;
        std::int64_t type, overwrite;
        bool ohPreset, notTransparent;
    };
    const Case cases[] = {
        {"Transparent", kTransparent, 0, false, false},
        {"Analyzed", kAnalyzed, 0, false, true},
        {"OH Overwrite OTU4/ODU4", kOverwrite, 0, true, true},
        {"OH Overwrite 1 byte", kOverwrite, 1, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Open(kHollisk);
        Channel().OnStartupFinished();
        // All three have to be running, since the change is expected to stop what runs: with one
        // of them idle, its stop operation could not be told from one that was left out.
        for (auto f : {mfStream, mfErrAlarm, mfDelay})
            Start(f);
        // Both values differ from what the reset gives (4 and 0). Without this the later checks
        // would pass even if nothing had been reset.
        Params().SetIntValue(ID_ERROR_TYPE, 1);
        Params().SetIntValue(ID_COMBINATION, 1);
        ClearJournal();

        // The three parameters are set before the one notification, so the window sees a single
        // step from normal to the final condition and not the kinds in between.
        Params().SetIntValue(ID_THROUGH_TYPE, c.type);
        Params().SetIntValue(ID_OVERWRITE_TYPE, c.overwrite);
        Params().SetIntValue(ID_PORT_MODE, kThrough);
        // The second argument is false for the notification before the dialog's send and true for
        // the one after it. The stops, the reset and the sending are expected already at the
        // first, and the one further down must add nothing.
        Form().FireSettingChanged(SETID_PORT, false);
        // Stream, error/alarm insertion and delay stopped; the group reset and sent.
        EXPECT_EQ(Ops(), (std::vector<std::uint32_t>{5, 7, 24}));
        EXPECT_EQ(Sent(), std::vector<std::string>{"set 8"});
        EXPECT_EQ(Params().GetIntValue(ID_ERROR_TYPE, -1), 4);
        EXPECT_EQ(ModuleItem(ID_ERROR_TYPE), 4);
        EXPECT_EQ(Params().GetIntValue(ID_COMBINATION, -1), 0);
        // ModuleItem gives -1 for an item the module does not hold. The combination is reset in
        // the channel's parameters only, while the error type also reaches the module.
        EXPECT_EQ(ModuleItem(ID_COMBINATION), -1); // never sent
        // The change itself does not set this status bit. The start-up test below looks for it
        // only after a tick.
        EXPECT_TRUE(Channel().MeasControl().StatusBits().Contains(framework::msThrough) == false);
        EXPECT_FALSE(Enabled(kButtonStream));
        EXPECT_TRUE(Enabled(kButtonTpTs));
        // Three levels of restriction: OH Preset is left only for the two overwrite types, the
        // lane mapping, skew and error/alarm buttons for whatever is not transparent, and TP/TS in
        // every case here.
        EXPECT_EQ(Enabled(kButtonOhPreset), c.ohPreset);
        EXPECT_EQ(Enabled(kButtonLaneMapping), c.notTransparent);
        EXPECT_EQ(Enabled(kButtonRelativeSkew), c.notTransparent);
        EXPECT_EQ(Enabled(kButtonErrorAlarm), c.notTransparent);
        EXPECT_FALSE(Form().GetSheetTabVisible(kSheetDelay));
        EXPECT_FALSE(Allowed(mfStream));
        EXPECT_EQ(Allowed(mfErrAlarm), c.notTransparent);

        // After the dialog's send the same condition changes nothing.
        ClearJournal();
        Form().FireSettingChanged(SETID_PORT, true);
        EXPECT_TRUE(Current->journal.empty());

        // Back to normal: everything offered again, nothing restarted.
        Params().SetIntValue(ID_PORT_MODE, 0);
        Form().FireSettingChanged(SETID_PORT, true);
        EXPECT_TRUE(Current->journal.empty());
        // These four were switched off in at least one of the cases; the loop runs for every case,
        // so a button that had stayed enabled must still be so.
        for (std::int32_t id : {kButtonStream, kButtonOhPreset, kButtonLaneMapping, kButtonErrorAlarm})
            EXPECT_TRUE(Enabled(id)) << id;
        EXPECT_TRUE(Form().GetSheetTabVisible(kSheetDelay));
        EXPECT_TRUE(Allowed(mfStream));
        EXPECT_TRUE(Allowed(mfErrAlarm));
        EXPECT_FALSE(Channel().MeasControl().IsStarted(mfStream));
        Close();
    }
}

TEST_F(OtnWindow, FromOneThroughKindToAnotherOnlyTransparentStopsTheInsertion)
{
    // This build is the one with a "GFP-T" button, which through mode disables too, even in the
    // analyzed kind that keeps the error/alarm insertion.
    Open(kDrabwell);
    Channel().OnStartupFinished();
    Params().SetIntValue(ID_PORT_MODE, kThrough);
    Params().SetIntValue(ID_THROUGH_TYPE, kAnalyzed);
    Form().FireSettingChanged(SETID_PORT, true);
    EXPECT_FALSE(Enabled(kButtonGfpT));
    // Possible because the analyzed kind still allows the insertion. The error type is set after
    // entering through mode, as the entry has already reset it to 4; a second reset would turn the
    // 1 back into 4.
    Start(mfErrAlarm);
    Params().SetIntValue(ID_ERROR_TYPE, 1);
    ClearJournal();

    Params().SetIntValue(ID_THROUGH_TYPE, kTransparent);
    Form().FireSettingChanged(SETID_PORT, true);
    // Operation 7 is the stop of the insertion, the only thing the new kind takes away. Neither
    // the error/alarm group nor anything else is sent.
    EXPECT_EQ(Ops(), std::vector<std::uint32_t>{7});
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Params().GetIntValue(ID_ERROR_TYPE, -1), 1); // not reset again
    EXPECT_FALSE(Allowed(mfErrAlarm));
    EXPECT_FALSE(Enabled(kButtonErrorAlarm));
}

TEST_F(OtnWindow, AStoredThroughConditionAtStartUpOnlySetsButtonsTabAndFunctions)
{
    Open(kHollisk);
    // Stored before OnStartupFinished, so the channel finds the through condition at start-up
    // instead of changing into it. That difference decides whether the group is reset and sent.
    Params().SetIntValue(ID_PORT_MODE, kThrough);
    Params().SetIntValue(ID_THROUGH_TYPE, kTransparent);
    Params().SetIntValue(ID_ERROR_TYPE, 1);
    Params().SetIntValue(ID_COMBINATION, 1);
    Channel().OnStartupFinished();
    EXPECT_EQ(Channel().ThroughMode(), tcTransparent);
    EXPECT_TRUE(Sent().empty());
    // Still 1 and not the 4 of the reset: what was stored must survive the start-up unchanged.
    EXPECT_EQ(Params().GetIntValue(ID_ERROR_TYPE, -1), 1);
    EXPECT_EQ(Params().GetIntValue(ID_COMBINATION, -1), 1);
    EXPECT_FALSE(Enabled(kButtonStream));
    EXPECT_FALSE(Enabled(kButtonErrorAlarm));
    EXPECT_FALSE(Form().GetSheetTabVisible(kSheetDelay));
    EXPECT_FALSE(Allowed(mfStream));
    EXPECT_FALSE(Allowed(mfErrAlarm));
    // The first tick keeps it so.
    ClearJournal();
    // The tick is where a late change out of normal could show: if the start-up had not recorded
    // the condition, the error/alarm group would be reset and sent here.
    Tick();
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Channel().MeasControl().StatusBits().Contains(framework::msThrough));
}

TEST_F(OtnWindow, ARefusedErrorAlarmGroupOnTheWayIntoThroughIsReported)
{
    Open(kQuillan);
    Channel().OnStartupFinished();
    Params().SetIntValue(ID_ERROR_TYPE, 1);
    // Groups are refused by the number MapSetID gives, not by the SETID_ constant itself. Only the
    // error/alarm group is refused.
    Current->app.refusedGroups = {framework::MapSetID(SETID_ERROR_ALARM)};
    Params().SetIntValue(ID_PORT_MODE, kThrough);
    Form().FireSettingChanged(SETID_PORT, true);
    // Exactly one message, although the refusal does not hold up the change: the condition is
    // entered all the same.
    EXPECT_EQ(moduletest::Popups.boxes, std::vector<std::string>{framework::kSettingErrorText});
    EXPECT_EQ(Params().GetIntValue(ID_ERROR_TYPE, -1), 4); // the reset values stay
    EXPECT_EQ(Channel().ThroughMode(), tcTransparent);
}

TEST_F(OtnWindow, TheCaptureStartsWithTheChosenTypeAndStopsWithTheRunningOne)
{
    Open(kDrabwell);
    Channel().OnStartupFinished();
    // A start is preceded by the framework's forced stop, of the type about to start.
    struct Case {
        // The type set when the capture is started, and the type the parameter holds when it is
        // stopped. `ops` follows the first: start is 12 + 3 * type and stop 13 + 3 * type, so type
        // 2 gives 18 and 19.
        std::int64_t startType, typeAtStop;
        std::vector<std::uint32_t> ops;
    };
    const Case cases[] = {
        {0, 0, {13, 12, 13}}, // OH
        {1, 1, {16, 15, 16}}, // frame
        {2, 2, {19, 18, 19}}, // GMP
        {0, 1, {13, 12, 13}}, // OH, the type changed while it runs: still the OH stop
        {1, 2, {16, 15, 16}}, {2, 0, {19, 18, 19}},
    };
    // All cases share one window, so each relies on the one before it having come back to csStop.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ops[1]);
        Params().SetIntValue(ID_CAPTURE_TYPE, c.startType);
        ClearJournal();
        ASSERT_TRUE(Channel().ExecuteFunction(mfCapture, moStart, false, nullptr));
        EXPECT_TRUE(Current->personality.running(emulator::ModuleFunction::Capture));
        // The parameter may now name another type than the one that runs. In the case {0, 1} the
        // stop must still be 13; a stop chosen from the parameter would be 16 and would leave the
        // OH capture running.
        Params().SetIntValue(ID_CAPTURE_TYPE, c.typeAtStop);
        ASSERT_TRUE(Channel().ExecuteFunction(mfCapture, moStop, false, nullptr));
        EXPECT_EQ(Ops(), c.ops);
        EXPECT_FALSE(Current->personality.running(emulator::ModuleFunction::Capture));
        // Sending the stop does not finish the capture. The manager waits until a tick shows that
        // the module has stopped, and only then reaches csStop.
        EXPECT_EQ(Channel().CaptureMng().State(), csWaitStop);
        // The module reports the capture stopped: its data is asked for.
        Tick();
        EXPECT_EQ(Channel().CaptureMng().State(), csStop);
    }
}

// Runs the same OH capture twice, once untouched and once with the type changed between start and
// trigger. Both end in csStop with the same stop operation; only the data tells them apart.
TEST_F(OtnWindow, ATypeChangedWhileTheCaptureWaitsAbortsAtTheDataRequest)
{
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        Open(kQuillan);
        Channel().OnStartupFinished();
        ASSERT_TRUE(Channel().ExecuteFunction(mfCapture, moStart, false, nullptr));
        ASSERT_EQ(Channel().CaptureMng().State(), csWaitTrig);
        // The manager keeps the type it was started with, which is why the stop below is 13 in
        // both runs, but the changed parameter makes it give up at the data request.
        if (changed)
            Params().SetIntValue(ID_CAPTURE_TYPE, 1);
        // The module's OH capture runs and has triggered.
        ModuleStatuses(kOhCaptureBit | kOhTriggerBit);
        ClearJournal();
        Tick();
        EXPECT_TRUE(Channel().CaptureMng().Triggered());
        EXPECT_EQ(Ops(), std::vector<std::uint32_t>{13}); // the manager's stop
        EXPECT_EQ(Channel().CaptureMng().State(), csStop);
        // Read to the end only while the type stayed.
        EXPECT_EQ(Channel().OtnData().CaptureData.Valid.Contains(cdOH), !changed);
        Close();
    }
}

TEST_F(OtnWindow, ChangedCaptureSettingsRestartARunningCaptureOnly)
{
    Open(kDrabwell);
    Channel().OnStartupFinished();
    Form().FireSettingChanged(SETID_CAPTURE, false);
    Form().FireSettingChanged(SETID_CAPTURE, true);
    // The journal still holds what start-up did, so it need not be empty; what counts is that the
    // two notifications without a running capture did not end in a capture stop.
    EXPECT_TRUE(Ops().empty() || Ops().back() != 13);
    ASSERT_TRUE(Channel().ExecuteFunction(mfCapture, moStart, false, nullptr));
    ClearJournal();
    // Before and after the send, with the new type in between, as the dialog does it. The stop
    // belongs to the OH capture that runs (13) and the start to the newly chosen GMP (18).
    Form().FireSettingChanged(SETID_CAPTURE, false);
    Params().SetIntValue(ID_CAPTURE_TYPE, 2);
    Form().FireSettingChanged(SETID_CAPTURE, true);
    EXPECT_EQ(Ops(), (std::vector<std::uint32_t>{13, 18}));
    EXPECT_EQ(Channel().CaptureMng().CaptureType(), cdGMP);
    // A GMP capture waits first for the module to report it running, whereas an OH capture goes to
    // csWaitTrig on its start.
    EXPECT_EQ(Channel().CaptureMng().State(), csWaitStart);
}

TEST_F(OtnWindow, ApsAndDelaySettingsRestartTheirFunctionOnlyWhileItRuns)
{
    // One row for each function: its settings group and the operation codes of its start and stop.
    // A restart shows in the journal as stop, then start, for APS {22, 21}.
    struct Case {
        framework::TMeasFunction func;
        std::int32_t group;
        std::uint32_t start, stop;
    };
    for (const Case &c : {Case{mfAPS, SETID_APS, 21, 22}, Case{mfDelay, SETID_DELAY, 23, 24}}) {
        SCOPED_TRACE(c.group);
        Open(kQuillan);
        Channel().OnStartupFinished();
        ClearJournal();
        Form().FireSettingChanged(c.group, true);
        EXPECT_TRUE(Ops().empty());
        ASSERT_TRUE(Channel().ExecuteFunction(c.func, moStart, false, nullptr));
        ClearJournal();
        // Clears the event left by the first start, so that the value 2 checked at the end can
        // come only from the restart.
        Channel().MeasControl().ResetEvent(c.func, false);
        // The notification before the send must leave the function running; the restart waits for
        // the one after it, when the module has the new settings.
        Form().FireSettingChanged(c.group, false);
        EXPECT_TRUE(Ops().empty());
        Form().FireSettingChanged(c.group, true);
        EXPECT_EQ(Ops(), (std::vector<std::uint32_t>{c.stop, c.start}));
        EXPECT_TRUE(Channel().MeasControl().IsStarted(c.func));
        EXPECT_EQ(Channel().MeasControl().EventState(c.func), 2); // the start event set again
        Close();
    }
}

TEST_F(OtnWindow, ASingleDelayMeasurementStopsAfterItsFirstRecord)
{
    // Timing 0 measures once and has to stop by itself; timing 1 repeats and has to go on after
    // the same record.
    struct Case {
        std::int64_t timing;
        bool running;
    };
    for (const Case &c : {Case{0, false}, Case{1, true}}) { // Single, 1s
        SCOPED_TRACE(c.timing);
        Open(kQuillan);
        Channel().OnStartupFinished();
        {
            // Scripted: the module has a delay record only once the case gives it one.
            emulator::OtnScenario s = OtnModule->source->scenario();
            s.growing = false;
            OtnModule->source->setScenario(s);
        }
        Params().SetIntValue(ID_DELAY_TIMING, c.timing);
        ASSERT_TRUE(Channel().ExecuteFunction(mfDelay, moStart, false, nullptr));
        // Without a record even the single measurement keeps running: it is the first record that
        // ends it, not the first tick.
        Tick(); // no record yet
        EXPECT_TRUE(Channel().MeasControl().IsStarted(mfDelay));
        emulator::OtnScenario s = OtnModule->source->scenario();
        // The count goes in before the status bit. `s` was read earlier and still holds the old
        // status words, so writing it after ModuleStatuses would take the delay end bit away
        // again.
        s.delayCounts[0] = 1;
        OtnModule->source->setScenario(s);
        ModuleStatuses(kDelayEndBit);
        ClearJournal();
        Tick();
        EXPECT_EQ(Channel().MeasControl().IsStarted(mfDelay), c.running);
        EXPECT_EQ(Ops(), c.running ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{24});
        Close();
    }
}

// The logs go before the measurement data they write from: an open log
// ends with its footer, made from the data as it still is.
TEST_F(OtnWindow, ClosingTheWindowEndsAnOpenLogWithItsFooter)
{
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const fs::path tmp = fs::temp_directory_path() / ("otn-window-log-" + std::to_string(::getpid()));
    fs::create_directories(tmp);
    Open(kQuillan);
    Channel().OnStartupFinished();
    Channel().DelayLog().SetTmpDir(tmp.string());
    // A repeating measurement, because a single one would stop after its first record and the log
    // would no longer be open when the window closes.
    Params().SetIntValue(ID_DELAY_TIMING, 1);
    ASSERT_TRUE(Channel().ExecuteFunction(mfDelay, moStart, false, nullptr));
    emulator::OtnScenario s = OtnModule->source->scenario();
    s.delayCounts[0] = 1;
    // The first entry is the count of transmitted frames, the others belong to PM and TCM1 to TCM6
    // in turn. PM therefore has 6 and TCM6 has 12, the numbers looked for in the footer.
    s.delayTriggers = {5, 6, 7, 8, 9, 10, 11, 12};
    s.delayValid16 = 0xFFFF;
    s.delayValid32a = s.delayValid32b = 0xFFFFFFFF;
    OtnModule->source->setScenario(s);
    ModuleStatuses(kDelayEndBit);
    Tick();
    // The log must be open at this point, otherwise the footer found below would not be the work
    // of Close().
    ASSERT_TRUE(Channel().DelayLog().Started());
    Close();
    std::ifstream in(tmp / "DelayU010101.csv");
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    EXPECT_NE(log.find("[Statistics]"), std::string::npos) << log;
    EXPECT_NE(log.find("\nPM,6,"), std::string::npos) << log;
    EXPECT_NE(log.find("\nTCM6,12,"), std::string::npos) << log;
    fs::remove_all(tmp);
}

class OtnWindowOverEmulatedModule : public OtnWindow
{
  protected:
    // The base class constructor has finished when this body runs, so the flag is set on top of
    // whatever it did. SetUp writes the options again as a whole.
    OtnWindowOverEmulatedModule() { moduletest::Options.EmulatedModule = true; }
    // Replaces the inherited SetUp without calling it, so what is needed is done here: the Qt
    // application, which must exist before any widget, the options, and an empty list of popups
    // left by no earlier test.
    void SetUp() override
    {
        ui_test::EnsureQtApplication();
        moduletest::Options = {.OpenWindow = false, .EmulatedModule = true};
        moduletest::Popups = {};
    }
};

TEST_F(OtnWindowOverEmulatedModule, AFreshChannelFillsTheModulesStore)
{
    // One build with an Ethernet client and one without. Of these two the first has Mode 13, which
    // the expectations use to tell them apart.
    for (const TBuild &build : {kDrabwell, kQuillan}) {
        SCOPED_TRACE(build.Title);
        Open(build);
        Channel().SendAllSettings();
        EXPECT_TRUE(moduletest::Popups.boxes.empty());
        // "Oversize" in the counter group, with an Ethernet client only.
        EXPECT_EQ(ModuleValue(framework::MapSetID(SETID_COUNTER), ID_OVERSIZE), build.Mode == 13 ? 1518 : -1);
        // The HO overhead row 1 least significant byte first: F6 F6 F6 28 28 28.
        EXPECT_EQ(ModuleBytes(ID_OH), (std::vector<std::uint8_t>{0, 0, 0x28, 0x28, 0x28, 0xF6, 0xF6, 0xF6}));
        // The LO overhead only where the build has it.
        EXPECT_EQ(ModuleBytes(ID_LO_OH).has_value(), build.Mode == 13);
        // Every parameter with a group that may be sent arrived with its value.
        for (int i = 0; i < Params().Count(); ++i) {
            const framework::TParameter *p = Params()[i];
            // A negative result means that the parameter belongs to no group. Those and the ones
            // marked pfNoSet are never expected in the module's store and are passed over.
            const std::int64_t group = framework::FindSetID(p->ID());
            if (group < 0 || p->HasFlag(framework::pfNoSet))
                continue;
            const auto held = Current->personality.settingItem(
                framework::MapSetID(static_cast<std::uint32_t>(group)), p->ID());
            // Has to end the test when the item is missing, because the next line reads through
            // `held`.
            ASSERT_TRUE(held.has_value()) << p->ID();
            EXPECT_EQ(held->value, PacketBytes(*p)) << p->ID();
        }
        Close();
    }
}

TEST_F(OtnWindowOverEmulatedModule, ASettingsFileRestoresEveryParameter)
{
    Open(kDrabwell);
    EXPECT_EQ(std::string(framework::AppInstance->DefaultFileExtension), "OT4_0_E");
    // Settings of several groups away from their defaults, a byte block among them.
    framework::TParamMgr &params = Params();
    params.SetIntValue(ID_ERROR_TYPE, 1);
    params.SetIntValue(ID_PORT_MODE, kThrough);
    params.SetIntValue(ID_OVERSIZE, 2000);
    params.SetIntValue(ID_CAPTURE_TYPE, 2);
    params.SetIntValue(ID_DELAY_TIMING, 3);
    params.SetIntValue(ID_APS_THRESHOLD, 77);
    // As a byte block -2 is FE followed by seven FF, and the LO value after it has eight different
    // bytes, so a lost sign, a cut to 32 bits or a changed byte order would show.
    params.SetIntValue(ID_OH, -2);
    params.SetIntValue(ID_LO_OH + 3, 0x1122334455667788);
    // A copy of each parameter's packet bytes in index order, taken before anything is saved; the
    // comparison at the end goes through the same indexes.
    std::vector<std::vector<std::uint8_t>> before;
    for (int i = 0; i < params.Count(); ++i)
        before.push_back(PacketBytes(*params[i]));
    fakes::FakeFile file;
    framework::APP_SAVE_FILE_HEADER header{};
    std::strcpy(header.FileID, framework::AppInstance->SaveFileID);
    std::strcpy(header.CompanyName, "Velmora");
    std::strcpy(header.ModelName, "Orvelin");
    {
        // The inner block ends the output stream before the file is opened for reading.
        framework::TAmIfStream out(&file);
        ASSERT_TRUE(Channel().SaveSettings(out, header, 0));
    }
    // Puts the defaults back. The check for 1518 instead of 2000 proves it, so the values compared
    // later must have come from the file.
    Channel().InitSettings();
    ASSERT_EQ(Params().GetIntValue(ID_OVERSIZE, 0), 1518);
    framework::TAmIfStream in(&file);
    ASSERT_TRUE(Channel().LoadSettings(in, header, 0));
    framework::TParamMgr &loaded = Params();
    // Ends the test when the number differs, since the loop below uses the same index in `before`.
    ASSERT_EQ(loaded.Count(), static_cast<int>(before.size()));
    EXPECT_EQ(loaded.GetIntValue(ID_LO_OH + 3, 0), 0x1122334455667788);
    for (int i = 0; i < loaded.Count(); ++i)
        EXPECT_EQ(PacketBytes(*loaded[i]), before[static_cast<std::size_t>(i)]) << loaded[i]->ID();
}

// The capture and the delay log of a Drabwell channel end to end over the
// emulated OTN module: the module's own trigger ends an OH capture, whose
// memory the channel reads and saves; a GMP capture goes to the viewer's
// file and a stand-in viewer (the program folder's "Brivane", a script
// that records its folder and arguments); a repeated delay run is logged
// and exported. The program and documents folders are the test's own.
class OtnCaptureOverEmulatedModule : public OtnWindowOverEmulatedModule
{
  protected:
    // The inherited part comes first; then the folders are made and the message box service is
    // exchanged for a recording one. The former service is kept for TearDown.
    void SetUp() override
    {
        OtnWindowOverEmulatedModule::SetUp();
        folders.emplace();
        dir = folders->Dir;
        boxes = std::make_shared<port::RecordingMessageBox>();
        savedBoxes = port::setMessageBoxService(boxes);
    }
    // Order matters: the inherited teardown and the end of the viewer's thread come while the
    // recording message boxes and the folders still exist. Only then is the former service put
    // back, and the folders go last.
    void TearDown() override
    {
        OtnWindowOverEmulatedModule::TearDown();
        StopCaptureViewerThread(3000);
        port::setMessageBoxService(savedBoxes);
        folders.reset();
    }

    void Capture(const emulator::OtnCaptureScript &script) { SetCaptureScript(script); }
    // A started capture of `type`, as the operator starts it.
    void StartCapture(TCaptureDataType type) { ASSERT_TRUE(otnwindow::StartCapture(Form(), type, false)); }
    // Opened as binary so that the CR LF line ends and zero bytes compare exactly as written. A
    // file that cannot be opened gives an empty string.
    static std::string Text(const fs::path &file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Optional so that SetUp and TearDown decide when the folders come and go, instead of the
    // fixture's construction and destruction.
    std::optional<TOwnFolders> folders;
    fs::path dir;
    std::shared_ptr<port::RecordingMessageBox> boxes;
    std::shared_ptr<port::MessageBoxService> savedBoxes;
};

TEST_F(OtnCaptureOverEmulatedModule, TheModulesTriggerEndsAnOhCaptureThatIsReadAndSaved)
{
    Open(kDrabwell);
    Channel().OnStartupFinished();
    // Two frames, the second with rows 1 and 2 only; the trigger on it.
    emulator::OtnCaptureScript script;
    // Each byte's value names its place: frame 0 holds 00 to 3F and frame 1 holds 40 to 7F, 16
    // bytes to a row. Any value in the saved file can so be traced back to its frame, row and
    // column.
    script.oh.resize(2);
    for (std::size_t f = 0; f < 2; ++f)
        for (std::size_t k = 0; k < 64; ++k)
            script.oh[f].bytes[k] = static_cast<std::uint8_t>(0x40 * f + k);
    // Rows 3 and 4 of this frame are not valid. Their bytes are filled all the same, so the dashes
    // expected in the file prove that the valid rows are looked at.
    script.oh[1].validRows = 2;
    // Counted from 0 here and in TriggerPosition(), but from 1 in the saved file, which therefore
    // says "Trigger Position No.,2".
    script.ohTrigger = 1;
    Capture(script);
    StartCapture(cdOH);
    EXPECT_EQ(Channel().CaptureMng().State(), csWaitTrig);
    ClearJournal();
    // The first tick sees the capture running and triggered: it is stopped
    // and its memory read at once.
    Tick();
    EXPECT_EQ(Ops(), std::vector<std::uint32_t>{13});
    // -1 means that no capture runs in the module; the stop has really reached it.
    EXPECT_EQ(OtnModule->source->captureRunning(), -1);
    EXPECT_EQ(OtnModule->source->captureReads(), 1u);
    const TCaptureManager &manager = Channel().CaptureMng().Manager();
    EXPECT_EQ(manager.State(), csStop);
    EXPECT_TRUE(manager.Triggered());
    EXPECT_EQ(Channel().OtnData().CaptureData.Valid, TCaptureDataTypes{cdOH});
    EXPECT_EQ(manager.FrameCount(), 2);
    EXPECT_EQ(manager.TriggerPosition(), 1);
    // The function itself still has to be seen as stopped, which takes one more tick after the
    // data was read.
    Tick();
    EXPECT_FALSE(Channel().MeasControl().IsStarted(mfCapture));

    fs::create_directories(dir / "Capture");
    ASSERT_TRUE(SaveCaptureCsv((dir / "Capture").string(), "oh", manager));
    const std::string labelHead = "No.,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\r\n";
    // One table of a field, with a value for each frame. SM-TTI is "07,47", byte 7 of both frames;
    // PM-TTI is "29,--" because byte 29 (hex) lies in row 3, which is not valid in the second
    // frame.
    const auto block = [&](const std::string &name, const std::string &values) {
        return name + "\r\n" + labelHead + "1," + values + "\r\n\r\n";
    };
    const std::string frameHead = "No.,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\r\n";
    const std::string invalidRow = ",--,--,--,--,--,--,--,--,--,--,--,--,--,--,--,--\r\n";
    EXPECT_EQ(
        Text(dir / "Capture" / "oh.csv"),
        "OTU4 OH Capture\r\nTrigger Type,Manual\r\nTrigger Position,Top\r\nTrigger Position No.,2\r\n\r\n" +
            block("SM-TTI", "07,47") + block("PM-TTI", "29,--") + block("TCM1-TTI", "26,--") +
            block("TCM2-TTI", "23,--") + block("TCM3-TTI", "20,--") + block("TCM4-TTI", "1A,5A") +
            block("TCM5-TTI", "17,57") + block("TCM6-TTI", "14,54") + block("FTFL", "1D,5D") +
            block("PSI", "3E,--") + "OH Frame No.,1\r\n" + frameHead +
            "1,00,01,02,03,04,05,06,07,08,09,0A,0B,0C,0D,0E,0F\r\n"
            "2,10,11,12,13,14,15,16,17,18,19,1A,1B,1C,1D,1E,1F\r\n"
            "3,20,21,22,23,24,25,26,27,28,29,2A,2B,2C,2D,2E,2F\r\n"
            "4,30,31,32,33,34,35,36,37,38,39,3A,3B,3C,3D,3E,3F\r\n\r\n"
            "OH Frame No.,2\r\n" +
            frameHead +
            "1,40,41,42,43,44,45,46,47,48,49,4A,4B,4C,4D,4E,4F\r\n"
            "2,50,51,52,53,54,55,56,57,58,59,5A,5B,5C,5D,5E,5F\r\n"
            "3" +
            invalidRow + "4" + invalidRow + "\r\n");
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(OtnCaptureOverEmulatedModule, AGmpCaptureGoesToTheViewerWhichTheExitCloses)
{
    // The stand-in viewer: its process id, folder and arguments, then it waits.
    const fs::path record = dir / "viewer.txt";
    // The script writes to a ".part" file and renames it at the end, so the record is complete as
    // soon as it exists. The endless loop afterwards keeps the process alive until it is closed.
    std::ofstream(dir / "Brivane") << "#!/bin/sh\n{ echo $$; pwd; printf '%s\\n' \"$@\"; } > '"
                                   << record.string() << ".part'\nmv '" << record.string() << ".part' '"
                                   << record.string() << "'\nwhile :; do sleep 0.1; done\n";
    // A freshly written file is not executable; without this the viewer could not be started.
    fs::permissions(dir / "Brivane", fs::perms::owner_all);
    Open(kDrabwell);
    Channel().OnStartupFinished();
    emulator::OtnCaptureScript script;
    // Traced into the expected file below: 11 22 is copied, 01 02 becomes 02 01, 33 becomes FF FF
    // 00 00, 38 C0 becomes C0 38 00 00 and 05 becomes 05 00 00 00. In the second record a third
    // byte of 00 gives 00 00 FF FF instead.
    script.gmp = {{0x11, 0x22, 0x33, 0x05, 0x38, 0xC0, 0x01, 0x02},
                  {0xA1, 0xB2, 0x00, 0x1F, 0x00, 0x10, 0xFF, 0xFE}};
    Capture(script);
    StartCapture(cdGMP);
    EXPECT_EQ(Channel().CaptureMng().State(), csWaitStart);
    Tick(); // the module runs it
    EXPECT_EQ(Channel().CaptureMng().State(), csWaitStop);
    ClearJournal();
    // Nothing triggers here, so the capture is ended as the operator would end it, with the stop
    // of the GMP type.
    ASSERT_TRUE(Channel().ExecuteFunction(mfCapture, moStop, false, nullptr));
    EXPECT_EQ(Ops(), std::vector<std::uint32_t>{19});
    Tick(); // stopped: the records are read
    EXPECT_EQ(Channel().CaptureMng().State(), csStop);
    EXPECT_EQ(Channel().CaptureMng().Manager().FrameCount(), 2);

    ASSERT_TRUE(Channel().OpenGmpViewer());
    // The file: magic, count, no trigger, then the records field by field.
    const std::string expected("B\0R\0V\0A\0"
                               "\x02\0\0\0\xFF\xFF\xFF\xFF"
                               "\x11\x22\x02\x01\xFF\xFF\0\0\xC0\x38\0\0\x05\0\0\0"
                               "\xA1\xB2\xFE\xFF\0\0\xFF\xFF\x10\0\0\0\x1F\0\0\0",
                               48);
    EXPECT_EQ(Text(dir / "Tmp" / "BRIVANE.bin"), expected);
    // The viewer is a process of its own, so its record is waited for, at most 500 times 10 ms. If
    // it never comes, the count of lines below ends the test.
    for (int i = 0; i < 500 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> lines;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    // Both paths are made canonical, since the shell may print the folder with symbolic links
    // resolved.
    EXPECT_EQ(fs::canonical(lines[1]), fs::canonical(dir / "Tmp"));
    EXPECT_EQ(lines[2], (dir / "Tmp" / "BRIVANE.bin").string());
    EXPECT_EQ(lines[3], "/sOrvelin");
    const int pid = std::stoi(lines[0]);
    // Looks for this very process id among those of that name, so another viewer on the same
    // machine does not count.
    const auto alive = [pid] {
        const std::vector<int> found = port::findProcesses("Brivane");
        return std::find(found.begin(), found.end(), pid) != found.end();
    };
    EXPECT_TRUE(IsCaptureViewerRunning());
    EXPECT_TRUE(alive());

    // The application's exit: the channel's asks the viewer to close, the
    // application's stops the watcher; the viewer is gone.
    framework::AppInstance->OnExit();
    // Asked at once, without waiting: OnExit must not return before the viewer has ended.
    EXPECT_FALSE(alive());
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(OtnCaptureOverEmulatedModule, ARepeatedDelayRunIsLoggedAndExported)
{
    Open(kDrabwell);
    Channel().OnStartupFinished();
    // Every delay valid (in frames of 1.168 us), the current one rising from PM to TCM6.
    emulator::OtnScenario s = OtnModule->source->scenario();
    s.delayValid16 = 0xFFFF;
    s.delayValid32a = s.delayValid32b = 0xFFFFFFFF;
    // Current, maximum, minimum and average. 150 frames are 150 * 1.168 = 175.2 us and 156 are
    // 182.2; 225 gives 262.8 and 100 gives 116.8. The average is in thousandths of a frame: 125000
    // is 125 frames or 146.0 us.
    for (std::size_t i = 0; i < 7; ++i)
        s.delayValues[i] = {static_cast<std::uint32_t>(150 + i), 225, 100, 125000};
    // The leading 7 is the "Tx Frames" column; the 1 to 7 after it are the counts of PM to TCM6 in
    // the statistics.
    s.delayTriggers = {7, 1, 2, 3, 4, 5, 6, 7};
    OtnModule->source->setScenario(s);
    framework::TStampTime now{2026, 12, 17, 10, 20, 30, 0};
    // The clock holds a reference to `now`, so raising the second moves the log's time and the
    // stamps are the same in every run.
    Channel().DelayLog().SetClock([&now] { return now; });
    Params().SetIntValue(ID_DELAY_TIMING, 1); // every second, until stopped
    ASSERT_TRUE(Channel().ExecuteFunction(mfDelay, moStart, false, nullptr));
    EXPECT_TRUE(Channel().DelayLog().Started());
    for (int tick = 0; tick < 2; ++tick) {
        ++now.Second;
        Tick();
    }
    // Four lines of heading (title, section, start time, column names) and one for each tick.
    EXPECT_EQ(Channel().DelayLog().LineCount(), 4 + 2);
    // Moved on once more before the stop, which is why the footer's time is 10:20:33 and not that
    // of the last record.
    ++now.Second;
    ASSERT_TRUE(Channel().ExecuteFunction(mfDelay, moStop, false, nullptr));
    EXPECT_FALSE(Channel().DelayLog().Started());
    const std::string log = Text(dir / "Tmp" / "DelayU010101.csv");
    EXPECT_EQ(log,
              "Delay Measurement Results\r\n[Delay Time (us)]\r\nStart,2026-12-17T10:20:30\r\n"
              "Time,Tx Frames,PM,TCM1,TCM2,TCM3,TCM4,TCM5,TCM6\r\n"
              "2026-12-17T10:20:31,7,175.2,176.4,177.5,178.7,179.9,181.0,182.2\r\n"
              "2026-12-17T10:20:32,7,175.2,176.4,177.5,178.7,179.9,181.0,182.2\r\n"
              "Stop,2026-12-17T10:20:33\r\n[Statistics]\r\n,Count,Maximum (us),Minimum (us),Average (us)\r\n"
              "PM,1,262.8,116.8,146.0\r\nTCM1,2,262.8,116.8,146.0\r\nTCM2,3,262.8,116.8,146.0\r\n"
              "TCM3,4,262.8,116.8,146.0\r\nTCM4,5,262.8,116.8,146.0\r\nTCM5,6,262.8,116.8,146.0\r\n"
              "TCM6,7,262.8,116.8,146.0\r\n");
    // Two exports, two files, each the log.
    std::set<std::string> exported;
    // Both exports have the same content and come right after each other, yet the second must not
    // overwrite the first. The set would hold a single name if it did.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Channel().DelayLog().ExportFile());
        const std::string file = port::nativePath(Channel().DelayLog().LastFileName());
        EXPECT_EQ(fs::path(file).parent_path(),
                  dir / "Documents" / "Velmora" / "Orvelin" / "UserData" / "Log");
        EXPECT_EQ(Text(file), log);
        exported.insert(file);
    }
    EXPECT_EQ(exported.size(), 2u);
    EXPECT_TRUE(boxes->boxes().empty());
}

class OtnScreenshot : public OtnWindow, public ::testing::WithParamInterface<TBuild>
{
};

TEST_P(OtnScreenshot, TheWindowShowsButtonsAndTabs)
{
    Open(GetParam());
    TForm_OTNMain &form = Form();
    Channel().OnStartupFinished();
    // The window must be shown before the counting below, as Qt reports a child widget visible
    // only when its parents are; the events are processed so that it is laid out and painted.
    form.Widget()->show();
    QApplication::processEvents();
    const QImage shot = form.Widget()->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(1162, 663));
    // Every seventh pixel in both directions is enough here: more than three colours mean that
    // something was drawn and the picture is not blank.
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 3u);
    // Written to the folder the test runs in, under a name for each build so that the two pictures
    // do not overwrite each other. The name knows only these two builds.
    const std::filesystem::path out =
        std::filesystem::current_path() /
        (std::string("otn_main_form_") + (GetParam().Mode == 1 ? "Quillan" : "Drabwell") + ".png");
    ASSERT_TRUE(shot.save(QString::fromStdString(out.string())));
    int shown = 0;
    for (int i = 0; i < form.GetSettingButtonCount(); ++i)
        if (QWidget *b = form.GetSettingButtonWidget(i); b != nullptr && b->isVisible())
            ++shown;
    EXPECT_EQ(shown, form.GetSettingButtonCount());
    // The bar counts hidden tabs too, hence the question to each one. The 8 are the sheets of the
    // first test, Delay among them because the window is in normal mode.
    auto *bar = form.Widget()->findChild<QTabWidget *>()->tabBar();
    int tabs = 0;
    for (int i = 0; i < bar->count(); ++i)
        tabs += bar->isTabVisible(i) ? 1 : 0;
    EXPECT_EQ(tabs, 8);
}

// The generator puts the build into the test's name in place of an index. It calls each mode other
// than 1 "Drabwell", so a further build needs a name of its own here: names must be unique within
// the suite.
INSTANTIATE_TEST_SUITE_P(Builds, OtnScreenshot, ::testing::Values(kQuillan, kDrabwell),
                         [](const auto &info) { return info.param.Mode == 1 ? "Quillan" : "Drabwell"; });

} // namespace
