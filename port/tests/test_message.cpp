#include "port/message.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace port;
using namespace std::chrono_literals;

namespace
{

constexpr UINT kStop = WM_APP + 100; // thread message that ends an Owner's loop

class Messages : public ::testing::Test
{
  protected:
    void SetUp() override { UseTestClock(true); }
    void TearDown() override
    {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        SetPreTranslateHook(HookScope::Thread, nullptr);
        SetPreTranslateHook(HookScope::Process, nullptr);
    }
};

// A thread that owns one window and runs its own GetMessage loop (after
// hold() is released when it was started holding) until kStop or WM_QUIT.
class Owner
{
  public:
    explicit Owner(WindowProc proc, bool holding = false)
    {
        std::promise<std::pair<HWND, DWORD>> made;
        auto ready = made.get_future();
        auto held = hold_.get_future();
        thread_ = std::thread([proc = std::move(proc), holding, held = std::move(held), &made]() mutable {
            HWND h = CreateMessageWindow(std::move(proc));
            made.set_value({h, GetCurrentThreadId()});
            if (holding)
                held.wait();
            MSG m;
            while (GetMessage(&m, nullptr, 0, 0) > 0) {
                if (m.hwnd == nullptr && m.message == kStop)
                    break;
                DispatchMessage(&m);
            }
        });
        std::tie(hwnd, threadId) = ready.get();
    }
    ~Owner() { stop(); }
    void release()
    {
        if (!released_) {
            released_ = true;
            hold_.set_value();
        }
    }
    void stop()
    {
        release();
        if (thread_.joinable()) {
            PostThreadMessage(threadId, kStop, 0, 0);
            thread_.join();
        }
    }
    HWND hwnd = nullptr;
    DWORD threadId = 0;

  private:
    std::promise<void> hold_;
    bool released_ = false;
    std::thread thread_;
};

// Records what a window receives (on whichever thread that is).
struct Recorder {
    std::mutex m;
    std::vector<std::pair<UINT, WPARAM>> got;
    WindowProc proc()
    {
        return [this](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
            std::lock_guard<std::mutex> l(m);
            got.emplace_back(msg, w);
            return 0;
        };
    }
    std::vector<std::pair<UINT, WPARAM>> take()
    {
        std::lock_guard<std::mutex> l(m);
        return std::exchange(got, {});
    }
};

} // namespace

TEST_F(Messages, CrossThreadSendRunsOnOwnerWhileItPumps)
{
    std::atomic<DWORD> ranOn{0};
    Owner owner([&](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (m != WM_USER)
            return 0;
        ranOn = GetCurrentThreadId();
        return static_cast<LRESULT>(w * 2);
    });
    EXPECT_EQ(GetWindowThreadProcessId(owner.hwnd, nullptr), owner.threadId);
    EXPECT_NE(owner.threadId, GetCurrentThreadId());
    EXPECT_EQ(SendMessage(owner.hwnd, WM_USER, 20, 0), 40);
    EXPECT_EQ(ranOn.load(), owner.threadId);
    LRESULT r = 0;
    EXPECT_TRUE(SendMessageTimeout(owner.hwnd, WM_USER, 5, 0, SMTO_NORMAL, 5000, &r));
    EXPECT_EQ(r, 10);

    // The thread ends: its window goes with it, and so does its queue.
    HWND h = owner.hwnd;
    owner.stop();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(SendMessageTimeout(h, WM_USER, 1, 0, SMTO_NORMAL, 1000, &r));
    EXPECT_EQ(SendMessage(h, WM_USER, 1, 0), 0);
    EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
    EXPECT_FALSE(PostThreadMessage(owner.threadId, WM_USER, 0, 0));
}

