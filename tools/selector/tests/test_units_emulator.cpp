// The selector over the emulated units of its chassis (the file ./run.sh
// --selector serves) on the local plan's ports, the plan of the test's
// program folder moved to free ports: the unit list it reads, and
// switches through the real Launcher (from the Ethernet page and from the
// multi-unit page's Start) that start a stand-in main program and bring the
// selector back when that program ends.
#include "SelectorViewFixture.h"

#include "FreePorts.h"
#include "composition_fakes.h"
#include "emulator/unitset.h"
#include "transport/CQvCmICMP.h"

#include <QTableWidget>

#include <unistd.h>

using selector_test::ReadLines;

namespace
{

const std::string kChassis = std::string(ORVELIN_SOURCE_DIR) + "/emulator/configs/selector-chassis.txt";

class SelectorOverUnits : public selector_test::SelectorViewTest
{
  protected:
    void SetUp() override
    {
        SelectorViewTest::SetUp();
        CQvCmICMP::SetPinger(std::make_shared<LoopbackPinger>());
        // The selector, the Launcher it starts and the units read the plan
        // of the same folder; the ports of units 4 to 16 are free too, as
        // nothing serves them.
        const uint16_t firstPort = free_ports::FreeLocalPlan(16);
        ASSERT_NE(firstPort, 0) << "no free ports for the local plan";
        ASSERT_TRUE(free_ports::WriteLocalPlan(dir.Path(), firstPort));
        units.setLocalPlanFirstPort(firstPort);
        std::string error;
        ASSERT_TRUE(units.loadConfig(kChassis, error)) << error;
        units.resetPolicyAtStart(1, {500, false});
        ASSERT_TRUE(units.start(error)) << error;
    }
    void TearDown() override
    {
        SelectorViewTest::TearDown();
        units.stop();
        CQvCmICMP::SetPinger(nullptr);
    }

    // Connections the emulated units hold now.
    int OpenConnections()
    {
        int open = 0;
        for (emulator::EmulatedUnit *unit : units.units())
            open += unit->server().connectionsOpen();
        return open;
    }

    emulator::UnitSet units;
};

} // namespace

