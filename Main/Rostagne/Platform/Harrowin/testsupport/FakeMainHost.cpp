#include "FakeMainHost.h"

#include "QvEvents.h"

#include "port/message.h"
#include "port/ui/message_pump.h"

#include <QApplication>
#include <QWidget>

namespace fakes
{

namespace
{

// The widgets of the plug-ins need a QApplication; the host makes one for
// the process when nobody has (the tests run on the offscreen platform).
bool EnsureApplication()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr)
        return true;
    if (QCoreApplication::instance() != nullptr)
        return false;
    static int argc = 1;
    static char name[] = "FakeMainHost";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv); // lives until the process ends
    return app != nullptr;
}

} // namespace

FakeMainHost::FakeMainHost()
{
    auto record = [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == port::WM_CREATE || message == port::WM_DESTROY)
            return 0; // the window's own life, not what the manager sent
        std::lock_guard<std::mutex> guard(m_lock);
        m_messages.push_back(Message{hwnd, message, wParam, lParam});
        return 0;
    };
    m_main = port::CreateMessageWindow(record);
    // The module frame is a widget, so that channel windows become its
    // children.
    if (EnsureApplication()) {
        m_frameWidget = new QWidget;
        m_frame = port::ui::AttachWindow(m_frameWidget, record);
    } else {
        m_frame = port::CreateMessageWindow(record);
    }
}

FakeMainHost::~FakeMainHost()
{
    if (m_frameWidget != nullptr)
        delete m_frameWidget; // takes its handle and any child left with it
    else
        port::DestroyWindow(m_frame);
    port::DestroyWindow(m_main);
}

void FakeMainHost::Register(AddReceiver add, bool keepOnDisconnect)
{
    m_keep = keepOnDisconnect;
    add(&FakeMainHost::Receiver, this);
}

void FakeMainHost::Unregister(RemoveReceiver remove)
{
    remove(&FakeMainHost::Receiver, this);
}

void FakeMainHost::Register(CQvEvEventMng &events, bool keepOnDisconnect)
{
    m_keep = keepOnDisconnect;
    events.AddEventReceiver(&FakeMainHost::Receiver, this);
}

int FakeMainHost::Receiver(void *userValue, DWORD eventId, void *parameter)
{
    auto *host = static_cast<FakeMainHost *>(userValue);
    int32_t value = 0;
    const bool pointsToValue =
        eventId == QVEVENT_TICK || eventId == QVEVENT_UNIT_STATES || eventId == QVEVENT_DISCONNECT;
    if (pointsToValue && parameter != nullptr)
        value = *static_cast<int32_t *>(parameter);
    if (eventId == QVEVENT_DISCONNECT && host->m_keep && parameter != nullptr)
        *static_cast<int32_t *>(parameter) = 0;
    {
        std::lock_guard<std::mutex> guard(host->m_lock);
        host->m_events.push_back(Event{eventId, value, reinterpret_cast<intptr_t>(parameter)});
    }
    // What the main program does with them: redraw requests to its window.
    if (eventId == QVEVENT_REMOTE_STATE)
        port::PostMessage(host->m_main, 2049, 0, 0);
    else if (eventId == QVEVENT_LED_STATUS && parameter != nullptr)
        port::PostMessage(host->m_main, 2050, *static_cast<uint32_t *>(parameter), 0);
    else if (eventId == QVEVENT_UNIT_STATES)
        port::PostMessage(host->m_main, 2048, value != 0 ? 1 : 0, 0);
    return 0;
}

std::size_t FakeMainHost::Pump()
{
    return port::PumpPending().served;
}

std::vector<FakeMainHost::Message> FakeMainHost::Messages()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_messages;
}

std::vector<FakeMainHost::Event> FakeMainHost::Events()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_events;
}

void FakeMainHost::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_messages.clear();
    m_events.clear();
}

} // namespace fakes
