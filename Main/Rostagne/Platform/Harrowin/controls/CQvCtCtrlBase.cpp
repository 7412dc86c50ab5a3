/*
 * Provides the plumbing shared by the dialog controls: the input mode, messages to the parent
 * window, synthetic keys, and the link between a control and one item of a parameter source. A
 * control is bound with BindItem; reads then go straight to the source, while writes pass through
 * the control's group if it has one. A refused write ends in UpdateValue, so the control can show
 * the source's value again. Values travel as little-endian byte buffers, converted by the two
 * functions at the end.
 */
#include "CQvCtCtrlBase.h"

#include "CQvApParameterAccess.h"
#include "port/message.h"
#include "port/ui/message_pump.h"

#include <QApplication>
#include <QColor>
#include <QKeyEvent>
#include <QPainter>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace
{
// One mode for the whole process, so a change made by one control affects how the others treat
// their keys.
std::atomic<int32_t> g_inputMode{QVCT_MODE_NAVIGATE};
}

int32_t QvCtInputMode()
{
    return g_inputMode.load();
}

// Swaps the mode and tells nobody; QvCtChangeInputMode adds the notification.
int32_t QvCtStoreInputMode(int32_t mode)
{
    return g_inputMode.exchange(mode);
}

// Red sits in the lowest byte. 0x0000C000 gives red 0, green 192 and blue 0.
QColor QvCtColor(uint32_t colorref)
{
    return QColor(static_cast<int>(colorref & 0xFF), static_cast<int>((colorref >> 8) & 0xFF),
                  static_cast<int>((colorref >> 16) & 0xFF));
}

void QvCtDrawNestedFrames(QPainter &painter, const QRect &outer, int count, uint32_t colorref)
{
    painter.save();
    painter.setPen(QPen(QvCtColor(colorref), 1));
    painter.setBrush(Qt::NoBrush);
    // Stops early once the rectangle has no area left: a 6 by 6 outline has room for three frames
    // (6, 4 and 2 wide), however many were asked for.
    for (int i = 0; i < count; ++i) {
        QRect r = outer.adjusted(i, i, -i, -i);
        if (r.width() <= 0 || r.height() <= 0)
            break;
        // A one-pixel outline exactly on the rectangle's edge pixels.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

// Starts at the parent, so a handle of the control itself is not returned. Ancestors without a
// handle are passed over.
HWND QvCtParentWindow(const QWidget *control)
{
    for (const QWidget *w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (HWND h = port::ui::WindowOf(w))
            return h;
    }
    return nullptr;
}

bool QvCtPostToParent(const QWidget *control, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    HWND parent = QvCtParentWindow(control);
    return parent && port::PostMessage(parent, message, wParam, lParam);
}

bool QvCtInputBlocked(const QWidget *control)
{
    // A disabled window disables everything inside it up to the next
    // top-level window.
    return !control->isEnabled();
}

// A control that was given no id has no such property, and the empty value converts to 0.
int QvCtControlId(const QWidget *control)
{
    return control->property("qvControlId").toInt();
}

void QvCtSetControlId(QWidget *control, int id)
{
    control->setProperty("qvControlId", id);
}

bool QvCtIsGroupStart(const QWidget *control)
{
    return control->property("qvGroupStart").toBool();
}

void QvCtSetGroupStart(QWidget *control, bool start)
{
    control->setProperty("qvGroupStart", start);
}

// The parent handles the command before this returns. A result of 0 can also mean that no ancestor
// has a window handle.
LRESULT QvCtSendCommand(const QWidget *control, WPARAM wParam, LPARAM lParam)
{
    HWND parent = QvCtParentWindow(control);
    return parent ? port::SendMessage(parent, port::WM_COMMAND, wParam, lParam) : 0;
}

bool QvCtPostCommand(const QWidget *control, WPARAM wParam, LPARAM lParam)
{
    return QvCtPostToParent(control, port::WM_COMMAND, wParam, lParam);
}

bool QvCtIsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

void QvCtTellModeChange(QWidget *control, int32_t oldMode, int32_t newMode)
{
    QvCtPostToParent(control, QVCT_WM_INPUTMODE_CHANGED, static_cast<WPARAM>(oldMode), newMode);
    control->update();
}

void QvCtNotifyIfDisabledUnfocused(QWidget *control, CQvCtCtrlBase &base, const QEvent *event)
{
    // For use in a change event, when the new enabled state is already in place. focusWidget() is
    // null if no widget of this application has the focus.
    if (event->type() == QEvent::EnabledChange && !control->isEnabled() && !QApplication::focusWidget())
        base.NotifyDisabled();
}

// Covers key and wheel events; others, such as mouse events, are left to Qt.
bool QvCtSwallowBlockedInput(const QWidget *control, const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        return QvCtInputBlocked(control);
    default:
        return false;
    }
}

bool QvCtHoldsFocus(const QWidget *control)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && (focus == control || control->isAncestorOf(focus));
}

