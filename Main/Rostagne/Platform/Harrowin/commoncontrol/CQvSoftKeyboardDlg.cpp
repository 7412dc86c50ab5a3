/*
 * Runs a modal on-screen keyboard that edits a text in a caller's buffer. QvCcRunKeyboard hands
 * the text to SetText before DoModal, because OnInitDialog fills the box from it, and copies the
 * result back only after OK. A click on a character key sends a synthetic key press to the box:
 * focus moves to the box, the caret goes back to InsertPos, the key is delivered, and focus
 * returns to the button. The box's Typing flag spans that whole exchange so that its focus
 * handlers keep the insertion point. Shift and Caps state live in the dialog and decide both the
 * labels and the characters sent.
 */
#include "CQvSoftKeyboardDlg.h"

#include "AmIf.h"
#include "CQvCtCtrlBase.h"

#include "port/ui/message_pump.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cstring>

namespace
{

constexpr QSize kKeySize(35, 35);
constexpr QSize kWideKeySize(70, 35);
constexpr QSize kSpaceSize(385, 35);
constexpr QSize kShiftSize(80, 36); // 40 x 18 dialog units
constexpr QSize kDialogSize(900, 270);
constexpr QRect kBoxRect(20, 28, 870, 24); // 435 x 12 dialog units
// Two pixels to the dialog unit of "Arial" 10.
constexpr int kUnit = 2;
constexpr const char *kUsLayout = "00000409";

// Keyed by control id. KeyIds lists the same ids, and the dialog looks them up with at(), which
// throws for a missing one, so the two must change together.
std::map<unsigned, SoftKeyboardKey> BuildKeyMap()
{
    std::map<unsigned, SoftKeyboardKey> map;
    auto add = [&map](unsigned id, char normal, char shifted) {
        map[id] = {normal, shifted, QString(QChar(normal)), QString(QChar(shifted))};
    };
    // Letters are stored in lower case for both states. Their case is worked out from Shift and
    // Caps when a label is drawn or a key is sent.
    auto letters = [&](unsigned first, const char *text) {
        for (const char *c = text; *c != '\0'; ++c)
            add(first++, *c, *c);
    };
    add(4048, '`', '~');
    const char *digits = "1234567890";
    const char *shiftedDigits = "!@#$%^&*()";
    // Ids 4053 to 4062 follow the order of the digit row, so "1" is 4053 and "0" is 4062.
    for (unsigned i = 0; i < 10; ++i)
        add(4053 + i, digits[i], shiftedDigits[i]);
    // Replaces the single ampersand that add stored for the "7" key. Shown turns the pair back
    // into one.
    map[4059].ShiftedLabel = QStringLiteral("&&");
    add(4063, '-', '_');
    add(4064, '=', '+');
    // The backspace character is a marker: OnCharKey sends it as Key_Backspace instead of as text.
    map[4065] = {'\b', '\b', QStringLiteral("BKSP"), QStringLiteral("BKSP")};
    letters(4066, "qwertyuiop");
    add(4076, '[', '{');
    add(4077, ']', '}');
    add(4078, '\\', '|');
    letters(4079, "asdfg");
    // The row continues at 4085 because 4084 is the control id of the text box.
    letters(4085, "hjkl");
    add(4089, ';', ':');
    add(4090, '\'', '"');
    letters(4091, "zxcvbnm");
    add(4098, ',', '<');
    add(4099, '.', '>');
    add(4100, '/', '?');
    map[4101] = {' ', ' ', QStringLiteral("Space"), QStringLiteral("Space")};
    return map;
}

bool IsLowerLetter(char c)
{
    return c >= 'a' && c <= 'z';
}

// What a button shows for a label: "&&" stands for one ampersand.
QString Shown(QString label)
{
    return label.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// Size in UTF-8, the unit of the box's limit and of the caller's buffer.
int Bytes(const QString &text)
{
    return static_cast<int>(text.toUtf8().size());
}

} // namespace

// --- CQvInputPosStringEditBox --------------------------------------------------

CQvInputPosStringEditBox::CQvInputPosStringEditBox(QWidget *parent) : CQvStringEditBox(1, parent)
{
    QvCtSetControlId(this, kControlId);
    setObjectName(QString::number(kControlId));
    setFrame(false); // default painting only, no editing frame
}

// With a selection its end counts as the insertion point, not the side on which the caret happens
// to stand.
void CQvInputPosStringEditBox::RecordSelectionEnd()
{
    const int end = hasSelectedText() ? selectionEnd() : cursorPosition();
    if (end >= 0)
        InsertPos = end;
}

// A negative InsertPos means none was recorded yet and becomes the end of the text. The upper
// bound covers a text that has grown shorter since.
void CQvInputPosStringEditBox::PlaceCaret()
{
    if (InsertPos < 0)
        InsertPos = static_cast<int32_t>(text().size());
    InsertPos = std::min<int32_t>(InsertPos, static_cast<int32_t>(text().size()));
    setCursorPosition(InsertPos);
}

// Tells whether a printable key would push the text over the limit in bytes. The selection is
// subtracted because typing replaces it. With limit 5 and "abcd" in the box, "e" makes 5 and
// passes, while "é" makes 4 + 2 = 6 and is refused. Keys without printable text, such as
// Backspace, are let through.
bool CQvInputPosStringEditBox::Refuses(const QKeyEvent &key) const
{
    if (m_limit <= 0 || key.text().isEmpty() || !key.text().at(0).isPrint())
        return false;
    return Bytes(text()) - Bytes(selectedText()) + Bytes(key.text()) > m_limit;
}

void CQvInputPosStringEditBox::ForwardKey(int key, const QString &typed)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
    // sendEvent delivers at once, so the event may live on the stack and the position recorded
    // next is the one after the key. The press passes through event(), where the limit applies to
    // it as well.
    QApplication::sendEvent(this, &press);
    RecordSelectionEnd();
    update();
}

