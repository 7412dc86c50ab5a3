/*
 * Keeps the application table and the pictures, and turns a survey of the units on the network
 * into the rows of the unit list. ReadUnitModules opens communication, has CollectModules copy the
 * composition into ModuleRecords, ends communication and lets BuildUnitRows derive UnitRows from
 * those records and UnitApp. Option numbers link modules to applications: a module offers the
 * table rows whose option code equals one of its own. The long steps test AbortRequested as they
 * go, so another thread can stop a read early.
 */
#include "SelectorDoc.h"

#include "CmIf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

struct AppRow {
    const char *id;
    const char *name;
    const char *option;
};

// The position of a row matters: the mapping dialog answers with a row number, and module records
// list applications in this order. Rows may share an option code, so option 3 offers both
// "40GbE_Fr" and "40GbE_No".
constexpr AppRow kApplications[kSelectorAppCount] = {
    {"40GbE_Fr", "40GbE", "3"},
    {"40GbE_No", "40GbE No Frame", "3"},
    {"100GbE_Fr", "100GbE", "1"},
    {"100GbE_No", "100GbE No Frame", "1"},
    {"OTU3_Fr", "OTU3", "4"},
    {"OTU3_No", "OTU3 No Frame", "4"},
    {"OTU4_Fr", "ODU4-PRBS", "2"},
    {"OTU4_No", "OTU4 No Frame", "2"},
    {"OTU4_100G", "ODU4-100GbE", "5"},
    {"OTU41_Pr", "ODTU4.1-ODU0-PRBS", "6"},
    {"OTU41_GBE", "ODTU4.1-ODU0-GbE", "6"},
    {"OTU48_Pr", "ODTU4.8-ODU2e-PRBS", "7"},
    {"OTU48_10G", "ODTU4.8-ODU2e-10GbE", "7"},
};

// The leading ImageKeys entries that LoadImages loads as single pictures; a new background or
// highlight key must go among them and raise this count.
constexpr int kSingleImages = 9;
// The records of one composition: it holds at most this many units, each
// at most this many slots (the arrays of the records).
constexpr int kCompositionUnits = 4;
constexpr int kUnitSlots = 16;
constexpr int kModuleOptions = 10;

std::string UnitName(int32_t unit, bool own)
{
    char text[40];
    std::snprintf(text, sizeof text, own ? "Unit %d (This Chassis)" : "Unit %d", unit);
    return text;
}

// A module name of the record: at most its 11 bytes, white space trimmed
// at both ends.
std::string TrimmedName(const char (&name)[11])
{
    // A name that fills all 11 bytes has no closing zero, so the length is bounded by the array.
    std::string text(name, strnlen(name, sizeof name));
    const char *blank = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blank);
    if (first == std::string::npos)
        return {};
    // For " Orvelin  " the first kept position is 1 and the last 7, which gives 7 characters. An
    // all-blank name has returned above, as substr would throw on npos.
    return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

} // namespace

CQvSelectorDoc::CQvSelectorDoc(CQvSelectorSettings &settings) : settings_(settings)
{
    // The table comes first, because GetAppDisplayName searches it for the own row below.
    for (int i = 0; i < kSelectorAppCount; ++i) {
        AppIds[static_cast<std::size_t>(i)] = kApplications[i].id;
        AppNames[static_cast<std::size_t>(i)] = kApplications[i].name;
        AppOptionCodes[static_cast<std::size_t>(i)] = kApplications[i].option;
    }
    UnitRows.resize(kSelectorUnitRows);
    for (int i = 0; i < kSelectorUnitRows; ++i)
        ResetRow(i);
    QVSELUNITROW &own = UnitRows[0];
    own.UnitID = settings_.UnitID;
    own.Name = UnitName(settings_.UnitID, true);
    own.Application = GetAppDisplayName(settings_.GetApplication(settings_.UnitID));
}

void CQvSelectorDoc::ResetRow(int index)
{
    QVSELUNITROW &row = UnitRows[static_cast<std::size_t>(index)];
    row.No = index + 1;
    row.UnitID = -1;
    row.Name = "None";
    row.Application.clear();
}

