// The OTN module's records from a scenario: each record's fields at their
// offsets in both byte orders, the configuration statements that set the
// scenario, and the growth of the default scenario with every read of the
// current HO counters.
#include "emulator/otn_module.h"
#include "emulator/unitlink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using emulator::OtnModule;
using emulator::OtnScenario;
namespace record = otn::record;

// A value of the record at `at`, in the byte order asked for.
uint64_t At(const std::vector<uint8_t> &b, std::size_t at, int size, bool big)
{
    uint64_t v = 0;
    for (int i = 0; i < size; ++i) {
        const std::size_t k =
            big ? at + static_cast<std::size_t>(i) : at + static_cast<std::size_t>(size - 1 - i);
        v = v << 8 | b.at(k);
    }
    return v;
}

OtnScenario Scenario()
{
    OtnScenario s;
    s.currentValid = 1;
    s.accumulatedValid = 0x8001;
    s.time = 61;
    s.current[{otn::ciSmBIP8Count, 0}] = {1234, 1};
    s.current[{otn::ciMldFasCount, 19}] = {55, 3};
    s.current[{otn::ciAmpDec, 0}] = {77, 1};
    s.accumulated[{otn::ciAmpDec, 0}] = {88, 1};
    s.current[{otn::ciOdulPmBIP8Denom, 0}] = {99, 1};
    s.current[{otn::ciRxRateBps, 0}] = {1000, 1};
    s.accumulated[{otn::ci10BErr, 0}] = {10, 1};
    s.monitors[{otn::miRelSkew, 2}] = {37, 1};
    s.status[3] = 0x2000;   // single statuses current
    s.status[11] = 0xFFFFF; // marker lock history valid
    s.overhead[1] = {7, 0x07, {}, {}};
    s.overhead[1].overhead[63] = 0xAB;
    s.overhead[1].frame[0] = 0xCD;
    s.ttiValid = 0x03;
    s.tti[8][0] = 0x5A;
    s.ftfl[0].flags = 2;
    s.ftfl[0].backward[127] = 0x11;
    s.channelMapValid = true;
    s.channelMap[79] = 0x83;
    s.stuff[1].echo = 0x0101;
    s.stuff[1].cmt = 15230;
    s.stuff[1].map[1903] = 0xF0;
    s.delayValid16 = 0xFFFF;
    s.delayValid32a = 0x12345678;
    s.delayValid32b = 0x9ABC;
    s.delayValues[6] = {1, 2, 3, 4};
    s.delayHistory[6][4] = 5;
    s.delayTriggers[7] = 6;
    s.delayCounts[6] = 7;
    s.apsValid = 0x1FF;
    s.apsTimes = {10, 11, 12, 13, 14, 15, 16, 17, 18};
    s.apsUpdates = 19;
    s.apsCount = 20;
    return s;
}

class OtnRecords : public ::testing::TestWithParam<bool>
{
};

