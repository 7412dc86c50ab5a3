// A channel with its window, made and freed as the application object makes
// and frees them, for the window tests: `channel` is the channel (of the
// test's own class, with its hooks), `form` its window.
#pragma once

#include "framework/ui/FormApp.h"

#include "port/handles.h"

#include <memory>
#include <utility>

namespace framework::test
{

template <typename Channel = TChannel, typename Window = TForm_App> struct TChannelWindow {
    void Make(HWND parent, HQVCHANNEL handle)
    {
        Reset();
        channel = std::make_unique<Channel>(parent, handle);
        auto window = std::make_unique<Window>(*channel);
        form = window.get();
        channel->AttachWindow(std::move(window));
    }
    // The window goes with its channel.
    void Reset()
    {
        form = nullptr;
        channel.reset();
    }

    std::unique_ptr<Channel> channel;
    Window *form = nullptr;
};

} // namespace framework::test
