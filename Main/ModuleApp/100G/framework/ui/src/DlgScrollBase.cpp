/*
 * Builds a dialog whose content pane can be taller than the dialog and slides it up and down
 * behind a clipping pane with a vertical bar. Both constructors run Build, which nests FPaneInner
 * in FPaneScroll in FPaneClient. A dialog resize leads to PlacePanes, and the resulting resize of
 * FPaneScroll reaches UpdateScrollRange through the event filter. The rule throughout is that the
 * bar's value equals minus the y of FPaneInner; ScrollTo and UpdateScrollRange keep both sides in
 * step with the bar's signals blocked.
 */
#include "framework/ui/DlgScrollBase.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace framework
{

namespace
{

constexpr int kScrollClientWidth = 710;
constexpr int kScrollClientHeight = 211;
constexpr int kPaneClientWidth = 593;
constexpr int kBarWidth = 48;

} // namespace

TForm_ScrollBase::TForm_ScrollBase(TForm_App &owner)
    : TForm_DialogBase(owner), FPaneClientWidth(kPaneClientWidth)
{
    Build();
}

TForm_ScrollBase::TForm_ScrollBase(QWidget *owner)
    : TForm_DialogBase(owner), FPaneClientWidth(kPaneClientWidth)
{
    Build();
}

void TForm_ScrollBase::Build()
{
    setObjectName("Form_ScrollBase");
    // A sizeable border.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(kScrollClientWidth, kScrollClientHeight);
    CmdApply()->hide();
    CmdCancel()->move(CmdCancel()->x(), 64);

    FPaneClient = new QWidget(this);
    FPaneClient->setObjectName("PaneClient");
    FPaneScroll = new QWidget(FPaneClient);
    FPaneScroll->setObjectName("PaneScroll");
    FPaneInner = new QWidget(FPaneScroll);
    FPaneInner->setObjectName("PaneInner");
    FPaneInner->setContentsMargins(kInnerBorder, kInnerBorder, kInnerBorder, kInnerBorder);
    FSbVert = new QScrollBar(Qt::Vertical, FPaneScroll);
    FSbVert->setObjectName("SbVert");
    FSbVert->setPageStep(0);
    FSbVert->setSingleStep(kSmallChange);
    FSbVert->setFocusPolicy(Qt::NoFocus);
    connect(FSbVert, &QScrollBar::valueChanged, this, [this](int pos) { ScrollTo(pos); });
    FPaneScroll->installEventFilter(this);
    // The focus entering a control of the content brings it into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now != nullptr && FPaneInner->isAncestorOf(now))
            ControlEntered(now);
    });
    // A hidden widget gets its resize event only when it is shown, so the first layout is made
    // here.
    PlacePanes();
}

void TForm_ScrollBase::PlacePanes()
{
    FPaneClient->setGeometry(0, 0, FPaneClientWidth, height());
    // With a height of 211 and a top band of 40 the scroll pane starts at y 40 and is 171 high; a
    // band taller than the dialog gives 0, not a negative height.
    FPaneScroll->setGeometry(0, FTopBand, FPaneClient->width(),
                             std::max(0, FPaneClient->height() - FTopBand));
    FSbVert->setGeometry(FPaneScroll->width() - kBarWidth, 0, kBarWidth, FPaneScroll->height());
    if (FPaneInner->width() == 0)
        FPaneInner->resize(FPaneScroll->width() - kBarWidth, FPaneInner->height());
}

void TForm_ScrollBase::SetPaneLayout(int paneClientWidth, int topBand)
{
    FPaneClientWidth = paneClientWidth;
    FTopBand = topBand;
    PlacePanes();
}

void TForm_ScrollBase::UpdateScrollRange()
{
    const int clientHeight = FPaneScroll->height();
    FSbVert->setVisible(true);
    const int max = FPaneInner->height();
    const int page = clientHeight;
    {
        // Shrinking the range can clamp the value and emit valueChanged, which would move the pane
        // through ScrollTo halfway through this update.
        const QSignalBlocker block(FSbVert);
        FSbVert->setRange(0, std::max(0, max));
    }
    if (page < max && page >= kSmallChange)
        FSbVert->setPageStep(page - kSmallChange);
    else
        FSbVert->setVisible(false);
    // Closes the gap below the content after the view has grown: view 200, content 500, y -400
    // leaves the bottom at 100, so y becomes -300. Content shorter than the view is put at 0.
    if (FPaneInner->y() + FPaneInner->height() < clientHeight) {
        const int top = clientHeight - FPaneInner->height();
        FPaneInner->move(FPaneInner->x(), top <= 0 ? top : 0);
    }
    const QSignalBlocker block(FSbVert);
    FSbVert->setValue(-FPaneInner->y());
}

void TForm_ScrollBase::ScrollTo(int pos)
{
    // The bar's page size is 0: the position may reach its maximum.
    const int p = std::clamp(pos, 0, FSbVert->maximum());
    {
        const QSignalBlocker block(FSbVert);
        FSbVert->setValue(p);
    }
    FPaneInner->move(FPaneInner->x(), -p);
}

void TForm_ScrollBase::EnsureVisible(QWidget *ctrl)
{
    if (ctrl == nullptr || !FPaneInner->isAncestorOf(ctrl))
        return;
    // View 200, border 8, bar at 0, control at y 300 and 20 high: lower is 128, upper 292, so the
    // bar goes to 128. A negative result is clamped in ScrollTo.
    const int y = ctrl->mapTo(FPaneInner, QPoint(0, 0)).y();
    const int lower = y + ctrl->height() + kInnerBorder - FPaneScroll->height();
    const int upper = y - kInnerBorder;
    // When both cannot hold, the control's top is shown.
    const int pos = std::min(std::max(FSbVert->value(), lower), upper);
    ScrollTo(pos);
}

void TForm_ScrollBase::showEvent(QShowEvent *event)
{
    TForm_DialogBase::showEvent(event);
    // The event filter watches FPaneScroll only, so a content height changed before showing is
    // picked up here.
    UpdateScrollRange();
}

void TForm_ScrollBase::resizeEvent(QResizeEvent *event)
{
    TForm_DialogBase::resizeEvent(event);
    PlacePanes();
}

bool TForm_ScrollBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FPaneScroll && event->type() == QEvent::Resize)
        UpdateScrollRange();
    return TForm_DialogBase::eventFilter(watched, event);
}

} // namespace framework
