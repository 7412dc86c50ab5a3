// The network interface list: the system's, and a source that tests put in
// place, seen through the address view and the units'-network rule.
#include "port/net_interfaces.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

port::NetInterface Interface(const char *name, std::vector<std::array<uint8_t, 4>> addresses, bool up = true)
{
    port::NetInterface i;
    i.name = name;
    i.index = 7;
    i.hardwareAddress = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    i.up = up;
    for (const auto &a : addresses)
        i.ipv4.push_back({a, {255, 255, 0, 0}});
    return i;
}

} // namespace

TEST(NetInterfaces, TheSystemListHoldsTheLoopbackInterface)
{
    const auto list = port::systemNetworkInterfaces();
    const auto lo =
        std::find_if(list.begin(), list.end(), [](const port::NetInterface &i) { return i.loopback; });
    // Fatal, because lo is dereferenced from here on.
    ASSERT_NE(lo, list.end());
    EXPECT_TRUE(lo->up);
    EXPECT_GT(lo->index, 0u);
    // No adapter, no gateway, and 127.0.0.1 is held for good.
    EXPECT_FALSE(lo->wired);
    EXPECT_FALSE(lo->hasGateway);
    for (const port::Ipv4Address &a : lo->ipv4)
        EXPECT_FALSE(a.leased);
    EXPECT_EQ(lo->hardwareAddress, (std::array<uint8_t, 6>{}));
    const auto v4 = std::find_if(lo->ipv4.begin(), lo->ipv4.end(),
                                 [](const port::Ipv4Address &a) { return a.address[0] == 127; });
    ASSERT_NE(v4, lo->ipv4.end());
    EXPECT_EQ(port::dotted(v4->mask), "255.0.0.0");
    // The flat address list has to agree with the interface list it is a view of.
    const auto all = port::localIpv4Addresses();
    EXPECT_NE(std::find(all.begin(), all.end(), port::dotted(v4->address)), all.end());
}

TEST(NetInterfaces, AReplacedSourceDrivesTheAddressesAndTheUnitsNetworkRule)
{
    struct Case {
        std::vector<port::NetInterface> interfaces;
        std::vector<std::string> addresses;
        bool unitsNetwork;
    };
    const Case cases[] = {
        {{Interface("eth0", {{10, 0, 0, 3}, {169, 254, 1, 5}})}, {"10.0.0.3", "169.254.1.5"}, true},
        {{Interface("lo", {{127, 0, 0, 1}}), Interface("eth1", {{169, 254, 10, 5}})},
         {"127.0.0.1", "169.254.10.5"},
         false},
        {{Interface("eth0", {{169, 254, 0, 2}})}, {"169.254.0.2"}, false},
        {{Interface("eth0", {})}, {}, false},
    };
    for (const Case &c : cases) {
        // The source holds c by reference, so it has to be removed before this pass of the loop
        // ends.
        const auto previous = port::setNetworkInterfaceSource([&c] { return c.interfaces; });
        // Empty on each pass only because the pass before removed its own source.
        EXPECT_FALSE(previous);
        EXPECT_EQ(port::networkInterfaces().size(), c.interfaces.size());
        EXPECT_EQ(port::localIpv4Addresses(), c.addresses);
        EXPECT_EQ(port::onUnitsNetwork(port::localIpv4Addresses()), c.unitsNetwork);
        port::setNetworkInterfaceSource({});
    }
    EXPECT_FALSE(port::localIpv4Addresses().empty()); // the system's again
}
