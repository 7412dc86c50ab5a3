/*
 * Runs the tick on its own thread until Stop sets the flag, wakes the wait and joins. Start and
 * Stop are for the owner's side, since a tick that called Stop would join itself.
 */
#include "CmKeepAliveTimer.h"

#include <chrono>
#include <exception>

CmKeepAliveTimer::CmKeepAliveTimer(unsigned periodMs, std::function<void()> tick)
    : m_periodMs(periodMs), m_tick(std::move(tick))
{
}

CmKeepAliveTimer::~CmKeepAliveTimer()
{
    Stop();
}

bool CmKeepAliveTimer::Start()
{
    if (m_thread.joinable())
        return true;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = false;
    }
    try {
        m_thread = std::thread([this] { Loop(); });
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

void CmKeepAliveTimer::Stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    // Cleared because the system may give the same id to a later thread, which OnTimerThread would
    // then take for the timer.
    m_threadId = std::thread::id{};
}

void CmKeepAliveTimer::Loop()
{
    m_threadId = std::this_thread::get_id();
    const auto period = std::chrono::milliseconds(m_periodMs);
    auto next = std::chrono::steady_clock::now() + period;
    std::unique_lock<std::mutex> g(m_lock);
    for (;;) {
        if (m_wake.wait_until(g, next, [this] { return m_stop; }))
            return;
        // The tick runs unlocked, so Stop can set its flag meanwhile.
        g.unlock();
        m_tick();
        g.lock();
        next += period;
        const auto now = std::chrono::steady_clock::now();
        // With a period of 1000, a tick due at 1000 that ends at 3500 makes next 2000, which is
        // past, so it becomes 4500.
        if (next < now)
            next = now + period;
    }
}
