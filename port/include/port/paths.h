// Folders of the system and the conversion of its paths to native ones.
//
// The system names files the way its Windows ancestry did: backslash
// separators, absolute paths on drive "C:\", file names compared without
// regard to case. Everything here takes such a "system path" (native paths
// with forward slashes are accepted too) and gives back a native UTF-8 path.
//
// Folders:
//   program folder  the folder of the running executable; ORVELIN_PROGRAM_DIR
//                   overrides it (tests).
//   drive root      the folder standing in for "C:\": ORVELIN_DRIVE_ROOT, else
//                   <program folder>/Drive_C. Other drive letters X map to
//                   <program folder>/Drive_X.
//   documents       $HOME/Documents, standing in for the user's "My Documents"
//                   (USERPROFILE + "\My Documents\").
//   user data       <documents>/Velmora/Orvelin/UserData.
// Folder functions return no trailing separator and are worked out again at
// each call, so a changed environment takes effect at once.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace port
{

// The system's path limit: a path buffer holds at most kMaxPath characters,
// the terminating NUL included (so a path has at most kMaxPath - 1 characters).
inline constexpr std::size_t kMaxPath = 260;

// Folder of the running executable; empty when it cannot be found.
std::string programDir();

// File name of the running executable, without its folder ("Selector");
// empty when it cannot be found. Not changed by ORVELIN_PROGRAM_DIR.
std::string programFileName();

// Folder standing in for the root of drive `letter` (any case).
std::string driveRoot(char letter = 'C');

// The user's documents folder; empty when no home folder is known.
std::string documentsDir();

// The operator's data folder (settings, results, screen copies, logs).
std::string userDataDir();

// Lexical conversion of a system path to a native absolute path, following
// the `_fullpath` rules: "\" and "/" both separate, "." and ".." are resolved,
// ".." never climbs above a drive root or "/". "C:\x" and "\x" lie in the drive
// root, "/x" is native, anything else is relative to `base` (empty: the
// program folder). A trailing separator is kept. A UNC name ("\\server\share")
// has no stand-in and gives "".
std::string toNative(std::string_view systemPath, std::string_view base = {});

// `nativePath` with every existing component matched without regard to case
// ("sysfile/orvelin.INI" becomes "SysFile/Orvelin.ini" when that exists);
// components from the first one that does not exist are kept as given, so
// the result also names a file that is about to be made. An exact match wins
// over others; among several case variants the lowest in byte order wins.
std::string resolveCase(std::string_view nativePath);

// Like resolveCase, but only when the whole path exists.
std::optional<std::string> findExisting(std::string_view nativePath);

// toNative followed by resolveCase: the native name of a file the system
// names. Relative names lie in `base` (empty: the program folder).
std::string nativePath(std::string_view systemPath, std::string_view base = {});

// A file or folder in the program folder ("SysFile\Orvelin.ini").
std::string programPath(std::string_view relative);

// A file or folder in the documents folder ("Velmora\Orvelin\UserData\Setting\").
std::string documentsPath(std::string_view relative);

// Names compared the way the system compares them: ASCII letters without case,
// all other bytes exactly.
bool namesEqualNoCase(std::string_view a, std::string_view b);

// Copies `path` with its NUL into a buffer of `size` bytes when it fits both
// the buffer and kMaxPath; otherwise leaves an empty string (when size > 0)
// and returns false. Never writes beyond dst[size - 1].
bool copyPath(char *dst, std::size_t size, std::string_view path);

} // namespace port
