// Windows, message queues and timers with the semantics the system was
// written against, free of any UI toolkit.
//
// Every thread may own one message queue, created on its first call here.
// A window belongs to the thread that created it; its procedure only ever
// runs on that thread. A handle is looked up in a registry on every use, so a
// destroyed or foreign handle is refused (FALSE/0), never followed.
//
// Rules worth knowing:
// - SendMessage to a window of another thread queues a sent message and waits;
//   the owner serves it inside GetMessage, PeekMessage, WaitMessageTimeout,
//   PumpPending or its own cross-thread SendMessage. While waiting, the sender
//   serves messages sent to it, so two threads sending to each other do not
//   lock up. A send fails (never hangs) when the window is destroyed or its
//   thread ends. A send that times out before the owner started it is
//   withdrawn: the window never sees it, so lParam may point into the sender's
//   stack. One that timed out while running finishes, its result discarded.
// - Posted messages of one queue are taken in the order they were posted;
//   sent messages are served before posted ones, WM_QUIT after the posted
//   ones, WM_TIMER last (generated when the queue is read and a timer is due;
//   missed periods coalesce into one message).
// - Destroying a window delivers WM_DESTROY, then drops its queued messages,
//   kills its timers and fails the sends waiting on it. When a thread ends,
//   its windows go away the same way but without WM_DESTROY.
// - Timers follow the message clock: the monotonic clock, or the test clock
//   once UseTestClock(true) is called (tests then advance it by hand).
#pragma once

#include "port/handles.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace port
{

// Message numbers (the system's own values).
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_KICKIDLE = 0x036A;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// PeekMessage flags.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// SendMessageTimeout flags. SMTO_BLOCK: do not serve messages sent to the
// caller while it waits. SMTO_ABORTIFHUNG: fail at once when the owner has not
// read its queue for 5 s (message clock) while something waited in it.
constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// GetMessage/PeekMessage window filter: thread messages only.
inline HWND const HWND_THREAD_ONLY = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// A window procedure as a callable (captures replace the C user data).
using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// The message layer's id of the calling thread (never 0, never reused).
DWORD GetCurrentThreadId();

// --- Windows ---------------------------------------------------------------

// Creates a window owned by the calling thread; the procedure gets WM_CREATE
// (lParam 0) before this returns, and a result of -1 refuses the creation
// (null is returned). A hidden message window is just such a window.
HWND CreateMessageWindow(WindowProc proc);
// The same with a C procedure and user data (read back with GetWindowUserData).
HWND CreateMessageWindow(WNDPROC proc, void *userData);
// Owner thread only. Delivers WM_DESTROY, then the handle is invalid.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// The owner thread's id (0 for an invalid handle); *processId gets the
// process id when not null.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD *processId);
void *GetWindowUserData(HWND hwnd);
BOOL SetWindowUserData(HWND hwnd, void *userData);
// Default handling: WM_CLOSE destroys the window; everything else returns 0.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// --- Sending and posting ---------------------------------------------------

// Waits without limit for the owner thread; 0 when the send fails.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Non-zero on success (result in *result when not null); 0 on time-out or when
// the window is invalid, destroyed or its thread ended meanwhile.
LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           LRESULT *result);
// Queues to the window's owner thread; hwnd null posts a thread message to
// the calling thread. Fails for an invalid window or a full queue (10000).
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Fails when that thread has no queue (yet, or any more).
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Makes the calling thread's queue return WM_QUIT (wParam = exitCode) once its
// posted messages are read.
void PostQuitMessage(int exitCode);

// --- Reading the queue -----------------------------------------------------

// Waits for a message. hwnd: null any, a window only its messages,
// HWND_THREAD_ONLY thread messages only; min/max both 0: every number (WM_QUIT
// always passes the filter). Returns 1, 0 for WM_QUIT, -1 for an invalid
// window filter.
BOOL GetMessage(MSG *msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Does not wait; TRUE when a message was found (removed with PM_REMOVE).
BOOL PeekMessage(MSG *msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Nothing to translate here; returns FALSE.
BOOL TranslateMessage(const MSG *msg);
// Calls the window procedure (or the timer procedure of a live timer for a
// WM_TIMER); only for windows of the calling thread, 0 otherwise.
LRESULT DispatchMessage(const MSG *msg);
// Waits until the calling thread's queue has something to read (a sent or
// posted message, WM_QUIT or a due timer) or timeoutMs passes (UINT32_MAX:
// no limit). Returns TRUE when there is something.
BOOL WaitMessageTimeout(UINT timeoutMs);

// --- Timers ----------------------------------------------------------------

// Window timer (hwnd of the calling thread): WM_TIMER(wParam id) to that
// window every ms; the same hwnd and id replace the timer; returns id (1 when
// id is 0). Thread timer (hwnd null): id replaces the calling thread's timer
// with that id when one exists, else a new id is chosen (never a small number,
// so a requested id does not meet another part's timer); returns the id.
// With a proc, DispatchMessage calls it instead of the window. Intervals are
// kept between 10 ms and 0x7FFFFFFF ms. Returns 0 on failure.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// --- Pre-translation -------------------------------------------------------

// Offered each message of a loop before dispatch; true means handled (the
// loop then drops it). WM_QUIT is never offered.
using PreTranslateHook = std::function<bool(MSG *)>;
enum class HookScope { Thread, Process };
// Sets (or with an empty hook clears) the hook of the calling thread or of
// the process.
void SetPreTranslateHook(HookScope scope, PreTranslateHook hook);
// The calling thread's hook first, then the process hook.
bool PreTranslate(MSG *msg);

// --- Pumping ---------------------------------------------------------------

struct PumpResult {
    std::size_t served = 0; // messages dispatched or taken by the hook
    bool quit = false;      // WM_QUIT was taken; the caller's loop should end
    int exitCode = 0;
    bool more = false; // stopped at maxMessages with messages left
};
// Serves the calling thread's queue without waiting: sent messages, posted
// messages and due timers (each timer at most once a call), each offered to
// PreTranslate and dispatched when not taken. Stops at WM_QUIT, after
// maxMessages, or when nothing is left.
PumpResult PumpPending(std::size_t maxMessages = SIZE_MAX);

// Called (on any thread, outside the layer's locks) whenever the calling
// thread's queue may have become readable: a post, a send, WM_QUIT, a timer
// set or the test clock moved. For event loops that sleep elsewhere (the Qt
// pump). An empty function removes it; it is not called after this returns.
void SetQueueWakeHandler(std::function<void()> wake);
// Milliseconds until the calling thread's next timer is due (0: due now);
// UINT32_MAX when it has none.
UINT NextTimerDelay();

// --- Clock -----------------------------------------------------------------

// The message clock in ms (MSG::time, timers).
uint64_t MessageClock();
// Switches timers to a clock that moves only through AdvanceTestClock
// (running timers keep the time they had left). For tests.
void UseTestClock(bool on);
void AdvanceTestClock(UINT ms);

} // namespace port
