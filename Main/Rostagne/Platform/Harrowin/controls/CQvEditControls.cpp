/*
 * Implements a text box, a list box, a tree view and a combo box that are worked by keys whose
 * meaning depends on the input mode read from QvCtInputMode. Each event override first drops
 * blocked input, then offers key presses to the handler for the current mode, and passes what is
 * left to the Qt base class. Enter in navigate mode starts editing or selecting, and losing the
 * focus leads back to navigate mode. Apart from the tree, the controls can be bound to an item:
 * UpdateValue reads it into the widget, and confirming a choice writes it back, unless Plain is
 * set.
 */
#include "CQvEditControls.h"

#include "port/message.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>

namespace
{

bool IsSpace(const QKeyEvent *key)
{
    // A key press that carries QVCT_KEY_PROCESS, as its Qt key or as its native code, counts as
    // Space too.
    return key->key() == Qt::Key_Space || key->nativeVirtualKey() == QVCT_KEY_PROCESS ||
           key->key() == QVCT_KEY_PROCESS;
}

// The control's key handler for the current mode; true when consumed.
template <typename Control> bool DispatchKey(Control &control, QKeyEvent *key, int32_t editMode)
{
    // The mode is read once, because a handler may change it while it runs. In a mode that is
    // neither of the two below, the key is left to the base class.
    const int32_t mode = QvCtInputMode();
    if (mode == QVCT_MODE_NAVIGATE)
        return control.OnKeyNavigate(key);
    if (mode == editMode)
        return control.OnKeySelect(key);
    return false;
}

// A four-pixel frame band around a scroll area's viewport, green while the
// control is edited and in the window colour otherwise.
void PaintFrameBand(QWidget *control)
{
    // The fill comes first because the frames are drawn on top of it: four while the control is
    // edited, otherwise a single grey one. The viewport margins of 4 in the constructors keep the
    // rows clear of this band.
    QPainter painter(control);
    const QRect r = control->rect();
    painter.fillRect(r, control->palette().color(QPalette::Window));
    if (QvCtInputMode() != QVCT_MODE_NAVIGATE && QvCtHoldsFocus(control))
        QvCtDrawNestedFrames(painter, r, 4, QVCT_FOCUS_FRAME_COLOR);
    else
        QvCtDrawNestedFrames(painter, r, 1, 0x00808080);
}

// What the list box and the tree view do with an event before their base
// class: blocked input, keys of their mode table, the frame band; true when
// the event is done.
template <typename Control> bool HandleSelectingControlEvent(Control &control, QEvent *event)
{
    // This test must come before the key dispatch, or a blocked control would still change its
    // mode or selection.
    if (QvCtSwallowBlockedInput(&control, event))
        return true;
    if (event->type() == QEvent::KeyPress &&
        DispatchKey(control, static_cast<QKeyEvent *>(event), QVCT_MODE_SELECT))
        return true;
    // Reporting the paint as done keeps the base class from painting over the band. The rows are
    // not lost, since the viewport receives paint events of its own.
    if (event->type() == QEvent::Paint) {
        PaintFrameBand(&control);
        return true;
    }
    return false;
}

// Rows drawn as the list box draws them: highlight colours while selected
// in a focused list, button face while selected without the focus.
class ListRowDelegate : public QStyledItemDelegate
{
  public:
    explicit ListRowDelegate(QListWidget *list) : QStyledItemDelegate(list), m_list(list) {}
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // CQvListBox::viewportEvent uses the same height, font height plus 3, for the focus
        // rectangle of an empty list, so a change here belongs there too.
        return QSize(m_list->viewport()->width(), m_list->fontMetrics().height() + 3);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QPalette &pal = m_list->palette();
        const bool selected = option.state & QStyle::State_Selected;
        const bool focus = m_list->hasFocus();
        QColor back = pal.color(QPalette::Base);
        QColor text = pal.color(QPalette::WindowText);
        if (selected && focus) {
            back = pal.color(QPalette::Highlight);
            text = pal.color(QPalette::HighlightedText);
        } else if (selected) {
            back = pal.color(QPalette::Button);
        } else if (!m_list->isEnabled()) {
            text = QColor(128, 128, 128);
        }
        painter->fillRect(option.rect, back);
        painter->setPen(text);
        painter->drawText(option.rect.adjusted(3, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString());
        if ((option.state & QStyle::State_HasFocus) && focus) {
            // A one-pixel pen draws the right and bottom edges of a rectangle one pixel outside
            // it, so the rectangle is shrunk by 1 to stay within the row.
            painter->setPen(QPen(text, 1, Qt::DotLine));
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
    }

  private:
    QListWidget *m_list;
};
} // namespace

// --- CQvStringEditBox --------------------------------------------------------

CQvStringEditBox::CQvStringEditBox(int32_t plain, QWidget *parent)
    : QLineEdit(parent), CQvCtCtrlBase(this), Plain(plain)
{
}

void CQvStringEditBox::OnInputModeChanged(int32_t oldMode, int32_t newMode)
{
    // Navigate mode shows the whole text selected. The first character typed afterwards therefore
    // replaces the old text.
    if (newMode == QVCT_MODE_NAVIGATE)
        selectAll();
    update();
    QvCtPostToParent(this, QVCT_WM_INPUTMODE_CHANGED, static_cast<WPARAM>(oldMode), newMode);
}

bool CQvStringEditBox::OnKeyNavigate(QKeyEvent *key)
{
    if (QvCtIsEnterKey(key->key())) {
        // Enter edits the existing text instead of replacing it: the selection is dropped after
        // the mode change and the caret goes to the end.
        ChangeInputMode(QVCT_MODE_TEXT);
        deselect();
        setCursorPosition(static_cast<int>(text().size()));
        return true;
    }
    return false;
}

bool CQvStringEditBox::OnKeyEdit(QKeyEvent *key)
{
    // This is a one-time flag. focusInEvent sets it, and the first key handled here uses it up, so
    // the caret can be restored just once per visit.
    const int32_t restore = m_caretRestore;
    m_caretRestore = 0;
    switch (key->key()) {
    // Tab is consumed during text entry, so the focus cannot leave the box before Enter or Escape
    // ends the entry.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The caret position is noted for a later visit, where the first arrow key in text mode
        // brings it back.
        UpdateCaretIndex();
        m_savedCaretIndex = m_caretIndex;
        if (!Plain && IsBound())
            StoreText(text().toStdString());
        ChangeInputMode(QVCT_MODE_NAVIGATE);
        return true;
    case Qt::Key_Escape:
        // Escape drops the typed text by reading the stored value again. A plain box has no stored
        // value and keeps what was typed.
        if (!Plain && IsBound()) {
            std::string t;
            if (LoadText(t))
                setText(QString::fromStdString(t));
        }
        ChangeInputMode(QVCT_MODE_NAVIGATE);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!restore)
            return false;
        // The caret returns to one place before the saved index, limited by the text: a saved 5
        // gives 4, or 3 if the text has become three characters long, and a saved 0 stays 0.
        m_caretIndex = m_savedCaretIndex;
        deselect();
        setCursorPosition(
            m_savedCaretIndex == 0 ? 0 : std::min(static_cast<int>(text().size()), m_savedCaretIndex - 1));
        return true;
    default:
        return false;
    }
}

