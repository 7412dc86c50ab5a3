// The channel panes of the main window and their click activation.
#include "CQvMainWndPanes.h"

#include "CQvFunctionDlg.h"
#include "CQvLog.h"
#include "CQvMainWnd.h"
#include "CQvRostagne.h"

#include "AmIf.h"
#include "QvCmRecords.h"

#include "port/paths.h"
#include "port/profile.h"
#include "port/ui/message_pump.h"
#include "port/ui/window_ops.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <iterator>
#include <vector>

namespace
{

constexpr const char *kSection = "Rostagne";
// The text says that the window information cannot be obtained.
constexpr const char *kNoWindowInfo = "ウィンドウ情報が取得できません";
constexpr const char *kSourceFile = "Main\\Rostagne\\Platform\\Rostagne\\CQvMainWnd";
// Logged with kSourceFile; the number tells whether the left or the right pane lacked its record.
constexpr unsigned long kLeftLine = 716;
constexpr unsigned long kRightLine = 750;

// Width codes of a window record.
constexpr uint32_t kWidthFull = 1;
// A window record with any code other than these two is laid out one third wide.
constexpr uint32_t kWidthTwoThirds = 4;

// Null means that the records come from the manager.
QvWindowInfoSource g_windowInfo = nullptr;
// Stands in for the application object's shift while there is no such object.
int32_t g_shift = 0;

// Falls back to a search among the direct children while the member is not set; null when neither
// gives a strip.
CQvFunctionDlg *FunctionStrip(const CQvMainWnd &wnd)
{
    if (CQvFunctionDlg *strip = wnd.FunctionDlg())
        return strip;
    return wnd.findChild<CQvFunctionDlg *>(QString(), Qt::FindDirectChildrenOnly);
}

// Null when there is no strip; LayoutPanes then treats neither pane as active and leaves the focus
// alone.
HQVCHANNEL ActiveChannel(const CQvMainWnd &wnd)
{
    CQvFunctionDlg *strip = FunctionStrip(wnd);
    return strip != nullptr ? strip->ActiveChannel() : nullptr;
}

HWND WindowOfChannel(HQVCHANNEL channel)
{
    if (channel == nullptr)
        return nullptr;
    QVWINDOWINFO *info = QvPaneWindowInfo(channel);
    return info != nullptr ? info->hWindow : nullptr;
}

// Places a channel window at `rect` of the module frame (frame client
// coordinates): a window that is not the frame's child is placed by screen
// position, into whatever holds it.
void PlaceWindow(QWidget &frame, HWND window, const QRect &rect)
{
    // Moving a child takes coordinates of its parent, so the place is converted by way of the
    // screen. With the frame at screen (100, 150), the point (390, 0) becomes (490, 150); a holder
    // at (40, 50) then gets (450, 100).
    QWidget *widget = port::ui::WidgetOf(window);
    QRect target = rect;
    if (widget != nullptr && widget->parentWidget() != &frame) {
        target.moveTopLeft(frame.mapToGlobal(rect.topLeft()));
        if (QWidget *holder = widget->parentWidget())
            target.moveTopLeft(holder->mapFromGlobal(target.topLeft()));
    }
    port::ui::MoveWindowByHandle(window, target.x(), target.y(), target.width(), target.height(), true);
    port::ui::ShowWindowByHandle(window);
}

// `from` less `cut` where `cut` spans a whole side of it (else unchanged).
QRect Subtract(const QRect &from, const QRect &cut)
{
    // Used to find what part of the frame the panes leave bare. A cut that would leave two pieces
    // or a notch changes nothing, which only means that more is repainted.
    if (from.isEmpty() || !from.intersects(cut))
        return from;
    if (cut.contains(from))
        return QRect();
    QRect r = from;
    // The cut spans the full height, so it can shorten the left or right end. QRect's right() is
    // inclusive, hence the steps of 1: 0..1171 less 0..389 leaves 390..1171.
    if (cut.top() <= r.top() && cut.bottom() >= r.bottom()) {
        if (cut.left() <= r.left())
            r.setLeft(cut.right() + 1);
        else if (cut.right() >= r.right())
            r.setRight(cut.left() - 1);
    } else if (cut.left() <= r.left() && cut.right() >= r.right()) {
        if (cut.top() <= r.top())
            r.setTop(cut.bottom() + 1);
        else if (cut.bottom() >= r.bottom())
            r.setBottom(cut.top() - 1);
    }
    return r;
}

} // namespace

