#include "framework/FolderUtil.h"

#include "port/paths.h"
#include "port/system_action.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

namespace
{

using framework::TStampTime;

const TStampTime kApril5{2013, 4, 5, 10, 20, 30, 45};

class FolderUtilTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("orvelin-folder-util-" + std::to_string(::getpid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void Touch(const std::string &name) { std::ofstream(dir / name) << "x"; }

    std::filesystem::path dir;
};

TEST_F(FolderUtilTest, UniqueNamesTakeTheFirstFreeCounter)
{
    const std::string base = dir.string();
    EXPECT_EQ(framework::MakeUniqueFileName(base, "Log", ".csv", 1, 1, 1, kApril5),
              base + "\\Log_20130405T102030_U010101_0.csv");
    Touch("Log_20130405T102030_U010101_0.csv");
    Touch("Log_20130405T102030_U010101_1.csv");
    Touch("Log_20130405T102030_U010101_3.csv");
    EXPECT_EQ(framework::MakeUniqueFileName(base + "/", "Log", ".csv", 1, 1, 1, kApril5),
              base + "/Log_20130405T102030_U010101_2.csv");
    // Another unit, slot or port is another name.
    EXPECT_EQ(framework::MakeUniqueFileName(base + "\\", "Capture", ".pcap", 12, 3, 2, kApril5),
              base + "\\Capture_20130405T102030_U120302_0.pcap");
}

TEST(FolderUtil, TimestampNamesCarryMilliseconds)
{
    EXPECT_EQ(framework::MakeTimestampFileName(".dat", 1, 2, 3, kApril5), "20130405T102030045_U010203.dat");
    EXPECT_EQ(framework::MakeTimestampFileName("", 0, 0, 1, TStampTime{1999, 12, 31, 23, 59, 59, 999}),
              "19991231T235959999_U000001");
    // Without a time the name is the current one: only its shape is known.
    const std::string now = framework::MakeTimestampFileName(".x", 1, 1);
    EXPECT_EQ(now.size(), std::string("20130405T102030045_U010101.x").size());
    EXPECT_EQ(now.substr(18), "_U010101.x");
}

TEST(FolderUtil, DocumentsFolderHasATrailingSeparator)
{
    const char *home = std::getenv("HOME");
    const std::string saved = home != nullptr ? home : "";
    ::setenv("HOME", "/tmp/orvelin-home", 1);
    EXPECT_EQ(framework::GetMyDocumentsFolder(), "/tmp/orvelin-home/Documents/");
    if (home != nullptr)
        ::setenv("HOME", saved.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST_F(FolderUtilTest, OpenFolderShowsOnlyAnExistingFolder)
{
    auto recorder = std::make_shared<port::RecordingActionRunner>();
    auto previous = port::setActionRunner(recorder);
    ASSERT_TRUE(port::setActionCommand(port::SystemAction::OpenFolder, {"explorer", "/root,{folder}"}));

    framework::OpenFolder(dir.string() + "\\missing");
    framework::OpenFolder(dir.string());
    const auto commands = recorder->commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].action, port::SystemAction::OpenFolder);
    EXPECT_EQ(commands[0].argv, (std::vector<std::string>{"explorer", "/root," + dir.string()}));

    port::clearActionCommands();
    port::setActionRunner(previous);
}

} // namespace
