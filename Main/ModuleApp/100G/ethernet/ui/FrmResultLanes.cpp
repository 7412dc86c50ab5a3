/*
 * Builds and refreshes the lane table view: a receive grid, a transmit grid and a strip of
 * port-wide labels above them. Build creates the widgets, and OnShow sizes and captions the grids
 * for the lane count of the startup mode and then lets UpdateResult through. Clicks only change
 * state and raise a flag; UpdateResult applies the flagged layout change first and then writes the
 * measured values, feeding the same values to the error accumulation of the base class. Transmit
 * values come from the channel's parameters rather than from the measurement data.
 */
#include "ui/FrmResultLanes.h"

#include "engine/Calc100G.h"
#include "framework/AppBase.h"
#include "framework/CommonParams.h"
#include "framework/MeasControl.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/FormApp.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ethernet
{

using namespace framework;

// The position in this table fixes the grid columns: entry b owns the pair 6 + 2 * b and 7 + 2 *
// b, so the second entry stands in columns 8 and 9. TotalInfo uses the same index. Reordering the
// entries therefore moves whole column pairs.
const std::array<TLaneErrorCounter, 3> kLaneErrorCounters = {{
    {ciInvalidSh, ciInvalidShRate, ciInvalidShDenom},
    {ciAlignMarker, ciAlignMarkerRate, ciAlignMarkerDenom},
    {ciBipErr, ciBipErrRate, ciBipErrDenom},
}};

namespace
{

constexpr int kFrameWidth = 1073;
constexpr int kFrameHeight = 644;
constexpr int kFrmResultLanesDefaultRowHeight = 21;
// The widths add up to the grid's 847 pixels: 46 + 3 * 36 + 62 + 73 + 6 * 93. A wider column has
// to be paid for by another one or by the geometry set in Build.
constexpr int kRxColWidths[12] = {46, 36, 36, 36, 62, 73, 93, 93, 93, 93, 93, 93};
// These add up to 125, the width of GridTx.
constexpr int kTxColWidths[4] = {32, 31, 31, 31};
// Pixels moved from the accumulated to the current column in rate form. With 93 each the pair
// becomes 123 and 63, still 186 together.
constexpr int kRateWidening = 30;
// Columns 0 to 5 hold the lane number, three LEDs, the marker map and the skew; the three counter
// pairs follow.
constexpr int kFirstCounterCol = 6;

// Tells whether values of a data type are on display under the chosen display type.
bool FrmResultLanesIncludes(TCounterDisplayType display, TCounterDataType type)
{
    // Comparing the two tests covers both single displays: current with current gives true ==
    // true, accumulated with accumulated gives false == false, and a mixed pair gives false.
    return display == cdtBoth || (display == cdtCurrent) == (type == cdCurrent);
}

// The size is passed along because a string_view need not end in a null character.
QString Name(std::string_view s)
{
    return QString::fromLatin1(s.data(), static_cast<int>(s.size()));
}

} // namespace

// Always works on accumulated data, whatever the display type. In rate form the denominator is
// added up laneCount times, so 4 lanes with a denominator of 1000 give 4000, and a sum of 2 errors
// is then set against 4000.
TCounterValue LaneErrorTotal(TMeasDataProvider &data, const TLaneErrorCounter &counter, int laneCount,
                             TCounterCountType countType)
{
    const TCounterItemInfo &info = kCounterItems[counter.Count];
    const TCounterValue sum =
        data.AccumulateItemLanes(mdCounter, counter.Count, cdAccumulated, info.StatType, 0, false).Counter;
    if (countType == cdCount)
        return sum;
    const TCounterValue denom = data.AccumulateItemLanes(mdCounter, counter.Denom, cdAccumulated,
                                                         kCounterItems[counter.Denom].StatType, 0, false)
                                    .Counter;
    // The first lane assigns instead of adding, so nothing of the default-constructed value enters
    // the sum. With laneCount 0 the total stays in that default state.
    TCounterValue total;
    for (int lane = 0; lane < laneCount; ++lane)
        total = lane == 0 ? denom : CounterAdd(total, denom);
    return CounterRatio(sum, total);
}

TFrame_ResultLanes::TFrame_ResultLanes(TForm_App &owner) : TFrame_ResultBase(owner)
{
    Build();
}

TFrame_ResultLanes::TFrame_ResultLanes(QWidget *parent) : TFrame_ResultBase(parent)
{
    Build();
}

// Falls back to mode 0 when no application object exists. The mode decides the lane count, the
// visibility of the physical lane column and the skew conversion.
int TFrame_ResultLanes::StartupMode() const
{
    return AppInstance != nullptr ? AppInstance->StartupMode : 0;
}

// Creates what does not depend on the mode. Rows, captions, the total labels and
// CounterDisplayButton wait for OnShow, so these members are still null after construction.
void TFrame_ResultLanes::Build()
{
    setObjectName(QStringLiteral("Frame_ResultLanes"));
    resize(kFrameWidth, kFrameHeight);

    GridRx = new TResultGrid(this);
    GridRx->setObjectName(QStringLiteral("GridRx"));
    GridRx->setGeometry(130, 46, 847, 593);
    GridRx->SetColCount(12);
    GridRx->SetDefaultRowHeight(kFrmResultLanesDefaultRowHeight);
    for (int c = 0; c < 12; ++c)
        GridRx->SetColWidth(c, kRxColWidths[c]);

    GridTx = new TResultGrid(this);
    GridTx->setObjectName(QStringLiteral("GridTx"));
    GridTx->setGeometry(4, 46, 125, 593);
    GridTx->SetColCount(4);
    GridTx->SetDefaultRowHeight(kFrmResultLanesDefaultRowHeight);
    for (int c = 0; c < 4; ++c)
        GridTx->SetColWidth(c, kTxColWidths[c]);

    GrpAll2 = new QWidget(this);
    GrpAll2->setObjectName(QStringLiteral("GrpAll2"));
    GrpAll2->setGeometry(305, 0, 270, 21);
    auto *top = new QHBoxLayout(GrpAll2);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    LblAlgnStatus = new QLabel(GrpAll2);
    LblAlgnStatus->setObjectName(QStringLiteral("LblAlgnStatus"));
    PicAlgnStatus = new TLedImage(GrpAll2);
    PicAlgnStatus->setObjectName(QStringLiteral("PicAlgnStatus"));
    PicAlgnStatus->setFixedSize(kFrmResultLanesDefaultRowHeight, kFrmResultLanesDefaultRowHeight);
    top->addWidget(LblAlgnStatus);
    top->addWidget(PicAlgnStatus);
    top->addStretch(1);

    GrpAll = new QWidget(this);
    GrpAll->setObjectName(QStringLiteral("GrpAll"));
    // Right of the Count/Rate button, which stands at the top left, and
    // below the elapsed time at the top right.
    GrpAll->setGeometry(302, 25, 674, 21);
    auto *row = new QHBoxLayout(GrpAll);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    LblHiBer = new QLabel(GrpAll);
    LblHiBer->setObjectName(QStringLiteral("LblHiBer"));
    PicHiBer = new TLedImage(GrpAll);
    PicHiBer->setObjectName(QStringLiteral("PicHiBer"));
    PicHiBer->setFixedSize(kFrmResultLanesDefaultRowHeight, kFrmResultLanesDefaultRowHeight);
    LblInvBlock = new QLabel(GrpAll);
    LblInvBlock->setObjectName(QStringLiteral("LblInvBlock"));
    TxtInvBlockCurrent = new QLabel(GrpAll);
    TxtInvBlockCurrent->setObjectName(QStringLiteral("TxtInvBlockCurrent"));
    TxtInvBlockCurrent->setFrameStyle(QFrame::Box | QFrame::Plain);
    TxtInvBlockCurrent->setFixedWidth(162);
    TxtInvBlockAccum = new QLabel(GrpAll);
    TxtInvBlockAccum->setObjectName(QStringLiteral("TxtInvBlockAccum"));
    TxtInvBlockAccum->setFrameStyle(QFrame::Box | QFrame::Plain);
    TxtInvBlockAccum->setFixedWidth(200);
    row->addWidget(LblHiBer);
    row->addWidget(PicHiBer);
    row->addSpacing(8);
    row->addWidget(LblInvBlock);
    row->addWidget(TxtInvBlockCurrent);
    row->addWidget(TxtInvBlockAccum);
    row->addStretch(1);

    BtnCntRate = new framework::ui::TQvFlatButton(this);
    BtnCntRate->setObjectName(QStringLiteral("BtnCntRate"));
    BtnCntRate->setText(QStringLiteral("Count"));
    // Placed at the x of GridTx, 4, the button ends at 298, short of GrpAll at 302, and its height
    // of 43 keeps it above the grids, which start at 46.
    BtnCntRate->resize(294, 43);
    connect(BtnCntRate, &framework::ui::TQvButtonBase::OnClick, this, [this] { BtnCntRateClick(); });
}

// Keeps the caption as the cell's ordinary text but makes it transparent, and registers the cell
// in FRotated. DrawRotated and RotatedCaption both read the text back from the grid, so the
// caption is stored in one place.
void TFrame_ResultLanes::AddRotatedHeader(TResultGrid *grid, const QString &caption, int col, int row,
                                          int colSpan, int rowSpan)
{
    AddColumnHeader(caption, grid, col, row, colSpan, rowSpan, Qt::AlignCenter);
    // The grid draws no text of its own here; OnDrawCell turns it.
    if (QTableWidgetItem *it = grid->Cell(col, row))
        it->setForeground(QColor(Qt::transparent));
    // The key includes the grid because both tables have rotated headers at the same coordinates.
    // Being a set, it takes a repeated registration without growing.
    FRotated.insert({grid, {col, row}});
}

// Returns an empty string for a cell that was not registered, even if it holds text.
QString TFrame_ResultLanes::RotatedCaption(const TResultGrid *grid, int col, int row) const
{
    if (FRotated.count({grid, {col, row}}) == 0)
        return {};
    return grid->Cells(col, row);
}

// Does nothing for unregistered cells, so the draw hooks can call it for every cell.
void TFrame_ResultLanes::DrawRotated(TResultGrid *grid, QPainter &painter, int col, int row,
                                     const QRect &rect) const
{
    if (FRotated.count({grid, {col, row}}) == 0)
        return;
    painter.save();
    painter.setPen(ResultColor::HeaderText);
    QFont f = grid->CellFont(col, row);
    f.setPointSize(11);
    painter.setFont(f);
    // The origin moves to the cell's centre before turning, so the text rotates in place and reads
    // from bottom to top.
    painter.translate(rect.center());
    painter.rotate(-90);
    // Width and height are swapped because the axes are turned: a cell 36 wide and 158 high gives
    // a rectangle from (-79, -18), 158 long and 36 high. Left alignment then starts the text at
    // the cell's lower edge, 4 pixels in.
    const QRect turned(-rect.height() / 2, -rect.width() / 2, rect.height(), rect.width());
    painter.drawText(turned.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                     grid->Cells(col, row));
    painter.restore();
}

// Lays out both grids for the current mode. FLanes has to be known before the row counts are set,
// and the receive grid comes first because the transmit grid copies its header heights.
void TFrame_ResultLanes::OnShow()
{
    const int mode = StartupMode();
    // 1
    FLanes = framework::GetLaneCount(mode);
    // 2
    SetHeaderLabel(LblAlgnStatus, Name(kStatusItems[siAlignment].Name));
    SetHeaderLabel(LblHiBer, Name(kStatusItems[siHiBer].Name));
    SetHeaderLabel(LblInvBlock, Name(kCounterItems[ciInvalidBlock].Name));
    SetLedLabel(PicAlgnStatus);
    SetLedLabel(PicHiBer);
    SetValueLabel(TxtInvBlockCurrent, Qt::AlignRight | Qt::AlignVCenter);
    SetValueLabel(TxtInvBlockAccum, Qt::AlignRight | Qt::AlignVCenter);

    // 3: the receive table.
    GridRx->SetRowCount(FLanes + 2);
    SetupGrid(GridRx, true);
    AddRotatedHeader(GridRx, QStringLiteral("Rx Lane"), 0, 0, 1, 2);
    GridRx->SetRowHeight(1, 2 * kFrmResultLanesDefaultRowHeight);
    // 5.5 * 21 is 115.5, which lround takes to 116. Together with row 1 at 42 the rotated captions
    // get 158 pixels.
    GridRx->SetRowHeight(0, static_cast<int>(std::lround(5.5 * kFrmResultLanesDefaultRowHeight)));
    for (int r = 2; r < GridRx->RowCount(); ++r)
        GridRx->SetRowHeight(r, kFrmResultLanesDefaultRowHeight);
    AddRotatedHeader(GridRx, Name(kStatusItems[siShLock].Name), 1, 0, 1, 2);
    AddRotatedHeader(GridRx, Name(kStatusItems[siAmLock].Name), 2, 0, 1, 2);
    AddRotatedHeader(GridRx, Name(kStatusItems[siStability].Name), 3, 0, 1, 2);
    AddRotatedHeader(GridRx, Name(kMonitorItems[miMarkerMap].Name), 4, 0, 1, 2);
    AddRotatedHeader(GridRx, Name(kMonitorItems[miRelSkew].Name), 5, 0, 1, 2);
    for (int lane = 0; lane < FLanes; ++lane) {
        // Rows 0 and 1 are the header, so lane n stands in row n + 2 in both grids; UpdateResult
        // and ShowTransmitTable use the same offset.
        const int r = lane + 2;
        AddRowHeader(QString::number(lane), GridRx, 0, r, 1, 1, Qt::AlignRight | Qt::AlignVCenter);
        for (int c = 1; c <= 3; ++c)
            AddLedLabel(GridRx, c, r);
        AddValueLabel(GridRx, 4, r, Qt::AlignRight | Qt::AlignVCenter, false);
        AddValueLabel(GridRx, 5, r, Qt::AlignRight | Qt::AlignVCenter, false);
    }
    // 4: the error counters with their totals.
    for (int b = 0; b < 3; ++b) {
        const int col = kFirstCounterCol + 2 * b;
        const TCounterItemInfo &info = kCounterItems[kLaneErrorCounters[static_cast<std::size_t>(b)].Count];
        // Right-aligned and at 10 points, clear of the total's LED at the left.
        AddColumnHeader(Name(info.Name), GridRx, col, 0, 2, 1, Qt::AlignRight | Qt::AlignTop);
        if (QTableWidgetItem *it = GridRx->Cell(col, 0)) {
            QFont f = GridRx->CellFont(col, 0);
            f.setPointSize(10);
            it->setFont(f);
        }
        TotalInfo[static_cast<std::size_t>(b)].first =
            CreateTotalValueLabel(GridRx, col, 0, 2, 1, QStringLiteral("Total (Accumulated)"));
        // The total's label and LED float over the header cell rather than being cell contents, so
        // ApplyCountType has to place them again after a width change.
        TotalInfo[static_cast<std::size_t>(b)].second = CreateTotalLedLabel(GridRx, col, 0, 2, 1);
        AddColumnHeader(QStringLiteral("Current"), GridRx, col, 1, 1, 1, Qt::AlignCenter);
        AddColumnHeader(QStringLiteral("Accumulated"), GridRx, col + 1, 1, 1, 1, Qt::AlignCenter);
        for (int lane = 0; lane < FLanes; ++lane) {
            AddValueLabel(GridRx, col, lane + 2, Qt::AlignRight | Qt::AlignVCenter, false);
            AddValueLabel(GridRx, col + 1, lane + 2, Qt::AlignRight | Qt::AlignVCenter, false);
        }
    }
    // 5
    CounterDisplayButton = CreateDataTypeButton(
        GridRx, kFirstCounterCol, 1, 6, 1, [this](TCounterDisplayButton &) { FDisplayTypeChanged = true; });
    StripeGridRows(GridRx, 1, 2);
    // The columns 6, 8 and 10 passed here are the first of each counter pair. The rotated caption
    // is painted last so that it lies on top of the common drawing.
    GridRx->OnDrawCell = [this](QPainter &painter, int col, int row, const QRect &rect) {
        CommonDrawCell(painter, col, row, rect, {6, 8, 10});
        DrawRotated(GridRx, painter, col, row, rect);
    };

    // 6: the transmit table.
    GridTx->SetRowCount(FLanes + 2);
    SetupGrid(GridTx, true);
    // Both grids start at the same y, so equal header heights keep each lane's receive and
    // transmit rows side by side.
    GridTx->SetRowHeight(0, GridRx->RowHeight(0));
    GridTx->SetRowHeight(1, GridRx->RowHeight(1));
    for (int r = 2; r < GridTx->RowCount(); ++r)
        GridTx->SetRowHeight(r, kFrmResultLanesDefaultRowHeight);
    AddRotatedHeader(GridTx, QStringLiteral("Tx Lane"), 0, 0, 1, 2);
    AddRotatedHeader(GridTx, QStringLiteral("Marker Map"), 1, 0, 1, 2);
    AddRotatedHeader(GridTx, QStringLiteral("Ins Skew (ns)"), 2, 0, 1, 2);
    AddRotatedHeader(GridTx, QStringLiteral("Physical Lane"), 3, 0, 1, 2);
    for (int lane = 0; lane < FLanes; ++lane) {
        const int r = lane + 2;
        AddRowHeader(QString::number(lane), GridTx, 0, r, 1, 1, Qt::AlignRight | Qt::AlignVCenter);
        AddValueLabel(GridTx, 1, r, Qt::AlignRight | Qt::AlignVCenter, false);
        AddValueLabel(GridTx, 2, r, Qt::AlignRight | Qt::AlignVCenter, false);
        // Two neighbouring lanes share one physical lane header: lanes 0 and 1 stand under 0,
        // lanes 2 and 3 under 1. The min cuts the last span to one row when the lane count is odd.
        if (lane % 2 == 0)
            AddRowHeader(QString::number(lane / 2), GridTx, 3, r, 1, std::min(2, FLanes - lane),
                         Qt::AlignCenter);
    }
    GridTx->setColumnHidden(3, !Is100GFramedMode(mode));
    GridTx->OnDrawCell = [this](QPainter &painter, int col, int row, const QRect &rect) {
        DrawRotated(GridTx, painter, col, row, rect);
    };
    // ShowTransmitTable merges cells only when the skew type differs from this flag, so clearing
    // it makes the next update merge again if physical skew is set.
    FTxSkewMerged = false;
    // 7
    BtnCntRate->move(GridTx->x(), 0);
    BtnCntRate->raise();
    // 8
    for (int i = 0; i < 6; ++i)
        FColWidth[static_cast<std::size_t>(i)] = GridRx->ColWidth(kFirstCounterCol + i);
    StripeGridRows(GridTx, 1, 2);
    // Both flags are raised so that the next update applies the display and count type to the
    // newly laid out grid.
    FDisplayTypeChanged = true;
    FCountTypeChanged = true;
    // Set last, since UpdateResult relies on the rows, the total labels and CounterDisplayButton
    // made above.
    FShown = true;
}

// Returns to counts with both data types shown. This may run before OnShow, when
// CounterDisplayButton does not exist yet; the grid itself follows on the next update through the
// two flags.
void TFrame_ResultLanes::OnInitialize()
{
    if (CounterDisplayButton != nullptr)
        CounterDisplayButton->SetDisplayType(cdtBoth);
    FCountType = cdCount;
    BtnCntRate->setText(QStringLiteral("Count"));
    FDisplayTypeChanged = true;
    FCountTypeChanged = true;
}

// Switches the state and the button's text at once; the columns and values follow on the next
// update.
void TFrame_ResultLanes::BtnCntRateClick()
{
    FCountType = FCountType == cdCount ? cdRate : cdCount;
    BtnCntRate->setText(FCountType == cdCount ? QStringLiteral("Count") : QStringLiteral("Rate"));
    FCountTypeChanged = true;
}

// Needs CounterDisplayButton, so it may run only after OnShow. UpdateResult calls it before
// writing values, because the display type also decides which column of a pair takes the
// accumulated ones.
void TFrame_ResultLanes::ApplyDisplayType()
{
    const TCounterDisplayType display = CounterDisplayButton->DisplayType();
    for (int b = 0; b < 3; ++b) {
        const int col = kFirstCounterCol + 2 * b;
        SetCellDisplayType_Header(GridRx, col, 1, display);
        SetCellDisplayType_Range(GridRx, col, 2, display, true);
    }
    // The accumulated box follows the current one (the layout closes the gap).
    TxtInvBlockCurrent->setVisible(display != cdtAccum);
    TxtInvBlockAccum->setVisible(display != cdtCurrent);
}

// Redistributes the width inside each pair and then puts the floating labels, LEDs and the display
// type button back over their cells.
void TFrame_ResultLanes::ApplyCountType()
{
    for (int b = 0; b < 3; ++b) {
        const int col = kFirstCounterCol + 2 * b;
        const int widen = FCountType == cdRate ? kRateWidening : 0;
        // Starts from the saved widths, not the present ones, so repeated switching does not add
        // up.
        GridRx->SetColWidth(col, FColWidth[static_cast<std::size_t>(2 * b)] + widen);
        GridRx->SetColWidth(col + 1, FColWidth[static_cast<std::size_t>(2 * b + 1)] - widen);
    }
    // The totals stand over their pairs, which moved.
    for (int b = 0; b < 3; ++b) {
        const int col = kFirstCounterCol + 2 * b;
        const QRect r = GridRx->CellRangeRect(col, 0, 2, 1);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1 to get the lower
        // edge. The label keeps two edge widths of distance on each side, which takes four off its
        // width.
        if (QLabel *txt = TotalInfo[static_cast<std::size_t>(b)].first)
            txt->setGeometry(r.left() + 2 * kCxEdge, r.bottom() + 1 - 2 * kCyEdge - txt->height(),
                             r.width() - 4 * kCxEdge, txt->height());
        if (TLedImage *img = TotalInfo[static_cast<std::size_t>(b)].second)
            img->move(r.left() + 2 * kCxEdge, r.top() + 2 * kCyEdge);
    }
    // Done after all widths are set, as the button covers row 1 across all six counter columns.
    PlaceDataTypeButton(CounterDisplayButton, GridRx, kFirstCounterCol, 1, 6, 1);
}

// One tick of the display. Pending layout changes are applied even if there is no usable data, so
// the buttons still work without a measurement.
void TFrame_ResultLanes::UpdateResult(TMeasDataProvider *measData, TMeasControl &measCtrl)
{
    if (!FShown)
        return;
    try {
        // 1
        const bool counterRunning = measCtrl.IsStarted(mfCounter);
        ShowCounterElapsed(measCtrl);
        // 2-3
        if (FDisplayTypeChanged)
            ApplyDisplayType();
        if (FCountTypeChanged)
            ApplyCountType();
        // Cleared only after both steps have succeeded; if one throws, the flags stay up and the
        // next tick repeats the change.
        FDisplayTypeChanged = false;
        FCountTypeChanged = false;
        // The cast gives null for a null provider as well as for one of another type, so one test
        // covers both.
        auto *data = dynamic_cast<TMeasData100G *>(measData);
        if (data == nullptr)
            return;
        // The grid has rows for FLanes lanes only, while the data may report another number. The
        // smaller one keeps both the row and the lane index in range.
        const int lanes = std::min(FLanes, static_cast<int>(data->GetLaneCount()));
        const TCounterDisplayType display = CounterDisplayButton->DisplayType();

        // 4: port-wide.
        for (auto [status, img] : {std::pair{siAlignment, PicAlgnStatus}, std::pair{siHiBer, PicHiBer}}) {
            const TStatusValue v = data->GetStatusValue(status, 0, 0, false);
            ShowStatusValue(img, kStatusItems[status], v, true);
            AccumulateErrorStatus(kStatusItems[status], v);
        }
        const TCounterItemInfo &blockInfo = kCounterItems[ciInvalidBlock];
        const TCounterValue blockCur = data->GetCounterValue(cdCurrent, ciInvalidBlock, 0, 0, false);
        const TCounterValue blockAcc = data->GetCounterValue(cdAccumulated, ciInvalidBlock, 0, 0, false);
        ShowCounterValue(TxtInvBlockCurrent, blockInfo, blockCur);
        ShowCounterValue(TxtInvBlockAccum, blockInfo, blockAcc);
        // Current values count as errors only while the counter runs; accumulated ones are taken
        // on each tick, also after a stop.
        if (counterRunning)
            AccumulateErrorCounter(cdCurrent, blockInfo, blockCur);
        AccumulateErrorCounter(cdAccumulated, blockInfo, blockAcc);

        // 5: lane statuses and monitors.
        for (int lane = 0; lane < lanes; ++lane) {
            const int r = lane + 2;
            int col = 1;
            for (TStatusIndex status : {siShLock, siAmLock, siStability}) {
                const TStatusValue v = data->GetStatusValue(status, lane, 0, false);
                ShowStatusValue(GridRx, col++, r, kStatusItems[status], v);
                AccumulateErrorStatus(kStatusItems[status], v);
            }
            ShowCounterValue(GridRx, 4, r, kMonitorItems[miMarkerMap],
                             data->GetMonitorValue(miMarkerMap, lane, 0, false));
            ShowCounterValue(GridRx, 5, r, kMonitorItems[miRelSkew],
                             data->GetMonitorValue(miRelSkew, lane, 0, false));
        }

        // 6-7: the error counters and their totals.
        for (int b = 0; b < 3; ++b) {
            const TLaneErrorCounter &counter = kLaneErrorCounters[static_cast<std::size_t>(b)];
            // Only the displayed value switches to the rate. Error accumulation below keeps using
            // the count, so the Count/Rate button does not affect it.
            const TCounterIndex shown = FCountType == cdCount ? counter.Count : counter.Rate;
            const TCounterItemInfo &shownInfo = kCounterItems[shown];
            const TCounterItemInfo &countInfo = kCounterItems[counter.Count];
            const int col = kFirstCounterCol + 2 * b;
            for (TCounterDataType type : {cdCurrent, cdAccumulated}) {
                for (int lane = 0; lane < lanes; ++lane) {
                    // The type serves as column offset, 0 for current and 1 for accumulated. When
                    // accumulated values are shown alone they go to the pair's first column
                    // instead. Hidden types are skipped here but still reach the error
                    // accumulation below.
                    if (FrmResultLanesIncludes(display, type))
                        ShowCounterValue(GridRx, col + (display == cdtAccum ? 0 : type), lane + 2, shownInfo,
                                         data->GetCounterValue(type, shown, lane, 0, false));
                    if (counterRunning || type == cdAccumulated)
                        AccumulateErrorCounter(type, countInfo,
                                               data->GetCounterValue(type, counter.Count, lane, 0, false));
                }
            }
            auto [total, led] = TotalInfo[static_cast<std::size_t>(b)];
            // The total remains accumulated even when the lanes show current values only; just its
            // form, count or rate, follows the button.
            ShowCounterValue(total, shownInfo, LaneErrorTotal(*data, counter, lanes, FCountType));
            ShowStatusValue(led, AccumulateLaneStatus(*data, counter.Count, countInfo, lanes, counterRunning),
                            false);
        }

        // 8
        ShowTransmitTable(lanes);
    } catch (...) {
        // A tick shows what it could; the next one tries again.
    }
}

// Fills the transmit grid from the channel's parameters on each tick, so a changed setting appears
// without a notification. Without an owner form there are no parameters to read and the grid is
// left as it is.
void TFrame_ResultLanes::ShowTransmitTable(int laneCount)
{
    TForm_App *form = OwnerForm();
    if (form == nullptr)
        return;
    const TParamMgr &params = form->Channel().Parameters();
    const int mode = StartupMode();
    const bool physical = params.GetIntValue(ID_SKEW_TYPE, 0) == 1;
    // Null when the parameter is absent or of another type; the lanes then all show "-".
    const auto *laneSet = dynamic_cast<const TLaneNoParameter *>(params.FindFromID(ID_SKEW_LANE));
    const double skewBits = static_cast<double>(params.GetIntValue(ID_SKEW, 0));

    // Works on a copy so that lifting the upper limit for the inserted skew leaves the shared
    // table entry, which the receive skew uses, unchanged.
    TCounterItemInfo skewInfo = kMonitorItems[miRelSkew];
    skewInfo.MaxValue = std::numeric_limits<long double>::max();
    TCounterValue skew;
    skew.Flags = TCounterValueFlags{cvValid};
    // The value is kept in tenths of a nanosecond: 12.34 ns becomes 123.4 and is rounded to 123.
    skew.IntValue = std::llround(SkewBitsToNs(mode, physical ? 1 : 0, skewBits) * 10.0);
    const QString skewText = QString::fromStdString(FormatCounterValue(skewInfo, skew));

    // Merging or splitting happens only when the skew type changed. Both cells of a pair are
    // emptied then, so no text from the former layout remains; the loop below fills them again.
    if (physical != FTxSkewMerged) {
        for (int lane = 0; lane < laneCount; lane += 2) {
            if (physical)
                GridTx->MergeCells(2, lane + 2, 1, 2);
            else
                GridTx->SplitCells(2, lane + 2);
            UpdateCell(GridTx, 2, lane + 2, QString());
            UpdateCell(GridTx, 2, lane + 3, QString());
        }
        FTxSkewMerged = physical;
    }
    for (int lane = 0; lane < laneCount; ++lane) {
        const int r = lane + 2;
        // The marker parameters have consecutive IDs, one for each lane. A lane whose parameter is
        // not found keeps its cell text.
        if (const TParameter *marker = params.FindFromID(static_cast<std::uint16_t>(ID_LANE_MARKER + lane)))
            UpdateCell(GridTx, 1, r, QString::fromStdString(marker->DisplayValue()));
        // With physical skew the odd lane's cell is covered by the merged cell of the even lane
        // above it.
        if (physical && lane % 2 != 0)
            continue;
        // The order of the tests matters: the lane is checked against LaneCount() before
        // LaneSelected is asked about it.
        const bool inserted =
            laneSet != nullptr && lane < laneSet->LaneCount() && laneSet->LaneSelected(lane);
        UpdateCell(GridTx, 2, r, inserted ? skewText : QStringLiteral("-"));
    }
}

} // namespace ethernet
