/*
 * Answers questions about files and folders and builds file names from a time stamp and a unit,
 * slot and port. Paths are turned into native ones by the port layer before std::filesystem sees
 * them, and an empty result counts as no such path. The name builders come in pairs: the short
 * form takes the current time and calls the one that is given a time.
 */
#include "framework/FolderUtil.h"

#include "port/crt.h"
#include "port/disk_space.h"
#include "port/paths.h"
#include "port/system_action.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace framework
{

namespace
{

// The width is a minimum: 7 at width 2 gives 07, while 123 at width 2 stays 123.
std::string Digits(int value, int width)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

std::string Date(const TStampTime &t)
{
    return Digits(t.Year, 4) + Digits(t.Month, 2) + Digits(t.Day, 2);
}

std::string Time(const TStampTime &t)
{
    return Digits(t.Hour, 2) + Digits(t.Minute, 2) + Digits(t.Second, 2);
}

// Unit 1, slot 2 and port 3 give _U010203.
std::string UnitSlotPort(int unit, int slot, int port)
{
    return "_U" + Digits(unit, 2) + Digits(slot, 2) + Digits(port, 2);
}

bool Exists(const std::string &systemPath)
{
    const std::string native = port::nativePath(systemPath);
    // With an error code the check does not throw on a file system error but answers false.
    std::error_code ec;
    return !native.empty() && std::filesystem::exists(native, ec);
}

bool EndsWithSeparator(const std::string &dir)
{
    return !dir.empty() && (dir.back() == '\\' || dir.back() == '/');
}

} // namespace

bool FileExists(const std::string &path)
{
    return Exists(path);
}

// An existing target is not overwritten: copy_file then reports an error and the result is false.
bool CopyToNewFile(const std::string &source, const std::string &target)
{
    const std::string from = port::nativePath(source);
    const std::string to = port::nativePath(target);
    if (from.empty() || to.empty())
        return false;
    std::error_code ec;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, ec) && !ec;
}

std::optional<std::uint64_t> FreeDiskBytes(const std::string &dir)
{
    // With its trailing separator the folder itself is asked, not the one
    // above it.
    const std::optional<port::DiskSpace> space = port::diskSpace(EndsWithSeparator(dir) ? dir : dir + "\\");
    if (!space)
        return std::nullopt;
    return space->freeBytes;
}

TStampTime CurrentStampTime()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Taken from the same reading of the clock as the seconds, so the two parts belong to one
    // moment.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::tm local = port::local_time(seconds);
    // std::tm counts years from 1900 and months from 0.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,       local.tm_hour,
            local.tm_min,         local.tm_sec,     static_cast<int>(ms)};
}

std::string MakeUniqueFileName(const std::string &dir, const std::string &prefix, const std::string &ext,
                               int unit, int slot, int port)
{
    return MakeUniqueFileName(dir, prefix, ext, unit, slot, port, CurrentStampTime());
}

std::string MakeUniqueFileName(const std::string &dir, const std::string &prefix, const std::string &ext,
                               int unit, int slot, int port, const TStampTime &now)
{
    // Folder C:\log, prefix T and extension .csv at 07:08:09 on 6 May 2024, with unit 1, slot 2
    // and port 3, give C:\log\T_20240506T070809_U010203_0.csv. An empty folder gets no separator,
    // so the name stays relative.
    const std::string stem = (EndsWithSeparator(dir) || dir.empty() ? dir : dir + "\\") + prefix + "_" +
                             Date(now) + "T" + Time(now) + UnitSlotPort(unit, slot, port) + "_";
    // The counter rises until a name is not taken. The file is not created here, so the name is
    // free only as of this check.
    for (unsigned long long k = 0;; ++k) {
        std::string path = stem + std::to_string(k) + ext;
        if (!Exists(path))
            return path;
    }
}

std::string MakeTimestampFileName(const std::string &suffix, int unit, int slot, int port)
{
    return MakeTimestampFileName(suffix, unit, slot, port, CurrentStampTime());
}

std::string MakeTimestampFileName(const std::string &suffix, int unit, int slot, int port,
                                  const TStampTime &now)
{
    // Here the milliseconds take the place of the counter, and existing files are not looked at.
    return Date(now) + "T" + Time(now) + Digits(now.Millisecond, 3) + UnitSlotPort(unit, slot, port) + suffix;
}

std::string GetMyDocumentsFolder()
{
    std::string dir = port::documentsDir();
    // Without a documents folder the program's own folder serves. The result ends in a separator,
    // so a file name can be appended directly.
    if (dir.empty())
        dir = port::programDir();
    return dir + "/";
}

void OpenFolder(const std::string &dir)
{
    const std::string native = port::nativePath(dir);
    std::error_code ec;
    // A path that is no folder is ignored without a message, so that only an existing folder
    // reaches the system action.
    if (native.empty() || !std::filesystem::is_directory(native, ec))
        return;
    port::runSystemAction(port::SystemAction::OpenFolder, {native});
}

} // namespace framework
