// The OTN measurement data end to end: the manager binds a framework-built
// plug-in to an emulated module that serves the OTN records from a scenario,
// and the provider of an OTN build reads them through the module link
// (TCommControl over the manager's AmIfReadMeasureData) in either byte order
// of the module data: counters, derived values, statuses, monitor texts and
// accumulation over the growing scenario.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "PluginOverEmulator.h"
#include "RunningBuild.h"

#include "emulator/otn_module.h"
#include "framework/CommControl.h"
#include "framework/CommonParams.h"
#include "framework/MeasControl.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"
#include "otn/engine/MeasDataOTN.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

using namespace otn;
using framework::cdAccumulated;
using framework::cdCurrent;

namespace
{

// One second of OOF frames on the OTU, SM-BIP8 errors in their bits, a
// LO FAS count and Ethernet frames where the build has them, the SH lock
// lost and a high-BER history, an overhead monitor with its PSI.
emulator::OtnScenario Scenario()
{
    emulator::OtnScenario s;
    s.growing = true;
    s.current[{ciOtuOofFrame, 0}] = {856388, 1};
    s.current[{ciSmBIP8Count, 0}] = {25, 1};
    s.current[{ciSmBIP8Denom, 0}] = {1000000, 1};
    s.current[{ciMldFasCount, 3}] = {4, 1};
    s.current[{ciOdulFasCount, 0}] = {6, 1};
    s.current[{ciRxGoodFrames, 0}] = {1000, 1};
    s.current[{ciTxGoodFrames, 0}] = {1000, 1};
    s.monitors[{miRelSkew, 1}] = {125, 1};
    s.status[2] = 0x7FFF;                // single statuses valid
    s.status[3] = 1u << 13;              // SH lock lost
    s.status[8] = s.status[9] = 1u << 3; // high-BER history
    s.overhead[0].flags = 5;             // OH and PSI valid
    s.overhead[0].psi = 0x07;
    s.overhead[0].overhead[16 + 14] = 0xAB; // row 2, column 15
    return s;
}

using Param = std::tuple<int, bool>; // startup mode, big-endian module

class OtnMeasData : public ::testing::WithParamInterface<Param>, public fakes::PluginOverEmulator
{
  protected:
    OtnMeasData() : PluginOverEmulator(std::get<1>(GetParam())) {}

    void SetUp() override
    {
        mode = std::get<0>(GetParam());
        big = std::get<1>(GetParam());
        emulator::ModuleApplication app;
        app.bigEndian = big;
        framework::TParamMgr params(true);
        framework::CreateCommonParameters(params, 0);
        for (int i = 0; i < params.Count(); ++i)
            app.itemWidths[params[i]->ID()] = static_cast<uint16_t>(params[i]->BinarySize());
        module = std::make_shared<emulator::OtnModule>(Scenario());
        app.source = module;
        ASSERT_NO_FATAL_FAILURE(StartPlugin("TestFrameworkApp.dll", app));
        int32_t count = 0;
        HQVCHANNEL *list = AmIfGetChannelList(&count);
        ASSERT_GT(count, 0);
        channel = list[0];
        build = std::make_unique<otn_test::TRunningBuild>(mode);
        savedSwap = framework::NeedSwap();
        framework::SetNeedSwap(big);
    }

    void TearDown() override
    {
        build.reset();
        framework::SetNeedSwap(savedSwap);
        PluginOverEmulator::TearDown();
    }

