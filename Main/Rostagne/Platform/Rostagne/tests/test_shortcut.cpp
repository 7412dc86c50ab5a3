// The short-cut bar over the real manager, emulated units and a plug-in
// built from the framework: the commands its buttons run with Sync off and
// on, the enables under panel lock and by composition, the lamps from the
// manager's LEDs, the system menu's slide on the test clock, the events
// that reach it from other threads, and a picture of the bar. Inside the
// running main window over the fake plug-in: the command of every
// stop/start button with Sync off and on.
#include "CQvMainWnd.h"
#include "CQvShortCutDlg.h"
#include "LoopbackCommunication.h"
#include "MainWndFixture.h"
#include "QtTestSupport.h"

#include "AmIf.h"
#include "QvCmRecords.h"
#include "emulator/module_personality.h"
#include "emulator/server.h"
#include "emulator/unitlink.h"
#include "manager/CQvCmCommunicationMng.h"

#include "port/message.h"
#include "port/paths.h"
#include "port/ui/message_pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// The buttons the panel lock must disable. IDC_SYSTEM_MENU is left out on purpose, because the
// lock test expects it to stay enabled.
constexpr uint32_t kAllButtons[] = {
    CQvShortCutDlg::IDC_SYNC,          CQvShortCutDlg::IDC_STREAM_STOP,   CQvShortCutDlg::IDC_STREAM_START,
    CQvShortCutDlg::IDC_ERALINS_STOP,  CQvShortCutDlg::IDC_ERALINS_START, CQvShortCutDlg::IDC_COUNTER_STOP,
    CQvShortCutDlg::IDC_COUNTER_START, CQvShortCutDlg::IDC_CAPTURE_STOP,  CQvShortCutDlg::IDC_CAPTURE_START,
};

// The label rectangles above the buttons.
struct LabelRect {
    const char *text;
    // Pixel columns in the bar's own picture, left included and right excluded, so they hold just
    // as long as the bar keeps the geometry SetUp gives it.
    int left;
    int right;
};
// Sync has to stay the first entry: the one-slot test reads kLabelRects[0] as the Sync label.
constexpr LabelRect kLabelRects[] = {
    {"Sync", 241, 308},    {"Stream", 318, 453},  {"Error/Alarm Ins", 476, 611},
    {"Counter", 624, 759}, {"Capture", 777, 912},
};

// The brightest grey value inside a label's rectangle.
int Brightest(const QImage &image, const LabelRect &label)
{
    int best = 0;
    // The labels are looked for in the top 24 pixel rows. White text gives 255, while the bar's
    // background of (63, 63, 63) gives 63, so the maximum tells white, grey and missing text
    // apart.
    for (int y = 0; y < 24; ++y)
        for (int x = label.left; x < label.right; ++x)
            best = std::max(best, qGray(image.pixel(x, y)));
    return best;
}

// Which compositions the bar is shown over.
enum class Layout {
    TwoSlots, // unit 1: slots 1 and 2, one channel each
    OneSlot,  // unit 1: one slot of two channels
};

// Builds a fresh manager, emulated unit and bar for each test. The order in SetUp matters: the
// files and the emulator come first, then the manager that uses them, then the connection and its
// channels, and last the bar. TearDown undoes this from the bar backwards.
class ShortCutBar : public ::testing::TestWithParam<Layout>
{
  protected:
    // Runs before the first fixture object is constructed. The fixture has QWidget members, and Qt
    // needs its application object before a widget can exist.
    static void SetUpTestSuite()
    {
        ui_test::EnsureQtApplication();
        port::ui::InstallMessagePump();
    }

