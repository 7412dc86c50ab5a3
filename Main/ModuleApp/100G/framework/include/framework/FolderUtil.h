// Folder helpers: time-stamped file names, the user's documents folder and
// the file explorer on a folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace framework
{

// A local date and time, to the millisecond.
struct TStampTime {
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

// The local date and time now.
TStampTime CurrentStampTime();

// dir (a separator added unless it ends with one) + "<prefix>_<yyyymmdd>T<hhnnss>_U<uu><ss><pp>_<k>" + ext,
// with k = 0, 1, 2, ... the first for which no file exists:
// "Log_20130405T102030_U010101_0.csv".
std::string MakeUniqueFileName(const std::string &dir, const std::string &prefix, const std::string &ext,
                               int unit, int slot, int port);
std::string MakeUniqueFileName(const std::string &dir, const std::string &prefix, const std::string &ext,
                               int unit, int slot, int port, const TStampTime &now);

// "<yyyymmdd>T<hhnnsszzz>_U<uu><ss><pp>" + suffix: "20130405T102030045_U010203.dat".
std::string MakeTimestampFileName(const std::string &suffix, int unit, int slot, int port = 1);
std::string MakeTimestampFileName(const std::string &suffix, int unit, int slot, int port,
                                  const TStampTime &now);

// The folder of the running host program with a trailing separator.
std::string ProgramFolder();

// The user's documents folder, else the program folder; with a trailing
// separator.
std::string GetMyDocumentsFolder();

// Whether a file or folder exists at a system path.
bool FileExists(const std::string &path);

// Copies a file to a new file; false when the target exists or the copy
// fails.
bool CopyToNewFile(const std::string &source, const std::string &target);

// All free bytes of the volume that holds a folder (or the nearest existing
// folder above it); nullopt when the volume cannot be asked.
std::optional<std::uint64_t> FreeDiskBytes(const std::string &dir);

// Shows an existing folder in the file explorer (the system action
// OpenFolder); nothing for a folder that does not exist.
void OpenFolder(const std::string &dir);

} // namespace framework
