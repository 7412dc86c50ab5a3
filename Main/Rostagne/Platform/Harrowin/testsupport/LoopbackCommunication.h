// Communication for tests that run the manager over emulated units on
// 127.0.0.1: the units' standard link ports (60030 for the first unit,
// 60031 for the second, ...) are moved to the emulators' own ports, the
// PC's addresses are loopback only, and nothing waits in real time.
#pragma once

#include "emulator/server.h"
#include "manager/CQvCmCommunicationMng.h"

#include <string>
#include <vector>

namespace fakes
{

inline CmManagerEnvironment LoopbackCommunication(const std::string &programDir,
                                                  std::vector<const emulator::Server *> units)
{
    CmManagerEnvironment env;
    env.programDir = programDir;
    env.hostAddresses = [] { return std::vector<std::string>{"127.0.0.1"}; };
    env.moveEndpoint = [units](CmEndpoint &endpoint) {
        const std::size_t index = endpoint.port >= 60030 ? std::size_t(endpoint.port - 60030) : units.size();
        if (index < units.size())
            endpoint.port = units[index]->port();
    };
    env.keyDriverRunning = [] { return false; };
    env.sleep = [](unsigned) {};
    env.tickMs = 10;
    env.useUsbEncoder = false;
    return env;
}

} // namespace fakes
