// Stands in for the flash programmer and the fall-back batch files in tests:
// writes its arguments, one a line, to $FAKE_PROGRAMMER_LOG, then the text of
// every argument that names an existing file, and exits with
// $FAKE_PROGRAMMER_EXIT (default 0). PATH is written as the last line.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char **argv)
{
    const char *logPath = std::getenv("FAKE_PROGRAMMER_LOG");
    if (logPath != nullptr) {
        std::ofstream log(logPath, std::ios::app);
        log << "program " << argv[0] << "\n";
        for (int i = 1; i < argc; ++i)
            log << "arg " << argv[i] << "\n";
        for (int i = 1; i < argc; ++i) {
            std::ifstream in(argv[i], std::ios::binary);
            if (in)
                log << "file "
                    << std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const char *path = std::getenv("PATH");
        log << "path " << (path ? path : "") << "\n";
    }
    const char *code = std::getenv("FAKE_PROGRAMMER_EXIT");
    return code != nullptr ? std::atoi(code) : 0;
}
