#include "CQvMainWnd.h"

#include "CQvFunctionDlg.h"
#include "CQvShortCutDlg.h"
#include "CQvSplashDlg.h"

CQvMainWnd::CQvMainWnd() : CQvDialog(IDD_ROSTAGNE_DIALOG, nullptr) {}

CQvMainWnd::~CQvMainWnd() = default;

bool CQvMainWnd::Create()
{
    return true;
}

void CQvMainWnd::ExitOperation()
{
    m_exitDone = true;
}

QRect CQvMainWnd::ClientScreenRect() const
{
    return QRect(mapToGlobal(QPoint(0, 0)), size());
}

std::string CQvMainWnd::SettingsFile()
{
    return {};
}

std::string CQvMainWnd::DebugProfileFile()
{
    return {};
}

void CQvMainWnd::OnInitDialog()
{
    CQvDialog::OnInitDialog();
}

void CQvMainWnd::closeEvent(QCloseEvent *event)
{
    CQvDialog::closeEvent(event);
}
void CQvMainWnd::showEvent(QShowEvent *event)
{
    CQvDialog::showEvent(event);
}
void CQvMainWnd::keyPressEvent(QKeyEvent *event)
{
    CQvDialog::keyPressEvent(event);
}
void CQvMainWnd::reject() {}
void CQvMainWnd::accept() {}
