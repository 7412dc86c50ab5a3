// UnitEmulator: stands in for the unit controllers on 127.0.0.1 (see the usage text).
#include "emulator/ethernet_module.h"
#include "emulator/maintenance.h"
#include "emulator/noframe_module.h"
#include "emulator/otn_module.h"
#include "emulator/server.h"
#include "emulator/settings_journal.h"
#include "emulator/unitlink.h"
#include "emulator/unitset.h"

#include "port/local_plan.h"

#include <memory>
#include <vector>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{

// Turns the command line into a set of emulated units and one maintenance server, then prints the
// requests they receive until it is told to stop. The arguments are first gathered in an Options
// value, the units are built from it, and only then do the servers listen. Bad arguments or an
// impossible composition end the program with code 2, a port that cannot be listened on with 1.
// This flag is the one thing the signal handler shares with the serving loop, which polls it.
std::atomic<bool> g_stop{false};

// Does no more than store to the atomic flag, since little else is allowed in a signal handler;
// the loop in `serve` ends when it next tests the flag.
void onSignal(int)
{
    g_stop.store(true);
}

// Cuts the text at its first colon: "2:status@0x7FC0000" gives command 2, kind BadStatus and
// address 0x7FC0000. A false return may leave `fault` partly filled, so the caller must drop it.
bool parseFault(const std::string &text, emulator::Fault &fault)
{
    auto colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    int command = std::atoi(text.substr(0, colon).c_str());
    if (command < 0 || command > 6)
        return false;
    fault.command = static_cast<uint8_t>(command);
    std::string kind = text.substr(colon + 1);
    // "@ADDRESS" (decimal or 0x hexadecimal): only a request for that address.
    if (const auto at = kind.find('@'); at != std::string::npos) {
        const std::string where = kind.substr(at + 1);
        // The address is cut off so that the comparisons below see the bare kind name.
        kind.resize(at);
        char *end = nullptr;
        // Base 0 lets the prefix choose the base: "0x10" is sixteen, "10" is ten.
        const unsigned long long address = std::strtoull(where.c_str(), &end, 0);
        // strtoull accepts a minus sign and wraps the value, so a leading '-' is refused by hand.
        // The upper limit keeps the cast to 32 bits from losing digits.
        if (where.empty() || end == nullptr || *end != '\0' || where[0] == '-' || address > 0xFFFFFFFFull)
            return false;
        fault.address = static_cast<uint32_t>(address);
    }
    if (kind == "status")
        fault.kind = emulator::FaultKind::BadStatus;
    else if (kind == "silence")
        fault.kind = emulator::FaultKind::Silence;
    else if (kind == "close")
        fault.kind = emulator::FaultKind::Close;
    else if (kind == "echo")
        fault.kind = emulator::FaultKind::WrongEcho;
    else if (kind == "extra")
        fault.kind = emulator::FaultKind::ExtraData;
    else if (kind == "truncate")
        fault.kind = emulator::FaultKind::Truncate;
    else
        return false;
    return true;
}

