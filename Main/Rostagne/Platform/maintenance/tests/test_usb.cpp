/*
 * Runs the C interface of the USB manager against simulated boards, so requests, retries and error
 * codes can be checked without hardware. A UcIf call goes through the installed Manager to a
 * FakeTransport, which opens FakeHandles on boards owned by the fixture; a write is answered at
 * once into the board's outbox, and the next read takes it from there. The fixture must remove the
 * Manager before its boards go away. A second fixture feeds the Manager with answers from a text
 * file instead, and the last tests check the answer parser and the settings file.
 */
#include "usb_manager.h"
#include "usb_report.h"

#include <Gessamy.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <random>

using namespace gessamy;

namespace
{

// A board in the test process: answers every request as the real boards do,
// with faults a test switches on.
struct FakeBoard {
    int type = 1; // 1 filter-bank board, 0 key and encoder board
    bool bigEndian = true;
    std::array<uint8_t, 65536> memory{};
    uint8_t program = 'A';
    int busyAnswers = 0;      // answer busy this many times
    bool badCrc = false;      // next answer with a wrong CRC
    bool errorStatus = false; // next answer with status 1
    bool silent = false;      // no answers at all
    int goodAnswers = -1;     // >= 0: after this many answers, one with status 1
    std::vector<Report> requests;
    std::deque<Report> outbox;

    // Built anew on each call, so a test may flip bigEndian between requests and the next answer
    // follows it.
    ByteOrder order() const { return ByteOrder{bigEndian}; }

    // Lays out an answer as command in byte 1, status in bytes 2-3, payload length in bytes 4-5,
    // then the payload. Sealing has to come last because the CRC covers what was put in before.
    // With big-endian order, answer(0x05, 0, {1}) starts 00 05 00 00 00 01 01.
    Report answer(uint8_t command, uint16_t status, std::initializer_list<uint8_t> payload)
    {
        Report r{};
        r[1] = command;
        order().put16(&r[2], status);
        order().put16(&r[4], static_cast<uint16_t>(payload.size()));
        std::copy(payload.begin(), payload.end(), r.begin() + kPayloadOffset);
        sealReport(r, order(), Crc16());
        return r;
    }

    // Queues a report nobody asked for. It bypasses onRequest, so it arrives even while silent is
    // set and is not counted in requests.
    void event(Report r) { outbox.push_back(r); }

    void onRequest(const Report &q)
    {
        // Recorded before any fault is applied, so tests can count requests that got a busy,
        // faulty or missing answer.
        requests.push_back(q);
        if (silent)
            return;
        const ByteOrder o = order();
        const uint8_t *p = &q[kPayloadOffset];
        uint8_t cmd = q[1];
        Report a;
        // With goodAnswers = 2 the first two requests count down to 0 and are answered normally;
        // the third finds 0, turns the counter off and arms errorStatus. Later requests are normal
        // again.
        if (goodAnswers == 0) {
            goodAnswers = -1;
            errorStatus = true;
        } else if (goodAnswers > 0) {
            --goodAnswers;
        }
        // Busy takes precedence over an armed errorStatus, which then waits until the busy answers
        // are used up.
        if (busyAnswers > 0) {
            --busyAnswers;
            a = answer(cmd, kStatusBusy, {});
        } else if (errorStatus) {
            errorStatus = false;
            a = answer(cmd, kStatusError, {});
        } else {
            switch (cmd) {
            case 0x00:
                // A write carries its address at payload bytes 2-3 and the data at byte 4, while
                // the read below has its address one byte earlier, at 1-2.
                memory[o.get16(p + 2)] = p[4];
                a = answer(0x00, 0, {});
                break;
            case 0x01:
                a = answer(0x01, 0, {memory[o.get16(p + 1)]});
                break;
            case 0x05:
                a = answer(0x05, 0, {static_cast<uint8_t>(type)});
                break;
            case 0x14:
                a = answer(0x14, 0, {program});
                break;
            case 0x30:
                a = answer(0x30, 0, {});
                break;
            case 0x70:
                a = answer(0x70, 0, {0x01, 0x02, 0, 0, 0x03, 0x04, 0, 0});
                break;
            default:
                a = answer(cmd, 0, {});
                break;
            }
        }
        // The byte is flipped after sealing, so the rest of the report stays valid and the CRC is
        // the sole reason to refuse it.
        if (badCrc) {
            badCrc = false;
            a[63] ^= 0x55;
        }
        outbox.push_back(a);
    }

