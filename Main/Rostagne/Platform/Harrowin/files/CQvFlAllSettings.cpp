// The all-settings file: one index file (".CND") that records the
// composition, the names of the channel files and the sub-managers' setting
// blocks, and one settings file per bound channel, written and read by the
// channel's module application through the file channel.
#include "CQvApAppModuleMng.h"
#include "CQvFlFileMng.h"
#include "QvFlFileSteps.h"
#include "QvFlIndexFile.h"

#include "port/file.h"
#include "port/msgbox.h"
#include "port/paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{

constexpr std::size_t kTableSize = 16;
constexpr int32_t kMaxUnits = 4;
constexpr int32_t kMaxSlots = 16;
constexpr int kChannelFileAttempts = 10;

// The process-wide slot tables: the one built from the composition (saving,
// and the comparison when opening) and the one read from a file.
QvFlSlotTableEntry s_compositionTable[kTableSize];
QvFlSlotTableEntry s_fileTable[kTableSize];

const char *const kCaptionError = "Error";
const char *const kCaptionOpen = "Open";
const char *const kTextOpenFailed = "Error in opening file.";
const char *const kTextWrongType = "Error in opening file. Please check file type.";
const char *const kTextWrongVersion = "Invalid version.";
const char *const kTextUnitMismatch = "File unit mismatch.";
const char *const kTextApplicationMismatch = "Application mismatch.";
const char *const kTextFileError = "File error.";
const char *const kTextCompositionChanged = "Module composition has changed.";
const char *const kTextChannelFileMissing = "File open error.";
const char *const kLogInvalidFormat = "無効なファイル形式です";
const char *const kLogChannelSaveFailed = "アプリケーション用ファイルの保存に失敗しました [U%02dS%02dC%02d]";
const char *const kLogChannelLoadFailed =
    "アプリケーション用ファイルの読込みに失敗しました [U%02dS%02dC%02d]";

int32_t Clamp(int32_t count, int32_t limit)
{
    return std::clamp(count, 0, limit);
}

std::string Format(const char *format, int a, int b, int c)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// The path of the index file with its extension, its folder (with the
// separator) and its base name (no folder, no extension).
struct IndexPath {
    std::string path;
    std::string folder;
    std::string base;
};

IndexPath SplitIndexPath(const char *given)
{
    IndexPath p;
    p.path = given != nullptr ? given : "";
    const std::string extension = ".CND";
    if (p.path.size() < extension.size() ||
        !port::namesEqualNoCase(std::string_view(p.path).substr(p.path.size() - extension.size()), extension))
        p.path += extension;
    const std::size_t slash = p.path.find_last_of("\\/");
    p.folder = slash == std::string::npos ? std::string() : p.path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? p.path : p.path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    p.base = dot == std::string::npos ? name : name.substr(0, dot);
    return p;
}

// The message boxes of both operations are left out while the panel is
// locked (and so under remote control); the log lines are always written.
void Box(IQvFlFileHost *host, const std::string &text, const char *caption, UINT icon)
{
    if (!host->IsPanelLock() && !host->IsRemote())
        host->MessageBox(nullptr, text, caption, icon);
}

// Refuses the file being opened: the log line and the box; 216.
int32_t Refuse(IQvFlFileHost *host, const char *text)
{
    host->OperationLog(kLogInvalidFormat);
    Box(host, text, kCaptionOpen, MB_ICONERROR);
    return QVFL_NOT_ALL_SETTINGS;
}

const QVUNITINF *FirstUnit(const QVCOMPOSITEINFO *composition)
{
    if (composition == nullptr || composition->nUnitCount < 1)
        return nullptr;
    return composition->aUnitInfo[0];
}

// The module name of the main frame: the first unit with module information.
const QVMODULEINFO *MainFrameModule(const QVCOMPOSITEINFO *composition)
{
    const int32_t units = Clamp(composition->nUnitCount, kMaxUnits);
    for (int32_t u = 0; u < units; ++u) {
        const QVUNITINF *unit = composition->aUnitInfo[u];
        if (unit != nullptr && unit->lpModuleInfo != nullptr)
            return unit->lpModuleInfo;
    }
    return nullptr;
}

