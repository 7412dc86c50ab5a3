// The termination request: a SIGTERM runs the request that was set last,
// once, from the Qt event loop and not inside the signal handler. (A second
// signal would end this test program, so there is one case only.)
#include "port/ui/termination.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <csignal>
#include <vector>

TEST(Termination, SigtermRunsTheLastRequestOnceFromTheEventLoop)
{
    static int argc = 1;
    static char name[] = "test_termination";
    static char *argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        new QCoreApplication(argc, argv);

    std::vector<char> runs;
    port::ui::OnTerminationRequest([&runs] { runs.push_back('a'); });
    port::ui::OnTerminationRequest([&runs] { runs.push_back('b'); });

    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(runs.empty()) << "the handler only tells the loop";

    QElapsedTimer waited;
    waited.start();
    while (runs.empty() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(runs, std::vector<char>{'b'});
}
