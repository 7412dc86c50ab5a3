/*
 * Looks a setting up by id in a text file and returns its text and number. Read finds the id's row
 * in a table built once, opens the file in the remembered folder and lets FindValue search for the
 * row's section and key. The row's kind then decides the conversion: plain text, a decimal number,
 * or a word from a fixed list. Only the folder can change between calls, and it has its own lock;
 * the file is opened and closed within each call.
 */
#include "Mivvel.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "MivvelInternal.h"
#include "QvText.h"
#include "port/crt.h"
#include "port/paths.h"

namespace
{

// String and Decimal values are taken as they stand; every other kind has a word list in ListOf.
enum class Kind {
    String,
    Decimal,
    Language,
    ActiveIf,
    RsSpeed,
    RsLength,
    RsParity,
    RsStopbit,
    RsFlow,
    Switch,
    UnitModel
};

struct Word {
    const char *text;
    int number;
};

struct WordList {
    const Word *words;
    std::size_t count;
    // Comparing only the beginning lets a value match although its remaining text differs from the
    // list.
    std::size_t compared; // characters compared; 0 for the whole text
};

constexpr Word kLanguage[] = {{"English", 0}, {"Japanese", 1}};
constexpr Word kActiveIf[] = {{"None", 0}, {"RS-232C", 1}, {"GPIB", 2}, {"Ethernet", 3}};
constexpr Word kRsSpeed[] = {{"1200", 1200},   {"2400", 2400},   {"4800", 4800},   {"9600", 9600},
                             {"19200", 19200}, {"38400", 38400}, {"57600", 57600}, {"115200", 115200}};
constexpr Word kRsLength[] = {{"7", 7}, {"8", 8}};
constexpr Word kRsParity[] = {{"None", 0}, {"Odd", 1}, {"Even", 2}};
// The number is a code, not the count of stop bits: 1.5 gives 1 and 2 gives 2, whereas the speed
// and length lists carry the value itself.
constexpr Word kRsStopbit[] = {{"1", 0}, {"1.5", 1}, {"2", 2}};
constexpr Word kRsFlow[] = {{"None", 0}, {"Xon/Xoff", 1}, {"RTS/CTS", 2}};
constexpr Word kSwitch[] = {{"OFF", 0}, {"ON", 1}};
// The unit models a simulated unit can stand for, with their model codes.
constexpr Word kUnitModel[] = {{"(Blank)", 0},
                               {"QV4010A 40G Unit", 0x00040101},
                               {"QV4010B 100G Unit", 0x00040102},
                               {"QV4020A OTN Unit", 0x00040201},
                               {"QV4030A Wave Unit", 0x00040301}};

// Takes the count from the array, so a word can be added without changing anything here.
template <std::size_t N> constexpr WordList List(const Word (&w)[N], std::size_t compared = 0)
{
    return WordList{w, N, compared};
}

WordList ListOf(Kind kind)
{
    switch (kind) {
    case Kind::Language:
        return List(kLanguage);
    case Kind::ActiveIf:
        return List(kActiveIf);
    case Kind::RsSpeed:
        return List(kRsSpeed);
    case Kind::RsLength:
        return List(kRsLength);
    case Kind::RsParity:
        return List(kRsParity);
    case Kind::RsStopbit:
        return List(kRsStopbit);
    case Kind::RsFlow:
        return List(kRsFlow);
    case Kind::Switch:
        return List(kSwitch);
    case Kind::UnitModel:
        // Nine characters reach just past the model name: qv4010a 4 already matches the first unit
        // and yields its full list text and 0x00040101. (Blank) is shorter, so its end is compared
        // too and it must match completely.
        return List(kUnitModel, 9);
    default:
        return WordList{nullptr, 0, 0};
    }
}

struct Row {
    int id;
    std::string section;
    std::string key;
    Kind kind;
};

// The ids are the callers' interface. Those from 4003 on are counted up in the loops, so inserting
// an entry or changing a loop limit shifts the ids behind it.
std::vector<Row> MakeRows()
{
    std::vector<Row> rows = {
        {1001, "[Setting]", "Language", Kind::Language},
        {1101, "[IP Address]", "WinIpAddr", Kind::String},
        {1102, "[IP Address]", "WinNetMask", Kind::String},
        {1103, "[IP Address]", "WinGateway", Kind::String},
        {1104, "[IP Address]", "FirmIpAddr", Kind::String},
        {1105, "[IP Address]", "FirmNetMask", Kind::String},
        {1106, "[IP Address]", "FirmGateway", Kind::String},
        {2001, "[Remote]", "ActiveIf", Kind::ActiveIf},
        {2002, "[Remote]", "RsSpeed", Kind::RsSpeed},
        {2003, "[Remote]", "RsLength", Kind::RsLength},
        {2004, "[Remote]", "RsParity", Kind::RsParity},
        {2005, "[Remote]", "RsStopbit", Kind::RsStopbit},
        {2006, "[Remote]", "RsFlow", Kind::RsFlow},
        {2007, "[Remote]", "GpibAddr", Kind::Decimal},
        {2008, "[Remote]", "EtherPort", Kind::Decimal},
        {2009, "[Remote]", "GpibAddrTovik", Kind::Decimal},
        {2010, "[Remote]", "GpibIfName", Kind::Decimal},
        {2011, "[Remote]", "Performance", Kind::Decimal},
        {3001, "[MAC]", "WinAdptr", Kind::String},
        {3002, "[MAC]", "FirmAdptr", Kind::String},
        {4001, "[Dip switch]", "ComDbfunc", Kind::Switch},
        {4002, "[Dip switch]", "ComDummyu", Kind::Switch},
    };
    int id = 4003;
    // Each unit takes 11 ids, its model and then ten options. Unit 1 has 4003 to 4013, unit 2
    // starts at 4014, and the last option of unit 6 is 4068.
    for (int unit = 1; unit <= 6; ++unit) {
        rows.push_back({id++, "[Dip switch]", "DummyUnit" + std::to_string(unit), Kind::UnitModel});
        for (int opt = 1; opt <= 10; ++opt)
            rows.push_back({id++, "[Dip switch]", "Unit" + std::to_string(unit) + "Opt" + std::to_string(opt),
                            Kind::Switch});
    }
    const struct {
        int bank;
        int count;
    } banks[] = {{1, 16}, {2, 16}, {3, 9}};
    // Goes on at 4069: bank 1 has 4069 to 4084, bank 2 4085 to 4100 and bank 3 4101 to 4109. Keys
    // have two-digit numbers, such as Sw1-01.
    for (const auto &bank : banks)
        for (int sw = 1; sw <= bank.count; ++sw) {
            char key[16];
            std::snprintf(key, sizeof key, "Sw%d-%02d", bank.bank, sw);
            rows.push_back({id++, "[Dip switch]", key, Kind::Switch});
        }
    rows.push_back({5001, "[Serial No.]", "SerMainf", Kind::String});
    // Slots 1 to 6 have the ids 5002 to 5007.
    for (int slot = 1; slot <= 6; ++slot)
        rows.push_back({5001 + slot, "[Serial No.]", "SerSLOT" + std::to_string(slot), Kind::String});
    return rows;
}

const std::vector<Row> &Rows()
{
    // Built at the first call, which the language makes thread-safe, and constant from then on, so
    // Read may keep a pointer to a row.
    static const std::vector<Row> rows = MakeRows();
    return rows;
}

std::string Lower(std::string s)
{
    // std::tolower needs a non-negative value, hence the cast through unsigned char.
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

using qvtext::TrimBlanks;

// The result ends in a slash so that a file name can be appended directly. If the folder cannot be
// determined, it is just the slash.
std::string CurrentFolderAtLoad()
{
    std::error_code ec;
    std::string folder = std::filesystem::current_path(ec).string();
    if (ec)
        folder.clear();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

struct Folder {
    std::mutex lock;
    std::string path = CurrentFolderAtLoad();
};

// Being a global object, it records the folder during static initialisation; a later change of the
// process's folder has no effect on it.
Folder g_folder;

// Lines as the reader sees them: pieces of at most 63 characters, cut at
// the line end ("\n" or "\r\n").
class LineReader
{
  public:
    explicit LineReader(std::FILE *file) : m_file(file) {}
    bool Next(std::string &line)
    {
        // Room for 63 characters and the terminator. A line of 70 characters arrives as one piece
        // of 63 and one of 7.
        char buf[64];
        if (std::fgets(buf, sizeof buf, m_file) == nullptr)
            return false;
        // strcspn gives the full length when there is no line end, so a cut piece or an unfinished
        // last line keeps all its characters.
        buf[std::strcspn(buf, "\r\n")] = '\0';
        line = buf;
        return true;
    }

  private:
    std::FILE *m_file;
};

// The value text of the row's key, or false when the section or key is missing.
bool FindValue(std::FILE *file, const Row &row, std::string &value)
{
    LineReader reader(file);
    const std::string header = Lower(row.section);
    std::string line;
    bool inSection = false;
    while (reader.Next(line)) {
        // The whole line must equal the header apart from case; blanks around it are not removed.
        if (Lower(line) == header) {
            inSection = true;
            break;
        }
    }
    if (!inSection)
        return false;
    const std::string key = Lower(row.key);
    while (reader.Next(line)) {
        // Leading equals signs are skipped. In ==Language=English start is 2 and equals is 10,
        // which gives the key Language and the value English.
        const std::size_t start = line.find_first_not_of('=');
        if (start == std::string::npos)
            continue;
        const std::size_t equals = line.find('=', start);
        if (equals == std::string::npos)
            continue;
        // Everything behind the equals sign belongs to the value, further equals signs included.
        const std::string text = TrimBlanks(line.substr(equals + 1));
        // A key without a value counts as not found, and the search goes on to later lines.
        if (text.empty())
            continue;
        if (Lower(TrimBlanks(line.substr(start, equals - start))) == key) {
            value = text;
            return true;
        }
    }
    return false;
}

// Either output pointer may be null if the caller does not need it. The outputs are preset first
// and filled only at the very end, so each error return leaves them empty and -1.
int Read(int id, char *text, int *value)
{
    if (text != nullptr)
        text[0] = '\0';
    if (value != nullptr)
        *value = -1;

    const Row *row = nullptr;
    for (const Row &r : Rows())
        if (r.id == id) {
            row = &r;
            break;
        }
    if (row == nullptr)
        return MIVVEL_UNKNOWN_ID;

    const std::string path = port::resolveCase(mivvel::SettingsFolder() + "SuData_Orveli.txt");
    std::FILE *file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
        return MIVVEL_NO_FILE;
    std::string found;
    const bool ok = FindValue(file, *row, found);
    // Closed before the result is examined, so the returns below need not care about the file.
    std::fclose(file);
    if (!ok)
        return MIVVEL_NOT_FOUND;

    std::string outText;
    int outNumber = -1;
    // A plain text has no number, so value keeps -1.
    if (row->kind == Kind::String) {
        outText = found;
    } else if (row->kind == Kind::Decimal) {
        outText = found;
        outNumber = port::crt_atoi(found.c_str());
    } else {
        const WordList list = ListOf(row->kind);
        const std::string lowered = Lower(found);
        const Word *match = nullptr;
        // Case is ignored and the first match wins.
        for (std::size_t i = 0; i < list.count && match == nullptr; ++i) {
            const std::string word = Lower(list.words[i].text);
            const bool equal = list.compared == 0
                                   ? lowered == word
                                   : std::strncmp(lowered.c_str(), word.c_str(), list.compared) == 0;
            if (equal)
                match = &list.words[i];
        }
        if (match == nullptr)
            return MIVVEL_NOT_IN_LIST;
        // Returns the spelling of the list, not of the file: a value of english comes back as
        // English with number 0.
        outText = match->text;
        outNumber = match->number;
    }
    if (text != nullptr) {
        // Cuts the text to 63 characters so that the terminator still fits the caller's buffer.
        const std::size_t n = std::min<std::size_t>(outText.size(), MIVVEL_TEXT_SIZE - 1);
        std::memcpy(text, outText.data(), n);
        text[n] = '\0';
    }
    if (value != nullptr)
        *value = outNumber;
    return MIVVEL_OK;
}

} // namespace

namespace mivvel
{

// Returns a copy, so the lock need not be held while the file is opened and read.
std::string SettingsFolder()
{
    std::lock_guard<std::mutex> guard(g_folder.lock);
    return g_folder.path;
}

// Adds the final slash if it is lacking, which Read relies on when it appends the file name. Calls
// that already took their copy finish with the old folder.
void SetSettingsFolder(const std::string &folder)
{
    std::lock_guard<std::mutex> guard(g_folder.lock);
    g_folder.path = folder;
    if (g_folder.path.empty() || g_folder.path.back() != '/')
        g_folder.path += '/';
}

} // namespace mivvel

// Keeps exceptions from crossing the C interface. Any of them is reported as MIVVEL_NO_FILE.
extern "C" int Mivvel(int id, char *text, int *value)
{
    try {
        return Read(id, text, value);
    } catch (...) {
        return MIVVEL_NO_FILE;
    }
}
