// The application object of a module-application plug-in: its identity, the
// channels (each with its window), the file types, and file save, open and backup through the
// manager's file channel.
#pragma once

#include "QvApIf.h"
#include "framework/Channel.h"
#include "framework/FolderUtil.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace framework
{

class TCsvWriter;

// The head of every settings and report file (144 bytes, zero-padded texts).
struct APP_SAVE_FILE_HEADER {
    char FileID[16];
    char CompanyName[16];
    char ModelName[16];
    char FileType[16];
    char FileFormat[8];
    char Version[8];
    char Comment[64];
};

// File types of the manager's file channel.
constexpr uint32_t kFileTypeDefault = 40000;
constexpr uint32_t kFileTypeSettings = 40002;
constexpr uint32_t kFileTypeReport = 40003;

class TAppBase
{
  public:
    // Makes one channel.
    using ChannelFactory = std::function<std::unique_ptr<TChannel>(HWND parentWindow, HQVCHANNEL channel)>;
    // Makes the shown window of a channel (framework/ui/FormApp.h gives the
    // factory of a window class).
    using FormFactory = std::function<std::unique_ptr<IChannelView>(TChannel &channel)>;

    TAppBase(uint32_t id, const std::string &title, int32_t startupMode);
    virtual ~TAppBase();
    TAppBase(const TAppBase &) = delete;
    TAppBase &operator=(const TAppBase &) = delete;

    // --- Identity ---------------------------------------------------------------
    bool NeedSwap = true;
    uint32_t ThreadID = 0;
    uint32_t ID = 0;
    int32_t StartupMode = 0;
    char Title[32] = {};
    char Version[32] = {};
    char CreationDate[32] = {};
    char Copyright[64] = {};
    char SaveFileID[16] = {};
    char CompanyName[64] = {};
    char ModelName[32] = {};
    char DefaultFileExtension[16] = {};
    // The channel class: TChannel itself unless a build sets its own; empty
    // makes no channels.
    ChannelFactory DefaultChannelClass;
    // The window class of every channel; empty (the default) makes channels
    // without windows.
    FormFactory DefaultFormClass;

    void SetDefaultFileExtension(const std::string &extension);

    // --- Virtual operations -------------------------------------------------------
    virtual bool OnCreate(uint32_t option);
    virtual void OnStartupFinished();
    virtual bool OnExit();
    // Makes the channel and its window.
    virtual TChannel *CreateChannel(HWND parentWindow, HQVCHANNEL channel);
    virtual QVAPPINFO *GetAppInfo();
    virtual int32_t GetFileTypeCount(HQVCHANNEL channel);
    virtual QVFILEDATATYPEINFO *GetFileTypeInfo(HQVCHANNEL channel, int32_t index);

    // --- Channels ---------------------------------------------------------------------
    int32_t ChannelCount() const { return static_cast<int32_t>(FChannels.size()); }
    void AddChannel(HWND parentWindow, HQVCHANNEL channel);
    TChannel *GetChannel(int32_t index) const;
    TChannel *FindChannel(HQVCHANNEL channel) const;
    TChannel *FindActiveChannel() const;
    bool ChannelExists(const TChannel *channel) const;
    // Whether the calling thread is the one that created the object.
    bool OnOwnThread() const;

    // --- Files ----------------------------------------------------------------------
    void PrepareSaveFileHeader(APP_SAVE_FILE_HEADER &header) const;
    // The report head: FileID; then CompanyName, ModelName, FileType,
    // FileFormat and Version.
    void WriteSaveFileHeader(TCsvWriter &csv, const APP_SAVE_FILE_HEADER &header) const;
    bool DoSave(HQVCHANNEL channel, void *file, const std::string &path, uint32_t fileType);
    bool DoLoad(HQVCHANNEL channel, void *file, const std::string &path, uint32_t fileType);
    bool DoBackup(HQVCHANNEL channel);
    void NotifySystemError(HQVCHANNEL channel) { DoBackup(channel); }
    // The fourth field of the "<ModelName>,ALLVERSION" row of Ver.txt; empty
    // when there is none or the file cannot be read.
    std::string InstallerVersion() const;

    // --- Message boxes (the manager's) ------------------------------------------------
    // Owned by the channel's window (none for a null channel).
    void ShowErrorMessage(const TChannel *owner, const std::string &text) const;
    bool ShowQuestion(const TChannel *owner, const std::string &text) const;

    bool PreTranslateMessage(MSG &msg);

  private:
    template <typename Run> bool RunFileCall(HQVCHANNEL channel, const std::string &path, Run &&run);

    QVAPPINFO FAppInfo{};
    std::vector<std::unique_ptr<TChannel>> FChannels;
    QVFILEDATATYPEINFO FFileTypes[2]{};
};

// The one application object, made by the plug-in's load-time block; null
// before it and after ApIfExit.
extern TAppBase *AppInstance;

// The plug-in's load-time block, which makes the application object: it runs
// when the library is loaded. The manager keeps a plug-in library in the
// process once it was loaded (its windows leave pointers into it in Qt's
// process-wide caches), so a later load of it runs no load-time code: the
// ApIfCreate of that load finds the object freed by the last ApIfExit and
// runs the block again first.
class TMainBlock
{
  public:
    explicit TMainBlock(void (*makeApplication)());
};

// The block of this plug-in; null when it declared none.
extern void (*MainBlock)();

// Work for the end of the application (ApIfExit, once the object is freed):
// taking out of the process's shared state what the plug-in put there and
// no later load may find (the library stays, so its static destructors do
// not run at the unload). Each function is kept once.
void AtApplicationEnd(void (*release)());
void RunApplicationEnd();

// ProgramFolder (framework/FolderUtil.h) is defined with the application
// object.
// One string of a private-profile file named relative to the program folder.
std::string ReadProfileString(const std::string &file, const std::string &section, const std::string &key,
                              const std::string &defaultValue);

} // namespace framework
