// Numbers as text, the same in every locale of the process: the decimal
// point is always ".", integers carry no grouping.
#pragma once

#include <charconv>
#include <string>

namespace cfp::text
{

// printf's "%.<digits>f".
inline std::string Fixed(double value, int digits)
{
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

// printf's "%1.<digits>E" (an exponent of at least two digits).
inline std::string Scientific(double value, int digits)
{
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, digits);
    if (result.ec != std::errc())
        return {};
    std::string text(buffer, result.ptr);
    for (char &c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

inline std::string Int(long long value)
{
    return std::to_string(value);
}

} // namespace cfp::text
