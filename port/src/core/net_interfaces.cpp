#include "port/net_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>
#include <mutex>

namespace port
{

namespace
{

std::mutex g_sourceMutex;
NetInterfaceSource g_source;

NetInterface &entryFor(std::vector<NetInterface> &list, const char *name)
{
    for (NetInterface &i : list)
        if (i.name == name)
            return i;
    NetInterface added;
    added.name = name;
    added.index = ::if_nametoindex(name);
    list.push_back(std::move(added));
    return list.back();
}

std::array<uint8_t, 4> bytesOf(const sockaddr *sa)
{
    std::array<uint8_t, 4> out{};
    if (sa != nullptr && sa->sa_family == AF_INET)
        std::memcpy(out.data(), &reinterpret_cast<const sockaddr_in *>(sa)->sin_addr.s_addr, 4);
    return out;
}

} // namespace

std::vector<NetInterface> systemNetworkInterfaces()
{
    std::vector<NetInterface> out;
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return out;
    for (ifaddrs *p = list; p != nullptr; p = p->ifa_next) {
        if (p->ifa_name == nullptr)
            continue;
        NetInterface &entry = entryFor(out, p->ifa_name);
        entry.up = (p->ifa_flags & IFF_UP) != 0;
        entry.loopback = (p->ifa_flags & IFF_LOOPBACK) != 0;
        if (p->ifa_addr == nullptr)
            continue;
        if (p->ifa_addr->sa_family == AF_INET) {
            Ipv4Address a;
            a.address = bytesOf(p->ifa_addr);
            a.mask = bytesOf(p->ifa_netmask);
            entry.ipv4.push_back(a);
        } else if (p->ifa_addr->sa_family == AF_PACKET) {
            const auto *ll = reinterpret_cast<const sockaddr_ll *>(p->ifa_addr);
            if (ll->sll_halen == 6)
                std::memcpy(entry.hardwareAddress.data(), ll->sll_addr, 6);
            if (ll->sll_ifindex > 0)
                entry.index = static_cast<unsigned>(ll->sll_ifindex);
        }
    }
    ::freeifaddrs(list);
    return out;
}

std::vector<NetInterface> networkInterfaces()
{
    NetInterfaceSource source;
    {
        std::lock_guard<std::mutex> g(g_sourceMutex);
        source = g_source;
    }
    return source ? source() : systemNetworkInterfaces();
}

NetInterfaceSource setNetworkInterfaceSource(NetInterfaceSource source)
{
    std::lock_guard<std::mutex> g(g_sourceMutex);
    NetInterfaceSource previous = std::move(g_source);
    g_source = std::move(source);
    return previous;
}

std::string dotted(const std::array<uint8_t, 4> &address)
{
    return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." + std::to_string(address[2]) +
           "." + std::to_string(address[3]);
}

std::vector<std::string> localIpv4Addresses()
{
    std::vector<std::string> out;
    for (const NetInterface &i : networkInterfaces())
        for (const Ipv4Address &a : i.ipv4)
            out.push_back(dotted(a.address));
    return out;
}

bool onUnitsNetwork(const std::vector<std::string> &addresses)
{
    for (const std::string &a : addresses)
        if (a.rfind("169.254.1.", 0) == 0)
            return true;
    return false;
}

} // namespace port
