/*
 * Chooses between link-local and loopback endpoints from the PC's own IPv4 addresses. One matching
 * address is enough for the link-local set; with none, or without a provider, loopback is used.
 */
#include "composition/CmAddressPlan.h"

#include <charconv>

#include "port/tcp_client.h"

CmHostAddressProvider SystemHostAddresses()
{
    return [] { return port::localIpv4Addresses(); };
}

bool IsLinkLocalHostAddress(std::string_view dotted)
{
    int parts[4] = {};
    const char *p = dotted.data();
    const char *end = dotted.data() + dotted.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (p == end || *p != '.')
                return false;
            ++p;
        }
        const auto [next, ec] = std::from_chars(p, end, parts[i]);
        // from_chars also reads a minus sign and leading zeros, hence the checks for range and for
        // at most three characters.
        if (ec != std::errc() || next == p || next - p > 3 || parts[i] < 0 || parts[i] > 255)
            return false;
        p = next;
    }
    return p == end && parts[0] == 169 && parts[1] == 254 && parts[2] == 1;
}

CQvCmAddressPlan CQvCmAddressPlan::Choose(const CmHostAddressProvider &addresses)
{
    if (addresses) {
        for (const std::string &a : addresses())
            if (IsLinkLocalHostAddress(a))
                return CQvCmAddressPlan(true);
    }
    return CQvCmAddressPlan(false);
}

CmLinkEndpoint CQvCmAddressPlan::OwnController() const
{
    return m_linkLocal ? CmLinkEndpoint{"169.254.1.2", kUnitPort} : CmLinkEndpoint{"127.0.0.1", kLocalOwnPort};
}

CmLinkEndpoint CQvCmAddressPlan::UnitEntry(int n) const
{
    if (m_linkLocal)
        return CmLinkEndpoint{"169.254.0." + std::to_string(n), kUnitPort};
    // Loopback units share one address and differ by port: unit 3 is at kLocalUnitBase + 3.
    return CmLinkEndpoint{"127.0.0.1", static_cast<uint16_t>(kLocalUnitBase + n)};
}

CmLinkEndpoint CQvCmAddressPlan::Extension() const
{
    return m_linkLocal ? CmLinkEndpoint{"192.168.1.70", kUnitPort} : CmLinkEndpoint{"127.0.0.1", kLocalExtensionPort};
}
