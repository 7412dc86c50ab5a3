// The stand-ins of the manager's entry points of ModuleWindowFixture.h, once
// for a test program of several window tests (the Ethernet and the OTN
// window).
#undef MODULETEST_ENTRY_POINTS_ELSEWHERE
#include "ModuleWindowFixture.h"
