// The keypad page of the cursor keypad window: the operator types a number
// with on-screen keys (or the keyboard) and enters it with Enter, or with a
// unit key that enters it in that key's scale. The typed text replaces the
// value field's content while it is typed.
#pragma once

#include "CQvCcCursorKeypadDlg.h"

#include <QColor>

#include <array>
#include <optional>

// Key ids: digits 1001 ("0") to 1010 ("9"), then these.
inline constexpr int kQvCcKeySign = 1011;
inline constexpr int kQvCcKeyPoint = 1012;
inline constexpr int kQvCcKeyUnit1 = 1013; // 1013 to 1016
inline constexpr int kQvCcKeyEnter = 1017;
inline constexpr int kQvCcKeyBack = 1018;
inline constexpr int kQvCcKeyClear = 1019;

class CQvCcKeypadDlg;

// Colours as COLORREF (0x00BBGGRR).
struct QvCcKeyColors {
    uint32_t face = 0x00979595;       // RGB(149, 149, 151)
    uint32_t outerLight = 0x00FFFFFF; // RGB(255, 255, 255)
    uint32_t outerDark = 0x00424142;  // RGB(66, 65, 66)
    uint32_t innerLight = 0x00E3E6E7; // RGB(231, 230, 227)
    uint32_t innerDark = 0x00838688;  // RGB(136, 134, 131)
    uint32_t text = 0x00000000;
    uint32_t disabledText = 0x00979595;
};

// An owner-drawn key; a click reaches the page as WM_COMMAND with its id, a
// release posts WM_QVCC_FOCUSCLOSE to the window, a double click counts as a
// second press.
class CQvCcKeypadButton : public QPushButton
{
  public:
    CQvCcKeypadButton(int controlId, CQvCcKeypadDlg *page);
    void SetOwner(CQvCcCursorKeypadDlg *owner) { m_owner = owner; }
    int ControlId() const { return m_id; }
    // Face and text always, each frame colour only when given.
    void SetColors(uint32_t face, uint32_t text, std::optional<uint32_t> outerLight = {},
                   std::optional<uint32_t> outerDark = {}, std::optional<uint32_t> innerLight = {},
                   std::optional<uint32_t> innerDark = {});
    const QvCcKeyColors &Colors() const { return m_colors; }

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

  private:
    int m_id;
    CQvCcKeypadDlg *m_page;
    CQvCcCursorKeypadDlg *m_owner = nullptr;
    QvCcKeyColors m_colors;
};

class CQvCcKeypadDlg : public CQvDialog
{
  public:
    explicit CQvCcKeypadDlg(CQvCcCursorKeypadDlg *owner);

    // The typed text, grouped, shown through the window; Enter and the unit
    // keys enabled as the base and the text allow.
    std::string SetTypedText(const std::string &text);
    const std::string &TypedText() const { return m_typed; }
    void HandleKeypadKey(int key, Qt::KeyboardModifiers modifiers);
    void AppendKeyCharacter(int id);
    void ToggleTypedSign();
    void Clear();
    void Backspace();
    void Enter();
    void ApplyTypedValue();
    void EnterInScale(int id);
    uint32_t CurrentUnitCode() const { return m_unitCode; }
    CQvCcKeypadButton *Key(int id) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  protected:
    void OnInitDialog() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

  private:
    struct UnitKey {
        int64_t scaleBit = 0;
        int64_t exponent = 0;
    };
    bool Usable(int id) const;
    void UpdateKeyStates();
    const QVCURSORKEYPADINFO &Request() const { return *m_owner->Request(); }

    CQvCcCursorKeypadDlg *m_owner;
    std::array<CQvCcKeypadButton *, 19> m_keys{};
    std::string m_typed;
    QString m_savedUnit;
    uint32_t m_unitCode = 0;
    int m_e0 = 0;
    std::array<UnitKey, 4> m_unitKeys{};
};
