#include "port/ui/window_ops.h"

#include "port/ui/message_pump.h"

#include <QPoint>
#include <QWidget>

namespace port::ui
{

bool ShowWindowByHandle(HWND hwnd)
{
    QWidget *widget = WidgetOf(hwnd);
    if (widget == nullptr)
        return false;
    widget->show();
    return true;
}

bool HideWindowByHandle(HWND hwnd)
{
    QWidget *widget = WidgetOf(hwnd);
    if (widget == nullptr)
        return false;
    widget->hide();
    return true;
}

bool MoveWindowByHandle(HWND hwnd, int x, int y, int width, int height, bool repaint)
{
    QWidget *widget = WidgetOf(hwnd);
    if (widget == nullptr || width < 0 || height < 0)
        return false;
    widget->setGeometry(x, y, width, height);
    if (repaint)
        widget->update();
    return true;
}

bool RaiseWindowByHandle(HWND hwnd)
{
    QWidget *widget = WidgetOf(hwnd);
    if (widget == nullptr)
        return false;
    widget->raise();
    return true;
}

bool EnableWindowByHandle(HWND hwnd, bool enable)
{
    QWidget *widget = WidgetOf(hwnd);
    if (widget == nullptr)
        return false;
    widget->setEnabled(enable);
    return true;
}

bool FocusWindowByHandle(HWND hwnd)
{
    QWidget *widget = WidgetOf(hwnd);
    if (widget == nullptr)
        return false;
    widget->setFocus(Qt::OtherFocusReason);
    return true;
}

bool RepaintWindowByHandle(HWND hwnd, bool now)
{
    QWidget *widget = WidgetOf(hwnd);
    if (widget == nullptr)
        return false;
    if (now)
        widget->repaint();
    else
        widget->update();
    return true;
}

bool WindowRectByHandle(HWND hwnd, WindowRect &rect)
{
    QWidget *widget = WidgetOf(hwnd);
    if (widget == nullptr)
        return false;
    const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
    rect.left = topLeft.x();
    rect.top = topLeft.y();
    rect.right = topLeft.x() + widget->width();
    rect.bottom = topLeft.y() + widget->height();
    return true;
}

} // namespace port::ui
