/*
 * Hands out file handles to plug-ins, runs the file commands and dialogs, and builds time-stamped
 * file names. A handle is the address of a CQvFlFile kept in m_files: BeginSaveFile or
 * BeginOpenFile adds it, the read, write and status calls look it up there, and EndFile removes
 * and deletes it. SetHost has to come first for anything that depends on channels, because without
 * a host the open and save commands are disabled and slot numbers fall back to 1. The open dialogs
 * share one remembered location for the whole process.
 */
#include "CQvFlFileMng.h"

#include "CQvApAppModuleMng.h"
#include "QvFlDialogs.h"
#include "QvSystemCommands.h"

#include "port/crt.h"
#include "port/message.h"
#include "port/msgbox.h"
#include "port/paths.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace
{

constexpr std::size_t kFileCommandCount = 3;
constexpr uint32_t kCommandOpen = 20002;
constexpr uint32_t kCommandSave = 20003;
constexpr uint32_t kCommandScreenCopy = 20004;

std::string WithExtension(std::string name, const char *extension)
{
    // A null extension adds nothing, not even the dot, while an empty one still leaves a trailing
    // dot.
    if (extension != nullptr) {
        name += '.';
        name += extension;
    }
    return name;
}

// Strips only the outer backslashes, so "\data\run1\" becomes "data\run1"; text made of nothing
// but backslashes becomes empty.
std::string TrimSeparators(const std::string &text)
{
    std::size_t first = text.find_first_not_of('\\');
    if (first == std::string::npos)
        return {};
    std::size_t last = text.find_last_not_of('\\');
    return text.substr(first, last - first + 1);
}

} // namespace

// --- bound channels ------------------------------------------------------

std::vector<HQVCHANNEL> IQvFlFileHost::GetBoundChannels()
{
    CQvApAppModuleMng *modules = GetAppModules();
    return modules != nullptr ? modules->GetChannels() : std::vector<HQVCHANNEL>{};
}

// Searches each module's channel list and returns the first module that holds the channel. Null
// covers a missing module manager, a null channel and a channel no module lists, so callers have
// to test for it.
CQvApIfAPIIF *IQvFlFileHost::GetChannelApp(HQVCHANNEL channel)
{
    CQvApAppModuleMng *modules = GetAppModules();
    if (modules == nullptr || channel == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < modules->GetAppModuleCount(); ++i) {
        CQvApIfAPIIF *app = modules->GetAppModuleIFAt(i);
        if (app == nullptr)
            continue;
        for (HQVCHANNEL c : app->m_channels)
            if (c == channel)
                return app;
    }
    return nullptr;
}

// --- sub-manager ---------------------------------------------------------

CQvFlFileMng::CQvFlFileMng() = default;

CQvFlFileMng::~CQvFlFileMng()
{
    // The process-wide host is cleared only while it is still this manager's, so destroying one
    // manager does not take away a host that another has set since.
    if (CQvFlFile::GetHost() == m_host && m_host != nullptr)
        CQvFlFile::SetHost(nullptr);
    // Handles still out belong to their callers: the set is emptied, nothing is closed.
    m_files.clear();
}

void CQvFlFileMng::SetHost(IQvFlFileHost *host)
{
    m_host = host;
    CQvFlFile::SetHost(host);
}

int CQvFlFileMng::OnCreate(uint32_t)
{
    QVCOMMANDDEF records[kFileCommandCount];
    const std::size_t count = QvCommandRecordsOf(QvCommandOwner::FileMng, records, kFileCommandCount);
    // The command table is installed only when the full set of records was found; otherwise
    // creation fails with 102 before the window is made.
    if (count != kFileCommandCount)
        return 102;
    // Made only when there is none yet, so calling OnCreate again before OnExit keeps the existing
    // window.
    if (m_copyWindow == nullptr)
        m_copyWindow = MakeScreenCopyWindow();
    return GetCommandInfoObject()->SetCommandTable(records, count) == 1 ? 0 : 102;
}

int CQvFlFileMng::OnExit()
{
    // A window can be destroyed only by the thread that created it, hence the thread comparison
    // before the call.
    if (m_copyWindow != nullptr &&
        port::GetWindowThreadProcessId(m_copyWindow, nullptr) == port::GetCurrentThreadId())
        port::DestroyWindow(m_copyWindow);
    m_copyWindow = nullptr;
    FreeCommandIcons();
    SetCommandTable(nullptr, 0);
    return 0;
}

