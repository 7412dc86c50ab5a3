#include "CQvRmCommonClosedRemote.h"

#include "CQvSeparateString.h"
#include "QvSysSettings.h"

#include "port/paths.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <thread>

namespace
{

constexpr uint8_t kClosedSetting = QVRM_FORM_SETTING;
constexpr uint8_t kClosedQuery = QVRM_FORM_QUERY;

constexpr QVREMOTEKEYWORD kClosedKeywords[] = {
    {nullptr, nullptr},
};

constexpr QVREMOTECOMMANDDEF kClosedCommands[] = {
    {CQvRmCommonClosedRemote::CMD_TMRST, "", "TMRST", 0, kClosedSetting},
    {CQvRmCommonClosedRemote::CMD_TMCNT, "", "TMCNT", 0, kClosedQuery},
    {0, "", "", 0, 0},
};

// The running-time record files, in the order they are reset.
constexpr std::array<const char *, 2> kRecordFiles = {"C:\\Plimsk1.dat", "C:\\Plimsk2.dat"};

// A file held open elsewhere is retried: 12 attempts, 100 ms apart.
constexpr int kDeleteAttempts = 12;
constexpr auto kDeleteWait = std::chrono::milliseconds(100);

// Deletes one record file; false when it stays.
bool DeleteRecordFile(const std::string &path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::exists(status))
        return true; // nothing to delete
    // A read-only file is made writable first.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, error);
    for (int attempt = 1; attempt <= kDeleteAttempts; ++attempt) {
        error.clear();
        fs::remove(path, error);
        if (!error || error == std::errc::no_such_file_or_directory)
            return true;
        if (error != std::errc::permission_denied || attempt == kDeleteAttempts)
            return false;
        std::this_thread::sleep_for(kDeleteWait);
    }
    return false;
}

// The count of one record file (5 bytes: a 32-bit little-endian count and
// the low byte of the sum of its four bytes); none when the file is
// missing, short or its check byte does not match.
std::optional<uint32_t> ReadRunningTime(const std::string &nativePath)
{
    std::ifstream in(nativePath, std::ios::binary);
    std::array<unsigned char, 5> record{};
    if (!in || !in.read(reinterpret_cast<char *>(record.data()), record.size()))
        return std::nullopt;
    const unsigned sum = record[0] + record[1] + record[2] + record[3];
    if (static_cast<unsigned char>(sum & 0xFF) != record[4])
        return std::nullopt;
    return static_cast<uint32_t>(record[0]) | static_cast<uint32_t>(record[1]) << 8 |
           static_cast<uint32_t>(record[2]) << 16 | static_cast<uint32_t>(record[3]) << 24;
}

} // namespace

CQvRmCommonClosedRemote::CQvRmCommonClosedRemote() : CQvRemote(kClosedCommands, kClosedKeywords) {}

int32_t CQvRmCommonClosedRemote::ExecuteCommand(HQVCHANNEL, uint32_t id, const std::string &parameters,
                                                uint32_t)
{
    switch (id) {
    case CMD_TMRST:
        return ResetRunningTime(parameters);
    case CMD_TMCNT:
        return RunningTimeCount(parameters);
    default:
        return QVRM_UNDEFINED_HEADER;
    }
}

int32_t CQvRmCommonClosedRemote::ResetRunningTime(const std::string &parameters)
{
    CQvRemotemParamSeparator params;
    params = parameters;
    if (params.GetCount() != 1)
        return QVRM_PARAMETER_NOT_ALLOWED;
    std::string given;
    params.ToString(0, given);
    // The keyword is a setting; an empty one gates nothing open.
    const std::string keyword = QvSysSettingText(QvSysKey::RemoteResetKeyword);
    if (keyword.empty() || given != keyword)
        return QVRM_PARAMETER;
    for (const char *file : kRecordFiles)
        if (!DeleteRecordFile(port::nativePath(file)))
            return QVRM_SYSTEM_ERROR;
    return QVRM_OK;
}

int32_t CQvRmCommonClosedRemote::RunningTimeCount(const std::string &parameters)
{
    CQvRemotemParamSeparator params;
    params = parameters;
    if (params.GetCount() != 0)
        return QVRM_PARAMETER_NOT_ALLOWED;
    uint32_t count = 0;
    for (const char *file : kRecordFiles)
        if (const std::optional<uint32_t> value = ReadRunningTime(port::nativePath(file)))
            count = std::max(count, *value);
    char text[16];
    std::snprintf(text, sizeof text, "%06u", static_cast<unsigned>(count));
    AppendReply(text, false);
    return QVRM_OK;
}
