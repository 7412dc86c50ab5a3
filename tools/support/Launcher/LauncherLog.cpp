/*
 * Writes launcher log entries to disk, opening and closing the file for each entry so that no
 * handle stays open between calls. Start truncates the file and Write appends, so calling Start
 * again discards earlier entries. When the file cannot be opened, the entry is dropped without a
 * report.
 */
#include "LauncherLog.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <vector>

namespace launcher
{

std::string LocalTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128];
    const std::size_t n = std::strftime(text, sizeof text, "%c", &local);
    return std::string(text, n);
}

void Log::Append(const char *mode, const std::string &text)
{
    if (std::FILE *f = std::fopen(m_path.c_str(), mode)) {
        std::fprintf(f, "[%s] %s\n", LocalTimeText().c_str(), text.c_str());
        std::fclose(f);
    }
}

void Log::Start()
{
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(m_path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    Append("w", "Log Start");
}

void Log::Write(int line, const char *format, ...)
{
    char head[32];
    std::snprintf(head, sizeof head, "line %4d: ", line);
    va_list args;
    va_start(args, format);
    // Formatting takes two passes, and the first uses up its argument list, so it measures with a
    // copy and leaves the original for the second.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // The extra byte holds the terminator; a negative n, a formatting error, counts as length 0.
    std::vector<char> text(static_cast<std::size_t>(n < 0 ? 0 : n) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    Append("a", head + std::string(text.data()));
}

} // namespace launcher
