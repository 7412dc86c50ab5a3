/*
 * Turns key presses into a typed number and the typed number into the request's value. Clicks
 * arrive through WindowProc and keyboard presses through HandleKeypadKey, and both lead to the
 * same editing methods. These edit one string, m_typed, and pass the result to SetTypedText, which
 * has the window group and show it and then refreshes the enabled keys. ApplyTypedValue stores the
 * text as llValue; EnterInScale first rescales it for a unit key and then takes the same route.
 * OnInitDialog has to run before typing, since it fits the keys and the scale to the number base.
 */
#include "CQvCcKeypadDlg.h"

#include "CQvCtCtrlBase.h"
#include "QvCcValueRules.h"

#include "port/message.h"
#include "port/ui/message_pump.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>
#include <limits>

namespace
{

constexpr uint32_t kTemplateId = 137;
constexpr int kKeyWidth = 65;
constexpr int kKeyHeight = 45;
// Counts digits only: sign, prefix, point and group blanks are left out.
constexpr int kMaxDigits = 13;
constexpr int kColumns[] = {0, 69, 138, 207, 276};
constexpr int kRows[] = {0, 56, 112, 168};

// One key's place: column and row are indexes into kColumns and kRows, not pixels. Keys with an
// empty caption get their text in OnInitDialog, or are hidden there.
struct KeyPlace {
    int id;
    int column;
    int row;
    const char *caption;
};

// Each id from 1001 to 1019 must stand here exactly once: the constructor fills m_keys from this
// table, and later code uses Key(id) without a null test.
constexpr KeyPlace kLayout[] = {
    {1008, 0, 0, "7"}, {1009, 1, 0, "8"},   {1010, 2, 0, "9"}, {1016, 3, 0, ""}, {1019, 4, 0, "CLR"},
    {1005, 0, 1, "4"}, {1006, 1, 1, "5"},   {1007, 2, 1, "6"}, {1015, 3, 1, ""}, {1018, 4, 1, "<<"},
    {1002, 0, 2, "1"}, {1003, 1, 2, "2"},   {1004, 2, 2, "3"}, {1014, 3, 2, ""}, {1017, 4, 2, "Enter"},
    {1001, 0, 3, "0"}, {1011, 1, 3, "+/-"}, {1012, 2, 3, "."}, {1013, 3, 3, ""},
};

// Red goes into the lowest byte: (126, 126, 152) gives 0x00987E7E.
constexpr uint32_t Colorref(int r, int g, int b)
{
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

// A floating-point result as a 64-bit value: truncated, and held at the
// nearest end where it lies beyond 64 bits (the conversion itself would be
// undefined there).
int64_t SaturatedValue(long double v)
{
    constexpr long double kTop = 9223372036854775808.0L; // 2^63
    // NaN compares false with both ends, so it needs a test of its own before the conversion.
    if (std::isnan(v))
        return 0;
    // The two ends differ: 2^63 itself no longer fits and becomes 2^63 - 1, while -2^63 still fits
    // and is converted as it is.
    if (v >= kTop)
        return std::numeric_limits<int64_t>::max();
    if (v < -kTop)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// The exponent may be negative, which EnterInScale needs to scale down: base 10 with -2 gives
// 0.01.
long double PowerOf(int base, int exponent)
{
    return std::pow(static_cast<long double>(base), static_cast<long double>(exponent));
}

} // namespace

// --------------------------------------------------------------------- key

CQvCcKeypadButton::CQvCcKeypadButton(int controlId, CQvCcKeypadDlg *page)
    : QPushButton(page), m_id(controlId), m_page(page)
{
    setObjectName(QString::number(controlId));
    // A click on a key must not take the keyboard focus away from the window's close button.
    setFocusPolicy(Qt::NoFocus);
    // The message is sent, not posted, so the page has finished handling the key before the click
    // returns.
    connect(this, &QPushButton::clicked, this,
            [this] { port::SendMessage(port::ui::WindowOf(m_page), port::WM_COMMAND, m_id, 0); });
}

void CQvCcKeypadButton::SetColors(uint32_t face, uint32_t text, std::optional<uint32_t> outerLight,
                                  std::optional<uint32_t> outerDark, std::optional<uint32_t> innerLight,
                                  std::optional<uint32_t> innerDark)
{
    m_colors.face = face;
    m_colors.text = text;
    if (outerLight)
        m_colors.outerLight = *outerLight;
    if (outerDark)
        m_colors.outerDark = *outerDark;
    if (innerLight)
        m_colors.innerLight = *innerLight;
    if (innerDark)
        m_colors.innerDark = *innerDark;
    update();
}

void CQvCcKeypadButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool pressed = isDown();
    QRect r = rect();
    p.fillRect(r, QvCtColor(m_colors.face));
    // The bottom and right lines are drawn last and so own the two corners they share with the top
    // and left lines.
    auto frame = [&p](QRect box, QColor topLeft, QColor bottomRight) {
        p.setPen(topLeft);
        p.drawLine(box.topLeft(), box.topRight());
        p.drawLine(box.topLeft(), box.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(box.bottomLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomRight());
    };
    const QColor outerLight = QvCtColor(m_colors.outerLight), outerDark = QvCtColor(m_colors.outerDark);
    const QColor innerLight = QvCtColor(m_colors.innerLight), innerDark = QvCtColor(m_colors.innerDark);
    // While the key is down the light and dark colours change places in both frames, which makes
    // it look sunken; the caption moves 2 pixels along with it.
    frame(r, pressed ? outerDark : outerLight, pressed ? outerLight : outerDark);
    r.adjust(1, 1, -1, -1);
    frame(r, pressed ? innerDark : innerLight, pressed ? innerLight : innerDark);
    r.adjust(2, 2, -2, -2);
    if (pressed)
        r.translate(2, 2);
    QFont captionFont(font().family());
    captionFont.setPixelSize(14);
    captionFont.setBold(true);
    captionFont.setStyleStrategy(QFont::PreferAntialias);
    p.setFont(captionFont);
    p.setPen(QvCtColor(isEnabled() ? m_colors.text : m_colors.disabledText));
    p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, text());
}

void CQvCcKeypadButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The click is handled inside the base class call and may end the window, so the button could
    // be gone afterwards; the guard is tested before m_owner is read.
    QPointer<CQvCcKeypadButton> self(this);
    const bool left = event->button() == Qt::LeftButton;
    QPushButton::mouseReleaseEvent(event);
    if (self && left && m_owner != nullptr)
        port::PostMessage(m_owner->WindowHandle(), WM_QVCC_FOCUSCLOSE, 0, 0);
}

void CQvCcKeypadButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt delivers the second press of a quick pair as a double click; passing it on as a press
    // lets fast typing of "55" enter both digits.
    mousePressEvent(event);
}

// -------------------------------------------------------------------- page

CQvCcKeypadDlg::CQvCcKeypadDlg(CQvCcCursorKeypadDlg *owner) : CQvDialog(kTemplateId, owner), m_owner(owner)
{
    // Makes the page a child widget inside the window instead of a window of its own.
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("KeypadPage"));
    for (const KeyPlace &place : kLayout) {
        auto *key = new CQvCcKeypadButton(place.id, this);
        key->setText(QString::fromLatin1(place.caption));
        // Enter covers the two lowest rows of its column: 56 pixels from row to row plus a key
        // height of 45 gives 101.
        const int height = place.id == kQvCcKeyEnter ? 101 : kKeyHeight;
        key->setGeometry(kColumns[place.column], kRows[place.row], kKeyWidth, height);
        m_keys[static_cast<std::size_t>(place.id - 1001)] = key;
    }
}

CQvCcKeypadButton *CQvCcKeypadDlg::Key(int id) const
{
    if (id < 1001 || id > 1019)
        return nullptr;
    return m_keys[static_cast<std::size_t>(id - 1001)];
}

// isHidden() tells whether the key itself was hidden, not whether it is on screen, so the keys of
// a page that is not showing still count as usable.
bool CQvCcKeypadDlg::Usable(int id) const
{
    const CQvCcKeypadButton *key = Key(id);
    return key != nullptr && !key->isHidden() && key->isEnabled();
}

