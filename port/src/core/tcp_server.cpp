#include "port/tcp_server.h"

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

namespace {

bool make_wake_pipe(int *read_end, int *write_end)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    *read_end = fds[0];
    *write_end = fds[1];
    return true;
}

void close_fd(int &fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Waits until `fd` is readable or the wake pipe has been written.
NetWait wait_readable(int fd, int wake, int timeout_ms)
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    for (;;) {
        int n = ::poll(fds, 2, timeout_ms);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return NetWait::Failed;
        }
        if (n == 0)
            return NetWait::TimedOut;
        if (fds[1].revents != 0)
            return NetWait::ShutDown;
        return NetWait::Ready;
    }
}

void signal_wake(int wake_write)
{
    // The pipe stays readable from now on: every later wait ends at once.
    char b = 1;
    ssize_t r = ::write(wake_write, &b, 1);
    (void)r;
}

} // namespace

TcpStream::TcpStream(int fd, int wake_read, int wake_write) : fd_(fd), wake_read_(wake_read), wake_write_(wake_write)
{
}

TcpStream::~TcpStream()
{
    close_fd(fd_);
    close_fd(wake_read_);
    close_fd(wake_write_);
}

NetWait TcpStream::read(void *buffer, std::size_t size, int timeout_ms, std::size_t *received)
{
    *received = 0;
    if (size == 0)
        return NetWait::Ready;
    NetWait w = wait_readable(fd_, wake_read_, timeout_ms);
    if (w != NetWait::Ready)
        return w;
    for (;;) {
        ssize_t n = ::recv(fd_, buffer, size, 0);
        if (n > 0) {
            *received = static_cast<std::size_t>(n);
            return NetWait::Ready;
        }
        if (n == 0)
            return NetWait::Closed;
        if (errno == EINTR)
            continue;
        last_error_ = errno;
        if (errno == ECONNRESET || errno == ECONNABORTED || errno == EPIPE || errno == ENOTCONN)
            return NetWait::Closed;
        return NetWait::Failed;
    }
}

std::size_t TcpStream::write_all(const void *data, std::size_t size)
{
    const char *p = static_cast<const char *>(data);
    std::size_t sent = 0;
    while (sent < size) {
        ssize_t n = ::send(fd_, p + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            last_error_ = errno;
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    return sent;
}

void TcpStream::shutdown()
{
    signal_wake(wake_write_);
    ::shutdown(fd_, SHUT_RDWR);
}

TcpServer::TcpServer(int fd, int wake_read, int wake_write, std::uint16_t port)
    : fd_(fd), wake_read_(wake_read), wake_write_(wake_write), port_(port)
{
}

TcpServer::~TcpServer()
{
    close_fd(fd_);
    close_fd(wake_read_);
    close_fd(wake_write_);
}

std::unique_ptr<TcpServer> TcpServer::listen(const std::string &address, std::uint16_t port, int backlog,
                                             std::string *error)
{
    auto fail = [error](const char *what) {
        if (error)
            *error = std::string(what) + ": " + std::strerror(errno);
        return nullptr;
    };
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
        if (error)
            *error = "not an IPv4 address: " + address;
        return nullptr;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail("socket");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        auto r = fail("bind");
        ::close(fd);
        return r;
    }
    if (::listen(fd, backlog) != 0) {
        auto r = fail("listen");
        ::close(fd);
        return r;
    }
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &len) != 0) {
        auto r = fail("getsockname");
        ::close(fd);
        return r;
    }
    int wr = -1, ww = -1;
    if (!make_wake_pipe(&wr, &ww)) {
        auto r = fail("pipe");
        ::close(fd);
        return r;
    }
    return std::unique_ptr<TcpServer>(new TcpServer(fd, wr, ww, ntohs(bound.sin_port)));
}

NetWait TcpServer::accept(int timeout_ms, std::unique_ptr<TcpStream> *client)
{
    client->reset();
    NetWait w = wait_readable(fd_, wake_read_, timeout_ms);
    if (w != NetWait::Ready)
        return w;
    int cfd;
    do {
        cfd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    } while (cfd < 0 && errno == EINTR);
    if (cfd < 0)
        return (errno == EAGAIN || errno == ECONNABORTED) ? NetWait::TimedOut : NetWait::Failed;
    int one = 1;
    ::setsockopt(cfd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int wr = -1, ww = -1;
    if (!make_wake_pipe(&wr, &ww)) {
        ::close(cfd);
        return NetWait::Failed;
    }
    client->reset(new TcpStream(cfd, wr, ww));
    return NetWait::Ready;
}

void TcpServer::shutdown()
{
    signal_wake(wake_write_);
}

} // namespace port
