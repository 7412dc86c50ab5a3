// The All Lanes sheet: which rows show for a hidden-rows text, the gauges'
// value rule and widget, and the sheet over the Ethernet measurement data
// of emulated blocks through the window's update tick: values, colours, the
// clock LEDs, display types, captions, the scroll bar and a screenshot.
#include "SheetTestSupport.h"

#include "framework/Parameter.h"
#include "framework/ui/Buttons.h"
#include "ui/CommonGauge.h"
#include "ui/FrmResultAll.h"

#include <QTest>

#include <string>
#include <vector>

using namespace framework;
using namespace ethernet;
using sheet_test::Count;

namespace
{

// Tests the All Lanes sheet in three layers: the plain functions for row visibility and gauge
// values, then a gauge widget alone, then the complete sheet. Range, Concat and IdsOf build
// expected row lists and hidden-rows texts; their numbers are indexes into kResultAllRows, with
// both ends included. A sheet test writes counters into the shared Scenario or status words into
// CommonStatus, calls Tick, and then reads cells, LEDs and gauges, because new data reaches the
// sheet through the tick. Grid rows differ from table indexes by the headers and the hidden rows,
// so the fixture translates between them.
std::vector<int> Range(int first, int last)
{
    std::vector<int> v;
    for (int i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

std::vector<int> Concat(std::initializer_list<std::vector<int>> parts)
{
    // Parts are joined in the order given, without sorting, so they must ascend to match a list of
    // visible rows: Range(0, 7) with Range(35, 37) gives eleven entries.
    std::vector<int> v;
    for (const auto &p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

std::string IdsOf(int first, int last)
{
    // Category rows are skipped, so a text for rows 0 to 37 names 35 IDs. The comma goes in front
    // of each ID but the first, which leaves no empty piece at either end.
    std::string s;
    for (int i = first; i <= last; ++i)
        if (!kResultAllRows[static_cast<std::size_t>(i)].IsCategory())
            s += std::string(s.empty() ? "" : ",") + kResultAllRows[static_cast<std::size_t>(i)].ID;
    return s;
}

TEST(ResultAllRows, HiddenRowsAndTheirCategories)
{
    struct Case {
        const char *name;
        std::string hidden;
        std::vector<int> rows;
    };
    // Rows 3, 7 and 34 are the categories. The expected lists fit one rule: a category shows when
    // an item is visible directly before it. With 8 to 33 hidden, row 7 still follows item 6 and
    // stays, while row 34 would follow row 7 and goes.
    const Case cases[] = {
        {"nothing hidden", "", Range(0, 37)},
        // The Ethernet separator stays, the BER one goes (no item after Ethernet).
        {"every Ethernet item", IdsOf(8, 33), Concat({Range(0, 7), Range(35, 37)})},
        // No leading PCS separator.
        {"the clock and frequency rows", "LOS,FREQ,FREQ_D", Range(4, 37)},
        // A category stays although every row after it is hidden.
        {"every BER item", "BER_CNT, BER_RATE ,PSLOSS", Range(0, 34)},
        {"IDs are case-sensitive", "los,freq", Range(0, 37)},
        {"unknown IDs", "XYZ,,", Range(0, 37)},
        {"everything", IdsOf(0, 37), {}},
    };
    // Splitting must also strip the blanks around an ID, as in ", BER_RATE ,", and cope with the
    // empty pieces of "XYZ,,".
    for (const Case &c : cases)
        EXPECT_EQ(VisibleResultAllRows(SplitHiddenRowIds(c.hidden)), c.rows) << c.name;
}

TEST(ResultAllRows, CounterSelectionTableIsTheRowTable)
{
    TNameIdTable table;
    TFrame_ResultAll::GetCounterSelTable(table);
    // Fatal, because the checks below index up to entry 37.
    ASSERT_EQ(table.size(), 38u);
    EXPECT_EQ(table[0].Name, "Clock Status");
    EXPECT_EQ(table[0].ID, "LOS");
    EXPECT_EQ(table[37].Name, "Pattern Sync Loss (s)");
    EXPECT_EQ(table[37].ID, "PSLOSS");
    std::vector<int> categories;
    // Categories keep their place in the table as empty entries, so an index means the same row
    // here and in kResultAllRows.
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].IsEmpty())
            categories.push_back(static_cast<int>(i));
    EXPECT_EQ(categories, (std::vector<int>{3, 7, 34}));
}

TEST(RateGauge, DisplayValueRoundsHalfUpWithAFloorAndClamps)
{
    struct Case {
        double value, min, max, shown;
    };
    // Values are rounded to four decimals: 1.23456 becomes 1.2346. Plain rounding would turn
    // 0.00004 into 0, so a positive value gets at least 0.0001, while zero and negative values
    // show the minimum.
    const Case cases[] = {
        {0.00004, 0, 110, 0.0001}, // a tiny positive rate stays visible
        {0.00005, 0, 110, 0.0001},
        {0.00016, 0, 110, 0.0002},
        {1.23456, 0, 110, 1.2346},
        {1.23454, 0, 110, 1.2345},
        {0, 0, 110, 0},
        {-3, 0, 110, 0},
        {150, 0, 110, 110},
        {100.5, 0, 100, 100},
    };
    // The tolerance lies far below the 0.0001 step, so a wrong last digit fails.
    for (const Case &c : cases)
        EXPECT_NEAR(GaugeDisplayValue(c.value, c.min, c.max), c.shown, 1e-9) << c.value;
}

TEST(RateGauge, ErroredFramePercent)
{
    // A default value lacks the valid flag and counts as zero frames.
    TCounterValue none;
    struct Case {
        TCounterValue e, g;
        double percent;
    };
    auto v = [](std::int64_t n) {
        TCounterValue c;
        c.Flags = TCounterValueFlags{cvValid};
        c.IntValue = n;
        return c;
    };
    // The percentage is errored / (errored + good): 1 and 3 give 25. With no errored frames the
    // result is 0 even when the sum is 0, so that case must not reach a division.
    const Case cases[] = {
        {v(0), v(0), 0},   {v(0), v(50), 0}, {v(1), v(3), 25},
        {v(5), v(0), 100}, {none, v(7), 0},  {v(2), none, 100},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(ErroredFramePercent(c.e, c.g), c.percent);
}

class RateGaugeWidget : public ::testing::Test
{
  protected:
    // Widgets need a QApplication before the first one is built. The plain function tests above do
    // without it.
    static void SetUpTestSuite() { ui_test::EnsureQtApplication(); }
};

TEST_F(RateGaugeWidget, ReadoutColourNeedleAnimationAndHiddenGauges)
{
    QWidget parent;
    parent.resize(200, 200);
    // A range of 0 to 100 with a red threshold of 1. The parent is not shown yet, so the gauge
    // starts out hidden.
    TRateGauge *gauge = CreateRateGauge(&parent, 0, 100, 1);
    gauge->setGeometry(10, 10, 137, 137);
    EXPECT_EQ(gauge->MajorDivisions(), 10);

    // Hidden: nothing changes.
    ShowGaugeValue(gauge, false, 5);
    EXPECT_EQ(gauge->Value(), 0);
    // Showing the parent makes the child gauge visible, and from here on ShowGaugeValue takes
    // effect.
    parent.show();
    QApplication::processEvents();

    struct Step {
        double value;
        bool animate;
        const char *readout;
        bool red, animating;
    };
    // The steps build on each other, as a move is measured from the value before it: 40 to 10 is
    // 30. The colour follows the rounded value, so 1.00004 reads 1.0000 and stays green, while
    // 1.00006 reads 1.0001 and turns red.
    const Step steps[] = {
        {0.5, true, "0.5000", false, false}, // a move of 1 or less jumps
        {1.0, true, "1.0000", false, false}, // the threshold itself is not above it
        {1.00004, false, "1.0000", false, false}, {1.00006, false, "1.0001", true, false},
        {40, false, "40.0000", true, false}, // no animation asked
        {10, true, "10.0000", true, true},   // a move of 30 animates
    };
    for (const Step &s : steps) {
        ShowGaugeValue(gauge, s.animate, s.value);
        EXPECT_EQ(gauge->ReadoutText(), QString::fromLatin1(s.readout)) << s.value;
        EXPECT_EQ(gauge->ReadoutColor().red() == 255, s.red) << s.value;
        EXPECT_EQ(gauge->ReadoutColor().green() == 128, !s.red) << s.value;
        EXPECT_EQ(gauge->Animating(), s.animating) << s.value;
        // Without animation the needle is at the value at once. During animation it is still on
        // its way, so its position is not checked.
        if (!s.animating) {
            EXPECT_EQ(gauge->NeedleValue(), gauge->Value()) << s.value;
        }
    }
    // Runs the event loop until the animation ends, for two seconds at most, and then the needle
    // must rest exactly on the value.
    QTRY_COMPARE_WITH_TIMEOUT(gauge->Animating(), false, 2000);
    EXPECT_EQ(gauge->NeedleValue(), 10);

    // The largest centred square of a control.
    QWidget control(&parent);
    control.setGeometry(20, 30, 100, 60);
    // The side is the smaller of 100 and 60, and the spare width is split: x = 20 + (100 - 60) / 2
    // = 40. Gauge and control share a parent, so their coordinates compare directly.
    CenterGauge(gauge, &control);
    EXPECT_EQ(gauge->geometry(), QRect(40, 30, 60, 60));
}

// --- The sheet over emulated blocks ------------------------------------------------------------

constexpr int kTx = 1, kRx = 3; // current columns of the two directions

// Opens the sheet for each test and offers access by table index, so that the expectations stay
// valid when rows are hidden or headers come first.
class ResultAllSheet : public sheet_test::SheetFixture<TFrame_ResultAll>
{
  protected:
    void SetUp() override
    {
        // The separator is a global setting. It is set before the sheet opens, for texts such as
        // "1,000", and TearDown takes it back so that it does not leak into other tests.
        SetThousandSeparator(',');
        Open(0);
    }
    void TearDown() override
    {
        SetThousandSeparator('\0');
        SheetFixture::TearDown();
    }
    int Row(int tableIndex) const { return sheet->RowIndex(tableIndex); }
    QString Cell(int col, int tableIndex) const { return sheet->GridAll->Cells(col, Row(tableIndex)); }
    bool Red(int col, int tableIndex) const
    {
        return sheet->GridAll->CellTextColor(col, Row(tableIndex)) == ResultColor::Error;
    }
    void SetHidden(const std::string &ids)
    {
        // Writing the parameter alone does not tell the sheet; CounterSettingChanged does. The
        // callers tick afterwards before they read the grid.
        channel->Parameters().FindFromID(ID_COUNTER_HIDE_ALL)->SetDisplayValue(ids);
        sheet->CounterSettingChanged();
    }

    // Traffic both ways, FCS errors received, Tx at 10 % and Rx at 0.00004 %
    // of the 100 Gbit/s line.
    static void ScriptTraffic()
    {
        auto &s = sheet_test::Scenario;
        // On the line each frame takes 20 more bytes, 8 of preamble and 12 of gap: 1249998000 +
        // 100 * 20 = 1250000000 bytes, or 10 Gbit in one second, which is 10 % of the line.
        s.current[{ciTxGoodBytes, 0}] = Count(1249998000);
        s.current[{ciTxGoodFrames, 0}] = Count(100);
        s.accumulated[{ciTxGoodFrames, 0}] = Count(1000);
        // The same sum for Rx: 3040 + 98 * 20 = 5000 bytes, or 40000 bits, which is 0.00004 % of
        // 100 Gbit.
        s.current[{ciRxGoodBytes, 0}] = Count(3040);
        s.current[{ciRxGoodFrames, 0}] = Count(98);
        s.accumulated[{ciRxGoodFrames, 0}] = Count(980);
        // Two errored frames beside 98 good ones make exactly 2 % on the third gauge.
        s.current[{ciRxFcsError, 0}] = Count(2);
        s.accumulated[{ciRxFcsError, 0}] = Count(5);
        // A scripted zero is a valid count and shows "0"; an item that is not valid shows dashes
        // instead.
        s.accumulated[{ciTxFcsError, 0}] = Count(0);
        s.current[{ciRxLF, 0}] = Count(0);
        s.accumulated[{ciRxLF, 0}] = Count(3);
    }
};

TEST_F(ResultAllSheet, ValuesColoursAndGaugesOfOneTick)
{
    ScriptTraffic();
    Tick();

    struct Expect {
        int col, row;
        const char *text;
        bool red;
    };
    // Current and accumulated cells turn red independently. LF has 0 now and 3 in total, so just
    // its accumulated cell is red.
    const Expect cells[] = {
        {kTx, 15, "100", false},      {kTx + 1, 15, "1,000", false},
        {kRx, 15, "98", false},       {kRx + 1, 15, "980", false},
        {kRx, 10, "2", true}, // FCS errors now
        {kRx + 1, 10, "5", true},     {kTx + 1, 10, "0", false},
        {kRx, 4, "0", false},                              // LF: clean now, counted earlier
        {kRx + 1, 4, "3", true},      {kTx, 8, "", false}, // errored bytes have no current value
        {kTx, 20, "--------", false},                      // an item the block marks not valid
        {kTx + 1, 16, "", false},                          // the rates have no accumulated value
        {kRx + 1, 17, "", false},
    };
    for (const Expect &e : cells) {
        EXPECT_EQ(Cell(e.col, e.row), QString::fromLatin1(e.text)) << e.col << "," << e.row;
        EXPECT_EQ(Red(e.col, e.row), e.red) << e.col << "," << e.row;
    }
    // FCS errors in the current interval outrank the LF count that is merely accumulated.
    EXPECT_EQ(TabLed(), kLedError);

    EXPECT_DOUBLE_EQ(sheet->Gauges[0]->Value(), 10.0);
    // The real rate of 0.00004 % is lifted to the smallest value a gauge shows.
    EXPECT_DOUBLE_EQ(sheet->Gauges[1]->Value(), 0.0001);
    EXPECT_DOUBLE_EQ(sheet->Gauges[2]->Value(), 2.0); // 2 errored of 100 frames
    EXPECT_EQ(sheet->Gauges[0]->ReadoutColor().red(), 0);
    EXPECT_EQ(sheet->Gauges[2]->ReadoutColor().red(), 255); // above the 1 % threshold
}

TEST_F(ResultAllSheet, TabLedFollowsCurrentAndAccumulatedErrors)
{
    struct Case {
        const char *name;
        std::uint64_t current, accumulated;
        bool running;
        int led;
    };
    // A current error counts while the measurement runs, and an accumulated one alone gives the
    // history colour. When stopped, the current error is ignored and the LED stays normal.
    const Case cases[] = {
        {"clean", 0, 0, true, kLedNormal},
        {"error now", 1, 1, true, kLedError},
        {"error earlier", 0, 4, true, kLedHistory},
        {"current error while stopped", 1, 0, false, kLedNormal},
    };
    for (const Case &c : cases) {
        // Both counters are written for each case, so nothing carries over from the case before.
        sheet_test::Scenario.current[{ciRxFragment, 0}] = Count(c.current);
        sheet_test::Scenario.accumulated[{ciRxFragment, 0}] = Count(c.accumulated);
        Tick(c.running);
        EXPECT_EQ(TabLed(), c.led) << c.name;
    }
}

TEST_F(ResultAllSheet, NoErroredFramesGiveAZeroGaugeEvenWithoutGoodFrames)
{
    // No errored frames are scripted, so the percentage is taken from zero of zero frames.
    sheet_test::Scenario.current[{ciRxGoodFrames, 0}] = Count(0);
    Tick();
    EXPECT_EQ(sheet->Gauges[2]->Value(), 0.0);
    EXPECT_EQ(sheet->Gauges[2]->ReadoutText(), QStringLiteral("0.0000"));
}

TEST_F(ResultAllSheet, ClockStatusLedsInTheirMergedCells)
{
    // Bit 15 clock loss (Tx), bit 3 CDR unlock (Rx); both alarm when active.
    struct Case {
        const char *name;
        std::array<std::uint32_t, 4> words;
        int tx, rx;
    };
    // Used as the first word, the mask of valid items. Without an item's bit there its LED shows
    // no data, whatever the other words hold.
    const std::uint32_t both = 1u << 15 | 1u << 3;
    // The second word is the state now. An earlier alarm is scripted in the third and fourth words
    // with the second word clear.
    const Case cases[] = {
        {"not valid", {0, 0, 0, 0}, kLedNoData, kLedNoData},
        {"normal", {both, 0, 0, 0}, kLedNormal, kLedNormal},
        {"clock loss now", {both, 1u << 15, 0, 0}, kLedError, kLedNormal},
        {"CDR unlock earlier", {both, 0, 1u << 3, 1u << 3}, kLedNormal, kLedHistory},
    };
    Tick();
    // The clock status has one LED per direction, so its current and accumulated cells are merged:
    // two columns wide, one row high.
    EXPECT_EQ(sheet->GridAll->CellSpan(kTx, Row(0)), QSize(2, 1));
    EXPECT_EQ(sheet->GridAll->CellSpan(kRx, Row(0)), QSize(2, 1));
    for (const Case &c : cases) {
        sheet_test::CommonStatus = c.words;
        Tick();
        EXPECT_EQ(sheet->GridAll->CellImage(kTx, Row(0)), c.tx) << c.name;
        EXPECT_EQ(sheet->GridAll->CellImage(kRx, Row(0)), c.rx) << c.name;
    }
}

TEST_F(ResultAllSheet, DisplayTypeButtonMergesThePairs)
{
    ScriptTraffic();
    Tick();
    struct Case {
        TCounterDisplayType type;
        const char *header, *goodFrames, *rate;
        QSize span;
    };
    // The order of the cases is the order of the clicks: the button starts at both and steps to
    // current, accumulated and back to both. A case cannot be moved or left out alone.
    const Case cases[] = {
        {cdtCurrent, "Current", "100", "10.0000", QSize(2, 1)},
        {cdtAccum, "Accumulated", "1,000", "", QSize(2, 1)},
        {cdtBoth, "Current", "100", "10.0000", QSize(1, 1)},
    };
    for (const Case &c : cases) {
        QTest::mouseClick(sheet->CounterDisplayButton, Qt::LeftButton);
        EXPECT_EQ(sheet->CounterDisplayButton->DisplayType(), c.type);
        // The click changes the layout; the tick then fills the cells whose texts are checked
        // below.
        Tick();
        EXPECT_EQ(sheet->GridAll->Cells(kTx, 1), QString::fromLatin1(c.header)) << c.type;
        EXPECT_EQ(sheet->GridAll->CellSpan(kTx, 1), c.span) << c.type;
        EXPECT_EQ(Cell(kTx, 15), QString::fromLatin1(c.goodFrames)) << c.type;
        EXPECT_EQ(sheet->GridAll->CellSpan(kTx, Row(15)), c.span) << c.type;
        // Rates have no accumulated value, so the merged cell is empty in that type.
        EXPECT_EQ(Cell(kTx, 17), QString::fromLatin1(c.rate)) << c.type;
        // Rows without a counter in a direction keep one empty cell.
        EXPECT_EQ(sheet->GridAll->CellSpan(kTx, Row(6)), QSize(2, 1)) << c.type;
        EXPECT_EQ(Cell(kTx, 6), QString()) << c.type;
    }

    // Steps away from both first; otherwise the check after InitSettings would pass without any
    // reset.
    QTest::mouseClick(sheet->CounterDisplayButton, Qt::LeftButton);
    channel->InitSettings();
    EXPECT_EQ(sheet->CounterDisplayButton->DisplayType(), cdtBoth);
}

TEST_F(ResultAllSheet, CaptionsOfOversizeAndMplsTp)
{
    struct Case {
        std::int32_t threshold;
        bool cw;
        const char *oversize, *mpls;
    };
    const Case cases[] = {
        {1518, true, "Oversize (>1,518)", "MPLS-TP (CW On)"},
        {9600, false, "Oversize (>9,600)", "MPLS-TP (CW Off)"},
    };
    for (const Case &c : cases) {
        // The captions are built from the channel's condition during the tick, and the threshold
        // is formatted with the fixture's thousand separator.
        channel->Condition.OversizeThreshold = c.threshold;
        channel->Condition.MplstpCw = c.cw;
        Tick();
        EXPECT_EQ(Cell(0, 14), QString::fromLatin1(c.oversize));
        EXPECT_EQ(Cell(0, 24), QString::fromLatin1(c.mpls));
    }
}

TEST_F(ResultAllSheet, HiddenRowsRebuildTheGridAndTheScrollBarNarrowsIt)
{
    struct Case {
        const char *name;
        std::string hidden;
        int rows;
        const char *first;
        bool bar;
    };
    // With the three clock items hidden, the separator at row 3 would lead the table and goes too:
    // 38 - 4 = 34. Hiding rows 0 to 33 leaves the three BER items without their category.
    const Case cases[] = {
        {"all rows", "", 38, "Clock Status", true},
        {"clock rows hidden", "LOS,FREQ,FREQ_D", 34, "LF", true},
        // A category never opens the table.
        {"only the BER rows", IdsOf(0, 33), 3, "Bit Errors (Count)", false},
        {"all rows again", "", 38, "Clock Status", true},
    };
    for (const Case &c : cases) {
        SetHidden(c.hidden);
        Tick();
        EXPECT_EQ(sheet->VisibleRowCount(), c.rows) << c.name;
        // Two header rows stand above the data, which is why the first data row is grid row 2.
        EXPECT_EQ(sheet->GridAll->RowCount(), c.rows + 2) << c.name;
        EXPECT_EQ(sheet->SbVert->isVisible(), c.bar) << c.name;
        // The bar takes 48 pixels from the grid, and the caption column gives up the same 48 (186
        // to 138), so the other columns need not shrink.
        EXPECT_EQ(sheet->GridAll->width(), c.bar ? 760 : 808) << c.name;
        EXPECT_EQ(sheet->GridAll->ColWidth(0), c.bar ? 138 : 186) << c.name;
        EXPECT_EQ(sheet->GridAll->Cells(0, 2), QString::fromLatin1(c.first)) << c.name;
    }

    // Scrolling keeps the two header rows and moves the others.
    SetHidden("");
    Tick();
    ASSERT_TRUE(sheet->SbVert->isVisible());
    // At the far end the first data row is scrolled out by hiding it, the second header row stays,
    // and the last row is in view.
    sheet->SbVert->setValue(sheet->SbVert->maximum());
    EXPECT_TRUE(sheet->GridAll->isRowHidden(2));
    EXPECT_FALSE(sheet->GridAll->isRowHidden(1));
    EXPECT_FALSE(sheet->GridAll->isRowHidden(sheet->GridAll->RowCount() - 1));
    sheet->SbVert->setValue(0);
    EXPECT_FALSE(sheet->GridAll->isRowHidden(2));
}

TEST_F(ResultAllSheet, TxRateButtonIsDisabledWhileItsDialogRunsAndAfterAFailure)
{
    int opened = 0;
    bool enabledInside = true;
    // Stands in for the real dialog and notes the button's state while it would be open. The
    // second call throws, to test the way out through a failure.
    sheet->OpenStreamRateDialog = [&] {
        ++opened;
        enabledInside = sheet->BtnTxRate->isEnabled();
        if (opened == 2)
            throw std::runtime_error("set-up failed");
        return true;
    };
    QTest::mouseClick(sheet->BtnTxRate, Qt::LeftButton);
    QTest::mouseClick(sheet->BtnTxRate, Qt::LeftButton);
    // Two calls prove that the button came back after the first one, since a disabled button
    // ignores clicks. The exception of the second call must not leave the click handler either.
    EXPECT_EQ(opened, 2);
    EXPECT_FALSE(enabledInside);
    EXPECT_TRUE(sheet->BtnTxRate->isEnabled());
}

TEST_F(ResultAllSheet, ScreenshotShowsTheGridAndTheGauges)
{
    ScriptTraffic();
    // Both clock items are valid and without alarm, so both LEDs are green for the pixel check at
    // the end.
    sheet_test::CommonStatus = {1u << 15 | 1u << 3, 0, 0, 0};
    Tick();
    // The needle still moves after the tick, and the picture should show it at rest.
    QTRY_COMPARE_WITH_TIMEOUT(sheet->Gauges[0]->Animating(), false, 2000);
    const QImage img = Screenshot("result-all.png");
    ASSERT_EQ(img.size(), sheet->size());

    const QColor division(0x00, 0xD0, 0x00);
    for (TRateGauge *g : sheet->Gauges) {
        // The picture is in sheet coordinates, so the gauge's rectangle has to be mapped from its
        // own. The counts below are lower limits, not exact numbers.
        const QRect r(g->mapTo(sheet, QPoint(0, 0)), g->size());
        // The dial is black, its divisions green, the needle red.
        EXPECT_GT(sheet_test::CountPixels(img, r, Qt::black, 10), r.width() * r.height() / 4)
            << g->objectName().toStdString();
        EXPECT_GT(sheet_test::CountPixels(img, r, division, 40), 50) << g->objectName().toStdString();
        EXPECT_GT(sheet_test::CountReddish(img, r), 20) << g->objectName().toStdString();
    }
    // The grid: grey headers and the green clock LEDs.
    const QRect grid(sheet->GridAll->geometry());
    EXPECT_GT(sheet_test::CountPixels(img, grid, ResultColor::Header, 2), 5000);
    // The cell rectangle is relative to the grid's client area and needs the same mapping to the
    // sheet.
    const QRect led = sheet->GridAll->CellRect(kTx, Row(0))
                          .translated(sheet->GridAll->ClientArea()->mapTo(sheet, QPoint(0, 0)));
    EXPECT_GT(sheet_test::CountPixels(img, led, QColor(0, 0xC0, 0), 30), 20);
}

} // namespace
