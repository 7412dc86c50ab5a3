#include "CQvShortCutDlg.h"

#include <QLabel>
#include <QPainter>

CQvBitmapButton::CQvBitmapButton(QWidget *parent) : QAbstractButton(parent) {}

void CQvBitmapButton::LoadBitmaps(uint32_t upId, uint32_t downId)
{
    m_upId = upId;
    m_downId = downId;
    update();
}

void CQvBitmapButton::paintEvent(QPaintEvent *) {}

CQvShortCutDlg::CQvShortCutDlg(QWidget *parent)
    : CQvChildDialog(IDD, parent), m_SystemMenu(this, parent != nullptr ? parent : this)
{
}

CQvShortCutDlg::~CQvShortCutDlg() = default;

void CQvShortCutDlg::UpdateButtonStates() {}
void CQvShortCutDlg::UpdateLamp(uint32_t) {}
void CQvShortCutDlg::UpdateAllLamps() {}
void CQvShortCutDlg::ShowSystemMenu(BOOL) {}
int32_t CQvShortCutDlg::IsSystemMenuVisible() const
{
    return 0;
}
void CQvShortCutDlg::RemoveEventReceiver() {}
int CQvShortCutDlg::OnManagerEvent(void *, DWORD, void *)
{
    return 0;
}
CQvBitmapButton *CQvShortCutDlg::Button(uint32_t) const
{
    return nullptr;
}
uint32_t CQvShortCutDlg::LampImage(uint32_t) const
{
    return 0;
}
QLabel *CQvShortCutDlg::Lamp(uint32_t) const
{
    return nullptr;
}
void CQvShortCutDlg::OnInitDialog()
{
    CQvChildDialog::OnInitDialog();
}
LRESULT CQvShortCutDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CQvChildDialog::WindowProc(message, wParam, lParam);
}
void CQvShortCutDlg::OnShowWindow(bool show, LPARAM status)
{
    CQvChildDialog::OnShowWindow(show, status);
}
void CQvShortCutDlg::paintEvent(QPaintEvent *event)
{
    CQvChildDialog::paintEvent(event);
}
