/*
 * Runs the Ethernet side of a channel: it wires the parameter table, measurement data and the ARP
 * and capture managers together, then reacts to the framework's hooks. A settings change refreshes
 * the result conditions and restarts the protocol functions that depend on them. A periodic
 * FetchMeasData reads the module, passes the status on to the managers and tells the window. The
 * managers call back through handlers set in the constructor, and the window is reached through
 * one view pointer that may be null. "Frame BERT" decides whether the protocol functions may run.
 */
#include "app/EthernetChannel.h"

#include "app/EthernetParams.h"
#include "app/RemoteCommands.h"
#include "app/RemoteProtocol.h"
#include "engine/FrameDef100G.h"
#include "engine/HeaderPattern.h"
#include "engine/StreamData.h"
#include "engine/StreamParams.h"
#include "framework/AppBase.h"
#include "framework/CommControl.h"
#include "framework/CommonParams.h"
#include "framework/ParamErrors.h"
#include "framework/Parameter.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <mutex>

namespace ethernet
{

using framework::mfCapture;
using framework::mfCounter;
using framework::mfGARP;
using framework::mfPing;
using framework::mfREPLY;
using framework::mfResolve;
using framework::mfStream;
using framework::moStart;
using framework::moStop;
using framework::TMeasFunction;
using framework::TMeasFunctions;
using framework::TMeasOperation;

namespace
{

constexpr std::int64_t kClockSyncInput = 4;

// Channel state bits the channel reports.
constexpr std::uint8_t kStateEthernet = 4;
constexpr std::uint8_t kStateSyncInput = 8;

// Guards UtcClock, which is shared by the channels of the process and may be replaced while one of
// them reads it.
std::mutex ClockLock;
EthernetChannel::TUtcClock UtcClock;

std::chrono::system_clock::time_point UtcNow()
{
    // The clock is called with the lock held, so a clock function must not call SetUtcClock
    // itself: the mutex is not recursive and the call would block for good.
    std::lock_guard<std::mutex> g(ClockLock);
    return UtcClock ? UtcClock() : std::chrono::system_clock::now();
}

// Sends a set made for the call in setting group 1; a refusal is not
// reported.
void SendTemporary(framework::TCommControl &comm, framework::TParamMgr &set)
{
    // Only a parameter error is swallowed; any other exception still reaches the caller.
    try {
        comm.SendParameters(SETID_STREAM, set, nullptr);
    } catch (const framework::EParameterError &) {
    }
}

} // namespace

EthernetChannel::EthernetChannel(HWND parentWindow, HQVCHANNEL channel) : TChannel(parentWindow, channel)
{
    const std::int32_t mode = StartupMode();
    // 1. The parameter table; 2. the remote commands.
    RegisterEthernetParameters(Parameters(), mode);
    RegisterRemoteCommands(RemoteTable(), mode);
    // 6. The measurement data, with the optical-module items.
    FOwnedMeasData = std::make_unique<TMeasData100G>(mode);
    // The raw pointer is what the rest of the class uses. It stays valid when FetchMeasData later
    // gives up the owning pointer.
    FMeasData = FOwnedMeasData.get();
    FMeasData->CommonData.HasCfp = true;
    // 7. The capture manager and the resolve manager; both read through the
    // channel's module link.
    FCaptureMng = std::make_unique<TCaptureManager>(mode);
    // Serves as the context of the queued capture read. Qt drops a queued call whose context
    // object is gone, so resetting this cancels a read that has not begun.
    FCaptureContext = std::make_unique<QObject>();
    // The handlers hold a plain this, so the managers must not outlive the channel; the destructor
    // resets both.
    FCaptureMng->OnSendStop = [this](TCaptureManager &) { CaptureSendStop(); };
    FCaptureMng->OnDataNeeded = [this](TCaptureManager &) { CaptureDataNeeded(); };
    FCaptureMng->OnDataChanged = [this](TCaptureManager &) { CaptureDataChanged(); };
    FArpResovleMng = std::make_unique<TArpManager>(this);
    FArpResovleMng->OnDataNeeded = [this](TArpManager &mng) { mng.GetData(CommControl()); };
    FArpResovleMng->OnDataChanged = [](TArpManager &) {};
    FArpResovleMng->OnApplyResolved = [this](TArpManager &) { ApplyResolvedAddresses(*this); };
    // 8. The protocol functions, allowed and enabled.
    TMeasFunctions allowed = MeasControl().AllowedFunctions();
    for (TMeasFunction f : kProtocolFunctions)
        allowed.Include(f);
    MeasControl().SetAllowedFunctions(allowed);
    MeasControl().Enable(TMeasFunctions{mfREPLY, mfGARP, mfResolve, mfPing}, true);
    // 9.
    FIsInitSetting_Ping = false;
    // 11.
    FFrameDef = BuildFrameFormatDef();
}

EthernetChannel::~EthernetChannel()
{
    // The window first: its sheets and dialogs reach this channel's data.
    CloseWindow();
    // The measurement data (unless the channel took it over), the capture
    // manager, then the frame definition. A capture read still pumping
    // messages stops at its next turn.
    *FAlive = false;
    // The order counts: the flag above stops a read that is already looping, and this reset
    // cancels one still waiting in the event queue. Only then may the data and managers that the
    // read uses go.
    FCaptureContext.reset();
    FOwnedMeasData.reset();
    FCaptureMng.reset();
    FFrameDef.reset();
    FArpResovleMng.reset();
}

void EthernetChannel::SetUtcClock(TUtcClock clock)
{
    std::lock_guard<std::mutex> g(ClockLock);
    UtcClock = std::move(clock);
}

void EthernetChannel::SetEthernetView(IEthernetView *view)
{
    FEthernetView = view;
}

void EthernetChannel::Notify(IEthernetView::TProtocolNotice notice)
{
    if (FEthernetView != nullptr)
        FEthernetView->ProtocolResults(notice);
}

bool EthernetChannel::IsFrameBert() const
{
    // Parameters() is not const, hence the cast; the call only reads a value.
    return const_cast<EthernetChannel *>(this)->Parameters().GetIntValue(ID_FRAME_BERT, 0) != 0;
}

// --- Hooks -------------------------------------------------------------------------

void EthernetChannel::UpdateStateInfo(QVMODULESTATE &state)
{
    state.byChannelState |= kStateEthernet;
    if (Parameters().GetIntValue(framework::ID_CLOCK_SOURCE, 0) == kClockSyncInput)
        state.byChannelState |= kStateSyncInput;
}

void EthernetChannel::OnSettingChanged(std::int32_t group, bool isAfter)
{
    // The rules need the new values, so the call made before a change does nothing.
    if (!isAfter)
        return;
    switch (group) {
    case SETID_STREAM:
    case SETID_REPLY:
        // The GARP condition is imported first because RestartReplyFunctions asks ValidGarpStream,
        // which looks at that condition. In the other order a restart would be decided on the old
        // settings.
        UpdateGarpResult();
        RestartReplyFunctions(true);
        break;
    case SETID_COUNTER:
        ClearChart();
        CounterSettingChanged();
        break;
    case SETID_PORT:
        // Without force this returns at once unless "Frame BERT" has changed, so other port
        // settings leave the protocol functions running.
        UpdateProtocolState(false);
        break;
    case SETID_PING:
        UpdatePingResult();
        RestartPing(true);
        break;
    default:
        break;
    }
}

void EthernetChannel::OnInitSettings()
{
    // While this flag is set, FetchMeasData does not read ping results, so old results cannot
    // return after the reset. The first reading that finds ping stopped clears the flag.
    FIsInitSetting_Ping = true;
    TChannel::OnInitSettings();
    ClearArpResults();
    OnSettingChanged(53, true);
    Notify(IEthernetView::pnPingCleared);
    FMeasData->ClearPingData(true);
}

bool EthernetChannel::OnBeforeFunction(TMeasFunction func, TMeasOperation ope)
{
    // The managers decide about their own functions, and their answer is passed on as it is.
    // Functions without a manager are let through.
    if (func == mfCapture) {
        if (ope == moStart)
            return FCaptureMng->OnStart(
                static_cast<std::uint32_t>(Parameters().GetIntValue(ID_TRIGGER_CONDITION, 0)));
        if (ope == moStop)
            return FCaptureMng->OnStop();
        return true;
    }
    if (func == mfResolve) {
        if (ope == moStart)
            return FArpResovleMng->OnStart();
        if (ope == moStop)
            return FArpResovleMng->OnStop();
    }
    return true;
}

void EthernetChannel::OnPrepareFunction(TMeasFunction func, bool isStart, const void *param)
{
    if (func != mfStream || !isStart)
        return;
    std::uint16_t second = 0;
    // The value lies in bytes 4 and 5 of the block, so a non-null param must point to at least six
    // bytes. It is copied because the address need not be aligned for a 16-bit read.
    if (param != nullptr)
        std::memcpy(&second, static_cast<const std::uint8_t *>(param) + 4, sizeof second);
    framework::TParamMgr set(true);
    framework::CreateStartSyncParameters(set, param != nullptr, second);
    SendTemporary(CommControl(), set);
}

void EthernetChannel::OnFunctionExecuted(TMeasFunction func, bool isStart)
{
    // Results are cleared on a start only, so they remain readable after a stop. The restart
    // methods call this hook themselves to get the same clearing.
    if (!isStart)
        return;
    switch (func) {
    case mfCounter:
        ClearChart();
        break;
    case mfREPLY:
        MeasControl().SetEvent(mfREPLY);
        break;
    case mfGARP:
        MeasControl().SetEvent(mfGARP);
        FMeasData->ClearGarpData(true);
        break;
    case mfPing:
        MeasControl().SetEvent(mfPing);
        FMeasData->ClearPingData(true);
        Notify(IEthernetView::pnPingCleared);
        break;
    default:
        break;
    }
}

framework::TMeasDataProvider *EthernetChannel::FetchMeasData()
{
    framework::TParamMgr &params = Parameters();
    // 1. The conditions of this reading.
    TMeasCondition &c = FMeasData->Condition;
    // The conditions are filled in before ReadData, so that the reading below is taken with the
    // settings of this moment.
    c.HasBitError = params.GetIntValue(ID_FRAME_BERT, 0) == 1;
    c.OversizeThreshold = static_cast<std::int32_t>(params.GetIntValue(ID_OVERSIZE_THRESHOLD, 0));
    c.GapSizeCount.Start = params.GetIntValue(ID_GAP_COUNT_MIN, 0);
    c.GapSizeCount.Step = params.GetIntValue(ID_GAP_COUNT_STEP, 0);
    c.GapSizeCount.GapUnit = static_cast<int>(params.GetIntValue(ID_GAP_COUNT_UNIT, 0));
    c.MplstpCw = params.GetIntValue(ID_MPLSTP_CW, 0) == 1;
    // 2.
    FMeasData->ReadData(CommControl(), MeasControl().StartedFunctions());
    FMeasData->UpdateStatus(MeasControl());
    // 3.
    if (params.GetIntValue(ID_LOOPBACK_MODE, 0) == 1)
        MeasControl().SetStatusBit(framework::msLoopback, true);
    // 4. The optical module's state byte.
    SetCfpStatus(static_cast<std::uint8_t>(
        FMeasData->GetCommonStatusValue(framework::siCfpAbsent, 0, 0, false).Value));
    // 5. The capture status to the capture manager.
    FCaptureMng->NotifyStatus(IsStatusActive(FMeasData->GetStatusValue(siCapture, 0, 0, false)),
                              IsStatusActive(FMeasData->GetStatusValue(siCaptureTrigger, 0, 0, false)));
    // This tells the window about the trigger state on each reading; new capture data is announced
    // separately by CaptureDataChanged with true.
    if (FEthernetView != nullptr)
        FEthernetView->CaptureChanged(false);
    // 6.
    if (MeasControl().IsStarted(mfGARP) && FMeasData->ReadGarpData(CommControl()))
        UpdateGarpResult();
    // 7.
    FArpResovleMng->NotifyStatus(IsStatusActive(FMeasData->GetStatusValue(siResolve, 0, 0, false)));
    // 8.
    if (MeasControl().IsStarted(mfPing)) {
        // The results are refreshed only when ReadPingData reports success, and not while a
        // settings reset waits for ping to stop.
        if (!FIsInitSetting_Ping && FMeasData->ReadPingData(CommControl()))
            UpdatePingResult();
    } else {
        FIsInitSetting_Ping = false;
    }
    // The channel takes the data over at its first reading.
    FOwnedMeasData.release();
    // On later readings release() finds an empty pointer and changes nothing; FMeasData still
    // points to the same object.
    return FMeasData;
}

void EthernetChannel::OnCfpStatusChanged(std::uint8_t oldStatus, std::uint8_t newStatus)
{
    TChannel::OnCfpStatusChanged(oldStatus, newStatus);
    ReadTransceiverSettings(StartupMode(), true);
}

void EthernetChannel::OnStartupFinished()
{
    TChannel::OnStartupFinished();
    SendModuleTime();
    CounterSettingChanged();
    // Force is needed here: FProtocolShown starts as true, so with "Frame BERT" off the plain call
    // would see no change and never start the reply function.
    UpdateProtocolState(true);
}

void EthernetChannel::OnExit()
{
    for (TMeasFunction f : kProtocolFunctions) {
        // The resolve manager refuses a stop unless it sees a resolve
        // starting or running; the module is told to stop all the same, so
        // that nothing of it outlives the channel.
        const bool refused =
            f == mfResolve && FArpResovleMng->State != psWaitStart && FArpResovleMng->State != psStart;
        // The manager's state is looked at before this call, since the stop itself may change it.
        // The stop goes out for each function, started or not.
        ExecuteFunction(f, moStop, false, nullptr);
        if (refused)
            MeasControl().StartStop(mfResolve, false, true);
    }
    TChannel::OnExit();
}

bool EthernetChannel::LoadSettings(framework::TStream &stream, framework::APP_SAVE_FILE_HEADER &header,
                                   std::uint32_t fileType)
{
    const bool result = TChannel::LoadSettings(stream, header, fileType);
    if (!result)
        return result;
    // The load replaces many values in one go, so the rules of these groups are run as if each had
    // just been changed.
    for (std::int32_t group : {4, 5, 48, 53})
        OnSettingChanged(group, true);
    ClearArpResults();
    // A running ping keeps its results; they are cleared only when no ping is active.
    if (!MeasControl().IsStarted(mfPing)) {
        Notify(IEthernetView::pnPingCleared);
        FMeasData->ClearPingData(true);
    }
    return result;
}

void EthernetChannel::CheckLoadedSettings(framework::TParamMgr &loaded)
{
    // The streams are read from the parameters by every stream command and
    // dialog: a file whose streams do not import is refused here, before it
    // replaces the channel's settings and reaches the module.
    const TStreamParams streams(loaded, StreamParamID, StreamModifierParamID);
    TStreamData data(StartupMode(), FFrameDef.get());
    // The imported data is thrown away. With no return value, an exception leaving this call is
    // the only way to refuse the file.
    data.ImportParams(streams);
}

bool EthernetChannel::GetModuleTime(QVTIMEINFO &timeInfo)
{
    const auto part = [this](TMonitorIndex index) {
        const framework::TCounterValue v = FMeasData->GetMonitorValue(index, 0, 0, false);
        if (v.ValueType == framework::cvFixed)
            return static_cast<std::uint16_t>(v.IntValue);
        // Fractions are cut off, not rounded, so 59.9 seconds gives 59 and never 60.
        return static_cast<std::uint16_t>(std::trunc(static_cast<double>(v.FloatValue)));
    };
    timeInfo.usHr = part(miTimeStampHH);
    timeInfo.usMin = part(miTimeStampMM);
    timeInfo.usSec = part(miTimeStampSS);
    return true;
}

// --- Own operations ----------------------------------------------------------------------

void EthernetChannel::SendModuleTime()
{
    using namespace std::chrono;
    const system_clock::time_point now = UtcNow();
    // Taking away the start of the day leaves the time since midnight UTC: 90061 s after the epoch
    // minus 86400 s is 3661 s, which splits into 01:01:01.
    const hh_mm_ss<seconds> time(duration_cast<seconds>(now - floor<days>(now)));
    framework::TParamMgr set(true);
    framework::CreateTimeParameters(set, static_cast<int>(time.hours().count()),
                                    static_cast<int>(time.minutes().count()),
                                    static_cast<int>(time.seconds().count()));
    SendTemporary(CommControl(), set);
}

void EthernetChannel::CounterSettingChanged()
{
    if (FEthernetView != nullptr)
        FEthernetView->CounterSettingChanged();
}

void EthernetChannel::ClearChart()
{
    if (FEthernetView != nullptr)
        FEthernetView->ClearChart();
}

void EthernetChannel::CaptureSendStop()
{
    // This goes straight to MeasControl, because OnBeforeFunction would hand a capture stop back
    // to the manager that is asking for it here.
    MeasControl().StartStop(mfCapture, false, false);
}

void EthernetChannel::CaptureDataNeeded()
{
    // The read runs from the event loop, not inside the tick or the call
    // that asked for it, so that a channel freed while it pumps messages is
    // never returned into.
    if (FCaptureReading)
        return;
    // Set when the read is queued, not when it begins, so a second request arriving in between
    // does not queue another loop.
    FCaptureReading = true;
    QTimer::singleShot(0, FCaptureContext.get(), [this, token = FAlive] {
        const std::shared_ptr<bool> alive = token; // the call's own copy
        // Pumping messages may destroy the channel and, with it, the stored lambda and its
        // captures. The loop therefore uses local copies, and after processEvents it checks alive
        // before touching self again.
        EthernetChannel *const self = this;
        // Ticks and clicks run between the reads; the manager's state
        // decides what they do meanwhile, and a new start ends the loop.
        while (self->FCaptureMng->GetNextData(self->CommControl())) {
            QCoreApplication::processEvents();
            if (!*alive)
                return;
        }
        // Reached only when the channel still exists; the early return leaves the flag alone
        // because its owner is gone.
        self->FCaptureReading = false;
    });
}

void EthernetChannel::CaptureDataChanged()
{
    if (FEthernetView != nullptr)
        FEthernetView->CaptureChanged(true);
}

void EthernetChannel::ClearArpResults()
{
    FArpResovleMng->Data().ClearArpResolveDataAll(false, false);
}

void EthernetChannel::UpdateGarpResult()
{
    FMeasData->ImportGarpCondition(Parameters());
    Notify(IEthernetView::pnGarpUpdated);
}

void EthernetChannel::UpdatePingResult()
{
    FMeasData->ImportPingCondition(Parameters());
    Notify(IEthernetView::pnPingUpdated);
}

bool EthernetChannel::ValidGarpStream()
{
    // Without GARP sending no stream needs decoding, and the answer is no.
    if (!FMeasData->GarpData.Condition.IsGarp)
        return false;
    TStreamParams streams(Parameters(), StreamParamID, StreamModifierParamID);
    for (int n = 0; n < 16; ++n) {
        THeaderPattern pattern(FFrameDef.get(), nullptr, nullptr);
        try {
            pattern.ImportParams(streams, n);
        } catch (const framework::EParameterError &) {
            // A stream whose header does not decode cannot take part, but it must not hide a valid
            // one after it, so the search goes on.
            continue;
        }
        if (pattern.IsArpValidStream(streams, n, asIPall))
            return true;
    }
    return false;
}

void EthernetChannel::RestartReplyFunctions(bool isAfter)
{
    const bool valid = ValidGarpStream();
    // Only a running function is touched, so a settings change never starts one. GARP is stopped
    // when no stream is left to send for; otherwise it is restarted, and its results are cleared
    // once the restart has succeeded.
    if (isAfter && MeasControl().IsStarted(mfGARP)) {
        if (!valid)
            ExecuteFunction(mfGARP, moStop, false, nullptr);
        else if (MeasControl().Restart(TMeasFunctions{mfGARP}))
            OnFunctionExecuted(mfGARP, true);
    }
    // Replying does not depend on the GARP check above, so it restarts even when GARP has just
    // been stopped.
    if (isAfter && MeasControl().IsStarted(mfREPLY))
        if (MeasControl().Restart(TMeasFunctions{mfREPLY}))
            OnFunctionExecuted(mfREPLY, true);
}

void EthernetChannel::RestartPing(bool isAfter)
{
    if (isAfter && MeasControl().IsStarted(mfPing))
        if (MeasControl().Restart(TMeasFunctions{mfPing}))
            OnFunctionExecuted(mfPing, true);
    // Sent whether or not a ping was running, so the window shows the new settings in both cases.
    Notify(IEthernetView::pnPingSettings);
}

void EthernetChannel::UpdateProtocolState(bool force)
{
    const bool enabled = !IsFrameBert();
    if (!force && enabled == FProtocolShown)
        return;
    FProtocolShown = enabled;
    if (FEthernetView != nullptr)
        FEthernetView->ProtocolSheetShown(enabled);
    // The functions are enabled before the reply function is started below. The test on mfREPLY
    // stands for the whole group, which is switched together.
    if (enabled != MeasControl().IsEnabled(mfREPLY))
        MeasControl().Enable(TMeasFunctions{mfREPLY, mfGARP, mfResolve, mfPing}, enabled);
    if (!enabled) {
        for (TMeasFunction f : {mfREPLY, mfGARP, mfPing})
            if (MeasControl().IsStarted(f))
                ExecuteFunction(f, moStop, false, nullptr);
    } else if (force || !MeasControl().IsStarted(mfREPLY)) {
        // Only the reply function starts by itself when the protocol side becomes available; GARP,
        // resolve and ping wait for a request.
        ExecuteFunction(mfREPLY, moStart, false, nullptr);
    }
    // Results gathered under the former state no longer apply, so they are dropped or rebuilt from
    // the current parameters in either direction.
    UpdateGarpResult();
    ClearArpResults();
    FMeasData->ClearPingData(true);
    UpdatePingResult();
}

bool ReadChannelSettings(framework::TStream &stream, framework::TParamMgr &parameters)
{
    // The file header has to be read to get at the parameters, but its contents are not passed on.
    framework::APP_SAVE_FILE_HEADER header{};
    return framework::TChannel::LoadParameters(stream, parameters, header);
}

void SetCaptureExportSource(TCaptureExportInfo &info, const framework::TChannel *channel)
{
    // Without a channel the ids in info keep the values they came with; the same holds for the
    // names when no application instance exists.
    if (channel != nullptr) {
        info.UnitID = channel->UnitID();
        info.SlotID = channel->SlotID();
        info.PortID = channel->PortID();
    }
    if (const framework::TAppBase *app = framework::AppInstance) {
        info.ModelName = app->ModelName;
        info.Version = app->InstallerVersion();
    }
}

} // namespace ethernet
