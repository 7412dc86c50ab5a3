// The firmware and FPGA version check at connect, its results, and the module
// check dialog shown when start-up has finished.
#include "CQvAmVersionTables.h"
#include "CQvApAppModuleMng.h"
#include "CQvApModuleCheckDlg.h"

#include "CQvLog.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// The filter of the slot modules' FPGA rows (string 125): the model key that
// begins the names of their rows in Ver_Hard.txt.
const char *const kFpgaFilter = "MU"; // 125
// The product code of the system firmware row (string 113).
const char *const kFirmFilter = "Orvelin"; // 113
const char *const kFormatDownload = "DownloadFile:%s  DownloadVersion:%d.%d.%d CurrentVer:%d.%d.%d";

// The four limits cut the reported counts to the entries the check walks. The unit limit also
// keeps the shift that forms m_downloadMask within bits 0 to 3.
constexpr int32_t kCheckedUnits = 4;
constexpr int32_t kCheckedSlots = 16;
constexpr int32_t kFpgaEntries = 7;
constexpr int32_t kOptionRecords = 10;
constexpr int32_t kOptionFpgaEntries = 4;

// The result of QvCompareFileVersion that puts the whole unit up for download. Other non-zero
// results mark the slot alone.
constexpr int32_t kVersionDownload = 1;

// Keeps the order of first insertion, so a unit with three outdated FPGAs is still listed once.
template <typename T> void AddOnce(std::vector<T> &list, T value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

// Forces a reported count into 0..limit: with limit 16, -1 gives 0, 7 stays 7 and 20 gives 16.
int32_t ClampIndex(int32_t count, int32_t limit)
{
    return count < 0 ? 0 : (count > limit ? limit : count);
}

} // namespace

// Records one difference between a version table row and the running version. Equal versions leave
// no trace. A download result sets the unit's bit, lists the unit and writes a log line; that
// result and the other differences list the slot.
void CQvApAppModuleMng::CompareVersion(int32_t unitIndex, const QVUNITINF &unit, const QVSLOTINFO &slot,
                                       const QVFPGAFILEINFO &expected, const uint8_t current[3])
{
    const uint8_t wanted[3] = {expected.nMajor, expected.nMinor, expected.nRevision};
    const int32_t result = QvCompareFileVersion(wanted, current);
    if (result == 0)
        return;
    if (result == kVersionDownload) {
        // Unit index 2 sets bit value 4. The disconnect at the end of CheckFirmwareVersions reads
        // this mask.
        m_downloadMask |= 1u << static_cast<uint32_t>(unitIndex);
        AddOnce(m_aVersionMissmatchUnit, unit.hUnit);
        char line[640];
        // The name field may be full without a terminator, so its length is bounded before it
        // becomes a string for the format.
        const std::string name(expected.szName, strnlen(expected.szName, sizeof expected.szName));
        std::snprintf(line, sizeof line, kFormatDownload, name.c_str(), wanted[0], wanted[1], wanted[2],
                      current[0], current[1], current[2]);
        CQvLog::GetInstance()->OperationLog(line, __FILE__, __LINE__);
    }
    AddOnce(m_aVersionMissmatchSlot, slot.hSlot);
}

