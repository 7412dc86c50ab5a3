// A test case's own copy of its test program's folder, so that the cases
// of one program run side by side instead of one after another under a
// shared lock: the folder that ORVELIN_PROGRAM_DIR names is copied to
// runs/<case> below it (its programs and plug-ins linked, not copied: no
// case writes them), and the process's program folder, home and runtime
// folder move there. Call it first in the case's set-up, before anything
// reads the program folder (the Qt application object reads the home).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace own_folder
{

namespace fs = std::filesystem;

inline bool IsElfFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, 4) && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// The copy of `from` in `to`, without `from`'s runs/ and home/ folders
// (the cases' own and their home state).
inline void CopyFolder(const fs::path &from, const fs::path &to)
{
    fs::create_directories(to);
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), from);
        const std::string top = relative.begin()->string();
        if (it.depth() == 0 && (top == "runs" || top == "home")) {
            if (it->is_directory())
                it.disable_recursion_pending();
            continue;
        }
        const fs::path target = to / relative;
        if (it->is_directory()) {
            fs::create_directories(target);
        } else if (it->is_regular_file()) {
            std::error_code linked;
            if (IsElfFile(it->path()))
                fs::create_hard_link(it->path(), target, linked);
            if (!IsElfFile(it->path()) || linked)
                fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing);
        }
    }
}

// Moves this process to the case's own program folder, made anew from the
// program folder the launcher gave; its path.
inline fs::path MoveToOwnProgramFolder()
{
    const char *given = std::getenv("ORVELIN_PROGRAM_DIR");
    EXPECT_NE(given, nullptr) << "run through CTest (the program folder comes from it)";
    if (given == nullptr)
        return {};
    const fs::path base(given);
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '/' || c == '"' || c == ' '; }, '_');
    const fs::path own = base / "runs" / name;
    fs::remove_all(own);
    CopyFolder(base, own);
    fs::create_directories(own / "home");
    // Qt wants its runtime folder to be the user's alone.
    fs::permissions(own, fs::perms::owner_all, fs::perm_options::replace);
    setenv("ORVELIN_PROGRAM_DIR", own.c_str(), 1);
    setenv("HOME", (own / "home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
    return own;
}

} // namespace own_folder
