/*
 * Shows measurement results as table cells, labels and LEDs. TResultGrid is a table addressed by
 * column, then row, with merged cells and cell images; free functions give its cells their look
 * and fit texts into them. TFrame_ResultBase builds on these: a sheet lays out its grids with the
 * Add and Create methods and then refreshes them with the Show methods, which skip texts and LEDs
 * that have not changed. The display-type button picks current values, accumulated values or both,
 * and SetCellDisplayType reshapes the cells to match. The Accumulate methods reduce many values to
 * one LED.
 */
#include "framework/ui/ResultBase.h"

#include "framework/AppBase.h"
#include "framework/MeasControl.h"
#include "framework/ui/FormApp.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaType>
#include <QPainter>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace framework
{

namespace
{

constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kFrameWidth = 976;
constexpr int kFrameHeight = 634;
const QColor kFrameColor{0xF0, 0xF0, 0xF0}; // button face
const char *const kCopyMenuProperty = "resultCopyMenu";

// Qt keeps, for each value type put in a QVariant that it does not know by
// itself, a pointer to that type's description in its registry for the rest
// of the process; the description of a type first stored by this plug-in
// (a cell's text alignment) lies in the plug-in's own data. Such entries are
// taken out again when the plug-in's application ends (its windows are gone
// then) and when its library is unloaded, so that a plug-in loaded
// afterwards registers the type anew instead of reading another's. The id
// this plug-in's description holds may have been taken out already (by
// another plug-in that registered the type first, or by this one's earlier
// release): QMetaType(id) of an id not registered warns, so it is asked
// only of one that is.
template <typename T> void UnregisterOwnMetaType()
{
    const QMetaType own = QMetaType::fromType<T>();
    const int id = own.iface()->typeId.loadAcquire();
    if (id != 0 && QMetaType::isRegistered(id) && QMetaType(id).iface() == own.iface())
        QMetaType::unregisterMetaType(own);
}

struct TOwnMetaTypes {
    TOwnMetaTypes() { AtApplicationEnd(&Release); }
    TOwnMetaTypes(const TOwnMetaTypes &) = delete;
    TOwnMetaTypes &operator=(const TOwnMetaTypes &) = delete;
    ~TOwnMetaTypes() { Release(); }
    static void Release() { UnregisterOwnMetaType<Qt::Alignment>(); }
};
// Built when the library is loaded and destroyed when it is unloaded. Release can thus run twice,
// at the application's end and at the unload; the check for a registered id makes the second run
// do nothing when the entry is already gone.
const TOwnMetaTypes OwnMetaTypes;

// The colours are packed with red in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue.
// The index must lie inside kLedImageColors.
QColor LedColor(int index)
{
    const std::uint32_t c = kLedImageColors[index];
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// Draws the cell as the style does, without the selection unless the grid
// shows it now and in the enabled colours even when the grid is disabled;
// then the cell's image, centred, and the grid's own drawing.
class ResultCellDelegate : public QStyledItemDelegate
{
  public:
    explicit ResultCellDelegate(TResultGrid *grid) : QStyledItemDelegate(grid), FGrid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o(option);
        if (!FGrid->AllowClipboard() || !FGrid->hasFocus())
            o.state &= ~QStyle::State_Selected;
        o.state &= ~QStyle::State_HasFocus;
        o.state |= QStyle::State_Enabled;
        QStyledItemDelegate::paint(painter, o, index);
        const QVariant image = index.data(kImageRole);
        const std::vector<QPixmap> *images = FGrid->Images();
        if (image.isValid() && images != nullptr) {
            const int i = image.toInt();
            if (i >= 0 && i < static_cast<int>(images->size())) {
                const QPixmap &pm = (*images)[static_cast<std::size_t>(i)];
                const QPoint at(option.rect.left() + (option.rect.width() - pm.width()) / 2,
                                option.rect.top() + (option.rect.height() - pm.height()) / 2);
                painter->drawPixmap(at, pm);
            }
        }
        // The hook gets the column before the row. Save and restore keep its pen, font or clip
        // changes out of the cells painted next.
        if (FGrid->OnDrawCell) {
            painter->save();
            FGrid->OnDrawCell(*painter, index.column(), index.row(), option.rect);
            painter->restore();
        }
    }

  protected:
    // A text wider than its cell is wrapped at its blanks when its lines
    // fit the cell's height, else drawn in a smaller size (down to 7
    // points) until it fits: a caption or a value is never cut.
    void initStyleOption(QStyleOptionViewItem *o, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(o, index);
        if (o->text.isEmpty() || o->text.contains(QLatin1Char('\n')))
            return;
        const QStyle *style = o->widget != nullptr ? o->widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, o->widget) + 1;
        const QRect room = o->rect.adjusted(margin, 0, -margin, 0);
        if (room.width() <= 0)
            return;
        QFont font = o->font;
        // pointSizeF() is -1 for a font set in pixels, so such a font is reduced in pixels, down
        // to 9, instead of in points, down to 7.
        const bool pixels = font.pointSizeF() <= 0;
        // Each pass without a fit takes one unit off, so a 12 point font reaches 7 in five passes.
        // Wrapping is tried at each size before the font shrinks further, which keeps the text as
        // large as it can be.
        for (int step = 0; step < 12; ++step) {
            const QFontMetrics fm(font);
            if (fm.horizontalAdvance(o->text) <= room.width())
                break;
            // The height of 10000 stands for unlimited, so the result tells how tall the wrapped
            // text would be. A single word wider than the cell makes the result wider than the
            // room, and wrapping is then refused.
            const QRect wrapped =
                fm.boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, o->text);
            if (o->text.contains(QLatin1Char(' ')) && wrapped.width() <= room.width() &&
                wrapped.height() <= room.height()) {
                o->features |= QStyleOptionViewItem::WrapText;
                break;
            }
            if (pixels ? font.pixelSize() <= 9 : font.pointSizeF() <= 7)
                break;
            if (pixels)
                font.setPixelSize(font.pixelSize() - 1);
            else
                font.setPointSizeF(font.pointSizeF() - 1);
        }
        o->font = font;
        o->fontMetrics = QFontMetrics(font);
    }

  private:
    TResultGrid *FGrid;
};

