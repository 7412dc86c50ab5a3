// White space trimming shared by the string splitter and the version
// database of the utility library.
#pragma once

#include <cctype>
#include <string>

namespace qvutility {

// The text without leading and trailing white space.
inline std::string Trim(const std::string &s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

} // namespace qvutility
