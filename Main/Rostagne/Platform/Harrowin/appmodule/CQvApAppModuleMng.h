// The module-application sub-manager: at each connect it finds the plug-in
// library of every channel of the composition, loads each library once from
// the program's ModuleAppDll folder, binds its ApIf* entry points and hands
// each plug-in its channels; at disconnect it ends and unloads them all.
#pragma once

#include "CQvSubMng.h"
#include "QvApIf.h"
#include "QvCmRecords.h"
#include "QvEvents.h"

#include "QvResource.h"
#include "QvVersionInfo.h"
#include "port/library.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// What the sub-manager asks of the platform around it: the composition that
// the communication layer found, the unit state questions of the unit check,
// the panel and remote states, and the window service. The platform object
// wires these to the communication exports and its own state.
class IQvApAppModuleHost
{
  public:
    virtual ~IQvApAppModuleHost() = default;
    // The composition of the connection; null when there is none.
    virtual const QVCOMPOSITEINFO *GetCompositionInfo() = 0;
    // 1 when the unit booted from its backup flash.
    virtual int32_t GetFXStartCondition(HQVUNIT unit) = 0;
    // Non-zero when the unit's sub flash format is old.
    virtual int32_t IsPLDSubFlashVersionConflict(HQVUNIT unit) = 0;
    virtual bool IsPanelLock() = 0;
    virtual bool IsRemote() = 0;
    // Hides a plug-in window until the main program shows it.
    virtual void HideWindow(HWND window) = 0;
    // The firmware version check between the unit check and the walk; it may
    // disconnect units (the composition is asked for again afterwards). The
    // platform's host runs the manager's CheckFirmwareVersions.
    virtual void CheckFirmwareVersions() {}

    // What the version check asks for; the defaults find nothing, read 0 and
    // disconnect nothing.
    // The release's FPGA file of a type id whose row name begins with the
    // filter: 1 found (info filled), 0 not.
    virtual int32_t GetFPGAFileInfo(uint16_t type, const char *filter, QVFPGAFILEINFO *info)
    {
        (void)type, (void)filter, (void)info;
        return 0;
    }
    // The release's system firmware file: 1 found, 0 not.
    virtual int32_t GetFirmFileInfo(const char *filter, QVFPGAFILEINFO *info)
    {
        (void)filter, (void)info;
        return 0;
    }
    // [LaunchApplication] LaunchApplication of the settings file (default 0).
    virtual int32_t GetLaunchApplication() { return 0; }
    // Disconnects one unit of the composition.
    virtual void UnitDisconnect(HQVUNIT unit) { (void)unit; }
    // A channel's display title with its location and module text.
    virtual std::string GetChannelTitle(HQVCHANNEL channel)
    {
        (void)channel;
        return {};
    }

    // Services the commands use; the defaults do nothing (the platform's
    // host serves them).
    // A line of the operation log (channel 0: not tied to a channel).
    virtual void WriteOperationLog(const std::string &text, HQVCHANNEL channel) { (void)text, (void)channel; }
    // Sets or clears bits of the operation status condition register.
    virtual void SetOperationStatusBit(uint32_t bits, bool on) { (void)bits, (void)on; }
    // The bits of the operation status condition register.
    virtual uint32_t GetOperationStatusCondition() { return 0; }
    // Puts every sub-manager back to its initial state.
    virtual void InitializeAllManager() {}
    // Window steps around a command.
    virtual void ShowWaitCursor(bool on) { (void)on; }
    virtual void RepaintWindow(HWND window) { (void)window; }
    virtual void BringToForeground(HWND window) { (void)window; }
    virtual void SetKeyboardFocus(HWND window) { (void)window; }
    // Appends a message to the platform's delayed-message queue.
    virtual void PostDelayMessage(UINT message) { (void)message; }
    // One wait between the polls of the measurement start: 100 ms.
    virtual void WaitPoll();
};

// Whether a library name of the version database is a plain file name that
// stays inside ModuleAppDll\: not empty, not "." or "..", no "\" or "/"
// separator, no drive (":").
bool QvIsPlainLibraryName(const std::string &name);

