/*
 * Runs a frameless pop-up that edits the caller's number in place, through a keypad page or a
 * cursor page of which one is shown at a time. RunModal shows the window and spins a local event
 * loop until EndWindow finishes the dialog; the close button, WM_CLOSE and the cursor page's
 * closing keys all go through EndWindow. While the window is visible, two application-wide event
 * filters work for it: one routes its key presses through DispatchKey to the visible page, the
 * other holds input back from the rest of the application. The pages share the request, the number
 * base, the caret and the value field held here. OnInitDialog needs the request to be set
 * beforehand.
 */
#include "CQvCcCursorKeypadDlg.h"

#include "CQvCcCursorDlg.h"
#include "CQvCcKeypadDlg.h"
#include "QvCcArtwork.h"
#include "QvCcValueRules.h"

#include "port/message.h"
#include "port/msgbox.h"
#include "port/ui/message_pump.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWheelEvent>

namespace
{

constexpr QSize kWindowSize(378, 359);
constexpr QPoint kWindowOffset(902, 72);
constexpr int kDragHeight = 40;
constexpr int kTitleLimit = 40;
constexpr uint32_t kCursorKeypadTemplateId = 180;

// Shared by all windows of this kind, so the page chosen last is the one the next decimal window
// opens with.
bool g_keypadFirst = true;

// Climbs the parent chain without stopping at window borders, so a dialog whose parent lies in the
// window counts as inside too. An object that is not a widget gives false.
bool InsideOf(const QWidget *window, const QObject *object)
{
    for (auto *w = qobject_cast<const QWidget *>(object); w; w = w->parentWidget())
        if (w == window)
            return true;
    return false;
}

// The mouse hook: one window at a time. While that window is the last
// pop-up of the application (no other modal window above it), a left press
// outside its rectangle closes it; other input to the rest of the
// application is held back as by a disabled owner.
class QvCcMouseHook : public QObject
{
  public:
    static void Install(CQvCcCursorKeypadDlg *window)
    {
        // A hook already in place stays with its window; a second window does not take it over.
        if (s_hook != nullptr || QApplication::instance() == nullptr)
            return;
        s_hook = new QvCcMouseHook(window);
        QApplication::instance()->installEventFilter(s_hook);
    }
    static void Remove(CQvCcCursorKeypadDlg *window)
    {
        // A window that does not own the hook leaves it alone. The owner must call this no later
        // than in its own destructor: afterwards the QPointer is null, the comparison fails and
        // the leftover hook would block later installs.
        if (s_hook == nullptr || s_hook->m_window != window)
            return;
        // Deleting a QObject also takes it off the application's list of event filters.
        delete s_hook;
        s_hook = nullptr;
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt offers input to the native window object before the widget; objects that are not
        // widgets pass here, and the decision falls when the widget's turn comes.
        if (!m_window || !m_window->isVisible() || !watched->isWidgetType())
            return false;
        QWidget *modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != m_window.data())
            return false;
        if (InsideOf(m_window, watched))
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint at = mouse->globalPosition().toPoint();
            // The press may land on a foreign widget and still lie within the window's frame,
            // hence the extra test of the position. The close is posted rather than carried out in
            // the middle of delivering this press, and the press itself is swallowed either way.
            if (mouse->button() == Qt::LeftButton && !m_window->frameGeometry().contains(at))
                port::PostMessage(m_window->WindowHandle(), port::WM_CLOSE, 0, 0);
            return true;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return true;
        default:
            return false;
        }
    }

  private:
    explicit QvCcMouseHook(CQvCcCursorKeypadDlg *window) : m_window(window) {}
    QPointer<CQvCcCursorKeypadDlg> m_window;
    static QvCcMouseHook *s_hook;
};

QvCcMouseHook *QvCcMouseHook::s_hook = nullptr;

QColor Rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

} // namespace

// ------------------------------------------------------------ image buttons

QvCcImageButton::QvCcImageButton(QWidget *parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void QvCcImageButton::LoadImages(uint32_t releasedId, uint32_t pressedId)
{
    m_releasedId = releasedId;
    m_released = QvCcImage(releasedId);
    // A pressed id of 0 means there is no separate pressed picture, so the button looks the same
    // when held down.
    m_pressed = pressedId != 0 ? QvCcImage(pressedId) : m_released;
    update();
}

// Replaces the normal button drawing completely; the picture is stretched to the button's size,
// and a null picture leaves the button unpainted.
void QvCcImageButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QImage &image = isDown() && !m_pressed.isNull() ? m_pressed : m_released;
    if (!image.isNull())
        p.drawImage(rect(), image);
}

