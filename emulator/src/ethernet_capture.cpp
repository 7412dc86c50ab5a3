/*
 * Turns stream settings into the bytes a link would carry and lays them out as a capture memory
 * image. CaptureStreamsOf reads the enabled streams, CaptureStreamFrames takes turns among them
 * until the memory would be full, building each frame with BuildStreamFrame, and BuildCaptureImage
 * places the frames among idle characters with their control bits and control words.
 * EncodeCaptureReply then cuts a range of blocks out of a finished image. No state is kept between
 * calls, so the same input gives the same image.
 */
#include "emulator/ethernet_capture.h"

#include "app/EthernetParams.h"
#include "engine/StreamData.h"
#include "framework/Parameter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace emulator
{

namespace
{

// Keeps a character and its control bit in step, which matters because the image starts out all
// control characters and a data byte has to clear its bit. Positions are not checked here;
// BuildCaptureImage bounds the whole frame before it writes.
class ImageWriter
{
  public:
    ImageWriter(EthernetCaptureImage &image) : image_(image) {}

    void data(std::size_t p, uint8_t byte)
    {
        image_.data[p] = byte;
        // Control bits run from the most significant bit down: position 10 is byte 1, mask 0x80 >>
        // 2 = 0x20.
        image_.controlBits[p / 8] &= static_cast<uint8_t>(~(0x80u >> (p % 8)));
    }
    void control(std::size_t p, uint8_t byte)
    {
        image_.data[p] = byte;
        image_.controlBits[p / 8] |= static_cast<uint8_t>(0x80u >> (p % 8));
    }

  private:
    EthernetCaptureImage &image_;
};

// Reads two bytes without a length check, so the caller makes sure both exist. Bytes 01 02 give
// 0x0102 in big endian and 0x0201 otherwise.
uint16_t Word(const uint8_t *p, bool bigEndian)
{
    return bigEndian ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
}

void PutWord(std::vector<uint8_t> &out, std::size_t at, uint16_t value, bool bigEndian)
{
    const auto high = static_cast<uint8_t>(value >> 8);
    const auto low = static_cast<uint8_t>(value & 0xFF);
    out[at] = bigEndian ? high : low;
    out[at + 1] = bigEndian ? low : high;
}

// The reflected CRC-32 of the Ethernet frame check sequence, one bit at a time: preset to all ones
// and complemented at the end. Only the first count bytes go in, so the room for the FCS at the
// tail can be left out.
uint32_t Crc32(const std::vector<uint8_t> &bytes, std::size_t count)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0xEDB88320u : 0u);
    }
    return ~crc;
}

// PRBS31 (x^31 + x^28 + 1) from all ones, most significant bit first.
void FillPrbs31(std::vector<uint8_t> &bytes, std::size_t from, std::size_t to)
{
    // The register restarts on every call, so the fill of each frame begins alike, with 00 00 00
    // 0E. An all-zero register would never leave zero.
    uint32_t state = 0x7FFFFFFFu;
    for (std::size_t i = from; i < to; ++i) {
        uint8_t byte = 0;
        for (int k = 0; k < 8; ++k) {
            // Bits 30 and 27 are the x^31 and x^28 taps, counted from zero.
            const uint32_t bit = ((state >> 30) ^ (state >> 27)) & 1u;
            state = ((state << 1) | bit) & 0x7FFFFFFFu;
            byte = static_cast<uint8_t>(byte << 1 | bit);
        }
        bytes[i] = byte;
    }
}

