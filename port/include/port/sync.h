// Synchronisation: critical sections, events and the single-instance lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace port
{

// A wait without time limit.
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// A recursive lock: the owning thread may enter again and leaves as often.
class CriticalSection
{
  public:
    void enter() { mutex_.lock(); }
    void leave() { mutex_.unlock(); }
    bool tryEnter() { return mutex_.try_lock(); }

  private:
    std::recursive_mutex mutex_;
};

// Holds a critical section for the lifetime of the guard.
class CriticalSectionGuard
{
  public:
    explicit CriticalSectionGuard(CriticalSection &cs) : cs_(cs) { cs_.enter(); }
    ~CriticalSectionGuard() { cs_.leave(); }
    CriticalSectionGuard(const CriticalSectionGuard &) = delete;
    CriticalSectionGuard &operator=(const CriticalSectionGuard &) = delete;

  private:
    CriticalSection &cs_;
};

enum class WaitResult { Signalled, Timeout };

// A Win32-style event. A manual-reset event stays signalled until reset and
// releases every waiter; an auto-reset event releases exactly one waiter per
// set and is reset by that release. An event must outlive its waiters.
class Event
{
  public:
    enum class Reset { Manual, Auto };

    explicit Event(Reset mode, bool initiallySignalled = false);
    ~Event();
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;

    void set();
    void reset();
    // Waits at most `timeoutMs` milliseconds (kInfinite: no limit; 0: a test).
    WaitResult wait(uint32_t timeoutMs = kInfinite);

    bool manual() const { return manual_; }

  private:
    friend struct EventWaits;
    bool manual_;
    bool signalled_;
    // The waiting threads' wake-ups, shared so that set() may wake them
    // after it has let the lock go.
    std::vector<std::shared_ptr<std::condition_variable>> waiters_;
};

// Waits until one of `events` is signalled; its index (the lowest when several
// are), or nothing after the time-out. An auto-reset event that is chosen is
// reset; the others are left alone.
std::optional<std::size_t> waitForAny(std::span<Event *const> events, uint32_t timeoutMs);
std::optional<std::size_t> waitForAny(std::initializer_list<Event *> events, uint32_t timeoutMs);

// Waits until all `events` are signalled at the same time; they are then
// taken together (auto-reset ones reset). False after the time-out, and then
// no event was taken.
bool waitForAll(std::span<Event *const> events, uint32_t timeoutMs);
bool waitForAll(std::initializer_list<Event *> events, uint32_t timeoutMs);

// Process-wide named events (manual reset): libraries of one process share
// an event by its name. An event lives while someone holds it; once the last
// holder lets it go, the name is free again.
//
// Creates the event of `name`, or gives the one that exists (its state kept,
// `initiallySignalled` then not looked at).
std::shared_ptr<Event> createNamedEvent(std::string_view name, bool initiallySignalled);
// The event of `name`; null when nobody holds one.
std::shared_ptr<Event> openNamedEvent(std::string_view name);

// A named lock held by at most one holder on the machine for the user: an
// flock on a file in the runtime folder ($XDG_RUNTIME_DIR, else a private
// folder /tmp/orvelin-<uid>). The name is encoded into the file name, so any
// name stays inside that folder and different names never share a file. The
// lock goes with the object or with the holder's process; programs that the
// holder starts do not inherit it.
class InstanceLock
{
  public:
    enum class Error { None, Busy, System };

    // Takes the lock; nothing when another holder has it (Busy) or the lock
    // file cannot be made (System, reason in `why`).
    static std::optional<InstanceLock> acquire(std::string_view name, Error *error = nullptr,
                                               std::string *why = nullptr);

    // The lock file used for `name`; empty when no runtime folder is usable.
    static std::string fileFor(std::string_view name);

    InstanceLock(InstanceLock &&other) noexcept;
    InstanceLock &operator=(InstanceLock &&other) noexcept;
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;
    ~InstanceLock();

    void release();

  private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace port
