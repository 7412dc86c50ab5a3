/*
 * Writes integers and doubles as text with chosen separators, and reads decimal text back into a
 * double. std::to_chars and std::from_chars do the conversion, so the C locale has no influence;
 * signs, grouping, decimal separators and exponents are put in by hand around their digits.
 * Infinities and NaN are turned away at the start of each double formatter, so the digit code sees
 * only finite values. The formatting functions here take their separators as arguments and do not
 * read the shared NumberFormat.
 */
#include "port/numfmt.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace port
{

namespace
{

NumberFormat &currentFormat()
{
    static NumberFormat format;
    return format;
}

// "1234567" -> "1,234,567" (digits only, no sign).
std::string groupDigits(std::string_view digits, std::string_view separator)
{
    if (separator.empty() || digits.size() <= 3)
        return std::string(digits);
    std::string out;
    // The first group takes what is left over from groups of three: seven digits split 1+3+3. With
    // six the remainder is 0, which is raised to 3 so that no separator comes first.
    std::size_t first = digits.size() % 3;
    if (first == 0)
        first = 3;
    out.append(digits.substr(0, first));
    for (std::size_t i = first; i < digits.size(); i += 3) {
        out.append(separator);
        out.append(digits.substr(i, 3));
    }
    return out;
}

std::string nonFinite(double value)
{
    if (std::isnan(value))
        return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// Scientific digits of a finite, non-zero |value|: `precision` + 1 significant
// digits (no point) and the decimal exponent of the first one.
void scientificDigits(double value, int precision, std::string &digits, int &exponent)
{
    // Callers ask for a precision of 18 at most, which needs 25 characters: one digit, the point,
    // 18 digits and an exponent such as "e-308".
    char buf[64];
    auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, precision);
    std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    std::size_t e = text.find('e');
    digits.clear();
    // With precision 4, 1234.5 is written as "1.2345e+03"; dropping the point leaves "12345", and
    // the exponent read below is 3.
    for (char c : text.substr(0, e))
        if (c != '.')
            digits.push_back(c);
    exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
}

} // namespace

// The reference is to the shared object, so a later setNumberFormat shows through it. Copy it to
// keep the present settings.
const NumberFormat &numberFormat()
{
    return currentFormat();
}

void setNumberFormat(const NumberFormat &format)
{
    currentFormat() = format;
}

std::string formatInteger(std::int64_t value, std::string_view thousands_separator)
{
    // The magnitude as unsigned so that the lowest value has one too.
    std::uint64_t magnitude =
        value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude);
    std::string out = value < 0 ? "-" : "";
    out += groupDigits(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)), thousands_separator);
    return out;
}

std::string formatFixed(double value, int decimals, char decimal_separator,
                        std::string_view thousands_separator)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    decimals = std::clamp(decimals, 0, 18);
    // The largest double has 309 digits before the point; with a sign, the point and 18 decimals
    // that makes 329 characters.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    // The sign comes off before grouping, which counts digits only. It follows the text, not the
    // rounded value: -0.001 with two decimals gives "-0.00".
    bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    std::size_t point = text.find('.');
    std::string out = negative ? "-" : "";
    out += groupDigits(text.substr(0, point), thousands_separator);
    if (point != std::string_view::npos) {
        out.push_back(decimal_separator);
        out.append(text.substr(point + 1));
    }
    return out;
}

std::string formatExponent(double value, int decimals, char decimal_separator)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    decimals = std::clamp(decimals, 0, 18);
    std::string digits;
    int exponent = 0;
    // Zero has no leading significant digit, so its digits are filled in directly: two decimals
    // give "0.00E+0".
    if (value == 0) {
        digits.assign(static_cast<std::size_t>(decimals) + 1, '0');
    } else {
        scientificDigits(value, decimals, digits, exponent);
    }
    std::string out = value < 0 ? "-" : "";
    out.push_back(digits[0]);
    if (decimals > 0) {
        out.push_back(decimal_separator);
        out.append(digits, 1, std::string::npos);
    }
    // The exponent always carries a sign and is not padded: 12345.678 with two decimals gives
    // "1.23E+4".
    out += exponent < 0 ? "E-" : "E+";
    out += std::to_string(std::abs(exponent));
    return out;
}

std::string formatGeneral(double value, char decimal_separator)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    if (value == 0)
        return "0";
    std::string digits;
    int exponent = 0;
    // Precision 14 means 15 significant digits. The zeros at the end are trimmed next, so 0.1 is
    // left with the single digit "1" and exponent -1.
    scientificDigits(value, 14, digits, exponent);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out = value < 0 ? "-" : "";
    const int count = static_cast<int>(digits.size());
    // The exponent is that of the rounded digits, so 999999999999999.9 rounds up to exponent 15
    // and is written as "1E15", not in positional form.
    if (exponent < 15 && std::fabs(value) >= 0.00001) {
        if (exponent >= 0) {
            // `count` digits are set against the exponent + 1 places before the separator. 1200
            // has "12" and exponent 3, so two zeros are added; 12.5 has "125" and exponent 1, so
            // the separator goes after two digits.
            if (count <= exponent + 1) {
                out += digits;
                out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
            } else {
                out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
                out.push_back(decimal_separator);
                out.append(digits, static_cast<std::size_t>(exponent + 1), std::string::npos);
            }
        } else {
            out.push_back('0');
            out.push_back(decimal_separator);
            // 0.00012 has digits "12" and exponent -4, which puts three zeros after the separator.
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        }
        return out;
    }
    out.push_back(digits[0]);
    if (count > 1) {
        out.push_back(decimal_separator);
        out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    out += std::to_string(exponent);
    return out;
}

// Copies the text into `normal`, the form from_chars reads: '.' as the point and no leading '+'.
// Only spaces at the two ends are skipped; whatever else is left over, a thousands separator
// included, makes the result empty.
std::optional<double> parseFloat(std::string_view text, char decimal_separator)
{
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    std::size_t end = n;
    while (end > i && text[end - 1] == ' ')
        --end;
    std::string normal;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            normal.push_back('-');
        ++i;
    }
    int digits = 0;
    while (i < end && isDigit(text[i])) {
        normal.push_back(text[i++]);
        ++digits;
    }
    if (i < end && text[i] == decimal_separator) {
        normal.push_back('.');
        ++i;
        while (i < end && isDigit(text[i])) {
            normal.push_back(text[i++]);
            ++digits;
        }
    }
    // Digits on one side of the separator are enough: "5." and ".5" pass, a lone separator or sign
    // does not.
    if (digits == 0)
        return std::nullopt;
    if (i < end && (text[i] == 'E' || text[i] == 'e')) {
        normal.push_back('e');
        ++i;
        // Unlike a leading '+', one in the exponent is accepted by from_chars and may stay.
        if (i < end && (text[i] == '+' || text[i] == '-'))
            normal.push_back(text[i++]);
        int exp_digits = 0;
        while (i < end && isDigit(text[i])) {
            normal.push_back(text[i++]);
            ++exp_digits;
        }
        if (exp_digits == 0)
            return std::nullopt;
    }
    if (i != end)
        return std::nullopt;
    double value = 0;
    auto res = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    // A number too large for a double, such as "1e999", is refused here rather than returned as
    // infinity.
    if (res.ec != std::errc() || res.ptr != normal.data() + normal.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace port
