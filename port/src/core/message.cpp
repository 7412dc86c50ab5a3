/*
 * Gives threads Windows-style message queues, windows and timers on top of standard C++ threads.
 * Posted messages wait in the owner's queue until it reads them; messages sent from another thread
 * go to a separate list, which the owner serves whenever it looks for messages or waits in a send
 * of its own, while the sender sleeps. Timers are entries whose due time is compared with the
 * message clock at each look. One global lock guards the shared state and is released around
 * window procedures, hooks and wake handlers, since these may call back in.
 */
#include "port/message.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace port
{
namespace
{

using SteadyClock = std::chrono::steady_clock;

// Posting to a queue that already holds this many fails; sent messages are not counted.
constexpr std::size_t kMaxPosted = 10000;
constexpr uint64_t kHungMs = 5000;
constexpr uint64_t kMinTimerMs = 10;
constexpr uint64_t kMaxTimerMs = 0x7FFFFFFF;
constexpr UINT_PTR kFirstThreadTimerId = 0x10000;
constexpr uintptr_t kFirstWindowHandle = 0x10000;

uint64_t realMs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count());
}

struct Queue;

// A message sent from another thread, waiting for (or served by) the owner.
struct Sent {
    // Pending until the owner takes it, Running while the procedure runs without the lock. Failed
    // means the procedure was not run.
    enum class State { Pending, Running, Done, Failed };
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    State state = State::Pending;
    LRESULT result = 0;
    // The queue whose condition the sender waits on. The sender clears it when it stops waiting,
    // so a late finish wakes nobody.
    std::shared_ptr<Queue> sender;
};

struct Timer {
    HWND hwnd = nullptr; // null: thread timer
    UINT_PTR id = 0;
    uint64_t interval = 0;
    TIMERPROC proc = nullptr;
    // Measured on the message clock, real or test, so it has to be converted when that clock is
    // switched.
    uint64_t due = 0;
};

// The wake handler of a queue; its own lock makes "not called after removal" hold.
struct WakeSlot {
    // Recursive, because a handler may post to its own queue, which calls the handler again on the
    // same thread.
    std::recursive_mutex m;
    std::function<void()> fn;
};

struct Queue {
    explicit Queue(DWORD id) : threadId(id) {}
    const DWORD threadId;
    const std::shared_ptr<WakeSlot> wake = std::make_shared<WakeSlot>();
    // Everything below is guarded by the global lock.
    bool alive = true;
    std::condition_variable cv;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<Sent>> incoming;
    // A flag, not a queued message: posted messages come out first, and a second PostQuitMessage
    // before the read only replaces the code.
    bool quit = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    uint64_t lastRead = 0; // message clock of the last read, or when the queue stopped being empty
    int readers = 0;       // > 0 while the owner waits inside the layer
};

// Shared ownership lets a procedure that is running finish after its window has left the map.
struct Window {
    HWND handle = nullptr;
    std::shared_ptr<Queue> owner;
    WindowProc proc;
    void *userData = nullptr;
    // Stops a second DestroyWindow, such as one made from within WM_DESTROY.
    bool destroying = false;
};

struct Globals {
    std::mutex m;
    std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
    std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
    uintptr_t nextWindow = kFirstWindowHandle;
    UINT_PTR nextThreadTimer = kFirstThreadTimerId;
    bool testClock = false;
    uint64_t testNow = 0;
    // Copied under the lock and called outside it, so replacing the hook does not pull it away
    // from a thread that is running it.
    std::shared_ptr<const PreTranslateHook> processHook;
};

// Never destroyed: threads may end after static destructors ran.
Globals &g()
{
    static Globals *globals = new Globals;
    return *globals;
}

std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;
thread_local bool t_ended = false; // the thread's queue was taken down
thread_local PreTranslateHook t_hook;

void teardown(const std::shared_ptr<Queue> &q);

// Its destructor runs when the thread ends and takes the queue down with all windows the thread
// still owns.
struct ThreadSlot {
    std::shared_ptr<Queue> queue;
    ~ThreadSlot()
    {
        // Set before the teardown, since objects released there may still try to remove a wake
        // handler.
        t_ended = true;
        if (queue)
            teardown(queue);
    }
};
thread_local ThreadSlot t_slot;