// The bound interface of one plug-in library.
class CQvApIfAPIIF
{
  public:
    CQvApIfAPIIF() = default;
    virtual ~CQvApIfAPIIF(); // unloads the library when still loaded
    CQvApIfAPIIF(const CQvApIfAPIIF &) = delete;
    CQvApIfAPIIF &operator=(const CQvApIfAPIIF &) = delete;

    // The module handle: stands for the loaded library, null once unloaded.
    HINSTANCE m_hModule = nullptr;
    std::unique_ptr<port::Library> m_library;

    PFNAPIFCREATE ApIfCreate = nullptr;
    PFNAPIFEXIT ApIfExit = nullptr;
    PFNAPIFBINDMODULE ApIfBindModule = nullptr;
    PFNAPIFGETWINDOWINFO ApIfGetWindowInfo = nullptr;
    PFNAPIFFOCUSJUMP ApIfFocusJump = nullptr;
    PFNAPIFAPPLICATIONINFO ApIfApplicationInfo = nullptr;
    PFNAPIFGETMODULESTATE ApIfGetModuleState = nullptr;
    PFNAPIFISUSABLEFUNCTION ApIfIsUsableFunction = nullptr;
    PFNAPIFUSEFUNCTION ApIfUseFunction = nullptr;
    PFNAPIFISENABLEFUNCTION ApIfIsEnableFunction = nullptr;
    PFNAPIFREMOTECONTROL ApIfRemoteControl = nullptr;
    PFNAPIFREQEXEDEM ApIfReqExeDem = nullptr;
    PFNAPIFGETPARAMETERCOUNT ApIfGetParameterCount = nullptr;
    PFNAPIFGETPARAMETERID ApIfGetParameterID = nullptr;
    PFNAPIFGETPARAMETERINFO ApIfGetParameterInfo = nullptr;
    PFNAPIFGETPARAMETERVALUE ApIfGetParameterValue = nullptr;
    PFNAPIFUPDATEPARAMETERVALUE ApIfUpdateParameterValue = nullptr;
    PFNAPIFUPDATEPARAMETERVALUELIST ApIfUpdateParameterValueList = nullptr;
    PFNAPIFSETPARAMETERVALUE ApIfSetParameterValue = nullptr;
    PFNAPIFSETPARAMETERVALUELIST ApIfSetParameterValueList = nullptr;
    PFNAPIFCHANGEPARAMETER ApIfChangeParameter = nullptr;
    PFNAPIFGETFILEDATATYPECOUNT ApIfGetFileDataTypeCount = nullptr;
    PFNAPIFGETFILEDATATYPEINFO ApIfGetFileDataTypeInfo = nullptr;
    PFNAPIFFILESAVE ApIfFileSave = nullptr;
    PFNAPIFFILEOPEN ApIfFileOpen = nullptr;
    PFNAPIFGETPRINTTYPECOUNT ApIfGetPrintTypeCount = nullptr;
    PFNAPIFGETPRINTTYPEINFO ApIfGetPrintTypeInfo = nullptr;
    PFNAPIFPRINT ApIfPrint = nullptr;
    PFNAPIFNOTIFYACTIVESTATE ApIfNotifyActiveState = nullptr;
    PFNAPIFPRETRANSLATEMESSAGE ApIfPreTranslateMessage = nullptr;
    PFNAPIFNOTIFYCOMPOSITIONCHANGE ApIfNotifyCompositionChange = nullptr;
    PFNAPIFNOTIFYSTARTUPFINISHED ApIfNotifyStartupFinished = nullptr;
    PFNAPIFGETMODULECURRENTTIME ApIfGetModuleCurrentTime = nullptr;

    // The library file name as the version database gives it.
    std::string m_name;
    // The channels this plug-in serves, in composition walk order.
    std::vector<HQVCHANNEL> m_channels;

    // Unloads the library and clears the module handle.
    void Unload();
};

// One row of the module check dialog.
struct QvModuleCheckEntry {
    HQVCHANNEL channel = nullptr;
    std::string expectedVersion;
    std::string installedVersion;
    int32_t fpgaFlag = 1;
    int32_t optionFlag = 1;
};

class CQvApAppModuleMng : public CQvSubMng
{
  public:
    // Progress lines under [Exit] Status; none by default.
    using Progress = std::function<void(const std::string &)>;

