/*
 * Shows captured records in a table and the captured bytes in a hex and decode grid below it, with
 * a side panel for navigation, filtering and export. UpdateData rebuilds both views from FData and
 * ends in SelectRow, which stores the selected row, scrolls both views to the record and asks for
 * a repaint. The byte grid holds no items: its delegate calls back into the sheet, which computes
 * each cell through DetailCell while painting. FSyncing is shared by all code that moves a view or
 * bar, so that its signals do not start the handlers again. FSelectedRow indexes the filtered
 * rows, so a change of filter has to be followed by UpdateData.
 */
#include "ui/ResultCapture.h"

#include "framework/AppBase.h"
#include "framework/ui/FormApp.h"
#include "ui/CaptureViewer.h"
#include "ui/FrmCaptureExport.h"
#include "ui/FrmMain.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <algorithm>

namespace ethernet
{
namespace ui
{

namespace
{

using framework::ui::TQvPanelButton;

constexpr int kTableColumns = kCaptureTableColumns;
constexpr int kControlWidth = 180;
// Widths of the table's columns other than "Summary", which takes the rest.
constexpr int kTableWidths[kTableColumns] = {70, 100, 100, 70, 0, 80};
// Must name the entry that is 0 in kTableWidths, because LayoutColumns skips this column when it
// adds up the fixed widths.
constexpr int kSummaryColumn = 4;
constexpr int kMinSummaryWidth = 120;
constexpr int kBlankColumnWidth = 8;
const QColor kTriggerYellow{255, 255, 0};

// The rows of the byte grid: its horizontal header is the fixed row.
constexpr int kFixedRows = 1;

// One bit per record type, so that types can be ORed into a filter: a type with value 2 gives 4.
TCaptureRecordTypes TypeBit(TCaptureRecordType t)
{
    return static_cast<TCaptureRecordTypes>(1u << t);
}

// Pads with zeros to at least the given digits and does not cut longer values: 26 with 6 digits
// gives "00001A".
QString ResultCaptureHex(std::uint32_t v, int digits)
{
    return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper();
}

// Replaces the normal item painting of the byte grid with the sheet's own drawing. It keeps a
// reference to the sheet, so the sheet has to outlive it; being a child of the grid takes care of
// that.
class TDetailDelegate : public QStyledItemDelegate
{
  public:
    TDetailDelegate(TFrame_ResultCapture &sheet, QObject *parent) : QStyledItemDelegate(parent), FSheet(sheet)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool focused = (option.state & QStyle::State_HasFocus) != 0;
        FSheet.GridDetailDrawCell(*painter, index.column(), index.row(), option.rect, focused);
    }