void CQvStringEditBox::UpdateCaretIndex()
{
    m_caretIndex = cursorPosition();
}

bool CQvStringEditBox::LoadText(std::string &out)
{
    // The size comes from the item itself, so the buffer fits whatever the item holds. On failure,
    // or with a size of 0, out is left as it was.
    QVPARAMINFO info{};
    if (!ReadItemInfo(info) || info.dwSize == 0)
        return false;
    std::vector<char> buffer(info.dwSize, 0);
    if (!ReadItemValue(buffer.data(), info.dwSize))
        return false;
    // The value need not be terminated: it ends at its size at the latest.
    out.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    return true;
}

bool CQvStringEditBox::StoreText(const std::string &value)
{
    QVPARAMINFO info{};
    if (!ReadItemInfo(info) || info.dwSize == 0)
        return false;
    // The whole item is written, with zeros after the text. For a size of 8, a text of three bytes
    // is followed by five zeros, and one of ten bytes is cut to eight with no terminator, which
    // LoadText allows for.
    std::vector<char> buffer(info.dwSize, 0);
    std::memcpy(buffer.data(), value.data(), std::min<size_t>(value.size(), buffer.size()));
    return WriteItemValue(buffer.data(), info.dwSize);
}

void CQvStringEditBox::UpdateValue()
{
    if (Plain)
        return;
    QVPARAMINFO info{};
    if (!ReadItemInfo(info))
        return;
    std::string t;
    if (LoadText(t)) {
        m_savedText = t;
        // Setting an equal text is avoided because setText moves the caret to the end, drops the
        // selection and clears the undo history.
        if (text().toStdString() != t)
            setText(QString::fromStdString(t));
    }
    // The limit is only stored here; focusInEvent applies it when the box is next entered.
    m_textLimit = static_cast<int32_t>(info.dwSize);
    EnableControl(info.bEnable != 0);
}

void CQvStringEditBox::OnItemInfoChanged()
{
    m_savedText.clear();
    UpdateState();
}

void CQvStringEditBox::OnItemValueChanged(HQVCHANNEL, uint32_t, int32_t, const void *, uint32_t size)
{
    if (!IsBound() || size == 0)
        return;
    // The value is read from the item again, and of the notification's arguments just the size is
    // used. As in LoadText, the text ends at the first zero byte or at that size.
    std::vector<char> buffer(size, 0);
    if (ReadItemValue(buffer.data(), size))
        setText(QString::fromStdString(std::string(buffer.data(), strnlen(buffer.data(), buffer.size()))));
}

bool CQvStringEditBox::event(QEvent *event)
{
    if (QvCtSwallowBlockedInput(this, event))
        return true;
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int32_t mode = QvCtInputMode();
        bool consumed = mode == QVCT_MODE_NAVIGATE ? OnKeyNavigate(key)
                        : mode == QVCT_MODE_TEXT   ? OnKeyEdit(key)
                                                   : false;
        if (consumed)
            return true;
        // A character typed outside text entry starts it.
        const QString typed = key->text();
        // The mode changes first and the base class then inserts the character. In navigate mode
        // the text is normally selected as a whole, so that character replaces it.
        if (!typed.isEmpty() && typed.at(0).isPrint() && QvCtInputMode() != QVCT_MODE_TEXT)
            ChangeInputMode(QVCT_MODE_TEXT);
    }
    return QLineEdit::event(event);
}

