/*
 * Turns port-level file calls into the manager's result codes, with the open descriptor as the
 * only gate. Both open calls go through Open, which sets fd_ and path_ together once the port has
 * succeeded, and Close resets both. Reads, writes and status queries check IsOpen first, so a
 * closed object answers with a code or a zeroed record. Failed transfers are reported through one
 * process-wide host, which CQvFlFileMng sets and clears.
 */
#include "CQvFlFile.h"

#include "CQvFlFileMng.h"

#include "port/file.h"
#include "port/msgbox.h"
#include "port/paths.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{

std::atomic<IQvFlFileHost *> g_host{nullptr};

constexpr const char *kCaption = "File error";

uint32_t ToFileTime(int64_t seconds)
{
    // Clamped at both ends instead of wrapping: -5 gives 0, and 4294967296 gives 4294967295.
    return seconds <= 0 ? 0u : static_cast<uint32_t>(std::min<int64_t>(seconds, UINT32_MAX));
}

// A failed read or write is shown unless the unit is remote or the panel locked.
void ShowFailure(const char *text)
{
    // Loaded once, so the null test and the calls below use the same pointer even if SetHost
    // stores another one meanwhile.
    IQvFlFileHost *host = g_host.load();
    if (host == nullptr || host->IsRemote() || host->IsPanelLock())
        return;
    host->MessageBox(nullptr, text, kCaption, MB_OK | MB_ICONERROR);
}

} // namespace

CQvFlFile::CQvFlFile()
{
    std::memset(&status_, 0, sizeof status_);
}

CQvFlFile::~CQvFlFile()
{
    Close();
}

void CQvFlFile::SetHost(IQvFlFileHost *host)
{
    g_host.store(host);
}

IQvFlFileHost *CQvFlFile::GetHost()
{
    return g_host.load();
}

int32_t CQvFlFile::ErrorCodeFromException(int cause)
{
    if (cause == 0)
        return QVFL_OK;
    // Causes 1 to 14 land on codes 202 to 215, so cause 2 becomes 203; a negative cause or 15
    // falls through to QVFL_FAILED.
    if (cause >= 1 && cause <= 14)
        return 201 + cause;
    return QVFL_FAILED;
}

int32_t CQvFlFile::Open(const char *path, bool forWrite)
{
    if (path == nullptr)
        return QVFL_NULL_ARGUMENT;
    // Without this the old descriptor would be overwritten and never closed. If the new open then
    // fails, the object stays closed.
    if (IsOpen())
        Close();
    const std::string native = port::nativePath(path);
    int fd = -1;
    const port::FileCause cause = port::openLockedFile(
        native, forWrite ? port::FileMode::WriteTruncate : port::FileMode::ReadExisting, &fd);
    if (cause != port::FileCause::None)
        return ErrorCodeFromException(static_cast<int>(cause));
    fd_ = fd;
    path_ = native;
    return QVFL_OK;
}

int32_t CQvFlFile::OpenForWrite(const char *path)
{
    return Open(path, true);
}

int32_t CQvFlFile::OpenForRead(const char *path)
{
    return Open(path, false);
}

int32_t CQvFlFile::Close()
{
    if (!IsOpen())
        return QVFL_OK;
    const port::FileCause cause = port::closeFile(fd_);
    // Reset even when closing failed, so the destructor does not close the same descriptor again.
    fd_ = -1;
    path_.clear();
    return ErrorCodeFromException(static_cast<int>(cause));
}

int32_t CQvFlFile::Write(const void *buffer, unsigned length)
{
    if (buffer == nullptr)
        return QVFL_NULL_ARGUMENT;
    const int32_t code = IsOpen()
                             ? ErrorCodeFromException(static_cast<int>(port::writeFile(fd_, buffer, length)))
                             : ErrorCodeFromException(static_cast<int>(port::FileCause::InvalidFile));
    if (code != QVFL_OK)
        ShowFailure(code == QVFL_DISK_FULL ? "Insufficient disk space." : "File cannot be saved.");
    return code;
}

int32_t CQvFlFile::Read(void *buffer, unsigned length)
{
    if (buffer == nullptr)
        return QVFL_NULL_ARGUMENT;
    std::size_t got = 0;
    const int32_t code =
        IsOpen() ? ErrorCodeFromException(static_cast<int>(port::readFile(fd_, buffer, length, &got)))
                 : ErrorCodeFromException(static_cast<int>(port::FileCause::InvalidFile));
    if (code != QVFL_OK) {
        ShowFailure("File cannot be loaded.");
        return code;
    }
    return got < length ? QVFL_END_OF_FILE : QVFL_OK;
}

QVFILESTATUS *CQvFlFile::GetFileStatus()
{
    // Clears what an earlier call left, and supplies the zero after a short name, since the copy
    // below writes no terminator. Callers share this one record, so the next call changes what
    // they hold.
    std::memset(&status_, 0, sizeof status_);
    port::FileInfo info;
    if (!IsOpen() || !port::fileStatus(fd_, path_, &info))
        return &status_;
    status_.dwCreationTime = ToFileTime(info.creationTime);
    status_.dwLastWriteTime = ToFileTime(info.lastWriteTime);
    status_.dwLastAccessTime = ToFileTime(info.lastAccessTime);
    status_.lSize = static_cast<int32_t>(std::min<int64_t>(info.size, INT32_MAX));
    status_.byAttribute = info.attributes;
    // At most 260 bytes: a path of 260 characters or more is not terminated in the field.
    std::memcpy(status_.szFullName, path_.data(), std::min(path_.size(), sizeof status_.szFullName));
    return &status_;
}
