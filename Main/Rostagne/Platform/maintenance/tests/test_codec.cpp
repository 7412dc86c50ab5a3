/*
 * Tests the codecs of the maintenance library: CRC-32, the S-record writer and reader, the frame
 * headers and the running-time record. Expected values are mostly fixed bytes worked out by hand,
 * so a fault shared by an encoder and its decoder still shows. The helpers split the encoded text
 * into records, recompute checksums independently and make test images.
 */
#include "crc32.h"
#include "maint_frame.h"
#include "running_time.h"
#include "srecord.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace maintcodec;

namespace
{

// The newline is dropped and a final one adds no empty entry, so the size is the number of
// records. A last line without a newline is kept too.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        out.push_back(text.substr(pos, nl - pos));
        pos = nl == std::string::npos ? text.size() : nl + 1;
    }
    return out;
}

// Checksum by the S-record rule, over the hex pairs after "Sx".
unsigned checksumOf(const std::string &record)
{
    unsigned sum = 0;
    // Stops before the last pair, which is the checksum itself. For S0030000FC the sum is 3, and
    // its complement is FC.
    for (std::size_t i = 2; i + 2 < record.size(); i += 2)
        sum += std::stoul(record.substr(i, 2), nullptr, 16);
    return ~sum & 0xFFu;
}

// Begins 01 0E 1B, which the test of the first record's data relies on.
std::vector<uint8_t> pattern(std::size_t n)
{
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 13 + 1);
    return v;
}

} // namespace

TEST(Crc32, CheckValue)
{
    const std::string s = "123456789";
    // The well-known CRC-32 result for the digits 1 to 9.
    EXPECT_EQ(crc32(reinterpret_cast<const uint8_t *>(s.data()), s.size()), 0xCBF43926u);
    EXPECT_EQ(crc32(nullptr, 0), 0u);
}

TEST(SRecord, MaintainRecordImageGivesTheExactRecords)
{
    std::vector<uint8_t> image = pattern(776);
    std::vector<std::string> l =
        lines(encodeSRecords(image.data(), image.size(), 0x7FC0000, "maintain.flash"));
    // 776 bytes are 24 full blocks of 32 and a rest of 8, framed by one header.
    ASSERT_EQ(l.size(), 1u + 24u + 1u);
    // Header: count = 14 name bytes + 3, address 0000, the name, checksum.
    EXPECT_EQ(l[0], "S0110000"
                    "6D61696E7461696E2E666C617368"
                    "61");
    for (std::size_t i = 0; i < 24; ++i) {
        char addr[9];
        std::snprintf(addr, sizeof addr, "%08X", static_cast<unsigned>(0x7FC0000 + 32 * i));
        // The count 25 is hexadecimal for 37: 4 address bytes, 32 data bytes and the checksum.
        ASSERT_EQ(l[1 + i].substr(0, 12), std::string("S325") + addr);
        ASSERT_EQ(l[1 + i].size(), 4u + 8u + 64u + 2u);
        // The checksum starts at 76, after 4 characters of type and count, 8 of address and 64 of
        // data.
        EXPECT_EQ(std::stoul(l[1 + i].substr(76), nullptr, 16), checksumOf(l[1 + i]));
    }
    // Count 0D is 4 + 8 + 1, and the address is the base plus 768 (0x300).
    EXPECT_EQ(l[25].substr(0, 12), "S30D07FC0300");
    EXPECT_EQ(l[25].size(), 4u + 8u + 16u + 2u);
    EXPECT_EQ(std::stoul(l[25].substr(28), nullptr, 16), checksumOf(l[25]));
    // Data in upper-case hex, first record's first bytes.
    EXPECT_EQ(l[1].substr(12, 6), "010E1B");
}

