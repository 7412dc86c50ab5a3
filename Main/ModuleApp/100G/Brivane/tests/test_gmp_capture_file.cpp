/*
 * Checks the codec against a byte image written by hand and then over a table of whole files. The
 * image matters because a round trip alone would miss a mistake made the same way in writing and
 * reading. For the table, Generated makes the records, EncodeFile writes them, the case may
 * overwrite the count or cut the end, and Read has to give the expected error or contents.
 */
#include "Brivane/codec/GmpCaptureFile.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using gmpfile::ReadError;
using gmpfile::Record;

// Record i of a generated capture: every field differs from its neighbours'.
Record Nth(std::uint32_t i)
{
    Record r;
    r.OH_JC1 = static_cast<std::uint8_t>(i);
    // The shift binds tighter than the xor: i = 300 gives 1 ^ 0x5A = 0x5B.
    r.OH_JC2 = static_cast<std::uint8_t>(i >> 8 ^ 0x5A);
    // Runs from 0 down to -6, stored as two's complement: i = 3 gives 0xFFFD.
    r.CnD = static_cast<std::uint16_t>(-static_cast<int>(i % 7));
    // The four flags use different divisors, so that two swapped fields show up within a few
    // records.
    r.Valid_JC1 = i % 2 != 0 ? 0xFF : 0;
    r.Valid_JC2 = i % 3 != 0 ? 0xFF : 0;
    r.CRC_JC3 = i % 5 != 0 ? 0xFF : 0;
    r.CRC_JC6 = i % 11 != 0 ? 0xFF : 0;
    r.Cm = static_cast<std::uint32_t>(12000 + static_cast<int>(i) * 3 - 1500);
    // Reaches 39, past the 32 named states, since the codec must carry such values unchanged.
    r.Status = static_cast<std::uint8_t>(i % 40);
    return r;
}

std::vector<Record> Generated(std::uint32_t n)
{
    std::vector<Record> v;
    for (std::uint32_t i = 0; i < n; ++i)
        v.push_back(Nth(i));
    return v;
}

