// The emulated capture memory: images built of frames, the replies to
// {start, count} in both byte orders with the faulty answers, and the
// capture status and item 3 of the Ethernet module.
#include "emulator/ethernet_capture.h"
#include "emulator/ethernet_module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace emulator;

namespace
{

bool ControlBit(const EthernetCaptureImage &image, std::size_t p)
{
    return ((image.controlBits[p / 8] >> (7 - p % 8)) & 1) != 0;
}

std::vector<uint8_t> Frame(std::size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (std::size_t k = 0; k < size; ++k)
        bytes[k] = static_cast<uint8_t>(seed + k);
    return bytes;
}

TEST(EthernetCaptureImage, FramesWithPreambleTerminateAndMarkersInTheirBlocks)
{
    std::vector<std::size_t> macs;
    const EthernetCaptureImage image =
        BuildCaptureImage({{Frame(64, 0x10), 12, capture_events::kFcs}, {Frame(100, 0x80), 20, 0}}, 4, &macs);
    ASSERT_EQ(image.data.size(), 256u);
    ASSERT_EQ(image.controlBits.size(), 32u);
    ASSERT_EQ(image.controlWords.size(), 4u);
    // Frame 1: start character at 12, MAC 20..83, terminate at 84.
    // Frame 2: start at 85 + 20 = 105, MAC 113..212, terminate at 213.
    EXPECT_EQ(macs, (std::vector<std::size_t>{20, 113}));
    const struct {
        std::size_t p;
        uint8_t byte;
        bool control;
    } bytes[] = {{0, 0x07, true},   {11, 0x07, true},  {12, 0xFB, true},   {13, 0x55, false},
                 {19, 0xD5, false}, {20, 0x10, false}, {83, 0x4F, false},  {84, 0xFD, true},
                 {85, 0x07, true},  {105, 0xFB, true}, {113, 0x80, false}, {212, 0xE3, false},
                 {213, 0xFD, true}, {255, 0x07, true}};
    for (const auto &b : bytes) {
        EXPECT_EQ(image.data[b.p], b.byte) << b.p;
        EXPECT_EQ(ControlBit(image, b.p), b.control) << b.p;
    }
    const uint64_t preamble = 1u << 6, start = 1u << 15, end = 1u << 23;
    EXPECT_EQ(image.controlWords[0], preamble | 12 | start | (20u << 8));
    EXPECT_EQ(image.controlWords[1],
              end | (19u << 16) | capture_events::kFcs | preamble | (105 - 64) | start | ((113u - 64) << 8));
    EXPECT_EQ(image.controlWords[2], 0u);
    EXPECT_EQ(image.controlWords[3], end | ((212u - 192) << 16));
}

TEST(EthernetCaptureImage, ShortFramesMoveOnSoThatAWordHoldsOneMarkerOfAKind)
{
    std::vector<std::size_t> macs;
    const EthernetCaptureImage image =
        BuildCaptureImage({{Frame(20, 0), 0, 0}, {Frame(20, 0), 0, 0}, {Frame(200, 0), 0, 0}}, 3, &macs);
    // The second frame would end in block 0 too: it starts in block 1; the
    // third does not fit and is left out.
    EXPECT_EQ(macs, (std::vector<std::size_t>{8, 72}));
    EXPECT_EQ(image.data[64], 0xFB);
    EXPECT_EQ(image.data[28], 0xFD);
}

std::vector<uint8_t> Param(uint16_t start, uint16_t count, bool big)
{
    if (big)
        return {static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start),
                static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
    return {static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(count),
            static_cast<uint8_t>(count >> 8)};
}

uint16_t Word(const std::vector<uint8_t> &r, std::size_t at, bool big)
{
    return big ? static_cast<uint16_t>(r[at] << 8 | r[at + 1])
               : static_cast<uint16_t>(r[at + 1] << 8 | r[at]);
}

TEST(EthernetCaptureReply, BlocksFromTheStartThenControlWordsAndBits)
{
    EthernetCaptureImage image = BuildCaptureImage({{Frame(64, 1), 12, 0}}, 20);
    image.controlWords[18] = 0x0102030405060708ull;
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const auto reply = EncodeCaptureReply(image, Param(16, 16, big), big);
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->size(), 8u + 4 * 80);
        EXPECT_EQ(Word(*reply, 0, big), 0);
        EXPECT_EQ(Word(*reply, 2, big), 4);
        EXPECT_EQ(Word(*reply, 4, big), 0);
        EXPECT_EQ(Word(*reply, 6, big), 20);
        EXPECT_TRUE(std::equal(reply->begin() + 8, reply->begin() + 8 + 256, image.data.begin() + 16 * 64));
        const std::size_t words = 8 + 256;
        // Block 18 (the third returned): its word most significant byte first.
        EXPECT_EQ(std::vector<uint8_t>(reply->begin() + words + 32, reply->begin() + words + 40),
                  (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_TRUE(std::equal(reply->begin() + words + 40, reply->begin() + words + 48,
                               image.controlBits.begin() + 18 * 8));
        // Beyond the memory: a head alone.
        const auto past = EncodeCaptureReply(image, Param(20, 16, big), big);
        ASSERT_TRUE(past);
        EXPECT_EQ(past->size(), 8u);
        EXPECT_EQ(Word(*past, 2, big), 0);
    }
    EXPECT_FALSE(EncodeCaptureReply(image, std::vector<uint8_t>{0, 0, 0}, true));
}

TEST(EthernetCaptureReply, FaultyAnswers)
{
    const EthernetCaptureImage image = BuildCaptureImage({}, 40);
    const struct {
        CaptureReplyFault fault;
        std::size_t size;
        uint16_t n, total;
    } cases[] = {{CaptureReplyFault::None, 8 + 16 * 80, 16, 40},
                 {CaptureReplyFault::Short, 8 + 16 * 80 - 1, 16, 40},
                 {CaptureReplyFault::MoreThanAsked, 8 + 16 * 80, 17, 40},
                 {CaptureReplyFault::TotalTooLarge, 8 + 16 * 80, 16, 2049}};
    for (const auto &c : cases) {
        const auto reply = EncodeCaptureReply(image, Param(0, 16, true), true, c.fault);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->size(), c.size);
        EXPECT_EQ(Word(*reply, 2, true), c.n);
        EXPECT_EQ(Word(*reply, 6, true), c.total);
    }
}

