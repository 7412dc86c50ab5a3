// Pictures of windows: the on-screen rectangle of a window, its pixels with
// its frame, and a bitmap written as a PNG file. Works on every Qt platform,
// the offscreen one of the tests included.
//
// The window manager draws the frame, and not every platform lets a program
// read it back, so a grab paints the widget itself into a picture of its
// frame rectangle; the frame's border is the widget's window colour. The
// pixels of the widget are its own even where other windows cover it.
#pragma once

#include "port/handles.h"
#include "port/ui/message_pump.h"

#include <string>

class QWidget;

namespace port::ui
{

struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0; // one past the last column
    int bottom = 0;
};

// The window's rectangle on the screen, frame included; false for a handle
// without a widget.
bool WindowFrameRect(HWND window, ScreenRect *rect);
// The size of the primary screen; false without one.
bool PrimaryScreenSize(int *width, int *height);

// Repaints the window, then copies width x height of its pixels, counted from
// (x, y) of its frame rectangle, into a new bitmap at (0, 0). Pixels outside
// the frame rectangle stay 0. The bitmap belongs to the caller
// (port::deleteBitmap); null for a handle without a widget or an empty size.
HBITMAP GrabWindow(HWND window, int x, int y, int width, int height);

// Writes the bitmap as a PNG file at a native path; false for an unknown
// bitmap or when the file cannot be written.
bool SaveBitmapAsPng(HBITMAP bitmap, const std::string &nativePath);

} // namespace port::ui
