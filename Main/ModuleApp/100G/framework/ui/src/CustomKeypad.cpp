/*
 * Lets the user type a decimal or hexadecimal number on an on-screen pad, by mouse or keyboard,
 * and returns it from a modal dialog. The typed text in FCurrentInput is the central state: key
 * handlers edit it and call Changed, which redraws the number and then tells the owner's handler.
 * Mantissa and Exponent turn that text into a value on demand, while range, step, precision and
 * format decide which keys work and how long the input may grow. Key presses go through the
 * dialog's own event filter and end in the same clicks as the mouse. EditRealWithKeypad sets the
 * pad up for one parameter and runs it.
 */
#include "framework/ui/CustomKeypad.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include "framework/ParamKinds.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/FormInterfaces.h"
#include "framework/ui/ParamLink.h"

namespace framework::ui
{
namespace
{

const QColor kKeyFace{149, 149, 151};
const QColor kClearFace{175, 110, 110};
const QColor kEnterFace{126, 126, 152};
const QColor kDarkText{53, 53, 69};

constexpr int kKeyWidth = 65;
constexpr int kKeyHeight = 45;

// The key's place and colours, as the form lays them out.
struct KeyLook {
    int x;
    int y;
    int height;
    QColor face;
    QColor text;
};

// Digits 0 to F.
constexpr int kDigitPos[16][2] = {
    {18, 295}, {18, 239},  {88, 239},  {158, 239}, {18, 183},  {88, 183},  {158, 183}, {18, 127},
    {88, 127}, {158, 127}, {228, 127}, {228, 183}, {228, 239}, {228, 295}, {158, 295}, {88, 295},
};

QFont PixelFont(const QString &family, int pixels, bool bold)
{
    QFont font(family);
    // Sized in pixels like the fixed geometry of the keys and labels, so that the text keeps its
    // proportion to them.
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

TQvColorButton *MakeKey(QWidget *owner, const QString &caption, const KeyLook &look, QKeyCombination shortcut)
{
    auto *key = new TQvColorButton(owner);
    key->setText(caption);
    key->setGeometry(look.x, look.y, kKeyWidth, look.height);
    key->SetColor(look.face);
    key->SetColorHighlightOuter(QColor(255, 255, 255));
    key->SetColorHighlightInner(QColor(227, 230, 227));
    key->SetColorShadowOuter(QColor(66, 65, 66));
    key->SetColorShadowInner(QColor(136, 134, 131));
    key->SetColorTextEnabled(look.text);
    // A disabled key shows no caption.
    key->SetColorTextDisabled(look.face);
    key->SetDrawFocus(false);
    // Keys never take the focus, so key presses keep arriving at the dialog, whose event filter
    // handles them.
    key->setFocusPolicy(Qt::NoFocus);
    key->setFont(PixelFont(QStringLiteral("ＭＳ ゴシック"), 16, true));
    key->SetShortcut(shortcut);
    return key;
}

QLabel *MakeLabel(QWidget *owner, const QRect &r, const QFont &font, const QColor &color, Qt::Alignment align)
{
    auto *label = new QLabel(owner);
    label->setGeometry(r);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->setAlignment(align | Qt::AlignVCenter);
    label->setAutoFillBackground(false);
    // Mouse presses pass through to the dialog; the title lies in the strip by which the window is
    // dragged.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The window's background: a grey panel with a darker key bed and the
// display fields behind the range line and the number.
QPixmap DrawBackground()
{
    QPixmap pix(TForm_CustomKeypad::kWidth, TForm_CustomKeypad::kHeight);
    QPainter p(&pix);
    QLinearGradient body(0, 0, 0, TForm_CustomKeypad::kHeight);
    body.setColorAt(0, QColor(226, 228, 232));
    body.setColorAt(1, QColor(176, 180, 188));
    p.fillRect(pix.rect(), body);
    p.setPen(QColor(90, 92, 100));
    // With a one-pixel pen drawRect covers one pixel more than the given width and height, hence
    // the -1 here and the 359 by 229 outline around the 360 by 230 key bed.
    p.drawRect(pix.rect().adjusted(0, 0, -1, -1));
    // Key bed.
    p.fillRect(QRect(10, 119, 360, 230), QColor(98, 102, 112));
    p.setPen(QColor(60, 62, 70));
    p.drawRect(QRect(10, 119, 359, 229));
    // Range field (silver text) and number field (black text).
    p.fillRect(QRect(12, 44, 252, 26), QColor(70, 74, 84));
    // These fields are only painted. The labels FLblRange and FLblNumber are placed over them by
    // the constructor, so moving one means moving the other.
    p.fillRect(QRect(12, 70, 202, 30), QColor(250, 250, 246));
    p.setPen(QColor(120, 122, 130));
    p.drawRect(QRect(12, 44, 251, 55));
    return pix;
}

// The switch plate beside the display.
QPixmap DrawSwitch()
{
    QPixmap pix(82, 38);
    // A new pixmap has undefined content; it must be cleared for the corners outside the rounded
    // plate to be see-through.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(70, 72, 80));
    p.setBrush(QColor(150, 154, 164));
    // The half-pixel offsets put the one-pixel outline on pixel centres, which keeps it sharp
    // under antialiasing.
    p.drawRoundedRect(QRectF(0.5, 0.5, 81, 37), 6, 6);
    p.setBrush(QColor(206, 208, 214));
    p.drawRoundedRect(QRectF(6.5, 6.5, 34, 25), 4, 4);
    return pix;
}

QIcon DrawCloseGlyph()
{
    QPixmap pix(24, 24);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 70), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
    return QIcon(pix);
}

// The digit count of one bound; a bound of 0 takes one integer digit.
int DigitCount(double x, TKeypardFormat format, int precision)
{
    // The sign takes no digit here. In decimal the precision is added to the integer digits: 250
    // with two decimals gives 3 + 2 = 5. In hexadecimal one digit stands for four bits and the
    // precision is left out, so 255 gives 2.
    const double magnitude = std::fabs(x);
    int digits = 1;
    if (magnitude > 0 && std::isfinite(magnitude))
        digits = format == TKeypardFormat::kfHex ? static_cast<int>(std::ceil(std::log2(magnitude) / 4))
                                                 : static_cast<int>(std::ceil(std::log10(magnitude)));
    digits = std::clamp(digits, 0, 64);
    return format == TKeypardFormat::kfHex ? digits : digits + precision;
}

// Blanks between groups of n characters, counted from the right.
std::string Grouped(const std::string &s, std::size_t n)
{
    // A blank goes in wherever a multiple of n characters remains: "1234567" with n = 3 breaks
    // before the last 6 and the last 3 and becomes "1 234 567".
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i > 0 && (s.size() - i) % n == 0)
            out += ' ';
        out += s[i];
    }
    return out;
}

bool IsHexDigit(char c)
{
    // Upper case only; FormKeyPress converts the typed character before it asks.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

} // namespace

TForm_CustomKeypad::TForm_CustomKeypad(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Form_CustomKeypad"));
    setWindowTitle(QStringLiteral("Keypad"));
    setFixedSize(kWidth, kHeight);
    setFont(PixelFont(QStringLiteral("MS UI Gothic"), 12, false));

    // Created first, because later siblings are stacked above earlier ones: the background has to
    // lie beneath the keys and labels.
    FPicBackground = new QLabel(this);
    FPicBackground->setGeometry(0, 0, kWidth, kHeight);
    FPicBackground->setPixmap(DrawBackground());
    FPicBackground->setAttribute(Qt::WA_TransparentForMouseEvents);
    FPicSwitch = new QLabel(this);
    FPicSwitch->setGeometry(285, 64, 82, 38);
    FPicSwitch->setPixmap(DrawSwitch());
    FPicSwitch->setAttribute(Qt::WA_TransparentForMouseEvents);

    FBtnClose = new QToolButton(this);
    FBtnClose->setGeometry(338, 6, 34, 34);
    FBtnClose->setAutoRaise(true);
    FBtnClose->setFocusPolicy(Qt::NoFocus);
    FBtnClose->setIcon(DrawCloseGlyph());
    FBtnClose->setIconSize(QSize(24, 24));
    connect(FBtnClose, &QToolButton::clicked, this, [this] { BtnCloseClick(); });

    const QFont arial = PixelFont(QStringLiteral("Arial"), 12, false);
    FLblTitle = MakeLabel(this, QRect(20, 18, 297, 18), arial, Qt::black, Qt::AlignLeft);
    FLblRange = MakeLabel(this, QRect(22, 48, 233, 18), arial, QColor(0xC0, 0xC0, 0xC0), Qt::AlignRight);
    FLblNumber = MakeLabel(this, QRect(16, 72, 193, 25), PixelFont(QStringLiteral("Arial"), 21, true),
                           Qt::black, Qt::AlignRight);

    // The index in FNumPad and kDigitPos is the digit's value: 11 gives the caption 'B', the
    // shortcut Key_B and the twelfth position.
    for (int d = 0; d < 16; ++d) {
        const char ch = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
        const Qt::Key code = static_cast<Qt::Key>(d < 10 ? Qt::Key_0 + d : Qt::Key_A + d - 10);
        FNumPad[static_cast<std::size_t>(d)] = MakeKey(
            this, QString(QLatin1Char(ch)),
            {kDigitPos[d][0], kDigitPos[d][1], kKeyHeight, kKeyFace, Qt::black}, QKeyCombination(code));
    }
    FBtnDecimal = MakeKey(this, QStringLiteral("."), {158, 295, kKeyHeight, kKeyFace, Qt::black},
                          QKeyCombination(Qt::Key_Period));
    FBtnSign = MakeKey(this, QStringLiteral("+/-"), {88, 295, kKeyHeight, kKeyFace, Qt::black},
                       QKeyCombination(Qt::Key_Minus));
    // Clear has no keyboard shortcut: an empty QKeyCombination holds Qt::Key_unknown, which
    // TQvColorButton::DialogKey passes over.
    FBtnClear = MakeKey(this, QStringLiteral("CLR"), {298, 127, kKeyHeight, kClearFace, Qt::white},
                        QKeyCombination());
    FBtnBack = MakeKey(this, QStringLiteral("<<"), {298, 183, kKeyHeight, kKeyFace, kDarkText},
                       QKeyCombination(Qt::Key_Backspace));
    // Enter spans two key rows: 45 + 11 for the gap + 45 = 101, so it ends at 340 like the keys of
    // the bottom row.
    FBtnEnter = MakeKey(this, QStringLiteral("Enter"), {298, 239, 101, kEnterFace, kDarkText},
                        QKeyCombination(Qt::Key_Return));
    // Hidden until RefreshKeys finds that the precision or the range calls for them.
    for (TQvColorButton *key : {FBtnDecimal, FBtnSign})
        key->hide();

    connect(FBtnDecimal, &TQvButtonBase::OnClick, this, [this] { BtnDecimalClick(); });
    connect(FBtnSign, &TQvButtonBase::OnClick, this, [this] { BtnSignClick(); });
    connect(FBtnClear, &TQvButtonBase::OnClick, this, [this] { BtnClearClick(); });
    connect(FBtnBack, &TQvButtonBase::OnClick, this, [this] { BtnBackClick(); });
    connect(FBtnEnter, &TQvButtonBase::OnClick, this, [this] { BtnEnterClick(); });

    // Has to come last, as it connects the digit keys and refreshes the labels and buttons made
    // above.
    FormCreate();
}

TForm_CustomKeypad::~TForm_CustomKeypad() = default;

void TForm_CustomKeypad::FormCreate()
{
    for (int d = 0; d < 16; ++d)
        connect(FNumPad[static_cast<std::size_t>(d)], &TQvButtonBase::OnClick, this,
                [this, d] { BtnPadClick(d); });
    // Top right of the panel.
    move(kScreenWidth - width() - kEdgeWidth, kTop);
    // The keys come to the window before its controls.
    installEventFilter(this);
    // Set directly, since SetNumberFormat returns early when the format is unchanged and would
    // then skip the refreshes below.
    FFormat = TKeypardFormat::kfDec;
    RefreshKeys();
    RefreshRange();
    FCurrentInput.clear();
    RefreshDisplay();
}

// ---------------------------------------------------------------- properties

void TForm_CustomKeypad::SetRange(double min_value, double max_value)
{
    if (min_value == FMinValue && max_value == FMaxValue)
        return;
    FMinValue = min_value;
    FMaxValue = max_value;
    RefreshRange();
    // The sign key depends on whether the minimum is negative, so a new range can switch it on or
    // off.
    RefreshKeys();
}

void TForm_CustomKeypad::SetIncrement(double value)
{
    if (value == FIncrement)
        return;
    FIncrement = value;
    RefreshRange();
}

void TForm_CustomKeypad::SetPrecision(int value)
{
    value = std::max(value, 0);
    if (value == FPrecision)
        return;
    FPrecision = value;
    // Called from inside the change handler, this also cuts the text just typed. "12.345" with a
    // new precision of 1 keeps 2 + 1 + 1 characters, "12.3"; with 0 the point goes too and "12" is
    // left. RefreshDisplay is used instead of Changed, so the handler is not called again from
    // here.
    if (FChanging && FFormat == TKeypardFormat::kfDec) {
        const std::size_t dot = FCurrentInput.find('.');
        if (dot != std::string::npos && FCurrentInput.size() - dot - 1 > static_cast<std::size_t>(value))
            FCurrentInput.resize(value > 0 ? dot + 1 + static_cast<std::size_t>(value) : dot);
        else if (dot != std::string::npos && value == 0)
            FCurrentInput.resize(dot);
        RefreshDisplay();
    }
    RefreshKeys();
    RefreshRange();
}

void TForm_CustomKeypad::SetNumberFormat(TKeypardFormat format)
{
    if (format == FFormat)
        return;
    FFormat = format;
    RefreshKeys();
    RefreshRange();
    // Text typed in one base would read as another number in the other: "10" would turn into 16.
    // Once it is cleared, CurrentValue falls back to FCurrentValue.
    FCurrentInput.clear();
    RefreshDisplay();
}

void TForm_CustomKeypad::SetOnFormatRange(TKeypardFormatRangeEvent event)
{
    FOnFormatRange = std::move(event);
    RefreshRange();
}

std::string TForm_CustomKeypad::Title() const
{
    return FLblTitle->text().toStdString();
}

void TForm_CustomKeypad::SetTitle(const std::string &title)
{
    FLblTitle->setText(QString::fromStdString(title));
}

TQvColorButton *TForm_CustomKeypad::BtnPad(int digit) const
{
    // In kfDec the keys for 10 to 15 are returned too, though they are hidden; other digits
    // outside 0 to 15 give null.
    return digit >= 0 && digit < 16 ? FNumPad[static_cast<std::size_t>(digit)] : nullptr;
}

// ---------------------------------------------------------------- the value

std::int64_t TForm_CustomKeypad::Mantissa() const
{
    // The point is dropped and Exponent accounts for it: "-12.50" gives -1250 here and -2 there.
    // Text that is empty, does not parse to its end or overflows 64 bits counts as 0.
    std::string digits;
    for (char c : FCurrentInput)
        if (c != '.')
            digits += c;
    const int base = FFormat == TKeypardFormat::kfHex ? 16 : 10;
    std::int64_t m = 0;
    const char *end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, m, base);
    if (ec != std::errc() || ptr != end)
        return 0;
    return m;
}

