#include "CQvAmVersionTables.h"
#include "CQvVerDB.h"
#include "QvInstallInfo.h"
#include "QvVersionInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace
{

// --- Version compare ---------------------------------------------------------

struct CompareCase {
    uint8_t a[3];
    uint8_t b[3];
    int32_t expected;
};

void PrintTo(const CompareCase &c, std::ostream *os)
{
    *os << int(c.a[0]) << '.' << int(c.a[1]) << '.' << int(c.a[2]) << "_vs_" << int(c.b[0]) << '.'
        << int(c.b[1]) << '.' << int(c.b[2]);
}

class CompareFileVersion : public ::testing::TestWithParam<CompareCase>
{
};

TEST_P(CompareFileVersion, GivesTheDocumentedAnswer)
{
    const CompareCase &c = GetParam();
    EXPECT_EQ(QvCompareFileVersion(c.a, c.b), c.expected);
    EXPECT_EQ(AmIfCompareFileVersion(c.a, c.b), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CompareFileVersion,
                         ::testing::Values(
                             // equal
                             CompareCase{{1, 2, 3}, {1, 2, 3}, 0}, CompareCase{{0, 0, 0}, {0, 0, 0}, 0},
                             // majors 0 and 1 are one generation: the minors decide
                             CompareCase{{1, 0, 0}, {0, 5, 0}, 2}, CompareCase{{0, 5, 0}, {1, 0, 0}, 2},
                             CompareCase{{0, 3, 1}, {1, 3, 9}, 3}, CompareCase{{1, 3, 0}, {0, 3, 0}, 3},
                             // any other major change is another generation
                             CompareCase{{2, 0, 0}, {1, 0, 0}, 1}, CompareCase{{1, 0, 0}, {2, 0, 0}, 1},
                             CompareCase{{0, 1, 1}, {255, 1, 1}, 1}, CompareCase{{3, 4, 5}, {4, 4, 5}, 1},
                             // same major: the minors, then only the revision
                             CompareCase{{1, 2, 0}, {1, 2, 7}, 3}, CompareCase{{5, 2, 1}, {5, 3, 1}, 2},
                             CompareCase{{5, 2, 9}, {5, 3, 1}, 2}, CompareCase{{9, 0, 0}, {9, 0, 1}, 3}));

TEST(CompareFileVersionNull, IsNeverReportedAsAMatch)
{
    const uint8_t v[3] = {1, 2, 3};
    EXPECT_EQ(AmIfCompareFileVersion(nullptr, v), 1);
    EXPECT_EQ(AmIfCompareFileVersion(v, nullptr), 1);
    EXPECT_EQ(AmIfCompareFileVersion(nullptr, nullptr), 1);
}

TEST(ScanVersion, CountsTheNumbersAndKeepsTheLowByte)
{
    struct {
        const char *text;
        int count;
        uint8_t v[3];
    } cases[] = {
        {"2.10.3", 3, {2, 10, 3}}, {"3.2", 2, {3, 2, 0}}, {"7", 1, {7, 0, 0}},    {"258.1.2", 3, {2, 1, 2}},
        {"abc", 0, {0, 0, 0}},     {"", 0, {0, 0, 0}},    {"1..2", 1, {1, 0, 0}}, {nullptr, 0, {0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text == nullptr ? "(null)" : c.text);
        uint8_t v[3] = {0xEE, 0xEE, 0xEE};
        EXPECT_EQ(QvScanVersion(c.text, v), c.count);
        EXPECT_EQ(v[0], c.v[0]);
        EXPECT_EQ(v[1], c.v[1]);
        EXPECT_EQ(v[2], c.v[2]);
    }
}

// --- Row files and lookups against a program folder -------------------------

class VersionFiles : public ::testing::Test
{
  protected:
    VersionFiles()
        : dir(fs::temp_directory_path() /
              ("harrowin-versions-" + std::to_string(std::random_device{}()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          db(CQvVerDB::GetInstance())
    {
        fs::create_directories(dir);
        fs::copy_file(fs::path(VERSIONS_FIXTURES) / "Ver.txt", dir / "Ver.txt");
        fs::copy_file(fs::path(VERSIONS_FIXTURES) / "Ver_Hard.txt", dir / "Ver_Hard.txt");
        Reload();
    }
    ~VersionFiles() override
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    void Reload()
    {
        tables.Load((dir / "Ver.txt").string(), (dir / "Ver_Hard.txt").string());
        db.LoadFile((dir / "Ver.txt").string().c_str());
    }
    void Write(const char *name, const std::string &text)
    {
        std::ofstream(dir / name, std::ios::binary) << text;
    }

    fs::path dir;
    CQvVerDB db; // a private copy, loaded from the folder
    CQvAmVersionTables tables;
};

TEST_F(VersionFiles, HardwareRowsAreTrimmedAndTypeIdsNormalised)
{
    const auto &rows = tables.HardwareRows();
    ASSERT_EQ(rows.size(), 7u);
    struct {
        const char *typeId, *name, *extra;
    } expected[] = {
        {"A1F", "BOARDA", "first"},
        {"A1F", "BOARDA-2", "second"},
        {"0", "BOARDZ", "zero"},
        {"0", "BOARDZERO", "zeros"},
        {"2B", "BOARDB", "b"},
        {"3C", "BOARDX", "not in the database"},
        {"1", "", ""},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].typeId, expected[i].typeId);
        EXPECT_EQ(rows[i].name, expected[i].name);
        EXPECT_EQ(rows[i].extra, expected[i].extra);
    }
}

TEST_F(VersionFiles, VersionRowsKeepFileOrderAndMissingFieldsAreEmpty)
{
    // Blanks outside quotes go before the quotes: " \"A\" " is A, not A\".
    Write("Ver.txt", "; comment\n\n  \"A\" , \" B \" ,c\r\nonly,two\n x,y,\"q,r\",v,extra\n");
    Reload();
    const auto &rows = tables.VersionRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "A");
    EXPECT_EQ(rows[0].key, "B");
    EXPECT_EQ(rows[0].text, "c");
    EXPECT_EQ(rows[0].version, "");
    EXPECT_EQ(rows[1].name, "only");
    EXPECT_EQ(rows[1].text, "");
    EXPECT_EQ(rows[2].text, "q,r"); // a quoted comma does not split
    EXPECT_EQ(rows[2].version, "v");
}

TEST_F(VersionFiles, MissingFilesLeaveEmptyTablesAndEveryLookupMisses)
{
    tables.Load((dir / "none.txt").string(), (dir / "none_hard.txt").string());
    EXPECT_TRUE(tables.VersionRows().empty());
    EXPECT_TRUE(tables.HardwareRows().empty());
    QVFPGAFILEINFO info{};
    EXPECT_EQ(tables.GetFPGAFileInfo(0x0A1F, "BOARDA", &info, db), 0);
    EXPECT_EQ(tables.GetFirmFileInfo("MAINCPU", &info), 0);
}

struct FpgaCase {
    uint16_t type;
    const char *name;
    int32_t result;
    const char *rowName; // null: record untouched
    const char *fileName;
    uint8_t version[3];
};

TEST_F(VersionFiles, FpgaLookupTable)
{
    const FpgaCase cases[] = {
        // found for 0x0A1F although the file writes 0A1F; name in any case, trimmed
        {0x0A1F, "  boarda ", 1, "BOARDA", "board_a.rbf", {1, 4, 0}},
        // the given name only has to begin the row's name: the first row wins
        {0x0A1F, "BOA", 1, "BOARDA", "board_a.rbf", {1, 4, 0}},
        // the second row is taken by its longer name, but the database has no entry
        {0x0A1F, "BOARDA-", 0, nullptr, nullptr, {}},
        // type id "0" is kept and found for type 0; version "7" gives the major only
        {0x0000, "boardz", 1, "BOARDZ", "board_z.rbf", {7, 0, 0}},
        // no number in the version: 0, but the names are filled
        {0x002B, "BOARDB", 0, "BOARDB", "board_b.rbf", {0, 0, 0}},
        // type or name do not fit, or the database does not know the board
        {0x0A1E, "BOARDA", 0, nullptr, nullptr, {}},
        {0x002B, "BOARDA", 0, nullptr, nullptr, {}},
        {0x003C, "BOARDX", 0, nullptr, nullptr, {}},
        {0x0A1F, "XBOARDA", 0, nullptr, nullptr, {}},
    };
    for (const FpgaCase &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.type));
        QVFPGAFILEINFO info;
        std::memset(&info, 0x5A, sizeof info);
        EXPECT_EQ(tables.GetFPGAFileInfo(c.type, c.name, &info, db), c.result);
        if (c.rowName == nullptr) {
            EXPECT_EQ(info.nFPGAType, 0x5A5A);
            continue;
        }
        EXPECT_EQ(info.nFPGAType, c.type);
        EXPECT_STREQ(info.szName, c.rowName);
        EXPECT_STREQ(info.szFileName, c.fileName);
        EXPECT_EQ(info.nMajor, c.version[0]);
        EXPECT_EQ(info.nMinor, c.version[1]);
        EXPECT_EQ(info.nRevision, c.version[2]);
    }
    QVFPGAFILEINFO info{};
    EXPECT_EQ(tables.GetFPGAFileInfo(0x0A1F, nullptr, &info, db), 0);
    EXPECT_EQ(tables.GetFPGAFileInfo(0x0A1F, "BOARDA", nullptr, db), 0);
}

TEST_F(VersionFiles, FirmwareLookupTable)
{
    const FpgaCase cases[] = {
        // the first SYST row whose name begins with the text: MAINCPU before MAINCPU2
        {0, "maincpu", 1, "MAINCPU", "main.mot", {2, 10, 3}},
        {0, "MAINCPU2", 1, "MAINCPU2", "second.mot", {9, 9, 9}},
        // row name and key in lower case, blanks around fields; "3.2" has no revision
        {0, " USBKEY", 1, "usbkey", "usb key.hex", {3, 2, 0}},
        {0, "BIGNUM", 1, "BIGNUM", "big.mot", {2, 1, 2}},
        {0, "NOVERSION", 0, "NOVERSION", "nover.mot", {0, 0, 0}},
        // an empty name begins every row
        {0, "", 1, "MAINCPU", "main.mot", {2, 10, 3}},
        // only an INFO row, or no row at all
        {0, "NOKEY", 0, nullptr, nullptr, {}},
        {0, "ZZZ", 0, nullptr, nullptr, {}},
    };
    for (const FpgaCase &c : cases) {
        SCOPED_TRACE(c.name);
        QVFPGAFILEINFO info;
        std::memset(&info, 0x5A, sizeof info);
        EXPECT_EQ(tables.GetFirmFileInfo(c.name, &info), c.result);
        if (c.rowName == nullptr) {
            EXPECT_EQ(info.nFPGAType, 0x5A5A);
            continue;
        }
        EXPECT_EQ(info.nFPGAType, 0);
        EXPECT_STREQ(info.szName, c.rowName);
        EXPECT_STREQ(info.szFileName, c.fileName);
        EXPECT_EQ(info.nMajor, c.version[0]);
        EXPECT_EQ(info.nMinor, c.version[1]);
        EXPECT_EQ(info.nRevision, c.version[2]);
    }
}

TEST_F(VersionFiles, OverlongTextsAreCutAndStayTerminated)
{
    const std::string longName(300, 'N');
    const std::string longFile(400, 'f');
    Write("Ver.txt",
          longName + ",SYST," + longFile + ",1.2.3\n" + longName + ",FPGA," + longFile + ",4.5.6\n");
    Write("Ver_Hard.txt", "1F," + longName + ",x\n");
    Reload();
    for (int fpga = 0; fpga < 2; ++fpga) {
        SCOPED_TRACE(fpga);
        QVFPGAFILEINFO info;
        std::memset(&info, 0x5A, sizeof info);
        const int32_t found =
            fpga ? tables.GetFPGAFileInfo(0x1F, "NNN", &info, db) : tables.GetFirmFileInfo("NNN", &info);
        ASSERT_EQ(found, 1);
        EXPECT_EQ(std::string(info.szName), longName.substr(0, 259));
        EXPECT_EQ(std::string(info.szFileName), longFile.substr(0, 259));
        EXPECT_EQ(info.nMajor, fpga ? 4 : 1);
    }
}

TEST_F(VersionFiles, UsbFirmwareVersionComesFromTheDatabase)
{
    struct {
        const char *name;
        int32_t result;
        uint8_t v[3];
    } cases[] = {
        {"USBFIRM", 1, {4, 5, 0}},        {"MAINCPU", 1, {2, 10, 3}},
        {"NOVERSION", 0, {0, 0, 0}},                                      // entry without a number
        {"NOKEY", 0, {0xEE, 0xEE, 0xEE}}, {"USB", 0, {0xEE, 0xEE, 0xEE}}, // exact keys only
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t v[3] = {0xEE, 0xEE, 0xEE};
        EXPECT_EQ(QvGetUSBFirmVersionInfo(c.name, v, db), c.result);
        EXPECT_EQ(v[0], c.v[0]);
        EXPECT_EQ(v[1], c.v[1]);
        EXPECT_EQ(v[2], c.v[2]);
    }
    EXPECT_EQ(QvGetUSBFirmVersionInfo("USBFIRM", nullptr, db), 0);
    EXPECT_EQ(QvGetUSBFirmVersionInfo(nullptr, nullptr, db), 0);
}

// --- C entry points over the program folder ---------------------------------

TEST(VersionExports, ProcessTablesAreReadFromTheProgramFolder)
{
    // This test's program folder holds the fixture files; nothing loads the
    // tables before the first lookup.
    ASSERT_EQ(VDbLoadFile((fs::path(VERSIONS_FIXTURES) / "Ver.txt").string().c_str()), 0u);
    QVFPGAFILEINFO info{};
    ASSERT_EQ(AmIfGetFPGAFileInfo(0x0000, "BOARDZ", &info), 1);
    EXPECT_STREQ(info.szFileName, "board_z.rbf");
    ASSERT_EQ(AmIfGetFirmFileInfo("usbkey", &info), 1);
    EXPECT_STREQ(info.szFileName, "usb key.hex");
    EXPECT_EQ(CQvAmVersionTables::Process().HardwareRows().size(), 7u);
}

TEST(VersionExports, ReadTheProcessTablesAndTheProcessDatabase)
{
    CQvAmVersionTables::Process().Load((fs::path(VERSIONS_FIXTURES) / "Ver.txt").string(),
                                       (fs::path(VERSIONS_FIXTURES) / "Ver_Hard.txt").string());
    ASSERT_EQ(VDbLoadFile((fs::path(VERSIONS_FIXTURES) / "Ver.txt").string().c_str()), 0u);
    QVFPGAFILEINFO info{};
    ASSERT_EQ(AmIfGetFPGAFileInfo(0x0A1F, "boarda", &info), 1);
    EXPECT_STREQ(info.szFileName, "board_a.rbf");
    EXPECT_EQ(info.nMinor, 4);
    ASSERT_EQ(AmIfGetFirmFileInfo("MAINCPU2", &info), 1);
    EXPECT_STREQ(info.szFileName, "second.mot");
    uint8_t v[3] = {};
    ASSERT_EQ(AmIfGetUSBFirmVersionInfo("USBFIRM", v), 1);
    EXPECT_EQ(v[1], 5);
    EXPECT_EQ(AmIfGetFPGAFileInfo(0x0A1F, nullptr, &info), 0);
    EXPECT_EQ(AmIfGetFirmFileInfo("MAINCPU", nullptr), 0);
}

} // namespace

