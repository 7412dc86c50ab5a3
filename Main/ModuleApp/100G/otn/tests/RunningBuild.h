// The application object of one OTN build for the time of a test: the engine
// reads the startup mode from it on every call, so a test switches builds by
// making another.
#pragma once

#include "framework/AppBase.h"

#include <cassert>

namespace otn_test
{

class TRunningBuild
{
  public:
    explicit TRunningBuild(int mode)
    {
        assert(framework::AppInstance == nullptr);
        framework::AppInstance = new framework::TAppBase(0x602, "OTN", mode);
    }
    ~TRunningBuild()
    {
        delete framework::AppInstance;
        framework::AppInstance = nullptr;
    }
    TRunningBuild(const TRunningBuild &) = delete;
    TRunningBuild &operator=(const TRunningBuild &) = delete;
};

// The startup modes of the seven builds.
inline constexpr int kQuillan = 1;
inline constexpr int kWistrel = 6;
inline constexpr int kFennick = 10;
inline constexpr int kHollisk = 11;
inline constexpr int kGarvenot = 12;
inline constexpr int kDrabwell = 13;
inline constexpr int kPellimor = 14;

} // namespace otn_test
