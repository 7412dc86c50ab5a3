// The front-panel key driver as the manager sees it: whether it runs, and
// its start through the system action (with "-KILL" it ends).
#pragma once

#include <string>
#include <vector>

namespace cmkeydriver
{

// True when a process of the driver's executable name runs.
bool IsRunning();
// Starts the driver with `args`; true when the start was accepted.
bool Start(const std::vector<std::string> &args);

} // namespace cmkeydriver
