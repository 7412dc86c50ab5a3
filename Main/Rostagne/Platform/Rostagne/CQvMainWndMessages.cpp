#include "CQvMainWnd.h"

int CQvMainWnd::OnManagerEvent(void *, DWORD, void *)
{
    return 0;
}

LRESULT CQvMainWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CQvDialog::WindowProc(message, wParam, lParam);
}

void CQvMainWnd::moveEvent(QMoveEvent *event)
{
    CQvDialog::moveEvent(event);
}
void CQvMainWnd::changeEvent(QEvent *event)
{
    CQvDialog::changeEvent(event);
}
void CQvMainWnd::paintEvent(QPaintEvent *event)
{
    CQvDialog::paintEvent(event);
}