// The IPv4 header checksum of the header at `at` (when it lies in `bytes`).
void FillIpv4Checksum(std::vector<uint8_t> &bytes, std::size_t at)
{
    if (at + 20 > bytes.size())
        return;
    // The low nibble counts 32-bit words, so twice that is the number of 16-bit words: 0x45 gives
    // 10 words, or 20 bytes. A length below that, or one running past the bytes, leaves the header
    // untouched.
    const std::size_t words = static_cast<std::size_t>(bytes[at] & 0x0F) * 2;
    if (words < 10 || at + 2 * words > bytes.size())
        return;
    // The checksum field counts as zero in its own sum, so what the pattern held there has to go
    // first.
    bytes[at + 10] = bytes[at + 11] = 0;
    uint32_t sum = 0;
    for (std::size_t k = 0; k < words; ++k)
        sum += static_cast<uint32_t>(bytes[at + 2 * k] << 8 | bytes[at + 2 * k + 1]);
    // One fold can carry again: 0x2FFFE becomes 0x10000, then 1.
    while ((sum >> 16) != 0)
        sum = (sum & 0xFFFF) + (sum >> 16);
    const auto checksum = static_cast<uint16_t>(~sum);
    bytes[at + 10] = static_cast<uint8_t>(checksum >> 8);
    bytes[at + 11] = static_cast<uint8_t>(checksum & 0xFF);
}

// Which trigger classes a frame meets.
uint32_t TriggerClasses(bool fcs, bool under, bool over)
{
    // Exactly one class comes back. Undersize is tested first, so if the thresholds cross and a
    // frame is both, it counts as the short one.
    if (under)
        return fcs ? capture_trigger::kFragment : capture_trigger::kUndersize;
    if (over)
        return fcs ? capture_trigger::kOversizeFcs : capture_trigger::kOversize;
    return fcs ? capture_trigger::kFcs : capture_trigger::kGood;
}

} // namespace

// Builds one frame of size bytes including the FCS. A size below 5 is raised to 5 so that one byte
// remains ahead of the FCS, and a header longer than the body is cut. With size 64 and a 20-byte
// header, the pattern fills bytes 20 to 59 and the FCS takes 60 to 63.
std::vector<uint8_t> BuildStreamFrame(const CaptureStream &stream, uint32_t size)
{
    size = std::max<uint32_t>(size, 5);
    const std::size_t body = size - 4;
    std::vector<uint8_t> bytes(size, 0);
    const std::size_t head = std::min(body, stream.header.size());
    std::copy_n(stream.header.begin(), head, bytes.begin());
    switch (stream.testPattern) {
    // The buffer was created zeroed, so this pattern has nothing to write.
    case 0:
        break;
    case 1:
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(head),
                  bytes.begin() + static_cast<std::ptrdiff_t>(body), uint8_t{0xFF});
        break;
    case 2:
        // The word starts anew right after the header, high byte first, whatever the header's
        // length; an odd fill ends on a high byte.
        for (std::size_t i = head; i < body; ++i)
            bytes[i] = static_cast<uint8_t>((i - head) % 2 == 0 ? stream.word16 >> 8 : stream.word16 & 0xFF);
        break;
    default:
        FillPrbs31(bytes, head, body);
        break;
    }
    uint32_t fcs = Crc32(bytes, body);
    // Inverting all 32 bits gives a wrong FCS whatever the frame holds.
    if (stream.fcsError)
        fcs = ~fcs;
    // Ethernet sends the FCS of the reflected CRC least significant byte first.
    for (std::size_t k = 0; k < 4; ++k)
        bytes[body + k] = static_cast<uint8_t>(fcs >> (8 * k));
    return bytes;
}

