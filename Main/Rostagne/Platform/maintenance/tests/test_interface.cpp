/*
 * Drives the library's Su calls against an emulated unit and checks three things: return codes,
 * the unit's flash contents and the files or program calls left behind. Record calls change local
 * copies first; SuWriteAll and SuReadAll then move those over the link, or through batch programs
 * and S-record files when the link fails. The tests steer the batches through the fixture's
 * exitCodes and onRun and find the started programs in calls. Image tests check how a slot number
 * becomes a flash selector and address, and how the same slots appear in S-records and programmer
 * arguments.
 */
#include "NamedPipes.h"
#include "fixture.h"

#include "crc32.h"
#include "srecord.h"

#include <Yarrowd.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>

using namespace maintcodec;

namespace
{

constexpr uint32_t kMaintain = 0x7FC0000;
constexpr uint32_t kTransceiver = 0x7FA0000;

// Decodes into a fixed 64 KiB buffer and cuts it to the bytes stored, so the size of the result is
// itself a check on the file.
std::vector<uint8_t> decodeFile(const std::string &text)
{
    std::vector<uint8_t> out(64 * 1024);
    SRecordDecode d = decodeSRecords(text, out.data(), out.size());
    EXPECT_TRUE(d.ok);
    out.resize(d.stored);
    return out;
}

// Relative to the fixture's root: callers wrap the result in path() to reach the file that the
// batches exchange with the library.
std::string fallback(const std::string &name)
{
    return "C/Program Files/Velmora/Orvelin/Download/Orvelin/" + name;
}

} // namespace

TEST_F(YarrowdTest, UnitInfoFillsTheAreaWithOnes)
{
    // The value is stored little-endian in the first four bytes, so 5 reads back as 5, 0, 0, 0;
    // the remaining 332 bytes must be 0xFF.
    uint32_t v = 5;
    ASSERT_EQ(SuWriteUnitInfo(&v), 0);
    uint8_t area[336];
    ASSERT_EQ(SuReadUnitInfo(area), 0);
    EXPECT_EQ(area[0], 5);
    EXPECT_EQ(area[1], 0);
    EXPECT_EQ(area[2], 0);
    EXPECT_EQ(area[3], 0);
    for (int i = 4; i < 336; ++i)
        ASSERT_EQ(area[i], 0xFF) << i;
    EXPECT_EQ(SuWriteUnitInfo(nullptr), SU_ERR_ARGUMENT);
    EXPECT_EQ(SuReadMac(nullptr), SU_ERR_ARGUMENT);
}

// A program folder that moves the local plan moves the emulator's
// maintenance port with it: the library adds the shift on 127.0.0.1 only.
TEST_F(YarrowdTest, TheLocalPlanShiftMovesTheEmulatorsPort)
{
    auto &env = yarrowd::environment();
    // Seven below the server's real port, so only port plus shift reaches it: with a server on
    // 40007, the port is 40000 and the shift 7.
    env.port = static_cast<uint16_t>(server.port() - 7);
    env.localPlanShift = 7;
    EXPECT_EQ(yarrowd::killTasks(2000), 0);
    EXPECT_TRUE(yarrowd::connectionOpen());
    // An open connection would be used again without looking at the port, so it has to go before
    // the shift is taken away.
    yarrowd::closeConnection();

    env.localPlanShift = 0;
    EXPECT_EQ(yarrowd::killTasks(2000), SU_ERR_CONNECTION) << "the port without the shift";
}