DWORD threadId()
{
    // Ids count up from 1 and are given on first request, so 0 can stand for "no thread".
    if (t_threadId == 0)
        t_threadId = g_nextThreadId.fetch_add(1);
    return t_threadId;
}

uint64_t nowLocked()
{
    return g().testClock ? g().testNow : realMs();
}

// The calling thread's queue, created on first use. Global lock held.
std::shared_ptr<Queue> currentLocked()
{
    if (!t_slot.queue) {
        t_slot.queue = std::make_shared<Queue>(threadId());
        t_slot.queue->lastRead = nowLocked();
        g().queues[t_slot.queue->threadId] = t_slot.queue;
    }
    return t_slot.queue;
}

std::shared_ptr<Window> findLocked(HWND hwnd)
{
    auto it = g().windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == g().windows.end() ? nullptr : it->second;
}

void callWake(const std::shared_ptr<WakeSlot> &slot)
{
    if (!slot)
        return;
    std::lock_guard<std::recursive_mutex> l(slot->m);
    if (slot->fn)
        slot->fn();
}

// Called with the global lock held, which makes state and result visible together. A thread's
// nested sends share one condition, so each wait checks its own message again after waking.
void finishSent(Sent &s, Sent::State state, LRESULT result)
{
    s.state = state;
    s.result = result;
    if (s.sender)
        s.sender->cv.notify_all();
}

// Something arrives in q: the owner's wait ends, its hung clock starts.
void arrivedLocked(Queue &q)
{
    // Must run before the item is added: only a queue that is still empty restarts the clock, so
    // an unread backlog keeps ageing.
    if (q.posted.empty() && q.incoming.empty())
        q.lastRead = nowLocked();
}

bool hungLocked(const Queue &q)
{
    // Last read at 1000 with something waiting: at 6000 the queue is not yet hung, at 6001 it is.
    // The test for now > lastRead keeps the unsigned difference from wrapping.
    uint64_t now = nowLocked();
    return q.readers == 0 && !(q.posted.empty() && q.incoming.empty()) && now > q.lastRead &&
           now - q.lastRead > kHungMs;
}

// Removes what a window left in its owner's queue. Global lock held.
void dropWindowLocked(Window &w)
{
    Queue &q = *w.owner;
    std::erase_if(q.posted, [&](const MSG &m) { return m.hwnd == w.handle; });
    std::erase_if(q.timers, [&](const Timer &t) { return t.hwnd == w.handle; });
    std::erase_if(q.incoming, [&](const std::shared_ptr<Sent> &s) {
        if (s->hwnd != w.handle)
            return false;
        // Wakes the sender, which would otherwise wait for a window that no longer exists. A
        // message already running has left this list and is not affected.
        finishSent(*s, Sent::State::Failed, 0);
        return true;
    });
    g().windows.erase(reinterpret_cast<uintptr_t>(w.handle));
}

void teardown(const std::shared_ptr<Queue> &q)
{
    // Holds the last references, so procedures and what they captured are destroyed without the
    // lock; their destructors may call back into this layer.
    std::vector<std::shared_ptr<Window>> gone; // released outside the lock
    {
        std::lock_guard<std::mutex> l(g().m);
        // Threads that still hold a pointer to the queue see this and give up.
        q->alive = false;
        g().queues.erase(q->threadId);
        // Collected first, because dropWindowLocked erases from the map walked here.
        for (auto &[key, w] : g().windows)
            if (w->owner == q)
                gone.push_back(w);
        for (auto &w : gone)
            dropWindowLocked(*w);
        for (auto &s : q->incoming)
            finishSent(*s, Sent::State::Failed, 0);
        q->incoming.clear();
        q->posted.clear();
        q->timers.clear();
    }
    // Waits for a handler running on another thread. Taken only after the global lock is free: a
    // handler runs under this lock and may want the global one, so nesting them the other way
    // round could deadlock.
    std::lock_guard<std::recursive_mutex> l(q->wake->m);
    q->wake->fn = nullptr;
}

