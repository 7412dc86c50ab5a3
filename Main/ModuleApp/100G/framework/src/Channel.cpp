/*
 * Runs one measurement channel: it owns the parameter set, the module link, measurement control,
 * the remote command table and the logs, and drives them from a message window. Callers hand work
 * over with PostCall or PostUseFunction; MessageProc takes it up from the window's queue, and
 * ServeCall answers through the event in the call's context. Two timers, started by
 * OnStartupFinished, refresh the results and follow the panel lock. The view is optional, so its
 * uses sit behind null checks. FCallLock guards the hand-over state, FCalls and FFunctionParams.
 */
#include "framework/Channel.h"

#include "ManagerCalls.h"
#include "framework/AppBase.h"
#include "framework/AppRemote.h"
#include "framework/CommControl.h"
#include "framework/CommDef.h"
#include "framework/CommonParams.h"
#include "framework/CommonRemote.h"
#include "framework/MeasControl.h"
#include "framework/MeasData.h"
#include "framework/OpelogCtrl.h"
#include "framework/Parameter.h"

#include "QvCmRecords.h"

#include "port/message.h"
#include "port/sync.h"

#include <cstring>

namespace framework
{

namespace
{

constexpr UINT_PTR kUpdateTimerId = 1;
constexpr UINT_PTR kSystemTimerId = 2;
// Milliseconds. The update interval is also passed to PeriodicUpdate and to the log as the time
// that has gone by, so the timer and those two must share this value.
constexpr UINT kUpdateInterval = 500;
constexpr UINT kSystemInterval = 100;
constexpr int kLedLogRunning = 13;

} // namespace

// The event resets itself: one set releases one waiter and the event is closed again, which fits a
// context that carries a single answer.
TRemoteContext::TRemoteContext() : Event(std::make_unique<port::Event>(port::Event::Reset::Auto)) {}

TRemoteContext::~TRemoteContext() = default;

// Builds the parts, registers the common commands, then opens the message window and the event
// receiver. No timer starts here; ticks begin with OnStartupFinished.
TChannel::TChannel(HWND parentWindow, HQVCHANNEL channel)
    : FParameters(std::make_unique<TParamMgr>(true)), FCommControl(std::make_unique<TCommControl>(channel)),
      FRemoteTable(std::make_unique<TAppRemote>()), FLogControl(std::make_unique<TLogControl>(this)),
      FOpelogControl(std::make_unique<TOpelogControl>()), FParentWindow(parentWindow), FChannel(channel)
{
    FStartupMode = AppInstance != nullptr ? AppInstance->StartupMode : 0;
    // Measurement control reaches the module only through this callback. It captures the channel
    // and looks FCommControl up at each call, so the channel must stay at one address for as long
    // as FMeasControl lives.
    FMeasControl = std::make_unique<TMeasControl>([this](std::uint32_t code, std::uint32_t &state) {
        return FCommControl->DoOperation(static_cast<std::int32_t>(code), state);
    });
    // The commands every application answers, before the application's own
    // table (which may register a header again to replace it).
    RegisterCommonCommands(*FRemoteTable, FStartupMode);
    // The unit number is taken over only when the slot information is there and the number is
    // above zero; otherwise FUnitID keeps its initial value.
    if (AmIfGetSlotInfo != nullptr)
        if (const QVSLOTINFO *slot = AmIfGetSlotInfo(channel);
            slot != nullptr && slot->lpModuleInfo != nullptr)
            if (slot->lpModuleInfo->lSlotNumber > 0)
                FUnitID = slot->lpModuleInfo->lSlotNumber;

    FHandle = port::CreateMessageWindow([this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        return MessageProc(hwnd, message, wParam, lParam);
    });
    // A result of 0 means the receiver was added. The flag is kept so that the destructor takes
    // away only what was really registered.
    if (AmIfAddEventReceiver != nullptr)
        FReceiverAdded = AmIfAddEventReceiver(&TChannel::EventReceiver, this) == 0;
}

// Takes things down in reverse: first the sources of new calls, the receiver and the timers, then
// the view, and the message window last.
TChannel::~TChannel()
{
    // The manager must not call a receiver whose channel is gone.
    if (FReceiverAdded && AmIfRemoveEventReceiver != nullptr)
        AmIfRemoveEventReceiver(&TChannel::EventReceiver, this);
    if (FHandle != nullptr) {
        port::KillTimer(FHandle, kUpdateTimerId);
        port::KillTimer(FHandle, kSystemTimerId);
    }
    // The window goes first: its dialogs and sheets still reach the channel.
    CloseWindow();
    // The handle may already be dead, for instance when the system has destroyed the window, so it
    // is checked before it is destroyed.
    if (FHandle != nullptr && port::IsWindow(FHandle))
        port::DestroyWindow(FHandle);
}

// Sets a view without taking ownership; the caller keeps it alive until another view is set or
// CloseWindow runs. AttachWindow is the owning counterpart.
void TChannel::SetView(IChannelView *view)
{
    FView = view;
}

void TChannel::CloseWindow()
{
    // Cleared before the window is destroyed, so that calls back into the channel from the
    // window's destructor find no view instead of a half-destroyed one.
    FView = nullptr;
    FWindow.reset();
}

void TChannel::AttachWindow(std::unique_ptr<IChannelView> window)
{
    FWindow = std::move(window);
    FView = FWindow.get();
}

// Timer messages skip RunEntry because ServeTimer has its own guard, which holds back repeated
// reports. Whatever HandleAppIfMessage does not know goes on to the default procedure.
LRESULT TChannel::MessageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == port::WM_TIMER) {
        ServeTimer(wParam);
        return 0;
    }
    // A posted call that fails is reported and counts as served.
    bool handled = true;
    RunEntry([&] { handled = HandleAppIfMessage(message, wParam, lParam); });
    if (handled)
        return 0;
    return port::DefWindowProc(hwnd, message, wParam, lParam);
}

