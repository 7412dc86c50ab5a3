/*
 * Shows the Tx and Rx counters, clock status and frequencies of a channel in one grid, with three
 * gauges beside it. A fixed table names each row and its data source; the hidden-row setting picks
 * the rows that get a grid line. OnShow must run before results are drawn, since it creates the
 * headings, the display button and the gauges. Changes of the setting or the display type just
 * raise flags, and the next UpdateResult rebuilds the grid before it writes values. Hidden rows
 * are not drawn but still feed the error state.
 */
#include "ui/FrmResultAll.h"

#include "framework/MeasControl.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/FormApp.h"
#include "framework/ui/PanelFonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <sstream>

namespace ethernet
{

using namespace framework;
using S = TResultAllSource;

// Each row holds its caption, its id, then kind and item number for Tx and the same for Rx. The
// kind decides which item table the number indexes, so the two must be changed together. The ids
// are matched against the hidden-row setting. Order matters twice: it is the display order, and
// the kRow constants below index into it.
const std::array<TResultAllRow, kResultAllRowCount> kResultAllRows = {{
    {"Clock Status", "LOS", S::CommonStatus, siClockLoss, S::CommonStatus, siCdrUnlock},
    {"Frequency (Hz)", "FREQ", S::Monitor, miTxFrequency, S::CommonMonitor, miFrequency},
    {"Difference (ppm)", "FREQ_D", S::Monitor, miTxFrequencyDiff, S::CommonMonitor, miFrequencyDiff},
    {"PCS", "", S::None, 0, S::None, 0},
    {"LF", "LF", S::Counter, ciTxLf, S::Counter, ciRxLF},
    {"RF", "RF", S::Counter, ciTxRf, S::Counter, ciRxRF},
    {"Error Signals", "ESIG", S::None, 0, S::Counter, ciErrorSignals},
    {"Ethernet", "", S::None, 0, S::None, 0},
    {"Errored Bytes", "EBYTE", S::Counter, ciTxErrorBytes, S::Counter, ciRxErrorBytes},
    {"Good Bytes", "GBYTE", S::Counter, ciTxGoodBytes, S::Counter, ciRxGoodBytes},
    {"FCS Errors", "FCS", S::Counter, ciTxFcsError, S::Counter, ciRxFcsError},
    {"Fragments", "FRAG", S::Counter, ciTxFragment, S::Counter, ciRxFragment},
    {"Oversize & FCS Errors", "OAF", S::Counter, ciTxOverFcs, S::Counter, ciRxOverFcs},
    {"Undersize", "USIZE", S::Counter, ciTxUndersize, S::Counter, ciRxUndersize},
    {"Oversize", "OSIZE", S::Counter, ciTxOversize, S::Counter, ciRxOversize},
    {"Good Frames", "GFRAME", S::Counter, ciTxGoodFrames, S::Counter, ciRxGoodFrames},
    {"Rate (bit/s)", "BPS", S::Counter, ciTxRateBps, S::Counter, ciRxRateBps},
    {"Rate (%)", "RATE", S::Counter, ciTxRatePerc, S::Counter, ciRxRatePerc},
    {"Pause Frame", "PAUSE", S::None, 0, S::Counter, ciPauseFrame},
    {"Trigger Condition", "TRIG", S::None, 0, S::Counter, ciTriggerCond},
    {"Broadcast Frames", "BCAST_F", S::Counter, ciTxBcastFrames, S::Counter, ciRxBcastFrames},
    {"Broadcast Bytes", "BCAST_B", S::Counter, ciTxBcastBytes, S::Counter, ciRxBcastBytes},
    {"Multicast Frames", "MCAST_F", S::Counter, ciTxMcastFrames, S::Counter, ciRxMcastFrames},
    {"Multicast Bytes", "MCAST_B", S::Counter, ciTxMcastBytes, S::Counter, ciRxMcastBytes},
    {"MPLS-TP", "MPLSTP", S::Counter, ciTxMplsFrame, S::Counter, ciRxMplsFrame},
    {"PBB", "PBB", S::Counter, ciTxPBB, S::Counter, ciRxPBB},
    {"ARP Request", "ARP_REQ", S::Counter, ciTxArpRequest, S::Counter, ciRxArpRequest},
    {"ARP Reply", "ARP_REP", S::Counter, ciTxArpReply, S::Counter, ciRxArpReply},
    {"PINGv4 Request", "PINGV4_REQ", S::Counter, ciTxPingRequest, S::Counter, ciRxPingRequest},
    {"PINGv4 Reply", "PINGV4_REP", S::Counter, ciTxPingReply, S::Counter, ciRxPingReply},
    {"NDP (NS)", "NDP_NS", S::Counter, ciTxV6NS, S::Counter, ciRxV6NS},
    {"NDP (NA)", "NDP_NA", S::Counter, ciTxV6NA, S::Counter, ciRxV6NA},
    {"PINGv6 Request", "PINGV6_REQ", S::Counter, ciTxV6PingRequest, S::Counter, ciRxV6PingRequest},
    {"PINGv6 Reply", "PINGV6_REP", S::Counter, ciTxV6PingReply, S::Counter, ciRxV6PingReply},
    {"BER", "", S::None, 0, S::None, 0},
    {"Bit Errors (Count)", "BER_CNT", S::None, 0, S::Counter, ciPrbsBitCount},
    {"Bit Errors (Rate)", "BER_RATE", S::None, 0, S::Counter, ciPrbsBitRate},
    {"Pattern Sync Loss (s)", "PSLOSS", S::None, 0, S::Counter, ciPatSyncLoss},
}};

namespace
{

constexpr int kGridLeft = 4;
constexpr int kFrmResultAllGridTop = 56;
constexpr int kGridWidth = 808;
constexpr int kGridHeight = 577;
constexpr int kDefaultRowHeight = 21;
// Caption column first, then Current and Accumulated for Tx and for Rx. They add up to 805, which
// fits the grid width of 808.
constexpr int kColWidths[5] = {186, 129, 181, 128, 181};
constexpr int kScrollBarWidth = 48;
constexpr int kCategoryHeight = 2; // 2 x SM_CYBORDER
constexpr int kGaugeSide = 137;
// This and the next two are positions in kResultAllRows, not grid rows. They must follow when a
// row is inserted or removed above them: 14 is "Oversize", 24 is "MPLS-TP" and 0 is "Clock
// Status".
constexpr int kRowOversize = 14;
constexpr int kRowMplstp = 24;
constexpr int kRowClock = 0;

QString Q(const char *s)
{
    return QString::fromUtf8(s);
}

bool Includes(TCounterDisplayType display, TCounterDataType type)
{
    // For a single-type display the two comparisons must agree: cdtAccum with cdAccumulated gives
    // false == false, so it is included, while cdtAccum with cdCurrent gives false == true and is
    // not.
    return display == cdtBoth || (display == cdtCurrent) == (type == cdCurrent);
}

double FloatOf(const TCounterItemInfo &info, const TCounterValue &v)
{
    // An invalid counter reads as 0, so a gauge falls to zero rather than showing a leftover
    // number.
    return IsValidCounter(v) ? static_cast<double>(CounterValueAsFloat(info, v)) : 0.0;
}

} // namespace

// Splits at commas and strips blanks, tabs and double quotes from both ends of each piece. Empty
// pieces are dropped and duplicates merge in the set, so the text "LF", RF,,LF gives just LF and
// RF.
std::set<std::string> SplitHiddenRowIds(const std::string &commaText)
{
    std::set<std::string> ids;
    std::stringstream in(commaText);
    std::string item;
    while (std::getline(in, item, ',')) {
        const auto first = item.find_first_not_of(" \t\"");
        const auto last = item.find_last_not_of(" \t\"");
        if (first != std::string::npos)
            ids.insert(item.substr(first, last - first + 1));
    }
    return ids;
}

// Returns table positions in display order. A category row acts as a separator and is taken only
// if an ordinary row was listed since the last one taken. With LF, RF and ESIG hidden, "PCS" stays
// because the clock rows precede it, but "Ethernet" is dropped because nothing lies between the
// two, so separators never stand next to each other.
std::vector<int> VisibleResultAllRows(const std::set<std::string> &hidden)
{
    std::vector<int> rows;
    int itemsSinceCategory = 0;
    for (int i = 0; i < kResultAllRowCount; ++i) {
        const TResultAllRow &row = kResultAllRows[static_cast<std::size_t>(i)];
        if (row.IsCategory()) {
            if (itemsSinceCategory == 0)
                continue;
            itemsSinceCategory = 0;
            rows.push_back(i);
            continue;
        }
        // An id in the set that matches no row has no effect.
        if (hidden.count(row.ID) != 0)
            continue;
        ++itemsSinceCategory;
        rows.push_back(i);
    }
    return rows;
}

// Share of errored frames in errored plus good ones: 1 errored and 3 good give 25. Invalid
// counters count as 0.
double ErroredFramePercent(const TCounterValue &errored, const TCounterValue &good)
{
    const std::int64_t e = IsValidCounter(errored) ? errored.IntValue : 0;
    const std::int64_t g = IsValidCounter(good) ? good.IntValue : 0;
    // Leaving here also covers the case of no frames at all, which would otherwise divide zero by
    // zero.
    if (e <= 0)
        return 0.0;
    // Both counts become double before they are added, so the sum cannot overflow a 64-bit
    // integer.
    return 100.0 * static_cast<double>(e) / (static_cast<double>(e) + static_cast<double>(g));
}

// --- The sheet ------------------------------------------------------------------------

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
    // -1 marks a table row without a grid line; code that looks up a grid row tests for it before
    // drawing.
    FRowIndices.fill(-1);

