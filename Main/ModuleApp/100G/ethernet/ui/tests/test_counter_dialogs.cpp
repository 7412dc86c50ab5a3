// The counter setting and VLAN filter dialogs and the two counter pickers:
// the gap unit conversions and the picker grid as tables, then the dialogs
// offscreen over a real channel window whose manager calls
// (ModuleOverEmulator.h) reach an emulated Ethernet module. The cursor keypad and the select
// window are scripted.
#include "ModuleOverEmulator.h"
#include "app/EthernetParams.h"
#include "app/RemotePort.h"
#include "emulator/ethernet_module.h"
#include "emulator/module_personality.h"
#include "engine/MeasData100G.h"
#include "engine/StreamData.h"
#include "engine/StreamParams.h"
#include "framework/AppBase.h"
#include "framework/ParamConv.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/ItemButton.h"
#include "orvelin_test_folders.h"
#include "port/numfmt.h"
#include "port/ui/message_pump.h"
#include "ui/CounterPickers.h"
#include "ui/CounterSetting.h"
#include "ui/FrmMain.h"
#include "ui/FrmResultAll.h"
#include "ui/MorveltMain.h"
#include "ui/PortSetting.h"
#include "ui/VlanSetting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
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

using ethernet::GapText;
using ethernet::GapTextToBytes;
using ethernet::TCategoryGridLayout;
using framework::ui::TQvPanelButton;
using moduletest::kChannel;
using moduletest::Module;
using moduletest::Popups;

// ------------------------------------------------------------------ gap units

struct GapRow {
    int Mode;
    std::int64_t Bytes;
    int Unit;
    const char *Text;
};

TEST(CounterGapUnits, TextsInBothUnitsAndBuilds)
{
    const std::int64_t g40 = ethernet::LargestGapBytes(4);
    const std::int64_t g100 = ethernet::LargestGapBytes(0);
    const GapRow rows[] = {
        {4, 2, 0, "2"},
        {4, 2 + 6 * 1, 0, "8"},
        {4, 1250, 1, "0.2500"},
        {4, 1, 1, "0.0002"},
        {4, 2, 1, "0.0004"},
        {4, g40, 1, "120000715.1616"},
        {4, g40, 0, "600003575808"},
        {0, 1, 1, "0.00008"},
        {0, 1250, 1, "0.10000"},
        {0, g100, 1, "120001386.25024"},
    };
    for (const GapRow &r : rows) {
        EXPECT_EQ(GapText(r.Bytes, r.Unit, r.Mode), r.Text) << r.Bytes;
        EXPECT_EQ(GapTextToBytes(r.Text, r.Unit, r.Mode), r.Bytes) << r.Text;
    }
    port::setNumberFormat({'.', ","});
    EXPECT_EQ(GapText(g40, 1, 4), "120,000,715.1616");
    EXPECT_EQ(GapText(g100, 0, 0), "1,500,017,328,128");
    EXPECT_EQ(GapTextToBytes("120,000,715.1616", 1, 4), g40);
    port::setNumberFormat({});
}

TEST(CounterGapUnits, EveryByteUpToTheLargestGapComesBackExactly)
{
    for (int mode : {4, 0}) {
        const std::int64_t largest = ethernet::LargestGapBytes(mode);
        std::vector<std::int64_t> bytes = {1,    2,         3,           7,           999,
                                           1250, 123456789, largest - 7, largest - 1, largest};
        for (std::int64_t b : bytes)
            for (int unit : {0, 1}) {
                EXPECT_EQ(GapTextToBytes(GapText(b, unit, mode), unit, mode), b) << mode << " " << unit;
                EXPECT_EQ(ethernet::GapMicrosToBytes(ethernet::GapBytesToMicros(b, mode), mode), b) << mode;
            }
    }
}

TEST(CounterGapUnits, TextsThatDoNotParseCountAsZero)
{
    struct Row {
        const char *Text;
        int Unit;
        std::int64_t Bytes;
    } rows[] = {
        {"", 0, 0},      {"abc", 0, 0},        {"1.2.3", 1, 0},   {"12x", 0, 0},
        {"12.9", 0, 12}, {"0.00021", 1, 1},    {"0.0003", 1, 2},  {" 40 ", 0, 40},
        {"-", 0, 0},     {"0.00030000", 1, 2}, {"0.00029", 1, 1}, {".5", 1, 2500},
    };
    for (const Row &r : rows)
        EXPECT_EQ(GapTextToBytes(r.Text, r.Unit, 4), r.Bytes) << r.Text;
}

