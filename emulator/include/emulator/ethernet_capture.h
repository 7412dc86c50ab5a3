// The capture memory of an Ethernet module: an image of 64-byte blocks (data
// bytes, one control bit per byte, one control word per block) built from
// frames, served through module data item 3 as the module answers a request
// of {start block, count}, and the ways a faulty module may answer instead.
#pragma once

#include "engine/MeasBlockLayout.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ethernet
{
class TStreamData;
}
namespace framework
{
class TParamMgr;
}

namespace emulator
{

constexpr uint16_t kCaptureItem = ethernet::capture_memory::kItem;
constexpr std::size_t kCaptureBlockSize = ethernet::capture_memory::kBlockSize;
constexpr std::size_t kCaptureMaxBlocks = ethernet::capture_memory::kMaxBlocks;

struct EthernetCaptureImage {
    std::vector<uint8_t> data;          // a multiple of 64 bytes
    std::vector<uint8_t> controlBits;   // byte p's bit at 7 - p % 8 of byte p / 8
    std::vector<uint64_t> controlWords; // one per block
};

// Control-word event bits of the block that holds a frame's last byte.
namespace capture_events
{
constexpr uint64_t kFcs = uint64_t{1} << ethernet::capture_control::kFcsErrorBit;
constexpr uint64_t kUndersize = uint64_t{1} << ethernet::capture_control::kUndersizeBit;
constexpr uint64_t kOversize = uint64_t{1} << ethernet::capture_control::kOversizeBit;
constexpr uint64_t kTrigger = uint64_t{1} << ethernet::capture_control::kTriggerBit;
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

// One stream as the module sends it: the header bytes it received (the two
// addresses, then the pattern), the frame sizes (FCS included) it sends in
// turn, the gap after each frame in bytes, the frames it sends a round, the
// payload's test pattern and whether its FCS is made wrong.
struct CaptureStream {
    int number = 0;
    std::vector<uint8_t> header;
    std::vector<uint32_t> sizes = {64};
    uint64_t gap = 12;
    uint64_t framesPerRound = 1;
    bool fcsError = false;
    int testPattern = 3; // 0 all 0, 1 all 1, 2 Word16, 3 PRBS31
    uint16_t word16 = 0x5555;
};

// Trigger condition bits (as the channel's trigger setting holds them).
namespace capture_trigger
{
constexpr uint32_t kGood = 1u << 0;
constexpr uint32_t kFcs = 1u << 4;
constexpr uint32_t kUndersize = 1u << 5;
constexpr uint32_t kFragment = 1u << 6;
constexpr uint32_t kOversize = 1u << 7;
constexpr uint32_t kOversizeFcs = 1u << 8;
} // namespace capture_trigger

// What a started capture records: the trigger condition, the frame size
// thresholds and the memory it fills.
struct CaptureConditions {
    uint32_t trigger = 0;
    uint32_t undersize = 64;  // a frame below is undersize
    uint32_t oversize = 1518; // a frame above is oversize
    std::size_t blocks = kCaptureMaxBlocks;
};

struct StreamCapture {
    EthernetCaptureImage image;           // no blocks when no frame was sent
    std::vector<int> streams;             // the stream of each frame in the image
    std::vector<std::size_t> macStarts;   // each frame's first byte
    std::optional<std::size_t> triggered; // the frame that met the trigger condition
};

// One frame of the stream: the header bytes (cut at the frame's size less
// the FCS), the test pattern filling the payload, then the FCS (CRC-32,
// least significant byte first; inverted with FCS error insertion).
std::vector<uint8_t> BuildStreamFrame(const CaptureStream &stream, uint32_t size);

// The capture memory as the port receives the streams' frames from the
// start of a capture: round by round, each stream in turn sending its frames
// of the round, each frame followed by its stream's gap, until the memory is
// full. Each frame carries its FCS, undersize and oversize events; the first
// frame that meets the trigger condition carries the trigger. Without a
// stream the memory stays empty.
StreamCapture CaptureStreamFrames(const std::vector<CaptureStream> &streams,
                                  const CaptureConditions &conditions);

// The enabled streams as the module sends them, from what it received: the
// engine's stream set read from the module's settings `params` for the
// addresses, pattern bytes, gaps, frame counts, error insertion and test
// pattern, and the effective frame sizes and the IP type and offset of the
// pattern from the settings themselves.
std::vector<CaptureStream> CaptureStreamsOf(const ethernet::TStreamData &data,
                                            const framework::TParamMgr &params);

// How the module answers one read.
enum class CaptureReplyFault {
    None,
    Short,         // the reply is cut one byte short
    MoreThanAsked, // the head counts one block more than asked for
    TotalTooLarge, // the head's total is beyond the memory
    WrongItem,     // the answer is for item 4 (an OTN module: for item 3)
    // Faults the OTN module's capture replies also know.
    BeyondTotal,   // the head's total is one less than the records it carries
    NoRecords,     // the reply carries nothing although records remain
    ValidTooLarge, // a frame's valid bytes are beyond the frame (OTN frames)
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
