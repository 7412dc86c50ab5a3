// An orderly end asked for from outside: the first SIGINT or SIGTERM (Ctrl+C
// in a terminal, a service manager's stop, a session's end) runs the
// program's own end from its event loop; a second one ends the process at
// once with the signal's exit status (128 + signal number).
#pragma once

#include <functional>

namespace port::ui
{

// `request` runs on the Qt application's thread, from its event loop, once
// per first signal. Call it once, after the QApplication exists; a later
// call replaces the request.
void OnTerminationRequest(std::function<void()> request);

} // namespace port::ui
