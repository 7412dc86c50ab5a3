/*
 * Fills the adapter table from the wired network interfaces, checks address, mask and gateway
 * texts, and passes the first two adapters to the system action that sets addresses. Dotted texts
 * are read in two ways: a lenient split gives the table its octets, while a strict one serves the
 * check and rejects a wrong number of parts. The check yields an error code, or an empty text when
 * all is well. Applying does not repeat the check, so a caller has to run it first on the same
 * values.
 */
#include "Adapters.h"

#include "SetupServices.h"

#include "port/system_action.h"

#include <exception>

namespace delvoran
{

namespace
{

// The number a text begins with, as the octet split reads it.
int OctetValue(const std::string &text)
{
    // Reading stops at the first character that is no digit: " 12x" gives 12 and an empty text 0.
    // The cap is tested before each digit is added, so the value stays at or below 999999 and
    // cannot overflow.
    std::size_t p = 0;
    while (p < text.size() && text[p] == ' ')
        ++p;
    int value = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9' && value < 100000)
        value = value * 10 + (text[p++] - '0');
    return value;
}

// Takes the parts of a dotted text into octets, at most four.
void SplitOctets(const std::string &text, std::array<int, 4> &octets)
{
    // Missing parts leave their octets as they were: "10.1" sets only the first two. Anything
    // after a fourth dot is ignored.
    std::size_t start = 0;
    for (std::size_t n = 0; n < octets.size(); ++n) {
        const std::size_t dot = text.find('.', start);
        octets[n] =
            OctetValue(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
}

std::string Dotted(const std::array<int, 4> &octets)
{
    return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." + std::to_string(octets[2]) +
           "." + std::to_string(octets[3]);
}

struct Part {
    bool blank = true;  // nothing but blanks
    bool digits = true; // only digits and blanks
    long value = 0;     // the digits' value (large values capped)
};

// The four parts of a dotted text; false when it has another number of parts.
bool Parts(const std::string &text, std::array<Part, 4> &parts)
{
    std::size_t n = 0;
    Part current;
    for (char c : text + ".") {
        if (c == '.') {
            if (n == parts.size())
                return false;
            parts[n++] = current;
            current = Part{};
            continue;
        }
        // Blanks are skipped inside a part too, so "1 2" counts as 12.
        if (c == ' ')
            continue;
        current.blank = false;
        if (c < '0' || c > '9')
            current.digits = false;
        else if (current.value < 100000)
            current.value = current.value * 10 + (c - '0');
    }
    return n == parts.size();
}

bool InRange(long v, long lo, long hi)
{
    return v >= lo && v <= hi;
}

// The network part, the address OR mask and the host part all say the
// address fits the mask.
bool FitsMask(const std::array<Part, 4> &a, const std::array<Part, 4> &m)
{
    bool network = false, allOnes = true, host = false;
    for (std::size_t i = 0; i < 4; ++i) {
        const long x = a[i].value, y = m[i].value;
        network = network || (x & y) != 0;
        allOnes = allOnes && (x | y) == 255;
        host = host || (x & ~y & 255) != 0;
    }
    return network && !allOnes && host;
}

bool IsMaskPart(long v)
{
    // These are the values of eight bits whose ones all stand at the left.
    for (long ok : {0, 128, 192, 224, 240, 248, 252, 254, 255})
        if (v == ok)
            return true;
    return false;
}

} // namespace

bool blnSetParamRmt_Kerv(AdapterTable &table)
{
    return blnSetParamRmt_Kerv(table, port::networkInterfaces());
}

bool blnSetParamRmt_Kerv(AdapterTable &table, const std::vector<port::NetInterface> &interfaces)
{
    try {
        // Reset first, so that entries from an earlier read do not stay when fewer interfaces are
        // found now.
        table.fill(Adapter{});
        std::size_t next = 0;
        for (const port::NetInterface &i : interfaces) {
            // Entries are filled from the front without gaps, which blnExecRMT_Adapter needs, as
            // it stops at the first empty identifier. Wired interfaces beyond the table's size are
            // left out.
            if (!i.wired || next == table.size())
                continue;
            Adapter &a = table[next++];
            a.identifier = i.name;
            a.connectionName = i.name;
            a.addressText.clear();
            // Only the first IPv4 address counts. Without one, the mask text and the DHCP flag
            // keep their defaults.
            if (!i.ipv4.empty()) {
                a.addressText = port::dotted(i.ipv4.front().address);
                a.maskText = port::dotted(i.ipv4.front().mask);
                a.dhcp = i.ipv4.front().leased;
            }
            if (i.hasGateway)
                a.gatewayText = port::dotted(i.gateway);
        }
        // Puts "Local Area Connection 2" behind its neighbour if it was listed first; without a
        // second adapter it stays in front.
        if (table[0].connectionName.find("Connection 2") != std::string::npos &&
            !table[1].connectionName.empty())
            std::swap(table[0], table[1]);
        for (Adapter &a : table) {
            if (!a.addressText.empty())
                SplitOctets(a.addressText, a.address);
            if (!a.maskText.empty())
                SplitOctets(a.maskText, a.mask);
            if (a.gatewayText.empty())
                a.gateway.fill(kEmptyOctet);
            else
                SplitOctets(a.gatewayText, a.gateway);
        }
        return true;
    } catch (const std::exception &e) {
        LogError(std::string(e.what()) + "(blnSetParamRmt_Kerv)");
        return false;
    }
}

std::string AdapterCheckCode(const std::string &address, const std::string &mask, const std::string &gateway)
{
    // The first failing test decides the code, in the order address, mask, address against mask,
    // gateway. The later tests rely on the ranges proved by the earlier ones.
    std::array<Part, 4> a{}, m{}, g{};
    if (!Parts(address, a))
        return "0x01004";
    // The first part ends at 223, since multicast addresses begin at 224.
    for (std::size_t i = 0; i < 4; ++i)
        if (a[i].blank || !a[i].digits || !InRange(a[i].value, i == 0 ? 1 : 0, i == 0 ? 223 : 255))
            return "0x01004";
    if (!Parts(mask, m))
        return "0x01005";
    bool belowFull = false;
    for (const Part &p : m) {
        if (p.blank || !p.digits || !InRange(p.value, 0, 255) || !IsMaskPart(p.value))
            return "0x01005";
        if (belowFull && p.value != 0)
            return "0x01005";
        belowFull = belowFull || p.value < 255;
    }
    // The address's first part is at least 1, so a mask beginning with 0 always fails here.
    if (a[0].value >= m[0].value || !FitsMask(a, m))
        return "0x01007";
    if (!Parts(gateway, g))
        return "0x01006";
    std::size_t blanks = 0;
    for (const Part &p : g) {
        if (!p.blank && !p.digits)
            return "0x01006";
        blanks += p.blank ? 1 : 0;
    }
    // A gateway may be left out, but as four blank parts with their dots; one to three blank parts
    // are an error.
    if (blanks == 4)
        return {};
    if (blanks != 0)
        return "0x01006";
    for (std::size_t i = 0; i < 4; ++i)
        if (!InRange(g[i].value, i == 0 ? 1 : 0, i == 0 ? 223 : 255))
            return "0x01006";
    if (g[0].value >= m[0].value)
        return "0x01006";
    if (!FitsMask(g, m))
        return "0x01008";
    return {};
}

bool blnChkRMT_Adapter(const std::string &address, const std::string &mask, const std::string &gateway)
{
    try {
        const std::string code = AdapterCheckCode(address, mask, gateway);
        if (code.empty())
            return true;
        ShowErrorDialog(code);
        return false;
    } catch (const std::exception &e) {
        LogError(std::string(e.what()) + "(blnChkRMT_Adapter)");
        return false;
    }
}

std::string GatewayText(const std::array<int, 4> &gateway)
{
    std::string text;
    for (int octet : gateway) {
        // Each marker replaces the text by one blank, which the final pop_back() removes, leaving
        // an empty text. For real octets it removes the trailing dot of "192.168.0.1." instead.
        if (octet == kEmptyOctet)
            text = " ";
        else
            text += std::to_string(octet) + ".";
    }
    text.pop_back();
    return text;
}

bool blnExecRMT_Adapter(const AdapterTable &table)
{
    try {
        bool ok = true;
        for (std::size_t n = 0; n < 2; ++n) {
            const Adapter &a = table[n];
            if (a.identifier.empty())
                break;
            // A leased address belongs to the DHCP server, so this adapter is passed over, but the
            // next one is still handled.
            if (a.dhcp)
                continue;
            const port::ActionResult result = port::runSystemAction(
                port::SystemAction::SetNetworkAddress,
                {a.connectionName, Dotted(a.address), Dotted(a.mask), GatewayText(a.gateway)},
                kAddressChangeWaitMs);
            if (result.succeeded())
                continue;
            // A failure is remembered and logged, yet the loop goes on, so the second adapter is
            // still set when the first one fails.
            ok = false;
            std::string what = "SetNetworkAddress \"" + a.connectionName + "\" ";
            // An exit code has a meaning only if the command ran to its end; otherwise the status
            // and its detail are logged.
            if (result.status == port::ActionStatus::Ended)
                what += "ended with code " + std::to_string(result.exitCode);
            else
                what += std::string(port::toString(result.status)) +
                        (result.detail.empty() ? std::string() : ": " + result.detail);
            LogError(what + "(blnExecRMT_Adapter)");
        }
        return ok;
    } catch (const std::exception &e) {
        LogError(std::string(e.what()) + "(blnExecRMT_Adapter)");
        return false;
    }
}

} // namespace delvoran
