// The Selector program as it ships: one instance at a time, Selector.ini
// beside it written at the end, also when the end is asked for from outside.
#include "FreePorts.h"
#include "orvelin_test_folders.h"

#include "port/profile.h"
#include "port/sync.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{

class SelectorProgram : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "selector_tests";
        static char *argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr)
            new QCoreApplication(argc, argv);
        std::string pattern = (fs::temp_directory_path() / "selector_program_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::create_directories(dir_ / "run");
        // The unit-list reads of the selector go to ports nobody serves, away
        // from the local plans other tests and runs emulate.
        const uint16_t firstPort = free_ports::FreeLocalPlan(16);
        ASSERT_NE(firstPort, 0);
        ASSERT_TRUE(free_ports::WriteLocalPlan(dir_, firstPort));
        fs::permissions(dir_ / "run", fs::perms::owner_all, fs::perm_options::replace);
        // The test looks at the instance lock of the same runtime folder to
        // see when the program holds it.
        ::setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Start(QProcess &process) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ORVELIN_PROGRAM_DIR", QString::fromStdString(dir_.string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir_ / "run").string()));
        env.insert("HOME", QString::fromStdString(dir_.string()));
        env.insert("ORVELIN_BOXES", "stderr");
        process.setProcessEnvironment(env);
        process.start(QString::fromStdString(std::string(ORVELIN_BUILD_PROGRAM_DIR) + "/Selector"), {});
    }

    // Whether another holder has the selector's instance, waiting up to 10 s
    // for one to take it.
    static bool InstanceTaken()
    {
        for (int i = 0; i < 1000; ++i) {
            port::InstanceLock::Error error = port::InstanceLock::Error::None;
            if (!port::InstanceLock::acquire("Orvelin_Selector", &error) &&
                error == port::InstanceLock::Error::Busy)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    fs::path dir_;
};

} // namespace

TEST_F(SelectorProgram, SecondStartShowsTheBoxAndTheFirstSavesOnATerminateRequest)
{
    const std::string ini = (dir_ / "Selector.ini").string();
    std::ofstream(ini) << "[Settings]\nUnitID=4\nReconnectRetry=77\nScreen=Utility\n[Options]\nDelvoran=-s\n";

    QProcess first;
    Start(first);
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(InstanceTaken());

    // The second start: the box (on standard error here) and exit code 0.
    QProcess second;
    Start(second);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    const std::string boxes = second.readAllStandardError().toStdString();
    EXPECT_NE(boxes.find("\"Selector\": \"Control Software is already running.\""), std::string::npos)
        << boxes;
    EXPECT_EQ(first.state(), QProcess::Running) << "the first runs on";

    // A terminate request closes the window the normal way: the settings are
    // saved, the hand-set keys kept.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(port::profileString(ini, "Settings", "UnitID"), "4");
    EXPECT_EQ(port::profileString(ini, "Settings", "Screen"), "Utility");
    EXPECT_EQ(port::profileString(ini, "Settings", "ReconnectRetry"), "77");
    EXPECT_EQ(port::profileString(ini, "Options", "Delvoran"), "-s");
    // UnitID, ReconnectRetry, Screen, then what the end added: PrevMapping
    // and the 32 application and mapping keys.
    EXPECT_EQ(port::profileKeys(ini, "Settings").size(), 3u + 1u + 32u);
    EXPECT_EQ(port::profileValue(ini, "Settings", "Application16"), "");
}

TEST_F(SelectorProgram, NoFileGivesTheDefaultsAtTheEnd)
{
    QProcess selector;
    Start(selector);
    ASSERT_TRUE(selector.waitForStarted(5000));
    ASSERT_TRUE(InstanceTaken());
    selector.terminate();
    ASSERT_TRUE(selector.waitForFinished(20000));
    EXPECT_EQ(selector.exitCode(), 0);
    const std::string ini = (dir_ / "Selector.ini").string();
    std::vector<std::string> expected{"UnitID", "PrevMapping", "Screen"};
    for (int n = 1; n <= 16; ++n)
        expected.push_back("Application" + std::to_string(n));
    for (int n = 1; n <= 16; ++n)
        expected.push_back("Otu4Mapping" + std::to_string(n));
    EXPECT_EQ(port::profileSections(ini), std::vector<std::string>{"Settings"});
    EXPECT_EQ(port::profileKeys(ini, "Settings"), expected);
    EXPECT_EQ(port::profileString(ini, "Settings", "UnitID"), "1");
    EXPECT_EQ(port::profileString(ini, "Settings", "Screen"), "Ethernet");
}
