#include "framework/AppScript.h"

#include "framework/AppBase.h"
#include "framework/FolderUtil.h"

#include "port/paths.h"
#include "port/process.h"

#include <lua.hpp>

#include <climits>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

// Lua reports errors with longjmp. Two kinds of frame keep that away from
// C++ objects:
//   plain frames  the C functions Lua calls (the `...Lua` functions below and
//                 the bodies run by TAppScript::Protected). They call the Lua
//                 API freely and hold nothing with a destructor: arguments are
//                 read as pointers into Lua strings that stay on the stack,
//                 results are pushed from the host's TCallResult.
//   C++ parts     the `...Work` functions. They call no Lua function, catch
//                 every exception and leave their results (or the error text
//                 to raise) in the host's TCallResult.
// The host's own members enter Lua only through Protected (lua_pcall).

namespace framework
{

struct TAppScriptAccess {
    static TAppScript::TCallResult &Call(TAppScript &host) { return host.FCall; }
    static IScriptOwner *Owner(TAppScript &host) { return host.FOwner; }
};

namespace
{

namespace fs = std::filesystem;

constexpr const char *kNoOwner = "no application is found to send a command";

TAppScript &HostOf(lua_State *L)
{
    return *static_cast<TAppScript *>(lua_touserdata(L, lua_upvalueindex(1)));
}

// --- C++ parts ----------------------------------------------------------------

enum class TRemoteOutcome { AllDone, Failed, Error };

// Runs the lines of `text` (the last one with `suffix` appended) through the
// owner, stopping at the first that fails; the replies of the lines that
// succeeded go to the call result.
TRemoteOutcome RemoteWork(TAppScript &host, std::string_view text, std::string_view suffix) noexcept
{
    TAppScript::TCallResult &result = TAppScriptAccess::Call(host);
    try {
        result.Texts.clear();
        result.Error.clear();
        IScriptOwner *owner = TAppScriptAccess::Owner(host);
        if (owner == nullptr) {
            result.Error = kNoOwner;
            return TRemoteOutcome::Error;
        }
        std::vector<std::string> lines = SplitCommandLines(text);
        if (!lines.empty())
            lines.back().append(suffix);
        for (const std::string &line : lines) {
            std::string reply;
            if (owner->RemoteCommand(line, reply) != 0)
                return TRemoteOutcome::Failed;
            result.Texts.push_back(std::move(reply));
        }
        return TRemoteOutcome::AllDone;
    } catch (const std::exception &e) {
        result.Error = e.what();
    } catch (...) {
        result.Error = "unknown error in a remote command";
    }
    result.Texts.clear();
    return TRemoteOutcome::Error;
}

bool FileCopyWork(const char *src, const char *dst) noexcept
{
    try {
        const fs::path from = port::nativePath(src);
        fs::path to = port::nativePath(dst);
        if (from.empty() || to.empty())
            return false;
        std::error_code ec;
        if (fs::is_directory(to, ec))
            to /= from.filename();
        const bool copied = fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        return copied && !ec;
    } catch (...) {
        return false;
    }
}

struct TExecuteOptions {
    const char *CommandLine = "";
    const char *WorkingDirectory = ""; // empty: the caller's
    bool Wait = true;
};

// Starts the program of the command line (split like a command line of the
// system, never handed to a shell). `code` is the exit code after a wait, 0
// without one, and the system error number when the start failed.
void ExecuteWork(const TExecuteOptions &options, bool &ok, lua_Integer &code) noexcept
{
    ok = false;
    code = 0;
    try {
        std::vector<std::string> args = port::splitCommandLine(options.CommandLine);
        port::ProcessStart start;
        if (!args.empty()) {
            // A name with a folder is a system path; a bare name is looked up
            // on the search path.
            start.program = args.front().find_first_of("/\\") == std::string::npos
                                ? args.front()
                                : port::nativePath(args.front());
            start.arguments.assign(std::make_move_iterator(args.begin() + 1),
                                   std::make_move_iterator(args.end()));
        }
        if (*options.WorkingDirectory != '\0')
            start.workingFolder = port::nativePath(options.WorkingDirectory);
        int error = 0;
        std::unique_ptr<port::Process> process = port::Process::start(start, nullptr, &error);
        if (process == nullptr) {
            code = error;
            return;
        }
        if (!options.Wait) {
            ok = true;
            return;
        }
        if (process->wait(port::kWaitForever) != port::ProcessWait::Ended)
            return;
        const std::optional<int> exitCode = process->exitCode();
        if (!exitCode)
            return;
        ok = true;
        code = *exitCode;
    } catch (const std::system_error &e) {
        code = e.code().value();
    } catch (...) {
        code = -1;
    }
}

// --- Plain frames: the script's functions -------------------------------------

int RemoteLua(lua_State *L, bool query)
{
    TAppScript &host = HostOf(L);
    std::size_t textLength = 0;
    const char *text = luaL_checklstring(L, 1, &textLength);
    PushCommandSuffix(L, 2);
    std::size_t suffixLength = 0;
    const char *suffixText = lua_tolstring(L, -1, &suffixLength);

    const TRemoteOutcome outcome =
        RemoteWork(host, std::string_view(text, textLength), std::string_view(suffixText, suffixLength));
    TAppScript::TCallResult &result = TAppScriptAccess::Call(host);
    if (outcome == TRemoteOutcome::Error)
        return luaL_error(L, "%s", result.Error.c_str());
    if (!query) {
        lua_pushboolean(L, outcome == TRemoteOutcome::AllDone);
        return 1;
    }
    if (result.Texts.size() > static_cast<std::size_t>(INT_MAX / 2))
        return luaL_error(L, "too many replies");
    const int count = static_cast<int>(result.Texts.size());
    luaL_checkstack(L, count, "too many replies");
    for (int i = 0; i < count; ++i)
        lua_pushlstring(L, result.Texts[i].data(), result.Texts[i].size());
    return count;
}

int RemoteCommandLua(lua_State *L)
{
    return RemoteLua(L, false);
}

int RemoteQueryLua(lua_State *L)
{
    return RemoteLua(L, true);
}

int FileCopyLua(lua_State *L)
{
    const char *src = luaL_checkstring(L, 1);
    const char *dst = luaL_checkstring(L, 2);
    lua_pushboolean(L, FileCopyWork(src, dst));
    return 1;
}

bool SameNoCase(const char *a, const char *b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + ('a' - 'A')) : *a;
        if (x != *b)
            return false;
    }
    return *a == *b;
}

