#include "ui/FrmMain.h"

#include "app/EthernetParams.h"
#include "engine/FrameDef100G.h"
#include "engine/HeaderPattern.h"
#include "engine/StreamData.h"
#include "engine/StreamParams.h"
#include "framework/AppBase.h"
#include "framework/CommControl.h"
#include "framework/CommonParams.h"
#include "framework/ParamErrors.h"
#include "framework/Parameter.h"
#include "ui/ClockSetting.h"
#include "ui/CounterSetting.h"
#include "ui/ErrorAlarm.h"
#include "ui/FrmPlaceholders.h"
#include "ui/FrmResultAll.h"
#include "ui/FrmResultLanes.h"
#include "ui/LaneMapping.h"
#include "ui/MdioSetting.h"
#include "ui/PortSetting.h"
#include "ui/RelativeSkew.h"
#include "ui/RemoteCommands.h"
#include "ui/RemoteProtocol.h"
#include "ui/ResultArp.h"
#include "ui/ResultCapture.h"
#include "ui/ResultCfp.h"
#include "ui/ResultChart.h"
#include "ui/ResultDistribution.h"
#include "ui/ResultFrames.h"
#include "ui/ResultPing.h"
#include "ui/ResultProtocol.h"
#include "ui/StreamRate.h"
#include "ui/StreamSetting.h"
#include "ui/TestPattern.h"
#include "ui/Transceiver.h"
#include "ui/VlanSetting.h"

#include <QApplication>
#include <QTimer>

#include <QTabWidget>
#include <QWidget>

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

// Channel state bits the window reports.
constexpr std::uint8_t kStateEthernet = 4;
constexpr std::uint8_t kStateSyncInput = 8;

std::mutex ClockLock;
TForm_100GMain::TUtcClock UtcClock;

std::chrono::system_clock::time_point UtcNow()
{
    std::lock_guard<std::mutex> g(ClockLock);
    return UtcClock ? UtcClock() : std::chrono::system_clock::now();
}

// Sends a set made for the call in setting group 1; a refusal is not
// reported.
void SendTemporary(framework::TCommControl &comm, framework::TParamMgr &set)
{
    try {
        comm.SendParameters(SETID_STREAM, set, nullptr);
    } catch (const framework::EParameterError &) {
    }
}

template <class TSheet> framework::TResultSheetClass SheetClass()
{
    return [](framework::TForm_App &owner) -> std::unique_ptr<framework::IResultSheet> {
        return std::make_unique<TSheet>(owner);
    };
}

// The class of each tab's sheet; the sheets still to come stand in.
framework::TResultSheetClass SheetClassOf(const TMainSheet &sheet)
{
    switch (sheet.Id) {
    case kSheetAllLanes:
        return [](framework::TForm_App &owner) -> std::unique_ptr<framework::IResultSheet> {
            auto sheet = std::make_unique<TFrame_ResultAll>(owner);
            sheet->OpenStreamRateDialog = [&owner] { return ethernet::OpenStreamRateDialog(owner); };
            return sheet;
        };
    case kSheetIndividual:
        return SheetClass<TFrame_ResultLanes>();
    case kSheetOpt:
        return SheetClass<ui::TFrame_ResultCfp>();
    case kSheetChart:
        return SheetClass<ui::TFrame_ResultChart100G>();
    case kSheetDistribution:
        return SheetClass<ui::TFrame_ResultDistribution>();
    case kSheetCapture:
        return SheetClass<ui::TFrame_ResultCapture>();
    case kSheetProtocol:
        return SheetClass<ui::TFrame_ResultProtocol>();
    case kSheetTestFrames:
        return SheetClass<TFrame_ResultFrames>();
    default:
        return PlaceholderSheetClass(sheet.Caption);
    }
}

