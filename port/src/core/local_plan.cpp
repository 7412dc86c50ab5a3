/*
 * Reads the first port from an ini file and returns its distance from the built-in first port.
 */
#include "port/local_plan.h"

#include "port/paths.h"
#include "port/profile.h"

namespace port
{

int localPlanShift(std::string_view programDir)
{
    const int first = profileInt(nativePath("SysFile\\LocalPlan.ini", programDir), "LocalPlan", "FirstPort",
                                 kLocalPlanFirstPort);
    // The shifted maintenance port must also stay within 65535; otherwise nothing is shifted.
    if (first < 1 || first > 65535 - (kLocalPlanMaintenancePort - kLocalPlanFirstPort))
        return 0;
    return first - kLocalPlanFirstPort;
}

} // namespace port
