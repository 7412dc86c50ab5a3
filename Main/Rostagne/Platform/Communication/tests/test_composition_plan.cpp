// Slot renumbering, slots and channels from module records, double width.
#include <gtest/gtest.h>

#include "composition/CmSlotPlan.h"
#include "composition_fakes.h"

TEST(CompositionPlan, RenumberingMovesTheOwnUnitToSlotOne)
{
    // Own unit 3 on unit 1: 3 -> 1, 1 -> 2, 2 -> 3, 4 stays; other units keep theirs.
    const struct {
        int32_t reported;
        uint32_t unit;
        int own;
        uint32_t expected;
    } cases[] = {
        {3, 1, 3, 1}, {1, 1, 3, 2},  {2, 1, 3, 3},   {4, 1, 3, 4}, {16, 1, 3, 16}, {1, 1, 1, 1},
        {5, 1, 1, 5}, {1, 1, 16, 2}, {16, 1, 16, 1}, {3, 2, 3, 3}, {1, 2, 3, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RenumberSlot(c.reported, c.unit, c.own), c.expected)
            << c.reported << " on unit " << c.unit << ", own " << c.own;
}

TEST(CompositionPlan, SlotsWithAndWithoutTheirOwnRecord)
{
    std::vector<QVMODULEINFO> records = {
        Module(70, 0, 0, "Frame"), Module(71, 0, 0, "Board"),
        Module(5, 2, 0, "C52"),    Module(3, 0, 2, "M3"), // slot 5 first seen before slot 3
        Module(3, 2, 0, "C32"),    Module(5, 0, 3, "M5"),
        Module(7, 3, 0, "C73"),    Module(7, 1, 0, "C71"),  // slot 7: channel records only
        Module(7, 3, 0, "dup"),    Module(7, 9, 0, "C79"),  // a repeated and an impossible channel
        Module(0, 0, 1, "zero"),   Module(17, 0, 1, "big"), // not module slots
    };
    std::vector<QVMODULEINFO *> list;
    for (auto &r : records)
        list.push_back(&r);

    const std::vector<CmSlotPlan> plans = PlanSlots(list, 2, 1);
    ASSERT_EQ(plans.size(), 3u);

    EXPECT_EQ(plans[0].slotNumber, 5u);
    EXPECT_EQ(plans[0].record, &records[5]);
    EXPECT_EQ(plans[0].channelCount, 3);
    ASSERT_EQ(plans[0].channels.size(), 3u);
    EXPECT_EQ(plans[0].channels[0].record, nullptr); // shares the slot's record
    EXPECT_EQ(plans[0].channels[1].record, &records[2]);
    EXPECT_EQ(plans[0].channels[2].record, nullptr);

    EXPECT_EQ(plans[1].slotNumber, 3u);
    EXPECT_EQ(plans[1].channelCount, 2);
    EXPECT_EQ(plans[1].channels[1].record, &records[4]);

    // Built from channel records: the first becomes the slot's record, the count is the highest channel.
    EXPECT_EQ(plans[2].slotNumber, 7u);
    EXPECT_EQ(plans[2].record, &records[6]);
    EXPECT_EQ(plans[2].channelCount, 3);
    ASSERT_EQ(plans[2].channels.size(), 2u);
    EXPECT_EQ(plans[2].channels[0].number, 3u);
    EXPECT_EQ(plans[2].channels[0].record, &records[6]);
    EXPECT_EQ(plans[2].channels[1].number, 1u);
}

TEST(CompositionPlan, ChannelCountsBeyondTheRecordAreRefused)
{
    std::vector<QVMODULEINFO> records = {Module(2, 0, 12, "Wide"), Module(4, 0, -3, "Neg")};
    std::vector<QVMODULEINFO *> list{&records[0], &records[1]};
    const std::vector<CmSlotPlan> plans = PlanSlots(list, 1, 1);
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(plans[0].channelCount, 8);
    EXPECT_EQ(plans[0].channels.size(), 8u);
    EXPECT_EQ(plans[1].channelCount, 0);
    EXPECT_TRUE(plans[1].channels.empty());
}

TEST(CompositionPlan, DoubleWidthRule)
{
    QVMODULEINFO plain = Module(1, 0, 1, "Plain");
    QVMODULEINFO keltravo = Module(1, 0, 1, "xKeltravo");
    QVMODULEINFO vorrinax = Module(1, 0, 1, "Vorrinax2");
    QVMODULEINFO unterminated = Module(1, 0, 1);
    std::memset(unterminated.szModuleName, 'K', sizeof unterminated.szModuleName); // no NUL
    EXPECT_FALSE(IsDoubleWidthModule(&plain));
    EXPECT_TRUE(IsDoubleWidthModule(&keltravo));
    EXPECT_TRUE(IsDoubleWidthModule(&vorrinax));
    EXPECT_FALSE(IsDoubleWidthModule(&unterminated));
    EXPECT_FALSE(IsDoubleWidthModule(nullptr));

    auto slot = [](QVMODULEINFO *m) {
        QVSLOTINFO s{};
        s.lpModuleInfo = m;
        return s;
    };
    QVSLOTINFO p = slot(&plain), k = slot(&keltravo), v = slot(&vorrinax), none = slot(nullptr);
    const struct {
        std::array<const QVSLOTINFO *, 16> slots;
        std::vector<uint32_t> prunes;
    } cases[] = {
        {{&k, &p}, {}},                  // double width in slot 1: nothing
        {{&p, &p, &p, &p, &k}, {4}},     // slot 5 removes slot 4
        {{&p, &p, &p, nullptr, &k}, {}}, // slot 4 missing
        {{&p, &v, &k}, {1, 2}},          // neighbours both double width
        {{&none, &k, &p, &p, &p, &p, &p, &p, &p, &p, &p, &p, &p, &p, &p, &v}, {1, 15}},
        {{&k, &none}, {}}, // a slot without a record is not double width
    };
    for (const auto &c : cases)
        EXPECT_EQ(DoubleWidthPrunes(c.slots), c.prunes);
}
