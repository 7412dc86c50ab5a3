// The unit-data forms offscreen over the emulator's maintenance side on an
// ephemeral port, through the real maintenance library loaded by name:
// start-up, hardware setting, transceiver table, running time, "Write" and
// its failures, and the adjustment console against a scripted telnet peer.
#include "FrmChousei.h"
#include "FrmHardwareset.h"
#include "FrmMain.h"
#include "FrmPasswd.h"
#include "FrmPlimsk.h"
#include "FrmTransceiver.h"
#include "MaintenancePassword.h"
#include "SetupServices.h"
#include "SuLibrary.h"
#include "UnitData.h"

#include "QtTestSupport.h"
#include "fixture.h"
#include "port/msgbox.h"
#include "port/tcp_client.h"
#include "running_time.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <optional>
#include <thread>

namespace
{

using maintcodec::kReadFlash;
using maintcodec::kResetFpga;
using maintcodec::kWriteFlash;

// The start-up reads this block first and the record second, and the write goes in the same order,
// so the tests compare request lists against these two addresses.
constexpr uint32_t kTableAddress = 0x7FA0000;
constexpr uint32_t kRecordAddress = 0x7FC0000;
// Four 32-bit words start here and end at 412 + 16 = 428, exactly where the six MAC bytes begin.
constexpr std::size_t kBoardInfoAt = 412;
constexpr std::size_t kMacAt = 428;

// The blocks of the table image: factory and current offsets by configuration.
constexpr std::size_t kFactoryAt[] = {2936, 3468, 4000, 4532, 4, 484, 964};
// Indexed by configuration: the form lists ten rows for each configuration, and the rows from this
// count on must be blank.
constexpr int kFilledLanes[] = {10, 10, 4, 4, 10, 4, 10};
// The parameter array each shown column after "Lane" comes from.
constexpr int kShownParameter[] = {0, 1, 2, 3, 5, 4};

// Stores the low byte first and never grows the image, so the caller must leave four bytes from
// the offset on.
void PutLe32(std::vector<uint8_t> &image, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        image[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLe32(const std::vector<uint8_t> &image, std::size_t at)
{
    return static_cast<uint32_t>(image[at]) | static_cast<uint32_t>(image[at + 1]) << 8 |
           static_cast<uint32_t>(image[at + 2]) << 16 | static_cast<uint32_t>(image[at + 3]) << 24;
}

// A value that tells its block, parameter and lane: block tag (configuration
// c: factory 2c + 1, current 2c + 2) x 1000 + parameter x 10 + lane.
int32_t Tagged(int config, bool factory, int parameter, int lane)
{
    // Configuration 2, current block, parameter 5, lane 3 gives (4 + 2) * 1000 + 50 + 3 = 6053.
    // Parameter and lane add at most 59, so no two cells share a value and a misplaced cell shows
    // where it came from.
    return (2 * config + (factory ? 1 : 2)) * 1000 + parameter * 10 + lane;
}

// Holds the images put into the emulated flash, so a test can copy one, patch the few bytes it
// expects to change and compare the whole block. Message boxes and error dialogs are recorded
// instead of shown, and the hooks that do this are process-wide, which is why SetUp and TearDown
// must stay in step.
class UnitFormsTest : public YarrowdTest
{
  protected:
    // The directories and environment variables come before anything that uses the program folder,
    // and the flash is filled last, once both images are complete.
    void SetUp() override
    {
        YarrowdTest::SetUp();
        std::filesystem::create_directories(root / "prog" / "SysFile");
        std::filesystem::create_directories(root / "run");
        // A runtime directory is expected to be open to its owner alone, so whatever the umask
        // left is replaced.
        std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
        ::setenv("ORVELIN_PROGRAM_DIR", path("prog").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", path("run").c_str(), 1);
        ui_test::EnsureQtApplication();
        delvoran::SetMaintenanceLibrary(std::string(ORVELIN_BUILD_PROGRAM_DIR) + "/Yarrowd.so");
        port::setMessageBoxService(boxes);
        // Turns an end of the program into an exception that a test can catch, so the code after
        // the failing call does not run and the test process survives.
        delvoran::SetProgramEndHook([](int code) { throw delvoran::ProgramEnded{code}; });
        // Each dialog is kept as its code line, a bar and the detail, and returning true keeps a
        // real window from being needed.
        delvoran::SetErrorDialogPresenter([this](const delvoran::ErrorDialogText &t, std::string *) {
            dialogs.push_back(delvoran::CodeLine(t) + "|" + t.detail);
            return true;
        });
        delvoran::SetLogFolder(path("prog"));
        delvoran::Messages().Load(std::string(ORVELIN_BUILD_PROGRAM_DIR) + "/SysFile/DelvoranMessages.txt");
        // The stored hash matches the default of the member typed, so password checks pass until a
        // test changes that member.
        ASSERT_TRUE(delvoran::StorePasswordHash(delvoran::HashPassword("service", 1000)));
        // Drives the real password dialog without a modal loop. The member typed is read at each
        // call, so a test can switch between a wrong and a right password on the way.
        delvoran::SetPasswordRunner([this](QWidget *parent) {
            delvoran::FrmPasswd dialog(parent);
            dialog.Entry()->setText(QString::fromStdString(typed));
            dialog.Ok();
            return dialog.Accepted();
        });
        std::ofstream(path("prog/SuData_Orveli.txt"), std::ios::binary)
            << "[Remote]\r\nActiveIf=Ethernet\r\n[Dip switch]\r\n";
        writeFile(path("C/Serial.dat"), {'6', '2', '1', '2', '3', '4', '5', '6', '7', '8'});

        table.assign(SU_TRANSCEIVER_TABLE_SIZE, 0);
        // Filler that makes stray writes visible. The first four bytes become 5, 18, 31 and 44, so
        // the first word is not 1 beforehand and setting it to 1 shows up as a change.
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = static_cast<uint8_t>(i * 13 + 5);
        // Each block is 6 parameters of 10 lanes of 4 bytes, 240 in all, with the current block
        // right behind the factory one. The current value of configuration 2, parameter 1, lane 3
        // lands at 4000 + 240 + 40 + 12 = 4292 and is 6013.
        for (int c = 0; c < 7; ++c)
            for (int f = 0; f < 2; ++f)
                for (int p = 0; p < 6; ++p)
                    for (int l = 0; l < 10; ++l)
                        PutLe32(table,
                                kFactoryAt[c] + (f ? 0 : 240) + static_cast<std::size_t>(p * 40 + l * 4),
                                static_cast<uint32_t>(Tagged(c, f != 0, p, l)));
        record = pattern(SU_MAINTAIN_RECORD_SIZE, 9);
        // The second word is the hardware version the form shows as 3. The other three have their
        // own values so that a write that disturbs them is noticed.
        const uint32_t board[4] = {11, 3, 22, 33};
        for (int w = 0; w < 4; ++w)
            PutLe32(record, kBoardInfoAt + static_cast<std::size_t>(4 * w), board[w]);
        // Includes bytes below 0x10 and the top value 0xFF, so the form's digits without leading
        // zeros can be checked.
        const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x44, 0xFF, 0x0C};
        std::copy(mac, mac + 6, record.begin() + kMacAt);
        unit.writeFlash(0, kTableAddress, table.data(), table.size());
        unit.writeFlash(0, kRecordAddress, record.data(), record.size());
    }

    // The password runner and the dialog presenter capture this fixture, so they have to be
    // cleared before it is destroyed, or a later call would use a dead object.
    void TearDown() override
    {
        delvoran::SetPasswordRunner({});
        delvoran::SetErrorDialogPresenter({});
        delvoran::SetProgramEndHook({});
        delvoran::SetLogFolder({});
        delvoran::SetMaintenanceLibrary(delvoran::kMaintenanceLibrary);
        port::setMessageBoxService(nullptr);
        ::unsetenv("ORVELIN_PROGRAM_DIR");
        ::unsetenv("XDG_RUNTIME_DIR");
        YarrowdTest::TearDown();
    }

    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto &b : boxes->boxes())
            texts.push_back(b.text);
        return texts;
    }

    // The start-up as the program runs it; false when the form must close.
    bool Start(delvoran::FrmMain &menu)
    {
        // The lock object is local and is destroyed when Load returns, so it does not live as long
        // as the form under test.
        std::optional<port::InstanceLock> lock;
        return menu.Load(lock);
    }

    std::vector<uint8_t> FlashTable() const { return unit.readFlash(0, kTableAddress, table.size()); }
    std::vector<uint8_t> FlashRecord() const { return unit.readFlash(0, kRecordAddress, record.size()); }

    // Shared with the message box service. A test may swap in a new recorder, but it must then
    // register that one too, or BoxTexts would read a list that no longer fills.
    std::shared_ptr<port::RecordingMessageBox> boxes = std::make_shared<port::RecordingMessageBox>();
    std::vector<std::string> dialogs;
    std::string typed = "service";
    std::vector<uint8_t> table, record;
    delvoran::SetupState state;
};

// Follows an edit through its three stages: the form's boxes, the library's copy, and the flash.
// Leaving a form changes only the copy, and the flash changes when the main form writes.
TEST_F(UnitFormsTest, EditTheHardwareAndTheTableThenWriteThemIntoTheUnit)
{
    delvoran::FrmMain menu(state);
    ASSERT_TRUE(Start(menu));
    // Command and address pairs prove that the start-up makes two reads and nothing else, the
    // table before the record.
    std::vector<std::pair<uint8_t, uint32_t>> reads;
    for (const auto &r : unit.requests())
        reads.emplace_back(r.header.command, r.header.a);
    EXPECT_EQ(reads, (std::vector<std::pair<uint8_t, uint32_t>>{{kReadFlash, kTableAddress},
                                                                {kReadFlash, kRecordAddress}}));
    EXPECT_EQ(menu.windowTitle(), "Setup Utility for Orvelin");

    std::vector<std::string> titles;
    int forms = 0;
    menu.SetFormRunner([&](QDialog &form) {
        // Counts the forms that were run, so one callback can tell the first visit to the hardware
        // form, which edits, from the second, which only checks.
        ++forms;
        if (auto *hw = dynamic_cast<delvoran::FrmHardwareset *>(&form)) {
            if (forms == 1) {
                EXPECT_EQ(hw->Combo1->currentText(), "Orvelin");
                EXPECT_EQ(hw->Text1->text(), "6212345678");
                EXPECT_EQ(hw->HardVersionText->text(), "3");
                QStringList mac;
                for (auto *box : hw->Text3)
                    mac << box->text();
                // The boxes show hexadecimal without leading zeros, so 0x00 appears as 0 and 0x0C
                // as C.
                EXPECT_EQ(mac.join(' '), "0 1A 2B 44 FF C");
                // Answers by title: 7 for the version and 5 for a MAC box. The recorded line also
                // holds the value offered and the number of digits allowed.
                hw->SetKeypadRunner([&](delvoran::KeypadRequest &r) {
                    titles.push_back(r.title + " " + r.value + " " + std::to_string(r.digits));
                    r.value = r.title == "Hardware Version" ? "7" : "5";
                });
                hw->HardVersionText->Activate();
                EXPECT_EQ(hw->HardVersionText->text(), "07");
                hw->Text3[4]->Activate(); // the keypad's "5" shows as "05"
                EXPECT_EQ(hw->Text3[4]->text(), "05");
                // Typed text bypasses the keypad and stays a single digit. Together with the
                // padded box beside it, this checks that Exit accepts both spellings of the same
                // value.
                hw->Text3[3]->clear();
                QTest::keyClicks(hw->Text3[3], "5"); // typed
                EXPECT_TRUE(hw->Exit());
            } else {
                // The form is built anew from the library's copy, so the padded 07 and 05 come
                // back as plain 7 and 5.
                EXPECT_EQ(hw->HardVersionText->text(), "7");
                EXPECT_EQ(hw->Text3[3]->text(), "5");
                EXPECT_EQ(hw->Text3[4]->text(), "5");
                EXPECT_TRUE(hw->Exit());
            }
        } else if (auto *tr = dynamic_cast<delvoran::FrmTransceiver *>(&form)) {
            // Index 2 selects the configuration whose factory block starts at 4000. The scripted
            // OK must be in place before Initialize asks its question.
            tr->Combo1->setCurrentIndex(2);
            boxes->script({IDOK});
            tr->Initialize();
            tr->Write();
        }
    });
    // The second click reopens the form, which proves that the first Exit stored its values.
    menu.HardwareButton->click();
    menu.HardwareButton->click();
    // Exactly two entries: the second visit never opens the keypad, and FF is the MAC box at index
    // 4 before its change.
    EXPECT_EQ(titles, (std::vector<std::string>{"Hardware Version 3 2", "MAC Address Version FF 2"}));
    menu.TransceiverButton->click();
    EXPECT_EQ(forms, 3);
    // Nothing has reached the unit yet.
    EXPECT_EQ(FlashRecord(), record);
    // Compares the whole table, so even the first word must still be untouched at this point.
    EXPECT_EQ(FlashTable(), table);

    std::vector<int> steps;
    QObject::connect(menu.ProgressBar1, &QProgressBar::valueChanged, [&](int v) { steps.push_back(v); });
    // Shortens the wait between progress steps so that all ten pass well within the five seconds
    // allowed below.
    menu.SetWriteStepMs(1);
    unit.clearRequests();
    menu.WriteBtn->click();
    // The click returns while the write is still under way, and the button is already off, so it
    // cannot be started twice.
    EXPECT_FALSE(menu.WriteBtn->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu.Writing(); }, 5000));
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(menu.result(), QDialog::Accepted);

    std::vector<uint8_t> wantRecord = record;
    // The version is the second board word, 4 bytes into the board data at 416. The words around
    // it must keep 11, 22 and 33.
    PutLe32(wantRecord, kBoardInfoAt + 4, 7);
    // Both changed bytes are 5, one from the typed digit and one from the keypad, and the other
    // four are as read.
    const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x05, 0x05, 0x0C};
    std::copy(mac, mac + 6, wantRecord.begin() + kMacAt);
    EXPECT_EQ(FlashRecord(), wantRecord);
    std::vector<uint8_t> wantTable = table;
    PutLe32(wantTable, 0, 1);
    // The factory block at 4000 to 4239 is copied over the current block at 4240 to 4479 of the
    // same configuration. The factory values themselves and the other six configurations stay as
    // they were.
    std::copy(table.begin() + 4000, table.begin() + 4240, wantTable.begin() + 4240);
    EXPECT_EQ(FlashTable(), wantTable);
    std::vector<uint8_t> commands;
    for (const auto &r : unit.requests())
        commands.push_back(r.header.command);
    // The FPGA reset comes once, after both flash writes.
    EXPECT_EQ(commands, (std::vector<uint8_t>{kWriteFlash, kWriteFlash, kResetFpga}));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Current configuration will be overwritten by factory "
                                                    "configuration"}));
    EXPECT_EQ(readText(path("C/Serial.dat")), "6212345678");
}

