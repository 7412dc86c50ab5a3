#include "CQvAmHarrowin.h"

#include "AmIf.h"
#include "CQvLog.h"
#include "CQvOlOpelogDlg.h"
#include "CQvRemoteControlDisplayDlg.h"
#include "CQvVerDB.h"
#include "CmIf.h"
#include "HarrowinStrings.h"
#include "QvAlarmWindows.h"
#include "QvAmDisconnectBox.h"
#include "QvAmLauncherRun.h"
#include "QvCcWindows.h"
#include "QvChannelTitle.h"
#include "QvCmRecords.h"
#include "QvEvents.h"
#include "QvFlDialogWindows.h"
#include "QvSysSettings.h"
#include "QvVersionInfo.h"
#include "Zaffrin.h"

#include "port/crt.h"
#include "port/message.h"
#include "port/msgbox.h"
#include "port/paths.h"
#include "port/profile.h"
#include "port/termination.h"
#include "port/ui/window_ops.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace
{

// The windows of the message boxes that are, or were, open; one list for
// the process.
std::mutex g_messageBoxLock;
std::vector<HWND> g_messageBoxes;

// Shown at most once per process, whichever object or thread asks.
std::atomic<bool> g_connectionLostShown{false};

// The object communication's loss callback reports to (the callback's user
// value is 32 bits and cannot carry a pointer).
std::atomic<CQvAmHarrowin *> g_lossTarget{nullptr};

constexpr const char *kModuleNotFound = "Module not found.";
constexpr const char *kConnectionLost = "Connection lost";
constexpr const char *kNoUnitConnected =
    "No unit is connected. Check the unit selection (SysFile\\SelUnit.txt) and the units; the log "
    "names the cause.";
constexpr const char *kNoUnitCaption = "Connect";
constexpr const char *kVersionTableCannotOpen =
    "The version table Ver.txt cannot be opened: no module application can be loaded.";
constexpr const char *kVersionTableEmpty = "The version table Ver.txt holds no valid row (it is empty or "
                                           "damaged): no module application can be loaded.";
constexpr const char *kStartCaption = "Start";

// A start problem on standard error, for a run without a screen or a log
// reader.
void SayOnStandardError(const std::string &text)
{
    std::fprintf(stderr, "Orvelin: %s\n", text.c_str());
    std::fflush(stderr);
}

// What is wrong with the unit selection when nothing connected, as far as
// the file itself tells: missing or empty; otherwise the generic text (the
// units themselves, or a line the log describes).
std::string NoUnitText()
{
    const std::filesystem::path selection(port::nativePath("SysFile\\SelUnit.txt"));
    std::error_code ec;
    const bool exists = std::filesystem::is_regular_file(selection, ec);
    std::string found;
    if (!exists) {
        found = "The unit selection SysFile\\SelUnit.txt is missing. ";
    } else {
        std::ifstream in(selection, std::ios::binary);
        bool blank = true;
        for (char c; blank && in.get(c);)
            blank = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (blank)
            found = "The unit selection SysFile\\SelUnit.txt is empty. ";
    }
    return found + kNoUnitConnected;
}
constexpr const char *kSystemConfigCaption = ":SYSTtem:CONFig";

constexpr uint32_t kCommunicationCreateFlags = 128;
constexpr DWORD kEventSystemConfigured = 10016;
constexpr DWORD kEventPanelState = 10013;
constexpr DWORD kEventCommandState = 10010;
constexpr int kConnectAborted = 406;
// errno "argument list too long": an argument text the restart record cannot hold.
constexpr int kArgumentsTooLong = 7;

// "[%c] " of the local time ("[12/15/26 14:05:09] ").
std::string TimeStamp()
{
    return "[" + port::crt_strftime("%c", port::local_time_now()) + "] ";
}

} // namespace

