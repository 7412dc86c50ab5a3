/*
 * Builds the result pages that scripts fill: a read-only text log and a grid with header cells,
 * both sharing a base that finds its caption on the tab widget around it. The log keeps its lines
 * in a vector and mirrors them into a text widget, so reads come from the vector and writes go to
 * both. The table keeps its cells in the grid's items, and the fixed column and row counts decide
 * which are headers. Resizing therefore stores the counts first and restyles the cells afterwards.
 * Clicks and menu actions on the grid lead to selecting body cells and copying text to the
 * clipboard.
 */
#include "ResultSheets.h"

#include <lua.hpp>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace corbane
{

namespace
{

// The system's edge and border widths.
constexpr int kSheetEdge = 2;
constexpr int kBorder = 1;

// Sized in pixels, not points, so the text height does not follow the screen's resolution setting
// and stays in step with pixel sizes such as the 21 pixel rows.
QFont SheetFont(int pixels)
{
    QFont font(QStringLiteral("MS UI Gothic"));
    font.setPixelSize(pixels);
    return font;
}

// "Courier New" where it is installed, else the system's fixed font.
QFont FixedPitchFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(12);
    // QFont accepts any family name and silently substitutes another, so QFontInfo is asked what
    // was really matched. A proportional substitute would break the alignment of columns in the
    // log.
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The assignment above replaced the whole font, its size included, so the size is set
        // again.
        font.setPixelSize(12);
    }
    return font;
}

} // namespace

// --- The common base ------------------------------------------------------------------------

TResultSheet::TResultSheet(QWidget *parent) : QWidget(parent), FTag(LUA_NOREF)
{
    // The tag starts as LUA_NOREF, meaning no object table is attached until SetTag stores a
    // reference. The size here is only a starting value, which a layout around the sheet may
    // change.
    resize(320, 240);
    setFont(SheetFont(12));
}

// Walks up the parents on each call instead of keeping a pointer, so a sheet moved to another page
// is still found. A missing parent or a different kind of widget at the top gives null, which the
// caption methods treat as "on no page".
QTabWidget *TResultSheet::Pages() const
{
    // sheet -> page -> the pages' stack -> the page control.
    QWidget *page = parentWidget();
    QWidget *stack = page != nullptr ? page->parentWidget() : nullptr;
    return stack != nullptr ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
}

QString TResultSheet::Caption() const
{
    QTabWidget *pages = Pages();
    // The page, not the sheet, is what the tab widget knows, hence the parent is looked up.
    // indexOf gives -1 for a widget that is no page, and the caption is then empty.
    const int index = pages != nullptr ? pages->indexOf(parentWidget()) : -1;
    return index >= 0 ? pages->tabText(index) : QString();
}

void TResultSheet::SetCaption(const QString &caption)
{
    QTabWidget *pages = Pages();
    const int index = pages != nullptr ? pages->indexOf(parentWidget()) : -1;
    if (index >= 0)
        pages->setTabText(index, caption);
}

// --- The log --------------------------------------------------------------------------------

TResultSheet_Log::TResultSheet_Log(QWidget *parent) : TResultSheet(parent), FMemo(new QPlainTextEdit(this))
{
    FMemo->setObjectName(QStringLiteral("Memo"));
    FMemo->setReadOnly(true);
    // Without wrapping, a long line stays on one row and is reached with the horizontal scroll
    // bar.
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setFont(FixedPitchFont());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FMemo);
}

// Splits the text at CR LF, LF or CR and appends the pieces to the vector and the memo. "a\r\nb\n"
// splits into "a", "b" and "", loses the last piece and adds two lines; an empty text splits into
// one empty piece and adds one empty line. Once the maximum is held, further lines are dropped and
// the oldest ones stay.
void TResultSheet_Log::AddLine(const QString &text)
{
    if (FLineCount >= FMaxLineCount)
        return;
    // CR LF stands first in the pattern so that the pair counts as one break; otherwise it would
    // split twice and leave an empty line between.
    static const QRegularExpression kBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(kBreak);
    // A break at the end closes the last line; it opens no empty one.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    QStringList added;
    for (const QString &line : lines) {
        // Checked for each piece, because a text of several lines can reach the maximum halfway:
        // with one place left, only its first line is taken.
        if (FLineCount >= FMaxLineCount)
            break;
        FLines.push_back(line);
        added.push_back(line);
        ++FLineCount;
    }
    // The accepted lines go to the memo in one call, which saves an update for each line. The test
    // keeps an empty list from appending an empty paragraph.
    if (!added.isEmpty())
        FMemo->appendPlainText(added.join(QLatin1Char('\n')));
}

