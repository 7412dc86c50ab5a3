// A capture end to end: the manager binds a framework-built plug-in to an
// emulated Ethernet module with a capture memory built of frames; the
// capture is started and stopped with the module operations through the
// manager, the update tick reads the capture statuses, and the capture
// manager reads the memory in chunks of at most 16 blocks through the module
// link, decodes it and exports it. In both byte orders of the module data.
#include "PluginOverEmulator.h"

#include "emulator/ethernet_capture.h"
#include "emulator/ethernet_module.h"
#include "engine/CaptureData.h"
#include "engine/CaptureExport.h"
#include "engine/MeasData100G.h"
#include "framework/CommControl.h"
#include "framework/ParamConv.h"

#include "port/message.h"

#include "TsharkFields.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace ethernet;
namespace fs = std::filesystem;

namespace
{

// Builds a frame whose two addresses end in the tag, so that a summary such as "02-AA-BB-CC-DD-02
// to 02-00-5E-00-00-02" tells which frame was decoded. From byte 14 on each byte holds the low 8
// bits of its own position, so a shifted read shows as a mismatch. The size has to be at least 14,
// since bytes 12 and 13 are written whatever it is.
std::vector<uint8_t> FrameBytes(std::size_t size, uint8_t tag)
{
    std::vector<uint8_t> b(size);
    const uint8_t da[6] = {0x02, 0x00, 0x5E, 0x00, 0x00, tag};
    const uint8_t sa[6] = {0x02, 0xAA, 0xBB, 0xCC, 0xDD, tag};
    for (std::size_t k = 0; k < size; ++k)
        b[k] = k < 6 ? da[k] : k < 12 ? sa[k - 6] : static_cast<uint8_t>(k);
    b[12] = 0x88; // an experimental EtherType
    b[13] = 0xB5;
    return b;
}

// 40 blocks: three frames, the second with an FCS error and the trigger.
std::vector<emulator::EthernetCaptureFrame> Frames()
{
    using namespace emulator::capture_events;
    return {
        {FrameBytes(64, 1), 12, 0}, {FrameBytes(300, 2), 40, kFcs | kTrigger}, {FrameBytes(1500, 3), 100, 0}};
}

class EthernetCapture : public ::testing::WithParamInterface<bool>, public fakes::PluginOverEmulator
{
  protected:
    EthernetCapture() : PluginOverEmulator(GetParam()) {}

    void SetUp() override
    {
        big = GetParam();
        emulator::EthernetScenario s;
        s.status[0] = {0xFFFFF, 0xFFFFF, 0xFFFFF, 0x1FF};
        s.status[1] = {0, 0, 0, 0x001};
        // Besides returning the image, the builder fills macs with the offset of each frame's
        // first MAC byte; the tests derive the expected frame positions and time stamps from them.
        s.capture.image = emulator::BuildCaptureImage(Frames(), 40, &macs);
        s.capture.triggers = true;
        ASSERT_EQ(macs.size(), 3u);
        image = s.capture.image;
        module = std::make_shared<emulator::EthernetModule>(s);
        emulator::ModuleApplication app;
        app.bigEndian = big;
        app.source = module;
        ASSERT_NO_FATAL_FAILURE(StartPlugin("TestFrameworkApp.dll", app));
        int32_t count = 0;
        HQVCHANNEL *list = AmIfGetChannelList(&count);
        ASSERT_GT(count, 0);
        channel = list[0];
        // The swap flag belongs to no object and outlives the test, so the old value is kept for
        // TearDown to put back.
        savedSwap = framework::NeedSwap();
        framework::SetNeedSwap(big);
        comm = std::make_unique<framework::TCommControl>(channel);

        // The owner's side, as the channel window wires it.
        mgr.OnSendStop = [this](TCaptureManager &m) {
            // The stop operation goes to the module only when the manager accepts the stop. The
            // counter rises either way, so a count of 1 proves that the manager asked once and no
            // more.
            std::uint32_t state = 0;
            if (m.OnStop()) {
                EXPECT_TRUE(comm->DoOperation(11, state));
            }
            ++stops;
        };
        mgr.OnDataNeeded = [this](TCaptureManager &m) {
            // Each call fetches one chunk, and the loop ends on the first false, be it after the
            // last chunk or after a reply that was refused. Pending messages are handled between
            // the chunks.
            while (m.GetNextData(*comm))
                port::PumpPending();
        };
    }

