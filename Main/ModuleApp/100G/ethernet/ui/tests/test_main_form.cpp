// The Ethernet channel window on the offscreen platform, over stand-ins of
// the manager's exports (defined here) that keep one journal of the setting
// packets and module operations in the order they were sent.
#include "AmIf.h"
#include "FakeFileChannel.h"
#include "app/EthernetParams.h"
#include "framework/AppBase.h"
#include "framework/CommonParams.h"
#include "framework/ParamConv.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ResultChart.h"
#include "ui/FrmMain.h"
#include "ui/FrmPlaceholders.h"
#include "ui/FrmResultAll.h"
#include "ui/MorveltMain.h"
#include "ui/ResultArp.h"
#include "ui/ResultCapture.h"
#include "ui/ResultFrames.h"
#include "ui/StreamSetting.h"
#include "ui/TestPattern.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

using framework::mfCounter;
using framework::mfGARP;
using framework::mfPing;
using framework::mfREPLY;
using framework::mfResolve;
using framework::mfStream;
using framework::moStart;
using framework::moStop;

HQVCHANNEL const kChannel = reinterpret_cast<HQVCHANNEL>(0x1000);

// One journal line per packet ("group 1: 385=1 384=17") or operation
// ("op 4").
std::vector<std::string> Journal;

using fakes::FakeFile;

// The widths of the items the window sends in group 1 by itself.
int WidthOf(std::uint16_t id)
{
    static const std::map<std::uint16_t, int> widths = [] {
        framework::TParamMgr set(true);
        framework::CreateTimeParameters(set, 0, 0, 0);
        framework::CreateStartSyncParameters(set, false, 0);
        std::map<std::uint16_t, int> w;
        for (int i = 0; i < set.Count(); ++i)
            w[set[i]->ID()] = static_cast<int>(set[i]->BinarySize());
        return w;
    }();
    const auto it = widths.find(id);
    return it == widths.end() ? -1 : it->second;
}

// Big-endian packet (the module order): group, length, count, zero; then
// id, slot, value. Only the packets of group 1 that hold nothing but the
// window's own items are spelt out.
std::string Describe(const std::uint8_t *p, std::size_t size)
{
    const auto be = [p](std::size_t at, int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | p[at + static_cast<std::size_t>(i)];
        return v;
    };
    const std::uint64_t group = be(0, 4);
    std::string text = "group " + std::to_string(group);
    if (group != 1)
        return text;
    std::string items;
    for (std::size_t pos = 16; pos + 4 <= size;) {
        const auto id = static_cast<std::uint16_t>(be(pos, 2));
        const int width = WidthOf(id);
        if (width < 0 || pos + 4 + static_cast<std::size_t>(width) > size)
            return text + " (table)";
        items += " " + std::to_string(id) + "=" + std::to_string(be(pos + 4, width));
        pos += 4 + static_cast<std::size_t>(width);
    }
    return text + ":" + items;
}

} // namespace

extern "C" {

int32_t AmIfWriteModuleData(HQVCHANNEL, uint32_t count, const QVDATAITEM *items)
{
    for (uint32_t i = 0; i < count; ++i)
        Journal.push_back(Describe(static_cast<const std::uint8_t *>(items[i].lpData), items[i].dwSize));
    return 0;
}

int32_t AmIfInstructOperation(HQVCONNECTION, int32_t, int32_t code, int32_t *state)
{
    Journal.push_back("op " + std::to_string(code));
    *state = 0;
    return 0;
}

int32_t AmIfMessageBox(HWND, const char *text, const char *, uint32_t)
{
    ADD_FAILURE() << "message box: " << text;
    return 1;
}

} // extern "C"

