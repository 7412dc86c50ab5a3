// The process's number format and the number texts built on it.
//
// Text is UTF-8 everywhere; there is no separate "system code page".
// Numbers follow one fixed format that does not depend on the machine's
// locale: '.' is the decimal separator and there is no thousands separator.
// The format is held here, in one place, so that every text shown to the
// operator agrees; setNumberFormat() replaces it for the whole process (tests
// use it to show grouped output).
//
// Every function here is locale-independent: it never reads the C or C++
// locale, whatever the process has set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace port
{

struct NumberFormat {
    char decimal_separator = '.';
    std::string thousands_separator; // empty: digits are not grouped
};

// The format in force (the fixed default until setNumberFormat is called).
const NumberFormat &numberFormat();
void setNumberFormat(const NumberFormat &format);

// Decimal text of a signed 64-bit value, its digits grouped by three with
// `thousands_separator` ("-1,234,567"); an empty separator groups nothing.
std::string formatInteger(std::int64_t value, std::string_view thousands_separator);

// Fixed notation with exactly `decimals` decimals (0 to 18; others are
// clamped), rounded to nearest; the integral digits grouped by three with
// `thousands_separator`. Infinite and NaN values give "INF", "-INF", "NAN".
std::string formatFixed(double value, int decimals, char decimal_separator,
                        std::string_view thousands_separator = {});

// Scientific notation with one integral digit, `decimals` decimals and an
// exponent that always carries its sign and has at least one digit:
// 1234 with 3 decimals is "1.234E+3"; 0.001234 is "1.234E-3".
std::string formatExponent(double value, int decimals, char decimal_separator);

// The shortest general form with at most 15 significant digits: fixed
// notation while the value has at most 15 integral digits and is at least
// 0.00001 in magnitude ("1.5", "1234", "0.0001"), else scientific with the
// exponent as a plain signed number ("1E20", "1.5E-6"). Zero is "0".
std::string formatGeneral(double value, char decimal_separator);

// Reads a floating-point number: optional blanks, an optional sign, digits
// with at most one `decimal_separator` (at least one digit in all), an
// optional exponent ("E" or "e", optional sign, digits), optional blanks.
// Anything else, infinities, NaN and values beyond the double range give
// nothing.
std::optional<double> parseFloat(std::string_view text, char decimal_separator);

} // namespace port
