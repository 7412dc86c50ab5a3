// Test stand-in of the remote-control libraries' exports that the manager
// links (RmtIf*, scpi_setcdbit, i488_wtc). Each call is recorded (in memory,
// and appended to the file named by ORVELIN_FAKE_REMOTE_LOG); answers are
// scripted per entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
int32_t RmtIfCreateModule(int32_t unused);
int32_t RmtIfExitModule(void);
int32_t RmtIfSetLocal(void);
int32_t scpi_setcdbit(int32_t reg, uint16_t pattern, int32_t set);
int32_t i488_wtc(int32_t mode);
}

namespace fakes::remote
{

// "RmtIfCreateModule 0", "scpi_setcdbit 3 0x0010 1", "i488_wtc 1", ...
std::vector<std::string> Calls();
void Clear(); // forgets the calls and the scripted answers
// The answer of an entry from now on (by default the documented answers:
// 0, -1 for a register above `SetHighestRegister` or a mode above 1).
void SetAnswer(const std::string &entry, int32_t value);
void SetHighestRegister(int32_t reg);

} // namespace fakes::remote
