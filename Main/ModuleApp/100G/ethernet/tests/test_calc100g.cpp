/*
 * Checks the conversions between line bytes, time, rates and gap units, two rounding helpers, and
 * the texts of the frame-size, gap-size and unit tables. The mode number given to many of the
 * calls picks the line rate: modes 0, 1 and 6 run at 100 Gbit/s (12.5 bytes per ns) and mode 4 at
 * 40 Gbit/s (5 bytes per ns), and most expected values follow from these two figures. Gap units
 * are converted in both directions, so a change to one side alone shows up. The labels depend on a
 * shared number format, which the fixture sets before a test and puts back after it.
 */
#include "engine/Calc100G.h"

#include "port/numfmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace ethernet;

namespace
{

// Runs a test with "," grouping.
class CalcTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The format is shared state outside the fixture, so the old one has to be read before it
        // is replaced; otherwise TearDown would have nothing to restore and later tests would
        // inherit this grouping.
        saved = port::numberFormat();
        port::setNumberFormat({'.', ","});
    }
    void TearDown() override { port::setNumberFormat(saved); }

    port::NumberFormat saved;
};

} // namespace

TEST_F(CalcTest, LineRateAndLargestGapFollowTheStartupMode)
{
    struct Case {
        int mode;
        double rate;
        std::int64_t max_gap;
        int us_precision;
    };
    // Modes 1 and 6 have no gap limit of their own, shown as 0; their step is then (0 - 2) / 6,
    // which integer division truncates to 0.
    for (const Case &c : {Case{0, 1e11, 1500017328128, 5}, Case{4, 4e10, 600003575808, 4},
                          Case{1, 1e11, 0, 5}, Case{6, 1e11, 0, 5}}) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(LineRateBps(c.mode), c.rate);
        EXPECT_EQ(MaxGapBytesOfMode(c.mode), c.max_gap);
        EXPECT_EQ(GapSizeCountLimit(c.mode), c.max_gap);
        // Six equal steps lie between the start and the limit. In mode 0 a start of 2 gives
        // (1500017328128 - 2) / 6 = 250002888021.
        EXPECT_EQ(MaxGapSizeCountStep(c.mode, 2), (c.max_gap - 2) / 6);
        EXPECT_EQ(GapCountUnitPrecision(c.mode, 0), 0);
        EXPECT_EQ(GapCountUnitPrecision(c.mode, 1), c.us_precision);
    }
    // A little over 120 s of line time.
    for (int mode : {0, 4})
        EXPECT_NEAR(BytesToSeconds(mode, static_cast<double>(MaxGapBytesOfMode(mode))), 120.0, 0.01) << mode;
}

TEST_F(CalcTest, BytesAndTime)
{
    EXPECT_DOUBLE_EQ(BytesToSeconds(4, 5e9), 1.0);
    // One ns is 5 bytes at 40 Gbit/s, so 1.2 ns gives 6 bytes and 0.8 ns gives 4.
    EXPECT_EQ(SecondsToBytes(4, 1e-9), 5);
    EXPECT_EQ(SecondsToBytes(4, 1.2e-9), 6);
    EXPECT_EQ(SecondsToBytes(4, 0.8e-9), 4);
    // Each frame costs 20 bytes of line time beyond its own. 1000 frames add 20,000 bytes, which
    // brings the total to 1.25e9 of the 5e9 bytes per second, or 25 %.
    EXPECT_DOUBLE_EQ(LineRatePercent(4, 1.25e9 - 20 * 1000, 1000), 25.0);

    EXPECT_DOUBLE_EQ(BytesToMicroseconds(0, 125), 0.01);
    EXPECT_EQ(MicrosecondsToBytes(0, 0.01), 125);
    EXPECT_EQ(SecondsToBytes(0, 1), 12500000000);
    EXPECT_DOUBLE_EQ(LineRatePercent(0, 1.25e9 - 20 * 1000, 1000), 10.0);
}

