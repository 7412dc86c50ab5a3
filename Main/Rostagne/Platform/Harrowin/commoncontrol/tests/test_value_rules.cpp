// The cursor keypad's value rules, without a window.
#include "QvCcValueRules.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Fields without a parameter, such as precision, scale keys and the clamp flag, start at zero and
// are set by the tests that need them.
QVCURSORKEYPADINFO Request(int64_t minimum, int64_t maximum, uint32_t step, int64_t defaultValue,
                           int64_t value = 0, uint32_t valueType = 0)
{
    QVCURSORKEYPADINFO info{};
    info.llMinimum = minimum;
    info.llMaximum = maximum;
    info.dwStep = step;
    info.llDefault = defaultValue;
    info.llValue = value;
    info.dwValueType = valueType;
    return info;
}

TEST(ValueRules, StepGridAnchorsAtTheDefaultAndMirrorsNegativeValues)
{
    // The grid is the multiples of the step shifted by default % step. With step 10 and default 5,
    // an entry of 47 becomes 40 + 5 = 45. Negative values use their magnitude: with default 3, -27
    // is handled as 27, gives 23 and returns as -23.
    struct Case {
        int64_t minimum, maximum;
        uint32_t step;
        int64_t defaultValue, current;
        // Either this flag or the clamp argument pulls an entry outside the range to the nearest
        // limit. With neither set, the entry is dropped for the current value.
        uint32_t clampToRange;
        bool clamp;
        int64_t entered, expected;
    } cases[] = {
        {0, 100, 10, 5, 65, 0, false, 47, 45},
        {0, 100, 10, 5, 65, 0, false, 120, 65}, // outside: the current value, on the grid
        {0, 100, 10, 5, 62, 0, false, 120, 55}, // ... which is put on the grid too
        {0, 100, 10, 5, 65, 1, false, 120, 95}, // clamped to 100, then the grid
        {0, 100, 10, 5, 65, 0, true, 120, 95},  // a cursor step clamps
        {0, 100, 10, 5, 65, 0, false, -7, 65},  // below the minimum
        {0, 100, 10, 5, 65, 1, false, -7, 5},   // clamped to 0, then the grid
        {-100, 100, 10, 3, 0, 0, false, 27, 23},
        {-100, 100, 10, 3, 0, 0, false, -27, -23},
        {-100, 100, 10, 3, 0, 0, false, -98, -93},
        {-100, 100, 10, -3, 0, 0, false, 27, 27}, // negative default: remainder -3, mirrored
        {0, 100, 0, 5, 65, 0, false, 47, 47},     // step 0 counts as 1
        {0, 100, 1, 0, 0, 0, false, 100, 100},
    };
    for (const Case &c : cases) {
        QVCURSORKEYPADINFO info = Request(c.minimum, c.maximum, c.step, c.defaultValue, c.current);
        info.bClampToRange = c.clampToRange;
        EXPECT_EQ(ClampToStepGrid(info, c.entered, c.clamp), c.expected)
            << c.entered << " in " << c.minimum << ".." << c.maximum << " step " << c.step;
    }
}

TEST(ValueRules, CursorStepRoundsTheDigitWeightToStepsAndCrossesZero)
{
    // The caret counts from the right end of the field. The digits among the last caret - 1
    // characters give the exponent: "0.005" with caret 5 has three of them, so the weight is 1000
    // and 5 becomes 1005. In hex, "0x10" with caret 3 has two, so the weight is 16 * 16.
    struct Case {
        int64_t minimum, maximum;
        uint32_t step, valueType;
        int64_t value;
        const char *field;
        int caret;
        bool up;
        // A step across zero adds the weight to the magnitude and flips the sign, so 3 down by 10
        // gives -13, not -7.
        int64_t expected;
    } cases[] = {
        {0, 100, 3, 0, 0, "_ ___ ___ ___0", 2, true, 12}, // weight 10 rounded up to 12
        {0, 100, 3, 0, 0, "_ ___ ___ ___0", 1, true, 3},  // weight 1: one step
        {-100, 100, 1, 0, 3, "3", 2, false, -13},         // 3 - 10 crosses zero: the sign turns
        {-100, 100, 1, 0, -3, "-3", 2, true, 13},
        {-100, 100, 1, 0, 30, "30", 2, false, 20},
        {-100, 100, 1, 0, 95, "95", 2, true, 100},      // clamped at the maximum
        {0, 10000, 1, 0, 5, "0.005", 5, true, 1005},    // the point is no digit
        {0, 10000, 1, 0, 1005, "1 005", 5, true, 2005}, // nor are blanks
        {0, 100, 0, 0, 5, "5", 1, true, 6},             // step 0 counts as 1
        {0, 0xFFFF, 1, QVKEYPAD_HEX, 0x10, "0x10", 3, true, 0x110},
        {0, 4096, 1, QVKEYPAD_BINARY, 1, "1 0000", 5, true, 17},
    };
    for (const Case &c : cases) {
        QVCURSORKEYPADINFO info = Request(c.minimum, c.maximum, c.step, 0, c.value, c.valueType);
        EXPECT_EQ(StepAtCaret(info, c.field, c.caret, c.up), c.expected) << c.field << " caret " << c.caret;
    }
}
TEST(ValueRules, ValueAndTextConvertPerBase)
{
    // Binary text exists for positive values only: zero and negative values give an empty string,
    // while decimal and hex write "0" and a minus sign.
    struct Case {
        int64_t value;
        int base;
        const char *text;
    } cases[] = {
        {0, 10, "0"},
        {-1234, 10, "-1234"},
        {0x1FFFF, 16, "1FFFF"},
        {-0x1FFFF, 16, "-1FFFF"},
        {0, 16, "0"},
        {5, 2, "101"},
        {0, 2, ""},
        {-5, 2, ""},
        {4096, 2, "1000000000000"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ValueToText(c.value, c.base), c.text) << c.value << " base " << c.base;
        // A negative value leaves no binary text to read back, so the round trip is left out.
        // Binary zero stays in, because an empty text reads as 0.
        if (!(c.base == 2 && c.value < 0)) {
            EXPECT_EQ(TextToValue(c.text, c.base), c.value) << c.text;
        }
    }
    // Blanks are skipped wherever they stand, so grouped text reads back as it is displayed.
    EXPECT_EQ(TextToValue("1 234 567", 10), 1234567);
    // Reading stops at the first character that is no digit of the base and keeps what came before
    // it.
    EXPECT_EQ(TextToValue("-12x", 10), -12);
    EXPECT_EQ(TextToValue("", 10), 0);
    EXPECT_EQ(TextToValue("", 16), 0);
    EXPECT_EQ(TextToValue("\tff FF ", 16), 0xFFFF);
    EXPECT_EQ(TextToValue("1 0001", 2), 17);
}

