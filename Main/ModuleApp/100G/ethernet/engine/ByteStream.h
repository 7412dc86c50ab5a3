// Seekable byte streams for the traffic engine: an abstract stream and an
// in-memory implementation. Every read and write is bounds-checked; a short
// read raises EStreamError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace ethernet
{

class EStreamError : public std::runtime_error
{
  public:
    explicit EStreamError(const std::string &message) : std::runtime_error(message) {}
};

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream
{
  public:
    virtual ~TStream() = default;

    // Reads up to count bytes; returns how many were read.
    virtual std::size_t Read(void *buffer, std::size_t count) = 0;
    // Writes count bytes; returns how many were written.
    virtual std::size_t Write(const void *buffer, std::size_t count) = 0;
    // Moves the position; returns the new position.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual std::int64_t Size() const = 0;

    std::int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, soBeginning); }

    // Exactly count bytes or EStreamError "Stream read error".
    void ReadBuffer(void *buffer, std::size_t count);
    // Exactly count bytes or EStreamError "Stream write error".
    void WriteBuffer(const void *buffer, std::size_t count);
};

// A growable memory stream. Writing past the end extends it (a gap left by a
// seek beyond the end is zero-filled).
class TByteStream : public TStream
{
  public:
    TByteStream() = default;
    explicit TByteStream(std::span<const std::uint8_t> bytes) : FData(bytes.begin(), bytes.end()) {}

    std::size_t Read(void *buffer, std::size_t count) override;
    std::size_t Write(const void *buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() const override { return static_cast<std::int64_t>(FData.size()); }

    const std::vector<std::uint8_t> &Bytes() const { return FData; }
    void Clear();

  private:
    std::vector<std::uint8_t> FData;
    std::size_t FPos = 0;
};

} // namespace ethernet
