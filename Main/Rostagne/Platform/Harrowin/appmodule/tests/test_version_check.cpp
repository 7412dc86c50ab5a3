// The version check of a connect over emulated units whose module records
// carry the versions, against the release described by this program folder's
// Ver.txt and Ver_Hard.txt; and the module check dialog shown at the end of
// start-up.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "CQvApModuleCheckDlg.h"
#include "CQvButtons.h"
#include "CmIf.h"
#include "LoopbackCommunication.h"

#include "CQvLog.h"
#include "emulator/server.h"
#include "emulator/unitlink.h"
#include "manager/CQvCmCommunicationMng.h"
#include "transport/CQvCmICMP.h"

#include "port/msgbox.h"
#include "port/paths.h"

#include <QApplication>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

class AnsweringPinger : public port::Pinger
{
  public:
    bool echo(const uint8_t[4], int) override { return true; }
};

// The release: three slot-module FPGA rows (type ids 1, 2, 3), an option FPGA
// row of the MU100G module (type id 10 hexadecimal) and the system firmware.
const char *const kSerial1 = "EMU0000101";
const char *const kSerial2 = "EMU0000201";

const char *const kVerHard = "1,MUFPGA_A,slot\n"
                             "2,MUFPGA_B,slot\n"
                             "3,MUFPGA_C,slot\n"
                             "10,MU100G_OPT,option\n";
const char *const kVerText = "MUFPGA_A,FPGA,fpga_a.rbf,3.0.0\n"
                             "MUFPGA_B,FPGA,fpga_b.rbf,0.2.3\n"
                             "MUFPGA_C,FPGA,fpga_c.rbf,1.4.0\n"
                             "MU100G_OPT,FPGA,option.rbf,5.0.0\n"
                             "Orvelin,SYST,orvelin.mot,2.0.0\n";

// The program folder is written before anything reads it: the release's row
// tables are read once per process.
class ProgramFolder : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        const fs::path program(port::programDir());
        fs::create_directories(program / "SysFile");
        fs::create_directories(program / "Log");
        std::ofstream(program / "Ver_Hard.txt") << kVerHard;
        std::ofstream(program / "Ver.txt") << kVerText;
        std::ofstream(program / "SysFile" / "SelUnit.txt") << "1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
    }
};
const auto *const g_program = ::testing::AddGlobalTestEnvironment(new ProgramFolder);

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "harrowin_test_version_check";
    static char *argv[] = {name, nullptr};
    static QApplication *app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
}

