// The channel panes over the real manager, the emulated unit and a plug-in
// built from the framework on two channels: the stored choice at start-up,
// the layout by width code in a 1172-pixel module frame, and the activation
// of a pane by a click.
#include "CQvFunctionDlg.h"
#include "CQvMainWnd.h"
#include "CQvMainWndPanes.h"
#include "LoopbackCommunication.h"

#include "AmIf.h"
#include "CmIf.h"
#include "QvCmRecords.h"
#include "emulator/server.h"
#include "emulator/unitlink.h"
#include "manager/CQvCmCommunicationMng.h"

#include "port/paths.h"
#include "port/ui/message_pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// The expected pane edges in the tests are worked out for this width: a right pane 390 wide that
// ends at the frame's edge starts at 1172 - 390 = 782.
constexpr int kFrameWidth = 1172;
constexpr int kFrameHeight = 600;

// Width codes put over the plug-in's own (which is always 1).
std::map<HQVCHANNEL, uint32_t> g_widths;
// A channel set to true here is reported as having no window record. Looking up an absent channel
// inserts false, so the manager's record is used by default.
std::map<HQVCHANNEL, bool> g_noRecord;
// One shared copy backs the pointers that WindowInfoWithWidths hands out, so a call that yields a
// record overwrites the one from the call before. Read what is needed before asking for another
// channel.
QVWINDOWINFO g_record;

// Installed as the window record source in SetUp. It lets a test choose the width code per channel
// or withhold the record, while the other fields still come from the manager.
QVWINDOWINFO *WindowInfoWithWidths(HQVCHANNEL channel)
{
    if (g_noRecord[channel])
        return nullptr;
    QVWINDOWINFO *info = AmIfGetWindowInfo(channel);
    if (info == nullptr)
        return nullptr;
    // The change is made on a copy, so the manager's own record keeps the plug-in's width code and
    // later tests are not affected.
    g_record = *info;
    auto it = g_widths.find(channel);
    if (it != g_widths.end())
        g_record.lWindowSize = it->second;
    return &g_record;
}

// Counts layouts made through the receiver below. Direct calls of LayoutPanes from a test do not
// raise it.
int g_layouts = 0;

// Stands in for the main window's receiver: 10006 lays the panes out.
int LayoutOnVisibleChange(void *user, DWORD id, void *parameter)
{
    // Writing 0 answers the disconnect question so that the receiver stays registered, as the main
    // window's own receiver does. TearDown removes it explicitly.
    if (id == 10255 && parameter != nullptr)
        *static_cast<int32_t *>(parameter) = 0;
    if (id != 10006)
        return 0;
    HQVCHANNEL left = nullptr;
    HQVCHANNEL right = nullptr;
    // When no visible channels are reported the layout is skipped, yet the event still counts as
    // handled and 1 is returned.
    if (AmIfGetVisibleChannel(&left, &right) != 0) {
        ++g_layouts;
        static_cast<CQvMainWnd *>(user)->LayoutPanes(left, right);
    }
    return 1;
}

// A button that notes which channel was active when it saw the press.
class NotingButton : public QPushButton
{
  public:
    // The strip is borrowed, not owned, and must outlive the button, since each press reads the
    // active channel from it.
    NotingButton(QWidget *parent, CQvFunctionDlg *strip) : QPushButton(parent), strip_(strip)
    {
        connect(this, &QPushButton::clicked, [this] { ++clicks; });
    }
    HQVCHANNEL activeAtPress = nullptr;
    int presses = 0;
    int clicks = 0;

  protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        // Read before the base class handles the press, so the value shows whether the pane was
        // already activated when the event reached the control.
        activeAtPress = strip_->ActiveChannel();
        QPushButton::mousePressEvent(event);
    }

  private:
    CQvFunctionDlg *strip_;
};

