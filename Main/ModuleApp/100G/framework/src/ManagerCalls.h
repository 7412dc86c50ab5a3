// The manager's AmIf* exports that the framework calls. A plug-in is loaded
// into the manager's process, which binds them by name; the references are
// weak, so that a program without the manager (a test host) still links and
// loads a plug-in, and every caller checks for a missing entry point first.
// The signatures are AmIf.h's; this header only makes the references weak.
#pragma once

#include "AmIf.h"

#pragma weak AmIfBeginSaveFile
#pragma weak AmIfWriteFile
#pragma weak AmIfReadFile
#pragma weak AmIfEndFile
#pragma weak AmIfMessageBox
#pragma weak AmIfAddEventReceiver
#pragma weak AmIfRemoveEventReceiver
#pragma weak AmIfSendEvent
#pragma weak AmIfSetLEDStatus
#pragma weak AmIfGetChannelInfo
#pragma weak AmIfGetConnection
#pragma weak AmIfWriteModuleData
#pragma weak AmIfReadModuleDataEx
#pragma weak AmIfReadMeasureData
#pragma weak AmIfInstructOperation
#pragma weak AmIfGetSlotInfo
#pragma weak AmIfGetVisibleChannel
#pragma weak AmIfIsPanelLock
#pragma weak AmIfIsRemote
#pragma weak AmIfIsOpelogEnabled
#pragma weak AmIfNotifyOpelogCommand
#pragma weak AmIfWriteOpelogComment
#pragma weak AmIfShowCursorKeypadWindow
#pragma weak AmIfShowSelectWindow
#pragma weak AmIfInputString
