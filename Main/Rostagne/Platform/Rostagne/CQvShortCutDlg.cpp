/*
 * Draws a control bar with bitmap buttons, lamps, captions, a clock and a drop-down menu, and
 * keeps it in step with the manager behind the AmIf calls. Manager events arrive in
 * OnManagerEvent, which mostly posts messages; WindowProc hands these to the update methods, which
 * read the LED and command states afresh. Clicks go the other way: the Sync LED picks one of two
 * command numbers, which runs if the manager reports it enabled. The constant tables are tied by
 * index to the button and lamp arrays. The receiver is registered in OnInitDialog and must be
 * removed before the bar is gone.
 */
#include "CQvShortCutDlg.h"

#include "ShortCutBitmaps.h"

#include "AmIf.h"
#include "QvCmRecords.h"
#include "QvEvents.h"

#include "port/message.h"

#include <QDateTime>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <iterator>

// --- CQvBitmapButton ---------------------------------------------------------

void CQvBitmapButton::LoadBitmaps(uint32_t upId, uint32_t downId)
{
    m_upId = upId;
    m_downId = downId;
    // The up image fills three of the four image slots; the second alone gets the down image.
    const QImage &up = shortcut_art::Bitmap(upId);
    BitmapButton::LoadBitmaps(up, shortcut_art::Bitmap(downId), up, up);
}

// --- Tables ------------------------------------------------------------------

