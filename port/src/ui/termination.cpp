#include "port/ui/termination.h"

#include "port/termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>

namespace port::ui
{
namespace
{

std::function<void()> g_request;
bool g_watching = false;

} // namespace

void OnTerminationRequest(std::function<void()> request)
{
    g_request = std::move(request);
    if (g_watching)
        return;
    // The core's self-pipe and handlers; the notifier serves it from the loop.
    const int fd = port::TerminationPipe();
    if (fd < 0)
        return;
    g_watching = true;
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd] {
        // Readable: one read takes what the signal wrote without blocking.
        char bytes[16];
        [[maybe_unused]] const ssize_t n = read(fd, bytes, sizeof bytes);
        if (g_request)
            g_request();
    });
}

} // namespace port::ui
