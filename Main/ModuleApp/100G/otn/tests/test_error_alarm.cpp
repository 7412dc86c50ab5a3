/*
 * Checks which OTN errors and alarms are offered for a build and a through condition, and which
 * timings, rates and burst limits go with them. Where an answer depends on the build, the test
 * makes a TRunningBuild first and keeps it alive during its checks. CodesText and OfferedText turn
 * sets of codes into short strings, so that a whole offer is compared with one row of a table. The
 * same sets then measure the queries for single codes. The last test works out the through
 * condition from plain numbers and again from a parameter manager, and expects the same result.
 */
#include "RunningBuild.h"
#include "otn/engine/CalcOTN.h"

#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace otn;
using namespace otn_test;

namespace
{

// "1,3" or "13-47": the codes of a set, runs joined.
std::string CodesText(const TCodeSet &codes)
{
    std::string text;
    // At a code in the set, last runs on to the end of its run and c continues from there. Three
    // or more codes become a range, so 8 to 12 gives "8-12"; a run of two is written out, so 1 and
    // 2 give "1,2".
    for (int c = 0; c < 256; ++c) {
        if (!codes.Contains(c))
            continue;
        int last = c;
        while (last + 1 < 256 && codes.Contains(last + 1))
            ++last;
        text +=
            (text.empty() ? "" : ",") + std::to_string(c) + (last > c + 1 ? "-" + std::to_string(last) : "");
        if (last == c + 1)
            text += "," + std::to_string(last);
        c = last;
    }
    return text;
}

// "layer:codes" of every layer that offers any, and the union of them all.
std::string OfferedText(bool alarms, TThroughCondition cond, TCodeSet &all)
{
    std::string text;
    // Cleared first, so the caller may pass a set that was used before. Layers that offer nothing
    // add neither text nor codes.
    all = {};
    for (int layer = 0; layer < kMappingLayerCount; ++layer) {
        TCodeSet codes;
        if (alarms)
            GetAlarmTypesOfLayer(static_cast<TMappingLayer>(layer), cond, codes);
        else
            GetErrorTypesOfLayer(static_cast<TMappingLayer>(layer), cond, codes);
        if (codes.Empty())
            continue;
        all = all | codes;
        text += (text.empty() ? "" : " ") + std::to_string(layer) + ":" + CodesText(codes);
    }
    return text;
}

// The expected texts are in the form OfferedText makes: "0:1,3 1:2" means codes 1 and 3 on layer 0
// and code 2 on layer 1. An empty text means that no layer offers anything.
struct Offer {
    int mode;
    TThroughCondition cond;
    const char *alarms;
    const char *errors;
};

// In these rows a transparent port offers nothing and an analysed one just a few types on layers 0
// and 1. Overwriting bytes with kFennick keeps layers 0 to 2 of the normal offer and loses the
// layers above them.
const Offer kOffers[] = {
    // The client AIS on the OPU4 with the HO CSF; 6 and 7 only where the test
    // pattern sits in the OPU.
    {kQuillan, tcNormal, "0:1,3 1:2,4,8-12 2:13-47 3:48,56", "0:4 1:0,1,5-8 2:2,9-21 12:3"},
    {kQuillan, tcAnalyzed, "0:1,3", "0:4 1:5-7"},
    {kQuillan, tcTransparent, "", ""},
    {kFennick, tcNormal, "0:1,3 1:2,4,8-12 2:13-47 3:48,56 13:100",
     "0:4 1:0,1,5,8 2:2,9-21 7:25-29 13:103-111,113,114"},
    {kFennick, tcAnalyzed, "0:1,3", "0:4 1:5"},
    {kFennick, tcTransparent, "", ""},
    {kFennick, tcOvrByte, "0:1,3 1:2,4,8-12 2:13-47", "0:4 1:0,1,5,8 2:2,9-21"},
    // The client AIS moves to the OPU0, where the one CSF is the LO one.
    {kDrabwell, tcNormal, "0:1,3 1:2,4,8-12 2:13-47 5:49-55 6:48,57",
     "0:4 1:0,1,5,8 2:2,9-21 5:22-24 7:25-29 8:30,32-34 10:100-102 13:112"},
    {kDrabwell, tcAnalyzed, "0:1,3", "0:4 1:5"},
    {kDrabwell, tcTransparent, "", ""},
};

// Crossed with the seven builds below, which makes 56 combinations for the availability test.
constexpr TThroughCondition kConds[] = {tcNormal, tcTransparent, tcAnalyzed, tcOvrAll,
                                        tcOvrOTU, tcOvrODU,      tcOvrOPU,   tcOvrByte};
constexpr int kModes[] = {kQuillan, kWistrel, kFennick, kHollisk, kGarvenot, kDrabwell, kPellimor};

} // namespace

