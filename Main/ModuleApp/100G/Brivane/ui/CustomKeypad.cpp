/*
 * A frameless number pad that builds an unsigned value from clicked or typed digits and shows it
 * grouped in threes. Each change of the value or the range goes through Refresh, which redraws the
 * number and decides whether the Enter button is usable. The pad ends in one of two ways: Finish
 * records a result and tells the listener, while Dismiss, used when the window loses activation,
 * just hides it. FClosing keeps the two from overlapping, since hiding the window can itself
 * change the activation.
 */
#include "Brivane/ui/CustomKeypad.h"

#include "framework/ui/Buttons.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace brivane
{
namespace
{

using framework::ui::TQvColorButton;

// The window is as large as its background picture.
constexpr int kWidth = 286;
constexpr int kHeight = 318;
constexpr int kKey = 58;  // key width
constexpr int kKeyH = 44; // key height
constexpr int kGap = 8;
constexpr int kPadLeft = 12;
constexpr int kPadTop = 104;

// Column and row of each digit on the pad: 7 8 9 / 4 5 6 / 1 2 3 / 0.
constexpr int kDigitCell[10][2] = {{0, 3}, {0, 2}, {1, 2}, {2, 2}, {0, 1},
                                   {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}};

// A key spanning several rows also covers the gaps between them: two rows give 2 * 44 + 8 = 96
// pixels, so Enter, starting at row 2 (y 208), ends at 304, level with the 0 key in row 3.
QRect KeyRect(int col, int row, int rows = 1)
{
    return QRect(kPadLeft + col * (kKey + kGap), kPadTop + row * (kKeyH + kGap), kKey,
                 rows * kKeyH + (rows - 1) * kGap);
}

TQvColorButton *Key(QWidget *owner, const QString &caption, const QRect &r, const QColor &face)
{
    auto *key = new TQvColorButton(owner);
    key->setText(caption);
    key->setGeometry(r);
    key->SetColor(face);
    key->SetColorHighlightOuter(QColor(250, 250, 252));
    key->SetColorHighlightInner(QColor(214, 216, 222));
    key->SetColorShadowOuter(QColor(58, 60, 66));
    key->SetColorShadowInner(QColor(120, 122, 130));
    key->SetColorTextEnabled(Qt::black);
    key->SetColorTextDisabled(QColor(150, 150, 156));
    key->SetDrawFocus(false);
    // Keys never take the focus, so typed digits keep reaching the dialog's keyPressEvent after a
    // click.
    key->setFocusPolicy(Qt::NoFocus);
    QFont f = key->font();
    f.setPixelSize(15);
    f.setBold(true);
    key->setFont(f);
    return key;
}

QLabel *Label(QWidget *owner, const QRect &r, int pixels, bool bold, Qt::Alignment align)
{
    auto *label = new QLabel(owner);
    label->setGeometry(r);
    QFont f = label->font();
    f.setPixelSize(pixels);
    f.setBold(bold);
    label->setFont(f);
    label->setAlignment(align | Qt::AlignVCenter);
    // Mouse events over a label go to the dialog beneath it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

TForm_CustomKeypad::TForm_CustomKeypad(QWidget *owner)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Form_CustomKeypad"));
    setFixedSize(kWidth, kHeight);

    FLblTitle = Label(this, QRect(12, 8, 220, 22), 13, true, Qt::AlignLeft);
    FLblRange = Label(this, QRect(12, 36, 262, 20), 12, false, Qt::AlignRight);
    FLblNumber = Label(this, QRect(16, 60, 254, 32), 21, true, Qt::AlignRight);
    FLblNumber->setObjectName(QStringLiteral("LblNumber"));

    const QColor digitFace(196, 198, 204);
    for (int d = 0; d < 10; ++d) {
        TQvColorButton *key =
            Key(this, QString::number(d), KeyRect(kDigitCell[d][0], kDigitCell[d][1]), digitFace);
        key->setProperty("Tag", d);
        // The digit is captured by value, as the loop variable is gone when the key is clicked.
        connect(key, &TQvColorButton::OnClick, this, [this, d] { AddDigit(d); });
        FDigits[static_cast<std::size_t>(d)] = key;
    }
    FBtnBack = Key(this, QStringLiteral("<<"), KeyRect(3, 0), QColor(176, 180, 196));
    FBtnClear = Key(this, QStringLiteral("CLR"), KeyRect(3, 1), QColor(214, 150, 150));
    FBtnEnter = Key(this, QStringLiteral("Enter"), KeyRect(3, 2, 2), QColor(150, 170, 214));
    FBtnClose = Key(this, QStringLiteral("X"), QRect(kWidth - 12 - 30, 6, 30, 26), QColor(176, 180, 196));
    FBtnClose->setObjectName(QStringLiteral("BtnClose"));
    connect(FBtnBack, &TQvColorButton::OnClick, this, [this] { Back(); });
    connect(FBtnClear, &TQvColorButton::OnClick, this, [this] { Clear(); });
    connect(FBtnEnter, &TQvColorButton::OnClick, this, [this] { Finish(kResultEnter); });
    connect(FBtnClose, &TQvColorButton::OnClick, this, [this] { Finish(kResultClose); });
    // Must come after the number label and the Enter key are created, because it uses both.
    Refresh();
}

void TForm_CustomKeypad::paintEvent(QPaintEvent *)
{
    // The background picture: a light panel, the display field and the key bed.
    QPainter p(this);
    p.fillRect(rect(), QColor(232, 234, 238));
    p.setPen(QColor(96, 98, 106));
    // A 1-pixel outline is drawn one pixel beyond the rectangle's width and height, so the
    // rectangle is shrunk by one to keep the right and bottom edges inside the window. The display
    // field's frame is reduced for the same reason.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.fillRect(QRect(10, 58, kWidth - 20, 36), Qt::white);
    p.drawRect(QRect(10, 58, kWidth - 21, 35));
    p.fillRect(QRect(6, kPadTop - 6, kWidth - 12, kHeight - kPadTop), QColor(108, 112, 122));
}

void TForm_CustomKeypad::SetTitle(const QString &title)
{
    FLblTitle->setText(title);
}

QString TForm_CustomKeypad::Title() const
{
    return FLblTitle->text();
}

// The current value is not clamped to the new bounds; only the Enter button's state follows them.
void TForm_CustomKeypad::SetRange(std::int64_t min, std::int64_t max)
{
    FMin = min;
    FMax = max;
    FLblRange->setText(QStringLiteral("%1 to %2 (Step 1)").arg(min).arg(max));
    Refresh();
}

void TForm_CustomKeypad::SetValue(std::uint64_t value)
{
    FValue = value;
    Refresh();
}

QString TForm_CustomKeypad::DisplayText() const
{
    return FLblNumber->text();
}

QString TForm_CustomKeypad::RangeText() const
{
    return FLblRange->text();
}

// Zero gives an empty text, so an empty display and the value 0 are the same state. A space goes
// in wherever the digits left are a multiple of three: 1234567 gets one before 2 and one before 5,
// giving "1 234 567".
QString TForm_CustomKeypad::GroupedText(std::uint64_t value)
{
    if (value == 0)
        return QString();
    const QString digits = QString::number(value);
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += QLatin1Char(' ');
        out += digits[i];
    }
    return out;
}

// Shows the pad without blocking, so the outcome arrives through the listener. The result is reset
// to 0, which it remains if the pad is dismissed, but the value and range stay as last set.
void TForm_CustomKeypad::Open(const QPoint &place)
{
    FResult = 0;
    FClosing = false;
    move(place);
    show();
    raise();
    activateWindow();
}

void TForm_CustomKeypad::AddDigit(int digit)
{
    // The limit is tested before the digit is added, so a value just below it still grows by one
    // digit; at or above it, further digits are ignored until Back, Clear or SetValue lowers the
    // value.
    if (FValue >= kDigitLimit)
        return;
    FValue = FValue * 10 + static_cast<std::uint64_t>(digit);
    Refresh();
}

void TForm_CustomKeypad::Back()
{
    FValue /= 10;
    Refresh();
}

void TForm_CustomKeypad::Clear()
{
    FValue = 0;
    Refresh();
}

// With a range of 1 to 100, typing 1, 0, 1 enables the Enter button at 1 and 10 and disables it at
// 101. Zero disables it even when the range includes 0. The 63-bit test comes first so that the
// signed casts after it cannot turn a huge value negative.
void TForm_CustomKeypad::Refresh()
{
    FLblNumber->setText(GroupedText(FValue));
    // A value above the 63-bit range is above every bound as well.
    const bool inRange = FValue != 0 && FValue <= static_cast<std::uint64_t>(INT64_MAX) &&
                         static_cast<std::int64_t>(FValue) >= FMin &&
                         static_cast<std::int64_t>(FValue) <= FMax;
    FBtnEnter->setEnabled(inRange);
}

void TForm_CustomKeypad::Finish(int result)
{
    // Set before the listener runs, so that if the listener takes the activation away, for example
    // by opening a window, the pad is not dismissed halfway. The listener is called while the pad
    // is still showing and can already read the result.
    FClosing = true;
    FResult = result;
    if (FListener != nullptr)
        FListener->KeypadClosed(*this);
    hide();
    FClosing = false;
}

// Hides the pad without telling the listener or touching the result. It does nothing when the pad
// is hidden or already closing.
void TForm_CustomKeypad::Dismiss()
{
    if (FClosing || !isVisible())
        return;
    FClosing = true;
    hide();
    FClosing = false;
}

void TForm_CustomKeypad::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The keypad modifier is masked out so that number-pad digits count; a digit with Ctrl or Alt
    // falls through to the switch and on to QDialog.
    if (key >= Qt::Key_0 && key <= Qt::Key_9 && (event->modifiers() & ~Qt::KeypadModifier) == 0) {
        AddDigit(key - Qt::Key_0);
        return;
    }
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        Back();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The Enter key closes with Enter whatever the number.
        Finish(kResultEnter);
        return;
    // Handled here because QDialog's own Escape would reject the dialog without passing through
    // Finish.
    case Qt::Key_Escape:
        Finish(kResultClose);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TForm_CustomKeypad::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The event arrives on gaining activation as well as losing it, so the window's present state
    // decides.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        Dismiss();
}

} // namespace brivane