// Reads the vector, not the memo, so the widget's document need not be searched.
QString TResultSheet_Log::GetLine(int index) const
{
    if (index < 0 || index >= FLineCount)
        return {};
    return FLines[static_cast<std::size_t>(index)];
}

void TResultSheet_Log::SetLine(int index, const QString &text)
{
    if (index < 0 || index >= FLineCount)
        return;
    // One line stays one line: breaks in the text become spaces.
    QString line = text;
    // The pair is replaced before the single characters, so CR LF becomes one space and not two.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    FLines[static_cast<std::size_t>(index)] = line;
    // The index serves as the block number in the memo. The vector already holds the new text, so
    // an invalid block leaves only the display unchanged.
    QTextBlock block = FMemo->document()->findBlockByNumber(index);
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    // Moving with the anchor kept selects the old text up to, but not including, the block's end.
    // The insertion then replaces that selection and the paragraph break survives.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(line);
}

void TResultSheet_Log::ClearLines()
{
    // Memo, vector and counter describe the same lines, so they are emptied together; GetLine
    // checks its index against the counter alone.
    FMemo->clear();
    FLines.clear();
    FLineCount = 0;
}

// --- The table ------------------------------------------------------------------------------

TResultSheet_Table::TResultSheet_Table(QWidget *parent)
    : TResultSheet(parent), FGrid(new QTableWidget(2, 2, this)), FPopupGrid(new QMenu(this)),
      FMenuCopySel(FPopupGrid->addAction(QStringLiteral("&Copy Selection"))),
      FMenuCopyAll(FPopupGrid->addAction(QStringLiteral("Copy &All"))), FGridFont(SheetFont(16)),
      FFixedFont(SheetFont(16))
{
    // Header cells differ from body cells by this bold font. It must be set before StyleCells
    // copies the font into the items, and AdjustColumnWidth measures header text with it too.
    FFixedFont.setBold(true);
    FGrid->setObjectName(QStringLiteral("Grid"));
    FPopupGrid->setObjectName(QStringLiteral("PopupGrid"));
    FMenuCopySel->setObjectName(QStringLiteral("MenuCopySel"));
    FMenuCopyAll->setObjectName(QStringLiteral("MenuCopyAll"));
    FGrid->setFont(FGridFont);
    FGrid->horizontalHeader()->hide();
    FGrid->verticalHeader()->hide();
    // A section cannot be made smaller than the header's minimum, which otherwise comes from the
    // style and could exceed the 21 pixels set next.
    FGrid->verticalHeader()->setMinimumSectionSize(1);
    FGrid->verticalHeader()->setDefaultSectionSize(21);
    FGrid->horizontalHeader()->setMinimumSectionSize(1);
    // One rectangular block at a time, which is why copying the selection needs only the first
    // range.
    FGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FGrid->setShowGrid(true);
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the menu position in its viewport's coordinates, so the viewport does
    // the mapping to the screen.
    connect(FGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { FPopupGrid->popup(FGrid->viewport()->mapToGlobal(pos)); });
    connect(FMenuCopySel, &QAction::triggered, this, [this] { MenuCopySelClick(); });
    connect(FMenuCopyAll, &QAction::triggered, this, [this] { MenuCopyAllClick(); });
    connect(FGrid, &QTableWidget::cellClicked, this,
            [this](int row, int col) { FixedCellClicked(row, col); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FGrid);
    // Gives the starting 2 by 2 grid its items; SetText and SetTextColor skip a cell that has
    // none.
    StyleCells();
}

int TResultSheet_Table::ColCount() const
{
    return FGrid->columnCount();
}

int TResultSheet_Table::RowCount() const
{
    return FGrid->rowCount();
}

bool TResultSheet_Table::SetSize(int cols, int rows, int fixedCols, int fixedRows)
{
    // At least one body column and one body row must remain beside the headers. All checks come
    // before the first change, so a refused call leaves the grid as it was.
    if (cols < 1 || rows < 1 || fixedCols < 0 || fixedRows < 0 || fixedCols >= cols || fixedRows >= rows)
        return false;
    // Headers that become body cells lose their text first.
    for (int c = fixedCols; c < FFixedCols && c < ColCount(); ++c)
        for (int r = 0; r < RowCount(); ++r)
            ClearCell(c, r);
    // Going from two fixed rows to one clears row 1 across all columns. The bound on RowCount
    // matters because the old cells are still in place here.
    for (int r = fixedRows; r < FFixedRows && r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c)
            ClearCell(c, r);
    FGrid->setColumnCount(cols);
    FGrid->setRowCount(rows);
    FFixedCols = fixedCols;
    FFixedRows = fixedRows;
    // Must follow the new counts, since IsFixed reads them. It also creates items for the cells a
    // larger grid has gained.
    StyleCells();
    return true;
}

// Leaves every cell with an item whose font, background and flags match its role as header or
// body. Text, alignment and text colour of existing items are kept, so it can be run again after
// each resize.
void TResultSheet_Table::StyleCells()
{
    const QColor fixedFace = palette().color(QPalette::Button);
    for (int r = 0; r < RowCount(); ++r) {
        for (int c = 0; c < ColCount(); ++c) {
            QTableWidgetItem *item = FGrid->item(r, c);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                FGrid->setItem(r, c, item);
            }
            const bool fixed = IsFixed(c, r);
            item->setFont(fixed ? FFixedFont : FGridFont);
            // An empty brush lets a former header fall back to the view's own background.
            item->setBackground(fixed ? QBrush(fixedFace) : QBrush());
            Qt::ItemFlags flags = Qt::ItemIsEnabled;
            if (!fixed)
                flags |= Qt::ItemIsSelectable;
            // Header cells are enabled but not selectable: they still report clicks, yet stay out
            // of the selection and so out of what is copied from it.
            item->setFlags(flags);
        }
    }
}

