/*
 * Maps command handles to whoever answers for them. Register gives each identifier one handle in
 * m_handles and notes who owns it, and the lookups then compare the caller's pointer with those
 * tables. Information, state and execution try the manager's own command first, then the
 * sub-managers, then the extension libraries, and a handle that none of them knows is logged. The
 * identifier inside a handle is read only after a table has matched the pointer. Clear ends the
 * life of the handles given out so far.
 */
#include "CQvAmCommandTable.h"

#include "HarrowinStrings.h"
#include "QvSystemCommands.h"

#include <algorithm>
#include <cstdio>

namespace
{

// Eight padded digits make ten characters with the prefix, which fits the buffer: 20001 becomes
// 0x00004E21.
std::string Hex8(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

} // namespace

void CQvAmCommandTable::Report(const std::string &line)
{
    // Calling an empty std::function throws, so with no progress callback set the line is dropped.
    if (m_progress)
        m_progress(line);
}

QVCOMMANDID *CQvAmCommandTable::MakeHandle(uint32_t commandId)
{
    // The index operator adds an empty slot for a new identifier. An identifier seen before keeps
    // its handle, so pointers already given out stay valid when Register runs again.
    auto &slot = m_handles[commandId];
    if (!slot)
        slot = std::make_unique<QVCOMMANDID>(QVCOMMANDID{commandId, 0});
    return slot.get();
}

void CQvAmCommandTable::Register(const CQvSubMngList &subManagers)
{
    QVCOMMANDID *exitHandle = MakeHandle(EXCMD_EXIT);
    HICON exitIcon = QvIconFromResource(kExitIconResource);
    // IsOwn looks in m_ownState, which is filled only below, so this test has to come first. On a
    // repeated Register it stops a second "Exit" row, while the state is simply overwritten.
    if (!IsOwn(exitHandle))
        m_ownInfo.emplace_back(exitHandle, QVEXTENDCOMMANDINFO{EXCMD_EXIT, 1, "Exit", exitIcon});
    m_ownState[exitHandle] = QVEXTENDCOMMANDSTATE{exitIcon, "Exit", 1, 0};

    for (std::size_t s = 0; s < subManagers.GetCount(); ++s) {
        CQvSubMng *sub = subManagers.Get(s);
        const std::size_t count = sub->GetCommandCount();
        for (std::size_t i = 0; i < count; ++i) {
            QVCOMMANDID *handle = MakeHandle(sub->GetCommandID(i));
            // Since one identifier has one handle, a repeat is found here and its row is replaced
            // in place. If two sub-managers both offer 500, there is one row, at the first one's
            // position, owned by the second.
            auto it = std::find_if(m_owners.begin(), m_owners.end(),
                                   [&](const Owner &o) { return o.handle == handle; });
            Owner owner{handle, sub, subManagers.GetSubManagerName(sub)};
            if (it != m_owners.end())
                *it = owner;
            else
                m_owners.push_back(owner);
        }
    }
}

void CQvAmCommandTable::Clear()
{
    // The tables that hold plain handle pointers are emptied before the handles themselves are
    // freed.
    m_ownInfo.clear();
    m_ownState.clear();
    m_owners.clear();
    m_handles.clear();
}

bool CQvAmCommandTable::IsOwn(const QVCOMMANDID *handle) const
{
    return m_ownState.count(handle) != 0;
}

// The result points into m_owners, so it holds only until the next Register or Clear.
const CQvAmCommandTable::Owner *CQvAmCommandTable::FindOwner(const QVCOMMANDID *handle) const
{
    auto it =
        std::find_if(m_owners.begin(), m_owners.end(), [&](const Owner &o) { return o.handle == handle; });
    return it != m_owners.end() ? &*it : nullptr;
}

std::size_t CQvAmCommandTable::GetCommandCount() const
{
    const std::size_t extensions = m_extensions != nullptr ? m_extensions->GetExtendCommandCount() : 0;
    return m_ownInfo.size() + m_owners.size() + extensions;
}

// Treats the three sources as one sequence, subtracting each size before trying the next. With 1
// own and 3 sub-manager commands, index 0 is the own one, 1 to 3 are the sub-managers', and 4 asks
// the extensions for their index 0.
QVCOMMANDID *CQvAmCommandTable::GetCommandID(std::size_t index) const
{
    if (index < m_ownInfo.size())
        return m_ownInfo[index].first;
    index -= m_ownInfo.size();
    if (index < m_owners.size())
        return m_owners[index].handle;
    index -= m_owners.size();
    return m_extensions != nullptr ? m_extensions->GetCommandHandle(index) : nullptr;
}

QVCOMMANDID *CQvAmCommandTable::GetCommandIDByDllName(const char *dllName, uint32_t commandId) const
{
    // A given library name sends the question to the extensions alone; m_handles is searched only
    // when the name is null or empty.
    if (dllName != nullptr && dllName[0] != '\0')
        return m_extensions != nullptr ? m_extensions->GetCommandHandleByDllName(dllName, commandId)
                                       : nullptr;
    auto it = m_handles.find(commandId);
    if (it == m_handles.end()) {
        HarrowinDebugLog(IDS_COMMAND_HANDLE_UNDEFINED, __FILE__, __LINE__);
        return nullptr;
    }
    return it->second.get();
}

// A null handle gets null without a log entry, whereas an unknown one is logged as well.
QVEXTENDCOMMANDINFO *CQvAmCommandTable::GetCommandInfo(const QVCOMMANDID *handle)
{
    if (handle == nullptr)
        return nullptr;
    for (auto &own : m_ownInfo)
        if (own.first == handle)
            return &own.second;
    if (const Owner *owner = FindOwner(handle))
        return owner->subManager->GetCommandInfo(handle->dwCommandID);
    if (m_extensions != nullptr && m_extensions->OwnsHandle(handle))
        return m_extensions->GetCommandInfo(handle);
    HarrowinDebugLog(IDS_COMMAND_HANDLE_UNDEFINED, __FILE__, __LINE__);
    return nullptr;
}

QVEXTENDCOMMANDSTATE *CQvAmCommandTable::GetCommandState(const QVCOMMANDID *handle)
{
    if (handle == nullptr)
        return nullptr;
    auto own = m_ownState.find(handle);
    // The pointer goes straight into m_ownState, so a change made through it is seen by the next
    // caller.
    if (own != m_ownState.end())
        return &own->second;
    if (const Owner *owner = FindOwner(handle))
        return owner->subManager->GetCommandState(handle->dwCommandID);
    if (m_extensions != nullptr && m_extensions->OwnsHandle(handle))
        return m_extensions->GetCommandState(handle);
    HarrowinDebugLog(IDS_COMMAND_HANDLE_UNDEFINED, __FILE__, __LINE__);
    return nullptr;
}

int CQvAmCommandTable::ExecCommand(const QVCOMMANDID *handle)
{
    if (handle == nullptr)
        return QVEXEC_NULL_HANDLE;
    const bool own = IsOwn(handle);
    const Owner *owner = own ? nullptr : FindOwner(handle);
    // Only a handle of the tables is read.
    const bool initSetting = (own || owner != nullptr) && handle->dwCommandID == EXCMD_INIT_SETTING;
    if (initSetting)
        Report("ExecCommand(EXCMD_INIT_SETTING) running...");
    // The own command is not run here: it is reported and answered with QVEXEC_REFUSED.
    if (own) {
        Report("ExecOwnCommand(pCommandID->dwCommandID = " + Hex8(handle->dwCommandID) + ") failed.");
        return QVEXEC_REFUSED;
    }
    if (owner != nullptr) {
        // The name is copied because owner points into m_owners, which the command could change
        // while it runs. After the call only this copy and initSetting are used.
        const std::string name = owner->logName;
        if (initSetting)
            Report(name + ".ExecCommand(EXCMD_INIT_SETTING) running...");
        // Sub-managers answer nonzero for success, the reverse of this method's codes: nonzero
        // becomes 0 and zero becomes 10.
        if (owner->subManager->ExecCommand(handle->dwCommandID) != 0) {
            if (initSetting)
                Report(name + ".ExecCommand(EXCMD_INIT_SETTING) finished.");
            return QVEXEC_DONE;
        }
        if (initSetting)
            Report(name + ".ExecCommand(EXCMD_INIT_SETTING) failed.");
        return QVEXEC_REFUSED;
    }
    if (m_extensions != nullptr && m_extensions->OwnsHandle(handle)) {
        Report("ExDllMng.ExecCommand_ExtendDll(EXCMD_INIT_SETTING) running...");
        // Unlike a sub-manager's answer, the extension's result is passed on unchanged.
        const int result = m_extensions->ExecCommand(handle);
        Report("ExDllMng.ExecCommand_ExtendDll(EXCMD_INIT_SETTING) finished.(return:" + Hex8(result) + ")");
        return result;
    }
    HarrowinDebugLog(IDS_COMMAND_HANDLE_UNSUPPORTED, __FILE__, __LINE__);
    Report("ExecCommand(EXCMD_INIT_SETTING) failed.(Command ID not match)");
    return QVEXEC_UNKNOWN_HANDLE;
}
