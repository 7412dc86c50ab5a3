// CmIf round trips against the emulated unit on loopback, each beside a
// floor: the same frames, byte for byte, over a plain loopback TCP pair with
// the waits the unit link itself requires (the surplus drain after a reply
// with item lists), and nothing else. The ratio to that floor is printed
// last, one "figure" line per pair.
#include "CmIf.h"

#include "emulator/unitlink.h"
#include "manager/CQvCmCommunicationMng.h"
#include "transport/CQvCmICMP.h"

#include "port/socket.h"
#include "port/tcp_client.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr uint32_t kMeasureBlock = 1400;     // one entry that fills a reply
constexpr std::size_t kLargeBytes = 1 << 20; // 1 MiB

class AnsweringPinger : public port::Pinger
{
  public:
    bool echo(const uint8_t[4], int) override { return true; }
};

// The emulated unit behind CmIf.
struct Rig {
    emulator::UnitLinkUnit unit;
    emulator::Server server;
    fs::path dir;
    HQVCHANNEL channel = nullptr;
    HQVCONNECTION connection = nullptr;
    uint32_t module = 0;

    bool Start()
    {
        emulator::addDefaultModules(unit);
        unit.setMeasureSize(0x500, kMeasureBlock);
        if (!server.start("127.0.0.1", 0, unit.handlerFactory()))
            return false;
        dir = fs::temp_directory_path() / ("cmif_bench_" + std::to_string(server.port()));
        fs::create_directories(dir / "SysFile");
        std::ofstream(dir / "SysFile" / "SelUnit.txt") << "1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
        CmManagerEnvironment env;
        env.programDir = dir.string();
        env.hostAddresses = [] { return std::vector<std::string>{"127.0.0.1"}; };
        const uint16_t port = server.port();
        env.moveEndpoint = [port](CmEndpoint &e) {
            if (e.port == 60030)
                e.port = port;
        };
        env.keyDriverRunning = [] { return false; };
        env.useUsbEncoder = false;
        CQvCmCommunicationMng::ReplaceInstance(std::make_unique<CQvCmCommunicationMng>(env));
        CQvCmICMP::SetPinger(std::make_shared<AnsweringPinger>());
        if (CmIfCreate(0) != 0 || CmIfConnect() != 0)
            return false;
        QVUNITINF *u = CmIfGetCompositionInfo()->aUnitInfo[0];
        if (u == nullptr || u->aSlotLogicInfo[0] == nullptr)
            return false;
        QVLOGICINFO *logic = u->aSlotLogicInfo[0];
        for (int s = 0; s < logic->nSlotCount && channel == nullptr; ++s)
            if (logic->aSlotInfo[s] != nullptr && logic->aSlotInfo[s]->nChannelCount > 0) {
                channel = logic->aSlotInfo[s]->aChannelInfo[0]->hChannel;
                module = logic->aSlotInfo[s]->dwSlotID;
            }
        connection = logic->hConnection;
        return channel != nullptr;
    }

    void Stop()
    {
        CmIfDisconnect();
        CmIfExit();
        CQvCmCommunicationMng::ReplaceInstance(nullptr);
        server.stop();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The size of the last request frame the unit saw.
    std::size_t LastRequestBytes() const
    {
        const auto requests = unit.requests();
        return requests.empty() ? 0 : requests.back().frame.size();
    }
};

Rig *g_rig = nullptr;
std::size_t g_writeRequest = 0;
std::size_t g_measureRequest = 0;

// One request/response on the wire: the far end reads `in` bytes and answers
// with `out` bytes.
struct Step {
    std::size_t in;
    std::size_t out;
};

// A loopback pair whose far end answers the requests of `script`, in order
// and again from the start, the way the emulated unit answers the frames.
// The near end is the socket the unit connection itself uses (non-blocking,
// without Nagle's delay), driven the same way: move what can move, else wait.
struct Floor {
    port::TcpAcceptor acceptor;
    port::Socket client;
    port::TcpClient peer;
    std::thread echo;
    std::atomic<bool> stop{false};

