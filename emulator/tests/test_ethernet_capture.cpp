// The emulated capture memory: images built of frames, the replies to
// {start, count} in both byte orders with the faulty answers, the capture
// status and item 3 of the Ethernet module, and the capture a module makes
// of the streams it was set up with, read and decoded by the plug-in's own
// capture manager.
#include "emulator/ethernet_capture.h"
#include "emulator/ethernet_module.h"

#include "app/EthernetParams.h"
#include "engine/CaptureData.h"
#include "engine/FrameDef100G.h"
#include "engine/StreamData.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using namespace emulator;

namespace
{

// Control bits run most significant first, one bit per data byte, so p = 12 is tested in byte 1 of
// controlBits with a shift of 7 - 4 = 3.
bool ControlBit(const EthernetCaptureImage &image, std::size_t p)
{
    return ((image.controlBits[p / 8] >> (7 - p % 8)) & 1) != 0;
}

// Bytes that count up from the seed and wrap at 256, so each position in a frame has a predictable
// value: the last of Frame(64, 0x10) is 0x10 + 63 = 0x4F. No FCS is added here; the size is that
// of the whole MAC frame.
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
    // Four blocks of 64 data bytes, with one control bit per byte (256 / 8 = 32 bytes) and one
    // 64-bit control word per block.
    ASSERT_EQ(image.data.size(), 256u);
    ASSERT_EQ(image.controlBits.size(), 32u);
    ASSERT_EQ(image.controlWords.size(), 4u);
    // Frame 1: start character at 12, MAC 20..83, terminate at 84.
    // Frame 2: start at 85 + 20 = 105, MAC 113..212, terminate at 213.
    EXPECT_EQ(macs, (std::vector<std::size_t>{20, 113}));
    // Positions picked at the edges: the idles around a frame, the start and terminate characters,
    // and the first and last MAC bytes. The control bit is set for idle, start and terminate but
    // not for the rest of the preamble (0x55, 0xD5) or for MAC bytes.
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
    // The three marker flags of a control word. The position that goes with each is an offset
    // within the block, in bits 0, 8 and 16 upwards, so absolute positions are reduced by the
    // start of their block.
    const uint64_t preamble = 1u << 6, start = 1u << 15, end = 1u << 23;
    // The end of frame 1 is absent here because its last byte, 83, lies in block 1.
    EXPECT_EQ(image.controlWords[0], preamble | 12 | start | (20u << 8));
    // Word 1 closes frame 1 and opens frame 2. The end marker points at the last MAC byte (83 - 64
    // = 19), not at the terminate character after it, and the event bits of a frame stand in the
    // word that holds its end.
    EXPECT_EQ(image.controlWords[1],
              end | (19u << 16) | capture_events::kFcs | preamble | (105 - 64) | start | ((113u - 64) << 8));
    // Frame 2 only passes through block 2 (bytes 128..191), so no marker is set there.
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
    // The first frame has its MAC at 8..27 and its terminate at 28. Following on directly, the
    // second would start at 29 and end at 56, giving word 0 two of each marker, so its start
    // character moves to the next block boundary, 64.
    EXPECT_EQ(image.data[64], 0xFB);
    EXPECT_EQ(image.data[28], 0xFD);
}

// The four parameter bytes of a capture read: start block, then block count, each 16 bits in the
// byte order asked for.
std::vector<uint8_t> Param(uint16_t start, uint16_t count, bool big)
{
    if (big)
        return {static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start),
                static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
    return {static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(count),
            static_cast<uint8_t>(count >> 8)};
}

// Reads a 16-bit field of the reply head in the same byte order as the request; `at` is a byte
// offset, and at + 1 must still be inside the reply.
uint16_t Word(const std::vector<uint8_t> &r, std::size_t at, bool big)
{
    return big ? static_cast<uint16_t>(r[at] << 8 | r[at + 1])
               : static_cast<uint16_t>(r[at + 1] << 8 | r[at]);
}

