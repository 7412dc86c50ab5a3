// The window of one bound channel. Until the channel window proper exists it
// is a hidden message window of the plug-in's user-interface thread, which
// serves the calls the entry points hand over from other threads, and a set
// of virtual hooks every module application fills in.
#pragma once

#include "QvApIf.h"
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

class TForm_App
{
  public:
    TForm_App(HWND parentWindow, HQVCHANNEL channel);
    virtual ~TForm_App();
    TForm_App(const TForm_App &) = delete;
    TForm_App &operator=(const TForm_App &) = delete;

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
    virtual void InitSettings() {}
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
    // Settings and result files (the stream is the manager's file channel).
    virtual bool SaveSettings(TStream &, APP_SAVE_FILE_HEADER &, uint32_t /*fileType*/) { return false; }
    virtual bool LoadSettings(TStream &, APP_SAVE_FILE_HEADER &, uint32_t /*fileType*/) { return false; }
    virtual bool SaveResultCsv(TStream &, const APP_SAVE_FILE_HEADER &) { return false; }
    virtual bool SaveReportScript(const std::string & /*path*/, const APP_SAVE_FILE_HEADER &)
    {
        return false;
    }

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
