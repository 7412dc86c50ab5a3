// Window operations by handle, for windows that are Qt widgets with a handle
// of their own (port::ui::AttachWindow). Each operation acts on the widget
// that the handle is attached to, on the calling thread only; for any other
// handle (none, destroyed, a message window, another thread's) it does
// nothing and returns false.
#pragma once

#include "port/handles.h"

namespace port::ui
{

struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Shows or hides the window.
bool ShowWindowByHandle(HWND hwnd);
bool HideWindowByHandle(HWND hwnd);
// Places the window at (x, y) in its parent's client coordinates (screen
// coordinates for a top-level window) with the given size; with `repaint`
// the window is scheduled for repainting.
bool MoveWindowByHandle(HWND hwnd, int x, int y, int width, int height, bool repaint);
// Brings the window to the top of its siblings' z-order.
bool RaiseWindowByHandle(HWND hwnd);
// Enables or disables the window (and with it its children).
bool EnableWindowByHandle(HWND hwnd, bool enable);
// Gives the window the keyboard focus.
bool FocusWindowByHandle(HWND hwnd);
// Schedules the whole window for repainting; with `now` it is painted
// before the call returns.
bool RepaintWindowByHandle(HWND hwnd, bool now);
// The window's rectangle in screen coordinates.
bool WindowRectByHandle(HWND hwnd, WindowRect &rect);

} // namespace port::ui
