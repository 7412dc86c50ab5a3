// The live Ethernet module as the plug-in reads it: settings written item by
// item as the application sends them, functions started and stopped by
// operation codes, time from a test clock, and every block decoded by the
// plug-in's own readers (the measurement data, the resolve block decoder),
// through a stand-in of the manager's measurement read defined here.
#include "emulator/ethernet_module.h"

#include "app/EthernetParams.h"
#include "app/SettingLayout.h"
#include "engine/ArpData.h"
#include "engine/FrameDef100G.h"
#include "engine/MeasData100G.h"
#include "engine/StreamData.h"
#include "framework/CommControl.h"
#include "framework/MeasControl.h"
#include "framework/MeasData.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"

#include "AmIf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
emulator::EthernetModule *Module = nullptr; // answers the reads; none: every read fails
} // namespace

extern "C" int32_t AmIfReadMeasureData(HQVCONNECTION, uint32_t, uint32_t, const QVMEASUREREQUEST *request,
                                       uint32_t *, QVMEASURERESULT *result)
{
    if (Module == nullptr)
        return 1005;
    const std::optional<std::vector<uint8_t>> b = Module->block(request->dwItemID, framework::NeedSwap());
    if (!b)
        return 1005;
    std::memcpy(result->lpData, b->data(), std::min<std::size_t>(b->size(), result->dwSize));
    result->dwSize = static_cast<uint32_t>(b->size());
    return 0;
}

namespace
{

using namespace ethernet;
using emulator::kNsPerSecond;
using framework::cdAccumulated;
using framework::cdCurrent;
using framework::TCounterDataType;
namespace blocks = emulator::ethernet_blocks;
namespace item = ethernet::stream_item;

constexpr int64_t kStart = 1000 * kNsPerSecond;

// A module of one startup mode, the application's parameters beside it.
class LiveModule : public ::testing::TestWithParam<int>
{
  protected:
    void SetUp() override { Make(GetParam()); }
    void TearDown() override { Module = nullptr; }

    void Make(int mode)
    {
        Module = nullptr;
        module = std::make_unique<emulator::EthernetModule>(emulator::DefaultEthernetScenario(), mode, true);
        module->setClock([this] { return now; });
        params = std::make_unique<framework::TParamMgr>(true);
        RegisterModuleParameters(*params, mode);
        data = std::make_unique<TMeasData100G>(mode);
        Module = module.get();
    }

    // Sends every setting item the module knows, as the application sends
    // its groups: each value in its binary form.
    void Send()
    {
        const std::map<uint16_t, uint16_t> widths =
            module->withSettings([](const emulator::EthernetSettings *s) { return s->itemWidths(); });
        for (const auto &[id, width] : widths) {
            const framework::TParameter *p = params->FindFromID(id);
            if (p == nullptr)
                continue;
            framework::TMemoryStream out;
            p->WriteBinary(out);
            const std::vector<uint8_t> &bytes = out.Bytes();
            ASSERT_EQ(bytes.size(), width) << id;
            ASSERT_TRUE(module->takesSetting(id, bytes)) << id;
            module->settingKept(0, id, bytes);
        }
    }
    void Set(uint16_t id, int64_t value) { params->SetIntValue(id, value); }
    // Stream n on with a fixed frame size and gap (bytes).
    void Stream(int n, int64_t size, int64_t gap)
    {
        Set(StreamParamID(n, item::kEnable), 1);
        Set(StreamParamID(n, item::kFrameSizeType), 0);
        Set(StreamParamID(n, item::kFrameSizeValue), size);
        Set(StreamParamID(n, item::kEffectiveSizeValue), size);
        Set(StreamParamID(n, item::kGapSizeType), 0);
        Set(StreamParamID(n, item::kGapByteInt), gap);
        Set(StreamParamID(n, item::kGapByteFrac), 0);
    }
    void Advance(double seconds) { now += static_cast<int64_t>(seconds * static_cast<double>(kNsPerSecond)); }
    // One update tick of the plug-in.
    void Tick()
    {
        framework::TCommControl comm(nullptr);
        data->ReadData(comm, {});
        data->UpdateStatus(ctrl);
    }
    int64_t Count(TCounterDataType side, TCounterIndex counter, int place = 0) const
    {
        const framework::TCounterValue v = data->GetCounterValue(side, counter, place, 0, true);
        EXPECT_EQ(v.Flags, framework::TCounterValueFlags{framework::cvValid}) << int(counter) << " " << place;
        return v.IntValue;
    }
    uint32_t Elapsed()
    {
        int64_t secs = -1;
        data->GetElapsedTime(framework::mfCounter, secs, 0, true);
        return static_cast<uint32_t>(secs);
    }

