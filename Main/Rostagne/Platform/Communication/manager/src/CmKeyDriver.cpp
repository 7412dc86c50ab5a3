/*
 * Finds the key driver by its executable name and starts it through the port layer, where a
 * process that has already ended also counts as an accepted start.
 */
#include "CmKeyDriver.h"

#include "port/process.h"
#include "port/system_action.h"

namespace cmkeydriver
{

bool IsRunning()
{
    return port::isProcessRunning("Brastov.exe");
}

bool Start(const std::vector<std::string> &args)
{
    const port::ActionResult r = port::runSystemAction(port::SystemAction::StartKeyDriver, args, 0);
    return r.status == port::ActionStatus::Started || r.status == port::ActionStatus::Ended;
}

} // namespace cmkeydriver
