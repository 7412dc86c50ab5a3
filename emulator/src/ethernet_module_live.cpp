// The live Ethernet module: counters from what its settings send, the
// counter, stream and error/alarm functions as the operations left them,
// and resolve and ping answered for the configured addresses.
#include "emulator/ethernet_module.h"

#include "app/EthernetParams.h"

#include "framework/MeasData.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include <algorithm>
#include <chrono>

namespace emulator
{
namespace
{

// The TTL of every reply and the reply times (ms): 11, 14, 12, 15, 13 in
// turn, above the 10 ms the result sheet and the remote reply show as "< 10"
// and "10", so that a run shows times that differ.
constexpr uint32_t kPingReplyTtl = 64;
uint32_t pingReplyTime(uint32_t n)
{
    return 11 + n * 3 % 5;
}

int64_t steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An IPv4 address parameter: byte i of the address is byte position i; an
// IPv6 address is two parameters, positions 7..0 of the first, then of the second.
std::array<uint8_t, 16> addressParam(const EthernetSettings &s, uint16_t id, bool ipv6)
{
    std::array<uint8_t, 16> a{};
    const auto bytes = [&s](uint16_t pid) {
        return dynamic_cast<const framework::TBinaryParameter *>(s.params().FindFromID(pid));
    };
    if (!ipv6) {
        if (const auto *p = bytes(id))
            for (int i = 0; i < 4; ++i)
                a[static_cast<std::size_t>(i)] = p->Bytes(i);
        return a;
    }
    for (int half = 0; half < 2; ++half)
        if (const auto *p = bytes(static_cast<uint16_t>(id + half)))
            for (int i = 0; i < 8; ++i)
                a[static_cast<std::size_t>(8 * half + i)] = p->Bytes(7 - i);
    return a;
}

// Counters every period carries, valid even at 0.
constexpr int kPlainCounters[] = {3,  6,  7,  8,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 27, 28, 29,
                                  30, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 49, 50, 51, 54,
                                  55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71};

} // namespace

std::array<uint8_t, 6> EthernetResolvedMac(int ipVersion, const std::array<uint8_t, 16> &ip)
{
    const std::size_t from = ipVersion == 6 ? 12 : 0;
    return {0x02,         static_cast<uint8_t>(ipVersion == 6 ? 0x06 : 0x00),
            ip[from],     ip[from + 1],
            ip[from + 2], ip[from + 3]};
}

void EthernetModule::setClock(Clock clock)
{
    std::lock_guard<std::mutex> g(mutex_);
    clock_ = std::move(clock);
}

bool EthernetModule::counterRunning() const
{
    std::lock_guard<std::mutex> g(mutex_);
    return counting_;
}

bool EthernetModule::streamRunning()
{
    std::lock_guard<std::mutex> g(mutex_);
    advanceLive(clock_ ? clock_() : steadyNow());
    return traffic_.running();
}

void EthernetModule::advanceLive(int64_t now)
{
    traffic_.endIfDone(now);
    const uint64_t revision = settings_ ? settings_->revision() : 0;
    if (revision == loadRevision_)
        return;
    loadRevision_ = revision;
    if (settings_)
        load_ = EthernetLoadOf(*settings_);
    traffic_.change(now, load_, errorInsertion_);
}

bool EthernetModule::liveOperated(uint32_t code)
{
    const int64_t now = clock_ ? clock_() : steadyNow();
    advanceLive(now);
    switch (code) {
    case 0: // a counter start counts afresh
        counting_ = true;
        counterStart_ = now;
        return true;
    case 1:
        if (counting_) {
            counting_ = false;
            counterStop_ = now;
        }
        return true;
    case 4:
        traffic_.start(now, load_, errorInsertion_);
        return true;
    case 5:
        traffic_.stop(now);
        return true;
    case 6:
    case 7:
        errorInsertion_ = code == 6;
        traffic_.change(now, load_, errorInsertion_);
        return true;
    case 33:
        pingSent_ = 0;
        pingResolving_ = false;
        return false;
    default:
        return false;
    }
}

std::optional<std::vector<uint8_t>> EthernetModule::liveBlock(uint32_t item, bool bigEndian)
{
    const int64_t now = clock_ ? clock_() : steadyNow();
    advanceLive(now);
    switch (item) {
    case ethernet_blocks::kCurrentCounters:
    case ethernet_blocks::kAccumCounters:
    case ethernet_blocks::kMonitors: {
        EthernetScenario shown = scenario_;
        liveCounters(shown, now);
        return EncodeEthernetBlock(shown, item, bigEndian);
    }
    case framework::kMeasBlockCommonStatus:
        return commonStatusBlock(bigEndian);
    case ethernet_blocks::kArp: {
        const bool scripted =
            std::any_of(scenario_.arp.begin(), scenario_.arp.end(), [](const auto &a) { return a.valid; });
        if (scripted || !settings_)
            return std::nullopt;
        if ((running_ & kResolveStatusBit) != 0)
            advanceLiveResolve();
        const auto taking = static_cast<uint16_t>(settings_->intValue(ethernet::ID_RESOLVE_ON_OFF) |
                                                  settings_->intValue(ethernet::ID_RESOLVE_PING_ON_OFF));
        uint16_t mask = 0;
        for (int n = 0; n < 16; ++n)
            if ((taking >> n & 1) != 0 && load_.streams[static_cast<std::size_t>(n)].enabled)
                mask = static_cast<uint16_t>(mask | 1u << n);
        return EncodeArpBlock(mask, arpRecords_, bigEndian);
    }
    case ethernet_blocks::kPing:
        if (scenario_.pingRun.scripted || !settings_)
            return std::nullopt;
        return livePingBlock(bigEndian);
    default:
        return std::nullopt;
    }
}

void EthernetModule::liveCounters(EthernetScenario &shown, int64_t now) const
{
    // One module period is one second from the counter start; the current
    // side holds the last whole period, the accumulated side everything
    // since the start up to its end (up to the stop once stopped).
    const int64_t stop = counting_ ? now : counterStop_;
    const int64_t elapsed = std::max<int64_t>(0, stop - counterStart_) / kNsPerSecond;
    const int64_t end = counting_ ? counterStart_ + elapsed * kNsPerSecond : stop;
    const int64_t periodBegin = std::max(counterStart_, end - kNsPerSecond);
    const EthernetCounts atEnd = traffic_.totals(end);
    const EthernetCounts atStart = traffic_.totals(counterStart_);
    const EthernetCounts atPeriod = traffic_.totals(periodBegin);
    const int lanes = EthernetLaneCount(startupMode());

    const auto fill = [&](std::map<EthernetScenario::Key, EthernetCount> &side, const EthernetCounts &from,
                          int64_t ns) {
        side.clear();
        for (int c : kPlainCounters)
            side[{c, 0}] = {0, 1};
        for (int lane = 0; lane < lanes; ++lane)
            for (int c : {0, 1, 2})
                side[{c, lane}] = {0, 1};
        for (int c : {80, 81, 82, 83})
            for (int p = 0; p < 8; ++p)
                side[{c, p}] = {0, 1};
        for (int c : {84, 85, 88, 89, 90})
            for (int p = 0; p < 16; ++p)
                side[{c, p}] = {0, 1};
        for (int c : {94, 95, 98, 99})
            side[{c, 0}] = {0, 1};
        for (const auto &[key, value] : atEnd) {
            const auto before = from.find(key);
            side[key] = {value - (before == from.end() ? 0 : before->second), 1};
        }
        // The PCS denominators: 64-bit blocks and bits of the line in the time counted.
        const double seconds = static_cast<double>(ns) / static_cast<double>(kNsPerSecond);
        const auto blocks = static_cast<uint64_t>(load_.lineRateBps / 64.0 * seconds);
        const auto bits = static_cast<uint64_t>(load_.lineRateBps * seconds);
        for (int c : {72, 73, 75})
            side[{c, 0}] = {blocks, 1};
        side[{74, 0}] = {bits, 1};
        side[{52, 0}] = {bits, 1};
        side[{29, 0}] = {side[{8, 0}].value - std::min(side[{8, 0}].value, side[{30, 0}].value), 1};
    };
    fill(shown.current, atPeriod, end - periodBegin);
    fill(shown.accumulated, atStart, end - counterStart_);
    // The rates of the period in bit/s.
    const int64_t periodNs = end - periodBegin;
    for (const auto &[rate, bytes] : {std::pair<int, int>{4, 6}, {25, 27}})
        shown.current[{rate, 0}] = {
            periodNs <= 0 ? 0
            : periodNs == kNsPerSecond
                ? shown.current[{bytes, 0}].value * 8
                : static_cast<uint64_t>(static_cast<long double>(shown.current[{bytes, 0}].value) * 8.0L *
                                        static_cast<long double>(kNsPerSecond) /
                                        static_cast<long double>(periodNs)),
            1};

    // Latencies of the flows that carried test frames: the loop's delay
    // of the streams counted in the flow.
    const auto latency = [this](int flow, bool other) {
        int64_t low = 0, high = 0;
        bool any = false;
        for (const EthernetStreamLoad &l : load_.streams) {
            if (!l.enabled || !l.testFrame || (other ? l.flow >= 0 : l.flow != flow))
                continue;
            low = any ? std::min(low, l.latencyNs) : l.latencyNs;
            high = any ? std::max(high, l.latencyNs) : l.latencyNs;
            any = true;
        }
        return std::pair<int64_t, int64_t>{any ? low : 0, any ? high : 0};
    };
    for (int p = 0; p <= 16; ++p) {
        const bool other = p == 16;
        const int place = other ? 0 : p;
        const auto [low, high] = latency(p, other);
        if (shown.current[{other ? 95 : 85, place}].value > 0)
            shown.current[{other ? 100 : 91, place}] = {static_cast<uint64_t>(low), 1};
        if (shown.accumulated[{other ? 95 : 85, place}].value > 0) {
            shown.accumulated[{other ? 101 : 92, place}] = {static_cast<uint64_t>(high), 1};
            shown.accumulated[{other ? 102 : 93, place}] = {static_cast<uint64_t>(low), 1};
        }
    }
    const uint16_t update = counting_ ? 1 : 0;
    shown.currentUpdate = update;
    shown.accumulatedUpdate = update;
    shown.elapsedSeconds = static_cast<uint32_t>(elapsed);
    shown.monitors[{10, 0}] = {static_cast<uint64_t>(traffic_.transmitNs(now)), 1};
}

std::vector<uint8_t> EthernetModule::commonStatusBlock(bool bigEndian) const
{
    // Bit 0 stream, 1 error/alarm insertion, 2 error/alarm detected, 3 CDR
    // unlock, 4-13 its lanes, 14 system error, 15 clock loss: all measured.
    const uint32_t valid = 0xFFFF;
    const uint32_t state = (traffic_.running() ? 1u : 0u) | (errorInsertion_ ? 2u : 0u);
    std::vector<uint8_t> b(20, 0);
    const auto word = [&](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] =
                static_cast<uint8_t>(v >> (bigEndian ? 8 * (3 - i) : 8 * i));
    };
    word(4, valid);
    word(8, state);
    return b;
}

