/*
 * Draws the system menu and carries out its entries from one table, kEntries, whose row number
 * gives an entry's control id and its place in the grid. UpdateEntries turns command states, the
 * panel lock and the log LED into caption, check and enable. A click goes through OnEntry, which
 * closes the menu first and then acts on the row's Action. While the menu is shown it filters the
 * application's events to notice presses outside it. Closing is asked of the short-cut bar, whose
 * RunEnabledCommand also runs the manager commands.
 */
#include "CQvSystemMenuDlg.h"

#include "CQvMainWnd.h"
#include "CQvSelectorDlg.h"
#include "CQvShortCutDlg.h"
#include "CQvVersionDlg.h"

#include "AmIf.h"
#include "QvCommand.h"
#include "QvEvents.h"

#include "port/message.h"
#include "port/msgbox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

// --- Tables ------------------------------------------------------------------

namespace
{

const QColor kMenuBackground(51, 62, 51);
const QColor kFrameLight(154, 158, 154);
const QColor kFrameDark(33, 32, 33);
const QColor kExitEnabled(153, 159, 25);
const QColor kExitDisabled(100, 100, 100);
constexpr uint32_t kLogLed = 13;

// When an entry without a command is enabled or checked.
enum class Rule { Command, Always, Never, PanelUnlocked, PanelLocked, LogLed };

// What a click does beyond running the entry's click command.
enum class Action {
    Command,
    LogOnOff,
    ScreenCopy,
    AddOn,
    PanelLock,
    PanelUnlock,
    Version,
    Minimize,
    Exit,
    None
};

// A row with a stateCommand takes enable and check from the manager and its two rules are not
// consulted; a row with 0 uses the rules. clickCommand is separate because a row such as Log
// Settings has no state to show yet runs 20020 when clicked.
struct MenuEntry {
    const char *caption;
    const char *checkedCaption; // nullptr: the caption also when checked
    uint32_t stateCommand;      // 0: none
    Rule enable;
    Rule check;
    Action click;
    uint32_t clickCommand;
};

// In control id order, 1027 + index.
constexpr MenuEntry kEntries[CQvSystemMenuDlg::kEntryCount] = {
    {"Save", nullptr, 20003, Rule::Command, Rule::Command, Action::Command, 20003},
    {"Open", nullptr, 20002, Rule::Command, Rule::Command, Action::Command, 20002},
    {"Screen Copy", nullptr, 20004, Rule::Command, Rule::Command, Action::ScreenCopy, 20004},
    {"Initialize", nullptr, 20005, Rule::Command, Rule::Command, Action::Command, 20005},
    {"Log On", "Log Off", 0, Rule::Always, Rule::LogLed, Action::LogOnOff, 0},
    {"Log Settings", nullptr, 0, Rule::Always, Rule::Never, Action::Command, 20020},
    {"Operation REC", nullptr, 20021, Rule::Command, Rule::Command, Action::Command, 20021},
    {"Add-on\nSelect", nullptr, 0, Rule::Always, Rule::Never, Action::AddOn, 0},
    {"Panel Lock", nullptr, 0, Rule::PanelUnlocked, Rule::Never, Action::PanelLock, 0},
    {"Local/Panel Unlock", nullptr, 0, Rule::PanelLocked, Rule::Never, Action::PanelUnlock, 0},
    {"Version", nullptr, 0, Rule::Always, Rule::Never, Action::Version, 0},
    {"Minimize", nullptr, 0, Rule::Always, Rule::Never, Action::Minimize, 0},
    {"", nullptr, 0, Rule::Never, Rule::Never, Action::None, 0},
    {"Exit", nullptr, 0, Rule::Always, Rule::Never, Action::Exit, 0},
};
// Row numbers in kEntries, which must follow any reordering of the table. Ids shift with the rows
// too: row 13 is 1027 + 13 = 1040, a number the bar also uses for its System Menu button, so an id
// means something only within its own dialog.
constexpr int kUnlockEntry = 9;
constexpr int kExitEntry = 13;
constexpr uint32_t kLogStart = 20018;
constexpr uint32_t kLogStop = 20019;

// A failed read counts as off, so the log entry then reads "Log On" and a click asks for
// kLogStart.
bool LogLedOn()
{
    int32_t status = 0;
    return AmIfGetLEDStatus(kLogLed, &status) == 0 && status != 0;
}

bool RuleHolds(Rule rule, bool locked)
{
    switch (rule) {
    case Rule::Always:
        return true;
    case Rule::PanelUnlocked:
        return !locked;
    case Rule::PanelLocked:
        return locked;
    case Rule::LogLed:
        return LogLedOn();
    // UpdateEntries calls this just for rows without a stateCommand, and none of those carries
    // Rule::Command.
    case Rule::Command:
    case Rule::Never:
        break;
    }
    return false;
}

// A one-pixel 3-D rectangle: light top and left, dark right and bottom.
void Draw3dRect(QPainter &painter, const QRect &r, const QColor &light, const QColor &dark)
{
    // The light lines stop one pixel short and the dark ones run full length, so the top right and
    // bottom left corners come out dark. In a 10 x 10 rectangle at 0,0 the light top covers x 0 to
    // 8 and the dark side x 9.
    painter.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), light);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), light);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), dark);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), dark);
}

} // namespace

