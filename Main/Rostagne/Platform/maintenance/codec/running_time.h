// The running-time record: a count of ten-minute ticks, unsigned 32-bit
// little-endian, and a check byte (the sum of the four count bytes modulo
// 256). The counter keeps it twice; readers take a copy only when it is whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace maintcodec
{

constexpr std::size_t kRunningTimeRecordSize = 5;

// The five bytes of a count.
std::array<uint8_t, kRunningTimeRecordSize> encodeRunningTime(uint32_t count);

// The count of a record: its first five bytes when there are at least five and
// the check byte matches; bytes after the fifth are not looked at.
std::optional<uint32_t> decodeRunningTime(const uint8_t *bytes, std::size_t size);

} // namespace maintcodec
