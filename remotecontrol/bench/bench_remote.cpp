// Program-message units per second through net_gets from a loopback client,
// and the parser on a fixed header mix, each beside a floor: a bare socket
// read of the same bytes, and a plain split on ";" and ":". And a 64 KiB
// message through the GPIB driver over the stand-in board, read to LF
// beside the same message read to END.
#include "Ulvestra.h"
#include "gpib_board/controller.h"
#include "port/tcp_client.h"
#include "scpi/parser.h"
#include "src/gpib_driver.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// A multiple of four, so batch() ends on its fourth unit, whose newline completes the last
// message.
constexpr int kUnitsPerBatch = 1000;
// Keyed by the names given to record and record_cpu, and read by print_figure after the runs. A
// repeated run of one benchmark overwrites its earlier figure.
std::map<std::string, double> ns_per_unit;

// Repeats four units 250 times, 13,500 bytes in all. A semicolon joins each pair into one message,
// so the 1000 units form 500 newline-ended messages.
std::string batch()
{
    static const char *units[] = {"*ESE 32;", "*ESE?\n", ":SENS:FREQ:CENT 1.5E9;", "STAT:OPER:ENAB 16\n"};
    std::string s;
    for (int i = 0; i < kUnitsPerBatch; ++i)
        s += units[i % 4];
    return s;
}

// Stores wall-clock time per unit: 2,000,000 ns over 1000 units gives 2000. With no units nothing
// is stored, which avoids a division by zero and makes print_figure leave the line out.
void record(const char *name, benchmark::State &state, std::chrono::steady_clock::duration spent, long units)
{
    if (units > 0)
        ns_per_unit[name] =
            double(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count()) / double(units);
    state.SetItemsProcessed(units);
}

// The single-threaded figures count processor time, which other work on a
// shared machine disturbs less than the clock on the wall.
void record_cpu(const char *name, benchmark::State &state, std::clock_t spent, long units)
{
    if (units > 0)
        ns_per_unit[name] = double(spent) * 1e9 / double(CLOCKS_PER_SEC) / double(units);
    state.SetItemsProcessed(units);
}

void send_batch(port::TcpClient &c, const std::string &bytes)
{
    c.sendAll(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size(), 5000);
}

void BM_NetGets(benchmark::State &state)
{
    ::setenv("ORVELIN_NET_LISTEN_ADDRESS", "127.0.0.1", 1);
    // The port is set to 0 before net_open and the actual one is fetched with net_rport
    // afterwards, so the client can connect only after both calls.
    net_wport(0);
    if (net_open() != 0) {
        state.SkipWithError("net_open failed");
        return;
    }
    // A signed short shows ports above 32767 as negative; the cast to uint16_t below restores
    // them, for example -15536 becomes 50000.
    short p = 0;
    net_rport(&p);
    port::TcpClient client;
    client.connect("127.0.0.1", std::uint16_t(p), 2000);
    const std::string bytes = batch();
    auto block = std::make_unique<RMTTRANSDATA>();
    char buf[256];
    long units = 0;
    // Started after the connection is up, so setup is not counted; record likewise runs before the
    // teardown.
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Sending on a second thread lets reading and writing overlap, so a full socket buffer
        // cannot stall the batch. The loop below makes one net_gets call for each unit sent.
        std::thread sender([&] { send_batch(client, bytes); });
        for (int i = 0; i < kUnitsPerBatch; ++i)
            benchmark::DoNotOptimize(net_gets(buf, sizeof buf, block.get()));
        // Joined before the next round, so two senders never write to the client at once.
        sender.join();
        units += kUnitsPerBatch;
    }
    record("net_gets", state, std::chrono::steady_clock::now() - start, units);
    client.close();
    net_close();
}

// Moves the same batch with the same thread start and join per round as BM_NetGets, so that cost
// is in both sides of the ratio.
void BM_SocketFloor(benchmark::State &state)
{
    port::TcpAcceptor server;
    server.listen("127.0.0.1", 0);
    port::TcpClient client;
    client.connect("127.0.0.1", server.port(), 2000);
    port::TcpClient stream;
    server.accept(stream, 2000);
    const std::string bytes = batch();
    char buf[256];
    long units = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::thread sender([&] { send_batch(client, bytes); });
        std::size_t total = 0;
        // TCP keeps no message borders and a read may return any part of the batch, so the loop
        // adds up bytes instead of counting reads.
        while (total < bytes.size()) {
            std::size_t n = 0;
            if (stream.receiveSome(reinterpret_cast<uint8_t *>(buf), sizeof buf, 5000, n) !=
                port::NetResult::Ok)
                break;
            total += n;
        }
        sender.join();
        units += kUnitsPerBatch;
    }
    record("socket", state, std::chrono::steady_clock::now() - start, units);
}

// Shared by the parser and its floor so both work on the same eight strings; built once and
// returned by reference, so no round copies them.
const std::vector<std::string> &header_mix()
{
    static const std::vector<std::string> mix = {"*ESE 32",
                                                 "*ESE?",
                                                 "SYST:ERR?",
                                                 "STAT:OPER:ENAB 16",
                                                 "STAT:QUES?",
                                                 ":SENS:FREQ:CENT 1.5E9",
                                                 ":MEAS:SCAL:VOLT:DC?",
                                                 "*IDN?"};
    return mix;
}