TEST(OtnErrorAlarm, EachLayerOffersItsTypesByBuildAndThroughCondition)
{
    for (const Offer &o : kOffers) {
        SCOPED_TRACE("mode " + std::to_string(o.mode) + " cond " + std::to_string(o.cond));
        TRunningBuild build(o.mode);
        TCodeSet alarms, errors;
        EXPECT_EQ(OfferedText(true, o.cond, alarms), o.alarms);
        EXPECT_EQ(OfferedText(false, o.cond, errors), o.errors);
    }
}

TEST(OtnErrorAlarm, AvailabilityAgreesWithTheOfferedLists)
{
    for (int mode : kModes)
        for (TThroughCondition cond : kConds) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " cond " + std::to_string(cond));
            TRunningBuild build(mode);
            TCodeSet alarms, errors;
            OfferedText(true, cond, alarms);
            OfferedText(false, cond, errors);
            // Code 0 means Off for alarms and is available even where the list is empty. For
            // errors 0 is a type of its own, so the comparison of both kinds starts at 1.
            EXPECT_TRUE(IsAlarmTypeAvailable(0, cond)); // Off
            for (int code = 1; code < 256; ++code) {
                EXPECT_EQ(IsAlarmTypeAvailable(code, cond), alarms.Contains(code)) << "alarm " << code;
                EXPECT_EQ(IsErrorTypeAvailable(code, cond), errors.Contains(code)) << "error " << code;
            }
            // FUEB, FCB, FCB1S and FCB0S have no row.
            for (int code = 115; code <= 118; ++code)
                EXPECT_FALSE(IsErrorTypeAvailable(code, cond)) << code;
            EXPECT_FALSE(IsErrorTypeAvailable(31, cond)); // GMP_CRC5_L has none either
            // Codes outside 0 to 255 cannot be in any offered set and have to be answered with
            // false.
            EXPECT_FALSE(IsAlarmTypeAvailable(-1, cond));
            EXPECT_FALSE(IsErrorTypeAvailable(300, cond));
        }
}

TEST(OtnErrorAlarm, CodesWithoutRowsAndTheClientAisHaveTheirLayers)
{
    // Compares addresses: the lookup has to return the entry of the table itself. The index is the
    // position in the table and not the code.
    EXPECT_EQ(FindAlarmTypeInfo(48), &AlarmTypeInfos[3]);
    EXPECT_EQ(FindErrorTypeInfo(16), &ErrorTypeInfos[8]);
    EXPECT_EQ(FindErrorAlarmTypeInfo(1, 112), &ErrorTypeInfos[22]);
    EXPECT_EQ(FindErrorAlarmTypeInfo(0, 100), &AlarmTypeInfos[6]);
    // The kind is 0 for alarms and 1 for errors; any other kind has no table and gives null.
    EXPECT_EQ(FindErrorAlarmTypeInfo(2, 1), nullptr);
    EXPECT_EQ(FindErrorTypeInfo(31), nullptr);
    EXPECT_EQ(FindAlarmTypeInfo(5), nullptr);

    {
        // The inner block ends this build before the next one is made. The client AIS, code 48,
        // belongs to the OPU of the higher order here and to the lower one under kDrabwell.
        TRunningBuild build(kQuillan);
        EXPECT_EQ(AlarmTypeLayer(48), mlOpuH);
        EXPECT_EQ(ErrorAlarmTypeLayer(0, 48), mlOpuH);
    }
    TRunningBuild build(kDrabwell);
    EXPECT_EQ(AlarmTypeLayer(48), mlOpuL);
    EXPECT_EQ(AlarmTypeLayer(49), mlOduL);
    // Code 58 has no layer of its own. Where the Find functions answer null, the layer functions
    // fall back to mlLld, also for error 31 and for the unknown kind 5.
    EXPECT_EQ(AlarmTypeLayer(58), mlLld);
    EXPECT_EQ(ErrorTypeLayer(31), mlLld);
    EXPECT_EQ(ErrorTypeLayer(101), mlGfpT);
    EXPECT_EQ(ErrorAlarmTypeLayer(1, 23), mlOduL);
    EXPECT_EQ(ErrorAlarmTypeLayer(5, 23), mlLld);

    struct Name {
        TMappingLayer layer;
        const char *name;
    };
    for (const Name &n :
         {Name{mlOpuH, "OPU"}, Name{mlOpuL, "OPU"}, Name{mlPCS, "Ethernet"}, Name{mlMAC, "Ethernet"},
          Name{mlOduL, "ODU0"}, Name{mlOdtu, "ODTU4.1"}, Name{mlAmp, ""}}) {
        // Filled beforehand, so a layer without a name, such as mlAmp, has to clear the string and
        // not merely leave it alone.
        std::string name = "stale";
        ErrorAlarmLayerName(n.layer, name);
        EXPECT_EQ(name, n.name) << n.layer;
    }
}

