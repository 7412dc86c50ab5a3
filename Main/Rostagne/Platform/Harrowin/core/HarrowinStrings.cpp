/*
 * Holds the manager's message texts and writes log lines by string number. Both log helpers
 * register the table before they call the log, so a caller needs no set-up step, even for the
 * first line.
 */
#include "HarrowinStrings.h"

#include "CQvLog.h"

#include <mutex>

namespace
{

const QVSTRINGENTRY kStrings[] = {
    {IDS_VER_TXT_UNREADABLE, "Fail in reading of \"Ver.txt\""},
    {IDS_BACKUP_UNREADABLE, "Fail in reading BackupFile."},
    {IDS_LOG_INIT_FINISH, "Log init finish."},
    {IDS_LOG_CLOSE, "Log close."},
    {IDS_COMMAND_HANDLE_UNDEFINED, "未定義の拡張コマンドハンドルを受け取りました"},
    {IDS_COMMAND_HANDLE_UNSUPPORTED, "未対応の拡張コマンドハンドルを受け取りました"},
    {IDS_EXDLL_NAME_UNKNOWN, "拡張DLL名からインターフェイスを取得できませんでした"},
    {IDS_REMOTE_DISPLAY,
     "The measurement results display cannot be updated during remote control.\nPress the [Remote] "
     "button to return to local control and re-open the updated measurement results display."},
};

// Only the address of this variable matters: it is unique in the process and serves as the module
// handle.
int g_moduleTag;

} // namespace

HINSTANCE HarrowinModule()
{
    return &g_moduleTag;
}

void HarrowinRegisterStrings()
{
    static std::once_flag once;
    // Threads that arrive together wait until the one registration is done. If it throws, the flag
    // stays unset and the next call tries again.
    std::call_once(once, [] {
        QvRegisterStringTable(HarrowinModule(), kStrings, sizeof kStrings / sizeof kStrings[0]);
    });
}

void HarrowinDebugLog(int stringId, const char *sourceFile, unsigned long line)
{
    HarrowinRegisterStrings();
    CQvLog::GetInstance()->DebugLog(stringId, HarrowinModule(), sourceFile, line);
}

void HarrowinOperationLog(int stringId, const char *sourceFile, unsigned long line)
{
    HarrowinRegisterStrings();
    CQvLog::GetInstance()->OperationLog(stringId, HarrowinModule(), sourceFile, line);
}
