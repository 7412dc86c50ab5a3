// The maintenance library as the setup utility uses it: loaded by its name
// at the first call and each function bound by its exported name. A library
// or function that is missing ends the program: a critical box names it and
// the exit code is kEndMissingLibrary.
#pragma once

#include <Yarrowd.h>

#include <cstdint>
#include <string>

namespace delvoran
{

struct SuFunctions {
    int32_t (*SuReadAll)();
    int32_t (*SuWriteAll)();
    int32_t (*SuReadSerialNumber)(char *serial);
    int32_t (*SuWriteSerialNumber)(const char *serial);
    int32_t (*SuReadBoardInfo)(QVBOARDINFO *info);
    int32_t (*SuWriteBoardInfo)(const QVBOARDINFO *info);
    int32_t (*SuReadMac)(uint8_t *mac);
    int32_t (*SuWriteMac)(const uint8_t *mac);
    int32_t (*SuReadTranceiver)(uint8_t *table);
    int32_t (*SuWriteTranceiver)(const uint8_t *table);
    int32_t (*SuReadPlimsk)(uint32_t *count);
    int32_t (*SuClearPlimsk)();
};

// The library's name as the system knows it (port::Library maps it to the
// program folder's Yarrowd.so).
inline constexpr const char *kMaintenanceLibrary = "Yarrowd.dll";
inline constexpr int kEndMissingLibrary = 3;

// The functions, loading the library at the first call. When the library or
// one of its functions is missing the program ends (see EndProgram).
const SuFunctions &Su();

// Another library name, and the library unloaded (tests: an absolute path).
void SetMaintenanceLibrary(std::string name);

} // namespace delvoran
