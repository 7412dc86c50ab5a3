/*
 * Connects each channel of the host's composition to the plug-in library that the version database
 * names for its module, and routes later calls on the channel to that library. OnConnect checks
 * the units, walks the channels, loads each library once and binds it to its channels. The channel
 * list, the channel index and the plug-in records are filled together and emptied together in
 * OnDisconnect, because the index holds positions in the record list. Calls on a channel without a
 * plug-in get null, 0 or a default state. The visible pair is kept here too, and changes to it are
 * passed on to the plug-ins.
 */
#include "CQvApAppModuleMng.h"

#include "CQvLog.h"
#include "CQvVerDB.h"
#include "QvSystemCommands.h"

#include "port/msgbox.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace
{

// The manager's texts used here.
const char *const kTextDllMissing = "Cannot open application software. DLL file does not exist."; // 9
const char *const kTextLoadFailed =
    "モジュールDLLのロードに失敗しました。インターフェイスがそろっていない可能性があります。"; // 10
const char *const kTextBindFailed = "モジュールDLLにチャンネルの割り当てが失敗しました。";     // 11
const char *const kFormatLoaded = "AppDLL [ %s ] をロードしました";                            // 46
const char *const kFormatNotLoaded = "AppDLL [ %s ] のロードに失敗しました";                   // 47
const char *const kCaptionError = "Error";                                                     // 71
const char *const kCaptionUnitCheck = "Unit Check";                                            // 102
const char *const kTextBackupBoot =
    "Firmware in back up flash ROM is booted. Download the following objects from Download tab of Setup "
    "Utility.\n CPU FPGA\n Data FPGA1\n Data FPGA2"; // 103
const char *const kTextSubFlashOld =
    "Sub flash format is old. Contact an Velmora Service and Sales office."; // 104
const char *const kTextUnsupportedModule =
    "An installed module does not support this software version;  upgrade the software to the latest "
    "version."; // 107

// The largest counts the composition records can hold.
constexpr int32_t kMaxUnits = 4;
// Upper bounds for the loops over the pointer arrays in CheckUnits, WalkChannels and FindChannel.
constexpr int32_t kMaxSlots = 16;
constexpr int32_t kMaxChannels = 8;

// The format must hold exactly one %s. A text longer than 511 characters is cut, not overrun.
std::string Format(const char *format, const std::string &name)
{
    char text[512];
    std::snprintf(text, sizeof text, format, name.c_str());
    return text;
}

// Keeps a count from the composition within its array: -1 becomes 0, and 20 slots with a limit of
// 16 become 16.
int32_t Clamp(int32_t count, int32_t limit)
{
    return count < 0 ? 0 : (count > limit ? limit : count);
}

// Looks the entry up by name and stores it in the given member with that member's own function
// type. A missing entry stores null and returns false.
template <typename F>
bool Bind(const port::Library &library, CQvApIfAPIIF &record, F CQvApIfAPIIF::*member, const char *name)
{
    record.*member = library.function<F>(name);
    return record.*member != nullptr;
}

// Binds the entries in their lookup order; false at the first missing
// required one.
bool BindAll(const port::Library &lib, CQvApIfAPIIF &r)
{
    using R = CQvApIfAPIIF;
    // The chain stops at the first missing entry, so the members after it are not looked up.
    // LoadModuleDll drops such a record without calling any of its entries.
    const bool required =
        Bind(lib, r, &R::ApIfCreate, "ApIfCreate") && Bind(lib, r, &R::ApIfExit, "ApIfExit") &&
        Bind(lib, r, &R::ApIfBindModule, "ApIfBindModule") &&
        Bind(lib, r, &R::ApIfGetWindowInfo, "ApIfGetWindowInfo") &&
        Bind(lib, r, &R::ApIfFocusJump, "ApIfFocusJump") &&
        Bind(lib, r, &R::ApIfApplicationInfo, "ApIfApplicationInfo") &&
        Bind(lib, r, &R::ApIfGetModuleState, "ApIfGetModuleState") &&
        Bind(lib, r, &R::ApIfIsUsableFunction, "ApIfIsUsableFunction") &&
        Bind(lib, r, &R::ApIfUseFunction, "ApIfUseFunction") &&
        Bind(lib, r, &R::ApIfIsEnableFunction, "ApIfIsEnableFunction") &&
        Bind(lib, r, &R::ApIfRemoteControl, "ApIfRemoteControl") &&
        Bind(lib, r, &R::ApIfGetParameterCount, "ApIfGetParameterCount") &&
        Bind(lib, r, &R::ApIfGetParameterID, "ApIfGetParameterID") &&
        Bind(lib, r, &R::ApIfGetParameterInfo, "ApIfGetParameterInfo") &&
        Bind(lib, r, &R::ApIfGetParameterValue, "ApIfGetParameterValue") &&
        Bind(lib, r, &R::ApIfSetParameterValue, "ApIfSetParameterValue") &&
        Bind(lib, r, &R::ApIfUpdateParameterValue, "ApIfUpdateParameterValue") &&
        Bind(lib, r, &R::ApIfChangeParameter, "ApIfChangeParameter") &&
        Bind(lib, r, &R::ApIfGetFileDataTypeCount, "ApIfGetFileDataTypeCount") &&
        Bind(lib, r, &R::ApIfGetFileDataTypeInfo, "ApIfGetFileDataTypeInfo") &&
        Bind(lib, r, &R::ApIfFileSave, "ApIfFileSave") && Bind(lib, r, &R::ApIfFileOpen, "ApIfFileOpen") &&
        Bind(lib, r, &R::ApIfGetPrintTypeCount, "ApIfGetPrintTypeCount") &&
        Bind(lib, r, &R::ApIfGetPrintTypeInfo, "ApIfGetPrintTypeInfo") &&
        Bind(lib, r, &R::ApIfPrint, "ApIfPrint") &&
        Bind(lib, r, &R::ApIfSetParameterValueList, "ApIfSetParameterValueList") &&
        Bind(lib, r, &R::ApIfUpdateParameterValueList, "ApIfUpdateParameterValueList") &&
        Bind(lib, r, &R::ApIfNotifyActiveState, "ApIfNotifyActiveState") &&
        Bind(lib, r, &R::ApIfPreTranslateMessage, "ApIfPreTranslateMessage");
    if (!required)
        return false;
    // These four may be missing. Their results are ignored and the members stay null, so whoever
    // calls them has to test first.
    Bind(lib, r, &R::ApIfReqExeDem, "ApIfReqExeDem");
    Bind(lib, r, &R::ApIfNotifyCompositionChange, "ApIfNotifyCompositionChange");
    Bind(lib, r, &R::ApIfNotifyStartupFinished, "ApIfNotifyStartupFinished");
    Bind(lib, r, &R::ApIfGetModuleCurrentTime, "ApIfGetModuleCurrentTime");
    return true;
}

} // namespace

