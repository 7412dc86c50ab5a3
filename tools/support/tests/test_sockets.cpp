// The support programs' socket classes against real loopback peers.
#include "support/Sockets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;
using support::ClientSocket;
using support::ServerSocket;

constexpr std::array<uint8_t, 4> kLoopback = {127, 0, 0, 1};

std::size_t OpenDescriptors()
{
    std::size_t n = 0;
    for (const auto &e : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

long MsSince(Clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A peer on an ephemeral port that accepts one client.
struct Peer {
    port::Socket listener;
    port::Socket client;
    uint16_t port = 0;

    Peer()
    {
        EXPECT_TRUE(listener.listen("127.0.0.1", 0, 4));
        port = listener.localPort();
    }
    bool Accept() { return listener.accept(client, 2000) == port::NetResult::Ok; }
    void Send(const std::vector<uint8_t> &bytes)
    {
        std::size_t sent = 0;
        ASSERT_EQ(client.sendAll(bytes.data(), bytes.size(), 1000, sent), port::NetResult::Ok);
    }
};

// A port where nothing listens: one bound and let go again.
uint16_t ClosedPort()
{
    port::Socket s;
    EXPECT_TRUE(s.listen("127.0.0.1", 0, 1));
    const uint16_t p = s.localPort();
    s.close();
    return p;
}

} // namespace

TEST(Sockets, ResultsOfTheBlockingOperations)
{
    // A connect where nothing listens: refused (4) or timed out (2), closed.
    {
        ClientSocket c;
        ASSERT_EQ(c.SetAddress(kLoopback, ClosedPort()), 0);
        const int r = c.Connect(500);
        EXPECT_TRUE(r == support::kSocketError || r == support::kSocketTimeout) << r;
        EXPECT_FALSE(c.IsConnected());
        uint8_t b[1];
        std::size_t n = 7;
        EXPECT_EQ(c.ReceiveSome(b, 1, 10, &n), support::kSocketError);
        EXPECT_EQ(n, 0u);
    }
    // ReceiveAll of 6 while the peer sends 3 and closes: 1 with 3 received.
    {
        Peer peer;
        ClientSocket c;
        ASSERT_EQ(c.SetAddress(kLoopback, peer.port), 0);
        ASSERT_EQ(c.Connect(1000), 0);
        ASSERT_TRUE(peer.Accept());
        peer.Send({1, 2, 3});
        peer.client.close();
        uint8_t b[6] = {};
        std::size_t n = 0;
        EXPECT_EQ(c.ReceiveAll(b, 6, 1000, &n), support::kSocketClosed);
        EXPECT_EQ(n, 3u);
        EXPECT_EQ(b[2], 3);
    }
    // A silent peer: 2 after the time-out; the bytes sent arrive whole.
    {
        Peer peer;
        ClientSocket c;
        ASSERT_EQ(c.SetAddress(kLoopback, peer.port), 0);
        ASSERT_EQ(c.Connect(1000), 0);
        ASSERT_TRUE(peer.Accept());
        uint8_t b[4];
        std::size_t n = 9;
        const auto start = Clock::now();
        EXPECT_EQ(c.ReceiveAll(b, 4, 100, &n), support::kSocketTimeout);
        EXPECT_GE(MsSince(start), 90);
        EXPECT_EQ(n, 0u);
        const uint8_t out[3] = {7, 8, 9};
        EXPECT_EQ(c.SendAll(out, 3, 1000, &n), 0);
        EXPECT_EQ(n, 3u);
        uint8_t in[3] = {};
        std::size_t got = 0;
        ASSERT_EQ(peer.client.receiveAll(in, 3, 1000, got), port::NetResult::Ok);
        EXPECT_EQ(in[2], 9);
        // No buffer: 4; nothing to move: 0.
        EXPECT_EQ(c.SendAll(nullptr, 3, 100, &n), support::kSocketError);
        EXPECT_EQ(c.ReceiveAll(b, 0, 100, &n), support::kSocketOk);
    }
    // Without the setter there is no wake-up: 3.
    {
        ClientSocket c;
        EXPECT_EQ(c.Connect(100), support::kSocketEventError);
        ServerSocket s;
        EXPECT_EQ(s.ListenAccept(), support::kSocketEventError);
    }
}

TEST(Sockets, CloseFromAnotherThreadWakesEveryWaiterAtOnce)
{
    Peer peer;
    ClientSocket c;
    ASSERT_EQ(c.SetAddress(kLoopback, peer.port), 0);
    ASSERT_EQ(c.Connect(1000), 0);
    ASSERT_TRUE(peer.Accept());

    // One thread waits to receive, another is stuck sending to a peer that
    // does not read; a third closes.
    auto receiving = std::async(std::launch::async, [&c] {
        uint8_t b[16];
        std::size_t n = 0;
        return c.ReceiveSome(b, sizeof b, 10000, &n);
    });
    std::atomic<bool> full{false};
    auto sending = std::async(std::launch::async, [&c, &full] {
        // Fill the buffers until a send times out, then block in one more.
        std::vector<uint8_t> block(1 << 20, 0x5A);
        std::size_t n = 0;
        while (c.SendAll(block.data(), block.size(), 50, &n) == support::kSocketOk) {
        }
        full = true;
        return c.SendAll(block.data(), block.size(), 10000, &n);
    });
    for (int i = 0; i < 250 && !full; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(full);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::size_t held = OpenDescriptors();
    const auto start = Clock::now();
    c.Close();
    EXPECT_EQ(receiving.get(), support::kSocketClosed);
    EXPECT_EQ(sending.get(), support::kSocketClosed);
    EXPECT_LT(MsSince(start), 1000);
    EXPECT_FALSE(c.IsConnected());
    // Once no call holds it, the descriptor is gone.
    EXPECT_EQ(OpenDescriptors(), held - 1);
}

TEST(Sockets, ReleaseAfterAConnectLeavesNoDescriptorOpen)
{
    Peer peer;
    const std::size_t before = OpenDescriptors();
    {
        ClientSocket c;
        ASSERT_EQ(c.SetAddress(kLoopback, peer.port), 0);
        ASSERT_EQ(c.Connect(1000), 0);
        ASSERT_TRUE(peer.Accept());
        EXPECT_GT(OpenDescriptors(), before + 1); // the socket, its wake-up and the peer's side
        peer.client.close();
        c.Release();
        EXPECT_EQ(OpenDescriptors(), before);
        // Released: the setter is needed again.
        EXPECT_EQ(c.Connect(100), support::kSocketEventError);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(Sockets, ServerHoldsOnePeerAndCloseReleasesTheAccept)
{
    const uint16_t p = ClosedPort();
    ServerSocket s;
    ASSERT_EQ(s.SetPort(p, "127.0.0.1"), 0);

    // A Close while accepting ends the accept with 1 at once.
    auto waiting = std::async(std::launch::async, [&s] { return s.ListenAccept(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const auto start = Clock::now();
    s.Close();
    EXPECT_EQ(waiting.get(), support::kSocketClosed);
    EXPECT_LT(MsSince(start), 1000);

    auto accepted = std::async(std::launch::async, [&s] { return s.ListenAccept(); });
    ClientSocket first, second;
    ASSERT_EQ(first.SetAddress(kLoopback, p), 0);
    ASSERT_EQ(second.SetAddress(kLoopback, p), 0);
    int r = -1;
    for (int i = 0; i < 50 && r != 0; ++i) {
        r = first.Connect(500);
        if (r != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(r, 0);
    ASSERT_EQ(accepted.get(), 0);
    EXPECT_EQ(s.PeerAddress(), kLoopback);
    // The listener went with the connection: a second peer is refused.
    EXPECT_EQ(second.Connect(500), support::kSocketError);

    const uint8_t hello[5] = {'h', 'e', 'l', 'l', 'o'};
    std::size_t n = 0;
    ASSERT_EQ(first.SendAll(hello, 5, 1000, &n), 0);
    uint8_t in[15000];
    ASSERT_EQ(s.ReceiveSome(in, sizeof in, 1000, &n), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(in), n), "hello");
    first.Close();
    EXPECT_EQ(s.ReceiveSome(in, sizeof in, 1000, &n), support::kSocketClosed);
}