const std::vector<std::string> &CQvSelectorDoc::ImageKeys()
{
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k{
            "LABELSELECTOR", "SELECTORBACK",        "ETHERNETBACK",       "OTNBACK",       "MULTIUNITBACK",
            "UTILITYBACK",   "UNITIDSELECTIONBACK", "APPLISELECTIONBACK", "OTU4MAPSEBACK", "ETHERNETTAB",
            "OTNTAB",        "MULTIUNITTAB",        "UTILITYTAB",         "GOSLAVEBUTTON", "SHUTDOWNBUTTON",
            "SHUTDOWNLABEL", "NOTUSEDBUTTON",       "NOTUSEDLABEL"};
        for (int n = 1; n <= 16; ++n)
            k.push_back("UNITBUTTON" + std::to_string(n));
        for (const char *app :
             {"GBE40", "GBE40NOFRM", "GBE100", "GBE100NOFRM", "OTU3", "OTU3NOFRM", "OTU4", "OTU4NOFRM"}) {
            k.push_back(std::string(app) + "BUTTON");
            k.push_back(std::string(app) + "LABEL");
            k.push_back(std::string(app) + "LABELSMALL");
        }
        for (const char *key :
             {"QUORLENDBUTTON", "QUORLENDLABEL", "SETUPBUTTON", "SETUPLABEL", "STARTBUTTON", "UPDATEBUTTON",
              "UPBUTTON", "DOWNBUTTON", "SELECTBUTTON", "OTU4ODU41_GbELabel", "OTU4ODU41_PRBSLabel",
              "OTU4ODU48_10GbELabel", "OTU4ODU48_PRBSLabel", "OTU4ODU4_100GbELabel", "OTU4ODU4_PRBSLabel",
              "CHECKBOXON", "CHECKBOXOFF", "PREVIOUSSETTING"})
            k.push_back(key);
        return k;
    }();
    return keys;
}

bool CQvSelectorDoc::OnNewDocument()
{
    LoadImages();
    return true;
}

void CQvSelectorDoc::LoadImages()
{
    const std::vector<std::string> &keys = ImageKeys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        CQvStateImage image;
        image.Load(keys[i], "IMAGE", i >= kSingleImages);
        Images[keys[i]] = image;
    }
}

// The pointer stays good across a later LoadImages, which assigns to the existing map entries
// instead of replacing them.
CQvStateImage *CQvSelectorDoc::GetImage(const std::string &key)
{
    auto it = Images.find(key);
    return it == Images.end() ? nullptr : &it->second;
}

bool CQvSelectorDoc::CollectModules(const QVCOMPOSITEINFO &composition, std::string &mainFrame)
{
    // The reported counts are clamped to the array sizes, so a negative or too large count cannot
    // lead outside the records.
    const int units = std::clamp(composition.nUnitCount, 0, kCompositionUnits);
    for (int u = 0; u < units; ++u) {
        if (AbortRequested)
            return false;
        const QVUNITINF *unit = composition.aUnitInfo[u];
        // A unit without module information is passed over with its slots and leaves mainFrame as
        // it was.
        if (unit == nullptr || unit->lpModuleInfo == nullptr)
            continue;
        mainFrame = TrimmedName(unit->lpModuleInfo->szModuleName);
        const int slotCount = std::clamp(unit->nSlotCount, 0, kUnitSlots);
        for (int s = 0; s < slotCount; ++s) {
            if (AbortRequested)
                return false;
            const QVSLOTINFO *slot = unit->aSlotInfo[s];
            if (slot == nullptr || slot->lpModuleInfo == nullptr)
                continue;
            const QVMODULEINFO &info = *slot->lpModuleInfo;
            QVSELMODULEREC record;
            record.ModelName =
                std::string(info.szModuleName, strnlen(info.szModuleName, sizeof info.szModuleName));
            for (int o = 0; o < kModuleOptions; ++o) {
                if (AbortRequested)
                    return false;
                // Option codes are kept as text, so the number is compared in decimal: 1 becomes
                // "1" and adds "100GbE_Fr" and "100GbE_No". A number outside the table adds
                // nothing.
                const std::string number = std::to_string(info.aOptionInfo[o].nOptionNumber);
                for (int row = 0; row < kSelectorAppCount; ++row) {
                    if (AbortRequested)
                        return false;
                    if (AppOptionCodes[static_cast<std::size_t>(row)] == number)
                        record.Applications.push_back(AppIds[static_cast<std::size_t>(row)]);
                }
            }
            // Keyed by the slot number the module reports, not by the loop index; a later module
            // with the same number replaces the earlier one.
            ModuleRecords[info.lSlotNumber] = std::move(record);
        }
    }
    return true;
}

