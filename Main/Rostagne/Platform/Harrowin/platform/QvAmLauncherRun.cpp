#include "QvAmLauncherRun.h"

#include "port/crt.h"
#include "port/paths.h"
#include "port/process.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace
{

constexpr const char *kLauncherProgram = "Launcher.exe";

// The program the run starts and the check asks about: one path for both.
std::string LauncherPath()
{
    return port::programPath(kLauncherProgram);
}

} // namespace

int QvAmLauncherStartError()
{
    return port::programStartError(LauncherPath());
}

bool QvAmBuildLauncherArguments(const std::string &arguments, std::string *out)
{
    static constexpr const char kSuffix[] = " /N";
    // The record keeps its terminator: at most kQvAmLauncherArgumentsMax - 1 characters.
    const bool fits = arguments.size() + (sizeof kSuffix - 1) < kQvAmLauncherArgumentsMax;
    if (out != nullptr) {
        out->clear();
        if (fits)
            *out = arguments + kSuffix;
    }
    return fits;
}

QvAmLauncherResult QvAmRunLauncher(const std::string &argumentText, int timeoutMs)
{
    port::ProcessStart start;
    start.program = LauncherPath();
    start.arguments = port::splitCommandLine(argumentText);
    // The Launcher's codes are 32 bits wide (a failed position 9..16 has
    // low 8 bits of 0): they come back through the process result.
    start.wantResult = true;

    int error = 0;
    std::unique_ptr<port::Process> process = port::Process::start(start, nullptr, &error);
    if (process == nullptr)
        return {false, port::crt_format("Failed to start Launcher (error %d)", error)};

    const port::ProcessWait waited = process->wait(timeoutMs < 0 ? port::kWaitForever : timeoutMs);
    switch (waited) {
    case port::ProcessWait::Ended: {
        // A run that handed back no result failed, whatever its exit status:
        // it is reported with that status (or -1 when none can be read).
        const std::optional<int32_t> result = process->result();
        if (result == 0)
            return {true, std::string()};
        const int32_t code = result ? *result : process->exitCode().value_or(-1);
        return {false, port::crt_format("Launcher: exit with code 0x%x", static_cast<unsigned>(code))};
    }
    case port::ProcessWait::Timeout:
        // The handle goes, the Launcher does not: stopping it half-way through
        // switching the units would leave them worse off than letting it end.
        // Its end is reaped in the background.
        return {false, port::crt_format("Launcher: wait time out (%d s)",
                                        static_cast<int>((static_cast<long long>(timeoutMs) + 999) / 1000))};
    }
    return {false, port::crt_format("Launcher: unexpected wait result (%d)", static_cast<int>(waited))};
}