TEST(EthernetModuleCapture, StatusAfterStartItemThreeAndTheFaultyRead)
{
    EthernetScenario scenario;
    scenario.capture.image = BuildCaptureImage({{Frame(64, 1), 12, 0}}, 2);
    scenario.capture.triggers = true;
    scenario.capture.fault = CaptureReplyFault::WrongItem;
    scenario.capture.faultRead = 1;
    EthernetModule module(scenario);
    const auto statusWords = [&] {
        const auto block = module.block(ethernet_blocks::kStatuses, true);
        // Valid and state words of the single statuses (word 3 of each).
        const auto word = [&](std::size_t at) {
            return static_cast<uint32_t>((*block)[at] << 24 | (*block)[at + 1] << 16 | (*block)[at + 2] << 8 |
                                         (*block)[at + 3]);
        };
        return std::pair{word(4 + 12), word(4 + 16 + 12)};
    };
    const uint32_t capture = kCaptureStatusBit | kCaptureTriggerStatusBit;
    EXPECT_EQ(statusWords().first & capture, capture);
    EXPECT_EQ(statusWords().second & capture, 0u);
    module.operated(10);
    EXPECT_EQ(statusWords().second & capture, capture);
    module.operated(11);
    EXPECT_EQ(statusWords().second & capture, 0u);

    EXPECT_FALSE(module.moduleData(2, Param(0, 16, true), true));
    const auto first = module.moduleData(kCaptureItem, Param(0, 16, true), true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, kCaptureItem);
    EXPECT_EQ(first->bytes.size(), 8u + 2 * 80);
    const auto second = module.moduleData(kCaptureItem, Param(0, 16, true), true);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, 4);
    EXPECT_EQ(module.captureReads(), 2u);
    // A new start counts the reads afresh.
    module.operated(10);
    EXPECT_EQ(module.captureReads(), 0u);
}

} // namespace
