// The local address plan end to end: with no link-local address on the PC
// the own unit is reached on 127.0.0.1 at the plan's first port, here moved
// by the program folder's setting to a free one (the default, 60030, is
// checked apart: AddressPlan.LocalPlanWithoutALinkLocalAddress).
#include "FreePorts.h"
#include "emulator/unitlink.h"
#include "session/CQvCmConnection.h"
#include "session/CmAddressPlan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

TEST(LocalPlan, OwnUnitOnTheLoopbackPortOfTheProgramFolder)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("cm_localplan_" + std::to_string(std::random_device{}()));
    const uint16_t first = free_ports::FreeLocalPlan();
    ASSERT_NE(first, 0) << "no free ports for the local plan";
    ASSERT_TRUE(free_ports::WriteLocalPlan(dir, first));
    CmAddressPlan plan(CmAddressProvider([] {
                           return std::vector<std::string>{"127.0.0.1", "192.168.3.4"};
                       }),
                       CmLocalPlanFirstPort(dir.string()));
    ASSERT_FALSE(plan.IsLinkLocalHost());
    const CmEndpoint own = plan.OwnUnit();
    ASSERT_EQ(own.address[0], 127);
    ASSERT_EQ(own.port, first);

    emulator::UnitLinkUnit unit;
    emulator::addDefaultModules(unit);
    emulator::Server server;
    ASSERT_TRUE(server.start("127.0.0.1", own.port, unit.handlerFactory()));
    CQvCmLinkContext context;
    context.receiveTimeoutMs = 1000;
    QVUNITINF unitInfo{};
    CQvCmConnection connection(context, &unitInfo, 1, own.address, own.port);
    ASSERT_EQ(connection.Open(), 1);
    ASSERT_EQ(connection.WaitConnect(2000), 1);
    EXPECT_EQ(connection.Accept(), 1);
    EXPECT_EQ(connection.ForceKeepAlive(), 0);
    connection.CloseAll();
    server.stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
