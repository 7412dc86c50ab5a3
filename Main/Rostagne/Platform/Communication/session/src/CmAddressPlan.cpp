/*
 * Chooses once, at construction from the host's own addresses, between fixed unit addresses on
 * port 63802 and loopback ports counted up from a first port; the endpoint methods then just read
 * that stored choice.
 */
#include "session/CmAddressPlan.h"

#include "port/local_plan.h"
#include "port/net_interfaces.h"

CmAddressProvider SystemAddressProvider()
{
    return [] { return port::localIpv4Addresses(); };
}

uint16_t CmLocalPlanFirstPort(const std::string &programDir)
{
    return static_cast<uint16_t>(kCmLocalPlanFirstPort + port::localPlanShift(programDir));
}

CmAddressPlan::CmAddressPlan(const CmAddressProvider &provider, uint16_t firstLocalPort)
    : m_linkLocal(false), m_firstLocalPort(firstLocalPort)
{
    // An empty provider leaves the plan on loopback.
    if (!provider)
        return;
    m_linkLocal = port::onUnitsNetwork(provider());
}

CmEndpoint CmAddressPlan::OwnUnit() const
{
    if (m_linkLocal)
        return {{169, 254, 1, 2}, 63802};
    return {{127, 0, 0, 1}, m_firstLocalPort};
}

CmEndpoint CmAddressPlan::Unit(int n) const
{
    if (m_linkLocal)
        return {{169, 254, 0, static_cast<uint8_t>(n)}, 63802};
    // Units count from 1: with first port 60030, unit 2 gets 60031.
    return {{127, 0, 0, 1}, static_cast<uint16_t>(m_firstLocalPort + n - 1)};
}

CmEndpoint CmAddressPlan::Extension() const
{
    if (m_linkLocal)
        return {{192, 168, 1, 70}, 63802};
    return {{127, 0, 0, 1}, static_cast<uint16_t>(m_firstLocalPort + kCmLocalPlanExtensionOffset)};
}