int TForm_CustomKeypad::Exponent() const
{
    if (FFormat == TKeypardFormat::kfHex)
        return 0;
    const std::size_t dot = FCurrentInput.find('.');
    if (dot == std::string::npos)
        return 0;
    // Zero or negative, as the point lies inside the text: "999.55" has it at index 3 and six
    // characters, so 4 - 6 = -2. A trailing point, as in "12.", gives 0.
    return static_cast<int>(dot + 1) - static_cast<int>(FCurrentInput.size());
}

double TForm_CustomKeypad::CurrentValue() const
{
    // Nothing typed means the value the keypad was given still stands.
    if (FCurrentInput.empty())
        return FCurrentValue;
    // Divided rather than multiplied by a negative power: 99955 / 100 is
    // 999.55 exactly as the text reads.
    return static_cast<double>(Mantissa()) / std::pow(10.0, -Exponent());
}

double TForm_CustomKeypad::RoundedValue() const
{
    double value = CurrentValue();
    // With no step there is nothing to round to.
    if (FIncrement != 0 && std::isfinite(FIncrement)) {
        // Steps are counted from zero, not from the minimum. With a step of 0.5, 12.3 makes 24.6
        // steps, rounds to 25 and becomes 12.5.
        const double steps = value / FIncrement;
        // Half away from zero, so that -5.3 goes to -5 as 5.3 goes to 5.
        const double whole = steps < 0 ? -std::trunc(-steps + 0.5) : std::trunc(steps + 0.5);
        value = whole * FIncrement;
    }
    // std::clamp needs its bounds in order, so a reversed range is sorted first. Clamping after
    // the rounding lets a limit win over the step: 11 with step 3 rounds to 12, and a maximum of
    // 10 makes it 10.
    const double lo = std::min(FMinValue, FMaxValue);
    const double hi = std::max(FMinValue, FMaxValue);
    return std::clamp(value, lo, hi);
}

