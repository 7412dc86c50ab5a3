// The version database of the installation (Ver.txt in the program folder).
//
// Each used row has four comma-separated fields (commas inside quotes do not
// split; leading and trailing double quotes of a field are removed): first
// key, second key, text 1, text 2. Later rows with the same two keys replace
// earlier ones. Texts returned point into the database and stay valid until
// the next load.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class CQvVerDB
{
  public:
    enum : unsigned long { LOAD_OK = 0, LOAD_NULL_PATH = 2, LOAD_CANNOT_OPEN = 3 };

    CQvVerDB(const CQvVerDB &other);
    CQvVerDB &operator=(const CQvVerDB &other);
    virtual ~CQvVerDB();

    static CQvVerDB &GetInstance();

    // Empties the database, then reads the file: 0 loaded, 2 null path, 3
    // the file cannot be opened.
    unsigned long LoadFile(const char *path);
    // Text 1 (type 1) or text 2 (type 2) of the entry; null when missing.
    const char *GetVerText(const char *firstKey, const char *secondKey, long type) const;
    // The first first key (in byte order) that begins with prefix and holds
    // secondKey; the prefix itself must be a first key.
    const char *GetVerTextMatchForward(const char *prefix, const char *secondKey, long type) const;
    // No row was used (nothing loaded, or a file without one valid row).
    bool IsEmpty() const { return m_database.empty(); }

    static CQvVerDB m_mylnstance;

  protected:
    CQvVerDB();

  private:
    using Texts = std::pair<std::string, std::string>;
    std::map<std::string, std::map<std::string, Texts>> m_database;
};

extern "C" {
uint32_t VDbLoadFile(const char *path);
const char *VDbGetVerText(const char *firstKey, const char *secondKey, int32_t type);
const char *VDbGetVerTextMatchForward(const char *prefix, const char *secondKey, int32_t type);
}