void BM_Parser(benchmark::State &state)
{
    scpi::UnitAssembler assembler;
    scpi::AssembledUnit unit;
    scpi::ParseResult parsed;
    long units = 0;
    std::clock_t start = std::clock();
    for (auto _ : state) {
        for (const std::string &u : header_mix()) {
            // assemble fills unit and parse_unit then reads it, so the order matters. The three
            // objects are reused across rounds.
            assembler.assemble(u, true, true, &unit);
            scpi::parse_unit(unit, &parsed);
            benchmark::DoNotOptimize(parsed);
        }
        units += long(header_mix().size());
    }
    record_cpu("parser", state, std::clock() - start, units);
}

void BM_SplitFloor(benchmark::State &state)
{
    long units = 0;
    std::clock_t start = std::clock();
    for (auto _ : state) {
        for (const std::string &u : header_mix()) {
            // Built anew for each unit, so its allocations are part of the floor. The views point
            // into header_mix, which outlives them.
            std::vector<std::string_view> parts;
            std::string_view s = u;
            std::size_t from = 0;
            // Runs one step past the end to push the last piece; the size test comes first, so
            // s[i] is not read there. ":MEAS:SCAL:VOLT:DC?" gives five parts, the first one empty.
            for (std::size_t i = 0; i <= s.size(); ++i) {
                if (i == s.size() || s[i] == ';' || s[i] == ':') {
                    parts.push_back(s.substr(from, i - from));
                    from = i + 1;
                }
            }
            benchmark::DoNotOptimize(parts);
        }
        units += long(header_mix().size());
    }
    record_cpu("split", state, std::clock() - start, units);
}

// The 64 KiB message of units "*ESE n;" through gets, from the controller's
// write to the last unit, in read mode 1 (END) or 0 (LF).
void BM_GpibMessage(benchmark::State &state, short read_mode, const char *name)
{
    // Named in the environment before driver.open() and read back after it, to find the port for
    // the controller.
    const std::string port_file = "bench-gpib-board.port";
    ::setenv("ORVELIN_GPIB_LIBRARY", ORVELIN_BENCH_GPIB_BOARD, 1);
    ::setenv(gpib_board::kPortFileVariable, port_file.c_str(), 1);
    auto block = std::make_unique<RMTTRANSDATA>();
    kelbrin::GpibDriver driver;
    driver.transfer = block.get();
    driver.read_mode = read_mode;
    if (driver.open() != 0) {
        state.SkipWithError("the GPIB driver did not open over the stand-in board");
        return;
    }
    gpib_board::Controller controller;
    auto port = gpib_board::read_port_file(port_file);
    // The order counts: port is dereferenced only once it is known to hold a value, and remote is
    // requested only on a live connection.
    if (!port || !controller.connect(*port) || !controller.remote(true)) {
        state.SkipWithError("no controller side of the stand-in board");
        return;
    }
    std::string message;
    int units = 0;
    // Appends units until the text reaches 65536 bytes, with n wrapping at 256. That takes 7649
    // units; the newline-ended one after the loop makes 7650 units and 65,548 bytes.
    for (; message.size() < 65536; ++units)
        message += "*ESE " + std::to_string(units % 256) + ";";
    message += "*ESE 1\n";
    ++units;
    char buf[256];
    long done = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        driver.set_accept(1);
        std::thread sender([&] { controller.write(message, true); });
        // Exactly as many gets calls as units in the message, so a change to how the message is
        // built must keep the units count in step.
        for (int i = 0; i < units; ++i)
            benchmark::DoNotOptimize(driver.gets(buf, sizeof buf, block.get()));
        sender.join();
        done += units;
    }
    record(name, state, std::chrono::steady_clock::now() - start, done);
    controller.remote(false);
    driver.close();
}

// The last argument is the key under which record stores the result, and main looks it up by the
// same text. The count is fixed at five messages per mode, so both modes handle the same number of
// units.
BENCHMARK_CAPTURE(BM_GpibMessage, end_mode, short(1), "gpib_end")->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_GpibMessage, lf_mode, short(0), "gpib_lf")->UseRealTime()->Iterations(5);
// Real time is used where a sender thread does part of the work, since processor time of the main
// thread alone would miss the waiting.
BENCHMARK(BM_NetGets)->UseRealTime();
BENCHMARK(BM_SocketFloor)->UseRealTime();
BENCHMARK(BM_Parser);
BENCHMARK(BM_SplitFloor);

// One line per figure, last in the output, in the form every benchmark of
// the project prints: "figure <name> ratio <r> floor <floor>".
void print_figure(const char *figure, const char *measured, const char *floor_name, const char *floor)
{
    // Prints nothing if either side has no figure, as when a filter left it out or it was skipped.
    // Otherwise 3000 ns against a floor of 1500 prints ratio 2.00.
    auto a = ns_per_unit.find(measured), b = ns_per_unit.find(floor);
    if (a != ns_per_unit.end() && b != ns_per_unit.end() && b->second > 0)
        std::printf("figure %s ratio %.2f floor %s\n", figure, a->second / b->second, floor_name);
}

} // namespace

// Written out instead of using the library's own main because the figures need the finished runs
// in ns_per_unit and must come last in the output.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    print_figure("net_gets", "net_gets", "socket_read", "socket");
    print_figure("parser", "parser", "plain_split", "split");
    // Here the floor is the END-mode run of the same message, not a bare read, so the ratio shows
    // what reading to LF costs beside it.
    print_figure("gpib_lf", "gpib_lf", "gpib_end", "gpib_end");
    return 0;
}
