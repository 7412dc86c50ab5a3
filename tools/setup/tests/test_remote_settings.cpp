// The settings file as the setup utility reads and rewrites it, and as the
// main program's settings reader then reads it.
#include "RemoteSettings.h"
#include "SetupServices.h"

#include "Mivvel.h"
#include "MivvelTestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

using delvoran::SetupState;

// Checks how the setup utility reads, validates and rewrites the settings file, and that the main
// program's reader gets the same values from the result. A test writes raw text into its own
// folder, reads it into a SetupState and looks at the state, the file and the dialogs raised. The
// state carries the remote keys as values and the lines from "[Dip switch]" on as text, and a
// write puts both back. Reported faults arrive through a presenter that stores them as Dialog
// entries.
struct Dialog {
    std::string code, detail;
};

// The helpers work on one settings file in a folder of its own per test, so a test starts without
// a settings file until it calls Write.
class RemoteFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("delvoran_remote_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        delvoran::Messages().Load((dir_ / "none").string());
        delvoran::SetErrorDialogPresenter([this](const delvoran::ErrorDialogText &t, std::string *) {
            // An empty code is recorded as "?", so a code that the table does not know stands out
            // in a failing comparison.
            dialogs_.push_back({t.code.empty() ? "?" : t.code, t.detail});
            return true;
        });
        // The dialog shows a code only when the table knows it.
        std::ofstream(dir_ / "msg.txt") << "0x00020=a\n0x00021=b\n0x00023=c\n";
        delvoran::Messages().Load((dir_ / "msg.txt").string());
    }
    void TearDown() override
    {
        delvoran::SetErrorDialogPresenter({});
        std::filesystem::remove_all(dir_);
    }
    void Write(const std::string &text)
    {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the reader opens the file.
        std::ofstream(dir_ / "SuData_Orveli.txt", std::ios::binary) << text;
    }
    std::string Read() const
    {
        std::ifstream in(dir_ / "SuData_Orveli.txt", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path dir_;
    std::vector<Dialog> dialogs_;
};

// Holds a section that the rewrite drops and a dip switch line with blanks around it that the
// rewrite trims.
constexpr const char *kValid = "[Setting]\r\nLanguage=English\r\n[Remote]\r\nActiveIf=GPIB\r\nGpib=DEV2\r\n"
                               "GpibAddrTovik=7\r\nGpibAddr=3\r\nGpibIfName=2\r\nEtherPort=4000\r\n"
                               "[Dip switch]\r\nComDbfunc=ON\r\n  Sw1-01=OFF  \r\n";

// Reading is checked on success and on failure: a refused value leaves its default, so the state
// stays usable after an error.
TEST_F(RemoteFileTest, ReadingTakesTheKeysChecksThemAndReportsTheFirstFault)
{
    // The last four columns are compared for refused files as well.
    struct Case {
        const char *name;
        std::string text;
        bool ok;
        std::string code, detail;
        std::string activeIf;
        int tovik, port, gpibAddr;
    };
    // Appended to the rows because a file without this heading is refused, which would hide the
    // fault a row is about.
    const std::string dip = "[Dip switch]\r\nSw1-01=ON\r\n";
    // Refused keys show the defaults Ethernet, 1, 5001 and 1. Halves go to the even neighbour:
    // 12.5 becomes 12, 1100.5 becomes 1100 and 13.5 becomes 14. In the row without a dip switch
    // section None is kept although the read fails, so values taken before the fault remain.
    const Case cases[] = {
        {"valid", kValid, true, "", "", "GPIB", 7, 4000, 3},
        {"blanks around =", "ActiveIf = GPIB\r\n" + dip, false, "0x00021", "SuData_Orveli.txt", "Ethernet", 1,
         5001, 1},
        {"exact case", "ActiveIf=ethernet\r\n" + dip, false, "0x00021", "SuData_Orveli.txt", "Ethernet", 1,
         5001, 1},
        {"Ethernet", "ActiveIf=Ethernet\r\n" + dip, true, "", "", "Ethernet", 1, 5001, 1},
        {"port 80", "EtherPort=80\r\n" + dip, false, "0x00021", "SuData_Orveli.txt", "Ethernet", 1, 5001, 1},
        {"address 31", "GpibAddrTovik=31\r\n" + dip, false, "0x00021", "SuData_Orveli.txt", "Ethernet", 1,
         5001, 1},
        {"no dip switch", "[Remote]\r\nActiveIf=None\r\n", false, "0x00021", "SuData_Orveli.txt", "None", 1,
         5001, 1},
        {"other section", "[Other]\r\nEtherPort=2000\r\n" + dip, true, "", "", "Ethernet", 1, 2000, 1},
        {"later wins", "EtherPort=2000\r\nEtherPort=3000\r\n" + dip, true, "", "", "Ethernet", 1, 3000, 1},
        {"halves to even", "GpibAddrTovik=12.5\r\nEtherPort=1100.5\r\nGpibAddr=13.5\r\n" + dip, true, "", "",
         "Ethernet", 12, 1100, 14},
        {"beyond 32 bits", "GpibAddr=4294967296\r\n" + dip, false, "0x00021", "SuData_Orveli.txt", "Ethernet",
         1, 5001, 1},
        {"keys after the dip switch line are kept, not read", dip + "EtherPort=80\r\n", true, "", "",
         "Ethernet", 1, 5001, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.clear();
        Write(c.text);
        // A new state per row, so that a default cannot be mistaken for a value left by the row
        // before.
        SetupState s;
        EXPECT_EQ(delvoran::subReadRemoteCntFile(s, dir_.string()), c.ok);
        if (c.ok) {
            EXPECT_TRUE(dialogs_.empty());
        } else {
            // One dialog per failed read. The check is fatal because the next lines use the first
            // entry.
            ASSERT_EQ(dialogs_.size(), 1u);
            EXPECT_EQ(dialogs_[0].code, c.code);
            EXPECT_EQ(dialogs_[0].detail, c.detail);
        }
        EXPECT_EQ(s.remote.ActiveIf, c.activeIf);
        EXPECT_EQ(s.remote.GpibAddrTovik, c.tovik);
        EXPECT_EQ(s.remote.EtherPort, c.port);
        EXPECT_EQ(s.remote.GpibAddr, c.gpibAddr);
    }
}

TEST_F(RemoteFileTest, AMissingFileAndTooManyKeptLinesAreRefused)
{
    SetupState s;
    // Nothing has been written yet, so this is the missing-file case.
    EXPECT_FALSE(delvoran::subReadRemoteCntFile(s, dir_.string()));
    std::string text = "[Dip switch]\r\n";
    // The heading is a kept line too: 1 + 4096 numbered lines make 4097, one more than fits.
    for (int n = 1; n < 4097; ++n)
        text += "K" + std::to_string(n) + "=1\r\n";
    Write(text); // 4097 kept lines
    EXPECT_FALSE(delvoran::subReadRemoteCntFile(s, dir_.string()));
    // Cuts off the last numbered line, leaving the heading and K1 to K4095, which is exactly 4096.
    Write(text.substr(0, text.rfind("K4096"))); // 4096
    EXPECT_TRUE(delvoran::subReadRemoteCntFile(s, dir_.string()));
    ASSERT_EQ(dialogs_.size(), 2u);
    EXPECT_EQ(dialogs_[0].code, "0x00020");
    EXPECT_EQ(dialogs_[0].detail, "SuData_Orveli.txt");
    EXPECT_EQ(dialogs_[1].code, "0x00023");
    EXPECT_EQ(dialogs_[1].detail, "SuData_Orveli.txt:4096");
    // Slot 0 holds the heading, so K4095 lands in the last slot, 4095.
    EXPECT_EQ(s.dipSwitch[4095], "K4095=1");
}

TEST_F(RemoteFileTest, WritingLeavesTheBlockAnEmptyLineAndTheKeptLines)
{
    // Adds a line that does not come back in the output and a last line without a line end, which
    // gets one when written.
    Write(std::string(kValid) + "FFFF\r\nLast=1");
    SetupState s;
    ASSERT_TRUE(delvoran::subReadRemoteCntFile(s, dir_.string()));
    s.remote.ActiveIf = "Ethernet";
    s.remote.EtherPort = 4500;
    ASSERT_TRUE(delvoran::subWriteRemoteCntFile(s, dir_.string()));
    EXPECT_EQ(
        Read(),
        "[Remote]\r\nActiveIf=Ethernet\r\nGpib=DEV2\r\nGpibAddrTovik=7\r\nGpibAddr=3\r\n"
        "GpibIfName=2\r\nEtherPort=4500\r\n\r\n[Dip switch]\r\nComDbfunc=ON\r\nSw1-01=OFF\r\nLast=1\r\n");
    // The new text is first made under this name beside the file; after a successful write nothing
    // of it may remain.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "SuData_Orveli.txt.new"));

    // The main program's reader reads what was written.
    mivvel::SetSettingsFolder(dir_.string());
    char text[MIVVEL_TEXT_SIZE];
    int value = 0;
    // The numbers select values from the file just written: the three reads give its GpibAddr 3,
    // EtherPort 4500 and GpibAddrTovik 7.
    EXPECT_EQ(Mivvel(2001, text, &value), MIVVEL_OK);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(Mivvel(2008, text, &value), MIVVEL_OK);
    EXPECT_EQ(value, 4500);
    EXPECT_EQ(Mivvel(2009, text, &value), MIVVEL_OK);
    EXPECT_EQ(value, 7);
}

TEST_F(RemoteFileTest, AFailedWriteLeavesTheOldFileWholeAndAMissingOneIsNotMade)
{
    SetupState s;
    // With the slots marked free there are no kept lines, so the state is a valid one to write and
    // the refusal is due to the missing file alone.
    s.dipSwitch.fill(delvoran::kFreeSlot);
    EXPECT_FALSE(delvoran::subWriteRemoteCntFile(s, dir_.string()));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "SuData_Orveli.txt"));
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0].code, "0x00020");

    Write(kValid);
    // The new text cannot be made beside the file: a folder holds its name.
    std::filesystem::create_directory(dir_ / "SuData_Orveli.txt.new");
    // The entry makes the folder non-empty, so it cannot be removed like a leftover file or an
    // empty folder.
    std::ofstream(dir_ / "SuData_Orveli.txt.new" / "x") << "x";
    EXPECT_FALSE(delvoran::subWriteRemoteCntFile(s, dir_.string()));
    // The old text must survive byte for byte, since the failure comes before the file itself is
    // replaced.
    EXPECT_EQ(Read(), kValid);
    EXPECT_EQ(dialogs_.size(), 1u); // no message
}

} // namespace