TEST(OtnErrorAlarm, TimingsDefaultsRatesAndLaneTypes)
{
    struct Timing {
        int mode;
        int code;
        TTimingSet timings;
    };
    // Rate and Rate (Random) of Bit Error and Bit All only where the test
    // pattern sits in the OPU.
    for (const Timing &t :
         {Timing{kQuillan, 5, {0, 3}}, Timing{kFennick, 5, {0}}, Timing{kQuillan, 3, {0, 1}},
          Timing{kGarvenot, 3, {0}}, Timing{kFennick, 1, {0, 1, 4, 5}}, Timing{kFennick, 0, {2}},
          Timing{kFennick, 115, {}}}) {
        TRunningBuild build(t.mode);
        // Starts with a timing that no row expects, so the function has to replace the set and not
        // add to it. For code 115, which has no row, the set must come back empty.
        TTimingSet timings{7};
        GetErrorTimings(t.code, timings);
        EXPECT_EQ(timings.Bits(), t.timings.Bits()) << t.mode << "/" << t.code;
    }
    TTimingSet alarm_timings;
    GetAlarmTimings(13, alarm_timings);
    EXPECT_EQ(alarm_timings.Bits(), (TTimingSet{0, 1, 2}).Bits());
    // The set still holds 0, 1 and 2 from alarm 13, so this call has to remove 1 and 2.
    GetAlarmTimings(100, alarm_timings);
    EXPECT_EQ(alarm_timings.Bits(), (TTimingSet{0}).Bits());
    GetAlarmTimings(0, alarm_timings);
    EXPECT_TRUE(alarm_timings.Empty());

    struct Default {
        int kind, code, timing;
    };
    // An error without a row (31) and an unknown kind (2) both get timing 0.
    for (const Default &d : {Default{1, 8, 1}, Default{1, 4, 2}, Default{1, 113, 5}, Default{1, 112, 5},
                             Default{1, 31, 0}, Default{0, 2, 0}, Default{2, 8, 0}})
        EXPECT_EQ(DefaultTiming(d.kind, d.code), d.timing) << d.kind << "/" << d.code;

    struct Range {
        int code, first;
    };
    for (const Range &r : {Range{3, 2}, Range{5, 0}, Range{1, 3}, Range{100, 3}}) {
        // Both start at -1, so an output that is not written shows up. The first rate depends on
        // the code, while the last is 7 in all four cases.
        int first = -1, last = -1;
        ErrorRateRange(r.code, first, last);
        EXPECT_EQ(first, r.first) << r.code;
        EXPECT_EQ(last, 7) << r.code;
    }

    struct Lane {
        int kind, code;
        bool lane;
    };
    // Kind and code count together: 110 is a lane type as an error but not as an alarm, and 4 is
    // one as an error but not under the unknown kind 2.
    for (const Lane &l :
         {Lane{0, 1, true}, Lane{0, 3, true}, Lane{0, 2, false}, Lane{1, 4, true}, Lane{1, 110, true},
          Lane{1, 111, true}, Lane{1, 5, false}, Lane{0, 110, false}, Lane{2, 4, false}})
        EXPECT_EQ(IsLaneErrorAlarmType(l.kind, l.code), l.lane) << l.kind << "/" << l.code;
}

