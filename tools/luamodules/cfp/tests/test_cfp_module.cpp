/*
 * Drives CfpModule against a fake register bus and checks the records and texts it returns, the
 * order of bus accesses in the fake's log, and what lands in the register cache. A typical test
 * sets fake registers, may plant a failure status at one address, calls a module method and
 * compares. Lane counts steer many of the tests: they are ten and ten until ReadNvr changes them,
 * so a test that needs other counts calls SetLaneCounts first, which also empties the log.
 */
#include "CfpFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{

using cfp::testing::Access;
using cfp::testing::AccessKind;
using Reads = std::vector<uint16_t>;
using Writes = std::vector<std::pair<uint16_t, uint16_t>>;

// Both ends are included. The counter is wider than the addresses, so a last address of 0xFFFF
// would still end the loop.
Reads range(uint16_t first, uint16_t last)
{
    Reads addresses;
    for (uint32_t a = first; a <= last; ++a)
        addresses.push_back(static_cast<uint16_t>(a));
    return addresses;
}

Reads join(std::initializer_list<Reads> parts)
{
    Reads all;
    for (const Reads &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// One register per lane at consecutive addresses: lanes(0xA280, 10) is 0xA280 to 0xA289.
Reads lanes(uint16_t first, int count)
{
    return range(first, static_cast<uint16_t>(first + count - 1));
}

// ---- NVR snapshot and lane counts

using LaneCountTest = CfpFixture;

TEST_F(LaneCountTest, AreTenAndTenBeforeAnyRead)
{
    int network = 0;
    int host = 0;
    EXPECT_EQ(module->GetLaneCounts(network, host), 0);
    EXPECT_EQ(network, 10);
    EXPECT_EQ(host, 10);
}

// The high nibble of the low byte is the network count and the low nibble the host count. 0x1234
// therefore gives 3 and 4, and 0xAB gives 10 and 10 because 11 is cut to 10.
TEST_F(LaneCountTest, ComeFromTheNibblesOf0x8009)
{
    struct Case {
        uint16_t value;
        int network;
        int host;
    };
    // 12 is above 10 and 0 means 10; bits above 7 play no part.
    for (const Case &c : {Case{0x4A, 4, 10}, Case{0xC0, 10, 10}, Case{0x00, 10, 10}, Case{0x1234, 3, 4},
                          Case{0xAB, 10, 10}, Case{0x11, 1, 1}}) {
        fake->registers[0x8009] = c.value;
        ASSERT_EQ(module->ReadNvr(), 0);
        int network = 0;
        int host = 0;
        module->GetLaneCounts(network, host);
        EXPECT_EQ(network, c.network) << std::hex << c.value;
        EXPECT_EQ(host, c.host) << std::hex << c.value;
    }
}

TEST_F(LaneCountTest, AreTakenFromTheCacheAlsoAfterAFailedRead)
{
    module->Cache().Store(0x8009, 0x23);
    fake->registers[0x8009] = 0x45;
    // The very first NVR read fails, so 0x45 never reaches the cache. The counts still move from
    // ten and ten to 2 and 3, taken from the 0x23 stored beforehand: ReadNvr refreshes them even
    // when it returns an error.
    fake->FailAt(AccessKind::ReadMdio, 0x8001, 3);
    EXPECT_EQ(module->ReadNvr(), 3);
    int network = 0;
    int host = 0;
    module->GetLaneCounts(network, host);
    EXPECT_EQ(network, 2);
    EXPECT_EQ(host, 3);
}

using ReadNvrTest = CfpFixture;

TEST_F(ReadNvrTest, ReadsBothTablesInOrderIntoTheCache)
{
    // The XOR gives each address its own value, such as 0xDA01 at 0x8001, so a word cached under
    // the wrong address shows up.
    for (uint32_t a = 0x8000; a <= 0x80FF; ++a)
        fake->registers[static_cast<uint16_t>(a)] = static_cast<uint16_t>(a ^ 0x5A00);
    EXPECT_EQ(module->ReadNvr(), 0);
    const Reads first =
        join({range(0x8001, 0x8003), range(0x8006, 0x800F), range(0x8012, 0x8020), range(0x806E, 0x807A)});
    const Reads second = join({range(0x8080, 0x8097), range(0x80A8, 0x80C7)});
    ASSERT_EQ(first.size(), 41u);
    ASSERT_EQ(second.size(), 56u);
    EXPECT_EQ(fake->Addresses(AccessKind::ReadMdio), join({first, second}));
    for (uint16_t a : join({first, second}))
        EXPECT_EQ(module->Cache().Value(a), a ^ 0x5A00) << std::hex << a;
    // 0x8000 and the gap at 0x8004 belong to neither table and must stay out of the cache.
    EXPECT_FALSE(module->Cache().Holds(0x8000));
    EXPECT_FALSE(module->Cache().Holds(0x8004));
}

TEST_F(ReadNvrTest, StopsAtTheFirstFailureAndKeepsWhatWasRead)
{
    fake->registers[0x8001] = 0x11;
    fake->registers[0x8002] = 0x22;
    fake->registers[0x8003] = 0x33;
    module->Cache().Store(0x8003, 0x99);
    // The third access fails, which is the read of 0x8003. Its older cached value 0x99 must
    // survive, not be replaced by the register's 0x33 or cleared.
    fake->FailAtAccess(3, 7);
    EXPECT_EQ(module->ReadNvr(), 7);
    EXPECT_EQ(fake->Addresses(AccessKind::ReadMdio), (Reads{0x8001, 0x8002, 0x8003}));
    EXPECT_EQ(module->Cache().Value(0x8001), 0x11);
    EXPECT_EQ(module->Cache().Value(0x8002), 0x22);
    EXPECT_EQ(module->Cache().Value(0x8003), 0x99);
    EXPECT_FALSE(module->Cache().Holds(0x8006));
}

// ---- Identifier

using IsCfpTest = CfpFixture;

TEST_F(IsCfpTest, IsTheIdentifier14ReadFreshEachTime)
{
    fake->registers[0x8000] = 14;
    EXPECT_TRUE(module->IsCfp());
    // The low byte of 0x010E is 14, but the whole word is compared, so this is no match.
    fake->registers[0x8000] = 0x010E;
    EXPECT_FALSE(module->IsCfp());
    fake->registers[0x8000] = 14;
    fake->FailAt(AccessKind::ReadMdio, 0x8000, 2);
    EXPECT_FALSE(module->IsCfp());
    EXPECT_EQ(fake->Addresses(AccessKind::ReadMdio), (Reads{0x8000, 0x8000, 0x8000}));
    // The identifier is read past the cache. Each call costs one bus read and leaves nothing
    // behind, so a swapped module is noticed at the next call.
    EXPECT_FALSE(module->Cache().Holds(0x8000));
}

// ---- Pins

using PinTest = CfpFixture;

TEST_F(PinTest, ControlWordSplitsIntoTheRecordAndPacksBack)
{
    fake->ctrlWord = (1u << 28) | (1u << 16) | (1u << 12) | 0x0EEE'EEEEu; // other bits are not pins
    cfp::CtrlPinRecord record{};
    EXPECT_EQ(module->ReadCtrlPins(record), 0);
    EXPECT_EQ(record, (cfp::CtrlPinRecord{1, 1, 0, 0, 1, 0, 0, 0}));

    EXPECT_EQ(module->WriteCtrlPins({0, 0, 1, 1, 0, 1, 1, 1}), 0);
    // The word is built from the record alone. The non-pin bits set above are gone after the
    // write, because nothing merges in the old word.
    EXPECT_EQ(fake->ctrlWord, (1u << 20) | (1u << 24) | (1u << 8) | (1u << 4) | 1u);
    // Only an entry equal to 1 sets its bit.
    EXPECT_EQ(module->WriteCtrlPins({2, -1, 1, 0, 0, 0, 0, 0}), 0);
    EXPECT_EQ(fake->ctrlWord, 1u << 20);
}

TEST_F(PinTest, AFailedReadLeavesTheRecord)
{
    // All bits are set in both words, so a record filled in despite the error would differ from
    // its zeroed start.
    fake->ctrlWord = 0xFFFF'FFFFu;
    fake->alarmWord = 0xFFFF'FFFFu;
    fake->FailAt(AccessKind::ReadCtrl, 7);
    fake->FailAt(AccessKind::ReadAlarm, 8);
    cfp::CtrlPinRecord ctrl{};
    cfp::AlarmPinRecord alarm{};
    EXPECT_EQ(module->ReadCtrlPins(ctrl), 7);
    EXPECT_EQ(module->ReadAlarmPins(alarm), 8);
    EXPECT_EQ(ctrl, cfp::CtrlPinRecord{});
    EXPECT_EQ(alarm, cfp::AlarmPinRecord{});
}

TEST_F(PinTest, AlarmWordSplitsIntoTheRecord)
{
    fake->alarmWord = (1u << 17) | (1u << 25) | (1u << 5) | (1u << 0);
    cfp::AlarmPinRecord alarm{};
    EXPECT_EQ(module->ReadAlarmPins(alarm), 0);
    EXPECT_EQ(alarm, (cfp::AlarmPinRecord{1, 0, 1, 0, 1, 0}));
}

// ---- FAWS status

class ReadFawsTest : public CfpFixture
{
  protected:
    cfp::FawsRecord record{};
    cfp::FawsLaneTexts texts;
};

TEST_F(ReadFawsTest, ReadsInOrderAndDecodesEveryPart)
{
    // This must come before SetLaneCounts. ReadFaws takes the PRBS bits from the cache, and the
    // NVR read inside SetLaneCounts is what puts 0x8071 there.
    fake->registers[0x8071] = (1u << 3) | (1u << 6); // network and host lane PRBS
    SetLaneCounts(0x32);
    fake->alarmWord = (1u << 21) | (1u << 1);
    fake->registers[0xA022] = 0x0101;
    fake->registers[0xA023] = 1u << 13;
    fake->registers[0xA024] = 1u << 1;
    fake->registers[0xA026] = 1u << 7;
    fake->registers[0xA02F] = 0xFFFE;
    fake->registers[0xA031] = 0xFFFE;
    fake->registers[0xA222] = 0x8001;
    fake->registers[0xA232] = (1u << 15) | (1u << 2);
    fake->registers[0xA2C2] = 0x8000;
    fake->registers[0xA2D2] = 0x8000;
    fake->registers[0xA411] = 0x0002;
    fake->registers[0xA038] = 0x0801;
    fake->registers[0xA291] = 0x0001;
    fake->registers[0xA039] = 0x0000;

    EXPECT_EQ(module->ReadFaws(record, texts), 0);
    // The general registers come first, then all six registers of one network lane before the next
    // lane, then the host lanes. Each side's period word is read just ahead of its lane counts.
    // With counts 0x32 that is three network and two host lanes.
    const Reads expected = join({{0xA022, 0xA023, 0xA024, 0xA025, 0xA026, 0xA02F, 0xA030, 0xA031},
                                 {0xA220, 0xA230, 0xA2A0, 0xA2B0, 0xA2C0, 0xA2D0, 0xA221, 0xA231, 0xA2A1,
                                  0xA2B1, 0xA2C1, 0xA2D1, 0xA222, 0xA232, 0xA2A2, 0xA2B2, 0xA2C2, 0xA2D2},
                                 {0xA410, 0xA411},
                                 {0xA038, 0xA290, 0xA291, 0xA292},
                                 {0xA039, 0xA430, 0xA431}});
    EXPECT_EQ(fake->Addresses(AccessKind::ReadMdio), expected);
    EXPECT_EQ(fake->log.front().kind, AccessKind::ReadAlarm);

    // Collecting every nonzero entry, not just probing the expected ones, also catches a bit that
    // is decoded into a wrong place.
    std::vector<std::pair<int, int32_t>> set;
    for (size_t i = 0; i < record.size(); ++i)
        if (record[i] != 0)
            set.emplace_back(static_cast<int>(i), record[i]);
    // Network lanes take 29 entries each from entry 89 on, so lane 2 starts at 147. Host lanes
    // follow at 89 + 10 x 29 = 379 with three entries each, which puts host lane 1 at 382.
    const int lane2 = 89 + 2 * 29;
    const std::vector<std::pair<int, int32_t>> expectedSet = {{1, 1},
                                                              {5, 1},
                                                              {45, 1},
                                                              {53, 1},
                                                              {54, 1},
                                                              {65, 1},
                                                              {78, 1},
                                                              {86, -2},
                                                              {88, 0xFFFE},
                                                              {lane2, 1},
                                                              {lane2 + 15, 1},
                                                              {lane2 + 16, 1},
                                                              {lane2 + 23, 1},
                                                              {lane2 + 26, -32768},
                                                              {lane2 + 27, 0x8000},
                                                              {379 + 3, 1}};
    // Signed and unsigned readings sit side by side in the record: 0xFFFE becomes -2 in entry 86
    // but 65534 in entry 88, and 0x8000 becomes -32768 in one lane entry and 32768 in the next.
    EXPECT_EQ(set, expectedSet);
    EXPECT_EQ(texts.network[0], "0.00E-00");
    // The network period 0x0801 is 4 and lane 1 counted 1, hence a quarter. The host period is
    // zero, so its lanes show dashes although their counts were read.
    EXPECT_EQ(texts.network[1], "2.50E-01");
    EXPECT_EQ(texts.network[2], "0.00E-00");
    EXPECT_EQ(texts.host[0], "--------");
    EXPECT_EQ(texts.host[1], "--------");
    for (int lane = 3; lane < 10; ++lane)
        EXPECT_EQ(texts.network[static_cast<size_t>(lane)], "");
    for (uint16_t a : expected)
        EXPECT_TRUE(module->Cache().Holds(a)) << std::hex << a;
}

TEST_F(ReadFawsTest, WithoutLanePrbsEveryLaneTextIsDashesAndNoCountIsRead)
{
    // No NVR read runs here, so the lane counts stay at ten and all ten texts on each side are
    // filled.
    module->Cache().Store(0x8071, 0);
    EXPECT_EQ(module->ReadFaws(record, texts), 0);
    for (int lane = 0; lane < 10; ++lane) {
        EXPECT_EQ(texts.network[static_cast<size_t>(lane)], "--------");
        EXPECT_EQ(texts.host[static_cast<size_t>(lane)], "--------");
        EXPECT_FALSE(fake->Accessed(static_cast<uint16_t>(0xA290 + lane)));
        EXPECT_FALSE(fake->Accessed(static_cast<uint16_t>(0xA430 + lane)));
    }
    EXPECT_FALSE(fake->Accessed(0xA038));
    EXPECT_FALSE(fake->Accessed(0xA039));
}

TEST_F(ReadFawsTest, LanesAboveTheLaneCountAreNeitherReadNorTouched)
{
    fake->registers[0x8071] = (1u << 3) | (1u << 6);
    SetLaneCounts(0x42);
    // The range also covers the lane counts from 0xA290 on. Lane 3 therefore reads 0xFFFF as its
    // count and shows Overflow below.
    for (uint32_t a = 0xA220; a <= 0xA2DF; ++a)
        fake->registers[static_cast<uint16_t>(a)] = 0xFFFF;
    record.fill(77);
    for (auto *side : {&texts.network, &texts.host})
        side->fill("kept");

    EXPECT_EQ(module->ReadFaws(record, texts), 0);
    for (int lane = 4; lane < 10; ++lane) {
        for (uint16_t base : {0xA220, 0xA230, 0xA2A0, 0xA2B0, 0xA2C0, 0xA2D0, 0xA290})
            EXPECT_FALSE(fake->Accessed(static_cast<uint16_t>(base + lane))) << std::hex << base + lane;
        EXPECT_EQ(texts.network[static_cast<size_t>(lane)], "kept");
    }
    for (int lane = 2; lane < 10; ++lane) {
        EXPECT_FALSE(fake->Accessed(static_cast<uint16_t>(0xA410 + lane)));
        EXPECT_FALSE(fake->Accessed(static_cast<uint16_t>(0xA430 + lane)));
        EXPECT_EQ(texts.host[static_cast<size_t>(lane)], "kept");
    }
    // Four network lanes end at entry 89 + 116 = 205 and two host lanes at 379 + 6 = 385. From
    // there to the end of each block the caller's 77 must remain, so callers can't take these
    // entries as cleared.
    for (int entry = 89 + 4 * 29; entry < 379; ++entry)
        EXPECT_EQ(record[static_cast<size_t>(entry)], 77) << entry;
    for (int entry = 379 + 2 * 3; entry < 409; ++entry)
        EXPECT_EQ(record[static_cast<size_t>(entry)], 77) << entry;
    EXPECT_EQ(record[89 + 3 * 29], 1); // lane 3 was read
    EXPECT_EQ(texts.network[3], "Overflow");
}

TEST_F(ReadFawsTest, AFailureEndsTheReadsButTheCacheIsStillDecoded)
{
    fake->registers[0x8071] = (1u << 3) | (1u << 6);
    SetLaneCounts(0x22);
    fake->registers[0xA022] = 1u << 8;
    module->Cache().Store(0xA220, 0x8000); // from an earlier read
    texts.network[5] = "kept";
    // The failure strikes the third general register. 0xA022 is fresh in the cache by then, and
    // 0xA220 still holds its older word, so entries 45 and 89 are both decoded.
    fake->FailAt(AccessKind::ReadMdio, 0xA024, 9);

    EXPECT_EQ(module->ReadFaws(record, texts), 9);
    EXPECT_EQ(fake->Addresses(AccessKind::ReadMdio), (Reads{0xA022, 0xA023, 0xA024}));
    EXPECT_EQ(record[45], 1);
    EXPECT_EQ(record[89], 1);
    // The count steps never ran, so the lanes the module has show dashes. Lane 5 lies above the
    // count of 2 and keeps its text.
    EXPECT_EQ(texts.network[0], "--------");
    EXPECT_EQ(texts.network[1], "--------");
    EXPECT_EQ(texts.network[5], "kept");
    EXPECT_EQ(texts.host[0], "--------");
    EXPECT_EQ(texts.host[1], "--------");
}

TEST_F(ReadFawsTest, AFailedCountReadLeavesTheLaterLaneTexts)
{
    fake->registers[0x8071] = (1u << 3) | (1u << 6);
    SetLaneCounts(0x44);
    fake->registers[0xA038] = 0x0801;
    for (auto *side : {&texts.network, &texts.host})
        side->fill("kept");
    // 0xA292 is the count of network lane 2. Lanes 0 and 1 already have their texts by then. Lanes
    // 2 and 3 keep the caller's text instead of turning to dashes, unlike a failure that comes
    // before the count step starts.
    fake->FailAt(AccessKind::ReadMdio, 0xA292, 4);

    EXPECT_EQ(module->ReadFaws(record, texts), 4);
    EXPECT_EQ(texts.network[0], "0.00E-00");
    EXPECT_EQ(texts.network[1], "0.00E-00");
    EXPECT_EQ(texts.network[2], "kept");
    EXPECT_EQ(texts.network[3], "kept");
    // The host step does not run after a failure.
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(texts.host[static_cast<size_t>(lane)], "--------");
    EXPECT_EQ(texts.host[4], "kept");
    EXPECT_FALSE(fake->Accessed(0xA293));
    EXPECT_FALSE(fake->Accessed(0xA039));
}

TEST_F(ReadFawsTest, AFailedAlarmReadChangesNothing)
{
    // The alarm pins are read before any register. A failure there returns at once, before the
    // cache is decoded, so neither the record nor the texts change.
    fake->FailAt(AccessKind::ReadAlarm, 6);
    record.fill(3);
    EXPECT_EQ(module->ReadFaws(record, texts), 6);
    EXPECT_EQ(fake->log.size(), 1u);
    EXPECT_TRUE(std::all_of(record.begin(), record.end(), [](int32_t v) { return v == 3; }));
    EXPECT_EQ(texts.network[0], "");
}

// ---- Control registers

using ControlTest = CfpFixture;

TEST_F(ControlTest, PackingTable)
{
    // Four network lanes and ten host lanes, so the writes below reach 0xA283 on the network side
    // but 0xA449 on the host side.
    SetLaneCounts(0x4A);
    cfp::NetworkTxControlRecord tx{};
    tx[0] = 2;
    tx[7] = 1;
    std::fill(tx.begin() + 8, tx.end(), 1);
    EXPECT_EQ(module->WriteNetworkTxControl(tx), 0);
    tx = {};
    tx[5] = 8; // MCLK control holds 0 to 7
    tx[6] = 7;
    tx[1] = 2; // only 1 sets a flag
    EXPECT_EQ(module->WriteNetworkTxControl(tx), 0);

    cfp::HostControlRecord host{};
    host[2] = 4;
    host[0] = 5; // not a selector value
    host[3] = 17;
    EXPECT_EQ(module->WriteHostControl(host), 0);

    cfp::NetworkRxControlRecord rx{};
    // Values too wide for a lane byte lose their upper bits: 300 is 0x12C and leaves 0x2C, and
    // 0x1FF leaves 0xFF. Entry 10 is the high byte and entry 20 the low byte of 0xA280, giving
    // 0xFF2C.
    rx[20] = 300;
    rx[10] = 0x1FF;
    rx[1] = 1;
    rx[6] = 8;
    EXPECT_EQ(module->WriteNetworkRxControl(rx), 0);

    const Writes writes = fake->Writes();
    const Writes expected = {
        {0xA011, 0x5001}, {0xA013, 0x000F}, // TX_DIS for the four lanes only
        {0xA011, 0x000E}, {0xA013, 0x0000}, {0xA014, 0x00E0}, {0xA440, 0x0001}, {0xA441, 0}, {0xA442, 0},
        {0xA443, 0},      {0xA444, 0},      {0xA445, 0},      {0xA446, 0},      {0xA447, 0}, {0xA448, 0},
        {0xA449, 0},      {0xA012, 0x4000}, {0xA280, 0xFF2C}, {0xA281, 0},      {0xA282, 0}, {0xA283, 0},
    };
    // Out-of-range values are handled in two ways. An MCLK control of 8 and a selector of 5 add no
    // bits at all, while the host lane value 17 is cut to its low four bits and written as 1.
    EXPECT_EQ(writes, expected);
}

TEST_F(ControlTest, RecordsWrittenReadBackEqualThemselves)
{
    // The reads below need the identifier 14. The writes don't look at it, which the log shows by
    // holding no access to 0x8000 before it is cleared.
    fake->registers[0x8000] = 14;
    cfp::NetworkTxControlRecord tx = {3, 1, 0, 1, 1, 6, 5, 1, 1, 0, 1, 1, 0, 0, 1, 0, 1, 1};
    cfp::NetworkRxControlRecord rx = {1, 4, 0, 1, 0, 1, 7, 1, 3, 0};
    for (int lane = 0; lane < 10; ++lane) {
        // The two bytes of each lane stay within 0 to 255, here 3 to 228 and 255 down to 75, so
        // masking loses nothing and the round trip can be exact.
        rx[static_cast<size_t>(10 + lane)] = 25 * lane + 3;
        rx[static_cast<size_t>(20 + lane)] = 255 - 20 * lane;
    }
    cfp::HostControlRecord host = {1, 1, 4, 0, 15, 1, 2, 3, 4, 5, 6, 7, 8};
    cfp::CtrlPinRecord pins = {1, 0, 1, 0, 1, 0, 1, 0};

    ASSERT_EQ(module->WriteNetworkTxControl(tx), 0);
    ASSERT_EQ(module->WriteNetworkRxControl(rx), 0);
    ASSERT_EQ(module->WriteHostControl(host), 0);
    ASSERT_EQ(module->WriteCtrlPins(pins), 0);
    // Each register write is read back into the cache.
    std::vector<Access> expectedWrites;
    // The expected values come from the fake's registers after the writes, so this part proves the
    // order and the pairing of each write with its read-back. The values themselves are proved by
    // the records read back later.
    const auto writeAndRead = [&](uint16_t address) {
        expectedWrites.push_back({AccessKind::WriteMdio, address, fake->registers[address], 0});
        expectedWrites.push_back({AccessKind::ReadMdio, address, fake->registers[address], 0});
        EXPECT_EQ(module->Cache().Value(address), fake->registers[address]) << std::hex << address;
    };
    for (uint16_t a : join({{0xA011, 0xA013, 0xA012}, lanes(0xA280, 10), {0xA014}, lanes(0xA440, 10)}))
        writeAndRead(a);
    expectedWrites.push_back({AccessKind::WriteCtrl, 0, fake->ctrlWord, 0});
    EXPECT_EQ(fake->log, expectedWrites);

    fake->log.clear();
    cfp::NetworkTxControlRecord txBack{};
    cfp::NetworkRxControlRecord rxBack{};
    cfp::HostControlRecord hostBack{};
    cfp::CtrlPinRecord pinsBack{};
    EXPECT_EQ(module->ReadNetworkTxControl(txBack), 0);
    EXPECT_EQ(module->ReadNetworkRxControl(rxBack), 0);
    EXPECT_EQ(module->ReadHostControl(hostBack), 0);
    EXPECT_EQ(module->ReadCtrlPins(pinsBack), 0);
    EXPECT_EQ(txBack, tx);
    EXPECT_EQ(rxBack, rx);
    EXPECT_EQ(hostBack, host);
    EXPECT_EQ(pinsBack, pins);
    // Each of the three register reads checks the identifier anew, while the pin read does not.
    EXPECT_EQ(fake->Addresses(AccessKind::ReadMdio), join({{0x8000, 0xA011, 0xA013, 0x8000, 0xA012},
                                                           lanes(0xA280, 10),
                                                           {0x8000, 0xA014},
                                                           lanes(0xA440, 10)}));
}

TEST_F(ControlTest, ReadsOfAModuleThatIsNotACfpSucceedWithoutData)
{
    // A status of 0 does not mean the record was filled. Callers that need to tell the two apart
    // must ask IsCfp themselves.
    fake->registers[0x8000] = 13;
    fake->registers[0xA011] = 0xFFFF;
    cfp::NetworkTxControlRecord tx;
    cfp::NetworkRxControlRecord rx;
    cfp::HostControlRecord host;
    tx.fill(5);
    rx.fill(5);
    host.fill(5);
    EXPECT_EQ(module->ReadNetworkTxControl(tx), 0);
    EXPECT_EQ(module->ReadNetworkRxControl(rx), 0);
    EXPECT_EQ(module->ReadHostControl(host), 0);
    EXPECT_TRUE(std::all_of(tx.begin(), tx.end(), [](int32_t v) { return v == 5; }));
    EXPECT_TRUE(std::all_of(rx.begin(), rx.end(), [](int32_t v) { return v == 5; }));
    EXPECT_TRUE(std::all_of(host.begin(), host.end(), [](int32_t v) { return v == 5; }));
    EXPECT_EQ(fake->Addresses(AccessKind::ReadMdio), (Reads{0x8000, 0x8000, 0x8000}));
}

TEST_F(ControlTest, AFailedControlRegisterReadIsReportedThoughTheLanesAreRead)
{
    fake->registers[0x8000] = 14;
    fake->registers[0xA011] = 0xFFFF;
    fake->registers[0xA013] = 0x0003;
    fake->registers[0xA280] = 0x0102;
    fake->FailAt(AccessKind::ReadMdio, 0xA011, 8);
    fake->FailAt(AccessKind::ReadMdio, 0xA012, 9);
    cfp::NetworkTxControlRecord tx{};
    EXPECT_EQ(module->ReadNetworkTxControl(tx), 8);
    // Entries 0 to 7 stay 0 although 0xA011 holds 0xFFFF, since its read failed. The two low bits
    // of 0xA013 still arrive in entries 8 and 9, and the status is that of the failed control
    // register.
    EXPECT_EQ(tx, (cfp::NetworkTxControlRecord{0, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
    cfp::NetworkRxControlRecord rx{};
    EXPECT_EQ(module->ReadNetworkRxControl(rx), 9);
    EXPECT_EQ(rx[10], 1);
    EXPECT_EQ(rx[20], 2);
    EXPECT_TRUE(fake->Accessed(0xA289));
}

TEST_F(ControlTest, LaneReadsAndWritesStopAtTheFirstFailure)
{
    fake->registers[0x8000] = 14;
    fake->FailAt(AccessKind::ReadMdio, 0xA282, 5);
    fake->FailAt(AccessKind::ReadMdio, 0xA014, 7);
    cfp::NetworkRxControlRecord rx{};
    EXPECT_EQ(module->ReadNetworkRxControl(rx), 5);
    EXPECT_FALSE(fake->Accessed(0xA283));
    // A write counts as failed when its read-back fails, even though the register itself was
    // written, and the lane registers are then not started.
    EXPECT_EQ(module->WriteHostControl(cfp::HostControlRecord{}), 7); // the read-back of 0xA014
    EXPECT_FALSE(fake->Accessed(0xA440));
    cfp::HostControlRecord host{};
    // The host read gives up when its control register fails, whereas the two network reads go on
    // to their lanes.
    EXPECT_EQ(module->ReadHostControl(host), 7);
    EXPECT_FALSE(fake->Accessed(0xA440));
}

// ---- FAWS enables

using FawsEnableTest = CfpFixture;

cfp::FawsEnableRecord patternedEnables()
{
    cfp::FawsEnableRecord record{};
    // The ones fall at positions 0, 5 and 7 of every nine entries. The uneven spacing makes a
    // shifted or swapped entry visible after the round trip.
    for (size_t i = 0; i < record.size(); ++i)
        record[i] = (i * 7 + i / 3) % 3 == 0 ? 1 : 0;
    return record;
}

// Reads go through one lane register for all lanes before the next one, while writes alternate
// 0xA240 and 0xA250 lane by lane. The two orders must not be mixed up in the tests below.
Reads enableRegisters(int networkLanes, int hostLanes)
{
    return join({{0xA029, 0xA028, 0xA02A, 0xA02B, 0xA02C},
                 lanes(0xA240, networkLanes),
                 lanes(0xA250, networkLanes),
                 lanes(0xA420, hostLanes)});
}

TEST_F(FawsEnableTest, RecordWrittenReadsBackEqual)
{
    const cfp::FawsEnableRecord written = patternedEnables();
    ASSERT_EQ(module->WriteFawsEnables(written), 0);
    Reads writeOrder = {0xA029, 0xA028, 0xA02A, 0xA02B, 0xA02C};
    for (int lane = 0; lane < 10; ++lane) {
        writeOrder.push_back(static_cast<uint16_t>(0xA240 + lane));
        writeOrder.push_back(static_cast<uint16_t>(0xA250 + lane));
    }
    writeOrder = join({writeOrder, lanes(0xA420, 10)});
    EXPECT_EQ(fake->Addresses(AccessKind::WriteMdio), writeOrder);
    EXPECT_EQ(fake->Addresses(AccessKind::ReadMdio), writeOrder); // each read back
    EXPECT_EQ(module->Cache().Value(0xA02B), fake->registers[0xA02B]);

    fake->log.clear();
    cfp::FawsEnableRecord back{};
    EXPECT_EQ(module->ReadFawsEnables(back), 0);
    EXPECT_EQ(back, written);
    EXPECT_EQ(fake->Addresses(AccessKind::ReadMdio), enableRegisters(10, 10));
}

TEST_F(FawsEnableTest, GroupsPackTheirBitsInRegisterOrder)
{
    cfp::FawsEnableRecord record{};
    record[0] = 1;               // GLB Alarm Master: 0xA029 bit 15
    record[24] = 1;              // Temp low alarm: 0xA02B bit 8
    record[41] = 1;              // Aux2 low warning: 0xA02C bit 1
    // Network enables are grouped by signal, then by lane, with room for ten lanes each: 42 + 10 x
    // 2 + 3 is entry 65. The FAWS status record does the reverse and keeps all entries of a lane
    // together.
    record[42 + 10 * 2 + 3] = 1; // lane 3 Bias low alarm: 0xA243 bit 12
    record[292 + 9] = 1;         // host lane 9 TX_HOST_LOL: 0xA429 bit 0
    ASSERT_EQ(module->WriteFawsEnables(record), 0);
    EXPECT_EQ(fake->registers[0xA029], 0x8000);
    EXPECT_EQ(fake->registers[0xA02B], 0x0100);
    EXPECT_EQ(fake->registers[0xA02C], 0x0002);
    EXPECT_EQ(fake->registers[0xA243], 0x1000);
    EXPECT_EQ(fake->registers[0xA429], 0x0001);
}

TEST_F(FawsEnableTest, ReadsOnlyTheLanesTheModuleHasAndStopsAtAFailure)
{
    SetLaneCounts(0x23);
    cfp::FawsEnableRecord record{};
    EXPECT_EQ(module->ReadFawsEnables(record), 0);
    EXPECT_EQ(fake->Addresses(AccessKind::ReadMdio), enableRegisters(2, 3));

    fake->log.clear();
    fake->registers[0xA029] = 0x8000;
    fake->registers[0xA028] = 0x0001;
    fake->registers[0xA02B] = 0xFFFF;
    fake->FailAt(AccessKind::ReadMdio, 0xA02A, 4);
    record = {};
    EXPECT_EQ(module->ReadFawsEnables(record), 4);
    EXPECT_EQ(fake->Addresses(AccessKind::ReadMdio), (Reads{0xA029, 0xA028, 0xA02A}));
    // The two registers read before the failure are still decoded into the record. Bit 15 of
    // 0xA029 lands in entry 0 and bit 0 of 0xA028 in entry 18.
    EXPECT_EQ(record[0], 1);
    EXPECT_EQ(record[18], 1);
    EXPECT_EQ(record[22], 0);
}

TEST_F(FawsEnableTest, AFailedGeneralWriteStillWritesTheRestAndIsReported)
{
    SetLaneCounts(0x41); // all ten lanes are written whatever the counts
    fake->FailAt(AccessKind::WriteMdio, 0xA029, 6);
    fake->FailAt(AccessKind::ReadMdio, 0xA02A, 7);
    // Two failures are planted and the first one, 6, is reported. Neither stops the writes: five
    // general registers and three for each of ten lanes make 35.
    EXPECT_EQ(module->WriteFawsEnables(patternedEnables()), 6);
    const Reads written = fake->Addresses(AccessKind::WriteMdio);
    EXPECT_EQ(written.size(), 5u + 30u);
    EXPECT_EQ(Reads(written.begin(), written.begin() + 5), (Reads{0xA029, 0xA028, 0xA02A, 0xA02B, 0xA02C}));
    EXPECT_EQ(written.back(), 0xA429);
    // A failed write leaves no cache entry, so the cache never claims a value the module did not
    // take.
    EXPECT_FALSE(module->Cache().Holds(0xA029));
}

TEST_F(FawsEnableTest, AFailureFromTheLastGeneralRegisterOnEndsTheWrites)
{
    // Unlike the first four general registers, a failure at 0xA02C keeps the lane writes from
    // starting.
    fake->FailAt(AccessKind::ReadMdio, 0xA02C, 3); // its read-back
    EXPECT_EQ(module->WriteFawsEnables(patternedEnables()), 3);
    EXPECT_EQ(fake->Addresses(AccessKind::WriteMdio), (Reads{0xA029, 0xA028, 0xA02A, 0xA02B, 0xA02C}));

    fake->log.clear();
    fake->ClearFailures();
    fake->FailAt(AccessKind::WriteMdio, 0xA252, 2);
    EXPECT_EQ(module->WriteFawsEnables(patternedEnables()), 2);
    const Reads written = fake->Addresses(AccessKind::WriteMdio);
    EXPECT_EQ(written.back(), 0xA252);
    // Lanes 0, 1 and 2 each write 0xA240 and 0xA250 plus the lane. 0xA252 is thus the sixth lane
    // write and the last one tried.
    EXPECT_EQ(written.size(), 5u + 6u);
}

// ---- Bit-error count restart

using ResetBerTest = CfpFixture;

TEST_F(ResetBerTest, WithBothCheckersOffWritesNothingAndGivesTheHostReadStatus)
{
    // 0xBFFF has every bit set except bit 14, the one that switches a checker on, so no other bit
    // may trigger a restart.
    fake->registers[0xA012] = 0xBFFF;
    fake->registers[0xA014] = 0xBFFF;
    EXPECT_EQ(module->ResetBitErrorCount(), 0);
    fake->FailAt(AccessKind::ReadMdio, 0xA014, 3);
    EXPECT_EQ(module->ResetBitErrorCount(), 3);
    EXPECT_TRUE(fake->Writes().empty());
    EXPECT_TRUE(sleeps.empty());
    EXPECT_EQ(fake->Addresses(AccessKind::ReadMdio), (Reads{0xA012, 0xA014, 0xA012, 0xA014}));
}

TEST_F(ResetBerTest, SwitchesEachEnabledCheckerOffAndOnWithAWait)
{
    // Only bit 14 is toggled: 0x4ABC becomes 0x0ABC and then 0x4ABC again, so the other settings
    // survive the restart. The waits fall at log sizes 2 and 5 because each checker costs a read
    // and two writes, with no read-back in between.
    fake->registers[0xA012] = 0x4ABC;
    fake->registers[0xA014] = 0x40E0;
    EXPECT_EQ(module->ResetBitErrorCount(), 0);
    EXPECT_EQ(fake->Writes(),
              (Writes{{0xA012, 0x0ABC}, {0xA012, 0x4ABC}, {0xA014, 0x00E0}, {0xA014, 0x40E0}}));
    EXPECT_EQ(sleeps, (std::vector<std::chrono::milliseconds>(2, std::chrono::milliseconds(500))));
    // Each wait lies between the writes that switch a checker off and on.
    EXPECT_EQ(sleptAtAccess, (std::vector<size_t>{2, 5}));
}

TEST_F(ResetBerTest, ReportsOnlyTheHostCheckersWrites)
{
    fake->registers[0xA012] = 0x4000;
    fake->registers[0xA014] = 0x4000;
    // The failed network write is not reported: the call returns 0 because the host side went
    // through.
    fake->FailAt(AccessKind::WriteMdio, 0xA012, 5);
    EXPECT_EQ(module->ResetBitErrorCount(), 0);

    // The count restarts only when the checker was really switched off.
    fake->FailAt(AccessKind::WriteMdio, 0xA014, 6);
    EXPECT_EQ(module->ResetBitErrorCount(), 6);
}

// ---- Access layer

using AccessTest = CfpFixture;

TEST_F(AccessTest, ConnectDisconnectAndLogPassThrough)
{
    fake->connectStatus = 3;
    fake->logText = "a log";
    EXPECT_EQ(module->Connect(60), 3);
    module->Disconnect();
    std::string log;
    module->GetLog(log);
    EXPECT_EQ(log, "a log");
    // The log entry for Connect carries the argument 60 in the address field and the returned
    // status 3 at the end.
    EXPECT_EQ(fake->log, (std::vector<Access>{{AccessKind::Connect, 60, 0, 3},
                                              {AccessKind::Disconnect, 0, 0, 0},
                                              {AccessKind::GetLog, 0, 0, 0}}));
}

} // namespace
