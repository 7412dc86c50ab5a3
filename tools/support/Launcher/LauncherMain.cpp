// Launcher own-unit name1 .. name16 [/N] [/Tn] [/A"program"] [/C"arguments"]:
// switches the units' module applications and starts the program. Its
// result (0, -1, -3, 0xFFFE0000 | failed positions, or the started
// program's process id) is handed back whole as the process result; the
// exit status carries its low 8 bits.
#include "Launcher.h"

#include "port/net_interfaces.h"
#include "port/paths.h"
#include "port/process.h"
#include "port/system_action.h"

#include <clocale>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    port::loadActionCommandsFile(port::programPath("SysFile\\SystemActions.ini"));
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    launcher::Launcher run(launcher::DefaultPaths(), port::onUnitsNetwork(port::localIpv4Addresses()));
    const int32_t result = run.Run(arguments);
    port::setProcessResult(result);
    return static_cast<int>(static_cast<uint32_t>(result) & 0xFFu);
}
