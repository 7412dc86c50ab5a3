// The one place where the utility library turns the path texts it is given
// (Windows-style: backslashes, "C:\", any letter case) into native paths.
// Relative paths lie in the current folder, as they did for the file calls
// the callers were written against.
#pragma once

#include <filesystem>
#include <string>

#include "port/paths.h"

namespace qvutility
{

inline std::string NativePath(const std::string &path)
{
    std::error_code ec;
    const std::string current = std::filesystem::current_path(ec).string();
    return port::nativePath(path, ec ? std::string() : current);
}

} // namespace qvutility