// A setting dialog class; without a widget application there is no dialog.
template <class TDialog> framework::TDialogClass DialogClass()
{
    return [](framework::TForm_App &owner) -> std::unique_ptr<framework::IFormDialog> {
        if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr)
            return nullptr;
        return std::make_unique<TDialog>(owner);
    };
}

// The dialog of each setting button but "Stream"; the dialogs still to come
// stand in.
framework::TDialogClass DialogClassOf(const TMainButton &button)
{
    switch (button.Id) {
    case SETID_LANE_MARKER:
        return DialogClass<TForm_LaneMapping>();
    case SETID_SKEW:
        return DialogClass<TForm_RelativeSkew>();
    case SETID_ERROR_ALARM:
        return DialogClass<TForm_ErrorAlarm>();
    default:
        return PlaceholderDialogClass(button.Caption);
    }
}

} // namespace

TForm_100GMain::TForm_100GMain(HWND parentWindow, HQVCHANNEL channel) : TForm_App(parentWindow, channel)
{
    FormCreate();
}

TForm_100GMain::~TForm_100GMain()
{
    // FormDestroy: the measurement data (unless the window took it over),
    // the capture manager, then the frame definition. A capture read still
    // pumping messages stops at its next turn.
    *FAlive = false;
    FCaptureContext.reset();
    FOwnedMeasData.reset();
    FCaptureMng.reset();
    FFrameDef.reset();
    FArpResovleMng.reset();
}

void TForm_100GMain::SetUtcClock(TUtcClock clock)
{
    std::lock_guard<std::mutex> g(ClockLock);
    UtcClock = std::move(clock);
}

void TForm_100GMain::FormCreate()
{
    FStartupMode = framework::AppInstance != nullptr ? framework::AppInstance->StartupMode : 0;
    const std::int32_t mode = FStartupMode;
    // 1. The parameter table; 2. the remote commands.
    RegisterEthernetParameters(Parameters(), mode);
    RegisterRemoteCommands(RemoteTable(), mode);
    // 3-4. The setting buttons; "Stream" picks its dialog at each click.
    for (const TMainButton &b : kMainButtons) {
        if (b.Id == 1) {
            AddSettingButton(b.Id, b.Caption, [this](framework::TForm_App &owner) {
                return IsFrameBert() ? TestPatternDialog(owner) : StreamSettingDialog(owner);
            });
        } else if (b.Id == 4) {
            AddSettingButton(b.Id, b.Caption, CounterSettingDialog);
        } else if (b.Id == 5) {
            AddSettingButton(b.Id, b.Caption, PortSettingDialog);
            TForm_PortSetting::SetVlanDialogHook(ShowVlanSettingFromPort);
        } else if (b.Id == 6) {
            AddSettingButton(b.Id, b.Caption, ClockSettingDialog);
        } else if (b.Id == 12) {
            AddSettingButton(b.Id, b.Caption, TransceiverDialog);
        } else if (b.Id == 13) {
            AddSettingButton(b.Id, b.Caption, MdioSettingDialog);
        } else {
            AddSettingButton(b.Id, b.Caption, DialogClassOf(b));
        }
    }
    // 5. The result sheets, "All Lanes" active.
    for (const TMainSheet &s : kMainSheets) {
        AddResultSheet(s.Id, s.Caption, SheetClassOf(s));
        FTabVisible[s.Id] = true;
    }
    SetActiveSheetIndex(SheetIndex(kSheetAllLanes));
    // 6. The measurement data, with the optical-module items.
    FOwnedMeasData = std::make_unique<TMeasData100G>(mode);
    FMeasData = FOwnedMeasData.get();
    FMeasData->CommonData.HasCfp = true;
    // 7. The capture manager and the resolve manager; both read through the
    // window's module link.
    FCaptureMng = std::make_unique<TCaptureManager>(mode);
    FCaptureContext = std::make_unique<QObject>();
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
    // 10. The capture sheet shows the capture manager's data.
    if (auto *capture = FindResultSheet<ui::TFrame_ResultCapture>()) {
        capture->SetCaptureData(&FCaptureMng->Data());
        capture->UpdateData();
    }
    // 11.
    FFrameDef = BuildFrameFormatDef();

    SetDialogFactory(&FDialogFactory);
}