// --- CQvSystemMenuButton -----------------------------------------------------

CQvSystemMenuButton::CQvSystemMenuButton(QWidget *parent) : QAbstractButton(parent)
{
    // Clicking an entry leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

void CQvSystemMenuButton::SetChecked(int32_t checked)
{
    if (m_bChecked == checked)
        return;
    m_bChecked = checked;
    update();
}

void CQvSystemMenuButton::SetTextColors(QColor enabled, QColor disabled)
{
    m_crEnabled = enabled;
    m_crDisabled = disabled;
    update();
}

void CQvSystemMenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    QRect r = rect();
    painter.fillRect(r, kMenuBackground);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // With a one-pixel pen drawRect covers one pixel more than the given width and height, hence
    // the -1. A 90 x 45 entry has 88 x 43 left inside this frame and 84 x 39 for the text inside
    // the next.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);

    const bool pressed = isDown();
    QRect text = r;
    if (pressed || m_bChecked != 0) {
        painter.setPen(kFrameDark);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(2, 2, -2, -2);
        text = r;
        // Only a press shifts the text; an entry that is merely checked gets the sunken frame with
        // its text in place.
        if (pressed)
            text.translate(2, 2);
    } else {
        Draw3dRect(painter, r, kFrameLight, kFrameDark);
        r.adjust(2, 2, -2, -2);
        text = r;
    }

    constexpr int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    // Vertical centring is done by hand on the wrapped height: a caption 15 high in a 39 high area
    // moves down 12. One that is too tall stays at the top, so its first line is not pushed out of
    // the frame.
    const QRect needed = painter.boundingRect(text, flags, this->text());
    if (needed.height() < text.height())
        text.translate(0, (text.height() - needed.height()) / 2);
    painter.setPen(isEnabled() ? m_crEnabled : m_crDisabled);
    painter.drawText(text, flags, this->text());
}

// --- CQvSystemMenuDlg --------------------------------------------------------

CQvSystemMenuDlg::CQvSystemMenuDlg(CQvShortCutDlg *bar, QWidget *parent)
    : CQvChildDialog(IDD, parent), m_pShortCutDlg(bar)
{
    QFont font("Arial");
    font.setPointSize(10);
    setFont(font);
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int i = 0; i < kEntryCount; ++i) {
        auto *entry = new CQvSystemMenuButton(this);
        const uint32_t id = IDC_FIRST_ENTRY + static_cast<uint32_t>(i);
        entry->setObjectName(QString::number(id));
        // The id is captured by value, as the loop variable is gone by the time of a click.
        connect(entry, &QAbstractButton::clicked, this, [this, id] { OnEntry(id); });
        m_entries[i] = entry;
    }
}

CQvSystemMenuDlg::~CQvSystemMenuDlg()
{
    // Covers a menu destroyed while still shown, when no hide has taken the filter off.
    if (m_filtering)
        qApp->removeEventFilter(this);
}

CQvSystemMenuButton *CQvSystemMenuDlg::Entry(uint32_t id) const
{
    if (id < IDC_FIRST_ENTRY || id > IDC_LAST_ENTRY)
        return nullptr;
    return m_entries[id - IDC_FIRST_ENTRY];
}

