// The channel's settings to the module, to and from settings files, and out
// as reports.
#include "framework/AppBase.h"
#include "framework/AppRemote.h"
#include "framework/AppScript.h"
#include "framework/Channel.h"
#include "framework/CommControl.h"
#include "framework/CommDef.h"
#include "framework/CommonParams.h"
#include "framework/CsvFile.h"
#include "framework/FolderUtil.h"
#include "framework/MeasControl.h"
#include "framework/MeasData.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include "ManagerCalls.h"

#include "port/paths.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace framework
{

namespace
{

// Size of the header in the file, in bytes. The last field starts at offset 80, which leaves 64
// bytes for it.
constexpr std::size_t kHeaderSize = 144;

// Ids whose list values other program versions numbered apart.
constexpr std::uint16_t kFirstLegacyListID = 3888;
// The range includes both ends, so it covers 3888, 3889 and 3890.
constexpr std::uint16_t kLastLegacyListID = 3890;

// Unknown records are dropped through a buffer of this size.
constexpr std::size_t kSkipChunk = 4096;

// Reads a fixed-width field up to its first zero. A field filled to its full width has no zero, so
// the width bounds the search.
std::string FieldText(const char *field, std::size_t width)
{
    return std::string(field, strnlen(field, width));
}

// The header's fields at their offsets, in file order.
template <class Header, class Move> void EachHeaderField(Header &h, Move &&move)
{
    move(0, h.FileID, sizeof h.FileID);
    move(16, h.CompanyName, sizeof h.CompanyName);
    move(32, h.ModelName, sizeof h.ModelName);
    move(48, h.FileType, sizeof h.FileType);
    move(64, h.FileFormat, sizeof h.FileFormat);
    move(72, h.Version, sizeof h.Version);
    move(80, h.Comment, sizeof h.Comment);
}

void WriteHeader(TStream &stream, const APP_SAVE_FILE_HEADER &header)
{
    // Starts as zeros, so bytes that no field covers are the same in every file.
    std::array<std::uint8_t, kHeaderSize> bytes{};
    EachHeaderField(header, [&](std::size_t offset, const char *field, std::size_t width) {
        std::memcpy(bytes.data() + offset, field, width);
    });
    stream.WriteBuffer(bytes.data(), bytes.size());
}

void ReadHeader(TStream &stream, APP_SAVE_FILE_HEADER &header)
{
    std::array<std::uint8_t, kHeaderSize> bytes{};
    stream.ReadBuffer(bytes.data(), bytes.size());
    EachHeaderField(header, [&](std::size_t offset, char *field, std::size_t width) {
        std::memcpy(field, bytes.data() + offset, width);
    });
}

// Lowest byte first, whatever the machine's own order: 3888, or 0x0F30, is written as 30 0F 00 00.
void WriteU32(TStream &stream, std::uint32_t value)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 24)};
    stream.WriteBuffer(bytes, sizeof bytes);
}

std::uint32_t ReadU32(TStream &stream)
{
    std::uint8_t bytes[4];
    stream.ReadBuffer(bytes, sizeof bytes);
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Reads and drops `size` bytes, a chunk at a time: a size the file does not
// hold ends in the stream's read error, never in a large allocation.
void SkipBytes(TStream &stream, std::uint32_t size)
{
    std::array<std::uint8_t, kSkipChunk> chunk;
    while (size > 0) {
        // A size of 10000 is read as 4096, 4096 and 1808 bytes.
        const std::size_t n = std::min<std::size_t>(size, chunk.size());
        stream.ReadBuffer(chunk.data(), n);
        size -= static_cast<std::uint32_t>(n);
    }
}

// The running byte sum of the manager's file stream.
TAmIfStream &ManagerStream(TStream &stream)
{
    // Saving and loading need the byte sum, which a plain TStream does not offer, so another kind
    // of stream is refused before anything is read or written.
    auto *file = dynamic_cast<TAmIfStream *>(&stream);
    if (file == nullptr)
        throw EStreamError("Stream does not keep a byte sum");
    return *file;
}

// The last component of a folder path, trailing separators not counted.
std::string LastComponent(std::string path)
{
    while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StampText()
{
    const TStampTime now = CurrentStampTime();
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", now.Year, now.Month, now.Day, now.Hour,
                  now.Minute, now.Second);
    return text;
}

// The operation-log lines of one group's parameters: the group's title as a
// comment (when it has one), then each parameter as the remote command that
// sets it (when the tree knows one).
void WriteOpelogLines(HQVCHANNEL channel, const TAppRemote &remote, TParamMgr &decodeParams,
                      std::uint32_t groupId, const std::vector<TParameter *> &params)
{
    // An empty list writes nothing, not even the group's title.
    if (params.empty() || AmIfNotifyOpelogCommand == nullptr)
        return;
    std::string title;
    SetIDTitle(groupId, title);
    if (!title.empty()) {
        AmIfNotifyOpelogCommand(channel, "");
        if (AmIfWriteOpelogComment != nullptr)
            AmIfWriteOpelogComment(title.c_str(), 0);
    }
    for (const TParameter *p : params) {
        const std::string text = remote.Decode(rtSetting, p->ID(), decodeParams);
        if (!text.empty())
            AmIfNotifyOpelogCommand(channel, text.c_str());
    }
}

} // namespace