    void SetUp() override
    {
        program = fs::path(port::programDir());
        fs::create_directories(program / "SysFile");
        fs::create_directories(program / "Log");
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before the manager is created.
        std::ofstream(program / "Ver.txt") << "MU100G,INFO,TestFrameworkApp.dll,100GbE\n"
                                              "Ext,INFO,TestFrameworkApp.dll,Extension\n";
        std::ofstream(program / "SysFile" / "Orvelin.ini")
            << "[Communication]\nSendTimeout=1000\nReceiveTimeout=400\n[System]\nNoBackup=TRUE\n";
        unit1.defineApplication("MU100G", emulator::ModuleApplication{});
        // SelUnit.txt is the same in both layouts; the slot and channel records added to unit1
        // make the difference.
        if (GetParam() == Layout::TwoSlots) {
            std::ofstream(program / "SysFile" / "SelUnit.txt") << "1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
            for (int slot = 1; slot <= 2; ++slot) {
                const std::string serial = "EMU000010" + std::to_string(slot);
                // The second argument is the slot's channel count: 1 here, 2 in the one-slot
                // layout, where two channel records follow for slot 1.
                unit1.addModule(emulator::UnitLinkUnit::slotRecord(slot, 1, "MU100G", serial));
                unit1.addModule(emulator::UnitLinkUnit::channelRecord(slot, 1, "MU100G", serial));
                // The slot number is also the module number that StreamRunning() asks for later.
                // The one-slot layout sets no personality, and its test does not ask for a running
                // stream.
                ASSERT_TRUE(unit1.setPersonality(static_cast<uint32_t>(slot), "MU100G"));
            }
            // Port 0 lets the system choose a free port, so test runs side by side do not collide.
            // The server is started before the manager is given a communication object that points
            // to it.
            ASSERT_TRUE(server1.start("127.0.0.1", 0, unit1.handlerFactory()));
            CQvCmCommunicationMng::ReplaceInstance(std::make_unique<CQvCmCommunicationMng>(
                fakes::LoopbackCommunication(program.string(), {&server1})));
        } else {
            std::ofstream(program / "SysFile" / "SelUnit.txt") << "1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
            unit1.addModule(emulator::UnitLinkUnit::slotRecord(1, 2, "MU100G", "EMU0000101"));
            unit1.addModule(emulator::UnitLinkUnit::channelRecord(1, 1, "MU100G", "EMU0000101"));
            unit1.addModule(emulator::UnitLinkUnit::channelRecord(1, 2, "MU100G", "EMU0000101"));
            ASSERT_TRUE(server1.start("127.0.0.1", 0, unit1.handlerFactory()));
            CQvCmCommunicationMng::ReplaceInstance(std::make_unique<CQvCmCommunicationMng>(
                fakes::LoopbackCommunication(program.string(), {&server1})));
        }

        host.resize(1280, 800);
        host.show();
        // A fatal failure here or below ends SetUp with `bar` still null. The test body is then
        // skipped, but TearDown still runs.
        ASSERT_EQ(AmIfCreate(0, wnd.WindowHandle()), 0);
        ASSERT_EQ(AmIfConnectDevice(wnd.ModuleFrame().WindowHandle()), 0);
        int32_t count = 0;
        HQVCHANNEL *list = AmIfGetChannelList(&count);
        // At least two handles are needed because the next line copies exactly two from the list.
        ASSERT_GE(count, 2);
        channels.assign(list, list + 2);
        // channels[0] becomes the first visible channel, the one whose module a start with Sync
        // off is expected to reach.
        AmIfSetVisibleChannel(channels[0], channels[1]);
        // LED 14 holds the Sync state. It is cleared before the bar is built so that each test
        // begins with Sync off.
        AmIfSetLEDStatus(14, 0);

        bar = new CQvShortCutDlg(&host);
        // The label rectangles and the pixel positions in the tests are measured against this size
        // and a top left corner at 0, 0.
        bar->setGeometry(0, 0, 1172, 72);
        bar->UpdateButtonStates();
        bar->show();
        Pump(50);
    }

