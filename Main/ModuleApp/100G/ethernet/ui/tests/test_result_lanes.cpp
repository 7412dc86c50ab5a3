// The Individual sheet over the Ethernet measurement data of emulated
// blocks through the window's update tick: the tables of the 40GbE and the
// 100GbE application, lane values and LEDs, the totals and their LEDs, the
// Count/Rate button, the display type, the inserted skew of the transmit
// table, and a screenshot.
#include "SheetTestSupport.h"

#include "engine/Calc100G.h"
#include "framework/CommonParams.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/Buttons.h"
#include "ui/FrmResultLanes.h"

#include <QTest>

using namespace framework;
using namespace ethernet;
using sheet_test::Count;

namespace
{

constexpr int kBipCol = 10; // current column of "BIP Error"
// Twenty bits, one for each of the lanes 0 to 19.
constexpr std::uint32_t kAllLanes = 0xFFFFF;

class ResultLanesSheet : public sheet_test::SheetFixture<TFrame_ResultLanes>
{
  protected:
    void SetUp() override { Open(0); }
    // Lanes begin below two header rows, so lane n is in grid row n + 2.
    QString Rx(int col, int lane) const { return sheet->GridRx->Cells(col, lane + 2); }
    bool RxRed(int col, int lane) const
    {
        return sheet->GridRx->CellTextColor(col, lane + 2) == ResultColor::Error;
    }
    // Each entry of TotalInfo pairs the text field of a total with its LED, whose Tag holds the
    // state compared with the kLed constants.
    int TotalLed(int b) const { return sheet->TotalInfo[static_cast<std::size_t>(b)].second->Tag; }
    QString Total(int b) const { return sheet->TotalInfo[static_cast<std::size_t>(b)].first->text(); }
    // Every lane's statuses valid and normal, the port aligned.
    static void ScriptLocked()
    {
        auto &st = sheet_test::Scenario.status;
        // The first row holds the valid bits and the second the faults present now. Ones above
        // zeros therefore read as valid and normal. The last word of each row belongs to the port,
        // the others have a bit per lane.
        st[0] = {kAllLanes, kAllLanes, kAllLanes, 0x7};
        st[1] = {0, 0, 0, 0};
    }
};

TEST_F(ResultLanesSheet, TablesOfThe40GbEAnd100GbEApplications)
{
    struct Case {
        int mode, lanes;
        bool physicalColumn;
    };
    // Mode 4 is the four-lane table, in which the physical lane column is hidden; modes 0 and 10
    // have twenty lanes. SetUp has already opened a sheet, so the loop closes it first.
    for (const Case c : {Case{0, 20, true}, Case{4, 4, false}, Case{10, 20, true}}) {
        Close();
        Open(c.mode);
        Tick();
        EXPECT_EQ(sheet->GridRx->RowCount(), c.lanes + 2) << c.mode;
        EXPECT_EQ(sheet->GridTx->RowCount(), c.lanes + 2) << c.mode;
        EXPECT_EQ(sheet->GridTx->isColumnHidden(3), !c.physicalColumn) << c.mode;
        EXPECT_EQ(Rx(0, c.lanes - 1), QString::number(c.lanes - 1)) << c.mode;
        // Two neighbouring lanes share one physical lane, so its cell covers two rows: lanes 2k
        // and 2k + 1 carry the number k, 0 to 9 for twenty lanes.
        for (int k = 0; k < c.lanes / 2; ++k) {
            EXPECT_EQ(sheet->GridTx->CellSpan(3, 2 + 2 * k), QSize(1, 2)) << c.mode << " " << k;
            EXPECT_EQ(sheet->GridTx->Cells(3, 2 + 2 * k), QString::number(k)) << c.mode << " " << k;
        }
        // Header rows: 5.5 and 2 default rows, the same in both tables.
        EXPECT_EQ(sheet->GridRx->RowHeight(0), 116);
        // Two default rows make 42, so one is 21 pixels, and 5.5 x 21 = 115.5 becomes the 116 of
        // the upper header row.
        EXPECT_EQ(sheet->GridRx->RowHeight(1), 42);
        EXPECT_EQ(sheet->GridTx->RowHeight(0), 116);
        EXPECT_EQ(sheet->GridTx->RowHeight(1), 42);
    }
    EXPECT_EQ(sheet->RotatedCaption(sheet->GridRx, 1, 0), QStringLiteral("Sync Header Lock"));
    EXPECT_EQ(sheet->RotatedCaption(sheet->GridRx, 5, 0), QStringLiteral("Relative Skew (ns)"));
    EXPECT_EQ(sheet->RotatedCaption(sheet->GridTx, 3, 0), QStringLiteral("Physical Lane"));
    EXPECT_EQ(sheet->RotatedCaption(sheet->GridRx, 6, 0), QString()); // counter names stay level
    EXPECT_EQ(sheet->GridRx->Cells(6, 0), QStringLiteral("Invalid Sync Header"));
    EXPECT_EQ(sheet->LblAlgnStatus->text(), QStringLiteral(" Alignment Status "));
    EXPECT_EQ(sheet->LblInvBlock->text(), QStringLiteral(" Invalid Block Count "));
}

TEST_F(ResultLanesSheet, LaneValuesLedsAndPortStatuses)
{
    auto &s = sheet_test::Scenario;
    ScriptLocked();
    // A scripted zero is a valid count and reads as 0. A counter missing from the scenario reads
    // as dashes, which the last text case relies on.
    for (int lane = 0; lane < 20; ++lane) {
        s.current[{ciBipErr, lane}] = Count(0);
        s.accumulated[{ciBipErr, lane}] = Count(0);
    }
    s.current[{ciBipErr, 3}] = Count(4);
    s.accumulated[{ciBipErr, 3}] = Count(7);
    s.monitors[{miMarkerMap, 2}] = Count(5);
    // Relative skew arrives in tenths of a nanosecond: 123 is shown as 12.3.
    s.monitors[{miRelSkew, 1}] = Count(123);
    // A cleared valid bit makes the LED show no data, whatever the fault bits say about a normal
    // lane.
    s.status[0][0] = kAllLanes & ~(1u << 19);  // lane 19's lock not valid
    s.status[1][0] = 1u << 5;                  // lane 5 lost its sync header lock
    // The bit is set in the two history rows and left clear in the row of present faults, so the
    // LED shows history instead of an error.
    s.status[2][1] = s.status[3][1] = 1u << 6; // lane 6's marker lock lost earlier
    // This bit in the port word concerns the alignment; the HiBer LED is expected to stay normal
    // beside it.
    s.status[1][3] = 1u << 2;                  // not aligned
    s.current[{ciInvalidBlock, 0}] = Count(9);
    s.accumulated[{ciInvalidBlock, 0}] = Count(9);
    Tick();

    struct Text {
        int col, lane;
        const char *text;
        bool red;
    };
    const Text texts[] = {
        {kBipCol, 3, "4", true},      {kBipCol + 1, 3, "7", true}, {kBipCol, 0, "0", false},
        {kBipCol + 1, 0, "0", false}, {4, 2, "5", false},          {5, 1, "12.3", false},
        {6, 0, "--------", false}, // not in the scenario: not valid
    };
    for (const Text &t : texts) {
        EXPECT_EQ(Rx(t.col, t.lane), QString::fromLatin1(t.text)) << t.col << "," << t.lane;
        EXPECT_EQ(RxRed(t.col, t.lane), t.red) << t.col << "," << t.lane;
    }
    struct Led {
        int col, lane, led;
    };
    const Led leds[] = {
        {1, 0, kLedNormal}, {1, 5, kLedError}, {1, 19, kLedNoData}, {2, 6, kLedHistory}, {3, 6, kLedNormal},
    };
    for (const Led &l : leds)
        EXPECT_EQ(sheet->GridRx->CellImage(l.col, l.lane + 2), l.led) << l.col << "," << l.lane;
    EXPECT_EQ(sheet->PicAlgnStatus->Tag, kLedError);
    EXPECT_EQ(sheet->PicHiBer->Tag, kLedNormal);
    EXPECT_EQ(sheet->TxtInvBlockCurrent->text(), QStringLiteral("9"));
    // Normal, history and no-data LEDs are present too, and the tab still shows the error.
    EXPECT_EQ(TabLed(), kLedError);
}

TEST_F(ResultLanesSheet, TotalLedOverTheLanes)
{
    struct Case {
        const char *name;
        bool valid, running;
        std::uint64_t current, accumulated; // on lane 7, the others clean
        int led;
        const char *total;
    };
    // An error needs a current count while the measurement runs; accumulated errors without a
    // current one give history. When stopped, a current count of 2 does not light the LED. The
    // total's text is the accumulated sum, so that case reads 0. Without a valid lane there is
    // neither a state nor a number.
    const Case cases[] = {
        {"an error now while counting", true, true, 1, 1, kLedError, "1"},
        {"only earlier errors", true, true, 0, 3, kLedHistory, "3"},
        {"all lanes clean", true, true, 0, 0, kLedNormal, "0"},
        {"a current error while stopped", true, false, 2, 0, kLedNormal, "0"},
        {"no lane valid", false, true, 0, 0, kLedNoData, "--------"},
    };
    for (const Case &c : cases) {
        auto &s = sheet_test::Scenario;
        for (int lane = 0; lane < 20; ++lane) {
            // Flag bit 0 marks a count as valid. All twenty lanes are rewritten for each case, so
            // nothing carries over from the one before.
            const std::uint8_t flags = c.valid ? 1 : 0;
            s.current[{ciInvalidSh, lane}] = Count(lane == 7 ? c.current : 0, flags);
            s.accumulated[{ciInvalidSh, lane}] = Count(lane == 7 ? c.accumulated : 0, flags);
        }
        Tick(c.running);
        EXPECT_EQ(TotalLed(0), c.led) << c.name;
        EXPECT_EQ(Total(0), QString::fromLatin1(c.total)) << c.name;
    }
}

TEST_F(ResultLanesSheet, CountRateButtonSwitchesCountersTotalsAndWidths)
{
    auto &s = sheet_test::Scenario;
    for (int lane = 0; lane < 20; ++lane) {
        s.current[{ciBipErr, lane}] = Count(lane == 3 ? 4 : 0);
        s.accumulated[{ciBipErr, lane}] = Count(lane == 3 ? 7 : 1);
    }
    // One denominator under index 0 serves all lanes of its counter. The lane rate is thus 4 /
    // 1000, and the total divides by the denominator times the number of lanes.
    s.current[{ciBipErrDenom, 0}] = Count(1000);
    s.accumulated[{ciBipErrDenom, 0}] = Count(2000);
    s.current[{ciInvalidShDenom, 0}] = Count(0);
    s.accumulated[{ciInvalidShDenom, 0}] = Count(0);
    // The lanes count 0 to 19, which add up to the 190 expected as the total in count mode.
    for (int lane = 0; lane < 20; ++lane)
        s.accumulated[{ciInvalidSh, lane}] = Count(lane);
    Tick();
    // The designed widths are read before the first click, as the baseline for both modes.
    const std::array<int, 6> designed = sheet->DesignedColWidths();
    EXPECT_EQ(Total(2), QStringLiteral("26")); // 7 + 19 x 1

    struct Step {
        const char *caption;
        int widen;
        const char *laneCurrent, *laneAccum, *bipTotal, *ishTotal;
    };
    const Step steps[] = {
        // 4 / 1000, 7 / 2000; 26 / (2000 x 20 lanes); a zero denominator is invalid.
        {"Rate", 30, "4.00E-3", "3.50E-3", "6.50E-4", "--------"},
        {"Count", 0, "4", "7", "26", "190"},
    };
    for (const Step &st : steps) {
        // The sheet starts in count mode, so the first click leads to rates and the second back.
        // The caption changes with the click; the cells are checked after a Tick.
        QTest::mouseClick(sheet->BtnCntRate, Qt::LeftButton);
        EXPECT_EQ(sheet->BtnCntRate->text(), QString::fromLatin1(st.caption));
        Tick();
        // For rates the current column gains 30 pixels and its accumulated partner loses 30, so
        // each pair, and with it the table, keeps its width.
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(sheet->GridRx->ColWidth(6 + 2 * b),
                      designed[static_cast<std::size_t>(2 * b)] + st.widen);
            EXPECT_EQ(sheet->GridRx->ColWidth(7 + 2 * b),
                      designed[static_cast<std::size_t>(2 * b + 1)] - st.widen);
        }
        EXPECT_EQ(Rx(kBipCol, 3), QString::fromLatin1(st.laneCurrent)) << st.caption;
        EXPECT_EQ(Rx(kBipCol + 1, 3), QString::fromLatin1(st.laneAccum)) << st.caption;
        EXPECT_EQ(Total(2), QString::fromLatin1(st.bipTotal)) << st.caption;
        EXPECT_EQ(Total(0), QString::fromLatin1(st.ishTotal)) << st.caption;
        // Errors count from the counts whatever is shown.
        EXPECT_EQ(TabLed(), kLedError) << st.caption;
    }

