// The distribution sheet over decoded counter blocks: range captions by the
// oversize length and the gap setting, the four value columns of both
// tables, the receive-side bars and their axis, one display type for both
// tables with the chart titles, and the painted bars.
#include "ui/ResultDistribution.h"

#include "SheetFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHorizontalStackedBarSeries>
#include <QTest>
#include <QValueAxis>

#include <memory>

using namespace framework;
using namespace ethernet;
using namespace ethernet::ui;
using namespace sheettest;

namespace
{

// A test installs counter blocks through FeedAll() or a TCounterBlocks of its own, then calls
// Tick() to run the channel against the sheet, and only then reads cells, bars and captions. Each
// test gets a new sheet, so a display type chosen in one does not carry over to the next.
class ResultDistribution : public ::testing::Test
{
  protected:
    // Blocks is shared between tests, so it is emptied before the sheet exists and again in
    // TearDown(). The condition is written after OnShow(), so the tests rely on Tick() to bring it
    // to the captions.
    void SetUp() override
    {
        Blocks.clear();
        Sheet = std::make_unique<TFrame_ResultDistribution>();
        Sheet->OnShow();
        Sheet->show();
        Channel.Data.Condition.OversizeThreshold = 1518;
        Channel.Data.Condition.GapSizeCount = {12, 100, 0};
    }
    void TearDown() override { Blocks.clear(); }

    // Tx frame sizes 10 + i (current) and 100 + i (accumulated), Rx 20 + i
    // and 200 + i; gaps 30 + i, 300 + i, 40 + i and 400 + i; bucket 2 of
    // the Rx current sides is empty.
    void FeedAll()
    {
        // The families start at least ten apart and i stops at 7, so no two share a number: a
        // count landing in the wrong column, table or row fails the comparison. The zero at i == 2
        // is a valid count of nothing, for checking that an empty range draws no bar.
        TCounterBlocks b;
        for (int i = 0; i < 8; ++i) {
            b.Dist(cdCurrent, 0, i, 10 + i).Dist(cdAccumulated, 0, i, 100 + i);
            b.Dist(cdCurrent, 1, i, i == 2 ? 0 : 20 + i).Dist(cdAccumulated, 1, i, 200 + i);
            b.Dist(cdCurrent, 2, i, 30 + i).Dist(cdAccumulated, 2, i, 300 + i);
            b.Dist(cdCurrent, 3, i, i == 2 ? 0 : 40 + i).Dist(cdAccumulated, 3, i, 400 + i);
        }
        b.Install();
    }
    void Tick() { Channel.Tick(*Sheet); }
    void Click(int button)
    {
        QTest::mouseClick(Sheet->CounterDisplayButtons[static_cast<std::size_t>(button)], Qt::LeftButton);
    }

