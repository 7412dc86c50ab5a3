/*
 * Runs the strip of seven channel buttons and a "More" button with which the user picks the
 * channels for the main window's two panes. Manager events are posted to the strip's window, where
 * WindowProc either rereads the channel table or only refreshes the states. States become words,
 * words become pictures, and UpdateImages reloads the buttons whose word changed, or all of them
 * when forced. A click, directly or as WM_COMMAND, chooses a new pair of channels, hands it to the
 * manager and has the main window lay out its panes.
 */
#include "CQvFunctionDlg.h"

#include "CQvMainWnd.h"
#include "function_strip_bitmaps.h"

#include "AmIf.h"
#include "QvApIf.h"
#include "QvCmRecords.h"
#include "QvEvents.h"

#include "port/message.h"
#include "port/ui/window_ops.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace
{

// First channel-table index of each page, and the channel count above
// which "More" goes on to the next page.
constexpr std::array<int, 3> kPageFirst = {0, 6, 13};
// Page 0 holds entries 0 to 5, page 1 entries 6 to 12 and page 2 entries from 13 on; each limit
// but the last is the first index of the following page.
constexpr std::array<int, 3> kPageLimit = {6, 13, 16};

constexpr int kButtonX = 5;
constexpr int kButtonTop = 72;
constexpr int kMoreY = 716;
// The strip's height (the main window's client height): the "More" picture
// is shown down to it, its last rows left out.
constexpr int kStripHeight = 800;

const QColor kDisabledCaption(173, 178, 173);
const QColor kTopMenuColour(192, 192, 192);

// The null test matters: an empty pane is null too, and without the test a button without a
// channel would count as shown whenever a pane is empty.
bool IsVisible(HQVCHANNEL channel, HQVCHANNEL left, HQVCHANNEL right)
{
    return channel != nullptr && (channel == left || channel == right);
}

// The slot number of the channel's module record, 0 when any link is missing.
int32_t SlotNumberOf(HQVCHANNEL channel)
{
    const QVCHANNELINFO *info = AmIfGetChannelInfo(channel);
    if (info == nullptr || info->lpSlotInfo == nullptr || info->lpSlotInfo->lpModuleInfo == nullptr)
        return 0;
    return info->lpSlotInfo->lpModuleInfo->lSlotNumber;
}

QString TitleOf(const QVWINDOWINFO &info)
{
    return info.lpszTitle != nullptr ? QString::fromUtf8(info.lpszTitle) : QString();
}

// The first channel of a slot entry, 0 when the slot or its channel is missing.
HQVCHANNEL FirstChannel(const QVSLOTINFO *slot)
{
    if (slot == nullptr || slot->nChannelCount < 1 || slot->aChannelInfo[0] == nullptr)
        return nullptr;
    return slot->aChannelInfo[0]->hChannel;
}

} // namespace

// The channel bit is set even without a state record, so that a word of 0 is left to mean a button
// without a channel. A set 0x01 in the condition suppresses loopback: 0x201 gives THROUGH, while
// 0x20C gives LOOPBACK, TRANSMIT and RECEIVE, in both cases with LINK added when 0x04 is clear in
// byChannelState.
uint32_t QvFunctionChannelState(const QVMODULESTATE *state)
{
    uint32_t word = QVFN_STATE_CHANNEL;
    if (state == nullptr)
        return word;
    const uint32_t cond = state->wChannelCond;
    if ((cond & 0x100) != 0 || (state->byChannelState & 0x04) == 0)
        word |= QVFN_STATE_LINK;
    if ((cond & 0x400) != 0)
        word |= QVFN_STATE_ERROR;
    if ((cond & 0x200) != 0 && (cond & 0x01) == 0)
        word |= QVFN_STATE_LOOPBACK;
    if ((cond & 0x01) != 0)
        word |= QVFN_STATE_THROUGH;
    if ((cond & 0x04) != 0)
        word |= QVFN_STATE_TRANSMIT;
    if ((cond & 0x08) != 0)
        word |= QVFN_STATE_RECEIVE;
    return word;
}

