// The application object of the OTN plug-ins (seven builds of one source).
#pragma once

#include "framework/AppBase.h"

#include <cstdint>

namespace otn
{

class TAppOTNMain : public framework::TAppBase
{
  public:
    using TAppBase::TAppBase;

    // The channels' exit and release, then the capture viewer's watcher is
    // stopped (waiting up to 3,000 ms for it).
    bool OnExit() override;
};

// The application object of a build with the OTN channel as its channel
// class and no window class: what the window's main block
// (CreateOtnApplication) builds on.
TAppOTNMain *CreateOtnChannels(std::uint32_t id, const char *title, std::int32_t startupMode,
                               const char *extension);

} // namespace otn
