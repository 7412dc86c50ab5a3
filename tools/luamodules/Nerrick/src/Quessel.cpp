// The Lua module Quessel: DlgOpen lets the operator map the 20 virtual lanes
// onto the four lambdas of a script's table.
#include "LaneMappingDialog.h"
#include "luamodule/LuaNumber.h"
#include "luamodule/Module.h"
#include "luamodule/QtHost.h"

#include <lua.hpp>

#include <cstdio>
#include <exception>

namespace nerrick
{
namespace
{

// Process-wide, filled from the table at every DlgOpen.
LaneLambda laneLambda{};

int DlgOpen(lua_State *L)
{
    if (lua_gettop(L) == 0 || !lua_istable(L, -1)) {
        lua_pushnumber(L, -1);
        return 1;
    }
    const int table = lua_gettop(L);
    for (int lane = 0; lane < kLanes; ++lane) {
        lua_rawgeti(L, table, lane + 1);
        laneLambda[static_cast<size_t>(lane)] =
            lua_isnumber(L, -1) ? luamodule::SaturateToInt32(lua_tonumber(L, -1)) : 0;
        lua_pop(L, 1);
    }
    int result = -1;
    try {
        if (luamodule::EnsureQtApplication()) {
            LaneMappingDialog dialog(laneLambda);
            result = dialog.exec();
        }
    } catch (const std::exception &) {
        result = -1;
    }
    if (result == 1) {
        for (int lane = 0; lane < kLanes; ++lane) {
            lua_pushnumber(L, laneLambda[static_cast<size_t>(lane)]);
            lua_rawseti(L, table, lane + 1);
        }
    }
    lua_pushnumber(L, result);
    return 1;
}

const luaL_Reg kFunctions[] = {
    {"DlgOpen", luamodule::Guarded<DlgOpen>},
    {nullptr, nullptr},
};

// The application object the dialogs made, if any, goes with the module.
struct ApplicationRelease {
    ~ApplicationRelease() { luamodule::ReleaseQtApplication(); }
} applicationRelease;

} // namespace
} // namespace nerrick

extern "C" __attribute__((visibility("default"))) int luaopen_Quessel(lua_State *L)
{
    luamodule::Publish(L, "Quessel", nerrick::kFunctions, 1);
    std::fputs("Quessel.dll Open\n", stdout);
    std::fflush(stdout);
    return 1;
}
