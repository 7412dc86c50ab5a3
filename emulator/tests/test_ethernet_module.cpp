// The Ethernet module's blocks from a scenario: the configuration
// statements that set it, the time items of the latencies, the ping entries
// and the growth of a default scenario with every read of the current
// counters.
#include "emulator/ethernet_module.h"
#include "emulator/unitlink.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{

using emulator::EthernetCount;
using emulator::EthernetModule;
using emulator::EthernetScenario;
namespace blocks = emulator::ethernet_blocks;

uint64_t Big(const std::vector<uint8_t> &b, std::size_t at, int size)
{
    uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v = v << 8 | b.at(at + static_cast<std::size_t>(i));
    return v;
}

uint64_t Little(const std::vector<uint8_t> &b, std::size_t at, int size)
{
    uint64_t v = 0;
    for (int i = size; i-- > 0;)
        v = v << 8 | b.at(at + static_cast<std::size_t>(i));
    return v;
}

TEST(EthernetModule, BlocksHaveTheirSizesAndFieldsInEitherOrder)
{
    EthernetScenario s;
    s.currentUpdate = 7;
    s.elapsedSeconds = 0x01020304;
    s.current[{8, 0}] = {0x1122334455667788ull, 3};          // Tx good frames, list A position 8
    s.current[{91, 2}] = {62003004005ull, 1};                // latency flow 2: 1 min 2 s 3 ms 4 us 5 ns
    s.accumulated[{93, 0}] = {static_cast<uint64_t>(-5), 1}; // min latency flow 0: -5 ns
    s.accumulated[{71, 0}] = {9, 1};                         // Rx PINGv6 reply, the last item
    s.monitors[{1, 19}] = {8192, 1};
    s.status[3][3] = 0x1FF;
    s.garpCount = 0xAABBCCDD;
    s.pingValid = 1;
    s.pingStatus = 4;
    s.pingTotals[7] = 3;
    s.pingHistoryMask = 0x80000000;
    s.pingHistory[31] = {{10, 0, 0, 1}, 64, 128, 0xFFFFFFFF};
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big" : "little");
        const auto word = [big](const std::vector<uint8_t> &b, std::size_t at, int size) {
            return big ? Big(b, at, size) : Little(b, at, size);
        };
        const std::vector<uint8_t> cur = EncodeEthernetBlock(s, blocks::kCurrentCounters, big);
        ASSERT_EQ(cur.size(), 2330u);
        EXPECT_EQ(word(cur, 2, 2), 7u);
        EXPECT_EQ(word(cur, 4, 4), 0x01020304u);
        EXPECT_EQ(cur[548 + 8 * 9], 3);
        EXPECT_EQ(word(cur, 548 + 8 * 9 + 1, 8), 0x1122334455667788ull);
        EXPECT_EQ(cur[548], 0); // not in the scenario: not valid
        const uint64_t time = word(cur, 1916 + 2 * 9 + 1, 8);
        EXPECT_EQ(time, 5u | 4u << 10 | 3u << 20 | 2ull << 30 | 1ull << 36 | 1ull << 42);
        const std::vector<uint8_t> acc = EncodeEthernetBlock(s, blocks::kAccumCounters, big);
        ASSERT_EQ(acc.size(), 2465u);
        EXPECT_EQ(word(acc, 2051 + 1, 8), 5u); // negative: sign bit 0
        EXPECT_EQ(word(acc, 2213 + 27 * 9 + 1, 8), 9u);
        const std::vector<uint8_t> mon = EncodeEthernetBlock(s, blocks::kMonitors, big);
        ASSERT_EQ(mon.size(), 261u);
        EXPECT_EQ(word(mon, 104 + 19 * 5 + 1, 4), 8192u);
        const std::vector<uint8_t> st = EncodeEthernetBlock(s, blocks::kStatuses, big);
        ASSERT_EQ(st.size(), 68u);
        EXPECT_EQ(word(st, 64, 4), 0x1FFu); // history B, singles
        const std::vector<uint8_t> garp = EncodeEthernetBlock(s, blocks::kGarp, big);
        ASSERT_EQ(garp.size(), 8u);
        EXPECT_EQ(word(garp, 2, 2), 1u);
        EXPECT_EQ(word(garp, 4, 4), 0xAABBCCDDu);
        const std::vector<uint8_t> ping = EncodeEthernetBlock(s, blocks::kPing, big);
        ASSERT_EQ(ping.size(), 940u);
        EXPECT_EQ(word(ping, 4, 4), 4u);
        EXPECT_EQ(word(ping, 36, 4), 3u);
        EXPECT_EQ(word(ping, 40, 4), 0x80000000u);
        const std::size_t entry = 44 + 31 * 28;
        EXPECT_EQ(Big(ping, entry, 4), 0x0A000001u); // the address as it stands
        EXPECT_EQ(word(ping, entry + 24, 4), 0xFFFFFFFFu);
        EXPECT_EQ(EncodeEthernetBlock(s, 0x3301, big).size(), 388u); // resolve records, all stopped
        EXPECT_TRUE(EncodeEthernetBlock(s, 0x3303, big).empty());
    }
}

