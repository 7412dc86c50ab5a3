/* Firmware and FPGA file information of this software release, as the
 * manager hands it to the main program and the module check. */
#ifndef ORVELIN_QVVERSIONINFO_H
#define ORVELIN_QVVERSIONINFO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { QV_FPGAFILEINFO_TEXT_SIZE = 260 };

/* Filled by AmIfGetFPGAFileInfo and AmIfGetFirmFileInfo. The fields follow
 * one another without gaps under natural alignment. */
typedef struct QVFPGAFILEINFO {
    uint16_t nFPGAType;                         /* 0 for firmware */
    char szName[QV_FPGAFILEINFO_TEXT_SIZE];     /* zero-terminated */
    char szFileName[QV_FPGAFILEINFO_TEXT_SIZE]; /* zero-terminated */
    uint8_t nMajor;
    uint8_t nMinor;
    uint8_t nRevision;
} QVFPGAFILEINFO, *LPQVFPGAFILEINFO;

/* 1 found, 0 not found. */
int32_t AmIfGetFPGAFileInfo(uint16_t nFPGAType, const char *lpszName, QVFPGAFILEINFO *lpInfo);
int32_t AmIfGetFirmFileInfo(const char *lpszName, QVFPGAFILEINFO *lpInfo);
/* lpVersion receives major, minor, revision. 1 or 0. */
int32_t AmIfGetUSBFirmVersionInfo(const char *lpszName, uint8_t *lpVersion);
/* 0 equal, 1 other generation, 2 minors differ, 3 only the revisions differ. */
int32_t AmIfCompareFileVersion(const uint8_t *lpVersionA, const uint8_t *lpVersionB);

#ifdef __cplusplus
}

static_assert(offsetof(QVFPGAFILEINFO, szName) == 2 && offsetof(QVFPGAFILEINFO, szFileName) == 262 &&
                  offsetof(QVFPGAFILEINFO, nMajor) == 522 && offsetof(QVFPGAFILEINFO, nMinor) == 523 &&
                  offsetof(QVFPGAFILEINFO, nRevision) == 524,
              "QVFPGAFILEINFO layout");
#endif

#endif