namespace
{

constexpr QRgb kBarBrush = 0xFF3F3F3F;
const QColor kLabelEnabled(255, 255, 255);
const QColor kLabelDisabled(128, 128, 128);
const QColor kClockText(164, 164, 164);
// The clock's lines: wide enough for the date "2026-12-17" in the clock
// font, up to the separator's left edge at 1077 + 95.
const QRect kDateRect(1084, 17, 86, 18);
const QRect kTimeRect(1084, 35, 86, 18);
// Covers both text lines (18 + 18 = 36 high), since the clock timer repaints this area and nothing
// else. It has to grow with them.
const QRect kClockRect(1084, 17, 86, 36);
constexpr uint32_t kSyncLed = 14;
constexpr uint32_t kBackgroundImage = 195;
constexpr uint32_t kSeparatorImage = 183;

// The stop/start buttons in function order (stop, start for each of Stream,
// Error/Alarm insertion, Counter, Capture): id, command with Sync on and off.
struct StartStop {
    uint32_t id;
    uint32_t syncCommand;
    uint32_t channelCommand;
    bool start;
};
// Order matters: entry i belongs to button slot i + 2, i / 2 is the function and the odd entries
// are the starts. Placement, captions and click handling rely on it.
constexpr StartStop kStartStop[8] = {
    {CQvShortCutDlg::IDC_STREAM_STOP, 20013, 20026, false},
    {CQvShortCutDlg::IDC_STREAM_START, 20012, 20025, true},
    {CQvShortCutDlg::IDC_ERALINS_STOP, 20015, 20028, false},
    {CQvShortCutDlg::IDC_ERALINS_START, 20014, 20027, true},
    {CQvShortCutDlg::IDC_COUNTER_STOP, 20017, 20030, false},
    {CQvShortCutDlg::IDC_COUNTER_START, 20016, 20029, true},
    {CQvShortCutDlg::IDC_CAPTURE_STOP, 20024, 20032, false},
    {CQvShortCutDlg::IDC_CAPTURE_START, 20023, 20031, true},
};

// Slot of each button in the bar's list: System Menu, Sync, then the pairs.
constexpr int kSystemMenuButton = 0;
// UpdateButtonStates disables from this slot upwards when the panel is locked, so the System Menu
// must stay in front of it.
constexpr int kSyncButton = 1;
constexpr int kFirstStartStop = 2;

struct Lamp {
    uint32_t id;
    int x;
    int y;
    uint32_t led;
    uint32_t off;
    uint32_t on;
};
// The Error/Alarm lamp has a second lit image (296) for LED 8 alone.
constexpr Lamp kLamps[8] = {
    {CQvShortCutDlg::IDC_LAMP_STREAM, 320, 9, 9, 295, 297},
    {CQvShortCutDlg::IDC_LAMP_ERALINS, 473, 9, 10, 295, 298},
    {CQvShortCutDlg::IDC_LAMP_COUNTER, 626, 9, 11, 295, 299},
    {CQvShortCutDlg::IDC_LAMP_CAPTURE, 779, 9, 12, 295, 312},
    {CQvShortCutDlg::IDC_LAMP_LINK, 932, 14, 5, 287, 288},
    {CQvShortCutDlg::IDC_LAMP_LOOPBACK, 967, 14, 6, 184, 185},
    {CQvShortCutDlg::IDC_LAMP_ERRALM, 932, 37, 7, 286, 285},
    {CQvShortCutDlg::IDC_LAMP_LOG, 1035, 14, 13, 303, 302},
};
// Positions in kLamps of the two lamps that depend on two LEDs each. They must follow if the table
// is reordered.
constexpr int kErrAlmLamp = 6;
constexpr int kLogLamp = 7;
constexpr uint32_t kErrAlmHistoryImage = 296;

struct Separator {
    uint32_t id;
    int x;
};
constexpr Separator kSeparators[7] = {{1050, 308}, {1051, 461},  {1052, 614}, {1053, 767},
                                      {1055, 920}, {1056, 1077}, {1069, 226}};

struct Label {
    const char *text;
    int left;
    int right;
    int button; // slot in the bar's button list
    int lamp;   // the lamp at the label's left (-1: none)
};
// A function's caption looks at its start button: Stream uses slot 2 + 1 = 3. It turns grey when
// start is disabled, whatever the state of stop.
constexpr Label kLabels[5] = {
    {"Sync", 241, 308, kSyncButton, -1},
    {"Stream", 318, 453, kFirstStartStop + 1, 0},
    {"Error/Alarm Ins", 476, 611, kFirstStartStop + 3, 1},
    {"Counter", 624, 759, kFirstStartStop + 5, 2},
    {"Capture", 777, 912, kFirstStartStop + 7, 3},
};
constexpr int kLabelPixels = 16;
constexpr int kLabelMinPixels = 10;

// Whether the first unit of the composition holds two slots or more.
bool FirstUnitHasTwoSlots()
{
    const QVCOMPOSITEINFO *composition = AmIfGetCompositionInfo();
    if (composition == nullptr || composition->nUnitCount < 1)
        return false;
    const QVUNITINF *unit = composition->aUnitInfo[0];
    if (unit == nullptr)
        return false;
    // Limits the reported count to the size of the array, so a negative or too large value cannot
    // lead the loop outside it.
    const int slotCount = std::clamp<int>(unit->nSlotCount, 0, static_cast<int>(std::size(unit->aSlotInfo)));
    int present = 0;
    // Empty slots do not count: a count of 4 with pointers in slots 0 and 2 alone gives 2, which
    // is enough, while a count of 2 with one null pointer is not.
    for (int s = 0; s < slotCount; ++s)
        present += unit->aSlotInfo[s] != nullptr ? 1 : 0;
    return present >= 2;
}

} // namespace

// --- CQvShortCutDlg ----------------------------------------------------------