TEST(EthernetCaptureReply, BlocksFromTheStartThenControlWordsAndBits)
{
    EthernetCaptureImage image = BuildCaptureImage({{Frame(64, 1), 12, 0}}, 20);
    // Block 18 is past the only frame, so its word would be zero. Eight different bytes make the
    // order in which they are sent visible.
    image.controlWords[18] = 0x0102030405060708ull;
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const auto reply = EncodeCaptureReply(image, Param(16, 16, big), big);
        ASSERT_TRUE(reply);
        // Sixteen blocks are asked for from block 16, but the memory has 20, so four come back.
        // Each costs 64 data bytes, 8 of control word and 8 of control bits, after a head of 8
        // bytes.
        ASSERT_EQ(reply->size(), 8u + 4 * 80);
        EXPECT_EQ(Word(*reply, 0, big), 0);
        // The head carries the number of blocks returned at offset 2 and the size of the whole
        // memory at offset 6, which is how a reader learns where to stop.
        EXPECT_EQ(Word(*reply, 2, big), 4);
        EXPECT_EQ(Word(*reply, 4, big), 0);
        EXPECT_EQ(Word(*reply, 6, big), 20);
        EXPECT_TRUE(std::equal(reply->begin() + 8, reply->begin() + 8 + 256, image.data.begin() + 16 * 64));
        // The data of all returned blocks comes first; after it, each block has 16 bytes, its
        // control word and then its control bits. Block 18 has index 2 in this reply, hence the
        // offset 2 * 16 = 32.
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
    // A parameter shorter than the four bytes of start and count gets no reply at all, unlike a
    // start beyond the memory, which gets an empty one.
    EXPECT_FALSE(EncodeCaptureReply(image, std::vector<uint8_t>{0, 0, 0}, true));
}

TEST(EthernetCaptureReply, FaultyAnswers)
{
    const EthernetCaptureImage image = BuildCaptureImage({}, 40);
    // Each fault breaks one thing and leaves the rest consistent. Short drops the last byte while
    // the head still says 16 blocks, MoreThanAsked changes only the count in the head, and
    // TotalTooLarge claims 2049 blocks, one above the limit of 131,072 / 64 = 2048.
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
    // The read index counts from 0: the first read is answered properly and the second carries the
    // wrong item number.
    scenario.capture.faultRead = 1;
    EthernetModule module(scenario);
    // Fetches the status block afresh on each call, so every check below sees the state after the
    // latest operation. The pair is the valid word, then the state word.
    const auto statusWords = [&] {
        const auto block = module.block(ethernet_blocks::kStatuses, true);
        // Valid and state words of the single statuses (word 3 of each).
        const auto word = [&](std::size_t at) {
            return static_cast<uint32_t>((*block)[at] << 24 | (*block)[at + 1] << 16 | (*block)[at + 2] << 8 |
                                         (*block)[at + 3]);
        };
        // After 4 leading bytes come the valid words, 16 bytes, and then the state words; word 3
        // of either group is 12 bytes in.
        return std::pair{word(4 + 12), word(4 + 16 + 12)};
    };
    const uint32_t capture = kCaptureStatusBit | kCaptureTriggerStatusBit;
    // The valid bits are set before any capture has run, while the state bits follow operation 10
    // (start) and operation 11 (stop).
    EXPECT_EQ(statusWords().first & capture, capture);
    EXPECT_EQ(statusWords().second & capture, 0u);
    module.operated(10);
    EXPECT_EQ(statusWords().second & capture, capture);
    module.operated(11);
    EXPECT_EQ(statusWords().second & capture, 0u);

    // Another item number gets no answer here, and the attempt does not count as a capture read:
    // captureReads() is 2 after the two reads that follow.
    EXPECT_FALSE(module.moduleData(2, Param(0, 16, true), true));
    const auto first = module.moduleData(kCaptureItem, Param(0, 16, true), true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, kCaptureItem);
    // Sixteen blocks were asked for, but the scripted image holds only two.
    EXPECT_EQ(first->bytes.size(), 8u + 2 * 80);
    const auto second = module.moduleData(kCaptureItem, Param(0, 16, true), true);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, 4);
    EXPECT_EQ(module.captureReads(), 2u);
    // A new start counts the reads afresh.
    module.operated(10);
    EXPECT_EQ(module.captureReads(), 0u);
}