// ------------------------------------------------------------------ picker grid

TEST(CategoryGrid, LinesAndHeadingsFollowTheSpacingRules)
{
    constexpr int h = 40;
    struct Row {
        int PerRow;
        std::vector<int> Counts; // buttons under each heading
        std::vector<int> HeadingTops;
        int Height;
    } rows[] = {
        // 7 counters, 3 a row: lines at 16, 66, 116; the next heading a
        // button height plus 20 below the last line's top.
        {3, {7, 1}, {16, 176}, 226},
        // a full last line: the same distance.
        {3, {6, 2}, {16, 126}, 176},
        {4, {4, 4}, {16, 76}, 126},
    };
    for (const Row &r : rows) {
        TCategoryGridLayout layout(r.PerRow, h);
        std::vector<int> headings;
        std::vector<int> lines;
        for (int count : r.Counts) {
            headings.push_back(layout.AddHeading());
            for (int k = 0; k < count; ++k) {
                int column = -1;
                const int top = layout.AddButton(column);
                EXPECT_EQ(column, k % r.PerRow);
                if (lines.empty() || lines.back() != top)
                    lines.push_back(top);
            }
        }
        EXPECT_EQ(headings, r.HeadingTops);
        EXPECT_EQ(layout.ContentHeight(), r.Height);
    }
    TCategoryGridLayout seven(3, h);
    seven.AddHeading();
    std::set<int> tops;
    for (int k = 0; k < 7; ++k) {
        int column = 0;
        tops.insert(seven.AddButton(column));
    }
    EXPECT_EQ(tops, (std::set<int>{16, 66, 116}));
}

