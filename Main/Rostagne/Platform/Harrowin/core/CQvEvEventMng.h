// The manager's notification hub: receivers registered as (callback, user
// value) get every event synchronously on the raising thread; a 100 ms
// thread timer raises the tick event 10011 every fifth tick while connected;
// a separate busy-interval list (one thread only).
//
// Locking. One mutex guards the receiver list and the per-receiver call
// marks; it is never held while a callback runs. A delivery copies the list
// (its snapshot) and, around each call, marks the receiver as running on its
// thread. A removal, from any thread and also from inside a callback, takes
// the receiver out of the list, flags it removed and then waits until no
// other thread is inside that receiver's callback; deliveries on other
// threads that have not reached it yet skip it. So once RemoveEventReceiver
// returns, no other thread calls the receiver any more and its context may be
// freed. The removing thread's own running deliveries keep their snapshot:
// a callback that removes a receiver (itself included) still sees it called
// for the event being delivered, never for a later one, and never waits for
// itself. A removal whose wait would close a circle of removals waiting on
// each other (thread A inside X removes Y while B inside Y removes X) does not
// wait, and says so in the debug log; the other removal of the circle still
// waits. Removing an absent pair returns at once. Every lock is released in
// the scope, and thus on the thread, that took it.
#pragma once

#include "CQvSubMng.h"
#include "QvEvents.h"

#include "port/handles.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
typedef int (*QVEVENTRECEIVERPROC)(void *userValue, DWORD eventId, void *parameter);
typedef int (*QVBUSYINTERVALPROC)(void *userValue, int parameter);
}

class IQvEvEventReceiver
{
  public:
    virtual ~IQvEvEventReceiver() = default;
    virtual int Invoke(DWORD eventId, void *parameter) = 0;
};

class CQvEvEventReceiverFunction : public IQvEvEventReceiver
{
  public:
    CQvEvEventReceiverFunction(QVEVENTRECEIVERPROC callback, void *userValue)
        : Callback(callback), UserValue(userValue)
    {
    }
    int Invoke(DWORD eventId, void *parameter) override
    {
        return Callback != nullptr ? Callback(UserValue, eventId, parameter) : 0;
    }
    bool Same(QVEVENTRECEIVERPROC callback, void *userValue) const
    {
        return Callback == callback && UserValue == userValue;
    }

    QVEVENTRECEIVERPROC Callback;
    void *UserValue;
};

class CQvEvEventReceiverFunctionBusyInterval : public IQvEvEventReceiver
{
  public:
    CQvEvEventReceiverFunctionBusyInterval(QVBUSYINTERVALPROC callback, void *userValue)
        : Callback(callback), UserValue(userValue)
    {
    }
    int Invoke(DWORD, void *parameter) override
    {
        if (Callback != nullptr)
            Callback(UserValue, static_cast<int>(reinterpret_cast<intptr_t>(parameter)));
        return 0;
    }
    bool Same(QVBUSYINTERVALPROC callback, void *userValue) const
    {
        return Callback == callback && UserValue == userValue;
    }

    QVBUSYINTERVALPROC Callback;
    void *UserValue;
};

class CQvEvEventMng : public CQvSubMng, public IQvEventSink
{
  public:
    static constexpr UINT kTimerMs = 100;
    static constexpr int kTicksPerEvent = 5;

    CQvEvEventMng() = default;
    ~CQvEvEventMng() override;

    int AddEventReceiver(QVEVENTRECEIVERPROC callback, void *userValue);
    int RemoveEventReceiver(QVEVENTRECEIVERPROC callback, void *userValue);
    int SendEvent(DWORD eventId, void *parameter);
    void RaiseEvent(DWORD eventId, void *parameter) override { SendEvent(eventId, parameter); }

    int AddBusyIntervalEventReceiver(QVBUSYINTERVALPROC callback, void *userValue);
    int RemoveBusyIntervalEventReceiver(QVBUSYINTERVALPROC callback, void *userValue);
    int SendBusyIntervalEvent(int parameter);

    int OnConnect(HWND window) override;
    int OnDisconnect() override;

    // The next tick raises the tick event (AmIfAccelerateUpdateTimer); any
    // thread.
    void AccelerateUpdateTimer() { m_countdown.store(1); }

    std::size_t GetReceiverCount();
    std::size_t GetBusyIntervalReceiverCount() const { return m_busy.size(); }

  private:
    // One registration: the receiver, whether it was removed and by which
    // thread, and the threads inside its callback now (one entry per call, so
    // a nested call counts twice).
    struct Entry {
        explicit Entry(CQvEvEventReceiverFunction r) : receiver(r) {}
        CQvEvEventReceiverFunction receiver;
        bool removed = false;
        std::thread::id remover;
        std::vector<std::thread::id> running;
    };
    using EntryPtr = std::shared_ptr<Entry>;
    class Call;

    static void TimerProc(HWND, UINT, UINT_PTR id, DWORD);
    void OnTimer(UINT_PTR id);
    std::vector<EntryPtr> Snapshot();
    // Calls the receiver of `entry` unless another thread removed it; false
    // when it was skipped.
    bool Invoke(const EntryPtr &entry, DWORD eventId, void *parameter);
    // Takes `entry` out (when it is still listed) and waits for the other
    // threads' calls of it to end.
    void Remove(std::unique_lock<std::mutex> &lock, const EntryPtr &entry);
    bool RunningElsewhere(const Entry &entry, std::thread::id self) const;
    bool WaitWouldCloseACircle(const Entry &entry, std::thread::id self) const;

    std::mutex m_lock; // the receiver list, the entries' marks, the waiting removals
    std::condition_variable m_callEnded;
    std::vector<EntryPtr> m_receivers;
    std::map<std::thread::id, const Entry *> m_waiting; // removals waiting, by thread

    std::list<CQvEvEventReceiverFunctionBusyInterval> m_busy; // UI thread only

    UINT_PTR m_timerId = 0;                       // slot 1 of the timer table
    std::atomic<int> m_countdown{kTicksPerEvent}; // the timer's thread; set from any thread
};
