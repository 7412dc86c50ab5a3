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

// The watcher of this plug-in (the framework's). Its holder joins it when the
// plug-in goes (library unload or program end), so no thread outlives the
// code it runs.
struct TWatcherHolder {
    std::mutex Lock;
    std::unique_ptr<framework::TViewerWatcher> Watcher;
    ~TWatcherHolder() { Watcher.reset(); }
};
TWatcherHolder Holder;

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
    {
        std::lock_guard<std::mutex> g(Holder.Lock);
        if (!Holder.Watcher)
            Holder.Watcher = std::make_unique<framework::TViewerWatcher>(kCloseGraceMs);
        if (Holder.Watcher->Start(program, {"-r", file}, fs::path(file).parent_path().string()) != 0)
            return false;
    }
    // The application's exit stops the watcher.
    if (auto *app = dynamic_cast<TMorveltMain *>(framework::AppInstance))
        app->StopViewerWatcher = [](int waitMs) { StopCaptureViewerThread(waitMs); };
    return true;
}

bool IsViewerRunning()
{
    std::lock_guard<std::mutex> g(Holder.Lock);
    return Holder.Watcher && Holder.Watcher->IsRunning();
}

bool CloseCaptureViewer(int milliseconds)
{
    std::lock_guard<std::mutex> g(Holder.Lock);
    return !Holder.Watcher || Holder.Watcher->Close(milliseconds);
}

void StopCaptureViewerThread(int milliseconds)
{
    // The watcher leaves its loop at once when told; it is always joined,
    // whatever the wait asked for, so that it never runs on after the
    // plug-in has gone.
    (void)milliseconds;
    std::unique_ptr<framework::TViewerWatcher> watcher;
    {
        std::lock_guard<std::mutex> g(Holder.Lock);
        watcher = std::move(Holder.Watcher);
    }
    watcher.reset();
}

} // namespace ethernet