// Checks two refusals: a wrong password keeps the form from being run at all, and a bad box keeps
// Exit from storing anything.
TEST_F(UnitFormsTest, HardwareExitKeepsTheFormOnABadBoxAndTheWrongPasswordOpensNothing)
{
    delvoran::FrmMain menu(state);
    ASSERT_TRUE(Start(menu));
    int forms = 0;
    menu.SetFormRunner([&](QDialog &) { ++forms; });
    typed = "guess";
    menu.HardwareButton->click();
    EXPECT_EQ(forms, 0);
    EXPECT_EQ(dialogs, (std::vector<std::string>{"Error Code:0x00040|Wrong Password."}));

    struct Case {
        const char *serial, *version, *mac0;
    };
    // Each row has one bad entry among good ones: a short serial number, one differing in its
    // second digit, a three-digit version, a character that is not hexadecimal, and a MAC value
    // that does not fit a byte.
    const Case bad[] = {{"62123", "3", "0"},
                        {"6312345678", "3", "0"},
                        {"6212345678", "100", "0"},
                        {"6212345678", "3", "G"},
                        {"6212345678", "3", "100"}};
    for (const Case &c : bad) {
        SCOPED_TRACE(std::string(c.serial) + " " + c.version + " " + c.mac0);
        delvoran::FrmHardwareset hw;
        hw.Text1->setText(c.serial);
        hw.HardVersionText->setText(c.version);
        hw.Text3[0]->setText(c.mac0);
        EXPECT_FALSE(hw.Exit());
        // The dialog's result stays 0, so a refused Exit has not accepted the form.
        EXPECT_EQ(hw.result(), 0);
    }
    // Nothing was written: the serial file and the library's copy as read.
    EXPECT_EQ(readText(path("C/Serial.dat")), "6212345678");
    // A new form shows the library's copy, so 3 and 0 here prove that none of the five attempts
    // left a partial change.
    delvoran::FrmHardwareset again;
    EXPECT_EQ(again.HardVersionText->text(), "3");
    EXPECT_EQ(again.Text3[0]->text(), "0");
}