bool QvDebugProfileOn(const std::string &value)
{
    // Read into a 5-character buffer as the other switches are: at most four
    // characters count.
    std::string v = value.substr(0, 4);
    std::transform(v.begin(), v.end(), v.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return v == "TRUE" || v == "1";
}

// What the module-application manager asks of the platform: communication's
// composition and unit state, the remote manager's panel-lock and remote
// states and its operation status register; plug-in windows stay hidden
// until the main program lays its panes out. The initial setting
// resets the sub-managers and queues the panel-state message through the
// platform.
class CQvAmHarrowin::Host : public IQvApAppModuleHost
{
  public:
    explicit Host(CQvAmHarrowin *owner) : owner_(owner) {}
    const QVCOMPOSITEINFO *GetCompositionInfo() override { return CmIfGetCompositionInfo(); }
    int32_t GetFXStartCondition(HQVUNIT unit) override { return CmIfGetFXStartCondition(unit); }
    int32_t IsPLDSubFlashVersionConflict(HQVUNIT unit) override
    {
        return CmIfIsPLDSubFlashVersionConflict(unit);
    }
    bool IsPanelLock() override { return owner_->Remote.IsPanelLock() != 0; }
    bool IsRemote() override { return owner_->Remote.IsRemote() != 0; }
    void HideWindow(HWND window) override { port::ui::HideWindowByHandle(window); }
    void SetOperationStatusBit(uint32_t bits, bool on) override
    {
        owner_->Remote.SetStatusBit(kOperationCondition, static_cast<uint16_t>(bits), on ? 1 : 0);
    }
    uint32_t GetOperationStatusCondition() override { return owner_->Remote.GetOperationCondition(); }
    void InitializeAllManager() override { owner_->InitializeAllManager(); }
    void PostDelayMessage(UINT message) override { owner_->PostDelayMessage(message, 0, 0); }

    // The version check over the release's lookups and the settings file.
    void CheckFirmwareVersions() override { owner_->AppModules.CheckFirmwareVersions(); }
    int32_t GetFPGAFileInfo(uint16_t type, const char *filter, QVFPGAFILEINFO *info) override
    {
        return AmIfGetFPGAFileInfo(type, filter, info);
    }
    int32_t GetFirmFileInfo(const char *filter, QVFPGAFILEINFO *info) override
    {
        return AmIfGetFirmFileInfo(filter, info);
    }
    int32_t GetLaunchApplication() override { return QvSysSettingInt(QvSysKey::LaunchApplication); }
    void UnitDisconnect(HQVUNIT unit) override { CmIfUnitDisconnect(unit); }
    std::string GetChannelTitle(HQVCHANNEL channel) override
    {
        return owner_->GetChannelTitle(channel, true, true);
    }

  private:
    // The condition register of the operation status register.
    static constexpr uint32_t kOperationCondition = 0x105;
    CQvAmHarrowin *owner_;
};

// What the remote manager asks of the platform: the composition, the
// module-application manager's channels and measuring state, the main
// window, the lamps, the delayed-message queue, the panel-lock broadcast
// and the operation log. The window services are the message layer's
// (the built-in ones of the interface).
class CQvAmHarrowin::RemoteHost : public IQvRmRemoteHost
{
  public:
    explicit RemoteHost(CQvAmHarrowin *owner) : owner_(owner) {}
    const QVCOMPOSITEINFO *GetCompositionInfo() override { return CmIfGetCompositionInfo(); }
    CQvApAppModuleMng *GetAppModules() override { return &owner_->AppModules; }
    HWND GetMainWindow() override
    {
        return owner_->hooks_.mainWindow ? owner_->hooks_.mainWindow() : owner_->GetMainWindowHandle();
    }
    void SetLEDStatus(uint32_t led, int32_t on) override { owner_->Leds.SetLEDStatus(led, on); }
    int32_t GetLEDStatus(uint32_t led) override
    {
        int32_t status = 0;
        return owner_->Leds.GetLEDStatus(led, &status) == 0 ? status : 0;
    }
    void PostDelayMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        owner_->PostDelayMessage(message, wParam, lParam);
    }
    void NotifyPanelLock(BOOL locked) override { owner_->NotifyPanelLock(locked); }
    void OperationLog(const std::string &text) override
    {
        CQvLog::GetInstance()->OperationLog(text.c_str(), __FILE__, __LINE__);
    }
    void ReportStartFileFault(const std::string &text, const std::string &caption) override
    {
        owner_->ReportStartFileFault(text, caption.c_str());
    }
    HQVCHANNEL GetFirstChannel() override
    {
        const std::vector<HQVCHANNEL> &channels = owner_->AppModules.GetChannels();
        return channels.empty() ? nullptr : channels.front();
    }
    BOOL IsMeasuring() override { return owner_->AppModules.IsMeasuring() != 0 ? 1 : 0; }

    // What the own remote commands use.
    const QVCHANNELINFO *GetChannelInfo(HQVCHANNEL channel) override { return CmIfGetChannelInfo(channel); }
    HQVCOMMAND GetCommandID(uint32_t commandId) override
    {
        return owner_->Commands.GetCommandIDByDllName(nullptr, commandId);
    }
    QVEXTENDCOMMANDSTATE *GetCommandState(HQVCOMMAND command) override
    {
        return owner_->Commands.GetCommandState(command);
    }
    int32_t ExecCommand(HQVCOMMAND command) override { return owner_->Commands.ExecCommand(command); }
    CQvApIfAPIIF *FindDll(HQVCHANNEL channel) override { return owner_->AppModules.GetAppModuleIF(channel); }
    HQVCHANNEL FindChannel(uint32_t unitId, uint32_t slotId, uint32_t channelId) override
    {
        return owner_->AppModules.FindChannel(1, unitId, slotId, channelId);
    }
    void UseFunctionOnAllChannels(uint32_t code, uint32_t value) override
    {
        owner_->AppModules.UseFunctionOnAllChannels(code, value);
    }
    int32_t BeginOpenFile(const char *path, void **file) override
    {
        return owner_->Files.BeginOpenFile(path, file);
    }
    int32_t EndFile(void *file) override { return owner_->Files.EndFile(file); }
    BOOL SaveModuleSetting(HQVCHANNEL channel, QVFILEDATATYPEINFO *type, const char *path,
                           const char *extension) override
    {
        return owner_->Files.SaveModuleSetting(channel, type, path, extension);
    }
    BOOL SaveResultFile(HQVCHANNEL channel, QVFILEDATATYPEINFO *type, const char *path) override
    {
        return owner_->Files.SaveResultFile(channel, type, path);
    }
    int32_t SaveAllFile(const char *path) override { return owner_->Files.SaveAllFile(path); }
    int32_t OpenAllFile(const char *path) override { return owner_->Files.OpenAllFile(path); }
    int32_t SetResponseTerminator(int32_t mode) override { return i488_wtc(mode); }
    BOOL CanStartLauncher() override { return owner_->LauncherStartError() == 0 ? 1 : 0; }

  private:
    CQvAmHarrowin *owner_;
};