int ExecuteLua(lua_State *L)
{
    TExecuteOptions options;
    options.CommandLine = luaL_checkstring(L, 1);
    if (!lua_isnoneornil(L, 2)) {
        luaL_checktype(L, 2, LUA_TTABLE);
        lua_getfield(L, 2, "wait");
        if (!lua_isnil(L, -1))
            options.Wait = lua_toboolean(L, -1) != 0;
        lua_getfield(L, 2, "working_directory");
        if (!lua_isnil(L, -1)) {
            if (lua_type(L, -1) != LUA_TSTRING)
                return luaL_argerror(L, 2, "invalid working_directory value");
            options.WorkingDirectory = lua_tostring(L, -1);
        }
        lua_getfield(L, 2, "state");
        if (!lua_isnil(L, -1)) {
            // A started program has no window state to take here: the value is
            // checked and has no further effect.
            const char *state = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
            if (!SameNoCase(state, "normal") && !SameNoCase(state, "min") && !SameNoCase(state, "max") &&
                !SameNoCase(state, "hidden"))
                return luaL_argerror(L, 2, "invalid state value");
        }
    }
    bool ok = false;
    lua_Integer code = 0;
    ExecuteWork(options, ok, code);
    lua_pushboolean(L, ok);
    lua_pushinteger(L, code);
    return 2;
}

// --- Plain frames: the host's protected bodies ------------------------------------

// Pushes a table of C functions that see the host as their upvalue.
void NewFunctionTable(lua_State *L, TAppScript *host, const luaL_Reg *functions)
{
    lua_newtable(L);
    lua_pushlightuserdata(L, host);
    luaL_setfuncs(L, functions, 1);
}

// Leaves the global table `name` on the stack, made anew when it is missing
// or not a table.
void GlobalTable(lua_State *L, const char *name)
{
    lua_getglobal(L, name);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setglobal(L, name);
}

struct TOpenData {
    TAppScript *Host;
    IScriptOwner *Owner;
};

int OpenBody(lua_State *L)
{
    const TOpenData &data = *static_cast<const TOpenData *>(lua_touserdata(L, 1));
    luaL_openlibs(L);

    lua_newtable(L);
    lua_setglobal(L, "gui");

    static const luaL_Reg remote[] = {
        {"command", RemoteCommandLua}, {"query", RemoteQueryLua}, {nullptr, nullptr}};
    NewFunctionTable(L, data.Host, remote);
    if (data.Owner != nullptr) {
        lua_pushlightuserdata(L, data.Owner);
        lua_setfield(L, -2, "owner");
    }
    lua_setglobal(L, "remote");

    static const luaL_Reg win[] = {{"file_copy", FileCopyLua}, {"execute", ExecuteLua}, {nullptr, nullptr}};
    NewFunctionTable(L, data.Host, win);
    lua_setglobal(L, "win");
    return 0;
}

struct TSetVarData {
    const char *Package;
    const char *Name;
    const std::string *Text; // null: Integer
    lua_Integer Integer;
};

int SetVarBody(lua_State *L)
{
    const TSetVarData &data = *static_cast<const TSetVarData *>(lua_touserdata(L, 1));
    GlobalTable(L, data.Package);
    if (data.Text != nullptr)
        lua_pushlstring(L, data.Text->data(), data.Text->size());
    else
        lua_pushinteger(L, data.Integer);
    lua_setfield(L, -2, data.Name);
    return 0;
}

