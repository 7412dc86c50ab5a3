// The AmIf* entry points of the version check at connect: the units that
// needed a download and the units and slots whose versions differ from this
// release's.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "QvAmExportGuard.h"

HARROWIN_EXPORT uint32_t AmIfGetDisconnectedUnitInfo(void)
{
    return QvAmGuard<uint32_t>(0, [] { return QvAmHarrowin().AppModules.GetDisconnectedUnitInfo(); });
}

HARROWIN_EXPORT int32_t AmIfIsVersionMissmatchUnit(HQVUNIT unit)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().AppModules.IsVersionMissmatchUnit(unit); });
}

HARROWIN_EXPORT int32_t AmIfIsVersionMissmatchSlot(HQVSLOT slot)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().AppModules.IsVersionMissmatchSlot(slot); });
}