// A growing scenario ("ethernet APP grow on"): every read of the current
// counters adds its values to the accumulated side.
TEST(EthernetModule, GrowingScenarioGrowsWithEveryReadOfTheCurrentCounters)
{
    EthernetScenario s;
    s.growing = true;
    s.current[{8, 0}] = {4063719, 1};
    s.current[{91, 0}] = {1234, 1};
    s.accumulated[{8, 0}] = {10, 1};
    s.accumulated[{92, 0}] = {1500, 1};
    EthernetModule module(s);
    const EthernetScenario start = module.scenario();
    const uint64_t perPeriod = start.current.at({8, 0}).value;
    const uint64_t before = start.accumulated.at({8, 0}).value;
    ASSERT_TRUE(module.block(blocks::kAccumCounters, true).has_value());
    EXPECT_EQ(module.scenario().accumulated.at({8, 0}).value, before);
    for (int n = 1; n <= 4; ++n) {
        ASSERT_TRUE(module.block(blocks::kCurrentCounters, true).has_value());
        EXPECT_EQ(module.scenario().accumulated.at({8, 0}).value,
                  before + perPeriod * static_cast<uint64_t>(n));
        EXPECT_EQ(module.scenario().elapsedSeconds, static_cast<uint32_t>(n / 2));
    }
    // Latencies are samples, not sums.
    EXPECT_EQ(module.scenario().accumulated.count({91, 0}), 0u);
    EXPECT_EQ(module.scenario().accumulated.at({92, 0}).value, start.accumulated.at({92, 0}).value);
    EXPECT_FALSE(module.block(0x1234, true).has_value());
}

// The default scenario is a live module: link up and every lane locked,
// but nothing counted, valid or not, until its functions run.
TEST(EthernetModule, DefaultScenarioCountsNothingUntilItsFunctionsRun)
{
    const EthernetScenario s = emulator::DefaultEthernetScenario();
    EXPECT_TRUE(s.live);
    EXPECT_FALSE(s.growing);
    EthernetModule module(s, emulator::kEthernet100GMode);
    int64_t now = 5 * emulator::kNsPerSecond;
    module.setClock([&now] { return now; });
    const auto txFrames = [&module] {
        const std::vector<uint8_t> b = *module.block(blocks::kAccumCounters, true);
        return Big(b, 548 + 7 * 9 + 1, 8);
    };
    now += 3 * emulator::kNsPerSecond;
    EXPECT_EQ(txFrames(), 0u);
    const std::vector<uint8_t> st = *module.block(blocks::kStatuses, true);
    EXPECT_EQ(Big(st, 4, 4), 0xFFFFFu); // lanes measured
    EXPECT_EQ(Big(st, 20, 4), 0u);      // none out of lock
    EXPECT_EQ(Big(st, 32, 4), 0u);      // the link up: no alarm state set
    module.operated(0);
    module.operated(4); // stream 1 of the defaults: 64 bytes at gap 12
    now += emulator::kNsPerSecond;
    EXPECT_EQ(txFrames(), 148809523u); // 12.5e9 / 84 in one second, whole frames
}