// The bound channel of a record of an entry: in unit 1, the slot that holds
// the entry's module in the first unit's slot list, the record's channel id.
// Null when there is none or no module application serves it.
HQVCHANNEL EntryChannel(IQvFlFileHost *host, const QvFlSlotTableEntry &entry, const QvFlChannelRecord &record)
{
    const QVUNITINF *unit = FirstUnit(host->GetCompositionInfo());
    if (unit == nullptr)
        return nullptr;
    const int32_t slots = Clamp(unit->nSlotCount, kMaxSlots);
    uint32_t slotId = 0;
    for (int32_t s = 0; s < slots && slotId == 0; ++s) {
        const QVSLOTINFO *slot = unit->aSlotInfo[s];
        if (slot != nullptr && slot->lpModuleInfo != nullptr &&
            static_cast<uint32_t>(slot->lpModuleInfo->lSlotNumber) == entry.slotNumber)
            slotId = static_cast<uint32_t>(s + 1);
    }
    if (slotId == 0)
        return nullptr;
    for (HQVCHANNEL channel : host->GetBoundChannels()) {
        const QVCHANNELINFO *info = host->GetChannelInfo(channel);
        const QVSLOTINFO *home = info != nullptr ? info->lpSlotInfo : nullptr;
        if (home != nullptr && home->lpUnitInfo != nullptr && home->lpUnitInfo->dwUnitID == 1 &&
            home->dwSlotID == slotId && info->dwChannelID == record.channelId)
            return host->GetChannelApp(channel) != nullptr ? channel : nullptr;
    }
    return nullptr;
}

// What a module application is handed for a channel file of the
// all-settings file.
QVFILEDATATYPEINFO ChannelFileType()
{
    QVFILEDATATYPEINFO type{};
    type.dwDataTypeID = QVFL_TYPE_ALL_SETTINGS;
    type.bBinaryFileType = TRUE;
    return type;
}

// Reads a text field of the header: the bytes that arrived, up to the first
// zero.
std::string ReadHeaderText(CQvFlFile &file, std::size_t width)
{
    std::vector<char> bytes(width + 1, 0);
    file.Read(bytes.data(), static_cast<unsigned>(width));
    return std::string(bytes.data());
}

// 1 for each slot number s (bit s - 1) that one table lacks or where the
// two entries differ.
uint32_t ChangeMask(const QvFlSlotTableEntry *fileTable, const QvFlSlotTableEntry *current, uint32_t count)
{
    auto find = [count](const QvFlSlotTableEntry *table, uint32_t slot) -> const QvFlSlotTableEntry * {
        for (uint32_t i = 0; i < count; ++i)
            if (table[i].slotNumber == slot)
                return &table[i];
        return nullptr;
    };
    uint32_t mask = 0;
    for (uint32_t s = 1; s <= kTableSize; ++s) {
        const QvFlSlotTableEntry *a = find(fileTable, s);
        const QvFlSlotTableEntry *b = find(current, s);
        if (a == nullptr || b == nullptr || !CQvFlFileMng::IsSameSlotEntry(*a, *b))
            mask |= 1u << (s - 1);
    }
    return mask;
}

bool MaskHas(uint32_t mask, uint32_t slotNumber)
{
    return slotNumber >= 1 && slotNumber <= kTableSize && (mask & (1u << (slotNumber - 1))) != 0;
}

void LogChannelFailure(IQvFlFileHost *host, const QvFlSlotTableEntry &entry, const QvFlChannelRecord &record,
                       int32_t code)
{
    const std::string line = Format(kLogChannelLoadFailed, 1, static_cast<int>(entry.slotNumber),
                                    static_cast<int>(record.channelId));
    host->DebugLog(line);
    host->OperationLog(line);
    char text[32];
    std::snprintf(text, sizeof text, "ErrorCode = %X", static_cast<unsigned>(code));
    host->OperationLog(text);
}

bool IsBusy(int32_t code)
{
    return code == QVFL_SHARING_VIOLATION || code == QVFL_LOCK_VIOLATION;
}