// Result grids draw their grid lines in their own colour, whatever the
// application's style makes of the palette.
class ResultGridStyle : public QProxyStyle
{
  public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *ret) const override
    {
        if (hint == SH_Table_GridLineColor)
            if (const auto *grid = qobject_cast<const TResultGrid *>(widget))
                return static_cast<int>(grid->GridLineColor().rgba());
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }

    // The plug-in's own: it goes when the plug-in is unloaded. Parented to
    // the application it would be deleted after the unload, through code no
    // longer there.
    static ResultGridStyle *Instance()
    {
        static TOwner owner;
        if (!owner.style)
            owner.style = new ResultGridStyle;
        return owner.style;
    }

  private:
    struct TOwner {
        ResultGridStyle *style = nullptr;
        TOwner() = default;
        TOwner(const TOwner &) = delete;
        TOwner &operator=(const TOwner &) = delete;
        // Without the application (the end of a process that linked the
        // library) its style machinery is gone: the style is left to the end.
        ~TOwner()
        {
            if (QCoreApplication::instance() != nullptr)
                delete style;
        }
    };
};

// The palette of a result grid: the same colours enabled or not.
void ApplyGridPalette(TResultGrid *grid)
{
    QPalette pal = grid->palette();
    // Disabled is set along with the other groups because SetupResultGrid disables the grid, and
    // its text would otherwise take the palette's disabled colour.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, grid->Color());
        pal.setColor(g, QPalette::Window, grid->Color());
        pal.setColor(g, QPalette::Text, ResultColor::ValueText);
        pal.setColor(g, QPalette::WindowText, ResultColor::ValueText);
        // The grid lines.
        pal.setColor(g, QPalette::Mid, grid->GridLineColor());
    }
    grid->setPalette(pal);
}

int TextWidth(const QFont &font, const QString &text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

// The largest of 12, 11 and 10 points at which `fits` holds, else 9.
template <typename Fits> int FittingPointSize(QFont font, const QString &text, Fits fits)
{
    for (int size : {12, 11, 10}) {
        font.setPointSize(size);
        if (fits(TextWidth(font, text)))
            return size;
    }
    return 9;
}

void SetLabelTextColor(QLabel *lbl, const QColor &color)
{
    // Setting a palette makes Qt update the label, so a colour already in place is left alone.
    if (lbl->palette().color(QPalette::WindowText) == color)
        return;
    QPalette pal = lbl->palette();
    pal.setColor(QPalette::WindowText, color);
    lbl->setPalette(pal);
}

void SetLabelBackground(QLabel *lbl, const QColor &color)
{
    QPalette pal = lbl->palette();
    pal.setColor(QPalette::Window, color);
    lbl->setPalette(pal);
    lbl->setAutoFillBackground(true);
}

// A value above zero at the item's precision, or an overflow.
bool CountsError(const TCounterItemInfo &info, const TCounterValue &value)
{
    // An invalid value is no error, whatever number it holds. An overflow is one without a look at
    // the number.
    if (!value.Flags.Contains(cvValid))
        return false;
    return value.Flags.Contains(cvOverflow) || CounterValueAsFloat(info, value) > 0;
}

} // namespace

// Makes one round LED for each index from 0 to 3, in the order of kLedImageColors, so an LED index
// selects its pixmap directly. The disc is inset by 1.5: at size 16 it runs from 1.5 to 14.5, and
// its outline, one pixel wide, stays inside the pixmap.
std::vector<QPixmap> MakeLedImages(int size)
{
    std::vector<QPixmap> images;
    for (int i = 0; i < 4; ++i) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = LedColor(i);
        p.setPen(QPen(c.darker(160), 1));
        p.setBrush(c);
        p.drawEllipse(QRectF(1.5, 1.5, size - 3.0, size - 3.0));
        images.push_back(pm);
    }
    return images;
}

// --- TResultGrid ----------------------------------------------------------------------------

TResultGrid::TResultGrid(QWidget *parent) : QTableWidget(parent)
{
    // The delegate is a child of the grid and goes with it. The style is shared between result
    // grids, and setStyle does not take ownership of it. The minimum section size of 1 allows rows
    // and columns thinner than the style's own minimum.
    setItemDelegate(new ResultCellDelegate(this));
    setStyle(ResultGridStyle::Instance());
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    // Scrolling either way raises TopLeftChanged, which is what moves the display-type buttons
    // along with their cells.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { emit TopLeftChanged(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { emit TopLeftChanged(); });
    ApplyGridPalette(this);
}

int TResultGrid::DefaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TResultGrid::SetDefaultRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(height);
}

void TResultGrid::SetColor(const QColor &c)
{
    FColor = c;
    ApplyGridPalette(this);
}

void TResultGrid::SetGridLineColor(const QColor &c)
{
    FGridLineColor = c;
    ApplyGridPalette(this);
}

// Returns the item of a cell and makes an empty one where none exists yet; the table owns it.
// Outside the grid the result is null, so callers check it. The order is column, row, the reverse
// of Qt's item() and setItem().
QTableWidgetItem *TResultGrid::Cell(int col, int row)
{
    if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount())
        return nullptr;
    QTableWidgetItem *it = item(row, col);
    if (it == nullptr) {
        it = new QTableWidgetItem;
        setItem(row, col, it);
    }
    return it;
}

// Unlike Cell, this adds no item, so the const getters can ask about cells never written; the
// result is then null.
const QTableWidgetItem *TResultGrid::CellIfAny(int col, int row) const
{
    return item(row, col);
}

QString TResultGrid::Cells(int col, int row) const
{
    const QTableWidgetItem *it = CellIfAny(col, row);
    return it != nullptr ? it->text() : QString();
}

// Checks the role instead of just asking the item, since QTableWidgetItem::font() gives a default
// QFont when none was set, not the grid's font. The colour and alignment getters below do the same
// with their own fallbacks.
QFont TResultGrid::CellFont(int col, int row) const
{
    const QTableWidgetItem *it = CellIfAny(col, row);
    if (it != nullptr && it->data(Qt::FontRole).isValid())
        return it->font();
    return font();
}

QColor TResultGrid::CellColor(int col, int row) const
{
    const QTableWidgetItem *it = CellIfAny(col, row);
    if (it != nullptr && it->data(Qt::BackgroundRole).isValid())
        return it->background().color();
    return FColor;
}

