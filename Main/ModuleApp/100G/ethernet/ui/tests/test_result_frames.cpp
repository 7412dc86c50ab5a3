// The Test Frames sheet: the rate and latency axis rules, the visible
// columns, and the cells, pairs, chart and gauges over emulated blocks.
#include "SheetTestSupport.h"

#include "framework/Parameter.h"
#include "ui/CommonGauge.h"
#include "ui/ResultFrames.h"

#include <QApplication>
#include <QChartView>
#include <QScrollBar>
#include <QTest>

#include <memory>

#include <string>
#include <utility>
#include <vector>

using namespace framework;
using namespace ethernet;

namespace
{

TEST(ResultFramesRules, RateInMbitPerSecond)
{
    // A positive rate below 1 Mbit/s is expected as 1, so slight traffic does not read as none.
    // From 1,000,000 upward the fraction is dropped: 1,999,999 gives 1 and 2,500,000 gives 2. Zero
    // and a negative rate both give 0.
    const std::vector<std::pair<std::int64_t, std::int64_t>> cases = {
        {0, 0},       {1, 1},       {500000, 1},
        {999999, 1},  {1000000, 1}, {1999999, 1},
        {2500000, 2}, {-1, 0},      {100000000000, 100000},
    };
    for (const auto &[bps, mbps] : cases)
        EXPECT_EQ(TestFrameRateMbps(bps), mbps) << bps;
}

TEST(ResultFramesRules, LatencyAxis)
{
    struct Case {
        std::vector<double> values;
        double lo, hi;
    };
    // The axis takes in zero and goes 1 % past the extreme on either side: a maximum of 5 gives 5
    // x 1.01 = 5.05, and -2 to 3 gives -2.02 to 3.03. A side without values stays at 0, as the top
    // does for {-4, -1}. An empty list and all zeros fall back to 0 to 1, so the axis keeps a
    // height.
    const std::vector<Case> cases = {
        {{0, 0, 0}, 0.0, 1.0},  {{}, 0.0, 1.0},         {{2, 5, 0}, 0.0, 5.05},
        {{-2, 3}, -2.02, 3.03}, {{-4, -1}, -4.04, 0.0},
    };
    for (const Case &c : cases) {
        const auto [lo, hi] = LatencyAxisRange(c.values);
        EXPECT_DOUBLE_EQ(lo, c.lo);
        EXPECT_DOUBLE_EQ(hi, c.hi);
    }
}

TEST(ResultFramesRules, VisibleColumnsAndSelectionTable)
{
    // The first member is a comma-separated list of ids to hide, the second the table indices that
    // remain. LAT_MIN and TX_TF_CUR take out 10 and 0, while UNKNOWN is passed over. Ids match by
    // exact case, so the lower-case entry hides nothing.
    const std::vector<std::pair<std::string, std::vector<int>>> cases = {
        {"", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"TX_TF_ACC", {0, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"LAT_MIN,TX_TF_CUR,UNKNOWN", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"tx_tf_acc", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const auto &[hidden, visible] : cases)
        EXPECT_EQ(VisibleFrameColumns(hidden), visible) << hidden;
    TNameIdTable table;
    TFrame_ResultFrames::GetCounterSelTable(table);
    // An assertion rather than an expectation, since the lines below index up to entry 9. The
    // entries stand in the order of the column indices: TX_TF_ACC is entry 1, the index that
    // hiding it removes above.
    ASSERT_EQ(table.size(), 11u);
    EXPECT_EQ(table[1].Name, "Tx Test Frame Accumulated");
    EXPECT_EQ(table[1].ID, "TX_TF_ACC");
    EXPECT_EQ(table[9].Name, "Latency (us) Maximum");
    EXPECT_EQ(table[9].ID, "LAT_MAX");
}

// The read-out's white digits inside the box below the dial's centre.
TEST(ResultFramesRules, GaugeReadOutCanBeSwitchedOff)
{
    // Qt needs an application object before the first widget is constructed, and this test has no
    // sheet fixture to provide one.
    ui_test::EnsureQtApplication();
    std::unique_ptr<TRateGauge> g(CreateRateGauge(nullptr, 0, 110, 100));
    g->resize(137, 137);
    g->SetValue(12.5, false);
    // For a gauge of 137 pixels the centre is 137 / 2 = 68, so the box spans x 38 to 97 and y 93
    // to 108.
    const QRect box(68 - 30, 68 + 25, 60, 16);
    // Renders the gauge afresh on each call and counts the nearly white pixels in the box. QRect's
    // right() and bottom() are the last pixels inside, hence the inclusive loops.
    auto whiteInBox = [&] {
        const QImage img = g->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                n += QColor(img.pixel(x, y)).lightness() > 240 ? 1 : 0;
        return n;
    };
    EXPECT_TRUE(g->ValueTextVisible());
    const int shown = whiteInBox();
    // Shows that digits really are painted; otherwise the zero expected after hiding them would
    // prove nothing.
    EXPECT_GT(shown, 20);
    g->SetValueTextVisible(false);
    // Zero also shows that no other part of the dial is white inside the box, so the count above
    // came from the digits alone.
    EXPECT_EQ(whiteInBox(), 0);
    // Hiding affects the painting, not the text: the read-out stays formatted with four decimals
    // and returns pixel for pixel when switched on again.
    EXPECT_EQ(g->ReadoutText(), QStringLiteral("12.5000"));
    g->SetValueTextVisible(true);
    EXPECT_EQ(whiteInBox(), shown);
}

// --- The sheet over emulated blocks ------------------------------------------------------

class ResultFramesSheet : public sheet_test::SheetFixture<TFrame_ResultFrames>
{
  protected:
    void SetUp() override
    {
        // The separator is set by a free function and so outlives the fixture. It is in place
        // before the sheet opens, and TearDown puts back '\0' so that later tests do not get
        // commas in their numbers.
        SetThousandSeparator(',');
        Open(0);
    }
    void TearDown() override
    {
        SetThousandSeparator('\0');
        SheetFixture::TearDown();
    }
    // Writes a parameter as display text, in the form a user would read it. The looked-up pointer
    // is used at once, so the id has to be one the channel has.
    void Set(std::uint16_t id, const std::string &value)
    {
        channel->Parameters().FindFromID(id)->SetDisplayValue(value);
    }
    QString Cell(int col, int row) const { return sheet->GridRx->Cells(col, row); }
    // Three flows by flow id 10, 11, 12 with traffic and latencies.
    void ScriptFlows()
    {
        Set(2816, "Test Frame Flow ID");
        for (int i = 0; i < 3; ++i)
            Set(static_cast<std::uint16_t>(2820 + i), std::to_string(10 + i));
        // 0x7 sets bits 0 to 2, matching the three flows scripted here; the fourth flow row is
        // expected to show dashes.
        channel->Parameters().SetIntValue(2819, 0x7);
        // The scenario is keyed by counter and flow index, not by flow id: index 0 is the flow
        // with id 10. What is written here reaches the sheet on the next Tick.
        auto &s = sheet_test::Scenario;
        s.current[{ciTxTestFrame, 0}] = sheet_test::Count(100);
        s.current[{ciTxTestFrame, 1}] = sheet_test::Count(200);
        // The Other count is scripted for the current values and not for the accumulated ones. The
        // current total is therefore 100 + 200 + 7 = 307, the accumulated one 1000 + 2000 = 3,000.
        s.current[{ciTxTestFrameOther, 0}] = sheet_test::Count(7);
        s.accumulated[{ciTxTestFrame, 0}] = sheet_test::Count(1000);
        s.accumulated[{ciTxTestFrame, 1}] = sheet_test::Count(2000);
        // The rates are the bytes times 8: 500,000 and 2,500,000 bit/s.
        s.current[{ciTxTestBytes, 0}] = sheet_test::Count(62500);
        s.current[{ciTxTestBytes, 1}] = sheet_test::Count(312500);
        s.current[{ciSequenceErr, 2}] = sheet_test::Count(3);
        s.accumulated[{ciLatencyMax, 1}] = sheet_test::Count(5000); // ns
    }
};

TEST_F(ResultFramesSheet, CellsOfThreeFlows)
{
    ScriptFlows();
    Tick();
    // GridColumnOf turns an index of the counter table into a grid column. Three leading columns
    // (caption, flow id, value) come first, so index 0 lands on column 3.
    const int tfCur = sheet->GridColumnOf(0), tfAcc = sheet->GridColumnOf(1);
    const int txRate = sheet->GridColumnOf(4), serrCur = sheet->GridColumnOf(6);
    const int serrAcc = sheet->GridColumnOf(7), latMax = sheet->GridColumnOf(9);
    ASSERT_EQ(tfCur, 3);
    struct Expect {
        int col, row;
        const char *text;
    };
    // Rows 0 and 1 are the header, rows 2 to 17 the sixteen flows, 18 is Other and 19 the total.
    // The rate of flow 0 is 500,000 bit/s and reads 1 by the rounding rule tested above. 5000 ns
    // read 5.000 in microseconds. Dashes stand where there is no value, as for the latency in the
    // total row.
    const std::vector<Expect> cases = {
        {1, 0, "Flow ID"},
        {1, 2, "10"},
        {1, 4, "12"},
        {1, 5, "--------"},
        {2, 17, "--------"},
        {0, 18, "Other"},
        {0, 19, "Total"},
        {tfCur, 2, "100"},
        {tfCur, 3, "200"},
        {tfCur, 18, "7"},
        {tfCur, 19, "307"},
        {tfAcc, 2, "1,000"},
        {tfAcc, 19, "3,000"},
        {txRate, 2, "1"},
        {txRate, 3, "2"},
        {serrCur, 4, "3"},
        {serrCur, 18, "--------"},
        {serrAcc, 18, "--------"},
        {latMax, 3, "5.000"},
        {latMax, 19, "--------"},
    };
    for (const Expect &e : cases)
        EXPECT_EQ(Cell(e.col, e.row).toStdString(), e.text) << e.col << "," << e.row;
    EXPECT_EQ(sheet->GridRx->ColWidth(1), sheet->FDefaultColWidths[1]);
    EXPECT_EQ(sheet->GridRx->ColWidth(2), 0); // no field values for type 0
    // The separators stand at the first column of each group: Tx and Rx frames at 3 and 5, the two
    // rates at 7 and 8, the sequence errors at 9, the latencies at 11. The alternative columns are
    // the current/accumulated pairs 3/4, 5/6 and 9/10.
    EXPECT_EQ(sheet->FColSeparators, (std::set<int>{3, 5, 7, 8, 9, 11}));
    EXPECT_EQ(sheet->FAlternativeCols, (std::set<int>{3, 4, 5, 6, 9, 10}));
    ASSERT_NE(sheet->CounterDisplayButton, nullptr);
    EXPECT_TRUE(sheet->CounterDisplayButton->isVisibleTo(sheet));

    // The chart: flow 2's maximum latency, the others empty.
    EXPECT_DOUBLE_EQ(sheet->LatencyBar(1), 5.0);
    EXPECT_DOUBLE_EQ(sheet->LatencyBar(0), 0.0);
    EXPECT_DOUBLE_EQ(sheet->LatencyAxis().first, 0.0);
    EXPECT_DOUBLE_EQ(sheet->LatencyAxis().second, 5.05);
}

TEST_F(ResultFramesSheet, AccumulatedDisplayMergesThePairIntoItsFirstColumn)
{
    ScriptFlows();
    Tick();
    // The type is set in code instead of by a click, so the test raises FDisplayTypeChanged
    // itself. The following Tick is the one expected to rearrange the cells.
    sheet->CounterDisplayButton->SetDisplayType(cdtAccum);
    sheet->FDisplayTypeChanged = true;
    Tick();
    EXPECT_EQ(Cell(3, 2), QStringLiteral("1,000"));
    EXPECT_EQ(Cell(3, 19), QStringLiteral("3,000"));
    // QSize holds columns by rows: the first cell of the pair now covers both columns, which is
    // why column 3 shows the accumulated 1,000.
    EXPECT_EQ(sheet->GridRx->CellSpan(3, 2), QSize(2, 1));
    sheet->CounterDisplayButton->SetDisplayType(cdtBoth);
    sheet->FDisplayTypeChanged = true;
    Tick();
    // Going back to both has to undo the span too, or the accumulated column would stay covered.
    EXPECT_EQ(Cell(3, 2), QStringLiteral("100"));
    EXPECT_EQ(sheet->GridRx->CellSpan(3, 2), QSize(1, 1));
}

TEST_F(ResultFramesSheet, HiddenColumnsBreakPairs)
{
    ScriptFlows();
    // With its accumulated partner hidden, the current Tx column no longer forms a pair. The
    // columns behind it move left by one, so the remaining pairs are 4/5 and 8/9 instead of 5/6
    // and 9/10.
    Set(ID_COUNTER_HIDE_TF, "TX_TF_ACC");
    sheet->CounterSettingChanged();
    Tick();
    EXPECT_EQ(sheet->GridRx->ColCount(), 3 + 10);
    EXPECT_EQ(sheet->FAlternativeCols, (std::set<int>{4, 5, 8, 9}));
    EXPECT_EQ(Cell(3, 0), QStringLiteral("Tx Test Frame"));
    EXPECT_EQ(Cell(4, 0), QStringLiteral("Rx Test Frame"));
    EXPECT_TRUE(sheet->CounterDisplayButton->isVisibleTo(sheet));

    // This breaks the last pairs as well. The display-type button has nothing left to switch and
    // is expected to disappear.
    Set(ID_COUNTER_HIDE_TF, "TX_TF_ACC,RX_TF_ACC,SERR_ACC,LAT_MAX,LAT_MIN");
    sheet->CounterSettingChanged();
    Tick();
    EXPECT_EQ(sheet->FAlternativeCols, std::set<int>{});
    EXPECT_FALSE(sheet->CounterDisplayButton->isVisibleTo(sheet));
}

TEST_F(ResultFramesSheet, AllLatenciesZeroGiveTheUnitAxis)
{
    // No flows are scripted, so the sixteen bars stay at zero and the axis takes its fallback of 0
    // to 1.
    Tick();
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(sheet->LatencyBar(i), 0.0);
    EXPECT_DOUBLE_EQ(sheet->LatencyAxis().first, 0.0);
    EXPECT_DOUBLE_EQ(sheet->LatencyAxis().second, 1.0);
}

TEST_F(ResultFramesSheet, UserDefinedTypeShowsValuesInHexadecimal)
{
    // The user-defined type swaps the two leading columns: flow ids shrink to width 0 and the
    // values get their default width. The hidden column's header still follows the number format.
    Set(2816, "User Defined");
    Set(2836, "255");
    Set(3947, "Hexadecimal");
    Tick();
    EXPECT_EQ(sheet->GridRx->ColWidth(1), 0);
    EXPECT_EQ(sheet->GridRx->ColWidth(2), sheet->FDefaultColWidths[2]);
    EXPECT_EQ(Cell(2, 0), QStringLiteral("Value (hex)"));
    EXPECT_EQ(Cell(1, 0), QStringLiteral("Flow ID (hex)"));
    EXPECT_EQ(Cell(2, 2), QStringLiteral("FF"));
}

TEST_F(ResultFramesSheet, GaugeRangesByStartupMode)
{
    struct Case {
        int mode;
        double max, band;
    };
    for (const Case &c : {Case{0, 110, 100}, Case{4, 50, 40}}) {
        // SetUp has already opened a sheet in mode 0, so each case closes the current one before
        // opening its own. The mode 4 sheet remains open for the value check below.
        Close();
        Open(c.mode);
        for (TRateGauge *g : sheet->FGauges) {
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->Minimum(), 0.0);
            EXPECT_EQ(g->Maximum(), c.max);
            EXPECT_EQ(g->Threshold(), c.band);
        }
    }
    // 40 Gbit/s on the Tx side: the flows plus the Other counter.
    sheet_test::Scenario.current[{ciTxTestBytes, 0}] = sheet_test::Count(3750000000);
    // The sum is 5,000,000,000 bytes, times 8 gives 40 Gbit/s. Nothing is scripted for the receive
    // side, so the second gauge stays at 0.
    sheet_test::Scenario.current[{ciTxTestBytesOther, 0}] = sheet_test::Count(1250000000);
    Tick();
    EXPECT_DOUBLE_EQ(sheet->FGauges[0]->Value(), 40.0);
    EXPECT_DOUBLE_EQ(sheet->FGauges[1]->Value(), 0.0);
}

// --- Scrolling and the chart pane ------------------------------------------------------

// With set type 0 the grid's columns are 40, 80, 0 (no field values), then
// the 11 table columns: 1216 pixels in all.
class ResultFramesLayout : public ResultFramesSheet
{
  protected:
    // The window is resized until the sheet has `width`.
    void SetSheetWidth(int width)
    {
        QWidget *w = form->Widget();
        // The window is changed by the difference, assuming the sheet follows it pixel for pixel;
        // the assertion checks that. An ASSERT inside a helper leaves the helper, not the calling
        // test.
        w->resize(w->width() + width - sheet->width(), w->height());
        QApplication::processEvents();
        ASSERT_EQ(sheet->width(), width);
    }
    void Hide(const std::string &ids)
    {
        Set(ID_COUNTER_HIDE_TF, ids);
        sheet->CounterSettingChanged();
        Tick();
    }
    // QRect::bottom() is the last row inside the grid, so the pane begins 5 pixels below it when
    // there is no scroll bar.
    int PaneTopWithoutBar() const { return sheet->GridRx->geometry().bottom() + 6; }
    // The display-type button's left edge in the grid's client area.
    int ButtonLeftInGrid() const
    {
        // The position goes through global coordinates, so it does not depend on which widget is
        // the button's parent. It turns negative once the column has scrolled out to the left.
        return sheet->GridRx->viewport()
            ->mapFromGlobal(sheet->CounterDisplayButton->mapToGlobal(QPoint(0, 0)))
            .x();
    }
};

TEST_F(ResultFramesLayout, ScrollBarWhileTheColumnsDoNotFitAndGaugeTextWithout)
{
    struct Step {
        const char *hidden;
        int sheetWidth;
        bool bar;
    };
    // The grid is the sheet less 4 pixels each side.
    const std::vector<Step> steps = {
        {"", 1224, false},                       // 1216 fit exactly
        {"", 1223, true},                        // one pixel short
        {"", 908, true},                         // 900 for 1216
        {"LAT_CUR,LAT_MAX,LAT_MIN", 908, false}, // 880 left
        {"LAT_CUR,LAT_MAX", 908, true},          // 992
        {"LAT_CUR,LAT_MAX", 1000, false},        // widened
        {"", 1000, true},                        //
        {"", 1300, false},                       //
    };
    Tick();
    // The steps run on one sheet, each starting from the state the last one left, so the bar has
    // to come and go in both directions. At 1000 with two latencies hidden, 1216 - 2 x 112 = 992
    // fits the grid exactly.
    for (const Step &st : steps) {
        SCOPED_TRACE(std::string(st.hidden) + " @" + std::to_string(st.sheetWidth));
        SetSheetWidth(st.sheetWidth);
        Hide(st.hidden);
        EXPECT_EQ(sheet->GridRx->width(), st.sheetWidth - 8);
        EXPECT_EQ(sheet->SbHorz->isVisible(), st.bar);
        for (TRateGauge *g : sheet->FGauges)
            EXPECT_EQ(g->ValueTextVisible(), !st.bar);
        // The bar takes its 18 pixels from the top of the pane: the height falls from 196 to 178
        // and the lower edge stays put.
        const int bar = st.bar ? 18 : 0;
        EXPECT_EQ(sheet->PaneChart->geometry(),
                  QRect(4, PaneTopWithoutBar() + bar, st.sheetWidth - 8, 196 - bar));
        if (st.bar) {
            EXPECT_EQ(sheet->SbHorz->geometry(),
                      QRect(4, sheet->GridRx->geometry().bottom() + 2, st.sheetWidth - 8, 18));
        }
    }
}

TEST_F(ResultFramesLayout, ChartPaneResizeRefitsTheGaugesToTheirSpacers)
{
    Tick();
    // The spacers run from 24 to 4 pixels above the pane's bottom; each
    // gauge is the largest square on its spacer, centred.
    struct Case {
        // A paneHeight of 0 leaves the pane as the sheet's layout sized it.
        int sheetWidth, paneHeight;
        QRect spacer0, gauge0;
    };
    // The spacer height is the pane's less 24 + 4, for example 196 - 28 = 168. The gauge's side is
    // the smaller of that and 137, and the rest is halved: 24 + (168 - 137) / 2 = 39. In a pane of
    // 100 the side is 72 and the centring moves to x, 10 + (137 - 72) / 2 = 42.
    const std::vector<Case> cases = {
        {1300, 0, QRect(10, 24, 137, 168), QRect(10, 39, 137, 137)}, // no bar: pane 196
        {908, 0, QRect(10, 24, 137, 150), QRect(10, 30, 137, 137)},  // bar: pane 178
        {908, 100, QRect(10, 24, 137, 72), QRect(42, 24, 72, 72)},   // the pane itself resized
        {908, 300, QRect(10, 24, 137, 272), QRect(10, 91, 137, 137)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.sheetWidth) + "/" + std::to_string(c.paneHeight));
        SetSheetWidth(c.sheetWidth);
        if (c.paneHeight > 0)
            sheet->PaneChart->resize(sheet->PaneChart->width(), c.paneHeight);
        for (int i = 0; i < 2; ++i) {
            const QPoint step(160 * i, 0);
            EXPECT_EQ(sheet->FGaugeSpacers[static_cast<std::size_t>(i)]->geometry(),
                      c.spacer0.translated(step));
            EXPECT_EQ(sheet->FGauges[static_cast<std::size_t>(i)]->geometry(), c.gauge0.translated(step));
        }
        // 520 wide, so that "Setup" fits beside it; it stays inside the pane.
        EXPECT_EQ(sheet->ChartLatency->geometry(), QRect(330, 0, 520, sheet->PaneChart->height()));
        // The chart ends at 330 + 520 = 850, which leaves 50 pixels in the 900 wide pane of the
        // narrow sheet.
        EXPECT_TRUE(sheet->PaneChart->rect().contains(sheet->BtnSetup->geometry()))
            << sheet->PaneChart->width();
    }
}

TEST_F(ResultFramesLayout, ScrollPositionIsCutSoTheLastColumnStaysInView)
{
    Tick();
    SetSheetWidth(908);
    // The numbers that follow are worked out for 900 pixels, so a different viewport ends the test
    // here.
    ASSERT_EQ(sheet->GridRx->viewport()->width(), 900);
    // From the right 112 x 3, 125, 77 x 3, 125, 77 fit (894): a page of 9
    // columns, and of the 14 columns the left one goes up to 14 - 9 = 5.
    EXPECT_EQ(sheet->SbHorz->minimum(), 0);
    EXPECT_EQ(sheet->SbHorz->maximum(), 5);
    EXPECT_EQ(sheet->SbHorz->pageStep(), 9);
    EXPECT_EQ(sheet->SbHorz->value(), 0);
    EXPECT_EQ(ButtonLeftInGrid(), 120); // column 3, after 40 + 80 + 0

    struct Case {
        int asked, position;
    };
    // Requests outside 0 to 5 are cut to the nearer end and 4 passes unchanged. The sheet's bar
    // and the grid's own bar must agree each time.
    for (const Case &c : {Case{13, 5}, Case{99, 5}, Case{-3, 0}, Case{4, 4}}) {
        SCOPED_TRACE(c.asked);
        sheet->SbHorzChange(c.asked);
        EXPECT_EQ(sheet->SbHorz->value(), c.position);
        EXPECT_EQ(sheet->GridRx->horizontalScrollBar()->value(), c.position);
    }
    sheet->SbHorz->setValue(9);
    EXPECT_EQ(sheet->SbHorz->value(), 5);
    EXPECT_EQ(sheet->GridRx->horizontalScrollBar()->value(), 5);
    // At the last position the grid puts the last column against its right
    // edge: columns 5 to 13 take 894 of the 900 pixels.
    EXPECT_EQ(sheet->GridRx->columnViewportPosition(13), 900 - 112);
    // The 900 - 894 = 6 spare pixels lie to the left of column 5, where part of column 4 shows.
    EXPECT_EQ(sheet->GridRx->columnViewportPosition(5), 6);
    // The display-type button stays over column 3, out to the left by its
    // 77 and column 4's 125.
    EXPECT_EQ(ButtonLeftInGrid(), 6 - 202);

    // The grid scrolled by itself: the bar and the button follow.
    sheet->GridRx->horizontalScrollBar()->setValue(3);
    EXPECT_EQ(sheet->SbHorz->value(), 3);
    // The scroll position counts columns, not pixels, so 3 brings column 3 and the button above it
    // to the left edge.
    EXPECT_EQ(sheet->GridRx->columnAt(0), 3);
    EXPECT_EQ(ButtonLeftInGrid(), 0);
    sheet->SbHorzChange(4);

    // A resize keeps the position while it is still allowed, else cuts it
    // (at 1122 pixels the 11 table columns and the empty Value column fit
    // from the right); a column re-layout scrolls back to the first column.
    struct Resize {
        int sheetWidth, page, maximum, position;
    };
    // At 1130 the viewport has 1122 pixels. Columns 3 to 13 take 1096 and column 2 takes 0, while
    // column 1 with its 80 no longer fits: a page of 12 and a maximum of 14 - 12 = 2. Position 4
    // is cut to 2 and stays there when the sheet narrows again.
    for (const Resize &r : {Resize{1000, 9, 5, 4}, Resize{1130, 12, 2, 2}, Resize{1000, 9, 5, 2}}) {
        SCOPED_TRACE(r.sheetWidth);
        SetSheetWidth(r.sheetWidth);
        EXPECT_EQ(sheet->SbHorz->pageStep(), r.page);
        EXPECT_EQ(sheet->SbHorz->maximum(), r.maximum);
        EXPECT_EQ(sheet->SbHorz->value(), r.position);
        EXPECT_EQ(sheet->GridRx->horizontalScrollBar()->value(), r.position);
    }
    // Without this column 1216 - 112 = 1104 pixels remain, still more than the 992 available, so
    // the bar stays visible while its position returns to 0.
    Hide("LAT_MIN");
    EXPECT_TRUE(sheet->SbHorz->isVisible());
    EXPECT_EQ(sheet->SbHorz->value(), 0);
    EXPECT_EQ(sheet->GridRx->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(ButtonLeftInGrid(), 120);
}

TEST_F(ResultFramesSheet, Screenshot)
{
    ScriptFlows();
    Tick();
    const QImage img = Screenshot("result_frames.png");
    EXPECT_EQ(img.size(), sheet->size());
    // Header cells are dark grey, the chart bar red.
    const QRect header(sheet->GridRx->geometry().topLeft(), QSize(sheet->GridRx->width(), 40));
    EXPECT_GT(sheet_test::CountPixels(img, header, ResultColor::Header, 8), 2000);
    // The chart's geometry is relative to its pane, so the pane's position is added to reach the
    // coordinates of the sheet's image.
    const QRect chart = sheet->ChartLatency->geometry().translated(sheet->PaneChart->pos());
    EXPECT_GT(sheet_test::CountReddish(img, chart), 50);
}

} // namespace
