#include "otn/app/BrivaneIf.h"

#include "framework/FolderUtil.h"
#include "framework/ViewerWatcher.h"
#include "port/msgbox.h"
#include "port/paths.h"

#include <filesystem>
#include <memory>
#include <mutex>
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

// The watcher of this plug-in; its holder joins it when the plug-in goes.
struct TWatcherHolder {
    std::mutex Lock;
    std::unique_ptr<framework::TViewerWatcher> Watcher;
    ~TWatcherHolder() { Watcher.reset(); }
};
TWatcherHolder Holder;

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
    int error = 0;
    {
        std::lock_guard<std::mutex> g(Holder.Lock);
        if (!Holder.Watcher)
            Holder.Watcher = std::make_unique<framework::TViewerWatcher>(kCloseGraceMs);
        error = Holder.Watcher->Start(exe, {file, kViewerSwitch}, fs::path(file).parent_path().string());
    }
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
    (void)milliseconds; // always joined: the thread never outlives the plug-in
    std::unique_ptr<framework::TViewerWatcher> watcher;
    {
        std::lock_guard<std::mutex> g(Holder.Lock);
        watcher = std::move(Holder.Watcher);
    }
    watcher.reset();
}

} // namespace otn