QVEXTENDCOMMANDSTATE *CQvFlFileMng::GetCommandState(uint32_t commandId)
{
    // Worked out afresh on each query: open and save are enabled only while at least one channel
    // is bound. Both flags are set before the base class is asked for the state.
    const int32_t enable = (m_host != nullptr && !m_host->GetBoundChannels().empty()) ? 1 : 0;
    CQvUtCommandInfo *commands = GetCommandInfoObject();
    commands->SetEnable(kCommandOpen, enable, 0);
    commands->SetEnable(kCommandSave, enable, 0);
    return CQvSubMng::GetCommandState(commandId);
}

// Open and save give 1 once they have run, whatever their outcome, while the screen copy gives 1
// only on success. An unknown command gives 0.
int CQvFlFileMng::ExecCommand(uint32_t commandId)
{
    switch (commandId) {
    case kCommandOpen:
        OnOpen();
        return 1;
    case kCommandSave:
        OnSave();
        return 1;
    case kCommandScreenCopy:
        // Logged before the copy is tried, so the entry is made even when the copy fails.
        if (m_host != nullptr)
            m_host->NotifyOpelogCommand(nullptr, ":SYSTem:PRINt:COPY");
        return ExecuteScreenCopy() == QVFL_OK ? 1 : 0;
    default:
        return 0;
    }
}

void CQvFlFileMng::Initialize()
{
    std::error_code ec;
    // The error_code overload does not throw, so a backup that is absent or cannot be deleted does
    // not stop initialization. Only this one name is removed; backups with a slot suffix stay.
    std::filesystem::remove(port::programPath("SysFile\\Backup.CND"), ec);
    RememberedLocation() = Location{};
}

// --- file channel --------------------------------------------------------

CQvFlFile *CQvFlFileMng::FindFile(void *file) const
{
    if (file == nullptr)
        return nullptr;
    // Compared as addresses only: a foreign pointer is never dereferenced.
    auto it = m_files.find(static_cast<CQvFlFile *>(file));
    return it != m_files.end() ? *it : nullptr;
}

int32_t CQvFlFileMng::BeginFile(const char *path, void **file, bool forWrite)
{
    if (file == nullptr)
        return QVFL_NULL_ARGUMENT;
    *file = nullptr;
    // Owned by the unique_ptr until the open succeeds, so a failed open frees the object and the
    // caller's handle stays null.
    auto object = std::make_unique<CQvFlFile>();
    const int32_t result = forWrite ? object->OpenForWrite(path) : object->OpenForRead(path);
    if (result != QVFL_OK)
        return result;
    // From here the object lives until EndFile deletes it; emptying m_files in the destructor does
    // not.
    CQvFlFile *handle = object.release();
    m_files.insert(handle);
    *file = handle;
    return QVFL_OK;
}

int32_t CQvFlFileMng::BeginSaveFile(const char *path, void **file)
{
    return BeginFile(path, file, true);
}

int32_t CQvFlFileMng::BeginOpenFile(const char *path, void **file)
{
    return BeginFile(path, file, false);
}

int32_t CQvFlFileMng::WriteFile(void *file, const void *buffer, uint32_t length)
{
    CQvFlFile *object = FindFile(file);
    return object != nullptr ? object->Write(buffer, length) : QVFL_UNKNOWN_HANDLE;
}

int32_t CQvFlFileMng::ReadFile(void *file, void *buffer, uint32_t length)
{
    CQvFlFile *object = FindFile(file);
    return object != nullptr ? object->Read(buffer, length) : QVFL_UNKNOWN_HANDLE;
}

int32_t CQvFlFileMng::EndFile(void *file)
{
    CQvFlFile *object = FindFile(file);
    if (object == nullptr)
        return QVFL_UNKNOWN_HANDLE;
    // Taken out of the set before deletion, so a second EndFile on this handle finds nothing
    // instead of deleting twice. The handle is gone even when Close reports a failure, so that
    // call cannot be retried.
    m_files.erase(object);
    const int32_t result = object->Close();
    delete object;
    return result;
}

QVFILESTATUS *CQvFlFileMng::GetFileStatus(void *file)
{
    CQvFlFile *object = FindFile(file);
    return object != nullptr ? object->GetFileStatus() : nullptr;
}

// --- file dialogs --------------------------------------------------------

CQvFlFileMng::Location &CQvFlFileMng::RememberedLocation()
{
    static Location location;
    return location;
}