// Resets the text and its colour only; alignment, font and column width stay.
void TResultSheet_Table::ClearCell(int col, int row)
{
    QTableWidgetItem *item = FGrid->item(row, col);
    if (item == nullptr)
        return;
    item->setText(QString());
    item->setForeground(QBrush(FGrid->palette().color(QPalette::Text)));
}

// Each call sets the alignment anew, so an earlier one does not carry over. Without a known
// letter, cells in the fixed rows are centred and the rest, fixed columns included, are
// right-aligned.
void TResultSheet_Table::SetText(int col, int row, const std::string &formats, const QString &text)
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        return;
    QTableWidgetItem *item = FGrid->item(row, col);
    if (item == nullptr)
        return;
    item->setText(text);
    Qt::Alignment horizontal = row < FFixedRows ? Qt::AlignHCenter : Qt::AlignRight;
    std::string lower = formats;
    // The letters count in either case. The character passes as unsigned because tolower is
    // undefined for negative values.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    // The letters are tried in the order l, c, r wherever they stand in the text, so "rc" centres
    // and "cl" aligns left.
    if (lower.find('l') != std::string::npos)
        horizontal = Qt::AlignLeft;
    else if (lower.find('c') != std::string::npos)
        horizontal = Qt::AlignHCenter;
    else if (lower.find('r') != std::string::npos)
        horizontal = Qt::AlignRight;
    item->setTextAlignment(horizontal | Qt::AlignVCenter);
    AdjustColumnWidth(col);
}

// Starts from the present width and takes the maximum over all rows, so a column never shrinks
// here. A text 50 pixels wide needs 50 + 2 * (2 + 1) = 56 pixels, the edge and border being
// counted on both sides.
void TResultSheet_Table::AdjustColumnWidth(int col)
{
    if (col < 0 || col >= ColCount())
        return;
    int width = FGrid->columnWidth(col);
    const QFontMetrics grid(FGridFont);
    const QFontMetrics fixed(FFixedFont);
    for (int r = 0; r < RowCount(); ++r) {
        const QTableWidgetItem *item = FGrid->item(r, col);
        if (item == nullptr)
            continue;
        const QFontMetrics &metrics = IsFixed(col, r) ? fixed : grid;
        width = std::max(width, metrics.horizontalAdvance(item->text()) + 2 * (kSheetEdge + kBorder));
    }
    FGrid->setColumnWidth(col, width);
}

