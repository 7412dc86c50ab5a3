/*
 * Turns Windows-style names into absolute native paths and finds the spelling that files have on
 * disk. A name is first mapped by its form (drive, leading separator or relative) onto a root
 * folder and cleaned of "." and ".."; the result is then walked component by component, with a
 * match that ignores case wherever the exact name is missing. The root folders come from
 * environment settings, the executable's location or the password database. An empty string means
 * that no path could be formed, and the functions pass it on.
 */
#include "port/paths.h"

#include "port/env.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace port
{
namespace
{

namespace fs = std::filesystem;

// Only ASCII letters are folded; other bytes, such as those of accented letters in UTF-8, have to
// match exactly.
char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Runs of separators give no empty components. The views point into `s`, which must outlive them.
std::vector<std::string_view> splitComponents(std::string_view s)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isSeparator(s[i]))
            ++i;
        std::size_t j = i;
        while (j < s.size() && !isSeparator(s[j]))
            ++j;
        if (j > i)
            out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// Appends the components of `rest` to the absolute folder `root`, resolving
// "." and ".."; ".." never removes a component of `root` itself.
std::string joinBelow(std::string root, std::string_view rest)
{
    std::vector<std::string_view> parts;
    for (std::string_view c : splitComponents(rest)) {
        if (c == ".")
            continue;
        // With nothing left to drop, ".." is skipped: root "/r" with "a/../../b" gives "/r/b".
        if (c == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(c);
    }
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    std::string out = root;
    for (std::string_view c : parts) {
        if (out.empty() || out.back() != '/')
            out += '/';
        out += c;
    }
    // A separator at the end of `rest` is kept as one '/': "/r" with "a\" gives "/r/a/".
    if (!rest.empty() && isSeparator(rest.back()) && !out.empty() && out.back() != '/')
        out += '/';
    return out;
}

// A native folder made absolute and lexically clean, without trailing '/'.
std::string absoluteFolder(const std::string &p)
{
    // Empty stays empty, so that a missing folder does not turn into the current one.
    if (p.empty())
        return p;
    std::string abs = p;
    if (abs.front() != '/') {
        // The error code keeps current_path from throwing; if it fails, the path is taken from
        // "/".
        std::error_code ec;
        fs::path cwd = fs::current_path(ec);
        abs = (ec ? std::string("/") : cwd.string()) + "/" + abs;
    }
    std::string out = joinBelow("/", abs);
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

bool exists(const std::string &p)
{
    struct stat st {
    };
    // lstat does not follow links, so a symbolic link counts as present even when its target is
    // gone.
    return ::lstat(p.c_str(), &st) == 0;
}

// Matches `name` in folder `dir` without case; empty when nothing matches.
std::string matchInFolder(const std::string &dir, std::string_view name)
{
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? "/" : dir, ec);
    std::string best;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string entry = it->path().filename().string();
        // Several entries may differ only in case. The smallest in byte order is taken, so the
        // choice does not depend on the order in which the folder lists them.
        if (namesEqualNoCase(entry, name) && (best.empty() || entry < best))
            best = entry;
    }
    return best;
}

// The case-resolved path and whether every component was found.
std::pair<std::string, bool> resolve(std::string_view nativePath)
{
    if (nativePath.empty())
        return {std::string(), false};
    bool absolute = nativePath.front() == '/';
    std::vector<std::string_view> parts = splitComponents(nativePath);
    // `cur` is the path used for lookups and `out` the text to return: the relative name "a" is
    // looked up as "./a" but returned as "a".
    std::string cur = absolute ? "" : ".";
    std::string out = absolute ? "/" : "";
    bool found = true;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string_view c = parts[i];
        std::string next = cur + "/" + std::string(c);
        std::string actual(c);
        // The exact name is tried first, so a folder is scanned only on a miss. After the first
        // component that cannot be found, the remaining ones are copied as given without further
        // lookups.
        if (found && !exists(next)) {
            std::string m =
                (c == "." || c == "..") ? std::string() : matchInFolder(cur.empty() ? "/" : cur, c);
            if (m.empty())
                found = false;
            else
                actual = m;
        }
        cur += "/" + actual;
        if (!out.empty() && out.back() != '/')
            out += '/';
        out += actual;
    }
    if (isSeparator(nativePath.back()) && out.back() != '/')
        out += '/';
    return {out, found};
}

