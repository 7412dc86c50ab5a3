/*
 * Converts between gap lengths in bytes, times, rates and load at the line rate of the startup
 * mode, and builds the range labels of the frame-size and gap-size distributions. The gap
 * conversions share one model: a cycle is a burst of frames plus the gap after it, so each unit is
 * a statement about the cycle length. GapUnitToBytes solves it for the gap, and BytesToGapUnit
 * goes the other way.
 */
#include "engine/Calc100G.h"

#include "framework/CommonParams.h"
#include "framework/ParamKinds.h"

#include <array>
#include <cmath>
#include <limits>

namespace ethernet
{

const TGapUnitInfo GapUnitInfo[5] = {{"Gap Size", "byte", 5},
                                     {"Rate", "%", 9},
                                     {"Rate", "fps", 3},
                                     {"Rate", "Gbit/s", 8},
                                     {"Interval", "s", 9}};
const char *const GapCountUnitNames[2] = {"byte", "us"};

namespace
{

// Lower bounds of the frame-size buckets 1..6.
constexpr std::array<std::int64_t, 7> kFrameSizeBounds = {0, 64, 65, 128, 256, 512, 1024};

constexpr double kMantissaLimit = 1048576.0; // 2^20

std::string IntText(std::int64_t value)
{
    return framework::TIntParameter::ToDisplayValue(value, framework::fpDecimal, 0);
}

// A gap count bound in the unit of the distribution settings.
std::string GapCountText(int startup_mode, std::int64_t bytes, int unit)
{
    if (unit == 1)
        return framework::TRealParameter::ToDisplayValue(
            BytesToMicroseconds(startup_mode, static_cast<double>(bytes)),
            GapCountUnitPrecision(startup_mode, 1));
    return IntText(bytes);
}

// Line time of one burst in bytes: B frames with their preamble, the burst
// gap between them.
double BurstBytes(double frame_size, double burst_size, double burst_gap)
{
    // Two 64-byte frames 12 bytes apart take 2 * (64 + 12 + 8) - 12 = 156 bytes; the subtraction
    // removes the gap counted after the last frame.
    return burst_size * (frame_size + burst_gap + 8) - burst_gap;
}

} // namespace

double LineRateBps(int startup_mode)
{
    return startup_mode == 4 ? 4e10 : 1e11;
}

std::int64_t MaxGapBytesOfMode(int startup_mode)
{
    switch (startup_mode) {
    case 0:
        return 0x15D40000000;
    case 4:
        return 0x8BB3000000;
    // Other modes have no gap range, so GapSizeCountLimit is 0 for them too.
    default:
        return 0;
    }
}

std::int64_t RoundHalfUp(double x)
{
    // Saturates instead of converting a value the result cannot hold.
    const double t = std::trunc(x + 0.5);
    // Has to come before the range tests: NaN fails both comparisons and would reach the cast.
    if (std::isnan(t))
        return 0;
    // As a double this literal is 2^63, the first value that no longer fits.
    if (t >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    if (t <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(t);
}

double BytesToSeconds(int startup_mode, double bytes)
{
    return bytes * 8 / LineRateBps(startup_mode);
}

std::int64_t SecondsToBytes(int startup_mode, double seconds)
{
    return RoundHalfUp(seconds * LineRateBps(startup_mode) / 8);
}

double BytesToMicroseconds(int startup_mode, double bytes)
{
    return BytesToSeconds(startup_mode, bytes) * 1e6;
}

std::int64_t MicrosecondsToBytes(int startup_mode, double us)
{
    return SecondsToBytes(startup_mode, us / 1e6);
}

double LineRatePercent(int startup_mode, double bytes, double frames)
{
    // Each frame occupies 20 more bytes on the line, the 8 of the preamble and the minimum gap of
    // 12. Both counts are per second: 1.05e9 bytes in 1e7 frames at 100 Gbit/s give 10 %.
    return (bytes + 20 * frames) / (LineRateBps(startup_mode) / 8) * 100;
}

int GapCountUnitPrecision(int startup_mode, int unit)
{
    if (unit != 1)
        return 0;
    // One byte lasts 0.0002 us at 40 Gbit/s and 0.00008 us at 100 Gbit/s, so these are the
    // decimals needed to tell single bytes apart.
    return startup_mode == 4 ? 4 : 5;
}

std::int64_t GapSizeCountLimit(int startup_mode)
{
    return MaxGapBytesOfMode(startup_mode);
}

std::int64_t MaxGapSizeCountStep(int startup_mode, std::int64_t start)
{
    // Six equal buckets follow start, so start + 6 * step must not pass the limit; the division
    // drops the remainder.
    return (GapSizeCountLimit(startup_mode) - start) / 6;
}

double GapUnitToBytes(int startup_mode, double frame_size, double burst_size, double burst_gap, TGapUnit unit,
                      double value)
{
    const double rate = LineRateBps(startup_mode);
    const double burst = BurstBytes(frame_size, burst_size, burst_gap);
    switch (unit) {
    case gtByte:
        return value;
    case gtPerc:
        // For single 64-byte frames at 50 % the cycle is 84 / 0.5 = 168 bytes; less the 72 of
        // frame and preamble, the gap is 96.
        return (frame_size + 20) * burst_size / (value / 100) - burst;
    case gtFps:
        return rate / 8 / value * burst_size - burst;
    case gtGbps:
        return rate / (value * 1e9) * frame_size * burst_size - burst;
    case gtSec:
        return rate / 8 * value - burst;
    }
    return value;
}

double BytesToGapUnit(int startup_mode, double frame_size, double burst_size, double burst_gap, TGapUnit unit,
                      double bytes)
{
    // Below two frames there is no gap inside a burst, so the burst settings are replaced by those
    // of a single frame.
    if (burst_size < 2) {
        burst_size = 1;
        burst_gap = 0;
    }
    const double rate = LineRateBps(startup_mode);
    const double cycle = bytes + BurstBytes(frame_size, burst_size, burst_gap);
    switch (unit) {
    case gtByte:
        return bytes;
    case gtPerc:
        return (frame_size + 20) * burst_size / cycle * 100;
    case gtFps:
        return rate / 8 / cycle * burst_size;
    case gtGbps:
        return rate * frame_size / cycle * burst_size / 1e9;
    case gtSec:
        return cycle / rate * 8;
    }
    return bytes;
}

// Rounds to a number with a 20-bit mantissa, where value times 2^(exponent - 20) is the scaled
// result. Without fractions 2097153 is halved twice to 524288.25, rounded to 524288 and scaled
// back to 2097152.
double RoundToMantissa20(bool allow_fraction, double x)
{
    if (!std::isfinite(x))
        return x;
    double value = x;
    int exponent = 20;
    if (allow_fraction) {
        // Scaling up first keeps fraction bits that rounding to an integer would lose: 0.5 becomes
        // 524288 and returns as 0.5.
        value = std::ldexp(x, 20);
        exponent = 0;
    }
    // Tests the rounded value, so that rounding cannot push the mantissa to 2^20 afterwards.
    while (std::trunc(value + 0.5) >= kMantissaLimit) {
        value /= 2;
        ++exponent;
    }
    std::int64_t m = RoundHalfUp(value);
    // Shifts left until bit 19 is set; zero never gets there and has to be excluded.
    while (m != 0 && (m & 0x80000) == 0) {
        m *= 2;
        --exponent;
    }
    const double result = std::ldexp(static_cast<double>(m), exponent - 20);
    return allow_fraction ? result : std::trunc(result);
}

double LaneBitPeriodNs(int startup_mode, int skew_type)
{
    const auto range = framework::GetSkewRange(startup_mode);
    // A mode without a skew range counts 1 ns per bit.
    const double period = range ? range->NsPerBit : 1.0;
    return skew_type == 1 && framework::Is100GFramedMode(startup_mode) ? period / 2 : period;
}

double SkewBitsToNs(int startup_mode, int skew_type, double bits)
{
    return LaneBitPeriodNs(startup_mode, skew_type) * bits;
}

std::string FrameSizeRangeText(int index, std::int64_t oversize_threshold)
{
    if (index <= 0)
        return "<" + IntText(kFrameSizeBounds[1]);
    if (index <= 5) {
        const std::int64_t low = kFrameSizeBounds[static_cast<std::size_t>(index)];
        const std::int64_t high = kFrameSizeBounds[static_cast<std::size_t>(index) + 1] - 1;
        // Bucket 1 runs from 64 to 65 - 1 and so shows the single number 64; bucket 2 reads "65 to
        // 127".
        return high <= low ? IntText(low) : IntText(low) + " to " + IntText(high);
    }
    if (index == 6) {
        // Without a threshold the label names the limit in words. With 1518 this bucket reads
        // "1024 to 1518" and the last one ">1518 (Oversize)".
        if (oversize_threshold <= 0)
            return IntText(1024) + " to Oversize-1";
        return oversize_threshold > 1024 ? IntText(1024) + " to " + IntText(oversize_threshold)
                                         : IntText(1024);
    }
    if (oversize_threshold <= 0)
        return "Oversize";
    return ">" + IntText(oversize_threshold) + " (Oversize)";
}

std::string GapSizeRangeText(int startup_mode, int index, const TGapSizeCountSetting &setting)
{
    const auto text = [&](std::int64_t bytes) { return GapCountText(startup_mode, bytes, setting.GapUnit); };
    if (index <= 0)
        return "<" + text(setting.Start);
    if (index <= 6) {
        // With a start of 10 and a step of 5, bucket 1 is "10 to 14", bucket 6 is "35 to 39" and
        // the last label is ">39". A step of 1 leaves a single value per bucket.
        const std::int64_t low = setting.Start + setting.Step * (index - 1);
        const std::int64_t high = low + setting.Step - 1;
        if (high <= low)
            return text(low);
        return text(low) + " to " + text(high);
    }
    return ">" + text(setting.Start + 6 * setting.Step - 1);
}

} // namespace ethernet