void CQvApAppModuleMng::CheckFirmwareVersions()
{
    // The results are cleared before the early returns, so a check without a host or composition
    // leaves no handles from a former connect behind.
    m_downloadMask = 0;
    m_aVersionMissmatchUnit.clear();
    m_aVersionMissmatchSlot.clear();
    if (m_host == nullptr)
        return;
    const QVCOMPOSITEINFO *composition = m_host->GetCompositionInfo();
    if (composition == nullptr)
        return;

    const int32_t units = ClampIndex(composition->nUnitCount, kCheckedUnits);
    for (int32_t u = 0; u < units; ++u) {
        const QVUNITINF *unit = composition->aUnitInfo[u];
        if (unit == nullptr)
            continue;
        const int32_t slotCount = ClampIndex(unit->nSlotCount, kCheckedSlots);
        for (int32_t s = 0; s < slotCount; ++s) {
            const QVSLOTINFO *slot = unit->aSlotInfo[s];
            if (slot == nullptr || slot->lpModuleInfo == nullptr)
                continue;
            const QVMODULEINFO &module = *slot->lpModuleInfo;
            QVFPGAFILEINFO expected{};
            for (int32_t f = 0; f < kFpgaEntries; ++f) {
                const QVFPGAINFO &entry = module.aFPGAInfo[f];
                // Cleared for each lookup, so that no field of the previous row can pass for one
                // of this row.
                expected = QVFPGAFILEINFO{};
                if (m_host->GetFPGAFileInfo(entry.nFPGANumber, kFpgaFilter, &expected) != 0)
                    CompareVersion(u, *unit, *slot, expected, entry.aFPGAVersion);
            }
            expected = QVFPGAFILEINFO{};
            // A first version byte of zero skips the comparison, whatever the other two bytes
            // hold.
            if (m_host->GetFirmFileInfo(kFirmFilter, &expected) != 0 && module.aApplicationVersion[0] != 0)
                CompareVersion(u, *unit, *slot, expected, module.aApplicationVersion);
            // The module name field need not hold its terminator.
            const std::string moduleName(module.szModuleName,
                                         strnlen(module.szModuleName, sizeof module.szModuleName));
            // Option FPGAs are looked up under the module's own name instead of the common filter.
            for (int32_t o = 0; o < kOptionRecords; ++o)
                for (int32_t f = 0; f < kOptionFpgaEntries; ++f) {
                    const QVFPGAINFO &entry = module.aOptionInfo[o].aFPGAInfo[f];
                    expected = QVFPGAFILEINFO{};
                    if (m_host->GetFPGAFileInfo(entry.nFPGANumber, moduleName.c_str(), &expected) != 0)
                        CompareVersion(u, *unit, *slot, expected, entry.aFPGAVersion);
                }
        }
    }

    // With a non-zero answer the outdated units stay connected, but the mask and both mismatch
    // lists remain filled for the queries below.
    if (m_host->GetLaunchApplication() != 0)
        return;
    // The handles first: a disconnect changes the composition under the walk.
    std::vector<HQVUNIT> outdated;
    for (int32_t u = 0; u < units; ++u)
        if ((m_downloadMask & (1u << static_cast<uint32_t>(u))) != 0 && composition->aUnitInfo[u] != nullptr)
            outdated.push_back(composition->aUnitInfo[u]->hUnit);
    for (HQVUNIT unit : outdated)
        m_host->UnitDisconnect(unit);
}

int32_t CQvApAppModuleMng::IsVersionMissmatchUnit(HQVUNIT unit) const
{
    return std::find(m_aVersionMissmatchUnit.begin(), m_aVersionMissmatchUnit.end(), unit) !=
                   m_aVersionMissmatchUnit.end()
               ? 1
               : 0;
}

int32_t CQvApAppModuleMng::IsVersionMissmatchSlot(HQVSLOT slot) const
{
    return std::find(m_aVersionMissmatchSlot.begin(), m_aVersionMissmatchSlot.end(), slot) !=
                   m_aVersionMissmatchSlot.end()
               ? 1
               : 0;
}

// Opens the modal dialog if at least one entry has an FPGA or option flag of zero. An empty entry
// list shows nothing.
void CQvApAppModuleMng::ShowModuleCheckDialog()
{
    const bool warn =
        std::any_of(m_moduleCheckEntries.begin(), m_moduleCheckEntries.end(),
                    [](const QvModuleCheckEntry &e) { return e.fpgaFlag == 0 || e.optionFlag == 0; });
    // Without the widget application there is no window to show it in.
    if (!warn || QApplication::instance() == nullptr)
        return;
    // Titles run parallel to the entries by index, so an entry gets an empty title rather than
    // none when there is no host.
    std::vector<std::string> titles;
    titles.reserve(m_moduleCheckEntries.size());
    for (const QvModuleCheckEntry &entry : m_moduleCheckEntries)
        titles.push_back(m_host != nullptr ? m_host->GetChannelTitle(entry.channel) : std::string());
    CQvApModuleCheckDlg dialog(m_moduleCheckEntries, titles, nullptr);
    dialog.DoModal();
}