void CQvStringEditBox::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    ChangeInputMode(QVCT_MODE_NAVIGATE);
    UpdateCaretIndex();
    // An item size of 0 falls back to 32767 characters. The limit is set before selectAll because
    // setMaxLength drops the selection when it has to cut the text.
    setMaxLength(m_textLimit > 0 ? m_textLimit : 32767);
    selectAll();
    m_caretRestore = 1;
}

void CQvStringEditBox::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    ChangeInputMode(QVCT_MODE_NAVIGATE);
    // Leaving a bound box without Enter discards the typed text: the stored value is loaded again.
    // After Enter the same step shows the value that was written.
    if (!Plain && IsBound()) {
        std::string t;
        if (LoadText(t))
            setText(QString::fromStdString(t));
    }
}

void CQvStringEditBox::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    if (QvCtInputMode() != QVCT_MODE_NAVIGATE && QvCtHoldsFocus(this)) {
        // The frames go on after the base class has painted, otherwise its background would cover
        // them.
        QPainter painter(this);
        QvCtDrawNestedFrames(painter, rect(), 4, QVCT_FOCUS_FRAME_COLOR);
    }
}

void CQvStringEditBox::changeEvent(QEvent *event)
{
    QvCtNotifyIfDisabledUnfocused(this, *this, event);
    QLineEdit::changeEvent(event);
}

// --- CQvListBox --------------------------------------------------------------