// Guards the step from a database text to a file in the plug-in folder: "a.dll" passes, while
// "sub/a.dll", "..\a.dll" and "C:a.dll" are refused.
bool QvIsPlainLibraryName(const std::string &name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // No folder (either separator) and no drive or stream part.
    return name.find_first_of("\\/:") == std::string::npos;
}

namespace
{

std::string PluginPath(const std::string &name)
{
    // The name is appended as it is, so it has to pass QvIsPlainLibraryName beforehand.
    return "ModuleAppDll\\" + name;
}

bool PluginFileExists(const std::string &name)
{
    // The overload with an error code answers false for an unreadable path instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(port::Library::fileFor(PluginPath(name)), error);
}

} // namespace

// Releases the library only and does not call ApIfExit. A plug-in that was created has to be ended
// by ExitAppModuleMng before its record is destroyed.
CQvApIfAPIIF::~CQvApIfAPIIF()
{
    if (m_hModule != nullptr)
        Unload();
}

void CQvApIfAPIIF::Unload()
{
    // Closes the library and then clears both members together, since m_hModule points at the
    // object that m_library owns. A null m_hModule marks the record as ended, and a second call
    // does nothing.
    if (m_library)
        m_library->close();
    m_library.reset();
    m_hModule = nullptr;
}

