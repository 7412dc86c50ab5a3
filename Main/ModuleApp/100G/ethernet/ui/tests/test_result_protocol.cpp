// The Protocol sheet of the Ethernet window with its ARP/ICMP and Ping pages,
// offscreen in a real 100GbE window over the emulator's Ethernet module: the
// manager's measurement read answers with the module's blocks and the
// manager's operation runs the module's function codes, so GARP and ping
// start, show as running and stop as the module says.
#include "AmIf.h"
#include "QtTestSupport.h"
#include "app/EthernetParams.h"
#include "emulator/ethernet_module.h"
#include "engine/StreamData.h"
#include "engine/StreamParams.h"
#include "framework/AppBase.h"
#include "framework/AppRemote.h"
#include "framework/MeasData.h"
#include "framework/ParamConv.h"
#include "framework/ui/FormApp.h"
#include "orvelin_test_folders.h"
#include "port/numfmt.h"
#include "ui/FrmMain.h"
#include "ui/MorveltMain.h"
#include "ui/ProtocolDialogs.h"
#include "ui/ResultArp.h"
#include "ui/ResultPing.h"
#include "ui/ResultProtocol.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{

// A made-up handle. Nothing in these tests looks behind it: it only has to be the same value when
// SetUp adds the channel and when Form() finds it again.
HQVCHANNEL const kChannel = reinterpret_cast<HQVCHANNEL>(0x1000);

// The emulated module that the entry points below and the fixture share. Those functions use it
// without a null check, so it has to exist before the application is created and outlive it. SetUp
// and TearDown keep that order.
std::shared_ptr<emulator::EthernetModule> Module;
// Each operation code in the order it was asked for, refused ones included, because the code is
// logged before the refusal is checked. The tests show 27 and 28 as GARP start and stop, 33 and 34
// as ping start and stop.
std::vector<std::int32_t> Operations;
std::set<std::int32_t> RefusedOperations;

} // namespace

extern "C" {

// Stands in for the manager's measurement read. The common status block is made up here as 20 zero
// bytes, and any other item is asked of the emulated module, so a test steers what the window
// reads through the module's scenario.
int32_t AmIfReadMeasureData(HQVCONNECTION, uint32_t, uint32_t, const QVMEASUREREQUEST *request, uint32_t *,
                            QVMEASURERESULT *result)
{
    std::vector<std::uint8_t> block;
    if (request->dwItemID == framework::kMeasBlockCommonStatus)
        block.assign(20, 0);
    else if (auto b = Module->block(request->dwItemID, true))
        block = std::move(*b);
    // An item without a block and a block without bytes end alike, with a nonzero code and the
    // caller's result untouched.
    if (block.empty())
        return 1005;
    // On entry dwSize is the room in the caller's buffer and bounds the copy. The next statement
    // overwrites it with the block's size, so the copy has to come first.
    std::memcpy(result->lpData, block.data(), std::min<std::size_t>(block.size(), result->dwSize));
    result->dwSize = static_cast<uint32_t>(block.size());
    return 0;
}

// Accepts every settings write and drops it. The emulated module therefore learns nothing from the
// settings the window sends; in these tests it changes through SetScenario and through the
// operations.
int32_t AmIfWriteModuleData(HQVCHANNEL, uint32_t, const QVDATAITEM *)
{
    return 0;
}

int32_t AmIfInstructOperation(HQVCONNECTION, int32_t, int32_t code, int32_t *state)
{
    Operations.push_back(code);
    // A refused code returns before the module is told and before *state is written, so the module
    // goes on as if the operation had never been asked for.
    if (RefusedOperations.count(code) != 0)
        return -4;
    Module->operated(static_cast<std::uint32_t>(code));
    *state = 0;
    return 0;
}

// A message box counts as a test failure wherever it comes up. It returns at once instead of
// waiting for a user, so the test runs on and reports its text.
int32_t AmIfMessageBox(HWND, const char *text, const char *, uint32_t)
{
    ADD_FAILURE() << "message box: " << text;
    return 1;
}

} // extern "C"

namespace
{

using ethernet::ui::TFrame_ResultARP;
using ethernet::ui::TFrame_ResultPing;
using ethernet::ui::TFrame_ResultProtocol;

// Builds a new application, window and emulated module for each test. The accessors look the
// window up again on every call instead of keeping a pointer, which matters because the GARP
// button test rebuilds everything between its cases.
class ProtocolSheets : public ::testing::Test
{
  protected:
    // Widgets need the application object first. The number format is global to the process and
    // gives the expected texts their comma, as in "32,700"; TearDownTestSuite sets it back so that
    // later suites do not inherit it.
    static void SetUpTestSuite()
    {
        ui_test::EnsureQtApplication();
        port::setNumberFormat({'.', ","});
    }
    static void TearDownTestSuite() { port::setNumberFormat({}); }

    void SetUp() override
    {
        Module = std::make_shared<emulator::EthernetModule>();
        Operations.clear();
        RefusedOperations.clear();
        framework::SetNeedSwap(true);
        ethernet::CreateEthernetApplication(0x400, "100GbE", 0, "E10");
        framework::AppInstance->AddChannel(nullptr, kChannel);
        // The size is set before the window is shown. The screenshot test relies on it, as it
        // wants the ping page to be at least 900 by 600.
        if (QWidget *w = Form().Widget()) {
            w->resize(1280, 900);
            w->show();
        }
    }
    // The application goes before the module, because closing the window may still call the entry
    // points above. The GARP button test also calls this by hand, each time followed by SetUp, so
    // the framework's own call at the end still finds something to take down.
    void TearDown() override
    {
        delete framework::AppInstance;
        framework::AppInstance = nullptr;
        Module.reset();
    }