// --- the capture of the configured streams ------------------------------------

// A 100GbE module given what a channel sends: the channel's table with the
// streams `make` sets up and the single settings, every item the module
// knows written as the setting packets carry it.
class StreamCaptureTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Comes before any parameter is registered or written. The tests use the big-endian form
        // throughout, passing true for the byte order to the module calls.
        framework::SetNeedSwap(true);
        ethernet::RegisterEthernetParameters(FTable, kEthernet100GMode);
    }

    // Carries a stream setup into the module: `make` edits the stream data, Update and
    // ExportParams bring it into FTable, and the parameters are then written out one by one and
    // handed to FModule. `singles` are set after the export, so they win if an id is in both. It
    // can be called again within a test, as the trigger cases do.
    void Configure(const std::function<void(ethernet::TStreamData &)> &make,
                   const std::vector<std::pair<uint16_t, int64_t>> &singles = {})
    {
        // Built once and kept for the whole run, since the stream data of each call is given a
        // bare pointer to it.
        static const std::unique_ptr<ethernet::TFrameFormatDef> def = ethernet::BuildFrameFormatDef();
        ethernet::TStreamParams params(FTable, ethernet::StreamParamID, ethernet::StreamModifierParamID);
        ethernet::TStreamData data(kEthernet100GMode, def.get(), &params);
        make(data);
        data.Update();
        data.ExportParams(params);
        for (const auto &[id, value] : singles)
            FTable.SetIntValue(id, value);
        // The lambda returns the widths by value, so the loop can call settingKept after
        // withSettings has returned.
        const auto widths =
            FModule.withSettings([](const EthernetSettings *settings) { return settings->itemWidths(); });
        for (const auto &[id, width] : widths) {
            const framework::TParameter *p = FTable.FindFromID(id);
            // An item the module knows but the table does not is left as the module has it.
            if (p == nullptr)
                continue;
            framework::TMemoryStream out;
            p->WriteBinary(out);
            // A written size that differs from the module's width for the item fails here, naming
            // the id, before the module is given the bytes.
            ASSERT_EQ(out.Bytes().size(), width) << id;
            FModule.settingKept(0, id, out.Bytes());
        }
    }

    // The capture and trigger status bits the module shows (state word).
    uint32_t CaptureState()
    {
        const auto block = FModule.block(ethernet_blocks::kStatuses, true);
        const std::size_t at = 4 + 16 + 12;
        const uint32_t word = static_cast<uint32_t>((*block)[at] << 24 | (*block)[at + 1] << 16 |
                                                    (*block)[at + 2] << 8 | (*block)[at + 3]);
        return word & (kCaptureStatusBit | kCaptureTriggerStatusBit);
    }

    // A capture as the channel window runs it: start (with the trigger
    // condition the module holds too), the ticks, the stop, then the memory
    // read 16 blocks at a time and decoded by the plug-in's manager.
    void Capture(uint32_t trigger)
    {
        ASSERT_TRUE(FMng.OnStart(trigger));
        FModule.operated(10);
        const uint32_t state = CaptureState();
        FMng.NotifyStatus((state & kCaptureStatusBit) != 0, (state & kCaptureTriggerStatusBit) != 0);
        if (FMng.State() == ethernet::csWaitTrig) {
            ASSERT_TRUE(FMng.OnStop()); // no trigger came: the operator stops
        }
        // The state is read again rather than chained with else, because OnStop just above may
        // have changed it. When the manager waits for the stop, it must be told that the capture
        // bit has gone before it begins to analyze; in the other case only the module still has to
        // be stopped.
        if (FMng.State() == ethernet::csWaitStop) {
            FModule.operated(11);
            FMng.NotifyStatus((CaptureState() & kCaptureStatusBit) != 0, false);
        } else {
            FModule.operated(11);
        }
        ASSERT_EQ(FMng.State(), ethernet::csAnalyze);
        // Each reply moves NextBlock on until the manager leaves csAnalyze. A full memory of 2048
        // blocks takes 128 reads of 16, so the limit of 200 only ends a loop that makes no
        // progress.
        for (int reads = 0; FMng.State() == ethernet::csAnalyze; ++reads) {
            ASSERT_LT(reads, 200);
            // The total is unknown until the first reply, so the first request is for 16 blocks
            // whatever the memory holds. Later ones are cut to what remains: with 40 blocks in
            // all, the third asks for 8.
            const int32_t count =
                FMng.TotalBlocks() == 0 ? 16 : std::min(16, FMng.TotalBlocks() - FMng.NextBlock());
            // Big-endian start and count, as Param builds them. The count is at most 16, so its
            // high byte is 0; block 2032 would go out as 0x07, 0xF0.
            const uint8_t param[4] = {static_cast<uint8_t>(FMng.NextBlock() >> 8),
                                      static_cast<uint8_t>(FMng.NextBlock()), 0, static_cast<uint8_t>(count)};
            const auto answer = FModule.moduleData(kCaptureItem, param, true);
            ASSERT_TRUE(answer);
            ASSERT_EQ(answer->id, kCaptureItem);
            FMng.ApplyReply(answer->bytes, count);
        }
        ASSERT_EQ(FMng.State(), ethernet::csStop);
    }

    // Keeps only the frame records, in capture order, so an index here is not an index into
    // Records().
    std::vector<ethernet::TCaptureRecord> Frames() const
    {
        std::vector<ethernet::TCaptureRecord> frames;
        for (const ethernet::TCaptureRecord &r : FMng.Data().Records())
            if (r.RecType == ethernet::crFrame)
                frames.push_back(r);
        return frames;
    }
    // The MAC frame with its FCS but without the preamble. Offset and Size cover both, so the
    // range starts PreambleSize in and still ends at Offset + Size.
    std::vector<uint8_t> Bytes(const ethernet::TCaptureRecord &r) const
    {
        std::vector<uint8_t> bytes;
        for (int32_t p = r.Offset + r.PreambleSize; p < r.Offset + r.Size; ++p)
            bytes.push_back(FMng.Data().GetRXD(p));
        return bytes;
    }

    // The table, the module and the manager live for one test. The same mode goes to the
    // registration, the stream data, the module and the manager, and has to stay the same in all
    // of them.
    framework::TParamMgr FTable{true};
    EthernetModule FModule{{}, kEthernet100GMode, true};
    ethernet::TCaptureManager FMng{kEthernet100GMode};
};