// This is a printf format whose single %s takes the program name; a percent sign added to the text
// must be doubled.
const char kUsage[] =
    "usage: %s [options]\n"
    "Maintenance protocol:\n"
    "  --maintenance-port N       listen on 127.0.0.1:N (default 63804, 0 = ephemeral; moved with the\n"
    "                             local plan, see --local-plan)\n"
    "  --fault COMMAND:KIND[@ADDR] next request with COMMAND (0 = any, 1-6) faulty; KIND: status silence\n"
    "                             close echo extra truncate; @ADDR: only a request for that flash\n"
    "                             address (e.g. 2:status@0x7FC0000) (repeatable)\n"
    "  --port-file PATH           write the maintenance port taken into PATH\n"
    "                             The maintenance side is unit 1's (the own unit's): after a reset FPGA\n"
    "                             command, unit 1 takes the unit id of the unit-information record in\n"
    "                             its flash (word 0 at 0x7FC0000 + 440, when 1 to 16) as the slot of its\n"
    "                             module and restarts as after a module reset (see --reset); without an\n"
    "                             id there nothing changes\n"
    "Unit link (each unit listens on its own port and answers its own module records):\n"
    "  --local-plan               the own unit (unit 1) on 60030 and the extension unit on 60070\n"
    "  --units N                  units 1..N on 60029+N (the own unit on 60030) and the extension unit on "
    "60070\n"
    "                             (the program folder's SysFile/LocalPlan.ini, [LocalPlan] FirstPort=P,\n"
    "                             moves the local plan: unit N on P-1+N, the extension unit on P+40,\n"
    "                             the maintenance port on P+3774)\n"
    "  --unit-link PORT           the port of the next unit, 1, 2, ... in order (0 = ephemeral; repeatable)\n"
    "  --unit-link-config FILE    units and their compositions: 'unit N [PORT]', 'extension [PORT]', then\n"
    "                             mainframe, module, channel, doublewidth, item, data, measure, monitor,\n"
    "                             large, fault and 'disconnect after-requests N [refuse]' /\n"
    "                             'disconnect after-ms T [refuse]', 'reset down-ms T' / 'reset forever'\n"
    "                             statements for that unit; module\n"
    "                             personalities: 'application APP order big|little', 'application APP\n"
    "                             item ID WIDTH', 'application APP block ITEM HEX', 'personality SLOT APP'\n"
    "  --disconnect UNIT:after-requests:N[:refuse]\n"
    "  --disconnect UNIT:after-ms:T[:refuse]\n"
    "                             close unit UNIT's connections (0 = the extension unit) while serving\n"
    "                             its Nth request or after T ms; with refuse, reconnects are then closed\n"
    "                             at once (repeatable)\n"
    "  --reset UNIT:down-ms:T\n"
    "  --reset UNIT:forever\n"
    "                             a module reset of unit UNIT drops its connections and refuses new\n"
    "                             ones for T ms (3000 by default) or for good (repeatable)\n"
    "  --little-endian            the units use little-endian frames\n"
    "  --ethernet-module          the modules in slots 1 (100GbE) and 2 (40GbE) of every numbered unit\n"
    "                             behave as Ethernet modules: they count their configured streams\n"
    "                             while their counter and stream functions run, resolve and ping\n"
    "  --otn-module               the modules in slots 3 (ODU4 PRBS) and 4 (ODTU4.1 ODU0 GbE) of every\n"
    "                             numbered unit behave as OTN modules: they serve the growing OTN\n"
    "                             scenario's records and keep the OTN settings\n"
    "  --noframe-module           the modules in slots 5 (OTU4) and 6 (40GbE) of every numbered unit\n"
    "                             behave as no-frame modules: their bit and clock counts grow with\n"
    "                             every read\n"
    "  --unit-port-file PATH      write one line 'UNIT PORT' per unit into PATH once all listen\n"
    "  --settings-journal PATH    append one line 'UNIT SLOT GROUP ITEM HEX' to PATH for every item of\n"
    "                             each setting packet a module with a personality keeps (decimal\n"
    "                             numbers, the value bytes in hex as sent, '-' when empty), flushed\n"
    "                             per packet; the last line of an item gives the value it holds\n"
    "General:\n"
    "  --seconds S                end after S seconds (default: on SIGINT/SIGTERM)\n"
    "  --help                     this text\n"
    "Every request received is printed on the standard output (of a burst on the unit link, the\n"
    "last 256 requests of each unit, with a count of the others).\n";

// "2:after-ms:500:refuse" gives unit 2, afterMs 500 and refuseReconnects true. `unit` is written
// only on success.
bool parseDisconnect(const std::string &text, int &unit, emulator::DisconnectScript &script)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t colon = text.find(':', from);
        // The last part is pushed before the loop ends, so a trailing colon yields an empty last
        // part, which the checks below refuse.
        parts.push_back(text.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
        if (colon == std::string::npos)
            break;
        from = colon + 1;
    }
    // parts[3] is looked at only when there are four parts, and the one word allowed there is
    // "refuse".
    if (parts.size() < 3 || parts.size() > 4 || (parts.size() == 4 && parts[3] != "refuse"))
        return false;
    char *end = nullptr;
    const long number = std::strtol(parts[0].c_str(), &end, 10);
    // The test for an empty part is needed: strtol reads "" as 0 with `end` on the terminator,
    // which would pass as the extension unit.
    if (parts[0].empty() || *end != '\0' || number < 0 || number > 16)
        return false;
    const long count = std::strtol(parts[2].c_str(), &end, 10);
    // Zero is refused because in a DisconnectScript it means that the trigger is not used.
    if (parts[2].empty() || *end != '\0' || count <= 0 || count > 100000000)
        return false;
    // Starting from a cleared script leaves exactly one of the two triggers set on success.
    script = {};
    if (parts[1] == "after-requests")
        script.afterRequests = static_cast<uint32_t>(count);
    else if (parts[1] == "after-ms")
        script.afterMs = static_cast<uint32_t>(count);
    else
        return false;
    script.refuseReconnects = parts.size() == 4;
    unit = static_cast<int>(number);
    return true;
}

