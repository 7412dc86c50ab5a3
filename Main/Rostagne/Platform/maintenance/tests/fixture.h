// Shared set-up of the Yarrowd tests: the emulator on an ephemeral port,
// a temporary program folder and drive root, and a recorder for programs.
#pragma once

#include "emulator/maintenance.h"
#include "emulator/server.h"
#include "environment.h"
#include "maint_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

struct ProgramCall {
    std::string program;
    std::vector<std::string> args;
};

// Points the library's environment at an emulator and temporary folders for each test, and puts it
// back afterwards. Programs are recorded in calls and not started.
class YarrowdTest : public ::testing::Test
{
  protected:
    // Declared before server, so it is destroyed after it.
    emulator::MaintenanceUnit unit;
    emulator::Server server;
    std::filesystem::path root;
    std::vector<ProgramCall> calls;
    // Exit codes by program file name; missing: 0. A hook may act first.
    std::map<std::string, int> exitCodes;
    std::function<void(const ProgramCall &)> onRun;
    // The library's own runner (programs of the program folder for real):
    // for tests that leave the fall-back programs out.
    yarrowd::ProgramRunner realRunner;

    void SetUp() override
    {
        std::random_device rd;
        root = std::filesystem::temp_directory_path() / ("yarrowd_test_" + std::to_string(rd()));
        std::filesystem::create_directories(root / "prog" / "Tmp");
        std::filesystem::create_directories(root / "C");
        // Port 0 lets the system pick a free port, which server.port() then reports. If the start
        // fails, SetUp returns here and the test body is skipped, but TearDown still runs.
        ASSERT_TRUE(server.start("127.0.0.1", 0, unit.handlerFactory()));
        yarrowd::closeConnection();
        yarrowd::resetRecords();
        // The reset comes before the changes below, so nothing set by an earlier test remains and
        // realRunner gets the library's own runner.
        yarrowd::resetEnvironment();
        auto &env = yarrowd::environment();
        realRunner = env.runProgram;
        env.port = server.port();
        env.localAddresses = [] { return std::vector<std::string>{"127.0.0.1", "192.168.7.3"}; };
        env.programDir = (root / "prog").string();
        env.driveRoot = (root / "C").string();
        // Captures this, so the runner must not outlive the fixture; TearDown resets the
        // environment for that reason.
        env.runProgram = [this](const std::string &program, const std::vector<std::string> &args) {
            ProgramCall c{program, args};
            calls.push_back(c);
            // Runs before the exit code is looked up, so a hook can still change exitCodes for
            // this very call.
            if (onRun)
                onRun(c);
            auto it = exitCodes.find(std::filesystem::path(program).filename().string());
            return it == exitCodes.end() ? 0 : it->second;
        };
    }

    void TearDown() override
    {
        yarrowd::closeConnection();
        server.stop();
        yarrowd::resetEnvironment();
        std::error_code ec;
        // The error_code form does not throw, so a file that cannot be removed does not fail the
        // test.
        std::filesystem::remove_all(root, ec);
    }

    std::string path(const std::string &rel) const { return (root / rel).string(); }

    static void writeFile(const std::string &p, const std::vector<uint8_t> &bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    static std::string readText(const std::string &p)
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static std::vector<uint8_t> pattern(std::size_t n, uint8_t seed = 1)
    {
        std::vector<uint8_t> v(n);
        // 31 is odd, so 256 bytes in a row are all different and shifted data shows. Seed 1 gives
        // 1, 32, 63 and wraps from 249 to 24.
        for (std::size_t i = 0; i < n; ++i)
            v[i] = static_cast<uint8_t>(i * 31 + seed);
        return v;
    }
};
