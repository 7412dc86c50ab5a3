// One bound channel of a module application, apart from its window. It owns
// everything per channel: the parameters, the link to the module,
// measurement control, the last measurement data, the remote command tree,
// the measurement log and the operation-log items; it serves the calls the
// entry points hand over from other threads on its own message handle, runs
// the update and system ticks there, and every module application fills in
// its hooks. What the operator sees (title bar, setting buttons, dialogs,
// result sheets) is the window's, in framework/ui; the channel tells its
// window what happened through IChannelView and needs no Qt Widgets.
#pragma once

#include "QvApIf.h"
#include "framework/AppScript.h"
#include "framework/EntryGuard.h"
#include "framework/LogCtrl.h"
#include "framework/MeasControl.h"
#include "framework/MeasTypes.h"

#include "port/handles.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace port
{
class Event;
}

namespace framework
{

class TStream;
class TCsvWriter;
class TParamMgr;
class TCommControl;
class TMeasControl;
class TMeasDataProvider;
class TAppRemote;
class TLogControl;
class TOpelogControl;
struct APP_SAVE_FILE_HEADER;

// Messages the entry points post to a channel from another thread.
constexpr UINT WM_APPIF_REMOTE = 0x900;
constexpr UINT WM_APPIF_INITSETTINGS = 0x901;
constexpr UINT WM_APPIF_STARTUPFINISHED = 0x902;
constexpr UINT WM_APPIF_USEFUNCTION = 0x903;
constexpr UINT WM_APPIF_STARTSTOPLOG = 0x904;
constexpr UINT WM_APPIF_FILESAVE = 0x905;
constexpr UINT WM_APPIF_FILEOPEN = 0x906;

// Sizes of the hand-over block: the command line or path, and the reply,
// each with its terminating zero. The reply holds the longest one a command
// gives (65,536 characters: a full capture byte or control-bit read).
constexpr std::size_t kRemoteCmdSize = 1024;
constexpr std::size_t kRemoteRespSize = 65536 + 1;

// The hand-over block of one marshalled call. Every call has its own, so a
// call that timed out and runs later touches nobody else's command, reply or
// event; the caller that gave up no longer reads it.
struct TRemoteContext {
    TRemoteContext();
    ~TRemoteContext();
    std::string CmdStr;  // at most kRemoteCmdSize - 1 characters
    std::string RespStr; // at most kRemoteRespSize - 1 characters
    int32_t RespCode = QV_SCPI_UNDEFINED_HEADER;
    HQVCHANNEL ChannelHandle = nullptr;
    void *FileHandle = nullptr;
    uint32_t FileType = 0;
    std::unique_ptr<port::Event> Event; // auto-reset, initially clear
};

// Colours are RGB values (0x00BBGGRR); kColorNone leaves a colour as it is.
using TColor = std::uint32_t;
constexpr TColor kColorNone = 0x1FFFFFFF;
constexpr TColor kColorRed = 0x000000FF;
constexpr TColor kColorBtnFace = 0x00F0F0F0;
constexpr TColor kColorBtnShadow = 0x00A0A0A0;
constexpr TColor kColorBtnText = 0x00000000;

// The manager event that tells of a panel lock or a remote/local change.
constexpr std::uint32_t kEventPanelLock = 10013;

// Messages of the channel.
inline constexpr const char *kTransFailedText = "  Failed to read transceiver settings";
inline constexpr const char *kLogWriteErrorText = "Log Write Error.";
inline constexpr const char *kSystemAlarmText =
    "A system alarm is detected. The system will shut down in 30 seconds.";
inline constexpr const char *kCfpErrorText = "Optical Module Error.";
// A setting group the module did not take.
inline constexpr const char *kSettingErrorText = "Error on setting data";

// What a channel tells its window. Every call comes on the channel's thread;
// the window of an application adds its own notices by deriving from this.
class IChannelView
{
  public:
    virtual ~IChannelView() = default;

