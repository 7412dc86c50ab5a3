/*
 * Counts the unit version check's runs in a process-wide tally; the widget is ignored.
 */
#include "QvUnitVersionCheck.h"

#include "AmIf.h"

namespace
{
int g_versionCheckRuns = 0;
}

void QvRunUnitVersionCheck(QWidget *)
{
    ++g_versionCheckRuns;
}
int QvUnitVersionCheckRuns()
{
    return g_versionCheckRuns;
}