CQvShortCutDlg::CQvShortCutDlg(QWidget *parent)
    : CQvChildDialog(IDD, parent), m_SystemMenu(this, parent != nullptr ? parent : this)
{
    QFont font("Arial");
    font.setPointSize(10);
    setFont(font);
    BackColor1 = BackColor2 = 0x003F3F3F;
    // The bar paints every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);

    // The controls of the template; placed and given their images when the
    // bar initialises.
    const uint32_t buttonIds[10] = {IDC_SYSTEM_MENU, IDC_SYNC};
    // The first two ids come from buttonIds, the others from kStartStop: slot 5 takes entry 3, the
    // Error/Alarm start. The id is kept as text in the object name, where Button() finds it.
    for (int i = 0; i < 10; ++i) {
        auto *button = new CQvBitmapButton(this);
        button->setObjectName(QString::number(i < kFirstStartStop ? buttonIds[i] : kStartStop[i - 2].id));
        m_buttons[i] = button;
    }
    connect(m_buttons[kSystemMenuButton], &QAbstractButton::clicked,
            [this] { ShowSystemMenu(IsSystemMenuVisible() == 0); });
    connect(m_buttons[kSyncButton], &QAbstractButton::clicked, [this] { OnSyncButton(); });
    for (int i = 0; i < 8; ++i)
        connect(m_buttons[kFirstStartStop + i], &QAbstractButton::clicked,
                [this, i] { OnStartStopButton(i); });
    for (int i = 0; i < 8; ++i)
        m_lamps[i] = new QLabel(this);
    for (int i = 0; i < 7; ++i)
        m_separators[i] = new QLabel(this);

    // The menu is a panel over the main window, never a window of its own.
    m_SystemMenu.setWindowFlags(Qt::Widget);
    m_SystemMenu.hide();
}

CQvShortCutDlg::~CQvShortCutDlg()
{
    // A bar destroyed without the main window's shutdown leaves no receiver
    // pointing at it.
    if (m_receiverAdded)
        RemoveEventReceiver();
}

// Searches by the number in the object name; null for an id the bar does not have.
CQvBitmapButton *CQvShortCutDlg::Button(uint32_t id) const
{
    for (CQvBitmapButton *button : m_buttons)
        if (button->objectName().toUInt() == id)
            return button;
    return nullptr;
}

QLabel *CQvShortCutDlg::Lamp(uint32_t id) const
{
    for (int i = 0; i < 8; ++i)
        if (kLamps[i].id == id)
            return m_lamps[i];
    return nullptr;
}

// Returns the image number SetLampImage last recorded, or 0 for an unknown lamp.
uint32_t CQvShortCutDlg::LampImage(uint32_t id) const
{
    for (int i = 0; i < 8; ++i)
        if (kLamps[i].id == id)
            return m_lampImages[i];
    return 0;
}

// The index is not checked and must be 0 to 7. Index 1, the Stream start, gives 20012 with Sync on
// and 20025 with Sync off.
uint32_t CQvShortCutDlg::CommandOf(int index, bool sync)
{
    return sync ? kStartStop[index].syncCommand : kStartStop[index].channelCommand;
}

// A status that cannot be read counts as off, so callers need no error path.
int32_t CQvShortCutDlg::Led(uint32_t id)
{
    int32_t status = 0;
    if (AmIfGetLEDStatus(id, &status) != 0)
        return 0;
    return status;
}

// Places the controls and gives them their first images before events and timer ticks are asked
// for. The lamps start with their off images; OnShowWindow brings in the real states.
void CQvShortCutDlg::OnInitDialog()
{
    CQvChildDialog::OnInitDialog();

    m_SystemMenu.UpdateEntries();
    m_SystemMenu.hide();

    for (int i = 0; i < 7; ++i) {
        const QImage &image = shortcut_art::Bitmap(kSeparatorImage);
        m_separators[i]->setPixmap(QPixmap::fromImage(image));
        m_separators[i]->setGeometry(kSeparators[i].x, 0, image.width(), image.height());
    }
    m_buttons[kSystemMenuButton]->setGeometry(0, 0, 214, 51);
    m_buttons[kSystemMenuButton]->LoadBitmaps(182, 182);
    m_buttons[kSyncButton]->setGeometry(236, 29, 66, 35);
    m_buttons[kSyncButton]->LoadBitmaps(192, 193);
    for (int i = 0; i < 8; ++i) {
        const int function = i / 2;
        // Each function is 153 pixels further right, the same step as the separators. For
        // Error/Alarm (function 1) stop lands at 318 + 153 = 471 and start at 387 + 153 = 540.
        const int x = (kStartStop[i].start ? 387 : 318) + 153 * function;
        m_buttons[kFirstStartStop + i]->setGeometry(x, 29, 66, 35);
        if (kStartStop[i].start)
            m_buttons[kFirstStartStop + i]->LoadBitmaps(214, 215);
        else
            m_buttons[kFirstStartStop + i]->LoadBitmaps(216, 217);
    }
    for (int i = 0; i < 8; ++i) {
        m_lamps[i]->move(kLamps[i].x, kLamps[i].y);
        SetLampImage(kLamps[i].id, kLamps[i].off);
    }

    // The flag tells the destructor whether there is still a receiver to remove.
    m_receiverAdded = AmIfAddEventReceiver(&CQvShortCutDlg::OnManagerEvent, this) != 0;
    // Ten ticks a second for a clock that shows whole seconds, so a new second appears with little
    // delay.
    port::SetTimer(WindowHandle(), kClockTimer, 100, nullptr);
}

