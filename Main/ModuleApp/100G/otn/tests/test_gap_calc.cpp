/*
 * Checks the arithmetic between a byte gap and its rate units, the step by which a gap value can
 * move, and the GMP Cm calculation. The functions under test take no mode argument: each test
 * first puts a TRunningBuild in place, and the line rate and mapping rates follow from its mode.
 * Expected values are worked out in long double from frame length, gap and rates, then compared
 * exactly or through ExpectNear.
 */
#include "RunningBuild.h"
#include "otn/engine/CalcOTN.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace otn;
using namespace otn_test;

namespace
{

// The comparison runs in long double, since tolerances go down to 1e-20. The casts to double serve
// the message alone, so two values printed alike can still differ. A NaN fails, because no
// comparison with it is true.
void ExpectNear(long double actual, long double expected, long double tolerance, const std::string &what)
{
    EXPECT_LE(std::fabs(actual - expected), tolerance)
        << what << ": " << static_cast<double>(actual) << " vs " << static_cast<double>(expected);
}

} // namespace

TEST(OtnGap, UnitsConvertBothWaysOverTheClientLineRate)
{
    EXPECT_STREQ(GapUnitInfos[gtByte].Caption, "Gap Size");
    EXPECT_STREQ(GapUnitInfos[gtByte].UnitName, "byte");
    EXPECT_EQ(GapUnitInfos[gtByte].Precision, 5);
    EXPECT_STREQ(GapUnitInfos[gtPerc].UnitName, "%");
    EXPECT_EQ(GapUnitInfos[gtPerc].Precision, 9);
    EXPECT_STREQ(GapUnitInfos[gtFps].UnitName, "fps");
    EXPECT_EQ(GapUnitInfos[gtFps].Precision, 3);
    EXPECT_STREQ(GapUnitInfos[gtGbps].Caption, "Rate");
    EXPECT_STREQ(GapUnitInfos[gtGbps].UnitName, "Gbit/s");
    EXPECT_EQ(GapUnitInfos[gtGbps].Precision, 8);

    TRunningBuild build(kFennick);
    // The percentage is 100 * (64 + 8 + 12) / (64 + 8 + gap): a gap of 12 gives 8400 / 84 = 100.
    // Backwards, 50 % needs 8400 / 50 = 168 bytes, which less 72 leaves a gap of 96.
    EXPECT_EQ(GapToUnit(64, gtPerc, 12), 100); // a 64-byte frame with a 12-byte gap fills the line
    EXPECT_EQ(GapFromUnit(64, gtPerc, 50), 96);
    EXPECT_EQ(GapFromUnit(64, gtByte, 12.5L), 12.5L);
    EXPECT_EQ(GapToUnit(64, gtByte, 12.5L), 12.5L);
    // 100 Gbit/s: 1e11 / 8 / (96 + 72) frames a second.
    ExpectNear(GapToUnit(64, gtFps, 96), 1e11L / 8 / 168, 1e-6L, "fps");
    // The bit rate counts the 64 frame bytes alone, not the 8 bytes of preamble or the gap: 100 *
    // 64 / 168 is about 38.1 Gbit/s.
    ExpectNear(GapToUnit(64, gtGbps, 96), 1e11L * 64 / 168 / 1e9L, 1e-12L, "Gbit/s");

    struct Trip {
        int frame_size;
        TGapUnit unit;
        long double value;
    };
    // Each value has a positive gap, since a gap of 0 is the answer for a value that has none. The
    // tightest is 99.9 % at 1518 bytes: 1538 / 0.999 - 1526 is about 13.5 bytes.
    for (const Trip &t : {Trip{64, gtPerc, 37.5L}, Trip{1518, gtPerc, 99.9L}, Trip{64, gtFps, 1e6L},
                          Trip{9600, gtFps, 1234.5L}, Trip{64, gtGbps, 10}, Trip{1518, gtGbps, 90}}) {
        const long double gap = GapFromUnit(t.frame_size, t.unit, t.value);
        EXPECT_GT(gap, 0);
        ExpectNear(GapToUnit(t.frame_size, t.unit, gap), t.value, t.value * 1e-15L,
                   std::to_string(t.unit) + " " + std::to_string(t.frame_size));
    }
}

