// The process launcher with small test programs: what reaches the child,
// what comes back, the own window's state and the close request.
#include "ProcessLauncher.h"

#include "ChildRecord.h"
#include "QtTestSupport.h"
#include "orvelin_test_folders.h"

#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{

// Counts the window's minimise and restore changes.
class StateRecorder : public QObject
{
  public:
    // Holds the window's state after each change, in order, so a test can compare the whole
    // sequence.
    std::vector<Qt::WindowStates> changes;
    // Must be set before the filter is installed, because eventFilter dereferences it without a
    // check.
    QWidget *window = nullptr;

  protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The change as the program makes it, not the platform's echo of it.
        if (event->type() == QEvent::WindowStateChange && !event->spontaneous())
            changes.push_back(window->windowState());
        // False passes the event on, so the window still handles its own state change.
        return false;
    }
};

class LauncherTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Qt needs the application object before the first QWidget is constructed.
        ui_test::EnsureQtApplication();
        // mkdtemp replaces the six X characters in place, so the string must be writable and holds
        // the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "selector_launcher_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The test program under the launcher's name: "Launcher.exe" starts it.
        fs::create_symlink(fs::path(ORVELIN_BUILD_TEST_DIR) / "port_child", dir_ / "Launcher");
        window_ = std::make_unique<QWidget>();
        recorder_.window = window_.get();
        window_->installEventFilter(&recorder_);
        window_->show();
        launcher_.OwnWindow = window_.get();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // No file of this name exists in the folder, only the link "Launcher", so each run also checks
    // that the launcher finds the program without its ".exe".
    std::string Child() const { return (dir_ / "Launcher.exe").string(); }
    std::string File(const char *name) const { return (dir_ / name).string(); }

    fs::path dir_;
    std::unique_ptr<QWidget> window_;
    StateRecorder recorder_;
    CQvProcessLauncher launcher_;
};

} // namespace

TEST_F(LauncherTest, RunTable)
{
    using Kind = CQvProcessLauncher::ExitKind;
    struct Case {
        const char *name;
        std::vector<std::string> arguments;
        bool minimise, restore;
        int32_t code;
        Kind kind;
        std::vector<Qt::WindowStates> states;
    };
    // In the first case the child is given both a result and an exit status of 4, and the result
    // wins. 0xFFFE0004 does not fit an exit status of 8 bits; as int32_t it is -131068.
    const Case cases[] = {
        {"32-bit result",
         {"--result", "0xFFFE0004", "--exit", "4"},
         false,
         false,
         static_cast<int32_t>(0xFFFE0004u),
         Kind::Result,
         {}},
        {"plain status", {"--exit", "2"}, true, false, 2, Kind::Status, {Qt::WindowMinimized}},
        {"minimised and restored",
         {"--result", "-1"},
         true,
         true,
         -1,
         Kind::Result,
         {Qt::WindowMinimized, Qt::WindowNoState}},
        {"past one wait slice", {"--sleep", "5600", "--exit", "9"}, false, false, 9, Kind::Status, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The "plain status" case leaves the window minimised, so each case first brings it back
        // to normal.
        window_->showNormal();
        // Delivers the changes from showNormal now, so that clear removes them and they are not
        // counted as the launcher's.
        QApplication::processEvents();
        recorder_.changes.clear();
        launcher_.Reset();
        launcher_.OwnWindow = window_.get();
        launcher_.Program = Child();
        launcher_.Arguments = c.arguments;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(launcher_.Run(c.minimise, c.restore, true), c.code);
        EXPECT_EQ(launcher_.LastExitKind(), c.kind);
        EXPECT_NE(launcher_.LastProcessId(), 0);
        // Each case has at least one argument, so index 0 exists. The time check proves that Run
        // waited for the whole sleep.
        if (c.arguments[0] == std::string("--sleep")) {
            EXPECT_GE(std::chrono::steady_clock::now() - started, 5600ms);
        }
        // Lets pending state changes reach the recorder before the comparison.
        QApplication::processEvents();
        EXPECT_EQ(recorder_.changes, c.states);
    }
}

TEST_F(LauncherTest, CommandLineReachesTheChildAsArguments)
{
    const std::string record = File("record");
    launcher_.Program = Child();
    launcher_.Arguments = {"--record", record, "3", "/T10", "/C\"a b\""};
    // The arguments are joined with single blanks and no quotes are added. The quotes already in
    // /C"a b" stay on the line, keep the blank inside one argument and are gone when the child
    // sees /Ca b. The record path is unquoted, so the temporary folder's path must not hold a
    // blank.
    EXPECT_EQ(launcher_.CommandLine(), Child() + " --record " + record + " 3 /T10 /C\"a b\"");
    EXPECT_EQ(launcher_.Run(false, false, true), 0);
    EXPECT_EQ(child_record::ReadArguments(record),
              (std::vector<std::string>{"--record", record, "3", "/T10", "/Ca b"}));

    // An argument holding blanks becomes several.
    launcher_.Arguments = {"--record", record, "two words"};
    EXPECT_EQ(launcher_.Run(false, false, true), 0);
    EXPECT_EQ(child_record::ReadArguments(record),
              (std::vector<std::string>{"--record", record, "two", "words"}));
}

TEST_F(LauncherTest, MissingProgramLeavesTheWindowAlone)
{
    QApplication::processEvents();
    // Drops the changes that come from showing the window in SetUp.
    recorder_.changes.clear();
    launcher_.Program = File("Nothing.exe");
    launcher_.Arguments = {"3"};
    // Minimising and restoring are both asked for, yet neither may happen when the program cannot
    // start. A child can also report -1 as its result, as in RunTable, so the exit kind checked
    // next tells the two apart.
    EXPECT_EQ(launcher_.Run(true, true, false), -1);
    EXPECT_EQ(launcher_.LastExitKind(), CQvProcessLauncher::ExitKind::None);
    QApplication::processEvents();
    EXPECT_TRUE(recorder_.changes.empty());
    EXPECT_FALSE(window_->isMinimized());
}

TEST_F(LauncherTest, CloseWindowsEndsTheRunningProgramOnlyWhileItRuns)
{
    // Nothing started: nothing happens.
    launcher_.CloseWindows();

    // The program runs on another thread's Run; the close request ends it
    // (a child that keeps default handling ends on it) and Run comes back.
    launcher_.Program = Child();
    // The ready file shows that the child is up before the close request goes out. Its sleep of 30
    // seconds is far above the 5 second limit below, so a quick return can only come from the
    // request.
    launcher_.Arguments = {"--ready", File("ready"), "--sleep", "30000"};
    int32_t code = 0;
    std::thread run([&] { code = launcher_.Run(false, false, true); });
    // Polls up to 500 times with 10 ms between, about 5 seconds in all.
    for (int i = 0; i < 500 && !fs::exists(File("ready")); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(File("ready")));
    const auto asked = std::chrono::steady_clock::now();
    launcher_.CloseWindows();
    // The join also makes it valid to read code here, since the other thread wrote it.
    run.join();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
    // 143 follows the shell's convention of 128 plus the signal number, with 15 for SIGTERM.
    EXPECT_EQ(code, 128 + 15) << "ended by the close request";

    // Once it has ended, closing does nothing and a new Run starts afresh.
    const int ended = launcher_.LastProcessId();
    launcher_.CloseWindows();
    launcher_.Arguments = {"--exit", "5"};
    EXPECT_EQ(launcher_.Run(false, false, true), 5);
    // A different process id shows that the second Run started its own child and did not report
    // the old one.
    EXPECT_NE(launcher_.LastProcessId(), ended);
}
