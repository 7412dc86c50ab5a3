// What the viewer's process tests share: waiting until a running viewer
// listens on its instance channel.
#pragma once

#include "port/instance_channel.h"

#include <chrono>
#include <thread>

namespace brivane_test
{

// True once a request reaches the viewer (any line gets an answer).
inline bool WaitListening(int withinMs)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(withinMs);
    while (Clock::now() < end) {
        if (port::InstanceChannel::request("BrivaneMutex", "PING", 500))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace brivane_test
