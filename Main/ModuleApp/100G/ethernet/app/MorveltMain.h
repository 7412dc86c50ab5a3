// The application object of the Ethernet plug-ins (40GbE and 100GbE builds).
#pragma once

#include "engine/CaptureData.h"
#include "engine/CaptureExport.h"
#include "framework/AppBase.h"

#include <functional>

namespace ethernet
{

class TMorveltMain : public framework::TAppBase
{
  public:
    using TAppBase::TAppBase;

    // The channels' exit and release, then the external viewer's watcher is
    // stopped (waiting up to 3,000 ms for it).
    bool OnExit() override;

    // Stops the watcher of the capture viewer; the capture export installs
    // it when it starts one.
    std::function<void(int waitMs)> StopViewerWatcher;

    // The file types ":MMEMory:STORe:CAPTure" writes: one set for every
    // channel of the plug-in, not saved.
    TCaptureExportTypes RemoteCaptureExportTypes =
        static_cast<TCaptureExportTypes>(Bit(cfPcap) | Bit(cfTableAll) | Bit(cfDetailAll));
};

} // namespace ethernet