void PutLe32(std::vector<std::uint8_t> &b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(GmpCaptureFile, RecordAndHeadBytesAtTheirOffsets)
{
    Record r;
    r.OH_JC1 = 0x0A;
    r.OH_JC2 = 0xB1;
    r.CnD = static_cast<std::uint16_t>(-3);
    r.Valid_JC1 = 0xFF;
    r.Valid_JC2 = 0;
    r.CRC_JC3 = 1;
    r.CRC_JC6 = 0xFF;
    r.Cm = 12345;
    r.Status = 17;
    r.Reserved[0] = 0x77; // never written
    const std::vector<std::uint8_t> bytes = gmpfile::EncodeFile(std::vector<Record>{r}, 0);
    // In the record, -3 is FD FF and 12345 (0x3039) is 39 30. The flag value 1 stays 1 and is not
    // turned into 0xFF.
    const std::vector<std::uint8_t> expected = {
        'B',  0,    'R',  0,    'V',  0, 'A', 0,    1,    0,    0, 0, 0,  0, 0, 0,  // head
        0x0A, 0xB1, 0xFD, 0xFF, 0xFF, 0, 1,   0xFF, 0x39, 0x30, 0, 0, 17, 0, 0, 0}; // record
    EXPECT_EQ(bytes, expected);
    const gmpfile::ReadResult back = gmpfile::Read(bytes);
    ASSERT_EQ(back.Error, ReadError::None);
    ASSERT_EQ(back.Data.Records.size(), 1u);
    const Record &got = back.Data.Records[0];
    EXPECT_EQ(got.CnDSum(), -3);
    EXPECT_EQ(got.CmValue(), 12345);
    // Equality compares Reserved too, and the 0x77 was not written, so it is cleared before
    // comparing.
    r.Reserved[0] = 0;
    EXPECT_EQ(got, r);
    // Index 0 is a real trigger and must not read as none.
    EXPECT_EQ(back.Data.Trigger, std::optional<std::uint32_t>(0));
}

// One file and what Read makes of it. The last three fields are looked at just for files that are
// accepted.
struct ReadCase {
    const char *name;
    std::uint32_t records;              // written
    std::uint32_t trigger;              // written
    int cut;                            // bytes cut off the end
    std::optional<std::uint32_t> count; // written over the head's count
    ReadError error;
    std::uint32_t expectCount;
    std::optional<std::uint32_t> expectTrigger;
    std::size_t expectHeld;
};

class GmpCaptureRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(GmpCaptureRead, CountTriggerAndRecords)
{
    const ReadCase &c = GetParam();
    const std::vector<Record> written = Generated(c.records);
    std::vector<std::uint8_t> bytes = gmpfile::EncodeFile(written, c.trigger);
    // The count is overwritten while the head is still whole; the cut comes afterwards.
    if (c.count)
        PutLe32(bytes, 8, *c.count);
    bytes.resize(bytes.size() - static_cast<std::size_t>(c.cut));

    const gmpfile::ReadResult r = gmpfile::Read(bytes);
    ASSERT_EQ(r.Error, c.error);
    if (c.error != ReadError::None) {
        EXPECT_TRUE(r.Data.Records.empty());
        EXPECT_EQ(r.Data.Count, 0u);
        return;
    }
    EXPECT_EQ(r.Data.Count, c.expectCount);
    EXPECT_EQ(r.Data.Trigger, c.expectTrigger);
    ASSERT_EQ(r.Data.Records.size(), c.expectHeld);
    for (std::uint32_t k = 0; k < c.expectHeld; ++k)
        EXPECT_EQ(r.Data.At(k), written[k]) << "record " << k;
    // The records the file does not hold are zero records.
    if (c.expectCount > c.expectHeld) {
        // The first and the last record past the held ones; for LargestCount the last is k =
        // 999,999,998 with two records stored.
        EXPECT_EQ(r.Data.At(static_cast<std::uint32_t>(c.expectHeld)), Record{});
        EXPECT_EQ(r.Data.At(c.expectCount - 1), Record{});
    }
}

constexpr std::uint32_t kNone = gmpfile::kNoTrigger;

// EndsInsideARecord cuts 352 bytes to 347, which leaves 20 whole records of the 21 counted.
// ShortHead leaves 15 bytes, one too few for the head.
INSTANTIATE_TEST_SUITE_P(
    Files, GmpCaptureRead,
    ::testing::Values(
        ReadCase{"Empty", 0, kNone, 0, {}, ReadError::None, 0, {}, 0},
        ReadCase{"Five", 5, 2, 0, {}, ReadError::None, 5, 2, 5},
        ReadCase{"Twenty", 20, kNone, 0, {}, ReadError::None, 20, {}, 20},
        ReadCase{"TwentyOne", 21, 20, 0, {}, ReadError::None, 21, 20, 21},
        ReadCase{"Thousand", 1000, 499, 0, {}, ReadError::None, 1000, 499, 1000},
        ReadCase{"TriggerAtTheCount", 30, 30, 0, {}, ReadError::None, 30, 30, 30},
        ReadCase{"TriggerAfterTheCount", 30, 31, 0, {}, ReadError::TriggerAfterEnd, 0, {}, 0},
        ReadCase{"EndsInsideARecord", 21, kNone, 5, {}, ReadError::None, 21, {}, 20},
        ReadCase{"CountAboveTheRecordsHeld", 3, 1, 0, 50u, ReadError::None, 50, 1, 3},
        ReadCase{"LargestCount", 2, kNone, 0, 999'999'999u, ReadError::None, 999'999'999u, {}, 2},
        ReadCase{"CountAboveTheLargest", 2, kNone, 0, 1'000'000'000u, ReadError::CountTooLarge, 0, {}, 0},
        ReadCase{"AllOnesAsCount", 2, kNone, 0, 0xFFFFFFFFu, ReadError::CountTooLarge, 0, {}, 0},
        ReadCase{"HeadOnly", 0, 0, 0, {}, ReadError::None, 0, 0, 0},
        ReadCase{"ShortHead", 0, kNone, 1, {}, ReadError::ShortHead, 0, {}, 0}),
    [](const ::testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

} // namespace
