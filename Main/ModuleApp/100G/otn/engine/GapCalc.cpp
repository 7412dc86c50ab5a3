// Stream gap and rate conversion and the expected GMP Cm(t).
#include "otn/engine/CalcOTN.h"

#include "framework/CommonParams.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace otn
{

const TGapUnitInfo GapUnitInfos[4] = {
    {"Gap Size", "byte", 5},
    {"Rate", "%", 9},
    {"Rate", "fps", 3},
    {"Rate", "Gbit/s", 8},
};

namespace
{

// An exact rate: Num / Den kbit/s.
struct TRatio {
    std::int64_t Num;
    std::int64_t Den;
};

// a x b, cross-reduced so that the terms stay small.
constexpr TRatio Mul(TRatio a, TRatio b)
{
    const std::int64_t g1 = std::gcd(a.Num, b.Den);
    const std::int64_t g2 = std::gcd(b.Num, a.Den);
    return {(a.Num / g1) * (b.Num / g2), (a.Den / g2) * (b.Den / g1)};
}

constexpr TRatio Inverse(TRatio a)
{
    return {a.Den, a.Num};
}

// One GMP mapping: P payload bits of the server per frame period, m and n in
// bits.
struct TGmpMapping {
    TRatio ServerRate;
    std::int64_t P;
    TRatio ClientRate;
    std::int64_t M;
    std::int64_t N;
};

// The OPU4 payload rate 238/227 x 99 532 800 kbit/s less its fixed stuff
// (3800 of 3808 columns): what a GMP mapping into the OPU4 has.
constexpr TRatio kOpu4GmpRate = Mul(Mul({238, 227}, {99532800, 1}), {3800, 3808});

constexpr TGmpMapping kHo100GbE{kOpu4GmpRate, 121600, {103125000, 1}, 640, 8};
constexpr TGmpMapping kHoOdu2e{Mul(kOpu4GmpRate, {8, 80}), 972800, Mul({239, 237}, {10312500, 1}), 64, 8};
constexpr TGmpMapping kHoOdu0{Mul(kOpu4GmpRate, {1, 80}), 121600, {1244160, 1}, 8, 8};
constexpr TGmpMapping kLoGbE{Mul({1244160, 1}, {3808, 3824}), 121856, Mul({1250000, 1}, {15, 16}), 8, 8};

long double PowerOfTen(int precision)
{
    return std::pow(10.0L, static_cast<long double>(-precision));
}

// Cm = client / server x P / m with both rates moved by their offsets. The
// nominal ratio is kept exact and divided once, so that a whole Cm (ODU0 in
// one slot: 14528) stays whole.
void Calc(const TGmpMapping &mapping, int server_ppm, int client_ppm, long double &cm, long double &fraction)
{
    const TRatio k = Mul(Mul(mapping.ClientRate, Inverse(mapping.ServerRate)), {mapping.P, mapping.M});
    const long double num = static_cast<long double>(k.Num) * (1000000.0L + client_ppm);
    const long double den = static_cast<long double>(k.Den) * (1000000.0L + server_ppm);
    cm = num / den;
    fraction =
        static_cast<long double>(mapping.M) * (cm - std::trunc(cm)) / static_cast<long double>(mapping.N);
}

} // namespace

long double GapFromUnit(int frame_size, TGapUnit unit, long double value)
{
    const long double l = frame_size;
    const long double r = ClientLineRate();
    long double gap = 0;
    switch (unit) {
    case gtByte:
        return value;
    case gtPerc:
        if (!(value > 0))
            return 0;
        gap = (l + 20) / (value / 100) - (l + 8);
        break;
    case gtFps:
        if (!(value > 0) || !(r > 0))
            return 0;
        gap = r / 8 / value - (l + 8);
        break;
    case gtGbps:
        if (!(value > 0) || !(r > 0))
            return 0;
        gap = r / (value * 1e9L) * l - (l + 8);
        break;
    default:
        return 0;
    }
    return std::isfinite(gap) ? gap : 0;
}

long double GapToUnit(int frame_size, TGapUnit unit, long double gap)
{
    const long double l = frame_size;
    const long double r = ClientLineRate();
    const long double b = gap + l + 8;
    if (unit == gtByte)
        return gap;
    if (!(b > 0))
        return 0;
    switch (unit) {
    case gtPerc:
        return (l + 20) / b * 100;
    case gtFps:
        return r / 8 / b;
    case gtGbps:
        return r * l / b / 1e9L;
    default:
        return 0;
    }
}

long double GapStep(int frame_size, TGapUnit unit, int precision, long double value)
{
    const long double least = PowerOfTen(precision);
    const long double e = GapFromUnit(frame_size, unit, value);
    if (!(e > 0) || !std::isfinite(e))
        return least;
    const long double step = std::ldexp(1.0L, static_cast<int>(std::trunc(std::log2(e))) - 19);
    const long double s = std::max(step, least);
    if (unit == gtByte)
        return s;
    const long double change = std::fabs(GapToUnit(frame_size, unit, e) - GapToUnit(frame_size, unit, e + s));
    return std::max(least, change);
}

void CalcGmpCm(TGmpCmResult &result)
{
    result.Valid = {};
    result.Cm = {};
    result.CnFraction = {};
    const TGmpMapping *ho = nullptr;
    const TGmpMapping *lo = nullptr;
    switch (framework::RunningStartupMode()) {
    case 10:
        ho = &kHo100GbE;
        break;
    case 11:
    case 12:
        ho = &kHoOdu2e;
        break;
    case 13:
    case 14:
        ho = &kHoOdu0;
        lo = &kLoGbE;
        break;
    default:
        return;
    }
    const TGmpMapping *mappings[2] = {ho, lo};
    for (std::size_t k = 0; k < 2; ++k) {
        if (mappings[k] == nullptr)
            continue;
        Calc(*mappings[k], result.Ppm[k], result.Ppm[k + 1], result.Cm[k], result.CnFraction[k]);
        result.Valid[k] = true;
    }
}

} // namespace otn
