// The OTN capture and the delay log end to end on a Drabwell channel: the
// manager binds a framework-built plug-in to an emulated OTN module, and the
// channel's pieces run as the OTN window runs them: the capture function's
// operation codes replaced by those of the capture type, the capture
// manager told the module's statuses read every tick, stopping the capture
// at its trigger and reading the memory through the module link; a repeated
// delay measurement logged record by record and exported.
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
#include "otn/engine/CaptureData.h"
#include "otn/engine/MeasDataOTN.h"
#include "otn/engine/MeasLog.h"
#include "port/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

using namespace otn;
namespace fs = std::filesystem;

namespace
{

class OtnCapture : public ::testing::WithParamInterface<bool>, public fakes::PluginOverEmulator
{
  protected:
    OtnCapture() : PluginOverEmulator(GetParam()) {}

    void SetUp() override
    {
        emulator::ModuleApplication app;
        app.bigEndian = GetParam();
        framework::TParamMgr params(true);
        framework::CreateCommonParameters(params, 0);
        for (int i = 0; i < params.Count(); ++i)
            app.itemWidths[params[i]->ID()] = static_cast<uint16_t>(params[i]->BinarySize());
        module = std::make_shared<emulator::OtnModule>(emulator::DefaultOtnScenario());
        app.source = module;
        ASSERT_NO_FATAL_FAILURE(StartPlugin("TestFrameworkApp.dll", app));
        int32_t count = 0;
        HQVCHANNEL *list = AmIfGetChannelList(&count);
        ASSERT_GT(count, 0);
        build = std::make_unique<otn_test::TRunningBuild>(otn_test::kDrabwell);
        savedSwap = framework::NeedSwap();
        framework::SetNeedSwap(GetParam());
        comm = std::make_unique<framework::TCommControl>(list[0]);
        data = std::make_unique<TMeasDataOTN>();
        ctrl = std::make_unique<framework::TMeasControl>([this](std::uint32_t code, std::uint32_t &state) {
            return comm->DoOperation(static_cast<std::int32_t>(code), state);
        });
        // The window's replacement of the capture codes by the type's.
        ctrl->OnGetMeasOpeId = [this](framework::TMeasControl &, framework::TMeasFunction func, bool start,
                                      std::uint32_t &code) {
            if (func == framework::mfCapture) {
                const TCaptureCodes codes = CaptureOperationCodes(capture.CaptureType());
                code = static_cast<std::uint32_t>(start ? codes.Start : codes.Stop);
            }
        };
        capture.SetMeasData(data.get());
        capture.OnSendStop = [this](TCaptureManager &m) {
            ++sendStops;
            if (m.OnStop())
                ctrl->StartStop(framework::mfCapture, false, false);
        };
        capture.OnDataNeeded = [this](TCaptureManager &m) {
            while (m.GetNextData(*comm))
                ;
        };
    }

    void TearDown() override
    {
        ctrl.reset();
        comm.reset();
        data.reset();
        build.reset();
        framework::SetNeedSwap(savedSwap);
        PluginOverEmulator::TearDown();
    }

    bool Active(TStatusIndex index) const
    {
        const framework::TStatusValue v = data->GetStatusValue(index, 0, 0, true);
        return v.Flags.Contains(framework::cvValid) && v.Value == framework::svActive;
    }

    // One update tick: the records read, the capture told its statuses.
    void Tick()
    {
        data->Condition.CaptureType = capture.CaptureType();
        data->ReadData(*comm, ctrl->StartedFunctions());
        data->UpdateStatus(*ctrl); // the capture function follows the module's running status
        static constexpr TStatusIndex kRunning[] = {siOhCapture, siFrameCapture, siGmpCapture};
        static constexpr TStatusIndex kTrigger[] = {siOhCapTrigger, siFrameCapTrigger, siGmpCapTrigger};
        capture.NotifyStatus(Active(kRunning[capture.CaptureType()]),
                             Active(kTrigger[capture.CaptureType()]));
    }