TEST(OtnGap, StepsFollowTheTwentySignificantBitsOfTheGapRegister)
{
    TRunningBuild build(kFennick);
    // The step is the larger of the last displayed decimal and the lowest of 20 significant bits,
    // 2^(e - 19) for a gap from 2^e up to 2^(e + 1). Twelve lies between 8 and 16, so e = 3 and
    // the step is 2^-16, about 0.000015.
    EXPECT_EQ(GapStep(64, gtByte, 5, 12), std::ldexp(1.0L, -16));      // larger than 0.00001
    ExpectNear(GapStep(64, gtByte, 5, 1), 0.00001L, 1e-20L, "1 byte"); // 2^-19 is smaller
    // 3000000 lies between 2^21 and 2^22, so the step is 4 bytes, more than the whole byte that
    // precision 0 would allow.
    EXPECT_EQ(GapStep(64, gtByte, 0, 3000000), std::ldexp(1.0L, 2));

    // A rate step is what one gap step changes of the rate.
    const long double s = std::ldexp(1.0L, -13); // the gap of 50 % is 96 bytes
    ExpectNear(GapStep(64, gtPerc, 9, 50), 50 - 8400 / (168 + s), 1e-13L, "%");
    ExpectNear(GapStep(64, gtPerc, 2, 50), 0.01L, 1e-15L, "coarse"); // the precision is coarser
}

TEST(OtnGap, ValuesThatGiveNoGapGiveZeroAndTheLeastStep)
{
    struct Case {
        int mode;
        TGapUnit unit;
        long double value;
    };
    for (const Case &c : {Case{kFennick, gtPerc, 0}, Case{kFennick, gtPerc, -5}, Case{kFennick, gtFps, 0},
                          Case{kFennick, gtGbps, -1}, Case{kDrabwell, gtGbps, 0}, Case{kQuillan, gtFps, 1000},
                          Case{kQuillan, gtGbps, 10}, Case{kGarvenot, gtFps, 5},
                          Case{kFennick, static_cast<TGapUnit>(7), 5}}) {
        SCOPED_TRACE(std::to_string(c.mode) + " unit " + std::to_string(c.unit));
        TRunningBuild build(c.mode);
        EXPECT_EQ(GapFromUnit(64, c.unit, c.value), 0);
        // The unit 7 lies past the table and must not index it, so its row uses a precision of 4
        // instead.
        const int precision = c.unit <= gtGbps ? GapUnitInfos[c.unit].Precision : 4;
        ExpectNear(GapStep(64, c.unit, precision, c.value),
                   std::pow(10.0L, static_cast<long double>(-precision)), 1e-20L, "least step");
    }
    TRunningBuild build(kFennick);
    ExpectNear(GapStep(64, gtByte, 5, 0), 0.00001L, 1e-20L, "no gap");
    ExpectNear(GapStep(64, gtByte, 5, -7), 0.00001L, 1e-20L, "negative gap");
    // A frame period of no length has no rate.
    EXPECT_EQ(GapToUnit(64, gtPerc, -72), 0);
    // The period is 72 - 100 = -28 bytes here; a negative one gives 0 just as an empty one does.
    EXPECT_EQ(GapToUnit(64, gtFps, -100), 0);
    EXPECT_TRUE(std::isfinite(GapToUnit(0, gtGbps, -7.5L)));
}

TEST(OtnGap, PercentageWorksWithoutAClientLineRate)
{
    TRunningBuild build(kQuillan);
    // The percentage is a ratio of lengths in which the line rate cancels out. The frame rate
    // needs that rate, so it gives 0 in this build.
    EXPECT_EQ(GapFromUnit(64, gtPerc, 50), 96);
    EXPECT_EQ(GapToUnit(64, gtPerc, 12), 100);
    EXPECT_EQ(GapToUnit(64, gtFps, 12), 0);
}