// With the server stopped and the external program unable to help, Load cannot read the flash. The
// end hook throws out of Start, so reaching the line after it is itself a failure.
TEST_F(UnitFormsTest, AnUnreadableUnitEndsTheStartUp)
{
    server.stop();
    yarrowd::environment().runProgram = realRunner; // the read batch files are not there
    delvoran::FrmMain menu(state);
    try {
        Start(menu);
        FAIL() << "the program did not end";
    } catch (const delvoran::ProgramEnded &end) {
        EXPECT_EQ(end.code, delvoran::kEndFailure);
    }
    // Must be an assertion that stops the test, because the next lines index the first box.
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, "Flash read fail (Err Code = -4)");
    EXPECT_EQ(boxes->boxes()[0].type & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_TRUE(dialogs.empty()); // nothing else was tried
}

// The table write succeeds and the record write fails. The form still runs its progress to the end
// and closes as accepted, but no reset is sent.
TEST_F(UnitFormsTest, AFailedWriteStillWaitsForTheUnitAndEnds)
{
    delvoran::FrmMain menu(state);
    ASSERT_TRUE(Start(menu));
    // Replaced only after the start-up, which has to succeed first.
    yarrowd::environment().runProgram = realRunner; // no download batch files
    // Tied to the record's address, so the table write before it is not affected.
    unit.injectFault({kWriteFlash, emulator::FaultKind::BadStatus, kRecordAddress});
    unit.clearRequests();
    std::vector<int> steps;
    QObject::connect(menu.ProgressBar1, &QProgressBar::valueChanged, [&](int v) { steps.push_back(v); });
    menu.SetWriteStepMs(1);
    menu.Write();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu.Writing(); }, 5000));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Flash write fail (Err Code = -7)"}));
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(menu.result(), QDialog::Accepted);
    std::vector<uint32_t> writes;
    // Any command other than a flash write is listed as 0, so a reset would appear as an extra
    // entry and break the comparison.
    for (const auto &r : unit.requests())
        writes.push_back(r.header.command == kWriteFlash ? r.header.a : 0);
    EXPECT_EQ(writes, (std::vector<uint32_t>{kTableAddress, kRecordAddress})); // no reset
}

