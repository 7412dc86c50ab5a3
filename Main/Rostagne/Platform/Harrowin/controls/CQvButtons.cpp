/*
 * Draws bitmap-faced panel buttons and extends Qt's push, radio and check buttons with
 * mode-dependent keys and a binding to one item of a parameter source. Values come in through
 * UpdateState and UpdateValue, which read the item and set visibility, enabled state or check
 * mark. A click on a bound radio button or check box goes the other way: it writes the item, then
 * sends WM_COMMAND to the parent. Radio buttons look up their group among their siblings on each
 * use, so group marks and control ids must be set before values are read or written.
 */
#include "CQvButtons.h"

#include "AmIf.h"
#include "port/bitmap.h"
#include "port/message.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <mutex>

namespace
{
constexpr uint32_t kMagenta = 0xFFFF00FFu;

// Copies a common bitmap pixel by pixel, turning exact magenta into fully transparent. A missing
// bitmap gives a null image, whose width is 0, so painting still works out its layout and draws
// nothing for that part.
QImage PartImage(uint32_t id)
{
    auto *bitmap = static_cast<HBITMAP>(AmIfGetCommonBitmapHandle(id));
    int w = 0;
    int h = 0;
    if (!bitmap || !port::bitmapSize(bitmap, &w, &h))
        return {};
    QImage image(w, h, QImage::Format_ARGB32);
    const uint32_t *px = port::bitmapPixels(bitmap);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, px[y * w + x] == kMagenta ? 0u : px[y * w + x]);
    return image;
}

} // namespace

// --- CQvPanelButton ----------------------------------------------------------

CQvPanelButton::CQvPanelButton(int32_t textMode, QWidget *parent) : QPushButton(parent), TextMode(textMode)
{
    // The array index is the bitmap id minus 256, so id 260 lands in m_parts[4], the middle part
    // of the pushed set.
    for (uint32_t i = 0; i < QVCT_PANEL_BITMAP_COUNT; ++i)
        m_parts[i] = PartImage(QVCT_PANEL_BITMAP_FIRST + i);
    m_font = font();
    m_font.setFamily("Arial");
    m_font.setPointSize(10);
    m_font.setStyleStrategy(QFont::PreferAntialias);
    setFont(m_font);
    setAutoDefault(false);
}

void CQvPanelButton::SetTextAlign(uint32_t style, bool redraw)
{
    // Keeps just the two alignment bits. When painted, 0x100 is left and 0x200 is right, while 0
    // and 0x300 both centre the label.
    m_textAlign = style & 0x300;
    if (redraw)
        update();
}

bool CQvPanelButton::event(QEvent *event)
{
    // Enter is turned into a Space press and release, which QPushButton treats as a click. The
    // sent events come back through this method, but as Space they pass on to the base class, so
    // there is no endless loop.
    if (event->type() == QEvent::KeyPress && QvCtIsEnterKey(static_cast<QKeyEvent *>(event)->key())) {
        QvCtSendKey(this, Qt::Key_Space);
        return true;
    }
    return QPushButton::event(event);
}

// Replays the second press of a double click as an ordinary press, so two quick clicks count as
// two clicks.
void CQvPanelButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    QMouseEvent press(QEvent::MouseButtonPress, event->position(), event->globalPosition(), event->button(),
                      event->buttons(), event->modifiers());
    mousePressEvent(&press);
}

void CQvPanelButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool pushed = DrawsPushed();
    const bool disabled = !isEnabled();
    // Picks one of four sets of three images. A pushed and disabled button gives set 3, that is
    // parts 9, 10 and 11; an idle enabled one gives set 0, parts 0 to 2.
    int set = pushed ? (disabled ? 3 : 1) : (disabled ? 2 : 0);
    const QImage &left = m_parts[set * 3];
    const QImage &middle = m_parts[set * 3 + 1];
    const QImage &right = m_parts[set * 3 + 2];
    const QRect client = rect();
    painter.drawImage(0, 0, left);
    const int middleLeft = left.width();
    const int rightLeft = client.width() - right.width();
    // The middle part is stretched over the gap between the ends: in a button 100 wide with ends
    // of 8, it covers 84 pixels from x = 8. If the ends meet or overlap there is no gap and it is
    // left out.
    if (rightLeft > middleLeft)
        painter.drawImage(QRect(middleLeft, 0, rightLeft - middleLeft, middle.height()), middle);
    painter.drawImage(rightLeft, 0, right);

    painter.setPen(disabled ? QColor(128, 128, 128) : QColor(0, 0, 0));
    painter.setFont(font());
    QRect textRect = client.adjusted(2, 2, -2, -2);
    // The label shifts only while the button is really held down. A button that looks pushed
    // because of its Checked or On state keeps its label in place.
    if (pushed && isDown())
        textRect.translate(2, 2);
    int align = m_textAlign == 0x100   ? Qt::AlignLeft
                : m_textAlign == 0x200 ? Qt::AlignRight
                                       : Qt::AlignHCenter;
    const QString label = text();
    switch (TextMode) {
    // Qt's vertical centring is not used for wrapped text; the height is measured first and half
    // the spare space is added on top. With 40 pixels available and 16 needed, the text moves down
    // 12. Text that is too tall starts at the top, so its first lines stay readable.
    case 0: {
        QRect needed = painter.boundingRect(textRect, align | Qt::TextWordWrap | Qt::AlignTop, label);
        if (needed.height() < textRect.height())
            textRect.translate(0, (textRect.height() - needed.height()) / 2);
        painter.drawText(textRect, align | Qt::TextWordWrap | Qt::AlignTop, label);
        break;
    }
    case 1:
        painter.drawText(textRect, align | Qt::AlignVCenter | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(label, Qt::ElideRight, textRect.width()));
        break;
    case 2:
        painter.drawText(textRect, align | Qt::AlignVCenter | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(label, Qt::ElideMiddle, textRect.width()));
        break;
    default:
        break;
    }
    if (hasFocus()) {
        QPen dotted(Qt::black, 1, Qt::DotLine);
        painter.setPen(dotted);
        painter.drawRect(client.adjusted(2, 2, -3, -3));
        QvCtDrawNestedFrames(painter, client, 4, QVCT_FOCUS_FRAME_COLOR);
    }
}

// --- CQvPanelCheckBox --------------------------------------------------------

CQvPanelCheckBox::CQvPanelCheckBox(int32_t textMode, QWidget *parent) : CQvPanelButton(textMode, parent)
{
    // The state lives in Checked, not in Qt's own checked property. It is flipped before the
    // command is sent, because the parent handles the command at once and may ask for the new
    // state through GetCheck.
    connect(this, &QPushButton::clicked, this, [this] {
        Checked = Checked ? 0 : 1;
        update();
        QvCtSendCommand(this, static_cast<WPARAM>(QvCtControlId(this)), 0);
    });
}

// Sets the state without sending a command, so the parent can call it while handling one and not
// trigger another.
void CQvPanelCheckBox::SetCheck(bool checked)
{
    Checked = checked ? 1 : 0;
    update();
}

// --- CQvTouchButton ----------------------------------------------------------

CQvTouchButton::CQvTouchButton(int32_t textMode, QWidget *parent)
    : CQvPanelButton(textMode, parent), CQvCtCtrlBase(this)
{
}

// Differs from the base version in that the enabled state is applied here, even to a hidden
// button, since this class's UpdateValue does nothing. If the item can't be read, the button stays
// as it was.
void CQvTouchButton::UpdateState()
{
    QVPARAMINFO info{};
    if (!ReadItemInfo(info))
        return;
    if (!info.bVisible) {
        ShowControl(false);
    } else {
        ShowControl(true);
        UpdateValue();
    }
    EnableControl(info.bEnable != 0);
}

// --- CQvButton ---------------------------------------------------------------

CQvButton::CQvButton(QWidget *parent) : QPushButton(parent), CQvCtCtrlBase(this)
{
    setAutoDefault(false);
}

bool CQvButton::OnKeyNavigate(QKeyEvent *key)
{
    if (QvCtIsEnterKey(key->key())) {
        QvCtSendKey(this, Qt::Key_Space);
        return true;
    }
    if (key->key() == Qt::Key_Space && isCheckable()) {
        // While Space is held, repeated presses find the flag set and are consumed without effect,
        // so one long press toggles once. setChecked doesn't emit clicked, which is why the
        // command is posted by hand.
        if (m_spaceHeld == 0) {
            m_spaceHeld = 1;
            setChecked(!isChecked());
            QvCtPostCommand(this, static_cast<WPARAM>(QvCtControlId(this)),
                            reinterpret_cast<LPARAM>(GetControlWindow()));
        }
        return true;
    }
    return false;
}

bool CQvButton::event(QEvent *event)
{
    // Must come first, so that a disabled button neither acts on keys nor changes its held-Space
    // flag.
    if (QvCtSwallowBlockedInput(this, event))
        return true;
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Space)
            m_spaceHeld = 1;
        if (QvCtInputMode() == QVCT_MODE_NAVIGATE && OnKeyNavigate(key))
            return true;
    } else if (event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Auto-repeat also produces release events; counting them would clear the flag and make a
        // held Space toggle again and again.
        if (key->key() == Qt::Key_Space && !key->isAutoRepeat()) {
            m_spaceHeld = 0;
            if (isCheckable())
                return true; // the toggle happened on the press
        }
    }
    return QPushButton::event(event);
}

