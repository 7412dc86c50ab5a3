// The launcher's application names, its command line and its exit codes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace launcher
{

constexpr int kPositions = 16;
constexpr const char *kNoApplication = "NONE";

// Exit codes (handed back whole as the process result).
constexpr int32_t kExitOk = 0;
constexpr int32_t kExitArgumentError = -1;
constexpr int32_t kExitStartFailed = -3;
constexpr uint32_t kExitPositionFailedBase = 0xFFFE0000u; // | bit k-1 per failed position k

// The application code of a module application name (exact, case-sensitive),
// -1 when the name is none of the 15.
int ModuleCode(const std::string &name);
// The name of a code, empty when there is none.
std::string ModuleName(int code);

// Two codes that are the client signals of one mapping: a switch between
// them needs no module reset.
bool SwitchNeedsNoReset(int from, int to);

struct CommandLine {
    int ownUnit = 0;
    std::array<std::string, kPositions> names; // an application name or "NONE"
    bool noProgram = false;                    // "N"
    std::optional<int> restartWait;            // "T"
    std::optional<std::string> program;        // "A"
    std::string programArguments;              // "C"

    // Whether a program is to be started after the switch.
    bool StartsProgram() const { return !noProgram && program.has_value(); }
};

// Why a command line was refused (the log line's number tells them apart).
enum class ArgumentError { None, TooFew, UnknownName, EmptyProgram, UnknownOption };

// Parses the arguments as the process received them (without the program
// name). Every argument loses its leading '/' characters first.
ArgumentError ParseCommandLine(const std::vector<std::string> &arguments, CommandLine &out);

} // namespace launcher
