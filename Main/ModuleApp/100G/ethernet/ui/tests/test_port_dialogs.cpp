// The port, clock, MDIO and transceiver dialogs, each opened from its
// setting button of the window over an emulated Ethernet module, driven
// through its widgets with the pop-ups scripted.
#include "ModuleOverEmulator.h"
#include "framework/AppBase.h"
#include "framework/CommDef.h"
#include "framework/CommonParams.h"
#include "framework/MeasControl.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/MdioSetting.h"
#include "framework/ui/Transceiver.h"
#include "port/ui/message_pump.h"
#include "ui/ClockSetting.h"
#include "ui/FrmMain.h"
#include "ui/MorveltMain.h"
#include "ui/PortSetting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using moduletest::Module;
using moduletest::Popups;
using Texts = std::vector<std::string>;

// Scripted as the answer to the question box to refuse it. With no answer scripted the box counts
// as accepted, as the second OK click of the first test shows, so a test queues an answer just
// where it wants a refusal.
constexpr std::int32_t kIdCancel = 2;
// Item ID of the Frame BERT switch. It travels in group 5, the port group, and reads 0 when off
// and 1 when on.
constexpr std::uint16_t kFrameBert = 98;
const char *const kQuestion = "The stream setting will be initialized.";
const char *const kSettingError = "Error on setting data";

// Positions of the setting buttons on the window.
enum TButtonIndex { kPortButton = 5, kMdioButton = 6, kClockButton = 7, kTransceiverButton = 8 };

// ------------------------------------------------------------------ the window over the module

class PortDialogs : public moduletest::TModuleWindow
{
  protected:
    // SetUp leaves the window closed, because the tests need different builds: each one begins
    // with Open100G or Open40G to choose its own.
    PortDialogs() : TModuleWindow({.NumberFormat = true, .OpenWindow = false}) {}
    void Open100G() { OpenWith(0x400, "100GbE", 0, "E10"); }
    void Open40G() { OpenWith(0x500, "40GbE", 4, "E4"); }
    void OpenWith(std::uint32_t id, const char *title, std::int32_t mode, const char *ext)
    {
        Open(id, title, mode, ext);
        // The channel's own parameter set does not hold the MDIO items, as the MDIO test checks at
        // its end, so the emulated module is told their width here.
        for (std::uint16_t mdio :
             {framework::ID_MDIO_WRITE, framework::ID_MDIO_ADDRESS, framework::ID_MDIO_VALUE})
            Module->app.itemWidths[mdio] = 8;
    }
    void TearDown() override
    {
        // The hook is static and outlives the dialog and the fixture. The VLAN test installs a
        // lambda that refers to its local vector, so a hook left in place would point to a dead
        // object in later tests.
        ethernet::TForm_PortSetting::SetVlanDialogHook({});
        TModuleWindow::TearDown();
    }

    // The window has an active dialog while one is open and null afterwards, which is how the
    // tests tell Apply or a refusal (stays open) from OK (closes).
    bool DialogOpen() { return Form().GetActiveDialog() != nullptr; }
};

// ------------------------------------------------------------------ port

