/*
 * Runs a dialog modally and moves the Tab focus through a list that can span nested dialogs and
 * tab pages. Qt's Tab handling enters at focusNextPrevChild and goes to MoveFocus, which rebuilds
 * the flat order on each call, so controls hidden or disabled since the last step drop out. Which
 * list is used depends on window messages: a dialog asks its ancestors with QVCT_WM_DIALOG_QUERY,
 * and WindowProc answers with UseFocusList. DoModal sets its flag before exec, because
 * OnInitDialog registers a window handle only under that flag.
 */
#include "CQvDialog.h"

#include "AmIf.h"
#include "CQvCtCtrlBase.h"
#include "CQvIPAddressEditBox.h"
#include "CQvTabCtrl.h"
#include "port/message.h"
#include "port/ui/message_pump.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

CQvDialog::CQvDialog(uint32_t templateId, QWidget *parent) : CQvGradationDialog(templateId, parent) {}

CQvDialog::~CQvDialog()
{
    FocusList.clear();
}

void CQvDialog::OnInputModeNotify(int32_t, int32_t) {}

int CQvDialog::DoModal()
{
    m_modal = true;
    int result = exec();
    if (m_registeredModal)
        AmIfReleaseModalDlgHandle(m_registeredModal);
    m_registeredModal = nullptr;
    m_modal = false;
    return result;
}

void CQvDialog::OnInitDialog()
{
    CQvGradationDialog::OnInitDialog();
    // A dialog opened without DoModal is not registered. The handle is kept so that DoModal
    // releases exactly the one registered here.
    if (m_modal && WindowHandle()) {
        AmIfRegistModalDlgHandle(WindowHandle());
        m_registeredModal = WindowHandle();
    }
}

LRESULT CQvDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case port::WM_HELP:
        return 1;
    case QVCT_WM_DISABLED:
        return 0;
    case QVCT_WM_INPUTMODE_CHANGED:
        OnInputModeNotify(static_cast<int32_t>(wParam), static_cast<int32_t>(lParam));
        return 0;
    case QVCT_WM_DIALOG_QUERY:
        if (wParam == 1)
            return UseFocusList;
        if (wParam == 2)
            return QueryHook(static_cast<intptr_t>(lParam));
        return 0;
    case QVCT_WM_DIALOG_SHOWN:
        // Focus still on the dialog itself means that no control has taken it, so the first or
        // last one gets it now.
        if (QApplication::focusWidget() == this)
            MoveFocus(QvCtShiftHeld(nullptr));
        return 0;
    default:
        return CQvGradationDialog::WindowProc(message, wParam, lParam);
    }
}

bool CQvDialog::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab always end here, whether or not anything moves.
    MoveFocus(!next);
    return true;
}

bool CQvDialog::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Alt+Enter is swallowed.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::AltModifier))
            return true;
    }
    return CQvGradationDialog::event(event);
}

void CQvDialog::showEvent(QShowEvent *event)
{
    CQvGradationDialog::showEvent(event);
    if (WindowHandle())
        port::PostMessage(WindowHandle(), QVCT_WM_DIALOG_SHOWN, 0, 0);
}

const CQvDialog *CQvDialog::FocusContainer() const
{
    // With the value 1 the dialog walks its own list. Otherwise the nearest ancestor whose window
    // answers nonzero decides, and the search ends there even if the cast gives null.
    if (UseFocusList == 1)
        return this;
    for (const QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        HWND h = port::ui::WindowOf(w);
        if (h && port::SendMessage(h, QVCT_WM_DIALOG_QUERY, 1, 0) != 0)
            return dynamic_cast<const CQvDialog *>(w);
    }
    return nullptr;
}

namespace
{
void CollectFrom(const std::vector<QWidget *> &list, std::vector<QWidget *> &out)
{
    for (QWidget *member : list) {
        if (!member || !member->isVisible() || !member->isEnabled())
            continue;
        if (auto *dialog = dynamic_cast<CQvDialog *>(member)) {
            // A nested dialog with 0 adds its controls at its own place in the list; another value
            // keeps them out.
            if (dialog->UseFocusList == 0)
                CollectFrom(dialog->FocusList, out);
            continue;
        }
        if (!(member->focusPolicy() & Qt::TabFocus))
            continue;
        // Duplicates would trap the walk: in A, B, A, C the step after the second A finds the
        // first one and returns to B, so C is not reached.
        if (std::find(out.begin(), out.end(), member) == out.end())
            out.push_back(member);
        if (auto *tabs = dynamic_cast<CQvTabCtrl *>(member)) {
            if (CQvDialog *page = tabs->PageOf(tabs->currentIndex()))
                CollectFrom(page->FocusList, out);
        }
    }
}
} // namespace

std::vector<QWidget *> CQvDialog::CollectFocusOrder() const
{
    std::vector<QWidget *> order;
    if (const CQvDialog *container = FocusContainer())
        CollectFrom(container->FocusList, order);
    return order;
}

int32_t CQvDialog::MoveFocus(bool backwards)
{
    std::vector<QWidget *> order = CollectFocusOrder();
    if (order.empty())
        return 1;
    QWidget *focus = QApplication::focusWidget();
    // The focus sits in a field inside the address box, while the order holds the box.
    if (focus && dynamic_cast<CQvIPAddressEditBox *>(focus->parentWidget()))
        focus = focus->parentWidget();
    auto it = std::find(order.begin(), order.end(), focus);
    QWidget *chosen = nullptr;
    // The walk wraps round: in A, B, C it goes from C to A, and backwards from A to C.
    if (!backwards)
        chosen = (it == order.end() || it + 1 == order.end()) ? order.front() : *(it + 1);
    else
        chosen = (it == order.end() || it == order.begin()) ? order.back() : *(it - 1);
    chosen->setFocus(Qt::TabFocusReason);
    return 1;
}
