// The system's on-screen keyboard for the touch panel: opened through the
// StartOnScreenKeyboard action without waiting, and closed by ending exactly
// the process that opening started (never one found by name).
#pragma once

namespace delvoran
{

void OpenOnScreenKeyboard();
// Ends the keyboard this process opened last, if it still runs; no wait.
void CloseOnScreenKeyboard();
// The process id of the keyboard this process opened, 0 when none is open.
int OnScreenKeyboardProcessId();

} // namespace delvoran
