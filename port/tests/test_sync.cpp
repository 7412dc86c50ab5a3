/*
 * Checks the locks and events of port between threads, and the instance lock between processes.
 * The event tests start waiters, set events and then look at who was released and which state is
 * left; short sleeps give the waiters time to block, and long time-outs only bound a failure. The
 * instance lock tests fork children that try, hold or pass on a lock, and learn the outcome from
 * an exit code or a pipe. The same executable doubles as the program that a lock holder starts:
 * with an environment variable set it only sleeps and exits.
 */
#include "port/sync.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

using port::Event;
using port::WaitResult;
using port_test::ScopedEnv;
using port_test::ScratchDir;
using namespace std::chrono_literals;

namespace
{

// Started again as a child by the lock test: hold nothing, just live a while.
const bool kSleeper = [] {
    // Runs during static initialization, before any test can start. The 5 seconds end the child
    // even if nobody kills it, and _exit skips the exit handlers.
    if (std::getenv("ORVELIN_SYNC_TEST_SLEEPER") != nullptr) {
        ::sleep(5);
        ::_exit(0);
    }
    return false;
}();

// Polls for at least one second, 500 rounds of 2 ms, and returns as soon as the condition holds.
template <typename F> bool eventually(F f)
{
    for (int i = 0; i < 500; ++i) {
        if (f())
            return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

} // namespace

TEST(CriticalSection, IsRecursiveAndExcludesOthers)
{
    port::CriticalSection cs;
    // Needs a thread of its own, since the thread that holds the section would simply enter again.
    // The join comes before the result is read, and the thread leaves what it entered.
    auto otherCanEnter = [&] {
        bool entered = false;
        std::thread([&] {
            entered = cs.tryEnter();
            if (entered)
                cs.leave();
        }).join();
        return entered;
    };
    cs.enter();
    {
        // The second enter. The tryEnter below is a third and is undone at once; the guard's end
        // then takes the count back to one.
        port::CriticalSectionGuard again(cs);
        EXPECT_TRUE(cs.tryEnter());
        cs.leave();
        EXPECT_FALSE(otherCanEnter());
    }
    EXPECT_FALSE(otherCanEnter()) << "one leave for two enters must keep it held";
    cs.leave();
    EXPECT_TRUE(otherCanEnter());
}

TEST(Event, ManualResetReleasesEveryWaiterUntilReset)
{
    Event ev(Event::Reset::Manual);
    EXPECT_EQ(ev.wait(0), WaitResult::Timeout);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (ev.wait(10000) == WaitResult::Signalled)
                ++released;
        });
    // It does not matter whether the waiters are blocked yet: a manual event stays set, so a
    // thread that arrives late passes as well.
    ev.set();
    for (auto &t : waiters)
        t.join();
    EXPECT_EQ(released, 3);
    EXPECT_EQ(ev.wait(0), WaitResult::Signalled);
    EXPECT_EQ(ev.wait(0), WaitResult::Signalled);
    ev.reset();
    EXPECT_EQ(ev.wait(0), WaitResult::Timeout);
    EXPECT_EQ(Event(Event::Reset::Manual, true).wait(0), WaitResult::Signalled);
}

TEST(Event, AutoResetReleasesExactlyOneWaiterPerSet)
{
    Event ev(Event::Reset::Auto);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (ev.wait(10000) == WaitResult::Signalled)
                ++released;
        });
    std::this_thread::sleep_for(20ms); // let them wait
    // Each round waits for its release before the next set, because sets that meet no waiter do
    // not add up. The sleep after it gives a wrongly released second waiter time to show.
    for (int n = 1; n <= 3; ++n) {
        ev.set();
        EXPECT_TRUE(eventually([&] { return released == n; }));
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(released, n) << "one set released more than one waiter";
    }
    for (auto &t : waiters)
        t.join();
    // A set without waiters is kept for the next wait, and taken by it.
    ev.set();
    // Two sets in a row leave one signal: the first wait takes it and the second times out.
    ev.set();
    EXPECT_EQ(ev.wait(0), WaitResult::Signalled);
    EXPECT_EQ(ev.wait(0), WaitResult::Timeout);
}

TEST(Event, TimedWaitEndsAtTheTimeOutOrTheSet)
{
    Event ev(Event::Reset::Auto);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ev.wait(60), WaitResult::Timeout);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);

    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        ev.set();
    });
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(ev.wait(30000), WaitResult::Signalled);
    // 20 s is far above the 20 ms delay and below the 30 s time-out, so it shows that the set
    // ended the wait even on a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    setter.join();

    std::thread late([&] {
        std::this_thread::sleep_for(20ms);
        ev.set();
    });
    EXPECT_EQ(ev.wait(port::kInfinite), WaitResult::Signalled);
    late.join();
}