TEST_F(CalcTest, RoundHalfUpTruncatesAfterAddingAHalf)
{
    EXPECT_EQ(RoundHalfUp(2.5), 3);
    EXPECT_EQ(RoundHalfUp(2.49), 2);
    // Adding 0.5 gives 0.1, which truncates to 0; in the same way -2.5 becomes -2.0 and stays -2,
    // so negative halves move towards zero.
    EXPECT_EQ(RoundHalfUp(-0.4), 0);
    EXPECT_EQ(RoundHalfUp(-2.5), -2);
    // Values beyond the 64-bit range saturate instead of wrapping.
    EXPECT_EQ(RoundHalfUp(1e30), INT64_MAX);
    EXPECT_EQ(RoundHalfUp(-1e30), INT64_MIN);
    // Converting a NaN to an integer is undefined in C++, so it needs a defined result of its own.
    EXPECT_EQ(RoundHalfUp(std::nan("")), 0);
}

TEST_F(CalcTest, GapUnitsToBytesAndBack)
{
    struct Case {
        double frame, burst, burst_gap;
        TGapUnit unit;
        double value, bytes;
    };
    // 64-byte frames: one burst of a single frame is 72 bytes of line time,
    // a burst of four with 12-byte gaps 324.
    const std::vector<Case> cases = {
        {64, 1, 12, gtByte, 40, 40},   {64, 1, 12, gtPerc, 100, 12},    {64, 1, 12, gtPerc, 50, 96},
        {64, 1, 12, gtFps, 1e8, 53},   {64, 1, 12, gtGbps, 50, 56},     {64, 1, 12, gtSec, 1e-8, 53},
        {64, 4, 12, gtPerc, 100, 12},  {64, 4, 12, gtFps, 2.5e7, 1676}, {64, 4, 12, gtSec, 4e-8, 176},
        {1518, 1, 0, gtPerc, 100, 12},
    };
    // At 100 Gbit/s, 1e8 frames per second leave 125 bytes for each, minus 72 for the frame: 53.
    // For the burst of four, 2.5e7 frames per second are 6.25e6 bursts of 2000 bytes, minus 324:
    // 1676. Gbit/s counts the 64 frame bytes alone, so 50 means 128 bytes per frame and a gap of
    // 56.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << GapUnitInfo[c.unit].UnitName << " " << c.value << " burst " << c.burst);
        EXPECT_NEAR(GapUnitToBytes(0, c.frame, c.burst, c.burst_gap, c.unit, c.value), c.bytes, 1e-6);
        EXPECT_NEAR(BytesToGapUnit(0, c.frame, c.burst, c.burst_gap, c.unit, c.bytes), c.value,
                    c.value * 1e-12);
    }
    // Below two frames a burst is a single frame without a burst gap.
    EXPECT_DOUBLE_EQ(BytesToGapUnit(0, 64, 0, 50, gtPerc, 12), 100.0);
    EXPECT_DOUBLE_EQ(BytesToGapUnit(0, 64, 1, 50, gtGbps, 56), 50.0);

    // At 40 Gbit/s this rate leaves only 50 bytes per frame, less than the 72 it takes. The result
    // is the negative gap -22, not a value cut to zero.
    EXPECT_NEAR(GapUnitToBytes(4, 64, 1, 12, gtFps, 1e8), 50 - 72, 1e-9);
    EXPECT_NEAR(BytesToGapUnit(4, 64, 1, 12, gtSec, 53), 125 * 8 / 4e10, 1e-20);
}

