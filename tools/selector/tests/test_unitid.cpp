// The chassis's unit id change over the emulator's maintenance side (on an
// ephemeral port) and its own unit's link (on a local plan moved to free
// ports), the address action recorded: what is set, written, stored and put
// back on each outcome, the unit back under its new id; and what the dialog
// offers.
#include "SelectorViewFixture.h"
#include "UnitIdSelectDlg.h"

#include "FreePorts.h"
#include "Yarrowd.h"
#include "composition_fakes.h"
#include "emulator/maintenance.h"
#include "emulator/server.h"
#include "emulator/unitset.h"
#include "environment.h"
#include "maint_client.h"
#include "transport/CQvCmICMP.h"

#include <QApplication>
#include <QTableWidget>
#include <QTimer>

using selector_test::ReadLines;
using selector_test::SelectorViewTest;

namespace
{

// The id word lies at the sum of the two, 0x7FC0000 + 440 = 0x7FC01B8. FlashUnitId and the check
// of the bytes after the word both count from there.
constexpr uint32_t kRecordAddress = 0x7FC0000;
constexpr uint32_t kUnitInfoAt = 440;

// Runs the unit id change against two emulated sides of one unit: the maintenance server, which
// holds the flash, and the link, which reports the modules. The tests press the page's button and
// then compare the flash, Selector.ini, the recorded address actions and the link.
class UnitIdChangeTest : public SelectorViewTest
{
  protected:
    void SetUp() override
    {
        SelectorViewTest::SetUp();
        // Port 0 lets the system pick a free port. The server has to be running before
        // server.port() can be handed to the environment below.
        ASSERT_TRUE(server.start("127.0.0.1", 0, unit.handlerFactory()));
        yarrowd::closeConnection();
        yarrowd::resetRecords();
        yarrowd::resetEnvironment();
        auto &env = yarrowd::environment();
        env.port = server.port();
        env.localAddresses = [] { return std::vector<std::string>{"127.0.0.1"}; };
        env.programDir = dir.Path();
        env.driveRoot = dir.Path();
        // The fall-back batch files of the library fail here.
        env.runProgram = [](const std::string &, const std::vector<std::string> &) { return 1; };
        // A pattern that cannot pass for a stored id: byte 440, the first of the id word, gets 440
        // * 7 + 3 = 3083, cut to 11, and the bytes after it are not zero.
        std::vector<uint8_t> record(SU_MAINTAIN_RECORD_SIZE);
        for (std::size_t i = 0; i < record.size(); ++i)
            record[i] = static_cast<uint8_t>(i * 7 + 3);
        unit.writeFlash(0, kRecordAddress, record.data(), record.size());
        // The chassis's own unit on the own port of a local plan of free
        // ports: an "Orvelin" main frame and its OTN module in slot 3, its
        // unit id; the maintenance side is its own, and a reset takes it
        // away for 200 ms.
        CQvCmICMP::SetPinger(std::make_shared<LoopbackPinger>());
        const uint16_t firstPort = free_ports::FreeLocalPlan(16);
        ASSERT_NE(firstPort, 0) << "no free ports for the local plan";
        ASSERT_TRUE(free_ports::WriteLocalPlan(dir.Path(), firstPort));
        // The 1 is the unit's number within the set, not its unit id. OwnUnit goes on finding it
        // by 1 while its unitId() follows the slot, 3 at first and 5 after a change.
        emulator::EmulatedUnit &own = units.add(1, firstPort);
        own.link().addModule(emulator::UnitLinkUnit::mainFrameRecord("Orvelin", "EMU0300070"));
        QVMODULEINFO module = emulator::UnitLinkUnit::slotRecord(3, 1, "OTU4_Fr", "EMU0300003");
        module.aOptionInfo[0].nOptionNumber = 2;
        own.link().addModule(module);
        own.setResetPolicy({200, false});
        // Ties the link to the flash the server works on, so that an id written there, followed by
        // a reset, shows up on the link as a new slot.
        own.shareMaintenance(unit);
        std::string error;
        ASSERT_TRUE(units.start(error)) << error;
    }
    void TearDown() override
    {
        // The client's connection is closed before the servers stop. The environment and the
        // pinger are set through static calls and would outlast this fixture, so both are put back
        // here.
        yarrowd::closeConnection();
        server.stop();
        units.stop();
        yarrowd::resetEnvironment();
        CQvCmICMP::SetPinger(nullptr);
        SelectorViewTest::TearDown();
    }
    emulator::EmulatedUnit &OwnUnit() { return *units.find(1); }
    uint32_t FlashUnitId() const
    {
        // Lowest byte first: 05 00 00 00 reads as 5. Only the first four of the eight bytes are
        // used.
        const std::vector<uint8_t> b = unit.readFlash(0, kRecordAddress + kUnitInfoAt, 8);
        return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
               static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    }
    // Chooses unit id `id` in the next Unit ID Selection dialog.
    void ChooseInDialog(int id)
    {
        // OnUnitId blocks inside the modal dialog, so the choice has to be queued before that
        // call; the timer fires once the dialog's event loop runs. With no dialog open it returns
        // early and dialogOffered stays null. The click comes last because it ends the dialog.
        QTimer::singleShot(0, [this, id] {
            auto *dialog = dynamic_cast<CQvUnitIdSelectDlg *>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            dialogOffered = dialog;
            offered.clear();
            for (int n = 1; n <= 16; ++n)
                if (!dialog->Button(CQvUnitIdSelectDlg::kFirstButton - 1 + n)->isHidden())
                    offered.push_back(n);
            dialog->Button(CQvUnitIdSelectDlg::kFirstButton - 1 + id)->click();
        });
    }
    emulator::MaintenanceUnit unit;
    emulator::Server server;
    emulator::UnitSet units; // goes before `unit`, whose resets it follows
    // Only compared with null, to tell whether a dialog appeared; the dialog may be gone by then,
    // so do not dereference it.
    QWidget *dialogOffered = nullptr;
    std::vector<int> offered;
};

std::string IniUnitId(const std::string &path)
{
    // Returns the whole line, key included, or an empty string when there is none. rfind from
    // position 0 matches at the start of the line only.
    for (const std::string &line : ReadLines(path))
        if (line.rfind("UnitID=", 0) == 0)
            return line;
    return "";
}

} // namespace