void CQvShortCutDlg::SetLampImage(uint32_t lampId, uint32_t imageId)
{
    for (int i = 0; i < 8; ++i) {
        if (kLamps[i].id != lampId)
            continue;
        const QImage &image = shortcut_art::Bitmap(imageId);
        m_lamps[i]->setPixmap(QPixmap::fromImage(image));
        m_lamps[i]->resize(image.size()); // the lamp takes the size of its image
        // Kept because the label holds just the pixels; LampImage() answers from here.
        m_lampImages[i] = imageId;
    }
}

// Asks for the state again at the moment of the click, because the button may still look enabled
// from an earlier update. A missing handle or state means nothing is run.
void CQvShortCutDlg::RunEnabledCommand(uint32_t commandId)
{
    HQVCOMMAND handle = AmIfGetCommandID_ByDllName(nullptr, commandId);
    if (handle == nullptr)
        return;
    const QVEXTENDCOMMANDSTATE *state = AmIfGetCommandState(handle);
    if (state != nullptr && state->nEnable != 0)
        AmIfExecCommand(handle);
}

void CQvShortCutDlg::OnStartStopButton(int index)
{
    RunEnabledCommand(CommandOf(index, Led(kSyncLed) != 0));
}

// The LED itself holds the Sync state; the bar keeps no copy. The click inverts it, and the other
// buttons are then checked again because they now stand for the other set of commands.
void CQvShortCutDlg::OnSyncButton()
{
    const int32_t on = Led(kSyncLed) == 0 ? 1 : 0;
    AmIfSetLEDStatus(kSyncLed, on);
    if (on != 0)
        m_buttons[kSyncButton]->LoadBitmaps(213, 194);
    else
        m_buttons[kSyncButton]->LoadBitmaps(192, 193);
    m_buttons[kSyncButton]->repaint();
    UpdateButtonStates();
}

// Changes widgets, so it must run on the UI thread; OnManagerEvent takes care of that for manager
// events.
void CQvShortCutDlg::UpdateButtonStates()
{
    m_lastUpdateThread = port::GetCurrentThreadId();
    ++m_buttonUpdates;
    if (AmIfIsPanelLock() != 0) {
        // A locked panel disables slots 1 to 9; the System Menu in slot 0 stays usable.
        for (int i = kSyncButton; i < 10; ++i)
            m_buttons[i]->setEnabled(false);
    } else {
        m_buttons[kSyncButton]->setEnabled(FirstUnitHasTwoSlots());
        const bool sync = Led(kSyncLed) != 0;
        for (int i = 0; i < 8; ++i) {
            // The enable state belongs to the command the button would run now, so it depends on
            // Sync. Without a handle the button keeps its previous state.
            HQVCOMMAND handle = AmIfGetCommandID_ByDllName(nullptr, CommandOf(i, sync));
            if (handle == nullptr)
                continue;
            const QVEXTENDCOMMANDSTATE *state = AmIfGetCommandState(handle);
            if (state == nullptr)
                continue; // unknown state: the enable stays as it is
            m_buttons[kFirstStartStop + i]->setEnabled(state->nEnable != 0);
        }
    }
    // The captions are painted by the bar in a colour that follows the enable states, so the bar
    // itself needs a repaint too.
    update();
}

