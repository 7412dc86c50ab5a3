#include "Mivvel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../src/MivvelInternal.h"
#include "MivvelTestFolder.h"

namespace fs = std::filesystem;

namespace
{

// Runs first: nothing has moved the folder yet.
TEST(MivvelFolder, CapturedAtLoadFromTheCurrentFolder)
{
    EXPECT_EQ(mivvel::SettingsFolder(), fs::current_path().string() + "/");
}

class MivvelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        folder = std::make_unique<mivvel::TestFolder>(
            "mivvel_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        dir = folder->path();
    }
    void TearDown() override { folder.reset(); }
    void UseFixture()
    {
        fs::copy_file(fs::path(ORVELIN_SOURCE_DIR) /
                          "Main/Rostagne/Platform/utility/tests/fixtures/SuData_Orveli.txt",
                      dir / "SuData_Orveli.txt");
    }
    void Write(const std::string &text)
    {
        std::ofstream(dir / "SuData_Orveli.txt", std::ios::binary) << text;
    }

    std::unique_ptr<mivvel::TestFolder> folder;
    fs::path dir;
};

struct Case {
    int id;
    int result;
    const char *text;
    int value;
};

void Check(const Case &c)
{
    char text[MIVVEL_TEXT_SIZE];
    std::memset(text, 'x', sizeof text);
    int value = 12345;
    EXPECT_EQ(Mivvel(c.id, text, &value), c.result) << "id " << c.id;
    EXPECT_STREQ(text, c.text) << "id " << c.id;
    EXPECT_EQ(value, c.value) << "id " << c.id;
}

TEST_F(MivvelTest, FixtureTable)
{
    UseFixture();
    const Case cases[] = {
        {2001, 0, "GPIB", 2},               // header and key in another case, blanks around
        {2002, 0, "9600", 9600},            //
        {2003, 4, "", -1},                  // 9 is not a word length
        {2004, 0, "Odd", 1},                // blanks trimmed
        {2005, 0, "1.5", 1},                //
        {2006, 0, "Xon/Xoff", 1},           // the list's own spelling
        {2007, 0, "12abc", 12},             // decimal: leading digits
        {2008, 0, "5001", 5001},            //
        {2010, 0, "-3", -3},                // leading '=' skipped
        {2011, 0, "3", 3},                  // found in a later section
        {2009, 3, "", -1},                  // stands only before the section header
        {1001, 3, "", -1},                  // empty value counts as missing
        {1101, 0, "169.254.0.1", -1},       // string: number -1
        {1102, 0, "255.255.0.0", -1},       //
        {1104, 3, "", -1},                  // key not in the file
        {3001, 0, "00:1A:2B:3C:4D:5E", -1}, // case of a text kept
        {4001, 0, "ON", 1},                 //
        {4002, 4, "", -1},                  // not a switch word
        {4003, 0, "QV4010B 100G Unit", 0x00040102},
        {4014, 0, "(Blank)", 0},                   // DummyUnit2
        {4025, 0, "QV4010A 40G Unit", 0x00040101}, // first nine characters decide
        {4036, 4, "", -1},                         // DummyUnit4: no such model
        {4024, 0, "OFF", 0},                       // Unit2Opt10
        {4084, 0, "ON", 1},                        // Sw1-16
        {4109, 0, "ON", 1},                        // Sw3-09
        {5001, 3, "", -1},                         // no [Serial No.] section at all
        {9999, 1, "", -1},                         // not in the table
        {4110, 1, "", -1},                         //
        {0, 1, "", -1},
    };
    for (const auto &c : cases)
        Check(c);
}

TEST_F(MivvelTest, NoFile)
{
    Check({2001, 2, "", -1});
    Check({9999, 1, "", -1}); // the id is checked before the file
}

TEST_F(MivvelTest, HeaderMustBeTheWholeLine)
{
    Write("[Remote] \nActiveIf=GPIB\n");
    Check({2001, 3, "", -1});
    Write(" [Remote]\nActiveIf=GPIB\n");
    Check({2001, 3, "", -1});
    Write("[Remote]\r\nActiveIf=Ethernet\r\n"); // lines ended the Windows way
    Check({2001, 0, "Ethernet", 3});
}

TEST_F(MivvelTest, LongLinesAreReadInPieces)
{
    const std::string longValue(80, '7');
    Write("[IP Address]\nWinGateway=" + longValue + "\nFirmGateway=1.2.3.4\n");
    // The first piece holds 63 characters: the key, "=" and 52 of the digits.
    Check({1103, 0, std::string(52, '7').c_str(), -1});
    Check({1106, 0, "1.2.3.4", -1});
}

TEST_F(MivvelTest, EveryDipSwitchIdReadsItsOwnKey)
{
    // Each key gets its own pseudo-random switch value, so an id that reads
    // a neighbour's key shows up.
    std::vector<std::pair<int, std::string>> rows = {{4001, "ComDbfunc"}, {4002, "ComDummyu"}};
    int id = 4003;
    for (int unit = 1; unit <= 6; ++unit) {
        ++id; // DummyUnit<unit>
        for (int opt = 1; opt <= 10; ++opt)
            rows.push_back({id++, "Unit" + std::to_string(unit) + "Opt" + std::to_string(opt)});
    }
    const int banks[][2] = {{1, 16}, {2, 16}, {3, 9}};
    for (const auto &bank : banks)
        for (int sw = 1; sw <= bank[1]; ++sw) {
            char key[16];
            std::snprintf(key, sizeof key, "Sw%d-%02d", bank[0], sw);
            rows.push_back({id++, key});
        }
    EXPECT_EQ(id, 4110);

    std::string file = "[Dip switch]\n";
    unsigned seed = 12345;
    std::vector<int> bits;
    for (const auto &row : rows) {
        seed = seed * 1103515245u + 12345u;
        bits.push_back((seed >> 16) & 1);
        file += row.second + "=" + (bits.back() ? "ON" : "OFF") + "\n";
    }
    for (int unit = 1; unit <= 6; ++unit)
        file += "DummyUnit" + std::to_string(unit) + "=" + (unit % 2 ? "QV4020A OTN Unit" : "(Blank)") + "\n";
    file += "[Serial No.]\nSerMainf=M0\n";
    for (int slot = 1; slot <= 6; ++slot)
        file += "SerSLOT" + std::to_string(slot) + "=S" + std::to_string(slot) + "\n";
    Write(file);

    for (size_t i = 0; i < rows.size(); ++i)
        Check({rows[i].first, 0, bits[i] ? "ON" : "OFF", bits[i]});
    for (int unit = 1; unit <= 6; ++unit) {
        const bool otn = unit % 2 != 0;
        Check({4003 + 11 * (unit - 1), 0, otn ? "QV4020A OTN Unit" : "(Blank)", otn ? 0x00040201 : 0});
    }
    Check({5001, 0, "M0", -1});
    for (int slot = 1; slot <= 6; ++slot)
        Check({5001 + slot, 0, ("S" + std::to_string(slot)).c_str(), -1});
}

TEST_F(MivvelTest, NullOutputsAreSkipped)
{
    UseFixture();
    int value = 0;
    EXPECT_EQ(Mivvel(2001, nullptr, &value), 0);
    EXPECT_EQ(value, 2);
    char text[MIVVEL_TEXT_SIZE];
    EXPECT_EQ(Mivvel(2008, text, nullptr), 0);
    EXPECT_STREQ(text, "5001");
    EXPECT_EQ(Mivvel(9999, nullptr, nullptr), 1);
}

} // namespace