// Serves one incoming sent message; drops the lock while the procedure runs.
void serveSentLocked(std::unique_lock<std::mutex> &l, Queue &q)
{
    std::shared_ptr<Sent> s = q.incoming.front();
    // Removed before the procedure runs, so a nested look at the queue does not serve it twice.
    q.incoming.pop_front();
    std::shared_ptr<Window> w = findLocked(s->hwnd);
    if (!w || w->owner.get() != &q) {
        finishSent(*s, Sent::State::Failed, 0);
        return;
    }
    s->state = Sent::State::Running;
    l.unlock();
    LRESULT r = w->proc(s->hwnd, s->message, s->wParam, s->lParam);
    // Dropped before locking again: if this is the last reference, the procedure's destructor may
    // need the global lock.
    w.reset();
    l.lock();
    finishSent(*s, Sent::State::Done, r);
}

std::size_t serveAllSentLocked(std::unique_lock<std::mutex> &l, Queue &q)
{
    std::size_t n = 0;
    // Checked anew each time, so messages that arrive while another is served are served too.
    while (!q.incoming.empty()) {
        serveSentLocked(l, q);
        ++n;
    }
    return n;
}

// Null matches everything, HWND_THREAD_ONLY only messages without a window.
bool windowMatches(HWND filter, HWND hwnd)
{
    if (filter == nullptr)
        return true;
    if (filter == HWND_THREAD_ONLY)
        return hwnd == nullptr;
    return hwnd == filter;
}

bool rangeMatches(UINT lo, UINT hi, UINT message)
{
    // Both bounds zero means no range; otherwise both ends are included.
    return (lo == 0 && hi == 0) || (message >= lo && message <= hi);
}

struct Filter {
    HWND hwnd = nullptr;
    UINT lo = 0;
    UINT hi = 0;
};

enum class Found { Nothing, Message, Quit };

// Serves sent messages, then looks for a posted message, WM_QUIT and a timer
// due by `horizon`, in that order. Global lock held (dropped while serving).
Found peekLocked(std::unique_lock<std::mutex> &l, Queue &q, const Filter &f, bool remove, uint64_t horizon,
                 MSG *out, std::size_t *sentServed)
{
    // Sent messages are served whatever the filter says.
    std::size_t n = serveAllSentLocked(l, q);
    if (sentServed)
        *sentServed += n;
    // Looking counts as reading, even when nothing matches, and restarts the hung clock.
    q.lastRead = nowLocked();
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (windowMatches(f.hwnd, it->hwnd) && rangeMatches(f.lo, f.hi, it->message)) {
            *out = *it;
            if (remove)
                q.posted.erase(it);
            return Found::Message;
        }
    }
    // The filter does not apply to WM_QUIT. A look without removal leaves the flag for the next
    // one.
    if (q.quit) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, static_cast<DWORD>(nowLocked())};
        if (remove)
            q.quit = false;
        return Found::Quit;
    }
    // Among the matching timers the one due earliest wins, so a short interval cannot starve the
    // others.
    Timer *best = nullptr;
    for (Timer &t : q.timers) {
        if (t.due <= horizon && windowMatches(f.hwnd, t.hwnd) && rangeMatches(f.lo, f.hi, WM_TIMER) &&
            (best == nullptr || t.due < best->due))
            best = &t;
    }
    if (best) {
        uint64_t now = nowLocked();
        *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc),
                   static_cast<DWORD>(now)};
        // Counted from now, not from the old due time: a 100 ms timer due at 1000 and read at 1350
        // is next due at 1450, and the missed ticks become one. Without removal it stays due.
        if (remove)
            best->due = now + best->interval;
        return Found::Message;
    }
    return Found::Nothing;
}

bool readableLocked(const Queue &q)
{
    if (!q.incoming.empty() || !q.posted.empty() || q.quit)
        return true;
    uint64_t now = nowLocked();
    return std::any_of(q.timers.begin(), q.timers.end(), [&](const Timer &t) { return t.due <= now; });
}