// Every *IDN? asks for the serial number. A file (and drive root) left alone
// for a while is not read again; every change is still seen: a rewrite of
// the same length, a removal, a file made in another case.
TEST(SerialNumber, EveryChangeIsSeenAlsoOnceTheFileHasSettled)
{
    const fs::path root = fs::temp_directory_path() / ("serial_" + std::to_string(std::random_device{}()));
    fs::create_directories(root);
    const char *before = std::getenv("ORVELIN_DRIVE_ROOT");
    const std::string kept = before != nullptr ? before : "";
    setenv("ORVELIN_DRIVE_ROOT", root.c_str(), 1);
    // Past the file system's coarse clock.
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); };

    std::ofstream(root / "Serial.dat") << "; first line\nSN-0001\n";
    settle();
    EXPECT_EQ(QvSerialNumber(), "SN-0001");
    EXPECT_EQ(QvSerialNumber(), "SN-0001");
    std::ofstream(root / "Serial.dat") << "; first line\nSN-0002\n";
    EXPECT_EQ(QvSerialNumber(), "SN-0002");
    fs::remove(root / "Serial.dat");
    EXPECT_EQ(QvSerialNumber(), "");
    settle();
    EXPECT_EQ(QvSerialNumber(), "");
    std::ofstream(root / "SERIAL.DAT") << "SN-0003\n";
    EXPECT_EQ(QvSerialNumber(), "SN-0003");

    if (before != nullptr)
        setenv("ORVELIN_DRIVE_ROOT", kept.c_str(), 1);
    else
        unsetenv("ORVELIN_DRIVE_ROOT");
    fs::remove_all(root);
}
