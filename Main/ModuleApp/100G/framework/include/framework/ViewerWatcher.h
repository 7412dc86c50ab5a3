// The outside viewers a plug-in starts on its exports (a packet analyser, the
// capture viewer): each is started from an argument vector (no shell ever
// sees a file name) and watched by one thread of the watcher until it ends.
// A close request asks every viewer still running to close, and ends those
// that have not within the watcher's grace time. Destroying the watcher
// stops its thread; viewers still open stay open, only their handles go.
//
// Every viewer started is watched, not only the newest: a viewer that hands
// its file over to one already open and exits leaves the first one watched.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace framework
{

class TViewerWatcher
{
  public:
    // `closeGraceMs`: how long a viewer asked to close may take before it
    // is ended.
    explicit TViewerWatcher(int closeGraceMs);
    ~TViewerWatcher();
    TViewerWatcher(const TViewerWatcher &) = delete;
    TViewerWatcher &operator=(const TViewerWatcher &) = delete;

    // Starts `program` with `arguments` in `folder` (the caller's when
    // empty); 0 when it runs, else the system's error number.
    int Start(const std::string &program, const std::vector<std::string> &arguments,
              const std::string &folder);
    // A viewer started here has not ended yet.
    bool IsRunning();
    // Asks every running viewer to close and waits up to `milliseconds` for
    // them to be gone (0: does not wait); true when none runs afterwards.
    bool Close(int milliseconds);
    // The process ids of the viewers still watched.
    std::vector<int> Watched();

  private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// The one watcher of a plug-in: made at the first start, joined when stopped
// and when the plug-in goes (library unload or program end), so that its
// thread never outlives the code it runs.
class TViewerWatcherHolder
{
  public:
    explicit TViewerWatcherHolder(int closeGraceMs) : FGrace(closeGraceMs) {}
    ~TViewerWatcherHolder() { Stop(); }
    TViewerWatcherHolder(const TViewerWatcherHolder &) = delete;
    TViewerWatcherHolder &operator=(const TViewerWatcherHolder &) = delete;

    int Start(const std::string &program, const std::vector<std::string> &arguments,
              const std::string &folder)
    {
        std::lock_guard<std::mutex> g(FLock);
        if (!FWatcher)
            FWatcher = std::make_unique<TViewerWatcher>(FGrace);
        return FWatcher->Start(program, arguments, folder);
    }
    bool IsRunning()
    {
        std::lock_guard<std::mutex> g(FLock);
        return FWatcher && FWatcher->IsRunning();
    }
    bool Close(int milliseconds)
    {
        std::lock_guard<std::mutex> g(FLock);
        return !FWatcher || FWatcher->Close(milliseconds);
    }
    // The watcher leaves its loop at once when told and is always joined;
    // viewers still open stay open.
    void Stop()
    {
        std::unique_ptr<TViewerWatcher> watcher;
        {
            std::lock_guard<std::mutex> g(FLock);
            watcher = std::move(FWatcher);
        }
        watcher.reset();
    }

  private:
    const int FGrace;
    std::mutex FLock;
    std::unique_ptr<TViewerWatcher> FWatcher;
};

} // namespace framework
