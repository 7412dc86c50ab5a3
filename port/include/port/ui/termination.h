// A request to end the program from outside (SIGTERM, as a service manager or
// a test sends it; SIGINT, Ctrl+C in a terminal), handed to the UI thread as
// a call, so that the program closes the way its own window closes.
#pragma once

#include <functional>

namespace port::ui
{

// From now on SIGTERM and SIGINT call `request` on the thread that called
// this (it needs a running Qt event loop; the Qt application must exist);
// the signal itself only wakes that loop. While the first request is being
// served, a second signal ends the process the signal's default way, so a
// close that hangs can still be ended. False when it cannot be installed
// (or is installed already); the signals then keep their default action.
bool OnTerminationRequest(std::function<void()> request);

} // namespace port::ui
