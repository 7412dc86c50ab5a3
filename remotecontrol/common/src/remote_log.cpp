#include "remote/remote_log.h"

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
    std::string path = std::string("remote_log/") + file_name;
    std::lock_guard<std::mutex> lock(mutex);
    std::FILE *f = std::fopen(path.c_str(), "a");
    if (f == nullptr)
        return;
    std::fputs(stamp, f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fputc('\n', f);
    std::fclose(f);
}

} // namespace remote
