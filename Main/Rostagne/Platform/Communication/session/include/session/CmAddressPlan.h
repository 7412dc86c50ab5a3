// Where the unit connections go. With an address of 169.254.1.0/24 on the
// PC the real units are reached on the link-local plan; otherwise every
// unit is simulated on 127.0.0.1 with local ports. The PC's addresses come
// from a provider that tests replace.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct CmEndpoint {
    uint8_t address[4];
    uint16_t port;
};

using CmAddressProvider = std::function<std::vector<std::string>()>;

// The PC's own IPv4 addresses (dotted).
CmAddressProvider SystemAddressProvider();

// The local plan's ports: the own unit (unit 1) on the first port, unit n on
// the first port + n - 1, the extension unit on the first port + 40. The
// program folder's SysFile/LocalPlan.ini moves them all together
// (port/local_plan.h); the emulator reads the same setting.
constexpr uint16_t kCmLocalPlanFirstPort = 60030;
constexpr uint16_t kCmLocalPlanExtensionOffset = 40;

// The first port of the program folder `programDir` (empty: the program's own).
uint16_t CmLocalPlanFirstPort(const std::string &programDir);

class CmAddressPlan
{
  public:
    explicit CmAddressPlan(const CmAddressProvider &provider,
                           uint16_t firstLocalPort = kCmLocalPlanFirstPort);
    explicit CmAddressPlan(bool linkLocalHost, uint16_t firstLocalPort = kCmLocalPlanFirstPort)
        : m_linkLocal(linkLocalHost), m_firstLocalPort(firstLocalPort)
    {
    }

    bool IsLinkLocalHost() const { return m_linkLocal; }
    // The own unit's controller (connection 1 of unit 1).
    CmEndpoint OwnUnit() const;
    // Unit table entry n, 1 to 16.
    CmEndpoint Unit(int n) const;
    // The extension connection of unit 2.
    CmEndpoint Extension() const;

  private:
    bool m_linkLocal;
    uint16_t m_firstLocalPort;
};
