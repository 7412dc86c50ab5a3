// The application object: single instance, the main window, and the UI
// thread's message handling.
//
// Only one copy runs: the first holds the instance lock "Orvelin_MAIN_
// APPLICATION" for its whole life. A second copy cannot look at the first
// one's windows, so the first listens on the instance channel beside the
// lock; the second sends it "RAISE", which makes the first raise its main
// window.
#include "CQvRostagne.h"

#include "CQvMainWnd.h"

#include "AmIf.h"

#include "port/instance_channel.h"
#include "port/message.h"
#include "port/msgbox.h"
#include "port/ui/message_pump.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

#include <cstdio>
#include <functional>

namespace
{

CQvRostagne *g_instance = nullptr;

// The main window the keyboard hook posts to; null while no hook is set.
CQvMainWnd *g_hookTarget = nullptr;
QObject *g_hookFilter = nullptr;

// The virtual key code of a Qt key.
WPARAM VirtualKeyOf(const QKeyEvent *key)
{
    const int k = key->key();
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z))
        return static_cast<WPARAM>(k);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return static_cast<WPARAM>(0x70 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace:
        return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0x0D;
    case Qt::Key_Shift:
        return 0x10;
    case Qt::Key_Control:
        return 0x11;
    case Qt::Key_Alt:
        return 0x12;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Down:
        return 0x28;
    case Qt::Key_Insert:
        return 0x2D;
    case Qt::Key_Delete:
        return 0x2E;
    default:
        return static_cast<WPARAM>(key->nativeVirtualKey() & 0xFF);
    }
}

// Key flags as the system reports them for a key going down: repeat count
// 1, the scan code, bit 30 when the key was already down (auto-repeat).
LPARAM KeyFlagsOf(const QKeyEvent *key)
{
    LPARAM flags = 1;
    flags |= static_cast<LPARAM>(key->nativeScanCode() & 0xFF) << 16;
    if (key->isAutoRepeat())
        flags |= LPARAM(1) << 30;
    return flags;
}

// Sees each key press once, at the window it arrives at, before any widget:
// the key itself goes on unchanged.
class KeyboardHook : public QObject
{
  public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWindowType() && g_hookTarget != nullptr) {
            const auto *key = static_cast<QKeyEvent *>(event);
            port::PostMessage(g_hookTarget->WindowHandle(), WM_MAINWND_KEYEVENT, VirtualKeyOf(key),
                              KeyFlagsOf(key));
        }
        return false;
    }
};

// The framework's idle processing: once the loop has nothing left to do
// after some activity, the idle pseudo-message is offered to the manager.
class IdleDriver : public QObject
{
  public:
    explicit IdleDriver(CQvRostagne &app) : m_app(app)
    {
        if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance())
            connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] { AboutToBlock(); });
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~IdleDriver() override
    {
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != kIdleEvent)
            m_due = true;
        return false;
    }

    bool event(QEvent *event) override
    {
        if (event->type() != kIdleEvent)
            return QObject::event(event);
        m_posted = false;
        m_app.OnIdle(m_count++);
        return true;
    }

  private:
    static constexpr QEvent::Type kIdleEvent = static_cast<QEvent::Type>(QEvent::User + 168);

    void AboutToBlock()
    {
        if (!m_due || m_posted)
            return;
        m_due = false;
        m_posted = true;
        QCoreApplication::postEvent(this, new QEvent(kIdleEvent), Qt::LowEventPriority);
    }

    CQvRostagne &m_app;
    bool m_due = true;
    bool m_posted = false;
    LPARAM m_count = 0;
};

} // namespace

bool InstallKeyboardHook(CQvMainWnd *mainWnd)
{
    if (g_hookFilter != nullptr || QCoreApplication::instance() == nullptr)
        return false;
    g_hookTarget = mainWnd;
    g_hookFilter = new KeyboardHook;
    QCoreApplication::instance()->installEventFilter(g_hookFilter);
    return true;
}

void RemoveKeyboardHook()
{
    if (g_hookFilter != nullptr && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(g_hookFilter);
    delete g_hookFilter;
    g_hookFilter = nullptr;
    g_hookTarget = nullptr;
}

bool KeyboardHookInstalled()
{
    return g_hookFilter != nullptr;
}

CQvRostagne::CQvRostagne()
{
    g_instance = this;
}

CQvRostagne::~CQvRostagne()
{
    // No raise request reaches a window that goes.
    m_raiseChannel.reset();
    delete m_pMainWnd;
    delete m_idle;
    if (g_instance == this)
        g_instance = nullptr;
}

CQvRostagne *CQvRostagne::Instance()
{
    return g_instance;
}

void CQvRostagne::RaiseWindow(QWidget *window)
{
    if (window == nullptr)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

bool CQvRostagne::FindPreviousInstance()
{
    // The answer tells that the window is being raised.
    const std::optional<std::string> answer = port::InstanceChannel::request(kMainApplicationName, "RAISE");
    return answer && answer->rfind("OK", 0) == 0;
}

void CQvRostagne::StartRaiseListener()
{
    // The channel's thread only asks; the window is raised on the UI thread.
    m_raiseChannel = port::InstanceChannel::listen(kMainApplicationName, [this](const std::string &request) {
        if (request.rfind("RAISE", 0) != 0)
            return std::string();
        QMetaObject::invokeMethod(
            qApp,
            [this] {
                RaiseWindow(m_raiseTarget != nullptr ? m_raiseTarget : m_pMainWnd);
                if (m_onRaised)
                    m_onRaised();
            },
            Qt::QueuedConnection);
        return std::string("OK");
    });
}

bool CQvRostagne::TakeSingleInstance()
{
    port::InstanceLock::Error error = port::InstanceLock::Error::None;
    m_lock = port::InstanceLock::acquire(kMainApplicationName, &error);
    if (!m_lock) {
        if (error == port::InstanceLock::Error::Busy) {
            port::messageBox(nullptr, "Main application is already running", "Startup Error",
                             MB_OK | MB_ICONEXCLAMATION);
            FindPreviousInstance();
        }
        return false;
    }
    StartRaiseListener();
    return true;
}

bool CQvRostagne::InitInstance()
{
    if (!TakeSingleInstance())
        return false;
    port::ui::InstallMessagePump();
    port::SetPreTranslateHook(port::HookScope::Thread, [this](MSG *msg) { return PreTranslateMessage(msg); });
    m_idle = new IdleDriver(*this);

    m_pMainWnd = new CQvMainWnd;
    if (!m_pMainWnd->Create())
        return false;
    m_pMainWnd->show();
    return true;
}

int CQvRostagne::ExitInstance(int exitCode)
{
    port::SetPreTranslateHook(port::HookScope::Thread, {});
    if (m_pMainWnd != nullptr) {
        delete m_pMainWnd;
        m_pMainWnd = nullptr;
    }
    return exitCode;
}

int CQvRostagne::Run()
{
    if (!InitInstance())
        return 0;
    const int code = QApplication::exec();
    return ExitInstance(code);
}

bool CQvRostagne::PreTranslateMessage(MSG *msg)
{
    if (PaneClickActivation(msg))
        return false;
    return AmIfPreTranslateMessage(msg) != 0;
}

int CQvRostagne::OnIdle(LPARAM)
{
    MSG idle{};
    idle.message = WM_AMIF_IDLE;
    AmIfPreTranslateMessage(&idle);
    return 0;
}