bool CQvInputPosStringEditBox::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(e);
        RecordSelectionEnd();
        update();
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            e->ignore(); // to the dialog: Esc cancels, Tab moves the focus
            return false;
        }
        // Returning true swallows the key, so the text stays as it is and the dialog doesn't see
        // it.
        if (Refuses(*key))
            return true;
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
            // The caret moves one character; none past either end.
            deselect();
            setCursorPosition(std::clamp(cursorPosition() + (key->key() == Qt::Key_Left ? -1 : 1), 0,
                                         static_cast<int>(text().size())));
            RecordSelectionEnd();
            return true;
        }
        const bool handled = CQvStringEditBox::event(e);
        RecordSelectionEnd();
        return handled;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        // The base class goes first because the click is what moves the caret.
        const bool handled = CQvStringEditBox::event(e);
        RecordSelectionEnd();
        update();
        return handled;
    }
    default:
        return CQvStringEditBox::event(e);
    }
}

void CQvInputPosStringEditBox::focusInEvent(QFocusEvent *e)
{
    CQvStringEditBox::focusInEvent(e);
    // Runs after the base class so that the recorded position has the last word over any caret or
    // selection change made on gaining focus.
    if (Typing)
        PlaceCaret();
}

void CQvInputPosStringEditBox::focusOutEvent(QFocusEvent *e)
{
    // The position must be read before the base class handles the loss of focus and is put back
    // afterwards.
    if (Typing)
        RecordSelectionEnd();
    CQvStringEditBox::focusOutEvent(e);
    if (Typing)
        PlaceCaret();
}

// Navigate mode selects the whole text. The parent hears of each change by a posted message
// carrying the old and the new mode.
void CQvInputPosStringEditBox::OnInputModeChanged(int32_t oldMode, int32_t newMode)
{
    if (newMode == QVCT_MODE_NAVIGATE)
        selectAll();
    update();
    QvCtPostToParent(this, QVCT_WM_INPUTMODE_CHANGED, static_cast<WPARAM>(oldMode), newMode);
}

void CQvInputPosStringEditBox::paintEvent(QPaintEvent *e)
{
    // Calls QLineEdit directly and so passes over any painting of CQvStringEditBox.
    QLineEdit::paintEvent(e);
    DrawInsertMark();
}

// Draws a mark 4 pixels wide and 2 high at the bottom of the box, below the insertion point. An
// empty or disabled box gets none.
void CQvInputPosStringEditBox::DrawInsertMark()
{
    if (!isEnabled() || text().isEmpty())
        return;
    const int i = hasSelectedText() ? selectionEnd() : cursorPosition();
    if (i < 0)
        return;
    const QRect client = rect();
    const QFontMetrics metrics(font());
    int left = cursorRect().center().x();
    // At the end of the text the mark stands 4 pixels past it: a text 100 wide puts it at 104. It
    // is left out when the text comes within 8 pixels of the box width.
    if (i >= text().size()) {
        const int width = metrics.horizontalAdvance(text().left(i));
        if (width + 8 >= client.width())
            return;
        left = width + 4;
    }
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    painter.drawLine(left, client.bottom() - 1, left + 3, client.bottom() - 1);
    painter.drawLine(left, client.bottom() - 2, left + 3, client.bottom() - 2);
}