    LblTxDuration = new QLabel(QStringLiteral("Transmit Duration"), PaneGeneral);
    LblTxDuration->setObjectName(QStringLiteral("LblTxDuration"));
    TxtTxDuration = new QLabel(QStringLiteral("00:00:00.000 000 000"), PaneGeneral);
    TxtTxDuration->setObjectName(QStringLiteral("TxtTxDuration"));
    TxtTxDuration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Measured with three hour digits, one more than the initial text, so the label keeps its
    // width when the duration passes 99 hours.
    TxtTxDuration->setMinimumWidth(
        QFontMetrics(TxtTxDuration->font()).horizontalAdvance(QStringLiteral("000:00:00.000 000 000")));
    if (auto *row = qobject_cast<QBoxLayout *>(PaneGeneral->layout())) {
        row->insertWidget(0, LblTxDuration);
        row->insertSpacing(1, 8);
        row->insertWidget(2, TxtTxDuration);
    }

    GridAll = new TResultGrid(this);
    GridAll->setObjectName(QStringLiteral("GridAll"));
    GridAll->setGeometry(kGridLeft, kFrmResultAllGridTop, kGridWidth, kGridHeight);
    GridAll->SetColCount(5);
    GridAll->SetRowCount(kFixedRows);
    GridAll->SetDefaultRowHeight(kDefaultRowHeight);
    for (int c = 0; c < 5; ++c)
        GridAll->SetColWidth(c, kColWidths[c]);
    // Kept apart from the live width, because UpdateScrollBar narrows the grid while the scroll
    // bar is shown.
    FDesignedGridWidth = kGridWidth;

