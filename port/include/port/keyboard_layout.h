// The keyboard layout of the UI thread: which layout the hardware keyboard
// types with. A window that needs a fixed layout loads it while it is open
// and puts the previous one back when it ends.
//
// The desktop's layout belongs to the user's session, so the default
// service changes nothing outside the process: it only keeps track of which
// layout the program asked for. Tests put a RecordingKeyboardLayouts in its
// place, which records every call.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace port
{

// A layout handle; 0 is none.
using KeyboardLayout = std::uintptr_t;

class KeyboardLayouts
{
  public:
    virtual ~KeyboardLayouts() = default;
    // The layout in use now.
    virtual KeyboardLayout active() = 0;
    // Loads the layout of a layout name ("00000409": US English) and makes it
    // the active one; 0 when it cannot be loaded.
    virtual KeyboardLayout load(const std::string &name) = 0;
    virtual void activate(KeyboardLayout layout) = 0;
    virtual void unload(KeyboardLayout layout) = 0;
};

// Puts a service in place; null puts back the default. Returns the service
// that was in place.
std::shared_ptr<KeyboardLayouts> setKeyboardLayouts(std::shared_ptr<KeyboardLayouts> layouts);

KeyboardLayout activeKeyboardLayout();
KeyboardLayout loadKeyboardLayout(const std::string &name);
void activateKeyboardLayout(KeyboardLayout layout);
void unloadKeyboardLayout(KeyboardLayout layout);

// A service for tests: layout 1 is active at the start, each load gives the
// next number; every call is recorded as text ("active 1", "load 00000409 2",
// "activate 1", "unload 2").
class RecordingKeyboardLayouts : public KeyboardLayouts
{
  public:
    KeyboardLayout active() override;
    KeyboardLayout load(const std::string &name) override;
    void activate(KeyboardLayout layout) override;
    void unload(KeyboardLayout layout) override;

    KeyboardLayout current() const;
    std::vector<std::string> calls() const;
    void clear();

  private:
    mutable std::mutex mutex_;
    KeyboardLayout active_ = 1;
    KeyboardLayout next_ = 2;
    std::vector<std::string> calls_;
};

} // namespace port
