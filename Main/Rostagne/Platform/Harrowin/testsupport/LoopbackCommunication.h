// Communication for tests that run the manager over emulated units on
// 127.0.0.1: the units' standard link ports (60030 for the first unit,
// 60031 for the second, ...) are moved to the emulators' own ports, the
// PC's addresses are loopback only, and nothing waits in real time.
#pragma once

#include "emulator/ethernet_module.h"
#include "emulator/server.h"
#include "emulator/unitlink.h"
#include "emulator/unitset.h"
#include "manager/CQvCmCommunicationMng.h"

#include <gtest/gtest.h>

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

// The two units of the start-up tests, served on free ports of 127.0.0.1
// with the communication manager over them: the first with the default
// modules (its slot module's first FPGA version changed when
// `firstFpgaDiffers`), the second with one module of two channels.
inline void ServeTwoUnits(const std::string &programDir, emulator::UnitLinkUnit &unit1,
                          emulator::UnitLinkUnit &unit2, emulator::Server &server1, emulator::Server &server2,
                          bool firstFpgaDiffers)
{
    emulator::addDefaultModules(unit1);
    if (firstFpgaDiffers)
        unit1.updateModule(70, 0, [](QVMODULEINFO &frame) { frame.aPLDInfo[0].aFPGAVersion[0] = 1; });
    unit2.addModule(emulator::UnitLinkUnit::slotRecord(1, 2, "MU100G", "EMU0000201"));
    unit2.addModule(emulator::UnitLinkUnit::channelRecord(1, 1, "MU100G", "EMU0000201"));
    unit2.addModule(emulator::UnitLinkUnit::channelRecord(1, 2, "MU100G", "EMU0000201"));
    ASSERT_TRUE(server1.start("127.0.0.1", 0, unit1.handlerFactory()));
    ASSERT_TRUE(server2.start("127.0.0.1", 0, unit2.handlerFactory()));
    CmManagerEnvironment env = LoopbackCommunication(programDir, {&server1, &server2});
    CQvCmCommunicationMng::ReplaceInstance(std::make_unique<CQvCmCommunicationMng>(env));
}

// The units of the emulator's local plan with its Ethernet modules, as
// ./run.sh starts it, on free ports of 127.0.0.1 with the communication
// manager over them: the own unit with the 100GbE module of two channels in
// slot 1 and the 40GbE module in slot 2, both speaking as Ethernet modules,
// and the extension unit.
inline void ServeEthernetUnits(const std::string &programDir, emulator::UnitLinkUnit &unit1,
                               emulator::UnitLinkUnit &unit2, emulator::Server &server1,
                               emulator::Server &server2)
{
    emulator::AddDefaultComposition(unit1, 1);
    emulator::AddEthernetModule(unit1, 1, true, emulator::kEthernet100GMode);
    emulator::AddEthernetModule(unit1, 2, true, emulator::kEthernet40GMode);
    emulator::AddDefaultComposition(unit2, 0);
    ASSERT_TRUE(server1.start("127.0.0.1", 0, unit1.handlerFactory()));
    ASSERT_TRUE(server2.start("127.0.0.1", 0, unit2.handlerFactory()));
    CmManagerEnvironment env = LoopbackCommunication(programDir, {&server1, &server2});
    CQvCmCommunicationMng::ReplaceInstance(std::make_unique<CQvCmCommunicationMng>(env));
}

} // namespace fakes