    std::vector<Report> requestsOf(uint8_t command) const
    {
        std::vector<Report> out;
        for (const Report &r : requests)
            if (r[1] == command)
                out.push_back(r);
        return out;
    }
};

// An open connection to a FakeBoard. It holds a reference and no queue of its own, so unread
// answers stay with the board when a handle is closed and another one opened.
class FakeHandle : public HidDevice
{
  public:
    explicit FakeHandle(FakeBoard &b) : board_(b) {}
    HidIo write(const uint8_t *report, std::size_t size, int) override
    {
        if (size != kReportSize)
            return HidIo::Error;
        Report q;
        std::copy(report, report + size, q.begin());
        board_.onRequest(q);
        return HidIo::Ok;
    }
    HidIo read(uint8_t *report, std::size_t size, int) override
    {
        // Answers are queued during write, so an empty outbox means none will come. The timeout is
        // reported at once, which keeps the silent-board tests fast.
        if (board_.outbox.empty())
            return HidIo::Timeout;
        std::copy(board_.outbox.front().begin(), board_.outbox.front().begin() + size, report);
        board_.outbox.pop_front();
        return HidIo::Ok;
    }
    std::size_t outputReportLength() const override { return 64; }
    std::size_t inputReportLength() const override { return 64; }

  private:
    FakeBoard &board_;
};

struct FakeTransport : HidTransport {
    struct Entry {
        HidDeviceInfo info;
        FakeBoard *board; // null: cannot be opened
    };
    std::vector<Entry> entries;
    int enumerations = 0;

    std::vector<HidDeviceInfo> enumerate() override
    {
        ++enumerations;
        std::vector<HidDeviceInfo> out;
        for (const Entry &e : entries)
            out.push_back(e.info);
        return out;
    }
    // An unknown path and an entry with a null board both give a null handle, which is how a
    // device that is present but cannot be opened is simulated.
    std::unique_ptr<HidDevice> open(const std::string &path) override
    {
        for (const Entry &e : entries)
            if (e.info.path == path && e.board != nullptr)
                return std::make_unique<FakeHandle>(*e.board);
        return nullptr;
    }
};

class UsbTest : public ::testing::Test
{
  protected:
    FakeBoard filter;
    FakeBoard keys;
    FakeBoard stranger;
    // Not owned: it points into the installed Manager and is valid until the next install() or
    // TearDown().
    FakeTransport *transport = nullptr;
    std::vector<int> sleeps;

    // Builds a Manager over a new FakeTransport and makes it the installed one. Tests call it
    // again to change settings; the boards keep their state, but the enumeration count starts from
    // 0.
    void install(ManagerSettings s = {})
    {
        auto t = std::make_unique<FakeTransport>();
        transport = t.get();
        // Waits are recorded instead of slept, so a test can check their lengths without taking
        // the time.
        s.sleep = [this](int ms) { sleeps.push_back(ms); };
        // An unrelated HID device, one that cannot be opened, then the boards
        // with the key board first: each index must find its own.
        t->entries.push_back({{"/dev/hidraw9", 0x046D, 0xC077}, &stranger});
        t->entries.push_back({{"/dev/hidraw1", kVendorId, kProductId}, nullptr});
        t->entries.push_back({{"/dev/hidraw2", kVendorId, kProductId}, &keys});
        t->entries.push_back({{"/dev/hidraw3", kVendorId, kProductId}, &filter});
        installManager(std::make_unique<Manager>(std::move(t), s));
    }

    void SetUp() override
    {
        keys.type = 0;
        install();
    }

    // The handles inside the Manager refer to boards that are members of this fixture, so it has
    // to be gone before they are destroyed.
    void TearDown() override { installManager(nullptr); }
};

} // namespace

