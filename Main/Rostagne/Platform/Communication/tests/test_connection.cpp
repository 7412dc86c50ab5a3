// The unit connection against the emulator: the connect sequence, every
// command of the link, the keep-alive tick, error disconnects and the
// checks on what the unit sends back.
#include "support/link_fixture.h"

#include "codec/ByteIo.h"
#include "codec/Frame.h"
#include "session/CQvCmExtConnection.h"
#include "session/CmAddressPlan.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// The pointers stay usable after the list is gone. The keep-alive test depends on this when it
// stores the first one in unitInfo.
std::vector<QVMODULEINFO *> Records(CQvCmConnection &c)
{
    std::vector<QVMODULEINFO *> list;
    c.ListModuleInfo(list);
    return list;
}

// The body starts at byte 10, after a 2-byte start field, a 4-byte length and a 4-byte command.
// The value is read in the link's byte order, so the caller has to pass the same endian object as
// the connection uses.
uint32_t KeepAliveBody(const emulator::LinkRequest &r, const CQvEndian &e)
{
    return CmByteReader(r.frame, e).Seek(10).U32();
}

// Each read answers with bytes made from its address: 0x3FC0 gives 0x3F, 0xC0 and 7. A test can
// therefore tell which read filled which field of the record.
class FakeEncoder : public CQvCmEncoderReader
{
  public:
    bool Connect() override { return present; }
    bool Read(uint32_t address, uint8_t out[3]) override
    {
        reads.push_back(address);
        out[0] = static_cast<uint8_t>(address >> 8);
        out[1] = static_cast<uint8_t>(address);
        out[2] = 7;
        return true;
    }
    // Counting the calls shows that the reader is released exactly once per connect, not once per
    // read.
    void Disconnect() override { ++disconnects; }
    bool present = true;
    std::vector<uint32_t> reads;
    int disconnects = 0;
};

using Connection = LinkFixture;

TEST_F(Connection, ModuleInformationWithTheMainFrameRecordAndTheEncoder)
{
    auto records = Records(*connection);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->lSlotNumber, 70);
    EXPECT_STREQ(records[0]->szModuleName, "Orvelin");
    EXPECT_STREQ(records[1]->szModuleName, "MU100G");
    EXPECT_EQ(records[1]->lChannelCount, 2);
    EXPECT_EQ(records[1]->aOptionInfo[0].nOptionNumber, 5);
    // Without an encoder the main-frame entry 0 carries only the number 99.
    EXPECT_EQ(records[0]->aOptionInfo[0].nOptionNumber, 99);
    EXPECT_EQ(records[0]->aOptionInfo[0].aHardwareVersion[0], 0);

    // With one, the options move up one place and entry 0 is read from it.
    QVMODULEINFO frame = unit.modules()[0];
    // Only the two ends of the option table are marked. After the shift 11 must be found at entry
    // 1, while 19 has no place left and drops out.
    frame.aOptionInfo[0].nOptionNumber = 11;
    frame.aOptionInfo[9].nOptionNumber = 19;
    emulator::UnitLinkUnit other;
    other.addModule(frame);
    emulator::Server server2;
    // Port 0 lets the system choose a free port, so the connection has to ask the server for it
    // afterwards.
    ASSERT_TRUE(server2.start("127.0.0.1", 0, other.handlerFactory()));
    FakeEncoder encoder;
    // The encoder has to be in the context before the connection is made, because the main-frame
    // record is completed from it by the time the records are listed.
    context.encoder = &encoder;
    const uint8_t loopback[4] = {127, 0, 0, 1};
    CQvCmConnection c(context, &unitInfo, 2, loopback, server2.port());
    // The three steps must run in this order, and each gives 1 for success. The commands of the
    // link work the other way round and give 0.
    ASSERT_EQ(c.Open(), 1);
    ASSERT_EQ(c.WaitConnect(2000), 1);
    ASSERT_EQ(c.Accept(), 1);
    const QVMODULEINFO *m = Records(c)[0];
    EXPECT_EQ(m->aOptionInfo[0].nOptionNumber, 99);
    EXPECT_EQ(m->aOptionInfo[1].nOptionNumber, 11);
    EXPECT_EQ(m->aOptionInfo[9].nOptionNumber, 0) << "entry 9 moves out";
    // The order of the reads matters, since it decides the target fields. The last one, 0x3FC0,
    // ends up in FPGA entry 2, whose second version byte is therefore 0xC0.
    EXPECT_EQ(encoder.reads, (std::vector<uint32_t>{0x3FF0, 0x3FD0, 0x3FE0, 0x3FC0}));
    EXPECT_EQ(m->aOptionInfo[0].aHardwareVersion[0], 0x3F);
    EXPECT_EQ(m->aOptionInfo[0].aFPGAInfo[2].nFPGANumber, 2);
    EXPECT_EQ(m->aOptionInfo[0].aFPGAInfo[2].aFPGAVersion[1], 0xC0);
    EXPECT_EQ(encoder.disconnects, 1);
    c.CloseAll();
    // The context belongs to the fixture and outlives the local encoder, so the pointer is taken
    // out before the encoder goes out of scope.
    context.encoder = nullptr;
}

