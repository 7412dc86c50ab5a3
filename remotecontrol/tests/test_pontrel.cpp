// The I/O layer over the Ethernet driver, with a real client on 127.0.0.1.
#include "Pontrel.h"
#include "Ulvestra.h"

#include "port/message.h"
#include "port/tcp_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Every request in these tests carries this message id. next() and the drain loops filter on it,
// so other messages to a window stay in its queue.
constexpr UINT kDone = 1056;

// A completion as the window receives it: code tells the kind of request, result how it ended. The
// result is the buffer's address for a filled gets, the byte count for a write and -2 for a
// request ended early. The all-zero default stands for nothing having arrived.
struct Completion {
    WPARAM code = 0;
    LPARAM result = 0;
    bool operator==(const Completion &o) const { return code == o.code && result == o.result; }
};

std::ostream &operator<<(std::ostream &os, const Completion &c)
{
    return os << "{code " << c.code << ", result " << c.result << "}";
}

class IoLayer : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The procedure only passes messages on, because the tests take completions straight from
        // the queue and never dispatch them.
        window_ = port::CreateMessageWindow(
            [](HWND h, UINT m, WPARAM w, LPARAM l) { return port::DefWindowProc(h, m, w, l); });
        ASSERT_NE(window_, nullptr);
        // Port 0 lets the system pick a free port, so a port in use elsewhere cannot break a test.
        // The chosen one is known only once the device is open.
        net_wport(0);
        block_ = std::make_unique<RMTTRANSDATA>();
    }
    void TearDown() override { port::DestroyWindow(window_); }

    int open_ethernet()
    {
        int h = wfopen(IO_DEVICE_ETHERNET);
        short p = 0;
        net_rport(&p);
        // The port comes back in a signed short, so one above 32767 reads as negative. The cast
        // restores it: -15536 becomes 50000.
        port_ = std::uint16_t(p);
        return h;
    }
    // Needs open_ethernet() first, which fills port_. A failed connect is recorded by the EXPECT,
    // but the client is returned all the same.
    std::unique_ptr<port::TcpClient> connect()
    {
        auto c = std::make_unique<port::TcpClient>();
        EXPECT_EQ(c->connect("127.0.0.1", port_, 2000), port::NetResult::Ok);
        return c;
    }
    // Takes the oldest completion off the window's queue, sleeping at most 10 ms between looks. On
    // timeout it returns Completion{}, so a short timeout compared with Completion{} shows that a
    // request is still pending.
    Completion next(int timeout_ms = 3000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end) {
            MSG m;
            if (port::PeekMessage(&m, window_, kDone, kDone, port::PM_REMOVE))
                return {m.wParam, m.lParam};
            port::WaitMessageTimeout(10);
        }
        return {};
    }

    HWND window_ = nullptr;
    std::uint16_t port_ = 0;
    std::unique_ptr<RMTTRANSDATA> block_;
    // The address of this buffer is the result of a successful gets, so it has to outlive each
    // request. As a fixture member it does.
    char buffer_[256] = {};
};

} // namespace

TEST_F(IoLayer, RefusesWithoutDeviceAndWhilePending)
{
    short s = 0;
    // With no device open, each call is refused at once with -10 and posts no completion.
    EXPECT_EQ(wfgets(window_, kDone, buffer_, sizeof buffer_, block_.get()), -10);
    EXPECT_EQ(wfputs(window_, kDone, "x"), -10);
    EXPECT_EQ(wter_io(window_, kDone, 1), -10);
    EXPECT_EQ(io_rtc(&s), -10);
    EXPECT_EQ(io_wtm(0), -10);
    EXPECT_EQ(wioctl(0, nullptr), -10);
    EXPECT_EQ(write_accept_flag(1), -10);
    EXPECT_EQ(wfclose(0x100), -10);
    EXPECT_EQ(wfopen(IO_DEVICE_RS232C), -1); // no driver; the handle from load

    int h = open_ethernet();
    ASSERT_GT(h, 0);
    // A second Ethernet open is refused and leaves the first in place: h still works in the calls
    // below.
    EXPECT_EQ(wfopen(IO_DEVICE_ETHERNET), -1);
    EXPECT_EQ(wfopen(IO_DEVICE_RS232C), h);
    EXPECT_EQ(read_llo_status(&s), -10); // GPIB only
    EXPECT_EQ(io_wtm(5), 0);
    EXPECT_EQ(write_accept_flag(1), 0);
    EXPECT_EQ(read_accept_flag(&s), 0);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(io_wtc(1), 0);
    EXPECT_EQ(io_rtc(&s), 0);
    EXPECT_EQ(s, 1);

    EXPECT_EQ(wfgets(window_, kDone, buffer_, sizeof buffer_, block_.get()), 0);
    EXPECT_EQ(wfgets(window_, kDone, buffer_, sizeof buffer_, block_.get()), -10); // still pending
    EXPECT_EQ(wfclose(h), 0); // closing the driver releases the gets
    // The completion waits in the window's queue, so it can be read after wfclose has returned.
    EXPECT_EQ(next(), (Completion{IO_DONE_GETS, -2}));
    EXPECT_EQ(wfgets(window_, kDone, buffer_, sizeof buffer_, block_.get()), -10);
}