// Runs one tick and reports its failure once. A tick that keeps failing with the same text stays
// quiet; a different text, or the same text after a good tick, is reported again. With failures A,
// A, B, a good tick and then B, the reports are A, B and B.
void TChannel::ServeTimer(UINT_PTR id)
{
    if (id != kUpdateTimerId && id != kSystemTimerId)
        return;
    // Each timer has its own slot of failure memory, 0 for the update timer and 1 for the system
    // timer, so a good tick of one does not clear the failure of the other.
    const std::size_t k = id == kUpdateTimerId ? 0 : 1;
    std::string failure;
    const bool ran = GuardEntry(
        [&] {
            if (id == kUpdateTimerId)
                UpdateTimerTimer();
            else
                SystemTimerTimer();
        },
        [&](const std::string &message) { failure = message; });
    // Taken before the report: the box's own event loop runs further ticks.
    const bool repeated = !ran && FTickFailed[k] && FTickFailure[k] == failure;
    FTickFailed[k] = !ran;
    FTickFailure[k] = failure;
    if (!ran && !repeated)
        ReportFailure(failure);
}

void TChannel::ReportFailure(const std::string &message)
{
    ShowMessage(message);
}

void TChannel::ShowMessage(const std::string &text)
{
    if (AppInstance != nullptr)
        AppInstance->ShowErrorMessage(this, text);
}

// The window that boxes and dialogs should belong to: the view's own when it has one, otherwise
// the channel's message window.
HWND TChannel::OwnerHandle() const
{
    if (FView != nullptr)
        if (HWND window = FView->WindowHandle())
            return window;
    return FHandle;
}

// Static entry for manager events, with the channel passed as userValue. Events other than the
// panel lock return 1 untouched.
int TChannel::EventReceiver(void *userValue, DWORD eventId, void *)
{
    if (eventId != kEventPanelLock)
        return 1;
    // The pointer is only compared until ChannelExists has confirmed it; nothing is read through
    // it before that, as the channel may be gone by the time the event arrives.
    auto *channel = static_cast<TChannel *>(userValue);
    if (AppInstance == nullptr || !AppInstance->ChannelExists(channel))
        return 0;
    return channel->RunEntry([channel] {
        if (channel->FView != nullptr)
            channel->FView->Redraw();
    })
               ? 1
               : 0;
}

