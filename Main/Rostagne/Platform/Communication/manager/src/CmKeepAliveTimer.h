// The keep-alive timer: a thread of its own that calls the tick once a
// period on a steady clock. Periods missed while a tick was slow are not run
// in a burst afterwards.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CmKeepAliveTimer
{
  public:
    CmKeepAliveTimer(unsigned periodMs, std::function<void()> tick);
    ~CmKeepAliveTimer();
    CmKeepAliveTimer(const CmKeepAliveTimer &) = delete;
    CmKeepAliveTimer &operator=(const CmKeepAliveTimer &) = delete;

    // True when the timer runs now (also when it ran already).
    bool Start();
    // Waits for a running tick to end.
    void Stop();
    bool Running() const { return m_thread.joinable(); }
    // True on the timer's own thread.
    bool OnTimerThread() const { return std::this_thread::get_id() == m_threadId.load(); }

  private:
    void Loop();

    const unsigned m_periodMs;
    const std::function<void()> m_tick;
    std::thread m_thread;
    std::atomic<std::thread::id> m_threadId{};
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
};