// ---- To the module -----------------------------------------------------------

void TChannel::InitSettings()
{
    HideDialog();
    FMeasControl->ResetAll(false);
    StartStopLog(false);
    FParameters->Initialize();
    SendAllSettings();
    if (View() != nullptr)
        View()->SettingsInitialized();
    OnInitSettings();
}

void TChannel::SendAllSettings()
{
    // Sends the groups in the order SendAllOrder gives. The result of a group is not looked at, so
    // a group that returns false does not hold back those after it.
    for (std::uint32_t group : SendAllOrder())
        SendParameters(group, Parameters(), true);
}

bool TChannel::SendParameters(uint32_t groupId, TParamMgr &params, bool writeOpelog)
{
    const bool logging = writeOpelog && AmIfIsOpelogEnabled != nullptr && AmIfIsOpelogEnabled() != 0;
    std::vector<TParameter *> sent;
    // The list of sent parameters is asked for only when it will be logged; a null pointer tells
    // the sender to keep none.
    const bool ok = FCommControl->SendParameters(groupId, params, logging ? &sent : nullptr);
    if (ok && logging)
        WriteOpelogLines(FChannel, RemoteTable(), Parameters(), groupId, sent);
    return ok;
}

// Writes a group to the operation log without sending it. The lines follow the order of
// SetDataTable, and items that params does not hold are left out. The result is true even when the
// log is off.
bool TChannel::WriteOperationLog(uint32_t groupId, TParamMgr &params)
{
    if (AmIfIsOpelogEnabled == nullptr || AmIfIsOpelogEnabled() == 0)
        return true;
    std::vector<TParameter *> listed;
    for (const TSetDataEntry &row : SetDataTable())
        if (row.SetID == groupId)
            if (TParameter *p = params.FindFromID(row.ItemID))
                listed.push_back(p);
    WriteOpelogLines(FChannel, RemoteTable(), Parameters(), groupId, listed);
    return true;
}

// ---- Settings files ----------------------------------------------------------

bool TChannel::SaveSettings(TStream &stream, APP_SAVE_FILE_HEADER &header, uint32_t)
{
    return SaveParameters(stream, Parameters(), header);
}

// The layout is the header, the record count, the records and the byte sum. A record is id, size
// and data, so a parameter of 4 bytes takes 12. LoadParameters reads the same order.
bool TChannel::SaveParameters(TStream &stream, TParamMgr &params, const APP_SAVE_FILE_HEADER &header)
{
    TAmIfStream &file = ManagerStream(stream);
    WriteHeader(file, header);
    // Counted in a pass of its own because the number stands before the records. Both loops must
    // skip by the same flag, or the reader would take the checksum for a record or stop too early.
    std::uint32_t count = 0;
    for (int i = 0; i < params.Count(); ++i)
        if (!params[i]->HasFlag(pfNoSave))
            ++count;
    WriteU32(file, count);
    for (int i = 0; i < params.Count(); ++i) {
        const TParameter *p = params[i];
        if (p->HasFlag(pfNoSave))
            continue;
        WriteU32(file, p->ID());
        WriteU32(file, static_cast<std::uint32_t>(p->BinarySize()));
        p->WriteBinary(file);
    }
    // The sum is taken before WriteU32 runs, so it covers everything from the header to the last
    // record but not itself.
    WriteU32(file, file.Checksum());
    return true;
}

