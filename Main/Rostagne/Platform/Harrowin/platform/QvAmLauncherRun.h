// The Launcher run of the system-configuration restart: the program that
// switches the units' module applications while the manager is disconnected.
//
// The platform object's worker thread builds the argument text, runs the
// Launcher with it and queues the result for the UI thread. Everything here
// blocks and keeps no state, so it may run on any thread.
#pragma once

#include <cstddef>
#include <string>

struct QvAmLauncherResult {
    bool success;
    std::string text; // empty on success
};

// Argument text limit of the thread record (260 characters incl. the
// terminator); longer texts are refused, never cut.
inline constexpr std::size_t kQvAmLauncherArgumentsMax = 260;

// The Launcher's default wait.
inline constexpr int kQvAmLauncherTimeoutMs = 120000;

// Builds the Launcher argument text: `arguments` + " /N". False, and `out`
// left empty, when the result would not fit the 260-character record (at
// most 259 characters).
bool QvAmBuildLauncherArguments(const std::string &arguments, std::string *out);

// Whether QvAmRunLauncher could start the Launcher now: 0 when Launcher(.exe)
// of the program folder is a regular file that may be run, otherwise the
// system error number its start would fail with (2: no such file, 13: a
// folder or not executable). The restart asks before it lets the units go,
// so that a Launcher that cannot run never leaves the tester without them.
int QvAmLauncherStartError();

// Runs Launcher(.exe) of the program folder with the argument text (split
// by port::splitCommandLine, never through a shell) and waits at most
// timeoutMs for it to end (a negative time-out waits without limit). Success
// is the Launcher's 32-bit process result 0 (port::setProcessResult); a run
// without a result failed. Other results carry the text for the operator:
//   "Launcher: exit with code 0x%x"        the 32-bit result (0xfffe0100); a
//                                          run without one gives its 8-bit
//                                          exit status (a signal: 128 + it)
//   "Launcher: wait time out (%d s)"       the time-out in whole seconds,
//                                          rounded up; the Launcher keeps
//                                          running, its work is not broken off
//   "Launcher: unexpected wait result (%d)"
//   "Failed to start Launcher (error %d)"  the system error number (2: no such
//                                          file, 13: not executable)
QvAmLauncherResult QvAmRunLauncher(const std::string &argumentText, int timeoutMs = kQvAmLauncherTimeoutMs);
