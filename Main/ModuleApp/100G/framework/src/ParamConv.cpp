/*
 * Converts parameter values between their native form and two outside forms: binary fields in a
 * stream and text in commands and replies. The binary side goes through one byte-order switch that
 * readers and writers share. The text side handles decimal, #H and #B integers, reals, booleans,
 * hex data and quoted strings, and reports bad text by throwing, except for HexToBytes, which
 * returns false. The higher-level parameter functions choose a format and leave the digits to the
 * plain converters.
 */
#include "framework/ParamConv.h"

#include "QvText.h"
#include "port/numfmt.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace framework
{

static_assert(std::endian::native == std::endian::little, "module byte order assumes a little-endian host");

namespace
{

// One switch for the whole process. Data written under one setting must be read back under the
// same one, or multi-byte values come out reversed.
bool g_need_swap = true;

std::uint64_t swap64(std::uint64_t v)
{
    return __builtin_bswap64(v);
}

using qvtext::HexDigit;
using qvtext::UpperAscii;

std::string quoted(std::string_view text)
{
    std::string s = "\"";
    s.append(text);
    s.push_back('"');
    return s;
}

} // namespace

bool NeedSwap()
{
    return g_need_swap;
}

void SetNeedSwap(bool need_swap)
{
    g_need_swap = need_swap;
}

std::uint16_t NetToHostWord(std::uint16_t value)
{
    return g_need_swap ? __builtin_bswap16(value) : value;
}

std::uint32_t NetToHostLong(std::uint32_t value)
{
    return g_need_swap ? __builtin_bswap32(value) : value;
}

std::int64_t NetToHostInt64(std::int64_t value)
{
    return g_need_swap ? static_cast<std::int64_t>(swap64(static_cast<std::uint64_t>(value))) : value;
}

// Reversing bytes is its own inverse, so the same function serves both directions.
std::uint16_t HostToNetWord(std::uint16_t value)
{
    return NetToHostWord(value);
}

std::uint32_t HostToNetLong(std::uint32_t value)
{
    return NetToHostLong(value);
}

std::int64_t HostToNetInt64(std::int64_t value)
{
    return NetToHostInt64(value);
}

// Writes exactly size bytes: a smaller size drops the high bytes, a larger one pads with zeros.
// Value 0x1234 with size 2 and swapping on puts 0x34 in out[1] and 0x12 in out[0], so the stream
// gets 12 34.
void WriteNetValue(TStream &stream, std::uint64_t value, int size)
{
    if (size <= 0)
        return;
    std::uint8_t bytes[64] = {};
    std::size_t n = static_cast<std::size_t>(size);
    std::vector<std::uint8_t> big;
    std::uint8_t *out = bytes;
    if (n > sizeof bytes) {
        big.assign(n, 0);
        out = big.data();
    }
    // Byte i counted from the least significant one.
    for (std::size_t i = 0; i < n; ++i) {
        // Shifting a 64-bit value by 64 or more is undefined, hence the zero for bytes past the
        // eighth.
        std::uint8_t b = i < 8 ? static_cast<std::uint8_t>(value >> (8 * i)) : 0;
        out[g_need_swap ? n - 1 - i : i] = b;
    }
    stream.WriteBuffer(out, n);
}

// Takes all size bytes from the stream even though just the eight least significant count, so the
// next field starts in the right place. The result is not sign-extended: two bytes FF FF give
// 65535.
std::uint64_t ReadNetValue(TStream &stream, int size)
{
    if (size <= 0)
        return 0;
    std::size_t n = static_cast<std::size_t>(size);
    std::vector<std::uint8_t> bytes(n);
    stream.ReadBuffer(bytes.data(), n);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < n && i < 8; ++i) {
        std::uint8_t b = bytes[g_need_swap ? n - 1 - i : i];
        value |= static_cast<std::uint64_t>(b) << (8 * i);
    }
    return value;
}

void WriteNetDouble(TStream &stream, double value)
{
    WriteNetValue(stream, std::bit_cast<std::uint64_t>(value), 8);
}

double ReadNetDouble(TStream &stream)
{
    return std::bit_cast<double>(ReadNetValue(stream, 8));
}

std::string IntToBin(std::int64_t value, int digits)
{
    std::string s;
    if (digits <= 0)
        return s;
    s.reserve(static_cast<std::size_t>(digits));
    auto u = static_cast<std::uint64_t>(value);
    // Gives exactly the requested number of digits and drops higher bits: value 5 with 2 digits
    // gives 01. Positions from 64 up are zeros, as the shift is not defined there.
    for (int i = digits - 1; i >= 0; --i)
        s.push_back(i < 64 && ((u >> i) & 1) ? '1' : '0');
    return s;
}

