#include "port/ui/termination.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace
{

class Termination : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_termination";
        static char *argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr)
            new QCoreApplication(argc, argv);
    }

    // Serves the event loop until `done` or a second has passed.
    template <typename F> static void ServeUntil(F done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!done() && std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

// (First: the death test's child starts from a process without the handler.)
TEST_F(Termination, ASecondSignalWhileTheFirstIsServedEndsTheProcess)
{
    EXPECT_EXIT(
        {
            port::ui::OnTerminationRequest([] {});
            std::raise(SIGTERM); // the request, not served yet
            std::raise(SIGTERM);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

TEST_F(Termination, SignalsBecomeOneCallOnTheUiThread)
{
    int calls = 0;
    std::thread::id on;
    ASSERT_TRUE(port::ui::OnTerminationRequest([&] {
        ++calls;
        on = std::this_thread::get_id();
    }));
    EXPECT_FALSE(port::ui::OnTerminationRequest([] {})) << "installed twice";
    EXPECT_EQ(calls, 0);
    std::raise(SIGTERM);
    EXPECT_EQ(calls, 0) << "the handler itself calls nothing";
    ServeUntil([&] { return calls > 0; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(on, std::this_thread::get_id());
}

} // namespace
