#include "CQvRostagne.h"

#include "CQvMainWnd.h"

namespace
{
CQvRostagne *g_instance = nullptr;
}

CQvRostagne::CQvRostagne()
{
    g_instance = this;
}
CQvRostagne::~CQvRostagne()
{
    g_instance = nullptr;
}
CQvRostagne *CQvRostagne::Instance()
{
    return g_instance;
}
bool CQvRostagne::InitInstance()
{
    return false;
}
int CQvRostagne::ExitInstance(int exitCode)
{
    return exitCode;
}
int CQvRostagne::Run()
{
    return 0;
}
bool CQvRostagne::PreTranslateMessage(MSG *)
{
    return false;
}
int CQvRostagne::OnIdle(LPARAM)
{
    return 0;
}
bool CQvRostagne::FindPreviousInstance()
{
    return false;
}
void CQvRostagne::StartRaiseListener() {}

bool InstallKeyboardHook(CQvMainWnd *)
{
    return false;
}
void RemoveKeyboardHook() {}
bool KeyboardHookInstalled()
{
    return false;
}
