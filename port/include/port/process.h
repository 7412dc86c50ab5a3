// Child processes and the system's process list.
//
// A program is always started from an argument vector: no shell ever sees
// the arguments, so blanks, quotes and shell characters reach the program as
// they are. The child gets default signal handling, an empty signal mask and
// none of the caller's open descriptors except standard input, output and
// error.
//
// A Process handle owns one child. Every wait is bounded by the time-out the
// caller gives (kWaitForever waits without limit). A child is reaped once it
// has ended: by wait(), running() or exitCode(), or, when the handle goes
// while the child still runs, by a background waiter, so that no zombie is
// left behind. Destroying a handle never stops the child.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace port
{

inline constexpr int kWaitForever = -1;

// Splits a command-line text into arguments the way a command line of the
// system is split (no shell is involved: shell characters are plain text):
// blanks and tabs separate, double quotes group blanks into one argument
// ("" inside quotes is one quote), and backslashes count only before a quote
// (2n backslashes and a quote: n backslashes, the quote groups; 2n+1: n
// backslashes and a literal quote). An unterminated quote runs to the end.
std::vector<std::string> splitCommandLine(std::string_view text);

struct ProcessStart {
    // The program: a path (relative paths from the caller's current folder),
    // or a name without '/' looked up on PATH. A path ending in ".exe" (any
    // case) that does not exist falls back to the same path without it, so
    // "Brastov.exe" of the program folder starts the build's "Brastov".
    std::string program;
    // The arguments after the program name, each passed as one argument.
    std::vector<std::string> arguments;
    // The child's working folder; empty: the caller's.
    std::string workingFolder;
    // Variables set in the child on top of the caller's environment (a name
    // given here replaces the caller's value).
    std::vector<std::pair<std::string, std::string>> environment;
    // Asks for the child's 32-bit result (setProcessResult): the child gets
    // a pipe, named by its descriptor number in ORVELIN_RESULT_FD, and the
    // parent reads Process::result() once the child has ended.
    bool wantResult = false;
};

// In a child started with wantResult: hands the parent a 32-bit result, the
// whole value that an 8-bit exit status cannot carry; the program still
// exits with a status of its own (commonly the low 8 bits). Only the first
// call counts. False when the parent asked for no result or it cannot be
// written (the parent then sees none).
bool setProcessResult(int32_t value);

// The calling process's id.
int currentProcessId();

// Makes the calling process the reaper of its orphaned descendants: a
// process that a child started and left behind when it ended becomes the
// caller's child (so that Process::adopt can wait on it) instead of going to
// the system's init. False when the system refuses.
bool becomeChildSubreaper();

// Whether Process::start could start `program` now, without starting it:
// 0 when the program it would find (the same ".exe" fall-back and PATH
// lookup) is a regular file the caller may run; otherwise the system's
// error number that start would report (2 when there is no such file, 13
// for a folder or a file that may not be run). For callers that must know
// before they give up something a failed start would cost them.
int programStartError(std::string_view program);

enum class ProcessWait {
    Ended,   // the process has ended; exitCode() has its code
    Timeout, // still running when the time-out passed
};

class Process
{
  public:
    // Starts the program. On failure returns null and, when `error` is given,
    // a reason ("No such file or directory: /x/y"); when `errorNumber` is
    // given, the system's error number of that reason (2 for a missing file).
    static std::unique_ptr<Process> start(const ProcessStart &what, std::string *error = nullptr,
                                          int *errorNumber = nullptr);

    // A handle on a child of the caller that it did not start through
    // start(): an orphan that reached it as child subreaper. Null for ids 0
    // and below, for a process that is not the caller's child and for one
    // already reaped. The handle has no result (result() gives nothing).
    static std::unique_ptr<Process> adopt(int pid);

    ~Process();
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    int pid() const { return pid_; }

    // Waits at most timeoutMs (kWaitForever: no limit) for the process to
    // end. Safe to call from several threads at once.
    ProcessWait wait(int timeoutMs);

    // True while the process has not ended (does not wait).
    bool running();

    // The exit code once the process has ended, nothing while it runs. A
    // process ended by a signal gives 128 + the signal number, as a shell
    // reports it; endSignal() tells the two apart. Exit codes are 8-bit on
    // this system: exit(-1) reads back as 255.
    std::optional<int> exitCode();

    // The signal that ended the process; 0 while it runs or when it exited.
    int endSignal();

    // The 32-bit result the child set (setProcessResult), once the process
    // has ended; nothing while it runs, when no result was asked for at the
    // start, or when the child ended without setting one.
    std::optional<int32_t> result();

    // Asks the process to close (SIGTERM). False when it has already ended.
    bool requestClose();

    // Ends the process at once (SIGKILL) and reaps it.
    void kill();

    // Asks the process to close, waits at most timeoutMs for it to end, and
    // ends it when it has not. True when it closed by itself (or had already
    // ended), false when it had to be ended.
    bool close(int timeoutMs);

  private:
    Process(int pid, int pidfd, int resultFd) : pid_(pid), pidfd_(pidfd), resultFd_(resultFd) {}
    bool reapLocked(bool block); // true once ended; mutex_ held
    void readResultLocked();     // after the end; mutex_ held

    const int pid_;
    const int pidfd_; // -1 when the kernel has no process descriptors
    std::mutex mutex_;
    bool ended_ = false;
    int code_ = 0;
    int signal_ = 0;
    int resultFd_ = -1; // read end of the result pipe, until it has been read
    std::optional<int32_t> result_;
};

// Ids of the running processes whose executable name is `name`. Names compare
// without case, and with or without a trailing ".exe" on either side, so
// "Brastov.exe" finds a running "brastov". A process matches by the base name
// of its executable, or by its command name (what a script or a renamed
// process shows). Processes that have ended but are not yet reaped do not
// count.
std::vector<int> findProcesses(std::string_view name);

// True when findProcesses(name) finds at least one process.
bool isProcessRunning(std::string_view name);

// What a terminal, a service manager or a debugger tells a process: the two
// end requests (Ctrl+C, a stop from outside), and a pause and its resume (the
// process keeps its state, its sockets stay open, it runs no code meanwhile).
enum class ProcessSignal {
    Interrupt, // SIGINT
    Terminate, // SIGTERM
    Pause,     // SIGSTOP: cannot be caught or ignored
    Resume,    // SIGCONT
};

// The system's number of `signal`: a process ended by it reports
// 128 + this number as its exit code (Process::exitCode).
int processSignalNumber(ProcessSignal signal);

// Sends `signal` to the process `pid`. False when it could not be sent (no
// such process, no permission), and for ids 0 and below, which would reach
// whole process groups. As with closeProcess, act only on a process that is
// known to run: an id can be reused once its process has gone.
bool signalProcess(int pid, ProcessSignal signal);

// For a process that is not our child (one found by name): asks it to close
// (SIGTERM), waits at most timeoutMs for it to go, then ends it (SIGKILL) and
// waits up to a further second. True when it closed by itself; false when it
// had to be ended or could not be signalled. A process id can be reused once
// its process has gone: act on a fresh findProcesses() result.
bool closeProcess(int pid, int timeoutMs);

} // namespace port
