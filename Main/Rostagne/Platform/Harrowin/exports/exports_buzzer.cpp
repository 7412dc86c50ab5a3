// The AmIf* entry points of the buzzer setting.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "QvAmExportGuard.h"

HARROWIN_EXPORT int32_t AmIfSetBuzzerSetting(int32_t setting)
{
    return QvAmGuard<int32_t>(0, [&] { return QvAmHarrowin().Buzzer.SetBuzzerSetting(setting); });
}

HARROWIN_EXPORT int32_t AmIfGetBuzzerSetting(void)
{
    return QvAmGuard<int32_t>(0, [] { return QvAmHarrowin().Buzzer.GetBuzzerSetting(); });
}