// The expected addresses of stream 0, repeated as literals in TwoStreams; change both together.
const std::vector<uint8_t> kDaUdp = {0x02, 0x00, 0x5E, 0x00, 0x53, 0x01};
const std::vector<uint8_t> kSaUdp = {0x02, 0x00, 0x5E, 0x00, 0x53, 0x02};
// Destination, source, EtherType and six more bytes, 20 in all, so the payload of a custom frame
// starts at byte 20.
const std::vector<uint8_t> kCustom = {0x02, 0x00, 0x5E, 0x00, 0x53, 0x03, 0x02, 0x00, 0x5E, 0x00,
                                      0x53, 0x04, 0x88, 0xB5, 0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02};

// Stream 0: IPv4 frames (protocol UDP) of 128 bytes; stream 1: a custom pattern of 64
// bytes (with FCS errors when asked); 12-byte gaps, or the rates given.
std::function<void(ethernet::TStreamData &)> TwoStreams(bool fcs1, int gapUnit = ethernet::gtByte,
                                                        double rate0 = 12, double rate1 = 12)
{
    // Captures by value because the function returned is called after these arguments are gone.
    return [=](ethernet::TStreamData &data) {
        data.Setting.GapUnit = static_cast<ethernet::TGapUnit>(gapUnit);
        // With this test pattern the payload repeats Word16, so the bytes after a header alternate
        // 0xA5, 0xC3.
        data.Setting.TestPattern = 2;
        data.Setting.Word16 = 0xA5C3;
        ethernet::TStreamEntry &udp = data.Entry(0);
        udp.Enabled = true;
        udp.SetHeaderFormat("NONE,IPV4");
        udp.FindField("ETH_TYPE")->Value.SetValue(std::int64_t{0x0800});
        udp.FindField("ETH_DA")->Value.SetValue({0x02, 0x00, 0x5E, 0x00, 0x53, 0x01});
        udp.FindField("ETH_SA")->Value.SetValue({0x02, 0x00, 0x5E, 0x00, 0x53, 0x02});
        udp.FindField("IPV4_SA")->Value.SetValue({192, 0, 2, 1});
        udp.FindField("IPV4_DA")->Value.SetValue({198, 51, 100, 7});
        udp.FrameSizeValue = 128;
        udp.GapInputUnit = static_cast<ethernet::TGapUnit>(gapUnit);
        // The unit chosen decides what the rate means: bytes of gap for gtByte, a percentage for
        // gtPerc.
        udp.GapInputValue = rate0;
        ethernet::TStreamEntry &custom = data.Entry(1);
        custom.Enabled = true;
        custom.ImportPatternData(kCustom, true);
        custom.FrameSizeValue = 64;
        custom.GapInputUnit = static_cast<ethernet::TGapUnit>(gapUnit);
        custom.GapInputValue = rate1;
        custom.ErrorInsertion = fcs1 ? 1 : 0;
    };
}