bool TChannel::LoadSettings(TStream &stream, APP_SAVE_FILE_HEADER &header, uint32_t)
{
    // The open dialog holds references to single parameters of the set
    // about to be replaced.
    HideDialog();
    // Loading works on a copy, so a damaged file, whether it ends in false or in an exception,
    // leaves the current parameters as they were. Initialize gives parameters that the file does
    // not mention their defaults.
    std::unique_ptr<TParamMgr> loaded = Parameters().Duplicate();
    loaded->Initialize();
    if (!LoadParameters(stream, *loaded, header))
        return false;
    CheckLoadedSettings(*loaded);
    // The old set is destroyed here, so pointers and references into it end. The module is sent
    // the values only after the swap, since SendAllSettings reads the channel's own set.
    FParameters = std::move(loaded);
    SendAllSettings();
    return true;
}

// Reads what SaveParameters wrote. Damage ends in EStreamError, by which time params may be partly
// filled, so the caller should pass a set it can throw away.
bool TChannel::LoadParameters(TStream &stream, TParamMgr &params, APP_SAVE_FILE_HEADER &header)
{
    TAmIfStream &file = ManagerStream(stream);
    ReadHeader(file, header);
    const std::string fileId = FieldText(header.FileID, sizeof header.FileID);
    if (AppInstance == nullptr ||
        fileId != FieldText(AppInstance->SaveFileID, sizeof AppInstance->SaveFileID))
        throw EStreamError("Invalid file ID");
    const std::string fileVersion = FieldText(header.Version, sizeof header.Version);
    // Another version is not refused. It only decides how the list values in the legacy range are
    // read.
    const bool sameVersion = fileVersion == FieldText(AppInstance->Version, sizeof AppInstance->Version);

    const std::uint32_t count = ReadU32(file);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t id = ReadU32(file);
        const std::uint32_t size = ReadU32(file);
        // The range is tested before the id is narrowed: 0x10001 would otherwise become 1 and
        // overwrite an unrelated parameter.
        TParameter *p = id <= 0xFFFF ? params.FindFromID(static_cast<std::uint16_t>(id)) : nullptr;
        if (p == nullptr) {
            SkipBytes(file, size);
            continue;
        }
        // Checked before reading, because a parameter that took more or fewer bytes than the
        // record holds would leave the next id to be read from the wrong place.
        if (size != static_cast<std::uint32_t>(p->BinarySize()))
            throw EStreamError("Wrong data size");
        auto *list = dynamic_cast<TListParameter *>(p);
        if (!sameVersion && list != nullptr && id >= kFirstLegacyListID && id <= kLastLegacyListID)
            LoadLegacyListValue(*list, file, AppInstance->StartupMode, fileVersion);
        else
            p->ReadBinary(file);
    }
    // Taken before the stored sum is read, as reading those four bytes would add them to the
    // running sum.
    const std::uint32_t sum = file.Checksum();
    if (ReadU32(file) != sum)
        throw EStreamError("Bad checksum");
    // The checksum closes the file: anything after it is damage too.
    std::uint8_t after = 0;
    if (file.Read(&after, 1) != 0)
        throw EStreamError("Data after the checksum");
    return true;
}

// ---- Reports -----------------------------------------------------------------

void TChannel::WriteReportHeader(TCsvWriter &csv, const APP_SAVE_FILE_HEADER &header)
{
    if (AppInstance != nullptr)
        AppInstance->WriteSaveFileHeader(csv, header);
    csv.WriteField("[MODULE_INFO]");
    csv.NextLine();
    csv.WriteField("Unit " + std::to_string(UnitID()));
    if (const TParameter *model = Parameters().FindFromID(1))
        csv.WriteField(model->SaveValue());
    csv.NextLine();
}