// --- CQvSoftKeyboardDlg ------------------------------------------------------

const std::map<unsigned, SoftKeyboardKey> &CQvSoftKeyboardDlg::KeyMap()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::map<unsigned, SoftKeyboardKey> map = BuildKeyMap();
    return map;
}

// One id plus the 49 from 4053 to 4101, less the text box's own, makes 49 and fills the array
// exactly. An index here is also the index into m_keys.
const std::array<int, CQvSoftKeyboardDlg::kKeyCount> &CQvSoftKeyboardDlg::KeyIds()
{
    static const std::array<int, kKeyCount> ids = [] {
        std::array<int, kKeyCount> out{};
        std::size_t n = 0;
        out[n++] = 4048;
        for (int id = 4053; id <= 4101; ++id)
            if (id != CQvInputPosStringEditBox::kControlId)
                out[n++] = id;
        return out;
    }();
    return ids;
}

// Takes the position in dialog units and leaves the size to OnInitDialog. The dialog owns the
// button.
CQvPanelButton *CQvSoftKeyboardDlg::MakeButton(int id, const QString &label, int x, int y)
{
    auto *button = new CQvPanelButton(0, this);
    button->setText(label);
    button->setObjectName(QString::number(id));
    QvCtSetControlId(button, id);
    button->move(x * kUnit, y * kUnit);
    return button;
}

CQvSoftKeyboardDlg::CQvSoftKeyboardDlg(QWidget *parent) : CQvDialog(kTemplateId, parent)
{
    const QColor face = QApplication::palette().color(QPalette::Button);
    BackColor1 = BackColor2 = static_cast<uint32_t>(face.red() | (face.green() << 8) | (face.blue() << 16));
    setObjectName(QStringLiteral("Keyboard"));
    setFont(QFont(QStringLiteral("Arial"), 10));
    SetFrameStyle(QVGD_TITLE | QVGD_BORDER);

    m_box = new CQvInputPosStringEditBox(this);
    m_box->setGeometry(kBoxRect);

    auto checkBox = [this](int id, const QString &label, int x, int y) {
        auto *box = new CQvPanelCheckBox(0, this);
        box->setText(label);
        box->setObjectName(QString::number(id));
        QvCtSetControlId(box, id);
        box->move(x * kUnit, y * kUnit);
        box->resize(kShiftSize);
        return box;
    };
    m_rightShift = checkBox(kRightShift, QStringLiteral("Shift"), 405, 90);
    m_leftShift = checkBox(kLeftShift, QStringLiteral("Shift"), 10, 90);
    m_caps = checkBox(kCaps, QStringLiteral("Caps"), 10, 70);
    m_buttonOk = MakeButton(kOk, QStringLiteral("OK"), 355, 110);
    m_buttonLeft = MakeButton(kLeft, QStringLiteral("<"), 250, 110);
    m_buttonRight = MakeButton(kRight, QStringLiteral(">"), 300, 110);
    m_buttonCancel = MakeButton(kCancel, QStringLiteral("Cancel"), 405, 110);

    // Template positions of the character keys, row by row.
    auto position = [](int id) -> QPoint {
        // Each test only checks the upper end of a row, so the tests must stay in ascending order.
        if (id == 4048)
            return {10, 30};
        if (id <= 4064)
            return {10 + 30 * (id - 4052), 30};
        if (id == 4065)
            return {405, 30};
        if (id <= 4078)
            return {55 + 30 * (id - 4066), 50};
        // The extra 1 closes the gap left by 4084: 4083 lands at 190 and 4085 at 70 + 30 * 5 =
        // 220.
        if (id <= 4090)
            return {70 + 30 * (id - 4079 - (id > 4084 ? 1 : 0)), 70};
        if (id <= 4100)
            return {85 + 30 * (id - 4091), 90};
        return {10, 110};
    };
    const auto &ids = KeyIds();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const QPoint at = position(ids[i]);
        m_keys[i] =
            MakeButton(ids[i], Shown(KeyMap().at(static_cast<unsigned>(ids[i])).NormalLabel), at.x(), at.y());
        // A copy for the lambda, which runs long after the loop variable is gone.
        const int id = ids[i];
        connect(m_keys[i], &QPushButton::clicked, this, [this, id] { OnCharKey(id); });
    }
    connect(m_rightShift, &QPushButton::clicked, this, [this] { OnShiftKey(); });
    connect(m_leftShift, &QPushButton::clicked, this, [this] { OnShiftKey(); });
    connect(m_caps, &QPushButton::clicked, this, [this] { OnCapsKey(); });
    connect(m_buttonOk, &QPushButton::clicked, this, [this] { OnOkKey(); });
    connect(m_buttonLeft, &QPushButton::clicked, this, [this] { OnLeftKey(); });
    connect(m_buttonRight, &QPushButton::clicked, this, [this] { OnRightKey(); });
    connect(m_buttonCancel, &QPushButton::clicked, this, [this] { reject(); });
    resize(kDialogSize);
}

