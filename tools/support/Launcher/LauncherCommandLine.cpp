/*
 * Translates between application names and the codes written to the units, and turns the argument
 * list into a CommandLine. The order is fixed: own unit, one name per position, then options in
 * any order. Parsing stops at the first error, leaving `out` partly filled, so it is usable only
 * after ArgumentError::None.
 */
#include "LauncherCommandLine.h"

#include <cstdlib>

namespace launcher
{
namespace
{

struct Application {
    const char *name;
    int code;
};

// The codes travel in the switch request and are compared with the pairs in SwitchNeedsNoReset, so
// renumbering an entry changes both.
constexpr Application kApplications[] = {
    {"100GbE_Fr", 0},  {"OTU4_Fr", 1},    {"100GbE_No", 2}, {"OTU4_No", 3},    {"40GbE_Fr", 4},
    {"40GbE_No", 5},   {"OTU3_Fr", 6},    {"OTU3_No", 7},   {"OTU3e1_Fr", 8},  {"OTU3e1_No", 9},
    {"OTU4_100G", 10}, {"OTU48_10G", 11}, {"OTU48_Pr", 12}, {"OTU41_GBE", 13}, {"OTU41_Pr", 14},
};

} // namespace

int ModuleCode(const std::string &name)
{
    for (const Application &a : kApplications)
        if (name == a.name)
            return a.code;
    return -1;
}

std::string ModuleName(int code)
{
    for (const Application &a : kApplications)
        if (a.code == code)
            return a.name;
    return {};
}

// Holds in both directions for 13 with 14 and 11 with 12; any other change needs a reset.
bool SwitchNeedsNoReset(int from, int to)
{
    return (from == 13 && to == 14) || (from == 14 && to == 13) || (from == 11 && to == 12) ||
           (from == 12 && to == 11);
}

ArgumentError ParseCommandLine(const std::vector<std::string> &arguments, CommandLine &out)
{
    out = CommandLine{};
    std::vector<std::string> args;
    args.reserve(arguments.size());
    for (const std::string &a : arguments)
        args.push_back(a.substr(std::min(a.find_first_not_of('/'), a.size())));
    if (args.size() < 1 + kPositions)
        return ArgumentError::TooFew;

    out.ownUnit = std::atoi(args[0].c_str());
    for (int k = 0; k < kPositions; ++k) {
        const std::string &name = args[static_cast<std::size_t>(1 + k)];
        if (name != kNoApplication && ModuleCode(name) < 0)
            return ArgumentError::UnknownName;
        out.names[static_cast<std::size_t>(k)] = name;
    }
    for (std::size_t i = 1 + kPositions; i < args.size(); ++i) {
        const std::string &option = args[i];
        const std::string rest = option.empty() ? std::string() : option.substr(1);
        // An empty option falls through to UnknownOption.
        switch (option.empty() ? '\0' : option[0]) {
        case 'N':
            out.noProgram = true;
            break;
        case 'T':
            out.restartWait = std::atoi(rest.c_str());
            break;
        case 'A':
            if (rest.empty())
                return ArgumentError::EmptyProgram;
            out.program = rest;
            break;
        case 'C':
            out.programArguments = rest;
            break;
        default:
            return ArgumentError::UnknownOption;
        }
    }
    return ArgumentError::None;
}

} // namespace launcher
