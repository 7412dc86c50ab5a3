// The seeds of a fuzz target: run from the source root without inputs or
// seeds of its own on the command line, it starts from the files of a seed
// folder, and with a default -max_len= when one is given and the command
// line names none.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fuzz_seeds
{

// For LLVMFuzzerInitialize: adds the arguments to the command line.
inline void AddSeeds(int *argc, char ***argv, const char *folder, const char *maxLen = nullptr)
{
    static std::vector<std::string> storage;
    static std::vector<char *> args;
    bool hasMaxLen = false;
    for (int i = 1; i < *argc; ++i) {
        if ((*argv)[i][0] != '-' || std::strncmp((*argv)[i], "-seed_inputs=", 13) == 0)
            return;
        hasMaxLen |= std::strncmp((*argv)[i], "-max_len=", 9) == 0;
    }
    std::error_code ec;
    std::string list;
    for (const auto &e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_regular_file())
            list += (list.empty() ? "" : ",") + e.path().string();
    if (!list.empty())
        storage.push_back("-seed_inputs=" + list);
    if (maxLen != nullptr && !hasMaxLen)
        storage.push_back(std::string("-max_len=") + maxLen);
    if (storage.empty())
        return;
    args.assign(*argv, *argv + *argc);
    for (std::string &s : storage)
        args.push_back(s.data());
    args.push_back(nullptr);
    *argc = int(args.size()) - 1;
    *argv = args.data();
}

} // namespace fuzz_seeds