TEST_P(OtnRecords, EachRecordHasItsSizeAndFields)
{
    const bool big = GetParam();
    const OtnScenario s = Scenario();
    const auto rec = [&](uint32_t item) { return emulator::EncodeOtnRecord(s, item, big); };
    struct Row {
        uint32_t item;
        std::size_t size;
        std::size_t at;
        int width;
        uint64_t value;
    };
    const Row rows[] = {
        {record::kHoCurrent, 1808, 2, 2, 1},
        {record::kHoCurrent, 1808, 4, 4, 61},
        {record::kHoCurrent, 1808, 782 + 1, 8, 1234}, // SM-BIP8 after the 86 fields before it
        {record::kHoCurrent, 1808, 782, 1, 1},
        {record::kHoCurrent, 1808, 602 + 9 * 19, 1, 3}, // FAS-LLD lane 19: overflowed
        {record::kHoCurrent, 1808, 602 + 9 * 19 + 1, 8, 55},
        {record::kHoCurrent, 1808, 1799 + 1, 8, 77}, // AMP Dec, the last field
        {record::kHoCurrent, 1808, 791, 1, 0},       // a counter the scenario lacks
        {record::kHoAccumulated, 1799, 2, 2, 0x8001},
        {record::kHoAccumulated, 1799, 1790 + 1, 8, 88}, // no GMP offset in this record
        {record::kLoCurrent, 377, 368 + 1, 8, 99},
        {record::kLoAccumulated, 368, 2, 2, 0x8001},
        {record::kEthCurrent, 611, 602 + 1, 8, 1000},   // Rx rate, the last field
        {record::kEthAccumulated, 602, 593 + 1, 8, 10}, // 10B errors: one field less
        {record::kMonitors, 304, 4 + 5 * 22, 1, 1},     // skew lane 2
        {record::kMonitors, 304, 4 + 5 * 22 + 1, 4, 37},
        {record::kStatuses, 52, 16, 4, 0x2000},
        {record::kStatuses, 52, 48, 4, 0xFFFFF},
        {record::kLoOverhead, 136, 4, 1, 7},
        {record::kLoOverhead, 136, 7, 1, 0x07},
        {record::kLoOverhead, 136, 71, 1, 0xAB},
        {record::kLoOverhead, 136, 72, 1, 0xCD},
        {record::kHoOverhead, 136, 4, 1, 0},
        {record::kTti, 584, 4, 1, 3},
        {record::kTti, 584, 520, 1, 0x5A},
        {record::kHoFtfl, 264, 4, 1, 2},
        {record::kHoFtfl, 264, 263, 1, 0x11},
        {record::kChannelMap, 88, 4, 1, 1},
        {record::kChannelMap, 88, 87, 1, 0x83},
        {record::kStuffMin, 1912, 2, 2, 0x0101},
        {record::kStuffMin, 1912, 4, 4, 15230},
        {record::kStuffMin, 1912, 1911, 1, 0xF0},
        {record::kDelay, 324, 2, 2, 0xFFFF},
        {record::kDelay, 324, 4, 4, 0x12345678},
        {record::kDelay, 324, 8, 4, 0x9ABC},
        {record::kDelay, 324, 12 + 16 * 6, 4, 1},       // TCM6 a
        {record::kDelay, 324, 12 + 16 * 6 + 12, 4, 4},  // TCM6 d
        {record::kDelay, 324, 124 + 20 * 6 + 16, 4, 5}, // TCM6 history 5
        {record::kDelay, 324, 264 + 28, 4, 6},
        {record::kDelay, 324, 296 + 24, 4, 7},
        {record::kAps, 48, 2, 2, 0x1FF},
        {record::kAps, 48, 4, 4, 10},
        {record::kAps, 48, 36, 4, 18},
        {record::kAps, 48, 40, 4, 19},
        {record::kAps, 48, 44, 4, 20},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.item) + " at " + std::to_string(r.at));
        const std::vector<uint8_t> b = rec(r.item);
        ASSERT_EQ(b.size(), r.size);
        EXPECT_EQ(At(b, r.at, r.width, big), r.value);
    }
    EXPECT_TRUE(rec(12292).empty());
}

INSTANTIATE_TEST_SUITE_P(ModuleOrder, OtnRecords, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "BigEndian" : "LittleEndian";
                         });

TEST(OtnModule, DefaultScenarioGrowsWithEveryReadOfTheCurrentCounters)
{
    OtnModule module(emulator::DefaultOtnScenario());
    const auto read = [&](uint32_t item) { return *module.block(item, true); };
    std::vector<uint8_t> acc;
    for (int n = 1; n <= 4; ++n) {
        const std::vector<uint8_t> cur = read(record::kHoCurrent);
        EXPECT_EQ(At(cur, 2, 2, true), 1u);
        EXPECT_EQ(At(cur, 782 + 1, 8, true), 2u); // SM-BIP8 a period
        acc = read(record::kHoAccumulated);
        EXPECT_EQ(At(acc, 782 + 1, 8, true), 2u * static_cast<uint64_t>(n));
        EXPECT_EQ(At(acc, 4, 4, true), static_cast<uint64_t>(n / 2)); // a second every two periods
    }
    EXPECT_EQ(At(acc, 791 + 1, 8, true), 4u * 111809973568u); // its denominator
    EXPECT_EQ(acc.at(971), 0); // the PM TIM frames, which the default lacks: not valid
    // Reads of other records do not grow it.
    read(record::kHoAccumulated);
    EXPECT_EQ(At(read(record::kHoAccumulated), 782 + 1, 8, true), 8u);
    // Every lane and status measured, none in its alarm state.
    const std::vector<uint8_t> status = read(record::kStatuses);
    EXPECT_EQ(At(status, 4, 4, true), 0xFFFFFu);
    EXPECT_EQ(At(status, 8, 4, true), 0u);
    EXPECT_EQ(At(status, 20, 4, true), 0xFFFFFu);
    EXPECT_FALSE(module.block(1234, true).has_value());
}