    // Initialising the settings returns to counts at the designed widths.
    QTest::mouseClick(sheet->BtnCntRate, Qt::LeftButton);
    Tick();
    // The sheet is in rate mode here. Mode and caption return to counts at once, while the widths
    // are checked after the next Tick.
    channel->InitSettings();
    EXPECT_EQ(sheet->CountType(), cdCount);
    EXPECT_EQ(sheet->BtnCntRate->text(), QStringLiteral("Count"));
    Tick();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(sheet->GridRx->ColWidth(6 + i), designed[static_cast<std::size_t>(i)]);
}

TEST_F(ResultLanesSheet, DisplayTypeMergesTheCounterPairsAndTheBlockBoxes)
{
    auto &s = sheet_test::Scenario;
    s.current[{ciBipErr, 0}] = Count(2);
    s.accumulated[{ciBipErr, 0}] = Count(8);
    Tick();
    struct Case {
        TCounterDisplayType type;
        QSize span;
        const char *lane0;
        bool currentBox, accumBox;
    };
    // The order is that of the clicks: from both to current, to accumulated, and back to both. In
    // the first two states the pair's first cell spans two columns and shows the chosen count.
    const Case cases[] = {
        {cdtCurrent, QSize(2, 1), "2", true, false},
        {cdtAccum, QSize(2, 1), "8", false, true},
        {cdtBoth, QSize(1, 1), "2", true, true},
    };
    for (const Case &c : cases) {
        QTest::mouseClick(sheet->CounterDisplayButton, Qt::LeftButton);
        ASSERT_EQ(sheet->CounterDisplayButton->DisplayType(), c.type);
        Tick();
        EXPECT_EQ(sheet->GridRx->CellSpan(kBipCol, 2), c.span) << c.type;
        // Row 1 is the second header row; it has to merge together with the lane cells or the
        // headings would no longer match.
        EXPECT_EQ(sheet->GridRx->CellSpan(kBipCol, 1), c.span) << c.type;
        EXPECT_EQ(Rx(kBipCol, 0), QString::fromLatin1(c.lane0)) << c.type;
        EXPECT_EQ(sheet->TxtInvBlockCurrent->isVisible(), c.currentBox) << c.type;
        EXPECT_EQ(sheet->TxtInvBlockAccum->isVisible(), c.accumBox) << c.type;
    }
}

