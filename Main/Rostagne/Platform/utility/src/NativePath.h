// The one place where the utility library turns the folder texts it is
// given (Windows-style, with backslashes) into paths of this platform.
#pragma once

#include <string>

namespace qvutility {

inline std::string NativePath(std::string path)
{
    for (char &c : path)
        if (c == '\\')
            c = '/';
    return path;
}

} // namespace qvutility
