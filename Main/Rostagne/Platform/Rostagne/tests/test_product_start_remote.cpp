// The product as ./run.sh starts it (ProductRun.h), met by a controller from
// the first moment its remote port listens: what the controller gets then is
// what it gets once the start-up is over. And the no-frame error lane sets
// a controller sends, taken as the lanes in use allow.
#include "ProductRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using namespace producttest;

namespace
{

class ProductStartRemote : public ProductCase
{
};

// The controller connects the moment the port listens (tried every few
// milliseconds from the main program's start) and selects channels at
// once: each selection holds, and the commands after it reach the channel
// selected, with nothing queued as an error. The replies may wait for the
// start-up; they must not differ from the later ones.
TEST_F(ProductStartRemote, AControllerAtTheFirstMomentGetsWhatItGetsLater)
{
    ASSERT_NO_FATAL_FAILURE(run_.Prepare());
    ASSERT_NO_FATAL_FAILURE(run_.Start(ProductRun::StartUp::NotAwaited));
    std::unique_ptr<port::TcpClient> first;
    const auto until = std::chrono::steady_clock::now() + 90s;
    while (std::chrono::steady_clock::now() < until && run_.Rostagne().state() != QProcess::NotRunning) {
        auto client = std::make_unique<port::TcpClient>();
        if (client->connect("127.0.0.1", run_.RemotePort(), 200) == port::NetResult::Ok) {
            first = std::move(client);
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(first != nullptr) << "the remote port never listened";
    first.reset();
    // The port listens now; the replies may wait for the start-up (at most
    // 60 s a line).
    Controller c(run_.RemotePort(), 60000);
    ASSERT_TRUE(c.open());
    struct Step {
        std::string message;
        std::string reply;
    };
    const Step steps[] = {
        {":UENT:ID 2;:UENT:ID?", "2"},
        {":SOURce:MAPPing?", "E40G"}, // the 40GbE channel alone
        {":UENT:ID 4;:UENT:ID?", "4"},
        {":SOURce:EALarm:TYPE LOM;:SOURce:EALarm:TYPE?", "OOM"}, // an OTN channel's table
        {":UENT:ID?", "4"},
        {":UENT:ID 6;:SENSe:MAPPing?", "E40G_N"},
        {":UENT:ID 1;:SOURce:MAPPing?", "E100G"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.message);
        EXPECT_EQ(Ask(c, s.message), s.reply);
        ExpectNoError(c, s.message);
    }
}

// The error lane set of a no-frame channel takes at most as many lanes as
// are in use: a longer set is refused whole (-220) and the set stays as it
// was, on the 10-lane selection of slot 5 (also past its 20 lanes) and on
// the 4-lane module of slot 6; a shorter set is taken, its missing lanes
// clear.
TEST_F(ProductStartRemote, NoFrameErrorLaneSetsLongerThanTheLanesInUseAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(run_.Prepare());
    ASSERT_NO_FATAL_FAILURE(run_.Start());
    Controller c(run_.RemotePort(), 15000);
    ASSERT_TRUE(c.open());
    struct Case {
        const char *slot;
        std::string command;
        std::string error; // the queue after it
        std::string lanes; // the query after it
    };
    const std::string kTen = "#B0100000001";
    const std::string kFour = "#B0110";
    const Case cases[] = {
        {"5", ":SOURce:EALarm:LANE " + kTen, "0,\"No error\"", kTen},
        {"5", ":SOURce:EALarm:LANE #B10000000001", "-220,\"Parameter error\"", kTen},
        {"5", ":SOURce:EALarm:LANE #B" + std::string(70, '1'), "-220,\"Parameter error\"", kTen},
        {"5", ":SOURce:EALarm:LANE #B001", "0,\"No error\"", "#B0010000000"},
        {"6", ":SOURce:EALarm:LANE " + kFour, "0,\"No error\"", kFour},
        {"6", ":SOURce:EALarm:LANE #B11111", "-220,\"Parameter error\"", kFour},
        {"6", ":SOURce:EALarm:LANE #b1", "0,\"No error\"", "#B1000"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string("slot ") + k.slot + ": " + k.command);
        EXPECT_EQ(Ask(c, std::string(":UENT:ID ") + k.slot + ";:UENT:ID?"), k.slot);
        c.send(k.command + "\n");
        EXPECT_EQ(Ask(c, ":SYSTem:ERRor?"), k.error);
        EXPECT_EQ(Ask(c, ":SOURce:EALarm:LANE?"), k.lanes);
        ExpectNoError(c, ":SOURce:EALarm:LANE?");
    }
}

} // namespace
