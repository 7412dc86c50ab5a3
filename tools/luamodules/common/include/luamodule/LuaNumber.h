// Numbers that scripts hand to the Lua modules, made integers: truncated
// toward zero and held in range, so that a status of 1e20 or a NaN never
// reaches an undefined conversion.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace luamodule
{

// Truncated toward zero and saturated to the 32-bit range; NaN is 0.
inline int32_t SaturateToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Truncated toward zero and saturated to the 64-bit range; NaN is 0. Words
// (register values, pin words) keep the low bits of this.
inline int64_t SaturateToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

} // namespace luamodule
