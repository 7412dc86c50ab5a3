// What a remote controller waits for: round trips of a command through the
// whole tester. The unit emulator with its Ethernet modules and the main
// program from a copy of the program folder, both as processes on free ports
// (ProductRun.h, as the product test starts them), driven over TCP on the
// remote port by the same controller the tests use:
//   identity   "*IDN?", answered by the remote-control stack and the manager;
//   tgframe    ":CALCulate:DATA? TGFRAME", from the channel's measurement data;
//   setting    a counter setting the channel sends to the module, and its
//              query, in one program message;
//   units      one program message of 30,000 "*OPC" units and a final
//              "*OPC?", against the parser alone taking the same units apart
//              in this process (its floor), as units per second.
// The floors, measured in the same run by the same controller: a bare TCP
// echo on 127.0.0.1 that answers each line with the product's reply, and for
// the setting that echo with one request/response of the unit link's frame
// sizes (a write request with the setting packet and its reply) made by the
// echo's server before it answers. At the end, the spread of each one's
// trips (the median, the 99th percentile and the share of the time spent in
// trips of over a millisecond, those that waited behind other work of the
// tester, such as a window's update tick), then one "figure" line per pair.
#include "orvelin_test_folders.h"

#include "ProductRun.h"

#include "scpi/parser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using producttest::Ask;
using producttest::Controller;
using producttest::ProductRun;

std::map<std::string, double> g_nsPerTrip;
std::map<std::string, std::vector<double>> g_tripUs; // every trip's time, in microseconds
std::unique_ptr<Controller> g_tester;                // the session on the tester
std::string g_identity;                              // the product's replies, which the floor sends back
std::string g_tgframe;
// The 100GbE channel of slot 1, selected once a session.
const std::string kSelectSlot1 = ":UENTry:ID 1;:UENTry:ID?";

// The unit link's frames of one setting write: a 16-byte command head, the
// 16-byte setting packet head and one item of 16-bit id, 16-bit slot and an
// eight-byte value; the reply is a 16-byte head and a 32-bit result.
constexpr std::size_t kUnitWriteRequest = 16 + 16 + 12;
constexpr std::size_t kUnitWriteReply = 16 + 4;

bool g_failed = false; // a figure that could not be measured fails the run

void Fail(benchmark::State &state, const std::string &why)
{
    g_failed = true;
    state.SkipWithError(why.c_str());
}

void Record(const char *name, benchmark::State &state, std::chrono::steady_clock::duration spent, long trips)
{
    if (trips > 0)
        g_nsPerTrip[name] =
            double(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count()) / double(trips);
    state.SetItemsProcessed(trips);
}

// Reads up to and with the next LF from `peer` (what came before a time-out
// or the end otherwise).
bool ReadLine(port::TcpClient &peer, std::string &pending, std::string &line)
{
    for (;;) {
        const std::size_t lf = pending.find('\n');
        if (lf != std::string::npos) {
            line = pending.substr(0, lf + 1);
            pending.erase(0, lf + 1);
            return true;
        }
        uint8_t buf[512];
        std::size_t n = 0;
        if (peer.receiveSome(buf, sizeof buf, 5000, n) != port::NetResult::Ok || n == 0)
            return false;
        pending.append(reinterpret_cast<const char *>(buf), n);
    }
}

// The floor's server: answers each line it reads with `reply`; with a unit
// peer, it first sends the unit link's write request there and waits for its
// reply, as the tester does with a setting.
class EchoFloor
{
  public:
    EchoFloor(std::string reply, bool withUnit) : reply_(std::move(reply)), withUnit_(withUnit) {}
    ~EchoFloor()
    {
        stop_ = true;
        if (server_.joinable())
            server_.join();
        if (unit_.joinable())
            unit_.join();
    }

    bool Start()
    {
        if (!listener_.listen("127.0.0.1", 0) || (withUnit_ && !unitListener_.listen("127.0.0.1", 0)))
            return false;
        if (withUnit_)
            unit_ = std::thread([this] { ServeUnit(); });
        server_ = std::thread([this] { Serve(); });
        return true;
    }
    uint16_t Port() const { return listener_.port(); }

  private:
    void Serve()
    {
        port::TcpClient controller, unit;
        if (withUnit_ && unit.connect("127.0.0.1", unitListener_.port(), 2000) != port::NetResult::Ok)
            return;
        if (listener_.accept(controller, 5000) != port::NetResult::Ok)
            return;
        std::string pending, line;
        std::vector<uint8_t> request(kUnitWriteRequest, 0x5A), reply(kUnitWriteReply);
        while (!stop_ && ReadLine(controller, pending, line)) {
            if (withUnit_ && (unit.sendAll(request.data(), request.size(), 5000) != port::NetResult::Ok ||
                              unit.receiveExact(reply.data(), reply.size(), 5000) != port::NetResult::Ok))
                return;
            if (controller.sendAll(reinterpret_cast<const uint8_t *>(reply_.data()), reply_.size(), 5000) !=
                port::NetResult::Ok)
                return;
        }
    }

