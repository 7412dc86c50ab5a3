// Base of the manager's sub-managers: one command table and the operations
// that the platform object broadcasts to every sub-manager.
#pragma once

#include "CQvUtCommandInfo.h"
#include "QvCommand.h"

#include "port/handles.h"

#include <cstddef>
#include <cstdint>

class CQvFlFile;

// Answers of OnConnect that the connect broadcast looks at.
enum : int {
    QVSUBMNG_CONNECT_BIND_FAILED = 404, // logged by the sub-manager; the walk goes on
    QVSUBMNG_CONNECT_STOP = 405,        // the walk stops, the connect ends quietly with 0
    QVSUBMNG_CONNECT_ABORT = 406,       // the walk stops, the application ends with 406
};

class CQvSubMng
{
  public:
    CQvSubMng() = default;
    virtual ~CQvSubMng() = default;
    CQvSubMng(const CQvSubMng &) = delete;
    CQvSubMng &operator=(const CQvSubMng &) = delete;

    virtual int SaveSetting(CQvFlFile *file, uint32_t flag, uint32_t value);
    virtual int LoadSetting(CQvFlFile *file, uint32_t flag, uint32_t value, void *result);
    virtual std::size_t GetCommandCount();
    virtual uint32_t GetCommandID(std::size_t index);
    virtual QVEXTENDCOMMANDINFO *GetCommandInfo(uint32_t commandId);
    virtual QVEXTENDCOMMANDSTATE *GetCommandState(uint32_t commandId);
    virtual int ExecCommand(uint32_t commandId);
    virtual int OnCreate(uint32_t createMode);
    virtual int OnExit();
    virtual int OnConnect(HWND window);
    virtual int OnDisconnect();
    virtual void NotifyMainWindowEnable(BOOL enable);
    virtual void NotifyPanelLock(BOOL locked);
    virtual void Initialize();

    int DoCreate(uint32_t createMode) { return OnCreate(createMode); }
    int DoExit() { return OnExit(); }
    int DoConnect(HWND window) { return OnConnect(window); }
    int DoDisconnect() { return OnDisconnect(); }
    void DoNotifyMainWindowEnable(BOOL enable) { NotifyMainWindowEnable(enable); }
    void DoNotifyPanelLock(BOOL locked) { NotifyPanelLock(locked); }
    void DoInitialize() { Initialize(); }

    CQvUtCommandInfo *GetCommandInfoObject() { return &m_commands; }

  protected:
    // Fills the command table (and loads its icons); called from OnCreate.
    void SetCommandTable(const QVCOMMANDDEF *records, std::size_t count);
    // Releases the icons of SetCommandTable; called from OnExit.
    void FreeCommandIcons();

  private:
    CQvUtCommandInfo m_commands;
};