    SbVert = new QScrollBar(Qt::Vertical, this);
    SbVert->setObjectName(QStringLiteral("SbVert"));
    SbVert->setGeometry(kGridLeft + kGridWidth, kFrmResultAllGridTop, kScrollBarWidth, kGridHeight);
    SbVert->hide();
    connect(SbVert, &QScrollBar::valueChanged, this, [this](int pos) { SbVertChange(pos); });

    GrpGauges = new QGroupBox(QStringLiteral("Gauges (Current)"), this);
    GrpGauges->setObjectName(QStringLiteral("GrpGauges"));
    // Placed from the right edge of the sheet: 156 wide with a margin of 4.
    GrpGauges->setGeometry(width() - 156 - 4, kFrmResultAllGridTop - 4, 156, 581);
    BtnTxRate = new framework::ui::TQvPanelButton(GrpGauges);
    BtnTxRate->setObjectName(QStringLiteral("BtnTxRate"));
    BtnTxRate->setText(QStringLiteral("Tx Rate"));
    BtnTxRate->setGeometry(10, 24, 137, 35);
    connect(BtnTxRate, &framework::ui::TQvButtonBase::OnClick, this, [this] { BtnTxRateClick(); });

    QFont caption = font();
    caption.setPixelSize(15);
    caption.setBold(true);
    auto makeLabel = [&](const char *name, const char *text, int y) {
        auto *lbl = new QLabel(Q(text), GrpGauges);
        lbl->setObjectName(Q(name));
        lbl->setFont(caption);
        lbl->setGeometry(6, y, 148, 20);
        // The font is fitted to the label's inner width less 2 pixels, so a long caption such as
        // "Errored Frame (%)" is measured against the room it has.
        framework::ui::FitFontToWidth(*lbl, lbl->text(), lbl->contentsRect().width() - 2);
        return lbl;
    };
    LblTxRate = makeLabel("LblTxRate", "Tx Rate (%)", 24);
    LblTxRate->hide(); // the button stands in its place
    const char *spacers[3] = {"SpcTxRate", "SpcRxRate", "SpcErrRate"};
    // Each gauge takes 137 pixels plus a gap of 30 for the next caption, which gives tops of 62,
    // 229 and 396. The Rx and error captions sit 24 above their gauge, at 205 and 372.
    const int spacerTop[3] = {62, 62 + 137 + 30, 62 + 2 * (137 + 30)};
    LblRxRate = makeLabel("LblRxRate", "Rx Rate (%)", spacerTop[1] - 24);
    LblErrRate = makeLabel("LblErrRate", "Errored Frame (%)", spacerTop[2] - 24);
    // The spacers stay hidden and only hold the gauge positions until OnShow reads their geometry.
    for (int i = 0; i < 3; ++i) {
        FSpacers[i] = new QWidget(GrpGauges);
        FSpacers[i]->setObjectName(Q(spacers[i]));
        FSpacers[i]->setGeometry(10, spacerTop[i], kGaugeSide, kGaugeSide);
        FSpacers[i]->hide();
    }
}

