// The unit data as the forms make of them: the hardware boxes' checks, the
// running-time text, the transceiver image's blocks, and the console's
// telnet machine with its answer table.
#include "TelnetConsole.h"
#include "UnitData.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{

using delvoran::Bytes;
using delvoran::HexBytes;

// Checks the conversions between unit data and the text in the forms, and the console's handling
// of telnet bytes. The box functions return an optional that is empty when the text is refused, so
// the tables list which texts pass and the lines below them check the values. The transceiver test
// works on a byte image with a factory and a current block per configuration. The telnet tests
// feed bytes to a receiver that returns visible text and protocol answers separately and keeps its
// state between feeds.
TEST(HardwareBoxes, ValuesAndRefusals)
{
    // A text goes through the three checks, whose ranges differ. Serials are ten digits from
    // 6200000000 to 6299999999 with outer blanks ignored; "99" passes as a version but "100" does
    // not; a MAC byte takes up to two hexadecimal digits in either case.
    struct Case {
        const char *text;
        bool serial, version, mac;
    };
    // Which of the three checks accept the text.
    const Case cases[] = {
        {"6200000000", true, false, false},  {"6299999999", true, false, false},
        {"6199999999", false, false, false}, {"6300000000", false, false, false},
        {"620000000", false, false, false},  {" 6212345678 ", true, false, false},
        {"62000000a0", false, false, false}, {"7", false, true, true},
        {"07", false, true, true},           {"99", false, true, true},
        {"100", false, false, false},        {"FF", false, false, true},
        {"ff", false, false, true},          {"1FF", false, false, false},
        {"", false, false, false},           {"1 2", false, false, false},
        {"G", false, false, false},          {"-1", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(delvoran::SerialFromBox(c.text).has_value(), c.serial);
        EXPECT_EQ(delvoran::HardwareVersionFromBox(c.text).has_value(), c.version);
        EXPECT_EQ(delvoran::MacByteFromBox(c.text).has_value(), c.mac);
    }
    EXPECT_EQ(*delvoran::HardwareVersionFromBox("07"), 7u);
    EXPECT_EQ(*delvoran::MacByteFromBox("5"), 0x05);
    EXPECT_EQ(*delvoran::MacByteFromBox("a0"), 0xA0);
    const auto serial = delvoran::SerialFromBox("6212345678");
    // Built with an explicit length, so it does not depend on a terminator after the ten
    // characters.
    EXPECT_EQ(std::string(serial->data(), 10), "6212345678");

    EXPECT_EQ(delvoran::MacByteText(0x05), "5");
    EXPECT_EQ(delvoran::MacByteText(0xAB), "AB");
    // No leading zero is added here; WithLeadingZero does that separately.
    EXPECT_EQ(delvoran::MacByteText(0), "0");
    EXPECT_EQ(delvoran::WithLeadingZero("7"), "07");
    EXPECT_EQ(delvoran::WithLeadingZero("F"), "0F");
    EXPECT_EQ(delvoran::WithLeadingZero("12"), "12");
    // The text ends at the first zero byte, so the 9 behind it is ignored.
    EXPECT_EQ(delvoran::SerialText({'6', '2', '1', '\0', '9'}), "621");
}

TEST(RunningTime, Text)
{
    // The counter runs in steps of ten minutes: 75 * 10 = 750 minutes, which is 12 hours and 30
    // minutes.
    EXPECT_EQ(delvoran::RunningTimeText(75), "12 hours 30 minutes");
    EXPECT_EQ(delvoran::RunningTimeText(5), "0 hours 50 minutes");
    EXPECT_EQ(delvoran::RunningTimeText(0), "0 hours 0 minutes");
    // The largest count gives 715827882 hours with 3 steps left over. Multiplying it by 10 in 32
    // bits would overflow.
    EXPECT_EQ(delvoran::RunningTimeText(0xFFFFFFFFu), "715827882 hours 30 minutes");
}

TEST(TransceiverImage, BlocksLieWhereTheTableSaysAndInitializeCopiesAllLanes)
{
    // Blocks of the eight entries: in the image, not overlapping, each
    // current block straight after its factory block.
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (const auto &c : delvoran::kTransceiverConfigs) {
        EXPECT_EQ(c.current, c.factory + delvoran::kBlockSize);
        EXPECT_LE(c.current + delvoran::kBlockSize, delvoran::TransceiverImage{}.size());
        spans.emplace_back(c.factory, c.current + delvoran::kBlockSize);
    }
    // Once the spans are sorted by start, comparing neighbours is enough to rule out an overlap.
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i)
        EXPECT_LE(spans[i - 1].second, spans[i].first);

    delvoran::TransceiverImage image{};
    // Bytes 240 apart differ by 240 * 7 mod 256 = 144 in this pattern, so a block copied or not
    // copied shows up.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7 + 3);
    // Configuration 2: factory block at 4000, DC Gain lane 3 at 4000 + 160 + 12.
    const std::size_t at = 4000 + 160 + 12;
    // Values are stored low byte first and signed: FE FF FF FF reads as -2. A lane takes four
    // bytes, which puts lane 3 at offset 12.
    image[at] = 0xFE, image[at + 1] = 0xFF, image[at + 2] = 0xFF, image[at + 3] = 0xFF;
    EXPECT_EQ(delvoran::TransceiverValue(image, 2, true, delvoran::TransceiverParameter::DcGain, 3), -2);
    // The current block starts 240 bytes after the factory block, at 4240. The bytes 10 27 00 00
    // are 0x2710, or 10000.
    image[4240 + 200] = 0x10, image[4241 + 200] = 0x27, image[4242 + 200] = 0, image[4243 + 200] = 0;
    EXPECT_EQ(delvoran::TransceiverValue(image, 2, false, delvoran::TransceiverParameter::Control, 0), 10000);

    const delvoran::TransceiverImage before = image;
    delvoran::InitializeTransceiver(image, 2);
    for (std::size_t i = 0; i < image.size(); ++i) {
        // Bytes 4240 to 4479 must now equal those 240 places earlier, and the rest of the image
        // must be untouched.
        const bool current = i >= 4240 && i < 4480;
        ASSERT_EQ(image[i], current ? before[i - 240] : before[i]) << i;
    }
    delvoran::MarkTransceiverLoaded(image);
    // The mark is the number 1 in the first four bytes, low byte first.
    EXPECT_EQ((std::vector<uint8_t>(image.begin(), image.begin() + 4)), (std::vector<uint8_t>{1, 0, 0, 0}));
}

