// The outside programs run for real: a fake programmer that records its
// arguments stands in for the flash programmer and the batch files.
#include "fixture.h"

#include "srecord.h"

#include <Yarrowd.h>

#include <cstdlib>

namespace
{

// Keeps the base fixture's server and folders but lets the library start real processes. Copies of
// one fake program stand under the names the library looks for and write what they were given to a
// log, which the tests read back through lines().
class RealProgramTest : public YarrowdTest
{
  protected:
    std::string log;

    void SetUp() override
    {
        YarrowdTest::SetUp();
        // Drops the settings made by the base class, so port, address list and both folders have
        // to be set again below.
        yarrowd::resetEnvironment();
        auto &env = yarrowd::environment();
        env.port = server.port();
        env.localAddresses = [] { return std::vector<std::string>{"127.0.0.1"}; };
        env.programDir = path("prog");
        env.driveRoot = path("C");
        const std::string fake = std::string(ORVELIN_BUILD_TEST_DIR) + "/fake_programmer";
        for (const char *name : {"nios2-flash-programmer", "read_transceiver.bat", "read_maintain.bat"})
            std::filesystem::copy_file(fake, path(std::string("prog/") + name));
        log = path("log.txt");
        ::setenv("FAKE_PROGRAMMER_LOG", log.c_str(), 1);
        ::unsetenv("FAKE_PROGRAMMER_EXIT");
    }

    void TearDown() override
    {
        ::unsetenv("FAKE_PROGRAMMER_LOG");
        ::unsetenv("FAKE_PROGRAMMER_EXIT");
        // The variables belong to the whole test process and are inherited by the programs it
        // starts; left set, they would reach later tests.
        YarrowdTest::TearDown();
    }

    // One entry for each line of the log; a log that was not written gives an empty list.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::ifstream in(log);
        for (std::string l; std::getline(in, l);)
            out.push_back(l);
        return out;
    }
};

} // namespace

TEST_F(RealProgramTest, ProgrammerGetsTheExactArgumentVector)
{
    const std::string bin = path("fw.bin");
    std::vector<uint8_t> img = pattern(64);
    writeFile(bin, img);
    ASSERT_EQ(SuWriteBinary2FlashWithNiosProgrammer(6, 1, bin.c_str()), 0);
    std::vector<std::string> l = lines();
    ASSERT_GE(l.size(), 7u);
    EXPECT_EQ(l[0], "program " + path("prog/nios2-flash-programmer"));
    EXPECT_EQ(l[1], "arg --base=0x18000000");
    EXPECT_EQ(l[2], "arg --debug");
    EXPECT_EQ(l[3], "arg --cable=USB-Blaster [USB-0]");
    // Cuts off the four characters "arg " to leave the bare path.
    const std::string tmp = l[4].substr(4);
    EXPECT_EQ(std::filesystem::path(tmp).parent_path(), std::filesystem::path(path("prog/Tmp")));
    EXPECT_EQ(l[5], "arg -g");
    // After the arguments the fake logs the lines of the file it was handed: the header record
    // first, then data at 0x1800000, the address of slot 6.
    EXPECT_EQ(l[6].rfind("file S0", 0), 0u);
    EXPECT_EQ(l[7].rfind("S32501800000", 0), 0u);
    // The vendor tools' folder is on the programmer's search path.
    EXPECT_NE(l.back().find(path("C") + "/altera/91/qprogrammer/bin"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(tmp));
}

TEST_F(RealProgramTest, ProgrammerExitCodeAndMissingProgram)
{
    const std::string bin = path("fw.bin");
    writeFile(bin, pattern(8));
    ::setenv("FAKE_PROGRAMMER_EXIT", "3", 1);
    EXPECT_EQ(SuWriteBinary2FlashWithNiosProgrammer(0, 0, bin.c_str()), SU_ERR_PROGRAM);
    std::filesystem::remove(path("prog/nios2-flash-programmer"));
    ::unsetenv("FAKE_PROGRAMMER_EXIT");
    // A program that cannot be started gives the same code as one that ends with 3, and in both
    // cases the temporary file is removed.
    EXPECT_EQ(SuWriteBinary2FlashWithNiosProgrammer(0, 0, bin.c_str()), SU_ERR_PROGRAM);
    EXPECT_TRUE(std::filesystem::is_empty(path("prog/Tmp")));
}

TEST_F(RealProgramTest, ReadBatchesRunFromTheProgramFolder)
{
    server.stop();
    // The batches leave no files: the read fails on the size, after both ran.
    EXPECT_EQ(SuReadAll(), -2);
    std::vector<std::string> l = lines();
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l[0], "program " + path("prog/read_transceiver.bat"));
    ::setenv("FAKE_PROGRAMMER_EXIT", "1", 1);
    // A failing exit code is reported ahead of the missing file, which gave -2 above.
    EXPECT_EQ(SuReadAll(), -4);
}

TEST_F(RealProgramTest, CallerPathsInSystemForm)
{
    ::setenv("ORVELIN_DRIVE_ROOT", path("C").c_str(), 1);
    std::filesystem::create_directories(path("C/img"));
    writeFile(path("C/img/fw.bin"), pattern(10));
    // The drive letter and backslashes are turned into a path below the drive root, here
    // C/img/fw.bin in the fixture's folder. Slot 1 is address 0 of flash 0.
    ASSERT_EQ(SuWriteBinary2Flash(1, 0, "C:\\img\\fw.bin", 1000, 1000), 0);
    EXPECT_EQ(unit.readFlash(0, 0, 10), pattern(10));
    ::unsetenv("ORVELIN_DRIVE_ROOT");
}
