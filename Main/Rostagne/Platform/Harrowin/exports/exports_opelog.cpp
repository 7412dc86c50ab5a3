// The operation log's AmIf* functions, forwarded to the platform object's
// operation log.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "QvAmExportGuard.h"

// Passes comments, command notices and the enabled query to the operation log held by the platform
// object; the two writers answer 0 whatever the log did, so only the query's result carries
// information.
HARROWIN_EXPORT int32_t AmIfWriteOpelogComment(const char *text, int32_t kind)
{
    return QvAmGuard<int32_t>(0, [&] {
        QvAmHarrowin().Opelog.WriteComment(text, kind);
        return 0;
    });
}

HARROWIN_EXPORT int32_t AmIfNotifyOpelogCommand(void *slotOrChannel, const char *text)
{
    return QvAmGuard<int32_t>(0, [&] {
        QvAmHarrowin().Opelog.NotifyCommand(slotOrChannel, text);
        return 0;
    });
}

HARROWIN_EXPORT int32_t AmIfIsOpelogEnabled(void)
{
    return QvAmGuard<int32_t>(0, [] { return QvAmHarrowin().Opelog.IsEnabled(); });
}
