/*
 * Turns folder names into the paths a script needs: its main file, its properties, the shared
 * modules and Lua's search patterns. Paths are built as plain strings from the program folder,
 * with small helpers adding or removing the delimiter at each joint. Both slashes are recognised
 * on input, while the joints add a forward one. The disk is asked only whether a file exists, and
 * a missing file is not an error here.
 */
#include "ScriptInfo.h"

#include "framework/FolderUtil.h"

#include "port/profile.h"

#include <filesystem>
#include <system_error>

namespace corbane
{

namespace
{

namespace fs = std::filesystem;

constexpr char kDelimiter = '/';
constexpr const char *kNativeSuffix = "so";

bool IsDelimiter(char c)
{
    return c == '/' || c == '\\';
}

// An empty folder becomes "/", the root, and not a relative path.
std::string WithDelimiter(std::string folder)
{
    if (folder.empty() || !IsDelimiter(folder.back()))
        folder.push_back(kDelimiter);
    return folder;
}

std::string WithoutDelimiter(std::string folder)
{
    // Stops at one character so that the root "/" is not reduced to an empty text.
    while (folder.size() > 1 && IsDelimiter(folder.back()))
        folder.pop_back();
    return folder;
}

// The text after the last delimiter (empty when the text ends in one).
std::string LastName(const std::string &folder)
{
    const std::size_t at = folder.find_last_of("/\\");
    return at == std::string::npos ? folder : folder.substr(at + 1);
}

bool IsFile(const std::string &path)
{
    std::error_code ec;
    // The overload with an error code does not throw; a missing or unreadable path simply counts
    // as no file.
    return fs::is_regular_file(path, ec);
}

} // namespace

std::string GetApplicationDir()
{
    return WithoutDelimiter(framework::ProgramFolder());
}

std::string GetScriptRoot()
{
    return WithDelimiter(GetApplicationDir()) + "Script";
}

std::string GetDocumentsFolder()
{
    return WithDelimiter(framework::GetMyDocumentsFolder());
}

std::string GetUserDataDir()
{
    // Appends directly, relying on the trailing delimiter that GetDocumentsFolder adds.
    return GetDocumentsFolder() + "Velmora/Orvelin/UserData";
}

// "/s/Demo" gives "/s/Common", a sibling of the script's folder, and a bare "Demo" gives "Common".
// With a trailing delimiter, "/s/Demo/" would give "/s/Demo/Common".
std::string GetCommonDir(const std::string &folder)
{
    const std::size_t at = folder.find_last_of("/\\");
    return (at == std::string::npos ? std::string() : folder.substr(0, at + 1)) + "Common";
}

void GetPreloadScripts(std::vector<std::string> &list)
{
    // Added at the end; entries the caller already has stay in front.
    list.push_back(WithDelimiter(GetScriptRoot()) + "init.lua");
}

bool IsTestMode()
{
    return IsFile(WithDelimiter(GetScriptRoot()) + "Test.ini");
}

std::string GetApplicationType()
{
    return "Orvelin_Ext";
}

bool ReadScriptInfo(const std::string &folder, TScriptInfo &info)
{
    // A leading delimiter of either kind marks an absolute folder; anything else is placed below
    // the script root.
    const bool absolute = !folder.empty() && IsDelimiter(folder.front());
    const std::string addOn =
        absolute ? WithDelimiter(folder) : WithDelimiter(GetScriptRoot()) + folder + kDelimiter;
    const std::string name = LastName(folder);
    // For "Demo" the file Main.property is preferred and Demo.property is the fallback. The
    // fallback's existence is not checked.
    std::string properties = addOn + "Main.property";
    if (!IsFile(properties))
        properties = addOn + name + ".property";
    info.Path = addOn + "Main.lua";
    info.Title = port::profileString(properties, "Title", "Name", name);
    info.Author = port::profileString(properties, "Title", "Author", "");
    info.LuaVer = port::profileString(properties, "Title", "LuaVer", "5.2");
    return true;
}

// Lua puts the module name in place of "?" and tries the patterns from left to right, so a
// script's own module wins over a shared one of the same name. "/s/Demo" gives
// "/s/Demo/?.lua;/s/Common/?.lua".
std::string ScriptLuaPath(const std::string &scriptDir)
{
    const std::string common = GetCommonDir(scriptDir);
    return WithDelimiter(scriptDir) + "?.lua;" + WithDelimiter(common) + "?.lua";
}

std::string ScriptNativePath(const std::string &scriptDir)
{
    const std::string common = GetCommonDir(scriptDir);
    return WithDelimiter(scriptDir) + "?." + kNativeSuffix + ";" + WithDelimiter(common) + "?." +
           kNativeSuffix;
}

} // namespace corbane
