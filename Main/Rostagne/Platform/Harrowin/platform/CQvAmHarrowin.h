// The manager's central object. It owns the ten sub-managers and drives them
// through the program's run (create, connect to the units, disconnect,
// exit), the command table over them, the front-panel receivers, the status
// text and the delayed-message queue through which work from other threads
// reaches the main program's UI thread. It reports a lost unit connection
// and restarts the system configuration through the Launcher.
//
// The neighbours whose owners are not part of this library yet (the module
// check) are reached through
// CQvAmHarrowinHooks. Tests may also put
// recorders in place of the built-in routes (events, plug-in messages, the
// main window, the report's slot list, the restart): an empty hook takes the
// built-in route.
#pragma once

#include "CQvAmCommandTable.h"
#include "CQvApAppModuleMng.h"
#include "CQvBzBuzzerMng.h"
#include "CQvCcCommonControlMng.h"
#include "CQvEmExDllMng.h"
#include "CQvErErrorMng.h"
#include "CQvEvEventMng.h"
#include "CQvFlFileMng.h"
#include "CQvLeLEDMng.h"
#include "CQvOlOpelogMng.h"
#include "CQvRmRemoteMng.h"
#include "CQvSubMng.h"
#include "CQvSubMngList.h"
#include "QvAmLauncherRun.h"
#include "QvAmSmallServices.h"

#include "port/handles.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Delayed-message kinds.
inline constexpr UINT WM_AM_CONNECTION_LOST = 33068;
inline constexpr UINT WM_AM_PANEL_STATE_CHANGED = 33069;
inline constexpr UINT WM_AM_COMMAND_STATE_CHANGED = 33072;
inline constexpr UINT WM_AM_SYSTEM_CONFIG = 33074;
inline constexpr UINT WM_AM_LAUNCHER_RESULT = 33075;
// Sent by the main program from its idle processing; never serves the queue.
inline constexpr UINT WM_AM_IDLE = 33168;

struct CQvAmHarrowinHooks {
    // Offers a message to the application object, then the plug-ins, then the
    // extension DLLs; the first non-zero answer. Built in: the plug-ins.
    std::function<BOOL(MSG *)> offerMessage;
    // The library's idle clean-up.
    std::function<void()> idle;
    // Sends an event with parameter 0 (10013 panel state, 10010 command
    // state). Built in: the event manager.
    std::function<void(int event)> sendEvent;
    // The slot numbers appended to the report for a unit and connection
    // (" 1 1 2" ...). Built in: the unit's record from communication.
    std::function<std::string(WPARAM unit, LPARAM connection)> lostSlots;
    // The main program's main window (gets WM_CLOSE with wParam 1). Built in:
    // the window given to AmIfCreate.
    std::function<HWND()> mainWindow;
    // The system-configuration restart and the Launcher result. Built in:
    // RunSystemConfig and OnLauncherResult.
    std::function<void(LPARAM arguments)> systemConfig;
    std::function<void(WPARAM success, LPARAM resultText)> launcherResult;
    // The Launcher run itself, on the restart's worker thread. Built in:
    // QvAmRunLauncher.
    std::function<QvAmLauncherResult(const std::string &arguments)> runLauncher;

    // The module check after a successful restart, with the main window.
    // Built in: the module-application manager's NotifyStartupFinished (the
    // body of AmIfShowModuleCheckDlg).
    std::function<void(HWND mainWindow)> moduleCheck;
};

class CQvAmHarrowin
{
  public:
    // Reads [System] OneBox and [Log] DebugProfile of SysFile\Orvelin.ini in
    // the program folder: with the record on, it starts with "--" in [Exit]
    // and [Init]; off, Log\DebugProfile.ini is deleted. Log\ReportError.log is
    // deleted. Makes the sub-managers in broadcast order.
    CQvAmHarrowin();
    virtual ~CQvAmHarrowin();
    CQvAmHarrowin(const CQvAmHarrowin &) = delete;
    CQvAmHarrowin &operator=(const CQvAmHarrowin &) = delete;

    void SetHooks(CQvAmHarrowinHooks hooks) { hooks_ = std::move(hooks); }
    // Replaces what the module-application manager asks of the platform
    // (tests); null puts back the built-in one over communication.
    void SetAppModuleHost(IQvApAppModuleHost *host);