TEST_F(Messages, SendOnOwnerThreadCallsTheProcedureDirectly)
{
    HWND h = CreateMessageWindow(
        [](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT { return m == WM_USER ? w + 1 : 0; });
    EXPECT_EQ(SendMessage(h, WM_USER, 41, 0), 42);
    LRESULT r = 0;
    EXPECT_TRUE(SendMessageTimeout(h, WM_USER, 1, 0, SMTO_BLOCK, 0, &r));
    EXPECT_EQ(r, 2);
    EXPECT_TRUE(DestroyWindow(h));
}

// Two threads sending to each other: each serves the other's send while it
// waits for its own, unless the first sender asked for SMTO_BLOCK; then the
// inner send times out and the outer one still completes.
TEST_F(Messages, CrossedSendsDoNotLockUp)
{
    HWND mine = CreateMessageWindow(
        [](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT { return m == WM_USER ? w + 100 : 0; });
    Owner other([mine](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (m != WM_USER)
            return 0;
        LRESULT inner = 0; // back to the waiting sender's thread
        return SendMessageTimeout(mine, WM_USER, w, 0, SMTO_NORMAL, 50, &inner) ? inner + 1 : -1;
    });
    struct Case {
        UINT flags;
        LRESULT expected;
    };
    for (Case c : {Case{SMTO_NORMAL, 102}, Case{SMTO_BLOCK, -1}}) {
        SCOPED_TRACE(c.flags);
        LRESULT r = 0;
        ASSERT_TRUE(SendMessageTimeout(other.hwnd, WM_USER, 1, 0, c.flags, 5000, &r));
        EXPECT_EQ(r, c.expected);
        EXPECT_EQ(PumpPending().served, 0u); // the withdrawn inner send is not left behind
    }
    other.stop();
    DestroyWindow(mine);
}

// The owner does not pump: the send returns after its time-out, and the
// withdrawn message never reaches the window once the owner pumps again.
TEST_F(Messages, SendTimesOutWhenOwnerDoesNotPump)
{
    std::atomic<int> seen{0};
    Owner owner(
        [&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
            if (m == WM_USER)
                ++seen;
            return 1;
        },
        true);
    auto start = std::chrono::steady_clock::now();
    LRESULT r = 99;
    EXPECT_FALSE(SendMessageTimeout(owner.hwnd, WM_USER, 0, 0, SMTO_NORMAL, 30, &r));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
    EXPECT_EQ(r, 99);
    owner.release();
    EXPECT_EQ(SendMessage(owner.hwnd, WM_NULL, 0, 0), 1); // the owner pumps now
    EXPECT_EQ(seen.load(), 0);
}

// The time-out hits while the owner runs the message: the sender returns,
// the late result is dropped without harm.
TEST_F(Messages, SendTimingOutWhileRunningFinishesLate)
{
    // The owner must have started the message before the sender gives up;
    // a send that times out before it starts is withdrawn, so a busy machine
    // simply takes another attempt.
    std::atomic<bool> running{false};
    std::atomic<bool> gaveUp{false};
    std::atomic<int> finished{0};
    Owner owner([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == WM_USER) {
            running = true;
            while (!gaveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++finished;
        }
        return 3;
    });
    std::thread sender([&] {
        for (int attempt = 0; attempt < 50 && !running; ++attempt) {
            LRESULT r = 0;
            EXPECT_FALSE(SendMessageTimeout(owner.hwnd, WM_USER, 0, 0, SMTO_NORMAL, 50, &r));
            EXPECT_EQ(r, 0);
        }
        gaveUp = true;
    });
    sender.join();
    ASSERT_TRUE(running.load());
    EXPECT_EQ(SendMessage(owner.hwnd, WM_NULL, 0, 0), 3);
    EXPECT_EQ(finished.load(), 1);
}

// A sender waiting without a time-out is let go when the window is
// destroyed or its thread ends before the message is served.
TEST_F(Messages, WaitingSendFailsWhenWindowOrThreadGoes)
{
    for (bool endThread : {false, true}) {
        SCOPED_TRACE(endThread ? "thread ends" : "window destroyed");
        std::atomic<int> seen{0};
        std::promise<HWND> made;
        std::thread owner([&] {
            HWND h = CreateMessageWindow([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
                if (m == WM_USER)
                    ++seen;
                return 1;
            });
            made.set_value(h);
            while (!WaitMessageTimeout(5000)) { // wait for the send without serving it
            }
            if (!endThread)
                DestroyWindow(h);
        });
        HWND h = made.get_future().get();
        EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
        owner.join();
        EXPECT_EQ(seen.load(), 0);
        EXPECT_FALSE(IsWindow(h));
    }
}

TEST_F(Messages, PostsKeepTheirOrderAcrossThreadsAndFilters)
{
    Recorder rec;
    HWND h = CreateMessageWindow(rec.proc());
    rec.take(); // WM_CREATE
    std::thread worker([h] {
        for (WPARAM i = 0; i < 500; ++i) {
            PostMessage(h, WM_USER, i, 0);
            if (i % 100 == 0)
                std::this_thread::yield();
        }
    });
    worker.join();
    PumpPending();
    auto got = rec.take();
    ASSERT_EQ(got.size(), 500u);
    for (WPARAM i = 0; i < 500; ++i)
        EXPECT_EQ(got[i].second, i);

    // Window and thread messages share one order; a range filter takes the
    // first match and leaves the others in place.
    PostMessage(h, WM_USER, 1, 0);
    PostMessage(nullptr, WM_USER + 5, 2, 0);
    PostMessage(h, WM_USER + 9, 3, 0);
    PostMessage(h, WM_USER, 4, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 9, WM_USER + 9, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3u);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 1u);
    std::vector<WPARAM> order;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        order.push_back(m.wParam);
    EXPECT_EQ(order, (std::vector<WPARAM>{1, 2, 4}));

    // Window filters: only that window, or only thread messages.
    PostMessage(nullptr, WM_USER, 10, 0);
    PostMessage(h, WM_USER, 11, 0);
    ASSERT_TRUE(PeekMessage(&m, h, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 11u);
    EXPECT_FALSE(PeekMessage(&m, h, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&m, HWND_THREAD_ONLY, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 10u);
    EXPECT_EQ(m.hwnd, nullptr);
    DestroyWindow(h);
}

// A thread running its own loop: posted messages come first, then WM_QUIT
// ends GetMessage with the exit code, whatever the filter.
TEST_F(Messages, QuitEndsGetMessageAfterPostedMessages)
{
    std::promise<DWORD> started;
    std::promise<void> posted;
    std::vector<WPARAM> seen;
    int exitCode = -1;
    std::thread t([&] {
        MSG m;
        PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE); // makes the queue
        started.set_value(GetCurrentThreadId());
        posted.get_future().wait();
        while (GetMessage(&m, nullptr, WM_USER, WM_USER) > 0) {
            seen.push_back(m.wParam);
            if (m.wParam == 2)
                PostQuitMessage(406);
        }
        EXPECT_EQ(m.message, WM_QUIT);
        exitCode = static_cast<int>(m.wParam);
    });
    DWORD tid = started.get_future().get();
    for (WPARAM i = 1; i <= 3; ++i)
        EXPECT_TRUE(PostThreadMessage(tid, WM_USER, i, 0));
    posted.set_value();
    t.join();
    EXPECT_EQ(seen, (std::vector<WPARAM>{1, 2, 3}));
    EXPECT_EQ(exitCode, 406);

    MSG m;
    HWND stale = CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    DestroyWindow(stale);
    EXPECT_EQ(GetMessage(&m, stale, 0, 0), -1);
}

// Window timer and thread timer with the test clock: due times, coalescing
// of missed periods, replacement, KillTimer.
namespace
{
std::vector<std::pair<UINT_PTR, DWORD>> g_threadTicks;
void onThreadTimer(HWND hwnd, UINT message, UINT_PTR id, DWORD time)
{
    EXPECT_EQ(hwnd, nullptr);
    EXPECT_EQ(message, WM_TIMER);
    g_threadTicks.emplace_back(id, time);
}
} // namespace

TEST_F(Messages, WindowAndThreadTimersFollowTheTestClock)
{
    g_threadTicks.clear();
    Recorder rec;
    HWND h = CreateMessageWindow(rec.proc());
    rec.take(); // WM_CREATE
    ASSERT_EQ(SetTimer(h, 5, 100, nullptr), 5u);
    UINT_PTR tid = SetTimer(nullptr, 1, 250, onThreadTimer);
    ASSERT_NE(tid, 0u);
    EXPECT_NE(tid, 1u); // a requested id of a new thread timer is not taken
    UINT_PTR other = SetTimer(nullptr, 1, 250, onThreadTimer);
    EXPECT_NE(other, tid);
    EXPECT_TRUE(KillTimer(nullptr, other));
    EXPECT_EQ(NextTimerDelay(), 100u);

    AdvanceTestClock(99);
    PumpPending();
    EXPECT_TRUE(rec.take().empty());
    AdvanceTestClock(1);
    PumpPending();
    EXPECT_EQ(rec.take(), (std::vector<std::pair<UINT, WPARAM>>{{WM_TIMER, 5}}));
    EXPECT_TRUE(g_threadTicks.empty());

    AdvanceTestClock(1000); // ten periods missed: one message each
    uint64_t now = MessageClock();
    PumpPending();
    EXPECT_EQ(rec.take().size(), 1u);
    ASSERT_EQ(g_threadTicks.size(), 1u);
    EXPECT_EQ(g_threadTicks[0].first, tid);
    EXPECT_EQ(g_threadTicks[0].second, static_cast<DWORD>(now));
    EXPECT_EQ(NextTimerDelay(), 100u); // periods restart from the tick

    // Same id replaces: the thread timer now runs at 50 ms.
    EXPECT_EQ(SetTimer(nullptr, tid, 50, onThreadTimer), tid);
    AdvanceTestClock(50);
    PumpPending();
    EXPECT_EQ(g_threadTicks.size(), 2u);

    EXPECT_TRUE(KillTimer(h, 5));
    EXPECT_TRUE(KillTimer(nullptr, tid));
    EXPECT_FALSE(KillTimer(nullptr, tid));
    AdvanceTestClock(1000);
    PumpPending();
    EXPECT_TRUE(rec.take().empty());
    EXPECT_EQ(g_threadTicks.size(), 2u);
    EXPECT_EQ(NextTimerDelay(), UINT32_MAX);
    DestroyWindow(h);
}

// Timers of a thread that waits in GetMessage wake it when the clock moves.
TEST_F(Messages, TimerWakesWaitingGetMessage)
{
    std::promise<void> armed;
    std::thread t([&] {
        HWND h = CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        SetTimer(h, 1, 40, nullptr);
        armed.set_value();
        MSG m;
        ASSERT_EQ(GetMessage(&m, nullptr, 0, 0), TRUE);
        EXPECT_EQ(m.message, WM_TIMER);
        EXPECT_EQ(m.hwnd, h);
    });
    armed.get_future().wait();
    AdvanceTestClock(40);
    t.join();
}

TEST_F(Messages, DestroyWindowDropsItsMessagesTimersAndHandle)
{
    Recorder rec;
    Recorder other;
    HWND h = CreateMessageWindow(rec.proc());
    HWND keep = CreateMessageWindow(other.proc());
    PostMessage(h, WM_USER, 1, 0);
    PostMessage(keep, WM_USER, 2, 0);
    PostMessage(h, WM_USER, 3, 0);
    SetTimer(h, 1, 10, nullptr);

    // Only the owner thread may destroy it.
    std::thread([h] { EXPECT_FALSE(DestroyWindow(h)); }).join();
    EXPECT_TRUE(IsWindow(h));

    ASSERT_TRUE(DestroyWindow(h));
    EXPECT_FALSE(DestroyWindow(h));
    EXPECT_EQ(rec.take(), (std::vector<std::pair<UINT, WPARAM>>{{WM_CREATE, 0}, {WM_DESTROY, 0}}));
    AdvanceTestClock(100);
    PumpPending();
    EXPECT_TRUE(rec.take().empty());
    EXPECT_EQ(other.take(), (std::vector<std::pair<UINT, WPARAM>>{{WM_CREATE, 0}, {WM_USER, 2}}));
    EXPECT_FALSE(KillTimer(h, 1));
    EXPECT_FALSE(SetTimer(h, 1, 10, nullptr));
    EXPECT_EQ(GetWindowThreadProcessId(h, nullptr), 0u);
    EXPECT_EQ(GetWindowUserData(h), nullptr);

    // A stale handle is never handed out again.
    HWND next = CreateMessageWindow(rec.proc());
    EXPECT_NE(next, h);
    EXPECT_FALSE(IsWindow(h));
    DestroyWindow(next);
    DestroyWindow(keep);
}

namespace
{
LRESULT cProc(HWND h, UINT m, WPARAM, LPARAM)
{
    auto *count = static_cast<int *>(GetWindowUserData(h));
    if (m == WM_CREATE)
        return count == nullptr ? -1 : 0; // refuses creation without user data
    ++*count;
    return DefWindowProc(h, m, 0, 0);
}
} // namespace

TEST_F(Messages, CProcedureWithUserDataAndDefaultClose)
{
    EXPECT_EQ(CreateMessageWindow(cProc, nullptr), nullptr);
    int count = 0;
    HWND h = CreateMessageWindow(cProc, &count);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetWindowUserData(h), &count);
    PostMessage(h, WM_CLOSE, 0, 0);
    PumpPending();
    EXPECT_FALSE(IsWindow(h)); // default WM_CLOSE destroys
    EXPECT_EQ(count, 2);       // WM_CLOSE and WM_DESTROY
}

TEST_F(Messages, DispatchRefusesForeignWindowsAndForgedTimerProcs)
{
    std::atomic<int> calls{0};
    Owner owner([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == WM_USER)
            ++calls;
        return 0;
    });
    MSG m{owner.hwnd, WM_USER, 0, 0, 0};
    EXPECT_EQ(DispatchMessage(&m), 0);
    SendMessage(owner.hwnd, WM_NULL, 0, 0);
    EXPECT_EQ(calls.load(), 0);

    g_threadTicks.clear();
    PostMessage(nullptr, WM_TIMER, 77, reinterpret_cast<LPARAM>(&onThreadTimer));
    PumpPending();
    EXPECT_TRUE(g_threadTicks.empty()); // no such timer: the address is not called
}

