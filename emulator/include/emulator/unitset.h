// Several emulated unit controllers at once, each with its own composition
// and its own listening port, and scripted loss of a unit: its connections
// close on command, after a number of requests or after a time, and new
// connections are then refused or accepted. The own unit may share the
// emulator's maintenance side: reset there, it comes back under the unit id
// of the unit-information record in its flash.
#pragma once

#include "emulator/maintenance.h"
#include "emulator/server.h"
#include "emulator/unitlink.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace emulator
{

// Ports of the local address plan (all units on 127.0.0.1), as the address
// plan sets them: unit n on the first port + n - 1, the extension unit on the
// first port + 40. The program folder's SysFile/LocalPlan.ini (read by
// LocalPlanFirstPort) moves them together, for the emulator as for the
// communication library.
constexpr uint16_t kOwnUnitPort = 60030;
constexpr uint16_t kExtensionOffset = 40;
constexpr uint16_t kExtensionPort = kOwnUnitPort + kExtensionOffset;
constexpr uint16_t LocalPlanPort(int unit, uint16_t firstPort = kOwnUnitPort)
{
    return static_cast<uint16_t>(firstPort - 1 + unit);
}

// The first port of the local plan of the program folder `programDir`
// (empty: the program's own folder; port/local_plan.h).
uint16_t LocalPlanFirstPort(const std::string &programDir = {});

struct DisconnectScript {
    uint32_t afterRequests = 0;    // close while serving the Nth request from now (0: not by count)
    uint32_t afterMs = 0;          // close every connection this long from now (0: not by time)
    bool refuseReconnects = false; // after the close, close new connections at once
};

// What a module reset does to the unit's links: they close shortly after the
// reset is answered and new ones are refused for `downMs`, or for good.
struct ResetPolicy {
    uint32_t downMs = 3000;
    bool forGood = false;
};
constexpr int kResetAnswerMs = 100; // the reset's answer goes out before the links close

class EmulatedUnit
{
  public:
    // `number` is the unit number (1 to 16), 0 for the extension unit.
    EmulatedUnit(int number, uint16_t port, bool bigEndian = true);
    ~EmulatedUnit();
    EmulatedUnit(const EmulatedUnit &) = delete;
    EmulatedUnit &operator=(const EmulatedUnit &) = delete;

    int number() const { return number_; }
    UnitLinkUnit &link() { return link_; }
    Server &server() { return server_; }
    // The port asked for until started (0 = ephemeral), then the port taken.
    uint16_t port() const;
    void setPort(uint16_t port) { port_ = port; } // before start

    bool start(); // listens on 127.0.0.1
    void stop();

    // Closes the unit's connections now; new ones are refused while `refuse`.
    void disconnectNow(bool refuse = false);
    void script(const DisconnectScript &script);
    // New connections are accepted again (and a pending script is cancelled).
    void acceptReconnects();
    void setResetPolicy(const ResetPolicy &policy);

    // The unit id the unit reports: the slot number of its module (the first
    // slot module of its records, 1 to 16), as the selector reads a unit's
    // id; 0 without a module.
    int unitId() const;
    // The unit restarts under unit id `id`, as a real unit whose setup data
    // were changed: its module moves to slot `id` (UnitLinkUnit::moveModule)
    // and its links drop as after a module reset, for its reset policy's
    // time. False, with nothing changed (no restart), for an id outside 1 to
    // 16, a unit without a module, or another of its modules in slot `id`.
    bool restartAsUnit(int id);
    // The maintenance side of this unit (the emulator's, for the own unit):
    // each reset FPGA command it accepts restarts the unit under the unit id
    // of its unit-information record (MaintenanceUnit::recordedUnitId);
    // while the record holds no id, nothing changes. One unit follows a
    // maintenance unit at a time, which must outlive it: the unit clears the
    // maintenance unit's reset handler when it goes.
    void shareMaintenance(MaintenanceUnit &maintenance);

  private:
    void OnReset();
    void ReopenLoop();

    int number_;
    uint16_t port_;
    UnitLinkUnit link_;
    std::mutex maintenanceMutex_;
    MaintenanceUnit *maintenance_ = nullptr;
    Server server_;
    std::mutex reopenMutex_;
    std::condition_variable reopenCv_;
    ResetPolicy resetPolicy_;
    std::optional<std::chrono::steady_clock::time_point> dropAt_;
    std::optional<std::chrono::steady_clock::time_point> reopenAt_;
    bool reopenStop_ = false;
    std::thread reopen_;
};

// The default composition of unit `number`: its main-frame record (slot 70,
// "Orvelin", serial EMU<nn>00070) and its slot modules named by the module
// application each runs, as a unit reports them: a two-channel 100GbE module
// "100GbE_Fr" in slot 1, a single-channel 40GbE module "40GbE_Fr" in slot 2,
// the single-channel OTN modules "OTU4_Fr" in slot 3 and "OTU41_GBE" in slot
// 4 and the single-channel no-frame modules "OTU4_No" in slot 5 and
// "40GbE_No" in slot 6; the extension unit (0) lists one single-channel
// module "Ext".
void AddDefaultComposition(UnitLinkUnit &unit, int number);

class UnitSet
{
  public:
    // A unit on `port` (0 = ephemeral); not started.
    EmulatedUnit &add(int number, uint16_t port, bool bigEndian = true);
    // Units 1..count on their local-plan ports and the extension unit on its own.
    void addLocalPlan(int count, bool bigEndian = true);
    // The local plan's first port for addLocalPlan and for the units a
    // configuration lists without a port (before either).
    void setLocalPlanFirstPort(uint16_t firstPort) { firstPort_ = firstPort; }
    EmulatedUnit *find(int number);
    std::vector<EmulatedUnit *> units();

    // Reads a configuration that lists units (see unitset.cpp); statements
    // before the first "unit" line go to unit 1, which is added when missing.
    bool loadConfig(const std::string &path, std::string &error, bool bigEndian = true);

    // The reset policy of unit `number`, applied when the set starts.
    void resetPolicyAtStart(int number, const ResetPolicy &policy) { policies_.emplace_back(number, policy); }

    // A script applied to unit `number` when the set starts.
    void scriptAtStart(int number, const DisconnectScript &script) { scripts_.emplace_back(number, script); }

    // Starts every unit (false and `error` naming the port when one cannot listen).
    bool start(std::string &error);
    void stop();

  private:
    std::vector<std::unique_ptr<EmulatedUnit>> units_;
    std::vector<std::pair<int, DisconnectScript>> scripts_; // from the configuration, applied at start
    std::vector<std::pair<int, ResetPolicy>> policies_;
    uint16_t firstPort_ = kOwnUnitPort;
};

} // namespace emulator
