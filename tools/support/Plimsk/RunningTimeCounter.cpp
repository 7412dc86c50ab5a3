/*
 * Keeps a running-time count in two files and raises it by one on each timer tick. RunPlimsk tries
 * the instance lock first, then creates the window whose timer drives Tick, and listens on a
 * channel where a later start can ask it to close. Closing goes through window messages: WM_CLOSE
 * destroys the window, and WM_DESTROY stops the timer and posts the quit message that ends the
 * loop.
 */
#include "RunningTimeCounter.h"

#include "running_time.h"

#include "port/instance_channel.h"
#include "port/message.h"
#include "port/paths.h"
#include "port/process.h"
#include "port/sync.h"
#include "port/termination.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

namespace plimsk
{

namespace
{

constexpr uint32_t kMaxCount = 0xFFFFFFFFu;

void WriteCopy(const std::string &path, const std::array<uint8_t, maintcodec::kRunningTimeRecordSize> &record)
{
    // "wb" truncates: bytes after the record go with the rewrite.
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return;
    std::fwrite(record.data(), 1, record.size(), f);
    std::fclose(f);
}

std::string Trimmed(const std::string &text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The counter has gone once its instance lock is free again.
bool GoneWithin(int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        port::InstanceLock::Error error = port::InstanceLock::Error::None;
        // The lock is local to this if statement, so the probe does not keep it after returning.
        if (std::optional<port::InstanceLock> lock = port::InstanceLock::acquire(kInstanceName, &error))
            return true;
        // Busy is the one error that shows another holder; any other failure ends the wait as if
        // the counter had gone.
        if (error != port::InstanceLock::Error::Busy)
            return true;
        // The deadline is checked after an attempt, so even a time-out of 0 tries the lock once.
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void CloseRunningCounter()
{
    // The counter answers with its process id once it has been asked.
    if (port::InstanceChannel::request(kInstanceName, kCloseRequest) && GoneWithin(kCloseWaitMs))
        return;
    // Reached when the request failed or the lock was still held after 5000 ms. The second
    // request's result is not checked; the fixed sleep gives the counter another 5000 ms.
    port::InstanceChannel::request(kInstanceName, kCloseRequest);
    std::this_thread::sleep_for(std::chrono::milliseconds(kCloseWaitMs));
}

} // namespace

RecordFiles DefaultRecordFiles()
{
    return {port::nativePath("C:\\Plimsk1.dat"), port::nativePath("C:\\Plimsk2.dat")};
}

uint32_t ReadCopy(const std::string &path)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return 0;
    uint8_t record[maintcodec::kRunningTimeRecordSize] = {};
    const std::size_t n = std::fread(record, 1, sizeof record, f);
    std::fclose(f);
    return maintcodec::decodeRunningTime(record, n).value_or(0);
}

void Tick(const RecordFiles &files)
{
    const uint32_t larger = std::max(ReadCopy(files.first), ReadCopy(files.second));
    // With both copies unreadable the larger count is 0, so the tick writes 1. At the maximum,
    // adding one would wrap round to 0 and lose the count.
    const uint32_t count = larger == kMaxCount ? kMaxCount : larger + 1;
    const auto record = maintcodec::encodeRunningTime(count);
    // The first copy is closed before the second is opened, so a process that ends midway spoils
    // one at most. If both held 41 and the first is cut short, it reads 0, the second still gives
    // 41, and the next tick writes 42.
    WriteCopy(files.first, record);
    WriteCopy(files.second, record);
}

CounterWindow::CounterWindow(RecordFiles files) : files_(std::move(files))
{
    // The handler captures this, so the window must not outlive the object; the destructor
    // destroys it if it is still there.
    window_ = port::CreateMessageWindow([this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        return Handle(hwnd, message, wParam, lParam);
    });
    if (window_ != nullptr)
        port::SetTimer(window_, kTickTimerId, kTickMs, nullptr);
}

CounterWindow::~CounterWindow()
{
    // After a normal close the window is already destroyed while window_ keeps its old handle,
    // hence the check.
    if (port::IsWindow(window_))
        port::DestroyWindow(window_);
}

LRESULT CounterWindow::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case port::WM_TIMER:
        if (wParam == kTickTimerId)
            Tick(files_);
        return 0;
    case port::WM_CLOSE:
        port::DestroyWindow(hwnd);
        return 0;
    case port::WM_DESTROY:
        port::KillTimer(hwnd, kTickTimerId);
        port::PostQuitMessage(0);
        return 0;
    default:
        return 0;
    }
}

int RunPlimsk(const std::string &commandLine, const std::function<void()> &alreadyRunning)
{
    const bool kill = port::namesEqualNoCase(Trimmed(commandLine), "-KILL");

    port::InstanceLock::Error error = port::InstanceLock::Error::None;
    std::optional<port::InstanceLock> lock = port::InstanceLock::acquire(kInstanceName, &error);
    // A lock that fails for another reason than Busy does not count as running: the counter then
    // starts without the lock and opens no channel.
    const bool running = !lock && error == port::InstanceLock::Error::Busy;
    if (running && !kill) {
        if (alreadyRunning)
            alreadyRunning();
        return 0;
    }
    if (running) {
        CloseRunningCounter();
        return 0;
    }
    // Nothing runs, so there is nothing to close; going on would start a counter instead.
    if (kill)
        return 0;

    CounterWindow counter(DefaultRecordFiles());
    if (counter.handle() == nullptr)
        return 0;
    const HWND window = counter.handle();
    // A close from a later start, or a terminate request: both end the loop
    // the normal way, through WM_CLOSE on this thread.
    port::PostOnTermination(window, port::WM_CLOSE);
    std::unique_ptr<port::InstanceChannel> channel;
    if (lock)
        channel = port::InstanceChannel::listen(kInstanceName, [window](const std::string &request) {
            if (request != kCloseRequest)
                return std::string();
            port::PostMessage(window, port::WM_CLOSE, 0, 0);
            return std::to_string(port::currentProcessId());
        });

    MSG msg{};
    while (port::GetMessage(&msg, nullptr, 0, 0) > 0)
        port::DispatchMessage(&msg);
    // Locals go in reverse order: the channel, the window, then the lock. A waiting "-KILL"
    // therefore finds the lock free only after the other two are gone.
    return 0;
}

} // namespace plimsk
