// A child for the process tests. Options, in any order, before the other
// arguments:
//   --exit N         exit with code N (default 0)
//   --sleep MS       sleep that long before exiting
//   --ignore-term    ignore SIGTERM
//   --ready FILE     create FILE once the options are in force
//   --result N       hand the parent the 32-bit result N (setProcessResult)
//   --spawn-record FILE  start port_child --record FILE (a grandchild) and
//                    wait for it
//   --spawn-orphan FILE  start port_child --sleep 300 --exit 7 (a grandchild),
//                    write its process id into FILE and go on without waiting
//   --record FILE    write what the child sees into FILE, each field ended by
//                    a NUL byte: working folder, $ORVELIN_CHILD_VALUE,
//                    $ORVELIN_PARENT_VALUE ("(unset)" when unset), the number
//                    of open descriptors above 2, "default" or "changed" for
//                    the SIGTERM handling, the number of blocked signals, then
//                    every argument after the program name.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "port/process.h"

#include <dirent.h>
#include <time.h>
#include <unistd.h>

namespace
{

int openDescriptorsAbove2()
{
    DIR *d = ::opendir("/proc/self/fd");
    if (d == nullptr)
        return -1;
    int count = 0;
    while (dirent *e = ::readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        int fd = std::atoi(e->d_name);
        if (fd > 2 && fd != ::dirfd(d))
            ++count;
    }
    ::closedir(d);
    return count;
}

std::string envOrUnset(const char *name)
{
    const char *v = std::getenv(name);
    return v != nullptr ? v : "(unset)";
}

bool record(const char *path, int argc, char **argv)
{
    std::vector<std::string> fields;
    char cwd[4096];
    fields.push_back(::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?");
    fields.push_back(envOrUnset("ORVELIN_CHILD_VALUE"));
    fields.push_back(envOrUnset("ORVELIN_PARENT_VALUE"));
    fields.push_back(std::to_string(openDescriptorsAbove2()));
    struct sigaction sa;
    ::sigaction(SIGTERM, nullptr, &sa);
    fields.push_back(sa.sa_handler == SIG_DFL ? "default" : "changed");
    sigset_t mask;
    ::sigprocmask(SIG_BLOCK, nullptr, &mask);
    int blocked = 0;
    for (int s = 1; s < NSIG; ++s)
        blocked += sigismember(&mask, s) == 1 ? 1 : 0;
    fields.push_back(std::to_string(blocked));
    for (int i = 1; i < argc; ++i)
        fields.emplace_back(argv[i]);

    FILE *f = std::fopen(path, "wb");
    if (f == nullptr)
        return false;
    for (const std::string &s : fields)
        std::fwrite(s.c_str(), 1, s.size() + 1, f);
    return std::fclose(f) == 0;
}

void sleepMs(long ms)
{
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

} // namespace

int main(int argc, char **argv)
{
    int code = 0;
    long sleep = 0;
    const char *ready = nullptr;
    const char *recordFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--exit" && hasValue)
            code = std::atoi(argv[++i]);
        else if (a == "--sleep" && hasValue)
            sleep = std::atol(argv[++i]);
        else if (a == "--ignore-term")
            std::signal(SIGTERM, SIG_IGN);
        else if (a == "--ready" && hasValue)
            ready = argv[++i];
        else if (a == "--record" && hasValue)
            recordFile = argv[++i];
        else if (a == "--result" && hasValue)
            port::setProcessResult(static_cast<int32_t>(std::strtoll(argv[++i], nullptr, 0)));
        else if (a == "--spawn-record" && hasValue) {
            auto child = port::Process::start({argv[0], {"--record", argv[++i]}, {}, {}});
            if (child)
                child->wait(port::kWaitForever);
        } else if (a == "--spawn-orphan" && hasValue) {
            auto child = port::Process::start({argv[0], {"--sleep", "300", "--exit", "7"}, {}, {}});
            if (FILE *f = std::fopen(argv[++i], "w")) {
                std::fprintf(f, "%d\n", child ? child->pid() : 0);
                std::fclose(f);
            }
        }
    }
    if (recordFile != nullptr && !record(recordFile, argc, argv))
        return 99;
    if (ready != nullptr) {
        FILE *f = std::fopen(ready, "w");
        if (f != nullptr)
            std::fclose(f);
    }
    if (sleep > 0)
        sleepMs(sleep);
    return code;
}