    // --- life cycle (UI thread) -----------------------------------------
    // Communication created with the loss callback, the version database
    // loaded, the create broadcast, the commands registered; 0.
    int32_t Create(uint32_t createMode);
    // Units connected, the connect broadcast (405: ends quietly with 0, 406:
    // the application is ended with 406 and 406 returned), the backups
    // (Files.DoLoadBackup) or initial settings; 0 or 406.
    int32_t ConnectDevice(HWND moduleFrameWindow);
    // The backups (Files.DoSaveBackup), then the disconnect broadcast;
    // restartOnly keeps the backups, the remote stack and the units (the
    // system-configuration restart). 0.
    int32_t DisconnectDevice(BOOL restartOnly);
    // The exit broadcast, command handles freed, communication ended; 0.
    int32_t Exit();
    // Disconnect, exit, then the message loop is told to quit with the code.
    void AbortApplication(int exitCode);
    // The initialize broadcast, then the user-custom dialog reset.
    void InitializeAllManager();
    void NotifyMainWindowEnable(BOOL enable);
    void NotifyPanelLock(BOOL locked);

    BOOL IsAppInitialized() const { return initialized_.load() ? 1 : 0; }
    BOOL IsStartUp() const { return startUp_.load() ? 1 : 0; }
    uint32_t GetCreateMode() const { return createMode_.load(); }
    HWND GetMainWindowHandle() const { return AppModules.GetMainWindow(); }
    BOOL IsOneBox() const { return oneBox_ ? 1 : 0; }
    const std::string &GetSubManagerName(const CQvSubMng *subManager) const
    {
        return SubManagers.GetSubManagerName(subManager);
    }

    // --- delayed messages -------------------------------------------------
    // Any thread. Appends one record; the lock is held only for the copy.
    void PostDelayMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // UI thread. Non-zero when the message was consumed.
    BOOL PreTranslateMessage(MSG *msg);
    std::size_t PendingDelayMessages() const;

    // --- connection loss --------------------------------------------------
    // A loss found on any thread; `user` is the CQvAmHarrowin. The result has
    // no meaning.
    static BOOL OnConnectionLost(void *unit, void *connection, void *user);
    // AmIfNotifyConnectionLost: a loss with no unit and no connection.
    void NotifyConnectionLost();
    BOOL IsConnectionLost() const { return connectionLost_.load() ? 1 : 0; }
    void SetConnectionLost(BOOL lost) { connectionLost_.store(lost != 0); }
    // The report text for a unit and connection (0 and 0: a USB device).
    std::string ConnectionLostText(WPARAM unit, LPARAM connection) const;
    // Tests only: lets the next report be shown again in this process.
    static void ResetConnectionLostReportForTest();

    // --- system-configuration restart ------------------------------------
    // The remote manager's flag: set by the remote command that queues the
    // restart; while set, further restarts are refused as busy. Any thread.
    BOOL IsSystemConfigBusy() const { return Remote.IsSystemConfigBusy(); }
    void SetSystemConfigBusy(BOOL busy) { Remote.SetSystemConfigBusy(busy); }
    // Waits for every Launcher run's worker thread to end (tests, shutdown);
    // their result records stay queued.
    void JoinLauncherThread();

    // --- small services ---------------------------------------------------
    // A message box: no owner means the main window; the information icon
    // is added when the style names none. While it is shown it counts as an
    // open modal dialog of the remote manager's registry.
    int MessageBox(HWND owner, const char *text, const char *caption, UINT style);
    // The box of AmIfMessageBox (the plug-ins', the framework's and the main
    // program's): while the unit is under remote control or the panel is
    // locked nobody may answer it, so it is left out, its text goes to the
    // log and it answers as a box nobody agreed to (Cancel, else No, else
    // its default button); otherwise MessageBox.
    int AttendedMessageBox(HWND owner, const char *text, const char *caption, UINT style);
    // A start file that is missing or damaged (the text names the file and
    // what is wrong): in the operation log, on standard error and in a box
    // with `caption`, left out when the program starts under remote control.
    void ReportStartFileFault(const std::string &text, const char *caption);

