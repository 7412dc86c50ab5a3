/*
 * Holds a 64-bit integer with a range and converts it between display text, save text, remote text
 * and a binary image. The setters for these forms parse their input and hand the result to
 * SetValue, which checks the range before storing, so rejected input leaves the old value in
 * place. FFormat picks decimal, hex or binary for the text forms, and GetDigits derives the width
 * from the range. Save text also carries FOrigin and an optional byte swap, which reading undoes
 * in reverse order.
 */
#include "framework/ParamConv.h"
#include "framework/ParamKinds.h"

#include "port/numfmt.h"

#include <bit>

namespace framework
{

namespace
{

// Two's-complement arithmetic without signed overflow.
std::int64_t wrapAdd(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

std::int64_t wrapSub(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

std::string removeAll(std::string text, const std::string &part)
{
    // An empty part is found at every position and erases nothing, so the loop below would never
    // end.
    if (part.empty())
        return text;
    for (auto p = text.find(part); p != std::string::npos; p = text.find(part, p))
        text.erase(p, part.size());
    return text;
}

// Counts the characters needed to show a range bound. With a one-character separator, -1234567 has
// 7 digits, 1 sign and (7 - 1) / 3 = 2 separators, so 10.
int decimalWidth(std::int64_t bound, bool include_separator)
{
    // Negating in unsigned arithmetic also gives the right magnitude for the smallest int64, whose
    // signed negation would overflow.
    std::uint64_t magnitude =
        bound < 0 ? ~static_cast<std::uint64_t>(bound) + 1 : static_cast<std::uint64_t>(bound);
    int digits = static_cast<int>(std::to_string(magnitude).size());
    int width = digits + (bound < 0 ? 1 : 0);
    if (include_separator)
        width += static_cast<int>(port::numberFormat().thousands_separator.size()) * ((digits - 1) / 3);
    return width;
}

bool isValidFormat(TIntParamFormat format)
{
    return format == fpDecimal || format == fpHex || format == fpBin;
}

} // namespace

TIntParameter::TIntParameter(std::uint16_t id, std::string title, std::int64_t default_value,
                             std::int64_t min_value, std::int64_t max_value, TIntParamFormat format, int size,
                             TParamFlags flags)
    : TParameter(id, std::move(title), flags), FValue(default_value), FMinValue(min_value),
      FMaxValue(max_value), FDefaultValue(default_value), FBinSize(size), FFormat(format)
{
}

void TIntParameter::SetValue(std::int64_t value)
{
    // The check comes before the assignment, so a throw leaves FValue unchanged. Both bounds are
    // allowed values.
    if (value < FMinValue || value > FMaxValue)
        throw EParamRangeError(OutOfRangeMessage(Title(), ToDisplayValue(value)));
    FValue = value;
}

// Pulls the current value to the nearest new bound instead of rejecting the range: a value of 50
// becomes 10 under 0 to 10. Reversed bounds throw before anything changes. FDefaultValue is not
// adjusted.
void TIntParameter::SetRange(std::int64_t min_value, std::int64_t max_value)
{
    if (max_value < min_value)
        throw EParamRangeError(
            InvalidRangeMessage(Title(), std::to_string(min_value), std::to_string(max_value)));
    if (FValue < min_value)
        FValue = min_value;
    else if (FValue > max_value)
        FValue = max_value;
    FMinValue = min_value;
    FMaxValue = max_value;
}

// Decimal takes the wider of the two bounds, since a negative minimum may need more room than the
// maximum. Hex and binary go by the maximum alone.
int TIntParameter::GetDigits(bool include_separator) const
{
    switch (FFormat) {
    case fpDecimal:
        return std::max(decimalWidth(FMinValue, include_separator),
                        decimalWidth(FMaxValue, include_separator));
    case fpHex:
        return static_cast<int>(IntToHex(FMaxValue, 1).size());
    case fpBin:
        // Counts the bits up to the highest one set: 255 has 56 leading zeros, giving 8. A maximum
        // of 0 has 64, so max() keeps one digit.
        return std::max(1, 64 - std::countl_zero(static_cast<std::uint64_t>(FMaxValue)));
    }
    return 0;
}

std::string TIntParameter::ToDisplayValue(std::int64_t value) const
{
    return ToDisplayValue(value, FFormat, GetDigits(false));
}

std::string TIntParameter::ToDisplayValue(std::int64_t value, TIntParamFormat format, int digits)
{
    switch (format) {
    case fpDecimal:
        return port::formatInteger(value, port::numberFormat().thousands_separator);
    case fpHex:
        return IntToHex(value, digits);
    case fpBin:
        return IntToBinMin(value, digits);
    }
    return {};
}

std::int64_t TIntParameter::FromDisplayValue(const std::string &str, TIntParamFormat format)
{
    switch (format) {
    case fpDecimal:
        // Separators are stripped first because ToDisplayValue puts them in, so displayed text can
        // be entered again.
        return StrToInt64(removeAll(str, port::numberFormat().thousands_separator));
    case fpHex:
        return HexToInt64(str);
    case fpBin:
        return BinToInt(str);
    }
    return 0;
}

std::int64_t TIntParameter::FromDisplayValue(const std::string &str) const
{
    try {
        return FromDisplayValue(str, FFormat);
    } catch (const EConvertError &) {
        // Replaces the bare conversion error with one that names the parameter and the text as it
        // was entered.
        throw EParamConvertError(InvalidValueMessage(Title(), str));
    }
}

bool TIntParameter::IsValidChar(char c) const
{
    return IsValidChar(c, FFormat, FMinValue < 0);
}

// Judges one character without its position, so a minus passes anywhere in decimal text when
// negatives are allowed.
bool TIntParameter::IsValidChar(char c, TIntParamFormat format, bool allow_negative)
{
    bool digit = c >= '0' && c <= '9';
    switch (format) {
    case fpDecimal:
        return digit || (allow_negative && c == '-');
    case fpHex:
        return digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    case fpBin:
        return c == '0' || c == '1';
    }
    return digit;
}

// Reverses all eight bytes whatever FBinSize is, so 1 becomes 0x0100000000000000. Applying it
// twice restores the value, which lets saving and loading share it.
std::int64_t TIntParameter::SwappedValue(std::int64_t value)
{
    return static_cast<std::int64_t>(__builtin_bswap64(static_cast<std::uint64_t>(value)));
}

std::string TIntParameter::GetDisplayValue() const
{
    return ToDisplayValue(FValue);
}

void TIntParameter::SetDisplayValue(const std::string &val)
{
    SetValue(FromDisplayValue(val));
}

std::string TIntParameter::GetSaveValue() const
{
    // The swap comes before the origin is added, and SetSaveValue must undo them in the opposite
    // order. With origin 1 and no swap, 5 is saved as 6.
    std::int64_t s = wrapAdd(FAsBinary ? SwappedValue(FValue) : FValue, FOrigin);
    int digits = GetDigits(false);
    switch (FFormat) {
    case fpDecimal:
        return std::to_string(s);
    case fpHex:
        return "0x" + IntToHex(s, digits);
    case fpBin:
        // Enough digits for the whole value: an origin or the byte swap may
        // carry it beyond the width of the range.
        return "0b" + IntToBinMin(s, digits);
    }
    return {};
}

void TIntParameter::SetSaveValue(const std::string &val)
{
    // With an unknown format no case below would run, and the initial zero would be stored as if
    // it had been read.
    if (!isValidFormat(FFormat))
        return;
    std::int64_t s = 0;
    try {
        std::string t = val;
        switch (FFormat) {
        case fpDecimal:
            s = StrToInt64(t);
            break;
        case fpHex: {
            auto p = t.find("0x");
            // Both prefixes are reduced to "$", which is then cut off, so "0x1F", "$1F" and "1F"
            // all reach HexToInt64 as "1F".
            if (p != std::string::npos)
                t.replace(p, 2, "$");
            s = HexToInt64(!t.empty() && t.front() == '$' ? std::string_view(t).substr(1)
                                                          : std::string_view(t));
            break;
        }
        case fpBin: {
            auto p = t.find("0b");
            if (p != std::string::npos)
                t.erase(p, 2);
            s = BinToInt(t);
            break;
        }
        }
    } catch (const EConvertError &) {
        throw EParamConvertError(InvalidValueMessage(Title(), val));
    }
    std::int64_t v = wrapSub(s, FOrigin);
    if (FAsBinary)
        v = SwappedValue(v);
    // Outside the try block, so a value out of range is reported as a range error and not as a
    // conversion error.
    SetValue(v);
}

std::string TIntParameter::GetRemoteValue() const
{
    switch (FFormat) {
    case fpDecimal:
        return std::to_string(FValue);
    case fpHex:
        return IntToParamStr(1, GetDigits(false), FValue);
    case fpBin:
        return IntToParamStr(2, GetDigits(false), FValue);
    }
    return {};
}

void TIntParameter::SetRemoteValue(const std::string &val)
{
    SetValue(StrToIntParam(val));
}

void TIntParameter::WriteBinary(TStream &stream) const
{
    WriteNetValue(stream, static_cast<std::uint64_t>(FValue), FBinSize);
}

void TIntParameter::ReadBinary(TStream &stream)
{
    std::uint64_t u = ReadNetValue(stream, FBinSize);
    // A range with negative values was written in two's complement: widen
    // the sign of a shorter image so that it reads back as written.
    if (FMinValue < 0 && FBinSize > 0 && FBinSize < 8) {
        // The size test above keeps the shifts valid: shifting a 64-bit value by 64 is undefined.
        // For size 2, 0xFFFE has bit 15 set, gets its upper 48 bits filled with ones and reads
        // back as -2.
        const unsigned bits = 8u * static_cast<unsigned>(FBinSize);
        if ((u >> (bits - 1)) & 1)
            u |= ~std::uint64_t{0} << bits;
    }
    SetValue(static_cast<std::int64_t>(u));
}

std::unique_ptr<TParameter> TIntParameter::Clone() const
{
    return std::unique_ptr<TParameter>(new TIntParameter(*this));
}

} // namespace framework