// Finishes what Build left open. It uses up the spacers, deleting each one after its gauge has
// taken its place, so it is written to run once per sheet.
void TFrame_ResultAll::OnShow()
{
    // 1-2: the heading cell over both header rows, the direction headers.
    AddTableHeading(QString(), GridAll, 0, 0, 1, Qt::AlignCenter);
    GridAll->MergeCells(0, 0, 1, 2);
    AddColumnHeader(QStringLiteral("Tx"), GridAll, 1, 0, 2, 1, Qt::AlignCenter);
    AddColumnHeader(QStringLiteral("Rx"), GridAll, 3, 0, 2, 1, Qt::AlignCenter);
    for (int col : {1, 3}) {
        AddColumnHeader(QStringLiteral("Current"), GridAll, col, 1, 1, 1, Qt::AlignCenter);
        AddColumnHeader(QStringLiteral("Accumulated"), GridAll, col + 1, 1, 1, 1, Qt::AlignCenter);
    }
    GridAll->SetRowHeight(0, kDefaultRowHeight);
    // Double height leaves room for the display type button that is laid over this row.
    GridAll->SetRowHeight(1, 2 * kDefaultRowHeight);
    GridAll->OnDrawCell = [](QPainter &painter, int col, int row, const QRect &rect) {
        CommonDrawCell(painter, col, row, rect, {3});
    };
    // 3: the display type over row 1.
    CounterDisplayButton = CreateDataTypeButton(
        GridAll, 1, 1, 4, 1, [this](TCounterDisplayButton &) { FDisplayTypeChanged = true; });
    // 4
    CounterSettingChanged();
    // 5: LED and frequency rows keep one merged cell in both directions.
    for (int i = 0; i < kResultAllRowCount; ++i) {
        const TResultAllRow &row = kResultAllRows[static_cast<std::size_t>(i)];
        // True means that the direction has a single value or none, so RebuildGrid merges its two
        // columns. "Error Signals" gives true for Tx, which has no source, and false for Rx, which
        // is a counter.
        FEmptyPair[static_cast<std::size_t>(i)] = {row.TxKind != S::Counter, row.RxKind != S::Counter};
    }
    // 7: the gauges where their spacers stood.
    const double ranges[3][3] = {{0, 110, 100}, {0, 110, 100}, {0, 100, 1}};
    for (int i = 0; i < 3; ++i) {
        // The three numbers of a gauge are handed to CreateRateGauge in order; the rate gauges
        // share one set and the error gauge has its own.
        Gauges[static_cast<std::size_t>(i)] =
            CreateRateGauge(GrpGauges, ranges[i][0], ranges[i][1], ranges[i][2]);
        Gauges[static_cast<std::size_t>(i)]->setGeometry(FSpacers[i]->geometry());
        Gauges[static_cast<std::size_t>(i)]->show();
        delete FSpacers[i];
        FSpacers[i] = nullptr;
    }
    Gauges[0]->setObjectName(QStringLiteral("GaugeTxRate"));
    Gauges[1]->setObjectName(QStringLiteral("GaugeRxRate"));
    Gauges[2]->setObjectName(QStringLiteral("GaugeErrRate"));
    // 8
    FDisplayTypeChanged = true;
    // Set last, because UpdateResult uses the button and the gauges created above and returns
    // early until this is true.
    FShown = true;
}

