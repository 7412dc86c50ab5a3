#include "remote/remote_log.h"

#include "port/file.h"

#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <mutex>
#include <string>

namespace remote
{

void log_lines(const char *file_name, std::initializer_list<std::string_view> texts)
{
    static std::mutex mutex;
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
    std::lock_guard<std::mutex> lock(mutex);
    port::appendToFile(path, lines);
}

void log_line(const char *file_name, std::string_view text)
{
    log_lines(file_name, {text});
}

} // namespace remote
