// Starts one program of the set (launcher, relay, setup utility, self-test)
// and waits for it to end, on the calling (UI) thread.
#pragma once

#include "port/process.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QWidget;

class CQvProcessLauncher
{
  public:
    // How the last Run's code came back.
    enum class ExitKind {
        None,   // nothing ran (not started, or the earlier process still runs)
        Result, // the child's 32-bit result
        Status, // its 8-bit exit status: the child set no result
    };

    CQvProcessLauncher() { Reset(); }
    virtual ~CQvProcessLauncher() = default;

    // Empties Program and Arguments and forgets the last process.
    void Reset();

    // Starts Program with Arguments and waits for it to end: its 32-bit
    // result when it set one, else its exit status; -1 when it cannot be
    // started (the window untouched); 0 without starting anything while the
    // process of an earlier Run still runs. `defaultErrorMode` has no
    // meaning on this system.
    virtual int32_t Run(bool minimiseOwnWindow, bool restoreOwnWindow, bool defaultErrorMode);
    // Asks the last started process to close when it still runs (from any
    // thread: a request while Run starts the process reaches that process).
    virtual void CloseWindows();

    // The command line Run starts: Program, then each argument after one
    // blank, unquoted.
    std::string CommandLine() const;
    ExitKind LastExitKind() const { return exitKind_; }
    int LastProcessId() const { return processId_; }

    std::string Program;
    std::vector<std::string> Arguments;
    // The selector's main window, minimised and restored by Run's flags.
    QWidget *OwnWindow = nullptr;

  private:
    std::mutex processMutex_; // process_ between Run's start and CloseWindows
    std::unique_ptr<port::Process> process_;
    int processId_ = 0;
    ExitKind exitKind_ = ExitKind::None;
};