CQvCcCloseButton::CQvCcCloseButton(CQvCcCursorKeypadDlg *owner) : QvCcImageButton(owner)
{
    setObjectName(QString::number(kQvCcCloseId));
}

CQvCcCursorKeypadTabButton::CQvCcCursorKeypadTabButton(CQvCcCursorKeypadDlg *owner)
    : QvCcImageButton(owner), m_owner(owner)
{
    setObjectName(QString::number(kQvCcTabId));
    connect(this, &QPushButton::clicked, this,
            [this] { port::SendMessage(m_owner->WindowHandle(), port::WM_COMMAND, kQvCcTabId, 0); });
}

// The click, and with it the page switch, happens inside the base handler, hence the guard.
// Posting the focus message here also covers a release outside the button, which produces no
// click.
void CQvCcCursorKeypadTabButton::mouseReleaseEvent(QMouseEvent *event)
{
    QPointer<CQvCcCursorKeypadTabButton> self(this);
    const bool left = event->button() == Qt::LeftButton;
    QvCcImageButton::mouseReleaseEvent(event);
    if (self && left)
        port::PostMessage(m_owner->WindowHandle(), WM_QVCC_FOCUSCLOSE, 0, 0);
}

// -------------------------------------------------------------- value field

CQvCcStaticWithCaret::CQvCcStaticWithCaret(CQvCcCursorKeypadDlg *owner, QWidget *parent)
    : QLabel(parent), m_owner(owner)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// The text is kept unchanged for StoredText, because the cursor page needs the sign to step the
// value, while the label receives the blanked form.
void CQvCcStaticWithCaret::SetCaretFieldText(const std::string &text)
{
    m_stored = text;
    m_negative = !text.empty() && text[0] == '-';
    setText(QString::fromStdString(WindowText()));
}

// Each replaced character becomes one space, so the length and the caret positions stay the same:
// "-1 234" is shown as " 1 234". The minus is painted separately at the left edge.
std::string CQvCcStaticWithCaret::WindowText() const
{
    std::string shown = m_stored;
    for (char &c : shown)
        if (c == '-' || c == '_')
            c = ' ';
    return shown;
}

void CQvCcStaticWithCaret::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // Two painters may not be active on one widget, so this one ends before QLabel draws the text
    // with its own.
    p.end();
    QLabel::paintEvent(event);
    QPainter painter(this);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const QString text = QString::fromStdString(WindowText());
    // QRect::right() is the last pixel inside the rectangle, so 1 is added to get the edge from
    // which widths are subtracted.
    const int right = contentsRect().right() + 1;
    if (m_owner != nullptr && m_owner->IsCursorPageVisible()) {
        const int position = m_owner->CaretPosition();
        // w1 is the width of the text to the right of the caret and w2 includes the caret's
        // character. With characters 13 pixels wide and the caret at 3 they are 26 and 39, so the
        // cell is 13 wide and starts 39 left of the edge. For a caret at 0 or beyond the text both
        // widths are equal and the cell is empty.
        const int w1 = metrics.horizontalAdvance(text.right(std::max(position - 1, 0)));
        const int w2 = metrics.horizontalAdvance(text.right(std::max(position, 0)));
        const QRect cell(right - w2, -2, w2 - w1, height() + 2);
        painter.fillRect(cell, palette().color(QPalette::WindowText));
        if (position != 0 && text.size() >= position) {
            // The digit is drawn again in the background colour on the filled cell, which gives
            // the inverted caret.
            painter.setPen(palette().color(QPalette::Window));
            painter.drawText(cell, Qt::AlignCenter, text.mid(text.size() - position, 1));
        }
    }
    if (m_negative) {
        painter.setPen(Qt::black);
        painter.drawText(QRect(10, 0, width() - 10, height() - 5), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("-"));
    }
}

// ------------------------------------------------------------------- window