    void TearDown() override
    {
        // The system menu test switches to the test clock and leaves switching back to this line,
        // which also runs when that test fails half-way.
        port::UseTestClock(false);
        // The manager's events carry the bar's pointer (see OnManagerEvent), so the bar is taken
        // off the receivers before it is deleted. The null check covers a SetUp that ended early.
        if (bar != nullptr)
            bar->RemoveEventReceiver();
        // `host` is the bar's parent. Deleting the child first removes it from the parent, so the
        // host's destructor does not delete it a second time.
        delete bar;
        // Clears the lock in case a test failed between locking and unlocking.
        AmIfSetPanelLock(0);
        AmIfDisconnectDevice();
        AmIfExit();
        // The manager goes before the server stops, since its communication object was given a
        // pointer to server1.
        CQvCmCommunicationMng::ReplaceInstance(nullptr);
        server1.stop();
    }

    // Serves the Qt loop (and with it the port queue) until `done` holds.
    static bool PumpUntil(const std::function<bool()> &done, int ms = 5000)
    {
        return ui_test::ServeEventsUntil(
            [&] {
                // Each pass hands the manager an all-zero message before `done` is tested, so the
                // manager gets its turn even when no real message is waiting.
                MSG idle{};
                AmIfPreTranslateMessage(&idle);
                return done();
            },
            ms);
    }
    static void Pump(int ms)
    {
        // The condition never holds, so this serves events for the whole time. Tests use it before
        // checking that something did not happen.
        PumpUntil([] { return false; }, ms);
    }

    bool StreamRunning(uint32_t module) const
    {
        // A module without a personality counts as not running.
        const auto p = unit1.personality(module);
        return p && p->running(emulator::ModuleFunction::Stream);
    }

