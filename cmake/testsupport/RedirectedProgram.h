// Starting a program of the build's program folder with one of its output
// streams appended to a file: the program runs under "exec" of /bin/sh, so
// the process (its pid, signals, result) is the program's own.
#pragma once

#include "port/process.h"

#include <string>
#include <utility>
#include <vector>

namespace redirected_program
{

// `stream` is 1 (standard output) or 2 (standard error); `file` gets it
// appended.
inline port::ProcessStart Start(const std::string &program, std::vector<std::string> arguments, int stream,
                                const std::string &file)
{
    port::ProcessStart what;
    what.program = "/bin/sh";
    what.arguments = {"-c", "exec \"$0\" \"$@\" " + std::to_string(stream) + ">>\"" + file + "\"", program};
    for (std::string &a : arguments)
        what.arguments.push_back(std::move(a));
    return what;
}

} // namespace redirected_program
