// Behaviours of the Windows C runtime that stored files and log lines rely
// on, reproduced on this platform: time formats in the "C" locale, the
// 64-bit printf length modifiers and the temporary-file naming of the log.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <ctime>
#include <string>

namespace port
{

// Broken-down local time of a calendar time (thread-safe).
std::tm local_time(std::time_t t);

// The current local time, broken down.
std::tm local_time_now();

// strftime as the Windows C runtime renders it in the "C" locale:
// %c is "%m/%d/%y %H:%M:%S" (for example 06/30/10 14:05:09), %x is
// "%m/%d/%y", %X is "%H:%M:%S"; the '#' flag is accepted and ignored;
// every other conversion is the C library's own in the "C" locale.
std::string crt_strftime(const char *pattern, const std::tm &t);

// printf-style formatting that also understands the Windows length
// modifiers %I64d/%I64u/%I64x/%I64X (64-bit), %I32d/... (32-bit) and %I
// (pointer-sized). Arguments follow the usual promotion rules.
std::string crt_format(const char *format, ...);
std::string crt_vformat(const char *format, std::va_list args);

// The format with the Windows length modifiers rewritten for this C library
// (what crt_vformat hands to vsnprintf).
std::string crt_translate_format(const char *format);

// atoi and atol as the Windows C runtime has them: leading white space, an
// optional sign and decimal digits, the rest ignored; 0 when there are no
// digits; a value beyond the 32-bit range saturates at INT32_MIN/INT32_MAX.
std::int32_t crt_atoi(const char *text);
std::int32_t crt_atol(const char *text);

// Makes a new, empty, uniquely named file in folder and returns its path:
// folder + separator (when folder does not end with one) + the first three
// characters of prefix + an upper-case hexadecimal number of up to four
// digits (never 0) + ".tmp". The number starts from unique when unique is
// not 0 (and the file is then not required to be new and is not created),
// otherwise from a value taken from the clock, advanced until the name is
// free. An empty folder means the current folder. Returns an empty string
// when no file could be made (missing or unwritable folder, all names used).
std::string create_temp_file(const std::string &folder, const std::string &prefix, unsigned unique = 0);

} // namespace port
