/*
 * Sends the program's keyboard layout calls to one shared service that can be replaced at run
 * time. The default service only keeps numbers within the process; the recording one also logs
 * each call as text. The free functions fetch the service under a global lock but call it after
 * releasing that lock, and their shared pointer keeps a service alive that is swapped out during
 * the call.
 */
#include "port/keyboard_layout.h"

#include <utility>

namespace port
{

namespace
{

// Keeps the program's own choice; the session's layout is left alone.
class ProcessKeyboardLayouts : public KeyboardLayouts
{
  public:
    KeyboardLayout active() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return active_;
    }
    KeyboardLayout load(const std::string &) override
    {
        // The name plays no part: each load, even of the same name, takes a new number and makes
        // it active, so the first gives 2 and the next 3.
        std::lock_guard<std::mutex> lock(mutex_);
        active_ = next_++;
        return active_;
    }
    void activate(KeyboardLayout layout) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        active_ = layout;
    }
    void unload(KeyboardLayout) override {}

  private:
    std::mutex mutex_;
    KeyboardLayout active_ = 1;
    KeyboardLayout next_ = 2;
};

std::mutex g_lock;

std::shared_ptr<KeyboardLayouts> &Current()
{
    // Built on first use, so calls made during static initialisation find it ready. Callers hold
    // g_lock.
    static std::shared_ptr<KeyboardLayouts> current = std::make_shared<ProcessKeyboardLayouts>();
    return current;
}

std::shared_ptr<KeyboardLayouts> Service()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return Current();
}

} // namespace

std::shared_ptr<KeyboardLayouts> setKeyboardLayouts(std::shared_ptr<KeyboardLayouts> layouts)
{
    // Null brings back a default service, a fresh one that starts at layout 1 again. The replaced
    // service is returned so the caller can restore it.
    if (!layouts)
        layouts = std::make_shared<ProcessKeyboardLayouts>();
    std::lock_guard<std::mutex> lock(g_lock);
    return std::exchange(Current(), std::move(layouts));
}

KeyboardLayout activeKeyboardLayout()
{
    return Service()->active();
}

KeyboardLayout loadKeyboardLayout(const std::string &name)
{
    return Service()->load(name);
}

void activateKeyboardLayout(KeyboardLayout layout)
{
    Service()->activate(layout);
}

void unloadKeyboardLayout(KeyboardLayout layout)
{
    Service()->unload(layout);
}

KeyboardLayout RecordingKeyboardLayouts::active()
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back("active " + std::to_string(active_));
    return active_;
}

KeyboardLayout RecordingKeyboardLayouts::load(const std::string &name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // With next_ at 5, loading "de" returns 5 and logs "load de 5".
    active_ = next_++;
    calls_.push_back("load " + name + " " + std::to_string(active_));
    return active_;
}

void RecordingKeyboardLayouts::activate(KeyboardLayout layout)
{
    std::lock_guard<std::mutex> lock(mutex_);
    active_ = layout;
    calls_.push_back("activate " + std::to_string(layout));
}

void RecordingKeyboardLayouts::unload(KeyboardLayout layout)
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back("unload " + std::to_string(layout));
}

// Unlike active(), leaves no entry, so looking at the state does not change the log.
KeyboardLayout RecordingKeyboardLayouts::current() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return active_;
}

std::vector<std::string> RecordingKeyboardLayouts::calls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

void RecordingKeyboardLayouts::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the log is emptied; the active layout and the numbering carry on.
    calls_.clear();
}

} // namespace port