void TFrame_ResultAll::OnInitialize()
{
    // The button does not exist before OnShow, and initialization may come earlier.
    if (CounterDisplayButton != nullptr)
        CounterDisplayButton->SetDisplayType(cdtBoth);
    // Raised here directly, so the rebuild does not depend on the button reporting its own change.
    FDisplayTypeChanged = true;
    CounterSettingChanged();
}

// Works out two maps that mirror each other: FVisibleRowIDs leads from display position to table
// row, FRowIndices from table row to grid row. With only LOS hidden, table row 1 gets position 0
// and grid row kFixedRows. The grid itself is left alone until the next UpdateResult. Without an
// owner form or the parameter, nothing is hidden.
void TFrame_ResultAll::CounterSettingChanged()
{
    std::set<std::string> hidden;
    if (TForm_App *form = OwnerForm())
        if (const TParameter *p = form->Channel().Parameters().FindFromID(ID_COUNTER_HIDE_ALL))
            hidden = SplitHiddenRowIds(p->DisplayValue());
    // Cleared first, since a row that has just become hidden would otherwise keep its old grid row
    // and be written over another one.
    FRowIndices.fill(-1);
    FVisibleRowIDs.fill(0);
    FVisibleRowCount = 0;
    for (int index : VisibleResultAllRows(hidden)) {
        // The narrowing to 8 bits holds as long as the table has no more than 256 rows.
        FVisibleRowIDs[static_cast<std::size_t>(FVisibleRowCount)] = static_cast<std::uint8_t>(index);
        FRowIndices[static_cast<std::size_t>(index)] = FVisibleRowCount + kFixedRows;
        ++FVisibleRowCount;
    }
    FVisibleRowsChanged = true;
}

// Lists all rows of the table, hidden ones too, so that a hidden row can be offered for selection.
// Category rows go along with their empty id.
void TFrame_ResultAll::GetCounterSelTable(TNameIdTable &table)
{
    table.clear();
    for (const TResultAllRow &row : kResultAllRows)
        table.push_back({row.Name, row.ID});
}

void TFrame_ResultAll::BtnTxRateClick()
{
    // The dialog runs modally; the button stays disabled while it exists.
    BtnTxRate->setEnabled(false);
    try {
        // With no handler set, a click just disables and re-enables the button.
        if (OpenStreamRateDialog)
            OpenStreamRateDialog();
    } catch (...) {
        // A failed dialog changes nothing; the button comes back below.
    }
    BtnTxRate->setEnabled(true);
}

// Number of value rows that fit below the headings. At the initial height of 577, headings of 21
// and 42 leave 514, which is 24 full rows of 21. The thin category rows are counted as full ones.
int TFrame_ResultAll::RowsInView() const
{
    int height = GridAll->height();
    for (int r = 0; r < kFixedRows && r < GridAll->RowCount(); ++r)
        height -= GridAll->RowHeight(r);
    return std::max(0, height / kDefaultRowHeight);
}

