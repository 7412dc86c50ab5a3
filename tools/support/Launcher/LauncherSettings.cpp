/*
 * Reads the launcher's settings from one ini section, fetching each key as text and then turning
 * it into a number. ReadSettings starts from the struct's defaults and hands most of them on as
 * the fallback for a missing key.
 */
#include "LauncherSettings.h"

#include "port/profile.h"

#include <cctype>
#include <cstdlib>

namespace launcher
{
namespace
{

constexpr const char *kSection = "Settings";

std::string Value(const std::string &path, const char *key, const char *defaultValue)
{
    char buffer[128] = {};
    port::GetPrivateProfileStringA(kSection, key, defaultValue, buffer, sizeof buffer, path.c_str());
    return buffer;
}

int Number(const std::string &path, const char *key, int defaultValue)
{
    const std::string text = Value(path, key, std::to_string(defaultValue).c_str());
    return std::atoi(text.c_str());
}

} // namespace

Settings ReadSettings(const std::string &path)
{
    Settings s;
    const int unitId = Number(path, "UnitID", 1);
    // An id outside the range, such as 0 or 17, leaves the default 1 in place; the other numbers
    // are taken as read, negative ones included.
    if (unitId >= 1 && unitId <= 16)
        s.unitId = unitId;
    s.reconnectRetry = Number(path, "ReconnectRetry", s.reconnectRetry);
    s.restartWait = Number(path, "RestartWait", s.restartWait);
    s.slaveRestartWait = Number(path, "SlaveRestartWait", s.slaveRestartWait);
    s.ownRestartWait = Number(path, "OwnRestartWait", s.ownRestartWait);
    const std::string devcon = Value(path, "DevconMode", "1");
    const std::size_t first = devcon.find_first_not_of(" \t");
    // atoi alone would read a text as 0 and so switch the mode off. A digit, or a sign with a
    // digit behind it, must follow the blanks: "-2" gives -2, while "abc" and "+" give 1.
    const bool number = first != std::string::npos &&
                        (std::isdigit(static_cast<unsigned char>(devcon[first])) ||
                         ((devcon[first] == '-' || devcon[first] == '+') && first + 1 < devcon.size() &&
                          std::isdigit(static_cast<unsigned char>(devcon[first + 1]))));
    s.devconMode = number ? std::atoi(devcon.c_str()) : 1;
    return s;
}

} // namespace launcher
