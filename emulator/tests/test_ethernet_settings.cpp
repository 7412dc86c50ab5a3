// The emulator's Ethernet module reads setting packets as the module does:
// by the application's setting layout of its startup mode. A packet with an
// item it does not know, a value not as wide as its item, a value outside
// its parameter's range or a list value the list lacks is refused whole
// (nothing of it is kept); a packet of valid items is kept item by item.
// No application object runs here, so the limits are the mode's own.
#include "emulator/ethernet_module.h"
#include "emulator/ethernet_settings.h"
#include "emulator/module_personality.h"
#include "emulator/unitlink.h"
#include "unit_client.h"

#include "app/EthernetParams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;
using emutest::PacketItem;
using ethernet::FastSettingParamID;
using ethernet::StreamParamID;

// An 8-byte big-endian value.
Bytes Value(uint64_t v)
{
    // Filled from the last byte back, so the low byte of v ends at index 7: Value(1518), 0x05EE,
    // gives six zero bytes, then 0x05, 0xEE.
    Bytes b(8);
    for (int i = 7; i >= 0; --i, v >>= 8)
        b[static_cast<std::size_t>(i)] = static_cast<uint8_t>(v);
    return b;
}

// Both limits are inclusive: the table takes the value itself and refuses one more. The first
// belongs to mode 4, the second to mode 0.
constexpr uint64_t kMaxGap40 = 600003575808;
constexpr uint64_t kMaxGap100 = 1500017328128;

// One packet and its expected fate. The name becomes part of the test's name, so it must be unique
// and hold only letters, digits and underscores, as gtest requires.
struct Case {
    const char *name;
    int mode;
    uint32_t group;
    // Packed in this order. It matters where a bad item follows a valid one: storing items while
    // reading them would leave the first behind.
    std::vector<PacketItem> items;
    bool kept;
};

// The table is built once, at the first call, so the reference stays valid for the rest of the
// run.
const std::vector<Case> &Cases()
{
    const uint16_t frameSize = StreamParamID(0, 2), gap = StreamParamID(0, 6), enable = StreamParamID(0, 0);
    // Each refused case breaks one rule only. ShortValue is 1518 in two bytes, a good frame size
    // of the wrong width; LongValue starts with a good 8-byte 1518 and has four bytes too many.
    // Item 80 has one bit per lane: 0x10 is bit 4, past lanes 0..3 of mode 4, while 0x80000 is bit
    // 19, the last lane of mode 0.
    static const std::vector<Case> cases = {
        {"ValidItemsOfOneGroup", 4, 1, {{frameSize, Value(1518)}, {enable, Value(1)}, {433, Value(2)}}, true},
        {"LargestGapOf40GbE", 4, 1, {{gap, Value(kMaxGap40)}}, true},
        {"LargestGapOf100GbE", 0, 1, {{gap, Value(kMaxGap100)}}, true},
        {"FastSettings",
         4,
         17,
         {{FastSettingParamID(3, 6), Value(12)},
          {FastSettingParamID(3, 7), Value(0x8000)},
          {FastSettingParamID(3, 11), Value(1000)}},
         true},
        {"TimeOfDay", 0, 1, {{368, Value(23)}, {369, Value(59)}, {370, Value(59)}}, true},
        {"UnknownItemAfterAValidOne", 4, 1, {{frameSize, Value(1518)}, {9999, Value(1)}}, false},
        {"ItemNeverSent", 4, 1, {{StreamParamID(0, 121), Value(12)}}, false},
        {"ShortValue", 4, 1, {{frameSize, {0x05, 0xEE}}}, false},
        {"ShortValueBeforeAValidOne", 4, 1, {{frameSize, {0, 0, 0x05, 0xEE}}, {enable, Value(1)}}, false},
        {"LongValue", 4, 1, {{frameSize, {0, 0, 0, 0, 0, 0, 0x05, 0xEE, 0, 0, 0, 0}}}, false},
        {"FrameSizeBelowRange", 4, 1, {{frameSize, Value(59)}}, false},
        {"FrameSizeAboveRange", 0, 1, {{enable, Value(1)}, {frameSize, Value(32701)}}, false},
        {"GapAbove40GbE", 4, 1, {{gap, Value(kMaxGap40 + 1)}}, false},
        {"GapAbove100GbE", 0, 1, {{gap, Value(kMaxGap100 + 1)}}, false},
        {"FastGapBelowRange", 4, 17, {{FastSettingParamID(0, 6), Value(8)}}, false},
        {"IPv4AddressAbove32Bits", 4, 49, {{1745, Value(0x100000000)}}, false},
        {"BoolOfTwo", 4, 1, {{enable, Value(2)}}, false},
        {"ListValueAtAnIndexNotAValue", 4, 3, {{71, Value(0)}}, false}, // values 1..7
        {"ListValueBeyondTheList", 4, 3, {{71, Value(8)}}, false},
        {"ListValueBetweenValues", 0, 1, {{433, Value(1)}}, false},    // values 0 and 2
        {"LaneBeyondThe40GbELanes", 4, 3, {{80, Value(0x10)}}, false}, // lanes 0..3
        {"LastLaneOf100GbE", 0, 3, {{80, Value(0x80000)}}, true},
    };
    return cases;
}

