// The MAC resolve window and the ARP/ICMP enable, GARP and ping setting
// dialogs on the offscreen platform, over a real channel window of the
// 100GbE build whose manager calls (ModuleOverEmulator.h) reach an emulated
// Ethernet module: setting packets land in its item store, operation codes
// run its functions and its resolve scripts, and the window's update tick
// reads its blocks. The cursor keypad and the select window are scripted.
#include "ModuleOverEmulator.h"
#include "app/EthernetParams.h"
#include "emulator/ethernet_module.h"
#include "emulator/module_personality.h"
#include "engine/AddressText.h"
#include "engine/ArpData.h"
#include "engine/StreamData.h"
#include "engine/StreamParams.h"
#include "framework/AppBase.h"
#include "framework/MeasData.h"
#include "framework/ParamConv.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/FormApp.h"
#include "port/numfmt.h"
#include "port/ui/message_pump.h"
#include "ui/AddressFrames.h"
#include "ui/ArpResolve.h"
#include "ui/FrmMain.h"
#include "ui/MorveltMain.h"
#include "ui/ProtocolDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

// The window manager's close, Esc aside (Esc presses the window's Close).
void Reject(QDialog &d)
{
    d.reject();
}

using ethernet::TArpData;
using ethernet::TForm_ArpResolve;
using framework::ui::TQvPanelButton;
using moduletest::Module;
using moduletest::Popups;
using Texts = std::vector<std::string>;

// The address a scripted stream resolves to, shown in the grid as "00-1A-2B-3C-4D-5E".
constexpr framework::TMacAddress kResolvedMac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

// Text colours of the resolve grid: black for normal text, grey for a stream that cannot take
// part, blue for a resolved address and red for a failure.
const QColor kBlack = QColor(0, 0, 0);
const QColor kGrey = QColor(0x80, 0x80, 0x80);
const QColor kBlue = QColor(0, 0, 0xFF);
const QColor kRed = QColor(0xFF, 0, 0);

// Fixture of the resolve tests. Streams builds a stream set and writes it into the parameters,
// ImportIntoResolveList passes it on to the resolve data, OpenResolve shows the window over that
// data, and Tick lets a started run advance. A test follows this order, because the window lists
// what the resolve data already holds.
class ProtocolDialogs : public moduletest::TModuleWindow
{
  protected:
    ProtocolDialogs() : TModuleWindow({.NumberFormat = true}) {}
    void SetUp() override
    {
        TModuleWindow::SetUp();
        Form().Widget()->resize(1280, 800);
    }

    ethernet::TStreamParams StreamParams()
    {
        return {Params(), ethernet::StreamParamID, ethernet::StreamModifierParamID};
    }
    TArpData &Arp() { return Form().Ethernet().ArpResovleMng().Data(); }

    // The window's stream set with stream n enabled or not over the headers
    // given; written into the parameters.
    std::unique_ptr<ethernet::TStreamData> Streams(const std::vector<std::pair<int, const char *>> &enabled)
    {
        // Entries are disabled first, then the given ones are enabled, so a test has no streams
        // besides those it names. The numbers count from 0 while the screen counts from 1: {0,
        // "NONE,IPV4"} is Stream 1.
        const ethernet::TStreamParams sp = StreamParams();
        auto data = std::make_unique<ethernet::TStreamData>(Form().Ethernet().StartupMode(),
                                                            Form().Ethernet().FrameDef(), &sp);
        for (int n = 0; n < ethernet::kStreamEntryCount; ++n)
            data->Entry(n).Enabled = false;
        for (const auto &[n, headers] : enabled) {
            data->Entry(n).Enabled = true;
            data->Entry(n).SetHeaderFormat(headers);
        }
        Export(*data);
        return data;
    }
    void Export(ethernet::TStreamData &data)
    {
        // The view is not const here because ExportParams writes the stream set through it into
        // the window's parameters.
        ethernet::TStreamParams sp = StreamParams();
        data.ExportParams(sp);
    }
    // What the stream setting dialog does before it opens the window.
    void ImportIntoResolveList(ethernet::TStreamData &data)
    {
        const ethernet::TStreamParams sp = StreamParams();
        // Clearing comes first so that nothing of an earlier list survives. Disabled entries are
        // imported too, since the grid has a row for them.
        Arp().ClearStream();
        for (int n = 0; n < ethernet::kStreamEntryCount; ++n)
            Arp().ImportStream(data, sp, n);
    }

    std::unique_ptr<TForm_ArpResolve> OpenResolve(bool all, int stream = 0)
    {
        // The dialog has the window as its Qt parent, yet the caller owns it. Deleting a child
        // takes it off its parent's list, so it is not deleted twice as long as the pointer goes
        // before the window.
        auto dlg = std::make_unique<TForm_ArpResolve>(Form().Widget());
        dlg->SetArpResolveData(&Arp());
        dlg->SetMainForm(&Form());
        dlg->SetIsAllStream(all);
        // The stream number matters when `all` is false: the window then works on that one stream.
        dlg->SetStreamNo(stream);
        dlg->SetParameters(Params());
        dlg->show();
        return dlg;
    }

    // One update tick of the window (it advances the resolve manager).
    void Tick()
    {
        // UpdateResults reads the module's blocks and moves the resolve state on. Queued Qt events
        // are handled afterwards so that the widgets are up to date before the next check.
        Form().Ethernet().UpdateResults();
        QApplication::processEvents();
    }

    // Runs `open` (a modal opener) with `script` run once the dialog is up.
    template <class D>
    static int RunModal(const std::function<int()> &open, const std::function<void(D &)> &script)
    {
        // The opener blocks in its own event loop, so the script is queued beforehand and runs
        // inside that loop. The script has to close the dialog at its end, or the opener would not
        // return.
        QTimer::singleShot(0, [script] {
            auto *d = dynamic_cast<D *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            script(*d);
        });
        return open();
    }

    static std::string Cell(framework::TResultGrid *g, int col, int row)
    {
        // The column comes before the row here, the reverse of QTableWidget's item(row, column).
        // Row 0 is the header, so stream n is in row n + 1.
        return g->Cells(col, row).toStdString();
    }
    static QColor TextColour(framework::TResultGrid *g, int col, int row)
    {
        return g->CellTextColor(col, row);
    }
};

// ------------------------------------------------------------------ resolve window

emulator::EthernetArpScript Script(std::uint32_t reads, bool resolves, std::uint32_t pingReads = 0,
                                   std::uint32_t requests = 0, std::uint32_t replies = 0)
{
    // `reads` and `pingReads` say for how many reads of the block the module reports the stream as
    // still busy, which lets a test fix the length of a run without waiting for real time.
    emulator::EthernetArpScript s;
    s.valid = true;
    s.executingReads = reads;
    s.resolves = resolves;
    s.mac = {kResolvedMac[0], kResolvedMac[1], kResolvedMac[2],
             kResolvedMac[3], kResolvedMac[4], kResolvedMac[5]};
    s.pingReads = pingReads;
    s.pingRequests = requests;
    s.pingReplies = replies;
    return s;
}