// What the file sub-manager asks of the platform: communication's records,
// the plug-ins, the panel and remote states and the message box of the
// AmIf* interface, the logs and the operation log's command line.
class CQvAmHarrowin::FileHost : public IQvFlFileHost
{
  public:
    explicit FileHost(CQvAmHarrowin *owner) : owner_(owner) {}
    const QVCOMPOSITEINFO *GetCompositionInfo() override { return CmIfGetCompositionInfo(); }
    const QVCHANNELINFO *GetChannelInfo(HQVCHANNEL channel) override { return CmIfGetChannelInfo(channel); }
    CQvApAppModuleMng *GetAppModules() override { return &owner_->AppModules; }
    bool IsPanelLock() override { return owner_->Remote.IsPanelLock() != 0; }
    bool IsRemote() override { return owner_->Remote.IsRemote() != 0; }
    int MessageBox(HWND owner, const std::string &text, const std::string &caption, UINT style) override
    {
        return owner_->MessageBox(owner, text.c_str(), caption.c_str(), style);
    }
    HWND GetMainWindow() override { return owner_->GetMainWindowHandle(); }
    void DebugLog(const std::string &text) override { CQvLog::GetInstance()->DebugLog(text.c_str()); }
    void OperationLog(const std::string &text) override { CQvLog::GetInstance()->OperationLog(text.c_str()); }
    void NotifyOpelogCommand(void *handle, const std::string &text) override
    {
        AmIfNotifyOpelogCommand(handle, text.c_str());
    }
    void ForEachSubManager(const std::function<bool(CQvSubMng &)> &visit) override
    {
        for (std::size_t i = 0; i < owner_->SubManagers.GetCount(); ++i)
            if (CQvSubMng *sub = owner_->SubManagers.Get(i); sub != nullptr && !visit(*sub))
                break;
    }
    void ShowWaitCursor(bool) override {}
    void RepaintWindow(HWND) override {}
    void EnableWindow(HWND, bool) override {}
    void WaitRetry() override { std::this_thread::sleep_for(std::chrono::milliseconds(1000)); }

  private:
    CQvAmHarrowin *owner_;
};

// What the error manager asks of the platform: the main window, the
// channels and their plug-ins' module states, the lamps, the event manager,
// the buzzer, the module-application manager's measuring state, the remote
// state and its modal-dialog registry, the message box, and the alarm
// dialog's window.
class CQvAmHarrowin::ErrorHost : public IQvErErrorHost
{
  public:
    explicit ErrorHost(CQvAmHarrowin *owner) : owner_(owner) {}
    HWND GetMainWindow() override
    {
        return owner_->hooks_.mainWindow ? owner_->hooks_.mainWindow() : owner_->GetMainWindowHandle();
    }
    std::vector<HQVCHANNEL> GetChannels() override { return owner_->AppModules.GetChannels(); }
    HQVCHANNEL GetShownChannel() override { return owner_->AppModules.GetActiveChannel(); }
    QVMODULESTATE *GetModuleState(HQVCHANNEL channel) override
    {
        CQvApIfAPIIF *plugin = owner_->AppModules.GetAppModuleIF(channel);
        if (plugin == nullptr || plugin->ApIfGetModuleState == nullptr)
            return nullptr;
        return plugin->ApIfGetModuleState(channel);
    }
    int32_t GetLEDStatus(uint32_t led) override
    {
        int32_t status = 0;
        return owner_->Leds.GetLEDStatus(led, &status) == 0 ? status : 0;
    }
    void SetLEDStatus(uint32_t led, int32_t on) override { owner_->Leds.SetLEDStatus(led, on); }
    void SendUnitStatesEvent() override
    {
        int32_t zero = 0;
        owner_->Events.SendEvent(QVEVENT_UNIT_STATES, &zero);
    }
    void SetAlarmTone(int32_t on, int32_t tone) override { owner_->Buzzer.SetAlarmTone(on, tone); }
    QVEXTENDCOMMANDSTATE *GetAppCommandState(uint32_t commandId) override
    {
        return owner_->AppModules.GetCommandState(commandId);
    }
    int32_t IsMeasuring() override { return owner_->AppModules.IsMeasuring(); }
    bool IsRemote() override { return owner_->Remote.IsRemote() != 0; }
    HWND GetActiveModalDialog() override { return owner_->Remote.GetActiveModalDialog(); }
    void BringToTop(HWND) override {} // the main program keeps its window on top
    void SendShowAlarm(HWND mainWindow) override
    {
        port::SendMessage(mainWindow, WM_ER_SHOW_SYSTEM_ALARM, 0, 0);
    }
    int MessageBox(HWND owner, const char *text, const char *caption, UINT style) override
    {
        return owner_->MessageBox(owner, text, caption, style);
    }
    // The dialog's window registers itself as the running modal dialog.
    void RunDialog(CQvErErrorDlg &dialog, HWND owner) override { QvErRunErrorDlg(dialog, owner); }
    std::time_t Now() override { return std::time(nullptr); }

