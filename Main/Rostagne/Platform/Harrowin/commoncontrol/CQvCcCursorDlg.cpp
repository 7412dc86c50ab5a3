/*
 * Lets the user change a number digit by digit with four arrow buttons or the keyboard. Button
 * presses and repeat timers call Step directly for up and down, while left and right arrive as
 * WM_COMMAND when the click completes; HandleCursorKey leads to the same methods. The value, the
 * caret and the displayed text belong to the owner window, so each step writes the owner's
 * request, has the owner redisplay it and then reads the text back to correct the caret. A
 * one-time timer on the page's window finally asks the owner to report the value.
 */
#include "CQvCcCursorDlg.h"

#include "QvCcValueRules.h"

#include "port/message.h"
#include "port/ui/message_pump.h"

#include <QMouseEvent>
#include <QPointer>

namespace
{

constexpr uint32_t kTemplateId = 4025;
constexpr UINT kFirstRepeatMs = 500;
constexpr UINT kRepeatMs = 50;
constexpr UINT kNoticeMs = 100;

struct ButtonPlace {
    int id;
    QRect rect;
    uint32_t released;
    uint32_t pressed;
};

constexpr ButtonPlace kButtons[] = {
    {kQvCcUpId, QRect(106, 33, 128, 68), 4059, 4052},
    {kQvCcDownId, QRect(106, 114, 128, 68), 4053, 4054},
    {kQvCcLeftId, QRect(13, 33, 80, 150), 4055, 4056},
    {kQvCcRightId, QRect(247, 33, 80, 150), 4057, 4058},
};

// The text without a leading "-" and a leading "0x".
std::string Digits(const std::string &text)
{
    std::size_t at = 0;
    if (text.compare(at, 1, "-") == 0)
        ++at;
    if (text.compare(at, 2, "0x") == 0)
        at += 2;
    return text.substr(at);
}

} // namespace

// ------------------------------------------------------------ cursor button

CQvCcCursorButton::CQvCcCursorButton(int controlId, CQvCcCursorDlg *page)
    : QvCcImageButton(page), m_id(controlId), m_page(page)
{
    setObjectName(QString::number(controlId));
    setFocusPolicy(Qt::NoFocus);
    m_window =
        port::ui::AttachWindow(this, [this](HWND, UINT m, WPARAM w, LPARAM) { return OnMessage(m, w); });
    // Sent for all four buttons, but the page acts on left and right alone; up and down have
    // already stepped on the press.
    connect(this, &QPushButton::clicked, this,
            [this] { port::SendMessage(port::ui::WindowOf(m_page), port::WM_COMMAND, m_id, 0); });
}

CQvCcCursorButton::~CQvCcCursorButton()
{
    if (m_window != nullptr) {
        port::KillTimer(m_window, static_cast<UINT_PTR>(m_id));
        port::DestroyWindow(m_window);
    }
}

void CQvCcCursorButton::mousePressEvent(QMouseEvent *event)
{
    // The base handler emits signals whose slots may delete this button, so the guard is tested
    // before members are touched again.
    QPointer<CQvCcCursorButton> self(this);
    QvCcImageButton::mousePressEvent(event);
    if (!self || event->button() != Qt::LeftButton || m_pressed)
        return;
    m_pressed = true;
    m_ticks = 0;
    // Steps follow at 0, 500, 550, 600 ms and so on while the button is held: this timer gives the
    // first wait, and OnMessage shortens it at the first tick.
    port::SetTimer(m_window, static_cast<UINT_PTR>(m_id), kFirstRepeatMs, nullptr);
    if (m_id == kQvCcUpId || m_id == kQvCcDownId)
        m_page->Step(m_id == kQvCcUpId);
}

void CQvCcCursorButton::mouseReleaseEvent(QMouseEvent *event)
{
    QPointer<CQvCcCursorButton> self(this);
    const bool left = event->button() == Qt::LeftButton;
    QvCcImageButton::mouseReleaseEvent(event);
    if (!self || !left)
        return;
    // Clearing the flag also makes OnMessage ignore a timer message that was already waiting when
    // the timer was stopped.
    m_pressed = false;
    m_ticks = 0;
    port::KillTimer(m_window, static_cast<UINT_PTR>(m_id));
    if (m_owner != nullptr)
        port::PostMessage(m_owner->WindowHandle(), WM_QVCC_FOCUSCLOSE, 0, 0);
}

// Qt delivers the second press of a fast pair as a double click; treating it as a press keeps
// quick tapping from losing every other step.
void CQvCcCursorButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

LRESULT CQvCcCursorButton::OnMessage(UINT message, WPARAM wParam)
{
    if (message != port::WM_TIMER || wParam != static_cast<WPARAM>(m_id) || !m_pressed)
        return 0;
    // Setting a timer with the same window and id replaces the running one, so the 500 ms wait
    // turns into the 50 ms repeat.
    if (m_ticks++ == 0)
        port::SetTimer(m_window, static_cast<UINT_PTR>(m_id), kRepeatMs, nullptr);
    if (m_id == kQvCcUpId || m_id == kQvCcDownId)
        m_page->Step(m_id == kQvCcUpId);
    return 0;
}

// ------------------------------------------------------------------- page

