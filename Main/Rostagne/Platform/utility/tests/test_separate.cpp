/*
 * Checks a list that splits text at a separator, and a parser that converts such parameters to
 * typed values. Two tables feed parameterised tests, where each row builds a fresh object, makes
 * the call and compares the outcome with the row. The plain tests run several steps on one object,
 * so their order matters: each expectation includes what earlier steps left behind. Tokens are
 * mostly compared as a whole vector gathered by walking the list, which checks order and empty
 * tokens as well as the count.
 */
#include "CQvSeparateString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Tokens = std::vector<std::string>;

// GetNext returns the token at p and moves p on, giving null after the last one, so the loop has
// no step of its own. An empty list yields an empty vector, which differs from a list holding one
// empty token.
Tokens TokensOf(const CQvSeparateString &s)
{
    Tokens out;
    for (POSITION p = s.GetHeadPosition(); p != nullptr;)
        out.push_back(s.GetNext(p));
    return out;
}

struct SplitCase {
    const char *text;
    const char *separator;
    // With 1, a separator between quotes does not split; with 0, quotes are ordinary characters.
    // Either way the tokens keep their quotes.
    int quoteAware;
    Tokens tokens;
};

class Split : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(Split, TextToTokensAndBack)
{
    const SplitCase &c = GetParam();
    CQvSeparateString s(c.text, c.separator, c.quoteAware);
    EXPECT_EQ(TokensOf(s), c.tokens);
    EXPECT_EQ(s.GetCount(), static_cast<int>(c.tokens.size()));
    // Joining gives the text back whenever every separator split.
    std::string joined;
    // The separator goes before each token but the first, so n tokens take n - 1 separators. The
    // tokens "a", "b" and "" give "a,b,", which is why a trailing separator must produce an empty
    // last token.
    for (size_t i = 0; i < c.tokens.size(); ++i)
        joined += (i ? std::string(c.separator) : std::string()) + c.tokens[i];
    EXPECT_EQ(static_cast<std::string>(s), joined);
}

// Each separator that splits adds one token, so "," gives two empty tokens and "" still gives one.
// A quote ends only at its own kind: in 'x,"y',z the double quote is plain text and only the
// second comma splits. A longer separator must match whole, so ", " splits "a, b,c" once and
// leaves "b,c" together.
INSTANTIATE_TEST_SUITE_P(
    Table, Split,
    ::testing::Values(
        SplitCase{"a,b,c", ",", 0, {"a", "b", "c"}}, SplitCase{"abc", ",", 0, {"abc"}},
        SplitCase{"", ",", 0, {""}}, SplitCase{"a,,b", ",", 0, {"a", "", "b"}},
        SplitCase{"a,b,", ",", 0, {"a", "b", ""}}, SplitCase{",", ",", 0, {"", ""}},
        SplitCase{",a", ",", 1, {"", "a"}}, SplitCase{"\"a,b\",c", ",", 1, {"\"a,b\"", "c"}},
        SplitCase{"\"a,b\",c", ",", 0, {"\"a", "b\"", "c"}}, SplitCase{"'x,\"y',z", ",", 1, {"'x,\"y'", "z"}},
        SplitCase{"\"it's\",1", ",", 1, {"\"it's\"", "1"}}, SplitCase{"a, b,c", ", ", 0, {"a", "b,c"}},
        SplitCase{"a, b,c", ", ", 1, {"a", "b,c"}}, SplitCase{"1::2::", "::", 0, {"1", "2", ""}},
        SplitCase{"\"only quoted, here\"", ",", 1, {"\"only quoted, here\""}},
        SplitCase{"a,b,", ",", 1, {"a", "b", ""}}, SplitCase{"1 2  3", " ", 0, {"1", "2", "", "3"}}));

TEST(SeparateString, UnclosedQuoteSwallowsTheRest)
{
    // The separator inside a quote that is never closed does not split, and
    // adds no empty token either.
    CQvSeparateString s("a,\"b,", ",", 1);
    // Compare the table row "a,b," with quotes honoured, where the last comma does add an empty
    // token.
    EXPECT_EQ(TokensOf(s), (Tokens{"a", "\"b,"}));
}