// Writes the printable parameters of the report groups, one row each, then the measurement
// results. Without results the report still succeeds with the parameters alone.
bool TChannel::SaveResultCsv(TStream &stream, const APP_SAVE_FILE_HEADER &header)
{
    TCsvWriter csv(stream);
    WriteReportHeader(csv, header);
    std::string heading;
    TParamMgr &params = Parameters();
    for (int i = 0; i < params.Count(); ++i) {
        const TParameter *p = params[i];
        if (p->HasFlag(pfNoPrint))
            continue;
        const auto group = static_cast<int32_t>(FindSetID(p->ID()));
        if (!IsReportGroup(group))
            continue;
        std::string name;
        GetGroupName(group, name);
        // A heading is written when the name changes, not once per group: groups in the order A,
        // A, B, A give three headings. Parameters of a group without a name go on under the last
        // heading.
        if (!name.empty() && name != heading) {
            csv.WriteField("[" + name + "]");
            csv.NextLine();
            heading = name;
        }
        if (!p->Title().empty())
            csv.WriteField(p->Title());
        csv.WriteField(p->SaveValue());
        csv.NextLine();
    }
    if (TMeasDataProvider *data = MeasData())
        return data->SaveResult(csv);
    return true;
}

// Prepares the folder, passes the report's details to a Lua script and runs it. On failure the
// folders made here are removed, the script's error is added to a log file and false is returned.
bool TChannel::SaveReportScript(const std::string &filePath, const APP_SAVE_FILE_HEADER &)
{
    char suffix[32];
    // At least two digits for each number: unit 1, slot 2 and port 3 give "_U010203", so a folder
    // Run1 gets the file name "Run1_U010203".
    std::snprintf(suffix, sizeof suffix, "_U%.2d%.2d%.2d", UnitID(), SlotID(), PortID());
    const std::string fileName = LastComponent(filePath) + suffix;
    // The outermost folder the save makes goes again when the report fails,
    // with whatever the script left in it; a folder that was there stays.
    namespace fs = std::filesystem;
    std::error_code ec;
    // Normalized so that "." and ".." are folded away and each parent_path step below really goes
    // one folder up.
    const fs::path folder = fs::path(port::nativePath(filePath)).lexically_normal();
    fs::path created;
    // Climbs until a folder exists or the root is reached, so created ends as the outermost
    // missing one. If only /data exists, saving to /data/a/b gives /data/a; if the folder is
    // already there, created stays empty.
    for (fs::path p = folder; !p.empty() && p != p.parent_path() && !fs::exists(p, ec); p = p.parent_path())
        created = p;
    fs::create_directories(folder, ec);
    // Uses an error code of its own, so a folder that cannot be removed does not throw and the
    // script's error still reaches the log.
    const auto removeCreated = [&created] {
        std::error_code ignored;
        if (!created.empty())
            fs::remove_all(created, ignored);
    };

    const std::string script = ProgramFolder() + "Report" + "\\" + "make_report.lua";
    const std::string errorLog = ProgramFolder() + "Log" + "\\" + "ReportError.log";

    // The separator of the path's own kind: "\" in a system path
    // ("C:\Result\Run1"), "/" in a native one (the manager's result folder).
    const bool systemPath =
        filePath.find('\\') != std::string::npos && filePath.find('/') == std::string::npos;
    const char separator = systemPath ? '\\' : '/';
    std::string withSeparator = filePath;
    // A separator is added only when the path does not end in one, so that file_path never gets it
    // twice.
    if (withSeparator.empty() || (withSeparator.back() != '\\' && withSeparator.back() != '/'))
        withSeparator += separator;

    // The script finds its input in the "report" variables, which must therefore be set before
    // Execute.
    TAppScript host(this);
    host.SetVar("report", "directory", filePath);
    host.SetVar("report", "file_name", fileName);
    host.SetVar("report", "file_path", withSeparator + fileName);
    host.SetVar("report", "unit_id", static_cast<std::int64_t>(UnitID()));
    host.SetVar("report", "module_name", Title());
    host.SetVar("report", "module_type", GetStartupModeCode(FStartupMode));
    host.SetVar("report", "installer_version", AppInstance != nullptr ? AppInstance->InstallerVersion() : "");
    if (host.Execute(port::nativePath(script)))
        return true;
    removeCreated();
    // Appends, so earlier errors stay in the file. Binary mode keeps the "\r\n" below as written,
    // where text mode on Windows would add another "\r".
    std::ofstream log(port::nativePath(errorLog), std::ios::app | std::ios::binary);
    log << "[" << StampText() << "] " << host.LastError() << "\r\n";
    return false;
}

} // namespace framework