    CQvBitmapButton &Button(uint32_t id) const { return *bar->Button(id); }
    // RGB32 has no transparency to consider, so pixels can be compared directly with qRgb()
    // values.
    QImage Picture() const { return bar->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    fs::path program;
    emulator::UnitLinkUnit unit1;
    // Declared after unit1 and therefore destroyed before it, as the server works with the handler
    // factory unit1 supplied.
    emulator::Server server1;
    CQvMainWnd wnd; // the manager's main window and module frame, never shown
    QWidget host;   // stands in for the main window's client area
    CQvShortCutDlg *bar = nullptr;
    std::vector<HQVCHANNEL> channels;
};

using TwoSlotBar = ShortCutBar;
using OneSlotBar = ShortCutBar;

TEST_P(TwoSlotBar, StreamStartRunsOneChannelWithSyncOffAndEveryChannelWithSyncOn)
{
    ASSERT_TRUE(Button(CQvShortCutDlg::IDC_SYNC).isEnabled());
    ASSERT_TRUE(Button(CQvShortCutDlg::IDC_STREAM_START).isEnabled());
    EXPECT_EQ(Button(CQvShortCutDlg::IDC_SYNC).UpBitmap(), 192u);

    // Sync off: 20025, the first visible channel's module alone.
    ui_test::Click(Button(CQvShortCutDlg::IDC_STREAM_START));
    ASSERT_TRUE(PumpUntil([&] { return StreamRunning(1); }));
    // A start sent wrongly to module 2 gets 300 ms to arrive; checking at once would pass without
    // proving anything.
    Pump(300);
    EXPECT_FALSE(StreamRunning(2));

    // One press of Sync: LED 14 on, the on images, and 20012 for all.
    ui_test::Click(Button(CQvShortCutDlg::IDC_SYNC));
    int32_t sync = 0;
    AmIfGetLEDStatus(14, &sync);
    EXPECT_EQ(sync, 1);
    EXPECT_EQ(Button(CQvShortCutDlg::IDC_SYNC).UpBitmap(), 213u);
    EXPECT_EQ(Button(CQvShortCutDlg::IDC_SYNC).DownBitmap(), 194u);
    // Waits for the button to be enabled, because a click on a disabled one would run nothing.
    PumpUntil([&] { return Button(CQvShortCutDlg::IDC_STREAM_START).isEnabled(); });
    ui_test::Click(Button(CQvShortCutDlg::IDC_STREAM_START));
    // Module 1 still runs from the first click, so module 2 is the one that shows the command
    // reached every channel.
    EXPECT_TRUE(PumpUntil([&] { return StreamRunning(1) && StreamRunning(2); }));

    // A second press turns Sync off again.
    ui_test::Click(Button(CQvShortCutDlg::IDC_SYNC));
    AmIfGetLEDStatus(14, &sync);
    EXPECT_EQ(sync, 0);
    EXPECT_EQ(Button(CQvShortCutDlg::IDC_SYNC).UpBitmap(), 192u);
}

TEST_P(TwoSlotBar, PanelLockGreysEveryButtonButSystemMenuAndAllLabels)
{
    // Taken as a baseline: full white in each rectangle proves that the rectangles really cover
    // the label texts before the locked picture is judged by them.
    QImage before = Picture();
    for (const LabelRect &label : kLabelRects)
        EXPECT_EQ(Brightest(before, label), 255) << label.text;

    AmIfSetPanelLock(1);
    // The bar learns of the lock through an event, so the loop has to be served before the buttons
    // change.
    ASSERT_TRUE(PumpUntil([&] { return !Button(CQvShortCutDlg::IDC_SYNC).isEnabled(); }));
    EXPECT_TRUE(Button(CQvShortCutDlg::IDC_SYSTEM_MENU).isEnabled());
    for (uint32_t id : kAllButtons)
        EXPECT_FALSE(Button(id).isEnabled()) << id;
    const QImage locked = Picture();
    for (const LabelRect &label : kLabelRects) {
        const int brightest = Brightest(locked, label);
        // The background's grey value is 63, so a pixel above 100 must belong to text, and a
        // maximum of 128 rules out text left in white.
        EXPECT_GT(brightest, 100) << label.text; // the text is there
        EXPECT_LE(brightest, 128) << label.text; // in grey
    }

    // A click on a disabled button runs nothing.
    ui_test::Click(Button(CQvShortCutDlg::IDC_STREAM_START));
    Pump(300);
    EXPECT_FALSE(StreamRunning(1));

    AmIfSetPanelLock(0);
    ASSERT_TRUE(PumpUntil([&] { return Button(CQvShortCutDlg::IDC_SYNC).isEnabled(); }));
    EXPECT_TRUE(Button(CQvShortCutDlg::IDC_STREAM_START).isEnabled());
}

TEST_P(TwoSlotBar, LampsFollowTheManagersLeds)
{
    const struct {
        const char *what;
        // LED numbers with the status to set. LEDs that a row does not name keep their state from
        // the rows before, so the order of the rows matters.
        std::vector<std::pair<uint32_t, int32_t>> leds;
        uint32_t lamp;
        uint32_t image;
    } cases[] = {
        {"current and history: red", {{7, 1}, {8, 1}}, CQvShortCutDlg::IDC_LAMP_ERRALM, 285},
        {"history alone: orange", {{7, 0}, {8, 1}}, CQvShortCutDlg::IDC_LAMP_ERRALM, 296},
        {"current alone: red", {{7, 1}, {8, 0}}, CQvShortCutDlg::IDC_LAMP_ERRALM, 285},
        {"neither: unlit", {{7, 0}, {8, 0}}, CQvShortCutDlg::IDC_LAMP_ERRALM, 286},
        {"link", {{5, 1}}, CQvShortCutDlg::IDC_LAMP_LINK, 288},
        {"loopback", {{6, 1}}, CQvShortCutDlg::IDC_LAMP_LOOPBACK, 185},
        {"capture", {{12, 1}}, CQvShortCutDlg::IDC_LAMP_CAPTURE, 312},
        {"capture off", {{12, 0}}, CQvShortCutDlg::IDC_LAMP_CAPTURE, 295},
        {"operation log alone lights Log", {{13, 0}, {15, 1}}, CQvShortCutDlg::IDC_LAMP_LOG, 302},
        {"measurement log alone lights Log", {{15, 0}, {13, 1}}, CQvShortCutDlg::IDC_LAMP_LOG, 302},
        {"neither log", {{13, 0}, {15, 0}}, CQvShortCutDlg::IDC_LAMP_LOG, 303},
    };
    for (const auto &t : cases) {
        for (const auto &[led, status] : t.leds)
            AmIfSetLEDStatus(led, status);
        // Waits up to 2 s for the image; the check after it repeats the comparison so that a
        // failure prints the image actually shown.
        EXPECT_TRUE(PumpUntil([&] { return bar->LampImage(t.lamp) == t.image; }, 2000)) << t.what;
        EXPECT_EQ(bar->LampImage(t.lamp), t.image) << t.what;
        // The lamp takes its image's size.
        EXPECT_EQ(bar->Lamp(t.lamp)->size(), t.lamp == CQvShortCutDlg::IDC_LAMP_ERRALM     ? QSize(131, 19)
                                             : t.lamp == CQvShortCutDlg::IDC_LAMP_LOG      ? QSize(30, 19)
                                             : t.lamp == CQvShortCutDlg::IDC_LAMP_LINK     ? QSize(32, 19)
                                             : t.lamp == CQvShortCutDlg::IDC_LAMP_LOOPBACK ? QSize(64, 19)
                                                                                           : QSize(14, 14))
            << t.what;
    }
}

TEST_P(TwoSlotBar, LogLampLitByTheOperationLogStaysLitAcrossHideAndShow)
{
    // LED 13 is cleared explicitly, so LED 15 alone can be what lights the lamp.
    AmIfSetLEDStatus(13, 0);
    AmIfSetLEDStatus(15, 1);
    ASSERT_TRUE(PumpUntil([&] { return bar->LampImage(CQvShortCutDlg::IDC_LAMP_LOG) == 302; }));
    bar->hide();
    // Nothing is pumped between here and the check, so the lamp must be right by the time show()
    // returns.
    bar->show();
    EXPECT_EQ(bar->LampImage(CQvShortCutDlg::IDC_LAMP_LOG), 302u);
    // And with both off, a show turns it off.
    AmIfSetLEDStatus(15, 0);
    bar->hide();
    bar->show();
    EXPECT_EQ(bar->LampImage(CQvShortCutDlg::IDC_LAMP_LOG), 303u);
}

TEST_P(TwoSlotBar, SystemMenuUnrollsIn150MsOnTheTestClockAndASecondClickCloses)
{
    // From here time moves only through AdvanceTestClock(), which makes the heights at each step
    // exact instead of dependent on the machine's speed.
    port::UseTestClock(true);
    CQvSystemMenuDlg &menu = bar->SystemMenu();
    const int entries = menu.EntryUpdates();
    ui_test::Click(Button(CQvShortCutDlg::IDC_SYSTEM_MENU));
    EXPECT_EQ(bar->IsSystemMenuVisible(), 1);
    EXPECT_EQ(menu.EntryUpdates(), entries + 1);
    EXPECT_EQ(Button(CQvShortCutDlg::IDC_SYSTEM_MENU).UpBitmap(), 218u);
    // The menu belongs to the host, not the bar: unrolled it reaches from y = 51 down to 426, far
    // below the bar's 72 pixels, where a child of the bar would be clipped.
    EXPECT_EQ(menu.parentWidget(), &host);

    // Each advance is added to the ones before, giving 0, 75, 150 and 250 ms. Half-way, 375 * 75 /
    // 150 = 187.5 is expected as 187 for both height and offset. At 150 ms the menu is whole and
    // the offset 0, and the last row shows that nothing moves afterwards.
    const struct {
        unsigned advance;
        int height;
        int offset;
    } steps[] = {{0, 0, 0}, {75, 187, 187}, {75, 375, 0}, {100, 375, 0}};
    for (const auto &s : steps) {
        port::AdvanceTestClock(s.advance);
        port::PumpPending();
        EXPECT_EQ(menu.geometry(), QRect(2, 51, 209, s.height)) << "after " << s.advance;
        EXPECT_EQ(bar->ScrollOffset(), s.offset) << "after " << s.advance;
    }

    ui_test::Click(Button(CQvShortCutDlg::IDC_SYSTEM_MENU));
    // The clock was not advanced, so closing has to take effect at once and not slide.
    EXPECT_EQ(bar->IsSystemMenuVisible(), 0);
    EXPECT_EQ(Button(CQvShortCutDlg::IDC_SYSTEM_MENU).UpBitmap(), 182u);

    // Closed half-way, the contents are scrolled back.
    ui_test::Click(Button(CQvShortCutDlg::IDC_SYSTEM_MENU));
    port::AdvanceTestClock(75);
    port::PumpPending();
    ASSERT_EQ(bar->ScrollOffset(), 187);
    bar->ShowSystemMenu(FALSE);
    EXPECT_EQ(bar->ScrollOffset(), 0);
    // 75 + 200 ms is well past the 150 ms of the slide, so a timer still running would have
    // brought the height to 375.
    port::AdvanceTestClock(200);
    port::PumpPending();
    EXPECT_EQ(bar->IsSystemMenuVisible(), 0);
    EXPECT_EQ(menu.height(), 187); // the stopped timer moves it no further
}

TEST_P(TwoSlotBar, CommandEventsFromAnotherThreadArePostedToTheUiThread)
{
    const DWORD ui = port::GetCurrentThreadId();
    bar->ShowSystemMenu(TRUE);
    for (DWORD event : {10006u, 10008u, 10009u, 10010u}) {
        // Lets updates left over from the previous round finish, so that the count taken next is a
        // steady starting point.
        Pump(20);
        const int entries = bar->SystemMenu().EntryUpdates();
        DWORD sender = 0;
        // join() returns before this thread serves any message, so a posted update is still
        // waiting when the next two checks run. It also makes reading `sender` afterwards free of
        // a race.
        std::thread([&] {
            sender = port::GetCurrentThreadId();
            AmIfSendEvent(event, nullptr);
        }).join();
        EXPECT_NE(bar->LastUpdateThread(), sender) << event;
        EXPECT_EQ(bar->SystemMenu().EntryUpdates(), entries) << event;
        // Serving the queue must bring exactly one update, and the check after it proves that it
        // ran on the UI thread.
        ASSERT_TRUE(PumpUntil([&] { return bar->SystemMenu().EntryUpdates() == entries + 1; }, 2000))
            << event;
        EXPECT_EQ(bar->LastUpdateThread(), ui) << event;

        // On the UI thread itself the update runs inside the call.
        AmIfSendEvent(event, nullptr);
        // Nothing is pumped since the call, so the second update can only have happened inside it.
        EXPECT_EQ(bar->SystemMenu().EntryUpdates(), entries + 2) << event;
    }
    // Starts at 1 so that the 0 expected below proves the handler wrote to it.
    int32_t stay = 1;
    EXPECT_EQ(CQvShortCutDlg::OnManagerEvent(bar, 10255, &stay), 0);
    EXPECT_EQ(stay, 0);
}

TEST_P(TwoSlotBar, PictureOfTheBar)
{
    const QImage image = Picture();
    // Fatal, because the fixed pixel positions below would lie outside a smaller picture.
    ASSERT_EQ(image.size(), QSize(1172, 72));
    image.save(QString::fromStdString((program / "shortcut-bar.png").string()));
    // The background, a separator, a start triangle and the System Menu text.
    EXPECT_EQ(image.pixelColor(1120, 66), QColor(63, 63, 63));
    // Column 309 lies in the gap between the Sync label, which ends before 308, and the Stream
    // label, which begins at 318.
    EXPECT_NE(image.pixelColor(309, 30), QColor(63, 63, 63));
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 20u);
    // Counts pure white pixels in the System Menu button's area, columns 48 to 213 and rows 0 to
    // 50. A count above 50 stands for drawn text without tying the test to a font's exact shapes.
    int white = 0;
    for (int y = 0; y < 51; ++y)
        for (int x = 48; x < 214; ++x)
            white += image.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
    EXPECT_GT(white, 50);
}