TEST(OtnGmp, CmFollowsTheMappingRatesAndOffsets)
{
    // Rates in kbit/s as the mapping table gives them.
    constexpr long double kOpu4Gmp = 104136740.0881057268780L;
    struct Case {
        int mode;
        // The first offset applies to the HO server and the last to the LO client. The middle one
        // belongs to what the HO carries: in the kDrabwell row it scales the ODU0 rate both as HO
        // client and as LO server. Equal offsets cancel, so the HO value of {-3, -3, 0} stays
        // 14528.
        std::array<int, 3> ppm;
        bool ho, lo;
        long double cm0, cm1;
        long double m0, m1;
    };
    const Case cases[] = {
        {kFennick, {0, 0, 0}, true, false, 103125000.0L / kOpu4Gmp * 121600 / 640, 0, 640, 0},
        {kFennick,
         {20, -20, 0},
         true,
         false,
         103125000.0L * (1 - 20e-6L) / (kOpu4Gmp * (1 + 20e-6L)) * 121600 / 640,
         0,
         640,
         0},
        {kHollisk,
         {0, 0, 0},
         true,
         false,
         10399525.31645569620287L / 10413674.00881057268725L * 972800 / 64,
         0,
         64,
         0},
        {kGarvenot,
         {-5, 7, 0},
         true,
         false,
         10399525.31645569620287L * (1 + 7e-6L) / (10413674.00881057268725L * (1 - 5e-6L)) * 972800 / 64,
         0,
         64,
         0},
        {kDrabwell,
         {10, -20, 5},
         true,
         true,
         1244160.0L * (1 - 20e-6L) / (1301709.251101321585907L * (1 + 10e-6L)) * 121600 / 8,
         1171875.0L * (1 + 5e-6L) / (1238954.309623430962347L * (1 - 20e-6L)) * 121856 / 8,
         8,
         8},
        // ODU0 fills its slot with a whole Cm at the nominal rates.
        {kPellimor, {0, 0, 0}, true, true, 14528, 1171875.0L / 1238954.309623430962347L * 121856 / 8, 8, 8},
        {kPellimor,
         {-3, -3, 0},
         true,
         true,
         14528,
         1171875.0L / (1238954.309623430962347L * (1 - 3e-6L)) * 121856 / 8,
         8,
         8},
        {kQuillan, {0, 0, 0}, false, false, 0, 0, 0, 0},
        {kWistrel, {3, 3, 3}, false, false, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        TRunningBuild build(c.mode);
        TGmpCmResult result;
        result.Ppm = c.ppm;
        result.Valid = {true, true}; // stale values are cleared
        result.Cm = {5, 5};
        result.CnFraction = {5, 5};
        CalcGmpCm(result);
        EXPECT_EQ(result.Valid[0], c.ho);
        EXPECT_EQ(result.Valid[1], c.lo);
        ExpectNear(result.Cm[0], c.cm0, 1e-9L, "Cm HO");
        ExpectNear(result.Cm[1], c.cm1, 1e-9L, "Cm LO");
        // The fraction of Cm is turned into bytes: 188.154 with m = 640 leaves about 0.154 * 640 /
        // 8 = 12.3.
        ExpectNear(result.CnFraction[0], c.m0 * (c.cm0 - std::trunc(c.cm0)) / 8, 1e-9L, "CnD HO");
        ExpectNear(result.CnFraction[1], c.m1 * (c.cm1 - std::trunc(c.cm1)) / 8, 1e-9L, "CnD LO");
    }
    {
        TRunningBuild build(kPellimor);
        TGmpCmResult result;
        CalcGmpCm(result);
        // This must be exact: a result a hair below 14528 would truncate to 14527 and turn the
        // fraction from 0 into almost a whole byte.
        EXPECT_EQ(result.Cm[0], 14528);
        EXPECT_EQ(result.CnFraction[0], 0);
    }
    TRunningBuild build(kFennick);
    TGmpCmResult result;
    CalcGmpCm(result);
    ExpectNear(result.Cm[0], 188.154L, 0.0005L, "Cm of 100GbE in the OPU4");
}
