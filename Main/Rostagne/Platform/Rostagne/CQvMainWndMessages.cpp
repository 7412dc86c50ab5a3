// The main window's reactions: the manager's events, the program's own
// messages, system commands, moves, enabling and painting.
#include "CQvMainWnd.h"

#include "CQvFunctionDlg.h"
#include "CQvRostagne.h"
#include "CQvShortCutDlg.h"

#include "AmIf.h"

#include "port/message.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPainter>

namespace
{

// The manager event ids that OnEvent acts on; for any other id it answers 0.
constexpr DWORD kEventVisibleChannels = 10006;
constexpr DWORD kEventPanelLock = 10013;
constexpr DWORD kEventServiceEnds = 10255;

// System command codes with the low four bits clear; OnSysCommand masks those bits off before it
// compares.
constexpr WPARAM kScNextWindow = 0xF040;
constexpr WPARAM kScPrevWindow = 0xF050;
constexpr WPARAM kScKeyMenu = 0xF100;
constexpr WPARAM kScMinimize = 0xF020;
constexpr WPARAM kScRestore = 0xF120;
constexpr WPARAM kScClose = 0xF060;

constexpr UINT kWmQueryEndSession = 0x0011;

// The combo box that holds the keyboard focus (the box itself or its
// editor), or null.
QComboBox *FocusedComboBox()
{
    // The focus may sit in the editor inside the box, so the search climbs through the parents. It
    // ends at the first window, so a box outside the focused window is not found.
    for (QWidget *w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto *combo = qobject_cast<QComboBox *>(w))
            return combo;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

} // namespace

int CQvMainWnd::OnManagerEvent(void *userValue, DWORD eventId, void *parameter)
{
    // The user value is cast back unchecked, so the receiver must be registered with a CQvMainWnd
    // pointer; null is answered with 0.
    auto *self = static_cast<CQvMainWnd *>(userValue);
    return self != nullptr ? self->OnEvent(eventId, parameter) : 0;
}

int CQvMainWnd::OnEvent(DWORD eventId, void *parameter)
{
    switch (eventId) {
    case kEventVisibleChannels: {
        HQVCHANNEL left = nullptr;
        HQVCHANNEL right = nullptr;
        // When the manager has no answer the panes stay as they are. The layout is done at once,
        // while the strip's labels are refreshed later from the message queue.
        if (AmIfGetVisibleChannel(&left, &right) != 0) {
            LayoutPanes(left, right);
            port::PostMessage(WindowHandle(), WM_MAINWND_PANESCHANGED, 0, 0);
        }
        return 1;
    }
    case kEventPanelLock:
        OnPanelLockChanged();
        return 1;
    case kEventServiceEnds:
        // For this event the parameter, when given, points to an int32_t that takes the answer.
        if (parameter != nullptr)
            *static_cast<int32_t *>(parameter) = 0; // removed by ExitOperation itself
        return 0;
    default:
        return 0;
    }
}

void CQvMainWnd::OnPanelLockChanged()
{
    // The same event reports locking and unlocking, so the present state is asked from the
    // manager.
    if (AmIfIsPanelLock() != 0) {
        CQvRostagne::RaiseWindow(this);
        // While this is off, OnSysCommand drops the Close command.
        SetSystemMenuClose(false);
        if (QComboBox *combo = FocusedComboBox())
            combo->hidePopup();
        m_ModuleFrame.setEnabled(false);
        if (m_pFunctionDlg != nullptr)
            m_pFunctionDlg->setEnabled(false);
        PlaceOverlay();
        // The pop-up is closed by a message queued ahead of the overlay's, so that the menu is
        // gone before OnOverlay repaints and covers the window.
        port::PostMessage(WindowHandle(), WM_MAINWND_CLOSEPOPUP, 0, 0);
        port::PostMessage(WindowHandle(), WM_MAINWND_OVERLAY, 1, 0);
    } else {
        SetSystemMenuClose(true);
        m_ModuleFrame.setEnabled(true);
        if (m_pFunctionDlg != nullptr)
            m_pFunctionDlg->setEnabled(true);
        port::PostMessage(WindowHandle(), WM_MAINWND_OVERLAY, 0, 0);
        update();
    }
}

void CQvMainWnd::SetSystemMenuClose(bool enabled)
{
    if (m_sysMenuClose) // no Close entry in one-box mode: nothing to touch
        m_sysMenuCloseEnabled = enabled;
}

void CQvMainWnd::PlaceOverlay()
{
    // The rectangle is in screen coordinates, so it goes stale when the main window moves; OnMove
    // and OnOverlay set it again.
    m_DisableDlg.setGeometry(ClientScreenRect());
}

LRESULT CQvMainWnd::OnOverlay(WPARAM show)
{
    if (show != 0) {
        // repaint() draws at once, where update() would wait for the event loop: the window, the
        // frame and the strip show their present state before the overlay comes up.
        repaint();
        m_ModuleFrame.repaint();
        if (m_pFunctionDlg != nullptr)
            m_pFunctionDlg->repaint();
        // The window may have moved since the message was posted, and OnMove follows only a
        // visible overlay.
        PlaceOverlay();
        m_DisableDlg.show();
    } else {
        m_DisableDlg.hide();
    }
    return 0;
}

LRESULT CQvMainWnd::OnClosePopup()
{
    if (m_pShortCutDlg != nullptr && m_pShortCutDlg->IsSystemMenuVisible()) {
        m_pShortCutDlg->ShowSystemMenu(false);
        update();
    }
    return 0;
}

LRESULT CQvMainWnd::OnPanesChanged()
{
    if (m_pFunctionDlg != nullptr)
        m_pFunctionDlg->UpdateLabels();
    return 0;
}

LRESULT CQvMainWnd::OnKeyEvent(WPARAM, LPARAM)
{
    // No window of the program acts on a key report; it has been offered to
    // the manager's pre-translation on its way here.
    return 0;
}

LRESULT CQvMainWnd::OnSystemAlarm()
{
    AmIfExecCommand(AmIfGetCommandID_ByDllName(nullptr, 20007));
    return 0;
}

bool CQvMainWnd::OnSysCommand(WPARAM command)
{
    // The low four bits are not part of the command: 0xF063 & 0xFFF0 gives 0xF060, Close.
    const WPARAM sc = command & 0xFFF0;
    // Switching to the next or previous window is swallowed in either mode, the keyboard menu in
    // one-box mode only.
    if (sc == kScNextWindow || sc == kScPrevWindow)
        return true;
    if (sc == kScKeyMenu && IsOneBox())
        return true;
    // Minimize and Close work only while the system menu still has the entry, and Close only while
    // it is enabled. Close is posted with wParam 0, so it does not set the flag that skips the
    // question.
    if (sc == kScMinimize && m_sysMenuMinimize)
        showMinimized();
    else if (sc == kScRestore)
        showNormal();
    else if (sc == kScClose && m_sysMenuClose && m_sysMenuCloseEnabled)
        port::PostMessage(WindowHandle(), port::WM_CLOSE, 0, 0);
    return false;
}

LRESULT CQvMainWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case port::WM_CLOSE:
        // The flag is set before OnClose runs; any other wParam leaves it as it was.
        if (wParam == 1)
            m_bCloseWithoutConfirm = 1;
        OnClose();
        return 0;
    case WM_KICKIDLE: {
        MSG idle{};
        idle.message = WM_AMIF_IDLE;
        AmIfPreTranslateMessage(&idle);
        CQvRostagne *app = CQvRostagne::Instance();
        return app != nullptr ? app->OnIdle(lParam) : 0;
    }
    // Leaves the switch instead of returning, so the base class also gets this message after the
    // alarm command has run.
    case WM_AMIF_SYSTEMALARM:
        OnSystemAlarm();
        break;
    case WM_MAINWND_KEYEVENT:
        return OnKeyEvent(wParam, lParam);
    case WM_MAINWND_STARTUPCHECK:
        return OnStartupCheck();
    case WM_MAINWND_PANESCHANGED:
        return OnPanesChanged();
    case WM_MAINWND_CLOSEPOPUP:
        return OnClosePopup();
    case WM_MAINWND_OVERLAY:
        return OnOverlay(wParam);
    // The base class does not see system commands, so minimizing, restoring and closing must be
    // done in OnSysCommand.
    case port::WM_SYSCOMMAND:
        OnSysCommand(wParam);
        return 0;
    case kWmQueryEndSession:
        return OnQueryEndSession();
    default:
        break;
    }
    return CQvDialog::WindowProc(message, wParam, lParam);
}