TEST_F(YarrowdTest, RecordsRoundTripThroughTheUnitFlash)
{
    // Four words of 4 bytes that land at offsets 412 to 427 of the maintain record; the checks
    // below look at the first word (412) and the last (412 + 3 * 4 = 424).
    QVBOARDINFO board = {{0x11223344, 2, 3, 0xFFFFFFFF}};
    const uint8_t mac[6] = {0x00, 0x80, 0xC2, 0x01, 0x02, 0x03};
    uint32_t unitInfo = 0x0A0B0C0D;
    std::vector<uint8_t> table = pattern(SU_TRANSCEIVER_TABLE_SIZE, 7);
    ASSERT_EQ(SuWriteBoardInfo(&board), 0);
    ASSERT_EQ(SuWriteMac(mac), 0);
    ASSERT_EQ(SuWritePlimsk(1234567), 0);
    ASSERT_EQ(SuWriteUnitInfo(&unitInfo), 0);
    ASSERT_EQ(SuWriteTranceiver(table.data()), 0);
    ASSERT_EQ(SuWriteAll(), 0);

    // The maintain record's layout in the unit's flash 0.
    std::vector<uint8_t> rec = unit.readFlash(0, kMaintain, 776);
    EXPECT_EQ(getLe32(&rec[412]), 0x11223344u);
    EXPECT_EQ(getLe32(&rec[424]), 0xFFFFFFFFu);
    EXPECT_EQ(0, std::memcmp(&rec[428], mac, 6));
    EXPECT_EQ(getLe32(&rec[436]), 1234567u);
    EXPECT_EQ(getLe32(&rec[440]), 0x0A0B0C0Du);
    // The record's last byte was set by none of the calls above and must go out as 0xFF.
    EXPECT_EQ(rec[775], 0xFF);
    EXPECT_EQ(unit.readFlash(0, kTransceiver, table.size()), table);
    auto log = unit.requests();
    // Two record writes and then the reset, which has to come last because it ends the connection.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].header.command, kResetFpga);
    // With the link working, no batch program may be started.
    EXPECT_TRUE(calls.empty());

    // Clears the local copies, so the values compared below can only have come from the unit's
    // flash.
    yarrowd::resetRecords();
    ASSERT_EQ(SuReadAll(), 0);
    QVBOARDINFO b2{};
    uint8_t mac2[6] = {};
    std::vector<uint8_t> table2(table.size());
    SuReadBoardInfo(&b2);
    SuReadMac(mac2);
    SuReadTranceiver(table2.data());
    EXPECT_EQ(0, std::memcmp(&b2, &board, sizeof board));
    EXPECT_EQ(0, std::memcmp(mac2, mac, 6));
    EXPECT_EQ(table2, table);
}

TEST_F(YarrowdTest, WriteAllFallsBackToTheDownloadBatches)
{
    // With no server the flash writes fail at once, which sends both records to the batches.
    server.stop();
    const uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
    SuWriteMac(mac);
    // The link is down, so the final reset cannot reach the controller.
    EXPECT_EQ(SuWriteAll(), SU_ERR_CONNECTION);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].program, path("prog/download_transceiver.bat"));
    EXPECT_EQ(calls[1].program, path("prog/download_maintain.bat"));
    EXPECT_TRUE(calls[0].args.empty());
    std::vector<uint8_t> m = decodeFile(readText(path(fallback("maintain.flash"))));
    ASSERT_EQ(m.size(), 776u);
    EXPECT_EQ(0, std::memcmp(&m[428], mac, 6));
    std::string text = readText(path(fallback("transceiver.flash")));
    // S325 is an S3 record with a count of 0x25 = 37 bytes: 4 of address, 32 of data and 1
    // checksum. The leading line break shows that a header record comes before it.
    EXPECT_NE(text.find("\nS32507FA0000"), std::string::npos);

    calls.clear();
    // The failing batch decides the code: -7 for the maintain record, -6 for the transceiver
    // table. In the second call both programs fail, and the transceiver's code is returned because
    // that batch comes first.
    exitCodes["download_maintain.bat"] = 1;
    EXPECT_EQ(SuWriteAll(), -7);
    exitCodes["download_transceiver.bat"] = 3;
    EXPECT_EQ(SuWriteAll(), -6);
}