CQvApAppModuleMng::CQvApAppModuleMng(IQvApAppModuleHost *host) : m_host(host) {}

CQvApAppModuleMng::~CQvApAppModuleMng()
{
    // Plug-ins still loaded are ended before their code goes away.
    if (!m_aAppModuleIF.empty())
        ExitAppModuleMng();
}

void CQvApAppModuleMng::Note(const std::string &line)
{
    if (m_progress)
        m_progress(line);
}

// True while the panel is locked or the host is under remote control, when nobody may be there to
// answer a box. Without a host it is false.
bool CQvApAppModuleMng::Quiet() const
{
    return m_host != nullptr && (m_host->IsPanelLock() || m_host->IsRemote());
}

void CQvApAppModuleMng::ShowError(const std::string &text, const std::string &caption)
{
    port::messageBox(m_hMainWnd, text, caption, MB_OK | MB_ICONERROR);
}

// Returns 1 with the new record at the end of m_aAppModuleIF, which ServeChannel relies on to
// compute its index. Every failure returns 0 and leaves the list as it was.
int CQvApAppModuleMng::LoadModuleDll(const std::string &name)
{
    CQvLog *log = CQvLog::GetInstance();
    if (!QvIsPlainLibraryName(name)) {
        // The version database names a file of ModuleAppDll\, nothing else.
        log->OperationLog(("AppDLL [ " + name + " ] refused: not a plain file name in ModuleAppDll").c_str(),
                          __FILE__, __LINE__);
        log->OperationLog(Format(kFormatNotLoaded, name).c_str(), __FILE__, __LINE__);
        return 0;
    }
    std::string error;
    // A plug-in's windows leave pointers into its code and constant data in
    // Qt's process-wide caches (the family names of their fonts in the font
    // cache, their meta-types' records in the type registry), which no
    // unload clears: unmapping it would leave those dangling for the next
    // look-up (the windows built after a reconnect). So it stays mapped
    // until the process ends; its unload ends its application and lets go
    // of the handle, and the next load binds the same code again.
    std::optional<port::Library> library =
        port::Library::open(PluginPath(name), &error, port::Library::Residence::UntilExit);
    if (!library) {
        log->OperationLog(Format(kFormatNotLoaded, name).c_str(), __FILE__, __LINE__);
        return 0;
    }
    auto record = std::make_unique<CQvApIfAPIIF>();
    record->m_library = std::make_unique<port::Library>(std::move(*library));
    // The handle is the address of the library object on the heap, so it stays valid when the
    // record is moved into the list.
    record->m_hModule = record->m_library.get();
    record->m_name = name;
    // All required entries must be present before the first of them is called.
    if (!BindAll(*record->m_library, *record)) {
        log->OperationLog(Format(kFormatNotLoaded, name).c_str(), __FILE__, __LINE__);
        record->Unload();
        return 0;
    }
    // The option carries the main window handle.
    const auto option = reinterpret_cast<uintptr_t>(m_hMainWnd);
    const int32_t created = record->ApIfCreate(option);
    // Any nonzero answer is a refusal. The application then does not exist, so the library is
    // released without ApIfExit.
    if (created != 0) {
        log->OperationLog(
            ("AppDLL [ " + name + " ] refused to create its application (" + std::to_string(created) + ")")
                .c_str(),
            __FILE__, __LINE__);
        record->Unload();
        return 0;
    }
    // Added only after a successful create, so the list holds just those plug-ins for which
    // ApIfExit is due.
    m_aAppModuleIF.push_back(std::move(record));
    log->OperationLog(Format(kFormatLoaded, name).c_str(), __FILE__, __LINE__);
    return 1;
}

int CQvApAppModuleMng::OnConnect(HWND window)
{
    // Has to be set before Load, because BindModules passes this window to the plug-ins.
    m_hConnectWnd = window;
    const int result = Load();
    // The connection counts only when the whole load succeeded. After a failure, plug-ins that
    // were already loaded stay in the list until OnDisconnect or the destructor ends them.
    if (result == 0)
        m_bConnected = 1;
    return result;
}

