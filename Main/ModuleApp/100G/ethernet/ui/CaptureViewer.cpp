#include "ui/CaptureViewer.h"

#include "framework/AppBase.h"
#include "port/env.h"
#include "port/paths.h"
#include "port/process.h"
#include "port/profile.h"
#include "ui/MorveltMain.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace ethernet
{

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

// The watcher: owns the viewer's process handle from its start until the
// viewer ends or the watcher stops. The UI thread hands it a process, asks it
// to close the viewer and reads whether one runs; everything it shares is
// under its lock.
class TEtherealThread
{
  public:
    TEtherealThread() : FThread([this] { Execute(); }) {}
    ~TEtherealThread()
    {
        {
            std::lock_guard<std::mutex> g(FLock);
            FQuit = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    TEtherealThread(const TEtherealThread &) = delete;
    TEtherealThread &operator=(const TEtherealThread &) = delete;

    // The viewer that was just started; one still held is let go.
    void Started(std::unique_ptr<port::Process> process)
    {
        {
            std::lock_guard<std::mutex> g(FLock);
            FProcess = std::move(process);
            FIsRunning = true;
        }
        FWake.notify_all();
    }

    bool IsRunning()
    {
        std::lock_guard<std::mutex> g(FLock);
        return FIsRunning;
    }

    bool Close(int milliseconds)
    {
        std::unique_lock<std::mutex> lk(FLock);
        if (!FIsRunning)
            return true;
        FTerminate = true;
        FWake.notify_all();
        FEnded.wait_for(lk, std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0),
                        [this] { return !FIsRunning; });
        return !FIsRunning;
    }

  private:
    void Execute()
    {
        std::unique_lock<std::mutex> lk(FLock);
        for (;;) {
            // While a viewer runs, look at it often; otherwise sleep until
            // told something.
            FWake.wait_for(lk, FProcess ? 50ms : 10s, [this] { return FQuit || FTerminate; });
            if (FQuit)
                break;
            if (FTerminate) {
                FTerminate = false;
                if (FProcess) {
                    std::unique_ptr<port::Process> closing = std::move(FProcess);
                    lk.unlock();
                    closing->close(kCloseGraceMs);
                    closing.reset();
                    lk.lock();
                    // A viewer started meanwhile keeps running.
                    if (!FProcess)
                        SetEnded();
                }
            }
            if (FProcess && !FProcess->running()) {
                FProcess.reset();
                SetEnded();
            }
        }
        // The handle goes; the viewer itself keeps running.
        FProcess.reset();
        FIsRunning = false;
        FEnded.notify_all();
    }

    void SetEnded()
    {
        FIsRunning = false;
        FEnded.notify_all();
    }

    std::mutex FLock;
    std::condition_variable FWake;
    std::condition_variable FEnded;
    std::unique_ptr<port::Process> FProcess;
    bool FIsRunning = false;
    bool FTerminate = false;
    bool FQuit = false;
    std::thread FThread; // last: starts once the fields above exist
};

// The watcher of this plug-in. Its holder joins it when the plug-in goes
// (library unload or program end), so no thread outlives the code it runs.
struct TWatcherHolder {
    std::mutex Lock;
    std::unique_ptr<TEtherealThread> Watcher;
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
    port::ProcessStart what;
    what.program = GetViewerPath();
    if (what.program.empty())
        return false;
    // The exports name their files the system's way; the viewer gets the
    // native name.
    const std::string file = port::nativePath(fileName);
    what.arguments = {"-r", file};
    what.workingFolder = fs::path(file).parent_path().string();
    std::unique_ptr<port::Process> process = port::Process::start(what);
    if (!process)
        return false;
    {
        std::lock_guard<std::mutex> g(Holder.Lock);
        if (!Holder.Watcher)
            Holder.Watcher = std::make_unique<TEtherealThread>();
        Holder.Watcher->Started(std::move(process));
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
    std::unique_ptr<TEtherealThread> watcher;
    {
        std::lock_guard<std::mutex> g(Holder.Lock);
        watcher = std::move(Holder.Watcher);
    }
    watcher.reset();
}

} // namespace ethernet
