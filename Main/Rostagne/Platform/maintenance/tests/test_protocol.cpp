/*
 * Checks the maintenance protocol from both ends: the bytes that a library call puts on the wire,
 * as logged by the emulated unit, and the code the caller gets back. Requests have a 16-byte
 * header, followed by data where the command carries some. Calls share one connection, opened when
 * first needed, so the count of accepted connections tells whether a call kept it or forced a new
 * one. Arguments out of range are refused before a connection is opened, and injected faults show
 * which failures close it.
 */
#include "fixture.h"

#include "crc32.h"

#include <Yarrowd.h>

using namespace maintcodec;

TEST_F(YarrowdTest, WriteThenReadBackOverTheLink)
{
    std::vector<uint8_t> img = pattern(776);
    ASSERT_EQ(SuWriteFlash(img.data(), 0, 0x7FC0000, 776, 1000, 1000), 0);
    auto log = unit.requests();
    ASSERT_EQ(log.size(), 1u);
    // Byte 0 is the command and byte 3 the selector; three little-endian words follow: the
    // address, a parameter and the length of the data sent along. The 776 bytes are 0x308, hence
    // 08 03.
    const HeaderBytes want = {2, 0, 0, 0, 0x00, 0x00, 0xFC, 0x07, 0, 0, 0, 0, 0x08, 0x03, 0, 0};
    EXPECT_EQ(log[0].raw, want);
    EXPECT_EQ(log[0].data, img);

    std::vector<uint8_t> back(776);
    ASSERT_EQ(SuReadFlash(back.data(), 0, 0x7FC0000, 776, 1000, 1000), 0);
    EXPECT_EQ(back, img);
    log = unit.requests();
    // A read sends no data, so its length word is 0 and the wanted count moves to the parameter
    // word.
    const HeaderBytes wantRead = {1, 0, 0, 0, 0x00, 0x00, 0xFC, 0x07, 0x08, 0x03, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(log[1].raw, wantRead);
    // One connection serves both commands.
    EXPECT_EQ(server.connectionsAccepted(), 1);
}

TEST_F(YarrowdTest, CrcSelectorCarriesTheDataCrc)
{
    std::vector<uint8_t> img = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'};
    // Selector 17 is flash 1 plus 16; the 16 asks for the checksum of the data in the parameter
    // word.
    ASSERT_EQ(SuWriteFlash(img.data(), 17, 0x40000, 10, 1000, 1000), 0);
    auto log = unit.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].raw[3], 17);
    EXPECT_EQ(getLe32(&log[0].raw[8]), crc32(img.data(), img.size()));
    EXPECT_EQ(unit.readFlash(1, 0x40000, 10), img);
}

TEST_F(YarrowdTest, CheckFlashSendsTheReferenceAndReportsMismatch)
{
    std::vector<uint8_t> img = pattern(64);
    unit.writeFlash(1, 0x1000, img.data(), img.size());
    uint32_t good = crc32(img.data(), img.size());
    EXPECT_EQ(SuCheckFlash(1, 0x1000, 64, good, 1000, 1000), 0);
    EXPECT_EQ(SuCheckFlash(1, 0x1000, 64, good + 1, 1000, 1000), SU_ERR_MISMATCH_FLASH);
    auto log = unit.requests();
    ASSERT_EQ(log.size(), 2u);
    // The four data bytes are the reference checksum; the size of the range to check travels in
    // the parameter word.
    EXPECT_EQ(log[0].header.length, 4u);
    EXPECT_EQ(getLe32(log[0].data.data()), good);
    EXPECT_EQ(log[0].header.b, 64u);
}

