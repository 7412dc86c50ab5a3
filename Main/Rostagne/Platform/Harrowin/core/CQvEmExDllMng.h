// The place of extension libraries ("ExtendDll\"). Nothing in the system
// loads one, so the list stays empty and every hook gives its empty answer.
#pragma once

#include "CQvSubMng.h"

#include "port/handles.h"

#include <cstddef>
#include <cstdint>

class CQvEmExDllMng : public CQvSubMng
{
  public:
    enum : int { QVEXDLL_UNKNOWN_HANDLE = 9, QVEXDLL_REFUSED = 10 };

    int OnConnect(HWND window) override;
    void Initialize() override;

    virtual std::size_t GetDllCount() const { return 0; }
    virtual void *GetDll(std::size_t) const { return nullptr; }
    virtual void *FindDllByName(const char *) const { return nullptr; }
    virtual void *FindDllByCommand(const QVCOMMANDID *) const { return nullptr; }

    // Hooks of the command routing.
    std::size_t GetExtendCommandCount() const { return 0; }
    QVCOMMANDID *GetCommandHandle(std::size_t) const { return nullptr; }
    // Logs that no library has that name; null.
    QVCOMMANDID *GetCommandHandleByDllName(const char *dllName, uint32_t commandId) const;
    // Whether the handle is one of the extension commands (none are).
    bool OwnsHandle(const QVCOMMANDID *) const { return false; }
    QVEXTENDCOMMANDINFO *GetCommandInfo(const QVCOMMANDID *) const { return nullptr; }
    QVEXTENDCOMMANDSTATE *GetCommandState(const QVCOMMANDID *) const { return nullptr; }
    // 9 for an unknown handle (logged).
    int ExecCommand(const QVCOMMANDID *handle) const;
    int PreTranslateMessage(void *) const { return 0; }
    void *GetExtDllHandle(const char *) const { return nullptr; }

    using CQvSubMng::ExecCommand;
    using CQvSubMng::GetCommandInfo;
    using CQvSubMng::GetCommandState;
};
