// The relay's three workers in this process (so that ThreadSanitizer sees
// them meet): data both ways, a restart from the control port while the
// workers pass data, and a stop that ends every blocked worker.
#include "Relay.h"

#include "seldane_process.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <unistd.h>

using namespace seldane_test;

namespace
{

class CountingPinger : public port::Pinger
{
  public:
    bool echo(const uint8_t address[4], int) override
    {
        ++echoes;
        return address[0] == 127;
    }
    std::atomic<int> echoes{0};
};

std::vector<uint8_t> Receive(port::Socket &s, std::size_t count)
{
    std::vector<uint8_t> out(count);
    std::size_t n = 0;
    s.receiveAll(out.data(), count, 3000, n);
    out.resize(n);
    return out;
}

// Whether the relay's log file holds `line` within `withinMs`.
bool LogSays(const std::filesystem::path &file, const std::string &line, int withinMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(withinMs);
    while (Clock::now() < end) {
        std::ifstream in(file);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find(line) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void Send(port::Socket &s, const std::vector<uint8_t> &bytes)
{
    std::size_t n = 0;
    ASSERT_EQ(s.sendAll(bytes.data(), bytes.size(), 2000, n), port::NetResult::Ok);
}

} // namespace

TEST(RelayThreads, RestartWhileDataMovesAndStopEndsEveryWorker)
{
    port::Socket unit;
    ASSERT_TRUE(unit.listen("127.0.0.1", 0, 4));
    RelaySettings settings = DefaultRelaySettings(false);
    settings.listenAddress = "127.0.0.1";
    settings.niosPort = unit.localPort();
    settings.commPort = FreePort();
    settings.controlPort = FreePort();
    settings.niosPingTimeout = 100;
    auto pinger = std::make_shared<CountingPinger>();
    RelayLog log;
    const std::filesystem::path logFile =
        std::filesystem::temp_directory_path() / ("relay_threads_" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(logFile);
    ASSERT_TRUE(log.Open(logFile.string()));

    // Without a pinger the relay does not start.
    EXPECT_FALSE(Relay(settings, nullptr, log).Start());

    Relay relay(settings, pinger, log);
    ASSERT_TRUE(relay.Start());
    port::Socket link;
    ASSERT_EQ(unit.accept(link, 5000), port::NetResult::Ok);
    // A block that comes while the relay's unit link is still connecting is
    // dropped: the master sends once the relay says the link is up.
    ASSERT_TRUE(LogSays(logFile, "Niosと接続", 5000));
    port::Socket master, control;
    ASSERT_TRUE(ConnectTo(master, settings.commPort));
    ASSERT_TRUE(ConnectTo(control, settings.controlPort));

    // The unit answers every request block with the same bytes.
    std::atomic<bool> echoing{true};
    std::thread unitSide([&] {
        while (echoing) {
            uint8_t b[15000];
            std::size_t n = 0;
            const port::NetResult r = link.receiveSome(b, sizeof b, 50, n);
            if (r == port::NetResult::Ok) {
                std::size_t sent = 0;
                link.sendAll(b, n, 1000, sent);
            } else if (r != port::NetResult::Timeout) {
                link.close();
                if (unit.accept(link, 200) != port::NetResult::Ok)
                    continue;
            }
        }
    });
    // The unit's side ends with the case, also when an assertion ends it early.
    struct EndUnitSide {
        std::atomic<bool> &echoing;
        std::thread &thread;
        ~EndUnitSide()
        {
            echoing = false;
            if (thread.joinable())
                thread.join();
        }
    } endUnitSide{echoing, unitSide};
    const std::vector<uint8_t> block(4000, 0x3C);
    for (int i = 0; i < 20; ++i) {
        Send(master, block);
        ASSERT_EQ(Receive(master, block.size()), block) << i;
    }
    const std::vector<uint8_t> restart = {0, 1, 0, 0, 0, 4, 0, 0, 7, 1};
    Send(control, restart);
    EXPECT_EQ(Receive(control, 14), (std::vector<uint8_t>{0x10, 0, 0, 0, 0, 8, 0, 0, 7, 1, 0, 0, 0, 0}));
    // The relay pings and connects again; the query then answers 0.
    std::vector<uint8_t> answer;
    for (int i = 0; i < 100 && (answer.size() != 14 || answer[10] != 0); ++i) {
        Send(control, {0, 1, 0, 0, 0, 4, 0, 0, 7, 2});
        answer = Receive(control, 14);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(answer.size(), 14u);
    EXPECT_EQ(answer[10], 0);
    EXPECT_GE(pinger->echoes.load(), 2);

    // Stop ends workers blocked in receiving, accepting and sending.
    const auto start = Clock::now();
    relay.Stop();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 2000);
    EXPECT_TRUE(ClosedByPeer(control, 1000));
    log.Close();
    std::filesystem::remove(logFile);
}