TEST_F(Connection, EveryCommandExchangesWithTheUnit)
{
    // Names are fixed fields of 10 bytes padded with blanks and without a closing zero, which is
    // why they are compared with memcmp and not as strings.
    const uint8_t name[10] = {'N', 'E', 'W', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    uint8_t got10[10] = {};
    EXPECT_EQ(connection->WriteModuleName(1, name), 0);
    EXPECT_EQ(connection->ReadModuleName(1, got10), 0);
    EXPECT_EQ(std::memcmp(got10, name, 10), 0);
    EXPECT_EQ(connection->WriteModuleSerialNumber(1, name), 0);
    EXPECT_EQ(connection->ReadModuleSerialNumber(1, got10), 0);
    EXPECT_EQ(connection->WriteModuleOption(1, 2, 3), 0);
    QVOPTIONINFO options[10] = {};
    EXPECT_EQ(connection->ReadModuleAllOption(1, options), 0);
    // Option number 5 comes from the module's initial record. The write above went to another
    // entry and must not disturb this one.
    EXPECT_EQ(options[0].nOptionNumber, 5);
    const uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
    uint8_t macBack[6] = {};
    EXPECT_EQ(connection->WriteModuleMACAddress(mac), 0);
    EXPECT_EQ(connection->ReadModuleMACAddress(macBack), 0);
    EXPECT_EQ(std::memcmp(mac, macBack, 6), 0);
    EXPECT_EQ(connection->ClearModuleCustomizeHistory(1, 2), 0);
    EXPECT_EQ(connection->SetModuleMode(258), 0);
    const uint16_t dips[3] = {0x1234, 0x5678, 0x9ABC};
    uint16_t dipsBack[3] = {};
    EXPECT_EQ(connection->SetDipSW(1, dips), 0);
    EXPECT_EQ(connection->GetDipSW(1, dipsBack), 0);
    EXPECT_EQ(dipsBack[2], 0x9ABC);
    const uint8_t hw[3] = {9, 8, 7};
    uint8_t hwBack[3] = {};
    EXPECT_EQ(connection->SetHardwereVersion(1, 2, hw), 0);
    EXPECT_EQ(connection->GetHardwereVersion(1, 2, hwBack), 0);
    EXPECT_EQ(hwBack[2], 7);
    const uint8_t t4[4] = {1, 2, 3, 4};
    const uint8_t t16[16] = {5};
    EXPECT_EQ(connection->SetFPGAType(t4, t16), 0);
    uint8_t object[64] = {'o', 'b', 'j'};
    uint8_t objectBack[64] = {};
    EXPECT_EQ(connection->SetObjectName(1, 1, 3, object), 0);
    EXPECT_EQ(connection->ReadObjectName(1, 1, 3, objectBack), 0);
    EXPECT_EQ(std::memcmp(object, objectBack, 64), 0);

    // The -9 in lResult is a marker. It must be replaced by the unit's result for the entry, so a
    // 0 afterwards proves that the reply was copied back.
    QVPARAMITEM items[2] = {{0x10, 111, -9}, {0x11, -5, -9}};
    EXPECT_EQ(connection->WriteItems(1, 2, 2, items), 0);
    EXPECT_EQ(items[0].lResult, 0);
    // The value is looked up in the emulator directly. A write and a read that share the same
    // mistake would otherwise agree with each other.
    EXPECT_EQ(unit.itemValue(1, 2, 0x11), -5);
    QVPARAMITEM readBack[2] = {{0x10, 0, -9}, {0x11, 0, -9}};
    EXPECT_EQ(connection->ReadItems(1, 2, 2, readBack), 0);
    EXPECT_EQ(readBack[0].lValue, 111);
    EXPECT_EQ(readBack[1].lValue, -5);

    uint8_t payload[5] = {1, 2, 3, 4, 5};
    QVDATAITEM write{0x21, payload, 5};
    EXPECT_EQ(connection->WriteData(1, 1, 1, &write), 0);
    EXPECT_EQ(unit.data(1, 0x21), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    uint8_t back[5] = {};
    QVDATAITEM read{0x21, back, 5};
    EXPECT_EQ(connection->ReadData(1, 1, 1, &read), 0);
    EXPECT_EQ(std::memcmp(back, payload, 5), 0);
    uint8_t param[2] = {0, 1};
    uint8_t exBack[8] = {};
    QVDATAITEM exRequest{0x21, param, 2};
    // The size of the result entry is the room in the buffer on the way in, 8 bytes, and the
    // length of the data on the way out, 5 bytes. The count works in both directions as well.
    QVDATAITEM exResult{0, exBack, sizeof exBack};
    uint32_t exCount = 1;
    EXPECT_EQ(connection->ReadDataEx(1, 1, &exRequest, &exCount, &exResult), 0);
    EXPECT_EQ(exCount, 1u);
    EXPECT_EQ(exResult.wDataID, 0x21);
    EXPECT_EQ(exResult.dwSize, 5u);

    uint32_t value = 0;
    EXPECT_EQ(connection->WriteModuleIO(0x40, 77), 0);
    EXPECT_EQ(connection->ReadModuleIO(0x40, &value), 0);
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(connection->GetModuleRuntime(2, &value), 0);
    EXPECT_EQ(value, 1002u);
    EXPECT_EQ(connection->ResetModuleRuntime(2), 0);
    EXPECT_EQ(connection->GetModuleRuntime(2, &value), 0);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(connection->OperateModule(0x33, &value), 0);
    EXPECT_EQ(value, 0x33u);
    QVOPERATIONITEM ops[2] = {{1, 10, 0}, {2, 20, 0}};
    // The state is set in the emulator first, because the reply to the operation list brings it
    // back in lState of each entry.
    unit.setOperationState(4);
    EXPECT_EQ(connection->InstructOperationList(2, ops), 0);
    EXPECT_EQ(ops[1].lSlot, 2);
    EXPECT_EQ(ops[1].lState, 4);

    unit.setMonitor({{1, 100}, {2, 200}});
    QVMONITORITEM monitor[4] = {};
    // The count goes in as the capacity of the array, 4, and comes back as the number of entries
    // received, 2.
    uint32_t monitorCount = 4;
    EXPECT_EQ(connection->ReadMonitorData(&monitorCount, monitor), 0);
    EXPECT_EQ(monitorCount, 2u);
    EXPECT_EQ(monitor[1].dwValue, 200u);

    // The reset comes last among the commands because it also acts on the error disconnect switch.
    // After a success the switch has to be on again; a refused reset leaves it off.
    EXPECT_EQ(connection->ResetModule(), 0);
    EXPECT_EQ(context.onErrorDisconnect.load(), 1);

    // Every command of the table has gone out but the large data, which has tests of its own.
    std::set<uint32_t> seen;
    for (const auto &r : unit.requests())
        seen.insert(r.command);
    // Going through the command table itself means that a newly added command fails here until the
    // test calls it. The four commands left out are not called by this test.
    for (const CmCommandInfo &c : cmframe::Commands())
        if (c.command != XCMD_LARGEDATA && c.command != XCMD_MODULEINFO && c.command != XCMD_KEEPALIVE &&
            c.command != XCMD_READMEASURE) {
            EXPECT_TRUE(seen.count(c.command)) << c.name;
        }
    EXPECT_EQ(losses.load(), 0);
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(Connection, MeasurementBlocksChangeAndOnlyMatchingBuffersAreFilled)
{
    // The sizes set here decide how long the unit's entries are. The second one, 24 bytes, is
    // deliberately larger than the 8-byte buffer b used below.
    unit.setMeasureSize(0x500, 16);
    unit.setMeasureSize(0x501, 24);
    uint32_t params[2] = {1, 9};
    QVMEASUREREQUEST req[2] = {{0x500, params, 16}, {0x501, params, 24}};
    uint8_t a[16], b[8];
    std::memset(b, 0xEE, sizeof b);
    QVMEASURERESULT res[2] = {{0, a, 16}, {0, b, sizeof b}};
    uint32_t count = 2;
    // An entry that does not match its buffer is no error for the call. Its item ID is still
    // filled in and it still counts, but its data are skipped.
    ASSERT_EQ(connection->ReadMeasureData(1, 2, req, &count, res), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(res[1].dwItemID, 0x501u);
    EXPECT_EQ(CmByteReader({a, 16}, context.endian).Seek(4).U32(), 1u) << "first read";
    EXPECT_EQ(CmByteReader({a, 16}, context.endian).Seek(12).U32(), 9u) << "second parameter";
    for (uint8_t x : b)
        EXPECT_EQ(x, 0xEE) << "a buffer of another size stays as it was";
    ASSERT_EQ(connection->ReadMeasureData(1, 2, req, &count, res), 0);
    EXPECT_EQ(CmByteReader({a, 16}, context.endian).Seek(4).U32(), 2u) << "the block changes with every read";

    // A reply naming another command is refused; its data are read away as surplus.
    context.onErrorDisconnect = 0;
    // The error disconnect was switched off just before, so the refusal with 1005 leaves the
    // connection open and the next command can show that the surplus was really removed.
    unit.injectFault({XCMD_READMEASURE, emulator::LinkFaultKind::WrongCommand});
    EXPECT_EQ(connection->ReadMeasureData(1, 2, req, &count, res), 1005);
    // Other commands take a wrong echo as long as the length is right.
    unit.injectFault({XCMD_MODULEMODE, emulator::LinkFaultKind::WrongCommand});
    EXPECT_EQ(connection->SetModuleMode(1), 0);
}

TEST_F(Connection, LimitsAreRefusedBeforeAnythingIsSent)
{
    // An item takes 8 bytes in the frame, so 185 items make 1480 bytes behind 18 bytes of header,
    // slot and count. One more item is refused with 1002.
    std::vector<QVPARAMITEM> items(186, QVPARAMITEM{1, 2, 0});
    EXPECT_EQ(connection->WriteItems(1, 1, 186, items.data()), 1002);
    EXPECT_EQ(connection->ReadItems(1, 1, 186, items.data()), 1002);
    std::vector<uint8_t> big(800);
    // Each data entry costs 4 bytes for its ID and size on top of its data. 700 and 796 bytes make
    // 1504 and are refused, while 700 and 792 make 1500 and are still sent below.
    QVDATAITEM data[2] = {{1, big.data(), 700}, {2, big.data(), 796}};
    EXPECT_EQ(connection->WriteData(1, 1, 2, data), 1002);
    EXPECT_EQ(connection->ReadData(1, 1, 2, data), 1002);
    uint8_t name[64] = {};
    EXPECT_EQ(connection->SetObjectName(1, 2, 1, name), 1002);
    EXPECT_EQ(connection->ReadObjectName(1, 2, 1, name), 1002);
    std::vector<QVMEASUREREQUEST> measure(126, QVMEASUREREQUEST{1, nullptr, 4});
    uint32_t count = 0;
    // The null result array is never reached, because the number of requests is checked first.
    EXPECT_EQ(connection->ReadMeasureData(1, 126, measure.data(), &count, nullptr), 1002);
    std::vector<QVOPERATIONITEM> ops(186);
    EXPECT_EQ(connection->InstructOperationList(186, ops.data()), 1002);
    // The empty log proves that the refusals above were made on this side and not by the unit.
    EXPECT_TRUE(unit.requests().empty());

    EXPECT_EQ(connection->WriteItems(1, 1, 185, items.data()), 0);
    ASSERT_EQ(unit.requests().size(), 1u);
    EXPECT_EQ(unit.requests()[0].frame.size(), 18u + 1480u);
    data[1].dwSize = 792;
    EXPECT_EQ(connection->WriteData(1, 1, 2, data), 0);
}

TEST_F(Connection, UnitResultsMapToCodes)
{
    // Results from -1 to -4 become 1300 plus their absolute value, so -3 gives 1303. Everything
    // else that is not 0 becomes 1001, positive values included.
    const std::pair<int32_t, int> cases[] = {{-1, 1301}, {-3, 1303}, {-4, 1304}, {5, 1001}, {-5, 1001}};
    for (auto [unitResult, code] : cases) {
        unit.injectFault({XCMD_MODULEMODE, emulator::LinkFaultKind::UnitResult, unitResult});
        EXPECT_EQ(connection->SetModuleMode(1), code) << unitResult;
    }
    uint32_t value = 123;
    unit.injectFault({XCMD_RMODULEIO, emulator::LinkFaultKind::UnitResult, -2});
    EXPECT_EQ(connection->ReadModuleIO(1, &value), 1302);
    EXPECT_EQ(value, 123u) << "outputs only on success";
    // A refusal by the unit is a normal answer. It neither closes the connection nor counts as a
    // loss.
    EXPECT_EQ(losses.load(), 0);
}

TEST_F(Connection, KeepAliveAfterFiveIdleTicksWithTheRightBody)
{
    const CQvEndian &e = context.endian;
    // Four ticks only count. The fifth one in a row without other traffic sends the frame.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(connection->KeepAlive(), 0);
    EXPECT_EQ(unit.requestCount(XCMD_KEEPALIVE), 0u);
    EXPECT_EQ(connection->KeepAlive(), 0);
    ASSERT_EQ(unit.requestCount(XCMD_KEEPALIVE), 1u);
    EXPECT_EQ(unit.requests().back().frame.size(), 14u);
    // Without a module record in unitInfo the body carries the short time of 10.
    EXPECT_EQ(KeepAliveBody(unit.requests().back(), e), 10u) << "no own module record";

    // An exchange in between starts the count again.
    for (int i = 0; i < 3; ++i)
        connection->KeepAlive();
    EXPECT_EQ(connection->SetModuleMode(1), 0);
    for (int i = 0; i < 4; ++i)
        connection->KeepAlive();
    EXPECT_EQ(unit.requestCount(XCMD_KEEPALIVE), 1u);
    connection->KeepAlive();
    EXPECT_EQ(unit.requestCount(XCMD_KEEPALIVE), 2u);

    // The unit's own record names the model: 300 s; create flag bit 0: 900 s.
    unitInfo.lpModuleInfo = Records(*connection)[0];
    EXPECT_EQ(connection->ForceKeepAlive(), 0);
    EXPECT_EQ(KeepAliveBody(unit.requests().back(), e), 300u);
    context.createFlags = 1;
    EXPECT_EQ(connection->ForceKeepAlive(), 0);
    EXPECT_EQ(KeepAliveBody(unit.requests().back(), e), 900u);

    // Disconnected: the tick sends nothing.
    connection->Disconnect(0);
    const std::size_t before = unit.requests().size();
    // Six ticks are one more than an open connection needs to send. The calls still return 0,
    // since a timer has nothing to report on a closed connection, whereas a command gives 1210.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(connection->KeepAlive(), 0);
    EXPECT_EQ(connection->ForceKeepAlive(), 0);
    EXPECT_EQ(unit.requests().size(), before);
    EXPECT_EQ(connection->SetModuleMode(1), 1210);
}

// The timer thread's keep-alive and the caller's commands share the link:
// neither blocks the other for good and no frame is interleaved.
TEST_F(Connection, KeepAliveTicksBesideCommandsOnAnotherThread)
{
    std::atomic<bool> stop{false};
    std::atomic<int> keepAliveErrors{0};
    // The thread sends without a pause, far more often than a real timer would, so that its frames
    // meet the commands as often as possible. Mixed frames or swapped replies would show up as
    // error codes on one side or the other.
    std::thread timer([&] {
        while (!stop.load())
            if (connection->ForceKeepAlive() != 0)
                ++keepAliveErrors;
    });
    for (int i = 0; i < 200; ++i) {
        // Every round uses its own item ID and value, so the last one, 199, shows that the writes
        // arrived whole and under the right ID.
        QVPARAMITEM item{static_cast<uint16_t>(i), i, 0};
        ASSERT_EQ(connection->WriteItems(1, 1, 1, &item), 0) << i;
        ASSERT_EQ(connection->SetModuleMode(static_cast<uint32_t>(i)), 0) << i;
    }
    stop = true;
    // The join comes before the checks so that no keep-alive is still under way while the error
    // count and the request log are read.
    timer.join();
    EXPECT_EQ(keepAliveErrors.load(), 0);
    EXPECT_GT(unit.requestCount(XCMD_KEEPALIVE), 0u);
    EXPECT_EQ(unit.itemValue(1, 1, 199), 199);
    EXPECT_EQ(losses.load(), 0);
}

TEST_F(Connection, ShortReplyTimesOutAndDisconnectsWithItsReport)
{
    unit.injectFault({XCMD_MODULEMODE, emulator::LinkFaultKind::ShortReply, 0, 3});
    // The missing bytes never come, so the command waits for the full receive time and gives 1206.
    // Because error disconnect is on, the connection is then closed, one box is queued and one
    // loss is reported.
    EXPECT_EQ(connection->SetModuleMode(1), 1206);
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, "Connection Disconnect.");
    EXPECT_EQ(boxes->boxes()[0].caption, "Timeout Error");
    EXPECT_EQ(losses.load(), 1);
    // Keep-alive must go off with the connection, otherwise the timer would go on using a closed
    // link.
    EXPECT_EQ(connection->IsKeepAliveEnabled(), 0);
    EXPECT_EQ(connection->SetModuleMode(1), 1210);
    EXPECT_EQ(losses.load(), 1) << "a call on a closed connection reports nothing";
}

TEST_F(Connection, PeerCloseGivesClosedAndTheLossReport)
{
    unit.injectFault({XCMD_MODULEMODE, emulator::LinkFaultKind::Close});
    EXPECT_EQ(connection->SetModuleMode(1), 1207);
    // More than one loss report is accepted here, but the user may see only one box.
    EXPECT_GE(losses.load(), 1);
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].caption, "Socket Error");
    EXPECT_EQ(connection->SetModuleMode(1), 1210);
}

TEST_F(Connection, WithErrorDisconnectOffTheConnectionStaysUsable)
{
    // With the switch off an error must leave the byte stream in step. Each command below follows
    // a faulty one and would read its reply from the wrong position if anything were left over.
    context.onErrorDisconnect = 0;
    unit.injectFault({XCMD_MODULEMODE, emulator::LinkFaultKind::ShortReply, 0, 3});
    EXPECT_EQ(connection->SetModuleMode(1), 1206);
    unit.injectFault({XCMD_MODULEMODE, emulator::LinkFaultKind::Silence});
    EXPECT_EQ(connection->SetModuleMode(1), 1206);
    // Surplus bytes are read away; the command's result stands.
    unit.injectFault({XCMD_SITEM, emulator::LinkFaultKind::Surplus, 0, 5});
    QVPARAMITEM item{1, 2, 0};
    EXPECT_EQ(connection->WriteItems(1, 1, 1, &item), 0);
    EXPECT_EQ(connection->SetModuleMode(2), 0);
    EXPECT_EQ(losses.load(), 0);
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(Connection, SurplusBytesDisconnectWithTheOverflowCaption)
{
    unit.injectFault({XCMD_SITEM, emulator::LinkFaultKind::Surplus, 0, 4});
    QVPARAMITEM item{1, 2, 0};
    // The command itself still gives 0, because its own reply was complete. The extra bytes are
    // noticed after that and close the connection, with the name of the command in the caption.
    EXPECT_EQ(connection->WriteItems(1, 1, 1, &item), 0);
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].caption, "XCMD_SITEM over flow");
    EXPECT_EQ(losses.load(), 1);
}

