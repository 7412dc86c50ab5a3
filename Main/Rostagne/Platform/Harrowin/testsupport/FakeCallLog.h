// The call records that the test doubles (fake plug-in, remote-control stub,
// fake main-program host) write: one line per call, "<entry> <arguments>",
// appended to the file named by an environment variable, so that a test in
// the same or another process can read them.
#pragma once

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace fakes
{

// Appends one line to the file named by `envVariable` (nothing when unset).
inline void AppendCall(const char *envVariable, const std::string &line)
{
    static std::mutex lock;
    const char *path = std::getenv(envVariable);
    if (path == nullptr || *path == '\0')
        return;
    std::lock_guard<std::mutex> guard(lock);
    if (std::FILE *f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

// The lines of a call record (empty when the file is missing).
inline std::vector<std::string> ReadCalls(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline std::string Hex(const void *p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%#llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return p == nullptr ? "0" : text;
}

} // namespace fakes
