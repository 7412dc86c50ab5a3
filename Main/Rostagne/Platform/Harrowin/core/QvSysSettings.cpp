/*
 * Reads typed settings from one ini file, guided by a constant table that gives each key its
 * section, name, default and switch rule. A caller passes an enum value, QvSysKeyInfo finds the
 * row by index, and the integer or text reader asks the profile functions with that row's default.
 * QvSysSettingOn builds on the text reader and applies the row's rule. As each read goes back to
 * the file, an edit to it can take effect without a restart.
 */
#include "QvSysSettings.h"

#include "port/paths.h"
#include "port/profile.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace
{

using K = QvSysKey;
using Kind = QvSysKeyDef::Kind;
using T = QvSysKeyDef::Truth;

// Row n must describe the enum value n, because lookups index the table and never compare the key
// member: CommOnErrorDisconnect is value 11 and must stay in row 11. A new key goes to the same
// place in both lists. Integer rows leave the length 0 and the text default empty; text rows leave
// the integer default 0.
constexpr QvSysKeyDef kKeys[] = {
    {K::LogMaxLog, "Log", "MaxLog", Kind::Integer, 0, false, 1000, "", T::None},
    {K::LogMaxLogFiles, "Log", "MaxLogFiles", Kind::Integer, 0, false, 10, "", T::None},
    {K::LogEnableOperationLog, "Log", "EnableOperationLog", Kind::Integer, 0, false, 0, "", T::None},
    {K::LogEnableExceptionLog, "Log", "EnableExceptionLog", Kind::Integer, 0, false, 0, "", T::None},
    {K::LogEnableDebugLog, "Log", "EnableDebugLog", Kind::Integer, 0, false, 0, "", T::None},
    {K::LogDebugProfile, "Log", "DebugProfile", Kind::Text, 4, true, 0, "", T::TrueOr1},
    {K::SystemOneBox, "System", "OneBox", Kind::Text, 4, true, 0, "", T::True},
    {K::SystemNoBackup, "System", "NoBackup", Kind::Text, 4, true, 0, "", T::True},
    {K::SystemUSBDummyResponse, "System", "USBDummyResponse", Kind::Text, 4, true, 0, "", T::True},
    {K::CommSendTimeout, "Communication", "SendTimeout", Kind::Integer, 0, false, 5000, "", T::None},
    {K::CommReceiveTimeout, "Communication", "ReceiveTimeout", Kind::Integer, 0, false, 75000, "", T::None},
    {K::CommOnErrorDisconnect, "Communication", "OnErrorDisconnect", Kind::Text, 4, false, 0, "TRUE",
     T::True},
    {K::CommNoEndianConvert, "Communication", "NoEndianConvert", Kind::Integer, 0, false, 0, "", T::None},
    {K::LaunchApplication, "LaunchApplication", "LaunchApplication", Kind::Integer, 0, false, 0, "", T::None},
    {K::BuzzerTestMode, "Buzzer", "TestMode", Kind::Text, 32, false, 0, "OFF", T::On},
    {K::BuzzerAlarmTestMode, "Buzzer", "AlarmTestMode", Kind::Text, 32, false, 0, "OFF", T::On},
    {K::ErrorTestMode, "SystemErrorTest", "TestMode", Kind::Text, 32, false, 0, "OFF", T::On},
    {K::ErrorTestInterval, "SystemErrorTest", "Interval", Kind::Integer, 0, false, 5, "", T::None},
    {K::ErrorTestPower, "SystemErrorTest", "Power", Kind::Text, 32, false, 0, "OFF", T::On},
    {K::ErrorTestPLLUnlock, "SystemErrorTest", "PLLUnlock", Kind::Text, 32, false, 0, "OFF", T::On},
    {K::ErrorTestPPGEDFatalTemperature, "SystemErrorTest", "PPGEDFatalTemperature", Kind::Text, 32, false, 0,
     "OFF", T::On},
    {K::ErrorTestWaveFormTemperature, "SystemErrorTest", "WaveFormTemperature", Kind::Text, 32, false, 0,
     "OFF", T::On},
    {K::ErrorTestWaveFormFatalTemperature, "SystemErrorTest", "WaveFormFatalTemperature", Kind::Text, 32,
     false, 0, "OFF", T::On},
    {K::ErrorTestPPGEDIllegalMode, "SystemErrorTest", "PPGEDIllegalMode", Kind::Text, 32, false, 0, "OFF",
     T::On},
    // The word the running-time reset of the remote maintenance commands asks for.
    {K::RemoteResetKeyword, "Remote", "ResetKeyword", Kind::Text, 32, false, 0, "RUNRESET", T::None},
};

std::string Upper(std::string text)
{
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which a plain char above 127 can have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace

std::span<const QvSysKeyDef> QvSysKeys()
{
    return kKeys;
}

const QvSysKeyDef &QvSysKeyInfo(QvSysKey key)
{
    // No range check: key must be one of the declared enum values.
    return kKeys[static_cast<std::size_t>(key)];
}

std::string QvSysIniPath()
{
    return port::programPath("SysFile\\Orvelin.ini");
}

// Meant for integer rows. With no MaxLog entry in the file, for example, LogMaxLog gives 1000.
int QvSysSettingInt(QvSysKey key)
{
    const QvSysKeyDef &def = QvSysKeyInfo(key);
    const std::string path = QvSysIniPath();
    return static_cast<int>(port::GetPrivateProfileIntA(def.section, def.name, def.intDefault, path.c_str()));
}

std::string QvSysSettingText(QvSysKey key)
{
    const QvSysKeyDef &def = QvSysKeyInfo(key);
    const std::string path = QvSysIniPath();
    // One extra byte for the terminator: a length of 4 gives a 5-byte buffer, just enough for
    // "TRUE", and longer text is cut to four characters.
    std::vector<char> buffer(def.length + 1, '\0');
    port::GetPrivateProfileStringA(def.section, def.name, def.textDefault, buffer.data(),
                                   static_cast<DWORD>(buffer.size()), path.c_str());
    std::string text(buffer.data());
    return def.upperCase ? Upper(std::move(text)) : text;
}

bool QvSysSettingOn(QvSysKey key)
{
    const QvSysKeyDef &def = QvSysKeyInfo(key);
    // Upper-casing again covers the rows whose upperCase is false, so "on" switches BuzzerTestMode
    // on. A missing entry follows the text default: CommOnErrorDisconnect is then on and
    // BuzzerTestMode off.
    const std::string text = Upper(QvSysSettingText(key));
    switch (def.truth) {
    case T::True:
        return text == "TRUE";
    case T::TrueOr1:
        return text == "TRUE" || text == "1";
    case T::On:
        return text == "ON";
    // Rows without a switch rule, which include all integer rows, answer false whatever the file
    // holds; read those with QvSysSettingInt or QvSysSettingText.
    case T::None:
        break;
    }
    return false;
}

// These two entries have no row in the key table, so section and names are spelled out here. The
// profile functions write text, hence "0" as a string.
void QvSysResetUserCustom()
{
    const std::string path = QvSysIniPath();
    port::WritePrivateProfileStringA("USERCUSTOM_DLG", "ViewNum", "0", path.c_str());
    port::WritePrivateProfileStringA("USERCUSTOM_DLG", "ParamNum", "0", path.c_str());
}
