// A master's communication library reads an emulated unit through a real
// Seldane process. The relay listens on unit 2's port of the local plan
// (moved to free ports by the test's program folder); the emulated unit 2
// sits behind it on an ephemeral port, the own unit is routed to its emulator.
#include "seldane_process.h"

#include "FreePorts.h"
#include "composition/CQvCmConnectionLink.h"
#include "composition/CmCompositionDump.h"
#include "composition_fakes.h"
#include "emulator/server.h"
#include "emulator/unitlink.h"
#include "session/CQvCmConnection.h"
#include "session/CQvCmTransferThread.h"
#include "session/CmAddressPlan.h"
#include "transport/CQvCmICMP.h"

#include <condition_variable>
#include <mutex>
#include <regex>

using namespace seldane_test;

namespace
{

// Gathers the results that end a transfer. OnReport adds them under the mutex and the test waits
// on cv under the same mutex.
struct Finals {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<int> results;
};
// OnReport uses no context argument, so it finds the running test's Finals here. It must be set
// before the first request is queued and cleared only after the worker has stopped.
Finals *g_finals = nullptr;

void OnReport(QVLARGEDATAREQUEST *, int32_t result, uint32_t, uint32_t, QVLARGEDATAREQUEST *, uint32_t)
{
    // Progress reports leave before the lock, so results holds one entry for each final report and
    // its size tells how many have ended.
    if (result == 1305) // progress
        return;
    std::lock_guard<std::mutex> g(g_finals->mutex);
    g_finals->results.push_back(result);
    g_finals->cv.notify_all();
}

class ThroughRelay : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        CQvCmICMP::SetPinger(std::make_shared<LoopbackPinger>());
        context.receiveTimeoutMs = 3000;
        AddTwoUnitModules(own, other);
        // Port 0 lets the system choose. The emulators start before the relay because their ports
        // go into its settings and into Dump's routing.
        ASSERT_TRUE(ownServer.start("127.0.0.1", 0, own.handlerFactory()));
        ASSERT_TRUE(otherServer.start("127.0.0.1", 0, other.handlerFactory()));
        // The test's program folder moves the local plan to free ports.
        const uint16_t first = free_ports::FreeLocalPlan(2);
        ASSERT_NE(first, 0) << "no free ports for the local plan";
        ASSERT_TRUE(free_ports::WriteLocalPlan(dir.Path(), first));
        // With a plan starting at 40000, unit 1 has 40000 and the relay takes 40001. Dump gets the
        // first port back as relayPort - 1.
        relayPort = CmLocalPlanFirstPort(dir.Path()) + 1; // unit 2
        dir.SelUnit("1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n");

        relay.Settings({{"SD_NIOS_IP_ADDRESS", "127.0.0.1"},
                        {"SD_NIOS_PORT", std::to_string(otherServer.port())},
                        {"SD_COMM_PORT", std::to_string(relayPort)},
                        {"SD_CONTROL_PORT", std::to_string(FreePort())}});
        ASSERT_TRUE(relay.Start());
        // A master that comes before the relay has its unit link is dropped, so set-up ends only
        // once the log shows that link.
        ASSERT_TRUE(relay.WaitFor("Niosと接続", 1, 8000));
    }

    void TearDown() override
    {
        EXPECT_EQ(relay.Stop(), 0);
        otherServer.stop();
        ownServer.stop();
        // Set through a static call, the pinger is not tied to the fixture and has to be taken
        // back here.
        CQvCmICMP::SetPinger(nullptr);
    }

    // The composition's dump, unit 2 reached directly or through the relay.
    std::string Dump(bool throughRelay)
    {
        CmCompositionEnvironment env;
        env.addresses = [] { return std::vector<std::string>{"127.0.0.1"}; };
        env.filterMode = [] { return 1; };
        env.programDir = dir.Path();
        env.sleep = [](unsigned) {};
        CmLinkFactory real = UnitLinkFactory(context);
        const uint16_t ownPort = ownServer.port(), otherPort = otherServer.port(), first = relayPort - 1;
        // Only the port is changed. With a plan starting at 40000, 40000 goes to the own emulator
        // and 40001 to the relay or straight to the other emulator. The ports are captured by
        // value, relayPort through this.
        env.makeLink = [=, this](CmLinkKind kind, QVUNITINF *unit, uint32_t id, const CmEndpoint &e) {
            CmEndpoint routed = e;
            if (kind != CmLinkKind::Unit)
                routed.port = 1; // nothing listens there
            else if (e.port == first)
                routed.port = ownPort;
            else if (e.port == relayPort)
                routed.port = throughRelay ? relayPort : otherPort;
            else
                routed.port = 1;
            return real(kind, unit, id, routed);
        };
        CQvCmComposition composition(std::move(env));
        composition.Reset();
        EXPECT_EQ(composition.Build(), 0);
        // Addresses of records differ from build to build; null or not stays.
        static const std::regex address("0x[0-9A-F]{9,} \\([0-9]+\\)");
        // Only nine or more hex digits followed by a decimal number in brackets are replaced, so
        // shorter values still count in the comparison.
        const std::string dump =
            std::regex_replace(CompositionDumpText(composition.CompositeInfo()), address, "(address)");
        // The relay serves one master at a time, so the links must be let go before another
        // connection can use its port.
        composition.DisconnectAll();
        return dump;
    }

    CQvCmLinkContext context;
    // Destruction runs from the bottom up: the relay process goes first, then its folder, then the
    // servers, and last the units whose handlers the servers use.
    emulator::UnitLinkUnit own, other;
    emulator::Server ownServer, otherServer;
    uint16_t relayPort = 0;
    TempProgramDir dir;
    SeldaneProcess relay;
};

} // namespace

