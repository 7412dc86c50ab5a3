// The main window of the measuring system: a modeless dialog whose client
// area (1280 x 800) holds the short-cut bar at the top, the function strip
// at the right and the module frame with the two channel panes. It starts
// and stops the application manager, answers the manager's events and the
// program's own messages, and covers itself with the disabling overlay
// while the front panel is locked.
#pragma once

#include "CQvAppModuleFrame.h"
#include "CQvDialog.h"
#include "CQvDisableDlg.h"
#include "QvTypes.h"

#include "port/handles.h"

#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <string>
#include <vector>

class CQvFunctionDlg;
class CQvShortCutDlg;
class CQvSplashDlg;

// Private messages of the main window.
enum : UINT {
    WM_MAINWND_KEYEVENT = 1124,     // keyboard hook: wParam virtual key, lParam key flags
    WM_MAINWND_STARTUPCHECK = 1125, // posted to itself each time it is shown
    WM_MAINWND_PANESCHANGED = 1126, // after event 10006: the strip refreshes its labels
    WM_MAINWND_CLOSEPOPUP = 1127,   // on panel lock: close the system menu pop-up
    WM_MAINWND_OVERLAY = 1128,      // wParam 1 show, 0 hide the disabling overlay
    WM_AMIF_IDLE = 33168,           // idle pseudo-message offered to the manager
    WM_AMIF_SYSTEMALARM = 33170,    // from the manager: run System Alarm
};

// Template ids of the windows of the main program.
enum : uint32_t {
    IDD_ROSTAGNE_DIALOG = 102,
    IDD_MODULE_FRAME = 144,
    IDD_SPLASH = 147,
    IDD_SHORTCUT = 172,
    IDD_FUNCTION = 176,
    IDD_DISABLE = 235,
    IDR_MAINFRAME = 128,
};

// Layout of the client area.
inline constexpr int kMainClientWidth = 1280;
inline constexpr int kMainClientHeight = 800;
inline constexpr int kFunctionStripWidth = 108;
inline constexpr int kShortCutBarHeight = 72;

// The window property that marks the running main window.
inline constexpr const char *kMainApplicationName = "Orvelin_MAIN_APPLICATION";

// Where the window's top-left corner goes: the stored corner moved so that
// the client area lies on the screen (left and top win on a small screen);
// in one-box mode the client area's corner at (0, 0).
QPoint QvPlaceMainWindow(bool oneBox, QPoint stored, QPoint clientOffset, QSize client, QSize screen);

class CQvMainWnd : public CQvDialog
{
  public:
    CQvMainWnd();
    ~CQvMainWnd() override;
    CQvMainWnd(const CQvMainWnd &) = delete;
    CQvMainWnd &operator=(const CQvMainWnd &) = delete;

    // Creates the window: the splash, then (on first show) the start-up.
    // Returns false when the window could not be created.
    bool Create();

    // The shutdown sequence: hook, receivers, window state, measurement
    // stop, disconnect, exit. Runs once; later calls do nothing.
    void ExitOperation();
    // The end asked for from outside (a termination signal): the end of a
    // session, without a question, then the message loop ends. Asked while
    // a modal window or a pop-up runs an event loop of its own, it closes
    // that window and is taken again from the main loop (see the source).
    void EndOnRequest();

    // The manager's event receiver (user value: the main window).
    static int OnManagerEvent(void *userValue, DWORD eventId, void *parameter);

    // Panes.
    HQVCHANNEL FindChannelHandle(DWORD unitId, DWORD slotId, DWORD channelId) const;
    void LayoutPanes(HQVCHANNEL left, HQVCHANNEL right);
    // The start-up choice of the two pane channels from the stored ids.
    void ChooseStartupPanes();

    // What the program's other parts and the tests look at.
    HWND LeftPaneWindow() const { return m_hLeftPane; }
    HWND RightPaneWindow() const { return m_hRightPane; }
    CQvAppModuleFrame &ModuleFrame() { return m_ModuleFrame; }
    CQvDisableDlg &DisableDlg() { return m_DisableDlg; }
    CQvFunctionDlg *FunctionDlg() const { return m_pFunctionDlg; }
    CQvShortCutDlg *ShortCutDlg() const { return m_pShortCutDlg; }
    CQvSplashDlg *SplashDlg() const { return m_pSplashDlg; }
    bool IsOneBox() const { return m_bOneBox != 0; }
    bool CloseWithoutConfirmation() const { return m_bCloseWithoutConfirm != 0; }
    bool ExitOperationDone() const { return m_exitDone; }
    int32_t ConnectResult() const { return m_connectResult; }
    // The status lines the last shutdown left in the status file, in order.
    const std::vector<std::string> &ExitStatusLines() const { return m_exitStatusLines; }
    // The client area in screen coordinates.
    QRect ClientScreenRect() const;
    // The items of the system menu that are still there and enabled.
    bool SystemMenuHasClose() const { return m_sysMenuClose; }
    bool SystemMenuCloseEnabled() const { return m_sysMenuCloseEnabled; }
    bool SystemMenuHasMinimize() const { return m_sysMenuMinimize; }
    bool SystemMenuHasMove() const { return m_sysMenuMove; }

    // The settings file and the shutdown status file.
    static std::string SettingsFile();
    static std::string DebugProfileFile();

  protected:
    void OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;
    void accept() override;

  private:
    int OnCreate();
    void OnShowWindow(bool show);
    // true when the window is to close.
    bool OnClose();
    LRESULT OnQueryEndSession();
    void PostNcDestroy();
    void OnOK() {}
    void OnCancel() {}

    LRESULT OnStartupCheck();
    LRESULT OnKeyEvent(WPARAM key, LPARAM flags);
    LRESULT OnPanesChanged();
    LRESULT OnClosePopup();
    LRESULT OnOverlay(WPARAM show);
    LRESULT OnSystemAlarm();
    // true when the command is ignored.
    bool OnSysCommand(WPARAM command);
    void OnMove();
    void OnEnable(bool enabled);
    QIcon OnQueryDragIcon() const { return m_hIcon; }
    int OnEvent(DWORD eventId, void *parameter);
    void OnPanelLockChanged();

    void SizeAndPlace();
    void PlaceOverlay();
    void SetSystemMenuClose(bool enabled);
    void WriteExitStatus(bool on, const char *text);

    QIcon m_hIcon;
    int32_t m_bOneBox = 0;
    int32_t m_bCloseWithoutConfirm = 0;
    HWND m_hLeftPane = nullptr;
    HWND m_hRightPane = nullptr;
    CQvAppModuleFrame m_ModuleFrame;
    CQvFunctionDlg *m_pFunctionDlg = nullptr;
    CQvShortCutDlg *m_pShortCutDlg = nullptr;
    CQvSplashDlg *m_pSplashDlg = nullptr;
    CQvDisableDlg m_DisableDlg;

    int32_t m_connectResult = 0;
    std::vector<std::string> m_exitStatusLines;
    bool m_receiverAdded = false;
    bool m_exitDone = false;
    bool m_closing = false;
    bool m_sysMenuClose = true;
    bool m_sysMenuCloseEnabled = true;
    bool m_sysMenuMinimize = true;
    bool m_sysMenuMove = true;
};
