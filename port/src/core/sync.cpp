/*
 * Provides events that threads wait on, a lock that gives a name one holder at a time, and a table
 * of events shared by name within the process. The wait functions end in EventWaits::wait, which
 * runs a ready test and a take step under one mutex; set and reset change the state under that
 * same mutex. InstanceLock turns the name into a file in a runtime folder and holds a flock on it
 * while its descriptor is open. The name table has its own mutex and stores weak pointers, so the
 * callers keep the events alive.
 */
#include "port/sync.h"

#include "port/env.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <utility>

namespace port
{

// All events share one lock: a waiter on several events checks and takes
// them together, and a set wakes the waiters registered on that event only.
struct EventWaits {
    // A local static is built on first use, so events in static objects of other files can rely on
    // it during start-up.
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }

    static bool signalled(const Event *e) { return e->signalled_; }

    // Uses up the signal of an auto-reset event and leaves a manual one set. The caller must hold
    // the shared lock, so that no other thread can take the same signal between the test and this
    // step.
    static void take(Event *e)
    {
        if (!e->manual_)
            e->signalled_ = false;
    }

    // Waits under the shared lock until `ready` holds (then calls `take`) or
    // the time-out passes.
    template <typename Ready, typename Take>
    static bool wait(std::span<Event *const> events, uint32_t timeoutMs, Ready ready, Take take)
    {
        std::unique_lock<std::mutex> lock(mutex());
        if (ready()) {
            take();
            return true;
        }
        // With no events nothing could ever wake the thread, so this returns false at once, even
        // for kInfinite.
        if (timeoutMs == 0 || events.empty())
            return false;
        // One wake-up per thread, kept by a set() that is still waking it;
        // a late wake-up of a later wait only makes it look again.
        thread_local const auto mine = std::make_shared<std::condition_variable>();
        std::condition_variable &cv = *mine;
        // Registered while the lock is held since the test above: a set() comes either before the
        // test and is seen, or after this and finds the waiter.
        for (Event *e : events)
            e->waiters_.push_back(mine);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        bool done = false;
        for (;;) {
            if (timeoutMs == kInfinite)
                cv.wait(lock);
            else if (cv.wait_until(lock, deadline) == std::cv_status::timeout) {
                // One last look, because a set() may have come in just as the time ran out;
                // without it a signalled event would be reported as a time-out.
                if (ready()) {
                    take();
                    done = true;
                }
                break;
            }
            if (ready()) {
                take();
                done = true;
                break;
            }
        }
        // The lock is held again here. An event listed twice was registered twice, and the first
        // pass removes both entries.
        for (Event *e : events)
            e->waiters_.erase(std::remove(e->waiters_.begin(), e->waiters_.end(), mine), e->waiters_.end());
        return done;
    }
};

Event::Event(Reset mode, bool initiallySignalled)
    : manual_(mode == Reset::Manual), signalled_(initiallySignalled)
{
}

Event::~Event() = default;

void Event::set()
{
    std::vector<std::shared_ptr<std::condition_variable>> woken;
    {
        std::lock_guard<std::mutex> lock(EventWaits::mutex());
        signalled_ = true;
        // The copies keep each condition variable alive even if its thread stops waiting and ends
        // before the loop below reaches it. All waiters are woken; for an auto-reset event the
        // first to get the lock takes the signal and the others go back to waiting.
        woken = waiters_;
    }
    // Outside the lock: a waiter woken inside it would at once wait for it
    // again.
    for (const auto &cv : woken)
        cv->notify_one();
}

void Event::reset()
{
    std::lock_guard<std::mutex> lock(EventWaits::mutex());
    signalled_ = false;
}

WaitResult Event::wait(uint32_t timeoutMs)
{
    Event *self = this;
    bool ok = EventWaits::wait(
        std::span<Event *const>(&self, 1), timeoutMs, [this] { return signalled_; },
        [this] { EventWaits::take(this); });
    return ok ? WaitResult::Signalled : WaitResult::Timeout;
}

// Gives the lowest signalled index and takes that event only: with events 1 and 2 both set the
// answer is 1, and event 2 stays set for a later call.
std::optional<std::size_t> waitForAny(std::span<Event *const> events, uint32_t timeoutMs)
{
    std::size_t index = 0;
    auto ready = [&] {
        for (std::size_t i = 0; i < events.size(); ++i)
            if (EventWaits::signalled(events[i])) {
                index = i;
                return true;
            }
        return false;
    };
    if (!EventWaits::wait(events, timeoutMs, ready, [&] { EventWaits::take(events[index]); }))
        return std::nullopt;
    return index;
}

std::optional<std::size_t> waitForAny(std::initializer_list<Event *> events, uint32_t timeoutMs)
{
    return waitForAny(std::span<Event *const>(events.begin(), events.size()), timeoutMs);
}

// Nothing is taken until all events are signalled at the same moment, so a time-out leaves every
// event as it was. An empty list counts as fulfilled and returns true.
bool waitForAll(std::span<Event *const> events, uint32_t timeoutMs)
{
    auto ready = [&] { return std::all_of(events.begin(), events.end(), EventWaits::signalled); };
    auto take = [&] {
        for (Event *e : events)
            EventWaits::take(e);
    };
    return EventWaits::wait(events, timeoutMs, ready, take);
}

bool waitForAll(std::initializer_list<Event *> events, uint32_t timeoutMs)
{
    return waitForAll(std::span<Event *const>(events.begin(), events.size()), timeoutMs);
}