uint32_t QvFunctionAddOnState(const QVMODULESTATE *state)
{
    if (state == nullptr)
        return 0;
    const uint32_t cond = state->wChannelCond;
    // Both bits together mean an error, so this test has to precede the single-bit ones; 0xC0
    // would otherwise be taken for STOPPED.
    if ((cond & 0xC0) == 0xC0)
        return QVFN_ADDON_ERROR;
    if ((cond & 0x80) != 0)
        return QVFN_ADDON_STOPPED;
    if ((cond & 0x40) != 0)
        return QVFN_ADDON_RUNNING;
    return 0;
}

std::pair<uint32_t, uint32_t> QvFunctionPictures(uint32_t stateWord)
{
    const uint32_t key = stateWord & ~QVFN_STATE_CHANNEL;
    for (const FunctionPictureEntry &entry : kFunctionPictureTable)
        if (entry.key == key)
            return {entry.normal, entry.shown};
    return {0, 0};
}

std::pair<uint32_t, uint32_t> QvFunctionAddOnPictures(uint32_t stateWord)
{
    switch (stateWord) {
    case QVFN_ADDON_ERROR:
        return {IDB_ADDON_ERROR, IDB_ADDON_ERROR_SHOWN};
    case QVFN_ADDON_RUNNING:
        return {IDB_ADDON_RUN, IDB_ADDON_RUN_SHOWN};
    case QVFN_ADDON_STOPPED:
        return {IDB_ADDON_STOP, IDB_ADDON_STOP_SHOWN};
    default:
        return {IDB_CHANNEL_NONE, IDB_CHANNEL_NONE_PRESSED};
    }
}

// Works out the new pair without touching the panes. With A left and B right, choosing C gives B
// and C when B is active, but A and C when A is; choosing A or B again keeps the pair. With both
// panes empty the left one stays empty and the channel goes right. A full-width channel is tested
// first and stands alone on the left, even if it was already visible on the right.
std::pair<HQVCHANNEL, HQVCHANNEL> QvFunctionChoosePair(HQVCHANNEL channel, bool fullWidth, HQVCHANNEL left,
                                                       HQVCHANNEL right, HQVCHANNEL active)
{
    if (fullWidth)
        return {channel, nullptr};
    if (channel == left || channel == right)
        return {left, right};
    // The new channel goes right; the left pane keeps the active one of the
    // two, else the right one. An empty right pane never pushes out the left
    // channel, which would leave the left pane blank.
    HQVCHANNEL kept = left != nullptr && left == active ? left : right;
    if (kept == nullptr)
        kept = left;
    return {kept, channel};
}

// --- CQvFunctionButton --------------------------------------------------------

CQvFunctionButton::CQvFunctionButton(QWidget *parent) : BitmapButton(parent) {}

void CQvFunctionButton::paintEvent(QPaintEvent *event)
{
    BitmapButton::paintEvent(event);
    if (text().isEmpty())
        return;
    QPainter painter(this);
    QRect area = rect().adjusted(2, 2, -2, -2);
    if (isDown())
        area.translate(2, 2);
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    bold.setPixelSize(14);
    bold.setStyleStrategy(QFont::PreferAntialias);
    painter.setFont(bold);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(isEnabled() ? QColor(Qt::black) : kDisabledCaption);
    const int flags = Qt::AlignHCenter | Qt::TextWordWrap;
    // The text is measured before it is drawn, since word wrapping decides its height: in an area
    // 80 high, a text of 34 moves the top down by 23. A text as tall as the area or taller starts
    // at the top.
    const QRect measured = painter.fontMetrics().boundingRect(area, flags, text());
    if (measured.height() < area.height())
        area.setTop(area.top() + (area.height() - measured.height()) / 2);
    painter.drawText(area, flags, text());
}

// --- CQvFunctionDlg -------------------------------------------------------------

