// The composition built over real unit-link connections against emulated
// units on loopback. The local plan's fixed ports are routed to the
// emulators' ephemeral ports; the echo is answered by a test pinger.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "composition/CQvCmConnectionLink.h"
#include "composition/CmCompositionDump.h"
#include "composition_fakes.h"
#include "emulator/server.h"
#include "emulator/unitlink.h"
#include "transport/CQvCmICMP.h"

namespace
{

// Holds two emulated units and a composition wired to them. Members are destroyed in reverse
// order, so composition stays last: even without TearDown it would go before the context, routes
// and directory it was built from.
class CompositionEmulator : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        CQvCmICMP::SetPinger(std::make_shared<LoopbackPinger>());
        context.receiveTimeoutMs = 2000;
        AddTwoUnitModules(own, other);
        // Port 0 lets the system pick a free port, which is known only once the server has
        // started. The routes can therefore be filled only after both starts, and the composition
        // is created after that.
        ASSERT_TRUE(ownServer.start("127.0.0.1", 0, own.handlerFactory()));
        ASSERT_TRUE(otherServer.start("127.0.0.1", 0, other.handlerFactory()));
        routes[60030] = ownServer.port();
        routes[60031] = otherServer.port();
        dir.SelUnit("1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n");

        composition = std::make_unique<CQvCmComposition>(EmulatedEnvironment(context, dir, routes));
        composition->Reset();
    }

    void TearDown() override
    {
        // The composition goes first, while the servers still run, so its connections close
        // against live peers. The tests may already have stopped otherServer, so stop() is called
        // on it a second time here.
        composition.reset();
        otherServer.stop();
        ownServer.stop();
        CQvCmICMP::SetPinger(nullptr);
    }

    CQvCmLinkContext context;
    emulator::UnitLinkUnit own, other;
    emulator::Server ownServer, otherServer;
    std::map<uint16_t, uint16_t> routes;
    TempProgramDir dir;
    std::unique_ptr<CQvCmComposition> composition;
};

} // namespace

// The steps build on each other: the reconnect uses the connection found after Build, the loss
// follows a good reconnect, and DisconnectAll comes last because it empties the unit table.
TEST_F(CompositionEmulator, BuildReconnectAndLoss)
{
    ASSERT_EQ(composition->Build(), 0);
    QVCOMPOSITEINFO *root = composition->CompositeInfo();
    QVUNITINF *unit1 = root->aUnitInfo[0];
    QVUNITINF *unit2 = root->aUnitInfo[1];
    ASSERT_NE(unit1, nullptr);
    ASSERT_NE(unit2, nullptr); // the extension
    EXPECT_EQ(root->aUnitInfo[2], nullptr);

    EXPECT_STREQ(unit1->lpModuleInfo->szModuleName, "Frame");
    EXPECT_STREQ(unit1->aSlotLogicInfo[0]->lpModuleInfo->szModuleName, "Board");
    ASSERT_NE(unit1->aSlotInfo[0], nullptr);
    EXPECT_STREQ(unit1->aSlotInfo[0]->lpModuleInfo->szModuleName, "Own");
    EXPECT_STREQ(unit1->aSlotInfo[0]->aChannelInfo[1]->lpModuleInfo->szModuleName, "OwnC2");
    EXPECT_EQ(unit1->aSlotInfo[1], nullptr); // gave way to the double-width module
    ASSERT_NE(unit1->aSlotInfo[2], nullptr);
    EXPECT_STREQ(unit1->aSlotInfo[2]->lpModuleInfo->szModuleName, "Keltravo");
    ASSERT_NE(unit2->aSlotInfo[0], nullptr);
    EXPECT_STREQ(unit2->aSlotInfo[0]->lpModuleInfo->szModuleName, "Ext");

    // The connection handle is the connection object's own.
    QVLOGICINFO *logic2 = unit1->aSlotLogicInfo[1];
    ASSERT_NE(logic2, nullptr);
    // The cast is valid only because this environment creates real CQvCmConnectionLink objects;
    // with the fake links of other tests it would be wrong.
    auto *link = static_cast<CQvCmConnectionLink *>(composition->FindConnection(logic2->hConnection));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(reinterpret_cast<HQVCONNECTION>(&link->Connection()), logic2->hConnection);
    EXPECT_EQ(link->Connection().GetLogicInfo(), logic2);

    const std::string dump = CompositionDumpText(root);
    EXPECT_NE(
        dump.find("QVMODULEINFO(MOD-1:PPG/ED Ch1)\n    lSlotNumber           : 0x00000001 (1)\n"
                  "    lChannelNumber        : 0x00000000 (0)\n    lChannelCount         : 0x00000002 (2)\n"
                  "    szModuleName          : Own\n"),
        std::string::npos);
    EXPECT_NE(dump.find("QVSLOTINFO(aSlotInfo[1]:PPG/ED Ch2) is NULL.\n"), std::string::npos);

    // The keep-alive walk: the fifth tick without traffic sends one.
    own.clearRequests();
    for (int tick = 0; tick < 4; ++tick)
        composition->ForEachConnection([](CQvCmLink &l) { l.KeepAliveTick(); });
    EXPECT_TRUE(own.requests().empty());
    composition->ForEachConnection([](CQvCmLink &l) { l.KeepAliveTick(); });
    EXPECT_EQ(own.requests().size(), 1u);

    HQVSLOT oldSlot = unit1->aSlotInfo[2]->hSlot;
    // The reconnect replaces the slots but must keep the unit and logic records in place, as unit1
    // and logic2 are read again afterwards. Slot 2 has to stay empty, so the double-width rule is
    // applied again too.
    ASSERT_EQ(composition->ReconnectConnection(logic2->hConnection), 0);
    EXPECT_EQ(unit1->aSlotInfo[1], nullptr);
    ASSERT_NE(unit1->aSlotInfo[2], nullptr);
    EXPECT_EQ(logic2->nSlotCount, 1);
    (void)oldSlot;

    // The unit goes away: its reconnect fails and leaves the connection without slots.
    otherServer.stop();
    const int rc = composition->ReconnectConnection(logic2->hConnection);
    // Either failure code is accepted; any other value is printed with the failure.
    EXPECT_TRUE(rc == 1203 || rc == 1204) << rc;
    EXPECT_EQ(logic2->nSlotCount, 0);
    EXPECT_EQ(unit1->aSlotInfo[2], nullptr);
    // The failed connection stays registered under the same handle, so it can still be looked up
    // after its slots are gone.
    EXPECT_NE(composition->FindConnection(logic2->hConnection), nullptr);

    // Disconnecting must succeed even with one unit already lost. Only root is read afterwards,
    // since the unit records are no longer in its table.
    EXPECT_EQ(composition->DisconnectAll(), 0);
    EXPECT_EQ(root->aUnitInfo[0], nullptr);
}

TEST_F(CompositionEmulator, SelectedUnitThatDoesNotAnswerIsDroppedOnTheLocalPlan)
{
    // Stopping the server before Build leaves its route pointing at a port where nothing listens.
    // Build must still return 0 and keep the own unit's slots; just the silent unit's logic entry
    // and its slot 3 stay null.
    otherServer.stop();
    ASSERT_EQ(composition->Build(), 0);
    QVUNITINF *unit1 = composition->CompositeInfo()->aUnitInfo[0];
    ASSERT_NE(unit1, nullptr);
    EXPECT_EQ(unit1->aSlotLogicInfo[1], nullptr);
    EXPECT_NE(unit1->aSlotInfo[0], nullptr);
    EXPECT_EQ(unit1->aSlotInfo[2], nullptr);
}
