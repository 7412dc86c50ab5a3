// The common-command entry point of the remote drivers: *IDN?, *OPT?, *RST,
// *CLS and *TRG run in the remote manager; the driver handles the others.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "QvAmExportGuard.h"

// A failure inside the manager reaches the controller as a system error.
HARROWIN_EXPORT int32_t AmIfRequestCommonCommand(uint32_t type, char *response, uint32_t *length)
{
    return QvAmGuard<int32_t>(QV_SCPI_SYSTEM_ERROR, [&] {
        return QvAmHarrowin().Remote.RequestCommonCommand(type, response, length);
    });
}
