// Communication for tests that run the manager over emulated units on
// 127.0.0.1: the units' link ports of the program folder's local plan (its
// first port for the first unit, the next for the second, ...) are moved to
// the emulators' own ports, the PC's addresses are loopback only, and
// nothing waits in real time.
#pragma once

#include "emulator/ethernet_module.h"
#include "emulator/noframe_module.h"
#include "emulator/otn_module.h"
#include "emulator/server.h"
#include "emulator/unitlink.h"
#include "emulator/unitset.h"
#include "manager/CQvCmCommunicationMng.h"
#include "session/CmAddressPlan.h"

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
    // The plan is read at each connection: a case may move it after the
    // manager is made.
    env.moveEndpoint = [units, programDir](CmEndpoint &endpoint) {
        const uint16_t first = CmLocalPlanFirstPort(programDir);
        const std::size_t index = endpoint.port >= first ? std::size_t(endpoint.port - first) : units.size();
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
// and the extension unit. With `everyModule` the OTN modules of slots 3 and
// 4 and the no-frame modules of slots 5 and 6 speak as theirs too, as all
// of ./run.sh's default chassis does.
inline void ServeEthernetUnits(const std::string &programDir, emulator::UnitLinkUnit &unit1,
                               emulator::UnitLinkUnit &unit2, emulator::Server &server1,
                               emulator::Server &server2, bool everyModule = false)
{
    emulator::AddDefaultComposition(unit1, 1);
    emulator::AddEthernetModule(unit1, 1, true, emulator::kEthernet100GMode);
    emulator::AddEthernetModule(unit1, 2, true, emulator::kEthernet40GMode);
    if (everyModule) {
        for (const uint32_t slot : emulator::kOtnDefaultSlots)
            emulator::AddOtnModule(unit1, slot, true);
        emulator::AddNoframeModule(unit1, 5, true, emulator::kNoframeOtu4Mode);
        emulator::AddNoframeModule(unit1, 6, true, emulator::kNoframe40GMode);
    }
    emulator::AddDefaultComposition(unit2, 0);
    ASSERT_TRUE(server1.start("127.0.0.1", 0, unit1.handlerFactory()));
    ASSERT_TRUE(server2.start("127.0.0.1", 0, unit2.handlerFactory()));
    CmManagerEnvironment env = LoopbackCommunication(programDir, {&server1, &server2});
    CQvCmCommunicationMng::ReplaceInstance(std::make_unique<CQvCmCommunicationMng>(env));
}

} // namespace fakes