// Stores the flag first, so a view that asks the channel during ActiveChanged sees the new value.
void TChannel::SetActive(bool value)
{
    FActive = value;
    if (FView != nullptr)
        FView->ActiveChanged(value);
}

void TChannel::SetTitle(const std::string &text)
{
    // Titles are cut to 63 characters: a text of 70 keeps its first 63. The view is given the cut
    // text, the same one GetWindowInfo hands out.
    FTitle = text.substr(0, 63);
    if (FView != nullptr)
        FView->TitleChanged(FTitle);
}

// Lets the free function of the same name fill the parameters, with block reads going through
// FCommControl. The view's indicator is told the outcome on failure as well as on success.
bool TChannel::ReadTransceiverSettings(int mode, bool isShow)
{
    const bool ok = framework::ReadTransceiverSettings(
        *FParameters, mode, [this](std::uint32_t block, std::span<std::uint8_t> buffer) {
            return FCommControl->ReadMeasData(block, buffer.data(),
                                              static_cast<std::uint32_t>(buffer.size()));
        });
    if (FView != nullptr)
        FView->TransceiverIndicator(ok, isShow);
    return ok;
}

// --- Records ----------------------------------------------------------------------

TMeasDataProvider *TChannel::FetchMeasData()
{
    return nullptr;
}

// Decides which parameter groups SaveResultCsv writes; parameters of other groups are left out of
// the report.
bool TChannel::IsReportGroup(int32_t group)
{
    switch (group) {
    case 4:
    case 7:
    case 10:
    case 12:
    case 35:
    case 37:
        return true;
    default:
        return false;
    }
}

void TChannel::GetGroupName(int32_t group, std::string &name)
{
    SetIDTitle(group, name);
}

// Rebuilds the block from defaults at each call, then lets the view and last UpdateWindowInfo
// overwrite fields. The result points into the channel, and its title into FTitle, so a caller
// must not keep it past the next SetTitle or the channel's end.
QVWINDOWINFO *TChannel::GetWindowInfo()
{
    FWindowInfo = QVWINDOWINFO{};
    FWindowInfo.hWindow = FHandle;
    FWindowInfo.lWindowSize = 1;
    FWindowInfo.lpszTitle = FTitle.c_str();
    FWindowInfo.crTitleColor = kColorBtnFace;
    if (FView != nullptr)
        FView->FillWindowInfo(FWindowInfo);
    UpdateWindowInfo(FWindowInfo);
    return &FWindowInfo;
}

// Returns a member, so the next call overwrites the block an earlier caller received.
QVMODULESTATE *TChannel::GetStateInfo()
{
    FStateInfo = QVMODULESTATE{};
    UpdateStateInfo(FStateInfo);
    return &FStateInfo;
}

// --- Start-up and ticks -------------------------------------------------------------

void TChannel::OnStartupFinished()
{
    FEnabled = true;
    ApplyEnabled();
    FIsLogNG = false;
    FMeasControl->ResetAll(true);
    // The flag records whether SetTimer succeeded, so a timer that could not be started is tried
    // again at the next call.
    if (!FUpdateTimerRunning && FHandle != nullptr)
        FUpdateTimerRunning = port::SetTimer(FHandle, kUpdateTimerId, kUpdateInterval, nullptr) != 0;
    if (!FSystemTimerRunning && FHandle != nullptr)
        FSystemTimerRunning = port::SetTimer(FHandle, kSystemTimerId, kSystemInterval, nullptr) != 0;
    // Must come before RegisterLogItems, which lists the items of FLastMeasData and does nothing
    // while that is null.
    UpdateResults();
    if (!FInitialized)
        RegisterLogItems(true);
    FInitialized = true;
}

