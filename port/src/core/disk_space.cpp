/*
 * Answers how much space the disk behind a path has, even when the path does not exist yet. The
 * path is made native, reduced to its nearest existing folder and given to the installed query, or
 * to std::filesystem::space when none is set. The query is shared by all threads under a mutex.
 */
#include "port/disk_space.h"

#include "port/paths.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace port
{

namespace
{

std::optional<DiskSpace> systemQuery(const std::string &folder)
{
    std::error_code error;
    const std::filesystem::space_info info = std::filesystem::space(folder, error);
    if (error)
        return std::nullopt;
    return DiskSpace{info.capacity, info.free, info.available};
}

struct Query {
    std::mutex mutex;
    DiskSpaceQuery current;
};

Query &query()
{
    static Query q;
    return q;
}

} // namespace

std::optional<DiskSpace> diskSpace(std::string_view path)
{
    if (path.empty())
        return std::nullopt;
    const std::string native = nativePath(path);
    if (native.empty())
        return std::nullopt;
    // The folder of the path; a trailing separator names the folder itself.
    std::filesystem::path folder(native);
    if (native.back() != '/')
        folder = folder.parent_path();
    std::error_code error;
    // Climbs to the first folder that exists: for /data/new/file.bin with only /data present it
    // tries /data/new, then stops at /data. A relative path can run out of parents and then gives
    // nullopt.
    while (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        const std::filesystem::path parent = folder.parent_path();
        if (parent == folder)
            return std::nullopt;
        folder = parent;
    }
    if (folder.empty())
        return std::nullopt;
    DiskSpaceQuery current;
    {
        Query &q = query();
        std::lock_guard<std::mutex> guard(q.mutex);
        // Copied so that the query runs without the lock and may itself call setDiskSpaceQuery.
        current = q.current;
    }
    std::string name = folder.string();
    if (name.size() > 1 && name.back() == '/')
        name.pop_back();
    return current ? current(name) : systemQuery(name);
}

// An empty function brings the system query back.
void setDiskSpaceQuery(DiskSpaceQuery next)
{
    Query &q = query();
    std::lock_guard<std::mutex> guard(q.mutex);
    q.current = std::move(next);
}

} // namespace port
