// Reads or writes a sequence of bits over a byte stream, most significant
// bit of each byte first. Frame data uses it to turn header fields of any
// bit width into header bytes and back.
#pragma once

#include "framework/Stream.h"

#include <cstdint>

namespace ethernet
{

enum TBitStreamMode { bsRead, bsWrite };

class TBitStream
{
  public:
    // The stream is not owned and is used from its current position.
    TBitStream(framework::TStream &stream, TBitStreamMode mode) : FStream(stream), FMode(mode) {}

    framework::TStream &Stream() const { return FStream; }
    TBitStreamMode Mode() const { return FMode; }

    // Write mode: bits written so far; read mode: the stream's size in bits.
    std::int64_t BitSize() const;
    // Write mode: whole bytes started so far; read mode: the stream's size.
    std::int64_t ByteSize() const;
    std::int64_t BitPos() const { return FBitPos; }

    // swap true (integers): buf_size bytes (at most 8) are a little-endian
    // number whose low `bits` bits (at most 64) go out most significant first.
    // swap false (byte strings): bits div 8 bytes of the buffer in order; the
    // bit position moves by those whole bytes, so the bits of a width that is
    // no multiple of 8 beyond the last whole byte are neither copied nor
    // counted.
    void WriteBuffer(const void *buffer, int buf_size, int bits, bool swap);
    // swap true: `bits` bits are shifted into a 64-bit accumulator whose low
    // buf_size bytes are stored little-endian; swap false: bits div 8 bytes,
    // moving by whole bytes as WriteBuffer does.
    void ReadBuffer(void *buffer, int buf_size, int bits, bool swap);

    // Positions the stream at byte bit_pos div 8 (a position inside a byte is
    // rounded down to the byte) and the bit position at that byte times 8.
    // bit_pos counts from the start of the byte stream, not from where this
    // bit stream began: a bit stream created at byte n returns to its start
    // with Rewind(8 * n).
    void Rewind(std::int64_t bit_pos);

    // Shorthands over WriteBuffer/ReadBuffer with swap for up to 64 bits.
    void WriteValue(std::uint64_t value, int bits);
    std::uint64_t ReadValue(int bits);

  private:
    void WriteBit(bool bit);
    bool ReadBit();
    void CheckMode(TBitStreamMode mode) const;

    framework::TStream &FStream;
    TBitStreamMode FMode;
    std::int64_t FBitPos = 0;
    std::uint8_t FBuffer = 0;
};

} // namespace ethernet
