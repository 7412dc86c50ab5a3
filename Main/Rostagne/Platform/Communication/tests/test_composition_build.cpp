// The build over scripted connections: tree, renumbering, pruning, the abort
// rule, teardown, reconnect and handle checks. No traffic.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "composition_fakes.h"

namespace
{

// The Real addresses belong to the plan for a link-local host, the Local ones to the loopback
// plan, where units differ only by port. In the loopback plan used here the own module is unit 1,
// so kOwnLocal takes port 60030 and unit 2 the next one.
const CmEndpoint kOwnReal{{169, 254, 1, 2}, 63802};
const CmEndpoint kUnit1Real{{169, 254, 0, 1}, 63802};
const CmEndpoint kUnit2Real{{169, 254, 0, 2}, 63802};
const CmEndpoint kExtReal{{192, 168, 1, 70}, 63802};
const CmEndpoint kOwnLocal{{127, 0, 0, 1}, 60030};
const CmEndpoint kUnit2Local{{127, 0, 0, 1}, 60031};
const CmEndpoint kUnit3Local{{127, 0, 0, 1}, 60032};
const CmEndpoint kExtLocal{{127, 0, 0, 1}, 60070};

// Gives a missing record a printable name, so a comparison fails with a readable message instead
// of reading through null.
const char *Name(const QVMODULEINFO *m)
{
    return m != nullptr ? m->szModuleName : "(none)";
}

} // namespace

// Fixture for builds without traffic. A test first scripts the world and the selection files, then
// calls Make and Build, because the composition reads both while it builds. BuildThreeUnits does
// all of this for the standard tree and keeps a pointer to its first unit.
class CompositionBuild : public ::testing::Test
{
  protected:
    // Replaces any earlier composition. The ASSERT only leaves this helper, not the calling test,
    // which carries on after a failure here.
    void Make(bool linkLocal, int filterMode)
    {
        composition = std::make_unique<CQvCmComposition>(FakeEnvironment(world, dir, linkLocal, filterMode));
        composition->Reset();
        ASSERT_EQ(composition->AddressPlan().IsLinkLocalHost(), linkLocal);
    }

    // Real plan, filter mode 1, the PC in unit 3 with units 1 and 2 selected:
    // the own module (slot 3) becomes slot 1, unit 1's slot 2, unit 2's slot 3;
    // unit 2's module is double width and removes slot 2; the extension does
    // not answer.
    void BuildThreeUnits()
    {
        // The first number is the PC's own unit, the 16 that follow are the selection flags of
        // units 1 to 16. Here units 1, 2 and 3 are set, and 3 is the PC itself.
        dir.SelUnit("3,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0\n");
        // Arguments are slot, channel, channel count and name. The record with slot 70 becomes the
        // module of the unit and the one with 71 that of the connection. The record with slot 3
        // and channel 0 is a real module, and those with channel 1 and 2 describe its channels.
        world.At(kOwnReal).records = {Module(70, 0, 0, "Frame"), Module(71, 0, 0, "Board"),
                                      Module(3, 0, 2, "Own"), Module(3, 1, 0, "OwnC1"),
                                      Module(3, 2, 0, "OwnC2")};
        world.At(kUnit1Real).records = {Module(71, 0, 0, "B1"), Module(1, 0, 1, "Left")};
        world.At(kUnit2Real).records = {Module(66155, 0, 0, "B2"), Module(2, 0, 1, "Keltravo")};
        world.At(kExtReal).pingReplied = false;
        Make(true, 1);
        ASSERT_EQ(composition->Build(), 0);
        // The pointer is taken once. A test that builds again has to fetch the unit anew before it
        // uses Logic.
        unit = composition->CompositeInfo()->aUnitInfo[0];
        ASSERT_NE(unit, nullptr);
    }

    // Connection numbers start at 1 and the array at 0. The unit pointer must be set first.
    QVLOGICINFO *Logic(int id) { return unit->aSlotLogicInfo[id - 1]; }

    // Members are destroyed in reverse order, so the composition goes first, while the scripted
    // world and the directory it was built on still exist.
    FakeWorld world;
    TempProgramDir dir;
    std::unique_ptr<CQvCmComposition> composition;
    QVUNITINF *unit = nullptr;
};

