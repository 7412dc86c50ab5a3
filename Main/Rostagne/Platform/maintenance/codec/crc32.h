// Standard CRC-32 (reflected polynomial 0xEDB88320, initial value all ones,
// final complement), as the unit controller checks flash writes with it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace maintcodec
{

uint32_t crc32(const uint8_t *data, std::size_t size);

} // namespace maintcodec
