// The built Delvoran as it ships: the unit read from the emulated
// controller on the local plan's maintenance port, one instance at a time,
// and the maintenance password set from the terminal. Each run has folders
// of its own (the program folder it reads, its instance lock's runtime
// folder), its plan moved to free ports, so that other runs go on beside it.
#include "MaintenancePassword.h"

#include "emulator/maintenance.h"
#include "emulator/server.h"
#include "maint_frame.h"

#include "FreePorts.h"

#include "port/local_plan.h"
#include "port/process.h"
#include "port/sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace
{

namespace fs = std::filesystem;

const std::string kProgramDir = ORVELIN_BUILD_PROGRAM_DIR;

// A new folder of this run below the temporary folder.
fs::path NewFolder(const std::string &stem)
{
    std::string pattern = (fs::temp_directory_path() / (stem + "_XXXXXX")).string();
    return ::mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
}

// A program folder of the test's own that the program started from the
// build's reads as its own (ORVELIN_PROGRAM_DIR): the files of the build's
// folder and of its SysFile/ linked, its other folders empty, and no local
// plan (the run writes its own).
void LinkBuiltProgramFolder(const fs::path &to)
{
    fs::create_directories(to / "SysFile");
    for (const fs::directory_entry &e : fs::directory_iterator(kProgramDir)) {
        if (e.is_directory())
            fs::create_directories(to / e.path().filename());
        else
            fs::create_symlink(e.path(), to / e.path().filename());
    }
    for (const fs::directory_entry &e : fs::directory_iterator(fs::path(kProgramDir) / "SysFile"))
        if (!e.is_directory() && e.path().filename() != "LocalPlan.ini")
            fs::create_symlink(e.path(), to / "SysFile" / e.path().filename());
}

std::string ReadAll(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Delvoran with its standard error in `errors` and standard input from `input`.
std::unique_ptr<port::Process> StartDelvoran(const std::string &errors, const std::string &input,
                                             std::vector<std::string> args = {},
                                             std::vector<std::pair<std::string, std::string>> env = {})
{
    port::ProcessStart s;
    s.program = "sh";
    // "$1" and "$2" are the files; the program's own arguments follow them.
    s.arguments = {"-c", "f=\"$1\"; i=\"$2\"; shift 2; exec \"$0\" \"$@\" 2>\"$f\" <\"$i\"",
                   kProgramDir + "/Delvoran", errors, input};
    s.arguments.insert(s.arguments.end(), args.begin(), args.end());
    s.environment = std::move(env);
    s.environment.emplace_back("ORVELIN_BOXES", "stderr");
    s.environment.emplace_back("QT_QPA_PLATFORM", "offscreen");
    return port::Process::start(s);
}

bool LockHeld()
{
    port::InstanceLock::Error error = port::InstanceLock::Error::None;
    auto lock = port::InstanceLock::acquire("DelvoranMutex", &error);
    return !lock && error == port::InstanceLock::Error::Busy;
}

TEST(DelvoranProgram, ASecondStartReportsTheRunningOneAndCloses)
{
    const fs::path dir = NewFolder("delvoran_program_instance");
    ASSERT_FALSE(dir.empty());
    const fs::path program = dir / "program";
    ASSERT_NO_THROW(LinkBuiltProgramFolder(program));
    const uint16_t firstPort = free_ports::FreeLocalPlan();
    ASSERT_NE(firstPort, 0) << "no free ports for the local plan";
    ASSERT_TRUE(free_ports::WriteLocalPlan(program, firstPort));
    const auto maintenancePort =
        static_cast<uint16_t>(port::kLocalPlanMaintenancePort + port::localPlanShift(program.string()));
    ASSERT_NE(maintenancePort, port::kLocalPlanMaintenancePort);
    // The instance lock lies in a runtime folder of the run, which the test
    // looks at too.
    const fs::path runtime = dir / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::vector<std::pair<std::string, std::string>> env = {{"ORVELIN_PROGRAM_DIR", program.string()},
                                                                  {"XDG_RUNTIME_DIR", runtime.string()}};
    emulator::MaintenanceUnit unit;
    emulator::Server server;
    ASSERT_TRUE(server.start("127.0.0.1", maintenancePort, unit.handlerFactory()));
    std::ofstream(dir / "empty");
    auto first = StartDelvoran((dir / "first.txt").string(), (dir / "empty").string(), {}, env);
    ASSERT_TRUE(first);
    for (int n = 0; n < 200 && !LockHeld(); ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(LockHeld());

    auto second = StartDelvoran((dir / "second.txt").string(), (dir / "empty").string(), {}, env);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->wait(30000), port::ProcessWait::Ended);
    EXPECT_EQ(second->exitCode(), 0);
    const std::string said = ReadAll(dir / "second.txt");
    EXPECT_NE(said.find("Error Code:0x00060"), std::string::npos) << said;
    EXPECT_TRUE(first->running());
    // Each start read the transceiver table and the maintain record first.
    std::vector<std::pair<int, uint32_t>> reads;
    for (const auto &r : unit.requests())
        reads.emplace_back(r.header.command, r.header.a);
    const std::pair<int, uint32_t> table{maintcodec::kReadFlash, 0x7FA0000},
        record{maintcodec::kReadFlash, 0x7FC0000};
    EXPECT_EQ(reads, (std::vector<std::pair<int, uint32_t>>{table, record, table, record}));

    // An end asked for from outside closes the main form.
    EXPECT_TRUE(first->close(10000));
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_EQ(ReadAll(dir / "first.txt").find("Error Code"), std::string::npos);

    // No controller (and no read batch files in the program folder): the
    // flash-read box and the end, before anything else.
    server.stop();
    auto unread = StartDelvoran((dir / "unread.txt").string(), (dir / "empty").string(), {}, env);
    ASSERT_TRUE(unread);
    ASSERT_EQ(unread->wait(30000), port::ProcessWait::Ended);
    EXPECT_EQ(unread->exitCode(), 1);
    const std::string box = ReadAll(dir / "unread.txt");
    EXPECT_NE(box.find("Flash read fail (Err Code = -4)"), std::string::npos) << box;
    EXPECT_EQ(box.find("Error Code:"), std::string::npos) << box;
    fs::remove_all(dir);
}

TEST(DelvoranProgram, SetPasswordStoresOnlyAHashThatTheRightPasswordMatches)
{
    const fs::path dir = NewFolder("delvoran_program_password");
    ASSERT_FALSE(dir.empty());
    std::filesystem::create_directories(dir / "SysFile");
    std::ofstream(dir / "twice") << "Open sesame 9\nOpen sesame 9\n";
    std::ofstream(dir / "differ") << "one\ntwo\n";
    const std::vector<std::pair<std::string, std::string>> env = {{"ORVELIN_PROGRAM_DIR", dir.string()}};

    auto differ = StartDelvoran((dir / "e1").string(), (dir / "differ").string(), {"--set-password"}, env);
    ASSERT_TRUE(differ);
    ASSERT_EQ(differ->wait(30000), port::ProcessWait::Ended);
    EXPECT_EQ(differ->exitCode(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "SysFile" / "Delvoran.ini"));

    auto set = StartDelvoran((dir / "e2").string(), (dir / "twice").string(), {"--set-password"}, env);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->wait(60000), port::ProcessWait::Ended);
    EXPECT_EQ(set->exitCode(), 0);
    const std::string ini = (dir / "SysFile" / "Delvoran.ini").string();
    const std::string text = ReadAll(ini);
    EXPECT_EQ(text.find("sesame"), std::string::npos);
    EXPECT_NE(text.find("PasswordHash=pbkdf2-sha256$"), std::string::npos) << text;
    EXPECT_EQ(delvoran::CheckMaintenancePassword("Open sesame 9", ini), delvoran::PasswordCheck::Right);
    EXPECT_EQ(delvoran::CheckMaintenancePassword("Open sesame", ini), delvoran::PasswordCheck::Wrong);
    std::filesystem::remove_all(dir);
}

} // namespace
