// The window of one bound channel. It owns everything per channel: the
// parameters, the link to the module, measurement control, the last
// measurement data, the remote command tree, the measurement log and the
// operation-log items; it serves the calls the entry points hand over from
// other threads, and every module application fills in its virtual hooks.
#pragma once

#include "QvApIf.h"
#include "framework/AppScript.h"
#include "framework/LogCtrl.h"
#include "framework/MeasTypes.h"

#include "port/handles.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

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

// Messages the entry points post to a channel window from another thread.
constexpr UINT WM_APPIF_REMOTE = 0x900;
constexpr UINT WM_APPIF_INITSETTINGS = 0x901;
constexpr UINT WM_APPIF_STARTUPFINISHED = 0x902;
constexpr UINT WM_APPIF_USEFUNCTION = 0x903;
constexpr UINT WM_APPIF_STARTSTOPLOG = 0x904;
constexpr UINT WM_APPIF_FILESAVE = 0x905;
constexpr UINT WM_APPIF_FILEOPEN = 0x906;

// Sizes of the hand-over block: the command line or path, and the reply,
// each with its terminating zero.
constexpr std::size_t kRemoteCmdSize = 1024;
constexpr std::size_t kRemoteRespSize = 65536;

// The hand-over block of one marshalled call. Every call has its own, so a
// call that timed out and runs later touches nobody else's command, reply or
// event; the caller that gave up no longer reads it.
struct TRemoteContext {
    TRemoteContext();
    ~TRemoteContext();
    std::string CmdStr;  // at most kRemoteCmdSize - 1 characters
    std::string RespStr; // at most kRemoteRespSize - 1 characters
    int32_t RespCode = -113;
    HQVCHANNEL ChannelHandle = nullptr;
    void *FileHandle = nullptr;
    uint32_t FileType = 0;
    std::unique_ptr<port::Event> Event; // auto-reset, initially clear
};

class TForm_App : public ILogOwner, public IScriptOwner
{
  public:
    TForm_App(HWND parentWindow, HQVCHANNEL channel);
    ~TForm_App() override;
    TForm_App(const TForm_App &) = delete;
    TForm_App &operator=(const TForm_App &) = delete;

    // --- What the window owns ---------------------------------------------------
    // The parameter set is replaced by a successful LoadSettings: take
    // references to single parameters anew after a load.
    TParamMgr &Parameters() { return *FParameters; }
    TCommControl &CommControl() { return *FCommControl; }
    TMeasControl &MeasControl() { return *FMeasControl; }
    // The last data FetchMeasData gave; may be null.
    TMeasDataProvider *MeasData() { return FLastMeasData.get(); }
    TAppRemote &RemoteTable() { return *FRemoteTable; }
    TLogControl &LogControl() { return *FLogControl; }
    TOpelogControl &OpelogControl() { return *FOpelogControl; }
    std::int32_t UnitID() const override { return FUnitID; }
    std::int32_t SlotID() const override { return FSlotID; }
    std::int32_t PortID() const override { return FPortID; }
    bool Locked() const { return FLocked; }

    HWND Handle() const { return FHandle; }
    HQVCHANNEL Channel() const { return FChannel; }
    HWND ParentWindow() const { return FParentWindow; }
    bool Initialized() const { return FInitialized; }
    bool Active() const { return FActive; }
    bool Visible() const { return FVisible; }
    const std::string &Title() const { return FWindowTitle; }

    // At most 63 characters are kept.
    void SetTitle(const std::string &text);
    void SetActive(bool value);
    void Show() { FVisible = true; }

    // The records handed to the manager, refreshed at each call.
    QVWINDOWINFO *GetWindowInfo();
    QVMODULESTATE *GetStateInfo();

    // --- Hooks ---------------------------------------------------------------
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
    // The channel's measurement data of this tick. The window takes it
    // over: a new object replaces (frees) the last one, the same object again
    // keeps it. The base has none.
    virtual TMeasDataProvider *FetchMeasData();
    // Whether the group's settings go into the report: 4, 7, 10, 12, 35, 37.
    virtual bool IsReportGroup(int32_t group);
    // The group's title from the setting-group table.
    virtual void GetGroupName(int32_t group, std::string &name);
    virtual bool HasFunction(TMeasFunction, TMeasOperation) const { return false; }
    virtual bool IsFunctionEnabled(TMeasFunction, TMeasOperation) const { return false; }
    // Whether any measurement function of the channel is started.
    virtual bool AnyFunctionStarted() const { return false; }
    // Whether a setting dialog is open on the window.
    virtual bool DialogOpen() const { return false; }
    virtual bool ExecuteFunction(TMeasFunction, TMeasOperation, bool /*isRemote*/, const void * /*param*/)
    {
        return true;
    }
    // Defaults for every parameter, sent to the module (FormAppFiles.cpp).
    virtual void InitSettings();
    virtual void StartStopLog(bool /*start*/) {}
    virtual void ShowLogSettings() {}
    virtual void ShowOpelogSettings() {}
    virtual void WriteOpelogQuery() {}
    // The result number and, in `response`, the reply text.
    virtual int32_t RemoteCommand(const std::string & /*command*/, std::string &response)
    {
        response.clear();
        return -113;
    }
    virtual bool GetModuleTime(QVTIMEINFO &) { return false; }
    // Run for every start-up notice; the base enables the window and marks
    // it initialised.
    virtual void OnStartupFinished();
    virtual void OnExit() {}
    // --- The channel's settings: to the module, to and from files, reports ---------
    // (FormAppFiles.cpp.) The stream is the manager's file channel.
    virtual bool SaveSettings(TStream &stream, APP_SAVE_FILE_HEADER &header, uint32_t fileType);
    virtual bool LoadSettings(TStream &stream, APP_SAVE_FILE_HEADER &header, uint32_t fileType);
    virtual bool SaveResultCsv(TStream &stream, const APP_SAVE_FILE_HEADER &header);
    // `filePath` is a folder.
    virtual bool SaveReportScript(const std::string &filePath, const APP_SAVE_FILE_HEADER &header);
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

    // --- Hand-over from other threads -----------------------------------------
    // Posts `message` with a call of its own; the window serves it on its
    // thread. False when the post failed (the call is then forgotten).
    bool PostCall(UINT message, const std::shared_ptr<TRemoteContext> &call);
    // Queues a copy of the 6-byte function parameter block (or none) for the
    // next WM_APPIF_USEFUNCTION and posts it.
    bool PostUseFunction(TMeasFunction func, TMeasOperation ope, const void *param);
    // The window procedure's share of the messages above; false for others.
    bool HandleAppIfMessage(UINT message, WPARAM wParam, LPARAM lParam);

  private:
    void ServeCall(UINT message, LPARAM id);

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
    bool FLocked = false;

  private:
    HWND FHandle = nullptr;
    HWND FParentWindow = nullptr;
    HQVCHANNEL FChannel = nullptr;
    bool FInitialized = false;
    bool FEnabled = false;
    bool FActive = true;
    bool FVisible = false;
    std::string FWindowTitle;
    QVWINDOWINFO FWindowInfo{};
    QVMODULESTATE FStateInfo{};

    // Calls posted and not yet served, by the id carried in lParam. Posting
    // threads add, the window's thread takes.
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
