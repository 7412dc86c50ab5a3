// The entry-to-bit tables, walked once per record, and the codings.
#include "RegisterLayout.h"

#include "cfp/CfpModule.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace cfp::layout;

struct Use {
    const Register *reg;
    int lanes; // 1 for a module register
};

// Every entry of a record is claimed by exactly one field, except the
// entries listed as gaps; no two fields of a register share a bit, and each
// field lies inside its register.
void expectCovers(const std::vector<Use> &uses, size_t size, const std::set<int> &gaps, unsigned registerBits)
{
    std::map<int, int> claims;
    for (const Use &use : uses) {
        for (int lane = 0; lane < use.lanes; ++lane) {
            uint32_t bitsTaken = 0;
            for (const Field &field : use.reg->fields) {
                const int entry = field.entry + lane * use.reg->laneStep;
                ++claims[entry];
                ASSERT_LE(field.bit + field.width, registerBits) << "entry " << entry;
                const uint32_t bits = (field.width >= 32 ? 0xFFFFFFFFu : (1u << field.width) - 1u)
                                      << field.bit;
                EXPECT_EQ(bitsTaken & bits, 0u)
                    << "entry " << entry << " shares a bit at " << std::hex << use.reg->address + lane;
                bitsTaken |= bits;
            }
        }
    }
    for (int entry = 0; entry < static_cast<int>(size); ++entry) {
        const int expected = gaps.count(entry) != 0 ? 0 : 1;
        EXPECT_EQ(claims[entry], expected) << "entry " << entry;
    }
    EXPECT_LT(claims.rbegin()->first, static_cast<int>(size));
}

TEST(RegisterLayout, EveryRecordEntryHasOnePlace)
{
    constexpr int kLanes = cfp::kMaxLanes;
    expectCovers({{&kCtrlPins, 1}}, std::tuple_size_v<cfp::CtrlPinRecord>, {}, 32);
    expectCovers({{&kAlarmPins, 1}}, std::tuple_size_v<cfp::AlarmPinRecord>, {}, 32);
    expectCovers({{&kTxControl, 1}, {&kTxLaneDisable, 1}}, std::tuple_size_v<cfp::NetworkTxControlRecord>, {},
                 16);
    expectCovers({{&kRxControl, 1}, {&kRxLane, kLanes}}, std::tuple_size_v<cfp::NetworkRxControlRecord>, {},
                 16);
    expectCovers({{&kHostControl, 1}, {&kHostLane, kLanes}}, std::tuple_size_v<cfp::HostControlRecord>, {},
                 16);

    std::vector<Use> faws = {{&kAlarmPins, 1}};
    for (const Register &reg : kFawsModule)
        faws.push_back({&reg, 1});
    for (const Register &reg : kFawsNetworkLane)
        faws.push_back({&reg, kLanes});
    faws.push_back({&kFawsHostLane, kLanes});
    std::set<int> fawsGaps; // the summary places and the lane texts
    for (int entry = 6; entry <= 44; ++entry)
        fawsGaps.insert(entry);
    for (int lane = 0; lane < kLanes; ++lane) {
        fawsGaps.insert(117 + 29 * lane);
        fawsGaps.insert(381 + 3 * lane);
    }
    expectCovers(faws, std::tuple_size_v<cfp::FawsRecord>, fawsGaps, 32);

    std::vector<Use> enables;
    for (const Register &reg : kEnableModule)
        enables.push_back({&reg, 1});
    enables.push_back({&kEnableNetworkAlarms, kLanes});
    enables.push_back({&kEnableNetworkStatus, kLanes});
    enables.push_back({&kEnableHostLane, kLanes});
    expectCovers(enables, std::tuple_size_v<cfp::FawsEnableRecord>, {}, 16);
}

TEST(RegisterLayout, EnableGroupsSwapTheLowAlarmAndLowWarning)
{
    // Record order high alarm, high warning, low alarm, low warning; bit
    // order high alarm, high warning, low warning, low alarm.
    const Field &lowAlarm = kEnableAlarmsFields[2];
    const Field &lowWarning = kEnableAlarmsFields[3];
    EXPECT_EQ(lowAlarm.entry, 24);
    EXPECT_EQ(lowAlarm.bit, 8);
    EXPECT_EQ(lowWarning.entry, 25);
    EXPECT_EQ(lowWarning.bit, 9);
    // The status record keeps the bit order: lane 2's RX power low alarm.
    EXPECT_EQ(kFawsLaneAlarmsFields[15].entry + 2 * kFawsNetworkLaneStep, 89 + 58 + 15);
    EXPECT_EQ(kFawsLaneAlarmsFields[15].bit, 0);
}

struct CodingCase {
    Field field;
    int32_t value;
    uint32_t packed;
};

class Packing : public ::testing::TestWithParam<CodingCase>
{
};

TEST_P(Packing, PacksTheEntryIntoItsBits)
{
    const CodingCase &c = GetParam();
    EXPECT_EQ(Pack(c.field, c.value), c.packed) << c.value;
}

// The Tx PRBS generator at bits 14-12, an MCLK field at bits 7-5, a flag at
// bit 0, the Rx amplitude byte and a host emphasis nibble.
constexpr Field kPrbs = Selector(0, 14);
constexpr Field kMclk = Field3(5, 5);
constexpr Field kBit0 = Flag(7, 0);
constexpr Field kByte = {20, 0, 8, Coding::Cut};
constexpr Field kNibble = {3, 0, 4, Coding::Cut};

INSTANTIATE_TEST_SUITE_P(Codings, Packing,
                         ::testing::Values(CodingCase{kPrbs, 0, 0x0000}, CodingCase{kPrbs, 1, 0x4000},
                                           CodingCase{kPrbs, 2, 0x5000}, CodingCase{kPrbs, 3, 0x6000},
                                           CodingCase{kPrbs, 4, 0x7000}, CodingCase{kPrbs, 5, 0x0000},
                                           CodingCase{kPrbs, -1, 0x0000}, CodingCase{kMclk, 7, 0x00E0},
                                           CodingCase{kMclk, 8, 0x0000}, CodingCase{kMclk, -1, 0x0000},
                                           CodingCase{kBit0, 1, 0x0001}, CodingCase{kBit0, 2, 0x0000},
                                           CodingCase{kBit0, -1, 0x0000}, CodingCase{kByte, 300, 0x002C},
                                           CodingCase{kNibble, 17, 0x0001}));

TEST(Decoding, ADisabledSelectorReadsOffWhateverItsPattern)
{
    const std::pair<uint32_t, int32_t> cases[] = {{0x0000, 0}, {0x1000, 0}, {0x3000, 0}, {0x4000, 1},
                                                  {0x5000, 2}, {0x6000, 3}, {0x7000, 4}, {0x8FFF, 0}};
    for (const auto &[word, value] : cases)
        EXPECT_EQ(Decode(kPrbs, word), value) << std::hex << word;
    EXPECT_EQ(Decode(kMclk, 0xFFFF), 7);
    EXPECT_EQ(Decode({86, 0, 16, Coding::Signed}, 0xFFFE), -2);
    EXPECT_EQ(Decode({87, 0, 16, Coding::Unsigned}, 0xFFFE), 0xFFFE);
}

} // namespace