TEST_F(PortDialogs, FrameBertChangeAsksCancelKeepsOpenOkSendsPortStreamsAndErrors)
{
    Open100G();
    auto &dlg = OpenDialog<ethernet::TForm_PortSetting>(kPortButton);
    EXPECT_EQ(dlg.windowTitle(), "Port");
    EXPECT_TRUE(dlg.BlnSetting()->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.LblVLAN()->isVisibleTo(&dlg));

    // The toggle hides the VLAN button at once, before any apply.
    ui_test::Click(*dlg.BtnBert());
    // The toggle changes the dialog's own links at once, while the channel's parameters, read
    // through Params(), still hold 0 until an apply succeeds.
    EXPECT_EQ(dlg.ParamLinks().GetIntValue(kFrameBert), 1);
    EXPECT_FALSE(dlg.BlnSetting()->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.LblVLAN()->isVisibleTo(&dlg));

    // Cancel on the question must leave three things alone: the dialog stays open with its toggle
    // still on, the module has received nothing, and the channel still has Frame BERT off.
    Popups.answers = {kIdCancel};
    ui_test::Click(*dlg.CmdOK());
    EXPECT_EQ(Popups.boxes, Texts{kQuestion});
    EXPECT_TRUE(DialogOpen());
    EXPECT_EQ(dlg.ParamLinks().GetIntValue(kFrameBert), 1);
    EXPECT_EQ(Module->journal, Texts{});
    // The fallback of -1 differs from both states of the switch, so a missing item cannot pass for
    // one that is off.
    EXPECT_EQ(Params().GetIntValue(kFrameBert, -1), 0);

    // No answer is scripted this time, so the question is accepted and the apply goes through. The
    // question comes up again because the cancelled attempt left the applied state unchanged.
    ui_test::Click(*dlg.CmdOK());
    EXPECT_EQ(Popups.boxes, (Texts{kQuestion, kQuestion}));
    // The port group goes first and the stream groups 1 and 3 follow it. The refusal test below
    // depends on this order: if group 5 fails, no stream group may have left before it.
    EXPECT_EQ(Sent(), (Texts{"set 5", "set 1", "set 3"}));
    EXPECT_EQ(ModuleValue(5, kFrameBert), 1);
    EXPECT_EQ(Params().GetIntValue(kFrameBert, -1), 1);
    EXPECT_FALSE(DialogOpen());
}

// Checks that the dialog's idea of the applied Frame BERT state moves with the module's acceptance
// and not with the click on Apply.
TEST_F(PortDialogs, RefusedFrameBertShowsTheErrorAndAsksAgainUntilTheModuleTakesIt)
{
    Open100G();
    auto &dlg = OpenDialog<ethernet::TForm_PortSetting>(kPortButton);
    // The module turns down group 5, the first one of the apply, so the error box follows the
    // question and the sequence ends there.
    Module->app.refusedGroups = {5};
    ui_test::Click(*dlg.BtnBert());
    ui_test::Click(*dlg.CmdApply());
    EXPECT_EQ(Popups.boxes, (Texts{kQuestion, kSettingError}));
    // Nothing of the streams went out and the channel still has Frame BERT off.
    EXPECT_EQ(Sent(), Texts{});
    EXPECT_EQ(Params().GetIntValue(kFrameBert, -1), 0);
    // CurrentFrameBERT is the state last applied. It has to stay false after the refusal, or the
    // next apply would see no change, skip the question and leave the stream groups unsent.
    EXPECT_FALSE(dlg.CurrentFrameBERT());
    EXPECT_TRUE(DialogOpen());

    Module->app.refusedGroups.clear();
    Popups.boxes.clear();
    // The toggle was not touched in between: the edited value survived the refusal, so a plain
    // second Apply repeats the whole sequence.
    ui_test::Click(*dlg.CmdApply());
    EXPECT_EQ(Popups.boxes, Texts{kQuestion});
    EXPECT_EQ(Sent(), (Texts{"set 5", "set 1", "set 3"}));
    EXPECT_TRUE(dlg.CurrentFrameBERT());

    // Frame BERT as applied: another apply sends the port group alone.
    Module->journal.clear();
    Popups.boxes.clear();
    ui_test::Click(*dlg.CmdApply());
    EXPECT_EQ(Popups.boxes, Texts{});
    EXPECT_EQ(Sent(), Texts{"set 5"});
}

// Without a Frame BERT change there is no question and no stream group: the port group alone
// carries the other port settings.
TEST_F(PortDialogs, PortSettingsWithoutFrameBertSendGroup5AndTheVlanButtonCallsTheHook)
{
    Open100G();
    auto &dlg = OpenDialog<ethernet::TForm_PortSetting>(kPortButton);
    std::vector<ethernet::TForm_PortSetting *> opened;
    ethernet::TForm_PortSetting::SetVlanDialogHook(
        [&](ethernet::TForm_PortSetting &d) { opened.push_back(&d); });
    ui_test::Click(*dlg.BlnSetting());
    // The hook receives the very dialog whose button was pressed, compared by address, and one
    // click calls it once.
    EXPECT_EQ(opened, std::vector<ethernet::TForm_PortSetting *>{&dlg});

    ui_test::Click(*dlg.BtnFlowControl());
    ui_test::Click(*dlg.BtnMplstpCw()); // on by default
    ui_test::Click(*dlg.CmdOK());
    EXPECT_EQ(Popups.boxes, Texts{});
    EXPECT_EQ(Sent(), Texts{"set 5"});
    // Item 114 is flow control, turned from off to on by its click. Item 148 is the setting that
    // starts on, so one click brings it to 0.
    EXPECT_EQ(ModuleValue(5, 114), 1);
    EXPECT_EQ(ModuleValue(5, 148), 0);
    EXPECT_EQ(ModuleValue(5, kFrameBert), 0);
    EXPECT_FALSE(DialogOpen());
}