// The form reads the serial file while it is being constructed, so the exception leaves the
// constructor and no form ever exists.
TEST_F(UnitFormsTest, NoSerialFileEndsTheProgram)
{
    std::filesystem::remove(path("C/Serial.dat"));
    try {
        delvoran::FrmHardwareset hw;
        FAIL() << "the program did not end";
    } catch (const delvoran::ProgramEnded &end) {
        EXPECT_EQ(end.code, delvoran::kEndFailure);
    }
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Serial Number fail"}));
}

TEST_F(UnitFormsTest, AMissingLibraryOrFunctionIsNamedAndEndsTheProgram)
{
    // The first library cannot be loaded, so its own name is reported. The second loads but lacks
    // the functions, so the box names SuReadAll instead.
    const std::pair<const char *, const char *> cases[] = {{"NoSuchLibrary.dll", "NoSuchLibrary.dll"},
                                                           {"libm.so.6", "SuReadAll"}};
    for (const auto &[library, named] : cases) {
        SCOPED_TRACE(library);
        delvoran::SetMaintenanceLibrary(library);
        try {
            delvoran::Su();
            FAIL() << "the program did not end";
        } catch (const delvoran::ProgramEnded &end) {
            EXPECT_EQ(end.code, delvoran::kEndMissingLibrary);
        }
        // Boxes pile up over both cases, so the newest one is examined, after making sure there is
        // one.
        ASSERT_FALSE(boxes->boxes().empty());
        EXPECT_NE(boxes->boxes().back().text.find(named), std::string::npos) << boxes->boxes().back().text;
        EXPECT_EQ(boxes->boxes().back().type & MB_ICONMASK, MB_ICONSTOP);
    }
}