TEST_F(YarrowdTest, ReadAllFallsBackToTheReadBatches)
{
    server.stop();
    std::vector<uint8_t> table = pattern(SU_TRANSCEIVER_TABLE_SIZE, 3);
    std::vector<uint8_t> rec = pattern(776, 9);
    // Plays the part of the read batches: it leaves the S-record file that the library picks up
    // after the run. The images are captured by reference, so changing rec or table below changes
    // what the next run delivers.
    onRun = [&](const ProgramCall &c) {
        const std::string name = std::filesystem::path(c.program).filename().string();
        auto put = [&](const std::string &file, const std::vector<uint8_t> &img, uint32_t base) {
            std::string text = encodeSRecords(img.data(), img.size(), base, file);
            std::filesystem::create_directories(std::filesystem::path(path(fallback(file))).parent_path());
            std::ofstream(path(fallback(file))) << text;
        };
        if (name == "read_transceiver.bat")
            put("transceiver.flash", table, kTransceiver);
        if (name == "read_maintain.bat")
            put("maintain.flash", rec, kMaintain);
    };
    ASSERT_EQ(SuReadAll(), 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].program, path("prog/read_transceiver.bat"));
    EXPECT_EQ(calls[1].program, path("prog/read_maintain.bat"));
    std::vector<uint8_t> got(table.size());
    SuReadTranceiver(got.data());
    EXPECT_EQ(got, table);
    uint8_t mac[6];
    SuReadMac(mac);
    EXPECT_EQ(0, std::memcmp(mac, &rec[428], 6));

    // A fall-back file of another size, larger ones included, is refused.
    for (std::size_t n : {775u, 778u}) {
        // One byte short of 776, then two bytes over. The transceiver table is still valid here,
        // so the read gets as far as the maintain record and returns -3.
        rec = pattern(n, 1);
        EXPECT_EQ(SuReadAll(), -3) << n;
    }
    table.resize(100);
    EXPECT_EQ(SuReadAll(), -2);
    // The table is still 100 bytes long, yet the result is -4 and not -2: the exit code is judged
    // before the file.
    exitCodes["read_transceiver.bat"] = 1;
    EXPECT_EQ(SuReadAll(), -4);
    exitCodes["read_transceiver.bat"] = 0;
    // A valid table is needed again, or the read would stop at -2 before reaching the maintain
    // batch.
    table = pattern(SU_TRANSCEIVER_TABLE_SIZE, 3);
    exitCodes["read_maintain.bat"] = 2;
    EXPECT_EQ(SuReadAll(), -5);
}

TEST_F(YarrowdTest, ReadBrokenOffLeavesTheRecordUntouched)
{
    const uint8_t mac[6] = {9, 8, 7, 6, 5, 4};
    SuWriteMac(mac);
    std::vector<uint8_t> other = pattern(776, 42);
    // The flash holds other data than the local record, so a half-read record that was taken over
    // would show up in the address bytes compared at the end.
    unit.writeFlash(0, kMaintain, other.data(), other.size());
    unit.writeFlash(0, kTransceiver, other.data(), other.size());
    // Both faults name the read command, so they are used up in the order of the reads:
    // transceiver table first, maintain record second.
    unit.injectFault({kReadFlash, emulator::FaultKind::Close});    // transceiver: batch rescues it
    unit.injectFault({kReadFlash, emulator::FaultKind::Truncate}); // maintain: half the data, then close
    exitCodes["read_maintain.bat"] = 1;
    onRun = [&](const ProgramCall &c) {
        if (std::filesystem::path(c.program).filename() == "read_transceiver.bat") {
            // The content does not matter, only the full table size: the table read must succeed
            // for SuReadAll to go on to the maintain record.
            std::vector<uint8_t> t(SU_TRANSCEIVER_TABLE_SIZE);
            std::ofstream(path(fallback("transceiver.flash")))
                << encodeSRecords(t.data(), t.size(), kTransceiver, "transceiver.flash");
        }
    };
    std::filesystem::create_directories(std::filesystem::path(path(fallback("x"))).parent_path());
    EXPECT_EQ(SuReadAll(), -5);
    uint8_t got[6];
    SuReadMac(got);
    EXPECT_EQ(0, std::memcmp(got, mac, 6));
}

