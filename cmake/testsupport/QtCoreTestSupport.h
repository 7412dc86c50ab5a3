// A Qt core application for tests of code that runs from the event loop
// without widgets (a channel without its window), and a wait that serves
// the calling thread's events meanwhile.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace ui_test
{

// Made once per test program; a widget application made earlier serves too.
inline void EnsureCoreApplication()
{
    static int argc = 1;
    static char name[] = "orvelin_core_test";
    static char *argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        new QCoreApplication(argc, argv);
}

// Serves the calling thread's Qt events until `done()` holds or `ms`
// milliseconds have passed; whether it held. Between events the thread
// sleeps in the event loop rather than asking the loop again and again (a
// window walk spent most of its processor time so); a 2-ms timer wakes it to
// ask `done()` again for what other threads, or queues Qt does not see,
// change without an event.
template <typename Done> bool ServeEventsUntil(Done &&done, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    QTimer wake;
    wake.start(2);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace ui_test