void TForm_CustomKeypad::SetMantissa(std::int64_t m)
{
    // Read before FCurrentInput is replaced below, as the new text keeps the number of decimals
    // typed so far.
    const std::size_t decimals = static_cast<std::size_t>(-Exponent());
    // Adding 1 before negating avoids overflow for the smallest 64-bit value, whose magnitude has
    // no signed counterpart.
    const std::uint64_t magnitude =
        m < 0 ? static_cast<std::uint64_t>(-(m + 1)) + 1 : static_cast<std::uint64_t>(m);
    // Ample for 64 bits, which take at most 20 decimal digits, so the conversion cannot run out of
    // room.
    char buf[32];
    const int base = FFormat == TKeypardFormat::kfHex ? 16 : 10;
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, magnitude, base);
    (void)ec;
    std::string s(buf, ptr);
    if (base == 16)
        std::transform(s.begin(), s.end(), s.begin(),
                       [](char c) { return c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c; });
    // Zeros are put in front until one digit stands before the point: 5 with two decimals becomes
    // "005" and then "0.05". The sign is added afterwards so that it stays ahead of these zeros.
    if (decimals > 0) {
        if (s.size() <= decimals)
            s.insert(0, decimals + 1 - s.size(), '0');
        s.insert(s.size() - decimals, 1, '.');
    }
    if (m < 0)
        s.insert(0, 1, '-');
    FCurrentInput = s;
    RefreshDisplay();
}

