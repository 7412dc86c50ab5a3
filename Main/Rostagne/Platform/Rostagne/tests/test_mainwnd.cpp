// The main window's life over emulated units: the start-up order, the three
// outcomes of connecting, the close rules, the shutdown's status lines and
// the placement of the window.
#include "MainWndFixture.h"

#include "CQvFunctionDlg.h"
#include "CQvShortCutDlg.h"
#include "QvUnitVersionCheck.h"

#include <QKeyEvent>
#include <QScreen>

namespace
{

std::vector<HQVCHANNEL> ChannelList()
{
    int32_t count = 0;
    HQVCHANNEL *list = AmIfGetChannelList(&count);
    return list == nullptr ? std::vector<HQVCHANNEL>{} : std::vector<HQVCHANNEL>(list, list + count);
}

} // namespace

// Created and shown, the window starts the manager with itself as the main
// window and its module frame as the parent of the channel windows, lays out
// its parts, and only then, from its queue, runs the unit version check and
// the module check that tells each channel that start-up has finished; each
// later show runs the check again.
TEST_F(MainWndTest, StartsTheManagerThenRunsTheStartupCheckOnEachShow)
{
    const int checksBefore = QvUnitVersionCheckRuns();
    Start();
    const std::vector<HQVCHANNEL> channels = ChannelList();
    ASSERT_EQ(channels.size(), 3u);

    const std::vector<std::string> calls = Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "ApIfCreate " + std::to_string(reinterpret_cast<uintptr_t>(wnd->WindowHandle())));
    const auto bind = CallsStarting("ApIfBindModule ");
    ASSERT_EQ(bind.size(), 1u);
    EXPECT_EQ(bind[0].rfind("ApIfBindModule " + fakes::Hex(wnd->ModuleFrame().WindowHandle()) + " 3", 0), 0u)
        << bind[0];
    EXPECT_EQ(QvUnitVersionCheckRuns(), checksBefore) << "the check waits for the queue";
    EXPECT_TRUE(CallsStarting("ApIfNotifyStartupFinished").empty());

    EXPECT_EQ(wnd->size(), QSize(1280, 800));
    ASSERT_NE(wnd->FunctionDlg(), nullptr);
    ASSERT_NE(wnd->ShortCutDlg(), nullptr);
    EXPECT_EQ(wnd->FunctionDlg()->geometry(), QRect(1172, 0, 108, 800));
    EXPECT_EQ(wnd->ShortCutDlg()->geometry(), QRect(0, 0, 1172, 72));
    EXPECT_EQ(wnd->ModuleFrame().geometry(), QRect(0, 72, 1172, 728));
    EXPECT_EQ(wnd->ModuleFrame().parentWidget(), wnd);
    EXPECT_EQ(wnd->SplashDlg(), nullptr) << "removed at the end of the initialisation";
    EXPECT_EQ(wnd->property(kMainApplicationName).toInt(), 1);
    EXPECT_TRUE(KeyboardHookInstalled());
    EXPECT_FALSE(wnd->DisableDlg().isVisible());

    std::vector<std::string> notices;
    for (HQVCHANNEL channel : channels)
        notices.push_back("ApIfNotifyStartupFinished " + fakes::Hex(channel));
    ASSERT_TRUE(PumpUntilStartedUp(3));
    EXPECT_EQ(CallsStarting("ApIfNotifyStartupFinished"), notices);
    EXPECT_EQ(QvUnitVersionCheckRuns(), checksBefore + 1);

    // The receiver is registered: a change of the visible channels reaches
    // the function strip through the window's queue.
    const int labels = wnd->FunctionDlg()->LabelUpdates();
    AmIfSendEvent(10006, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return wnd->FunctionDlg()->LabelUpdates() == labels + 1; }));

    wnd->hide();
    wnd->show();
    ASSERT_TRUE(PumpUntilStartedUp(6));
    EXPECT_EQ(QvUnitVersionCheckRuns(), checksBefore + 2);
    EXPECT_EQ(CallsStarting("ApIfCreate").size(), 1u) << "the manager is started once";
}

class MainWndUnitCheckFails : public MainWndTest
{
  protected:
    void SetUp() override
    {
        unitCheckFails = true;
        MainWndTest::SetUp();
    }
};

// The manager ending the application while connecting (406) stops the
// start-up at once: no strip, bar, hook or panes, the splash stays, the loop
// is told to quit with 406, and the start-up check finds nothing to do.
TEST_F(MainWndUnitCheckFails, ConnectEndingTheApplicationStopsTheStartup)
{
    const int checksBefore = QvUnitVersionCheckRuns();
    Start();
    EXPECT_EQ(wnd->FunctionDlg(), nullptr);
    EXPECT_EQ(wnd->ShortCutDlg(), nullptr);
    EXPECT_NE(wnd->SplashDlg(), nullptr);
    EXPECT_FALSE(KeyboardHookInstalled());
    EXPECT_EQ(DropQueue(), 406);
    port::SendMessage(wnd->WindowHandle(), WM_MAINWND_STARTUPCHECK, 0, 0);
    EXPECT_EQ(QvUnitVersionCheckRuns(), checksBefore);
    delete wnd; // the process ends without the shutdown sequence
    wnd = nullptr;
}