TEST(OtnModule, ConfigurationStatements)
{
    emulator::UnitLinkUnit unit;
    std::string error;
    const char *good[] = {
        "application otn1 otn",
        "otn otn1 counter current 110 0 100",
        "otn otn1 counter accumulated 6 19 5 3",
        "otn otn1 valid current 0",
        "otn otn1 valid accumulated 1",
        "otn otn1 time 61",
        "otn otn1 grow on  # counting",
        "otn otn1 monitor 1 3 40 0",
        "otn otn1 status 11 fffff",
        "otn otn1 overhead lo 7 21 00112233 AB",
        "otn otn1 tti 3 8 5A5B",
        "otn otn1 ftfl ho 2 01 02",
        "otn otn1 chmap 1 0 83 79 80",
        "otn otn1 stuff min 101 15230 FFEE",
        "otn otn1 delay valid ffff 1 2",
        "otn otn1 delay value 7 1 2 3 4",
        "otn otn1 delay history 1 5 6 7 8 9",
        "otn otn1 delay triggers 1 2 3 4 5 6 7 8",
        "otn otn1 delay counts 1 2 3 4 5 6 7",
        "otn otn1 aps valid 1ff",
        "otn otn1 aps times 1 2 3 4 5 6 7 8 9",
        "otn otn1 aps counts 10 11",
    };
    for (const char *line : good)
        EXPECT_TRUE(unit.applyStatement(line, error)) << line << ": " << error;
    const auto module = std::dynamic_pointer_cast<OtnModule>(unit.measureSource("otn1"));
    ASSERT_NE(module, nullptr);
    const OtnScenario s = module->scenario();
    EXPECT_EQ(s.current.at({110, 0}).value, 100u);
    EXPECT_EQ(s.accumulated.at({6, 19}).flags, 3);
    EXPECT_EQ(s.currentValid, 0);
    EXPECT_EQ(s.time, 61u);
    EXPECT_TRUE(s.growing);
    EXPECT_EQ(s.monitors.at({1, 3}).flags, 0);
    EXPECT_EQ(s.status[11], 0xFFFFFu);
    EXPECT_EQ(s.overhead[1].psi, 0x21);
    EXPECT_EQ(s.overhead[1].overhead[3], 0x33);
    EXPECT_EQ(s.overhead[1].frame[0], 0xAB);
    EXPECT_EQ(s.tti[8][1], 0x5B);
    EXPECT_EQ(s.ftfl[0].backward[0], 0x02);
    EXPECT_TRUE(s.channelMapValid);
    EXPECT_EQ(s.channelMap[0], 0x83);
    EXPECT_EQ(s.channelMap[79], 0x80);
    EXPECT_EQ(s.stuff[1].echo, 0x101);
    EXPECT_EQ(s.stuff[1].map[1], 0xEE);
    EXPECT_EQ(s.stuff[1].map.size(), record::kStuffMapSize);
    EXPECT_EQ(s.delayValid32b, 2u);
    EXPECT_EQ(s.delayValues[6][3], 4u);
    EXPECT_EQ(s.delayHistory[0][4], 9u);
    EXPECT_EQ(s.delayCounts[6], 7u);
    EXPECT_EQ(s.apsTimes[8], 9u);
    EXPECT_EQ(s.apsCount, 11u);

    const char *bad[] = {
        "otn nobody counter current 110 0 1", // no such application
        "otn otn1 counter both 110 0 1",      // no such side
        "otn otn1 counter current 240 0 1",   // no such counter
        "otn otn1 counter current 110 1 1",   // a single counter has no lane 1
        "otn otn1 counter current 6 20 1",    // no lane 20
        "otn otn1 counter current 110 0 1 4", // flags beyond valid and overflow
        "otn otn1 valid current 65536",
        "otn otn1 grow maybe",
        "otn otn1 monitor 3 0 1", // no such monitor
        "otn otn1 status 12 1",   // no such mask
        "otn otn1 overhead mid 1 0",
        "otn otn1 overhead ho 8 0",     // flags beyond the three
        "otn otn1 overhead ho 1 0 ABC", // odd hex
        "otn otn1 tti 3 9 00",          // no such TTI
        "otn otn1 chmap 1 80 01",       // no such slot
        "otn otn1 stuff both 0 1",
        "otn otn1 delay value 8 1 2 3 4", // no such delay
        "otn otn1 delay counts 1 2 3",    // counts missing
        "otn otn1 aps times 1 2",
        "otn otn1 speed 10",
        "application otn1 otn fancy",
    };
    for (const char *line : bad)
        EXPECT_FALSE(unit.applyStatement(line, error)) << line;
    EXPECT_EQ(module->scenario().current.at({110, 0}).value, 100u); // nothing changed

    ASSERT_TRUE(unit.applyStatement("application demo otn default", error));
    const auto demo = std::dynamic_pointer_cast<OtnModule>(unit.measureSource("demo"));
    ASSERT_NE(demo, nullptr);
    EXPECT_TRUE(demo->scenario().growing);
}

