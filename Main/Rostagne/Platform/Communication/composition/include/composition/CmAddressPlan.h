// Where the unit connections go: the real plan (link-local addresses of the
// tester's internal network) when the PC has an address in 169.254.1.0/24,
// else the local plan (every unit simulated on 127.0.0.1).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct CmLinkEndpoint {
    std::string address;
    uint16_t port = 0;
    bool operator==(const CmLinkEndpoint &) const = default;
};

// The PC's own IPv4 addresses, dotted. Tests inject their own list.
using CmHostAddressProvider = std::function<std::vector<std::string>()>;

// The addresses of the PC's interfaces.
CmHostAddressProvider SystemHostAddresses();

// True for a dotted address in 169.254.1.0/24.
bool IsLinkLocalHostAddress(std::string_view dotted);

class CQvCmAddressPlan {
public:
    static constexpr uint16_t kUnitPort = 63802;
    static constexpr uint16_t kLocalOwnPort = 60030;
    static constexpr uint16_t kLocalUnitBase = 60029;  // + unit number
    static constexpr uint16_t kLocalExtensionPort = 60070;

    explicit CQvCmAddressPlan(bool linkLocalHost = false) : m_linkLocal(linkLocalHost) {}
    // The real plan when any of the PC's addresses lies in 169.254.1.0/24.
    static CQvCmAddressPlan Choose(const CmHostAddressProvider &addresses);

    bool IsLinkLocalHost() const { return m_linkLocal; }
    // Connection 1 of unit 1: the controller of the unit the PC sits in.
    CmLinkEndpoint OwnController() const;
    // Unit table entry n (1 to 16).
    CmLinkEndpoint UnitEntry(int n) const;
    // The extension connection of unit 2.
    CmLinkEndpoint Extension() const;

private:
    bool m_linkLocal;
};
