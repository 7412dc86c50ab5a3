/*
 * Computes a CRC-32 a byte at a time through a lookup table; with no bytes the two complements
 * cancel and the result is 0.
 */
#include "crc32.h"

#include <array>

namespace maintcodec
{

namespace
{

// Built once, on first use (thread-safe static initialisation).
const std::array<uint32_t, 256> &table()
{
    static const std::array<uint32_t, 256> t = [] {
        std::array<uint32_t, 256> a{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // Entry 128 shifts seven times to 1, and the eighth step yields 0xEDB88320.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            a[i] = c;
        }
        return a;
    }();
    return t;
}

} // namespace

uint32_t crc32(const uint8_t *data, std::size_t size)
{
    const auto &t = table();
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = t[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

} // namespace maintcodec