QColor TResultGrid::CellTextColor(int col, int row) const
{
    const QTableWidgetItem *it = CellIfAny(col, row);
    if (it != nullptr && it->data(Qt::ForegroundRole).isValid())
        return it->foreground().color();
    return ResultColor::ValueText;
}

Qt::Alignment TResultGrid::CellAlignment(int col, int row) const
{
    const QTableWidgetItem *it = CellIfAny(col, row);
    if (it != nullptr && it->data(Qt::TextAlignmentRole).isValid())
        return Qt::Alignment(it->textAlignment());
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// The span is cut to the grid: 3 columns asked for at column 4 of 6 become 2. A merge that already
// covers the cell is undone first, so merging again with another size replaces the old one.
void TResultGrid::MergeCells(int col, int row, int colSpan, int rowSpan)
{
    if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount())
        return;
    colSpan = std::clamp(colSpan, 1, columnCount() - col);
    rowSpan = std::clamp(rowSpan, 1, rowCount() - row);
    SplitCells(col, row);
    // Qt warns when asked for a new span of a single cell, and a cell without an entry in FMerged
    // counts as 1 by 1 anyway.
    if (colSpan == 1 && rowSpan == 1)
        return;
    setSpan(row, col, rowSpan, colSpan);
    FMerged[{col, row}] = QSize(colSpan, rowSpan);
}

void TResultGrid::SplitCells(int col, int row)
{
    const QPoint base = BaseCell(col, row);
    auto it = FMerged.find({base.x(), base.y()});
    if (it == FMerged.end())
        return;
    FMerged.erase(it);
    // A span the view has dropped already (its rows or columns were
    // reset) is not asked to shrink again.
    if (rowSpan(base.y(), base.x()) > 1 || columnSpan(base.y(), base.x()) > 1)
        setSpan(base.y(), base.x(), 1, 1);
}

// Maps a cell to the top left cell of the merge that covers it, or to itself: with a merge at
// column 2, row 0, two columns wide, column 3 of row 0 gives (2, 0). Text, font and image of a
// merge are kept in that base cell, so the functions that refresh a cell come here first.
QPoint TResultGrid::BaseCell(int col, int row) const
{
    for (const auto &[cell, span] : FMerged)
        if (col >= cell.first && col < cell.first + span.width() && row >= cell.second &&
            row < cell.second + span.height())
            return {cell.first, cell.second};
    return {col, row};
}

// Knows base cells only: a cell covered by a merge answers 1 by 1, so it has to go through
// BaseCell first, as in CellRect.
QSize TResultGrid::CellSpan(int col, int row) const
{
    auto it = FMerged.find({col, row});
    return it != FMerged.end() ? it->second : QSize(1, 1);
}

// The result is in viewport coordinates, so it moves as the grid scrolls. Columns and rows beyond
// the last one add nothing to the size.
QRect TResultGrid::CellRangeRect(int col, int row, int colSpan, int rowSpan) const
{
    int width = 0;
    for (int c = col; c < col + colSpan && c < columnCount(); ++c)
        width += columnWidth(c);
    int height = 0;
    for (int r = row; r < row + rowSpan && r < rowCount(); ++r)
        height += rowHeight(r);
    return {columnViewportPosition(col), rowViewportPosition(row), width, height};
}

QRect TResultGrid::CellRect(int col, int row) const
{
    const QPoint base = BaseCell(col, row);
    const QSize span = CellSpan(base.x(), base.y());
    return CellRangeRect(base.x(), base.y(), span.width(), span.height());
}

// Keeps the pointer, not a copy: the list has to live and stay in place for as long as the grid
// paints.
void TResultGrid::SetImages(const std::vector<QPixmap> *images)
{
    FImages = images;
    viewport()->update();
}

int TResultGrid::CellImage(int col, int row) const
{
    const QPoint base = BaseCell(col, row);
    const QTableWidgetItem *it = CellIfAny(base.x(), base.y());
    if (it == nullptr)
        return -1;
    const QVariant v = it->data(kImageRole);
    return v.isValid() ? v.toInt() : -1;
}

void TResultGrid::SetCellImage(int col, int row, int index)
{
    if (CellImage(col, row) == index)
        return;
    const QPoint base = BaseCell(col, row);
    if (QTableWidgetItem *it = Cell(base.x(), base.y()))
        it->setData(kImageRole, index);
}