// Builds a complete chain for each test: emulated unit, loopback server, manager, main window and
// strip. channels[i] and windows[i] belong together, and index 0 is the manager's first channel.
class Panes : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // QApplication keeps references to argc and argv for its whole life, so these are static
        // rather than locals that end with this function.
        static int argc = 1;
        static char name[] = "test_panes";
        static char *argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr)
            new QApplication(argc, argv);
        port::ui::InstallMessagePump();
    }

    // The order matters: settings and plug-in lists are on disk and the server is running before
    // the manager is created and connected. If an assertion here fails, GoogleTest skips the test
    // body but still runs TearDown.
    void SetUp() override
    {
        g_widths.clear();
        g_noRecord.clear();
        g_layouts = 0;
        QvSetWindowInfoSource(&WindowInfoWithWidths);
        program = fs::path(port::programDir());
        fs::create_directories(program / "SysFile");
        fs::create_directories(program / "Log");
        std::ofstream(program / "Ver.txt") << "MU100G,INFO,TestFrameworkApp.dll,100GbE\n"
                                              "Ext,INFO,TestFrameworkApp.dll,Extension\n";
        std::ofstream(program / "SysFile" / "SelUnit.txt") << "1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
        WriteStoredIds(0, 0, 0, 0, 0, 0);

        // One slot with two channels, so both share unit and slot ids and differ in the channel id
        // alone.
        unit.addModule(emulator::UnitLinkUnit::slotRecord(1, 2, "MU100G", "EMU0000101"));
        unit.addModule(emulator::UnitLinkUnit::channelRecord(1, 1, "MU100G", "EMU0000101"));
        unit.addModule(emulator::UnitLinkUnit::channelRecord(1, 2, "MU100G", "EMU0000101"));
        ASSERT_TRUE(server.start("127.0.0.1", 0, unit.handlerFactory()));
        // Replaced before AmIfCreate and AmIfConnectDevice, so that connecting goes to the
        // loopback server. The communication object holds a pointer to server, which is why
        // TearDown drops the instance before stopping the server.
        CQvCmCommunicationMng::ReplaceInstance(std::make_unique<CQvCmCommunicationMng>(
            fakes::LoopbackCommunication(program.string(), {&server})));

        strip = new CQvFunctionDlg(&wnd);
        frame().setGeometry(0, 0, kFrameWidth, kFrameHeight);
        // A child widget is visible only when its top-level window is shown, and the click test
        // needs that window's native handle.
        frame().window()->show();
        ASSERT_EQ(AmIfCreate(0, wnd.WindowHandle()), 0);
        ASSERT_EQ(AmIfConnectDevice(frame().WindowHandle()), 0);
        // Registered after connecting, so events raised while connecting lay nothing out and the
        // channel windows are still hidden when a test begins.
        ASSERT_EQ(AmIfAddEventReceiver(&LayoutOnVisibleChange, &wnd), 1);
        int32_t count = 0;
        HQVCHANNEL *list = AmIfGetChannelList(&count);
        channels.assign(list, list + count);
        // The module's two channels come first in the manager's list.
        ASSERT_GE(count, 2);
        // Further channels are dropped because the tests address just indexes 0 and 1.
        channels.resize(2);
        for (HQVCHANNEL c : channels)
            windows.push_back(AmIfGetWindowInfo(c)->hWindow);
    }

    // Whatever was registered with a pointer to wnd is removed first, while wnd still exists;
    // members are destroyed after this returns. The click activation is removed even in tests that
    // never installed it.
    void TearDown() override
    {
        RemovePaneClickActivation();
        AmIfRemoveEventReceiver(&LayoutOnVisibleChange, &wnd);
        AmIfDisconnectDevice();
        AmIfExit();
        CQvCmCommunicationMng::ReplaceInstance(nullptr);
        server.stop();
        QvSetWindowInfoSource(nullptr);
    }

    // Opening the stream truncates the file, so the communication section has to be written again
    // each time. The temporary stream closes at the end of the statement, which puts the whole
    // text on disk before the next read.
    void WriteStoredIds(int lu, int ls, int lc, int ru, int rs, int rc)
    {
        std::ofstream(program / "SysFile" / "Orvelin.ini")
            << "[Communication]\nSendTimeout=1000\nReceiveTimeout=400\n[Rostagne]\nLeftUnit=" << lu
            << "\nLeftSlot=" << ls << "\nLeftCh=" << lc << "\nRightUnit=" << ru << "\nRightSlot=" << rs
            << "\nRightCh=" << rc << "\n";
    }

    CQvAppModuleFrame &frame() { return wnd.ModuleFrame(); }
    QWidget *widget(int i) { return port::ui::WidgetOf(windows[i]); }
    // A channel window's rectangle in the frame as (left, right) edges.
    std::pair<int, int> Span(int i)
    {
        // Goes through global coordinates, so the result does not depend on how deep the window
        // sits below the frame. The right edge is exclusive: a window 390 wide at x 0 gives (0,
        // 390).
        QWidget *w = widget(i);
        const QPoint origin = frame().mapFromGlobal(w->mapToGlobal(QPoint(0, 0)));
        return {origin.x(), origin.x() + w->width()};
    }
    std::pair<HQVCHANNEL, HQVCHANNEL> Visible()
    {
        // Both start as null and the return value is ignored, so a pane that is not filled in
        // reads as null.
        HQVCHANNEL l = nullptr, r = nullptr;
        AmIfGetVisibleChannel(&l, &r);
        return {l, r};
    }
    // The ids of a channel in the composition.
    static void IdsOf(HQVCHANNEL channel, DWORD &u, DWORD &s, DWORD &c)
    {
        // Walks units, slots and channels, skipping null entries. If the channel is not found the
        // three outputs keep their old values, so callers set them to 0 first.
        const QVCOMPOSITEINFO *composition = AmIfGetCompositionInfo();
        for (const QVUNITINF *unit : composition->aUnitInfo)
            for (int i = 0; unit != nullptr && i < unit->nSlotCount; ++i)
                for (int j = 0; unit->aSlotInfo[i] != nullptr && j < unit->aSlotInfo[i]->nChannelCount; ++j)
                    if (unit->aSlotInfo[i]->aChannelInfo[j]->hChannel == channel) {
                        u = unit->dwUnitID;
                        s = unit->aSlotInfo[i]->dwSlotID;
                        c = unit->aSlotInfo[i]->aChannelInfo[j]->dwChannelID;
                    }
    }

    fs::path program;
    // Declared before server, which takes its handlers from it; members are destroyed in reverse
    // order, so the server goes first.
    emulator::UnitLinkUnit unit;
    emulator::Server server;
    CQvMainWnd wnd;
    CQvFunctionDlg *strip = nullptr;
    std::vector<HQVCHANNEL> channels;
    std::vector<HWND> windows;
};

