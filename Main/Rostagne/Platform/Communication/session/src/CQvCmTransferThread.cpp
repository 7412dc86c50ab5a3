/*
 * Runs queued large data requests one after another on a worker thread. Enqueue makes a heap copy
 * whose address is the handle for Cancel; Run, Cancel or Stop deletes it. m_current names the
 * request in progress, and clearing it releases whoever waits for that transfer.
 */
#include "session/CQvCmTransferThread.h"

#include "codec/Frame.h"
#include "session/CQvCmConnection.h"

#include <algorithm>

namespace
{

uint32_t RequestedBytes(const QVLARGEDATAREQUEST &r)
{
    const bool bits = (r.dwDirection == 1 && r.dwKind == 5) || (r.dwDirection == 0 && r.dwKind == 1);
    if (!bits)
        return r.dwSize;
    return r.dwSize / 8 + (r.dwSize % 8 != 0 ? 1 : 0);
}

} // namespace

CQvCmTransferThread::~CQvCmTransferThread()
{
    Stop();
}

int CQvCmTransferThread::Start(int suspended)
{
    if (m_thread.joinable())
        return 0;
    // A quit left over from an earlier Stop would end the new thread at once.
    m_quit.reset();
    if (suspended)
        m_resumed.reset();
    else
        m_resumed.set();
    try {
        m_thread = std::thread([this] {
            m_threadId.store(std::this_thread::get_id());
            m_resumed.wait();
            Run();
        });
    } catch (...) {
        return 0;
    }
    return 1;
}

QVLARGEDATAREQUEST *CQvCmTransferThread::Enqueue(const QVLARGEDATAREQUEST &request)
{
    auto *copy = new QVLARGEDATAREQUEST(request);
    std::lock_guard<std::recursive_mutex> g(m_queueLock);
    m_queue.push_back(copy);
    m_work.set();
    return copy;
}

int CQvCmTransferThread::Cancel(QVLARGEDATAREQUEST *request)
{
    {
        std::unique_lock<std::recursive_mutex> g(m_queueLock);
        if (request != nullptr && request == m_current.load()) {
            m_cancel.set();
            // A callback runs on the worker itself, so waiting here for the transfer to end would
            // never finish.
            if (IsWorkerThread())
                return 0;
            // The queue is unlocked before the wait, so the final callback can still use it from
            // the worker.
            g.unlock();
            while (m_current.load() == request)
                std::this_thread::yield();
            return 0;
        }
        auto it = std::find(m_queue.begin(), m_queue.end(), request);
        if (it == m_queue.end())
            return QV_CM_UNKNOWN_HANDLE;
        m_queue.erase(it);
    }
    CQvCmConnection::ReportTransfer(request, QV_CM_TRANSFER_CANCELLED, request->dwSize, 0, nullptr);
    delete request;
    return 0;
}

int CQvCmTransferThread::Resume()
{
    if (!m_thread.joinable())
        return 0;
    m_resumed.set();
    return 1;
}

void CQvCmTransferThread::Finished(QVLARGEDATAREQUEST *request)
{
    QVLARGEDATAREQUEST *expected = request;
    // Clears the current request only if it is still this one, so the second call from Run does no
    // harm.
    m_current.compare_exchange_strong(expected, nullptr);
}

void CQvCmTransferThread::Run()
{
    for (;;) {
        // The quit event is listed first and returns index 0.
        auto which = port::waitForAny({&m_quit, &m_work}, port::kInfinite);
        if (!which || *which == 0)
            return;
        QVLARGEDATAREQUEST *request = nullptr;
        {
            std::lock_guard<std::recursive_mutex> g(m_queueLock);
            if (m_queue.empty()) {
                // Reset under the queue lock, so a request added at the same moment cannot lose
                // its signal.
                m_work.reset();
                continue;
            }
            request = m_queue.front();
            m_queue.pop_front();
            // The cancel event is cleared and the request made current under one lock, so a Cancel
            // for this request cannot be wiped out.
            m_cancel.reset();
            m_current.store(request);
        }
        auto *connection = reinterpret_cast<CQvCmConnection *>(request->hConnection);
        if (connection == nullptr)
            CQvCmConnection::ReportTransfer(request, QV_CM_NOT_CONNECTED, RequestedBytes(*request), 0, this);
        else if (request->dwDirection == 1)
            connection->LargeDataWrite(request, this, m_cancel);
        else
            connection->LargeDataRead(request, this, m_cancel);
        Finished(request);
        delete request;
    }
}

void CQvCmTransferThread::Stop()
{
    QVLARGEDATAREQUEST *current = m_current.load();
    if (current != nullptr) {
        // The running transfer is muted and sends no more callbacks, while the queued ones below
        // are each reported as cancelled.
        m_muted.store(current);
        m_cancel.set();
    }
    std::deque<QVLARGEDATAREQUEST *> dropped;
    {
        std::lock_guard<std::recursive_mutex> g(m_queueLock);
        dropped.swap(m_queue);
    }
    for (QVLARGEDATAREQUEST *r : dropped) {
        CQvCmConnection::ReportTransfer(r, QV_CM_TRANSFER_CANCELLED, r->dwSize, 0, nullptr);
        delete r;
    }
    if (current != nullptr && !IsWorkerThread())
        while (m_current.load() == current)
            std::this_thread::yield();
    m_muted.store(nullptr);
    if (m_thread.joinable()) {
        // A thread started suspended must be let go first, or it would never see the quit event.
        m_resumed.set();
        m_quit.set();
        // A thread cannot join itself, so a Stop from a callback detaches instead.
        if (!IsWorkerThread())
            m_thread.join();
        else
            m_thread.detach();
    }
}
