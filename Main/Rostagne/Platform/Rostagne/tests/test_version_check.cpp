// The start-up unit version check over scripted compositions and a scripted
// version database: which boards, FPGAs and firmware give rows, in which
// order and with which texts, the major-mismatch boxes, and that nothing is
// shown under panel lock or remote control.
#include "CQvButtons.h"
#include "CQvUnitCheckDlg.h"
#include "QvUnitVersionCheck.h"

#include "port/msgbox.h"

#include "QtTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <vector>

// Rows in test messages.
void PrintTo(const QvUnitCheckRow &row, std::ostream *os)
{
    *os << "{" << row.program.toStdString() << " | " << row.expected.toStdString() << " | "
        << row.installed.toStdString() << " | " << row.unit.toStdString() << "}";
}

namespace
{

using Version = std::array<uint8_t, 3>;

// A composition whose records live as long as it does.
struct Composition {
    // Holds raw pointers into the deques below. A deque keeps the addresses of its elements when
    // it grows at the end, where a vector could move them and leave these pointers dangling. A
    // copy of the struct would still point at the records of the original.
    QVCOMPOSITEINFO info{};
    std::deque<QVUNITINF> units;
    std::deque<QVSLOTINFO> slotRecords;
    std::deque<QVLOGICINFO> logics;
    std::deque<QVMODULEINFO> modules;

    // Puts a new record at the given index and raises the count to at least index + 1. Skipped
    // indices stay null: Unit(3) on an empty composition gives a count of 4 with three null
    // entries before it.
    QVUNITINF &Unit(int index)
    {
        QVUNITINF &unit = units.emplace_back();
        // A made-up handle, distinct for each index and not null. The scripted source only
        // compares it, so it must not be dereferenced.
        unit.hUnit = reinterpret_cast<HQVUNIT>(static_cast<uintptr_t>(0x1000 + index));
        info.aUnitInfo[index] = &unit;
        info.nUnitCount = std::max(info.nUnitCount, index + 1);
        return unit;
    }
    // The slot number is what rows later print as "Unit N". The name is cut to the record's array
    // and stays terminated.
    QVMODULEINFO &Module(int32_t slotNumber, const char *name)
    {
        QVMODULEINFO &module = modules.emplace_back();
        module.lSlotNumber = slotNumber;
        std::snprintf(module.szModuleName, sizeof module.szModuleName, "%s", name);
        return module;
    }
    // The index is the place in the unit's array, while slotNumber is what the row text shows; the
    // two are independent, so index 1 with slot number 6 reads "Unit 6". The returned module is
    // where a test sets versions.
    QVMODULEINFO &Slot(QVUNITINF &unit, int index, int32_t slotNumber, const char *name = "MU100")
    {
        QVSLOTINFO &slot = slotRecords.emplace_back();
        slot.lpModuleInfo = &Module(slotNumber, name);
        unit.aSlotInfo[index] = &slot;
        unit.nSlotCount = std::max(unit.nSlotCount, index + 1);
        return *slot.lpModuleInfo;
    }
    // The module gets number 90 + index, which no expected row contains: controllers must show the
    // first slot's text or an empty one, so a row reading "Unit 90" would reveal that the board's
    // own number was used.
    QVMODULEINFO &Logic(QVUNITINF &unit, int index)
    {
        QVLOGICINFO &logic = logics.emplace_back();
        logic.lpModuleInfo = &Module(90 + index, "LOGIC");
        unit.aLogicBoardLogicInfo[index] = &logic;
        return *logic.lpModuleInfo;
    }
    // Numbered from 80 for the same reason as the logic boards. Neither kind of controller has a
    // count to maintain here, only its array entry.
    QVMODULEINFO &SubCpu(QVUNITINF &unit, int index)
    {
        QVLOGICINFO &logic = logics.emplace_back();
        logic.lpModuleInfo = &Module(80 + index, "SUBCPU");
        unit.aSubCPULogicInfo[index] = &logic;
        return *logic.lpModuleInfo;
    }
};

// Entries a test doesn't set keep type 0 and version 0.0.0. They are still looked up, but no
// script has type 0, so they find nothing and give no row.
void SetFpga(QVFPGAINFO &entry, uint16_t type, Version installed)
{
    entry.nFPGANumber = type;
    std::copy(installed.begin(), installed.end(), entry.aFPGAVersion);
}
void SetFirmware(QVMODULEINFO &module, Version installed)
{
    std::copy(installed.begin(), installed.end(), module.aApplicationVersion);
}

// The name is the database's answer, not the lookup key: it becomes the first part of the row's
// program text, as "LB-MAIN" becomes "LB-MAIN:FPGA".
struct Expected {
    std::string name;
    Version version;
};

// The version database and the manager's answers, scripted; every lookup,
// box and dialog is written down.
class ScriptedSource : public QvVersionCheckSource
{
  public:
    // Keyed by type and lookup name together, so the same type can answer differently per name:
    // the option type gives "LB-OPT" for "Orvelin" and "MU200-OPT" for "MU200".
    std::map<std::pair<uint16_t, std::string>, Expected> fpga;
    std::map<std::string, Expected> firmware;
    // Set independently of the versions above, so a unit can be reported as a major mismatch even
    // when its versions match.
    std::vector<HQVUNIT> majorMismatch;
    int32_t panelLock = 0;
    int32_t remote = 0;
    // While false, RunDialog only records the rows and returns at once. When true the real dialog
    // runs, and the test must arrange for something to close it.
    bool realDialogs = false;
    const QVCOMPOSITEINFO *composition = nullptr;

