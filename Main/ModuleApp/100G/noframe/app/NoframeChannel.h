// One channel of a no-frame build (the four builds alike: what differs comes
// from the startup mode), apart from its window. It holds the parameter set
// and the remote commands, owns the measurement data and fills in the
// channel's hooks: the counter start, the settings applied, the periodic
// reading, the optical module's insertion and removal and the start-up.
// Its window hears through INoframeView when the chart starts anew.
#pragma once

#include "noframe/engine/MeasDataNoframe.h"
#include "noframe/engine/ParamsNoframe.h"

#include "framework/Channel.h"

#include <cstdint>
#include <memory>

namespace noframe
{

class INoframeView
{
  public:
    virtual ~INoframeView() = default;
    // The chart starts anew.
    virtual void ClearChart() = 0;
};

class NoframeChannel : public framework::TChannel, public INoframeLanes
{
  public:
    NoframeChannel(HWND parentWindow, HQVCHANNEL channel);
    ~NoframeChannel() override;

    // The window, told when the chart starts anew; null for none.
    void SetNoframeView(INoframeView *view) { FNoframeView = view; }

    // The channel's CFP optical-module port (every no-frame build has one).
    bool HasCfp() const { return FHasCfp; }
    TMeasDataNoframe &NoframeData() { return *FMeasData; }

    // --- Hooks ----------------------------------------------------------------------
    void OnSettingChanged(std::int32_t group, bool isAfter) override;
    void OnFunctionExecuted(framework::TMeasFunction func, bool isStart) override;
    framework::TMeasDataProvider *FetchMeasData() override;
    void OnCfpStatusChanged(std::uint8_t oldStatus, std::uint8_t newStatus) override;
    void OnStartupFinished() override;

    // The measurement data and the log items follow parameter 304.
    void FollowLaneSelection() override;
    void ClearChart();

  private:
    // The lanes in use for the selected value of 304; 0 without it.
    std::int32_t SelectedLaneCount() const;

    INoframeView *FNoframeView = nullptr;
    bool FHasCfp = false;
    // Until the channel takes it over at its first reading.
    std::unique_ptr<TMeasDataNoframe> FOwnedMeasData;
    TMeasDataNoframe *FMeasData = nullptr;
};

} // namespace noframe