// Holds no state; TEST_P needs a class tied to the parameter type, and each test builds its own
// unit.
class EthernetModuleSettings : public ::testing::TestWithParam<Case>
{
};

// The packet goes straight to a personality, without a server. Its effect is checked in two
// places: the personality's item store and the module's own settings, which the personality
// reaches only through the application passed with the packet.
TEST_P(EthernetModuleSettings, PacketIsKeptWholeOrRefusedWhole)
{
    const Case &c = GetParam();
    emulator::UnitLinkUnit unit(true);
    const auto module = emulator::AddEthernetModule(unit, 1, true, c.mode);
    const auto app = unit.application(emulator::EthernetApplicationName(1));
    // Fatal, because app is dereferenced below and an empty optional must not be.
    ASSERT_TRUE(app.has_value());
    emulator::ModulePersonality personality(emulator::EthernetApplicationName(1));

    // The first argument selects big-endian, to match Value(); the third is the slot, which comes
    // back with each held item below.
    const Bytes packet = emutest::SettingPacket(true, c.group, 1, c.items);
    EXPECT_EQ(personality.writeSettingPacket(*app, packet), c.kept);

    const auto held = personality.settingGroup(c.group);
    module->withSettings([&](const emulator::EthernetSettings *s) {
        // The revision rises by one per item taken: 3 after ValidItemsOfOneGroup. After
        // UnknownItemAfterAValidOne it must be 0; a 1 would mean the valid first item had slipped
        // in.
        EXPECT_EQ(s->revision(), c.kept ? c.items.size() : 0u);
        return 0;
    });
    if (!c.kept) {
        EXPECT_EQ(personality.packetsWritten(), 0u);
        EXPECT_TRUE(held.empty());
        return;
    }
    EXPECT_EQ(personality.packetGroups(), std::vector<uint32_t>{c.group});
    // Equal sizes, together with the lookup of each id below, rule out extra items, as no kept
    // case repeats an id.
    ASSERT_EQ(held.size(), c.items.size());
    for (const PacketItem &item : c.items) {
        // Fatal, since at() throws for a missing id.
        ASSERT_EQ(held.count(item.id), 1u) << item.id;
        EXPECT_EQ(held.at(item.id).value, item.value) << item.id;
        EXPECT_EQ(held.at(item.id).slot, 1);
        // Turns the big-endian bytes back into a number: 0x05 then 0xEE gives 5 * 256 + 238 =
        // 1518.
        uint64_t v = 0;
        for (uint8_t b : item.value)
            v = v << 8 | b;
        module->withSettings([&](const emulator::EthernetSettings *s) {
            // No case holds -1, so a result of -1 can never pass for the item's value.
            EXPECT_EQ(s->intValue(item.id, -1), static_cast<int64_t>(v)) << item.id;
            return 0;
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Packets, EthernetModuleSettings, ::testing::ValuesIn(Cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// A refused packet leaves what an earlier one set: the module keeps the
// last value it took.
TEST(EthernetModuleSettingsAfterRefusal, EarlierValuesStay)
{
    emulator::UnitLinkUnit unit(true);
    const auto module = emulator::AddEthernetModule(unit, 1, true, emulator::kEthernet40GMode);
    const auto app = *unit.application(emulator::EthernetApplicationName(1));
    emulator::ModulePersonality personality("Ethernet");
    const uint16_t frameSize = StreamParamID(0, 2);
    ASSERT_TRUE(
        personality.writeSettingPacket(app, emutest::SettingPacket(true, 1, 1, {{frameSize, Value(100)}})));
    // 200 is valid and comes first, 59 is below the range. If items were stored before the whole
    // packet was checked, 200 would replace the 100 set earlier.
    EXPECT_FALSE(personality.writeSettingPacket(
        app, emutest::SettingPacket(true, 1, 1, {{frameSize, Value(200)}, {frameSize, Value(59)}})));
    EXPECT_EQ(personality.settingItem(1, frameSize)->value, Value(100));
    EXPECT_EQ(personality.packetsWritten(), 1u);
    module->withSettings([&](const emulator::EthernetSettings *s) {
        EXPECT_EQ(s->intValue(frameSize), 100);
        EXPECT_EQ(s->revision(), 1u);
        return 0;
    });
}

} // namespace
