// The protocol remote commands of the Ethernet window: resolve of the
// streams' destination MAC addresses, the ARP/NA and ping reply, gratuitous
// ARP and ping. The helpers below are shared with the ping dialog and the
// resolve manager's end of a remote resolve.
#pragma once

#include "framework/AppRemote.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ethernet
{

class EthernetChannel;

// The smallest ping packet for "IP Mode" (0 IPv4, 1 IPv6) and "VLAN Stack"
// (0, 1 or 2 tags): 64 for IPv4; 66, 70 or 74 for IPv6, 0 for any other
// stack value.
std::int64_t MinPingPacketSize(std::int64_t ip_mode, std::int64_t vlan_stack);
// largest - smallest + 1: the most ping requests the sizes allow.
std::int64_t PingPacketSizeCount(std::int64_t largest, std::int64_t smallest);

// The handler behind every IP address header: "#H" and 8 (IPv4) or 32
// (IPv6, parameters `id` and `id` + 1) hex digits; setting group `group`.
std::int32_t IPAddressHandler(framework::TRemoteCommandType cmdType, const std::vector<std::string> &params,
                              std::vector<std::string> &response, const framework::TRemoteSender &sender,
                              std::uint32_t group, std::uint16_t id, bool is_ipv4);

// The end of a resolve a remote command started: every newly resolved
// address goes into its stream's destination address, the streams are
// written back with the gap unit in bytes and sent.
void ApplyResolvedAddresses(EthernetChannel &form);

} // namespace ethernet
