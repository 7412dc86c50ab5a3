// The capture memory of an Ethernet module: an image of 64-byte blocks (data
// bytes, one control bit per byte, one control word per block) built from
// frames, served through module data item 3 as the module answers a request
// of {start block, count}, and the ways a faulty module may answer instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace emulator
{

constexpr uint16_t kCaptureItem = 3;
constexpr std::size_t kCaptureBlockSize = 64;
constexpr std::size_t kCaptureMaxBlocks = 2048;

struct EthernetCaptureImage {
    std::vector<uint8_t> data;          // a multiple of 64 bytes
    std::vector<uint8_t> controlBits;   // byte p's bit at 7 - p % 8 of byte p / 8
    std::vector<uint64_t> controlWords; // one per block
};

// Control-word event bits of the block that holds a frame's last byte.
namespace capture_events
{
constexpr uint64_t kFcs = uint64_t{1} << 32;
constexpr uint64_t kUndersize = uint64_t{1} << 33;
constexpr uint64_t kOversize = uint64_t{1} << 34;
constexpr uint64_t kTrigger = uint64_t{1} << 63;
} // namespace capture_events

struct EthernetCaptureFrame {
    std::vector<uint8_t> bytes; // destination address through FCS
    uint32_t idleBefore = 12;   // idle characters before the start character
    uint64_t events = 0;        // capture_events bits
};

// The frames one after the other: idles, the start character, six 0x55 and
// 0xD5, the frame's bytes, the terminate character; idles fill the rest of
// `blocks` blocks. A frame is moved to the next block when its markers would
// share a control word with the previous frame's; frames that do not fit
// are left out. `macStarts` (may be null) receives each placed frame's first
// byte position.
EthernetCaptureImage BuildCaptureImage(const std::vector<EthernetCaptureFrame> &frames, std::size_t blocks,
                                       std::vector<std::size_t> *macStarts = nullptr);

// How the module answers one read.
enum class CaptureReplyFault {
    None,
    Short,         // the reply is cut one byte short
    MoreThanAsked, // the head counts one block more than asked for
    TotalTooLarge, // the head's total is beyond the memory
    WrongItem,     // the answer is for item 4
};

struct EthernetCaptureScript {
    EthernetCaptureImage image;
    bool triggers = false; // the trigger status shows while the capture runs
    CaptureReplyFault fault = CaptureReplyFault::None;
    uint32_t faultRead = 0; // the read (from 0 after a start) that goes wrong
};

// The answer to {start, count} (16-bit words in the module's byte order): an
// 8-byte head (blocks returned at 2, total at 6), the data of the blocks,
// then per block its control word (most significant byte first) and its 8
// control-bit bytes. Nothing for a parameter shorter than 4 bytes.
std::optional<std::vector<uint8_t>> EncodeCaptureReply(const EthernetCaptureImage &image,
                                                       std::span<const uint8_t> param, bool bigEndian,
                                                       CaptureReplyFault fault = CaptureReplyFault::None);

} // namespace emulator