void CQvButton::UpdateValue()
{
    QVPARAMINFO info{};
    if (ReadItemInfo(info))
        EnableControl(info.bEnable != 0);
}

// Reads the enabled state again whenever the control is asked to show, even if it was already
// visible.
void CQvButton::ShowControl(bool show)
{
    CQvCtCtrlBase::ShowControl(show);
    if (show)
        UpdateValue();
}

void CQvButton::changeEvent(QEvent *event)
{
    QvCtNotifyIfDisabledUnfocused(this, *this, event);
    QPushButton::changeEvent(event);
}

// --- CQvRadioButton ----------------------------------------------------------

CQvRadioButton::CQvRadioButton(int32_t plain, QWidget *parent)
    : QRadioButton(parent), CQvCtCtrlBase(this), Plain(plain)
{
    // Qt's own exclusivity would treat sibling radio buttons under one parent as a single group
    // and refuse to uncheck the current one. Groups here follow the group-start marks instead, and
    // CheckAlone keeps them exclusive.
    setAutoExclusive(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Without Qt's exclusivity, clicking a checked radio button turns it off, so the check is
        // put back before OnClicked, which ignores an unchecked button.
        if (!isChecked())
            setChecked(true);
        CheckAlone();
        OnClicked();
    });
}

std::vector<CQvRadioButton *> CQvRadioButton::GroupMembers() const
{
    std::vector<CQvRadioButton *> members;
    QWidget *parent = parentWidget();
    if (!parent)
        return {const_cast<CQvRadioButton *>(this)};
    std::vector<QWidget *> siblings;
    for (QObject *o : parent->children())
        if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow())
            siblings.push_back(w);
    // Walks back to the nearest group start, or to the first sibling, then forward until the next
    // group start. With siblings A (start), B, C, D (start), asking from C gives A, B and C.
    // Widgets of other types are skipped but can still start or end a group. The order is that of
    // the parent's child list, which raise() and lower() change.
    auto self = std::find(siblings.begin(), siblings.end(), this);
    auto start = self;
    while (start != siblings.begin() && !QvCtIsGroupStart(*start))
        --start;
    for (auto it = start; it != siblings.end(); ++it) {
        if (it != start && QvCtIsGroupStart(*it))
            break;
        if (auto *radio = dynamic_cast<CQvRadioButton *>(*it))
            members.push_back(radio);
    }
    return members;
}

// With ids 1001, 1002 and 1003 the highest is 1003 and the count 3, so the base is 1001 and id
// 1002 has position 1. Positions run from 0 only if the group's ids are consecutive; with ids 10,
// 11 and 15 the base is 13 and id 10 gives -3.
int32_t CQvRadioButton::PositionInGroup() const
{
    std::vector<CQvRadioButton *> members = GroupMembers();
    int highest = INT_MIN;
    for (CQvRadioButton *m : members)
        highest = std::max(highest, QvCtControlId(m));
    return QvCtControlId(this) - (highest - static_cast<int>(members.size()) + 1);
}

void CQvRadioButton::OnInputModeChanged(int32_t oldMode, int32_t newMode)
{
    QvCtPostToParent(this, QVCT_WM_INPUTMODE_CHANGED, static_cast<WPARAM>(oldMode), newMode);
}

bool CQvRadioButton::OnKeyNavigate(QKeyEvent *key)
{
    return QvCtEnterStartsMode(*this, key->key(), QVCT_MODE_SELECT);
}

// Moves the focus without changing the check. There is no wrap-around: at either end it returns
// false, and the key then goes on to Qt.
bool CQvRadioButton::MoveInGroup(int step)
{
    std::vector<CQvRadioButton *> members = GroupMembers();
    auto self = std::find(members.begin(), members.end(), this);
    if (self == members.end())
        return false;
    auto at = self - members.begin() + step;
    if (at < 0 || at >= static_cast<long>(members.size()))
        return false;
    members[static_cast<size_t>(at)]->setFocus(Qt::OtherFocusReason);
    return true;
}

bool CQvRadioButton::OnKeySelect(QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Tab:
        return MoveInGroup(QvCtShiftHeld(key) ? -1 : 1);
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Up:
        return MoveInGroup(-1);
    case Qt::Key_Right:
    case Qt::Key_Down:
        return MoveInGroup(1);
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // setChecked emits no clicked signal, so the steps of the click handler are repeated here.
        // Enter also ends select mode while Space stays in it; Escape leaves without choosing.
        setChecked(true);
        CheckAlone();
        OnClicked();
        if (key->key() != Qt::Key_Space)
            ChangeInputMode(QVCT_MODE_NAVIGATE);
        return true;
    case Qt::Key_Escape:
        ChangeInputMode(QVCT_MODE_NAVIGATE);
        return true;
    default:
        return false;
    }
}