struct TExecuteData {
    const char *Path;
    const char *ScriptDir;
    const char *UserDataDir;
    const char *ApplicationDir;
    const char *LuaPath;
    const char *CPath; // the entries after the previous value
};

int ExecuteBody(lua_State *L)
{
    const TExecuteData &data = *static_cast<const TExecuteData *>(lua_touserdata(L, 1));
    GlobalTable(L, "gui");
    lua_pushstring(L, "Orvelin_Report");
    lua_setfield(L, -2, "application_type");
    lua_pushstring(L, data.ScriptDir);
    lua_setfield(L, -2, "script_dir");
    lua_pushstring(L, data.UserDataDir);
    lua_setfield(L, -2, "user_data_dir");
    lua_pushstring(L, data.ApplicationDir);
    lua_setfield(L, -2, "application_dir");
    lua_pop(L, 1);

    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_pushstring(L, data.LuaPath);
        lua_setfield(L, -2, "path");
        lua_getfield(L, -1, "cpath");
        const char *previous = lua_tostring(L, -1);
        if (previous != nullptr && *previous != '\0')
            lua_pushfstring(L, "%s;%s", previous, data.CPath);
        else
            lua_pushstring(L, data.CPath);
        lua_setfield(L, -3, "cpath");
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    if (luaL_loadfile(L, data.Path) != LUA_OK)
        return lua_error(L);
    lua_call(L, 0, 0);
    return 0;
}

} // namespace

std::vector<std::string> SplitCommandLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

void PushCommandSuffix(lua_State *L, int first)
{
    const int last = lua_gettop(L);
    luaL_Buffer suffix;
    luaL_buffinit(L, &suffix);
    for (int i = first; i <= last; ++i) {
        luaL_checklstring(L, i, nullptr);
        luaL_addchar(&suffix, i == first ? ' ' : ',');
        lua_pushvalue(L, i);
        luaL_addvalue(&suffix);
    }
    luaL_pushresult(&suffix);
}

// --- The host -----------------------------------------------------------------

TAppScript::TAppScript(IScriptOwner *owner) : FOwner(owner), FLua(luaL_newstate())
{
    if (FLua == nullptr) {
        FLastError = "not enough memory";
        return;
    }
    TOpenData data{this, owner};
    Protected(OpenBody, &data);
}

TAppScript::~TAppScript()
{
    if (FLua != nullptr)
        lua_close(FLua);
}

bool TAppScript::Protected(int (*body)(lua_State *), void *data)
{
    if (FLua == nullptr) {
        FLastError = "not enough memory";
        return false;
    }
    if (!lua_checkstack(FLua, 2)) {
        FLastError = "stack overflow";
        return false;
    }
    lua_pushcfunction(FLua, body);
    lua_pushlightuserdata(FLua, data);
    if (lua_pcall(FLua, 1, 0, 0) == LUA_OK)
        return true;
    // Only a string is read: converting another value could raise outside
    // protected mode.
    if (lua_type(FLua, -1) == LUA_TSTRING) {
        std::size_t length = 0;
        const char *message = lua_tolstring(FLua, -1, &length);
        FLastError.assign(message, length);
    } else {
        FLastError = std::string("(error object is a ") + lua_typename(FLua, lua_type(FLua, -1)) + " value)";
    }
    lua_pop(FLua, 1);
    return false;
}

void TAppScript::SetVar(const std::string &package, const std::string &name, const std::string &value)
{
    TSetVarData data{package.c_str(), name.c_str(), &value, 0};
    Protected(SetVarBody, &data);
}

void TAppScript::SetVar(const std::string &package, const std::string &name, std::int64_t value)
{
    TSetVarData data{package.c_str(), name.c_str(), nullptr, static_cast<lua_Integer>(value)};
    Protected(SetVarBody, &data);
}

bool TAppScript::Execute(const std::string &path)
{
    FLastError.clear();
    const std::string native = port::nativePath(path);
    if (native.empty()) {
        FLastError = "cannot open " + path;
        return false;
    }
    std::string scriptDir = fs::path(native).parent_path().string();
    while (scriptDir.size() > 1 && scriptDir.back() == '/')
        scriptDir.pop_back();
    const std::string applicationDir = ProgramFolder();
    const std::string userDataDir = GetMyDocumentsFolder() + "Velmora/Orvelin/UserData/";
    const std::string common = applicationDir + "Script/Common/";
    const std::string luaPath = scriptDir + "/?.lua;" + common + "?.lua";
    const std::string cPath = scriptDir + "/?.so;" + common + "?.so";

    TExecuteData data{native.c_str(),         scriptDir.c_str(), userDataDir.c_str(),
                      applicationDir.c_str(), luaPath.c_str(),   cPath.c_str()};
    return Protected(ExecuteBody, &data);
}

} // namespace framework