// The key may be null. An event without the Shift modifier is not the last word: a key made by
// QvCtSendKey still counts as shifted if the user is holding Shift.
bool QvCtShiftHeld(const QKeyEvent *key)
{
    if (key && (key->modifiers() & Qt::ShiftModifier))
        return true;
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
}

// Both events are handled before this returns, so they can live on the stack.
void QvCtSendKey(QWidget *target, int key, bool shift)
{
    Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

void QvCtPostKey(QWidget *target, int key, bool shift)
{
    // The event queue takes ownership of a posted event and deletes it, so it must be allocated
    // with new.
    QCoreApplication::postEvent(
        target, new QKeyEvent(QEvent::KeyPress, key, shift ? Qt::ShiftModifier : Qt::NoModifier));
}

// --- CQvCtCtrlBase -----------------------------------------------------------

CQvCtCtrlBase::CQvCtCtrlBase(QWidget *window) : m_window(window) {}

// Leaves the group, so that it doesn't keep a pointer to a destroyed control.
CQvCtCtrlBase::~CQvCtCtrlBase()
{
    SetGroup(nullptr);
}

// A hidden control doesn't have its value refreshed; that happens on the next update that finds
// the item visible. When the item can't be read, nothing changes.
void CQvCtCtrlBase::UpdateState()
{
    QVPARAMINFO info{};
    if (!ReadItemInfo(info))
        return;
    if (!info.bVisible) {
        ShowControl(false);
        return;
    }
    ShowControl(true);
    UpdateValue();
}

bool CQvCtCtrlBase::IsControlVisible() const
{
    return m_window->isVisible();
}

bool CQvCtCtrlBase::NotifyDisabled()
{
    HWND parent = QvCtParentWindow(m_window);
    if (!parent)
        return false;
    return port::SendMessage(parent, QVCT_WM_DISABLED, reinterpret_cast<WPARAM>(GetControlWindow()), 1) != 0;
}

// Attaches a window handle on demand if the widget has none. Its procedure passes each message to
// the default handling.
HWND CQvCtCtrlBase::GetControlWindow() const
{
    if (HWND h = port::ui::WindowOf(m_window))
        return h;
    return port::ui::AttachWindow(
        m_window, [](HWND h, UINT m, WPARAM w, LPARAM l) { return port::DefWindowProc(h, m, w, l); });
}

void CQvCtCtrlBase::OnItemValueChanged(HQVCHANNEL, uint32_t, int32_t, const void *, uint32_t) {}

// The attribute is the reverse of enabled, so equality means a change is needed. isEnabled() would
// not do for this test: it is also false when just an ancestor is disabled.
void CQvCtCtrlBase::EnableControl(bool enable)
{
    // The window's own state, whatever its ancestors' is.
    if (m_window->testAttribute(Qt::WA_ForceDisabled) == enable)
        m_window->setEnabled(enable);
}

// isHidden() reflects the control's own flag, whereas isVisible() is also false while a parent is
// not shown. Equality with show means the flag has to change.
void CQvCtCtrlBase::ShowControl(bool show)
{
    if (m_window->isHidden() == show)
        m_window->setVisible(show);
}

void CQvCtCtrlBase::InvalidateInParent(const QRect *rect, bool)
{
    QWidget *top = m_window->window();
    QRect local = rect ? *rect : m_window->rect();
    QRect inTop(m_window->mapTo(top, local.topLeft()), local.size());
    top->update(inTop);
}

// Stores the pointer without taking ownership, so the source must outlive the binding. Nothing is
// read here; the control shows the item's state after the next update.
void CQvCtCtrlBase::BindItem(CQvApParameterAccess *source, HQVCHANNEL channel, uint32_t itemId,
                             int32_t itemIndex)
{
    m_source = source;
    m_channel = channel;
    m_itemId = itemId;
    m_itemIndex = itemIndex;
    m_bound = source ? 1 : 0;
}

// Leaves the old group before joining the new one. Joining the same unlocked group again moves the
// control to the end of its list.
void CQvCtCtrlBase::SetGroup(CQvCtCtrlGroup *group)
{
    if (m_group)
        m_group->Remove(this);
    m_group = group;
    if (m_group)
        m_group->Add(this);
}

bool CQvCtCtrlBase::ReadItemInfo(QVPARAMINFO &info)
{
    if (!IsBound())
        return false;
    return m_source->GetParameterInfo(m_channel, m_itemId, &info) == 0;
}

bool CQvCtCtrlBase::ReadItemValue(void *buffer, uint32_t size)
{
    if (!IsBound())
        return false;
    uint32_t got = size;
    return m_source->GetParameterValue(m_channel, m_itemId, m_itemIndex, buffer, &got) == 0;
}

bool CQvCtCtrlBase::WriteItemValue(const void *data, uint32_t size)
{
    if (!IsBound())
        return false;
    int32_t written = 0;
    if (m_group) {
        // The group's WriteValue is virtual, so a derived group can step in on its members'
        // writes. Only a result of exactly 1 counts as success.
        written = m_group->WriteValue(m_source, m_channel, m_itemId, m_itemIndex, data, size);
    } else {
        // A control outside any group writes straight through its source.
        std::vector<uint8_t> copy(static_cast<const uint8_t *>(data),
                                  static_cast<const uint8_t *>(data) + size);
        written =
            m_source->SetParameterValue(m_channel, m_itemId, m_itemIndex, copy.data(), size) == 0 ? 1 : 0;
    }
    if (written == 1)
        return true;
    // The control may already show the refused value, so it gets the chance to read the source's
    // value again.
    UpdateValue();
    return false;
}

bool CQvCtCtrlBase::ReadItem(QVPARAMINFO &info, std::vector<uint8_t> &value)
{
    // Size 0 is turned down, so on success the caller has at least one byte to read.
    if (!ReadItemInfo(info) || info.dwSize == 0)
        return false;
    value.assign(info.dwSize, 0);
    return ReadItemValue(value.data(), info.dwSize);
}

bool CQvCtCtrlBase::WriteItemInteger(int64_t value, uint32_t maxBytes)
{
    QVPARAMINFO info{};
    if (!ReadItemInfo(info) || info.dwSize == 0)
        return false;
    std::vector<uint8_t> buffer(info.dwSize, 0);
    // The whole item is written, but the number fills at most maxBytes of it. With an 8-byte item
    // and a limit of 4, the value 5 becomes 05 followed by seven zero bytes. A negative value is
    // not sign-extended past the limit.
    QvCtIntegerToValue(value, buffer.data(), std::min(info.dwSize, maxBytes));
    return WriteItemValue(buffer.data(), info.dwSize);
}

// --- CQvCtCtrlGroup ----------------------------------------------------------

CQvCtCtrlGroup::~CQvCtCtrlGroup()
{
    // Locking turns Remove into a no-op. Without it, each SetGroup(nullptr) below would erase from
    // the list while the loop is walking it.
    m_locked = 1;
    for (CQvCtCtrlBase *member : m_members)
        member->SetGroup(nullptr);
    m_members.clear();
    m_count = 0;
}

void CQvCtCtrlGroup::Add(CQvCtCtrlBase *member)
{
    m_members.push_back(member);
    ++m_count;
}

void CQvCtCtrlGroup::Remove(CQvCtCtrlBase *member)
{
    if (m_locked)
        return;
    for (auto it = m_members.begin(); it != m_members.end();) {
        if (*it == member) {
            // erase returns the next element, so the loop goes on correctly and also finds a
            // member that was added twice.
            it = m_members.erase(it);
            --m_count;
        } else {
            ++it;
        }
    }
}

// Turns the source's 0 for success into the 1 that WriteItemValue expects. The source is given a
// copy, so the caller's data stays untouched.
int32_t CQvCtCtrlGroup::WriteValue(CQvApParameterAccess *source, HQVCHANNEL channel, uint32_t itemId,
                                   int32_t itemIndex, const void *data, uint32_t size)
{
    if (!source)
        return 0;
    std::vector<uint8_t> copy(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
    return source->SetParameterValue(channel, itemId, itemIndex, copy.data(), size) == 0 ? 1 : 0;
}

int64_t QvCtValueAsInteger(const uint8_t *value, uint32_t size, bool isSigned)
{
    if (size == 0)
        return 0;
    // The last byte is the most significant one, so its top bit holds the sign.
    bool negative = isSigned && (value[size - 1] & 0x80) != 0;
    if (size > 8)
        return negative ? -1 : 0;
    uint64_t v = 0;
    for (uint32_t i = 0; i < size; ++i)
        v |= static_cast<uint64_t>(value[i]) << (8 * i);
    // Fills the bytes above the value with ones. The bytes FE FF give 65534 unsigned, but -2 when
    // signed. At size 8 nothing is left to fill, and a shift by 64 would be undefined.
    if (negative && size < 8)
        v |= ~uint64_t{0} << (8 * size);
    return static_cast<int64_t>(v);
}

void QvCtIntegerToValue(int64_t value, uint8_t *buffer, uint32_t size)
{
    std::memset(buffer, 0, size);
    uint64_t v = static_cast<uint64_t>(value);
    // For 0x1234, a size of 4 gives 34 12 00 00, while a size of 1 keeps just 34. The limit of 8
    // avoids shifting by 64 bits or more; later bytes stay zero.
    for (uint32_t i = 0; i < size && i < 8; ++i)
        buffer[i] = static_cast<uint8_t>(v >> (8 * i));
}
