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
#include <span>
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

} // namespace framework
