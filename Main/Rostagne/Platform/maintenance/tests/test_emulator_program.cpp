// The UnitEmulator program against the library, as ./run.sh starts it.
#include "environment.h"
#include "maint_client.h"

#include "port/process.h"

#include <Yarrowd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

TEST(UnitEmulatorProgram, ServesTheMaintenanceProtocolWithInjectedFaults)
{
    // The random suffix keeps runs going on at the same time from reading one another's port file.
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("unitemu_" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    const std::string portFile = (dir / "port").string();
    port::ProcessStart what;
    what.program = std::string(ORVELIN_BUILD_PROGRAM_DIR) + "/UnitEmulator";
    // Port 0 leaves the choice to the program, which reports the number through the port file. The
    // faults name command codes: 4 is kill tasks, 2 is write flash, here only at 0x7FC0000.
    what.arguments = {"--maintenance-port", "0",       "--port-file",        portFile,    "--fault",
                      "4:status",           "--fault", "2:status@0x7FC0000", "--seconds", "20"};
    std::unique_ptr<port::Process> p = port::Process::start(what);
    ASSERT_TRUE(p);
    int portNumber = 0;
    // A missing or still empty file leaves the number at 0, so the loop tries again, for about two
    // seconds (200 times 10 ms).
    for (int i = 0; i < 200 && portNumber == 0; ++i) {
        std::ifstream in(portFile);
        in >> portNumber;
        if (portNumber == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(portNumber, 0);
    yarrowd::environment().port = static_cast<uint16_t>(portNumber);
    // A fixed address list makes the library pick loopback whatever adapters the host has.
    yarrowd::environment().localAddresses = [] { return std::vector<std::string>{"127.0.0.1"}; };

    // The status fault is used up by the first call, so the same command then succeeds.
    EXPECT_EQ(SuKillTasks(2000), SU_ERR_REPLY);
    EXPECT_EQ(SuKillTasks(2000), 0);
    const uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(SuWriteFlash(data, 1, 0x40000, 4, 2000, 2000), 0);
    uint8_t back[4] = {};
    EXPECT_EQ(SuReadFlash(back, 1, 0x40000, 4, 2000, 2000), 0);
    EXPECT_EQ(0, std::memcmp(back, data, 4));
    // The addressed fault waited for the write at its address.
    EXPECT_EQ(SuWriteFlash(data, 0, 0x7FC0000, 4, 2000, 2000), SU_ERR_REPLY);
    EXPECT_EQ(SuWriteFlash(data, 0, 0x7FC0000, 4, 2000, 2000), 0);
    EXPECT_EQ(SuResetFPGA(2000), 0);

    yarrowd::closeConnection();
    yarrowd::resetEnvironment();
    EXPECT_TRUE(p->close(5000));
    std::filesystem::remove_all(dir);
}