// One tick of 500 ms: the view first, then the measurement states, then fresh results, which the
// log writes, and last the states are sent out. The log therefore sees the results of this same
// tick.
void TChannel::UpdateTimerTimer()
{
    if (FView != nullptr)
        FView->Tick();
    FMeasControl->PeriodicUpdate(kUpdateInterval);
    UpdateResults();
    if (TMeasDataProvider *data = FLastMeasData.get()) {
        if (FLogControl->IsFreeSpace()) {
            FIsLogNG = false;
            FLogControl->Update(static_cast<std::int32_t>(kUpdateInterval), *data, *FMeasControl);
        } else if (!FIsLogNG) {
            // Set before the message is shown: ticks that run while the box is open must not stop
            // the log and complain again. It is cleared once there is free space, or by
            // OnStartupFinished.
            FIsLogNG = true;
            StartStopLog(false);
            ShowMessage(kLogWriteErrorText);
        }
    }
    FMeasControl->SendStates();
}

// Fetches the current data, turns the status bits into alarms and passes both to the view.
void TChannel::UpdateResults()
{
    TMeasDataProvider *provider = FetchMeasData();
    // The test is needed because reset with the pointer already held would delete the provider and
    // leave FLastMeasData pointing at freed memory.
    if (provider != FLastMeasData.get())
        FLastMeasData.reset(provider);
    const TMeasStatusBits bits = FMeasControl->StatusBits();
    SetSystemError(bits.Contains(msSystemError));
    SetCfpError(bits.Contains(msCfpError));
    if (FView != nullptr)
        FView->ResultsUpdated(FLastMeasData.get(), *FMeasControl);
}

// Acts on the rising edge only: states 0, 1, 1, 0, 1 give two alarms. The new state is stored
// before the message box opens, so a tick that runs behind the box sees no new edge.
void TChannel::SetSystemError(bool value)
{
    const bool raised = value && !FSystemError;
    FSystemError = value;
    if (!raised)
        return;
    FLogControl->AddEvent("System Alarm");
    HideDialog();
    if (AppInstance != nullptr)
        AppInstance->NotifySystemError(FChannel);
    ShowMessage(kSystemAlarmText);
}

// Works on the rising edge like SetSystemError, but does not notify the application object.
void TChannel::SetCfpError(bool value)
{
    const bool raised = value && !FCfpError;
    FCfpError = value;
    if (!raised)
        return;
    FLogControl->AddEvent("Optical Module Error");
    HideDialog();
    ShowMessage(kCfpErrorText);
}

// Reduces the raw status before comparing: 0 is ignored and 3 counts as 1. After 1, a 3 changes
// nothing; after 2, a 3 is reported as a change from 2 to 1.
void TChannel::SetCfpStatus(std::uint8_t value)
{
    if (value == 0)
        return;
    if (value == 3)
        value = 1;
    if (value == FCfpStatus)
        return;
    const std::uint8_t old = FCfpStatus;
    FCfpStatus = value;
    OnCfpStatusChanged(old, value);
}

void TChannel::OnCfpStatusChanged(std::uint8_t oldStatus, std::uint8_t newStatus)
{
    if (newStatus == 1)
        FLogControl->AddEvent("Optical Module Inserted");
    else if (newStatus == 2)
        FLogControl->AddEvent("Optical Module Removed");
    else
        return;
    // An open dialog is closed before the view hears of the change. Statuses other than 1 and 2
    // have returned above and leave the dialog alone.
    HideDialog();
    if (FView != nullptr)
        FView->CfpStatusChanged(oldStatus, newStatus);
}

// Polls the panel lock every 100 ms. Without the manager's call the panel counts as unlocked.
void TChannel::SystemTimerTimer()
{
    const bool locked = AmIfIsPanelLock != nullptr && AmIfIsPanelLock() != 0;
    if (locked && !FLocked && FView != nullptr && FView->DialogOpen()) {
        const bool remote = AmIfIsRemote != nullptr && AmIfIsRemote() != 0;
        // A view that is not ready to lock delays it: FLocked stays false, so the next tick sees
        // the same edge and asks again.
        if (!FView->PrepareLock(remote))
            return;
    }
    if (locked != FLocked && FView != nullptr)
        FView->Redraw();
    // Called at every tick, not just on a change, because the enabled state also depends on
    // whether the view's dialog is busy.
    SetLocked(locked);
}