void TForm_CustomKeypad::FixValue()
{
    // Rewrites the input as the rounded and clamped value: "12.3" with step 0.5 gives 12.5, scaled
    // to 125, which SetMantissa writes as "12.5". With no input FCurrentValue is used and cut to a
    // whole number. The change handler is not called.
    const double scaled = RoundedValue() / std::pow(10.0, Exponent());
    // Cut to the typed decimals; a value that only misses a whole number by
    // the error of the division (999.55 / 0.01) is that number.
    const double nearest = std::round(scaled);
    double whole =
        std::fabs(scaled - nearest) <= 1e-9 * std::max(1.0, std::fabs(scaled)) ? nearest : std::trunc(scaled);
    // Slightly below the largest 64-bit integer, because converting a double outside the integer's
    // range is undefined.
    constexpr double kLimit = 9.2e18;
    whole = std::clamp(whole, -kLimit, kLimit);
    SetMantissa(static_cast<std::int64_t>(whole));
}

bool TForm_CustomKeypad::Signed() const
{
    return FFormat == TKeypardFormat::kfDec && FMinValue < 0;
}

int TForm_CustomKeypad::MaxDigits() const
{
    // The longer bound decides. For -50 to 250 with two decimals the counts are 4 and 5, so the
    // result is 5, of which BtnPadClick allows 5 - 2 = 3 before the point.
    return std::max(DigitCount(FMinValue, FFormat, FPrecision), DigitCount(FMaxValue, FFormat, FPrecision));
}

