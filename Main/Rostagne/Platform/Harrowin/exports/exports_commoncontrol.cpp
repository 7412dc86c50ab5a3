// The value pop-ups and the common bitmaps: forwarded to the common control
// manager of the platform object.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "QvAmExportGuard.h"

// The request must really point to a QVCURSORKEYPADINFO, since the cast from void cannot check it.
HARROWIN_EXPORT int32_t AmIfShowCursorKeypadWindow(void *request)
{
    return QvAmGuard<int32_t>(0, [&] {
        return QvAmHarrowin().CommonControl.ShowCursorKeypadWindow(
            static_cast<QVCURSORKEYPADINFO *>(request));
    });
}

HARROWIN_EXPORT int32_t AmIfHideCursorKeypadWindow(void)
{
    return 1;
}

// Both pointers are cast unchecked and passed on even when null. An exception gives 0, which the
// caller cannot tell from a 0 answered by the manager.
HARROWIN_EXPORT int32_t AmIfShowSelectWindow(void *request, void *result)
{
    return QvAmGuard<int32_t>(0, [&] {
        return QvAmHarrowin().CommonControl.ShowSelectWindow(static_cast<QVSELECTWINDOWINFO *>(request),
                                                             static_cast<QVSELECTWINDOWRESULT *>(result));
    });
}

// An exception, even one thrown while the platform object is being reached, gives a null handle.
HARROWIN_EXPORT void *AmIfGetCommonBitmapHandle(uint32_t bitmapId)
{
    return QvAmGuard<void *>(
        nullptr, [&]() -> void * { return QvAmHarrowin().CommonControl.GetCommonBitmap(bitmapId); });
}