// Stops at the first unit with a problem and returns the abort code; 0 lets the load go on. Load
// has already made sure that there is a host.
int CQvApAppModuleMng::CheckUnits(const QVCOMPOSITEINFO *composition)
{
    const int32_t units = Clamp(composition->nUnitCount, kMaxUnits);
    for (int32_t u = 0; u < units; ++u) {
        const QVUNITINF *unit = composition->aUnitInfo[u];
        if (unit == nullptr)
            continue;
        // Shown whatever the remote state: the application ends after them.
        if (m_host->GetFXStartCondition(unit->hUnit) == 1) {
            ShowError(kTextBackupBoot, kCaptionUnitCheck);
            return QVSUBMNG_CONNECT_ABORT;
        }
        if (m_host->IsPLDSubFlashVersionConflict(unit->hUnit) != 0) {
            ShowError(kTextSubFlashOld, kCaptionUnitCheck);
            return QVSUBMNG_CONNECT_ABORT;
        }
    }
    return 0;
}

// Finds the library for one channel, loads it if this walk has not done so yet, and registers the
// channel. A channel that fails on the way is left out and the walk goes on, so one bad module
// does not stop the others.
void CQvApAppModuleMng::ServeChannel(HQVCHANNEL channel, const QVMODULEINFO *module,
                                     std::map<std::string, int> &loaded)
{
    std::string name;
    if (module != nullptr) {
        // The module name field need not hold its terminator.
        const std::string moduleName(module->szModuleName,
                                     strnlen(module->szModuleName, sizeof module->szModuleName));
        if (const char *text = VDbGetVerText(moduleName.c_str(), "INFO", 1))
            name = text;
    }
    // Reached without module information, without a database entry or with an empty entry.
    if (name.empty()) {
        CQvLog::GetInstance()->DebugLog(kTextDllMissing, __FILE__, __LINE__);
        // Without a single row in the version table no module is served;
        // the start named the table, a box per channel would blame the
        // modules.
        if (!Quiet() && !m_versionTableEmpty)
            ShowError(kTextUnsupportedModule, kCaptionError);
        return;
    }
    // A name that is refused takes the failed-load path in LoadModuleDll.
    if (QvIsPlainLibraryName(name) && !PluginFileExists(name)) {
        if (!Quiet())
            ShowError(kTextDllMissing, kCaptionError);
        return;
    }
    // Maps a library name to its place in m_aAppModuleIF, so channels with the same library share
    // one record: two channels naming "a.dll" load it once and both get index 0 if it came first.
    // A failed load is not remembered, so the next channel with that name tries again.
    auto it = loaded.find(name);
    if (it == loaded.end()) {
        if (LoadModuleDll(name) == 0) {
            CQvLog::GetInstance()->DebugLog(kTextLoadFailed, __FILE__, __LINE__);
            return;
        }
        it = loaded.emplace(name, static_cast<int>(m_aAppModuleIF.size() - 1)).first;
    }
    // The index, the channel list and the record's own channels are updated together.
    // GetAppModuleIF needs the first, the walks over channels the second and BindModules the
    // third.
    m_aIndex_Channel[channel] = it->second;
    m_aChannel.push_back(channel);
    m_aAppModuleIF[static_cast<std::size_t>(it->second)]->m_channels.push_back(channel);
}

// Visits units, slots and channels in composition order, which thereby becomes the order of
// m_aChannel and decides which channel is shown first. Null entries are skipped and do not end a
// loop.
void CQvApAppModuleMng::WalkChannels(const QVCOMPOSITEINFO *composition)
{
    std::map<std::string, int> loaded;
    const int32_t units = Clamp(composition->nUnitCount, kMaxUnits);
    for (int32_t u = 0; u < units; ++u) {
        const QVUNITINF *unit = composition->aUnitInfo[u];
        if (unit == nullptr)
            continue;
        const int32_t slots = Clamp(unit->nSlotCount, kMaxSlots);
        for (int32_t s = 0; s < slots; ++s) {
            const QVSLOTINFO *slot = unit->aSlotInfo[s];
            if (slot == nullptr)
                continue;
            const int32_t channels = Clamp(slot->nChannelCount, kMaxChannels);
            for (int32_t c = 0; c < channels; ++c) {
                const QVCHANNELINFO *channel = slot->aChannelInfo[c];
                if (channel == nullptr)
                    continue;
                ServeChannel(channel->hChannel, channel->lpModuleInfo, loaded);
            }
        }
    }
}

