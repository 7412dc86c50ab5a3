/*
 * Reads and edits INI files in the manner of the Windows private profile calls, through functions
 * of that style and through C++ ones that share the same helpers. Nothing is cached: a call that
 * needs the file loads it afresh, splits it into lines that keep their own line ends, and parses a
 * line only when looking at it. Reads go from loadIni to lookup, sectionNames or keyNames. Writes
 * go through modify, which locks the folder, lets an edit function change the lines and swaps in
 * the new file by rename, so comments, blank lines and order survive an edit elsewhere.
 */
#include "port/profile.h"

#include "port/file.h"
#include "port/paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace port
{
namespace
{

// One line of the file: its text and the line end that followed it ("" for a
// last line without one).
struct Line {
    std::string text;
    std::string eol;
};

// joinText gives back exactly the bytes that splitText took apart, which lets an edit leave the
// rest of the file alone. bom is empty when the file has no byte order mark.
struct IniText {
    std::string bom;
    std::vector<Line> lines;
};

enum class Kind { Blank, Comment, Section, Entry };

// name and value are views into the parsed line and go stale when its text changes. An entry
// without '=' has no value, which is not the same as an empty one.
struct Parsed {
    Kind kind = Kind::Blank;
    std::string_view name;                 // section or key name
    std::optional<std::string_view> value; // entries with '='
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A ';' makes a comment only at the start of a line: "a=1 ; x" has the value "1 ; x".
Parsed parseLine(std::string_view text)
{
    Parsed p;
    std::string_view t = trim(text);
    if (t.empty())
        return p;
    if (t.front() == ';') {
        p.kind = Kind::Comment;
        return p;
    }
    if (t.front() == '[') {
        // The last ']' closes the header, so "[a]b]" names the section "a]b", and text after it is
        // ignored. A line with '[' but no ']' falls through and is taken as an entry.
        std::size_t close = t.rfind(']');
        if (close != std::string_view::npos) {
            p.kind = Kind::Section;
            p.name = t.substr(1, close - 1);
            return p;
        }
    }
    p.kind = Kind::Entry;
    // The first '=' divides the line: "a = b=c" gives the name "a" and the value "b=c".
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) {
        p.name = t;
        return p;
    }
    p.name = trim(t.substr(0, eq));
    p.value = trim(t.substr(eq + 1));
    return p;
}

// Takes off one pair of equal quotes; a value that opens with one kind and ends with the other
// stays as it is. The size test keeps a lone quote from counting as both ends.
std::string_view unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// A '\r' belongs to the line end only directly before '\n'; elsewhere it stays in the text.
// "a\r\nb" becomes the line "a" with the end "\r\n" and the line "b" with none.
IniText splitText(const std::string &content)
{
    IniText ini;
    std::string_view s = content;
    // Left in place, the mark would be the start of the first line and hide a '[' there.
    if (s.substr(0, 3) == "\xEF\xBB\xBF") {
        ini.bom = std::string(s.substr(0, 3));
        s.remove_prefix(3);
    }
    while (!s.empty()) {
        std::size_t nl = s.find('\n');
        Line line;
        if (nl == std::string_view::npos) {
            line.text = std::string(s);
            s = {};
        } else {
            std::size_t end = nl;
            if (end > 0 && s[end - 1] == '\r')
                --end;
            line.text = std::string(s.substr(0, end));
            line.eol = std::string(s.substr(end, nl + 1 - end));
            s.remove_prefix(nl + 1);
        }
        ini.lines.push_back(std::move(line));
    }
    return ini;
}

std::string joinText(const IniText &ini)
{
    std::string out = ini.bom;
    for (const Line &l : ini.lines)
        out += l.text + l.eol;
    return out;
}

// Reads the whole file. Nothing when it does not exist; `failed` when it
// exists but cannot be read. Only a regular file is read: a pipe, socket or
// folder of the name (an add-on's property file, say) cannot be, and is
// refused at once rather than waited on.
std::optional<std::string> readFile(const std::string &native, bool *failed = nullptr)
{
    if (failed != nullptr)
        *failed = false;
    int fd = -1;
    const FileCause cause = openRegularFile(native, &fd);
    if (cause != FileCause::None) {
        // A missing file is no failure, and modify then starts from an empty text. Other causes
        // must be flagged, or modify would take an unreadable file for an empty one and replace
        // it.
        if (failed != nullptr && cause != FileCause::NotFound && cause != FileCause::BadPath)
            *failed = true;
        return std::nullopt;
    }
    std::string content;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            if (failed != nullptr)
                *failed = true;
            return std::nullopt;
        }
        if (n == 0)
            break;
        content.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

// To a reader, a missing file and an unreadable one look the same. No lock is taken: modify swaps
// in a finished file by rename, so an open file holds either the old text or the new, never a mix.
std::optional<IniText> loadIni(std::string_view path)
{
    std::string native = nativePath(path);
    if (native.empty())
        return std::nullopt;
    std::optional<std::string> content = readFile(native);
    if (!content)
        return std::nullopt;
    return splitText(*content);
}

constexpr std::size_t npos = static_cast<std::size_t>(-1);

// Index of the first header of `section`, or npos.
std::size_t findSection(const IniText &ini, std::string_view section)
{
    // The search stops at the first match, so reads and setValue never see a second section of the
    // same name.
    for (std::size_t i = 0; i < ini.lines.size(); ++i) {
        Parsed p = parseLine(ini.lines[i].text);
        if (p.kind == Kind::Section && namesEqualNoCase(p.name, section))
            return i;
    }
    return npos;
}

// One past the last line of the section whose header is at `header`.
std::size_t sectionEnd(const IniText &ini, std::size_t header)
{
    // Comments and blank lines before the next header still belong to this section, so
    // removeSection takes them along.
    std::size_t i = header + 1;
    while (i < ini.lines.size() && parseLine(ini.lines[i].text).kind != Kind::Section)
        ++i;
    return i;
}

// The first entry of the name wins, even one without '='; lookup then finds the key but has no
// value to return.
std::size_t findKey(const IniText &ini, std::size_t header, std::string_view key)
{
    std::size_t end = sectionEnd(ini, header);
    for (std::size_t i = header + 1; i < end; ++i) {
        Parsed p = parseLine(ini.lines[i].text);
        if (p.kind == Kind::Entry && namesEqualNoCase(p.name, key))
            return i;
    }
    return npos;
}

// Of names that differ only in case the first spelling stays, in file order. Empty names are
// dropped, because in the list that fillList builds an empty string marks the end.
void addUnique(std::vector<std::string> &names, std::string_view name)
{
    if (name.empty())
        return;
    for (const std::string &n : names)
        if (namesEqualNoCase(n, name))
            return;
    names.emplace_back(name);
}

std::vector<std::string> sectionNames(const IniText &ini)
{
    std::vector<std::string> names;
    for (const Line &l : ini.lines) {
        Parsed p = parseLine(l.text);
        if (p.kind == Kind::Section)
            addUnique(names, p.name);
    }
    return names;
}

// Lists the first section of that name only, the same one that lookup reads; keys without '=' are
// included.
std::vector<std::string> keyNames(const IniText &ini, std::string_view section)
{
    std::vector<std::string> names;
    std::size_t header = findSection(ini, section);
    if (header == npos)
        return names;
    std::size_t end = sectionEnd(ini, header);
    for (std::size_t i = header + 1; i < end; ++i) {
        Parsed p = parseLine(ini.lines[i].text);
        if (p.kind == Kind::Entry)
            addUnique(names, p.name);
    }
    return names;
}

// Gives nothing when the section, the key or its '=' is missing, and an empty string when nothing
// follows the '='.
std::optional<std::string> lookup(const IniText &ini, std::string_view section, std::string_view key)
{
    std::size_t header = findSection(ini, section);
    if (header == npos)
        return std::nullopt;
    std::size_t k = findKey(ini, header, key);
    if (k == npos)
        return std::nullopt;
    Parsed p = parseLine(ini.lines[k].text);
    if (!p.value)
        return std::nullopt;
    return std::string(unquote(*p.value));
}

// The names as a list of NUL-terminated strings ended by a second NUL.
DWORD fillList(const std::vector<std::string> &names, char *buffer, DWORD size)
{
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    // The names "ab" and "cde" take 3 + 4 bytes and the final NUL an eighth; the return value is
    // then 7, which leaves out that last NUL.
    std::size_t room = size - 1; // the final NUL has its own place
    char *p = buffer;
    for (const std::string &name : names) {
        std::size_t need = name.size() + 1;
        if (need > room) {
            // room >= 1 here: copy what fits, end with two NULs.
            std::memcpy(p, name.data(), room - 1);
            p += room - 1;
            *p++ = '\0';
            *p = '\0';
            return size - 2;
        }
        std::memcpy(p, name.c_str(), need);
        p += need;
        room -= need;
    }
    *p = '\0';
    if (p == buffer)
        buffer[1] = '\0'; // an empty list still ends with two NULs
    return static_cast<DWORD>(p - buffer);
}

// size must be at least 1, or size - 1 would wrap round; GetPrivateProfileStringA sees to that. A
// long value is cut: "hello" in a buffer of 4 becomes "hel" and returns 3.
DWORD copyValue(std::string_view value, char *buffer, DWORD size)
{
    std::size_t n = std::min<std::size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// Reads the digits at the front and ignores the rest: " 12ab" gives 12 and "abc" gives 0. Unsigned
// arithmetic lets a number that is too large wrap modulo 2^32 instead of being undefined; "-5"
// becomes 4294967291, which profileInt turns back into -5.
uint32_t leadingNumber(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ')
        ++i;
    bool minus = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        minus = s[i] == '-';
        ++i;
    }
    uint32_t total = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        total = total * 10u + static_cast<uint32_t>(s[i] - '0');
    return minus ? 0u - total : total;
}

// A line break inside a name or value would start a new line in the file and could so add keys or
// sections. The length 3 is given because the literal contains a NUL, where the view would
// otherwise end.
bool storable(std::string_view s)
{
    return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Refuses keys that would not read back as the same entry: an '=' would move the split, and a ';'
// or '[' in front could make the line a comment or a header.
bool storableKey(std::string_view key)
{
    std::string_view t = trim(key);
    return storable(key) && key.find('=') == std::string_view::npos && !t.empty() && t.front() != ';' &&
           t.front() != '[';
}

// The first line end found stands for the whole file, so added lines match it; a file without one
// gets "\n".
std::string newLineOf(const IniText &ini)
{
    for (const Line &l : ini.lines)
        if (!l.eol.empty())
            return l.eol;
    return "\n";
}

// Needed before appending, or the new text would run on in the last line: "a=1" followed by "[s]"
// would become "a=1[s]".
void endLastLine(IniText &ini, const std::string &eol)
{
    if (!ini.lines.empty() && ini.lines.back().eol.empty())
        ini.lines.back().eol = eol;
}

// With the pid, this keeps the temporary names of threads that write at the same moment apart.
std::atomic<unsigned> tempCounter{0};

// write may accept only a part, so the loop carries on from the first byte not yet written.
bool writeAll(int fd, const std::string &data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes `content` beside `target` and renames it over `target`.
bool replaceFile(const std::string &target, const std::string &content, const struct stat *old)
{
    // The temporary file goes in the target's own folder, because rename works only within one
    // file system.
    std::size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : target.substr(0, slash);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp =
        dir + "/." + name + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(++tempCounter);
    // O_EXCL refuses a file that already has this name instead of writing into it. A new target
    // keeps the mode 0666 less the umask; for an existing one the old permission bits are copied
    // below.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, content);
    if (ok && old != nullptr)
        ok = ::fchmod(fd, old->st_mode & 07777) == 0;
    // The data has to reach the disk before the rename, or a crash could leave the target's name
    // on an incomplete file.
    if (ok)
        ok = ::fsync(fd) == 0;
    // close comes first in the expression so that it runs even after a failure; its own error
    // counts too, since a late write error can show up there.
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
    // The rename is the last step, so after a failure the target still has its old content and
    // only the temporary file has to go.
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

// Reads, edits and rewrites the file under the folder's lock. `edit` returns
// false when nothing changed.
bool modify(std::string_view path, const std::function<bool(IniText &)> &edit)
{
    std::string target = nativePath(path);
    if (target.empty() || target.back() == '/')
        return false;
    struct stat st {
    };
    // A rename onto a link would replace the link itself. realpath needs the file at its end to
    // exist, so a dangling link makes the edit fail.
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Keep the link: write the file it points at.
        char *real = ::realpath(target.c_str(), nullptr);
        if (real == nullptr)
            return false;
        target = real;
        std::free(real);
    }
    std::size_t slash = target.rfind('/');
    // For "/a.ini" nothing stands before the slash, so the root has to be named outright.
    std::string dir = slash == 0 ? "/" : target.substr(0, slash);
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    // The folder is locked and not the file, because the rename puts a new file under the name and
    // a lock on the old one would not stop the next writer. It is held from the read to the
    // rename, so that two edits cannot overwrite each other. flock only holds back writers that
    // take the lock as well.
    while (::flock(dirFd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(dirFd);
            return false;
        }
    }
    bool ok = false;
    bool failed = false;
    std::optional<std::string> content = readFile(target, &failed);
    if (!failed) {
        IniText ini = content ? splitText(*content) : IniText{};
        if (!edit(ini)) {
            // Nothing to change counts as success and leaves the file unwritten, so removing a key
            // that is not there returns true.
            ok = true;
        } else {
            // st may still describe the link from the lstat above, so the file itself is asked
            // again for its mode.
            bool existed = content.has_value() && ::stat(target.c_str(), &st) == 0;
            ok = replaceFile(target, joinText(ini), existed ? &st : nullptr);
        }
    }
    ::flock(dirFd, LOCK_UN);
    ::close(dirFd);
    return ok;
}

// Adds the section and the key at the end of the file, rewrites the key's line, or adds a line to
// the section, depending on what is there. Text that cannot be stored on one line is refused
// before the file is touched.
bool setValue(std::string_view path, std::string_view section, std::string_view key, std::string_view value)
{
    if (!storable(section) || !storableKey(key) || !storable(value))
        return false;
    return modify(path, [&](IniText &ini) {
        std::string eol = newLineOf(ini);
        std::size_t header = findSection(ini, section);
        if (header == npos) {
            endLastLine(ini, eol);
            ini.lines.push_back({"[" + std::string(section) + "]", eol});
            ini.lines.push_back({std::string(key) + "=" + std::string(value), eol});
            return true;
        }
        std::size_t k = findKey(ini, header, key);
        if (k != npos) {
            Parsed p = parseLine(ini.lines[k].text);
            // Compares with the stored text, quotes included: writing x over a quoted "x" does
            // rewrite the line.
            if (p.value && *p.value == value)
                return false;
            // The key keeps its spelling from the file, but indentation and spaces around the '='
            // go. p.name points into this same line, so the new text is built in full before it is
            // assigned.
            ini.lines[k].text = std::string(p.name) + "=" + std::string(value);
            return true;
        }
        // After the last non-blank line of the section, so that the blank
        // line before the next section stays where it is.
        std::size_t at = sectionEnd(ini, header);
        // In "[s]", "a=1", "", "[t]" the section ends at 3 and at moves back to 2, right behind
        // "a=1". The bound keeps the new line below the header even when the section is otherwise
        // blank.
        while (at > header + 1 && trim(ini.lines[at - 1].text).empty())
            --at;
        if (ini.lines[at - 1].eol.empty())
            ini.lines[at - 1].eol = eol;
        ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at),
                         Line{std::string(key) + "=" + std::string(value), eol});
        return true;
    });
}

// Erases a single line, the first match in the first section of that name; comments around it
// stay.
bool removeKey(std::string_view path, std::string_view section, std::string_view key)
{
    return modify(path, [&](IniText &ini) {
        std::size_t header = findSection(ini, section);
        if (header == npos)
            return false;
        std::size_t k = findKey(ini, header, key);
        if (k == npos)
            return false;
        ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(k));
        return true;
    });
}

bool removeSection(std::string_view path, std::string_view section)
{
    return modify(path, [&](IniText &ini) {
        // Every section of that name goes, so that none of its keys remain.
        bool changed = false;
        // Erasing shifts the lines, so each round searches again from the top; the loop ends
        // because each round takes out one header.
        for (std::size_t header = findSection(ini, section); header != npos;
             header = findSection(ini, section)) {
            std::size_t end = sectionEnd(ini, header);
            ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(header),
                            ini.lines.begin() + static_cast<std::ptrdiff_t>(end));
            changed = true;
        }
        return changed;
    });
}

} // namespace

