// The value pop-up windows on the control library (Qt Widgets), as the
// platform object plugs them into the common control manager's hooks. Each
// runs its window modally on the UI thread, owned by owner.
#pragma once

#include "AmIf.h"

#include "port/handles.h"

#include <cstdint>

// Releases whatever widget holds the mouse capture.
void QvCcReleaseMouseCapture();

// The cursor keypad window (CQvCcCursorKeypadDlg); returns once it has
// closed, however it was closed (the answer is not looked at).
int32_t QvCcRunCursorKeypadWindow(QVCURSORKEYPADINFO *info, HWND owner);

// The select window (CQvCcSelectDlg): 1 when an item was chosen
// (result->llSelectedIndex written), else 0.
int32_t QvCcRunSelectWindow(QVSELECTWINDOWINFO *request, QVSELECTWINDOWRESULT *result, HWND owner);
