/*
 * Builds the label map and side labels of the overhead dialogs and runs the editable grid of hex
 * bytes. In the grid, bytes become cell text in SetBytes and return through ReadBytes. Typed keys
 * pass the cell editor's filter, and the delegate then hands the finished text to EditCell, which
 * validates it before storing it and calling OnEditDone. The cell text is the only copy of the
 * values, so the grid keeps no separate byte buffer.
 */
#include "otn/ui/OhWidgets.h"

#include "otn/ui/OhFields.h"

#include "framework/ui/DialogControls.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStyledItemDelegate>

namespace otn
{

namespace
{

QString OhWidgetsQ(const std::string &s)
{
    return QString::fromStdString(s);
}

void ReplaceAll(std::string &s, const std::string &from, const std::string &to)
{
    // The search resumes behind the inserted text, so replacing "&" with "&&" ends instead of
    // matching its own output. An empty `from` would match at every position and must not be
    // passed.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// The cell editor: hex keys only, two characters, upper case.
class THexCellEdit : public QLineEdit
{
  public:
    explicit THexCellEdit(QWidget *parent) : QLineEdit(parent) { setMaxLength(2); }

  protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const QString text = event->text();
        // Only single printable ASCII characters are filtered. Backspace, arrows and other control
        // keys fall through to the normal handling, so editing and navigation keep working.
        if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F) {
            const char key = HexCellKey(static_cast<char>(text[0].unicode()));
            if (key == '\0')
                return;
            // The event is rebuilt because the line edit inserts the event's text, which must be
            // the upper-case form.
            QKeyEvent upper(event->type(), event->key(), event->modifiers(), QString(QChar(key)));
            QLineEdit::keyPressEvent(&upper);
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

class THexCellDelegate : public QStyledItemDelegate
{
  public:
    // The grid is also the delegate's parent and destroys it, so the reference needs no ownership
    // of its own.
    explicit THexCellDelegate(THexGrid &grid) : QStyledItemDelegate(&grid), FGrid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return new THexCellEdit(parent);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        const auto *edit = static_cast<QLineEdit *>(editor);
        // The model is not written directly: EditCell may refuse the text, and the cell then keeps
        // its old value. The index is row-major, so row 1, column 2 of a 16-column grid is cell
        // 18.
        FGrid.EditCell(index.row() * FGrid.columnCount() + index.column(), edit->text().toStdString());
    }

  private:
    THexGrid &FGrid;
};

} // namespace

std::string OhLabelCaption(const TOhLabelInfo &label)
{
    std::string caption = label.Name;
    // Doubling must come first, because the narrow-label step below looks for "&&". For a one-byte
    // label "A&B/C" becomes "A&&B/C", then "A&&B/ C", then "A&& B/ C".
    ReplaceAll(caption, "&", "&&");
    if (label.Width == 1) {
        ReplaceAll(caption, "/", "/ ");
        ReplaceAll(caption, "&&", "&& ");
    }
    return caption;
}

std::vector<QLabel *> DrawOhLabels(QWidget *parent, TMappingLayer layer, QPoint origin, QSize cell,
                                   QSize label)
{
    std::vector<QLabel *> made;
    const int count = GetOhLabelCount(layer);
    for (int i = 0; i < count; ++i) {
        const POhLabelInfo info = GetOhLabel(layer, i);
        auto *l = new QLabel(parent);
        l->setObjectName(QStringLiteral("LblOh%1").arg(i));
        // The caption is shown as typed: "&&" reads as one ampersand.
        std::string shown = OhLabelCaption(*info);
        ReplaceAll(shown, "&&", "&");
        l->setText(OhWidgetsQ(shown));
        l->setProperty("Caption", OhWidgetsQ(OhLabelCaption(*info)));
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        // Col and Row count from 1. With cells 30 wide and a label width of 28, a three-byte field
        // is 30 * 2 + 28 = 88 wide, which leaves the same gap after it as after a single byte.
        l->setGeometry(origin.x() + (info->Col - 1) * cell.width(),
                       origin.y() + (info->Row - 1) * cell.height(),
                       cell.width() * (info->Width - 1) + label.width(), label.height());
        PaintSideLabel(*l);
        QFont font = l->font();
        font.setBold(true);
        l->setFont(font);
        // A child created after its parent is already visible stays hidden until it is shown
        // explicitly.
        l->show();
        // The parent owns the labels; the returned pointers are only for access and must not
        // outlive it.
        made.push_back(l);
    }
    return made;
}

void PaintSideLabel(QLabel &label)
{
    // Without this the label would not fill its area with the palette's window colour.
    label.setAutoFillBackground(true);
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, QColor(QRgb(kOhLabelColour)));
    palette.setColor(QPalette::WindowText, Qt::white);
    label.setPalette(palette);
}

QLabel *NewSideLabel(QWidget *parent, const char *name, const QString &text, const QRect &at)
{
    QLabel *l = framework::ui::dialog::NewLabel(parent, name, text, at);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

QLabel *NewSunkenText(QWidget *parent, const char *name, const QRect &at)
{
    QLabel *l = framework::ui::dialog::NewLabel(parent, name, QString(), at);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setTextFormat(Qt::PlainText);
    return l;
}

void PlaceEditorButtons(framework::TForm_DialogBase &dialog, int clientWidth)
{
    dialog.CmdApply()->hide();
    dialog.CmdOK()->move(clientWidth - 107, 16);
    dialog.CmdCancel()->move(clientWidth - 107, 64);
}

// The base class takes rows before columns, the reverse of this constructor. Every cell gets an
// item here, and SetBytes and EditCell rely on that when they use the item without a null check.
THexGrid::THexGrid(int columns, int rows, QWidget *parent) : QTableWidget(rows, columns, parent)
{
    setItemDelegate(new THexCellDelegate(*this));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            setItem(r, c, item);
        }
}

// CanEditCell has to be set before this runs, since it is consulted only here and its answer is
// stored in the cell flags. Cells beyond the bytes become empty and read-only but keep the normal
// background. OnEditDone is not called.
void THexGrid::SetBytes(std::span<const std::uint8_t> bytes)
{
    for (int i = 0; i < CellCount(); ++i) {
        QTableWidgetItem *cell = item(i / columnCount(), i % columnCount());
        const bool editable = i < static_cast<int>(bytes.size()) && (!CanEditCell || CanEditCell(i));
        cell->setText(i < static_cast<int>(bytes.size())
                          ? OhWidgetsQ(HexCellText(bytes[static_cast<std::size_t>(i)]))
                          : QString());
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (editable)
            flags |= Qt::ItemIsEditable;
        cell->setFlags(flags);
        if (!editable && i < static_cast<int>(bytes.size()))
            cell->setBackground(QColor(0xC0, 0xC0, 0xC0));
        else
            cell->setBackground(QBrush());
    }
}

void THexGrid::ReadBytes(std::span<std::uint8_t> bytes) const
{
    // The shorter of grid and span sets the limit: surplus bytes stay untouched, and empty cells
    // give 0.
    for (int i = 0; i < CellCount() && i < static_cast<int>(bytes.size()); ++i)
        bytes[static_cast<std::size_t>(i)] = ReadHexCell(CellText(i));
}

std::string THexGrid::CellText(int index) const
{
    const QTableWidgetItem *cell = item(index / columnCount(), index % columnCount());
    return cell != nullptr ? cell->text().toStdString() : std::string();
}

bool THexGrid::EditCell(int index, const std::string &text)
{
    if (index < 0 || index >= CellCount())
        return false;
    QTableWidgetItem *cell = item(index / columnCount(), index % columnCount());
    if ((cell->flags() & Qt::ItemIsEditable) == 0)
        return false;
    // Validation rewrites its argument, so it works on a copy and a refused text never reaches the
    // cell.
    std::string t = text;
    if (!NormaliseHexCell(t))
        return false;
    cell->setText(OhWidgetsQ(t));
    // The callback runs after the new text is stored, so a handler calling ReadBytes sees the
    // edited value.
    if (OnEditDone)
        OnEditDone(index);
    return true;
}

void THexGrid::SizeCells(int columnWidth, int rowHeight)
{
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(c, columnWidth);
    for (int r = 0; r < rowCount(); ++r)
        setRowHeight(r, rowHeight);
    horizontalHeader()->setFixedHeight(rowHeight);
    const int headerWidth = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
    // The extra row is the heading, fixed to the same height above. With 16 columns of 30, 4 rows
    // of 20, a frame width of 1 and no row headings, the grid becomes 482 by 102, and it needs no
    // scroll bars.
    resize(headerWidth + columnWidth * columnCount() + 2 * frameWidth(),
           rowHeight * (rowCount() + 1) + 2 * frameWidth());
}

} // namespace otn