// ------------------------------------------------------------------ clock

TEST_F(PortDialogs, ClockSourceChangeStopsEverythingAndResendsTheWholeSettingSourceFirst)
{
    Open100G();
    // Two functions are set running so that the source change has something to stop. Their start
    // operations are then cleared from the journal, or they would mix with the stops checked
    // below.
    Form().Ethernet().MeasControl().StartStop(framework::mfCounter, true, false);
    Form().Ethernet().MeasControl().StartStop(framework::mfOptTx, true, false);
    Module->journal.clear();

    auto &dlg = OpenDialog<ethernet::TForm_ClockSetting>(kClockButton);
    EXPECT_EQ(dlg.windowTitle(), "Clock");
    EXPECT_TRUE(dlg.BtnClockSource()->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.TxtClockSource()->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.EditOffset()->isEnabled());
    Popups.select = {1}; // "10 MHz Input"
    ui_test::Click(*dlg.BtnClockSource());
    // The offset field is disabled as soon as the external source is picked, before OK applies
    // anything.
    EXPECT_FALSE(dlg.EditOffset()->isEnabled());
    ui_test::Click(*dlg.CmdOK());
    EXPECT_EQ(Popups.boxes, Texts{});
    EXPECT_FALSE(DialogOpen());

    // The running functions stop (in function order), the start-up reset
    // follows, then the groups: 42, 6, then every other group that has
    // something to send, ascending.
    Texts ops;
    // The journal mixes operations ("op n") and settings ("set n"). rfind with position 0 is a
    // starts-with test, so this keeps the operations in the order they reached the module.
    for (const std::string &e : Module->journal)
        if (e.rfind("op ", 0) == 0)
            ops.push_back(e);
    // Counter (1) and optical transmitter (30) stop as they run; then the
    // start-up reset: every stop, the counter and transmitter start, reset 9.
    EXPECT_EQ(ops, (Texts{"op 1", "op 30", "op 5", "op 7", "op 11", "op 26", "op 28", "op 32", "op 34",
                          "op 0", "op 29", "op 9"}));
    // With a setting as the last entry, the resend ends after the stops and the reset and not
    // before them.
    EXPECT_EQ(Module->journal.back().rfind("set ", 0), 0u);
    Texts expected{"set 42", "set 6"};
    // The expected list is worked out from the tables and not typed in, so it follows changes to
    // the setting groups. Groups 42 and 6 are skipped here because they already stand at the
    // front.
    for (std::uint16_t group = 0; group <= ethernet::kLastSettingGroup; ++group) {
        if (group == 42 || group == 6)
            continue;
        bool any = false;
        for (const auto &row : framework::SetDataTable()) {
            // A group counts as having something to send when at least one of its rows names an
            // item that the channel holds and that is not flagged pfNoSet. Rows for items absent
            // from this build give null and do not count.
            const framework::TParameter *p = Params().FindFromID(row.ItemID);
            any = any || (row.SetID == group && p != nullptr && !p->HasFlag(framework::pfNoSet));
        }
        if (any)
            expected.push_back("set " + std::to_string(group));
    }
    EXPECT_EQ(Sent(), expected);
    // Position 1 of the source list arrives as item value 2: the list position and the value sent
    // are not the same number.
    EXPECT_EQ(ModuleValue(6, framework::ID_CLOCK_SOURCE), 2); // group 42 goes as 6
}

