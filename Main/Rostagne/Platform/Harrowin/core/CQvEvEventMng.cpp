#include "CQvEvEventMng.h"

#include "port/message.h"

#include <algorithm>
#include <atomic>

namespace
{

// The managers whose deliveries are running on this thread (innermost last).
thread_local std::vector<const CQvEvEventMng *> tl_delivering;

// The manager the timer procedure serves.
std::atomic<CQvEvEventMng *> g_timerTarget{nullptr};

} // namespace

// One delivery: a ticket among the running ones and a snapshot of the list.
class CQvEvEventMng::Delivery
{
  public:
    explicit Delivery(CQvEvEventMng &mng) : m_mng(mng)
    {
        {
            std::lock_guard<std::mutex> guard(mng.m_lock);
            m_ticket = mng.m_nextTicket++;
            mng.m_running.insert(m_ticket);
            m_snapshot = mng.m_receivers;
        }
        tl_delivering.push_back(&mng);
    }
    ~Delivery()
    {
        tl_delivering.pop_back();
        {
            std::lock_guard<std::mutex> guard(m_mng.m_lock);
            m_mng.m_running.erase(m_ticket);
        }
        m_mng.m_delivered.notify_all();
    }
    Delivery(const Delivery &) = delete;
    Delivery &operator=(const Delivery &) = delete;

    std::vector<CQvEvEventReceiverFunction> &Snapshot() { return m_snapshot; }

  private:
    CQvEvEventMng &m_mng;
    uint64_t m_ticket = 0;
    std::vector<CQvEvEventReceiverFunction> m_snapshot;
};

CQvEvEventMng::~CQvEvEventMng()
{
    if (m_timerId != 0)
        port::KillTimer(nullptr, m_timerId);
    CQvEvEventMng *self = this;
    g_timerTarget.compare_exchange_strong(self, nullptr);
}

bool CQvEvEventMng::DeliveringOnThisThread() const
{
    return std::find(tl_delivering.begin(), tl_delivering.end(), this) != tl_delivering.end();
}

int CQvEvEventMng::AddEventReceiver(QVEVENTRECEIVERPROC callback, void *userValue)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const bool present =
        std::any_of(m_receivers.begin(), m_receivers.end(),
                    [&](const CQvEvEventReceiverFunction &r) { return r.Same(callback, userValue); });
    if (!present)
        m_receivers.emplace_back(callback, userValue);
    return 1;
}

int CQvEvEventMng::RemoveEventReceiver(QVEVENTRECEIVERPROC callback, void *userValue)
{
    std::unique_lock<std::mutex> lock(m_lock);
    auto it = std::find_if(m_receivers.begin(), m_receivers.end(),
                           [&](const CQvEvEventReceiverFunction &r) { return r.Same(callback, userValue); });
    if (it == m_receivers.end())
        return 1;
    m_receivers.erase(it);
    if (DeliveringOnThisThread())
        return 1; // a callback never waits; its own delivery keeps its snapshot
    // Deliveries that began before now may still hold the receiver.
    const uint64_t lastStarted = m_nextTicket - 1;
    m_delivered.wait(lock, [&] { return m_running.empty() || *m_running.begin() > lastStarted; });
    return 1;
}

void CQvEvEventMng::Deliver(DWORD eventId, void *parameter)
{
    Delivery delivery(*this);
    for (CQvEvEventReceiverFunction &r : delivery.Snapshot())
        r.Invoke(eventId, parameter);
}

int CQvEvEventMng::SendEvent(DWORD eventId, void *parameter)
{
    Deliver(eventId, parameter);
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
    for (auto &r : snapshot)
        r.Invoke(0, reinterpret_cast<void *>(static_cast<intptr_t>(parameter)));
    return 1;
}

int CQvEvEventMng::OnConnect(HWND)
{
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
    if (m_timerId == 0 || id != m_timerId)
        return;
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
    {
        Delivery delivery(*this);
        auto &snapshot = delivery.Snapshot();
        for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
            int32_t drop = 1;
            it->Invoke(QVEVENT_DISCONNECT, &drop);
            if (drop != 0)
                RemoveEventReceiver(it->Callback, it->UserValue);
        }
    }
    m_busy.clear();
    return 0;
}
