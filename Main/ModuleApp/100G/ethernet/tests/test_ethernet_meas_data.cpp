// The Ethernet measurement data end to end: the manager binds a
// framework-built plug-in to an emulated module that serves the Ethernet
// blocks from a scenario, and the provider reads them through the module
// link (TCommControl over the manager's AmIfReadMeasureData) in either
// byte order of the module data: both counter sides, the derived counters,
// monitors and statuses, what UpdateStatus makes of them, and the GARP and
// ping records.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "PluginOverEmulator.h"

#include "emulator/ethernet_module.h"
#include "engine/MeasData100G.h"
#include "framework/CommControl.h"
#include "framework/CommonParams.h"
#include "framework/MeasControl.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ethernet;
using framework::cdAccumulated;
using framework::cdCurrent;

namespace
{

// Tx 1,000,000 frames of 1,230 bytes in the module's period and 4 errored
// on reception, BIP errors on lanes 0 and 3, a test-frame flow with its
// latencies, the link up with a high-BER history, GARP and ping results.
emulator::EthernetScenario Scenario()
{
    emulator::EthernetScenario s;
    s.elapsedSeconds = 1;
    for (auto *side : {&s.current, &s.accumulated}) {
        const uint64_t n = side == &s.current ? 1 : 10;
        (*side)[{6, 0}] = {1230000000 * n, 1};    // Tx good bytes
        (*side)[{8, 0}] = {1000000 * n, 1};       // Tx good frames
        (*side)[{30, 0}] = {999996 * n, 1};       // Rx good frames
        (*side)[{36, 0}] = {4 * n, 1};            // Rx FCS errors
        (*side)[{74, 0}] = {100000000000 * n, 1}; // BIP denominator
        (*side)[{2, 0}] = {10 * n, 1};            // BIP lane 0
        (*side)[{2, 3}] = {40 * n, 1};            // BIP lane 3
        (*side)[{89, 5}] = {5000 * n, 1};         // Rx test bytes flow 5
        (*side)[{80, 7}] = {123 * n, 1};          // Tx frame size bucket 7
        (*side)[{71, 0}] = {2 * n, 1};            // Rx PINGv6 reply
        (*side)[{37, 0}] = {1 * n, 1};            // PRBS errors: not counted without Frame BERT
        (*side)[{29, 0}] = {77, 1};               // the module's own Tx-Rx, replaced
    }
    s.current[{91, 5}] = {62003004005ull, 1};                   // current latency flow 5
    s.accumulated[{92, 5}] = {62003004005ull, 1};               // its maximum
    s.accumulated[{93, 5}] = {static_cast<uint64_t>(-2500), 1}; // its minimum, negative
    s.monitors[{1, 2}] = {37, 1};                               // relative skew lane 2: 3.7 ns
    s.monitors[{8, 0}] = {10312500000ull, 1};                   // Tx frequency
    s.status[0] = {0xFFFFF, 0xFFFFF, 0xFFFFF, 0x1FF};           // all measured
    s.status[1] = {0x00004, 0, 0, 0x101};                       // SH lock lane 2 lost; link, ping
    s.status[2] = {0, 0, 0, 0x002};                             // high BER history
    s.status[3] = {0, 0, 0, 0x002};
    s.garpCount = 321;
    s.pingValid = 1;
    s.pingStatus = 4; // done
    s.pingTotals = {1, 1, 8, 7, 100, 900, 400, 1};
    s.pingHistoryMask = 0x3;
    s.pingHistory[0] = {{192, 168, 1, 2}, 64, 128, 250};
    s.pingHistory[1] = {{192, 168, 1, 2}, 64, 0, 0xFFFFFFFF};
    return s;
}

class EthernetMeasData : public ::testing::WithParamInterface<bool>, public fakes::PluginOverEmulator
{
  protected:
    EthernetMeasData() : PluginOverEmulator(GetParam()) {}