TEST_F(Panes, ChannelWindowsStayHiddenUntilLaidOut)
{
    // Without a visible frame the two checks below would pass for the wrong reason, as children of
    // a hidden parent are not visible either.
    ASSERT_TRUE(frame().isVisible());
    EXPECT_FALSE(widget(0)->isVisible());
    EXPECT_FALSE(widget(1)->isVisible());
}

TEST_F(Panes, FindChannelHandleByUnitSlotAndChannel)
{
    DWORD u = 0, s = 0, c = 0;
    IdsOf(channels[1], u, s, c);
    EXPECT_EQ(wnd.FindChannelHandle(u, s, c), channels[1]);
    // Relies on the two channels having consecutive ids in the same slot.
    EXPECT_EQ(wnd.FindChannelHandle(u, s, c - 1), channels[0]);
    EXPECT_EQ(wnd.FindChannelHandle(u + 1, s, c), nullptr);
    EXPECT_EQ(wnd.FindChannelHandle(u, s + 1, c), nullptr);
    EXPECT_EQ(wnd.FindChannelHandle(u, s, c + 1), nullptr);
    // Ids of 0/0/0 match no channel, which is what lets stored zeros stand for no choice at
    // start-up.
    EXPECT_EQ(wnd.FindChannelHandle(0, 0, 0), nullptr);
}

