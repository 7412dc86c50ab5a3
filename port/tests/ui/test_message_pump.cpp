/*
 * Tests the bridge that lets a Win32-style message queue run on the Qt event loop. A handler is
 * attached to a widget, messages are posted, sent or raised by timers, and the Qt loop is run
 * until the handler has seen them. The clock, the hook and the application object outlast a test,
 * so the fixture sets or resets them. Handlers are expected to run on the UI thread, even for
 * messages from a worker.
 */
#include "port/message.h"
#include "port/ui/message_pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace port;

namespace
{

constexpr UINT WM_CHANNEL_REMOTE = 0x900;

class UiPump : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // Static because QApplication keeps references to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "test_message_pump";
        static char *argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr)
            new QApplication(argc, argv);
    }
    void SetUp() override
    {
        UseTestClock(false);
        ui::InstallMessagePump();
    }
    void TearDown() override { SetPreTranslateHook(HookScope::Thread, nullptr); }

    // Runs the Qt loop until done() or 5 s.
    template <class F> static bool spinUntil(F done)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            // Turns a message that does not arrive into a failed assertion rather than an endless
            // loop.
            if (t.elapsed() > 5000)
                return false;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

// What a widget's window received, and on which thread.
struct Seen {
    // Guards the list and the flag. It is not recursive, so count() must not be called while a
    // test holds it.
    std::mutex m;
    std::vector<std::pair<UINT, WPARAM>> got;
    bool allOnUiThread = true;
    void add(UINT msg, WPARAM w)
    {
        std::lock_guard<std::mutex> l(m);
        got.emplace_back(msg, w);
        allOnUiThread = allOnUiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    std::size_t count(UINT msg)
    {
        std::lock_guard<std::mutex> l(m);
        return static_cast<std::size_t>(
            std::count_if(got.begin(), got.end(), [&](auto &p) { return p.first == msg; }));
    }
};

} // namespace

TEST_F(UiPump, PostFromWorkerReachesWidgetWindow)
{
    QWidget widget;
    Seen seen;
    HWND h = ui::AttachWindow(&widget, [&](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
        seen.add(m, w);
        return 0;
    });
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ui::WindowOf(&widget), h);
    // A widget takes one window: the second attach is refused and leaves the first in place.
    EXPECT_EQ(ui::AttachWindow(&widget, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }), nullptr);

    std::thread worker([h] {
        for (WPARAM i = 0; i < 200; ++i)
            PostMessage(h, WM_CHANNEL_REMOTE, i, 0);
    });
    // The worker ends before the loop runs, so its 200 posts wait in the queue.
    worker.join();
    ASSERT_TRUE(spinUntil([&] { return seen.count(WM_CHANNEL_REMOTE) == 200; }));
    EXPECT_TRUE(seen.allOnUiThread);
    std::lock_guard<std::mutex> l(seen.m);
    for (WPARAM i = 0; i < 200; ++i)
        EXPECT_EQ(seen.got[i + 1].second, i); // after WM_CREATE, in order
}

TEST_F(UiPump, SentMessageIsServedDuringModalDialog)
{
    QDialog dialog;
    std::atomic<bool> servedInDialog{false};
    HWND h = ui::AttachWindow(&dialog, [&](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (m == WM_CHANNEL_REMOTE) {
            servedInDialog = dialog.isVisible();
            return static_cast<LRESULT>(w + 1);
        }
        if (m == WM_CLOSE)
            dialog.accept();
        return 0;
    });
    std::atomic<BOOL> ok{FALSE};
    LRESULT result = 0;
    std::thread worker;
    // The worker starts from a timer so that the dialog's own loop is already running when the
    // message is sent.
    QTimer::singleShot(0, &dialog, [&] {
        worker = std::thread([&] {
            // Blocks the worker until the UI thread has answered: 41 goes in and 42 comes back.
            // The close is posted afterwards, so the dialog cannot end before the answer.
            ok = SendMessageTimeout(h, WM_CHANNEL_REMOTE, 41, 0, SMTO_NORMAL, 5000, &result);
            PostMessage(h, WM_CLOSE, 0, 0);
        });
    });
    QTimer::singleShot(5000, &dialog, &QDialog::reject); // never hang the test
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    worker.join();
    EXPECT_TRUE(ok.load());
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(servedInDialog.load());
}

TEST_F(UiPump, TimersReachWidgetWithTestAndRealClock)
{
    QWidget widget;
    Seen seen;
    HWND h = ui::AttachWindow(&widget, [&](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
        seen.add(m, w);
        return 0;
    });
    UseTestClock(true);
    ASSERT_EQ(SetTimer(h, 3, 100, nullptr), 3u);
    // The test clock has not moved, so running the loop must not raise the timer, however much
    // real time passes.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(seen.count(WM_TIMER), 0u);
    AdvanceTestClock(100);
    ASSERT_TRUE(spinUntil([&] { return seen.count(WM_TIMER) == 1; }));
    // One step of 100 ms is one period, so further rounds must not add a second tick.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(seen.count(WM_TIMER), 1u);

    // On the real clock the Qt loop wakes for the timer by itself.
    UseTestClock(false);
    SetTimer(h, 3, 10, nullptr);
    ASSERT_TRUE(spinUntil([&] { return seen.count(WM_TIMER) >= 3; }));
    EXPECT_TRUE(seen.allOnUiThread);
    KillTimer(h, 3);
}

TEST_F(UiPump, PreTranslateHookRunsBeforeDispatch)
{
    QWidget widget;
    Seen seen;
    HWND h = ui::AttachWindow(&widget, [&](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
        seen.add(m, w);
        return 0;
    });
    // Returning true swallows the message, so of the two posts just the one with wParam 2 reaches
    // the handler.
    SetPreTranslateHook(HookScope::Thread, [](MSG *m) { return m->message == WM_USER && m->wParam == 1; });
    PostMessage(h, WM_USER, 1, 0);
    PostMessage(h, WM_USER, 2, 0);
    ASSERT_TRUE(spinUntil([&] { return seen.count(WM_USER) == 1; }));
    std::lock_guard<std::mutex> l(seen.m);
    EXPECT_EQ(seen.got.back(), (std::pair<UINT, WPARAM>{WM_USER, 2}));
}

TEST_F(UiPump, WidgetTakesItsWindowAlong)
{
    auto widget = std::make_unique<QWidget>();
    std::atomic<int> calls{0};
    HWND h = ui::AttachWindow(widget.get(), [&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        ++calls;
        return 0;
    });
    // Stays queued because the loop does not run before the widget is destroyed.
    PostMessage(h, WM_USER, 0, 0);
    int before = calls.load();
    widget.reset();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(calls.load(), before); // neither the queued post nor WM_DESTROY reached the handler
}

TEST_F(UiPump, QuitMessageEndsTheApplicationLoop)
{
    // The timer fires once exec() is running, and the quit code becomes its return value.
    QTimer::singleShot(0, [] { PostQuitMessage(406); });
    EXPECT_EQ(QCoreApplication::exec(), 406);
}
