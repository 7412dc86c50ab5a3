// The error/alarm insertion dialog and its type picker: the duration, bit
// layout and category layout rules as tables, then the dialog on the
// offscreen platform over the shared module stand-ins with the emulated OTN
// module: the type caption and timings, rates, sub-row and lanes, what OK
// sends, and a screenshot of the picker.
#include "ModuleWindowFixture.h"
#include "OtnWindowFixture.h"

#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "otn/app/OtnParams.h"
#include "otn/engine/CalcOTN.h"
#include "otn/ui/DlgErrorAlarm.h"
#include "otn/ui/DlgErrorAlarmTypeSel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{

using moduletest::Current;
using namespace otn;
using namespace otnwindow;
using Lines = std::vector<std::string>;

// --- rules without a window ---------------------------------------------------------

TEST(ErrorAlarmRules, BitCellsOfTheLinearAndJcLayouts)
{
    struct Case {
        int count;
        int bit;
        TBitCell cell;
    };
    const Case linear[] = {
        {16, 15, {true, 0, 0, 15}}, {16, 8, {true, 7, 0, 8}}, {16, 7, {true, 0, 1, 7}},
        {16, 0, {true, 7, 1, 0}},   {8, 7, {true, 0, 0, 7}},  {8, 0, {true, 7, 0, 0}},
        {5, 4, {true, 0, 0, 4}},    {5, 0, {true, 4, 0, 0}},  {5, 5, {false, 0, 0, 5}},
    };
    for (const Case &c : linear)
        EXPECT_EQ(LinearBitCell(c.count, c.bit), c.cell) << c.count << " " << c.bit;

    // JC1 and JC2: the JC1 bits (8-15) on top, caption k for bit k of a byte.
    EXPECT_EQ(JcBitCell(true, true, true, 15), (TBitCell{true, 0, 0, 7}));
    EXPECT_EQ(JcBitCell(true, true, true, 8), (TBitCell{true, 7, 0, 0}));
    EXPECT_EQ(JcBitCell(true, true, true, 3), (TBitCell{true, 4, 1, 3}));
    // JC1 alone: its bits stand in the top row, JC2's are hidden.
    EXPECT_EQ(JcBitCell(true, true, false, 9), (TBitCell{true, 6, 0, 1}));
    EXPECT_FALSE(JcBitCell(true, true, false, 1).Shown);
    // JC2 alone: bits 0-7 on top.
    EXPECT_EQ(JcBitCell(false, true, false, 2), (TBitCell{true, 5, 0, 2}));
    EXPECT_FALSE(JcBitCell(false, true, false, 10).Shown);
}

// --- the dialog over the emulated module -------------------------------------------

class ErrorAlarmDialogs : public moduletest::TModuleWindowOf<TOtnApp>
{
  protected:
    ErrorAlarmDialogs() : TModuleWindowOf({.OpenWindow = false, .EmulatedModule = true}) {}

    TForm_ErrorAlarm &OpenDialog(const moduletest::TBuild &build)
    {
        Open(build);
        return Reopen();
    }
    TForm_ErrorAlarm &Reopen()
    {
        auto *dialog = OpenSettingDialog<TForm_ErrorAlarm>(Form(), kButtonErrorAlarm);
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }
    void Select(std::uint16_t id, int value)
    {
        static_cast<framework::TListParameter *>(Params().FindFromID(id))->SelectValue(value);
    }
    static std::string Text(QWidget *w) { return WidgetText(w); }
    static bool Shown(TForm_ErrorAlarm &d, const char *name) { return d.Control(name)->isVisibleTo(&d); }
    // The enabled items of a list parameter, by text.
    Lines EnabledItems(std::uint16_t id)
    {
        const auto *list = static_cast<const framework::TListParameter *>(Params().FindFromID(id));
        Lines items;
        for (int i = 0; i < list->ListCount(); ++i)
            if (list->ItemEnabled(i))
                items.push_back(list->ListItem(i));
        return items;
    }
    // Chooses a type in the picker by its button's tag in a frame.
    void PickType(TForm_ErrorAlarm &dialog, int frame, int value)
    {
        OnModal<TForm_ErrorAlarmTypeSel>([frame, value](TForm_ErrorAlarmTypeSel &picker) {
            picker.BtnModeClick(frame);
            for (auto *b : picker.Frame(frame).Buttons())
                if (b->Id == value) {
                    b->Click();
                    return;
                }
            ADD_FAILURE() << "no button " << value;
            picker.CmdCancelClick();
        });
        dialog.BtnTypeClick();
    }
};