TEST_F(Messages, PreTranslateHooksSeeMessagesBeforeDispatch)
{
    Recorder rec;
    HWND h = CreateMessageWindow(rec.proc());
    rec.take();
    std::vector<std::pair<char, WPARAM>> offered;
    SetPreTranslateHook(HookScope::Thread, [&](MSG *m) {
        offered.emplace_back('t', m->wParam);
        return m->wParam == 1;
    });
    SetPreTranslateHook(HookScope::Process, [&](MSG *m) {
        offered.emplace_back('p', m->wParam);
        return m->wParam == 2;
    });
    for (WPARAM i = 1; i <= 3; ++i)
        PostMessage(h, WM_USER, i, 0);
    PostQuitMessage(0);
    PumpResult r = PumpPending();
    EXPECT_TRUE(r.quit);
    EXPECT_EQ(r.served, 3u);
    EXPECT_EQ(offered,
              (std::vector<std::pair<char, WPARAM>>{{'t', 1}, {'t', 2}, {'p', 2}, {'t', 3}, {'p', 3}}));
    EXPECT_EQ(rec.take(), (std::vector<std::pair<UINT, WPARAM>>{{WM_USER, 3}}));
    MSG quit{nullptr, WM_QUIT, 0, 0, 0};
    EXPECT_FALSE(PreTranslate(&quit));
    EXPECT_EQ(offered.size(), 5u);

    // A process hook serves other threads too.
    std::thread([&] {
        MSG m{nullptr, WM_USER, 2, 0, 0};
        EXPECT_TRUE(PreTranslate(&m));
    }).join();
    DestroyWindow(h);
}