CQvFunctionDlg::CQvFunctionDlg(QWidget *parent) : CQvChildDialog(IDD_FUNCTION, parent)
{
    for (const FunctionPictureEntry &entry : kFunctionPictureTable)
        m_pictureTable[entry.key] = {entry.normal, entry.shown};
    // The template's buttons: seven channel buttons and "More".
    for (int i = 0; i < kButtonCount; ++i) {
        auto *button = new CQvFunctionButton(this);
        // Identifiers run on from the first one, and OnChannelButton subtracts it again to get the
        // button index; the lambda keeps its own copy of the identifier.
        const uint32_t id = IDC_FUNCTION_CHANNEL_FIRST + static_cast<uint32_t>(i);
        button->setObjectName(QStringLiteral("FunctionButton%1").arg(id));
        button->setFocusPolicy(Qt::NoFocus);
        QObject::connect(button, &QAbstractButton::clicked, this, [this, id] { OnChannelButton(id); });
        m_pButtons[static_cast<size_t>(i)] = button;
    }
    m_pMoreButton = new BitmapButton(this);
    m_pMoreButton->setObjectName(QStringLiteral("FunctionMore"));
    m_pMoreButton->setFocusPolicy(Qt::NoFocus);
    QObject::connect(m_pMoreButton, &QAbstractButton::clicked, this, [this] { OnNextPage(); });
}

CQvFunctionDlg::~CQvFunctionDlg()
{
    // A receiver left behind would be called with a freed strip.
    RemoveEventReceiver();
    m_pictureTable.clear();
}

void CQvFunctionDlg::Create()
{
    OnInitDialog();
}

void CQvFunctionDlg::OnInitDialog()
{
    // Runs once: a second pass would put the empty pictures back on the channel buttons and
    // disable "More".
    if (m_created)
        return;
    m_created = true;
    CQvChildDialog::OnInitDialog();
    for (int i = 0; i < kButtonCount; ++i) {
        CQvFunctionButton *button = m_pButtons[static_cast<size_t>(i)];
        button->setGeometry(kButtonX, kButtonTop + kFunctionPictureHeight * i, kFunctionPictureWidth,
                            kFunctionPictureHeight);
        button->LoadBitmaps(FunctionStripBitmap(IDB_CHANNEL_NONE),
                            FunctionStripBitmap(IDB_CHANNEL_NONE_PRESSED), QImage(),
                            FunctionStripBitmap(IDB_CHANNEL_NONE_DISABLED));
        m_aLoaded[static_cast<size_t>(i)] = {IDB_CHANNEL_NONE, IDB_CHANNEL_NONE_PRESSED};
    }
    m_pMoreButton->setGeometry(kButtonX, kMoreY, kFunctionPictureWidth,
                               std::min(kFunctionPictureHeight, kStripHeight - kMoreY));
    m_pMoreButton->LoadBitmaps(FunctionStripBitmap(IDB_MORE), FunctionStripBitmap(IDB_MORE_PRESSED), QImage(),
                               FunctionStripBitmap(IDB_MORE_DISABLED));
    m_pMoreButton->setEnabled(false);
    // Registered last, when the buttons have their places and pictures. Only a nonzero answer
    // counts as added, and only then does RemoveEventReceiver call the manager.
    if (!m_receiverAdded && AmIfAddEventReceiver(&CQvFunctionDlg::OnManagerEvent, this) != 0)
        m_receiverAdded = true;
}

void CQvFunctionDlg::RemoveEventReceiver()
{
    // Makes a repeated call do nothing, so the destructor can still call this after an earlier
    // removal.
    if (!m_receiverAdded)
        return;
    AmIfRemoveEventReceiver(&CQvFunctionDlg::OnManagerEvent, this);
    m_receiverAdded = false;
}

int CQvFunctionDlg::OnManagerEvent(void *userValue, DWORD eventId, void *parameter)
{
    auto *self = static_cast<CQvFunctionDlg *>(userValue);
    switch (eventId) {
    case QVEVENT_UNIT_STATES: {
        // The manager may send from any thread: the work is posted to the
        // strip's own thread, never done here.
        const bool reload = parameter != nullptr && *static_cast<const int32_t *>(parameter) != 0;
        // The flag was copied out of the event above and travels in wParam, so the posted message
        // holds no pointer into the manager's data.
        if (self != nullptr && self->WindowHandle() != nullptr)
            port::PostMessage(self->WindowHandle(), WM_FUNCTIONDLG_REFRESH, reload ? 1 : 0, 0);
        return 0;
    }
    case QVEVENT_DISCONNECT:
        if (parameter != nullptr)
            *static_cast<int32_t *>(parameter) = 0; // stays until the main window removes it
        return 0;
    default:
        return 0;
    }
}