TEST(HiddenCounterText, ChecksAndCommaTextByInvert)
{
    const ethernet::TNameIdTable table = {{"Clock", "LOS"}, {"PCS", ""},      {"LF", "LF"},
                                          {"RF", "RF"},     {"Ethernet", ""}, {"FCS", "FCS"}};
    const int high = static_cast<int>(table.size()) - 1;
    EXPECT_EQ(ethernet::HiddenCounterChecks(table, high, "RF, LOS", true),
              (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(ethernet::HiddenCounterChecks(table, high, "RF", false),
              (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(ethernet::HiddenCounterText(table, high, {true, false, true, false}, true), "LF,FCS");
    EXPECT_EQ(ethernet::HiddenCounterText(table, high, {true, true, true, true}, true), "");
    EXPECT_EQ(ethernet::HiddenCounterText(table, 3, {false, false, false}, true), "LOS,LF,RF");
    EXPECT_EQ(ethernet::SplitCommaText(" A,,B ,"), (std::vector<std::string>{"A", "B"}));
}

TEST(VlanRules, TpidPresetsOnStackChanges)
{
    struct Row {
        int From, To;
        const char *V1, *V2;
        const char *Want1, *Want2;
    } rows[] = {
        {3, 1, "0000", "0000", "8100", "0000"}, {0, 1, "1234", "5678", "8100", "5678"},
        {3, 2, "0000", "0000", "88A8", "8100"}, {1, 2, "9100", "0000", "88A8", "9100"},
        {2, 1, "88A8", "9100", "9100", "9100"}, {2, 2, "1111", "2222", "1111", "2222"},
        {1, 0, "9100", "0000", "9100", "0000"},
    };
    for (const Row &r : rows) {
        std::string v1 = r.V1, v2 = r.V2;
        ethernet::PresetVlanTpids(r.From, r.To, v1, v2);
        EXPECT_EQ(v1, r.Want1) << r.From << "->" << r.To;
        EXPECT_EQ(v2, r.Want2) << r.From << "->" << r.To;
    }
}

TEST(VlanRules, ImportDropsRepeatsAndOrdersByTagCount)
{
    using T = ethernet::TVlanTags;
    const std::vector<T> streams = {{2, 0x88A8, 0x8100}, {1, 0x8100, 0}, {0, 0, 0},
                                    {2, 0x88A8, 0x8100}, {1, 0x9100, 0}, {2, 0x9100, 0x8100}};
    EXPECT_EQ(
        ethernet::ImportedVlanFilters(streams),
        (std::vector<T>{
            {2, 0x88A8, 0x8100}, {2, 0x9100, 0x8100}, {1, 0x8100, 0}, {1, 0x9100, 0}, {0, 0, 0}, {0, 0, 0}}));
}

// ------------------------------------------------------------------ dialogs over the window

class CounterDialogs : public moduletest::TModuleWindow
{
  protected:
    std::int64_t Value(std::uint16_t id) { return Params().GetIntValue(id, -1); }

    // A setting dialog of the window for the group given, shown.
    template <class D> std::unique_ptr<D> OpenSetting(std::uint32_t group)
    {
        auto d = std::make_unique<D>(Form());
        d->SetButtonID(group);
        d->SetCommControl(&Form().Ethernet().CommControl());
        d->SetParameters(Params());
        d->show();
        return d;
    }
    std::unique_ptr<ethernet::TForm_CounterSetting> OpenCounter()
    {
        return OpenSetting<ethernet::TForm_CounterSetting>(ethernet::SETID_COUNTER);
    }
    std::unique_ptr<ethernet::TForm_VLANSetting> OpenVlan()
    {
        auto d = std::make_unique<ethernet::TForm_VLANSetting>(Form().Widget());
        d->SetMainForm(&Form());
        d->SetParameters(Params());
        d->show();
        return d;
    }

    // Runs `open` (which shows a modal window) with `script` once it is up.
    template <class D> static void WhenModal(const std::function<void(D &)> &script)
    {
        QTimer::singleShot(0, [script] {
            auto *d = dynamic_cast<D *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            script(*d);
        });
    }
    static std::string Text(const QWidget *w)
    {
        if (auto *e = qobject_cast<const QLineEdit *>(w))
            return e->text().toStdString();
        if (auto *l = qobject_cast<const QLabel *>(w))
            return l->text().toStdString();
        return static_cast<const TQvPanelButton *>(w)->text().toStdString();
    }
    static ethernet::TForm_CategorySelection::TSelectButton *
    ButtonWithId(ethernet::TForm_CategorySelection &d, std::int32_t id)
    {
        for (ethernet::TForm_CategorySelection::TSelectButton *b : d.Buttons())
            if (b->Id == id)
                return b;
        return nullptr;
    }
};

TEST_F(CounterDialogs, OkSendsGroupFourWithTheEditedValues)
{
    auto d = OpenCounter();
    EXPECT_EQ(d->windowTitle().toStdString(), "Counter/Capture");
    EXPECT_EQ(Text(d->EditGapCountFrom()), "2");
    EXPECT_EQ(Text(d->EditGapCountStep()), "1");
    EXPECT_EQ(Text(d->TextGapCountTo()), "8");
    Popups.keypad = {2000};
    ui_test::Click(*d->EditOversize());
    ui_test::Click(*d->BtnSeqErr());
    Popups.keypad = {100};
    ui_test::Click(*d->EditGapCountFrom());
    Popups.keypad = {50};
    ui_test::Click(*d->EditGapCountStep());
    EXPECT_EQ(Text(d->TextGapCountTo()), "400");
    ui_test::Click(*d->TriggerButton(4));
    ui_test::Click(*d->TriggerButton(8));
    ui_test::Click(*d->CmdOK());
    EXPECT_EQ(ModuleGroups(), (std::set<std::uint32_t>{4}));
    EXPECT_EQ(ModuleValue(4, 96), 2000);
    EXPECT_EQ(ModuleValue(4, 100), 1);
    EXPECT_EQ(ModuleValue(4, 101), 100);
    EXPECT_EQ(ModuleValue(4, 102), 50);
    EXPECT_EQ(ModuleValue(4, 99), (1 << 4) | (1 << 8));
    EXPECT_TRUE(Popups.boxes.empty());
}

TEST_F(CounterDialogs, MicrosecondsIn40GAndANewStartLowersTheStep)
{
    Close();
    Open(0x400, "40GbE", 4, "E4");
    auto d = OpenCounter();
    EXPECT_EQ(Text(d->TextGapCountTo()), "8");
    Popups.keypad = {1250};
    ui_test::Click(*d->EditGapCountStep());
    Popups.select = {1};
    ui_test::Click(*d->BtnGapCountUnit());
    EXPECT_EQ(Text(d->EditGapCountStep()), "0.2500");
    EXPECT_EQ(Text(d->EditGapCountFrom()), "0.0004");
    EXPECT_EQ(Text(d->TextGapCountTo()), "1.5004");
    // A start (in ticks of 0.0001 us) that leaves room for less than 6 steps.
    const std::int64_t largest = ethernet::LargestGapBytes(4);
    const std::int64_t start = largest - 6 * 100;
    Popups.keypad = {start * 2};
    ui_test::Click(*d->EditGapCountFrom());
    EXPECT_EQ(d->GapMinByte(), start);
    EXPECT_EQ(d->GapStepByte(), 100);
    Popups.select = {0};
    ui_test::Click(*d->BtnGapCountUnit());
    EXPECT_EQ(Text(d->EditGapCountStep()), "100");
    ui_test::Click(*d->CmdOK());
    EXPECT_EQ(ModuleValue(4, 101), start);
    EXPECT_EQ(ModuleValue(4, 102), 100);
}

TEST_F(CounterDialogs, AGapTextThatDoesNotParseIsRefusedAndNothingIsSent)
{
    auto d = OpenCounter();
    d->EditGapCountFrom()->setText(QStringLiteral("x1"));
    ui_test::Click(*d->CmdOK());
    ASSERT_EQ(Popups.boxes.size(), 1u);
    EXPECT_NE(Popups.boxes[0].find("range"), std::string::npos) << Popups.boxes[0];
    EXPECT_TRUE(ModuleGroups().empty());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(Value(ethernet::ID_GAP_COUNT_MIN), 2);
}

TEST_F(CounterDialogs, ChartItemsPickedByCategoryShowTheirSubItems)
{
    auto d = OpenCounter();
    WhenModal<ethernet::TForm_CategorySelection>([](ethernet::TForm_CategorySelection &s) {
        EXPECT_EQ(s.windowTitle().toStdString(), "Chart Item 1");
        EXPECT_EQ(s.ButtonsPerRow(), 4);
        ASSERT_NE(ButtonWithId(s, ethernet::ciBipErr), nullptr);
        ui_test::Click(*ButtonWithId(s, ethernet::ciBipErr));
    });
    ui_test::Click(*d->ChartItemButton(0));
    EXPECT_FALSE(d->ChartLaneButton(0)->isHidden());
    EXPECT_EQ(Text(d->ChartLaneButton(0)), "Lane 0");
    Popups.select = {3};
    ui_test::Click(*d->ChartLaneButton(0));
    EXPECT_EQ(Text(d->ChartLaneButton(0)), "Lane 3");
    WhenModal<ethernet::TForm_CategorySelection>([](ethernet::TForm_CategorySelection &s) {
        ui_test::Click(*ButtonWithId(s, ethernet::ciTxRateBps));
    });
    ui_test::Click(*d->ChartItemButton(1));
    EXPECT_TRUE(d->ChartLaneButton(1)->isHidden());
    ui_test::Click(*d->CmdOK());
    auto *item = dynamic_cast<framework::TListParameter *>(Params().FindFromID(ethernet::ID_CHART_ITEM));
    EXPECT_EQ(item->SelectedValue(), ethernet::ciBipErr);
    EXPECT_EQ(Value(ethernet::ID_CHART_ITEM_NO), 3);
    auto *item2 = dynamic_cast<framework::TListParameter *>(Params().FindFromID(ethernet::ID_CHART_ITEM + 1));
    EXPECT_EQ(item2->SelectedValue(), ethernet::ciTxRateBps);
}

TEST_F(CounterDialogs, EscapeKeepsTheChartItem)
{
    auto d = OpenCounter();
    const std::string before = Text(d->ChartItemButton(2));
    auto *item = dynamic_cast<framework::TListParameter *>(Params().FindFromID(ethernet::ID_CHART_ITEM + 2));
    const int value = item->SelectedValue();
    bool seen = false;
    WhenModal<ethernet::TForm_CategorySelection>([&seen](ethernet::TForm_CategorySelection &s) {
        seen = true;
        QWidget *focus = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &s;
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(focus, &esc);
    });
    ui_test::Click(*d->ChartItemButton(2));
    EXPECT_TRUE(seen);
    EXPECT_EQ(Text(d->ChartItemButton(2)), before);
    ui_test::Click(*d->CmdOK());
    EXPECT_EQ(item->SelectedValue(), value);
}

TEST_F(CounterDialogs, TwoUncheckedCountersBecomeTheHiddenListInTableOrder)
{
    auto d = OpenCounter();
    WhenModal<ethernet::TForm_CounterItemSel>([](ethernet::TForm_CounterItemSel &s) {
        EXPECT_EQ(s.windowTitle().toStdString(), "Counter Item");
        // Every category with its items and its All On/All Off buttons
        // lies wholly in the pane, left of its scroll bar and of OK.
        for (const framework::TFrame_LogSettingCategory *frame : s.Categories())
            EXPECT_LT(frame->mapTo(&s, QPoint(frame->childrenRect().right(), 0)).x(),
                      std::min(frame->mapTo(&s, QPoint(frame->width(), 0)).x(),
                               s.SbVert()->mapTo(&s, QPoint()).x()))
                << frame->Category();
        EXPECT_LE(s.PaneClient()->width(), s.CmdOK()->x());
        // The first row comes before any category: under "Common".
        ASSERT_FALSE(s.Categories().empty());
        EXPECT_EQ(s.Categories()[0]->Category(), "Common");
        ASSERT_NE(s.ItemButton("RF"), nullptr);
        ASSERT_NE(s.ItemButton("LOS"), nullptr);
        EXPECT_TRUE(s.ItemSelected("RF"));
        ui_test::Click(*s.ItemButton("RF"));
        ui_test::Click(*s.ItemButton("LOS"));
        ui_test::Click(*s.CmdOK());
    });
    ui_test::Click(*d->BtnTableAllLanes());
    EXPECT_EQ(d->HiddenCounters(), "LOS,RF");
    WhenModal<ethernet::TForm_CounterItemSel>([](ethernet::TForm_CounterItemSel &s) {
        EXPECT_FALSE(s.ItemSelected("RF"));
        ui_test::Click(*s.ItemButton("LF"));
        ui_test::Click(*s.CmdCancel());
    });
    ui_test::Click(*d->BtnTableAllLanes());
    EXPECT_EQ(d->HiddenCounters(), "LOS,RF");
    ui_test::Click(*d->CmdOK());
    EXPECT_EQ(Params().FindFromID(3952)->DisplayValue(), "LOS,RF");
    EXPECT_EQ(ModuleGroups(), (std::set<std::uint32_t>{4}));
}

TEST_F(CounterDialogs, CategoryPickerScreenshot)
{
    std::vector<framework::TItemQueryInfo> records;
    ethernet::TMeasData100G::EnumCounterInfo(records);
    ethernet::TForm_CategorySelection s(Form().Widget());
    s.AddButton("None", -1);
    std::string last;
    int added = 0;
    for (const framework::TItemQueryInfo &r : records) {
        if (r.Flags.Contains(framework::ciNoChart) || r.Category.empty() || added == 9)
            continue;
        if (r.Category != last)
            s.AddCategory(r.Category);
        last = r.Category;
        s.AddButton(r.Name, r.ID);
        ++added;
    }
    s.AddCategory("Sizes");
    s.AddButton("Oversize & FCS", 500);
    s.Arrange();
    s.show();
    QApplication::processEvents();
    ASSERT_GE(s.Headings().size(), 2u);
    // "&" shows as written.
    EXPECT_EQ(s.Buttons().back()->text().toStdString(), "Oversize && FCS");
    int label_width = 0;
    for (QLabel *l : s.Headings())
        label_width = std::max(label_width, l->width());
    for (ethernet::TForm_CategorySelection::TSelectButton *b : s.Buttons())
        EXPECT_EQ(b->x(), (b->width() + 10) * b->Column + label_width + 24);
    EXPECT_EQ(s.width(), (s.Buttons()[0]->width() + 10) * 3 + label_width + 32);
    const QImage image = s.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const std::string folder = orvelin_test_folders::folder("ORVELIN_BUILD_TEST_DIR");
    EXPECT_TRUE(ui_test::SaveScreenshot(image, folder, "counter_category_picker.png"));
    EXPECT_GT(ui_test::CountColours(image), 2);
    static_cast<QDialog &>(s).reject();
}

// ------------------------------------------------------------------ VLAN filter

TEST_F(CounterDialogs, FilterCountZeroHidesTheStacksAndOneGivesOneTag)
{
    auto d = OpenVlan();
    EXPECT_EQ(d->windowTitle().toStdString(), "Filter Setting (VLAN)");
    EXPECT_EQ(d->FilterCount(), 2);
    EXPECT_FALSE(d->Row(0).BtnStack->isHidden());
    EXPECT_EQ(Text(d->Row(0).EditVLAN1), "88A8");
    EXPECT_TRUE(d->Row(2).BtnStack->isHidden());
    Popups.keypad = {0};
    ui_test::Click(*d->EditFilter());
    for (int r = 0; r < ethernet::kVlanFilterRows; ++r) {
        EXPECT_TRUE(d->Row(r).BtnStack->isHidden()) << r;
        EXPECT_FALSE(d->Row(r).BtnNone->isHidden()) << r;
        EXPECT_TRUE(d->Row(r).EditVLAN1->isHidden()) << r;
        EXPECT_FALSE(d->Row(r).EditNone1->isHidden()) << r;
    }
    Popups.keypad = {1};
    ui_test::Click(*d->EditFilter());
    EXPECT_FALSE(d->Row(0).BtnStack->isHidden());
    EXPECT_EQ(Text(d->Row(0).BtnStack), "1");
    EXPECT_EQ(Text(d->Row(0).EditVLAN1), "8100");
    EXPECT_FALSE(d->Row(0).EditVLAN1->isHidden());
    EXPECT_TRUE(d->Row(0).EditVLAN2->isHidden());
    EXPECT_FALSE(d->Row(0).EditNone2->isHidden());
}

TEST_F(CounterDialogs, OneTagToTwoMovesTheTpidInward)
{
    auto d = OpenVlan();
    Popups.keypad = {0x9100};
    ui_test::Click(*d->Row(1).EditVLAN1);
    EXPECT_EQ(Text(d->Row(1).EditVLAN1), "9100");
    Popups.select = {1}; // "2"
    ui_test::Click(*d->Row(1).BtnStack);
    EXPECT_EQ(Text(d->Row(1).BtnStack), "2");
    EXPECT_EQ(Text(d->Row(1).EditVLAN1), "88A8");
    EXPECT_EQ(Text(d->Row(1).EditVLAN2), "9100");
    EXPECT_FALSE(d->Row(1).EditVLAN2->isHidden());
}

TEST_F(CounterDialogs, OkStoresTheFiltersTwoTagsFirstWithoutSending)
{
    auto d = OpenVlan();
    Popups.keypad = {3};
    ui_test::Click(*d->EditFilter());
    const std::int64_t tpids[3] = {0x9100, 0x9200, 0x9300};
    const std::int64_t stacks[3] = {0, 1, 0}; // positions: "1", "2", "1"
    for (int r = 0; r < 3; ++r) {
        Popups.select = {stacks[r]};
        ui_test::Click(*d->Row(r).BtnStack);
        Popups.keypad = {tpids[r]};
        ui_test::Click(*d->Row(r).EditVLAN1);
    }
    ui_test::Click(*d->CmdOK());
    using ethernet::VlanFilterParamID;
    EXPECT_EQ(Value(VlanFilterParamID(0, 0)), 2);
    EXPECT_EQ(Value(VlanFilterParamID(0, 1)), 0x9200);
    EXPECT_EQ(Value(VlanFilterParamID(1, 0)), 1);
    EXPECT_EQ(Value(VlanFilterParamID(1, 1)), 0x9100);
    EXPECT_EQ(Value(VlanFilterParamID(2, 0)), 1);
    EXPECT_EQ(Value(VlanFilterParamID(2, 1)), 0x9300);
    EXPECT_EQ(Value(VlanFilterParamID(3, 0)), 3);
    EXPECT_TRUE(ModuleGroups().empty());
}

TEST_F(CounterDialogs, ImportFromStreamKeepsOneFilterPerTagSet)
{
    const ethernet::TStreamParams sp(Params(), ethernet::StreamParamID, ethernet::StreamModifierParamID);
    auto data = std::make_unique<ethernet::TStreamData>(Form().Ethernet().StartupMode(),
                                                        Form().Ethernet().FrameDef(), &sp);
    for (int n = 0; n < ethernet::kStreamEntryCount; ++n)
        data->Entry(n).Enabled = false;
    const std::pair<int, const char *> streams[] = {
        {0, "VLAN2,IPV4"}, {3, "VLAN2,IPV4"}, {5, "VLAN1,IPV4"}, {7, "VLAN1,IPV4"}};
    for (const auto &[n, headers] : streams) {
        data->Entry(n).Enabled = true;
        data->Entry(n).SetHeaderFormat(headers);
    }
    data->ExportParams(const_cast<ethernet::TStreamParams &>(sp));
    // What the rows held before: the import replaces it.
    Params().SetIntValue(ethernet::VlanFilterParamID(0, 1), 0x1111);
    Params().SetIntValue(ethernet::VlanFilterParamID(0, 2), 0x2222);
    Params().SetIntValue(ethernet::VlanFilterParamID(1, 1), 0x1234);
    auto d = OpenVlan();
    ui_test::Click(*d->BtnImport());
    EXPECT_EQ(Text(d->EditFilter()), "2");
    EXPECT_EQ(d->FilterCount(), 2);
    EXPECT_EQ(Text(d->Row(0).BtnStack), "2");
    EXPECT_EQ(Text(d->Row(0).EditVLAN1), "88A8");
    EXPECT_EQ(Text(d->Row(0).EditVLAN2), "8100");
    EXPECT_EQ(Text(d->Row(1).BtnStack), "1");
    EXPECT_EQ(Text(d->Row(1).EditVLAN1), "8100");
    EXPECT_TRUE(d->Row(2).BtnStack->isHidden());
}

TEST_F(CounterDialogs, ThePortDialogsVlanButtonOpensTheFilterDialog)
{
    ethernet::TForm_PortSetting port(Form());
    port.SetButtonID(ethernet::SETID_PORT);
    port.SetCommControl(&Form().Ethernet().CommControl());
    port.SetParameters(Params());
    port.show();
    bool seen = false;
    WhenModal<ethernet::TForm_VLANSetting>([&seen](ethernet::TForm_VLANSetting &v) {
        seen = true;
        EXPECT_EQ(v.MainForm(), framework::AppInstance->FindChannel(kChannel)->View());
        Popups.keypad = {1};
        ui_test::Click(*v.EditFilter());
        ui_test::Click(*v.CmdOK());
    });
    ui_test::Click(*port.BlnSetting());
    EXPECT_TRUE(seen);
    EXPECT_EQ(Value(ethernet::ID_NUMBER_OF_FILTER), 1);
    EXPECT_TRUE(ModuleGroups().empty());
    static_cast<QDialog &>(port).reject();
}

// The whole way of the filters: edited in the VLAN dialog over the port
// dialog, stored sorted on its OK without sending, and at the module with
// the port dialog's group 5.
class VlanThroughThePort : public CounterDialogs
{
  protected:
    struct Filter {
        std::int64_t Stack, Tpid1, Tpid2;
        bool operator==(const Filter &) const = default;
    };
    static constexpr Filter kUnused{3, 0, 0};

    std::unique_ptr<ethernet::TForm_PortSetting> OpenPort()
    {
        return OpenSetting<ethernet::TForm_PortSetting>(ethernet::SETID_PORT);
    }
    // The VLAN button with `script` run in the filter dialog it opens.
    void EditFilters(ethernet::TForm_PortSetting &port,
                     std::function<void(ethernet::TForm_VLANSetting &)> script)
    {
        bool seen = false;
        WhenModal<ethernet::TForm_VLANSetting>([&seen, script](ethernet::TForm_VLANSetting &v) {
            seen = true;
            EXPECT_EQ(v.windowTitle().toStdString(), "Filter Setting (VLAN)");
            script(v);
        });
        ui_test::Click(*port.BlnSetting());
        EXPECT_TRUE(seen);
    }
    std::vector<Filter> Stored()
    {
        std::vector<Filter> f;
        for (int r = 0; r < ethernet::kVlanFilterRows; ++r)
            f.push_back({Value(ethernet::VlanFilterParamID(r, 0)), Value(ethernet::VlanFilterParamID(r, 1)),
                         Value(ethernet::VlanFilterParamID(r, 2))});
        return f;
    }
    static std::vector<Filter> AtTheModule()
    {
        std::vector<Filter> f;
        for (int r = 0; r < ethernet::kVlanFilterRows; ++r)
            f.push_back({ModuleValue(ethernet::SETID_PORT, ethernet::VlanFilterParamID(r, 0)),
                         ModuleValue(ethernet::SETID_PORT, ethernet::VlanFilterParamID(r, 1)),
                         ModuleValue(ethernet::SETID_PORT, ethernet::VlanFilterParamID(r, 2))});
        return f;
    }
    static std::vector<Filter> Padded(std::vector<Filter> used)
    {
        used.resize(ethernet::kVlanFilterRows, kUnused);
        return used;
    }
};

TEST_F(VlanThroughThePort, StacksOneTwoOneAreStoredTwoOneOneAndSentWithGroupFive)
{
    auto port = OpenPort();
    EditFilters(*port, [](ethernet::TForm_VLANSetting &v) {
        Popups.keypad = {3};
        ui_test::Click(*v.EditFilter());
        const std::int64_t stacks[3] = {0, 1, 0}; // pop-up positions: "1", "2", "1"
        const std::int64_t tpids[3] = {0x9100, 0x9200, 0x9300};
        for (int r = 0; r < 3; ++r) {
            Popups.select = {stacks[r]};
            ui_test::Click(*v.Row(r).BtnStack);
            Popups.keypad = {tpids[r]};
            ui_test::Click(*v.Row(r).EditVLAN1);
        }
        Popups.keypad = {0x9400};
        ui_test::Click(*v.Row(1).EditVLAN2);
        ui_test::Click(*v.CmdOK());
    });
    // The second filter (two tags) first; each filter's TPIDs moved with it,
    // the hidden inner TPID of a one-tag filter too.
    const std::vector<Filter> sorted = Padded({{2, 0x9200, 0x9400}, {1, 0x9100, 0x8100}, {1, 0x9300, 0}});
    EXPECT_EQ(Stored(), sorted);
    EXPECT_EQ(Value(ethernet::ID_NUMBER_OF_FILTER), 3);
    EXPECT_TRUE(ModuleGroups().empty());

    ui_test::Click(*port->CmdOK());
    EXPECT_EQ(Popups.boxes, std::vector<std::string>{});
    EXPECT_EQ(ModuleGroups(), std::set<std::uint32_t>{ethernet::SETID_PORT});
    EXPECT_EQ(AtTheModule(), sorted);
    // The number of filters is the dialog's own: never sent.
    EXPECT_EQ(ModuleValue(ethernet::SETID_PORT, ethernet::ID_NUMBER_OF_FILTER), -1);
}

TEST_F(VlanThroughThePort, ImportBringsCustomTpidsFromTheStreamsToTheModule)
{
    // The streams as the stream dialog leaves them in the channel: one of
    // them with an outer TPID of the operator's own, one tag of 9100 twice.
    ethernet::TStreamParams sp(Params(), ethernet::StreamParamID, ethernet::StreamModifierParamID);
    {
        ethernet::TStreamData data(Form().Ethernet().StartupMode(), Form().Ethernet().FrameDef(), &sp);
        struct Stream {
            int Number;
            const char *Headers;
            std::int64_t Tpid1, Tpid2;
        };
        const Stream streams[] = {{1, "VLAN1,IPV4", 0x9100, 0},
                                  {2, "VLAN2,IPV4", 0x9100, 0x8100},
                                  {4, "VLAN1", 0x9100, 0},
                                  {6, "VLAN1,IPV6", 0x8100, 0}};
        data.Entry(0).Enabled = false;
        for (const Stream &s : streams) {
            ethernet::TStreamEntry &e = data.Entry(s.Number);
            e.Enabled = true;
            e.SetHeaderFormat(s.Headers);
            e.FindField("VLAN1_TPID")->Value.SetValue(s.Tpid1);
            if (s.Tpid2 != 0)
                e.FindField("VLAN2_TPID")->Value.SetValue(s.Tpid2);
        }
        data.Update();
        ASSERT_FALSE(data.HasError());
        data.ExportParams(sp);
    }
    auto port = OpenPort();
    EditFilters(*port, [this](ethernet::TForm_VLANSetting &v) {
        ui_test::Click(*v.BtnImport());
        EXPECT_EQ(v.FilterCount(), 3);
        const char *texts[3][3] = {{"2", "9100", "8100"}, {"1", "9100", nullptr}, {"1", "8100", nullptr}};
        for (int r = 0; r < 3; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(Text(v.Row(r).BtnStack), texts[r][0]);
            EXPECT_EQ(Text(v.Row(r).EditVLAN1), texts[r][1]);
            EXPECT_FALSE(v.Row(r).EditVLAN1->isHidden());
            EXPECT_EQ(v.Row(r).EditVLAN2->isHidden(), texts[r][2] == nullptr);
            if (texts[r][2] != nullptr) {
                EXPECT_EQ(Text(v.Row(r).EditVLAN2), texts[r][2]);
            }
        }
        EXPECT_TRUE(v.Row(3).BtnStack->isHidden());
        ui_test::Click(*v.CmdOK());
    });
    ui_test::Click(*port->CmdOK());
    EXPECT_EQ(AtTheModule(), Padded({{2, 0x9100, 0x8100}, {1, 0x9100, 0}, {1, 0x8100, 0}}));
}

} // namespace