TEST(OtnErrorAlarm, BurstLimitsAndFrameRates)
{
    // Frames per second, the bit rate divided by the bits of a frame. For ODU0 that is 1244160000
    // / (4 x 3824 x 8) = 10167.364.
    constexpr long double kOtu4 = 856387.6651982378854L;
    constexpr long double kOtu3 = 329491.52542372881356L;
    constexpr long double kOdu0 = 10167.364016736401673L;
    constexpr long double kOdu2e = 84985.660601265822784L;

    // Here the unit "frame" goes together with the time conversion and a frame rate; the other
    // rows have a rate of 0. With 215000 frames at kOtu4 a burst lasts about 0.251 s.
    struct Burst {
        int mode, kind, code;
        int max;
        const char *unit;
        bool frames;
        long double rate;
    };
    for (const Burst &b : {
             Burst{kQuillan, 0, 1, 215000, "frame", true, kOtu4}, // OOF_LLD
             Burst{kWistrel, 0, 1, 215000, "frame", true, kOtu3},
             Burst{kQuillan, 1, 3, 1000, "bit", false, 0},           // Bit Error
             Burst{kQuillan, 0, 9, 4300000, "", false, 0},           // SM_TIM
             Burst{kDrabwell, 0, 54, 4300000, "", false, 0},         // PM_TIM_L
             Burst{kDrabwell, 0, 57, 4300000, "", false, 0},         // CSF (LO)
             Burst{kDrabwell, 0, 49, 4300000, "frame", true, kOdu0}, // OOF_L
             Burst{kDrabwell, 0, 48, 4300000, "frame", true, kOdu0}, // AIS_C in the OPU0
             Burst{kQuillan, 0, 48, 4300000, "frame", true, kOtu4},
             Burst{kFennick, 0, 100, 256, "frame", true, kOtu4}, // HIBER, no ODTU
             Burst{kHollisk, 0, 100, 256, "frame", true, kOdu2e},
             Burst{kFennick, 1, 110, 256, "", false, 0},
             Burst{kFennick, 1, 4, 215000, "", false, 0},
         }) {
        SCOPED_TRACE(std::to_string(b.mode) + " " + std::to_string(b.kind) + "/" + std::to_string(b.code));
        TRunningBuild build(b.mode);
        TQvBurstInfo info;
        GetBurstInfo(b.kind, b.code, info);
        EXPECT_EQ(info.MaxValue, b.max);
        EXPECT_EQ(info.UnitName, b.unit);
        EXPECT_EQ(info.NeedTimeConversion, b.frames);
        // The limit can be asked for in two ways, and both have to agree.
        EXPECT_EQ(BurstMaxValue(b.kind, b.code), b.max);
        // EXPECT_NEAR works in double, hence the casts. The tolerance is absolute because the
        // expected rate may be 0.
        EXPECT_NEAR(static_cast<double>(BurstFrameRate(b.kind, b.code)), static_cast<double>(b.rate), 1e-9);
    }

    struct Rate {
        int mode;
        TMappingLayer layer;
        long double rate;
    };
    for (const Rate &r :
         {Rate{kQuillan, mlOtuH, kOtu4}, Rate{kWistrel, mlPRBS, kOtu3}, Rate{kFennick, mlMAC, kOtu4},
          Rate{kFennick, mlGmp, 1.0L}, Rate{kDrabwell, mlOpuH, kOtu4}, Rate{kDrabwell, mlOdtu, kOdu0},
          Rate{kDrabwell, mlGfpT, kOdu0}, Rate{kDrabwell, mlClient, kOdu0}, Rate{kGarvenot, mlPRBS, kOdu2e},
          Rate{kHollisk, mlGmpL, kOdu2e}}) {
        TRunningBuild build(r.mode);
        const long double rate = LayerFrameRate(r.layer);
        EXPECT_NEAR(static_cast<double>(rate), static_cast<double>(r.rate), 1e-9) << r.mode << "/" << r.layer;
        // Stricter than the line above for small rates: at kOdu0 it allows about 1e-11 instead of
        // 1e-9. The difference is taken in long double before the cast. It divides by the expected
        // rate, so no row here may have a rate of 0.
        EXPECT_LT(std::abs(static_cast<double>((rate - r.rate) / r.rate)), 1e-15) << r.mode << "/" << r.layer;
    }
}

TEST(OtnErrorAlarm, ThroughConditionFollowsThePortModeAndThroughType)
{
    struct Case {
        int port, through, overwrite;
        TThroughCondition cond;
    };
    // Port modes 0 and 1 are normal whatever the other two say. In mode 2, through type 2 is
    // analysed, type 1 looks at the overwrite type, and the rest, such as 0 and the unknown 7, are
    // transparent. An unknown overwrite type, 9, counts as byte overwrite.
    const Case cases[] = {
        {0, 1, 2, tcNormal},   {1, 2, 0, tcNormal}, {2, 0, 3, tcTransparent}, {2, 7, 0, tcTransparent},
        {2, 2, 4, tcAnalyzed}, {2, 1, 0, tcOvrAll}, {2, 1, 1, tcOvrByte},     {2, 1, 2, tcOvrOTU},
        {2, 1, 3, tcOvrODU},   {2, 1, 4, tcOvrOPU}, {2, 1, 9, tcOvrByte},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ThroughConditionOf(c.port, c.through, c.overwrite), c.cond)
            << c.port << "/" << c.through << "/" << c.overwrite;

        // The same three numbers again as parameters 112, 115 and 116. The upper limit of 9 on the
        // last two lets the unknown values 7 and 9 be stored.
        framework::TParamMgr params(true);
        params.Add(std::make_unique<framework::TIntParameter>(112, "Port Mode", c.port, 0, 2,
                                                              framework::fpDecimal, 4, 0));
        params.Add(std::make_unique<framework::TIntParameter>(115, "OTU-Through Type", c.through, 0, 9,
                                                              framework::fpDecimal, 4, 0));
        params.Add(std::make_unique<framework::TIntParameter>(116, "OH Overwrite Type", c.overwrite, 0, 9,
                                                              framework::fpDecimal, 4, 0));
        EXPECT_EQ(GetThroughCondition(params), c.cond);
    }
    // With none of the three parameters present the answer is the normal condition.
    framework::TParamMgr none(true);
    EXPECT_EQ(GetThroughCondition(none), tcNormal);
}
