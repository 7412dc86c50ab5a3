// The Launcher run: argument text and the run itself against the fake Launcher copied into a program folder
// of its own.
#include "QvAmLauncherRun.h"

#include "port/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// --- Argument text ----------------------------------------------------------

TEST(LauncherArguments, FitsTheRecordUpTo259CharactersAndRefusesLonger)
{
    struct Case {
        std::size_t length; // of the text before " /N"
        bool fits;
    };
    // 256 + 3 = 259 characters: the last that leaves room for the terminator.
    const Case cases[] = {{0, true},    {1, true},    {255, true},  {256, true},  {257, false},
                          {258, false}, {259, false}, {260, false}, {4096, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'x');
        std::string out = "stale";
        EXPECT_EQ(QvAmBuildLauncherArguments(text, &out), c.fits);
        if (c.fits) {
            EXPECT_EQ(out, text + " /N");
            EXPECT_LT(out.size(), kQvAmLauncherArgumentsMax);
        } else {
            EXPECT_EQ(out, "");
        }
        EXPECT_EQ(QvAmBuildLauncherArguments(text, nullptr), c.fits);
    }
}

TEST(LauncherArguments, SystemConfigurationTextGetsTheSwitch)
{
    std::string out;
    ASSERT_TRUE(QvAmBuildLauncherArguments("3 100GbE_Fr NONE", &out));
    EXPECT_EQ(out, "3 100GbE_Fr NONE /N");
}

// --- Running the Launcher ---------------------------------------------------

std::vector<std::string> readLines(const fs::path &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A program folder of this test alone, with the fake as its Launcher when
// asked; the fake's switches are set for the children this test starts.
class LauncherRun : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("harrowin_launcher_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(std::random_device{}()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (const char *previous = std::getenv("ORVELIN_PROGRAM_DIR"))
            previousProgramDir_ = previous;
        setenv("ORVELIN_PROGRAM_DIR", dir_.c_str(), 1);
        log_ = dir_ / "launcher.log";
        setenv("ORVELIN_FAKE_LAUNCHER_LOG", log_.c_str(), 1);
        unsetenv("ORVELIN_FAKE_LAUNCHER_DELAY_MS");
        unsetenv("ORVELIN_FAKE_LAUNCHER_EXIT");
    }
    void TearDown() override
    {
        unsetenv("ORVELIN_FAKE_LAUNCHER_LOG");
        unsetenv("ORVELIN_FAKE_LAUNCHER_DELAY_MS");
        unsetenv("ORVELIN_FAKE_LAUNCHER_EXIT");
        if (previousProgramDir_)
            setenv("ORVELIN_PROGRAM_DIR", previousProgramDir_->c_str(), 1);
        else
            unsetenv("ORVELIN_PROGRAM_DIR");
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    void installLauncher(const char *name = "Launcher")
    {
        const fs::path target = dir_ / name;
        fs::copy_file(HARROWIN_FAKE_LAUNCHER, target, fs::copy_options::overwrite_existing);
        fs::permissions(target, fs::perms::owner_all, fs::perm_options::add);
    }

    // The Launchers started from this test's folder that are still running.
    std::vector<int> runningLaunchers() const
    {
        std::vector<int> mine;
        for (int pid : port::findProcesses("Launcher")) {
            std::error_code ec;
            const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
            if (!ec && exe.parent_path() == dir_)
                mine.push_back(pid);
        }
        return mine;
    }

    fs::path dir_;
    fs::path log_;
    std::optional<std::string> previousProgramDir_;
};

TEST_F(LauncherRun, SuccessPassesEveryArgumentAsItsOwnTokenWithoutAShell)
{
    installLauncher();
    std::string text;
    ASSERT_TRUE(QvAmBuildLauncherArguments(
        "2 40GbE_Fr 40GbE_No 100GbE_Fr 100GbE_No OTU4_Fr OTU4_No OTU3_Fr OTU3_No OTU4_100G OTU48_Pr "
        "OTU48_10G OTU41_Pr OTU41_GBE NONE NONE NONE",
        &text));
    const QvAmLauncherResult result = QvAmRunLauncher(text, 10000);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.text, "");
    EXPECT_EQ(readLines(log_), std::vector<std::string>{text});

    // Shell characters reach the Launcher as they are; nothing runs them.
    fs::remove(log_);
    const QvAmLauncherResult shell = QvAmRunLauncher("1 $(touch\tPWNED) ;touch PWNED2 /N", 10000);
    EXPECT_TRUE(shell.success) << shell.text;
    EXPECT_EQ(readLines(log_), std::vector<std::string>{"1 $(touch PWNED) ;touch PWNED2 /N"});
    EXPECT_FALSE(fs::exists(dir_ / "PWNED"));
    EXPECT_FALSE(fs::exists(dir_ / "PWNED2"));
    EXPECT_FALSE(fs::exists("PWNED2"));
}