// "UNIT:down-ms:T" or "UNIT:forever".
bool parseReset(const std::string &text, int &unit, emulator::ResetPolicy &policy)
{
    const std::size_t colon = text.find(':');
    // A colon in first place must be refused here: for ":forever" strtol would give 0 and leave
    // `end` on that colon, passing the next check as unit 0.
    if (colon == std::string::npos || colon == 0)
        return false;
    char *end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    // The number has to end exactly at the colon, so "3x:forever" is refused because `end` stops
    // at the x.
    if (end != text.c_str() + colon || number < 0 || number > 16)
        return false;
    const std::string how = text.substr(colon + 1);
    // "forever" keeps the default `downMs` and only sets `forGood`.
    policy = {};
    if (how == "forever") {
        policy.forGood = true;
    } else if (how.rfind("down-ms:", 0) == 0 && how.size() > 8) {
        // 8 is the length of "down-ms:", so "down-ms:500" is read from "500" on; the size check
        // above guarantees at least one character there. A time of 0 is accepted, unlike in a
        // disconnect script.
        const long ms = std::strtol(how.c_str() + 8, &end, 10);
        if (*end != '\0' || ms < 0 || ms > 100000000)
            return false;
        policy.downMs = static_cast<uint32_t>(ms);
    } else {
        return false;
    }
    // Written last, so a refused text leaves the caller's `unit` as it was, though `policy` may
    // already have changed.
    unit = static_cast<int>(number);
    return true;
}