CQvListBox::CQvListBox(int32_t plain, QWidget *parent)
    : QListWidget(parent), CQvCtCtrlBase(this), Plain(plain)
{
    setFrameShape(QFrame::NoFrame);
    // The margins leave room around the viewport for the band that PaintFrameBand draws, which is
    // also why Qt's own frame is switched off.
    setViewportMargins(4, 4, 4, 4);
    // A view does not take ownership of its delegate. Passing the list as parent is what deletes
    // it along with the list.
    setItemDelegate(new ListRowDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void CQvListBox::OnInputModeChanged(int32_t oldMode, int32_t newMode)
{
    QvCtTellModeChange(this, oldMode, newMode);
}

bool CQvListBox::OnKeyNavigate(QKeyEvent *key)
{
    if (QvCtIsEnterKey(key->key())) {
        ChangeInputMode(QVCT_MODE_SELECT);
        return true;
    }
    // Space is consumed without effect in navigate mode, so the base class cannot change the
    // selection before Enter has started selecting.
    return IsSpace(key);
}

bool CQvListBox::HasSelection() const
{
    return !selectedItems().isEmpty();
}

void CQvListBox::NotifySelectionChanged()
{
    // The control id goes in the low 16 bits and the code 1 above them, so an id of 100 (0x64) is
    // sent as 0x10064.
    QvCtSendCommand(this, static_cast<WPARAM>(static_cast<uint32_t>(QvCtControlId(this)) | (1u << 16)),
                    reinterpret_cast<LPARAM>(GetControlWindow()));
}

void CQvListBox::MoveTo(int row)
{
    QModelIndex index = model()->index(row, 0);
    // In a single-selection list the selection follows the caret once a row is selected. With
    // nothing selected, or in a multiple list, the caret moves alone and Space or Enter makes the
    // choice. The callers keep the row within range.
    if (IsMultiple() || !HasSelection()) {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    } else {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    scrollTo(index);
}

bool CQvListBox::OnKeySelect(QKeyEvent *key)
{
    const int caret = currentRow();
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab is turned into an arrow key for this same control and then handled by the Up or Down
        // case. An empty list consumes it without moving.
        if (count() > 0)
            QvCtSendKey(this,
                        (key->key() == Qt::Key_Backtab || QvCtShiftHeld(key)) ? Qt::Key_Up : Qt::Key_Down);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // In a multiple list Enter acts as Space: it toggles the caret row and selecting goes on.
        // Escape or losing the focus ends the mode.
        if (IsMultiple()) {
            QvCtSendKey(this, Qt::Key_Space);
            return true;
        }
        // Commit writes the selected rows, so with none selected the caret row has to be selected
        // first, or an empty mask would be stored. The parent is notified last, when the value has
        // been written and the mode has ended.
        if (!HasSelection() && caret >= 0)
            setCurrentRow(caret, QItemSelectionModel::ClearAndSelect);
        Commit();
        ChangeInputMode(QVCT_MODE_NAVIGATE);
        NotifySelectionChanged();
        return true;
    case Qt::Key_Escape:
        // A single list goes back to the row noted when the focus arrived, not to the last one
        // confirmed with Enter, and writes that row to the item. If none was selected then, the
        // item's value is read again. A multiple list keeps its selection.
        if (!IsMultiple()) {
            if (m_hadSelection)
                setCurrentRow(m_savedSelection, QItemSelectionModel::ClearAndSelect);
            else
                UpdateValue();
            Commit();
        }
        ChangeInputMode(QVCT_MODE_NAVIGATE);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        // At the first row the caret stays where it is, but the parent is still notified. The same
        // holds at the last row below.
        if (caret > 0)
            MoveTo(caret - 1);
        NotifySelectionChanged();
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (caret < count() - 1)
            MoveTo(caret + 1);
        NotifySelectionChanged();
        return true;
    default:
        if (!IsSpace(key))
            return false;
        // Space toggles. In a multiple list it flips the caret row; in a single list it selects
        // that row if nothing is selected and otherwise clears the selection.
        if (caret >= 0) {
            if (IsMultiple())
                selectionModel()->select(model()->index(caret, 0), QItemSelectionModel::Toggle);
            else if (!HasSelection())
                setCurrentRow(caret, QItemSelectionModel::ClearAndSelect);
            else
                clearSelection();
        }
        NotifySelectionChanged();
        return true;
    }
}

bool CQvListBox::Commit()
{
    if (Plain || !IsBound() || m_info.dwSize == 0)
        return false;
    // The mask has one bit for each entry, lowest bit first: entry 10 is bit 2 of byte 1. An entry
    // beyond the item's size is not written.
    std::vector<uint8_t> mask(m_info.dwSize, 0);
    // Rows and entries differ once an entry is not offered, so the number comes from m_rowEntries.
    // That list has to be filled and cleared together with the rows.
    for (int row = 0; row < count() && row < static_cast<int>(m_rowEntries.size()); ++row) {
        const int entry = m_rowEntries[static_cast<size_t>(row)];
        if (item(row)->isSelected() && static_cast<uint32_t>(entry / 8) < m_info.dwSize)
            mask[static_cast<size_t>(entry / 8)] |= static_cast<uint8_t>(1u << (entry % 8));
    }
    return WriteItemValue(mask.data(), m_info.dwSize);
}

void CQvListBox::UpdateValue()
{
    if (Plain)
        return;
    QVPARAMINFO info{};
    std::vector<uint8_t> value;
    if (!ReadItem(info, value))
        return;
    // Commit takes the size of the value from this copy, so it must come from the same read as the
    // rows.
    m_info = info;
    clear();
    m_rowEntries.clear();
    // The value is the same bit mask that Commit writes: bit i set for each
    // selected entry i.
    bool selectedOne = false;
    for (int32_t i = 0; i < info.nEntryCount; ++i) {
        // Entries that are not offered get no row. With three entries and a mask of 0x05, rows 0
        // and 1 stand for entries 0 and 2. Without a mask the list stays empty.
        const bool offered = info.lpOfferedMask && (info.lpOfferedMask[i / 8] & (1u << (i % 8)));
        if (!offered)
            continue;
        const char *label = info.lpEntryTexts ? info.lpEntryTexts[i] : nullptr;
        addItem(QString::fromUtf8(label ? label : ""));
        m_rowEntries.push_back(i);
        // An entry whose bit lies beyond the value's size counts as not selected, which keeps the
        // read inside the buffer.
        const bool chosen = static_cast<uint32_t>(i / 8) < info.dwSize && (value[i / 8] & (1u << (i % 8)));
        if (!chosen)
            continue;
        const int row = count() - 1;
        // If several bits are set for a single-selection list, the first offered one is selected
        // and the others are ignored.
        if (IsMultiple()) {
            item(row)->setSelected(true);
        } else if (!selectedOne) {
            setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
            selectedOne = true;
        }
    }
    EnableControl(info.bEnable != 0);
}

bool CQvListBox::event(QEvent *event)
{
    return HandleSelectingControlEvent(*this, event) || QListWidget::event(event);
}

bool CQvListBox::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        // The wheel never scrolls the list: in selection mode it moves by one.
        if (QvCtInputMode() == QVCT_MODE_SELECT && !QvCtInputBlocked(this))
            QvCtPostKey(this,
                        static_cast<QWheelEvent *>(event)->angleDelta().y() < 0 ? Qt::Key_Down : Qt::Key_Up);
        return true;
    }
    // An empty list has no row to carry the focus mark, so a dotted rectangle one row high is
    // drawn at the top. The base class runs first, as the fill must cover what it painted.
    if (event->type() == QEvent::Paint && count() == 0 && hasFocus()) {
        QListWidget::viewportEvent(event);
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        painter.drawRect(QRect(0, 0, viewport()->width(), fontMetrics().height() + 3).adjusted(0, 0, -1, -1));
        return true;
    }
    return QListWidget::viewportEvent(event);
}

void CQvListBox::focusInEvent(QFocusEvent *event)
{
    QListWidget::focusInEvent(event);
    if (count() > 0 && !IsMultiple()) {
        // This is the state that Escape returns to. It is noted for a single list that has rows; a
        // multiple list does not use it.
        m_hadSelection = HasSelection() ? 1 : 0;
        m_savedSelection = m_hadSelection ? row(selectedItems().front()) : std::max(currentRow(), 0);
    }
    viewport()->update();
}

void CQvListBox::focusOutEvent(QFocusEvent *event)
{
    QListWidget::focusOutEvent(event);
    ChangeInputMode(QVCT_MODE_NAVIGATE);
    viewport()->update();
}