LRESULT CQvFunctionDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_FUNCTIONDLG_REFRESH) {
        if (wParam != 0) {
            // ReadChannels ends in UpdateLabels, which reads the states and forces all pictures,
            // so no further call is needed.
            ReadChannels();
        } else {
            ReadStates();
            UpdateImages(false);
        }
        return 0;
    }
    if (message == port::WM_COMMAND) {
        const uint32_t id = static_cast<uint32_t>(wParam & 0xFFFF);
        if (id >= IDC_FUNCTION_CHANNEL_FIRST && id <= IDC_FUNCTION_CHANNEL_LAST)
            OnChannelButton(id);
        else if (id == IDC_FUNCTION_MORE)
            OnNextPage();
        return 0;
    }
    return CQvChildDialog::WindowProc(message, wParam, lParam);
}

void CQvFunctionDlg::OnShowWindow(bool show, LPARAM status)
{
    CQvChildDialog::OnShowWindow(show, status);
    // Titles, states and visible panes may have changed while the strip was hidden, so a show
    // reads them all again.
    if (show)
        UpdateLabels();
}

void CQvFunctionDlg::paintEvent(QPaintEvent *)
{
    // Drawing on a QImage detaches it from any copy that shares its data, so the heading does not
    // end up in a picture held elsewhere.
    QImage canvas = FunctionStripBitmap(IDB_FUNCTION_BACK);
    if (canvas.isNull())
        canvas = QImage(size(), QImage::Format_ARGB32);
    {
        QPainter p(&canvas);
        QFont font = this->font();
        font.setWeight(QFont::Bold);
        font.setPixelSize(14);
        font.setStyleStrategy(QFont::PreferAntialias);
        p.setFont(font);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(kTopMenuColour);
        QRect area = rect();
        area.setTop(34);
        p.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, QStringLiteral("Top Menu"));
    }
    QPainter screen(this);
    screen.drawImage(0, 0, canvas);
}

HQVCHANNEL CQvFunctionDlg::Channel(int index) const
{
    return index >= 0 && index < kChannelTableSize ? m_aChannels[static_cast<size_t>(index)] : nullptr;
}

int CQvFunctionDlg::ButtonsOnPage() const
{
    // On page 0 the seventh button belongs to the add-on channel, which leaves six for the table.
    return m_nPage == 0 ? kButtonCount - 1 : kButtonCount;
}

HQVCHANNEL CQvFunctionDlg::ButtonChannel(int button) const
{
    const int page = std::min(m_nPage, 2);
    if (page == 0 && button == kButtonCount - 1)
        return m_hAddOnChannel;
    // Button 2 on page 1 is table entry 6 + 2 = 8. Channel answers null past the table's end, so
    // the last page may have buttons without a channel.
    return Channel(kPageFirst[static_cast<size_t>(page)] + button);
}

uint32_t CQvFunctionDlg::StateWord(int button) const
{
    return button >= 0 && button < kButtonCount ? m_aStates[static_cast<size_t>(button)] : 0;
}

CQvFunctionButton *CQvFunctionDlg::ChannelButton(int button) const
{
    return button >= 0 && button < kButtonCount ? m_pButtons[static_cast<size_t>(button)] : nullptr;
}

std::pair<uint32_t, uint32_t> CQvFunctionDlg::ButtonPictures(int button) const
{
    return button >= 0 && button < kButtonCount ? m_aLoaded[static_cast<size_t>(button)]
                                                : std::pair<uint32_t, uint32_t>{0, 0};
}

