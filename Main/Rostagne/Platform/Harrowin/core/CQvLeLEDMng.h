// The status lamps 1 to 15: stored values only, event 10015 on every change,
// and lamp 1 re-announced when the remote or panel-lock state moved since
// the previous write.
#pragma once

#include "CQvSubMng.h"
#include "QvEvents.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

// Parameter of event 10015.
extern "C" typedef struct QVLEDSTATUS {
    uint32_t dwLedID;
    int32_t nStatus;
} QVLEDSTATUS;

class CQvLeLEDMng : public CQvSubMng
{
  public:
    static constexpr uint32_t kFirstLed = 1;
    static constexpr uint32_t kLastLed = 15;
    static constexpr int kUnknownLed = 3;

    // The remote-manager states read at each write (AmIfIsPanelLock,
    // AmIfIsRemote); both 0 when not given.
    using StateQuery = std::function<int()>;

    explicit CQvLeLEDMng(IQvEventSink *events, StateQuery panelLock = {}, StateQuery remote = {});

    // 0, or 3 for an id outside 1..15 (nothing changes, no event).
    int SetLEDStatus(uint32_t id, int32_t status);
    // 0 with the status stored in *status, or 3 (target unchanged).
    int GetLEDStatus(uint32_t id, int32_t *status);

  private:
    IQvEventSink *m_events;
    StateQuery m_panelLock;
    StateQuery m_remote;
    std::mutex m_lock; // serialises writes and reads of the table and the last states
    std::map<uint32_t, int32_t> m_leds;
    int m_lastPanelLock = 0;
    int m_lastRemote = 0;
};