namespace
{

// The folder for lock files; made (private to the user) when `create`.
std::string runtimeFolder(bool create, std::string *why)
{
    if (auto xdg = environment("XDG_RUNTIME_DIR")) {
        struct stat st {
        };
        if (xdg->front() == '/' && ::stat(xdg->c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return *xdg;
    }
    // Fallback when the variable names no existing absolute folder. The user id keeps the folders
    // of different users apart.
    std::string dir = "/tmp/orvelin-" + std::to_string(::getuid());
    // EEXIST is accepted here because the checks below decide whether the existing folder may be
    // used.
    if (create && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        if (why != nullptr)
            *why = dir + ": " + std::strerror(errno);
        return std::string();
    }
    struct stat st {
    };
    // lstat does not follow a link, so a link in place of the folder fails the S_ISDIR test.
    // Without `create` a missing folder still yields its path, as the caller only wants the name.
    if (::lstat(dir.c_str(), &st) != 0)
        return create ? std::string() : dir;
    // Someone else's folder, a link or an open folder is not ours to use.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        if (why != nullptr)
            *why = dir + ": not a private folder of this user";
        return std::string();
    }
    return dir;
}

// Turns any name into a single file name part: "a/b c" becomes "a%2Fb%20c". A '%' in the name is
// itself written as "%25", so two uncut names cannot give the same result.
std::string encodeName(std::string_view name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.') {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    constexpr std::size_t kLongest = 200;
    if (out.size() > kLongest) {
        // Cut, and keep long names apart by a hash of the whole name.
        uint64_t h = 1469598103934665603ull;
        for (char ch : name) {
            h ^= static_cast<unsigned char>(ch);
            h *= 1099511628211ull;
        }
        // Room for '~' and 16 hex digits: 183 + 17 = 200 at most.
        out.resize(kLongest - 17);
        // The cut may fall inside an escape. A lone '%' at the end is dropped here, and a half one
        // such as "%2" by the next test, so only whole escapes remain.
        while (!out.empty() && out.back() == '%')
            out.pop_back();
        if (out.size() >= 2 && out[out.size() - 2] == '%')
            out.resize(out.size() - 2);
        // '~' is escaped in ordinary names, so a shortened name cannot match an uncut one.
        out += '~';
        for (int shift = 60; shift >= 0; shift -= 4)
            out += hex[(h >> shift) & 15];
    }
    return out;
}

std::string lockFile(std::string_view name, bool create, std::string *why)
{
    std::string dir = runtimeFolder(create, why);
    if (dir.empty())
        return dir;
    return dir + "/orvelin-" + encodeName(name) + ".lock";
}

} // namespace

// Only works out the path and creates nothing. The result is empty when the folder is refused.
std::string InstanceLock::fileFor(std::string_view name)
{
    return lockFile(name, false, nullptr);
}

// Tries once and does not wait for the holder. Busy means that the lock is held elsewhere, System
// that the folder, the file or the lock call failed; `why` is written only on failure.
std::optional<InstanceLock> InstanceLock::acquire(std::string_view name, Error *error, std::string *why)
{
    auto fail = [&](Error e) -> std::optional<InstanceLock> {
        if (error != nullptr)
            *error = e;
        return std::nullopt;
    };
    std::string file = lockFile(name, true, why);
    if (file.empty())
        return fail(Error::System);
    // O_NOFOLLOW refuses a link in place of the lock file. O_CLOEXEC keeps a program started by
    // exec from inheriting the descriptor, which would hold the lock after this object is gone.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (why != nullptr)
            *why = file + ": " + std::strerror(errno);
        return fail(Error::System);
    }
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Read before close, which may change errno.
        bool busy = errno == EWOULDBLOCK;
        if (why != nullptr)
            *why = busy ? std::string("held by another instance") : file + ": " + std::strerror(errno);
        ::close(fd);
        return fail(busy ? Error::Busy : Error::System);
    }
    if (error != nullptr)
        *error = Error::None;
    return InstanceLock(fd);
}

InstanceLock::InstanceLock(InstanceLock &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock &InstanceLock::operator=(InstanceLock &&other) noexcept
{
    if (this != &other) {
        // The lock held so far is given up before the other one is taken over.
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock()
{
    release();
}

void InstanceLock::release()
{
    // The file stays: removing it would let a second holder lock a new file
    // while a third still waits on the old one.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

namespace
{

std::mutex &namedEventsMutex()
{
    static std::mutex m;
    return m;
}

// Access needs namedEventsMutex. std::less<> lets find take a string_view without building a
// string.
std::map<std::string, std::weak_ptr<Event>, std::less<>> &namedEvents()
{
    static std::map<std::string, std::weak_ptr<Event>, std::less<>> events;
    return events;
}

} // namespace

// A living event of that name is returned as it is, and `initiallySignalled` then has no effect.
// An expired entry is replaced by a new manual-reset event.
std::shared_ptr<Event> createNamedEvent(std::string_view name, bool initiallySignalled)
{
    std::lock_guard<std::mutex> lock(namedEventsMutex());
    auto &events = namedEvents();
    auto it = events.find(name);
    if (it != events.end()) {
        if (auto existing = it->second.lock())
            return existing;
    }
    auto event = std::make_shared<Event>(Event::Reset::Manual, initiallySignalled);
    events[std::string(name)] = event;
    return event;
}

// Gives null when the name is unknown or its last owner has gone; in the second case the dead
// entry is removed as well.
std::shared_ptr<Event> openNamedEvent(std::string_view name)
{
    std::lock_guard<std::mutex> lock(namedEventsMutex());
    auto &events = namedEvents();
    auto it = events.find(name);
    if (it == events.end())
        return nullptr;
    auto event = it->second.lock();
    if (!event)
        events.erase(it);
    return event;
}

} // namespace port
