// The cursor keypad window's run for the common control manager: the window
// over the request, owned by the main window's widget when it has one, with
// the manager's one-box flag.
#include "CQvAmHarrowin.h"
#include "CQvCcCursorKeypadDlg.h"
#include "QvCcWindows.h"

#include "port/ui/message_pump.h"

#include <QApplication>

int32_t QvCcRunCursorKeypadWindow(QVCURSORKEYPADINFO *info, HWND owner)
{
    if (info == nullptr || QApplication::instance() == nullptr)
        return 1;
    QWidget *ownerWidget = owner != nullptr ? port::ui::WidgetOf(owner) : nullptr;
    CQvCcCursorKeypadDlg window(ownerWidget != nullptr ? ownerWidget->window() : nullptr);
    window.SetRequest(info);
    window.IsOneBox = [] { return QvAmHarrowin().IsOneBox() != 0; };
    window.RunModal();
    return 1;
}
