/*
 * Builds the paths of two settings files under the program directory and reads them. The selection
 * file holds one comma-separated line, the own unit followed by 0/1 flags, which FormatSelUnitLine
 * produces and ReadSelUnitFile parses.
 */
#include "composition/CmUnitSelection.h"

#include <cstdlib>
#include <fstream>

#include "CQvSeparateString.h"
#include "port/paths.h"
#include "port/profile.h"

std::string SelUnitFilePath(const std::string &programDir)
{
    return port::nativePath("SysFile\\SelUnit.txt", programDir);
}

std::string SelectorIniPath(const std::string &programDir)
{
    return port::nativePath("Selector.ini", programDir);
}

// Resets out first, but a line with too few flags returns false with the unit and the leading
// flags already set, so use out only after true.
bool ReadSelUnitFile(const std::string &nativePath, CmUnitSelection &out)
{
    out = CmUnitSelection{};
    std::ifstream file(nativePath, std::ios::binary);
    if (!file)
        return false;
    std::string line;
    if (!std::getline(file, line))
        return false;
    // Binary mode keeps the carriage return of a CRLF line.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty())
        return false;

    CQvSeparateString tokens(line, ",", 0);
    POSITION pos = tokens.GetHeadPosition();
    if (pos == nullptr)
        return false;
    const long own = std::strtol(tokens.GetNext(pos).c_str(), nullptr, 10);
    if (own < 1 || own > 16)
        return false;
    out.ownUnit = static_cast<int>(own);
    for (int n = 0; n < 16; ++n) {
        if (pos == nullptr)
            return false;
        // A non-zero number selects the unit; text that is not a number counts as 0.
        out.selected[n] = std::strtol(tokens.GetNext(pos).c_str(), nullptr, 10) != 0;
    }
    return true;
}

// Unit 2 with flags true, false gives "2,1,0". ReadSelUnitFile accepts the line only with at least
// 16 flags.
std::string FormatSelUnitLine(int ownUnit, const std::vector<bool> &flags)
{
    std::string line = std::to_string(ownUnit);
    for (bool flag : flags)
        line += flag ? ",1" : ",0";
    return line;
}

int ReadSelectorUnitId(const std::string &nativePath)
{
    return port::profileInt(nativePath, "Settings", "UnitID", 1);
}