    std::vector<std::string> lookups;
    std::vector<std::tuple<std::string, std::string, uint32_t>> boxes;
    std::vector<std::vector<QvUnitCheckRow>> dialogs;

    const QVCOMPOSITEINFO *GetCompositionInfo() override { return composition; }
    int32_t GetFPGAFileInfo(uint16_t type, const char *name, QVFPGAFILEINFO *info) override
    {
        // Written down before the search, so lookups that find nothing count as well; the totals
        // in the tests depend on that.
        lookups.push_back("FPGA " + std::to_string(type) + " " + name);
        const auto found = fpga.find({type, name});
        // On a miss the caller's info stays untouched and only the 0 tells that nothing was found.
        return found == fpga.end() ? 0 : Fill(found->second, info);
    }
    int32_t GetFirmFileInfo(const char *name, QVFPGAFILEINFO *info) override
    {
        lookups.push_back(std::string("Firm ") + name);
        const auto found = firmware.find(name);
        return found == firmware.end() ? 0 : Fill(found->second, info);
    }
    int32_t IsVersionMissmatchUnit(HQVUNIT unit) override
    {
        return std::count(majorMismatch.begin(), majorMismatch.end(), unit) > 0 ? 1 : 0;
    }
    int32_t IsPanelLock() override { return panelLock; }
    int32_t IsRemote() override { return remote; }
    void MessageBox(const char *text, const char *caption, uint32_t style) override
    {
        boxes.emplace_back(text, caption, style);
    }
    void RunDialog(CQvUnitCheckDlg &dialog) override
    {
        // The rows are copied before the dialog runs, so they can still be compared after it has
        // closed.
        dialogs.push_back(dialog.Rows());
        if (realDialogs)
            QvVersionCheckSource::RunDialog(dialog);
    }

