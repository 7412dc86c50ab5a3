/*
 * Compares the versions installed on the units' boards with those a version source expects and
 * shows the differences. The runner reads the settings and the composition, warns about major
 * mismatches, then has QvUnitVersionRows walk a unit's logic boards, sub-CPU boards and slots in
 * that order. A UnitRows object collects the differing entries, stamping each with the unit text
 * current at that moment. Lookups, comparisons, boxes and dialogs pass through
 * QvVersionCheckSource, whose default methods forward to the manager.
 */
#include "QvUnitVersionCheck.h"

#include "AmIf.h"
#include "CQvUnitCheckDlg.h"

#include "port/msgbox.h"
#include "port/paths.h"
#include "port/profile.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

// These two cap the counts read from the composition, so unit indexes stay within 0 to 3 and slot
// indexes within 0 to 15.
constexpr int32_t kMaxUnits = 4;
constexpr int32_t kMaxSlots = 16;
constexpr int kControllers = 2;
constexpr int kFpgaEntries = 7;
constexpr int kOptionRecords = 10;
constexpr int kOptionFpgaEntries = 4;
constexpr const char *kOwnProduct = "Orvelin";
constexpr const char *kFpgaFormat = "%1:FPGA";
constexpr const char *kFirmwareFormat = "%1:Firmware";

int g_runs = 0;

int32_t Clamp(int32_t count, int32_t limit)
{
    // A negative count becomes 0 and its loop does not run; 20 slots against a limit of 16 become
    // 16.
    return std::clamp(count, 0, limit);
}

// The rows of one unit as the boards are walked.
class UnitRows
{
  public:
    UnitRows(QvVersionCheckSource &source) : m_source(source) {}

    QString unitText;
    std::vector<QvUnitCheckRow> rows;

    void CheckFpga(const QVFPGAINFO &entry, const char *name, const char *format)
    {
        QVFPGAFILEINFO expected{};
        // A result of 0 means there is nothing to compare with, so the entry is passed over
        // without a row.
        if (m_source.GetFPGAFileInfo(entry.nFPGANumber, name, &expected) == 0)
            return;
        Compare(expected, entry.aFPGAVersion, format);
    }

    void CheckFpgas(const QVMODULEINFO &module, const char *name, const char *format)
    {
        for (int f = 0; f < kFpgaEntries; ++f)
            CheckFpga(module.aFPGAInfo[f], name, format);
    }

    void CheckFirmware(const QVMODULEINFO &module, const char *name, const char *format, bool zeroCounts)
    {
        QVFPGAFILEINFO expected{};
        if (m_source.GetFirmFileInfo(name, &expected) == 0)
            return;
        const uint8_t *installed = module.aApplicationVersion;
        // With zeroCounts false, an installed 0.0.0 gives no row. Slot modules are checked this
        // way, while logic and sub-CPU boards have their zeros compared like any other version.
        if (!zeroCounts && installed[0] == 0 && installed[1] == 0 && installed[2] == 0)
            return;
        Compare(expected, installed, format);
    }

    void CheckOptions(const QVMODULEINFO &module, const char *name, const char *format)
    {
        for (int o = 0; o < kOptionRecords; ++o)
            for (int f = 0; f < kOptionFpgaEntries; ++f)
                CheckFpga(module.aOptionInfo[o].aFPGAInfo[f], name, format);
    }

  private:
    void Compare(const QVFPGAFILEINFO &expected, const uint8_t *installed, const char *format)
    {
        // The comparison takes three bytes in the order major, minor, revision, so the expected
        // fields are laid out to match; a result of 0 means no row.
        const uint8_t version[3] = {expected.nMajor, expected.nMinor, expected.nRevision};
        if (m_source.CompareFileVersion(version, installed) == 0)
            return;
        // The entry name need not hold its terminator.
        const QString name = QString::fromLatin1(
            expected.szName, static_cast<qsizetype>(strnlen(expected.szName, sizeof expected.szName)));
        rows.push_back({QString::fromLatin1(format).arg(name), QvVersionText(version),
                        QvVersionText(installed), unitText});
    }

    QvVersionCheckSource &m_source;
};

QString UnitText(const QVMODULEINFO &module)
{
    return QString("Unit %1").arg(module.lSlotNumber);
}

std::string SettingsFile()
{
    return port::programPath("SysFile\\Orvelin.ini");
}

} // namespace

QvVersionCheckSource::~QvVersionCheckSource() = default;

const QVCOMPOSITEINFO *QvVersionCheckSource::GetCompositionInfo()
{
    return AmIfGetCompositionInfo();
}
int32_t QvVersionCheckSource::GetFPGAFileInfo(uint16_t type, const char *name, QVFPGAFILEINFO *info)
{
    return AmIfGetFPGAFileInfo(type, name, info);
}
int32_t QvVersionCheckSource::GetFirmFileInfo(const char *name, QVFPGAFILEINFO *info)
{
    return AmIfGetFirmFileInfo(name, info);
}
int32_t QvVersionCheckSource::CompareFileVersion(const uint8_t *expected, const uint8_t *installed)
{
    return AmIfCompareFileVersion(expected, installed);
}
int32_t QvVersionCheckSource::IsVersionMissmatchUnit(HQVUNIT unit)
{
    return AmIfIsVersionMissmatchUnit(unit);
}
int32_t QvVersionCheckSource::IsPanelLock()
{
    return AmIfIsPanelLock();
}
int32_t QvVersionCheckSource::IsRemote()
{
    return AmIfIsRemote();
}
void QvVersionCheckSource::MessageBox(const char *text, const char *caption, uint32_t style)
{
    AmIfMessageBox(nullptr, text, caption, style);
}
void QvVersionCheckSource::RunDialog(CQvUnitCheckDlg &dialog)
{
    dialog.DoModal();
}