TEST(OtnModule, AddOtnModuleGivesTheSlotItsPersonality)
{
    emulator::UnitLinkUnit unit;
    const auto module = emulator::AddOtnModule(unit, 3, false);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(unit.measureSource("OTN3"), module);
    EXPECT_TRUE(module->scenario().growing);
}

} // namespace

namespace
{

// The single statuses (current mask, record 12801 byte 16) of a read.
uint32_t SingleStatuses(OtnModule &m, bool big)
{
    return static_cast<uint32_t>(At(*m.block(record::kStatuses, big), 16, 4, big));
}

std::vector<uint8_t> Param(int first, int second, bool big)
{
    std::vector<uint8_t> p(4);
    for (int k = 0; k < 2; ++k) {
        const int v = k == 0 ? first : second;
        p[2 * k] = static_cast<uint8_t>(big ? v >> 8 : v);
        p[2 * k + 1] = static_cast<uint8_t>(big ? v : v >> 8);
    }
    return p;
}

} // namespace

// The capture operations show in the statuses: a start its running bit
// (OH 9, frame 11, GMP 12), a scripted or manual trigger the trigger bit
// (OH 8, frame 10), a stop clears both; delay (23/24) and APS (21/22) show
// their end bits (6, 7) and count on with every read of their records.
TEST(OtnModule, OperationsShowInTheStatusesAndAdvanceTheMeasurements)
{
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        OtnModule m(emulator::DefaultOtnScenario());
        const uint32_t quiet = SingleStatuses(m, big);
        EXPECT_EQ(quiet & 0x1FC0u, 0u);
        struct Step {
            uint32_t code;
            uint32_t bits; // shown afterwards
        };
        const Step steps[] = {{12, 0x300},  {13, 0}, {15, 0xC00}, {14, 0xC00}, {16, 0},    {18, 0x1000},
                              {20, 0x1000}, {19, 0}, {23, 0x40},  {21, 0xC0},  {24, 0x80}, {22, 0}};
        for (const Step &s : steps) {
            m.operated(s.code);
            EXPECT_EQ(SingleStatuses(m, big) & 0x1FC0u, s.bits) << s.code;
        }
        // Without the scripted trigger only the manual one triggers.
        OtnScenario manual = emulator::DefaultOtnScenario();
        manual.capture.triggers = false;
        m.setScenario(manual);
        m.operated(12);
        EXPECT_EQ(SingleStatuses(m, big) & 0x1FC0u, 0x200u);
        m.operated(17); // the frame's trigger: not the running capture's
        EXPECT_EQ(SingleStatuses(m, big) & 0x1FC0u, 0x200u);
        m.operated(14);
        EXPECT_EQ(SingleStatuses(m, big) & 0x1FC0u, 0x300u);
        EXPECT_EQ(m.captureRunning(), 0);
        m.operated(13);
        EXPECT_EQ(m.captureRunning(), -1);

        m.operated(23);
        m.operated(21);
        const auto delay = [&] {
            return At(*m.block(record::kDelay, big), record::kDelayCountsAt + 24, 4, big);
        };
        const auto aps = [&] { return At(*m.block(record::kAps, big), 40, 4, big); };
        EXPECT_EQ(delay(), 1u);
        EXPECT_EQ(delay(), 2u);
        EXPECT_EQ(aps(), 1u);
        m.operated(24);
        m.operated(22);
        EXPECT_EQ(delay(), 2u);
        EXPECT_EQ(aps(), 1u);
    }
}