void QvSetWindowInfoSource(QvWindowInfoSource source)
{
    g_windowInfo = source;
}

QVWINDOWINFO *QvPaneWindowInfo(HQVCHANNEL channel)
{
    // The source is looked up at each call, so a change takes effect at once. The result can be
    // null, and callers must check it.
    return g_windowInfo != nullptr ? g_windowInfo(channel) : AmIfGetWindowInfo(channel);
}

int32_t &QvRightPaneShift()
{
    // The reference is to the application object's member while that object exists, so it must not
    // be kept beyond its life.
    if (CQvRostagne *app = CQvRostagne::Instance())
        return app->m_nRightPaneShift;
    return g_shift;
}

HQVCHANNEL CQvMainWnd::FindChannelHandle(DWORD unitId, DWORD slotId, DWORD channelId) const
{
    // Unit, slot and channel ids are matched level by level. A matching unit or slot without the
    // wanted channel does not end the search; null means that no record has all three ids.
    const QVCOMPOSITEINFO *composition = AmIfGetCompositionInfo();
    if (composition == nullptr)
        return nullptr;
    // The counts come with the records; never beyond their arrays.
    const int units =
        std::clamp<int>(composition->nUnitCount, 0, static_cast<int>(std::size(composition->aUnitInfo)));
    for (int u = 0; u < units; ++u) {
        const QVUNITINF *unit = composition->aUnitInfo[u];
        if (unit == nullptr)
            continue;
        if (unit->dwUnitID != unitId)
            continue;
        const int slotCount =
            std::clamp<int>(unit->nSlotCount, 0, static_cast<int>(std::size(unit->aSlotInfo)));
        for (int s = 0; s < slotCount; ++s) {
            const QVSLOTINFO *slot = unit->aSlotInfo[s];
            if (slot == nullptr || slot->dwSlotID != slotId)
                continue;
            const int channels =
                std::clamp<int>(slot->nChannelCount, 0, static_cast<int>(std::size(slot->aChannelInfo)));
            for (int c = 0; c < channels; ++c) {
                const QVCHANNELINFO *channel = slot->aChannelInfo[c];
                if (channel != nullptr && channel->dwChannelID == channelId)
                    return channel->hChannel;
            }
        }
    }
    return nullptr;
}

void CQvMainWnd::ChooseStartupPanes()
{
    // Without a composition there is nothing to choose from, and the click activation is not
    // installed by this call either.
    if (AmIfGetCompositionInfo() == nullptr)
        return;
    std::string file = SettingsFile();
    if (file.empty())
        file = port::programPath("SysFile\\Orvelin.ini");
    // A missing key reads as 0, which is then looked up like any other id.
    auto id = [&](const char *key) { return static_cast<DWORD>(port::profileInt(file, kSection, key, 0)); };

    std::vector<HQVCHANNEL> list;
    HQVCHANNEL candidate = FindChannelHandle(id("LeftUnit"), id("LeftSlot"), id("LeftCh"));
    if (candidate != nullptr && AmIfIsUsableChannel(candidate) != 0)
        list.push_back(candidate);
    // When both stored ids name one channel it is taken once, and the other place is filled below.
    candidate = FindChannelHandle(id("RightUnit"), id("RightSlot"), id("RightCh"));
    if (candidate != nullptr && AmIfIsUsableChannel(candidate) != 0 &&
        std::find(list.begin(), list.end(), candidate) == list.end())
        list.push_back(candidate);
    // Free places are filled from the manager's list in its order. If the stored left channel
    // cannot be used and the right one is B, B comes first in the list and so goes left, and the
    // first other channel goes right.
    if (list.size() < 2) {
        int32_t count = 0;
        HQVCHANNEL *all = AmIfGetChannelList(&count);
        for (int32_t i = 0; all != nullptr && i < count && list.size() < 2; ++i)
            if (all[i] != nullptr && std::find(list.begin(), list.end(), all[i]) == list.end())
                list.push_back(all[i]);
    }
    HQVCHANNEL left = list.size() > 0 ? list[0] : nullptr;
    HQVCHANNEL right = list.size() > 1 ? list[1] : nullptr;
    if (left != nullptr) {
        const QVWINDOWINFO *info = QvPaneWindowInfo(left);
        if (info == nullptr)
            left = nullptr;
        else if (info->lWindowSize == kWidthFull)
            right = nullptr; // a full-width window takes both panes
    }
    if (right != nullptr && QvPaneWindowInfo(right) == nullptr)
        right = nullptr;
    // The windows are not placed here; LayoutPanes is called from OnEvent when the manager reports
    // the visible channels.
    AmIfSetVisibleChannel(left, right);
    // From now on a click into the inactive pane activates it.
    InstallPaneClickActivation(this);
}

