#include "engine/Calc100G.h"

namespace ethernet
{

const TGapUnitInfo GapUnitInfo[5] = {{"Gap Size", "byte", 5},
                                     {"Rate", "%", 9},
                                     {"Rate", "fps", 3},
                                     {"Rate", "Gbit/s", 8},
                                     {"Interval", "s", 9}};
const char *const GapCountUnitNames[2] = {"byte", "us"};

// Outline: the bodies below are filled in with the line-rate helpers.
double LineRateBps()
{
    return 1e11;
}
std::int64_t MaxGapBytesOfMode()
{
    return 0;
}
std::int64_t RoundHalfUp(double x)
{
    return static_cast<std::int64_t>(x + 0.5);
}
double BytesToSeconds(double)
{
    return 0;
}
std::int64_t SecondsToBytes(double)
{
    return 0;
}
double BytesToMicroseconds(double)
{
    return 0;
}
std::int64_t MicrosecondsToBytes(double)
{
    return 0;
}
double LineRatePercent(double, double)
{
    return 0;
}
int GapCountUnitPrecision(int)
{
    return 0;
}
std::int64_t GapSizeCountLimit()
{
    return 0;
}
std::int64_t MaxGapSizeCountStep(std::int64_t)
{
    return 0;
}
double GapUnitToBytes(double, double, double, TGapUnit, double)
{
    return 0;
}
double BytesToGapUnit(double, double, double, TGapUnit, double)
{
    return 0;
}
double RoundToMantissa20(bool, double x)
{
    return x;
}
double LaneBitPeriodNs(int, int)
{
    return 1.0;
}
double SkewBitsToNs(int, int, double)
{
    return 0;
}
std::string FrameSizeRangeText(int, std::int64_t)
{
    return {};
}
std::string GapSizeRangeText(int, const TGapSizeCountSetting &)
{
    return {};
}

} // namespace ethernet
