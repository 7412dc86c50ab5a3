/*
 * Implements a floating-point parameter with a range and a fixed number of decimals. Input as
 * display text, remote text or binary is first converted and then passes through SetValue, where
 * the range is enforced. Display text follows the separators of port::numberFormat, while remote
 * text uses a point and no grouping.
 */
#include "framework/ParamConv.h"
#include "framework/ParamKinds.h"

#include "port/numfmt.h"

#include <cmath>

namespace framework
{

namespace
{

// Counts the characters before the decimal point, sign included. For -1234.5 with a one-character
// separator, 1234 has 4 digits, the sign adds 1 and (4 - 1) / 3 adds one separator, which makes 6.
// Bounds below 1 in size and infinite ones count as one digit.
int integralWidth(double bound, bool include_separator)
{
    double magnitude = std::trunc(std::fabs(bound));
    int digits = 1;
    if (std::isfinite(magnitude) && magnitude >= 1)
        digits = static_cast<int>(port::formatFixed(magnitude, 0, '.').size());
    int width = digits + (bound < 0 ? 1 : 0);
    if (include_separator)
        width += static_cast<int>(port::numberFormat().thousands_separator.size()) * ((digits - 1) / 3);
    return width;
}

} // namespace

// The step is one unit of the last decimal: precision 2 gives 0.01. The default is stored without
// a range check.
TRealParameter::TRealParameter(std::uint16_t id, std::string title, double default_value, double min_value,
                               double max_value, int precision, TParamFlags flags)
    : TParameter(id, std::move(title), flags), FValue(default_value), FMinValue(min_value),
      FMaxValue(max_value), FDefaultValue(default_value), FStepValue(std::pow(10.0, -precision)),
      FPrecision(precision)
{
}

void TRealParameter::SetValue(double value)
{
    // The negated comparison also refuses NaN, for which every ordered comparison is false.
    if (!(value >= FMinValue) || value > FMaxValue)
        throw EParamRangeError(OutOfRangeMessage(Title(), ToDisplayValue(value)));
    FValue = value;
}

void TRealParameter::SetRange(double min_value, double max_value)
{
    if (!(min_value <= max_value))
        throw EParamRangeError(InvalidRangeMessage(Title(), RealToParamStr(0, FPrecision, min_value),
                                                   RealToParamStr(0, FPrecision, max_value)));
    // Pulls the current value into the new range instead of failing: 15 becomes 10 when the range
    // is set to 0 to 10. An invalid range has thrown by now, with nothing changed.
    if (!(FValue >= min_value))
        FValue = min_value;
    else if (FValue > max_value)
        FValue = max_value;
    FMinValue = min_value;
    FMaxValue = max_value;
}

int TRealParameter::GetDigits(bool include_separator) const
{
    // Either bound can be the wider one: -100 takes 4 characters, 50 takes 2.
    int width =
        std::max(integralWidth(FMinValue, include_separator), integralWidth(FMaxValue, include_separator));
    // The extra 1 is for the decimal separator.
    if (FPrecision >= 1)
        width += FPrecision + 1;
    return width;
}

std::string TRealParameter::ToDisplayValue(double value) const
{
    return ToDisplayValue(value, FPrecision);
}

std::string TRealParameter::ToDisplayValue(double value, int precision)
{
    const auto &format = port::numberFormat();
    return port::formatFixed(value, precision, format.decimal_separator, format.thousands_separator);
}

double TRealParameter::FromDisplayValue(const std::string &str, int)
{
    const auto &format = port::numberFormat();
    std::string text = str;
    // An empty separator would be found at the same place again and again, and the loop would
    // never end.
    if (!format.thousands_separator.empty())
        for (auto p = text.find(format.thousands_separator); p != std::string::npos;
             p = text.find(format.thousands_separator, p))
            text.erase(p, format.thousands_separator.size());
    auto v = port::parseFloat(text, format.decimal_separator);
    if (!v)
        throw EConvertError("'" + str + "' is not a valid floating point value");
    return *v;
}

// Turns the plain conversion error into one that names the parameter by its title.
double TRealParameter::FromDisplayValue(const std::string &str) const
{
    try {
        return FromDisplayValue(str, FPrecision);
    } catch (const EConvertError &) {
        throw EParamConvertError(InvalidValueMessage(Title(), str));
    }
}

bool TRealParameter::IsValidChar(char c) const
{
    return IsValidChar(c, FMinValue < 0);
}

// Looks at one character at a time, so a text of accepted characters, such as 1-2, can still fail
// to convert.
bool TRealParameter::IsValidChar(char c, bool allow_negative)
{
    return c == '.' || (c >= '0' && c <= '9') || (allow_negative && c == '-');
}

std::string TRealParameter::GetDisplayValue() const
{
    return ToDisplayValue(FValue);
}

void TRealParameter::SetDisplayValue(const std::string &val)
{
    SetValue(FromDisplayValue(val));
}

std::string TRealParameter::GetRemoteValue() const
{
    return RealToParamStr(0, FPrecision, FValue);
}

void TRealParameter::SetRemoteValue(const std::string &val)
{
    SetValue(StrToRealParam(val));
}

void TRealParameter::WriteBinary(TStream &stream) const
{
    WriteNetDouble(stream, FValue);
}

// A value outside the range throws when its eight bytes have already been taken from the stream;
// the old value stays.
void TRealParameter::ReadBinary(TStream &stream)
{
    SetValue(ReadNetDouble(stream));
}

std::unique_ptr<TParameter> TRealParameter::Clone() const
{
    return std::unique_ptr<TParameter>(new TRealParameter(*this));
}

} // namespace framework
