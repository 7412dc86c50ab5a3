/*
 * Wires the shared managers together once, on the first QvAmExports call; list order makes Events
 * the first to connect and the last to disconnect.
 */
#include "QvAmExportContext.h"

CQvAmExportContext::CQvAmExportContext() : Leds(&Events), Commands(&Extensions)
{
    SubManagers.Add(&Events, "EvEventMng");
    SubManagers.Add(&Leds, "LeLEDMng");
    SubManagers.Add(&Extensions, "EmExDllMng");
    SubManagers.Add(&AppModules, "ApAppModuleMng");
    AppModules.SetEventSink(&Events);
    Commands.Register(SubManagers);
}

CQvAmExportContext &QvAmExports()
{
    static CQvAmExportContext context;
    return context;
}
