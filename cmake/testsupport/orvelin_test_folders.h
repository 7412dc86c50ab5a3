// The build's folders as test programs see them: the program folder, the
// test program folder and the source tree. orvelin_test() includes this
// header in every test source, so that no folder is compiled into an object
// (objects then stay the same in every checkout and the compiler cache can
// share them).
//
// The test launcher hands the folders over in the environment. A test
// program started by hand finds them from its own location instead: it lies
// in the test program folder, the program folder is "Orvelin" beside it, and
// the build's CMakeCache.txt names the source tree.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace orvelin_test_folders
{

inline std::string fromBuild(const char *name)
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    const std::filesystem::path tests = self.parent_path();
    const std::string key(name);
    if (key == "ORVELIN_BUILD_TEST_DIR")
        return tests.string();
    if (key == "ORVELIN_BUILD_PROGRAM_DIR")
        return (tests.parent_path() / "Orvelin").string();
    if (key == "ORVELIN_SOURCE_DIR") {
        std::ifstream cache(tests.parent_path() / "CMakeCache.txt");
        const std::string prefix = "CMAKE_HOME_DIRECTORY:INTERNAL=";
        for (std::string line; std::getline(cache, line);)
            if (line.compare(0, prefix.size(), prefix) == 0)
                return line.substr(prefix.size());
    }
    return {};
}

inline std::string find(const char *name)
{
    const char *given = std::getenv(name);
    return given != nullptr && *given != '\0' ? std::string(given) : fromBuild(name);
}

// One folder by its variable name; a program that cannot learn it stops
// with a message rather than running its tests against the wrong files.
inline const char *folder(const char *name)
{
    static const std::string program = find("ORVELIN_BUILD_PROGRAM_DIR");
    static const std::string test = find("ORVELIN_BUILD_TEST_DIR");
    static const std::string source = find("ORVELIN_SOURCE_DIR");
    const std::string key(name);
    const std::string &found = key == "ORVELIN_BUILD_PROGRAM_DIR" ? program
                               : key == "ORVELIN_BUILD_TEST_DIR"  ? test
                                                                  : source;
    if (found.empty()) {
        std::fprintf(stderr, "%s is not set and the build folder is not known\n", name);
        std::exit(2);
    }
    return found.c_str();
}

} // namespace orvelin_test_folders

#define ORVELIN_BUILD_PROGRAM_DIR (::orvelin_test_folders::folder("ORVELIN_BUILD_PROGRAM_DIR"))
#define ORVELIN_BUILD_TEST_DIR (::orvelin_test_folders::folder("ORVELIN_BUILD_TEST_DIR"))
#define ORVELIN_SOURCE_DIR (::orvelin_test_folders::folder("ORVELIN_SOURCE_DIR"))