TEST_F(YarrowdTest, ArgumentChecksRefuseBeforeAnyTraffic)
{
    std::vector<uint8_t> buf(0x200);
    // The calls run while the array is being filled, and the loop only compares their results. The
    // range rows sit just over the edge: 0x8000000 - 0xFF + 0x100 ends one byte past 128 MiB, and
    // 0xFFFFFF00 + 0x200 wraps to 0x100 in 32 bits, so an end address computed that way would look
    // valid.
    struct Case {
        const char *what;
        int32_t rc;
    } cases[] = {
        {"write 16 bytes past the 128 KiB block", SuWriteFlash(buf.data(), 0, 0x7FC0010, 776, 100, 100)},
        {"write odd length", SuWriteFlash(buf.data(), 0, 0x7FC0000, 775, 100, 100)},
        {"write selector 2", SuWriteFlash(buf.data(), 2, 0, 2, 100, 100)},
        {"write past 128 MiB", SuWriteFlash(buf.data(), 0, 0x7FE0000, 0x20002, 100, 100)},
        {"write without data", SuWriteFlash(nullptr, 0, 0, 2, 100, 100)},
        {"read one byte past the end", SuReadFlash(buf.data(), 0, 0x8000000 - 0xFF, 0x100, 100, 100)},
        {"read with address wrapping", SuReadFlash(buf.data(), 0, 0xFFFFFF00, 0x200, 100, 100)},
        {"read selector 16", SuReadFlash(buf.data(), 16, 0, 4, 100, 100)},
        {"read without buffer", SuReadFlash(nullptr, 0, 0, 4, 100, 100)},
        {"check selector 3", SuCheckFlash(3, 0, 4, 0, 100, 100)},
        {"check past the end", SuCheckFlash(0, 0x7FFFFFF, 2, 0, 100, 100)},
        {"switch 8,0,0", SuSwitchFPGA(8, 0, 0, 100)},
        {"switch 0,16,0", SuSwitchFPGA(0, 16, 0, 100)},
        {"switch 0,0,16", SuSwitchFPGA(0, 0, 16, 100)},
        {"switch -1,0,0", SuSwitchFPGA(-1, 0, 0, 100)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.rc, SU_ERR_ARGUMENT) << c.what;
    EXPECT_EQ(server.connectionsAccepted(), 0);
    EXPECT_TRUE(unit.requests().empty());

    // Accepted at the limits.
    EXPECT_EQ(SuReadFlash(buf.data(), 0, 0x8000000 - 0x100, 0x100, 1000, 1000), 0);
    std::vector<uint8_t> img(776);
    EXPECT_EQ(SuWriteFlash(img.data(), 0, 0x7FC0000, 776, 1000, 1000), 0);
    EXPECT_EQ(SuSwitchFPGA(7, 15, 15, 1000), 0);
}

TEST_F(YarrowdTest, RefusedArgumentKeepsTheOpenConnection)
{
    ASSERT_EQ(SuKillTasks(1000), 0);
    ASSERT_TRUE(yarrowd::connectionOpen());
    EXPECT_EQ(SuSwitchFPGA(8, 0, 0, 1000), SU_ERR_ARGUMENT);
    EXPECT_TRUE(yarrowd::connectionOpen());
    EXPECT_EQ(SuKillTasks(1000), 0);
    // Still one connection, so the refused call neither closed it nor opened another.
    EXPECT_EQ(server.connectionsAccepted(), 1);
}

// A reply that fails the command's checks keeps the connection; a failure of
// the exchange closes it, and the next command connects again.
struct FaultCase {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    emulator::FaultKind kind;
    int32_t expected;
    // Also gives the number of connections expected after a second command: 1 if it stays open,
    // otherwise 2.
    bool staysOpen;
};

class YarrowdFaultTest : public YarrowdTest, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(YarrowdFaultTest, CodeAndConnectionRule)
{
    const FaultCase &c = GetParam();
    unit.injectFault({kKillTasks, c.kind});
    // The short timeout matters for the silent case, which has to wait it out in full.
    EXPECT_EQ(SuKillTasks(200), c.expected);
    EXPECT_EQ(yarrowd::connectionOpen(), c.staysOpen);
    // The fault applies to one command only, so this call must succeed on the kept connection or
    // on a new one.
    EXPECT_EQ(SuKillTasks(1000), 0);
    EXPECT_EQ(server.connectionsAccepted(), c.staysOpen ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, YarrowdFaultTest,
    ::testing::Values(FaultCase{"BadStatus", emulator::FaultKind::BadStatus, SU_ERR_REPLY, true},
                      FaultCase{"WrongEcho", emulator::FaultKind::WrongEcho, SU_ERR_REPLY, true},
                      FaultCase{"Silence", emulator::FaultKind::Silence, SU_ERR_TIMEOUT, false},
                      FaultCase{"Close", emulator::FaultKind::Close, SU_ERR_CONNECTION, false},
                      // Unread data would be taken for the next reply.
                      FaultCase{"ExtraData", emulator::FaultKind::ExtraData, SU_ERR_REPLY, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(YarrowdTest, ReadReplyWithMoreDataThanAskedFailsAndCloses)
{
    unit.injectFault({kReadFlash, emulator::FaultKind::ExtraData});
    std::vector<uint8_t> buf(8, 0);
    EXPECT_EQ(SuReadFlash(buf.data(), 0, 0, 8, 1000, 1000), SU_ERR_REPLY);
    EXPECT_FALSE(yarrowd::connectionOpen());
    // The connection was closed by the surplus data, so this write connects again; a wrong echo is
    // a complete reply and leaves the new connection open.
    unit.injectFault({kWriteFlash, emulator::FaultKind::WrongEcho});
    EXPECT_EQ(SuWriteFlash(buf.data(), 0, 0, 8, 1000, 1000), SU_ERR_REPLY);
    EXPECT_TRUE(yarrowd::connectionOpen());
}

TEST_F(YarrowdTest, ResetClosesTheConnectionWhateverTheOutcome)
{
    ASSERT_EQ(SuResetFPGA(1000), 0);
    EXPECT_FALSE(yarrowd::connectionOpen());
    unit.injectFault({kResetFpga, emulator::FaultKind::BadStatus});
    EXPECT_EQ(SuResetFPGA(1000), SU_ERR_REPLY);
    EXPECT_FALSE(yarrowd::connectionOpen());
    // Two resets needed two connections, since the first one closed its own even on success.
    EXPECT_EQ(server.connectionsAccepted(), 2);
    ASSERT_EQ(SuKillTasks(1000), 0);
    auto log = unit.requests();
    // The failed reset is logged as well, which puts the kill request at index 2.
    ASSERT_EQ(log.size(), 3u);
    const HeaderBytes reset = {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const HeaderBytes kill = {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(log[0].raw, reset);
    EXPECT_EQ(log[2].raw, kill);
}

TEST_F(YarrowdTest, SwitchFpgaPassesTheControllersCode)
{
    // Any number that is not an error code of the library will do: it has to come back unchanged
    // as the return value.
    unit.setSwitchResult(77);
    EXPECT_EQ(SuSwitchFPGA(3, 4, 5, 1000), 77);
    auto log = unit.requests();
    ASSERT_EQ(log.size(), 1u);
    // The three arguments go into the selector byte, the address word and the parameter word, in
    // that order.
    const HeaderBytes want = {6, 0, 0, 3, 4, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(log[0].raw, want);
    EXPECT_TRUE(yarrowd::connectionOpen());
}

TEST_F(YarrowdTest, NoControllerGivesConnectionError)
{
    server.stop();
    EXPECT_EQ(SuKillTasks(200), SU_ERR_CONNECTION);
    EXPECT_FALSE(yarrowd::connectionOpen());
}

TEST(ControllerAddress, LinkLocalUnitNetworkOrLoopback)
{
    EXPECT_EQ(yarrowd::controllerAddress({"127.0.0.1", "169.254.1.7"}), "169.254.1.2");
    EXPECT_EQ(yarrowd::controllerAddress({"127.0.0.1", "169.254.0.1"}), "127.0.0.1");
    EXPECT_EQ(yarrowd::controllerAddress({"10.0.0.2"}), "127.0.0.1");
    EXPECT_EQ(yarrowd::controllerAddress({}), "127.0.0.1");
}