TEST_F(YarrowdTest, SerialNumberFile)
{
    EXPECT_EQ(SuReadSerialNumber(nullptr), -1);
    // Exactly ten characters without a terminator, which is why the comparisons below pass the
    // length 10.
    char out[10];
    EXPECT_EQ(SuReadSerialNumber(out), -1); // no file yet
    // Fourteen characters are given and the file keeps the first ten.
    ASSERT_EQ(SuWriteSerialNumber("ABCDEFGHIJKLMN"), 0);
    EXPECT_EQ(readText(path("C/Serial.dat")), "ABCDEFGHIJ");
    ASSERT_EQ(SuReadSerialNumber(out), 0);
    EXPECT_EQ(std::string(out, 10), "ABCDEFGHIJ");
    // The text ends at the first zero byte, so the file holds only two characters.
    ASSERT_EQ(SuWriteSerialNumber("AB\0CD"), 0);
    EXPECT_EQ(readText(path("C/Serial.dat")), "AB");
    // The fill proves that reading a short file sets the unused eight characters to zero instead
    // of leaving them alone.
    std::memset(out, 'x', sizeof out);
    ASSERT_EQ(SuReadSerialNumber(out), 0);
    EXPECT_EQ(std::string(out, 10), std::string("AB\0\0\0\0\0\0\0\0", 10));
}

TEST_F(YarrowdTest, RunningTimeRecordFiles)
{
    uint32_t count = 99;
    EXPECT_EQ(SuReadPlimsk(&count), 0); // missing file: no running time yet
    EXPECT_EQ(count, 0u);
    // A record is a little-endian counter followed by the low byte of the sum of its four bytes.
    // 0x10 + 0x20 + 0x30 + 0x40 gives 0xA0; four times 0xFF gives 0x3FC, so the check byte is
    // 0xFC.
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t rc;
        uint32_t count;
    } cases[] = {
        {{0x10, 0x20, 0x30, 0x40, 0xA0}, 0, 0x40302010},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFC}, 0, 0xFFFFFFFF},
        {{0x10, 0x20, 0x30, 0x40, 0xA1}, -1, 0}, // check byte does not match
        {{0x10, 0x20, 0x30, 0x40}, -1, 0},       // no check byte
        {{0x05, 0x00, 0x00}, -1, 0},
        {{0x07, 0x00, 0x00, 0x00, 0x07, 0xEE, 0xEE, 0xEE, 0xEE}, 0, 7}, // bytes after the record
        {{}, -1, 0},
    };
    for (const Case &c : cases) {
        writeFile(path("C/Plimsk1.dat"), c.bytes);
        // A value other than 0 beforehand shows that a failed read also clears the caller's
        // counter.
        count = 7;
        EXPECT_EQ(SuReadPlimsk(&count), c.rc) << c.bytes.size();
        EXPECT_EQ(count, c.count) << c.bytes.size();
    }
}

TEST_F(YarrowdTest, ClearRemovesBothRunningTimeCopies)
{
    writeFile(path("C/Plimsk1.dat"), {1, 0, 0, 0, 1});
    writeFile(path("C/Plimsk2.dat"), {1, 0, 0, 0, 1});
    EXPECT_EQ(SuClearPlimsk(), 0);
    EXPECT_FALSE(std::filesystem::exists(path("C/Plimsk1.dat")));
    EXPECT_FALSE(std::filesystem::exists(path("C/Plimsk2.dat")));
    // Only the second copy: it goes too, or the counter would bring it back.
    writeFile(path("C/Plimsk2.dat"), {1, 0, 0, 0, 1});
    EXPECT_EQ(SuClearPlimsk(), 0);
    EXPECT_FALSE(std::filesystem::exists(path("C/Plimsk2.dat")));
    // A copy that cannot be removed (a non-empty folder in its place) fails.
    std::filesystem::create_directories(path("C/Plimsk1.dat/x"));
    writeFile(path("C/Plimsk2.dat"), {1, 0, 0, 0, 1});
    // The failure on the first copy must not stop the removal of the second, which the next check
    // confirms.
    EXPECT_EQ(SuClearPlimsk(), -1);
    EXPECT_FALSE(std::filesystem::exists(path("C/Plimsk2.dat")));
}

