#include "transport/CQvCmSocket.h"

#include "codec/Frame.h"

#include <climits>

namespace {

int WaitMs(uint32_t timeoutMs) { return timeoutMs > INT_MAX ? INT_MAX : static_cast<int>(timeoutMs); }

} // namespace

CQvCmSocket::~CQvCmSocket() { Close(); }

int CQvCmSocket::Create()
{
    port::CriticalSectionGuard g(m_lock);
    return m_socket.create() ? 1 : 0;
}

int CQvCmSocket::StartConnect(const uint8_t address[4], uint16_t port)
{
    port::CriticalSectionGuard g(m_lock);
    return m_socket.startConnect(address, port) ? 1 : 0;
}

int CQvCmSocket::WaitConnect(uint32_t timeoutMs)
{
    port::CriticalSectionGuard g(m_lock);
    return m_socket.waitConnect(WaitMs(timeoutMs)) ? 1 : 0;
}

int CQvCmSocket::Transfer(bool sending, uint8_t *buffer, std::size_t length, uint32_t timeoutMs, std::size_t &moved)
{
    using Io = port::CmSocket::Io;
    moved = 0;
    if (!m_socket.isOpen())
        return QV_CM_NOT_CONNECTED;
    while (moved < length) {
        std::size_t n = 0;
        Io io = sending ? m_socket.send(buffer + moved, length - moved, n)
                        : m_socket.receive(buffer + moved, length - moved, n);
        if (io == Io::Ok) {
            moved += n;
            continue;
        }
        if (io == Io::Closed)
            return QV_CM_CLOSED;
        if (io == Io::Error)
            return QV_CM_SOCKET_ERROR;
        port::CmSocket::Events ev;
        if (!m_socket.wait(WaitMs(timeoutMs), sending, ev))
            return QV_CM_TIMEOUT;
        if (sending ? ev.writable : (ev.readable || ev.closed))
            continue; // a hang-up with data left still lets the data be read
        return ev.closed ? QV_CM_CLOSED : QV_CM_SOCKET_ERROR;
    }
    return QV_OK;
}

int CQvCmSocket::SendAll(const void *buffer, std::size_t length, uint32_t timeoutMs, std::size_t &sent)
{
    port::CriticalSectionGuard g(m_lock);
    return Transfer(true, static_cast<uint8_t *>(const_cast<void *>(buffer)), length, timeoutMs, sent);
}

int CQvCmSocket::ReceiveAll(void *buffer, std::size_t length, uint32_t timeoutMs, std::size_t &received)
{
    port::CriticalSectionGuard g(m_lock);
    return Transfer(false, static_cast<uint8_t *>(buffer), length, timeoutMs, received);
}

int CQvCmSocket::ReceiveSome(void *buffer, std::size_t capacity, uint32_t timeoutMs, std::size_t &received)
{
    using Io = port::CmSocket::Io;
    port::CriticalSectionGuard g(m_lock);
    received = 0;
    if (!m_socket.isOpen())
        return QV_CM_NOT_CONNECTED;
    if (capacity == 0)
        return QV_OK;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Io io = m_socket.receive(static_cast<uint8_t *>(buffer), capacity, received);
        if (io == Io::Ok)
            return QV_OK;
        if (io == Io::Closed)
            return QV_CM_CLOSED;
        if (io == Io::Error)
            return QV_CM_SOCKET_ERROR;
        if (attempt == 1)
            break;
        port::CmSocket::Events ev;
        if (!m_socket.wait(WaitMs(timeoutMs), false, ev))
            return QV_CM_TIMEOUT;
    }
    return QV_CM_TIMEOUT;
}

int CQvCmSocket::IsOpen()
{
    port::CriticalSectionGuard g(m_lock);
    return m_socket.isOpen() ? 1 : 0;
}

void CQvCmSocket::Close() { CloseSocket(); }

void CQvCmSocket::CloseSocket()
{
    port::CriticalSectionGuard g(m_lock);
    m_socket.close();
}

int CQvCmSocket::WaitEvents(uint32_t timeoutMs, bool forWrite, port::CmSocket::Events &events)
{
    port::CriticalSectionGuard g(m_lock);
    return m_socket.wait(WaitMs(timeoutMs), forWrite, events) ? 1 : 0;
}
