/*
 * Carries out MDIO and pin accesses by calling global functions of the Lua script, such as
 * read_mdio. The access methods pack their arguments as doubles and go through call(), which runs
 * the function protected, shows a string error in a message box and returns a status. Status 0 is
 * success and -2 means the call could not be made or raised an error; the methods that read set
 * their output only on 0.
 */
#include "ScriptMdioAccess.h"

#include "luamodule/LuaNumber.h"
#include "port/msgbox.h"

#include <lua.hpp>

namespace tobrel
{
namespace
{

// Run protected: argument 1 is the global's name, the others its arguments.
// The global is fetched inside the protected call, so that a global table
// whose lookup raises an error (a "strict" _G) is reported like any other
// callback error instead of unwinding the module's own frames.
int CallGlobal(lua_State *L)
{
    const int results = static_cast<int>(lua_tointeger(L, lua_upvalueindex(1)));
    lua_getglobal(L, lua_tostring(L, 1));
    // The function takes the name's slot, which puts it directly below its arguments as lua_callk
    // needs.
    lua_replace(L, 1);
    lua_callk(L, lua_gettop(L) - 1, results, 0, nullptr);
    return results;
}

} // namespace

// The status is the script function's last result. With two results the value comes first:
// returning 7, 0 gives value 7 and status 0.
int32_t ScriptMdioAccess::call(const char *name, const double *args, int count, int results, int64_t *value,
                               bool statusMustBeNumber)
{
    lua_State *L = current_;
    if (L == nullptr || !lua_checkstack(L, count + 4))
        return -2;
    lua_pushinteger(L, results);
    lua_pushcclosure(L, CallGlobal, 1);
    lua_pushstring(L, name);
    for (int i = 0; i < count; ++i)
        lua_pushnumber(L, args[i]);
    if (lua_pcallk(L, count + 1, results, 0, 0, nullptr) != LUA_OK) {
        if (lua_type(L, -1) == LUA_TSTRING) {
            size_t length = 0;
            const char *text = lua_tolstring(L, -1, &length);
            port::messageBox(nullptr, std::string(text, length), "Error", MB_OK);
        }
        lua_pop(L, 1);
        return -2;
    }
    // A status that isn't a number counts as success unless statusMustBeNumber is set: a
    // write_mdio that returns nothing gives 0, a connect that returns nothing gives -1.
    int32_t status = 0;
    if (lua_isnumber(L, -1))
        status = luamodule::SaturateToInt32(lua_tonumber(L, -1));
    else if (statusMustBeNumber)
        status = -1;
    if (results == 2 && status == 0 && value != nullptr)
        *value = lua_isnumber(L, -2) ? luamodule::SaturateToInt64(lua_tonumber(L, -2)) : 0;
    lua_pop(L, results);
    return status;
}

int32_t ScriptMdioAccess::Connect(int port)
{
    const double args[] = {static_cast<double>(port)};
    return call("connect", args, 1, 1, nullptr, true);
}

int32_t ScriptMdioAccess::WriteMdio(uint16_t address, uint16_t value)
{
    const double args[] = {static_cast<double>(address), static_cast<double>(value)};
    return call("write_mdio", args, 2, 1, nullptr);
}

int32_t ScriptMdioAccess::ReadMdio(uint16_t address, uint16_t &value)
{
    const double args[] = {static_cast<double>(address)};
    int64_t read = 0;
    const int32_t status = call("read_mdio", args, 1, 2, &read);
    // Keeps the low 16 bits: 65537 becomes 1 and -1 becomes 65535.
    if (status == 0)
        value = static_cast<uint16_t>(static_cast<uint64_t>(read));
    return status;
}

int32_t ScriptMdioAccess::readWord(const char *name, uint32_t &word)
{
    int64_t read = 0;
    const int32_t status = call(name, nullptr, 0, 2, &read);
    if (status == 0)
        word = static_cast<uint32_t>(static_cast<uint64_t>(read));
    return status;
}

int32_t ScriptMdioAccess::ReadCtrl(uint32_t &word)
{
    return readWord("read_ctrl", word);
}

int32_t ScriptMdioAccess::WriteCtrl(uint32_t word)
{
    const double args[] = {static_cast<double>(word)};
    return call("write_ctrl", args, 1, 1, nullptr);
}

int32_t ScriptMdioAccess::ReadAlarm(uint32_t &word)
{
    return readWord("read_alarm", word);
}

} // namespace tobrel