// A null section asks for the section names and a null key for the keys of a section, both written
// by fillList. The section has to be tested first, since the key branch uses it. A null path or a
// missing file acts like an empty file, and the return value leaves out the terminating NUL.
DWORD GetPrivateProfileStringA(const char *section, const char *key, const char *defaultValue, char *buffer,
                               DWORD size, const char *path)
{
    if (buffer == nullptr || size == 0)
        return 0;
    std::optional<IniText> ini = path != nullptr ? loadIni(path) : std::nullopt;
    if (section == nullptr)
        return fillList(ini ? sectionNames(*ini) : std::vector<std::string>{}, buffer, size);
    if (key == nullptr)
        return fillList(ini ? keyNames(*ini, section) : std::vector<std::string>{}, buffer, size);
    std::optional<std::string> value = ini ? lookup(*ini, section, key) : std::nullopt;
    if (value)
        return copyValue(*value, buffer, size);
    // The default loses its trailing spaces and tabs here, while blanks inside a quoted value from
    // the file are kept, because trimming comes before unquoting.
    std::string_view def = defaultValue != nullptr ? defaultValue : "";
    while (!def.empty() && (def.back() == ' ' || def.back() == '\t'))
        def.remove_suffix(1);
    return copyValue(def, buffer, size);
}

