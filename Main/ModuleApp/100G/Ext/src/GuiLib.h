// The script's `gui` table: tool-bar buttons, result tabs, message and
// question boxes, file and text selection and the status line, with the
// button and tab objects and their methods.
#pragma once

struct lua_State;

namespace corbane
{

// Makes the global table `gui` with its functions and leaves it on the
// stack (a plain frame: Lua API calls only).
void RegisterGui(lua_State *L);

} // namespace corbane