// Each stream sends framesPerRound frames before the next has its turn, and sizeTurn steps through
// each stream's sizes separately. The loop makes at least enough frames for the memory;
// BuildCaptureImage then decides how many really fit, and the stream numbers and the trigger are
// cut to match.
StreamCapture CaptureStreamFrames(const std::vector<CaptureStream> &streams,
                                  const CaptureConditions &conditions)
{
    StreamCapture capture;
    const std::size_t blocks = std::min(conditions.blocks, kCaptureMaxBlocks);
    const std::size_t memory = blocks * kCaptureBlockSize;
    // Holds pointers into the caller's vector. Streams without sizes are dropped because the size
    // index below is taken modulo their count.
    std::vector<const CaptureStream *> sending;
    for (const CaptureStream &s : streams)
        if (!s.sizes.empty())
            sending.push_back(&s);
    // With nothing to send, the estimate below would never grow and the loop would not end.
    if (sending.empty() || blocks == 0)
        return capture;
    // Enough frames to fill the memory: each takes at least its start,
    // preamble, 5 bytes and the terminate.
    std::vector<EthernetCaptureFrame> frames;
    std::vector<int> numbers;
    std::vector<std::size_t> sizeTurn(sending.size(), 0);
    std::size_t estimate = 0;
    // Stands in as the gap ahead of the first frame, which so gets 11 idle characters.
    uint64_t previousGap = 12;
    while (estimate < memory) {
        for (std::size_t n = 0; n < sending.size() && estimate < memory; ++n) {
            const CaptureStream &s = *sending[n];
            // A framesPerRound of zero counts as one; otherwise a list of such streams would never
            // fill the memory.
            for (uint64_t k = 0; k < std::max<uint64_t>(s.framesPerRound, 1) && estimate < memory; ++k) {
                const uint32_t size = s.sizes[sizeTurn[n]++ % s.sizes.size()];
                EthernetCaptureFrame f;
                f.bytes = BuildStreamFrame(s, size);
                // The gap counts the previous frame's terminate character.
                f.idleBefore = static_cast<uint32_t>(std::clamp<uint64_t>(previousGap, 1, memory + 1) - 1);
                // The thresholds themselves are still good sizes: with 64 and 1518, frames of 64
                // and of 1518 bytes raise no event.
                const bool under = size < conditions.undersize;
                const bool over = size > conditions.oversize;
                f.events = (s.fcsError ? capture_events::kFcs : 0) |
                           (under ? capture_events::kUndersize : 0) | (over ? capture_events::kOversize : 0);
                // Only the first frame that meets the condition is marked. Its index is the
                // current length of frames, since it is pushed further down.
                if (!capture.triggered &&
                    (TriggerClasses(s.fcsError, under, over) & conditions.trigger) != 0) {
                    f.events |= capture_events::kTrigger;
                    capture.triggered = frames.size();
                }
                // Start, seven preamble characters and the terminate make 9. BuildCaptureImage may
                // move a frame further back but never forward, so this estimate cannot leave the
                // memory short of frames.
                estimate += f.idleBefore + 9 + f.bytes.size();
                previousGap = s.gap;
                frames.push_back(std::move(f));
                numbers.push_back(s.number);
            }
        }
    }
    capture.image = BuildCaptureImage(frames, blocks, &capture.macStarts);
    // Frames that did not fit are the last ones, so shortening the list keeps number and MAC start
    // paired by index. This needs every frame to be non-empty, since BuildCaptureImage skips empty
    // ones without a MAC start.
    numbers.resize(capture.macStarts.size());
    capture.streams = std::move(numbers);
    // A trigger on a frame that fell outside the memory would point at nothing in the image.
    if (capture.triggered && *capture.triggered >= capture.macStarts.size())
        capture.triggered.reset();
    return capture;
}