// ---------------------------------------------------------------- refreshes

std::string TForm_CustomKeypad::NumberText(double x) const
{
    // Written the same in every locale: no separators, "." for the point.
    if (FFormat == TKeypardFormat::kfHex) {
        const double limit = static_cast<double>(std::numeric_limits<qlonglong>::max());
        const auto v = static_cast<qlonglong>(std::clamp(std::trunc(x), -limit, limit));
        // Padded to the width of the longer bound, so in a range of 0 to 255 the value 10 reads
        // "0A". A minus sign goes in front of the padding.
        const QString digits =
            QString::number(v < 0 ? -v : v, 16).toUpper().rightJustified(MaxDigits(), QLatin1Char('0'));
        return ((v < 0 ? QStringLiteral("-") : QString()) + digits).toStdString();
    }
    return QString::number(x, 'f', FPrecision).toStdString();
}

void TForm_CustomKeypad::RefreshRange()
{
    // With two decimals this reads, for example, "0.00 to 10.00 (Step 0.50)".
    std::string text =
        NumberText(FMinValue) + " to " + NumberText(FMaxValue) + " (Step " + NumberText(FIncrement) + ")";
    if (FOnFormatRange) {
        // The handler starts from the label's present font, so a font set by an earlier call is
        // still there at the next refresh. The label gets the text and font as they stand after
        // the call.
        QFont font = FLblRange->font();
        FOnFormatRange(*this, text, *FLblRange, font);
        FLblRange->setFont(font);
    }
    FLblRange->setText(QString::fromStdString(text));
}