// Takes the rectangle around all selected ranges, cells between them included, with tabs between
// columns and line breaks between rows. A selection of rows 1 to 2 and columns 0 to 1 gives two
// lines of two texts.
QString TResultGrid::SelectionText() const
{
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.isEmpty())
        return {};
    int top = ranges.front().topRow(), bottom = ranges.front().bottomRow();
    int left = ranges.front().leftColumn(), right = ranges.front().rightColumn();
    for (const QTableWidgetSelectionRange &r : ranges) {
        top = std::min(top, r.topRow());
        bottom = std::max(bottom, r.bottomRow());
        left = std::min(left, r.leftColumn());
        right = std::max(right, r.rightColumn());
    }
    QStringList lines;
    for (int row = top; row <= bottom; ++row) {
        QStringList cells;
        for (int col = left; col <= right; ++col)
            cells << Cells(col, row);
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void TResultGrid::CopySelectionToClipboard() const
{
    if (QClipboard *cb = QGuiApplication::clipboard())
        cb->setText(SelectionText());
}

void TResultGrid::keyPressEvent(QKeyEvent *event)
{
    // Caught before the base class, whose own copy takes the current cell alone.
    if (FAllowClipboard && event->matches(QKeySequence::Copy)) {
        CopySelectionToClipboard();
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

// --- The grid look and cell writes ------------------------------------------------------------

void SetupResultGrid(TResultGrid *grid, const QColor &color)
{
    // The grid starts out as a plain display that takes no focus, selection or input.
    // TFrame_ResultBase::SetupGrid runs this first and then turns on again what copying needs; run
    // by itself later, it takes copying away.
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setEnabled(false);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->SetAllowClipboard(false);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Headers are ordinary cells.
    grid->setHorizontalHeaderLabels({});
    grid->setVerticalHeaderLabels({});
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setFrameShape(QFrame::NoFrame);
    grid->SetColor(color);
    grid->SetGridLineColor(ResultColor::GridLine);
    grid->setShowGrid(true);
    // A text too wide for its cell is cut off, not elided or wrapped.
    grid->setTextElideMode(Qt::ElideNone);
    grid->setWordWrap(false);
    QFont f = grid->font();
    f.setPointSize(12);
    f.setBold(true);
    grid->setFont(f);
    grid->SetFixedColor(ResultColor::Header);
}

// Writes to the base cell and picks the largest of 12, 11 and 10 points that suits the width of
// the whole merged area, else 9. The cell keeps its family, weight and slant. Font and text are
// set only when they differ, which spares the table needless repaints.
void UpdateGridCell(TResultGrid *grid, int col, int row, const QString &text)
{
    const QPoint base = grid->BaseCell(col, row);
    QTableWidgetItem *it = grid->Cell(base.x(), base.y());
    if (it == nullptr)
        return;
    const QFont cellFont = grid->CellFont(base.x(), base.y());
    QFont f = grid->font();
    f.setFamily(cellFont.family());
    f.setBold(cellFont.bold());
    f.setItalic(cellFont.italic());
    const QRect r = grid->CellRect(base.x(), base.y());
    // AdjustColumnWidth adds the same allowance; the two have to stay equal for a column sized
    // there to take its texts without shrinking them.
    const int available = r.width() - 2 * kCxEdge - 2 * kCxBorder;
    const int size = FittingPointSize(f, text, [available](int w) { return w <= available; });
    if (cellFont.pointSize() != size) {
        QFont nf = cellFont;
        nf.setPointSize(size);
        it->setFont(nf);
    }
    if (it->text() != text)
        it->setText(text);
}

// Colours every second row, beginning with the second. Rows lower than the default height are
// neither coloured nor counted: with rows 1 to 5 and row 3 thin, rows 2 and 5 get the stripe. Only
// cells in the plain value colour change, so headers keep theirs, and AddGridValue has to run
// before this.
void StripeGridRows(TResultGrid *grid, int firstCol, int firstRow)
{
    int turn = 0;
    for (int row = firstRow; row < grid->RowCount(); ++row) {
        if (grid->RowHeight(row) < grid->DefaultRowHeight())
            continue;
        if (++turn % 2 != 0)
            continue;
        for (int col = firstCol; col < grid->ColCount(); ++col)
            if (grid->CellColor(col, row) == ResultColor::Value)
                grid->Cell(col, row)->setBackground(ResultColor::Stripe);
    }
}

void SetGridCellTextColor(TResultGrid *grid, int col, int row, const QColor &color)
{
    const QPoint base = grid->BaseCell(col, row);
    if (grid->CellTextColor(base.x(), base.y()) == color)
        return;
    if (QTableWidgetItem *it = grid->Cell(base.x(), base.y()))
        it->setForeground(color);
}

// A heading takes the grid's own background, so it seems to stand outside the table. The item is
// fetched first, so that a position outside the grid ends here before anything is merged.
void AddGridHeading(const QString &caption, TResultGrid *grid, int col, int row, int colSpan,
                    Qt::Alignment alignment)
{
    QTableWidgetItem *it = grid->Cell(col, row);
    if (it == nullptr)
        return;
    if (colSpan > 1)
        grid->MergeCells(col, row, colSpan, 1);
    QFont f = grid->CellFont(col, row);
    f.setBold(true);
    it->setFont(f);
    it->setTextAlignment(alignment);
    it->setBackground(grid->Color());
    it->setForeground(ResultColor::ValueText);
    it->setText(caption);
}

void AddGridHeader(const QString &caption, TResultGrid *grid, int col, int row, int colSpan, int rowSpan,
                   Qt::Alignment alignment, bool bold)
{
    QTableWidgetItem *it = grid->Cell(col, row);
    if (it == nullptr)
        return;
    if (colSpan > 1 || rowSpan > 1)
        grid->MergeCells(col, row, colSpan, rowSpan);
    QFont f = grid->CellFont(col, row);
    f.setBold(bold);
    it->setFont(f);
    it->setTextAlignment(alignment);
    it->setBackground(ResultColor::Header);
    it->setForeground(ResultColor::HeaderText);
    it->setText(caption);
}

// Prepares a cell without writing a value. The family set here lasts, as UpdateGridCell keeps it
// when it changes the size; Courier New gives all digits one width, so numbers line up. The
// background is what StripeGridRows looks for.
void AddGridValue(TResultGrid *grid, int col, int row, Qt::Alignment alignment, bool fixedFont)
{
    QTableWidgetItem *it = grid->Cell(col, row);
    if (it == nullptr)
        return;
    QFont f = grid->CellFont(col, row);
    f.setFamily(fixedFont ? QStringLiteral("Courier New") : QStringLiteral("MS UI Gothic"));
    it->setFont(f);
    it->setTextAlignment(alignment);
    it->setBackground(ResultColor::Value);
    it->setForeground(ResultColor::ValueText);
}

// Counts only items whose info carries ciError; HasTxErrorCount asks the same of ciTxError.
// ShowCounterValue uses the error colour for either, while AccumulateErrorCounter raises the tab
// LED for this one alone.
bool HasErrorCount(const TCounterItemInfo &info, const TCounterValue &value)
{
    return info.Flags.Contains(ciError) && CountsError(info, value);
}

bool HasTxErrorCount(const TCounterItemInfo &info, const TCounterValue &value)
{
    return info.Flags.Contains(ciTxError) && CountsError(info, value);
}

// --- TCounterDisplayButton -----------------------------------------------------------------------

TCounterDisplayButton::TCounterDisplayButton(QWidget *owner) : ui::TQvFlatButton(owner)
{
    SetDisplayType(cdtBoth);
}

QString TCounterDisplayButton::Caption(TCounterDisplayType type)
{
    switch (type) {
    case cdtCurrent:
        return QStringLiteral("Current");
    case cdtAccum:
        return QStringLiteral("Accumulated");
    case cdtBoth:
        break;
    }
    return QStringLiteral("Current/Accumulated");
}

void TCounterDisplayButton::SetDisplayType(TCounterDisplayType type)
{
    FDisplayType = type;
    setText(Caption(type));
    update();
}

// Steps from both to current, to accumulated and back to both. The type changes before the base
// class's Click, so whatever that sets off finds the new type. SetCellDisplayType relies on this
// order of types when it keeps old texts.
void TCounterDisplayButton::Click()
{
    switch (FDisplayType) {
    case cdtBoth:
        SetDisplayType(cdtCurrent);
        break;
    case cdtCurrent:
        SetDisplayType(cdtAccum);
        break;
    case cdtAccum:
        SetDisplayType(cdtBoth);
        break;
    }
    ui::TQvFlatButton::Click();
}

// Attaching to the same grid again only changes the cell: a second connection would run Reposition
// twice for each scroll. With a null grid, Reposition does nothing.
void TCounterDisplayButton::AttachTo(TResultGrid *grid, int col, int row)
{
    const bool again = FParentGrid.data() == grid;
    FParentGrid = grid;
    FOrgCol = col;
    FOrgRow = row;
    // Every button on a grid follows its scrolling.
    if (grid != nullptr && !again)
        connect(grid, &TResultGrid::TopLeftChanged, this, &TCounterDisplayButton::Reposition);
}

// Keeps the button at the bottom of its cell while the grid scrolls. When the cell is fully
// visible, the button is a child of the grid's parent and is shifted by the position of the client
// area there; otherwise it becomes a child of the client area and needs no shift.
void TCounterDisplayButton::Reposition()
{
    TResultGrid *grid = FParentGrid.data();
    if (grid == nullptr || grid->parentWidget() == nullptr)
        return;
    const QRect r = grid->CellRect(FOrgCol, FOrgRow);
    QWidget *client = grid->ClientArea();
    // Partly out of view: the grid clips the button.
    const bool clipped = !client->rect().contains(r);
    QWidget *target = clipped ? client : grid->parentWidget();
    const QPoint offset = clipped ? QPoint(0, 0) : client->mapTo(grid->parentWidget(), QPoint(0, 0));
    if (parentWidget() != target) {
        // Noted before the parent changes, so that a button hidden earlier stays hidden.
        const bool shown = !isHidden();
        setParent(target); // hides the button
        if (shown)
            show();
    }
    move(r.left() + offset.x(), r.top() + r.height() - height() + offset.y());
}

// --- TFrame_ResultBase ------------------------------------------------------------------------------

TFrame_ResultBase::TFrame_ResultBase(TForm_App &owner) : QFrame(nullptr), FOwnerForm(&owner)
{
    Build();
}

TFrame_ResultBase::TFrame_ResultBase(QWidget *parent) : QFrame(parent)
{
    Build();
}

TFrame_ResultBase::~TFrame_ResultBase() = default;

void TFrame_ResultBase::Build()
{
    setObjectName(QStringLiteral("Frame_ResultBase"));
    // The frame is still hidden, so Qt holds the resize event back until it is shown. By then
    // PaneGeneral exists, which PlaceGeneralPane needs.
    resize(kFrameWidth, kFrameHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kFrameColor);
    setPalette(pal);
    setAutoFillBackground(true);
    QFont f(QStringLiteral("MS UI Gothic"));
    f.setPixelSize(16);
    f.setBold(true);
    setFont(f);

    FLedImages = MakeLedImages();

    PaneGeneral = new QWidget(this);
    PaneGeneral->setObjectName(QStringLiteral("PaneGeneral"));
    auto *row = new QHBoxLayout(PaneGeneral);
    row->setContentsMargins(4, 1, 4, 1);
    row->addStretch(1);
    QFont big = f;
    big.setPixelSize(19);
    LblCounterElapsed = new QLabel(QStringLiteral("Counter Elapsed Time"), PaneGeneral);
    LblCounterElapsed->setObjectName(QStringLiteral("LblCounterElapsed"));
    LblCounterElapsed->setFont(big);
    TextCounterElapsed = new QLabel(QStringLiteral("00:00:00"), PaneGeneral);
    TextCounterElapsed->setObjectName(QStringLiteral("TextCounterElapsed"));
    TextCounterElapsed->setFont(big);
    TextCounterElapsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Leaves room for three digits of days, so the pane keeps its width as the time grows.
    TextCounterElapsed->setMinimumWidth(QFontMetrics(big).horizontalAdvance(QStringLiteral("000 00:00:00")));
    row->addWidget(LblCounterElapsed);
    row->addSpacing(8);
    row->addWidget(TextCounterElapsed);
    PlaceGeneralPane();

    PopupGrid = new QMenu(this);
    PopupGrid->setObjectName(QStringLiteral("PopupGrid"));
    MenuCopyCell = PopupGrid->addAction(QStringLiteral("Copy"));
    MenuCopyCell->setObjectName(QStringLiteral("MenuCopyCell"));
    connect(MenuCopyCell, &QAction::triggered, this, [this] { MenuCopyCellClick(); });
}

void TFrame_ResultBase::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    PlaceGeneralPane();
}

// The elapsed time at the top right, as wide as it needs: the sheets'
// controls at the top left keep their place beside it.
void TFrame_ResultBase::PlaceGeneralPane()
{
    const QSize hint = PaneGeneral->sizeHint();
    // At a frame width of 976, a hint of 300 puts the pane at x 676; a frame narrower than the
    // hint gives it the whole width.
    const int w = std::min(width(), hint.width());
    PaneGeneral->setGeometry(width() - w, 0, w, hint.height());
}

void TFrame_ResultBase::MenuCopyCellClick()
{
    if (TResultGrid *grid = FPopupSource.data())
        grid->CopySelectionToClipboard();
}

// Can run more than once on a grid, since AddTableHeading calls it for each heading. The property
// on the grid records that the menu is connected; without it each further call would add a
// connection, and one right click would open the menu several times.
void TFrame_ResultBase::SetupGrid(TResultGrid *grid, bool allowCopy)
{
    SetupResultGrid(grid, kFrameColor);
    if (!allowCopy)
        return;
    grid->setEnabled(true);
    grid->setFocusPolicy(Qt::ClickFocus);
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid->SetAllowClipboard(true);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    if (!grid->property(kCopyMenuProperty).toBool()) {
        grid->setProperty(kCopyMenuProperty, true);
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &pos) {
            FPopupSource = grid;
            // For a scroll area Qt reports this position in viewport coordinates, so it is mapped
            // from the client area, not from the grid.
            PopupGrid->popup(grid->ClientArea()->mapToGlobal(pos));
        });
    }
}

