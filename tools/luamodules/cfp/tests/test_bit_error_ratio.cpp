/*
 * Pins down the text that FormatBitErrorRatio makes from a period word and an error count word.
 * Each word holds a 10-bit mantissa below a 6-bit power of two, and the text is the count divided
 * by the period. A table fixes exact texts for chosen pairs, then a coarse sweep over both words
 * checks the shape of the text.
 */
#include "cfp/CfpModule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{

struct RatioCase {
    uint16_t period;
    uint16_t count;
    const char *text;
};

// 1000 x 2^30: mantissa 1000 (0x3E8), exponent 30.
constexpr uint16_t kPeriod1000x2p30 = (30u << 10) | 1000u;

class BitErrorRatio : public ::testing::TestWithParam<RatioCase>
{
};

TEST_P(BitErrorRatio, FormatsThePeriodAndCountWords)
{
    const RatioCase &c = GetParam();
    EXPECT_EQ(cfp::FormatBitErrorRatio(c.period, c.count), c.text);
}

// 0x0801 is mantissa 1 with exponent 2, a period of 4, so a count of 1 gives 2.50E-01. A zero
// count shows the whole decades of the period as its exponent: 999 gives E-02 and 1000 gives E-03.
// The word 0xFFFF on either side gives Overflow.
INSTANTIATE_TEST_SUITE_P(
    Words, BitErrorRatio,
    ::testing::Values(RatioCase{0x0801, 0x0001, "2.50E-01"}, RatioCase{0x0801, 0x0000, "0.00E-00"},
                      RatioCase{0xFFFF, 0x0001, "Overflow"}, RatioCase{0x0801, 0xFFFF, "Overflow"},
                      RatioCase{0xFFFF, 0xFFFF, "Overflow"}, RatioCase{0x0000, 0x0005, "--------"},
                      // A zero mantissa is a zero period whatever its exponent.
                      RatioCase{0x7C00, 0x0005, "--------"}, RatioCase{kPeriod1000x2p30, 0x0002, "1.86E-12"},
                      RatioCase{kPeriod1000x2p30, 0x0000, "0.00E-12"},
                      // A period of exactly 1000 is three whole decades.
                      RatioCase{1000, 0x0000, "0.00E-03"}, RatioCase{999, 0x0000, "0.00E-02"},
                      // Count above period.
                      RatioCase{0x0001, 0x000A, "1.00E+01"},
                      // Exponent fields of 53 and 63 lie beyond a 64-bit integer.
                      RatioCase{0x0001, 0xD401, "9.01E+15"}, RatioCase{0x0001, 0xFC01, "9.22E+18"},
                      RatioCase{0xFC01, 0x0001, "1.08E-19"}, RatioCase{0x0001, 0xFFFE, "9.43E+21"},
                      RatioCase{0xFFFE, 0x0001, "1.06E-22"}, RatioCase{0xFFFE, 0xFFFE, "1.00E+00"},
                      RatioCase{0xD401, 0x0000, "0.00E-15"}, RatioCase{0xFFFE, 0x0000, "0.00E-21"}));

TEST(BitErrorRatioWords, EveryPairGivesAFiniteTextOfEightCharacters)
{
    // The counters are 32 bits wide because a 16-bit one could never exceed 0xFFFF and the loop
    // would not end.
    for (uint32_t period = 0; period <= 0xFFFF; period += 0x00FD) {
        for (uint32_t count = 0; count <= 0xFFFF; count += 0x0107) {
            const std::string text =
                cfp::FormatBitErrorRatio(static_cast<uint16_t>(period), static_cast<uint16_t>(count));
            // Every text fills the 8 characters a lane text may hold.
            ASSERT_EQ(text.size(), 8u) << period << " " << count;
            ASSERT_EQ(text.find("inf"), std::string::npos) << text;
            ASSERT_EQ(text.find("nan"), std::string::npos) << text;
        }
    }
}

} // namespace