TEST_F(YarrowdTest, ImageSlotsAddressTheirFlash)
{
    // Indexed by slot number. Slots 0 to 4 lie in flash 0 and slots 5 to 8 in flash 1, at steps of
    // 24 MiB (0x1800000); slot 0 is the one at 96 MiB.
    struct Slot {
        int selector;
        uint32_t address;
    } slots[] = {{0, 0x6000000}, {0, 0},         {0, 0x1800000}, {0, 0x3000000}, {0, 0x4800000},
                 {1, 0},         {1, 0x1800000}, {1, 0x3000000}, {1, 0x4800000}};
    const std::string bin = path("img.bin");
    for (int s = 0; s < 9; ++s) {
        std::vector<uint8_t> img = pattern(6, static_cast<uint8_t>(s));
        writeFile(bin, img);
        unit.clearRequests();
        // The second argument alternates with the slot to cover both forms. When it is 1, 16 is
        // added to the selector, so slot 5 goes out as 1 + 16 = 17.
        ASSERT_EQ(SuWriteBinary2Flash(s, s % 2, bin.c_str(), 1000, 1000), 0) << s;
        EXPECT_EQ(unit.readFlash(slots[s].selector, slots[s].address, 6), img) << s;
        auto log = unit.requests();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].header.selector, slots[s].selector + (s % 2 ? 16 : 0)) << s;
    }
    // The file is missing too, but the slot number is checked first and decides the code.
    EXPECT_EQ(SuWriteBinary2Flash(9, 0, path("missing.bin").c_str(), 1000, 1000), SU_ERR_ARGUMENT);
    EXPECT_EQ(SuWriteBinary2Flash(-1, 0, bin.c_str(), 1000, 1000), SU_ERR_ARGUMENT);
    EXPECT_EQ(SuWriteBinary2Flash(0, 0, path("missing.bin").c_str(), 1000, 1000), SU_ERR_FILE_OPEN);
    writeFile(bin, {1, 2, 3});
    EXPECT_EQ(SuWriteBinary2Flash(0, 0, bin.c_str(), 1000, 1000), SU_ERR_ARGUMENT); // odd length

    const std::string srec = path("img.flash");
    std::vector<uint8_t> img = pattern(100, 5);
    std::ofstream(srec) << encodeSRecords(img.data(), img.size(), 0x12345678, "img.flash");
    ASSERT_EQ(SuWriteSformat2Flash(6, 0, srec.c_str(), 1000, 1000), 0);
    EXPECT_EQ(unit.readFlash(1, 0x1800000, 100), img); // record addresses do not matter
    // A valid header record alone carries no data and is refused.
    std::ofstream(srec) << "S0030000FC\n";
    EXPECT_EQ(SuWriteSformat2Flash(6, 0, srec.c_str(), 1000, 1000), SU_ERR_SRECORD);
    // An S2 record whose last byte is 00, although its bytes add up to 0x12 and call for the
    // checksum 0xED.
    std::ofstream(srec) << "S2080000000102030400\n";
    EXPECT_EQ(SuWriteSformat2Flash(6, 0, srec.c_str(), 1000, 1000), SU_ERR_SRECORD);
}

// An image named by the caller that is a pipe is refused at once, as a file
// that cannot be opened; nothing waits for a writer of the pipe.
TEST_F(YarrowdTest, ImageThatIsAPipeIsRefusedAtOnce)
{
    const std::string pipe = path("pipe.flash");
    std::filesystem::create_directories(root);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto results = test_pipes::RunReleasing({pipe}, std::chrono::milliseconds(2000), [&] {
        return std::vector<int32_t>{SuWriteSformat2Flash(6, 0, pipe.c_str(), 1000, 1000),
                                    SuWriteBinary2Flash(0, 0, pipe.c_str(), 1000, 1000),
                                    SuConvertSformat2BinaryData(pipe.c_str(), path("out.bin").c_str())};
    });
    EXPECT_TRUE(results.inTime) << "waited on the pipe for " << results.took.count() << " ms";
    // The code depends on the kind of image: the two calls that take S-records report an S-record
    // error, the binary one a file that cannot be opened.
    EXPECT_EQ(results.value, (std::vector<int32_t>{SU_ERR_SRECORD, SU_ERR_FILE_OPEN, SU_ERR_SRECORD}));
    EXPECT_FALSE(std::filesystem::exists(path("out.bin")));
    EXPECT_TRUE(unit.requests().empty());
}