    int64_t now = kStart;
    std::unique_ptr<emulator::EthernetModule> module;
    std::unique_ptr<framework::TParamMgr> params;
    std::unique_ptr<TMeasData100G> data;
    framework::TMeasControl ctrl{[](std::uint32_t, std::uint32_t &) { return true; }};
};

double LineRate(int mode)
{
    return mode == emulator::kEthernet40GMode ? 4e10 : 1e11;
}

INSTANTIATE_TEST_SUITE_P(Modes, LiveModule,
                         ::testing::Values(emulator::kEthernet100GMode, emulator::kEthernet40GMode),
                         [](const auto &info) { return info.param == 0 ? "100GbE" : "40GbE"; });

// Counter, stream and error/alarm functions show as the operations left
// them: the update word of the counter blocks, the common statuses.
TEST_P(LiveModule, StateFollowsTheOperations)
{
    using framework::mfCounter;
    using framework::mfErrAlarm;
    using framework::mfStream;
    const struct {
        uint32_t code;
        bool counter, stream, errAlarm;
    } steps[] = {
        {9, false, false, false}, // the start-up reset moves nothing
        {0, true, false, false},  {4, true, true, false},   {6, true, true, true},   {7, true, true, false},
        {5, true, false, false},  {1, false, false, false}, {4, false, true, false},
    };
    Tick();
    EXPECT_FALSE(ctrl.IsStarted(mfCounter)) << "no counter runs before its start";
    for (const auto &s : steps) {
        SCOPED_TRACE(s.code);
        module->operated(s.code);
        Advance(0.5);
        Tick();
        EXPECT_EQ(ctrl.IsStarted(mfCounter), s.counter);
        EXPECT_EQ(ctrl.IsStarted(mfStream), s.stream);
        EXPECT_EQ(ctrl.IsStarted(mfErrAlarm), s.errAlarm);
        EXPECT_EQ(module->counterRunning(), s.counter);
        const std::vector<uint8_t> common = *module->block(framework::kMeasBlockCommonStatus, true);
        ASSERT_EQ(common.size(), 20u);
        EXPECT_EQ(common[7], 0xFF); // valid: bits 0-15
        EXPECT_EQ(common[11], (s.stream ? 1 : 0) | (s.errAlarm ? 2 : 0));
    }
}

// One period of the current block is one second of the configured rate,
// bounded by the line: gap 12 is the line rate, a larger gap a share of it,
// a gap below 12 still the line; a random size counts at its mean.
TEST_P(LiveModule, CountsPerPeriodAtTheConfiguredRateCappedAtTheLine)
{
    const int mode = GetParam();
    const double line = LineRate(mode);
    const struct {
        int64_t gap;
        double share;
        bool random; // sizes 1030 to 1430: their mean
    } cases[] = {{12, 1.0, false}, {1262, 0.5, false}, {9, 1.0, false}, {12, 1.0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.gap);
        SCOPED_TRACE(c.random);
        Make(mode);
        Stream(0, 1230, c.gap); // 1250 bytes a frame on the line at gap 12
        if (c.random) {
            Set(StreamParamID(0, item::kFrameSizeType), 1);
            Set(StreamParamID(0, item::kEffectiveSizeMin), 1030);
            Set(StreamParamID(0, item::kEffectiveSizeMax), 1430);
        }
        Send();
        const auto frames = static_cast<int64_t>(line / 8 / 1250 * c.share);
        module->operated(0);
        module->operated(4);
        Advance(0.5);
        Tick();
        EXPECT_EQ(Elapsed(), 0u);
        EXPECT_EQ(Count(cdCurrent, ciTxGoodFrames), 0);
        for (int64_t second = 1; second <= 3; ++second) {
            for (int half = 0; half < 2; ++half) { // both reads of a second show its last period
                SCOPED_TRACE(second * 2 + half);
                Advance(0.5);
                Tick();
                EXPECT_EQ(Elapsed(), static_cast<uint32_t>(second));
                EXPECT_EQ(Count(cdCurrent, ciTxGoodFrames), frames);
                EXPECT_EQ(Count(cdCurrent, ciTxGoodBytes), frames * 1230);
                EXPECT_EQ(Count(cdCurrent, ciRxGoodFrames), frames);
                EXPECT_EQ(Count(cdCurrent, ciRxGoodBytes), frames * 1230);
                EXPECT_EQ(Count(cdCurrent, ciTxRateBps), frames * 1230 * 8);
                EXPECT_EQ(Count(cdCurrent, ciRxRateBps), frames * 1230 * 8);
                EXPECT_EQ(Count(cdCurrent, ciRxFcsError), 0);
                EXPECT_EQ(Count(cdAccumulated, ciTxGoodFrames), frames * second);
                EXPECT_EQ(Count(cdAccumulated, ciRxGoodBytes), frames * 1230 * second);
                EXPECT_EQ(Count(cdAccumulated, ciTotalFrameLoss), 0);
                // Frames with their preamble and minimum gap fill the line's share exactly.
                EXPECT_EQ((frames * 1230 + 20 * frames) * 8, static_cast<int64_t>(line * c.share));
            }
        }
        // Against the line rate of the data's own startup mode.
        const framework::TCounterValue perc = data->GetCounterValue(cdCurrent, ciTxRatePerc, 0, 0, true);
        EXPECT_NEAR(static_cast<double>(perc.FloatValue), 100.0 * c.share, 1e-9);
        // The PCS counters: every lane the module has, no errors, a period's blocks.
        for (int lane = 0; lane < data->GetLaneCount(); ++lane)
            EXPECT_EQ(Count(cdCurrent, ciBipErr, lane), 0);
        EXPECT_EQ(Count(cdCurrent, ciInvalidShDenom), static_cast<int64_t>(line / 64));
    }
}

// A stopped stream stops the counts; a stopped counter keeps what it
// counted (no new data); a new counter start counts afresh.
TEST_P(LiveModule, StoppedCountersStayAndAStartCountsAfresh)
{
    const double line = LineRate(GetParam());
    const auto perSecond = static_cast<int64_t>(line / 8 / 1250);
    Stream(0, 1230, 12);
    Send();
    module->operated(0);
    module->operated(4);
    Advance(1.5);
    module->operated(5); // the stream stops half way through the second period
    Advance(1.5);
    Tick(); // 3 s
    EXPECT_EQ(Elapsed(), 3u);
    EXPECT_EQ(Count(cdCurrent, ciTxGoodFrames), 0);
    EXPECT_EQ(Count(cdAccumulated, ciTxGoodFrames), perSecond * 3 / 2);
    EXPECT_EQ(Count(cdAccumulated, ciRxGoodFrames), perSecond * 3 / 2);
    module->operated(4);
    Advance(1.0);
    module->operated(1); // 4 s: the counter stops, the stream goes on
    Advance(10.0);
    Tick();
    EXPECT_FALSE(ctrl.IsStarted(framework::mfCounter));
    EXPECT_EQ(Elapsed(), 3u) << "not updated: the last period's seconds";
    const std::vector<uint8_t> acc = *module->block(blocks::kAccumCounters, true);
    EXPECT_EQ(acc[3], 0) << "update word 0: no new data";
    EXPECT_EQ(acc[7], 4) << "the seconds counted up to the stop";
    uint64_t frames = 0;
    for (int i = 0; i < 8; ++i)
        frames = frames << 8 | acc[548 + 7 * 9 + 1 + static_cast<std::size_t>(i)];
    EXPECT_EQ(frames, static_cast<uint64_t>(perSecond * 5 / 2));

    module->operated(0);
    Advance(1.0);
    Tick();
    EXPECT_TRUE(ctrl.IsStarted(framework::mfCounter));
    EXPECT_EQ(Elapsed(), 1u);
    EXPECT_EQ(Count(cdAccumulated, ciTxGoodFrames), perSecond);
}

// A repeated sequence ends the stream function by itself once its frames
// are sent; bursts count frame by frame.
TEST_P(LiveModule, RepeatDurationEndsTheStreamByItself)
{
    Stream(0, 1230, 12);
    Set(StreamParamID(0, item::kFrameCount), 100);
    Set(StreamParamID(0, item::kBurst), 1);
    Set(StreamParamID(0, item::kBurstSize), 4);
    Set(StreamParamID(0, item::kBurstGap), 12);
    Set(ID_DURATION_TYPE, 2);
    Set(ID_DURATION_COUNT, 7);
    Send();
    module->operated(0);
    module->operated(4);
    Advance(0.5);
    Tick();
    EXPECT_FALSE(ctrl.IsStarted(framework::mfStream)) << "2800 frames take well under a millisecond";
    EXPECT_FALSE(module->streamRunning());
    Advance(0.5);
    Tick();
    EXPECT_EQ(Count(cdCurrent, ciTxGoodFrames), 100 * 4 * 7);
    EXPECT_EQ(Count(cdAccumulated, ciRxGoodFrames), 100 * 4 * 7);
    Advance(5.0);
    Tick();
    EXPECT_EQ(Count(cdAccumulated, ciTxGoodFrames), 100 * 4 * 7);
}

// Streams with FCS error insertion send errored frames while the error
// insertion runs; the loop receives them as FCS errors.
TEST_P(LiveModule, InsertedFcsErrorsShowOnBothSides)
{
    const auto each = static_cast<int64_t>(LineRate(GetParam()) / 8 / 2500);
    Stream(0, 1230, 1262); // 2500 bytes on the line each: the two share the line
    Stream(1, 1230, 1262);
    Set(StreamParamID(1, item::kErrorInsertion), 1);
    Send();
    module->operated(0);
    module->operated(4);
    Advance(1.0);
    Tick();
    EXPECT_EQ(Count(cdCurrent, ciTxGoodFrames), each);
    EXPECT_EQ(Count(cdCurrent, ciTxFcsError), 0);
    module->operated(6);
    Advance(1.0);
    Tick();
    EXPECT_EQ(Count(cdCurrent, ciTxGoodFrames), each / 2);
    EXPECT_EQ(Count(cdCurrent, ciTxFcsError), each / 2);
    EXPECT_EQ(Count(cdCurrent, ciRxFcsError), each / 2);
    EXPECT_EQ(Count(cdCurrent, ciRxErrorFrames), each / 2);
    EXPECT_EQ(Count(cdCurrent, ciRxErrorBytes), each / 2 * 1230);
    EXPECT_EQ(Count(cdAccumulated, ciRxGoodFrames), each + each / 2);
    EXPECT_TRUE(data->CountErrorAlarms(cdAccumulated));
}

// Frame-size buckets, test-frame flows (by the flow counting's ids), the
// frames of other flows, broadcast frames and the flows' latencies.
TEST_P(LiveModule, DistributionTestFramesAndLatencies)
{
    const double line = LineRate(GetParam());
    const auto each = static_cast<int64_t>(line / 8 / 5000); // four streams of 1250 line bytes
    const std::unique_ptr<TFrameFormatDef> def = BuildFrameFormatDef();
    TStreamParams sp(*params, StreamParamID, StreamModifierParamID);
    TStreamData streams(GetParam(), def.get(), &sp);
    streams.Entry(3).FindField("ETH_DA")->Value.SetValue({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    streams.Entry(3).UpdatePattern();
    streams.Entry(3).ExportParams(sp);
    Stream(0, 1230, 12);
    Set(StreamParamID(0, item::kFlowID), 3);
    Stream(1, 100, 1142);
    Set(StreamParamID(1, item::kFlowID), 40); // no flow counts it
    Stream(2, 64, 1178);
    Set(StreamParamID(2, item::kTestFrame), 0);
    Stream(3, 1230, 12);
    Set(StreamParamID(3, item::kFlowID), 3);
    Send();
    module->operated(0);
    module->operated(4);
    Advance(1.0);
    Tick();
    const struct {
        int bucket;
        int64_t frames;
    } buckets[] = {{0, 0}, {1, each}, {2, each}, {3, 0}, {4, 0}, {5, 0}, {6, 2 * each}, {7, 0}};
    int64_t gaps = 0;
    for (const auto &b : buckets) {
        SCOPED_TRACE(b.bucket);
        EXPECT_EQ(Count(cdCurrent, ciTxFrameDist, b.bucket), b.frames);
        EXPECT_EQ(Count(cdAccumulated, ciRxFrameDist, b.bucket), b.frames);
        gaps += Count(cdCurrent, ciTxGapDist, b.bucket);
    }
    EXPECT_EQ(gaps, 4 * each);
    EXPECT_EQ(Count(cdCurrent, ciTxTestFrame, 3), 2 * each);
    EXPECT_EQ(Count(cdCurrent, ciRxTestFrame, 3), 2 * each);
    EXPECT_EQ(Count(cdCurrent, ciRxTestBps, 3), 2 * each * 1230 * 8);
    EXPECT_EQ(Count(cdCurrent, ciTxTestFrame, 0), 0);
    EXPECT_EQ(Count(cdCurrent, ciTxTestFrameOther), each);
    EXPECT_EQ(Count(cdCurrent, ciSequenceErr, 3), 0);
    EXPECT_EQ(Count(cdCurrent, ciTxBcastFrames), each);
    EXPECT_EQ(Count(cdCurrent, ciRxBcastBytes), each * 1230);
    // The loop's 500 ns and the frame's own time on the line.
    const int64_t latency = 500 + static_cast<int64_t>(std::llround(1230 * 8 / line * 1e9));
    EXPECT_EQ(Count(cdCurrent, ciLatencyCur, 3), latency);
    EXPECT_EQ(Count(cdAccumulated, ciLatencyMax, 3), latency);
    EXPECT_EQ(Count(cdAccumulated, ciLatencyMin, 3), latency);
    EXPECT_EQ(data->GetCounterValue(cdCurrent, ciLatencyCur, 0, 0, true).Flags,
              framework::TCounterValueFlags{})
        << "no test frames in flow 0";
}

// Resolve: every stream taking part resolves its destination's made-up MAC
// at the second read, pings for one more, and the function ends by itself;
// a stream without an IP header times out.
TEST_P(LiveModule, ResolveAnswersForTheConfiguredAddresses)
{
    const std::unique_ptr<TFrameFormatDef> def = BuildFrameFormatDef();
    TStreamParams sp(*params, StreamParamID, StreamModifierParamID);
    TStreamData streams(GetParam(), def.get(), &sp);
    streams.Entry(0).SetHeaderFormat("NONE,IPV4");
    streams.Entry(0).FindField("IPV4_DA")->Value.SetValue({192, 168, 1, 20});
    streams.Entry(1).SetHeaderFormat("NONE,IPV6");
    streams.Entry(1).FindField("IPV6_DA")->Value.SetValue(
        {0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0xAB, 0xCD, 0, 1});
    for (int n = 0; n < 3; ++n) {
        streams.Entry(n).Enabled = true;
        streams.Entry(n).UpdatePattern();
        streams.Entry(n).ExportParams(sp);
    }
    Set(1740, 0b0111); // resolve streams 0-2
    Set(1741, 0b0001); // and ping from stream 0
    Set(1748, 3);
    Send();
    module->operated(31);
    const auto read = [this] {
        TArpBlock b;
        EXPECT_TRUE(DecodeArpBlock(*module->block(blocks::kArp, true), b));
        EXPECT_EQ(b.ValidMask, 0b0111);
        return b;
    };
    const struct {
        uint32_t arp0, ping0, replies0, arp1, arp2;
        bool running;
    } steps[] = {
        {1, 0, 0, 1, 1, true}, {3, 1, 0, 3, 2, true}, {3, 2, 3, 3, 2, false}, {3, 2, 3, 3, 2, false}};
    for (const auto &s : steps) {
        const TArpBlock b = read();
        EXPECT_EQ(b.Record[0].ArpState, s.arp0);
        EXPECT_EQ(b.Record[0].PingState, s.ping0);
        EXPECT_EQ(b.Record[0].PingReplies, s.replies0);
        EXPECT_EQ(b.Record[1].ArpState, s.arp1);
        EXPECT_EQ(b.Record[2].ArpState, s.arp2);
        EXPECT_EQ(b.Record[3].ArpState, 0u);
        EXPECT_EQ((module->runningFunctions() & emulator::kResolveStatusBit) != 0, s.running);
    }
    const TArpBlock b = read();
    EXPECT_EQ(b.Record[0].Mac, (std::array<uint8_t, 6>{0x02, 0x00, 192, 168, 1, 20}));
    EXPECT_EQ(b.Record[0].PingRequests, 3u);
    EXPECT_EQ(b.Record[1].Mac, (std::array<uint8_t, 6>{0x02, 0x06, 0xAB, 0xCD, 0, 1}));
}

// Ping: the target resolved first, one reply a read with the sizes of the
// step, then done and the function stopped by the module.
TEST_P(LiveModule, PingRunsItsCountAndEnds)
{
    Set(1752, 0);
    Set(1758, 10 | 0 << 8 | 0 << 16 | 9 << 24); // 10.0.0.9
    Set(1764, 3);
    Set(1766, 1);
    Set(1767, 100);
    Set(1768, 10);
    Send();
    data->ImportPingCondition(*params);
    framework::TCommControl comm(nullptr);
    ASSERT_TRUE(data->ReadPingData(comm));
    EXPECT_FALSE(data->PingData.Total.Valid) << "no run yet";
    module->operated(33);
    using Totals = std::array<int64_t, 8>;
    const struct {
        TPingStatus status;
        Totals totals;
        bool running;
    } steps[] = {
        {spsArpExec, {1, 0, 0, 0, 0, 0, 0, 0}, true},     {spsPingExec, {1, 1, 1, 1, 11, 11, 11, 0}, true},
        {spsPingExec, {1, 1, 2, 2, 11, 14, 12, 0}, true}, {spsDone, {1, 1, 3, 3, 11, 14, 12, 0}, false},
        {spsDone, {1, 1, 3, 3, 11, 14, 12, 0}, false},
    };
    for (const auto &s : steps) {
        ASSERT_TRUE(data->ReadPingData(comm));
        EXPECT_TRUE(data->PingData.Total.Valid);
        EXPECT_EQ(data->PingData.Total.Status, s.status);
        EXPECT_EQ(data->PingData.Total.Value, s.totals);
        EXPECT_EQ((module->runningFunctions() & emulator::kPingStatusBit) != 0, s.running);
    }
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const TPingData::THist &h = data->PingData.Hist[static_cast<std::size_t>(n)];
        EXPECT_TRUE(h.Valid);
        EXPECT_EQ(h.Address[0], 10);
        EXPECT_EQ(h.Address[3], 9);
        EXPECT_EQ(h.Size, 100 + 10 * n);
        EXPECT_EQ(h.Ttl, 64);
        EXPECT_EQ(h.Time, (std::array<int64_t, 3>{11, 14, 12})[static_cast<std::size_t>(n)]);
    }
    EXPECT_FALSE(data->PingData.Hist[3].Valid);
}

} // namespace
