#include "noframe/app/NoframeChannel.h"

#include "noframe/engine/CalcNoframe.h"

#include "framework/CommonParams.h"
#include "framework/MeasControl.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

namespace noframe
{

using framework::mfCapture;
using framework::mfCounter;
using framework::mfStream;

NoframeChannel::NoframeChannel(HWND parentWindow, HQVCHANNEL channel) : TChannel(parentWindow, channel)
{
    const std::int32_t mode = StartupMode();
    // 1. The parameters; 2. the remote commands.
    CreateNoframeParameters(Parameters(), mode);
    RegisterNoframeCommands(RemoteTable(), mode);
    // 4. The optical-module port.
    FHasCfp = framework::IsCfpSupported(mode);
    // 6. No traffic streams and no capture.
    framework::TMeasFunctions allowed = MeasControl().AllowedFunctions();
    allowed.Exclude(mfStream);
    allowed.Exclude(mfCapture);
    MeasControl().SetAllowedFunctions(allowed);
    // 7. The measurement data, with the optical-module items where there is a port.
    FOwnedMeasData = std::make_unique<TMeasDataNoframe>(mode);
    FMeasData = FOwnedMeasData.get();
    FMeasData->CommonData.HasCfp = FHasCfp;
}

NoframeChannel::~NoframeChannel()
{
    // The window first: its sheets and dialogs reach this channel's data.
    CloseWindow();
    FOwnedMeasData.reset();
}

std::int32_t NoframeChannel::SelectedLaneCount() const
{
    const auto *select =
        dynamic_cast<const framework::TListParameter *>(FParameters->FindFromID(ID_LANE_SELECT));
    return select != nullptr ? GetSelectedLaneCount(FStartupMode, select->SelectedValue()) : 0;
}

void NoframeChannel::FollowLaneSelection()
{
    if (FParameters->FindFromID(ID_LANE_SELECT) != nullptr)
        FMeasData->SetLaneCount(SelectedLaneCount());
    // The measurement log follows the lane count; the lists stay.
    if (MeasData() != nullptr)
        RegisterLogItems(false);
}

void NoframeChannel::ClearChart()
{
    if (FNoframeView != nullptr)
        FNoframeView->ClearChart();
}

void NoframeChannel::OnSettingChanged(std::int32_t group, bool /*isAfter*/)
{
    if (group == static_cast<std::int32_t>(SETID_PORT) || group == static_cast<std::int32_t>(SETID_COUNTER))
        ClearChart();
}

void NoframeChannel::OnFunctionExecuted(framework::TMeasFunction func, bool isStart)
{
    if (func == mfCounter && isStart)
        ClearChart();
}

framework::TMeasDataProvider *NoframeChannel::FetchMeasData()
{
    // 1. The data, the sheets and the log follow the lane selection.
    if (FParameters->FindFromID(ID_LANE_SELECT) != nullptr)
        FMeasData->SetLaneCount(SelectedLaneCount());
    // 2.
    FMeasData->ReadData(CommControl(), MeasControl().StartedFunctions());
    FMeasData->UpdateStatus(MeasControl());
    // 3. The loopback LED.
    if (const auto *loopback =
            dynamic_cast<const framework::TListParameter *>(FParameters->FindFromID(ID_LOOPBACK_MODE)))
        MeasControl().SetStatusBit(framework::msLoopback, loopback->SelectedIndex() == 1);
    // 4. The optical module's state byte.
    if (FMeasData->CommonData.HasCfp)
        SetCfpStatus(static_cast<std::uint8_t>(
            FMeasData->GetCommonStatusValue(framework::siCfpAbsent, 0, 0, false).Value));
    // 5. The same object every time: the channel takes it over once.
    FOwnedMeasData.release();
    return FMeasData;
}

void NoframeChannel::OnCfpStatusChanged(std::uint8_t oldStatus, std::uint8_t newStatus)
{
    TChannel::OnCfpStatusChanged(oldStatus, newStatus);
    ReadTransceiverSettings(StartupMode(), true);
}

void NoframeChannel::OnStartupFinished()
{
    TChannel::OnStartupFinished();
    if (!FHasCfp)
        ReadTransceiverSettings(StartupMode(), false);
}

} // namespace noframe
