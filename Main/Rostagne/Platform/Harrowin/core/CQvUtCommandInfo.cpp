/*
 * Turns constant command records into changeable information and state records and answers lookups
 * by command identifier. SetCommandTable fills three parallel vectors, where one index means one
 * command, and a map from identifier to that index; the lookups and changes go through Find. Icon
 * handles come from a cache keyed by resource number, which outlives a rebuild of the table.
 * SetCheck and SetEnable change the state first and then raise an event if the caller asked for
 * one and a sink is set.
 */
#include "CQvUtCommandInfo.h"

int CQvUtCommandInfo::SetCommandTable(const QVCOMMANDDEF *records, std::size_t count)
{
    // A null array gives an empty table whatever the count, so the loop never reads from it.
    if (records == nullptr)
        count = 0;
    // Replacing the vectors invalidates pointers handed out earlier by GetCommandInfo and
    // GetCommandState.
    m_icons.assign(count, IconSet{});
    m_info.assign(count, QVEXTENDCOMMANDINFO{});
    m_state.assign(count, QVEXTENDCOMMANDSTATE{});
    m_idMap.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const QVCOMMANDDEF &r = records[i];
        IconSet &icons = m_icons[i];
        icons.icon = r.wIcon != 0 ? GetIcon(r.wIcon) : nullptr;
        icons.unchecked = r.wIconUnchecked != 0 ? GetIcon(r.wIconUnchecked) : nullptr;
        icons.checked = r.wIconChecked != 0 ? GetIcon(r.wIconChecked) : nullptr;
        m_info[i] = QVEXTENDCOMMANDINFO{r.dwCommandID, r.dwType, r.lpszShortName, icons.icon};
        // The starting icon follows the check value: a record with icons 4005, 4004, 4005 and
        // nCheck 0 shows 4004 in its state, while its information record holds 4005.
        m_state[i] = QVEXTENDCOMMANDSTATE{r.nCheck != 0 ? icons.checked : icons.unchecked, r.lpszLongName,
                                          r.nEnable, r.nCheck};
        m_idMap.emplace(r.dwCommandID, i); // keeps the first record of an identifier
    }
    return 1;
}

HICON CQvUtCommandInfo::GetIcon(uint16_t resourceId)
{
    if (resourceId == 0)
        return nullptr;
    auto it = m_iconMap.find(resourceId);
    if (it != m_iconMap.end())
        return it->second;
    HICON icon = QvIconFromResource(resourceId);
    // A null result is cached too, so a failed load is not tried again until FreeIcons empties the
    // map.
    m_iconMap.emplace(resourceId, icon);
    return icon;
}

const std::size_t *CQvUtCommandInfo::Find(uint32_t commandId) const
{
    auto it = m_idMap.find(commandId);
    return it == m_idMap.end() ? nullptr : &it->second;
}

void CQvUtCommandInfo::Notify(uint32_t commandId, int32_t value, int32_t notify)
{
    if (notify == 0 || m_sink == nullptr)
        return;
    // The change record lives on the stack, so the sink may use the pointer only during
    // RaiseEvent.
    QVCOMMANDSTATECHANGE change{commandId, value, notify};
    m_sink->RaiseEvent(QVEVENT_COMMAND_STATE, &change);
}

int CQvUtCommandInfo::SetCheck(uint32_t commandId, int32_t check, int32_t notify)
{
    const std::size_t *index = Find(commandId);
    if (index == nullptr)
        return 0;
    QVEXTENDCOMMANDSTATE &state = m_state[*index];
    if (state.nCheck == check)
        return 1;
    // The state stores just 0 or 1, while the event below carries the caller's value: a check of 5
    // is stored as 1 and reported as 5.
    state.nCheck = check != 0 ? 1 : 0;
    HICON icon = state.nCheck != 0 ? m_icons[*index].checked : m_icons[*index].unchecked;
    // Without an icon for the new check state the old icon stays and no event is raised.
    if (icon == nullptr)
        return 0;
    state.hIcon = icon;
    Notify(commandId, check, notify);
    return 1;
}

int CQvUtCommandInfo::SetEnable(uint32_t commandId, int32_t enable, int32_t notify)
{
    const std::size_t *index = Find(commandId);
    if (index == nullptr)
        return 0;
    QVEXTENDCOMMANDSTATE &state = m_state[*index];
    // Setting the value it already has raises no event, even when notify is set.
    if (state.nEnable != enable) {
        state.nEnable = enable;
        Notify(commandId, enable, notify);
    }
    return 1;
}

int CQvUtCommandInfo::FreeIcons()
{
    // Only the cache is emptied; the records keep the handles they already hold.
    m_iconMap.clear();
    return 1;
}

uint32_t CQvUtCommandInfo::GetCommandID(std::size_t index) const
{
    return index < m_info.size() ? m_info[index].dwCommandID : 0;
}

// Points into the table and is valid until the next SetCommandTable; null for an unknown
// identifier.
QVEXTENDCOMMANDINFO *CQvUtCommandInfo::GetCommandInfo(uint32_t commandId)
{
    const std::size_t *index = Find(commandId);
    return index != nullptr ? &m_info[*index] : nullptr;
}

QVEXTENDCOMMANDSTATE *CQvUtCommandInfo::GetCommandState(uint32_t commandId)
{
    const std::size_t *index = Find(commandId);
    return index != nullptr ? &m_state[*index] : nullptr;
}
