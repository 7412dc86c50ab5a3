// The units of the local address plan answer on their plan ports, the plan
// moved to free ports as a program folder's setting moves it; without the
// setting the plan keeps its own ports.
#include "emulator/unitset.h"

#include "FreePorts.h"
#include "unit_client.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

TEST(UnitSetLocalPlan, UnitsAndTheExtensionAnswerOnTheirPlanPorts)
{
    const uint16_t first = free_ports::FreeLocalPlan(3);
    ASSERT_NE(first, 0) << "no free ports for the local plan";
    emulator::UnitSet set;
    set.setLocalPlanFirstPort(first);
    set.addLocalPlan(3);
    std::string error;
    ASSERT_TRUE(set.start(error)) << error;
    const std::pair<int, const char *> table[] = {
        {0, "EMU0100070"}, {1, "EMU0200070"}, {2, "EMU0300070"}, {free_ports::kExtensionOffset, ""}};
    for (const auto &[offset, serial] : table) {
        const auto port = static_cast<uint16_t>(first + offset);
        emutest::UnitClient client;
        ASSERT_TRUE(client.connect(port)) << port;
        auto records = client.moduleInfo();
        ASSERT_TRUE(records.has_value()) << port;
        ASSERT_FALSE(records->empty());
        EXPECT_STREQ((*records)[0].szSerialNumber, serial) << port;
    }

    // Without the setting the plan keeps its own ports.
    emulator::UnitSet plain;
    plain.addLocalPlan(3);
    std::vector<std::pair<int, uint16_t>> ports;
    for (emulator::EmulatedUnit *u : plain.units())
        ports.emplace_back(u->number(), u->port());
    EXPECT_EQ(ports, (std::vector<std::pair<int, uint16_t>>{{1, 60030}, {2, 60031}, {3, 60032}, {0, 60070}}));
    EXPECT_EQ(emulator::LocalPlanPort(1), emulator::kOwnUnitPort);
}

} // namespace
