// The shared text helpers: where the trim rules differ, case folding that
// stays ASCII, bounded record fields, quoted string replies and printf
// without a length limit.
#include "QvText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct TrimCase {
    std::string text;
    std::string trim;     // C white space
    std::string controls; // bytes up to the blank
    std::string blanks;   // blanks only
};

} // namespace

TEST(QvText, TrimRulesDifferOnlyInWhatCountsAsBlank)
{
    const TrimCase cases[] = {
        {"  a b  ", "a b", "a b", "a b"},
        {"\t a\r\n", "a", "a", "\t a\r\n"},
        {"\va\f", "a", "a", "\va\f"},
        {std::string("\x01"
                     "a\x1f",
                     3),
         std::string("\x01"
                     "a\x1f",
                     3),
         "a",
         std::string("\x01"
                     "a\x1f",
                     3)},
        {std::string(" \0a\0 ", 5), std::string("\0a\0", 3), "a", std::string("\0a\0", 3)},
        {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},
        {"   ", "", "", ""},
        {"", "", "", ""},
    };
    for (const TrimCase &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(qvtext::Trim(c.text), c.trim);
        EXPECT_EQ(qvtext::TrimControls(c.text), c.controls);
        EXPECT_EQ(qvtext::TrimBlanks(c.text), c.blanks);
    }
}

TEST(QvText, TrimCharsTakesOnlyTheGivenSet)
{
    EXPECT_EQ(qvtext::TrimChars(" \"A\" ", " \t"), "\"A\"");
    EXPECT_EQ(qvtext::TrimChars(qvtext::TrimChars(" \"A\" ", " \t"), "\""), "A");
    // Quotes inside stay; so do characters of the set inside the text.
    EXPECT_EQ(qvtext::TrimChars("\"a\"b\"", "\""), "a\"b");
    EXPECT_EQ(qvtext::TrimChars("\"\"\"", "\""), "");
    EXPECT_EQ(qvtext::TrimChars(" x ", ""), " x ");
}

TEST(QvText, HexDigitsOfEitherCaseAndNothingElse)
{
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        int expected = -1;
        if (c >= '0' && c <= '9')
            expected = c - '0';
        else if (c >= 'a' && c <= 'f')
            expected = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            expected = c - 'A' + 10;
        EXPECT_EQ(qvtext::HexDigit(ch), expected) << c;
    }
}

TEST(QvText, CaseFoldingIsAsciiOnly)
{
    EXPECT_TRUE(qvtext::EqualNoCase("Questionable", "QUESTIONABLE"));
    EXPECT_TRUE(qvtext::EqualNoCase("", ""));
    EXPECT_FALSE(qvtext::EqualNoCase("QUES", "QUESt?"));
    EXPECT_FALSE(qvtext::EqualNoCase("ON", "OF"));
    // Neighbours of the letters and bytes above 0x7F are never folded.
    EXPECT_FALSE(qvtext::EqualNoCase("@[`{", "`{@["));
    EXPECT_FALSE(qvtext::EqualNoCase("\xE4", "\xC4"));
    EXPECT_EQ(qvtext::UpperCase("ab@z[\xE4]"), "AB@Z[\xE4]");
    EXPECT_EQ(qvtext::LowerAscii('Q'), 'q');
    EXPECT_EQ(qvtext::LowerAscii('['), '[');
}

TEST(QvText, BoundedFieldsCompareUpToTheirNulOrLimit)
{
    // Record fields of 11 bytes: a full field has no NUL of its own, and
    // what follows it does not count.
    const char full[12] = {'M', 'Q', '4', '0', '0', '0', 'A', 'B', 'C', 'D', 'E', 'Z'};
    const char fullOther[13] = "mq4000abcdeX";
    EXPECT_TRUE(qvtext::EqualNoCaseBounded(full, fullOther, 11));
    EXPECT_FALSE(qvtext::EqualNoCaseBounded(full, fullOther, 12));

    // After the NUL nothing counts.
    const char a[11] = {'x', 'y', '\0', 'J', 'U', 'N', 'K'};
    const char b[11] = {'X', 'Y', '\0', 'o', 't', 'h', 'e', 'r'};
    EXPECT_TRUE(qvtext::EqualNoCaseBounded(a, b, 11));
    EXPECT_FALSE(qvtext::EqualNoCaseBounded("xy", "xyz", 11));
    EXPECT_TRUE(qvtext::EqualNoCaseBounded("abc", "xyz", 0));
}

TEST(QvText, QuotedStringsDoubleEveryDoubleQuoteInside)
{
    struct Case {
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"a\"b", "\"a\"\"b\""},
        {"\"", "\"\"\"\""},
        {"\"\"", "\"\"\"\"\"\""},
        {"\"edge\"", "\"\"\"edge\"\"\""},
        {"it's", "\"it's\""}, // a single quote is no delimiter of the reply
        {std::string("a\0b", 3), std::string("\"a\0b\"", 5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(qvtext::QuoteString(c.text), c.quoted);
    }
}

TEST(QvText, FormatHasNoLengthLimit)
{
    EXPECT_EQ(qvtext::Format("[%04X] %-4s|%d", 0x1AB, "ab", -3), "[01AB] ab  |-3");
    EXPECT_EQ(qvtext::Format("%s", ""), "");
    // Past the inline buffer and past the 512 bytes the old copies cut at.
    const std::string longText(1500, 'x');
    const std::string out = qvtext::Format("<%s>%d", longText.c_str(), 7);
    EXPECT_EQ(out, "<" + longText + ">7");
    EXPECT_EQ(qvtext::Format("%255s", "z").size(), 255u);
    EXPECT_EQ(qvtext::Format("%256s", "z").size(), 256u);
}
