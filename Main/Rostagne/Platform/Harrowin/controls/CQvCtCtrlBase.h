// What every control of the manager's dialogs shares: the process-wide input
// mode, the library's messages, the binding of a control to one item of a
// parameter source (CQvCtCtrlBase) and the list of controls sharing a source
// (CQvCtCtrlGroup).
#pragma once

#include "QvApIf.h"
#include "port/handles.h"

#include <cstdint>
#include <list>
#include <vector>

class CQvApParameterAccess;
class QColor;
class QKeyEvent;
class QPainter;
class QRect;
class QWidget;

// Messages of the control library.
enum : uint32_t {
    QVCT_WM_INPUTMODE_CHANGED = 1128, // to the parent (posted): wParam old, lParam new mode
    QVCT_WM_DISABLED = 1130,          // to the parent (sent): wParam the control, lParam 1
    QVCT_WM_FOCUS_MARK = 1131,        // to itself: repaint the focus mark
    QVCT_WM_TREE_CHOSEN = 1224,       // tree view to parent (posted): wParam the item
    QVCT_WM_RADIO_FOCUS = 1579,       // radio button to itself
    QVCT_WM_DIALOG_QUERY = 32969,     // to a dialog (sent): wParam 1 focus container, 2 QueryHook
    QVCT_WM_DIALOG_SHOWN = 32971,     // dialog to itself (posted): focus on its first control
};

// Input modes.
enum : int32_t {
    QVCT_MODE_NAVIGATE = 1,
    QVCT_MODE_TEXT = 2,
    QVCT_MODE_SELECT = 3,
};

// The process-wide input mode (initially navigate).
int32_t QvCtInputMode();
// Stores a new mode; the previous one is returned. Controls change the mode
// through their ChangeInputMode, which tells their parent.
int32_t QvCtStoreInputMode(int32_t mode);

// The frame colour of the control being edited, RGB(0,192,0).
constexpr uint32_t QVCT_FOCUS_FRAME_COLOR = 0x0000C000u;
// A COLORREF (0x00BBGGRR) as a colour to paint with.
QColor QvCtColor(uint32_t colorref);
// `count` nested one-pixel rectangles in `colorref` from `outer` inwards.
void QvCtDrawNestedFrames(QPainter &painter, const QRect &outer, int count, uint32_t colorref);

// The window handle of the nearest ancestor that has one (null without).
HWND QvCtParentWindow(const QWidget *control);
// Posts to the nearest ancestor with a window handle; false without one.
bool QvCtPostToParent(const QWidget *control, uint32_t message, WPARAM wParam, LPARAM lParam);
// The control or any ancestor up to the first top-level window is disabled:
// its key, character and wheel input is swallowed.
bool QvCtInputBlocked(const QWidget *control);
// The focus is on the control or on a window inside it.
bool QvCtHoldsFocus(const QWidget *control);
// Whether Shift is held (key event modifiers first, else the keyboard).
bool QvCtShiftHeld(const QKeyEvent *key);

// The dialog control id of a window (0 when none was given) and the group
// style that starts a run of grouped controls (radio groups).
int QvCtControlId(const QWidget *control);
void QvCtSetControlId(QWidget *control, int id);
bool QvCtIsGroupStart(const QWidget *control);
void QvCtSetGroupStart(QWidget *control, bool start);
// Sends the parent WM_COMMAND(wParam, lParam); its answer.
LRESULT QvCtSendCommand(const QWidget *control, WPARAM wParam, LPARAM lParam);
bool QvCtPostCommand(const QWidget *control, WPARAM wParam, LPARAM lParam);
// Key, character and wheel input of a control whose input is blocked is
// consumed here; true when the event is to go no further.
bool QvCtSwallowBlockedInput(const QWidget *control, const class QEvent *event);

bool QvCtIsEnterKey(int key);
// Tells the parent of a mode change (1128, posted) and repaints the control.
void QvCtTellModeChange(QWidget *control, int32_t oldMode, int32_t newMode);
// A control disabled while no window of the thread holds the focus tells its
// parent (1130); for a control's change event.
void QvCtNotifyIfDisabledUnfocused(QWidget *control, class CQvCtCtrlBase &base, const QEvent *event);

// Sends a key press and release of `key` to the widget itself.
void QvCtSendKey(QWidget *target, int key, bool shift = false);
// Posts a key press of `key` to the widget itself.
void QvCtPostKey(QWidget *target, int key, bool shift = false);

// Changes the input mode on behalf of a control: when the mode differs it is
// stored and the control's OnInputModeChanged(old, new) runs.
template <typename Control> void QvCtChangeInputMode(Control &control, int32_t mode)
{
    int32_t old = QvCtInputMode();
    if (old == mode)
        return;
    QvCtStoreInputMode(mode);
    control.OnInputModeChanged(old, mode);
}