CQvCcCursorKeypadDlg::CQvCcCursorKeypadDlg(QWidget *owner)
    : CQvDialog(kCursorKeypadTemplateId, owner), m_owner(owner),
      m_value(new CQvCcStaticWithCaret(this, this)), m_range(new QLabel(this)), m_unit(new QLabel(this)),
      m_close(new CQvCcCloseButton(this)), m_tab(new CQvCcCursorKeypadTabButton(this))
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setObjectName(QStringLiteral("CursorKeypad"));
    setFont(QFont(QStringLiteral("Arial"), 9));
    SetFrameStyle(QVGD_NO_BACKGROUND);
    m_value->setObjectName(QStringLiteral("1021"));
    m_range->setObjectName(QStringLiteral("1020"));
    m_unit->setObjectName(QStringLiteral("1022"));
    connect(m_close, &QPushButton::clicked, this,
            [this] { port::SendMessage(WindowHandle(), port::WM_COMMAND, kQvCcCloseId, 0); });
    connect(m_close, &QPushButton::released, this,
            [this] { port::PostMessage(WindowHandle(), WM_QVCC_FOCUSCLOSE, 0, 0); });
}

CQvCcCursorKeypadDlg::~CQvCcCursorKeypadDlg()
{
    // A window destroyed while visible no longer reaches its own hideEvent, because the base
    // destructors see only the base version, so both filters are taken off here as well.
    QvCcMouseHook::Remove(this);
    if (m_keysFiltered && QApplication::instance() != nullptr)
        QApplication::instance()->removeEventFilter(this);
}

bool CQvCcCursorKeypadDlg::KeypadFirst()
{
    return g_keypadFirst;
}

void CQvCcCursorKeypadDlg::SetKeypadFirst(bool keypadFirst)
{
    g_keypadFirst = keypadFirst;
}

// The position is stored without a range check; callers keep it on a digit. The repaint moves the
// inverted cell.
void CQvCcCursorKeypadDlg::SetCaretPosition(int32_t position)
{
    m_caret = position;
    m_value->update();
}

// The page pointer is null until OnInitDialog has created the pages, and a page also counts as
// hidden while the window itself is.
bool CQvCcCursorKeypadDlg::IsCursorPageVisible() const
{
    return m_cursorPage != nullptr && m_cursorPage->isVisible();
}

void CQvCcCursorKeypadDlg::OnInitDialog()
{
    CQvDialog::OnInitDialog();
    m_base = QvCcValueBase(m_request->dwValueType);

    // The offset is taken from the owner's top left corner on the screen: an owner at (100, 50)
    // puts the window at (1002, 122). Without an owner the offset is the screen position.
    const QPoint origin = m_owner != nullptr ? m_owner->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    setGeometry(QRect(origin + kWindowOffset, kWindowSize));
    setFixedSize(kWindowSize);

    std::string title = m_request->lpszTitle != nullptr ? m_request->lpszTitle : "";
    // Titles of up to 40 characters stay whole; a longer one becomes 43 with the dots. The text is
    // read as Latin-1, one byte per character, so the cut cannot split one.
    if (title.size() > static_cast<std::size_t>(kTitleLimit))
        title = title.substr(0, kTitleLimit) + "...";
    m_title = QString::fromLatin1(title.c_str());
    SetTitle(m_title);

    m_close->setGeometry(339, 5, 35, 35);
    m_close->LoadImages(4050, 0);

    QFont valueFont(font().family());
    valueFont.setPixelSize(23);
    valueFont.setWeight(QFont::DemiBold);
    valueFont.setFixedPitch(true);
    valueFont.setStyleHint(QFont::Monospace);
    m_value->setFont(valueFont);
    m_value->setGeometry(17, 72, 190, 26);
    m_value->setAutoFillBackground(false);

    m_unit->setGeometry(207, 72, 50, 26);
    m_unit->setAlignment(Qt::AlignCenter);
    m_unit->setFont(font());
    m_unit->setAutoFillBackground(true);
    QPalette white = m_unit->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    m_unit->setPalette(white);
    // The value field's caret drawing takes its two colours from this palette: a black cell with a
    // white digit.
    m_value->setPalette(white);
    m_unit->setText(QString::fromLatin1(
        FindValueUnit(m_request->dwValueType) != nullptr ? FindValueUnit(m_request->dwValueType) : ""));

    QFont rangeFont(font().family());
    rangeFont.setPixelSize(15);
    rangeFont.setWeight(QFont::Normal);
    m_range->setFont(rangeFont);
    m_range->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_range->setGeometry(17, 49, 240, 18);
    QPalette silver = m_range->palette();
    silver.setColor(QPalette::WindowText, Rgb(192, 192, 192));
    m_range->setPalette(silver);
    m_range->setText(QString::fromLatin1(BuildRangeText(*m_request, true).c_str()));

    m_tab->setGeometry(286, 65, 81, 37);

    // Created after the value field and the base are ready, since a page that shows writes its
    // text through SetValueDisplay, which uses both.
    m_keypadPage = new CQvCcKeypadDlg(this);
    m_cursorPage = new CQvCcCursorDlg(this);
    for (CQvDialog *page : {static_cast<CQvDialog *>(m_keypadPage), static_cast<CQvDialog *>(m_cursorPage)}) {
        page->SetFrameStyle(QVGD_NO_BACKGROUND);
        page->setGeometry(20, 126, 344, 220);
    }
    // Only decimal values may open on the cursor page; the other bases start on the keypad
    // whatever page was used last.
    if (m_base == 10 && !g_keypadFirst) {
        m_keypadPage->hide();
        m_cursorPage->show();
        m_tab->LoadImages(4043, 0);
    } else {
        m_cursorPage->hide();
        m_keypadPage->show();
        m_tab->LoadImages(4051, 0);
    }
    // A page that was never shown initialises when it first shows.
    m_close->setFocus(Qt::OtherFocusReason);
}