  private:
    static int32_t Fill(const Expected &expected, QVFPGAFILEINFO *info)
    {
        std::snprintf(info->szName, sizeof info->szName, "%s", expected.name.c_str());
        info->nMajor = expected.version[0];
        info->nMinor = expected.version[1];
        info->nRevision = expected.version[2];
        return 1;
    }
};

QvUnitCheckRow Row(const char *program, const char *expected, const char *installed, const char *unit)
{
    return {program, expected, installed, unit};
}

// The tests need these types only to differ from each other and from 0, the type of an unset
// entry.
constexpr uint16_t kSlotFpga = 0x21;
constexpr uint16_t kLogicFpga = 0x41;
constexpr uint16_t kOptionFpga = 0x61;
constexpr uint16_t kSubCpuFpga = 0x71;

class VersionCheckTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ui_test::EnsureQtApplication();
        ASSERT_TRUE(folder.isValid());
        // Points the program folder at a temporary one, so the settings come from what
        // WriteSettings puts there. SysFile has to be created first, because opening a QFile for
        // writing does not make missing folders.
        qputenv("ORVELIN_PROGRAM_DIR", folder.path().toUtf8());
        QDir(folder.path()).mkpath("SysFile");
        source.composition = &composition.info;
    }

    // Replaces the whole file, so an empty text leaves the keys missing and exercises their
    // defaults. The file is closed, and so flushed, when the helper returns, before the check
    // reads it.
    void WriteSettings(const char *text)
    {
        QFile file(folder.filePath("SysFile/Orvelin.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    QTemporaryDir folder;
    Composition composition;
    ScriptedSource source;
};

} // namespace

TEST(VersionText, MinorAndPatchTakeTwoDigits)
{
    // Two digits are a minimum, not a limit: 2 is padded to "02", while 100 keeps its three
    // digits. The major number is not padded.
    const std::pair<Version, const char *> cases[] = {{{1, 2, 3}, "1.02.03"},
                                                      {{10, 0, 99}, "10.00.99"},
                                                      {{0, 0, 0}, "0.00.00"},
                                                      {{255, 100, 255}, "255.100.255"}};
    for (const auto &[version, text] : cases)
        EXPECT_EQ(QvVersionText(version.data()).toStdString(), text);
}

// Two units: the first matches everywhere, the second has one slot whose
// FPGA differs. One dialog runs, for the second unit, with one row whose
// unit text comes from that slot's module; the real dialog shows the row.
TEST_F(VersionCheckTest, OneDialogForTheUnitWithTheDifferingSlotFpga)
{
    source.fpga[{kSlotFpga, "Orvelin"}] = {"MU100-CORE", {1, 2, 3}};
    source.firmware["Orvelin"] = {"MU100-FW", {2, 0, 1}};
    QVUNITINF &first = composition.Unit(0);
    QVMODULEINFO &a = composition.Slot(first, 0, 1);
    SetFpga(a.aFPGAInfo[0], kSlotFpga, {1, 2, 3});
    SetFirmware(a, {2, 0, 1});
    QVUNITINF &second = composition.Unit(1);
    QVMODULEINFO &b = composition.Slot(second, 0, 5);
    SetFpga(b.aFPGAInfo[0], kSlotFpga, {1, 2, 3});
    SetFirmware(b, {2, 0, 1});
    QVMODULEINFO &c = composition.Slot(second, 1, 6);
    // Uses entry 3 while 0 to 2 stay unset, so the check has to go on past empty entries to find
    // the difference.
    SetFpga(c.aFPGAInfo[3], kSlotFpga, {1, 2, 4});
    SetFirmware(c, {2, 0, 1});

    source.realDialogs = true;
    QStringList shown;
    QTimer answer;
    // The check blocks inside the modal dialog, so the answer has to come from a timer running in
    // the dialog's own event loop. It repeats every 10 ms and does nothing until the dialog is the
    // active modal widget.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *dialog = dynamic_cast<CQvUnitCheckDlg *>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        // The texts are read before the click, since the dialog ends with it. Each field holds one
        // line per row, hence the trailing newline that the recorded rows don't have.
        shown << dialog->Title << dialog->ProgramField()->text() << dialog->ExpectedField()->text()
              << dialog->InstalledField()->text() << dialog->UnitField()->text();
        dialog->OkButton()->click();
    });
    answer.start(10);
    QvRunUnitVersionCheck(nullptr, source);
    answer.stop();

    const std::vector<QvUnitCheckRow> row = {Row("MU100-CORE:FPGA", "1.02.03", "1.02.04", "Unit 6")};
    ASSERT_EQ(source.dialogs.size(), 1u);
    EXPECT_EQ(source.dialogs[0], row);
    EXPECT_EQ(shown,
              QStringList({"Version Check", "MU100-CORE:FPGA\n", "1.02.03\n", "1.02.04\n", "Unit 6\n"}));
    EXPECT_TRUE(source.boxes.empty());
}