void EthernetModule::advanceLiveResolve()
{
    // Every stream taking part resolves at its second read (its first one
    // executing); a stream with ping then pings for one read and is done
    // with every reply. A stream with no IP header to resolve times out.
    ++resolveReads_;
    const int64_t resolveBits = settings_->intValue(ethernet::ID_RESOLVE_ON_OFF);
    const int64_t pingBits = settings_->intValue(ethernet::ID_RESOLVE_PING_ON_OFF);
    const auto pingCount = static_cast<uint32_t>(settings_->intValue(ethernet::ID_RESOLVE_PING_COUNT, 4));
    const bool gateway = settings_->intValue(ethernet::ID_RESOLVE_TARGET) == 1;
    bool executing = false;
    for (int n = 0; n < 16; ++n) {
        const EthernetStreamLoad &l = load_.streams[static_cast<std::size_t>(n)];
        const bool pings = (pingBits >> n & 1) != 0;
        if (((resolveBits | pingBits) >> n & 1) == 0 || !l.enabled)
            continue;
        EthernetArpRecord &r = arpRecords_[static_cast<std::size_t>(n)];
        r = EthernetArpRecord{};
        if (resolveReads_ == 1) {
            r.arpState = 1;
            executing = true;
            continue;
        }
        if (l.ipVersion == 0) {
            r.arpState = 2;
            continue;
        }
        const std::array<uint8_t, 16> ip =
            gateway ? addressParam(*settings_,
                                   l.ipVersion == 6 ? ethernet::ID_GATEWAY_IPV6 : ethernet::ID_GATEWAY_IPV4,
                                   l.ipVersion == 6)
                    : l.destinationIp;
        r.arpState = 3;
        r.mac = EthernetResolvedMac(l.ipVersion, ip);
        if (!pings)
            continue;
        r.pingRequests = pingCount;
        if (resolveReads_ == 2) {
            r.pingState = 1;
            executing = true;
        } else {
            r.pingState = 2;
            r.pingReplies = pingCount;
        }
    }
    // The function ends by itself once every stream is done.
    if (!executing)
        running_ &= ~kResolveStatusBit;
}

