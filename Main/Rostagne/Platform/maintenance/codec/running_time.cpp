/*
 * Encodes a tick count with its check byte and gives it back only when that byte matches.
 */
#include "running_time.h"

#include "maint_frame.h"

namespace maintcodec
{

namespace
{

uint8_t checkByte(const uint8_t *count)
{
    return static_cast<uint8_t>((count[0] + count[1] + count[2] + count[3]) & 0xFFu);
}

} // namespace

std::array<uint8_t, kRunningTimeRecordSize> encodeRunningTime(uint32_t count)
{
    std::array<uint8_t, kRunningTimeRecordSize> record{};
    putLe32(record.data(), count);
    record[4] = checkByte(record.data());
    return record;
}

std::optional<uint32_t> decodeRunningTime(const uint8_t *bytes, std::size_t size)
{
    // The tests run in this order so that no byte is read before pointer and size are known good;
    // five zero bytes pass as count 0.
    if (bytes == nullptr || size < kRunningTimeRecordSize || checkByte(bytes) != bytes[4])
        return std::nullopt;
    return getLe32(bytes);
}

} // namespace maintcodec
