/*
 * Keeps the selector's settings in memory and moves them between the object and an ini file, with
 * path helpers to find that file. Load lays the file over the present field values, so a missing
 * key leaves its field as it was. Save and SaveSlaveMode each write their own share of the keys
 * back. The per-unit lists are numbered from 1 in the keys and accessors but from 0 in the arrays,
 * and the program tables follow the order of SelectorProgram.
 */
#include "SelectorSettings.h"

#include "port/paths.h"
#include "port/profile.h"

#include <cctype>

namespace
{

// Every value is read through a buffer of this size: at most 127 characters.
constexpr unsigned kValueBuffer = 128;

constexpr const char *kSettings = "Settings";

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The present value goes in as the default, which is how a missing key leaves a field unchanged.
std::string ReadText(const std::string &path, const char *section, const std::string &key,
                     const std::string &current)
{
    char buffer[kValueBuffer];
    port::GetPrivateProfileStringA(section, key.c_str(), current.c_str(), buffer, kValueBuffer, path.c_str());
    return buffer;
}

// The leading decimal digits of the value (none: 0); the current value when
// the key is missing.
int32_t ReadNumber(const std::string &path, const char *key, int32_t current)
{
    // A sign is not a digit, so "-5" reads as 0, while "12abc" reads as 12.
    const std::string text = ReadText(path, kSettings, key, std::to_string(current));
    int64_t value = 0;
    for (char c : text) {
        // The cast is needed because isdigit is undefined for a negative char.
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        value = value * 10 + (c - '0');
        // Capped inside the loop, so a long run of digits cannot overflow the 64-bit value either:
        // "99999999999" stops at its tenth digit and gives 2147483647.
        if (value > INT32_MAX) {
            value = INT32_MAX;
            break;
        }
    }
    return static_cast<int32_t>(value);
}

// Ties the enumerators to the key tables and to ProgramFile and ProgramOptions: a role added or
// moved in one must be added or moved in all of them.
std::size_t Index(SelectorProgram role)
{
    return static_cast<std::size_t>(role);
}

constexpr const char *kProgramKeys[] = {"Rostagne1", "RostagneLauncher", "Delvoran", "Quorlend", "Seldane"};
// The null entry marks the launcher, which has no options key; Load tests for it before reading.
constexpr const char *kOptionKeys[] = {"Rostagne", nullptr, "Delvoran", "Quorlend", "Seldane"};

} // namespace

std::string GetModulePath(bool full)
{
    std::string folder = port::programDir();
    // With no folder known the result is empty even when the full path was asked for.
    if (folder.empty())
        return {};
    if (!IsSeparator(folder.back()))
        folder += '/';
    return full ? folder + port::programFileName() : folder;
}

std::string GetFileNamePart(const std::string &path, bool withExtension)
{
    std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!withExtension) {
        // Only the last dot counts, and only within the name: "a.b/c.d.exe" gives "c.d".
        std::size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            name.resize(dot);
    }
    return name;
}

std::string ReplaceFileName(const std::string &path, const std::string &name)
{
    std::size_t slash = path.find_last_of("/\\");
    // A path without a separator has no folder, so the result is `name` alone.
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + name;
}

CQvSelectorSettings::CQvSelectorSettings(const std::string &iniPath) : IniPath(iniPath)
{
    // For a program at /opt/sel/Tool.exe the file becomes /opt/sel/Tool.ini.
    if (IniPath.empty()) {
        const std::string self = GetModulePath(true);
        IniPath = ReplaceFileName(self, GetFileNamePart(self, false) + ".ini");
    }
}

void CQvSelectorSettings::Load()
{
    const int32_t unit = ReadNumber(IniPath, "UnitID", UnitID);
    // A number outside 1 to 16 is ignored rather than clamped: 0 or 17 in the file leaves the
    // present unit.
    if (unit >= 1 && unit <= kUnits)
        UnitID = unit;
    ReconnectRetry = ReadNumber(IniPath, "ReconnectRetry", ReconnectRetry);
    RestartWait = ReadNumber(IniPath, "RestartWait", RestartWait);
    SlaveRestartWait = ReadNumber(IniPath, "SlaveRestartWait", SlaveRestartWait);
    UnitIDWait = ReadNumber(IniPath, "UnitIDWait", UnitIDWait);
    PrevMapping = ReadNumber(IniPath, "PrevMapping", PrevMapping);
    Screen = ReadText(IniPath, kSettings, "Screen", Screen);
    for (int n = 1; n <= kUnits; ++n) {
        Application[n - 1] =
            ReadText(IniPath, kSettings, "Application" + std::to_string(n), Application[n - 1]);
        Otu4Mapping[n - 1] =
            ReadText(IniPath, kSettings, "Otu4Mapping" + std::to_string(n), Otu4Mapping[n - 1]);
    }
    for (std::size_t i = 0; i < ProgramFile.size(); ++i) {
        ProgramFile[i] = ReadText(IniPath, "ExecuteApp", kProgramKeys[i], ProgramFile[i]);
        if (kOptionKeys[i] != nullptr)
            ProgramOptions[i] = ReadText(IniPath, "Options", kOptionKeys[i], ProgramOptions[i]);
    }
    LoadSlaveMode();
}

// Apart from Load so that this one key can be read again without touching the other fields.
void CQvSelectorSettings::LoadSlaveMode()
{
    SlaveMode = ReadNumber(IniPath, "SlaveMode", SlaveMode);
}

void CQvSelectorSettings::Save() const
{
    // A failing write is not reported.
    port::writeProfileString(IniPath, kSettings, "UnitID", std::to_string(UnitID));
    port::writeProfileString(IniPath, kSettings, "PrevMapping", std::to_string(PrevMapping));
    port::writeProfileString(IniPath, kSettings, "Screen", Screen);
    for (int n = 1; n <= kUnits; ++n)
        port::writeProfileString(IniPath, kSettings, "Application" + std::to_string(n), Application[n - 1]);
    for (int n = 1; n <= kUnits; ++n)
        port::writeProfileString(IniPath, kSettings, "Otu4Mapping" + std::to_string(n), Otu4Mapping[n - 1]);
}

// Writes the one key that Save leaves out, so a change of mode can be stored without storing the
// rest.
void CQvSelectorSettings::SaveSlaveMode() const
{
    port::writeProfileString(IniPath, kSettings, "SlaveMode", std::to_string(SlaveMode));
}

std::string CQvSelectorSettings::GetApplication(int n) const
{
    return n >= 1 && n <= kUnits ? Application[n - 1] : std::string();
}

void CQvSelectorSettings::SetApplication(int n, const std::string &app)
{
    if (n >= 1 && n <= kUnits)
        Application[n - 1] = app;
}

std::string CQvSelectorSettings::GetOtu4Mapping(int n) const
{
    return n >= 1 && n <= kUnits ? Otu4Mapping[n - 1] : std::string();
}

void CQvSelectorSettings::SetOtu4Mapping(int n, const std::string &app)
{
    if (n >= 1 && n <= kUnits)
        Otu4Mapping[n - 1] = app;
}

std::string CQvSelectorSettings::GetProgram(SelectorProgram role) const
{
    // The index is not checked: `role` must be one of the five enumerators.
    return ProgramFile[Index(role)];
}

std::string CQvSelectorSettings::GetOptions(SelectorProgram role) const
{
    return ProgramOptions[Index(role)];
}
