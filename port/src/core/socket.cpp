/*
 * Wraps a non-blocking IPv4 TCP descriptor and builds timed, interruptible operations on it. A
 * client calls create, startConnect and waitConnect in that order; a server calls listen once and
 * then accept, which hands out connected sockets. Transfers try send or recv first and go to poll,
 * inside wait, only when the kernel reports that the call would block. A WakeUp passed along joins
 * that poll, so another thread can end the wait with ShutDown. A negative time-out means no limit;
 * 0 means look without sleeping.
 */
#include "port/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace port
{

namespace
{

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline (never below 0); -1 without one.
int msLeft(bool limited, Clock::time_point deadline)
{
    if (!limited)
        return -1;
    // The cast cuts fractions: with 0.6 ms left this gives 0, and poll then looks once without
    // sleeping.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// A negative time-out gives the present moment; callers pair the result with a `limited` flag and
// ignore it in that case.
Clock::time_point deadlineAfter(int timeoutMs)
{
    return Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
}

bool isWouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

const char *toString(NetResult r)
{
    switch (r) {
    case NetResult::Ok:
        return "ok";
    case NetResult::WouldBlock:
        return "would block";
    case NetResult::Timeout:
        return "time-out";
    case NetResult::Closed:
        return "closed by peer";
    case NetResult::Error:
        return "socket error";
    case NetResult::Refused:
        return "no connection";
    case NetResult::ShutDown:
        return "shut down";
    }
    // Reached only by a value outside the enumerators. Without a default label, compilers can warn
    // when a new enumerator has no case.
    return "?";
}

WakeUp::WakeUp() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeUp::~WakeUp()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Once signalled, each later wait given this WakeUp returns ShutDown at once, so it serves for
// ending work, not for repeated notices.
void WakeUp::signal()
{
    // The counter is never read back: the descriptor stays readable.
    const uint64_t one = 1;
    ssize_t r = ::write(fd_, &one, sizeof one);
    (void)r;
}

Socket::~Socket()
{
    close();
}

// The source is left with -1, so its destructor closes nothing and the descriptor keeps a single
// owner.
Socket::Socket(Socket &&other) noexcept
    : fd_(other.fd_), localPort_(other.localPort_), lastError_(other.lastError_.load())
{
    other.fd_ = -1;
    other.localPort_ = 0;
}

Socket &Socket::operator=(Socket &&other) noexcept
{
    if (this != &other) {
        // The descriptor held so far must be closed before it is overwritten, or it would leak.
        // The self-check above keeps this from closing the very socket being moved.
        close();
        fd_ = other.fd_;
        localPort_ = other.localPort_;
        lastError_.store(other.lastError_.load());
        other.fd_ = -1;
        other.localPort_ = 0;
    }
    return *this;
}

// Records the errno value for lastError_ and passes the result through, so that a caller can do
// both in one return statement.
NetResult Socket::failed(int error, NetResult result)
{
    lastError_.store(error);
    return result;
}

bool Socket::create(bool noDelay)
{
    // An open socket is refused here, not replaced; listen, by contrast, closes the old one first.
    if (fd_ >= 0)
        return false;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0)
        return false;
    int one = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        (noDelay && ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0)) {
        ::close(fd);
        return false;
    }
    // fd_ is set only after the options have been applied, so a failed create leaves the object
    // closed.
    fd_ = fd;
    return true;
}

bool Socket::startConnect(const uint8_t address[4], uint16_t port)
{
    if (fd_ < 0)
        return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    std::memcpy(&sa.sin_addr.s_addr, address, 4);
    if (::connect(fd_, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0)
        return true;
    // On a non-blocking socket both codes mean that the connection attempt goes on in the
    // background. True therefore says "started", and waitConnect must tell the outcome.
    return errno == EINPROGRESS || errno == EINTR;
}

NetResult Socket::waitConnect(int timeoutMs, const WakeUp *wake)
{
    NetEvents ev;
    const NetResult r = wait(true, timeoutMs, &ev, wake);
    if (r == NetResult::Timeout || r == NetResult::ShutDown)
        return r;
    // These flags have to be checked before SO_ERROR is read below: wait may already have read
    // that option, which clears the pending error, and a second read would then give 0.
    if (r != NetResult::Ok || !ev.writable || ev.error || ev.closed)
        return NetResult::Refused;
    int err = 0;
    socklen_t len = sizeof err;
    // Being writable does not prove success, as a failed attempt also ends the wait; an SO_ERROR
    // of 0 does.
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
        return NetResult::Refused;
    return NetResult::Ok;
}

bool Socket::listen(const std::string &address, uint16_t port, int backlog, std::string *error)
{
    close();
    // The text is built before the descriptor is closed, because close may change errno.
    auto fail = [error](const char *what, int fd) {
        if (error)
            *error = std::string(what) + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    };
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
        if (error)
            *error = "not an IPv4 address: " + address;
        return false;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return fail("socket", fd);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0)
        return fail("bind", fd);
    if (::listen(fd, backlog) != 0)
        return fail("listen", fd);
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    // With port 0 the kernel picks a free port at bind, so the real number is read back for
    // localPort().
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &len) != 0)
        return fail("getsockname", fd);
    fd_ = fd;
    localPort_ = ntohs(bound.sin_port);
    return true;
}