void TResultSheet_Table::SetTextColor(int col, int row, const QColor &color)
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        return;
    if (QTableWidgetItem *item = FGrid->item(row, col))
        item->setForeground(QBrush(color));
}

// Without the headers, both loops start past the fixed part, so fixed columns and fixed rows alike
// keep their text and colour.
void TResultSheet_Table::ClearCells(bool clearHeaders)
{
    for (int r = clearHeaders ? 0 : FFixedRows; r < RowCount(); ++r)
        for (int c = clearHeaders ? 0 : FFixedCols; c < ColCount(); ++c)
            ClearCell(c, r);
}

QString TResultSheet_Table::Text(int col, int row) const
{
    const QTableWidgetItem *item = FGrid->item(row, col);
    return item != nullptr ? item->text() : QString();
}

Qt::Alignment TResultSheet_Table::Alignment(int col, int row) const
{
    const QTableWidgetItem *item = FGrid->item(row, col);
    return item != nullptr ? Qt::Alignment(item->textAlignment()) : Qt::Alignment();
}

QColor TResultSheet_Table::TextColor(int col, int row) const
{
    const QTableWidgetItem *item = FGrid->item(row, col);
    // A cell whose colour was never set has no brush, and reading a colour from that would not
    // give the one shown; the palette's text colour does.
    if (item == nullptr || item->foreground().style() == Qt::NoBrush)
        return FGrid->palette().color(QPalette::Text);
    return item->foreground().color();
}

QFont TResultSheet_Table::CellFont(int col, int row) const
{
    const QTableWidgetItem *item = FGrid->item(row, col);
    return item != nullptr ? item->font() : FGridFont;
}

// Both corners are included. Cells are joined by tabs and rows by CR LF with none at the end, the
// form spreadsheets accept: a, b over c, d gives "a\tb\r\nc\td".
QString TResultSheet_Table::CellsText(int left, int top, int right, int bottom) const
{
    QStringList rows;
    for (int r = top; r <= bottom; ++r) {
        QStringList cells;
        for (int c = left; c <= right; ++c)
            cells.push_back(Text(c, r));
        rows.push_back(cells.join(QLatin1Char('\t')));
    }
    return rows.join(QStringLiteral("\r\n"));
}

void TResultSheet_Table::MenuCopySelClick()
{
    const QList<QTableWidgetSelectionRange> ranges = FGrid->selectedRanges();
    // With nothing selected the clipboard keeps what it holds.
    if (ranges.isEmpty())
        return;
    const QTableWidgetSelectionRange &range = ranges.front();
    QApplication::clipboard()->setText(
        CellsText(range.leftColumn(), range.topRow(), range.rightColumn(), range.bottomRow()));
}

void TResultSheet_Table::MenuCopyAllClick()
{
    // Starts at cell 0, 0, so the headers are copied as well.
    QApplication::clipboard()->setText(CellsText(0, 0, ColCount() - 1, RowCount() - 1));
}

// Takes row before column, as the grid's signal does, unlike the other methods here. With 4
// columns, 5 rows and one fixed of each, a click on row 0, column 2 selects rows 1 to 4 of column
// 2, a click on row 2, column 0 selects columns 1 to 3 of row 2, and the corner selects the whole
// body.
void TResultSheet_Table::FixedCellClicked(int row, int col)
{
    if (!IsFixed(col, row))
        return;
    FGrid->clearSelection();
    const int top = row < FFixedRows ? FFixedRows : row;
    const int bottom = row < FFixedRows ? RowCount() - 1 : row;
    const int left = col < FFixedCols ? FFixedCols : col;
    const int right = col < FFixedCols ? ColCount() - 1 : col;
    if (top <= bottom && left <= right)
        FGrid->setRangeSelected(QTableWidgetSelectionRange(top, left, bottom, right), true);
}

} // namespace corbane