void TForm_CustomKeypad::RefreshKeys()
{
    const bool hex = FFormat == TKeypardFormat::kfHex;
    for (int d = 10; d < 16; ++d)
        FNumPad[static_cast<std::size_t>(d)]->setVisible(hex);
    // The decimal and sign keys share their places with E and F: in kfHex
    // they make way for them.
    auto refresh = [hex](TQvColorButton *key, bool on) {
        if (hex) {
            key->hide();
            key->setEnabled(false);
        } else if (on) {
            key->show();
            key->setEnabled(true);
        } else {
            key->setEnabled(false); // stays visible once shown
        }
    };
    // Disabling matters for the keyboard as well: FormKeyPress clicks a key only if it is visible
    // and enabled.
    refresh(FBtnDecimal, !hex && FPrecision > 0);
    refresh(FBtnSign, Signed());
}

void TForm_CustomKeypad::RefreshDisplay()
{
    // The blanks and the "0x" exist in the label only; FCurrentInput stays plain so that Mantissa
    // can parse it. "1F40A" is shown as "0x1 F40A", and "1234567.891" as "1 234 567.891", without
    // groups after the point.
    std::string shown;
    if (!FCurrentInput.empty()) {
        if (FFormat == TKeypardFormat::kfHex) {
            shown = "0x" + Grouped(FCurrentInput, 4);
        } else {
            const std::size_t dot = FCurrentInput.find('.');
            shown = Grouped(FCurrentInput.substr(0, dot), 3);
            if (dot != std::string::npos)
                shown += FCurrentInput.substr(dot);
        }
    }
    FLblNumber->setText(QString::fromStdString(shown));
    // With nothing typed the pad cannot be accepted, by mouse or by keyboard.
    FBtnEnter->setEnabled(!FCurrentInput.empty());
}