// The own unit (its default records) and a second link of the unit with two
// MU100G modules, in slots 1 and 2; the case's statements give their versions.
class VersionCheck : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        program = fs::path(port::programDir());
        boxes = std::make_shared<port::RecordingMessageBox>();
        previousBoxes = port::setMessageBoxService(boxes);
        CQvCmICMP::SetPinger(std::make_shared<AnsweringPinger>());
    }

    void TearDown() override
    {
        AmIfDisconnectDevice();
        AmIfExit();
        CQvCmCommunicationMng::ReplaceInstance(nullptr);
        ownServer.stop();
        server1.stop();
        port::setMessageBoxService(previousBoxes);
    }

    // A two-channel MU100G module in the slot.
    static void AddModule(emulator::UnitLinkUnit &unit, int slot, const std::string &serial)
    {
        std::string error;
        const std::string at = std::to_string(slot);
        for (const std::string &line :
             {"module " + at + " 0 2 MU100G " + serial, "channel " + at + " 1 MU100G " + serial,
              "channel " + at + " 2 MU100G " + serial})
            ASSERT_TRUE(unit.applyStatement(line, error)) << line << ": " << error;
    }

    // Statements apply to the module records (slot 1 or 2, channel 0);
    // "app X.Y.Z" sets the application (system firmware) version of slot 1.
    void Start(const std::vector<std::string> &unit1Statements, const char *launchApplication = nullptr)
    {
        {
            std::ofstream ini(program / "SysFile" / "Orvelin.ini");
            ini << "[Communication]\nSendTimeout=1000\nReceiveTimeout=400\n[System]\nNoBackup=TRUE\n"
                   "[Log]\nEnableOperationLog=1\n";
            if (launchApplication != nullptr)
                ini << "[LaunchApplication]\nLaunchApplication=" << launchApplication << "\n";
        }
        std::string error;
        ASSERT_TRUE(ownUnit.applyStatement("mainframe Orvelin EMU0000070", error)) << error;
        AddModule(unit1, 1, kSerial1);
        AddModule(unit1, 2, kSerial2);
        for (const std::string &line : unit1Statements) {
            unsigned a = 0, b = 0, c = 0;
            if (std::sscanf(line.c_str(), "app %u.%u.%u", &a, &b, &c) == 3) {
                unit1.updateModule(1, 0, [&](QVMODULEINFO &m) {
                    m.aApplicationVersion[0] = static_cast<uint8_t>(a);
                    m.aApplicationVersion[1] = static_cast<uint8_t>(b);
                    m.aApplicationVersion[2] = static_cast<uint8_t>(c);
                });
                continue;
            }
            ASSERT_TRUE(unit1.applyStatement(line, error)) << line << ": " << error;
        }
        ASSERT_TRUE(ownServer.start("127.0.0.1", 0, ownUnit.handlerFactory()));
        ASSERT_TRUE(server1.start("127.0.0.1", 0, unit1.handlerFactory()));
        CmManagerEnvironment env = fakes::LoopbackCommunication(program.string(), {&ownServer, &server1});
        CQvCmCommunicationMng::ReplaceInstance(std::make_unique<CQvCmCommunicationMng>(env));

        ClearLog();
        ASSERT_EQ(AmIfCreate(0, nullptr), 0);
        ASSERT_EQ(AmIfConnectDevice(nullptr), 0);
    }

    // The operation log files of the program folder, removed before a start.
    void ClearLog() const
    {
        CQvLog::GetInstance()->Close();
        for (const auto &file : fs::directory_iterator(program / "Log"))
            if (file.is_regular_file())
                fs::remove(file.path());
    }

    // The messages of the download lines written since the start.
    std::vector<std::string> DownloadLines() const
    {
        CQvLog::GetInstance()->Close();
        std::vector<std::string> lines;
        for (const auto &file : fs::directory_iterator(program / "Log")) {
            std::ifstream in(file.path());
            std::string line;
            while (std::getline(in, line))
                // The message stands in quotes at the end of the line.
                if (const auto at = line.find("\"DownloadFile:");
                    at != std::string::npos && line.back() == '"')
                    lines.push_back(line.substr(at + 1, line.size() - at - 2));
        }
        return lines;
    }

    // The composition's slot whose module has this serial, and its unit;
    // null when it is not connected.
    static const QVSLOTINFO *Slot(const std::string &serial, const QVUNITINF **unitOut = nullptr)
    {
        const QVCOMPOSITEINFO *composition = CmIfGetCompositionInfo();
        for (int u = 0; composition != nullptr && u < composition->nUnitCount && u < 4; ++u) {
            const QVUNITINF *unit = composition->aUnitInfo[u];
            for (int s = 0; unit != nullptr && s < unit->nSlotCount && s < 16; ++s) {
                const QVSLOTINFO *slot = unit->aSlotInfo[s];
                if (slot != nullptr && slot->lpModuleInfo != nullptr &&
                    slot->lpModuleInfo->szSerialNumber == serial) {
                    if (unitOut != nullptr)
                        *unitOut = unit;
                    return slot;
                }
            }
        }
        return nullptr;
    }

    fs::path program;
    emulator::UnitLinkUnit ownUnit;
    emulator::UnitLinkUnit unit1;
    emulator::Server ownServer;
    emulator::Server server1;
    std::shared_ptr<port::RecordingMessageBox> boxes;
    std::shared_ptr<port::MessageBoxService> previousBoxes;
};

struct ComparisonCase {
    const char *name;
    std::vector<std::string> statements; // on the first unit's module
    bool download;                       // the unit's mask bit
    bool unitListed;
    bool slotListed;
    std::vector<std::string> log;
};

class VersionComparison : public VersionCheck, public ::testing::WithParamInterface<ComparisonCase>
{
};