// The digits 1 to 9 in ASCII are the customary check input for CRCs; a changed polynomial, start
// value or final inversion shows up here.
TEST(Crc16, CheckValue)
{
    const char *s = "123456789";
    EXPECT_EQ(Crc16()(reinterpret_cast<const uint8_t *>(s), 9), 0xD64E);
}

TEST_F(UsbTest, ConnectFindsEachBoardByIdentify)
{
    EXPECT_EQ(UcIfConnect(2), UC_ERR_ARGUMENT);
    EXPECT_EQ(UcIfConnect(-1), UC_ERR_ARGUMENT);
    // Bad indexes are refused before the bus is looked at.
    EXPECT_EQ(transport->enumerations, 0);
    ASSERT_EQ(UcIfConnect(0), 0);
    ASSERT_EQ(UcIfConnect(1), 0);
    // The stranger has type 1 by default and would pass as the filter board if asked, so its empty
    // list shows that devices are sorted out by vendor and product id first.
    EXPECT_TRUE(stranger.requests.empty());
    // Index 0 asks the key board, gets type 0, and goes on to the filter board. Index 1 stops at
    // the key board, so the filter board is not asked a second time.
    EXPECT_EQ(filter.requestsOf(0x05).size(), 1u);
    EXPECT_EQ(keys.requestsOf(0x05).size(), 2u); // asked by both indexes

    uint8_t b = 0x5A;
    ASSERT_EQ(UcIfWriteData(0, 0x10, &b, 1), 0);
    EXPECT_EQ(filter.memory[0x10], 0x5A);
    EXPECT_EQ(keys.memory[0x10], 0);

    keys.type = 1; // no key board any more
    EXPECT_EQ(UcIfConnect(1), UC_ERR_NO_BOARD);
    // The failed connect has also dropped the earlier connection of index 1; it does not fall back
    // to the old handle.
    EXPECT_EQ(UcIfWriteData(1, 0, &b, 1), UC_ERR_NOT_CONNECTED);
    EXPECT_EQ(UcIfDisconnect(0), 0);
    // Disconnecting an index that is already disconnected counts as success.
    EXPECT_EQ(UcIfDisconnect(0), 0);
    EXPECT_EQ(UcIfWriteData(0, 0, &b, 1), UC_ERR_NOT_CONNECTED);
}

TEST_F(UsbTest, ByteWiseWriteAndReadWithTheirLimits)
{
    ASSERT_EQ(UcIfConnect(0), 0);
    uint8_t two[2] = {1, 2};
    // 0xFFFF plus 2 bytes would run past the 64 KiB address space, while a single byte at 0xFFFF
    // just fits.
    EXPECT_EQ(UcIfWriteData(0, 0xFFFF, two, 2), UC_ERR_ARGUMENT);
    EXPECT_EQ(UcIfWriteData(0, 0xFFFF, two, 1), 0);
    EXPECT_EQ(UcIfWriteData(0, 0, nullptr, 1), UC_ERR_ARGUMENT);
    EXPECT_EQ(UcIfWriteData(0, 0, two, 0), UC_ERR_IO);
    EXPECT_EQ(filter.memory[0xFFFF], 1);
    // Request: report id 0, command 0, status 0, length 5, then 2, 1, address, data.
    const Report q = filter.requestsOf(0x00).back();
    EXPECT_EQ(std::vector<uint8_t>(q.begin(), q.begin() + 11),
              (std::vector<uint8_t>{0, 0x00, 0, 0, 0, 5, 2, 1, 0xFF, 0xFF, 1}));

    std::vector<uint8_t> buf(1025, 0);
    // From address 0 the 1025 bytes lie inside the memory and the buffer holds them, so the
    // refusal comes from the length limit of a read.
    EXPECT_EQ(UcIfReadData(0, 0, buf.data(), 1025), UC_ERR_ARGUMENT);
    EXPECT_EQ(UcIfReadData(0, 0xFFFF, buf.data(), 2), UC_ERR_ARGUMENT);
    EXPECT_EQ(UcIfReadData(0, 0, nullptr, 2), UC_ERR_ARGUMENT);
    filter.memory[0x200] = 0xA1;
    filter.memory[0x201] = 0xA2;
    filter.memory[0x202] = 0xA3;
    ASSERT_EQ(UcIfReadData(0, 0x200, buf.data(), 3), 0);
    EXPECT_EQ(buf[0], 0xA1);
    EXPECT_EQ(buf[2], 0xA3);

    // A read that fails part-way leaves the buffer as it was.
    std::fill(buf.begin(), buf.end(), 0xEE);
    // Bytes 0x200 and 0x201 are answered and the third request gets the error status, so two good
    // bytes were already received when the call fails.
    filter.goodAnswers = 2;
    EXPECT_EQ(UcIfReadData(0, 0x200, buf.data(), 3), UC_ERR_IO);
    EXPECT_EQ(buf[0], 0xEE);
    EXPECT_EQ(buf[1], 0xEE);
    filter.silent = true;
    EXPECT_EQ(UcIfReadData(0, 0x200, buf.data(), 1), UC_ERR_IO);
    EXPECT_EQ(buf[0], 0xEE);
}

