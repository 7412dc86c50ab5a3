// The product as ./run.sh starts it (ProductRun.h), with remote control over
// the stand-in GPIB board instead of TCP: the program folder's settings
// select GPIB, the main program binds the board, and a controller on the
// bus's other side drives the tester in each read mode of the driver (a
// message ends at END, or at LF).
#include "ProductRun.h"

#include "gpib_board/controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace producttest;

namespace
{

struct ReadMode {
    const char *name;
    int performance; // the setting's value: 1 END, 0 LF
};

const ReadMode kReadModes[] = {{"EndMode", 1}, {"LfMode", 0}};

void PrintTo(const ReadMode &mode, std::ostream *out)
{
    *out << mode.name;
}

class ProductGpib : public ::testing::TestWithParam<ReadMode>
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(run_.Prepare());
        run_.UseGpib(GetParam().performance);
        ASSERT_NO_FATAL_FAILURE(run_.Start());
        const std::optional<std::uint16_t> port =
            gpib_board::read_port_file(run_.GpibPortFile().string(), 30000);
        ASSERT_TRUE(port.has_value()) << "the main program bound no GPIB board";
        ASSERT_TRUE(bus_.connect(*port));
        ASSERT_TRUE(bus_.remote(true));
        ASSERT_TRUE(AnswersIdentity(30s)) << "no *IDN? answer over the bus";
        EXPECT_EQ(Ask(":SYSTem:ERRor?"), "0,\"No error\"\n") << "an error of the start-up";
    }

    void TearDown() override
    {
        if (bus_.open())
            bus_.remote(false);
        EndCase(run_);
    }

    // One message with END on its LF, then the reply up to END (with its LF).
    std::string Ask(const std::string &message, int readMs = 10000)
    {
        if (!bus_.write(message + "\n", true))
            return "message not taken";
        const gpib_board::Controller::Reply r = bus_.read(readMs);
        if (!r.ok)
            return "no reply";
        return r.end ? r.bytes : "no END after: " + r.bytes.substr(0, 200);
    }

    bool AnswersIdentity(std::chrono::seconds within)
    {
        const auto until = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < until) {
            identity_ = Ask("*IDN?", 2000);
            if (identity_.rfind("VELMORA,", 0) == 0)
                return true;
            std::this_thread::sleep_for(500ms);
        }
        return false;
    }

    ProductRun run_;
    gpib_board::Controller bus_;
    std::string identity_; // the *IDN? reply, with its LF
};

// A message longer than the driver's input ring, and a reply longer than a
// bus write, are taken and sent whole, and the tester answers on.
TEST_P(ProductGpib, LongMessagesAndRepliesGoThroughWhole)
{
    // 64 KiB of settings and no query: every unit runs, in order.
    std::string settings;
    for (int n = 0; settings.size() < 65536; n = (n + 1) % 256)
        settings += "*ESE " + std::to_string(n) + ";";
    settings += "*ESE 77";
    ASSERT_TRUE(bus_.write(settings + "\n", true)) << "the 64 KiB message was not taken";
    EXPECT_EQ(Ask("*ESE?"), "77\n");

    // A message of identity queries whose joined reply passes 64 KiB.
    const std::string identity = identity_.substr(0, identity_.size() - 1);
    std::string queries, replies;
    while (replies.size() < 65536) {
        queries += queries.empty() ? "*IDN?" : ";*IDN?";
        replies += (replies.empty() ? "" : ";") + identity;
    }
    const std::string reply = Ask(queries);
    EXPECT_EQ(reply.size(), replies.size() + 1);
    EXPECT_TRUE(reply == replies + "\n") << reply.substr(0, 200);

    EXPECT_EQ(Ask("*ESE?"), "77\n");
    EXPECT_EQ(Ask(":SYSTem:ERRor?"), "0,\"No error\"\n");
}

// A device clear drops the message it interrupted: the next query gets its
// own reply, and nothing of the dropped units ran.
TEST_P(ProductGpib, ADeviceClearDropsTheInterruptedMessage)
{
    ASSERT_EQ(Ask("*ESE 77;*ESE?"), "77\n");
    // Neither END nor LF: the message is still coming when the clear comes.
    ASSERT_TRUE(bus_.write("*ESE 5;*IDN?;", false));
    ASSERT_TRUE(bus_.clear());
    EXPECT_EQ(Ask("*ESE?"), "77\n");
    EXPECT_EQ(Ask(":SYSTem:ERRor?"), "0,\"No error\"\n");
}

// A device clear ends the message exchange: neither a reply left unread nor
// a query in a message that the clear cut makes the next message a query
// error; the error queue and the standard event status stay clean.
TEST_P(ProductGpib, ADeviceClearLeavesNoQueryErrorBehind)
{
    // With MAV in the service request enable the serial-poll byte shows
    // when a reply is queued.
    ASSERT_TRUE(bus_.write("*SRE 16\n", true));
    Ask("*ESR?"); // clears the power-on bit
    auto replyQueued = [&] {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < until) {
            const int stb = bus_.serial_poll();
            if (stb >= 0 && (stb & 0x10) != 0)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    };
    // Longer than the driver's input ring, without END: the query has been
    // answered and the tester waits for the rest when the clear comes.
    std::string cut = "*ESE?";
    while (cut.size() < 4096)
        cut += ";*ESE 1";
    const struct {
        const char *name;
        std::string bytes;
        bool end;
    } cases[] = {
        {"a reply not read", "*IDN?\n", true},
        {"a query in a message still coming", cut + ";", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(bus_.write(c.bytes, c.end));
        ASSERT_TRUE(replyQueued());
        ASSERT_TRUE(bus_.clear());
        EXPECT_EQ(Ask("*ESE 7;*ESE?"), "7\n");
        EXPECT_EQ(Ask(":SYSTem:ERRor?"), "0,\"No error\"\n");
        EXPECT_EQ(Ask("*ESR?"), "0\n");
    }
}

INSTANTIATE_TEST_SUITE_P(ReadModes, ProductGpib, ::testing::ValuesIn(kReadModes),
                         [](const ::testing::TestParamInfo<ReadMode> &info) { return info.param.name; });

} // namespace