// Skips disabled entries, but number stays the entry's index in the settings, so the captured
// frames can be traced back to it.
std::vector<CaptureStream> CaptureStreamsOf(const ethernet::TStreamData &data,
                                            const framework::TParamMgr &params)
{
    using namespace ethernet;
    std::vector<CaptureStream> streams;
    for (int n = 0; n < kStreamEntryCount; ++n) {
        const TStreamEntry &entry = data.Entry(n);
        if (!entry.Enabled)
            continue;
        const auto item = [&](int i, int64_t fallback) {
            return params.GetIntValue(StreamParamID(n, i), fallback);
        };
        CaptureStream s;
        s.number = n;
        // The addresses, then the pattern bytes with the lengths the
        // application set; the module fills in the IPv4 header checksum.
        s.header.assign(entry.DA.Value.begin(), entry.DA.Value.end());
        s.header.insert(s.header.end(), entry.SA.Value.begin(), entry.SA.Value.end());
        // Keeps the insert inside Data for a negative or oversized length.
        const int length = std::clamp(entry.HeaderPattern.Length, 0, THeaderPattern::kDataSize);
        s.header.insert(s.header.end(), entry.HeaderPattern.Data.begin(),
                        entry.HeaderPattern.Data.begin() + length);
        // The offset counts from the pattern, which follows 12 bytes of addresses: offset 2 is
        // byte 14 of the header.
        if (item(pattern_item::kIpType, 0) == 1)
            FillIpv4Checksum(s.header, static_cast<std::size_t>(item(pattern_item::kIpOffset, 0) + 12));
        // The sizes the module sends: the effective ones.
        const auto effective = [&](int i) {
            return static_cast<uint32_t>(std::clamp<int64_t>(item(i, 64), 5, 16383 + 4));
        };
        if (entry.FrameSizeType == 0) {
            s.sizes = {effective(stream_item::kEffectiveSizeValue)};
        } else {
            // Random sizes: a fixed sequence within the bounds, the same on
            // every capture.
            const uint32_t a = effective(stream_item::kEffectiveSizeMin);
            const uint32_t b = effective(stream_item::kEffectiveSizeMax);
            // The bounds may come in either order; sorted, the divisor high - low + 1 is at least
            // 1.
            const uint32_t low = std::min(a, b), high = std::max(a, b);
            s.sizes.clear();
            uint32_t x = 0x2545F491u + static_cast<uint32_t>(n);
            for (int k = 0; k < 16; ++k) {
                x = x * 1103515245u + 12345u;
                // The low bits of this generator repeat after very few steps, so they are shifted
                // away. Bounds 64 and 100 give a remainder of 0 to 36, hence both ends can occur.
                s.sizes.push_back(low + (x >> 8) % (high - low + 1));
            }
        }
        const double gap = entry.GapSizeType == 0 ? entry.GapByteValue : entry.GapByteMin;
        // Random gaps are captured at their minimum. The cap keeps llround in range, and a gap of
        // 1 or less leaves just the terminate character between frames.
        s.gap = gap > 1 ? static_cast<uint64_t>(std::llround(std::min(gap, 1e12))) : 1;
        s.framesPerRound = static_cast<uint64_t>(std::max<std::int64_t>(entry.FrameCount, 1));
        s.fcsError = entry.ErrorInsertion == 1;
        s.testPattern = data.Setting.TestPattern;
        s.word16 = static_cast<uint16_t>(data.Setting.Word16);
        streams.push_back(std::move(s));
    }
    return streams;
}

