/*
 * Checks numbers turned into text in integer, fixed, exponent and general notation, and text
 * turned back into numbers. The first test changes the shared number format and restores it; the
 * others pass their separators in as arguments.
 */
#include "port/numfmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

TEST(NumberFormat, FixedDefaultIsPointWithoutGrouping)
{
    EXPECT_EQ(port::numberFormat().decimal_separator, '.');
    EXPECT_EQ(port::numberFormat().thousands_separator, "");
    port::setNumberFormat({',', "."});
    EXPECT_EQ(port::numberFormat().decimal_separator, ',');
    EXPECT_EQ(port::numberFormat().thousands_separator, ".");
    // An empty value stands for the default format. Without this reset the comma would stay in
    // force for whatever runs next in the process.
    port::setNumberFormat({});
    EXPECT_EQ(port::numberFormat().decimal_separator, '.');
}

TEST(NumberFormat, IntegerGrouping)
{
    // Groups of three are counted from the right and an empty separator turns grouping off. The
    // smallest 64-bit value is included because its magnitude, 9223372036854775808, does not fit
    // the signed type, so simply negating it would overflow.
    struct Case {
        std::int64_t value;
        const char *sep;
        const char *text;
    } cases[] = {
        {0, ",", "0"},
        {999, ",", "999"},
        {1000, ",", "1,000"},
        {-1234567, ",", "-1,234,567"},
        {1000000, "", "1000000"},
        {std::numeric_limits<std::int64_t>::min(), ",", "-9,223,372,036,854,775,808"},
        {123456, "'", "123'456"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(port::formatInteger(c.value, c.sep), c.text) << c.value;
}

TEST(NumberFormat, FixedNotation)
{
    EXPECT_EQ(port::formatFixed(1.5, 3, '.'), "1.500");
    EXPECT_EQ(port::formatFixed(-0.25, 1, '.'), "-0.2"); // nearest of the stored binary value, ties to even
    EXPECT_EQ(port::formatFixed(2.5, 0, '.'), "2");
    // Only the whole part is grouped, and rounding to two places turns .891 into 89.
    EXPECT_EQ(port::formatFixed(1234567.891, 2, ',', "."), "1.234.567,89");
    EXPECT_EQ(port::formatFixed(-1234.5, 1, '.', ","), "-1,234.5");
    EXPECT_EQ(port::formatFixed(819.2, 3, '.'), "819.200");
    // Values that are not finite become words, whatever number of decimals is asked for.
    EXPECT_EQ(port::formatFixed(std::nan(""), 2, '.'), "NAN");
    EXPECT_EQ(port::formatFixed(-INFINITY, 2, '.'), "-INF");
}

TEST(NumberFormat, ExponentAndGeneral)
{
    EXPECT_EQ(port::formatExponent(1234, 3, '.'), "1.234E+3");
    EXPECT_EQ(port::formatExponent(0.001234, 3, '.'), "1.234E-3");
    EXPECT_EQ(port::formatExponent(-5e10, 1, '.'), "-5.0E+10");
    EXPECT_EQ(port::formatExponent(0, 2, '.'), "0.00E+0");
    // Rounding to three places turns 9.9996 into 10.000, so the mantissa moves back to 1.000 and
    // the exponent goes up by one.
    EXPECT_EQ(port::formatExponent(9.9996, 3, '.'), "1.000E+1");
    EXPECT_EQ(port::formatExponent(1234, 0, '.'), "1E+3");

    // General notation gives no padding zeros and changes to an exponent for very large or small
    // values. That exponent carries no plus sign: 1E20 here, where formatExponent writes the E+3
    // form.
    EXPECT_EQ(port::formatGeneral(0, '.'), "0");
    EXPECT_EQ(port::formatGeneral(1.5, '.'), "1.5");
    EXPECT_EQ(port::formatGeneral(1234, '.'), "1234");
    EXPECT_EQ(port::formatGeneral(-0.0001, '.'), "-0.0001");
    EXPECT_EQ(port::formatGeneral(0.1, '.'), "0.1");
    EXPECT_EQ(port::formatGeneral(1e20, '.'), "1E20");
    EXPECT_EQ(port::formatGeneral(1.5e-6, '.'), "1.5E-6");
    EXPECT_EQ(port::formatGeneral(123456789012345.0, '.'), "123456789012345");
    EXPECT_EQ(port::formatGeneral(2.5, ','), "2,5");
}

TEST(NumberFormat, ParseFloat)
{
    // An empty value means the text is refused as a whole. Blanks may surround a number but not
    // split it, the other decimal separator is not accepted, and 1e999 is refused rather than
    // returned as infinity.
    struct Case {
        const char *text;
        char sep;
        std::optional<double> value;
    } cases[] = {
        {"1.5", '.', 1.5},    {" -2.25 ", '.', -2.25}, {"+3", '.', 3.0},  {".5", '.', 0.5},  {"5.", '.', 5.0},
        {"1e3", '.', 1000.0}, {"1.5E-2", '.', 0.015},  {"2,5", ',', 2.5}, {"2.5", ',', {}},  {"", '.', {}},
        {".", '.', {}},       {"1e", '.', {}},         {"1.5x", '.', {}}, {"--1", '.', {}},  {"inf", '.', {}},
        {"nan", '.', {}},     {"1e999", '.', {}},      {"1 5", '.', {}},  {"0x10", '.', {}},
    };
    // Compared for exact equality, so "1.5E-2" has to give the very double that the literal 0.015
    // gives.
    for (const auto &c : cases)
        EXPECT_EQ(port::parseFloat(c.text, c.sep), c.value) << c.text;
}

} // namespace
