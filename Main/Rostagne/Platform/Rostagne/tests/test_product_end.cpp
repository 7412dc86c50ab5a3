// The end of the product, on the real processes (ProductRun.h): the main
// program ended by SIGINT or SIGTERM keeps what the Exit command keeps (the
// window state, the channels' backups) and exits with 0; a unit lost while
// it runs is reported once and the program ends by itself without storing
// the window state; a second signal while the end waits on a silent unit
// ends the process at once.
#include "ProductRun.h"

#include "port/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace producttest;

namespace
{

// The window state a run before this one left in [Rostagne]: a position off
// the screen's right and top edges and pane channels that do not exist, so
// that every value the end writes differs from it.
const std::map<std::string, std::string> kStoredWindowState = {
    {"MainWndPosX", "5000"}, {"MainWndPosY", "-20"}, {"LeftUnit", "9"},  {"LeftSlot", "9"},
    {"LeftCh", "9"},         {"RightUnit", "8"},     {"RightSlot", "8"}, {"RightCh", "8"},
};

// What the end stores: the window pulled onto the 1280 x 1024 screen at its
// left and top edges (the offscreen screen has no frame margins), and in the
// left pane the manager's first channel (slot 1's, since the stored ones are
// not there), whose full-width window leaves the right pane empty.
const std::map<std::string, std::string> kWrittenWindowState = {
    {"MainWndPosX", "0"}, {"MainWndPosY", "0"}, {"LeftUnit", "1"},  {"LeftSlot", "1"},
    {"LeftCh", "1"},      {"RightUnit", "0"},   {"RightSlot", "0"}, {"RightCh", "0"},
};

// The backups of the bound channels, in binding order: the first channel's
// without a suffix, every other with its module's slot number; the extension
// is the plug-in's settings file extension.
const std::set<std::string> kBackups = {"Backup.E10",        "Backup_01.E10", "Backup_02.E4", "Backup_03.OT4",
                                        "Backup_04.OT4_0_E", "Backup_05.NO4", "Backup_06.N4"};

const char kExitFinished[] = "ExitOperation() finished.";

class ProductEnd : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(run_.Prepare());
        // The end's status lines on, and the state of an earlier run.
        SetIniValues(run_.SettingsFile(), "Log", {{"DebugProfile", "TRUE"}});
        SetIniValues(run_.SettingsFile(), "Rostagne", {kStoredWindowState.begin(), kStoredWindowState.end()});
        ASSERT_EQ(IniValue(run_.SettingsFile(), "Log", "DebugProfile"), "TRUE");
        ASSERT_EQ(WindowState(), kStoredWindowState);
        ASSERT_NO_FATAL_FAILURE(run_.Start());
        ASSERT_EQ(Backups(), std::set<std::string>()) << "backups written at the start";
    }

    void TearDown() override
    {
        run_.StopRostagne();
        run_.StopEmulator();
        run_.Finish(HasFailure());
    }

    std::map<std::string, std::string> WindowState() const
    {
        std::map<std::string, std::string> state;
        for (const auto &[key, value] : kStoredWindowState)
            state[key] = IniValue(run_.SettingsFile(), "Rostagne", key).value_or("(missing)");
        return state;
    }

    std::set<std::string> Backups() const
    {
        std::set<std::string> names;
        for (const fs::directory_entry &e : fs::directory_iterator(run_.Program() / "SysFile"))
            if (e.path().filename().string().rfind("Backup", 0) == 0) {
                names.insert(e.path().filename().string());
                EXPECT_GT(fs::file_size(e.path()), 0u) << e.path() << " is empty";
            }
        return names;
    }

    std::optional<std::string> ExitStatus() const
    {
        return IniValue(run_.Program() / "Log" / "DebugProfile.ini", "Exit", "Status");
    }

    ProductRun run_;
};

struct EndRequest {
    const char *name;
    port::ProcessSignal signal;
};

void PrintTo(const EndRequest &request, std::ostream *out)
{
    *out << request.name;
}

class ProductEndOnRequest : public ProductEnd, public ::testing::WithParamInterface<EndRequest>
{
};

// Ctrl+C in the terminal of ./run.sh, or a stop from outside: the program
// ends as after Exit, with exit code 0.
TEST_P(ProductEndOnRequest, KeepsWindowStateAndBackupsAndExitsWithZero)
{
    ASSERT_TRUE(run_.SignalRostagne(GetParam().signal));
    const Ending end = AwaitEnd(run_.Rostagne(), 15s);
    ASSERT_TRUE(end.ended) << "Rostagne still runs 15 s after " << GetParam().name;
    EXPECT_EQ(end.status, QProcess::NormalExit);
    EXPECT_EQ(end.code, 0);

    EXPECT_EQ(Backups(), kBackups);
    EXPECT_EQ(WindowState(), kWrittenWindowState);
    EXPECT_EQ(ExitStatus(), kExitFinished);
    const std::vector<std::string> boxes = BoxLines(run_.StandardError());
    EXPECT_EQ(boxes, kStartUpBoxes) << "the boxes Rostagne showed:\n" << Joined(boxes);
}

