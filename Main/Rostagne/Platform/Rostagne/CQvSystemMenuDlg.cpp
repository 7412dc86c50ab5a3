#include "CQvSystemMenuDlg.h"

CQvSystemMenuDlg::CQvSystemMenuDlg(CQvShortCutDlg *bar, QWidget *parent)
    : CQvChildDialog(IDD, parent), m_pShortCutDlg(bar)
{
}

CQvSystemMenuDlg::~CQvSystemMenuDlg() = default;

void CQvSystemMenuDlg::UpdateEntries()
{
    ++m_entryUpdates;
}