// Enter switches the control to `mode`; true when the key was Enter.
template <typename Control> bool QvCtEnterStartsMode(Control &control, int key, int32_t mode)
{
    if (!QvCtIsEnterKey(key))
        return false;
    QvCtChangeInputMode(control, mode);
    return true;
}

// The element numbers of the information record that the controls use are
// the record's named fields (kind, size, enable, visible, entry texts, entry
// count, offered-entry mask).

class CQvCtCtrlGroup;

class CQvCtCtrlBase
{
  public:
    explicit CQvCtCtrlBase(QWidget *window);
    virtual ~CQvCtCtrlBase();
    CQvCtCtrlBase(const CQvCtCtrlBase &) = delete;
    CQvCtCtrlBase &operator=(const CQvCtCtrlBase &) = delete;

    virtual void UpdateValue() {}
    virtual void UpdateState();
    virtual bool IsControlVisible() const;
    virtual bool NotifyDisabled();
    virtual HWND GetControlWindow() const;
    virtual void OnItemInfoChanged() { UpdateState(); }
    virtual void OnItemValueChanged(HQVCHANNEL channel, uint32_t item, int32_t index, const void *data,
                                    uint32_t size);
    virtual void EnableControl(bool enable);
    virtual void ShowControl(bool show);
    virtual void Hook1() {}
    virtual void Hook2() {}
    virtual void Hook3() {}
    virtual void Hook4() {}
    virtual void Hook5() {}
    virtual void Hook6() {}
    virtual void Hook7() {}
    // Repaints the control's rectangle (or `rect` in its own coordinates) in
    // its top-level window.
    virtual void InvalidateInParent(const QRect *rect, bool erase);

    // Binds the control to item (id, index) of a channel in a source; a null
    // source unbinds it.
    void BindItem(CQvApParameterAccess *source, HQVCHANNEL channel, uint32_t itemId, int32_t itemIndex);
    void SetGroup(CQvCtCtrlGroup *group);
    CQvCtCtrlGroup *GetGroup() const { return m_group; }
    bool IsBound() const { return m_bound != 0 && m_source != nullptr; }

    bool ReadItemInfo(QVPARAMINFO &info);
    bool ReadItemValue(void *buffer, uint32_t size);
    bool WriteItemValue(const void *data, uint32_t size);
    // The information and a value of its size (not empty).
    bool ReadItem(QVPARAMINFO &info, std::vector<uint8_t> &value);
    // Writes `value` as a little-endian integer in a buffer of the item's
    // value size, in at most `maxBytes` of it (the rest zero).
    bool WriteItemInteger(int64_t value, uint32_t maxBytes = 8);

    QWidget *ControlWidget() const { return m_window; }

  protected:
    uint32_t m_itemId = 0;
    int32_t m_itemIndex = 0;
    CQvCtCtrlGroup *m_group = nullptr;
    CQvApParameterAccess *m_source = nullptr;
    HQVCHANNEL m_channel = nullptr;
    uint8_t m_bound = 0;

  private:
    QWidget *m_window;
};

// The controls that share one parameter source, in the order they joined.
class CQvCtCtrlGroup
{
  public:
    CQvCtCtrlGroup() = default;
    virtual ~CQvCtCtrlGroup();
    CQvCtCtrlGroup(const CQvCtCtrlGroup &) = delete;
    CQvCtCtrlGroup &operator=(const CQvCtCtrlGroup &) = delete;

    // Appends a link; a member added twice is listed twice.
    void Add(CQvCtCtrlBase *member);
    // Unlinks every link to the member; nothing while the group is locked.
    void Remove(CQvCtCtrlBase *member);
    int32_t GetCount() const { return m_count; }
    const std::list<CQvCtCtrlBase *> &Members() const { return m_members; }
    bool IsLocked() const { return m_locked != 0; }
    void SetLocked(bool locked) { m_locked = locked ? 1 : 0; }

    // Writes an item's value through the source; 1 on success.
    virtual int32_t WriteValue(CQvApParameterAccess *source, HQVCHANNEL channel, uint32_t itemId,
                               int32_t itemIndex, const void *data, uint32_t size);

  private:
    std::list<CQvCtCtrlBase *> m_members;
    int32_t m_count = 0;
    uint8_t m_locked = 0;
};

// A value of `size` bytes as a little-endian integer (signed when `isSigned`;
// a value longer than 8 bytes counts as 0, or -1 when signed and negative).
int64_t QvCtValueAsInteger(const uint8_t *value, uint32_t size, bool isSigned);
// `value` as `size` little-endian bytes (at most 8 carry it, the rest zero).
void QvCtIntegerToValue(int64_t value, uint8_t *buffer, uint32_t size);
