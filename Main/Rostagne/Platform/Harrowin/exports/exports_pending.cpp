// The AmIf* functions this system does not build: they take their arguments
// and do nothing.
#include "AmIf.h"
#include "QvAmExportGuard.h"

namespace
{

// Returned by some of the calls below, while others answer 0; a caller testing for 0 alone sees
// the two groups differently.
constexpr int32_t kNotServed = 5;

} // namespace

/* Not built in this system */

HARROWIN_EXPORT void AmIfGetPrintSetup(uintptr_t, uintptr_t) {}
// Nothing is stored, so a later AmIfGetPrintSetup has nothing to hand back and leaves the memory
// behind its arguments untouched.
HARROWIN_EXPORT void AmIfSetPrintSetup(uintptr_t, uintptr_t) {}
HARROWIN_EXPORT int32_t AmIfBuzzerOperation(uintptr_t, uintptr_t)
{
    return 0;
}
// Agrees with AmIfGetGroupChannelList, which also answers 0 and writes no entries, so a caller
// sizing its list by this count reserves none.
HARROWIN_EXPORT int32_t AmIfGetGroupChannelListCount(uintptr_t, uintptr_t)
{
    return 0;
}
HARROWIN_EXPORT int32_t AmIfGetGroupNumber(uintptr_t, uintptr_t)
{
    return 0;
}
HARROWIN_EXPORT int32_t AmIfIsLogicboardMaster(uintptr_t, uintptr_t)
{
    return 0;
}
HARROWIN_EXPORT int32_t AmIfPrintSetupDialog(uintptr_t, uintptr_t)
{
    return 0;
}
// Answers kNotServed, as the bitmap, text and end calls do, so a print job is turned down at its
// first step; the two dialog calls answer 0 instead.
HARROWIN_EXPORT int32_t AmIfBeginPrint(uintptr_t, uintptr_t, uintptr_t)
{
    return kNotServed;
}
HARROWIN_EXPORT int32_t AmIfSetGroupNumber(uintptr_t, uintptr_t, uintptr_t)
{
    return kNotServed;
}
HARROWIN_EXPORT int32_t AmIfEndPrint(uintptr_t)
{
    return kNotServed;
}
HARROWIN_EXPORT int32_t AmIfGetModuleLEDStatus(uintptr_t)
{
    return kNotServed;
}
HARROWIN_EXPORT int32_t AmIfSetModuleLEDStatus(uintptr_t)
{
    return kNotServed;
}
HARROWIN_EXPORT int32_t AmIfPrintBitmap(uintptr_t, uintptr_t)
{
    return kNotServed;
}
HARROWIN_EXPORT int32_t AmIfPrintText(uintptr_t, uintptr_t)
{
    return kNotServed;
}
HARROWIN_EXPORT int32_t AmIfGetGroupChannelList(uintptr_t, uintptr_t, uintptr_t, uintptr_t)
{
    return 0;
}
HARROWIN_EXPORT int32_t AmIfGet25GSystemInfo(uintptr_t)
{
    return 0;
}
HARROWIN_EXPORT int32_t AmIfGet25GSystemRelationalMuxDemux(uintptr_t)
{
    return 0;
}
HARROWIN_EXPORT int32_t AmIfGetChannelSyncInfo(uintptr_t)
{
    return 0;
}
HARROWIN_EXPORT int32_t AmIfGetCombinationInfo(uintptr_t)
{
    return 0;
}
HARROWIN_EXPORT int32_t AmIfIs10kOverUnit(uintptr_t)
{
    return 0;
}
HARROWIN_EXPORT int32_t AmIfPrintDialog(uintptr_t)
{
    return 0;
}
HARROWIN_EXPORT int32_t AmIfSetBuzzer(uintptr_t)
{
    return 0;
}
HARROWIN_EXPORT int32_t AmIfSetBuzzerFrequency(uintptr_t)
{
    return 0;
}
HARROWIN_EXPORT int32_t AmIfGet25GSystemRelationalModule(uintptr_t, uintptr_t, uintptr_t, uintptr_t)
{
    return kNotServed;
}
// The value is dropped, and AmIfIsAutoMeasExecute below answers 0 whatever was set.
HARROWIN_EXPORT void AmIfSetAutoMeasExecute(uintptr_t) {}
HARROWIN_EXPORT int32_t AmIfIsAutoMeasExecute(void)
{
    return 0;
}