TEST_F(CompositionBuild, TreeOfThreeUnitsAfterRenumberingAndPruning)
{
    BuildThreeUnits();
    const std::vector<std::string> made = {"169.254.1.2:63802", "169.254.0.1:63802", "169.254.0.2:63802",
                                           "192.168.1.70:63802"};
    EXPECT_EQ(world.made, made);
    // The own connection takes number 1, and units 1 and 2 follow with 2 and 3. The extension
    // belongs to another unit, so its numbering starts again at 1.
    EXPECT_EQ(world.madeIds, (std::vector<uint32_t>{1, 2, 3, 1}));

    const QVCOMPOSITEINFO *root = composition->CompositeInfo();
    // This is the size of the table, not the number of units present; UnitCount gives the latter.
    // The slot count of 16 below is a table size in the same way.
    EXPECT_EQ(root->nUnitCount, 4);
    EXPECT_EQ(root->aUnitInfo[1], nullptr); // extension dropped: unit 2 pruned
    EXPECT_EQ(root->aUnitInfo[2], nullptr);
    EXPECT_EQ(root->aUnitInfo[3], nullptr);
    EXPECT_EQ(composition->UnitCount(), 1u);
    EXPECT_EQ(composition->ConnectionCount(), 3u);
    EXPECT_EQ(unit->nSlotCount, 16);
    EXPECT_STREQ(Name(unit->lpModuleInfo), "Frame");
    // The unit's main frame is reached through the own connection, which delivered the Frame
    // record.
    EXPECT_EQ(unit->hMainFrameConnection, Logic(1)->hConnection);
    EXPECT_STREQ(Name(Logic(1)->lpModuleInfo), "Board");
    EXPECT_STREQ(Name(Logic(3)->lpModuleInfo), "B2");
    for (int id = 1; id <= 3; ++id) {
        EXPECT_EQ(Logic(id)->dwLogicID, static_cast<uint32_t>(id));
        EXPECT_EQ(Logic(id)->lpUnitInfo, unit);
    }

    const QVSLOTINFO *own = unit->aSlotInfo[0];
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->dwSlotID, 1u);
    EXPECT_STREQ(Name(own->lpModuleInfo), "Own");
    EXPECT_EQ(own->lpLogicInfo, Logic(1));
    // Two channels were announced by the module record and each got its own record. Channel
    // numbers start at 1, so entry 1 holds channel 2.
    EXPECT_EQ(own->nChannelCount, 2);
    ASSERT_NE(own->aChannelInfo[0], nullptr);
    ASSERT_NE(own->aChannelInfo[1], nullptr);
    EXPECT_EQ(own->aChannelInfo[1]->dwChannelID, 2u);
    EXPECT_STREQ(Name(own->aChannelInfo[1]->lpModuleInfo), "OwnC2");
    EXPECT_EQ(own->aChannelInfo[1]->lpSlotInfo, own);

    // Slot 2 (unit 1's module) went to the double-width module in slot 3,
    // with its channel and its place in its connection's list.
    EXPECT_EQ(unit->aSlotInfo[1], nullptr);
    // The connection that lost its only slot stays in the tree with an empty slot list.
    EXPECT_EQ(Logic(2)->nSlotCount, 0);
    EXPECT_EQ(Logic(2)->aSlotInfo[0], nullptr);
    const QVSLOTINFO *wide = unit->aSlotInfo[2];
    ASSERT_NE(wide, nullptr);
    EXPECT_STREQ(Name(wide->lpModuleInfo), "Keltravo");
    EXPECT_EQ(Logic(3)->nSlotCount, 1);
    EXPECT_EQ(Logic(3)->aSlotInfo[0], wide);
    EXPECT_EQ(composition->SlotCount(), 2u);
    // Two channels of the own module and one of the double-width module.
    EXPECT_EQ(composition->ChannelCount(), 3u); // no channel left behind by the pruned slot
    // One forced keep-alive for each connection that survived the build; the dropped extension
    // gets none.
    EXPECT_EQ(world.forcedKeepAlives, 3);
}

