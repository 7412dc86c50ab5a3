/*
 * Tests the TCP client and acceptor over real loopback sockets. Most tests build a connected pair,
 * then use one end to send, stall or close and check which result the other end reports. Waits
 * carry a millisecond limit, so a fault shows as a Timeout result and not as a hang.
 */
#include "port/tcp_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using port::NetResult;
using port::TcpAcceptor;
using port::TcpClient;

namespace
{

struct Pair {
    TcpAcceptor acceptor;
    TcpClient client;
    TcpClient server;
};

void connectPair(Pair &p)
{
    // Port 0 lets the system pick a free one, so parallel runs do not collide.
    ASSERT_TRUE(p.acceptor.listen("127.0.0.1", 0));
    ASSERT_NE(p.acceptor.port(), 0);
    // Connecting before accepting works on one thread because the system completes the handshake
    // for a listening socket.
    ASSERT_EQ(p.client.connect("127.0.0.1", p.acceptor.port(), 2000), NetResult::Ok);
    ASSERT_EQ(p.acceptor.accept(p.server, 2000), NetResult::Ok);
}

} // namespace

TEST(TcpClient, ExactReceiveGathersSplitSends)
{
    Pair p;
    connectPair(p);
    std::vector<uint8_t> big(200000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7);
    // Sent from a second thread because 200000 bytes may not fit the socket buffers; sendAll would
    // then wait for a reader.
    std::thread writer([&] { EXPECT_EQ(p.server.sendAll(big.data(), big.size(), 2000), NetResult::Ok); });
    std::vector<uint8_t> got(big.size());
    EXPECT_EQ(p.client.receiveExact(got.data(), got.size(), 2000), NetResult::Ok);
    writer.join();
    EXPECT_EQ(got, big);
}

TEST(TcpClient, ReceiveReportsTimeoutThenPeerClose)
{
    Pair p;
    connectPair(p);
    uint8_t buf[4];
    EXPECT_EQ(p.client.receiveExact(buf, 4, 50), NetResult::Timeout);
    const uint8_t two[2] = {1, 2};
    ASSERT_EQ(p.server.sendAll(two, 2, 1000), NetResult::Ok);
    p.server.close();
    // Two bytes arrive, then the close: a short message is a peer close.
    EXPECT_EQ(p.client.receiveExact(buf, 4, 1000), NetResult::Closed);
}

TEST(TcpClient, SendToClosedPeerFailsWithoutSignal)
{
    Pair p;
    connectPair(p);
    p.server.close();
    std::vector<uint8_t> data(65536, 0x55);
    NetResult r = NetResult::Ok;
    // The first sends may still succeed, as the system buffers them before the peer's reset
    // arrives.
    for (int i = 0; i < 50 && r == NetResult::Ok; ++i)
        r = p.client.sendAll(data.data(), data.size(), 200);
    EXPECT_TRUE(r == NetResult::Closed || r == NetResult::Error) << port::toString(r);
}

TEST(TcpClient, ConnectFailuresAndClosedUse)
{
    TcpAcceptor a;
    ASSERT_TRUE(a.listen("127.0.0.1", 0));
    uint16_t freePort = a.port();
    // Closing the acceptor leaves a port number that was just free, so connecting is refused.
    a.close();
    TcpClient c;
    EXPECT_EQ(c.connect("127.0.0.1", freePort, 1000), NetResult::Refused);
    EXPECT_FALSE(c.isOpen());
    EXPECT_EQ(c.connect("not-an-address", 80, 1000), NetResult::Refused);
    uint8_t b = 0;
    EXPECT_EQ(c.sendAll(&b, 1, 10), NetResult::Error);
    EXPECT_EQ(c.receiveExact(&b, 1, 10), NetResult::Error);
}

TEST(TcpAcceptor, AcceptTimesOutWithoutClient)
{
    TcpAcceptor a;
    ASSERT_TRUE(a.listen("127.0.0.1", 0));
    TcpClient c;
    EXPECT_EQ(a.accept(c, 20), NetResult::Timeout);
    EXPECT_FALSE(c.isOpen());
}

TEST(LocalAddresses, IncludeLoopback)
{
    auto list = port::localIpv4Addresses();
    EXPECT_NE(std::find(list.begin(), list.end(), "127.0.0.1"), list.end());
}
