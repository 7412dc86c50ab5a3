// The UI thread's port message queue, served from the Qt event loop.
//
// Once the pump is installed on a thread, that thread's Qt event loop (and
// every nested loop: modal dialogs, message boxes) serves the thread's port
// queue: messages sent from other threads, posted messages, due timers and
// WM_QUIT, which ends the loop with its exit code. Each posted message and
// timer is offered to port::PreTranslate before dispatch, as a message loop
// of the system does.
#pragma once

#include "port/handles.h"
#include "port/message.h"

class QObject;
class QWidget;

namespace port::ui
{

// Installs the pump on the calling thread (once; later calls do nothing).
// On the application's thread it lives as long as the QCoreApplication.
void InstallMessagePump();
// Removes it; the queue then waits for another reader.
void RemoveMessagePump();

// Gives a widget of the calling thread a window handle whose procedure is
// proc (owned by this thread; the pump is installed when missing). The handle
// is destroyed with the widget. The procedure is no longer called once the
// widget's destruction reached its children, so a widget that wants
// WM_DESTROY calls DestroyWindow(WindowOf(this)) in its own destructor.
// Returns null when the widget already has one or lives on another thread.
HWND AttachWindow(QWidget *widget, WindowProc proc);
// The live handle attached to the widget, or null.
HWND WindowOf(const QObject *widget);
// The reverse: the widget a live handle is attached to (AttachWindow), when
// both belong to the calling thread; null for any other handle.
QWidget *WidgetOf(HWND hwnd);

} // namespace port::ui
