// The real Brivane program from the build's program folder: it holds the
// instance lock, a second start hands over to it and ends at once, and a
// terminate request ends it with 0. Each test has its own runtime folder
// (where the lock and the channel lie); boxes go to standard error, which
// the test reads.
#include <gtest/gtest.h>

#include "Brivane/codec/GmpCaptureFile.h"
#include "port/instance_channel.h"
#include "port/process.h"
#include "port/sync.h"

#include "viewer_channel.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

// Gives the test process and the programs it starts the same runtime folder, so that a lock or
// request made here meets the one Brivane holds.
class BrivaneProgram : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The random number keeps runs at the same time out of each other's folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("brivane_run_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir_ / "run");
        // The XDG rules ask for a runtime folder that its owner alone may enter.
        std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
        const char *old = std::getenv("XDG_RUNTIME_DIR");
        // The old value is copied before setenv, which may invalidate the pointer getenv gave. The
        // flag tells an unset variable from an empty one, so TearDown can restore either.
        hadRuntime_ = old != nullptr;
        if (old != nullptr)
            oldRuntime_ = old;
        ::setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
        file_ = (dir_ / "BRIVANE.bin").string();
        WriteCapture(30, 4);
    }
    void TearDown() override
    {
        if (hadRuntime_)
            ::setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        // With an error code a failed removal does not throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Replaces the capture by n zero records. EncodeFile does not check the trigger, so this can
    // also write a file that Read refuses, such as (3, 9).
    void WriteCapture(std::uint32_t n, std::uint32_t trigger)
    {
        const std::vector<std::uint8_t> bytes = gmpfile::EncodeFile(std::vector<gmpfile::Record>(n), trigger);
        std::ofstream(file_, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Brivane with `arguments`, its standard error appended to `errName`.
    std::unique_ptr<port::Process> Start(std::vector<std::string> arguments, const std::string &errName)
    {
        port::ProcessStart what;
        what.program = "/bin/sh";
        // The shell is there for the redirection. Its exec puts Brivane in the shell's place, so
        // close() and exitCode() reach the viewer itself. The program path becomes $0 and the rest
        // "$@", which keeps an argument with blanks whole.
        what.arguments = {"-c", "exec \"$0\" \"$@\" 2>>\"" + (dir_ / errName).string() + "\"",
                          std::string(orvelin_test_folders::folder("ORVELIN_BUILD_PROGRAM_DIR")) +
                              "/Brivane"};
        for (std::string &a : arguments)
            what.arguments.push_back(std::move(a));
        // The offscreen platform lets Qt run without a display.
        what.environment = {{"XDG_RUNTIME_DIR", (dir_ / "run").string()},
                            {"QT_QPA_PLATFORM", "offscreen"},
                            {"ORVELIN_BOXES", "stderr"}};
        std::string error;
        auto p = port::Process::start(what, &error);
        EXPECT_TRUE(p) << error;
        return p;
    }

    std::string ErrText(const std::string &errName) const
    {
        // A file that does not exist yet reads as empty text, so callers may poll.
        std::ifstream in(dir_ / errName);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static bool WaitListening(int withinMs = 10000) { return brivane_test::WaitListening(withinMs); }

    std::filesystem::path dir_;
    std::string file_;
    bool hadRuntime_ = false;
    std::string oldRuntime_;
};

TEST_F(BrivaneProgram, HoldsTheLockAndEndsWithZeroOnATerminateRequest)
{
    auto first = Start({file_, "/sOrvelin"}, "first.err");
    ASSERT_TRUE(first);
    // Without this wait the lock check below would race the program's start.
    ASSERT_TRUE(WaitListening());
    port::InstanceLock::Error error = port::InstanceLock::Error::None;
    EXPECT_FALSE(port::InstanceLock::acquire("BrivaneMutex", &error));
    EXPECT_EQ(error, port::InstanceLock::Error::Busy);
    EXPECT_TRUE(first->running());
    EXPECT_TRUE(first->close(5000)) << "it closed by itself";
    EXPECT_EQ(first->exitCode(), std::optional<int>(0));
    // The lock and the channel went with it.
    EXPECT_TRUE(port::InstanceLock::acquire("BrivaneMutex"));
    EXPECT_EQ(port::InstanceChannel::request("BrivaneMutex", "PING", 300), std::nullopt);
    EXPECT_EQ(ErrText("first.err").find("message box"), std::string::npos) << "a good file shows no box";
}

TEST_F(BrivaneProgram, ASecondStartMakesTheFirstReloadAndEndsAtOnce)
{
    auto first = Start({file_, "/sOrvelin"}, "first.err");
    ASSERT_TRUE(first);
    ASSERT_TRUE(WaitListening());
    // Taken before the refused capture is written, to show later that the message came from the
    // reload and not from the first load.
    const std::string before = ErrText("first.err");
    // A capture the first one will refuse when it reloads, and say so.
    WriteCapture(3, 9);
    const auto started = Clock::now();
    auto second = Start({file_, "/sOrvelin"}, "second.err");
    ASSERT_TRUE(second);
    ASSERT_EQ(second->wait(5000), port::ProcessWait::Ended);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(4));
    EXPECT_EQ(second->exitCode(), std::optional<int>(0));
    const std::string expected = "The trigger lies after the last record: \"" + file_ + "\"";
    // The second program may end before the first has reloaded, so the text is polled every 50 ms
    // for up to 5 s. Running out of time does not fail here; the expectation after the loop
    // decides.
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (ErrText("first.err").find(expected) == std::string::npos && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(ErrText("first.err").find(expected), std::string::npos) << ErrText("first.err");
    EXPECT_EQ(before.find(expected), std::string::npos);
    EXPECT_EQ(ErrText("second.err").find(expected), std::string::npos) << "the second one loads nothing";
    EXPECT_TRUE(first->running());
    EXPECT_TRUE(first->close(5000));
    EXPECT_EQ(first->exitCode(), std::optional<int>(0));
}

TEST_F(BrivaneProgram, StartsWithoutArgumentsAndReportsABadFile)
{
    // This one must have ended before the next start, which would otherwise find the lock taken
    // and hand over instead of loading its file.
    auto bare = Start({}, "bare.err");
    ASSERT_TRUE(bare);
    ASSERT_TRUE(WaitListening());
    EXPECT_TRUE(bare->close(5000));
    EXPECT_EQ(bare->exitCode(), std::optional<int>(0));

    const std::string missing = (dir_ / "none.bin").string();
    auto bad = Start({missing, "xSorwentx"}, "bad.err");
    ASSERT_TRUE(bad);
    ASSERT_TRUE(WaitListening());
    // Read once, without polling: the box text must be out by the time the program listens.
    EXPECT_NE(ErrText("bad.err").find("Cannot open file \"" + missing + "\""), std::string::npos)
        << ErrText("bad.err");
    EXPECT_TRUE(bad->close(5000));
    EXPECT_EQ(bad->exitCode(), std::optional<int>(0));
}

} // namespace
