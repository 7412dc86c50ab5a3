// UnitEmulator: stands in for a unit controller on 127.0.0.1.
//   UnitEmulator [--maintenance-port N] [--fault COMMAND:KIND]... [--seconds S] [--port-file PATH]
// KIND is one of status, silence, close, echo, extra, truncate; COMMAND is 0 (any) or 1-6.
// Every request received is printed on the standard output. With port 0 an
// ephemeral port is taken; --port-file writes the port taken into a file.
// Unit link: [--unit-link PORT]... [--local-plan] [--unit-link-config FILE] [--little-endian]
// (--local-plan listens on 127.0.0.1:60030 for the own unit and 60070 for the extension unit).
#include "emulator/maintenance.h"
#include "emulator/server.h"
#include "emulator/unitlink.h"

#include <memory>
#include <vector>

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

std::atomic<bool> g_stop{false};

void onSignal(int)
{
    g_stop.store(true);
}

bool parseFault(const std::string &text, emulator::Fault &fault)
{
    auto colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    int command = std::atoi(text.substr(0, colon).c_str());
    if (command < 0 || command > 6)
        return false;
    fault.command = static_cast<uint8_t>(command);
    const std::string kind = text.substr(colon + 1);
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

} // namespace

int main(int argc, char **argv)
{
    unsigned long maintenancePort = 63804;
    long seconds = 0;
    std::string portFile;
    emulator::MaintenanceUnit unit;
    std::vector<unsigned long> linkPorts;
    std::string linkConfig;
    bool linkLittle = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--unit-link" && hasValue) {
            linkPorts.push_back(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--local-plan") {
            linkPorts.push_back(60030);
            linkPorts.push_back(60070);
        } else if (arg == "--unit-link-config" && hasValue) {
            linkConfig = argv[++i];
        } else if (arg == "--little-endian") {
            linkLittle = true;
        } else if (arg == "--maintenance-port" && hasValue) {
            maintenancePort = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--seconds" && hasValue) {
            seconds = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--port-file" && hasValue) {
            portFile = argv[++i];
        } else if (arg == "--fault" && hasValue) {
            emulator::Fault f;
            if (!parseFault(argv[++i], f)) {
                std::fprintf(stderr, "bad fault: %s\n", argv[i]);
                return 2;
            }
            unit.injectFault(f);
        } else {
            std::fprintf(
                stderr,
                "usage: %s [--maintenance-port N] [--fault CMD:KIND]... [--seconds S] [--port-file PATH]\n",
                argv[0]);
            return 2;
        }
    }
    if (maintenancePort > 65535) {
        std::fprintf(stderr, "bad port\n");
        return 2;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    emulator::Server maintenance;
    if (!maintenance.start("127.0.0.1", static_cast<uint16_t>(maintenancePort), unit.handlerFactory())) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%lu\n", maintenancePort);
        return 1;
    }
    std::printf("maintenance protocol on 127.0.0.1:%u\n", maintenance.port());
    if (!portFile.empty()) {
        std::string tmp = portFile + ".part";
        if (std::FILE *f = std::fopen(tmp.c_str(), "w")) {
            std::fprintf(f, "%u\n", maintenance.port());
            std::fclose(f);
            std::rename(tmp.c_str(), portFile.c_str());
        }
    }
    std::fflush(stdout);

    emulator::UnitLinkUnit link(!linkLittle);
    if (!linkConfig.empty()) {
        std::string error;
        if (!link.loadConfig(linkConfig, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    }
    if (link.modules().empty())
        emulator::addDefaultModules(link);
    std::vector<std::unique_ptr<emulator::Server>> linkServers;
    for (unsigned long p : linkPorts) {
        auto server = std::make_unique<emulator::Server>();
        if (p > 65535 || !server->start("127.0.0.1", static_cast<uint16_t>(p), link.handlerFactory())) {
            std::fprintf(stderr, "cannot listen on 127.0.0.1:%lu\n", p);
            return 1;
        }
        std::printf("unit link on 127.0.0.1:%u\n", server->port());
        linkServers.push_back(std::move(server));
    }
    std::fflush(stdout);
    std::size_t linkPrinted = 0;

    std::size_t printed = 0;
    auto start = std::chrono::steady_clock::now();
    while (!g_stop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto log = unit.requests();
        for (; printed < log.size(); ++printed) {
            const auto &h = log[printed].header;
            std::printf("request: command %u selector %u a 0x%08X b 0x%08X length %u\n", h.command,
                        h.selector, h.a, h.b, h.length);
        }
        auto linkLog = link.requests();
        for (; linkPrinted < linkLog.size(); ++linkPrinted)
            std::printf("unit link request: command 0x%04X length %zu\n", linkLog[linkPrinted].command,
                        linkLog[linkPrinted].frame.size());
        std::fflush(stdout);
        if (seconds > 0 && std::chrono::steady_clock::now() - start > std::chrono::seconds(seconds))
            break;
    }
    for (auto &server : linkServers)
        server->stop();
    maintenance.stop();
    return 0;
}
