// The text rendering of the composition that is written to the operation log
// after every connect: the root, unit 1, its first logic-board and sub-CPU
// connections, its first five slots with their first channel, and the module
// records of those. Every line ends with a line feed. Pointers are printed at
// their native width.
#pragma once

#include <string>

#include "composition/CmRecordLayout.h"

class CQvLog;

std::string CompositionDumpText(const QVCOMPOSITEINFO *root);

// Writes the dump as one operation-log entry.
void WriteCompositionDump(CQvLog &log, const QVCOMPOSITEINFO *root, const char *sourceFile = nullptr,
                          unsigned long line = 0);
