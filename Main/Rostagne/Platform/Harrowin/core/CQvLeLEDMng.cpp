/*
 * Keeps a fixed table of lamp values and announces changes to the event sink. A write samples the
 * panel-lock and remote states, decides under m_lock whether to announce the lamp, lamp 1 or
 * nothing, and raises the event afterwards.
 */
#include "CQvLeLEDMng.h"

CQvLeLEDMng::CQvLeLEDMng(IQvEventSink *events, StateQuery panelLock, StateQuery remote)
    : m_events(events), m_panelLock(std::move(panelLock)), m_remote(std::move(remote))
{
    // Lamps are added only here, starting at 0, so a failed lookup later means an unknown id.
    for (uint32_t id = kFirstLed; id <= kLastLed; ++id)
        m_leds.emplace(id, 0);
}

int CQvLeLEDMng::GetLEDStatus(uint32_t id, int32_t *status)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_leds.find(id);
    if (it == m_leds.end())
        return kUnknownLed;
    if (status != nullptr)
        *status = it->second;
    return 0;
}

int CQvLeLEDMng::SetLEDStatus(uint32_t id, int32_t status)
{
    // Queried before the lock is taken, so the callbacks never run while m_lock is held.
    const int panelLock = m_panelLock ? m_panelLock() : 0;
    const int remote = m_remote ? m_remote() : 0;
    QVLEDSTATUS announce{0, 0};
    bool raise = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_leds.find(id);
        if (it == m_leds.end())
            return kUnknownLed;
        if (it->second != status) {
            it->second = status;
            announce = QVLEDSTATUS{id, status};
            raise = true;
        } else if (panelLock != m_lastPanelLock || remote != m_lastRemote) {
            announce = QVLEDSTATUS{1, 0}; // redraw lamp 1; the status field means nothing
            raise = true;
        }
        // Not reached for an unknown id, so a moved state is still noticed by the next valid
        // write.
        m_lastPanelLock = panelLock;
        m_lastRemote = remote;
    }
    // Delivered outside the lock: a receiver may read the lamps.
    if (raise && m_events != nullptr)
        m_events->RaiseEvent(QVEVENT_LED_STATUS, &announce);
    return 0;
}
