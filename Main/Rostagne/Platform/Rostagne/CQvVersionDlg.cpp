#include "CQvVersionDlg.h"

#include "CQvButtons.h"

#include <QLabel>

CQvVersionDlg::CQvVersionDlg(QWidget *parent) : CQvDialog(IDD_VERSION, parent) {}
CQvVersionDlg::~CQvVersionDlg() = default;

QString CQvVersionDlg::ReadInstallerVersion()
{
    return "--.--.--";
}
QString CQvVersionDlg::ReadSerialNumber()
{
    return "----------";
}
QString CQvVersionDlg::ReadRunningTime()
{
    return "0 hour 0 minutes";
}

void CQvVersionDlg::OnInitDialog()
{
    CQvDialog::OnInitDialog();
}

void ShowVersionDialog()
{
    CQvVersionDlg dlg(nullptr);
    dlg.DoModal();
}
