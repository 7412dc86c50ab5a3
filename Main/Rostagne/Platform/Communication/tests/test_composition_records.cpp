// Node records, address plans and the selector's files.
#include <gtest/gtest.h>

#include "composition_fakes.h"

// Each node uses its own address as its handle, and its parent links point at the records inside
// the parent nodes. A parent must therefore stay alive and in place for as long as its children
// are used.
TEST(CompositionNodes, NewNodesStartWithTheirHandlesAndLinks)
{
    QVCOMPOSITEINFO root{};
    CQvCmUnit unit(nullptr, &root, 2);
    EXPECT_EQ(unit.m_info.dwUnitID, 2u);
    EXPECT_EQ(unit.m_info.hUnit, reinterpret_cast<HQVUNIT>(&unit));
    EXPECT_EQ(unit.m_info.lpCompositInfo, &root);
    EXPECT_EQ(unit.m_info.nSlotCount, 16);
    EXPECT_EQ(unit.m_info.lpModuleInfo, nullptr);
    EXPECT_EQ(unit.m_aSubFPGAInfo[6].nFPGANumber, 0);

    FakeWorld world;
    FakeLink link(world, &unit.m_info, 3, {{127, 0, 0, 1}, 60031});
    EXPECT_EQ(link.LogicInfo().dwLogicID, 3u);
    EXPECT_EQ(link.LogicInfo().hConnection, reinterpret_cast<HQVCONNECTION>(&link));
    EXPECT_EQ(link.LogicInfo().lpUnitInfo, &unit.m_info);

    QVMODULEINFO m = Module(4, 0, 2, "X");
    CQvCmSlot slot(4, &link.LogicInfo(), &m);
    EXPECT_EQ(slot.m_info.hSlot, reinterpret_cast<HQVSLOT>(&slot));
    EXPECT_EQ(slot.m_info.lpUnitInfo, &unit.m_info);
    EXPECT_EQ(slot.m_info.lpLogicInfo, &link.LogicInfo());
    EXPECT_EQ(slot.m_info.nChannelCount, 2);
    EXPECT_EQ(slot.m_info.lpModuleInfo, &m);

    // A null module record makes the channel take over the slot's record, while a record passed in
    // takes precedence over it.
    CQvCmChannel shared(1, &slot.m_info, nullptr);
    QVMODULEINFO own = Module(4, 2, 0);
    CQvCmChannel separate(2, &slot.m_info, &own);
    EXPECT_EQ(shared.m_info.lpModuleInfo, &m);
    EXPECT_EQ(separate.m_info.lpModuleInfo, &own);
    EXPECT_EQ(separate.m_info.hChannel, reinterpret_cast<HQVCHANNEL>(&separate));
}

TEST(CompositionAddressPlan, HostAddressDecidesThePlanAndItsEndpoints)
{
    const struct {
        std::vector<std::string> addresses;
        bool linkLocal;
    } cases[] = {
        {{"10.1.1.1", "169.254.1.9"}, true},
        {{"169.254.1.254"}, true},
        {{"169.254.10.5"}, false},
        {{"169.254.0.1"}, false},
        {{"127.0.0.1"}, false},
        {{}, false},
    };
    for (const auto &c : cases) {
        const CmAddressPlan plan([&c] { return c.addresses; });
        EXPECT_EQ(plan.IsLinkLocalHost(), c.linkLocal) << (c.addresses.empty() ? "" : c.addresses.back());
    }

    // On the real plan the units share one port and differ in the address. On the local plan they
    // share the loopback address and differ in the port, 60030 + number - 1, which gives 60045 for
    // unit 16. The extension lies 40 above the first port, at 60070.
    const CmAddressPlan real(true), local(false);
    const struct {
        CmEndpoint endpoint;
        const char *expected;
    } endpoints[] = {
        {real.OwnUnit(), "169.254.1.2:63802"}, {real.Unit(1), "169.254.0.1:63802"},
        {real.Unit(16), "169.254.0.16:63802"}, {real.Extension(), "192.168.1.70:63802"},
        {local.OwnUnit(), "127.0.0.1:60030"},  {local.Unit(1), "127.0.0.1:60030"},
        {local.Unit(16), "127.0.0.1:60045"},   {local.Extension(), "127.0.0.1:60070"},
    };
    for (const auto &e : endpoints)
        EXPECT_EQ(FakeWorld::Key(e.endpoint), e.expected);
}

TEST(CompositionSelection, SelUnitFirstLine)
{
    // The first number is the own unit, from 1 to 16, and sixteen flags must follow it. When a
    // line is refused, the own unit stays 0 even if its first number was valid, as with "3,1,1,1".
    const struct {
        const char *text;
        bool ok;
        int own;
    } cases[] = {
        {"3,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0\r\nignored\n", true, 3},
        {"16,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1", true, 16},
        {"1, 1, 0, 2,0,0,0,0,0,0,0,0,0,0,0,0,0,9", true, 1}, // extra tokens are not read
        {"3,1,1,1", false, 3},                               // three flags only
        {"0,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0", false, 0},
        {"17,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0", false, 0},
        {"-1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0", false, 0},
        {"\n3,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0", false, 0}, // empty first line
        {"", false, 0},
    };
    for (const auto &c : cases) {
        TempProgramDir dir;
        dir.SelUnit(c.text);
        CmUnitSelection sel;
        EXPECT_EQ(ReadSelUnitFile(SelUnitFilePath(dir.Path()), sel), c.ok) << c.text;
        EXPECT_EQ(sel.ownUnit, c.own) << c.text;
    }

    // Flag n goes to index n - 1 and anything but 0 selects the unit. The fourth flag here is 2,
    // so index 3 is true.
    TempProgramDir dir;
    dir.SelUnit("2,0,1,0,2,0,0,0,0,0,0,0,0,0,0,0,1\n");
    CmUnitSelection sel;
    ASSERT_TRUE(ReadSelUnitFile(SelUnitFilePath(dir.Path()), sel));
    const std::array<bool, 16> expected{false, true,  false, true,  false, false, false, false,
                                        false, false, false, false, false, false, false, true};
    EXPECT_EQ(sel.selected, expected);

    TempProgramDir empty;
    EXPECT_FALSE(ReadSelUnitFile(SelUnitFilePath(empty.Path()), sel)); // no file
}

TEST(CompositionSelection, SelectorUnitIdInTheProgramFolder)
{
    TempProgramDir dir;
    // A missing file gives unit 1 and is not an error.
    EXPECT_EQ(ReadSelectorUnitId(SelectorIniPath(dir.Path())), 1); // no file: default
    dir.Selector("[Settings]\nUnitID=7\n");
    EXPECT_EQ(ReadSelectorUnitId(SelectorIniPath(dir.Path())), 7);
    // The file lies in the program folder, not in SysFile.
    EXPECT_EQ(SelectorIniPath(dir.Path()), dir.Path() + "/Selector.ini");
}