// Every kind of board in one unit, each with a difference: the rows come in
// the walk's order (logic boards, sub-CPU boards, slots; FPGAs, firmware,
// options) with the lookup names and formats of their kind, and the
// controllers carry the first slot's unit text.
TEST_F(VersionCheckTest, RowsFollowTheBoardsInOrderWithTheirLookupNames)
{
    // Gives the sub-CPU boards a lookup name of their own, so that a lookup under the wrong name
    // finds nothing and its row goes missing.
    WriteSettings("[VersionCheck]\nSubCpuName=SCPU-X\n");
    source.fpga[{kLogicFpga, "Orvelin"}] = {"LB-MAIN", {3, 1, 0}};
    source.fpga[{kOptionFpga, "Orvelin"}] = {"LB-OPT", {1, 0, 0}};
    source.fpga[{kSubCpuFpga, "SCPU-X"}] = {"SC-MAIN", {4, 0, 0}};
    source.firmware["SCPU-X"] = {"SC-FW", {4, 1, 0}};
    source.firmware["Orvelin"] = {"SYS-FW", {2, 0, 0}};
    source.fpga[{kSlotFpga, "Orvelin"}] = {"MU-CORE", {1, 2, 3}};
    source.fpga[{kOptionFpga, "MU200"}] = {"MU200-OPT", {5, 5, 5}};

    QVUNITINF &unit = composition.Unit(0);
    // Board 0 stays null, so the walk must pass over an empty entry to reach this one.
    QVMODULEINFO &logic = composition.Logic(unit, 1);
    SetFpga(logic.aFPGAInfo[2], kLogicFpga, {3, 0, 0});
    SetFirmware(logic, {1, 0, 0});
    // Option 9 and FPGA 3 are the last of the 10 options with 4 FPGAs each, which make up the 40
    // option lookups counted below.
    SetFpga(logic.aOptionInfo[9].aFPGAInfo[3], kOptionFpga, {0, 9, 0});
    QVMODULEINFO &subCpu = composition.SubCpu(unit, 0);
    SetFpga(subCpu.aFPGAInfo[0], kSubCpuFpga, {4, 0, 1});
    SetFirmware(subCpu, {4, 1, 1});
    // As the first slot, its number 3 supplies "Unit 3" for the logic and sub-CPU rows too.
    QVMODULEINFO &slot1 = composition.Slot(unit, 0, 3);
    SetFpga(slot1.aFPGAInfo[6], kSlotFpga, {1, 2, 0});
    SetFirmware(slot1, {2, 1, 0});
    // Index 1 is left empty, which raises the slot count to 3 without adding lookups. Its firmware
    // matches, so only the option row appears, looked up under the module's own name.
    QVMODULEINFO &slot2 = composition.Slot(unit, 2, 4, "MU200");
    SetFpga(slot2.aOptionInfo[0].aFPGAInfo[1], kOptionFpga, {5, 5, 4});
    SetFirmware(slot2, {2, 0, 0});

    QvRunUnitVersionCheck(nullptr, source);

    const std::vector<QvUnitCheckRow> rows = {Row("LB-MAIN:FPGA", "3.01.00", "3.00.00", "Unit 3"),
                                              Row("SYS-FW:Firmware", "2.00.00", "1.00.00", "Unit 3"),
                                              Row("LB-OPT:FPGA", "1.00.00", "0.09.00", "Unit 3"),
                                              Row("SC-MAIN:FPGA", "4.00.00", "4.00.01", "Unit 3"),
                                              Row("SC-FW:Firmware", "4.01.00", "4.01.01", "Unit 3"),
                                              Row("MU-CORE:FPGA", "1.02.03", "1.02.00", "Unit 3"),
                                              Row("SYS-FW:Firmware", "2.00.00", "2.01.00", "Unit 3"),
                                              Row("MU200-OPT:FPGA", "5.05.05", "5.05.04", "Unit 4")};
    ASSERT_EQ(source.dialogs.size(), 1u);
    EXPECT_EQ(source.dialogs[0], rows);

    // Every entry is looked up: 7 FPGAs, the firmware and 40 option FPGAs per
    // logic board and slot; the sub-CPU's options are left out beside a logic board.
    const std::size_t perBoard = 7 + 1 + 40;
    // That is 48 for the logic board, 8 for the sub-CPU board and 96 for the two slots, 152 in
    // all.
    EXPECT_EQ(source.lookups.size(), perBoard + (7 + 1) + 2 * perBoard);
    EXPECT_EQ(std::count(source.lookups.begin(), source.lookups.end(), "Firm SCPU-X"), 1);
}

