/*
 * Runs each echo as an asynchronous task and keeps its outcome in a future until it is collected.
 * The reply event is only a flag that must be set before SendPing will start anything. All
 * connections share one pinger behind a lock, while flag, time-out and future belong to each
 * object and have no lock of their own.
 */
#include "transport/CQvCmICMP.h"

#include <array>
#include <chrono>
#include <mutex>

namespace
{

std::mutex g_pingerLock;
std::shared_ptr<port::Pinger> g_pinger;

std::shared_ptr<port::Pinger> CurrentPinger()
{
    std::lock_guard<std::mutex> g(g_pingerLock);
    return g_pinger;
}

// An echo whose pinger never comes back is given up after its time-out and this margin.
constexpr uint32_t kReplyMarginMs = 2000;

} // namespace

CQvCmICMP::~CQvCmICMP()
{
    CloseReplyEvent();
}

int CQvCmICMP::LoadIcmp()
{
    std::lock_guard<std::mutex> g(g_pingerLock);
    if (!g_pinger)
        g_pinger = port::systemPinger();
    return g_pinger ? 1 : 0;
}

void CQvCmICMP::UnloadIcmp()
{
    std::lock_guard<std::mutex> g(g_pingerLock);
    g_pinger.reset();
}

void CQvCmICMP::SetPinger(std::shared_ptr<port::Pinger> pinger)
{
    std::lock_guard<std::mutex> g(g_pingerLock);
    g_pinger = std::move(pinger);
}

int CQvCmICMP::CreateReplyEvent()
{
    if (m_hasEvent)
        return 0;
    m_hasEvent = true;
    return 1;
}

void CQvCmICMP::CloseReplyEvent()
{
    if (m_pending.valid())
        m_pending.wait_for(std::chrono::milliseconds(m_timeoutMs + kReplyMarginMs));
    m_hasEvent = false;
}

int CQvCmICMP::SendPing(const uint8_t address[4], uint32_t timeoutMs)
{
    if (!m_hasEvent)
        return 0;
    // A zero wait only asks whether the last echo has finished. A finished outcome that nobody
    // collected is replaced by the new echo.
    if (m_pending.valid() && m_pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return 0;
    std::shared_ptr<port::Pinger> pinger = CurrentPinger();
    if (!pinger)
        return 0;
    std::array<uint8_t, 4> addr{address[0], address[1], address[2], address[3]};
    m_timeoutMs = timeoutMs;
    const int waitMs = static_cast<int>(timeoutMs > 60000 ? 60000 : timeoutMs);
    // The task holds its own copy of the address and a share in the pinger, so neither the
    // caller's array nor UnloadIcmp can take them away during the echo.
    m_pending =
        std::async(std::launch::async, [pinger, addr, waitMs] { return pinger->echo(addr.data(), waitMs); });
    return 1;
}

int CQvCmICMP::WaitPingReply()
{
    if (!m_pending.valid())
        return 0;
    if (m_pending.wait_for(std::chrono::milliseconds(m_timeoutMs + kReplyMarginMs)) !=
        std::future_status::ready)
        return 0;
    // get() empties the future, so an outcome is reported once; another wait returns 0 until a new
    // echo starts.
    return m_pending.get() ? 1 : 0;
}