void TFrame_ResultBase::AddTableHeading(const QString &caption, TResultGrid *grid, int col, int row,
                                        int colSpan, Qt::Alignment alignment)
{
    SetupGrid(grid, true);
    AddGridHeading(caption, grid, col, row, colSpan, alignment);
}

void TFrame_ResultBase::AddColumnHeader(const QString &caption, TResultGrid *grid, int col, int row,
                                        int colSpan, int rowSpan, Qt::Alignment alignment)
{
    AddGridHeader(caption, grid, col, row, colSpan, rowSpan, alignment, true);
}

void TFrame_ResultBase::AddRowHeader(const QString &caption, TResultGrid *grid, int col, int row, int colSpan,
                                     int rowSpan, Qt::Alignment alignment)
{
    AddGridHeader(caption, grid, col, row, colSpan, rowSpan, alignment, false);
}

void TFrame_ResultBase::AddValueLabel(TResultGrid *grid, int col, int row, Qt::Alignment alignment,
                                      bool fixedFont)
{
    AddGridValue(grid, col, row, alignment, fixedFont);
}

// The grid keeps a pointer to FLedImages, so the frame's list must stay in place while the grid
// paints. The dash shows until the first status arrives; it never equals a marker of blanks, so
// the first ShowStatusValue always writes.
void TFrame_ResultBase::AddLedLabel(TResultGrid *grid, int col, int row)
{
    grid->SetImages(&FLedImages);
    QTableWidgetItem *it = grid->Cell(col, row);
    if (it == nullptr)
        return;
    it->setBackground(ResultColor::Value);
    it->setText(QStringLiteral("-"));
}

