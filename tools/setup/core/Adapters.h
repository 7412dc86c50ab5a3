// The PC's wired network adapters as the remote form shows them, the check
// of an address entry and the change of an adapter's static address.
#pragma once

#include "port/net_interfaces.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace delvoran
{

// A gateway octet that holds nothing (no gateway).
inline constexpr int kEmptyOctet = 9999;
inline constexpr std::size_t kAdapterEntries = 129;

struct Adapter {
    std::string identifier;     // the interface's name; empty: a free entry
    std::string connectionName; // what the operator sees (the interface's name)
    bool dhcp = false;          // its address is leased
    std::array<int, 4> address{};
    std::array<int, 4> mask{};
    std::array<int, 4> gateway{};
    // The texts the octets are taken from.
    std::string addressText = "0.0.0.0";
    std::string maskText;
    std::string gatewayText;
};

using AdapterTable = std::array<Adapter, kAdapterEntries>;

// Fills the table from an interface list (by default the PC's): the wired
// adapters in the list's order, their first IPv4 address and mask and their
// default gateway. When the first one's name holds "Connection 2" and a
// second one exists, the two change places. A run-time failure is logged
// with "(blnSetParamRmt_Kerv)" and gives false.
bool blnSetParamRmt_Kerv(AdapterTable &table);
bool blnSetParamRmt_Kerv(AdapterTable &table, const std::vector<port::NetInterface> &interfaces);

// The code of the first rule an entry breaks ("0x01004" address, "0x01005"
// mask, "0x01006" gateway, "0x01007" address and mask, "0x01008" gateway and
// mask), empty when it is acceptable. Each text is four parts joined by ".";
// the gateway's parts may all be blank (no gateway).
std::string AdapterCheckCode(const std::string &address, const std::string &mask, const std::string &gateway);
// The check with the broken rule's error dialog; true when acceptable.
bool blnChkRMT_Adapter(const std::string &address, const std::string &mask, const std::string &gateway);

// The gateway as the address change takes it: dotted, empty for none.
std::string GatewayText(const std::array<int, 4> &gateway);

// The longest wait for one address change.
inline constexpr int kAddressChangeWaitMs = 20000;

// Sets the static address of adapters 1 and 2 (up to the first free entry;
// adapters on DHCP are left alone) through the SetNetworkAddress action with
// the connection, address, mask and gateway, each one value. A change that
// does not end with 0 is logged with its code and gives false; the others
// are still made.
bool blnExecRMT_Adapter(const AdapterTable &table);

} // namespace delvoran