// Which firmware counts with 0.0.0 installed: a slot module gives no row, the
// controllers do; a differing slot firmware other than 0.0.0 does.
TEST_F(VersionCheckTest, InstalledFirmwareZeroCountsOnlyOnControllers)
{
    source.firmware["Orvelin"] = {"SYS-FW", {2, 1, 0}};
    source.firmware[kDefaultSubCpuName] = {"SC-FW", {2, 1, 0}};
    enum Board { SlotBoard, LogicBoard, SubCpuBoard };
    struct Case {
        Board board;
        Version installed;
        std::vector<QvUnitCheckRow> rows;
    };
    // The controller cases have no slot in the unit, so their unit text is empty.
    const Case cases[] = {
        {SlotBoard, {0, 0, 0}, {}},
        {SlotBoard, {0, 0, 1}, {Row("SYS-FW:Firmware", "2.01.00", "0.00.01", "Unit 2")}},
        {LogicBoard, {0, 0, 0}, {Row("SYS-FW:Firmware", "2.01.00", "0.00.00", "")}},
        {SubCpuBoard, {0, 0, 0}, {Row("SC-FW:Firmware", "2.01.00", "0.00.00", "")}},
    };
    for (const Case &c : cases) {
        // A fresh composition per case, so that a board from an earlier case can't add rows.
        Composition one;
        QVUNITINF &unit = one.Unit(0);
        QVMODULEINFO &module = c.board == SlotBoard    ? one.Slot(unit, 0, 2)
                               : c.board == LogicBoard ? one.Logic(unit, 0)
                                                       : one.SubCpu(unit, 1);
        SetFirmware(module, c.installed);
        EXPECT_EQ(QvUnitVersionRows(unit, kDefaultSubCpuName, source), c.rows) << "board " << c.board;
    }
}

// A logic board with a module record runs the option check of the unit; the
// sub-CPU boards then never check their options. Without one they do, with
// the unit's own product name.
TEST_F(VersionCheckTest, SubCpuOptionsOnlyWithoutALogicBoard)
{
    source.fpga[{kOptionFpga, "Orvelin"}] = {"OPT", {1, 1, 1}};
    for (const bool withLogic : {true, false}) {
        Composition one;
        QVUNITINF &unit = one.Unit(0);
        // The board is left with no versions set: its mere presence is what moves the option check
        // away from the sub-CPU board.
        if (withLogic)
            one.Logic(unit, 0);
        QVMODULEINFO &subCpu = one.SubCpu(unit, 0);
        SetFpga(subCpu.aOptionInfo[4].aFPGAInfo[0], kOptionFpga, {1, 1, 0});
        const std::vector<QvUnitCheckRow> rows = QvUnitVersionRows(unit, kDefaultSubCpuName, source);
        if (withLogic)
            EXPECT_TRUE(rows.empty());
        else
            EXPECT_EQ(rows, std::vector<QvUnitCheckRow>({Row("OPT:FPGA", "1.01.01", "1.01.00", "")}));
    }
}

// The sub-CPU lookup name comes from [VersionCheck] SubCpuName, with its
// default when the key is missing.
TEST_F(VersionCheckTest, SubCpuLookupNameFromTheSettings)
{
    QVUNITINF &unit = composition.Unit(0);
    composition.SubCpu(unit, 0);
    const std::pair<const char *, std::string> cases[] = {
        {"", std::string("Firm ") + kDefaultSubCpuName},
        {"[VersionCheck]\nSubCpuName=Brd-7\n", "Firm Brd-7"},
    };
    for (const auto &[settings, lookup] : cases) {
        WriteSettings(settings);
        source.lookups.clear();
        QvRunUnitVersionCheck(nullptr, source);
        EXPECT_EQ(std::count(source.lookups.begin(), source.lookups.end(), lookup), 1) << settings;
    }
}

// The major-mismatch box appears for each mismatching unit only while
// [LaunchApplication] LaunchApplication is 0; the detailed dialog runs
// whatever it holds.
TEST_F(VersionCheckTest, MajorMismatchBoxOnlyWithoutLaunchApplication)
{
    source.fpga[{kSlotFpga, "Orvelin"}] = {"MU-CORE", {1, 2, 3}};
    for (int u : {0, 1, 2}) {
        QVMODULEINFO &slot = composition.Slot(composition.Unit(u), 0, u + 1);
        // The uint8_t braces keep both branches at that type; plain ints chosen at run time would
        // be a narrowing conversion, which a braced list rejects.
        SetFpga(slot.aFPGAInfo[0], kSlotFpga, {u == 1 ? uint8_t{2} : uint8_t{1}, 2, 3});
    }
    // Unit index 2 is reported although its versions match, while index 1 also differs in its
    // FPGA. That gives two boxes but only one dialog, which shows that the two outputs are decided
    // separately.
    source.majorMismatch = {composition.info.aUnitInfo[1]->hUnit, composition.info.aUnitInfo[2]->hUnit};
    const std::tuple<std::string, std::string, uint32_t> box = {
        "Version Mismatch\r\nA Major Version of Main Application and Firmware or FPGA object is "
        "mismatched.\r\n"
        "Unable to control hardware.",
        "Version Mismatch", MB_ICONEXCLAMATION};
    // The empty text leaves the key missing, which counts as 0.
    const std::pair<const char *, std::size_t> cases[] = {{"", 2},
                                                          {"[LaunchApplication]\nLaunchApplication=0\n", 2},
                                                          {"[LaunchApplication]\nLaunchApplication=1\n", 0}};
    for (const auto &[settings, boxes] : cases) {
        WriteSettings(settings);
        source.boxes.clear();
        source.dialogs.clear();
        QvRunUnitVersionCheck(nullptr, source);
        // The parentheses build a vector of that many copies of the box, an empty one for 0.
        EXPECT_EQ(source.boxes, std::vector(boxes, box)) << settings;
        ASSERT_EQ(source.dialogs.size(), 1u) << settings;
        EXPECT_EQ(source.dialogs[0],
                  std::vector<QvUnitCheckRow>({Row("MU-CORE:FPGA", "1.02.03", "2.02.03", "Unit 2")}));
    }
}