    explicit CQvApAppModuleMng(IQvApAppModuleHost *host = nullptr);
    ~CQvApAppModuleMng() override;

    void SetHost(IQvApAppModuleHost *host) { m_host = host; }
    void SetProgress(Progress progress) { m_progress = std::move(progress); }
    // Progress lines under [Init] Status (the initial setting); none by default.
    void SetInitProgress(Progress progress) { m_initProgress = std::move(progress); }
    void SetMainWindow(HWND window) { m_hMainWnd = window; }
    HWND GetMainWindow() const { return m_hMainWnd; }
    // The version table was read and holds no row, which the start has
    // said: a channel it cannot serve then shows no box of its own.
    void SetVersionTableEmpty(bool empty) { m_versionTableEmpty = empty; }
    // Where the active-channel event goes (the event manager).
    void SetEventSink(IQvEventSink *sink) { m_events = sink; }

    int OnCreate(uint32_t createMode) override;
    int OnExit() override;
    int OnConnect(HWND window) override;
    int OnDisconnect() override;
    // Shows the first two channels of the list.
    void Initialize() override;

    // Loads and binds one plug-in library; 1 when it was added. A name that
    // is not a plain file name is refused like a library that does not load.
    int LoadModuleDll(const std::string &name);
    // Ends and unloads every plug-in; 0.
    int ExitAppModuleMng();

    // The module handle of the library serving the channel; null when none.
    HINSTANCE GetAppDllHandle(HQVCHANNEL channel) const;
    // The bound interface serving the channel; null when none.
    CQvApIfAPIIF *GetAppModuleIF(HQVCHANNEL channel) const;

    // The channel list: the count in *count and the first handle; null when
    // count is null or the list is empty.
    const HQVCHANNEL *GetChannelList(int32_t *count) const;
    // 1 when a loaded plug-in serves the channel.
    int IsModuleChannel(HQVCHANNEL channel) const;
    // The paired channels of a channel; null (count untouched) when none.
    const HQVCHANNEL *GetPairChannel(HQVCHANNEL channel, int32_t *count) const;
    // Handles of nothing, unique while they live; freed here or at OnExit.
    HQVCHANNEL GetTemporaryChannelHandle();
    void FreeTemporaryChannelHandle(HQVCHANNEL handle);

    // 0 when a non-null channel is not served; else 1 (the active channel
    // is told and the active-channel event raised).
    int SetVisibleChannel(HQVCHANNEL first, HQVCHANNEL second);
    void GetVisibleChannel(HQVCHANNEL *first, HQVCHANNEL *second) const;
    void NotifyActiveChannel(HQVCHANNEL channel);

    // Per-channel forwards to the serving plug-in; an unserved channel gives
    // null, 0 or the default module state.
    QVWINDOWINFO *GetWindowInfo(HQVCHANNEL channel) const;
    QVMODULESTATE *GetModuleState(HQVCHANNEL channel) const;
    int32_t IsUsableFunction(HQVCHANNEL channel, uint32_t code) const;
    int32_t UseFunction(HQVCHANNEL channel, uint32_t code, void *param, uint32_t value) const;
    int32_t IsEnableFunction(HQVCHANNEL channel, uint32_t code) const;
    // Offers a message to the plug-ins in load order; the first non-zero
    // answer (the message is consumed) is returned.
    int32_t PreTranslateMessage(MSG *message) const;
    // The first channel of the composition with these ids (0 matches any);
    // with moduleOnly, only channels a plug-in serves.
    HQVCHANNEL FindChannel(int moduleOnly, uint32_t unitId, uint32_t slotId, uint32_t channelId) const;

    // Commands: runs one of the 28 commands (1), any other id gives 0.
    int ExecCommand(uint32_t commandId) override;
    // Recomputes every state first; 20010 and 20011 come as copies showing
    // the measuring state.
    QVEXTENDCOMMANDSTATE *GetCommandState(uint32_t commandId) override;
    // Enable and check values from the plug-ins' answers (while connected).
    void UpdateCommandStates();
    // The function on every served channel, without asking; 1.
    int UseFunctionOnAllChannels(uint32_t code, uint32_t value);
    // The initial settings (30008) of one channel when it offers them.
    void InitChannelSettings(HQVCHANNEL channel);
    // 1 while measuring (20010 checked, or the measuring status bit set).
    int IsMeasuring();
    // Shows the module check dialog when an entry has a flag 0, then tells
    // every channel's plug-in that start-up has finished; 0.
    int NotifyStartupFinished(uintptr_t unused);