    void SetUp() override
    {
        big = GetParam();
        emulator::ModuleApplication app;
        app.bigEndian = big;
        framework::TParamMgr params(true);
        framework::CreateCommonParameters(params, 0);
        framework::CreateMdioParameters(params);
        for (int i = 0; i < params.Count(); ++i)
            app.itemWidths[params[i]->ID()] = static_cast<uint16_t>(params[i]->BinarySize());
        module = std::make_shared<emulator::EthernetModule>(Scenario());
        app.source = module;
        ASSERT_NO_FATAL_FAILURE(StartPlugin("TestFrameworkApp.dll", app));
        int32_t count = 0;
        HQVCHANNEL *list = AmIfGetChannelList(&count);
        ASSERT_GT(count, 0);
        channel = list[0];
        savedSwap = framework::NeedSwap();
        framework::SetNeedSwap(big);
    }

    void TearDown() override
    {
        framework::SetNeedSwap(savedSwap);
        PluginOverEmulator::TearDown();
    }

    bool big = true;
    bool savedSwap = true;
    std::shared_ptr<emulator::EthernetModule> module;
    HQVCHANNEL channel = nullptr;
};

TEST_P(EthernetMeasData, ProviderReadsTheModulesScenario)
{
    framework::TCommControl comm(channel);
    auto data = std::make_unique<TMeasData100G>(0);
    data->ReadData(comm, {});
    const auto counter = [&](framework::TCounterDataType side, TCounterIndex index, int place = 0) {
        return data->GetCounterValue(side, index, place, 0, true);
    };

    struct Row {
        const char *what;
        framework::TCounterDataType side;
        TCounterIndex index;
        int place;
        std::int64_t value;
    };
    const Row rows[] = {
        {"Tx good frames", cdCurrent, ciTxGoodFrames, 0, 1000000},
        {"Tx good frames, accumulated", cdAccumulated, ciTxGoodFrames, 0, 10000000},
        {"Rx errored frames", cdAccumulated, ciRxErrorFrames, 0, 40},
        {"Tx-Rx", cdCurrent, ciTotalFrameLoss, 0, 4},
        {"Tx-Rx, accumulated", cdAccumulated, ciTotalFrameLoss, 0, 40},
        {"BIP lane 3", cdCurrent, ciBipErr, 3, 40},
        {"Rx test bytes flow 5", cdAccumulated, ciRxTestBytes, 5, 50000},
        {"Rx test rate flow 5", cdCurrent, ciRxTestBps, 5, 40000},
        {"frame size bucket 7", cdAccumulated, ciTxFrameDist, 7, 1230},
        {"Rx PINGv6 reply", cdAccumulated, ciRxV6PingReply, 0, 20},
        {"current latency flow 5", cdCurrent, ciLatencyCur, 5, 62003004005},
        {"current latency on the other side", cdAccumulated, ciLatencyCur, 5, 62003004005},
        {"maximum latency flow 5", cdCurrent, ciLatencyMax, 5, 62003004005},
        {"minimum latency flow 5", cdAccumulated, ciLatencyMin, 5, -2500},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const framework::TCounterValue v = counter(r.side, r.index, r.place);
        ASSERT_TRUE(framework::IsValidCounter(v));
        EXPECT_EQ(v.IntValue, r.value);
    }
    EXPECT_FALSE(counter(cdCurrent, ciPrbsBitCount).Flags.Contains(framework::cvValid));
    EXPECT_FALSE(counter(cdCurrent, ciRxGoodBytes).Flags.Contains(framework::cvValid)); // not in the scenario
    // 1,230,000,000 bytes and 1,000,000 frames at 100 Gbit/s: (1.23e9 + 2e7) / 1.25e10.
    EXPECT_NEAR(static_cast<double>(counter(cdCurrent, ciTxRatePerc).FloatValue), 10.0, 1e-9);
    EXPECT_NEAR(static_cast<double>(counter(cdCurrent, ciBipErrRate, 3).FloatValue), 4e-10, 1e-22);
    EXPECT_FALSE(counter(cdCurrent, ciBipErrRate, 1).Flags.Contains(framework::cvValid));
    const framework::TMeasItemValue lanes =
        data->QueryItemData(framework::mdCounter, ciBipErr, cdAccumulated, -1, 0, false);
    EXPECT_EQ(lanes.Counter.IntValue, 500);

    EXPECT_EQ(data->GetMonitorValue(miRelSkew, 2, 0, true).IntValue, 37);
    EXPECT_EQ(data->GetMonitorValue(miTxFrequency, 0, 0, true).IntValue, 10312500000);
    EXPECT_EQ(data->GetStatusValue(siShLock, 2, 0, true).Value, framework::svActive);
    EXPECT_EQ(data->GetStatusValue(siShLock, 1, 0, true).Value, framework::svInactive);
    EXPECT_EQ(data->GetStatusValue(siLinkStatus, 0, 0, true).Value, framework::svActive);
    EXPECT_EQ(data->GetStatusValue(siHiBer, 0, 0, true).Value, framework::svHistory);
    EXPECT_EQ(data->GetStatusValue(siPing, 0, 0, true).Value, framework::svActive);

    framework::TMeasControl ctrl([](std::uint32_t, std::uint32_t &) { return true; });
    data->UpdateStatus(ctrl);
    EXPECT_TRUE(ctrl.IsStarted(framework::mfCounter));
    EXPECT_EQ(ctrl.GetElapsedTime(framework::mfCounter), 1u);
    EXPECT_EQ(ctrl.EventState(framework::mfCounter), 1);
    EXPECT_TRUE(ctrl.IsStarted(framework::mfPing));
    EXPECT_FALSE(ctrl.IsStarted(framework::mfCapture));
    const framework::TMeasStatusBits bits = ctrl.StatusBits();
    EXPECT_FALSE(bits.Contains(framework::msLink));
    EXPECT_TRUE(bits.Contains(framework::msTransmit));
    EXPECT_TRUE(bits.Contains(framework::msReceive));
    EXPECT_TRUE(bits.Contains(framework::msErrAlarmHistory)); // the FCS and BIP errors

    ASSERT_TRUE(data->ReadGarpData(comm));
    EXPECT_TRUE(framework::IsValidCounter(data->GarpData.SentCount));
    EXPECT_EQ(data->GarpData.SentCount.IntValue, 321);
    ASSERT_TRUE(data->ReadPingData(comm));
    EXPECT_TRUE(data->PingData.Total.Valid);
    EXPECT_EQ(data->PingData.Total.Status, spsDone);
    EXPECT_EQ(data->PingData.Total.Value[6], 400);
    EXPECT_TRUE(data->PingData.Hist[0].Valid);
    EXPECT_EQ(data->PingData.Hist[0].Address[3], 2);
    EXPECT_EQ(data->PingData.Hist[0].Time, 250);
    EXPECT_EQ(data->PingData.Hist[1].Time, kPingTimeout);
    EXPECT_FALSE(data->PingData.Hist[2].Valid);

    // The module has nothing new: the previous values, not updated.
    emulator::EthernetScenario idle = module->scenario();
    idle.currentUpdate = 0;
    idle.accumulatedUpdate = 0;
    idle.elapsedSeconds = 9;
    module->setScenario(idle);
    data->ReadData(comm, {});
    EXPECT_EQ(counter(cdCurrent, ciTxGoodFrames).IntValue, 1000000);
    EXPECT_FALSE(data->Period(data->DataIndex()).Updated);
    data->UpdateStatus(ctrl);
    EXPECT_FALSE(ctrl.IsStarted(framework::mfCounter));
    EXPECT_FALSE(ctrl.StatusBits().Contains(framework::msTransmit));
}

INSTANTIATE_TEST_SUITE_P(ModuleOrder, EthernetMeasData, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "BigEndian" : "LittleEndian";
                         });

} // namespace