TEST_F(ResultLanesSheet, TransmitTableShowsMarkersAndTheInsertedSkew)
{
    TParamMgr &params = channel->Parameters();
    auto *lanes = dynamic_cast<TLaneNoParameter *>(params.FindFromID(ID_SKEW_LANE));
    ASSERT_NE(lanes, nullptr);
    // Lanes 1 and 4 are selected, one as the second and one as the first lane of its pair, with
    // lanes 0 and 5 left out for comparison.
    lanes->SetLaneSelected(0, false);
    lanes->SetLaneSelected(1, true);
    lanes->SetLaneSelected(4, true);
    params.SetIntValue(ID_SKEW, 100);

    struct Case {
        int skewType;
        QSize span0;
    };
    // Type 1 merges the skew cells of two lanes. The merged cell of lanes 0 and 1 still shows a
    // dash although lane 1 is selected, while that of lanes 4 and 5 shows the value. The final
    // return to type 0 checks that the spans are taken back.
    for (const Case c : {Case{0, QSize(1, 1)}, Case{1, QSize(1, 2)}, Case{0, QSize(1, 1)}}) {
        params.SetIntValue(ID_SKEW_TYPE, c.skewType);
        Tick();
        const QString ns = QString::number(SkewBitsToNs(0, c.skewType, 100), 'f', 1);
        EXPECT_EQ(sheet->GridTx->CellSpan(2, 2), c.span0) << c.skewType;
        EXPECT_EQ(sheet->GridTx->CellSpan(2, 6), c.span0) << c.skewType;
        EXPECT_EQ(sheet->GridTx->Cells(2, 2), QStringLiteral("-")) << c.skewType;
        EXPECT_EQ(sheet->GridTx->Cells(2, 6), ns) << c.skewType; // lane 4
        // Rows 3 and 7 are the second lanes of their pairs and lie under the merged cells for type
        // 1, so they are checked when each lane has its own cell.
        if (c.skewType == 0) {
            EXPECT_EQ(sheet->GridTx->Cells(2, 3), ns); // lane 1
            EXPECT_EQ(sheet->GridTx->Cells(2, 7), QStringLiteral("-"));
        }
    }
    EXPECT_EQ(sheet->GridTx->Cells(1, 2 + 3),
              QString::fromStdString(params.FindFromID(ID_LANE_MARKER + 3)->DisplayValue()));
    // Two empty texts would pass the comparison above, so the marker must also have content.
    EXPECT_FALSE(sheet->GridTx->Cells(1, 2 + 3).isEmpty());
}