TEST_F(YarrowdTest, FlashProgrammerCommandLine)
{
    const std::string srec = path("fw.flash");
    std::vector<uint8_t> img = pattern(40, 2);
    std::ofstream(srec) << encodeSRecords(img.data(), img.size(), 0, "fw.flash");
    std::string tmpText;
    // The temporary file is deleted after the run, so its text has to be copied while the program
    // is supposed to be running.
    onRun = [&](const ProgramCall &c) { tmpText = readText(c.args.at(3)); };

    ASSERT_EQ(SuWriteSformat2FlashWithNiosProgrammer(6, 1, srec.c_str()), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].program, path("prog/nios2-flash-programmer.exe"));
    const std::string tmp = calls[0].args.at(3);
    // Slot 6 lies in flash 1, which has the base 0x18000000; flash 0 has 0x10000000, as the second
    // run shows. The trailing -g comes from the second argument being 1.
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"--base=0x18000000", "--debug",
                                                       "--cable=USB-Blaster [USB-0]", tmp, "-g"}));
    // A fresh file in the program's Tmp/ folder, gone after the run.
    EXPECT_EQ(std::filesystem::path(tmp).parent_path(), std::filesystem::path(path("prog/Tmp")));
    EXPECT_EQ(std::filesystem::path(tmp).filename().string().rfind("dwnld_tmp", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(tmp));
    // The source records start at address 0; the temporary file carries them moved to slot 6 at
    // 0x1800000, with the data unchanged.
    EXPECT_NE(tmpText.find("\nS32501800000"), std::string::npos);
    EXPECT_EQ(decodeFile(tmpText), img);

    const std::string bin = path("fw.bin");
    writeFile(bin, img);
    calls.clear();
    ASSERT_EQ(SuWriteBinary2FlashWithNiosProgrammer(0, 0, bin.c_str()), 0);
    ASSERT_EQ(calls.size(), 1u);
    // Without the flag the -g argument is left out altogether, not passed as an empty string.
    EXPECT_EQ(calls[0].args.size(), 4u);
    EXPECT_EQ(calls[0].args[0], "--base=0x10000000");
    EXPECT_NE(tmpText.find("\nS32506000000"), std::string::npos);

    exitCodes["nios2-flash-programmer.exe"] = 1;
    EXPECT_EQ(SuWriteBinary2FlashWithNiosProgrammer(1, 0, bin.c_str()), SU_ERR_PROGRAM);
    EXPECT_EQ(SuWriteBinary2FlashWithNiosProgrammer(9, 0, bin.c_str()), SU_ERR_ARGUMENT);
    EXPECT_EQ(SuWriteSformat2FlashWithNiosProgrammer(2, 0, path("none.flash").c_str()), SU_ERR_SRECORD);
    // Holds after the failed runs as well: a program error must not leave its temporary file
    // behind.
    EXPECT_TRUE(std::filesystem::is_empty(path("prog/Tmp")));
}

TEST_F(YarrowdTest, ConversionsBetweenBinaryAndSRecords)
{
    const std::string bin = path("a.bin");
    const std::string srec = path("a.flash");
    std::vector<uint8_t> img = pattern(1000, 4);
    writeFile(bin, img);
    ASSERT_EQ(SuConvertBinary2SformatData(7, bin.c_str(), srec.c_str()), 0);
    std::string text = readText(srec);
    EXPECT_NE(text.find("\nS32503000000"), std::string::npos); // slot 7: 48 MiB
    EXPECT_TRUE(std::filesystem::is_empty(path("prog/Tmp")));

    const std::string bin2 = path("b.bin");
    ASSERT_EQ(SuConvertSformat2BinaryData(srec.c_str(), bin2.c_str()), 0);
    // The way back drops the slot's address: the binary starts with the first data byte, without
    // 48 MiB of filling in front.
    EXPECT_EQ(readText(bin2), std::string(img.begin(), img.end()));
    EXPECT_EQ(SuConvertSformat2BinaryData(srec.c_str(), path("no/such/dir/x.bin").c_str()), SU_ERR_FILE_OPEN);
    EXPECT_EQ(SuConvertBinary2SformatData(9, bin.c_str(), srec.c_str()), SU_ERR_ARGUMENT);
    // An output that cannot be created gives a different code in each direction: a program error
    // here, a file error for the binary above.
    EXPECT_EQ(SuConvertBinary2SformatData(0, bin.c_str(), path("no/such/dir/x.flash").c_str()),
              SU_ERR_PROGRAM);
}
