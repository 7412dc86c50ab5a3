// The real Download program against the emulated controller on the local
// plan's maintenance port, its 32-bit result read through the process.
#include "emulator/maintenance.h"
#include "emulator/server.h"
#include "maint_frame.h"

#include "FreePorts.h"
#include "RedirectedProgram.h"

#include "port/local_plan.h"
#include "port/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace
{

namespace fs = std::filesystem;

TEST(DownloadProgram, ResetOverTheMaintenancePortAndTheWholeResult)
{
    const std::string programDir = orvelin_test_folders::folder("ORVELIN_BUILD_PROGRAM_DIR");
    const fs::path dir =
        fs::temp_directory_path() / ("download_run_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir / "C");
    // The program reads the local plan of the folder ORVELIN_PROGRAM_DIR
    // names: one of the test's own, moved to free ports.
    const fs::path plan = dir / "Orvelin";
    ASSERT_TRUE(free_ports::WriteLocalPlan(plan, free_ports::FreeLocalPlan()));
    const auto maintenancePort =
        static_cast<uint16_t>(port::kLocalPlanMaintenancePort + port::localPlanShift(plan.string()));
    ASSERT_NE(maintenancePort, port::kLocalPlanMaintenancePort);
    emulator::MaintenanceUnit unit;
    emulator::Server server;
    ASSERT_TRUE(server.start("127.0.0.1", maintenancePort, unit.handlerFactory()));
    const auto run = [&](std::vector<std::string> args, std::string &out) {
        std::error_code ec;
        fs::remove(dir / "out.txt", ec);
        port::ProcessStart what = redirected_program::Start(programDir + "/Download", std::move(args), 1,
                                                            (dir / "out.txt").string());
        what.environment = {{"ORVELIN_DRIVE_ROOT", (dir / "C").string()},
                            {"ORVELIN_PROGRAM_DIR", plan.string()}};
        what.wantResult = true;
        auto p = port::Process::start(what);
        EXPECT_TRUE(p);
        EXPECT_EQ(p->wait(30000), port::ProcessWait::Ended);
        std::ifstream in(dir / "out.txt");
        out.assign(std::istreambuf_iterator<char>(in), {});
        return std::make_pair(p->result(), p->exitCode());
    };

    std::string out;
    auto [result, status] = run({"3"}, out);
    EXPECT_EQ(out, "Resetting-CPU: Okay\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(unit.requests().size(), 1u);
    EXPECT_EQ(unit.requests()[0].header.command, maintcodec::kResetFpga);

    // A usage error travels whole; the exit status is its low byte.
    std::tie(result, status) = run({"3", "1", "x"}, out);
    EXPECT_EQ(out.rfind("Usage: ", 0), 0u);
    EXPECT_EQ(result, -196613);
    EXPECT_EQ(status, -196613 & 0xFF);

    server.stop();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace
