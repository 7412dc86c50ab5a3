// Byte streams: the abstract stream that parameters and packets write to and
// read from, and a stream held in memory.
//
// ReadBuffer and WriteBuffer move exactly the bytes asked for or raise
// EReadError "Stream read error" / EWriteError "Stream write error"; a short
// read never leaves bytes undefined for the caller to use.
#pragma once

#include "framework/Exception.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace framework
{

class EStreamError : public Exception
{
  public:
    using Exception::Exception;
};

class EReadError : public EStreamError
{
  public:
    using EStreamError::EStreamError;
};

class EWriteError : public EStreamError
{
  public:
    using EStreamError::EStreamError;
};

// A file that cannot be created or opened: "Cannot create file \"%s\"" /
// "Cannot open file \"%s\"".
class EFCreateError : public EStreamError
{
  public:
    using EStreamError::EStreamError;
};

class EFOpenError : public EStreamError
{
  public:
    using EStreamError::EStreamError;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream
{
  public:
    virtual ~TStream() = default;

    // Up to `count` bytes; returns how many were moved.
    virtual std::size_t Read(void *buffer, std::size_t count) = 0;
    virtual std::size_t Write(const void *buffer, std::size_t count) = 0;
    // Moves the position (never before 0) and returns the new one; a
    // position beyond the 64-bit range raises EStreamError "Invalid stream
    // position".
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual std::int64_t Size() const = 0;

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

    void ReadBuffer(void *buffer, std::size_t count);
    void WriteBuffer(const void *buffer, std::size_t count);
};

// A growable stream in memory. Writing past the end grows it; seeking past
// the end and writing fills the gap with zero bytes.
class TMemoryStream : public TStream
{
  public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> bytes) : FData(std::move(bytes)) {}
    explicit TMemoryStream(std::span<const std::uint8_t> bytes) : FData(bytes.begin(), bytes.end()) {}

    std::size_t Read(void *buffer, std::size_t count) override;
    std::size_t Write(const void *buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() const override { return static_cast<std::int64_t>(FData.size()); }

    void Clear();
    void SetSize(std::size_t size);
    const std::uint8_t *Memory() const { return FData.data(); }
    const std::vector<std::uint8_t> &Bytes() const { return FData; }

  private:
    std::vector<std::uint8_t> FData;
    std::size_t FPosition = 0;
};

// A file on disk, named by a system path (port/paths.h). It takes no lock:
// other readers and writers are not denied while it is open.
class TFileStream : public TStream
{
  public:
    enum class TMode {
        fmCreate,   // created, or emptied when it exists; written
        fmOpenRead, // must exist; read
        // Written as a whole new file: the bytes go to a replacement beside
        // the file, which Commit puts in the file's place; without a Commit
        // (a write failed, an exception left the writer) the replacement is
        // removed and the file is as it was, or still missing.
        fmReplace,
    };

    TFileStream(const std::string &fileName, TMode mode);
    ~TFileStream() override;

    // fmReplace: the file written so far takes the file's place (EWriteError
    // when it cannot; the file is then as it was). Nothing in other modes.
    void Commit();
    TFileStream(const TFileStream &) = delete;
    TFileStream &operator=(const TFileStream &) = delete;

    std::size_t Read(void *buffer, std::size_t count) override;
    std::size_t Write(const void *buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() const override;

  private:
    bool Writes() const { return FMode == TMode::fmCreate || FMode == TMode::fmReplace; }

    std::FILE *FFile = nullptr;
    TMode FMode;
    std::string FNative; // fmReplace: the file the replacement is for, until committed
};

// A stream over a file handle of the manager's file channel (AmIfReadFile,
// AmIfWriteFile). It is read or written strictly in sequence: it has no size
// and no position of its own beyond the count of bytes moved so far, and any
// seek that would move it raises EStreamError. A call the channel refuses
// moves nothing (0 bytes); every byte moved is added to Checksum, as an
// unsigned byte, modulo 2^32. The handle stays the caller's: the stream never
// ends the file.
class TAmIfStream : public TStream
{
  public:
    explicit TAmIfStream(void *hFile) : FHandle(hFile) {}

    std::size_t Read(void *buffer, std::size_t count) override;
    std::size_t Write(const void *buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    // Unknown to the stream: the bytes moved so far.
    std::int64_t Size() const override { return FMoved; }

    void *Handle() const { return FHandle; }
    std::uint32_t Checksum() const { return FChecksum; }
    void SetChecksum(std::uint32_t value) { FChecksum = value; }

  private:
    void AddToChecksum(const void *bytes, std::size_t count);

    void *FHandle;
    std::uint32_t FChecksum = 0;
    std::int64_t FMoved = 0;
};

} // namespace framework