void CQvListBox::mouseDoubleClickEvent(QMouseEvent *)
{
    if (IsMultiple())
        return;
    if (!HasSelection()) {
        if (currentRow() >= 0)
            setCurrentRow(currentRow(), QItemSelectionModel::ClearAndSelect);
    } else {
        Commit();
    }
    ChangeInputMode(QVCT_MODE_NAVIGATE);
}

void CQvListBox::changeEvent(QEvent *event)
{
    QvCtNotifyIfDisabledUnfocused(this, *this, event);
    QListWidget::changeEvent(event);
}

// --- CQvTreeView -------------------------------------------------------------

namespace
{
// The tree keeps its own selected flag under this role. Qt::UserRole itself holds the caller's
// data, which is sent along in the notifications, so the two must not share a role.
constexpr int kSelectedRole = Qt::UserRole + 0x51;
}

CQvTreeView::CQvTreeView(QWidget *parent) : QTreeWidget(parent)
{
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(4, 4, 4, 4);
    setHeaderHidden(true);
    // Qt is put in multi-selection mode even for a single-selection tree, so that it does not
    // deselect items by itself. ClearOthers keeps the selection single, which lets each change
    // pass through SetItemSelection and reach the parent.
    setSelectionMode(QAbstractItemView::MultiSelection);
    setFocusPolicy(Qt::StrongFocus);
}

bool CQvTreeView::IsItemSelected(const QTreeWidgetItem *item)
{
    return item && item->data(0, kSelectedRole).toBool();
}

void CQvTreeView::SetItemSelection(QTreeWidgetItem *item, uint32_t state, uint32_t mask)
{
    if (!item)
        return;
    if (mask & QVCT_TVIS_CARET) {
        // NoUpdate moves the caret without touching Qt's selection, so caret and selection can
        // change independently.
        if (state & QVCT_TVIS_CARET)
            setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        else if (currentItem() == item)
            selectionModel()->clearCurrentIndex();
    }
    if (mask & QVCT_TVIS_SELECTED) {
        const bool select = (state & QVCT_TVIS_SELECTED) != 0;
        // Setting the state an item already has ends here, and the parent gets no notification for
        // it.
        if (select == IsItemSelected(item))
            return;
        HWND parent = QvCtParentWindow(this);
        const intptr_t data = item->data(0, Qt::UserRole).value<qintptr>();
        // An item being selected fills the first field of each pair and one being deselected the
        // second; the other field stays null or 0.
        QvCtTreeNotify note{QVCT_TVN_SELCHANGING, select ? item : nullptr, select ? nullptr : item,
                            select ? data : 0, select ? 0 : data};
        // The parent can refuse the change with a nonzero answer. A caret move asked for in the
        // same call has already taken place by then.
        if (parent && port::SendMessage(parent, port::WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note)) != 0)
            return;
        // The flag and Qt's own state are set together, after the parent has agreed. Changing just
        // one would make the drawn selection differ from what IsItemSelected reports.
        item->setData(0, kSelectedRole, select);
        item->setSelected(select);
        note.code = QVCT_TVN_SELCHANGED;
        if (parent)
            port::SendMessage(parent, port::WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
    }
}

std::vector<QTreeWidgetItem *> CQvTreeView::VisibleItems() const
{
    std::vector<QTreeWidgetItem *> items;
    // itemBelow follows the rows as they are shown, so children of a collapsed item are left out.
    for (QTreeWidgetItem *it = topLevelItemCount() ? topLevelItem(0) : nullptr; it; it = itemBelow(it))
        items.push_back(it);
    return items;
}

void CQvTreeView::ClearOthers(QTreeWidgetItem *keep)
{
    // Unlike VisibleItems, this iterator also enters collapsed branches, so a selected item hidden
    // there is cleared too. An item whose change the parent refuses stays selected.
    QTreeWidgetItemIterator it(this);
    for (; *it; ++it)
        if (*it != keep && IsItemSelected(*it))
            SetItemSelection(*it, 0, QVCT_TVIS_SELECTED);
}

void CQvTreeView::SelectRange(QTreeWidgetItem *from, QTreeWidgetItem *to, bool clearOthers)
{
    std::vector<QTreeWidgetItem *> items = VisibleItems();
    auto a = std::find(items.begin(), items.end(), from);
    auto b = std::find(items.begin(), items.end(), to);
    // A start that is null or hidden in a collapsed branch is not found, and the range shrinks to
    // the end item alone.
    if (a == items.end())
        a = b;
    // The start may lie below the end: from item 4 to item 1 the range is still 1 to 4.
    if (a > b)
        std::swap(a, b);
    for (auto it = items.begin(); it != items.end(); ++it) {
        const bool inRange = it >= a && it <= b;
        if (inRange)
            SetItemSelection(*it, QVCT_TVIS_SELECTED, QVCT_TVIS_SELECTED);
        else if (clearOthers)
            SetItemSelection(*it, 0, QVCT_TVIS_SELECTED);
    }
}

void CQvTreeView::MoveTo(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Others are cleared whatever MultiSelect says, so moving with the arrow keys leaves one item
    // selected in a multiple tree as well. The parent hears of the deselected items before the new
    // one.
    ClearOthers(item);
    SetItemSelection(item, QVCT_TVIS_CARET | QVCT_TVIS_SELECTED, QVCT_TVIS_CARET | QVCT_TVIS_SELECTED);
    scrollToItem(item);
}

