// The local address plan end to end: with no link-local address on the PC
// the own unit is reached on 127.0.0.1:60030. Binds the fixed port, so the
// test holds the unit-link port lock.
#include "emulator/unitlink.h"
#include "session/CQvCmConnection.h"
#include "session/CmAddressPlan.h"

#include <gtest/gtest.h>

TEST(LocalPlan, OwnUnitOnTheFixedLoopbackPort)
{
    CmAddressPlan plan(CmAddressProvider([] {
        return std::vector<std::string>{"127.0.0.1", "192.168.3.4"};
    }));
    ASSERT_FALSE(plan.IsLinkLocalHost());
    const CmEndpoint own = plan.OwnUnit();
    ASSERT_EQ(own.address[0], 127);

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
}