TEST(NamedEvent, SharedByNameWhileHeldAndFreedWithTheLastHolder)
{
    // Opening never creates: without a holder the name is unknown.
    EXPECT_EQ(port::openNamedEvent("test-named-a"), nullptr);
    auto created = port::createNamedEvent("test-named-a", true);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->manual());
    auto opened = port::openNamedEvent("test-named-a");
    ASSERT_EQ(opened, created);
    // A second create gives the same event with its state kept.
    opened->reset();
    auto again = port::createNamedEvent("test-named-a", true);
    EXPECT_EQ(again, created);
    EXPECT_EQ(again->wait(0), port::WaitResult::Timeout);
    // Another name is another event.
    auto other = port::createNamedEvent("test-named-b", false);
    EXPECT_NE(other, created);
    // A set on one holder releases a waiter on another thread holding it by name.
    std::thread waiter([] {
        // The thread holds the event through its own pointer, which is gone by the join. Opening
        // it after the set would do too, as the event is manual.
        auto e = port::openNamedEvent("test-named-a");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->wait(5000), port::WaitResult::Signalled);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    created->set();
    waiter.join();
    // These drop the pointers, unlike opened->reset() above, which clears the event's state. The
    // name is free only once all three are gone.
    created.reset();
    opened.reset();
    again.reset();
    EXPECT_EQ(port::openNamedEvent("test-named-a"), nullptr);
    EXPECT_NE(port::openNamedEvent("test-named-b"), nullptr);
}

TEST(Event, WaitForAnyTakesTheFirstSignalled)
{
    Event a(Event::Reset::Auto), b(Event::Reset::Auto), m(Event::Reset::Manual);
    EXPECT_EQ(port::waitForAny({&a, &b, &m}, 0), std::nullopt);
    EXPECT_EQ(port::waitForAny({&a, &b, &m}, 30), std::nullopt);
    b.set();
    m.set();
    // The result is a position in the list, and the first signalled entry wins: b at 1 comes
    // before m at 2. Taking b resets it, so the next call finds m.
    EXPECT_EQ(port::waitForAny({&a, &b, &m}, 0), 1u);
    EXPECT_EQ(port::waitForAny({&a, &b, &m}, 0), 2u) << "the auto-reset event chosen is reset";
    EXPECT_EQ(port::waitForAny({&a, &b, &m}, 0), 2u) << "manual stays set";
    m.reset();
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        a.set();
    });
    // The list is in another order here, so 1 now means a.
    EXPECT_EQ(port::waitForAny({&b, &a}, 30000), 1u);
    setter.join();
    EXPECT_EQ(a.wait(0), WaitResult::Timeout);
}

TEST(Event, WaitForAllTakesAllOrNone)
{
    Event a(Event::Reset::Auto), b(Event::Reset::Auto), m(Event::Reset::Manual);
    a.set();
    EXPECT_FALSE(port::waitForAll({&a, &b, &m}, 30));
    // a was set while b and m were not. Had the failed call taken a on the way, this wait would
    // time out.
    EXPECT_EQ(a.wait(0), WaitResult::Signalled) << "a failed wait for all took an event";
    a.set();
    m.set();
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        b.set();
    });
    EXPECT_TRUE(port::waitForAll({&a, &b, &m}, 30000));
    setter.join();
    // Success consumes both auto-reset events together, while the manual one stays set.
    EXPECT_EQ(a.wait(0), WaitResult::Timeout);
    EXPECT_EQ(b.wait(0), WaitResult::Timeout);
    EXPECT_EQ(m.wait(0), WaitResult::Signalled);
}

class InstanceLockTest : public ::testing::Test
{
  protected:
    InstanceLockTest() : runtime_("XDG_RUNTIME_DIR", dir_.path()) {}