TEST_F(Connection, FailedResetLeavesErrorDisconnectOff)
{
    unit.injectFault({XCMD_RESETMODULE, emulator::LinkFaultKind::UnitResult, -1});
    EXPECT_EQ(connection->ResetModule(), 1301);
    // The switch stays off after a refused reset, so later errors on this link no longer close it
    // until something turns it on again.
    EXPECT_EQ(context.onErrorDisconnect.load(), 0);
}

TEST_F(Connection, MonitorEntriesBeyondTheCapacity)
{
    std::vector<QVMONITORITEM> entries;
    for (uint16_t i = 0; i < 12; ++i)
        entries.push_back({i, 1000u + i});
    // Twelve entries meet room for ten. The first ten are copied, so the last one is 1009, and the
    // other two are read and dropped to keep the stream in step.
    unit.setMonitor(entries);
    context.onErrorDisconnect = 0;
    QVMONITORITEM got[10] = {};
    uint32_t count = 10;
    EXPECT_EQ(connection->ReadMonitorData(&count, got), 1004);
    EXPECT_EQ(count, 10u) << "the count stays";
    EXPECT_EQ(got[9].dwValue, 1009u);
    EXPECT_EQ(connection->SetModuleMode(1), 0) << "all 12 were read";

    // The same overrun with the switch on gives the same code, but now it also closes the
    // connection and queues the box.
    context.onErrorDisconnect = 1;
    EXPECT_EQ(connection->ReadMonitorData(&count, got), 1004);
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].caption, "XCMD_MONITOR over flow");
}