void CQvCcKeypadDlg::OnInitDialog()
{
    CQvDialog::OnInitDialog();
    const QVCURSORKEYPADINFO &request = Request();
    // Typing starts in the request's own scale. Enter later compares the two codes to see whether
    // a unit key has changed it.
    m_unitCode = request.dwValueType;
    for (CQvCcKeypadButton *key : m_keys)
        key->SetOwner(m_owner);
    // The exponent of the scale in which the request's value is held; it stays 0 when no table row
    // matches.
    m_e0 = 0;
    for (const QvCcScale &row : ScaleTable)
        if (row.bit == (request.dwValueType & 0x0FFF0000u))
            m_e0 = row.exponent;
    const int base = m_owner->Base();
    if (base == 2) {
        // Only "0" (1001) and "1" (1002) remain as digits in binary.
        for (int id = 1003; id <= 1010; ++id)
            Key(id)->hide();
        for (int id = kQvCcKeyUnit1; id < kQvCcKeyUnit1 + 4; ++id)
            Key(id)->hide();
    }
    const uint32_t dark = Colorref(53, 53, 69);
    const uint32_t blue = Colorref(126, 126, 152);
    if (base == 10 || base == 16) {
        Key(kQvCcKeyClear)->SetColors(Colorref(175, 110, 110), Colorref(255, 255, 255));
        Key(kQvCcKeyBack)->SetColors(Colorref(149, 149, 151), dark);
        Key(kQvCcKeyEnter)->SetColors(blue, dark);
    }
    if (base == 10) {
        for (int id = kQvCcKeyUnit1; id < kQvCcKeyUnit1 + 4; ++id)
            Key(id)->SetColors(blue, dark);
        int next = 0;
        if (request.dwScaleKeys < 0x10000000u) {
            // The table is read from its end and at most four scales are taken. The first one
            // found gets key 1013, the lowest of the column, and the next ones go upwards; keys
            // left over are hidden below.
            for (auto row = ScaleTable.rbegin(); row != ScaleTable.rend() && next < 4; ++row) {
                if ((request.dwScaleKeys & row->bit) == 0)
                    continue;
                m_unitKeys[static_cast<std::size_t>(next)] = {row->bit, row->exponent};
                Key(kQvCcKeyUnit1 + next)->setText(QString::fromLatin1(row->name));
                ++next;
            }
        }
        for (int k = next; k < 4; ++k)
            Key(kQvCcKeyUnit1 + k)->hide();
        if (request.llMinimum >= 0)
            Key(kQvCcKeySign)->hide();
        // Without decimals the point is still useful when there is a unit key: "1.5" entered in a
        // scale of exponent 3 is the whole number 1500.
        if (request.dwPrecision == 0 && next == 0)
            Key(kQvCcKeyPoint)->hide();
    } else if (base == 16) {
        // In hexadecimal the unit, point and sign keys serve as digits; from the top key down the
        // column reads A, B, C, D.
        const char *letters[] = {"D", "C", "B", "A"};
        for (int k = 0; k < 4; ++k)
            Key(kQvCcKeyUnit1 + k)->setText(QString::fromLatin1(letters[k]));
        Key(kQvCcKeyPoint)->setText(QStringLiteral("E"));
        Key(kQvCcKeySign)->setText(QStringLiteral("F"));
    }
    UpdateKeyStates();
}

// The grouped text that comes back is what is kept, so m_typed can hold blanks, and the methods
// that read it have to allow for them.
std::string CQvCcKeypadDlg::SetTypedText(const std::string &text)
{
    m_typed = m_owner->SetValueDisplay(text);
    UpdateKeyStates();
    return m_typed;
}

