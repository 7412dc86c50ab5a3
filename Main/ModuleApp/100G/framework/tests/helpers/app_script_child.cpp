// Started by the report script host's tests:
//   app_script_child <record> <exit code> <go file or -> [argument...]
// Waits (at most 10 s) for the go file to exist unless it is "-", then writes
// its working folder and each argument, each ended by a NUL, to <record>
// (through a temporary file, so that a record seen is complete) and exits
// with the given code.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char **argv)
{
    if (argc < 4)
        return 100;
    namespace fs = std::filesystem;
    const std::string go = argv[3];
    if (go != "-") {
        for (int i = 0; i < 1000 && !fs::exists(go); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!fs::exists(go))
            return 101;
    }
    const std::string record = argv[1];
    {
        std::ofstream out(record + ".part", std::ios::binary);
        out << fs::current_path().string() << '\0';
        for (int i = 4; i < argc; ++i)
            out << argv[i] << '\0';
    }
    fs::rename(record + ".part", record);
    return std::atoi(argv[2]);
}
