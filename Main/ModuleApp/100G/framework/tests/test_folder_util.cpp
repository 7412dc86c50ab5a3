/*
 * Checks the helpers that name, copy and open files and folders and ask for free disk space. Tests
 * that touch the disk get a folder of their own from the fixture. Others replace something the
 * whole process shares: the disk space query, the action runner with its commands, or HOME. Those
 * tests put it back at their end, since later tests in the same process would otherwise see the
 * replacement.
 */
#include "framework/FolderUtil.h"

#include "port/disk_space.h"
#include "port/paths.h"
#include "port/system_action.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

namespace
{

using framework::TStampTime;

// The last number is 45 milliseconds. Unique file names leave it out, while timestamp names carry
// it as 045.
const TStampTime kApril5{2013, 4, 5, 10, 20, 30, 45};

// The process number and the test name in the folder name keep runs at the same time out of each
// other's files.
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
    // Counters 0, 1 and 3 are taken, so the answer is the gap at 2 and not 4, one past the
    // highest.
    Touch("Log_20130405T102030_U010101_3.csv");
    // A base that already ends in "/" or "\" gets no second separator; the bare base above gets a
    // "\".
    EXPECT_EQ(framework::MakeUniqueFileName(base + "/", "Log", ".csv", 1, 1, 1, kApril5),
              base + "/Log_20130405T102030_U010101_2.csv");
    // Another unit, slot or port is another name.
    EXPECT_EQ(framework::MakeUniqueFileName(base + "\\", "Capture", ".pcap", 12, 3, 2, kApril5),
              base + "\\Capture_20130405T102030_U120302_0.pcap");
}

TEST_F(FolderUtilTest, CopiesOnlyToANewFile)
{
    // Each refused copy is reported by a false result: an existing target, a missing source and a
    // missing target folder.
    std::ofstream(dir / "log.csv") << "a,b\r\n";
    const std::string source = (dir / "log.csv").string();
    const std::string target = (dir / "copy.csv").string();
    EXPECT_TRUE(framework::FileExists(source));
    EXPECT_FALSE(framework::FileExists(target));
    ASSERT_TRUE(framework::CopyToNewFile(source, target));
    std::ifstream in(dir / "copy.csv", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a,b\r\n");
    EXPECT_FALSE(framework::CopyToNewFile(source, target)) << "the target exists";
    EXPECT_FALSE(framework::CopyToNewFile((dir / "none.csv").string(), (dir / "other.csv").string()));
    EXPECT_FALSE(framework::CopyToNewFile(source, (dir / "no" / "copy.csv").string())) << "no folder";
}

TEST_F(FolderUtilTest, FreeSpaceIsThatOfTheFolderItself)
{
    std::filesystem::create_directories(dir / "Log");
    std::string asked;
    // Three different numbers show which one is used: the result must be 200, the second. The
    // query refers to the local variable asked, so it has to be removed before the test returns.
    port::setDiskSpaceQuery([&](const std::string &folder) -> std::optional<port::DiskSpace> {
        asked = folder;
        return port::DiskSpace{300, 200, 100};
    });
    EXPECT_EQ(framework::FreeDiskBytes((dir / "Log").string()), std::optional<std::uint64_t>(200));
    EXPECT_EQ(asked, (dir / "Log").string());
    EXPECT_EQ(framework::FreeDiskBytes((dir / "Log" / "Sub").string()), std::optional<std::uint64_t>(200));
    EXPECT_EQ(asked, (dir / "Log").string()) << "a missing folder: the nearest one above";
    // A query that fails comes through as no value, not as zero bytes.
    port::setDiskSpaceQuery([](const std::string &) { return std::optional<port::DiskSpace>(); });
    EXPECT_EQ(framework::FreeDiskBytes((dir / "Log").string()), std::nullopt);
    port::setDiskSpaceQuery({});
}

TEST(FolderUtil, TimestampNamesCarryMilliseconds)
{
    EXPECT_EQ(framework::MakeTimestampFileName(".dat", 1, 2, 3, kApril5), "20130405T102030045_U010203.dat");
    EXPECT_EQ(framework::MakeTimestampFileName("", 0, 0, 1, TStampTime{1999, 12, 31, 23, 59, 59, 999}),
              "19991231T235959999_U000001");
    // Without a time the name is the current one: only its shape is known.
    const std::string now = framework::MakeTimestampFileName(".x", 1, 1);
    // The stamp takes 18 characters: 8 for the date, the T, 6 for the time and 3 for the
    // milliseconds. What follows from position 18 is fixed, and shows that the port is 1 when it
    // is not given.
    EXPECT_EQ(now.size(), std::string("20130405T102030045_U010101.x").size());
    EXPECT_EQ(now.substr(18), "_U010101.x");
}

TEST(FolderUtil, DocumentsFolderHasATrailingSeparator)
{
    const char *home = std::getenv("HOME");
    // Copied because setenv may replace the storage home points to. Afterwards home only tells
    // whether the variable was set, so that an unset one is removed again and not left empty.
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
    // The folder is put in place of {folder} inside the argument, so "/root," and the path stay
    // one argument.
    ASSERT_TRUE(port::setActionCommand(port::SystemAction::OpenFolder, {"explorer", "/root,{folder}"}));

    // The missing folder is tried first. Since one command is expected in all, this call must have
    // recorded none.
    framework::OpenFolder(dir.string() + "\\missing");
    framework::OpenFolder(dir.string());
    const auto commands = recorder->commands();
    // Stops the test on a wrong count, because the lines below index the first command.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].action, port::SystemAction::OpenFolder);
    EXPECT_EQ(commands[0].argv, (std::vector<std::string>{"explorer", "/root," + dir.string()}));

    port::clearActionCommands();
    port::setActionRunner(previous);
}

} // namespace
