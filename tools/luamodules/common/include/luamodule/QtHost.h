// The Qt application that the modules' dialogs need. In the main program
// the program's own is used; in a bare interpreter (a stock lua5.2) the
// first dialog makes one, which lives until the module is unloaded.
//
// Widgets shown on the program's application leave pointers into the
// module in Qt's process-wide state (the font cache keeps the family names
// of its fonts, the type registry its type records). A module that has made
// them must not be unloaded when the Lua state that loaded it closes, so
// EnsureQtApplication keeps it mapped until the process ends once it finds
// an application the module did not make. The module's own application
// takes Qt's state with it when it goes, so there the module still unloads.
#pragma once

namespace luamodule
{

// Makes the application object when the process has none (or keeps the
// module loaded when the process has its own); false when there
// is none and none can be made (no display and no platform chosen), where
// making one would end the process.
bool EnsureQtApplication();
// Deletes the application object that EnsureQtApplication made, if any.
void ReleaseQtApplication();
// Whether the process has an application object (widgets may be deleted).
bool HasQtApplication();

} // namespace luamodule
