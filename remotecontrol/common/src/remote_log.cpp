/*
 * Builds each event's text in memory, then checks the file's size, rotates if needed and appends,
 * all under one mutex. That mutex and the cached bounds live in a single state object: the first
 * event loads the bounds, later ones reuse them until a reload.
 */
#include "remote/remote_log.h"

#include "port/file.h"
#include "port/profile.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <string>
#include <system_error>

namespace remote
{

namespace
{

constexpr const char *kSection = "RemoteLog";
constexpr int kDefaultMaxSize = 1024 * 1024;
constexpr int kDefaultFiles = 3;
constexpr int kMostFiles = 9;

struct LogState {
    std::mutex mutex;
    bool loaded = false;
    LogBounds bounds{kDefaultMaxSize, kDefaultFiles};
};

// A function-local static is built at first use, thread-safely, so logging works even during
// static initialisation.
LogState &state()
{
    static LogState s;
    return s;
}

// The settings file beside the log folder: both are found from the working
// directory, which is the program folder when the program runs.
std::string settings_file()
{
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    return ec ? std::string() : (here / "SysFile" / "Orvelin.ini").string();
}

// Out-of-range settings are replaced, not refused: MaxSize=-5 gives 1048576, Files=-1 gives 3,
// Files=12 gives 9, while Files=0 stays 0.
LogBounds read_bounds()
{
    LogBounds b;
    const std::string file = settings_file();
    if (file.empty())
        return LogBounds{kDefaultMaxSize, kDefaultFiles};
    const int size = port::profileInt(file, kSection, "MaxSize", kDefaultMaxSize);
    b.max_size = size > 0 ? std::uintmax_t(size) : std::uintmax_t(kDefaultMaxSize);
    const int files = port::profileInt(file, kSection, "Files", kDefaultFiles);
    b.kept_files = files < 0 ? kDefaultFiles : (files > kMostFiles ? kMostFiles : files);
    return b;
}

// name.log.(n-1) -> name.log.n, ..., name.log -> name.log.1; the oldest
// goes. With no kept files the full file is just removed.
void rotate(const std::string &path, int kept)
{
    std::error_code ignored;
    if (kept <= 0) {
        std::filesystem::remove(path, ignored);
        return;
    }
    // Works from the highest number down so that no rename lands on a file still to be moved. With
    // kept = 3: .3 is removed, .2 becomes .3, .1 becomes .2, then the log becomes .1. A missing
    // number only leaves a gap, as errors are ignored.
    std::filesystem::remove(path + "." + std::to_string(kept), ignored);
    for (int n = kept - 1; n >= 1; --n)
        std::filesystem::rename(path + "." + std::to_string(n), path + "." + std::to_string(n + 1), ignored);
    std::filesystem::rename(path, path + ".1", ignored);
}

} // namespace

LogBounds log_bounds()
{
    LogState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.loaded) {
        s.bounds = read_bounds();
        s.loaded = true;
    }
    return s.bounds;
}

void reload_log_settings()
{
    LogState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.bounds = read_bounds();
    // Keeps the next log_bounds() from reading the settings a second time.
    s.loaded = true;
}

void log_lines(const char *file_name, std::initializer_list<std::string_view> texts)
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d/%02d:%02d:%02d:%02d ", tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
    std::string lines;
    for (std::string_view text : texts) {
        lines += stamp;
        lines.append(text.data(), text.size());
        lines += '\n';
    }
    const std::string path = std::string("remote_log/") + file_name;
    // Must come before the lock below: log_bounds() takes the same non-recursive mutex and would
    // deadlock.
    const LogBounds bounds = log_bounds();
    LogState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The file's size is asked every time: a reader may remove or empty it.
    std::error_code missing;
    const std::uintmax_t size = std::filesystem::file_size(path, missing);
    // With a bound of 1000, 970 + 30 bytes still fit and 971 + 30 rotate. An empty file is never
    // rotated, so an event larger than the bound is written whole.
    if (!missing && size > 0 && size + lines.size() > bounds.max_size)
        rotate(path, bounds.kept_files);
    port::appendToFile(path, lines);
}

void log_line(const char *file_name, std::string_view text)
{
    log_lines(file_name, {text});
}

} // namespace remote
