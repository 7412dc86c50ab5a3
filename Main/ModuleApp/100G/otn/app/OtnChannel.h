// One channel of the OTN applications (the seven builds alike: what differs
// comes from the startup mode through the layer model), apart from its
// window. It registers the OTN parameter table, owns the OTN measurement
// data, the capture manager and the delay and APS logs, follows the port's
// through condition and fills in the channel's hooks: state bits, the rules
// after a settings change, the capture start and stop, the delay and APS
// starts, the periodic reading, start-up and exit. What its window shows of
// it, the window hears through IOtnView.
#pragma once

#include "otn/app/CaptureSeam.h"
#include "otn/engine/CalcOTN.h"
#include "otn/engine/MeasDataOTN.h"
#include "otn/engine/MeasLog.h"

#include "framework/Channel.h"

#include <cstdint>
#include <memory>

namespace otn
{

// The setting buttons whose enabled state follows the through condition.
enum TOtnButton { obTestPattern, obGfpT, obOhPreset, obLaneMapping, obRelativeSkew, obErrorAlarm };

// What an OTN channel tells its window, beyond the framework's notices.
class IOtnView
{
  public:
    virtual ~IOtnView() = default;
    // A setting button the window has (ignored otherwise) is enabled or not.
    virtual void EnableOtnButton(TOtnButton button, bool enabled) = 0;
    // The Delay tab is shown or hidden.
    virtual void DelaySheetShown(bool shown) = 0;
    // The chart starts anew.
    virtual void ClearChart() = 0;
    // New delay or APS results, or their measurement started anew.
    virtual void DelayUpdated(const TMeasDataOTN &data) = 0;
    virtual void ApsUpdated(const TMeasDataOTN &data) = 0;
    // The capture's trigger state (every tick), its data changed.
    virtual void CaptureTrigger(TCaptureDataType type, bool triggered) = 0;
    virtual void CaptureDataChanged(const TMeasDataOTN &data) = 0;
    // What the data monitor sheet shows.
    virtual TDataMonitorTarget MonitorTarget() const = 0;
};

class OtnChannel : public framework::TChannel
{
  public:
    OtnChannel(HWND parentWindow, HQVCHANNEL channel);
    ~OtnChannel() override;

    void SetOtnView(IOtnView *view) { FOtnView = view; }

    TMeasDataOTN &OtnData() { return *FMeasData; }
    ICaptureManager &CaptureMng() { return *FCaptureMng; }
    TMeasLogControl &DelayLog() { return *FDelayLog; }
    TMeasLogControl &ApsLog() { return *FApsLog; }
    bool HasCfp() const { return FHasCfp; }
    TThroughCondition ThroughMode() const { return FThroughMode; }

    // --- Hooks ----------------------------------------------------------------------
    void UpdateStateInfo(QVMODULESTATE &state) override;
    void OnSettingChanged(std::int32_t id, bool isAfter) override;
    bool OnBeforeFunction(framework::TMeasFunction func, framework::TMeasOperation ope) override;
    void OnFunctionExecuted(framework::TMeasFunction func, bool isStart) override;
    framework::TMeasDataProvider *FetchMeasData() override;
    void OnCfpStatusChanged(std::uint8_t oldStatus, std::uint8_t newStatus) override;
    void OnStartupFinished() override;
    void OnExit() override;

    // --- Own operations -------------------------------------------------------------
    // Parameter 3922 "Capture Type".
    TCaptureDataType GetCaptureType();
    // The operation code of the capture function: the start code of the
    // chosen capture type, the stop code of the type the capture manager
    // runs (the type may have been changed meanwhile). Other functions keep
    // their code.
    void GetCaptureOpeId(framework::TMeasFunction func, bool start, std::uint32_t &code) const;
    void RestartCapture(bool isAfter);
    // The GMP page's viewer button: the GMP capture written to the viewer's
    // file and the capture viewer started on it; false when the file could
    // not be written (shown) or no viewer was started.
    bool OpenGmpViewer();
    void RestartDelay(bool isAfter);
    void RestartAps(bool isAfter);
    // Applies the through condition of the parameters: functions, buttons,
    // the Delay tab, and on the change out of normal the error/alarm reset.
    void UpdateThroughMode();
    // Allows (and enables) or forbids a function; whether its enabled state changed.
    bool SetFunctionAllowed(framework::TMeasFunction func, bool allowed);

  private:
    void ClearChart();
    void CaptureSendStop();
    void CaptureDataNeeded();
    void CaptureDataChanged();
    void Restart(framework::TMeasFunction func, bool isAfter);
    void ReadDelayAndAps();

    IOtnView *FOtnView = nullptr;
    std::unique_ptr<TMeasDataOTN> FOwnedMeasData; // until the channel takes it over
    TMeasDataOTN *FMeasData = nullptr;
    bool FHasCfp = true;
    std::unique_ptr<ICaptureManager> FCaptureMng;
    std::unique_ptr<TMeasLogControl> FDelayLog;
    std::unique_ptr<TMeasLogControl> FApsLog;
    TThroughCondition FThroughMode = tcNormal;
};

} // namespace otn