void CQvMainWnd::LayoutPanes(HQVCHANNEL left, HQVCHANNEL right)
{
    QWidget &frame = m_ModuleFrame;
    // Holds back painting while the windows move, so no half-finished layout shows. Updates must
    // be switched on again below, so no path may return in between.
    frame.setUpdatesEnabled(false);
    // Starts with the windows shown so far; keep() takes out each one that is placed again and the
    // rest are hidden at the end. Going from A and B to B and C hides only A, and B does not
    // flicker.
    std::vector<HWND> hide;
    if (m_hLeftPane != nullptr)
        hide.push_back(m_hLeftPane);
    if (m_hRightPane != nullptr)
        hide.push_back(m_hRightPane);
    m_hLeftPane = nullptr;
    m_hRightPane = nullptr;
    auto keep = [&hide](HWND window) {
        hide.erase(std::remove(hide.begin(), hide.end(), window), hide.end());
    };

    const int l = 0;
    const int t = 0;
    const int r = frame.width();
    const int b = frame.height();
    // Whole-number division: a frame 1172 wide gives 390, so a full-width window covers 1170 and
    // the last two columns count as uncovered.
    const int third = (r - l) / 3;
    int split = l + third;
    // Rectangles as (left, top, right, bottom) edges, right and bottom
    // exclusive.
    auto edges = [](int x0, int y0, int x1, int y1) { return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)); };
    // Measured from the right edge, so pixels lost in the division fall between the panes: at 1172
    // the right pane is 782..1171.
    QRect rightRect = edges(r - third, t, r, b);
    const HQVCHANNEL active = ActiveChannel(*this);

    if (left != nullptr) {
        const QVWINDOWINFO *info = QvPaneWindowInfo(left);
        if (info == nullptr) {
            CQvLog::GetInstance()->DebugLog(kNoWindowInfo, kSourceFile, kLeftLine);
        } else {
            // The left window is raised first, so a right window that overlaps it comes on top
            // only if it is active and raised after it.
            port::ui::RaiseWindowByHandle(info->hWindow);
            if (info->lWindowSize == kWidthTwoThirds)
                split = l + 2 * third;
            else if (info->lWindowSize == kWidthFull)
                split = l + 3 * third;
            PlaceWindow(frame, info->hWindow, edges(l, t, split, b));
            m_hLeftPane = info->hWindow;
            keep(info->hWindow);
        }
    }
    if (right != nullptr) {
        const QVWINDOWINFO *info = QvPaneWindowInfo(right);
        if (info == nullptr) {
            CQvLog::GetInstance()->DebugLog(kNoWindowInfo, kSourceFile, kRightLine);
        } else {
            // A right window of two thirds moves with activation. With a frame of 1172 and a left
            // window of two thirds, split is 780: the active right window takes 392..1171, over
            // the left one, while the inactive one starts at 781 and runs past the frame's edge.
            // Activating it thus moves it 389 to the left, which is the shift QvPaneClick has to
            // make good.
            if (info->lWindowSize == kWidthTwoThirds) {
                if (right == active) {
                    rightRect = edges(r - 2 * third, t, r, b);
                    port::ui::RaiseWindowByHandle(info->hWindow);
                } else {
                    rightRect = edges(split + 1, t, split + 1 + 2 * third, b);
                }
            } else if (right == active) {
                port::ui::RaiseWindowByHandle(info->hWindow);
            }
            PlaceWindow(frame, info->hWindow, rightRect);
            m_hRightPane = info->hWindow;
            keep(info->hWindow);
        }
    }
    for (HWND window : hide)
        port::ui::HideWindowByHandle(window);

    frame.setUpdatesEnabled(true);
    port::ui::RepaintWindowByHandle(m_hRightPane, false);
    port::ui::RepaintWindowByHandle(m_hLeftPane, false);

    // Only the bare part of the frame is repainted. With two panes of one third in a width of 1172
    // that is 390..781.
    QRect uncovered = frame.rect();
    uncovered = Subtract(uncovered, edges(l, t, split, b));
    uncovered = Subtract(uncovered, rightRect);
    if (!uncovered.isEmpty())
        frame.update(uncovered);

    // Done after the hiding, since hiding a window that holds the focus makes Qt move the focus
    // elsewhere.
    if (active != nullptr)
        if (const QVWINDOWINFO *info = QvPaneWindowInfo(active))
            if (info->hWindow != nullptr)
                port::ui::FocusWindowByHandle(info->hWindow);
}

