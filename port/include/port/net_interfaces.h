// The PC's network interfaces: each with its name, index, hardware address,
// up and loopback flags, whether it is a wired adapter, its IPv4 addresses
// with their masks and its default gateway.
//
// The list comes from a source that tests replace, so that code which
// chooses by the PC's addresses (the address plans: a 169.254.1.x address
// means the units' network) can be driven without changing the machine.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace port
{

struct Ipv4Address {
    std::array<uint8_t, 4> address{}; // first byte first
    std::array<uint8_t, 4> mask{};
    // Held for a limited time only, as an address leased by DHCP is; a
    // static address is held until it is removed.
    bool leased = false;
};

struct NetInterface {
    std::string name;
    unsigned index = 0;                       // the system's interface index (0: unknown)
    std::array<uint8_t, 6> hardwareAddress{}; // all zero when the interface has none
    bool up = false;
    bool loopback = false;
    std::vector<Ipv4Address> ipv4;
    // An Ethernet interface with a device behind it (not a bridge, tunnel
    // or other virtual interface).
    bool wired = false;
    // The default route through this interface, when there is one.
    bool hasGateway = false;
    std::array<uint8_t, 4> gateway{};
};

using NetInterfaceSource = std::function<std::vector<NetInterface>()>;

// The interfaces as the source in place gives them (the system's, unless a
// test has put another in place), in the system's order.
std::vector<NetInterface> networkInterfaces();

// The interfaces of the system, read afresh.
std::vector<NetInterface> systemNetworkInterfaces();

// Puts a source in place; an empty one puts back the system's. Returns the
// source that was in place (empty for the system's).
NetInterfaceSource setNetworkInterfaceSource(NetInterfaceSource source);

// Dotted text of an address ("169.254.1.7").
std::string dotted(const std::array<uint8_t, 4> &address);

// The IPv4 addresses of every interface, dotted, in the list's order.
std::vector<std::string> localIpv4Addresses();

// True when one of the addresses lies in 169.254.1.0/24: the PC sits on the
// units' network; otherwise every unit is reached on the local plan.
bool onUnitsNetwork(const std::vector<std::string> &addresses);

} // namespace port
