// How a native Lua module publishes itself: a new table of its functions,
// stored in the global of its name and returned.
#pragma once

#include <lua.hpp>

namespace luamodule
{

// A module function that lets no C++ exception reach the interpreter: one
// that escapes becomes a Lua error.
template <lua_CFunction F> int Guarded(lua_State *L)
{
    try {
        return F(L);
    } catch (...) {
    }
    return luaL_error(L, "native module: out of resources");
}

inline int Publish(lua_State *L, const char *name, const luaL_Reg *functions, int count)
{
    lua_createtable(L, 0, count);
    luaL_setfuncs(L, functions, 0);
    lua_pushvalue(L, -1);
    lua_setglobal(L, name);
    return 1;
}

} // namespace luamodule
