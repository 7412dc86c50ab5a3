// The running-time counter in this process: the tick over the two record
// copies, and the tick timer on the message loop's test clock.
#include "RunningTimeCounter.h"

#include "port/message.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Gives each test its own folder with a random number in the name, so tests running side by side
// do not share record files. Neither record exists until a test writes it.
class PlimskCounterTest : public ::testing::Test
{
  protected:
    PlimskCounterTest()
    {
        dir_ = fs::temp_directory_path() / ("plimsk_test_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        files_ = {(dir_ / "Plimsk1.dat").string(), (dir_ / "Plimsk2.dat").string()};
    }
    ~PlimskCounterTest() override
    {
        // The error code form keeps a failed removal from throwing out of the destructor, which
        // would end the whole test program.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    static void Write(const std::string &path, const Bytes &bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static std::optional<Bytes> Read(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        // A missing file gives nothing, while an empty file gives an empty vector, so the tests
        // can tell the two apart.
        if (!in)
            return std::nullopt;
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
    plimsk::RecordFiles files_;
};

TEST_F(PlimskCounterTest, TickTakesTheLargerValidCopy)
{
    // An empty vector is still a value, so the row using it gets an empty second file, not a
    // missing one.
    const Bytes none{};
    // A record is a four-byte count, low byte first, and a check byte, the low byte of their sum.
    // FF 00 00 00 FF is 255; one more gives 00 01 00 00 with check 01. Four FF bytes add up to
    // 3FC, hence the check FC, and that count stays where it is instead of wrapping to zero.
    struct Case {
        const char *what;
        std::optional<Bytes> first, second; // nothing: no file
        Bytes expected;
    } cases[] = {
        {"no files", std::nullopt, std::nullopt, {1, 0, 0, 0, 1}},
        {"5 and 9", Bytes{5, 0, 0, 0, 5}, Bytes{9, 0, 0, 0, 9}, {10, 0, 0, 0, 0x0A}},
        {"bad check and 7", Bytes{0x30, 0, 0, 0, 0x31}, Bytes{7, 0, 0, 0, 7}, {8, 0, 0, 0, 8}},
        {"saturated",
         Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFC},
         Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFC},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFC}},
        {"3 bytes", Bytes{4, 0, 0}, Bytes{4, 0, 0}, {1, 0, 0, 0, 1}},
        {"9 bytes, valid head",
         Bytes{0x10, 0x01, 0, 0, 0x11, 9, 9, 9, 9},
         std::nullopt,
         {0x11, 0x01, 0, 0, 0x12}},
        {"carry into the next byte", Bytes{0xFF, 0, 0, 0, 0xFF}, none, {0, 1, 0, 0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(files_.first);
        fs::remove(files_.second);
        if (c.first)
            Write(files_.first, *c.first);
        if (c.second)
            Write(files_.second, *c.second);
        plimsk::Tick(files_);
        // Both files must hold the same new record, so a missing, short or damaged copy is
        // replaced by the tick.
        EXPECT_EQ(Read(files_.first), c.expected);
        EXPECT_EQ(Read(files_.second), c.expected);
    }
}

TEST_F(PlimskCounterTest, UnwritableCopyIsSkipped)
{
    // A folder in place of copy 1: it cannot be written, copy 2 still is.
    fs::create_directories(files_.first);
    Write(files_.second, {3, 0, 0, 0, 3});
    plimsk::Tick(files_);
    EXPECT_TRUE(fs::is_directory(files_.first));
    EXPECT_EQ(Read(files_.second), (Bytes{4, 0, 0, 0, 4}));
}

TEST_F(PlimskCounterTest, TimerTicksEveryTenMinutesAndCloseEndsTheLoop)
{
    // Switched on before the window is made, so that its timer runs on the test clock. The inner
    // block destroys the window before the real clock returns.
    port::UseTestClock(true);
    {
        plimsk::CounterWindow counter(files_);
        ASSERT_NE(counter.handle(), nullptr);
        // One millisecond short of the interval: no file yet shows that the counter does not tick
        // at its start either.
        port::AdvanceTestClock(plimsk::kTickMs - 1);
        port::PumpPending();
        EXPECT_FALSE(fs::exists(files_.first));
        port::AdvanceTestClock(1);
        port::PumpPending();
        EXPECT_EQ(Read(files_.first), (Bytes{1, 0, 0, 0, 1}));
        EXPECT_EQ(Read(files_.second), (Bytes{1, 0, 0, 0, 1}));
        port::AdvanceTestClock(plimsk::kTickMs);
        port::PumpPending();
        EXPECT_EQ(Read(files_.first), (Bytes{2, 0, 0, 0, 2}));

        // A partial interval at the close is not counted.
        port::AdvanceTestClock(plimsk::kTickMs - 1);
        ASSERT_TRUE(port::PostMessage(counter.handle(), port::WM_CLOSE, 0, 0));
        const port::PumpResult r = port::PumpPending();
        EXPECT_TRUE(r.quit);
        EXPECT_FALSE(port::IsWindow(counter.handle()));
        // A timer that outlived the window would tick in this full interval and make the count 3.
        port::AdvanceTestClock(plimsk::kTickMs);
        port::PumpPending();
        EXPECT_EQ(Read(files_.first), (Bytes{2, 0, 0, 0, 2}));
    }
    port::UseTestClock(false);
}

} // namespace