    bool Start(std::vector<Step> script)
    {
        static const uint8_t kLoopback[4] = {127, 0, 0, 1};
        if (!acceptor.listen("127.0.0.1", 0) || !client.create(true) ||
            !client.startConnect(kLoopback, acceptor.port()))
            return false;
        if (acceptor.accept(peer, 2000) != port::NetResult::Ok ||
            client.waitConnect(2000) != port::NetResult::Ok)
            return false;
        echo = std::thread([this, script = std::move(script)] {
            std::size_t largest = 0;
            for (const Step &s : script)
                largest = std::max({largest, s.in, s.out});
            std::vector<uint8_t> request(largest), response(largest, 0x5A);
            for (std::size_t next = 0; !stop;) {
                const Step &s = script[next];
                if (peer.receiveExact(request.data(), s.in, 200) != port::NetResult::Ok)
                    continue;
                if (peer.sendAll(response.data(), s.out, 2000) != port::NetResult::Ok)
                    return;
                next = (next + 1) % script.size();
            }
        });
        return true;
    }

    // All `size` bytes, each wait bounded by timeoutMs; false on a time-out or an error.
    bool Move(bool sending, uint8_t *data, std::size_t size, int timeoutMs)
    {
        for (std::size_t done = 0; done < size;) {
            std::size_t n = 0;
            const port::NetResult io = sending ? client.sendOnce(data + done, size - done, n)
                                               : client.receiveOnce(data + done, size - done, n);
            if (io == port::NetResult::Ok) {
                done += n;
                continue;
            }
            if (io != port::NetResult::WouldBlock || client.wait(sending, timeoutMs) != port::NetResult::Ok)
                return false;
        }
        return true;
    }

    void Send(std::vector<uint8_t> &request) { Move(true, request.data(), request.size(), 2000); }

    void Receive(uint8_t *into, std::size_t size) { Move(false, into, size, 2000); }

    // What the connection does after the reply of a command with item lists:
    // wait 1 ms for a surplus byte that does not come. True when none came.
    bool IdleReceive()
    {
        uint8_t b;
        return !Move(false, &b, 1, 1);
    }

    ~Floor()
    {
        stop = true;
        if (echo.joinable())
            echo.join();
    }
};

// Sizes of the unit link's frames, as the connection sends and expects them.
constexpr std::size_t kWriteDataReply = 14;              // response header only
constexpr std::size_t kMeasureReplyHead = 22;            // header, count, length L
constexpr std::size_t kMeasureEntry = 8 + kMeasureBlock; // item id, size, data
constexpr std::size_t kLargeStart = 24;
constexpr std::size_t kLargeChunk = 1024;
constexpr std::size_t kLargeChunkFrame = 25 + kLargeChunk;
constexpr std::size_t kLargeReply = 22;

void BM_CmIfWriteModuleData(benchmark::State &state)
{
    uint8_t bytes[4] = {1, 2, 3, 4};
    const QVDATAITEM item{40, bytes, sizeof bytes};
    for (auto _ : state)
        if (CmIfWriteModuleData(g_rig->channel, 1, &item) != 0)
            state.SkipWithError("write failed");
}

// One round trip: the request, then the 14-byte reply.
void BM_FloorWriteModuleData(benchmark::State &state)
{
    Floor floor;
    if (!floor.Start({{g_writeRequest, kWriteDataReply}})) {
        state.SkipWithError("no loopback pair");
        return;
    }
    std::vector<uint8_t> request(g_writeRequest, 0xA5), response(kWriteDataReply);
    for (auto _ : state) {
        floor.Send(request);
        floor.Receive(response.data(), response.size());
    }
}

void BM_CmIfReadMeasureData(benchmark::State &state)
{
    uint32_t params[2] = {1, 2};
    QVMEASUREREQUEST request{0x500, params, kMeasureBlock};
    std::vector<uint8_t> block(kMeasureBlock);
    for (auto _ : state) {
        QVMEASURERESULT result{0, block.data(), kMeasureBlock};
        uint32_t count = 1;
        if (CmIfReadMeasureData(g_rig->connection, g_rig->module, 1, &request, &count, &result) != 0)
            state.SkipWithError("read failed");
    }
}

// One round trip whose reply is read as the protocol reads it (the 22-byte
// head that announces L, then the L bytes), then the surplus drain: one idle
// receive of 1 ms.
void BM_FloorReadMeasureData(benchmark::State &state)
{
    Floor floor;
    if (!floor.Start({{g_measureRequest, kMeasureReplyHead + kMeasureEntry}})) {
        state.SkipWithError("no loopback pair");
        return;
    }
    std::vector<uint8_t> request(g_measureRequest, 0xA5), response(kMeasureReplyHead + kMeasureEntry);
    for (auto _ : state) {
        floor.Send(request);
        floor.Receive(response.data(), kMeasureReplyHead);
        floor.Receive(response.data() + kMeasureReplyHead, kMeasureEntry);
        if (!floor.IdleReceive())
            state.SkipWithError("a byte came where none was sent");
    }
}

std::mutex g_doneLock;
std::condition_variable g_doneWake;
bool g_done = false;
int32_t g_outcome = 0;

void OnLarge(QVLARGEDATAREQUEST *, int32_t result, uint32_t, uint32_t, QVLARGEDATAREQUEST *, uint32_t)
{
    if (result == QV_CM_TRANSFER_PROGRESS)
        return;
    std::lock_guard<std::mutex> g(g_doneLock);
    g_done = true;
    g_outcome = result;
    g_doneWake.notify_all();
}

void BM_CmIfLargeDataWrite1MiB(benchmark::State &state)
{
    std::vector<uint8_t> data(kLargeBytes, 0x3C);
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> g(g_doneLock);
            g_done = false;
        }
        if (CmIfRequestModuleLargeDataWrite(g_rig->channel, 9, 0, 0, data.data(),
                                            static_cast<uint32_t>(kLargeBytes * 8), &OnLarge, 0) == nullptr) {
            state.SkipWithError("not queued");
            break;
        }
        std::unique_lock<std::mutex> g(g_doneLock);
        g_doneWake.wait(g, [] { return g_done; });
        if (g_outcome != 0) {
            // A failed transfer is no figure.
            state.SkipWithError(("transfer ended with " + std::to_string(g_outcome)).c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLargeBytes));
}

