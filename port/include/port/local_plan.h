// The local plan: without the units' network every unit controller is
// emulated on 127.0.0.1, the own unit (unit 1) on 60030, unit n on 60029+n,
// the extension unit on 60070 and the maintenance protocol on 63804. The
// program folder's SysFile/LocalPlan.ini moves all of them together:
//
//   [LocalPlan]
//   FirstPort=61030      ; the own unit's port; the others keep their distance
//
// The communication library, the maintenance library and the unit emulator
// read the same file, so that a tester (or a test run) with its own program
// folder meets no other on the machine.
#pragma once

#include <cstdint>
#include <string_view>

namespace port
{

constexpr uint16_t kLocalPlanFirstPort = 60030;
constexpr uint16_t kLocalPlanMaintenancePort = 63804;

// How far the program folder `programDir` (empty: the program's own) moves
// the local plan's ports: FirstPort - 60030; 0 without the file or the key,
// or with a first port that leaves no room for the maintenance port (1 to
// 61761).
int localPlanShift(std::string_view programDir = {});

} // namespace port