  private:
    TFrame_ResultCapture &FSheet;
};

TQvPanelButton *ResultCaptureMakeButton(QWidget *parent, const char *name, const char *caption,
                                        framework::ui::TQvPanelButtonStyle style)
{
    auto *b = new TQvPanelButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(caption));
    b->SetStyle(style);
    // The 16 taken off are the panel's left and right margins of 8 each.
    b->setFixedSize(kControlWidth - 16, 35);
    return b;
}

QLabel *ResultCaptureMakeLabel(QWidget *parent, const char *name, const char *caption)
{
    auto *l = new QLabel(QString::fromLatin1(caption), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

// Computes the range of an outer scroll bar whose values count the fixed rows too. With 101 rows,
// 1 of them fixed, and 20 visible, Min is 1 and Max is 101 - 20 = 81, so the last page shows rows
// 81 to 100. With 11 rows everything fits: Max equals Min and the bar is disabled.
TGridScroll GridScrollRange(int rowCount, int fixedRows, int visibleRows)
{
    TGridScroll s;
    s.Min = fixedRows;
    // At least 1, so that a view too low for a whole row still gets a usable page step.
    s.Page = std::max(1, visibleRows);
    if (visibleRows + s.Min < rowCount - 1) {
        s.Enabled = true;
        // The last top row that still fills the view.
        s.Max = rowCount - s.Page;
    } else {
        s.Max = s.Min;
    }
    return s;
}

// Maps a grid column to its kind and to the byte offset within the 16-byte row. Column 12 is data
// byte 9 and column 30 is the decode of byte 9. Header text, widths and cell contents all go
// through this mapping, so the layout is changed here, together with the section split in
// LayoutColumns.
TDetailColumn DetailColumn(int col)
{
    if (col == 0)
        return {dkOffset, 0};
    if (col == 1 || col == 19)
        return {dkBlank, 0};
    if (col >= 2 && col <= 9)
        return {dkData, col - 2};
    // The gap carries offset 8, so DetailCell highlights it together with the byte to its right.
    if (col == 10)
        return {dkSpacer, 8};
    if (col >= 11 && col <= 18)
        return {dkData, col - 3};
    if (col >= 20 && col <= 27)
        return {dkDecode, col - 20};
    if (col == 28)
        return {dkSpacer, 8};
    return {dkDecode, col - 21};
}

// Offsets repeat modulo 8, so both halves of a row carry the same captions: column 18 is byte 15
// and reads "L7".
QString DetailHeaderText(int col)
{
    const TDetailColumn c = DetailColumn(col);
    if (c.Kind == dkData)
        return QStringLiteral("L%1").arg(c.Offset % 8);
    if (c.Kind == dkDecode)
        return QString::number(c.Offset % 8, 16).toUpper();
    return {};
}

// Gives the widest text a column has to hold, which LayoutColumns measures. The offset sample has
// seven characters for the six digits and the trigger mark written by DetailCell; an empty result
// selects the fixed blank width.
QString DetailColumnSample(int col)
{
    switch (DetailColumn(col).Kind) {
    case dkOffset:
        return QStringLiteral("DDDDDD*");
    case dkData:
        return QStringLiteral("DD ");
    case dkSpacer:
        return QStringLiteral(" ");
    case dkDecode:
        return QStringLiteral("W");
    default:
        return {};
    }
}

// Works out text, colour and highlight of one byte grid cell without touching any widget. The byte
// position is 16 times the row plus the column's offset: row 2, column 12 is byte 32 + 9 = 41.
TDetailCell DetailCell(const TCaptureData &data, int row, int col, std::int32_t selFirst,
                       std::int32_t selCount)
{
    TDetailCell cell;
    const TDetailColumn c = DetailColumn(col);
    if (c.Kind == dkBlank)
        return cell;
    const std::int32_t e = 16 * row;
    const std::int32_t p = e + c.Offset;
    // Cells past the end of the data stay empty. For the offset column p is the first byte of the
    // row, so the row's offset appears only if that byte exists.
    if (p < 0 || p >= data.DataSize())
        return cell;
    if (c.Kind == dkOffset) {
        // A negative trigger offset means there is none. A trigger at byte 37 lies in row 37 / 16
        // = 2, whose offset cell then reads "000020*" in red.
        const std::int32_t t = data.TriggerOffset();
        const bool here = t >= 0 && t / 16 == row;
        cell.Text = ResultCaptureHex(static_cast<std::uint32_t>(e), 6) +
                    (here ? QStringLiteral("*") : QStringLiteral(" "));
        cell.Red = here;
        return cell;
    }
    // The selection is half open, so a count of 0 highlights nothing. The offset column has
    // returned by now and is not highlighted.
    cell.Highlight = p >= selFirst && p < selFirst + selCount;
    const TMiiDecode decode = data.GetMiiDecode(p);
    // Spacers match neither branch: they keep an empty text but carry the highlight, which makes a
    // selected run look continuous.
    if (c.Kind == dkData) {
        cell.Text = ResultCaptureHex(data.GetRXD(p), 2);
        cell.Red = decode == mdError || decode == mdOther;
    } else if (c.Kind == dkDecode) {
        cell.Text = QString(QLatin1Char(MiiDecodeChar(decode)));
        cell.Red = decode == mdError || decode == mdOther;
    }
    return cell;
}

// --- The sheet -------------------------------------------------------------------------

TFrame_ResultCapture::TFrame_ResultCapture(framework::TForm_App &owner) : TFrame_ResultBase(owner)
{
    Build();
}

TFrame_ResultCapture::TFrame_ResultCapture(QWidget *parent) : TFrame_ResultBase(parent)
{
    Build();
}

// Creates the widgets first and connects them last, since the handlers use several of them at
// once. The widgets have Qt parents, which delete them with the sheet.
void TFrame_ResultCapture::Build()
{
    setObjectName("Frame_ResultCapture");
    if (PaneGeneral != nullptr)
        PaneGeneral->hide();
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);

    PaneResult = new QWidget(this);
    PaneResult->setObjectName("PaneResult");
    auto *resultLayout = new QVBoxLayout(PaneResult);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    hsplit_result = new QSplitter(Qt::Vertical, PaneResult);
    hsplit_result->setObjectName("hsplit_result");
    resultLayout->addWidget(hsplit_result);

    // The record table and its scroll bar.
    PaneResultTable = new QWidget(hsplit_result);
    PaneResultTable->setObjectName("PaneResultTable");
    auto *tableLayout = new QHBoxLayout(PaneResultTable);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(0);
    GridTable = new QTableWidget(0, kTableColumns, PaneResultTable);
    GridTable->setObjectName("GridTable");
    GridTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridTable->setSelectionMode(QAbstractItemView::SingleSelection);
    GridTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Scrolling per item makes the scroll value a row number. UpdateScrollBar, DetailTopRow and
    // ScrollIntoView all rely on this, for both grids.
    GridTable->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The grid's own bar is hidden but still does the scrolling; ScrlTable is kept in step with it
    // by the link below.
    GridTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GridTable->verticalHeader()->hide();
    GridTable->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    GridTable->setWordWrap(false);
    ScrlTable = new QScrollBar(Qt::Vertical, PaneResultTable);
    ScrlTable->setObjectName("ScrlTable");
    tableLayout->addWidget(GridTable);
    tableLayout->addWidget(ScrlTable);

    // The byte grid under its three-section header.
    PaneResultDetail = new QWidget(hsplit_result);
    PaneResultDetail->setObjectName("PaneResultDetail");
    auto *detailLayout = new QVBoxLayout(PaneResultDetail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    // Has no rows; it exists only to give the header its three sections and their captions.
    FHeaderModel = new QStandardItemModel(0, 3, this);
    FHeaderModel->setHorizontalHeaderLabels({QString(), QStringLiteral("RXD"), QStringLiteral("Decode")});
    HeaderDetail = new QHeaderView(Qt::Horizontal, PaneResultDetail);
    HeaderDetail->setObjectName("HeaderDetail");
    HeaderDetail->setModel(FHeaderModel);
    HeaderDetail->setSectionResizeMode(QHeaderView::Fixed);
    HeaderDetail->setFixedHeight(HeaderDetail->fontMetrics().height() + 8);
    auto *gridRow = new QHBoxLayout;
    gridRow->setSpacing(0);
    GridDetail = new QTableWidget(1, kDetailColumns, PaneResultDetail);
    GridDetail->setObjectName("GridDetail");
    GridDetail->setFont(QFont(QStringLiteral("Courier New"), 10));
    GridDetail->setSelectionMode(QAbstractItemView::NoSelection);
    GridDetail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridDetail->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    GridDetail->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GridDetail->setShowGrid(false);
    GridDetail->verticalHeader()->hide();
    // The low minimum lets the rows be as small as the font height plus 2, set on the next line.
    GridDetail->verticalHeader()->setMinimumSectionSize(1);
    GridDetail->verticalHeader()->setDefaultSectionSize(QFontMetrics(GridDetail->font()).height() + 2);
    GridDetail->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    GridDetail->horizontalHeader()->setFont(GridDetail->font());
    // Paints the cells straight from the capture data, so no table items are created for the
    // bytes.
    GridDetail->setItemDelegate(new TDetailDelegate(*this, GridDetail));
    QStringList captions;
    for (int col = 0; col < kDetailColumns; ++col)
        captions << DetailHeaderText(col);
    GridDetail->setHorizontalHeaderLabels(captions);
    ScrlDetail = new QScrollBar(Qt::Vertical, PaneResultDetail);
    ScrlDetail->setObjectName("ScrlDetail");
    gridRow->addWidget(GridDetail);
    gridRow->addWidget(ScrlDetail);
    detailLayout->addWidget(HeaderDetail);
    detailLayout->addLayout(gridRow);
    outer->addWidget(PaneResult, 1);

    // The side panel.
    PaneControl = new QWidget(this);
    PaneControl->setObjectName("PaneControl");
    PaneControl->setFixedWidth(kControlWidth);
    auto *control = new QVBoxLayout(PaneControl);
    control->setContentsMargins(8, 8, 8, 8);
    LblTrigger = ResultCaptureMakeLabel(PaneControl, "LblTrigger", "");
    QPalette yellow = LblTrigger->palette();
    yellow.setColor(QPalette::WindowText, kTriggerYellow);
    yellow.setColor(QPalette::Window, QColor(0, 0, 0));
    LblTrigger->setPalette(yellow);
    // Without this the label would not paint its black background from the palette.
    LblTrigger->setAutoFillBackground(true);
    LblTrigger->hide();
    BtnJumpTrigger =
        ResultCaptureMakeButton(PaneControl, "BtnJumpTrigger", "Jump to Trigger", framework::ui::btNormal);
    LblSelection = ResultCaptureMakeLabel(PaneControl, "LblSelection", "Selection");
    BtnSelectionUp = ResultCaptureMakeButton(PaneControl, "BtnSelectionUp", "Up", framework::ui::btNormal);
    BtnSelectionDown =
        ResultCaptureMakeButton(PaneControl, "BtnSelectionDown", "Down", framework::ui::btNormal);
    LblDisplay = ResultCaptureMakeLabel(PaneControl, "LblDisplay", "Display");
    BtnDisplayFrame =
        ResultCaptureMakeButton(PaneControl, "BtnDisplayFrame", "Frame", framework::ui::btToggle);
    BtnDisplayGap = ResultCaptureMakeButton(PaneControl, "BtnDisplayGap", "Gap", framework::ui::btToggle);
    BtnDisplayMalformed =
        ResultCaptureMakeButton(PaneControl, "BtnDisplayMalformed", "Malformed", framework::ui::btToggle);
    // All three start checked, so the first click on one of them hides its record type and keeps
    // the other two.
    for (TQvPanelButton *b : {BtnDisplayFrame, BtnDisplayGap, BtnDisplayMalformed})
        b->SetChecked(true);
    BtnWireshark = ResultCaptureMakeButton(PaneControl, "BtnWireshark", "Wireshark", framework::ui::btNormal);
    BtnExport = ResultCaptureMakeButton(PaneControl, "BtnExport", "Export", framework::ui::btNormal);
    for (QWidget *w : std::initializer_list<QWidget *>{LblTrigger, BtnJumpTrigger, LblSelection,
                                                       BtnSelectionUp, BtnSelectionDown, LblDisplay,
                                                       BtnDisplayFrame, BtnDisplayGap, BtnDisplayMalformed})
        control->addWidget(w);
    control->addStretch(1);
    control->addWidget(BtnWireshark);
    control->addWidget(BtnExport);
    outer->addWidget(PaneControl);

    // Copy from either view.
    ActCopyTable = new QAction(QStringLiteral("Copy"), GridTable);
    ActCopyDetail = new QAction(QStringLiteral("Copy"), GridDetail);
    GridTable->setContextMenuPolicy(Qt::ActionsContextMenu);
    GridDetail->setContextMenuPolicy(Qt::ActionsContextMenu);
    GridTable->addAction(ActCopyTable);
    GridDetail->addAction(ActCopyDetail);
    connect(ActCopyTable, &QAction::triggered, this, [this] { MenuCopyCellClick(GridTable); });
    connect(ActCopyDetail, &QAction::triggered, this, [this] { MenuCopyCellClick(GridDetail); });

    connect(BtnJumpTrigger, &TQvPanelButton::OnClick, this, [this] { BtnJumpTriggerClick(); });
    connect(BtnSelectionUp, &TQvPanelButton::OnClick, this, [this] { BtnSelectionClick(-1); });
    connect(BtnSelectionDown, &TQvPanelButton::OnClick, this, [this] { BtnSelectionClick(1); });
    for (TQvPanelButton *b : {BtnDisplayFrame, BtnDisplayGap, BtnDisplayMalformed})
        connect(b, &TQvPanelButton::OnClick, this, [this] { BtnDisplayClick(); });
    connect(BtnWireshark, &TQvPanelButton::OnClick, this, [this] { BtnWiresharkClick(); });
    connect(BtnExport, &TQvPanelButton::OnClick, this, [this] { BtnExportClick(); });
    // Acts on a row chosen by the operator. Changes made by SelectRow and UpdateData are kept out
    // by FSyncing, and a row of -1 means that there is no current cell.
    connect(GridTable, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (!FSyncing && row >= 0 && row != FSelectedRow)
            SelectRow(row);
    });
    // The bars set the grids' top rows, and the grids' scrolling moves the bars.
    const auto link = [this](QTableWidget *grid, QScrollBar *bar) {
        connect(bar, &QScrollBar::valueChanged, this, [this, grid](int v) {
            if (FSyncing)
                return;
            FSyncing = true;
            grid->verticalScrollBar()->setValue(v - kFixedRows);
            FSyncing = false;
        });
        connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, bar](int v) {
            if (FSyncing)
                return;
            FSyncing = true;
            bar->setValue(v + kFixedRows);
            FSyncing = false;
        });
    };
    link(GridTable, ScrlTable);
    link(GridDetail, ScrlDetail);
    // Watches the viewports themselves, since dragging the splitter resizes them without a resize
    // of the sheet.
    GridTable->viewport()->installEventFilter(this);
    GridDetail->viewport()->installEventFilter(this);
}

