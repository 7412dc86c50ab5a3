/*
 * Walks the PC's interfaces, prints each one, and for those whose first IPv4 address qualifies
 * stores the setting under the interface's name and runs the system action that applies it. A
 * failure is only printed, and the loop goes on to the next interface.
 */
#include "AckFrequency.h"

#include "port/net_interfaces.h"
#include "port/paths.h"
#include "port/process.h"
#include "port/profile.h"
#include "port/system_action.h"

#include <cstdio>

namespace ackfreq
{

namespace
{

constexpr const char *kKey = "TcpAckFrequency";

std::string Format(const char *format, int a, const char *b, int c)
{
    char line[256];
    std::snprintf(line, sizeof line, format, a, b, c);
    return line;
}

} // namespace

bool Qualifies(const std::string &firstAddress)
{
    return firstAddress == "169.254.1.1" || firstAddress.find("169.254.0.") != std::string::npos;
}

std::string DefaultStore()
{
    return port::nativePath("C:\\TcpIp.ini");
}

int RunAckFreq(const std::string &store, const Print &print)
{
    for (const port::NetInterface &i : port::networkInterfaces()) {
        // This system keeps no class for an interface.
        print("Key Name : " + i.name + "    Class Name \n");
        if (i.ipv4.empty())
            continue;
        const std::string address = port::dotted(i.ipv4.front().address);
        print("IP Address = " + address + "\n");
        if (!Qualifies(address))
            continue;
        // Nothing stored yet reads as 0.
        const int previous = port::profileInt(store, i.name, kKey, 0);
        const bool stored = port::writeProfileString(store, i.name, kKey, "1");
        const port::ActionResult r =
            port::runSystemAction(port::SystemAction::SetTcpAckFrequency, {i.name, "1"}, port::kWaitForever);
        // The exit code counts only when the action ended; otherwise -1 is printed.
        const int ret = r.status == port::ActionStatus::Ended ? r.exitCode : -1;
        print(Format("TcpAckFrequence Set %d -> 1 : %s (ret=%d)\n", previous,
                     stored && r.succeeded() ? "OK" : "FAIL", ret));
    }
    return 0;
}

} // namespace ackfreq
