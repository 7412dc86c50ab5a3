#include "CQvFunctionDlg.h"
#include "CQvSplashDlg.h"
#include "QvUnitVersionCheck.h"

#include "AmIf.h"

CQvFunctionDlg::CQvFunctionDlg(QWidget *parent) : QWidget(parent) {}
CQvFunctionDlg::~CQvFunctionDlg() = default;

void CQvFunctionDlg::InitChannels()
{
    HQVCHANNEL first = nullptr;
    HQVCHANNEL second = nullptr;
    AmIfGetVisibleChannel(&first, &second);
    m_hActiveChannel = first != nullptr ? first : second;
    UpdateLabels();
}

void CQvFunctionDlg::UpdateLabels()
{
    ++m_labelUpdates;
}

void CQvFunctionDlg::RemoveEventReceiver() {}

CQvSplashDlg::CQvSplashDlg(QWidget *parent) : QWidget(parent) {}
CQvSplashDlg::~CQvSplashDlg() = default;

namespace
{
int g_versionCheckRuns = 0;
}

void QvRunUnitVersionCheck(QWidget *)
{
    ++g_versionCheckRuns;
}
int QvUnitVersionCheckRuns()
{
    return g_versionCheckRuns;
}
