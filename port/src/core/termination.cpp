/*
 * Turns SIGINT and SIGTERM into a window message. The handler writes a byte to a pipe, and a
 * detached thread reads it and posts the message. A caller may instead watch the read end from
 * TerminationPipe() itself.
 */
#include "port/termination.h"

#include "port/message.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace port
{
namespace
{

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_signals = 0;
std::atomic<HWND> g_window{nullptr};
std::atomic<bool> g_endBegun{false};
std::atomic<UINT> g_message{0};

// Only what is safe in a signal handler: a counter, a write, _exit.
void OnSignal(int signal)
{
    // The count is not reset, so a second signal of either kind ends the process at once, with 130
    // (128 + 2) for SIGINT.
    g_signals = g_signals + 1;
    if (g_signals > 1)
        _exit(128 + signal);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
}

void Watch(int fd)
{
    for (;;) {
        char byte = 0;
        const ssize_t n = read(fd, &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        // Loaded anew for each byte, so a later PostOnTermination() redirects the running watcher.
        PostMessage(g_window.load(), g_message.load(), 0, 0);
    }
}

} // namespace

int TerminationPipe()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The pipe must exist before the handlers that write to it. If it cannot be made, no
        // handler is installed.
        if (pipe2(g_pipe, O_CLOEXEC) != 0)
            return;
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    });
    return g_pipe[0];
}

void PostOnTermination(HWND window, UINT message)
{
    g_window = window;
    g_message = message;
    static std::once_flag once;
    std::call_once(once, [] {
        const int fd = TerminationPipe();
        // The watcher lives as long as the process; it only ever posts.
        if (fd >= 0)
            std::thread(Watch, fd).detach();
    });
}

void SetEndBegun(bool begun)
{
    g_endBegun.store(begun);
}

bool EndBegun()
{
    return g_endBegun.load();
}

} // namespace port
