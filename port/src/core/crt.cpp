/*
 * Reproduces Microsoft C runtime behaviour on top of the POSIX library: date patterns, printf
 * formats with I64 sizes, saturating number parsing and temporary file names. crt_format passes
 * its arguments to crt_vformat, which first has crt_translate_format rewrite the format for this
 * library's vsnprintf. The functions share no state.
 */
#include "port/crt.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace port
{

std::tm local_time(std::time_t t)
{
    std::tm out{};
    // A time that cannot be converted gives an all-zero tm rather than a half-filled one.
    if (localtime_r(&t, &out) == nullptr)
        out = std::tm{};
    return out;
}

std::tm local_time_now()
{
    return local_time(std::time(nullptr));
}

namespace
{

// One strftime conversion in the "C" locale of this C library.
void append_conversion(std::string &out, const char *conversion, const std::tm &t)
{
    char buf[128];
    std::size_t n = std::strftime(buf, sizeof buf, conversion, &t);
    out.append(buf, n);
}

} // namespace

// Walks the pattern and expands one conversion at a time, so that c, x and X get fixed layouts
// such as 03/09/24 14:05:00 whatever the C library would choose. A null pattern gives an empty
// string.
std::string crt_strftime(const char *pattern, const std::tm &t)
{
    std::string out;
    if (pattern == nullptr)
        return out;
    for (const char *p = pattern; *p != '\0'; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        // The # flag is dropped, so %#d gives the same text as %d.
        if (*p == '#')
            ++p;
        switch (*p) {
        // The pattern ended right after a percent sign. Returning here keeps the loop's ++p from
        // stepping past the terminator.
        case '\0':
            return out;
        case 'c':
            append_conversion(out, "%m/%d/%y %H:%M:%S", t);
            break;
        case 'x':
            append_conversion(out, "%m/%d/%y", t);
            break;
        case 'X':
            append_conversion(out, "%H:%M:%S", t);
            break;
        default: {
            const char conversion[3] = {'%', *p, '\0'};
            append_conversion(out, conversion, t);
            break;
        }
        }
    }
    return out;
}

// Rewrites only the size prefixes: %I64d becomes %lld, %I32u becomes %u and %Iu becomes %zu. The
// conversion letter itself is copied by the next turn of the loop as ordinary text.
std::string crt_translate_format(const char *format)
{
    std::string out;
    if (format == nullptr)
        return out;
    const char *p = format;
    while (*p != '\0') {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        out += *p++;
        // Both signs of %% are taken together, or the second would be read as the start of a
        // conversion.
        if (*p == '%') {
            out += *p++;
            continue;
        }
        // Flags, width and precision pass through unchanged.
        while (*p != '\0' && std::string_view("-+ #0123456789.*").find(*p) != std::string_view::npos)
            out += *p++;
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            out += "ll";
            p += 3;
        } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
            p += 3;
        } else if (p[0] == 'I' && p[1] != '\0' &&
                   std::string_view("diouxX").find(p[1]) != std::string_view::npos) {
            out += 'z';
            p += 1;
        }
    }
    return out;
}

std::string crt_vformat(const char *format, std::va_list args)
{
    const std::string translated = crt_translate_format(format);
    std::va_list again;
    // The first vsnprintf uses up args, so a second pass for long text needs its own copy, and
    // every path has to end it.
    va_copy(again, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, translated.c_str(), args);
    if (n < 0) {
        va_end(again);
        return std::string();
    }
    // n leaves out the terminator: 255 characters still fit in the small buffer, 256 need the
    // second pass with 257 bytes.
    if (static_cast<std::size_t>(n) < sizeof small) {
        va_end(again);
        return std::string(small, static_cast<std::size_t>(n));
    }
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), translated.c_str(), again);
    va_end(again);
    return std::string(big.data(), static_cast<std::size_t>(n));
}

std::string crt_format(const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::string out = crt_vformat(format, args);
    va_end(args);
    return out;
}

// Skips leading white space, takes one sign and reads digits up to the first other character; text
// without digits gives 0. Out-of-range values stop at the nearest limit instead of wrapping.
std::int32_t crt_atoi(const char *text)
{
    if (text == nullptr)
        return 0;
    const char *p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    std::int64_t value = 0;
    // The negative side reaches one further. For -2147483649 the value 2147483649 exceeds
    // 2147483648, is cut to that, and the result is INT32_MIN.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > limit) {
            value = limit;
            break;
        }
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::int32_t crt_atol(const char *text)
{
    return crt_atoi(text);
}

// With a non-zero unique it only composes a name and creates nothing: 0x1ABCD gives the digits
// ABCD. With 0 it searches for a free number and leaves an empty file behind, which keeps the name
// taken.
std::string create_temp_file(const std::string &folder, const std::string &prefix, unsigned unique)
{
    std::string base = folder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    base += prefix.substr(0, 3);

    char hex[8];
    if (unique != 0) {
        std::snprintf(hex, sizeof hex, "%X", unique & 0xFFFFu);
        return base + hex + ".tmp";
    }

    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    unsigned number = static_cast<unsigned>(ms) & 0xFFFFu;
    for (unsigned tries = 0; tries < 0xFFFFu; ++tries) {
        if (number == 0)
            number = 1;
        std::snprintf(hex, sizeof hex, "%X", number);
        std::string path = base + hex + ".tmp";
        // O_EXCL makes the check and the creation one step, so two processes cannot get the same
        // name.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another number; other errors, such as a missing folder, would
        // repeat for each one.
        if (errno != EEXIST)
            return std::string();
        number = (number + 1) & 0xFFFFu;
    }
    return std::string();
}

} // namespace port