// Each plug-in gets all its channels in a single call, which is why this runs after the complete
// walk and not channel by channel.
int CQvApAppModuleMng::BindModules()
{
    for (const auto &record : m_aAppModuleIF) {
        if (record->m_channels.empty())
            continue;
        const int32_t result = record->ApIfBindModule(
            m_hConnectWnd, static_cast<int32_t>(record->m_channels.size()), record->m_channels.data());
        // The first refusal ends the connection attempt; plug-ins later in the list are not bound.
        if (result != 0) {
            CQvLog::GetInstance()->DebugLog(kTextBindFailed, __FILE__, __LINE__);
            return QVSUBMNG_CONNECT_BIND_FAILED;
        }
        for (HQVCHANNEL channel : record->m_channels) {
            // The windows are asked for after the bind and hidden at once. A channel without
            // window information is passed over.
            const QVWINDOWINFO *info = record->ApIfGetWindowInfo(channel);
            if (info != nullptr && info->hWindow != nullptr && m_host != nullptr)
                m_host->HideWindow(info->hWindow);
        }
    }
    return 0;
}

// A missing host or composition returns 0, so OnConnect treats it as a successful connection
// without channels. The unit check comes first because its abort must happen before any library is
// loaded.
int CQvApAppModuleMng::Load()
{
    if (m_host == nullptr)
        return 0;
    const QVCOMPOSITEINFO *composition = m_host->GetCompositionInfo();
    if (composition == nullptr)
        return 0;
    if (const int check = CheckUnits(composition); check != 0)
        return check;
    m_host->CheckFirmwareVersions();
    // Fetched again so that the walk uses what the host holds after the firmware check and not the
    // earlier pointer.
    composition = m_host->GetCompositionInfo();
    if (composition == nullptr)
        return 0;
    WalkChannels(composition);
    return BindModules();
}

// Ends each application and releases its library, but keeps the records in the list. A record
// whose handle is already null is skipped, so a repeated call ends nothing twice.
int CQvApAppModuleMng::ExitAppModuleMng()
{
    for (const auto &record : m_aAppModuleIF) {
        if (record->m_hModule == nullptr)
            continue;
        // The name is copied before ApIfExit because it belongs to the plug-in and is still needed
        // for the note that follows.
        std::string application;
        if (record->ApIfApplicationInfo != nullptr) {
            const QVAPPINFO *info = record->ApIfApplicationInfo();
            if (info != nullptr && info->lpszApplicationName != nullptr)
                application = info->lpszApplicationName;
        }
        Note("ApIfExit() running...[Module:" + application + "]");
        if (record->ApIfExit != nullptr)
            record->ApIfExit();
        Note("FreeLibrary() running...[Module:" + application + "]");
        record->Unload();
    }
    return 0;
}

int CQvApAppModuleMng::OnDisconnect()
{
    Note("CQvApAppModuleMng::OnDisconnect() running...");
    // Cleared before the plug-ins end, so UpdateCommandStates and NotifyActiveChannel return early
    // and do not call into them meanwhile.
    m_bConnected = 0;
    Note("CQvApAppModuleMng::ExitAppModuleMng() running...");
    // Must come before the list is cleared: destroying a record releases the library without
    // calling ApIfExit.
    ExitAppModuleMng();
    Note("m_aAppModuleIF.RemoveAll() running...");
    m_aAppModuleIF.clear();
    Note("m_aChannel.RemoveAll() running...");
    m_aChannel.clear();
    Note("m_aIndex_Channel.RemoveAll() running...");
    m_aIndex_Channel.clear();
    Note("m_mapPairChannel.clear() running...");
    m_mapPairChannel.clear();
    Note("CQvApAppModuleMng::OnDisconnect() finished.");
    return 0;
}

