// Plain binary files opened for one user at a time.
//
// An open takes an advisory whole-file lock at once (without waiting), so a
// second opener of the same file - through another descriptor of this
// process or from another process - is refused with SharingViolation while
// the first keeps it open. Every failure is sorted into one of the causes
// below; their order is the order of the manager's file codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace port
{

enum class FileCause : int {
    None = 0,
    Generic = 1,
    NotFound = 2,
    BadPath = 3,
    TooManyOpen = 4,
    AccessDenied = 5,
    InvalidFile = 6,
    RemoveCurrentDir = 7,
    DirectoryFull = 8,
    BadSeek = 9,
    HardwareIo = 10,
    SharingViolation = 11,
    LockViolation = 12,
    DiskFull = 13,
    EndOfFile = 14,
};

enum class FileMode {
    WriteTruncate, // created when missing, emptied once the lock is held; write only
    ReadExisting,  // must exist; read only
};

// Opens `nativePath` with the lock held; on success *fd is the descriptor,
// else *fd is -1. Only a regular file is read, and only a regular file or a
// device written: a pipe, socket or folder of that name is refused
// (AccessDenied) without waiting for a peer.
FileCause openLockedFile(const std::string &nativePath, FileMode mode, int *fd);
// A C stream on `nativePath` ("rb" reads, "wb" creates or empties), opened
// as openLockedFile opens (without the lock): null, with nothing waited
// for, for a pipe, socket or folder, or when it cannot be opened.
std::FILE *openFileStream(const std::string &nativePath, bool write);
// Opens `nativePath` for reading only, without the lock, by the same rule:
// only a regular file; a pipe, socket, folder or device of that name is
// refused (AccessDenied) without waiting for a peer. On success *fd is the
// descriptor (closeFile closes it), else *fd is -1.
FileCause openRegularFile(const std::string &nativePath, int *fd);
// Writes every byte.
FileCause writeFile(int fd, const void *buffer, std::size_t length);
// Reads until `length` bytes or the end of the file; *got is what arrived.
// Reaching the end early is no failure (None with *got < length).
FileCause readFile(int fd, void *buffer, std::size_t length, std::size_t *got);
// Releases the lock and closes.
FileCause closeFile(int fd);

// Attribute bits of the system's file status.
inline constexpr uint8_t kFileAttrReadOnly = 0x01;
inline constexpr uint8_t kFileAttrHidden = 0x02;
inline constexpr uint8_t kFileAttrDirectory = 0x10;
inline constexpr uint8_t kFileAttrArchive = 0x20;

struct FileInfo {
    int64_t creationTime = 0; // seconds since 1970-01-01 00:00 UTC (birth time when known, else change time)
    int64_t lastWriteTime = 0;
    int64_t lastAccessTime = 0;
    int64_t size = 0;
    uint8_t attributes = 0; // read-only without owner write permission, hidden for a leading '.',
                            // directory, archive for every other file
};

// The status of an open descriptor; false when it cannot be read.
bool fileStatus(int fd, const std::string &nativePath, FileInfo *info);

// What tells one state of a file or folder from another: which file it is,
// its size and the times of its last changes.
struct FileStamp {
    uint64_t device = 0, inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0; // content, ns since 1970-01-01 00:00 UTC
    int64_t changedNs = 0;  // content or entry (names in a folder, rights)
    // Last changed more than a second before the stamp was taken. The file
    // system's clock is coarse, so only then is a later change sure to give
    // another stamp.
    bool settled = false;

    bool sameState(const FileStamp &other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modifiedNs == other.modifiedNs && changedNs == other.changedNs;
    }
};

// The stamp of the file or folder `nativePath` names (links followed);
// nothing when there is none.
std::optional<FileStamp> fileStamp(const std::string &nativePath);

// Appends `text` whole to the file `nativePath` names, created when missing:
// the name is opened for this append alone (without waiting for the peer of
// a pipe of that name), written with one system write and closed again, so
// every append finds the file the name leads to at that moment. False when
// it cannot be opened or written. Not locked: the caller serialises appends.
bool appendToFile(const std::string &nativePath, std::string_view text);

// Replacing a file whole. What takes a file's place is written in full under
// the replacement name first (same folder, so the rename stays on one
// volume) and only then renamed over the file: a reader, a crash or a failed
// write finds the old file or the new one, never a part of either.
//
// The name `nativePath`'s replacement is written under (the path and a
// fixed suffix; works on any form of path).
std::string replacementPath(const std::string &nativePath);
// Puts the finished replacement in the file's place: its bytes are flushed to
// the disk, then it is renamed over `nativePath`. On failure the replacement
// is removed and the file left as it was.
FileCause commitReplacement(const std::string &nativePath);
// Removes a replacement that will not be used (nothing when there is none).
void discardReplacement(const std::string &nativePath);
// `length` bytes as the whole new content of `nativePath`: written to the
// replacement, committed. On failure the file is as it was.
FileCause replaceFile(const std::string &nativePath, const void *data, std::size_t length);

} // namespace port