void CQvTreeView::OnInputModeChanged(int32_t oldMode, int32_t newMode)
{
    QvCtTellModeChange(this, oldMode, newMode);
}

bool CQvTreeView::OnKeyNavigate(QKeyEvent *key)
{
    return QvCtEnterStartsMode(*this, key->key(), QVCT_MODE_SELECT);
}

bool CQvTreeView::OnKeySelect(QKeyEvent *key)
{
    QTreeWidgetItem *caret = currentItem();
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // The arrow key is posted, so it is handled after this key press has finished.
        QvCtPostKey(this, (key->key() == Qt::Key_Backtab || QvCtShiftHeld(key)) ? Qt::Key_Up : Qt::Key_Down);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (MultiSelect) {
            QvCtPostKey(this, Qt::Key_Space);
            return true;
        }
        // The caret item becomes the selection, and the parent is told of the choice through a
        // posted message that carries the item's address.
        if (caret) {
            ClearOthers(caret);
            SetItemSelection(caret, QVCT_TVIS_SELECTED, QVCT_TVIS_SELECTED);
            QvCtPostToParent(this, QVCT_WM_TREE_CHOSEN, reinterpret_cast<WPARAM>(caret), 0);
        }
        ChangeInputMode(QVCT_MODE_NAVIGATE);
        return true;
    case Qt::Key_Escape:
        ChangeInputMode(QVCT_MODE_NAVIGATE);
        return true;
    case Qt::Key_Left:
        // Left first closes an open branch, and moves up only when there is nothing to close.
        // Right mirrors this: it opens a closed branch before it moves down.
        if (caret && caret->childCount() > 0 && caret->isExpanded()) {
            caret->setExpanded(false);
            return true;
        }
        [[fallthrough]];
    case Qt::Key_Up:
        if (caret && itemAbove(caret))
            MoveTo(itemAbove(caret));
        return true;
    case Qt::Key_Right:
        if (caret && caret->childCount() > 0 && !caret->isExpanded()) {
            caret->setExpanded(true);
            return true;
        }
        [[fallthrough]];
    case Qt::Key_Down:
        if (caret && itemBelow(caret))
            MoveTo(itemBelow(caret));
        return true;
    default:
        if (!IsSpace(key))
            return false;
        if (caret) {
            // Selecting in a single tree clears the other items first. Deselecting needs no such
            // step.
            const bool select = !IsItemSelected(caret);
            if (select && !MultiSelect)
                ClearOthers(caret);
            SetItemSelection(caret, select ? uint32_t{QVCT_TVIS_SELECTED} : 0u, QVCT_TVIS_SELECTED);
        }
        return true;
    }
}

bool CQvTreeView::event(QEvent *event)
{
    return HandleSelectingControlEvent(*this, event) || QTreeWidget::event(event);
}

void CQvTreeView::focusInEvent(QFocusEvent *event)
{
    QTreeWidget::focusInEvent(event);
    if (topLevelItemCount() > 0) {
        QTreeWidgetItem *first = nullptr;
        // The caret goes to the first selected item in a visible row, or else to the first
        // top-level item. The selection itself is not changed here.
        for (QTreeWidgetItem *it : VisibleItems())
            if (IsItemSelected(it)) {
                first = it;
                break;
            }
        QTreeWidgetItem *caret = first ? first : topLevelItem(0);
        SetItemSelection(caret, QVCT_TVIS_CARET, QVCT_TVIS_CARET);
        if (!MultiSelect) {
            SavedItem = caret;
            HadSelection = first ? 1 : 0;
        }
    }
    viewport()->update();
}

void CQvTreeView::focusOutEvent(QFocusEvent *event)
{
    QTreeWidget::focusOutEvent(event);
    viewport()->update();
    ChangeInputMode(QVCT_MODE_NAVIGATE);
}

void CQvTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second click of a double click counts as another press. Two quick clicks on the expand
    // button thus toggle twice, and Qt's own expanding on double click does not run.
    mousePressEvent(event);
}