    bool savedSwap = true;
    std::unique_ptr<otn_test::TRunningBuild> build;
    std::shared_ptr<emulator::OtnModule> module;
    std::unique_ptr<framework::TCommControl> comm;
    std::unique_ptr<TMeasDataOTN> data;
    std::unique_ptr<framework::TMeasControl> ctrl;
    TCaptureManager capture;
    int sendStops = 0;
};

TEST_P(OtnCapture, TheModulesTriggerEndsAnOhCaptureReadThroughTheLink)
{
    ASSERT_TRUE(capture.OnStart(cdOH));
    ASSERT_TRUE(ctrl->StartStop(framework::mfCapture, true, false));
    EXPECT_EQ(module->captureRunning(), 0); // operation 12
    Tick();
    EXPECT_EQ(sendStops, 1);
    EXPECT_EQ(module->captureRunning(), -1); // operation 13
    EXPECT_EQ(capture.State(), csStop);
    EXPECT_TRUE(capture.Triggered());
    EXPECT_EQ(module->captureReads(), 26u);
    EXPECT_EQ(capture.FrameCount(), 512);
    EXPECT_EQ(capture.TriggerPosition(), 256);
    EXPECT_EQ(capture.GetOhValue(300, 1, 7), "2C");
    EXPECT_EQ(capture.GetOhValue(15, 3, 1), "--");
    Tick();
    EXPECT_FALSE(ctrl->IsStarted(framework::mfCapture));

    // A GMP capture runs until the operator stops it; the next tick reads it.
    ASSERT_TRUE(capture.OnStart(cdGMP));
    ASSERT_TRUE(ctrl->StartStop(framework::mfCapture, true, false));
    Tick();
    EXPECT_EQ(capture.State(), csWaitStop);
    EXPECT_EQ(module->captureRunning(), 2);
    ASSERT_TRUE(capture.OnStop());
    ASSERT_TRUE(ctrl->StartStop(framework::mfCapture, false, false));
    Tick();
    EXPECT_EQ(capture.State(), csStop);
    EXPECT_EQ(capture.FrameCount(), 300);
    EXPECT_EQ(data->CaptureData.Gmp.Frames[9].CRC_JC3, 0);
    EXPECT_EQ(data->CaptureData.Valid, TCaptureDataTypes{cdGMP});
}

class TChannelOwner : public framework::ILogOwner
{
  public:
    std::int32_t UnitID() const override { return 1; }
    std::int32_t SlotID() const override { return 1; }
    std::int32_t PortID() const override { return 1; }
    void WriteReportHeader(framework::TCsvWriter &, const framework::APP_SAVE_FILE_HEADER &) override {}
};

TEST_P(OtnCapture, ARepeatDelayRunIsLoggedAndExported)
{
    std::string pattern = (fs::temp_directory_path() / "otn_delay_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    fs::create_directories(dir / "Tmp");
    fs::create_directories(dir / "Log");
    TChannelOwner owner;
    TMeasLogControl_Delay log(&owner, data.get());
    log.SetTmpDir((dir / "Tmp").string());
    log.SetDirectory((dir / "Log").string());

    ASSERT_TRUE(ctrl->StartStop(framework::mfDelay, true, false)); // operation 23
    log.Start();
    int records = 0;
    for (int tick = 0; tick < 3; ++tick) {
        data->ReadData(*comm, ctrl->StartedFunctions());
        ASSERT_TRUE(Active(siDelayEnd));
        if (data->ReadDelayData(*comm) && log.IsFreeSpace()) {
            log.Update(*data);
            ++records;
        }
    }
    EXPECT_EQ(records, 3);
    EXPECT_EQ(data->Delay.MeasCount[1], 3);
    ASSERT_TRUE(ctrl->StartStop(framework::mfDelay, false, false)); // operation 24
    data->ReadData(*comm, ctrl->StartedFunctions());
    EXPECT_FALSE(Active(siDelayEnd));
    log.NotifyStopped();
    EXPECT_FALSE(log.Started());
    ASSERT_TRUE(log.ExportFile());
    std::ifstream in(port::nativePath(log.LastFileName()));
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    // Title, section, start, titles, three records, stop, statistics, their
    // titles and the seven delays.
    EXPECT_EQ(lines, 4 + records + 3 + 7);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, OtnCapture, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "BigEndian" : "LittleEndian";
                         });

} // namespace
