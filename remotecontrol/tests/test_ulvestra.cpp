// The Ethernet driver through its exports, with a real client on 127.0.0.1
// (the test environment makes the driver listen there) and an ephemeral port.
#include "Ulvestra.h"

#include "port/message.h"
#include "port/tcp_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr UINT kAcceptMsg = 0x0500;
constexpr UINT kCloseMsg = 0x0501;

class Driver : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(net_wport(0), 0);
        ASSERT_EQ(net_open(), 0);
        short p = 0;
        net_rport(&p);
        port_ = std::uint16_t(p);
        ASSERT_NE(port_, 0);
        block_ = std::make_unique<RMTTRANSDATA>();
    }
    void TearDown() override { EXPECT_EQ(net_close(), 0); }

    std::unique_ptr<port::TcpClient> connect()
    {
        auto c = std::make_unique<port::TcpClient>();
        EXPECT_EQ(c->connect("127.0.0.1", port_, 2000), port::NetResult::Ok);
        return c;
    }
    static void send(port::TcpClient &c, const std::string &s)
    {
        ASSERT_EQ(c.sendAll(reinterpret_cast<const std::uint8_t *>(s.data()), s.size(), 2000),
                  port::NetResult::Ok);
    }
    static std::string receive(port::TcpClient &c, std::size_t n)
    {
        std::string s(n, '\0');
        EXPECT_EQ(c.receiveExact(reinterpret_cast<std::uint8_t *>(s.data()), n, 2000), port::NetResult::Ok);
        return s;
    }
    // One gets: the buffer up to and including its NUL.
    std::string gets(int size = 256)
    {
        std::vector<char> buf(std::size_t(size) + 1, '\x7f');
        intptr_t r = net_gets(buf.data(), size, block_.get());
        EXPECT_EQ(r, reinterpret_cast<intptr_t>(buf.data()));
        EXPECT_EQ(buf[std::size_t(size)], '\x7f') << "written past the buffer";
        std::size_t n = ::strnlen(buf.data(), std::size_t(size));
        return std::string(buf.data(), n) + '\0';
    }

    std::uint16_t port_ = 0;
    std::unique_ptr<RMTTRANSDATA> block_;
};

std::string z(const char *s)
{
    return std::string(s) + '\0';
}

// Waits for the next message for the given window, serving the queue.
UINT next_notice(HWND window, int timeout_ms = 3000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        MSG m;
        if (port::PeekMessage(&m, window, 0, 0, port::PM_REMOVE))
            return m.message;
        port::WaitMessageTimeout(20);
    }
    return 0;
}

} // namespace

TEST_F(Driver, SplitsUnitsQuotesAndBlocks)
{
    auto c = connect();
    send(*c, "*ESE 32;*ESE?\nMMEM:NAME \"a;b\";X\n#15ab\nde\n*OPC\n#10;\n");
    EXPECT_EQ(gets(), z("*ESE 32;"));
    EXPECT_EQ(gets(), z("*ESE?\n"));
    EXPECT_EQ(gets(), z("MMEM:NAME \"a;b\";"));
    EXPECT_EQ(gets(), z("X\n"));
    EXPECT_EQ(gets(), z("#15\n"));
    EXPECT_EQ(block_->BlockFlag, 1);
    ASSERT_EQ(block_->BlockLength, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(block_->Data), 5), "ab\nde");
    EXPECT_EQ(gets(), z("*OPC\n")); // the LF after the block is gone
    EXPECT_EQ(block_->BlockFlag, 0);
    EXPECT_EQ(gets(), z("#10;")); // a zero length is no block
    EXPECT_EQ(gets(), z("\n"));

    // Bit 11: the terminator is replaced on input and appended on output.
    net_wmod(0x0800);
    send(*c, "*IDN?\n");
    EXPECT_EQ(gets(), z("*IDN?"));
    EXPECT_EQ(net_puts("32", 100), 3);
    EXPECT_EQ(receive(*c, 3), "32\n");
    net_wterm(1);
    EXPECT_EQ(net_write("\x01\x02", 2, 1), 4);
    EXPECT_EQ(receive(*c, 4), std::string("\x01\x02\r\n"));
    net_wmod(0);
    // Without bit 11 the text goes up to its LF or its NUL.
    EXPECT_EQ(net_puts("1\nrest", 100), 2);
    EXPECT_EQ(receive(*c, 2), "1\n");
}

TEST_F(Driver, CountedReadSkipsTheLfBehindTheBlock)
{
    auto c = connect();
    send(*c, "xyz\r\n*OPC\n");
    char buf[8] = {};
    EXPECT_EQ(net_read(buf, 3, 1), 3);
    EXPECT_EQ(std::string(buf, 3), "xyz");
    EXPECT_EQ(gets(), z("*OPC\n"));
}

