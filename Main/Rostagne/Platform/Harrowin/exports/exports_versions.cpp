// C entry points of the release's firmware and FPGA version lookups.
#include "CQvAmVersionTables.h"
#include "CQvVerDB.h"
#include "QvAmExportGuard.h"
#include "QvVersionInfo.h"

HARROWIN_EXPORT int32_t AmIfGetFPGAFileInfo(uint16_t nFPGAType, const char *lpszName, QVFPGAFILEINFO *lpInfo)
{
    // Both singletons are fetched inside the try, so an exception from obtaining either one ends
    // as 0, just like one from the lookup, and does not cross the C interface.
    try {
        return CQvAmVersionTables::Process().GetFPGAFileInfo(nFPGAType, lpszName, lpInfo,
                                                             CQvVerDB::GetInstance());
    } catch (...) {
        return 0;
    }
}

HARROWIN_EXPORT int32_t AmIfGetFirmFileInfo(const char *lpszName, QVFPGAFILEINFO *lpInfo)
{
    try {
        return CQvAmVersionTables::Process().GetFirmFileInfo(lpszName, lpInfo);
    } catch (...) {
        return 0;
    }
}

// The version database is handed straight to a free function here; the process-wide version tables
// take no part in this lookup.
HARROWIN_EXPORT int32_t AmIfGetUSBFirmVersionInfo(const char *lpszName, uint8_t *lpVersion)
{
    try {
        return QvGetUSBFirmVersionInfo(lpszName, lpVersion, CQvVerDB::GetInstance());
    } catch (...) {
        return 0;
    }
}

HARROWIN_EXPORT int32_t AmIfCompareFileVersion(const uint8_t *lpVersionA, const uint8_t *lpVersionB)
{
    return QvCompareFileVersion(lpVersionA, lpVersionB);
}