TEST(SeparateString, AppendAssignAndCombine)
{
    CQvSeparateString s;
    EXPECT_EQ(s.GetSeparetor(), ",");
    EXPECT_EQ(s.GetHeadPosition(), nullptr);
    // Appending parses the text with the list's own separator, and even an empty text adds a
    // token, so the count goes from 0 to 1.
    s += "";
    EXPECT_EQ(TokensOf(s), (Tokens{""})); // an empty text is one empty token
    s += std::string("a,b");
    EXPECT_EQ(TokensOf(s), (Tokens{"", "a", "b"}));
    s = "x,y";
    EXPECT_EQ(TokensOf(s), (Tokens{"x", "y"}));

    CQvSeparateString other("p;q", ";", 0);
    s += other; // tokens taken unchanged
    EXPECT_EQ(TokensOf(s), (Tokens{"x", "y", "p", "q"}));
    // Here the source is also the target. The append has to stop after the four tokens present at
    // the start, giving 4 + 4 = 8; a walk that followed the growing tail would never end.
    s += s;
    EXPECT_EQ(s.GetCount(), 8);

    // The sum takes over the separator of its left operand, so "r;s" is split at ';' into two
    // tokens. The left operand itself must stay unchanged.
    CQvSeparateString sum = other + "r;s";
    EXPECT_EQ(TokensOf(sum), (Tokens{"p", "q", "r", "s"}));
    EXPECT_EQ(TokensOf(other), (Tokens{"p", "q"}));
    EXPECT_STREQ(static_cast<const char *>(sum), "p;q;r;s");

    // Assigning another list keeps this list's own separator.
    CQvSeparateString target("", "|", 0);
    target = other;
    EXPECT_EQ(target.GetSeparetor(), "|");
    EXPECT_EQ(static_cast<std::string>(target), "p|q");

    CQvSeparateString copy(other);
    // Emptying the copy must leave the source with its two tokens, so the two may not share their
    // entries.
    copy.Empty();
    EXPECT_EQ(copy.GetCount(), 0);
    EXPECT_EQ(other.GetCount(), 2);
}