// Loads one channel file, trying again while another opener holds it. 0
// when the application took it; else the code that ended the attempts (the
// open's, or the application's after its last attempt).
int32_t LoadChannelFile(CQvFlFileMng &files, IQvFlFileHost *host, const std::string &full, HQVCHANNEL channel,
                        const QvFlSlotTableEntry &entry, const QvFlChannelRecord &record)
{
    CQvApIfAPIIF *owner = host->GetChannelApp(channel);
    int32_t code = 0;
    for (int attempt = 1; attempt <= kChannelFileAttempts; ++attempt) {
        const bool last = attempt == kChannelFileAttempts;
        void *handle = nullptr;
        code = files.BeginOpenFile(full.c_str(), &handle);
        if (code != 0 || handle == nullptr) {
            if (code == 0)
                code = QVFL_FAILED;
            LogChannelFailure(host, entry, record, code);
            if (code == QVFL_NOT_FOUND) {
                Box(host, kTextChannelFileMissing, kCaptionOpen, MB_ICONWARNING);
                return code;
            }
            if (!IsBusy(code) || last) {
                Box(host, kTextUnitMismatch, kCaptionOpen, MB_ICONWARNING);
                return code;
            }
            host->WaitRetry();
            continue;
        }
        QVFILEDATATYPEINFO type = ChannelFileType();
        code = owner->ApIfFileOpen != nullptr ? owner->ApIfFileOpen(channel, handle, record.fileName, &type)
                                              : QVFL_NO_ENTRY_POINT;
        files.EndFile(handle);
        if (code == 0)
            return 0;
        LogChannelFailure(host, entry, record, code);
        // Any other failure the application has reported itself.
        if (!IsBusy(code) || last)
            return code;
        host->WaitRetry();
    }
    return code;
}

// The channel files of the slots whose entries are unchanged, every one of
// them tried; the code of the first that was not restored, else 0.
int32_t LoadChannelFiles(CQvFlFileMng &files, IQvFlFileHost *host, const std::string &folder, uint32_t count,
                         uint32_t mask)
{
    int32_t firstFailure = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const QvFlSlotTableEntry &entry = s_fileTable[i];
        // Only slots the mask can speak for: unchanged ones, numbered 1 to 16.
        if (entry.slotNumber == 0 || entry.slotNumber > kTableSize || MaskHas(mask, entry.slotNumber))
            continue;
        for (uint32_t c = 0; c < entry.channelCount; ++c) {
            const QvFlChannelRecord &record = entry.channels[c];
            if (record.fileName[0] == '\0')
                continue;
            HQVCHANNEL channel = EntryChannel(host, entry, record);
            if (channel == nullptr)
                continue;
            const int32_t code =
                LoadChannelFile(files, host, folder + record.fileName, channel, entry, record);
            if (firstFailure == 0)
                firstFailure = code;
        }
    }
    return firstFailure;
}

} // namespace

const QVFILEDATATYPEINFO &CQvFlFileMng::AllSettingsTypeInfo()
{
    static const QVFILEDATATYPEINFO info = {
        QVFL_TYPE_ALL_SETTINGS, "ALL", TRUE, FALSE, FALSE, "CND", nullptr, nullptr, TRUE, TRUE, TRUE};
    return info;
}

bool CQvFlFileMng::IsSameSlotEntry(const QvFlSlotTableEntry &a, const QvFlSlotTableEntry &b)
{
    static_assert(sizeof(QvFlChannelRecord) == 304, "a channel record is compared as its 304 bytes");
    static_assert(sizeof(QvFlExtraRecord) == 68, "an extra record is compared as its 68 bytes");
    return a.slotNumber == b.slotNumber && a.extraCount == b.extraCount &&
           std::memcmp(a.channels, b.channels, sizeof a.channels) == 0 &&
           std::memcmp(a.extras, b.extras, sizeof a.extras) == 0;
}

