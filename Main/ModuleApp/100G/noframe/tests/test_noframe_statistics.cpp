// The "Statistics" sheet of the no-frame window over an emulated no-frame
// module whose counts the test scripts: the lane rows and the columns that
// follow the lane selection, the data-type button merging each counter
// pair, the totals (the rate of the summed counts), the tab LED and a grab
// of each build's window on the sheet.
#include "NoframeOverEmulator.h"

#include "noframe/engine/CalcNoframe.h"
#include "noframe/engine/MeasDataNoframe.h"
#include "noframe/engine/ParamsNoframe.h"
#include "noframe/ui/FrmResultAll.h"

#include "framework/MeasControl.h"
#include "framework/ParamKinds.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTabWidget>

#include <string>
#include <vector>

namespace
{

using namespace moduletest;
using namespace noframe;
using emulator::NoframeCounter;
using emulator::NoframeScenario;
using framework::TResultGrid;
using TSheet = TFrame_ResultAll;

// Indexes into the items of ID_LANE_SELECT, not lane counts.
constexpr int k10Lanes = 0;
constexpr int k20Lanes = 1;

// The window is not opened by the fixture, so that each test can choose the build, the lanes and
// the counts through OpenAt before start-up finishes.
class NoframeStatistics : public TNoframeWindow
{
  protected:
    NoframeStatistics() : TNoframeWindow({.OpenWindow = false, .EmulatedModule = true}) {}

    // The order matters: the counts and the lane selection are in place before OnStartupFinished,
    // after which the counter runs. For a build without a lane selection the lanes argument is
    // ignored.
    void OpenAt(const TBuild &build, int lanes, const NoframeScenario &scenario)
    {
        Open(build);
        Source().setScenario(scenario);
        if (HasLaneSelect(build.Mode))
            dynamic_cast<framework::TListParameter &>(*Params().FindFromID(ID_LANE_SELECT))
                .SetSelectedIndex(lanes);
        Channel().OnStartupFinished();
    }
    TSheet &Sheet() { return dynamic_cast<TSheet &>(*Form().GetResultSheet(0)); }
    // Two ticks: the first lays out the lane count, the second shows the data in it.
    void Tick()
    {
        // A single update after a change of lane count would leave the new rows without their
        // counts.
        Channel().UpdateResults();
        Channel().UpdateResults();
    }
    // Column first, then row, as in the grid's own Cells.
    std::string Text(int col, int row) { return Sheet().GridLanes->Cells(col, row).toStdString(); }