// Waits for the queue's condition, but not past the next real-clock timer
// or the deadline. Returns false when the deadline passed.
bool waitLocked(std::unique_lock<std::mutex> &l, Queue &q, std::optional<SteadyClock::time_point> deadline)
{
    std::optional<SteadyClock::time_point> until = deadline;
    // Under the test clock timers end no wait by themselves; AdvanceTestClock wakes the queue
    // instead. The deadline runs on the real clock in both cases.
    if (!g().testClock) {
        // Only timers still to come: one already due that the caller's filter
        // leaves out must not turn the wait into a spin.
        uint64_t now = realMs();
        std::optional<uint64_t> next;
        for (const Timer &t : q.timers)
            if (t.due > now && (!next || t.due < *next))
                next = t.due;
        if (next) {
            // realMs counts from the steady clock's own epoch, so a due time converts straight
            // back to a time point.
            SteadyClock::time_point t{std::chrono::milliseconds(*next)};
            if (!until || t < *until)
                until = t;
        }
    }
    // Marks the owner as waiting here, so it is not taken for hung however long that lasts.
    ++q.readers;
    if (until)
        q.cv.wait_until(l, *until);
    else
        q.cv.wait(l);
    --q.readers;
    q.lastRead = nowLocked();
    // True does not mean that something arrived: condition variables may wake without cause, so
    // callers look again in a loop.
    return !deadline || SteadyClock::now() < *deadline;
}

// Only collects the wake slots; the caller runs the handlers once the global lock is free.
void notifyAllQueuesLocked(std::vector<std::shared_ptr<WakeSlot>> &wakes)
{
    for (auto &[id, q] : g().queues) {
        q->cv.notify_all();
        wakes.push_back(q->wake);
    }
}

// Within the owner's thread the procedure is called directly, past the queue and regardless of the
// deadline. Across threads a Sent record is queued and this thread waits until it is done, failed
// or out of time. False leaves `result` untouched.
bool sendImpl(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
              std::optional<SteadyClock::time_point> deadline, LRESULT *result)
{
    std::unique_lock<std::mutex> l(g().m);
    std::shared_ptr<Window> w = findLocked(hwnd);
    if (!w)
        return false;
    if (w->owner->threadId == threadId()) {
        l.unlock();
        LRESULT r = w->proc(hwnd, message, wParam, lParam);
        if (result)
            *result = r;
        return true;
    }
    std::shared_ptr<Queue> owner = w->owner;
    w.reset();
    // Judged once, before queueing; an owner that hangs later is only caught by the deadline.
    if (!owner->alive || ((flags & SMTO_ABORTIFHUNG) && hungLocked(*owner)))
        return false;
    // The sender needs a queue even if it never reads one: its condition is what the owner
    // signals.
    std::shared_ptr<Queue> me = currentLocked();
    auto s = std::make_shared<Sent>();
    s->hwnd = hwnd;
    s->message = message;
    s->wParam = wParam;
    s->lParam = lParam;
    s->sender = me;
    arrivedLocked(*owner);
    owner->incoming.push_back(s);
    std::shared_ptr<WakeSlot> wake = owner->wake;
    l.unlock();
    owner->cv.notify_all(); // as in postTo
    callWake(wake);
    l.lock();
    for (;;) {
        // Checked before the deadline, so a result that arrives just at the limit still counts.
        if (s->state == Sent::State::Done) {
            if (result)
                *result = s->result;
            s->sender.reset();
            return true;
        }
        if (s->state == Sent::State::Failed) {
            s->sender.reset();
            return false;
        }
        // Serving others while waiting lets two threads that send to each other both finish.
        // SMTO_BLOCK gives this up.
        if (!(flags & SMTO_BLOCK) && !me->incoming.empty()) {
            serveSentLocked(l, *me);
            continue;
        }
        if (deadline && SteadyClock::now() >= *deadline) {
            // Not started yet: withdraw it, the window never sees it. Running:
            // it finishes on its own, nobody waits for the result.
            std::erase(owner->incoming, s);
            s->sender.reset();
            return false;
        }
        if (flags & SMTO_BLOCK) {
            if (deadline)
                me->cv.wait_until(l, *deadline);
            else
                me->cv.wait(l);
        } else {
            // Only a wait that serves incoming messages counts as reading; a thread waiting with
            // SMTO_BLOCK can be judged hung.
            ++me->readers;
            if (deadline)
                me->cv.wait_until(l, *deadline);
            else
                me->cv.wait(l);
            --me->readers;
        }
    }
}

} // namespace

