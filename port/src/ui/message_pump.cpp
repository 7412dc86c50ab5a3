#include "port/ui/message_pump.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <climits>
#include <map>
#include <memory>
#include <mutex>

namespace port::ui
{
namespace
{

// Messages served per turn of the Qt loop, so that a flood of posts does not
// starve painting and input.
constexpr std::size_t kSlice = 64;
constexpr const char *kWindowProperty = "portWindowHandle";
// A plain posted event (not a queued functor call): its hand-over between
// threads goes through Qt's event-queue lock alone.
const QEvent::Type kServeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class Pump;

// Shared with the core's wake handler, which runs on any thread.
struct WakeState {
    explicit WakeState(Pump *p) : pump(p) {}
    Pump *const pump;
    std::atomic<bool> pending{false};
    void wake();
};

class Pump : public QObject
{
  public:
    Pump() : state_(std::make_shared<WakeState>(this))
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { serve(); });
        std::shared_ptr<WakeState> state = state_;
        SetQueueWakeHandler([state] { state->wake(); });
        state_->wake(); // whatever is already queued
    }
    ~Pump() override
    {
        // After this returns the core calls no wake any more; queued serve
        // calls die with this object.
        SetQueueWakeHandler(nullptr);
    }

    bool event(QEvent *e) override
    {
        if (e->type() != kServeEvent)
            return QObject::event(e);
        serve();
        return true;
    }

    void serve()
    {
        state_->pending.store(false);
        PumpResult r = PumpPending(kSlice);
        if (r.more)
            state_->wake();
        arm();
        if (r.quit) {
            if (QCoreApplication::instance() && QCoreApplication::instance()->thread() == thread())
                QCoreApplication::exit(r.exitCode);
            else
                QThread::currentThread()->exit(r.exitCode);
        }
    }

  private:
    void arm()
    {
        UINT delay = NextTimerDelay();
        if (delay == UINT32_MAX)
            timer_.stop();
        else
            timer_.start(static_cast<int>(std::min<UINT>(delay, INT_MAX)));
    }

    std::shared_ptr<WakeState> state_;
    QTimer timer_;
};

void WakeState::wake()
{
    if (!pending.exchange(true))
        QCoreApplication::postEvent(pump, new QEvent(kServeEvent));
}

thread_local Pump *t_pump = nullptr;

// Handle to widget, for every attached handle still alive.
std::mutex g_widgetLock;
std::map<HWND, QWidget *> g_widgets;

// Child of the widget: takes the handle away with it.
class Binding : public QObject
{
  public:
    Binding(QObject *parent, HWND hwnd, std::shared_ptr<bool> live)
        : QObject(parent), hwnd_(hwnd), live_(std::move(live))
    {
    }
    ~Binding() override
    {
        *live_ = false; // the widget is half gone: nothing reaches its handler now
        {
            std::lock_guard<std::mutex> guard(g_widgetLock);
            g_widgets.erase(hwnd_);
        }
        DestroyWindow(hwnd_);
    }

  private:
    HWND hwnd_;
    std::shared_ptr<bool> live_;
};

} // namespace

void InstallMessagePump()
{
    if (t_pump)
        return;
    t_pump = new Pump;
    QCoreApplication *app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread()) {
        t_pump->setParent(app);
        QObject::connect(t_pump, &QObject::destroyed, [] { t_pump = nullptr; });
    }
}

void RemoveMessagePump()
{
    delete t_pump;
    t_pump = nullptr;
}

HWND AttachWindow(QWidget *widget, WindowProc proc)
{
    if (widget == nullptr || !proc || widget->thread() != QThread::currentThread() || WindowOf(widget))
        return nullptr;
    InstallMessagePump();
    auto live = std::make_shared<bool>(true); // touched on this thread only
    HWND hwnd =
        CreateMessageWindow([proc = std::move(proc), live](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            return *live ? proc(h, m, w, l) : 0;
        });
    if (hwnd == nullptr)
        return nullptr;
    new Binding(widget, hwnd, live);
    {
        std::lock_guard<std::mutex> guard(g_widgetLock);
        g_widgets[hwnd] = widget;
    }
    widget->setProperty(kWindowProperty, QVariant::fromValue(reinterpret_cast<quintptr>(hwnd)));
    return hwnd;
}

HWND WindowOf(const QObject *widget)
{
    if (widget == nullptr)
        return nullptr;
    QVariant v = widget->property(kWindowProperty);
    if (!v.isValid())
        return nullptr;
    auto hwnd = reinterpret_cast<HWND>(v.value<quintptr>());
    return IsWindow(hwnd) ? hwnd : nullptr;
}

QWidget *WidgetOf(HWND hwnd)
{
    if (hwnd == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(g_widgetLock);
    auto it = g_widgets.find(hwnd);
    if (it == g_widgets.end() || GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId())
        return nullptr;
    return it->second;
}

} // namespace port::ui
