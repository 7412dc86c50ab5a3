// CmIf round trips against the emulated unit on loopback, each beside a
// bare request/response of about the same byte sizes over a plain loopback
// TCP pair, with the ratio to that floor printed at the end.
#include "CmIf.h"

#include "emulator/unitlink.h"
#include "manager/CQvCmCommunicationMng.h"
#include "transport/CQvCmICMP.h"

#include "port/tcp_client.h"

#include <benchmark/benchmark.h>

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

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMeasureBlock = 1400;     // one entry that fills a reply
constexpr std::size_t kLargeBytes = 1 << 20;  // 1 MiB

class AnsweringPinger : public port::Pinger {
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
        dir = fs::temp_directory_path() / "cmif_bench";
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

// A loopback pair whose far end answers each request of `in` bytes with `out` bytes.
struct Floor {
    port::TcpAcceptor acceptor;
    port::TcpClient client;
    port::TcpClient peer;
    std::thread echo;
    std::atomic<bool> stop{false};

    bool Start(std::size_t in, std::size_t out)
    {
        if (!acceptor.listen("127.0.0.1", 0))
            return false;
        std::thread connector([this] { client.connect("127.0.0.1", acceptor.port(), 2000); });
        const bool ok = acceptor.accept(peer, 2000) == port::NetResult::Ok;
        connector.join();
        if (!ok)
            return false;
        echo = std::thread([this, in, out] {
            std::vector<uint8_t> request(in), response(out, 0x5A);
            while (!stop) {
                if (peer.receiveExact(request.data(), in, 200) != port::NetResult::Ok)
                    continue;
                if (peer.sendAll(response.data(), out, 2000) != port::NetResult::Ok)
                    return;
            }
        });
        return true;
    }

    void RoundTrip(const std::vector<uint8_t> &request, std::vector<uint8_t> &response)
    {
        client.sendAll(request.data(), request.size(), 2000);
        client.receiveExact(response.data(), response.size(), 2000);
    }

    ~Floor()
    {
        stop = true;
        if (echo.joinable())
            echo.join();
    }
};

void RunFloor(benchmark::State &state, std::size_t in, std::size_t out)
{
    Floor floor;
    if (!floor.Start(in, out)) {
        state.SkipWithError("no loopback pair");
        return;
    }
    std::vector<uint8_t> request(in, 0xA5), response(out);
    for (auto _ : state)
        floor.RoundTrip(request, response);
}

void BM_CmIfWriteModuleData(benchmark::State &state)
{
    uint8_t bytes[4] = {1, 2, 3, 4};
    const QVDATAITEM item{40, bytes, sizeof bytes};
    for (auto _ : state)
        if (CmIfWriteModuleData(g_rig->channel, 1, &item) != 0)
            state.SkipWithError("write failed");
}

void BM_FloorWriteModuleData(benchmark::State &state) { RunFloor(state, g_writeRequest, 18); }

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

void BM_FloorReadMeasureData(benchmark::State &state) { RunFloor(state, g_measureRequest, 14 + 8 + kMeasureBlock); }

std::mutex g_doneLock;
std::condition_variable g_doneWake;
bool g_done = false;

void OnLarge(QVLARGEDATAREQUEST *, int32_t result, uint32_t, uint32_t, QVLARGEDATAREQUEST *, uint32_t)
{
    if (result == QV_CM_TRANSFER_PROGRESS)
        return;
    std::lock_guard<std::mutex> g(g_doneLock);
    g_done = true;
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
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLargeBytes));
}

// The same bytes as 1024-byte chunks, each answered before the next, as the unit link carries them.
void BM_FloorLargeData1MiB(benchmark::State &state)
{
    constexpr std::size_t kChunk = 1024;
    Floor floor;
    if (!floor.Start(kChunk + 25, 22)) {
        state.SkipWithError("no loopback pair");
        return;
    }
    std::vector<uint8_t> request(kChunk + 25, 0xA5), response(22);
    for (auto _ : state)
        for (std::size_t done = 0; done < kLargeBytes; done += kChunk)
            floor.RoundTrip(request, response);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLargeBytes));
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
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
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::pair<const char *, const char *> pairs[] = {
        {"BM_CmIfWriteModuleData", "BM_FloorWriteModuleData"},
        {"BM_CmIfReadMeasureData", "BM_FloorReadMeasureData"},
        {"BM_CmIfLargeDataWrite1MiB", "BM_FloorLargeData1MiB"},
    };
    std::printf("\nratio to the loopback floor:\n");
    for (const auto &[cmif, floor] : pairs) {
        const auto a = reporter.times.find(cmif);
        const auto b = reporter.times.find(floor);
        if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
            std::printf("  %-28s %.2f\n", cmif, a->second / b->second);
    }
    benchmark::Shutdown();
    rig.Stop();
    return 0;
}