DWORD GetCurrentThreadId()
{
    return threadId();
}

namespace
{

HWND createWindow(WindowProc proc, void *userData)
{
    if (!proc)
        return nullptr;
    auto w = std::make_shared<Window>();
    w->proc = std::move(proc);
    w->userData = userData;
    {
        std::lock_guard<std::mutex> l(g().m);
        w->owner = currentLocked();
        // The counter only goes up, so the handle of a destroyed window does not come to mean a
        // later one.
        w->handle = reinterpret_cast<HWND>(g().nextWindow++);
        g().windows[reinterpret_cast<uintptr_t>(w->handle)] = w;
    }
    // The window is already in the map, so the procedure can use its handle during WM_CREATE.
    // Returning -1 refuses the creation.
    if (w->proc(w->handle, WM_CREATE, 0, 0) == -1) {
        std::lock_guard<std::mutex> l(g().m);
        // The procedure may have destroyed the window itself before it returned.
        if (findLocked(w->handle) == w)
            dropWindowLocked(*w);
        return nullptr;
    }
    return w->handle;
}

} // namespace

HWND CreateMessageWindow(WindowProc proc)
{
    return createWindow(std::move(proc), nullptr);
}

HWND CreateMessageWindow(WNDPROC proc, void *userData)
{
    if (proc == nullptr)
        return nullptr;
    return createWindow(proc, userData);
}

BOOL DestroyWindow(HWND hwnd)
{
    // Declared outside the locked blocks, so a last reference is released after the lock.
    std::shared_ptr<Window> w;
    {
        std::lock_guard<std::mutex> l(g().m);
        w = findLocked(hwnd);
        // Only the owning thread may destroy a window, and only once.
        if (!w || w->owner->threadId != threadId() || w->destroying)
            return FALSE;
        w->destroying = true;
    }
    // Sent while the window is still registered, so the procedure can look up its user data; what
    // is left in the queue is dropped afterwards.
    w->proc(hwnd, WM_DESTROY, 0, 0);
    {
        std::lock_guard<std::mutex> l(g().m);
        dropWindowLocked(*w);
    }
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    std::lock_guard<std::mutex> l(g().m);
    return findLocked(hwnd) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD *processId)
{
    std::lock_guard<std::mutex> l(g().m);
    std::shared_ptr<Window> w = findLocked(hwnd);
    if (!w)
        return 0;
    if (processId)
        *processId = static_cast<DWORD>(::getpid());
    return w->owner->threadId;
}

void *GetWindowUserData(HWND hwnd)
{
    std::lock_guard<std::mutex> l(g().m);
    std::shared_ptr<Window> w = findLocked(hwnd);
    return w ? w->userData : nullptr;
}

BOOL SetWindowUserData(HWND hwnd, void *userData)
{
    std::lock_guard<std::mutex> l(g().m);
    std::shared_ptr<Window> w = findLocked(hwnd);
    if (!w)
        return FALSE;
    w->userData = userData;
    return TRUE;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM, LPARAM)
{
    // WM_CLOSE is the one message with a default effect; the rest just return 0.
    if (message == WM_CLOSE)
        DestroyWindow(hwnd);
    return 0;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT r = 0;
    // A failed send also gives 0; SendMessageTimeout tells the two apart.
    return sendImpl(hwnd, message, wParam, lParam, SMTO_NORMAL, std::nullopt, &r) ? r : 0;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           LRESULT *result)
{
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    return sendImpl(hwnd, message, wParam, lParam, flags, deadline, result) ? TRUE : FALSE;
}

