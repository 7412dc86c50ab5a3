/*
 * Builds the dialog from its IDD_UNIT_CHECK id and leaves initialisation and painting to the
 * CQvDialog base class.
 */
#include "CQvUnitCheckDlg.h"

#include "CQvButtons.h"

#include <QLabel>

CQvUnitCheckDlg::CQvUnitCheckDlg(QWidget *parent) : CQvDialog(IDD_UNIT_CHECK, parent) {}
CQvUnitCheckDlg::~CQvUnitCheckDlg() = default;

void CQvUnitCheckDlg::OnInitDialog()
{
    CQvDialog::OnInitDialog();
}

void CQvUnitCheckDlg::paintEvent(QPaintEvent *event)
{
    CQvDialog::paintEvent(event);
}
