// Byte order of the unit link.
//
// The link carries its 16- and 32-bit fields big-endian; controllers that use
// the PC's own (little-endian) order are served by switching the conversion
// off ([Communication] NoEndianConvert). One converter holds that choice; every
// multi-byte field put on or taken from the wire passes through it.
#pragma once

#include <cstddef>
#include <cstdint>

class CQvEndian
{
  public:
    // reverse = true: the wire is big-endian and blocks are reversed.
    explicit CQvEndian(bool reverse = true) : m_reverse(reverse) {}
    virtual ~CQvEndian() = default;

    // Writes the converted block to dst (reversed or copied); serves both
    // directions. A block of any length is one unit: eight bytes are
    // reversed end to end.
    void Convert(const void *src, void *dst, std::size_t length) const;
    uint32_t ConvertLong(uint32_t value) const;
    uint16_t ConvertShort(uint16_t value) const;

    bool Reverses() const { return m_reverse; }

  private:
    bool m_reverse;
};

// The converter from the NoEndianConvert value: 0 reverses, anything else copies.
inline CQvEndian EndianFromSetting(long noEndianConvert)
{
    return CQvEndian(noEndianConvert == 0);
}