void CQvCcKeypadDlg::UpdateKeyStates()
{
    const bool typed = !m_typed.empty();
    Key(kQvCcKeyEnter)->setEnabled(typed);
    const int base = m_owner->Base();
    // In hexadecimal these are the digits A to D and stay enabled; in decimal they enter a number
    // and need one to be typed first.
    for (int id = kQvCcKeyUnit1; id < kQvCcKeyUnit1 + 4; ++id)
        Key(id)->setEnabled(base == 16 || (base == 10 && typed));
}

void CQvCcKeypadDlg::AppendKeyCharacter(int id)
{
    const int base = m_owner->Base();
    const QvCcSignAndPrefix split = SplitSignAndPrefix(m_typed);
    std::string digits;
    for (char c : split.rest)
        if (c != ' ' && c != '.')
            digits += c;
    // A full number ignores further keys, the point included.
    if (digits.size() >= static_cast<std::size_t>(kMaxDigits))
        return;
    std::string character;
    if (id >= 1001 && id <= 1010)
        character = std::string(1, static_cast<char>('0' + (id - 1001)));
    else if (id >= kQvCcKeyUnit1 && id < kQvCcKeyUnit1 + 4)
        character = std::string(1, static_cast<char>('D' - (id - kQvCcKeyUnit1)));
    else if (id == kQvCcKeySign)
        character = base == 16 ? "F" : "";
    else if (id == kQvCcKeyPoint && Usable(kQvCcKeyPoint)) {
        // A second point is refused. As the key must be usable, a point from the keyboard is
        // ignored too when the on-screen key is hidden.
        if (base == 10 && m_typed.find('.') == std::string::npos)
            character = ".";
        else if (base == 16)
            character = "E";
    }
    if (character.empty())
        return;
    SetTypedText(m_typed + character);
}

void CQvCcKeypadDlg::ToggleTypedSign()
{
    const int base = m_owner->Base();
    if (base == 16) {
        AppendKeyCharacter(kQvCcKeySign);
        return;
    }
    if (base != 10)
        return;
    QvCcSignAndPrefix split = SplitSignAndPrefix(m_typed);
    // An empty number or a plain "0" gets no new sign, so "-0" cannot be made here; "12" becomes
    // "-12" and the next press turns it back.
    if (!split.rest.empty() && split.rest != "0")
        split.sign = split.sign.empty() ? "-" : "";
    SetTypedText(split.sign + split.prefix + split.rest);
}

void CQvCcKeypadDlg::Clear()
{
    SetTypedText("");
}

void CQvCcKeypadDlg::Backspace()
{
    if (m_typed.find_first_not_of(' ') == std::string::npos) {
        SetTypedText(m_typed);
        return;
    }
    QvCcSignAndPrefix split = SplitSignAndPrefix(m_typed);
    if (!split.rest.empty())
        split.rest.pop_back();
    // The sign goes when nothing or only "0" is left: "-5" loses both characters at once, and
    // "-0." becomes "0".
    if (split.rest.empty() || split.rest == "0")
        split.sign.clear();
    SetTypedText(split.sign + split.prefix + split.rest);
}

void CQvCcKeypadDlg::Enter()
{
    if (!Usable(kQvCcKeyEnter))
        return;
    const QVCURSORKEYPADINFO &request = Request();
    // The codes differ once a unit key has been used; Enter then enters the new number in that
    // last scale, as if its key had been pressed again.
    if (m_unitCode == request.dwValueType) {
        ApplyTypedValue();
    } else {
        for (int k = 0; k < 4; ++k)
            if (m_unitKeys[static_cast<std::size_t>(k)].scaleBit ==
                static_cast<int64_t>(m_unitCode & 0xFFFF0000u)) {
                EnterInScale(kQvCcKeyUnit1 + k);
                break;
            }
    }
    m_owner->EndWindow();
}