    void TearDown() override
    {
        comm.reset();
        framework::SetNeedSwap(savedSwap);
        PluginOverEmulator::TearDown();
    }

    // One update tick: the statuses, then the capture manager.
    void Tick()
    {
        meas.ReadData(*comm, {});
        const bool start = meas.GetStatusValue(siCapture, 0, 0, true).Value == framework::svActive;
        const bool trigger = meas.GetStatusValue(siCaptureTrigger, 0, 0, true).Value == framework::svActive;
        mgr.NotifyStatus(start, trigger);
    }

    void StartCapture(std::uint32_t trigger_cond)
    {
        // The manager is armed before the module starts, so it is already waiting when the first
        // status arrives. A failed assertion leaves only this helper, not the calling test.
        ASSERT_TRUE(mgr.OnStart(trigger_cond));
        std::uint32_t state = 0;
        ASSERT_TRUE(comm->DoOperation(10, state));
        EXPECT_EQ(state, 1u);
    }

    void SetFault(emulator::CaptureReplyFault fault, uint32_t read)
    {
        // Changes a copy of the scenario and hands it back whole, so the image and the statuses
        // stay as they were. Reads count from 0: with read 1 the first 16 blocks arrive intact and
        // the second chunk carries the fault.
        emulator::EthernetScenario s = module->scenario();
        s.capture.fault = fault;
        s.capture.faultRead = read;
        module->setScenario(s);
    }

