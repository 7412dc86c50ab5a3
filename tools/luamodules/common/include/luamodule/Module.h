// How a native Lua module publishes itself: a new table of its functions,
// stored in the global of its name and returned.
#pragma once

#include <lua.hpp>

namespace luamodule
{

inline int Publish(lua_State *L, const char *name, const luaL_Reg *functions, int count)
{
    lua_createtable(L, 0, count);
    luaL_setfuncs(L, functions, 0);
    lua_pushvalue(L, -1);
    lua_setglobal(L, name);
    return 1;
}

} // namespace luamodule
