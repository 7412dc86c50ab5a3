/*
 * Reads the settings text file into the setup state and writes it back from that state. Reading
 * takes key=value lines up to the first line holding "[Dip switch]", then stores raw lines in
 * slots, and at the end replaces values out of range by defaults. Writing builds the whole text
 * from the state, so a read has to come first: the kept lines have no other source, and unknown
 * lines ahead of them do not survive a rewrite.
 */
#include "RemoteSettings.h"

#include "SetupServices.h"

#include "QvText.h"
#include "port/paths.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

namespace delvoran
{

namespace
{

std::string SettingsPath(const std::string &folder)
{
    return port::nativePath(kSettingsFileName, folder.empty() ? port::programDir() : folder);
}

// Pairs a key with the member it sets, so one loop serves all number keys. A new number key needs
// a row in the table and a line in RemoteFileText().
struct NumberKey {
    const char *key;
    int32_t RemoteSettings::*field;
};

constexpr NumberKey kNumberKeys[] = {
    {"GpibAddrTovik", &RemoteSettings::GpibAddrTovik},
    {"GpibAddr", &RemoteSettings::GpibAddr},
    {"GpibIfName", &RemoteSettings::GpibIfName},
    {"EtherPort", &RemoteSettings::EtherPort},
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<int32_t> LeadingNumber(std::string_view text)
{
    std::size_t p = 0;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t'))
        ++p;
    const std::size_t start = p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        ++p;
    std::size_t digits = 0;
    while (p < text.size() && IsDigit(text[p]))
        ++p, ++digits;
    if (p < text.size() && text[p] == '.') {
        ++p;
        while (p < text.size() && IsDigit(text[p]))
            ++p, ++digits;
    }
    // A lone "-" or "." also ends here. An empty EtherPort thus reads as 0 and is caught by the
    // range test of subReadRemoteCntFile(), not here.
    if (digits == 0)
        return 0;
    const std::string number(text.substr(start, p - start));
    // Digits beyond what a double holds exactly are far beyond 32 bits.
    if (number.size() > 40)
        return std::nullopt;
    // In the default rounding mode "2.5" gives 2 and "3.5" gives 4. Only the characters scanned
    // above reach strtod, so exponents are not read: "1e3" gives 1.
    const double value = std::nearbyint(std::strtod(number.c_str(), nullptr)); // halves to even
    // Tested while still a double, since casting a value that does not fit is undefined.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

bool subReadRemoteCntFile(SetupState &state, const std::string &folder)
{
    // Starting from the defaults lets a key that the file lacks keep its default without making
    // the file invalid.
    state.remote = RemoteSettings{};
    const std::string path = SettingsPath(folder);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        ShowErrorDialog("0x00020", kSettingsFileName);
        return false;
    }
    // Frees all slots first; otherwise lines of an earlier, longer read would stay behind and be
    // written back.
    state.dipSwitch.fill(kFreeSlot);
    std::ifstream in(path, std::ios::binary);
    bool invalid = false;
    bool kept = false;
    std::size_t slot = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line = qvtext::TrimBlanks(line);
        // `kept` stays set from here on, so the marker line is itself the first kept line, and
        // later lines with '=' are not taken as settings.
        if (!kept && line.find("[Dip switch]") != std::string::npos)
            kept = true;
        if (kept) {
            // Fails only when one more line arrives: 4096 kept lines are accepted, the 4097th is
            // not.
            if (slot == kDipSwitchSlots) {
                ShowErrorDialog("0x00023",
                                std::string(kSettingsFileName) + ":" + std::to_string(kDipSwitchSlots));
                return false;
            }
            state.dipSwitch[slot++] = line;
            continue;
        }
        const std::size_t eq = line.find('=');
        // Also passes over blank lines and the "[Remote]" heading.
        if (eq == std::string::npos || eq == 0)
            continue;
        const std::string key = qvtext::TrimBlanks(line.substr(0, eq));
        // A blank after '=' stays in the value: "ActiveIf= GPIB" matches no allowed name and falls
        // back to "Ethernet". LeadingNumber() skips such blanks itself.
        const std::string value = line.substr(eq + 1);
        RemoteSettings &r = state.remote;
        if (key == "ActiveIf") {
            r.ActiveIf = value;
        } else if (key == "Gpib") {
            r.Gpib = value;
        } else {
            for (const NumberKey &k : kNumberKeys) {
                if (key != k.key)
                    continue;
                // A number beyond 32 bits is no setting: the field keeps its
                // default and the file is reported invalid.
                if (const std::optional<int32_t> n = LeadingNumber(value)) {
                    r.*k.field = *n;
                } else {
                    r.*k.field = RemoteSettings{}.*k.field;
                    invalid = true;
                }
            }
        }
    }
    RemoteSettings &r = state.remote;
    if (r.ActiveIf != "Ethernet" && r.ActiveIf != "None" && r.ActiveIf != "GPIB") {
        r.ActiveIf = "Ethernet";
        invalid = true;
    }
    if (r.GpibAddrTovik < 1 || r.GpibAddrTovik > 30) {
        r.GpibAddrTovik = 1;
        invalid = true;
    }
    if (r.EtherPort < 1024 || r.EtherPort > 5001) {
        r.EtherPort = 5001;
        invalid = true;
    }
    // One dialog covers any number of replaced values and a missing "[Dip switch]" line.
    if (invalid || !kept) {
        ShowErrorDialog("0x00021", kSettingsFileName);
        return false;
    }
    return true;
}

std::string RemoteFileText(const SetupState &state)
{
    const RemoteSettings &r = state.remote;
    std::string out = "[Remote]\r\n";
    out += "ActiveIf=" + r.ActiveIf + "\r\n";
    out += "Gpib=" + r.Gpib + "\r\n";
    out += "GpibAddrTovik=" + std::to_string(r.GpibAddrTovik) + "\r\n";
    out += "GpibAddr=" + std::to_string(r.GpibAddr) + "\r\n";
    out += "GpibIfName=" + std::to_string(r.GpibIfName) + "\r\n";
    out += "EtherPort=" + std::to_string(r.EtherPort) + "\r\n";
    out += "\r\n";
    // Relies on unused slots holding kFreeSlot, which reading sets; a slot left as an empty string
    // would be written as a blank line.
    for (const std::string &line : state.dipSwitch)
        if (line != kFreeSlot)
            out += line + "\r\n";
    return out;
}

bool subWriteRemoteCntFile(const SetupState &state, const std::string &folder)
{
    const std::string path = SettingsPath(folder);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        ShowErrorDialog("0x00020", kSettingsFileName);
        return false;
    }
    // The main program reads the file at its start: it never sees half a file.
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << RemoteFileText(state);
        // The stream is buffered, so a full disk may show only at the flush; the test has to
        // follow it.
        out.flush();
        if (!out) {
            // Closed before the removal because some platforms refuse to delete an open file.
            out.close();
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    // The block above has closed the stream by now; rename() replaces the existing file.
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace delvoran