TEST_F(UnitFormsTest, TheRunningTimerShowsTheRecordAndResetsBehindThePassword)
{
    // Hides the fixture's member of the same name and builds the file content for a given count.
    auto record = [](uint32_t count) {
        const auto r = maintcodec::encodeRunningTime(count);
        return std::vector<uint8_t>(r.begin(), r.end());
    };
    struct Case {
        std::optional<std::vector<uint8_t>> file;
        const char *shown; // nullptr: the read fails
    };
    // One count stands for ten minutes: 75 gives 750 minutes, or 12 hours 30. An absent file
    // counts as zero, while a file of only three bytes is a read failure that ends the program.
    const Case cases[] = {{record(75), "12 hours 30 minutes"},
                          {record(5), "0 hours 50 minutes"},
                          {std::nullopt, "0 hours 0 minutes"},
                          {std::vector<uint8_t>{75, 0, 0}, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown ? c.shown : "read fail");
        std::filesystem::remove(path("C/Plimsk1.dat"));
        if (c.file)
            writeFile(path("C/Plimsk1.dat"), *c.file);
        // A new recorder for each case, so the failing one can expect exactly one box.
        boxes = std::make_shared<port::RecordingMessageBox>();
        port::setMessageBoxService(boxes);
        try {
            delvoran::FrmPlimsk form;
            // Reports a case that was meant to fail but built its form, before the null text is
            // used in a comparison.
            ASSERT_NE(c.shown, nullptr);
            EXPECT_EQ(form.ListView1->headerItem()->text(0), "Module Name");
            EXPECT_EQ(form.ListView1->headerItem()->text(1), "Running Timer");
            EXPECT_EQ(form.ListView1->topLevelItem(0)->text(0), "Orvelin");
            EXPECT_EQ(form.RunningTimeCell().toStdString(), c.shown);
        } catch (const delvoran::ProgramEnded &) {
            // The reverse check: only the case without an expected text may end the program.
            EXPECT_EQ(c.shown, nullptr);
            EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Plimsk read fail"}));
        }
    }

    writeFile(path("C/Plimsk1.dat"), record(75));
    // The reset has to remove both record files, so both must exist beforehand.
    writeFile(path("C/Plimsk2.dat"), record(75));
    delvoran::FrmPlimsk form;
    // A wrong password must leave both files and the shown time alone.
    typed = "guess";
    form.ResetCount();
    EXPECT_TRUE(std::filesystem::exists(path("C/Plimsk1.dat")));
    EXPECT_TRUE(std::filesystem::exists(path("C/Plimsk2.dat")));
    EXPECT_EQ(form.RunningTimeCell(), "12 hours 30 minutes");
    typed = "service";
    form.ResetCount();
    EXPECT_FALSE(std::filesystem::exists(path("C/Plimsk1.dat")));
    EXPECT_FALSE(std::filesystem::exists(path("C/Plimsk2.dat")));
    // After a reset the cell holds a bare 0, unlike the hours and minutes shown for an absent file
    // when the form is built.
    EXPECT_EQ(form.RunningTimeCell(), "0");

    // A record file that cannot be removed: the box, and the count stays.
    writeFile(path("C/Plimsk1.dat"), record(75));
    // A directory with something in it stands in place of the second file, so removing it fails.
    // The form can still be built, because the first file is readable.
    std::filesystem::create_directories(path("C/Plimsk2.dat/held"));
    delvoran::FrmPlimsk failing;
    failing.ResetCount();
    EXPECT_EQ(BoxTexts().back(), "Plimsk reset fail");
    EXPECT_EQ(boxes->boxes().back().type & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_EQ(failing.RunningTimeCell(), "12 hours 30 minutes");
}

// Selects every configuration and both of its blocks in turn, and uses the tagged values to prove
// that each cell comes from the right place.
TEST_F(UnitFormsTest, TheTransceiverFormShowsEachConfigurationsBlocks)
{
    delvoran::FrmMain menu(state);
    ASSERT_TRUE(Start(menu));
    delvoran::FrmTransceiver form;
    ASSERT_EQ(form.Combo1->count(), 7);
    EXPECT_EQ(form.Combo1->itemText(6), "OTU4 (11.18G x 10)/OTU3 (10.75G x 4)");
    QStringList headers;
    for (int c = 0; c < form.TransList->columnCount(); ++c)
        headers << form.TransList->headerItem()->text(c);
    EXPECT_EQ(headers.join(','), "Lane,VOD,1st tap,Pre tap,2nd tap,Control,DC Gain");
    for (int config = 0; config < 7; ++config) {
        form.Combo1->setCurrentIndex(config);
        // Index 0 is the factory button and 1 the current one, the same order as the blocks in the
        // image.
        for (int shown = 0; shown < 2; ++shown) {
            SCOPED_TRACE(std::to_string(config) + (shown ? " current" : " factory"));
            form.Option1[static_cast<std::size_t>(shown)]->click();
            ASSERT_EQ(form.TransList->topLevelItemCount(), 10);
            for (int lane = 0; lane < 10; ++lane) {
                QTreeWidgetItem *row = form.TransList->topLevelItem(lane);
                EXPECT_EQ(row->text(0), QString::number(lane));
                // The last two columns swap their parameters: Control takes 5 and DC Gain takes 4.
                // Configuration 3, current, lane 2, Control is (6 + 2) * 1000 + 50 + 2 = 8052, and
                // from lane 4 on its cells are empty.
                for (int col = 1; col <= 6; ++col) {
                    const QString want =
                        lane < kFilledLanes[config]
                            ? QString::number(Tagged(config, shown == 0, kShownParameter[col - 1], lane))
                            : QString();
                    ASSERT_EQ(row->text(col), want) << "lane " << lane << " column " << col;
                }
            }
        }
    }
    // Cancel on the question changes nothing; Write hands the image back
    // with only its first word set to 1.
    form.Combo1->setCurrentIndex(2);
    boxes->script({IDCANCEL});
    form.Initialize();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Current configuration will be overwritten by factory "
                                                    "configuration"}));
    EXPECT_EQ(boxes->boxes()[0].type, MB_OKCANCEL | MB_ICONWARNING);
    form.Write();
    std::vector<uint8_t> back(table.size());
    // Reads the image back through the library, not from the flash, because the form's Write only
    // hands it to the library.
    ASSERT_EQ(delvoran::Su().SuReadTranceiver(back.data()), 0);
    std::vector<uint8_t> want = table;
    PutLe32(want, 0, 1);
    EXPECT_EQ(back, want);
    EXPECT_EQ(GetLe32(back, 0), 1u);
}

