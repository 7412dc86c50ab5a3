/*
 * Checks which folder diskSpace asks about and what it hands back. The DiskSpaceQuery tests swap
 * the system query for a recorder with fixed figures; the last test uses the real one and checks
 * only how the figures relate.
 */
#include "port/disk_space.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using port_test::ScratchDir;

namespace
{

class DiskSpaceQuery : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The lambda holds `this`, so TearDown must take it out again before the fixture is
        // destroyed.
        port::setDiskSpaceQuery([this](const std::string &folder) -> std::optional<port::DiskSpace> {
            asked.push_back(folder);
            // Three different figures, so that fields mixed up on the way would show.
            return port::DiskSpace{300, 200, 100};
        });
    }
    void TearDown() override { port::setDiskSpaceQuery(nullptr); }

    ScratchDir dir;
    std::vector<std::string> asked;
};

// The volume asked about is that of the folder a file at the path lands in.
TEST_F(DiskSpaceQuery, AsksTheNearestExistingFolderOfThePath)
{
    std::filesystem::create_directories(dir / "a/b");
    // The closing slash decides: "a/b/" is the folder itself, while "a/b" is an entry in "a".
    // Missing folders are passed over upwards, so "a/b/new/deeper/" ends at "a/b".
    struct Case {
        std::string path, folder;
    } cases[] = {
        {dir / "a/b/", dir / "a/b"},          {dir / "a/b", dir / "a"},
        {dir / "a/b/file.png", dir / "a/b"},  {dir / "a/b/new/deeper/", dir / "a/b"},
        {dir / "a/missing/x.png", dir / "a"},
    };
    for (const Case &c : cases) {
        // Emptied for each case, so the comparison below also shows that the query ran just once.
        asked.clear();
        const std::optional<port::DiskSpace> space = port::diskSpace(c.path);
        ASSERT_TRUE(space.has_value()) << c.path;
        EXPECT_EQ(space->totalBytes, 300u);
        EXPECT_EQ(space->freeBytes, 200u);
        EXPECT_EQ(space->availableBytes, 100u);
        EXPECT_EQ(asked, std::vector<std::string>{c.folder}) << c.path;
    }
}

TEST_F(DiskSpaceQuery, AnEmptyPathAsksNothing)
{
    EXPECT_FALSE(port::diskSpace("").has_value());
    EXPECT_TRUE(asked.empty());
}

TEST(DiskSpace, TheSystemQueryDescribesTheVolume)
{
    ScratchDir dir;
    const std::optional<port::DiskSpace> space = port::diskSpace(dir.path() + "/");
    ASSERT_TRUE(space.has_value());
    EXPECT_GT(space->totalBytes, 0u);
    EXPECT_LE(space->freeBytes, space->totalBytes);
    EXPECT_LE(space->availableBytes, space->freeBytes);
}

} // namespace
