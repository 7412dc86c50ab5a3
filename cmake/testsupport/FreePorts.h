// Free ports on 127.0.0.1 for the tests that listen where the product
// listens, so that test runs (and testers) go on side by side: a port
// nobody listens on now, and a local plan whose every port is free. A test
// moves the plan by its program folder's SysFile/LocalPlan.ini
// (port/local_plan.h), which the communication library, the maintenance
// library and the unit emulator all read.
#pragma once

#include "port/local_plan.h"
#include "port/tcp_client.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace free_ports
{

// The extension unit's and the maintenance port's distance from the own
// unit's port in the local plan.
constexpr int kExtensionOffset = 40;
constexpr int kMaintenanceOffset = port::kLocalPlanMaintenancePort - port::kLocalPlanFirstPort;

// A port is free when nobody listens on it, but between its choice and its
// use another run's choice could meet it (the system hands out ports from
// one range to every process). So every port handed out here is noted for a
// while in a folder that every test run on the machine shares, whatever its
// checkout: a port noted there is not handed out again until its note is
// five minutes old.
inline std::filesystem::path ReservationFolder()
{
    return std::filesystem::path("/tmp") / "orvelin-test-ports";
}

// Notes `port` as handed out; false when another choice noted it first.
inline bool Reserve(int port)
{
    namespace fs = std::filesystem;
    constexpr auto kKept = std::chrono::minutes(5);
    std::error_code ec;
    const fs::path folder = ReservationFolder();
    fs::create_directories(folder, ec);
    const auto now = fs::file_time_type::clock::now();
    // Now and then the old notes go, so that the folder stays small.
    static std::minstd_rand sweepDice(std::random_device{}());
    if (sweepDice() % 128 == 0)
        for (const fs::directory_entry &note : fs::directory_iterator(folder, ec))
            if (now - note.last_write_time(ec) > kKept)
                fs::remove(note.path(), ec);
    // A directory is made only once: the note's maker is the port's one taker.
    const fs::path note = folder / std::to_string(port);
    if (fs::create_directory(note, ec))
        return true;
    const auto written = fs::last_write_time(note, ec);
    if (ec || now - written < kKept)
        return false;
    fs::remove(note, ec);
    return fs::create_directory(note, ec);
}

// The range the system takes the local ports of outgoing connections from.
inline std::pair<int, int> OutgoingPortRange()
{
    int low = 32768, high = 60999;
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    range >> low >> high;
    return {low, high};
}

// A port to try, with the `span` ports above it: below the range of the
// outgoing connections' local ports, so that no connection of any program
// takes it between its choice and its use (or while a case has let its
// listener go to listen again); above that range when there is no room
// below; 0 (the system's choice) when there is none either.
inline int CandidatePort(int span)
{
    static std::minstd_rand dice(std::random_device{}());
    constexpr int kLowest = 10000;
    const auto [low, high] = OutgoingPortRange();
    if (low - span - kLowest > 1000)
        return kLowest + static_cast<int>(dice() % static_cast<unsigned>(low - span - kLowest));
    if (65535 - span - high > 1000)
        return high + 1 + static_cast<int>(dice() % static_cast<unsigned>(65535 - span - high));
    return 0;
}

// A port on 127.0.0.1 (with the `span` above it outside the outgoing
// connections' range too) that nobody listens on now and that no other
// test run on the machine was handed in the last minutes; 0 when none is
// found.
inline uint16_t FreePort(int span = 0)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int candidate = CandidatePort(span);
        uint16_t port = 0;
        {
            port::TcpAcceptor probe;
            if (probe.listen("127.0.0.1", static_cast<uint16_t>(candidate)))
                port = candidate != 0 ? static_cast<uint16_t>(candidate) : probe.port();
        }
        if (port != 0 && Reserve(port))
            return port;
    }
    return 0;
}

inline bool Bindable(uint16_t port)
{
    port::TcpAcceptor probe;
    return probe.listen("127.0.0.1", port);
}

// A port the local plan uses by default: the units' (60030 to 60045), the
// extension unit's, the relays' control ports (60101 to 60116) and the
// maintenance port.
inline bool InDefaultPlan(int port)
{
    const int first = port::kLocalPlanFirstPort;
    return (port >= first && port < first + 16) || port == first + kExtensionOffset ||
           (port > first + 70 && port <= first + 86) || port == port::kLocalPlanMaintenancePort;
}

// A first port for the local plan with `units` units (the own unit's port
// and the next units - 1), the extension unit's and the maintenance port
// all free now, and the ports `more` above it; 0 when none was found. The
// caller writes it to its program folder (WriteLocalPlan) and binds the
// ports soon after.
inline uint16_t FreeLocalPlan(int units = 1, std::initializer_list<int> more = {})
{
    std::vector<int> offsets{kExtensionOffset, kMaintenanceOffset};
    offsets.insert(offsets.end(), more);
    for (int n = 1; n < units; ++n)
        offsets.push_back(n);
    const int span = *std::max_element(offsets.begin(), offsets.end());
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int own = FreePort(span);
        // Clear of the default plan's ports too, where a tester or another
        // run may be about to listen.
        bool free = own != 0 && !InDefaultPlan(own);
        for (int offset : offsets)
            free = free && own + offset <= 65535 && !InDefaultPlan(own + offset) &&
                   Bindable(static_cast<uint16_t>(own + offset)) && Reserve(own + offset);
        if (free)
            return static_cast<uint16_t>(own);
    }
    return 0;
}

// Moves the local plan of `programDir` to `firstPort`.
inline bool WriteLocalPlan(const std::filesystem::path &programDir, uint16_t firstPort)
{
    std::error_code ec;
    std::filesystem::create_directories(programDir / "SysFile", ec);
    std::ofstream out(programDir / "SysFile" / "LocalPlan.ini", std::ios::trunc);
    out << "[LocalPlan]\nFirstPort=" << firstPort << "\n";
    return static_cast<bool>(out);
}

} // namespace free_ports
