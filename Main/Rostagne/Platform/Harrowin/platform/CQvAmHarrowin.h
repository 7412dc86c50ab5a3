// The manager's central object: the delayed-message queue through which work
// from other threads reaches the main program's UI thread, the connection-lost
// report and the progress record in Log\DebugProfile.ini.
//
// The neighbours it calls (application object, plug-ins, extension DLLs, the
// event manager, the remote manager, the main window) are reached through
// CQvAmHarrowinHooks, so the exports wire the real owners in and tests put
// recorders there. An empty hook does nothing.
#pragma once

#include "port/handles.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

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
    // extension DLLs; the first non-zero answer.
    std::function<BOOL(MSG *)> offerMessage;
    // The library's idle clean-up.
    std::function<void()> idle;
    // Sends an event with parameter 0 (10013 panel state, 10010 command state).
    std::function<void(int event)> sendEvent;
    // The slot numbers appended to the report for a unit and connection
    // (" 1 1 2" ...); empty when no such unit exists.
    std::function<std::string(WPARAM unit, LPARAM connection)> lostSlots;
    // Dismisses every registered modal dialog after the report.
    std::function<void()> closeModalDialogs;
    // The main program's main window (gets WM_CLOSE with wParam 1).
    std::function<HWND()> mainWindow;
    // The system-configuration restart and the Launcher result.
    std::function<void(LPARAM arguments)> systemConfig;
    std::function<void(WPARAM success, LPARAM resultText)> launcherResult;
};

class CQvAmHarrowin {
public:
    // Reads [Log] DebugProfile of SysFile\Orvelin.ini in the program folder:
    // on, the progress record starts with "--" in [Exit] and [Init]; off,
    // Log\DebugProfile.ini is deleted.
    CQvAmHarrowin();
    virtual ~CQvAmHarrowin();
    CQvAmHarrowin(const CQvAmHarrowin &) = delete;
    CQvAmHarrowin &operator=(const CQvAmHarrowin &) = delete;

    void SetHooks(CQvAmHarrowinHooks hooks) { hooks_ = std::move(hooks); }

    // Any thread. Appends one record; the lock is held only for the copy.
    void PostDelayMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // UI thread. Non-zero when the message was consumed.
    BOOL PreTranslateMessage(MSG *msg);

    // Communication's connection-lost callback (any thread); the result has
    // no meaning. `user` is the CQvAmHarrowin.
    static BOOL OnConnectionLost(void *unit, void *connection, void *user);
    // AmIfNotifyConnectionLost: a loss with no unit and no connection.
    void NotifyConnectionLost();
    BOOL IsConnectionLost() const { return connectionLost_.load() ? 1 : 0; }
    void SetConnectionLost(BOOL lost) { connectionLost_.store(lost != 0); }

    // Writes one progress step (section, key, text) when the record is on.
    void WriteStatusLine(const char *section, const char *key, const char *text);
    BOOL IsDebugProfile() const { return debugProfile_ ? 1 : 0; }

    std::size_t PendingDelayMessages() const;

    // The report text for a unit and connection (0 and 0: a USB device).
    std::string ConnectionLostText(WPARAM unit, LPARAM connection) const;
    // Tests only: lets the next report be shown again in this process.
    static void ResetConnectionLostReportForTest();

private:
    void RunDelayMessage(const MSG &record);
    void ShowConnectionLost(WPARAM unit, LPARAM connection);

    CQvAmHarrowinHooks hooks_;
    mutable std::mutex queueLock_;
    std::deque<MSG> queue_;
    std::atomic<bool> connectionLost_{false};
    bool debugProfile_ = false;
    std::string debugProfilePath_;
};

// The on rule of [Log] DebugProfile: "TRUE" (any case, first four characters)
// or "1".
bool QvDebugProfileOn(const std::string &value);
