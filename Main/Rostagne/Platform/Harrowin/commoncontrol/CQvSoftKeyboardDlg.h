// The on-screen keyboard behind AmIfInputString: a modal "Keyboard" of 49
// character keys, two Shift keys, Caps, "<", ">", OK and Cancel over a text
// box that keeps its insertion point while the keys hold the focus. The US
// layout is active while it is open and the previous one comes back however
// it ends.
#pragma once

#include "CQvButtons.h"
#include "CQvDialog.h"
#include "CQvEditControls.h"

#include "port/keyboard_layout.h"

#include <QFont>
#include <QString>

#include <array>
#include <map>
#include <string>

// The text box: the insertion point survives focus changes while the
// keyboard types into it, and a small mark under the text shows it.
class CQvInputPosStringEditBox : public CQvStringEditBox
{
  public:
    static constexpr int kControlId = 4084;

    explicit CQvInputPosStringEditBox(QWidget *parent = nullptr);

    // Sends a key press to the box and records the new insertion point.
    void ForwardKey(int key, const QString &text = QString());
    // The most characters the box takes (0: no limit); a longer text already
    // in the box stays.
    void SetLimit(int limit) { m_limit = limit; }
    int Limit() const { return m_limit; }

    void OnInputModeChanged(int32_t oldMode, int32_t newMode) override;
    // The caret at the insertion point (the text length when there is none).
    void PlaceCaret();

    int32_t InsertPos = -1;
    bool Typing = false;

  protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    void RecordSelectionEnd();
    bool Refuses(const QKeyEvent &key) const;
    void DrawInsertMark();

    int m_limit = 0;
};

struct SoftKeyboardKey {
    char Normal;
    char Shifted;
    QString NormalLabel;
    QString ShiftedLabel;
};

class CQvSoftKeyboardDlg : public CQvDialog
{
  public:
    static constexpr uint32_t kTemplateId = 4019;
    static constexpr int kKeyCount = 49;
    enum : int {
        kLeft = 4102,
        kRight = 4103,
        kRightShift = 4104,
        kLeftShift = 4105,
        kCancel = 4106,
        kCaps = 4107,
        kOk = 4108,
    };

    explicit CQvSoftKeyboardDlg(QWidget *parent);
    ~CQvSoftKeyboardDlg() override;

    // The initial text and the size in bytes with its terminating zero (0:
    // no limit).
    void SetText(const char *text, int size);
    // The result into buffer: at most size - 1 bytes, never part of a
    // character, the rest of the size bytes zero.
    void GetText(char *buffer, int size) const;
    static void CopyText(const std::string &text, char *buffer, int size);

    // The key ids in control-id order (4048, 4053..4083, 4085..4101).
    static const std::array<int, kKeyCount> &KeyIds();
    static const std::map<unsigned, SoftKeyboardKey> &KeyMap();

    CQvPanelButton *Key(int id) const;
    CQvPanelCheckBox *Caps() const { return m_caps; }
    CQvPanelCheckBox *Shift(bool right) const { return right ? m_rightShift : m_leftShift; }
    CQvPanelButton *Button(int id) const;
    CQvInputPosStringEditBox *Box() const { return m_box; }
    bool ShiftOn() const { return m_shift; }
    bool CapsOn() const { return m_capsOn; }

    void OnCharKey(int id);
    void OnShiftKey();
    void OnCapsKey();
    void OnLeftKey() { OnArrowKey(Qt::Key_Left, m_buttonLeft); }
    void OnRightKey() { OnArrowKey(Qt::Key_Right, m_buttonRight); }
    void OnOkKey();
    void UpdateKeyLabels();

  protected:
    void OnInitDialog() override;
    void accept() override {} // Enter does nothing
    void reject() override;   // Esc and the close box: Cancel

  private:
    void OnArrowKey(int key, QWidget *button);
    void RestoreLayout();
    CQvPanelButton *MakeButton(int id, const QString &label, int x, int y);

    CQvInputPosStringEditBox *m_box;
    CQvPanelCheckBox *m_rightShift;
    CQvPanelCheckBox *m_leftShift;
    CQvPanelCheckBox *m_caps;
    CQvPanelButton *m_buttonOk;
    CQvPanelButton *m_buttonLeft;
    CQvPanelButton *m_buttonRight;
    CQvPanelButton *m_buttonCancel;
    QString m_result;
    std::array<CQvPanelButton *, kKeyCount> m_keys{};
    int m_size = 0;
    bool m_shift = false;
    bool m_capsOn = false;
    port::KeyboardLayout m_previousLayout = 0;
    port::KeyboardLayout m_loadedLayout = 0;
    QFont m_font;
};

// Runs the keyboard modally; TRUE with the text copied out on OK.
int32_t QvCcRunKeyboard(HWND owner, char *text, int size);