// Returns the grouped text so that the cursor page can measure what is really displayed after a
// step.
std::string CQvCcCursorKeypadDlg::SetValueDisplay(const std::string &text)
{
    const std::string grouped = GroupDigits(text, m_base);
    m_value->SetCaretFieldText(grouped);
    m_value->update();
    return grouped;
}

std::string CQvCcCursorKeypadDlg::CurrentValueText() const
{
    // The leading :: is required: the member of the same name would otherwise hide the free
    // function.
    return ::CurrentValueText(*m_request, true);
}

// The notice lives on this stack frame, so a callback that needs it later must copy it. Anything
// but 1 counts as not final; the cursor page's timer sends 0.
void CQvCcCursorKeypadDlg::NotifyValue(WPARAM final)
{
    QVCURSORKEYPADNOTICE notice{};
    notice.dwParamID = m_request->dwParamID;
    notice.bFinal = final == 1 ? 1 : 0;
    notice.llValue = m_request->llValue;
    if (m_request->lpfnNotify != nullptr)
        m_request->lpfnNotify(&notice, m_request->lpUserData);
}

void CQvCcCursorKeypadDlg::DispatchKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (IsCursorPageVisible())
        m_cursorPage->HandleCursorKey(key, modifiers);
    else if (m_keypadPage != nullptr)
        m_keypadPage->HandleKeypadKey(key, modifiers);
}

// The result is IDCANCEL on every path because the edited number is already in the request. done()
// hides the window and emits finished, which ends the loop in RunModal.
void CQvCcCursorKeypadDlg::EndWindow()
{
    done(IDCANCEL);
}

void CQvCcCursorKeypadDlg::SwitchPage()
{
    // In other bases the tab button changes nothing and merely gives the focus back to the close
    // button.
    if (m_base == 10) {
        if (m_keypadPage->isVisible()) {
            m_keypadPage->hide();
            m_cursorPage->show();
            m_tab->LoadImages(4043, 0);
            g_keypadFirst = false;
        } else {
            m_cursorPage->hide();
            m_keypadPage->show();
            m_tab->LoadImages(4051, 0);
            g_keypadFirst = true;
        }
        // The caret is painted on the cursor page alone and the background picture differs per
        // page, so both the field and the window need a repaint.
        m_value->update();
        update();
    }
    port::PostMessage(WindowHandle(), WM_QVCC_FOCUSCLOSE, 0, 0);
}

LRESULT CQvCcCursorKeypadDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case port::WM_COMMAND:
        if (wParam == kQvCcCloseId)
            EndWindow();
        else if (wParam == kQvCcTabId)
            SwitchPage();
        return 0;
    case WM_QVCC_FOCUSCLOSE:
        m_close->setFocus(Qt::OtherFocusReason);
        return 0;
    case WM_QVCC_NOTIFYVALUE:
        NotifyValue(wParam);
        return 0;
    case port::WM_CLOSE:
        EndWindow();
        return 0;
    default:
        return CQvDialog::WindowProc(message, wParam, lParam);
    }
}