TEST_F(CalcTest, IntervalIsTheInverseOfItsGapForAnyFrameAndBurstGap)
{
    for (int mode : {0, 4}) {
        for (double frame : {64.0, 1518.0, 16000.0})
            for (double burst_gap : {0.0, 12.0, 1000.0})
                for (double interval : {1e-6, 0.5, 120.0}) {
                    SCOPED_TRACE(testing::Message()
                                 << mode << " " << frame << " " << burst_gap << " " << interval);
                    // Short intervals with long frames give negative gaps: 1 us at 40 Gbit/s is
                    // 5000 bytes, and a 16,000-byte frame takes 16,008, which leaves -11,008. The
                    // round trip has to hold there too.
                    const double bytes = GapUnitToBytes(mode, frame, 1, burst_gap, gtSec, interval);
                    EXPECT_NEAR(BytesToGapUnit(mode, frame, 1, burst_gap, gtSec, bytes), interval,
                                interval * 1e-12);
                    const double again = BytesToGapUnit(mode, frame, 1, burst_gap, gtSec, bytes);
                    // The added 1e-6 keeps the tolerance above zero when the byte count is
                    // negative; a purely relative one would then fail even on an exact match.
                    EXPECT_NEAR(GapUnitToBytes(mode, frame, 1, burst_gap, gtSec, again), bytes,
                                bytes * 1e-12 + 1e-6);
                }
    }
}

TEST_F(CalcTest, RoundToMantissa20KeepsTwentySignificantBits)
{
    struct Case {
        bool fraction;
        double x, expected;
    };
    // The value is scaled by a power of two until it fits below 2^20 = 1048576, rounded, and
    // scaled back. For 12.3 the factor is 65536: 806092.8 rounds to 806093. The flag allows steps
    // finer than one; without it 9.5 becomes 10.
    for (const Case &c : {
             Case{true, 12.3, 806093.0 / 65536}, // 12.300003051757812
             Case{true, 12.5, 12.5},
             Case{false, 1234567.4, 1234568}, // 617283.7 rounds to 617284, times 2
             Case{false, 9.5, 10},
             Case{false, 9.4, 9},
             Case{false, 0, 0},
             Case{true, 0, 0},
             Case{false, 1048575, 1048575},                 // fits 20 bits
             Case{false, 1048577, 1048578},                 // 524288.5 rounds up
             Case{false, 1500017328128.0, 1500017328128.0}, // the largest 100GbE gap fits
             Case{true, 1.0 / 2097152, 1.0 / 1048576},      // finest step 2^-20, rounded half up
             Case{true, 1.0 / 4194304, 0},
         }) {
        SCOPED_TRACE(testing::Message() << c.fraction << " " << c.x);
        EXPECT_DOUBLE_EQ(RoundToMantissa20(c.fraction, c.x), c.expected);
    }
    EXPECT_TRUE(std::isinf(RoundToMantissa20(false, INFINITY))); // no endless halving
}