// The single way from a channel to its plug-in. Null covers an unknown channel as well as an index
// outside the record list, and the wrappers below build their neutral answers on it.
CQvApIfAPIIF *CQvApAppModuleMng::GetAppModuleIF(HQVCHANNEL channel) const
{
    const auto it = m_aIndex_Channel.find(channel);
    if (it == m_aIndex_Channel.end() || it->second < 0 ||
        static_cast<std::size_t>(it->second) >= m_aAppModuleIF.size())
        return nullptr;
    return m_aAppModuleIF[static_cast<std::size_t>(it->second)].get();
}

HINSTANCE CQvApAppModuleMng::GetAppDllHandle(HQVCHANNEL channel) const
{
    const CQvApIfAPIIF *record = GetAppModuleIF(channel);
    return record != nullptr ? record->m_hModule : nullptr;
}

namespace
{

// The commands this manager owns.
constexpr std::size_t kAppModuleCommandCount = 28;

// The state of a channel that no plug-in serves.
QVMODULESTATE g_defaultModuleState{1, 0, 0, 0, 0};

} // namespace

int CQvApAppModuleMng::OnCreate(uint32_t)
{
    m_temporaryHandles.clear();
    QVCOMMANDDEF records[kAppModuleCommandCount];
    const std::size_t count =
        QvCommandRecordsOf(QvCommandOwner::AppModuleMng, records, kAppModuleCommandCount);
    // The returned count is capped at the size of the array: 30 would be passed on as 28, 20 stays
    // 20.
    SetCommandTable(records, count < kAppModuleCommandCount ? count : kAppModuleCommandCount);
    return 0;
}

int CQvApAppModuleMng::OnExit()
{
    // Temporary handles are addresses of these blocks, so any still held by a caller end here.
    m_temporaryHandles.clear();
    FreeCommandIcons();
    SetCommandTable(nullptr, 0);
    return 0;
}

void CQvApAppModuleMng::Initialize()
{
    // Emptying the pair first makes the first channel the active one. With channels A and B
    // already visible, setting them again directly would find A visible before and hand the
    // activity to B.
    SetVisibleChannel(nullptr, nullptr);
    SetVisibleChannel(m_aChannel.size() > 0 ? m_aChannel[0] : nullptr,
                      m_aChannel.size() > 1 ? m_aChannel[1] : nullptr);
}

// The count is required; a null pointer for it gives null. The result points into m_aChannel and
// holds only until that list changes. With no channels the count is 0 and the result null.
const HQVCHANNEL *CQvApAppModuleMng::GetChannelList(int32_t *count) const
{
    if (count == nullptr)
        return nullptr;
    *count = static_cast<int32_t>(m_aChannel.size());
    return m_aChannel.empty() ? nullptr : m_aChannel.data();
}

int CQvApAppModuleMng::IsModuleChannel(HQVCHANNEL channel) const
{
    for (HQVCHANNEL known : m_aChannel)
        if (known == channel)
            return 1;
    return 0;
}

// Without partners it returns null and leaves the count untouched, so a caller has to test the
// pointer first. Here the count may be omitted.
const HQVCHANNEL *CQvApAppModuleMng::GetPairChannel(HQVCHANNEL channel, int32_t *count) const
{
    const auto it = m_mapPairChannel.find(channel);
    if (it == m_mapPairChannel.end() || it->second.empty())
        return nullptr;
    if (count != nullptr)
        *count = static_cast<int32_t>(it->second.size());
    return it->second.data();
}

// The address of a one-byte heap block serves as the handle, so it differs from every other handle
// still held. If memory runs out, the result is null.
HQVCHANNEL CQvApAppModuleMng::GetTemporaryChannelHandle()
{
    auto block = std::unique_ptr<uint8_t>(new (std::nothrow) uint8_t(0));
    if (!block)
        return nullptr;
    auto *handle = reinterpret_cast<HQVCHANNEL>(block.get());
    m_temporaryHandles.push_back(std::move(block));
    return handle;
}