// Each showing asks again whether a viewer is available and sets the export choice back to all
// file types.
void TFrame_ResultCapture::OnShow()
{
    QStringList captions;
    for (const char *c : CaptureTableCaptions)
        captions << QString::fromLatin1(c);
    GridTable->setHorizontalHeaderLabels(captions);
    LayoutColumns();
    BtnWireshark->setVisible(IsViewerAvailable());
    FExportFileTypes = kAllExportTypes;
}

void TFrame_ResultCapture::LayoutColumns()
{
    int others = 0;
    for (int col = 0; col < kTableColumns; ++col)
        if (col != kSummaryColumn) {
            GridTable->setColumnWidth(col, kTableWidths[col]);
            others += kTableWidths[col];
        }
    // The fixed columns add up to 420, so a viewport 1000 wide leaves 580 for the summary; one 500
    // wide would leave 80 and gets the minimum of 120 instead.
    GridTable->setColumnWidth(kSummaryColumn,
                              std::max(kMinSummaryWidth, GridTable->viewport()->width() - others));

    const QFontMetrics fm(GridDetail->font());
    int sections[3] = {0, 0, 0};
    for (int col = 0; col < kDetailColumns; ++col) {
        const QString sample = DetailColumnSample(col);
        const int width =
            sample.isEmpty() ? kBlankColumnWidth : fm.horizontalAdvance(sample) + 2 * framework::kCxEdge;
        GridDetail->setColumnWidth(col, width);
        // Sums the grid columns under each header section: columns 0 and 1, then 2 to 19, then the
        // rest. The blank column 19 thus counts to "RXD", and the header lines up with the grid
        // below.
        sections[col < 2 ? 0 : col < 20 ? 1 : 2] += width;
    }
    for (int s = 0; s < 3; ++s)
        HeaderDetail->resizeSection(s, sections[s]);
}