void TChannel::SetLocked(bool locked)
{
    FLocked = locked;
    if (FView != nullptr)
        FView->LockChanged(locked);
    FEnabled = !locked && !(FView != nullptr && FView->DialogBusy());
    ApplyEnabled();
}

void TChannel::ApplyEnabled()
{
    if (FView != nullptr)
        FView->EnabledChanged(FEnabled);
}

bool TChannel::IsActiveChannel() const
{
    if (AmIfGetVisibleChannel == nullptr)
        return false;
    HQVCHANNEL first = nullptr;
    HQVCHANNEL second = nullptr;
    AmIfGetVisibleChannel(&first, &second);
    // The null test matters: the manager may leave a handle null when fewer than two channels are
    // visible, and a channel without a handle would match it.
    return FChannel != nullptr && (FChannel == first || FChannel == second);
}

void TChannel::HideDialog()
{
    if (FView != nullptr)
        FView->CloseDialog();
}

// --- Functions ------------------------------------------------------------------------

bool TChannel::HasFunction(TMeasFunction func, TMeasOperation) const
{
    return FMeasControl->AllowedFunctions().Contains(func);
}

bool TChannel::IsFunctionEnabled(TMeasFunction func, TMeasOperation) const
{
    return FMeasControl->IsEnabled(func);
}

bool TChannel::AnyFunctionStarted() const
{
    return !FMeasControl->StartedFunctions().Empty();
}

TMeasFunctions TChannel::GetMeasState() const
{
    return FMeasControl->StartedFunctions();
}

// Starts, stops or resets a function. True is also returned when OnBeforeFunction turns the call
// down, so the result does not prove that anything ran. An operation other than moStart and
// moResetEvent is carried out as a stop.
bool TChannel::ExecuteFunction(TMeasFunction func, TMeasOperation ope, bool isRemote, const void *param)
{
    if (!OnBeforeFunction(func, ope))
        return true;
    if (ope == moResetEvent) {
        FMeasControl->ResetEvent(func, false);
        return true;
    }
    const bool isStart = ope == moStart;
    // A start first stops the function, so that OnPrepareFunction can set things up while it is
    // not running. The result of this stop is not used.
    if (isStart)
        FMeasControl->StartStop(func, false, true);
    OnPrepareFunction(func, isStart, param);
    const bool result = FMeasControl->StartStop(func, isStart, true);
    if (result) {
        if (isStart)
            FMeasControl->ResetEvent(func, true);
        OnFunctionExecuted(func, isStart);
        // Only local operations are logged here, as the remote command that would have had the
        // same effect. Without a matching command in the table the text is empty and nothing is
        // written.
        if (!isRemote && AmIfIsOpelogEnabled != nullptr && AmIfIsOpelogEnabled() != 0) {
            const std::string text =
                FRemoteTable->Decode(isStart ? rtOpeStart : rtOpeStop, func, *FParameters);
            if (!text.empty() && AmIfNotifyOpelogCommand != nullptr)
                AmIfNotifyOpelogCommand(FChannel, text.c_str());
        }
    }
    return result;
}

// --- Logs ------------------------------------------------------------------------------