  private:
    CQvAmHarrowin *owner_;
};

// What the operation log asks of the platform: the user data's folder, the
// file manager's file channel and time stamp, the lamps, communication's
// slot records and the remote manager's list of open dialogs.
class CQvAmHarrowin::OpelogHost : public IQvOlOpelogHost
{
  public:
    explicit OpelogHost(CQvAmHarrowin *owner) : owner_(owner) {}
    std::string LogFolder() override
    {
        return port::documentsPath("Velmora\\Orvelin\\UserData\\Operation Log\\");
    }
    std::string MakeTimeStampFileName(const char *extension) override
    {
        return owner_->Files.MakeTimeStampFileName(extension);
    }
    int32_t BeginSaveFile(const char *path, void **file) override
    {
        return owner_->Files.BeginSaveFile(path, file);
    }
    int32_t WriteFile(void *file, const void *buffer, uint32_t length) override
    {
        return owner_->Files.WriteFile(file, buffer, length);
    }
    int32_t EndFile(void *file) override { return owner_->Files.EndFile(file); }
    void SetLEDStatus(uint32_t led, int32_t status) override { owner_->Leds.SetLEDStatus(led, status); }
    const QVSLOTINFO *GetSlotInfo(void *handle) override { return CmIfGetSlotInfo(handle); }
    void RegistModalDlgHandle(HWND window) override { owner_->Remote.RegistModalDlgHandle(window); }
    void ReleaseModalDlgHandle(HWND window) override { owner_->Remote.ReleaseModalDlgHandle(window); }

  private:
    CQvAmHarrowin *owner_;
};

CQvAmHarrowin::CQvAmHarrowin()
    : Leds(
          &Events, [this] { return static_cast<int>(Remote.IsPanelLock()); },
          [this] { return static_cast<int>(Remote.IsRemote()); }),
      Commands(&Extensions), host_(std::make_unique<Host>(this)),
      remoteHost_(std::make_unique<RemoteHost>(this)), fileHost_(std::make_unique<FileHost>(this)),
      errorHost_(std::make_unique<ErrorHost>(this)), opelogHost_(std::make_unique<OpelogHost>(this))
{
    oneBox_ = QvSysSettingOn(QvSysKey::SystemOneBox);

    SubManagers.Add(&CommonControl, "CommonControlMng");
    SubManagers.Add(&Files, "FileMng");
    SubManagers.Add(&AppModules, "AppModuleMng");
    SubManagers.Add(&Extensions, "ExDllMng");
    SubManagers.Add(&Buzzer, "BuzzerMng");
    SubManagers.Add(&Errors, "ErrorMng");
    SubManagers.Add(&Leds, "LEDMng");
    SubManagers.Add(&Events, "EventMng");
    SubManagers.Add(&Remote, "RemoteMng");
    SubManagers.Add(&Opelog, "");
    AppModules.SetHost(host_.get());
    Files.SetHost(fileHost_.get());
    fileDialogs_ = QvFlMakeDialogWindows();
    Files.SetDialogs(fileDialogs_.get());
    AppModules.SetEventSink(&Events);
    Remote.SetHost(remoteHost_.get());
    Errors.SetHost(errorHost_.get());
    Opelog.SetHost(opelogHost_.get());
    QvInstallAlarmWindows();
    CQvOlOpelogMng::SetPanelFactory(&CQvOlOpelogDlg::Create);
    remoteDisplay_ = QvRmMakeRemoteDisplay();
    Remote.SetRemoteDisplay(remoteDisplay_.get());
    CQvCcCommonControlHooks popups;
    popups.mainWindow = [this] { return GetMainWindowHandle(); };
    popups.runCursorKeypad = [](QVCURSORKEYPADINFO *info, HWND owner) {
        QvCcReleaseMouseCapture();
        return QvCcRunCursorKeypadWindow(info, owner);
    };
    popups.runSelect = &QvCcRunSelectWindow;
    CommonControl.SetHooks(std::move(popups));
    // Every sub-manager's command table announces its state changes (10010)
    // through the event manager.
    for (std::size_t i = 0; i < SubManagers.GetCount(); ++i)
        SubManagers.Get(i)->GetCommandInfoObject()->SetEventSink(&Events);

    auto exitLine = [this](const std::string &line) { ExitStatus(line); };
    SubManagers.SetProgress(exitLine);
    AppModules.SetProgress(exitLine);
    AppModules.SetInitProgress(
        [this](const std::string &line) { WriteStatusLine("Init", "Status", line.c_str()); });
    Commands.SetProgress(
        [this](const std::string &line) { WriteStatusLine("Init", "Status", line.c_str()); });

    const std::string settings = QvSysIniPath();
    debugProfilePath_ = port::programPath("Log\\DebugProfile.ini");
    debugProfile_ = QvDebugProfileOn(port::profileString(settings, "Log", "DebugProfile", ""));
    std::error_code ec;
    if (debugProfile_) {
        WriteStatusLine("Exit", "Status", "--");
        WriteStatusLine("Init", "Status", "--");
    } else {
        std::filesystem::remove(debugProfilePath_, ec);
    }
    std::filesystem::remove(port::programPath("Log\\ReportError.log"), ec);
}