TEST_F(ErrorAlarmDialogs, DurationsOfOtuAndLaneAlarms)
{
    struct Case {
        const moduletest::TBuild *build;
        int alarm;
        const char *text;
    };
    // 1000 frames: an OTU4 alarm, an LLD alarm (20 lanes), an OTU3 LLD alarm (4 lanes).
    const Case cases[] = {
        {&kQuillan, 4, "(1,168 us)"}, {&kQuillan, 1, "(23,354 us)"}, {&kWistrel, 1, "(12,140 us)"}};
    for (const Case &c : cases) {
        Open(*c.build);
        Select(ID_ERROR_ALARM_TYPE, 0);
        Select(ID_ALARM_TYPE, c.alarm);
        Select(ID_ALARM_TIMING, 1);
        Params().SetIntValue(ID_TIMING_ALT_ERROR, 1000);
        TForm_ErrorAlarm &d = Reopen();
        EXPECT_EQ(d.Control<QStackedWidget>("TimingPages")->currentWidget(), d.Control("PageAlternate"));
        EXPECT_TRUE(Shown(d, "TxtAltErrUs"));
        EXPECT_EQ(Text(d.Control("TxtAltErrUs")), c.text) << c.alarm;
        EXPECT_EQ(Text(d.Control("LblErrAltErr")), "Alternate Alarm");
        EXPECT_EQ(Text(d.Control("LblErrAltErrUnit")), "frame");
        d.CmdCancelClick();
        QApplication::processEvents();
    }
}

TEST_F(ErrorAlarmDialogs, TypeCaptionAndTimings)
{
    TForm_ErrorAlarm &d = OpenDialog(kFennick);
    // An OTU alarm: caption by layer, every alarm timing offered.
    PickType(d, 0, 4);
    EXPECT_EQ(d.CurrentMode(), 0);
    EXPECT_EQ(Text(d.Control("BtnType")), "Alarm OTU4 - OOF/LOF");
    EXPECT_TRUE(Shown(d, "BtnAlarmTiming"));
    EXPECT_FALSE(Shown(d, "BtnErrTiming"));
    EXPECT_FALSE(Shown(d, "TxtTiming"));
    EXPECT_EQ(EnabledItems(ID_ALARM_TIMING), (Lines{"All", "Alternate", "Burst"}));
    // One timing: the text stands for the button.
    PickType(d, 0, 100);
    EXPECT_EQ(Text(d.Control("BtnType")), "Alarm Ethernet - High BER");
    EXPECT_FALSE(Shown(d, "BtnAlarmTiming"));
    EXPECT_TRUE(Shown(d, "TxtTiming"));
    EXPECT_EQ(Text(d.Control("TxtTiming")), "All");
    EXPECT_TRUE(Shown(d, "LblTiming"));
    // Off: no timing at all.
    OnModal<TForm_ErrorAlarmTypeSel>([](TForm_ErrorAlarmTypeSel &picker) { picker.BtnOffClick(); });
    d.BtnTypeClick();
    EXPECT_EQ(d.CurrentMode(), 0);
    EXPECT_EQ(d.CurrentAlarmType(), 0);
    EXPECT_EQ(d.CurrentErrorType(), 0);
    EXPECT_EQ(Text(d.Control("BtnType")), "Off");
    for (const char *name : {"LblTiming", "BtnAlarmTiming", "TxtTiming", "TimingPages"})
        EXPECT_FALSE(Shown(d, name)) << name;
    // An error with an "&": doubled in the caption.
    PickType(d, 1, 29);
    EXPECT_EQ(Text(d.Control("BtnType")), "Error GMP - Invalid JC1&&JC2");
    // Esc in the picker cancels: nothing changes.
    OnModal<TForm_ErrorAlarmTypeSel>([](TForm_ErrorAlarmTypeSel &picker) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&picker, &esc);
    });
    d.BtnTypeClick();
    EXPECT_EQ(d.CurrentMode(), 1);
    EXPECT_EQ(d.CurrentErrorType(), 29);
}