    TChannel Channel;
    // Declared after Channel and therefore destroyed before it, so the channel's data outlives the
    // sheet.
    std::unique_ptr<TFrame_ResultDistribution> Sheet;
};

TEST_F(ResultDistribution, CaptionsFollowTheCondition)
{
    FeedAll();
    struct Case {
        const char *name;
        std::int32_t oversize;
        TGapSizeCountSetting gap;
        const char *gapCaption;
        std::vector<const char *> frames, gaps;
    };
    // Eight gap ranges come from a start and a width: one below the start, six of the given width
    // and one above. With 12 and 100 the six end at 12 + 6 x 100 - 1 = 611, hence ">611". In
    // microseconds a byte counts 0.00008, so 125 becomes 0.01000 and the first full range ends one
    // byte short of the next: (125 + 1250 - 1) x 0.00008 = 0.10992. An oversize length of 0 puts
    // the word "Oversize" in the last two frame captions instead of a number.
    const Case cases[] = {
        {"oversize 1518, bytes",
         1518,
         {12, 100, 0},
         "Gap Size (byte)",
         {"<64", "64", "65 to 127", "128 to 255", "256 to 511", "512 to 1,023", "1,024 to 1,518",
          ">1,518 (Oversize)"},
         {"<12", "12 to 111", "112 to 211", "212 to 311", "312 to 411", "412 to 511", "512 to 611", ">611"}},
        {"no oversize length, microseconds",
         0,
         {125, 1250, 1},
         "Gap Size (us)",
         {"<64", "64", "65 to 127", "128 to 255", "256 to 511", "512 to 1,023", "1,024 to Oversize-1",
          "Oversize"},
         {"<0.01000", "0.01000 to 0.10992", "0.11000 to 0.20992", "0.21000 to 0.30992", "0.31000 to 0.40992",
          "0.41000 to 0.50992", "0.51000 to 0.60992", ">0.60992"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Channel.Data.Condition.OversizeThreshold = c.oversize;
        Channel.Data.Condition.GapSizeCount = c.gap;
        // The new condition reaches the captions during the tick, so it has to be set before this
        // call and the cells read after it.
        Tick();
        EXPECT_EQ(Sheet->GridFrame->Cells(0, 0).toStdString(), "Frame Size (byte)");
        EXPECT_EQ(Sheet->GridGap->Cells(0, 0).toStdString(), c.gapCaption);
        for (int i = 0; i < 8; ++i) {
            // Rows 0 and 1 hold the caption and the column headers, so range i stands in row 2 +
            // i.
            EXPECT_EQ(Sheet->GridFrame->Cells(0, 2 + i).toStdString(), c.frames[static_cast<std::size_t>(i)]);
            EXPECT_EQ(Sheet->GridGap->Cells(0, 2 + i).toStdString(), c.gaps[static_cast<std::size_t>(i)]);
        }
    }
}

TEST_F(ResultDistribution, ValuesBarsAndAxis)
{
    FeedAll();
    Tick();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const int row = 2 + i;
        EXPECT_EQ(Sheet->GridFrame->Cells(1, row), QString::number(10 + i));
        EXPECT_EQ(Sheet->GridFrame->Cells(2, row), QString::number(100 + i));
        EXPECT_EQ(Sheet->GridFrame->Cells(3, row), QString::number(i == 2 ? 0 : 20 + i));
        EXPECT_EQ(Sheet->GridFrame->Cells(4, row), QString::number(200 + i));
        EXPECT_EQ(Sheet->GridGap->Cells(1, row), QString::number(30 + i));
        EXPECT_EQ(Sheet->GridGap->Cells(2, row), QString::number(300 + i));
        EXPECT_EQ(Sheet->GridGap->Cells(3, row), QString::number(i == 2 ? 0 : 40 + i));
        EXPECT_EQ(Sheet->GridGap->Cells(4, row), QString::number(400 + i));
        // The bars are the Rx current counts; an empty range has no bar.
        EXPECT_EQ(Sheet->ChartFrame.Bar(i), i == 2 ? 0.0 : 20.0 + i);
        EXPECT_EQ(Sheet->ChartGap.Bar(i), i == 2 ? 0.0 : 40.0 + i);
        // Each range's set stands only in its own row (rows count from the bottom).
        const QBarSet *set = Sheet->ChartFrame.Series->barSets().at(i);
        for (int j = 0; j < 8; ++j) {
            // Range i belongs to row 7 - i, so range 0 is the top bar; that one row is skipped
            // here because Bar(i) has already checked its value.
            if (j != 7 - i) {
                EXPECT_EQ(set->at(j), 0.0);
            }
        }
    }
    // The axis ends one percent above the largest bar: the Rx frame counts peak at 20 + 7 = 27,
    // the Rx gap counts at 40 + 7 = 47.
    EXPECT_DOUBLE_EQ(Sheet->ChartFrame.ValueAxis->max(), 27 * 1.01);
    EXPECT_DOUBLE_EQ(Sheet->ChartGap.ValueAxis->max(), 47 * 1.01);
    EXPECT_EQ(Sheet->ChartFrame.Title(), "Rx Frame Size\n(Current)");
    EXPECT_EQ(Sheet->TabLed(), -1);

    // All empty (or invalid): no bars and the axis runs to 1.
    TCounterBlocks empty;
    // The two tables reach zero in different ways: the frame counts are valid zeros, while the gap
    // counts are 5 with the valid flag off, so a sheet that ignored the flag would draw bars of 5.
    for (int i = 0; i < 8; ++i)
        empty.Dist(cdCurrent, 1, i, 0).Dist(cdCurrent, 3, i, 5, 0);
    empty.Install();
    Tick();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Sheet->ChartFrame.Bar(i), 0.0);
        EXPECT_EQ(Sheet->ChartGap.Bar(i), 0.0);
    }
    EXPECT_EQ(Sheet->ChartFrame.ValueAxis->max(), 1.0);
    EXPECT_EQ(Sheet->ChartGap.ValueAxis->max(), 1.0);
}

TEST(DistributionAxis, LargestBarGivesTheMaximum)
{
    const std::pair<std::vector<double>, double> cases[] = {
        {{}, 1.0}, {{0, 0, 0}, 1.0}, {{0, 100, 3}, 101.0}, {{0.5}, 0.505}};
    for (const auto &[values, max] : cases)
        EXPECT_DOUBLE_EQ(DistributionAxisMax(values), max);
}