// The short-cut bar drawn inside the main window: its picture over the top
// 1172 x 72 pixels; after the shutdown its receiver is gone, so a panel-lock
// event no longer reaches it.
TEST_F(MainWndTest, ShortCutBarIsDrawnAtTheTopAndLeavesTheManagerAtShutdown)
{
    Start();
    PumpUntil([] { return false; }, 50);
    const QImage image = wnd->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_GE(image.width(), 1172);
    EXPECT_EQ(image.pixelColor(1120, 66), QColor(63, 63, 63));
    int white = 0;
    for (int y = 0; y < 51; ++y)
        for (int x = 48; x < 214; ++x)
            white += image.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
    EXPECT_GT(white, 50) << "the System Menu text";
    EXPECT_NE(image.pixelColor(309, 30), QColor(63, 63, 63)) << "a separator";

    CQvShortCutDlg *bar = wnd->ShortCutDlg();
    ASSERT_TRUE(bar->Button(CQvShortCutDlg::IDC_SYSTEM_MENU)->isEnabled());
    const int updates = bar->ButtonUpdates();
    AmIfSendEvent(10010, nullptr);
    EXPECT_EQ(bar->ButtonUpdates(), updates + 1) << "registered while running";
    wnd->ExitOperation();
    AmIfSendEvent(10010, nullptr);
    EXPECT_EQ(bar->ButtonUpdates(), updates + 1) << "removed at shutdown";
}

