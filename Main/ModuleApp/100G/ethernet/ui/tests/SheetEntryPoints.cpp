// The stand-ins of the manager's entry points of SheetTestSupport.h, once for
// a test program of several result sheet tests.
#undef SHEET_TEST_ENTRY_POINTS_ELSEWHERE
#include "SheetTestSupport.h"
