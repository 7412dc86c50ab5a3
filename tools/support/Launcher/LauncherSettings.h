// The launcher's settings: [Settings] of Selector.ini in the program folder.
#pragma once

#include <string>

namespace launcher
{

struct Settings {
    int unitId = 1;
    int reconnectRetry = 180;  // s of the whole reset time-out, and own-unit reconnect checks
    int restartWait = 10;      // rounds of the final module check
    int slaveRestartWait = 50; // s after a reset when another unit's module was switched
    int ownRestartWait = 20;   // s after a reset otherwise
    int devconMode = 1;        // non-zero: the USB network adapter may be restarted once
};

// Values are read into a 128-byte buffer, as the file's other readers do;
// numbers are their leading decimal digits (a text reads 0); a DevconMode
// that is not a number counts as 1. A missing file or key gives the default.
Settings ReadSettings(const std::string &path);

} // namespace launcher
