/*
 * Implements a file stream on C stdio whose mode decides between reading, writing in place and
 * replacing a file as a whole. In replace mode the data goes to a separate file, and Commit puts
 * it in place of the target. A non-empty FNative marks such a replacement as pending, and the
 * destructor discards it if Commit was not reached.
 */
#include "framework/Stream.h"

#include "port/file.h"
#include "port/paths.h"

#include <limits>
#include <utility>

namespace framework
{

TFileStream::TFileStream(const std::string &fileName, TMode mode) : FMode(mode)
{
    const std::string native = port::nativePath(fileName);
    // A pipe or folder of the name is refused at once rather than waited on.
    if (!native.empty() && mode == TMode::fmReplace) {
        FFile = port::openFileStream(port::replacementPath(native), true);
        if (FFile != nullptr)
            FNative = native;
    } else if (!native.empty()) {
        FFile = port::openFileStream(native, mode == TMode::fmCreate);
    }
    if (FFile == nullptr && Writes())
        throw EFCreateError(FormatStr("Cannot create file \"%s\"", {fileName}));
    if (FFile == nullptr)
        throw EFOpenError(FormatStr("Cannot open file \"%s\"", {fileName}));
}

TFileStream::~TFileStream()
{
    if (FFile != nullptr)
        std::fclose(FFile);
    if (!FNative.empty())
        port::discardReplacement(FNative);
}

void TFileStream::Commit()
{
    if (FNative.empty())
        return;
    // Cleared before anything can fail, so the destructor does not discard the replacement a
    // second time and a repeated Commit returns at once.
    const std::string native = std::move(FNative);
    FNative.clear();
    const bool closed = std::fclose(FFile) == 0;
    // fclose releases the handle even when it reports an error, so it must not be used or closed
    // again. Write then returns 0 and Seek throws.
    FFile = nullptr;
    if (!closed) {
        port::discardReplacement(native);
        throw EWriteError("Stream write error");
    }
    if (port::commitReplacement(native) != port::FileCause::None)
        throw EWriteError("Stream write error");
}

std::size_t TFileStream::Read(void *buffer, std::size_t count)
{
    if (count == 0 || FMode != TMode::fmOpenRead)
        return 0;
    return std::fread(buffer, 1, count, FFile);
}

// A failed flush counts as nothing written, even if fwrite had accepted the bytes.
std::size_t TFileStream::Write(const void *buffer, std::size_t count)
{
    if (count == 0 || !Writes() || FFile == nullptr)
        return 0;
    const std::size_t n = std::fwrite(buffer, 1, count, FFile);
    // Written through at once, so that a reader of the file sees every
    // finished line.
    if (std::fflush(FFile) != 0)
        return 0;
    return n;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    if (FFile == nullptr)
        throw EStreamError("Invalid stream position");
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    // fseek takes a long, which has 32 bits on Windows. There an offset of 3000000000 is refused
    // instead of being cut to a wrong position.
    if (offset < std::numeric_limits<long>::min() || offset > std::numeric_limits<long>::max())
        throw EStreamError("Invalid stream position");
    if (std::fseek(FFile, static_cast<long>(offset), whence) != 0) {
        // Before the start: the position becomes 0, as for the other streams.
        if (std::fseek(FFile, 0, SEEK_SET) != 0)
            throw EStreamError("Invalid stream position");
    }
    return static_cast<std::int64_t>(std::ftell(FFile));
}

std::int64_t TFileStream::Size() const
{
    if (FFile == nullptr)
        return 0;
    // The size is found by moving to the end, so the old position is noted and restored for the
    // next read or write.
    const long here = std::ftell(FFile);
    if (here < 0 || std::fseek(FFile, 0, SEEK_END) != 0)
        return 0;
    const long end = std::ftell(FFile);
    std::fseek(FFile, here, SEEK_SET);
    return end < 0 ? 0 : end;
}

} // namespace framework
