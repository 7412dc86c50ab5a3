#include "port/tcp_client.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace port
{

namespace
{

bool parseAddress(const std::string &ipv4, uint16_t port, sockaddr_in &out)
{
    out = {};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    return inet_pton(AF_INET, ipv4.c_str(), &out.sin_addr) == 1;
}

bool setNonBlocking(int fd, bool on)
{
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0;
}

// Waits for `events` on fd; Ok, Timeout or Error. Restarts after signals
// with the time that is left.
NetResult waitFor(int fd, short events, int timeoutMs)
{
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left < 0)
            left = 0;
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, static_cast<int>(left));
        if (r > 0) {
            if (p.revents & (events | POLLHUP))
                return NetResult::Ok; // readable or hung up: the read says which
            return NetResult::Error;
        }
        if (r == 0)
            return NetResult::Timeout;
        if (errno != EINTR)
            return NetResult::Error;
    }
}

} // namespace

const char *toString(NetResult r)
{
    switch (r) {
    case NetResult::Ok:
        return "ok";
    case NetResult::Timeout:
        return "time-out";
    case NetResult::Closed:
        return "closed by peer";
    case NetResult::Error:
        return "socket error";
    case NetResult::Refused:
        return "no connection";
    }
    return "?";
}

TcpClient::~TcpClient()
{
    close();
}

TcpClient::TcpClient(TcpClient &&other) noexcept : fd_(other.fd_)
{
    other.fd_ = -1;
}

TcpClient &TcpClient::operator=(TcpClient &&other) noexcept
{
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

NetResult TcpClient::connect(const std::string &ipv4, uint16_t port, int timeoutMs)
{
    close();
    sockaddr_in addr;
    if (!parseAddress(ipv4, port, addr))
        return NetResult::Refused;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return NetResult::Error;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (!setNonBlocking(fd, true)) {
        ::close(fd);
        return NetResult::Error;
    }
    NetResult result = NetResult::Ok;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS) {
            result = NetResult::Refused;
        } else {
            result = waitFor(fd, POLLOUT, timeoutMs);
            if (result == NetResult::Ok) {
                int err = 0;
                socklen_t len = sizeof err;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
                    result = NetResult::Refused;
            } else if (result == NetResult::Error) {
                result = NetResult::Refused;
            }
        }
    }
    if (result == NetResult::Ok && !setNonBlocking(fd, false))
        result = NetResult::Error;
    if (result != NetResult::Ok) {
        ::close(fd);
        return result;
    }
    fd_ = fd;
    return NetResult::Ok;
}

NetResult TcpClient::sendAll(const uint8_t *data, std::size_t size, int timeoutMs)
{
    if (fd_ < 0)
        return NetResult::Error;
    std::size_t done = 0;
    while (done < size) {
        NetResult w = waitFor(fd_, POLLOUT, timeoutMs);
        if (w != NetResult::Ok)
            return w;
        ssize_t n = ::send(fd_, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            return NetResult::Closed;
        } else if (errno == EPIPE || errno == ECONNRESET) {
            return NetResult::Closed;
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return NetResult::Error;
        }
    }
    return NetResult::Ok;
}

NetResult TcpClient::receiveSome(uint8_t *data, std::size_t capacity, int timeoutMs, std::size_t &received)
{
    received = 0;
    if (fd_ < 0)
        return NetResult::Error;
    if (capacity == 0)
        return NetResult::Ok;
    for (;;) {
        NetResult w = waitFor(fd_, POLLIN, timeoutMs);
        if (w != NetResult::Ok)
            return w;
        ssize_t n = ::recv(fd_, data, capacity, MSG_DONTWAIT);
        if (n > 0) {
            received = static_cast<std::size_t>(n);
            return NetResult::Ok;
        }
        if (n == 0 || errno == ECONNRESET)
            return NetResult::Closed;
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return NetResult::Error;
    }
}

NetResult TcpClient::receiveExact(uint8_t *data, std::size_t size, int timeoutMs)
{
    std::size_t done = 0;
    if (fd_ < 0)
        return NetResult::Error;
    while (done < size) {
        std::size_t got = 0;
        NetResult r = receiveSome(data + done, size - done, timeoutMs, got);
        if (r != NetResult::Ok)
            return r;
        done += got;
    }
    return NetResult::Ok;
}

void TcpClient::close()
{
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        fd_ = -1;
    }
}

TcpAcceptor::~TcpAcceptor()
{
    close();
}

bool TcpAcceptor::listen(const std::string &ipv4, uint16_t port)
{
    close();
    sockaddr_in addr;
    if (!parseAddress(ipv4, port, addr))
        return false;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &len) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    port_ = ntohs(bound.sin_port);
    return true;
}

NetResult TcpAcceptor::accept(TcpClient &client, int timeoutMs)
{
    if (fd_ < 0)
        return NetResult::Error;
    NetResult w = waitFor(fd_, POLLIN, timeoutMs);
    if (w != NetResult::Ok)
        return w;
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return (errno == EAGAIN || errno == EINTR) ? NetResult::Timeout : NetResult::Error;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    client = TcpClient(fd);
    return NetResult::Ok;
}

void TcpAcceptor::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        port_ = 0;
    }
}

std::vector<std::string> localIpv4Addresses()
{
    std::vector<std::string> out;
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return out;
    for (ifaddrs *p = list; p != nullptr; p = p->ifa_next) {
        if (p->ifa_addr == nullptr || p->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto *in = reinterpret_cast<const sockaddr_in *>(p->ifa_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr)
            out.emplace_back(text);
    }
    ::freeifaddrs(list);
    return out;
}

} // namespace port