// Entries the unit sends are checked against the caller's buffers and the
// bytes received: an entry larger than its buffer is never copied.
TEST_F(Connection, ReplyEntriesNeverOverrunTheCallersBuffers)
{
    context.onErrorDisconnect = 0;
    unit.setData(1, 7, std::vector<uint8_t>(32, 0x11));
    uint8_t param[1] = {0};
    // The buffer has 12 bytes but only 8 are declared, so the last four act as a guard that shows
    // a copy running too far.
    uint8_t small[12];
    std::memset(small, 0xCC, sizeof small);
    QVDATAITEM request{7, param, 1};
    QVDATAITEM result{0, small, 8};
    uint32_t count = 1;
    EXPECT_EQ(connection->ReadDataEx(1, 1, &request, &count, &result), 1005);
    for (uint8_t b : small)
        EXPECT_EQ(b, 0xCC);
    // The declared size must also stay at 8. Taking over the unit's 32 would let the caller read
    // past its own buffer.
    EXPECT_EQ(result.dwSize, 8u);

    // Read data: the unit's 32 bytes do not fit the 8 the caller expects;
    // the reply runs past the frame and nothing is copied.
    QVDATAITEM read{7, small, 8};
    EXPECT_EQ(connection->ReadData(1, 1, 1, &read), 1005);
    for (uint8_t b : small)
        EXPECT_EQ(b, 0xCC);
    EXPECT_EQ(connection->SetModuleMode(1), 0) << "the rest of the reply was read away";
}

