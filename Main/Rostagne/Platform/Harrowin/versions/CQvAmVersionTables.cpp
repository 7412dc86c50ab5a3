#include "CQvAmVersionTables.h"

#include "CQvSeparateString.h"
#include "CQvVerDB.h"
#include "QvText.h"

#include <port/paths.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

namespace
{

constexpr const char *kBlanks = " \t\r\n";

using qvtext::EqualNoCase;
using qvtext::TrimChars;
using qvtext::UpperCase;

// A field without its quotes and blanks. Blanks outside the quotes go first,
// so that ' "A" ' gives A, not A".
std::string TrimField(const std::string &field)
{
    return TrimChars(TrimChars(TrimChars(field, kBlanks), "\""), kBlanks);
}

// Lines of a settings row file that carry fields: trimmed, neither empty nor
// a ";" comment, split at "," (commas inside quotes do not split), each
// field freed of its quotes and then of its blanks. Missing fields are empty.
template <typename Row>
std::vector<Row> ReadRows(const std::string &path, int fieldCount,
                          Row (*make)(const std::vector<std::string> &))
{
    std::vector<Row> rows;
    std::ifstream file(path);
    if (!file) {
        return rows;
    }
    std::string line;
    while (std::getline(file, line)) {
        line = TrimChars(line, kBlanks);
        if (line.empty() || line[0] == ';') {
            continue;
        }
        CQvSeparateString tokens(line, ",", 1);
        if (tokens.GetCount() <= 0) {
            continue;
        }
        std::vector<std::string> fields(static_cast<std::size_t>(fieldCount));
        POSITION position = tokens.GetHeadPosition();
        for (int i = 0; i < fieldCount && position != nullptr; ++i) {
            fields[static_cast<std::size_t>(i)] = TrimField(tokens.GetNext(position));
        }
        rows.push_back(make(fields));
    }
    return rows;
}

QvVersionRow MakeVersionRow(const std::vector<std::string> &f)
{
    return QvVersionRow{f[0], f[1], f[2], f[3]};
}

QvHardwareRow MakeHardwareRow(const std::vector<std::string> &f)
{
    std::string typeId = f[0];
    if (typeId.size() > 1) {
        // "0A1F" is stored as "A1F"; an id of zeros only keeps one "0" so
        // that it still names type 0.
        const auto first = typeId.find_first_not_of('0');
        typeId = first == std::string::npos ? std::string("0") : typeId.substr(first);
    }
    return QvHardwareRow{UpperCase(typeId), f[1], f[2]};
}

// The given name, trimmed and upper-cased, begins the row's upper-cased name.
bool NameMatches(const std::string &rowName, const std::string &wanted)
{
    return UpperCase(rowName).compare(0, wanted.size(), wanted) == 0;
}

// Copies text into a field of `size` bytes, always zero-terminated.
void CopyField(char *field, std::size_t size, const char *text)
{
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

} // namespace

std::vector<QvVersionRow> CQvAmVersionTables::ReadVersionRows(const std::string &path)
{
    return ReadRows<QvVersionRow>(path, 4, &MakeVersionRow);
}

std::vector<QvHardwareRow> CQvAmVersionTables::ReadHardwareRows(const std::string &path)
{
    return ReadRows<QvHardwareRow>(path, 3, &MakeHardwareRow);
}

void CQvAmVersionTables::Load(const std::string &verPath, const std::string &hardPath)
{
    m_versionRows = ReadVersionRows(verPath);
    m_hardwareRows = ReadHardwareRows(hardPath);
}

void CQvAmVersionTables::LoadFromProgramDir()
{
    const std::string dir = port::programDir();
    Load(port::resolveCase(dir + "/Ver.txt"), port::resolveCase(dir + "/Ver_Hard.txt"));
}

CQvAmVersionTables &CQvAmVersionTables::Process()
{
    static CQvAmVersionTables tables;
    static std::once_flag loaded;
    std::call_once(loaded, [] { tables.LoadFromProgramDir(); });
    return tables;
}

int QvScanVersion(const char *text, uint8_t version[3])
{
    int numbers[3] = {0, 0, 0};
    int count = text == nullptr ? 0 : std::sscanf(text, "%d.%d.%d", &numbers[0], &numbers[1], &numbers[2]);
    if (count < 0) {
        count = 0;
    }
    for (int i = 0; i < 3; ++i) {
        version[i] = static_cast<uint8_t>(numbers[i] & 0xFF);
    }
    return count;
}

int32_t CQvAmVersionTables::GetFPGAFileInfo(uint16_t fpgaType, const char *name, QVFPGAFILEINFO *info,
                                            const CQvVerDB &db) const
{
    if (name == nullptr || info == nullptr) {
        return 0;
    }
    const std::string wanted = UpperCase(TrimChars(name, " \t"));
    char typeText[8];
    std::snprintf(typeText, sizeof typeText, "%X", static_cast<unsigned>(fpgaType));
    for (const QvHardwareRow &row : m_hardwareRows) {
        if (!NameMatches(row.name, wanted) || !EqualNoCase(row.typeId, typeText)) {
            continue;
        }
        const char *fileName = db.GetVerText(row.name.c_str(), "FPGA", 1);
        if (fileName == nullptr) {
            return 0;
        }
        info->nFPGAType = fpgaType;
        CopyField(info->szName, sizeof info->szName, row.name.c_str());
        CopyField(info->szFileName, sizeof info->szFileName, fileName);
        uint8_t version[3];
        const int count = QvScanVersion(db.GetVerText(row.name.c_str(), "FPGA", 2), version);
        info->nMajor = version[0];
        info->nMinor = version[1];
        info->nRevision = version[2];
        return count >= 1 ? 1 : 0;
    }
    return 0;
}

int32_t CQvAmVersionTables::GetFirmFileInfo(const char *name, QVFPGAFILEINFO *info) const
{
    if (name == nullptr || info == nullptr) {
        return 0;
    }
    const std::string wanted = UpperCase(TrimChars(name, " \t"));
    for (const QvVersionRow &row : m_versionRows) {
        if (!NameMatches(row.name, wanted) || !EqualNoCase(row.key, "SYST")) {
            continue;
        }
        info->nFPGAType = 0;
        CopyField(info->szName, sizeof info->szName, row.name.c_str());
        CopyField(info->szFileName, sizeof info->szFileName, row.text.c_str());
        uint8_t version[3];
        const int count = QvScanVersion(row.version.c_str(), version);
        info->nMajor = version[0];
        info->nMinor = version[1];
        info->nRevision = version[2];
        return count >= 1 ? 1 : 0;
    }
    return 0;
}

int32_t QvGetUSBFirmVersionInfo(const char *name, uint8_t version[3], const CQvVerDB &db)
{
    if (name == nullptr || version == nullptr) {
        return 0;
    }
    const char *text = db.GetVerText(name, "SYST", 2);
    if (text == nullptr) {
        return 0;
    }
    return QvScanVersion(text, version) >= 1 ? 1 : 0;
}

int32_t QvCompareFileVersion(const uint8_t a[3], const uint8_t b[3])
{
    if (a == nullptr || b == nullptr) {
        return 1; // nothing to compare is never a match
    }
    if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) {
        return 0;
    }
    const auto oneGeneration = [](uint8_t major) { return major == 0 || major == 1; };
    if (a[0] != b[0] && (!oneGeneration(a[0]) || !oneGeneration(b[0]))) {
        return 1;
    }
    return a[1] == b[1] ? 3 : 2;
}
