// The remote sub-manager: starts and stops the remote-control stack, keeps
// the remote and panel-lock states, the modal-dialog registry, the result
// display, the operation status register with its shared bits, and runs
// every remote program message through the own handlers and the target
// channel's plug-in.
#pragma once

#include "CQvRemote.h"
#include "CQvRmRemoteCommandList.h"
#include "CQvStatusRegister.h"
#include "CQvSubMng.h"
#include "QvCmRecords.h"
#include "QvCommand.h"

#include "port/handles.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CQvApAppModuleMng;
class CQvApIfAPIIF;
struct QVFILEDATATYPEINFO;

// The remote display window (dialog 4024) shown over the measurement
// screens while the result display is off. The real one comes with the
// manager's user interface; tests record the calls.
class IQvRmRemoteDisplay
{
  public:
    virtual ~IQvRmRemoteDisplay() = default;
    virtual bool IsWindow() const = 0;
    virtual void Create(HWND parent) = 0;
    virtual void ShowNoActivate() = 0; // shown without activation and brought to the top
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
};

// What the remote sub-manager asks of the platform around it.
class IQvRmRemoteHost
{
  public:
    virtual ~IQvRmRemoteHost() = default;
    virtual const QVCOMPOSITEINFO *GetCompositionInfo() = 0;
    virtual CQvApAppModuleMng *GetAppModules() = 0;
    virtual HWND GetMainWindow() = 0;
    virtual void SetLEDStatus(uint32_t led, int32_t on) = 0;
    virtual int32_t GetLEDStatus(uint32_t led) = 0;
    virtual void PostDelayMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Every sub-manager is told the panel-lock state.
    virtual void NotifyPanelLock(BOOL locked) = 0;
    virtual void OperationLog(const std::string &text) = 0;
    // A start file that cannot be used (the text names it and what is
    // wrong): said to the user, beyond the operation log.
    virtual void ReportStartFileFault(const std::string &text, const std::string &caption)
    {
        (void)text;
        (void)caption;
    }

    // The first channel of the module-application manager's channel list
    // (null when it is empty).
    virtual HQVCHANNEL GetFirstChannel() { return nullptr; }
    // The module-application manager's IsMeasuring (LED 4).
    virtual BOOL IsMeasuring() { return 0; }

    // Window services of the modal-dialog registry and the panel lock. The
    // built-in forms go through the message layer, whose windows are all
    // shown and enabled and have no child controls; the user interface
    // puts in the real answers.
    virtual BOOL IsWindow(HWND window);
    virtual BOOL IsWindowVisible(HWND window) { return IsWindow(window); }
    virtual BOOL IsWindowEnabled(HWND window) { return IsWindow(window); }
    // The child control with this identifier, or null.
    virtual HWND GetDlgItem(HWND window, int id)
    {
        (void)window, (void)id;
        return nullptr;
    }
    virtual LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Before a panel lock: a push button that has the focus while the left
    // mouse button is down gets its button-up (the cursor moved one pixel
    // right of and below the button). Nothing without a pointer.
    virtual void ReleasePressedButton() {}