// Compares addresses only and never reads through the handle. An unknown or null handle changes
// nothing.
void CQvApAppModuleMng::FreeTemporaryChannelHandle(HQVCHANNEL handle)
{
    for (auto it = m_temporaryHandles.begin(); it != m_temporaryHandles.end(); ++it) {
        if (reinterpret_cast<HQVCHANNEL>(it->get()) == handle) {
            m_temporaryHandles.erase(it);
            return;
        }
    }
}

void CQvApAppModuleMng::NotifyActiveState(HQVCHANNEL channel, int32_t active) const
{
    const CQvApIfAPIIF *record = GetAppModuleIF(channel);
    if (record != nullptr && record->ApIfNotifyActiveState != nullptr)
        record->ApIfNotifyActiveState(channel, active);
}

// Both channels are checked before anything changes, so a refusal with 0 leaves the old pair in
// place. Null is accepted for either and empties that slot.
int CQvApAppModuleMng::SetVisibleChannel(HQVCHANNEL first, HQVCHANNEL second)
{
    if (first != nullptr && m_aIndex_Channel.count(first) == 0)
        return 0;
    if (second != nullptr && m_aIndex_Channel.count(second) == 0)
        return 0;
    const HQVCHANNEL previousFirst = m_hVisibleFirst.load();
    const HQVCHANNEL previousSecond = m_hVisibleSecond.load();
    // A first channel that was already visible hands the activity on.
    const HQVCHANNEL active =
        first != nullptr && first != previousFirst && first != previousSecond ? first : second;
    // Stored before the plug-ins are told, so one that asks for the visible pair during its
    // notification gets the new one.
    m_hVisibleFirst = first;
    m_hVisibleSecond = second;
    // The inactive channel is told before the active one. With A and B visible, a call with A and
    // C makes C active: A gets 0, then C gets 1, and B, which left the pair, gets nothing. With A
    // alone again, no channel is active and no plug-in is told.
    if (active != nullptr) {
        if (first != nullptr && first != active)
            NotifyActiveState(first, 0);
        if (second != nullptr && second != active)
            NotifyActiveState(second, 0);
        NotifyActiveState(active, 1);
    }
    // Raised on every accepted call, also with a null channel when none became active.
    if (m_events != nullptr)
        m_events->RaiseEvent(QVEVENT_ACTIVE_CHANNEL, active);
    return 1;
}

// Either pointer may be null when the caller wants just one of the two.
void CQvApAppModuleMng::GetVisibleChannel(HQVCHANNEL *first, HQVCHANNEL *second) const
{
    if (first != nullptr)
        *first = m_hVisibleFirst.load();
    if (second != nullptr)
        *second = m_hVisibleSecond.load();
}

// Moves the activity within the visible pair without changing the pair or raising an event. A
// channel that is in neither slot is ignored.
void CQvApAppModuleMng::NotifyActiveChannel(HQVCHANNEL channel)
{
    if (m_bConnected == 0 || channel == nullptr)
        return;
    const HQVCHANNEL first = m_hVisibleFirst.load();
    const HQVCHANNEL second = m_hVisibleSecond.load();
    if (channel == first) {
        NotifyActiveState(first, 1);
        if (second != nullptr && second != first)
            NotifyActiveState(second, 0);
    } else if (channel == second) {
        NotifyActiveState(second, 1);
        if (first != nullptr && first != second)
            NotifyActiveState(first, 0);
    }
}

QVWINDOWINFO *CQvApAppModuleMng::GetWindowInfo(HQVCHANNEL channel) const
{
    const CQvApIfAPIIF *record = GetAppModuleIF(channel);
    return record != nullptr && record->ApIfGetWindowInfo != nullptr ? record->ApIfGetWindowInfo(channel)
                                                                     : nullptr;
}

