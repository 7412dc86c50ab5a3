#include "emulator/ethernet_capture.h"

#include <algorithm>

namespace emulator
{

namespace
{

class ImageWriter
{
  public:
    ImageWriter(EthernetCaptureImage &image) : image_(image) {}

    void data(std::size_t p, uint8_t byte)
    {
        image_.data[p] = byte;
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

} // namespace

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
        const auto shares = [&](std::size_t s) {
            return blockOf(s) == previous[0] || blockOf(s + 8) == previous[1] ||
                   blockOf(s + 8 + f.bytes.size() - 1) == previous[2];
        };
        if (previous[2] != SIZE_MAX && shares(start))
            start = std::max((previous[2] + 1) * kCaptureBlockSize, pos);
        const std::size_t mac = start + 8;
        const std::size_t last = mac + f.bytes.size() - 1;
        if (last + 1 >= size)
            break;
        w.control(start, 0xFB);
        for (std::size_t k = 1; k < 7; ++k)
            w.data(start + k, 0x55);
        w.data(start + 7, 0xD5);
        for (std::size_t k = 0; k < f.bytes.size(); ++k)
            w.data(mac + k, f.bytes[k]);
        w.control(last + 1, 0xFD);
        image.controlWords[blockOf(start)] |= (uint64_t{1} << 6) | (start % kCaptureBlockSize);
        image.controlWords[blockOf(mac)] |= (uint64_t{1} << 15) | (uint64_t{mac % kCaptureBlockSize} << 8);
        image.controlWords[blockOf(last)] |= (uint64_t{1} << 23) | (uint64_t{last % kCaptureBlockSize} << 16);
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
    std::vector<uint8_t> out(8 + n * 80, 0);
    PutWord(out, 2, static_cast<uint16_t>(fault == CaptureReplyFault::MoreThanAsked ? count + 1 : n),
            bigEndian);
    PutWord(out, 6,
            static_cast<uint16_t>(fault == CaptureReplyFault::TotalTooLarge ? kCaptureMaxBlocks + 1 : total),
            bigEndian);
    std::copy_n(image.data.begin() + static_cast<std::ptrdiff_t>(start * kCaptureBlockSize),
                n * kCaptureBlockSize, out.begin() + 8);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t at = 8 + n * kCaptureBlockSize + k * 16;
        const uint64_t word = image.controlWords[start + k];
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
