// The units of the local address plan on their fixed ports (run alone:
// the test takes the ports' resource lock).
#include "emulator/unitset.h"

#include "unit_client.h"

#include <gtest/gtest.h>

namespace
{

TEST(UnitSetLocalPlan, UnitsAndTheExtensionAnswerOnTheirPlanPorts)
{
    emulator::UnitSet set;
    set.addLocalPlan(3);
    std::string error;
    ASSERT_TRUE(set.start(error)) << error;
    const std::pair<uint16_t, const char *> table[] = {
        {60030, "EMU0100070"}, {60031, "EMU0200070"}, {60032, "EMU0300070"}, {60070, ""}};
    for (const auto &[port, serial] : table) {
        emutest::UnitClient client;
        ASSERT_TRUE(client.connect(port)) << port;
        auto records = client.moduleInfo();
        ASSERT_TRUE(records.has_value()) << port;
        ASSERT_FALSE(records->empty());
        EXPECT_STREQ((*records)[0].szSerialNumber, serial) << port;
    }
    EXPECT_EQ(emulator::LocalPlanPort(1), emulator::kOwnUnitPort);
}

} // namespace