// Lays the frames in order over a memory of idle characters and stops at the first one that does
// not fit whole, even if a later one would. macStarts is appended to, not cleared, with one
// position per frame written.
EthernetCaptureImage BuildCaptureImage(const std::vector<EthernetCaptureFrame> &frames, std::size_t blocks,
                                       std::vector<std::size_t> *macStarts)
{
    blocks = std::min(blocks, kCaptureMaxBlocks);
    const std::size_t size = blocks * kCaptureBlockSize;
    EthernetCaptureImage image;
    image.data.assign(size, 0x07);
    image.controlBits.assign(size / 8, 0xFF);
    image.controlWords.assign(blocks, 0);
    ImageWriter w(image);
    // The blocks of the previous frame's markers: a control word holds one
    // marker of each kind.
    std::size_t previous[3] = {SIZE_MAX, SIZE_MAX, SIZE_MAX}; // preamble, MAC start, MAC end
    std::size_t pos = 0;
    const auto blockOf = [](std::size_t p) { return p / kCaptureBlockSize; };
    for (const EthernetCaptureFrame &f : frames) {
        if (f.bytes.empty())
            continue;
        std::size_t start = pos + f.idleBefore;
        // Looking at the previous frame is enough, as marker blocks only go up from frame to
        // frame.
        const auto shares = [&](std::size_t s) {
            return blockOf(s) == previous[0] || blockOf(s + 8) == previous[1] ||
                   blockOf(s + 8 + f.bytes.size() - 1) == previous[2];
        };
        // The next block is free of all three markers. If the previous frame ended on the last
        // byte of its block, its terminate sits at the start of this one, and pos keeps it from
        // being overwritten.
        if (previous[2] != SIZE_MAX && shares(start))
            start = std::max((previous[2] + 1) * kCaptureBlockSize, pos);
        const std::size_t mac = start + 8;
        const std::size_t last = mac + f.bytes.size() - 1;
        // last + 1 is the terminate, which has to fit too.
        if (last + 1 >= size)
            break;
        // The start character stands in for the first preamble byte, so six 0x55 and the 0xD5
        // delimiter complete the eight.
        w.control(start, 0xFB);
        for (std::size_t k = 1; k < 7; ++k)
            w.data(start + k, 0x55);
        w.data(start + 7, 0xD5);
        for (std::size_t k = 0; k < f.bytes.size(); ++k)
            w.data(mac + k, f.bytes[k]);
        w.control(last + 1, 0xFD);
        using namespace ethernet::capture_control;
        image.controlWords[blockOf(start)] |=
            (uint64_t{1} << kPreambleMark) | uint64_t{start % kCaptureBlockSize} << kPreambleAt;
        image.controlWords[blockOf(mac)] |= (uint64_t{1} << kMacStartFlag) | uint64_t{mac % kCaptureBlockSize}
                                                                                 << kMacStartAt;
        image.controlWords[blockOf(last)] |= (uint64_t{1} << kMacEndFlag) | uint64_t{last % kCaptureBlockSize}
                                                                                << kMacEndAt;
        // Two frames never end in the same block, so these event bits belong to one frame.
        image.controlWords[blockOf(last)] |= f.events;
        previous[0] = blockOf(start);
        previous[1] = blockOf(mac);
        previous[2] = blockOf(last);
        if (macStarts != nullptr)
            macStarts->push_back(mac);
        pos = last + 2;
    }
    return image;
}

// The request is a first block and a number of blocks. The reply holds its head, all data blocks
// together, then a control record for each. A range past the end is shortened: start 10, count 8
// of 12 blocks gives 2, and a start at or past the end gives the head alone.
std::optional<std::vector<uint8_t>> EncodeCaptureReply(const EthernetCaptureImage &image,
                                                       std::span<const uint8_t> param, bool bigEndian,
                                                       CaptureReplyFault fault)
{
    if (param.size() < 4)
        return std::nullopt;
    const std::size_t start = Word(param.data(), bigEndian);
    const std::size_t count = Word(param.data() + 2, bigEndian);
    const std::size_t total = image.controlWords.size();
    const std::size_t n = start < total ? std::min(count, total - start) : 0;
    using namespace ethernet::capture_memory;
    std::vector<uint8_t> out(kReplyHead + n * kReplyBlock, 0);
    // The count and total faults alter only these words; the blocks that follow still number n.
    PutWord(out, kReplyCountAt,
            static_cast<uint16_t>(fault == CaptureReplyFault::MoreThanAsked ? count + 1 : n), bigEndian);
    PutWord(out, kReplyTotalAt,
            static_cast<uint16_t>(fault == CaptureReplyFault::TotalTooLarge ? kCaptureMaxBlocks + 1 : total),
            bigEndian);
    std::copy_n(image.data.begin() + static_cast<std::ptrdiff_t>(start * kCaptureBlockSize),
                n * kCaptureBlockSize, out.begin() + kReplyHead);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t at = kReplyHead + n * kCaptureBlockSize + k * kControlSize;
        const uint64_t word = image.controlWords[start + k];
        // Control words go most significant byte first whatever bigEndian says; that flag governs
        // the words of the head.
        for (std::size_t i = 0; i < 8; ++i)
            out[at + i] = static_cast<uint8_t>(word >> (56 - 8 * i));
        std::copy_n(image.controlBits.begin() + static_cast<std::ptrdiff_t>((start + k) * 8), 8,
                    out.begin() + static_cast<std::ptrdiff_t>(at + 8));
    }
    if (fault == CaptureReplyFault::Short)
        out.pop_back();
    return out;
}

} // namespace emulator