void CQvShortCutDlg::UpdateLamp(uint32_t ledId)
{
    // The number just selects the lamp; its state is read again here. A message that waited in the
    // queue therefore shows the present state, not the one at posting time.
    switch (ledId) {
    case 9:
    case 10:
    case 11:
    case 12:
    case 5:
    case 6:
        for (const auto &lamp : kLamps)
            if (lamp.led == ledId)
                SetLampImage(lamp.id, Led(ledId) != 0 ? lamp.on : lamp.off);
        break;
    case 7:
    case 8:
        // LED 7 goes before LED 8: with both on the lamp shows 285, with 8 alone 296, with neither
        // 286.
        SetLampImage(IDC_LAMP_ERRALM, Led(7) != 0   ? kLamps[kErrAlmLamp].on
                                      : Led(8) != 0 ? kErrAlmHistoryImage
                                                    : kLamps[kErrAlmLamp].off);
        break;
    case 13:
    case 15:
        // Two LEDs share this lamp, so one going off must not darken it while the other is on.
        SetLampImage(IDC_LAMP_LOG, Led(13) != 0 || Led(15) != 0 ? kLamps[kLogLamp].on : kLamps[kLogLamp].off);
        break;
    default:
        break;
    }
    // Runs for LEDs without a lamp as well. That matters for 14, the Sync LED, which decides which
    // commands the buttons stand for.
    UpdateButtonStates();
}

void CQvShortCutDlg::UpdateAllLamps()
{
    for (int i = 0; i < 8; ++i) {
        // These two depend on a pair of LEDs, while the table holds one LED per lamp; they are set
        // after the loop.
        if (i == kErrAlmLamp || i == kLogLamp)
            continue;
        SetLampImage(kLamps[i].id, Led(kLamps[i].led) != 0 ? kLamps[i].on : kLamps[i].off);
    }
    SetLampImage(IDC_LAMP_ERRALM, Led(7) != 0   ? kLamps[kErrAlmLamp].on
                                  : Led(8) != 0 ? kErrAlmHistoryImage
                                                : kLamps[kErrAlmLamp].off);
    // The Log lamp follows the measurement log (13) and the operation log
    // (15) alike, as a single lamp change does.
    SetLampImage(IDC_LAMP_LOG, Led(13) != 0 || Led(15) != 0 ? kLamps[kLogLamp].on : kLamps[kLogLamp].off);
}

void CQvShortCutDlg::OnShowWindow(bool show, LPARAM status)
{
    CQvChildDialog::OnShowWindow(show, status);
    if (show)
        UpdateAllLamps();
}

// Static, since the manager takes a plain function; userValue is the bar registered in
// OnInitDialog. It may be entered on a thread other than the UI thread, so it must not touch
// widgets without the check below.
int CQvShortCutDlg::OnManagerEvent(void *userValue, DWORD eventId, void *parameter)
{
    auto *bar = static_cast<CQvShortCutDlg *>(userValue);
    if (bar == nullptr)
        return 0;
    const HWND window = bar->WindowHandle();
    switch (eventId) {
    case QVEVENT_ACTIVE_CHANNEL:
    case QVEVENT_COMMAND_LIST:
    case QVEVENT_COMMAND_LIST_OR_STATE:
    case QVEVENT_COMMAND_STATE:
        // Widgets change on the UI thread only: from any other thread the
        // update is posted there.
        if (port::GetWindowThreadProcessId(window, nullptr) == port::GetCurrentThreadId())
            bar->UpdateCommands();
        else
            port::PostMessage(window, WM_UPDATE_COMMANDS, 0, 0);
        break;
    case QVEVENT_REMOTE_STATE:
        port::PostMessage(window, WM_UPDATE_BUTTONS, 0, 0);
        break;
    case QVEVENT_LED_STATUS:
        // The LED number is copied into the message because the message is handled after this call
        // has returned, when the pointer may no longer be valid.
        if (parameter != nullptr)
            port::PostMessage(window, WM_UPDATE_LAMP, *static_cast<const uint32_t *>(parameter), 0);
        break;
    case QVEVENT_DISCONNECT:
        // Stay registered until the main window removes the receiver.
        if (parameter != nullptr)
            *static_cast<int32_t *>(parameter) = 0;
        break;
    default:
        break;
    }
    return 0;
}

