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
        return cmframe::kNotConnected;
    while (moved < length) {
        std::size_t n = 0;
        Io io = sending ? m_socket.send(buffer + moved, length - moved, n)
                        : m_socket.receive(buffer + moved, length - moved, n);
        if (io == Io::Ok) {
            moved += n;
            continue;
        }
        if (io == Io::Closed)
            return cmframe::kClosed;
        if (io == Io::Error)
            return cmframe::kSocketError;
        port::CmSocket::Events ev;
        if (!m_socket.wait(WaitMs(timeoutMs), sending, ev))
            return cmframe::kTimeout;
        if (sending ? ev.writable : (ev.readable || ev.closed))
            continue; // a hang-up with data left still lets the data be read
        return ev.closed ? cmframe::kClosed : cmframe::kSocketError;
    }
    return cmframe::kOk;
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
        return cmframe::kNotConnected;
    if (capacity == 0)
        return cmframe::kOk;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Io io = m_socket.receive(static_cast<uint8_t *>(buffer), capacity, received);
        if (io == Io::Ok)
            return cmframe::kOk;
        if (io == Io::Closed)
            return cmframe::kClosed;
        if (io == Io::Error)
            return cmframe::kSocketError;
        if (attempt == 1)
            break;
        port::CmSocket::Events ev;
        if (!m_socket.wait(WaitMs(timeoutMs), false, ev))
            return cmframe::kTimeout;
    }
    return cmframe::kTimeout;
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
