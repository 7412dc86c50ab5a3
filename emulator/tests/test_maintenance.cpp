/*
 * Drives the maintenance unit over a real loopback TCP connection, with requests and replies in
 * their encoded form. Each test gets a fresh unit, server and client, so flash contents and
 * injected faults do not carry over. A test sends a request, reads its reply and then often looks
 * into the unit itself. Replies carry no separate marker here, so each one must be read in full
 * before the next is expected.
 */
#include "emulator/maintenance.h"

#include "crc32.h"
#include "port/tcp_client.h"

#include <gtest/gtest.h>

using namespace emulator;
using namespace maintcodec;

namespace
{

// Members are destroyed in reverse order: the client and the server go before the unit that the
// server's handlers work on. Keep unit first.
struct Link : ::testing::Test {
    MaintenanceUnit unit;
    Server server;
    port::TcpClient client;

    void SetUp() override
    {
        // Port 0 lets the system pick a free port, which the client then asks the server for.
        ASSERT_TRUE(server.start("127.0.0.1", 0, unit.handlerFactory()));
        ASSERT_EQ(client.connect("127.0.0.1", server.port(), 2000), port::NetResult::Ok);
    }

    // Sends a request split into single bytes, to show the handler reassembles.
    void sendSplit(const RequestHeader &q, const std::vector<uint8_t> &data)
    {
        HeaderBytes h = encodeRequest(q);
        std::vector<uint8_t> all(h.begin(), h.end());
        all.insert(all.end(), data.begin(), data.end());
        // A failed ASSERT leaves only this helper; the calling test goes on.
        for (uint8_t b : all)
            ASSERT_EQ(client.sendAll(&b, 1, 1000), port::NetResult::Ok);
    }

    // Pass data whenever the reply has a payload, as for kReadFlash. Otherwise its bytes stay in
    // the stream and the next call decodes them as a header. The checks are EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    ReplyHeader reply(std::vector<uint8_t> *data = nullptr)
    {
        HeaderBytes h{};
        EXPECT_EQ(client.receiveExact(h.data(), h.size(), 2000), port::NetResult::Ok);
        ReplyHeader r = decodeReply(h.data());
        if (data != nullptr) {
            data->resize(r.length);
            EXPECT_EQ(client.receiveExact(data->data(), r.length, 2000), port::NetResult::Ok);
        }
        return r;
    }
};

} // namespace

TEST_F(Link, WriteReadAndCheckFlash)
{
    std::vector<uint8_t> img = {1, 2, 3, 4, 5, 6};
    // Selector 16 writes the flash that selector 0 reads back below.
    RequestHeader w{kWriteFlash, 16, 0x20000, crc32(img.data(), img.size()), 6};
    sendSplit(w, img);
    ReplyHeader r = reply();
    EXPECT_EQ(r.command, kWriteFlash);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.selector, 16);
    EXPECT_EQ(r.a, 0x20000u);
    EXPECT_EQ(r.result, 0u);

    // Starts one byte early and reads 8, so the six written bytes must appear between two erased
    // 0xFF bytes; a shifted address would show.
    RequestHeader rd{kReadFlash, 0, 0x20000 - 1, 8, 0};
    sendSplit(rd, {});
    std::vector<uint8_t> data;
    r = reply(&data);
    EXPECT_EQ(r.length, 8u);
    EXPECT_EQ(data, (std::vector<uint8_t>{0xFF, 1, 2, 3, 4, 5, 6, 0xFF}));

    // The expected CRC travels as four little-endian data bytes, while the header gives the range
    // to check, 6 bytes at 0x20000.
    uint8_t ref[4];
    putLe32(ref, crc32(img.data(), img.size()));
    sendSplit(RequestHeader{kCheckFlash, 0, 0x20000, 6, 4}, {ref, ref + 4});
    EXPECT_EQ(reply().result, 0u);
    sendSplit(RequestHeader{kCheckFlash, 1, 0x20000, 6, 4}, {ref, ref + 4});
    EXPECT_NE(reply().result, 0u); // the other flash is erased

    // A write whose CRC does not match the data is refused by the controller.
    sendSplit(RequestHeader{kWriteFlash, 17, 0, 1, 2}, {9, 9});
    EXPECT_NE(reply().result, 0u);
    EXPECT_EQ(unit.readFlash(1, 0, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
    // One write, one read, two checks and the refused write: refused requests are recorded too.
    EXPECT_EQ(unit.requests().size(), 5u);
}

TEST_F(Link, FaultsApplyToTheNextMatchingCommand)
{
    // Kill-tasks does not match, so it is answered normally and leaves the fault waiting.
    unit.injectFault({kSwitchFpga, FaultKind::BadStatus});
    sendSplit(RequestHeader{kKillTasks, 0, 0, 0, 0}, {});
    EXPECT_EQ(reply().status, 1);
    sendSplit(RequestHeader{kSwitchFpga, 1, 2, 3, 0}, {});
    EXPECT_EQ(reply().status, 0);

    // Command 0 matches any command. Silence leaves the connection open, so the next request can
    // use it.
    unit.injectFault({0, FaultKind::Silence});
    sendSplit(RequestHeader{kKillTasks, 0, 0, 0, 0}, {});
    HeaderBytes h{};
    EXPECT_EQ(client.receiveExact(h.data(), h.size(), 100), port::NetResult::Timeout);

    unit.injectFault({0, FaultKind::Close});
    sendSplit(RequestHeader{kKillTasks, 0, 0, 0, 0}, {});
    EXPECT_EQ(client.receiveExact(h.data(), h.size(), 2000), port::NetResult::Closed);
}

TEST_F(Link, AnAddressedFaultWaitsForARequestAtItsAddress)
{
    Fault f{kWriteFlash, FaultKind::BadStatus, 0x7FC0000};
    unit.injectFault(f);
    // Right command, wrong address: the fault stays armed.
    sendSplit(RequestHeader{kWriteFlash, 0, 0x7FA0000, 0, 2}, {1, 2});
    EXPECT_EQ(reply().status, 1);
    sendSplit(RequestHeader{kReadFlash, 0, 0x7FC0000, 2, 0}, {});
    std::vector<uint8_t> data;
    EXPECT_EQ(reply(&data).status, 1); // another command at the address
    sendSplit(RequestHeader{kWriteFlash, 0, 0x7FC0000, 0, 2}, {3, 4});
    EXPECT_EQ(reply().status, 0);
    sendSplit(RequestHeader{kWriteFlash, 0, 0x7FC0000, 0, 2}, {3, 4});
    EXPECT_EQ(reply().status, 1); // taken once
}

TEST_F(Link, ResetClosesAndSwitchAnswersItsResult)
{
    unit.setSwitchResult(0x1234);
    sendSplit(RequestHeader{kSwitchFpga, 7, 15, 15, 0}, {});
    ReplyHeader r = reply();
    EXPECT_EQ(r.result, 0x1234u);
    // Unlike the write reply, which echoes its selector and address, this one returns zeros for
    // the 7 and 15 sent.
    EXPECT_EQ(r.selector, 0);
    EXPECT_EQ(r.a, 0u);
    // The reply arrives before the connection closes, so it is read first.
    sendSplit(RequestHeader{kResetFpga, 0, 0, 0, 0}, {});
    EXPECT_EQ(reply().status, 1);
    uint8_t b;
    EXPECT_EQ(client.receiveExact(&b, 1, 2000), port::NetResult::Closed);
    EXPECT_EQ(server.connectionsAccepted(), 1);
}