TEST_F(UnitFormsTest, TheFourFormsOffscreen)
{
    delvoran::FrmMain menu(state);
    ASSERT_TRUE(Start(menu));
    // Has to exist before the running-time form below is built, since its constructor reads the
    // file.
    writeFile(path("C/Plimsk1.dat"), {75, 0, 0, 0, 75});
    delvoran::FrmHardwareset hardware;
    delvoran::FrmPlimsk plimsk;
    delvoran::FrmTransceiver transceiver;
    const std::pair<QWidget *, const char *> forms[] = {{&menu, "delvoran_main.png"},
                                                        {&hardware, "delvoran_hardware.png"},
                                                        {&plimsk, "delvoran_running_timer.png"},
                                                        {&transceiver, "delvoran_transceiver.png"}};
    for (const auto &[form, file] : forms) {
        SCOPED_TRACE(file);
        form->show();
        const QImage shot = form->grab().toImage();
        EXPECT_GT(shot.width(), 250);
        EXPECT_GT(shot.height(), 120);
        // More than three colours rules out a blank or merely filled picture.
        EXPECT_GT(ui_test::CountColours(shot), 3);
        ui_test::SaveScreenshot(shot, ORVELIN_BUILD_TEST_DIR, file);
        form->hide();
    }
    EXPECT_GT(transceiver.TransList->width(), 500);
}