    ethernet::TForm_100GMain &Form()
    {
        // The cast is to a reference, so a view of another type throws and ends the test here
        // instead of handing on a null pointer.
        return dynamic_cast<ethernet::TForm_100GMain &>(
            *framework::AppInstance->FindChannel(kChannel)->View());
    }
    TFrame_ResultProtocol &Protocol()
    {
        auto *p = dynamic_cast<TFrame_ResultProtocol *>(Form().SheetById(ethernet::kSheetProtocol));
        EXPECT_NE(p, nullptr);
        return *p;
    }
    TFrame_ResultARP &Arp() { return *Form().ArpSheet(); }
    TFrame_ResultPing &Ping() { return *Form().PingSheet(); }

    // Runs one remote command on the channel's own table, with the channel as the sender. A result
    // other than 0 fails the test with the command line in the message, but the test goes on.
    std::string Run(const std::string &line)
    {
        std::string reply;
        EXPECT_EQ(Form().Ethernet().RemoteTable().Execute(
                      line, reply, framework::TRemoteSender{&Form().Ethernet(), nullptr}),
                  0)
            << line;
        return reply;
    }
    // One round of result polling, followed by the events it posted. A click on Start or Stop only
    // asks the module; the pages learn what the module is doing at the next Tick, which is why the
    // tests look at the buttons both before and after it.
    void Tick()
    {
        Form().Ethernet().UpdateResults();
        QApplication::processEvents();
    }
    // Stream n enabled or not, with the headers given ("NONE,IPV4", "NONE").
    void SetStream(int n, bool enabled, const char *headers)
    {
        // The change is made in a temporary stream set and reaches the window's parameters only
        // through ExportParams. Streams set by earlier calls have to keep their values, as the ARP
        // grid test sets streams 0 to 3 one after the other. The index n counts from 0, while the
        // grid shows stream 0 in row 1.
        ethernet::TStreamParams sp(Form().Ethernet().Parameters(), ethernet::StreamParamID,
                                   ethernet::StreamModifierParamID);
        ethernet::TStreamData data(Form().Ethernet().StartupMode(), Form().Ethernet().FrameDef(), &sp);
        data.Entry(n).Enabled = enabled;
        data.Entry(n).SetHeaderFormat(headers);
        data.ExportParams(sp);
    }
    void SetScenario(const std::function<void(emulator::EthernetScenario &)> &change)
    {
        // Works on a copy of the current scenario and puts it back whole, so fields that the
        // change does not touch keep what an earlier call gave them.
        emulator::EthernetScenario s = Module->scenario();
        change(s);
        Module->setScenario(s);
    }
    static std::string Cell(framework::TResultGrid *grid, int col, int row)
    {
        return grid->Cells(col, row).toStdString();
    }
    // Shown on its page (the page itself may be behind another tab).
    static bool Visible(QWidget *w) { return !w->isHidden(); }
};

// Runs `answer` on the modal dialog that the next call opens, then closes it.
void AnswerModal(const std::function<void(QWidget *)> &answer)
{
    // The click that opens a modal dialog does not return until the dialog closes, so the answer
    // has to be arranged before the click. The timer fires inside the dialog's own event loop and
    // looks every 10 ms until a modal widget is there.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        // Stopped before the answer runs, so that an answer which processes events cannot be
        // entered a second time. The timer is deleted later because this code runs inside its own
        // signal.
        timer->stop();
        timer->deleteLater();
        answer(modal);
        // Rejecting closes the dialog without accepting it and lets the blocked click return. An
        // ASSERT that fails in the answer leaves only the answer, so the dialog is still closed.
        if (auto *dlg = qobject_cast<QDialog *>(modal))
            dlg->reject();
    });
    timer->start();
}

TEST_F(ProtocolSheets, TheSheetHoldsItsTwoPagesWithTheArpPageActive)
{
    TFrame_ResultProtocol &p = Protocol();
    EXPECT_EQ(p.MainOwner(), &Form());
    ASSERT_EQ(p.GetResultSheetCount(), 2);
    EXPECT_EQ(p.ProResultPages->tabText(0).toStdString(), "ARP/ICMP");
    EXPECT_EQ(p.ProResultPages->tabText(1).toStdString(), "Ping");
    EXPECT_EQ(p.SheetTag(0), 8212u);
    EXPECT_EQ(p.SheetTag(1), 8213u);
    EXPECT_EQ(p.GetResultSheet(0), p.ArpSheet());
    EXPECT_EQ(p.GetResultSheet(1), p.PingSheet());
    // An index just past the last page or below zero gives null, not the nearest page.
    EXPECT_EQ(p.GetResultSheet(2), nullptr);
    EXPECT_EQ(p.GetResultSheet(-1), nullptr);
    EXPECT_EQ(p.GetActiveSheet(), p.ArpSheet());
    EXPECT_EQ(p.FindResultSheet<TFrame_ResultPing>(), p.PingSheet());
    EXPECT_EQ(p.ArpSheet()->CommControl(), &Form().Ethernet().CommControl());
    EXPECT_EQ(p.PingSheet()->CommControl(), &Form().Ethernet().CommControl());
    // Freshly shown: nothing known yet.
    EXPECT_EQ(Cell(Arp().GridARP, 1, 1), "-----");
    // The first and the last row are both looked at, here 16 for the streams and 32 for the ping
    // history below, so a fill that stops short would show.
    EXPECT_EQ(Cell(Arp().GridARP, 6, 16), "-----");
    EXPECT_EQ(Arp().txtMode->text().toStdString(), "-");
    EXPECT_EQ(Ping().TxtTimeout->text().toStdString(), "(Timeout : -- s)");
    EXPECT_EQ(Cell(Ping().GridTotal, 1, 0), "-----");
    EXPECT_EQ(Cell(Ping().GridHist, 4, 32), "-----");
}