uint16_t Socket::localPort() const
{
    return localPort_;
}

// Asks the kernel on each call, since accept does not collect the address. `out` stays untouched
// when this returns false.
bool Socket::peerAddress(uint8_t out[4]) const
{
    if (fd_ < 0)
        return false;
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    if (::getpeername(fd_, reinterpret_cast<sockaddr *>(&peer), &len) != 0 || peer.sin_family != AF_INET)
        return false;
    std::memcpy(out, &peer.sin_addr.s_addr, 4);
    return true;
}

NetResult Socket::accept(Socket &client, int timeoutMs, const WakeUp *wake)
{
    // Closing first means that after any failure below the caller holds an empty client, not the
    // previous connection.
    client.close();
    if (fd_ < 0)
        return NetResult::Error;
    // Takes a queued client at once if there is one, otherwise waits once and tries again. Tries
    // cut short by a signal do not use up that one wait.
    for (bool waited = false;;) {
        int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // Moving from the temporary hands over the descriptor; the temporary then holds -1 and
            // its destructor does nothing.
            client = Socket(fd);
            return NetResult::Ok;
        }
        if (errno == EINTR)
            continue;
        // A client that went before it was taken counts as none.
        if (!isWouldBlock(errno) && errno != ECONNABORTED)
            return failed(errno, NetResult::Error);
        if (waited)
            return NetResult::Timeout;
        const NetResult w = wait(false, timeoutMs, nullptr, wake);
        if (w != NetResult::Ok)
            return w;
        waited = true;
    }
}

NetResult Socket::moveOnce(bool sending, uint8_t *data, std::size_t size, std::size_t &moved)
{
    moved = 0;
    if (fd_ < 0)
        return NetResult::Error;
    // Needed because recv with size 0 returns 0, which would be taken for a closed connection
    // below.
    if (size == 0)
        return NetResult::Ok;
    for (;;) {
        // MSG_NOSIGNAL makes a send to a gone peer fail with EPIPE; otherwise SIGPIPE would by
        // default end the process.
        ssize_t n = sending ? ::send(fd_, data, size, MSG_NOSIGNAL) : ::recv(fd_, data, size, 0);
        if (n > 0) {
            moved = static_cast<std::size_t>(n);
            return NetResult::Ok;
        }
        if (n == 0)
            return NetResult::Closed;
        if (errno == EINTR)
            continue;
        if (isWouldBlock(errno))
            return NetResult::WouldBlock;
        // A reset or broken pipe is reported as Closed, like an orderly end, but leaves its errno
        // in lastError_; the orderly end above does not.
        if (errno == ECONNRESET || (sending && errno == EPIPE))
            return failed(errno, NetResult::Closed);
        return failed(errno, NetResult::Error);
    }
}

// send() only reads the buffer it is given: the casts of the send side are safe.
NetResult Socket::sendOnce(const uint8_t *data, std::size_t size, std::size_t &moved)
{
    return moveOnce(true, const_cast<uint8_t *>(data), size, moved);
}

NetResult Socket::receiveOnce(uint8_t *data, std::size_t size, std::size_t &moved)
{
    return moveOnce(false, data, size, moved);
}