void TFrame_ResultCapture::resizeEvent(QResizeEvent *event)
{
    TFrame_ResultBase::resizeEvent(event);
    LayoutColumns();
    UpdateScrollBar(GridTable, ScrlTable);
    UpdateScrollBar(GridDetail, ScrlDetail);
}

// Only observes the resize; the event is passed on, so the viewport still handles it.
bool TFrame_ResultCapture::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == GridTable->viewport())
            UpdateScrollBar(GridTable, ScrlTable);
        else if (watched == GridDetail->viewport())
            UpdateScrollBar(GridDetail, ScrlDetail);
    }
    return TFrame_ResultBase::eventFilter(watched, event);
}

// While the grid can scroll, its own page step is used. Otherwise the count comes from the height:
// a viewport of 205 with rows of 20 gives 10. The result is at least 1, which the scroll
// arithmetic depends on.
int TFrame_ResultCapture::VisibleRows(const QTableWidget *grid) const
{
    // The rows the grid itself shows whole (its own scroll range agrees).
    const int page = grid->verticalScrollBar()->pageStep();
    if (page > 0 && grid->verticalScrollBar()->maximum() > 0)
        return page;
    const int height = std::max(1, grid->verticalHeader()->defaultSectionSize());
    return std::max(1, grid->viewport()->height() / height);
}