TEST(ValueRules, SplittersTakeSignPrefixAndPoint)
{
    // Blanks are removed throughout, so the rest comes back as "1FF", ready for conversion.
    const QvCcSignAndPrefix a = SplitSignAndPrefix(" -0x1 FF");
    EXPECT_EQ(a.sign, "-");
    EXPECT_EQ(a.prefix, "0x");
    EXPECT_EQ(a.rest, "1FF");
    const QvCcSignAndPrefix b = SplitSignAndPrefix("12 345");
    EXPECT_EQ(b.sign, "");
    EXPECT_EQ(b.prefix, "");
    EXPECT_EQ(b.rest, "12345");

    // The split is at the first point; a second one stays in the fraction.
    const QvCcFraction f = SplitFraction("12.34.5");
    EXPECT_EQ(f.integer, "12");
    EXPECT_EQ(f.point, ".");
    EXPECT_EQ(f.fraction, "34.5");
    const QvCcFraction g = SplitFraction("12");
    EXPECT_EQ(g.integer, "12");
    EXPECT_EQ(g.point, "");
    EXPECT_EQ(g.fraction, "");
}

TEST(ValueRules, FormatValuePadsPointsAndGroups)
{
    // With a nonzero maximum the field is padded with underscores to 13 digit positions, fraction
    // included: 5 with precision 3 has nine, then 0.005. With both limits at 0 there is no
    // padding. Decimal groups have three digits, hex and binary four, and fraction digits are
    // grouped from the point to the right, as in 123.456 7.
    struct Case {
        int64_t value;
        int precision;
        bool group;
        int64_t maximum, minimum;
        int base;
        const char *expected;
    } cases[] = {
        {5, 3, true, 100, 0, 10, "_ ___ ___ __0.005"},
        {5, 3, false, 100, 0, 10, "_________0.005"},
        {1234567, 0, true, 0, 0, 10, "1 234 567"},
        {-1234567, 2, true, 0, 0, 10, "-12 345.67"},
        {-5, 3, false, 0, 0, 10, "-0.005"},
        {1234567, 4, true, 0, 0, 10, "123.456 7"},
        {0x1FFFF, 0, true, 0xFFFFF, 0, 16, "0x_ ____ ___1 FFFF"},
        {-0x1FFFF, 0, true, 0, 0, 16, "-0x1 FFFF"},
        {0, 0, false, 4096, 0, 2, "_____________"},
        {0, 0, true, 4096, 0, 2, "_ ____ ____ ____"},
        {0, 0, true, 0, 0, 10, "0"},
        {0, 0, true, 0, 0, 2, ""},
        {9999999999999, 0, true, 9999999999999, 0, 10, "9 999 999 999 999"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatValue(c.value, c.precision, c.group, c.maximum, c.minimum, c.base), c.expected)
            << c.value << " base " << c.base;

    // The same numbers as the first case, now taken from the structure, so both routes must give
    // the same text.
    QVCURSORKEYPADINFO info = Request(0, 100, 1, 0, 5);
    info.dwPrecision = 3;
    EXPECT_EQ(CurrentValueText(info, true), "_ ___ ___ __0.005");
}

TEST(ValueRules, GroupDigitsDropsLeadingZerosAndAddsTheHexPrefix)
{
    EXPECT_EQ(GroupDigits("", 10), "");
    EXPECT_EQ(GroupDigits("0001234", 10), "1 234");
    // One zero is kept in front of the point, so the number does not begin with it.
    EXPECT_EQ(GroupDigits("000.5", 10), "0.5");
    // The prefix goes between the sign and the digits, which is the order SplitSignAndPrefix takes
    // them apart in.
    EXPECT_EQ(GroupDigits("-1FFFF", 16), "-0x1 FFFF");
    EXPECT_EQ(GroupDigits("10001", 2), "1 0001");
}

TEST(ValueRules, UnitTextsAndScales)
{
    EXPECT_EQ(ScaledUnitText(0x20005), "Ms"); // no such row, built from the base unit
    // A scale bit above the base unit chooses the letter: 0x10000 gives k, 0x20000 M and 0x40000
    // G, here on Hz.
    EXPECT_EQ(ScaledUnitText(0x10011), "kHz");
    EXPECT_EQ(ScaledUnitText(0x2000018), ""); // "uW" is a row, but its base unit 0x18 is none
    EXPECT_EQ(ScaledUnitText(0x8000005), "ps");
    EXPECT_EQ(ScaledUnitText(0x30005), "s"); // two scale bits: no letter
    EXPECT_EQ(ScaledUnitText(0x21), "");     // no base unit
    EXPECT_STREQ(FindValueUnit(0x40011), "GHz");
    EXPECT_EQ(FindValueUnit(0x20000011), nullptr); // no masking of the base bits
    // Binary wins when both base flags are set, and unit bits do not disturb the choice.
    EXPECT_EQ(QvCcValueBase(QVKEYPAD_BINARY | QVKEYPAD_HEX), 2);
    EXPECT_EQ(QvCcValueBase(QVKEYPAD_HEX | 0x10011), 16);
    EXPECT_EQ(QvCcValueBase(0x10011), 10);
}

TEST(ValueRules, TrimAndCommaGrouping)
{
    // Zeros at the end of the fraction go together with the blanks between them, and a point left
    // bare goes too. Without a point nothing is cut, so 1 000 keeps its zeros.
    EXPECT_EQ(TrimFractionZeros("9.950 000"), "9.95");
    EXPECT_EQ(TrimFractionZeros("10.000"), "10");
    EXPECT_EQ(TrimFractionZeros("1 000"), "1 000");
    // Commas replace the blanks in the integer part, while the fraction loses its blanks without a
    // replacement.
    EXPECT_EQ(UseCommaGrouping("1 234.567 8"), "1,234.5678");
    EXPECT_EQ(UseCommaGrouping("-1 234 567"), "-1,234,567");
}

TEST(ValueRules, RangeLineShortensToThirtyThreeCharacters)
{
    // Of the three scales offered the largest is used, so 9950000 kHz reads as 9.95 GHz. The step
    // keeps the letter of the value's own unit, hence 1k.
    QVCURSORKEYPADINFO khz = Request(9950000, 10320000, 1, 0, 0, 0x10011);
    khz.dwScaleKeys = 0x40000 | 0x20000 | 0x10000;
    EXPECT_EQ(BuildRangeText(khz, true), "9.95 to 10.32 GHz (Step 1k)");

    // Above 33 characters, blanks are dropped in a fixed order: before the bracket, inside "Step
    // 1", then before the unit. With 12,345,678,912 the line has 34 characters and one blank is
    // enough; with 1,234,567,891,234 it has 37 and still 34 after three. Precision scales both
    // limits and step, so 1000 and step 10 read as 100 and 1.
    struct Case {
        int64_t minimum, maximum;
        uint32_t step, valueType, precision, scaleKeys;
        const char *expected;
    } cases[] = {
        {0, 100, 1, 0x3, 0, 0, "0 to 100 dB (Step 1)"},
        {-1000, 1000, 10, 0x3, 1, 0, "-100 to 100 dB (Step 1)"},
        {0, 1234567891, 1, 0x16, 0, 0, "0 to 1,234,567,891 bit/s (Step 1)"},     // 33: kept
        {0, 12345678912, 1, 0x16, 0, 0, "0 to 12,345,678,912 bit/s(Step 1)"},    // one blank less
        {0, 123456789123, 1, 0x16, 0, 0, "0 to 123,456,789,123 bit/s(Step1)"},   // two
        {0, 1234567891234, 1, 0x16, 0, 0, "0 to 1,234,567,891,234bit/s(Step1)"}, // three, whatever its length
        {0, 0xFFFF, 1, QVKEYPAD_HEX, 0, 0, "0x0 to 0xFFFF  (Step 0x1)"},
        {0, 123456, 1000, 0x10011, 0, 0x20000, "0 to 123.456 MHz (Step 1,000k)"},
        {0, 5000, 1, 0x1000005, 0, 0x80000000, "0 to 5,000 ms (Step 1m)"}, // keys above 0x10000000: none
    };
    for (const Case &c : cases) {
        QVCURSORKEYPADINFO info = Request(c.minimum, c.maximum, c.step, 0, 0, c.valueType);
        info.dwPrecision = c.precision;
        info.dwScaleKeys = c.scaleKeys;
        EXPECT_EQ(BuildRangeText(info, true), c.expected) << c.maximum;
    }
}

} // namespace
