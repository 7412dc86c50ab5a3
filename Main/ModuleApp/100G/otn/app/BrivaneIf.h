// The capture viewer (the Brivane program of the program folder) on a GMP
// capture file: started as [viewer, file, "/sOrvelin"] in the file's folder,
// with no shell; every viewer started is watched until it ends (the
// framework's viewer watcher, one per loaded plug-in). Closing asks each
// viewer to end (a terminate request) and ends it after 1,000 ms.
//
// The channel window's seams: the GMP page's viewer button calls
// OpenGmpCaptureViewer; the window's exit calls CloseCaptureViewer(0) and
// the application's exit StopCaptureViewerThread(3000).
#pragma once

#include "otn/engine/CaptureData.h"

#include <string>

namespace otn
{

// The viewer program, empty when it is not in the program folder.
std::string CaptureViewerPath();
// Starts the viewer on a file. False without a viewer (silently) or when it
// could not be started ("Error " and the system's error number, shown
// through the message-box service).
bool StartCaptureViewer(const std::string &file_name);
// The GMP page's button: writes the GMP capture file (GmpCaptureFileName)
// and starts the viewer on it. A file that cannot be written shows
// "Cannot write file" with its name and starts no viewer.
bool OpenGmpCaptureViewer(const TCaptureDataGmp &data);
bool IsCaptureViewerRunning();
// Asks the viewers to close and waits up to `milliseconds` (0: no wait);
// true when none runs afterwards.
bool CloseCaptureViewer(int milliseconds);
// Stops the watcher (always joined); viewers still open stay open.
void StopCaptureViewerThread(int milliseconds);

} // namespace otn