CQvCcCursorDlg::CQvCcCursorDlg(CQvCcCursorKeypadDlg *owner)
    : CQvDialog(kTemplateId, owner), m_owner(owner), m_up(new CQvCcCursorButton(kQvCcUpId, this)),
      m_down(new CQvCcCursorButton(kQvCcDownId, this)), m_left(new CQvCcCursorButton(kQvCcLeftId, this)),
      m_right(new CQvCcCursorButton(kQvCcRightId, this))
{
    // Turns the dialog into a plain child widget, so that it lies inside the owner instead of
    // opening as a window.
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("CursorPage"));
    for (const ButtonPlace &place : kButtons) {
        CQvCcCursorButton *button = Button(place.id);
        button->SetOwner(owner);
        button->LoadImages(place.released, place.pressed);
        button->setGeometry(place.rect);
    }
}

CQvCcCursorButton *CQvCcCursorDlg::Button(int controlId) const
{
    switch (controlId) {
    case kQvCcUpId:
        return m_up;
    case kQvCcDownId:
        return m_down;
    case kQvCcLeftId:
        return m_left;
    case kQvCcRightId:
        return m_right;
    default:
        return nullptr;
    }
}

void CQvCcCursorDlg::OnInitDialog()
{
    CQvDialog::OnInitDialog();
}

void CQvCcCursorDlg::RefreshValue()
{
    if (m_owner->Request() != nullptr)
        m_owner->SetValueDisplay(m_owner->CurrentValueText());
}

void CQvCcCursorDlg::showEvent(QShowEvent *event)
{
    CQvDialog::showEvent(event);
    RefreshValue();
}

void CQvCcCursorDlg::hideEvent(QHideEvent *event)
{
    CQvDialog::hideEvent(event);
    RefreshValue();
}

// Needs an owner with a request, which is used without a null test.
void CQvCcCursorDlg::Step(bool up)
{
    QVCURSORKEYPADINFO &request = *m_owner->Request();
    request.llValue = StepAtCaret(request, m_owner->ValueField()->StoredText(), m_owner->CaretPosition(), up);
    const std::string shown = m_owner->SetValueDisplay(m_owner->CurrentValueText());
    // Sign and prefix are left out of the length because the caret may stand on digits alone. If a
    // step shortens the number below the caret, the caret moves right onto its leftmost digit.
    const std::string regrouped = GroupDigits(Digits(shown), m_owner->Base());
    if (static_cast<int64_t>(regrouped.size()) < m_owner->CaretPosition())
        MoveCaretRight();
    // Later steps do not restart a running timer. The report reads the value when it is made, so
    // it includes them.
    if (!m_noticeRunning) {
        m_noticeRunning = true;
        port::SetTimer(WindowHandle(), kQvCcNoticeTimer, kNoticeMs, nullptr);
    }
}

// Caret positions count from the right, 1 being the last character, so position p is text[length -
// p]. In "1 234" a caret at 3 (the 2) moves to 4, finds the space and goes on to 5 (the 1).
void CQvCcCursorDlg::MoveCaretLeft()
{
    const std::string text = Digits(m_owner->ValueField()->StoredText());
    const auto length = static_cast<int32_t>(text.size());
    int32_t position = m_owner->CaretPosition();
    if (position >= length)
        return;
    auto at = [&text, length](int32_t p) { return text[static_cast<std::size_t>(length - p)]; };
    ++position;
    while (position < length && (at(position) == ' ' || at(position) == '.'))
        ++position;
    m_owner->SetCaretPosition(position);
}

void CQvCcCursorDlg::MoveCaretRight()
{
    const std::string text = m_owner->ValueField()->StoredText();
    const auto length = static_cast<int32_t>(text.size());
    int32_t position = m_owner->CaretPosition();
    if (position < 2)
        return;
    // Positions beyond the text count as skippable, which also protects the index when the number
    // has just become shorter. With "-99" and the caret at 4, position 3 is the sign, so the caret
    // ends at 2.
    auto skip = [&text, length](int32_t p) {
        if (p > length)
            return true;
        const char c = text[static_cast<std::size_t>(length - p)];
        return c == ' ' || c == '-' || c == '.';
    };
    --position;
    while (position > 1 && skip(position))
        --position;
    m_owner->SetCaretPosition(position);
}

void CQvCcCursorDlg::HandleCursorKey(int key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
    case Qt::Key_Tab:
        Step((modifiers & Qt::ShiftModifier) == 0);
        break;
    case Qt::Key_Backtab:
        Step(false);
        break;
    case Qt::Key_Up:
        Step(true);
        break;
    case Qt::Key_Down:
        Step(false);
        break;
    case Qt::Key_Left:
        MoveCaretLeft();
        break;
    case Qt::Key_Right:
        MoveCaretRight();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        m_owner->EndWindow();
        break;
    default:
        break;
    }
}

LRESULT CQvCcCursorDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case port::WM_TIMER:
        if (wParam == kQvCcNoticeTimer) {
            // The timer would go on firing, so it is stopped here. The flag is cleared before the
            // report, so a step made while the owner handles it can start a new notice.
            port::KillTimer(WindowHandle(), kQvCcNoticeTimer);
            m_noticeRunning = false;
            port::SendMessage(m_owner->WindowHandle(), WM_QVCC_NOTIFYVALUE, 0, 0);
        }
        return 0;
    case port::WM_COMMAND:
        if (wParam == kQvCcLeftId)
            MoveCaretLeft();
        else if (wParam == kQvCcRightId)
            MoveCaretRight();
        return 0;
    default:
        return CQvDialog::WindowProc(message, wParam, lParam);
    }
}
