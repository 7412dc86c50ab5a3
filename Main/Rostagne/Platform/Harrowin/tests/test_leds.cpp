/*
 * Checks which lamp ids the LED manager accepts and which writes raise an event. The fixture gives
 * the manager a recording sink and two callbacks that read plain integers, so a test changes the
 * panel lock or remote state by assigning to a member. Each such assignment is followed by a
 * SetLEDStatus call, and the sink then holds the events to compare.
 */
#include "CQvLeLEDMng.h"
#include "RecordingSink.h"

#include <gtest/gtest.h>

namespace
{

class Leds : public ::testing::Test
{
  protected:
    Leds()
        : sink(2), leds(
                       &sink, [this] { return panelLock; }, [this] { return remote; })
    {
    }
    RecordingSink sink;
    int panelLock = 0;
    int remote = 0;
    // Declared last because members are built in declaration order: the sink and both integers
    // exist before the manager receives them.
    CQvLeLEDMng leds;
};

TEST_F(Leds, IdsOutsideOneToFifteenAreRefused)
{
    for (uint32_t id : {0u, 16u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(id);
        // Starts at a value no lamp holds, so an output left untouched can be told from one
        // written with 0.
        int32_t status = 42;
        EXPECT_EQ(leds.GetLEDStatus(id, &status), 3);
        EXPECT_EQ(status, 42);
        remote = !remote; // not even a re-announce for a refused write
        EXPECT_EQ(leds.SetLEDStatus(id, 1), 3);
    }
    EXPECT_TRUE(sink.events.empty());
    for (uint32_t id = 1; id <= 15; ++id) {
        int32_t status = 42;
        EXPECT_EQ(leds.GetLEDStatus(id, &status), 0);
        EXPECT_EQ(status, 0);
    }
}

TEST_F(Leds, EventsOnlyOnChange)
{
    EXPECT_EQ(leds.SetLEDStatus(5, -1), 0);
    EXPECT_EQ(leds.SetLEDStatus(5, -1), 0);
    EXPECT_EQ(leds.SetLEDStatus(5, 1), 0); // -1 and 1 are different values
    EXPECT_EQ(leds.SetLEDStatus(5, 1), 0);
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[0].id, QVEVENT_LED_STATUS);
    EXPECT_EQ(sink.events[0].words, (std::vector<int32_t>{5, -1}));
    EXPECT_EQ(sink.events[1].words, (std::vector<int32_t>{5, 1}));
    int32_t status = 0;
    leds.GetLEDStatus(5, &status);
    EXPECT_EQ(status, 1);
}

TEST_F(Leds, RemoteOrPanelLockChangeReannouncesLampOneOnce)
{
    remote = 1;
    EXPECT_EQ(leds.SetLEDStatus(9, 0), 0); // unchanged value
    EXPECT_EQ(leds.SetLEDStatus(9, 0), 0); // nothing new
    panelLock = 1;
    // Lamp 3 already holds 0, so only the panel lock differs and the second event names lamp 1.
    EXPECT_EQ(leds.SetLEDStatus(3, 0), 0);
    // A real change is announced as itself, and takes the new states in.
    remote = 0;
    EXPECT_EQ(leds.SetLEDStatus(4, 1), 0);
    EXPECT_EQ(leds.SetLEDStatus(4, 1), 0);
    ASSERT_EQ(sink.events.size(), 3u);
    EXPECT_EQ(sink.events[0].words[0], 1);
    EXPECT_EQ(sink.events[1].words[0], 1);
    EXPECT_EQ(sink.events[2].words, (std::vector<int32_t>{4, 1}));
}

} // namespace
