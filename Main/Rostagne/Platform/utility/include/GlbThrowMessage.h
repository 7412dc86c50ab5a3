// Empties the calling thread's message queue for one window (null: all of
// the thread's messages): key and mouse-button presses are dropped, the rest
// dispatched; a quit message is put back and ends the call.
#pragma once

#include "port/handles.h"

extern "C" void GlbThrowMessage(HWND hwnd);
