// The main window's life: construction, start-up of the manager, the
// start-up check on each show, the close rules and the shutdown sequence.
#include "CQvMainWnd.h"

#include "CQvFunctionDlg.h"
#include "CQvRostagne.h"
#include "CQvShortCutDlg.h"
#include "CQvSplashDlg.h"
#include "QvUnitVersionCheck.h"

#include "AmIf.h"
#include "QvCmRecords.h"

#include "port/message.h"
#include "port/msgbox.h"
#include "port/paths.h"
#include "port/profile.h"
#include "port/ui/window_placement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace
{

// How soon an end request that found a window's own event loop running
// looks again.
constexpr int kEndRetryMs = 50;

// A profile value read into a buffer of `size` characters (size - 1 kept),
// in upper case.
std::string UpperValue(const std::string &file, const char *section, const char *key, std::size_t size)
{
    std::string value = port::profileString(file, section, key, "");
    if (value.size() > size - 1)
        value.resize(size - 1);
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return value;
}

void WriteInt(const std::string &file, const char *key, long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    port::writeProfileString(file, "Rostagne", key, text);
}

// The program icon: a drawn stand-in for the icon resource.
QIcon ProgramIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(QColor(0, 64, 128));
    QPainter painter(&pixmap);
    painter.setPen(QColor(255, 255, 255));
    painter.drawRect(4, 4, 23, 23);
    painter.drawLine(8, 16, 23, 16);
    return QIcon(pixmap);
}

} // namespace

QPoint QvPlaceMainWindow(bool oneBox, QPoint stored, QPoint clientOffset, QSize client, QSize screen)
{
    if (oneBox)
        return QPoint(-clientOffset.x(), -clientOffset.y());
    int x = stored.x();
    int y = stored.y();
    const int right = x + clientOffset.x() + client.width();
    if (right > screen.width())
        x -= right - screen.width();
    const int bottom = y + clientOffset.y() + client.height();
    if (bottom > screen.height())
        y -= bottom - screen.height();
    if (x + clientOffset.x() < 0)
        x = -clientOffset.x();
    if (y < 0)
        y = 0;
    return QPoint(x, y);
}

std::string CQvMainWnd::SettingsFile()
{
    return port::programPath("SysFile\\Orvelin.ini");
}

std::string CQvMainWnd::DebugProfileFile()
{
    return port::programPath("Log\\DebugProfile.ini");
}

CQvMainWnd::CQvMainWnd() : CQvDialog(IDD_ROSTAGNE_DIALOG, nullptr)
{
    m_hIcon = ProgramIcon();
    m_bOneBox = UpperValue(SettingsFile(), "System", "OneBox", 5) == "TRUE" ? 1 : 0;
    m_bCloseWithoutConfirm = 0;
    m_hLeftPane = nullptr;
    m_hRightPane = nullptr;

    setWindowTitle("Orvelin");
    QFont font("Arial");
    font.setPointSize(8);
    setFont(font);
    // The system menu's Close, Minimize and Move are not offered in
    // one-box mode (the window flags are fixed before the window exists).
    Qt::WindowFlags flags =
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (!IsOneBox())
        flags |= Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    m_sysMenuClose = m_sysMenuMinimize = m_sysMenuMove = !IsOneBox();
    m_sysMenuCloseEnabled = m_sysMenuClose;
}

CQvMainWnd::~CQvMainWnd()
{
    PostNcDestroy();
    if (KeyboardHookInstalled())
        RemoveKeyboardHook();
}

bool CQvMainWnd::Create()
{
    return OnCreate() != -1;
}

int CQvMainWnd::OnCreate()
{
    // Every window shown from now on (the splash first) lies over this one.
    port::ui::KeepWindowsOverMain(this);
    m_pSplashDlg = new CQvSplashDlg(this);
    m_pSplashDlg->show();
    m_pSplashDlg->repaint();
    return 0;
}

QRect CQvMainWnd::ClientScreenRect() const
{
    return QRect(mapToGlobal(QPoint(0, 0)), size());
}

void CQvMainWnd::SizeAndPlace()
{
    resize(kMainClientWidth, kMainClientHeight);
    // The frame's margins as the window system reports them (known once the
    // window exists, even before it is mapped).
    QMargins margins;
    if (const QWindow *window = windowHandle())
        margins = window->frameMargins();
    const QPoint clientOffset(margins.left(), margins.top());
    const QRect frame(geometry().topLeft() - clientOffset, geometry().size());
    QPoint stored = frame.topLeft();
    if (!IsOneBox()) {
        const std::string ini = SettingsFile();
        stored.setX(port::profileInt(ini, "Rostagne", "MainWndPosX", frame.left()));
        stored.setY(port::profileInt(ini, "Rostagne", "MainWndPosY", frame.top()));
    }
    QSize screenSize(kMainClientWidth, kMainClientHeight);
    if (const QScreen *s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen())
        screenSize = s->geometry().size();
    const QPoint place = QvPlaceMainWindow(IsOneBox(), stored, clientOffset, size(), screenSize);
    setGeometry(QRect(place + clientOffset, QSize(kMainClientWidth, kMainClientHeight)));
}

