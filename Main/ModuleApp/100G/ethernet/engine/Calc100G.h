// Everything that depends on the line rate of a channel: bytes
// and time, the largest inter-frame gap, gaps and rates in the five entry
// units, gap rounding to what the module stores, the labels of the
// frame-size and gap-size distribution counters, and the lane bit period of
// skew values. Each takes the startup mode of the channel it computes for:
// 4 runs the lines at 40 Gbit/s, every other mode at 100 Gbit/s.
#pragma once

#include <cstdint>
#include <string>

namespace ethernet
{

enum TGapUnit { gtByte, gtPerc, gtFps, gtGbps, gtSec };

struct TGapUnitInfo {
    const char *Caption;
    const char *UnitName;
    int Precision;
};
extern const TGapUnitInfo GapUnitInfo[5];
extern const char *const GapCountUnitNames[2];

// The gap-size distribution counter settings (bytes; GapUnit 0 bytes, 1 us).
struct TGapSizeCountSetting {
    std::int64_t Start = 0;
    std::int64_t Step = 0;
    int GapUnit = 0;
};

double LineRateBps(int startup_mode);
// 0 for a mode without Ethernet lines.
std::int64_t MaxGapBytesOfMode(int startup_mode);
std::int64_t RoundHalfUp(double x);
double BytesToSeconds(int startup_mode, double bytes);
std::int64_t SecondsToBytes(int startup_mode, double seconds);
double BytesToMicroseconds(int startup_mode, double bytes);
std::int64_t MicrosecondsToBytes(int startup_mode, double us);
double LineRatePercent(int startup_mode, double bytes, double frames);
int GapCountUnitPrecision(int startup_mode, int unit);
std::int64_t GapSizeCountLimit(int startup_mode);
std::int64_t MaxGapSizeCountStep(int startup_mode, std::int64_t start);
double GapUnitToBytes(int startup_mode, double frame_size, double burst_size, double burst_gap, TGapUnit unit,
                      double value);
double BytesToGapUnit(int startup_mode, double frame_size, double burst_size, double burst_gap, TGapUnit unit,
                      double bytes);
double RoundToMantissa20(bool allow_fraction, double x);
double LaneBitPeriodNs(int startup_mode, int skew_type);
double SkewBitsToNs(int startup_mode, int skew_type, double bits);
std::string FrameSizeRangeText(int index, std::int64_t oversize_threshold);
std::string GapSizeRangeText(int startup_mode, int index, const TGapSizeCountSetting &setting);

} // namespace ethernet