// The answer false lets PreTranslateMessage go on and offer the message to the manager.
bool CQvRostagne::PaneClickActivation(MSG *msg)
{
    // Mouse input reaches the windows as Qt events, through the filter that
    // InstallPaneClickActivation puts in place; posted messages carry none.
    (void)msg;
    return false;
}

bool QvPaneClick(CQvMainWnd *mainWnd, QObject *target, QEvent *event)
{
    if (mainWnd == nullptr || event == nullptr)
        return false;
    // The cast is made before the type is known, so the pointer may be used only after a check for
    // a press or release.
    auto *mouse = static_cast<QMouseEvent *>(event);
    int32_t &shift = QvRightPaneShift();
    if (event->type() == QEvent::MouseButtonRelease) {
        // A shift of 5 or less is ignored and the release goes on as it came; from 6 on it is
        // corrected.
        if (mouse->button() != Qt::LeftButton || shift <= 5)
            return false;
        // The window moved left by the shift under the pressed control:
        // the release lands where the press did.
        const QPointF delta(shift, 0);
        // After a move of 389 to the left, a cursor that pressed at 20 inside the control reads
        // 409 there; 409 - 389 gives 20 again, so a button still sees the release inside itself.
        QMouseEvent corrected(QEvent::MouseButtonRelease, mouse->position() - delta,
                              mouse->scenePosition() - delta, mouse->globalPosition() - delta,
                              mouse->button(), mouse->buttons(), mouse->modifiers());
        // Cleared before sending, so the corrected release is not shifted a second time if it
        // comes back here.
        shift = 0;
        QCoreApplication::sendEvent(target, &corrected);
        return true;
    }
    if (event->type() != QEvent::MouseButtonPress || mouse->button() != Qt::LeftButton)
        return false;
    // Each left press starts from zero, so a shift left over from an earlier click cannot affect
    // this one's release.
    shift = 0;
    HQVCHANNEL left = nullptr;
    HQVCHANNEL right = nullptr;
    AmIfGetVisibleChannel(&left, &right);
    const HWND leftWindow = WindowOfChannel(left);
    const HWND rightWindow = WindowOfChannel(right);
    port::ui::WindowRect before;
    // Must be read before AmIfSetVisibleChannel is called below, as the new layout can move the
    // right window.
    const bool hadRect = port::ui::WindowRectByHandle(rightWindow, before);

    // The press is aimed at the innermost control, so the parents are climbed until one is a
    // pane's window; a press elsewhere changes nothing.
    for (auto *widget = qobject_cast<QWidget *>(target); widget != nullptr; widget = widget->parentWidget()) {
        const HWND window = port::ui::WindowOf(widget);
        CQvFunctionDlg *strip = FunctionStrip(*mainWnd);
        // WindowOfChannel gives null for an empty pane, so without the null check a widget without
        // a handle would match it.
        if (window != nullptr && window == leftWindow) {
            if (strip != nullptr && strip->ActiveChannel() != left) {
                // The strip is told first, because LayoutPanes asks it which channel is active.
                // The same pair is then set again to have the panes laid out anew. The left pane
                // starts at 0 whether active or not, so it needs no shift.
                strip->SetActiveChannel(left);
                AmIfSetVisibleChannel(left, right);
            }
            return false;
        }
        if (window != nullptr && window == rightWindow) {
            if (strip != nullptr && strip->ActiveChannel() != right) {
                strip->SetActiveChannel(right);
                AmIfSetVisibleChannel(left, right);
            }
            port::ui::WindowRect after;
            // Positive when the window went left: from 781 to 392 gives 389. If the pane was
            // already active nothing has moved and the shift stays 0.
            if (hadRect && port::ui::WindowRectByHandle(rightWindow, after))
                shift = before.left - after.left;
            // The press itself is addressed to its control by the control's
            // own coordinates, which moved with the window: it needs no
            // correction; the release does.
            return false;
        }
        if (widget->isWindow())
            break;
    }
    return false;
}

