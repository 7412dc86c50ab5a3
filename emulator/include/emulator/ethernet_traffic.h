// What an Ethernet module transmits from its settings and how much of it it
// has sent at a given time: the enabled streams' frame rates (their sequence
// round at the module's line rate, bounded so that frames with their
// preamble and minimum gap never exceed the line), frame sizes, flows and
// error insertion, and the frames of a limited run (repeat or time), after
// which the stream function ends by itself. The module loops its transmitter
// to its receiver, so every count holds for both sides.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace emulator
{

class EthernetSettings;

constexpr int64_t kNsPerSecond = 1000000000;

// 40 Gbit/s for the 40GbE startup modes 4-7, 100 Gbit/s for the others.
double EthernetLineRateBps(int startupMode);
// Lanes of the PCS counters: 4 for the 40GbE modes, 20 for the others.
int EthernetLaneCount(int startupMode);

// One stream as the module sends it.
struct EthernetStreamLoad {
    bool enabled = false;
    double framesPerSecond = 0;
    uint64_t frameSize = 0; // DA through FCS; the mean of a random size
    double gapBytes = 0;    // the mean gap after a frame
    uint64_t frames = 0;    // frames of one run; 0 without end (continuous)
    bool fcsError = false;  // FCS error insertion is configured
    bool broadcast = false;
    bool multicast = false;
    bool testFrame = false;
    int flow = -1;      // flow counting place 0-15; -1 counts as "other"
    int sizeBucket = 0; // place of the frame-size distribution
    int gapBucket = 0;  // place of the gap-size distribution
    int64_t latencyNs = 0;
    // The IP version (4, 6; 0 for a stream without an IP header that ARP or
    // NDP could resolve) and its destination address (IPv4 in the first 4).
    int ipVersion = 0;
    std::array<uint8_t, 16> destinationIp{};
};

struct EthernetLoad {
    std::array<EthernetStreamLoad, 16> streams{};
    double lineRateBps = 1e11;
    bool frameBert = false;
};

// The load of the settings as they stand (nothing enabled when the settings
// make no streams).
EthernetLoad EthernetLoadOf(const EthernetSettings &settings);

// Counts by counter number and place, as the counter blocks carry them.
using EthernetCounts = std::map<std::pair<int, int>, uint64_t>;

// The stream function over time (nanoseconds of a steady clock). Every
// change of what is sent (a start, a stop, new settings, error insertion on
// or off) closes one stretch of sending and opens the next; the frames sent
// so far count against the run's limit.
class EthernetTraffic
{
  public:
    void start(int64_t now, const EthernetLoad &load, bool errorInsertion);
    void stop(int64_t now);
    // What is sent changes while the function runs.
    void change(int64_t now, const EthernetLoad &load, bool errorInsertion);
    // When a limited run has sent all its frames by `now`, the function ends
    // at the time the last frame went; true when it ended.
    bool endIfDone(int64_t now);
    bool running() const { return running_; }
    // Everything sent from the first start up to `t`.
    EthernetCounts totals(int64_t t) const;
    // Nanoseconds the current (or last) run has been sending by `now`.
    int64_t transmitNs(int64_t now) const;

  private:
    struct Stretch {
        int64_t begin = 0;
        int64_t end = std::numeric_limits<int64_t>::max();
        EthernetLoad load;
        bool errorInsertion = false;
        std::array<uint64_t, 16> sentBefore{}; // frames of this run sent before the stretch
    };
    uint64_t sentIn(const Stretch &s, int n, int64_t t) const;
    void open(int64_t now, const EthernetLoad &load, bool errorInsertion,
              const std::array<uint64_t, 16> &sent);
    std::array<uint64_t, 16> sentBy(int64_t t) const;

    std::vector<Stretch> stretches_;
    bool running_ = false;
    int64_t runStart_ = 0;
    int64_t runEnd_ = 0;
    int64_t doneAt_ = std::numeric_limits<int64_t>::max();
};

} // namespace emulator
