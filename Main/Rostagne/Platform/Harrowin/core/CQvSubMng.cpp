/*
 * Supplies neutral defaults for sub-managers: the hooks do nothing or answer 0, and the command
 * queries go to the shared m_commands table.
 */
#include "CQvSubMng.h"

int CQvSubMng::SaveSetting(CQvFlFile *, uint32_t, uint32_t)
{
    return 0;
}

int CQvSubMng::LoadSetting(CQvFlFile *, uint32_t, uint32_t, void *)
{
    return 0;
}

std::size_t CQvSubMng::GetCommandCount()
{
    return m_commands.GetCount();
}

uint32_t CQvSubMng::GetCommandID(std::size_t index)
{
    return m_commands.GetCommandID(index);
}

QVEXTENDCOMMANDINFO *CQvSubMng::GetCommandInfo(uint32_t commandId)
{
    return m_commands.GetCommandInfo(commandId);
}

QVEXTENDCOMMANDSTATE *CQvSubMng::GetCommandState(uint32_t commandId)
{
    return m_commands.GetCommandState(commandId);
}

// CQvAmCommandTable takes 0 as refused, so an override must return nonzero once it has run the
// command.
int CQvSubMng::ExecCommand(uint32_t)
{
    return 0;
}

int CQvSubMng::OnCreate(uint32_t)
{
    return 0;
}

// Does not release icons; a subclass that filled its command table has to call FreeCommandIcons
// itself.
int CQvSubMng::OnExit()
{
    return 0;
}

int CQvSubMng::OnConnect(HWND)
{
    return 0;
}

int CQvSubMng::OnDisconnect()
{
    return 0;
}

void CQvSubMng::NotifyMainWindowEnable(BOOL) {}

void CQvSubMng::NotifyPanelLock(BOOL) {}

void CQvSubMng::Initialize() {}

void CQvSubMng::SetCommandTable(const QVCOMMANDDEF *records, std::size_t count)
{
    m_commands.SetCommandTable(records, count);
}

void CQvSubMng::FreeCommandIcons()
{
    m_commands.FreeIcons();
}