CQvAmHarrowin::~CQvAmHarrowin()
{
    JoinLauncherThread();
    CQvAmHarrowin *self = this;
    g_lossTarget.compare_exchange_strong(self, nullptr);
    QvAmForgetDisconnectBox(this);
    Commands.Clear();
    // The display goes before the remote manager would reach it.
    if (remoteDisplay_ && remoteDisplay_->IsWindow()) {
        remoteDisplay_->Hide();
        remoteDisplay_->Destroy();
    }
    Remote.SetRemoteDisplay(nullptr);
    Files.SetDialogs(nullptr);
}

void CQvAmHarrowin::SetAppModuleHost(IQvApAppModuleHost *host)
{
    AppModules.SetHost(host != nullptr ? host : host_.get());
}

// --- life cycle ---------------------------------------------------------------

int32_t CQvAmHarrowin::Create(uint32_t createMode)
{
    createMode_.store(createMode);
    startUp_.store(true);

    g_lossTarget.store(this);
    CmIfCreate(kCommunicationCreateFlags);
    CmIfSetConnectionLost(&CQvAmHarrowin::CmConnectionLost, 0);
    QvAmRegisterDisconnectBox(this);

    // A table that cannot be opened leaves each module's box to say it is
    // not served; one that was read but holds no row is damaged, and that
    // one box says so instead.
    const bool versionTableRead = VDbLoadFile(port::programPath("Ver.txt").c_str()) == 0;
    const bool versionTableEmpty = versionTableRead && CQvVerDB::GetInstance().IsEmpty();
    AppModules.SetVersionTableEmpty(versionTableEmpty);
    if (!versionTableRead) {
        HarrowinOperationLog(IDS_VER_TXT_UNREADABLE, __FILE__, __LINE__);
        SayOnStandardError(kVersionTableCannotOpen);
    } else if (versionTableEmpty) {
        ReportStartFileFault(kVersionTableEmpty, kStartCaption);
    }

    SubManagers.Create(createMode);
    Commands.Register(SubManagers);
    return 0;
}

int32_t CQvAmHarrowin::ConnectDevice(HWND moduleFrameWindow)
{
    // The controllers' calls held since the create step go on once the
    // connect is over, whatever its outcome.
    struct EndOfStartUp {
        CQvRmRemoteMng &remote;
        ~EndOfStartUp() { remote.EndStartUp(); }
    } endOfStartUp{Remote};
    moduleFrameWindow_ = moduleFrameWindow;
    port::SetEndBegun(false);
    CmIfConnect();
    connectionLost_.store(false);
    // Nothing connected (no unit selection, no unit answering) would leave
    // an empty window without a word.
    const QVCOMPOSITEINFO *composition = CmIfGetCompositionInfo();
    if (composition == nullptr || composition->aUnitInfo[0] == nullptr) {
        const std::string text = NoUnitText();
        CQvLog::GetInstance()->OperationLog(text.c_str(), __FILE__, __LINE__);
        SayOnStandardError(text);
        MessageBox(nullptr, text.c_str(), kNoUnitCaption, MB_OK | MB_ICONERROR);
    }
    CmIfStartPlimsk();

    switch (SubManagers.Connect(moduleFrameWindow)) {
    case CQvSubMngList::ConnectOutcome::Stopped:
        return 0;
    case CQvSubMngList::ConnectOutcome::Abort:
        AbortApplication(kConnectAborted);
        return kConnectAborted;
    case CQvSubMngList::ConnectOutcome::Done:
        break;
    }

    bool restored = false;
    if (!QvSysSettingOn(QvSysKey::SystemNoBackup)) {
        restored = Files.DoLoadBackup() == QVFL_OK;
        if (!restored)
            HarrowinDebugLog(IDS_BACKUP_UNREADABLE, __FILE__, __LINE__);
    }
    if (!restored) {
        // A copy: a plug-in's answer may not change the list under the walk.
        const std::vector<HQVCHANNEL> channels = AppModules.GetChannels();
        for (HQVCHANNEL channel : channels)
            AppModules.InitChannelSettings(channel);
    }

    initialized_.store(true);
    startUp_.store(false);
    CmIfResumeLargeDataTransfer();
    PostDelayMessage(WM_AM_PANEL_STATE_CHANGED, 0, 0);
    return 0;
}

int32_t CQvAmHarrowin::DisconnectDevice(BOOL restartOnly)
{
    ExitStatus("DisconnectDevice() running...");
    if (!restartOnly) {
        // From here on this thread serves no call that another thread posts
        // to a plug-in and waits for: the remote handler in the middle of a
        // store gives up at once instead of holding the stop below.
        port::SetEndBegun(true);
        Remote.DoExit(); // the remote-control stack stops before anything else
    }

    ExitStatus("FileMng.DoSaveBackup() running...");
    if (!connectionLost_.load() && initialized_.load() && !restartOnly &&
        !QvSysSettingOn(QvSysKey::SystemNoBackup))
        Files.DoSaveBackup();
    initialized_.store(false);

    SubManagers.Disconnect();

    if (restartOnly) {
        ExitStatus("ExDllMng.RestartExDll() running...");
    } else {
        ExitStatus("CmIfEndPlimsk() running...");
        CmIfEndPlimsk();
        ExitStatus("CmIfDisconnect() running...");
        CmIfDisconnect();
    }
    ExitStatus("DisconnectDevice() finished.");
    return 0;
}

