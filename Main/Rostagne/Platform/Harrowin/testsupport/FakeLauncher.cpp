// Stand-in of the Launcher for tests: writes its arguments, one line, to the
// file named by ORVELIN_FAKE_LAUNCHER_LOG, waits ORVELIN_FAKE_LAUNCHER_DELAY_MS
// milliseconds and ends with the code ORVELIN_FAKE_LAUNCHER_EXIT (default 0),
// handed back whole as its process result and as its exit status. With
// ORVELIN_FAKE_LAUNCHER_NO_RESULT set it hands back no result; with
// ORVELIN_FAKE_LAUNCHER_PID_FILE it writes its process id to that file.
#include "port/process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char **argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    if (const char *log = std::getenv("ORVELIN_FAKE_LAUNCHER_LOG")) {
        if (std::FILE *f = std::fopen(log, "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
    if (const char *pidFile = std::getenv("ORVELIN_FAKE_LAUNCHER_PID_FILE")) {
        if (std::FILE *f = std::fopen(pidFile, "w")) {
            std::fprintf(f, "%d\n", port::currentProcessId());
            std::fclose(f);
        }
    }
    if (const char *delay = std::getenv("ORVELIN_FAKE_LAUNCHER_DELAY_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(delay)));
    const char *text = std::getenv("ORVELIN_FAKE_LAUNCHER_EXIT");
    const auto code = static_cast<int32_t>(text != nullptr ? std::strtoll(text, nullptr, 0) : 0);
    if (std::getenv("ORVELIN_FAKE_LAUNCHER_NO_RESULT") == nullptr)
        port::setProcessResult(code);
    return code & 0xff;
}