int CQvSelectorDoc::ReadUnitModules()
{
    if (AbortRequested)
        return 0;
    // The old records go before communication starts, so a failed read does not bring them back.
    // UnitRows stays untouched until BuildUnitRows.
    ModuleRecords.clear();
    if (CmIfCreate(0) != 0)
        return 0;
    bool connected = false;
    // Ends communication and gives `result`.
    auto end = [&connected](int result) {
        if (connected)
            CmIfDisconnect();
        CmIfExit();
        return result;
    };
    if (AbortRequested)
        return end(0);
    if (CmIfSetUnitFilterMode(0) != 0 || AbortRequested)
        return end(0);
    // Set before the attempt, so a failed or stopped connect is also followed by CmIfDisconnect;
    // the earlier exits call just CmIfExit.
    connected = true;
    if (CmIfConnect() != 0 || AbortRequested)
        return end(0);
    const QVCOMPOSITEINFO *composition = CmIfGetCompositionInfo();
    if (composition == nullptr || AbortRequested)
        return end(0);
    std::string mainFrame;
    if (!CollectModules(*composition, mainFrame))
        return end(0);
    // This is the name from the last unit that had module information; it is still empty when
    // there was none, and the read then counts as failed.
    if (mainFrame != "Orvelin")
        return end(0);
    // Communication can end here because CollectModules has copied what the rows need.
    end(0);
    if (!BuildUnitRows())
        return 0;
    return HasOwnUnit() ? 1 : 2;
}

// Puts the own unit in the first row and the others after it by rising number. With own unit 3 and
// records for 1, 3 and 5, the rows are 3, 1, 5 and then 13 reset ones. A stop on the way leaves
// the rows partly rebuilt.
bool CQvSelectorDoc::BuildUnitRows()
{
    const int32_t own = settings_.UnitID;
    // Without a record for the own unit, its row keeps the application it already shows.
    if (const QVSELMODULEREC *record = FindModuleRecord(own))
        UnitRows[0].Application = ResolveUnitApplication(UnitApp[static_cast<std::size_t>(own - 1)], *record);
    int position = 1; // the next free row (row 2)
    for (int32_t number = 1; number <= kSelectorUnitRows; ++number) {
        if (AbortRequested)
            return false;
        if (number == own) {
            UnitRows[0].UnitID = number;
            UnitRows[0].Name = UnitName(number, true);
            continue;
        }
        const QVSELMODULEREC *record = FindModuleRecord(number);
        // With the own id in 1 to 16, the 15 other units fit exactly; the bound matters when it
        // lies outside and 16 others answer.
        if (record == nullptr || position >= kSelectorUnitRows)
            continue;
        QVSELUNITROW &row = UnitRows[static_cast<std::size_t>(position)];
        row.UnitID = number;
        row.Name = UnitName(number, false);
        row.Application = ResolveUnitApplication(UnitApp[static_cast<std::size_t>(number - 1)], *record);
        ++position;
    }
    for (int i = position; i < kSelectorUnitRows; ++i)
        ResetRow(i);
    return true;
}

const QVSELMODULEREC *CQvSelectorDoc::FindModuleRecord(int32_t unitNumber) const
{
    auto it = ModuleRecords.find(unitNumber);
    return it == ModuleRecords.end() ? nullptr : &it->second;
}

bool CQvSelectorDoc::HasOwnUnit() const
{
    return FindModuleRecord(settings_.UnitID) != nullptr;
}

std::string CQvSelectorDoc::GetAppDisplayName(const std::string &shortId) const
{
    for (int i = 0; i < kSelectorAppCount; ++i) {
        if (AbortRequested)
            return {};
        if (AppIds[static_cast<std::size_t>(i)] == shortId)
            return AppNames[static_cast<std::size_t>(i)];
    }
    return kDontActivate;
}

// Keeps the saved choice if the module offers it or if it is "Don't Activate", and otherwise falls
// back to the first offer. With "100GbE_Fr" and "100GbE_No" on offer, a saved "OTU3_Fr" shows as
// "100GbE". UnitApp itself is not changed.
std::string CQvSelectorDoc::ResolveUnitApplication(const std::string &savedId,
                                                   const QVSELMODULEREC &record) const
{
    // Must come before the fallback, since front() on an empty list is undefined.
    if (record.Applications.empty())
        return kDontActivate;
    const bool offered = std::find(record.Applications.begin(), record.Applications.end(), savedId) !=
                         record.Applications.end();
    if (offered || savedId == kDontActivate)
        return GetAppDisplayName(savedId);
    return GetAppDisplayName(record.Applications.front());
}

// Exact, case-sensitive match with table rows 6 and 8 to 12; "OTU4_No" in row 7 is not a mapping
// application.
bool CQvSelectorDoc::IsOtu4MappingApp(const std::string &shortId)
{
    for (const char *id : {"OTU4_Fr", "OTU4_100G", "OTU41_Pr", "OTU41_GBE", "OTU48_Pr", "OTU48_10G"})
        if (shortId == id)
            return true;
    return false;
}