std::vector<uint8_t> EthernetModule::livePingBlock(bool bigEndian)
{
    // Each read while the ping runs is one request answered at once; with
    // MAC resolve on, the first read resolves the target. A single run ends
    // by itself with its last reply; a repeated one runs until stopped.
    EthernetScenario shown = scenario_;
    const bool running = (running_ & kPingStatusBit) != 0;
    const bool resolveFirst = settings_->intValue(ethernet::ID_PING_MAC_RESOLVE, 1) != 0;
    const bool repeat = settings_->intValue(ethernet::ID_PING_MODE) == 1;
    const auto count =
        static_cast<uint32_t>(std::max<int64_t>(1, settings_->intValue(ethernet::ID_PING_SEND_COUNT, 4)));
    if (running) {
        ++pingReads_;
        pingResolving_ = resolveFirst && pingReads_ == 1;
        if (!pingResolving_ && (repeat || pingSent_ < count))
            ++pingSent_;
    }
    const bool done = !repeat && pingSent_ >= count;
    if (running && done)
        running_ &= ~kPingStatusBit;
    shown.pingValid = pingRan_ ? 1 : 0;
    shown.pingStatus = !pingRan_ ? 0 : done ? 4 : !running ? 0 : pingResolving_ ? 1 : 3;
    shown.pingTotals = {};
    shown.pingHistoryMask = 0;
    shown.pingHistory = {};
    if (!pingRan_)
        return EncodeEthernetBlock(shown, ethernet_blocks::kPing, bigEndian);
    const bool resolved = resolveFirst && (pingSent_ > 0 || !pingResolving_);
    shown.pingTotals[0] = resolveFirst ? 1 : 0;
    shown.pingTotals[1] = resolved ? 1 : 0;
    shown.pingTotals[2] = pingSent_;
    shown.pingTotals[3] = pingSent_;
    const bool ipv6 = settings_->intValue(ethernet::ID_PING_IP_MODE) != 0;
    const std::array<uint8_t, 16> target =
        addressParam(*settings_, ipv6 ? ethernet::ID_PING_TARGET_IPV6 : ethernet::ID_PING_TARGET_IPV4, ipv6);
    const auto size = static_cast<uint32_t>(settings_->intValue(ethernet::ID_PING_PACKET_SIZE, 64));
    const auto step = static_cast<uint32_t>(settings_->intValue(ethernet::ID_PING_PACKET_SIZE_STEP, 0));
    uint32_t low = 0, high = 0;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < pingSent_; ++i) {
        const uint32_t t = pingReplyTime(i);
        low = i == 0 ? t : std::min(low, t);
        high = std::max(high, t);
        sum += t;
        if (i + 32 < pingSent_)
            continue; // the history keeps the last 32 replies
        EthernetPingEntry &e = shown.pingHistory[i % 32];
        e = {target, size + step * i, kPingReplyTtl, t};
        shown.pingHistoryMask |= 1u << (i % 32);
    }
    shown.pingTotals[4] = low;
    shown.pingTotals[5] = high;
    shown.pingTotals[6] = pingSent_ > 0 ? static_cast<uint32_t>(sum / pingSent_) : 0;
    return EncodeEthernetBlock(shown, ethernet_blocks::kPing, bigEndian);
}

} // namespace emulator
