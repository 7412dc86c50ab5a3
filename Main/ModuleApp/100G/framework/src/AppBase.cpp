/*
 * Keeps a plug-in's application object, with its identity texts and its list of channels, from
 * load to exit. The constructor fills the texts, reads the byte order setting and notes its
 * thread; AddChannel then builds channels through two replaceable factories. Lookups hand out
 * plain pointers to channels that the list owns until OnExit or the destructor. Release functions
 * registered with AtApplicationEnd are run separately, by RunApplicationEnd.
 */
#include "framework/AppBase.h"

#include "ManagerCalls.h"
#include "framework/CommonParams.h"
#include "framework/ParamConv.h"

#include "port/message.h"
#include "port/paths.h"
#include "port/profile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace framework
{

TAppBase *AppInstance = nullptr;
void (*MainBlock)() = nullptr;

TMainBlock::TMainBlock(void (*makeApplication)())
{
    // Kept so that ApIfCreate can run it again when the library stayed loaded after ApIfExit
    // deleted the application.
    MainBlock = makeApplication;
    if (makeApplication != nullptr)
        makeApplication();
}

namespace
{

std::vector<void (*)()> &ApplicationEndWork()
{
    // Built on first use, so a static object in another source file can register work before this
    // file's own statics are set up.
    static std::vector<void (*)()> work;
    return work;
}

} // namespace

void AtApplicationEnd(void (*release)())
{
    std::vector<void (*)()> &work = ApplicationEndWork();
    if (release != nullptr && std::find(work.begin(), work.end(), release) == work.end())
        work.push_back(release);
}

void RunApplicationEnd()
{
    // Runs in order of registration and keeps the list, so a release function is called again at
    // the next end and must bear that. It must not register a new one meanwhile: growing the
    // vector would invalidate this loop.
    for (void (*release)() : ApplicationEndWork())
        release();
}

int RunningStartupMode()
{
    return AppInstance != nullptr ? AppInstance->StartupMode : 0;
}

namespace
{

// Copies `text` into a zero-padded field of `size` bytes, at most `limit`
// characters.
void CopyField(char *field, std::size_t size, const std::string &text, std::size_t limit)
{
    std::memset(field, 0, size);
    // size - 1 leaves the last zero of the memset in place, so the text stays terminated even when
    // limit exceeds the field. size must not be 0.
    std::memcpy(field, text.data(), std::min({text.size(), limit, size - 1}));
}

const char *const kCopyright = "Copyright (C) Velmora Corporation. All rights reserved.";

} // namespace

std::string ProgramFolder()
{
    const std::string folder = port::programDir();
    // An unknown folder stays empty; adding the slash would turn it into the root directory.
    if (folder.empty())
        return {};
    return folder.back() == '/' ? folder : folder + "/";
}

std::string ReadProfileString(const std::string &file, const std::string &section, const std::string &key,
                              const std::string &defaultValue)
{
    std::string value = port::profileString(file, section, key, {});
    // A key that is present but empty counts as missing. The cut to 255 characters applies to a
    // value read, not to the default.
    if (value.empty())
        return defaultValue;
    return value.substr(0, 255);
}

TAppBase::TAppBase(uint32_t id, const std::string &title, int32_t startupMode)
    : ID(id), StartupMode(startupMode)
{
    CopyField(Title, sizeof Title, title, 31);
    CopyField(SaveFileID, sizeof SaveFileID, "[Unit]", 15);
    CopyField(CompanyName, sizeof CompanyName, "Velmora", 63);
    CopyField(ModelName, sizeof ModelName, "Orvelin", 31);
    CopyField(Copyright, sizeof Copyright, kCopyright, 63);
    CopyField(Version, sizeof Version, "3.02", 31);
    DefaultChannelClass = [](HWND parent, HQVCHANNEL channel) {
        return std::make_unique<TChannel>(parent, channel);
    };
    // The constructing thread becomes the plug-in's own: OnOwnThread compares with it, and the
    // entry points then run a call directly or post it.
    ThreadID = port::GetCurrentThreadId();
    // Module data is big-endian unless the settings switch the conversion off.
    const std::string setting =
        ReadProfileString("SysFile\\Orvelin.ini", "Communication", "NoEndianConvert", "0");
    int value = 0;
    try {
        std::size_t used = 0;
        value = std::stoi(setting, &used);
        // stoi stops at the first character it cannot use: "1x" gives 1 with used 1 of 2, so it
        // falls back to 0. Text without a number throws and also ends at 0, which leaves swapping
        // on.
        if (used != setting.size())
            value = 0;
    } catch (const std::exception &) {
        value = 0;
    }
    NeedSwap = value == 0;
    SetNeedSwap(NeedSwap);

    FFileTypes[0] = QVFILEDATATYPEINFO{
        kFileTypeSettings, "Module setting data", -1, 0, 0, "dat", nullptr, nullptr, -1, -1, -1};
    FFileTypes[1] =
        QVFILEDATATYPEINFO{kFileTypeReport, "Report data", 0, -1, 0, nullptr, "csv", "csv", -1, 0, -1};
}

TAppBase::~TAppBase()
{
    // Every window before any channel: a window reaches its channel to the
    // end.
    for (const auto &channel : FChannels)
        channel->CloseWindow();
}

void TAppBase::SetDefaultFileExtension(const std::string &extension)
{
    CopyField(DefaultFileExtension, sizeof DefaultFileExtension, extension, 15);
}

bool TAppBase::OnCreate(uint32_t)
{
    return true;
}

void TAppBase::OnStartupFinished()
{
    for (const auto &channel : FChannels)
        port::PostMessage(channel->Handle(), WM_APPIF_STARTUPFINISHED, 0, 0);
}

bool TAppBase::OnExit()
{
    for (const auto &channel : FChannels)
        channel->OnExit();
    // A separate loop, so that each channel has had its OnExit before the first window closes, and
    // no channel is freed while a window may still reach it.
    for (const auto &channel : FChannels)
        channel->CloseWindow();
    FChannels.clear();
    return true;
}

TChannel *TAppBase::CreateChannel(HWND parentWindow, HQVCHANNEL channel)
{
    if (!DefaultChannelClass)
        return nullptr;
    std::unique_ptr<TChannel> made = DefaultChannelClass(parentWindow, channel);
    if (!made)
        return nullptr;
    made->SetTitle(Title);
    if (DefaultFormClass)
        made->AttachWindow(DefaultFormClass(*made));
    // Listed only after its window is attached, so an exception from the form factory leaves no
    // half-built channel in the list. The returned pointer survives growth of the vector, which
    // moves only the unique_ptrs.
    FChannels.push_back(std::move(made));
    return FChannels.back().get();
}

QVAPPINFO *TAppBase::GetAppInfo()
{
    FAppInfo.dwApplicationID = static_cast<uint32_t>(StartupMode);
    FAppInfo.lpszApplicationName = Title;
    FAppInfo.lpszVersion = Version;
    FAppInfo.lpszCreatedDate = CreationDate;
    FAppInfo.lpszCopyright = Copyright;
    return &FAppInfo;
}

int32_t TAppBase::GetFileTypeCount(HQVCHANNEL)
{
    return 2;
}

QVFILEDATATYPEINFO *TAppBase::GetFileTypeInfo(HQVCHANNEL, int32_t index)
{
    if (index != 0 && index != 1)
        return nullptr;
    // Set at each query, because SetDefaultFileExtension may be called after the constructor
    // filled the table.
    if (index == 0)
        FFileTypes[0].lpszBinaryFileExtension =
            DefaultFileExtension[0] != '\0' ? DefaultFileExtension : "dat";
    return &FFileTypes[index];
}

void TAppBase::AddChannel(HWND parentWindow, HQVCHANNEL channel)
{
    CreateChannel(parentWindow, channel);
}

TChannel *TAppBase::GetChannel(int32_t index) const
{
    if (index < 0 || index >= ChannelCount())
        return nullptr;
    return FChannels[static_cast<std::size_t>(index)].get();
}

TChannel *TAppBase::FindChannel(HQVCHANNEL channel) const
{
    for (const auto &c : FChannels)
        if (c->Channel() == channel)
            return c.get();
    return nullptr;
}

TChannel *TAppBase::FindActiveChannel() const
{
    for (const auto &c : FChannels)
        if (c->Active())
            return c.get();
    return nullptr;
}

bool TAppBase::ChannelExists(const TChannel *channel) const
{
    // Compares addresses without following the pointer, so a caller may ask about a channel that
    // is already gone.
    return std::any_of(FChannels.begin(), FChannels.end(),
                       [channel](const auto &c) { return c.get() == channel; });
}

bool TAppBase::OnOwnThread() const
{
    return port::GetCurrentThreadId() == ThreadID;
}

void TAppBase::PrepareSaveFileHeader(APP_SAVE_FILE_HEADER &header) const
{
    // Clears FileType and FileFormat too; DoSave fills them after this call.
    header = APP_SAVE_FILE_HEADER{};
    CopyField(header.FileID, sizeof header.FileID, SaveFileID, 15);
    CopyField(header.CompanyName, sizeof header.CompanyName, CompanyName, 15);
    CopyField(header.ModelName, sizeof header.ModelName, ModelName, 15);
    CopyField(header.Version, sizeof header.Version, Version, 7);
}

void TAppBase::ShowErrorMessage(const TChannel *owner, const std::string &text) const
{
    if (AmIfMessageBox != nullptr)
        AmIfMessageBox(owner != nullptr ? owner->OwnerHandle() : nullptr, text.c_str(), Title, 48);
}

bool TAppBase::ShowQuestion(const TChannel *owner, const std::string &text) const
{
    if (AmIfMessageBox == nullptr)
        return false;
    // The empty check comes first because back() on an empty string is undefined; an empty text
    // gets 33.
    const uint32_t style = !text.empty() && text.back() == '?' ? 36 : 33;
    const int32_t answer =
        AmIfMessageBox(owner != nullptr ? owner->OwnerHandle() : nullptr, text.c_str(), Title, style);
    return answer == 1 || answer == 6;
}

bool TAppBase::PreTranslateMessage(MSG &msg)
{
    // Hints, keys and dialogs belong to the channel window's controls, which
    // this window does not have yet: nothing is consumed.
    (void)msg;
    return false;
}

} // namespace framework
