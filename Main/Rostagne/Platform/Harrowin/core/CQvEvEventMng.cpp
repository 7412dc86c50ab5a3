/*
 * Delivers events to registered callbacks and produces the periodic tick. SendEvent copies the
 * receiver list and passes each entry to Invoke, which marks it as running under m_lock, calls it
 * unlocked and lets a Call object take the mark back. Remove waits on those marks through
 * m_callEnded. OnConnect starts the timer, whose ticks reach OnTimer through the static TimerProc
 * and g_timerTarget; OnDisconnect stops it before asking the receivers to leave. The busy-interval
 * list takes no lock and has to stay on its one thread.
 */
#include "CQvEvEventMng.h"

#include "CQvLog.h"

#include "port/message.h"

#include <algorithm>
#include <atomic>
#include <set>

namespace
{

// The manager the timer procedure serves.
std::atomic<CQvEvEventMng *> g_timerTarget{nullptr};

} // namespace

// The mark of one running call: set before the callback, cleared after it
// (also when it throws), and the waiting removals woken.
class CQvEvEventMng::Call
{
  public:
    // Invoke has already pushed the mark under the lock; this object only guarantees its removal.
    // It holds references, so the entry must outlive it.
    Call(CQvEvEventMng &mng, Entry &entry) : m_mng(mng), m_entry(entry) {}
    ~Call()
    {
        {
            std::lock_guard<std::mutex> guard(m_mng.m_lock);
            auto &running = m_entry.running;
            const auto it = std::find(running.begin(), running.end(), std::this_thread::get_id());
            // Only one mark is erased: after a nested call on the same thread the outer call's
            // mark remains, and removals on other threads go on waiting.
            if (it != running.end())
                running.erase(it);
        }
        // All waiters are woken because removals of different entries share this condition
        // variable, and each has to check its own entry again.
        m_mng.m_callEnded.notify_all();
    }
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

  private:
    CQvEvEventMng &m_mng;
    Entry &m_entry;
};

CQvEvEventMng::~CQvEvEventMng()
{
    if (m_timerId != 0)
        port::KillTimer(nullptr, m_timerId);
    // A failed exchange writes the value found into its first argument, hence the local copy. The
    // target is cleared only if it is still this manager, so another one connected since keeps its
    // ticks.
    CQvEvEventMng *self = this;
    g_timerTarget.compare_exchange_strong(self, nullptr);
}

int CQvEvEventMng::AddEventReceiver(QVEVENTRECEIVERPROC callback, void *userValue)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const bool present = std::any_of(m_receivers.begin(), m_receivers.end(), [&](const EntryPtr &e) {
        return e->receiver.Same(callback, userValue);
    });
    // A pair already listed is not added again, so it gets each event once and a single removal
    // ends it; the answer is 1 either way.
    if (!present)
        m_receivers.push_back(std::make_shared<Entry>(CQvEvEventReceiverFunction(callback, userValue)));
    return 1;
}

int CQvEvEventMng::RemoveEventReceiver(QVEVENTRECEIVERPROC callback, void *userValue)
{
    std::unique_lock<std::mutex> lock(m_lock);
    const auto it = std::find_if(m_receivers.begin(), m_receivers.end(),
                                 [&](const EntryPtr &e) { return e->receiver.Same(callback, userValue); });
    if (it == m_receivers.end())
        return 1;
    const EntryPtr entry = *it; // kept alive for the wait
    Remove(lock, entry);
    return 1;
}

bool CQvEvEventMng::RunningElsewhere(const Entry &entry, std::thread::id self) const
{
    return std::any_of(entry.running.begin(), entry.running.end(),
                       [&](std::thread::id t) { return t != self; });
}

// Whether `self`, waiting for the other callers of `entry`, would wait on
// itself through removals that wait already.
bool CQvEvEventMng::WaitWouldCloseACircle(const Entry &entry, std::thread::id self) const
{
    // Follows the chain from thread to awaited entry to the threads inside it; m_lock must be
    // held. Say A inside X removes Y while B inside Y waits to remove X: the search starts with B,
    // finds that it waits for X, finds A running there and returns true.
    std::vector<std::thread::id> next;
    for (std::thread::id t : entry.running)
        if (t != self)
            next.push_back(t);
    std::set<std::thread::id> seen;
    while (!next.empty()) {
        const std::thread::id t = next.back();
        next.pop_back();
        // Each thread is expanded once, so the search ends even if the chain loops among other
        // threads.
        if (!seen.insert(t).second)
            continue;
        const auto waiting = m_waiting.find(t);
        if (waiting == m_waiting.end())
            continue;
        for (std::thread::id u : waiting->second->running) {
            // A removal does not wait for its own thread's calls, so this is no link in the chain.
            if (u == t)
                continue;
            if (u == self)
                return true;
            next.push_back(u);
        }
    }
    return false;
}