TEST_F(ProtocolDialogs, ResolveRunFromExecuteToItsEndColoursTheGrid)
{
    // Stream 1 resolves and answers the ping, stream 2 times out, stream 3
    // answers no ping, stream 4 has no IP header (grey), the rest are off.
    auto data = Streams({{0, "NONE,IPV4"}, {1, "NONE,IPV4"}, {2, "NONE,IPV6"}, {3, "NONE"}});
    // The scripts are indexed like the streams. The fourth stream has no IP header and takes no
    // part, so it gets no script.
    emulator::EthernetScenario scenario;
    scenario.arp[0] = Script(1, true, 1, 4, 4);
    scenario.arp[1] = Script(2, false);
    scenario.arp[2] = Script(1, true, 1, 4, 0);
    // The module ends the function by itself once the scripts are through, so this run stops
    // without Abort.
    scenario.resolveEnds = true;
    Module->source->setScenario(scenario);
    Params().SetIntValue(ethernet::ID_RESOLVE_TYPE, 1); // resolve and ping
    ImportIntoResolveList(*data);

    auto dlg = OpenResolve(true);
    EXPECT_TRUE(dlg->Timer2()->isActive());
    ui_test::Click(*dlg->BtnExcute());
    // A start is always preceded by a stop.
    EXPECT_EQ(Ops(), (std::vector<std::uint32_t>{32, 31}));
    // The module is already running although the window has not seen it yet. The checks below look
    // at exactly this gap.
    EXPECT_TRUE(Module->personality.running(emulator::ModuleFunction::Resolve));
    // The resolve settings went first, with the streams taking part.
    EXPECT_EQ(ModuleValue(49, ethernet::ID_RESOLVE_ON_OFF) & 0xF, 0x7);
    EXPECT_EQ(ModuleValue(49, ethernet::ID_RESOLVE_PING_ON_OFF) & 0xF, 0x7);
    EXPECT_TRUE(dlg->Timer1()->isActive());
    // Until the window's tick has seen the start, nothing can be run again.
    EXPECT_FALSE(dlg->BtnExcute()->isEnabled());
    EXPECT_FALSE(dlg->BtnAbort()->isEnabled());
    EXPECT_EQ(Cell(dlg->GridARP(), TForm_ArpResolve::colStatus, 1), "Unresolved");
    EXPECT_EQ(Cell(dlg->GridARP(), TForm_ArpResolve::colStatus, 4), "-");

    bool sawAbortEnabled = false;
    // The timer slot is called by hand after each tick, so the run does not depend on the clock.
    // The limit of 20 rounds turns a run that never ends into a failure instead of a hang.
    for (int i = 0; i < 20 && dlg->Timer1()->isActive(); ++i) {
        Tick();
        dlg->Timer1Timer();
        if (i == 0) {
            EXPECT_FALSE(dlg->BtnExcute()->isEnabled());
            EXPECT_FALSE(dlg->BtnType()->isEnabled());
        }
        // Abort is enabled just between the tick that sees the start and the end of the run, so
        // the loop remembers whether it was ever enabled.
        sawAbortEnabled = sawAbortEnabled || dlg->BtnAbort()->isEnabled();
    }
    EXPECT_TRUE(sawAbortEnabled);
    EXPECT_FALSE(dlg->Timer1()->isActive());
    EXPECT_FALSE(dlg->Timer2()->isActive());
    // Both timers and the state have to stop together: a timer left running would go on polling a
    // finished run.
    EXPECT_EQ(Arp().NotifyStatus, ethernet::psStop);

    framework::TResultGrid *g = dlg->GridARP();
    struct Row {
        // A null `ip` means the address is not compared. The remaining fields are the texts and
        // colours expected in the row of that stream.
        const char *ip, *mac, *ping, *status;
        QColor name, mac_colour, ping_colour, status_colour;
    } const rows[] = {
        {"192.168.0.0", "00-1A-2B-3C-4D-5E", "4/4", "Done", kBlack, kBlue, kBlack, kBlack},
        {"192.168.0.0", "-", "-", "Resolve Failure", kBlack, kBlack, kBlack, kRed},
        {nullptr, "00-1A-2B-3C-4D-5E", "0/4", "Ping Failure", kBlack, kBlue, kRed, kRed},
        {"-", "-", "-", "-", kGrey, kGrey, kGrey, kGrey},
    };
    for (int n = 0; n < 4; ++n) {
        const Row &r = rows[n];
        SCOPED_TRACE(n + 1);
        if (r.ip != nullptr) {
            EXPECT_EQ(Cell(g, TForm_ArpResolve::colIp, n + 1), r.ip);
        }
        EXPECT_EQ(Cell(g, TForm_ArpResolve::colMac, n + 1), r.mac);
        EXPECT_EQ(Cell(g, TForm_ArpResolve::colPing, n + 1), r.ping);
        EXPECT_EQ(Cell(g, TForm_ArpResolve::colStatus, n + 1), r.status);
        EXPECT_EQ(TextColour(g, TForm_ArpResolve::colName, n + 1), r.name);
        EXPECT_EQ(TextColour(g, TForm_ArpResolve::colMac, n + 1), r.mac_colour);
        EXPECT_EQ(TextColour(g, TForm_ArpResolve::colPing, n + 1), r.ping_colour);
        EXPECT_EQ(TextColour(g, TForm_ArpResolve::colStatus, n + 1), r.status_colour);
    }
    // Streams that are off keep their rows too: the last row is 16.
    EXPECT_EQ(Cell(g, TForm_ArpResolve::colNo, 16), "16");
    EXPECT_TRUE(dlg->BtnExcute()->isEnabled());
    EXPECT_FALSE(dlg->BtnAbort()->isEnabled());
    EXPECT_TRUE(dlg->BtnStream()->isEnabled());
    // The stream setting dialog writes the new address back afterwards.
    ethernet::TStreamParams sp = StreamParams();
    // Entry 0 takes the resolved address as its destination MAC, read back through the ETH_DA
    // field.
    Arp().ExportStream(*data, sp, 0, false);
    framework::TMacAddress da{};
    ethernet::CopyStreamFieldMac("ETH_DA", data->Entry(0), da);
    EXPECT_EQ(da, kResolvedMac);
    // After a finished run, Close has nothing to stop. The operations must still be the stop and
    // start from Execute.
    dlg->BtnCloseClick();
    EXPECT_EQ(Ops(), (std::vector<std::uint32_t>{32, 31})); // nothing runs: no stop
}