void CQvMainWnd::OnMove()
{
    if (m_DisableDlg.isVisible())
        PlaceOverlay();
    // In one-box mode the window is put back to the origin. setGeometry brings another move event,
    // which finds the corner at (0, 0) and ends the cycle.
    if (IsOneBox() && isVisible() && geometry().topLeft() != QPoint(0, 0))
        setGeometry(QRect(QPoint(0, 0), size()));
}

void CQvMainWnd::moveEvent(QMoveEvent *event)
{
    CQvDialog::moveEvent(event);
    OnMove();
}

void CQvMainWnd::OnEnable(bool enabled)
{
    AmIfNotifyMainWindowEnable(enabled ? 1 : 0);
}

void CQvMainWnd::changeEvent(QEvent *event)
{
    CQvDialog::changeEvent(event);
    // Qt sends this event after the change, so isEnabled() already gives the new state.
    if (event->type() == QEvent::EnabledChange)
        OnEnable(isEnabled());
}

// Blocking by a modal window leaves isEnabled() unchanged and so brings no EnabledChange; without
// this the manager would not hear of it.
bool CQvMainWnd::event(QEvent *event)
{
    // A modal window of the program disables the main window for the time
    // it runs.
    if (event->type() == QEvent::WindowBlocked)
        OnEnable(false);
    else if (event->type() == QEvent::WindowUnblocked)
        OnEnable(true);
    return CQvDialog::event(event);
}

void CQvMainWnd::paintEvent(QPaintEvent *event)
{
    if (isMinimized()) {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        const QSize icon(32, 32);
        // The added 1 rounds an odd remainder up: a width of 101 gives (101 - 32 + 1) / 2 = 35,
        // where plain division would give 34.
        const int x = (width() - icon.width() + 1) / 2;
        const int y = (height() - icon.height() + 1) / 2;
        m_hIcon.paint(&painter, QRect(QPoint(x, y), icon));
        return;
    }
    CQvDialog::paintEvent(event);
}