// The conversion to unsigned keeps the bits, so a stored -1 comes out as 4294967295.
UINT GetPrivateProfileIntA(const char *section, const char *key, int defaultValue, const char *path)
{
    if (section == nullptr || key == nullptr || path == nullptr)
        return static_cast<UINT>(defaultValue);
    return static_cast<UINT>(profileInt(path, section, key, defaultValue));
}

// Null arguments choose the action: without a key the whole section goes, without a value only the
// key. An empty value is not null and is stored as "key=".
BOOL WritePrivateProfileStringA(const char *section, const char *key, const char *value, const char *path)
{
    if (section == nullptr || path == nullptr)
        return 0;
    if (key == nullptr)
        return removeSection(path, section) ? 1 : 0;
    if (value == nullptr)
        return removeKey(path, section, key) ? 1 : 0;
    return setValue(path, section, key, value) ? 1 : 0;
}

DWORD GetPrivateProfileSectionNamesA(char *buffer, DWORD size, const char *path)
{
    return GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer, size, path);
}

std::optional<std::string> profileValue(std::string_view path, std::string_view section, std::string_view key)
{
    std::optional<IniText> ini = loadIni(path);
    if (!ini)
        return std::nullopt;
    return lookup(*ini, section, key);
}

// The default is used only when there is no value at all; "key=" gives an empty string.
std::string profileString(std::string_view path, std::string_view section, std::string_view key,
                          std::string_view defaultValue)
{
    std::optional<std::string> v = profileValue(path, section, key);
    return v ? *v : std::string(defaultValue);
}

