// Plimsk, the running-time counter: while it runs it adds one ten-minute
// tick to the running-time record, kept twice (Plimsk1.dat, Plimsk2.dat in
// the drive root). It has no window to show; its loop is the message loop.
#pragma once

#include "port/handles.h"

#include <functional>
#include <string>

namespace plimsk
{

inline constexpr const char *kInstanceName = "Dunavel_PLIMSK_APPLICATION";
inline constexpr UINT_PTR kTickTimerId = 50011;
inline constexpr UINT kTickMs = 600000;
// The instance channel's request that closes a running counter.
inline constexpr const char *kCloseRequest = "CLOSE";

struct RecordFiles {
    std::string first;  // Plimsk1.dat
    std::string second; // Plimsk2.dat
};

// The record files in the drive root.
RecordFiles DefaultRecordFiles();

// The count of one copy: 0 when it is missing, short or damaged.
uint32_t ReadCopy(const std::string &path);

// One tick: the larger count of the two copies plus one (it stays at
// 0xFFFFFFFF), written whole to both; a copy that cannot be written is
// skipped.
void Tick(const RecordFiles &files);

// The counter's hidden window on the calling thread: timer 50011 ticks every
// 600000 ms; WM_CLOSE stops it and ends the thread's loop (WM_QUIT).
class CounterWindow
{
  public:
    explicit CounterWindow(RecordFiles files);
    ~CounterWindow();
    CounterWindow(const CounterWindow &) = delete;
    CounterWindow &operator=(const CounterWindow &) = delete;

    HWND handle() const { return window_; }

  private:
    LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    RecordFiles files_;
    HWND window_ = nullptr;
};

// The program: `commandLine` is the argument text ("-KILL" closes a counter
// that runs). `alreadyRunning` shows "Plimsk is already running.". Returns
// the exit code, 0 in every case.
int RunPlimsk(const std::string &commandLine, const std::function<void()> &alreadyRunning);

// How long "-KILL" waits for the counter to go, and sleeps after the second
// close when it did not (ms).
inline constexpr int kCloseWaitMs = 5000;

} // namespace plimsk