TEST_F(LauncherRun, NonZeroResultsAreFailuresWithTheWholeCodeInHex)
{
    installLauncher();
    struct Case {
        const char *exit;
        bool result; // the fake hands back a result
        bool success;
        const char *text;
    };
    // The result is 32 bits wide: a failed position past 8 has low 8 bits of
    // 0 and still fails; a run without a result failed, even with status 0.
    const Case cases[] = {{"0", true, true, ""},
                          {"3", true, false, "Launcher: exit with code 0x3"},
                          {"26", true, false, "Launcher: exit with code 0x1a"},
                          {"-1", true, false, "Launcher: exit with code 0xffffffff"},
                          {"0xFFFE0100", true, false, "Launcher: exit with code 0xfffe0100"},
                          {"256", true, false, "Launcher: exit with code 0x100"},
                          {"0", false, false, "Launcher: exit with code 0x0"},
                          {"7", false, false, "Launcher: exit with code 0x7"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.exit) + (c.result ? "" : " without a result"));
        setenv("ORVELIN_FAKE_LAUNCHER_EXIT", c.exit, 1);
        if (c.result)
            unsetenv("ORVELIN_FAKE_LAUNCHER_NO_RESULT");
        else
            setenv("ORVELIN_FAKE_LAUNCHER_NO_RESULT", "1", 1);
        const QvAmLauncherResult result = QvAmRunLauncher("1 NONE /N", 10000);
        EXPECT_EQ(result.success, c.success);
        EXPECT_EQ(result.text, c.text);
    }
    unsetenv("ORVELIN_FAKE_LAUNCHER_NO_RESULT");
    EXPECT_EQ(readLines(log_).size(), std::size(cases));
}

TEST_F(LauncherRun, TimeOutReportsTheWaitInSecondsAndLeavesTheLauncherRunning)
{
    installLauncher();
    setenv("ORVELIN_FAKE_LAUNCHER_DELAY_MS", "5000", 1);
    struct Case {
        int timeoutMs;
        const char *text;
    };
    // Whole seconds rounded up, so that a wait that ran out never reads 0 s
    // unless none was given.
    const Case cases[] = {{200, "Launcher: wait time out (1 s)"}, {0, "Launcher: wait time out (0 s)"}};
    std::vector<std::string> taken;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.timeoutMs);
        const QvAmLauncherResult result = QvAmRunLauncher("1 NONE /N", c.timeoutMs);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.text, c.text);

        // Still at work: once it has taken its arguments (a slow start may
        // come after the wait ran out), end it here so that it does not
        // outlive the test.
        taken.push_back("1 NONE /N");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (readLines(log_).size() < taken.size() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(readLines(log_), taken);
        const std::vector<int> running = runningLaunchers();
        EXPECT_EQ(running.size(), 1u);
        for (int pid : running)
            port::closeProcess(pid, 2000);
        EXPECT_TRUE(runningLaunchers().empty());
    }
}

TEST_F(LauncherRun, StartFailuresGiveTheSystemErrorNumber)
{
    struct Case {
        const char *what;
        bool install;
        bool executable;
        const char *text;
    };
    const Case cases[] = {{"missing", false, false, "Failed to start Launcher (error 2)"},
                          {"not executable", true, false, "Failed to start Launcher (error 13)"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir_ / "Launcher");
        if (c.install) {
            installLauncher();
            if (!c.executable)
                fs::permissions(dir_ / "Launcher",
                                fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                                fs::perm_options::remove);
        }
        const QvAmLauncherResult result = QvAmRunLauncher("1 NONE /N", 10000);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.text, c.text);
    }
    EXPECT_FALSE(fs::exists(log_));
}

// The restart asks before it lets the units go: the answer is the start
// failure the run would report, or 0 when the run starts the Launcher.
TEST_F(LauncherRun, StartErrorIsKnownBeforeTheRunAndAgreesWithIt)
{
    struct Case {
        const char *what;
        const char *name; // what stands in the program folder; null: nothing
        bool executable;
        bool folder;
        int error;
    };
    const Case cases[] = {
        {"missing", nullptr, false, false, 2},
        {"not executable", "Launcher", false, false, 13},
        {"a folder", "Launcher", false, true, 13},
        {"a folder named as the system names it", "Launcher.exe", false, true, 13},
        {"the Launcher", "Launcher", true, false, 0},
        {"the Launcher as the system names it", "Launcher.exe", true, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *name : {"Launcher", "Launcher.exe"})
            fs::remove_all(dir_ / name);
        fs::remove(log_);
        if (c.name != nullptr && c.folder) {
            fs::create_directory(dir_ / c.name);
        } else if (c.name != nullptr) {
            installLauncher(c.name);
            if (!c.executable)
                fs::permissions(dir_ / c.name,
                                fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                                fs::perm_options::remove);
        }
        EXPECT_EQ(QvAmLauncherStartError(), c.error);
        const QvAmLauncherResult result = QvAmRunLauncher("1 NONE /N", 10000);
        EXPECT_EQ(result.success, c.error == 0);
        EXPECT_EQ(result.text,
                  c.error == 0 ? "" : "Failed to start Launcher (error " + std::to_string(c.error) + ")");
        EXPECT_EQ(fs::exists(log_), c.error == 0);
    }
}

TEST_F(LauncherRun, LauncherExeAsTheSystemNamesItIsFoundToo)
{
    installLauncher("Launcher.exe");
    const QvAmLauncherResult result = QvAmRunLauncher("7 /N", 10000);
    EXPECT_TRUE(result.success) << result.text;
    EXPECT_EQ(readLines(log_), std::vector<std::string>{"7 /N"});
}

} // namespace
