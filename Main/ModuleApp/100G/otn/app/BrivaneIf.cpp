#include "otn/app/BrivaneIf.h"

#include "framework/FolderUtil.h"
#include "framework/ViewerWatcher.h"
#include "port/msgbox.h"
#include "port/paths.h"

#include <filesystem>
#include <system_error>

namespace otn
{

namespace
{

namespace fs = std::filesystem;

// How long a viewer asked to close may take before it is ended.
constexpr int kCloseGraceMs = 1000;
// The product code behind "/s".
constexpr const char *kViewerSwitch = "/sOrvelin";

// The viewer watcher of this plug-in.
framework::TViewerWatcherHolder Holder(kCloseGraceMs);

} // namespace

std::string CaptureViewerPath()
{
    // "Brivane.exe" of an installed tester, or the build's "Brivane".
    for (const char *name : {"Brivane.exe", "Brivane"}) {
        const std::string path = port::nativePath(framework::ProgramFolder() + name);
        std::error_code ec;
        if (fs::exists(path, ec))
            return path;
    }
    return {};
}

bool StartCaptureViewer(const std::string &file_name)
{
    const std::string exe = CaptureViewerPath();
    if (exe.empty())
        return false;
    const std::string file = port::nativePath(file_name);
    const int error = Holder.Start(exe, {file, kViewerSwitch}, fs::path(file).parent_path().string());
    if (error == 0)
        return true;
    port::messageBox(nullptr, "Error " + std::to_string(error), "", MB_OK);
    return false;
}

bool OpenGmpCaptureViewer(const TCaptureDataGmp &data)
{
    const std::string file = GmpCaptureFileName();
    if (!WriteGmpCaptureFile(file, data)) {
        port::messageBox(nullptr, "Cannot write file \"" + file + "\"", "", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return StartCaptureViewer(file);
}

bool IsCaptureViewerRunning()
{
    return Holder.IsRunning();
}

bool CloseCaptureViewer(int milliseconds)
{
    return Holder.Close(milliseconds);
}

void StopCaptureViewerThread(int milliseconds)
{
    (void)milliseconds; // always joined: the thread never outlives the plug-in
    Holder.Stop();
}

} // namespace otn
