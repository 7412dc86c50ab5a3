/*
 * Carries out window operations on the Qt widget that a window handle stands for. The functions
 * pass a small lambda to WithWidget, which finds the widget through WidgetOf and runs the lambda
 * on it. The result true says that a widget was found and the call made, not that Qt or the
 * desktop granted the request.
 */
#include "port/ui/window_ops.h"

#include "port/ui/message_pump.h"

#include <QPoint>
#include <QWidget>

namespace port::ui
{
namespace
{

// Runs `op` on the widget behind the handle; false when there is none.
template <typename Op> bool WithWidget(HWND hwnd, Op op)
{
    QWidget *widget = WidgetOf(hwnd);
    if (widget == nullptr)
        return false;
    op(*widget);
    return true;
}

} // namespace

bool ShowWindowByHandle(HWND hwnd)
{
    return WithWidget(hwnd, [](QWidget &w) { w.show(); });
}

bool HideWindowByHandle(HWND hwnd)
{
    return WithWidget(hwnd, [](QWidget &w) { w.hide(); });
}

bool MoveWindowByHandle(HWND hwnd, int x, int y, int width, int height, bool repaint)
{
    if (width < 0 || height < 0)
        return false;
    return WithWidget(hwnd, [&](QWidget &w) {
        w.setGeometry(x, y, width, height);
        if (repaint)
            w.update();
    });
}

bool RaiseWindowByHandle(HWND hwnd)
{
    return WithWidget(hwnd, [](QWidget &w) { w.raise(); });
}

bool EnableWindowByHandle(HWND hwnd, bool enable)
{
    return WithWidget(hwnd, [enable](QWidget &w) { w.setEnabled(enable); });
}

bool FocusWindowByHandle(HWND hwnd)
{
    return WithWidget(hwnd, [](QWidget &w) { w.setFocus(Qt::OtherFocusReason); });
}

bool RepaintWindowByHandle(HWND hwnd, bool now)
{
    // repaint() paints before it returns, while update() queues a paint for the event loop, where
    // several requests merge into one.
    return WithWidget(hwnd, [now](QWidget &w) { now ? w.repaint() : w.update(); });
}

bool WindowRectByHandle(HWND hwnd, WindowRect &rect)
{
    return WithWidget(hwnd, [&rect](QWidget &w) {
        const QPoint topLeft = w.mapToGlobal(QPoint(0, 0));
        // The last two values lie one past the last pixel: a widget at (10, 20) of 100 by 50 gives
        // {10, 20, 110, 70}. A top-level window's frame is not counted.
        rect = {topLeft.x(), topLeft.y(), topLeft.x() + w.width(), topLeft.y() + w.height()};
    });
}

} // namespace port::ui