    // Runs `f` in a child process and gives back its exit code.
    template <typename F> static int inChild(F f)
    {
        pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(f());
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child ended by a signal has no exit code and gives -1, which matches none of the codes
        // in use.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Tries the lock from another process: 0 means it was obtained, 1 that somebody holds it, 2
    // any other error. A lock obtained is given up again when the lambda returns.
    static int tryInChild(const char *name)
    {
        return inChild([name] {
            port::InstanceLock::Error e = port::InstanceLock::Error::None;
            auto lock = port::InstanceLock::acquire(name, &e);
            return lock ? 0 : (e == port::InstanceLock::Error::Busy ? 1 : 2);
        });
    }

    // Must be declared before runtime_, which is built from its path; members are constructed in
    // this order.
    ScratchDir dir_;
    ScopedEnv runtime_;
};

TEST_F(InstanceLockTest, NamesStayInTheRuntimeFolderAndApart)
{
    // Pairs that a simple mapping would merge: a/b with a_b if the slash became an underscore, a/b
    // with a%2Fb if the percent sign were not escaped, and the two long names if they were just
    // cut. Writing 300 slashes as three characters each would take 900, over the limit of 255 for
    // a file name.
    const std::string names[] = {"Selector",
                                 "../../etc/passwd",
                                 "a/b",
                                 "a_b",
                                 "a%2Fb",
                                 "Global\\Sel",
                                 "",
                                 ".",
                                 "..",
                                 std::string(1000, 'x'),
                                 std::string(1000, 'x') + "y",
                                 std::string(300, '/')};
    std::set<std::string> files;
    for (const std::string &n : names) {
        std::filesystem::path f = port::InstanceLock::fileFor(n);
        EXPECT_EQ(f.parent_path(), dir_.path()) << n;
        EXPECT_LE(f.filename().string().size(), 255u) << n;
        EXPECT_NE(f.filename(), "..");
        files.insert(f.string());
        auto lock = port::InstanceLock::acquire(n);
        EXPECT_TRUE(lock) << n;
    }
    EXPECT_EQ(files.size(), std::size(names)) << "two names share a lock file";
}

TEST_F(InstanceLockTest, SecondHolderIsRefused)
{
    // Starts as an error so that the check for None proves a successful acquire sets it.
    port::InstanceLock::Error e = port::InstanceLock::Error::System;
    auto lock = port::InstanceLock::acquire("Selector", &e);
    ASSERT_TRUE(lock);
    EXPECT_EQ(e, port::InstanceLock::Error::None);
    EXPECT_EQ(tryInChild("Selector"), 1);
    EXPECT_EQ(tryInChild("Launcher"), 0);
    std::string why;
    EXPECT_FALSE(port::InstanceLock::acquire("Selector", &e, &why));
    EXPECT_EQ(e, port::InstanceLock::Error::Busy);
    EXPECT_FALSE(why.empty());

    port::InstanceLock moved = std::move(*lock);
    // Destroys the object that was moved from, which must no longer own the lock.
    lock.reset();
    EXPECT_EQ(tryInChild("Selector"), 1) << "a move must keep the lock";
    moved.release();
    EXPECT_EQ(tryInChild("Selector"), 0);
}

TEST_F(InstanceLockTest, ReleasedWhenTheHolderDies)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        auto lock = port::InstanceLock::acquire("Selector");
        char c = lock ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    // Blocks until the child has tried the lock. The parent has closed its own write end, so a
    // child that died early would give end of file instead of a hang.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(c, 'y');
    EXPECT_FALSE(port::InstanceLock::acquire("Selector"));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // Only valid after waitpid: by then the child has ended and its descriptors are closed.
    EXPECT_TRUE(port::InstanceLock::acquire("Selector"));
}

TEST_F(InstanceLockTest, ProgramsStartedByTheHolderDoNotInheritIt)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        // Taken before the exec, so the descriptor behind the lock would live on in the new
        // program if it were inherited.
        auto lock = port::InstanceLock::acquire("Selector");
        if (!lock)
            ::_exit(2);
        ::close(ready[0]);
        // The pipe end goes with the exec; the lock must go too.
        ::fcntl(ready[1], F_SETFD, FD_CLOEXEC);
        ::setenv("ORVELIN_SYNC_TEST_SLEEPER", "1", 1);
        ::execl("/proc/self/exe", "sleeper", static_cast<char *>(nullptr));
        ::_exit(3);
    }
    ::close(ready[1]);
    char c = 0;
    EXPECT_EQ(::read(ready[0], &c, 1), 0); // end of file: the child has exec'd
    ::close(ready[0]);
    // Tried while the sleeper is still alive and kept in a variable, so that the child is killed
    // and reaped before the result is judged.
    bool free = static_cast<bool>(port::InstanceLock::acquire("Selector"));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_TRUE(free);
}

TEST(InstanceLock, PrivateFolderInTmpWhenNoRuntimeFolder)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    // The user id in the name gives each user a separate folder, and the mode checked below lets
    // only the owner in.
    std::string expect = "/tmp/orvelin-" + std::to_string(::getuid());
    auto lock = port::InstanceLock::acquire("OrvelinSyncTest");
    ASSERT_TRUE(lock);
    EXPECT_EQ(std::filesystem::path(port::InstanceLock::fileFor("OrvelinSyncTest")).parent_path(), expect);
    EXPECT_EQ(std::filesystem::status(expect).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // Released first, then the lock file is removed; the folder itself stays.
    lock.reset();
    std::filesystem::remove(port::InstanceLock::fileFor("OrvelinSyncTest"));
}
