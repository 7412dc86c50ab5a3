// The cursor keypad window: the modal pop-up that changes one number of a
// QVCURSORKEYPADINFO request on the touch panel. A title strip (the drag
// area), the range line, the 13-digit value field with its unit, a close
// button and a tab that switches between the cursor page and the keypad page
// (decimal values only). Every accepted change is stored in the request's
// llValue at once and reported through its callback; however the window
// ends, the run answers IDCANCEL.
#pragma once

#include "AmIf.h"
#include "CQvDialog.h"

#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QPushButton>

#include <cstdint>
#include <functional>
#include <string>

// Posted after a click on any of the window's buttons: the focus goes back to
// the close button, so that the keyboard always reaches the visible page.
inline constexpr UINT WM_QVCC_FOCUSCLOSE = 33168;
// Sent by the pages: the request's value is reported to the caller.
inline constexpr UINT WM_QVCC_NOTIFYVALUE = 33169;

inline constexpr int kQvCcCloseId = 1028;
inline constexpr int kQvCcTabId = 4192;

class CQvCcCursorKeypadDlg;
class CQvCcCursorDlg;
class CQvCcKeypadDlg;

// A push button drawn from two pictures (released and pressed).
class QvCcImageButton : public QPushButton
{
  public:
    explicit QvCcImageButton(QWidget *parent);
    void LoadImages(uint32_t releasedId, uint32_t pressedId);
    uint32_t ReleasedImageId() const { return m_releasedId; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    uint32_t m_releasedId = 0;
    QImage m_released;
    QImage m_pressed;
};

class CQvCcCloseButton : public QvCcImageButton
{
  public:
    explicit CQvCcCloseButton(CQvCcCursorKeypadDlg *owner);
};

// A click sends WM_COMMAND 4192 to the window; the release posts
// WM_QVCC_FOCUSCLOSE.
class CQvCcCursorKeypadTabButton : public QvCcImageButton
{
  public:
    explicit CQvCcCursorKeypadTabButton(CQvCcCursorKeypadDlg *owner);

  protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

  private:
    CQvCcCursorKeypadDlg *m_owner;
};

// The value field: keeps the text as the value rules made it ("-", "0x" and
// "_" in it) and shows it with "-" and "_" as blanks; while the cursor page
// shows, the digit under the caret is drawn inverted; a negative value's
// "-" stands at the left edge, 10 pixels in.
class CQvCcStaticWithCaret : public QLabel
{
  public:
    CQvCcStaticWithCaret(CQvCcCursorKeypadDlg *owner, QWidget *parent);
    void SetCaretFieldText(const std::string &text);
    const std::string &StoredText() const { return m_stored; }
    bool IsNegative() const { return m_negative; }
    // The window text: the stored text with "-" and "_" as blanks.
    std::string WindowText() const;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    CQvCcCursorKeypadDlg *m_owner;
    std::string m_stored;
    bool m_negative = false;
};

class CQvCcCursorKeypadDlg : public CQvDialog
{
  public:
    // owner: the main window (null: none); the request is set before the run.
    explicit CQvCcCursorKeypadDlg(QWidget *owner);
    ~CQvCcCursorKeypadDlg() override;

    void SetRequest(QVCURSORKEYPADINFO *request) { m_request = request; }
    QVCURSORKEYPADINFO *Request() const { return m_request; }
    // 2, 10 or 16, fixed when the window initialises.
    int Base() const { return m_base; }

    // Runs the window until it ends; IDCANCEL. The owner takes no input
    // meanwhile (as a disabled window would), so that a press on it reaches
    // the mouse hook.
    int RunModal();
    // Ends the run (IDCANCEL).
    void EndWindow();

    // A key press: to the cursor page's HandleCursorKey while it shows, else
    // to the keypad page's HandleKeypadKey.
    void DispatchKey(int key, Qt::KeyboardModifiers modifiers);
    // GroupDigits(text) shown in the value field; the grouped text.
    std::string SetValueDisplay(const std::string &text);
    std::string CurrentValueText() const;
    // The callback with {dwParamID, bFinal, llValue}; its answer is ignored.
    void NotifyValue(WPARAM final);
    // The caret: characters from the right end of the value field, 1 = last.
    int32_t CaretPosition() const { return m_caret; }
    void SetCaretPosition(int32_t position);
    bool IsCursorPageVisible() const;

    CQvCcStaticWithCaret *ValueField() const { return m_value; }
    QLabel *RangeLine() const { return m_range; }
    QLabel *UnitField() const { return m_unit; }
    CQvCcCloseButton *CloseButton() const { return m_close; }
    CQvCcCursorKeypadTabButton *TabButton() const { return m_tab; }
    CQvCcCursorDlg *CursorPage() const { return m_cursorPage; }
    CQvCcKeypadDlg *KeypadPage() const { return m_keypadPage; }
    const QString &TitleText() const { return m_title; }

    // The manager's one-box flag (Enter on the keypad page then always
    // closes); unset: off.
    std::function<bool()> IsOneBox;

    // The process-wide choice of the page a decimal value opens on.
    static bool KeypadFirst();
    static void SetKeypadFirst(bool keypadFirst);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  protected:
    void OnInitDialog() override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void SwitchPage();

    QWidget *m_owner;
    QVCURSORKEYPADINFO *m_request = nullptr;
    int m_base = 10;
    int32_t m_caret = 1;
    QString m_title;
    CQvCcStaticWithCaret *m_value;
    QLabel *m_range;
    QLabel *m_unit;
    CQvCcCloseButton *m_close;
    CQvCcCursorKeypadTabButton *m_tab;
    CQvCcCursorDlg *m_cursorPage = nullptr;
    CQvCcKeypadDlg *m_keypadPage = nullptr;
    bool m_dragging = false;
    QPoint m_dragOffset;
    bool m_keysFiltered = false;
};
