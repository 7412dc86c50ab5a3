// Plimsk as a real process: its own runtime folder (lock and instance
// channel) and drive root, message boxes on standard error.
#include "RedirectedProgram.h"

#include "port/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Each test has its own runtime folder and drive root, so a Plimsk running elsewhere on the
// machine, or in another test, is not taken for this one's and its records are not touched.
class PlimskProgramTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("plimsk_run_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_ / "run");
        fs::create_directories(dir_ / "C");
        // The runtime folder is open to its owner alone, as the XDG rules ask of XDG_RUNTIME_DIR.
        fs::permissions(dir_ / "run", fs::perms::owner_all);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Plimsk with `arguments`, its standard error appended to `errName`.
    std::unique_ptr<port::Process> Start(std::vector<std::string> arguments, const std::string &errName)
    {
        port::ProcessStart what = redirected_program::Start(
            std::string(orvelin_test_folders::folder("ORVELIN_BUILD_PROGRAM_DIR")) + "/Plimsk",
            std::move(arguments), 2, (dir_ / errName).string());
        // The lock and the channel go to the runtime folder, the records to the drive root, and
        // the message boxes to standard error, where the tests can read them.
        what.environment = {{"XDG_RUNTIME_DIR", (dir_ / "run").string()},
                            {"ORVELIN_DRIVE_ROOT", (dir_ / "C").string()},
                            {"ORVELIN_BOXES", "stderr"}};
        std::string error;
        auto p = port::Process::start(what, &error);
        // A failed start is reported here with its reason but still returns null, so the callers
        // assert the pointer before using it.
        EXPECT_TRUE(p) << error;
        return p;
    }

    std::string Text(const std::string &name) const
    {
        // A file that cannot be opened reads as empty text, the same as a program that wrote
        // nothing.
        std::ifstream in(dir_ / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A started counter listens once its channel's socket is there.
    bool Listening(int withinMs) const
    {
        // Looks every 20 ms until the time is up, as the socket appears at some moment after the
        // process has started.
        const auto end = Clock::now() + std::chrono::milliseconds(withinMs);
        while (Clock::now() < end) {
            for (const auto &e : fs::directory_iterator(dir_ / "run"))
                if (e.path().extension() == ".raise")
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    fs::path dir_;
};

TEST_F(PlimskProgramTest, SecondStartShowsTheBoxAndKillEndsTheCounter)
{
    auto first = Start({}, "first.err");
    ASSERT_TRUE(first);
    // Without this wait the second start could come before the first has its channel, and the
    // outcome would depend on which was quicker.
    ASSERT_TRUE(Listening(5000));

    auto second = Start({}, "second.err");
    ASSERT_TRUE(second);
    ASSERT_EQ(second->wait(5000), port::ProcessWait::Ended);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_NE(Text("second.err").find("Plimsk is already running."), std::string::npos) << Text("second.err");
    EXPECT_TRUE(first->running());

    const auto begin = Clock::now();
    // The blanks around the switch here and the capitals in the next test show that neither keeps
    // it from being recognised.
    auto killer = Start({" -kill "}, "killer.err");
    ASSERT_TRUE(killer);
    ASSERT_EQ(first->wait(5000), port::ProcessWait::Ended);
    ASSERT_EQ(killer->wait(5000), port::ProcessWait::Ended);
    // The two waits could take 5 seconds each, so this limit holds them together to 5.
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(5));
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_EQ(killer->exitCode(), 0);
    // No text means that the killer, unlike a plain second start, showed no box.
    EXPECT_EQ(Text("killer.err"), "");
}

TEST_F(PlimskProgramTest, KillWithNoneRunningExitsAtOnce)
{
    const auto begin = Clock::now();
    auto killer = Start({"-KILL"}, "killer.err");
    ASSERT_TRUE(killer);
    ASSERT_EQ(killer->wait(5000), port::ProcessWait::Ended);
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(2));
    EXPECT_EQ(killer->exitCode(), 0);
    // A run with the kill switch must not count time or create a record.
    EXPECT_FALSE(fs::exists(dir_ / "C" / "Plimsk1.dat"));
}

TEST_F(PlimskProgramTest, TerminateRequestClosesTheCounterWithItsFilesWhole)
{
    // A valid record: 0x21 + 0x43 = 0x64 is its check byte. An invalid one could not show that the
    // counter leaves good files alone.
    const std::vector<uint8_t> record{0x21, 0x43, 0, 0, 0x64};
    for (const char *name : {"Plimsk1.dat", "Plimsk2.dat"})
        std::ofstream(dir_ / "C" / name, std::ios::binary)
            .write(reinterpret_cast<const char *>(record.data()),
                   static_cast<std::streamsize>(record.size()));
    auto counter = Start({}, "counter.err");
    ASSERT_TRUE(counter);
    ASSERT_TRUE(Listening(5000));
    ASSERT_TRUE(counter->requestClose());
    ASSERT_EQ(counter->wait(5000), port::ProcessWait::Ended);
    EXPECT_EQ(counter->exitCode(), 0);
    // No signal means that the program handled the request and left by itself, instead of being
    // ended by it.
    EXPECT_EQ(counter->endSignal(), 0);
    for (const char *name : {"Plimsk1.dat", "Plimsk2.dat"}) {
        // The count must be unchanged as well as whole: the run is far shorter than one interval,
        // and closing adds nothing.
        std::ifstream in(dir_ / "C" / name, std::ios::binary);
        EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), record) << name;
    }
    // Its channel went with it.
    for (const auto &e : fs::directory_iterator(dir_ / "run"))
        EXPECT_NE(e.path().extension(), ".raise");
}

} // namespace