// Close: refused without a question while the panel is locked; asked
// otherwise, and only Yes closes, storing the window's corner and the pane
// channels, posting the quit message and dropping the window's mark.
TEST_F(MainWndTest, CloseIsRefusedWhileLockedAndAskedOtherwise)
{
    Start();
    ASSERT_TRUE(PumpUntilStartedUp(3));

    AmIfSetPanelLock(1);
    ASSERT_TRUE(PumpUntil([&] { return wnd->DisableDlg().isVisible(); }));
    port::SendMessage(wnd->WindowHandle(), port::WM_CLOSE, 0, 0);
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_FALSE(wnd->ExitOperationDone());

    AmIfSetPanelLock(0);
    ASSERT_TRUE(PumpUntil([&] { return !wnd->DisableDlg().isVisible(); }));
    boxes->script({IDNO});
    port::SendMessage(wnd->WindowHandle(), port::WM_CLOSE, 0, 0);
    ASSERT_EQ(boxes->boxes().size(), 1u);
    const auto box = boxes->boxes()[0];
    EXPECT_EQ(box.owner, wnd->WindowHandle());
    EXPECT_EQ(box.text, "OK to quit the application?");
    EXPECT_EQ(box.caption, "Exit");
    EXPECT_EQ(box.type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_FALSE(wnd->ExitOperationDone());
    EXPECT_TRUE(wnd->isVisible());

    DropQueue();
    boxes->script({IDYES});
    port::SendMessage(wnd->WindowHandle(), port::WM_CLOSE, 0, 0);
    EXPECT_EQ(boxes->boxes().size(), 2u);
    EXPECT_TRUE(wnd->ExitOperationDone());
    EXPECT_EQ(DropQueue(), 0) << "quit with exit code 0";
    EXPECT_FALSE(wnd->property(kMainApplicationName).isValid());
    EXPECT_FALSE(KeyboardHookInstalled());
    EXPECT_EQ(Ini("Rostagne", "MainWndPosX"), std::to_string(wnd->frameGeometry().left()));
    EXPECT_EQ(Ini("Rostagne", "MainWndPosY"), std::to_string(wnd->frameGeometry().top()));
    for (const char *key : {"LeftUnit", "LeftSlot", "LeftCh", "RightUnit", "RightSlot", "RightCh"})
        EXPECT_NE(Ini("Rostagne", key), "<none>") << key;
    EXPECT_EQ(CallsStarting("ApIfExit").size(), 1u) << "the manager was disconnected";

    // A second close finds the shutdown done.
    port::SendMessage(wnd->WindowHandle(), port::WM_CLOSE, 0, 0);
    EXPECT_EQ(boxes->boxes().size(), 2u);
    EXPECT_EQ(CallsStarting("ApIfExit").size(), 1u);
}

// The pane channels written at shutdown are the visible channels' unit,
// slot and channel ids.
TEST_F(MainWndTest, ShutdownStoresTheVisibleChannelsAsIds)
{
    Start();
    const std::vector<HQVCHANNEL> channels = ChannelList();
    ASSERT_EQ(channels.size(), 3u);
    ASSERT_EQ(AmIfSetVisibleChannel(channels[1], channels[2]), 1);
    boxes->script({IDYES});
    port::SendMessage(wnd->WindowHandle(), port::WM_CLOSE, 0, 0);
    ASSERT_TRUE(wnd->ExitOperationDone());
    // unit 1 slot 1 channel 2 on the left, unit 2 slot 1 channel 1 on the right
    const std::vector<std::pair<const char *, std::string>> expected{{"LeftUnit", "1"},  {"LeftSlot", "1"},
                                                                     {"LeftCh", "2"},    {"RightUnit", "2"},
                                                                     {"RightSlot", "1"}, {"RightCh", "1"}};
    for (const auto &[key, value] : expected)
        EXPECT_EQ(Ini("Rostagne", key), value) << key;
}

// The manager's close after a lost connection (wParam 1) asks nothing, even
// while the panel is locked, and keeps the stored state of the previous run.
TEST_F(MainWndTest, ManagersCloseNeitherAsksNorStores)
{
    settings = "[Rostagne]\nMainWndPosX=33\nMainWndPosY=44\nLeftUnit=7\nLeftSlot=8\nLeftCh=9\n";
    WriteSettings(settings);
    Start();
    AmIfSetPanelLock(1);
    Pump(50);
    port::SendMessage(wnd->WindowHandle(), port::WM_CLOSE, 1, 0);
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_TRUE(wnd->CloseWithoutConfirmation());
    EXPECT_TRUE(wnd->ExitOperationDone());
    EXPECT_EQ(DropQueue(), 0);
    EXPECT_EQ(Ini("Rostagne", "MainWndPosX"), "33");
    EXPECT_EQ(Ini("Rostagne", "MainWndPosY"), "44");
    EXPECT_EQ(Ini("Rostagne", "LeftUnit"), "7");
    EXPECT_EQ(Ini("Rostagne", "LeftCh"), "9");
    EXPECT_EQ(Ini("Rostagne", "RightUnit"), "<none>");
}

// The end of a session: the system's query (WM_QUERYENDSESSION), or the end
// asked for from outside (SIGINT or SIGTERM, through the termination request
// of the program's main). Either shuts down at once, without a question,
// locked panel or not, and stores the window state; the query answers 1 and
// leaves the window to the system, the request hides it and ends the loop
// with exit code 0. A close afterwards asks neither the operator nor the
// exited manager; after the query it only ends the loop.
struct SessionEndCase {
    const char *name;
    bool request;
    bool locked;
};

void PrintTo(const SessionEndCase &c, std::ostream *out)
{
    *out << c.name;
}

class MainWndSessionEnd : public MainWndTest, public ::testing::WithParamInterface<SessionEndCase>
{
};

TEST_P(MainWndSessionEnd, ShutsDownWithoutAskingAndStoresTheState)
{
    constexpr UINT kQueryEndSession = 0x0011;
    Start();
    ASSERT_TRUE(PumpUntilStartedUp(3));
    if (GetParam().locked) {
        AmIfSetPanelLock(1);
        ASSERT_TRUE(PumpUntil([&] { return wnd->DisableDlg().isVisible(); }));
    }
    DropQueue();

    if (GetParam().request) {
        wnd->EndOnRequest();
        EXPECT_FALSE(wnd->isVisible());
        EXPECT_EQ(DropQueue(), 0) << "quit with exit code 0";
    } else {
        EXPECT_EQ(port::SendMessage(wnd->WindowHandle(), kQueryEndSession, 0, 0), 1);
        EXPECT_TRUE(wnd->isVisible()) << "the window stays until the process ends";
        EXPECT_EQ(DropQueue(), -1) << "the system ends the process, not the window";
    }
    EXPECT_TRUE(wnd->ExitOperationDone());
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_FALSE(KeyboardHookInstalled());
    EXPECT_EQ(Ini("Rostagne", "MainWndPosX"), std::to_string(wnd->frameGeometry().left()));
    EXPECT_EQ(Ini("Rostagne", "MainWndPosY"), std::to_string(wnd->frameGeometry().top()));
    EXPECT_EQ(CallsStarting("ApIfExit").size(), 1u) << "the manager was disconnected";

    port::SendMessage(wnd->WindowHandle(), port::WM_CLOSE, 0, 0);
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_FALSE(wnd->isVisible());
    if (GetParam().request)
        EXPECT_EQ(DropQueue(), -1) << "the loop was told to end already";
    else
        EXPECT_EQ(DropQueue(), 0) << "the close ends the loop";
    EXPECT_EQ(CallsStarting("ApIfExit").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Routes, MainWndSessionEnd,
                         ::testing::Values(SessionEndCase{"QueryEndSession", false, false},
                                           SessionEndCase{"QueryEndSessionLocked", false, true},
                                           SessionEndCase{"TerminationRequest", true, false},
                                           SessionEndCase{"TerminationRequestLocked", true, true}),
                         [](const ::testing::TestParamInfo<SessionEndCase> &info) {
                             return info.param.name;
                         });

// The end stops the measurement: command 20011 (Measurement Stop) runs once,
// as the fake plug-in sees it (function 30005 with value 0 on every
// channel), while the status record says that step is running, so after the
// hook, the receivers and the window state and before the manager
// disconnects and unloads the plug-in; the eight steps in their order.
TEST_F(MainWndTest, ShutdownRunsMeasurementStopOnceBetweenStoringAndDisconnecting)
{
    settings = "[Log]\nDebugProfile=TRUE\n";
    WriteSettings(settings);
    AddScript("[Watch]\nFile=" + (program / "Log" / "DebugProfile.ini").string() +
              "\nSection=Exit\nKey=Status\n");
    Start();
    ASSERT_TRUE(PumpUntilStartedUp(3));
    const std::vector<HQVCHANNEL> channels = ChannelList();
    ASSERT_EQ(channels.size(), 3u);
    fs::remove(callLog);

    wnd->ExitOperation();

    const std::vector<std::string> steps{
        "UnhookWindowsHookEx() running...", "AmIfRemoveEventReceiver() running...", "Store window state...",
        "AmIfExecCommand() running...",     "AmIfDisconnectDevice() running...",    "AmIfExit() running...",
        "ExitOperation() finished."};
    EXPECT_EQ(wnd->ExitStatusLines(), steps);
    std::vector<std::string> expected{"watch AmIfExecCommand() running..."};
    for (HQVCHANNEL channel : channels)
        expected.push_back("ApIfUseFunction " + fakes::Hex(channel) + " 30005 0 0");
    // The manager's own disconnect steps overwrite the record before the
    // plug-in ends, when its record is on.
    if (QvAmHarrowin().IsDebugProfile() == 0)
        expected.push_back("watch AmIfDisconnectDevice() running...");
    expected.push_back("ApIfExit");
    std::vector<std::string> seen;
    for (const std::string &line : Calls()) {
        const bool step =
            line.rfind("watch ", 0) == 0 && std::ranges::find(steps, line.substr(6)) != steps.end();
        if (step || line.rfind("ApIfUseFunction", 0) == 0 || line == "ApIfExit")
            seen.push_back(line);
    }
    EXPECT_EQ(seen, expected);
}

// Enter and Escape never close the main window.
TEST_F(MainWndTest, EnterAndEscapeDoNotClose)
{
    Start();
    Pump(50);
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(wnd, &press);
    }
    Pump(50);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_FALSE(wnd->ExitOperationDone());
    EXPECT_TRUE(boxes->boxes().empty());
}

// [Log] DebugProfile: off, the shutdown writes nothing into the status file;
// on (in any case), a status line for each step that has one, in order,
// the last remaining.
struct DebugProfileCase {
    const char *value;
    bool on;
};

void PrintTo(const DebugProfileCase &c, std::ostream *out)
{
    *out << '"' << c.value << '"';
}

class MainWndDebugProfile : public MainWndTest, public ::testing::WithParamInterface<DebugProfileCase>
{
};

TEST_P(MainWndDebugProfile, ShutdownStatusLines)
{
    settings = std::string("[Log]\nDebugProfile=") + GetParam().value + "\n";
    WriteSettings(settings);
    Start();
    wnd->ExitOperation();
    const std::string status =
        port::profileString((program / "Log" / "DebugProfile.ini").string(), "Exit", "Status", "<none>");
    if (!GetParam().on) {
        EXPECT_EQ(status, "<none>");
        EXPECT_TRUE(wnd->ExitStatusLines().empty());
        return;
    }
    EXPECT_EQ(status, "ExitOperation() finished.");
    const std::vector<std::string> lines{
        "UnhookWindowsHookEx() running...", "AmIfRemoveEventReceiver() running...", "Store window state...",
        "AmIfExecCommand() running...",     "AmIfDisconnectDevice() running...",    "AmIfExit() running...",
        "ExitOperation() finished."};
    EXPECT_EQ(wnd->ExitStatusLines(), lines);
}

INSTANTIATE_TEST_SUITE_P(Values, MainWndDebugProfile,
                         ::testing::Values(DebugProfileCase{"", false}, DebugProfileCase{"yes", false},
                                           DebugProfileCase{"tRuE", true}, DebugProfileCase{"1", true}));