// Writes to a neighbouring ".part" file and then renames it, so that a program polling for `path`
// does not see it while it is being written. The temporary name shares the directory, which keeps
// the rename within one file system.
bool writeFileAtomically(const std::string &path, const std::string &text)
{
    const std::string tmp = path + ".part";
    std::FILE *f = std::fopen(tmp.c_str(), "w");
    if (f == nullptr)
        return false;
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// Filled by parseArguments and read-only afterwards. Ports are kept as unsigned long so that a
// number too large for a port survives until portsInRange can refuse it.
struct Options {
    // The shift applies to this default only; a port given with --maintenance-port replaces the
    // sum as it stands.
    unsigned long maintenancePort = 63804 + port::localPlanShift(); // the local plan's
    // Zero or less means no time limit.
    long seconds = 0;
    std::string portFile;
    std::string unitPortFile;
    std::string settingsJournal;
    std::vector<emulator::Fault> faults;
    // Entry k belongs to unit k + 1, so the order on the command line matters.
    std::vector<unsigned long> linkPorts;
    std::string linkConfig;
    // Passed on negated, as the `bigEndian` argument of the units and likewise to the calls that
    // set up their modules, so both follow the same choice.
    bool linkLittle = false;
    bool ethernetModule = false;
    bool otnModule = false;
    bool noframeModule = false;
    // 0 means that no local plan was asked for.
    int planUnits = 0;
    // Unit numbers are only range-checked while parsing; whether the unit exists is known in
    // buildUnits, as a configuration file may add it.
    std::vector<std::pair<int, emulator::DisconnectScript>> disconnects;
    std::vector<std::pair<int, emulator::ResetPolicy>> resets;
};

// What the command line asks for. Returns the exit code when the program
// ends here (0 after --help, 2 for a bad argument), -1 when it runs.
int parseArguments(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option that needs a value but stands last fails its `hasValue` test and falls through
        // to the final branch, which prints the usage and returns 2.
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::printf(kUsage, argv[0]);
            return 0;
        } else if (arg == "--unit-link" && hasValue) {
            o.linkPorts.push_back(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--local-plan") {
            // The larger count wins in either order: "--units 4 --local-plan" still gives four
            // units.
            o.planUnits = std::max(o.planUnits, 1);
        } else if (arg == "--units" && hasValue) {
            char *end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            // An empty value parses as 0 and is caught by the lower limit.
            if (*end != '\0' || n < 1 || n > 16) {
                std::fprintf(stderr, "bad unit count: %s (1 to 16)\n", argv[i]);
                return 2;
            }
            o.planUnits = std::max(o.planUnits, static_cast<int>(n));
        } else if (arg == "--disconnect" && hasValue) {
            int number = 0;
            emulator::DisconnectScript script;
            // `++i` steps onto the value, so the message below prints the text that was refused.
            if (!parseDisconnect(argv[++i], number, script)) {
                std::fprintf(stderr, "bad disconnect: %s\n", argv[i]);
                return 2;
            }
            o.disconnects.emplace_back(number, script);
        } else if (arg == "--reset" && hasValue) {
            int number = 0;
            emulator::ResetPolicy policy;
            if (!parseReset(argv[++i], number, policy)) {
                std::fprintf(stderr, "bad reset: %s\n", argv[i]);
                return 2;
            }
            o.resets.emplace_back(number, policy);
        } else if (arg == "--unit-link-config" && hasValue) {
            o.linkConfig = argv[++i];
        } else if (arg == "--unit-port-file" && hasValue) {
            o.unitPortFile = argv[++i];
        } else if (arg == "--settings-journal" && hasValue) {
            o.settingsJournal = argv[++i];
        } else if (arg == "--ethernet-module") {
            o.ethernetModule = true;
        } else if (arg == "--otn-module") {
            o.otnModule = true;
        } else if (arg == "--noframe-module") {
            o.noframeModule = true;
        } else if (arg == "--little-endian") {
            o.linkLittle = true;
        } else if (arg == "--maintenance-port" && hasValue) {
            o.maintenancePort = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--seconds" && hasValue) {
            o.seconds = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--port-file" && hasValue) {
            o.portFile = argv[++i];
        } else if (arg == "--fault" && hasValue) {
            emulator::Fault f;
            if (!parseFault(argv[++i], f)) {
                std::fprintf(stderr, "bad fault: %s\n", argv[i]);
                return 2;
            }
            o.faults.push_back(f);
        } else {
            std::fprintf(stderr, kUsage, argv[0]);
            return 2;
        }
    }
    return -1;
}

// Has to pass before the ports are cast to 16 bits: 65536 would otherwise turn into 0, which asks
// for an ephemeral port.
bool portsInRange(const Options &o)
{
    if (o.maintenancePort > 65535) {
        std::fprintf(stderr, "bad port\n");
        return false;
    }
    for (unsigned long p : o.linkPorts) {
        if (p > 65535) {
            std::fprintf(stderr, "bad port %lu\n", p);
            return false;
        }
    }
    return true;
}