// Recomputes the outer bar after a change of rows or size, and has to be called after either.
void TFrame_ResultCapture::UpdateScrollBar(QTableWidget *grid, QScrollBar *bar)
{
    const TGridScroll s = GridScrollRange(grid->rowCount() + kFixedRows, kFixedRows, VisibleRows(grid));
    // Setting a range can move the bar's value and emit valueChanged, which would otherwise scroll
    // the grid.
    FSyncing = true;
    bar->setEnabled(s.Enabled);
    bar->setRange(s.Min, s.Max);
    bar->setPageStep(s.Page);
    bar->setSingleStep(1);
    // GridScrollRange does not return a Max below Min, as std::clamp requires.
    bar->setValue(std::clamp(grid->verticalScrollBar()->value() + kFixedRows, s.Min, s.Max));
    FSyncing = false;
}

int TFrame_ResultCapture::DetailTopRow() const
{
    return GridDetail->verticalScrollBar()->value();
}

// Scrolls as little as possible to show rows first to last. With top row 10 and 5 visible rows,
// asking for row 16 sets the top to 16 - 5 + 1 = 12. When the block is taller than the view,
// std::min picks its first row so that its start is shown. FSyncing is not set here, so the outer
// bar follows.
void TFrame_ResultCapture::ScrollIntoView(QTableWidget *grid, int visible, int first, int last)
{
    QScrollBar *bar = grid->verticalScrollBar();
    const int top = bar->value();
    if (first < top)
        bar->setValue(first);
    else if (last >= top + visible)
        bar->setValue(std::min(first, last - visible + 1));
}