TEST_F(ProtocolSheets, TabLedsShowWhetherGarpOrPingRuns)
{
    Form().Ethernet().OnStartupFinished();
    const int protocolTab = Form().SheetIndex(ethernet::kSheetProtocol);
    Tick();
    EXPECT_EQ(Form().SheetImageIndex(protocolTab), ethernet::ui::kProtocolLedIdle);
    EXPECT_EQ(Protocol().SheetImageIndex(0), ethernet::ui::kProtocolLedIdle);
    EXPECT_EQ(Protocol().SheetImageIndex(1), ethernet::ui::kProtocolLedIdle);
    // Only ping is started, so the LEDs must part: the window's Protocol tab and the Ping page
    // light up while the ARP page stays idle. The Tick after each operation is needed for the LEDs
    // to follow.
    ASSERT_TRUE(Form().Ethernet().ExecuteFunction(framework::mfPing, framework::moStart, false, nullptr));
    Tick();
    EXPECT_EQ(Form().SheetImageIndex(protocolTab), ethernet::ui::kProtocolLedRunning);
    EXPECT_EQ(Protocol().SheetImageIndex(0), ethernet::ui::kProtocolLedIdle);
    EXPECT_EQ(Protocol().SheetImageIndex(1), ethernet::ui::kProtocolLedRunning);
    ASSERT_TRUE(Form().Ethernet().ExecuteFunction(framework::mfPing, framework::moStop, false, nullptr));
    Tick();
    EXPECT_EQ(Form().SheetImageIndex(protocolTab), ethernet::ui::kProtocolLedIdle);
    EXPECT_EQ(Protocol().SheetImageIndex(1), ethernet::ui::kProtocolLedIdle);
}

// Where the GARP buttons are taken before they are looked at.
enum class Phase {
    Idle,      // ticked, nothing started
    StartWait, // Start clicked, the module not yet read
    Running,   // Start clicked, then a tick
    StopWait,  // running, then Stop clicked
    Stopped,   // running, Stop clicked, then a tick
};

TEST_F(ProtocolSheets, GarpButtonsFollowModeStreamsGarpAndWaits)
{
    struct Case {
        const char *mode;
        bool validStream, garpOn;
        Phase phase;
        bool start, stop;
    } const cases[] = {
        {"REPEAT", false, true, Phase::Idle, false, false},
        {"REPEAT", true, false, Phase::Idle, false, false},
        {"REPEAT", false, false, Phase::Idle, false, false},
        {"REPEAT", true, true, Phase::Idle, true, false},
        {"REPEAT", true, true, Phase::StartWait, false, false},
        {"REPEAT", true, true, Phase::Running, false, true},
        {"REPEAT", true, true, Phase::StopWait, false, false},
        {"REPEAT", true, true, Phase::Stopped, true, false},
        {"SINGLE", false, true, Phase::Idle, false, false},
        {"SINGLE", true, false, Phase::Idle, false, false},
        {"SINGLE", true, true, Phase::Idle, true, false},
        // A start sets no wait in Single mode, and Stop is never enabled.
        {"SINGLE", true, true, Phase::StartWait, true, false},
        {"SINGLE", true, true, Phase::Running, true, false},
    };
    // Each case gets a window of its own, since a running GARP or a pending wait would otherwise
    // carry over into the next one. The first TearDown removes what the framework set up, and the
    // last SetUp is taken down by the framework.
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        Form().Ethernet().OnStartupFinished();
        // The stream is enabled in every case; what makes it valid for GARP is the IP header. With
        // "NONE" alone the page must report no valid stream even when the stream's GARP switch is
        // on.
        SetStream(0, true, c.validStream ? "NONE,IPV4" : "NONE");
        Run(std::string(":PROT:GARP:DUR:TYPE ") + c.mode);
        Run(std::string(":PROT:GARP:ENAB ") + (c.garpOn ? "1" : "0") + ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
        Tick();
        TFrame_ResultARP &arp = Arp();
        const bool repeat = std::string(c.mode) == "REPEAT";
        EXPECT_EQ(arp.GarpMode(), repeat ? 1 : 0);
        EXPECT_EQ(arp.ValidStream(), c.validStream && c.garpOn);
        // Drops whatever was logged during start-up and the settings, so the lists compared below
        // hold the button clicks alone.
        Operations.clear();
        if (c.phase != Phase::Idle) {
            arp.BtnStart->Click();
            // A start is sent after a stop.
            EXPECT_EQ(Operations, (std::vector<std::int32_t>{28, 27}));
            EXPECT_EQ(arp.StartWait(), repeat);
        }
        if (c.phase == Phase::Running || c.phase == Phase::StopWait || c.phase == Phase::Stopped)
            Tick();
        // The phases build on each other. For Repeat with StopWait, the Start click logs 28 and
        // 27, the Tick enables Stop, and the Stop click logs another 28. Without a further Tick
        // both buttons are then disabled; Stopped adds that Tick and Start comes back.
        if (c.phase == Phase::StopWait || c.phase == Phase::Stopped) {
            arp.BtnStop->Click();
            EXPECT_EQ(Operations, (std::vector<std::int32_t>{28, 27, 28}));
        }
        if (c.phase == Phase::Stopped)
            Tick();
        const std::string where = std::string(c.mode) + " valid " + std::to_string(c.validStream) + " garp " +
                                  std::to_string(c.garpOn) + " phase " + std::to_string(int(c.phase));
        EXPECT_EQ(arp.BtnStart->isEnabled(), c.start) << where;
        EXPECT_EQ(arp.BtnStop->isEnabled(), c.stop) << where;
        // The sent count is shown in Repeat mode only.
        EXPECT_EQ(Visible(arp.LblSentCount), repeat) << where;
        EXPECT_EQ(Visible(arp.txtSentCount), repeat) << where;
        EXPECT_EQ(arp.txtMode->text().toStdString(), repeat ? "Repeat" : "Single") << where;
    }
}

