#include "CQvChildDialog.h"

#include "CQvTabCtrl.h"

#include "port/message.h"
#include "port/ui/message_pump.h"

CQvChildDialog::CQvChildDialog(uint32_t templateId, QWidget *parent) : CQvDialog(templateId, parent) {}

CQvChildDialog::~CQvChildDialog() = default;

int32_t CQvChildDialog::IsShown() const
{
    return WindowHandle() != nullptr && isVisible() ? 1 : 0;
}

void CQvChildDialog::OnInitDialog()
{
    CQvDialog::OnInitDialog();
    // A child window: drawn inside its parent, never a window of its own.
    if (isWindow() && parentWidget() != nullptr) {
        const bool shown = isVisible();
        setWindowFlags(Qt::Widget);
        if (shown)
            QDialog::setVisible(true);
    }
}

// Only a show or hide of the dialog itself counts, as for a window of its
// own; Qt's show events that follow a parent being shown do not.
void CQvChildDialog::setVisible(bool visible)
{
    const bool was = isVisible();
    CQvDialog::setVisible(visible);
    if (was != isVisible() || visible)
        OnShowWindow(visible, 0);
}

LRESULT CQvChildDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == port::WM_SHOWWINDOW) {
        OnShowWindow(wParam != 0, lParam);
        return 0;
    }
    return CQvDialog::WindowProc(message, wParam, lParam);
}

void CQvChildDialog::OnShowWindow(bool show, LPARAM status)
{
    if (!show)
        return;
    NotifyControlsShown();
    const WPARAM flag = 1;
    // From the top of the z-order (Qt's last child) down.
    const QObjectList children = this->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto *widget = qobject_cast<QWidget *>(*it);
        if (widget == nullptr || widget->isWindow())
            continue;
        if (auto *dialog = dynamic_cast<CQvDialog *>(widget)) {
            if (!dialog->isHidden() && dialog->WindowHandle() != nullptr)
                port::SendMessage(dialog->WindowHandle(), port::WM_SHOWWINDOW, flag, status);
        } else if (auto *tabs = dynamic_cast<CQvTabCtrl *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                CQvDialog *page = tabs->PageOf(i);
                if (page != nullptr && !page->isHidden() && page->WindowHandle() != nullptr)
                    port::SendMessage(page->WindowHandle(), port::WM_SHOWWINDOW, flag, status);
            }
        }
    }
}