void CQvFunctionDlg::ReadChannels()
{
    m_aChannels.fill(nullptr);
    m_hAddOnChannel = nullptr;
    m_nChannelCount = 0;
    // Back to page 0, as the old page may not exist for the new channel count.
    m_nPage = 0;
    m_aStates.fill(0);
    m_aPrevStates.fill(0);

    const QVCOMPOSITEINFO *composition = AmIfGetCompositionInfo();
    if (composition != nullptr) {
        const int units = std::clamp(composition->nUnitCount, 0, 4);
        if (units >= 1 && composition->aUnitInfo[0] != nullptr) {
            // Slots without a channel are skipped and leave no gap: channels in slots 0, 2 and 3
            // become entries 0, 1 and 2. Channels beyond the table's size are dropped.
            for (const QVSLOTINFO *slot : composition->aUnitInfo[0]->aSlotInfo) {
                HQVCHANNEL channel = FirstChannel(slot);
                if (channel != nullptr && m_nChannelCount < kChannelTableSize)
                    m_aChannels[static_cast<size_t>(m_nChannelCount++)] = channel;
            }
        }
        if (units >= 2 && composition->aUnitInfo[1] != nullptr)
            m_hAddOnChannel = FirstChannel(composition->aUnitInfo[1]->aSlotInfo[0]);
    }
    // Paging depends on the first unit alone: without a second unit a
    // seventh channel must still be reachable.
    m_pMoreButton->setEnabled(m_nChannelCount >= 7);
    UpdateLabels();
}

void CQvFunctionDlg::ReadStates()
{
    const int used = ButtonsOnPage();
    for (int b = 0; b < used; ++b) {
        uint32_t word = 0;
        if (HQVCHANNEL channel = ButtonChannel(b))
            word = QvFunctionChannelState(AmIfGetModuleState(channel));
        m_aStates[static_cast<size_t>(b)] = word;
    }
    // The add-on word uses its own set of codes, not the channel bits, so code that reads this
    // entry on page 0 has to treat it apart, as UpdateImages does.
    if (m_nPage == 0)
        m_aStates[kButtonCount - 1] =
            m_hAddOnChannel != nullptr ? QvFunctionAddOnState(AmIfGetModuleState(m_hAddOnChannel)) : 0;
}

void CQvFunctionDlg::UpdateLabels()
{
    ++m_labelUpdates;
    ReadStates();
    const int used = ButtonsOnPage();
    for (int b = 0; b < used; ++b) {
        CQvFunctionButton *button = m_pButtons[static_cast<size_t>(b)];
        HQVCHANNEL channel = ButtonChannel(b);
        const QVWINDOWINFO *info = channel != nullptr ? AmIfGetWindowInfo(channel) : nullptr;
        if (info != nullptr) {
            // asprintf reads %s as UTF-8, hence the conversion. The precision in the format pads
            // the slot number to two digits: slot 3 with the title X gives X and, on a second
            // line, (Unit 03).
            const QByteArray title = TitleOf(*info).toUtf8();
            button->setText(QString::asprintf("%s\n(Unit %.02d)", title.constData(), SlotNumberOf(channel)));
            button->setEnabled(true);
        } else {
            button->setText(QString());
            button->setEnabled(false);
        }
        button->update();
    }
    if (m_nPage == 0) {
        CQvFunctionButton *button = m_pButtons[kButtonCount - 1];
        const QVWINDOWINFO *info = m_hAddOnChannel != nullptr ? AmIfGetWindowInfo(m_hAddOnChannel) : nullptr;
        if (info != nullptr) {
            button->setText(TitleOf(*info).left(40));
            button->setEnabled(true);
        } else {
            button->setText(QString());
            button->setEnabled(false);
        }
        button->update();
    }
    // Forced, because after a change of page or channel table a button can stand for another
    // channel while its state word is the same.
    UpdateImages(true);
}

