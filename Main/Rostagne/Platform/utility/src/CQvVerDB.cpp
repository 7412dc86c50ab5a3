/*
 * Loads a comma-separated file into a two-level map and looks texts up by two keys. LoadFile
 * splits each line with CQvSeparateString, strips the quotes and stores the two texts; both
 * lookups end in Pick, which chooses between them. The C functions work on the single instance
 * from GetInstance and turn exceptions into result values. The class takes no lock, so a load must
 * not run at the same time as a lookup or while returned pointers are in use.
 */
#include "CQvVerDB.h"

#include <cctype>
#include <filesystem>
#include <fstream>

#include "CQvSeparateString.h"
#include "NativePath.h"
#include "QvText.h"

CQvVerDB CQvVerDB::m_mylnstance;

namespace
{

using qvtext::Trim;

// Removes all double quotes at both ends but none inside. A field made only of quotes becomes
// empty, as the second loop stops at b.
std::string StripQuotes(const std::string &s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && s[b] == '"')
        ++b;
    while (e > b && s[e - 1] == '"')
        --e;
    return s.substr(b, e - b);
}

const char *Pick(const std::pair<std::string, std::string> &texts, long type)
{
    if (type == 1)
        return texts.first.c_str();
    if (type == 2)
        return texts.second.c_str();
    return nullptr;
}

} // namespace

CQvVerDB::CQvVerDB() = default;
CQvVerDB::CQvVerDB(const CQvVerDB &other) = default;
CQvVerDB &CQvVerDB::operator=(const CQvVerDB &other) = default;
CQvVerDB::~CQvVerDB() = default;

CQvVerDB &CQvVerDB::GetInstance()
{
    return m_mylnstance;
}

// Clears first, so after a failed load the database is empty and earlier returned pointers are
// invalid.
unsigned long CQvVerDB::LoadFile(const char *path)
{
    m_database.clear();
    if (path == nullptr)
        return LOAD_NULL_PATH;
    const std::string native = qvutility::NativePath(path);
    std::error_code ec;
    // On some systems a folder can be opened as a stream, which would then look like an empty
    // file.
    if (std::filesystem::is_directory(native, ec))
        return LOAD_CANNOT_OPEN;
    std::ifstream in(native);
    if (!in.is_open())
        return LOAD_CANNOT_OPEN;
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';')
            continue;
        CQvSeparateString fields(line, ",", 1);
        // Quoted commas do not count: "A","1","x,y","z" has four fields. Lines with another number
        // of fields are skipped without an error.
        if (fields.GetCount() != 4)
            continue;
        POSITION p = fields.GetHeadPosition();
        // Each GetNext moves p, so the four calls must stay separate statements in this order.
        const std::string first = StripQuotes(fields.GetNext(p));
        const std::string second = StripQuotes(fields.GetNext(p));
        const std::string text1 = StripQuotes(fields.GetNext(p));
        const std::string text2 = StripQuotes(fields.GetNext(p));
        if (first.empty() || second.empty())
            continue;
        m_database[first][second] = Texts(text1, text2);
    }
    return LOAD_OK;
}

const char *CQvVerDB::GetVerText(const char *firstKey, const char *secondKey, long type) const
{
    if (firstKey == nullptr)
        return nullptr;
    auto first = m_database.find(Trim(firstKey));
    if (first == m_database.end())
        return nullptr;
    // A null second key is looked up as an empty one, which LoadFile never stores, so the result
    // is null.
    auto second = first->second.find(secondKey != nullptr ? secondKey : "");
    if (second == first->second.end())
        return nullptr;
    return Pick(second->second, type);
}

const char *CQvVerDB::GetVerTextMatchForward(const char *prefix, const char *secondKey, long type) const
{
    if (prefix == nullptr)
        return nullptr;
    if (m_database.find(Trim(prefix)) == m_database.end())
        return nullptr;
    const std::string given(prefix);
    const std::string key(secondKey != nullptr ? secondKey : "");
    // Keys with a common prefix lie together in the sorted map. With QV40, QV4010 and QV50, the
    // prefix QV40 visits the first two and stops at QV50.
    for (auto first = m_database.lower_bound(given); first != m_database.end(); ++first) {
        if (first->first.compare(0, given.size(), given) != 0)
            break;
        auto second = first->second.find(key);
        if (second == first->second.end())
            continue;
        if (const char *text = Pick(second->second, type))
            return text;
    }
    return nullptr;
}

// No exception may leave a C function; one thrown while loading is reported as a file that cannot
// be opened.
extern "C" uint32_t VDbLoadFile(const char *path)
{
    try {
        return static_cast<uint32_t>(CQvVerDB::GetInstance().LoadFile(path));
    } catch (...) {
        return CQvVerDB::LOAD_CANNOT_OPEN;
    }
}

extern "C" const char *VDbGetVerText(const char *firstKey, const char *secondKey, int32_t type)
{
    try {
        return CQvVerDB::GetInstance().GetVerText(firstKey, secondKey, type);
    } catch (...) {
        return nullptr;
    }
}

extern "C" const char *VDbGetVerTextMatchForward(const char *prefix, const char *secondKey, int32_t type)
{
    try {
        return CQvVerDB::GetInstance().GetVerTextMatchForward(prefix, secondKey, type);
    } catch (...) {
        return nullptr;
    }
}