    // The display title of a channel (location "u:s:c", module name, module
    // text); empty for a channel communication does not know.
    std::string GetChannelTitle(HQVCHANNEL channel, bool withLocation, bool withText) const;
    // The channel with these numbers in the composition; null when none.
    HQVCHANNEL FindChannelHandle(uint32_t unitId, uint32_t slotId, uint32_t channelId) const;

    // Writes one progress step (section, key, text) when the record is on.
    void WriteStatusLine(const char *section, const char *key, const char *text);
    BOOL IsDebugProfile() const { return debugProfile_ ? 1 : 0; }

    // The sub-managers in broadcast order. Those whose owners are not part of
    // this library yet are plain sub-managers that answer as with nothing to
    // do.
    CQvCcCommonControlMng CommonControl;
    CQvFlFileMng Files;
    CQvApAppModuleMng AppModules;
    CQvEmExDllMng Extensions;
    CQvBzBuzzerMng Buzzer;
    CQvErErrorMng Errors;
    CQvLeLEDMng Leds;
    CQvEvEventMng Events;
    CQvRmRemoteMng Remote;
    CQvOlOpelogMng Opelog;
    CQvSubMngList SubManagers;
    CQvAmCommandTable Commands;

    std::mutex Lock; // the front-panel receivers and the status text
    CQvAmFrontPanelReceivers FrontPanel;
    CQvAmStatusText Status;

  private:
    class Host;
    class RemoteHost;
    class FileHost;
    class ErrorHost;
    class OpelogHost;

    void RunDelayMessage(const MSG &record);
    void ShowConnectionLost(WPARAM unit, LPARAM connection);
    std::string LostSlots(WPARAM unit, LPARAM connection) const;
    void SendEvent(int event, void *parameter);
    struct LauncherRun;
    // 0 when a restart's Launcher can be started now, else the system error
    // number of the start that would fail.
    int LauncherStartError() const;
    void RunSystemConfig(LPARAM arguments);
    void OnLauncherResult(WPARAM success, LPARAM resultText);
    LauncherRun *FindLauncherRun(LPARAM resultText) const;
    void ReleaseLauncherRun(LPARAM resultText);
    void ExitStatus(const std::string &text) { WriteStatusLine("Exit", "Status", text.c_str()); }
    static int32_t CmConnectionLost(HQVUNIT unit, HQVCONNECTION connection, int32_t value);

    CQvAmHarrowinHooks hooks_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<RemoteHost> remoteHost_;
    std::unique_ptr<FileHost> fileHost_;
    std::unique_ptr<ErrorHost> errorHost_;
    std::unique_ptr<OpelogHost> opelogHost_;
    std::unique_ptr<IQvRmRemoteDisplay> remoteDisplay_;
    std::unique_ptr<class IQvFlDialogs> fileDialogs_; // the file sub-manager's windows

    mutable std::mutex queueLock_;
    std::deque<MSG> queue_;

    std::atomic<bool> connectionLost_{false};
    std::atomic<bool> initialized_{false};
    std::atomic<bool> startUp_{false};
    std::atomic<uint32_t> createMode_{0};
    HWND moduleFrameWindow_ = nullptr;
    bool oneBox_ = false;
    bool debugProfile_ = false;
    std::string debugProfilePath_;

    // One restart's Launcher run: its worker waits for the runs before it
    // to end (one Launcher at a time, results queued in order), runs the
    // Launcher and queues the result record, which points at this run's own
    // text. The run is released on the UI thread once its record was served.
    struct LauncherRun {
        uint64_t turn = 0;
        std::string arguments;
        std::string text;                // written by the worker before it queues the record
        std::atomic<bool> queued{false}; // set once `text` is final; only then is it read
        std::thread worker;
    };
    std::list<std::unique_ptr<LauncherRun>> launcherRuns_; // UI thread
    std::mutex launcherTurnLock_;
    std::condition_variable launcherTurnEnded_;
    uint64_t launcherTurnsGiven_ = 0; // UI thread
    uint64_t launcherTurnNow_ = 0;    // the turn allowed to run; under launcherTurnLock_
};

// The on rule of [Log] DebugProfile: "TRUE" (any case, first four characters)
// or "1".
bool QvDebugProfileOn(const std::string &value);

// The platform object of the process, made on first use; every AmIf* entry
// point works on it.
CQvAmHarrowin &QvAmHarrowin();