int CQvCcCursorKeypadDlg::RunModal()
{
    QEventLoop loop;
    // The window can be deleted while the loop runs. The guard decides whether members may be
    // touched afterwards, and the handle is read beforehand so that it can be released in either
    // case.
    QPointer<CQvCcCursorKeypadDlg> self(this);
    const auto finished = connect(this, &QDialog::finished, &loop, [&loop] { loop.quit(); });
    const HWND handle = WindowHandle();
    // Over a modal dialog (the stream editor, a dialog run from another) the
    // window is modal itself while it runs: Qt gives input only to the top
    // window of the modal stack, and the dialog's own pop-ups keep it busy
    // anyway. Elsewhere it stays a plain window whose hook closes it on a
    // press outside.
    QWidget *modal = QApplication::activeModalWidget();
    const bool overModal = modal != nullptr && modal != this;
    // Qt applies a change of modality when a window is shown, so it has to be set on the hidden
    // window before show().
    if (overModal && !isVisible())
        setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    AmIfRegistModalDlgHandle(handle);
    // If showing the window has already led to its closing, finished has been emitted and its quit
    // had no loop to end; entering the loop then would wait forever.
    if (isVisible())
        loop.exec();
    AmIfReleaseModalDlgHandle(handle);
    if (self) {
        disconnect(finished);
        // Restored so that a later run that is not over a modal dialog starts as a plain window
        // again.
        if (overModal && !isVisible())
            setWindowModality(Qt::NonModal);
    }
    return IDCANCEL;
}

void CQvCcCursorKeypadDlg::paintEvent(QPaintEvent *)
{
    QImage buffer(kWindowSize, QImage::Format_ARGB32);
    {
        QPainter p(&buffer);
        p.drawImage(0, 0, QvCcImage(IsCursorPageVisible() ? 4044 : 4045));
        QFont titleFont(font().family());
        titleFont.setPixelSize(15);
        titleFont.setStyleStrategy(QFont::PreferAntialias);
        p.setFont(titleFont);
        p.setPen(Qt::black);
        p.drawText(QRect(QPoint(19, 17), QPoint(313, 36)),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
    }
    QPainter window(this);
    window.drawImage(0, 0, buffer);
}

void CQvCcCursorKeypadDlg::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    // A wheel notch is 120 units: a delta of 240 gives two Up keys, -120 one Down key. Smaller
    // movements give 0 and are not added up.
    const int notches = std::abs(delta / 120);
    for (int i = 0; i < notches; ++i)
        DispatchKey(delta > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
    // Accepting keeps Qt from passing the wheel on to the parent widget.
    event->accept();
}

void CQvCcCursorKeypadDlg::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && event->position().y() < kDragHeight) {
        m_dragging = true;
        // Remembers where in the frame the window was grabbed. Grabbed at (1012, 132) with its
        // corner at (1002, 122), the offset is (10, 10), and a pointer at (1112, 142) moves the
        // corner to (1102, 132).
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CQvCcCursorKeypadDlg::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void CQvCcCursorKeypadDlg::mouseReleaseEvent(QMouseEvent *event)
{
    // The release of any button ends the drag, also when none was running.
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

void CQvCcCursorKeypadDlg::showEvent(QShowEvent *event)
{
    CQvDialog::showEvent(event);
    QvCcMouseHook::Install(this);
    // Qt calls the filter installed last first, so keys meant for this window reach its own filter
    // before the hook sees them. The flag pairs each installation with one removal.
    if (!m_keysFiltered && QApplication::instance() != nullptr) {
        QApplication::instance()->installEventFilter(this);
        m_keysFiltered = true;
    }
}

// Both filters have to go as soon as the window is hidden, otherwise this one would keep looking
// at every event of the application.
void CQvCcCursorKeypadDlg::hideEvent(QHideEvent *event)
{
    QvCcMouseHook::Remove(this);
    if (m_keysFiltered && QApplication::instance() != nullptr)
        QApplication::instance()->removeEventFilter(this);
    m_keysFiltered = false;
    CQvDialog::hideEvent(event);
}

// Consuming the key keeps the focused close button from reacting to Space and QDialog from
// handling Escape or Enter itself. Key releases and keys for other windows pass through.
bool CQvCcCursorKeypadDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Every key press inside the window goes to DispatchKey and is consumed.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && InsideOf(this, watched)) {
        auto *key = static_cast<QKeyEvent *>(event);
        DispatchKey(key->key(), key->modifiers());
        return true;
    }
    return false;
}