// Widens the column to its longest text or to the sample, whichever is wider, and never narrows
// it. Texts are measured in the grid's font, not in the cell's own.
void TFrame_ResultBase::AdjustColumnWidth(TResultGrid *grid, int col, const QString &sample)
{
    const int extra = 2 * kCxEdge + 2 * kCxBorder;
    int width = TextWidth(grid->font(), sample) + extra;
    for (int row = 0; row < grid->RowCount(); ++row)
        width = std::max(width, TextWidth(grid->font(), grid->Cells(col, row)) + extra);
    if (width > grid->ColWidth(col))
        grid->SetColWidth(col, width);
}

void TFrame_ResultBase::UpdateCell(TResultGrid *grid, int col, int row, const QString &s)
{
    UpdateGridCell(grid, col, row, s);
}

void TFrame_ResultBase::SetCellError(TResultGrid *grid, int col, int row, bool isError)
{
    SetGridCellTextColor(grid, col, row, isError ? ResultColor::Error : ResultColor::ValueText);
}

void TFrame_ResultBase::ShowCounterValue(TResultGrid *grid, int col, int row, const TCounterItemInfo &info,
                                         const TCounterValue &value, bool isError)
{
    UpdateCell(grid, col, row, QString::fromStdString(FormatCounterValue(info, value)));
    SetCellError(grid, col, row, isError);
}

void TFrame_ResultBase::ShowCounterValue(TResultGrid *grid, int col, int row, const TCounterItemInfo &info,
                                         const TCounterValue &value)
{
    ShowCounterValue(grid, col, row, info, value, HasErrorCount(info, value) || HasTxErrorCount(info, value));
}

// The tests run by rank: a value that is not valid gives no data whatever else it says, an alarm
// beats history, and the rest is normal.
int TFrame_ResultBase::GetStatusLED(const TStatusItemInfo &info, const TStatusValue &value)
{
    if (!value.Flags.Contains(cvValid) || value.Value == svInvalid)
        return kLedNoData;
    if (IsStatusAlarm(info, value))
        return kLedError;
    if (value.Value == svHistory)
        return kLedHistory;
    return kLedNormal;
}

void TFrame_ResultBase::ShowStatusValue(TResultGrid *grid, int col, int row, const TStatusItemInfo &info,
                                        const TStatusValue &value)
{
    ShowStatusValue(grid, col, row, GetStatusLED(info, value));
}

// Keeps the LED index twice: as the cell's image and as a text of index + 1 blanks, which shows
// nothing. Index 0 gives one blank, index 3 four and -1 an empty text. Comparing that text tells
// whether the LED changed, and a cell overwritten with another text is set anew.
void TFrame_ResultBase::ShowStatusValue(TResultGrid *grid, int col, int row, int ledIndex)
{
    const QString marker(std::max(ledIndex + 1, 0), QLatin1Char(' '));
    const QPoint base = grid->BaseCell(col, row);
    if (grid->Cells(base.x(), base.y()) == marker)
        return;
    grid->SetCellImage(base.x(), base.y(), ledIndex);
    if (QTableWidgetItem *it = grid->Cell(base.x(), base.y()))
        it->setText(marker);
}

// The handler is called with the button itself, so one handler can serve several buttons. The
// button begins as a child of the frame and moves to the grid's parent when it is placed; AttachTo
// then makes it follow the scrolling.
TCounterDisplayButton *TFrame_ResultBase::CreateDataTypeButton(TResultGrid *grid, int col, int row,
                                                               int colSpan, int rowSpan,
                                                               TDisplayTypeEvent event)
{
    auto *button = new TCounterDisplayButton(this);
    if (event)
        connect(button, &ui::TQvButtonBase::OnClick, this, [button, event] { event(*button); });
    PlaceDataTypeButton(button, grid, col, row, colSpan, rowSpan);
    button->AttachTo(grid, col, row);
    return button;
}

// Works in the coordinates of the grid's parent; without a parent the button stays as it is. The
// height is limited to two default rows at the bottom of the area: over 72 pixels with rows of 24
// the button is 48 high and leaves the top 24 free.
void TFrame_ResultBase::PlaceDataTypeButton(TCounterDisplayButton *button, TResultGrid *grid, int col,
                                            int row, int colSpan, int rowSpan)
{
    QWidget *parent = grid->parentWidget();
    if (parent == nullptr)
        return;
    if (button->parentWidget() != parent)
        button->setParent(parent);
    const QRect r = grid->CellRangeRect(col, row, colSpan, rowSpan)
                        .translated(grid->ClientArea()->mapTo(parent, QPoint(0, 0)));
    const int height = std::min(r.height(), 2 * grid->DefaultRowHeight());
    button->setGeometry(r.left(), r.top() + r.height() - height, r.width(), height);
    button->show();
}