// Either button moves the type shared by both tables one step on, from both to current to
// accumulated and back to both. The steps alternate the buttons to show that they drive one state
// and not one each.
TEST_F(ResultDistribution, OneDisplayTypeForBothTables)
{
    FeedAll();
    Tick();
    struct Step {
        int button;
        TCounterDisplayType type;
        const char *title;
        QString frameValue, gapValue; // the first value cell of row "64"
        QString header;
    };
    const Step steps[] = {
        {1, cdtCurrent, "(Current)", "11", "31", "Current"},
        {0, cdtAccum, "(Accumulated)", "101", "301", "Accumulated"},
        {1, cdtBoth, "(Current)", "11", "31", "Current"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.title);
        Click(s.button);
        EXPECT_EQ(Sheet->CounterDisplayButtons[0]->DisplayType(), s.type);
        EXPECT_EQ(Sheet->CounterDisplayButtons[1]->DisplayType(), s.type);
        Tick();
        EXPECT_EQ(Sheet->ChartFrame.Title(), QStringLiteral("Rx Frame Size\n") + s.title);
        EXPECT_EQ(Sheet->ChartGap.Title(), QStringLiteral("Rx Gap Size\n") + s.title);
        // With both types shown, the current and accumulated cells stand side by side. With a
        // single type, its value cell spans the two columns, so columns 1 and 3 are where the Tx
        // and Rx values start in either layout.
        const QSize span = s.type == cdtBoth ? QSize(1, 1) : QSize(2, 1);
        for (TResultGrid *grid : {Sheet->GridFrame, Sheet->GridGap}) {
            EXPECT_EQ(grid->CellSpan(1, 3), span);
            EXPECT_EQ(grid->CellSpan(3, 3), span);
            EXPECT_EQ(grid->Cells(1, 1), s.header);
        }
        EXPECT_EQ(Sheet->GridFrame->Cells(1, 3), s.frameValue);
        EXPECT_EQ(Sheet->GridGap->Cells(1, 3), s.gapValue);
        // The chart shows the accumulated counts only for "Accumulated".
        EXPECT_EQ(Sheet->ChartFrame.Bar(1), s.type == cdtAccum ? 201.0 : 21.0);
    }
    // The loop ends on both types, so column 2 holds the Tx accumulated count again: 100 + 1 for
    // row "64".
    EXPECT_EQ(Sheet->GridFrame->Cells(2, 3), "101");

    // This click leaves the both state first; otherwise the checks below would pass even if
    // OnInitialize() reset nothing.
    Click(0);
    Sheet->OnInitialize();
    Tick();
    EXPECT_EQ(Sheet->CounterDisplayButtons[0]->DisplayType(), cdtBoth);
    EXPECT_EQ(Sheet->CounterDisplayButtons[1]->DisplayType(), cdtBoth);
    EXPECT_EQ(Sheet->GridGap->CellSpan(1, 3), QSize(1, 1));
}

TEST_F(ResultDistribution, ScreenshotShowsTheBars)
{
    FeedAll();
    Tick();
    // Lets pending layout and paint events run, so that the grab sees the charts with the ticked
    // values.
    QApplication::processEvents();
    const QImage image = Grab(*Sheet, QStringLiteral("result_distribution.png"));
    ASSERT_EQ(image.size(), Sheet->size());
    // geometry() is relative to the parent widget, so these rectangles fit the image only while
    // the views' parent shares the sheet's origin.
    const QRect frameChart = Sheet->ChartFrame.View->geometry();
    const QRect gapChart = Sheet->ChartGap.View->geometry();
    // Bar 0 (red) stands in the top half of both charts, bar 7 (purple)
    // in the bottom half; neither colour is anywhere else.
    for (const QRect &r : {frameChart, gapChart}) {
        const QRect top(r.left(), r.top(), r.width(), r.height() / 2);
        // Takes the remainder of the height, so an odd height leaves no pixel row unchecked
        // between the halves: 301 splits into 150 and 151.
        const QRect bottom(r.left(), r.top() + r.height() / 2, r.width(), r.height() - r.height() / 2);
        EXPECT_GT(CountColor(image, top, qRgb(0xFF, 0x00, 0x00)), 50);
        EXPECT_EQ(CountColor(image, bottom, qRgb(0xFF, 0x00, 0x00)), 0);
        EXPECT_GT(CountColor(image, bottom, qRgb(0x80, 0x00, 0x80)), 50);
        EXPECT_EQ(CountColor(image, top, qRgb(0x80, 0x00, 0x80)), 0);
    }
    EXPECT_EQ(CountColor(image, Sheet->GridFrame->geometry().adjusted(0, 0, -16, 0), qRgb(0x00, 0x80, 0x00)),
              0);
}

} // namespace

// The fixture builds widgets, which Qt permits only once a QApplication exists, so the run goes
// through the shared helper and not a plain gtest main.
int main(int argc, char **argv)
{
    return sheettest::RunSheetTests(argc, argv);
}
