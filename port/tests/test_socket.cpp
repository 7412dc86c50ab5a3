// The descriptor core: a receive takes what is there before it waits, a
// WakeUp ends every wait, and the transfers report what moved.
#include "port/socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using port::NetEvents;
using port::NetResult;
using port::Socket;
using port::WakeUp;

namespace
{

const uint8_t kLoopback[4] = {127, 0, 0, 1};

// A listener, a connected stream and the accepted far end.
struct Link {
    Socket listener;
    Socket near;
    Socket far;
};

void connectLink(Link &l)
{
    ASSERT_TRUE(l.listener.listen("127.0.0.1", 0, 4));
    ASSERT_TRUE(l.near.create(true));
    ASSERT_TRUE(l.near.startConnect(kLoopback, l.listener.localPort()));
    ASSERT_EQ(l.listener.accept(l.far, 2000), NetResult::Ok);
    ASSERT_EQ(l.near.waitConnect(2000), NetResult::Ok);
}

void sendText(Socket &s, const std::string &text)
{
    std::size_t sent = 0;
    ASSERT_EQ(s.sendAll(reinterpret_cast<const uint8_t *>(text.data()), text.size(), 1000, sent),
              NetResult::Ok);
    ASSERT_EQ(sent, text.size());
}

void waitUntilReadable(Socket &s)
{
    ASSERT_EQ(s.wait(false, 2000), NetResult::Ok);
}

} // namespace

TEST(Socket, ReceiveTakesWhatIsThereBeforeLookingAtTheWakeUp)
{
    Link l;
    connectLink(l);
    WakeUp wake;
    ASSERT_TRUE(wake.valid());
    wake.signal();

    // Bytes already queued are taken by the first attempt, even though
    // the wake-up would end any wait at once.
    sendText(l.far, "abc");
    waitUntilReadable(l.near);
    uint8_t buf[8];
    std::size_t got = 0;
    EXPECT_EQ(l.near.receiveSome(buf, sizeof buf, -1, got, &wake), NetResult::Ok);
    EXPECT_EQ(got, 3u);

    // With nothing there the wait ends with ShutDown, without a time-out;
    // so does an accept.
    EXPECT_EQ(l.near.receiveSome(buf, sizeof buf, -1, got, &wake), NetResult::ShutDown);
    EXPECT_EQ(got, 0u);
    Socket none;
    EXPECT_EQ(l.listener.accept(none, -1, &wake), NetResult::ShutDown);
    EXPECT_FALSE(none.isOpen());
}

TEST(Socket, WakeUpFromAnotherThreadEndsABlockedReceive)
{
    Link l;
    connectLink(l);
    WakeUp wake;
    NetResult r = NetResult::Ok;
    std::thread reader([&] {
        uint8_t b;
        std::size_t got = 0;
        r = l.near.receiveSome(&b, 1, -1, got, &wake);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    wake.signal();
    reader.join();
    EXPECT_EQ(r, NetResult::ShutDown);
}

TEST(Socket, TransfersReportTheCountOnEveryOutcome)
{
    Link l;
    connectLink(l);
    uint8_t buf[16];
    std::size_t got = 99;

    // Nothing there: one try, one wait, a time-out and nothing moved.
    EXPECT_EQ(l.near.receiveAll(buf, sizeof buf, 20, got), NetResult::Timeout);
    EXPECT_EQ(got, 0u);

    // 10 of 16 bytes, then silence.
    sendText(l.far, "0123456789");
    EXPECT_EQ(l.near.receiveAll(buf, sizeof buf, 100, got), NetResult::Timeout);
    EXPECT_EQ(got, 10u);

    // 5 of 16, then the peer closes: the data is read before the close.
    sendText(l.far, "abcde");
    l.far.close();
    EXPECT_EQ(l.near.receiveAll(buf, sizeof buf, 2000, got), NetResult::Closed);
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 5), "abcde");

    // No socket: an error, nothing moved.
    l.near.close();
    got = 99;
    EXPECT_EQ(l.near.receiveSome(buf, sizeof buf, 10, got), NetResult::Error);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(l.near.sendAll(buf, sizeof buf, 10, got), NetResult::Error);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(l.near.wait(false, 10), NetResult::Error);
}

TEST(Socket, SendAllWaitsForRoomAndKeepsEveryByte)
{
    Link l;
    connectLink(l);
    // More than the socket buffers take at once: the sender must wait for
    // the reader several times.
    std::vector<uint8_t> big(4 * 1024 * 1024);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 13 + (i >> 16));
    std::vector<uint8_t> got(big.size());
    std::thread reader([&] {
        std::size_t n = 0;
        EXPECT_EQ(l.far.receiveAll(got.data(), got.size(), 5000, n), NetResult::Ok);
        EXPECT_EQ(n, got.size());
    });
    std::size_t sent = 0;
    EXPECT_EQ(l.near.sendAll(big.data(), big.size(), 5000, sent), NetResult::Ok);
    reader.join();
    EXPECT_EQ(sent, big.size());
    EXPECT_EQ(got, big);
}

TEST(Socket, CreateAndListenRefusals)
{
    Socket s;
    ASSERT_TRUE(s.create(false));
    // A second create keeps the socket it has.
    EXPECT_FALSE(s.create(false));
    EXPECT_TRUE(s.isOpen());

    std::string error;
    Socket bad;
    EXPECT_FALSE(bad.listen("300.1.2.3", 0, 4, &error));
    EXPECT_EQ(error, "not an IPv4 address: 300.1.2.3");
    EXPECT_FALSE(bad.isOpen());

    Socket first;
    ASSERT_TRUE(first.listen("127.0.0.1", 0, 4));
    Socket second;
    EXPECT_FALSE(second.listen("127.0.0.1", first.localPort(), 4, &error));
    EXPECT_EQ(error.rfind("bind: ", 0), 0u) << error;
    EXPECT_EQ(second.localPort(), 0);

    uint8_t a[4] = {};
    EXPECT_TRUE(port::parseIpv4("169.254.1.7", a));
    EXPECT_EQ(std::vector<uint8_t>(a, a + 4), (std::vector<uint8_t>{169, 254, 1, 7}));
    EXPECT_FALSE(port::parseIpv4("169.254.1", a));
}