TEST_F(Panes, StartUpChoiceFromTheStoredIds)
{
    DWORD u = 0, s = 0, c0 = 0, c1 = 0;
    IdsOf(channels[0], u, s, c0);
    IdsOf(channels[1], u, s, c1);
    const int U = static_cast<int>(u), S = static_cast<int>(s);
    // The ids are unit, slot and channel for the left pane, then for the right. With channel 1
    // stored on both sides, the left takes it and the right falls to channel 0. Where neither
    // stored set exists, the panes take channels 0 and 1 in list order.
    const struct {
        const char *what;
        int ids[6];
        uint32_t width;  // both channels
        int left, right; // channel index, -1 none
    } cases[] = {
        {"stored 0/0/0: the manager's first two", {0, 0, 0, 0, 0, 0}, 3, 0, 1},
        {"a full-width left window takes both panes", {0, 0, 0, 0, 0, 0}, 1, 0, -1},
        {"stored pair, swapped", {U, S, int(c1), U, S, int(c0)}, 3, 1, 0},
        {"stored twice the same: the next of the list", {U, S, int(c1), U, S, int(c1)}, 3, 1, 0},
        {"stored ids that no longer exist", {U + 3, S, int(c0), U, S + 5, int(c1)}, 3, 0, 1},
        {"full-width left with a stored right", {U, S, int(c1), U, S, int(c0)}, 1, 1, -1},
    };
    // The cases share one manager, so an expected null on the right also proves that the previous
    // case's right channel was cleared.
    for (const auto &t : cases) {
        WriteStoredIds(t.ids[0], t.ids[1], t.ids[2], t.ids[3], t.ids[4], t.ids[5]);
        g_widths = {{channels[0], t.width}, {channels[1], t.width}};
        wnd.ChooseStartupPanes();
        const auto [l, r] = Visible();
        EXPECT_EQ(l, t.left < 0 ? nullptr : channels[t.left]) << t.what;
        EXPECT_EQ(r, t.right < 0 ? nullptr : channels[t.right]) << t.what;
    }
    // A right channel without a window record is left out.
    WriteStoredIds(0, 0, 0, 0, 0, 0);
    g_widths = {{channels[0], 3}};
    g_noRecord[channels[1]] = true;
    wnd.ChooseStartupPanes();
    // The cast gives the pair the type Visible() returns; a bare nullptr would be deduced as
    // std::nullptr_t.
    EXPECT_EQ(Visible(), std::make_pair(channels[0], static_cast<HQVCHANNEL>(nullptr)));
}

TEST_F(Panes, LayoutByWidthCodeInAFrameOf1172Pixels)
{
    // A one-third window is 390 wide, a two-thirds window 780 and a full-width one 1170. An active
    // right pane is aligned to the frame's edge: 1172 - 780 = 392. An inactive two-thirds one
    // starts one pixel past the left window: 390 + 1 = 391 or 780 + 1 = 781, where it runs beyond
    // the frame to 1561.
    const struct {
        const char *what;
        uint32_t leftWidth, rightWidth;
        int active; // channel index, -1 none
        std::pair<int, int> left, right;
        bool rightOnTop;
    } cases[] = {
        {"thirds", 3, 3, -1, {0, 390}, {782, 1172}, false},
        {"thirds, right active", 3, 3, 1, {0, 390}, {782, 1172}, true},
        {"two-thirds right, inactive", 3, 4, 0, {0, 390}, {391, 1171}, false},
        {"two-thirds right, active", 3, 4, 1, {0, 390}, {392, 1172}, true},
        {"two-thirds both, right inactive", 4, 4, 0, {0, 780}, {781, 1561}, false},
        {"two-thirds both, right active", 4, 4, 1, {0, 780}, {392, 1172}, true},
        {"full-width left", 1, 3, 0, {0, 1170}, {782, 1172}, false},
    };
    // The channel windows as after the start-up notice, which enables them.
    widget(0)->setEnabled(true);
    // A disabled widget cannot take the keyboard focus, so the focus check below depends on this.
    widget(1)->setEnabled(true);
    for (const auto &t : cases) {
        g_widths = {{channels[0], t.leftWidth}, {channels[1], t.rightWidth}};
        strip->SetActiveChannel(t.active < 0 ? nullptr : channels[t.active]);
        wnd.LayoutPanes(channels[0], channels[1]);
        EXPECT_EQ(wnd.LeftPaneWindow(), windows[0]) << t.what;
        EXPECT_EQ(wnd.RightPaneWindow(), windows[1]) << t.what;
        EXPECT_EQ(Span(0), t.left) << t.what;
        EXPECT_EQ(Span(1), t.right) << t.what;
        EXPECT_TRUE(widget(0)->isVisible() && widget(1)->isVisible()) << t.what;
        // Qt keeps child widgets in stacking order with the topmost last. Searching from the back
        // finds the upper of the two windows and passes over other children; both must be direct
        // children of the frame.
        const QObjectList &z = frame().children();
        const auto top =
            std::find_if(z.rbegin(), z.rend(), [&](QObject *o) { return o == widget(0) || o == widget(1); });
        EXPECT_EQ(*top == widget(1), t.rightOnTop) << t.what;
        if (t.active >= 0) {
            EXPECT_EQ(frame().window()->focusWidget(), widget(t.active)) << t.what;
        }
    }
}