void CQvTreeView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    QTreeWidgetItem *item = itemAt(p);
    if (!item)
        return;
    const QRect row = visualItemRect(item);
    const int labelLeft = row.left();
    // The clickable label is the text width plus 8 pixels: a label starting at 20 with a text 60
    // wide ends at 88. Clicks to the right of that change nothing but the focus.
    const int labelRight = row.left() + fontMetrics().horizontalAdvance(item->text(0)) + 8;
    if (p.x() < labelLeft) {
        // The expand button: its expansion only.
        if (item->childCount() > 0) {
            item->setExpanded(!item->isExpanded());
            if (MultiSelect)
                SetItemSelection(item, 0, QVCT_TVIS_SELECTED);
        }
        return;
    }
    if (p.x() > labelRight)
        return;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (MultiSelect) {
        // Shift selects from the anchor to the clicked item and replaces the rest, or adds to it
        // if Ctrl is held too. The anchor stays put, so a further Shift click measures from the
        // same item; without one, the caret serves as the start.
        if (shift) {
            SelectRange(RangeAnchor ? RangeAnchor : currentItem(), item, !ctrl);
        } else if (ctrl) {
            SetItemSelection(item, IsItemSelected(item) ? 0u : uint32_t{QVCT_TVIS_SELECTED},
                             QVCT_TVIS_SELECTED);
            RangeAnchor = item;
        } else {
            ClearOthers(item);
            SetItemSelection(item, QVCT_TVIS_SELECTED, QVCT_TVIS_SELECTED);
            RangeAnchor = item;
        }
        // The caret moves last, because SelectRange above may still need the old caret item as its
        // start.
        SetItemSelection(item, QVCT_TVIS_CARET, QVCT_TVIS_CARET);
        return;
    }
    // Clicking the item that already holds the caret clears nothing and sends no choice message;
    // it is merely selected if it was not.
    if (currentItem() != item) {
        ClearOthers(item);
        QvCtPostToParent(this, QVCT_WM_TREE_CHOSEN, reinterpret_cast<WPARAM>(item), 0);
    }
    SetItemSelection(item, QVCT_TVIS_CARET | QVCT_TVIS_SELECTED, QVCT_TVIS_CARET | QVCT_TVIS_SELECTED);
}

// --- CQvComboBox -------------------------------------------------------------

namespace
{
// Routes the open list's keys through the combo box's own handling first.
class ComboListKeys : public QObject
{
  public:
    explicit ComboListKeys(CQvComboBox *combo) : QObject(combo), m_combo(combo) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && m_combo->HandleKey(static_cast<QKeyEvent *>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }

  private:
    CQvComboBox *m_combo;
};
} // namespace

CQvComboBox::CQvComboBox(int32_t plain, QWidget *parent)
    : QComboBox(parent), CQvCtCtrlBase(this), Plain(plain)
{
    // Each slot holds its own index. The rows of a bound box store the address of a slot, so the
    // entry number stays right after other rows are removed, and the table must live as long as
    // the rows.
    for (uint8_t i = 0; i < m_indexTable.size(); ++i)
        m_indexTable[i] = i;
    // While the list is open its view receives the keys, so without this filter they would bypass
    // HandleKey.
    view()->installEventFilter(new ComboListKeys(this));
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
        // A choice made without the keyboard closes the list and is written at once. After a
        // keyboard step the signal only resets the flag, since Enter does the writing in
        // OnKeySelect.
        if (!m_keyboardMoved) {
            hidePopup();
            Remember();
            WriteValue();
        }
        m_keyboardMoved = 0;
    });
}

int32_t CQvComboBox::CurrentValue() const
{
    const int sel = currentIndex();
    if (sel < 0)
        return -1;
    if (Plain)
        return sel;
    // A row's number is not its value: if entries 0 and 2 are offered, row 1 has the value 2. A
    // plain box uses the row number directly.
    const auto *entry = reinterpret_cast<const uint8_t *>(itemData(sel).value<quintptr>());
    return entry ? *entry : -1;
}

void CQvComboBox::Remember()
{
    m_rememberedSelection = currentIndex();
    m_rememberedValue = CurrentValue();
}

void CQvComboBox::WriteValue()
{
    if (Plain || !IsBound())
        return;
    QVPARAMINFO info{};
    if (!ReadItemInfo(info) || info.dwSize == 0 || CurrentValue() < 0)
        return;
    std::vector<uint8_t> value(info.dwSize, 0);
    // At most four bytes carry the number, and any further bytes of the item stay 0 from the
    // buffer's setup.
    QvCtIntegerToValue(CurrentValue(), value.data(), std::min<uint32_t>(info.dwSize, 4));
    std::vector<uint8_t> present(info.dwSize, 0);
    // An unchanged value is not written again. If the read fails the comparison is skipped and the
    // value is written.
    if (ReadItemValue(present.data(), info.dwSize) && present == value)
        return;
    WriteItemValue(value.data(), info.dwSize);
}

void CQvComboBox::showPopup()
{
    // The flag is set before the list opens, because opening can take the focus away and
    // focusOutEvent must already see that this is not a departure.
    m_listOpen = true;
    QComboBox::showPopup();
    ChangeInputMode(QVCT_MODE_SELECT);
}

void CQvComboBox::hidePopup()
{
    // The mode is reset just when the list was open, so a call on a closed list does not disturb
    // the current mode.
    const bool wasOpen = m_listOpen;
    m_listOpen = false;
    QComboBox::hidePopup();
    if (wasOpen)
        ChangeInputMode(QVCT_MODE_NAVIGATE);
}

void CQvComboBox::OnInputModeChanged(int32_t oldMode, int32_t newMode)
{
    QvCtPostToParent(this, QVCT_WM_INPUTMODE_CHANGED, static_cast<WPARAM>(oldMode), newMode);
}

bool CQvComboBox::OnKeyNavigate(QKeyEvent *key)
{
    if (QvCtIsEnterKey(key->key())) {
        showPopup();
        m_keyboardMoved = 0;
        // showPopup has set the select mode. Moving straight on to the text mode makes the next
        // key skip the first-key step in HandleKey.
        ChangeInputMode(QVCT_MODE_TEXT);
        return true;
    }
    if (key->key() == Qt::Key_Escape && m_listOpen) {
        hidePopup();
        return true;
    }
    return false;
}

