/*
 * Prompts on stderr and reads one line from standard input with the terminal's echo turned off
 * meanwhile. When input is a pipe or file, the terminal steps are skipped and the line is just
 * read.
 */
#include "port/console.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace port
{

std::optional<std::string> readHiddenLine(std::string_view prompt)
{
    std::fwrite(prompt.data(), 1, prompt.size(), stderr);
    std::fflush(stderr);
    termios saved{};
    const bool terminal = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL still shows the line end, so later output starts on a new line.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    if (terminal)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // End of input before any character gives nullopt; an empty line gives an empty string.
    if (!got)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace port
