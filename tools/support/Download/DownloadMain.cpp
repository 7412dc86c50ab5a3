// Download <operation> [area] [file...]: the flash download console. The
// exit code is the whole 32-bit result for a parent that asks for it
// (port::setProcessResult); the exit status is its low byte.
#include "FlashDownload.h"

#include "port/process.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv, argv + argc);
    const int32_t rc = download::RunDownload(args, [](const std::string &text) {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    });
    port::setProcessResult(rc);
    return static_cast<int>(rc);
}