    // The window's handle: the manager places it, message boxes of the
    // channel belong to it.
    virtual HWND WindowHandle() const = 0;
    // The window's handle and title colour, in the record the manager
    // reads.
    virtual void FillWindowInfo(QVWINDOWINFO &info) = 0;
    // The channel's title changed.
    virtual void TitleChanged(const std::string &title) = 0;
    // Enabled for input (after start-up and not while locked) or not.
    virtual void EnabledChanged(bool enabled) = 0;
    // The manager shows the channel as the active one, or no longer.
    virtual void ActiveChanged(bool active) = 0;
    // The channel's results of this tick: the sheets follow them.
    virtual void ResultsUpdated(TMeasDataProvider *data, TMeasControl &ctrl) = 0;
    // A remote command, a system alarm, a module insertion or removal comes:
    // the open setting dialog closes.
    virtual void BeforeRemoteCommand() = 0;
    virtual void CloseDialog() = 0;
    // Whether a setting dialog is open, and whether it has a pop-up open.
    virtual bool DialogOpen() const = 0;
    virtual bool DialogBusy() const = 0;
    // The panel lock comes while a dialog is open: true when the lock may be
    // taken now; false to take it on a later tick (the dialog's pop-up or
    // the dialog itself is closed first).
    virtual bool PrepareLock(bool remote) = 0;
    // The panel lock is taken or released.
    virtual void LockChanged(bool locked) = 0;
    // The outcome of a transceiver read, shown on the title bar.
    virtual void TransceiverIndicator(bool result, bool isShow) = 0;
    // The optical module was inserted (1) or removed (2).
    virtual void CfpStatusChanged(std::uint8_t oldStatus, std::uint8_t newStatus) = 0;
    // The two log setting dialogs, shown by the window.
    virtual void ShowLogSettings() = 0;
    virtual void ShowOpelogSettings() = 0;
    // The manager's panel-lock event came: the window is drawn again.
    virtual void Redraw() = 0;
    // The update tick begins: what closed meanwhile can be freed.
    virtual void Tick() = 0;
    // Every parameter took its default and was sent: the sheets start anew.
    virtual void SettingsInitialized() = 0;
};

class TChannel : public ILogOwner, public IScriptOwner
{
  public:
    // Made disabled; the first start-up notice enables it.
    TChannel(HWND parentWindow, HQVCHANNEL channel);
    ~TChannel() override;
    TChannel(const TChannel &) = delete;
    TChannel &operator=(const TChannel &) = delete;

    // --- What the channel owns ---------------------------------------------------
    // The parameter set is replaced by a successful LoadSettings: take
    // references to single parameters anew after a load.
    TParamMgr &Parameters() { return *FParameters; }
    TCommControl &CommControl() { return *FCommControl; }
    TMeasControl &MeasControl() { return *FMeasControl; }
    const TMeasControl &MeasControl() const { return *FMeasControl; }
    // The last data FetchMeasData gave; may be null.
    TMeasDataProvider *MeasData() { return FLastMeasData.get(); }
    TAppRemote &RemoteTable() { return *FRemoteTable; }
    TLogControl &LogControl() { return *FLogControl; }
    TOpelogControl &OpelogControl() { return *FOpelogControl; }
    std::int32_t UnitID() const override { return FUnitID; }
    std::int32_t SlotID() const override { return FSlotID; }
    std::int32_t PortID() const override { return FPortID; }
    // The startup mode of the application the channel belongs to.
    std::int32_t StartupMode() const { return FStartupMode; }
    bool Locked() const { return FLocked; }
    bool SystemError() const { return FSystemError; }
    bool CfpError() const { return FCfpError; }
    std::uint8_t CfpStatus() const { return FCfpStatus; }

    // The message handle the posted calls and the ticks arrive on.
    HWND Handle() const { return FHandle; }
    HQVCHANNEL Channel() const { return FChannel; }
    HWND ParentWindow() const { return FParentWindow; }
    bool Initialized() const { return FInitialized; }
    bool Active() const { return FActive; }
    // Enabled for input: after start-up, and not while locked.
    bool Enabled() const { return FEnabled; }

    // The window; the channel tells it what happens. Null for none.
    void SetView(IChannelView *view);
    IChannelView *View() const { return FView; }
    // The window the channel owns from now on (it is also its view).
    void AttachWindow(std::unique_ptr<IChannelView> window);
    // Frees the owned window (and forgets the view). A derived channel calls
    // it first in its destructor: the window's dialogs and sheets reach the
    // derived channel's members, which go before this base.
    void CloseWindow();

    void SetActive(bool value);
    // The title the window shows; at most 63 characters are kept.
    const std::string &Title() const { return FTitle; }
    void SetTitle(const std::string &text);

    // The records handed to the manager, refreshed at each call.
    QVWINDOWINFO *GetWindowInfo();
    QVMODULESTATE *GetStateInfo();

