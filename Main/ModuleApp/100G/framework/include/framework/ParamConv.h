// Byte order of module data, text conversions of integers and byte strings,
// keyword matching, and the parsers and formatters of remote arguments and
// replies.
//
// Remote texts never depend on the process's number format: reals are read
// and written with '.' and without thousands separators.
#pragma once

#include "framework/ParamErrors.h"
#include "framework/Stream.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace framework
{

// ---- byte order -----------------------------------------------------------
// Module data is big-endian unless the link is configured to pass values in
// the PC's own (little-endian) order. The application object sets the switch
// once when it is created; it is true (big-endian link) until then.
bool NeedSwap();
void SetNeedSwap(bool need_swap);

// Module <-> host order: a swap when NeedSwap(), else unchanged. The same
// operation serves both directions.
std::uint16_t NetToHostWord(std::uint16_t value);
std::uint32_t NetToHostLong(std::uint32_t value);
std::int64_t NetToHostInt64(std::int64_t value);
std::uint16_t HostToNetWord(std::uint16_t value);
std::uint32_t HostToNetLong(std::uint32_t value);
std::int64_t HostToNetInt64(std::int64_t value);

// The low `size` bytes of `value`: most significant first when NeedSwap(),
// else least significant first. Sizes above 8 add zero bytes on the
// significant side; sizes of 0 or less write nothing.
void WriteNetValue(TStream &stream, std::uint64_t value, int size);
// `size` bytes in the same order as an unsigned value (upper bytes zero);
// bytes beyond the eighth significant one are read and dropped.
std::uint64_t ReadNetValue(TStream &stream, int size);
// A double as its 8 IEEE 754 bytes, reversed when NeedSwap().
void WriteNetDouble(TStream &stream, double value);
double ReadNetDouble(TStream &stream);

// ---- integer and byte texts -----------------------------------------------
// Exactly `digits` characters "0"/"1": the low `digits` bits, most
// significant first (higher bits are dropped). 0 or fewer digits give "".
std::string IntToBin(std::int64_t value, int digits);
// At least `digits` binary digits, more when the value needs them (a
// negative value takes all 64).
std::string IntToBinMin(std::int64_t value, int digits);
// Blanks are skipped; each "0"/"1" shifts in one bit; beyond 64 digits only
// the last 64 count; "" gives 0. Other characters raise EConvertError
// "\"<text>\" is not a binary number".
std::int64_t BinToInt(std::string_view text);
// Upper-case hexadecimal, at least `digits` digits (a negative value shows
// its 16 two's-complement digits).
std::string IntToHex(std::int64_t value, int digits);
// A signed decimal 64-bit integer: an optional sign and digits, nothing
// else; EConvertError "'<text>' is not a valid integer value" otherwise or on
// overflow.
std::int64_t StrToInt64(std::string_view text);
// Hexadecimal digits (either case) of at most 64 bits, read as the 64-bit
// two's-complement value; EConvertError "'$<text>' is not a valid integer
// value" otherwise.
std::int64_t HexToInt64(std::string_view text);

// Each byte as two upper-case hexadecimal digits, `separator` between bytes.
std::string BytesToHex(std::span<const std::uint8_t> bytes, std::string_view separator);
// Reads exactly bytes.size() bytes of hexadecimal pairs, `separator`
// optional between pairs; the bytes are zeroed first and hold what was read
// so far even when the result is false. A single character left over at the
// end is ignored; a pair beyond the last byte or a non-hexadecimal character
// makes the result false.
bool HexToBytes(std::string_view text, std::span<std::uint8_t> bytes, std::string_view separator);

// ---- keywords ---------------------------------------------------------------
// Only the characters "A" to "Z" and "0" to "9", in order ("VARiable1" ->
// "VAR1").
std::string ShortKeyword(std::string_view text);
// `text` equals `keyword` or its short form, ignoring letter case.
bool MatchMnemonic(std::string_view keyword, std::string_view text);
// ASCII letter case folded.
std::string UpperCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);

// ---- remote arguments and replies -------------------------------------------
// "#H<hex>", "#B<binary>" (either case, at least 3 characters), else a
// decimal 64-bit integer. "#" with another letter raises EConvertError
// "\"<text>\" is not a number".
std::int64_t StrToIntParam(std::string_view text);
// format 1: "#H" + hexadecimal of at least `digits` digits; format 2: "#B" +
// binary of at least `digits` digits; otherwise decimal.
std::string IntToParamStr(int format, int digits, std::int64_t value);
// A floating-point number with '.' as the decimal point; EConvertError
// "'<text>' is not a valid floating point value" otherwise.
double StrToRealParam(std::string_view text);
// mode 0: fixed with `decimals` decimals; mode 1: "1.234E+3" style with
// `decimals` decimals; otherwise the shortest general form.
std::string RealToParamStr(int mode, int decimals, double value);
// "ON"/"1" -> true, "OFF"/"0" -> false, ignoring case; EConvertError
// "\"<text>\" is not a valid boolean parameter" otherwise.
bool StrToBoolParam(std::string_view text);
std::string BoolToParamStr(bool value);
// "#H" data into buffer[start...]; returns the number of bytes stored.
// Errors: EConvertError "Not a valid hexadecimal data" (no "#H"),
// EConvertError "Invalid hexadecimal letter", EParamConvertError "Too large
// hexadecimal data" (no room left), EParamConvertError "Extra letter in a
// hexadecimal string" (an odd digit at the end).
int HexParamToBytes(std::string_view text, std::span<std::uint8_t> buffer, std::size_t start);
// "#H" + two digits for each of `count` bytes from buffer[start]; only bytes
// inside the buffer are used.
std::string BytesToHexParam(std::span<const std::uint8_t> buffer, std::size_t count, std::size_t start);
// Every double quote doubled, the whole enclosed in double quotes.
std::string QuoteParamStr(std::string_view text);
// The reverse for a text of at least 2 characters that begins and ends with
// a double quote; any other text is returned unchanged.
std::string UnquoteParamStr(std::string_view text);

// A part of `length` items from `offset` within `size` items: offset >= 0,
// length >= 1 and offset + length <= size, decided for any 64-bit values
// without a sum that could overflow (a controller's numbers may be huge).
bool PartWithin(std::int64_t offset, std::int64_t length, std::int64_t size);

// Exactly `n` arguments, else EParamCountError "Invalid parameter count".
void CheckParamCount(std::size_t count, int n);
// min <= count <= max: returns the count; else EParamCountError.
int CheckParamCount(std::size_t count, int min, int max);
template <class Params>
requires requires(const Params &p)
{
    p.size();
}
void CheckParamCount(const Params &params, int n)
{
    CheckParamCount(static_cast<std::size_t>(params.size()), n);
}
template <class Params>
requires requires(const Params &p)
{
    p.size();
}
int CheckParamCount(const Params &params, int min, int max)
{
    return CheckParamCount(static_cast<std::size_t>(params.size()), min, max);
}

} // namespace framework