// LaunchApplication 1: nothing is disconnected, so the listed handles can be
// looked at in the composition afterwards.
TEST_P(VersionComparison, MaskListsAndLogFollowTheComparison)
{
    const ComparisonCase &c = GetParam();
    Start(c.statements, "1");
    const QVUNITINF *unit = nullptr;
    const QVSLOTINFO *checked = Slot(kSerial1, &unit);
    const QVSLOTINFO *other = Slot(kSerial2);
    ASSERT_NE(checked, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(CmIfGetCompositionInfo()->aUnitInfo[0], unit);

    EXPECT_EQ(AmIfGetDisconnectedUnitInfo(), c.download ? 1u : 0u);
    EXPECT_EQ(AmIfIsVersionMissmatchUnit(unit->hUnit), c.unitListed ? 1 : 0);
    EXPECT_EQ(AmIfIsVersionMissmatchSlot(checked->hSlot), c.slotListed ? 1 : 0);
    // The other module matches the release (it has no versioned items).
    EXPECT_EQ(AmIfIsVersionMissmatchSlot(other->hSlot), 0);
    // Unit and slot handles are kept apart.
    EXPECT_EQ(AmIfIsVersionMissmatchSlot(reinterpret_cast<HQVSLOT>(unit->hUnit)), 0);
    EXPECT_EQ(AmIfIsVersionMissmatchUnit(reinterpret_cast<HQVUNIT>(checked->hSlot)), 0);
    EXPECT_EQ(DownloadLines(), c.log);
}

void PrintTo(const ComparisonCase &c, std::ostream *out)
{
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionComparison,
    ::testing::Values(
        ComparisonCase{"FpgaNeedsDownload",
                       {"fpga 1 0 0 1 2.3.4"},
                       true,
                       true,
                       true,
                       {"DownloadFile:MUFPGA_A  DownloadVersion:3.0.0 CurrentVer:2.3.4"}},
        ComparisonCase{"OneGenerationMajorsSameMinor", {"fpga 1 0 0 2 1.2.3"}, false, false, true, {}},
        ComparisonCase{"MinorsDiffer", {"fpga 1 0 0 3 1.5.0"}, false, false, true, {}},
        ComparisonCase{"Equal", {"fpga 1 0 6 3 1.4.0"}, false, false, false, {}},
        ComparisonCase{"UnknownTypeIdIsNotCompared", {"fpga 1 0 0 9 0.0.1"}, false, false, false, {}},
        // Application version 0.x.y: the system firmware is not compared.
        ComparisonCase{"FirmwareMajorZeroSkipped", {"app 0.9.9"}, false, false, false, {}},
        ComparisonCase{"FirmwareNeedsDownload",
                       {"app 3.1.0"},
                       true,
                       true,
                       true,
                       {"DownloadFile:Orvelin  DownloadVersion:2.0.0 CurrentVer:3.1.0"}},
        ComparisonCase{"FirmwareMinorDiffers", {"app 2.1.0"}, false, false, true, {}},
        // Option FPGA rows are filtered by the module's own name.
        ComparisonCase{"OptionFpgaNeedsDownload",
                       {"optionfpga 1 0 9 3 16 4.0.0"},
                       true,
                       true,
                       true,
                       {"DownloadFile:MU100G_OPT  DownloadVersion:5.0.0 CurrentVer:4.0.0"}},
        // The slot-module filter does not reach the option row, nor the
        // module's name the slot rows.
        ComparisonCase{"FiltersKeepTheirRows", {"optionfpga 1 0 0 0 1 2.3.4"}, false, false, false, {}},
        // Two downloads in one module: each logged, the unit and slot listed once.
        ComparisonCase{"TwoDownloadsOneModule",
                       {"fpga 1 0 0 1 2.3.4", "fpga 1 0 1 2 2.0.0"},
                       true,
                       true,
                       true,
                       {"DownloadFile:MUFPGA_A  DownloadVersion:3.0.0 CurrentVer:2.3.4",
                        "DownloadFile:MUFPGA_B  DownloadVersion:0.2.3 CurrentVer:2.0.0"}}),
    [](const ::testing::TestParamInfo<ComparisonCase> &info) { return std::string(info.param.name); });

// LaunchApplication 0 (also when the key is missing): the unit that needs a
// download is disconnected before the plug-ins are looked for; the results
// stay, also after a disconnect. The other unit stays connected.
class OutdatedUnit : public VersionCheck, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(OutdatedUnit, IsDisconnectedUnlessLaunchApplicationIsSet)
{
    const char *setting = GetParam();
    const bool keep = std::string(setting) == "1";
    Start({"fpga 1 0 0 1 2.3.4"}, setting[0] == '-' ? nullptr : setting);
    EXPECT_EQ(AmIfGetDisconnectedUnitInfo(), 1u);
    EXPECT_EQ(DownloadLines().size(), 1u);
    // The whole unit goes, the module that matches with it.
    EXPECT_EQ(Slot(kSerial1) != nullptr, keep);
    EXPECT_EQ(Slot(kSerial2) != nullptr, keep);
    AmIfDisconnectDevice();
    EXPECT_EQ(AmIfGetDisconnectedUnitInfo(), 1u);
}

INSTANTIATE_TEST_SUITE_P(LaunchApplication, OutdatedUnit, ::testing::Values("-", "0", "1"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param[0] == '-' ? "Missing" : info.param);
                         });

