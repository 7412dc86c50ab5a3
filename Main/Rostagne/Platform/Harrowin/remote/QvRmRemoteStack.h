// The remote handler's entry points that the remote sub-manager calls
// (start, stop, go to local). The handler library is not linked yet: the
// references are weak, so that without it the manager runs as with no
// remote interface configured, and a process that carries the entry points
// (the tests' stand-in) serves them.
#pragma once

#include <cstdint>

extern "C" {
__attribute__((weak)) int32_t RmtIfCreateModule(int32_t unused);
__attribute__((weak)) int32_t RmtIfExitModule(void);
__attribute__((weak)) int32_t RmtIfSetLocal(void);
}
