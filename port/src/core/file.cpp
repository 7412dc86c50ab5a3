/*
 * File access on POSIX descriptors, with errno values translated into FileCause. Opening goes
 * through a shared check of what kind of file the path names, and a file to be rewritten is
 * emptied only after that check and, for locked files, after the lock is held. Whole-file
 * replacement takes another path: the new content goes to a neighbouring .partial file, which is
 * forced to disk and then renamed over the target. Descriptors handed out belong to the caller,
 * who ends a locked one with closeFile.
 */
#include "port/file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

namespace port
{
namespace
{

// Several errno values share one cause, so the original error cannot be recovered from the result.
FileCause causeOf(int error)
{
    switch (error) {
    case 0:
        return FileCause::None;
    case ENOENT:
        return FileCause::NotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
        return FileCause::BadPath;
    case EMFILE:
    case ENFILE:
        return FileCause::TooManyOpen;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EBADF: // a read on a write-only descriptor or the reverse
        return FileCause::AccessDenied;
    case EBUSY:
    case ETXTBSY:
        return FileCause::SharingViolation;
    case EDEADLK:
    case ENOLCK:
        return FileCause::LockViolation;
    case ESPIPE:
        return FileCause::BadSeek;
    case EIO:
        return FileCause::HardwareIo;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return FileCause::DiskFull;
    default:
        return FileCause::Generic;
    }
}

// A missing file in a missing folder is a bad path, not a missing file.
FileCause openCause(int error, const std::string &nativePath)
{
    if (error == ENOENT) {
        std::error_code ec;
        std::filesystem::path parent = std::filesystem::path(nativePath).parent_path();
        if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
            return FileCause::BadPath;
    }
    return causeOf(error);
}

// Opens without waiting for a peer (a pipe's other end), then keeps only a
// regular file, or a device for writing; the descriptor blocks again after.
FileCause openKnownKind(const std::string &nativePath, bool write, int *fd, struct stat *st)
{
    // O_TRUNC is left out on purpose: the kind of file is not known yet, and the callers empty it
    // themselves. O_NONBLOCK keeps the open of a pipe from hanging.
    const int flags = (write ? (O_WRONLY | O_CREAT) : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
    int d;
    do {
        d = ::open(nativePath.c_str(), flags, 0666);
    } while (d < 0 && errno == EINTR);
    // ENXIO is the answer for a pipe without a reader when it is opened for writing without
    // waiting; it counts as a wrong kind of file, like the ones refused below.
    if (d < 0)
        return errno == ENXIO ? FileCause::AccessDenied : openCause(errno, nativePath);
    if (::fstat(d, st) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(d);
        return causeOf(error);
    }
    // Character devices pass only for writing; folders, pipes and sockets are refused either way.
    const bool known = S_ISREG(st->st_mode) || (write && S_ISCHR(st->st_mode));
    if (!known || ::fcntl(d, F_SETFL, ::fcntl(d, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(d);
        return FileCause::AccessDenied;
    }
    *fd = d;
    return FileCause::None;
}

} // namespace

// Returns null on any failure. On success the stream owns the descriptor, so fclose closes both.
std::FILE *openFileStream(const std::string &nativePath, bool write)
{
    if (nativePath.empty())
        return nullptr;
    int d = -1;
    struct stat st = {};
    if (openKnownKind(nativePath, write, &d, &st) != FileCause::None)
        return nullptr;
    if (write && S_ISREG(st.st_mode) && ::ftruncate(d, 0) != 0) {
        ::close(d);
        return nullptr;
    }
    std::FILE *f = ::fdopen(d, write ? "wb" : "rb");
    if (f == nullptr)
        ::close(d);
    return f;
}

// On failure *fd is -1 and nothing stays open. The lock is advisory: it holds off others that use
// flock too, not a plain open.
FileCause openLockedFile(const std::string &nativePath, FileMode mode, int *fd)
{
    if (fd == nullptr)
        return FileCause::Generic;
    *fd = -1;
    if (nativePath.empty())
        return FileCause::BadPath;
    // Not truncated at open: another holder's content stays until the lock is ours.
    int d = -1;
    struct stat st = {};
    if (const FileCause cause = openKnownKind(nativePath, mode == FileMode::WriteTruncate, &d, &st);
        cause != FileCause::None)
        return cause;
    int r;
    do {
        // LOCK_NB answers at once when another holder has the file, which is reported as a sharing
        // violation instead of waiting.
        r = ::flock(d, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int error = errno;
        ::close(d);
        return error == EWOULDBLOCK ? FileCause::SharingViolation : causeOf(error);
    }
    // Devices (a test's full disk) have nothing to empty.
    if (mode == FileMode::WriteTruncate && S_ISREG(st.st_mode) && ::ftruncate(d, 0) != 0) {
        const int error = errno;
        ::close(d);
        return causeOf(error);
    }
    *fd = d;
    return FileCause::None;
}

FileCause openRegularFile(const std::string &nativePath, int *fd)
{
    if (fd == nullptr)
        return FileCause::Generic;
    *fd = -1;
    if (nativePath.empty())
        return FileCause::BadPath;
    // The status is needed only by the shared check; no lock is taken here.
    struct stat st = {};
    return openKnownKind(nativePath, false, fd, &st);
}

// Repeats until everything is written, since one write may take only part: of 100 bytes, 60 may go
// first and 40 in the next turn. On failure the part already written stays in the file.
FileCause writeFile(int fd, const void *buffer, std::size_t length)
{
    const char *p = static_cast<const char *>(buffer);
    while (length > 0) {
        ssize_t n = ::write(fd, p, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return causeOf(errno);
        }
        // Without this a write that makes no progress would loop forever.
        if (n == 0)
            return FileCause::DiskFull;
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return FileCause::None;
}

// Reaching the end of the file early is not an error: the result is None and *got is below length.
// On a read error *got still tells how many bytes arrived before it.
FileCause readFile(int fd, void *buffer, std::size_t length, std::size_t *got)
{
    std::size_t total = 0;
    char *p = static_cast<char *>(buffer);
    while (total < length) {
        ssize_t n = ::read(fd, p + total, length - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (got != nullptr)
                *got = total;
            return causeOf(errno);
        }
        if (n == 0)
            break;
        total += static_cast<std::size_t>(n);
    }
    if (got != nullptr)
        *got = total;
    return FileCause::None;
}

FileCause closeFile(int fd)
{
    if (fd < 0)
        return FileCause::InvalidFile;
    ::flock(fd, LOCK_UN);
    // The descriptor is gone after close whatever it answers; EINTR is not retried.
    if (::close(fd) != 0 && errno != EINTR)
        return causeOf(errno);
    return FileCause::None;
}

// Everything but the hidden mark comes from the descriptor; nativePath serves only for its last
// name, where a leading dot means hidden.
bool fileStatus(int fd, const std::string &nativePath, FileInfo *info)
{
    if (info == nullptr || fd < 0)
        return false;
    *info = FileInfo{};
    struct statx sx = {};
    // -1 stands for "no birth time": not every file system records one, and the change time then
    // takes its place.
    int64_t birth = -1;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) != 0)
        birth = sx.stx_btime.tv_sec;
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        return false;
    info->creationTime = birth >= 0 ? birth : st.st_ctim.tv_sec;
    info->lastWriteTime = st.st_mtim.tv_sec;
    info->lastAccessTime = st.st_atim.tv_sec;
    info->size = st.st_size;
    uint8_t attributes = 0;
    // Read-only is judged by the owner's write bit alone, not by whether this process may write.
    if ((st.st_mode & S_IWUSR) == 0)
        attributes |= kFileAttrReadOnly;
    const std::string name = std::filesystem::path(nativePath).filename().string();
    if (!name.empty() && name[0] == '.')
        attributes |= kFileAttrHidden;
    attributes |= S_ISDIR(st.st_mode) ? kFileAttrDirectory : kFileAttrArchive;
    info->attributes = attributes;
    return true;
}

// A snapshot for telling whether a file changed between two looks. Device and inode reveal a file
// replaced under the same name, even when size and times match.
std::optional<FileStamp> fileStamp(const std::string &nativePath)
{
    struct stat st = {};
    if (nativePath.empty() || ::stat(nativePath.c_str(), &st) != 0)
        return std::nullopt;
    const auto ns = [](const struct timespec &t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
    FileStamp stamp;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = st.st_size;
    stamp.modifiedNs = ns(st.st_mtim);
    stamp.changedNs = ns(st.st_ctim);
    // The change time cannot be set back, unlike the modification time.
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Settled means the last change is over a second old. At 10.5 s a file changed at 10.0 s is
    // not settled, because another write could still fall within the same timestamp; at 11.5 s it
    // is.
    stamp.settled = std::max(stamp.modifiedNs, stamp.changedNs) < ns(now) - 1000000000;
    return stamp;
}

bool appendToFile(const std::string &nativePath, std::string_view text)
{
    if (nativePath.empty())
        return false;
    int d;
    do {
        // O_APPEND puts each write at the current end, even when others append as well.
        d = ::open(nativePath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (d < 0 && errno == EINTR);
    if (d < 0)
        return false;
    const bool written = writeFile(d, text.data(), text.size()) == FileCause::None;
    ::close(d);
    return written;
}

std::string replacementPath(const std::string &nativePath)
{
    // The same folder means the same file system, which rename needs to swap the files in one
    // step.
    return nativePath + ".partial";
}

// Expects the complete new content at replacementPath. Until the rename the target keeps its old
// content, and on failure the replacement is removed.
FileCause commitReplacement(const std::string &nativePath)
{
    const std::string replacement = replacementPath(nativePath);
    FileCause cause = FileCause::None;
    const int fd = ::open(replacement.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        cause = causeOf(errno);
    } else {
        // The data must reach the disk before the rename; otherwise a crash could leave the
        // target's name on an incomplete file.
        if (::fsync(fd) != 0)
            cause = causeOf(errno);
        ::close(fd);
    }
    if (cause == FileCause::None && ::rename(replacement.c_str(), nativePath.c_str()) != 0)
        cause = causeOf(errno);
    if (cause != FileCause::None) {
        discardReplacement(nativePath);
        return cause;
    }
    // The new name lasts once the folder itself is on the disk.
    const std::string folder = std::filesystem::path(nativePath).parent_path().string();
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The rename has already happened, so a folder that cannot be opened or synced does not turn
    // the result into a failure.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return FileCause::None;
}

void discardReplacement(const std::string &nativePath)
{
    ::unlink(replacementPath(nativePath).c_str());
}

FileCause replaceFile(const std::string &nativePath, const void *data, std::size_t length)
{
    const std::string replacement = replacementPath(nativePath);
    const int fd = ::open(replacement.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return openCause(errno, replacement);
    FileCause cause = writeFile(fd, data, length);
    // A close error counts only when the write succeeded, so the first cause is the one reported.
    if (::close(fd) != 0 && cause == FileCause::None && errno != EINTR)
        cause = causeOf(errno);
    if (cause != FileCause::None) {
        discardReplacement(nativePath);
        return cause;
    }
    return commitReplacement(nativePath);
}

} // namespace port
