/*
 * Wraps the port layer's non-blocking socket with a lock, bounded waits and the link's result
 * codes. The three transfers go through Locked, which takes the lock, clears the count, checks for
 * a socket and translates the outcome. The remaining calls take the lock themselves and reduce
 * their outcome to 1 or 0.
 */
#include "transport/CQvCmSocket.h"

#include "codec/Frame.h"

#include <climits>

namespace
{

// The port layer takes a signed time-out. Values above INT_MAX are held there, since a plain cast
// of 0xFFFFFFFF would give -1.
int WaitMs(uint32_t timeoutMs)
{
    return timeoutMs > INT_MAX ? INT_MAX : static_cast<int>(timeoutMs);
}

// The socket codes of the unit link; a would-block never leaves the core.
int Code(port::NetResult r)
{
    switch (r) {
    case port::NetResult::Ok:
        return QV_OK;
    case port::NetResult::Timeout:
        return QV_CM_TIMEOUT;
    case port::NetResult::Closed:
        return QV_CM_CLOSED;
    default:
        return QV_CM_SOCKET_ERROR;
    }
}

// Runs one transfer under the socket lock; without a socket nothing moves.
template <typename Transfer>
int Locked(port::CriticalSection &lock, const port::Socket &socket, std::size_t &moved, Transfer transfer)
{
    port::CriticalSectionGuard g(lock);
    // Cleared before the socket check, so a refused call cannot leave an old count with the
    // caller.
    moved = 0;
    if (!socket.isOpen())
        return QV_CM_NOT_CONNECTED;
    // The transfer runs while the guard is still alive, so another thread cannot close the socket
    // in the middle of it.
    return Code(transfer());
}

} // namespace

CQvCmSocket::~CQvCmSocket()
{
    Close();
}

int CQvCmSocket::Create()
{
    port::CriticalSectionGuard g(m_lock);
    // create returns false when a socket already exists, and that one stays in use.
    return m_socket.create(true) ? 1 : 0;
}

int CQvCmSocket::StartConnect(const uint8_t address[4], uint16_t port)
{
    port::CriticalSectionGuard g(m_lock);
    return m_socket.startConnect(address, port) ? 1 : 0;
}

int CQvCmSocket::WaitConnect(uint32_t timeoutMs)
{
    port::CriticalSectionGuard g(m_lock);
    return m_socket.waitConnect(WaitMs(timeoutMs)) == port::NetResult::Ok ? 1 : 0;
}

int CQvCmSocket::SendAll(const void *buffer, std::size_t length, uint32_t timeoutMs, std::size_t &sent)
{
    return Locked(m_lock, m_socket, sent, [&] {
        return m_socket.sendAll(static_cast<const uint8_t *>(buffer), length, WaitMs(timeoutMs), sent);
    });
}

int CQvCmSocket::ReceiveAll(void *buffer, std::size_t length, uint32_t timeoutMs, std::size_t &received)
{
    return Locked(m_lock, m_socket, received, [&] {
        return m_socket.receiveAll(static_cast<uint8_t *>(buffer), length, WaitMs(timeoutMs), received);
    });
}

int CQvCmSocket::ReceiveSome(void *buffer, std::size_t capacity, uint32_t timeoutMs, std::size_t &received)
{
    return Locked(m_lock, m_socket, received, [&] {
        return m_socket.receiveSome(static_cast<uint8_t *>(buffer), capacity, WaitMs(timeoutMs), received);
    });
}

int CQvCmSocket::IsOpen()
{
    port::CriticalSectionGuard g(m_lock);
    return m_socket.isOpen() ? 1 : 0;
}

void CQvCmSocket::Close()
{
    CloseSocket();
}

void CQvCmSocket::CloseSocket()
{
    // Waits for a running transfer to give up the lock, so closing can take as long as that
    // transfer's time-out.
    port::CriticalSectionGuard g(m_lock);
    m_socket.close();
}

int CQvCmSocket::WaitEvents(uint32_t timeoutMs, bool forWrite, port::NetEvents &events)
{
    port::CriticalSectionGuard g(m_lock);
    return m_socket.wait(forWrite, WaitMs(timeoutMs), &events) == port::NetResult::Ok ? 1 : 0;
}
