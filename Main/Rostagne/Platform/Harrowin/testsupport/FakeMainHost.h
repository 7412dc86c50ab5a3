// Test stand-in of the main program around the manager: a main window (a
// message window of the calling thread) and a module frame (a widget with a
// window handle, the parent of the channel windows) that record what is sent
// or posted to them, and event receivers registered the way the main
// program registers them (they keep themselves registered across a
// disconnect by clearing the 10255 flag).
#pragma once

#include "CQvEvEventMng.h"

#include "port/handles.h"

#include <cstdint>
#include <mutex>
#include <vector>

class QWidget;

namespace fakes
{

class FakeMainHost
{
  public:
    struct Message {
        HWND window;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    struct Event {
        DWORD id;
        int32_t value; // the 32-bit value pointed to (10011, 10016, 10255), else 0
        intptr_t raw;  // the parameter as a plain value
    };
    using AddReceiver = int (*)(QVEVENTRECEIVERPROC, void *);
    using RemoveReceiver = int (*)(QVEVENTRECEIVERPROC, void *);

    FakeMainHost();
    ~FakeMainHost();
    FakeMainHost(const FakeMainHost &) = delete;
    FakeMainHost &operator=(const FakeMainHost &) = delete;

    HWND MainWindow() const { return m_main; }
    HWND ModuleFrame() const { return m_frame; }

    // Registers the host's receiver through the given entry (the manager's
    // AmIfAddEventReceiver, or a test's own). Whether it keeps itself on
    // a disconnect question: `keepOnDisconnect`.
    void Register(AddReceiver add, bool keepOnDisconnect = true);
    void Unregister(RemoveReceiver remove);
    // The same receiver for an event manager object.
    void Register(CQvEvEventMng &events, bool keepOnDisconnect = true);

    // Serves the calling thread's queue; the number of messages served.
    std::size_t Pump();

    std::vector<Message> Messages();
    std::vector<Event> Events();
    void Clear();

    static int Receiver(void *userValue, DWORD eventId, void *parameter);

  private:
    HWND m_main = nullptr;
    HWND m_frame = nullptr;
    QWidget *m_frameWidget = nullptr;
    bool m_keep = true;
    std::mutex m_lock;
    std::vector<Message> m_messages;
    std::vector<Event> m_events;
};

} // namespace fakes
