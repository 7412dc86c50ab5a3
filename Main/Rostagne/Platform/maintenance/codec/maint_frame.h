// Headers of the maintenance protocol: every request and every reply starts
// with 16 bytes, multi-byte fields unsigned 32-bit little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace maintcodec
{

constexpr std::size_t kHeaderSize = 16;
constexpr uint16_t kMaintenancePort = 63804;

enum Command : uint8_t {
    kReadFlash = 1,
    kWriteFlash = 2,
    kCheckFlash = 3,
    kKillTasks = 4,
    kResetFpga = 5,
    kSwitchFpga = 6,
};

// Selector offset that asks the controller to check a write with CRC-32.
constexpr uint8_t kCrcSelectorFlag = 16;
constexpr uint32_t kFlashLimit = 0x8000000;   // every flash area ends within 128 MiB
constexpr uint32_t kWriteAlignment = 0x20000; // write addresses: 128 KiB blocks

struct RequestHeader {
    uint8_t command = 0;
    uint8_t selector = 0; // flash selector, or the first switch value
    uint32_t a = 0;       // flash address, or the second switch value
    uint32_t b = 0;       // length, CRC-32, or the third switch value
    uint32_t length = 0;  // data bytes after the header
};

struct ReplyHeader {
    uint8_t command = 0;
    uint8_t spare = 0;  // not examined
    uint8_t status = 0; // 1 = accepted
    uint8_t selector = 0;
    uint32_t a = 0;
    uint32_t result = 0;
    uint32_t length = 0;
};

using HeaderBytes = std::array<uint8_t, kHeaderSize>;

void putLe32(uint8_t *p, uint32_t v);
uint32_t getLe32(const uint8_t *p);

HeaderBytes encodeRequest(const RequestHeader &h);
RequestHeader decodeRequest(const uint8_t *bytes);
HeaderBytes encodeReply(const ReplyHeader &h);
ReplyHeader decodeReply(const uint8_t *bytes);

} // namespace maintcodec