TEST_F(ResultLanesSheet, ScreenshotOf100GShowsTablesAndLeds)
{
    ScriptLocked();
    // Lanes 0, 5, 10 and 15 get one error each, so the table has red numbers next to valid zeros.
    for (int lane = 0; lane < 20; ++lane)
        sheet_test::Scenario.current[{ciBipErr, lane}] = Count(lane % 5 == 0 ? 1 : 0);
    Tick();
    const QImage img = Screenshot("result-lanes-100g.png");
    ASSERT_EQ(img.size(), sheet->size());
    // Gives a widget's rectangle in the sheet's coordinates, those of the screenshot, however
    // deeply the widget is nested.
    const auto area = [&](QWidget *w) { return QRect(w->mapTo(sheet, QPoint(0, 0)), w->size()); };
    const QRect rx = area(sheet->GridRx);
    EXPECT_GT(sheet_test::CountPixels(img, rx, ResultColor::Header, 2), 10000);
    // Sixty green lock LEDs, the red BIP counts.
    EXPECT_GT(sheet_test::CountPixels(img, rx, QColor(0, 0xC0, 0), 30), 60 * 40);
    EXPECT_GT(sheet_test::CountReddish(img, rx), 20);
    // Rotated captions: white text in the grey header cells.
    const QRect head =
        sheet->GridRx->CellRect(1, 0).translated(sheet->GridRx->ClientArea()->mapTo(sheet, QPoint(0, 0)));
    EXPECT_GT(sheet_test::CountPixels(img, head, Qt::white, 60), 40);
    EXPECT_GT(sheet_test::CountPixels(img, area(sheet->GridTx), ResultColor::Header, 2), 3000);
}

} // namespace