void CQvMainWnd::OnInitDialog()
{
    CQvDialog::OnInitDialog();
    setProperty(kMainApplicationName, 1);
    setWindowIcon(m_hIcon);

    m_ModuleFrame.setParent(this);
    m_ModuleFrame.setWindowFlags(Qt::Widget);
    m_ModuleFrame.show();

    SizeAndPlace();

    AmIfCreate(0, WindowHandle());
    m_connectResult = AmIfConnectDevice(m_ModuleFrame.WindowHandle());
    if (m_connectResult == 406)
        return; // the manager has ended; its quit message ends the loop
    if (m_connectResult == 0) {
        AmIfAddEventReceiver(&CQvMainWnd::OnManagerEvent, this);
        m_receiverAdded = true;
    }

    const int w = width();
    const int h = height();
    m_pFunctionDlg = new CQvFunctionDlg(this);
    m_pFunctionDlg->setGeometry(w - kFunctionStripWidth, 0, kFunctionStripWidth, h);
    m_pFunctionDlg->Create();
    m_pFunctionDlg->ReadChannels();
    m_pFunctionDlg->show();

    m_pShortCutDlg = new CQvShortCutDlg(this);
    m_pShortCutDlg->setGeometry(0, 0, w - kFunctionStripWidth, kShortCutBarHeight);
    m_pShortCutDlg->UpdateButtonStates();
    m_pShortCutDlg->show();

    m_ModuleFrame.setGeometry(0, kShortCutBarHeight, w - kFunctionStripWidth, h - kShortCutBarHeight);

    m_DisableDlg.setParent(this, Qt::Tool | Qt::FramelessWindowHint);
    m_DisableDlg.hide();

    if (!KeyboardHookInstalled())
        InstallKeyboardHook(this);

    if (AmIfGetCompositionInfo() != nullptr) {
        ChooseStartupPanes();
        const std::string folder = port::profileString(SettingsFile(), "ExtendedApp", "CurrentAppDir", "");
        if (!folder.empty()) {
            std::string text = folder.substr(0, 259);
            if (HQVCHANNEL addOn = FindChannelHandle(2, 1, 1))
                AmIfUseFunction(addOn, 30064, text.data(), 1);
        }
    }

    m_pSplashDlg->hide();
    delete m_pSplashDlg;
    m_pSplashDlg = nullptr;
}

void CQvMainWnd::showEvent(QShowEvent *event)
{
    CQvDialog::showEvent(event);
    OnShowWindow(true);
}

void CQvMainWnd::OnShowWindow(bool show)
{
    if (!show)
        return;
    raise();
    activateWindow();
    port::PostMessage(WindowHandle(), WM_MAINWND_STARTUPCHECK, 0, 0);
}

LRESULT CQvMainWnd::OnStartupCheck()
{
    if (m_connectResult == 406 || m_exitDone)
        return 0; // the manager is gone: nothing left to check
    QvRunUnitVersionCheck(this);
    AmIfShowModuleCheckDlg(reinterpret_cast<uintptr_t>(WindowHandle()));
    m_ModuleFrame.repaint();
    return 0;
}

bool CQvMainWnd::OnClose()
{
    if (m_closing)
        return false;
    // After a session end the manager is gone: there is nothing left to ask
    // it or the operator, the close only ends the loop.
    if (m_bCloseWithoutConfirm == 0 && !m_exitDone) {
        if (AmIfIsPanelLock() != 0)
            return false;
        const int answer =
            AmIfMessageBox(WindowHandle(), "OK to quit the application?", "Exit", MB_YESNO | MB_ICONQUESTION);
        if (answer != IDYES)
            return false;
    }
    m_closing = true;
    ExitOperation();
    setProperty(kMainApplicationName, QVariant());
    hide();
    port::PostQuitMessage(0);
    return true;
}

void CQvMainWnd::closeEvent(QCloseEvent *event)
{
    // The window system's close goes the way of WM_CLOSE; the window itself
    // is destroyed by the application object after the loop.
    event->ignore();
    if (!m_closing)
        OnClose();
}