namespace
{

using Lines = std::vector<std::string>;

// The 100GbE build's application object with one window.
class MainForm : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        framework::SetNeedSwap(true);
        ethernet::CreateEthernetApplication(0x400, "100GbE", 0, "E10");
        framework::AppInstance->AddChannel(nullptr, kChannel);
        Journal.clear();
    }
    void TearDown() override
    {
        ethernet::EthernetChannel::SetUtcClock({});
        delete framework::AppInstance;
        framework::AppInstance = nullptr;
    }

    ethernet::TForm_100GMain &Form()
    {
        return dynamic_cast<ethernet::TForm_100GMain &>(
            *framework::AppInstance->FindChannel(kChannel)->View());
    }
    ethernet::TPlaceholderSheet &Sheet(std::int32_t id) { return *Form().PlaceholderSheet(id); }
    template <class TSheet> TSheet &RealSheet(std::int32_t id)
    {
        auto *sheet = dynamic_cast<TSheet *>(Form().SheetById(id));
        EXPECT_NE(sheet, nullptr) << id;
        return *sheet;
    }
    ethernet::TFrame_ResultAll &AllLanes()
    {
        return RealSheet<ethernet::TFrame_ResultAll>(ethernet::kSheetAllLanes);
    }
    framework::ui::TFrame_ResultChart &Chart()
    {
        return RealSheet<framework::ui::TFrame_ResultChart>(ethernet::kSheetChart);
    }

    // Journal lines that are operations or packets of the window's own
    // group-1 items (the full table sends of a load are left out).
    static Lines Own()
    {
        Lines own;
        for (const std::string &line : Journal)
            if (line.rfind("op ", 0) == 0 || line.rfind("group 1:", 0) == 0)
                own.push_back(line);
        return own;
    }

    // The window's own lines from the first that starts with `marker`.
    static Lines From(const std::string &marker)
    {
        Lines own = Own();
        for (std::size_t i = 0; i < own.size(); ++i)
            if (own[i].rfind(marker, 0) == 0)
                return Lines(own.begin() + static_cast<std::ptrdiff_t>(i), own.end());
        return {};
    }

    // Saves the window's settings with Frame BERT as given and loads them
    // back through the application's file calls.
    void LoadWithFrameBert(bool on)
    {
        Form().Ethernet().Parameters().SetIntValue(98, on ? 1 : 0);
        FakeFile file;
        ASSERT_TRUE(framework::AppInstance->DoSave(kChannel, &file, "a.E10", framework::kFileTypeSettings));
        Form().Ethernet().Parameters().SetIntValue(98, on ? 0 : 1);
        Journal.clear();
        ASSERT_TRUE(framework::AppInstance->DoLoad(kChannel, &file, "a.E10", framework::kFileTypeSettings));
        ASSERT_EQ(Form().Ethernet().IsFrameBert(), on);
    }
};

TEST_F(MainForm, ButtonsAndTabsInTheirOrderWithAllLanesActive)
{
    ethernet::TForm_100GMain &form = Form();
    const std::pair<int, const char *> buttons[] = {
        {1, "Stream"}, {15, "Lane Mapping"}, {2, "Relative Skew"}, {3, "Error/Alarm"}, {4, "Counter/Capture"},
        {5, "Port"},   {13, "MDIO"},         {6, "Clock"},         {12, "Transceiver"}};
    ASSERT_EQ(form.GetSettingButtonCount(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(form.GetSettingButton(i)->Tag, buttons[i].first) << i;
        EXPECT_EQ(form.GetSettingButton(i)->Caption, buttons[i].second) << i;
    }
    const char *tabs[] = {"Test Frames", "Distribution", "All Lanes", "Individual",
                          "Opt",         "Chart",        "Capture",   "Protocol"};
    ASSERT_EQ(form.GetResultSheetCount(), 8);
    auto *pages = form.Widget()->findChild<QTabWidget *>();
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(pages->tabText(i).toStdString(), tabs[i]) << i;
    EXPECT_EQ(form.GetActiveSheetIndex(), 2);
    EXPECT_EQ(pages->currentIndex(), 2);

    // The four protocol functions join the framework's and are enabled.
    for (auto f : {mfREPLY, mfGARP, mfResolve, mfPing}) {
        EXPECT_TRUE(form.Ethernet().MeasControl().AllowedFunctions().Contains(f)) << f;
        EXPECT_TRUE(form.Ethernet().MeasControl().IsEnabled(f)) << f;
    }
    EXPECT_TRUE(form.Ethernet().MeasControl().AllowedFunctions().Contains(mfStream));
    EXPECT_NE(form.Ethernet().FrameDef(), nullptr);
    // The capture sheet shows the capture manager's data, empty so far.
    auto *capture = form.FindResultSheet<ethernet::ui::TFrame_ResultCapture>();
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->CaptureData(), &form.Ethernet().CaptureMng().Data());
    EXPECT_EQ(capture->GridTable->rowCount(), 1);
    EXPECT_FALSE(capture->BtnExport->isEnabledTo(capture));
}