int TForm_100GMain::SheetIndex(std::int32_t sheetId) const
{
    for (int i = 0; i < static_cast<int>(std::size(kMainSheets)); ++i)
        if (kMainSheets[i].Id == sheetId && i < GetResultSheetCount())
            return i;
    return -1;
}

framework::IResultSheet *TForm_100GMain::SheetById(std::int32_t sheetId) const
{
    const int index = SheetIndex(sheetId);
    return index < 0 ? nullptr : GetResultSheet(index);
}

TPlaceholderSheet *TForm_100GMain::PlaceholderSheet(std::int32_t sheetId) const
{
    return dynamic_cast<TPlaceholderSheet *>(SheetById(sheetId));
}

ui::TFrame_ResultARP *TForm_100GMain::ArpSheet() const
{
    auto *protocol = dynamic_cast<ui::TFrame_ResultProtocol *>(SheetById(kSheetProtocol));
    return protocol != nullptr ? dynamic_cast<ui::TFrame_ResultARP *>(protocol->ArpSheet()) : nullptr;
}

ui::TFrame_ResultPing *TForm_100GMain::PingSheet() const
{
    auto *protocol = dynamic_cast<ui::TFrame_ResultProtocol *>(SheetById(kSheetProtocol));
    return protocol != nullptr ? dynamic_cast<ui::TFrame_ResultPing *>(protocol->PingSheet()) : nullptr;
}

void TForm_100GMain::SetSheetTabVisible(std::int32_t sheetId, bool visible)
{
    const int index = SheetIndex(sheetId);
    if (index < 0)
        return;
    FTabVisible[sheetId] = visible;
    // The sheet's widget sits on a page of the window's tab widget.
    QWidget *w = GetResultSheet(index)->Widget();
    for (QWidget *p = w; p != nullptr; p = p->parentWidget()) {
        auto *tabs = qobject_cast<QTabWidget *>(p);
        if (tabs == nullptr)
            continue;
        for (int t = 0; t < tabs->count(); ++t)
            if (QWidget *page = tabs->widget(t); page != nullptr && (page == w || page->isAncestorOf(w))) {
                tabs->setTabVisible(t, visible);
                return;
            }
    }
}

bool TForm_100GMain::GetSheetTabVisible(std::int32_t sheetId) const
{
    if (SheetIndex(sheetId) < 0)
        return false;
    const auto it = FTabVisible.find(sheetId);
    return it != FTabVisible.end() && it->second;
}

bool TForm_100GMain::IsFrameBert() const
{
    return const_cast<TForm_100GMain *>(this)->Parameters().GetIntValue(ID_FRAME_BERT, 0) != 0;
}

// --- Hooks -------------------------------------------------------------------------

void TForm_100GMain::UpdateStateInfo(QVMODULESTATE &state)
{
    state.byChannelState |= kStateEthernet;
    if (Parameters().GetIntValue(framework::ID_CLOCK_SOURCE, 0) == kClockSyncInput)
        state.byChannelState |= kStateSyncInput;
}

