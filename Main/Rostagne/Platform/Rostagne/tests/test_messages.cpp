// The main window's reactions once started: panel lock and unlock, the
// keyboard hook, system commands, the one-box window and the placement of
// the window from its stored corner.
#include "MainWndFixture.h"

#include "CQvFunctionDlg.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace
{

// The lock as the manager reports it, served until the window has reacted.
void SetLock(MainWndTest &, bool lock)
{
    AmIfSetPanelLock(lock ? 1 : 0);
}

} // namespace

class MainWndMessages : public MainWndTest
{
  protected:
    void StartAndSettle()
    {
        Start();
        ASSERT_TRUE(PumpUntilStartedUp(3));
    }
};

// Locking raises a minimised window, closes an open combo list, disables
// the module frame and the function strip, greys Close and lays the overlay
// exactly over the client area; unlocking undoes it, and a second unlock
// changes nothing.
TEST_F(MainWndMessages, LockAndUnlock)
{
    StartAndSettle();
    auto *combo = new QComboBox(&wnd->ModuleFrame());
    combo->addItems({"one", "two", "three"});
    combo->show();
    combo->setFocus();
    wnd->activateWindow();
    Pump(20);
    combo->showPopup();
    Pump(20);
    ASSERT_TRUE(combo->view()->isVisible());
    wnd->showMinimized();
    Pump(20);
    ASSERT_TRUE(wnd->isMinimized());

    SetLock(*this, true);
    ASSERT_TRUE(PumpUntil([&] { return wnd->DisableDlg().isVisible(); }));
    EXPECT_FALSE(wnd->isMinimized());
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_FALSE(wnd->ModuleFrame().isEnabled());
    EXPECT_FALSE(wnd->FunctionDlg()->isEnabled());
    EXPECT_TRUE(wnd->SystemMenuHasClose());
    EXPECT_FALSE(wnd->SystemMenuCloseEnabled());
    EXPECT_EQ(wnd->DisableDlg().geometry(), wnd->ClientScreenRect());
    EXPECT_EQ(wnd->DisableDlg().geometry().size(), QSize(1280, 800));

    // The overlay follows the window.
    wnd->move(wnd->pos() + QPoint(10, 6));
    ASSERT_TRUE(PumpUntil([&] { return wnd->DisableDlg().geometry() == wnd->ClientScreenRect(); }));

    for (int round = 0; round < 2; ++round) {
        SetLock(*this, false);
        ASSERT_TRUE(PumpUntil([&] {
            return !wnd->DisableDlg().isVisible() && wnd->ModuleFrame().isEnabled();
        })) << round;
        EXPECT_TRUE(wnd->FunctionDlg()->isEnabled());
        EXPECT_TRUE(wnd->SystemMenuCloseEnabled());
    }
}

// The manager's question at the end of its event service: the window keeps
// its receiver (it removes it itself at shutdown) and answers 1 only for the
// events it handles.
TEST_F(MainWndMessages, ReceiverStaysAcrossTheDisconnectQuestion)
{
    StartAndSettle();
    int32_t drop = 1;
    EXPECT_EQ(CQvMainWnd::OnManagerEvent(wnd, 10255, &drop), 0);
    EXPECT_EQ(drop, 0);
    EXPECT_EQ(CQvMainWnd::OnManagerEvent(wnd, 10255, nullptr), 0);
    EXPECT_EQ(CQvMainWnd::OnManagerEvent(wnd, 10010, nullptr), 0);
    EXPECT_EQ(CQvMainWnd::OnManagerEvent(wnd, 10006, nullptr), 1);
    EXPECT_EQ(CQvMainWnd::OnManagerEvent(wnd, 10013, nullptr), 1);
}

// Every key going down, auto-repeat included, is reported to the main window
// through its queue (so offered to the manager's pre-translation) with the
// virtual key; releases are not; the focused control gets the keys
// unchanged.
TEST_F(MainWndMessages, KeyboardHookReportsEachKeyDown)
{
    StartAndSettle();
    auto *edit = new QLineEdit(&wnd->ModuleFrame());
    edit->show();
    wnd->activateWindow();
    edit->setFocus();
    Pump(20);
    QWindow *window = wnd->windowHandle();
    ASSERT_NE(window, nullptr);
    seen.clear();

    qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", true);
    qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_F3, Qt::NoModifier);
    Pump(50);

    std::vector<std::pair<WPARAM, bool>> reports; // virtual key, repeat bit
    for (const MSG &m : seen)
        if (m.message == WM_MAINWND_KEYEVENT) {
            EXPECT_EQ(m.hwnd, wnd->WindowHandle());
            EXPECT_EQ(m.lParam & 0xFFFF, 1) << "repeat count";
            EXPECT_EQ(m.lParam & (LPARAM(1) << 31), 0) << "a key going down";
            reports.emplace_back(m.wParam, (m.lParam & (LPARAM(1) << 30)) != 0);
        }
    const std::vector<std::pair<WPARAM, bool>> expected{{0x41, false}, {0x41, true}, {0x72, false}};
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(edit->text(), "aa");
}