// Covers a dialog destroyed without OK or Cancel. After either of them the handles are already
// zero and nothing happens.
CQvSoftKeyboardDlg::~CQvSoftKeyboardDlg()
{
    RestoreLayout();
}

// Null for an id that is not a character key.
CQvPanelButton *CQvSoftKeyboardDlg::Key(int id) const
{
    const auto &ids = KeyIds();
    const auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? nullptr : m_keys[static_cast<std::size_t>(it - ids.begin())];
}

CQvPanelButton *CQvSoftKeyboardDlg::Button(int id) const
{
    switch (id) {
    case kOk:
        return m_buttonOk;
    case kLeft:
        return m_buttonLeft;
    case kRight:
        return m_buttonRight;
    case kCancel:
        return m_buttonCancel;
    case kCaps:
        return m_caps;
    case kLeftShift:
        return m_leftShift;
    case kRightShift:
        return m_rightShift;
    default:
        return Key(id);
    }
}

// A negative size is treated as 0, which sets no limit.
void CQvSoftKeyboardDlg::SetText(const char *text, int size)
{
    m_result = QString::fromUtf8(text != nullptr ? text : "");
    m_size = std::max(size, 0);
}

// With size 4, "abé" has 4 bytes and n starts at 3. That byte is the second half of "é", so n
// drops to 2 and the buffer gets "ab" and two zeros. Since n is at most size - 1, there is room
// for a terminating zero.
void CQvSoftKeyboardDlg::CopyText(const std::string &text, char *buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return;
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    // Back to the start of a character the cut would split.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(buffer, text.data(), n);
    std::memset(buffer + n, 0, static_cast<std::size_t>(size) - n);
}

void CQvSoftKeyboardDlg::GetText(char *buffer, int size) const
{
    CopyText(m_result.toStdString(), buffer, size);
}

void CQvSoftKeyboardDlg::OnInitDialog()
{
    CQvDialog::OnInitDialog();
    UseFocusList = 1;
    FocusList.clear();
    // The focus order follows the rows: Caps comes before the third row's first letter, and the
    // Shift keys stand on either side of the fourth row.
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        const int id = KeyIds()[i];
        FocusList.push_back(m_keys[i]);
        if (id == 4078)
            FocusList.push_back(m_caps);
        else if (id == 4090)
            FocusList.push_back(m_leftShift);
        else if (id == 4100)
            FocusList.push_back(m_rightShift);
    }
    for (QWidget *w : {static_cast<QWidget *>(m_buttonLeft), static_cast<QWidget *>(m_buttonRight),
                       static_cast<QWidget *>(m_buttonOk), static_cast<QWidget *>(m_buttonCancel)})
        FocusList.push_back(w);
    // The box takes focus by a click but is no stop for the Tab key.
    m_box->setFocusPolicy(Qt::ClickFocus);

    SetTitle(QStringLiteral("Keyboard"));
    m_font = font();
    m_font.setStyleStrategy(QFont::PreferAntialias);
    m_box->setFont(m_font);

    // Centred on the main window.
    QRect main;
    if (const QWidget *owner = port::ui::WidgetOf(AmIfGetMainWindowHandle()))
        main = owner->geometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        main = screen->geometry();
    move(main.center().x() - width() / 2, main.center().y() - height() / 2);

    // Every character key gets the standard size first; backspace and space are then made wider,
    // so this loop must come before them.
    for (CQvPanelButton *key : m_keys)
        key->resize(kKeySize);
    Key(4065)->resize(kWideKeySize);
    Key(4101)->resize(kSpaceSize);
    for (QWidget *w : {static_cast<QWidget *>(m_caps), static_cast<QWidget *>(m_buttonOk),
                       static_cast<QWidget *>(m_buttonLeft), static_cast<QWidget *>(m_buttonRight),
                       static_cast<QWidget *>(m_buttonCancel)})
        w->resize(kWideKeySize);

    // The active layout has to be read before the load, or there would be nothing to return to.
    m_previousLayout = port::activeKeyboardLayout();
    m_loadedLayout = port::loadKeyboardLayout(kUsLayout);

    m_box->setText(m_result);
    m_box->InsertPos = static_cast<int32_t>(m_result.size());
    m_box->setCursorPosition(m_box->InsertPos);
    // One byte of the caller's size is kept for the terminating zero, so a size of 16 allows 15
    // bytes.
    if (m_size != 0)
        m_box->SetLimit(m_size - 1);

    UpdateKeyLabels();
    update();
}

