// Bounds-checked byte writer and reader for unit-link frames. Integers go
// through the link's byte order: big-endian when the converter reverses,
// the PC's little-endian order when it copies. A read or write past the end
// never touches memory outside the span; it marks the cursor failed instead.
#pragma once

#include "codec/Endian.h"

#include <cstddef>
#include <cstdint>
#include <span>

class CmByteWriter
{
  public:
    CmByteWriter(std::span<uint8_t> buffer, const CQvEndian &endian) : m_buf(buffer), m_endian(endian) {}

    CmByteWriter &U8(uint8_t v) { return Raw(&v, 1); }
    CmByteWriter &U16(uint16_t v) { return Int(&v, 2); }
    CmByteWriter &U32(uint32_t v) { return Int(&v, 4); }
    CmByteWriter &I32(int32_t v) { return Int(&v, 4); }
    CmByteWriter &U64(uint64_t v) { return Int(&v, 8); }
    // Bytes copied as they are (names, serial numbers, MAC addresses).
    CmByteWriter &Raw(const void *data, std::size_t n);
    CmByteWriter &Zeros(std::size_t n);
    CmByteWriter &Seek(std::size_t offset);

    std::size_t Offset() const { return m_pos; }
    bool Ok() const { return m_ok; }

  private:
    CmByteWriter &Int(const void *hostValue, std::size_t n);
    std::span<uint8_t> m_buf;
    const CQvEndian &m_endian;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

class CmByteReader
{
  public:
    CmByteReader(std::span<const uint8_t> buffer, const CQvEndian &endian) : m_buf(buffer), m_endian(endian)
    {
    }

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint64_t U64();
    // Copies n bytes; on a short buffer copies nothing, zero-fills dst and fails.
    void Raw(void *dst, std::size_t n);
    void Skip(std::size_t n);
    CmByteReader &Seek(std::size_t offset);

    std::size_t Offset() const { return m_pos; }
    std::size_t Remaining() const { return m_pos <= m_buf.size() ? m_buf.size() - m_pos : 0; }
    bool Ok() const { return m_ok; }

  private:
    bool Take(void *hostValue, std::size_t n);
    std::span<const uint8_t> m_buf;
    const CQvEndian &m_endian;
    std::size_t m_pos = 0;
    bool m_ok = true;
};