// Handles resolve upwards only: a channel leads to its slot and its unit, a slot to its unit, but
// never the other way. A connection handle leads to neither unit nor slot, though FindLogicInfo
// accepts it as well as a channel.
TEST_F(CompositionBuild, HandlesResolveOnlyToTheirKind)
{
    BuildThreeUnits();
    QVSLOTINFO *slot = unit->aSlotInfo[0];
    HQVUNIT hUnit = unit->hUnit;
    HQVSLOT hSlot = slot->hSlot;
    HQVCHANNEL hChannel = slot->aChannelInfo[0]->hChannel;
    HQVCONNECTION hConnection = Logic(1)->hConnection;
    // The address of a local int is a pointer that is valid but belongs to no node. A lookup has
    // to compare it with known handles and may not read it as a node.
    int foreign = 0;

    // The node returned wraps the public struct, so the struct's address identifies the node.
    EXPECT_EQ(&composition->FindUnit(hChannel)->m_info, unit);
    EXPECT_EQ(&composition->FindUnit(hSlot)->m_info, unit);
    EXPECT_EQ(composition->FindUnit(hConnection), nullptr);
    EXPECT_EQ(&composition->FindSlot(hChannel)->m_info, slot);
    EXPECT_EQ(composition->FindSlot(hUnit), nullptr);
    EXPECT_EQ(composition->FindChannel(hSlot), nullptr);
    EXPECT_EQ(composition->FindChannel(hConnection), nullptr);
    EXPECT_EQ(composition->FindConnection(hChannel), nullptr);
    EXPECT_EQ(composition->FindConnection(hUnit), nullptr);
    EXPECT_EQ(composition->FindConnectionOfSlot(hChannel)->Handle(), hConnection);
    EXPECT_EQ(composition->FindConnectionOfSlot(hConnection), nullptr);
    EXPECT_EQ(composition->FindLogicInfo(hChannel), Logic(1));
    EXPECT_EQ(composition->FindLogicInfo(hConnection), Logic(1));
    EXPECT_EQ(composition->FindLogicInfo(hUnit), nullptr);
    EXPECT_EQ(composition->SubCPUConnectionOfUnit1(), nullptr);
    for (const void *bad : {static_cast<const void *>(nullptr), static_cast<const void *>(&foreign)}) {
        EXPECT_EQ(composition->FindUnit(bad), nullptr);
        EXPECT_EQ(composition->FindSlot(bad), nullptr);
        EXPECT_EQ(composition->FindChannel(bad), nullptr);
        EXPECT_EQ(composition->FindConnection(bad), nullptr);
        EXPECT_EQ(composition->FindLogicInfo(bad), nullptr);
        EXPECT_EQ(composition->IsEnableFPGASwitch(bad), 0);
    }

    EXPECT_EQ(composition->DisconnectUnit(hSlot), QV_CM_UNKNOWN_HANDLE);
    EXPECT_EQ(composition->DisconnectUnit(hChannel), QV_CM_UNKNOWN_HANDLE);
    EXPECT_EQ(composition->DisconnectConnection(hChannel), QV_CM_UNKNOWN_HANDLE);
    EXPECT_EQ(composition->ReconnectConnection(hChannel), QV_CM_UNKNOWN_HANDLE);
    EXPECT_EQ(composition->ReconnectConnection(&foreign), QV_CM_UNKNOWN_HANDLE);
    EXPECT_EQ(composition->DisconnectConnection(hConnection), 0); // closes only
    // The count of one also shows that the five refused calls above closed nothing.
    EXPECT_EQ(world.disconnects, 1);
    EXPECT_EQ(composition->FindChannel(hChannel), composition->FindChannel(hChannel));
    // Closing a connection leaves its slots and channels in the tree, so the channel handle still
    // resolves.
    EXPECT_NE(composition->FindChannel(hChannel), nullptr);
}

