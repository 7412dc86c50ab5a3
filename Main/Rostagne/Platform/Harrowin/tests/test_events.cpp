#include "CQvEvEventMng.h"

#include "port/message.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// What the receivers saw: (user value, event id) in call order; thread-safe.
struct Seen {
    std::mutex lock;
    std::vector<std::pair<intptr_t, DWORD>> calls;
    void Add(void *user, DWORD id)
    {
        std::lock_guard<std::mutex> g(lock);
        calls.emplace_back(reinterpret_cast<intptr_t>(user), id);
    }
    std::vector<std::pair<intptr_t, DWORD>> Get()
    {
        std::lock_guard<std::mutex> g(lock);
        return calls;
    }
};

Seen *g_seen = nullptr;
CQvEvEventMng *g_mng = nullptr;

void *User(intptr_t v)
{
    return reinterpret_cast<void *>(v);
}

int Record(void *user, DWORD id, void *)
{
    g_seen->Add(user, id);
    return 0;
}

int RecordOther(void *user, DWORD id, void *)
{
    g_seen->Add(reinterpret_cast<void *>(reinterpret_cast<intptr_t>(user) + 1000), id);
    return 0;
}

int RemoveSelf(void *user, DWORD id, void *)
{
    g_seen->Add(user, id);
    g_mng->RemoveEventReceiver(&RemoveSelf, user);
    g_mng->AddEventReceiver(&Record, User(77)); // applies to later events
    return 0;
}

class Events : public ::testing::Test
{
  protected:
    Events()
    {
        g_seen = &seen;
        g_mng = &mng;
    }
    ~Events() override
    {
        g_seen = nullptr;
        g_mng = nullptr;
    }
    Seen seen;
    CQvEvEventMng mng;
};

using Calls = std::vector<std::pair<intptr_t, DWORD>>;

TEST_F(Events, ReceiversAreIdentifiedByCallbackAndUserValue)
{
    mng.AddEventReceiver(&Record, User(1));
    mng.AddEventReceiver(&Record, User(1)); // ignored
    mng.AddEventReceiver(&Record, User(2));
    mng.AddEventReceiver(&RecordOther, User(1));
    EXPECT_EQ(mng.GetReceiverCount(), 3u);
    EXPECT_EQ(mng.SendEvent(10012, nullptr), 1);
    EXPECT_EQ(seen.Get(), (Calls{{1, 10012}, {2, 10012}, {1001, 10012}}));
    mng.RemoveEventReceiver(&Record, User(1));
    mng.RemoveEventReceiver(&Record, User(1)); // absent: no error
    EXPECT_EQ(mng.GetReceiverCount(), 2u);
    mng.RemoveEventReceiver(&Record, User(2));
    mng.RemoveEventReceiver(&RecordOther, User(1));
    mng.SendEvent(10013, nullptr); // lost: nobody listens
    EXPECT_EQ(seen.Get().size(), 3u);
}

TEST_F(Events, SelfRemovalDuringDeliveryTakesEffectFromTheNextEvent)
{
    mng.AddEventReceiver(&RemoveSelf, User(5));
    mng.AddEventReceiver(&Record, User(6));
    mng.SendEvent(10009, nullptr);
    mng.SendEvent(10008, nullptr);
    EXPECT_EQ(seen.Get(), (Calls{{5, 10009}, {6, 10009}, {6, 10008}, {77, 10008}}));
}

// A receiver that blocks inside its callback until released.
struct Gate {
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released{release.get_future().share()};
    std::atomic<bool> done{false};
};

int Blocking(void *user, DWORD, void *)
{
    auto *gate = static_cast<Gate *>(user);
    gate->entered.set_value();
    gate->released.wait();
    gate->done = true;
    return 0;
}

