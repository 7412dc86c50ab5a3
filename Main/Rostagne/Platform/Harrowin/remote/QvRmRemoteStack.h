// The remote handler's entry points that the remote sub-manager calls
// (start, stop, go to local). Harrowin.so links the remote handler Jorrim;
// the references stay weak, so that the manager's objects linked without it
// run as with no remote interface configured, and a process that carries
// the entry points itself (the tests' stand-in) serves them.
#pragma once

#include <cstdint>

extern "C" {
__attribute__((weak)) int32_t RmtIfCreateModule(int32_t unused);
__attribute__((weak)) int32_t RmtIfExitModule(void);
__attribute__((weak)) int32_t RmtIfSetLocal(void);
}