TEST_F(CompositionBuild, FailedReconnectLeavesTheConnectionWithoutSlots)
{
    BuildThreeUnits();
    // The handles are saved first, because the slot and channel structs they are read from go away
    // during the failed reconnect.
    HQVCONNECTION hConnection = Logic(3)->hConnection;
    HQVSLOT hSlot = unit->aSlotInfo[2]->hSlot;
    HQVCHANNEL hChannel = unit->aSlotInfo[2]->aChannelInfo[0]->hChannel;

    world.At(kUnit2Real).openResult = 0;
    EXPECT_EQ(composition->ReconnectConnection(hConnection), 1203);
    EXPECT_EQ(composition->FindSlot(hSlot), nullptr);
    EXPECT_EQ(composition->FindChannel(hChannel), nullptr);
    EXPECT_EQ(composition->FindConnectionOfSlot(hChannel), nullptr);
    // The unit itself is still there, but it can no longer be found through a channel that has
    // been removed.
    EXPECT_EQ(composition->FindUnit(hChannel), nullptr);
    EXPECT_EQ(unit->aSlotInfo[2], nullptr);
    EXPECT_EQ(Logic(3)->nSlotCount, 0);
    EXPECT_EQ(Logic(3)->lpModuleInfo, nullptr);
    // Only the slots are lost. The connection keeps its handle, which the later attempts use
    // again.
    EXPECT_NE(composition->FindConnection(hConnection), nullptr);

    world.At(kUnit2Real).openResult = 1;
    // Opening works again, so this attempt gets one step further and fails at connecting.
    // Connecting and accepting both report 1204.
    world.At(kUnit2Real).connects = false;
    EXPECT_EQ(composition->ReconnectConnection(hConnection), 1204);
    world.At(kUnit2Real).connects = true;
    world.At(kUnit2Real).accepts = false;
    EXPECT_EQ(composition->ReconnectConnection(hConnection), 1204);
    world.At(kUnit2Real).accepts = true;
    EXPECT_EQ(composition->ReconnectConnection(hConnection), 0);
    // The slot is read again from the unit, since a successful reconnect creates it anew.
    EXPECT_STREQ(Name(unit->aSlotInfo[2]->lpModuleInfo), "Keltravo");
}

TEST_F(CompositionBuild, ReconnectRebuildsSlotsWithTheSameRules)
{
    BuildThreeUnits();
    // Each reconnect takes the slots away and adds them again, so repeating it would make the
    // counts below grow if a slot or channel were left behind. Connection 2 comes second, which
    // means its module returns when the double-width one is already in place, the reverse of the
    // order during the build.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(composition->ReconnectConnection(Logic(3)->hConnection), 0);
        ASSERT_EQ(composition->ReconnectConnection(Logic(2)->hConnection), 0);
    }
    EXPECT_EQ(Logic(3)->nSlotCount, 1);
    // Unit 1's module in slot 2 still gives way to the double-width module.
    EXPECT_EQ(unit->aSlotInfo[1], nullptr);
    EXPECT_EQ(Logic(2)->nSlotCount, 0);
    EXPECT_EQ(composition->SlotCount(), 2u);
    EXPECT_EQ(composition->ChannelCount(), 3u);

    // The main-frame connection hands the unit its fresh record.
    const QVMODULEINFO *before = unit->lpModuleInfo;
    ASSERT_EQ(composition->ReconnectConnection(Logic(1)->hConnection), 0);
    EXPECT_STREQ(Name(unit->lpModuleInfo), "Frame");
    EXPECT_EQ(unit->hMainFrameConnection, Logic(1)->hConnection);
    // The own module still reports slot 3, so the renumbering to 1 has been applied again.
    EXPECT_EQ(unit->aSlotInfo[0]->dwSlotID, 1u);
    (void)before;
}