TEST_F(SelectorOverUnits, ReadsTheRecordsAndRowsOfTheThreeUnits)
{
    Ini({"[Settings]", "UnitID=1"});
    Make(false);
    ASSERT_EQ(doc->CQvSelectorDoc::ReadUnitModules(), 1);
    ASSERT_EQ(doc->ModuleRecords.size(), 3u);
    EXPECT_EQ(doc->FindModuleRecord(1)->ModelName, "100GbE_Fr");
    EXPECT_EQ(doc->FindModuleRecord(1)->Applications,
              (std::vector<std::string>{"100GbE_Fr", "100GbE_No", "40GbE_Fr", "40GbE_No"}));
    EXPECT_EQ(doc->FindModuleRecord(2)->Applications,
              (std::vector<std::string>{"OTU4_Fr", "OTU4_No", "OTU41_Pr", "OTU41_GBE"}));
    EXPECT_EQ(doc->FindModuleRecord(3)->Applications, (std::vector<std::string>{"OTU3_Fr", "OTU3_No"}));
    const char *rows[][2] = {
        {"Unit 1 (This Chassis)", "100GbE"}, {"Unit 2", "ODU4-PRBS"}, {"Unit 3", "OTU3"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(doc->UnitRows[static_cast<std::size_t>(i)].UnitID, i + 1);
        EXPECT_EQ(doc->UnitRows[static_cast<std::size_t>(i)].Name, rows[i][0]);
        EXPECT_EQ(doc->UnitRows[static_cast<std::size_t>(i)].Application, rows[i][1]);
    }
    EXPECT_EQ(doc->UnitRows[3].UnitID, -1);
    ASSERT_TRUE(PumpUntil([this] { return OpenConnections() == 0; }, 3000)) << "communication ended";

    // Own unit 5 is missing (the own link of the local plan is unit 1's):
    // 2, and row 1 keeps its text.
    settings->UnitID = 5;
    doc->UnitRows[0].Application = "kept";
    EXPECT_EQ(doc->CQvSelectorDoc::ReadUnitModules(), 2);
    EXPECT_EQ(doc->UnitRows[0].UnitID, 5);
    EXPECT_EQ(doc->UnitRows[0].Application, "kept");
    EXPECT_EQ(doc->UnitRows[1].Name, "Unit 1");
    EXPECT_EQ(doc->UnitRows[3].Name, "Unit 3");
    ASSERT_TRUE(PumpUntil([this] { return OpenConnections() == 0; }, 3000));
}

TEST_F(SelectorOverUnits, AnotherMainFrameOrAnAbortReadsNothing)
{
    Ini({"[Settings]", "UnitID=1"});
    Make(false);
    for (emulator::EmulatedUnit *unit : units.units())
        unit->link().updateModule(70, 0, [](QVMODULEINFO &m) { std::strcpy(m.szModuleName, "Other"); });
    const std::vector<QVSELUNITROW> before = doc->UnitRows;
    EXPECT_EQ(doc->CQvSelectorDoc::ReadUnitModules(), 0);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(doc->UnitRows[i].UnitID, before[i].UnitID);
        EXPECT_EQ(doc->UnitRows[i].Name, before[i].Name);
    }
    ASSERT_TRUE(PumpUntil([this] { return OpenConnections() == 0; }, 3000));

    // The view sets the stop mark while the units are being connected: here
    // on the units' side, as the first request of the connection comes.
    for (emulator::EmulatedUnit *unit : units.units()) {
        unit->link().updateModule(70, 0, [](QVMODULEINFO &m) { std::strcpy(m.szModuleName, "Orvelin"); });
        unit->link().setRequestHook([this](uint32_t) { doc->AbortRequested = true; });
    }
    EXPECT_EQ(doc->CQvSelectorDoc::ReadUnitModules(), 0);
    for (emulator::EmulatedUnit *unit : units.units())
        unit->link().setRequestHook({});
    EXPECT_TRUE(doc->AbortRequested);
    EXPECT_TRUE(doc->ModuleRecords.size() < 3u);
    ASSERT_TRUE(PumpUntil([this] { return OpenConnections() == 0; }, 3000)) << "no connection left";
}