// The running executable's path, looked up once (a program moved while it
// runs keeps the folder it started from). Never destroyed: threads may ask
// while the process exits.
const std::string &executablePath()
{
    static const std::string *path = [] {
        std::vector<char> buf(4096);
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
        // readlink cuts a long path without reporting it, so a result that fills the space is
        // treated as a failure.
        if (n <= 0 || static_cast<std::size_t>(n) >= buf.size() - 1)
            return new std::string();
        return new std::string(buf.data(), static_cast<std::size_t>(n));
    }();
    return *path;
}

} // namespace

std::string programDir()
{
    // The setting is read on each call, whereas the executable's path is looked up just once.
    if (auto over = environment("ORVELIN_PROGRAM_DIR"))
        return absoluteFolder(*over);
    const std::string &exe = executablePath();
    std::size_t slash = exe.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::string programFileName()
{
    const std::string &exe = executablePath();
    return exe.empty() ? std::string() : exe.substr(exe.rfind('/') + 1);
}

std::string driveRoot(char letter)
{
    char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
    // Only drive C has a setting of its own. Other letters lie beside the program: with the
    // program in /opt/app, 'd' gives /opt/app/Drive_D.
    if (upper == 'C') {
        if (auto over = environment("ORVELIN_DRIVE_ROOT"))
            return absoluteFolder(*over);
    }
    std::string program = programDir();
    if (program.empty())
        return std::string();
    return joinBelow(program, std::string("Drive_") + upper);
}

std::string documentsDir()
{
    // The password database is asked only when the environment has no HOME value.
    std::optional<std::string> home = environment("HOME");
    if (!home) {
        std::vector<char> buf(16384);
        struct passwd pw {
        };
        struct passwd *result = nullptr;
        if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result != nullptr &&
            result->pw_dir != nullptr && *result->pw_dir != '\0')
            home = std::string(result->pw_dir);
    }
    if (!home)
        return std::string();
    return joinBelow(absoluteFolder(*home), "Documents");
}

std::string userDataDir()
{
    std::string docs = documentsDir();
    return docs.empty() ? docs : joinBelow(docs, "Velmora/Orvelin/UserData");
}

std::string toNative(std::string_view p, std::string_view base)
{
    // Network names of the form \\server\share are not mapped to a native path.
    if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\')
        return std::string();
    if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
        std::string root = driveRoot(p[0]);
        // joinBelow ignores leading separators, so "D:\x" and "D:x" both give x directly below the
        // drive's root, and ".." cannot climb out of it.
        return root.empty() ? root : joinBelow(root, p.substr(2));
    }
    if (!p.empty() && p[0] == '\\') {
        std::string root = driveRoot('C');
        return root.empty() ? root : joinBelow(root, p);
    }
    if (!p.empty() && p[0] == '/')
        return joinBelow("/", p);
    // Relative names start from the base, or from the program folder when none is given. The
    // joined text is cleaned from "/", so here ".." can leave the base: "/a/b" with "../c" gives
    // "/a/c".
    std::string b = base.empty() ? programDir() : absoluteFolder(std::string(base));
    if (b.empty())
        return std::string();
    // The base itself may hold ".." only above its own components.
    return joinBelow("/", b + "/" + std::string(p));
}

std::string resolveCase(std::string_view nativePath)
{
    return resolve(nativePath).first;
}

// Stricter than resolveCase, which returns a path even when parts of it do not exist.
std::optional<std::string> findExisting(std::string_view nativePath)
{
    auto [path, found] = resolve(nativePath);
    if (!found)
        return std::nullopt;
    return path;
}

std::string nativePath(std::string_view systemPath, std::string_view base)
{
    std::string n = toNative(systemPath, base);
    return n.empty() ? n : resolveCase(n);
}

std::string programPath(std::string_view relative)
{
    return nativePath(relative, programDir());
}

std::string documentsPath(std::string_view relative)
{
    std::string docs = documentsDir();
    // Without this check the empty base would make toNative fall back to the program folder.
    if (docs.empty())
        return docs;
    // Absolute names stay what they are; relative ones lie in the documents folder.
    return nativePath(relative, docs);
}

bool namesEqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return foldAscii(x) == foldAscii(y); });
}

// Gives the whole path or an empty string, not a shortened path that might name another file.
bool copyPath(char *dst, std::size_t size, std::string_view path)
{
    if (dst == nullptr || size == 0)
        return false;
    // The limit counts the terminator and holds for larger buffers too; a size of 10 takes nine
    // characters at most.
    std::size_t limit = std::min(size, kMaxPath);
    // A zero byte inside the path is refused because C code reading dst would stop there.
    if (path.size() + 1 > limit || path.find('\0') != std::string_view::npos) {
        dst[0] = '\0';
        return false;
    }
    std::memcpy(dst, path.data(), path.size());
    dst[path.size()] = '\0';
    return true;
}

} // namespace port
