// The 16 traffic streams of a port: defaults, rate synchronisation, gap and
// count limits, duration, entry moves, pattern bytes, texts and the
// parameters they are written into.
#include "app/EthernetParams.h"
#include "engine/FrameDef100G.h"
#include "engine/StreamData.h"
#include "port/numfmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

using namespace ethernet;

namespace
{

// Frame counts and the duration count share one limit: 2^40 - 1 is the largest value accepted,
// 2^40 itself is refused for a frame count, and a computed duration count is cut to 2^40 - 1.
constexpr std::int64_t k2p40 = std::int64_t{1} << 40;

// Streams over the catalogue, made in a startup mode (0: 100 Gbit/s, 4:
// 40 Gbit/s; 0 unless a test chooses) with "," grouping.
class StreamDataTest : public ::testing::Test
{
  protected:
    // The number format is global, so it is saved and then pinned: the expected texts such as
    // "1,500byte" and "12.00byte" hold only with a point for decimals and a comma for groups.
    void SetUp() override
    {
        saved = port::numberFormat();
        port::setNumberFormat({'.', ","});
    }
    // Puts the saved format back, so that tests run later in the same process do not inherit the
    // one set here.
    void TearDown() override { port::setNumberFormat(saved); }
    // Affects only stream data made afterwards, because the tests pass startup_mode to the
    // constructor; call it before making a TStreamData.
    void UseMode(int mode) { startup_mode = mode; }

    port::NumberFormat saved;
    int startup_mode = 0;
    // One catalogue serves all stream data of a test, handed over as a plain pointer. As a fixture
    // member it outlives the objects made inside the test body.
    std::unique_ptr<TFrameFormatDef> def = BuildFrameFormatDef();
};

// The parameters a channel of the mode registers.
struct Table {
    // The body runs after both members are built, so params already exists over mgr when the
    // parameters are registered in it.
    explicit Table(int mode) { RegisterEthernetParameters(mgr, mode); }
    // Declared before params because members are initialised in this order and params is built
    // from mgr.
    framework::TParamMgr mgr{true};
    TStreamParams params{mgr, StreamParamID, StreamModifierParamID};
    std::int64_t Item(int s, int k) const { return params.Int(StreamParamID(s, k)); }
};

} // namespace

// Checks the state right after construction, then which mode changes throw edits away. The edits
// to stream 3 and Word16 serve as markers: they vanish when FrameBERT changes and survive when it
// does not.
TEST_F(StreamDataTest, FreshStreamsAndFrameBertDefaults)
{
    TStreamData data(startup_mode, def.get());
    EXPECT_FALSE(data.FrameBERT);
    EXPECT_EQ(data.Setting.StreamType, 0);
    EXPECT_EQ(data.Setting.DurationType, 0);
    EXPECT_EQ(data.Setting.DurationCount, 1);
    EXPECT_DOUBLE_EQ(data.Setting.DurationTime, 10.0);
    EXPECT_EQ(data.Setting.TestPattern, 3);
    EXPECT_EQ(data.Setting.Word16, 0x5555);
    EXPECT_EQ(data.Setting.GapUnit, gtByte);
    // Stream 0 alone starts enabled, which is why many later tests can use Entry(0) without
    // switching it on.
    EXPECT_EQ(data.ValidCount(), 1);
    for (int s = 0; s < kStreamEntryCount; ++s) {
        SCOPED_TRACE(s);
        const TStreamEntry &e = data.Entry(s);
        EXPECT_EQ(e.Number(), s);
        EXPECT_EQ(e.Enabled, s == 0);
        EXPECT_EQ(e.FlowID, s);
        EXPECT_TRUE(e.TestFrame);
        EXPECT_EQ(e.FrameSizeValue, 64);
        EXPECT_EQ(e.GetFrameSize(true), 64);
        EXPECT_DOUBLE_EQ(e.GapInputValue, 12.0);
        EXPECT_DOUBLE_EQ(e.GapByteValue, 12.0);
        EXPECT_EQ(e.FrameCount, 1);
        EXPECT_EQ(e.BurstGap, 12);
        EXPECT_EQ(e.GetHeaderFormat(), "NONE");
        // The header pattern starts after the two MAC addresses, so plain Ethernet leaves the 2
        // bytes of the type field: 14 - 12.
        EXPECT_EQ(e.HeaderPattern.Length, 2);
    }

    // Switching to Frame BERT re-initialises: test frames off, edits gone;
    // the same mode again keeps what was edited since.
    data.Entry(3).Enabled = true;
    data.Setting.Word16 = 1;
    // Mode 0 to 1 turns FrameBERT on and so resets the entries and the settings alike.
    data.SetMode(1);
    EXPECT_TRUE(data.FrameBERT);
    EXPECT_FALSE(data.Entry(0).TestFrame);
    EXPECT_FALSE(data.Entry(3).Enabled);
    EXPECT_EQ(data.Setting.Word16, 0x5555);
    data.Entry(3).Enabled = true;
    // Mode 1 to 2 is a different number but no reset: the edit made to stream 3 just before must
    // still be there.
    data.SetMode(2);
    EXPECT_TRUE(data.Entry(3).Enabled);
    // Leaving Frame BERT resets again, so test frames come back on and the edit to stream 3 is
    // lost.
    data.SetMode(0);
    EXPECT_FALSE(data.FrameBERT);
    EXPECT_TRUE(data.Entry(0).TestFrame);
    EXPECT_FALSE(data.Entry(3).Enabled);
}