    // --- Hooks, in slot order ----------------------------------------------------
    virtual void UpdateWindowInfo(QVWINDOWINFO &) {}
    virtual void UpdateStateInfo(QVMODULESTATE &) {}
    // With a setting dialog's button id, before (false) and after (true)
    // its values are sent.
    virtual void OnSettingChanged(int32_t /*id*/, bool /*isAfter*/) {}
    // Run at the end of InitSettings.
    virtual void OnInitSettings() {}
    // False makes ExecuteFunction succeed without doing anything.
    virtual bool OnBeforeFunction(TMeasFunction, TMeasOperation) { return true; }
    // Just before the start or stop operation is sent.
    virtual void OnPrepareFunction(TMeasFunction, bool /*isStart*/, const void * /*param*/) {}
    // After a successful start or stop.
    virtual void OnFunctionExecuted(TMeasFunction, bool /*isStart*/) {}
    // The channel's measurement data of this tick. The channel takes it
    // over: a new object replaces (frees) the last one, the same object again
    // keeps it. The base has none.
    virtual TMeasDataProvider *FetchMeasData();
    // The base logs the insertion or removal and closes the open dialog.
    virtual void OnCfpStatusChanged(std::uint8_t oldStatus, std::uint8_t newStatus);
    // Whether the group's settings go into the report: 4, 7, 10, 12, 35, 37.
    virtual bool IsReportGroup(int32_t group);
    // The group's title from the setting-group table.
    virtual void GetGroupName(int32_t group, std::string &name);
    // Run for every start-up notice: enables the channel and repeats the
    // measurement reset each time; timers and log items are set up once.
    virtual void OnStartupFinished();
    virtual void OnExit() {}
    // --- The channel's settings: to the module, to and from files, reports ---------
    // (ChannelFiles.cpp.) The stream is the manager's file channel.
    virtual bool SaveSettings(TStream &stream, APP_SAVE_FILE_HEADER &header, uint32_t fileType);
    virtual bool LoadSettings(TStream &stream, APP_SAVE_FILE_HEADER &header, uint32_t fileType);
    // Run by LoadSettings on the parameters read from the file, before they
    // replace the channel's own and are sent: an application refuses what it
    // cannot take by raising EParameterError (the channel stays as it was).
    virtual void CheckLoadedSettings(TParamMgr & /*loaded*/) {}
    virtual bool SaveResultCsv(TStream &stream, const APP_SAVE_FILE_HEADER &header);
    // `filePath` is a folder.
    virtual bool SaveReportScript(const std::string &filePath, const APP_SAVE_FILE_HEADER &header);
    // --- Logs, module time, remote commands -----------------------------------------
    // The measurement items into the log and the operation-log registry;
    // `renew` clears both first and registers every item disabled.
    virtual void RegisterLogItems(bool renew);
    // Starts or stops the log; LED 13 follows.
    virtual void StartStopLog(bool start);
    // Shown by the window; nothing without one.
    void ShowLogSettings();
    void ShowOpelogSettings();
    virtual void WriteOpelogQuery();
    virtual bool GetModuleTime(QVTIMEINFO &) { return false; }
    // Closes the window's open dialog and runs the command in the remote
    // tree; the result number and, in `response`, the reply text.
    virtual int32_t RemoteCommand(const std::string &command, std::string &response);

    // --- Measurement functions ------------------------------------------------------
    // Among the functions of the measurement control.
    virtual bool HasFunction(TMeasFunction func, TMeasOperation ope) const;
    virtual bool IsFunctionEnabled(TMeasFunction func, TMeasOperation ope) const;
    // Whether any measurement function of the channel is started.
    virtual bool AnyFunctionStarted() const;
    TMeasFunctions GetMeasState() const;
    // Start, stop or event reset of one function with the hooks around it;
    // writes the operator's start or stop to the operation log.
    virtual bool ExecuteFunction(TMeasFunction func, TMeasOperation ope, bool isRemote, const void *param);
    // Defaults for every parameter, sent to the module (ChannelFiles.cpp).
    virtual void InitSettings();
    // Whether a setting dialog is open on the window.
    bool DialogOpen() const { return FView != nullptr && FView->DialogOpen(); }
    // Closes the window's open setting dialog.
    void HideDialog();

    void WriteReportHeader(TCsvWriter &csv, const APP_SAVE_FILE_HEADER &header) override;
    // Sends groups 0 to 53 in the channel's order; a refused group raises
    // the send error and ends it.
    void SendAllSettings();
    bool SendParameters(uint32_t groupId, TParamMgr &params, bool writeOpelog);
    bool WriteOperationLog(uint32_t groupId, TParamMgr &params);
    // The settings file: header, count, records, byte-sum trailer. Work on
    // any parameter set; the stream must keep a running byte sum.
    static bool SaveParameters(TStream &stream, TParamMgr &params, const APP_SAVE_FILE_HEADER &header);
    static bool LoadParameters(TStream &stream, TParamMgr &params, APP_SAVE_FILE_HEADER &header);