void TForm_100GMain::OnSettingChanged(std::int32_t group, bool isAfter)
{
    if (!isAfter)
        return;
    switch (group) {
    case SETID_STREAM:
    case SETID_REPLY:
        UpdateGarpResult();
        RestartReplyFunctions(true);
        break;
    case SETID_COUNTER:
        ClearChart();
        CounterSettingChanged();
        break;
    case SETID_PORT:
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

void TForm_100GMain::OnInitSettings()
{
    FIsInitSetting_Ping = true;
    TForm_App::OnInitSettings();
    ClearArpResults();
    OnSettingChanged(53, true);
    if (GetSheetTabVisible(kSheetProtocol))
        if (ui::TFrame_ResultPing *ping = PingSheet())
            ping->ResultClear();
    FMeasData->ClearPingData(true);
}

bool TForm_100GMain::OnBeforeFunction(TMeasFunction func, TMeasOperation ope)
{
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

void TForm_100GMain::OnPrepareFunction(TMeasFunction func, bool isStart, const void *param)
{
    if (func != mfStream || !isStart)
        return;
    std::uint16_t second = 0;
    if (param != nullptr)
        std::memcpy(&second, static_cast<const std::uint8_t *>(param) + 4, sizeof second);
    framework::TParamMgr set(true);
    framework::CreateStartSyncParameters(set, param != nullptr, second);
    SendTemporary(CommControl(), set);
}

void TForm_100GMain::OnFunctionExecuted(TMeasFunction func, bool isStart)
{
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
        if (GetSheetTabVisible(kSheetProtocol))
            if (ui::TFrame_ResultPing *ping = PingSheet())
                ping->ResultClear();
        break;
    default:
        break;
    }
}

framework::TMeasDataProvider *TForm_100GMain::FetchMeasData()
{
    framework::TParamMgr &params = Parameters();
    // 1. The conditions of this reading.
    TMeasCondition &c = FMeasData->Condition;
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
    if (auto *capture = FindResultSheet<ui::TFrame_ResultCapture>())
        capture->SetTriggered(FCaptureMng->Triggered());
    // 6.
    if (MeasControl().IsStarted(mfGARP) && FMeasData->ReadGarpData(CommControl()))
        UpdateGarpResult();
    // 7.
    FArpResovleMng->NotifyStatus(IsStatusActive(FMeasData->GetStatusValue(siResolve, 0, 0, false)));
    // 8.
    if (MeasControl().IsStarted(mfPing)) {
        if (!FIsInitSetting_Ping && FMeasData->ReadPingData(CommControl()))
            UpdatePingResult();
    } else {
        FIsInitSetting_Ping = false;
    }
    // The window takes the data over at its first reading.
    FOwnedMeasData.release();
    return FMeasData;
}

void TForm_100GMain::OnCfpStatusChanged(std::uint8_t oldStatus, std::uint8_t newStatus)
{
    TForm_App::OnCfpStatusChanged(oldStatus, newStatus);
    ReadTransceiverSettings(framework::AppInstance != nullptr ? framework::AppInstance->StartupMode : 0,
                            true);
}

void TForm_100GMain::OnStartupFinished()
{
    TForm_App::OnStartupFinished();
    SendModuleTime();
    CounterSettingChanged();
    UpdateProtocolState(true);
}

void TForm_100GMain::OnExit()
{
    for (TMeasFunction f : kProtocolFunctions) {
        // The resolve manager refuses a stop unless it sees a resolve
        // starting or running; the module is told to stop all the same, so
        // that nothing of it outlives the window.
        const bool refused =
            f == mfResolve && FArpResovleMng->State != psWaitStart && FArpResovleMng->State != psStart;
        ExecuteFunction(f, moStop, false, nullptr);
        if (refused)
            MeasControl().StartStop(mfResolve, false, true);
    }
    TForm_App::OnExit();
}

bool TForm_100GMain::LoadSettings(framework::TStream &stream, framework::APP_SAVE_FILE_HEADER &header,
                                  std::uint32_t fileType)
{
    const bool result = TForm_App::LoadSettings(stream, header, fileType);
    if (!result)
        return result;
    for (std::int32_t group : {4, 5, 48, 53})
        OnSettingChanged(group, true);
    ClearArpResults();
    if (!MeasControl().IsStarted(mfPing)) {
        if (GetSheetTabVisible(kSheetProtocol))
            if (ui::TFrame_ResultPing *ping = PingSheet())
                ping->ResultClear();
        FMeasData->ClearPingData(true);
    }
    return result;
}

void TForm_100GMain::CheckLoadedSettings(framework::TParamMgr &loaded)
{
    // The streams are read from the parameters by every stream command and
    // dialog: a file whose streams do not import is refused here, before it
    // replaces the channel's settings and reaches the module.
    const TStreamParams streams(loaded, StreamParamID, StreamModifierParamID);
    TStreamData data(FStartupMode, FFrameDef.get());
    data.ImportParams(streams);
}

bool TForm_100GMain::GetModuleTime(QVTIMEINFO &timeInfo)
{
    const auto part = [this](TMonitorIndex index) {
        const framework::TCounterValue v = FMeasData->GetMonitorValue(index, 0, 0, false);
        if (v.ValueType == framework::cvFixed)
            return static_cast<std::uint16_t>(v.IntValue);
        return static_cast<std::uint16_t>(std::trunc(static_cast<double>(v.FloatValue)));
    };
    timeInfo.usHr = part(miTimeStampHH);
    timeInfo.usMin = part(miTimeStampMM);
    timeInfo.usSec = part(miTimeStampSS);
    return true;
}

// --- Own operations ----------------------------------------------------------------------

void TForm_100GMain::SendModuleTime()
{
    using namespace std::chrono;
    const system_clock::time_point now = UtcNow();
    const hh_mm_ss<seconds> time(duration_cast<seconds>(now - floor<days>(now)));
    framework::TParamMgr set(true);
    framework::CreateTimeParameters(set, static_cast<int>(time.hours().count()),
                                    static_cast<int>(time.minutes().count()),
                                    static_cast<int>(time.seconds().count()));
    SendTemporary(CommControl(), set);
}

void TForm_100GMain::CounterSettingChanged()
{
    if (auto *all = dynamic_cast<TFrame_ResultAll *>(SheetById(kSheetAllLanes)))
        all->CounterSettingChanged();
    if (auto *frames = dynamic_cast<TFrame_ResultFrames *>(SheetById(kSheetTestFrames)))
        frames->CounterSettingChanged();
}

void TForm_100GMain::ClearChart()
{
    if (auto *chart = dynamic_cast<ui::TFrame_ResultChart *>(SheetById(kSheetChart)))
        chart->ClearChart();
}

void TForm_100GMain::CaptureSendStop()
{
    MeasControl().StartStop(mfCapture, false, false);
}

void TForm_100GMain::CaptureDataNeeded()
{
    // The read runs from the event loop, not inside the tick or the call
    // that asked for it, so that a window freed while it pumps messages is
    // never returned into.
    if (FCaptureReading)
        return;
    FCaptureReading = true;
    QTimer::singleShot(0, FCaptureContext.get(), [this, token = FAlive] {
        const std::shared_ptr<bool> alive = token; // the call's own copy
        TForm_100GMain *const self = this;
        // Ticks and clicks run between the reads; the manager's state
        // decides what they do meanwhile, and a new start ends the loop.
        while (self->FCaptureMng->GetNextData(self->CommControl())) {
            QApplication::processEvents();
            if (!*alive)
                return;
        }
        self->FCaptureReading = false;
    });
}

void TForm_100GMain::CaptureDataChanged()
{
    if (auto *capture = FindResultSheet<ui::TFrame_ResultCapture>()) {
        capture->SetTriggered(FCaptureMng->Triggered());
        capture->UpdateData();
    }
}

void TForm_100GMain::ClearArpResults()
{
    FArpResovleMng->Data().ClearArpResolveDataAll(false, false);
}

void TForm_100GMain::UpdateGarpResult()
{
    FMeasData->ImportGarpCondition(Parameters());
    if (GetSheetTabVisible(kSheetProtocol))
        if (ui::TFrame_ResultARP *arp = ArpSheet()) {
            arp->SetGarpMode(static_cast<int>(Parameters().GetIntValue(ID_GARP_MODE, 0)));
            arp->UpdateData(*FMeasData);
        }
}

void TForm_100GMain::UpdatePingResult()
{
    FMeasData->ImportPingCondition(Parameters());
    if (GetSheetTabVisible(kSheetProtocol))
        if (ui::TFrame_ResultPing *ping = PingSheet())
            ping->UpdateData(*FMeasData);
}

bool TForm_100GMain::ValidGarpStream()
{
    if (!FMeasData->GarpData.Condition.IsGarp)
        return false;
    TStreamParams streams(Parameters(), StreamParamID, StreamModifierParamID);
    for (int n = 0; n < 16; ++n) {
        THeaderPattern pattern(FFrameDef.get(), nullptr, nullptr);
        try {
            pattern.ImportParams(streams, n);
        } catch (const framework::EParameterError &) {
            continue;
        }
        if (pattern.IsArpValidStream(streams, n, asIPall))
            return true;
    }
    return false;
}

void TForm_100GMain::RestartReplyFunctions(bool isAfter)
{
    const bool valid = ValidGarpStream();
    if (isAfter && MeasControl().IsStarted(mfGARP)) {
        if (!valid)
            ExecuteFunction(mfGARP, moStop, false, nullptr);
        else if (MeasControl().Restart(TMeasFunctions{mfGARP}))
            OnFunctionExecuted(mfGARP, true);
    }
    if (isAfter && MeasControl().IsStarted(mfREPLY))
        if (MeasControl().Restart(TMeasFunctions{mfREPLY}))
            OnFunctionExecuted(mfREPLY, true);
}

void TForm_100GMain::RestartPing(bool isAfter)
{
    if (isAfter && MeasControl().IsStarted(mfPing))
        if (MeasControl().Restart(TMeasFunctions{mfPing}))
            OnFunctionExecuted(mfPing, true);
    if (GetSheetTabVisible(kSheetProtocol))
        if (ui::TFrame_ResultPing *ping = PingSheet())
            ping->UpdateSettingData();
}

void TForm_100GMain::UpdateProtocolState(bool force)
{
    const bool enabled = !IsFrameBert();
    if (!force && enabled == GetSheetTabVisible(kSheetProtocol))
        return;
    SetSheetTabVisible(kSheetProtocol, enabled);
    if (enabled != MeasControl().IsEnabled(mfREPLY))
        MeasControl().Enable(TMeasFunctions{mfREPLY, mfGARP, mfResolve, mfPing}, enabled);
    if (!enabled) {
        for (TMeasFunction f : {mfREPLY, mfGARP, mfPing})
            if (MeasControl().IsStarted(f))
                ExecuteFunction(f, moStop, false, nullptr);
    } else if (force || !MeasControl().IsStarted(mfREPLY)) {
        ExecuteFunction(mfREPLY, moStart, false, nullptr);
    }
    UpdateGarpResult();
    ClearArpResults();
    FMeasData->ClearPingData(true);
    UpdatePingResult();
}

std::int32_t StartupModeOf(const framework::TForm_App *form)
{
    if (const auto *main = dynamic_cast<const TForm_100GMain *>(form))
        return main->StartupMode();
    return framework::AppInstance != nullptr ? framework::AppInstance->StartupMode : 0;
}

bool ReadChannelSettings(framework::TStream &stream, framework::TParamMgr &parameters)
{
    framework::APP_SAVE_FILE_HEADER header{};
    return framework::TForm_App::LoadParameters(stream, parameters, header);
}

void SetCaptureExportSource(TCaptureExportInfo &info, const framework::TForm_App *form)
{
    if (form != nullptr) {
        info.UnitID = form->UnitID();
        info.SlotID = form->SlotID();
        info.PortID = form->PortID();
    }
    if (const framework::TAppBase *app = framework::AppInstance) {
        info.ModelName = app->ModelName;
        info.Version = app->InstallerVersion();
    }
}

} // namespace ethernet
