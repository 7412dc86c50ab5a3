/*
 * Keeps an ordered list of sub-managers and passes each platform-wide call on to them one by one.
 * Start-up, notification and settings calls walk the list forwards, while Disconnect and Exit walk
 * it backwards, so a sub-manager is taken down before those added ahead of it. The order of the
 * Add calls is therefore the dependency order. Connect, SaveSetting and LoadSetting can end early
 * on an answer; the other walks go through the whole list.
 */
#include "CQvSubMngList.h"

// The pointer must be non-null and outlive its use through the list, since the broadcasts
// dereference it without a test.
void CQvSubMngList::Add(CQvSubMng *subManager, std::string logName)
{
    m_entries.push_back(Entry{subManager, std::move(logName)});
}

CQvSubMng *CQvSubMngList::Get(std::size_t index) const
{
    return index < m_entries.size() ? m_entries[index].subManager : nullptr;
}

// The reference points into the entry itself, so a later Add, which may move the entries, can
// invalidate it.
const std::string &CQvSubMngList::GetSubManagerName(const CQvSubMng *subManager) const
{
    // Static, so that the reference returned for an unknown sub-manager stays valid after the
    // call.
    static const std::string kNone;
    for (const Entry &e : m_entries)
        if (e.subManager == subManager)
            return e.logName;
    return kNone;
}

void CQvSubMngList::Report(const std::string &line)
{
    // Calling an empty std::function throws, so the test is what makes the progress callback
    // optional.
    if (m_progress)
        m_progress(line);
}

void CQvSubMngList::Create(uint32_t createMode)
{
    for (const Entry &e : m_entries)
        e.subManager->DoCreate(createMode);
}

CQvSubMngList::ConnectOutcome CQvSubMngList::Connect(HWND window)
{
    for (const Entry &e : m_entries) {
        const int answer = e.subManager->DoConnect(window);
        // Any answer other than stop or abort lets the walk go on. After an early return the
        // sub-managers ahead of this one have already had DoConnect and are not disconnected here.
        if (answer == QVSUBMNG_CONNECT_STOP)
            return ConnectOutcome::Stopped;
        if (answer == QVSUBMNG_CONNECT_ABORT)
            return ConnectOutcome::Abort;
    }
    return ConnectOutcome::Done;
}

void CQvSubMngList::Disconnect()
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        // Reported before the call, so the last progress line names the sub-manager still at work
        // if the call hangs.
        Report(it->logName + " DoDisconnect() running...");
        it->subManager->DoDisconnect();
    }
}

void CQvSubMngList::Exit()
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        Report(it->logName + " DoExit() running...");
        it->subManager->DoExit();
    }
}

void CQvSubMngList::NotifyMainWindowEnable(BOOL enable)
{
    for (const Entry &e : m_entries)
        e.subManager->DoNotifyMainWindowEnable(enable);
}

void CQvSubMngList::NotifyPanelLock(BOOL locked)
{
    for (const Entry &e : m_entries)
        e.subManager->DoNotifyPanelLock(locked);
}

void CQvSubMngList::InitializeAll()
{
    for (const Entry &e : m_entries)
        e.subManager->DoInitialize();
}

int CQvSubMngList::SaveSetting(CQvFlFile *file, uint32_t value)
{
    for (const Entry &e : m_entries) {
        const int result = e.subManager->SaveSetting(file, 1, value);
        if (result != 0)
            return result;
    }
    return 0;
}

int CQvSubMngList::LoadSetting(CQvFlFile *file, uint32_t value, void *result)
{
    for (const Entry &e : m_entries) {
        // One result pointer is handed to each sub-manager in turn, until one gives a non-zero
        // answer.
        const int answer = e.subManager->LoadSetting(file, 1, value, result);
        if (answer != 0)
            return answer;
    }
    return 0;
}