void CQvShortCutDlg::UpdateCommands()
{
    UpdateButtonStates();
    // A hidden menu can be skipped, as ShowSystemMenu refreshes the entries before it shows them.
    if (IsSystemMenuVisible() != 0)
        m_SystemMenu.UpdateEntries();
}

void CQvShortCutDlg::RemoveEventReceiver()
{
    // Must name the same function and object as the registration. Clearing the flag afterwards
    // keeps the destructor from removing the receiver a second time.
    AmIfRemoveEventReceiver(&CQvShortCutDlg::OnManagerEvent, this);
    m_receiverAdded = false;
}

LRESULT CQvShortCutDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_UPDATE_BUTTONS:
        UpdateButtonStates();
        return 0;
    case WM_UPDATE_LAMP:
        UpdateLamp(static_cast<uint32_t>(wParam));
        return 0;
    case WM_UPDATE_COMMANDS:
        UpdateCommands();
        return 0;
    case port::WM_TIMER:
        // Both timers arrive as the same message and differ by their id. The clock tick repaints
        // the clock's rectangle alone, not the whole bar.
        if (wParam == kClockTimer)
            update(kClockRect);
        else if (wParam == kMenuTimer)
            OnMenuTimer();
        return 0;
    default:
        return CQvChildDialog::WindowProc(message, wParam, lParam);
    }
}

int32_t CQvShortCutDlg::IsSystemMenuVisible() const
{
    return m_SystemMenu.IsShown();
}

QRect CQvShortCutDlg::MenuButtonRect() const
{
    QWidget *menuParent = m_SystemMenu.parentWidget();
    const CQvBitmapButton *button = m_buttons[kSystemMenuButton];
    // The menu is normally a child of the bar's parent, not of the bar, so the button's position
    // goes through screen coordinates to reach the menu's own parent.
    const QPoint origin = menuParent->mapFromGlobal(button->mapToGlobal(QPoint(0, 0)));
    return QRect(origin, button->size());
}

void CQvShortCutDlg::ShowSystemMenu(BOOL show)
{
    if (show) {
        const QRect button = MenuButtonRect();
        // The menu starts with height 0 under the button and OnMenuTimer lets it grow. It is inset
        // a little: a button 214 wide gives a menu 209 wide, starting 2 pixels in.
        m_SystemMenu.setGeometry(button.left() + 2, button.top() + button.height(), button.width() - 5, 0);
        m_dwMenuStartTick = static_cast<uint32_t>(port::MessageClock());
        m_nScrollOffset = 0;
        port::SetTimer(WindowHandle(), kMenuTimer, 10, nullptr);
        m_SystemMenu.UpdateEntries();
        m_SystemMenu.show();
        m_buttons[kSystemMenuButton]->LoadBitmaps(218, 218);
        m_SystemMenu.raise();
        // Posted rather than set at once, so the menu receives it after the current click has been
        // dealt with.
        port::PostMessage(m_SystemMenu.WindowHandle(), port::WM_SETFOCUS,
                          reinterpret_cast<WPARAM>(WindowHandle()), 0);
        return;
    }
    // The menu may be closed while it is still opening; a further tick would go on resizing and
    // scrolling it.
    port::KillTimer(WindowHandle(), kMenuTimer);
    // Taken before hiding, so the parent can repaint exactly the area the menu covered.
    const QRect covered = m_SystemMenu.geometry();
    m_SystemMenu.hide();
    // Not zero when the menu was closed halfway. The contents are still shifted up by this much
    // and are moved back, otherwise the next opening would start displaced.
    if (m_nScrollOffset != 0) {
        m_SystemMenu.scroll(0, m_nScrollOffset);
        m_nScrollOffset = 0;
    }
    m_buttons[kSystemMenuButton]->LoadBitmaps(182, 182);
    if (QWidget *menuParent = m_SystemMenu.parentWidget())
        menuParent->update(covered);
}