// The units: the configuration's, then the local plan's, then one for each
// --unit-link port not yet covered; then their scripted losses, Ethernet
// modules and settings journal.
bool buildUnits(const Options &o, emulator::UnitSet &units)
{
    // Comes first because the configuration and the local plan both derive their ports from it;
    // set later, their units would already have the default ports.
    units.setLocalPlanFirstPort(emulator::LocalPlanFirstPort());
    if (!o.linkConfig.empty()) {
        std::string error;
        if (!units.loadConfig(o.linkConfig, error, !o.linkLittle)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
    }
    if (o.planUnits > 0)
        units.addLocalPlan(o.planUnits, !o.linkLittle);
    // The first port goes to unit 1, the second to unit 2. A unit that already exists keeps its
    // composition and only changes its port; a new one gets the default composition. The extension
    // unit, number 0, cannot be reached this way.
    for (std::size_t k = 0; k < o.linkPorts.size(); ++k) {
        const int number = static_cast<int>(k) + 1;
        emulator::EmulatedUnit *u = units.find(number);
        if (u == nullptr) {
            u = &units.add(number, 0, !o.linkLittle);
            emulator::AddDefaultComposition(u->link(), number);
        }
        // Works because no unit is started before startUnits; a unit's port may be set only until
        // then.
        u->setPort(static_cast<uint16_t>(o.linkPorts[k]));
    }
    // Scripts are queued rather than run, so that their counts and times begin when the units
    // start, not while they are being built.
    for (const auto &[number, script] : o.disconnects) {
        if (units.find(number) == nullptr) {
            std::fprintf(stderr, "no unit %d to disconnect\n", number);
            return false;
        }
        units.scriptAtStart(number, script);
    }
    for (const auto &[number, policy] : o.resets) {
        if (units.find(number) == nullptr) {
            std::fprintf(stderr, "no unit %d to reset\n", number);
            return false;
        }
        // Queued like the scripts; a reset policy for a missing unit is an error, not ignored.
        units.resetPolicyAtStart(number, policy);
    }
    // Runs once all units exist, so those from the configuration, the local plan and --unit-link
    // are treated alike. The extension unit is left out by its number 0.
    if (o.ethernetModule) {
        for (emulator::EmulatedUnit *u : units.units())
            if (u->number() >= 1)
                for (const auto &[slot, mode] :
                     {std::pair{1u, emulator::kEthernet100GMode}, std::pair{2u, emulator::kEthernet40GMode}})
                    emulator::AddEthernetModule(u->link(), slot, !o.linkLittle, mode);
    }
    if (o.otnModule) {
        for (emulator::EmulatedUnit *u : units.units())
            if (u->number() >= 1)
                for (const uint32_t slot : emulator::kOtnDefaultSlots)
                    emulator::AddOtnModule(u->link(), slot, !o.linkLittle);
    }
    // Slots 5 and 6 do not collide with the Ethernet modules' 1 and 2, so the options can be
    // combined.
    if (o.noframeModule) {
        for (emulator::EmulatedUnit *u : units.units())
            if (u->number() >= 1)
                for (const auto &[slot, mode] :
                     {std::pair{5u, emulator::kNoframeOtu4Mode}, std::pair{6u, emulator::kNoframe40GMode}})
                    emulator::AddNoframeModule(u->link(), slot, !o.linkLittle, mode);
    }
    // All units share one journal, the extension unit included, and the shared pointer keeps it
    // open while a unit still holds it. It is attached before the units listen, so the first
    // setting packet can already be recorded.
    if (!o.settingsJournal.empty()) {
        std::string error;
        std::shared_ptr<emulator::SettingsJournal> journal =
            emulator::SettingsJournal::open(o.settingsJournal, error);
        if (!journal) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        for (emulator::EmulatedUnit *u : units.units())
            u->link().setSettingsJournal(journal, u->number());
    }
    return true;
}

// Port 0 asks for an ephemeral port, so the number printed and written to the file is read back
// from the server after it has started.
bool startMaintenance(const Options &o, emulator::Server &server, emulator::MaintenanceUnit &unit)
{
    if (!server.start("127.0.0.1", static_cast<uint16_t>(o.maintenancePort), unit.handlerFactory())) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%lu\n", o.maintenancePort);
        return false;
    }
    std::printf("maintenance protocol on 127.0.0.1:%u\n", server.port());
    // Written only once the server listens, so a program that waits for the file can connect as
    // soon as it appears.
    if (!o.portFile.empty())
        writeFileAtomically(o.portFile, std::to_string(server.port()) + "\n");
    // Output to a pipe or file is normally block-buffered; without the flush a parent process
    // might wait long for this line.
    std::fflush(stdout);
    return true;
}