void TChannel::RegisterLogItems(bool renew)
{
    TMeasDataProvider *data = FLastMeasData.get();
    if (data == nullptr)
        return;
    std::vector<TItemQueryInfo> infos;
    data->EnumItemInfo(kAllMeasDataTypes, infos);
    if (renew) {
        FLogControl->ClearItems();
        FOpelogControl->ClearItems();
    }
    for (const TItemQueryInfo &info : infos) {
        if (info.Flags.Contains(ciNoLog))
            continue;
        const TMeasDataType type = info.Info.DataType;
        // Both states are read before RegisterItem is called for the item, so that registering it
        // again cannot lose them.
        const bool logEnabled = !renew && FLogControl->IsItemEnabled(type, info.ID);
        const bool opeEnabled = !renew && FOpelogControl->IsItemEnabled(type, info.ID);
        FLogControl->RegisterItem(info.Category, info.Name, type, info.ID, info.DataCount, logEnabled);
        FOpelogControl->RegisterItem(info.Name, info.Mnemonic, type, info.ID, opeEnabled);
    }
}

void TChannel::StartStopLog(bool start)
{
    if (start)
        FLogControl->Start();
    else
        FLogControl->Stop();
    // The LED follows what the log really does, not what was asked for: a start that fails leaves
    // it off.
    if (AmIfSetLEDStatus != nullptr)
        AmIfSetLEDStatus(kLedLogRunning, FLogControl->Started() ? -1 : 0);
}

void TChannel::ShowLogSettings()
{
    if (FView != nullptr)
        FView->ShowLogSettings();
}

void TChannel::ShowOpelogSettings()
{
    if (FView != nullptr)
        FView->ShowOpelogSettings();
}

// Logs the query once for each data type. For a query X the commands are ":CALCulate:DATA:TYPE
// CURRENT" and ":CALCulate:DATA? X", then the same pair with ACCUM.
void TChannel::WriteOpelogQuery()
{
    if (AmIfIsOpelogEnabled == nullptr || AmIfIsOpelogEnabled() == 0)
        return;
    const std::string query = FOpelogControl->GetQuery();
    if (query.empty())
        return;
    for (const char *type : {"CURRENT", "ACCUM"}) {
        if (AmIfWriteOpelogComment != nullptr)
            AmIfWriteOpelogComment(type, 1);
        if (AmIfNotifyOpelogCommand != nullptr) {
            AmIfNotifyOpelogCommand(FChannel, (std::string(":CALCulate:DATA:TYPE ") + type).c_str());
            AmIfNotifyOpelogCommand(FChannel, (":CALCulate:DATA? " + query).c_str());
        }
    }
}

int32_t TChannel::RemoteCommand(const std::string &command, std::string &response)
{
    if (FView != nullptr)
        FView->BeforeRemoteCommand();
    return FRemoteTable->Execute(command, response, TRemoteSender{this, FParameters.get()});
}

// --- Hand-over ------------------------------------------------------------------------------

bool TChannel::PostCall(UINT message, const std::shared_ptr<TRemoteContext> &call)
{
    LPARAM id = 0;
    {
        std::lock_guard<std::mutex> lock(FCallLock);
        id = FNextCall++;
        // Entered before the message is posted, since the window may serve it before PostMessage
        // returns. If posting fails the entry is taken out again.
        FCalls.emplace(id, call);
    }
    if (port::PostMessage(FHandle, message, 0, id))
        return true;
    std::lock_guard<std::mutex> lock(FCallLock);
    FCalls.erase(id);
    return false;
}

// For a caller that stops waiting. If ServeCall has already taken the call, nothing is found here
// and the call still runs; its shared pointer keeps the context alive.
void TChannel::WithdrawCall(const std::shared_ptr<TRemoteContext> &call)
{
    std::lock_guard<std::mutex> lock(FCallLock);
    for (auto it = FCalls.begin(); it != FCalls.end(); ++it)
        if (it->second == call) {
            FCalls.erase(it);
            return;
        }
}

bool TChannel::PostUseFunction(TMeasFunction func, TMeasOperation ope, const void *param)
{
    TUseFunctionParam block;
    if (param != nullptr) {
        block.present = true;
        // Copies the full block size whatever the function needs, so param must point to at least
        // that many readable bytes. The copy lets the caller's memory go before the message is
        // served.
        std::memcpy(block.bytes, param, sizeof block.bytes);
    }
    // Held over both the push and the post, so blocks and messages queue in the same order even
    // with several callers, and pop_back below removes this call's own block.
    std::lock_guard<std::mutex> lock(FCallLock);
    // Pushed even without a parameter: the handler takes one block per message, and a missing one
    // would shift later parameters to the wrong function.
    FFunctionParams.push_back(block);
    if (port::PostMessage(FHandle, WM_APPIF_USEFUNCTION, ope, func))
        return true;
    FFunctionParams.pop_back();
    return false;
}