// Unlike a change of source, a change of the 10 MHz output must not stop or reset anything. The
// journal is compared whole, so a stray operation would fail the test as well.
TEST_F(PortDialogs, TenMegahertzOutputAloneSendsGroups6And43)
{
    Open100G();
    auto &dlg = OpenDialog<ethernet::TForm_ClockSetting>(kClockButton);
    Popups.select = {1}; // "Locked 10 MHz"
    ui_test::Click(*dlg.Btn10MOutput());
    ui_test::Click(*dlg.CmdApply());
    EXPECT_EQ(Module->journal, (Texts{"set 6", "set 43"}));
    EXPECT_EQ(ModuleValue(6, framework::ID_10MHZ_OUTPUT), 1); // group 43 goes as 6
    // The dialog remembers the output it last applied, and this makes the second apply leave out
    // group 43.
    EXPECT_EQ(dlg.CurrentClock10MH(), 1);

    // Applied once: the next apply sends the clock group alone.
    Module->journal.clear();
    ui_test::Click(*dlg.CmdApply());
    EXPECT_EQ(Module->journal, Texts{"set 6"});
}

// ------------------------------------------------------------------ MDIO

emulator::EthernetMdioText Text(const char *s)
{
    emulator::EthernetMdioText t;
    // The copy stops at the end of the fixed field, so a text longer than the field is cut and no
    // terminating zero is written.
    std::memcpy(t.bytes.data(), s, std::min<std::size_t>(std::strlen(s), t.bytes.size()));
    return t;
}

emulator::EthernetMdioInfo SampleInfo()
{
    emulator::EthernetMdioInfo m;
    m.served = true;
    // The first member is the valid flag and the second the raw number. The grid shows 12 as "1.2"
    // and the hardware revision 31 as "3.1", but the module hardware 305 with two decimals, as
    // "3.05".
    m.mdioVersion = {1, 12};
    m.hardwareRevision = {1, 31};
    m.moduleHardware = {1, 305};
    m.moduleFirmware = {0, 101}; // flag clear: not shown
    // The low 16 bits alone are shown: 0xABCD0060 gives "0060h: Fault State". The upper half is
    // filled to prove that it is dropped.
    m.moduleState = {1, 0xABCD0060};
    m.vendorName = Text("ORVI\x01 OPTICS");
    // Eighteen characters, of which the grid shows the first sixteen: the final "YY" must not
    // appear.
    m.vendorPartNumber = Text("PN-100G-LR4XXXXXYY");
    // The literal is split because a hex escape takes as many hex digits as follow it: "\x7f0042"
    // in one piece would be read as a single oversized character. The unprintable byte is shown as
    // a dot.
    m.vendorSerialNumber = Text("SN\x7f"
                                "0042");
    return m;
}

Texts GridColumn(const QTableWidget &grid, int column)
{
    Texts texts;
    // A cell without an item gives "?", so a gap in the grid shows up as a text difference instead
    // of a null access.
    for (int r = 0; r < grid.rowCount(); ++r)
        texts.push_back(grid.item(r, column) != nullptr ? grid.item(r, column)->text().toStdString() : "?");
    return texts;
}

// The header is row 0 of the grid itself, so "Name" here and "Value" in the other column are
// compared like any other cell.
const Texts kGridNames{"Name",
                       "MDIO Version",
                       "Vendor Name",
                       "Vendor Part Number",
                       "Vendor Serial Number",
                       "Hardware Revision",
                       "Module Hardware Version",
                       "Module Firmware Version",
                       "Module State"};

TEST_F(PortDialogs, MdioInformationFromTheModuleFillsTheGrid)
{
    Open100G();
    emulator::EthernetScenario s;
    s.mdio = SampleInfo();
    // The scenario is set before the button is pressed, since the dialog fills its grid while it
    // opens.
    Module->source->setScenario(s);
    auto &dlg = OpenDialog<framework::ui::TForm_MdioSetting>(kMdioButton);
    EXPECT_EQ(dlg.windowTitle(), "MDIO");
    EXPECT_FALSE(dlg.CmdOK()->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.CmdApply()->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.CmdCancel()->text(), "Close");
    EXPECT_EQ(dlg.EditAddress()->text(), "0000");
    EXPECT_EQ(dlg.EditData()->text(), "0000");
    EXPECT_EQ(GridColumn(*dlg.GridInformation(), 0), kGridNames);
    EXPECT_EQ(GridColumn(*dlg.GridInformation(), 1),
              (Texts{"Value", "1.2", "ORVI. OPTICS", "PN-100G-LR4XXXXX", "SN.0042", "3.1", "3.05", "--------",
                     "0060h: Fault State"}));
}

