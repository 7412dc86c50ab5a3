// Private-profile (ini) files with the semantics the system was written for.
//
// A file holds section lines "[Name]" and entry lines "key=value". Section and
// key names are compared without regard to ASCII case; whitespace around key
// and value is ignored; a line whose first non-blank character is ';' is a
// comment; a value wholly enclosed in matching double or single quotes is
// read without them. A line without '=' is a key without value: it reads as
// missing. Files are read afresh at each call (nothing is cached). Only a
// regular file is read: a pipe, socket or folder of the name is a file that
// cannot be read (its values are missing, writes to it are refused), found
// so at once, without waiting for a pipe's peer.
//
// Writes change only the line concerned and keep every other line (comments,
// blank lines, line ends, order) as it was; the new file is written beside
// the old one and renamed over it, so a reader or a crash never sees half a
// file. Writers of files in one folder are serialised (flock on the folder),
// across threads and processes. New lines end like the file's first line
// ("\n" for a new file). A section, key or value holding CR or LF, or a key
// holding '=', cannot be stored faithfully and is refused.
//
// `path` may be a system path ("SysFile\Orvelin.ini", "C:\x.ini"); relative
// names lie in the program folder, and existing names match without case
// (see paths.h).
#pragma once

#include "port/handles.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace port
{

// --- Windows-style family ---------------------------------------------------

// Copies the value of [section] key into `buffer` (at most size - 1 characters
// and a NUL) and returns the number of characters copied. A missing key gives
// `defaultValue` (NULL: "") with trailing blanks removed. A NULL key lists the
// keys of the section, a NULL section the section names: each name followed by
// a NUL, the list by a second NUL; when the list does not fit, the last name is
// cut, two NULs end the buffer and the result is size - 2.
DWORD GetPrivateProfileStringA(const char *section, const char *key, const char *defaultValue, char *buffer,
                               DWORD size, const char *path);

// The leading decimal number of the value (optional blanks, an optional sign,
// digits: "12abc" is 12, "-3" is (UINT)-3, "abc" is 0); `defaultValue` when the
// key is missing or its value empty.
UINT GetPrivateProfileIntA(const char *section, const char *key, int defaultValue, const char *path);

// Sets [section] key = value, making the file, the section and the key as
// needed. A NULL value deletes the key, a NULL key deletes the section with its
// entries (every section of that name). FALSE when the file cannot be written
// or the input is refused; the file is then unchanged.
BOOL WritePrivateProfileStringA(const char *section, const char *key, const char *value, const char *path);

// The section names, listed as GetPrivateProfileStringA does for a NULL section.
DWORD GetPrivateProfileSectionNamesA(char *buffer, DWORD size, const char *path);

// --- C++ interface (same rules, no buffer limits) ----------------------------

// The value, or nothing when the file, section or key is missing.
std::optional<std::string> profileValue(std::string_view path, std::string_view section,
                                        std::string_view key);

// The value, or `defaultValue` when it is missing.
std::string profileString(std::string_view path, std::string_view section, std::string_view key,
                          std::string_view defaultValue = {});

// The value read as GetPrivateProfileIntA reads it.
int profileInt(std::string_view path, std::string_view section, std::string_view key, int defaultValue);

bool writeProfileString(std::string_view path, std::string_view section, std::string_view key,
                        std::string_view value);
bool deleteProfileKey(std::string_view path, std::string_view section, std::string_view key);
bool deleteProfileSection(std::string_view path, std::string_view section);

// Names in file order; a repeated section or key is listed once.
std::vector<std::string> profileSections(std::string_view path);
std::vector<std::string> profileKeys(std::string_view path, std::string_view section);

} // namespace port