TEST_F(Driver, SmallBufferIsNeverOverrun)
{
    auto c = connect();
    send(*c, "ABCDEFGH\n#15abcde\n");
    EXPECT_EQ(gets(4), z("ABC"));
    EXPECT_EQ(gets(8), z("DEFGH\n"));
    // No room for the LF behind the header: the block is dropped.
    EXPECT_EQ(gets(4), z("#15"));
    EXPECT_EQ(block_->BlockFlag, 0);
    EXPECT_EQ(block_->BlockLength, 0u);
    EXPECT_EQ(gets(), z("\n"));
}

TEST_F(Driver, SecondClientOnlyAfterTheFirstLeaves)
{
    HWND window = port::CreateMessageWindow(
        [](HWND h, UINT m, WPARAM w, LPARAM l) { return port::DefWindowProc(h, m, w, l); });
    ASSERT_NE(window, nullptr);
    net_wmk(0x0C);
    net_wai(window, kAcceptMsg, NET_NOTICE_ACCEPT);
    net_wai(window, kCloseMsg, NET_NOTICE_CLOSE);

    auto first = connect();
    EXPECT_EQ(next_notice(window), kAcceptMsg);
    auto second = connect(); // waits in the backlog
    send(*second, "B\n");
    EXPECT_EQ(next_notice(window, 200), 0u);
    send(*first, "A\n");
    EXPECT_EQ(gets(), z("A\n"));

    first->close();
    EXPECT_EQ(next_notice(window), kCloseMsg);
    EXPECT_EQ(next_notice(window), kAcceptMsg);
    EXPECT_EQ(gets(), z("B\n"));
    EXPECT_EQ(net_puts("ok\n", 3), 3);
    EXPECT_EQ(receive(*second, 3), "ok\n");
    port::DestroyWindow(window);
}