int32_t CQvAmHarrowin::Exit()
{
    ExitStatus("ICON Deleting...");
    SubManagers.Exit();
    ExitStatus("DeleteIncludeCommandID() running...");
    Commands.Clear();
    ExitStatus("CmIfExit() running...");
    CmIfExit();
    ExitStatus("Exit() finished.");
    return 0;
}

void CQvAmHarrowin::AbortApplication(int exitCode)
{
    DisconnectDevice(0);
    Exit();
    port::PostQuitMessage(exitCode);
}

void CQvAmHarrowin::InitializeAllManager()
{
    SubManagers.InitializeAll();
    QvSysResetUserCustom();
}

void CQvAmHarrowin::NotifyMainWindowEnable(BOOL enable)
{
    SubManagers.NotifyMainWindowEnable(enable);
}

void CQvAmHarrowin::NotifyPanelLock(BOOL locked)
{
    SubManagers.NotifyPanelLock(locked);
}

// --- delayed messages ---------------------------------------------------------

void CQvAmHarrowin::PostDelayMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG record{};
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
    std::lock_guard<std::mutex> lock(queueLock_);
    queue_.push_back(record);
}

std::size_t CQvAmHarrowin::PendingDelayMessages() const
{
    std::lock_guard<std::mutex> lock(queueLock_);
    return queue_.size();
}

BOOL CQvAmHarrowin::PreTranslateMessage(MSG *msg)
{
    BOOL result = 0;
    if (msg != nullptr)
        result = hooks_.offerMessage ? hooks_.offerMessage(msg) : AppModules.PreTranslateMessage(msg);

    if (msg != nullptr && msg->message == WM_AM_IDLE) {
        if (hooks_.idle)
            hooks_.idle();
        return 0;
    }

    MSG record{};
    bool have = false;
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        if (!queue_.empty()) {
            record = queue_.front();
            queue_.pop_front();
            have = true;
        }
    }
    // Run without the lock: a record may queue further records.
    if (have)
        RunDelayMessage(record);

    if (result == 0 && msg != nullptr && msg->hwnd != nullptr && !port::IsWindow(msg->hwnd))
        return 1;
    return result;
}

void CQvAmHarrowin::SendEvent(int event, void *parameter)
{
    if (hooks_.sendEvent)
        hooks_.sendEvent(event);
    else
        Events.SendEvent(static_cast<DWORD>(event), parameter);
}

void CQvAmHarrowin::RunDelayMessage(const MSG &record)
{
    switch (record.message) {
    case WM_AM_CONNECTION_LOST:
        ShowConnectionLost(record.wParam, record.lParam);
        break;
    case WM_AM_DISCONNECT_BOX:
        QvAmShowQueuedDisconnectBox();
        break;
    case WM_AM_PANEL_STATE_CHANGED:
        SendEvent(kEventPanelState, nullptr);
        break;
    case WM_AM_COMMAND_STATE_CHANGED:
        SendEvent(kEventCommandState, nullptr);
        break;
    case WM_AM_SYSTEM_CONFIG:
        if (hooks_.systemConfig)
            hooks_.systemConfig(record.lParam);
        else
            RunSystemConfig(record.lParam);
        break;
    case WM_AM_LAUNCHER_RESULT:
        if (hooks_.launcherResult)
            hooks_.launcherResult(record.wParam, record.lParam);
        else
            OnLauncherResult(record.wParam, record.lParam);
        // The result text lives until its record has been served.
        ReleaseLauncherRun(record.lParam);
        break;
    default:
        break;
    }
}

// --- connection loss ----------------------------------------------------------

BOOL CQvAmHarrowin::OnConnectionLost(void *unit, void *connection, void *user)
{
    auto *self = static_cast<CQvAmHarrowin *>(user);
    if (self == nullptr)
        return 0;
    self->connectionLost_.store(true);
    self->PostDelayMessage(WM_AM_CONNECTION_LOST, reinterpret_cast<WPARAM>(unit),
                           reinterpret_cast<LPARAM>(connection));
    return 1;
}

int32_t CQvAmHarrowin::CmConnectionLost(HQVUNIT unit, HQVCONNECTION connection, int32_t)
{
    return OnConnectionLost(unit, connection, g_lossTarget.load());
}

void CQvAmHarrowin::NotifyConnectionLost()
{
    connectionLost_.store(true);
    PostDelayMessage(WM_AM_CONNECTION_LOST, 0, 0);
}

std::string CQvAmHarrowin::LostSlots(WPARAM unit, LPARAM connection) const
{
    if (hooks_.lostSlots)
        return hooks_.lostSlots(unit, connection);
    // The handles were found on another thread; communication checks them
    // against its own sets before it answers.
    const QVUNITINF *info = CmIfGetUnitInfo(reinterpret_cast<void *>(unit));
    std::string text;
    if (info == nullptr)
        return text;
    for (const QVSLOTINFO *slot : info->aSlotInfo) {
        if (slot == nullptr || slot->lpLogicInfo == nullptr || slot->lpModuleInfo == nullptr ||
            slot->lpLogicInfo->hConnection != reinterpret_cast<HQVCONNECTION>(connection))
            continue;
        const int count = std::clamp(slot->nChannelCount, 0, 8);
        for (int c = 0; c < count; ++c)
            if (slot->aChannelInfo[c] != nullptr)
                text += " " + std::to_string(slot->lpModuleInfo->lSlotNumber);
    }
    return text;
}