// Shows one type in both columns merged, or both types in one column each. Without renew, old
// texts are kept where they still apply, going by the button's order. A change to current keeps
// the left text and one to accumulated clears it. Back to both, the merged cell held the
// accumulated text, so it moves to the right column and the left one is cleared.
void TFrame_ResultBase::SetCellDisplayType(TResultGrid *grid, int col, int row, TCounterDisplayType type,
                                           bool renew)
{
    if (type == cdtCurrent || type == cdtAccum) {
        // Merged before the text is written, so that it is fitted to the double width; writing the
        // same text again lets it grow back to a larger size.
        grid->MergeCells(col, row, 2, 1);
        if (renew || type == cdtAccum)
            UpdateCell(grid, col, row, QString());
        else
            UpdateCell(grid, col, row, grid->Cells(col, row));
        return;
    }
    grid->SplitCells(col, row);
    if (renew) {
        UpdateCell(grid, col, row, QString());
        UpdateCell(grid, col + 1, row, QString());
    } else {
        // The right cell is filled before the left one is cleared, since its text comes from
        // there.
        UpdateCell(grid, col + 1, row, grid->Cells(col, row));
        UpdateCell(grid, col, row, QString());
    }
}

// Covers every row from rowFrom to the last, so rows with another column layout may not stand
// below the values.
void TFrame_ResultBase::SetCellDisplayType_Range(TResultGrid *grid, int col, int rowFrom,
                                                 TCounterDisplayType type, bool renew)
{
    for (int row = rowFrom; row < grid->RowCount(); ++row)
        SetCellDisplayType(grid, col, row, type, renew);
}

void TFrame_ResultBase::SetCellDisplayType_Header(TResultGrid *grid, int col, int row,
                                                  TCounterDisplayType type)
{
    if (type == cdtBoth) {
        grid->SplitCells(col, row);
        UpdateCell(grid, col, row, QStringLiteral("Current"));
        UpdateCell(grid, col + 1, row, QStringLiteral("Accumulated"));
    } else {
        grid->MergeCells(col, row, 2, 1);
        UpdateCell(grid, col, row,
                   type == cdtCurrent ? QStringLiteral("Current") : QStringLiteral("Accumulated"));
    }
}

void TFrame_ResultBase::CommonDrawCell(QPainter &painter, int col, int /*row*/, const QRect &rect,
                                       const std::vector<int> &columns)
{
    if (std::find(columns.begin(), columns.end(), col) != columns.end())
        DrawCellHorzSep(painter, rect);
}

// Draws an upright line one pixel left of the cell, in the painter's current pen. It begins one
// pixel above the cell, so that the lines of stacked cells join across the grid line between them.
void TFrame_ResultBase::DrawCellHorzSep(QPainter &painter, const QRect &rect)
{
    painter.drawLine(rect.left() - 1, rect.top() - 1, rect.left() - 1, rect.bottom());
}

void TFrame_ResultBase::DrawCellVertSep(QPainter &painter, const QRect &rect)
{
    painter.drawLine(rect.left(), rect.top() - 1, rect.right(), rect.top() - 1);
}

// --- Totals and indicators ---------------------------------------------------------------------------

void TFrame_ResultBase::SetHeaderLabel(QLabel *lbl, const QString &caption)
{
    lbl->setText(QLatin1Char(' ') + caption + QLatin1Char(' '));
    SetLabelBackground(lbl, ResultColor::Header);
    SetLabelTextColor(lbl, ResultColor::HeaderText);
    QFont f = lbl->font();
    f.setPointSize(12);
    f.setBold(true);
    lbl->setFont(f);
}

void TFrame_ResultBase::SetValueLabel(QLabel *txt, Qt::Alignment alignment)
{
    SetLabelBackground(txt, ResultColor::Value);
    SetLabelTextColor(txt, ResultColor::ValueText);
    QFont f = txt->font();
    f.setPointSize(12);
    f.setBold(true);
    txt->setFont(f);
    txt->setAlignment(alignment);
}

// Places a framed label one default row high at the bottom of the cells, with the caption, if
// there is one, just above it. The position is worked out once from the current column widths and
// row heights, so these have to be final before the call. The grid's client area owns both labels.
QLabel *TFrame_ResultBase::CreateTotalValueLabel(TResultGrid *grid, int col, int row, int colSpan,
                                                 int rowSpan, const QString &caption)
{
    const QRect r = grid->CellRangeRect(col, row, colSpan, rowSpan)
                        .adjusted(2 * kCxEdge, 2 * kCyEdge, -2 * kCxEdge, -2 * kCyEdge);
    auto *txt = new QLabel(grid->ClientArea());
    txt->setFrameStyle(QFrame::Box | QFrame::Plain);
    txt->setLineWidth(1);
    SetValueLabel(txt, Qt::AlignRight | Qt::AlignVCenter);
    const int height = grid->DefaultRowHeight();
    txt->setGeometry(r.left(), r.top() + r.height() - height, r.width(), height);
    txt->show();
    if (!caption.isEmpty()) {
        auto *lbl = new QLabel(caption, grid->ClientArea());
        lbl->setAttribute(Qt::WA_TranslucentBackground);
        lbl->setAutoFillBackground(false);
        QFont f = lbl->font();
        f.setPointSize(10);
        lbl->setFont(f);
        SetLabelTextColor(lbl, ResultColor::HeaderText);
        lbl->adjustSize();
        lbl->move(txt->x(), txt->y() - kCyEdge - lbl->height());
        lbl->show();
    }
    return txt;
}

TLedImage *TFrame_ResultBase::CreateTotalLedLabel(TResultGrid *grid, int col, int row, int colSpan,
                                                  int rowSpan)
{
    const QRect r = grid->CellRangeRect(col, row, colSpan, rowSpan);
    auto *img = new TLedImage(grid->ClientArea());
    img->setAttribute(Qt::WA_TranslucentBackground);
    img->setAutoFillBackground(false);
    img->setGeometry(r.left() + 2 * kCxEdge, r.top() + 2 * kCyEdge, kLedImageSize, kLedImageSize);
    img->show();
    return img;
}