TEST_F(SelectorOverUnits, EthernetButtonSwitchesThroughTheLauncherAndComesBack)
{
    Ini({"[Settings]", "UnitID=1", "ReconnectRetry=10", "RestartWait=5", "OwnRestartWait=0",
         "SlaveRestartWait=0", "DevconMode=0", "[Options]", "Rostagne="});
    Program("Launcher", std::string(orvelin_test_folders::folder("ORVELIN_BUILD_PROGRAM_DIR")) + "/Launcher");
    Program("Rostagne"); // the main program: writes its arguments, runs 1.5 s
    ::setenv("ORVELIN_FAKE_LAUNCHER_DELAY_MS", "1500", 1);
    // The launcher writes its log below the current folder, as it does
    // beside the programs.
    const std::string before = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.Path());

    Make(true, false, true);
    ASSERT_TRUE(PumpUntil([this] { return !view->IsUpdateInProgress(); }, 30000));
    CQvEthernetPage *ethernet = view->EthernetPage();
    // Options 1 and 3 offer all four Ethernet applications.
    for (int id = 1030; id < 1034; ++id)
        ASSERT_FALSE(ethernet->Button(id)->isHidden()) << id;
    ASSERT_TRUE(ethernet->Button(1032)->isEnabled());

    // The touch: the launcher runs, starts the main program and ends.
    ethernet->Button(1032)->click();
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_GT(view->GetLauncherResult(), 0);
    EXPECT_EQ(view->SwitchLauncher.Arguments.back(), "/C");
    EXPECT_EQ(ReadLines(dir.File("SysFile/SelUnit.txt")),
              std::vector<std::string>{"1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r"});
    const std::vector<std::string> launcherLog = ReadLines(dir.File("Log/Launcher.log"));
    int modules = 0;
    for (const std::string &line : launcherLog)
        if (line.find("line  210: module[") != std::string::npos)
            ++modules;
    EXPECT_EQ(modules, 16);
    EXPECT_NE(std::find_if(
                  launcherLog.begin(), launcherLog.end(),
                  [](const std::string &l) { return l.find("module[0] = 100GbE_Fr") != std::string::npos; }),
              launcherLog.end());
    // While the main program runs the selector is out of the way.
    EXPECT_TRUE(view->IsWatching());
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_TRUE(frame->isMinimized());
    EXPECT_EQ(settings->GetApplication(1), "100GbE_Fr");
    ASSERT_TRUE(PumpUntil([this] { return frame->isEnabled() && !frame->isMinimized(); }, 15000));
    EXPECT_FALSE(view->IsWatching());
    EXPECT_EQ(ReadLines(log), std::vector<std::string>{""}) << "the main program got no arguments";

    // An OTU4 mapping application: the launcher switches the own unit's
    // module; the choice is stored as application and as mapping.
    std::filesystem::remove(log);
    view->SwitchApplication(
        "OTU41_GBE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE");
    EXPECT_TRUE(boxes->boxes().empty()) << (boxes->boxes().empty() ? "" : boxes->boxes()[0].text);
    EXPECT_EQ(settings->GetApplication(1), "OTU41_GBE");
    EXPECT_EQ(settings->GetOtu4Mapping(1), "OTU41_GBE");
    EXPECT_EQ(doc->UnitRows[0].Application, "ODTU4.1-ODU0-GbE");
    ASSERT_TRUE(PumpUntil([this] { return frame->isEnabled() && !frame->isMinimized(); }, 15000));
    EXPECT_EQ(ReadLines(log), std::vector<std::string>{""});
    std::filesystem::current_path(before);
}

