// The application object of the no-frame plug-ins.
#pragma once

#include "framework/AppBase.h"

#include <cstdint>

namespace noframe
{

// A TAppBase that changes nothing of it.
class TAppNoframeMain : public framework::TAppBase
{
  public:
    using TAppBase::TAppBase;
};

// The application object of a build with the no-frame channel as its
// channel class and no window class: what the window's main block builds
// on, and what a host without windows (the remote command tests) runs.
TAppNoframeMain *CreateNoframeChannels(std::uint32_t id, const char *title, std::int32_t startupMode,
                                       const char *extension);

} // namespace noframe