// Fits the text as UpdateGridCell does for a cell. contentsRect() already leaves out the label's
// frame, so only the border is taken off, and the text has to be narrower than the room, not just
// as wide.
void TFrame_ResultBase::ShowCounterValue(QLabel *lbl, const TCounterItemInfo &info,
                                         const TCounterValue &value, bool isError)
{
    const QString text = QString::fromStdString(FormatCounterValue(info, value));
    const int available = lbl->contentsRect().width() - 2 * kCxBorder;
    const int size = FittingPointSize(lbl->font(), text, [available](int w) { return w < available; });
    if (lbl->font().pointSize() != size) {
        QFont f = lbl->font();
        f.setPointSize(size);
        lbl->setFont(f);
    }
    if (lbl->text() != text)
        lbl->setText(text);
    SetLabelTextColor(lbl, isError ? ResultColor::Error : ResultColor::ValueText);
}

void TFrame_ResultBase::ShowCounterValue(QLabel *lbl, const TCounterItemInfo &info,
                                         const TCounterValue &value)
{
    ShowCounterValue(lbl, info, value, HasErrorCount(info, value) || HasTxErrorCount(info, value));
}

void TFrame_ResultBase::ShowStatusValue(TLedImage *img, const TStatusItemInfo &info,
                                        const TStatusValue &value, bool needBorder)
{
    ShowStatusValue(img, GetStatusLED(info, value), needBorder);
}

void TFrame_ResultBase::ShowStatusValue(TLedImage *img, int ledIndex, bool needBorder)
{
    if (ledIndex == img->Tag)
        return;
    img->Tag = ledIndex;
    // A pixmap of size zero cannot be painted on, so a label without room still gets one pixel.
    QPixmap pm(img->contentsRect().size().expandedTo(QSize(1, 1)));
    QPainter p(&pm);
    if (needBorder) {
        pm.fill(ResultColor::Value);
        p.setPen(ResultColor::GridLine);
        p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
    } else {
        pm.fill(ResultColor::Header);
    }
    if (ledIndex >= 0 && ledIndex < static_cast<int>(FLedImages.size())) {
        const QPixmap &led = FLedImages[static_cast<std::size_t>(ledIndex)];
        p.drawPixmap((pm.width() - led.width()) / 2, (pm.height() - led.height()) / 2, led);
    }
    p.end();
    img->setPixmap(pm);
}

void TFrame_ResultBase::ShowCounterElapsed(const TMeasControl &ctrl)
{
    const QString text =
        QString::fromStdString(FormatElapsedTime(static_cast<std::int64_t>(ctrl.GetElapsedTime(mfCounter))));
    if (TextCounterElapsed->text() != text)
        TextCounterElapsed->setText(text);
}

// --- Tab LED ----------------------------------------------------------------------------------------------

void TFrame_ResultBase::RaiseTabLed(bool isHistory)
{
    // Gathers one LED for the tab over many calls. An error is set outright; history is set only
    // while the LED is below kLedError, so it does not replace an error already found.
    if (!isHistory)
        FTabLed = kLedError;
    else if (FTabLed < kLedError)
        FTabLed = kLedHistory;
}

// An error in an accumulated count may be long over, so it raises history only; with any other
// count type it raises an error.
void TFrame_ResultBase::AccumulateErrorCounter(TCounterDataType counterType, const TCounterItemInfo &info,
                                               const TCounterValue &value)
{
    if (HasErrorCount(info, value))
        RaiseTabLed(counterType == cdAccumulated);
}

void TFrame_ResultBase::AccumulateErrorStatus(const TStatusItemInfo &info, const TStatusValue &value)
{
    if (IsStatusAlarm(info, value))
        RaiseTabLed(false);
    else if (value.Value == svHistory)
        RaiseTabLed(true);
}

void TFrame_ResultBase::AccumulateErrorStatus(int ledIndex)
{
    if (ledIndex == kLedError)
        RaiseTabLed(false);
    else if (ledIndex == kLedHistory)
        RaiseTabLed(true);
}

// Reduces a counter over all lanes to one LED. An error in a current count ends the walk at once,
// as nothing ranks higher; one in an accumulated count gives history, which later lanes without
// errors do not undo. With accumulated errors on lane 0 and a current error on lane 3, the result
// is still the error. Without a valid count, or with no lanes, it is no data.
int TFrame_ResultBase::AccumulateLaneStatus(TMeasDataProvider &data, std::int32_t counterId,
                                            const TCounterItemInfo &info, int laneCount, bool counterRunning)
{
    int result = kLedNoData;
    for (int lane = 0; lane < laneCount; ++lane) {
        // Current counts are asked for only while the counter runs, so once it has stopped the
        // result can no longer be kLedError.
        if (counterRunning) {
            const TCounterValue v =
                data.QueryItemData(mdCounter, counterId, cdCurrent, lane, 0, false).Counter;
            if (v.Flags.Contains(cvValid)) {
                if (CountsError(info, v))
                    return kLedError;
                if (result == kLedNoData)
                    result = kLedNormal;
            }
        }
        const TCounterValue v =
            data.QueryItemData(mdCounter, counterId, cdAccumulated, lane, 0, false).Counter;
        if (v.Flags.Contains(cvValid)) {
            if (CountsError(info, v))
                result = kLedHistory;
            else if (result == kLedNoData)
                result = kLedNormal;
        }
    }
    return result;
}

// The same reduction for a status: history outranks normal, and normal needs at least one valid
// status. Lanes in the order normal, history, normal give history.
int TFrame_ResultBase::AccumulateLaneStatus(TMeasDataProvider &data, std::int32_t statusId,
                                            const TStatusItemInfo &info, int laneCount)
{
    int result = kLedNoData;
    for (int lane = 0; lane < laneCount; ++lane) {
        const TStatusValue v = data.QueryItemData(mdStatus, statusId, cdCurrent, lane, 0, false).Status;
        if (IsStatusAlarm(info, v))
            return kLedError;
        // A lane in history does not end the walk: an alarm on a later lane
        // still makes the LED red.
        if (v.Value == svHistory)
            result = kLedHistory;
        else if (IsValidStatus(v) && result == kLedNoData)
            result = kLedNormal;
    }
    return result;
}

} // namespace framework