void TForm_CustomKeypad::Changed()
{
    RefreshDisplay();
    if (!FOnChange)
        return;
    // While this is set, SetPrecision shortens the typed text if the handler lowers the precision.
    FChanging = true;
    // Reset however the handler ends.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{FChanging};
    FOnChange(*this);
}

// ---------------------------------------------------------------- keys

void TForm_CustomKeypad::BtnPadClick(int digit)
{
    const bool hex = FFormat == TKeypardFormat::kfHex;
    if (digit < 0 || digit >= (hex ? 16 : 10))
        return;
    const std::size_t length = FCurrentInput.size();
    const int maxDigits = MaxDigits();
    if (hex) {
        if (static_cast<int>(length) >= maxDigits)
            return;
    } else {
        // Only the length is limited here, not the value. With two decimals and MaxDigits of 5,
        // "123" takes no fourth integer digit, and "12.34" is full at 2 + 1 + 2 = 5 characters. A
        // refused digit returns without calling the change handler.
        const std::size_t dot = FCurrentInput.find('.');
        if (dot == std::string::npos) {
            if (static_cast<int>(length) >= maxDigits - FPrecision)
                return;
        } else if (static_cast<int>(length) >= static_cast<int>(dot + 1) + FPrecision) {
            return;
        }
    }
    // A lone zero is replaced, so that "0" followed by 5 reads "5" and not "05"; "0." is left as
    // it is.
    if (FCurrentInput == "0")
        FCurrentInput.clear();
    FCurrentInput += static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
    Changed();
}

void TForm_CustomKeypad::BtnDecimalClick()
{
    if (FFormat == TKeypardFormat::kfDec && FPrecision > 0 && FCurrentInput.find('.') == std::string::npos) {
        // A point typed first becomes "0.", which keeps a digit ahead of it.
        if (FCurrentInput.empty())
            FCurrentInput = "0";
        FCurrentInput += '.';
    }
    Changed();
}

void TForm_CustomKeypad::BtnSignClick()
{
    if (FFormat == TKeypardFormat::kfDec) {
        // Removing the sign is allowed even if the range has since stopped being negative; adding
        // one needs a typed digit and a negative minimum.
        if (FCurrentInput.find('-') != std::string::npos)
            FCurrentInput.erase(std::remove(FCurrentInput.begin(), FCurrentInput.end(), '-'),
                                FCurrentInput.end());
        else if (!FCurrentInput.empty() && Signed())
            FCurrentInput.insert(0, 1, '-');
    }
    Changed();
}

void TForm_CustomKeypad::BtnBackClick()
{
    if (!FCurrentInput.empty())
        FCurrentInput.pop_back();
    // Deleting the 5 of "-5" would leave a sign without digits, so the input is emptied instead.
    if (FCurrentInput == "-")
        FCurrentInput.clear();
    Changed();
}

void TForm_CustomKeypad::BtnClearClick()
{
    FCurrentInput.clear();
    Changed();
}

void TForm_CustomKeypad::BtnEnterClick()
{
    done(kModalOk);
}

void TForm_CustomKeypad::BtnCloseClick()
{
    done(kModalCancel);
}

void TForm_CustomKeypad::reject()
{
    // QDialog's own version would end with QDialog::Rejected; callers of this dialog are given
    // kModalCancel.
    done(kModalCancel);
}

bool TForm_CustomKeypad::FormKeyPress(int key, const QString &text)
{
    if (key == Qt::Key_Escape) {
        done(kModalCancel);
        return true;
    }
    TQvColorButton *chosen = nullptr;
    if (key == Qt::Key_Backspace)
        chosen = FBtnBack;
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        chosen = FBtnEnter;
    else if (text.size() == 1) {
        // Matched by the character typed, so the main row and the number pad both work and
        // lower-case letters count. A character outside Latin-1 becomes 0 and matches nothing. 'C'
        // picks index 2 + 10 = 12.
        const char c = text[0].toUpper().toLatin1();
        if (c == '-')
            chosen = FBtnSign;
        else if (c == '.')
            chosen = FBtnDecimal;
        else if (IsHexDigit(c))
            chosen = FNumPad[static_cast<std::size_t>(c <= '9' ? c - '0' : c - 'A' + 10)];
    }
    if (chosen == nullptr)
        return false;
    // A key that is hidden or disabled is still reported as handled: typing "A" in kfDec does
    // nothing and goes no further.
    if (chosen->CanFocus())
        chosen->Click();
    return true;
}