    // What the own remote commands use; each answers as with no owner until
    // the platform wires it.
    // The channel's information; null for an unknown channel.
    virtual const QVCHANNELINFO *GetChannelInfo(HQVCHANNEL channel)
    {
        (void)channel;
        return nullptr;
    }
    // The manager's command table, looked up with no library name.
    virtual HQVCOMMAND GetCommandID(uint32_t commandId)
    {
        (void)commandId;
        return nullptr;
    }
    virtual QVEXTENDCOMMANDSTATE *GetCommandState(HQVCOMMAND command)
    {
        (void)command;
        return nullptr;
    }
    virtual int32_t ExecCommand(HQVCOMMAND command)
    {
        (void)command;
        return 9;
    }
    // The bound interface of the plug-in serving a channel; null when none.
    virtual CQvApIfAPIIF *FindDll(HQVCHANNEL channel)
    {
        (void)channel;
        return nullptr;
    }
    // The first module channel with these ids (0 matches any); null when none.
    virtual HQVCHANNEL FindChannel(uint32_t unitId, uint32_t slotId, uint32_t channelId)
    {
        (void)unitId, (void)slotId, (void)channelId;
        return nullptr;
    }
    // The function on every bound channel (ApIfUseFunction with no parameter).
    virtual void UseFunctionOnAllChannels(uint32_t code, uint32_t value) { (void)code, (void)value; }
    // The file sub-manager: the file channel, Save of a channel's settings
    // and results (non-zero on success), the all-settings file (0 on success).
    virtual int32_t BeginOpenFile(const char *path, void **file)
    {
        (void)path;
        if (file != nullptr)
            *file = nullptr;
        return 5;
    }
    virtual int32_t EndFile(void *file)
    {
        (void)file;
        return 4;
    }
    virtual BOOL SaveModuleSetting(HQVCHANNEL channel, QVFILEDATATYPEINFO *type, const char *path,
                                   const char *extension)
    {
        (void)channel, (void)type, (void)path, (void)extension;
        return 0;
    }
    virtual BOOL SaveResultFile(HQVCHANNEL channel, QVFILEDATATYPEINFO *type, const char *path)
    {
        (void)channel, (void)type, (void)path;
        return 0;
    }
    virtual int32_t SaveAllFile(const char *path)
    {
        (void)path;
        return 5;
    }
    virtual int32_t OpenAllFile(const char *path)
    {
        (void)path;
        return 5;
    }
    // The remote driver's response terminator (i488_wtc): 0 LF, 1 CR LF.
    virtual int32_t SetResponseTerminator(int32_t mode)
    {
        (void)mode;
        return 0;
    }
    // Whether the system-configuration restart could start the Launcher now.
    // The restart lets the units go before it runs the Launcher, so without
    // one they would stay gone: the command is refused instead.
    virtual BOOL CanStartLauncher() { return 0; }
};

class CQvRmRemoteMng : public CQvSubMng
{
  public:
    CQvRmRemoteMng();
    ~CQvRmRemoteMng() override;

    void SetHost(IQvRmRemoteHost *host) { m_host = host; }
    IQvRmRemoteHost *GetHost() const { return m_host; }
    void SetRemoteDisplay(IQvRmRemoteDisplay *display) { m_display = display; }

    int OnCreate(uint32_t createMode) override;
    int OnExit() override;
    int OnConnect(HWND window) override;
    void Initialize() override;
    int SaveSetting(CQvFlFile *, uint32_t, uint32_t) override { return 0; }

    // --- remote and panel lock --------------------------------------
    int32_t SetRemote();
    int32_t SetLocal();
    BOOL IsRemote() const { return m_bRemote.load() ? 1 : 0; }
    BOOL IsPanelLock() const { return (m_bRemote.load() || m_bPanelLock.load()) ? 1 : 0; }
    int32_t SetPanelLock(BOOL lock);
    // AmIfSetPanelLock: the pushed-button release first, then SetPanelLock.
    int32_t RequestPanelLock(BOOL lock);
    int32_t SetResultDisplay(BOOL show);
    // The value last given (1 at the start).
    BOOL IsResultDisplay() const { return m_resultDisplay.load(); }

    // --- modal-dialog registry --------------------------------------
    int32_t RegistModalDlgHandle(HWND window);
    int32_t ReleaseModalDlgHandle(HWND window);
    void CloseModalDialogs();
    HWND GetActiveModalDialog() const;

    // --- start-up -----------------------------------------------------
    // The remote stack listens from the create step on, but the channels
    // are bound, and the first one targeted, only by the connect: until the
    // platform calls EndStartUp (the connect is over, whatever its outcome,
    // or the manager exits) a controller's call waits, so that it meets the
    // tester as it is afterwards. A call on the thread that creates and
    // connects (a plug-in asking during its bind) does not wait for itself.
    void EndStartUp();
    void AwaitStartUp();

    // --- target channel ---------------------------------------------
    void SetTarget(HQVCHANNEL channel);
    HQVCHANNEL GetTarget() const { return m_hTarget.load(); }

