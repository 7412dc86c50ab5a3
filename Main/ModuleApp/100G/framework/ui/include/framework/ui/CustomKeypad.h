// The plug-in's own on-screen numeric keypad, for real-valued settings that
// need more than the manager's cursor keypad: the owner watches every key
// (OnChange) and may rewrite the range line (OnFormatRange). A borderless,
// always-on-top window at the top right of the panel with a title, a range
// line, the number being typed and the key field; decimal input with a sign
// and a fixed number of decimals, or hexadecimal input.
//
// The typed characters are kept as text: digits, at most one "." and a
// leading "-" in kfDec; "0" to "9" and "A" to "F" in kfHex. The number of
// characters is the only limit while typing (MaxDigits); the range is the
// caller's to check when it stores the value.
#pragma once

#include <QDialog>
#include <QFont>
#include <QPoint>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QToolButton;

namespace framework
{
class TRealParameter;
} // namespace framework

namespace framework::ui
{

class TQvColorButton;
class TForm_CustomKeypad;

enum class TKeypardFormat { kfDec, kfHex };

// The range line's text (by reference), its label and the label's font: the
// handler may rewrite all three; the font is put back on the label.
using TKeypardFormatRangeEvent =
    std::function<void(TForm_CustomKeypad &sender, std::string &text, QLabel &label, QFont &font)>;
using TKeypadNotifyEvent = std::function<void(TForm_CustomKeypad &sender)>;

class TForm_CustomKeypad : public QDialog
{
    Q_OBJECT
  public:
    // The client size of the window.
    static constexpr int kWidth = 378;
    static constexpr int kHeight = 359;
    // The width of a window edge on the panel.
    static constexpr int kEdgeWidth = 2;
    // The panel's width and the top the keypad is placed at.
    static constexpr int kScreenWidth = 1280;
    static constexpr int kTop = 72;

    explicit TForm_CustomKeypad(QWidget *owner = nullptr);
    ~TForm_CustomKeypad() override;

    double MinValue() const { return FMinValue; }
    void SetMinValue(double value) { SetRange(value, FMaxValue); }
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double value) { SetRange(FMinValue, value); }
    // Stores both and refreshes the range line and the keys when either
    // differs.
    void SetRange(double min_value, double max_value);
    double DefaultValue() const { return FDefaultValue; }
    void SetDefaultValue(double value) { FDefaultValue = value; }
    double Increment() const { return FIncrement; }
    // A different step refreshes the range line.
    void SetIncrement(double value);
    int Precision() const { return FPrecision; }
    // Refreshes the keys and the range line. Changed from OnChange, it cuts
    // the typed decimals beyond the new precision at once (with precision
    // 0 the point goes too).
    void SetPrecision(int value);
    bool Round() const { return FRound; }
    void SetRound(bool value) { FRound = value; }
    TKeypardFormat NumberFormat() const { return FFormat; }
    // Refreshes the keys and the range line and clears the input.
    void SetNumberFormat(TKeypardFormat format);

    // The typed value when there is input, else the stored value.
    double CurrentValue() const;
    // Stores the value; the input stays as it is.
    void SetCurrentValue(double value) { FCurrentValue = value; }
    const std::string &CurrentInput() const { return FCurrentInput; }

    // CurrentValue rounded half away from zero to a multiple of Increment
    // (no rounding with Increment 0), limited to the range between the
    // smaller and the larger bound.
    double RoundedValue() const;
    // The input without "." read as a whole number (hexadecimal in kfHex);
    // 0 when it cannot be read.
    std::int64_t Mantissa() const;
    // The input becomes m written with the decimals of the current input.
    void SetMantissa(std::int64_t m);
    // Minus the number of typed decimals (0 without "." and in kfHex).
    int Exponent() const;
    // kfDec with a negative minimum.
    bool Signed() const;
    // The characters a bound takes: the larger count of the two.
    int MaxDigits() const;

    std::string Title() const;
    void SetTitle(const std::string &title);

    const TKeypadNotifyEvent &OnChange() const { return FOnChange; }
    void SetOnChange(TKeypadNotifyEvent event) { FOnChange = std::move(event); }
    const TKeypardFormatRangeEvent &OnFormatRange() const { return FOnFormatRange; }
    // Refreshes the range line.
    void SetOnFormatRange(TKeypardFormatRangeEvent event);
    // Free for the owner: EditRealWithKeypad puts the parameter there.
    void *TagObject() const { return FTagObject; }
    void SetTagObject(void *object) { FTagObject = object; }

    // The typed input is replaced by RoundedValue with as many decimals as
    // were typed.
    void FixValue();

    // The key handlers.
    void BtnPadClick(int digit);
    void BtnClearClick();
    void BtnBackClick();
    void BtnDecimalClick();
    void BtnSignClick();
    void BtnEnterClick();
    void BtnCloseClick();
    // A key of the computer keyboard, seen before the controls; true when
    // it is one of the keypad's.
    bool FormKeyPress(int key, const QString &text);

    // The strip left of the close button and above its bottom edge drags
    // the window (pos in the window's coordinates).
    bool HitTestCaption(const QPoint &pos) const;

    // The controls.
    TQvColorButton *BtnPad(int digit) const;
    TQvColorButton *BtnDecimal() const { return FBtnDecimal; }
    TQvColorButton *BtnSign() const { return FBtnSign; }
    TQvColorButton *BtnClear() const { return FBtnClear; }
    TQvColorButton *BtnBack() const { return FBtnBack; }
    TQvColorButton *BtnEnter() const { return FBtnEnter; }
    QToolButton *BtnClose() const { return FBtnClose; }
    QLabel *LblTitle() const { return FLblTitle; }
    QLabel *LblRange() const { return FLblRange; }
    QLabel *LblNumber() const { return FLblNumber; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void reject() override;

  private:
    void FormCreate();
    void RefreshKeys();
    void RefreshRange();
    void RefreshDisplay();
    void Changed();
    std::string NumberText(double x) const;

    std::array<TQvColorButton *, 16> FNumPad{};
    TQvColorButton *FBtnDecimal = nullptr;
    TQvColorButton *FBtnSign = nullptr;
    TQvColorButton *FBtnClear = nullptr;
    TQvColorButton *FBtnBack = nullptr;
    TQvColorButton *FBtnEnter = nullptr;
    QToolButton *FBtnClose = nullptr;
    QLabel *FPicBackground = nullptr;
    QLabel *FPicSwitch = nullptr;
    QLabel *FLblTitle = nullptr;
    QLabel *FLblRange = nullptr;
    QLabel *FLblNumber = nullptr;

    double FMinValue = 0;
    double FMaxValue = 0;
    double FDefaultValue = 0;
    double FIncrement = 0;
    int FPrecision = 0;
    bool FRound = false;
    TKeypardFormat FFormat = TKeypardFormat::kfDec;
    double FCurrentValue = 0;
    std::string FCurrentInput;
    TKeypadNotifyEvent FOnChange;
    void *FTagObject = nullptr;
    bool FChanging = false;
    TKeypardFormatRangeEvent FOnFormatRange;

    // A drag of the strip the window system could not take over.
    bool FDragging = false;
    QPoint FDragOffset;
};

// Edits a real parameter's value with the keypad, modally. value takes the
// keypad's value in every case; true only when the operator closed it with
// Enter. False without a window while the owner's pop-up is busy.
bool EditRealWithKeypad(QWidget *owner, TRealParameter &param, double &value,
                        TKeypardFormatRangeEvent on_format_range = {}, TKeypadNotifyEvent on_change = {});

} // namespace framework::ui
