// Event numbers of the manager and the sink through which its parts raise
// them.
#pragma once

#include "port/handles.h"

enum : DWORD {
    QVEVENT_ACTIVE_CHANNEL = 10006,
    QVEVENT_COMMAND_LIST = 10008,
    QVEVENT_COMMAND_LIST_OR_STATE = 10009,
    QVEVENT_COMMAND_STATE = 10010,
    QVEVENT_TICK = 10011,
    QVEVENT_STATUS_MESSAGE = 10012,
    QVEVENT_REMOTE_STATE = 10013,
    QVEVENT_LED_STATUS = 10015,
    QVEVENT_UNIT_STATES = 10016,
    QVEVENT_DISCONNECT = 10255,
    QVEVENT_LOGGING_STATE = 11000,
};

// Where a part of the manager raises its events (the event manager in the
// running system; a recorder in tests).
class IQvEventSink
{
  public:
    virtual ~IQvEventSink() = default;
    virtual void RaiseEvent(DWORD eventId, void *parameter) = 0;
};
