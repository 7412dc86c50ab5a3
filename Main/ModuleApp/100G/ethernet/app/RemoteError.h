// The error/alarm insertion table and the counter and flow counting table of
// the Ethernet channel window's remote commands.
#pragma once

#include "app/RemoteCommands.h"

#include <span>

namespace ethernet
{

void RegisterErrorAlarmCommands(framework::TAppRemote &remote, int mode);
void RegisterCounterCommands(framework::TAppRemote &remote, int mode);

// The tables as registered (the registration walk of the tests).
std::span<const TRemoteCommandRow> ErrorAlarmCommandTable();
std::span<const TRemoteCommandRow> CounterCommandTable();

} // namespace ethernet
