/*
 * Shows the statistics of a no-frame channel: clock status, port frequency and a grid with one row
 * per lane. Build creates the widgets, OnShow gives the grids their headers and cells, and
 * UpdateResult, which does nothing before OnShow has run, writes the measured values. A new
 * display type is not applied at once: FDisplayTypeChanged is set and a later UpdateResult acts on
 * it. FPerLane remembers whether clock values stand per port or per lane, so the layout is rebuilt
 * just when that changes.
 */
#include "noframe/ui/FrmResultAll.h"

#include "noframe/engine/MeasDataNoframe.h"

#include "framework/MeasControl.h"
#include "framework/ui/FormApp.h"

#include <QPainter>

#include <string_view>

namespace noframe
{

using namespace framework;

namespace
{

constexpr int kTopGridsTop = 40;
constexpr int kLanesGridLeft = 2;
constexpr int kLanesGridTop = 88;
constexpr int kDefaultRowHeight = 20;
constexpr int kLaneColumns = 10;
// The widths add up to 972, two pixels less than the 974 that Build gives GridLanes.
constexpr int kColWidths[kLaneColumns] = {60, 96, 110, 96, 110, 110, 120, 110, 80, 80};
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// The value column pairs: counter, then current and accumulated side by side.
struct TPair {
    int Col;
    TCounterIndex Counter;
};
// Col is the "Current" column and Col + 1 the "Accumulated" one. UpdateResult adds the data type
// as a number to Col, which needs cdCurrent to be 0 and cdAccumulated to be 1.
constexpr TPair kPairs[3] = {{TFrame_ResultAll::kColPatSyncLoss, ciPatSyncLoss},
                             {TFrame_ResultAll::kColBitErrCount, ciBitErrCount},
                             {TFrame_ResultAll::kColBitErrRate, ciBitErrRate}};

QString Name(std::string_view s)
{
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool Includes(TCounterDisplayType display, TCounterDataType type)
{
    // Both sides of the comparison must agree: cdtCurrent with cdCurrent is true == true,
    // cdtCurrent with cdAccumulated is true == false and drops out. A display type other than
    // cdtBoth and cdtCurrent takes the accumulated values, by false == false.
    return display == cdtBoth || (display == cdtCurrent) == (type == cdCurrent);
}

// A line in the grid-line colour along the top of row 0.
void DrawTopLine(TResultGrid *grid, QPainter &painter, int row, const QRect &rect)
{
    if (row != 0)
        return;
    painter.setPen(grid->GridLineColor());
    TFrame_ResultBase::DrawCellVertSep(painter, rect);
}

} // namespace

TFrame_ResultAll::TFrame_ResultAll(TForm_App &owner) : TFrame_ResultBase(owner)
{
    Build();
}

TFrame_ResultAll::TFrame_ResultAll(QWidget *parent) : TFrame_ResultBase(parent)
{
    Build();
}

void TFrame_ResultAll::Build()
{
    setObjectName(QStringLiteral("Frame_ResultAll"));
    const auto label = [this](const char *name, const char *text, const QRect &r) {
        auto *lbl = new QLabel(Name(text), this);
        lbl->setObjectName(Name(name));
        lbl->setGeometry(r);
        return lbl;
    };
    const auto grid = [this](const char *name, const QRect &r) {
        auto *g = new TResultGrid(this);
        g->setObjectName(Name(name));
        g->setGeometry(r);
        g->SetDefaultRowHeight(kDefaultRowHeight);
        return g;
    };
    LblClockStatus = label("LblClockStatus", "Clock Status", {4, kTopGridsTop, 112, 2 * kDefaultRowHeight});
    // Two rows and one pixel more: 2 * 20 + 1 = 41.
    GridClockStatus = grid("GridClockStatus", {120, kTopGridsTop, 262, 2 * kDefaultRowHeight + 1});
    LblFrequency = label("LblFrequency", "Frequency", {400, kTopGridsTop, 100, 2 * kDefaultRowHeight});
    GridFrequency = grid("GridFrequency", {502, kTopGridsTop, 452, 2 * kDefaultRowHeight + 1});
    GridLanes = grid("GridLanes", {kLanesGridLeft, kLanesGridTop, 974, 544});
}

void TFrame_ResultAll::OnShow()
{
    // The clock status and the frequency of the port: a name and a value each.
    const struct {
        TResultGrid *Grid;
        QString Names[2];
        int Widths[2];
        bool Leds;
    } small[] = {
        {GridClockStatus,
         {Name(kCommonStatusItems[siClockLoss].Name), Name(kCommonStatusItems[siCdrUnlock].Name)},
         {200, 60},
         true},
        {GridFrequency,
         {Name(kCommonMonitorItems[miFrequency].Name), Name(kCommonMonitorItems[miFrequencyDiff].Name)},
         {300, 150},
         false}};
    for (const auto &s : small) {
        s.Grid->SetColCount(2);
        s.Grid->SetRowCount(2);
        SetupGrid(s.Grid, true);
        for (int r = 0; r < 2; ++r) {
            s.Grid->SetRowHeight(r, kDefaultRowHeight);
            AddRowHeader(s.Names[r], s.Grid, 0, r, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
            if (s.Leds)
                AddLedLabel(s.Grid, 1, r);
            else
                AddValueLabel(s.Grid, 1, r, kRight, false);
        }
        for (int c = 0; c < 2; ++c)
            s.Grid->SetColWidth(c, s.Widths[c]);
        // The handler outlives this loop and the array behind s, so it captures the grid pointer
        // by value.
        TResultGrid *g = s.Grid;
        g->OnDrawCell = [g](QPainter &painter, int, int row, const QRect &rect) {
            DrawTopLine(g, painter, row, rect);
        };
    }

    // The lanes.
    TResultGrid *g = GridLanes;
    g->SetColCount(kLaneColumns);
    // Starts with a row for each of kCounterLanes; UpdateResult brings the count to the lanes in
    // use.
    g->SetRowCount(kFirstLaneRow + kCounterLanes);
    SetupGrid(g, true);
    for (int c = 0; c < kLaneColumns; ++c)
        g->SetColWidth(c, kColWidths[c]);
    // The header rows are 20, 60 and 40 high, 120 together. The tall middle row leaves space under
    // the top-aligned "Count" and "Rate" for the totals, which are put in the same cells.
    g->SetRowHeight(0, kDefaultRowHeight);
    g->SetRowHeight(1, 3 * kDefaultRowHeight);
    g->SetRowHeight(2, 2 * kDefaultRowHeight);
    AddColumnHeader(QStringLiteral("Rx Lane"), g, kColLane, 0, 1, 3, Qt::AlignCenter);
    AddColumnHeader(Name(kCounterItems[ciPatSyncLoss].Name) + QStringLiteral("\n(s)"), g, kColPatSyncLoss, 0,
                    2, 2, Qt::AlignCenter);
    // The LED takes the same cells as the header above it, so position and span have to be changed
    // in both calls.
    PicLed_PSLoss = CreateTotalLedLabel(g, kColPatSyncLoss, 0, 2, 2);
    AddColumnHeader(QStringLiteral("Bit Errors"), g, kColBitErrCount, 0, 4, 1, Qt::AlignCenter);
    PicLed_Ber = CreateTotalLedLabel(g, kColBitErrCount, 0, 4, 1);
    AddColumnHeader(QStringLiteral("Count"), g, kColBitErrCount, 1, 2, 1, Qt::AlignHCenter | Qt::AlignTop);
    AddColumnHeader(QStringLiteral("Rate"), g, kColBitErrRate, 1, 2, 1, Qt::AlignHCenter | Qt::AlignTop);
    LblTotal_Ber[0] =
        CreateTotalValueLabel(g, kColBitErrCount, 1, 2, 1, QStringLiteral("Total (Accumulated)"));
    LblTotal_Ber[1] =
        CreateTotalValueLabel(g, kColBitErrRate, 1, 2, 1, QStringLiteral("Total (Accumulated)"));
    for (const TPair &p : kPairs) {
        AddColumnHeader(QStringLiteral("Current"), g, p.Col, 2, 1, 1, Qt::AlignCenter);
        AddColumnHeader(QStringLiteral("Accumulated"), g, p.Col + 1, 2, 1, 1, Qt::AlignCenter);
    }
    AddColumnHeader(QStringLiteral("Frequency"), g, kColFrequency, 0, 2, 1, Qt::AlignCenter);
    AddColumnHeader(QStringLiteral("Hz"), g, kColFrequency, 1, 1, 2, Qt::AlignCenter);
    AddColumnHeader(QStringLiteral("ppm"), g, kColFrequencyDiff, 1, 1, 2, Qt::AlignCenter);
    AddColumnHeader(QStringLiteral("CDR Unlock"), g, kColCdrUnlock, 0, 1, 3, Qt::AlignCenter);
    BuildLaneRows(kFirstLaneRow);
    // Spans the six "Current" and "Accumulated" cells of row 2, two for each entry of kPairs. A
    // click just sets the flag; the grid changes in the next UpdateResult that gets that far.
    CounterDisplayButton = CreateDataTypeButton(
        g, kColPatSyncLoss, 2, 6, 1, [this](TCounterDisplayButton &) { FDisplayTypeChanged = true; });
    g->OnDrawCell = [](QPainter &painter, int col, int row, const QRect &rect) {
        CommonDrawCell(painter, col, row, rect, {kColBitErrCount, kColBitErrRate, kColFrequency});
    };
    // -1 equals neither 0 nor 1, so the next ShowLaneLayout cannot return early and sets up the
    // layout in full.
    FPerLane = -1;
    FDisplayTypeChanged = true;
    FShown = true;
}

void TFrame_ResultAll::BuildLaneRows(int fromRow)
{
    TResultGrid *g = GridLanes;
    // The caller sets the row count first; rows before fromRow keep their cells.
    for (int r = fromRow; r < g->RowCount(); ++r) {
        g->SetRowHeight(r, kDefaultRowHeight);
        AddRowHeader(QString::number(r - kFirstLaneRow), g, kColLane, r, 1, 1, kRight);
        for (int c = kColPatSyncLoss; c < kColCdrUnlock; ++c)
            AddValueLabel(g, c, r, kRight, false);
        AddLedLabel(g, kColCdrUnlock, r);
    }
    // Striped from the first lane row, not from fromRow, so old and added rows follow one pattern.
    StripeGridRows(g, kColPatSyncLoss, kFirstLaneRow);
}

void TFrame_ResultAll::OnInitialize()
{
    // The button is made in OnShow, so it can still be null here; the flag is set in either case.
    if (CounterDisplayButton != nullptr)
        CounterDisplayButton->SetDisplayType(cdtBoth);
    FDisplayTypeChanged = true;
}

void TFrame_ResultAll::ApplyDisplayType(TCounterDisplayType type)
{
    // Row 2 holds the "Current" and "Accumulated" headers; the lane rows below must change with
    // them to stay aligned.
    for (const TPair &p : kPairs) {
        SetCellDisplayType_Header(GridLanes, p.Col, 2, type);
        SetCellDisplayType_Range(GridLanes, p.Col, kFirstLaneRow, type, true);
    }
}

void TFrame_ResultAll::ShowLaneLayout(bool perLane)
{
    // Called on each update, so an unchanged layout returns here. Otherwise the cells blanked
    // below would lose their values every time.
    if (FPerLane == static_cast<int>(perLane))
        return;
    FPerLane = perLane ? 1 : 0;
    GridFrequency->setVisible(!perLane);
    LblFrequency->setVisible(!perLane);
    for (int c = kColFrequency; c <= kColCdrUnlock; ++c) {
        GridLanes->setColumnHidden(c, !perLane);
        if (perLane)
            for (int r = kFirstLaneRow; r < GridLanes->RowCount(); ++r) {
                // Columns coming back are emptied first: "-" without an image for the CDR state,
                // no text for the frequencies. Step 10 of UpdateResult then fills the lanes that
                // have values.
                UpdateCell(GridLanes, c, r, c == kColCdrUnlock ? QStringLiteral("-") : QString());
                if (c == kColCdrUnlock)
                    GridLanes->SetCellImage(c, r, -1);
            }
    }
    // The CDR state stands per lane then: the port's row goes.
    GridClockStatus->SetRowCount(perLane ? 1 : 2);
    // Row 1 went when the row count became 1, so its height, header and LED are made again on the
    // way back.
    if (!perLane) {
        GridClockStatus->SetRowHeight(1, kDefaultRowHeight);
        AddRowHeader(Name(kCommonStatusItems[siCdrUnlock].Name), GridClockStatus, 0, 1, 1, 1,
                     Qt::AlignLeft | Qt::AlignVCenter);
        AddLedLabel(GridClockStatus, 1, 1);
    }
}

void TFrame_ResultAll::UpdateResult(TMeasDataProvider *measData, TMeasControl &measCtrl)
{
    if (!FShown)
        return;
    // 1
    auto *data = dynamic_cast<TMeasDataNoframe *>(measData);
    // A null provider or one of another class leaves the sheet as it stands.
    if (data == nullptr)
        return;
    const bool running = measCtrl.IsStarted(mfCounter);
    // Read once, so the layout and the values of this pass use the same display type.
    const TCounterDisplayType type = CounterDisplayButton->DisplayType();
    // 2
    if (FDisplayTypeChanged) {
        ApplyDisplayType(type);
        FDisplayTypeChanged = false;
    }
    // 3
    std::int64_t secs = 0;
    // When no elapsed time is available, zero is shown.
    if (!data->GetElapsedTime(mfCounter, secs, 0, false))
        secs = 0;
    const QString elapsed = QString::fromStdString(FormatElapsedTime(secs));
    if (TextCounterElapsed->text() != elapsed)
        TextCounterElapsed->setText(elapsed);
    // 4
    const int lanes = data->LaneCount();
    const bool perLane = data->CommonData.ClockHasLane;
    ShowLaneLayout(perLane);
    // 5
    for (int r = 0; r < 2 && !perLane; ++r) {
        // The row number serves as the enum value, so 0 and 1 must be miFrequency and
        // miFrequencyDiff to match the row names set in OnShow.
        const auto item = static_cast<TMonitorIndex_Common>(r);
        ShowCounterValue(GridFrequency, 1, r, kCommonMonitorItems[item],
                         data->GetCommonMonitorValue(item, 0, 0, false));
    }
    for (int r = 0; r < GridClockStatus->RowCount(); ++r) {
        // In the per-lane layout this grid has one row, so the CDR state is skipped here and read
        // for each lane in step 10.
        const TStatusIndex_Common item = r == 0 ? siClockLoss : siCdrUnlock;
        const TStatusValue v = data->GetCommonStatusValue(item, 0, 0, false);
        ShowStatusValue(GridClockStatus, 1, r, kCommonStatusItems[item], v);
        AccumulateErrorStatus(kCommonStatusItems[item], v);
    }
    // 6
    const int rows = kFirstLaneRow + lanes;
    // Going from 20 lanes to 10 drops ten rows and builds none; going back builds from row
    // kFirstLaneRow + 10 on. Step 2 has already run in this pass, so the flag set here takes
    // effect in the next one.
    if (GridLanes->RowCount() != rows) {
        const int before = GridLanes->RowCount();
        GridLanes->SetRowCount(rows);
        if (rows > before)
            BuildLaneRows(before);
        FDisplayTypeChanged = true;
    }
    // 7
    for (const TPair &p : kPairs) {
        const TCounterItemInfo &info = kCounterItems[p.Counter];
        for (TCounterDataType t : {cdCurrent, cdAccumulated}) {
            // Runs over all kCounterLanes, not just those in use: the row test below keeps lanes
            // without a row off the grid, but their values still go to AccumulateErrorCounter.
            for (int lane = 0; lane < kCounterLanes; ++lane) {
                const TCounterValue v = data->GetCounterValue(t, p.Counter, lane, 0, false);
                const int row = kFirstLaneRow + lane;
                // With cdtBoth the accumulated value goes to Col + 1; a single display type is
                // written to Col, whichever type it is.
                if (Includes(type, t) && row < GridLanes->RowCount())
                    ShowCounterValue(GridLanes, p.Col + (type == cdtBoth ? static_cast<int>(t) : 0), row,
                                     info, v);
                // Current values count towards the error state just while the counter runs;
                // accumulated ones count after it has stopped as well.
                if (running || t == cdAccumulated)
                    AccumulateErrorCounter(t, info, v);
            }
        }
    }
    // 8
    ShowStatusValue(PicLed_PSLoss,
                    AccumulateLaneStatus(*data, ciPatSyncLoss, kCounterItems[ciPatSyncLoss], lanes, running),
                    false);
    // Count and rate share this LED, which is judged by the bit error count.
    ShowStatusValue(PicLed_Ber,
                    AccumulateLaneStatus(*data, ciBitErrCount, kCounterItems[ciBitErrCount], lanes, running),
                    false);
    // 9: the rate of the sums, not the mean of the lanes' rates.
    const TCounterItemInfo &countInfo = kCounterItems[ciBitErrCount];
    const TCounterItemInfo &clockInfo = kCounterItems[ciClockCount];
    // Example: 1 error in 10 clocks on one lane and 1 in 990 on another give 2 / 1000 = 0.002,
    // while the mean of the two rates would be about 0.05.
    const TCounterValue errors =
        data->AccumulateItemLanes(mdCounter, ciBitErrCount, cdAccumulated, countInfo.StatType, 0, false)
            .Counter;
    const TCounterValue clock =
        data->AccumulateItemLanes(mdCounter, ciClockCount, cdAccumulated, clockInfo.StatType, 0, false)
            .Counter;
    ShowCounterValue(LblTotal_Ber[0], countInfo, errors);
    ShowCounterValue(LblTotal_Ber[1], kCounterItems[ciBitErrRate], CounterRatio(errors, clock));
    // 10
    if (perLane) {
        // Stops at kMeasLaneValues or at the last grid row, whichever comes first, so neither the
        // values nor the rows are overrun.
        for (int lane = 0; lane < kMeasLaneValues && kFirstLaneRow + lane < GridLanes->RowCount(); ++lane) {
            const int row = kFirstLaneRow + lane;
            ShowCounterValue(GridLanes, kColFrequency, row, kCommonMonitorItems[miFrequency],
                             data->GetCommonMonitorValue(miFrequency, lane, 0, false));
            ShowCounterValue(GridLanes, kColFrequencyDiff, row, kCommonMonitorItems[miFrequencyDiff],
                             data->GetCommonMonitorValue(miFrequencyDiff, lane, 0, false));
            const TStatusValue v = data->GetCommonStatusValue(siCdrUnlock, lane, 0, false);
            ShowStatusValue(GridLanes, kColCdrUnlock, row, kCommonStatusItems[siCdrUnlock], v);
            // Stands in for the port's CDR state, which step 5 leaves out in this layout.
            AccumulateErrorStatus(kCommonStatusItems[siCdrUnlock], v);
        }
    }
}

} // namespace noframe