TEST_F(MainForm, StartupSendsTheUtcTimeThenStartsTheReplyFunction)
{
    using namespace std::chrono;
    // 2026-12-16 23:59:58 UTC: a local clock anywhere east of UTC is on the
    // next day already.
    const sys_seconds at = sys_days{year{2026} / December / 16} + hours{23} + minutes{59} + seconds{58};
    ethernet::EthernetChannel::SetUtcClock([at] { return system_clock::time_point(at); });
    // Rows hidden in the settings: the All Lanes sheet takes them at start-up.
    ASSERT_EQ(AllLanes().VisibleRowCount(), 38);
    Form()
        .Ethernet()
        .Parameters()
        .FindFromID(ethernet::ID_COUNTER_HIDE_ALL)
        ->SetDisplayValue("LOS,FREQ,FREQ_D");
    Form().Ethernet().Parameters().FindFromID(ethernet::ID_COUNTER_HIDE_TF)->SetDisplayValue("TX_TF_ACC");
    Form().Ethernet().OnStartupFinished();
    EXPECT_EQ(From("group 1: 368"), (Lines{"group 1: 368=23 369=59 370=58", "op 26", "op 25"}));
    EXPECT_TRUE(Form().Ethernet().MeasControl().IsStarted(mfREPLY));
    EXPECT_TRUE(Form().GetSheetTabVisible(ethernet::kSheetProtocol));
    EXPECT_EQ(AllLanes().VisibleRowCount(), 34);
    EXPECT_EQ(RealSheet<ethernet::TFrame_ResultFrames>(ethernet::kSheetTestFrames).FVisibleColIDs,
              (std::vector<int>{0, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(MainForm, AStreamStartSendsStartSyncAndSecondBeforeTheOperation)
{
    const unsigned char param[6] = {0, 0, 0, 0, 0, 0};
    unsigned char withSecond[6] = {};
    const std::uint16_t second = 17;
    std::memcpy(withSecond + 4, &second, sizeof second);
    struct Case {
        const void *param;
        Lines journal;
    } const cases[] = {
        {nullptr, {"op 5", "group 1: 384=0 385=0", "op 4"}},
        {param, {"op 5", "group 1: 384=0 385=1", "op 4"}},
        {withSecond, {"op 5", "group 1: 384=17 385=1", "op 4"}},
    };
    for (const Case &c : cases) {
        Journal.clear();
        EXPECT_TRUE(Form().Ethernet().ExecuteFunction(mfStream, moStart, false, c.param));
        EXPECT_EQ(Own(), c.journal);
    }
    // A stop sends no start-sync items.
    Journal.clear();
    Form().Ethernet().ExecuteFunction(mfStream, moStop, false, nullptr);
    EXPECT_EQ(Own(), (Lines{"op 5"}));
}

TEST_F(MainForm, ExitStopsReplyGarpResolveAndPingInThatOrder)
{
    Form().Ethernet().OnStartupFinished();
    Journal.clear();
    Form().Ethernet().OnExit();
    EXPECT_EQ(Own(), (Lines{"op 26", "op 28", "op 32", "op 34"}));
    for (auto f : {mfREPLY, mfGARP, mfResolve, mfPing})
        EXPECT_FALSE(Form().Ethernet().MeasControl().IsStarted(f)) << f;
}

TEST_F(MainForm, ResolveStartAndStopAskTheResolveManager)
{
    ethernet::TArpManager &mng = Form().Ethernet().ArpResovleMng();
    // Idle: the manager refuses a stop, which then succeeds doing nothing.
    EXPECT_TRUE(Form().Ethernet().ExecuteFunction(mfResolve, moStop, false, nullptr));
    EXPECT_EQ(Own(), Lines{});
    EXPECT_TRUE(Form().Ethernet().ExecuteFunction(mfResolve, moStart, false, nullptr));
    EXPECT_EQ(Own(), (Lines{"op 32", "op 31"}));
    EXPECT_EQ(mng.State, ethernet::psWaitStart);
    Journal.clear();
    EXPECT_TRUE(Form().Ethernet().ExecuteFunction(mfResolve, moStop, false, nullptr));
    EXPECT_EQ(Own(), (Lines{"op 32"}));
    EXPECT_EQ(mng.State, ethernet::psWaitStop);
    // On exit, a resolve the manager saw start is stopped once.
    ASSERT_TRUE(Form().Ethernet().ExecuteFunction(mfResolve, moStart, false, nullptr));
    Journal.clear();
    Form().Ethernet().OnExit();
    EXPECT_EQ(Own(), (Lines{"op 26", "op 28", "op 32", "op 34"}));
}

TEST_F(MainForm, FrameBertFromASettingsFileHidesProtocolAndTheGroupFiveChangeBackRestoresIt)
{
    Form().Ethernet().OnStartupFinished();
    ASSERT_TRUE(Form().Ethernet().MeasControl().IsStarted(mfREPLY));

    // Loaded with Frame BERT on: the tab goes, the functions are disabled and
    // the reply function is stopped.
    ASSERT_NO_FATAL_FAILURE(LoadWithFrameBert(true));
    EXPECT_FALSE(Form().GetSheetTabVisible(ethernet::kSheetProtocol));
    auto *pages = Form().Widget()->findChild<QTabWidget *>();
    EXPECT_FALSE(pages->isTabVisible(7));
    for (auto f : {mfREPLY, mfGARP, mfResolve, mfPing})
        EXPECT_FALSE(Form().Ethernet().MeasControl().IsEnabled(f)) << f;
    EXPECT_FALSE(Form().Ethernet().MeasControl().IsStarted(mfREPLY));
    EXPECT_EQ(Own(), (Lines{"op 26"}));

    // A port change that keeps Frame BERT on touches nothing.
    Journal.clear();
    Form().FireSettingChanged(5, true);
    EXPECT_EQ(Own(), Lines{});

    // Frame BERT off again: tab back, functions enabled, reply started.
    Form().Ethernet().Parameters().SetIntValue(98, 0);
    Form().FireSettingChanged(5, true);
    EXPECT_TRUE(Form().GetSheetTabVisible(ethernet::kSheetProtocol));
    EXPECT_TRUE(pages->isTabVisible(7));
    for (auto f : {mfREPLY, mfGARP, mfResolve, mfPing})
        EXPECT_TRUE(Form().Ethernet().MeasControl().IsEnabled(f)) << f;
    EXPECT_EQ(Own(), (Lines{"op 26", "op 25"}));
    EXPECT_TRUE(Form().Ethernet().MeasControl().IsStarted(mfREPLY));

    // And a port change keeping it off touches nothing either.
    Journal.clear();
    Form().FireSettingChanged(5, true);
    Form().FireSettingChanged(5, false);
    EXPECT_EQ(Own(), Lines{});
}

TEST_F(MainForm, TestFramesTabFollowsFrameBertOnEveryTick)
{
    Form().Ethernet().OnStartupFinished();
    Form().Ethernet().UpdateResults();
    EXPECT_TRUE(Form().GetSheetTabVisible(ethernet::kSheetTestFrames));
    Form().Ethernet().Parameters().SetIntValue(98, 1);
    Form().Ethernet().UpdateResults();
    EXPECT_FALSE(Form().GetSheetTabVisible(ethernet::kSheetTestFrames));
    Form().Ethernet().Parameters().SetIntValue(98, 0);
    Form().Ethernet().UpdateResults();
    EXPECT_TRUE(Form().GetSheetTabVisible(ethernet::kSheetTestFrames));
}

TEST_F(MainForm, FrameBertAtStartupLeavesTheReplyFunctionStopped)
{
    Form().Ethernet().Parameters().SetIntValue(98, 1);
    ethernet::EthernetChannel::SetUtcClock([] {
        return std::chrono::system_clock::time_point(std::chrono::hours{1} + std::chrono::minutes{2} +
                                                     std::chrono::seconds{3});
    });
    Form().Ethernet().OnStartupFinished();
    EXPECT_EQ(From("group 1: 368"), (Lines{"group 1: 368=1 369=2 370=3"}));
    EXPECT_FALSE(Form().Ethernet().MeasControl().IsStarted(mfREPLY));
    EXPECT_FALSE(Form().Ethernet().MeasControl().IsEnabled(mfREPLY));
    EXPECT_FALSE(Form().GetSheetTabVisible(ethernet::kSheetProtocol));
    for (const std::string &line : Own())
        EXPECT_NE(line, "op 25");
}

TEST_F(MainForm, AStreamChangeWithoutAValidStreamStopsGarpAndRestartsReply)
{
    Form().Ethernet().OnStartupFinished();
    ASSERT_TRUE(Form().Ethernet().ExecuteFunction(mfGARP, moStart, false, nullptr));
    Journal.clear();
    // Repeat mode, which the ARP sheet is told with the refresh.
    auto *mode = dynamic_cast<framework::TListParameter *>(Form().Ethernet().Parameters().FindFromID(1732));
    ASSERT_NE(mode, nullptr);
    mode->SelectValue(1);
    // The default streams carry no IP header: none can take part.
    Form().FireSettingChanged(1, true);
    EXPECT_EQ(Own(), (Lines{"op 28", "op 26", "op 25"}));
    EXPECT_FALSE(Form().Ethernet().MeasControl().IsStarted(mfGARP));
    EXPECT_TRUE(Form().Ethernet().MeasControl().IsStarted(mfREPLY));
    EXPECT_EQ(Form().ArpSheet()->GarpMode(), 1);
}

TEST_F(MainForm, TheChartFollowsItsItemParametersAtTheNextUpdate)
{
    using framework::TListParameter;
    framework::ui::TFrame_ResultChart &chart = Chart();
    const auto list = [&](std::uint16_t id) {
        auto *p = dynamic_cast<TListParameter *>(Form().Ethernet().Parameters().FindFromID(id));
        EXPECT_NE(p, nullptr) << id;
        return p;
    };
    // Item 1: BIP errors of lane 3; item 2: received good frames; item 3:
    // none.
    list(3888)->SelectValue(2);
    list(3896)->SelectValue(3);
    list(3889)->SelectValue(30);
    list(3890)->SelectValue(-1);
    Form().Ethernet().UpdateResults();
    EXPECT_EQ(chart.Series(0).Title(), "BIP Error #3 (bit)");
    EXPECT_TRUE(chart.Series(0).Active());
    EXPECT_EQ(chart.Series(1).Title(), "Rx Good Frames (frame)");
    EXPECT_FALSE(chart.Series(2).Active());

    // A new lane of the same item starts its series again.
    chart.Series(0).AddPoint(1000, 5.0, true);
    list(3896)->SelectValue(0);
    Form().Ethernet().UpdateResults();
    EXPECT_EQ(chart.Series(0).Title(), "BIP Error #0 (bit)");
    EXPECT_TRUE(chart.Series(0).Points().empty());
}

TEST_F(MainForm, SettingGroupRules)
{
    Form().Ethernet().OnStartupFinished();
    ASSERT_TRUE(Form().Ethernet().ExecuteFunction(mfPing, moStart, false, nullptr));
    // The chart holds points of a running counter; rows get hidden.
    framework::ui::TFrame_ResultChart &chart = Chart();
    chart.Series(0).AddPoint(1000, 5.0, true);
    chart.Series(1).AddPoint(1000, 6.0, true);
    ASSERT_EQ(chart.Series(0).Points().size(), 1u);
    Form()
        .Ethernet()
        .Parameters()
        .FindFromID(ethernet::ID_COUNTER_HIDE_ALL)
        ->SetDisplayValue("LOS,FREQ,FREQ_D");
    ethernet::TFrame_ResultFrames &frames =
        RealSheet<ethernet::TFrame_ResultFrames>(ethernet::kSheetTestFrames);
    const std::vector<int> framesBefore = frames.FVisibleColIDs;
    Form()
        .Ethernet()
        .Parameters()
        .FindFromID(ethernet::ID_COUNTER_HIDE_TF)
        ->SetDisplayValue("LAT_MAX,LAT_MIN");
    ASSERT_EQ(frames.FVisibleColIDs, framesBefore);
    Journal.clear();
    Form().FireSettingChanged(4, true); // counter: chart cleared, sheets told
    EXPECT_EQ(chart.ValidPoints(), 0);
    EXPECT_TRUE(chart.Series(0).Points().empty());
    EXPECT_TRUE(chart.Series(1).Points().empty());
    EXPECT_EQ(AllLanes().VisibleRowCount(), 34);
    EXPECT_EQ(frames.FVisibleColIDs, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Own(), Lines{});
    Form().FireSettingChanged(53, true); // ping: restarted
    EXPECT_EQ(Own(), (Lines{"op 34", "op 33"}));
    Journal.clear();
    Form().FireSettingChanged(48, false); // before a send: nothing
    Form().FireSettingChanged(7, true);   // no rule
    EXPECT_EQ(Own(), Lines{});
    Form().FireSettingChanged(48, true); // reply restarted, GARP not running
    EXPECT_EQ(Own(), (Lines{"op 26", "op 25"}));
}

TEST_F(MainForm, StateBitsAndModuleTime)
{
    QVMODULESTATE state{};
    Form().Ethernet().UpdateStateInfo(state);
    EXPECT_EQ(state.byChannelState, 4);
    Form().Ethernet().Parameters().SetIntValue(129, 4); // "Sync Input"
    state = {};
    Form().Ethernet().UpdateStateInfo(state);
    EXPECT_EQ(state.byChannelState, 12);

    QVTIMEINFO time{1, 2, 3};
    EXPECT_TRUE(Form().Ethernet().GetModuleTime(time));
    EXPECT_EQ(time.usHr, 0); // no reading yet
    EXPECT_EQ(time.usMin, 0);
    EXPECT_EQ(time.usSec, 0);
}

TEST_F(MainForm, StreamButtonOpensTheTestPatternDialogWhileFrameBertIsOn)
{
    for (bool frameBert : {true, false, true}) {
        Form().Ethernet().Parameters().SetIntValue(98, frameBert ? 1 : 0);
        Form().SettingButtonClick(0);
        auto *dlg = dynamic_cast<QDialog *>(Form().GetActiveDialog());
        ASSERT_NE(dlg, nullptr);
        // Both dialogs read "Stream": the class tells them apart.
        EXPECT_EQ(dlg->windowTitle().toStdString(), "Stream");
        EXPECT_EQ(dynamic_cast<ethernet::TForm_TestPattern *>(dlg) != nullptr, frameBert);
        EXPECT_EQ(dynamic_cast<ethernet::TForm_StreamSetting *>(dlg) != nullptr, !frameBert);
        Form().HideDialog();
        Form().Ethernet().UpdateTimerTimer();
    }
}

TEST_F(MainForm, OffscreenScreenshotShowsButtonsAndTabs)
{
    ethernet::TForm_100GMain &form = Form();
    form.Ethernet().OnStartupFinished();
    form.Widget()->show();
    QApplication::processEvents();
    const QImage shot = form.Widget()->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(1162, 663));
    // Kept beside the test for a look.
    const std::filesystem::path out = std::filesystem::current_path() / "ethernet_main_form_100GbE.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(out.string())));
    // Nine buttons and eight tabs shown, the Protocol tab among them.
    int shown = 0;
    for (int i = 0; i < form.GetSettingButtonCount(); ++i)
        if (QWidget *b = form.GetSettingButtonWidget(i); b != nullptr && b->isVisible())
            ++shown;
    EXPECT_EQ(shown, 9);
    auto *bar = form.Widget()->findChild<QTabWidget *>()->tabBar();
    int tabs = 0;
    for (int i = 0; i < bar->count(); ++i)
        tabs += bar->isTabVisible(i) ? 1 : 0;
    EXPECT_EQ(tabs, 8);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