TEST(Telnet, OpeningBytesAndHex)
{
    // Five commands of three bytes: will terminal type, do and will suppress go-ahead, do echo,
    // and will window size.
    EXPECT_EQ(delvoran::OpeningBytes(), (Bytes{0xFF, 0xFB, 0x18, 0xFF, 0xFD, 0x03, 0xFF, 0xFB, 0x03, 0xFF,
                                               0xFD, 0x01, 0xFF, 0xFB, 0x1F}));
    EXPECT_EQ(HexBytes("0aFfz1F"), (Bytes{0x0A, 0xFF})); // "z1" is no byte, the odd "F" is left
}

TEST(Telnet, TheReceiveMachineAnswersFromItsTable)
{
    // A request for option 0x18 gets no answer by itself; the terminal type goes out when the
    // sub-negotiation asks for it. Window size is answered with 0050 and 0018, 80 columns by 24
    // rows. Options such as 0x20 are refused: do with won't, and will with don't.
    struct Case {
        const char *received; // hexadecimal
        const char *answers;  // concatenated, hexadecimal
        const char *text;
    };
    const Case cases[] = {
        {"FFFD18", "", ""},
        {"FFFA1801FFF0", "FFFA1800787465726CFFF0", ""},
        {"FFFD1F", "FFFA1F00500018FFF0", ""},
        {"FFFD20", "FFFC20", ""},
        {"FFFD23FFFD27FFFD01FFFD21FFFD24", "FFFC23FFFC27FFFC01FFFC21FFFC24", ""},
        {"FFFB05", "FFFE05", ""},
        {"FFFD00", "FFFD00", ""},
        {"FFFB01FFFE18FFFC18FFF1", "", ""}, // will echo, don't, won't, no-op: no answer
        {"6F6B0D0A3E", "", "ok\r\n>"},
        {"41C3A9FE420A", "", "AB\n"}, // bytes from 128 on dropped
        {"41FFFD2042", "FFFC20", "AB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.received);
        // A new receiver per row, because an unfinished command would carry over into the next
        // feed.
        delvoran::TelnetReceiver receiver;
        const Bytes in = HexBytes(c.received);
        delvoran::TelnetReceiver::Batch b = receiver.Feed(in.data(), in.size());
        Bytes answers;
        // Joined into one run of bytes, so a row checks content and order but not where one answer
        // ends.
        for (const Bytes &a : b.answers)
            answers.insert(answers.end(), a.begin(), a.end());
        EXPECT_EQ(answers, HexBytes(c.answers));
        EXPECT_EQ(b.text, std::string(c.text));
    }
}

TEST(Telnet, ACommandSplitOverReadsIsAnsweredOnce)
{
    // Every split of a text, a sub-negotiation and a window-size request.
    const Bytes in = HexBytes("48FFFA1801FFF049FFFD1F4A");
    // The bounds include both ends, so the 12 bytes give 13 splits, two of them with an empty
    // feed.
    for (std::size_t cut = 0; cut <= in.size(); ++cut) {
        SCOPED_TRACE(cut);
        delvoran::TelnetReceiver receiver;
        auto one = receiver.Feed(in.data(), cut);
        auto two = receiver.Feed(in.data() + cut, in.size() - cut);
        EXPECT_EQ(one.text + two.text, "HIJ");
        one.answers.insert(one.answers.end(), two.answers.begin(), two.answers.end());
        // Comparing the whole list catches a lost answer as well as one sent twice, once for each
        // part of a split command.
        EXPECT_EQ(one.answers,
                  (std::vector<Bytes>{HexBytes("FFFA1800787465726CFFF0"), HexBytes("FFFA1F00500018FFF0")}));
    }
}

} // namespace
