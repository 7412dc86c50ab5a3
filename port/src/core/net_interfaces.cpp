/*
 * Builds a list of the machine's network interfaces by merging several Linux sources. The records
 * of getifaddrs are folded into one entry per name; sysfs, the IPv4 routing table and a netlink
 * address dump then supply the wired flag, the gateway and the lease marks. If one of these later
 * lookups fails, it adds nothing and the rest goes on. Callers of networkInterfaces get the list
 * from an installed source when there is one, and from the system otherwise.
 */
#include "port/net_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_addr.h>
#include <linux/if_packet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>

namespace port
{

namespace
{

std::mutex g_sourceMutex;
NetInterfaceSource g_source;

// Finds the entry with this name or appends one, so that the several records of one interface end
// up together. The reference points into the vector, and a later call that appends may invalidate
// it.
NetInterface &entryFor(std::vector<NetInterface> &list, const char *name)
{
    for (NetInterface &i : list)
        if (i.name == name)
            return i;
    NetInterface added;
    added.name = name;
    // This is 0 when the kernel does not know the name; an AF_PACKET record may still supply the
    // index later.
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

// An Ethernet interface with a device behind it: the kernel's type 1 and a
// "device" link in its sysfs folder (virtual interfaces have none).
bool isWired(const std::string &name)
{
    // The name becomes part of a path, so one that would point outside its own sysfs folder is
    // refused.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return false;
    const std::string folder = "/sys/class/net/" + name;
    std::ifstream type(folder + "/type");
    int kind = -1;
    if (!(type >> kind) || kind != ARPHRD_ETHER)
        return false;
    struct stat st {
    };
    return ::stat((folder + "/device").c_str(), &st) == 0;
}

// The default routes of the IPv4 routing table: interface name and gateway.
std::vector<std::pair<std::string, std::array<uint8_t, 4>>> defaultGateways()
{
    std::vector<std::pair<std::string, std::array<uint8_t, 4>>> out;
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line); // the heading
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, refs, use, metric, mask;
        if (!(fields >> name >> destination >> gateway >> flags >> refs >> use >> metric >> mask))
            continue;
        unsigned long dest = 0, gw = 0, fl = 0, m = 0;
        if (std::sscanf(destination.c_str(), "%lx", &dest) != 1 ||
            std::sscanf(gateway.c_str(), "%lx", &gw) != 1 || std::sscanf(flags.c_str(), "%lx", &fl) != 1 ||
            std::sscanf(mask.c_str(), "%lx", &m) != 1)
            continue;
        constexpr unsigned long kUp = 0x1, kGateway = 0x2;
        // A default route has destination and mask both zero. It is kept only if it is up and
        // leads through a gateway, so a default route straight onto a link is left out.
        if (dest != 0 || m != 0 || (fl & kUp) == 0 || (fl & kGateway) == 0)
            continue;
        // The table holds the address in the machine's byte order of the
        // network-order value: the first byte is the lowest.
        std::array<uint8_t, 4> bytes{};
        const auto value = static_cast<uint32_t>(gw);
        std::memcpy(bytes.data(), &value, 4);
        out.emplace_back(name, bytes);
    }
    return out;
}

// The IPv4 addresses that the kernel holds for a limited time only (a valid
// lifetime other than "forever"), as (interface index, address) pairs.
std::vector<std::pair<unsigned, std::array<uint8_t, 4>>> leasedAddresses()
{
    std::vector<std::pair<unsigned, std::array<uint8_t, 4>>> out;
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return out;
    struct {
        nlmsghdr header;
        ifaddrmsg message;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETADDR;
    // The dump flag asks for the whole address table, which may arrive as many messages spread
    // over several recv calls, up to a closing NLMSG_DONE.
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.message.ifa_family = AF_INET;
    if (::send(fd, &request, sizeof request, 0) < 0) {
        ::close(fd);
        return out;
    }
    // The message headers are read in place, so the buffer needs their alignment.
    alignas(nlmsghdr) char buffer[16384];
    bool done = false;
    while (!done) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        // An error or an empty read ends the dump; addresses gathered so far are still returned.
        if (got <= 0)
            break;
        int left = static_cast<int>(got);
        for (auto *h = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
                done = true;
                break;
            }
            // The length is checked before the ifaddrmsg behind the header is read.
            if (h->nlmsg_type != RTM_NEWADDR || h->nlmsg_len < NLMSG_LENGTH(sizeof(ifaddrmsg)))
                continue;
            const auto *a = static_cast<const ifaddrmsg *>(NLMSG_DATA(h));
            if (a->ifa_family != AF_INET)
                continue;
            int attrLeft = static_cast<int>(IFA_PAYLOAD(h));
            std::array<uint8_t, 4> local{};
            bool haveAddress = false, limited = false;
            for (auto *rta = IFA_RTA(a); RTA_OK(rta, attrLeft); rta = RTA_NEXT(rta, attrLeft)) {
                // IFA_LOCAL wins in whichever order the two arrive: IFA_ADDRESS is taken only
                // while nothing has been stored, and a later IFA_LOCAL overwrites it. On a
                // point-to-point link IFA_ADDRESS is the other end's address, not this machine's.
                if ((rta->rta_type == IFA_LOCAL || (rta->rta_type == IFA_ADDRESS && !haveAddress)) &&
                    RTA_PAYLOAD(rta) >= 4) {
                    std::memcpy(local.data(), RTA_DATA(rta), 4);
                    haveAddress = true;
                } else if (rta->rta_type == IFA_CACHEINFO && RTA_PAYLOAD(rta) >= sizeof(ifa_cacheinfo)) {
                    ifa_cacheinfo info{};
                    std::memcpy(&info, RTA_DATA(rta), sizeof info);
                    // All bits set means no expiry. An address with 86400 seconds left, as DHCP
                    // may hand out, counts as limited.
                    limited = info.ifa_valid != 0xFFFFFFFFu;
                }
            }
            if (haveAddress && limited)
                out.emplace_back(a->ifa_index, local);
        }
    }
    ::close(fd);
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
        // Looked up afresh for each record, because the vector may have grown since the last one.
        NetInterface &entry = entryFor(out, p->ifa_name);
        entry.up = (p->ifa_flags & IFF_UP) != 0;
        entry.loopback = (p->ifa_flags & IFF_LOOPBACK) != 0;
        // The entry and its flags are already stored, so an interface without an address is still
        // listed.
        if (p->ifa_addr == nullptr)
            continue;
        if (p->ifa_addr->sa_family == AF_INET) {
            Ipv4Address a;
            a.address = bytesOf(p->ifa_addr);
            a.mask = bytesOf(p->ifa_netmask);
            entry.ipv4.push_back(a);
        } else if (p->ifa_addr->sa_family == AF_PACKET) {
            const auto *ll = reinterpret_cast<const sockaddr_ll *>(p->ifa_addr);
            // Hardware addresses of any other length are not copied, since the field takes six
            // bytes here.
            if (ll->sll_halen == 6)
                std::memcpy(entry.hardwareAddress.data(), ll->sll_addr, 6);
            if (ll->sll_ifindex > 0)
                entry.index = static_cast<unsigned>(ll->sll_ifindex);
        }
    }
    ::freeifaddrs(list);
    // Both tables are read once for the whole list, then matched to the entries: routes by name,
    // leases by index and address.
    const auto gateways = defaultGateways();
    const auto leased = leasedAddresses();
    for (NetInterface &i : out) {
        i.wired = !i.loopback && isWired(i.name);
        for (const auto &[name, gateway] : gateways)
            if (name == i.name && !i.hasGateway) {
                // The first matching route in table order wins; the metric is not compared.
                i.hasGateway = true;
                i.gateway = gateway;
            }
        for (Ipv4Address &a : i.ipv4)
            for (const auto &[index, address] : leased)
                if (index == i.index && address == a.address)
                    a.leased = true;
    }
    return out;
}

std::vector<NetInterface> networkInterfaces()
{
    // The source is copied under the lock but called after its release, so a source that itself
    // calls setNetworkInterfaceSource does not deadlock.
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
    // The previous source is handed back so that it can be restored. An empty one means the
    // system's own list.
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