void TFrame_ResultCapture::SetTriggered(bool triggered)
{
    FTriggered = triggered;
    UpdateTriggerLabel();
}

void TFrame_ResultCapture::UpdateTriggerLabel()
{
    // Depends on both the data and the triggered flag, so UpdateData and SetTriggered both come
    // here. The row is shown counted from 1: row 4 reads "No. 5", and "--" stands in when there is
    // no trigger row. The jump button needs both the row and the flag.
    const int triggerRow = FData != nullptr ? FData->TriggerRow() : -1;
    LblTrigger->setVisible(FTriggered);
    LblTrigger->setText(
        QStringLiteral("Triggered (") +
        (triggerRow >= 0 ? QStringLiteral("No. %1").arg(triggerRow + 1) : QStringLiteral("--")) +
        QStringLiteral(")"));
    BtnJumpTrigger->setEnabled(triggerRow >= 0 && FTriggered);
}

void TFrame_ResultCapture::UpdateData()
{
    const int rows = FData != nullptr ? FData->VisibleCount() : 0;
    // Clearing and resizing the table can change the current cell, which must not lead to
    // SelectRow while the rows are still being filled.
    FSyncing = true;
    GridTable->clearContents();
    // Keeps one blank row when there are no records; selection is switched off for it further
    // down.
    GridTable->setRowCount(std::max(1, rows));
    static constexpr Qt::Alignment kAlign[kTableColumns] = {Qt::AlignLeft,  Qt::AlignRight, Qt::AlignLeft,
                                                            Qt::AlignRight, Qt::AlignLeft,  Qt::AlignLeft};
    for (int r = 0; r < rows; ++r)
        for (int col = 0; col < kTableColumns; ++col) {
            const TCaptureCell cell = CaptureTableCell(*FData, r, col);
            auto *item = new QTableWidgetItem(QString::fromStdString(cell.Text));
            item->setTextAlignment(kAlign[col] | Qt::AlignVCenter);
            item->setForeground(cell.Red ? QColor(Qt::red)
                                         : GridTable->palette().color(QPalette::WindowText));
            GridTable->setItem(r, col, item);
        }
    GridTable->setSelectionMode(rows > 0 ? QAbstractItemView::SingleSelection
                                         : QAbstractItemView::NoSelection);
    FSyncing = false;

    UpdateTriggerLabel();

    const std::int32_t size = FData != nullptr ? FData->DataSize() : 0;
    GridDetail->setRowCount(std::max(1, size / 16));
    UpdateScrollBar(GridTable, ScrlTable);
    UpdateScrollBar(GridDetail, ScrlDetail);

    // The old index means nothing after a new capture or filter, so the selection returns to the
    // first row. This comes after the row counts and bars are set, because SelectRow scrolls by
    // them.
    FSelectedRow = -1;
    SelectRow(0);

    for (TQvPanelButton *b : {BtnWireshark, BtnExport, BtnSelectionUp, BtnSelectionDown})
        b->setEnabled(rows > 0);
}

