#include "port/ui/termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace port::ui
{
namespace
{

int g_wake[2] = {-1, -1};             // the handler writes [1], the UI thread reads [0]
std::atomic<bool> g_requested{false}; // a request is on its way or served
std::function<void()> *g_request = nullptr;

extern "C" void OnSignal(int signal)
{
    if (g_requested.exchange(true)) {
        // Asked before: the default action ends the process.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    const char byte = static_cast<char>(signal);
    const ssize_t written = ::write(g_wake[1], &byte, 1);
    (void)written; // nothing to do about a full socket inside a handler
}

} // namespace

bool OnTerminationRequest(std::function<void()> request)
{
    if (g_request != nullptr || QCoreApplication::instance() == nullptr)
        return false;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_wake) != 0)
        return false;
    g_request = new std::function<void()>(std::move(request)); // lives as long as the process
    auto *notifier = new QSocketNotifier(g_wake[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        if (::read(g_wake[0], &byte, 1) == 1)
            (*g_request)();
    });
    struct sigaction action {
    };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

} // namespace port::ui