void CQvMainWnd::WriteExitStatus(bool on, const char *text)
{
    if (!on)
        return;
    const std::string file = DebugProfileFile();
    port::writeProfileString(file, "Exit", "Status", text);
    m_exitStatusLines.push_back(port::profileString(file, "Exit", "Status", ""));
}

void CQvMainWnd::ExitOperation()
{
    if (m_exitDone)
        return;
    m_exitDone = true;
    const std::string debug = UpperValue(SettingsFile(), "Log", "DebugProfile", 5);
    const bool on = debug == "TRUE" || debug == "1";

    WriteExitStatus(on, "UnhookWindowsHookEx() running...");
    RemoveKeyboardHook();

    WriteExitStatus(on, "AmIfRemoveEventReceiver() running...");
    AmIfRemoveEventReceiver(&CQvMainWnd::OnManagerEvent, this);
    m_receiverAdded = false;
    if (m_pFunctionDlg != nullptr)
        m_pFunctionDlg->RemoveEventReceiver();
    if (m_pShortCutDlg != nullptr)
        m_pShortCutDlg->RemoveEventReceiver();

    WriteExitStatus(on, "Store window state...");
    if (m_bCloseWithoutConfirm == 0) {
        const std::string ini = SettingsFile();
        if (!IsOneBox()) {
            const QRect frame = frameGeometry();
            WriteInt(ini, "MainWndPosX", frame.left());
            WriteInt(ini, "MainWndPosY", frame.top());
        }
        HQVCHANNEL channels[2] = {nullptr, nullptr};
        AmIfGetVisibleChannel(&channels[0], &channels[1]);
        const char *const keys[2][3] = {{"LeftUnit", "LeftSlot", "LeftCh"},
                                        {"RightUnit", "RightSlot", "RightCh"}};
        for (int pane = 0; pane < 2; ++pane) {
            long ids[3] = {0, 0, 0};
            const QVCHANNELINFO *channel =
                channels[pane] != nullptr ? AmIfGetChannelInfo(channels[pane]) : nullptr;
            if (channel != nullptr) {
                ids[2] = static_cast<long>(channel->dwChannelID);
                if (const QVSLOTINFO *slot = channel->lpSlotInfo) {
                    ids[1] = static_cast<long>(slot->dwSlotID);
                    if (const QVUNITINF *unit = slot->lpUnitInfo)
                        ids[0] = static_cast<long>(unit->dwUnitID);
                }
            }
            for (int k = 0; k < 3; ++k)
                WriteInt(ini, keys[pane][k], ids[k]);
        }
    }

    WriteExitStatus(on, "AmIfExecCommand() running...");
    if (HQVCOMMAND stop = AmIfGetCommandID_ByDllName(nullptr, 20011))
        AmIfExecCommand(stop);

    WriteExitStatus(on, "AmIfDisconnectDevice() running...");
    AmIfDisconnectDevice();

    WriteExitStatus(on, "AmIfExit() running...");
    AmIfExit();

    WriteExitStatus(on, "ExitOperation() finished.");
}

void CQvMainWnd::EndOnRequest()
{
    if (m_closing)
        return;
    // The signal is served by whichever event loop runs, also that of a box
    // or a dialog shown in the middle of other work: a box of an exchange
    // that timed out is open inside a channel's tick, which holds that
    // link's exchange. The end run there would free the channels that the
    // tick returns into once the box is gone, and would wait on the link's
    // keep-alive, which waits for that exchange. So the open window is
    // closed as its Escape would (a box gives its Cancel or only answer) and
    // the request is taken again once only the main loop runs.
    if (QThread::currentThread()->loopLevel() > 1 || QApplication::activePopupWidget() != nullptr ||
        QApplication::activeModalWidget() != nullptr) {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        else if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        QTimer::singleShot(kEndRetryMs, this, [this] { EndOnRequest(); });
        return;
    }
    m_closing = true;
    OnQueryEndSession();
    setProperty(kMainApplicationName, QVariant());
    hide();
    port::PostQuitMessage(0);
}

LRESULT CQvMainWnd::OnQueryEndSession()
{
    ExitOperation();
    return 1;
}

void CQvMainWnd::PostNcDestroy()
{
    delete m_pFunctionDlg;
    m_pFunctionDlg = nullptr;
    delete m_pShortCutDlg;
    m_pShortCutDlg = nullptr;
    delete m_pSplashDlg;
    m_pSplashDlg = nullptr;
}

void CQvMainWnd::keyPressEvent(QKeyEvent *event)
{
    // Enter and Escape never close the main window.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    CQvDialog::keyPressEvent(event);
}

void CQvMainWnd::reject()
{
    OnCancel();
}

void CQvMainWnd::accept()
{
    OnOK();
}