std::string CQvAmHarrowin::ConnectionLostText(WPARAM unit, LPARAM connection) const
{
    std::string text = kModuleNotFound;
    text += "\n";
    if (unit == 0)
        text += "\nUSB";
    else
        text += "\n" + LostSlots(unit, connection);
    return text;
}

void CQvAmHarrowin::ShowConnectionLost(WPARAM unit, LPARAM connection)
{
    if (g_connectionLostShown.exchange(true))
        return;
    MessageBox(nullptr, ConnectionLostText(unit, connection).c_str(), kConnectionLost, MB_OK);
    Remote.CloseModalDialogs();
    HWND main = hooks_.mainWindow ? hooks_.mainWindow() : GetMainWindowHandle();
    if (main != nullptr)
        port::PostMessage(main, port::WM_CLOSE, 1, 0);
}

void CQvAmHarrowin::ResetConnectionLostReportForTest()
{
    g_connectionLostShown.store(false);
}

// --- system-configuration restart ---------------------------------------------

int CQvAmHarrowin::LauncherStartError() const
{
    // A test's stand-in for the run needs no program.
    return hooks_.runLauncher ? 0 : QvAmLauncherStartError();
}

void CQvAmHarrowin::RunSystemConfig(LPARAM arguments)
{
    const char *given = reinterpret_cast<const char *>(arguments);
    const std::string text = given != nullptr ? given : "";

    // A restart whose Launcher cannot run (arguments the run's record cannot
    // hold, no Launcher that can be started, also one that went after the
    // command was taken) is refused before the units are let go: they stay
    // connected and the operator is told why.
    std::string launcherArguments;
    const int startError =
        QvAmBuildLauncherArguments(text, &launcherArguments) ? LauncherStartError() : kArgumentsTooLong;
    if (startError != 0) {
        const std::string report =
            TimeStamp() + "Failed to start Launcher (error " + std::to_string(startError) + ")";
        MessageBox(nullptr, report.c_str(), kSystemConfigCaption, MB_ICONERROR);
        // A restart still running clears the flag with its own result.
        if (launcherRuns_.empty())
            Remote.SetSystemConfigBusy(0);
        return;
    }

    Remote.SetSystemConfigBusy(1);
    Remote.SetTarget(nullptr);

    DisconnectDevice(1);
    CmIfDisconnect();

    // The wait for an earlier run is the worker's, never this thread's: the
    // messages keep flowing while a Launcher runs.
    auto run = std::make_unique<LauncherRun>();
    run->turn = launcherTurnsGiven_++;
    run->arguments = std::move(launcherArguments);
    LauncherRun *r = run.get();
    launcherRuns_.push_back(std::move(run));
    r->worker = std::thread([this, r] {
        {
            std::unique_lock<std::mutex> lock(launcherTurnLock_);
            launcherTurnEnded_.wait(lock, [&] { return launcherTurnNow_ == r->turn; });
        }
        const QvAmLauncherResult result =
            hooks_.runLauncher ? hooks_.runLauncher(r->arguments) : QvAmRunLauncher(r->arguments);
        const bool success = result.success;
        r->text = result.text;
        // Queued before the turn passes on, so that results come in run order.
        r->queued.store(true);
        PostDelayMessage(WM_AM_LAUNCHER_RESULT, success ? 1 : 0, reinterpret_cast<LPARAM>(r->text.c_str()));
        {
            std::lock_guard<std::mutex> lock(launcherTurnLock_);
            ++launcherTurnNow_;
        }
        launcherTurnEnded_.notify_all();
    });
}

void CQvAmHarrowin::JoinLauncherThread()
{
    for (const auto &run : launcherRuns_)
        if (run->worker.joinable())
            run->worker.join();
}

CQvAmHarrowin::LauncherRun *CQvAmHarrowin::FindLauncherRun(LPARAM resultText) const
{
    for (const auto &run : launcherRuns_)
        if (run->queued.load() && reinterpret_cast<LPARAM>(run->text.c_str()) == resultText)
            return run.get();
    return nullptr;
}

void CQvAmHarrowin::ReleaseLauncherRun(LPARAM resultText)
{
    for (auto it = launcherRuns_.begin(); it != launcherRuns_.end(); ++it) {
        if (!(*it)->queued.load() || reinterpret_cast<LPARAM>((*it)->text.c_str()) != resultText)
            continue;
        // The worker has queued its record: it only passes the turn on.
        if ((*it)->worker.joinable())
            (*it)->worker.join();
        launcherRuns_.erase(it);
        return;
    }
}