TEST_F(Panes, TheStripBetweenOneThirdPanesIsBlack)
{
    g_widths = {{channels[0], 3}, {channels[1], 3}};
    wnd.LayoutPanes(channels[0], channels[1]);
    const QImage image = frame().grab().toImage();
    // The left window covers 0 to 389 and the right one starts at 782, so 391 and 781 probe the
    // strip close to both ends.
    for (int x : {391, 500, 600, 781})
        EXPECT_EQ(image.pixelColor(x, kFrameHeight / 2), QColor(Qt::black)) << x;
    // Points inside the two panes, to show that the frame has not simply been painted black all
    // over.
    EXPECT_NE(image.pixelColor(200, kFrameHeight / 2), QColor(Qt::black));
    EXPECT_NE(image.pixelColor(900, kFrameHeight / 2), QColor(Qt::black));
}

TEST_F(Panes, WindowsLeftOutAreHiddenAndAMissingRecordSkipsOnlyItsPane)
{
    g_widths = {{channels[0], 3}, {channels[1], 3}};
    wnd.LayoutPanes(channels[0], channels[1]);
    // Channel 1 moves from the right pane to the left, so its window must travel from 782 to 0
    // while channel 0's is hidden.
    wnd.LayoutPanes(channels[1], nullptr);
    EXPECT_EQ(wnd.LeftPaneWindow(), windows[1]);
    EXPECT_EQ(wnd.RightPaneWindow(), nullptr);
    EXPECT_FALSE(widget(0)->isVisible());
    EXPECT_EQ(Span(1), std::make_pair(0, 390));

    // The left channel now has no record: its pane stays empty and the window shown there before
    // is hidden, yet the right pane is still laid out.
    g_noRecord[channels[1]] = true;
    wnd.LayoutPanes(channels[1], channels[0]);
    EXPECT_EQ(wnd.LeftPaneWindow(), nullptr);
    EXPECT_EQ(wnd.RightPaneWindow(), windows[0]);
    EXPECT_EQ(Span(0), std::make_pair(782, 1172));
    EXPECT_FALSE(widget(1)->isVisible());
}