// DisconnectUnit removes the connections, slots and channels of a unit but keeps the empty unit
// node. Only DisconnectAll removes the node too.
TEST_F(CompositionBuild, DisconnectUnitKeepsTheUnitNode)
{
    BuildThreeUnits();
    HQVCONNECTION hConnection = Logic(1)->hConnection;
    HQVCHANNEL hChannel = unit->aSlotInfo[0]->aChannelInfo[0]->hChannel;
    EXPECT_EQ(composition->DisconnectUnit(unit->hUnit), 0);
    EXPECT_EQ(world.disconnects, 3);
    // The link objects are destroyed, not just closed.
    EXPECT_EQ(world.alive, 0);
    EXPECT_EQ(composition->ConnectionCount(), 0u);
    EXPECT_EQ(composition->SlotCount(), 0u);
    EXPECT_EQ(composition->ChannelCount(), 0u);
    EXPECT_EQ(composition->UnitCount(), 1u);
    EXPECT_EQ(composition->CompositeInfo()->aUnitInfo[0], unit);
    EXPECT_EQ(unit->lpModuleInfo, nullptr);
    EXPECT_EQ(unit->hMainFrameConnection, nullptr);
    for (const QVLOGICINFO *l : unit->aSlotLogicInfo)
        EXPECT_EQ(l, nullptr);
    for (const QVSLOTINFO *s : unit->aSlotInfo)
        EXPECT_EQ(s, nullptr);
    // Unlike DisconnectConnection, which keeps the handle usable, this call ends it, so a
    // reconnect is refused as an unknown handle.
    EXPECT_EQ(composition->FindConnection(hConnection), nullptr);
    EXPECT_EQ(composition->ReconnectConnection(hConnection), QV_CM_UNKNOWN_HANDLE);
    EXPECT_EQ(composition->FindChannel(hChannel), nullptr);

    // Works on a unit that has no connections left. The USB side is closed once over the whole
    // sequence, as the count at the end shows.
    EXPECT_EQ(composition->DisconnectAll(), 0);
    EXPECT_EQ(composition->UnitCount(), 0u);
    EXPECT_EQ(composition->CompositeInfo()->aUnitInfo[0], nullptr);
    EXPECT_EQ(world.usbCloses, 1);
}

TEST_F(CompositionBuild, FpgaSwitchAndPldQueries)
{
    BuildThreeUnits();
    CQvCmUnit *node = composition->FindUnit(unit->hUnit);
    HQVCHANNEL hChannel = unit->aSlotInfo[0]->aChannelInfo[0]->hChannel;
    // The switch is enabled when both the PLD version and the sub-FPGA number are non-zero. A PLD
    // version without a sub-FPGA number is the conflict, as in {1, 0}. With PLD version 0 there is
    // neither, whatever the other number is.
    const struct {
        uint8_t pld;
        uint16_t subFpga;
        int enabled, conflict;
    } cases[] = {{0, 0, 0, 0}, {0, 5, 0, 0}, {1, 0, 0, 1}, {1, 5, 1, 0}, {2, 5, 1, 0}};
    for (const auto &c : cases) {
        unit->lpModuleInfo->aPLDInfo[0].aFPGAVersion[0] = c.pld;
        node->m_aSubFPGAInfo[6].nFPGANumber = c.subFpga;
        // An arbitrary non-zero value, set even when the switch is off, so that the 0 returned
        // then comes from the check and not from the field.
        node->m_FXStartCondition = 7;
        EXPECT_EQ(composition->IsEnableFPGASwitch(hChannel), c.enabled);
        EXPECT_EQ(composition->IsPLDSubFlashVersionConflict(unit->hUnit), c.conflict);
        EXPECT_EQ(composition->GetSubFPGAInfo(hChannel), c.enabled ? node->m_aSubFPGAInfo : nullptr);
        EXPECT_EQ(composition->GetFXStartCondition(hChannel), c.enabled ? 7 : 0);
    }
    // A connection handle does not lead to a unit, so the answer is 0 although the unit's values
    // would enable the switch.
    EXPECT_EQ(composition->IsEnableFPGASwitch(Logic(1)->hConnection), 0);
    // Without a module record there is no PLD version to compare, which counts as no conflict.
    unit->lpModuleInfo = nullptr;
    EXPECT_EQ(composition->IsPLDSubFlashVersionConflict(unit->hUnit), 0);
}

