/*
 * Starts the system's on-screen keyboard and keeps a handle on it, so that closing reaches just
 * that process. The handle is shared under one mutex, which is not held during the start or the
 * close request, so neither keeps other callers waiting.
 */
#include "OnScreenKeyboard.h"

#include "port/process.h"
#include "port/system_action.h"

#include <memory>
#include <mutex>

namespace delvoran
{

namespace
{

std::mutex g_mutex;
std::shared_ptr<port::Process> g_keyboard;

} // namespace

void OpenOnScreenKeyboard()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_keyboard && g_keyboard->running())
            return; // the one this process opened is still up
    }
    port::ActionResult started = port::runSystemAction(port::SystemAction::StartOnScreenKeyboard, {}, 0);
    std::lock_guard lock(g_mutex);
    if (started.process)
        g_keyboard = std::move(started.process);
}

void CloseOnScreenKeyboard()
{
    std::shared_ptr<port::Process> keyboard;
    {
        std::lock_guard lock(g_mutex);
        // Moving the handle out empties it, so a second close does nothing and the process id
        // reads 0 at once.
        keyboard = std::move(g_keyboard);
    }
    if (keyboard)
        keyboard->requestClose();
}

int OnScreenKeyboardProcessId()
{
    std::lock_guard lock(g_mutex);
    return g_keyboard ? g_keyboard->pid() : 0;
}

} // namespace delvoran