// Reads m_typed as a number in the request's scale, stores it as llValue in units of the last
// decimal, and leaves m_typed empty for the next number.
void CQvCcKeypadDlg::ApplyTypedValue()
{
    if (m_typed.empty())
        return;
    QVCURSORKEYPADINFO &request = *m_owner->Request();
    const int base = m_owner->Base();
    const QvCcSignAndPrefix split = SplitSignAndPrefix(m_typed);
    const QvCcFraction parts = SplitFraction(split.rest);
    const int64_t integer = TextToValue(parts.integer, base);
    std::string fraction = parts.fraction;
    const auto precision = static_cast<std::size_t>(request.dwPrecision);
    // The fraction is brought to exactly dwPrecision digits, cut without rounding. With a
    // precision of 2, "12.5" gives "50" and 12 * 100 + 50 = 1250, while "12.567" gives 1256.
    if (fraction.size() > precision)
        fraction.resize(precision);
    else
        fraction.append(precision - fraction.size(), '0');
    const int64_t fractionValue = fraction.empty() ? 0 : TextToValue(fraction, base);
    int64_t v = SaturatedValue(PowerOf(base, static_cast<int>(request.dwPrecision)) *
                                   static_cast<long double>(integer) +
                               static_cast<long double>(fractionValue));
    if (split.sign == "-")
        v = v == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -v;
    // The value must be stored before the notification below, since the callback reports llValue.
    request.llValue = ClampToStepGrid(request, v, request.bClampToRange != 0);
    // Shows the value as accepted, which the step grid or the range may have changed from what was
    // typed.
    SetTypedText(m_owner->CurrentValueText());
    port::SendMessage(m_owner->WindowHandle(), WM_QVCC_NOTIFYVALUE, 0, 0);
    // The text just shown has enabled Enter and the unit keys again, though nothing new is typed.
    // In hexadecimal the unit keys are digits and are left alone.
    Key(kQvCcKeyEnter)->setEnabled(false);
    if (base == 10)
        for (int id = kQvCcKeyUnit1; id < kQvCcKeyUnit1 + 4; ++id)
            Key(id)->setEnabled(false);
    // Cleared directly and not through SetTypedText: the field keeps showing the accepted value,
    // and the next digit starts a new number.
    m_typed.clear();
}

void CQvCcKeypadDlg::EnterInScale(int id)
{
    const int base = m_owner->Base();
    if (base == 16) {
        AppendKeyCharacter(id);
        return;
    }
    if (base != 10 || !Usable(id))
        return;
    const QVCURSORKEYPADINFO &request = Request();
    const UnitKey &key = m_unitKeys[static_cast<std::size_t>(id - kQvCcKeyUnit1)];
    // Only the upper half, the scale, is replaced; the lower 16 bits of the unit code are kept.
    // Enter relies on this to find the key again.
    m_unitCode = static_cast<uint32_t>(key.scaleBit) | (m_unitCode & 0xFFFFu);
    const auto c = static_cast<int>(key.exponent);
    QvCcSignAndPrefix split = SplitSignAndPrefix(m_typed);
    int d = 0;
    const std::size_t point = split.rest.find('.');
    // The point is taken out and the digits after it are counted in d, so that the number can be
    // scaled as a whole: "1.5" becomes 15 with d = 1.
    if (point != std::string::npos) {
        d = static_cast<int>(split.rest.size() - point - 1);
        split.rest.erase(point, 1);
    }
    const int precision = static_cast<int>(request.dwPrecision);
    // Example: "1.5" on a key of exponent 3, with precision 3 and m_e0 = 0, gives 15 * 10^(3 + 3 -
    // 1 - 0) = 1500000, which stands for 1500.000.
    const int64_t v = SaturatedValue(static_cast<long double>(TextToValue(split.rest, 10)) *
                                     PowerOf(10, precision + c - d - m_e0));
    const bool larger = c > m_e0;
    // The number passes through the field in the request's scale first; painting is held back so
    // that this step does not flash up.
    if (larger)
        m_owner->setUpdatesEnabled(false);
    // ApplyTypedValue reads m_typed, so the scaled number goes back as text and is then clamped,
    // stored and reported like any other.
    SetTypedText(split.sign + FormatValue(v, precision, true, 0, 0, base));
    ApplyTypedValue();
    if (larger) {
        // The stored value is shown in the larger scale with its trailing zeros removed: 1500000
        // with 3 + 3 - 0 = 6 decimals is 1.500000 and appears as "1.5". Zeros are stripped only
        // behind a point, so "100" stays whole.
        std::string t = FormatValue(request.llValue, precision + c - m_e0, true, 0, 0, base);
        if (t.find('.') != std::string::npos) {
            while (!t.empty() && (t.back() == '0' || t.back() == ' '))
                t.pop_back();
            if (!t.empty() && t.back() == '.')
                t.pop_back();
        }
        SetTypedText(split.sign + t);
        Key(kQvCcKeyEnter)->setEnabled(false);
        for (int k = kQvCcKeyUnit1; k < kQvCcKeyUnit1 + 4; ++k)
            Key(k)->setEnabled(false);
        m_typed.clear();
        m_owner->setUpdatesEnabled(true);
        m_owner->update();
    }
    m_owner->UnitField()->setText(QString::fromLatin1(ScaledUnitText(m_unitCode).c_str()));
}