uint32_t CQvFlFileMng::BuildCompositionTable(const std::string &baseName, QvFlSlotTableEntry *table) const
{
    std::memset(table, 0, kTableSize * sizeof(QvFlSlotTableEntry));
    const QVUNITINF *unit = m_host != nullptr ? FirstUnit(m_host->GetCompositionInfo()) : nullptr;
    if (unit == nullptr)
        return 0;
    const int32_t slots = Clamp(unit->nSlotCount, kMaxSlots);
    uint32_t result = 0;
    for (int32_t s = 0; s < slots; ++s)
        if (unit->aSlotInfo[s] != nullptr)
            ++result;

    const std::vector<HQVCHANNEL> bound = m_host->GetBoundChannels();
    std::size_t filled = 0;
    for (int32_t s = 0; s < slots; ++s) {
        const QVSLOTINFO *slot = unit->aSlotInfo[s];
        if (slot == nullptr || slot->lpModuleInfo == nullptr)
            continue;
        QvFlSlotTableEntry &entry = table[filled++];
        entry.slotNumber = static_cast<uint32_t>(slot->lpModuleInfo->lSlotNumber);
        for (HQVCHANNEL channel : bound) {
            if (entry.channelCount == qvfl::kMaxChannelRecords)
                break;
            const QVCHANNELINFO *info = m_host->GetChannelInfo(channel);
            const QVSLOTINFO *home = info != nullptr ? info->lpSlotInfo : nullptr;
            if (home == nullptr || home->lpUnitInfo == nullptr || home->lpUnitInfo->dwUnitID != 1 ||
                home->lpModuleInfo == nullptr ||
                static_cast<uint32_t>(home->lpModuleInfo->lSlotNumber) != entry.slotNumber)
                continue;
            CQvApIfAPIIF *owner = m_host->GetChannelApp(channel);
            if (entry.channelCount == 0 && owner != nullptr && owner->ApIfApplicationInfo != nullptr) {
                const QVAPPINFO *app = owner->ApIfApplicationInfo();
                entry.applicationId = app != nullptr ? app->dwApplicationID : 0;
            }
            QvFlChannelRecord &record = entry.channels[entry.channelCount++];
            record.slotId = home->dwSlotID;
            record.channelId = info->dwChannelID;
            const QVMODULEINFO *module =
                info->lpModuleInfo != nullptr ? info->lpModuleInfo : home->lpModuleInfo;
            std::memcpy(record.moduleName, module->szModuleName, sizeof record.moduleName);
            for (const QVOPTIONINFO &option : module->aOptionInfo)
                if (option.nOptionNumber != 0 && record.optionCount < qvfl::kMaxOptionIds)
                    record.optionIds[record.optionCount++] = option.nOptionNumber;
            // A module application without a settings type has no channel
            // file: its record keeps an empty name.
            const QVFILEDATATYPEINFO *type = FindDataType(channel, QVFL_TYPE_MODULE_SETTINGS);
            if (type != nullptr && type->lpszBinaryFileExtension != nullptr) {
                // The channel id last, so that the channels of one module
                // do not write the same file (the first channel's name is
                // <slot>0101 as ever; the loader takes the recorded name).
                char name[sizeof record.fileName + 64];
                std::snprintf(name, sizeof name, "%s_U%02d%02d%02d.%s", baseName.c_str(),
                              static_cast<int>(entry.slotNumber), 1, static_cast<int>(record.channelId),
                              type->lpszBinaryFileExtension);
                // Cut to the field, which keeps its terminating zero.
                std::memcpy(record.fileName, name, std::min(std::strlen(name), sizeof record.fileName - 1));
            }
        }
    }
    return result;
}