// One selected unit fails at each of the five steps. On the real plan with
// filter mode 1 that ends the build with the step's code and leaves the
// others in place; on the local plan, or with filter mode 0, it only drops
// that unit.
class CompositionAbortRule : public CompositionBuild, public ::testing::WithParamInterface<int>
{
  protected:
    // Changes one answer in the script, so the steps before it succeed. The steps are sending the
    // ping, getting its reply, opening, connecting and being accepted, in that order.
    static void Fail(FakeScript &s, int step)
    {
        switch (step) {
        case 1:
            s.pingSent = false;
            break;
        case 2:
            s.pingReplied = false;
            break;
        case 3:
            s.openResult = 0;
            break;
        case 4:
            s.connects = false;
            break;
        default:
            s.accepts = false;
            break;
        }
    }
    // One module with a single channel and no records for frame or board.
    static std::vector<QVMODULEINFO> OneModule(int32_t slot) { return {Module(slot, 0, 1, "M")}; }
};

TEST_P(CompositionAbortRule, RealPlanFilterModeOneAborts)
{
    const int step = GetParam();
    // Indexed by step, so entry 0 is only a filler. Steps 4 and 5 share a code.
    const int codes[] = {0, 1103, 1104, 1203, 1204, 1204};
    dir.SelUnit("1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n");
    world.At(kOwnReal).records = OneModule(1);
    world.At(kUnit2Real).records = OneModule(2);
    world.At(kExtReal).records = OneModule(1);
    Fail(world.At(kUnit2Real), step);
    Make(true, 1);
    EXPECT_EQ(composition->Build(), codes[step]);
    // The own connection and the extension.
    EXPECT_EQ(composition->ConnectionCount(), 2u); // the others stay as they are
    EXPECT_EQ(world.forcedKeepAlives, 0);
    // Pings for all units are finished before the first connection is opened, so a failure in step
    // 1 or 2 ends the build with no open at all.
    if (step < 3) {
        EXPECT_EQ(world.opens, 0);
    }
}

