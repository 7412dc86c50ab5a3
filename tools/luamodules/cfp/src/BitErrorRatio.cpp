#include "NumberText.h"

#include "cfp/CfpModule.h"

#include <cmath>
#include <cstdio>

namespace cfp
{

namespace
{

// A 16-bit floating value: bits 9-0 times 2 to the power of bits 15-10. The
// largest (1023 x 2^63) is beyond a 64-bit integer but exact in a double.
double floatingWord(uint16_t word)
{
    return std::ldexp(static_cast<double>(word & 0x3FFu), word >> 10);
}

// The integer part of log10(value) for value >= 1, counted against exact
// powers of ten so that 1000 gives 3.
int wholeDecades(double value)
{
    int decades = 0;
    double power = 10.0;
    while (decades < 30 && value >= power) {
        ++decades;
        power *= 10.0;
    }
    return decades;
}

} // namespace

std::string FormatBitErrorRatio(uint16_t period, uint16_t count)
{
    if (period == 0xFFFF || count == 0xFFFF)
        return "Overflow";
    const double periodValue = floatingWord(period);
    const double countValue = floatingWord(count);
    if (periodValue == 0.0)
        return "--------";
    if (countValue == 0.0) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "0.00E-%02d", wholeDecades(periodValue));
        return buffer;
    }
    // Every quotient lies between 1e-22 and 1e22: two exponent digits.
    return text::Scientific(countValue / periodValue, 2);
}

} // namespace cfp