TEST_F(Messages, WaitAndWakeHandlerSeeArrivals)
{
    EXPECT_FALSE(WaitMessageTimeout(10));
    std::atomic<int> wakes{0};
    SetQueueWakeHandler([&] { ++wakes; });
    std::thread([] { PostThreadMessage(0, WM_USER, 0, 0); }).join(); // no such thread
    DWORD me = GetCurrentThreadId();
    std::thread([me] { EXPECT_TRUE(PostThreadMessage(me, WM_USER, 0, 0)); }).join();
    EXPECT_EQ(wakes.load(), 1);
    EXPECT_TRUE(WaitMessageTimeout(0));
    UINT_PTR timer = SetTimer(nullptr, 0, 10, onThreadTimer);
    EXPECT_EQ(wakes.load(), 2);
    KillTimer(nullptr, timer);
    SetQueueWakeHandler(nullptr);
    PostMessage(nullptr, WM_USER, 0, 0);
    EXPECT_EQ(wakes.load(), 2);
}

// The queue is bounded: a flooding producer fails instead of growing memory.
TEST_F(Messages, FullQueueRefusesPosts)
{
    int accepted = 0;
    while (PostMessage(nullptr, WM_USER, 0, 0) && accepted < 20000)
        ++accepted;
    EXPECT_EQ(accepted, 10000);
}