// Unlike in profileString, an empty value gives the default too. Text without leading digits gives
// 0 and not the default, and "0x10" gives 0 as well, since reading stops at the 'x'.
int profileInt(std::string_view path, std::string_view section, std::string_view key, int defaultValue)
{
    std::optional<std::string> v = profileValue(path, section, key);
    if (!v || v->empty())
        return defaultValue;
    return static_cast<int>(static_cast<int32_t>(leadingNumber(*v)));
}

bool writeProfileString(std::string_view path, std::string_view section, std::string_view key,
                        std::string_view value)
{
    return setValue(path, section, key, value);
}

// Returns true also when there was no such key; false means that the file could not be read,
// locked or replaced.
bool deleteProfileKey(std::string_view path, std::string_view section, std::string_view key)
{
    return removeKey(path, section, key);
}

bool deleteProfileSection(std::string_view path, std::string_view section)
{
    return removeSection(path, section);
}

// An empty list can mean a file without sections or one that could not be read; the caller cannot
// tell which.
std::vector<std::string> profileSections(std::string_view path)
{
    std::optional<IniText> ini = loadIni(path);
    return ini ? sectionNames(*ini) : std::vector<std::string>{};
}

std::vector<std::string> profileKeys(std::string_view path, std::string_view section)
{
    std::optional<IniText> ini = loadIni(path);
    return ini ? keyNames(*ini, section) : std::vector<std::string>{};
}

} // namespace port
