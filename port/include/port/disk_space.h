// Free space of the volume that holds a folder.
//
// The query asks for the folder itself or, when it does not exist yet, for
// the nearest folder above it that does, so the answer is that of the volume
// a file at the path would be written to. Tests replace the query with a
// double (setDiskSpaceQuery) that sees the folder actually asked.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace port
{

struct DiskSpace {
    uint64_t totalBytes = 0;     // size of the volume
    uint64_t freeBytes = 0;      // free in all
    uint64_t availableBytes = 0; // free for the calling user
};

// The space of the volume of `path` (a system path or a native one; a path
// ending in a file name is asked at its folder). nullopt for an empty path,
// when no existing folder is found and when the query fails.
std::optional<DiskSpace> diskSpace(std::string_view path);

// The query behind diskSpace: gets the native path of an existing folder.
using DiskSpaceQuery = std::function<std::optional<DiskSpace>(const std::string &nativeFolder)>;
// Replaces the query (an empty one puts back the system's).
void setDiskSpaceQuery(DiskSpaceQuery query);

} // namespace port