TEST_F(ProtocolSheets, ArpGridShowsEachStreamsAddressesAndSwitches)
{
    Form().Ethernet().OnStartupFinished();
    SetStream(0, true, "NONE,IPV4");
    SetStream(1, false, "NONE,IPV4");
    SetStream(2, true, "NONE,IPV6");
    SetStream(3, true, "NONE"); // enabled, but no IP header
    // The sixteen switches belong to streams 0 to 15 in order. Stream 1 has GARP on but is
    // disabled, and stream 3 has ARP reply on but no IP header, so rows 2 and 4 must show "-" in
    // place of the stored switch.
    Run(":PROT:ARPN:REPL:ENAB 1,0,1,1,0,0,0,0,0,0,0,0,0,0,0,0");
    Run(":PROT:PING:REPL:ENAB 0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0");
    Run(":PROT:GARP:DUR:TYPE REPEAT");
    Run(":PROT:GARP:ENAB 1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    SetScenario([](emulator::EthernetScenario &s) { s.garpCount = 1234; });
    framework::TResultGrid *g = Arp().GridARP;
    struct Row {
        int row;
        const char *name, *mac, *ip, *arp, *ping, *garp;
    } const rows[] = {
        {1, "Ethernet + IPv4", "00-00-00-00-00-00", "192.168.0.0", "On", "Off", "On"},
        {2, "-----", "-----", "-----", "-", "-", "-"},
        {3, "Ethernet + IPv6", "00-00-00-00-00-00", "::0", "On", "On", "Off"},
        {4, "00-00-00-00-00-00 to 00-00-00-00-00-00", "00-00-00-00-00-00", "(none)", "-", "-", "-"},
        {16, "-----", "-----", "-----", "-", "-", "-"},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(Cell(g, 0, r.row), std::to_string(r.row));
        EXPECT_EQ(Cell(g, 1, r.row), r.name) << r.row;
        EXPECT_EQ(Cell(g, 2, r.row), r.mac) << r.row;
        EXPECT_EQ(Cell(g, 3, r.row), r.ip) << r.row;
        EXPECT_EQ(Cell(g, 4, r.row), r.arp) << r.row;
        EXPECT_EQ(Cell(g, 5, r.row), r.ping) << r.row;
        EXPECT_EQ(Cell(g, 6, r.row), r.garp) << r.row;
    }
    EXPECT_EQ(Cell(g, 4, 0), "ARP/ NA Reply");
    EXPECT_EQ(g->ColWidth(1), 275);
    // The sent count is read while GARP runs.
    EXPECT_EQ(Arp().txtSentCount->text().toStdString(), "-");
    // The count of 1234 has been in the scenario since before the first look, yet the text is
    // still "-". It appears only after GARP has been started and the module read once.
    Arp().BtnStart->Click();
    Tick();
    EXPECT_EQ(Arp().txtSentCount->text().toStdString(), "1234");
}

TEST_F(ProtocolSheets, GarpNewsRefreshTheArpPagesStreamDigest)
{
    // A GARP setting (even one the module refused) reaches the window as
    // news of the GARP results: the ARP page writes the stream digest anew
    // (stream 1 is an enabled plain Ethernet stream by default).
    ethernet::TGarpData::TStream &digest = Form().Ethernet().EthernetData().GarpData.Stream[0];
    // Written straight into the digest as a marker. No command and no Tick follows, so only the
    // notification in the next call can replace it.
    digest.Name = "stale";
    Form().ProtocolResults(ethernet::IEthernetView::pnGarpUpdated);
    EXPECT_EQ(digest.Name, "00-00-00-00-00-00 to 00-00-00-00-00-00");
}

TEST_F(ProtocolSheets, SettingButtonsHandTheDialogsAStreamSetEvenBeforeAnyRefresh)
{
    // No start-up yet: the ARP sheet has never been refreshed.
    ASSERT_EQ(Arp().StreamData(), nullptr);
    // Both are filled in by the answer while the dialog is open. The flag shows that the dialog
    // really came up, since an answer that never ran would report nothing by itself.
    const ethernet::TStreamData *handed = nullptr;
    bool opened = false;
    AnswerModal([&](QWidget *w) {
        auto *dlg = dynamic_cast<ethernet::TForm_ArpEnable *>(w);
        ASSERT_NE(dlg, nullptr);
        opened = true;
        handed = dlg->StreamData();
        EXPECT_EQ(dlg->ButtonID(), 48u);
    });
    Arp().BtnSetting->Click();
    EXPECT_TRUE(opened);
    ASSERT_NE(handed, nullptr);
    // The dialog was handed the sheet's own set, not a copy: the sheet had none before the click,
    // and afterwards it holds the very object the dialog saw.
    EXPECT_EQ(handed, Arp().StreamData());

    opened = false;
    AnswerModal([&](QWidget *w) {
        auto *dlg = dynamic_cast<ethernet::TForm_GarpSetting *>(w);
        ASSERT_NE(dlg, nullptr);
        opened = true;
        EXPECT_EQ(dlg->ButtonID(), 48u);
    });
    Arp().BtnSetting2->Click();
    EXPECT_TRUE(opened);

    // The ping sheet builds its own set from the current streams.
    SetStream(4, true, "NONE,IPV6");
    // The flag is shared by the three dialogs, so it is cleared before each one; otherwise an
    // earlier dialog would vouch for this one.
    opened = false;
    AnswerModal([&](QWidget *w) {
        auto *dlg = dynamic_cast<ethernet::TForm_PingSetting *>(w);
        ASSERT_NE(dlg, nullptr);
        opened = true;
        EXPECT_EQ(dlg->ButtonID(), 53u);
        EXPECT_EQ(dlg->MainForm(), &Form());
        ASSERT_NE(dlg->StreamData(), nullptr);
        EXPECT_EQ(dlg->StreamData(), Ping().StreamData());
        // Stream 4 was enabled just before the click with no Tick in between, so finding it
        // enabled shows that the set was built from the current parameters.
        EXPECT_TRUE(dlg->StreamData()->Entry(4).Enabled);
    });
    Ping().BtnSetting->Click();
    EXPECT_TRUE(opened);
}

TEST_F(ProtocolSheets, APingStoppedByTheOperatorReadsAbortedUntilTheNextStart)
{
    Form().Ethernet().OnStartupFinished();
    SetScenario([](emulator::EthernetScenario &s) {
        s.pingValid = 1;
        s.pingStatus = 3; // pinging
        s.pingTotals = {1, 1, 4, 3, 12, 30, 20, 1};
    });
    TFrame_ResultPing &ping = Ping();
    Tick();
    Operations.clear();
    EXPECT_TRUE(ping.BtnStart->isEnabled());
    ping.BtnStart->Click();
    EXPECT_EQ(Operations, (std::vector<std::int32_t>{34, 33}));
    EXPECT_FALSE(ping.BtnStart->isEnabled()); // waiting for the module
    EXPECT_FALSE(ping.BtnStop->isEnabled());
    Tick();
    EXPECT_EQ(Cell(ping.GridTotal, 1, 0), "Pinging...");
    EXPECT_FALSE(ping.BtnStart->isEnabled());
    EXPECT_TRUE(ping.BtnStop->isEnabled());

    ping.BtnStop->Click();
    EXPECT_EQ(Operations, (std::vector<std::int32_t>{34, 33, 34}));
    // The abort is known as soon as Stop is clicked, before the module has been read again.
    EXPECT_TRUE(ping.Aborted());
    // Whatever the module says meanwhile, the totals read "Aborted" at every
    // refresh (a settings change refreshes the sheet).
    SetScenario([](emulator::EthernetScenario &s) { s.pingStatus = 4; });
    Run(":PROT:PING:TIM 5");
    Tick();
    EXPECT_EQ(Cell(ping.GridTotal, 1, 0), "Aborted");
    // The abort replaces only the status text in row 0. Row r shows total r - 1, so row 3 still
    // has the third total of the scenario, 4.
    EXPECT_EQ(Cell(ping.GridTotal, 1, 3), "4");
    EXPECT_TRUE(ping.BtnStart->isEnabled());
    EXPECT_FALSE(ping.BtnStop->isEnabled());

    // The next start clears the display and the abort.
    ping.BtnStart->Click();
    EXPECT_FALSE(ping.Aborted());
    // The start clears the old totals at once. The module's status has been 4 since the change
    // above, so the next Tick reads "Done" now that no abort covers it.
    EXPECT_EQ(Cell(ping.GridTotal, 1, 0), "-----");
    Tick();
    EXPECT_EQ(Cell(ping.GridTotal, 1, 0), "Done");
}

TEST_F(ProtocolSheets, ARefusedStartLeavesTheButtonsUsable)
{
    Form().Ethernet().OnStartupFinished();
    // The stop that goes out ahead of a start, code 34, is still accepted; only the start itself
    // fails. No Tick follows the click, so the page has to drop its wait from the refusal alone,
    // or both buttons would stay disabled.
    RefusedOperations = {33};
    Tick();
    Ping().BtnStart->Click();
    EXPECT_FALSE(Form().Ethernet().MeasControl().IsStarted(framework::mfPing));
    EXPECT_FALSE(Ping().StartWait());
    EXPECT_TRUE(Ping().BtnStart->isEnabled());
    EXPECT_FALSE(Ping().BtnStop->isEnabled());

    SetStream(0, true, "NONE,IPV4");
    // Repeat mode matters here, since a start in Single mode sets no wait and the check on
    // StartWait would prove nothing.
    Run(":PROT:GARP:DUR:TYPE REPEAT");
    Run(":PROT:GARP:ENAB 1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    // Replaces the set instead of adding to it, so from here on only the GARP start is refused.
    RefusedOperations = {27};
    Arp().BtnStart->Click();
    EXPECT_FALSE(Form().Ethernet().MeasControl().IsStarted(framework::mfGARP));
    EXPECT_FALSE(Arp().StartWait());
    EXPECT_TRUE(Arp().BtnStart->isEnabled());
    EXPECT_FALSE(Arp().BtnStop->isEnabled());
}

TEST_F(ProtocolSheets, PingTotalsAndHistoryTexts)
{
    Form().Ethernet().OnStartupFinished();
    SetScenario([](emulator::EthernetScenario &s) {
        s.pingValid = 1;
        s.pingStatus = 4;
        // Min 10, max 11, average 9: the times up to 10 read "< 10".
        s.pingTotals = {2, 2, 4, 3, 10, 11, 9, 1};
        // Bit n marks history entry n as present. 0x8000000F has bits 0 to 3 and 31, so rows 1 to
        // 4 and row 32 are filled and row 5 shows dashes.
        s.pingHistoryMask = 0x8000000F;
        s.pingHistory[0] = {{192, 168, 1, 20}, 64, 128, 11};
        s.pingHistory[1] = {{192, 168, 1, 20}, 164, 127, 10};
        // A time with all bits set means the reply timed out. The address is still shown, but the
        // size 264 and the TTL 64 are replaced by dashes.
        s.pingHistory[2] = {{192, 168, 1, 20}, 264, 64, 0xFFFFFFFF};
        s.pingHistory[3] = {{10, 0, 0, 1}, 1500, 1, 0};
        s.pingHistory[31] = {{10, 0, 0, 2}, 32700, 255, 1234};
    });
    Form().Ethernet().ExecuteFunction(framework::mfPing, framework::moStart, false, nullptr);
    Tick();
    TFrame_ResultPing &ping = Ping();
    const std::vector<std::string> totals = {"Done", "2", "2", "4", "3", "< 10", "11", "< 10", "1"};
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ(Cell(ping.GridTotal, 1, r), totals[static_cast<std::size_t>(r)]) << r;
    struct Hist {
        int row;
        const char *from, *size, *ttl, *time;
    } const hist[] = {
        {1, "192.168.1.20", "64", "128", "11"},           {2, "192.168.1.20", "164", "127", "< 10"},
        {3, "192.168.1.20", "-----", "-----", "timeout"}, {4, "10.0.0.1", "1500", "1", "< 10"},
        {5, "-----", "-----", "-----", "-----"},          {32, "10.0.0.2", "32700", "255", "1234"},
    };
    for (const Hist &h : hist) {
        EXPECT_EQ(Cell(ping.GridHist, 1, h.row), h.from) << h.row;
        EXPECT_EQ(Cell(ping.GridHist, 2, h.row), h.size) << h.row;
        EXPECT_EQ(Cell(ping.GridHist, 3, h.row), h.ttl) << h.row;
        EXPECT_EQ(Cell(ping.GridHist, 4, h.row), h.time) << h.row;
    }
    // The remote query's entry n is the sheet's row n + 1.
    EXPECT_EQ(Run(":PROT:PING:RES? HISTORY0"), "#HC0A80114,64,128,11");
    EXPECT_EQ(Run(":PROT:PING:RES? HISTORY2"), "#HC0A80114,-1,-1,-1");
    EXPECT_EQ(Run(":PROT:PING:RES? HISTORY31"), "#H0A000002,32700,255,1234");
    // The window's clear empties both.
    ping.ResultClear();
    EXPECT_EQ(Cell(ping.GridTotal, 1, 0), "-----");
    EXPECT_EQ(Cell(ping.GridHist, 1, 1), "-----");
}

TEST(PingTexts, StatusValuesAndHistoryEntries)
{
    ethernet::TPingData::TTotal total;
    // Validity is tested before the abort: a total that is not valid reads as dashes even when the
    // ping was aborted. Once it is valid, the abort hides every status, as the loop below checks.
    EXPECT_EQ(ethernet::ui::PingStatusText(total, true), "-----"); // not valid
    total.Valid = true;
    struct Status {
        ethernet::TPingStatus status;
        const char *text;
    } const statuses[] = {{ethernet::spsStop, "-----"},
                          {ethernet::spsArpExec, "Resolving..."},
                          {ethernet::spsARpTimeout, "Resolve Timeout"},
                          {ethernet::spsPingExec, "Pinging..."},
                          {ethernet::spsDone, "Done"}};
    for (const Status &s : statuses) {
        total.Status = s.status;
        EXPECT_EQ(ethernet::ui::PingStatusText(total, false), s.text);
        EXPECT_EQ(ethernet::ui::PingStatusText(total, true), "Aborted");
    }
    // The "< 10" limit holds for the three times only, indexes 4 to 6, and includes 10 itself and
    // values below zero. The counts around them are printed as they are: index 3 with 10 gives
    // "10" and index 7 with 0 gives "0".
    struct Value {
        int index;
        std::int64_t value;
        const char *text;
    } const values[] = {{3, 10, "10"},  {4, 10, "< 10"}, {4, 11, "11"}, {5, -5, "< 10"},
                        {6, 0, "< 10"}, {6, 11, "11"},   {7, 0, "0"},   {0, 4294967295, "4294967295"}};
    for (const Value &v : values) {
        total.Value[static_cast<std::size_t>(v.index)] = v.value;
        EXPECT_EQ(ethernet::ui::PingTotalValueText(total, v.index), v.text) << v.index << " " << v.value;
    }
    total.Valid = false;
    EXPECT_EQ(ethernet::ui::PingTotalValueText(total, 4), "-----");

    ethernet::TPingData::THist h;
    h.Valid = true;
    h.IsIpv4 = false;
    h.Address = {0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    h.Size = 70;
    h.Ttl = 64;
    h.Time = ethernet::kPingTimeout;
    ethernet::ui::TPingHistTexts t = ethernet::ui::PingHistTexts(h);
    EXPECT_EQ(t.From, "2001:DB8::1");
    EXPECT_EQ(t.Size, "-----");
    EXPECT_EQ(t.Ttl, "-----");
    EXPECT_EQ(t.Time, "timeout");
    // One below the timeout value is an ordinary time again, so size and TTL come back. It is
    // printed as a positive number, which a signed 32-bit conversion would spoil.
    h.Time = 0xFFFFFFFE;
    t = ethernet::ui::PingHistTexts(h);
    EXPECT_EQ(t.Size, "70");
    EXPECT_EQ(t.Ttl, "64");
    EXPECT_EQ(t.Time, "4294967294");
}

TEST(PingTexts, PacketSizeRowCapsTheLastSizeAtTheMaximum)
{
    // This test has no fixture to set the format, so it sets the comma itself and restores the
    // default at its end.
    port::setNumberFormat({'.', ","});
    // The last size is size + step * (count - 1), cut off at 32700. 64 with step 100 and count 4
    // ends at 364, and count 327 ends at 32,664; count 400 would reach 39,964 and is shown as
    // 32,700. A fixed size ignores the step.
    struct Case {
        bool increment;
        std::int64_t size, step, count;
        const char *text;
    } const cases[] = {
        {true, 64, 100, 4, "Increment 64 to 364 (step 100), count 4"},
        {true, 64, 100, 327, "Increment 64 to 32,664 (step 100), count 327"},
        {true, 64, 100, 400, "Increment 64 to 32,700 (step 100), count 400"},
        {true, 32700, 1, 2, "Increment 32,700 to 32,700 (step 1), count 2"},
        {false, 1500, 100, 32637, "Fixed 1,500, count 32,637"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ethernet::ui::PingPacketSizeText(c.increment, c.size, c.step, c.count, 32700), c.text);
    EXPECT_EQ(ethernet::ui::PingTimeoutText(7), "(Timeout : 7 s)");
    port::setNumberFormat({});
}

TEST_F(ProtocolSheets, PingSettingsShowTheParameters)
{
    Form().Ethernet().OnStartupFinished();
    Run(":PROT:PING:IPM IPV6");
    Run(":PROT:PING:SRC:IPV6 #H20010DB8000000000000000000000001");
    Run(":PROT:PING:DST:IPV6 #HFE800000000000000000000000000002");
    Run(":PROT:PING:VLAN 2,#H88A8,7,4095,#H8100,3,100");
    Run(":PROT:PING:PSIZ:TYPE INCREMENT");
    Run(":PROT:PING:PSIZ:VAL 74,100");
    // From 74 in steps of 100 the last of 400 packets would have 39,974 bytes, so the row must
    // show the cap of 32,700. No Tick is made in this test: the commands alone have to refresh the
    // page.
    Run(":PROT:PING:COUN 400");
    Run(":PROT:PING:TIM 3");
    TFrame_ResultPing &ping = Ping();
    EXPECT_EQ(ping.TxtTimeout->text().toStdString(), "(Timeout : 3 s)");
    const std::vector<std::string> rows = {
        "IPv6",   "Increment 74 to 32,700 (step 100), count 400", "00-00-00-00-00-00", "2001:DB8::1",
        "-----", // MAC resolve is on
        "FE80::2"};
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(Cell(ping.GridSetting, 1, r), rows[static_cast<std::size_t>(r)]) << r;
    // Two tags: the first given is tag 0, the inner one.
    EXPECT_EQ(Cell(ping.GridVlan, 1, 1), "8100");
    EXPECT_EQ(Cell(ping.GridVlan, 2, 1), "3");
    EXPECT_EQ(Cell(ping.GridVlan, 3, 1), "100");
    // The tag given first in the command stands in row 2 and the second one in row 1. A single tag
    // therefore uses row 2 and leaves row 1 with dashes, as checked further down.
    EXPECT_EQ(Cell(ping.GridVlan, 1, 2), "88A8");
    EXPECT_EQ(Cell(ping.GridVlan, 2, 2), "7");
    EXPECT_EQ(Cell(ping.GridVlan, 3, 2), "4095");

    Run(":PROT:PING:VLAN 1,#H9100,1,5");
    // Row 4 shows dashes while the MAC address is resolved and the address set by hand once
    // resolving is off, so both commands are needed for the last check.
    Run(":PROT:PING:MACR OFF");
    Run(":PROT:PING:DST:MAC #H0011223344AA");
    Run(":PROT:PING:PSIZ:TYPE FIX");
    EXPECT_EQ(Cell(ping.GridVlan, 1, 1), "-----");
    EXPECT_EQ(Cell(ping.GridVlan, 3, 1), "-----");
    EXPECT_EQ(Cell(ping.GridVlan, 1, 2), "9100");
    EXPECT_EQ(Cell(ping.GridVlan, 3, 2), "5");
    EXPECT_EQ(Cell(ping.GridSetting, 1, 1), "Fixed 74, count 400");
    EXPECT_EQ(Cell(ping.GridSetting, 1, 4), "00-11-22-33-44-AA");
}

TEST(PingHistoryScroll, ARangeTheBarCannotTakeHidesIt)
{
    ui_test::EnsureQtApplication();
    // The range is taken only when the page is above zero and there are at least as many rows as a
    // page holds: 16 rows with a page of 16 still pass, 8 rows do not.
    struct Case {
        int rows, page;
        bool taken;
    } const cases[] = {{32, 16, true}, {16, 16, true}, {8, 16, false}, {0, 16, false}, {32, 0, false}};
    for (const Case &c : cases) {
        // A new parent and bar for each case, so a bar hidden by one case cannot affect the next.
        // The parent has to be shown, because isVisible is false for any child of a hidden window.
        QWidget parent;
        auto *bar = new QScrollBar(Qt::Vertical, &parent);
        parent.show();
        EXPECT_EQ(ethernet::ui::SetupHistScroll(*bar, c.rows, c.page), c.taken) << c.rows << "/" << c.page;
        EXPECT_EQ(bar->isVisible(), c.taken) << c.rows << "/" << c.page;
        if (c.taken) {
            EXPECT_EQ(bar->minimum(), 0);
            // The maximum is the last row index, not the last useful top row. With 32 rows and a
            // page of 16 the bar can be set to 31, and the ping page itself pulls that back to 16,
            // as the next test shows.
            EXPECT_EQ(bar->maximum(), c.rows - 1);
            EXPECT_EQ(bar->pageStep(), c.page);
            EXPECT_EQ(bar->value(), 0);
        }
    }
}

TEST_F(ProtocolSheets, TheHistoryScrollsByAPageAtMost)
{
    TFrame_ResultPing &ping = Ping();
    ASSERT_FALSE(ping.SbVert->isHidden());
    EXPECT_EQ(ping.SbVert->maximum(), 31);
    EXPECT_EQ(ping.SbVert->pageStep(), 16);
    // The value is the number of history rows scrolled away. Grid row 0 is the header, so at 5 the
    // rows up to 5 are hidden and row 6 is the first one shown.
    ping.SbVert->setValue(5);
    EXPECT_EQ(ping.HistTopRow(), 5);
    EXPECT_TRUE(ping.GridHist->isRowHidden(5));
    EXPECT_FALSE(ping.GridHist->isRowHidden(6));
    EXPECT_FALSE(ping.GridHist->isRowHidden(0)); // the header stays
    // 31 would leave a single row in view. The page limits the top to 32 - 16 = 16 and sets the
    // bar back to match, so rows 17 to 32 still fill the page.
    ping.SbVert->setValue(31);
    EXPECT_EQ(ping.HistTopRow(), 16);
    EXPECT_EQ(ping.SbVert->value(), 16);
    EXPECT_TRUE(ping.GridHist->isRowHidden(16));
    EXPECT_FALSE(ping.GridHist->isRowHidden(17));
    EXPECT_FALSE(ping.GridHist->isRowHidden(32));
    ping.SbVert->setValue(0);
    EXPECT_FALSE(ping.GridHist->isRowHidden(1));
}

TEST_F(ProtocolSheets, ScreenshotOfThePingSheetAfterARun)
{
    Form().Ethernet().OnStartupFinished();
    SetScenario([](emulator::EthernetScenario &s) {
        s.pingValid = 1;
        s.pingStatus = 4;
        s.pingTotals = {1, 1, 4, 4, 10, 25, 15, 0};
        // Entries 0 to 3 are present. The loop gives them sizes 64, 164, 264 and 364 and times 10,
        // 15, 20 and 25, in line with the minimum of 10 and maximum of 25 in the totals.
        s.pingHistoryMask = 0xF;
        for (std::size_t i = 0; i < 4; ++i)
            s.pingHistory[i] = {{192, 168, 0, 1},
                                static_cast<std::uint32_t>(64 + 100 * i),
                                64,
                                static_cast<std::uint32_t>(10 + 5 * i)};
    });
    Run(":PROT:PING:DST:IPV4 #HC0A80001");
    // The Ping page and then the Protocol sheet are brought to the front, so that the picture is
    // taken of a page that is really showing.
    Protocol().ActivateResultSheet<TFrame_ResultPing>();
    Form().SetActiveSheetIndex(Form().SheetIndex(ethernet::kSheetProtocol));
    Ping().BtnStart->Click();
    Tick();
    Tick();
    TFrame_ResultPing &ping = Ping();
    ASSERT_EQ(Cell(ping.GridTotal, 1, 0), "Done");
    QApplication::processEvents();
    // A fixed pixel format makes the colour comparison below independent of the platform's pixmap
    // format. The mask in the loop drops the top byte, leaving only red, green and blue.
    const QImage shot = ping.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(ui_test::SaveScreenshot(shot, ORVELIN_BUILD_TEST_DIR, "result_protocol_ping.png"));
    EXPECT_EQ(shot.size(), ping.size());
    EXPECT_GE(shot.width(), 900);
    EXPECT_GE(shot.height(), 600);
    // The dark header cells and the white value cells of the grids are drawn.
    int header = 0, white = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y) & 0xFFFFFF;
            header += p == 0x52565A ? 1 : 0;
            white += p == 0xFFFFFF ? 1 : 0;
        }
    // The limits are far below the whole picture, so they prove that the grids were painted
    // without tying the test to an exact layout or font.
    EXPECT_GT(header, 10000);
    EXPECT_GT(white, 10000);
    EXPECT_GT(ui_test::CountColours(shot), 8);
}

} // namespace