// However the window is left, a run in progress must not go on at the module. The ways of closing
// differ in the result they give: the Close button ends with OK, closing the window with Cancel.
TEST_F(ProtocolDialogs, ClosingWhileResolvingStopsTheFunctionAtTheModule)
{
    struct Case {
        const char *how;
        std::function<void(TForm_ArpResolve &)> close;
        int result;
        int ticks; // before the close
    } const cases[] = {
        {"Close", [](TForm_ArpResolve &d) { ui_test::Click(*d.BtnClose()); }, framework::kModalOk, 2},
        {"closed", [](TForm_ArpResolve &d) { d.close(); }, framework::kModalCancel, 2},
        // Before the window's first tick the resolve data still read stopped.
        {"at once", [](TForm_ArpResolve &d) { d.close(); }, framework::kModalCancel, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        // Earlier cases leave their operations in the journal, so it is emptied before each case
        // for the exact comparison of Ops().
        Module->journal.clear();
        auto data = Streams({{0, "NONE,IPV4"}, {1, "NONE,IPV4"}});
        emulator::EthernetScenario scenario;
        // Stream 1 is done at once, while stream 2 stays busy for 1000 reads, far more than the
        // test makes, so the run is surely unfinished when the window closes.
        scenario.arp[0] = Script(0, true);
        scenario.arp[1] = Script(1000, true);
        Module->source->setScenario(scenario);
        Params().SetIntValue(ethernet::ID_RESOLVE_TYPE, 0); // resolve only
        ImportIntoResolveList(*data);
        auto dlg = OpenResolve(true);
        ui_test::Click(*dlg->BtnExcute());
        for (int i = 0; i < c.ticks; ++i)
            Tick();
        // Timer1 keeps going even when it comes before the window's first tick.
        dlg->Timer1Timer();
        EXPECT_TRUE(dlg->Timer1()->isActive());
        // Without a tick the resolve data still say stopped although the module is running.
        // Closing therefore cannot rely on NotifyStatus alone to decide whether a stop is needed.
        ASSERT_EQ(Arp().NotifyStatus, c.ticks > 0 ? ethernet::psStart : ethernet::psStop);
        EXPECT_EQ(dlg->BtnAbort()->isEnabled(), c.ticks > 0);
        EXPECT_FALSE(dlg->BtnExcute()->isEnabled());
        int result = -1;
        // The window is shown without a modal loop, so its result is caught from the finished
        // signal.
        QObject::connect(dlg.get(), &QDialog::finished, [&result](int r) { result = r; });
        c.close(*dlg);
        EXPECT_EQ(result, c.result);
        EXPECT_FALSE(dlg->isVisible());
        // The first two operations come from Execute, which stops before it starts. The last 32 is
        // the stop sent by closing.
        EXPECT_EQ(Ops(), (std::vector<std::uint32_t>{32, 31, 32}));
        EXPECT_FALSE(Module->personality.running(emulator::ModuleFunction::Resolve));
        EXPECT_TRUE(Arp().Abort);
        EXPECT_FALSE(dlg->Timer1()->isActive());
        EXPECT_FALSE(dlg->Timer2()->isActive());
        // The run ends on the next ticks: the unfinished stream was aborted.
        for (int i = 0; i < 4; ++i)
            Tick();
        EXPECT_EQ(Arp().NotifyStatus, ethernet::psStop);
        // With no tick before the close, the window had read no results, so the status texts are
        // compared just in the other cases.
        if (c.ticks > 0) {
            EXPECT_EQ(Arp().Result[0].Status, "Done");
            // The blank at the end of "Aborted " is part of the text and must match.
            EXPECT_EQ(Arp().Result[1].Status, "Aborted ");
        }
        dlg.reset();
        // Leaves the resolve function stopped for the next case. What this sends is dropped when
        // that case clears the journal.
        Form().Ethernet().MeasControl().StartStop(framework::mfResolve, false, true);
    }
}

// Results belong to the target they were resolved for, so a real change of target discards them,
// while opening the window or choosing the same target again keeps them.
TEST_F(ProtocolDialogs, ChangingTheTargetClearsTheResults)
{
    auto data = Streams({{0, "NONE,IPV4"}, {2, "NONE,IPV4"}});
    ImportIntoResolveList(*data);
    auto fill = [this] {
        // Marks all results as done, those of disabled streams included, so that a cleared entry
        // can be told from one that was left alone.
        for (auto &r : Arp().Result) {
            r.Mac = "00-00-00-00-00-01";
            r.Status = "Done";
            r.IsMacUpdate = true;
        }
    };
    struct Case {
        bool all;
        int stream;
        // The stored status and the shown text are kept apart because they can differ: in the
        // one-stream case, row 2 still stores "Done" but shows "-", since its stream is disabled.
        Texts status; // rows 1-3 after the change
        Texts shown;  // the same rows as the window shows them
    } const cases[] = {
        {true, 0, {"Unresolved", "-", "Unresolved"}, {"Unresolved", "-", "Unresolved"}},
        // One stream's window clears only its stream and shows "-" for the
        // disabled rows.
        {false, 2, {"Done", "Done", "Unresolved"}, {"Done", "-", "Unresolved"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.all ? "all streams" : "one stream");
        Params().SetIntValue(ethernet::ID_RESOLVE_TARGET, 0);
        fill();
        auto dlg = OpenResolve(c.all, c.stream);
        EXPECT_EQ(dlg->BtnStream()->isEnabled(), c.all);
        // These fields hold the gateway address, so they are open for editing just while the
        // gateway is the target.
        EXPECT_FALSE(dlg->GrpIP()->Edits()[0]->isEnabled());
        // Opening changes nothing.
        EXPECT_EQ(Arp().Result[0].Status, "Done");
        // Position 1 is a change from the stored target 0, and this difference triggers the
        // clearing.
        Popups.select = {1}; // "Gateway IP Address"
        ui_test::Click(*dlg->BtnTarget());
        for (int n = 0; n < 3; ++n) {
            EXPECT_EQ(Arp().Result[static_cast<std::size_t>(n)].Status, c.status[static_cast<std::size_t>(n)])
                << n;
            EXPECT_EQ(Cell(dlg->GridARP(), TForm_ArpResolve::colStatus, n + 1),
                      c.shown[static_cast<std::size_t>(n)])
                << n;
        }
        EXPECT_TRUE(dlg->GrpIP()->Edits()[0]->isEnabled());
        EXPECT_TRUE(dlg->GrpIPv6()->Edits()[7]->isEnabled());
        // Back to the destination address clears again.
        fill();
        Popups.select = {0};
        ui_test::Click(*dlg->BtnTarget());
        // For the one-stream window this is stream index 2, the only one its change may clear. For
        // the other window, index 0 stands for the rest.
        EXPECT_EQ(Arp().Result[static_cast<std::size_t>(c.stream)].Status, "Unresolved");
        EXPECT_FALSE(dlg->GrpIP()->Edits()[0]->isEnabled());
        // The same target again clears nothing.
        fill();
        // The list is opened and answered as before, but target 0 is already set, so the results
        // stay "Done".
        Popups.select = {0};
        ui_test::Click(*dlg->BtnTarget());
        EXPECT_EQ(Arp().Result[static_cast<std::size_t>(c.stream)].Status, "Done");
        Reject(*dlg);
    }
}

// The on/off items are bit masks, bit n for stream index n. Type 0 fills the resolve mask, 2 the
// ping mask and 1 both.
TEST_F(ProtocolDialogs, ExecuteBitsFollowTheTypeAndTheSelection)
{
    auto data = Streams({{0, "NONE,IPV4"}, {1, "NONE,IPV6"}, {2, "NONE,IPV4"}, {5, "NONE"}});
    ImportIntoResolveList(*data);
    struct Case {
        bool all;
        int stream;    // the window's stream
        // Example: -2 takes the IPv4 streams 0 and 2, giving 0b101, and -3 takes stream 1 alone,
        // 0b010. A stream picked by number gets its bit even without an IP header: 5 gives
        // 0b100000.
        int selection; // 3937: -1 all, -2 IPv4, -3 IPv6, else a stream
        int type;      // 3938
        // In the last two cases the window serves one stream, so its own number decides and the
        // selection is ignored: stream 3 gives 0b1000 although IPv4 is selected and the stream is
        // off.
        std::int64_t resolve, ping;
    } const cases[] = {
        {true, 0, -1, 0, 0b111, 0},    {true, 0, -2, 1, 0b101, 0b101}, {true, 0, -3, 2, 0, 0b010},
        {true, 0, 2, 1, 0b100, 0b100}, {true, 0, 5, 0, 0b100000, 0},   {false, 1, -1, 1, 0b010, 0b010},
        {false, 3, -2, 2, 0, 0b1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.all << "/" << c.stream << "/" << c.selection << "/" << c.type);
        Params().SetIntValue(3937, c.selection);
        Params().SetIntValue(ethernet::ID_RESOLVE_TYPE, c.type);
        // Both masks start with all 16 bits set, so a bit that the window fails to clear would
        // show.
        Params().SetIntValue(ethernet::ID_RESOLVE_ON_OFF, 0xFFFF);
        Params().SetIntValue(ethernet::ID_RESOLVE_PING_ON_OFF, 0xFFFF);
        auto dlg = OpenResolve(c.all, c.stream);
        // The run is never started: leaving by Close is enough for the masks to be in the
        // parameters.
        dlg->BtnCloseClick();
        EXPECT_EQ(Params().GetIntValue(ethernet::ID_RESOLVE_ON_OFF, -1), c.resolve);
        EXPECT_EQ(Params().GetIntValue(ethernet::ID_RESOLVE_PING_ON_OFF, -1), c.ping);
    }
    // The stream list offers the valid streams and the families present.
    auto &list = dynamic_cast<framework::TListParameter &>(*Params().FindFromID(3937));
    // The list has 19 entries: the 16 streams first, then all streams at 16, IPv4 at 17 and IPv6
    // at 18.
    std::vector<bool> enabled;
    for (int i = 0; i < list.ListCount(); ++i)
        enabled.push_back(list.ItemEnabled(i));
    std::vector<bool> expected(19, false);
    // Stream 5 is enabled but has no IP header, so the list does not offer it, unlike the three
    // streams with an address.
    expected[0] = expected[1] = expected[2] = expected[16] = expected[17] = expected[18] = true;
    EXPECT_EQ(enabled, expected);
    // With a single IPv4 stream left, opening the window again has to refresh the list: the IPv6
    // entry and stream 0 go, stream 4 comes in. `list` refers to the live parameter and sees this.
    ImportIntoResolveList(*Streams({{4, "NONE,IPV4"}}));
    Reject(*OpenResolve(true));
    EXPECT_TRUE(list.ItemEnabled(17));
    EXPECT_FALSE(list.ItemEnabled(18));
    EXPECT_FALSE(list.ItemEnabled(0));
    EXPECT_TRUE(list.ItemEnabled(4));
}

TEST_F(ProtocolDialogs, ResolveButtonsFollowTheManagersState)
{
    ImportIntoResolveList(*Streams({{0, "NONE,IPV4"}}));
    // With the gateway as target, the address fields depend on the state alone. With the
    // destination address as target they would be closed in every state.
    Params().SetIntValue(ethernet::ID_RESOLVE_TARGET, 1);
    struct Case {
        ethernet::TResolveState state;
        // `excute` stands for the whole group of setting buttons, which are open and closed
        // together. Execute and Abort are both closed in the waiting and last-read states, because
        // the module's answer is still due.
        bool excute, abort, gateway;
    } const cases[] = {
        {ethernet::psStop, true, false, true},       {ethernet::psWaitStart, false, false, false},
        {ethernet::psStart, false, true, false},     {ethernet::psWaitStop, false, false, false},
        {ethernet::psLastRead, false, false, false},
    };
    for (bool all : {true, false}) {
        auto dlg = OpenResolve(all);
        for (const Case &c : cases) {
            SCOPED_TRACE(::testing::Message() << all << "/" << c.state);
            // The state is written directly into the resolve data, with no run behind it, so
            // states that pass quickly in a real run can be examined too.
            Arp().NotifyStatus = c.state;
            dlg->UpdateButtons();
            EXPECT_EQ(dlg->BtnExcute()->isEnabled(), c.excute);
            EXPECT_EQ(dlg->BtnAbort()->isEnabled(), c.abort);
            EXPECT_EQ(dlg->BtnType()->isEnabled(), c.excute);
            EXPECT_EQ(dlg->BtnTarget()->isEnabled(), c.excute);
            EXPECT_EQ(dlg->BlnSetup()->isEnabled(), c.excute);
            // The stream selection also needs the window for all streams: a one-stream window has
            // nothing to choose.
            EXPECT_EQ(dlg->BtnStream()->isEnabled(), c.excute && all);
            EXPECT_EQ(dlg->GrpIP()->Edits()[3]->isEnabled(), c.gateway);
            EXPECT_EQ(dlg->GrpIPv6()->Edits()[0]->isEnabled(), c.gateway);
        }
        // The resolve data outlive the window, so the invented state is set back to stopped before
        // the window closes and the next one opens.
        Arp().NotifyStatus = ethernet::psStop;
        Reject(*dlg);
    }
}

TEST_F(ProtocolDialogs, SetupStoresWithoutSendingAndTheRunSendsIt)
{
    ImportIntoResolveList(*Streams({{0, "NONE,IPV4"}}));
    auto dlg = OpenResolve(true);
    // The setup dialog is built directly, with the resolve window as its parent, and works on the
    // same parameters.
    ethernet::TForm_ArpResolveSetting setup(dlg.get());
    setup.SetParameters(Params());
    EXPECT_EQ(setup.windowTitle().toStdString(), "MAC Resolve Setup");
    EXPECT_FALSE(setup.CmdApply()->isVisible());
    // ShowModal blocks, so the clicks are queued first. The lambda may refer to `setup`, since it
    // runs while ShowModal is still on the stack.
    QTimer::singleShot(0, [&setup] {
        EXPECT_EQ(setup.EditARPCnt()->text().toStdString(), "4");
        Popups.keypad = {9};
        ui_test::Click(*setup.EditARPCnt());
        Popups.keypad = {7};
        ui_test::Click(*setup.EditPingTime());
        ui_test::Click(*setup.CmdOK());
    });
    EXPECT_EQ(setup.ShowModal(), framework::kModalOk);
    EXPECT_EQ(Params().GetIntValue(1743, 0), 9);
    EXPECT_EQ(Params().GetIntValue(1747, 0), 7);
    // Here OK just stores the values: no settings packet has reached the module, unlike OK in the
    // GARP and ping dialogs.
    EXPECT_TRUE(Module->personality.packetGroups().empty());
    // The window was busy while its setup ran and is free again.
    EXPECT_TRUE(dlg->isEnabled());
    ui_test::Click(*dlg->BtnExcute());
    // Execute sends group 49 ahead of the start, and the stored count 9 and time 7 travel with it.
    EXPECT_EQ(ModuleGroups(), (std::set<std::uint32_t>{49}));
    EXPECT_EQ(ModuleValue(49, 1743), 9);
    EXPECT_EQ(ModuleValue(49, 1747), 7);
    Reject(*dlg);
    // The run was started and not waited for, so the function is stopped before the fixture goes
    // away.
    Form().Ethernet().MeasControl().StartStop(framework::mfResolve, false, true);
}

TEST_F(ProtocolDialogs, ARefusedResolveSettingStartsNothing)
{
    ImportIntoResolveList(*Streams({{0, "NONE,IPV4"}}));
    // Group 49 is sent before any operation code. Its refusal therefore leaves the journal without
    // even the stop that normally precedes a start.
    Module->app.refusedGroups = {49};
    auto dlg = OpenResolve(true);
    ui_test::Click(*dlg->BtnExcute());
    EXPECT_TRUE(Ops().empty());
    EXPECT_EQ(Popups.boxes, (Texts{"Error on sending data (code=-4)"}));
    EXPECT_FALSE(dlg->Timer1()->isActive());
    // After the error box the window is back in its idle state: no polling, and Execute can be
    // tried again.
    EXPECT_TRUE(dlg->BtnExcute()->isEnabled());
    EXPECT_EQ(Arp().NotifyStatus, ethernet::psStop);
    Reject(*dlg);
}

TEST_F(ProtocolDialogs, ResolveWindowScreenshot)
{
    auto data = Streams({{0, "NONE,IPV4"}, {1, "NONE,IPV4"}});
    ImportIntoResolveList(*data);
    // The results are filled in by hand, one success and one failure, so the picture has both
    // colours without a run at the module.
    Arp().Result[0].Mac = "00-1A-2B-3C-4D-5E";
    Arp().Result[0].IsMacUpdate = true;
    Arp().Result[0].Status = "Done";
    Arp().Result[1].Status = "Resolve Failure";
    Arp().Result[1].StatusError = true;
    auto dlg = OpenResolve(true);
    QApplication::processEvents();
    // A fixed 32-bit format gives every pixel the same layout for the colour counts below.
    const QImage image = dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The folder has to exist before the picture is saved, since QImage::save does not create it.
    // The picture is for looking at, and the checks work on the image in memory.
    std::filesystem::create_directories(orvelin_test_folders::folder("ORVELIN_BUILD_TEST_DIR"));
    image.save(QString::fromStdString(
        (std::filesystem::path(orvelin_test_folders::folder("ORVELIN_BUILD_TEST_DIR")) / "mac_resolve.png")
            .string()));
    // The whole grid fits: the window ends 12 pixels below it.
    const QRect grid = dlg->GridARP()->geometry();
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge before
    // the margin of 12 pixels.
    EXPECT_EQ(image.size(), QSize(990, grid.bottom() + 1 + 12));
    // Seventeen rows are the header and 16 streams. The other 2 pixels are the frame, one above
    // and one below.
    EXPECT_EQ(grid.height(), 2 + 17 * dlg->GridARP()->RowHeight(1));
    EXPECT_EQ(dlg->windowTitle().toStdString(), "MAC Resolve");
    // The header row in the sheets' grey, the blue address and the red failure.
    auto count = [&image](const QRect &r, QRgb c) {
        // The bounds are included because right() and bottom() still lie inside the rectangle. The
        // mask drops the alpha byte, leaving red, green and blue to compare.
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF) ? 1 : 0;
        return n;
    };
    const QRect header(grid.left(), grid.top(), grid.width(), dlg->GridARP()->RowHeight(0));
    // More than half is enough for a background, since the header's texts and lines cover the
    // rest.
    EXPECT_GT(count(header, qRgb(82, 86, 90)), header.width() * header.height() / 2);
    // CellRect counts from the grid's corner and the picture from the window's, so the rectangle
    // is moved by the grid's position. For text one matching pixel is enough, as the number
    // depends on the font.
    const QRect mac = dlg->GridARP()->CellRect(TForm_ArpResolve::colMac, 1).translated(grid.topLeft());
    EXPECT_GT(count(mac, qRgb(0, 0, 255)), 0);
    const QRect status = dlg->GridARP()->CellRect(TForm_ArpResolve::colStatus, 2).translated(grid.topLeft());
    EXPECT_GT(count(status, qRgb(255, 0, 0)), 0);
    Reject(*dlg);
}

// ------------------------------------------------------------------ ARP/ICMP enable, GARP

TEST_F(ProtocolDialogs, ArpEnableKeepsInvalidStreamsDisabledYetAllOnStoresThem)
{
    // Streams 1 and 10 have an IP header and can answer. Stream 4 is enabled without one, and the
    // others are off.
    auto data = Streams({{0, "NONE,IPV4"}, {9, "NONE,IPV6"}, {3, "NONE"}});
    Params().SetIntValue(1728, 0b1000); // stream 4 (no IP) answers ARP
    Params().SetIntValue(1729, 0);
    // Bit 15 is Stream 16, which is off. Its toggle has to show On all the same, because the
    // toggles show the stored bits.
    Params().SetIntValue(1735, 0x8000);
    const int result = RunModal<ethernet::TForm_ArpEnable>(
        [&] { return ethernet::ShowArpEnableDialog(Form(), data.get()); },
        [](ethernet::TForm_ArpEnable &d) {
            using K = ethernet::TForm_ArpEnable;
            EXPECT_EQ(d.windowTitle().toStdString(), "ARP/ICMP Enable/Disable");
            for (int n = 0; n < 16; ++n) {
                SCOPED_TRACE(n);
                const bool valid = n == 0 || n == 9;
                EXPECT_EQ(d.Toggle(K::kArpReply, n)->isEnabled(), valid);
                EXPECT_EQ(d.Toggle(K::kGarpSend, n)->isEnabled(), valid);
                EXPECT_EQ(d.Toggle(K::kArpReply, n)->Checked(), n == 3);
                EXPECT_EQ(d.Toggle(K::kArpReply, n)->text().toStdString(), n == 3 ? "On" : "Off");
                EXPECT_EQ(d.Toggle(K::kGarpSend, n)->Checked(), n == 15);
            }
            // Streams 1-8 fill the left column, 9-16 the right.
            EXPECT_EQ(d.StreamLabel(8)->text().toStdString(), "Stream 9");
            EXPECT_EQ(d.StreamLabel(8)->y(), d.StreamLabel(0)->y());
            EXPECT_GT(d.StreamLabel(8)->x(), d.StreamLabel(7)->x());
            EXPECT_GT(d.StreamLabel(7)->y(), d.StreamLabel(6)->y());
            // Adds bit 0 to the stored 0b1000. The expected 0b1001 shows that the bit of the
            // disabled Stream 4 toggle is carried through unchanged.
            ui_test::Click(*d.Toggle(K::kArpReply, 0));
            EXPECT_EQ(d.Toggle(K::kArpReply, 0)->text().toStdString(), "On");
            // All On reaches the disabled toggles as well, so the whole mask becomes 0xFFFF and
            // not just the two streams that can answer.
            ui_test::Click(*d.AllButton(K::kPingReply, true));
            // All Off clears in the same way, including the bit of Stream 16, whose own toggle
            // cannot be clicked.
            ui_test::Click(*d.AllButton(K::kGarpSend, false));
            EXPECT_EQ(d.Toggle(K::kPingReply, 5)->text().toStdString(), "On");
            ui_test::Click(*d.CmdOK());
        });
    EXPECT_EQ(result, framework::kModalOk);
    EXPECT_EQ(Params().GetIntValue(1728, -1), 0b1001);
    EXPECT_EQ(Params().GetIntValue(1729, -1), 0xFFFF);
    EXPECT_EQ(Params().GetIntValue(1735, -1), 0);
    EXPECT_EQ(ModuleGroups(), (std::set<std::uint32_t>{48}));
    // The module holds the bits as sent, bit n for stream n + 1.
    EXPECT_EQ(ModuleValue(48, 1728), 0b1001);
    EXPECT_EQ(ModuleValue(48, 1729), 0xFFFF);
    EXPECT_EQ(ModuleValue(48, 1735), 0);
}

TEST_F(ProtocolDialogs, ArpEnableBeforeAnyStreamSetBuildsOne)
{
    // The returned set is dropped at once: what counts is that it has been written into the
    // parameters, from which the dialog builds its own set when it gets null.
    Streams({{2, "NONE,IPV4"}});
    RunModal<ethernet::TForm_ArpEnable>(
        [&] { return ethernet::ShowArpEnableDialog(Form(), nullptr); },
        [](ethernet::TForm_ArpEnable &d) {
            ASSERT_NE(d.StreamData(), nullptr);
            for (int n = 0; n < 16; ++n)
                EXPECT_EQ(d.Toggle(ethernet::TForm_ArpEnable::kPingReply, n)->isEnabled(), n == 2) << n;
            // Leaving without OK must not send anything, which the check after the dialog
            // confirms.
            Reject(d);
        });
    EXPECT_TRUE(Module->personality.packetGroups().empty());
}

TEST_F(ProtocolDialogs, GarpSettingSendsItsGroup)
{
    const int result = RunModal<ethernet::TForm_GarpSetting>(
        [&] { return ethernet::ShowGarpSettingDialog(Form()); },
        [](ethernet::TForm_GarpSetting &d) {
            EXPECT_EQ(d.windowTitle().toStdString(), "GARP/NS Settings");
            EXPECT_EQ(d.BtnMode()->text().toStdString(), "Single");
            EXPECT_EQ(d.EditInterval()->text().toStdString(), "10");
            // Each answer is scripted right before the click that uses it, because the click opens
            // the list or keypad and takes the answer.
            Popups.select = {1};
            ui_test::Click(*d.BtnMode());
            Popups.keypad = {30};
            ui_test::Click(*d.EditInterval());
            Popups.select = {1};
            ui_test::Click(*d.BtnType());
            ui_test::Click(*d.CmdOK());
        });
    EXPECT_EQ(result, framework::kModalOk);
    EXPECT_EQ(ModuleGroups(), (std::set<std::uint32_t>{48}));
    // Items 1732, 1733 and 1734 are the mode, the interval and the type, in the order they were
    // edited above.
    EXPECT_EQ(ModuleValue(48, 1732), 1);
    EXPECT_EQ(ModuleValue(48, 1733), 30);
    EXPECT_EQ(ModuleValue(48, 1734), 1);
}

// ------------------------------------------------------------------ ping setting

class PingSetting : public ProtocolDialogs
{
  protected:
    // Shows the dialog without a modal loop, so a test can act and check step by step. The stream
    // set may be null for tests that copy nothing from a stream.
    std::unique_ptr<ethernet::TForm_PingSetting> Open(ethernet::TStreamData *data = nullptr)
    {
        auto d = std::make_unique<ethernet::TForm_PingSetting>(Form());
        d->SetButtonID(ethernet::SETID_PING);
        d->SetCommControl(&Form().Ethernet().CommControl());
        d->SetMainForm(&Form());
        d->SetStreamData(data);
        d->SetParameters(Params());
        d->show();
        return d;
    }
    static void Key(QWidget &w, std::int64_t value)
    {
        // The value is queued before the click, since the click runs the keypad and returns after
        // the value has been taken. The keypad works with numbers: 0x2001 and 100 are passed
        // alike, whatever base the field shows.
        Popups.keypad = {value};
        ui_test::Click(w);
    }
    static void Select(QWidget &w, std::int64_t position)
    {
        // Takes the position in the list, counted from 0, which need not be the value the item
        // stores.
        Popups.select = {position};
        ui_test::Click(w);
    }
    static bool IsRed(const QLabel &l) { return l.palette().color(QPalette::WindowText) == QColor(Qt::red); }
    static std::string Text(const QLineEdit *e) { return e->text().toStdString(); }
};

// The text gives the size of the last packet, size + step × (count - 1), limited to 32,700. Red
// means that the limit was reached before the count ran out.
TEST_F(PingSetting, SizeTextShowsTheLastSizeCappedInRed)
{
    // From 64 in steps of 100, 400 packets would end at 64 + 39,900 = 39,964, shown as 32,700 in
    // red, while 300 end at 29,964. With a fixed size, step and count do not matter.
    struct Case {
        bool increment;
        std::int64_t size, step, count;
        const char *text;
        bool red;
    } const cases[] = {
        {true, 64, 100, 400, "to  32,700", true},    {true, 64, 100, 300, "to  29,964", false},
        {true, 64, 1, 1, "to  64", false},           {false, 64, 100, 400, "to  64", false},
        {false, 1500, 1, 32000, "to  1,500", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.increment << "/" << c.size << "/" << c.step << "/" << c.count);
        Params().SetIntValue(3941, c.increment ? 1 : 0);
        auto d = Open();
        EXPECT_EQ(d->EditStep()->isEnabled(), c.increment);
        // The size goes in first, because it decides how large the step may be.
        Key(*d->EditSize(), c.size);
        if (c.increment)
            Key(*d->EditStep(), c.step);
        Key(*d->EditCount(), c.count);
        EXPECT_EQ(d->TxtSize()->text().toStdString(), c.text);
        EXPECT_EQ(IsRed(*d->TxtSize()), c.red);
        Reject(*d);
    }
    // Switching to Fixed turns the text back to the size in the normal colour.
    Params().SetIntValue(3941, 1);
    auto d = Open();
    // The same values as the first case above, so the text is red before the switch to Fixed.
    Key(*d->EditStep(), 100);
    Key(*d->EditCount(), 400);
    EXPECT_TRUE(IsRed(*d->TxtSize()));
    // Turning the increment off redraws the text by itself. The step and count are still 100 and
    // 400, but no longer used.
    ui_test::Click(*d->BtnInc());
    EXPECT_EQ(d->TxtSize()->text().toStdString(), "to  64");
    EXPECT_FALSE(IsRed(*d->TxtSize()));
    EXPECT_FALSE(d->EditStep()->isEnabled());
}

// The step may be at most the distance from the size to the maximum, so one step never goes beyond
// it: 32,700 - 64 = 32,636 at the start and 700 for a size of 32,000.
TEST_F(PingSetting, SizeAtTheMaximumPinsTheStep)
{
    Params().SetIntValue(3941, 1);
    Params().SetIntValue(3942, 50);
    auto d = Open();
    EXPECT_EQ(d->PacketSizeMax(), 32700);
    EXPECT_EQ(d->SizeStepParam().MaxValue(), 32700 - 64);
    Key(*d->EditSize(), 32000);
    EXPECT_EQ(d->SizeStepParam().MaxValue(), 700);
    Key(*d->EditSize(), 32700);
    // At 32,700 the distance is 0, which would put the maximum below the minimum of 1. The range
    // becomes 1 to 1 instead, and the stored step of 50 is pulled down to 1.
    EXPECT_EQ(d->SizeStepParam().MinValue(), 1);
    EXPECT_EQ(d->SizeStepParam().MaxValue(), 1);
    EXPECT_EQ(Text(d->EditStep()), "1");
    // A keypad value above the pinned range is refused.
    Key(*d->EditStep(), 2);
    EXPECT_EQ(Text(d->EditStep()), "1");
}

TEST_F(PingSetting, VlanStackDefaultsAndPlaceholders)
{
    using P = ethernet::TForm_PingSetting;
    auto d = Open();
    auto shown = [&d](P::TVlanRow row) {
        return d->VlanEdit(row, P::kTpid)->isVisible() && !d->VlanPlaceholder(row, P::kTpid)->isVisible();
    };
    EXPECT_FALSE(shown(P::kInner));
    EXPECT_FALSE(shown(P::kOuter));
    EXPECT_EQ(Text(d->VlanPlaceholder(P::kOuter, P::kVid)), "----");
    EXPECT_FALSE(d->VlanPlaceholder(P::kOuter, P::kVid)->isEnabled());
    // Two tags open both rows with their defaults: 8100 for the inner tag and 88A8 for the outer
    // one.
    Select(*d->BtnStack(), 2);
    EXPECT_TRUE(shown(P::kInner));
    EXPECT_TRUE(shown(P::kOuter));
    EXPECT_EQ(Text(d->VlanEdit(P::kInner, P::kTpid)), "8100");
    EXPECT_EQ(Text(d->VlanEdit(P::kOuter, P::kTpid)), "88A8");
    EXPECT_EQ(Text(d->VlanEdit(P::kInner, P::kPcp)), "0");
    EXPECT_EQ(Text(d->VlanEdit(P::kOuter, P::kVid)), "0");
    // A value of the test's own in the inner tag, to see whether later changes of the stack
    // overwrite it.
    Key(*d->VlanEdit(P::kInner, P::kVid), 100);
    // Going down to one tag removes the outer row. The inner tag is the one that stays, and it
    // keeps its values.
    Select(*d->BtnStack(), 1);
    EXPECT_TRUE(shown(P::kInner));
    EXPECT_FALSE(shown(P::kOuter));
    EXPECT_EQ(Text(d->VlanEdit(P::kInner, P::kTpid)), "8100");
    EXPECT_EQ(Text(d->VlanEdit(P::kInner, P::kVid)), "100");
    // 1 -> 2 fills only the outer tag.
    Select(*d->BtnStack(), 2);
    EXPECT_EQ(Text(d->VlanEdit(P::kInner, P::kVid)), "100");
    EXPECT_EQ(Text(d->VlanEdit(P::kOuter, P::kTpid)), "88A8");
}

// IPv4 needs at least 64 bytes with or without tags. IPv6 starts at 66 and needs 4 more for each
// tag: 70 with one and 74 with two.
TEST_F(PingSetting, SmallestSizeAndCountLimitByModeAndTags)
{
    struct Case {
        int mode, stack;
        // The largest count is the number of sizes from the smallest up to 32,700: 32,700 - 64 + 1
        // = 32,637, and 32,627 for a smallest size of 74.
        std::int64_t smallest, count_max;
    } const cases[] = {
        {0, 0, 64, 32637}, {0, 2, 64, 32637}, {1, 0, 66, 32635}, {1, 1, 70, 32631}, {1, 2, 74, 32627}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << "/" << c.stack);
        auto d = Open();
        Select(*d->BtnMode(), c.mode);
        // The size is not typed in: changing mode and stack must lift the default on its own when
        // it falls below the new minimum.
        Select(*d->BtnStack(), c.stack);
        EXPECT_EQ(d->SizeParam().MinValue(), c.smallest);
        EXPECT_EQ(d->CountParam().MaxValue(), c.count_max);
        EXPECT_EQ(Text(d->EditSize()), std::to_string(c.smallest)); // 64 raised to the smallest
        // The address groups swap with the mode, so just the family in use can be edited.
        EXPECT_EQ(d->GrpIPv6Sa()->isVisible(), c.mode == 1);
        EXPECT_EQ(d->GrpIpDa()->isVisible(), c.mode == 0);
        Reject(*d);
    }
}