// With several streams at a rate, the rates are added up and one cycle length is derived from the
// total; each stream gets that same cycle, and the frame counts carry the ratio between the
// streams.
TEST_F(StreamDataTest, RateSynchronisationGivesEveryStreamTheTotalCycle)
{
    struct Case {
        const char *name;
        int mode;
        TGapUnit unit;
        std::vector<double> rates; // streams 0.. enabled with these inputs
        bool sync;
        double rate_pcs;
        // Cycle minus 72, where 72 is the 64-byte frame plus 8 bytes of preamble. The cycle is the
        // 84 line bytes of a frame at minimum gap divided by the total rate.
        double gap_bytes; // of every enabled stream
        std::vector<double> frame_rates;
        // Frames each stream sends per round, reduced to the smallest whole ratio: 1e6 and 3e6 fps
        // give 1 and 3, 10 and 2.5 Gbit/s give 4 and 1.
        std::vector<std::int64_t> counts;
        double input0; // stream 0's input after Update
    };
    // Line rate of 40 Gbit/s in bytes per second, 5e9. Divided by 84 it is the highest rate of
    // 64-byte frames.
    const double r40 = 40e9 / 8;
    // Two streams of 25 % total 50 %, so a cycle is 84 / 0.5 = 168 bytes and the gap 96. For 4e6
    // fps the cycle is 84 / 0.0672 = 1250 and the gap 1178. For 12.5 Gbit/s there are 24414062.5
    // frames/s, or 16.40625 % of the line, so the cycle is 512 and the gap 440.
    const Case cases[] = {
        {"two 25 % at 40G",
         4,
         gtPerc,
         {25, 25},
         true,
         50,
         96,
         {r40 / 84 * 0.25, r40 / 84 * 0.25},
         {1, 1},
         25},
        {"one 100 % at 40G", 4, gtPerc, {100}, false, 0, 12, {0}, {1}, 100},
        // fps: 4e6 frames of 84 line bytes = 336e6 bytes/s of 5e9 → 6.72 %.
        {"1 and 3 Mfps at 40G", 4, gtFps, {1e6, 3e6}, true, 6.72, 84 / 0.0672 - 72, {1e6, 3e6}, {1, 3}, 1e6},
        // Gbit/s: 12.5 Gbit/s of 64-byte frames at 100G.
        {"10 and 2.5 Gbit/s at 100G",
         0,
         gtGbps,
         {10, 2.5},
         true,
         (12.5e9 / 512 * 8 + 12.5e9 / 8 + 12.5e9 / 512 * 12) / 12.5e9 * 100,
         84 / ((12.5e9 / 512 * 84) / 12.5e9) - 72,
         {10e9 / 512, 2.5e9 / 512},
         {4, 1},
         10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UseMode(c.mode);
        TStreamData data(startup_mode, def.get());
        data.Setting.GapUnit = c.unit;
        for (std::size_t i = 0; i < c.rates.size(); ++i) {
            TStreamEntry &e = data.Entry(static_cast<int>(i));
            e.Enabled = true;
            // The unit has to match Setting.GapUnit before Update. Otherwise Update would take the
            // number as one in the old unit and convert it, so 25 % would be read as 25 bytes.
            e.GapInputUnit = c.unit;
            // Value and both random limits get the same number, so the input is consistent
            // whichever of them is read.
            e.GapInputValue = e.GapInputMin = e.GapInputMax = c.rates[i];
        }
        data.Update();
        EXPECT_EQ(data.SyncRate, c.sync);
        EXPECT_FALSE(data.HasError());
        // The total and the frame rates are compared only for synchronised sets; the single 100 %
        // stream has placeholder zeros there.
        if (c.sync) {
            EXPECT_NEAR(data.Total.RatePcs, c.rate_pcs, 1e-9);
        }
        for (std::size_t i = 0; i < c.rates.size(); ++i) {
            const TStreamEntry &e = data.Entry(static_cast<int>(i));
            EXPECT_NEAR(e.GapByteValue, c.gap_bytes, 1e-4) << i;
            if (c.sync) {
                EXPECT_NEAR(e.FrameRate, c.frame_rates[i], 1e-3) << i;
            }
            EXPECT_EQ(e.FrameCount, c.counts[i]) << i;
        }
        // Synchronisation changes the gap in bytes and the counts, not what was entered: the first
        // stream still reads 25 % although its gap belongs to the 50 % total.
        EXPECT_NEAR(data.Entry(0).GapInputValue, c.input0, 1e-9);
    }
}

// A shared cycle needs one fixed gap, so Update turns random gaps (type 1) of synchronised streams
// into fixed ones (type 0).
TEST_F(StreamDataTest, SyncedRandomGapsBecomeFixedAndNoRateIsAnError)
{
    TStreamData data(startup_mode, def.get());
    data.Setting.GapUnit = gtPerc;
    for (int s : {0, 1}) {
        data.Entry(s).Enabled = true;
        data.Entry(s).GapSizeType = 1;
        data.Entry(s).GapInputUnit = gtPerc;
        // Both rates are zero, so the total is zero too and no cycle length can be derived from
        // it; Update has to report that as an error.
        data.Entry(s).GapInputValue = 0;
    }
    data.Update();
    EXPECT_TRUE(data.SyncRate);
    EXPECT_EQ(data.Entry(0).GapSizeType, 0);
    EXPECT_EQ(data.Entry(1).GapSizeType, 0);
    EXPECT_TRUE(data.HasError());
}

// Runs one case at a time through stream 0 to find the exact edges: 9 bytes is the smallest gap
// for 64-byte frames, and the count runs from 1 to 2^40 - 1.
TEST_F(StreamDataTest, GapAndCountLimits)
{
    struct Case {
        const char *name;
        int gap_type;
        double value, min, max;
        std::int64_t count;
        bool valid;
    };
    // The last random case enters the limits in reverse, 20 and 8, and must fail as well: the
    // smaller end is checked wherever it was typed. The largest-gap case is one byte above the
    // limit for startup mode 0.
    const Case cases[] = {
        {"12 bytes", 0, 12, 12, 12, 1, true},
        {"9 bytes", 0, 9, 12, 12, 1, true},
        {"8 bytes", 0, 8, 12, 12, 1, false},
        {"count 2^40 - 1", 0, 12, 12, 12, k2p40 - 1, true},
        {"count 2^40", 0, 12, 12, 12, k2p40, false},
        {"count 0", 0, 12, 12, 12, 0, false},
        {"random 9..20", 1, 12, 9, 20, 1, true},
        {"random min 8", 1, 12, 8, 20, 1, false},
        {"random max 8", 1, 12, 20, 8, 1, false},
        {"beyond the largest gap", 0, 1500017328129.0, 12, 12, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TStreamData data(startup_mode, def.get());
        TStreamEntry &e = data.Entry(0);
        e.GapSizeType = c.gap_type;
        e.GapInputValue = c.value;
        e.GapInputMin = c.min;
        e.GapInputMax = c.max;
        e.FrameCount = c.count;
        data.Update();
        // Despite its name, IsValidGapSize also judges the frame count: the cases with count 0 and
        // 2^40 have a good gap of 12 and are still refused.
        EXPECT_EQ(e.IsValidGapSize(), c.valid);
        // Stream 0 is the one enabled entry, so the error state of the whole set must mirror its
        // result.
        EXPECT_EQ(data.HasError(), !c.valid);
    }

    // A disabled stream's gap does not count.
    TStreamData data(startup_mode, def.get());
    // 8 bytes was refused for stream 0 above; here it goes to stream 5, which is off by default.
    data.Entry(5).GapInputValue = 8;
    data.Update();
    EXPECT_FALSE(data.HasError());
}

// Every entry computes in the startup mode of its stream data, a backup entry
// in the one it is made with.
TEST_F(StreamDataTest, EntriesComputeInTheModeTheyAreMadeIn)
{
    struct Case {
        int mode;
        std::int64_t max_gap;
        double gap_of_a_microsecond; // bytes of a 1 us interval of 64-byte frames
    };
    // One microsecond is 12500 bytes at 100 Gbit/s and 5000 at 40 Gbit/s. Taking off the 72 bytes
    // of frame and preamble leaves gaps of 12428 and 4928. Both largest gaps come to about 120 s
    // of line time at their own speed.
    for (const Case &c : {Case{0, 1500017328128, 12500 - 72}, Case{4, 600003575808, 5000 - 72}}) {
        SCOPED_TRACE(c.mode);
        TStreamData data(c.mode, def.get());
        // Built without a stream set, so the mode must come from its own constructor argument; the
        // number 3 is kept, but there is no owner.
        TStreamEntry backup(c.mode, 3);
        // The first and last entries stand for the set, and the backup must give the same results
        // as they do.
        for (const TStreamEntry *e : {&data.Entry(0), &data.Entry(15), &backup}) {
            EXPECT_EQ(e->StartupMode(), c.mode);
            EXPECT_EQ(e->MaxGapBytes(), c.max_gap);
            EXPECT_DOUBLE_EQ(e->GapSizeToByte(1e-6, gtSec, false), c.gap_of_a_microsecond);
        }
        EXPECT_EQ(backup.Owner(), nullptr);
        EXPECT_EQ(backup.Number(), 3);
    }
}

// The smallest gap depends on the largest frame the stream can send: 9 bytes up to a size of
// 16000, 10 above it. For a fixed size that is FrameSizeValue, for a random one the larger of the
// two limits.
TEST_F(StreamDataTest, SmallestGapFollowsTheLargestFrameSize)
{
    struct Case {
        int size_type, value, min, max;
        std::int64_t min_gap;
    };
    for (const Case &c : {
             Case{0, 64, 64, 64, 9}, Case{0, 16000, 64, 64, 9},        // up to 16000 bytes: 9
             Case{0, 16001, 64, 64, 10}, Case{0, 64, 16001, 16001, 9}, // a fixed size ignores the range
             Case{1, 16001, 64, 16000, 9},                             // a random size its largest
             Case{1, 64, 64, 16001, 10}, Case{1, 64, 16001, 64, 10},   // either way round
         }) {
        SCOPED_TRACE(testing::Message() << c.size_type << " " << c.value << " " << c.min << " " << c.max);
        TStreamData data(startup_mode, def.get());
        TStreamEntry &e = data.Entry(0);
        e.FrameSizeType = c.size_type;
        e.FrameSizeValue = c.value;
        e.FrameSizeMin = c.min;
        e.FrameSizeMax = c.max;
        // Asked without an Update in between, so the limit is worked out from the current size
        // fields, not from a stored result.
        EXPECT_EQ(e.MinGapBytes(), c.min_gap);
        EXPECT_EQ(e.MaxGapBytes(), MaxGapBytesOfMode(startup_mode));
    }
}

// Goes through the duration types: type 1 derives the repeat count from a time, type 2 keeps the
// entered count. In both cases the actual duration, rate and frame total follow from the count and
// the length of a round.
TEST_F(StreamDataTest, DurationAndActualValues)
{
    // Time: the repetitions of the round that fill the time.
    TStreamData data(startup_mode, def.get());
    data.Setting.DurationType = 1;
    data.Setting.DurationTime = 2;
    data.Update();
    // A round is 84 bytes and 2 s at 12.5e9 bytes/s is 25e9 bytes, which makes 297619047.6 rounds.
    // The whole number 297619048 makes the actual duration slightly longer than 2 s.
    EXPECT_EQ(data.Setting.DurationCount, 297619048);
    EXPECT_NEAR(data.Total.ActualDuration, 84.0 / 12.5e9 * 297619048, 1e-12);
    EXPECT_DOUBLE_EQ(data.Total.ActualFrames, 297619048.0);

    // Repeat keeps the count; a burst of 3 frames repeated 5 times a round.
    data.Setting.DurationType = 2;
    data.Setting.DurationCount = 10;
    // Unit of the set and of the entry are changed together, so that Update takes the 50 as
    // percent and does not convert it.
    data.Setting.GapUnit = gtPerc;
    TStreamEntry &e = data.Entry(0);
    e.GapInputUnit = gtPerc;
    e.GapInputValue = 50;
    e.Burst = true;
    e.BurstSize = 3;
    e.BurstGap = 12;
    e.FrameCount = 5;
    data.Update();
    EXPECT_EQ(data.Setting.DurationCount, 10);
    // Three frames of 84 line bytes, less the 12 bytes after the last one, because the stream's
    // own gap follows there instead of the burst gap.
    const double burst = 3 * (64 + 12 + 8) - 12; // 240
    // One burst and its gap, five times over: (264 + 240) * 5 = 2520 bytes.
    const double round = (e.GapByteValue + burst) * 5;
    // At 50 % the 252 line bytes of a burst need a cycle of 504, which leaves a gap of 504 - 240 =
    // 264.
    EXPECT_NEAR(e.GapByteValue, 3 * 84 / 0.5 - burst, 1e-6);
    // The duration counts whole bytes per cycle, hence the truncation. The expected value is built
    // from the computed gap, so a gap a hair below 264 truncates to the same 503 on both sides.
    // Ten rounds of 2520 bytes take 2.016 microseconds.
    EXPECT_NEAR(data.Total.ActualDuration, std::trunc(e.GapByteValue + burst) * 5 / 12.5e9 * 10, 1e-15);
    EXPECT_NEAR(data.Total.ActualRate, 84.0 * 3 * 5 / round * 100, 1e-9);
    EXPECT_NEAR(data.Total.ActualRate, 50, 1e-6);
    // 5 bursts of 3 frames in each of 10 rounds make 150 frames.
    EXPECT_DOUBLE_EQ(data.Total.ActualFrames, 5 * 3 * 10);

    // No stream enabled: nothing to divide by; the count stays.
    TStreamData none(startup_mode, def.get());
    none.Entry(0).Enabled = false;
    // Time mode would divide by the length of a round, which is zero here. The count must stay at
    // 7 and the totals at 0, not become infinite or undefined.
    none.Setting.DurationType = 1;
    none.Setting.DurationCount = 7;
    none.Update();
    EXPECT_EQ(none.Setting.DurationCount, 7);
    EXPECT_EQ(none.Total.ActualDuration, 0.0);
    EXPECT_EQ(none.Total.ActualRate, 0.0);
    EXPECT_EQ(none.Total.ActualFrames, 0.0);

    // A long time at a short round is limited to the largest count.
    TStreamData longest(startup_mode, def.get());
    longest.Setting.DurationType = 1;
    // 1e6 s would need about 1.49e14 rounds of 84 bytes, far beyond 2^40 - 1, about 1.1e12.
    longest.Setting.DurationTime = 1e6;
    longest.Update();
    EXPECT_EQ(longest.Setting.DurationCount, k2p40 - 1);
}

// Moving takes an entry out and closes the space, so those between the two places shift by one;
// copying overwrites the target and leaves the source. An index outside 0..15 changes nothing.
TEST_F(StreamDataTest, MoveAndCopyEntries)
{
    // Makes a fresh set in which each entry's user name is its original place, so the order can be
    // read back after an operation.
    const auto marked = [this] {
        auto data = std::make_unique<TStreamData>(startup_mode, def.get());
        for (int s = 0; s < kStreamEntryCount; ++s)
            data->Entry(s).UserName = std::to_string(s);
        return data;
    };
    // Joins the user names in slot order, so one string comparison shows the whole arrangement.
    const auto names = [](const TStreamData &data) {
        std::string text;
        for (int s = 0; s < kStreamEntryCount; ++s)
            text += data.Entry(s).UserName + (s + 1 < kStreamEntryCount ? "," : "");
        return text;
    };
    struct Case {
        const char *name;
        bool move;
        int from, to;
        const char *result;
    };
    // Moving 0 to 2 pulls entries 1 and 2 down, while moving 15 to 13 pushes 13 and 14 up. Copying
    // 4 to 1 leaves 4 in two places and loses the old 1.
    const Case cases[] = {
        {"move 0 to 2", true, 0, 2, "1,2,0,3,4,5,6,7,8,9,10,11,12,13,14,15"},
        {"move 15 to 13", true, 15, 13, "0,1,2,3,4,5,6,7,8,9,10,11,12,15,13,14"},
        {"move 3 to 3", true, 3, 3, "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
        {"move 16 to 0", true, 16, 0, "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
        {"move 0 to -1", true, 0, -1, "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
        {"copy 4 to 1", false, 4, 1, "0,4,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
        {"copy 16 to 0", false, 16, 0, "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto data = marked();
        if (c.move)
            data->MoveEntry(c.from, c.to);
        else
            data->CopyEntry(c.from, c.to);
        EXPECT_EQ(names(*data), c.result);
        // The number belongs to the place and not to the contents, so it must still equal the
        // index after entries have moved.
        for (int s = 0; s < kStreamEntryCount; ++s)
            EXPECT_EQ(data->Entry(s).Number(), s);
    }

    // Everything of an entry moves with it, the header stack too.
    TStreamData data(startup_mode, def.get());
    data.Entry(0).SetHeaderFormat("VLAN1,IPV4,ICMPV4_ECHO");
    data.Entry(0).FlowID = 99;
    data.Entry(0).DA.Value = {1, 2, 3, 4, 5, 6};
    // Old streams 1 and 2 slide down to places 0 and 1 with their default flow IDs, and both
    // arrive disabled.
    data.MoveEntry(0, 2);
    EXPECT_FALSE(data.Entry(0).Enabled);
    EXPECT_EQ(data.Entry(0).FlowID, 1);
    EXPECT_EQ(data.Entry(1).FlowID, 2);
    EXPECT_TRUE(data.Entry(2).Enabled);
    EXPECT_EQ(data.Entry(2).FlowID, 99);
    EXPECT_EQ(data.Entry(2).GetHeaderFormat(), "VLAN1,IPV4,ICMPV4_ECHO");
    // Type field, VLAN tag, IPv4 header and ICMP echo header: 34 bytes. The 12 address bytes are
    // held outside the pattern, in DA and SA.
    EXPECT_EQ(data.Entry(2).HeaderPattern.Length, 2 + 4 + 20 + 8);
    EXPECT_EQ(data.Entry(2).DA.Value, (framework::TMacAddress{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(data.Entry(1).GetHeaderFormat(), "NONE");

    // A copy of the whole set takes the settings, not the mode or totals.
    TStreamData other(startup_mode, def.get());
    // Set before the copy, since entering Frame BERT re-initialises the streams and would wipe
    // copied entries.
    other.SetMode(1);
    other.Total.RatePcs = 33;
    other.Copy(data);
    EXPECT_TRUE(other.FrameBERT);
    EXPECT_EQ(other.Total.RatePcs, 33);
    EXPECT_EQ(other.Entry(2).FlowID, 99);
    EXPECT_EQ(other.Entry(2).GetHeaderFormat(), "VLAN1,IPV4,ICMPV4_ECHO");
}

// Imports raw frame bytes either as a custom pattern or decoded into a defined header stack, and
// exports both kinds into buffers of various sizes.
TEST_F(StreamDataTest, PatternBytesInAndOut)
{
    TStreamData data(startup_mode, def.get());
    TStreamEntry &e = data.Entry(0);
    std::vector<std::uint8_t> bytes(300);
    // Gives byte i the value i + 1, wrapping after 255, so that a shift by one position shows up.
    // 300 bytes are enough for the refused length of 268.
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});

    struct Case {
        std::size_t count;
        bool as_custom;
        bool accepted;
    };
    // Ethernet alone is 14 bytes; a custom pattern holds 14..267.
    for (const Case &c : {Case{13, true, false}, Case{268, true, false}, Case{13, false, false},
                          Case{14, true, true}, Case{267, true, true}}) {
        SCOPED_TRACE(c.count);
        TStreamData fresh(startup_mode, def.get());
        TStreamEntry &f = fresh.Entry(0);
        // A marker that tells whether the import touched the modifiers: an accepted import resets
        // it, a refused one must leave it.
        f.Modifiers[1].SetType = ctIncrement;
        EXPECT_EQ(f.ImportPatternData(std::span(bytes.data(), c.count), c.as_custom), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(f.HeaderPattern.IsImported());
            // The first 12 bytes go to DA and SA, the rest into the pattern: 14 bytes leave 2, 267
            // leave 255.
            EXPECT_EQ(f.HeaderPattern.Length, static_cast<int>(c.count) - 12);
            EXPECT_EQ(f.DA.Value, (framework::TMacAddress{1, 2, 3, 4, 5, 6}));
            EXPECT_EQ(f.SA.Value, (framework::TMacAddress{7, 8, 9, 10, 11, 12}));
            // The last imported byte, frame index count - 1, sits 12 places earlier in the
            // pattern. For 14 bytes that is Data[1].
            EXPECT_EQ(f.HeaderPattern.Data[c.count - 13], bytes[c.count - 1]);
            EXPECT_EQ(f.Modifiers[1].SetType, ctFixed); // modifiers start over on the custom area
            EXPECT_TRUE(f.Modifiers[1].IsCustom());
        } else {
            // A refused import must leave the entry as it was: pattern, addresses and modifiers
            // alike, so the length has to be judged before anything is written.
            EXPECT_FALSE(f.HeaderPattern.IsImported());
            EXPECT_EQ(f.DA.Value, framework::TMacAddress{});
            EXPECT_EQ(f.Modifiers[1].SetType, ctIncrement);
        }
    }

    // A custom pattern goes out bounded by the buffer; under the sanitizer a
    // copy past the small buffer would fail here.
    ASSERT_TRUE(e.ImportPatternData(std::span(bytes.data(), 267), true));
    std::vector<std::uint8_t> small(20);
    // The return value is the number of bytes written, here the buffer's 20 and not the pattern's
    // 267.
    EXPECT_EQ(e.ExportPatternData(small), 20);
    EXPECT_TRUE(std::equal(small.begin(), small.end(), bytes.begin()));
    // The 0xEE filler shows that nothing is written behind the pattern's end: index 267 must still
    // hold it.
    std::vector<std::uint8_t> full(300, 0xEE);
    EXPECT_EQ(e.ExportPatternData(full), 267);
    EXPECT_TRUE(std::equal(full.begin(), full.begin() + 267, bytes.begin()));
    EXPECT_EQ(full[267], 0xEE);

    // A defined pattern: its frame data with lengths and checksum for the
    // smallest frame size, decoded back when it comes in again.
    TStreamEntry &d = data.Entry(1);
    d.SetHeaderFormat("NONE,IPV4");
    d.FrameSizeValue = 128;
    std::vector<std::uint8_t> out(100);
    // 14 bytes of Ethernet and 20 of IPv4. The frame size of 128 affects the length field, not how
    // many bytes come out.
    ASSERT_EQ(d.ExportPatternData(out), 34);
    EXPECT_EQ(out[0], 0);
    // Bytes 12 and 13 hold the EtherType, 0x0800 for IPv4.
    EXPECT_EQ(out[12], 0x08);
    EXPECT_EQ(out[13], 0x00);
    EXPECT_EQ(out[16] << 8 | out[17], 128 - 14 - 4); // IPv4 total length
    // Summing an IPv4 header together with its own checksum field gives 0 when that checksum is
    // right.
    EXPECT_EQ(InternetChecksum(std::span<const std::uint8_t>(out.data() + 14, 20)), 0);
    std::vector<std::uint8_t> tiny(10);
    EXPECT_EQ(d.ExportPatternData(tiny), 10);

    // The TTL is byte 8 of the IPv4 header, which starts after 14 bytes of Ethernet. It is changed
    // in the raw bytes to prove that the import decodes it.
    out[14 + 8] = 33; // TTL
    TStreamEntry &back = data.Entry(2);
    // With as_custom false the bytes are decoded into the fields of the stack the entry already
    // has, so the format must be set first.
    back.SetHeaderFormat("NONE,IPV4");
    // One byte short of the 34 the stack needs, so it is refused.
    EXPECT_FALSE(back.ImportPatternData(std::span(out.data(), 33), false));
    ASSERT_TRUE(back.ImportPatternData(std::span(out.data(), 34), false));
    EXPECT_FALSE(back.HeaderPattern.IsImported());
    EXPECT_EQ(back.FindField("IPV4_TTL")->Value.IntValue, 33);
}

// Checks the texts shown for rate, frame size and name. They come straight from the entry's
// fields; no Update is called in this test.
TEST_F(StreamDataTest, SizeRateAndNameTexts)
{
    TStreamData data(startup_mode, def.get());
    TStreamEntry &e = data.Entry(0);
    struct RateCase {
        TGapUnit unit;
        int gap_type;
        double value, min, max;
        const char *text;
    };
    // Fixed rates show four significant digits, so 12 becomes 12.00 and 0.5 becomes 0.5000, while
    // larger numbers keep all their whole digits: 1,234,567. Random gaps show both limits, the
    // smaller first, or one number if they are equal.
    const RateCase rates[] = {
        {gtByte, 0, 12, 0, 0, "12.00byte"},
        {gtByte, 1, 0, 20, 12, "12-20byte"},
        {gtByte, 1, 0, 12, 12, "12byte"},
        {gtPerc, 0, 50, 0, 0, "50.00%"},
        {gtGbps, 0, 10, 0, 0, "10.00Gbit/s"},
        {gtByte, 0, 1500, 0, 0, "1,500byte"},
        {gtSec, 0, 0.5, 0, 0, "0.5000s"},
        {gtPerc, 0, 0.001234, 0, 0, "0.001234%"},
        {gtFps, 0, 1234567.4, 0, 0, "1,234,567fps"},
    };
    for (const RateCase &c : rates) {
        SCOPED_TRACE(c.text);
        e.GapInputUnit = c.unit;
        e.GapSizeType = c.gap_type;
        e.GapInputValue = c.value;
        e.GapInputMin = c.min;
        e.GapInputMax = c.max;
        // The argument chooses whether the unit is appended; with false, 50 % is just "50.00".
        EXPECT_EQ(e.RateString(true), c.text);
    }
    e.GapInputUnit = gtPerc;
    e.GapSizeType = 0;
    e.GapInputValue = 50;
    EXPECT_EQ(e.RateString(false), "50.00");

    struct SizeCase {
        const char *headers;
        int type, value, min, max;
        const char *text;
        bool valid;
    };
    // Ethernet + VLAN + IPv4 + ICMP echo needs 34 + 34 = 68 bytes.
    const SizeCase sizes[] = {
        {"NONE", 0, 64, 0, 0, "64", true},
        {"NONE", 1, 0, 128, 64, "64-128", true},
        {"VLAN1,IPV4,ICMPV4_ECHO", 0, 68, 0, 0, "68", true},
        {"VLAN1,IPV4,ICMPV4_ECHO", 0, 64, 0, 0, "68", false},
        {"VLAN1,IPV4,ICMPV4_ECHO", 1, 0, 64, 100, "68-100", false},
        {"VLAN1,IPV4,ICMPV4_ECHO", 1, 0, 100, 68, "68-100", true},
        {"VLAN1,IPV4,ICMPV4_ECHO", 1, 0, 60, 66, "68", false},
    };
    for (const SizeCase &c : sizes) {
        SCOPED_TRACE(c.text);
        e.SetHeaderFormat(c.headers);
        e.FrameSizeType = c.type;
        e.FrameSizeValue = c.value;
        e.FrameSizeMin = c.min;
        e.FrameSizeMax = c.max;
        // The text shows the size in effect, raised to what the headers need, whereas
        // IsValidFrameSize judges the size entered. So 64 with a 68-byte stack reads "68" but is
        // invalid, and a range of 60 to 66 collapses to the single "68".
        EXPECT_EQ(e.SizeString(), c.text);
        EXPECT_EQ(e.IsValidFrameSize(), c.valid);
    }

    // Names: the header stack, or the addresses for plain Ethernet and a
    // custom pattern, counted bytes as "XX".
    e.SetHeaderFormat("VLAN1,IPV4,ICMPV4_ECHO");
    EXPECT_EQ(e.Name(), "VLAN(1) + IPv4 + ICMPv4 (Echo)");
    e.SetHeaderFormat("NONE");
    // The addresses as the frame data left them; the counted byte is XX.
    e.SA.Value = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    e.SA.SetType = ctIncrement;
    // Counting starts at byte 5, the last of the address, which is therefore the one hidden as XX.
    e.SA.Offset = 5;
    e.DA.Value = {0, 0, 0, 0, 0, 1};
    EXPECT_EQ(e.Name(), "00-11-22-33-44-XX to 00-00-00-00-00-01");
    e.HeaderPattern.MakeImported();
    EXPECT_EQ(e.MakeAutoName(), "00-11-22-33-44-XX to 00-00-00-00-00-01");
    // With AutoName off, Name returns the user's text and ignores headers and addresses.
    e.AutoName = false;
    e.UserName = "mine";
    EXPECT_EQ(e.Name(), "mine");
}

// The step is the larger of two: 10 to the minus precision, and 2 to the power of the gap's whole
// log2 minus 19. Stepping by less would not change the gap by a full unit.
TEST_F(StreamDataTest, GapStepIsOneUnitInTheLastMantissaPlace)
{
    TStreamData data(startup_mode, def.get());
    TStreamEntry &e = data.Entry(0);
    struct Case {
        TGapUnit unit;
        double value;
        int precision;
        double step;
    };
    // For 12 bytes the whole log2 is 3, so the step is 2^-16, about 0.000015, unless the precision
    // asks for 0.01. A value of 1 is raised to 9 first, whose log2 is also 3; unclamped it would
    // give 1e-5 instead.
    const Case cases[] = {
        {gtByte, 12, 5, std::ldexp(1.0, 3 - 19)}, // 2^-16 > 1e-5
        {gtByte, 12, 2, 0.01},                    // the precision's step is larger
        {gtByte, 1048576 * 4, 0, 8},              // 2^22 bytes: steps of 8
        {gtByte, 1, 5, std::ldexp(1.0, 3 - 19)},  // clamped to 9 bytes first
    };
    for (const Case &c : cases) {
        e.GapInputUnit = c.unit;
        EXPECT_DOUBLE_EQ(e.StepOfGap(c.value, c.precision), c.step) << c.value;
    }
    // In another unit the byte step turned into that unit.
    e.GapInputUnit = gtPerc;
    // 50 % of 64-byte frames is a gap of 96 bytes, whose whole log2 is 6, so the byte step below
    // is 2^-13.
    const double a = e.GapSizeToByte(50, gtPerc, true);
    const double step = std::ldexp(1.0, static_cast<int>(std::trunc(std::log2(a))) - 19);
    // Rate falls as the gap grows, so the difference is negative and needs the absolute value. A
    // precision of 9 is fine enough for the byte step to decide.
    EXPECT_DOUBLE_EQ(e.StepOfGap(50, 9),
                     std::fabs(e.ByteToGapSize(a + step, gtPerc) - e.ByteToGapSize(a, gtPerc)));
    // The byte step is worth about 0.00004 % here, so at one decimal place the precision wins.
    EXPECT_DOUBLE_EQ(e.StepOfGap(50, 1), 0.1);
}

// Changing the unit re-expresses the entered number so that the gap in bytes stays the same.
// Update does this when the set's unit differs from the entry's.
TEST_F(StreamDataTest, ControlUnitChangeKeepsTheGap)
{
    TStreamData data(startup_mode, def.get());
    data.Setting.GapUnit = gtPerc;
    data.Update();
    EXPECT_EQ(data.Entry(0).GapInputUnit, gtPerc);
    // The default gap of 12 bytes is the minimum spacing of 84 line bytes per frame, which is 100
    // %.
    EXPECT_NEAR(data.Entry(0).GapInputValue, 100.0, 1e-9);
    data.Entry(0).GapInputValue = 50;
    data.Update();
    EXPECT_NEAR(data.Entry(0).GapByteValue, 96, 1e-6);
    // Returns to bytes and converts at once, with no Update call: 50 % becomes 84 / 0.5 - 72 = 96
    // bytes.
    data.ResetControlUnit();
    EXPECT_EQ(data.Setting.GapUnit, gtByte);
    EXPECT_EQ(data.Entry(0).GapInputUnit, gtByte);
    EXPECT_NEAR(data.Entry(0).GapInputValue, 96, 1e-6);
}

// Writes a filled stream set to the parameters, checks the raw values there, then builds a new set
// from them and compares. It runs in both startup modes, each with its own parameter table.
TEST_F(StreamDataTest, ParametersBothWays)
{
    for (int mode : {0, 4}) {
        SCOPED_TRACE(mode);
        UseMode(mode);
        Table table(mode);
        TStreamData data(startup_mode, def.get());
        // The count of 5 does not last: with duration type 1, Update replaces it by one derived
        // from the 2.5 s. That is why the later check compares with data and not with 5.
        data.Setting = {1, 1, 5, 2.5, 2, 0x1234, gtByte};
        TStreamEntry &a = data.Entry(0);
        a.ErrorInsertion = 1;
        a.TestFrame = false;
        a.FlowID = 77;
        a.AutoName = false;
        a.UserName = "first";
        a.FrameSizeValue = 60; // below the effective size of its stack
        a.GapInputValue = 12.5;
        a.Burst = true;
        a.FrameCount = 3;
        a.BurstGap = 20;
        a.BurstSize = 4;
        // Type, value, offset, length and count, in that order; items 15 to 18 below hold all but
        // the value.
        a.DA = {ctIncrement, {1, 2, 3, 4, 5, 6}, 4, 2, 300};
        a.SA = {ctRandom, {6, 5, 4, 3, 2, 1}, 0, 6, 9};
        a.SetHeaderFormat("VLAN1,IPV4,ICMPV4_ECHO");
        // The frame data holds the addresses the pattern is built from.
        a.FindField("ETH_DA")->Value.SetValue({1, 2, 3, 4, 5, 6});
        a.FindField("ETH_SA")->Value.SetValue({6, 5, 4, 3, 2, 1});
        // The field is looked up in the present stack, so this has to follow SetHeaderFormat.
        a.Modifiers[0].SetField(a.FindField("IPV4_TTL"));
        a.Modifiers[0].SetType = ctDecrement;
        TStreamEntry &b = data.Entry(15);
        b.Enabled = true;
        b.FrameSizeType = 1;
        // Size and gap limits are entered in reverse on purpose, to show which values are put in
        // order on the way out.
        b.FrameSizeMin = 1000;
        b.FrameSizeMax = 200;
        b.GapSizeType = 1;
        b.GapInputMin = 30;
        b.GapInputMax = 10;
        // Brings the derived values up to date before the export, among them the duration count
        // and the gaps in bytes.
        data.Update();
        ASSERT_FALSE(data.HasError());
        data.ExportParams(table.params);

        const auto &p = table.params;
        EXPECT_EQ(p.Int(433), 2); // time goes to the module as repeat
        EXPECT_EQ(p.Int(3842), 1);
        EXPECT_EQ(p.Int(432), 1);
        EXPECT_EQ(p.Int(435), 2);
        EXPECT_EQ(p.Int(436), 0x1234);
        struct Item {
            int stream, item;
            std::int64_t value;
        };
        // The entered size of 60 goes to item 140 and the effective 68 to item 2. A gap of 12.5
        // bytes is split into 12 and a fraction in 65536ths: 0.5 * 65536 = 32768. The reversed
        // limits of stream 15 arrive sorted, 200 to 1000 and 10 to 30.
        const Item items[] = {
            {0, 0, 1},     {0, 33, 1},     {0, 34, 0},      {0, 35, 77},
            {0, 124, 0},   {0, 140, 60},   {0, 2, 68},      {0, 6, 12},
            {0, 7, 32768}, {0, 10, 1},     {0, 11, 3},      {0, 12, 20},
            {0, 13, 4},    {0, 15, 1},     {0, 16, 4},      {0, 17, 2},
            {0, 18, 300},  {0, 20, 2},     {0, 22, 6},      {15, 0, 1},
            {15, 1, 1},    {15, 141, 200}, {15, 142, 1000}, {15, 2, 64},
            {15, 3, 200},  {15, 4, 1000},  {15, 5, 1},      {15, 8, 10},
            {15, 9, 30},   {15, 6, 12}, // a random gap leaves the fixed bytes alone
            {0, 8, 12},                 // and a fixed one the random bytes
        };
        for (const Item &i : items)
            EXPECT_EQ(table.Item(i.stream, i.item), i.value) << i.stream << "/" << i.item;
        EXPECT_EQ(p.String(StreamParamID(0, 125)), "first");
        EXPECT_EQ(p.String(StreamParamID(0, 143)), "VLAN1,IPV4,ICMPV4_ECHO");

        // Given a parameter table, the constructor imports it, so no separate call is needed.
        TStreamData back(startup_mode, def.get(), &table.params);
        EXPECT_EQ(back.Setting.StreamType, 1);
        // The original type 1 returns although parameter 433 holds 2, so the user's choice is
        // stored separately from what the module is told.
        EXPECT_EQ(back.Setting.DurationType, 1);
        EXPECT_EQ(back.Setting.DurationCount, data.Setting.DurationCount);
        EXPECT_DOUBLE_EQ(back.Setting.DurationTime, 2.5);
        EXPECT_EQ(back.Setting.Word16, 0x1234);
        const TStreamEntry &a2 = back.Entry(0);
        EXPECT_EQ(a2.ErrorInsertion, 1);
        EXPECT_FALSE(a2.TestFrame);
        EXPECT_EQ(a2.FlowID, 77);
        EXPECT_EQ(a2.Name(), "first");
        EXPECT_DOUBLE_EQ(a2.GapInputValue, 12.5);
        EXPECT_EQ(a2.FrameCount, 3);
        EXPECT_EQ(a2.BurstGap, 20);
        EXPECT_EQ(a2.BurstSize, 4);
        EXPECT_EQ(a2.DA.SetType, ctIncrement);
        EXPECT_EQ(a.DA.Value, (framework::TMacAddress{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(a2.DA.Value, a.DA.Value);
        EXPECT_EQ(a2.DA.Count, 300);
        EXPECT_EQ(a2.SA.Value, a.SA.Value);
        EXPECT_EQ(a2.SA.Length, 6);
        EXPECT_EQ(a2.GetHeaderFormat(), "VLAN1,IPV4,ICMPV4_ECHO");
        EXPECT_EQ(a2.HeaderPattern.Data, a.HeaderPattern.Data);
        EXPECT_EQ(a2.Modifiers[0].FieldID, "IPV4_TTL");
        EXPECT_EQ(a2.Modifiers[0].SetType, ctDecrement);
        const TStreamEntry &b2 = back.Entry(15);
        EXPECT_TRUE(b2.Enabled);
        // Size limits come back in ascending order, whereas the gap limits below return as
        // entered, 30 and 10.
        EXPECT_EQ(b2.FrameSizeMin, 200);
        EXPECT_EQ(b2.FrameSizeMax, 1000);
        EXPECT_DOUBLE_EQ(b2.GapInputMin, 30);
        EXPECT_DOUBLE_EQ(b2.GapInputMax, 10);
        EXPECT_FALSE(back.Entry(7).Enabled);

        // The unit is the set's, not the stored stream's.
        table.params.SetInt(3840, gtPerc);
        TStreamData perc(startup_mode, def.get(), &table.params);
        EXPECT_EQ(perc.Entry(0).GapInputUnit, gtPerc);

        // A scratch entry neither writes nor reads.
        TStreamEntry scratch(data, -1);
        scratch.Enabled = true;
        scratch.FlowID = 5;
        scratch.ExportParams(table.params);
        scratch.ImportParams(table.params);
        EXPECT_EQ(scratch.FlowID, 5);
        framework::TParamMgr fast(true);
        scratch.ExportFastSettings(fast);
        EXPECT_EQ(fast.Count(), 0);
    }
}

// The fast settings hold three integers per stream: whole gap bytes, gap fraction and frame count.
// They are exported for disabled streams too.
TEST_F(StreamDataTest, FastSettingsCarryTheRateOfEveryStream)
{
    TStreamData data(startup_mode, def.get());
    // Written straight into the result field and exported without Update, which would work the gap
    // out again from the input.
    data.Entry(3).GapByteValue = 100.25;
    data.Entry(3).FrameCount = k2p40 - 1;
    framework::TParamMgr fast(true);
    data.ExportFastSettings(fast);
    ASSERT_EQ(fast.Count(), 3 * kStreamEntryCount);
    struct Item {
        std::uint16_t id;
        const char *title;
        std::int64_t value;
    };
    // IDs start at 1232 with three per stream, so stream 3 has 1232 + 3 * 3 = 1241 to 1243 and
    // stream 15 ends at 1279. The gap of 100.25 bytes gives 100 and 0.25 * 65536 = 16384.
    const Item items[] = {{1232, "Gap Size Value Byte (int)", 12},
                          {1233, "Gap Size Value Byte (frac)", 0},
                          {1234, "Burst/Frame Count", 1},
                          {1241, "Gap Size Value Byte (int)", 100},
                          {1242, "Gap Size Value Byte (frac)", 16384},
                          {1243, "Burst/Frame Count", k2p40 - 1},
                          {1279, "Burst/Frame Count", 1}};
    for (const Item &i : items) {
        const auto *p = dynamic_cast<const framework::TIntParameter *>(fast.FindFromID(i.id));
        ASSERT_NE(p, nullptr) << i.id;
        EXPECT_EQ(p->Title(), i.title);
        EXPECT_EQ(p->Value(), i.value) << i.id;
        EXPECT_EQ(p->MinValue(), 0);
        EXPECT_EQ(p->MaxValue(), std::numeric_limits<std::int64_t>::max());
    }
    // Sent again, the same set is updated, not grown.
    data.Entry(3).FrameCount = 2;
    data.ExportFastSettings(fast);
    EXPECT_EQ(fast.Count(), 3 * kStreamEntryCount);
    EXPECT_EQ(fast.GetIntValue(1243, 0), 2);
}

// Two modifiers must not work on the same header field. Validate returns 0 when all is well, or -1
// with the reason in msg.
TEST_F(StreamDataTest, ValidateChecksTheModifiers)
{
    TStreamData data(startup_mode, def.get());
    TStreamEntry &e = data.Entry(0);
    e.SetHeaderFormat("VLAN1,IPV4");
    std::string msg;
    EXPECT_EQ(e.Validate(msg), 0);
    for (int i : {0, 2}) {
        e.Modifiers[static_cast<std::size_t>(i)].SetField(e.FindField("IPV4_TTL"));
        e.Modifiers[static_cast<std::size_t>(i)].SetType = ctIncrement;
    }
    EXPECT_EQ(e.Validate(msg), -1);
    // The message numbers modifiers from 3, so indexes 0 and 2 appear as #3 and #5.
    EXPECT_EQ(msg, "Duplicated modifier field #3 and #5");
}

// Tags of the operator's own TPIDs come back from the parameters as they
// went in, through both builds' tables and a second round (every dialog
// opening imports the streams, and its OK exports a working copy). The
// standard TPIDs swapped show that the import's rebuild does not put the
// standard ones back over the decoded bytes.
TEST_F(StreamDataTest, CustomTpidsSurviveTheParameterRoundTrip)
{
    struct Case {
        const char *format;
        std::int64_t tpid1, tpid2; // tpid2 unused with one tag
    };
    const Case cases[] = {
        {"VLAN2,IPV4", 0x9100, 0x8100}, {"VLAN2,IPV4", 0x88A8, 0x9100},
        {"VLAN2", 0x9100, 0x9200},      {"VLAN2,IPV4", 0x8100, 0x88A8}, // the standard ones swapped
        {"VLAN1,IPV4", 0x9100, 0},      {"VLAN1", 0x88A8, 0},
    };
    for (int mode : {0, 4}) {
        UseMode(mode);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(mode) + " " + c.format + " " + std::to_string(c.tpid1));
            // The second tag's field is looked up only for formats with two tags.
            const bool two = std::string(c.format).starts_with("VLAN2");
            Table table(mode);
            TStreamData data(startup_mode, def.get(), &table.params);
            TStreamEntry &e = data.Entry(3);
            e.Enabled = true;
            e.SetHeaderFormat(c.format);
            // Set after SetHeaderFormat, because the field belongs to the stack that call builds.
            e.FindField("VLAN1_TPID")->Value.SetValue(c.tpid1);
            if (two)
                e.FindField("VLAN2_TPID")->Value.SetValue(c.tpid2);
            data.Update();
            ASSERT_FALSE(data.HasError());
            data.ExportParams(table.params);
            // On the wire: the TPIDs right after the two addresses.
            EXPECT_EQ(e.HeaderPattern.Data[0] << 8 | e.HeaderPattern.Data[1], c.tpid1);
            // A tag is 4 bytes long, TPID first, so the second tag's TPID starts at index 4.
            if (two) {
                EXPECT_EQ(e.HeaderPattern.Data[4] << 8 | e.HeaderPattern.Data[5], c.tpid2);
            }
            // The reference bytes for both rounds, taken once from the first export, so that a
            // change creeping in over repeated imports would show.
            const std::array<std::uint8_t, THeaderPattern::kDataSize> sent = e.HeaderPattern.Data;

            // The second round imports what the first one wrote back, not the original export.
            for (int round = 1; round <= 2; ++round) {
                SCOPED_TRACE(round);
                TStreamData back(startup_mode, def.get(), &table.params);
                TStreamEntry &b = back.Entry(3);
                EXPECT_EQ(b.GetHeaderFormat(), c.format);
                EXPECT_EQ(b.FindField("VLAN1_TPID")->Value.IntValue, c.tpid1);
                if (two) {
                    EXPECT_EQ(b.FindField("VLAN2_TPID")->Value.IntValue, c.tpid2);
                }
                // Written back from a working copy, as the stream dialogs do.
                TStreamData work(startup_mode, def.get());
                // The working copy is made without a parameter table, so its tags can come only
                // from the imported set. Update must then leave them alone before they are
                // exported again.
                work.Copy(back);
                work.Update();
                work.ExportParams(table.params);
                EXPECT_EQ(work.Entry(3).HeaderPattern.Data, sent);
                EXPECT_EQ(work.Entry(3).FindField("VLAN1_TPID")->Value.IntValue, c.tpid1);
            }
        }
    }
}
