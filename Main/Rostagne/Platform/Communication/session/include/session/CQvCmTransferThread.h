// The large-data worker: one thread that carries queued transfer requests
// out one after another on their connections and reports through each
// request's callback. Requests can be cancelled while queued or running.
#pragma once

#include "port/sync.h"

#include "QvCmRecords.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

class CQvCmTransferThread
{
  public:
    CQvCmTransferThread() = default;
    virtual ~CQvCmTransferThread();
    CQvCmTransferThread(const CQvCmTransferThread &) = delete;
    CQvCmTransferThread &operator=(const CQvCmTransferThread &) = delete;

    // 1 when the worker was made (and runs, unless `suspended`), 0 otherwise.
    int Start(int suspended);
    // Queues a copy of the request; the copy is the request's handle.
    QVLARGEDATAREQUEST *Enqueue(const QVLARGEDATAREQUEST &request);
    // 0 when the request was current or queued (it reports 1306), 1003 otherwise.
    int Cancel(QVLARGEDATAREQUEST *request);
    // 1 when the worker runs now.
    int Resume();
    void Stop();

    // Clears the current request when it is `request` (the final report).
    void Finished(QVLARGEDATAREQUEST *request);
    bool IsWorkerThread() const { return std::this_thread::get_id() == m_threadId.load(); }
    // True for a running request that Stop has taken off: it reports nothing more.
    bool IsMuted(const QVLARGEDATAREQUEST *request) const
    {
        return request != nullptr && m_muted.load() == request;
    }

  protected:
    virtual void Run();

  private:
    std::thread m_thread;
    std::atomic<std::thread::id> m_threadId{};
    port::Event m_work{port::Event::Reset::Manual};
    port::Event m_cancel{port::Event::Reset::Manual};
    port::Event m_quit{port::Event::Reset::Auto};
    port::Event m_resumed{port::Event::Reset::Manual};
    std::deque<QVLARGEDATAREQUEST *> m_queue;
    std::atomic<QVLARGEDATAREQUEST *> m_current{nullptr};
    std::atomic<QVLARGEDATAREQUEST *> m_muted{nullptr};
    std::recursive_mutex m_queueLock;
};