void CQvFunctionDlg::LoadPictures(int button, uint32_t normal, uint32_t shown, bool isShown)
{
    // A channel in a visible pane shows the same picture released as pressed.
    const uint32_t face = isShown ? shown : normal;
    m_pButtons[static_cast<size_t>(button)]->LoadBitmaps(FunctionStripBitmap(face),
                                                         FunctionStripBitmap(shown), QImage(),
                                                         FunctionStripBitmap(IDB_CHANNEL_NONE_DISABLED));
    m_aLoaded[static_cast<size_t>(button)] = {face, shown};
}

void CQvFunctionDlg::UpdateImages(bool force)
{
    HQVCHANNEL left = nullptr;
    HQVCHANNEL right = nullptr;
    AmIfGetVisibleChannel(&left, &right);
    for (int b = 0; b < kButtonCount; ++b) {
        const size_t i = static_cast<size_t>(b);
        if (!force && m_aStates[i] == m_aPrevStates[i])
            continue;
        if (m_nPage == 0 && b == kButtonCount - 1) {
            const auto pictures = QvFunctionAddOnPictures(m_aStates[i]);
            LoadPictures(b, pictures.first, pictures.second, IsVisible(m_hAddOnChannel, left, right));
        } else if ((m_aStates[i] & QVFN_STATE_CHANNEL) != 0) {
            const auto found = m_pictureTable.find(static_cast<uint8_t>(m_aStates[i] & ~QVFN_STATE_CHANNEL));
            const auto pictures =
                found != m_pictureTable.end()
                    ? found->second
                    : std::pair<uint32_t, uint32_t>{IDB_CHANNEL_NONE, IDB_CHANNEL_NONE_PRESSED};
            LoadPictures(b, pictures.first, pictures.second, IsVisible(ButtonChannel(b), left, right));
        } else {
            LoadPictures(b, IDB_CHANNEL_NONE, IDB_CHANNEL_NONE_PRESSED, false);
        }
        m_pButtons[i]->update();
        m_aPrevStates[i] = m_aStates[i];
    }
}

void CQvFunctionDlg::OnChannelButton(uint32_t id)
{
    if (id < IDC_FUNCTION_CHANNEL_FIRST || id > IDC_FUNCTION_CHANNEL_LAST)
        return;
    HQVCHANNEL channel = ButtonChannel(static_cast<int>(id - IDC_FUNCTION_CHANNEL_FIRST));
    if (channel == nullptr)
        return;
    HQVCHANNEL left = nullptr;
    HQVCHANNEL right = nullptr;
    // A 0 answer gives up before anything has changed: the manager's pair, the active channel and
    // the panes stay as they are.
    if (AmIfGetVisibleChannel(&left, &right) == 0)
        return;
    const QVWINDOWINFO *info = AmIfGetWindowInfo(channel);
    const bool fullWidth = info != nullptr && info->lWindowSize == 1;
    const auto pair = QvFunctionChoosePair(channel, fullWidth, left, right, m_hActiveChannel);
    AmIfSetVisibleChannel(pair.first, pair.second);
    // Remembered for the next click: QvFunctionChoosePair then keeps this channel and replaces the
    // one in the other pane, unless the new channel takes the full width.
    m_hActiveChannel = channel;
    // With a parent of another class the manager still gets the new pair, but no panes are laid
    // out or repainted.
    if (auto *mainWnd = dynamic_cast<CQvMainWnd *>(parentWidget())) {
        mainWnd->LayoutPanes(pair.first, pair.second);
        if (HWND pane = mainWnd->LeftPaneWindow())
            port::ui::RepaintWindowByHandle(pane, true);
        if (HWND pane = mainWnd->RightPaneWindow())
            port::ui::RepaintWindowByHandle(pane, true);
    }
}

void CQvFunctionDlg::OnNextPage()
{
    const int page = std::min(m_nPage, 2);
    // With 8 channels, 8 > 6 leads to page 1 and 8 > 13 fails, so the next click returns to page
    // 0; with 15 channels pages 0, 1 and 2 come in turn, as 15 > 16 fails on the last.
    m_nPage = m_nChannelCount > kPageLimit[static_cast<size_t>(page)] ? std::min(page + 1, 2) : 0;
    m_aStates.fill(0);
    UpdateLabels();
}
