// The four no-frame setting dialogs, each opened from its setting button of
// the window over an emulated no-frame module and driven through its
// buttons with the select windows answered by the test: what they offer at
// each lane count, where the lane buttons stand, what reaches the module on
// OK and nothing on Cancel; and a grab of each.
#include "NoframeOverEmulator.h"

#include "noframe/engine/CalcNoframe.h"
#include "noframe/engine/MeasDataNoframe.h"
#include "noframe/engine/ParamsNoframe.h"
#include "noframe/ui/DlgCounterSetting.h"
#include "noframe/ui/DlgErrorAlarm.h"
#include "noframe/ui/DlgPortSetting.h"
#include "noframe/ui/DlgTestPattern.h"

#include "framework/ParamKinds.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

#include <set>
#include <string>
#include <vector>

namespace
{

using namespace moduletest;
using namespace noframe;
using framework::ui::TQvPanelButton;

// Positions of the setting buttons on the window.
enum TButtonIndex { kTestPatternButton, kErrorAlarmButton, kCounterButton, kPortButton };
// Positions of 304's items.
constexpr int k10Lanes = 0;
constexpr int k20Lanes = 1;

// Nothing is open when a test starts. Each test calls OpenAt itself, so a loop can close the
// window and open the next build in the same test.
class NoframeDialogs : public TNoframeWindow
{
  protected:
    NoframeDialogs() : TNoframeWindow({.OpenWindow = false, .EmulatedModule = true}) {}

