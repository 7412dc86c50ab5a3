// The process-wide objects the AmIf* entry points work on, until the
// platform object owns them: the event and LED managers, the module channels, the command table
// over them, the front-panel receivers, the status text and the life-cycle
// flags. Made on first use.
#pragma once

#include "CQvAmCommandTable.h"
#include "CQvApAppModuleMng.h"
#include "CQvEmExDllMng.h"
#include "CQvEvEventMng.h"
#include "CQvLeLEDMng.h"
#include "CQvSubMngList.h"
#include "QvAmSmallServices.h"

#include "port/handles.h"

#include <cstdint>
#include <mutex>

class CQvAmExportContext
{
  public:
    CQvAmExportContext();
    CQvAmExportContext(const CQvAmExportContext &) = delete;
    CQvAmExportContext &operator=(const CQvAmExportContext &) = delete;

    CQvEvEventMng Events;
    CQvLeLEDMng Leds;
    CQvEmExDllMng Extensions;
    CQvApAppModuleMng AppModules; // the module channels
    CQvSubMngList SubManagers;
    CQvAmCommandTable Commands;

    std::mutex Lock; // everything below
    CQvAmFrontPanelReceivers FrontPanel;
    CQvAmStatusText Status;
    uint32_t CreateMode = 0;
    HWND MainWindow = nullptr;
    bool Initialized = false;
    bool StartUp = false;
};

// The one context of the process.
CQvAmExportContext &QvAmExports();