// The writer ends with a final record even when no data is left over. For 64 bytes it carries
// address 0x40 alone, with checksum BA as the complement of 05 + 40. An empty image still gives a
// header and this record.
TEST(SRecord, FullBlocksEndWithAnEmptyFinalRecord)
{
    std::vector<uint8_t> image = pattern(64);
    std::vector<std::string> l = lines(encodeSRecords(image.data(), image.size(), 0, "x"));
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[3], "S30500000040BA");
    std::vector<std::string> e = lines(encodeSRecords(nullptr, 0, 0x100, ""));
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0], "S0030000FC");
    EXPECT_EQ(e[1].substr(0, 12), "S30500000100");
}

TEST(SRecord, HeaderNameIsTheLastPathPart)
{
    EXPECT_EQ(srecordNameForPath("C:\\dir\\img.flash"), "img.flash");
    EXPECT_EQ(srecordNameForPath("/tmp/a/b.flash"), "b.flash");
    EXPECT_EQ(srecordNameForPath("plain"), "plain");
    // A name too long for the byte count is cut, so the count stays right.
    std::string longName(300, 'a');
    std::string first = lines(encodeSRecords(nullptr, 0, 0, longName))[0];
    // The count byte ends at 255, which leaves 252 name characters beside two address bytes and
    // the checksum.
    EXPECT_EQ(first.substr(0, 4), "S0FF");
    EXPECT_EQ(first.size(), 8u + 2u * 252u + 2u);
}

TEST(SRecord, RoundTripOverManySizes)
{
    // The sizes lie on and around the 32-byte block edge, and include the maintain record (776)
    // and the transceiver table (29484).
    for (std::size_t n : {0u, 1u, 31u, 32u, 33u, 776u, 29484u}) {
        std::vector<uint8_t> image = pattern(n);
        std::string text = encodeSRecords(image.data(), image.size(), 0x1800000, "t");
        // Ten spare bytes keep the capacity from being what limits stored.
        std::vector<uint8_t> back(n + 10, 0xEE);
        SRecordDecode d = decodeSRecords(text, back.data(), back.size());
        ASSERT_TRUE(d.ok) << n;
        EXPECT_EQ(d.stored, n);
        EXPECT_EQ(d.total, n);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), back.begin())) << n;
    }
}

// Only S3 records supply data. The reader does not verify checksums and ignores the addresses, but
// it refuses records that are malformed or of an unsupported kind. Line ends with a carriage
// return, leading blanks and a missing last newline are accepted.
TEST(SRecord, ReaderTableOfRecordKinds)
{
    struct Case {
        const char *text;
        bool ok;
        std::size_t bytes;
    } cases[] = {
        {"S0030000FC\nS30700000000AABB00\nS70500000000FA\n", true, 2}, // S7 ends normally
        {"S30700000000AABB00\nS9030000FC\n", false, 0},                // S9 refused
        {"S2080000000102030400\n", false, 0},                          // 24-bit address record
        {"S1060000010203F5\n", false, 0},                              // 16-bit address record
        {"S5030001FB\nS30600000000CC00\n", true, 1},                   // S5 skipped
        {"hello\n", false, 0},
        {"S30900000000AABB\n", false, 0},   // shorter than its count
        {"S30400000000\n", false, 0},       // count below 5
        {"S30700000000AAZZ00\n", false, 0}, // not hexadecimal
        {"", true, 0},
        // Addresses with a gap and wrong checksums: data lands back to back.
        {"S3060000000011FF\r\nS30600001000220000\n  S30600000004330000", true, 3},
    };
    for (const Case &c : cases) {
        uint8_t buf[16] = {};
        SRecordDecode d = decodeSRecords(c.text, buf, sizeof buf);
        EXPECT_EQ(d.ok, c.ok) << c.text;
        // The byte count is compared only for accepted text; the 0 in the refused cases is not
        // checked.
        if (c.ok) {
            EXPECT_EQ(d.stored, c.bytes) << c.text;
        }
    }
    // Addresses 0, 0x10 and 4 still fill the buffer in file order, so three bytes are enough.
    uint8_t buf[3];
    SRecordDecode d = decodeSRecords("S3060000000011FF\nS30600001000220000\nS30600000004330000", buf, 3);
    EXPECT_EQ(buf[0], 0x11);
    EXPECT_EQ(buf[1], 0x22);
    EXPECT_EQ(buf[2], 0x33);
    EXPECT_EQ(d.total, 3u);
}

