// The outside packet analyser that shows an exported pcap file: where it is,
// starting it on a file and closing it again. The framework's viewer watcher
// (framework/ViewerWatcher.h), one per loaded plug-in, holds every viewer
// started until it ends and closes them on request (2 s grace).
//
// The viewer is the program named by "Path" in the [CaptureViewer] section of
// SysFile\Orvelin.ini when that names an existing file, else "wireshark"
// found on PATH. It is started from an argument vector, [viewer, "-r", file],
// in the file's folder; no shell sees the file name.
#pragma once

#include <string>

namespace ethernet
{

// Where the viewer setting lives.
inline constexpr const char *kViewerSettingsFile = "SysFile\\Orvelin.ini";
inline constexpr const char *kViewerSettingsSection = "CaptureViewer";
inline constexpr const char *kViewerSettingsKey = "Path";
// The program looked for on PATH without a setting.
inline constexpr const char *kViewerDefaultProgram = "wireshark";

// The viewer's path, looked up once per plug-in and kept; empty when neither
// the setting nor PATH gives one.
std::string GetViewerPath();
// The path names an existing file.
bool IsViewerAvailable();
// Starts the viewer on the file; false when it could not be started.
bool StartCaptureViewer(const std::string &fileName);
// A viewer started here has not ended yet.
bool IsViewerRunning();
// Asks a running viewer to close (it is ended when it does not) and waits up
// to `milliseconds` for it; true when no viewer runs afterwards.
bool CloseCaptureViewer(int milliseconds);
// Stops the watcher thread and waits for it. A viewer still running is left
// running: only its handle is let go. A later start makes a new watcher.
void StopCaptureViewerThread(int milliseconds);

// Forgets the looked-up path, so that the next call looks again (tests).
void ResetViewerPathLookup();

} // namespace ethernet
