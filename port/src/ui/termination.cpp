#include "port/ui/termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace port::ui
{
namespace
{

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_signals = 0;
std::function<void()> g_request;

// Only what is safe in a signal handler: a counter, a write, _exit.
void OnSignal(int signal)
{
    g_signals = g_signals + 1;
    if (g_signals > 1)
        _exit(128 + signal);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
}

} // namespace

void OnTerminationRequest(std::function<void()> request)
{
    g_request = std::move(request);
    if (g_pipe[0] >= 0)
        return;
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        while (read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        if (g_request)
            g_request();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace port::ui
