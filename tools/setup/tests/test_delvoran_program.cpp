// The built Delvoran as it ships: one instance at a time, and the
// maintenance password set from the terminal.
#include "MaintenancePassword.h"

#include "port/process.h"
#include "port/sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace
{

const std::string kProgramDir = ORVELIN_BUILD_PROGRAM_DIR;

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
    const auto dir = std::filesystem::temp_directory_path() / "delvoran_program_instance";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "empty");
    auto first = StartDelvoran((dir / "first.txt").string(), (dir / "empty").string());
    ASSERT_TRUE(first);
    for (int n = 0; n < 200 && !LockHeld(); ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(LockHeld());

    auto second = StartDelvoran((dir / "second.txt").string(), (dir / "empty").string());
    ASSERT_TRUE(second);
    ASSERT_EQ(second->wait(30000), port::ProcessWait::Ended);
    EXPECT_EQ(second->exitCode(), 0);
    const std::string said = ReadAll(dir / "second.txt");
    EXPECT_NE(said.find("Error Code:0x00060"), std::string::npos) << said;
    EXPECT_TRUE(first->running());

    // An end asked for from outside closes the main form.
    EXPECT_TRUE(first->close(10000));
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_EQ(ReadAll(dir / "first.txt").find("Error Code"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(DelvoranProgram, SetPasswordStoresOnlyAHashThatTheRightPasswordMatches)
{
    const auto dir = std::filesystem::temp_directory_path() / "delvoran_program_password";
    std::filesystem::remove_all(dir);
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