TEST_P(OneSlotBar, SyncStaysDisabledWithOneSlotInTheFirstUnit)
{
    // The composition's first unit holds one slot.
    const QVCOMPOSITEINFO *composition = AmIfGetCompositionInfo();
    // These checks are fatal because each pointer is followed by the next one, and because the
    // test means nothing unless the second slot is really absent.
    ASSERT_NE(composition->aUnitInfo[0], nullptr);
    ASSERT_NE(composition->aUnitInfo[0]->aSlotInfo[0], nullptr);
    ASSERT_EQ(composition->aUnitInfo[0]->aSlotInfo[1], nullptr);
    ASSERT_EQ(composition->aUnitInfo[0]->aSlotInfo[1], nullptr);

    EXPECT_FALSE(Button(CQvShortCutDlg::IDC_SYNC).isEnabled());
    // Locking and unlocking makes the bar work out its enables again; the unlock must not switch
    // Sync on along with the other buttons.
    AmIfSetPanelLock(1);
    Pump(100);
    AmIfSetPanelLock(0);
    Pump(100);
    EXPECT_FALSE(Button(CQvShortCutDlg::IDC_SYNC).isEnabled());
    // Shows that the bar as a whole is enabled and that Sync alone is held back by the
    // composition.
    EXPECT_TRUE(Button(CQvShortCutDlg::IDC_STREAM_START).isEnabled());
    // Column 274 is the middle of the Sync label's rectangle, 241 to 308.
    EXPECT_TRUE(Picture().pixelColor(274, 20) != QColor(255, 255, 255)); // the Sync label is grey
    EXPECT_LE(Brightest(Picture(), kLabelRects[0]), 128);
}

