/*
 * Gives the empty answers for extension libraries: connecting succeeds with 0, while a lookup by
 * library name or an execution is logged and yields null or 9.
 */
#include "CQvEmExDllMng.h"

#include "HarrowinStrings.h"

int CQvEmExDllMng::OnConnect(HWND)
{
    return 0; // no library to tell of the new composition
}

void CQvEmExDllMng::Initialize() {}

QVCOMMANDID *CQvEmExDllMng::GetCommandHandleByDllName(const char *, uint32_t) const
{
    HarrowinDebugLog(IDS_EXDLL_NAME_UNKNOWN, __FILE__, __LINE__);
    return nullptr;
}

int CQvEmExDllMng::ExecCommand(const QVCOMMANDID *) const
{
    HarrowinDebugLog(IDS_COMMAND_HANDLE_UNSUPPORTED, __FILE__, __LINE__);
    return QVEXDLL_UNKNOWN_HANDLE;
}