std::string IntToBinMin(std::int64_t value, int digits)
{
    // Value 5 has 61 leading zero bits, so it needs 3 digits and is never cut. The 1 makes zero
    // print as one digit; a negative value needs all 64.
    int needed = 64 - std::countl_zero(static_cast<std::uint64_t>(value));
    return IntToBin(value, std::max({digits, needed, 1}));
}

std::int64_t BinToInt(std::string_view text)
{
    std::uint64_t v = 0;
    for (char c : text) {
        // Blanks may group the digits: 10 01 gives 9.
        if (c == ' ')
            continue;
        if (c != '0' && c != '1')
            throw EConvertError(quoted(text) + " is not a binary number");
        v = (v << 1) | static_cast<std::uint64_t>(c - '0');
    }
    return static_cast<std::int64_t>(v);
}

std::string IntToHex(std::int64_t value, int digits)
{
    static const char hex[] = "0123456789ABCDEF";
    auto u = static_cast<std::uint64_t>(value);
    std::string s;
    // The body runs once even for zero, which gives the digit 0. The unsigned shift brings in
    // zeros, so a negative value ends after 16 digits.
    do {
        s.insert(s.begin(), hex[u & 15]);
        u >>= 4;
    } while (u != 0);
    if (static_cast<int>(s.size()) < digits)
        s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
    return s;
}

std::int64_t StrToInt64(std::string_view text)
{
    auto fail = [&]() -> std::int64_t {
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    };
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        return fail();
    std::uint64_t magnitude = 0;
    // The negative side reaches one further than the positive one, so the limit depends on the
    // sign.
    const std::uint64_t limit = negative ? (std::uint64_t{1} << 63) : (std::uint64_t{1} << 63) - 1;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return fail();
        std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so the product cannot overflow. For a positive number at
        // 922337203685477580, a next digit 7 gives exactly that bound and passes, while 8 gives a
        // bound one lower and fails.
        if (magnitude > (limit - d) / 10)
            return fail();
        magnitude = magnitude * 10 + d;
    }
    // Negates in unsigned arithmetic, because a magnitude of 2^63 has no positive signed
    // counterpart.
    return negative ? static_cast<std::int64_t>(~magnitude + 1) : static_cast<std::int64_t>(magnitude);
}

std::int64_t HexToInt64(std::string_view text)
{
    auto fail = [&]() -> std::int64_t {
        throw EConvertError("'$" + std::string(text) + "' is not a valid integer value");
    };
    if (text.empty())
        return fail();
    std::uint64_t v = 0;
    for (char c : text) {
        int d = HexDigit(c);
        // The top four bits must still be clear before the shift, or a digit would be lost.
        // Leading zeros therefore don't count towards the 16 digits, and sixteen F digits give -1.
        if (d < 0 || (v >> 60) != 0)
            return fail();
        v = (v << 4) | static_cast<std::uint64_t>(d);
    }
    return static_cast<std::int64_t>(v);
}

std::string BytesToHex(std::span<const std::uint8_t> bytes, std::string_view separator)
{
    std::string s;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0)
            s.append(separator);
        s += IntToHex(bytes[i], 2);
    }
    return s;
}

// Succeeds only if the text fills the whole span. The span is cleared first, and after a failure
// it may hold the bytes decoded so far.
bool HexToBytes(std::string_view text, std::span<std::uint8_t> bytes, std::string_view separator)
{
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    std::size_t pos = 0;
    std::size_t count = 0;
    while (text.size() - pos >= 2) {
        int hi = HexDigit(text[pos]);
        int lo = HexDigit(text[pos + 1]);
        if (hi < 0 || lo < 0 || count >= bytes.size())
            return false;
        bytes[count++] = static_cast<std::uint8_t>(hi * 16 + lo);
        pos += 2;
        // The separator is optional at each gap: with a dash as separator, 01-02 and 0102 both
        // fill two bytes.
        if (count < bytes.size() && !separator.empty() && text.substr(pos, separator.size()) == separator)
            pos += separator.size();
    }
    return count == bytes.size();
}