// The capture memory at its literal offsets: the 12-byte head (records at
// 2, trigger at 4, total at 6), then the records; the memory is the last
// capture's type only, and the scripted faults.
TEST(OtnModule, CaptureRepliesAndTheirFaults)
{
    using emulator::CaptureReplyFault;
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        OtnModule m(emulator::DefaultOtnScenario());
        EXPECT_EQ(m.moduleData(4, Param(0, 20, big), big)->bytes.size(), 12u) << "nothing captured yet";
        m.operated(12);
        m.operated(13);
        auto oh = m.moduleData(4, Param(510, 20, big), big);
        ASSERT_TRUE(oh);
        EXPECT_EQ(oh->id, 4);
        ASSERT_EQ(oh->bytes.size(), 12u + 2 * 68);
        EXPECT_EQ(At(oh->bytes, 2, 2, big), 2u);
        EXPECT_EQ(At(oh->bytes, 4, 2, big), 256u);
        EXPECT_EQ(At(oh->bytes, 6, 2, big), 512u);
        EXPECT_EQ(oh->bytes[12 + 6], 0xFE);      // MFAS of frame 510
        EXPECT_EQ(oh->bytes[12 + 64 + 6], 0xFF); // and of 511
        EXPECT_EQ(At(oh->bytes, 12 + 128, 4, big), 4u);
        EXPECT_EQ(At(oh->bytes, 12 + 132, 4, big), 2u); // every eighth frame: two rows
        EXPECT_EQ(m.moduleData(5, Param(0, 0, big), big)->bytes.size(), 12u + 1364) << "no frame capture";

        m.operated(15);
        m.operated(16);
        auto frame = m.moduleData(5, Param(1, 11, big), big);
        ASSERT_EQ(frame->bytes.size(), 1376u);
        EXPECT_EQ(At(frame->bytes, 4, 2, big), 1u);
        EXPECT_EQ(At(frame->bytes, 6, 2, big), 24u);
        EXPECT_EQ(frame->bytes[12], static_cast<uint8_t>((11 * 1360 + 1) & 0xFF));
        EXPECT_EQ(At(frame->bytes, 1372, 4, big), 102u);

        m.operated(18);
        m.operated(19);
        auto gmp = m.moduleData(6, Param(290, 150, big), big);
        ASSERT_EQ(gmp->bytes.size(), 12u + 10 * 8);
        EXPECT_EQ(At(gmp->bytes, 2, 2, big), 10u);
        EXPECT_EQ(At(gmp->bytes, 4, 2, big), 0xFFFFu);
        EXPECT_EQ(At(gmp->bytes, 6, 2, big), 300u);
        // Record 299: Cm(t) 14529 and CnD 3 most significant byte first in
        // either order, a CRC error of JC3, status 19.
        const std::vector<uint8_t> last(gmp->bytes.end() - 8, gmp->bytes.end());
        EXPECT_EQ(last, (std::vector<uint8_t>{0x38, 0xC1, 0x23, 19, 0x38, 0xC1, 0, 3}));

        struct Case {
            CaptureReplyFault fault;
            uint16_t item;
            std::size_t size;
            uint16_t id;
            uint64_t at2, at6;
        };
        const Case cases[] = {
            {CaptureReplyFault::Short, 6, 12 + 150 * 8 - 1, 6, 150, 300},
            {CaptureReplyFault::MoreThanAsked, 6, 12 + 150 * 8, 6, 151, 300},
            {CaptureReplyFault::BeyondTotal, 6, 12 + 150 * 8, 6, 150, 149},
            {CaptureReplyFault::NoRecords, 6, 12, 6, 0, 300},
            {CaptureReplyFault::WrongItem, 6, 12 + 150 * 8, 3, 150, 300},
            {CaptureReplyFault::TotalTooLarge, 6, 12 + 150 * 8, 6, 150, 513},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(static_cast<int>(c.fault));
            OtnScenario s = emulator::DefaultOtnScenario();
            s.capture.fault = c.fault;
            s.capture.faultRead = 1;
            m.setScenario(s);
            m.operated(18);
            m.operated(19);
            EXPECT_EQ(m.moduleData(6, Param(0, 150, big), big)->bytes.size(), 12u + 150 * 8);
            auto r = m.moduleData(6, Param(0, 150, big), big);
            EXPECT_EQ(r->bytes.size(), c.size);
            EXPECT_EQ(r->id, c.id);
            EXPECT_EQ(At(r->bytes, 2, 2, big), c.at2);
            EXPECT_EQ(At(r->bytes, 6, 2, big), c.at6);
            EXPECT_EQ(m.captureReads(), 2u);
        }
        OtnScenario s = emulator::DefaultOtnScenario();
        s.capture.fault = CaptureReplyFault::ValidTooLarge;
        m.setScenario(s);
        m.operated(15);
        EXPECT_EQ(At(m.moduleData(5, Param(0, 0, big), big)->bytes, 1372, 4, big), 205u);
        EXPECT_FALSE(m.moduleData(7, Param(0, 0, big), big));
        EXPECT_FALSE(m.moduleData(4, std::vector<uint8_t>(3), big));
    }
}