// Next and previous window are ignored; other commands take their normal
// way (minimise, restore).
TEST_F(MainWndMessages, SystemCommands)
{
    StartAndSettle();
    const QRect before = wnd->geometry();
    port::SendMessage(wnd->WindowHandle(), port::WM_SYSCOMMAND, 0xF040, 0);
    port::SendMessage(wnd->WindowHandle(), port::WM_SYSCOMMAND, 0xF050, 0);
    Pump(20);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(wnd->geometry(), before);
    port::SendMessage(wnd->WindowHandle(), port::WM_SYSCOMMAND, 0xF020, 0);
    Pump(20);
    EXPECT_TRUE(wnd->isMinimized());
    port::SendMessage(wnd->WindowHandle(), port::WM_SYSCOMMAND, 0xF120, 0);
    Pump(20);
    EXPECT_FALSE(wnd->isMinimized());
}

// Where the window goes from its stored corner on a screen of 1600 x 1200
// (the test's screen): kept when it fits, moved so that the client area's
// right or bottom edge meets the screen's, and with a negative corner the
// client area's left edge and the window's top at 0. In one-box mode the
// stored corner is not used, the client area sits at (0, 0), the system
// menu has no Close, Minimize or Move, a move is undone and the shutdown
// writes no corner.
struct PlacementCase {
    const char *name;
    bool oneBox;
    int x, y;
    // expected: client area's left and right edge, window's top, client bottom
    int clientLeft, clientRight, windowTop, clientBottom;
};

void PrintTo(const PlacementCase &c, std::ostream *out)
{
    *out << c.name;
}

class MainWndPlacement : public MainWndMessages, public ::testing::WithParamInterface<PlacementCase>
{
};

TEST_P(MainWndPlacement, FromTheStoredCorner)
{
    const PlacementCase &c = GetParam();
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1600, 1200));
    WriteSettings(std::string(c.oneBox ? "OneBox=true\n" : "") + "[Rostagne]\nMainWndPosX=" +
                  std::to_string(c.x) + "\nMainWndPosY=" + std::to_string(c.y) + "\n");
    StartAndSettle();
    const QRect client = wnd->ClientScreenRect();
    EXPECT_EQ(client.size(), QSize(1280, 800));
    if (c.clientLeft != -1) {
        EXPECT_EQ(client.left(), c.clientLeft);
    }
    if (c.clientRight != -1) {
        EXPECT_EQ(client.right() + 1, c.clientRight);
    }
    if (c.windowTop != -1) {
        EXPECT_EQ(wnd->frameGeometry().top(), c.windowTop);
    }
    if (c.clientBottom != -1) {
        EXPECT_EQ(client.bottom() + 1, c.clientBottom);
    }
    EXPECT_EQ(wnd->IsOneBox(), c.oneBox);
    EXPECT_EQ(wnd->SystemMenuHasClose(), !c.oneBox);
    EXPECT_EQ(wnd->SystemMenuHasMinimize(), !c.oneBox);
    EXPECT_EQ(wnd->SystemMenuHasMove(), !c.oneBox);

    if (c.oneBox) {
        wnd->move(wnd->pos() + QPoint(30, 20));
        ASSERT_TRUE(PumpUntil([&] { return wnd->ClientScreenRect().topLeft() == QPoint(0, 0); }));
    }
    boxes->script({IDYES});
    port::SendMessage(wnd->WindowHandle(), port::WM_CLOSE, 0, 0);
    ASSERT_TRUE(wnd->ExitOperationDone());
    const std::string storedX = c.oneBox ? std::to_string(c.x) : std::to_string(wnd->frameGeometry().left());
    EXPECT_EQ(Ini("Rostagne", "MainWndPosX"), storedX);
}

INSTANTIATE_TEST_SUITE_P(Corners, MainWndPlacement,
                         ::testing::Values(PlacementCase{"Fits", false, 100, 50, -1, -1, 50, -1},
                                           PlacementCase{"FarRight", false, 5000, 100, -1, 1600, 100, -1},
                                           PlacementCase{"FarDown", false, 100, 5000, -1, -1, -1, 1200},
                                           PlacementCase{"Negative", false, -40, -20, 0, -1, 0, -1},
                                           PlacementCase{"OneBox", true, 300, 200, 0, -1, -1, -1}),
                         [](const ::testing::TestParamInfo<PlacementCase> &info) {
                             return std::string(info.param.name);
                         });

// The placement itself on screens smaller than the window: left and top win.
TEST(MainWndPlace, LeftAndTopWinOnASmallScreen)
{
    const QPoint offset(4, 26); // border and caption
    const QSize client(1280, 800);
    struct Row {
        bool oneBox;
        QPoint stored;
        QSize screen;
        QPoint expected;
    };
    const Row rows[] = {
        {false, {5000, 10}, {1280, 1024}, {-4, 10}},   // client right edge on the screen's right edge
        {false, {-30, -30}, {1920, 1080}, {-4, 0}},    // client left edge and window top at 0
        {false, {0, 0}, {1024, 768}, {-4, 0}},         // smaller screen: left and top win
        {false, {200, 100}, {1920, 1080}, {200, 100}}, // fits: kept
        {true, {200, 100}, {1920, 1080}, {-4, -26}},   // one-box: client at (0, 0)
    };
    for (const Row &row : rows)
        EXPECT_EQ(QvPlaceMainWindow(row.oneBox, row.stored, offset, client, row.screen), row.expected)
            << row.stored.x() << "," << row.stored.y();
}