void CQvAmHarrowin::OnLauncherResult(WPARAM success, LPARAM resultText)
{
    // A restart queued after this one is still to run its Launcher: the units
    // stay disconnected until its result, and the busy flag stays set.
    const LauncherRun *run = FindLauncherRun(resultText);
    const bool later = run != nullptr && std::any_of(launcherRuns_.begin(), launcherRuns_.end(),
                                                     [&](const auto &r) { return r->turn > run->turn; });
    if (success != 0) {
        if (later)
            return;
        ConnectDevice(moduleFrameWindow_);
        // As the main program ends its start-up: the module check, then every
        // channel's start-up-finished call, which enables the channel and
        // starts its measurement ticks (without it the channels bound again
        // stay disabled).
        if (hooks_.moduleCheck)
            hooks_.moduleCheck(GetMainWindowHandle());
        else
            AppModules.NotifyStartupFinished(reinterpret_cast<uintptr_t>(GetMainWindowHandle()));
        int32_t one = 1;
        SendEvent(kEventSystemConfigured, &one);
        const std::vector<HQVCHANNEL> &channels = AppModules.GetChannels();
        if (!channels.empty())
            AppModules.SetVisibleChannel(channels.front(), nullptr);
    } else {
        const char *reason = reinterpret_cast<const char *>(resultText);
        const std::string text = TimeStamp() + (reason != nullptr ? reason : "");
        MessageBox(nullptr, text.c_str(), kSystemConfigCaption, MB_ICONERROR);
        AppModules.SetVisibleChannel(nullptr, nullptr);
    }
    // Also after a failure: the units stay disconnected, but the next
    // system-configuration command is answered instead of refused as busy.
    if (!later)
        Remote.SetSystemConfigBusy(0);
}

// --- small services -----------------------------------------------------------

void CQvAmHarrowin::ReportStartFileFault(const std::string &text, const char *caption)
{
    CQvLog::GetInstance()->OperationLog(text.c_str(), __FILE__, __LINE__);
    SayOnStandardError(text);
    if (createMode_.load() != 1)
        MessageBox(nullptr, text.c_str(), caption, MB_OK | MB_ICONERROR);
}

int CQvAmHarrowin::MessageBox(HWND owner, const char *text, const char *caption, UINT style)
{
    if (owner == nullptr)
        owner = hooks_.mainWindow ? hooks_.mainWindow() : GetMainWindowHandle();
    // The box's window while it is shown: listed and registered as an open
    // modal dialog. The message-box service has no window of its own to
    // give, so a window of the calling thread stands for it; a close
    // request to it has no effect, the box stays until it is answered.
    HWND box = port::CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    if (box != nullptr) {
        {
            std::lock_guard<std::mutex> lock(g_messageBoxLock);
            g_messageBoxes.push_back(box);
        }
        Remote.RegistModalDlgHandle(box);
    }
    const int answer = port::messageBox(owner, text != nullptr ? text : "", caption != nullptr ? caption : "",
                                        QvMessageBoxStyle(style));
    if (box != nullptr)
        port::DestroyWindow(box);

    // The first listed box that has gone is released and dropped.
    HWND gone = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_messageBoxLock);
        auto it = std::find_if(g_messageBoxes.begin(), g_messageBoxes.end(),
                               [](HWND w) { return !port::IsWindow(w); });
        if (it != g_messageBoxes.end()) {
            gone = *it;
            g_messageBoxes.erase(it);
        }
    }
    if (gone != nullptr)
        Remote.ReleaseModalDlgHandle(gone);
    return answer;
}

int CQvAmHarrowin::AttendedMessageBox(HWND owner, const char *text, const char *caption, UINT style)
{
    if (Remote.IsRemote() == 0 && Remote.IsPanelLock() == 0)
        return MessageBox(owner, text, caption, style);
    const std::vector<int> buttons = port::messageBoxButtons(style);
    auto offers = [&buttons](int answer) {
        return std::find(buttons.begin(), buttons.end(), answer) != buttons.end();
    };
    const int answer = offers(IDCANCEL) ? IDCANCEL : offers(IDNO) ? IDNO : port::defaultAnswer(style);
    const std::string line = std::string("Message box left out (") +
                             (Remote.IsRemote() != 0 ? "remote" : "panel locked") + ") \"" +
                             (caption != nullptr ? caption : "") + "\": \"" + (text != nullptr ? text : "") +
                             "\" answered " + std::to_string(answer);
    CQvLog::GetInstance()->OperationLog(line.c_str(), __FILE__, __LINE__);
    return answer;
}

std::string CQvAmHarrowin::GetChannelTitle(HQVCHANNEL channel, bool withLocation, bool withText) const
{
    return QvChannelTitle(CmIfGetChannelInfo(channel), withLocation, withText, QvDefaultModuleTextLookup());
}

HQVCHANNEL CQvAmHarrowin::FindChannelHandle(uint32_t unitId, uint32_t slotId, uint32_t channelId) const
{
    return QvFindChannelHandle(CmIfGetCompositionInfo(), unitId, slotId, channelId);
}

void CQvAmHarrowin::WriteStatusLine(const char *section, const char *key, const char *text)
{
    if (!debugProfile_ || section == nullptr || key == nullptr)
        return;
    port::writeProfileString(debugProfilePath_, section, key, text != nullptr ? text : "");
}

CQvAmHarrowin &QvAmHarrowin()
{
    static CQvAmHarrowin harrowin;
    return harrowin;
}
