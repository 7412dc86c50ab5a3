// The viewer's keypad for a whole number (a frame number): digits, "<<",
// "CLR", "Enter" and a close button, the range it accepts and the number
// typed, grouped by blanks. Smaller than the framework's real-number keypad:
// no signs, decimals, exponents or range events.
//
// The value is held in 64 bits. A digit is taken while the value is below
// 999,999,999, so a value can grow to ten digits; such a value lies above
// every range the viewer sets and never enables Enter.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <string>

class QLabel;

namespace framework::ui
{
class TQvColorButton;
}

namespace brivane
{

class TForm_CustomKeypad;

// The keypad's owner hears here when the keypad closed with a result; the
// result and the value are stored in the keypad before the call.
class IKeypad
{
  public:
    virtual ~IKeypad() = default;
    virtual void KeypadClosed(TForm_CustomKeypad &keypad) = 0;
};

class TForm_CustomKeypad : public QDialog
{
    Q_OBJECT
  public:
    static constexpr int kResultEnter = 1;
    static constexpr int kResultClose = 2;
    static constexpr std::uint64_t kDigitLimit = 999'999'999;

    explicit TForm_CustomKeypad(QWidget *owner = nullptr);

    void SetTitle(const QString &title);
    QString Title() const;
    // "min to max (Step 1)"; re-checks Enter.
    void SetRange(std::int64_t min, std::int64_t max);
    std::int64_t MinValue() const { return FMin; }
    std::int64_t MaxValue() const { return FMax; }
    // Shows the value and re-checks Enter (0: nothing entered).
    void SetValue(std::uint64_t value);
    std::uint64_t Value() const { return FValue; }
    void SetListener(IKeypad *listener) { FListener = listener; }
    // 1 after Enter, 2 after the close button or Escape, 0 before either.
    int Result() const { return FResult; }

    // Shows the keypad at `place` (top left, screen coordinates), activated.
    void Open(const QPoint &place);

    // The display text and the keys, for tests.
    QString DisplayText() const;
    QString RangeText() const;
    framework::ui::TQvColorButton *DigitKey(int digit) const
    {
        return FDigits[static_cast<std::size_t>(digit)];
    }
    framework::ui::TQvColorButton *BackKey() const { return FBtnBack; }
    framework::ui::TQvColorButton *ClearKey() const { return FBtnClear; }
    framework::ui::TQvColorButton *EnterKey() const { return FBtnEnter; }
    framework::ui::TQvColorButton *CloseKey() const { return FBtnClose; }

    // The display of a value: blanks between groups of three, nothing for 0.
    static QString GroupedText(std::uint64_t value);

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    void AddDigit(int digit);
    void Back();
    void Clear();
    void Refresh();
    // Stores the result, calls the listener and closes.
    void Finish(int result);
    // Closes without a result (the focus went elsewhere).
    void Dismiss();

    QLabel *FLblTitle = nullptr;
    QLabel *FLblRange = nullptr;
    QLabel *FLblNumber = nullptr;
    std::array<framework::ui::TQvColorButton *, 10> FDigits{};
    framework::ui::TQvColorButton *FBtnBack = nullptr;
    framework::ui::TQvColorButton *FBtnClear = nullptr;
    framework::ui::TQvColorButton *FBtnEnter = nullptr;
    framework::ui::TQvColorButton *FBtnClose = nullptr;
    std::uint64_t FValue = 0;
    std::int64_t FMin = 0;
    std::int64_t FMax = 0;
    int FResult = 0;
    bool FClosing = false;
    IKeypad *FListener = nullptr;
};

} // namespace brivane
