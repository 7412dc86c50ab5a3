/*
 * Works out from the settings what each stream sends, and computes counters from elapsed time
 * instead of stepping through frames. A run is a chain of stretches, each with one unchanging
 * load: a change closes the last stretch and opens another that carries the frames already sent.
 * Totals add up the stretches of all runs, so a caller gets an interval by subtracting two
 * readings. Times are nanoseconds given by the caller and must not run backwards. The end of a
 * limited run is computed in advance but takes effect only when endIfDone is called, so that call
 * comes before a reading.
 */
#include "emulator/ethernet_traffic.h"

#include "app/EthernetParams.h"
#include "emulator/ethernet_settings.h"
#include "engine/StreamData.h"

#include <algorithm>
#include <cmath>

namespace emulator
{
namespace
{

constexpr int kFlowPlaces = 16;
constexpr double kGapFractionScale = 65536.0;
// What a frame costs on the line beyond its own bytes: preamble and minimum gap.
constexpr double kFrameOverheadBytes = 20.0;
// The loop's fixed delay besides the frame's own serialisation.
constexpr int64_t kLoopDelayNs = 500;

// Exactly 64 bytes has a class of its own. With no threshold set, 1518 falls in class 6 and 1519
// in class 7.
int sizeBucket(uint64_t size, int64_t oversize)
{
    const int64_t threshold = oversize > 0 ? oversize : 1518;
    const auto s = static_cast<int64_t>(size);
    if (s < 64)
        return 0;
    if (s == 64)
        return 1;
    if (s < 128)
        return 2;
    if (s < 256)
        return 3;
    if (s < 512)
        return 4;
    if (s < 1024)
        return 5;
    return s <= threshold ? 6 : 7;
}

int gapBucket(double gapBytes, const EthernetSettings &s, double lineRateBps)
{
    const int64_t start = s.intValue(ethernet::ID_GAP_COUNT_MIN);
    const int64_t step = s.intValue(ethernet::ID_GAP_COUNT_STEP);
    // Unit 1 compares in microseconds: at 100 Gbit/s a gap of 12500 bytes is 1.0.
    const double value =
        s.intValue(ethernet::ID_GAP_COUNT_UNIT) == 1 ? gapBytes * 8.0 / lineRateBps * 1e6 : gapBytes;
    if (value < static_cast<double>(start))
        return 0;
    if (step <= 0)
        return 7;
    // Class 0 is below the start and 7 takes everything from six steps up. With start 10 and step
    // 5, a gap of 12 gives 1, 22 gives 3 and 40 gives 7.
    const double k = 1.0 + std::floor((value - static_cast<double>(start)) / static_cast<double>(step));
    return k >= 7.0 ? 7 : static_cast<int>(k);
}

// Finds the lowest enabled place set to this flow id; a place with no id set stands for its own
// number. On -1 the totals use the counters for other flows, so a second place with the same id
// stays at zero.
int flowPlace(const EthernetSettings &s, int flowId)
{
    if (s.intValue(ethernet::ID_FLOW_COUNT_TYPE) == 1) // user-defined fields only: no flow id counted
        return -1;
    const int64_t enabled = s.intValue(ethernet::ID_FLOW_COUNT_ENABLE, 0xFFFF);
    for (int p = 0; p < kFlowPlaces; ++p)
        if ((enabled >> p & 1) != 0 &&
            s.intValue(static_cast<uint16_t>(ethernet::ID_FLOW_COUNT_FLOW_ID + p), p) == flowId)
            return p;
    return -1;
}

} // namespace

// Modes 4 to 7 are 40 Gbit/s and all others 100 Gbit/s. The lane count below tests the same range,
// so the two must change together.
double EthernetLineRateBps(int startupMode)
{
    return startupMode >= 4 && startupMode <= 7 ? 4e10 : 1e11;
}

int EthernetLaneCount(int startupMode)
{
    return startupMode >= 4 && startupMode <= 7 ? 4 : 20;
}

EthernetLoad EthernetLoadOf(const EthernetSettings &s)
{
    EthernetLoad load;
    load.lineRateBps = EthernetLineRateBps(s.startupMode());
    load.frameBert = s.intValue(ethernet::ID_FRAME_BERT) == 1;
    const std::unique_ptr<ethernet::TStreamData> streams = s.streams();
    // Without stream data only the line rate and the frame BERT flag are filled in.
    if (!streams)
        return load;
    const int64_t oversize = s.intValue(ethernet::ID_OVERSIZE_THRESHOLD);
    const int64_t durationType = s.intValue(ethernet::ID_DURATION_TYPE);
    const int64_t repeats = std::max<int64_t>(1, s.intValue(ethernet::ID_DURATION_COUNT, 1));

    // One round of the stream sequence: every enabled stream sends its
    // bursts (frames of a burst apart by the burst gap, the stream's gap
    // after the burst) `FrameCount` times.
    double roundBytes = 0;
    std::array<double, 16> framesPerRound{};
    for (int n = 0; n < ethernet::kStreamCount; ++n) {
        using namespace ethernet::stream_item;
        const auto value = [&](int item, int64_t fallback) {
            return s.intValue(ethernet::StreamParamID(n, item), fallback);
        };
        EthernetStreamLoad &l = load.streams[static_cast<std::size_t>(n)];
        l.enabled = value(kEnable, 0) != 0;
        if (!l.enabled)
            continue;
        const bool randomSize = value(kFrameSizeType, 0) != 0;
        // A random size is represented by its mean, rounded down: 64 to 1518 gives 791.
        l.frameSize = static_cast<uint64_t>(
            randomSize ? (value(kEffectiveSizeMin, 64) + value(kEffectiveSizeMax, 64)) / 2
                       : value(kEffectiveSizeValue, 64));
        // The fraction counts 65536ths of a byte, so 12 and 32768 make 12.5. A gap range uses the
        // middle of its whole-byte limits.
        l.gapBytes = value(kGapSizeType, 0) == 0
                         ? static_cast<double>(value(kGapByteInt, 12)) +
                               static_cast<double>(value(kGapByteFrac, 0)) / kGapFractionScale
                         : static_cast<double>(value(kGapByteMinInt, 12) + value(kGapByteMaxInt, 12)) / 2.0;
        const int64_t burst = value(kBurst, 0) != 0 ? std::max<int64_t>(1, value(kBurstSize, 1)) : 1;
        const int64_t burstGap = value(kBurstGap, 12);
        const int64_t count = std::max<int64_t>(1, value(kFrameCount, 1));
        // Each frame costs its size, 8 bytes of preamble and a burst gap, except that the stream
        // gap replaces the last burst gap. Three 64-byte frames with burst gap 12 and stream gap
        // 100 take 100 + 3 * 84 - 12 = 340 bytes.
        roundBytes += (l.gapBytes +
                       static_cast<double>(burst) *
                           (static_cast<double>(l.frameSize) + static_cast<double>(burstGap) + 8.0) -
                       static_cast<double>(burstGap)) *
                      static_cast<double>(count);
        framesPerRound[static_cast<std::size_t>(n)] = static_cast<double>(burst * count);
        // Limit for the whole run, across all repeats; sentIn and open read 0 as no limit.
        if (durationType != 0)
            l.frames = static_cast<uint64_t>(burst * count * repeats);
        l.fcsError = value(kErrorInsertion, 0) == 1;
        // The header as the module knows it: the destination address item,
        // the IP header's kind and offset (from the byte after the source
        // address) and the pattern bytes there.
        const ethernet::TStreamEntry &entry = streams->Entry(n);
        const auto &da = entry.DA.Value;
        l.broadcast = std::all_of(da.begin(), da.end(), [](uint8_t b) { return b == 0xFF; });
        // The broadcast address also has the group bit set, so it is excluded here to count in one
        // class only.
        l.multicast = !l.broadcast && (da[0] & 1) != 0;
        const int64_t ipType = value(ethernet::pattern_item::kIpType, 0);
        l.ipVersion = ipType == 1 ? 4 : ipType == 2 ? 6 : 0;
        const auto &pattern = entry.HeaderPattern.Data;
        // The destination address starts 16 bytes into an IPv4 header and 24 into an IPv6 one. If
        // the pattern is too short to hold it, nothing is copied.
        const int64_t at = value(ethernet::pattern_item::kIpOffset, 0) + (l.ipVersion == 6 ? 24 : 16);
        const std::size_t size = l.ipVersion == 6 ? 16 : 4;
        if (l.ipVersion != 0 && at >= 0 && static_cast<std::size_t>(at) + size <= pattern.size())
            std::copy_n(pattern.begin() + at, size, l.destinationIp.begin());
        l.testFrame = !load.frameBert && value(kTestFrame, 1) != 0;
        l.flow = flowPlace(s, static_cast<int>(value(kFlowID, n)));
        l.sizeBucket = sizeBucket(l.frameSize, oversize);
        l.gapBucket = gapBucket(l.gapBytes, s, load.lineRateBps);
        // A 1518-byte frame takes 121 ns at 100 Gbit/s, giving 621 ns, and 304 ns at 40 Gbit/s,
        // giving 804 ns.
        l.latencyNs = kLoopDelayNs + static_cast<int64_t>(std::llround(static_cast<double>(l.frameSize) *
                                                                       8.0 / load.lineRateBps * 1e9));
    }
    // With no stream enabled the round is empty, and the division by its duration below must not
    // be reached.
    if (roundBytes <= 0)
        return load;
    const double roundSeconds = roundBytes * 8.0 / load.lineRateBps;
    double lineBytesPerSecond = 0;
    for (int n = 0; n < ethernet::kStreamCount; ++n) {
        EthernetStreamLoad &l = load.streams[static_cast<std::size_t>(n)];
        if (!l.enabled)
            continue;
        l.framesPerSecond = framesPerRound[static_cast<std::size_t>(n)] / roundSeconds;
        lineBytesPerSecond += l.framesPerSecond * (static_cast<double>(l.frameSize) + kFrameOverheadBytes);
    }
    // Gaps below the minimum would take more than the line: the module
    // sends at most line rate.
    const double scale = lineBytesPerSecond * 8.0 / load.lineRateBps;
    // A 64-byte frame with a 4-byte gap fills 76 bytes of the round but costs 84 here, so the
    // rates are divided by about 1.105. One factor for all streams keeps their proportions.
    if (scale > 1.0)
        for (EthernetStreamLoad &l : load.streams)
            l.framesPerSecond /= scale;
    return load;
}

uint64_t EthernetTraffic::sentIn(const Stretch &s, int n, int64_t t) const
{
    const EthernetStreamLoad &l = s.load.streams[static_cast<std::size_t>(n)];
    if (!l.enabled || t <= s.begin)
        return 0;
    const int64_t dt = std::min(t, s.end) - s.begin;
    // A whole frame counts once it has gone; the small term absorbs the
    // rounding of a time that ends exactly on a frame.
    auto frames = static_cast<uint64_t>(
        std::floor(l.framesPerSecond * static_cast<double>(dt) / static_cast<double>(kNsPerSecond) + 1e-6));
    // The limit covers the run, not the stretch: with 100 allowed and 70 sent before, at most 30
    // count here. A changed load whose limit is already passed gives 0 rather than wrapping
    // around.
    if (l.frames != 0) {
        const uint64_t before = s.sentBefore[static_cast<std::size_t>(n)];
        frames = std::min(frames, l.frames > before ? l.frames - before : 0);
    }
    return frames;
}

// The last stretch is enough, as its sentBefore already includes the earlier ones of this run.
// When stopped, all entries are 0.
std::array<uint64_t, 16> EthernetTraffic::sentBy(int64_t t) const
{
    std::array<uint64_t, 16> sent{};
    if (!stretches_.empty() && running_) {
        const Stretch &s = stretches_.back();
        for (int n = 0; n < 16; ++n)
            sent[static_cast<std::size_t>(n)] = s.sentBefore[static_cast<std::size_t>(n)] + sentIn(s, n, t);
    }
    return sent;
}

void EthernetTraffic::open(int64_t now, const EthernetLoad &load, bool errorInsertion,
                           const std::array<uint64_t, 16> &sent)
{
    Stretch s;
    s.begin = now;
    s.load = load;
    s.errorInsertion = errorInsertion;
    s.sentBefore = sent;
    // A limited run ends when its slowest stream has sent its last frame.
    bool limited = true, any = false;
    double lastSeconds = 0;
    for (int n = 0; n < 16; ++n) {
        const EthernetStreamLoad &l = load.streams[static_cast<std::size_t>(n)];
        if (!l.enabled || l.framesPerSecond <= 0)
            continue;
        any = true;
        // A single unlimited stream keeps the whole run from ending by itself.
        if (l.frames == 0) {
            limited = false;
            continue;
        }
        const uint64_t left =
            l.frames > sent[static_cast<std::size_t>(n)] ? l.frames - sent[static_cast<std::size_t>(n)] : 0;
        lastSeconds = std::max(lastSeconds, static_cast<double>(left) / l.framesPerSecond);
    }
    // Rounded up so that the last frame has fully gone by then. With 30 frames left at 10 per
    // second, the end is 3 s from now. If no stream can send, the run stays open until stopped.
    doneAt_ = limited && any ? now + static_cast<int64_t>(std::ceil(lastSeconds * kNsPerSecond))
                             : std::numeric_limits<int64_t>::max();
    stretches_.push_back(s);
}

// Frame limits start again from zero, while the stretches of earlier runs stay and keep counting
// in the totals.
void EthernetTraffic::start(int64_t now, const EthernetLoad &load, bool errorInsertion)
{
    if (running_)
        stop(now);
    running_ = true;
    runStart_ = now;
    open(now, load, errorInsertion, {});
}

void EthernetTraffic::stop(int64_t now)
{
    if (!running_)
        return;
    stretches_.back().end = now;
    running_ = false;
    runEnd_ = now;
    doneAt_ = std::numeric_limits<int64_t>::max();
}

// Leaves runStart_ alone, so the transmit time runs on across the change.
void EthernetTraffic::change(int64_t now, const EthernetLoad &load, bool errorInsertion)
{
    if (!running_)
        return;
    const std::array<uint64_t, 16> sent = sentBy(now);
    stretches_.back().end = now;
    open(now, load, errorInsertion, sent);
}

bool EthernetTraffic::endIfDone(int64_t now)
{
    if (!running_ || now < doneAt_)
        return false;
    // Ends at the computed time, not at the time of the call: a run due at 3 s but polled at 5 s
    // still shows 3 s of transmission.
    stop(doneAt_);
    return true;
}

EthernetCounts EthernetTraffic::totals(int64_t t) const
{
    EthernetCounts c;
    for (const Stretch &s : stretches_) {
        // Stretches are in time order, so none after this one can have begun either.
        if (t <= s.begin)
            break;
        for (int n = 0; n < 16; ++n) {
            const uint64_t f = sentIn(s, n, t);
            if (f == 0)
                continue;
            const EthernetStreamLoad &l = s.load.streams[static_cast<std::size_t>(n)];
            const uint64_t bytes = f * l.frameSize;
            // Needs both the stream's own setting and insertion switched on during that stretch;
            // such frames then count under the errored pairs instead of the good ones.
            const bool errored = l.fcsError && s.errorInsertion;
            // Tx, then what the loop brings back.
            for (const auto &[frames, octets] :
                 errored ? std::array<std::pair<int, int>, 2>{{{14, 7}, {36, 28}}}
                         : std::array<std::pair<int, int>, 2>{{{8, 6}, {30, 27}}}) {
                c[{frames, 0}] += f;
                c[{octets, 0}] += bytes;
            }
            if (l.broadcast || l.multicast)
                for (const auto &[frames, octets] :
                     l.broadcast ? std::array<std::pair<int, int>, 2>{{{17, 18}, {41, 42}}}
                                 : std::array<std::pair<int, int>, 2>{{{19, 20}, {43, 44}}}) {
                    c[{frames, 0}] += f;
                    c[{octets, 0}] += bytes;
                }
            // Size and gap classes include errored frames and streams without test frames, which
            // are skipped only after this.
            c[{80, l.sizeBucket}] += f;
            c[{81, l.sizeBucket}] += f;
            c[{82, l.gapBucket}] += f;
            c[{83, l.gapBucket}] += f;
            if (!l.testFrame)
                continue;
            if (l.flow >= 0) {
                for (int counter : {84, 85})
                    c[{counter, l.flow}] += f;
                for (int counter : {88, 89})
                    c[{counter, l.flow}] += bytes;
            } else {
                for (int counter : {94, 95})
                    c[{counter, 0}] += f;
                for (int counter : {98, 99})
                    c[{counter, 0}] += bytes;
            }
        }
    }
    return c;
}

// Covers the latest run only, unlike the totals, and stands still once that run has stopped.
int64_t EthernetTraffic::transmitNs(int64_t now) const
{
    if (stretches_.empty())
        return 0;
    return (running_ ? now : runEnd_) - runStart_;
}

} // namespace emulator
