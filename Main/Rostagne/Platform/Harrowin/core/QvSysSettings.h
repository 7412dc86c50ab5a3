// Every key of the system settings file SysFile\Orvelin.ini that the
// platform libraries read, with its default, read through the profile
// functions at each use (nothing is cached).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

enum class QvSysKey {
    LogMaxLog,
    LogMaxLogFiles,
    LogEnableOperationLog,
    LogEnableExceptionLog,
    LogEnableDebugLog,
    LogDebugProfile,
    SystemOneBox,
    SystemNoBackup,
    SystemUSBDummyResponse,
    CommSendTimeout,
    CommReceiveTimeout,
    CommOnErrorDisconnect,
    CommNoEndianConvert,
    LaunchApplication,
    BuzzerTestMode,
    BuzzerAlarmTestMode,
    ErrorTestMode,
    ErrorTestInterval,
    ErrorTestPower,
    ErrorTestPLLUnlock,
    ErrorTestPPGEDFatalTemperature,
    ErrorTestWaveFormTemperature,
    ErrorTestWaveFormFatalTemperature,
    ErrorTestPPGEDIllegalMode,
    RemoteResetKeyword,
};

struct QvSysKeyDef {
    enum class Kind { Integer, Text };
    // How a text value switches something on.
    enum class Truth {
        None,    // not a switch
        True,    // "TRUE" (after upper-casing, or in any case)
        TrueOr1, // "TRUE" or "1"
        On,      // "ON" in any case
    };
    QvSysKey key;
    const char *section;
    const char *name;
    Kind kind;
    std::size_t length; // characters kept of a text value
    bool upperCase;     // the text is upper-cased after reading
    int intDefault;
    const char *textDefault;
    Truth truth;
};

// The key table, in the order of QvSysKey.
std::span<const QvSysKeyDef> QvSysKeys();
const QvSysKeyDef &QvSysKeyInfo(QvSysKey key);

// Native path of SysFile\Orvelin.ini in the program folder.
std::string QvSysIniPath();

// The integer value (integer keys) or the default.
int QvSysSettingInt(QvSysKey key);
// The text value cut to its length (upper-cased where the table says so),
// or its default.
std::string QvSysSettingText(QvSysKey key);
// Whether a text switch is on by its rule.
bool QvSysSettingOn(QvSysKey key);

// The reset of the user-custom dialog after the initial setting:
// [USERCUSTOM_DLG] ViewNum = "0", ParamNum = "0".
void QvSysResetUserCustom();