namespace
{

// Sits on the application object and so sees mouse events before the widgets do; QvPaneClick does
// the work, and its result decides whether the widget still gets the event.
class PaneClickFilter : public QObject
{
  public:
    explicit PaneClickFilter(CQvMainWnd *wnd) : m_wnd(wnd) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt also delivers mouse events to the native window object before the widget; the widget
        // test leaves those out, so a click is not handled twice.
        if (m_busy || m_wnd.isNull() || !watched->isWidgetType())
            return false;
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
            return false;
        // A press that a widget leaves to its parent comes here again (as a
        // copy with the same time and place): it was handled the first time.
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        // Only presses are compared with the last one: a repeated release finds the shift already
        // cleared and passes.
        if (type == QEvent::MouseButtonPress) {
            if (m_havePress && mouse->timestamp() == m_lastStamp && mouse->globalPosition() == m_lastPlace)
                return false;
            m_havePress = true;
            m_lastStamp = mouse->timestamp();
            m_lastPlace = mouse->globalPosition();
        }
        m_busy = true; // the corrected release passes straight through
        const bool consumed = QvPaneClick(m_wnd.data(), watched, event);
        m_busy = false;
        return consumed;
    }

  private:
    // Becomes null by itself when the main window is destroyed.
    QPointer<CQvMainWnd> m_wnd;
    bool m_busy = false;
    bool m_havePress = false;
    quint64 m_lastStamp = 0;
    QPointF m_lastPlace;
};

// Also cleared when the main window deletes the filter as its child, so a later window can install
// a new one.
QPointer<PaneClickFilter> g_filter;

} // namespace

bool InstallPaneClickActivation(CQvMainWnd *mainWnd)
{
    // A second call while a filter exists returns false and leaves the first in place, even for
    // another window.
    if (mainWnd == nullptr || QCoreApplication::instance() == nullptr || !g_filter.isNull())
        return false;
    g_filter = new PaneClickFilter(mainWnd);
    // The main window owns the filter from here on.
    g_filter->setParent(mainWnd);
    QCoreApplication::instance()->installEventFilter(g_filter);
    return true;
}

void RemovePaneClickActivation()
{
    // Deleting null does nothing, so this may be called at any time; Qt drops a destroyed object
    // from the application's filters by itself.
    delete g_filter.data();
    g_filter = nullptr;
}