TEST(SeparateString, PositionsWalkInsertAndRemove)
{
    CQvSeparateString s("a,b,c", ",", 0);
    EXPECT_EQ(s.GetHead(), "a");
    EXPECT_EQ(s.GetTail(), "c");
    // Indexes count from 0, so a list of three accepts 0 to 2; one step outside on either side
    // gives null.
    EXPECT_EQ(s.FindIndex(-1), nullptr);
    EXPECT_EQ(s.FindIndex(3), nullptr);
    POSITION b = s.FindIndex(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(s.GetAt(b), "b");

    // Inserting stores the text as one token without looking for separators, unlike += and =.
    s.InsertAfter(b, "b2,not split");
    s.InsertBefore(s.GetHeadPosition(), "first");
    EXPECT_EQ(TokensOf(s), (Tokens{"first", "a", "b", "b2,not split", "c"}));
    // The list is now first, a, b, b2, c, so index 2 is "b". Removing it, then the tail "c" and
    // the head "first" leaves two tokens. The position b belonged to the removed entry and is not
    // used again.
    s.RemoveAt(s.FindIndex(2));
    s.RemoveAt(s.GetTailPosition());
    s.RemoveAt(s.GetHeadPosition());
    EXPECT_EQ(TokensOf(s), (Tokens{"a", "b2,not split"}));

    Tokens backwards;
    // GetPrev mirrors GetNext: it returns the token at p and steps towards the head, with null
    // after the first one.
    for (POSITION p = s.GetTailPosition(); p != nullptr;)
        backwards.push_back(s.GetPrev(p));
    EXPECT_EQ(backwards, (Tokens{"b2,not split", "a"}));
    EXPECT_EQ(s.GetCount(), 2);

    CQvSeparateString empty;
    EXPECT_EQ(empty.GetHead(), "");
    // An empty list has no position to insert before; a null position is accepted and the text
    // becomes the only token.
    empty.InsertBefore(nullptr, "only");
    EXPECT_EQ(TokensOf(empty), (Tokens{"only"}));
}

TEST(SeparateString, BufferOfStrings)
{
    const char buffer[] = "u1,u2\0u3\0\0ignored";
    // Strings in the buffer are divided by NULs, and each is then split at the separator, so
    // "u1,u2" gives two tokens. Two NULs in a row end the data although the length passed reaches
    // beyond them.
    CQvSeparateString s(buffer, sizeof buffer, ",");
    EXPECT_EQ(TokensOf(s), (Tokens{"u1", "u2", "u3"}));

    // Ended by the length, the last string without its NUL; long strings whole.
    const std::string longer(300, 'z');
    const std::string data = std::string("a") + '\0' + longer;
    // The size is 1 + 1 + 300 = 302 bytes and leaves out the terminator, so only the length tells
    // where the last token ends.
    CQvSeparateString t(data.data(), static_cast<unsigned long>(data.size()), ",");
    EXPECT_EQ(TokensOf(t), (Tokens{"a", longer}));
}

// -- parameter parser ---------------------------------------------------------

enum class Conv {
    String,
    Integer,
    Double,
    Boolean,
    CharData,
    DecimalData,
    BoolData,
    // Calls the same ToBooleanData as BoolData, but with the last argument true: "1" is still
    // accepted, while "OFF" becomes error 104.
    BoolDataNumeric,
    StringData
};

struct ParamCase {
    const char *parameters;
    int index;
    Conv conversion;
    int result;
    // An empty text switches the comparison off, so such a row checks only the result and the
    // error.
    std::string text; // ToString / character / string data (on success, or the out text on failure)
    double number;    // integer, real or boolean value on success
    // 0 means that no error code is compared.
    long error;       // data conversions on failure
};

class Param : public ::testing::TestWithParam<ParamCase>
{
};

TEST_P(Param, TextToValueOrError)
{
    const ParamCase &c = GetParam();
    CQvRemotemParamSeparator p;
    p = c.parameters;
    std::string text = "<untouched>";
    // The out values start with markers that no row expects, so a value still holding its marker
    // was not written. Integer results are copied into d, which lets one comparison serve all the
    // numeric conversions; values of this size are exact in a double.
    int i = -777;
    double d = -777.0;
    long l = -777;
    long error = -1;
    int r = 0;
    switch (c.conversion) {
    case Conv::String:
        r = p.ToString(c.index, text);
        break;
    case Conv::Integer:
        r = p.ToInteger(c.index, i);
        d = i;
        break;
    case Conv::Double:
        r = p.ToDouble(c.index, d);
        break;
    case Conv::Boolean:
        r = p.ToBoolean(c.index, i);
        d = i;
        break;
    case Conv::CharData:
        r = p.ToCharacterData(c.index, text, error);
        break;
    case Conv::DecimalData:
        r = p.ToDecimalNumericData(c.index, l, error);
        d = static_cast<double>(l);
        break;
    case Conv::BoolData:
    case Conv::BoolDataNumeric:
        r = p.ToBooleanData(c.index, i, error, c.conversion == Conv::BoolDataNumeric);
        d = i;
        break;
    case Conv::StringData:
        r = p.ToStringData(c.index, text, error);
        break;
    }
    EXPECT_EQ(r, c.result);
    const bool textual =
        c.conversion == Conv::String || c.conversion == Conv::CharData || c.conversion == Conv::StringData;
    if (textual && !c.text.empty()) {
        EXPECT_EQ(text, c.text);
    }
    // The conversions without an error argument pass this check trivially, since nothing touches
    // the initial -1.
    if (c.result == 1) {
        EXPECT_EQ(error, -1) << "error written on success";
        if (!textual) {
            EXPECT_DOUBLE_EQ(d, c.number);
        }
    } else {
        // Only the plain conversions are held to leaving the value alone on failure. For the data
        // conversions a failing row checks the result, the error code and, if given, the text.
        if (c.conversion == Conv::Integer || c.conversion == Conv::Double || c.conversion == Conv::Boolean) {
            EXPECT_DOUBLE_EQ(d, -777.0) << "value written on failure";
        }
        if (c.error != 0) {
            EXPECT_EQ(error, c.error);
        }
    }
}

// Integers drop the fraction (1.9 gives 1) and stop at the int limit (99999999999 gives
// 2147483647). An index without a parameter gives 108 in the data conversions. Empty text has no
// parameters, so decimal data at index 0 fails with 108, while "," holds two empty ones and the
// first reads as 0. Character data takes 12 characters and refuses 13 with 112.
INSTANTIATE_TEST_SUITE_P(
    Table, Param,
    ::testing::Values(
        // strings: quotes removed, pairs folded, trimmed
        ParamCase{" \"abc\" ", 0, Conv::String, 1, "abc", 0, 0},
        ParamCase{"\"abc", 0, Conv::String, 1, "abc", 0, 0}, ParamCase{"\"", 0, Conv::String, 1, "\"", 0, 0},
        ParamCase{"'it''s'", 0, Conv::String, 1, "it's", 0, 0},
        ParamCase{"\"a\"\"b\"", 0, Conv::String, 1, "a\"b", 0, 0},
        ParamCase{"plain ,x", 0, Conv::String, 1, "plain", 0, 0},
        ParamCase{"a", 1, Conv::String, 0, "<untouched>", 0, 0},
        ParamCase{"a", -1, Conv::String, 0, "<untouched>", 0, 0},
        // integers and reals
        ParamCase{"-12", 0, Conv::Integer, 1, "", -12, 0}, ParamCase{" 42 ", 0, Conv::Integer, 1, "", 42, 0},
        ParamCase{"1.9", 0, Conv::Integer, 1, "", 1, 0}, ParamCase{"+", 0, Conv::Integer, 1, "", 0, 0},
        ParamCase{"a,,b", 1, Conv::Integer, 1, "", 0, 0},
        ParamCase{"99999999999", 0, Conv::Integer, 1, "", 2147483647, 0},
        ParamCase{"1-2", 0, Conv::Integer, 0, "", 0, 0}, ParamCase{"1E3", 0, Conv::Integer, 0, "", 0, 0},
        ParamCase{"1.2.3", 0, Conv::Integer, 0, "", 0, 0}, ParamCase{"0x10", 0, Conv::Integer, 0, "", 0, 0},
        ParamCase{"1", 1, Conv::Integer, 0, "", 0, 0}, ParamCase{"-2.5", 0, Conv::Double, 1, "", -2.5, 0},
        ParamCase{".5", 0, Conv::Double, 1, "", 0.5, 0}, ParamCase{"1E3", 0, Conv::Double, 0, "", 0, 0},
        ParamCase{"inf", 0, Conv::Double, 0, "", 0, 0},
        // booleans
        ParamCase{"on", 0, Conv::Boolean, 1, "", 1, 0}, ParamCase{"Off", 0, Conv::Boolean, 1, "", 0, 0},
        ParamCase{"1", 0, Conv::Boolean, 1, "", 1, 0}, ParamCase{"0", 0, Conv::Boolean, 1, "", 0, 0},
        ParamCase{"2", 0, Conv::Boolean, 0, "", 0, 0}, ParamCase{"yes", 0, Conv::Boolean, 0, "", 0, 0},
        // character program data
        ParamCase{"ABCDEFGHIJKL", 0, Conv::CharData, 1, "ABCDEFGHIJKL", 0, 0},
        ParamCase{" Mode_2 ", 0, Conv::CharData, 1, "Mode_2", 0, 0},
        ParamCase{"ABCDEFGHIJKLM", 0, Conv::CharData, 0, "", 0, 112},
        ParamCase{"1ABC", 0, Conv::CharData, 0, "", 0, 101},
        ParamCase{"AB-C", 0, Conv::CharData, 0, "", 0, 101},
        ParamCase{"a,", 1, Conv::CharData, 0, "", 0, 101}, ParamCase{"A", 1, Conv::CharData, 0, "", 0, 108},
        ParamCase{"A", -1, Conv::CharData, 0, "", 0, 108},
        // decimal numeric program data
        ParamCase{"-5", 0, Conv::DecimalData, 1, "", -5, 0},
        ParamCase{"", 0, Conv::DecimalData, 0, "", 0, 108}, ParamCase{",", 0, Conv::DecimalData, 1, "", 0, 0},
        ParamCase{"3.7", 0, Conv::DecimalData, 1, "", 3, 0},
        ParamCase{"1-2", 0, Conv::DecimalData, 0, "", 0, 220},
        ParamCase{"1.2.3", 0, Conv::DecimalData, 0, "", 0, 220},
        ParamCase{"12MHZ", 0, Conv::DecimalData, 0, "", 0, 104},
        ParamCase{"x-1", 0, Conv::DecimalData, 0, "", 0, 104},
        ParamCase{"1", 2, Conv::DecimalData, 0, "", 0, 108},
        // boolean program data
        ParamCase{"ON", 0, Conv::BoolData, 1, "", 1, 0}, ParamCase{"off", 0, Conv::BoolData, 1, "", 0, 0},
        ParamCase{"1", 0, Conv::BoolDataNumeric, 1, "", 1, 0},
        ParamCase{"2", 0, Conv::BoolData, 0, "", 0, 220}, ParamCase{"1.0", 0, Conv::BoolData, 0, "", 0, 220},
        ParamCase{"YES", 0, Conv::BoolData, 0, "", 0, 104},
        ParamCase{"OFF", 0, Conv::BoolDataNumeric, 0, "", 0, 104},
        ParamCase{"ON", 1, Conv::BoolData, 0, "", 0, 108},
        // string program data
        ParamCase{"\"say \"\"hi\"\"\"", 0, Conv::StringData, 1, "say \"hi\"", 0, 0},
        ParamCase{"'a''b'", 0, Conv::StringData, 1, "a'b", 0, 0},
        ParamCase{"\"x, y\",2", 0, Conv::StringData, 1, "x, y", 0, 0},
        ParamCase{"\"\"", 0, Conv::StringData, 1, "", 0, 0},
        ParamCase{"abc", 0, Conv::StringData, 0, "abc", 0, 104},
        ParamCase{"\"abc", 0, Conv::StringData, 0, "abc", 0, 104},
        ParamCase{"\"abc'", 0, Conv::StringData, 0, "abc'", 0, 104},
        ParamCase{"\"", 0, Conv::StringData, 0, "", 0, 104},
        ParamCase{"\"a\"", 1, Conv::StringData, 0, "", 0, 108}));

TEST(RemoteParams, EmptyTextGivesNoParameters)
{
    CQvRemotemParamSeparator p("1,2");
    EXPECT_EQ(p.GetCount(), 2);
    // Unlike the plain list, where an empty text is one empty token, the parser ends up with no
    // parameters at all.
    p = "";
    EXPECT_EQ(p.GetCount(), 0);
    p = std::string("a, \"b,c\"");
    EXPECT_EQ(p.GetCount(), 2);
    EXPECT_EQ(p.GetSeparetor(), ",");

    CQvSeparateString plain("x;y;z", ";", 0);
    // The three tokens are taken over but not the ';', so joining them uses the parser's own
    // comma.
    p = plain;
    EXPECT_EQ(p.GetCount(), 3);
    EXPECT_EQ(static_cast<std::string>(p), "x,y,z");
    CQvRemotemParamSeparator copy(p);
    EXPECT_EQ(copy.GetCount(), 3);
}

TEST(RemoteParams, Mnemonics)
{
    // A valid text starts with an ASCII letter and goes on with letters, digits or underscores.
    // Bytes above 0x7F are refused at the start and later on alike.
    struct {
        const char *text;
        int invalid;
    } const cases[] = {{"A", 0}, {"z9_", 0}, {"", 1},          {"_A", 1},
                       {"9", 1}, {"A B", 1}, {"\xC3\xA9t", 1}, {"a\xC3", 1}};
    for (const auto &c : cases)
        EXPECT_EQ(CQvRemotemParamSeparator::IsInvalidCharacterParameter(c.text), c.invalid) << c.text;
    EXPECT_EQ(CQvRemotemParamSeparator::IsInvalidCharacterParameter(nullptr), 1);
}

} // namespace