    // --- Ticks ----------------------------------------------------------------------
    // The 500 ms update tick and the 100 ms system tick (run by the channel's
    // timers once start-up has finished).
    void UpdateTimerTimer();
    void SystemTimerTimer();
    bool UpdateTimerRunning() const { return FUpdateTimerRunning; }
    bool SystemTimerRunning() const { return FSystemTimerRunning; }
    // Reads the measurement data, follows the alarms and refreshes the sheets.
    void UpdateResults();
    void SetSystemError(bool value);
    void SetCfpError(bool value);
    // 0 is ignored, 3 counts as 1 (inserted).
    void SetCfpStatus(std::uint8_t value);
    void SetLocked(bool locked);
    // The channel is one of the two the manager shows.
    bool IsActiveChannel() const;
    // Reads the transceiver settings block into the parameters through the
    // module link and shows the outcome on the window's transceiver indicator.
    bool ReadTransceiverSettings(int mode, bool isShow = true);

    // --- Hand-over from other threads -----------------------------------------
    // Posts `message` with a call of its own; the channel serves it on its
    // thread. False when the post failed (the call is then forgotten).
    bool PostCall(UINT message, const std::shared_ptr<TRemoteContext> &call);
    // Forgets a posted call the channel has not taken yet (its message then
    // does nothing); one already taken runs on.
    void WithdrawCall(const std::shared_ptr<TRemoteContext> &call);
    // Queues a copy of the 6-byte function parameter block (or none) for the
    // next WM_APPIF_USEFUNCTION and posts it.
    bool PostUseFunction(TMeasFunction func, TMeasOperation ope, const void *param);
    // The message procedure's share of the messages above; false for others.
    bool HandleAppIfMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // The manager's event receiver of the channel.
    static int EventReceiver(void *userValue, DWORD eventId, void *parameter);

    // --- Entries ------------------------------------------------------------------
    // Runs `body` as an entry into this channel (EntryGuard.h): an exception
    // that leaves it is reported by ReportFailure; false then.
    template <typename Body> bool RunEntry(Body &&body) noexcept
    {
        return GuardEntry(std::forward<Body>(body),
                          [this](const std::string &message) { ReportFailure(message); });
    }
    // A failed entry's message in the channel's message box (the manager
    // leaves the box out and logs the text while the unit is remote or the
    // panel locked).
    void ReportFailure(const std::string &message);
    // A message box owned by the channel's window.
    void ShowMessage(const std::string &text);
    // The handle message boxes of the channel belong to: the window's.
    HWND OwnerHandle() const;

  private:
    void ServeCall(UINT message, LPARAM id);
    void ServeTimer(UINT_PTR id);
    LRESULT MessageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void ApplyEnabled();

  protected:
    std::unique_ptr<TParamMgr> FParameters;
    std::unique_ptr<TCommControl> FCommControl;
    std::unique_ptr<TMeasControl> FMeasControl;
    std::unique_ptr<TMeasDataProvider> FLastMeasData;
    std::unique_ptr<TAppRemote> FRemoteTable;
    std::unique_ptr<TLogControl> FLogControl;
    std::unique_ptr<TOpelogControl> FOpelogControl;
    std::int32_t FUnitID = 1;
    std::int32_t FSlotID = 1;
    std::int32_t FPortID = 1;
    std::int32_t FStartupMode = 0;
    bool FLocked = false;

  private:
    // The window: the owned one is the view as well.
    std::unique_ptr<IChannelView> FWindow;
    IChannelView *FView = nullptr;
    HWND FHandle = nullptr;
    HWND FParentWindow = nullptr;
    HQVCHANNEL FChannel = nullptr;
    bool FInitialized = false;
    bool FEnabled = false;
    bool FActive = true;
    std::string FTitle;
    bool FSystemError = false;
    bool FCfpError = false;
    std::uint8_t FCfpStatus = 0;
    bool FIsLogNG = false;
    bool FUpdateTimerRunning = false;
    bool FSystemTimerRunning = false;
    bool FReceiverAdded = false;
    // The failure of the last tick of each timer (update, system) when it
    // failed: a tick that keeps failing the same way is reported once.
    std::string FTickFailure[2];
    bool FTickFailed[2] = {false, false};
    QVWINDOWINFO FWindowInfo{};
    QVMODULESTATE FStateInfo{};

    // Calls posted and not yet served, by the id carried in lParam. Posting
    // threads add, the channel's thread takes.
    std::mutex FCallLock;
    std::map<LPARAM, std::shared_ptr<TRemoteContext>> FCalls;
    LPARAM FNextCall = 1;
    struct TUseFunctionParam {
        bool present = false;
        unsigned char bytes[6] = {};
    };
    std::deque<TUseFunctionParam> FFunctionParams;
};

} // namespace framework