QWidget *CQvSystemMenuDlg::MainWindow() const
{
    // The search starts at the parent, so the result is the top-level window around the menu.
    // Callers have to handle nullptr, which a menu without a parent gives.
    return parentWidget() != nullptr ? parentWidget()->window() : nullptr;
}

void CQvSystemMenuDlg::OnInitDialog()
{
    CQvChildDialog::OnInitDialog();
    // Even rows of the table go to the left column and odd ones to the right, seven lines in all.
    // The last line starts at 4 + 53 * 6 = 322 and ends at 367, inside the bar's kMenuHeight of
    // 375; more entries would need a taller menu.
    for (int k = 0; k < kEntryCount / 2; ++k) {
        m_entries[2 * k]->setGeometry(13, 4 + 53 * k, kEntryWidth, kEntryHeight);
        m_entries[2 * k + 1]->setGeometry(105, 4 + 53 * k, kEntryWidth, kEntryHeight);
    }
    m_entries[kExitEntry]->SetTextColors(kExitEnabled, kExitDisabled);
}

void CQvSystemMenuDlg::UpdateEntries()
{
    ++m_entryUpdates;
    const bool locked = AmIfIsPanelLock() != 0;
    for (int i = 0; i < kEntryCount; ++i) {
        const MenuEntry &entry = kEntries[i];
        CQvSystemMenuButton *button = m_entries[i];
        bool enabled = button->isEnabled();
        int32_t checked = button->Checked();
        if (entry.stateCommand != 0) {
            // An unknown command or state leaves the entry as it is.
            HQVCOMMAND handle = AmIfGetCommandID_ByDllName(nullptr, entry.stateCommand);
            const QVEXTENDCOMMANDSTATE *state = handle != nullptr ? AmIfGetCommandState(handle) : nullptr;
            if (state != nullptr) {
                enabled = state->nEnable != 0;
                checked = state->nCheck != 0 ? 1 : 0;
            }
        } else {
            enabled = RuleHolds(entry.enable, locked);
            checked = RuleHolds(entry.check, locked) ? 1 : 0;
        }
        // The lock overrides the enable found above but not the check: with the panel locked, Save
        // is disabled even if command 20003 is enabled, and the unlock entry is the one way left
        // to act from the menu.
        if (locked && i != kUnlockEntry)
            enabled = false;

        button->SetChecked(checked);
        if (button->isEnabled() != enabled)
            button->setEnabled(enabled);

        // With the log LED lit, the log entry has checked 1 and shows "Log Off". Operation REC has
        // no second caption and keeps its own when checked.
        const char *caption =
            checked == 1 && entry.checkedCaption != nullptr ? entry.checkedCaption : entry.caption;
        // The row with the empty caption just keeps its slot in the grid, so that Exit stays in
        // the right column.
        if (caption[0] == '\0') {
            button->hide();
            button->setEnabled(false);
        } else {
            button->setText(QString::fromUtf8(caption));
        }
    }
}

void CQvSystemMenuDlg::RepaintOwnedWindows()
{
    QWidget *main = MainWindow();
    if (main == nullptr)
        return;
    // Picks visible windows whose parent lies anywhere inside the main window; a window created
    // without a parent is passed over. repaint() paints at once, where update() would wait for the
    // event loop.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != main && window->isVisible() && window->parentWidget() != nullptr &&
            window->parentWidget()->window() == main)
            window->repaint();
}