// Sleeps until the socket is ready, the time runs out or the WakeUp fires. Ok only says that poll
// saw something on the socket: the caller must look at `events` or try the operation to learn
// what. `events` is cleared first, so its flags are false on every other result.
NetResult Socket::wait(bool forWrite, int timeoutMs, NetEvents *events, const WakeUp *wake)
{
    if (events)
        *events = NetEvents{};
    if (fd_ < 0)
        return NetResult::Error;
    // poll passes over a negative descriptor: without a WakeUp only the socket counts.
    pollfd fds[2] = {{fd_, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0},
                     {wake != nullptr ? wake->fd_ : -1, POLLIN, 0}};
    const bool limited = timeoutMs >= 0;
    const auto deadline = deadlineAfter(timeoutMs);
    int r;
    // A signal restarts poll with the remaining time only: 100 ms interrupted after 30 goes on
    // with about 70, so repeated signals cannot stretch the wait.
    for (int left = limited ? timeoutMs : -1;; left = msLeft(limited, deadline)) {
        r = ::poll(fds, 2, left);
        if (r >= 0 || errno != EINTR)
            break;
    }
    if (r < 0)
        return failed(errno, NetResult::Error);
    if (r == 0)
        return NetResult::Timeout;
    // Checked before the socket, so ShutDown wins when both are ready at once.
    if (fds[1].revents != 0)
        return NetResult::ShutDown;
    const short seen = fds[0].revents;
    if (events) {
        events->readable = (seen & POLLIN) != 0;
        events->writable = (seen & POLLOUT) != 0;
        events->closed = (seen & POLLHUP) != 0;
        if (seen & (POLLERR | POLLNVAL)) {
            int err = 0;
            // Reading SO_ERROR also clears it, so the cause has to be turned into a flag here. A
            // reset or broken pipe sets `closed`; anything else, even 0, sets `error`.
            socklen_t len = sizeof err;
            ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err == ECONNRESET || err == EPIPE)
                events->closed = true;
            else
                events->error = true;
        }
    }
    return NetResult::Ok;
}

// Repeats moveOnce until `size` bytes have passed. On a time-out, close or error `moved` keeps the
// count so far: 300 of 1000 bytes done gives 300, and the caller can tell where the stream stands.
// The time-out applies to each wait for readiness, not to the whole transfer.
NetResult Socket::moveAll(bool sending, uint8_t *data, std::size_t size, int timeoutMs, std::size_t &moved,
                          const WakeUp *wake)
{
    moved = 0;
    if (fd_ < 0)
        return NetResult::Error;
    while (moved < size) {
        std::size_t n = 0;
        NetResult r = moveOnce(sending, data + moved, size - moved, n);
        if (r == NetResult::Ok) {
            moved += n;
            continue;
        }
        if (r != NetResult::WouldBlock)
            return r;
        NetEvents ev;
        r = wait(sending, timeoutMs, &ev, wake);
        if (r != NetResult::Ok)
            return r;
        // A hang-up with data left still lets the data be read; the next
        // attempt tells the close apart.
        if (sending ? !ev.writable : !(ev.readable || ev.closed))
            return ev.closed ? NetResult::Closed : NetResult::Error;
    }
    return NetResult::Ok;
}

NetResult Socket::sendAll(const uint8_t *data, std::size_t size, int timeoutMs, std::size_t &sent,
                          const WakeUp *wake)
{
    return moveAll(true, const_cast<uint8_t *>(data), size, timeoutMs, sent, wake);
}

NetResult Socket::receiveAll(uint8_t *data, std::size_t size, int timeoutMs, std::size_t &received,
                             const WakeUp *wake)
{
    return moveAll(false, data, size, timeoutMs, received, wake);
}

// Returns after the first bytes that arrive, at most `capacity`. One deadline covers all rounds
// here, unlike in moveAll.
NetResult Socket::receiveSome(uint8_t *data, std::size_t capacity, int timeoutMs, std::size_t &received,
                              const WakeUp *wake)
{
    received = 0;
    if (fd_ < 0)
        return NetResult::Error;
    if (capacity == 0)
        return NetResult::Ok;
    const bool limited = timeoutMs >= 0;
    const auto deadline = deadlineAfter(timeoutMs);
    for (int left = limited ? timeoutMs : -1;; left = msLeft(limited, deadline)) {
        NetResult r = receiveOnce(data, capacity, received);
        // Data, a close and an error all end the call; only WouldBlock leads to a wait. A hang-up
        // seen by that wait leads to another read, which fetches leftover bytes or reports Closed.
        if (r != NetResult::WouldBlock)
            return r;
        NetEvents ev;
        r = wait(false, left, &ev, wake);
        if (r != NetResult::Ok)
            return r;
        if (!ev.readable && !ev.closed)
            return NetResult::Error;
    }
}

// Ends traffic both ways but keeps the descriptor open, so its number cannot be reused while
// another thread is still in a call on it. Closing is left to close() or the destructor.
void Socket::shutdown()
{
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_RDWR);
}

void Socket::close()
{
    if (fd_ < 0)
        return;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // Makes a second close, or the destructor after it, return early; closing the old number again
    // could hit a descriptor opened since.
    fd_ = -1;
    localPort_ = 0;
}

bool parseIpv4(const std::string &text, uint8_t out[4])
{
    in_addr a{};
    if (::inet_pton(AF_INET, text.c_str(), &a) != 1)
        return false;
    std::memcpy(out, &a.s_addr, 4);
    return true;
}

} // namespace port