TEST_F(ThroughRelay, CompositionEqualsTheDirectOneAndLargeDataArrivesIntact)
{
    // The direct dump is the reference. The check for unit 2's module keeps two dumps that both
    // lack the unit from passing as equal.
    const std::string direct = Dump(false);
    ASSERT_NE(direct.find("szModuleName          : Keltravo"), std::string::npos) << direct; // unit 2's
    EXPECT_EQ(Dump(true), direct);
    EXPECT_GE(relay.Count("Masterと通信ポートで接続"), 1);

    // 1 MiB each way through the relay with the large-data worker.
    const uint8_t loopback[4] = {127, 0, 0, 1};
    QVUNITINF unitInfo{};
    ASSERT_TRUE(relay.WaitFor("Masterと通信ポートで切断"));
    CQvCmConnection connection(context, &unitInfo, 1, loopback, relayPort);
    bool up = false;
    // All three steps must succeed in one try. A try that gets only part of the way is closed in
    // full before the next, up to 50 times.
    for (int i = 0; i < 50 && !up; ++i) {
        up = connection.Open() == 1 && connection.WaitConnect(2000) == 1 && connection.Accept() == 1;
        if (!up) {
            connection.CloseAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ASSERT_TRUE(up);

    Finals finals;
    g_finals = &finals;
    CQvCmTransferThread worker;
    ASSERT_EQ(worker.Start(0), 1);
    std::vector<uint8_t> held(1 << 20);
    // The shift alters the pattern every 512 bytes: byte 0 is 0, byte 512 is 1. Neighbouring
    // blocks that change places therefore show up.
    for (std::size_t i = 0; i < held.size(); ++i)
        held[i] = static_cast<uint8_t>((i * 7) ^ (i >> 9));
    other.setLargeData(0x0700, held);
    std::vector<uint8_t> read(held.size());
    std::vector<uint8_t> written(held.size());
    for (std::size_t i = 0; i < written.size(); ++i)
        written[i] = static_cast<uint8_t>(i * 13 + 5);

    // The request carries bare pointers to the connection and the buffer, so both must stay alive
    // until its final report. Both buffers have the size of held.
    auto request = [&](uint32_t direction, uint8_t *data, uint16_t type) {
        QVLARGEDATAREQUEST r{};
        r.dwDirection = direction;
        r.hConnection = reinterpret_cast<HQVCONNECTION>(&connection);
        r.dwModuleNumber = 1;
        r.dwChannelNumber = 1;
        r.dwDataType = type;
        r.lpData = data;
        r.dwSize = static_cast<uint32_t>(held.size());
        r.lpCallback = OnReport;
        return r;
    };
    worker.Enqueue(request(0, read.data(), 0x0700));
    worker.Enqueue(request(1, written.data(), 0x0701));
    {
        // The predicate is tested before waiting, so reports that came in earlier are not missed.
        std::unique_lock<std::mutex> g(finals.mutex);
        ASSERT_TRUE(
            finals.cv.wait_for(g, std::chrono::seconds(60), [&] { return finals.results.size() >= 2; }));
    }
    EXPECT_EQ(finals.results, (std::vector<int>{0, 0}));
    EXPECT_EQ(read, held);
    const auto stored = other.largeData(0x0701);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, written);
    // The worker stops before the pointer is cleared and the connection closed, as it uses both.
    worker.Stop();
    g_finals = nullptr;
    connection.CloseAll();
}
