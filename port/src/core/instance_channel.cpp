/*
 * Lets one process hand a line of text to another over a Unix stream socket and get one line back.
 * The listening side binds a path derived from the instance lock's file and serves its peers one
 * after another on a thread of its own; the asking side derives the same path, connects, writes
 * its line and reads the answer. Both use the poll-based helpers, which measure against one
 * absolute end time, so many small steps cannot add up past the limit. The destructor signals an
 * eventfd to end the thread's waits and then releases the descriptors and the socket file.
 */
#include "port/instance_channel.h"

#include "port/sync.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace port
{
namespace
{

// One budget for reading a peer's line, running the handler and writing the answer. Peers are
// served in turn, so a silent one holds up the next for at most this long.
constexpr int kPeerTimeoutMs = 2000;

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point end)
{
    // The cast drops fractions, so 0.9 ms left counts as 0. A negative number must not get out:
    // poll would take it as "wait for ever".
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool FillAddress(const std::string &path, sockaddr_un &addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // Strictly shorter than the field, so the zeroed buffer keeps a null after the path: with a
    // field of 108 bytes, 107 fit and 108 are refused.
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

// Waits for `events` on fd (and the stop descriptor when given); false on
// a time-out, an error or a stop.
bool WaitFor(int fd, short events, Clock::time_point end, int stopFd = -1)
{
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
        const int n = ::poll(fds, stopFd >= 0 ? 2 : 1, MsLeft(end));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A stop wins over data that is ready at the same time.
        if (stopFd >= 0 && (fds[1].revents & POLLIN) != 0)
            return false;
        // A hang-up or an error counts as ready, so that the caller's next recv or send reports
        // what happened.
        return (fds[0].revents & (events | POLLHUP | POLLERR)) != 0;
    }
}

// One line from fd, at most kMaxLine bytes before its line end (a peer that
// ends without one gives what it sent). Nothing on a time-out or a longer line.
std::optional<std::string> ReadLine(int fd, Clock::time_point end, int stopFd = -1)
{
    std::string line;
    for (;;) {
        if (!WaitFor(fd, POLLIN, end, stopFd))
            return std::nullopt;
        char buf[128];
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        // Being told "readable" does not guarantee data; going round again waits with the same end
        // time.
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n < 0)
            return std::nullopt;
        // The peer closed its side: "ping" without a line end still gives "ping", nothing at all
        // gives no line.
        if (n == 0)
            return line.empty() ? std::nullopt : std::optional<std::string>(line);
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == '\n') {
                // "ok\r\n" gives "ok". Bytes after the line end are dropped with the buffer, so a
                // connection carries one line each way.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return line;
            }
            // Tested before the byte is added, so a line of exactly kMaxLine bytes passes if its
            // line end comes next.
            if (line.size() == InstanceChannel::kMaxLine)
                return std::nullopt;
            line += buf[i];
        }
    }
}

// Sends first and polls only when the socket's buffer is full; a partial send moves `done` on.
// MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end the
// process.
bool WriteAll(int fd, const std::string &text, Clock::time_point end)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT, end))
            continue;
        return false;
    }
    return true;
}

} // namespace

// Lives on the heap because the thread keeps a plain pointer to it; it must outlast the thread,
// which the destructor ensures by joining.
struct InstanceChannel::State {
    std::string path;
    int listenFd = -1;
    int stopFd = -1;
    Handler handler;
    std::thread thread;