TEST_F(UsbTest, WordsFollowTheByteOrderSetting)
{
    // Both rounds switch the boards and the Manager together; a mismatch would make the board
    // decode a wrong address and length.
    for (bool noConvert : {false, true}) {
        filter.requests.clear();
        filter.bigEndian = !noConvert;
        keys.bigEndian = !noConvert;
        ManagerSettings s;
        s.noEndianConvert = noConvert;
        install(s);
        ASSERT_EQ(UcIfConnect(0), 0) << noConvert;
        uint8_t b = 9;
        ASSERT_EQ(UcIfWriteData(0, 0x1234, &b, 1), 0);
        const Report q = filter.requestsOf(0x00).back();
        if (noConvert) {
            // The length 5 goes out as 05 00 in little-endian order, so byte 5 is 0.
            EXPECT_EQ(q[5], 0) << "length word little-endian";
            EXPECT_EQ(q[8], 0x34);
            EXPECT_EQ(q[9], 0x12);
        } else {
            EXPECT_EQ(q[5], 5);
            EXPECT_EQ(q[8], 0x12);
            EXPECT_EQ(q[9], 0x34);
        }
        EXPECT_EQ(filter.memory[0x1234], 9);
        int32_t v[2] = {};
        ASSERT_EQ(UcIfReadVersion(0, v), 0);
        EXPECT_EQ(v[0], 0x0201); // version words are little-endian either way
        EXPECT_EQ(v[1], 0x0403);
    }
}

TEST_F(UsbTest, BlockWriteChunksNeverCrossTheBoundary)
{
    ASSERT_EQ(UcIfConnect(0), 0);
    std::vector<uint8_t> data(1500);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    filter.requests.clear();
    ASSERT_EQ(UcIfWriteRomData(0, 0x4000, data.data(), 1500), 0);
    std::vector<int> sizes;
    std::vector<uint8_t> sent;
    ASSERT_GE(filter.requests.size(), 2u);
    // A block write is one 0x10 request, the data in 0x11 requests and a closing 0x13. The 0x10
    // payload here is area 1, length 1500 (0x05DC) and address 0x4000.
    EXPECT_EQ(filter.requests.front()[1], 0x10);
    EXPECT_EQ(std::vector<uint8_t>(filter.requests.front().begin() + 4, filter.requests.front().begin() + 11),
              (std::vector<uint8_t>{0, 5, 1, 0x05, 0xDC, 0x40, 0x00}));
    EXPECT_EQ(filter.requests.back()[1], 0x13);
    for (std::size_t i = 1; i + 1 < filter.requests.size(); ++i) {
        const Report &r = filter.requests[i];
        ASSERT_EQ(r[1], 0x11);
        int n = (r[4] << 8) | r[5];
        sizes.push_back(n);
        sent.insert(sent.end(), r.begin() + 6, r.begin() + 6 + n);
    }
    // A chunk holds at most 56 bytes, and chunks break at 1024 bytes: 18 x 56 = 1008, then 16 to
    // reach 1024, then 8 x 56 = 448 and the last 28, together 1500.
    std::vector<int> want(18, 56);
    want.push_back(16);
    want.insert(want.end(), 8, 56);
    want.push_back(28);
    EXPECT_EQ(sizes, want);
    EXPECT_EQ(sent, data);

    EXPECT_EQ(UcIfWriteRomData(0, 0x10000, data.data(), 1), UC_ERR_ARGUMENT);
    // The length travels as a 16-bit word, which cannot hold 0x10000. The buffer has only 1500
    // bytes, so the refusal must come before any data is read.
    EXPECT_EQ(UcIfWriteRomData(0, 0, data.data(), 0x10000), UC_ERR_ARGUMENT);
    EXPECT_EQ(UcIfWriteRomData(0, 0, nullptr, 1), UC_ERR_ARGUMENT);
}

