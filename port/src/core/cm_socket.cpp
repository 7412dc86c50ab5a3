/*
 * Wraps one non-blocking IPv4 TCP descriptor. The order of calls is create, startConnect,
 * waitConnect, then send and receive, with wait to sleep until the socket is ready. fd_ is the
 * whole state: -1 means closed, and each operation checks it first. System errors are folded into
 * a few outcomes, so a caller can tell "try later" from "peer gone" and from a real failure.
 */
#include "port/cm_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace port {

CmSocket::~CmSocket() { close(); }

bool CmSocket::create()
{
    if (fd_ >= 0)
        return false;
    // The descriptor stays local until each option is set, so a failure leaves fd_ at -1 and
    // create can be called again.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return false;
    int one = 1;
    int flags = ::fcntl(fd, F_GETFL, 0);
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0 || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool CmSocket::startConnect(const uint8_t address[4], uint16_t port)
{
    if (fd_ < 0)
        return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    std::memcpy(&sa.sin_addr.s_addr, address, 4);
    // True means connected or still under way; waitConnect tells the two apart. The address bytes
    // are copied as they stand, in network order, while the port is converted.
    if (::connect(fd_, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0)
        return true;
    return errno == EINPROGRESS || errno == EINTR;
}

bool CmSocket::waitConnect(int timeoutMs)
{
    Events ev;
    if (!wait(timeoutMs, true, ev))
        return false;
    // A failed connect can also report the socket as writable, so the pending socket error has to
    // be 0 as well.
    return ev.writable && ev.connectError == 0 && !ev.error && !ev.closed;
}

CmSocket::Io CmSocket::send(const uint8_t *data, std::size_t size, std::size_t &moved)
{
    moved = 0;
    if (fd_ < 0)
        return Io::Error;
    for (;;) {
        // One call may take less than size; moved tells how much, and the caller sends the rest.
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE that would
        // end the process.
        ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            moved = static_cast<std::size_t>(n);
            return Io::Ok;
        }
        if (n == 0)
            return Io::Closed;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return Io::WouldBlock;
        if (errno == ECONNRESET || errno == EPIPE)
            return Io::Closed;
        return Io::Error;
    }
}

CmSocket::Io CmSocket::receive(uint8_t *data, std::size_t size, std::size_t &moved)
{
    moved = 0;
    if (fd_ < 0)
        return Io::Error;
    for (;;) {
        // A result of 0 is the peer's orderly end, provided size is above 0: an empty buffer would
        // give 0 too.
        ssize_t n = ::recv(fd_, data, size, 0);
        if (n > 0) {
            moved = static_cast<std::size_t>(n);
            return Io::Ok;
        }
        if (n == 0)
            return Io::Closed;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return Io::WouldBlock;
        if (errno == ECONNRESET)
            return Io::Closed;
        return Io::Error;
    }
}

bool CmSocket::wait(int timeoutMs, bool forWrite, Events &events)
{
    events = Events{};
    if (fd_ < 0)
        return false;
    pollfd p{fd_, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
    int r;
    do {
        // A negative timeout would make poll wait forever, so it becomes 0, a mere look. A signal
        // restarts the wait with the full timeout.
        r = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r <= 0)
        return false;
    events.readable = (p.revents & POLLIN) != 0;
    events.writable = (p.revents & POLLOUT) != 0;
    events.closed = (p.revents & POLLHUP) != 0;
    if (p.revents & (POLLERR | POLLNVAL)) {
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err == ECONNRESET || err == EPIPE)
            events.closed = true;
        else
            events.error = true;
        // -1 marks a failure for which the socket holds no error code, so connectError is never 0
        // on this path.
        events.connectError = err != 0 ? err : -1;
    } else if (forWrite) {
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) == 0)
            events.connectError = err;
    }
    return true;
}

void CmSocket::close()
{
    if (fd_ < 0)
        return;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // Makes a second close, such as the destructor's, do nothing.
    fd_ = -1;
}

} // namespace port
