// The manager's notification hub: receivers registered as (callback, user
// value) get every event synchronously on the raising thread; a 100 ms
// thread timer raises the tick event 10011 every fifth tick while connected;
// a separate busy-interval list (one thread only).
//
// Locking. The receiver list is guarded by one mutex, held only while the
// list is read or changed, never while a callback runs. Each delivery takes
// a ticket and copies the list; the running tickets are kept in a set.
// RemoveEventReceiver from a thread that is not delivering waits (condition
// variable) until every delivery that started before the removal, and so may
// still call the removed receiver, has ended; deliveries that start later
// cannot see it, so the wait ends even while events keep coming. A thread
// inside a delivery (a callback) never waits: it may add or remove any
// receiver, itself included; the change applies from the next event on.
// Every lock is released in the scope, and thus on the thread, that took it.
#pragma once

#include "CQvSubMng.h"
#include "QvEvents.h"

#include "port/handles.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <set>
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
    class Delivery;
    static void TimerProc(HWND, UINT, UINT_PTR id, DWORD);
    void OnTimer(UINT_PTR id);
    bool DeliveringOnThisThread() const;
    // Calls every receiver of a snapshot; the delivery holds a ticket.
    void Deliver(DWORD eventId, void *parameter);

    std::mutex m_lock; // the receiver list, the tickets
    std::condition_variable m_delivered;
    std::vector<CQvEvEventReceiverFunction> m_receivers;
    std::set<uint64_t> m_running; // tickets of the deliveries in progress
    uint64_t m_nextTicket = 1;

    std::list<CQvEvEventReceiverFunctionBusyInterval> m_busy; // UI thread only

    UINT_PTR m_timerId = 0; // slot 1 of the timer table
    std::atomic<int> m_countdown{kTicksPerEvent}; // the timer's thread; set from any thread
};
