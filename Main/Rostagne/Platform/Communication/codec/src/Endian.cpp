/*
 * Moves integers and raw bytes between host values and wire order, whatever the byte order of the
 * host. Integers first pass through a least-significant-first form, which CQvEndian then copies or
 * reverses. Writer and reader each keep a position and a sticky ok flag: a step that does not fit
 * clears the flag and later transfers fail too, so a caller can chain calls and check once at the
 * end.
 */
#include "codec/Endian.h"
#include "codec/ByteIo.h"

#include <algorithm>
#include <cstring>

void CQvEndian::Convert(const void *src, void *dst, std::size_t length) const
{
    const auto *s = static_cast<const uint8_t *>(src);
    auto *d = static_cast<uint8_t *>(dst);
    if (!m_reverse) {
        std::memmove(d, s, length);
        return;
    }
    // Reversing in place needs its own path, because the loop below would overwrite bytes it has
    // yet to read. When reversing, the two buffers must be the same or not overlap at all.
    if (s == d) {
        std::reverse(d, d + length);
        return;
    }
    for (std::size_t i = 0; i < length; ++i)
        d[length - 1 - i] = s[i];
}

uint32_t CQvEndian::ConvertLong(uint32_t value) const
{
    uint32_t out;
    Convert(&value, &out, sizeof out);
    return out;
}

uint16_t CQvEndian::ConvertShort(uint16_t value) const
{
    uint16_t out;
    Convert(&value, &out, sizeof out);
    return out;
}

namespace
{

// The PC's own order is little-endian: put a host value's bytes least
// significant first, whatever host this runs on.
void HostToLittle(const void *hostValue, uint8_t *out, std::size_t n)
{
    // n must be 2, 4 or 8; any other value takes the 8-byte path.
    uint64_t v = 0;
    if (n == 2) {
        uint16_t x;
        std::memcpy(&x, hostValue, 2);
        v = x;
    } else if (n == 4) {
        uint32_t x;
        std::memcpy(&x, hostValue, 4);
        v = x;
    } else {
        std::memcpy(&v, hostValue, 8);
    }
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(v >> (8 * i));
}

void LittleToHost(const uint8_t *in, void *hostValue, std::size_t n)
{
    uint64_t v = 0;
    // Each byte is widened before the shift because it would otherwise be promoted only to int,
    // too narrow for the larger shifts of 8-byte values.
    for (std::size_t i = 0; i < n; ++i)
        v |= static_cast<uint64_t>(in[i]) << (8 * i);
    if (n == 2) {
        uint16_t x = static_cast<uint16_t>(v);
        std::memcpy(hostValue, &x, 2);
    } else if (n == 4) {
        uint32_t x = static_cast<uint32_t>(v);
        std::memcpy(hostValue, &x, 4);
    } else {
        std::memcpy(hostValue, &v, 8);
    }
}

} // namespace

CmByteWriter &CmByteWriter::Raw(const void *data, std::size_t n)
{
    // Capping the position at the size keeps the subtraction from wrapping. A block that does not
    // fit is refused whole.
    if (!m_ok || n > m_buf.size() - std::min(m_pos, m_buf.size())) {
        m_ok = false;
        return *this;
    }
    if (n)
        std::memcpy(m_buf.data() + m_pos, data, n);
    m_pos += n;
    return *this;
}

CmByteWriter &CmByteWriter::Zeros(std::size_t n)
{
    if (!m_ok || n > m_buf.size() - std::min(m_pos, m_buf.size())) {
        m_ok = false;
        return *this;
    }
    std::memset(m_buf.data() + m_pos, 0, n);
    m_pos += n;
    return *this;
}

CmByteWriter &CmByteWriter::Seek(std::size_t offset)
{
    // The end itself is a valid position. A good offset does not clear an earlier failure.
    if (offset > m_buf.size())
        m_ok = false;
    else
        m_pos = offset;
    return *this;
}

CmByteWriter &CmByteWriter::Int(const void *hostValue, std::size_t n)
{
    // With reversal on, a 2-byte 0x1234 is 34 12 here and 12 34 on the wire.
    uint8_t little[8];
    HostToLittle(hostValue, little, n);
    uint8_t wire[8];
    // Little-endian bytes reversed are the big-endian wire bytes.
    m_endian.Convert(little, wire, n);
    return Raw(wire, n);
}

bool CmByteReader::Take(void *hostValue, std::size_t n)
{
    if (!m_ok || n > Remaining()) {
        m_ok = false;
        // Zeroing gives U16, U32 and U64, whose locals start uninitialised, a defined 0 to return.
        std::memset(hostValue, 0, n);
        return false;
    }
    uint8_t little[8];
    m_endian.Convert(m_buf.data() + m_pos, little, n);
    LittleToHost(little, hostValue, n);
    m_pos += n;
    return true;
}

uint8_t CmByteReader::U8()
{
    uint8_t v = 0;
    Raw(&v, 1);
    return v;
}

uint16_t CmByteReader::U16()
{
    uint16_t v;
    Take(&v, 2);
    return v;
}

uint32_t CmByteReader::U32()
{
    uint32_t v;
    Take(&v, 4);
    return v;
}

uint64_t CmByteReader::U64()
{
    uint64_t v;
    Take(&v, 8);
    return v;
}

void CmByteReader::Raw(void *dst, std::size_t n)
{
    if (!m_ok || n > Remaining()) {
        m_ok = false;
        if (n)
            std::memset(dst, 0, n);
        return;
    }
    if (n)
        std::memcpy(dst, m_buf.data() + m_pos, n);
    m_pos += n;
}

void CmByteReader::Skip(std::size_t n)
{
    if (!m_ok || n > Remaining())
        m_ok = false;
    else
        m_pos += n;
}

CmByteReader &CmByteReader::Seek(std::size_t offset)
{
    if (offset > m_buf.size())
        m_ok = false;
    else
        m_pos = offset;
    return *this;
}
