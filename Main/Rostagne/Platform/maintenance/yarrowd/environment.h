// What the maintenance library takes from its surroundings: where the unit
// controller is, the program folder, the folder that stands in for the drive
// root, and how outside programs are run. Tests replace any of these.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace yarrowd
{

// Runs `program` (an absolute path) with `args`, waits for it to end and
// gives its exit code; -0x30010 when it cannot be started or waited for.
using ProgramRunner = std::function<int(const std::string &program, const std::vector<std::string> &args)>;

struct Environment {
    // The PC's IPv4 addresses; the controller address is chosen from them.
    std::function<std::vector<std::string>()> localAddresses;
    uint16_t port = 63804;
    // How far the program folder moves the local plan (port/local_plan.h):
    // added to `port` when the controller is the emulator on 127.0.0.1.
    int localPlanShift = 0;
    std::string programDir; // the program folder
    std::string driveRoot;  // stands in for "C:\"
    ProgramRunner runProgram;
};

// The library-wide environment; the first use fills the defaults.
Environment &environment();
// Back to the defaults (tests).
void resetEnvironment();

// The controller's address: 169.254.1.2 when the PC has an address in
// 169.254.1.x (it sits on the units' network), else 127.0.0.1 (the emulator).
std::string controllerAddress(const std::vector<std::string> &localAddresses);

// A path under the drive-root stand-in: "Serial.dat" -> <root>/Serial.dat.
std::string drivePath(const std::string &relative);
// A file name the caller gives (a system path such as "C:\\img\\fw.bin" or a
// native one); relative names lie in the current folder.
std::string callerPath(const char *path);
// The vendor tools' folder that children find on their PATH (set once).
void setSearchFolder(const std::string &folder);
const std::string &searchFolder();
// A path in the program folder.
std::string programPath(const std::string &relative);
// A new, not yet existing file name in the program's Tmp/ folder.
std::string uniqueTempPath(const std::string &prefix, const std::string &suffix);

} // namespace yarrowd

namespace yarrowd
{
// Zeroes the transceiver table and the maintain record (tests).
void resetRecords();
} // namespace yarrowd