TEST_F(UsbTest, BusyIsRetriedTenTimesInAll)
{
    ASSERT_EQ(UcIfConnect(0), 0);
    int32_t program = 0;
    filter.requests.clear();
    // Nine busy answers and one good one make ten requests, the last try allowed. The program
    // letter 'A' is then reported as 10, its value as a hex digit.
    filter.busyAnswers = 9;
    EXPECT_EQ(UcIfReadCurrentProgram(0, &program), 0);
    EXPECT_EQ(program, 10);
    EXPECT_EQ(filter.requests.size(), 10u);

    filter.requests.clear();
    // One more busy answer uses up the tries: the call gives up without an eleventh request.
    filter.busyAnswers = 10;
    EXPECT_EQ(UcIfReadCurrentProgram(0, &program), UC_ERR_CRC_OR_BUSY);
    EXPECT_EQ(filter.requests.size(), 10u);
}

TEST_F(UsbTest, AnswerFaults)
{
    ASSERT_EQ(UcIfConnect(0), 0);
    int32_t program = 0;
    // The fault clears itself after one answer, so a retry would succeed. The error code shows
    // that a wrong CRC, unlike busy, is not retried; the same goes for the error status below.
    filter.badCrc = true;
    EXPECT_EQ(UcIfReadCurrentProgram(0, &program), UC_ERR_CRC_OR_BUSY);
    filter.errorStatus = true;
    EXPECT_EQ(UcIfReadCurrentProgram(0, &program), UC_ERR_BOARD);
    filter.program = 'B';
    EXPECT_EQ(UcIfReadCurrentProgram(0, &program), 0);
    EXPECT_EQ(program, 11);
    filter.program = 'C';
    EXPECT_EQ(UcIfReadCurrentProgram(0, &program), UC_ERR_ANSWER);
    EXPECT_EQ(UcIfReadCurrentProgram(0, nullptr), UC_ERR_ARGUMENT);
    // Stays on until switched off, so it comes last in the test.
    filter.silent = true;
    EXPECT_EQ(UcIfReadCurrentProgram(0, &program), UC_ERR_TIMEOUT);
}