QString QvVersionText(const uint8_t *version)
{
    // The widths are minimums: 1, 2, 3 gives 1.02.03, and 1, 2, 123 gives 1.02.123.
    return QString::asprintf("%d.%02d.%02d", version[0], version[1], version[2]);
}

std::vector<QvUnitCheckRow> QvUnitVersionRows(const QVUNITINF &unit, const char *subCpuName,
                                              QvVersionCheckSource &source)
{
    UnitRows check(source);
    const int32_t slotCount = Clamp(unit.nSlotCount, kMaxSlots);
    // The boards walked before the slot loop set no unit text of their own, so they borrow that of
    // the first slot's module; if slot 0 has none, their rows keep an empty text.
    if (slotCount > 0 && unit.aSlotInfo[0] != nullptr && unit.aSlotInfo[0]->lpModuleInfo != nullptr)
        check.unitText = UnitText(*unit.aSlotInfo[0]->lpModuleInfo);

    bool logicOptionsChecked = false;
    for (const QVLOGICINFO *logic : unit.aLogicBoardLogicInfo) {
        if (logic == nullptr || logic->lpModuleInfo == nullptr)
            continue;
        const QVMODULEINFO &module = *logic->lpModuleInfo;
        check.CheckFpgas(module, kOwnProduct, kFpgaFormat);
        check.CheckFirmware(module, kOwnProduct, kFirmwareFormat, true);
        logicOptionsChecked = true;
        check.CheckOptions(module, kOwnProduct, kFpgaFormat);
    }
    for (const QVLOGICINFO *subCpu : unit.aSubCPULogicInfo) {
        if (subCpu == nullptr || subCpu->lpModuleInfo == nullptr)
            continue;
        const QVMODULEINFO &module = *subCpu->lpModuleInfo;
        check.CheckFpgas(module, subCpuName, kFpgaFormat);
        check.CheckFirmware(module, subCpuName, kFirmwareFormat, true);
        // Without a usable logic board the option records are read from each sub-CPU board
        // instead, under the product's name and not subCpuName. One logic board with module info
        // is enough to skip this.
        if (!logicOptionsChecked)
            check.CheckOptions(module, kOwnProduct, kFpgaFormat);
    }
    for (int32_t s = 0; s < slotCount; ++s) {
        const QVSLOTINFO *slot = unit.aSlotInfo[s];
        if (slot == nullptr || slot->lpModuleInfo == nullptr)
            continue;
        const QVMODULEINFO &module = *slot->lpModuleInfo;
        // Must come before this slot's checks, since Compare copies unitText into the row.
        check.unitText = UnitText(module);
        check.CheckFpgas(module, kOwnProduct, kFpgaFormat);
        check.CheckFirmware(module, kOwnProduct, kFirmwareFormat, false);
        // The module name field need not hold its terminator.
        const std::string moduleName(module.szModuleName,
                                     strnlen(module.szModuleName, sizeof module.szModuleName));
        // Slot options are looked up under the module's own name, unlike its FPGAs and firmware.
        check.CheckOptions(module, moduleName.c_str(), kFpgaFormat);
    }
    // rows is a member of a local object, so a plain return would copy the vector.
    return std::move(check.rows);
}

void QvRunUnitVersionCheck(QWidget *, QvVersionCheckSource &source)
{
    // Counted before the early return, so a run that finds no composition counts too. The overload
    // without a source ends up here and adds one, not two.
    ++g_runs;
    const std::string ini = SettingsFile();
    const int launchApplication = port::profileInt(ini, "LaunchApplication", "LaunchApplication", 0);
    const QVCOMPOSITEINFO *composition = source.GetCompositionInfo();
    if (composition == nullptr)
        return;
    const std::string subCpuName = port::profileString(ini, "VersionCheck", "SubCpuName", kDefaultSubCpuName);
    // Under panel lock or remote control the results are dropped unseen.
    auto quiet = [&] { return source.IsPanelLock() != 0 || source.IsRemote() != 0; };
    const int32_t units = Clamp(composition->nUnitCount, kMaxUnits);

    // A nonzero LaunchApplication skips only these warnings; the row check below runs regardless.
    if (launchApplication == 0) {
        const std::string text = std::string(kVersionMismatchCaption) + "\r\n" + kMajorVersionMismatchText;
        for (int32_t u = 0; u < units; ++u) {
            const QVUNITINF *unit = composition->aUnitInfo[u];
            // The null test has to stand first, as the next one reads unit->hUnit. quiet() is
            // asked again for each mismatched unit, so a lock set meanwhile silences the rest.
            if (unit == nullptr || source.IsVersionMissmatchUnit(unit->hUnit) == 0 || quiet())
                continue;
            source.MessageBox(text.c_str(), kVersionMismatchCaption, MB_ICONEXCLAMATION);
        }
    }

    // A dialog of its own for each unit shown: the dialog initialises (and
    // registers as the running modal dialog) when it is first shown.
    for (int32_t u = 0; u < units; ++u) {
        const QVUNITINF *unit = composition->aUnitInfo[u];
        if (unit == nullptr)
            continue;
        std::vector<QvUnitCheckRow> rows = QvUnitVersionRows(*unit, subCpuName.c_str(), source);
        if (rows.empty() || quiet())
            continue;
        CQvUnitCheckDlg dialog(nullptr);
        dialog.Rows() = std::move(rows);
        source.RunDialog(dialog);
    }
}

void QvRunUnitVersionCheck(QWidget *owner)
{
    QvVersionCheckSource source;
    QvRunUnitVersionCheck(owner, source);
}

int QvUnitVersionCheckRuns()
{
    return g_runs;
}
