#include "remote/remote_log.h"

#include "port/file.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace remote
{

void log_line(const char *file_name, std::string_view text)
{
    static std::mutex mutex;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d/%02d:%02d:%02d:%02d ", tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
    std::string line(stamp);
    line.append(text.data(), text.size());
    line += '\n';
    const std::string path = std::string("remote_log/") + file_name;
    std::lock_guard<std::mutex> lock(mutex);
    port::appendToFile(path, line);
}

} // namespace remote