TEST_F(ErrorAlarmDialogs, RatesOfferedByError)
{
    struct Case {
        int error;
        const char *first;
        std::size_t count;
    };
    const Case cases[] = {{5, "1.0E-2", 8}, {3, "1.0E-4", 6}, {1, "1.0E-5", 5}, {2, "1.0E-5", 5}};
    TForm_ErrorAlarm &d = OpenDialog(kQuillan);
    for (const Case &c : cases) {
        PickType(d, 1, c.error);
        const Lines items = EnabledItems(ID_ERROR_RATE);
        ASSERT_EQ(items.size(), c.count) << c.error;
        EXPECT_EQ(items.front(), c.first);
        EXPECT_EQ(items.back(), "1.0E-9");
    }
}

TEST_F(ErrorAlarmDialogs, SubRowLanesAndOkSendsGroup8)
{
    Open(kQuillan);
    Select(ID_ERROR_ALARM_TYPE, 1);
    Select(ID_ERROR_TYPE, 6);
    Select(ID_ERROR_TIMING, 0);
    Params().SetIntValue(ID_SUB_ROW, 0b1010);
    TForm_ErrorAlarm &d = Reopen();
    EXPECT_EQ(d.LaneCount(), 20);
    EXPECT_EQ(d.LaneButtons().size(), 20u);
    EXPECT_EQ(d.Control<QStackedWidget>("TimingPages")->currentWidget(), d.Control("PageSubrow"));
    // A stored 0b1010 shows its lowest sub-row.
    EXPECT_EQ(Text(d.Control("EditSubrow")), "2");
    // Correctable errors sit on the OTU layer: no lanes.
    EXPECT_FALSE(Shown(d, "GrpLaneNo"));
    d.Control<QLineEdit>("EditSubrow")->setText("16");
    auto *link = d.ParamLinks().FindFromID(ID_SUB_ROW);
    ASSERT_NE(link, nullptr);
    link->FetchValue();
    Current->journal.clear();
    d.CmdOKClick();
    EXPECT_EQ(Sent(), (Lines{"set 8"}));
    EXPECT_EQ(Params().GetIntValue(ID_SUB_ROW, -1), 0x8000);
    EXPECT_EQ(ModuleBytes(ID_SUB_ROW), PacketBytes(*Params().FindFromID(ID_SUB_ROW)));

    // Lane-level errors show the lanes; the lane bits are stored.
    TForm_ErrorAlarm &again = Reopen();
    PickType(again, 1, 4);
    EXPECT_TRUE(Shown(again, "GrpLaneNo"));
    again.BtnAllLanesClick(0);
    again.LaneButtons()[3]->SetChecked(true);
    again.CmdOKClick();
    const auto *lanes = static_cast<const framework::TLaneNoParameter *>(Params().FindFromID(ID_ERROR_LANE));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(lanes->LaneSelected(i), i == 3) << i;
    EXPECT_EQ(Params().GetIntValue(ID_ERROR_TYPE, -1), 4);
    EXPECT_EQ(Params().GetIntValue(ID_ERROR_ALARM_TYPE, -1), 1);
}