// The block is shown when it is served, 90 bytes long and has status 1. Each case breaks one of
// these conditions, and even the readable fields of the sample must then turn to dashes.
TEST_F(PortDialogs, MdioBlockShortInvalidOrUnreadShowsDashes)
{
    const Texts dashes{"Value",    "--------", "--------", "--------", "--------",
                       "--------", "--------", "--------", "--------"};
    struct Case {
        const char *what;
        bool served;
        std::size_t length;
        std::uint16_t status;
    };
    const Case cases[] = {
        {"short answer", true, 89, 1},
        {"status invalid", true, 90, 0},
        {"not served", false, 90, 1},
    };
    for (const Case &c : cases) {
        // Each case gets a window of its own. gtest's own SetUp and TearDown run around the loop
        // as well, so both have to allow repeated calls.
        SetUp();
        Open100G();
        emulator::EthernetScenario s;
        s.mdio = SampleInfo();
        s.mdio.served = c.served;
        s.mdio.length = c.length;
        s.mdio.status = c.status;
        Module->source->setScenario(s);
        auto &dlg = OpenDialog<framework::ui::TForm_MdioSetting>(kMdioButton);
        EXPECT_EQ(GridColumn(*dlg.GridInformation(), 1), dashes) << c.what;
        EXPECT_EQ(Popups.boxes, Texts{}) << c.what;
        TearDown();
    }
}

TEST_F(PortDialogs, MdioReadShowsTheLow16BitsAndWriteSendsGroup13)
{
    Open100G();
    emulator::EthernetScenario s;
    // Address 1 is the one register the module knows, so reading address 2 is refused.
    s.mdioRegisters = {{0x0001, 0x12345678}};
    Module->source->setScenario(s);
    auto &dlg = OpenDialog<framework::ui::TForm_MdioSetting>(kMdioButton);

    // An address the module refuses: silent, nothing changes.
    Popups.keypad = {0x0002};
    ui_test::Click(*dlg.EditAddress());
    EXPECT_EQ(dlg.EditAddress()->text(), "0002");
    ui_test::Click(*dlg.BtnRead());
    EXPECT_EQ(dlg.EditData()->text(), "0000");

    Popups.keypad = {0x0001};
    ui_test::Click(*dlg.EditAddress());
    ui_test::Click(*dlg.BtnRead());
    // The register holds 0x12345678 and the field takes the low 16 bits, 5678.
    EXPECT_EQ(dlg.EditData()->text(), "5678");
    EXPECT_EQ(dlg.LocalParams().GetIntValue(framework::ID_MDIO_VALUE, -1), 0); // shown, not stored
    EXPECT_EQ(Module->journal, Texts{});

    // The write takes its data from the field: the stored parameter is still 0 here, yet 0x5678
    // reaches the module.
    ui_test::Click(*dlg.BtnWrite());
    EXPECT_EQ(Module->journal, Texts{"set 13"});
    EXPECT_EQ(ModuleValue(13, framework::ID_MDIO_WRITE), 1);
    EXPECT_EQ(ModuleValue(13, framework::ID_MDIO_ADDRESS), 1);
    EXPECT_EQ(ModuleValue(13, framework::ID_MDIO_VALUE), 0x5678);
    EXPECT_EQ(Popups.boxes, Texts{});
    // The channel's own set does not hold the dialog's parameters.
    EXPECT_EQ(Params().FindFromID(framework::ID_MDIO_ADDRESS), nullptr);

    // A refused write is silent too.
    Module->app.refusedGroups = {13};
    ui_test::Click(*dlg.BtnWrite());
    EXPECT_EQ(Popups.boxes, Texts{});
    EXPECT_TRUE(DialogOpen());
}