namespace
{

// Takes the global lock held and, on success, returns with it released. On failure it stays held
// for the caller's guard to free.
BOOL postTo(Queue &q, std::unique_lock<std::mutex> &l, const MSG &m)
{
    if (!q.alive || q.posted.size() >= kMaxPosted)
        return FALSE;
    arrivedLocked(q);
    q.posted.push_back(m);
    std::shared_ptr<WakeSlot> wake = q.wake;
    l.unlock();
    // Woken once the lock is free: an owner woken while it is held would
    // at once wait for it again (q lives on: the caller holds it).
    q.cv.notify_all();
    callWake(wake);
    return TRUE;
}

} // namespace

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::unique_lock<std::mutex> l(g().m);
    std::shared_ptr<Queue> q;
    if (hwnd == nullptr) {
        // Without a window the message goes to the calling thread's own queue, created if need be.
        q = currentLocked();
    } else {
        std::shared_ptr<Window> w = findLocked(hwnd);
        if (!w)
            return FALSE;
        q = w->owner;
    }
    return postTo(*q, l, MSG{hwnd, message, wParam, lParam, static_cast<DWORD>(nowLocked())});
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::unique_lock<std::mutex> l(g().m);
    // Does not create a queue: a thread that has not used one yet cannot be posted to.
    auto it = g().queues.find(threadId);
    if (it == g().queues.end())
        return FALSE;
    std::shared_ptr<Queue> q = it->second;
    return postTo(*q, l, MSG{nullptr, message, wParam, lParam, static_cast<DWORD>(nowLocked())});
}

void PostQuitMessage(int exitCode)
{
    std::shared_ptr<WakeSlot> wake;
    {
        std::lock_guard<std::mutex> l(g().m);
        std::shared_ptr<Queue> q = currentLocked();
        q->quit = true;
        q->quitCode = exitCode;
        q->cv.notify_all();
        wake = q->wake;
    }
    callWake(wake);
}

BOOL GetMessage(MSG *msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (msg == nullptr)
        return -1;
    std::unique_lock<std::mutex> l(g().m);
    std::shared_ptr<Queue> q = currentLocked();
    for (;;) {
        // Checked in every round, as the window may be destroyed while sent messages are served or
        // during the wait. The -1 returned is non-zero, so a loop that only tests for zero would
        // go on.
        if (hwnd != nullptr && hwnd != HWND_THREAD_ONLY) {
            std::shared_ptr<Window> w = findLocked(hwnd);
            if (!w || w->owner != q)
                return -1;
        }
        switch (peekLocked(l, *q, Filter{hwnd, filterMin, filterMax}, true, nowLocked(), msg, nullptr)) {
        case Found::Message:
            return TRUE;
        case Found::Quit:
            return FALSE;
        case Found::Nothing:
            break;
        }
        waitLocked(l, *q, std::nullopt);
    }
}

BOOL PeekMessage(MSG *msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (msg == nullptr)
        return FALSE;
    std::unique_lock<std::mutex> l(g().m);
    std::shared_ptr<Queue> q = currentLocked();
    // WM_QUIT also gives TRUE here. Without PM_REMOVE the same message, or due timer, is found
    // again next time.
    Found f = peekLocked(l, *q, Filter{hwnd, filterMin, filterMax}, (removeFlags & PM_REMOVE) != 0,
                         nowLocked(), msg, nullptr);
    return f == Found::Nothing ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG *)
{
    return FALSE;
}

