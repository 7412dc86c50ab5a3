// A script button bound to its object table the way the script interface
// binds it, running the script's global function `func`.
#pragma once

#include "AppScript.h"
#include "FormApp.h"

#include <lua.hpp>

namespace corbane_test
{

inline corbane::TScriptButton *BindButton(corbane::TForm_App &form, const char *caption, const char *func,
                                          bool threaded = true)
{
    corbane::TScriptButton *button = form.AddButton(caption);
    lua_State *L = form.Script().Lua();
    const int ref = corbane::BindObject(L, "button", button);
    lua_getglobal(L, func);
    lua_setfield(L, -2, "func");
    lua_pushboolean(L, threaded);
    lua_setfield(L, -2, "threaded");
    lua_pop(L, 1);
    button->SetTag(ref);
    return button;
}

} // namespace corbane_test
