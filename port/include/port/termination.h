// An orderly end asked for from outside, for programs whose loop is the
// message loop of this layer (no Qt): the first SIGINT or SIGTERM becomes a
// message posted to a window, which the window's thread serves like any other
// (WM_CLOSE: the program closes the normal way). A second signal ends the
// process at once with 128 + the signal's number. The signal handler only
// writes a byte; a watcher thread posts the message.
//
// Windowed programs use port::ui::OnTerminationRequest instead.
#pragma once

#include "port/handles.h"

namespace port
{

// Posts `message` to `window` once per first signal. Call it once; a later
// call changes the window and message.
void PostOnTermination(HWND window, UINT message);

// The read end of the self-pipe that the first signal writes a byte to; the
// handlers are installed on the first call. -1 when the pipe cannot be made.
// For loops that watch it themselves (the Qt part's notifier).
int TerminationPipe();

// The process's orderly end has begun, however it was asked for (a signal, a
// close, a session end). From then on the UI thread serves no more calls that
// other threads post to it and wait for, so such a wait gives up at once.
// Set by whoever runs the end; a program that starts over in the same
// process (a test) clears it again.
void SetEndBegun(bool begun);
bool EndBegun();

} // namespace port
