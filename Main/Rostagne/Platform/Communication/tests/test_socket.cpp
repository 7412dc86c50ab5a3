// The socket layer on loopback, against a plain peer, and the ping object
// with a pinger that tests control.
#include "transport/CQvCmICMP.h"
#include "transport/CQvCmSocket.h"

#include "port/tcp_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

const uint8_t kLoopback[4] = {127, 0, 0, 1};

// A connected pair: the socket under test and the peer's end.
class SocketPair : public ::testing::Test
{
  protected:
    // Port 0 lets the system pick a free port, which acceptor.port() then tells. StartConnect does
    // not wait for the connection, so one thread can start it, accept the peer's end and only then
    // wait for completion.
    void SetUp() override
    {
        ASSERT_TRUE(acceptor.listen("127.0.0.1", 0));
        ASSERT_EQ(socket.Create(), 1);
        ASSERT_EQ(socket.StartConnect(kLoopback, acceptor.port()), 1);
        ASSERT_EQ(acceptor.accept(peer, 2000), port::NetResult::Ok);
        ASSERT_EQ(socket.WaitConnect(2000), 1);
    }

    port::TcpAcceptor acceptor;
    port::TcpClient peer;
    CQvCmSocket socket;
};

TEST_F(SocketPair, MovesWholeBuffersBothWays)
{
    std::vector<uint8_t> big(256 * 1024);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> atPeer(big.size());
    // The peer must read while SendAll runs: 256 KiB may exceed what the system buffers, and
    // without a reader the send would then wait until its time-out.
    std::thread reader(
        [&] { EXPECT_EQ(peer.receiveExact(atPeer.data(), atPeer.size(), 5000), port::NetResult::Ok); });
    std::size_t sent = 0;
    EXPECT_EQ(socket.SendAll(big.data(), big.size(), 5000, sent), 0);
    // Joined before atPeer is compared, since the reader thread writes into it until then.
    reader.join();
    EXPECT_EQ(sent, big.size());
    EXPECT_EQ(atPeer, big);

    ASSERT_EQ(peer.sendAll(big.data(), 1000, 1000), port::NetResult::Ok);
    std::vector<uint8_t> got(1000);
    std::size_t received = 0;
    EXPECT_EQ(socket.ReceiveAll(got.data(), got.size(), 2000, received), 0);
    EXPECT_EQ(received, 1000u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), big.begin()));
}

TEST_F(SocketPair, PartialDataThenSilenceTimesOutWithTheCount)
{
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(peer.sendAll(ten, sizeof ten, 1000), port::NetResult::Ok);
    uint8_t buf[16];
    std::size_t received = 0;
    // Sixteen bytes are asked for and ten come. The call ends with the time-out code, but the ten
    // are in the buffer and counted, so the caller can tell a partial frame from silence.
    EXPECT_EQ(socket.ReceiveAll(buf, sizeof buf, 100, received), 1206);
    EXPECT_EQ(received, 10u);
    EXPECT_EQ(buf[9], 10);

    // A 1 ms look on an idle socket is a time-out too (looking for surplus bytes).
    EXPECT_EQ(socket.ReceiveAll(buf, 1, 1, received), 1206);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(socket.IsOpen(), 1);
}

TEST_F(SocketPair, PeerCloseMidFrameIsClosedWithTheCount)
{
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(peer.sendAll(five, sizeof five, 1000), port::NetResult::Ok);
    peer.close();
    uint8_t buf[16];
    std::size_t received = 0;
    // The bytes that arrived before the close are still delivered; 1207 comes only when the next
    // read finds the end of the stream.
    EXPECT_EQ(socket.ReceiveAll(buf, sizeof buf, 2000, received), 1207);
    EXPECT_EQ(received, 5u);

    // Sending into a closed connection ends with closed too, never a signal.
    std::vector<uint8_t> data(64 * 1024, 0x55);
    std::size_t sent = 0;
    int r = 0;
    // The first sends after the peer's close can succeed, because the system only buffers them. An
    // error shows once the peer's reset has arrived, so the loop sends up to 50 times and stops at
    // the first failure.
    for (int i = 0; i < 50 && r == 0; ++i)
        r = socket.SendAll(data.data(), data.size(), 1000, sent);
    EXPECT_TRUE(r == 1207 || r == 1205) << r;
}