TEST_F(IoLayer, TerminateCompletesTheGetsFirst)
{
    int h = open_ethernet();
    ASSERT_GT(h, 0);
    auto c = connect();
    ASSERT_EQ(wfgets(window_, kDone, buffer_, sizeof buffer_, block_.get()), 0);
    EXPECT_EQ(next(50), Completion{}); // waits for input
    ASSERT_EQ(wter_io(window_, kDone, 1), 0);
    // Messages come out in the order they were posted, so these two lines also check that the gets
    // ends before the terminate reports.
    EXPECT_EQ(next(), (Completion{IO_DONE_GETS, -2}));
    EXPECT_EQ(next(), (Completion{IO_DONE_TER, 0}));

    // The connection stays: the next unit arrives.
    ASSERT_EQ(wfgets(window_, kDone, buffer_, sizeof buffer_, block_.get()), 0);
    const char msg[] = "*IDN?\n";
    // The length 6 leaves out the string's closing zero. The comparison below shows that the layer
    // keeps the newline and ends the text itself.
    ASSERT_EQ(c->sendAll(reinterpret_cast<const std::uint8_t *>(msg), 6, 2000), port::NetResult::Ok);
    EXPECT_EQ(next(), (Completion{IO_DONE_GETS, reinterpret_cast<LPARAM>(buffer_)}));
    EXPECT_STREQ(buffer_, "*IDN?\n");

    ASSERT_EQ(wfputs(window_, kDone, "1\n"), 0);
    EXPECT_EQ(next(), (Completion{IO_DONE_PUTS, 2}));
    ASSERT_EQ(wfwrite(window_, kDone, "abc", 3, 1), 0);
    EXPECT_EQ(next(), (Completion{IO_DONE_WRITE, 3}));
    std::uint8_t got[5];
    // Both writes arrive as one stream of 2 + 3 bytes, with nothing added between them.
    ASSERT_EQ(c->receiveExact(got, 5, 2000), port::NetResult::Ok);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(got), 5), "1\nabc");
    EXPECT_EQ(wfclose(h), 0);
}

TEST_F(IoLayer, CloseWithAForeignHandleLeavesTheLayerClosed)
{
    int h = open_ethernet();
    ASSERT_GT(h, 0);
    // The call reports -10 yet still closes the layer, which is why the right handle is refused as
    // well two lines down.
    EXPECT_EQ(wfclose(h + 1), -10);
    EXPECT_EQ(wfgets(window_, kDone, buffer_, sizeof buffer_, block_.get()), -10);
    EXPECT_EQ(wfclose(h), -10);
    // Everything was stopped: the device opens again.
    int again = open_ethernet();
    EXPECT_GT(again, 0);
    // A reopened device gets a new handle, so a handle kept from before does not match it.
    EXPECT_NE(again, h);
    EXPECT_EQ(wfclose(again), 0);
}

TEST_F(IoLayer, AGpibDeviceThatCannotOpenLeavesNothingOpen)
{
    // The GPIB driver is there, its board library is not (see the test's environment).
    EXPECT_EQ(wfopen(IO_DEVICE_GPIB), -10);
    short s;
    EXPECT_EQ(read_llo_status(&s), -10);
    EXPECT_EQ(wfgets(window_, kDone, buffer_, sizeof buffer_, block_.get()), -10);
    // No worker was left behind: another device opens at once.
    int h = open_ethernet();
    EXPECT_GT(h, 0);
    EXPECT_EQ(wfclose(h), 0);
}

TEST_F(IoLayer, EveryTerminateCompletesToItsOwnWindow)
{
    HWND other = port::CreateMessageWindow(
        [](HWND h, UINT m, WPARAM w, LPARAM l) { return port::DefWindowProc(h, m, w, l); });
    ASSERT_NE(other, nullptr);
    int h = open_ethernet();
    ASSERT_GT(h, 0);
    constexpr int kPairs = 200;
    int done[2] = {0, 0};
    auto drain = [&](int timeout_ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (done[0] + done[1] < 2 * kPairs && std::chrono::steady_clock::now() < end) {
            MSG m;
            bool any = false;
            for (int w = 0; w < 2; ++w) {
                // Each window is polled separately and counted in its own slot. A completion sent
                // to the wrong window would give 201 and 199, say: the total is still 400, but the
                // checks after the loop fail.
                while (port::PeekMessage(&m, w == 0 ? window_ : other, kDone, kDone, port::PM_REMOVE)) {
                    EXPECT_EQ(m.wParam, WPARAM(IO_DONE_TER));
                    EXPECT_EQ(m.lParam, 0);
                    ++done[w];
                    any = true;
                }
            }
            if (!any)
                port::WaitMessageTimeout(5);
            if (timeout_ms == 0)
                break;
        }
    };
    // Alternating the windows gives neighbouring terminates different targets, so a target
    // overwritten by the next request would show in the counts.
    for (int i = 0; i < kPairs; ++i) {
        ASSERT_EQ(wter_io(window_, kDone, 1), 0);
        ASSERT_EQ(wter_io(other, kDone, 1), 0);
        drain(0);
    }
    drain(5000);
    EXPECT_EQ(done[0], kPairs);
    EXPECT_EQ(done[1], kPairs);
    EXPECT_EQ(wfclose(h), 0);
    port::DestroyWindow(other);
}