LRESULT DispatchMessage(const MSG *msg)
{
    if (msg == nullptr)
        return 0;
    std::unique_lock<std::mutex> l(g().m);
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // Only the procedure of a live timer of this thread is called: a
        // posted WM_TIMER cannot make us jump to an address it chose.
        std::shared_ptr<Queue> q = currentLocked();
        if (msg->hwnd != nullptr) {
            std::shared_ptr<Window> w = findLocked(msg->hwnd);
            if (!w || w->owner != q)
                return 0;
        }
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        // A timer killed or replaced with another procedure after its message was read is no
        // longer found, and its old procedure is not called.
        bool live = std::any_of(q->timers.begin(), q->timers.end(), [&](const Timer &t) {
            return t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc;
        });
        l.unlock();
        if (live)
            proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (msg->hwnd == nullptr)
        return 0;
    std::shared_ptr<Window> w = findLocked(msg->hwnd);
    // Messages for another thread's window are ignored; procedures run on the owner's thread only.
    if (!w || w->owner->threadId != threadId())
        return 0;
    l.unlock();
    return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WaitMessageTimeout(UINT timeoutMs)
{
    std::optional<SteadyClock::time_point> deadline;
    // UINT32_MAX means no deadline.
    if (timeoutMs != UINT32_MAX)
        deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> l(g().m);
    std::shared_ptr<Queue> q = currentLocked();
    for (;;) {
        if (readableLocked(*q))
            return TRUE;
        // One last look, since something may have arrived just as the time ran out.
        if (!waitLocked(l, *q, deadline))
            return readableLocked(*q) ? TRUE : FALSE;
    }
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc)
{
    // An interval of 0 becomes 10 ms.
    uint64_t interval = std::clamp<uint64_t>(ms, kMinTimerMs, kMaxTimerMs);
    UINT_PTR ret = 0;
    std::shared_ptr<WakeSlot> wake;
    {
        std::lock_guard<std::mutex> l(g().m);
        std::shared_ptr<Queue> q = currentLocked();
        if (hwnd != nullptr) {
            std::shared_ptr<Window> w = findLocked(hwnd);
            if (!w || w->owner != q)
                return 0;
            // Zero would mean failure, so a window timer with id 0 returns 1; the timer itself
            // keeps id 0, and its messages carry that.
            ret = id == 0 ? 1 : id;
        } else {
            // For a thread timer the given id counts only if it names a live one, which is then
            // replaced. Otherwise a new id is assigned, and the caller must use the returned one.
            bool exists = id != 0 && std::any_of(q->timers.begin(), q->timers.end(), [&](const Timer &t) {
                              return t.hwnd == nullptr && t.id == id;
                          });
            if (!exists)
                id = g().nextThreadTimer++;
            ret = id;
        }
        Timer t{hwnd, id, interval, proc, nowLocked() + interval};
        // Setting an existing timer again replaces interval and procedure and starts its time
        // afresh.
        auto it = std::find_if(q->timers.begin(), q->timers.end(),
                               [&](const Timer &o) { return o.hwnd == hwnd && o.id == id; });
        if (it != q->timers.end())
            *it = t;
        else
            q->timers.push_back(t);
        q->cv.notify_all();
        wake = q->wake;
    }
    // The next due time may now be earlier than the one NextTimerDelay() gave before.
    callWake(wake);
    return ret;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    std::lock_guard<std::mutex> l(g().m);
    std::shared_ptr<Queue> q;
    if (hwnd != nullptr) {
        std::shared_ptr<Window> w = findLocked(hwnd);
        if (!w)
            return FALSE;
        // Unlike SetTimer, this also reaches timers of windows that belong to other threads.
        q = w->owner;
    } else {
        q = currentLocked();
    }
    auto n = std::erase_if(q->timers, [&](const Timer &t) { return t.hwnd == hwnd && t.id == id; });
    return n > 0 ? TRUE : FALSE;
}

void SetPreTranslateHook(HookScope scope, PreTranslateHook hook)
{
    if (scope == HookScope::Thread) {
        t_hook = std::move(hook);
        return;
    }
    // Declared before the lock guard: after the swap it holds the old hook, which is thus released
    // once the lock is free.
    std::shared_ptr<const PreTranslateHook> h;
    if (hook)
        h = std::make_shared<const PreTranslateHook>(std::move(hook));
    std::lock_guard<std::mutex> l(g().m);
    g().processHook.swap(h);
}

bool PreTranslate(MSG *msg)
{
    if (msg == nullptr || msg->message == WM_QUIT)
        return false;
    // The thread's hook goes first; the process-wide one sees only what it lets through.
    if (t_hook) {
        PreTranslateHook h = t_hook; // the hook may replace itself
        if (h(msg))
            return true;
    }
    std::shared_ptr<const PreTranslateHook> h;
    {
        std::lock_guard<std::mutex> l(g().m);
        h = g().processHook;
    }
    return h && (*h)(msg);
}

PumpResult PumpPending(std::size_t maxMessages)
{
    PumpResult r;
    std::unique_lock<std::mutex> l(g().m);
    std::shared_ptr<Queue> q = currentLocked();
    const uint64_t horizon = nowLocked(); // a timer fires at most once a call
    // `served` counts sent messages too. These are served in one go before each look, so the total
    // can exceed maxMessages.
    while (r.served < maxMessages) {
        MSG msg{};
        Found f = peekLocked(l, *q, Filter{}, true, horizon, &msg, &r.served);
        if (f == Found::Nothing)
            return r;
        if (f == Found::Quit) {
            r.quit = true;
            r.exitCode = static_cast<int>(msg.wParam);
            return r;
        }
        // Hooks and procedures may call back into this layer, so they run without the lock.
        l.unlock();
        if (!PreTranslate(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        ++r.served;
        l.lock();
    }
    // Reached only when the limit ended the loop: tells whether another call would find work by
    // the same horizon.
    r.more =
        !q->incoming.empty() || !q->posted.empty() || q->quit ||
        std::any_of(q->timers.begin(), q->timers.end(), [&](const Timer &t) { return t.due <= horizon; });
    return r;
}

void SetQueueWakeHandler(std::function<void()> wake)
{
    // Removing needs no queue; a late removal at thread end must not make one.
    if (!wake && (t_ended || !t_slot.queue))
        return;
    std::shared_ptr<WakeSlot> slot;
    {
        std::lock_guard<std::mutex> l(g().m);
        slot = currentLocked()->wake;
    }
    // Waits until a handler running on another thread has returned; after this the old one is not
    // called again.
    std::lock_guard<std::recursive_mutex> l(slot->m);
    slot->fn = std::move(wake);
}

UINT NextTimerDelay()
{
    std::lock_guard<std::mutex> l(g().m);
    std::shared_ptr<Queue> q = currentLocked();
    if (q->timers.empty())
        return UINT32_MAX;
    uint64_t due = std::min_element(q->timers.begin(), q->timers.end(), [](const Timer &a, const Timer &b) {
                       return a.due < b.due;
                   })->due;
    uint64_t now = nowLocked();
    // The cap is one below UINT32_MAX, which stands for "no timer".
    return due <= now ? 0 : static_cast<UINT>(std::min<uint64_t>(due - now, UINT32_MAX - 1));
}

uint64_t MessageClock()
{
    std::lock_guard<std::mutex> l(g().m);
    return nowLocked();
}

void UseTestClock(bool on)
{
    std::vector<std::shared_ptr<WakeSlot>> wakes;
    {
        std::lock_guard<std::mutex> l(g().m);
        if (g().testClock == on)
            return;
        uint64_t before = nowLocked();
        g().testClock = on;
        uint64_t after = nowLocked();
        // Keep each timer's remaining time across the switch.
        for (auto &[id, q] : g().queues) {
            // A timer due at 5000 when the old clock reads 4200 has 800 ms left; if the new clock
            // reads 0 it becomes due at 800. One that is overdue is due at once.
            for (Timer &t : q->timers)
                t.due = after + (t.due > before ? t.due - before : 0);
            q->lastRead = after;
        }
        notifyAllQueuesLocked(wakes);
    }
    for (auto &w : wakes)
        callWake(w);
}

void AdvanceTestClock(UINT ms)
{
    std::vector<std::shared_ptr<WakeSlot>> wakes;
    {
        std::lock_guard<std::mutex> l(g().m);
        // Test time moves on even while the real clock is in use. Waiting owners are woken to
        // compare their timers with it, and wake handlers run after the lock is released.
        g().testNow += ms;
        notifyAllQueuesLocked(wakes);
    }
    for (auto &w : wakes)
        callWake(w);
}

} // namespace port
