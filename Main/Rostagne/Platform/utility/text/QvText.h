// Small text helpers of every layer above port/: hexadecimal digits, ASCII
// case folding and comparison, trimming, the quoting of remote string
// replies, printf into a std::string.
//
// Header-only and free of dependencies (target QvText), so that codecs,
// parsers and engines use it without linking anything. Case folding is
// ASCII only and never depends on a locale. port/ sits below this layer and
// keeps its own two helpers of the same kind (namesEqualNoCase in
// port/paths.h, the ini-line trim of the profile reader) and its own
// formatter (port::crt_format, which adds the Windows length modifiers).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace qvtext
{

// The value of one hexadecimal digit of either case; -1 for any other character.
constexpr int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

constexpr char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string UpperCase(std::string_view text)
{
    std::string s(text);
    for (char &c : s)
        c = UpperAscii(c);
    return s;
}

// Equal texts once ASCII letters are folded; every other byte must match.
constexpr bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

// The same for the text fields of fixed-size records: each is NUL-terminated
// or fills its `limit` bytes, and nothing after the NUL or the limit counts.
constexpr bool EqualNoCaseBounded(const char *a, const char *b, std::size_t limit)
{
    for (std::size_t i = 0; i < limit; ++i) {
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
        if (a[i] == '\0')
            return true;
    }
    return true;
}

// Trimming: one rule a function, because callers differ in what counts as
// blank.

// The text without the leading and trailing characters for which blank(c) holds.
template <typename Blank> std::string TrimIf(std::string_view text, Blank blank)
{
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
    return std::string(text.substr(b, e - b));
}

// White space of the C library: blank, tab, LF, VT, FF, CR (the string
// separator's parameters, the version database).
inline std::string Trim(std::string_view text)
{
    return TrimIf(text, [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// Every control character and the blank, bytes 0x00 to 0x20 (frame-format
// definition texts).
inline std::string TrimControls(std::string_view text)
{
    return TrimIf(text, [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// Blanks only; a tab stays (the settings text).
inline std::string TrimBlanks(std::string_view text)
{
    return TrimIf(text, [](char c) { return c == ' '; });
}

// Any of the characters of `chars` (the settings row files: blanks, then quotes).
inline std::string TrimChars(std::string_view text, std::string_view chars)
{
    return TrimIf(text, [chars](char c) { return chars.find(c) != std::string_view::npos; });
}

// A text as string response data of a remote reply (IEEE 488.2): enclosed
// in double quotes, every double quote inside doubled, so that a controller
// reads back the text it was given (a"b is written "a""b"). Single quotes and
// every other byte stay as they are.
inline std::string QuoteString(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (char c : text) {
        out.push_back(c);
        if (c == '"')
            out.push_back('"');
    }
    out.push_back('"');
    return out;
}

// printf into a std::string of whatever length the text needs; an empty
// string when the format is refused.
inline std::string VFormat(const char *format, std::va_list args)
{
    std::va_list again;
    va_copy(again, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, format, args);
    std::string out;
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
    } else if (n >= 0) {
        out.resize(static_cast<std::size_t>(n));
        std::vsnprintf(out.data(), out.size() + 1, format, again);
    }
    va_end(again);
    return out;
}

inline std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::string out = VFormat(format, args);
    va_end(args);
    return out;
}

} // namespace qvtext