// The one place that sets the selection, used by clicks, the Up and Down buttons and the trigger
// jump. The row is clamped to the visible records; with none it becomes 0, so code that reads
// FSelectedRow has to check VisibleCount first.
void TFrame_ResultCapture::SelectRow(int row)
{
    const int rows = FData != nullptr ? FData->VisibleCount() : 0;
    row = std::clamp(row, 0, std::max(0, rows - 1));
    FSelectedRow = row;
    if (rows > 0) {
        // Keeps currentCellChanged from calling back into this method.
        FSyncing = true;
        GridTable->setCurrentCell(row, 0);
        FSyncing = false;
        ScrollIntoView(GridTable, VisibleRows(GridTable), row, row);
        const TCaptureRecord record = FData->GetRow(row);
        const int visible = VisibleRows(GridDetail);
        // Turns the record's bytes into grid rows: offset 40 with size 64 covers rows 2 to 103 /
        // 16 = 6. Counting at least one byte keeps the last row from falling before the first when
        // the size is 0.
        ScrollIntoView(GridDetail, visible, record.Offset / 16,
                       (record.Offset + std::max(1, record.Size) - 1) / 16);
        if (Has(record.Flags, cfTrigger) && FData->TriggerOffset() >= 0) {
            // Rounds to the 64-byte block around the trigger and cuts it at the end of the data:
            // byte 150 gives 128 to 191, rows 8 to 11. This scroll comes second, so in a record
            // longer than the view the trigger is what stays visible.
            const std::int32_t first = FData->TriggerOffset() & ~63;
            const std::int32_t last =
                std::min(FData->TriggerOffset() | 63, std::max(0, FData->DataSize() - 1));
            ScrollIntoView(GridDetail, visible, first / 16, last / 16);
        }
    }
    // The highlight is computed while painting and no item has changed, so the repaint has to be
    // requested.
    GridDetail->viewport()->update();
}

// The tag is a step of -1 or 1; SelectRow clamps it, so the buttons stop at the first and last
// record.
void TFrame_ResultCapture::BtnSelectionClick(int tag)
{
    SelectRow(FSelectedRow + tag);
}

// Selects the first trigger row, then extends over the directly following rows that also carry the
// trigger flag and scrolls so that as much of the run as fits is shown.
void TFrame_ResultCapture::BtnJumpTriggerClick()
{
    if (FData == nullptr || FData->TriggerRow() < 0)
        return;
    const int first = FData->TriggerRow();
    SelectRow(first);
    int last = first;
    while (last + 1 < FData->VisibleCount() && Has(FData->GetRow(last + 1).Flags, cfTrigger))
        ++last;
    ScrollIntoView(GridTable, VisibleRows(GridTable), first, last);
}

// Builds the filter anew from the three toggles instead of changing single bits, so it matches the
// buttons. Row numbers shift with the filter, hence the full UpdateData.
void TFrame_ResultCapture::BtnDisplayClick()
{
    TCaptureRecordTypes filter = 0;
    if (BtnDisplayFrame->Checked())
        filter |= TypeBit(crFrame);
    if (BtnDisplayGap->Checked())
        filter |= TypeBit(crGap);
    if (BtnDisplayMalformed->Checked())
        filter |= TypeBit(crOther);
    if (FData != nullptr)
        FData->SetFilter(filter);
    UpdateData();
}

// Reports an empty capture to the operator itself, so callers simply return on false.
bool TFrame_ResultCapture::HasDataToExport()
{
    if (FData != nullptr && HasCaptureExportData(*FData))
        return true;
    if (framework::AppInstance != nullptr)
        framework::AppInstance->ShowErrorMessage(framework::ChannelOf(OwnerForm()), kNoCaptureDataText);
    return false;
}