void CQvCcKeypadDlg::HandleKeypadKey(int key, Qt::KeyboardModifiers modifiers)
{
    const int base = m_owner->Base();
    const bool keypad = (modifiers & Qt::KeypadModifier) != 0;
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        Backspace();
        return;
    case Qt::Key_Escape:
        m_owner->EndWindow();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        Enter();
        // Enter does nothing while no number is typed, so the one-box case has to close the window
        // here.
        if (m_owner->IsOneBox && m_owner->IsOneBox())
            m_owner->EndWindow();
        return;
    }
    default:
        break;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // Binary takes only its own digits from the keyboard.
        if (base == 2 && key > Qt::Key_1)
            return;
        AppendKeyCharacter(1001 + (key - Qt::Key_0));
        return;
    }
    // In decimal, sign and point are taken from the numeric keypad only; its decimal key may
    // arrive as a comma.
    if (base == 10 && keypad) {
        if (key == Qt::Key_Minus)
            ToggleTypedSign();
        else if (key == Qt::Key_Period || key == Qt::Key_Comma)
            AppendKeyCharacter(kQvCcKeyPoint);
        return;
    }
    if (base == 16 && key >= Qt::Key_A && key <= Qt::Key_F) {
        // Indexed from A to F: the unit keys in reverse, then the point key for E and the sign key
        // for F.
        static constexpr int kLetterKeys[] = {1016, 1015, 1014, 1013, 1012, 1011};
        AppendKeyCharacter(kLetterKeys[key - Qt::Key_A]);
    }
}

void CQvCcKeypadDlg::showEvent(QShowEvent *event)
{
    CQvDialog::showEvent(event);
    SetTypedText(m_typed);
    // The window's unit text is kept while this page shows its own scale, and hideEvent puts it
    // back.
    m_savedUnit = m_owner->UnitField()->text();
    m_owner->UnitField()->setText(QString::fromLatin1(ScaledUnitText(m_unitCode).c_str()));
}

void CQvCcKeypadDlg::hideEvent(QHideEvent *event)
{
    CQvDialog::hideEvent(event);
    SetTypedText(m_typed);
    m_owner->UnitField()->setText(m_savedUnit);
}

LRESULT CQvCcKeypadDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != port::WM_COMMAND)
        return CQvDialog::WindowProc(message, wParam, lParam);
    const auto id = static_cast<int>(wParam);
    // The sign key must be tested before the range below, which includes its id;
    // AppendKeyCharacter would add nothing for it in decimal.
    if (id == kQvCcKeySign)
        ToggleTypedSign();
    else if (id >= 1001 && id <= kQvCcKeyPoint)
        AppendKeyCharacter(id);
    else if (id >= kQvCcKeyUnit1 && id < kQvCcKeyUnit1 + 4)
        EnterInScale(id);
    else if (id == kQvCcKeyEnter)
        Enter();
    else if (id == kQvCcKeyBack)
        Backspace();
    else if (id == kQvCcKeyClear)
        Clear();
    return 0;
}
