#include "CQvSplashDlg.h"
#include "QvUnitVersionCheck.h"

#include "AmIf.h"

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