// Checks for data again because the Wireshark button comes here directly. The info is passed by
// reference, and BtnWiresharkClick reads the file path from it afterwards.
bool TFrame_ResultCapture::RunExport(TCaptureExportInfo &info)
{
    if (!HasDataToExport())
        return false;
    SetCaptureExportSource(info, framework::ChannelOf(OwnerForm()));
    const bool ok = ExportCaptureData(*FData, info);
    // An export that could not be written says so.
    if (!ok && framework::AppInstance != nullptr)
        framework::AppInstance->ShowErrorMessage(framework::ChannelOf(OwnerForm()),
                                                 "The capture data could not be exported.");
    return ok;
}

void TFrame_ResultCapture::BtnWiresharkClick()
{
    TCaptureExportInfo info;
    info.FileTypes = static_cast<TCaptureExportTypes>(1u << cfPcap);
    // The export comes before the running viewer is closed, so a failed export leaves that viewer
    // open.
    if (!RunExport(info))
        return;
    if (IsViewerRunning())
        CloseCaptureViewer(3000);
    StartCaptureViewer(info.PcapFilePath);
}

void TFrame_ResultCapture::BtnExportClick()
{
    // An empty capture says so before the operator chooses anything.
    if (!HasDataToExport())
        return;
    std::unique_ptr<TForm_CaptureExport> dlg = OwnerForm() != nullptr
                                                   ? std::make_unique<TForm_CaptureExport>(*OwnerForm())
                                                   : std::make_unique<TForm_CaptureExport>(this);
    // Opens with the last confirmed choice, which is stored only on OK; cancelling changes
    // nothing.
    dlg->SetFileTypes(FExportFileTypes);
    const int result = OwnerForm() != nullptr ? OwnerForm()->ShowModalDialog(*dlg) : dlg->ShowModal();
    if (result != framework::kModalOk)
        return;
    FExportFileTypes = dlg->FileTypes();
    TCaptureExportInfo info;
    info.FileTypes = FExportFileTypes;
    info.SelectedRow = FSelectedRow;
    RunExport(info);
}

// Copies the selected record, not the cell under the mouse: a byte dump from the lower grid, or
// the row's cells joined by tabs from the table. Without records it returns early and the
// clipboard keeps its content.
void TFrame_ResultCapture::MenuCopyCellClick(QTableWidget *source)
{
    QString text;
    if (source == GridDetail) {
        if (FData == nullptr || FData->VisibleCount() == 0)
            return;
        const TCaptureRecord record = FData->GetRow(FSelectedRow);
        text = QString::fromStdString(CaptureByteDump(*FData, record.Offset, record.Size));
    } else {
        if (FData == nullptr || FData->VisibleCount() == 0)
            return;
        QStringList cells;
        for (int col = 0; col < kTableColumns; ++col)
            cells << QString::fromStdString(CaptureTableCell(*FData, FSelectedRow, col).Text);
        text = cells.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(text);
}

// Called by the delegate for each cell that is painted. Without data the default cell still gets
// its background painted, so the grid stays blank.
void TFrame_ResultCapture::GridDetailDrawCell(QPainter &painter, int col, int row, const QRect &rect,
                                              bool focused)
{
    TDetailCell cell;
    if (FData != nullptr) {
        std::int32_t first = 0, count = 0;
        // FSelectedRow is 0 even when no record is visible, so GetRow must not be called without
        // this check; the count of 0 then highlights nothing.
        if (FData->VisibleCount() > 0) {
            const TCaptureRecord record = FData->GetRow(FSelectedRow);
            first = record.Offset;
            count = record.Size;
        }
        cell = DetailCell(*FData, row, col, first, count);
    }
    const QPalette &pal = GridDetail->palette();
    painter.save();
    painter.fillRect(rect, cell.Highlight ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    QColor text = pal.color(QPalette::Text);
    if (cell.Highlight)
        text = pal.color(QPalette::HighlightedText);
    // Comes after the highlight colour on purpose, so that an error stays red inside the selected
    // record.
    if (cell.Red)
        text = QColor(Qt::red);
    painter.setPen(text);
    painter.setFont(GridDetail->font());
    painter.drawText(rect.adjusted(framework::kCxEdge, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, cell.Text);
    // One pixel is taken off because drawRect draws its right and bottom lines just outside the
    // given size, which would spill into the next cell.
    if (focused && GridDetail->hasFocus())
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    // The view goes on using this painter for other cells, so pen and font are put back.
    painter.restore();
}

} // namespace ui
} // namespace ethernet