// The limit falls inside the second record (32 + 8), so a record can be stored in part. total goes
// on counting to 100, which lets a caller see that data was cut off.
TEST(SRecord, CapacityLimitsWhatIsStored)
{
    std::vector<uint8_t> image = pattern(100);
    std::string text = encodeSRecords(image.data(), image.size(), 0, "t");
    uint8_t buf[40];
    SRecordDecode d = decodeSRecords(text, buf, sizeof buf);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.stored, 40u);
    EXPECT_EQ(d.total, 100u);
    EXPECT_TRUE(std::equal(buf, buf + 40, image.begin()));
}

TEST(MaintFrame, HeadersAreLittleEndianFieldByField)
{
    RequestHeader q;
    q.command = kWriteFlash;
    q.selector = 17;
    q.a = 0x07FC0000;
    q.b = 0xCBF43926;
    q.length = 776;
    HeaderBytes b = encodeRequest(q);
    // a, b and length start at offsets 4, 8 and 12, lowest byte first: 776 is 0x0308 and appears
    // as 08 03.
    const HeaderBytes want = {2, 0, 0, 17, 0x00, 0x00, 0xFC, 0x07, 0x26, 0x39, 0xF4, 0xCB, 0x08, 0x03, 0, 0};
    EXPECT_EQ(b, want);
    RequestHeader back = decodeRequest(b.data());
    EXPECT_EQ(back.a, q.a);
    EXPECT_EQ(back.b, q.b);
    EXPECT_EQ(back.length, q.length);

    ReplyHeader r;
    r.command = 3;
    r.spare = 9;
    r.status = 1;
    r.selector = 1;
    r.a = 0x100;
    r.result = 0xFFFFFFFF;
    r.length = 4;
    HeaderBytes rb = encodeReply(r);
    // The status sits at offset 2 of a reply.
    EXPECT_EQ(rb[2], 1);
    ReplyHeader rr = decodeReply(rb.data());
    EXPECT_EQ(rr.spare, 9);
    EXPECT_EQ(rr.result, 0xFFFFFFFFu);
    EXPECT_EQ(rr.length, 4u);
}

// Four count bytes, lowest first, are followed by their sum modulo 256: 10 + 20 + 30 + 40 gives
// A0, and four times FF is 3FC, so FC. Bytes after the fifth are ignored, while fewer than five
// give no value.
TEST(RunningTimeRecord, DecodeAndEncode)
{
    struct Case {
        std::vector<uint8_t> bytes;
        std::optional<uint32_t> count;
    } cases[] = {
        {{0x0A, 0x00, 0x00, 0x00, 0x0A}, 10u},
        {{0x10, 0x20, 0x30, 0x40, 0xA0}, 0x40302010u},
        {{0x00, 0x00, 0x00, 0x00, 0x00}, 0u},
        {{0x10, 0x20, 0x30, 0x40, 0xA1}, std::nullopt}, // wrong check byte
        {{0x05, 0x00, 0x00}, std::nullopt},             // 3 bytes
        {{0x09, 0x00, 0x00, 0x00, 0x09, 0x01, 0x02, 0x03, 0x04}, 9u},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFC}, 0xFFFFFFFFu},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(decodeRunningTime(c.bytes.data(), c.bytes.size()), c.count) << c.bytes.size();
        if (c.count) {
            const auto record = encodeRunningTime(*c.count);
            // Only the first five bytes are compared, since the encoder never writes the extra
            // ones that the decoder tolerates.
            EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.end()),
                      std::vector<uint8_t>(c.bytes.begin(), c.bytes.begin() + 5));
        }
    }
    // A null pointer gives no value even when the stated size is sufficient.
    EXPECT_EQ(decodeRunningTime(nullptr, 5), std::nullopt);
}