    void Run()
    {
        for (;;) {
            pollfd fds[2] = {{listenFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
            const int n = ::poll(fds, 2, -1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || (fds[1].revents & POLLIN) != 0)
                return;
            const int peer = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            // The peer may have gone between poll and accept; the next round simply waits again.
            if (peer < 0)
                continue;
            const auto end = Clock::now() + std::chrono::milliseconds(kPeerTimeoutMs);
            if (std::optional<std::string> line = ReadLine(peer, end, stopFd)) {
                const std::string answer = handler ? handler(*line) : std::string();
                // Cut to kMaxLine because the asking side's ReadLine refuses a longer line.
                // Without a handler the answer is an empty line.
                WriteAll(peer, answer.substr(0, kMaxLine) + "\n", end);
            }
            ::close(peer);
        }
    }
};

InstanceChannel::InstanceChannel(std::unique_ptr<State> state) : state_(std::move(state)) {}

InstanceChannel::~InstanceChannel()
{
    // Signal, join, then close. Closing first would leave the thread polling descriptor numbers
    // the system may already have given to something else. A handler still running is waited for.
    const std::uint64_t one = 1;
    if (::write(state_->stopFd, &one, sizeof one) < 0) {
        // The descriptor is ours and counts: a write only fails when it is
        // already signalled.
    }
    if (state_->thread.joinable())
        state_->thread.join();
    ::close(state_->listenFd);
    ::close(state_->stopFd);
    ::unlink(state_->path.c_str());
}

std::string InstanceChannel::pathFor(std::string_view name)
{
    const std::string lock = InstanceLock::fileFor(name);
    if (lock.empty())
        return std::string();
    std::string path = lock + ".raise";
    // Socket addresses hold little more than 100 bytes. A lock path of 93 bytes plus ".raise"
    // makes 99 and is kept; one of 94 makes 100 and is replaced by a hash of the lock path in the
    // temporary directory. Both processes must then see the same TMPDIR, or they derive different
    // paths.
    if (path.size() >= 100) {
        const char *tmp = std::getenv("TMPDIR");
        std::string dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        char file[64];
        std::snprintf(file, sizeof file, "/orvelin-%zx.raise", std::hash<std::string>{}(lock));
        path = dir + file;
    }
    return path;
}

std::unique_ptr<InstanceChannel> InstanceChannel::listen(std::string_view name, Handler handler,
                                                         std::string *why)
{
    auto fail = [why](const std::string &reason) -> std::unique_ptr<InstanceChannel> {
        if (why != nullptr)
            *why = reason;
        return nullptr;
    };
    const std::string path = pathFor(name);
    sockaddr_un addr;
    if (!FillAddress(path, addr))
        return fail("no usable socket path for the instance channel");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return fail(std::string("socket: ") + std::strerror(errno));
    ::unlink(path.c_str());
    // The mode is set between bind and listen: until listen() runs connections are refused, so
    // none is accepted under the looser mode the umask may give.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 ||
        ::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
        // Taken before close and unlink, which may overwrite errno.
        const std::string reason = path + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return fail(reason);
    }
    const int stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd < 0) {
        const std::string reason = std::string("eventfd: ") + std::strerror(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return fail(reason);
    }
    auto state = std::make_unique<State>();
    state->path = path;
    state->listenFd = fd;
    state->stopFd = stopFd;
    state->handler = std::move(handler);
    // Fetched before the unique_ptr is moved into the channel; the object itself stays where it
    // is.
    State *s = state.get();
    state->thread = std::thread([s] { s->Run(); });
    return std::unique_ptr<InstanceChannel>(new InstanceChannel(std::move(state)));
}

std::optional<std::string> InstanceChannel::request(std::string_view name, std::string_view request,
                                                    int timeoutMs)
{
    sockaddr_un addr;
    if (!FillAddress(pathFor(name), addr))
        return std::nullopt;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return std::nullopt;
    // Connecting, writing and reading share this end time; a negative time-out counts as zero.
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    std::optional<std::string> answer;
    int rc;
    do
        rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
    while (rc != 0 && errno == EINTR);
    bool connected = rc == 0;
    if (!connected && (errno == EINPROGRESS || errno == EAGAIN) && WaitFor(fd, POLLOUT, end)) {
        // Becoming writable only says that the attempt is over; SO_ERROR says whether it
        // succeeded.
        int err = 0;
        socklen_t len = sizeof err;
        connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
    if (connected && WriteAll(fd, std::string(request) + "\n", end))
        answer = ReadLine(fd, end);
    ::close(fd);
    return answer;
}

} // namespace port