TEST(ConnectionAccept, AUnitWithoutModuleRecordsIsNotAccepted)
{
    emulator::UnitLinkUnit unit;
    emulator::Server server;
    ASSERT_TRUE(server.start("127.0.0.1", 0, unit.handlerFactory()));
    CQvCmLinkContext context;
    QVUNITINF unitInfo{};
    const uint8_t loopback[4] = {127, 0, 0, 1};
    CQvCmConnection c(context, &unitInfo, 1, loopback, server.port());
    ASSERT_EQ(c.Open(), 1);
    ASSERT_EQ(c.WaitConnect(2000), 1);
    // The connect itself succeeds, and only Accept finds that there are no records. The socket
    // remains held after this refusal, so CloseAll is needed before the connection can be opened
    // again.
    EXPECT_EQ(c.Accept(), 0);
    EXPECT_EQ(c.Open(), 1202) << "a second socket is not made while one is held";
    c.CloseAll();
    server.stop();
}

TEST(ExtConnection, AcceptedWithoutTrafficAndCommandsFindNoSocket)
{
    CQvCmLinkContext context;
    int losses = 0;
    context.reportLoss = [&](QVUNITINF *, CQvCmConnection *, const CmDisconnectBox *) { ++losses; };
    QVUNITINF unit{};
    const uint8_t address[4] = {127, 0, 0, 1};
    // Nothing has to listen at this address. Each step of the connect sequence answers 1 by
    // itself, so the caller can treat the extension like any other unit.
    CQvCmExtConnection ext(context, &unit, 1, address, 1);
    EXPECT_EQ(ext.Ping(1000), 1);
    EXPECT_EQ(ext.IsPingReplied(), 1);
    EXPECT_EQ(ext.Open(), 1);
    EXPECT_EQ(ext.WaitConnect(10), 1);
    EXPECT_EQ(ext.Accept(), 1);
    std::vector<QVMODULEINFO *> list;
    // The single record is supplied by the connection without asking a unit.
    ext.ListModuleInfo(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0]->szModuleName, "Ext");
    EXPECT_EQ(list[0]->lSlotNumber, 1);
    EXPECT_EQ(list[0]->lChannelCount, 1);
    // Commands fail with 1210 as on a closed connection, but the keep-alive gives 0 and no loss is
    // reported, so a timer can run over this connection without effect.
    EXPECT_EQ(ext.SetModuleMode(1), 1210);
    EXPECT_EQ(ext.ForceKeepAlive(), 0);
    EXPECT_EQ(losses, 0);
}