// Ports are read after the start, when ephemeral ones are known. The port file is written once,
// after every unit listens, with lines such as "1 60030"; the extension unit appears there as 0.
bool startUnits(const Options &o, emulator::UnitSet &units)
{
    std::string error;
    if (!units.start(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    std::string portLines;
    for (emulator::EmulatedUnit *u : units.units()) {
        if (u->number() == 0)
            std::printf("unit link (extension unit) on 127.0.0.1:%u\n", u->port());
        else
            std::printf("unit link (unit %d) on 127.0.0.1:%u\n", u->number(), u->port());
        portLines += std::to_string(u->number()) + " " + std::to_string(u->port()) + "\n";
    }
    if (!o.unitPortFile.empty())
        writeFileAtomically(o.unitPortFile, portLines);
    std::fflush(stdout);
    return true;
}

// Prints the requests that arrived since the last call. A unit's log keeps
// only its last frames; requests that left it unprinted are counted instead.
class RequestPrinter
{
  public:
    // `printedLink_` takes its size from `units_`, not from the moved-from parameter, and so
    // relies on `units_` being declared before it. The maintenance unit and the units are only
    // referred to and must outlive the printer.
    RequestPrinter(const emulator::MaintenanceUnit &maintenance, std::vector<emulator::EmulatedUnit *> units)
        : maintenance_(maintenance), units_(std::move(units)), printedLink_(units_.size(), 0)
    {
    }

    // Prints the maintenance requests first and then unit by unit, so the output does not show the
    // order of arrival across them.
    void printNew()
    {
        const auto log = maintenance_.requests();
        // A plain index is enough as a mark only while the log keeps its earlier entries; the unit
        // logs drop old ones and are therefore followed by sequence number.
        for (; printed_ < log.size(); ++printed_) {
            const auto &h = log[printed_].header;
            std::printf("request: command %u selector %u a 0x%08X b 0x%08X length %u\n", h.command,
                        h.selector, h.a, h.b, h.length);
        }
        for (std::size_t k = 0; k < units_.size(); ++k) {
            const int number = units_[k]->number();
            // The log is returned by value, so the printing below works on a copy while the unit
            // goes on serving.
            for (const emulator::LinkRequest &r : units_[k]->link().requests()) {
                if (r.sequence <= printedLink_[k])
                    continue;
                // Sequence numbers rise by one, so a jump means that requests left the log
                // unprinted. With 10 printed last and 15 the oldest kept, 15 - 10 - 1 = 4 are
                // reported, numbers 11 to 14.
                if (r.sequence > printedLink_[k] + 1)
                    std::printf("unit link requests: unit %d, %llu not shown\n", number,
                                static_cast<unsigned long long>(r.sequence - printedLink_[k] - 1));
                std::printf("unit link request: unit %d command 0x%04X length %zu\n", number, r.command,
                            r.frame.size());
                // Moving the mark on with each entry makes a gap be reported once, before the
                // first entry after it.
                printedLink_[k] = r.sequence;
            }
        }
        std::fflush(stdout);
    }

  private:
    const emulator::MaintenanceUnit &maintenance_;
    std::vector<emulator::EmulatedUnit *> units_;
    std::size_t printed_ = 0;
    std::vector<uint64_t> printedLink_; // the last sequence number printed per unit
};

// Serves until a signal, or for `seconds` when given, printing the requests.
void serve(long seconds, RequestPrinter &printer)
{
    // The steady clock keeps the run time right when the system time is changed.
    const auto start = std::chrono::steady_clock::now();
    // Each turn sleeps, prints and only then tests the time, so requests that came in during the
    // last sleep are still printed. The end may come about one turn later than `seconds`.
    while (!g_stop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        printer.printNew();
        if (seconds > 0 && std::chrono::steady_clock::now() - start > std::chrono::seconds(seconds))
            break;
    }
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    // Any code from 0 up ends the program, which includes the 0 of --help; -1 lets it go on.
    if (const int code = parseArguments(argc, argv, options); code >= 0)
        return code;
    if (!portsInRange(options))
        return 2;
    // Declared before the unit set and so destroyed after it: the unit that follows it clears its
    // reset handler when it goes, and needs it to be there still.
    emulator::MaintenanceUnit maintenanceUnit;
    // Injected before the server listens, so that the very first request can already meet a fault.
    for (const emulator::Fault &f : options.faults)
        maintenanceUnit.injectFault(f);
    // May stay empty: without a unit option only the maintenance protocol is served, and no unit
    // follows its resets.
    emulator::UnitSet units;
    if (!buildUnits(options, units))
        return 2;
    // The maintenance side is the own unit's: reset there, it comes back
    // under the unit id its flash holds.
    if (emulator::EmulatedUnit *own = units.find(1))
        own->shareMaintenance(maintenanceUnit);

    // Installed before anything listens; a signal during start-up stays in the flag and ends the
    // serving loop at its first test.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    emulator::Server maintenance;
    // The units are not started when the maintenance port cannot be taken.
    if (!startMaintenance(options, maintenance, maintenanceUnit) || !startUnits(options, units))
        return 1;
    // Created after the composition is complete, because the list of units it gets is fixed from
    // here on.
    RequestPrinter printer(maintenanceUnit, units.units());
    serve(options.seconds, printer);
    units.stop();
    maintenance.stop();
    return 0;
}
