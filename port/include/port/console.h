// The terminal a console command runs in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace port
{

// Writes `prompt` to standard error and reads one line from standard input
// without showing what is typed when the input is a terminal (a pipe is read
// as it is). The line end is not part of the result; nothing at the end of
// the input.
std::optional<std::string> readHiddenLine(std::string_view prompt);

} // namespace port