// "D:/data/run1" gives drive "D:\" and folder "data\run1\", with an empty file name. With no drive
// letter the drive is just "\", and a bare "D:\" gives the folder "\".
CQvFlFileMng::Location CQvFlFileMng::StartLocation(const std::string &startPath)
{
    // Split like _splitpath: drive "X:", directory up to the last separator,
    // then the name with its extension - taken here as the last folder.
    std::string rest = startPath;
    for (char &c : rest)
        if (c == '/')
            c = '\\';
    std::string drive;
    if (rest.size() >= 2 && rest[1] == ':') {
        drive = rest.substr(0, 2);
        rest.erase(0, 2);
    }
    Location location;
    location.drive = drive + "\\";
    const std::string folder = TrimSeparators(rest);
    location.folder = folder + "\\";
    location.fileName.clear();
    return location;
}

BOOL CQvFlFileMng::FileSaveDialog(void *request)
{
    // With no dialogs object the answer is FALSE, the same as for a dialog not confirmed with OK.
    if (m_dialogs == nullptr)
        return FALSE;
    return m_dialogs->RunSaveDialog(request) == IDOK ? TRUE : FALSE;
}

BOOL CQvFlFileMng::FileOpenDialog(void *request)
{
    if (m_dialogs == nullptr)
        return FALSE;
    return m_dialogs->RunOpenDialog(request, RememberedLocation()) == IDOK ? TRUE : FALSE;
}

BOOL CQvFlFileMng::FileOpenDialogEx(void *request, const char *startPath)
{
    if (startPath == nullptr)
        return FileOpenDialog(request);
    if (m_dialogs == nullptr)
        return FALSE;
    Location &remembered = RememberedLocation();
    // A copy, not a reference: the shared location is replaced for this one dialog and put back
    // afterwards, so the next plain FileOpenDialog starts where it would have without this call.
    const Location saved = remembered;
    remembered = StartLocation(startPath);
    const int answer = m_dialogs->RunOpenDialog(request, remembered);
    remembered = saved;
    return answer == IDOK ? TRUE : FALSE;
}

// --- file names ------------------------------------------------------------

std::string CQvFlFileMng::FormatTimeStamp(const std::tm &time, int milliseconds)
{
    char ms[8];
    // The remainder keeps the field at three digits, so it fits the buffer: 7 gives "007", 1234
    // gives "234", and a negative value gives "000".
    std::snprintf(ms, sizeof ms, "%03d", milliseconds < 0 ? 0 : milliseconds % 1000);
    // Eight date digits, "T", six time digits and three for milliseconds, with no separator before
    // the last: 14:07:09 and 42 ms end in "T140709042".
    return port::crt_strftime("%Y%m%d", time) + "T" + port::crt_strftime("%H%M%S", time) + ms;
}

std::string CQvFlFileMng::TimeStampNow()
{
    // One reading of the clock gives both the seconds and the milliseconds,
    // so a second boundary between two readings cannot put them apart.
    return TimeStampOf(std::chrono::system_clock::now());
}

std::string CQvFlFileMng::TimeStampOf(std::chrono::system_clock::time_point time)
{
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    // Both parts come from one millisecond count: 1234567 gives 1234 seconds and 567 milliseconds.
    const std::time_t seconds = static_cast<std::time_t>(sinceEpoch.count() / 1000);
    const int milliseconds = static_cast<int>(sinceEpoch.count() % 1000);
    return FormatTimeStamp(port::local_time(seconds), milliseconds);
}

std::string CQvFlFileMng::MakeTimeStampFileName(const char *extension) const
{
    return WithExtension(TimeStampNow(), extension);
}

// Falls back to 1 whenever a link from channel to module is missing, so a name can still be built.
// The backup names use this number too, to tell channels apart.
int32_t CQvFlFileMng::SlotNumberOf(HQVCHANNEL channel) const
{
    if (channel == nullptr || m_host == nullptr)
        return 1;
    const QVCHANNELINFO *info = m_host->GetChannelInfo(channel);
    if (info == nullptr || info->lpSlotInfo == nullptr || info->lpSlotInfo->lpModuleInfo == nullptr)
        return 1;
    return info->lpSlotInfo->lpModuleInfo->lSlotNumber;
}

std::string CQvFlFileMng::MakeDefaultFileName(const char *extension, HQVCHANNEL channel) const
{
    return MakeDefaultFileNameAt(TimeStampNow(), extension, channel);
}

std::string CQvFlFileMng::MakeDefaultFileNameAt(const std::string &timeStamp, const char *extension,
                                                HQVCHANNEL channel) const
{
    std::string name = timeStamp + "_";
    // Slot 3 gives "U030101" and slot 12 "U120101", the last two pairs being fixed; a null channel
    // stands for all channels and gives "ALL".
    if (channel != nullptr)
        name += port::crt_format("U%.2d%.2d%.2d", SlotNumberOf(channel), 1, 1);
    else
        name += "ALL";
    return WithExtension(name, extension);
}