TEST_F(Driver, TerminateReleasesBlockedCalls)
{
    auto c = connect();
    char buf[64];
    auto pending = std::async(std::launch::async, [&] { return net_gets(buf, sizeof buf, block_.get()); });
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_EQ(net_ter(0), 0); // bit 0 clear: nothing happens
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    EXPECT_EQ(net_ter(1), 0);
    EXPECT_EQ(pending.get(), -2);

    // The connection stays; the driver reads on.
    send(*c, "*CLS\n");
    EXPECT_EQ(gets(), z("*CLS\n"));

    char block[8];
    auto read = std::async(std::launch::async, [&] { return net_read(block, 8, 1); });
    EXPECT_EQ(read.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    net_ter(1);
    EXPECT_EQ(read.get(), -2);

    // Close releases a waiting gets too.
    auto last = std::async(std::launch::async, [&] { return net_gets(buf, sizeof buf, block_.get()); });
    EXPECT_EQ(last.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_EQ(net_close(), 0);
    EXPECT_EQ(last.get(), -2);
    EXPECT_EQ(net_open(), 0); // for TearDown
}

TEST_F(Driver, BlockCutShortByThePeerEndsTheRead)
{
    auto c = connect();
    send(*c, "DATA #15ab");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    c->close();
    EXPECT_EQ(gets(), z("DATA #15\n"));
    EXPECT_EQ(block_->BlockFlag, 1);
    EXPECT_EQ(block_->BlockLength, 2u);
}

TEST_F(Driver, RefusalsWithoutClientOrOpen)
{
    EXPECT_EQ(net_puts("x\n", 2), -10); // nobody connected
    EXPECT_EQ(net_open(), -10);         // already open
    short mode = -1;
    net_wmod(0xFFFF);
    net_rmod(&mode);
    EXPECT_EQ(std::uint16_t(mode), 0x0800 | 0x0200);
    net_ter(0xF1);
    net_rmod(&mode);
    EXPECT_EQ(mode, 0);
}

TEST_F(Driver, TerminateReleasesAWriteToAStalledReader)
{
    HWND window = port::CreateMessageWindow(
        [](HWND h, UINT m, WPARAM w, LPARAM l) { return port::DefWindowProc(h, m, w, l); });
    net_wmk(0x08);
    net_wai(window, kCloseMsg, NET_NOTICE_CLOSE);
    auto c = connect();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // accepted
    // Far more than the socket buffers hold; the client reads nothing.
    const std::vector<char> data(32u << 20, 'd');
    auto write = std::async(std::launch::async, [&] { return net_write(data.data(), int(data.size()), 1); });
    EXPECT_EQ(write.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);

    auto ter = std::async(std::launch::async, [] { return net_ter(1); });
    ASSERT_EQ(ter.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_EQ(ter.get(), 0);
    ASSERT_EQ(write.wait_for(std::chrono::seconds(1)), std::future_status::ready);
    EXPECT_EQ(write.get(), -2);

    // The connection stays: no CLOSE, and the driver reads on.
    EXPECT_EQ(next_notice(window, 100), 0u);
    send(*c, "*CLS\n");
    EXPECT_EQ(gets(), z("*CLS\n"));
    port::DestroyWindow(window);
}

TEST_F(Driver, ASecondClientNeverSeesTheFirstClientsBytes)
{
    HWND window = port::CreateMessageWindow(
        [](HWND h, UINT m, WPARAM w, LPARAM l) { return port::DefWindowProc(h, m, w, l); });
    net_wmk(0x0C);
    net_wai(window, kAcceptMsg, NET_NOTICE_ACCEPT);
    net_wai(window, kCloseMsg, NET_NOTICE_CLOSE);
    auto leave_and_come = [&](std::unique_ptr<port::TcpClient> &c) {
        c->close();
        EXPECT_EQ(next_notice(window), kCloseMsg);
        c = connect();
        EXPECT_EQ(next_notice(window), kAcceptMsg);
    };

    // Units left unread in the ring.
    auto c = connect();
    EXPECT_EQ(next_notice(window), kAcceptMsg);
    send(*c, "*ESE 1;*ESE 2;*RST");
    EXPECT_EQ(gets(), z("*ESE 1;"));
    leave_and_come(c);
    send(*c, "*IDN?\n");
    EXPECT_EQ(gets(), z("*IDN?\n"));

    // The skip of the terminator behind a block that the client never sent.
    auto cut = std::async(std::launch::async, [&] { return gets(); });
    send(*c, "DATA #12a");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    leave_and_come(c);
    EXPECT_EQ(cut.get(), z("DATA #12\n")); // the block cut short by the peer
    EXPECT_EQ(block_->BlockLength, 1u);
    send(*c, "\n*OPC\n");
    EXPECT_EQ(gets(), z("\n"));
    EXPECT_EQ(gets(), z("*OPC\n"));

    // A gets waiting in the middle of a unit when its client goes.
    send(*c, "*ESE");
    char buf[64];
    auto pending = std::async(std::launch::async, [&] { return net_gets(buf, sizeof buf, block_.get()); });
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    leave_and_come(c);
    send(*c, "*CLS\n");
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_EQ(pending.get(), reinterpret_cast<intptr_t>(buf));
    EXPECT_STREQ(buf, "*CLS\n");
    port::DestroyWindow(window);
}

TEST_F(Driver, BatchLargerThanTheRingArrivesWhole)
{
    // Units and a block that together pass the ring's end several times.
    std::string stream;
    std::vector<std::string> units;
    for (int i = 0; i < 12000; ++i) {
        units.push_back("*ESE " + std::to_string(i % 256) + (i % 5 == 4 ? "\n" : ";"));
        stream += units.back();
    }
    const std::string data(100000, 'q');
    stream += "DATA #6100000" + data + ";*OPC\n";
    auto c = connect();
    std::thread sender([&] { send(*c, stream); });
    for (const std::string &u : units)
        ASSERT_EQ(gets(), u + '\0');
    EXPECT_EQ(gets(), z("DATA #6100000;"));
    EXPECT_EQ(block_->BlockFlag, 1);
    ASSERT_EQ(block_->BlockLength, 100000u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(block_->Data), 100000), data);
    EXPECT_EQ(gets(), z("*OPC\n"));
    sender.join();
}

TEST_F(Driver, AReplyToAClientThatHasGoneReachesNobody)
{
    HWND window = port::CreateMessageWindow(
        [](HWND h, UINT m, WPARAM w, LPARAM l) { return port::DefWindowProc(h, m, w, l); });
    net_wmk(0x0C);
    net_wai(window, kAcceptMsg, NET_NOTICE_ACCEPT);
    net_wai(window, kCloseMsg, NET_NOTICE_CLOSE);
    auto clients = [] {
        unsigned accepted = 0, read = 0;
        EXPECT_EQ(net_rclient(0, &accepted), 0);
        EXPECT_EQ(net_rclient(1, &read), 0);
        return std::make_pair(accepted, read);
    };
    EXPECT_EQ(net_rclient(2, nullptr), -10);
    EXPECT_EQ(clients().second, 0u); // nothing read since the open

    // A query read from A, answered after A has gone and B has come.
    auto a = connect();
    EXPECT_EQ(next_notice(window), kAcceptMsg);
    const unsigned first = clients().first;
    send(*a, "*IDN?\n");
    EXPECT_EQ(gets(), z("*IDN?\n"));
    EXPECT_EQ(clients(), std::make_pair(first, first));
    a->close();
    EXPECT_EQ(next_notice(window), kCloseMsg);
    auto b = connect();
    EXPECT_EQ(next_notice(window), kAcceptMsg);
    EXPECT_EQ(clients(), std::make_pair(first + 1, first));
    EXPECT_EQ(net_puts("late\n", 5), -10);
    EXPECT_EQ(net_write("late", 4, 1), -10);
    // B is answered once its own query has been read.
    send(*b, "*OPC?\n");
    EXPECT_EQ(gets(), z("*OPC?\n"));
    EXPECT_EQ(clients(), std::make_pair(first + 1, first + 1));
    EXPECT_EQ(net_puts("1\n", 2), 2);
    EXPECT_EQ(receive(*b, 2), "1\n"); // and nothing before it

    // A block cut short when its client goes is that client's: its reply
    // does not reach the next one. The read is under way before the client
    // goes (a client that has gone while no read runs leaves its bytes to
    // nobody, and the next client's session starts without them).
    std::atomic<bool> reading{false};
    auto cut = std::async(std::launch::async, [&] {
        reading = true;
        return gets();
    });
    while (!reading)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    send(*b, "DATA #12a");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    b->close();
    EXPECT_EQ(next_notice(window), kCloseMsg);
    auto c = connect();
    EXPECT_EQ(next_notice(window), kAcceptMsg);
    send(*c, "*OPC?\n");
    EXPECT_EQ(cut.get(), z("DATA #12\n"));
    EXPECT_EQ(clients(), std::make_pair(first + 2, first + 1));
    EXPECT_EQ(net_puts("late\n", 5), -10);
    EXPECT_EQ(gets(), z("*OPC?\n"));
    EXPECT_EQ(net_puts("1\n", 2), 2);
    EXPECT_EQ(receive(*c, 2), "1\n");
    port::DestroyWindow(window);
}

// A unit ends after its block's last counted byte even when nothing comes
// behind it, its header split over several writes or not; the terminator
// that comes later is skipped, and the next unit is read as sent. Each
// unit, block or text (larger than one read: more than the ring holds),
// arrives whole and in order.
TEST_F(Driver, AUnitEndsAfterItsLastCountedByteAndTheNextFollows)
{
    std::string pattern;
    for (int i = 0; i < 100000; ++i)
        pattern += char('a' + i % 23);
    const std::string block5000 = pattern.substr(0, 5000);
    struct Case {
        const char *name;
        std::vector<std::string> sent; // written one by one; nothing follows until the unit is read
        std::string unit;              // the gets' text up to and with its NUL
        std::string data;              // the block's bytes
        std::string later;             // the terminator (when any) and the next unit
    };
    const Case cases[] = {
        {"short block", {"DATA #13abc"}, z("DATA #13\n"), "abc", "\n*OPC\n"},
        {"block of 5,000 bytes", {"DATA #45000" + block5000}, z("DATA #45000\n"), block5000, "\r\n*OPC\n"},
        {"header in pieces",
         {"DATA #", "2", "1", "0abcdefghi", "j"},
         z("DATA #210\n"),
         "abcdefghij",
         ";*OPC\n"},
        {"next unit without terminator", {"DATA #11x"}, z("DATA #11\n"), "x", "*OPC\n"},
        {"text larger than the ring",
         {"TEXT " + pattern + "\n"},
         "TEXT " + pattern + '\n' + '\0',
         "",
         "*OPC\n"},
    };
    auto c = connect();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const int size = 143360;
        std::vector<char> buf(std::size_t(size) + 1, '\x7f');
        auto pending =
            std::async(std::launch::async, [&] { return net_gets(buf.data(), size, block_.get()); });
        std::thread sender([&] {
            for (const std::string &piece : k.sent) {
                send(*c, piece);
                std::this_thread::sleep_for(std::chrono::milliseconds(20)); // apart, in receives of their own
            }
        });
        const bool taken = pending.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        sender.join();
        if (!taken)
            net_ter(1); // releases the gets
        ASSERT_TRUE(taken) << "the unit was not taken";
        EXPECT_EQ(pending.get(), reinterpret_cast<intptr_t>(buf.data()));
        EXPECT_EQ(std::string(buf.data(), k.unit.size()), k.unit);
        EXPECT_EQ(block_->GetsLength, k.unit.size() - 1);
        EXPECT_EQ(block_->BlockFlag, k.data.empty() ? 0 : 1);
        ASSERT_EQ(block_->BlockLength, k.data.size());
        EXPECT_EQ(std::string(reinterpret_cast<char *>(block_->Data), k.data.size()), k.data);
        send(*c, k.later);
        EXPECT_EQ(gets(), z("*OPC\n"));
    }
}
