// The cursor page of the cursor keypad window: four arrow buttons move the
// caret over the value field's digits (left, right) and step the digit under
// it (up, down; held down they repeat). A burst of steps is reported once,
// 100 ms after its first step.
#pragma once

#include "CQvCcCursorKeypadDlg.h"

inline constexpr int kQvCcUpId = 4049;
inline constexpr int kQvCcDownId = 4050;
inline constexpr int kQvCcLeftId = 4048;
inline constexpr int kQvCcRightId = 4051;
inline constexpr UINT_PTR kQvCcNoticeTimer = 555;

class CQvCcCursorDlg;

// Held down, an up or down button steps at once, again after 500 ms and then
// every 50 ms, on timers of its own window (id = its control id).
class CQvCcCursorButton : public QvCcImageButton
{
  public:
    CQvCcCursorButton(int controlId, CQvCcCursorDlg *page);
    ~CQvCcCursorButton() override;
    void SetOwner(CQvCcCursorKeypadDlg *owner) { m_owner = owner; }
    int ControlId() const { return m_id; }
    bool IsPressed() const { return m_pressed; }

  protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

  private:
    LRESULT OnMessage(UINT message, WPARAM wParam);

    int m_id;
    CQvCcCursorDlg *m_page;
    CQvCcCursorKeypadDlg *m_owner = nullptr;
    HWND m_window = nullptr;
    bool m_pressed = false;
    uint32_t m_ticks = 0;
};

class CQvCcCursorDlg : public CQvDialog
{
  public:
    explicit CQvCcCursorDlg(CQvCcCursorKeypadDlg *owner);

    // Up (4049), down (4050), Left/Right arrows, Tab (Shift: down), Enter and
    // Escape end the window.
    void HandleCursorKey(int key, Qt::KeyboardModifiers modifiers);
    // One step at the caret, then the display, the caret rule and the
    // notice timer.
    void Step(bool up);
    void MoveCaretLeft();
    void MoveCaretRight();
    bool IsNoticePending() const { return m_noticeRunning; }
    CQvCcCursorButton *Button(int controlId) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  protected:
    void OnInitDialog() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

  private:
    void RefreshValue();

    CQvCcCursorKeypadDlg *m_owner;
    CQvCcCursorButton *m_up;
    CQvCcCursorButton *m_down;
    CQvCcCursorButton *m_left;
    CQvCcCursorButton *m_right;
    bool m_noticeRunning = false;
};
