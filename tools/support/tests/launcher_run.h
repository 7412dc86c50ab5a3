// The real Launcher over emulated units on the local plan, moved to free
// ports: its own program folder (Selector.ini, SysFile/SelUnit.txt,
// SysFile/LocalPlan.ini, the system actions), its log, its process result,
// and the program it starts (the test folder's FakeLauncher, which writes its
// arguments and its process id); the Launcher's standard error, where its
// warning box goes.
#pragma once

#include "FreePorts.h"
#include "RedirectedProgram.h"
#include "emulator/unitset.h"
#include "port/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace launcher_test
{

inline std::vector<std::string> ReadLines(const fs::path &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The log's entries without their time: "line %4d: text".
inline std::vector<std::string> Entries(const fs::path &path)
{
    std::vector<std::string> out;
    for (const std::string &line : ReadLines(path))
        if (const std::size_t at = line.find("] "); at != std::string::npos)
            out.push_back(line.substr(at + 2));
    return out;
}

inline bool Has(const std::vector<std::string> &entries, const std::string &entry)
{
    for (const std::string &e : entries)
        if (e == entry)
            return true;
    return false;
}

inline std::vector<std::string> Positions(std::map<int, std::string> wanted, const char *own = "1")
{
    std::vector<std::string> args{own};
    for (int k = 1; k <= 16; ++k)
        args.push_back(wanted.count(k) != 0 ? wanted[k] : "NONE");
    return args;
}

class LauncherOverEmulator : public ::testing::Test
{
  protected:
    // The relays' control ports of the local plan lie 70 + k above its
    // first port (Launcher.h: kLocalRelayControlBase).
    static constexpr int kRelayControlOffset = 60100 - 60030;
    uint16_t RelayControlPort(int unit) const
    {
        return static_cast<uint16_t>(firstPort_ + kRelayControlOffset + unit);
    }

    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("launcher_run_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_ / "SysFile");
        std::ofstream(dir_ / "SysFile" / "SelUnit.txt") << "1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
        Settings({});
        started_ = dir_ / "started.txt";
        // Two units' ports: the relay test puts unit 2 behind a real relay.
        firstPort_ = free_ports::FreeLocalPlan(2, {kRelayControlOffset + 1, kRelayControlOffset + 2});
        ASSERT_NE(firstPort_, 0) << "no free ports for the local plan";
        ASSERT_TRUE(free_ports::WriteLocalPlan(dir_, firstPort_));
        units_.setLocalPlanFirstPort(firstPort_);
        units_.addLocalPlan(1);
        own_ = &units_.find(1)->link();
        // Slots 1 and 2 run "100GbE_Fr" and "40GbE_Fr"; slot 7 runs an
        // application the launcher does not know.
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
        port::ProcessStart what = redirected_program::Start(
            std::string(orvelin_test_folders::folder("ORVELIN_BUILD_PROGRAM_DIR")) + "/Launcher",
            std::move(args), 2, (dir_ / "stderr.txt").string());
        what.workingFolder = dir_.string();
        what.environment = {{"ORVELIN_PROGRAM_DIR", dir_.string()},
                            {"ORVELIN_FAKE_LAUNCHER_LOG", started_.string()},
                            {"ORVELIN_FAKE_LAUNCHER_PID_FILE", (dir_ / "started.pid").string()}};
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

    // The process id the started program wrote (its arguments are written first).
    int32_t StartedPid()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::vector<std::string> lines;
        while ((lines = ReadLines(dir_ / "started.pid")).empty() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return lines.empty() ? -1 : std::stoi(lines[0]);
    }

    // The Launcher's standard error, of every run so far.
    std::string Stderr()
    {
        std::ifstream in(dir_ / "stderr.txt");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::vector<std::string> Log() { return Entries(dir_ / "Log" / "Launcher.log"); }

    // How many frames the own unit got carrying these exact bytes.
    std::size_t FramesWith(const std::array<uint8_t, 28> &bytes) const
    {
        std::size_t n = 0;
        for (const emulator::LinkRequest &r : own_->requests())
            if (std::search(r.frame.begin(), r.frame.end(), bytes.begin(), bytes.end()) != r.frame.end())
                ++n;
        return n;
    }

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
    uint16_t firstPort_ = 0; // the local plan's (the own unit's) port
    emulator::UnitSet units_;
    emulator::UnitLinkUnit *own_ = nullptr;
};

} // namespace launcher_test
