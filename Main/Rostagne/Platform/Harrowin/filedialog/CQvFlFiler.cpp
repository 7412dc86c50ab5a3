/*
 * Lists drives, subfolders and files and reads path attributes through std::filesystem. Callers
 * pass system paths, which port::nativePath() converts just before the disk is touched; the paths
 * handed back are system paths again, built by JoinPath(). GetFolders() and GetFiles() share one
 * walk, Enumerate(), and sort its result afterwards. File system failures go to error codes, so an
 * unreadable folder gives a short or empty list and a failed status gives 0.
 */
#include "CQvFlFiler.h"

#include "port/paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace
{

namespace fs = std::filesystem;

std::string Lower(std::string text)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 0x7F have where char is signed.
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Case-blind order, ties broken by the bytes, so that the order is total.
template <typename Entry> void SortByName(std::vector<Entry> &entries)
{
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        const std::string la = Lower(a.name), lb = Lower(b.name);
        return la != lb ? la < lb : a.name < b.name;
    });
}

// Trailing separators are dropped first so that a drive root does not double them: "C:\" and "a"
// give "C:\a", as "C:" and "a" do.
std::string JoinPath(const std::string &folder, const std::string &name)
{
    std::string path = folder;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    return path + "\\" + name;
}

bool IsHiddenName(const std::string &name)
{
    return !name.empty() && name.front() == '.';
}

// Every visible entry of the folder; `folders` picks folders or the rest.
template <typename Visit> void Enumerate(const std::string &folder, bool folders, Visit visit)
{
    std::error_code error;
    const fs::path native(port::nativePath(folder));
    fs::directory_iterator it(native, error), end;
    // When opening or advancing fails, `error` is set and the walk ends quietly; entries visited
    // before that stay in the caller's list.
    for (; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (IsHiddenName(name))
            continue;
        // An entry whose type cannot be read counts as not a folder, so it turns up among the
        // files. The separate error code keeps such an entry from ending the walk.
        std::error_code kind;
        if (it->is_directory(kind) == folders)
            visit(name);
    }
}

} // namespace

std::vector<QvFlDriveEntry> CQvFlFiler::GetDrives()
{
    std::vector<QvFlDriveEntry> drives;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::error_code error;
        if (!fs::is_directory(port::driveRoot(letter), error))
            continue;
        drives.push_back(QvFlDriveEntry{std::string(1, letter) + ":\\", std::string(1, letter) + ":"});
    }
    return drives;
}

std::vector<QvFlFolderEntry> CQvFlFiler::GetFolders(const std::string &folder)
{
    std::vector<QvFlFolderEntry> folders;
    Enumerate(folder, true, [&](const std::string &name) {
        folders.push_back(QvFlFolderEntry{name, JoinPath(folder, name)});
    });
    SortByName(folders);
    return folders;
}

std::vector<QvFlFileEntry> CQvFlFiler::GetFiles(const std::string &folder,
                                                const std::vector<std::string> &filters)
{
    std::vector<QvFlFileEntry> files;
    if (filters.empty())
        return files;
    Enumerate(folder, false, [&](const std::string &name) {
        const std::string::size_type dot = name.rfind('.');
        const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
        const bool passes = std::any_of(filters.begin(), filters.end(), [&](const std::string &filter) {
            if (filter == "*")
                return true;
            // The size test must come first, since the subtraction is unsigned and would wrap for
            // a filter longer than the extension. With extension "abc" and filter "bc" the tail
            // starts at 3 - 2 = 1 and matches.
            return filter.size() <= extension.size() &&
                   port::namesEqualNoCase(
                       std::string_view(extension).substr(extension.size() - filter.size()), filter);
        });
        if (passes)
            files.push_back(QvFlFileEntry{name, extension, JoinPath(folder, name)});
    });
    SortByName(files);
    return files;
}

uint32_t CQvFlFiler::GetFileAttributes(const std::string &path)
{
    std::error_code error;
    const fs::path native(port::nativePath(path));
    const fs::file_status status = fs::status(native, error);
    if (error || !fs::exists(status))
        return 0;
    uint32_t attributes = 0;
    if (fs::is_directory(status))
        attributes |= ATTRIBUTE_DIRECTORY;
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
        attributes |= ATTRIBUTE_READONLY;
    if (IsHiddenName(native.filename().string()))
        attributes |= ATTRIBUTE_HIDDEN;
    // An existing plain file must not give 0, which means nothing is there, so it gets the normal
    // bit. A folder without owner write permission gives 0x10 | 0x01 = 0x11.
    return attributes != 0 ? attributes : static_cast<uint32_t>(ATTRIBUTE_NORMAL);
}

bool CQvFlFiler::IsFile(const std::string &path)
{
    const uint32_t attributes = GetFileAttributes(path);
    // The test for 0 is needed because a missing path has no directory bit either.
    return attributes != 0 && (attributes & ATTRIBUTE_DIRECTORY) == 0;
}