    bool big = true;
    bool savedSwap = true;
    std::vector<std::size_t> macs;
    emulator::EthernetCaptureImage image;
    std::shared_ptr<emulator::EthernetModule> module;
    HQVCHANNEL channel = nullptr;
    std::unique_ptr<framework::TCommControl> comm;
    TMeasData100G meas{0};
    TCaptureManager mgr{0};
    int stops = 0;
};

TEST_P(EthernetCapture, TriggeredCaptureIsStoppedReadInChunksAndDecoded)
{
    StartCapture(1); // good frames
    EXPECT_EQ(mgr.State(), csWaitTrig);
    // A single tick is enough here: both handlers, the stop and the read of the memory, run inside
    // its NotifyStatus call.
    Tick();
    EXPECT_TRUE(mgr.Triggered());
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(module->runningFunctions() & emulator::kCaptureStatusBit, 0u);
    EXPECT_EQ(module->captureReads(), 3u); // 16, 16 and 8 blocks
    ASSERT_EQ(mgr.State(), csStop);

    const TCaptureData &data = mgr.Data();
    ASSERT_TRUE(data.Valid());
    ASSERT_EQ(data.DataSize(), 40 * 64);
    for (int p = 0; p < 40 * 64; ++p) {
        ASSERT_EQ(data.GetRXD(p), image.data[static_cast<std::size_t>(p)]) << p;
        // One control bit belongs to each data byte, highest bit first: byte 10 takes
        // controlBits[1] shifted right by 7 - 2 = 5.
        ASSERT_EQ(data.GetRXC(p), (image.controlBits[static_cast<std::size_t>(p / 8)] >> (7 - p % 8)) & 1)
            << p;
    }
    std::vector<std::string> frames;
    for (const TCaptureRecord &r : data.Records())
        if (r.RecType == crFrame)
            frames.push_back(std::to_string(r.Offset + r.PreambleSize) + " " +
                             std::to_string(r.Size - r.PreambleSize) + " " + r.Summary +
                             (Has(r.Flags, cfFcsErr) ? " FCS" : "") +
                             (Has(r.Flags, cfTrigger) ? " trigger" : ""));
    EXPECT_EQ(frames, (std::vector<std::string>{
                          std::to_string(macs[0]) + " 64 02-AA-BB-CC-DD-01 to 02-00-5E-00-00-01",
                          std::to_string(macs[1]) + " 300 02-AA-BB-CC-DD-02 to 02-00-5E-00-00-02 FCS trigger",
                          std::to_string(macs[2]) + " 1500 02-AA-BB-CC-DD-03 to 02-00-5E-00-00-03"}));
    // The trigger is reported on the last byte of the second frame, 299 bytes after its first one.
    EXPECT_EQ(data.TriggerOffset(), static_cast<std::int32_t>(macs[1] + 299));
}

TEST_P(EthernetCapture, WithoutTriggerItStopsOnceRunningAndReadsOnceStopped)
{
    StartCapture(0);
    EXPECT_EQ(mgr.State(), csWaitStart);
    // This tick finds the capture running and only sends the stop; nothing is read until a later
    // tick sees the module stopped.
    Tick();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(mgr.State(), csWaitStop);
    EXPECT_EQ(module->captureReads(), 0u);
    Tick();
    EXPECT_EQ(mgr.State(), csStop);
    EXPECT_FALSE(mgr.Triggered());
    EXPECT_EQ(mgr.Data().DataSize(), 40 * 64);
    // Without a trigger condition the offset is -1, although the same image marks the second frame
    // with kTrigger.
    EXPECT_EQ(mgr.Data().TriggerOffset(), -1);
}

TEST_P(EthernetCapture, HostileRepliesEndTheReadCleanly)
{
    using emulator::CaptureReplyFault;
    for (CaptureReplyFault fault : {CaptureReplyFault::Short, CaptureReplyFault::MoreThanAsked,
                                    CaptureReplyFault::TotalTooLarge, CaptureReplyFault::WrongItem}) {
        SCOPED_TRACE(static_cast<int>(fault));
        SetFault(fault, 1);
        StartCapture(0);
        Tick();
        Tick();
        // Read 0 delivered blocks 0 to 15 and read 1 was refused, so the position stays at 16 and
        // no third read follows. Two reads are expected in every round, so the count starts anew
        // between rounds.
        EXPECT_EQ(module->captureReads(), 2u);
        EXPECT_EQ(mgr.State(), csAnalyze);
        EXPECT_FALSE(mgr.Data().Valid());
        EXPECT_EQ(mgr.NextBlock(), 16);
        EXPECT_FALSE(mgr.OnStop());
        // The link still serves the module.
        Tick();
        EXPECT_EQ(mgr.State(), csAnalyze);
    }
    // The same manager, left in csAnalyze by the last round, has to accept a new start and read
    // all 40 blocks.
    SetFault(CaptureReplyFault::None, 0);
    StartCapture(0);
    Tick();
    Tick();
    EXPECT_EQ(mgr.State(), csStop);
    EXPECT_EQ(mgr.Data().DataSize(), 40 * 64);
}

TEST_P(EthernetCapture, PcapOpensInTsharkWithTheFramesLengthsAndStamps)
{
    StartCapture(1);
    Tick();
    ASSERT_EQ(mgr.State(), csStop);
    TCaptureExportInfo info;
    info.FileTypes = Bit(cfPcap) | Bit(cfTableAll);
    info.BaseName = big ? "big" : "little";
    ASSERT_TRUE(ExportCaptureData(mgr.Data(), info));
    const std::string pcap = port::nativePath(info.PcapFilePath);
    ASSERT_TRUE(fs::exists(pcap));
    ASSERT_TRUE(fs::exists(port::nativePath(info.TextFilePath)));
    ORVELIN_REQUIRE_TSHARK();
    const std::string output = tsharktest::Fields(pcap, fs::path(pcap).parent_path() / "tshark-home",
                                                  "-e frame.len -e frame.time_epoch -e eth.src");
    // At 100 Gbit/s a byte lasts 0.08 ns: the stamp of each frame's first
    // MAC byte, truncated to the nanosecond.
    std::ostringstream expected;
    const std::size_t sizes[] = {64, 300, 1500};
    for (int k = 0; k < 3; ++k) {
        char stamp[32];
        // Eight bits a byte at 100 bits a nanosecond, in whole numbers: an offset of 108 bytes
        // would give 864 / 100 = 8, printed as 0.000000008.
        std::snprintf(stamp, sizeof stamp, "0.%09llu", static_cast<unsigned long long>(macs[k] * 8 / 100));
        expected << sizes[k] << "|" << stamp << "|02:aa:bb:cc:dd:0" << k + 1 << "\n";
    }
    EXPECT_EQ(output, expected.str());
}

INSTANTIATE_TEST_SUITE_P(ModuleOrder, EthernetCapture, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "BigEndian" : "LittleEndian";
                         });

} // namespace
