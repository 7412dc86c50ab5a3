// The script table `remote`: remote commands through the manager, which runs
// the IEEE 488.2 common commands itself and routes the others to the module
// applications; the remote state; waits. The command runner keeps one
// response buffer and the result of the last list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct lua_State;

namespace corbane
{

// The result of the last command list run (0: success).
extern int32_t LastRemoteResult;

// The number of the common command the whole line names (any case), or 0.
int FindCommonCommand(const std::string &line);

// Runs the lines in order until one fails; with `responses`, each line's
// response (the failing one's too). The result is stored in LastRemoteResult.
int32_t RunCommandList(const std::vector<std::string> &lines, std::vector<std::string> *responses);

// Registers `remote` and its three wrappers in the state (a plain frame:
// call it in protected mode). A wrapper that does not compile is missing and
// its error is left to `report`.
void RegisterRemote(lua_State *L, void (*report)(lua_State *L, void *data), void *data);

} // namespace corbane
