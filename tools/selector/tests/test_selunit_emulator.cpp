// The unit selection file as the selector writes it, read by the landed
// communication in its filter mode 1 over emulated units: exactly the
// marked units are connected.
#include "TextFile.h"

#include "composition/CmCompositionDump.h"
#include "composition_fakes.h"
#include "emulator/server.h"
#include "emulator/unitlink.h"
#include "transport/CQvCmICMP.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

TEST(SelUnitOnTheEmulator, FilterModeOneConnectsTheMarkedUnits)
{
    CQvCmICMP::SetPinger(std::make_shared<LoopbackPinger>());
    CQvCmLinkContext context;
    context.receiveTimeoutMs = 2000;
    emulator::UnitLinkUnit units[3];
    units[0].addModule(Module(70, 0, 0, "Frame"));
    units[0].addModule(Module(71, 0, 0, "Board"));
    units[0].addModule(Module(1, 0, 1, "UnitOne"));
    units[1].addModule(Module(2, 0, 1, "UnitTwo"));
    units[2].addModule(Module(3, 0, 1, "UnitThree"));
    emulator::Server servers[3];
    std::map<uint16_t, uint16_t> routes; // the local plan's unit ports to the emulators
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(servers[i].start("127.0.0.1", 0, units[i].handlerFactory()));
        routes[static_cast<uint16_t>(60030 + i)] = servers[i].port();
    }

    // Own unit 1; applications for units 1 and 3, none for unit 2.
    TempProgramDir dir;
    ASSERT_TRUE(
        WriteSelUnitFile(1,
                         "100GbE_Fr NONE OTU4_Fr NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE "
                         "NONE NONE",
                         dir.Path()));

    {
        CQvCmComposition composition(EmulatedEnvironment(context, dir, routes));
        composition.Reset();
        ASSERT_EQ(composition.Build(), 0);
        const std::string dump = CompositionDumpText(composition.CompositeInfo());
        EXPECT_NE(dump.find("szModuleName          : UnitOne\n"), std::string::npos) << dump;
        EXPECT_NE(dump.find("szModuleName          : UnitThree\n"), std::string::npos) << dump;
        EXPECT_EQ(dump.find("UnitTwo"), std::string::npos) << dump;
        EXPECT_TRUE(units[1].requests().empty()) << "the unmarked unit is never asked";
        EXPECT_FALSE(units[2].requests().empty());
        EXPECT_EQ(composition.DisconnectAll(), 0);
    }
    for (emulator::Server &server : servers)
        server.stop();
    CQvCmICMP::SetPinger(nullptr);
}