TEST(AddressPlan, LocalPlanWithoutALinkLocalAddress)
{
    CmAddressPlan local(CmAddressProvider([] {
        return std::vector<std::string>{"127.0.0.1", "10.0.0.5", "169.254.0.3"};
    }));
    EXPECT_FALSE(local.IsLinkLocalHost());
    EXPECT_EQ(local.OwnUnit().port, 60030);
    EXPECT_EQ(local.Unit(3).port, 60032);
    EXPECT_EQ(local.Extension().port, 60070);
    for (const CmEndpoint &p : {local.OwnUnit(), local.Unit(16), local.Extension()})
        EXPECT_EQ(std::vector<uint8_t>(p.address, p.address + 4), (std::vector<uint8_t>{127, 0, 0, 1}));

    // On the real plan the own unit has a fixed address ending in 2, which does not follow the
    // host's own 7.
    CmAddressPlan real(CmAddressProvider([] { return std::vector<std::string>{"169.254.1.7"}; }));
    EXPECT_TRUE(real.IsLinkLocalHost());
    EXPECT_EQ(real.OwnUnit().address[3], 2);
    EXPECT_EQ(real.Unit(4).address[2], 0);
    EXPECT_EQ(real.Unit(4).port, 63802);
}

// The program folder's first port moves every unit of the local plan and
// the extension unit together; the units' own network keeps its ports.
TEST(AddressPlan, TheFirstLocalPortMovesTheLocalPlanOnly)
{
    const CmAddressProvider loopback([] { return std::vector<std::string>{"127.0.0.1"}; });
    // All local ports are offsets from the first one: 0 for unit 1, 15 for unit 16 and 40 for the
    // extension.
    CmAddressPlan moved(loopback, 41000);
    EXPECT_EQ(moved.OwnUnit().port, 41000);
    EXPECT_EQ(moved.Unit(1).port, 41000);
    EXPECT_EQ(moved.Unit(16).port, 41015);
    EXPECT_EQ(moved.Extension().port, 41040);

    // The same first port is passed here and has no effect, because the host address selects the
    // real plan.
    CmAddressPlan real(CmAddressProvider([] { return std::vector<std::string>{"169.254.1.7"}; }), 41000);
    EXPECT_EQ(real.OwnUnit().port, 63802);
    EXPECT_EQ(real.Unit(5).port, 63802);
    EXPECT_EQ(real.Extension().port, 63802);

    // The process number in the name keeps test runs at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("cm_local_plan_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "SysFile");
    EXPECT_EQ(CmLocalPlanFirstPort(dir.string()), 60030);
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the next line reads it.
    std::ofstream(dir / "SysFile" / "LocalPlan.ini") << "[LocalPlan]\nFirstPort=41000\n";
    EXPECT_EQ(CmLocalPlanFirstPort(dir.string()), 41000);
    std::filesystem::remove_all(dir);
}

} // namespace

