// Where the add-on's scripts live and what a script folder says of itself:
// the script root "Script" of the program folder, an add-on folder's
// "Main.lua" and properties file, the shared "Common" modules, the preload
// script "init.lua", the "Test.ini" marker and the operator's data folder.
// Nothing here writes a file.
#pragma once

#include <string>
#include <vector>

namespace corbane
{

struct TScriptInfo {
    std::string Path; // the main script's full path
    std::string Title;
    std::string Author;
    std::string LuaVer;
};

// The program folder, without a trailing delimiter.
std::string GetApplicationDir();
// GetApplicationDir + "/Script".
std::string GetScriptRoot();
// The user's documents folder (the program folder when there is none),
// with a trailing delimiter.
std::string GetDocumentsFolder();
// GetDocumentsFolder + "Velmora/Orvelin/UserData".
std::string GetUserDataDir();
// Everything of `folder` up to and including its last delimiter, then "Common".
std::string GetCommonDir(const std::string &folder);
// Appends the preload scripts, run before every main script: the script root's init.lua.
void GetPreloadScripts(std::vector<std::string> &list);
// Whether the script root holds the file Test.ini.
bool IsTestMode();
// "Orvelin_Ext".
std::string GetApplicationType();

// The main script and properties of an add-on folder: a name below the
// script root or an absolute folder. Always true: whether the files exist is
// found out when the script is loaded.
bool ReadScriptInfo(const std::string &folder, TScriptInfo &info);

// The module search paths of a script in `scriptDir` (no trailing
// delimiter): package.path, and the entries appended to package.cpath.
// Native modules carry the platform's library suffix.
std::string ScriptLuaPath(const std::string &scriptDir);
std::string ScriptNativePath(const std::string &scriptDir);

} // namespace corbane
