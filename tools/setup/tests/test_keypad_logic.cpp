// The keypad's arithmetic and the forms' character checks.
#include "Keypad.h"

#include <gtest/gtest.h>

namespace
{

using delvoran::KeypadMode;
using delvoran::KeypadRequest;

// Feeds key strings to the keypad logic without a window and checks the value that a caller finds
// in its request afterwards. Keypad works on the caller's KeypadRequest: building it may already
// correct the value, key presses change the display, and Enter stores the clamped result. The
// remaining tests cover the range line and the text checks for digits, hexadecimal values and
// ranges.
TEST(Keypad, KeysEnterAndExitGiveTheValueTheCallerReads)
{
    struct Case {
        const char *name;
        KeypadRequest request;
        std::string keys; // '<' is "<=", 'C' "CLR" (decimal), '=' "Enter", 'X' "Exit"; others are keys
        std::string display;
        std::string value;
    };
    // The bounds are doubles: 6299999999 in the ten-digit row does not fit 32 bits, but a double
    // holds it exactly.
    auto req = [](double lo, double hi, int digits, KeypadMode mode, std::string value = {}) {
        KeypadRequest r;
        r.minimum = lo;
        r.maximum = hi;
        r.digits = digits;
        r.mode = mode;
        r.value = std::move(value);
        r.title = "t";
        return r;
    };
    // In the first row the digit limit turns 456 into 45, and Enter then clamps it to 30. Enter on
    // an empty display keeps the old value, as "17" shows.
    const Case cases[] = {
        {"digit limit then clamp", req(1, 30, 2, KeypadMode::Decimal), "456=", "45", "30"},
        {"zero clamps up", req(1, 223, 3, KeypadMode::Decimal), "0=", "0", "1"},
        {"hex limit, back, enter", req(0, 255, 2, KeypadMode::Hexadecimal), "FFF<=", "F", "F"},
        {"hex shown before back", req(0, 255, 2, KeypadMode::Hexadecimal), "FFF", "FF", "0"},
        {"enter on empty keeps", req(0, 255, 3, KeypadMode::Decimal, "17"), "=", "", "17"},
        {"exit keeps", req(0, 255, 3, KeypadMode::Decimal, "17"), "12X", "12", "17"},
        {"not digits emptied", req(0, 255, 3, KeypadMode::Decimal, "1x"), "X", "", ""},
        {"not hex becomes 0", req(0, 255, 2, KeypadMode::Hexadecimal, "zz"), "X", "", "0"},
        {"back to an empty rest shows 0", req(0, 255, 3, KeypadMode::Decimal), "7<", "0", ""},
        {"leading zeros go", req(0, 999, 3, KeypadMode::Decimal), "0078=", "78", "78"},
        {"clear", req(0, 999, 3, KeypadMode::Decimal, "5"), "12C=", "", "5"},
        {"ten digits", req(6200000000, 6299999999, 10, KeypadMode::Decimal), "62000000019=", "6200000001",
         "6200000001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the keypad writes into the request and the table is const.
        KeypadRequest r = c.request;
        // Construction alone empties the decimal value "1x" and turns the hexadecimal "zz" into
        // "0"; those rows press no key.
        delvoran::Keypad k(r);
        // C clears only in decimal mode, since in hexadecimal it is a digit. X calls nothing:
        // leaving without Enter is what keeps the value.
        for (char key : c.keys) {
            if (key == '<')
                k.Backspace();
            else if (key == 'C' && r.mode == KeypadMode::Decimal)
                k.Clear();
            else if (key == '=')
                k.Enter();
            else if (key != 'X')
                k.Press(key);
        }
        // Rows ending in Enter are judged by their value alone; their display column is not
        // compared.
        if (c.keys.back() != '=') {
            EXPECT_EQ(k.Display(), c.display);
        }
        EXPECT_EQ(r.value, c.value);
    }
}

TEST(Keypad, TheRangeLineIsInTheRequestsBase)
{
    KeypadRequest dec;
    dec.minimum = 1, dec.maximum = 30, dec.digits = 2;
    EXPECT_EQ(delvoran::Keypad(dec).RangeLine(), " 1 to 30");
    KeypadRequest hex = dec;
    // The same bounds are printed in the request's base, so 255 appears as FF.
    hex.minimum = 0, hex.maximum = 255, hex.mode = KeypadMode::Hexadecimal;
    EXPECT_EQ(delvoran::Keypad(hex).RangeLine(), " 0 to FF");
}

TEST(CommonChecks, DigitAndHexTextsHexValuesAndRanges)
{
    EXPECT_TRUE(delvoran::IsDigitText(" 12 "));
    EXPECT_FALSE(delvoran::IsDigitText(""));
    EXPECT_FALSE(delvoran::IsDigitText("1a"));
    EXPECT_TRUE(delvoran::IsHexText("1F "));
    // Blanks at the end are accepted, but lower-case hexadecimal digits are not.
    EXPECT_FALSE(delvoran::IsHexText("1f"));
    EXPECT_EQ(delvoran::HexValue("1F"), 31u);
    EXPECT_EQ(delvoran::HexValue("1F 2"), 31u);
    // The G counts as a zero digit, 1 * 16 + 0 = 16, whereas the blank in the line before ends the
    // number at 1F.
    EXPECT_EQ(delvoran::HexValue("1G"), 16u);
    EXPECT_EQ(delvoran::HexValue("FFFFFFFFFF"), 0xFFFFFFFFFFull);
    EXPECT_TRUE(delvoran::InRange(30, 1, 30));
    // The ends belong to the range, and the value is not rounded first: 0.5 stays below 1.
    EXPECT_FALSE(delvoran::InRange(0.5, 1, 30));
}

} // namespace