// The console against a scripted peer: each step sends bytes and reads what
// the console answers within a short wait.
TEST_F(UnitFormsTest, TheConsoleNegotiatesSendsCommandsAndEndsWithThePeer)
{
    // Port 0 lets the system choose a free port, so parallel runs do not collide. The console is
    // given that number below.
    port::TcpAcceptor listener;
    ASSERT_TRUE(listener.listen("127.0.0.1", 0));
    struct Step {
        const char *send;   // hexadecimal; a "|" splits it into two writes
        const char *answer; // nullptr: the console's line comes next
    };
    // An empty answer means the console must stay silent. The bar inside one sequence checks that
    // the receiver remembers a half-received sequence between two reads.
    const Step steps[] = {
        {"FFFD18", ""},
        {"FFFA1801FFF0", "FFFA1800787465726CFFF0"},
        {"FFFD1F", "FFFA1F00500018FFF0"},
        {"FFFD20", "FFFC20"},
        {"FFFB05", "FFFE05"},
        {"FFFD00", "FFFD00"},
        {"FFFD|1F", "FFFA1F00500018FFF0"},
        {"4F4BC3A90D0A|72656164793E", nullptr}, // "OK\r\nready>" with two bytes over 127
    };
    std::vector<uint8_t> opening;
    std::vector<std::pair<std::string, delvoran::Bytes>> got;
    std::string command;
    // The peer needs its own thread because the console only moves while the main thread runs the
    // Qt event loop. The opening, the answers and the command are written here and read by the
    // main thread after the join.
    std::thread peer([&] {
        port::TcpClient c;
        if (listener.accept(c, 5000) != port::NetResult::Ok)
            return;
        // The console speaks first, so its 15 opening bytes are taken off the stream before the
        // steps. Otherwise they would be mistaken for the first answer.
        opening.resize(15);
        if (c.receiveExact(opening.data(), opening.size(), 3000) != port::NetResult::Ok)
            return;
        for (const Step &s : steps) {
            std::string text = s.send;
            const auto bar = text.find('|');
            for (const std::string &part :
                 {text.substr(0, bar), bar == std::string::npos ? "" : text.substr(bar + 1)}) {
                const delvoran::Bytes b = delvoran::HexBytes(part);
                if (!b.empty())
                    c.sendAll(b.data(), b.size(), 1000);
                // Four times the console's 20 ms poll interval, so the two parts of a split step
                // normally arrive in separate polls.
                std::this_thread::sleep_for(std::chrono::milliseconds(80));
            }
            // The last step has no answer to collect and adds no entry, which is why one fewer
            // result than steps is expected.
            if (s.answer == nullptr)
                break;
            delvoran::Bytes answer(delvoran::HexBytes(s.answer).size());
            // Silence can only be checked by waiting: anything that arrives within 200 ms is
            // stored and fails the comparison later.
            if (answer.empty()) {
                uint8_t extra[64];
                std::size_t n = 0;
                if (c.receiveSome(extra, sizeof extra, 200, n) == port::NetResult::Ok)
                    answer.assign(extra, extra + n);
            } else if (c.receiveExact(answer.data(), answer.size(), 3000) != port::NetResult::Ok) {
                // A missing or short answer becomes an empty entry, so it shows up as a mismatch
                // for this step and the script goes on.
                answer.clear();
            }
            got.emplace_back(s.send, answer);
        }
        // Five bytes are the three letters of the command plus carriage return and line feed.
        char line[5];
        if (c.receiveExact(reinterpret_cast<uint8_t *>(line), sizeof line, 5000) == port::NetResult::Ok)
            command.assign(line, sizeof line);
        // Closing the connection is what makes the console report the end, which the main thread
        // is waiting for.
        c.close();
    });

    delvoran::FrmChousei console(nullptr, listener.port());
    console.show();
    // Waiting this way runs the event loop, so the console can connect, poll and answer meanwhile.
    const bool ready =
        QTest::qWaitFor([&] { return console.Text2->toPlainText().endsWith("ready>"); }, 10000);
    console.Text1->setText("VER");
    console.Command1->click();
    const bool ended = QTest::qWaitFor([&] { return !boxes->boxes().empty(); }, 10000);
    // The join comes before the assertions: one that fails returns from the test, and destroying a
    // thread that is still joinable would terminate the process.
    peer.join();
    ASSERT_TRUE(ready);
    ASSERT_TRUE(ended);
    EXPECT_EQ(opening, delvoran::OpeningBytes());
    ASSERT_EQ(got.size(), std::size(steps) - 1);
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].second, delvoran::HexBytes(steps[i].answer)) << got[i].first;
    // The carriage return and the two bytes over 127 are gone, and the text from two separate
    // writes is joined without a break.
    EXPECT_EQ(console.Text2->toPlainText(), "OK\nready>");
    EXPECT_EQ(command, "VER\r\n");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Disconnected"}));
    EXPECT_EQ(console.result(), QDialog::Rejected);

    // Nobody listening: "Disconnected" at once.
    const uint16_t closed = listener.port();
    listener.close();
    delvoran::FrmChousei nobody(nullptr, closed);
    // Called directly without showing the form, so the refusal and its box are complete when the
    // call returns.
    nobody.Open();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Disconnected", "Disconnected"}));
    EXPECT_FALSE(nobody.Connected());
}

} // namespace