void CQvShortCutDlg::OnMenuTimer()
{
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x00000010
    // gives 32.
    const uint32_t elapsed = static_cast<uint32_t>(port::MessageClock()) - m_dwMenuStartTick;
    // The height follows the elapsed time, not the number of ticks, so late or lost ticks make the
    // movement coarser but not longer.
    double fraction = static_cast<double>(elapsed) / kMenuOpenMs;
    if (fraction >= 1.0) {
        port::KillTimer(WindowHandle(), kMenuTimer);
        fraction = 1.0;
    }
    // Worked out anew on each tick, so the menu stays attached if the button moves meanwhile.
    const QRect button = MenuButtonRect();
    const double height = kMenuHeight * fraction;
    m_SystemMenu.setGeometry(button.left() + 2, button.top() + button.height(), button.width() - 5,
                             static_cast<int>(height));
    const int offset = static_cast<int>(kMenuHeight - height);
    // The contents slide down with the lower edge.
    m_SystemMenu.scroll(0, m_nScrollOffset - offset);
    // The scroll above moves by the difference from the previous tick. If kMenuHeight were 400, a
    // quarter open gives offset 300 and a scroll of -300; half open gives 200 and a scroll of
    // +100. Fully open the offset is 0 and the contents are back in place.
    m_nScrollOffset = offset;
}

void CQvShortCutDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fill, background image, captions and clock go in this order, each over the one before.
    painter.fillRect(rect(), QColor::fromRgb(kBarBrush));
    painter.drawImage(0, 0, shortcut_art::Bitmap(kBackgroundImage));

    QFont labelFont = font();
    labelFont.setPixelSize(16);
    labelFont.setStyleStrategy(QFont::PreferAntialias);
    painter.setFont(labelFont);
    for (const Label &label : kLabels) {
        painter.setPen(m_buttons[label.button]->isEnabled() ? kLabelEnabled : kLabelDisabled);
        // Beside its lamp, never under it; a caption wider than its room is
        // drawn a pixel size smaller until it fits.
        int left = label.left;
        if (label.lamp >= 0)
            left = std::max(left, m_lamps[label.lamp]->geometry().right() + 3);
        const QRect room(left, 0, label.right - left, 24);
        QFont fitted = painter.font();
        // Tries 16 down to 11 pixels and takes the first size that fits; if none does, the caption
        // is drawn at 11.
        for (int pixels = kLabelPixels; pixels > kLabelMinPixels; --pixels) {
            fitted.setPixelSize(pixels);
            if (QFontMetrics(fitted).horizontalAdvance(QString::fromLatin1(label.text)) <= room.width())
                break;
        }
        painter.save();
        painter.setFont(fitted);
        painter.drawText(room, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, label.text);
        painter.restore();
    }

    QFont clockFont = font();
    clockFont.setPixelSize(14);
    clockFont.setStyleStrategy(QFont::PreferAntialias);
    painter.setFont(clockFont);
    painter.setPen(kClockText);
    // One reading serves both lines, so the date and the time agree even at midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = now.toString("yyyy-MM-dd");
    const QString time = now.toString("HH:mm:ss");
    painter.drawText(kDateRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, date);
    painter.drawText(kTimeRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, time);
}