// Keeps capitals and digits, so the case of the keyword as written marks its short form: SENSe1
// becomes SENS1.
std::string ShortKeyword(std::string_view text)
{
    std::string s;
    for (char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            s.push_back(c);
    return s;
}

std::string UpperCase(std::string_view text)
{
    return qvtext::UpperCase(text);
}

bool SameText(std::string_view a, std::string_view b)
{
    return qvtext::EqualNoCase(a, b);
}

// Accepts the full keyword or its complete short form, nothing in between: for SENSe, SENS matches
// and SEN does not.
bool MatchMnemonic(std::string_view keyword, std::string_view text)
{
    return SameText(text, keyword) || SameText(text, ShortKeyword(keyword));
}

std::int64_t StrToIntParam(std::string_view text)
{
    // #H1F gives 31 and #B101 gives 5. A bare #H is too short for this branch and is refused by
    // the decimal conversion instead.
    if (text.size() >= 3 && text[0] == '#') {
        char kind = UpperAscii(text[1]);
        if (kind == 'B')
            return BinToInt(text.substr(2));
        if (kind == 'H')
            return HexToInt64(text.substr(2));
        throw EConvertError(quoted(text) + " is not a number");
    }
    return StrToInt64(text);
}

// An empty part is refused. With size 10 and offset 6, length 4 fits and length 5 does not.
bool PartWithin(std::int64_t offset, std::int64_t length, std::int64_t size)
{
    // offset <= size first: then size - offset cannot overflow.
    return offset >= 0 && length >= 1 && offset <= size && length <= size - offset;
}

// The digits are a minimum width and play no part in decimal output. Value 10 with 4 digits gives
// #H000A, #B1010 or 10.
std::string IntToParamStr(int format, int digits, std::int64_t value)
{
    switch (format) {
    case 1:
        return "#H" + IntToHex(value, digits);
    case 2:
        return "#B" + IntToBinMin(value, digits);
    default:
        return std::to_string(value);
    }
}

double StrToRealParam(std::string_view text)
{
    auto v = port::parseFloat(text, '.');
    if (!v)
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return *v;
}

std::string RealToParamStr(int mode, int decimals, double value)
{
    switch (mode) {
    case 0:
        return port::formatFixed(value, decimals, '.');
    case 1:
        return port::formatExponent(value, decimals, '.');
    default:
        return port::formatGeneral(value, '.');
    }
}

// Numbers other than 0 and 1 throw instead of counting as true.
bool StrToBoolParam(std::string_view text)
{
    if (SameText(text, "ON") || text == "1")
        return true;
    if (SameText(text, "OFF") || text == "0")
        return false;
    throw EConvertError(quoted(text) + " is not a valid boolean parameter");
}

std::string BoolToParamStr(bool value)
{
    return value ? "1" : "0";
}

// Returns the number of bytes stored from start on; #H alone gives 0. Bytes are stored as they are
// decoded, so those before an error stay in the buffer.
int HexParamToBytes(std::string_view text, std::span<std::uint8_t> buffer, std::size_t start)
{
    if (text.size() < 2 || text[0] != '#' || UpperAscii(text[1]) != 'H')
        throw EConvertError("Not a valid hexadecimal data");
    // A start past the end leaves no room instead of wrapping around. With 4 bytes and start 2,
    // the third byte of #H010203 throws.
    std::size_t room = start < buffer.size() ? buffer.size() - start : 0;
    std::size_t pos = 2;
    std::size_t count = 0;
    while (text.size() - pos >= 2) {
        int hi = HexDigit(text[pos]);
        int lo = HexDigit(text[pos + 1]);
        if (hi < 0 || lo < 0)
            throw EConvertError("Invalid hexadecimal letter");
        if (count >= room)
            throw EParamConvertError("Too large hexadecimal data");
        buffer[start + count++] = static_cast<std::uint8_t>(hi * 16 + lo);
        pos += 2;
    }
    if (pos != text.size())
        throw EParamConvertError("Extra letter in a hexadecimal string");
    return static_cast<int>(count);
}

// A count reaching past the buffer is cut at its end, without an error.
std::string BytesToHexParam(std::span<const std::uint8_t> buffer, std::size_t count, std::size_t start)
{
    std::string s = "#H";
    for (std::size_t i = 0; i < count && start + i < buffer.size(); ++i)
        s += IntToHex(buffer[start + i], 2);
    return s;
}

std::string QuoteParamStr(std::string_view text)
{
    // The manager's own string replies are quoted by the same rule.
    return qvtext::QuoteString(text);
}

std::string UnquoteParamStr(std::string_view text)
{
    // Text without quotes at both ends comes back unchanged. The length test stops a single quote
    // from counting as both.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return std::string(text);
    std::string_view inner = text.substr(1, text.size() - 2);
    std::string s;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        s.push_back(inner[i]);
        // A doubled quote inside stands for one, so the second is skipped.
        if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"')
            ++i;
    }
    return s;
}

void CheckParamCount(std::size_t count, int n)
{
    // Compares as signed numbers, so a negative n matches no count instead of turning into a huge
    // one.
    if (static_cast<long long>(count) != n)
        throw EParamCountError(std::string(SParamInvalidCount));
}

int CheckParamCount(std::size_t count, int min, int max)
{
    const auto c = static_cast<long long>(count);
    if (c < min || c > max)
        throw EParamCountError(std::string(SParamInvalidCount));
    return static_cast<int>(count);
}

} // namespace framework