// The eight stop/start buttons with Sync off and on, over the running main
// window and the fake plug-in: a click runs exactly the command of the
// bar's table, told apart by what it asks of the plug-in (its function and
// value, on every channel or on the active one alone).
class ShortCutCommands : public MainWndTest
{
};

TEST_F(ShortCutCommands, EachStopStartButtonRunsItsCommandWithSyncOffAndOn)
{
    // What a command asks of the plug-in: the function code, its value (1 for the start commands,
    // 0 for the stop commands) and whether every channel gets the call or just the active one.
    struct Function {
        uint32_t code;
        uint32_t value;
        bool everyChannel;
    };
    // The commands come in pairs that share code and value and differ in their reach: 20012 and
    // 20025 both give function 30009 with value 1, the first on every channel, the second on the
    // active one.
    const std::map<uint32_t, Function> functions = {
        {20012, {30009, 1, true}},  {20013, {30010, 0, true}},  {20014, {30011, 1, true}},
        {20015, {30012, 0, true}},  {20016, {30013, 1, true}},  {20017, {30014, 0, true}},
        {20023, {30020, 1, true}},  {20024, {30021, 0, true}},  {20025, {30009, 1, false}},
        {20026, {30010, 0, false}}, {20027, {30011, 1, false}}, {20028, {30012, 0, false}},
        {20029, {30013, 1, false}}, {20030, {30014, 0, false}}, {20031, {30020, 1, false}},
        {20032, {30021, 0, false}},
    };
    struct Row {
        uint32_t button;
        bool sync;
        uint32_t command;
    };
    const Row rows[] = {
        {CQvShortCutDlg::IDC_STREAM_STOP, false, 20026},   {CQvShortCutDlg::IDC_STREAM_STOP, true, 20013},
        {CQvShortCutDlg::IDC_STREAM_START, false, 20025},  {CQvShortCutDlg::IDC_STREAM_START, true, 20012},
        {CQvShortCutDlg::IDC_ERALINS_STOP, false, 20028},  {CQvShortCutDlg::IDC_ERALINS_STOP, true, 20015},
        {CQvShortCutDlg::IDC_ERALINS_START, false, 20027}, {CQvShortCutDlg::IDC_ERALINS_START, true, 20014},
        {CQvShortCutDlg::IDC_COUNTER_STOP, false, 20030},  {CQvShortCutDlg::IDC_COUNTER_STOP, true, 20017},
        {CQvShortCutDlg::IDC_COUNTER_START, false, 20029}, {CQvShortCutDlg::IDC_COUNTER_START, true, 20016},
        {CQvShortCutDlg::IDC_CAPTURE_STOP, false, 20032},  {CQvShortCutDlg::IDC_CAPTURE_STOP, true, 20024},
        {CQvShortCutDlg::IDC_CAPTURE_START, false, 20031}, {CQvShortCutDlg::IDC_CAPTURE_START, true, 20023},
    };

    Start();
    ASSERT_TRUE(PumpUntilStartedUp(3));
    int32_t count = 0;
    HQVCHANNEL *list = AmIfGetChannelList(&count);
    ASSERT_EQ(count, 3);
    // Copies the handles, so the loop below does not depend on the manager's list staying
    // unchanged while commands run.
    const std::vector<HQVCHANNEL> channels(list, list + count);
    HQVCHANNEL first = nullptr, second = nullptr;
    ASSERT_EQ(AmIfGetVisibleChannel(&first, &second), 1);
    // Either of the two visible places may be empty, so the first one that holds a channel counts
    // as active.
    const HQVCHANNEL active = first != nullptr ? first : second;
    ASSERT_NE(active, nullptr);
    CQvShortCutDlg *bar = wnd->ShortCutDlg();

    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.button) + (row.sync ? " Sync on" : " Sync off"));
        // Sets the Sync state directly through its LED instead of clicking Sync, then has the bar
        // refresh its buttons to match.
        AmIfSetLEDStatus(14, row.sync ? 1 : 0);
        bar->UpdateButtonStates();
        ASSERT_TRUE(bar->Button(row.button)->isEnabled());
        // at() throws for a command missing from the table, so a row without an entry fails
        // instead of comparing with an empty function.
        const Function &f = functions.at(row.command);
        std::vector<std::string> expected;
        // One line per channel, in list order. Stream start with Sync off is command 20025, so the
        // single line expected is "ApIfUseFunction", the active channel's handle, then "30009 0
        // 1"; with Sync on it is three such lines.
        for (HQVCHANNEL channel : f.everyChannel ? channels : std::vector<HQVCHANNEL>{active})
            expected.push_back("ApIfUseFunction " + fakes::Hex(channel) + " " + std::to_string(f.code) +
                               " 0 " + std::to_string(f.value));
        // Starts each row with no log, so the calls read below come from this click alone.
        // Removing a file that does not exist is not an error.
        fs::remove(callLog);
        ui_test::Click(*bar->Button(row.button));
        // Compares the whole list, so a missing, additional or reordered call fails as well as a
        // wrong one.
        EXPECT_EQ(CallsStarting("ApIfUseFunction"), expected) << row.command;
    }
    AmIfSetLEDStatus(14, 0);
}

// TwoSlotBar and OneSlotBar are the same class under two names. The names keep the suites apart,
// so each group of tests runs with its own layout and not with both.
INSTANTIATE_TEST_SUITE_P(Bar, TwoSlotBar, ::testing::Values(Layout::TwoSlots),
                         [](const auto &) { return std::string("TwoSlots"); });
// A fixed name is enough because the suite has a single value; with a second one the test names
// would no longer be unique.
INSTANTIATE_TEST_SUITE_P(Bar, OneSlotBar, ::testing::Values(Layout::OneSlot),
                         [](const auto &) { return std::string("OneSlot"); });

} // namespace