// ------------------------------------------------------------------ transceiver

TEST_F(PortDialogs, Transceiver40GShowsFourLanesAndTrackingFollowsLane0)
{
    Open40G();
    auto &dlg = OpenDialog<framework::ui::TForm_Transceiver>(kTransceiverButton);
    EXPECT_EQ(dlg.windowTitle(), "Transceiver");
    ASSERT_EQ(dlg.ChannelCount(), 4);
    // The form has widgets for kMaxChannels lanes whatever the build is, and it hides those beyond
    // the lane count.
    for (int lane = 0; lane < framework::ui::TForm_Transceiver::kMaxChannels; ++lane) {
        EXPECT_EQ(dlg.Channel(lane)->isVisibleTo(&dlg), lane < 4) << lane;
        if (lane < 4) {
            EXPECT_EQ(dlg.Channel(lane)->LblNo()->text().toStdString(), "Lane " + std::to_string(lane));
        }
    }
    // The form is cut off where the first hidden lane begins, so the hidden lanes must keep their
    // place in the layout.
    EXPECT_EQ(dlg.height(), dlg.Channel(4)->y());
    // The shown lanes go to the module from now on.
    for (int lane = 0; lane < 4; ++lane)
        for (int k = 0; k < framework::kTransceiverKindCount; ++k)
            EXPECT_FALSE(
                Params().FindFromID(framework::TransceiverParamID(lane, k))->HasFlag(framework::pfNoSet))
                << lane << "/" << k;

    // Tracking belongs to one kind of value: with kind 0 tracked, lanes 1 to 3 lose that field and
    // keep the others, and lane 0 stays the one to edit.
    ui_test::Click(*dlg.TrackButton(0));
    for (int lane = 1; lane < 4; ++lane) {
        EXPECT_FALSE(dlg.Channel(lane)->Edit(0)->isEnabled()) << lane;
        EXPECT_TRUE(dlg.Channel(lane)->Edit(1)->isEnabled()) << lane;
    }
    EXPECT_TRUE(dlg.Channel(0)->Edit(0)->isEnabled());
    // The answers are taken in click order: 5 for the tracked field, 7 for the untracked one.
    Popups.keypad = {5, 7};
    ui_test::Click(*dlg.Channel(0)->Edit(0)); // VOD of lane 0 follows everywhere
    ui_test::Click(*dlg.Channel(0)->Edit(1)); // First Post Tap: no tracking
    for (int lane = 1; lane < 4; ++lane) {
        EXPECT_EQ(dlg.Channel(lane)->Edit(0)->text(), "5") << lane;
        EXPECT_EQ(dlg.Channel(lane)->Edit(1)->text(), "0") << lane;
    }
    ui_test::Click(*dlg.CmdOK());
    EXPECT_EQ(Module->journal, Texts{"set 12"});
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(ModuleValue(12, framework::TransceiverParamID(lane, 0)), 5) << lane;
        EXPECT_EQ(ModuleValue(12, framework::TransceiverParamID(lane, 1)), lane == 0 ? 7 : 0) << lane;
    }
    // Tracking itself is never sent.
    EXPECT_EQ(ModuleValue(12, framework::TrackingParamID(0)), -1);
}

TEST_F(PortDialogs, Transceiver100GShowsTenLanes)
{
    Open100G();
    auto &dlg = OpenDialog<framework::ui::TForm_Transceiver>(kTransceiverButton);
    ASSERT_EQ(dlg.ChannelCount(), 10);
    for (int lane = 0; lane < 10; ++lane)
        EXPECT_TRUE(dlg.Channel(lane)->isVisibleTo(&dlg)) << lane;
    EXPECT_FALSE(Params().FindFromID(framework::TransceiverParamID(9, 5))->HasFlag(framework::pfNoSet));
    // The channel's set may or may not hold an eleventh lane. If it does, that lane must stay
    // flagged as not to be sent.
    if (framework::TParameter *p = Params().FindFromID(framework::TransceiverParamID(10, 0))) {
        EXPECT_TRUE(p->HasFlag(framework::pfNoSet));
    }
}

} // namespace