TEST_F(Events, RemovalFromAnotherThreadWaitsForTheRunningDelivery)
{
    Gate gate;
    mng.AddEventReceiver(&Blocking, &gate);
    std::thread sender([&] { mng.SendEvent(10016, nullptr); });
    gate.entered.get_future().wait();

    std::atomic<bool> removed{false};
    bool callbackDoneWhenRemoved = false;
    std::thread remover([&] {
        mng.RemoveEventReceiver(&Blocking, &gate);
        callbackDoneWhenRemoved = gate.done;
        removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(removed); // still waiting for the delivery
    // Adding meanwhile does not wait.
    mng.AddEventReceiver(&Record, User(3));
    gate.release.set_value();
    remover.join();
    sender.join();
    EXPECT_TRUE(callbackDoneWhenRemoved);
    EXPECT_EQ(mng.GetReceiverCount(), 1u);
}

// Blocks in the gate of the event id (0 or 1).
int BlockingById(void *user, DWORD id, void *)
{
    Blocking(&static_cast<Gate *>(user)[id], id, nullptr);
    return 0;
}

TEST_F(Events, OverlappingDeliveriesMayEndInAnyOrder)
{
    Gate gates[2];
    mng.AddEventReceiver(&BlockingById, gates);
    std::thread a([&] { mng.SendEvent(0, nullptr); });
    gates[0].entered.get_future().wait();
    std::thread b([&] { mng.SendEvent(1, nullptr); });
    gates[1].entered.get_future().wait();

    // The later delivery ends first; the removal still waits for the earlier one.
    gates[1].release.set_value();
    b.join();
    std::atomic<bool> removed{false};
    std::thread remover([&] {
        mng.RemoveEventReceiver(&BlockingById, gates);
        removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(removed);
    gates[0].release.set_value();
    a.join();
    remover.join();
    EXPECT_TRUE(removed);
    // Nothing is left locked.
    mng.AddEventReceiver(&Record, User(1));
    mng.RemoveEventReceiver(&Record, User(1));
    EXPECT_EQ(mng.GetReceiverCount(), 0u);
}

int RemoveRecordNineOnOne(void *, DWORD id, void *)
{
    if (id == 1)
        g_mng->RemoveEventReceiver(&Record, User(9));
    return 0;
}

TEST_F(Events, CallbackRemovalDoesNotWaitAndOtherThreadsStopCallingTheReceiver)
{
    Gate gates[2];
    gates[1].release.set_value(); // event 1 passes the blocking receiver
    mng.AddEventReceiver(&BlockingById, gates);
    mng.AddEventReceiver(&RemoveRecordNineOnOne, nullptr);
    mng.AddEventReceiver(&Record, User(9));
    std::thread other([&] { mng.SendEvent(0, nullptr); });
    gates[0].entered.get_future().wait();

    auto inside = std::async(std::launch::async, [&] { mng.SendEvent(1, nullptr); });
    const bool returned = inside.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    gates[0].release.set_value();
    other.join();
    inside.wait();
    EXPECT_TRUE(returned) << "a removal inside a callback waited for another thread's delivery";
    // The removing delivery keeps its snapshot; the other thread's delivery,
    // still running when the removal returned, no longer calls the receiver.
    EXPECT_EQ(seen.Get(), (Calls{{9, 1}}));
    EXPECT_EQ(mng.GetReceiverCount(), 2u);
}

// Runs `body` on a thread of its own and tells whether it ended in time. A
// body that never ends ends the test program: a deadlock must not hang the
// run.
bool EndsWithin(std::function<void()> body, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    std::thread runner([body = std::move(body), done] {
        body();
        done->set_value();
    });
    if (ended.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "did not end: deadlock";
        std::fflush(stdout);
        std::abort();
    }
    runner.join();
    return true;
}

// Two threads inside one receiver at once; each removes it from inside.
struct Meeting {
    std::mutex lock;
    std::condition_variable met;
    int inside = 0;
};
Meeting *g_meeting = nullptr;

int MeetThenRemoveSelf(void *user, DWORD id, void *)
{
    {
        std::unique_lock<std::mutex> lock(g_meeting->lock);
        ++g_meeting->inside;
        g_meeting->met.notify_all();
        g_meeting->met.wait(lock, [] { return g_meeting->inside == 2; });
    }
    g_mng->RemoveEventReceiver(&MeetThenRemoveSelf, user);
    g_seen->Add(user, id);
    return 0;
}

TEST_F(Events, ReceiverRemovingItselfOnTwoThreadsAtOnceReturnsOnBoth)
{
    Meeting meeting;
    g_meeting = &meeting;
    mng.AddEventReceiver(&MeetThenRemoveSelf, User(4));
    EndsWithin([&] {
        std::thread a([&] { mng.SendEvent(1, nullptr); });
        std::thread b([&] { mng.SendEvent(2, nullptr); });
        a.join();
        b.join();
    });
    g_meeting = nullptr;
    EXPECT_EQ(seen.Get().size(), 2u);
    EXPECT_EQ(mng.GetReceiverCount(), 0u);
}

// Thread A inside X removes Y while thread B inside Y removes X: the second
// removal of the circle does not wait, the first waits until the other
// callback has left.
struct Crossing {
    std::mutex lock;
    std::condition_variable changed;
    int inside = 0;
    bool xLeft = false, yLeft = false;
    bool yLeftWhenXRemovalReturned = false, xLeftWhenYRemovalReturned = false;
};
Crossing *g_crossing = nullptr;
int CrossY(void *, DWORD, void *);

// Both callbacks: meet the other one inside, remove the other receiver, and
// note whether the other callback had left when the removal returned.
void MeetAndRemove(QVEVENTRECEIVERPROC other, bool pauseFirst, const bool &otherLeft, bool &otherLeftSeen,
                   bool &selfLeft)
{
    Crossing &c = *g_crossing;
    {
        std::unique_lock<std::mutex> lock(c.lock);
        ++c.inside;
        c.changed.notify_all();
        c.changed.wait(lock, [&] { return c.inside == 2; });
    }
    if (pauseFirst) // let the other removal start waiting first
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    g_mng->RemoveEventReceiver(other, nullptr);
    std::lock_guard<std::mutex> lock(c.lock);
    otherLeftSeen = otherLeft;
    selfLeft = true;
}

int CrossX(void *, DWORD id, void *)
{
    if (id == 1)
        MeetAndRemove(&CrossY, false, g_crossing->yLeft, g_crossing->yLeftWhenXRemovalReturned,
                      g_crossing->xLeft);
    return 0;
}

int CrossY(void *, DWORD id, void *)
{
    if (id == 2)
        MeetAndRemove(&CrossX, true, g_crossing->xLeft, g_crossing->xLeftWhenYRemovalReturned,
                      g_crossing->yLeft);
    return 0;
}

TEST_F(Events, RemovalsWaitingOnEachOtherDoNotDeadlock)
{
    Crossing crossing;
    g_crossing = &crossing;
    mng.AddEventReceiver(&CrossX, nullptr);
    mng.AddEventReceiver(&CrossY, nullptr);
    EndsWithin([&] {
        std::thread a([&] { mng.SendEvent(1, nullptr); });
        std::thread b([&] { mng.SendEvent(2, nullptr); });
        a.join();
        b.join();
    });
    g_crossing = nullptr;
    EXPECT_EQ(mng.GetReceiverCount(), 0u);
    // The removal that started waiting first kept its guarantee.
    EXPECT_TRUE(crossing.yLeftWhenXRemovalReturned);
    EXPECT_FALSE(crossing.xLeftWhenYRemovalReturned);
}

int KeepMe(void *user, DWORD id, void *parameter)
{
    g_seen->Add(user, id);
    if (id == QVEVENT_DISCONNECT)
        *static_cast<int32_t *>(parameter) = 0;
    return 0;
}

std::vector<int> g_busy;
int Busy(void *user, int parameter)
{
    g_busy.push_back(static_cast<int>(reinterpret_cast<intptr_t>(user)) * 100 + parameter);
    return 0;
}

TEST_F(Events, DisconnectKeepsOnlyReceiversThatClearTheFlag)
{
    mng.AddEventReceiver(&KeepMe, User(1));
    mng.AddEventReceiver(&Record, User(2));
    mng.AddEventReceiver(&RemoveSelf, User(3)); // removes itself while asked
    g_busy.clear();
    mng.AddBusyIntervalEventReceiver(&Busy, User(1));
    mng.AddBusyIntervalEventReceiver(&Busy, User(1));
    mng.AddBusyIntervalEventReceiver(&Busy, User(2));
    mng.SendBusyIntervalEvent(7);
    EXPECT_EQ(g_busy, (std::vector<int>{107, 207}));

    EXPECT_EQ(mng.OnDisconnect(), 0);
    // Asked from the last to the first.
    EXPECT_EQ(seen.Get(), (Calls{{3, QVEVENT_DISCONNECT}, {2, QVEVENT_DISCONNECT}, {1, QVEVENT_DISCONNECT}}));
    EXPECT_EQ(mng.GetBusyIntervalReceiverCount(), 0u);
    // The one that cleared the flag and the one added during the question stay.
    EXPECT_EQ(mng.GetReceiverCount(), 2u);
    EXPECT_EQ(mng.OnConnect(nullptr), 0);
    EXPECT_EQ(mng.GetReceiverCount(), 2u);
    mng.OnDisconnect();
}

// A plug-in receiver as the disconnect meets it: it leaves the keep-or-drop
// flag set, and on another thread it is inside a delivery that blocks until
// released.
struct PluginReceiver {
    Gate gate;
    std::mutex lock;
    std::vector<DWORD> calls; // every event it was called with, in order
    std::atomic<bool> disconnectReturned{false};
    std::atomic<bool> calledAfterDisconnect{false};
};

int Plugin(void *user, DWORD id, void *)
{
    auto *p = static_cast<PluginReceiver *>(user);
    if (p->disconnectReturned)
        p->calledAfterDisconnect = true;
    {
        std::lock_guard<std::mutex> g(p->lock);
        p->calls.push_back(id);
    }
    if (id == QVEVENT_UNIT_STATES)
        Blocking(&p->gate, id, nullptr);
    return 0;
}

TEST_F(Events, DisconnectWaitsForADeliveryRunningOnAnotherThread)
{
    PluginReceiver blocked, later;
    later.gate.release.set_value();
    mng.AddEventReceiver(&Plugin, &blocked);
    mng.AddEventReceiver(&KeepMe, User(1)); // the main program's: stays
    mng.AddEventReceiver(&Plugin, &later);  // not reached yet by the running delivery
    std::thread pluginThread([&] { mng.SendEvent(QVEVENT_UNIT_STATES, nullptr); });
    blocked.gate.entered.get_future().wait();

    std::atomic<bool> returned{false};
    bool blockedDoneWhenReturned = false;
    std::thread disconnect([&] {
        mng.OnDisconnect();
        blockedDoneWhenReturned = blocked.gate.done;
        blocked.disconnectReturned = true;
        later.disconnectReturned = true;
        returned = true;
    });
    // Once the blocked receiver has been asked, the disconnect drops it and waits.
    const auto asked = [&] {
        std::lock_guard<std::mutex> g(blocked.lock);
        return blocked.calls.size() == 2;
    };
    for (int i = 0; i < 500 && !asked(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(asked());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned) << "disconnect returned while a dropped receiver was still running";
    blocked.gate.release.set_value();
    disconnect.join();
    pluginThread.join();

    EXPECT_TRUE(blockedDoneWhenReturned);
    EXPECT_EQ(mng.GetReceiverCount(), 1u);
    mng.SendEvent(QVEVENT_TICK, nullptr);
    EXPECT_FALSE(blocked.calledAfterDisconnect);
    EXPECT_FALSE(later.calledAfterDisconnect);
    // The running delivery skipped the receiver dropped before it got there.
    EXPECT_EQ(blocked.calls, (std::vector<DWORD>{QVEVENT_UNIT_STATES, QVEVENT_DISCONNECT}));
    EXPECT_EQ(later.calls, (std::vector<DWORD>{QVEVENT_DISCONNECT}));
    EXPECT_EQ(seen.Get(), (Calls{{1, QVEVENT_DISCONNECT}, {1, QVEVENT_UNIT_STATES}, {1, QVEVENT_TICK}}));
}

std::vector<int32_t> g_ticks;
int Tick(void *, DWORD id, void *parameter)
{
    if (id == QVEVENT_TICK)
        g_ticks.push_back(*static_cast<int32_t *>(parameter));
    return 0;
}

TEST_F(Events, TickEveryFifthTimerTickWhileConnected)
{
    port::UseTestClock(true);
    g_ticks.clear();
    mng.AddEventReceiver(&Tick, nullptr);
    mng.OnConnect(nullptr);
    for (int i = 0; i < 12; ++i) {
        port::AdvanceTestClock(CQvEvEventMng::kTimerMs);
        port::PumpPending();
    }
    EXPECT_EQ(g_ticks, (std::vector<int32_t>{1, 1}));
    // Two ticks into the next count: accelerating makes the very next tick
    // raise the event, and the count starts over from there.
    mng.AccelerateUpdateTimer();
    port::AdvanceTestClock(CQvEvEventMng::kTimerMs);
    port::PumpPending();
    EXPECT_EQ(g_ticks.size(), 3u);
    for (int i = 0; i < 4; ++i) {
        port::AdvanceTestClock(CQvEvEventMng::kTimerMs);
        port::PumpPending();
    }
    EXPECT_EQ(g_ticks.size(), 3u);
    port::AdvanceTestClock(CQvEvEventMng::kTimerMs);
    port::PumpPending();
    EXPECT_EQ(g_ticks.size(), 4u);
    mng.AddEventReceiver(&KeepMe, User(1));
    mng.OnDisconnect();
    for (int i = 0; i < 10; ++i) {
        port::AdvanceTestClock(CQvEvEventMng::kTimerMs);
        port::PumpPending();
    }
    EXPECT_EQ(g_ticks.size(), 4u);
    port::UseTestClock(false);
}

} // namespace
