// The application object of the Ethernet plug-ins (40GbE and 100GbE builds).
#pragma once

#include "engine/CaptureData.h"
#include "engine/CaptureExport.h"
#include "framework/AppBase.h"

#include <cstdint>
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

// The application object of a build with the Ethernet channel as its
// channel class and no window class: what the window's main block
// (CreateEthernetApplication) builds on, and what a host without windows
// (the remote command tests) runs.
TMorveltMain *CreateEthernetChannels(std::uint32_t id, const char *title, std::int32_t startupMode,
                                     const char *extension);

} // namespace ethernet
