/*
 * Checks the conversions beneath the parameters: command arguments into numbers, replies into
 * text, hexadecimal and binary texts, keyword matching, and the memory stream that carries module
 * data. Most tests walk a table in which an empty optional or an error text marks input that must
 * be refused. The tests built on LinkOrderTest run once for each byte order, writing to a stream,
 * rewinding it and reading the same values back. The last groups pin down what happens at the
 * edges: part limits near 64 bits, short reads, gaps, seeks out of range and message templates.
 */
#include "ParamTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>
#include <span>
#include <vector>

using namespace framework;
using namespace paramtest;

namespace
{

TEST(ParamConv, IntegerArguments)
{
    struct Case {
        const char *text;
        // Left empty when the text must be refused; the message field then holds the exact error
        // text.
        std::optional<std::int64_t> value;
        // A null message goes with a row that is expected to succeed. For bad hexadecimal digits
        // the text shows a dollar sign in place of the prefix, as in $1G for #H1G.
        const char *message;
    } cases[] = {
        {"#H1F", 31, nullptr},
        {"#hff", 255, nullptr},
        {"#b101", 5, nullptr},
        {"#B1 0 1", 5, nullptr},
        {"-5", -5, nullptr},
        {"+12", 12, nullptr},
        {"9223372036854775807", INT64_MAX, nullptr},
        {"-9223372036854775808", INT64_MIN, nullptr},
        {"#HFFFFFFFFFFFFFFFF", -1, nullptr},
        {"#Q7", {}, "\"#Q7\" is not a number"},
        {"#H", {}, "'#H' is not a valid integer value"},
        {"#B", {}, "'#B' is not a valid integer value"},
        {"#H1G", {}, "'$1G' is not a valid integer value"},
        {"#H10000000000000000", {}, "'$10000000000000000' is not a valid integer value"},
        {"#B12", {}, "\"12\" is not a binary number"},
        {"9223372036854775808", {}, "'9223372036854775808' is not a valid integer value"},
        {"", {}, "'' is not a valid integer value"},
        {"1.5", {}, "'1.5' is not a valid integer value"},
        {" 5", {}, "' 5' is not a valid integer value"},
        {"-", {}, "'-' is not a valid integer value"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::string message;
        std::int64_t v = 0;
        // Catch runs the conversion and reports the kind of error, so one loop serves good and bad
        // rows alike. Sixteen hexadecimal F digits fill all 64 bits and come back as -1, while a
        // seventeenth digit is an error.
        Err err = Catch([&] { v = StrToIntParam(c.text); }, message);
        if (c.value) {
            EXPECT_EQ(err, Err::None) << message;
            EXPECT_EQ(v, *c.value);
        } else {
            EXPECT_EQ(err, Err::RunTime);
            EXPECT_EQ(message, c.message);
        }
    }
}

TEST(ParamConv, OtherArguments)
{
    // Blanks around a real number are accepted, unlike the leading blank of an integer. A decimal
    // comma and INF are refused.
    struct RealCase {
        const char *text;
        std::optional<double> value;
    } reals[] = {{"1.5", 1.5}, {"-2e3", -2000.0}, {" 7 ", 7.0}, {"1,5", {}},
                 {"", {}},     {"1.5.1", {}},     {"INF", {}}};
    for (const auto &c : reals) {
        std::string message;
        double v = 0;
        Err err = Catch([&] { v = StrToRealParam(c.text); }, message);
        if (c.value) {
            EXPECT_EQ(v, *c.value) << c.text;
        } else {
            EXPECT_EQ(err, Err::RunTime) << c.text;
            EXPECT_EQ(message, "'" + std::string(c.text) + "' is not a valid floating point value");
        }
    }
    // The whole text must match a known word or digit, in either letter case. Nothing is trimmed
    // or read as a number, so a leading blank and 01 both fail.
    struct BoolCase {
        const char *text;
        std::optional<bool> value;
    } bools[] = {{"ON", true}, {"on", true}, {"1", true}, {"OFF", false}, {"Off", false},
                 {"0", false}, {"TRUE", {}}, {"", {}},    {"01", {}},     {" ON", {}}};
    for (const auto &c : bools) {
        std::string message;
        bool v = false;
        Err err = Catch([&] { v = StrToBoolParam(c.text); }, message);
        if (c.value) {
            EXPECT_EQ(v, *c.value) << c.text;
        } else {
            EXPECT_EQ(err, Err::RunTime) << c.text;
            EXPECT_EQ(message, "\"" + std::string(c.text) + "\" is not a valid boolean parameter");
        }
    }
    EXPECT_EQ(BoolToParamStr(true), "1");
    EXPECT_EQ(BoolToParamStr(false), "0");
}

TEST(ParamConv, Replies)
{
    // The first argument picks the base: 0 decimal, 1 hexadecimal, 2 binary, and an unknown one
    // such as 7 falls back to decimal. The second is a minimum width, so 31 becomes 001F with four
    // digits but 0x12345 keeps all five digits with a width of 1.
    EXPECT_EQ(IntToParamStr(0, 4, 31), "31");
    EXPECT_EQ(IntToParamStr(1, 4, 31), "#H001F");
    EXPECT_EQ(IntToParamStr(1, 1, 0x12345), "#H12345");
    EXPECT_EQ(IntToParamStr(2, 4, 5), "#B0101");
    EXPECT_EQ(IntToParamStr(2, 2, 5), "#B101"); // a reply never drops set bits
    EXPECT_EQ(IntToParamStr(7, 4, -3), "-3");
    // The second argument counts decimals in the fixed form 0 and the exponent form 1: -0.0015
    // with two decimals is -1.50E-3. Other forms ignore it and write the short text, so 0.25 gets
    // no trailing zero.
    EXPECT_EQ(RealToParamStr(0, 3, 1.5), "1.500");
    EXPECT_EQ(RealToParamStr(0, 0, -2.0), "-2");
    EXPECT_EQ(RealToParamStr(1, 3, 1234), "1.234E+3");
    EXPECT_EQ(RealToParamStr(1, 2, -0.0015), "-1.50E-3");
    EXPECT_EQ(RealToParamStr(2, 3, 0.25), "0.25");
    EXPECT_EQ(RealToParamStr(5, 3, 1e20), "1E20");

    const std::string quote = "\"";
    EXPECT_EQ(QuoteParamStr("ab"), "\"ab\"");
    EXPECT_EQ(QuoteParamStr("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(QuoteParamStr(""), "\"\"");
    // Quotes are removed, and doubled ones halved, when the text both starts and ends with its own
    // quote. A single quote character or a missing end quote leaves the text as it is.
    EXPECT_EQ(UnquoteParamStr("\"a\"\"b\""), "a\"b");
    EXPECT_EQ(UnquoteParamStr("ab"), "ab");
    EXPECT_EQ(UnquoteParamStr("\""), "\"");
    EXPECT_EQ(UnquoteParamStr("\"\""), "");
    EXPECT_EQ(UnquoteParamStr("\"ab"), "\"ab");
    EXPECT_EQ(UnquoteParamStr(QuoteParamStr("x\"\"y")), "x\"\"y");
}

TEST(ParamConv, HexParameterToBytes)
{
    // Bytes are stored pair by pair, so an error keeps what was written before it: five digits
    // store 0A 1B and then fail on the odd one. A pair with a bad letter stores nothing. An empty
    // #H succeeds even at start 9, past the eight-byte buffer, because there is nothing to place.
    struct Case {
        const char *text;
        std::size_t start;
        int count;         // bytes stored, or -1 for an error
        const char *error; // the message
        // Tells which exception type is expected: EParamConvertError when true, another
        // EConvertError when false.
        bool parameter_error;
        const char *bytes; // the buffer afterwards
    } cases[] = {
        {"#H0A1B", 0, 2, nullptr, false, "0A 1B 00 00 00 00 00 00"},
        {"#h0a1b", 6, 2, nullptr, false, "00 00 00 00 00 00 0A 1B"},
        {"#H", 0, 0, nullptr, false, "00 00 00 00 00 00 00 00"},
        {"#H", 9, 0, nullptr, false, "00 00 00 00 00 00 00 00"},
        {"#H0001020304050607", 0, 8, nullptr, false, "00 01 02 03 04 05 06 07"},
        {"#H0A1B2", 0, -1, "Extra letter in a hexadecimal string", true, "0A 1B 00 00 00 00 00 00"},
        {"#H0G", 0, -1, "Invalid hexadecimal letter", false, "00 00 00 00 00 00 00 00"},
        {"#H000102030405060708", 0, -1, "Too large hexadecimal data", true, "00 01 02 03 04 05 06 07"},
        {"#H0A1B", 7, -1, "Too large hexadecimal data", true, "00 00 00 00 00 00 00 0A"},
        {"#H0A", 8, -1, "Too large hexadecimal data", true, "00 00 00 00 00 00 00 00"},
        {"0A1B", 0, -1, "Not a valid hexadecimal data", false, "00 00 00 00 00 00 00 00"},
        {"#", 0, -1, "Not a valid hexadecimal data", false, "00 00 00 00 00 00 00 00"},
        {"#X0A", 0, -1, "Not a valid hexadecimal data", false, "00 00 00 00 00 00 00 00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::array<std::uint8_t, 8> buffer{};
        // Stays at -1 when the call throws, which is the count the error rows expect.
        int count = -1;
        try {
            count = HexParamToBytes(c.text, buffer, c.start);
            EXPECT_EQ(c.error, nullptr);
        } catch (const EParamConvertError &e) {
            // Handlers are tried in the order written, so this one must come before the
            // EConvertError handler for the two kinds to be told apart.
            EXPECT_TRUE(c.parameter_error);
            EXPECT_STREQ(e.Message().c_str(), c.error);
        } catch (const EConvertError &e) {
            EXPECT_FALSE(c.parameter_error);
            EXPECT_STREQ(e.Message().c_str(), c.error);
        }
        EXPECT_EQ(count, c.count);
        // Compared for error rows too, which is how the bytes stored before a failure are checked.
        EXPECT_EQ(Hex({buffer.begin(), buffer.end()}), c.bytes);
    }
    const std::uint8_t data[] = {0x01, 0xAB, 0xFF};
    EXPECT_EQ(BytesToHexParam(data, 3, 0), "#H01ABFF");
    // The arguments after the data are the count and then the start: two bytes from index 1 are AB
    // FF.
    EXPECT_EQ(BytesToHexParam(data, 2, 1), "#HABFF");
    EXPECT_EQ(BytesToHexParam(data, 5, 2), "#HFF"); // never past the end of the buffer
    EXPECT_EQ(BytesToHexParam(data, 0, 0), "#H");
}

TEST(ParamConv, HexAndBinaryTexts)
{
    // Six bytes, so a text is complete after twelve digits. The separator is optional between
    // pairs. A seventh full byte makes the result false although all six are stored, while a
    // trailing separator or one spare digit is tolerated.
    std::array<std::uint8_t, 6> mac{};
    struct Case {
        const char *text;
        const char *separator;
        bool ok;
        const char *bytes;
    } cases[] = {
        {"00 11 22 33 44 AA", " ", true, "00 11 22 33 44 AA"},
        {"0011223344AA", " ", true, "00 11 22 33 44 AA"},
        {"0011223344aa", "", true, "00 11 22 33 44 AA"},
        {"00 11 22 33 44 AA 55", " ", false, "00 11 22 33 44 AA"},
        {"00 11 22 33 44 AA ", " ", true, "00 11 22 33 44 AA"},
        {"0011223344AA5", "", true, "00 11 22 33 44 AA"},
        {"00:11:22:33:44:AA", ":", true, "00 11 22 33 44 AA"},
        {"00-11", "-", false, "00 11 00 00 00 00"},
        {"0011ZZ445566", "", false, "00 11 00 00 00 00"},
        {"", "", false, "00 00 00 00 00 00"},
    };
    for (const auto &c : cases) {
        // A filler other than zero proves that the bytes a short or bad text does not reach are
        // cleared, not left over.
        mac.fill(0x77);
        EXPECT_EQ(HexToBytes(c.text, mac, c.separator), c.ok) << c.text;
        EXPECT_EQ(Hex({mac.begin(), mac.end()}), c.bytes) << c.text;
    }
    EXPECT_EQ(BytesToHex(std::vector<std::uint8_t>{0x00, 0x1F, 0xA0}, ":"), "00:1F:A0");
    EXPECT_EQ(BytesToHex(std::vector<std::uint8_t>{}, ":"), "");

    // The width is exact here: shorter numbers get leading zeros and longer ones lose their high
    // bits. IntToHex below differs, as its width is a minimum and -1 keeps all sixteen digits.
    EXPECT_EQ(IntToBin(5, 8), "00000101");
    EXPECT_EQ(IntToBin(0x1F, 3), "111"); // higher bits dropped
    EXPECT_EQ(IntToBin(-1, 4), "1111");
    EXPECT_EQ(IntToBin(5, 0), "");
    EXPECT_EQ(IntToBin(1, 70).size(), 70u);
    EXPECT_EQ(BinToInt(""), 0);
    EXPECT_EQ(BinToInt(" 1 1 "), 3);
    // Sixty-four ones set every bit, which is -1 as a signed number.
    EXPECT_EQ(BinToInt(std::string(64, '1')), -1);
    EXPECT_EQ(BinToInt("1" + std::string(64, '0') + "1"), 1); // only the last 64 digits count
    EXPECT_THROW(BinToInt("12"), EConvertError);
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFFFFFFFFFF");
}

TEST(ParamConv, Keywords)
{
    // The short form keeps capitals and digits and drops lower-case letters and the underscore.
    EXPECT_EQ(ShortKeyword("VARiable1"), "VAR1");
    EXPECT_EQ(ShortKeyword("INPUT_10MHZ"), "INPUT10MHZ");
    EXPECT_EQ(ShortKeyword("lower"), "");
    // A keyword matches in its short or its full form, in either letter case. Anything in between,
    // such as sourc, is refused.
    EXPECT_TRUE(MatchMnemonic("SOURce", "sour"));
    EXPECT_TRUE(MatchMnemonic("SOURce", "SOURCE"));
    EXPECT_FALSE(MatchMnemonic("SOURce", "sourc"));
    EXPECT_FALSE(MatchMnemonic("SOURce", ""));
    EXPECT_TRUE(MatchMnemonic("lower", "")); // a keyword without capitals has an empty short form
}

TEST(ParamConv, ParameterCounts)
{
    std::vector<std::string> two{"a", "b"};
    // With one number the count must equal it; with two, it must lie between them, both ends
    // included. The accepted count is returned.
    EXPECT_NO_THROW(CheckParamCount(two, 2));
    EXPECT_EQ(CheckParamCount(two, 1, 3), 2);
    EXPECT_EQ(CheckParamCount(two, 2, 2), 2);
    EXPECT_EQ(CheckParamCount(std::size_t{0}, -1, 0), 0);
    // The lambdas have different types, so std::function gives them a common one for the list.
    // Each must be refused for two parameters, including the exact count of -2, which is not taken
    // as 2.
    for (auto check : std::initializer_list<std::function<void()>>{
             [&] { CheckParamCount(two, 1); }, [&] { CheckParamCount(two, 3, 5); },
             [&] { CheckParamCount(two, 0, 1); }, [&] { CheckParamCount(two, -2); }}) {
        try {
            check();
            ADD_FAILURE() << "accepted";
        } catch (const EParamCountError &e) {
            EXPECT_EQ(e.Message(), "Invalid parameter count");
        }
    }
}

// Byte order of module data in both link orders.
class LinkOrderTest : public ::testing::TestWithParam<bool>
{
  protected:
    // The test parameter is true for big-endian and false for little-endian, and it goes straight
    // into the link order.
    LinkOrderTest() : FOrder(GetParam()) {}
    bool BigEndian() const { return GetParam(); }

  private:
    // Not read anywhere; being a member, it exists from before the test body starts until after it
    // ends.
    LinkOrder FOrder;
};

TEST_P(LinkOrderTest, ValuesAndStreamsRoundTrip)
{
    TMemoryStream s;
    WriteNetValue(s, 0x01020304, 4);
    EXPECT_EQ(Hex(s.Bytes()), BigEndian() ? "01 02 03 04" : "04 03 02 01");
    s.Clear();
    // Three bytes of an eight-byte value are its lowest three, 06 07 08, and the link order then
    // decides which goes first.
    WriteNetValue(s, 0x0102030405060708, 3); // the low bytes only
    EXPECT_EQ(Hex(s.Bytes()), BigEndian() ? "06 07 08" : "08 07 06");
    s.Clear();
    // Ten bytes are more than a 64-bit value fills. The extra zeros stand on the high side, which
    // is the front in big-endian order and the back in little-endian order.
    WriteNetValue(s, 0xAABB, 10);
    EXPECT_EQ(Hex(s.Bytes()),
              BigEndian() ? "00 00 00 00 00 00 00 00 AA BB" : "BB AA 00 00 00 00 00 00 00 00");
    // Writing leaves the position at the end, so it must go back to 0 before anything can be read.
    s.SetPosition(0);
    EXPECT_EQ(ReadNetValue(s, 10), 0xAABBu);

    const std::uint64_t values[] = {0, 1, 0x80, 0xFFFF, 0x12345678, 0x0123456789ABCDEF, ~std::uint64_t{0}};
    for (int size = 1; size <= 8; ++size) {
        for (std::uint64_t v : values) {
            TMemoryStream t;
            WriteNetValue(t, v, size);
            ASSERT_EQ(t.Size(), size);
            t.SetPosition(0);
            // Size 8 has its own case because shifting a 64-bit number by 64 is undefined. For
            // three bytes the mask is 0xFFFFFF, so 0x12345678 is expected back as 0x345678.
            const std::uint64_t mask = size == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * size)) - 1;
            EXPECT_EQ(ReadNetValue(t, size), v & mask) << size;
        }
    }
    for (double d : {0.0, -1.5, 819.2, 1e-300}) {
        TMemoryStream t;
        WriteNetDouble(t, d);
        t.SetPosition(0);
        // Exact comparison is right here, since the bytes are moved and no arithmetic rounds the
        // number.
        EXPECT_EQ(ReadNetDouble(t), d);
    }
    TMemoryStream one;
    WriteNetDouble(one, 1.5);
    EXPECT_EQ(Hex(one.Bytes()), BigEndian() ? "3F F8 00 00 00 00 00 00" : "00 00 00 00 00 00 F8 3F");

    // Conversion swaps the bytes for a big-endian link and returns the number unchanged for a
    // little-endian one, which assumes a little-endian host.
    EXPECT_EQ(NetToHostWord(0x0102), BigEndian() ? 0x0201 : 0x0102);
    EXPECT_EQ(NetToHostLong(0x01020304u), BigEndian() ? 0x04030201u : 0x01020304u);
    EXPECT_EQ(NetToHostInt64(0x0102030405060708), BigEndian() ? 0x0807060504030201 : 0x0102030405060708);
    // Going to the host order and back must give the starting number in both link orders.
    EXPECT_EQ(HostToNetLong(NetToHostLong(0xDEADBEEFu)), 0xDEADBEEFu);
    EXPECT_EQ(HostToNetWord(NetToHostWord(0xBEEF)), 0xBEEF);
    EXPECT_EQ(HostToNetInt64(NetToHostInt64(-2)), -2);
}

TEST_P(LinkOrderTest, ParameterImagesRoundTrip)
{
    // The kinds are mixed so that their images have different lengths. Any parameter that reads
    // too much or too little then shifts all those after it.
    std::vector<std::unique_ptr<TParameter>> params;
    params.push_back(std::make_unique<TIntParameter>(1, "I", 0, -1000000, 1000000, fpDecimal, 4, 0));
    params.push_back(std::make_unique<TIntParameter>(2, "H", 0, 0, 0xFFFFFF, fpHex, 3, 0));
    params.push_back(std::make_unique<TRealParameter>(3, "R", 0, -1e9, 1e9, 3, 0));
    params.push_back(
        std::make_unique<TListParameter>(4, "L", std::initializer_list<std::string>{"a", "b", "c"}, 0, 2, 0));
    params.push_back(std::make_unique<TBoolParameter>(5, "B", 0, 1, 0));
    params.push_back(std::make_unique<TMacAddressParameter>(6, "M", "000000000000", 0));
    params.push_back(std::make_unique<TStringParameter>(7, "S", "", 6, 0));
    // One display text for each parameter above, in the same order; the loops pair them by index.
    const char *values[] = {"-654321", "ABCDEF", "-12345.678", "c", "On", "0A0B0C0D0E0F", "name"};
    TMemoryStream s;
    for (std::size_t i = 0; i < params.size(); ++i) {
        params[i]->SetDisplayValue(values[i]);
        params[i]->WriteBinary(s);
    }
    // One term for each parameter in order. The MAC address takes eight bytes, although the text
    // has twelve digits.
    EXPECT_EQ(s.Size(), 4 + 3 + 8 + 2 + 1 + 8 + 6);
    s.SetPosition(0);
    for (std::size_t i = 0; i < params.size(); ++i) {
        // The clone brings the same type, limits and image size, and Reset removes the copied
        // value. Matching text can then come only from the stream.
        auto fresh = params[i]->Clone();
        fresh->Reset();
        fresh->ReadBinary(s);
        EXPECT_EQ(fresh->DisplayValue(), params[i]->DisplayValue()) << values[i];
    }
    // Ending exactly at the end shows that the reads together took as many bytes as the writes
    // produced.
    EXPECT_EQ(s.Position(), s.Size());
}

INSTANTIATE_TEST_SUITE_P(BothLinkOrders, LinkOrderTest, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "BigEndian" : "LittleEndian"; });

// The edges of a part, and the values whose sum or difference leaves 64
// bits: a check that adds offset and length takes some of them.
TEST(ParamConv, PartsWithinASizeForAnyNumbers)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // A part needs a positive length, an offset from 0 up and an end no later than the size: 16319
    // + 1 = 16320 fits and 16319 + 2 does not. Once the signs are checked, comparing the length
    // with size minus offset stays within 64 bits, whereas kMax - 7 + 100 would overflow.
    struct Case {
        std::int64_t offset, length, size;
        bool within;
    } cases[] = {
        {0, 1, 1, true},           {0, 16320, 16320, true},
        {16319, 1, 16320, true},   {16319, 2, 16320, false},
        {16320, 1, 16320, false},  {0, 0, 16320, false},
        {-1, 1, 16320, false},     {0, 1, 0, false},
        {0, 1, -5, false},         {kMax - 7, 100, 16320, false},
        {kMax, 1, 64, false},      {kMax, kMax, 64, false},
        {1, kMax, 64, false},      {kMin, 1, 64, false},
        {1, kMin, 64, false},      {0, kMax, kMax, true},
        {kMax - 1, 1, kMax, true}, {kMax, 1, kMax, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PartWithin(c.offset, c.length, c.size), c.within)
            << c.offset << ", " << c.length << " in " << c.size;
}

TEST(ParamConv, BigEndianIsTheDefaultLink)
{
    // No LinkOrder is created here, so this sees the setting of the process itself. It depends on
    // earlier tests leaving that setting as they found it.
    EXPECT_TRUE(NeedSwap());
}

TEST(Stream, ShortReadsAndWritesRaise)
{
    TMemoryStream s(std::vector<std::uint8_t>{1, 2, 3});
    std::uint8_t buf[4] = {};
    // Read may return fewer bytes than asked, here three of four. ReadBuffer below treats the same
    // shortage as an error: from position 1 there are two bytes left and three are wanted.
    EXPECT_EQ(s.Read(buf, 4), 3u);
    s.SetPosition(1);
    try {
        s.ReadBuffer(buf, 3);
        ADD_FAILURE() << "short read accepted";
    } catch (const EReadError &e) {
        EXPECT_EQ(e.Message(), "Stream read error");
    }
    // A position beyond the size is allowed and does not grow the stream until something is
    // written.
    s.SetPosition(5);
    buf[0] = 9;
    s.WriteBuffer(buf, 1); // writing past the end fills the gap with zeros
    EXPECT_EQ(Hex(s.Bytes()), "01 02 03 00 00 09");
    // The position is 6 after the write, so ten back would be negative and stops at 0.
    EXPECT_EQ(s.Seek(-10, TSeekOrigin::soCurrent), 0);
    EXPECT_EQ(s.Seek(-1, TSeekOrigin::soEnd), 5);
    // Shrinking moves the position from 5 back to the new end, and a read there returns no bytes.
    s.SetSize(2);
    EXPECT_EQ(s.Position(), 2);
    EXPECT_EQ(s.Read(buf, 1), 0u);

    // Accepts no bytes, which makes WriteBuffer see an incomplete write and raise.
    class FullStream : public TMemoryStream
    {
      public:
        std::size_t Write(const void *, std::size_t) override { return 0; }
    } full;
    try {
        full.WriteBuffer(buf, 2);
        ADD_FAILURE() << "failed write accepted";
    } catch (const EStreamError &e) {
        EXPECT_EQ(e.Message(), "Stream write error");
    }
}

TEST(Stream, WritesAppendOverwriteAndStraddleTheEnd)
{
    TMemoryStream s;
    const std::uint8_t a[] = {1, 2, 3}, b[] = {7, 8}, c[] = {5};
    s.WriteBuffer(a, 3); // appended
    s.WriteBuffer(a, 1);
    EXPECT_EQ(Hex(s.Bytes()), "01 02 03 01");
    s.SetPosition(1);
    s.WriteBuffer(b, 2); // inside
    EXPECT_EQ(Hex(s.Bytes()), "01 07 08 01");
    // The position is 3 in a stream of four bytes: the 7 replaces the last byte and the 8 is
    // appended.
    s.WriteBuffer(b, 2); // over the end
    EXPECT_EQ(Hex(s.Bytes()), "01 07 08 07 08");
    s.WriteBuffer(c, 1);
    EXPECT_EQ(Hex(s.Bytes()), "01 07 08 07 08 05");
    EXPECT_EQ(s.Position(), 6);
}

TEST(Stream, CopiesAViewAndRejectsPositionsPastTheRange)
{
    const std::uint8_t raw[] = {7, 8, 9, 10};
    // The view starts at the second byte and covers two, so the stream holds 8 and 9 and starts at
    // position 0.
    TMemoryStream s(std::span<const std::uint8_t>(raw + 1, 2)); // a copy, not the caller's memory
    EXPECT_EQ(Hex(s.Bytes()), "08 09");
    EXPECT_EQ(s.Position(), 0);
    std::uint8_t buf[2] = {};
    s.ReadBuffer(buf, 2);
    EXPECT_EQ(buf[1], 9);

    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(s.Seek(max, TSeekOrigin::soBeginning), max);
    try {
        // One more than the largest 64-bit position would overflow, so the seek must raise and not
        // wrap to a negative number.
        s.Seek(1, TSeekOrigin::soCurrent);
        ADD_FAILURE() << "position past the range accepted";
    } catch (const EStreamError &e) {
        EXPECT_EQ(e.Message(), "Invalid stream position");
    }
    // Counted from the end, the offset is added to the size of 2 and overflows in the same way.
    EXPECT_THROW(s.Seek(max, TSeekOrigin::soEnd), EStreamError);
    EXPECT_EQ(s.Position(), max);                     // a rejected seek leaves the position alone
    EXPECT_THROW(s.WriteBuffer(buf, 2), EWriteError); // no room left in the address range
    EXPECT_EQ(s.Size(), 2);
}

TEST(Exception, MessagesFillTheirPlaceholdersInOrder)
{
    // Arguments are texts, also for %d, and are used up from left to right.
    EXPECT_EQ(FormatStr("%s: The specified range (%d, %d) is invalid", {"T", "1", "0"}),
              "T: The specified range (1, 0) is invalid");
    EXPECT_EQ(FormatStr("%s and %s", {"%s", "x"}), "%s and x"); // arguments are not templates
    // A doubled percent sign becomes one, and a placeholder without an argument becomes empty
    // text.
    EXPECT_EQ(FormatStr("100%% %s", {}), "100% ");
    EXPECT_EQ(InvalidValueMessage("T", "a\"b"), "T: invalid value \"a\"b\"");
    try {
        // Thrown as the range error and caught as EParameterError, so callers can handle parameter
        // errors through the base type.
        throw EParamRangeError("x");
    } catch (const EParameterError &e) {
        EXPECT_STREQ(e.what(), "x");
    }
}

} // namespace
