/*
 * Shows communication's disconnect text at once when the caller can wait; otherwise it parks the
 * text in a locked queue and posts a record that later makes the UI thread show it.
 */
#include "QvAmDisconnectBox.h"

#include "CQvAmHarrowin.h"

#include "CmIf.h"

#include "port/msgbox.h"

#include <deque>
#include <mutex>
#include <string>
#include <utility>

namespace
{

struct QueuedBox {
    std::string text;
    std::string caption;
};

// The lock is held only while a box is queued or taken (the queue's own lock
// is taken inside it, never the other way round).
std::mutex g_lock;
CQvAmHarrowin *g_platform = nullptr;
std::deque<QueuedBox> g_queued;

int32_t OnDisconnectBox(HQVUNIT, HQVCONNECTION, const char *text, const char *caption, int32_t canWait,
                        int32_t)
{
    QueuedBox box{text != nullptr ? text : "", caption != nullptr ? caption : ""};
    if (canWait != 0) {
        port::messageBox(nullptr, box.text, box.caption, MB_OK);
        return 0;
    }
    std::lock_guard<std::mutex> g(g_lock);
    // The callback stays registered after the platform is forgotten, so a box that cannot wait is
    // dropped here.
    if (g_platform == nullptr)
        return 0;
    // Pushed before the record is posted, so the UI thread finds the box when it serves that
    // record.
    g_queued.push_back(std::move(box));
    g_platform->PostDelayMessage(WM_AM_DISCONNECT_BOX, 0, 0);
    return 0;
}

} // namespace

void QvAmRegisterDisconnectBox(CQvAmHarrowin *platform)
{
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_platform = platform;
    }
    CmIfSetDisconnectBox(&OnDisconnectBox, 0);
}

void QvAmForgetDisconnectBox(CQvAmHarrowin *platform)
{
    std::lock_guard<std::mutex> g(g_lock);
    if (g_platform != platform)
        return;
    g_platform = nullptr;
    g_queued.clear();
}

void QvAmShowQueuedDisconnectBox()
{
    QueuedBox box;
    {
        std::lock_guard<std::mutex> g(g_lock);
        // Forgetting the platform clears the boxes but not records already posted.
        if (g_queued.empty())
            return;
        box = std::move(g_queued.front());
        g_queued.pop_front();
    }
    // Shown after the lock is released, so an open box does not block OnDisconnectBox from queuing
    // more.
    port::messageBox(nullptr, box.text, box.caption, MB_OK);
}
