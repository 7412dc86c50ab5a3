// The release's own description of its firmware and FPGA files: the rows of
// Ver.txt and Ver_Hard.txt in the program folder, read once, and the lookups
// that combine them with the version database.
#pragma once

#include "QvVersionInfo.h"

#include <cstdint>
#include <string>
#include <vector>

class CQvVerDB;

// One row of Ver.txt: name, key, text, version.
struct QvVersionRow {
    std::string name;
    std::string key;
    std::string text;
    std::string version;
};

// One row of Ver_Hard.txt: FPGA type id (upper-case hexadecimal without
// leading zeros), name, and a third field kept but not used.
struct QvHardwareRow {
    std::string typeId;
    std::string name;
    std::string extra;
};

class CQvAmVersionTables
{
  public:
    CQvAmVersionTables() = default;

    // Replaces the tables with the rows of the files (native paths). A file
    // that cannot be read leaves its table empty.
    void Load(const std::string &verPath, const std::string &hardPath);
    // Ver.txt and Ver_Hard.txt of the program folder.
    void LoadFromProgramDir();

    const std::vector<QvVersionRow> &VersionRows() const { return m_versionRows; }
    const std::vector<QvHardwareRow> &HardwareRows() const { return m_hardwareRows; }

    // 1 found (and *info filled), 0 not found. The database answers the
    // FPGA file name and version ("FPGA" rows).
    int32_t GetFPGAFileInfo(uint16_t fpgaType, const char *name, QVFPGAFILEINFO *info,
                            const CQvVerDB &db) const;
    // 1 found, 0 not found; from the first "SYST" row of Ver.txt.
    int32_t GetFirmFileInfo(const char *name, QVFPGAFILEINFO *info) const;

    // The tables of the process, read from the program folder on first use.
    static CQvAmVersionTables &Process();

    static std::vector<QvVersionRow> ReadVersionRows(const std::string &path);
    static std::vector<QvHardwareRow> ReadHardwareRows(const std::string &path);

  private:
    std::vector<QvVersionRow> m_versionRows;
    std::vector<QvHardwareRow> m_hardwareRows;
};

// Reads "%d.%d.%d" from text into version[0..2] (low byte of each number);
// bytes without a number are set to 0. The count of numbers read.
int QvScanVersion(const char *text, uint8_t version[3]);

// The version database entry (name, "SYST", text 2) as three bytes: 1 when
// at least one number was read, 0 otherwise.
int32_t QvGetUSBFirmVersionInfo(const char *name, uint8_t version[3], const CQvVerDB &db);

// 0 equal; 1 the majors differ and one of them is neither 0 nor 1 (0 and 1
// are one generation); otherwise 3 when the minors are equal, 2 when not.
int32_t QvCompareFileVersion(const uint8_t a[3], const uint8_t b[3]);
