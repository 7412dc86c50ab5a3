// The setup utility as a program:
//
//   Delvoran                 the splash, then the main menu
//   Delvoran --set-password  asks for the maintenance password on the
//                            terminal, stores its hash and ends
//
// Any other command line is ignored. One instance at a time: a second start
// shows "0x00060" and ends. An end asked for from outside closes the forms
// as their Exit does. With ORVELIN_BOXES=stderr every dialog and box is
// written to standard error and answered at once.
#pragma once

namespace delvoran
{

int RunDelvoran(int argc, char **argv);

} // namespace delvoran