// A channel outside the list gets the shared default state. For a listed one the plug-in's answer
// is passed on and null is possible, so callers such as FindStartTime test for it.
QVMODULESTATE *CQvApAppModuleMng::GetModuleState(HQVCHANNEL channel) const
{
    if (IsModuleChannel(channel) == 0) {
        // Handed out writable to C callers; whatever they did, it is reset.
        g_defaultModuleState = QVMODULESTATE{1, 0, 0, 0, 0};
        return &g_defaultModuleState;
    }
    const CQvApIfAPIIF *record = GetAppModuleIF(channel);
    return record != nullptr && record->ApIfGetModuleState != nullptr ? record->ApIfGetModuleState(channel)
                                                                      : nullptr;
}

// 0 stands for a missing plug-in as well as for a function it cannot run, so callers need only
// this one test before UseFunction.
int32_t CQvApAppModuleMng::IsUsableFunction(HQVCHANNEL channel, uint32_t code) const
{
    const CQvApIfAPIIF *record = GetAppModuleIF(channel);
    return record != nullptr && record->ApIfIsUsableFunction != nullptr
               ? record->ApIfIsUsableFunction(channel, code)
               : 0;
}

// The parameter and the plug-in's answer pass through unchanged. A channel without a plug-in also
// gives 0, so the result alone does not show that a function ran.
int32_t CQvApAppModuleMng::UseFunction(HQVCHANNEL channel, uint32_t code, void *param, uint32_t value) const
{
    const CQvApIfAPIIF *record = GetAppModuleIF(channel);
    return record != nullptr && record->ApIfUseFunction != nullptr
               ? record->ApIfUseFunction(channel, code, param, value)
               : 0;
}

int32_t CQvApAppModuleMng::IsEnableFunction(HQVCHANNEL channel, uint32_t code) const
{
    const CQvApIfAPIIF *record = GetAppModuleIF(channel);
    return record != nullptr && record->ApIfIsEnableFunction != nullptr
               ? record->ApIfIsEnableFunction(channel, code)
               : 0;
}

// Offers the message to the plug-ins in load order. The first nonzero answer is returned at once
// and the rest do not see the message.
int32_t CQvApAppModuleMng::PreTranslateMessage(MSG *message) const
{
    for (const auto &record : m_aAppModuleIF) {
        // A record keeps its entry pointers after Unload, so the handle has to be tested as well.
        if (record->m_hModule == nullptr || record->ApIfPreTranslateMessage == nullptr)
            continue;
        if (const int32_t result = record->ApIfPreTranslateMessage(message); result != 0)
            return result;
    }
    return 0;
}

// An ID of 0 matches anything, and the first match in composition order wins: unit 2 with slot 0
// and channel 0 gives the first channel of the unit whose ID is 2. IDs are compared with the
// records' own fields, not with array positions.
HQVCHANNEL CQvApAppModuleMng::FindChannel(int moduleOnly, uint32_t unitId, uint32_t slotId,
                                          uint32_t channelId) const
{
    const QVCOMPOSITEINFO *composition = m_host != nullptr ? m_host->GetCompositionInfo() : nullptr;
    if (composition == nullptr)
        return nullptr;
    const int32_t units = Clamp(composition->nUnitCount, kMaxUnits);
    for (int32_t u = 0; u < units; ++u) {
        const QVUNITINF *unit = composition->aUnitInfo[u];
        if (unit == nullptr || (unitId != 0 && unit->dwUnitID != unitId))
            continue;
        const int32_t slots = Clamp(unit->nSlotCount, kMaxSlots);
        for (int32_t s = 0; s < slots; ++s) {
            const QVSLOTINFO *slot = unit->aSlotInfo[s];
            if (slot == nullptr || (slotId != 0 && slot->dwSlotID != slotId))
                continue;
            const int32_t channels = Clamp(slot->nChannelCount, kMaxChannels);
            for (int32_t c = 0; c < channels; ++c) {
                const QVCHANNELINFO *channel = slot->aChannelInfo[c];
                if (channel == nullptr || (channelId != 0 && channel->dwChannelID != channelId))
                    continue;
                // With moduleOnly set, channels that no plug-in serves are passed over and the
                // search goes on to the next match.
                if (moduleOnly != 0 && IsModuleChannel(channel->hChannel) == 0)
                    continue;
                return channel->hChannel;
            }
        }
    }
    return nullptr;
}