// Lays out the value rows anew from the two row maps and the display type. Merges, items and
// hidden marks of the previous layout are cleared first, because the same grid row may now stand
// for a different table row. The values are left for the rest of the UpdateResult call.
void TFrame_ResultAll::RebuildGrid()
{
    // 1
    // Merges of the old rows go first, so that none outlives a row it covered.
    for (int r = kFixedRows; r < GridAll->RowCount(); ++r)
        for (int c = 0; c < GridAll->ColCount(); ++c)
            if (GridAll->BaseCell(c, r) == QPoint(c, r))
                GridAll->SplitCells(c, r);
    GridAll->SetRowCount(FVisibleRowCount + kFixedRows);
    for (int r = kFixedRows; r < GridAll->RowCount(); ++r) {
        // SbVertChange hides rows by grid position, so the marks from an earlier scroll position
        // must go.
        GridAll->setRowHidden(r, false);
        // takeItem hands the item over to the caller, so it has to be deleted here.
        for (int c = 0; c < GridAll->ColCount(); ++c)
            delete GridAll->takeItem(r, c);
    }
    // 2-3
    for (int k = 0; k < FVisibleRowCount; ++k) {
        const int index = FVisibleRowIDs[static_cast<std::size_t>(k)];
        const TResultAllRow &row = kResultAllRows[static_cast<std::size_t>(index)];
        const int r = k + kFixedRows;
        // A category gets no caption here; it appears as a thin line between groups.
        if (row.IsCategory()) {
            AddRowHeader(QString(), GridAll, 0, r, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
            GridAll->SetRowHeight(r, kCategoryHeight);
        } else {
            AddRowHeader(Q(row.Name), GridAll, 0, r, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
            GridAll->SetRowHeight(r, kDefaultRowHeight);
        }
        for (int c = 1; c <= 4; ++c)
            AddValueLabel(GridAll, c, r, Qt::AlignRight | Qt::AlignVCenter, false);
    }
    // The clock row can be hidden like others, hence the test. Its LEDs go to columns 1 and 3, the
    // first of each direction's pair.
    const int clockRow = FRowIndices[kRowClock];
    if (clockRow >= 0) {
        AddLedLabel(GridAll, 1, clockRow);
        AddLedLabel(GridAll, 3, clockRow);
    }
    // 4
    StripeGridRows(GridAll, 1, kFixedRows);
    // 5-6
    UpdateScrollBar();
    // Follows UpdateScrollBar, which may change the width of column 0 and so shift the columns
    // that the button covers.
    PlaceDataTypeButton(CounterDisplayButton, GridAll, 1, 1, 4, 1);
    // 7
    const TCounterDisplayType display = CounterDisplayButton->DisplayType();
    for (int dir = 0; dir < 2; ++dir) {
        // Tx starts at column 1, Rx at column 3.
        const int col = 1 + 2 * dir;
        SetCellDisplayType_Header(GridAll, col, 1, display);
        for (int k = 0; k < FVisibleRowCount; ++k) {
            const int index = FVisibleRowIDs[static_cast<std::size_t>(k)];
            const int r = k + kFixedRows;
            if (FEmptyPair[static_cast<std::size_t>(index)][static_cast<std::size_t>(dir)]) {
                GridAll->MergeCells(col, r, 2, 1);
                // The clock row gets its own text back so that the LED caption survives; the other
                // merged cells start blank.
                UpdateCell(GridAll, col, r, index == kRowClock ? GridAll->Cells(col, r) : QString());
            } else {
                SetCellDisplayType(GridAll, col, r, display, true);
            }
        }
    }
}

// Shows the scroll bar when the value rows do not fit and returns to the top in either case. The
// bar takes its 48 pixels from column 0, which goes from 186 to 138 while the grid goes from 808
// to 760, so the value columns keep their widths.
void TFrame_ResultAll::UpdateScrollBar()
{
    const bool needed = kFixedRows + RowsInView() < GridAll->RowCount();
    // Widths change only when the bar appears or disappears; otherwise each rebuild would shrink
    // or widen the grid again. isHidden is used because isVisible is also false while the sheet
    // itself is not on screen.
    if (needed != !SbVert->isHidden()) {
        const int delta = needed ? -kScrollBarWidth : kScrollBarWidth;
        GridAll->SetColWidth(0, GridAll->ColWidth(0) + delta);
        GridAll->resize(GridAll->width() + delta, GridAll->height());
        SbVert->setVisible(needed);
    }
    if (!needed) {
        SbVertChange(0);
        return;
    }
    SbVert->setGeometry(GridAll->x() + GridAll->width(), GridAll->y(), kScrollBarWidth, GridAll->height());
    // Last value row, counted from 0 below the headings. With 38 value rows and 24 in view this is
    // 37, and the largest scroll position becomes 37 - 24 + 1 = 14.
    const int maximum = GridAll->RowCount() - kFixedRows - 1;
    const int page = RowsInView();
    // Changing the range or value can emit valueChanged and scroll the grid halfway through the
    // setup. Signals are held back, and SbVertChange is called once by hand at the end.
    QSignalBlocker block(SbVert);
    SbVert->setMinimum(0);
    SbVert->setMaximum(std::max(0, maximum - page + 1));
    SbVert->setPageStep(std::max(1, page));
    SbVert->setValue(0);
    SbVertChange(0);
}

void TFrame_ResultAll::SbVertChange(int position)
{
    // The fixed rows stay; the rows above the top row are taken out of view.
    const int maximum = GridAll->RowCount() - kFixedRows - 1;
    // Clamped again here because callers also pass positions that did not come from the bar.
    position = std::clamp(position, 0, std::max(0, maximum - RowsInView() + 1));
    // Position 3 hides the first three value rows. The same pass shows rows again that an earlier
    // position had hidden.
    for (int r = kFixedRows; r < GridAll->RowCount(); ++r)
        GridAll->setRowHidden(r, r < kFixedRows + position);
    // The button lies over the grid and has to be lined up with its cells again.
    if (CounterDisplayButton != nullptr)
        CounterDisplayButton->Reposition();
}

void TFrame_ResultAll::ShowRowCaption(int tableIndex, const QString &caption)
{
    const int r = FRowIndices[static_cast<std::size_t>(tableIndex)];
    if (r >= 0)
        UpdateCell(GridAll, 0, r, caption);
}

// Runs on each measurement tick. A pending rebuild comes first, because the values are written
// through the row maps and into the column layout that it prepares.
void TFrame_ResultAll::UpdateResult(TMeasDataProvider *measData, TMeasControl &measCtrl)
{
    if (!FShown)
        return;
    try {
        // 1
        const bool counterRunning = measCtrl.IsStarted(mfCounter);
        const bool sheetActive = isVisible();
        // 2
        if (FVisibleRowsChanged || FDisplayTypeChanged)
            RebuildGrid();
        // The flags are cleared after the rebuild: if it throws, they stay set and the next tick
        // rebuilds again.
        FVisibleRowsChanged = false;
        FDisplayTypeChanged = false;
        // 3
        ShowCounterElapsed(measCtrl);
        auto *data = dynamic_cast<TMeasData100G *>(measData);
        // Data of another kind still gets the elapsed time and the rebuild above, but no values.
        if (data == nullptr)
            return;
        // 4
        TCounterItemInfo duration = kMonitorItems[miTxDuration];
        // Changed on a local copy, so the shared item table keeps its own format.
        duration.Format = cfTime;
        ShowCounterValue(TxtTxDuration, duration, data->GetMonitorValue(miTxDuration, 0, 0, false));
        // 5-7
        ShowCounters(*data, counterRunning);
        // 8
        const TCounterValue txRate = data->GetCounterValue(cdCurrent, ciTxRatePerc, 0, 0, false);
        const TCounterValue rxRate = data->GetCounterValue(cdCurrent, ciRxRatePerc, 0, 0, false);
        // The gauges read current values whatever display type is chosen for the grid.
        ShowGaugeValue(Gauges[0], sheetActive, FloatOf(kCounterItems[ciTxRatePerc], txRate));
        ShowGaugeValue(Gauges[1], sheetActive, FloatOf(kCounterItems[ciRxRatePerc], rxRate));
        ShowGaugeValue(Gauges[2], sheetActive,
                       ErroredFramePercent(data->GetCounterValue(cdCurrent, ciRxErrorFrames, 0, 0, false),
                                           data->GetCounterValue(cdCurrent, ciRxGoodFrames, 0, 0, false)));
        // 9-10
        const std::string threshold =
            TIntParameter::ToDisplayValue(data->Condition.OversizeThreshold, fpDecimal, 0);
        // RebuildGrid writes the plain row names, and the conditions can change between ticks, so
        // this caption and the next are composed again each time.
        ShowRowCaption(kRowOversize,
                       QStringLiteral("%1 (>%2)")
                           .arg(Q(kResultAllRows[kRowOversize].Name), QString::fromStdString(threshold)));
        ShowRowCaption(kRowMplstp,
                       QStringLiteral("%1 (CW %2)")
                           .arg(Q(kResultAllRows[kRowMplstp].Name),
                                data->Condition.MplstpCw ? QStringLiteral("On") : QStringLiteral("Off")));
    } catch (...) {
        // A tick shows what it could; the next one tries again.
    }
}

// Walks the whole table, not just the visible rows, so an error in a hidden row still reaches the
// accumulated error state. Drawing is skipped where the grid row is -1.
void TFrame_ResultAll::ShowCounters(TMeasData100G &data, bool counterRunning)
{
    const TCounterDisplayType display = CounterDisplayButton->DisplayType();
    for (int i = 0; i < kResultAllRowCount; ++i) {
        const TResultAllRow &row = kResultAllRows[static_cast<std::size_t>(i)];
        const int r = FRowIndices[static_cast<std::size_t>(i)];
        for (int dir = 0; dir < 2; ++dir) {
            const S kind = dir == 0 ? row.TxKind : row.RxKind;
            const int item = dir == 0 ? row.Tx : row.Rx;
            const int base = 1 + 2 * dir;
            switch (kind) {
            case S::None:
                break;
            case S::Monitor:
                if (r >= 0)
                    ShowCounterValue(GridAll, base, r, kMonitorItems[static_cast<std::size_t>(item)],
                                     data.GetMonitorValue(static_cast<TMonitorIndex>(item), 0, 0, false));
                break;
            case S::CommonMonitor:
                if (r >= 0)
                    ShowCounterValue(
                        GridAll, base, r, kCommonMonitorItems[static_cast<std::size_t>(item)],
                        data.GetCommonMonitorValue(static_cast<TMonitorIndex_Common>(item), 0, 0, false));
                break;
            case S::CommonStatus: {
                const TStatusItemInfo &info = kCommonStatusItems[static_cast<std::size_t>(item)];
                // Read outside the test for a visible row, because the accumulation below needs it
                // either way.
                const TStatusValue v =
                    data.GetCommonStatusValue(static_cast<TStatusIndex_Common>(item), 0, 0, false);
                if (r >= 0)
                    ShowStatusValue(GridAll, base, r, info, v);
                AccumulateErrorStatus(info, v);
                break;
            }
            case S::Counter: {
                const auto index = static_cast<TCounterIndex>(item);
                const TCounterItemInfo &info = kCounterItems[index];
                // Both types are read even when the display shows one of them, so that errors in
                // the other are still taken in.
                for (TCounterDataType type : {cdCurrent, cdAccumulated}) {
                    // Items that do not supply this type are skipped, which leaves their cell
                    // untouched.
                    if (!HasCounterData(info, type))
                        continue;
                    const TCounterValue v = data.GetCounterValue(type, index, 0, 0, false);
                    // Relies on cdCurrent being 0 and cdAccumulated 1. With both shown, the
                    // accumulated Rx value goes to column 3 + 1 = 4; with accumulated alone it
                    // moves to the first column of the pair, 3.
                    if (r >= 0 && Includes(display, type))
                        ShowCounterValue(GridAll, base + (display == cdtAccum ? 0 : type), r, info, v);
                    // While the counter is stopped, its current values no longer add to the error
                    // state; accumulated values do so at any time.
                    if (counterRunning || type == cdAccumulated)
                        AccumulateErrorCounter(type, info, v);
                }
                break;
            }
            }
        }
    }
}

} // namespace ethernet
