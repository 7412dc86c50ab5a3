// Facts of the installation that the main program's Version dialog and the
// remote identity reply both show, read afresh at each call.
#pragma once

#include <string>

// Shown when the version database holds no installer version.
inline constexpr const char *kQvNoInstallerVersion = "--.--.--";

// Text 2 of the "Orvelin" / "ALLVERSION" row of the version database, or
// kQvNoInstallerVersion when the row is missing or the text empty.
std::string QvInstallerVersion();

// The first line of C:\Serial.dat that, trimmed, is neither empty nor a ";"
// comment; empty when the file cannot be read or holds no such line.
std::string QvSerialNumber();
