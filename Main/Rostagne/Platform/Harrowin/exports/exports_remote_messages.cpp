// The entry points of remote program messages: the remote driver's one unit
// at a time (AmIfReqExeDem) and the add-on application's whole messages
// (AmIfRemoteCommand). Both run the remote manager's pipeline; a call that
// could not run answers the SCPI system error.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "QvAmExportGuard.h"

HARROWIN_EXPORT int32_t AmIfRemoteCommand(const char *commands, char *response, DWORD *length, BOOL keepPath)
{
    return QvAmGuard<int32_t>(QV_SCPI_SYSTEM_ERROR, [&] {
        return QvAmHarrowin().Remote.RemoteCommand(commands, response, length, keepPath);
    });
}

HARROWIN_EXPORT int32_t AmIfReqExeDem(int32_t mode, const char *message, void *blockData, DWORD blockLength,
                                      BOOL moreUnits, int32_t *responseIsBinary, char *response,
                                      DWORD *length, int32_t *pending)
{
    return QvAmGuard<int32_t>(QV_SCPI_SYSTEM_ERROR, [&] {
        return QvAmHarrowin().Remote.ReqExeDem(mode, message, blockData, blockLength, moreUnits,
                                               responseIsBinary, response, length, pending);
    });
}