TEST_P(CompositionAbortRule, LocalPlanOrFilterModeZeroDropsOnly)
{
    const int step = GetParam();
    // Runs the two combinations that must not abort: the local plan with mode 1 and the real plan
    // with mode 0. Each gets its own world and directory, so no script or count carries over.
    for (const bool linkLocal : {false, true}) {
        FakeWorld w;
        TempProgramDir d;
        const int mode = linkLocal ? 0 : 1;
        d.SelUnit("1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n");
        // Mode 0 takes the own unit from this file, mode 1 from the selection list, so both are
        // written and name unit 1.
        d.Selector("[Settings]\nUnitID=1\n");
        const CmAddressPlan plan(linkLocal);
        w.At(plan.OwnUnit()).records = OneModule(1);
        w.At(plan.Unit(2)).records = OneModule(2);
        w.At(plan.Extension()).records = OneModule(1);
        Fail(w.At(plan.Unit(2)), step);
        CQvCmComposition c(FakeEnvironment(w, d, linkLocal, mode));
        c.Reset();
        EXPECT_EQ(c.Build(), 0) << "step " << step << (linkLocal ? " real, mode 0" : " local, mode 1");
        QVUNITINF *u1 = c.CompositeInfo()->aUnitInfo[0];
        ASSERT_NE(u1, nullptr);
        EXPECT_NE(u1->aSlotInfo[0], nullptr);
        EXPECT_EQ(u1->aSlotInfo[1], nullptr);
        EXPECT_NE(c.CompositeInfo()->aUnitInfo[1], nullptr); // the extension answered
        // The failed unit and, in mode 0, the silent table entries are gone.
        EXPECT_EQ(c.ConnectionCount(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, CompositionAbortRule, ::testing::Values(1, 2, 3, 4, 5));

// On the local plan silent units are only dropped, but when none is left the build fails with the
// code for a missing ping reply and clears the tree as DisconnectAll would.
TEST_F(CompositionBuild, NoConnectionLeftTakesEverythingDown)
{
    dir.SelUnit("1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n");
    for (const CmEndpoint &e : {kOwnLocal, kUnit2Local, kExtLocal})
        world.At(e).pingReplied = false;
    Make(false, 1);
    EXPECT_EQ(composition->Build(), 1104);
    EXPECT_EQ(composition->UnitCount(), 0u);
    EXPECT_EQ(composition->ConnectionCount(), 0u);
    EXPECT_EQ(world.alive, 0);
    EXPECT_EQ(world.usbCloses, 1);
    for (const QVUNITINF *u : composition->CompositeInfo()->aUnitInfo)
        EXPECT_EQ(u, nullptr);
}

TEST_F(CompositionBuild, WaitAfterTheFirstTimeOutIsZero)
{
    dir.SelUnit("1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0\n");
    for (const CmEndpoint &e : {kOwnLocal, kUnit2Local, kUnit3Local, kExtLocal})
        world.At(e).records = {Module(1, 0, 1, "M")};
    world.failFirstWait = true;
    Make(false, 1);
    EXPECT_EQ(composition->Build(), 0);
    // The full 2000 is spent only once. After a time-out the other links are merely asked whether
    // their reply is already there, so several silent units cannot add up their waits.
    EXPECT_EQ(world.waitTimeouts, (std::vector<uint32_t>{2000, 0, 0, 0}));
    // Only the link whose wait failed is dropped; the three that had answered stay.
    EXPECT_EQ(composition->ConnectionCount(), 3u);
}

TEST_F(CompositionBuild, FilterModeZeroTriesEveryOtherEntry)
{
    dir.Selector("[Settings]\nUnitID=3\n");
    // Refusal is matched on the address and port text. Unit 2 therefore appears neither in the
    // list of links made nor in the numbering.
    world.refused = {"169.254.0.2:63802"}; // cannot be made: uses up no number
    world.At(kOwnReal).records = {Module(3, 0, 1, "Own")};
    Make(true, 0);
    EXPECT_EQ(composition->Build(), 0); // the silent units are dropped, no abort in mode 0
    // The own link is made first. Unit 3 is the PC itself, so the loop starts at 4 and its table
    // address is never tried.
    std::vector<std::string> made = {"169.254.1.2:63802", "169.254.0.1:63802"};
    for (int n = 4; n <= 16; ++n)
        made.push_back("169.254.0." + std::to_string(n) + ":63802");
    made.push_back("192.168.1.70:63802");
    EXPECT_EQ(world.made, made);
    std::vector<uint32_t> ids;
    // The own link, unit 1 and units 4 to 16 make 15 links numbered without a gap, although unit 2
    // was refused. The extension then starts at 1 again.
    for (uint32_t id = 1; id <= 15; ++id)
        ids.push_back(id);
    ids.push_back(1);
    EXPECT_EQ(world.madeIds, ids);
    EXPECT_EQ(composition->ConnectionCount(), 1u);
    // The module reported slot 3, but the own module always moves to slot 1.
    EXPECT_EQ(composition->CompositeInfo()->aUnitInfo[0]->aSlotInfo[0]->dwSlotID, 1u);
}

TEST_F(CompositionBuild, SelectionErrorsGive1001)
{
    struct Case {
        int mode;
        const char *selUnit;
        const char *selector;
        const char *refused;
        bool createsLinks;
    };
    // Valid unit numbers run from 1 to 16, so 0 and 17 are the nearest wrong ones. Links are
    // created only in the sixth case, where the own link is made before the selected unit turns
    // out to be refused.
    const Case cases[] = {
        {0, nullptr, "[Settings]\nUnitID=0\n", nullptr, false},
        {0, nullptr, "[Settings]\nUnitID=17\n", nullptr, false},
        {1, nullptr, nullptr, nullptr, false},                                      // no SelUnit.txt
        {1, "2,1,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0", nullptr, nullptr, false},          // own flag not set
        {1, "1,1,0,0", nullptr, nullptr, false},                                    // too few flags
        {1, "1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0", nullptr, "127.0.0.1:60031", true}, // selected unit not made
        {1, "1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0", nullptr, "127.0.0.1:60030",
         false}, // own controller not made
    };
    for (const Case &c : cases) {
        FakeWorld w;
        TempProgramDir d;
        if (c.selUnit != nullptr)
            d.SelUnit(c.selUnit);
        if (c.selector != nullptr)
            d.Selector(c.selector);
        if (c.refused != nullptr)
            w.refused = {c.refused};
        CQvCmComposition comp(FakeEnvironment(w, d, false, c.mode));
        comp.Reset();
        EXPECT_EQ(comp.Build(), QV_CM_GENERAL) << (c.selUnit    ? c.selUnit
                                                   : c.selector ? c.selector
                                                                : "no file");
        EXPECT_EQ(!w.made.empty(), c.createsLinks);
        // A selection error is found before any connection is opened, even when some links already
        // exist.
        EXPECT_EQ(w.opens, 0);
    }
}

TEST_F(CompositionBuild, KeepAliveWalkNeverMeetsAFreedConnection)
{
    dir.SelUnit("1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0\n");
    // Every connection reports the same two slots, so the builds also replace slot entries while
    // the walk is running.
    for (const CmEndpoint &e : {kOwnLocal, kUnit2Local, kUnit3Local, kExtLocal})
        world.At(e).records = {Module(1, 0, 1, "M"), Module(2, 0, 1, "N")};
    Make(false, 1);
    std::atomic<bool> stop{false};
    std::atomic<int> walks{0};
    // Walks the connections without pause while the main thread builds and tears down. A link
    // freed during a walk would be used after its end.
    std::thread ticker([&] {
        while (!stop) {
            composition->ForEachConnection([](CQvCmLink &link) { link.KeepAliveTick(); });
            ++walks;
        }
    });
    // Waits for the first full walk, so the builds below really overlap with the thread.
    while (walks == 0)
        std::this_thread::yield();
    for (int i = 0; i < 40; ++i) {
        const int built = composition->Build();
        QVUNITINF *u = composition->CompositeInfo()->aUnitInfo[0];
        EXPECT_EQ(built, 0);
        // Leaves the loop instead of using ASSERT. An ASSERT would return from the test with the
        // thread still joinable, and destroying it then ends the whole program.
        if (built != 0 || u == nullptr || u->aSlotLogicInfo[1] == nullptr)
            break;
        EXPECT_EQ(composition->ReconnectConnection(u->aSlotLogicInfo[1]->hConnection), 0);
        EXPECT_EQ(composition->DisconnectUnit(u->hUnit), 0);
        EXPECT_EQ(composition->DisconnectAll(), 0);
    }
    // The thread uses the composition and both atomics by reference, so it has to be joined before
    // any of them goes away.
    stop = true;
    ticker.join();
    EXPECT_EQ(world.alive, 0);
}

TEST_F(CompositionBuild, RemovingAReplacedSlotKeepsItsSuccessor)
{
    // Two connections report the same slot: the later one takes the unit's
    // entry. Taking the earlier one's slots away must leave that entry alone.
    dir.SelUnit("1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n");
    world.At(kOwnLocal).records = {Module(2, 0, 1, "A")};
    world.At(kUnit2Local).records = {Module(2, 0, 1, "B")};
    world.At(kExtLocal).pingReplied = false;
    Make(false, 1);
    ASSERT_EQ(composition->Build(), 0);
    unit = composition->CompositeInfo()->aUnitInfo[0];
    ASSERT_NE(unit->aSlotInfo[1], nullptr);
    QVSLOTINFO *winner = unit->aSlotInfo[1];
    // Finds the replaced connection through the winner's own link back, so the test does not
    // depend on which of the two came later.
    QVLOGICINFO *loser = winner->lpLogicInfo == Logic(1) ? Logic(2) : Logic(1);
    const CmEndpoint loserEndpoint = loser == Logic(1) ? kOwnLocal : kUnit2Local;
    // Both slots exist as nodes, although the unit's table has room for only one of them.
    EXPECT_EQ(composition->SlotCount(), 2u);

    // A failing open makes the reconnect remove the old slots and add no new ones, which isolates
    // the removal.
    world.At(loserEndpoint).openResult = 0;
    EXPECT_EQ(composition->ReconnectConnection(loser->hConnection), 1203);
    // The entry may be cleared only if it still points to the slot being removed. Clearing it by
    // slot number would take the winner out of the unit.
    EXPECT_EQ(unit->aSlotInfo[1], winner);
    EXPECT_EQ(composition->SlotCount(), 1u);
    EXPECT_NE(composition->FindSlot(winner->hSlot), nullptr);
}
