// Runs Lua text in a loaded script's state, as a test asks the script: a
// chunk named "t" (its errors read "t:1: ..."), or an expression's value as
// tostring gives it.
#pragma once

#include <lua.hpp>

#include <string>

namespace corbane_test
{

// "" or the error's text.
inline std::string ExecChunk(lua_State *L, const std::string &chunk)
{
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=t") != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
        std::string error = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        return error;
    }
    return "";
}

// The value's text ("nil", "true", ...), or "error: " and the error.
inline std::string EvalChunk(lua_State *L, const std::string &expression)
{
    const std::string error = ExecChunk(L, "__value = tostring(" + expression + ")");
    if (!error.empty())
        return "error: " + error;
    lua_getglobal(L, "__value");
    std::string value = lua_tostring(L, -1);
    lua_pop(L, 1);
    return value;
}

} // namespace corbane_test
