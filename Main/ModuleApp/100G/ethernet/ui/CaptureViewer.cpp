#include "ui/CaptureViewer.h"

#include "framework/AppBase.h"
#include "framework/ViewerWatcher.h"
#include "port/env.h"
#include "port/paths.h"
#include "port/profile.h"
#include "ui/MorveltMain.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

namespace ethernet
{

namespace
{

namespace fs = std::filesystem;

// How long a viewer asked to close may take before it is ended.
constexpr int kCloseGraceMs = 2000;

bool IsFile(const std::string &path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

std::string LookUpViewerPath()
{
    std::string configured =
        port::profileString(kViewerSettingsFile, kViewerSettingsSection, kViewerSettingsKey, "");
    if (configured.size() >= 2 && configured.front() == '"' && configured.back() == '"')
        configured = configured.substr(1, configured.size() - 2);
    std::string candidate;
    if (!configured.empty()) {
        candidate = port::nativePath(configured);
        if (IsFile(candidate))
            return candidate;
    }
    const std::string path = port::environment("PATH").value_or("");
    std::size_t begin = 0;
    while (begin <= path.size()) {
        std::size_t end = path.find(':', begin);
        if (end == std::string::npos)
            end = path.size();
        if (end > begin) {
            const std::string found =
                (fs::path(path.substr(begin, end - begin)) / kViewerDefaultProgram).string();
            if (IsFile(found))
                return found;
        }
        begin = end + 1;
    }
    return candidate;
}

std::mutex PathLock;
bool PathLookedUp = false;
std::string ViewerPath;

// The viewer watcher of this plug-in.
framework::TViewerWatcherHolder Holder(kCloseGraceMs);

} // namespace

std::string GetViewerPath()
{
    std::lock_guard<std::mutex> g(PathLock);
    if (!PathLookedUp) {
        ViewerPath = LookUpViewerPath();
        PathLookedUp = true;
    }
    return ViewerPath;
}

void ResetViewerPathLookup()
{
    std::lock_guard<std::mutex> g(PathLock);
    PathLookedUp = false;
    ViewerPath.clear();
}

bool IsViewerAvailable()
{
    return IsFile(GetViewerPath());
}

bool StartCaptureViewer(const std::string &fileName)
{
    const std::string program = GetViewerPath();
    if (program.empty())
        return false;
    // The exports name their files the system's way; the viewer gets the
    // native name.
    const std::string file = port::nativePath(fileName);
    if (Holder.Start(program, {"-r", file}, fs::path(file).parent_path().string()) != 0)
        return false;
    // The application's exit stops the watcher.
    if (auto *app = dynamic_cast<TMorveltMain *>(framework::AppInstance))
        app->StopViewerWatcher = [](int waitMs) { StopCaptureViewerThread(waitMs); };
    return true;
}

bool IsViewerRunning()
{
    return Holder.IsRunning();
}

bool CloseCaptureViewer(int milliseconds)
{
    return Holder.Close(milliseconds);
}

void StopCaptureViewerThread(int milliseconds)
{
    // Always joined, whatever the wait asked for, so that the watcher never
    // runs on after the plug-in has gone.
    (void)milliseconds;
    Holder.Stop();
}

} // namespace ethernet
