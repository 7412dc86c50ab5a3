// The windows of the buzzer and the system alarm on Qt Widgets: the
// "System Alarm" dialog over CQvErErrorDlg, and the buzzer's test window.
// Both are used only while a Qt application exists; without one the dialog
// returns at once and no test window is made.
#pragma once

#include "CQvBzBuzzerMng.h"
#include "CQvErErrorMng.h"

#include <memory>

// Runs the dialog modally (the Qt application's thread).
void QvErRunErrorDlgWindow(CQvErErrorDlg &dialog, HWND owner);
// The buzzer's test window: hidden, without owner; shows "On - %d Hz" and
// "Off" for the tone messages posted to it from any thread.
std::unique_ptr<IQvBzTestWindow> QvBzMakeTestWindow();
// Puts both in place for the process (the platform object does this when it
// is made).
void QvInstallAlarmWindows();
