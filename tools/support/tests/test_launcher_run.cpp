// The real Launcher over emulated units on the local plan (the unit-link port
// lock): its own program folder (Selector.ini, SysFile/SelUnit.txt, the
// system actions), its log, its process result, and the program it starts.
#include "emulator/unitset.h"
#include "port/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{

std::vector<std::string> ReadLines(const fs::path &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The log's entries without their time: "line %4d: text".
std::vector<std::string> Entries(const fs::path &path)
{
    std::vector<std::string> out;
    for (const std::string &line : ReadLines(path))
        if (const std::size_t at = line.find("] "); at != std::string::npos)
            out.push_back(line.substr(at + 2));
    return out;
}

bool Has(const std::vector<std::string> &entries, const std::string &entry)
{
    for (const std::string &e : entries)
        if (e == entry)
            return true;
    return false;
}

std::vector<std::string> Positions(std::map<int, std::string> wanted)
{
    std::vector<std::string> args{"1"};
    for (int k = 1; k <= 16; ++k)
        args.push_back(wanted.count(k) != 0 ? wanted[k] : "NONE");
    return args;
}

void Rename(emulator::UnitLinkUnit &unit, int32_t slot, const char *name)
{
    unit.updateModule(slot, 0, [name](QVMODULEINFO &m) {
        std::memset(m.szModuleName, 0, sizeof m.szModuleName);
        std::strncpy(m.szModuleName, name, sizeof m.szModuleName - 1);
    });
}

class LauncherOverEmulator : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("launcher_run_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_ / "SysFile");
        std::ofstream(dir_ / "SysFile" / "SelUnit.txt") << "1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
        Settings({});
        started_ = dir_ / "started.txt";
        units_.addLocalPlan(1);
        own_ = &units_.find(1)->link();
        // The launcher's names, as a unit reports them; slot 7 runs an
        // application the launcher does not know.
        Rename(*own_, 1, "100GbE_Fr");
        Rename(*own_, 2, "40GbE_Fr");
        own_->addModule(emulator::UnitLinkUnit::slotRecord(7, 1, "MU100G"));
        units_.find(1)->setResetPolicy({500, false});
        std::string error;
        ASSERT_TRUE(units_.start(error)) << error;
    }
    void TearDown() override
    {
        units_.stop();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    void Settings(const std::map<std::string, std::string> &more)
    {
        std::map<std::string, std::string> keys{{"ReconnectRetry", "10"},
                                                {"RestartWait", "3"},
                                                {"OwnRestartWait", "0"},
                                                {"SlaveRestartWait", "0"},
                                                {"DevconMode", "0"}};
        for (const auto &[k, v] : more)
            keys[k] = v;
        std::ofstream ini(dir_ / "Selector.ini");
        ini << "[Settings]\n";
        for (const auto &[k, v] : keys)
            ini << k << "=" << v << "\n";
    }

    // Configures both adapter actions to the recorder program.
    void RecordAdapterActions()
    {
        const std::string recorder =
            std::string(orvelin_test_folders::folder("ORVELIN_BUILD_TEST_DIR")) + "/FakeLauncher";
        std::ofstream ini(dir_ / "SysFile" / "SystemActions.ini");
        ini << "[DisableNetworkAdapter]\nProgram=" << recorder << "\nArg1=disable\nArg2={hardwareId}\n"
            << "[EnableNetworkAdapter]\nProgram=" << recorder << "\nArg1=enable\nArg2={hardwareId}\n";
    }

    // Runs the Launcher to its end; its 32-bit result (none: failed).
    std::optional<int32_t> Run(std::vector<std::string> args, bool startProgram = true)
    {
        if (startProgram) {
            args.push_back("/A" + std::string(orvelin_test_folders::folder("ORVELIN_BUILD_TEST_DIR")) +
                           "/FakeLauncher");
            args.push_back("/C-x \"a b\"");
        }
        port::ProcessStart what;
        what.program = std::string(orvelin_test_folders::folder("ORVELIN_BUILD_PROGRAM_DIR")) + "/Launcher";
        what.arguments = std::move(args);
        what.workingFolder = dir_.string();
        what.environment = {{"ORVELIN_PROGRAM_DIR", dir_.string()},
                            {"ORVELIN_FAKE_LAUNCHER_LOG", started_.string()}};
        what.wantResult = true;
        std::string error;
        std::unique_ptr<port::Process> p = port::Process::start(what, &error);
        EXPECT_NE(p, nullptr) << error;
        if (p == nullptr)
            return std::nullopt;
        EXPECT_EQ(p->wait(90000), port::ProcessWait::Ended);
        const std::optional<int32_t> result = p->result();
        if (result) {
            EXPECT_EQ(p->exitCode(), static_cast<int>(static_cast<uint32_t>(*result) & 0xFF));
        }
        return result;
    }

    // The program the Launcher started has written its arguments.
    std::vector<std::string> Started()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(started_) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return ReadLines(started_);
    }

    std::vector<std::string> Log() { return Entries(dir_ / "Log" / "Launcher.log"); }

    std::size_t SwitchRequests() const
    {
        std::size_t n = 0;
        for (const emulator::LinkRequest &r : own_->requests())
            if (r.frame.size() > 28 &&
                std::search(r.frame.begin(), r.frame.end(), kSwitchHead, kSwitchHead + 12) != r.frame.end())
                ++n;
        return n;
    }

    static constexpr uint8_t kSwitchHead[12] = {0, 0, 0, 0, 20, 0, 0, 0, 1, 0, 0, 0};

    std::string ModuleName(int32_t slot) const
    {
        for (const QVMODULEINFO &m : own_->modules())
            if (m.lSlotNumber == slot && m.lChannelNumber == 0)
                return std::string(m.szModuleName, strnlen(m.szModuleName, sizeof m.szModuleName));
        return {};
    }

    fs::path dir_;
    fs::path started_;
    emulator::UnitSet units_;
    emulator::UnitLinkUnit *own_ = nullptr;
};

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