TEST_F(StreamCaptureTest, TwoStreamsFillTheMemoryInTurnWithTheFramesTheyBuild)
{
    Configure(TwoStreams(false));
    Capture(0);
    const ethernet::TCaptureData &data = FMng.Data();
    ASSERT_TRUE(data.Valid());
    EXPECT_EQ(data.DataSize(), static_cast<int32_t>(kCaptureMaxBlocks * kCaptureBlockSize));
    EXPECT_FALSE(FMng.Triggered());
    EXPECT_EQ(data.TriggerOffset(), -1);
    const std::vector<ethernet::TCaptureRecord> frames = Frames();
    // A pair takes 8 + 128 + 12 + 8 + 64 + 12 = 232 bytes: 564 pairs and
    // one more UDP frame in 131,072 bytes.
    ASSERT_EQ(frames.size(), 1129u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<uint8_t> bytes = Bytes(frames[i]);
        ASSERT_EQ(bytes.size(), i % 2 == 0 ? 128u : 64u);
        EXPECT_EQ(frames[i].PreambleSize, 8);
        EXPECT_EQ(frames[i].Flags, 0u);
        // Streams alternate, so the frame two places back is of the same stream; the bytes do not
        // change from one frame to the next.
        if (i > 1) {
            EXPECT_EQ(bytes, Bytes(frames[i - 2]));
        }
    }
    // The IPv4 frame: addresses, IPv4 with its length and checksum, the
    // Word16 payload and a good FCS.
    const std::vector<uint8_t> udp = Bytes(frames[0]);
    EXPECT_EQ(std::vector<uint8_t>(udp.begin(), udp.begin() + 6), kDaUdp);
    EXPECT_EQ(std::vector<uint8_t>(udp.begin() + 6, udp.begin() + 12), kSaUdp);
    EXPECT_EQ(std::vector<uint8_t>(udp.begin() + 12, udp.begin() + 14), (std::vector<uint8_t>{0x08, 0x00}));
    EXPECT_EQ(udp[14], 0x45);
    EXPECT_EQ(udp[16] << 8 | udp[17], 128 - 14 - 4); // IPv4 total length
    EXPECT_EQ(udp[23], 17);                          // UDP
    EXPECT_EQ(std::vector<uint8_t>(udp.begin() + 26, udp.begin() + 34),
              (std::vector<uint8_t>{192, 0, 2, 1, 198, 51, 100, 7}));
    // The payload starts at 34 = 14 + 20, straight after the IPv4 header: the protocol byte says
    // UDP, but no UDP header is built.
    EXPECT_EQ(udp[34], 0xA5);
    EXPECT_EQ(udp[35], 0xC3);
    // The last payload byte, since the FCS takes 124..127. It is 89 bytes from the payload start,
    // an odd distance, so it is the low byte of the word.
    EXPECT_EQ(udp[123], 0xC3);
    // The frame is rebuilt from the captured 34-byte header alone, so the comparison covers the
    // payload and the FCS in one go.
    CaptureStream plain;
    plain.header.assign(udp.begin(), udp.begin() + 34);
    plain.testPattern = 2;
    plain.word16 = 0xA5C3;
    EXPECT_EQ(BuildStreamFrame(plain, 128), udp); // the FCS over the rest
    // The custom frame: the pattern bytes, then the payload.
    const std::vector<uint8_t> custom = Bytes(frames[1]);
    EXPECT_EQ(std::vector<uint8_t>(custom.begin(), custom.begin() + 20), kCustom);
    EXPECT_EQ(custom[20], 0xA5);
    // Indexed into all the records, not into Frames(). The summary gives the source first and then
    // the destination.
    EXPECT_EQ(FMng.Data().Records()[1].Summary, "02-00-5E-00-53-02 to 02-00-5E-00-53-01");
}

