#include "engine/BitStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

using namespace ethernet;
using framework::EStreamError;
using framework::TMemoryStream;
using framework::TSeekOrigin;

namespace
{

using Bytes = std::vector<std::uint8_t>;

struct WriteCase {
    const char *name;
    std::vector<std::pair<std::uint64_t, int>> values; // value, bits
    Bytes expected;
    std::int64_t bit_size;
};

class BitStreamWrite : public ::testing::TestWithParam<WriteCase>
{
};

} // namespace

TEST_P(BitStreamWrite, ProducesBytesMostSignificantBitFirst)
{
    const WriteCase &c = GetParam();
    TMemoryStream stream;
    TBitStream bits(stream, bsWrite);
    for (auto [value, width] : c.values)
        bits.WriteValue(value, width);
    EXPECT_EQ(stream.Bytes(), c.expected);
    EXPECT_EQ(bits.BitSize(), c.bit_size);
    EXPECT_EQ(bits.ByteSize(), (c.bit_size + 7) / 8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BitStreamWrite,
    ::testing::Values(
        WriteCase{"TwoNibbles", {{0x6, 4}, {0x5, 4}}, {0x65}, 8},
        // A trailing partial byte is never written.
        WriteCase{"HalfByteOnly", {{0x6, 4}}, {}, 4},
        // One MPLS label entry: label 16, EXP 0, S 1, TTL 128.
        WriteCase{"MplsTag", {{0x00010, 20}, {0, 3}, {1, 1}, {128, 8}}, {0x00, 0x01, 0x01, 0x80}, 32},
        // Only the low bits of a wider value go out.
        WriteCase{"LowBitsOnly", {{0xFFF5, 4}, {0x1A, 4}}, {0x5A}, 8},
        WriteCase{
            "Full64", {{0x0123456789ABCDEFull, 64}}, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, 64},
        WriteCase{"OddWidths", {{1, 1}, {0, 2}, {0x1F, 5}, {0x3, 2}, {0, 6}}, {0x9F, 0xC0}, 16}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BitStream, ReadsTwelveBitsAndHoldsTheRestOfTheByte)
{
    TMemoryStream stream(Bytes{0xAB, 0xCD});
    TBitStream bits(stream, bsRead);
    std::uint8_t buffer[2] = {};
    bits.ReadBuffer(buffer, 2, 12, true);
    EXPECT_EQ(buffer[0] | buffer[1] << 8, 0xABC);
    EXPECT_EQ(bits.BitPos(), 12);
    EXPECT_EQ(bits.BitSize(), 16);
    EXPECT_EQ(bits.ByteSize(), 2);
    // The byte 0xCD is already held: its low nibble needs no further read.
    EXPECT_EQ(stream.Position(), 2);
    EXPECT_EQ(bits.ReadValue(4), 0xDu);
}

TEST(BitStream, ReadBufferStoresOnlyTheLowBufSizeBytes)
{
    TMemoryStream stream(Bytes{0x12, 0x34, 0x56});
    TBitStream bits(stream, bsRead);
    std::uint8_t buffer[2] = {0xEE, 0xEE};
    bits.ReadBuffer(buffer, 1, 24, true);
    EXPECT_EQ(buffer[0], 0x56);
    EXPECT_EQ(buffer[1], 0xEE);
}

TEST(BitStream, AddressWithoutSwapAfterIntegerBitsLandsUnchanged)
{
    TMemoryStream stream;
    TBitStream bits(stream, bsWrite);
    bits.WriteValue(0xBEEF, 16);
    const std::uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    bits.WriteBuffer(mac, 6, 48, false);
    EXPECT_EQ(stream.Bytes(), (Bytes{0xBE, 0xEF, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
    EXPECT_EQ(bits.BitPos(), 64);

    stream.SetPosition(0);
    TBitStream reader(stream, bsRead);
    EXPECT_EQ(reader.ReadValue(16), 0xBEEFu);
    std::uint8_t back[6] = {};
    reader.ReadBuffer(back, 6, 48, false);
    EXPECT_EQ(Bytes(back, back + 6), Bytes(mac, mac + 6));
}

TEST(BitStream, ByteStringOffAByteBoundaryKeepsThePendingBits)
{
    TMemoryStream stream;
    TBitStream bits(stream, bsWrite);
    bits.WriteValue(0xA, 4);
    const std::uint8_t b[1] = {0xBC};
    bits.WriteBuffer(b, 1, 8, false);
    bits.WriteValue(0xD, 4);
    EXPECT_EQ(stream.Bytes(), (Bytes{0xAB, 0xCD}));

    stream.SetPosition(0);
    TBitStream reader(stream, bsRead);
    reader.ReadValue(4);
    std::uint8_t back = 0;
    reader.ReadBuffer(&back, 1, 8, false);
    EXPECT_EQ(back, 0xBC);
}

TEST(BitStream, RewindRoundsDownToTheByte)
{
    TMemoryStream stream(Bytes{0x11, 0x22, 0x33});
    TBitStream bits(stream, bsRead);
    bits.ReadValue(20);
    bits.Rewind(13);
    EXPECT_EQ(bits.BitPos(), 8);
    EXPECT_EQ(stream.Position(), 1);
    EXPECT_EQ(bits.ReadValue(8), 0x22u);

    // In write mode a rewind lets later bits overwrite whole bytes.
    TMemoryStream out;
    TBitStream writer(out, bsWrite);
    writer.WriteValue(0xAABBCC, 24);
    writer.Rewind(9);
    writer.WriteValue(0x5, 4);
    writer.WriteValue(0xE, 4);
    EXPECT_EQ(out.Bytes(), (Bytes{0xAA, 0x5E, 0xCC}));
}

TEST(BitStream, ByteStringsMoveByWholeBytesOnly)
{
    // A width that is no multiple of 8 copies bits div 8 bytes and moves the
    // bit position by those bytes; the remaining bits are not copied.
    const std::uint8_t src[2] = {0xAB, 0xCD};
    TMemoryStream stream;
    TBitStream bits(stream, bsWrite);
    bits.WriteBuffer(src, 2, 12, false);
    EXPECT_EQ(bits.BitPos(), 8);
    bits.WriteValue(0x5, 4);
    bits.WriteValue(0x6, 4);
    EXPECT_EQ(stream.Bytes(), (Bytes{0xAB, 0x56}));
    bits.WriteBuffer(src, 2, 7, false); // no whole byte: nothing at all
    EXPECT_EQ(bits.BitPos(), 16);
    EXPECT_EQ(stream.Size(), 2);

    stream.SetPosition(0);
    TBitStream reader(stream, bsRead);
    std::uint8_t back[2] = {0x11, 0x22};
    reader.ReadBuffer(back, 2, 12, false);
    EXPECT_EQ(Bytes(back, back + 2), (Bytes{0xAB, 0x22}));
    EXPECT_EQ(reader.BitPos(), 8);
    EXPECT_EQ(reader.ReadValue(8), 0x56u);
}

TEST(BitStream, RewindCountsFromTheStartOfTheByteStream)
{
    // A bit stream started in the middle of a byte stream counts its bits
    // from where it began, but Rewind positions in the byte stream itself.
    TMemoryStream stream(Bytes{0x00, 0x11, 0x22, 0x33, 0x44});
    stream.SetPosition(2);
    TBitStream bits(stream, bsRead);
    EXPECT_EQ(bits.ReadValue(8), 0x22u);
    EXPECT_EQ(bits.BitPos(), 8);
    bits.Rewind(8);
    EXPECT_EQ(stream.Position(), 1);
    EXPECT_EQ(bits.BitPos(), 8);
    EXPECT_EQ(bits.ReadValue(8), 0x11u);
    // To go back to where the bit stream began, add its start in bits.
    bits.Rewind(2 * 8);
    EXPECT_EQ(bits.ReadValue(8), 0x22u);
}

TEST(BitStream, ShortStreamRaisesReadErrorAndArgumentsAreChecked)
{
    TMemoryStream stream(Bytes{0xFF});
    TBitStream bits(stream, bsRead);
    EXPECT_EQ(bits.ReadValue(8), 0xFFu);
    try {
        bits.ReadValue(1);
        FAIL() << "no read error";
    } catch (const EStreamError &e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
    std::uint8_t buffer[16] = {};
    stream.SetPosition(0);
    TBitStream again(stream, bsRead);
    EXPECT_THROW(again.ReadBuffer(buffer, 9, 8, true), EStreamError);   // more than 8 bytes
    EXPECT_THROW(again.ReadBuffer(buffer, 8, 65, true), EStreamError);  // more than 64 bits
    EXPECT_THROW(again.ReadBuffer(buffer, 2, 24, false), EStreamError); // 3 bytes into 2
    EXPECT_THROW(again.WriteValue(1, 1), EStreamError);                 // wrong mode
}

TEST(MemoryStream, BoundsOfReadsWritesAndSeeks)
{
    TMemoryStream s;
    s.WriteBuffer("\x01\x02", 2);
    s.SetPosition(4);
    s.WriteBuffer("\x05", 1); // the gap is zero-filled
    EXPECT_EQ(s.Bytes(), (Bytes{1, 2, 0, 0, 5}));
    EXPECT_EQ(s.Seek(-2, TSeekOrigin::soEnd), 3);
    std::uint8_t two[2] = {};
    s.ReadBuffer(two, 2);
    EXPECT_EQ(two[1], 5);
    EXPECT_EQ(s.Read(two, 2), 0u);
    EXPECT_THROW(s.ReadBuffer(two, 1), EStreamError);
    // The framework's stream stops a seek before the start at 0.
    EXPECT_EQ(s.Seek(-1, TSeekOrigin::soBeginning), 0);
    EXPECT_EQ(s.Seek(-6, TSeekOrigin::soEnd), 0);
    s.SetPosition(100);
    EXPECT_EQ(s.Read(two, 1), 0u); // past the end reads nothing
    EXPECT_EQ(s.Size(), 5);
}