TEST_F(CalcTest, FrameSizeLabels)
{
    const std::vector<std::string> with_threshold = {
        "<64",        "64",           "65 to 127",      "128 to 255",
        "256 to 511", "512 to 1,023", "1,024 to 1,518", ">1,518 (Oversize)"};
    const std::vector<std::string> without = {
        "<64",        "64",           "65 to 127",           "128 to 255",
        "256 to 511", "512 to 1,023", "1,024 to Oversize-1", "Oversize"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(FrameSizeRangeText(i, 1518), with_threshold[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(FrameSizeRangeText(i, 0), without[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(FrameSizeRangeText(i, -1), without[static_cast<std::size_t>(i)]) << i;
    }
    // An index outside 0 to 7 takes the text of the nearest end bucket.
    EXPECT_EQ(FrameSizeRangeText(-5, 1518), "<64");
    EXPECT_EQ(FrameSizeRangeText(12, 1518), ">1,518 (Oversize)");
    // Bucket 6 runs from 1,024 up to the threshold. When the threshold is at or below 1,024 the
    // range shrinks to that single size instead of running backwards.
    EXPECT_EQ(FrameSizeRangeText(6, 1024), "1,024");
    EXPECT_EQ(FrameSizeRangeText(6, 1000), "1,024");

    port::setNumberFormat({'.', ""});
    EXPECT_EQ(FrameSizeRangeText(5, 9600), "512 to 1023");
    EXPECT_EQ(FrameSizeRangeText(7, 9600), ">9600 (Oversize)");
}

TEST_F(CalcTest, GapSizeLabels)
{
    const std::vector<std::string> bytes = {"<12",        "12 to 111",  "112 to 211", "212 to 311",
                                            "312 to 411", "412 to 511", "512 to 611", ">611"};
    // Bucket i from 1 to 6 covers start + (i - 1) * step up to one byte before the next bucket.
    // With start 12 and step 100, bucket 6 ends at 12 + 600 - 1 = 611, where the last one begins.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(GapSizeRangeText(0, i, {12, 100, 0}), bytes[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(GapSizeRangeText(0, -1, {12, 100, 0}), "<12");
    EXPECT_EQ(GapSizeRangeText(0, 9, {12, 100, 0}), ">611");
    // A step of one byte: each bucket is a single size.
    EXPECT_EQ(GapSizeRangeText(0, 3, {12, 1, 0}), "14");
    EXPECT_EQ(GapSizeRangeText(0, 7, {12, 1, 0}), ">17");
    EXPECT_EQ(GapSizeRangeText(0, 2, {1000, 1000, 0}), "2,000 to 2,999");

    // Microseconds: 125 bytes are 0.01 us at 100 Gbit/s, five decimals.
    EXPECT_EQ(GapSizeRangeText(0, 0, {125, 125, 1}), "<0.01000");
    // The upper end is still one byte below the next bucket, then converted: 249 bytes are 0.01992
    // us. The last bucket starts above 125 + 750 - 1 = 874 bytes, or 0.06992 us.
    EXPECT_EQ(GapSizeRangeText(0, 1, {125, 125, 1}), "0.01000 to 0.01992");
    EXPECT_EQ(GapSizeRangeText(0, 7, {125, 125, 1}), ">0.06992");
    EXPECT_EQ(GapSizeRangeText(0, 0, {12500000000, 125, 1}), "<1,000,000.00000");
    // Four decimals at 40 Gbit/s, where 125 bytes are 0.025 us.
    EXPECT_EQ(GapSizeRangeText(4, 1, {125, 125, 1}), "0.0250 to 0.0498");
}

TEST_F(CalcTest, LaneBitPeriodAndSkew)
{
    struct Case {
        int mode, skew_type;
        double period;
    };
    for (const Case &c : {
             Case{0, 0, 0.19393939393939394},
             Case{0, 1, 0.19393939393939394 / 2}, // 20 logical lanes on 10 physical ones
             Case{4, 0, 0.09696969696969697},
             Case{4, 1, 0.09696969696969697},
             Case{1, 1, 0.1788749193092875 / 2},
             Case{12, 0, 0.1788749193092875},
             Case{6, 1, 0.09298343823125958},
             Case{2, 0, 1.0}, // no skew range
             Case{2, 1, 1.0},
         }) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.skew_type);
        EXPECT_DOUBLE_EQ(LaneBitPeriodNs(c.mode, c.skew_type), c.period);
        EXPECT_DOUBLE_EQ(SkewBitsToNs(c.mode, c.skew_type, 100), c.period * 100);
    }
    // The period is the repeating fraction 32/165 ns, and 8448 * 32 / 165 = 1638.4; the tolerance
    // covers its binary rounding.
    EXPECT_NEAR(SkewBitsToNs(0, 0, 8448), 1638.4, 1e-9);
}

TEST(GapUnitTable, CaptionsUnitsAndPrecisions)
{
    struct Row {
        const char *caption, *unit;
        int precision;
    };
    // Rows are found by the unit's enum value, so their order must follow the enum from gtByte to
    // gtSec.
    const Row rows[5] = {{"Gap Size", "byte", 5},
                         {"Rate", "%", 9},
                         {"Rate", "fps", 3},
                         {"Rate", "Gbit/s", 8},
                         {"Interval", "s", 9}};
    for (int u = gtByte; u <= gtSec; ++u) {
        EXPECT_STREQ(GapUnitInfo[u].Caption, rows[u].caption);
        EXPECT_STREQ(GapUnitInfo[u].UnitName, rows[u].unit);
        EXPECT_EQ(GapUnitInfo[u].Precision, rows[u].precision);
    }
    EXPECT_STREQ(GapCountUnitNames[0], "byte");
    EXPECT_STREQ(GapCountUnitNames[1], "us");
}