TEST(CmSocket, WithoutASocketNothingMoves)
{
    CQvCmSocket socket;
    uint8_t buf[4] = {};
    // The value 99 shows that the count is set to 0 even when the call is refused.
    std::size_t n = 99;
    EXPECT_EQ(socket.SendAll(buf, sizeof buf, 10, n), 1210);
    EXPECT_EQ(n, 0u);
    n = 99;
    EXPECT_EQ(socket.ReceiveAll(buf, sizeof buf, 10, n), 1210);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(socket.IsOpen(), 0);
    EXPECT_EQ(socket.StartConnect(kLoopback, 1), 0);
    EXPECT_EQ(socket.WaitConnect(10), 0);

    // A second Create keeps the socket it has.
    ASSERT_EQ(socket.Create(), 1);
    EXPECT_EQ(socket.Create(), 0);
    EXPECT_EQ(socket.IsOpen(), 1);
    socket.Close();
    EXPECT_EQ(socket.IsOpen(), 0);
    EXPECT_EQ(socket.SendAll(buf, sizeof buf, 10, n), 1210);
}

TEST(CmSocket, ConnectToAClosedPortFails)
{
    // Listening on port 0 and closing again at the end of the block yields a port number on which
    // nobody listens.
    uint16_t freePort = 0;
    {
        port::TcpAcceptor a;
        ASSERT_TRUE(a.listen("127.0.0.1", 0));
        freePort = a.port();
    }
    CQvCmSocket socket;
    ASSERT_EQ(socket.Create(), 1);
    // The refusal may show at once in StartConnect or only in WaitConnect; both are accepted.
    if (socket.StartConnect(kLoopback, freePort) == 1) {
        EXPECT_EQ(socket.WaitConnect(1000), 0);
    }
}

// Stands in for the system's pinger with a fixed answer. Its counters are atomic because echo runs
// on a background thread while the test reads them.
class ScriptedPinger : public port::Pinger
{
  public:
    explicit ScriptedPinger(bool answer, int delayMs = 0) : answer_(answer), delayMs_(delayMs) {}
    bool echo(const uint8_t address[4], int timeoutMs) override
    {
        ++calls;
        lastAddress = address[0] << 24 | address[1] << 16 | address[2] << 8 | address[3];
        // An answering pinger takes its full delay; a silent one gives up at the time-out if that
        // is sooner, so a delay of 80 with a time-out of 50 sleeps 50 ms.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(answer_ ? delayMs_ : std::min(delayMs_, timeoutMs)));
        return answer_;
    }
    std::atomic<int> calls{0};
    std::atomic<uint32_t> lastAddress{0};

  private:
    bool answer_;
    int delayMs_;
};

TEST(CmIcmp, ReplyAndTimeOutThroughAReplaceablePinger)
{
    auto answering = std::make_shared<ScriptedPinger>(true);
    CQvCmICMP::SetPinger(answering);
    CQvCmICMP ping;
    EXPECT_EQ(ping.SendPing(kLoopback, 100), 0) << "no reply event yet";
    EXPECT_EQ(ping.CreateReplyEvent(), 1);
    EXPECT_EQ(ping.CreateReplyEvent(), 0);
    ASSERT_EQ(ping.SendPing(kLoopback, 100), 1);
    EXPECT_EQ(ping.WaitPingReply(), 1);
    EXPECT_EQ(answering->lastAddress.load(), 0x7F000001u);

    // The silent pinger keeps its echo under way for about 50 ms, long enough for the second
    // SendPing to meet it. The call count of 1 confirms that the refused one never reached the
    // pinger.
    auto silent = std::make_shared<ScriptedPinger>(false, 80);
    CQvCmICMP::SetPinger(silent);
    ASSERT_EQ(ping.SendPing(kLoopback, 50), 1);
    // A second echo while the first is under way is refused and sends nothing.
    EXPECT_EQ(ping.SendPing(kLoopback, 50), 0);
    EXPECT_EQ(ping.WaitPingReply(), 0);
    EXPECT_EQ(silent->calls.load(), 1);
    // Takes the test's pinger out of the process-wide slot, which also keeps it from later tests.
    CQvCmICMP::SetPinger(nullptr);
    EXPECT_EQ(ping.SendPing(kLoopback, 50), 0) << "no pinger";
}

TEST(CmIcmp, SystemPingerOnLoopbackWhenTheSystemAllowsIt)
{
    auto pinger = port::systemPinger();
    if (!pinger)
        GTEST_SKIP() << "ICMP sockets are not allowed here";
    EXPECT_TRUE(pinger->echo(kLoopback, 1000));
}

} // namespace
