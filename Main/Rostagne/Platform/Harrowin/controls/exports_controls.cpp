// The control library's entry point: the common bitmaps of the manager's
// controls.
#include "AmIf.h"
#include "CQvButtons.h"
#include "QvAmExportGuard.h"

// The panel-button parts 256 to 267; null for any other id. The bitmaps live
// as long as the process.
HARROWIN_EXPORT void *AmIfGetCommonBitmapHandle(uint32_t bitmapId)
{
    return QvAmGuard<void *>(nullptr, [&]() -> void * { return QvCtPanelBitmap(bitmapId); });
}
