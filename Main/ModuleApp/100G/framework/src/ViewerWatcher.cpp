#include "framework/ViewerWatcher.h"

#include "port/process.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace framework
{

using namespace std::chrono_literals;

// The watcher's thread owns the process handles from their start until the
// viewers end or the watcher stops. The UI thread hands it processes, asks
// it to close them and reads whether one runs; everything they share is
// under the lock.
struct TViewerWatcher::TImpl {
    explicit TImpl(int grace) : Grace(grace), Thread([this] { Execute(); }) {}
    ~TImpl()
    {
        {
            std::lock_guard<std::mutex> g(Lock);
            Quit = true;
        }
        Wake.notify_all();
        Thread.join();
    }

    void Execute()
    {
        std::unique_lock<std::mutex> lk(Lock);
        for (;;) {
            // While a viewer runs, look at it often; otherwise sleep until told.
            Wake.wait_for(lk, Processes.empty() ? 10s : 50ms, [this] { return Quit || Terminate; });
            // A close asked for is carried out even when the end follows at
            // once (a channel's exit closes, the application's then stops).
            if (Terminate) {
                Terminate = false;
                std::vector<std::shared_ptr<port::Process>> closing = Processes;
                lk.unlock();
                CloseAll(closing);
                lk.lock();
            }
            if (Quit)
                break;
            Processes.erase(
                std::remove_if(Processes.begin(), Processes.end(),
                               [](const std::shared_ptr<port::Process> &p) { return !p->running(); }),
                Processes.end());
            if (Processes.empty())
                Ended.notify_all();
        }
        // The handles go; the viewers themselves keep running.
        Processes.clear();
        Ended.notify_all();
    }

    // Every viewer asked at once, then each given what is left of the grace.
    void CloseAll(const std::vector<std::shared_ptr<port::Process>> &closing) const
    {
        for (const auto &p : closing)
            p->requestClose();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Grace);
        for (const auto &p : closing) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (p->wait(static_cast<int>(std::max<std::int64_t>(0, left.count()))) ==
                port::ProcessWait::Timeout)
                p->kill();
        }
    }

    const int Grace;
    std::mutex Lock;
    std::condition_variable Wake;
    std::condition_variable Ended;
    std::vector<std::shared_ptr<port::Process>> Processes;
    bool Terminate = false;
    bool Quit = false;
    std::thread Thread; // last: starts once the fields above exist
};

TViewerWatcher::TViewerWatcher(int closeGraceMs) : FImpl(std::make_unique<TImpl>(closeGraceMs)) {}

TViewerWatcher::~TViewerWatcher() = default;

int TViewerWatcher::Start(const std::string &program, const std::vector<std::string> &arguments,
                          const std::string &folder)
{
    port::ProcessStart what;
    what.program = program;
    what.arguments = arguments;
    what.workingFolder = folder;
    int error = 0;
    std::unique_ptr<port::Process> process = port::Process::start(what, nullptr, &error);
    if (!process)
        return error != 0 ? error : 2;
    {
        std::lock_guard<std::mutex> g(FImpl->Lock);
        FImpl->Processes.push_back(std::move(process));
    }
    FImpl->Wake.notify_all();
    return 0;
}

bool TViewerWatcher::IsRunning()
{
    std::vector<std::shared_ptr<port::Process>> processes;
    {
        std::lock_guard<std::mutex> g(FImpl->Lock);
        processes = FImpl->Processes;
    }
    return std::any_of(processes.begin(), processes.end(),
                       [](const std::shared_ptr<port::Process> &p) { return p->running(); });
}

bool TViewerWatcher::Close(int milliseconds)
{
    {
        std::lock_guard<std::mutex> g(FImpl->Lock);
        if (FImpl->Processes.empty())
            return true;
        FImpl->Terminate = true;
    }
    FImpl->Wake.notify_all();
    std::unique_lock<std::mutex> lk(FImpl->Lock);
    FImpl->Ended.wait_for(lk, std::chrono::milliseconds(std::max(milliseconds, 0)),
                          [this] { return FImpl->Processes.empty(); });
    return FImpl->Processes.empty();
}

std::vector<int> TViewerWatcher::Watched()
{
    std::lock_guard<std::mutex> g(FImpl->Lock);
    std::vector<int> ids;
    for (const auto &p : FImpl->Processes)
        ids.push_back(p->pid());
    return ids;
}

} // namespace framework