bool TForm_CustomKeypad::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Shift is let through, as it may be needed to type a character; combinations with Ctrl,
        // Alt or Meta are left to the normal handling. Returning true keeps the press from the
        // buttons' own key filter, which could click a second time.
        const Qt::KeyboardModifiers shift = ShiftState(key->modifiers());
        if ((shift & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0 &&
            FormKeyPress(key->key(), key->text())) {
            key->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_CustomKeypad::showEvent(QShowEvent *event)
{
    // The keys put their dialog-key filter on the window as they are shown;
    // installed again, ours comes first: the form sees the keys before its
    // controls.
    installEventFilter(this);
    QDialog::showEvent(event);
}

// ---------------------------------------------------------------- dragging

bool TForm_CustomKeypad::HitTestCaption(const QPoint &pos) const
{
    // The strip for dragging reaches down to the close button's bottom edge and ends at its left:
    // y up to 39 and x up to 337.
    const QRect close = FBtnClose->geometry();
    return rect().contains(pos) && pos.y() <= close.bottom() && pos.x() < close.left();
}

void TForm_CustomKeypad::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && HitTestCaption(event->position().toPoint())) {
        event->accept();
        // The window system is asked to do the move first. If it cannot, the mouse handlers below
        // move the window themselves.
        if (windowHandle() != nullptr && windowHandle()->startSystemMove())
            return;
        FDragging = true;
        // Keeps the grabbed point under the cursor: a window at (100, 50) pressed at (120, 60)
        // stores (20, 10), and a cursor at (150, 90) then puts it at (130, 80).
        FDragOffset = event->globalPosition().toPoint() - pos();
        return;
    }
    QDialog::mousePressEvent(event);
}

void TForm_CustomKeypad::mouseMoveEvent(QMouseEvent *event)
{
    if (FDragging) {
        move(event->globalPosition().toPoint() - FDragOffset);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void TForm_CustomKeypad::mouseReleaseEvent(QMouseEvent *event)
{
    if (FDragging && event->button() == Qt::LeftButton) {
        FDragging = false;
        event->accept();
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------- the editor

bool EditRealWithKeypad(QWidget *owner, TRealParameter &param, double &value,
                        TKeypardFormatRangeEvent on_format_range, TKeypadNotifyEvent on_change)
{
    if (!BeginPopupEdit(owner))
        return false;
    // The inner block destroys the keypad before EndPopupEdit gives the owner back.
    int result = kModalCancel;
    {
        auto keypad = std::make_unique<TForm_CustomKeypad>(owner);
        keypad->SetTitle(PopupTitle(param.Title()));
        keypad->SetMinValue(param.MinValue());
        keypad->SetMaxValue(param.MaxValue());
        keypad->SetDefaultValue(param.DefaultValue());
        keypad->SetIncrement(param.StepValue());
        keypad->SetPrecision(param.Precision());
        keypad->SetCurrentValue(value);
        // Installed after the range, step and precision, so that its first call already sees all
        // of them.
        keypad->SetOnFormatRange(std::move(on_format_range));
        keypad->SetOnChange(std::move(on_change));
        keypad->SetTagObject(&param);
        result = keypad->exec();
        // Taken whatever the result, as typed and without step or range applied, so a caller has
        // to go by the return value. If the pop-up could not begin, value is left alone.
        value = keypad->CurrentValue();
    }
    EndPopupEdit(owner);
    return result == kModalOk;
}

} // namespace framework::ui
