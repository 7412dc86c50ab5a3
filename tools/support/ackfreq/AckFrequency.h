// ackfreq: switches off delayed TCP acknowledgements on the PC's interfaces
// of the units' link-local network (169.254.0.x, and 169.254.1.1). Each such
// interface gets TcpAckFrequency=1 in TcpIp.ini of the drive root (section:
// the interface's name) and the system action SetTcpAckFrequency, which puts
// the setting into effect.
#pragma once

#include <functional>
#include <string>

namespace ackfreq
{

using Print = std::function<void(const std::string &text)>;

// True for an interface whose first address is 169.254.1.1 or lies in
// 169.254.0.
bool Qualifies(const std::string &firstAddress);

// The whole run over the PC's interfaces; `store` is the TcpIp.ini file.
// Returns the exit code, 0 in every case.
int RunAckFreq(const std::string &store, const Print &print);

// TcpIp.ini in the drive root.
std::string DefaultStore();

} // namespace ackfreq
