// The start-up check of the units' versions, run before the manager's
// module check: the major-mismatch warnings, then per unit a Version Check
// dialog listing every board, FPGA and firmware whose installed version
// differs from the one the installed software expects.
#pragma once

#include "QvCmRecords.h"
#include "QvVersionInfo.h"

#include <QString>

#include <cstdint>
#include <vector>

class CQvUnitCheckDlg;
class QWidget;
struct QvUnitCheckRow;

// What the check reads and shows, over the manager's entry points. Tests
// derive from it to script the composition and the version database.
class QvVersionCheckSource
{
  public:
    virtual ~QvVersionCheckSource();

    virtual const QVCOMPOSITEINFO *GetCompositionInfo();
    virtual int32_t GetFPGAFileInfo(uint16_t type, const char *name, QVFPGAFILEINFO *info);
    virtual int32_t GetFirmFileInfo(const char *name, QVFPGAFILEINFO *info);
    virtual int32_t CompareFileVersion(const uint8_t *expected, const uint8_t *installed);
    virtual int32_t IsVersionMissmatchUnit(HQVUNIT unit);
    virtual int32_t IsPanelLock();
    virtual int32_t IsRemote();
    virtual void MessageBox(const char *text, const char *caption, uint32_t style);
    // Runs the dialog modally with its rows.
    virtual void RunDialog(CQvUnitCheckDlg &dialog);
};

// The texts of the check.
inline constexpr const char *kVersionMismatchCaption = "Version Mismatch";
inline constexpr const char *kMajorVersionMismatchText =
    "A Major Version of Main Application and Firmware or FPGA object is mismatched.\r\n"
    "Unable to control hardware.";
// The sub-CPU boards' name in the version database, unless
// [VersionCheck] SubCpuName of SysFile\Orvelin.ini names another.
inline constexpr const char *kDefaultSubCpuName = "SubCPU";

// "%d.%02d.%02d" of a major, minor and patch.
QString QvVersionText(const uint8_t *version);

// The rows of one unit, in the order the check appends them.
std::vector<QvUnitCheckRow> QvUnitVersionRows(const QVUNITINF &unit, const char *subCpuName,
                                              QvVersionCheckSource &source);

// Runs the check over the source (owner: the main window, unused: the
// dialogs and boxes have no owner).
void QvRunUnitVersionCheck(QWidget *owner, QvVersionCheckSource &source);
// Runs the check over the manager.
void QvRunUnitVersionCheck(QWidget *owner);
// The number of times the check ran in this process.
int QvUnitVersionCheckRuns();