void CQvSystemMenuDlg::OnEntry(uint32_t id)
{
    if (id < IDC_FIRST_ENTRY || id > IDC_LAST_ENTRY)
        return;
    const MenuEntry &entry = kEntries[id - IDC_FIRST_ENTRY];

    // The menu goes first, and the area under it is clean before anything runs.
    hide();
    OnDeactivate();
    if (QWidget *main = MainWindow())
        main->repaint();

    switch (entry.click) {
    case Action::Command:
        // The command's state is checked again here, so Log Settings, which the table enables
        // without asking the manager, still does nothing while 20020 is disabled.
        CQvShortCutDlg::RunEnabledCommand(entry.clickCommand);
        break;
    case Action::LogOnOff:
        // The LED is read at the click and not taken from the caption, which may date from an
        // earlier refresh.
        CQvShortCutDlg::RunEnabledCommand(LogLedOn() ? kLogStop : kLogStart);
        break;
    case Action::ScreenCopy:
        // Repainting the main window does not reach other top-level windows, so these are brought
        // up to date before the copy command runs.
        RepaintOwnedWindows();
        CQvShortCutDlg::RunEnabledCommand(entry.clickCommand);
        break;
    case Action::AddOn:
        OnAddOnSelect();
        break;
    case Action::PanelLock:
        AmIfSetPanelLock(1);
        break;
    case Action::PanelUnlock:
        AmIfSetPanelLock(0);
        break;
    case Action::Version:
        ShowVersionDialog();
        break;
    case Action::Minimize:
        if (QWidget *main = MainWindow())
            main->showMinimized();
        break;
    // The close is posted, so this click handler returns before the main window deals with it.
    case Action::Exit:
        // The main window runs its own close handling, as for every close.
        if (auto *main = dynamic_cast<CQvGradationDialog *>(MainWindow()))
            port::PostMessage(main->WindowHandle(), port::WM_CLOSE, 0, 0);
        break;
    case Action::None:
        break;
    }
}

void CQvSystemMenuDlg::OnAddOnSelect()
{
    QWidget *main = MainWindow();
    auto *mainWnd = dynamic_cast<CQvMainWnd *>(main);
    // If the top-level window is not a CQvMainWnd, the list still opens, with a null channel.
    HQVCHANNEL channel = mainWnd != nullptr ? mainWnd->FindChannelHandle(2, 1, 1) : nullptr;
    auto *list = new CQvSelectorDlg(main, channel);
    const int result = list->DoModal();
    delete list;
    // Leaving the list by anything but OK sends no events.
    if (result != IDOK)
        return;
    uint32_t zero = 0;
    AmIfSendEvent(QVEVENT_UNIT_STATES, &zero);
    // The value is passed by address, so it is set again in case a receiver of the first event
    // wrote to it.
    zero = 0;
    AmIfSendEvent(QVEVENT_ACTIVE_CHANNEL, &zero);
}

void CQvSystemMenuDlg::OnDeactivate()
{
    if (m_pShortCutDlg != nullptr)
        m_pShortCutDlg->ShowSystemMenu(FALSE);
}

void CQvSystemMenuDlg::OnShowWindow(bool show, LPARAM status)
{
    CQvChildDialog::OnShowWindow(show, status);
    // The menu is a panel inside the main window: a press anywhere outside
    // it stands for the activation going elsewhere.
    if (show && !m_filtering) {
        // m_filtering keeps install and remove paired when the same show state is reported twice,
        // and the application's events pass through the menu only while it is shown.
        qApp->installEventFilter(this);
        m_filtering = true;
    } else if (!show && m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
}

// Every path returns false, so a press is never swallowed: one outside closes the menu and still
// reaches the widget it was aimed at.
bool CQvSystemMenuDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress || !isVisible())
        return false;
    // An application filter also sees objects that are not widgets; those give nullptr here and
    // are ignored.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget == nullptr || widget == this || isAncestorOf(widget))
        return false;
    // A press on the menu that its parents see as it goes up to them.
    if (widget->isAncestorOf(this)) {
        // The position is relative to the watched widget, and mapFrom needs that widget to be an
        // ancestor of the menu, as just tested. With the menu at 10,60 in the window, a press at
        // 30,100 becomes 20,40 and leaves the menu open.
        const QPoint at = mapFrom(widget, static_cast<QMouseEvent *>(event)->position().toPoint());
        if (rect().contains(at))
            return false;
    }
    // The System Menu button closes the menu itself when clicked.
    if (m_pShortCutDlg != nullptr) {
        // Closing on the press would make the click that follows find the menu already closed.
        const QWidget *button = m_pShortCutDlg->Button(CQvShortCutDlg::IDC_SYSTEM_MENU);
        if (button != nullptr && (widget == button || button->isAncestorOf(widget)))
            return false;
    }
    OnDeactivate();
    return false;
}

void CQvSystemMenuDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kMenuBackground);
    // Around the client area with the top edge one pixel above it: only the
    // left, right and bottom edges show under the button.
    Draw3dRect(painter, rect().adjusted(0, -1, 0, 0), kFrameLight, kFrameDark);
}