TEST_F(Panes, AClickIntoTheInactivePaneActivatesItBeforeTheControlSeesIt)
{
    // Two two-thirds windows: the inactive right one shows only its left
    // part and moves 389 pixels to the left when it becomes active.
    g_widths = {{channels[0], 4}, {channels[1], 4}};
    strip->SetActiveChannel(channels[0]);
    widget(0)->setEnabled(true);
    widget(1)->setEnabled(true);
    // Goes through the manager rather than LayoutPanes, so that it knows the visible pair and the
    // receiver does the layout.
    AmIfSetVisibleChannel(channels[0], channels[1]);
    ASSERT_EQ(Span(1), std::make_pair(781, 1561));
    ASSERT_TRUE(InstallPaneClickActivation(&wnd));
    auto *right = new NotingButton(widget(1), strip);
    right->setGeometry(10, 10, 80, 30);
    right->show();
    auto *left = new NotingButton(widget(0), strip);
    left->setGeometry(500, 10, 80, 30);
    left->show();
    QWindow *window = frame().window()->windowHandle();
    // Lands at (30, 25) inside the right window, within the button. Once the window has moved to
    // 392 the same point is at x 811 - 392 = 419, outside the button's 10 to 90.
    const QPoint inRight = frame().mapTo(frame().window(), QPoint(781 + 30, 25));

    // Taken after the set-up layouts, so the checks below count only what the clicks cause.
    const int layouts = g_layouts;
    QTest::mousePress(window, Qt::LeftButton, {}, inRight);
    EXPECT_EQ(right->presses, 1);
    EXPECT_EQ(right->activeAtPress, channels[1]);
    EXPECT_EQ(g_layouts, layouts + 1);
    EXPECT_EQ(Span(1), std::make_pair(392, 1172));
    // The distance moved, 781 - 392 = 389, is held between press and release. It lets the release
    // at the old position reach the button that was pressed.
    EXPECT_EQ(QvRightPaneShift(), 389);
    QTest::mouseRelease(window, Qt::LeftButton, {}, inRight);
    EXPECT_EQ(right->clicks, 1) << "the release lands on the pressed button";
    EXPECT_EQ(QvRightPaneShift(), 0);

    // Clicking a control of the active pane changes nothing.
    const QPoint onRight = frame().mapTo(frame().window(), QPoint(392 + 30, 25));
    QTest::mouseClick(window, Qt::LeftButton, {}, onRight);
    EXPECT_EQ(right->presses, 2);
    EXPECT_EQ(right->clicks, 2);
    EXPECT_EQ(g_layouts, layouts + 1);
    EXPECT_EQ(strip->ActiveChannel(), channels[1]);
    EXPECT_EQ(QvRightPaneShift(), 0);

    // The left pane's part still in view (0..392) takes it back.
    wnd.LayoutPanes(channels[0], channels[1]);
    // At x 500 the button would lie under the active right pane, which covers everything from 392
    // on.
    left->setGeometry(100, 10, 80, 30);
    const QPoint inLeft = frame().mapTo(frame().window(), QPoint(130, 25));
    QTest::mouseClick(window, Qt::LeftButton, {}, inLeft);
    EXPECT_EQ(left->presses, 1);
    EXPECT_EQ(left->activeAtPress, channels[0]);
    EXPECT_EQ(left->clicks, 1);
    EXPECT_EQ(strip->ActiveChannel(), channels[0]);
    // Activation changes which pane is active, not which channels are visible.
    EXPECT_EQ(Visible(), std::make_pair(channels[0], channels[1]));

    // A press on a part that no control takes travels up the parents: it
    // is handled once, and the shift stays for the release.
    ASSERT_EQ(Span(1), std::make_pair(781, 1561));
    // A plain QWidget ignores mouse presses, so Qt passes the event on to its parents. The point
    // (100, 150) in the right window falls inside it.
    auto *plain = new QWidget(widget(1));
    plain->setGeometry(0, 50, 200, 200);
    plain->show();
    const QPoint onPlain = frame().mapTo(frame().window(), QPoint(781 + 100, 150));
    QTest::mousePress(window, Qt::LeftButton, {}, onPlain);
    EXPECT_EQ(strip->ActiveChannel(), channels[1]);
    EXPECT_EQ(QvRightPaneShift(), 389);
    QTest::mouseRelease(window, Qt::LeftButton, {}, onPlain);
    EXPECT_EQ(QvRightPaneShift(), 0);
}

} // namespace