    // Lane 0 and 1 counted, the others clean; no pattern-sync loss.
    static NoframeScenario TwoLanes()
    {
        // The first index of at() is 0 for current and 1 for accumulated counts, the last is the
        // lane. The two sets are scripted separately, so the accumulated 10 is not derived from
        // the current 5.
        NoframeScenario s;
        s.at(0, NoframeCounter::PatSyncLoss, 0).value = 12'345'678; // 100 ns units
        s.at(0, NoframeCounter::BitErrors, 0).value = 5;
        s.at(0, NoframeCounter::Clock, 0).value = 1'000'000;
        s.at(1, NoframeCounter::BitErrors, 0).value = 10;
        s.at(1, NoframeCounter::Clock, 0).value = 1'000'000'000;
        // Lane 1 has many clock bits and no errors. It weighs on the total rate, which is how the
        // totals test tells a ratio of sums from a mean of rates.
        s.at(1, NoframeCounter::Clock, 1).value = 9'000'000'000;
        return s;
    }
};

TEST_F(NoframeStatistics, TheLanesAndColumnsFollowTheLaneSelection)
{
    // The field perLane says where frequency and CDR unlock appear: in columns of the lane grid,
    // or in the grids for the whole port.
    struct TCase {
        TBuild build;
        int lanes;
        int rows;
        bool perLane;
    };
    // Only the 20-lane selection uses the port layout. Sulkor has no lane selection, so its
    // k10Lanes has no effect and it shows 4 rows.
    for (const TCase &c : {TCase{kLisavet, k20Lanes, 20, false}, TCase{kLisavet, k10Lanes, 10, true},
                           TCase{kSulkor, k10Lanes, 4, true}}) {
        SCOPED_TRACE(std::string(c.build.Title) + " " + std::to_string(c.rows));
        // Each pass needs a window of its own, so the one from the pass before is closed first.
        Close();
        OpenAt(c.build, c.lanes, TwoLanes());
        Tick();
        TSheet &sheet = Sheet();
        ASSERT_EQ(sheet.GridLanes->RowCount(), TSheet::kFirstLaneRow + c.rows);
        EXPECT_EQ(Text(0, TSheet::kFirstLaneRow + c.rows - 1), std::to_string(c.rows - 1));
        // These columns and the separate frequency grid exclude each other: when one is hidden the
        // other must be shown.
        for (int col : {TSheet::kColFrequency, TSheet::kColFrequencyDiff, TSheet::kColCdrUnlock})
            EXPECT_EQ(sheet.GridLanes->isColumnHidden(col), !c.perLane) << col;
        EXPECT_EQ(sheet.GridFrequency->isHidden(), c.perLane);
        EXPECT_EQ(sheet.LblFrequency->isHidden(), c.perLane);
        EXPECT_EQ(sheet.GridFrequency->Cells(0, 0).toStdString(), "Rx Frequency (Hz)");
        EXPECT_EQ(sheet.GridFrequency->Cells(0, 1).toStdString(), "Rx Frequency Difference (ppm)");
        std::vector<std::string> clock;
        for (int r = 0; r < sheet.GridClockStatus->RowCount(); ++r)
            clock.push_back(sheet.GridClockStatus->Cells(0, r).toStdString());
        // In the per-lane layout the CDR row leaves this grid, since each lane then has its own
        // LED in kColCdrUnlock.
        EXPECT_EQ(clock, c.perLane ? std::vector<std::string>{"Clock Source Loss"}
                                   : (std::vector<std::string>{"Clock Source Loss", "CDR Unlock"}));
        // The counts of lane 0, current and accumulated side by side.
        const int lane0 = TSheet::kFirstLaneRow;
        // 12,345,678 units of 100 ns are 1.2345678 s, rounded to six decimals.
        EXPECT_EQ(Text(TSheet::kColPatSyncLoss, lane0), "1.234568");
        EXPECT_EQ(Text(TSheet::kColBitErrCount, lane0), "5");
        // Each counter takes two neighbouring columns, current at the constant and accumulated one
        // to its right.
        EXPECT_EQ(Text(TSheet::kColBitErrCount + 1, lane0), "10");
        EXPECT_EQ(Text(TSheet::kColBitErrCount + 1, lane0 + 1), "0");
    }
}

TEST_F(NoframeStatistics, TheClockOfThePortOrOfEachLane)
{
    struct TCase {
        TBuild build;
        int lanes;
        bool perLane;
    };
    // The 25 is in tenths of a ppm and shows as 2.5. The mask 0x4 has only bit 2 set, so lane 2
    // alone is unlocked.
    const TNoframeClock clock{100'000'000, 25, false, true, 0x4};
    for (const TCase &c : {TCase{kLisavet, k20Lanes, false}, TCase{kLisavet, k10Lanes, true}}) {
        SCOPED_TRACE(c.perLane ? "per lane" : "port");
        Close();
        OpenAt(c.build, c.lanes, NoframeScenario{}); // no counts: only the clock raises the tab
        Source().SetClock(clock);
        Tick();
        TSheet &sheet = Sheet();
        EXPECT_EQ(sheet.GridClockStatus->CellImage(1, 0), framework::kLedNormal);
        // Lane 2 is the one in the mask. Its frequency and difference are also expected to stand
        // apart from the port's, 100000002 against 100000000 and 2.7 against 2.5, which shows that
        // the row has figures of its own.
        const int lane2 = TSheet::kFirstLaneRow + 2;
        if (!c.perLane) {
            EXPECT_EQ(sheet.GridFrequency->Cells(1, 0).toStdString(), "100000000");
            EXPECT_EQ(sheet.GridFrequency->Cells(1, 1).toStdString(), "2.5");
            EXPECT_EQ(sheet.GridClockStatus->CellImage(1, 1), framework::kLedError);
        } else {
            EXPECT_EQ(Text(TSheet::kColFrequency, lane2), "100000002");
            EXPECT_EQ(Text(TSheet::kColFrequencyDiff, lane2), "2.7");
            EXPECT_EQ(sheet.GridLanes->CellImage(TSheet::kColCdrUnlock, lane2), framework::kLedError);
            // The neighbouring lane 3 stays normal, so the mask is read bit by bit and not as a
            // single flag.
            EXPECT_EQ(sheet.GridLanes->CellImage(TSheet::kColCdrUnlock, lane2 + 1), framework::kLedNormal);
        }
        // A CDR unlock is an alarm: the tab shows it.
        EXPECT_EQ(sheet.TabLed(), framework::kLedError);
    }
}

TEST_F(NoframeStatistics, TheDataTypeButtonMergesEachPair)
{
    OpenAt(kLisavet, k20Lanes, TwoLanes());
    Tick();
    TSheet &sheet = Sheet();
    const int lane0 = TSheet::kFirstLaneRow;
    struct TCase {
        const char *name;
        QSize span;
        std::string count;
        std::string header;
    };
    // The order is that of the button: the sheet starts with both columns, and each click moves on
    // to the next row here, the third returning to the start.
    const TCase cases[] = {{"Current", {2, 1}, "5", "Current"},
                           {"Accumulated", {2, 1}, "10", "Accumulated"},
                           {"Both", {1, 1}, "5", "Current"}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        sheet.CounterDisplayButton->Click();
        // One update is enough, as the lane count has not changed since Tick.
        Channel().UpdateResults();
        // Lane 5 has no scripted counts, so the merge is seen to cover rows without errors too. A
        // span of {2, 1} is two columns wide and one row high.
        for (int col : {TSheet::kColPatSyncLoss, TSheet::kColBitErrCount, TSheet::kColBitErrRate})
            EXPECT_EQ(sheet.GridLanes->CellSpan(col, lane0 + 5), c.span) << col;
        // The merged cell begins at the pair's first column, so in the "Accumulated" case that
        // column shows 10 instead of the current 5.
        EXPECT_EQ(Text(TSheet::kColBitErrCount, lane0), c.count);
        EXPECT_EQ(Text(TSheet::kColBitErrCount, 2), c.header);
    }
}

TEST_F(NoframeStatistics, TheTotalRateIsTheRatioOfTheSummedCounts)
{
    OpenAt(kLisavet, k20Lanes, TwoLanes());
    Tick();
    TSheet &sheet = Sheet();
    const int lane0 = TSheet::kFirstLaneRow;
    // Lane 0: 10 in 1e9 bits; lane 1: none in 9e9. The mean of the lane
    // rates would be 5.00E-9; the sums give 10 in 1e10.
    EXPECT_EQ(Text(TSheet::kColBitErrRate + 1, lane0), "1.00E-8");
    EXPECT_EQ(Text(TSheet::kColBitErrRate + 1, lane0 + 1), "0.00E-9");
    // The first label holds the summed count and the second the rate: 10 errors over 1e9 + 9e9
    // bits.
    EXPECT_EQ(sheet.LblTotal_Ber[0]->text().toStdString(), "10");
    EXPECT_EQ(sheet.LblTotal_Ber[1]->text().toStdString(), "1.00E-9");
}

TEST_F(NoframeStatistics, CurrentErrorsRaiseTheTabLedOnlyWhileCounting)
{
    NoframeScenario s;
    // Only current counts are scripted, so the LED can't be lit by accumulated ones.
    s.at(0, NoframeCounter::BitErrors, 3).value = 2;
    s.at(0, NoframeCounter::Clock, 3).value = 1'000'000;
    OpenAt(kLisavet, k20Lanes, s);
    // The counter runs from the start-up on.
    Tick();
    ASSERT_TRUE(Channel().MeasControl().IsStarted(framework::mfCounter));
    EXPECT_EQ(Sheet().TabLed(), framework::kLedError);
    // Stopped: the module holds no new counts (valid word 0), the last ones stay on screen.
    ASSERT_TRUE(Channel().ExecuteFunction(framework::mfCounter, framework::moStop, false, nullptr));
    s.valid = {0, 0};
    Source().setScenario(s);
    Channel().UpdateResults();
    EXPECT_FALSE(Channel().MeasControl().IsStarted(framework::mfCounter));
    // The LED goes out although the count of 2 is still displayed: it follows the running counter,
    // not the text in the cells.
    EXPECT_EQ(Sheet().TabLed(), framework::kLedNormal);
    EXPECT_EQ(Text(TSheet::kColBitErrCount, TSheet::kFirstLaneRow + 3), "2");
    ASSERT_TRUE(Channel().ExecuteFunction(framework::mfCounter, framework::moStart, false, nullptr));
    // Counting again with valid data must light the LED anew, so the stop leaves nothing behind
    // that keeps it dark.
    s.valid = {1, 1};
    Source().setScenario(s);
    Channel().UpdateResults();
    EXPECT_TRUE(Channel().MeasControl().IsStarted(framework::mfCounter));
    EXPECT_EQ(Sheet().TabLed(), framework::kLedError);
}

TEST_F(NoframeStatistics, ARemoteLaneChangeTurnsTheSheetAtTheNextTick)
{
    OpenAt(kLisavet, k10Lanes, TwoLanes());
    Tick();
    ASSERT_EQ(Sheet().GridLanes->RowCount(), TSheet::kFirstLaneRow + 10);
    ASSERT_EQ(Remote(":SOUR:MAPP OTU4_N20"), 0);
    // The command has succeeded but the grid still has ten lanes, because the sheet is laid out in
    // UpdateResults and not by the remote handler.
    EXPECT_EQ(Sheet().GridLanes->RowCount(), TSheet::kFirstLaneRow + 10);
    Channel().UpdateResults();
    EXPECT_EQ(Sheet().GridLanes->RowCount(), TSheet::kFirstLaneRow + 20);
    // Going to 20 lanes changes the columns in the same update as the rows.
    EXPECT_TRUE(Sheet().GridLanes->isColumnHidden(TSheet::kColCdrUnlock));
    // The rows made anew carry their lane numbers and, a tick later, their counts.
    Channel().UpdateResults();
    EXPECT_EQ(Text(0, TSheet::kFirstLaneRow + 19), "19");
    EXPECT_EQ(Text(TSheet::kColBitErrCount + 1, TSheet::kFirstLaneRow + 19), "0");
    // New rows must take the display mode in force, here both columns, so their pairs are not
    // merged.
    EXPECT_EQ(Sheet().GridLanes->CellSpan(TSheet::kColBitErrCount, TSheet::kFirstLaneRow + 19), QSize(1, 1));
}

TEST_F(NoframeStatistics, EachBuildsWindowDrawsTheSheet)
{
    for (const TBuild &build : {kLisavet, kOmbrique, kVantrell, kSulkor}) {
        SCOPED_TRACE(build.Title);
        Close();
        // Vantrell and Sulkor have no lane selection and draw four lanes whatever is passed here.
        OpenAt(build, k20Lanes, TwoLanes());
        Tick();
        QWidget *window = Form().Widget();
        window->show();
        // Lets Qt deliver the pending show and layout events before the window is grabbed.
        QApplication::processEvents();
        EXPECT_EQ(window->findChild<QTabWidget *>()->currentIndex(), 0);
        const QImage shot = window->grab().toImage();
        // The image is measured in device pixels and the window in logical ones, so the two agree
        // at a device pixel ratio of 1.
        EXPECT_EQ(shot.size(), window->size());
        EXPECT_GE(shot.width(), Sheet().width());
        // A blank or nearly blank window would have very few colours.
        EXPECT_GT(ui_test::CountColours(shot), 3);
        // The extension differs from build to build, so no picture overwrites another.
        const std::string name = std::string("noframe_statistics_") + build.Extension + ".png";
        EXPECT_TRUE(ui_test::SaveScreenshot(shot, ORVELIN_BUILD_TEST_DIR, name.c_str()));
    }
}

} // namespace
