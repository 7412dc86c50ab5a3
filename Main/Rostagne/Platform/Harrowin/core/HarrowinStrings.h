// The manager's string table and its log helpers.
#pragma once

#include "QvResource.h"

enum : int {
    IDS_VER_TXT_UNREADABLE = 18,
    IDS_BACKUP_UNREADABLE = 66,
    IDS_LOG_INIT_FINISH = 40,
    IDS_LOG_CLOSE = 41,
    IDS_COMMAND_HANDLE_UNDEFINED = 42,
    IDS_COMMAND_HANDLE_UNSUPPORTED = 43,
    IDS_EXDLL_NAME_UNKNOWN = 56,
    IDS_REMOTE_DISPLAY = 106,
};

// The module handle under which the manager's strings are registered.
HINSTANCE HarrowinModule();
// Registers the string table (once; later calls do nothing).
void HarrowinRegisterStrings();

// A debug-log / operation-log line from the manager's string table, with
// the source position of the caller.
void HarrowinDebugLog(int stringId, const char *sourceFile, unsigned long line);
void HarrowinOperationLog(int stringId, const char *sourceFile, unsigned long line);
