#include "ProcessLauncher.h"

#include <QWidget>

#include <thread>

namespace
{

// The wait on the child is cut into slices of this length.
constexpr int kWaitSliceMs = 5000;

} // namespace

void CQvProcessLauncher::Reset()
{
    Program.clear();
    Arguments.clear();
    std::lock_guard<std::mutex> lock(processMutex_);
    process_.reset();
    processId_ = 0;
    exitKind_ = ExitKind::None;
}

std::string CQvProcessLauncher::CommandLine() const
{
    std::string line = Program;
    for (const std::string &argument : Arguments)
        line += " " + argument;
    return line;
}

int32_t CQvProcessLauncher::Run(bool minimiseOwnWindow, bool restoreOwnWindow, bool defaultErrorMode)
{
    (void)defaultErrorMode;
    exitKind_ = ExitKind::None;
    std::unique_lock<std::mutex> lock(processMutex_);
    // No window of another process can be raised here: the running one is
    // only left alone.
    if (process_ && process_->running())
        return 0;

    // The text is split as the system splits a command line: an argument
    // holding blanks becomes several, as it always did.
    std::vector<std::string> words = port::splitCommandLine(CommandLine());
    if (words.empty())
        return -1;
    port::ProcessStart start;
    start.program = words.front();
    start.arguments.assign(words.begin() + 1, words.end());
    start.wantResult = true;
    process_ = port::Process::start(start);
    if (!process_) {
        processId_ = 0;
        return -1;
    }
    processId_ = process_->pid();
    lock.unlock();

    if (minimiseOwnWindow && OwnWindow != nullptr)
        OwnWindow->showMinimized();
    while (process_->wait(kWaitSliceMs) == port::ProcessWait::Timeout)
        std::this_thread::yield();

    int32_t code;
    if (std::optional<int32_t> result = process_->result()) {
        code = *result;
        exitKind_ = ExitKind::Result;
    } else {
        code = process_->exitCode().value_or(-1);
        exitKind_ = ExitKind::Status;
    }
    if (restoreOwnWindow && OwnWindow != nullptr)
        OwnWindow->showNormal();
    return code;
}

void CQvProcessLauncher::CloseWindows()
{
    // The close request reaches the program as a close of its main window.
    std::lock_guard<std::mutex> lock(processMutex_);
    if (process_ && process_->running())
        process_->requestClose();
}