    // The build with the lane selection at `lanes` (an index of 304).
    void OpenAt(const TBuild &build, int lanes = k10Lanes)
    {
        // The build is opened first because the lists looked up next are those of the open
        // channel. A build without lane selection ignores `lanes`, so kSulkor passes k10Lanes
        // below and still shows four lanes.
        Open(build);
        if (HasLaneSelect(build.Mode))
            List(ID_LANE_SELECT).SetSelectedIndex(lanes);
    }
    framework::TListParameter &List(std::uint16_t id)
    {
        // The id must name a list parameter of the open build. For a parameter of another kind the
        // cast to a reference throws std::bad_cast, which fails the test instead of going on with
        // a wrong object.
        return dynamic_cast<framework::TListParameter &>(*Params().FindFromID(id));
    }
    framework::TLaneNoParameter &LaneSet()
    {
        return dynamic_cast<framework::TLaneNoParameter &>(*Params().FindFromID(ID_ERROR_LANE));
    }
    // The lane buttons on the dialog, by their captions.
    static std::vector<std::string> LaneCaptions(const QWidget &dlg)
    {
        std::vector<std::string> captions;
        // findChildren walks the whole widget tree and returns hidden children too, so a stale
        // button that was merely hidden would still be counted. The blank after "Lane" is part of
        // the match and keeps out "All On" and its like.
        for (const TQvPanelButton *b : dlg.findChildren<TQvPanelButton *>())
            if (b->text().startsWith(QStringLiteral("Lane ")))
                captions.push_back(b->text().toStdString());
        return captions;
    }
};

// Reads the choice from the select window itself: the emulated popup records which entries were
// enabled, and the last of the six flags is the square wave's. It is true at 10 lanes and on
// kSulkor, and false at 20.
TEST_F(NoframeDialogs, SquareWaveIsOfferedUpToTenLanes)
{
    struct TCase {
        TBuild build;
        int lanes;
        bool squareWave;
    };
    for (const TCase &c : {TCase{kLisavet, k20Lanes, false}, TCase{kLisavet, k10Lanes, true},
                           TCase{kSulkor, k10Lanes, true}}) {
        SCOPED_TRACE(std::string(c.build.Title) + (c.lanes == k20Lanes ? " 20" : " 10"));
        Close();
        OpenAt(c.build, c.lanes);
        // Drops the answers and records of the previous case. Otherwise selectEnabled would grow
        // from case to case, and the check for exactly one entry would fail from the second one
        // on.
        Popups = TPopups();
        auto &dlg = OpenDialog<TForm_TestPattern>(kTestPatternButton);
        EXPECT_EQ(dlg.windowTitle().toStdString(), "Test Pattern");
        EXPECT_EQ(dlg.size(), QSize(397, 175));
        EXPECT_EQ(dlg.BtnTestPattern()->text().toStdString(), "PRBS7");
        dlg.BtnTestPattern()->Click(); // cancelled
        // An ASSERT, because the next line indexes the first entry.
        ASSERT_EQ(Popups.selectEnabled.size(), 1u);
        EXPECT_EQ(Popups.selectEnabled[0], (std::vector<bool>{true, true, true, true, true, c.squareWave}));
        dlg.CmdCancelClick();
    }
}

TEST_F(NoframeDialogs, TestPatternOkWritesThePatternAndTheInversion)
{
    OpenAt(kLisavet);
    auto &dlg = OpenDialog<TForm_TestPattern>(kTestPatternButton);
    Popups.select = {2}; // PRBS15
    dlg.BtnTestPattern()->Click();
    dlg.BtnInvertRx()->Click();
    EXPECT_TRUE(dlg.BtnInvertRx()->Checked());
    // Forgets whatever was sent up to here, so the journal read below holds the traffic of OK
    // alone.
    Current->journal.clear();
    dlg.CmdOKClick();
    // The pattern and both inversions travel in one message for group 10. The transmit inversion
    // was not touched and must arrive as 0, which shows that the two directions are kept apart.
    EXPECT_EQ(Sent(), std::vector<std::string>{"set 10"});
    EXPECT_EQ(ModuleValue(10, ID_TEST_PATTERN), 2);
    EXPECT_EQ(ModuleValue(10, ID_PRBS_INVERT_TX), 0);
    EXPECT_EQ(ModuleValue(10, ID_PRBS_INVERT_RX), 1);
}

TEST_F(NoframeDialogs, ErrorAlarmShowsALaneButtonPerLaneFiveARow)
{
    struct TCase {
        TBuild build;
        int lanes;
        int count;
        int height;
    };
    // BtnLane0 at (112, 112), 81 x 35, 16 apart; "All On" 16 below the last row.
    for (const TCase &c : {TCase{kSulkor, k10Lanes, 4, 214}, TCase{kLisavet, k10Lanes, 10, 265},
                           TCase{kLisavet, k20Lanes, 20, 367}}) {
        SCOPED_TRACE(c.count);
        Close();
        OpenAt(c.build, c.lanes);
        // Lane 0 is the lane selected by default, so it is switched off and lane 3 on to prove
        // that the dialog reads the parameter. Lane 3 is the highest lane that exists in all three
        // cases.
        LaneSet().SetLaneSelected(0, false);
        LaneSet().SetLaneSelected(3, true);
        auto &dlg = OpenDialog<TForm_ErrorAlarm>(kErrorAlarmButton);
        EXPECT_EQ(dlg.windowTitle().toStdString(), "Error/Alarm");
        ASSERT_EQ(dlg.LaneCount(), c.count);
        ASSERT_EQ(dlg.LaneButtons().size(), static_cast<std::size_t>(c.count));
        for (int i = 0; i < c.count; ++i) {
            SCOPED_TRACE(i);
            const TQvPanelButton *b = dlg.LaneButtons()[static_cast<std::size_t>(i)];
            // The steps are button plus gap: 81 + 16 = 97 across and 35 + 16 = 51 down. Lane 7 is
            // in column 2 of row 1, so it stands at x = 112 + 2 * 97 = 306 and y = 112 + 51 = 163.
            EXPECT_EQ(b->geometry(), QRect(112 + (i % 5) * 97, 112 + (i / 5) * 51, 81, 35));
            EXPECT_EQ(b->text().toStdString(), "Lane " + std::to_string(i));
            EXPECT_EQ(b->property("Tag").toInt(), i);
            EXPECT_EQ(b->Checked(), i == 3);
        }
        // Rounds up to whole rows: 4 lanes give 8 / 5 = 1, 10 give 14 / 5 = 2 and 20 give 24 / 5 =
        // 4. The expected heights follow as 163 + rows * 51, which is 214, 265 and 367.
        const int rows = (c.count + 4) / 5;
        EXPECT_EQ(dlg.BtnAllLanesOn()->geometry(), QRect(112, 112 + rows * 51, 92, 35));
        EXPECT_EQ(dlg.BtnAllLanesOff()->y(), 112 + rows * 51);
        EXPECT_EQ(dlg.size(), QSize(702, c.height));
        dlg.CmdCancelClick();
    }
}

// Runs the dialog twice, first cancelled and then applied. The buttons hold the edit until OK, so
// Cancel must leave the parameter, the module's value and the journal as they were.
TEST_F(NoframeDialogs, AllOnChangesNothingUntilOk)
{
    OpenAt(kLisavet, k10Lanes);
    const std::int64_t before = ModuleItem(ID_ERROR_LANE);
    auto &cancelled = OpenDialog<TForm_ErrorAlarm>(kErrorAlarmButton);
    Current->journal.clear();
    cancelled.BtnAllLanesOn()->Click();
    // The last of the ten buttons shows that All On reached the whole row set, so the unchanged
    // lanes checked after Cancel are not due to a click without effect.
    EXPECT_TRUE(cancelled.LaneButtons()[9]->Checked());
    cancelled.CmdCancelClick();
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(LaneSet().LaneSelected(i), i == 0) << i;
    EXPECT_EQ(ModuleItem(ID_ERROR_LANE), before);

    // The lanes beyond the ten in use keep their bits.
    LaneSet().SetLaneSelected(15, true);
    auto &applied = OpenDialog<TForm_ErrorAlarm>(kErrorAlarmButton);
    applied.BtnAllLanesOn()->Click();
    // The click toggles: All On has just checked lane 4, so this takes it out again.
    applied.LaneButtons()[4]->Click();
    applied.CmdOKClick();
    EXPECT_EQ(Sent(), std::vector<std::string>{"set 11"});
    // Lanes 0 to 9 give 0x3FF, without lane 4 (0x10) that is 0x3EF, and the untouched lane 15 adds
    // 0x8000, hence 0x83EF.
    EXPECT_EQ(ModuleValue(11, ID_ERROR_LANE), 0x83EF);
    applied.CmdCancelClick();
}

TEST_F(NoframeDialogs, ARefillWithFewerLanesLeavesNoButtonBehind)
{
    OpenAt(kLisavet, k20Lanes);
    auto &dlg = OpenDialog<TForm_ErrorAlarm>(kErrorAlarmButton);
    EXPECT_EQ(LaneCaptions(dlg).size(), 20u);
    List(ID_LANE_SELECT).SetSelectedIndex(k10Lanes);
    // Fills the dialog a second time while it is open, now with ten lanes, so the twenty buttons
    // of the first fill have to go.
    dlg.SetParameters(Params());
    const std::vector<std::string> captions = LaneCaptions(dlg);
    EXPECT_EQ(captions.size(), 10u);
    // The set removes equal captions. Ten buttons with a stale "Lane 3" beside a new one would
    // pass the count above but give fewer than ten here.
    EXPECT_EQ(std::set<std::string>(captions.begin(), captions.end()).size(), 10u);
    EXPECT_EQ(dlg.size(), QSize(702, 265));
    dlg.CmdCancelClick();
}

TEST_F(NoframeDialogs, PortWithoutLaneSelectionMovesTheModeButton)
{
    struct TCase {
        TBuild build;
        bool laneSelect;
        int modeLeft;
    };
    // "Lane Select" ends at 120, its button at 128; "Mode" ends at 64.
    for (const TCase &c :
         {TCase{kLisavet, true, 128}, TCase{kSulkor, false, 72}, TCase{kVantrell, false, 72}}) {
        SCOPED_TRACE(c.build.Title);
        Close();
        OpenAt(c.build);
        auto &dlg = OpenDialog<TForm_PortSetting>(kPortButton);
        EXPECT_EQ(dlg.windowTitle().toStdString(), "Port");
        EXPECT_EQ(dlg.size(), QSize(378, 166));
        // isHidden tells whether the widget itself was hidden, whereas isVisible would also be
        // false whenever the dialog is not on screen.
        EXPECT_EQ(dlg.BtnLaneSelect()->isHidden(), !c.laneSelect);
        EXPECT_EQ(dlg.LblLaneSelect()->isHidden(), !c.laneSelect);
        // The button stands 8 after the end of the label to its left: 120 + 8 = 128 beside "Lane
        // Select", or 64 + 8 = 72 beside "Mode" when the lane selection is gone.
        EXPECT_EQ(dlg.BtnMode()->x(), c.modeLeft);
        EXPECT_EQ(dlg.BtnMode()->text().toStdString(), "Normal");
        dlg.CmdCancelClick();
    }
}

TEST_F(NoframeDialogs, ALaneChangeSendsItsResetDependentsInTheSameApply)
{
    OpenAt(kLisavet, k10Lanes);
    // Every dependent starts away from its reset value, or the reset could not be seen. The square
    // wave is also a pattern that 20 lanes do not offer.
    List(ID_TEST_PATTERN).SelectValue(kSquareWave);
    LaneSet().SetLaneSelected(0, false);
    LaneSet().SetLaneSelected(7, true);
    List(ID_CHART_ITEM_LANE).SetSelectedIndex(7);
    auto &dlg = OpenDialog<TForm_PortSetting>(kPortButton);
    // The answers are used up in the order of the clicks, so the lane select button has to be
    // clicked before the mode button.
    Popups.select = {1, 1}; // 20 lanes, Loopback
    dlg.BtnLaneSelect()->Click();
    dlg.BtnMode()->Click();
    Current->journal.clear();
    dlg.CmdOKClick();
    // The order counts: the port's group goes first, then the pattern and the error lanes that
    // were reset because of it. The chart lane is reset too, but no message goes out for it.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"set 5", "set 10", "set 11"}));
    EXPECT_EQ(ModuleValue(5, ID_LANE_SELECT), kLaneSelect20);
    EXPECT_EQ(ModuleValue(5, ID_LOOPBACK_MODE), 1);
    EXPECT_EQ(ModuleValue(10, ID_TEST_PATTERN), 1); // PRBS7
    EXPECT_EQ(ModuleValue(11, ID_ERROR_LANE), 1);   // lane 0
    EXPECT_EQ(List(ID_CHART_ITEM_LANE).SelectedIndex(), 0);
    EXPECT_EQ(Channel().NoframeData().LaneCount(), 20);

    // The same selection again: only the port's group.
    auto &again = OpenDialog<TForm_PortSetting>(kPortButton);
    // Without a changed lane selection OK must not touch the pattern or the error lanes, so groups
    // 10 and 11 stay out of the journal.
    Current->journal.clear();
    again.CmdOKClick();
    EXPECT_EQ(Sent(), std::vector<std::string>{"set 5"});
}

TEST_F(NoframeDialogs, TheChartLaneButtonShowsForALaneCounterAndKeepsTheLaneByValue)
{
    OpenAt(kLisavet, k20Lanes);
    List(ID_CHART_ITEM_LANE).SetSelectedIndex(7);
    auto &dlg = OpenDialog<TForm_CounterSetting>(kCounterButton);
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Counter");
    EXPECT_EQ(dlg.size(), QSize(577, 165));
    EXPECT_EQ(dlg.BtnChartItem()->text().toStdString(), "None");
    EXPECT_TRUE(dlg.BtnChartLane()->isHidden());
    // Positions in the select window, one for each click on the chart item button. The first
    // brings up the lane button and the second hides it again.
    Popups.select = {2, 0}; // Bit Errors (Count), then None
    dlg.BtnChartItem()->Click();
    EXPECT_FALSE(dlg.BtnChartLane()->isHidden());
    EXPECT_EQ(dlg.BtnChartLane()->text().toStdString(), "Lane 7");
    dlg.BtnChartItem()->Click();
    EXPECT_TRUE(dlg.BtnChartLane()->isHidden());
    dlg.CmdCancelClick();

    // At 10 lanes the button offers ten; lane 7 stays chosen, by its value.
    List(ID_LANE_SELECT).SetSelectedIndex(k10Lanes);
    // The list was set directly, not through the Port dialog, so the lane count in use follows
    // only at this tick. The chart lane is not reset on this path and stays at 7.
    Channel().UpdateResults();
    List(ID_CHART_ITEM).SelectValue(ciBitErrCount);
    auto &refilled = OpenDialog<TForm_CounterSetting>(kCounterButton);
    ASSERT_NE(refilled.LaneNoParam(), nullptr);
    // The dialog chooses from a list of its own, cut to the lanes in use. The channel's parameter
    // keeps all 20 entries after OK, as checked below, so the choice has to be carried over by
    // value.
    EXPECT_EQ(refilled.LaneNoParam()->ListCount(), 10);
    EXPECT_EQ(refilled.BtnChartLane()->text().toStdString(), "Lane 7");
    EXPECT_FALSE(refilled.BtnChartLane()->isHidden());
    Popups.select = {4};
    refilled.BtnChartLane()->Click();
    // The last record is the one of this click, since the two chart item selections above left
    // theirs in the same vector.
    EXPECT_EQ(Popups.selectEnabled.back().size(), 10u);
    refilled.CmdOKClick();
    EXPECT_EQ(List(ID_CHART_ITEM_LANE).SelectedValue(), 4);
    EXPECT_EQ(List(ID_CHART_ITEM_LANE).ListCount(), 20);
    EXPECT_EQ(List(ID_CHART_ITEM).SelectedValue(), ciBitErrCount);

    // A lane beyond the ten in use falls back to the first.
    List(ID_CHART_ITEM_LANE).SetSelectedIndex(15);
    // Lane 15 is still valid in the 20-entry parameter but missing from the dialog's ten, so there
    // is no value to match and position 0 is shown.
    auto &fallback = OpenDialog<TForm_CounterSetting>(kCounterButton);
    EXPECT_EQ(fallback.BtnChartLane()->text().toStdString(), "Lane 0");
    fallback.CmdCancelClick();
}

TEST_F(NoframeDialogs, FortyGigCountersHaveFourLanes)
{
    OpenAt(kSulkor);
    List(ID_CHART_ITEM).SelectValue(ciPatSyncLoss);
    auto &dlg = OpenDialog<TForm_CounterSetting>(kCounterButton);
    EXPECT_FALSE(dlg.BtnChartLane()->isHidden());
    EXPECT_EQ(dlg.LaneNoParam()->ListCount(), 4);
    dlg.CmdCancelClick();
}

TEST_F(NoframeDialogs, EveryDialogDrawsAtItsSize)
{
    OpenAt(kLisavet, k20Lanes);
    struct TCase {
        int button;
        const char *name;
        QSize size;
    };
    for (const TCase &c :
         {TCase{kTestPatternButton, "test_pattern", {397, 175}},
          TCase{kErrorAlarmButton, "error_alarm", {702, 367}}, TCase{kCounterButton, "counter", {577, 165}},
          TCase{kPortButton, "port", {378, 166}}}) {
        SCOPED_TRACE(c.name);
        Form().SettingButtonClick(c.button);
        // The base type is enough, because the four dialogs of the table differ in class and only
        // drawing and Cancel are needed here.
        auto *dlg = dynamic_cast<framework::TForm_DialogBase *>(Form().GetActiveDialog());
        ASSERT_NE(dlg, nullptr);
        dlg->show();
        // Lets the pending show and paint events run before the grab is taken.
        QApplication::processEvents();
        const QImage shot = dlg->grab().toImage();
        // The grab is measured in device pixels, so this equals the dialog's size at a device
        // pixel ratio of 1.
        EXPECT_EQ(shot.size(), c.size);
        std::set<QRgb> colours;
        // Every third pixel in both directions is enough to tell a drawn dialog from a blank one,
        // which would not give more than three colours.
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 3)
                colours.insert(shot.pixel(x, y));
        EXPECT_GT(colours.size(), 3u);
        const std::filesystem::path out =
            std::filesystem::current_path() / (std::string("noframe_dialog_") + c.name + ".png");
        EXPECT_TRUE(shot.save(QString::fromStdString(out.string())));
        dlg->CmdCancelClick();
    }
}

} // namespace
