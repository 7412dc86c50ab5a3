// The Qt application that the modules' dialogs need. In the main program
// the program's own is used; in a bare interpreter (a stock lua5.2) the
// first dialog makes one, which lives until the module is unloaded.
#pragma once

namespace luamodule
{

// Makes the application object when the process has none; false when there
// is none and none can be made (no display and no platform chosen), where
// making one would end the process.
bool EnsureQtApplication();
// Deletes the application object that EnsureQtApplication made, if any.
void ReleaseQtApplication();
// Whether the process has an application object (widgets may be deleted).
bool HasQtApplication();

} // namespace luamodule