TEST_F(PingSetting, MacResolveDisablesTheTargetMac)
{
    // Resolving is on by default, so it is turned off first to have the target MAC open for
    // editing at the start.
    Params().SetIntValue(1766, 0);
    auto d = Open();
    EXPECT_TRUE(d->GrpMacDa()->EditHi()->isEnabled());
    // With resolving on, the target MAC is found by the module and both halves of the field close.
    // The source MAC is still the user's to set.
    ui_test::Click(*d->BtnResolve());
    EXPECT_FALSE(d->GrpMacDa()->EditHi()->isEnabled());
    EXPECT_FALSE(d->GrpMacDa()->EditLo()->isEnabled());
    EXPECT_TRUE(d->GrpMacSa()->EditHi()->isEnabled());
    ui_test::Click(*d->BtnResolve());
    EXPECT_TRUE(d->GrpMacDa()->EditLo()->isEnabled());
}

TEST_F(PingSetting, CopiesAddressesAndTagsFromAStream)
{
    using P = ethernet::TForm_PingSetting;
    // One IPv6 stream without tags, one IPv4 stream with one tag and one with two, so the three
    // copy buttons must each offer a different choice or fill different rows.
    auto data = Streams({{1, "NONE,IPV6"}, {4, "VLAN1,IPV4"}, {6, "VLAN2,IPV4"}});
    ethernet::TStreamEntry &tagged = data->Entry(4);
    tagged.SA.Value = {0x02, 0x00, 0x00, 0x00, 0x00, 0x04};
    tagged.DA.Value = {0x02, 0x00, 0x00, 0x00, 0x00, 0x05};
    tagged.FindField("IPV4_SA")->Value.SetValue({10, 0, 0, 4});
    tagged.FindField("IPV4_DA")->Value.SetValue({10, 0, 0, 5});
    tagged.FindField("VLAN1_TPID")->Value.SetValue(0x9100);
    tagged.FindField("VLAN1_PCP")->Value.SetValue(5);
    tagged.FindField("VLAN1_VID")->Value.SetValue(300);
    data->Entry(1).FindField("IPV6_DA")->Value.SetValue(
        {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0B, 0xCD});
    ethernet::TStreamEntry &two = data->Entry(6);
    // In the stream, VLAN1 is the outer tag and VLAN2 the inner one. The values differ, so rows
    // filled the wrong way round would be noticed.
    two.FindField("VLAN1_TPID")->Value.SetValue(0x88A8);
    two.FindField("VLAN1_VID")->Value.SetValue(11);
    two.FindField("VLAN2_TPID")->Value.SetValue(0x8100);
    two.FindField("VLAN2_VID")->Value.SetValue(22);
    auto d = Open(data.get());

    // Source addresses from stream 5: only the IPv4 streams are offered.
    Select(*d->BtnCopySA(), 4);
    ASSERT_EQ(Popups.selectTitles.size(), 1u);
    EXPECT_EQ(Popups.selectTitles[0], "Paste from");
    // The list has a place for each of the 16 streams, and those that do not fit are disabled, not
    // left out. A position is therefore also the stream's index.
    std::vector<bool> ipv4(16, false);
    ipv4[4] = ipv4[6] = true;
    EXPECT_EQ(Popups.selectEnabled[0], ipv4);
    // The MAC field is split into two edits, and joining their texts gives the twelve digits of
    // the address.
    EXPECT_EQ(Text(d->GrpMacSa()->EditHi()) + Text(d->GrpMacSa()->EditLo()), "020000000004");
    Texts ip;
    for (QLineEdit *e : d->GrpIpSa()->Edits())
        ip.push_back(Text(e));
    EXPECT_EQ(ip, (Texts{"10", "0", "0", "4"}));
    // A cancelled list changes nothing.
    ui_test::Click(*d->BtnCopyDA());
    EXPECT_EQ(Text(d->GrpIpDa()->Edits()[3]), "0");
    // In IPv6 mode the IPv6 streams are offered and their address is copied.
    Select(*d->BtnMode(), 1);
    Select(*d->BtnCopyDA(), 1);
    std::vector<bool> ipv6(16, false);
    ipv6[1] = true;
    // The recorded lists pile up over the test, so the last one belongs to the click just made.
    EXPECT_EQ(Popups.selectEnabled.back(), ipv6);
    Texts ip6;
    for (QLineEdit *e : d->GrpIPv6Da()->Edits())
        ip6.push_back(Text(e));
    // Each field joins two bytes: FE and 80 give "FE80", 0B and CD give "0BCD".
    EXPECT_EQ(ip6, (Texts{"FE80", "0000", "0000", "0000", "0000", "0000", "0000", "0BCD"}));
    Select(*d->BtnMode(), 0);

    // One tag: the stack becomes 1 and the inner row takes VLAN1.
    Select(*d->BtnCopyVlan(), 4);
    std::vector<bool> enabled(16, false);
    // For tags the IP family does not matter, so the three enabled streams are offered, including
    // stream 2, which has no tag.
    enabled[1] = enabled[4] = enabled[6] = true;
    EXPECT_EQ(Popups.selectEnabled.back(), enabled);
    // Copying sets the number of tags as well. A single VLAN1 goes into the inner row, although
    // VLAN1 is the outer tag when there are two.
    EXPECT_EQ(d->StackValue(), 1);
    EXPECT_EQ(d->BtnStack()->text().toStdString(), "1");
    EXPECT_EQ(Text(d->VlanEdit(P::kInner, P::kTpid)), "9100");
    EXPECT_EQ(Text(d->VlanEdit(P::kInner, P::kPcp)), "5");
    EXPECT_EQ(Text(d->VlanEdit(P::kInner, P::kVid)), "300");
    EXPECT_FALSE(d->VlanEdit(P::kOuter, P::kTpid)->isVisible());
    // Two tags: VLAN1 is the outer one.
    Select(*d->BtnCopyVlan(), 6);
    EXPECT_EQ(d->StackValue(), 2);
    EXPECT_EQ(Text(d->VlanEdit(P::kOuter, P::kTpid)), "88A8");
    EXPECT_EQ(Text(d->VlanEdit(P::kOuter, P::kVid)), "11");
    EXPECT_EQ(Text(d->VlanEdit(P::kInner, P::kTpid)), "8100");
    EXPECT_EQ(Text(d->VlanEdit(P::kInner, P::kVid)), "22");

    // Nothing reached the parameters before OK.
    framework::TMacAddress sa{};
    // The cast to a reference throws if the item is not a MAC address parameter, so a wrong item
    // ID ends the test here instead of comparing a wrong value.
    dynamic_cast<framework::TMacAddressParameter &>(*Params().FindFromID(1753)).GetValue(sa);
    EXPECT_NE(sa, tagged.SA.Value);
    ui_test::Click(*d->CmdOK());
    dynamic_cast<framework::TMacAddressParameter &>(*Params().FindFromID(1753)).GetValue(sa);
    EXPECT_EQ(sa, tagged.SA.Value);
    EXPECT_EQ(ethernet::IPv4ParamText(Params(), 1754), "10.0.0.4");
    ethernet::TPingVlanTags tags;
    ethernet::ImportPingVlan(Params(), tags);
    // Item 1761 counts bytes of tags, 4 for each: 8 here with two tags, and 4 in the next test
    // with one.
    EXPECT_EQ(Params().GetIntValue(1761, -1), 8);
    // Index 0 is the inner tag and index 1 the outer, the reverse of the order in the stream's
    // VLAN1 and VLAN2.
    EXPECT_EQ(tags[0].TPID, 0x8100);
    EXPECT_EQ(tags[0].VID, 22);
    EXPECT_EQ(tags[1].TPID, 0x88A8);
    EXPECT_EQ(tags[1].VID, 11);
}