// Serves one queued call and wakes its caller. A number no longer in the table belongs to a
// withdrawn call and is dropped.
void TChannel::ServeCall(UINT message, LPARAM id)
{
    std::shared_ptr<TRemoteContext> call;
    {
        std::lock_guard<std::mutex> lock(FCallLock);
        auto it = FCalls.find(id);
        if (it == FCalls.end())
            return;
        call = it->second;
        // Taken out under the lock, but run after it is released: the handler may take long, and
        // other callers must be able to post meanwhile.
        FCalls.erase(it);
    }
    if (message == WM_APPIF_REMOTE) {
        std::string response;
        int32_t result = QV_SCPI_SYSTEM_ERROR;
        // A failing handler answers as the same call on the plug-in's own
        // thread does, rather than leaving the caller to time out; the caller
        // has its answer before the failure is reported.
        std::string failure;
        const bool ran = GuardEntry([&] { result = RemoteCommand(call->CmdStr, response); },
                                    [&](const std::string &message) { failure = message; });
        if (!ran) {
            response.clear();
            result = QV_SCPI_SYSTEM_ERROR;
        }
        // The reply block holds kRemoteRespSize - 1 characters and its zero:
        // a longer reply is cut and does not count as answered.
        if (response.size() > kRemoteRespSize - 1) {
            response.resize(kRemoteRespSize - 1);
            // An error code the command already returned is kept; only a success is turned into an
            // error.
            if (result == 0)
                result = QV_SCPI_SYSTEM_ERROR;
        }
        call->RespStr = std::move(response);
        call->RespCode = result;
        // Comes after the text and the code are stored, as the waiting caller reads them as soon
        // as it wakes.
        call->Event->set();
        if (!ran)
            ReportFailure(failure);
        return;
    }
    // A file save or open; the application object looks the channel up
    // again, so an unknown channel fails.
    bool done = false;
    if (!RunEntry([&] {
            if (AppInstance != nullptr)
                done = message == WM_APPIF_FILESAVE
                           ? AppInstance->DoSave(call->ChannelHandle, call->FileHandle, call->CmdStr,
                                                 call->FileType)
                           : AppInstance->DoLoad(call->ChannelHandle, call->FileHandle, call->CmdStr,
                                                 call->FileType);
        }))
        done = false;
    call->RespCode = done ? 0 : 202;
    call->Event->set();
}

// Returns false for a message that is not one of the channel's own, which sends it to the default
// window procedure.
bool TChannel::HandleAppIfMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_APPIF_REMOTE:
        ServeCall(message, lParam);
        return true;
    case WM_APPIF_INITSETTINGS:
        InitSettings();
        return true;
    case WM_APPIF_STARTUPFINISHED:
        OnStartupFinished();
        return true;
    case WM_APPIF_USEFUNCTION: {
        TUseFunctionParam block;
        {
            std::lock_guard<std::mutex> lock(FCallLock);
            // Takes the oldest block, which belongs to this message because PostUseFunction queues
            // both in one order.
            if (!FFunctionParams.empty()) {
                block = FFunctionParams.front();
                FFunctionParams.pop_front();
            }
        }
        ExecuteFunction(static_cast<TMeasFunction>(lParam), static_cast<TMeasOperation>(wParam), false,
                        block.present ? block.bytes : nullptr);
        return true;
    }
    case WM_APPIF_STARTSTOPLOG:
        StartStopLog(wParam != 0);
        return true;
    case WM_APPIF_FILESAVE:
    case WM_APPIF_FILEOPEN:
        ServeCall(message, lParam);
        return true;
    default:
        return false;
    }
}

} // namespace framework