// Start on the multi-unit page: the rows' applications go to the real
// Launcher, which switches the own unit with a reset and unit 2 without one
// (ODTU4.1 PRBS to GbE), leaves unit 3 ("Don't Activate") alone and starts
// the main program; the choices are stored and the selector comes back.
TEST_F(SelectorOverUnits, MultiUnitStartSwitchesTheListedUnitsThroughTheLauncher)
{
    Ini({"[Settings]", "UnitID=1", "ReconnectRetry=10", "RestartWait=5", "OwnRestartWait=0",
         "SlaveRestartWait=0", "DevconMode=0", "Application1=40GbE_Fr", "Application2=OTU41_GBE", "[Options]",
         "Rostagne="});
    Program("Launcher", std::string(orvelin_test_folders::folder("ORVELIN_BUILD_PROGRAM_DIR")) + "/Launcher");
    Program("Rostagne");
    ::setenv("ORVELIN_FAKE_LAUNCHER_DELAY_MS", "1500", 1);
    const std::string before = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.Path());
    ASSERT_TRUE(units.find(2)->link().updateModule(2, 0, [](QVMODULEINFO &m) {
        std::memset(m.szModuleName, 0, sizeof m.szModuleName);
        std::strcpy(m.szModuleName, "OTU41_Pr");
    }));
    const auto moduleName = [this](int unit) {
        for (const QVMODULEINFO &m : units.find(unit)->link().modules())
            if (m.lSlotNumber == unit)
                return std::string(m.szModuleName, strnlen(m.szModuleName, sizeof m.szModuleName));
        return std::string();
    };

    Make(true, false, true);
    ASSERT_TRUE(PumpUntil([this] { return !view->IsUpdateInProgress(); }, 30000));
    view->SelectPage(3);
    Settle();
    CQvMultiUnitPage *page = view->MultiUnitPage();
    ASSERT_EQ(doc->UnitRows[0].Application, "40GbE");
    ASSERT_EQ(doc->UnitRows[1].Application, "ODTU4.1-ODU0-GbE");
    ASSERT_EQ(doc->UnitRows[2].Application, kDontActivate);
    EXPECT_EQ(page->Grid()->item(2, 1)->text().toStdString(), "Unit 3");
    ASSERT_TRUE(page->Button(CQvMultiUnitPage::kStart)->isEnabled());

    page->Button(CQvMultiUnitPage::kStart)->click();
    EXPECT_TRUE(boxes->boxes().empty()) << (boxes->boxes().empty() ? "" : boxes->boxes()[0].text);
    EXPECT_GT(view->GetLauncherResult(), 0) << "the main program's process";
    EXPECT_EQ(view->SwitchLauncher.Arguments[1],
              "40GbE_Fr OTU41_GBE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE");
    EXPECT_EQ(ReadLines(dir.File("SysFile/SelUnit.txt")),
              std::vector<std::string>{"1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r"});
    const std::vector<std::string> launcherLog = ReadLines(dir.File("Log/Launcher.log"));
    const auto logged = [&launcherLog](const std::string &text) {
        return std::any_of(launcherLog.begin(), launcherLog.end(),
                           [&text](const std::string &l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(logged("m_SeldaneResetFlg[0] = 1")) << "the own unit reset";
    EXPECT_TRUE(logged("m_SeldaneResetFlg[1] = 0")) << "unit 2 switched at once";
    EXPECT_FALSE(logged("Calling SeldaneWake")) << "no relay";
    EXPECT_TRUE(logged("!! Trying to launch the main application"));
    // The units run what the rows said; unit 3 was not asked.
    EXPECT_EQ(moduleName(1), "40GbE_Fr");
    EXPECT_EQ(moduleName(2), "OTU41_GBE");
    EXPECT_EQ(moduleName(3), "OTU3_Fr");
    EXPECT_EQ(units.find(1)->link().resetCount(), 1u);
    EXPECT_EQ(units.find(2)->link().resetCount(), 0u);
    EXPECT_EQ(units.find(3)->link().resetCount(), 0u);
    // The choices are kept; the selector is out of the way until the main
    // program ends.
    EXPECT_EQ(settings->GetApplication(1), "40GbE_Fr");
    EXPECT_EQ(settings->GetApplication(2), "OTU41_GBE");
    EXPECT_EQ(settings->GetOtu4Mapping(2), "OTU41_GBE");
    EXPECT_EQ(settings->GetApplication(3), "");
    EXPECT_TRUE(view->IsWatching());
    EXPECT_FALSE(frame->isEnabled());
    ASSERT_TRUE(PumpUntil([this] { return frame->isEnabled() && !frame->isMinimized(); }, 15000));
    EXPECT_FALSE(view->IsWatching());
    EXPECT_EQ(ReadLines(log), std::vector<std::string>{""}) << "the main program got no arguments";
    std::filesystem::current_path(before);
}

TEST_F(SelectorOverUnits, OwnUnitWaitAndConfirmedList)
{
    Ini({"[Settings]", "UnitID=1", "RestartWait=2", "ReconnectRetry=0"});
    Make(false, true, true);
    // Unit 1's module answers on the own link of the local plan; for unit 9
    // none does: two attempts, a second apart.
    EXPECT_TRUE(view->WaitForOwnUnit());
    settings->UnitID = 9;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(view->WaitForOwnUnit());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    // One read each (ReconnectRetry 0): without the own unit, then with it.
    EXPECT_EQ(view->ConfirmUnitList(), 2);
    settings->UnitID = 1;
    EXPECT_EQ(view->ConfirmUnitList(), 1);
    ASSERT_TRUE(PumpUntil([this] { return OpenConnections() == 0; }, 3000));
}