TEST_F(StreamCaptureTest, StreamsInterleaveByTheirRates)
{
    // 60 % of 128-byte and 20 % of 64-byte frames: synchronised, 1.7 times
    // the second's frame rate, so two frames of the first a round.
    Configure(TwoStreams(false, ethernet::gtPerc, 60, 20));
    Capture(0);
    const std::vector<ethernet::TCaptureRecord> frames = Frames();
    ASSERT_GE(frames.size(), 8u);
    std::string order;
    for (std::size_t i = 0; i < 8; ++i)
        order += Bytes(frames[i]).size() == 128 ? 'U' : 'C';
    EXPECT_EQ(order, "UUCUUCUU");
}

TEST_F(StreamCaptureTest, FcsErrorInsertionMarksThatStreamsFrames)
{
    Configure(TwoStreams(true));
    Capture(0);
    const std::vector<ethernet::TCaptureRecord> frames = Frames();
    ASSERT_EQ(frames.size(), 1129u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        // Compares the whole flag word, so any other flag on a frame would fail too.
        EXPECT_EQ(frames[i].Flags, i % 2 == 0 ? 0u : ethernet::Bit(ethernet::cfFcsErr));
    }
    // The FCS is wrong: the inverse of the right one.
    const std::vector<uint8_t> bad = Bytes(frames[1]);
    CaptureStream right;
    // Only the 20 pattern bytes are taken from the captured frame; the builder works out the
    // correct FCS for comparison, in bytes 60..63 of the 64.
    right.header.assign(bad.begin(), bad.begin() + 20);
    right.testPattern = 2;
    right.word16 = 0xA5C3;
    const std::vector<uint8_t> good = BuildStreamFrame(right, 64);
    for (std::size_t k = 60; k < 64; ++k)
        EXPECT_EQ(bad[k], static_cast<uint8_t>(~good[k])) << k;
}