namespace
{

// Golden request frames as the connection puts them on the wire, in both
// byte orders, read back from the emulator's log.
TEST(ConnectionFrames, RequestBytesInBothByteOrders)
{
    // Both frames are written out by hand and not built with the frame code, so an error in that
    // code cannot hide in the expected bytes.
    struct Case {
        const char *what;
        std::function<int(CQvCmConnection &)> call;
        std::vector<uint8_t> big;
        std::vector<uint8_t> little;
    };
    // A frame starts with the 2-byte value 1, then a 4-byte length and a 4-byte command. The
    // length counts the command and the body but not the first six bytes. For mode 258 that is 4 +
    // 4 = 8, and the body is 00 00 01 02 or, reversed, 02 01 00 00.
    const std::vector<Case> cases = {
        {"set module mode 258",
         [](CQvCmConnection &c) { return c.SetModuleMode(258); },
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x19, 0x00, 0x00, 0x01, 0x02},
         {0x01, 0x00, 0x08, 0x00, 0x00, 0x00, 0x19, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00}},
        {"read MAC address",
         [](CQvCmConnection &c) {
             uint8_t m[6];
             return c.ReadModuleMACAddress(m);
         },
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x17},
         {0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x17, 0x00, 0x00, 0x00}},
        {"keep-alive",
         [](CQvCmConnection &c) { return c.ForceKeepAlive(); },
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x0A},
         {0x01, 0x00, 0x08, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00}},
        {"write one item",
         [](CQvCmConnection &c) {
             // The ID has different bytes and the value is negative, so swapped bytes and a lost
             // sign both show. The length is 20: command, slot and count with 4 bytes each, then 8
             // for the entry.
             QVPARAMITEM item{0x0102, -2, 0};
             return c.WriteItems(3, 1, 1, &item);
         },
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00,
          0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFE},
         {0x01, 0x00, 0x14, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00,
          0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"write data",
         [](CQvCmConnection &c) {
             // The data bytes AA BB stay in order in both frames, since only numbers are reversed.
             // The field before the entry gives the size of all entries, here 2 + 2 + 2 = 6.
             uint8_t bytes[2] = {0xAA, 0xBB};
             QVDATAITEM item{0x0005, bytes, 2};
             return c.WriteData(1, 1, 1, &item);
         },
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x16, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x00, 0x01,
          0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x05, 0x00, 0x02, 0xAA, 0xBB},
         {0x01, 0x00, 0x16, 0x00, 0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
          0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x05, 0x00, 0x02, 0x00, 0xAA, 0xBB}},
    };
    for (bool big : {true, false}) {
        emulator::UnitLinkUnit unit(big);
        emulator::addDefaultModules(unit);
        emulator::Server server;
        ASSERT_TRUE(server.start("127.0.0.1", 0, unit.handlerFactory()));
        CQvCmLinkContext context;
        // Both sides must use the same byte order before the connection opens, because the module
        // records are already exchanged on the way to Accept.
        context.endian = CQvEndian(big);
        context.receiveTimeoutMs = 1000;
        QVUNITINF unitInfo{};
        const uint8_t loopback[4] = {127, 0, 0, 1};
        CQvCmConnection c(context, &unitInfo, 1, loopback, server.port());
        ASSERT_EQ(c.Open(), 1);
        ASSERT_EQ(c.WaitConnect(2000), 1);
        ASSERT_EQ(c.Accept(), 1);
        for (const Case &k : cases) {
            // Clearing the log before each call removes the traffic of the connect and of the case
            // before, so the one frame left is the one under test.
            unit.clearRequests();
            EXPECT_EQ(k.call(c), 0) << k.what;
            ASSERT_EQ(unit.requests().size(), 1u) << k.what;
            EXPECT_EQ(unit.requests()[0].frame, big ? k.big : k.little)
                << k.what << (big ? " big" : " little");
        }
        c.CloseAll();
        server.stop();
    }
}

} // namespace