void CQvSoftKeyboardDlg::UpdateKeyLabels()
{
    // Painting is held back so that the change of all labels shows as one repaint.
    setUpdatesEnabled(false);
    m_leftShift->SetCheck(m_shift);
    m_rightShift->SetCheck(m_shift);
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        const SoftKeyboardKey &key = KeyMap().at(static_cast<unsigned>(KeyIds()[i]));
        QString label = m_shift ? key.ShiftedLabel : key.NormalLabel;
        // Shift and Caps cancel each other: one alone gives capitals, both together lower case.
        // "Space" and "BKSP" begin with a capital and are not touched.
        if (m_shift != m_capsOn && !label.isEmpty() && label.at(0) >= QChar('a') && label.at(0) <= QChar('z'))
            label[0] = label.at(0).toUpper();
        m_keys[i]->setText(Shown(label));
    }
    setUpdatesEnabled(true);
    update();
}

void CQvSoftKeyboardDlg::OnCharKey(int id)
{
    const auto it = KeyMap().find(static_cast<unsigned>(id));
    if (it == KeyMap().end())
        return;
    QWidget *pressed = Key(id);
    // Must be set before the focus moves, because the focus handlers of the box check it.
    m_box->Typing = true;
    m_box->setFocus();
    m_box->PlaceCaret();
    char c = m_shift ? it->second.Shifted : it->second.Normal;
    // The same rule as in UpdateKeyLabels, so the key sends what its label shows.
    if (m_shift != m_capsOn && IsLowerLetter(c))
        c = static_cast<char>(c - 'a' + 'A');
    if (c == '\b')
        m_box->ForwardKey(Qt::Key_Backspace);
    else
        m_box->ForwardKey(c == ' ' ? Qt::Key_Space : Qt::Key_unknown, QString(QChar(c)));
    // Focus goes back while Typing is still set, so that losing it records and restores the
    // insertion point.
    if (pressed != nullptr)
        pressed->setFocus();
    m_box->Typing = false;
    // Shift holds for one character key only, Caps until it is clicked again.
    if (m_shift)
        OnShiftKey();
    m_box->update();
}

// Either Shift key flips the one shared flag, and UpdateKeyLabels then sets both check marks from
// it.
void CQvSoftKeyboardDlg::OnShiftKey()
{
    m_shift = !m_shift;
    UpdateKeyLabels();
}

void CQvSoftKeyboardDlg::OnCapsKey()
{
    // Unlike Shift, the state is read from the check box itself, which the click has already
    // changed.
    m_capsOn = m_caps->GetCheck() != 0;
    UpdateKeyLabels();
}

// The same focus round trip as in OnCharKey, but with no text, and Shift stays as it is.
void CQvSoftKeyboardDlg::OnArrowKey(int key, QWidget *button)
{
    m_box->Typing = true;
    m_box->setFocus();
    m_box->PlaceCaret();
    m_box->ForwardKey(key);
    button->setFocus();
    m_box->Typing = false;
}

void CQvSoftKeyboardDlg::RestoreLayout()
{
    if (m_loadedLayout != 0 && m_previousLayout != 0) {
        // The previous layout becomes active before the loaded one is removed. Clearing both
        // handles below makes further calls do nothing.
        port::activateKeyboardLayout(m_previousLayout);
        port::unloadKeyboardLayout(m_loadedLayout);
    }
    m_loadedLayout = 0;
    m_previousLayout = 0;
}

void CQvSoftKeyboardDlg::OnOkKey()
{
    RestoreLayout();
    // Taken over only on OK, before the dialog ends, for GetText to copy out.
    m_result = m_box->text();
    done(QDialog::Accepted);
}

void CQvSoftKeyboardDlg::reject()
{
    RestoreLayout();
    done(QDialog::Rejected);
}

int32_t QvCcRunKeyboard(HWND owner, char *text, int size)
{
    if (QApplication::instance() == nullptr)
        return 0;
    CQvSoftKeyboardDlg keyboard(port::ui::WidgetOf(owner));
    keyboard.SetText(text, size);
    // On Cancel the caller's buffer is left as it was.
    if (keyboard.DoModal() != QDialog::Accepted)
        return 0;
    keyboard.GetText(text, size);
    return 1;
}