TEST_F(StreamCaptureTest, TheTriggerShowsOnTheFirstFrameThatMeetsTheCondition)
{
    struct Case {
        const char *name;
        uint32_t trigger;
        bool fcs1;
        int frame; // the triggering frame, -1 none
    } cases[] = {
        {"good frame", capture_trigger::kGood, true, 0},
        {"FCS error", capture_trigger::kFcs, true, 1},
        {"FCS error without one", capture_trigger::kFcs, false, -1},
        {"oversize", capture_trigger::kOversize, false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Item 99 holds the trigger condition for the module, while Capture passes the same value
        // to the manager; the two must agree.
        Configure(TwoStreams(c.fcs1), {{99, c.trigger}});
        Capture(c.trigger);
        EXPECT_EQ(FMng.Triggered(), c.frame >= 0);
        const std::vector<ethernet::TCaptureRecord> frames = Frames();
        // The trigger does not move or cut the capture: the memory fills with the same 1129 frames
        // whether it comes or not.
        ASSERT_EQ(frames.size(), 1129u);
        if (c.frame < 0) {
            EXPECT_EQ(FMng.Data().TriggerOffset(), -1);
            continue;
        }
        const ethernet::TCaptureRecord &f = frames[static_cast<std::size_t>(c.frame)];
        // At the frame's last byte; no other frame carries it.
        EXPECT_EQ(FMng.Data().TriggerOffset(), f.Offset + f.Size - 1);
        for (std::size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ((frames[i].Flags & ethernet::Bit(ethernet::cfTrigger)) != 0,
                      i == static_cast<std::size_t>(c.frame))
                << i;
    }
}

TEST_F(StreamCaptureTest, TheCaptureSizeIsTheMemoryOfTheConditions)
{
    std::vector<CaptureStream> streams(1);
    // Only the header is set; the 64-byte frames and the gap come from the defaults of
    // CaptureStream.
    streams[0].header = kCustom;
    CaptureConditions conditions;
    conditions.blocks = 4;
    const StreamCapture small = CaptureStreamFrames(streams, conditions);
    // 12 idles, then 8 + 64 + 1 bytes a frame with 11 idles after: three in 256 bytes.
    EXPECT_EQ(small.image.controlWords.size(), 4u);
    // The MACs are 8 + 64 + 12 = 84 bytes apart. The third runs from 187 to 250 with its terminate
    // at 251; a fourth would begin at 271, beyond the 256 bytes.
    EXPECT_EQ(small.macStarts, (std::vector<std::size_t>{19, 103, 187}));
    EXPECT_EQ(small.streams, (std::vector<int>{0, 0, 0}));
    // A request above the largest memory is cut to it: 2058 blocks become 2048.
    conditions.blocks = kCaptureMaxBlocks + 10;
    EXPECT_EQ(CaptureStreamFrames(streams, conditions).image.controlWords.size(), kCaptureMaxBlocks);
}

TEST_F(StreamCaptureTest, WithoutAnEnabledStreamTheCaptureStaysEmpty)
{
    Configure([](ethernet::TStreamData &data) { data.Entry(0).Enabled = false; },
              {{99, capture_trigger::kGood}});
    // The condition would be met by the first good frame, but none is sent, so the capture ends
    // untriggered. A total of 0 blocks still counts as a complete, valid capture.
    Capture(capture_trigger::kGood);
    EXPECT_TRUE(FMng.Data().Valid());
    EXPECT_EQ(FMng.TotalBlocks(), 0);
    EXPECT_EQ(FMng.Data().DataSize(), 0);
    EXPECT_TRUE(FMng.Data().Records().empty());
    EXPECT_FALSE(FMng.Triggered());
}

TEST_F(StreamCaptureTest, AScriptedImageWinsOverTheStreams)
{
    Configure(TwoStreams(false));
    EthernetScenario scenario;
    scenario.capture.image = BuildCaptureImage({{Frame(100, 1), 12, 0}}, 2);
    // Set after the streams are configured, so the module holds both and has to choose the image.
    FModule.setScenario(scenario);
    Capture(0);
    ASSERT_EQ(Frames().size(), 1u);
    // All 100 bytes come back as scripted: the image takes the frame as given and puts no FCS of
    // its own in it.
    EXPECT_EQ(Bytes(Frames()[0]), Frame(100, 1));
}

} // namespace