namespace
{

// Builds a reply body in the byte order of the link: the given words first, then extra zero bytes
// that a caller can fill. The vector gets its full size first, because the writer only writes into
// existing bytes.
std::vector<uint8_t> Body(const CQvEndian &e, std::initializer_list<uint32_t> words, std::size_t extra = 0)
{
    std::vector<uint8_t> b(words.size() * 4 + extra);
    CmByteWriter w(b, e);
    for (uint32_t x : words)
        w.U32(x);
    return b;
}

// Replies that do not fit their request: counts, announced lengths and
// entry sizes from the unit are checked before anything is copied.
TEST_F(Connection, RepliesThatDoNotFitTheRequest)
{
    const CQvEndian &e = context.endian;
    context.onErrorDisconnect = 0;

    // Read items: three entries for a request of four fill three and give 1005.
    {
        // The body has the full length for four entries, 4 + 4 * 8 = 36 bytes, but its count says
        // 3. The announced count decides, so the fourth entry is not copied although its bytes
        // arrived.
        std::vector<uint8_t> body = Body(e, {3}, 8 * 4);
        CmByteWriter w(body, e);
        w.Seek(4);
        for (uint16_t i = 0; i < 4; ++i)
            w.U16(0).U16(static_cast<uint16_t>(0x40 + i)).I32(100 + i);
        unit.injectFault({XCMD_RITEM, emulator::LinkFaultKind::CustomBody, 0, 0, body});
        QVPARAMITEM items[4] = {{1, -1, -1}, {2, -1, -1}, {3, -1, -1}, {4, -1, -1}};
        EXPECT_EQ(connection->ReadItems(1, 1, 4, items), 1005);
        EXPECT_EQ(items[2].wItemID, 0x42);
        EXPECT_EQ(items[2].lValue, 102);
        EXPECT_EQ(items[3].wItemID, 4) << "the fourth stays as it was";
        EXPECT_EQ(items[3].lValue, -1);
    }
    // A count far beyond the request touches nothing past the caller's array.
    {
        // One entry of zeros follows the huge count. It fits the one item requested and sets its
        // result to 0, and the count is then reported as wrong with 1005.
        unit.injectFault(
            {XCMD_SITEM, emulator::LinkFaultKind::CustomBody, 0, 0, Body(e, {0xFFFFFFFF, 0, 0})});
        QVPARAMITEM item{7, 1, -1};
        EXPECT_EQ(connection->WriteItems(1, 1, 1, &item), 1005);
        EXPECT_EQ(item.lResult, 0);
    }
    // Measurement: an announced length of 0 or above 65534 is refused, the count taken.
    for (uint32_t announced : {0u, 70000u}) {
        // The body gives two entries and then the announced length. The caller's count changes
        // from 1 to 2 even though the call fails, so it must not be used as a number of valid
        // results after an error.
        unit.injectFault(
            {XCMD_READMEASURE, emulator::LinkFaultKind::CustomBody, 0, 0, Body(e, {2, announced})});
        uint8_t buf[16];
        QVMEASUREREQUEST req{1, nullptr, 16};
        QVMEASURERESULT res{0, buf, 16};
        uint32_t count = 1;
        EXPECT_EQ(connection->ReadMeasureData(1, 1, &req, &count, &res), 1005) << announced;
        EXPECT_EQ(count, 2u);
    }
    // Measurement: an entry whose size runs past the data announced.
    {
        // The announced 12 bytes cover the item ID, the size and one word of data, but the entry
        // claims 1000 bytes. The buffer really has 1000, so only the check against the announced
        // length can stop the copy.
        std::vector<uint8_t> body = Body(e, {1, 12, 0x500, 1000, 0});
        unit.injectFault({XCMD_READMEASURE, emulator::LinkFaultKind::CustomBody, 0, 0, body});
        uint8_t buf[1000];
        std::memset(buf, 0xCC, sizeof buf);
        QVMEASUREREQUEST req{0x500, nullptr, 1000};
        QVMEASURERESULT res{0, buf, sizeof buf};
        uint32_t count = 1;
        EXPECT_EQ(connection->ReadMeasureData(1, 1, &req, &count, &res), 1005);
        EXPECT_EQ(buf[999], 0xCC);
    }
    // Read data, extended: an announced length beyond any reply is not read into memory.
    {
        // The length is close to 2 GiB. It has to be refused before memory is taken for it.
        unit.injectFault(
            {XCMD_READDATAEX, emulator::LinkFaultKind::CustomBody, 0, 0, Body(e, {1, 0x7FFFFFFF})});
        uint8_t p = 0, out[4] = {};
        QVDATAITEM req{1, &p, 1}, res{0, out, 4};
        uint32_t count = 1;
        EXPECT_EQ(connection->ReadDataEx(1, 1, &req, &count, &res), 1005);
    }
    // Monitor: a huge count is bounded by what arrives (here none: a time-out).
    {
        // The count is only a promise, so the entries are taken as they arrive. None does, the
        // call times out with 1206, and the caller's count drops to 0.
        unit.injectFault({XCMD_MONITOR, emulator::LinkFaultKind::CustomBody, 0, 0, Body(e, {0x40000000})});
        QVMONITORITEM items[2];
        uint32_t count = 2;
        EXPECT_EQ(connection->ReadMonitorData(&count, items), 1206);
        EXPECT_EQ(count, 0u);
    }
    // After all these faulty replies the next command must still find its own answer at the start
    // of the stream.
    EXPECT_EQ(connection->SetModuleMode(1), 0) << "still usable";
}

} // namespace

namespace
{

class FixedPinger : public port::Pinger
{
  public:
    explicit FixedPinger(bool answer) : answer_(answer) {}
    bool echo(const uint8_t address[4], int) override
    {
        last = static_cast<uint32_t>(address[0] << 24 | address[1] << 16 | address[2] << 8 | address[3]);
        return answer_;
    }
    // Atomic, so that the test can read it even when the echo runs on another thread.
    std::atomic<uint32_t> last{0};

  private:
    bool answer_;
};

TEST(ConnectionPing, EchoToTheConnectionsAddressThroughTheReplaceablePinger)
{
    CQvCmLinkContext context;
    QVUNITINF unit{};
    const uint8_t address[4] = {127, 0, 0, 1};
    CQvCmConnection c(context, &unit, 1, address, 1);
    EXPECT_EQ(c.CreatePingEvent(), 0);
    // The event already exists, so a second request gives 1102 and does not replace it.
    EXPECT_EQ(c.CreatePingEvent(), 1102);
    auto answering = std::make_shared<FixedPinger>(true);
    CQvCmICMP::SetPinger(answering);
    // The 1 only means that the ping was carried out. Whether an answer came is told by
    // IsPingReplied.
    ASSERT_EQ(c.Ping(1000), 1);
    EXPECT_EQ(c.IsPingReplied(), 1);
    EXPECT_EQ(answering->last.load(), 0x7F000001u);
    CQvCmICMP::SetPinger(std::make_shared<FixedPinger>(false));
    // The earlier ping was answered, so the 0 that follows also shows that every ping starts with
    // the reply state cleared.
    ASSERT_EQ(c.Ping(50), 1);
    EXPECT_EQ(c.IsPingReplied(), 0);
    c.CloseAll();
    EXPECT_EQ(c.Ping(50), 0) << "the reply event is gone";
    // The pinger is shared by all connections in the process. It is reset here so that later tests
    // do not get the fake one.
    CQvCmICMP::SetPinger(nullptr);
}

} // namespace

TEST(LinkEndian, FromTheSettingsFile)
{
    const auto dir = std::filesystem::temp_directory_path() / ("cm_endian_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string ini = (dir / "Orvelin.ini").string();
    // Reversing is the default, so a missing file and a 0 act alike and only a 1 turns it off.
    EXPECT_TRUE(LoadLinkEndian(ini).Reverses()) << "missing file";
    {
        // The braces close the stream, so the file is complete before it is loaded.
        std::ofstream f(ini);
        f << "[Communication]\nNoEndianConvert=1\n";
    }
    EXPECT_FALSE(LoadLinkEndian(ini).Reverses());
    {
        std::ofstream f(ini);
        f << "[Communication]\nNoEndianConvert=0\n";
    }
    EXPECT_TRUE(LoadLinkEndian(ini).Reverses());
    std::filesystem::remove_all(dir);
}
