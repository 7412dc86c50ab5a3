// The no-frame module's counter records from a scenario, read back by the
// no-frame engine's own record decoder in both byte orders; the growth of
// the default scenario with every read of the current record; and the
// module's setting items, which take the no-frame channel's packets.
#include "emulator/noframe_module.h"
#include "emulator/unitlink.h"

#include "noframe/engine/MeasDataNoframe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace
{

using emulator::NoframeCounter;
using emulator::NoframeScenario;

// The first index of each pair, and of at(), is the side: 0 for the current record, 1 for the
// accumulated one. Each cell is a value and its flags. Values such as 0x01020304 have bytes that
// all differ, so a wrong byte order cannot go unnoticed.
NoframeScenario NoframeTestScenario()
{
    NoframeScenario s;
    s.valid = {1, 0x8000};
    s.elapsed = {61, 0x01020304};
    s.at(0, NoframeCounter::PatSyncLoss, 0) = {12345678, 1};
    s.at(0, NoframeCounter::BitErrors, 19) = {0x0102030405060708ull, 3};
    s.at(1, NoframeCounter::Clock, 7) = {99, 0};
    return s;
}

TEST(NoframeModule, RecordsReadBackThroughTheEngineInBothByteOrders)
{
    for (const bool big : {true, false}) {
        SCOPED_TRACE(big);
        // The emulator encodes and the engine decodes, so an error in the layout on either side
        // shows up as a mismatch.
        const NoframeScenario s = NoframeTestScenario();
        const std::vector<uint8_t> current =
            emulator::EncodeNoframeRecord(s, noframe::kMeasBlockCurrent, big);
        const std::vector<uint8_t> accumulated =
            emulator::EncodeNoframeRecord(s, noframe::kMeasBlockAccumulated, big);
        ASSERT_EQ(current.size(), 548u);
        ASSERT_EQ(accumulated.size(), 548u);
        // An id that is neither of the two blocks gives an empty record.
        EXPECT_TRUE(emulator::EncodeNoframeRecord(s, 12294, big).empty());

        noframe::TCounterRecordHead head;
        std::array<noframe::TMeasDataNoframe::TLaneValues, noframe::kCounterCount> c{};
        ASSERT_TRUE(noframe::DecodeCounterRecord(current, big, head, c));
        EXPECT_EQ(head.Valid, 1);
        EXPECT_EQ(head.ElapsedTime, 61);
        EXPECT_EQ(c[noframe::ciPatSyncLoss][0].IntValue, 12345678);
        EXPECT_EQ(c[noframe::ciBitErrCount][19].IntValue, 0x0102030405060708ll);
        // The cell was set with flags 3, which the engine reads as including overflow.
        EXPECT_TRUE(c[noframe::ciBitErrCount][19].Flags.Contains(framework::cvOverflow));
        // This cell was never set: it reads as zero but valid. The accumulated clock of lane 7
        // below was given flags 0 and so is not valid.
        EXPECT_EQ(c[noframe::ciClockCount][19].IntValue, 0);
        EXPECT_TRUE(c[noframe::ciClockCount][19].Flags.Contains(framework::cvValid));

        // Decodes into the same head and counters, so the checks below also show that the current
        // side's values were replaced.
        ASSERT_TRUE(noframe::DecodeCounterRecord(accumulated, big, head, c));
        EXPECT_EQ(head.Valid, 0x8000);
        EXPECT_EQ(head.ElapsedTime, 0x01020304);
        EXPECT_EQ(c[noframe::ciClockCount][7].IntValue, 99);
        EXPECT_FALSE(c[noframe::ciClockCount][7].Flags.Contains(framework::cvValid));
    }
}

TEST(NoframeModule, TheDefaultScenarioGrowsWithEveryReadOfTheCurrentRecord)
{
    emulator::NoframeModule module(emulator::DefaultNoframeScenario());
    // Reads of both sides alternate; if the accumulated ones also advanced the scenario, the
    // totals below would be too high.
    for (int k = 0; k < 4; ++k) {
        module.block(noframe::kMeasBlockCurrent, true);
        module.block(noframe::kMeasBlockAccumulated, true); // reads of this side add nothing
    }
    const NoframeScenario s = module.scenario();
    // Four reads of the current record bring the elapsed time to 2, so it does not rise by one for
    // each read.
    EXPECT_EQ(s.elapsed[0], 2u);
    EXPECT_EQ(s.elapsed[1], 2u);
    EXPECT_EQ(s.at(1, NoframeCounter::BitErrors, 0).value, 12u);
    EXPECT_EQ(s.at(1, NoframeCounter::BitErrors, 1).value, 0u);
    // The accumulated clock is four times the 10000000 of the current side, one share per read;
    // the current side holds a single share and does not add up.
    EXPECT_EQ(s.at(1, NoframeCounter::Clock, 19).value, 40000000u);
    EXPECT_EQ(s.at(0, NoframeCounter::Clock, 19).value, 10000000u);
    // An id the module does not serve gives no value, rather than an empty block.
    EXPECT_FALSE(module.block(12546, true).has_value());
}

TEST(NoframeModule, ThePersonalityKnowsTheChannelsSettingItems)
{
    // The default modules come first, then the no-frame module goes into slot 1; its application
    // is looked up by the name made from that slot.
    emulator::UnitLinkUnit unit;
    emulator::addDefaultModules(unit);
    emulator::AddNoframeModule(unit, 1, true, emulator::kNoframeOtu4Mode);
    const std::optional<emulator::ModuleApplication> app =
        unit.application(emulator::NoframeApplicationName(1));
    // Fatal, because app is dereferenced from here on.
    ASSERT_TRUE(app.has_value());
    EXPECT_TRUE(app->knownItemsOnly);
    for (uint16_t id : {112, 304, 192, 193, 194, 208, 209, 210}) {
        SCOPED_TRACE(id);
        // Checked before at(), which would throw for a missing id and end the test without trying
        // the remaining ids.
        ASSERT_EQ(app->itemWidths.count(id), 1u);
        EXPECT_EQ(app->itemWidths.at(id), 8);
    }
}

} // namespace
