// Test stand-in of the remote handler's exports that the manager calls
// (RmtIf*; the status and terminator calls go to the real Zaffrin). Each
// call is recorded (in memory, and appended to the file named by
// ORVELIN_FAKE_REMOTE_LOG); answers are scripted per entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
int32_t RmtIfCreateModule(int32_t unused);
int32_t RmtIfExitModule(void);
int32_t RmtIfSetLocal(void);
}

namespace fakes::remote
{

// "RmtIfCreateModule 0", "RmtIfSetLocal", "RmtIfExitModule" ...
std::vector<std::string> Calls();
void Clear(); // forgets the calls and the scripted answers
// The answer of an entry from now on (by default 0).
void SetAnswer(const std::string &entry, int32_t value);

} // namespace fakes::remote
