// The application object of the main program: one copy per machine, the
// main window, and the message handling of the program's one UI thread
// (pre-translation to the manager, the idle pseudo-message, the keyboard
// hook).
#pragma once

#include "port/handles.h"
#include "port/instance_channel.h"
#include "port/message.h"
#include "port/sync.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CQvMainWnd;
class QApplication;

class CQvRostagne
{
  public:
    CQvRostagne();
    ~CQvRostagne();
    CQvRostagne(const CQvRostagne &) = delete;
    CQvRostagne &operator=(const CQvRostagne &) = delete;

    // The one instance, or null before it is built.
    static CQvRostagne *Instance();

    // Start-up; false ends the process at once (another copy runs, or the
    // lock could not be taken).
    bool InitInstance();
    // Its first steps: takes the instance lock and listens for raise
    // requests; when another copy holds the lock, the box, the other copy
    // raised, and false.
    bool TakeSingleInstance();
    // The window a raise request restores (the main window unless set) and
    // what is told after a raise.
    void SetRaiseTarget(class QWidget *window) { m_raiseTarget = window; }
    void SetRaisedHandler(std::function<void()> handler) { m_onRaised = std::move(handler); }
    // Destroys the main window; the exit code of the process.
    int ExitInstance(int exitCode);
    // InitInstance, the message loop, ExitInstance: the exit code.
    int Run();

    // Every message of the thread passes here; true when it was consumed.
    bool PreTranslateMessage(MSG *msg);
    // Idle processing: offers the idle pseudo-message to the manager.
    int OnIdle(LPARAM count);

    CQvMainWnd *MainWnd() const { return m_pMainWnd; }
    int32_t m_nRightPaneShift = 0;

    // Raises the running copy's main window (from another process); false
    // when none answers.
    static bool FindPreviousInstance();
    // Restores a minimised window and brings it to the foreground.
    static void RaiseWindow(class QWidget *window);

  private:
    // Click activation of the panes; true when the message goes straight
    // to translation, past the manager.
    bool PaneClickActivation(MSG *msg);
    void StartRaiseListener();

    CQvMainWnd *m_pMainWnd = nullptr;
    std::optional<port::InstanceLock> m_lock;
    // The instance channel the running copy listens on ("RAISE" / "OK").
    std::unique_ptr<port::InstanceChannel> m_raiseChannel;
    QObject *m_idle = nullptr;
    class QWidget *m_raiseTarget = nullptr;
    std::function<void()> m_onRaised;
};

// The keyboard hook: an event filter of the application that posts
// WM_MAINWND_KEYEVENT to the main window for every key press (auto-repeat
// included), never swallowing the key.
bool InstallKeyboardHook(CQvMainWnd *mainWnd);
void RemoveKeyboardHook();
bool KeyboardHookInstalled();