void CQvEvEventMng::Remove(std::unique_lock<std::mutex> &lock, const EntryPtr &entry)
{
    // OnDisconnect passes entries from a snapshot, and the callback may have removed its own entry
    // by now. Leaving here keeps the first remover on record.
    const auto it = std::find(m_receivers.begin(), m_receivers.end(), entry);
    if (it == m_receivers.end())
        return;
    m_receivers.erase(it);
    const std::thread::id self = std::this_thread::get_id();
    // Set before the wait, which releases the lock: from then on Invoke on other threads skips the
    // entry.
    entry->removed = true;
    entry->remover = self;

    bool gaveUp = false;
    // Makes this wait visible to the circle check of other threads. The plain pointer is good
    // because the caller's EntryPtr keeps the entry alive until the erase below.
    m_waiting[self] = entry.get();
    while (RunningElsewhere(*entry, self)) {
        if (WaitWouldCloseACircle(*entry, self)) {
            gaveUp = true;
            break;
        }
        m_callEnded.wait(lock);
    }
    m_waiting.erase(self);
    if (gaveUp) {
        // Logging runs without the mutex; the caller gets the lock back released and must not rely
        // on it.
        lock.unlock();
        CQvLog::GetInstance()->DebugLog(
            "RemoveEventReceiver: removals wait on each other; this one does not wait "
            "for the receiver's running call",
            __FILE__, __LINE__);
    }
}

std::vector<CQvEvEventMng::EntryPtr> CQvEvEventMng::Snapshot()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_receivers;
}

bool CQvEvEventMng::Invoke(const EntryPtr &entry, DWORD eventId, void *parameter)
{
    {
        // Test and mark share one lock scope. Otherwise a removal could fall between them, see no
        // running call and return just before the callback starts.
        std::lock_guard<std::mutex> guard(m_lock);
        // Removed by another thread: that removal may have returned already.
        // Removed by this thread: the running delivery keeps its snapshot.
        if (entry->removed && entry->remover != std::this_thread::get_id())
            return false;
        entry->running.push_back(std::this_thread::get_id());
    }
    // Created after the scope above has ended, because its destructor locks the same non-recursive
    // mutex.
    Call call(*this, *entry);
    entry->receiver.Invoke(eventId, parameter);
    return true;
}

int CQvEvEventMng::SendEvent(DWORD eventId, void *parameter)
{
    // Callback results are ignored, and all receivers get the same parameter pointer, so one can
    // see what an earlier one wrote there.
    for (const EntryPtr &entry : Snapshot())
        Invoke(entry, eventId, parameter);
    return 1;
}

std::size_t CQvEvEventMng::GetReceiverCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_receivers.size();
}

int CQvEvEventMng::AddBusyIntervalEventReceiver(QVBUSYINTERVALPROC callback, void *userValue)
{
    const bool present =
        std::any_of(m_busy.begin(), m_busy.end(), [&](const auto &r) { return r.Same(callback, userValue); });
    if (!present)
        m_busy.emplace_back(callback, userValue);
    return 1;
}

int CQvEvEventMng::RemoveBusyIntervalEventReceiver(QVBUSYINTERVALPROC callback, void *userValue)
{
    auto it = std::find_if(m_busy.begin(), m_busy.end(),
                           [&](const auto &r) { return r.Same(callback, userValue); });
    if (it != m_busy.end())
        m_busy.erase(it);
    return 1;
}

int CQvEvEventMng::SendBusyIntervalEvent(int parameter)
{
    // A copy, so that a callback may change the list.
    std::vector<CQvEvEventReceiverFunctionBusyInterval> snapshot(m_busy.begin(), m_busy.end());
    // The number travels inside the pointer value and is narrowed back to int by the receiver, so
    // nothing is dereferenced; the event id 0 is unused.
    for (auto &r : snapshot)
        r.Invoke(0, reinterpret_cast<void *>(static_cast<intptr_t>(parameter)));
    return 1;
}

int CQvEvEventMng::OnConnect(HWND)
{
    // The target is stored before the timer starts, so the first tick finds it. A timer left from
    // an earlier connect is stopped first, since m_timerId can hold only one.
    g_timerTarget.store(this);
    if (m_timerId != 0)
        port::KillTimer(nullptr, m_timerId);
    m_countdown = kTicksPerEvent;
    m_timerId = port::SetTimer(nullptr, 1, kTimerMs, &CQvEvEventMng::TimerProc);
    return 0;
}

void CQvEvEventMng::TimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    CQvEvEventMng *target = g_timerTarget.load();
    if (target != nullptr)
        target->OnTimer(id);
}

void CQvEvEventMng::OnTimer(UINT_PTR id)
{
    // Drops a tick that arrives after its timer was stopped or replaced.
    if (m_timerId == 0 || id != m_timerId)
        return;
    // fetch_sub returns the old value, so the new one is compared: from 5 the fifth tick reaches
    // 0, about 500 ms. After AccelerateUpdateTimer stores 1, the very next tick does.
    if (m_countdown.fetch_sub(1) - 1 <= 0) {
        m_countdown.store(kTicksPerEvent);
        int32_t one = 1;
        SendEvent(QVEVENT_TICK, &one);
    }
}

int CQvEvEventMng::OnDisconnect()
{
    if (m_timerId != 0) {
        port::KillTimer(nullptr, m_timerId);
        m_timerId = 0;
    }
    // Asked from the last to the first; a receiver that leaves the flag set
    // is removed, which waits for its calls running on other threads, so no
    // plug-in code is called once this returns.
    const std::vector<EntryPtr> snapshot = Snapshot();
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        // Reset for each receiver: one that wants to stay registered must write 0 here.
        int32_t drop = 1;
        if (!Invoke(*it, QVEVENT_DISCONNECT, &drop))
            continue;
        if (drop != 0) {
            // Locked only now, because Invoke takes the same mutex itself.
            std::unique_lock<std::mutex> lock(m_lock);
            Remove(lock, *it);
        }
    }
    m_busy.clear();
    return 0;
}