TEST_F(IoLayer, TerminateReleasesAWriteToAStalledReader)
{
    int h = open_ethernet();
    ASSERT_GT(h, 0);
    auto c = connect(); // never reads
    // A client's connect can succeed before the server has accepted it, so the driver gets a
    // moment to take the connection.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // 32 MiB is far more than socket buffers normally hold, so the write cannot finish while the
    // client does not read.
    const std::vector<char> data(32u << 20, 'd');
    ASSERT_EQ(wfwrite(window_, kDone, data.data(), int(data.size()), 1), 0);
    EXPECT_EQ(next(300), Completion{}); // stalled

    // Times the wter_io call itself: it must return within two seconds although the send is stuck.
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(wter_io(window_, kDone, 0x8001), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(next(), (Completion{IO_DONE_WRITE, -2}));
    EXPECT_EQ(next(), (Completion{IO_DONE_TER, 0}));

    // The connection stays.
    ASSERT_EQ(wfgets(window_, kDone, buffer_, sizeof buffer_, block_.get()), 0);
    const char msg[] = "*CLS\n";
    ASSERT_EQ(c->sendAll(reinterpret_cast<const std::uint8_t *>(msg), 5, 2000), port::NetResult::Ok);
    EXPECT_EQ(next(), (Completion{IO_DONE_GETS, reinterpret_cast<LPARAM>(buffer_)}));
    EXPECT_EQ(wfclose(h), 0);
}

// A terminate that comes right behind a gets, before the worker has begun
// it, ends that gets too, before the terminate's completion: begun
// afterwards, it would wait for input the terminate had ended. Each round
// is such a pair; a gets queued after the terminate waits for input as before.
// The handler asks for the next unit as soon as it has the last one's
// completion: the layer takes that request then, every time (a request
// still marked pending is refused, and the handler only tries again 50 ms
// later, for every unit of a long message).
TEST_F(IoLayer, TheNextRequestIsTakenAsSoonAsTheLastOneCompleted)
{
    int h = open_ethernet();
    ASSERT_GT(h, 0);
    auto c = connect();
    constexpr int kUnits = 500;
    std::string message;
    for (int i = 0; i < kUnits; ++i)
        message += "*CLS;";
    message += "*CLS\n";
    ASSERT_EQ(c->sendAll(reinterpret_cast<const std::uint8_t *>(message.data()), message.size(), 2000),
              port::NetResult::Ok);
    // 500 units ending in a semicolon and one ending in the newline make 501 rounds, hence the <=.
    // A wfgets refused with -10 stops the test at once and names the unit.
    for (int i = 0; i <= kUnits; ++i) {
        ASSERT_EQ(wfgets(window_, kDone, buffer_, sizeof buffer_, block_.get()), 0) << "unit " << i;
        ASSERT_EQ(next(), (Completion{IO_DONE_GETS, reinterpret_cast<LPARAM>(buffer_)})) << "unit " << i;
    }
    EXPECT_STREQ(buffer_, "*CLS\n");
    EXPECT_EQ(wfclose(h), 0);
}

TEST_F(IoLayer, AGetsQueuedBeforeATerminateEndsWithIt)
{
    int h = open_ethernet();
    ASSERT_GT(h, 0);
    auto c = connect();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(wfgets(window_, kDone, buffer_, sizeof buffer_, block_.get()), 0);
        ASSERT_EQ(wter_io(window_, kDone, 0x8001), 0);
        // Whether the worker had begun the gets or not, the outcome must be the same: -2 for the
        // gets, then the terminate.
        ASSERT_EQ(next(), (Completion{IO_DONE_GETS, -2}));
        ASSERT_EQ(next(), (Completion{IO_DONE_TER, 0}));
    }
    // No terminate follows this one. It must stay pending, which shows that the 20 earlier
    // terminates left nothing behind that would end it.
    ASSERT_EQ(wfgets(window_, kDone, buffer_, sizeof buffer_, block_.get()), 0);
    EXPECT_EQ(next(100), Completion{}); // waits for input
    const char msg[] = "*CLS\n";
    ASSERT_EQ(c->sendAll(reinterpret_cast<const std::uint8_t *>(msg), 5, 2000), port::NetResult::Ok);
    EXPECT_EQ(next(), (Completion{IO_DONE_GETS, reinterpret_cast<LPARAM>(buffer_)}));
    EXPECT_STREQ(buffer_, "*CLS\n");
    EXPECT_EQ(wfclose(h), 0);
}
