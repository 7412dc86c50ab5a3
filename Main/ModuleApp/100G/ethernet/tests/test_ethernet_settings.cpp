// The Ethernet parameter table of a plug-in bound by the manager to an
// emulated module: when the manager sets up the fresh channel, every
// parameter that is sent reaches the module's store with its default value,
// in its setting group (as the packet names it) and in its binary width;
// nothing else arrives. The 100GbE and the 40GbE build.
#include "ModuleStore.h"
#include "PluginOverEmulator.h"

#include "app/EthernetParams.h"
#include "emulator/module_personality.h"
#include "framework/CommDef.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using ethernet::StreamModifierParamID;
using ethernet::StreamParamID;
using ethernet::VlanFilterParamID;

using fakes::BinaryOf;

struct Build {
    const char *plugin;
    int mode;
};
void PrintTo(const Build &build, std::ostream *os)
{
    *os << build.plugin;
}

class EthernetSettings : public fakes::PluginOverEmulator, public ::testing::WithParamInterface<Build>
{
  protected:
    void SetUp() override
    {
        framework::SetNeedSwap(true);
        ethernet::RegisterEthernetParameters(table, GetParam().mode);
        ASSERT_NO_FATAL_FAILURE(StartPlugin(GetParam().plugin, fakes::TableApplication(table)));
    }

    // Every item the module holds, by (group, id).
    fakes::ModuleStore Store() const { return fakes::StoredItems(unit); }

    // The table as a fresh window of the build holds it.
    framework::TParamMgr table{true};
};

TEST_P(EthernetSettings, AFreshChannelSendsEveryDefaultInItsGroupAndWidth)
{
    // What must arrive: every parameter that has a group and may be sent,
    // under the group id its packet carries.
    std::map<std::pair<uint32_t, uint16_t>, std::vector<uint8_t>> expected;
    for (int i = 0; i < table.Count(); ++i) {
        const framework::TParameter *p = table[i];
        const std::int64_t group = framework::FindSetID(p->ID());
        if (group >= 0 && !p->HasFlag(framework::pfNoSet))
            expected[{framework::MapSetID(static_cast<uint32_t>(group)), p->ID()}] = BinaryOf(*p);
    }
    ASSERT_TRUE(PumpUntil([&] { return Store().size() >= expected.size(); }, std::chrono::seconds(10)))
        << Store().size() << " of " << expected.size() << " items arrived";
    EXPECT_EQ(Store(), expected);

    // A few by hand: the groups and bytes the module firmware knows.
    struct Known {
        uint32_t group;
        uint16_t id;
        std::vector<uint8_t> value;
    };
    const std::vector<uint8_t> off(8, 0);
    const std::vector<uint8_t> on = {0, 0, 0, 0, 0, 0, 0, 1};
    const Known known[] = {
        {1, StreamParamID(0, 0), on},
        {1, StreamParamID(1, 0), off},
        {1, StreamParamID(0, 6), {0, 0, 0, 0, 0, 0, 0, 12}},
        {1, 1207, off},                                      // stream 16's frame type
        {1, StreamParamID(0, 40), off},                      // group 44 travels as 1
        {1, StreamParamID(9, 35), {0, 0, 0, 0, 0, 0, 0, 9}}, // flow id
        {1, StreamParamID(0, 14), off},                      // two zero bytes, then the address
        {50, StreamModifierParamID(0, 68, 2), {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
        {52, 3519, off},
        {52, StreamParamID(0, 117), on},
        {5, VlanFilterParamID(0, 1), {0, 0, 0, 0, 0, 0, 0x88, 0xA8}},
        {5, VlanFilterParamID(15, 0), {0, 0, 0, 0, 0, 0, 0, 3}},
        {1, 433, off},
        {3, 71, {0, 0, 0, 0, 0, 0, 0, 3}},          // 1.0E-5 is value 3
        {49, 1745, {0, 0, 0, 0, 0, 0, 0xA8, 0xC0}}, // 192.168.0.0
        {51, 2851, {0, 0, 0, 0, 0, 0, 0, 15}},
        {51, 2819, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
    };
    const auto store = Store();
    for (const Known &k : known) {
        const auto it = store.find({k.group, k.id});
        ASSERT_NE(it, store.end()) << "parameter " << k.id << " in group " << k.group;
        EXPECT_EQ(it->second, k.value) << "parameter " << k.id;
    }
    // Never sent: the operator's input forms, the chart items, the resolve
    // type (which has a group) and the fast-setting ids.
    for (uint16_t id : {StreamParamID(0, 121), StreamParamID(0, 143), uint16_t{3888}, uint16_t{3938},
                        uint16_t{3939}, ethernet::FastSettingParamID(0, 6)})
        for (const auto &[key, value] : store)
            EXPECT_NE(key.second, id) << "parameter " << id << " reached group " << key.first;
    for (const auto &box : boxes->boxes())
        ADD_FAILURE() << "message box: " << box.text;
}

INSTANTIATE_TEST_SUITE_P(Builds, EthernetSettings,
                         ::testing::Values(Build{"TestEthernetApp.dll", 0},
                                           Build{"TestEthernetApp40.dll", 4}),
                         [](const auto &info) { return info.param.mode == 4 ? "FortyGbE" : "HundredGbE"; });

} // namespace