TEST_F(UsbTest, ActiveStateSkipsEventsAndEncoderReadsThem)
{
    ASSERT_EQ(UcIfConnect(1), 0);
    EXPECT_EQ(UcIfChangeActiveState(0, 1), UC_ERR_ARGUMENT);
    // The state is sent as one payload byte, so 256 does not fit.
    EXPECT_EQ(UcIfChangeActiveState(1, 256), UC_ERR_ARGUMENT);
    // Queued ahead of the answer to the next request; the call has to read past it to find its own
    // 0x30 answer, and the empty outbox below shows that it consumed both.
    keys.event(keys.answer(0x51, 0, {0x01, 0x02}));
    EXPECT_EQ(UcIfChangeActiveState(1, 3), 0);
    EXPECT_EQ(keys.requestsOf(0x30).back()[6], 3);
    EXPECT_TRUE(keys.outbox.empty());
    // A single busy answer ends this call with an error, whereas UcIfReadCurrentProgram would ask
    // again.
    keys.busyAnswers = 1;
    EXPECT_EQ(UcIfChangeActiveState(1, 3), UC_ERR_BUSY);
    keys.silent = true;
    EXPECT_EQ(UcIfChangeActiveState(1, 3), UC_ERR_STATE_TIMEOUT);

    int32_t kind = -1, edge = -1, value = -1;
    EXPECT_EQ(UcIfReadEncoder(&kind, &edge, nullptr), UC_ERR_ARGUMENT);
    // Command 0x50 gives kind 0 with the payload byte as edge; 0x51 gives kind 1 with a 16-bit
    // value, 01 02 being read as 0x0102.
    keys.event(keys.answer(0x50, 0, {1}));
    ASSERT_EQ(UcIfReadEncoder(&kind, &edge, &value), 0);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(edge, 1);
    keys.event(keys.answer(0x51, 0, {0x01, 0x02}));
    ASSERT_EQ(UcIfReadEncoder(&kind, &edge, &value), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(value, 0x0102);
    keys.event(keys.answer(0x51, kStatusBusy, {0x01, 0x02}));
    EXPECT_EQ(UcIfReadEncoder(&kind, &edge, &value), UC_ERR_BUSY);
    keys.event(keys.answer(0x52, 0, {}));
    EXPECT_EQ(UcIfReadEncoder(&kind, &edge, &value), UC_ERR_ANSWER);
    // The outbox is empty by now, so the same call reports a timeout rather than a wrong answer.
    EXPECT_EQ(UcIfReadEncoder(&kind, &edge, &value), UC_ERR_TIMEOUT);
}

TEST_F(UsbTest, DownloadRebootsAndReconnects)
{
    ASSERT_EQ(UcIfConnect(0), 0);
    const int before = transport->enumerations;
    std::vector<uint8_t> fw(100, 0x42);
    ASSERT_EQ(UcIfDownload(0, 0, fw.data(), 100), 0);
    // UcIfWriteRomData sends 1 in this byte; a download sends 0.
    EXPECT_EQ(filter.requestsOf(0x10).back()[6], 0); // program area
    EXPECT_EQ(filter.requestsOf(0x60).size(), 1u);
    EXPECT_EQ(sleeps, (std::vector<int>{1000, 1000}));
    // The board is searched for again after the restart, and the write below works without a new
    // UcIfConnect.
    EXPECT_EQ(transport->enumerations, before + 1);
    uint8_t b = 1;
    EXPECT_EQ(UcIfWriteData(0, 0, &b, 1), 0);

    // With types 0 and 5 on the bus no board matches index 0, so the search after the reboot fails
    // and the index ends up disconnected.
    filter.type = 0; // comes back as something else: no board
    keys.type = 5;
    EXPECT_EQ(UcIfReboot(0), UC_ERR_NO_BOARD);
    EXPECT_EQ(UcIfWriteData(0, 0, &b, 1), UC_ERR_NOT_CONNECTED);
}

namespace
{

class DummyUsbTest : public UsbTest
{
  protected:
    std::filesystem::path file;

    // Replaces the base SetUp instead of calling it; the fake boards need no preparation because
    // nothing is sent to them here.
    void SetUp() override
    {
        std::random_device rd;
        file = std::filesystem::temp_directory_path() / ("usbdummy_" + std::to_string(rd()) + ".ini");
        // Values are report bytes in hex, two digits each: 00 05 0000 0001 01 is command 5, status
        // 0, length 1, payload 1. The stream is a temporary, so the file is closed before
        // install() uses it.
        std::ofstream(file) << "[0x05]\n1=ignored\n"
                               "[Rx0x05]\n1=00050000000101\n2=00050000000100\n"
                               "[Rx0x70]\n1=0070000000080102000003040000\n"
                               "[Rx0x14]\n1=00140000000141\n2=00140000000142\n4=00140000000143\n"
                               "[Rx0x5X]\n1=00510000000212\n2=00500000000\n";
        ManagerSettings s;
        s.dummyResponse = true;
        s.dummyFile = file.string();
        install(s);
    }

    void TearDown() override
    {
        // The Manager goes first, then the file its answers come from.
        UsbTest::TearDown();
        std::filesystem::remove(file);
    }
};

} // namespace

TEST_F(DummyUsbTest, AnswersComeFromTheFileAndTheLastRepeats)
{
    ASSERT_EQ(UcIfConnect(0), 0);
    ASSERT_EQ(UcIfConnect(1), 0); // first virtual board is type 1, the second type 0
    EXPECT_EQ(transport->enumerations, 0);
    int32_t v[2] = {};
    ASSERT_EQ(UcIfReadVersion(0, v), 0);
    EXPECT_EQ(v[0], 0x00000201);
    EXPECT_EQ(v[1], 0x00000403);
    int32_t p = 0;
    ASSERT_EQ(UcIfReadCurrentProgram(0, &p), 0);
    EXPECT_EQ(p, 10);
    ASSERT_EQ(UcIfReadCurrentProgram(0, &p), 0);
    EXPECT_EQ(p, 11);
    ASSERT_EQ(UcIfReadCurrentProgram(0, &p), 0); // key "3" missing: the list ends at "2"
    EXPECT_EQ(p, 11);

    int32_t kind = -1, edge = -1, value = -1;
    ASSERT_EQ(UcIfReadEncoder(&kind, &edge, &value), 0);
    EXPECT_EQ(kind, 1);
    // The line gives a length of 2 but only the byte 0x12; the missing low byte reads as zero.
    EXPECT_EQ(value, 0x12 << 8);
    // An odd digit at the end is dropped: 0x50 with length word 0 does not match.
    EXPECT_EQ(UcIfReadEncoder(&kind, &edge, &value), UC_ERR_ANSWER);

    // No list for the command: an all-zero answer, which does not match.
    EXPECT_EQ(UcIfReboot(0), UC_ERR_ANSWER);
    // No 0x30 answer in any list: given up instead of read for ever.
    EXPECT_EQ(UcIfChangeActiveState(1, 1), UC_ERR_STATE_TIMEOUT);
    // Together with the enumeration count of 0 above, this shows that dummy mode leaves the
    // transport alone.
    EXPECT_TRUE(filter.requests.empty());
}

TEST(DummyAnswers, ParseTakesAtMost31Bytes)
{
    // 80 digits are 40 bytes; bytes 0 to 30 are filled and the other nine are dropped.
    std::string text(80, 'A');
    Report r = DummyAnswers::parse(text);
    EXPECT_EQ(r[30], 0xAA);
    EXPECT_EQ(r[31], 0x00);
    EXPECT_EQ(DummyAnswers::sectionFor(0x11), "Rx0x11");
    EXPECT_EQ(DummyAnswers::sectionFor(0x51), "Rx0x5X");
    EXPECT_EQ(DummyAnswers::sectionFor(0x99), "Rx0x5X");
}

TEST(UsbSettings, ReadFromTheSystemSettingsFile)
{
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("usbsettings_" + std::to_string(rd()));
    std::filesystem::create_directories(dir / "SysFile");
    ::setenv("ORVELIN_PROGRAM_DIR", dir.c_str(), 1);
    // No settings file exists yet, so both switches must come out false.
    ManagerSettings s = Manager::systemSettings();
    EXPECT_FALSE(s.noEndianConvert);
    EXPECT_FALSE(s.dummyResponse);
    std::ofstream(dir / "SysFile" / "Orvelin.ini")
        << "[System]\nUSBDummyResponse=True\n[Communication]\nNoEndianConvert=1\n";
    s = Manager::systemSettings();
    EXPECT_TRUE(s.noEndianConvert);
    EXPECT_TRUE(s.dummyResponse);
    EXPECT_EQ(std::filesystem::path(s.dummyFile), dir / "USBDummyResponse.ini");
    // Opening the stream empties the old file, so this is the sole setting left; "yes" is not
    // taken as true.
    std::ofstream(dir / "SysFile" / "Orvelin.ini") << "[System]\nUSBDummyResponse=yes\n";
    EXPECT_FALSE(Manager::systemSettings().dummyResponse);
    ::unsetenv("ORVELIN_PROGRAM_DIR");
    std::filesystem::remove_all(dir);
}