// Takes the dialog through its real opener, from the edited fields to the items held by the
// emulated module.
TEST_F(PingSetting, OkSendsItsGroupAndTheModuleHoldsTheValues)
{
    auto data = Streams({});
    const int result = RunModal<ethernet::TForm_PingSetting>(
        [&] { return ethernet::ShowPingSettingDialog(Form(), data.get()); },
        [](ethernet::TForm_PingSetting &d) {
            using P = ethernet::TForm_PingSetting;
            EXPECT_EQ(d.windowTitle().toStdString(), "Ping Settings");
            // Mode and stack come first because they set the smallest size, 70 for IPv6 with one
            // tag. The size of 100 typed later lies above it and is kept.
            Select(*d.BtnMode(), 1);  // IPv6
            Select(*d.BtnStack(), 1); // one tag
            // Turns the increment on, which opens the step field. It has to come before the step
            // is typed.
            ui_test::Click(*d.BtnInc());
            Key(*d.EditSize(), 100);
            Key(*d.EditStep(), 10);
            Key(*d.EditCount(), 5);
            Key(*d.VlanEdit(P::kInner, P::kVid), 42);
            Key(*d.EditTimeout(), 3);
            ui_test::Click(*d.BtnResolve()); // default on -> off
            Popups.keypad = {0x2001};
            // The first of eight fields, so 2001 becomes the leading four digits of the address,
            // checked at the end.
            ui_test::Click(*d.GrpIPv6Da()->Edits()[0]);
            ui_test::Click(*d.CmdOK());
        });
    EXPECT_EQ(result, framework::kModalOk);
    EXPECT_EQ(ModuleGroups(), (std::set<std::uint32_t>{53}));
    // The items as the module holds them: mode, size, step, count, timeout, resolving, tag length
    // and tag word.
    struct Held {
        std::uint16_t item;
        std::int64_t value;
    } const held[] = {
        {1752, 1},
        {1767, 100},
        {1768, 10},
        {1764, 5},
        {1765, 3},
        {1766, 0},
        {1761, 4},
        // The tag word: TPID 8100, the CFI bit, VID 42.
        {1762, 0x81001000 + 42},
    };
    // The tag word has the TPID in its upper half. Below it, 0x1000 is the CFI bit and 42 is
    // 0x02A, so the module holds 0x8100102A.
    for (const Held &h : held)
        EXPECT_EQ(ModuleValue(53, h.item), h.value) << h.item;
    EXPECT_EQ(ethernet::IPv6ParamsToHex(Params(), 1759).substr(0, 4), "2001");
    // The step is kept in the channel under 3942, the item the dialog edits, while it reaches the
    // module as item 1768. Both must read 10.
    EXPECT_EQ(Params().GetIntValue(3942, 0), 10);
}

} // namespace