TEST(EthernetModule, ConfigurationStatements)
{
    emulator::UnitLinkUnit unit;
    std::string error;
    const char *good[] = {
        "application eth ethernet",
        "ethernet eth counter current 8 0 100",
        "ethernet eth counter accumulated 2 19 5 3",
        "ethernet eth counter current 91 0 -1500",
        "ethernet eth monitor 1 3 40 0",
        "ethernet eth status 1 3 1ff",
        "ethernet eth update 0 1",
        "ethernet eth elapsed 61",
        "ethernet eth garp 1 12",
        "ethernet eth ping 1 4 1 2 3 4 5 6 7 8",
        "ethernet eth history 3 192.168.0.9 64 128 4294967295",
        "ethernet eth grow on  # counting",
        "ethernet eth arp 2 3 00-1A-2B-3C-4D-5E 1 3 2",
        "ethernet eth arp 15 1 timeout",
        "ethernet eth arpend on",
        "ethernet eth pingrun 2 timeout",
    };
    for (const char *line : good)
        EXPECT_TRUE(unit.applyStatement(line, error)) << line << ": " << error;
    const auto module = std::dynamic_pointer_cast<EthernetModule>(unit.measureSource("eth"));
    ASSERT_NE(module, nullptr);
    const EthernetScenario s = module->scenario();
    EXPECT_EQ(s.current.at({8, 0}).value, 100u);
    EXPECT_EQ(s.current.at({8, 0}).flags, 1);
    EXPECT_EQ(s.accumulated.at({2, 19}).flags, 3);
    EXPECT_EQ(static_cast<int64_t>(s.current.at({91, 0}).value), -1500);
    EXPECT_EQ(s.monitors.at({1, 3}).flags, 0);
    EXPECT_EQ(s.status[1][3], 0x1FFu);
    EXPECT_EQ(s.currentUpdate, 0);
    EXPECT_EQ(s.accumulatedUpdate, 1);
    EXPECT_EQ(s.elapsedSeconds, 61u);
    EXPECT_EQ(s.garpCount, 12u);
    EXPECT_EQ(s.pingStatus, 4u);
    EXPECT_EQ(s.pingTotals[7], 8u);
    EXPECT_EQ(s.pingHistoryMask, 1u << 3);
    EXPECT_EQ(s.pingHistory[3].address[3], 9);
    EXPECT_EQ(s.pingHistory[3].time, 0xFFFFFFFFu);
    EXPECT_TRUE(s.growing);
    EXPECT_TRUE(s.arp[2].valid && s.arp[2].resolves);
    EXPECT_EQ(s.arp[2].executingReads, 3u);
    EXPECT_EQ(s.arp[2].mac, (std::array<uint8_t, 6>{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
    EXPECT_EQ(s.arp[2].pingReads, 1u);
    EXPECT_EQ(s.arp[2].pingRequests, 3u);
    EXPECT_EQ(s.arp[2].pingReplies, 2u);
    EXPECT_TRUE(s.arp[15].valid);
    EXPECT_FALSE(s.arp[15].resolves);
    EXPECT_FALSE(s.arp[0].valid);
    EXPECT_TRUE(s.resolveEnds);
    EXPECT_TRUE(s.pingRun.scripted);
    EXPECT_EQ(s.pingRun.executingReads, 2u);
    EXPECT_EQ(s.pingRun.endStatus, 2u);

    const char *bad[] = {
        "ethernet nobody counter current 8 0 1", // no such application
        "ethernet eth counter both 8 0 1",       // no such side
        "ethernet eth counter current 8 0 1 4",  // flags beyond valid and overflow
        "ethernet eth counter current 8 0 x",    // no value
        "ethernet eth status 4 0 1",             // no such group
        "ethernet eth history 32 1.2.3.4 1 1 1", // no such entry
        "ethernet eth history 1 1.2.3 1 1 1",    // not an address
        "ethernet eth ping 1 4 1 2",             // totals missing
        "ethernet eth grow maybe",
        "ethernet eth speed 10",
        "ethernet eth arp 16 1 timeout",       // no such stream
        "ethernet eth arp 1 1 00-1A-2B-3C-4D", // not an address
        "ethernet eth arp 1 1 timeout 1 3",    // ping replies missing
        "ethernet eth arpend maybe",
        "ethernet eth pingrun 2 lost", // no such end
        "ethernet eth pingrun done",   // reads missing
        "application eth ethernet fancy",
    };
    for (const char *line : bad)
        EXPECT_FALSE(unit.applyStatement(line, error)) << line;
    EXPECT_EQ(module->scenario().current.at({8, 0}).value, 100u); // nothing changed

    ASSERT_TRUE(unit.applyStatement("application demo ethernet default", error));
    const auto demo = std::dynamic_pointer_cast<EthernetModule>(unit.measureSource("demo"));
    ASSERT_NE(demo, nullptr);
    EXPECT_TRUE(demo->scenario().live);
}

// Reads of block 0x3301 while the resolve runs follow each stream's
// script; the function states show in the single statuses.
TEST(EthernetModule, ResolveScriptsAndFunctionStates)
{
    EthernetScenario s;
    s.arp[0] = {true, 2, true, {2, 0, 0, 0, 0, 9}, 1, 3, 3}; // resolves, pings with replies
    s.arp[1] = {true, 1, false};                             // times out
    s.arp[4] = {true, 5, true, {2, 0, 0, 0, 0, 4}};          // still executing when stopped
    EthernetModule module(s);
    struct Rec {
        uint64_t arp, ping, replies, requests;
    };
    const auto record = [&module](int n) {
        const std::vector<uint8_t> b = *module.block(blocks::kArp, true);
        EXPECT_EQ(b.size(), 388u);
        EXPECT_EQ(Big(b, 2, 2), 0x13u);
        const std::size_t at = 4 + 24 * static_cast<std::size_t>(n);
        return Rec{Big(b, at, 4), Big(b, at + 12, 4), Big(b, at + 16, 4), Big(b, at + 20, 4)};
    };
    const auto singles = [&module](int group) {
        return Big(*module.block(blocks::kStatuses, true), 4 + 16 * static_cast<std::size_t>(group) + 12, 4);
    };
    EXPECT_EQ(record(0).arp, 0u); // not started: stopped, however often read
    EXPECT_EQ(record(0).arp, 0u);
    EXPECT_EQ(singles(1), 0u);
    EXPECT_EQ(singles(0), 0x1E0u);

    module.operated(25); // reply
    module.operated(31); // resolve
    EXPECT_EQ(singles(1), emulator::kReplyStatusBit | emulator::kResolveStatusBit);
    // stream 0 over four reads: executing twice, then done and pinging, then the ping done
    struct Step {
        uint64_t arp0, ping0, replies0, requests0, arp1;
    } steps[] = {{1, 0, 0, 0, 1}, {1, 0, 0, 0, 2}, {3, 1, 0, 3, 2}, {3, 2, 3, 3, 2}};
    for (const Step &st : steps) {
        const std::vector<uint8_t> b = *module.block(blocks::kArp, true);
        EXPECT_EQ(Big(b, 4, 4), st.arp0);
        EXPECT_EQ(Big(b, 16, 4), st.ping0);
        EXPECT_EQ(Big(b, 20, 4), st.replies0);
        EXPECT_EQ(Big(b, 24, 4), st.requests0);
        EXPECT_EQ(Big(b, 28, 4), st.arp1);
        EXPECT_EQ(Big(b, 4 + 24 * 4, 4), 1u);
    }
    const std::vector<uint8_t> b = *module.block(blocks::kArp, true);
    EXPECT_EQ(Big(b, 8, 4), 0x02000000u); // the address's first four bytes
    EXPECT_EQ(Big(b, 12, 2), 0x0009u);

    module.operated(32); // resolve stop: the executing stream stops, the others keep their result
    EXPECT_EQ(singles(1), emulator::kReplyStatusBit);
    EXPECT_EQ(record(4).arp, 0u);
    EXPECT_EQ(record(0).arp, 3u);
    EXPECT_EQ(record(0).replies, 3u);
    EXPECT_EQ(record(1).arp, 2u);

    module.operated(27);
    module.operated(33);
    module.operated(26);
    EXPECT_EQ(module.runningFunctions(), emulator::kGarpStatusBit | emulator::kPingStatusBit);
    module.operated(31); // a new run starts from the beginning
    EXPECT_EQ(record(0).arp, 1u);
}

// A scripted ping run: executing with no totals until its reads are done,
// then the scenario's totals and history in the end state and the function
// stopped by the module; a scripted resolve that ends stops itself.
TEST(EthernetModule, ScriptedPingRunAndAResolveThatEnds)
{
    EthernetScenario s;
    s.pingTotals = {1, 2, 3, 4, 5, 6, 7, 8};
    s.pingHistoryMask = 1;
    s.pingHistory[0] = {{10, 0, 0, 1}, 64, 128, 12};
    s.pingRun = {true, 2, 4};
    s.arp[3] = {true, 1, true, {2, 0, 0, 0, 0, 3}};
    s.resolveEnds = true;
    EthernetModule module(s);
    struct Ping {
        uint64_t valid, status, firstTotal, mask;
    };
    const auto ping = [&module] {
        const std::vector<uint8_t> b = *module.block(blocks::kPing, false);
        EXPECT_EQ(b.size(), 940u);
        return Ping{Little(b, 2, 2), Little(b, 4, 4), Little(b, 8, 4), Little(b, 40, 4)};
    };
    const auto same = [](const Ping &a, const Ping &b) {
        return a.valid == b.valid && a.status == b.status && a.firstTotal == b.firstTotal && a.mask == b.mask;
    };
    EXPECT_TRUE(same(ping(), {0, 0, 0, 0})); // before any run
    module.operated(33);
    for (const Ping &step : {Ping{1, 3, 0, 0}, Ping{1, 3, 0, 0}, Ping{1, 4, 1, 1}, Ping{1, 4, 1, 1}})
        EXPECT_TRUE(same(ping(), step));
    EXPECT_EQ(module.runningFunctions(), 0u);
    module.operated(33); // a new run executes again
    EXPECT_TRUE(same(ping(), {1, 3, 0, 0}));

    module.operated(31);
    module.block(blocks::kArp, true); // stream 3 executing
    EXPECT_EQ(module.runningFunctions(), emulator::kPingStatusBit | emulator::kResolveStatusBit);
    module.block(blocks::kArp, true); // done: the resolve stops
    EXPECT_EQ(module.runningFunctions(), emulator::kPingStatusBit);
    const std::vector<uint8_t> b = *module.block(blocks::kArp, true);
    EXPECT_EQ(Big(b, 4 + 24 * 3, 4), 3u); // and keeps its result
}

} // namespace