// Under panel lock or remote control the check still reads every version but
// shows neither box nor dialog.
TEST_F(VersionCheckTest, NothingShownUnderPanelLockOrRemoteControl)
{
    source.fpga[{kSlotFpga, "Orvelin"}] = {"MU-CORE", {1, 2, 3}};
    QVUNITINF &unit = composition.Unit(0);
    SetFpga(composition.Slot(unit, 0, 1).aFPGAInfo[0], kSlotFpga, {2, 2, 3});
    source.majorMismatch = {unit.hUnit};
    // A first run with nothing blocked proves that this composition does give a box and a dialog;
    // without it, the empty results below would prove nothing.
    QvRunUnitVersionCheck(nullptr, source);
    // A copy, because the recorded list is cleared before each blocked run and then compared with
    // it.
    const std::vector<std::string> lookups = source.lookups;
    ASSERT_EQ(source.boxes.size(), 1u);
    ASSERT_EQ(source.dialogs.size(), 1u);

    const std::pair<int32_t, int32_t> cases[] = {{1, 0}, {0, 1}, {1, 1}};
    for (const auto &[lock, remote] : cases) {
        source.panelLock = lock;
        source.remote = remote;
        source.lookups.clear();
        source.boxes.clear();
        source.dialogs.clear();
        QvRunUnitVersionCheck(nullptr, source);
        EXPECT_TRUE(source.boxes.empty()) << lock << remote;
        EXPECT_TRUE(source.dialogs.empty()) << lock << remote;
        EXPECT_EQ(source.lookups, lookups) << lock << remote;
    }
}

// No composition: nothing is looked up or shown. Empty unit entries and a
// missing first slot are passed over; counts beyond the records' arrays are
// cut to them.
TEST_F(VersionCheckTest, MissingRecordsGiveNoRows)
{
    source.composition = nullptr;
    // The count goes on across runs, so only the difference is checked. A run without a
    // composition counts too.
    const int runs = QvUnitVersionCheckRuns();
    QvRunUnitVersionCheck(nullptr, source);
    EXPECT_EQ(QvUnitVersionCheckRuns(), runs + 1);
    EXPECT_TRUE(source.lookups.empty());

    source.composition = &composition.info;
    source.fpga[{kSlotFpga, "Orvelin"}] = {"MU-CORE", {1, 2, 3}};
    source.fpga[{kLogicFpga, "Orvelin"}] = {"LB", {1, 0, 0}};
    // Leaves unit entries 0 to 2 null, which the walk must skip.
    QVUNITINF &unit = composition.Unit(3);
    SetFpga(composition.Logic(unit, 0).aFPGAInfo[0], kLogicFpga, {1, 0, 1});
    // With slot 0 missing, the logic board's row has an empty unit text, while this slot still
    // shows its own number 9.
    SetFpga(composition.Slot(unit, 15, 9).aFPGAInfo[0], kSlotFpga, {1, 2, 4});
    // Neither count matches the records set up: 99 slots and 40 units. Walking that far would read
    // past the arrays, so the expected two rows depend on the counts being cut.
    unit.nSlotCount = 99;
    composition.info.nUnitCount = 40;
    QvRunUnitVersionCheck(nullptr, source);
    ASSERT_EQ(source.dialogs.size(), 1u);
    EXPECT_EQ(source.dialogs[0],
              std::vector<QvUnitCheckRow>({Row("LB:FPGA", "1.00.00", "1.00.01", ""),
                                           Row("MU-CORE:FPGA", "1.02.03", "1.02.04", "Unit 9")}));
}
