/*
 * Packs values of any bit width into a byte stream and unpacks them again through a one-byte
 * buffer. WriteBit and ReadBit carry the unaligned and integer traffic, and FBitPos modulo 8 tells
 * them where in FBuffer they are. Byte strings that start on a byte boundary bypass the buffer and
 * go straight to the stream. One object works in one direction only, fixed by its mode, and a call
 * for the other direction throws.
 */
#include "engine/BitStream.h"

#include <cstring>

namespace ethernet
{

namespace
{

// Integers pass through a 64-bit accumulator, hence the limits of 8 bytes and 64 bits.
void CheckSwapArgs(int buf_size, int bits)
{
    if (buf_size < 0 || buf_size > 8 || bits < 0 || bits > 64)
        throw framework::EStreamError("Bit count out of range");
}

void CheckByteArgs(int buf_size, int bits)
{
    if (buf_size < 0 || bits < 0 || bits / 8 > buf_size)
        throw framework::EStreamError("Bit count out of range");
}

} // namespace

void TBitStream::CheckMode(TBitStreamMode mode) const
{
    if (FMode != mode)
        throw framework::EStreamError(mode == bsRead ? "Bit stream is not readable"
                                                     : "Bit stream is not writable");
}

std::int64_t TBitStream::BitSize() const
{
    return FMode == bsWrite ? FBitPos : FStream.Size() * 8;
}

std::int64_t TBitStream::ByteSize() const
{
    return FMode == bsWrite ? (FBitPos + 7) / 8 : FStream.Size();
}

void TBitStream::WriteBit(bool bit)
{
    const int in_byte = static_cast<int>(FBitPos % 8);
    if (in_byte == 0)
        FBuffer = 0;
    if (bit)
        FBuffer |= static_cast<std::uint8_t>(1u << (7 - in_byte));
    ++FBitPos;
    // The byte reaches the stream only with its eighth bit, so up to seven trailing bits wait in
    // FBuffer until later writes complete them.
    if (FBitPos % 8 == 0)
        FStream.WriteBuffer(&FBuffer, 1);
}

bool TBitStream::ReadBit()
{
    const int in_byte = static_cast<int>(FBitPos % 8);
    // The whole byte is fetched for its first bit, so the stream position runs ahead of FBitPos
    // inside a byte.
    if (in_byte == 0)
        FStream.ReadBuffer(&FBuffer, 1);
    ++FBitPos;
    return (FBuffer >> (7 - in_byte)) & 1u;
}

void TBitStream::WriteBuffer(const void *buffer, int buf_size, int bits, bool swap)
{
    CheckMode(bsWrite);
    const auto *bytes = static_cast<const std::uint8_t *>(buffer);
    if (swap) {
        CheckSwapArgs(buf_size, bits);
        std::uint64_t value = 0;
        for (int i = 0; i < buf_size; ++i)
            value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
        // Bits above the supplied bytes go out as zeros.
        for (int b = bits - 1; b >= 0; --b)
            WriteBit((value >> b) & 1u);
        return;
    }
    CheckByteArgs(buf_size, bits);
    const int count = bits / 8;
    if (FBitPos % 8 == 0) {
        FStream.WriteBuffer(bytes, static_cast<std::size_t>(count));
        FBitPos += 8 * count;
    } else {
        // Not on a byte boundary: keep the pending bits by going bit by bit.
        for (int i = 0; i < count; ++i)
            for (int b = 7; b >= 0; --b)
                WriteBit((bytes[i] >> b) & 1u);
    }
}

void TBitStream::ReadBuffer(void *buffer, int buf_size, int bits, bool swap)
{
    CheckMode(bsRead);
    auto *bytes = static_cast<std::uint8_t *>(buffer);
    if (swap) {
        CheckSwapArgs(buf_size, bits);
        std::uint64_t value = 0;
        for (int b = 0; b < bits; ++b)
            value = (value << 1) | (ReadBit() ? 1u : 0u);
        for (int i = 0; i < buf_size; ++i)
            bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
        return;
    }
    CheckByteArgs(buf_size, bits);
    const int count = bits / 8;
    if (FBitPos % 8 == 0) {
        FStream.ReadBuffer(bytes, static_cast<std::size_t>(count));
        FBitPos += 8 * count;
    } else {
        for (int i = 0; i < count; ++i) {
            std::uint8_t byte = 0;
            for (int b = 0; b < 8; ++b)
                byte = static_cast<std::uint8_t>((byte << 1) | (ReadBit() ? 1u : 0u));
            bytes[i] = byte;
        }
    }
}

// Rewind(21) goes to byte 2 and bit 16. Landing on a boundary makes the next bit start a fresh
// FBuffer, so pending bits of an unfinished byte are dropped.
void TBitStream::Rewind(std::int64_t bit_pos)
{
    if (bit_pos < 0)
        throw framework::EStreamError("Invalid stream position");
    FStream.SetPosition(bit_pos / 8);
    FBitPos = (bit_pos / 8) * 8;
}

void TBitStream::WriteValue(std::uint64_t value, int bits)
{
    // The bytes are laid out by shifts, so the host's byte order does not matter.
    // WriteValue(0x123, 12) sends 0001 0010 0011.
    std::uint8_t le[8];
    for (int i = 0; i < 8; ++i)
        le[i] = static_cast<std::uint8_t>(value >> (8 * i));
    WriteBuffer(le, 8, bits, true);
}

std::uint64_t TBitStream::ReadValue(int bits)
{
    std::uint8_t le[8] = {};
    ReadBuffer(le, 8, bits, true);
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= static_cast<std::uint64_t>(le[i]) << (8 * i);
    return value;
}

} // namespace ethernet