const EndRequest kEndRequests[] = {
    {"SIGINT", port::ProcessSignal::Interrupt},
    {"SIGTERM", port::ProcessSignal::Terminate},
};

INSTANTIATE_TEST_SUITE_P(Signals, ProductEndOnRequest, ::testing::ValuesIn(kEndRequests),
                         [](const ::testing::TestParamInfo<EndRequest> &info) { return info.param.name; });

// The unit goes (the emulator is killed): the first exchange that finds the
// connection closed says so ("Socket Error"), and the one report of the lost
// connection names the slot of every channel on it (slot 1 twice, slot 2
// once). Once that is answered the manager closes the main window without a
// question. That close stores no window state, and no backup is written for
// a unit that is gone.
TEST_F(ProductEnd, LostUnitIsReportedOnceAndTheProgramEndsByItself)
{
    run_.Emulator().kill();
    ASSERT_TRUE(run_.Emulator().waitForFinished(5000));
    const Ending end = AwaitEnd(run_.Rostagne(), 20s);
    ASSERT_TRUE(end.ended) << "Rostagne still runs 20 s after its unit went; boxes:\n"
                           << Joined(BoxLines(run_.StandardError()));
    EXPECT_EQ(end.status, QProcess::NormalExit);
    EXPECT_EQ(end.code, 0);

    std::vector<std::string> expected = kStartUpBoxes;
    expected.push_back("\"Socket Error\": \"Connection Disconnect.\" -> 1");
    expected.push_back("\"Connection lost\": \"Module not found.\n\n 1 1 2 3 4 5 6\" -> 1");
    const std::vector<std::string> boxes = BoxLines(run_.StandardError());
    EXPECT_EQ(boxes, expected) << "the boxes Rostagne showed:\n" << Joined(boxes);
    EXPECT_EQ(WindowState(), kStoredWindowState);
    EXPECT_EQ(Backups(), std::set<std::string>());
    EXPECT_EQ(ExitStatus(), kExitFinished);
}

// A second SIGTERM while the end waits on a unit that has stopped answering
// ends the process at once, with the signal's exit code. The emulator is
// paused (its sockets stay open, nothing comes back) once the end has begun,
// so that the first signal finds the program's thread free and the end
// itself meets the silent unit: the plug-ins tell their modules to stop
// their functions when they are let go, and that waits for an answer.
TEST_F(ProductEnd, SecondSignalWhileTheEndWaitsEndsAtOnce)
{
    ASSERT_TRUE(run_.SignalRostagne(port::ProcessSignal::Terminate));
    // The end's first status line replaces the "--" of the start.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (ExitStatus() == "--" && run_.Rostagne().state() == QProcess::Running &&
           std::chrono::steady_clock::now() < until)
        run_.Rostagne().waitForFinished(1);
    ASSERT_EQ(run_.Rostagne().state(), QProcess::Running) << "Rostagne ended at the first SIGTERM";
    ASSERT_TRUE(run_.SignalEmulator(port::ProcessSignal::Pause));
    ASSERT_NE(ExitStatus(), "--") << "the end did not begin within 10 s of SIGTERM";
    const Ending waiting = AwaitEnd(run_.Rostagne(), 1500ms);
    ASSERT_FALSE(waiting.ended) << "the end did not wait on the silent unit: exit code " << waiting.code;
    // It waits on the silent unit in the step the end had got to when the
    // unit fell silent (a channel's exit or, on a loaded machine, a later
    // step of the disconnect), never past its last step.
    const std::optional<std::string> step = ExitStatus();
    ASSERT_TRUE(step.has_value());
    EXPECT_NE(*step, kExitFinished);
    EXPECT_NE(*step, "--");

    const auto second = std::chrono::steady_clock::now();
    ASSERT_TRUE(run_.SignalRostagne(port::ProcessSignal::Terminate));
    const Ending end = AwaitEnd(run_.Rostagne(), 2s);
    ASSERT_TRUE(end.ended) << "Rostagne still runs 2 s after the second SIGTERM";
    EXPECT_LT(std::chrono::steady_clock::now() - second, 1s);
    EXPECT_EQ(end.status, QProcess::NormalExit);
    EXPECT_EQ(end.code, 128 + port::processSignalNumber(port::ProcessSignal::Terminate));
    EXPECT_EQ(ExitStatus(), step) << "the end went on after the second signal";
}

} // namespace