// The transfer as the unit link carries it: the start frame and its reply,
// then 1024-byte chunks, each answered before the next, with the processor
// yielded once before each chunk.
void BM_FloorLargeData1MiB(benchmark::State &state)
{
    constexpr std::size_t kChunks = kLargeBytes / kLargeChunk;
    std::vector<Step> script{{kLargeStart, kLargeReply}};
    script.insert(script.end(), kChunks, Step{kLargeChunkFrame, kLargeReply});
    Floor floor;
    if (!floor.Start(std::move(script))) {
        state.SkipWithError("no loopback pair");
        return;
    }
    std::vector<uint8_t> start(kLargeStart, 0xA5), chunk(kLargeChunkFrame, 0xA5), response(kLargeReply);
    for (auto _ : state) {
        floor.Send(start);
        floor.Receive(response.data(), response.size());
        for (std::size_t i = 0; i < kChunks; ++i) {
            std::this_thread::yield();
            floor.Send(chunk);
            floor.Receive(response.data(), response.size());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLargeBytes));
}

class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    using ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

BENCHMARK(BM_CmIfWriteModuleData);
BENCHMARK(BM_FloorWriteModuleData);
BENCHMARK(BM_CmIfReadMeasureData);
BENCHMARK(BM_FloorReadMeasureData);
BENCHMARK(BM_CmIfLargeDataWrite1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorLargeData1MiB)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    Rig rig;
    if (!rig.Start()) {
        std::fprintf(stderr, "the emulated unit could not be connected\n");
        return 1;
    }
    g_rig = &rig;
    {
        uint8_t bytes[4] = {};
        const QVDATAITEM item{40, bytes, sizeof bytes};
        CmIfWriteModuleData(rig.channel, 1, &item);
        g_writeRequest = rig.LastRequestBytes();
        uint32_t params[2] = {1, 2};
        QVMEASUREREQUEST request{0x500, params, kMeasureBlock};
        std::vector<uint8_t> block(kMeasureBlock);
        QVMEASURERESULT result{0, block.data(), kMeasureBlock};
        uint32_t count = 1;
        CmIfReadMeasureData(rig.connection, rig.module, 1, &request, &count, &result);
        g_measureRequest = rig.LastRequestBytes();
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(benchmark::ConsoleReporter::OO_Tabular); // no colour codes before the figure lines
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    rig.Stop();

    // Last, one line per figure: its ratio to the floor measured in this run.
    const std::pair<const char *, const char *> figures[] = {
        {"BM_CmIfWriteModuleData", "BM_FloorWriteModuleData"},
        {"BM_CmIfReadMeasureData", "BM_FloorReadMeasureData"},
        {"BM_CmIfLargeDataWrite1MiB", "BM_FloorLargeData1MiB"},
    };
    std::fflush(stderr);
    for (const auto &[name, floor] : figures) {
        const auto a = reporter.times.find(name);
        const auto b = reporter.times.find(floor);
        if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
            std::printf("figure %s ratio %.2f floor %s\n", name, a->second / b->second, floor);
    }
    std::fflush(stdout);
    return 0;
}