    // --- status registers -------------------------------------------
    int32_t SetStatusRegister(uint32_t reg, uint16_t value);
    int32_t GetStatusRegister(uint32_t reg, uint16_t *value);
    int32_t SetStatusBit(uint32_t reg, uint16_t bits, BOOL set);
    int32_t GetStatusBit(uint32_t reg, uint16_t bits, BOOL *result);
    int32_t SetSharedStatusBit(uint32_t owner, uint16_t bits, BOOL set);
    int32_t GetStatusMemory(uint32_t reg, void *block);
    // The operation status register; its fields are read and changed under
    // the status lock through the operations above.
    CQvOperationStatusRegister &OperationStatus() { return m_operationStatus; }
    // The condition, read under the status lock.
    uint16_t GetOperationCondition();
    // *CLS: the event register is cleared.
    void ClearOperationEvent();

    // --- program messages ---------------------------------------------
    int32_t RemoteCommand(const char *commands, char *response, DWORD *length, BOOL keepPath);
    int32_t ReqExeDem(int32_t mode, const char *message, void *blockData, DWORD blockLength, BOOL moreUnits,
                      int32_t *responseIsBinary, char *response, DWORD *length, int32_t *pending);
    int32_t RequestCommonCommand(DWORD type, char *response, DWORD *length);
    int32_t ExecuteUnit(const std::string &unit, char *reply, DWORD *length);
    int32_t ExecuteUnitEx(int32_t mode, const std::string &unit, void *blockData, DWORD blockLength,
                          int32_t *responseIsBinary, char *reply, DWORD *length, int32_t *pending);
    static int32_t ToScpiError(int32_t code);
    // Appends a handler behind those already asked (OnCreate; tests add their own).
    void AddHandler(std::unique_ptr<CQvRemote> handler)
    {
        std::lock_guard<std::recursive_mutex> guard(m_pipelineLock);
        m_handlers.push_back(std::move(handler));
    }

    // --- system configuration ------------------------------------------
    BOOL IsSystemConfigBusy() const { return m_bSystemConfigBusy.load() ? 1 : 0; }
    void SetSystemConfigBusy(BOOL busy) { m_bSystemConfigBusy.store(busy != 0); }

    uint32_t GetInterfaceKind() const { return m_interfaceKind; }

  private:
    // The register named by a number of the exports (bit 8 and a low byte
    // 1-5), or null.
    uint16_t *RegisterField(uint32_t reg);
    // Writes a register under the status lock: the condition through
    // SetCondition. True when `reg` names the condition.
    bool WriteRegister(uint16_t *field, uint16_t value);
    // After a condition change: LED 4 and the command-state message.
    void AfterConditionChange();
    bool IsAllowedDialog(HWND window) const;

    IQvRmRemoteHost *m_host = nullptr;
    IQvRmRemoteDisplay *m_display = nullptr;

    std::atomic<bool> m_bPanelLock{false};
    std::atomic<bool> m_bRemote{false};
    mutable std::mutex m_dialogLock; // the registry: remote threads and the UI thread
    std::vector<HWND> m_modalDialogs;
    std::atomic<HQVCHANNEL> m_hTarget{nullptr};
    std::vector<std::unique_ptr<CQvRemote>> m_handlers;
    CQvOperationStatusRegister m_operationStatus;
    std::mutex m_statusLock; // read-modify-write of the register and the shared map
    // One program message at a time: path context, pending, replies. A
    // message that a plug-in sends while it answers one on the same thread
    // runs inside it instead of waiting for itself.
    std::recursive_mutex m_pipelineLock;
    std::string m_pathContext;
    bool m_bPending = false;
    uint32_t m_interfaceKind = 0; // 0 none, 1 GPIB, 2 Ethernet
    std::atomic<BOOL> m_resultDisplay{1};
    std::map<uint32_t, std::vector<uint32_t>> m_sharedBits;
    std::atomic<bool> m_bSystemConfigBusy{false};
    std::mutex m_startUpLock;
    std::condition_variable m_startUpEnded;
    bool m_bStartingUp = false;
    std::thread::id m_startUpThread; // the thread that creates and connects
};