int32_t CQvFlFileMng::SaveAllFile(const char *path)
{
    if (m_host == nullptr)
        return QVFL_FAILED;
    CQvFlWaitCursor wait(m_host);
    const QVCOMPOSITEINFO *composition = m_host->GetCompositionInfo();
    if (composition == nullptr)
        return QVFL_FAILED;
    if (path == nullptr)
        return QVFL_NULL_ARGUMENT;
    const QVMODULEINFO *mainFrame = MainFrameModule(composition);
    if (mainFrame == nullptr)
        return QVFL_NOT_DONE;

    // The set is replaced as a whole: every file of the new set is written
    // under its replacement name, and only once all of them are complete do
    // they take their places, the index last. Until then the old set stays
    // as it was; a failure (or an end of the program in the middle) leaves it.
    const IndexPath index = SplitIndexPath(path);
    const std::string indexNative = port::nativePath(index.path);
    std::vector<std::string> written; // native paths of the finished channel files
    const auto discardAll = [&] {
        for (const std::string &channelFile : written)
            port::discardReplacement(channelFile);
        port::discardReplacement(indexNative);
    };
    CQvFlFile file;
    int32_t code = file.OpenForWrite(port::replacementPath(index.path).c_str());
    if (code != 0) {
        Box(m_host, kTextOpenFailed, kCaptionError, MB_ICONERROR);
        return code;
    }

    const uint32_t count =
        std::min<uint32_t>(BuildCompositionTable(index.base, s_compositionTable), kTableSize);
    const std::size_t nameLength = strnlen(mainFrame->szModuleName, sizeof mainFrame->szModuleName);
    std::vector<uint8_t> bytes;
    qvfl::AppendIndexHeader(bytes, std::string(mainFrame->szModuleName, nameLength));
    qvfl::AppendU32(bytes, count);
    for (uint32_t i = 0; i < count; ++i)
        qvfl::AppendSlotEntry(bytes, s_compositionTable[i]);
    code = file.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
    if (code == 0) {
        m_host->ForEachSubManager([&](CQvSubMng &subManager) {
            code = subManager.SaveSetting(&file, 1, qvfl::kIndexVersionValue);
            return code == 0;
        });
    }
    const int32_t closed = file.Close();
    if (code == 0)
        code = closed;
    if (code != 0) {
        port::discardReplacement(indexNative);
        return code;
    }

    // The channel files. A failed one is logged; the first failure's code is
    // the result, and the old set stays.
    int32_t firstFailure = 0;
    bool openBoxShown = false;
    for (uint32_t i = 0; i < count; ++i) {
        const QvFlSlotTableEntry &entry = s_compositionTable[i];
        for (uint32_t c = 0; c < entry.channelCount; ++c) {
            const QvFlChannelRecord &record = entry.channels[c];
            if (record.fileName[0] == '\0')
                continue;
            HQVCHANNEL channel = EntryChannel(m_host, entry, record);
            if (channel == nullptr)
                continue;
            const std::string full = index.folder + record.fileName;
            void *handle = nullptr;
            int32_t result = BeginSaveFile(port::replacementPath(full).c_str(), &handle);
            if (result != 0 || handle == nullptr) {
                if (!openBoxShown)
                    Box(m_host, kTextOpenFailed, kCaptionError, MB_ICONERROR);
                openBoxShown = true;
                if (firstFailure == 0)
                    firstFailure = result != 0 ? result : QVFL_FAILED;
                continue;
            }
            CQvApIfAPIIF *owner = m_host->GetChannelApp(channel);
            QVFILEDATATYPEINFO type = ChannelFileType();
            result = owner->ApIfFileSave != nullptr
                         ? owner->ApIfFileSave(channel, handle, record.fileName, &type)
                         : QVFL_NO_ENTRY_POINT;
            const int32_t ended = EndFile(handle);
            if (result == 0)
                result = ended;
            if (result == 0)
                written.push_back(port::nativePath(full));
            if (result != 0) {
                port::discardReplacement(port::nativePath(full));
                m_host->DebugLog(Format(kLogChannelSaveFailed, 1, static_cast<int>(entry.slotNumber),
                                        static_cast<int>(record.channelId)));
                if (firstFailure == 0)
                    firstFailure = result;
            }
        }
    }
    if (firstFailure != 0) {
        discardAll();
        return firstFailure;
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
        const port::FileCause cause = port::commitReplacement(written[i]);
        if (cause != port::FileCause::None) {
            written.erase(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            discardAll();
            return CQvFlFile::ErrorCodeFromException(static_cast<int>(cause));
        }
    }
    return CQvFlFile::ErrorCodeFromException(static_cast<int>(port::commitReplacement(indexNative)));
}

int32_t CQvFlFileMng::OpenAllFile(const char *path)
{
    if (m_host == nullptr)
        return QVFL_NOT_DONE;
    CQvFlWaitCursor wait(m_host);
    if (m_host->GetCompositionInfo() == nullptr)
        return QVFL_NOT_DONE;
    if (path == nullptr)
        return QVFL_NULL_ARGUMENT;

    const IndexPath index = SplitIndexPath(path);
    std::memset(s_fileTable, 0, sizeof s_fileTable);
    const uint32_t count =
        std::min<uint32_t>(BuildCompositionTable(index.base, s_compositionTable), kTableSize);

    CQvFlFile file;
    int32_t code = file.OpenForRead(index.path.c_str());
    if (code != 0) {
        Box(m_host, kTextOpenFailed, kCaptionOpen, MB_ICONERROR);
        return code;
    }

    // Header: the company, the model (this system's, whatever main frame is
    // fitted), the file type and format, then the version.
    const struct {
        const char *text;
        std::size_t width;
    } fields[] = {{qvfl::kIndexCompany, qvfl::kIndexCompanySize},
                  {qvfl::kIndexModel, qvfl::kIndexModelSize},
                  {qvfl::kIndexFileType, qvfl::kIndexFileTypeSize},
                  {qvfl::kIndexFormat, qvfl::kIndexFormatSize}};
    for (const auto &field : fields)
        if (!port::namesEqualNoCase(ReadHeaderText(file, field.width), field.text))
            return Refuse(m_host, kTextWrongType);
    if (!port::namesEqualNoCase(ReadHeaderText(file, qvfl::kIndexVersionSize), qvfl::kIndexVersion)) {
        Box(m_host, kTextWrongVersion, kCaptionOpen, MB_ICONERROR);
        return QVFL_NOT_ALL_SETTINGS;
    }

    // The comment (not checked), the entry count and the entries, each
    // against the current entry at its position.
    auto read = [&file](void *buffer, unsigned length) { return file.Read(buffer, length); };
    auto readFailed = [this](int32_t failure) {
        return failure == QVFL_END_OF_FILE || failure == QVFL_NOT_ALL_SETTINGS
                   ? Refuse(m_host, kTextFileError)
                   : failure;
    };
    char comment[qvfl::kIndexCommentSize];
    code = file.Read(comment, sizeof comment);
    uint8_t countBytes[4] = {};
    if (code == 0)
        code = file.Read(countBytes, sizeof countBytes);
    if (code != 0)
        return readFailed(code);
    const uint32_t fileCount =
        static_cast<uint32_t>(countBytes[0]) | (static_cast<uint32_t>(countBytes[1]) << 8) |
        (static_cast<uint32_t>(countBytes[2]) << 16) | (static_cast<uint32_t>(countBytes[3]) << 24);
    if (fileCount != count)
        return Refuse(m_host, kTextUnitMismatch);
    for (uint32_t i = 0; i < count; ++i) {
        code = qvfl::ReadSlotEntry(read, s_fileTable[i]);
        if (code != 0)
            return readFailed(code);
        if (s_fileTable[i].slotNumber != s_compositionTable[i].slotNumber)
            return Refuse(m_host, kTextUnitMismatch);
        if (s_fileTable[i].applicationId != s_compositionTable[i].applicationId)
            return Refuse(m_host, kTextApplicationMismatch);
    }

    uint32_t mask = ChangeMask(s_fileTable, s_compositionTable, count);
    if (mask != 0) {
        std::string text = kTextCompositionChanged;
        bool listed = false;
        for (uint32_t i = 0; i < count; ++i) {
            if (MaskHas(mask, s_compositionTable[i].slotNumber)) {
                text += "\nUnit " + std::to_string(s_compositionTable[i].slotNumber);
                listed = true;
            }
        }
        if (listed)
            Box(m_host, text, kCaptionOpen, MB_ICONWARNING);
    }

    m_host->ForEachSubManager([&](CQvSubMng &subManager) {
        code = subManager.LoadSetting(&file, 1, qvfl::kIndexVersionValue, &mask);
        return code == 0;
    });
    if (code != 0)
        return code == QVFL_END_OF_FILE ? Refuse(m_host, kTextFileError) : code;
    file.Close();

    // A channel file that was not restored does not stop the others; the
    // first one's code is the result, as saving reports its channel files.
    return LoadChannelFiles(*this, m_host, index.folder, count, mask);
}
