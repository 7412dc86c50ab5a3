// The platform object's list of sub-managers and its broadcasts: create,
// connect, main-window enable, panel lock, initialize, save and load in list
// order; disconnect and exit in reverse order.
#pragma once

#include "CQvSubMng.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CQvSubMngList
{
  public:
    enum class ConnectOutcome {
        Done,    // every sub-manager connected (404 is passed over)
        Stopped, // a sub-manager answered 405: the connect ends with 0
        Abort,   // a sub-manager answered 406: the application ends with 406
    };

    // Progress lines ("FileMng DoExit() running..."); none by default.
    using Progress = std::function<void(const std::string &)>;

    // The list does not own the sub-managers.
    void Add(CQvSubMng *subManager, std::string logName);
    std::size_t GetCount() const { return m_entries.size(); }
    CQvSubMng *Get(std::size_t index) const;
    // The log name of a sub-manager of the list ("" when not in it).
    const std::string &GetSubManagerName(const CQvSubMng *subManager) const;
    void SetProgress(Progress progress) { m_progress = std::move(progress); }

    void Create(uint32_t createMode);
    ConnectOutcome Connect(HWND window);
    void Disconnect();
    void Exit();
    void NotifyMainWindowEnable(BOOL enable);
    void NotifyPanelLock(BOOL locked);
    void InitializeAll();
    // The first non-zero answer; later sub-managers are skipped.
    int SaveSetting(CQvFlFile *file, uint32_t value);
    int LoadSetting(CQvFlFile *file, uint32_t value, void *result);

  private:
    struct Entry {
        CQvSubMng *subManager;
        std::string logName;
    };
    void Report(const std::string &line);

    std::vector<Entry> m_entries;
    Progress m_progress;
};