TEST_F(ErrorAlarmDialogs, FourLanesInTheOtu3Build)
{
    TForm_ErrorAlarm &d = OpenDialog(kWistrel);
    EXPECT_EQ(d.LaneCount(), 4);
    EXPECT_EQ(d.LaneButtons().size(), 4u);
    EXPECT_EQ(Text(d.LaneButtons()[3]), "Lane 3");
}

TEST_F(ErrorAlarmDialogs, BitPositionsOfAJcErrorAreStored)
{
    TForm_ErrorAlarm &d = OpenDialog(kDrabwell);
    PickType(d, 1, 27);
    auto *timing = dynamic_cast<framework::ui::TParamLink_List *>(d.ParamLinks().FindFromID(ID_ERROR_TIMING));
    ASSERT_NE(timing, nullptr);
    EXPECT_EQ(timing->CurrentValue(), 0);
    EXPECT_EQ(d.Control<QStackedWidget>("TimingPages")->currentWidget(), d.Control("PageBitpos"));
    EXPECT_EQ(Text(d.Control("LblBitPosH")), "Invalid JC1 Error Bits");
    EXPECT_TRUE(d.BitPosButton(9)->isVisibleTo(&d));
    EXPECT_FALSE(d.BitPosButton(1)->isVisibleTo(&d));
    EXPECT_EQ(Text(d.BitPosButton(9)), "1");
    d.BtnAllBitsClick(0);
    d.BitPosButton(9)->SetChecked(true);
    d.CmdOKClick();
    EXPECT_EQ(Params().GetIntValue(ID_ERROR_POSITION, -1), 0x0200);
}

TEST_F(ErrorAlarmDialogs, PickerLayoutAndScreenshot)
{
    // The frame's rule: 3 items, then 8 at 8 a row.
    TFrame_CategorySelection frame(nullptr);
    frame.SetButtonsPerRow(8);
    frame.AddCategory("A");
    for (int i = 0; i < 3; ++i)
        frame.AddButton("x", i);
    frame.AddCategory("B");
    for (int i = 0; i < 8; ++i)
        frame.AddButton("y", 10 + i);
    frame.EndUpdate();
    const auto &b = frame.Buttons();
    ASSERT_EQ(b.size(), 11u);
    EXPECT_EQ(b[0]->y(), 16);
    EXPECT_EQ(b[2]->y(), 16);
    EXPECT_EQ(frame.Headings()[1]->y(), 76);
    EXPECT_EQ(b[3]->y(), 76);
    EXPECT_EQ(b[10]->y(), 76);
    EXPECT_EQ(b[10]->x() - b[3]->x(), 7 * (b[3]->width() + 10));
    EXPECT_EQ(frame.height(), 126);
    frame.SetSelectedValue(12);
    EXPECT_EQ(frame.GetActiveButton(), b[5]);
    frame.SetSelectedValue(99);
    EXPECT_EQ(frame.GetActiveButton(), nullptr);

    TForm_ErrorAlarm &d = OpenDialog(kDrabwell);
    OnModal<TForm_ErrorAlarmTypeSel>([](TForm_ErrorAlarmTypeSel &picker) {
        EXPECT_EQ(picker.windowTitle().toStdString(), "Error/Alarm Type");
        EXPECT_EQ(picker.Frame(0).ButtonsPerRow(), 8);
        EXPECT_EQ(picker.Frame(1).ButtonsPerRow(), 5);
        // Headings by layer: the LO layers of this build too.
        Lines headings;
        for (QLabel *l : picker.Frame(1).Headings())
            headings.push_back(l->text().toStdString());
        EXPECT_EQ(headings, (Lines{"LLD", "OTU4", "ODU4", "ODU0", "GMP", "GMP (L)", "GFP-T", "Ethernet"}));
        EXPECT_EQ(picker.size(), QSize(1050, 653));
        SaveScreenshot(picker, "error_alarm_type_Drabwell.png");
        picker.CmdCancelClick();
    });
    d.BtnTypeClick();
}

} // namespace