    void ServeUnit()
    {
        port::TcpClient manager;
        if (unitListener_.accept(manager, 5000) != port::NetResult::Ok)
            return;
        std::vector<uint8_t> request(kUnitWriteRequest), reply(kUnitWriteReply, 0);
        while (!stop_ && manager.receiveExact(request.data(), request.size(), 1000) == port::NetResult::Ok)
            if (manager.sendAll(reply.data(), reply.size(), 5000) != port::NetResult::Ok)
                return;
    }

    std::string reply_;
    bool withUnit_;
    std::atomic<bool> stop_{false};
    port::TcpAcceptor listener_, unitListener_;
    std::thread server_, unit_;
};

// One round trip, its time added to `times` (microseconds).
std::string AskTimed(Controller &c, const std::string &query, std::vector<double> &times)
{
    const auto sent = std::chrono::steady_clock::now();
    std::string reply = Ask(c, query);
    times.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - sent).count());
    return reply;
}

// Round trips of `query` on the controller session `c`; the reply must
// start with `want`.
void Trips(benchmark::State &state, const char *name, Controller &c, const std::string &query,
           const std::string &want)
{
    if (!c.open()) {
        Fail(state, "no controller session");
        return;
    }
    long trips = 0;
    std::vector<double> &times = g_tripUs[name];
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const std::string reply = AskTimed(c, query, times);
        if (reply.rfind(want, 0) != 0) {
            Fail(state, "unexpected reply: " + reply);
            return;
        }
        ++trips;
    }
    Record(name, state, std::chrono::steady_clock::now() - start, trips);
}

// The same round trips against the echo floor, which answers with `reply`.
void EchoTrips(benchmark::State &state, const char *name, const std::string &query, const std::string &reply)
{
    EchoFloor floor(reply + "\n", false);
    if (!floor.Start()) {
        Fail(state, "no listener");
        return;
    }
    Controller c(floor.Port(), 15000);
    Trips(state, name, c, query, reply);
}

void BM_Identity(benchmark::State &state)
{
    Trips(state, "identity", *g_tester, "*IDN?", "VELMORA,");
}

void BM_IdentityFloor(benchmark::State &state)
{
    EchoTrips(state, "identity_echo", "*IDN?", g_identity);
}

void BM_TgFrame(benchmark::State &state)
{
    Trips(state, "tgframe", *g_tester, ":CALCulate:DATA? TGFRAME", "");
}

void BM_TgFrameFloor(benchmark::State &state)
{
    EchoTrips(state, "tgframe_echo", ":CALCulate:DATA? TGFRAME", g_tgframe);
}

// Two values taken in turn, so that every command changes the setting.
const char *const kOversize[] = {"9000", "9001"};
long g_settings = 0; // the settings sent, over every run of the figure

void BM_Setting(benchmark::State &state)
{
    Controller &c = *g_tester;
    long trips = 0;
    std::vector<double> &times = g_tripUs["setting"];
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const char *value = kOversize[g_settings++ % 2];
        const std::string reply = AskTimed(c,
                                           std::string(":CALCulate:COUNter:ETHer:OVERsize ") + value +
                                               ";:CALCulate:COUNter:ETHer:OVERsize?",
                                           times);
        if (reply != value) {
            Fail(state, "unexpected reply: " + reply);
            return;
        }
        ++trips;
    }
    Record("setting", state, std::chrono::steady_clock::now() - start, trips);
}

void BM_SettingFloor(benchmark::State &state)
{
    EchoFloor floor("9000\n", true);
    if (!floor.Start()) {
        Fail(state, "no listener");
        return;
    }
    // The floor answers every line alike: its replies are checked by length.
    Controller c(floor.Port(), 15000);
    long trips = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const std::string reply = Ask(c, std::string(":CALCulate:COUNter:ETHer:OVERsize ") +
                                             kOversize[trips % 2] + ";:CALCulate:COUNter:ETHer:OVERsize?");
        if (reply.size() != 4) {
            Fail(state, "no floor reply");
            return;
        }
        ++trips;
    }
    Record("setting_floor", state, std::chrono::steady_clock::now() - start, trips);
}

// One long message of settings that need nothing of a channel: each unit
// goes through the handler and the manager's common commands.
constexpr int kMessageUnits = 30000;
std::string OpcMessage()
{
    std::string message;
    for (int i = 0; i < kMessageUnits; ++i)
        message += "*OPC;";
    return message + "*OPC?";
}

void BM_Units(benchmark::State &state)
{
    const std::string message = OpcMessage();
    long units = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const std::string reply = Ask(*g_tester, message);
        if (reply != "1") {
            Fail(state, "unexpected reply: " + reply.substr(0, 80));
            return;
        }
        units += kMessageUnits + 1;
    }
    Record("units", state, std::chrono::steady_clock::now() - start, units);
}

