// A scripted resolve end to end: the manager binds a framework-built
// plug-in to an emulated Ethernet module whose streams resolve by script;
// the resolve function is started and stopped with the module operations
// through the manager, the update tick reads the statuses (the resolve
// function running) and the resolve manager reads block 0x3301 through the
// module link.
#include "PluginOverEmulator.h"

#include "app/EthernetParams.h"
#include "emulator/ethernet_module.h"
#include "engine/ArpData.h"
#include "engine/MeasData100G.h"
#include "framework/CommControl.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ethernet;

namespace
{

// Stream 0 resolves after two reads and pings 3 times with 3 replies,
// stream 1 resolves and gets no reply, stream 2 times out, stream 3 is
// still resolving when the function stops.
emulator::EthernetScenario Scenario()
{
    emulator::EthernetScenario s;
    s.status[0] = {0xFFFFF, 0xFFFFF, 0xFFFFF, 0x1FF};
    s.status[1] = {0, 0, 0, 0x001};
    s.arp[0] = {true, 2, true, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, 1, 3, 3};
    s.arp[1] = {true, 2, true, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x01}, 1, 3, 0};
    s.arp[2] = {true, 1, false};
    s.arp[3] = {true, 100, true};
    return s;
}

class EthernetArp : public fakes::PluginOverEmulator
{
  protected:
    void SetUp() override
    {
        emulator::ModuleApplication app;
        app.source = std::make_shared<emulator::EthernetModule>(Scenario());
        ASSERT_NO_FATAL_FAILURE(StartPlugin("TestFrameworkApp.dll", app));
        int32_t count = 0;
        HQVCHANNEL *list = AmIfGetChannelList(&count);
        ASSERT_GT(count, 0);
        channel = list[0];
    }

    HQVCHANNEL channel = nullptr;
};

TEST_F(EthernetArp, ScriptedResolveAndPingRun)
{
    framework::TCommControl comm(channel);
    TMeasData100G meas(0);
    framework::TParamMgr params(true);
    params.Add(std::make_unique<framework::TIntParameter>(ID_RESOLVE_TYPE, "Resolve Type", 0, 0, 2,
                                                          framework::fpDecimal, 4, framework::TParamFlags{}));
    params.Add(std::make_unique<framework::TBitParameter>(ID_RESOLVE_ON_OFF, "MAC Resolve On/Off", 16, 0,
                                                          false, framework::TParamFlags{}));
    params.SetIntValue(ID_RESOLVE_TYPE, 1); // resolve and ping
    params.SetIntValue(ID_RESOLVE_ON_OFF, 0x000F);

    TArpManager mng(nullptr);
    TArpData &data = mng.Data();
    data.ImportArpResolveCondition(params);
    for (int n = 0; n < 4; ++n)
        data.Stream[static_cast<std::size_t>(n)].Enabled = true;
    int reads = 0;
    mng.OnDataNeeded = [&](TArpManager &m) {
        ++reads;
        m.GetData(comm);
    };
    // One update tick: the statuses, then the resolve manager.
    const auto tick = [&] {
        meas.ReadData(comm, {});
        const framework::TStatusValue st = meas.GetStatusValue(siResolve, 0, 0, true);
        mng.NotifyStatus(st.Value == framework::svActive);
        std::vector<std::string> texts;
        for (int n = 0; n < 4; ++n)
            texts.push_back(data.Result[static_cast<std::size_t>(n)].Status + " " +
                            data.Result[static_cast<std::size_t>(n)].PingResult);
        return texts;
    };
    using Texts = std::vector<std::string>;

    ASSERT_TRUE(mng.OnStart());
    std::uint32_t state = 0;
    ASSERT_TRUE(comm.DoOperation(31, state));
    EXPECT_EQ(state, 1u);
    EXPECT_EQ(tick(), (Texts{"Resolving... -", "Resolving... -", "Resolving... -", "Resolving... -"}));
    EXPECT_EQ(mng.State, psStart);
    EXPECT_EQ(tick(), (Texts{"Resolving... -", "Resolving... -", "Resolve Failure -", "Resolving... -"}));
    EXPECT_EQ(tick(), (Texts{"Pinging... 0/3", "Pinging... 0/3", "Resolve Failure -", "Resolving... -"}));
    EXPECT_EQ(tick(), (Texts{"Done 3/3", "Ping Failure 0/3", "Resolve Failure -", "Resolving... -"}));
    EXPECT_EQ(data.Result[0].Mac, "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(data.GetRemoteResult(true), "0,0,2,1,1,1,1,1,1,1,1,1,1,1,1,1");
    EXPECT_EQ(data.GetRemoteResult(false), "0,2,1,1,1,1,1,1,1,1,1,1,1,1,1,1");

    // The operator stops: the stream still resolving shows the abort.
    data.Abort = true;
    ASSERT_TRUE(mng.OnStop());
    ASSERT_TRUE(comm.DoOperation(32, state));
    EXPECT_EQ(state, 0u);
    EXPECT_EQ(tick(), (Texts{"Done 3/3", "Ping Failure 0/3", "Resolve Failure -", "Aborted  -"}));
    EXPECT_EQ(mng.State, psLastRead);
    tick();
    EXPECT_EQ(mng.State, psStop);
    EXPECT_EQ(reads, 5);
    EXPECT_EQ(data.GetRemoteStatus(false), "2");
}

} // namespace