    int mode = 0;
    bool big = true;
    bool savedSwap = true;
    std::unique_ptr<otn_test::TRunningBuild> build;
    std::shared_ptr<emulator::OtnModule> module;
    HQVCHANNEL channel = nullptr;
};

TEST_P(OtnMeasData, ProviderReadsTheModulesScenario)
{
    framework::TCommControl comm(channel);
    auto data = std::make_unique<TMeasDataOTN>();
    ASSERT_EQ(data->StartupMode(), mode);
    data->Condition.TimDetect.fill(true);
    data->ReadData(comm, {});
    data->ReadData(comm, {});
    const auto counter = [&](framework::TCounterDataType side, TCounterIndex index, int lane = 0) {
        return data->GetCounterValue(side, index, lane, 0, true);
    };
    const bool lo = mode == otn_test::kDrabwell;
    const bool ethernet = mode != otn_test::kWistrel;

    EXPECT_EQ(counter(cdCurrent, ciSmBIP8Count).IntValue, 25);
    EXPECT_EQ(counter(cdAccumulated, ciSmBIP8Count).IntValue, 50); // two periods
    EXPECT_EQ(counter(cdAccumulated, ciMldFasCount, 3).IntValue, 8);
    EXPECT_EQ(
        data->QueryItemData(framework::mdCounter, ciMldFasCount, cdCurrent, -1, 0, true).Counter.IntValue, 4);
    EXPECT_EQ(framework::IsValidCounter(counter(cdCurrent, ciOdulFasCount)), lo);
    if (lo) {
        EXPECT_EQ(counter(cdCurrent, ciOdulFasCount).IntValue, 6);
    }
    EXPECT_EQ(framework::IsValidCounter(counter(cdCurrent, ciRxGoodFrames)), ethernet);
    // 856,388 frames of the OTU: a second on OTU4, less on the slower OTU3.
    EXPECT_NEAR(static_cast<double>(counter(cdCurrent, ciOtuOofSecond).FloatValue),
                static_cast<double>(856388 / LayerFrameRate(mlOtuH)), 1e-12);
    if (mode != otn_test::kWistrel) {
        EXPECT_NEAR(static_cast<double>(counter(cdCurrent, ciOtuOofSecond).FloatValue), 1.0, 1e-4);
    }
    EXPECT_NEAR(static_cast<double>(counter(cdCurrent, ciSmBIP8Rate).FloatValue), 2.5e-5, 1e-15);
    EXPECT_NEAR(static_cast<double>(data->GetMonitorValue(miRelSkew, 1, 0, true).FloatValue), 0.0125, 1e-12);

    EXPECT_EQ(data->GetStatusValue(siShLock, 0, 0, true).Value, framework::svActive);
    EXPECT_EQ(data->GetStatusValue(siHiBer, 0, 0, true).Value, framework::svHistory);
    EXPECT_EQ(data->GetStatusValue(siLinkStatus, 0, 0, true).Value, framework::svInactive);
    EXPECT_EQ(data->OhMonitorText(14, 1, dlHO), "AB");
    EXPECT_EQ(data->FrameMonitorText(14, 1, dlHO), "--");
    EXPECT_EQ(data->PsiValueText(dlHO), "07");
    EXPECT_EQ(data->PsiMnemonic(dlHO), "1000BASE-X into OPU0 mapping"); // the payload type text of 0x07

    // The second period is one second on: the rate of that second.
    const framework::TCounterValue rate =
        data->AccumulateItemData(framework::mdCounter, ciSmBIP8Rate, 0, 1).Counter;
    ASSERT_TRUE(framework::IsValidCounter(rate));
    EXPECT_NEAR(static_cast<double>(rate.FloatValue), 2.5e-5, 1e-15);

    framework::TMeasControl ctrl([](std::uint32_t, std::uint32_t &) { return true; });
    data->UpdateStatus(ctrl);
    EXPECT_TRUE(ctrl.IsStarted(framework::mfCounter));
    EXPECT_EQ(ctrl.GetElapsedTime(framework::mfCounter), 1u);
    EXPECT_TRUE(ctrl.StatusBits().Contains(framework::msErrAlarmHistory));
    EXPECT_EQ(ctrl.StatusBits().Contains(framework::msLink), ethernet);
    EXPECT_EQ(ctrl.StatusBits().Contains(framework::msReceive), ethernet);
}

INSTANTIATE_TEST_SUITE_P(Builds, OtnMeasData,
                         ::testing::Combine(::testing::Values(otn_test::kFennick, otn_test::kDrabwell,
                                                              otn_test::kWistrel),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<Param> &info) {
                             return "Mode" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "BigEndian" : "LittleEndian");
                         });

} // namespace
