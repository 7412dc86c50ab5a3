// Where the program's own windows appear: every dialog, pop-up, splash and
// message box shown while the main window runs lies inside the main window
// (inside the screen when it is larger, or before the main window is
// shown) and stays above the window that opened it (the modal window on
// top, else the main window), whatever its own parent.
#pragma once

#include <QRect>

class QWidget;

namespace port::ui
{

// Keeps the windows shown from now on over `mainWindow` (an application
// event filter of the calling thread, removed with the main window).
// Calling it again with another window replaces the former.
void KeepWindowsOverMain(QWidget *mainWindow);

// The room a window of the panel may take: the main window's frame while
// one is kept (and shown), else the available area of `w`'s screen.
QRect PanelArea(const QWidget *w);

// Places one shown top-level `window` as above: above its opener, inside
// `mainWindow` when it fits there, else inside the screen.
void PlaceOverMain(QWidget *window, QWidget *mainWindow);

} // namespace port::ui
