/*
 * Runs one OTN channel: it wires parameters, remote commands, capture manager and logs together,
 * then keeps them in step with the module. FetchMeasData is the regular path: it settles the
 * through condition, fills the reading's conditions, reads the module, and passes the results to
 * the capture manager, the logs and the view. Setting changes come in through OnSettingChanged and
 * restart what is running. FThroughMode holds the condition last applied, and UpdateThroughMode
 * acts on the difference from it. The view may be absent, so its uses are guarded by a null test.
 */
#include "otn/app/OtnChannel.h"

#include "otn/app/BrivaneIf.h"
#include "otn/app/OtnParams.h"
#include "otn/app/RemoteCommands.h"

#include "framework/AppBase.h"
#include "framework/CommControl.h"
#include "framework/CommonParams.h"
#include "framework/ParamErrors.h"
#include "framework/Parameter.h"

namespace otn
{

using framework::mfAPS;
using framework::mfCapture;
using framework::mfCounter;
using framework::mfDelay;
using framework::mfErrAlarm;
using framework::mfStream;
using framework::moStart;
using framework::moStop;
using framework::TMeasFunction;
using framework::TMeasFunctions;
using framework::TMeasOperation;

namespace
{

// The channel state bit that makes the link condition meaningful.
constexpr std::uint8_t kStateEthernet = 0x04;
constexpr std::int64_t kPortModeLoopback = 1;

// The capture-running and trigger statuses of each capture type.
struct TCaptureStatus {
    TStatusIndex Running;
    TStatusIndex Trigger;
};
// Indexed by the numeric value of TCaptureDataType, so the rows must stay in the order of that
// enumeration.
constexpr TCaptureStatus kCaptureStatus[kCaptureDataTypeCount] = {
    {siOhCapture, siOhCapTrigger},
    {siFrameCapture, siFrameCapTrigger},
    {siGmpCapture, siGmpCapTrigger},
};

std::size_t TypeIndex(TCaptureDataType type)
{
    return static_cast<std::size_t>(type);
}

} // namespace

OtnChannel::OtnChannel(HWND parentWindow, HQVCHANNEL channel) : TChannel(parentWindow, channel)
{
    const std::int32_t mode = StartupMode();
    // The parameter table, then the remote commands: the common ones again
    // and the OTN rows of the build.
    RegisterOtnParameters(Parameters(), mode);
    RegisterOtnRemoteCommands(RemoteTable(), mode);
    FHasCfp = framework::IsCfpSupported(mode);
    // A PRBS client sends no stream.
    if (!IsEthernetClient()) {
        TMeasFunctions allowed = MeasControl().AllowedFunctions();
        allowed.Exclude(mfStream);
        MeasControl().SetAllowedFunctions(allowed);
    }
    // The operation code is worked out when a function is started or stopped, because the capture
    // type can change between the two.
    MeasControl().OnGetMeasOpeId = [this](framework::TMeasControl &, TMeasFunction func, bool start,
                                          std::uint32_t &code) { GetCaptureOpeId(func, start, code); };
    FOwnedMeasData = std::make_unique<TMeasDataOTN>(mode);
    // FMeasData is the pointer used everywhere; FOwnedMeasData only keeps the object alive until
    // the first FetchMeasData gives it up.
    FMeasData = FOwnedMeasData.get();
    FCaptureMng = CreateCaptureManager(*FMeasData);
    FCaptureMng->OnSendStop = [this] { CaptureSendStop(); };
    FCaptureMng->OnDataNeeded = [this] { CaptureDataNeeded(); };
    FCaptureMng->OnDataChanged = [this] { CaptureDataChanged(); };
    // The allowed set is fetched again rather than built anew, so the exclusion of mfStream made
    // above survives.
    TMeasFunctions allowed = MeasControl().AllowedFunctions();
    allowed.Include(mfDelay);
    allowed.Include(mfAPS);
    MeasControl().SetAllowedFunctions(allowed);
    MeasControl().Enable(TMeasFunctions{mfDelay, mfAPS}, true);
    FDelayLog = std::make_unique<TMeasLogControl_Delay>(this, FMeasData);
    FApsLog = std::make_unique<TMeasLogControl_APS>(this, FMeasData);
}

OtnChannel::~OtnChannel()
{
    // The window first: its sheets reach this channel's data. Then what
    // holds the measurement data (an open log writes its footer from it),
    // and the data last, here or (once taken over) in the base.
    CloseWindow();
    FDelayLog.reset();
    FApsLog.reset();
    FCaptureMng.reset();
    // Does nothing once FetchMeasData has released the pointer; it deletes the data only when no
    // reading ever took place.
    FOwnedMeasData.reset();
}

// --- Hooks -------------------------------------------------------------------------

void OtnChannel::UpdateStateInfo(QVMODULESTATE &state)
{
    if (IsEthernetClient())
        state.byChannelState |= kStateEthernet;
}

void OtnChannel::OnSettingChanged(std::int32_t id, bool isAfter)
{
    // The port and counter cases ignore isAfter and act on either call, APS and Delay act only
    // after the change, and capture uses both calls.
    switch (id) {
    case SETID_PORT:
        UpdateThroughMode();
        break;
    case SETID_COUNTER:
        ClearChart();
        break;
    case SETID_APS:
        RestartAps(isAfter);
        break;
    case SETID_DELAY:
        RestartDelay(isAfter);
        break;
    case SETID_CAPTURE:
        RestartCapture(isAfter);
        break;
    default:
        break;
    }
}

bool OtnChannel::OnBeforeFunction(TMeasFunction func, TMeasOperation ope)
{
    if (func != mfCapture)
        return true;
    if (ope == moStart) {
        const TCaptureDataType type = GetCaptureType();
        // The condition is saved first because OnStart works on it. The same type goes to both
        // calls, so they cannot disagree.
        FCaptureMng->SaveCondition(type, Parameters());
        return FCaptureMng->OnStart(type);
    }
    if (ope == moStop)
        return FCaptureMng->OnStop();
    return true;
}

void OtnChannel::OnFunctionExecuted(TMeasFunction func, bool isStart)
{
    switch (func) {
    case mfCounter:
        if (isStart)
            ClearChart();
        break;
    case mfDelay:
        if (isStart) {
            MeasControl().SetEvent(mfDelay);
            // The condition is imported before the old data is cleared and the view redrawn, and
            // the log starts last, so it starts on the new condition with empty data.
            FMeasData->ImportDelayCondition(Parameters());
            FMeasData->ClearDelayData(true);
            if (FOtnView != nullptr)
                FOtnView->DelayUpdated(*FMeasData);
            FDelayLog->Start();
        } else {
            FDelayLog->Stop();
        }
        break;
    case mfAPS:
        if (isStart) {
            MeasControl().SetEvent(mfAPS);
            FMeasData->ImportApsCondition(Parameters());
            FMeasData->ClearApsData(true);
            if (FOtnView != nullptr)
                FOtnView->ApsUpdated(*FMeasData);
            FApsLog->Start();
        } else {
            FApsLog->Stop();
        }
        break;
    default:
        break;
    }
}

framework::TMeasDataProvider *OtnChannel::FetchMeasData()
{
    framework::TParamMgr &params = Parameters();
    // 1.
    UpdateThroughMode();
    // 2. The conditions of this reading.
    TMeasCondition &c = FMeasData->Condition;
    // The detection switches sit 8 IDs apart: i = 0 reads ID_SM_TIM, i = 2 reads ID_SM_TIM + 16.
    // Where the build has no such parameter, the switch keeps its former value.
    for (int i = 0; i < kTimDetectionCount; ++i)
        if (params.FindFromID(static_cast<std::uint16_t>(ID_SM_TIM + 8 * i)) != nullptr)
            c.TimDetect[static_cast<std::size_t>(i)] =
                params.GetIntValue(static_cast<std::uint16_t>(ID_SM_TIM + 8 * i), 0) != 0;
    if (params.FindFromID(ID_OVERSIZE) != nullptr)
        c.OversizeThreshold = static_cast<std::int32_t>(params.GetIntValue(ID_OVERSIZE, 0));
    // Taken after UpdateThroughMode, so the reading and the through status bit below use the
    // condition just applied.
    c.ThroughMode = FThroughMode;
    // While a capture is under way the function's state is that of the type
    // it runs, whatever the parameter has meanwhile become.
    c.CaptureType = FCaptureMng->State() != csStop ? FCaptureMng->CaptureType() : GetCaptureType();
    c.DataMonitorTarget = FOtnView != nullptr ? FOtnView->MonitorTarget() : dmOther;
    // 3.
    FMeasData->ReadData(CommControl(), MeasControl().StartedFunctions());
    FMeasData->UpdateStatus(MeasControl());
    FMeasData->ImportChSettings(params);
    // 4.
    MeasControl().SetStatusBit(framework::msLoopback,
                               params.GetIntValue(ID_PORT_MODE, 0) == kPortModeLoopback);
    MeasControl().SetStatusBit(framework::msThrough, FThroughMode != tcNormal);
    // 5. The optical module's state.
    if (FHasCfp)
        SetCfpStatus(static_cast<std::uint8_t>(
            FMeasData->GetCommonStatusValue(framework::siCfpAbsent, 0, 0, false).Value));
    // 6. The capture statuses of the running type to the capture manager.
    FMeasData->ImportCaptureConditions(params);
    // Follows the manager's type and not the parameter, so a type changed during a capture does
    // not switch to the status pair of another capture.
    const TCaptureStatus &status = kCaptureStatus[TypeIndex(FCaptureMng->CaptureType())];
    FCaptureMng->NotifyStatus(
        framework::IsStatusActive(FMeasData->GetStatusValue(status.Running, 0, 0, false)),
        framework::IsStatusActive(FMeasData->GetStatusValue(status.Trigger, 0, 0, false)));
    if (FOtnView != nullptr)
        FOtnView->CaptureTrigger(FCaptureMng->CaptureType(), FCaptureMng->Triggered());
    // 7-8.
    ReadDelayAndAps();
    // The channel takes the data over at its first reading.
    FOwnedMeasData.release();
    // The same object is returned at every reading; releasing an already empty owner is harmless.
    return FMeasData;
}

void OtnChannel::ReadDelayAndAps()
{
    // A stopped function only tells its log so. A running one is read when its end status is
    // active; the test order keeps ReadDelayData from being called before that.
    if (!MeasControl().IsStarted(mfDelay)) {
        FDelayLog->NotifyStopped();
    } else if (framework::IsStatusActive(FMeasData->GetStatusValue(siDelayEnd, 0, 0, false)) &&
               FMeasData->ReadDelayData(CommControl())) {
        if (FOtnView != nullptr)
            FOtnView->DelayUpdated(*FMeasData);
        // Without free space only the log ends; the measurement itself goes on and still updates
        // the view.
        if (FDelayLog->IsFreeSpace())
            FDelayLog->Update(*FMeasData);
        else
            FDelayLog->Stop();
        // In single mode the first result read also ends the function, after the view and the log
        // have had it.
        if (FMeasData->Delay.Condition.SingleMode)
            ExecuteFunction(mfDelay, moStop, false, nullptr);
    }
    if (!MeasControl().IsStarted(mfAPS)) {
        FApsLog->NotifyStopped();
    } else if (framework::IsStatusActive(FMeasData->GetStatusValue(siApsEnd, 0, 0, false)) &&
               FMeasData->ReadApsData(CommControl())) {
        if (FOtnView != nullptr)
            FOtnView->ApsUpdated(*FMeasData);
        if (FApsLog->IsFreeSpace())
            FApsLog->Update(*FMeasData);
        else
            FApsLog->Stop();
    }
}

void OtnChannel::OnCfpStatusChanged(std::uint8_t oldStatus, std::uint8_t newStatus)
{
    TChannel::OnCfpStatusChanged(oldStatus, newStatus);
    ReadTransceiverSettings(StartupMode(), true);
}

void OtnChannel::OnStartupFinished()
{
    // The base reads the module once: a stored through condition is taken
    // as applied already for that reading too.
    FThroughMode = GetThroughCondition(Parameters());
    TChannel::OnStartupFinished();
    // With a CFP the transceiver settings are read in OnCfpStatusChanged instead, at a change of
    // its status.
    if (!FHasCfp)
        ReadTransceiverSettings(StartupMode(), false);
    // A stored through condition is already the applied one: only the
    // buttons, the Delay tab and the functions follow it.
    FThroughMode = GetThroughCondition(Parameters());
    // Old and new condition are equal here, so neither stop branch runs: a stored tcTransparent
    // disables its buttons, but resets no error or alarm parameters and sends nothing.
    UpdateThroughMode();
}

void OtnChannel::OnExit()
{
    TChannel::OnExit();
    FDelayLog->Stop();
    FApsLog->Stop();
    CloseCaptureViewer(0);
}

// --- Own operations ----------------------------------------------------------------------

TCaptureDataType OtnChannel::GetCaptureType()
{
    const std::int64_t v = Parameters().GetIntValue(ID_CAPTURE_TYPE, 0);
    // A value outside the enumeration, such as -1 or kCaptureDataTypeCount itself, falls back to
    // cdOH, which keeps later table lookups in range.
    return v >= 0 && v < kCaptureDataTypeCount ? static_cast<TCaptureDataType>(v) : cdOH;
}

void OtnChannel::GetCaptureOpeId(TMeasFunction func, bool start, std::uint32_t &code) const
{
    if (func != mfCapture)
        return;
    // Starting takes the type now set; stopping takes the type that is running. If the parameter
    // moves from cdOH to another type during a capture, the stop code is still that of cdOH. The
    // cast is needed because GetCaptureType is not const.
    const std::int32_t value =
        start ? CaptureOperationCodes(const_cast<OtnChannel *>(this)->GetCaptureType()).Start
              : CaptureOperationCodes(FCaptureMng->CaptureType()).Stop;
    code = static_cast<std::uint32_t>(value);
}

void OtnChannel::RestartCapture(bool isAfter)
{
    const TCaptureState state = FCaptureMng->State();
    if (state == csStop || state == csAnalyze)
        return;
    // Before the change the running capture stops with its own code; after
    // it the capture starts again with the new settings.
    if (MeasControl().StartStop(mfCapture, isAfter, true) && isAfter) {
        const TCaptureDataType type = GetCaptureType();
        FCaptureMng->SaveCondition(type, Parameters());
        FCaptureMng->OnStart(type);
    }
}

bool OtnChannel::OpenGmpViewer()
{
    return OpenGmpCaptureViewer(FMeasData->CaptureData.Gmp);
}

void OtnChannel::RestartDelay(bool isAfter)
{
    Restart(mfDelay, isAfter);
}

void OtnChannel::RestartAps(bool isAfter)
{
    Restart(mfAPS, isAfter);
}

void OtnChannel::Restart(TMeasFunction func, bool isAfter)
{
    if (!isAfter || !MeasControl().IsStarted(func))
        return;
    // A restart is handled like a fresh start, so the changed condition is imported, the old data
    // cleared and the log started again.
    if (MeasControl().Restart(TMeasFunctions{func}))
        OnFunctionExecuted(func, true);
}

void OtnChannel::UpdateThroughMode()
{
    // 1.
    const TThroughCondition next = GetThroughCondition(Parameters());
    const TThroughCondition old = FThroughMode;
    // 2. Out of normal: nothing of the channel's own traffic goes on.
    if (old == tcNormal && next != tcNormal) {
        for (TMeasFunction f : {mfStream, mfErrAlarm, mfDelay})
            MeasControl().StartStop(f, false, false);
        // The reset comes before the send because SendParameters takes its values from this same
        // table.
        ResetErrorAlarmParameters(Parameters());
        bool sent = false;
        try {
            sent = SendParameters(SETID_ERROR_ALARM, Parameters(), false);
        } catch (const framework::EParameterError &) {
            // A parameter error counts as a failed send. Let through, it would skip the rest of
            // the change and leave FThroughMode at the old condition, so the next reading would
            // begin the whole step again.
            sent = false;
        }
        // The module may go on inserting what it was told before: say so.
        if (!sent && framework::AppInstance != nullptr)
            framework::AppInstance->ShowErrorMessage(this, framework::kSettingErrorText);
        if (Parameters().FindFromID(ID_COMBINATION) != nullptr)
            Parameters().SetIntValue(ID_COMBINATION, 0);
    } else if (next == tcTransparent && old != tcTransparent) {
        // Reached from another through condition, for example tcOvrAll to tcTransparent. From
        // tcNormal the branch above has already stopped mfErrAlarm.
        MeasControl().StartStop(mfErrAlarm, false, false);
    }
    // 3.
    const bool normal = next == tcNormal;
    bool changed = false;
    if (FOtnView != nullptr) {
        // Set at every call and not just on a change, so a view that appears later gets the right
        // buttons at the next reading.
        FOtnView->EnableOtnButton(obTestPattern, normal);
        FOtnView->EnableOtnButton(obGfpT, normal);
        FOtnView->DelaySheetShown(normal);
    }
    // The call stands left of the || so that it runs even when changed is already true.
    if (IsEthernetClient())
        changed = SetFunctionAllowed(mfStream, normal) || changed;
    // 4. OH Preset: normal or an overhead overwrite.
    const bool overwrite = next == tcNormal || next >= tcOvrAll;
    // 5.
    const bool notTransparent = next != tcTransparent;
    if (FOtnView != nullptr) {
        FOtnView->EnableOtnButton(obOhPreset, overwrite);
        FOtnView->EnableOtnButton(obRelativeSkew, notTransparent);
        FOtnView->EnableOtnButton(obLaneMapping, notTransparent);
        FOtnView->EnableOtnButton(obErrorAlarm, notTransparent);
    }
    // Relies on the order of TThroughCondition in the test above: a condition placed at or after
    // tcOvrAll counts as an overwrite and keeps OH Preset enabled.
    changed = SetFunctionAllowed(mfErrAlarm, notTransparent) || changed;
    // 6.
    FThroughMode = next;
    if (changed)
        MeasControl().UpdateButtons();
}

bool OtnChannel::SetFunctionAllowed(TMeasFunction func, bool allowed)
{
    // Compared before the sets are altered. The result lets the caller skip UpdateButtons at
    // readings where nothing changed.
    const bool changed = MeasControl().IsEnabled(func) != allowed;
    TMeasFunctions funcs = MeasControl().AllowedFunctions();
    if (allowed) {
        funcs.Include(func);
        MeasControl().SetAllowedFunctions(funcs);
        MeasControl().Enable(func, true);
    } else {
        funcs.Exclude(func);
        MeasControl().SetAllowedFunctions(funcs);
    }
    return changed;
}

void OtnChannel::ClearChart()
{
    if (FOtnView != nullptr)
        FOtnView->ClearChart();
}

void OtnChannel::CaptureSendStop()
{
    MeasControl().StartStop(mfCapture, false, false);
}

void OtnChannel::CaptureDataNeeded()
{
    // A capture type changed meanwhile: the data of the old one is not read.
    if (GetCaptureType() != FCaptureMng->CaptureType()) {
        FCaptureMng->Abort();
        return;
    }
    // Reads all remaining steps in one go; the caller is held until GetNextData returns false.
    while (FCaptureMng->GetNextData(CommControl())) {
    }
}

void OtnChannel::CaptureDataChanged()
{
    if (FOtnView != nullptr) {
        // The trigger state goes to the view before the data, under the type the manager ran,
        // which may differ from the parameter by now.
        FOtnView->CaptureTrigger(FCaptureMng->CaptureType(), FCaptureMng->Triggered());
        FOtnView->CaptureDataChanged(*FMeasData);
    }
}

} // namespace otn
