// Which units to connect: the selector's files in the program folder.
//   filter mode 1: first line of SysFile\SelUnit.txt: own unit number, then
//                  16 flags (unit 1 to 16, non-zero = selected)
//   filter mode 0: [Settings] UnitID of Selector.ini (default 1)
#pragma once

#include <array>
#include <string>
#include <vector>

struct CmUnitSelection {
    int ownUnit = 0;                 // 1 to 16
    std::array<bool, 16> selected{}; // entry n-1: unit n
};

// `programDir` empty: the program folder.
std::string SelUnitFilePath(const std::string &programDir = {});
std::string SelectorIniPath(const std::string &programDir = {});

// Reads the first line of the unit file. False when the file cannot be
// opened, the line is empty, the own unit number is outside 1 to 16, or
// fewer than 16 flags follow; `out` then holds what was read.
bool ReadSelUnitFile(const std::string &nativePath, CmUnitSelection &out);

// The first line of the unit file, without its line end: the own unit
// number, then one flag per entry ("1" set, "0" clear), comma-separated.
// The selector writes it; ReadSelUnitFile reads it back.
std::string FormatSelUnitLine(int ownUnit, const std::vector<bool> &flags);

// [Settings] UnitID, default 1 (not checked here).
int ReadSelectorUnitId(const std::string &nativePath);
