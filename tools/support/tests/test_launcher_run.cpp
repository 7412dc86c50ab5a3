// The real Launcher over the emulated own unit: switches, resets, results.
#include "launcher_run.h"

using namespace launcher_test;

namespace
{

TEST_F(LauncherOverEmulator, PositionsAlreadyRightWriteNothingAndStartTheProgram)
{
    const std::optional<int32_t> result = Run(Positions({{1, "100GbE_Fr"}, {2, "40GbE_Fr"}}));
    ASSERT_TRUE(result.has_value());
    EXPECT_GT(*result, 0);
    EXPECT_EQ(Started(), std::vector<std::string>{"-x a b"});
    EXPECT_EQ(SwitchRequests(), 0u);
    EXPECT_EQ(own_->resetCount(), 0u);
    const std::vector<std::string> log = Log();
    EXPECT_TRUE(Has(log, "line  260: sum of m_SeldaneResetFlg[] = 0"));
    EXPECT_TRUE(Has(log, "line  349: Calling CheckModule()"));
    EXPECT_TRUE(Has(log, "line 1226: Final CmIfExit"));
    EXPECT_TRUE(Has(log, "line  412: !! Trying to launch the main application"));
    char exit[64];
    std::snprintf(exit, sizeof exit, "line  457: Exit code is %X", static_cast<unsigned>(*result));
    EXPECT_TRUE(Has(log, exit));
    EXPECT_EQ(std::count(log.begin(), log.end(), "line 1156: Retry 3: CmIfConnect(): code=0"), 1);
}

TEST_F(LauncherOverEmulator, OwnUnitSwitchedIsResetComesBackAndTheProgramStarts)
{
    const std::optional<int32_t> result = Run(Positions({{1, "40GbE_Fr"}}));
    ASSERT_TRUE(result.has_value());
    EXPECT_GT(*result, 0);
    EXPECT_EQ(Started(), std::vector<std::string>{"-x a b"});
    EXPECT_EQ(SwitchRequests(), 1u);
    EXPECT_EQ(own_->resetCount(), 1u);
    EXPECT_EQ(ModuleName(1), "40GbE_Fr");
    const std::vector<std::string> log = Log();
    EXPECT_TRUE(Has(log, "line 1005: calling set_current_app(4)"));
    EXPECT_TRUE(Has(log, "line 1144: CmIfWriteModuleData() = 0"));
    EXPECT_TRUE(Has(log, "line 1033: m_SeldaneResetFlg[0] = 1"));
    EXPECT_TRUE(Has(log, "line  260: sum of m_SeldaneResetFlg[] = 1"));
    EXPECT_TRUE(Has(log, "line  618: wCheck = 0"));
    EXPECT_TRUE(Has(log, "line  339: GetOwnRestartWait: Sleep(0)"));
    EXPECT_FALSE(Has(log, "line  315: m_bTimeOut is TRUE"));
}

// One run each: the result the Launcher hands back and what the unit saw.
TEST_F(LauncherOverEmulator, SwitchesWithoutResetAndFailuresGiveTheirResults)
{
    struct Case {
        const char *what;
        std::map<int, std::string> wanted;
        std::map<std::string, std::string> settings;
        bool startProgram;
        uint32_t result;
        std::size_t writes;
        std::size_t resets;
    };
    const Case cases[] = {
        {"13 to 14: written, not reset", {{4, "OTU41_Pr"}}, {}, false, 0, 1, 0},
        {"a module the launcher does not know", {{7, "100GbE_Fr"}}, {}, true, 0xFFFE0040u, 0, 0},
        {"no module at the position", {{9, "OTU4_Fr"}}, {}, true, 0xFFFE0100u, 0, 0},
        {"no check round", {{1, "100GbE_Fr"}}, {{"RestartWait", "0"}}, true, 0xFFFE0001u, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Settings(c.settings);
        own_->clearRequests();
        const std::size_t resetsBefore = own_->resetCount();
        const std::optional<int32_t> result = Run(Positions(c.wanted), c.startProgram);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(static_cast<uint32_t>(*result), c.result);
        EXPECT_EQ(SwitchRequests(), c.writes);
        EXPECT_EQ(own_->resetCount() - resetsBefore, c.resets);
        EXPECT_FALSE(fs::exists(started_));
    }
    EXPECT_EQ(ModuleName(4), "OTU41_Pr");
}

TEST_F(LauncherOverEmulator, AdapterRestartOnlyWithDevconModeWhenTheOwnUnitStaysAway)
{
    RecordAdapterActions();
    units_.find(1)->setResetPolicy({0, true});
    struct Case {
        const char *devcon;
        std::vector<std::string> recorded;
        std::vector<std::string> devconLog;
    };
    const Case cases[] = {
        {"1",
         {"disable USB\\Vid_0b95&Pid_772a", "enable USB\\Vid_0b95&Pid_772a"},
         {"ASIX NIC DRIVER is disabled.", "ASIX NIC DRIVER is enabled."}},
        {"0", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.devcon);
        fs::remove(started_);
        fs::remove(dir_ / "Log" / "Launcher_devcon.log");
        Settings({{"DevconMode", c.devcon}, {"RestartWait", "2"}, {"ReconnectRetry", "2"}});
        const bool back = c.devcon == std::string("1");
        const std::string from = back ? "40GbE_Fr" : "100GbE_Fr";
        const std::optional<int32_t> result = Run(Positions({{1, from}}), false);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(static_cast<uint32_t>(*result), 0xFFFE0001u);
        EXPECT_EQ(ReadLines(started_), c.recorded);
        std::vector<std::string> devcon;
        for (const std::string &line : ReadLines(dir_ / "Log" / "Launcher_devcon.log"))
            devcon.push_back(line.size() > 20 ? line.substr(20, line.size() - 21) : line);
        EXPECT_EQ(devcon, c.devconLog);
        units_.find(1)->acceptReconnects();
    }
}

} // namespace