TEST_F(UnitIdChangeTest, Outcomes)
{
    const struct {
        const char *name;
        int choose;
        int actionExit;
        std::optional<emulator::Fault> fault;
        const char *box; // null: none
        bool success;
        std::vector<std::string> addresses; // the address actions in order
    } cases[] = {
        {"success", 5, 0, std::nullopt, nullptr, true, {"169.254.0.5"}},
        {"the same id again", 3, 0, std::nullopt, nullptr, true, {"169.254.0.3"}},
        {"reading fails",
         5,
         0,
         emulator::Fault(maintcodec::kReadFlash, emulator::FaultKind::Close),
         "Cannot read setup data (error -4)",
         false,
         {"169.254.0.5", "169.254.0.3"}},
        {"writing fails",
         5,
         0,
         emulator::Fault(maintcodec::kWriteFlash, emulator::FaultKind::Close),
         "Cannot write setup data (error -6)",
         false,
         {"169.254.0.5", "169.254.0.3"}},
        {"the address action fails", 5, 1, std::nullopt, nullptr, false, {"169.254.0.5"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Ini({"[Settings]", "UnitID=3", "ReconnectRetry=0", "RestartWait=1", "UnitIDWait=1"});
        frame.reset();
        doc.reset();
        port::clearActionCommands();
        ASSERT_TRUE(port::setActionCommand(port::SystemAction::SetNetworkAddress,
                                           {"set-address", "{connection}", "{address}", "{mask}"}));
        actions->setExitCode(c.actionExit);
        // The recorders run on through all the rows, so each row counts from where the last one
        // ended.
        const std::size_t actionsBefore = actions->commands().size();
        const std::size_t boxesBefore = boxes->boxes().size();
        Make();
        Settle();
        // Unit 3 is this chassis and unit 7 another one. The dialog therefore leaves out 7 but
        // still offers 3, which makes 15 ids.
        doc->ModuleRecords[3] = {"OTU4_Fr", {"OTU4_Fr"}};
        doc->ModuleRecords[7] = {"40GbE_Fr", {"40GbE_Fr"}};
        ASSERT_TRUE(doc->BuildUnitRows());
        const std::string iniBefore = IniUnitId(dir.File("Selector.ini"));
        const uint32_t flashBefore = FlashUnitId();
        const std::size_t resetsBefore = unit.resetCount();
        // Cleared after the start, so that the requests looked at later are those of the change
        // alone.
        unit.clearRequests();
        if (c.fault)
            unit.injectFault(*c.fault);
        // The list is confirmed from the script; the re-read after the
        // change reads the emulated unit.
        doc->Script({1});
        // The hook is stored in the document it points to, so the plain pointer stays valid for as
        // long as the hook can run.
        doc->onRead = [d = doc.get()] { d->realReads = true; };
        ChooseInDialog(c.choose);
        ASSERT_FALSE(view->MultiUnitPage()->Button(CQvMultiUnitPage::kUpdate)->isEnabled());
        const auto started = std::chrono::steady_clock::now();
        view->MultiUnitPage()->OnUnitId();
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_NE(dialogOffered, nullptr);
        EXPECT_EQ(offered, (std::vector<int>{1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
        // Reset so that the next row cannot pass on this row's dialog.
        dialogOffered = nullptr;

        const std::vector<port::ActionCommand> commands = actions->commands();
        ASSERT_EQ(commands.size() - actionsBefore, c.addresses.size());
        for (std::size_t i = 0; i < c.addresses.size(); ++i)
            EXPECT_EQ(commands[actionsBefore + i].argv,
                      (std::vector<std::string>{"set-address", "Local Area Connection 2", c.addresses[i],
                                                "255.255.255.0"}));
        const std::vector<port::RecordingMessageBox::Box> shown = boxes->boxes();
        ASSERT_EQ(shown.size() - boxesBefore, c.box != nullptr ? 1u : 0u);
        if (c.box != nullptr) {
            EXPECT_EQ(shown.back().text, c.box);
            EXPECT_EQ(shown.back().caption, "Selector");
        }
        if (c.success) {
            EXPECT_EQ(settings->UnitID, c.choose);
            // The flash carries over between rows: the first leaves 5, so finding 3 in the second
            // shows that choosing the held id still writes it.
            EXPECT_EQ(FlashUnitId(), static_cast<uint32_t>(c.choose));
            EXPECT_EQ(IniUnitId(dir.File("Selector.ini")), "UnitID=" + std::to_string(c.choose));
            EXPECT_EQ(doc->UnitRows[0].UnitID, c.choose);
            EXPECT_EQ(
                view->MultiUnitPage()->Button(CQvMultiUnitPage::kUnitId)->property("faceKey").toString(),
                QString("UNITBUTTON%1").arg(c.choose));
            EXPECT_GE(took, std::chrono::milliseconds(1000)) << "UnitIDWait";
            // Only the id word is the selector's; the rest of the record is 0xFF.
            const std::vector<uint8_t> rest = unit.readFlash(0, kRecordAddress + kUnitInfoAt + 4, 332);
            EXPECT_EQ(std::count(rest.begin(), rest.end(), 0xFF), 332);
            // The unit back as unit `choose`: reset once, its module in that
            // slot, and the re-read found it as this chassis.
            EXPECT_EQ(unit.resetCount(), resetsBefore + 1);
            EXPECT_EQ(OwnUnit().unitId(), c.choose);
            ASSERT_NE(doc->FindModuleRecord(c.choose), nullptr);
            EXPECT_EQ(doc->FindModuleRecord(c.choose)->ModelName, "OTU4_Fr");
            // The re-read replaces the records set by hand above: 7 disappears because no emulated
            // unit answers for it, and the old id must not linger beside the new one.
            EXPECT_EQ(doc->ModuleRecords.size(), 1u) << "the unit under one id only";
            EXPECT_EQ(doc->UnitRows[0].Name, "Unit " + std::to_string(c.choose) + " (This Chassis)");
            EXPECT_EQ(view->MultiUnitPage()->Grid()->item(0, 1)->text().toStdString(), doc->UnitRows[0].Name);
            EXPECT_TRUE(view->MultiUnitPage()->Button(CQvMultiUnitPage::kUpdate)->isEnabled())
                << "the unit controls enabled";
            EXPECT_TRUE(view->WaitForOwnUnit()) << "a module with the new id answers";
        } else {
            EXPECT_EQ(settings->UnitID, 3);
            EXPECT_EQ(FlashUnitId(), flashBefore);
            EXPECT_EQ(IniUnitId(dir.File("Selector.ini")), iniBefore) << "Selector.ini untouched";
            // No reset: the unit stays unit 3.
            EXPECT_EQ(unit.resetCount(), resetsBefore);
            // This relies on the order of the rows. The first success moves the unit to 5 and the
            // second brings it back to 3, so the failing rows have to come after both.
            EXPECT_EQ(OwnUnit().unitId(), 3);
            // The address action comes first in the change, and its failure ends everything before
            // the maintenance side is contacted.
            if (c.actionExit != 0) {
                EXPECT_TRUE(unit.requests().empty()) << "nothing read or written";
            }
        }
        // The next row opens a connection of its own, whatever an injected fault did to this one.
        yarrowd::closeConnection();
    }
}

TEST_F(UnitIdChangeTest, NoUnitListOrCancelledDoesNothing)
{
    Ini({"[Settings]", "UnitID=3", "ReconnectRetry=1"});
    ASSERT_TRUE(port::setActionCommand(port::SystemAction::SetNetworkAddress, {"set-address", "{address}"}));
    Make();
    Settle();
    doc->Script({0, 0});
    ChooseInDialog(5);
    view->MultiUnitPage()->OnUnitId();
    // Lets the queued choice run now, while no dialog is open. Left pending, it would fire inside
    // the second OnUnitId and choose 5 in the dialog that is meant to be cancelled.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogOffered, nullptr) << "no list: no dialog";
    // Cancelled dialog: nothing changes.
    doc->Script({1});
    QTimer::singleShot(0, [] {
        if (QWidget *d = QApplication::activeModalWidget())
            static_cast<QDialog *>(d)->reject();
    });
    view->MultiUnitPage()->OnUnitId();
    // Covers both halves of the test: neither the missing list nor the cancelled dialog may set an
    // address.
    EXPECT_TRUE(actions->commands().empty());
    EXPECT_EQ(settings->UnitID, 3);
}

TEST_F(UnitIdChangeTest, DialogPacksTheOfferedIds)
{
    Ini({"[Settings]", "UnitID=2", "ReconnectRetry=1"});
    Make();
    Settle();
    doc->ModuleRecords[1] = {"x", {}};
    doc->ModuleRecords[2] = {"x", {}};
    doc->ModuleRecords[16] = {"x", {}};
    CQvUnitIdSelectDlg dialog(*doc);
    EXPECT_EQ(dialog.windowTitle(), "Unit ID Selection");
    // Button numbers are 1009 plus the id, so 1010 is unit 1 and 1025 is unit 16, both held by
    // other units. The buttons still shown move up to fill the gaps: 2 takes the first place and 3
    // the second.
    EXPECT_TRUE(dialog.Button(1010)->isHidden());
    EXPECT_TRUE(dialog.Button(1025)->isHidden());
    EXPECT_EQ(dialog.Button(1011)->geometry(), dialog.Places()[0]) << "the own id first";
    EXPECT_EQ(dialog.Button(1012)->geometry(), dialog.Places()[1]);
    EXPECT_EQ(dialog.Button(1011)->GetCheck(), 1);
    EXPECT_EQ(dialog.Button(1015)->accessibleName().toStdString(), "6");
    EXPECT_EQ(dialog.Button(1015)->objectName().toStdString(), "UNITBUTTON6");
    dialog.show();
    const QImage shot = dialog.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(593, 294));
    // A blank dialog would have very few colours; more than five shows that the faces were drawn.
    EXPECT_GT(ui_test::CountColours(shot), 5);
    ui_test::SaveScreenshot(shot, orvelin_test_folders::folder("ORVELIN_BUILD_TEST_DIR"),
                            "selector_unit_id_dialog.png");
}
