// The platform object's command tables: handles made once per identifier,
// the manager's own command (20001 "Exit"), the owner of every sub-manager
// command, enumeration, and routing of information, state and execution to
// the owner. Handles are compared by value against the tables and never
// followed unless they are known, so a stale or foreign handle is harmless.
#pragma once

#include "CQvEmExDllMng.h"
#include "CQvSubMngList.h"
#include "QvCommand.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CQvAmCommandTable
{
  public:
    enum : int {
        QVEXEC_DONE = 0,
        QVEXEC_NULL_HANDLE = 4,
        QVEXEC_UNKNOWN_HANDLE = 9,
        QVEXEC_REFUSED = 10,
    };

    // Progress lines under [Init] Status (the caller decides whether the
    // progress record is on).
    using Progress = std::function<void(const std::string &)>;

    explicit CQvAmCommandTable(CQvEmExDllMng *extensions = nullptr) : m_extensions(extensions) {}
    void SetProgress(Progress progress) { m_progress = std::move(progress); }

    // Registration after the create broadcast: the own command, then every
    // sub-manager's commands in list order (a later owner of an identifier
    // replaces an earlier one).
    void Register(const CQvSubMngList &subManagers);
    // Frees every handle and empties the tables (manager exit).
    void Clear();

    std::size_t GetCommandCount() const;
    QVCOMMANDID *GetCommandID(std::size_t index) const;
    QVCOMMANDID *GetCommandIDByDllName(const char *dllName, uint32_t commandId) const;
    QVEXTENDCOMMANDINFO *GetCommandInfo(const QVCOMMANDID *handle);
    QVEXTENDCOMMANDSTATE *GetCommandState(const QVCOMMANDID *handle);
    int ExecCommand(const QVCOMMANDID *handle);

  private:
    struct Owner {
        QVCOMMANDID *handle;
        CQvSubMng *subManager;
        std::string logName;
    };
    QVCOMMANDID *MakeHandle(uint32_t commandId);
    const Owner *FindOwner(const QVCOMMANDID *handle) const;
    bool IsOwn(const QVCOMMANDID *handle) const;
    void Report(const std::string &line);

    CQvEmExDllMng *m_extensions;
    Progress m_progress;
    std::map<uint32_t, std::unique_ptr<QVCOMMANDID>> m_handles;
    // The own command: information and state by handle, in registration order.
    std::vector<std::pair<QVCOMMANDID *, QVEXTENDCOMMANDINFO>> m_ownInfo;
    std::map<const QVCOMMANDID *, QVEXTENDCOMMANDSTATE> m_ownState;
    // Sub-manager commands in the order their handles were made.
    std::vector<Owner> m_owners;
};