void CQvRadioButton::CheckAlone()
{
    for (CQvRadioButton *m : GroupMembers())
        if (m != this)
            m->setChecked(false);
    setChecked(true);
}

void CQvRadioButton::OnClicked()
{
    if (!isChecked())
        return;
    // The position goes into at most four bytes of the item. If the write is refused,
    // WriteItemValue calls UpdateValue, which sets this button's check from the source again. The
    // command is sent in either case.
    if (!Plain && IsBound())
        WriteItemInteger(static_cast<uint32_t>(PositionInGroup()), 4);
    QvCtSendCommand(this, static_cast<WPARAM>(QvCtControlId(this)), 0);
}

bool CQvRadioButton::event(QEvent *event)
{
    if (QvCtSwallowBlockedInput(this, event))
        return true;
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // In text mode neither handler runs and the key goes straight to Qt.
        bool consumed = QvCtInputMode() == QVCT_MODE_NAVIGATE ? OnKeyNavigate(key)
                        : QvCtInputMode() == QVCT_MODE_SELECT ? OnKeySelect(key)
                                                              : false;
        if (consumed)
            return true;
    } else if (event->type() == QEvent::Wheel && QvCtInputMode() == QVCT_MODE_SELECT) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // The wheel event is consumed even when the move stops at the end of the group.
        MoveInGroup(wheel->angleDelta().y() == 120 ? -1 : 1);
        return true;
    }
    return QRadioButton::event(event);
}

void CQvRadioButton::UpdateValue()
{
    if (Plain)
        return;
    QVPARAMINFO info{};
    std::vector<uint8_t> value;
    if (!ReadItem(info, value))
        return;
    EnableControl(info.bEnable != 0);
    // Kinds other than 1 and 2 leave the check alone. Kind 1 is read as signed, kind 2 as
    // unsigned.
    if (info.dwKind != 1 && info.dwKind != 2)
        return;
    int64_t v = QvCtValueAsInteger(value.data(), info.dwSize, info.dwKind == 1);
    // Compares this button alone with the value: for value 2, the button at position 2 becomes
    // checked. The other members follow when their own UpdateValue runs.
    setChecked(PositionInGroup() == v);
}

void CQvRadioButton::changeEvent(QEvent *event)
{
    QvCtNotifyIfDisabledUnfocused(this, *this, event);
    QRadioButton::changeEvent(event);
}

void CQvRadioButton::showEvent(QShowEvent *event)
{
    QRadioButton::showEvent(event);
    UpdateValue();
}

void CQvRadioButton::hideEvent(QHideEvent *event)
{
    QRadioButton::hideEvent(event);
    UpdateValue();
}

// --- CQvCheckBox -------------------------------------------------------------

CQvCheckBox::CQvCheckBox(int32_t plain, QWidget *parent)
    : QCheckBox(parent), CQvCtCtrlBase(this), Plain(plain)
{
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Inverted swaps the meaning both here and in UpdateValue, and the two must stay in step.
        // A checked box with Inverted set writes 0, and reading 0 back checks it again.
        if (!Plain && IsBound())
            WriteItemInteger(isChecked() != (Inverted != 0) ? 1 : 0);
        QvCtSendCommand(this, static_cast<WPARAM>(QvCtControlId(this)), 0);
    });
}

void CQvCheckBox::UpdateValue()
{
    if (Plain)
        return;
    QVPARAMINFO info{};
    std::vector<uint8_t> value;
    if (!ReadItem(info, value))
        return;
    EnableControl(info.bEnable != 0);
    // A nonzero value counts as on, so the sign doesn't matter. A value longer than 8 bytes
    // converts to 0 and so reads as off.
    const bool on = QvCtValueAsInteger(value.data(), info.dwSize, false) != 0;
    setChecked(on != (Inverted != 0));
}

void CQvCheckBox::changeEvent(QEvent *event)
{
    QvCtNotifyIfDisabledUnfocused(this, *this, event);
    QCheckBox::changeEvent(event);
}

// The value is read again on showing and hiding, so a change made in the meantime is picked up.
void CQvCheckBox::showEvent(QShowEvent *event)
{
    QCheckBox::showEvent(event);
    UpdateValue();
}

void CQvCheckBox::hideEvent(QHideEvent *event)
{
    QCheckBox::hideEvent(event);
    UpdateValue();
}