bool CQvComboBox::OnKeySelect(QKeyEvent *key)
{
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Tab:
        step = QvCtShiftHeld(key) ? -1 : 1;
        break;
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With no current row there is nothing to confirm, so the remembered row returns. A bound
        // box then passes the key on to the base class.
        if (currentIndex() < 0) {
            hidePopup();
            setCurrentIndex(m_rememberedSelection);
            return Plain != 0;
        }
        if (Plain) {
            // The row is held over the closing of the list and set again afterwards. The parent of
            // a plain box learns of the choice by command, as there is no item to write.
            const int sel = currentIndex();
            hidePopup();
            setCurrentIndex(sel);
            QvCtSendCommand(this,
                            static_cast<WPARAM>(static_cast<uint32_t>(QvCtControlId(this)) | (1u << 16)),
                            reinterpret_cast<LPARAM>(GetControlWindow()));
            return true;
        }
        // The new choice becomes the one that a later Escape returns to. The mode is also reset
        // explicitly below, because hidePopup does so only if the list was open.
        Remember();
        hidePopup();
        WriteValue();
        ChangeInputMode(QVCT_MODE_NAVIGATE);
        m_keyboardMoved = 0;
        return true;
    case Qt::Key_Escape:
        ChangeInputMode(QVCT_MODE_NAVIGATE);
        hidePopup();
        // The row remembered at the last confirmation or on entering the box comes back, and
        // nothing is written.
        setCurrentIndex(m_rememberedSelection);
        return true;
    default:
        m_keyboardMoved = 0;
        return false;
    }
    // The step stops at both ends: in five rows, going down from row 4 stays at 4. With no current
    // row (-1), either direction lands on row 0.
    if (count() > 0)
        setCurrentIndex(std::clamp(currentIndex() + step, 0, count() - 1));
    m_keyboardMoved = 1;
    return true;
}

bool CQvComboBox::HandleKey(QKeyEvent *key)
{
    const int32_t mode = QvCtInputMode();
    if (mode == QVCT_MODE_NAVIGATE)
        return OnKeyNavigate(key);
    // The select mode here means that the list was opened by something other than Enter. The first
    // key drops any earlier keyboard state and switches to the text mode, then is handled as
    // usual.
    if (mode == QVCT_MODE_SELECT) {
        m_keyboardMoved = 0;
        ChangeInputMode(QVCT_MODE_TEXT);
    }
    return OnKeySelect(key);
}

bool CQvComboBox::event(QEvent *event)
{
    if (QvCtSwallowBlockedInput(this, event))
        return true;
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QComboBox::event(event);
}

void CQvComboBox::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    // The focus coming back from the open list is not a new visit.
    if (event->reason() != Qt::PopupFocusReason)
        Remember();
}

void CQvComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    // Focus moving into the open list is not leaving the control.
    if (m_listOpen || event->reason() == Qt::PopupFocusReason)
        return;
    m_keyboardMoved = 0;
    ChangeInputMode(QVCT_MODE_NAVIGATE);
}

void CQvComboBox::showEvent(QShowEvent *event)
{
    QComboBox::showEvent(event);
    // The item is read again on each show, so a value that changed while the box was hidden
    // appears.
    UpdateValue();
}

void CQvComboBox::UpdateValue()
{
    if (Plain)
        return;
    QVPARAMINFO info{};
    std::vector<uint8_t> value;
    if (!ReadItem(info, value))
        return;
    clear();
    // Each row needs a slot in m_indexTable, so the number of entries is limited to the table's
    // size; a negative count gives none.
    const int32_t entries =
        std::clamp<int32_t>(info.nEntryCount, 0, static_cast<int32_t>(m_indexTable.size()));
    for (int32_t i = 0; i < entries; ++i) {
        const char *label = info.lpEntryTexts ? info.lpEntryTexts[i] : nullptr;
        addItem(QString::fromUtf8(label ? label : ""),
                QVariant::fromValue(reinterpret_cast<quintptr>(&m_indexTable[static_cast<size_t>(i)])));
    }
    // Going from the last row to the first keeps the numbers of the rows still to be checked
    // unchanged. With four entries and a mask of 0x05, rows 3 and 1 are removed and entries 0 and
    // 2 remain.
    for (int row = count() - 1; row >= 0; --row) {
        const int entry = *reinterpret_cast<const uint8_t *>(itemData(row).value<quintptr>());
        const bool offered = info.lpOfferedMask && (info.lpOfferedMask[entry / 8] & (1u << (entry % 8)));
        if (!offered)
            removeItem(row);
    }
    int select = -1;
    for (int row = 0; row < count(); ++row)
        if (*reinterpret_cast<const uint8_t *>(itemData(row).value<quintptr>()) == value[0])
            select = row;
    // Setting -1 matters too: Qt makes the first row current when rows are added to an empty box,
    // which would show a value the item does not have.
    setCurrentIndex(select);
    EnableControl(info.bEnable != 0);
}

void CQvComboBox::changeEvent(QEvent *event)
{
    QvCtNotifyIfDisabledUnfocused(this, *this, event);
    QComboBox::changeEvent(event);
}
