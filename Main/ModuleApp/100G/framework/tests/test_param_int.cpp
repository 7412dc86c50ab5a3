/*
 * Checks integer parameters in decimal, hexadecimal and binary format, through their display,
 * save, remote and byte forms. The Int helper returns factories, which the two large tables
 * combine with the expected texts or errors. The other tests build a parameter directly and change
 * its range, number format or format code to see which value survives. A rule runs through them: a
 * refused text, range or byte image raises an error and leaves the former state as it was.
 */
#include "ParamTestSupport.h"

#include <gtest/gtest.h>

using namespace framework;
using namespace paramtest;

namespace
{

// An integer parameter with the value set after construction (default 0
// unless the range excludes it).
Factory Int(std::int64_t min, std::int64_t max, TIntParamFormat format, int size, std::int64_t value,
            std::function<void(TIntParameter &)> tweak = {})
{
    // Everything is captured by value, so one factory can serve several table rows, and each call
    // starts from a fresh parameter.
    return [=] {
        // Takes the number in the range that is nearest to 0: a range of 10 to 20 gives 10, and
        // one of -20 to -5 gives -5.
        std::int64_t def = min > 0 ? min : (max < 0 ? max : 0);
        auto p = std::make_unique<TIntParameter>(7, "Title", def, min, max, format, size, 0);
        // An empty function counts as false and is skipped. The tweak runs before the value is
        // set, so the value is stored under the changed settings.
        if (tweak)
            tweak(*p);
        p->SetValue(value);
        return std::unique_ptr<TParameter>(std::move(p));
    };
}

TEST(IntParameter, ValueForms)
{
    // The origin is added when saving and taken off again when a saved text is read. Display,
    // remote and byte forms do not use it.
    auto origin1 = [](TIntParameter &p) { p.SetOrigin(1); };
    // Makes the save form print the value with its eight bytes reversed: 1 becomes 2 to the power
    // 56, which is 72057594037927936.
    auto asBinary = [](TIntParameter &p) { p.SetAsBinary(true); };
    // Each row gives the display, save and remote texts and then the bytes in big-endian and
    // little-endian order. Widths follow from the range: a maximum of 1023 needs ten binary digits
    // and 1024 needs eleven. Negative numbers are stored in two's complement, so -120 in one byte
    // is 256 - 120 = 136, or 88. A save text may outgrow that width: 3 with origin 1 is saved as
    // 4, or 0b100.
    CheckForms({
        {"hex 65535", Int(0, 65535, fpHex, 2, 65535), "FFFF", "0xFFFF", "#HFFFF", "FF FF", "FF FF"},
        {"hex 255 keeps its width", Int(0, 65535, fpHex, 2, 255), "00FF", "0x00FF", "#H00FF", "00 FF",
         "FF 00"},
        {"bin 10 digits", Int(0, 1023, fpBin, 2, 5), "0000000101", "0b0000000101", "#B0000000101", "00 05",
         "05 00"},
        {"bin 0..1024 takes 11 digits", Int(0, 1024, fpBin, 2, 1024), "10000000000", "0b10000000000",
         "#B10000000000", "04 00", "00 04"},
        {"negative decimal", Int(-120, 120, fpDecimal, 8, -5), "-5", "-5", "-5", "FF FF FF FF FF FF FF FB",
         "FB FF FF FF FF FF FF FF"},
        {"negative in one byte", Int(-120, 120, fpDecimal, 1, -120), "-120", "-120", "-120", "88", "88"},
        {"no grouping in the fixed format", Int(0, 1000000, fpDecimal, 4, 1000000), "1000000", "1000000",
         "1000000", "00 0F 42 40", "40 42 0F 00"},
        {"three bytes", Int(0, 0xFFFFFF, fpHex, 3, 0x010203), "010203", "0x010203", "#H010203", "01 02 03",
         "03 02 01"},
        {"origin in the save form only", Int(0, 10, fpDecimal, 1, 0, origin1), "0", "1", "0", "00", "00"},
        {"save form byte-swapped", Int(0, 100, fpDecimal, 8, 1, asBinary), "1", "72057594037927936", "1",
         "00 00 00 00 00 00 00 01", "01 00 00 00 00 00 00 00"},
        {"swapped binary save keeps every bit", Int(0, 255, fpBin, 1, 1, asBinary), "00000001",
         "0b100000000000000000000000000000000000000000000000000000000", "#B00000001", "01", "01"},
        {"origin beyond the binary width", Int(0, 3, fpBin, 1, 3, origin1), "11", "0b100", "#B11", "03",
         "03"},
        {"hex with origin", Int(0, 255, fpHex, 1, 0xFE, origin1), "FE", "0xFF", "#HFE", "FE", "FE"},
        {"full 64-bit range", Int(INT64_MIN, INT64_MAX, fpDecimal, 8, INT64_MIN), "-9223372036854775808",
         "-9223372036854775808", "-9223372036854775808", "80 00 00 00 00 00 00 00",
         "00 00 00 00 00 00 00 80"},
    });
}

TEST(IntParameter, TextsIntoValues)
{
    // Starting values differ from the results expected on success, so a text that is quietly
    // ignored would be noticed.
    auto dec = Int(0, 65535, fpDecimal, 2, 100);
    auto hex = Int(0, 65535, fpHex, 2, 0x10);
    auto bin = Int(0, 1023, fpBin, 2, 1);
    auto origin1 = Int(0, 10, fpDecimal, 1, 5, [](TIntParameter &p) { p.SetOrigin(1); });
    const std::string bad_range = "Title: the specified value 70000 is out of range";
    // The last column is the display text after success or the full message after an error. Range
    // messages use the parameter's own format, so the hexadecimal 10000 means 65536. In the remote
    // form the prefix of the text picks the base, not the format of the parameter: a plain 31 put
    // into a hexadecimal parameter shows as 001F. A saved 0 with origin 1 becomes -1 and fails the
    // range check.
    CheckParses({
        {"decimal", dec, Form::Display, "65535", Err::None, "65535"},
        {"decimal over the range", dec, Form::Display, "70000", Err::Range, bad_range},
        {"decimal below the range", dec, Form::Display, "-1", Err::Range,
         "Title: the specified value -1 is out of range"},
        {"decimal with a letter", dec, Form::Display, "12a", Err::Convert, "Title: invalid value \"12a\""},
        {"decimal empty", dec, Form::Display, "", Err::Convert, "Title: invalid value \"\""},
        {"decimal beyond 64 bits", dec, Form::Display, "99999999999999999999", Err::Convert,
         "Title: invalid value \"99999999999999999999\""},
        {"no separators to remove", dec, Form::Display, "1,000", Err::Convert,
         "Title: invalid value \"1,000\""},
        {"hex either case", hex, Form::Display, "fF", Err::None, "00FF"},
        {"hex without the dollar", hex, Form::Display, "$FF", Err::Convert, "Title: invalid value \"$FF\""},
        {"hex over the range", hex, Form::Display, "10000", Err::Range,
         "Title: the specified value 10000 is out of range"},
        {"binary with blanks", bin, Form::Display, "1 01", Err::None, "0000000101"},
        {"binary digit 2", bin, Form::Display, "102", Err::Convert, "Title: invalid value \"102\""},
        {"binary over the range shows all digits", bin, Form::Display, "10000000000", Err::Range,
         "Title: the specified value 10000000000 is out of range"},
        {"save decimal", dec, Form::Save, "42", Err::None, "42"},
        {"save hex", hex, Form::Save, "0x00FF", Err::None, "00FF"},
        {"save hex without prefix", hex, Form::Save, "1F", Err::None, "001F"},
        {"save hex bad", hex, Form::Save, "0xZZ", Err::Convert, "Title: invalid value \"0xZZ\""},
        {"save binary", bin, Form::Save, "0b101", Err::None, "0000000101"},
        {"save with origin", origin1, Form::Save, "1", Err::None, "0"},
        {"save with origin below", origin1, Form::Save, "0", Err::Range,
         "Title: the specified value -1 is out of range"},
        {"remote decimal", hex, Form::Remote, "31", Err::None, "001F"},
        {"remote hex into decimal", dec, Form::Remote, "#H1F", Err::None, "31"},
        {"remote binary lower case", dec, Form::Remote, "#b101", Err::None, "5"},
        {"remote range", dec, Form::Remote, "-5", Err::Range,
         "Title: the specified value -5 is out of range"},
        {"remote error passes unchanged", dec, Form::Remote, "abc", Err::RunTime,
         "'abc' is not a valid integer value"},
        {"remote ignores the origin", origin1, Form::Remote, "3", Err::None, "3"},
    });
}

TEST(IntParameter, GroupedDisplayUsesTheProcessFormat)
{
    // Sets a comma as the thousands separator while this test runs. Display texts and range
    // messages follow it, but the save and remote texts must stay free of separators so they can
    // be read back under another setting.
    ScopedNumberFormat grouped({'.', ","});
    TIntParameter p(1, "Title", 0, 0, 65535, fpDecimal, 2, 0);
    std::string message;
    EXPECT_EQ(Catch([&] { p.SetValue(70000); }, message), Err::Range);
    EXPECT_EQ(message, "Title: the specified value 70,000 is out of range");
    p.SetDisplayValue("12,345");
    EXPECT_EQ(p.Value(), 12345);
    EXPECT_EQ(p.DisplayValue(), "12,345");
    EXPECT_EQ(p.SaveValue(), "12345");
    EXPECT_EQ(p.RemoteValue(), "12345");

    TIntParameter big(2, "Big", 1000000, 0, 1000000, fpDecimal, 4, 0);
    EXPECT_EQ(big.DisplayValue(), "1,000,000");
    // Seven digits and two separators make nine; without grouping the width is seven.
    EXPECT_EQ(big.GetDigits(true), 9);
    EXPECT_EQ(big.GetDigits(false), 7);
}

TEST(IntParameter, DigitsAndValidCharacters)
{
    // The width is that of the longer limit, sign included: -120 needs four characters although
    // 120 needs three, and the smallest 64-bit number needs nineteen digits and a minus. A range
    // of 0 to 0 still takes one digit.
    struct Case {
        std::int64_t min, max;
        TIntParamFormat format;
        int digits;
    } cases[] = {
        {-120, 120, fpDecimal, 4},     {0, 1000000, fpDecimal, 7}, {0, 0, fpDecimal, 1},
        {-5, 3, fpDecimal, 2},         {0, 65535, fpHex, 4},       {0, 0, fpHex, 1},
        {0, 1023, fpBin, 10},          {0, 1024, fpBin, 11},       {0, 0, fpBin, 1},
        {INT64_MIN, 0, fpDecimal, 20},
    };
    for (const auto &c : cases) {
        TIntParameter p(1, "T", 0, c.min, c.max, c.format, 8, 0);
        EXPECT_EQ(p.GetDigits(false), c.digits) << c.min << ".." << c.max;
    }
    // Without a thousands separator the width is the same either way.
    EXPECT_EQ(TIntParameter(1, "T", 0, 0, 1000000, fpDecimal, 8, 0).GetDigits(true), 7);
    EXPECT_EQ(TIntParameter(1, "T", 0, -120, 120, fpDecimal, 8, 0).GetDigits(true), 4);

    // The trailing underscore is needed because signed and unsigned are C++ keywords.
    TIntParameter signed_(1, "T", 0, -120, 120, fpDecimal, 8, 0);
    TIntParameter unsigned_(1, "T", 0, 0, 120, fpDecimal, 8, 0);
    EXPECT_TRUE(signed_.IsValidChar('-'));
    // A minus can be typed only when the range goes below zero.
    EXPECT_FALSE(unsigned_.IsValidChar('-'));
    EXPECT_TRUE(unsigned_.IsValidChar('9'));
    EXPECT_FALSE(unsigned_.IsValidChar('a'));
    EXPECT_TRUE(TIntParameter::IsValidChar('f', fpHex, true));
    // Hexadecimal input refuses the minus even though the last argument allows negative numbers.
    EXPECT_FALSE(TIntParameter::IsValidChar('-', fpHex, true));
    EXPECT_FALSE(TIntParameter::IsValidChar('2', fpBin, false));
    EXPECT_TRUE(TIntParameter::IsValidChar('7', static_cast<TIntParamFormat>(9), false));
}

TEST(IntParameter, RangeChangesAndReset)
{
    TIntParameter p(1, "Title", 50, 0, 100, fpDecimal, 8, 0);
    std::string message;
    // A minimum above the maximum is refused as a whole, so both old limits remain.
    EXPECT_EQ(Catch([&] { p.SetRange(10, 5); }, message), Err::Range);
    EXPECT_EQ(message, "Title: The specified range (10, 5) is invalid");
    EXPECT_EQ(p.MinValue(), 0);
    EXPECT_EQ(p.MaxValue(), 100);
    // The stored 50 lies below the new range and is raised to 60. The next change lowers it to the
    // new maximum of 10.
    p.SetRange(60, 70);
    EXPECT_EQ(p.Value(), 60);
    p.SetRange(0, 10);
    EXPECT_EQ(p.Value(), 10);
    // The default is not range-checked, neither at construction nor by Reset.
    p.Reset();
    EXPECT_EQ(p.Value(), 50);
    EXPECT_EQ(p.StepValue(), 1);
}

TEST(IntParameter, BinaryReadsCheckTheRangeAndTheStream)
{
    TIntParameter p(1, "Title", 7, 0, 100, fpDecimal, 1, 0);
    std::string message;
    // The byte FF counts as 255, not -1, since the minimum is 0, and 255 is above the maximum of
    // 100.
    EXPECT_EQ(Catch([&] { ReadBinaryText(p, "FF", true); }, message), Err::Range);
    EXPECT_EQ(message, "Title: the specified value 255 is out of range");
    EXPECT_EQ(p.Value(), 7);
    TIntParameter wide(2, "Wide", 7, 0, 0xFFFF, fpDecimal, 2, 0);
    // A two-byte parameter gets one byte. The stream raises its own error, without the title in
    // front, and the value stays 7.
    EXPECT_EQ(Catch([&] { ReadBinaryText(wide, "01", true); }, message), Err::Read);
    EXPECT_EQ(message, "Stream read error");
    EXPECT_EQ(wide.Value(), 7);
    // Upper bytes are zero: no sign is widened for a non-negative range.
    ReadBinaryText(wide, "FF FE", true);
    EXPECT_EQ(wide.Value(), 0xFFFE);
}

TEST(IntParameter, UnknownFormatGivesEmptyTexts)
{
    // Format 7 matches none of the known formats. Texts come out empty, the width is 0, and
    // setting a save text changes nothing and raises no error.
    TIntParameter p(1, "T", 5, 0, 10, static_cast<TIntParamFormat>(7), 8, 0);
    EXPECT_EQ(p.DisplayValue(), "");
    EXPECT_EQ(p.SaveValue(), "");
    EXPECT_EQ(p.RemoteValue(), "");
    EXPECT_EQ(p.GetDigits(false), 0);
    p.SetSaveValue("3");
    EXPECT_EQ(p.Value(), 5);
    EXPECT_EQ(TIntParameter::FromDisplayValue("3", static_cast<TIntParamFormat>(7)), 0);
}

TEST(IntParameter, CloneCopiesEverything)
{
    TIntParameter p(9, "Title", 3, 0, 500, fpHex, 2, pfNoSave);
    // These settings are moved away from their starting values, so a field that Clone forgets to
    // copy shows up below.
    p.SetValue(200);
    p.SetStepValue(5);
    p.SetOrigin(2);
    p.SetAsBinary(true);
    auto c = p.Clone();
    // A cast to a reference throws if the clone has the wrong type, so no null check is needed.
    auto &q = dynamic_cast<TIntParameter &>(*c);
    EXPECT_EQ(q.Value(), 200);
    EXPECT_EQ(q.DefaultValue(), 3);
    EXPECT_EQ(q.MinValue(), 0);
    EXPECT_EQ(q.MaxValue(), 500);
    EXPECT_EQ(q.Format(), fpHex);
    EXPECT_EQ(q.BinSize(), 2);
    EXPECT_EQ(q.StepValue(), 5);
    EXPECT_EQ(q.Origin(), 2);
    EXPECT_TRUE(q.AsBinary());
    EXPECT_EQ(q.Flags(), pfNoSave);
    // Changing the clone must not reach the original, which still holds 200.
    q.SetValue(1);
    EXPECT_EQ(p.Value(), 200);
}

} // namespace
