// The selector's document: the table of the 13 module applications it
// offers, the units found on the tester's network with the applications
// each unit's module can run, the application chosen per unit id, and the
// named pictures every page draws from.
//
// The unit list is read through unit communication in its filter mode 0
// (the own unit of Selector.ini and every other unit that answers), either
// on the view's one unit-list worker or on the UI thread, never on both at
// once. `AbortRequested` is the only field the two threads share.
#pragma once

#include "Drawing.h"
#include "SelectorSettings.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct QVCOMPOSITEINFO;

inline constexpr int kSelectorAppCount = 13;
inline constexpr int kSelectorUnitRows = 16;
inline constexpr const char *kDontActivate = "Don't Activate";

// What one unit's module offers.
struct QVSELMODULEREC {
    std::string ModelName;
    std::vector<std::string> Applications; // short ids, in option order, then table order
};

// One row of the unit list.
struct QVSELUNITROW {
    int32_t No = 0;      // position + 1
    int32_t UnitID = -1; // -1: no unit in the row
    std::string Name;
    std::string Application; // display name, or empty
};

class CQvSelectorDoc
{
  public:
    // The application table and a unit list holding only this chassis.
    explicit CQvSelectorDoc(CQvSelectorSettings &settings);
    virtual ~CQvSelectorDoc() = default;
    CQvSelectorDoc(const CQvSelectorDoc &) = delete;
    CQvSelectorDoc &operator=(const CQvSelectorDoc &) = delete;

    // The framework's new-document step: loads the pictures.
    bool OnNewDocument();
    void LoadImages();
    // The picture stored under `key`, or null when the key is not in the table.
    CQvStateImage *GetImage(const std::string &key);
    // The keys of the table in their load order; the first nine are single pictures.
    static const std::vector<std::string> &ImageKeys();

    // Reads the units and their modules and rebuilds ModuleRecords and
    // UnitRows: 0 failed or stopped, 1 read with the own unit, 2 read
    // without it. Communication is always ended before it returns.
    virtual int ReadUnitModules();
    // Rebuilds UnitRows from ModuleRecords and UnitApp; false only when stopped.
    bool BuildUnitRows();
    // The module's record of `unitNumber`, or null.
    const QVSELMODULEREC *FindModuleRecord(int32_t unitNumber) const;
    bool HasOwnUnit() const;
    // The display name of a short id; "Don't Activate" for any text outside
    // the table; "" when stopped on the way.
    std::string GetAppDisplayName(const std::string &shortId) const;
    // The display name a unit row shows for the saved short id on that module.
    std::string ResolveUnitApplication(const std::string &savedId, const QVSELMODULEREC &record) const;
    static bool IsOtu4MappingApp(const std::string &shortId);

    CQvSelectorSettings &Settings() { return settings_; }

    std::array<std::string, kSelectorAppCount> AppIds;
    std::array<std::string, kSelectorAppCount> AppNames;
    std::array<std::string, kSelectorAppCount> AppOptionCodes;
    std::map<int32_t, QVSELMODULEREC> ModuleRecords; // by the module's slot number (= unit number)
    std::vector<QVSELUNITROW> UnitRows;              // always 16
    std::atomic<bool> AbortRequested{false};
    std::array<std::string, kSelectorUnitRows> UnitApp; // index unit id - 1
    std::map<std::string, CQvStateImage> Images;

  protected:
    // Walks a composition into ModuleRecords; the trimmed main-frame name of
    // the last unit that has one goes to `mainFrame`. False when stopped.
    bool CollectModules(const QVCOMPOSITEINFO &composition, std::string &mainFrame);
    void ResetRow(int index);

  private:
    CQvSelectorSettings &settings_;
};
