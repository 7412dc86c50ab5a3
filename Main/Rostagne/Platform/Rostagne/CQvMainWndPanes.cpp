// The channel panes of the main window and their click activation.
#include "CQvMainWnd.h"
#include "CQvRostagne.h"

HQVCHANNEL CQvMainWnd::FindChannelHandle(DWORD, DWORD, DWORD) const
{
    return nullptr;
}

void CQvMainWnd::LayoutPanes(HQVCHANNEL, HQVCHANNEL) {}

void CQvMainWnd::ChooseStartupPanes() {}

bool CQvRostagne::PaneClickActivation(MSG *)
{
    return false;
}