// On the monotonic clock GetMessage wakes for a due timer by itself, also
// while another timer that its filter leaves out is due.
TEST_F(Messages, RealClockTimerEndsGetMessageWait)
{
    UseTestClock(false);
    HWND a = CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    HWND b = CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    SetTimer(a, 1, 10, nullptr);
    SetTimer(b, 2, 30, nullptr);
    MSG m;
    ASSERT_EQ(GetMessage(&m, b, 0, 0), TRUE);
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.hwnd, b);
    EXPECT_EQ(m.wParam, 2u);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)); // a's timer waited meanwhile
    EXPECT_EQ(m.hwnd, a);
    DestroyWindow(a);
    DestroyWindow(b);
}

// SMTO_ABORTIFHUNG: an owner that left its queue unread for more than 5 s
// fails the send at once; one that is merely idle, or reads, does not.
TEST_F(Messages, AbortIfHungFailsAtOnceForHungOwner)
{
    Owner owner([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; }, true);
    LRESULT r = 0;
    AdvanceTestClock(6000); // idle with an empty queue is not hung
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SendMessageTimeout(owner.hwnd, WM_USER, 0, 0, SMTO_ABORTIFHUNG, 20, &r));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms); // it waited: a time-out, not a refusal
    ASSERT_TRUE(PostMessage(owner.hwnd, WM_USER, 0, 0));
    AdvanceTestClock(5001);
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SendMessageTimeout(owner.hwnd, WM_USER, 0, 0, SMTO_ABORTIFHUNG, 5000, &r));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    owner.release();
    EXPECT_EQ(SendMessage(owner.hwnd, WM_USER, 0, 0), 1); // served once the owner reads
    EXPECT_TRUE(SendMessageTimeout(owner.hwnd, WM_USER, 0, 0, SMTO_ABORTIFHUNG, 5000, &r));
    EXPECT_EQ(r, 1);
}
