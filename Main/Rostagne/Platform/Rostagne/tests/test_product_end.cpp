// The end of the product, on the real processes (ProductRun.h): the main
// program ended by SIGINT or SIGTERM keeps what the Exit command keeps (the
// window state, the channels' backups) and exits with 0; a unit lost while
// it runs is reported once and the program ends by itself without storing
// the window state; a second signal while the end waits on a silent unit
// ends the process at once; a stop while a unit is silent, also while the
// box of its time-out waits for an answer, ends the program normally.
#include "ProductRun.h"

#include "port/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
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
// The communication log's debug line of an exchange that timed out.
const char kTimedOut[] = "Receive :: Timeout";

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
        ASSERT_NO_FATAL_FAILURE(BeforeStart());
        ASSERT_NO_FATAL_FAILURE(run_.Start());
        ASSERT_EQ(Backups(), std::set<std::string>()) << "backups written at the start";
    }

    // Settings of a case, written to the program folder before the start.
    virtual void BeforeStart() {}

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

// A unit that stops answering for a while and then answers again (the
// emulator paused with its connections open, then resumed), and a stop
// (SIGTERM) meanwhile. Within the receive time-out the
// exchanges that met the silent unit wait for it and go on: the end then
// keeps what the Exit command keeps, as after any stop. A stall of more
// than 10 s also outlasts a controller's wait for a channel and the mark at
// which the program's thread counts as hung. Past the time-out (shortened
// here by [Communication] ReceiveTimeout, 75 s by default) the exchange that
// waits says so and the unit is lost: the stop still ends the program
// normally, without backups of the lost unit, whether the loss report or
// the stop is served first.
struct StalledUnit {
    const char *name;
    std::chrono::milliseconds stall;
    std::chrono::milliseconds signalAfter; // from the start of the stall, within it
    int receiveTimeoutMs;                  // 0: the default
    bool lost;                             // the stall outlasts the time-out
};

void PrintTo(const StalledUnit &unit, std::ostream *out)
{
    *out << unit.name;
}

class ProductEndAfterStall : public ProductEnd, public ::testing::WithParamInterface<StalledUnit>
{
  protected:
    void BeforeStart() override
    {
        if (GetParam().receiveTimeoutMs > 0)
            SetIniValues(run_.SettingsFile(), "Communication",
                         {{"ReceiveTimeout", std::to_string(GetParam().receiveTimeoutMs)}});
    }
};

TEST_P(ProductEndAfterStall, EndsNormally)
{
    const StalledUnit &unit = GetParam();
    const auto paused = std::chrono::steady_clock::now();
    ASSERT_TRUE(run_.SignalEmulator(port::ProcessSignal::Pause));
    std::this_thread::sleep_until(paused + unit.signalAfter);
    ASSERT_TRUE(run_.SignalRostagne(port::ProcessSignal::Terminate));
    std::this_thread::sleep_until(paused + unit.stall);
    ASSERT_TRUE(run_.SignalEmulator(port::ProcessSignal::Resume));
    const Ending end = AwaitEnd(run_.Rostagne(), 60s);
    ASSERT_TRUE(end.ended) << "Rostagne still runs 60 s after the stall and SIGTERM";
    EXPECT_EQ(end.status, QProcess::NormalExit) << "ended by signal " << end.code;
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(ExitStatus(), kExitFinished);

    const std::vector<std::string> boxes = BoxLines(run_.StandardError());
    if (!unit.lost) {
        EXPECT_EQ(Backups(), kBackups);
        EXPECT_EQ(WindowState(), kWrittenWindowState);
        EXPECT_EQ(boxes, kStartUpBoxes) << "the boxes Rostagne showed:\n" << Joined(boxes);
        return;
    }
    // The exchange that timed out says so first; the loss report, when it
    // came before the stop, is the last box.
    const std::string timedOut = "\"Timeout Error\": \"Connection Disconnect.\" -> 1";
    const std::string lost = "\"Connection lost\": \"Module not found.\n\n 1 1 2 3 4 5 6\" -> 1";
    ASSERT_FALSE(boxes.empty()) << "no box of the time-out";
    EXPECT_EQ(boxes.front(), timedOut);
    for (std::size_t i = 1; i < boxes.size(); ++i)
        EXPECT_TRUE(boxes[i] == timedOut || (boxes[i] == lost && i + 1 == boxes.size()))
            << "the boxes Rostagne showed:\n"
            << Joined(boxes);
    EXPECT_EQ(Backups(), std::set<std::string>());
}

const StalledUnit kStalledUnits[] = {
    {"SignalDuringTheStall", 12s, 4s, 0, false},
    {"SignalBeforeTheTimeOut", 5s, 1500ms, 3000, true},
};

INSTANTIATE_TEST_SUITE_P(Stalls, ProductEndAfterStall, ::testing::ValuesIn(kStalledUnits),
                         [](const ::testing::TestParamInfo<StalledUnit> &info) { return info.param.name; });

// Whether a log file of the main program (a .tmp file of the program
// folder's Log folder, written as it runs) holds `text`.
bool LogHolds(const fs::path &program, const std::string &text)
{
    std::error_code ec;
    for (const fs::directory_entry &e : fs::directory_iterator(program / "Log", ec)) {
        if (e.path().extension() != ".tmp")
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (content.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// On a display a box waits for its answer. A unit that stops answering for
// longer than the receive time-out (shortened by [Communication]
// ReceiveTimeout) makes the exchange that waits on it show "Timeout Error",
// once the communication log's debug lines say it timed out: the box is
// open inside a channel's tick, which holds the link's exchange. A stop
// that comes then (the unit answers again by now) closes the box and ends
// the program normally once the tick is over, without backups of the lost
// unit.
class ProductEndWithBoxOpen : public ProductEnd
{
  protected:
    void BeforeStart() override
    {
        run_.ShowBoxesAsWindows();
        SetIniValues(run_.SettingsFile(), "Communication", {{"ReceiveTimeout", "2000"}});
        SetIniValues(run_.SettingsFile(), "Log", {{"EnableDebugLog", "1"}});
    }
};

TEST_F(ProductEndWithBoxOpen, StopWhileATimeOutBoxIsOpenEndsNormally)
{
    ASSERT_FALSE(LogHolds(run_.Program(), kTimedOut)) << "an exchange timed out before the stall";
    ASSERT_TRUE(run_.SignalEmulator(port::ProcessSignal::Pause));
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (!LogHolds(run_.Program(), kTimedOut) && run_.Rostagne().state() == QProcess::Running &&
           std::chrono::steady_clock::now() < until)
        run_.Rostagne().waitForFinished(100);
    ASSERT_TRUE(LogHolds(run_.Program(), kTimedOut)) << "no exchange timed out within 30 s of the stall";
    ASSERT_TRUE(run_.SignalEmulator(port::ProcessSignal::Resume));
    ASSERT_TRUE(run_.SignalRostagne(port::ProcessSignal::Terminate)) << "Rostagne ended at the time-out";

    const Ending end = AwaitEnd(run_.Rostagne(), 40s);
    ASSERT_TRUE(end.ended) << "Rostagne still runs 40 s after SIGTERM; the end got to: "
                           << ExitStatus().value_or("(nothing)");
    EXPECT_EQ(end.status, QProcess::NormalExit) << "ended by signal " << end.code;
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(ExitStatus(), kExitFinished);
    EXPECT_EQ(Backups(), std::set<std::string>());
}

} // namespace