TEST_F(VersionCheck, NextCheckStartsAfresh)
{
    Start({"fpga 1 0 0 1 2.3.4"}, "1");
    ASSERT_EQ(AmIfGetDisconnectedUnitInfo(), 1u);
    AmIfDisconnectDevice();
    AmIfExit();
    // The same units, now matching the release.
    unit1.updateModule(1, 0, [](QVMODULEINFO &m) {
        const uint8_t release[3] = {3, 0, 0};
        std::memcpy(m.aFPGAInfo[0].aFPGAVersion, release, 3);
    });
    ASSERT_EQ(AmIfCreate(0, nullptr), 0);
    ASSERT_EQ(AmIfConnectDevice(nullptr), 0);
    const QVUNITINF *unit = nullptr;
    const QVSLOTINFO *slot = Slot(kSerial1, &unit);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(AmIfGetDisconnectedUnitInfo(), 0u);
    EXPECT_EQ(AmIfIsVersionMissmatchUnit(unit->hUnit), 0);
    EXPECT_EQ(AmIfIsVersionMissmatchSlot(slot->hSlot), 0);
}

// --- module check dialog ------------------------------------------------------

// Runs the start-up end with a watcher for the modal dialog: what it saw of
// the rows, and whether it was shown at all.
struct DialogSight {
    bool shown = false;
    QString caption;
    std::vector<QStringList> rows;
    std::vector<std::pair<int, int>> flags;
    bool redInFpgaCell = false;
    bool greenInOptionCell = false;
    bool magentaAnywhere = false;
};

DialogSight RunStartupFinished()
{
    DialogSight sight;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *dialog = dynamic_cast<CQvApModuleCheckDlg *>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        sight.shown = true;
        sight.caption = dialog->windowTitle();
        QTreeWidget *list = dialog->List();
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            const QTreeWidgetItem *row = list->topLevelItem(r);
            sight.rows.push_back({row->text(0), row->text(1), row->text(2)});
            sight.flags.emplace_back(row->data(3, Qt::UserRole).toInt(), row->data(4, Qt::UserRole).toInt());
        }
        const QImage image = list->viewport()->grab().toImage();
        const QRect fpga =
            list->visualItemRect(list->topLevelItem(0))
                .intersected(QRect(list->columnViewportPosition(3), 0, list->columnWidth(3), image.height()));
        const QRect option =
            list->visualItemRect(list->topLevelItem(0))
                .intersected(QRect(list->columnViewportPosition(4), 0, list->columnWidth(4), image.height()));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c == QColor(255, 0, 255))
                    sight.magentaAnywhere = true;
                if (fpga.contains(x, y) && c.red() > 150 && c.green() < 60 && c.blue() < 60)
                    sight.redInFpgaCell = true;
                if (option.contains(x, y) && c.green() > 120 && c.red() < 60 && c.blue() < 60)
                    sight.greenInOptionCell = true;
            }
        dialog->OkButton()->click();
    });
    watcher.start();
    AmIfShowModuleCheckDlg(0);
    watcher.stop();
    return sight;
}

TEST_F(VersionCheck, ModuleCheckDialogListsEntriesWhenAFlagIsClear)
{
    EnsureApplication();
    Start({}, "1");
    const QVSLOTINFO *slot = Slot(kSerial1);
    ASSERT_NE(slot, nullptr);
    ASSERT_GE(slot->nChannelCount, 1);
    const HQVCHANNEL channel = slot->aChannelInfo[0]->hChannel;
    const std::string title = QvAmHarrowin().GetChannelTitle(channel, true, true);
    ASSERT_FALSE(title.empty());

    std::vector<QvModuleCheckEntry> &entries = QvAmHarrowin().AppModules.ModuleCheckEntries();
    entries = {{channel, "2.0.0", "1.9.0", 0, 1}, {channel, "3.0.0", "3.0.0", 1, 1}};
    const DialogSight sight = RunStartupFinished();
    EXPECT_TRUE(sight.shown);
    EXPECT_EQ(sight.caption, "Warning");
    const QString t = QString::fromStdString(title);
    EXPECT_EQ(sight.rows, (std::vector<QStringList>{{t, "2.0.0", "1.9.0"}, {t, "3.0.0", "3.0.0"}}));
    EXPECT_EQ(sight.flags, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
    EXPECT_TRUE(sight.redInFpgaCell);
    EXPECT_TRUE(sight.greenInOptionCell);
    EXPECT_FALSE(sight.magentaAnywhere);

    // Every flag set, or no entry at all: nothing is shown.
    entries = {{channel, "2.0.0", "2.0.0", 1, 1}};
    EXPECT_FALSE(RunStartupFinished().shown);
    entries.clear();
    EXPECT_FALSE(RunStartupFinished().shown);
}

} // namespace
