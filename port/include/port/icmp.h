// ICMP echo (ping) to an IPv4 address.
//
// The system pinger sends one echo request through an unprivileged ICMP
// datagram socket and, when the system does not allow those, through a raw
// socket; without either it is not available. Callers hold a Pinger, so
// tests put in one that answers as they choose.
#pragma once

#include <cstdint>
#include <memory>

namespace port
{

class Pinger
{
  public:
    virtual ~Pinger() = default;
    // Sends one echo request and waits at most timeoutMs for its reply.
    // True when the address answered.
    virtual bool echo(const uint8_t address[4], int timeoutMs) = 0;
};

// The pinger over the system's sockets, or null when neither an ICMP
// datagram socket nor a raw socket can be opened.
std::shared_ptr<Pinger> systemPinger();

} // namespace port