    // The version check of a connect: resets and fills the download mask and
    // the mismatch lists, logs every download, and unless [LaunchApplication]
    // says otherwise disconnects the units that need one.
    void CheckFirmwareVersions();
    // Bit i: the unit at composition index i needs a download.
    uint32_t GetDisconnectedUnitInfo() const { return m_downloadMask; }
    // 1 when the unit (or slot) is in its mismatch list, else 0.
    int32_t IsVersionMissmatchUnit(HQVUNIT unit) const;
    int32_t IsVersionMissmatchSlot(HQVSLOT slot) const;

    // The entries of the module check dialog (nothing in this system fills
    // them).
    std::vector<QvModuleCheckEntry> &ModuleCheckEntries() { return m_moduleCheckEntries; }
    // The first visible channel, or the second when there is no first.
    HQVCHANNEL GetActiveChannel() const;

    std::size_t GetAppModuleCount() const { return m_aAppModuleIF.size(); }
    CQvApIfAPIIF *GetAppModuleIFAt(std::size_t index) const
    {
        return index < m_aAppModuleIF.size() ? m_aAppModuleIF[index].get() : nullptr;
    }
    const std::vector<HQVCHANNEL> &GetChannels() const { return m_aChannel; }
    bool IsConnected() const { return m_bConnected != 0; }

  private:
    int Load();
    int CheckUnits(const QVCOMPOSITEINFO *composition);
    void WalkChannels(const QVCOMPOSITEINFO *composition);
    void ServeChannel(HQVCHANNEL channel, const QVMODULEINFO *module, std::map<std::string, int> &loaded);
    int BindModules();
    bool Quiet() const;
    void NotifyActiveState(HQVCHANNEL channel, int32_t active) const;
    void ShowError(const std::string &text, const std::string &caption);
    void Note(const std::string &line);
    void InitNote(const std::string &line);
    int RunMapped(uint32_t commandId);
    int RunInitialSetting(uint32_t commandId);
    int RunMeasurementStart();
    QVTIMEINFO *FindStartTime(QVTIMEINFO *record);
    std::string ChannelTitle(HQVCHANNEL channel) const;
    void CompareVersion(int32_t unitIndex, const QVUNITINF &unit, const QVSLOTINFO &slot,
                        const QVFPGAFILEINFO &expected, const uint8_t current[3]);
    void ShowModuleCheckDialog();

    IQvApAppModuleHost *m_host = nullptr;
    Progress m_progress;
    Progress m_initProgress;
    // The copies of the 20010 and 20011 states handed out.
    QVEXTENDCOMMANDSTATE m_measureStartState{};
    QVEXTENDCOMMANDSTATE m_measureStopState{};

    std::vector<std::unique_ptr<CQvApIfAPIIF>> m_aAppModuleIF;
    std::vector<HQVCHANNEL> m_aChannel;
    std::unordered_map<HQVCHANNEL, int> m_aIndex_Channel;
    std::map<HQVCHANNEL, std::vector<HQVCHANNEL>> m_mapPairChannel;

    HWND m_hMainWnd = nullptr;
    HWND m_hConnectWnd = nullptr;
    int32_t m_bConnected = 0;
    bool m_versionTableEmpty = false;

    IQvEventSink *m_events = nullptr;
    // Read by the plug-ins from their own threads.
    std::atomic<HQVCHANNEL> m_hVisibleFirst{nullptr};
    std::atomic<HQVCHANNEL> m_hVisibleSecond{nullptr};
    std::vector<std::unique_ptr<uint8_t>> m_temporaryHandles;

    // The version check's results: kept from one connect's check to the next.
    uint32_t m_downloadMask = 0;
    std::vector<HQVUNIT> m_aVersionMissmatchUnit;
    std::vector<HQVSLOT> m_aVersionMissmatchSlot;
    std::vector<QvModuleCheckEntry> m_moduleCheckEntries;
};