void BM_UnitsParser(benchmark::State &state)
{
    const std::string message = OpcMessage();
    scpi::UnitAssembler assembler;
    scpi::AssembledUnit unit;
    scpi::ParseResult parsed;
    long units = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::size_t from = 0;
        for (bool first = true;; first = false) {
            const std::size_t semicolon = message.find(';', from);
            const bool last = semicolon == std::string::npos;
            const std::string_view text(message.data() + from, (last ? message.size() : semicolon) - from);
            assembler.assemble(text, first, last, &unit);
            scpi::parse_unit(unit, &parsed);
            benchmark::DoNotOptimize(parsed);
            ++units;
            if (last)
                break;
            from = semicolon + 1;
        }
    }
    Record("units_parser", state, std::chrono::steady_clock::now() - start, units);
}

BENCHMARK(BM_Identity)->UseRealTime();
BENCHMARK(BM_IdentityFloor)->UseRealTime();
BENCHMARK(BM_TgFrame)->UseRealTime();
BENCHMARK(BM_TgFrameFloor)->UseRealTime();
BENCHMARK(BM_Setting)->UseRealTime();
BENCHMARK(BM_SettingFloor)->UseRealTime();
BENCHMARK(BM_Units)->UseRealTime()->Iterations(3);
BENCHMARK(BM_UnitsParser)->UseRealTime();

void PrintFigure(const char *figure, const char *measured, const char *floorName, const char *floor)
{
    const auto a = g_nsPerTrip.find(measured), b = g_nsPerTrip.find(floor);
    if (a != g_nsPerTrip.end() && b != g_nsPerTrip.end() && b->second > 0)
        std::printf("figure %s ratio %.2f floor %s\n", figure, a->second / b->second, floorName);
}

void PrintSpread(const char *name)
{
    auto it = g_tripUs.find(name);
    if (it == g_tripUs.end() || it->second.empty())
        return;
    std::vector<double> t = it->second;
    std::sort(t.begin(), t.end());
    double all = 0, late = 0;
    for (double us : t) {
        all += us;
        if (us > 1000)
            late += us;
    }
    std::printf("trips %s median %.0f us p99 %.0f us over_1ms %.1f%% of the time\n", name, t[t.size() / 2],
                t[std::min(t.size() - 1, t.size() * 99 / 100)], all > 0 ? 100 * late / all : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    // The folder lists the product test has from CTest.
    ::setenv("ORVELIN_PROGRAM_FOLDERS", ORVELIN_BENCH_PROGRAM_FOLDERS, 0);
    ::setenv("ORVELIN_PROGRAM_FILES", ORVELIN_BENCH_PROGRAM_FILES, 0);
    benchmark::Initialize(&argc, argv);

    ProductRun run;
    run.Prepare();
    if (!::testing::Test::HasFatalFailure())
        run.Start();
    bool failed = ::testing::Test::HasFailure();
    if (!failed) {
        // The tester serves one controller at a time: one session for all
        // its figures, on slot 1.
        // A reply may take long: the long message takes seconds.
        g_tester = std::make_unique<Controller>(run.RemotePort(), 120000);
        g_identity = Ask(*g_tester, "*IDN?");
        Ask(*g_tester, kSelectSlot1);
        g_tgframe = Ask(*g_tester, ":CALCulate:DATA? TGFRAME");
        std::printf("tester on 127.0.0.1:%u: %s; TGFRAME %s\n", unsigned(run.RemotePort()),
                    g_identity.c_str(), g_tgframe.c_str());
        benchmark::RunSpecifiedBenchmarks();
        g_tester.reset();
        // The module holds the last value the controller set.
        const std::optional<std::string> held = run.journal().Last(1, 96);
        std::printf("module's oversize threshold: %s\n", held ? held->c_str() : "(none)");
    }
    benchmark::Shutdown();
    run.StopRostagne();
    run.StopEmulator();
    failed = failed || g_failed || ::testing::Test::HasFailure();
    run.Finish(failed);
    std::fflush(stdout);
    if (failed)
        return 1;
    for (const char *name : {"identity", "identity_echo", "tgframe", "tgframe_echo", "setting"})
        PrintSpread(name);
    PrintFigure("identity", "identity", "tcp_echo", "identity_echo");
    PrintFigure("tgframe", "tgframe", "tcp_echo", "tgframe_echo");
    PrintFigure("setting", "setting", "tcp_echo_unit_request", "setting_floor");
    for (const char *name : {"units", "units_parser"})
        if (const auto it = g_nsPerTrip.find(name); it != g_nsPerTrip.end() && it->second > 0)
            std::printf("%s %.0f units/s\n", name, 1e9 / it->second);
    PrintFigure("units", "units", "parser", "units_parser");
    return 0;
}
