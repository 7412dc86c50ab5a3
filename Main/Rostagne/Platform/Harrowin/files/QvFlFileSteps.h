// Small steps the file sub-manager's flows share.
#pragma once

#include "CQvFlFileMng.h"

#include <string>

// Shows the host's wait cursor while it lives (no host: nothing).
class CQvFlWaitCursor
{
  public:
    explicit CQvFlWaitCursor(IQvFlFileHost *host) : m_host(host)
    {
        if (m_host != nullptr)
            m_host->ShowWaitCursor(true);
    }
    ~CQvFlWaitCursor()
    {
        if (m_host != nullptr)
            m_host->ShowWaitCursor(false);
    }
    CQvFlWaitCursor(const CQvFlWaitCursor &) = delete;
    CQvFlWaitCursor &operator=(const CQvFlWaitCursor &) = delete;

  private:
    IQvFlFileHost *m_host;
};

// Deletes the file a system path names; a missing file is no failure.
void QvFlRemoveFile(const std::string &path);
