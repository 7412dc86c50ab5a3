// Seldane as a real process between loopback peers: a fake unit controller
// behind it, masters in front of it, its control port and its log.
#include "seldane_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

using namespace seldane_test;

namespace
{

std::vector<uint8_t> Bytes(const std::string &s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

void SendAll(port::Socket &s, const std::vector<uint8_t> &bytes)
{
    std::size_t n = 0;
    ASSERT_EQ(s.sendAll(bytes.data(), bytes.size(), 2000, n), port::NetResult::Ok);
}

std::vector<uint8_t> Receive(port::Socket &s, std::size_t count, int timeoutMs = 3000)
{
    std::vector<uint8_t> out(count);
    std::size_t n = 0;
    s.receiveAll(out.data(), count, timeoutMs, n);
    out.resize(n);
    return out;
}

std::vector<uint8_t> Request(uint16_t kind, uint32_t length, std::vector<uint8_t> body)
{
    std::vector<uint8_t> r = {static_cast<uint8_t>(kind >> 8),    static_cast<uint8_t>(kind),
                              static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                              static_cast<uint8_t>(length >> 8),  static_cast<uint8_t>(length)};
    r.insert(r.end(), body.begin(), body.end());
    return r;
}

std::vector<uint8_t> Command(uint32_t c)
{
    return {static_cast<uint8_t>(c >> 24), static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
            static_cast<uint8_t>(c)};
}

std::vector<uint8_t> Response(std::vector<uint8_t> command, int32_t result)
{
    std::vector<uint8_t> r = {0x10, 0x00, 0, 0, 0, 8};
    r.insert(r.end(), command.begin(), command.end());
    const uint32_t u = static_cast<uint32_t>(result);
    for (int i = 0; i < 4; ++i)
        r.push_back(static_cast<uint8_t>(u >> (8 * i)));
    return r;
}

class Relay : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(unit.listen("127.0.0.1", 0, 4));
        unitPort = unit.localPort();
        commPort = FreePort();
        controlPort = FreePort();
    }

    void StartRelay(std::map<std::string, std::string> extra = {},
                    std::vector<std::string> args = {"2", "-debug"})
    {
        std::map<std::string, std::string> keys = {{"SD_NIOS_IP_ADDRESS", "127.0.0.1"},
                                                   {"SD_NIOS_PORT", std::to_string(unitPort)},
                                                   {"SD_COMM_PORT", std::to_string(commPort)},
                                                   {"SD_CONTROL_PORT", std::to_string(controlPort)},
                                                   {"SD_LISTEN_ADDRESS", "127.0.0.1"}};
        for (const auto &[k, v] : extra)
            keys[k] = v;
        relay.Settings(keys);
        ASSERT_TRUE(relay.Start(std::move(args)));
    }

    // The relay's connection to the fake unit controller.
    bool AcceptUnit(int withinMs = 8000) { return unit.accept(unitLink, withinMs) == port::NetResult::Ok; }

    port::Socket unit; // the fake unit controller's listener
    port::Socket unitLink;
    uint16_t unitPort = 0;
    uint16_t commPort = 0;
    uint16_t controlPort = 0;
    SeldaneProcess relay;
};

} // namespace

TEST_F(Relay, PassesBytesBothWaysForOneMasterAtATime)
{
    StartRelay();
    ASSERT_TRUE(AcceptUnit());
    // A master's bytes are passed on once the relay has its unit link (before,
    // the master is dropped).
    ASSERT_TRUE(relay.WaitFor("Niosと接続"));
    port::Socket master;
    ASSERT_TRUE(ConnectTo(master, commPort));
    ASSERT_TRUE(relay.WaitFor("Masterと通信ポートで接続"));

    SendAll(master, Bytes("request"));
    EXPECT_EQ(Receive(unitLink, 7), Bytes("request"));
    SendAll(unitLink, Bytes("answer"));
    EXPECT_EQ(Receive(master, 6), Bytes("answer"));

    // A second master is refused while the first is open.
    port::Socket second;
    EXPECT_FALSE(ConnectTo(second, commPort, 300));

    // Once the first has gone, another may connect and is served.
    master.close();
    ASSERT_TRUE(relay.WaitFor("Masterと通信ポートで切断"));
    ASSERT_TRUE(ConnectTo(second, commPort));
    SendAll(second, Bytes("again"));
    EXPECT_EQ(Receive(unitLink, 5), Bytes("again"));
}

TEST_F(Relay, SilentMasterIsDroppedAndMayConnectAgain)
{
    StartRelay({{"SD_MASTER_RECEIVE_TIMEOUT", "300"}});
    ASSERT_TRUE(AcceptUnit());
    port::Socket master;
    ASSERT_TRUE(ConnectTo(master, commPort));
    const auto start = Clock::now();
    EXPECT_TRUE(ClosedByPeer(master, 3000));
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 250);
    ASSERT_TRUE(relay.WaitFor("Masterと通信ポートで切断"));

    ASSERT_TRUE(ConnectTo(master, commPort));
    SendAll(master, Bytes("back"));
    EXPECT_EQ(Receive(unitLink, 4), Bytes("back"));
}

TEST_F(Relay, UnitDataWithoutAMasterDropsTheUnitLink)
{
    StartRelay();
    ASSERT_TRUE(AcceptUnit());
    ASSERT_TRUE(relay.WaitFor("Niosと接続"));
    SendAll(unitLink, Bytes("unsolicited"));
    EXPECT_TRUE(ClosedByPeer(unitLink, 3000));
    ASSERT_TRUE(relay.WaitFor("Niosと切断"));
    // The relay pings and connects again.
    ASSERT_TRUE(AcceptUnit());
    EXPECT_TRUE(relay.WaitFor("Niosと接続", 2));
}

TEST_F(Relay, MasterOutsideTheAllowedRangeIsClosedAtOnce)
{
    // The relay listens on any address; the peer comes from 127.0.0.2.
    StartRelay({{"SD_LISTEN_ADDRESS", "0.0.0.0"}});
    ASSERT_TRUE(AcceptUnit());
    ASSERT_TRUE(relay.WaitFor("Niosと接続"));
    for (const uint16_t p : {commPort, controlPort}) {
        const auto start = Clock::now();
        bool closedAtOnce = false;
        while (Clock::now() - start < std::chrono::seconds(5) && !closedAtOnce) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            ASSERT_GE(fd, 0);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl(0x7F000002);
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local), 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(p);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0) {
                timeval tv{2, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
                char b[8];
                closedAtOnce = ::recv(fd, b, sizeof b, 0) <= 0;
                ASSERT_TRUE(closedAtOnce) << "port " << p;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            ::close(fd);
        }
        EXPECT_TRUE(closedAtOnce);
    }
    EXPECT_TRUE(relay.WaitFor("許可されていないMasterとの接続を切断", 2, 3000, "127.0.0.2"));
    EXPECT_EQ(relay.Count("Masterと通信ポートで接続"), 0);
    EXPECT_EQ(relay.Count("Masterと制御ポートで接続"), 0);

    // A master from 127.0.0.1 is still served.
    port::Socket master;
    ASSERT_TRUE(ConnectTo(master, commPort));
    SendAll(master, Bytes("ok"));
    EXPECT_EQ(Receive(unitLink, 2), Bytes("ok"));
}

TEST_F(Relay, ControlRequestsAndTheirAnswers)
{
    // Long enough for the relay to reconnect while the control link waits.
    StartRelay({{"SD_MASTER_RECEIVE_TIMEOUT", "2500"}});
    ASSERT_TRUE(AcceptUnit());
    ASSERT_TRUE(relay.WaitFor("Niosと接続"));
    port::Socket control;
    ASSERT_TRUE(ConnectTo(control, controlPort));
    ASSERT_TRUE(relay.WaitFor("Masterと制御ポートで接続", 1, 5000, "127.0.0.1"));

    struct Case {
        const char *what;
        std::vector<uint8_t> request;
        std::vector<uint8_t> response;
    };
    const Case cases[] = {
        {"link query while up", Request(1, 4, Command(0x0702)), Response(Command(0x0702), 0)},
        {"kind 2", Request(2, 4, Command(0x0702)), Response(Command(0x0702), -2)},
        {"unknown command", Request(1, 4, Command(0x0703)), Response(Command(0x0703), -2)},
        {"length 12", Request(1, 12, std::vector<uint8_t>(12, 0xEE)), Response({0, 0, 0, 0}, -2)},
        {"length 0", Request(1, 0, {}), Response({0, 0, 0, 0}, -2)},
    };
    for (const Case &c : cases) {
        SendAll(control, c.request);
        EXPECT_EQ(Receive(control, 14), c.response) << c.what;
    }
    EXPECT_EQ(relay.Count("Masterから不正なコマンドを受信", "127.0.0.1"), 4);

    // The answer to a long request comes only once all its bytes are read.
    std::vector<uint8_t> longRequest = Request(1, 12, std::vector<uint8_t>(12, 1));
    SendAll(control, std::vector<uint8_t>(longRequest.begin(), longRequest.begin() + 12));
    EXPECT_TRUE(Receive(control, 14, 150).empty());
    SendAll(control, std::vector<uint8_t>(longRequest.begin() + 12, longRequest.end()));
    EXPECT_EQ(Receive(control, 14), Response({0, 0, 0, 0}, -2));

    // A restart: the link closes, the relay pings and connects again; the
    // query answers -5 until the link is up, then 0. The unit controller
    // refuses connections for a while.
    unit.close();
    SendAll(control, Request(1, 4, Command(0x0701)));
    EXPECT_EQ(Receive(control, 14), Response(Command(0x0701), 0));
    EXPECT_TRUE(ClosedByPeer(unitLink, 3000));
    ASSERT_TRUE(relay.WaitFor("Niosと切断"));
    SendAll(control, Request(1, 4, Command(0x0702)));
    EXPECT_EQ(Receive(control, 14), Response(Command(0x0702), -5));
    ASSERT_TRUE(relay.WaitFor("NiosへのPing送信が成功", 2));

    // The unit controller takes connections again.
    std::string why;
    ASSERT_TRUE(unit.listen("127.0.0.1", unitPort, 4, &why)) << why;
    ASSERT_TRUE(AcceptUnit());
    std::vector<uint8_t> answer;
    for (int i = 0; i < 50 && answer != Response(Command(0x0702), 0); ++i) {
        SendAll(control, Request(1, 4, Command(0x0702)));
        answer = Receive(control, 14);
        if (answer != Response(Command(0x0702), 0))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(answer, Response(Command(0x0702), 0));
    EXPECT_EQ(relay.Count("MasterからNios再起動コマンドを受信", "127.0.0.1"), 1);
    EXPECT_EQ(relay.Count("Niosと接続"), 2);

    // A silent control client is dropped after the receive time-out, and
    // the next one is served.
    const auto silent = Clock::now();
    EXPECT_TRUE(ClosedByPeer(control, 5000));
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - silent).count(), 2000);
    ASSERT_TRUE(relay.WaitFor("Masterと制御ポートで切断", 1, 3000, "127.0.0.1"));
    port::Socket next;
    ASSERT_TRUE(ConnectTo(next, controlPort));
    SendAll(next, Request(1, 4, Command(0x0702)));
    EXPECT_EQ(Receive(next, 14), Response(Command(0x0702), 0));
}

TEST_F(Relay, LogOnlyWithDebugAndTheRunsLines)
{
    // Without "-debug" (any case counts) no log is made.
    StartRelay({}, {"2"});
    ASSERT_TRUE(AcceptUnit());
    // The relay's unit link counts as up only once its connect has returned,
    // which the fake unit cannot see and, without "-debug", no log says: a
    // block that comes before is dropped with the master's link. Give it time.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    port::Socket master;
    ASSERT_TRUE(ConnectTo(master, commPort));
    SendAll(master, Bytes("x"));
    EXPECT_EQ(Receive(unitLink, 1), Bytes("x"));
    EXPECT_EQ(relay.Stop(), 0); // SIGTERM ends it with 0
    EXPECT_FALSE(std::filesystem::exists(relay.Folder() / "Documents" / "Velmora"));

    master.close();
    unitLink.close();
    StartRelay({}, {"2", "-DeBuG"});
    ASSERT_TRUE(AcceptUnit());
    ASSERT_TRUE(ConnectTo(master, commPort));
    ASSERT_TRUE(relay.WaitFor("Masterと通信ポートで接続"));
    // With "-debug" the log says when the unit link is up.
    ASSERT_TRUE(relay.WaitFor("Niosと接続"));
    SendAll(master, Bytes("y"));
    EXPECT_EQ(Receive(unitLink, 1), Bytes("y"));
    ASSERT_TRUE(relay.WaitFor("Niosへデータを送信"));
    EXPECT_EQ(relay.Stop(), 0);

    const std::vector<std::string> lines = relay.LogLines();
    ASSERT_GE(lines.size(), 7u);
    const std::regex stamp(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} 0\.0\.0\.0:.+$)");
    for (const std::string &l : lines)
        EXPECT_TRUE(std::regex_match(l, stamp)) << l;
    EXPECT_EQ(lines.front().substr(20), "0.0.0.0:Seldane起動");
    EXPECT_EQ(lines.back().substr(20), "0.0.0.0:Seldane終了");
    for (const char *text : {"NiosへPing送信", "NiosへのPing送信が成功", "Niosと接続",
                             "Masterと通信ポートで接続", "Masterからデータを受信", "Niosへデータを送信"})
        EXPECT_EQ(relay.Count(text), 1) << text;
}

TEST(Seldane, WrongArgumentCountsEndAtOnce)
{
    for (const std::vector<std::string> &args : {std::vector<std::string>{}, {"2", "-debug", "x"}}) {
        SeldaneProcess relay;
        ASSERT_TRUE(relay.Start(args));
        ASSERT_EQ(relay.Process()->wait(5000), port::ProcessWait::Ended);
        EXPECT_EQ(relay.Process()->exitCode(), 0);
        EXPECT_FALSE(std::filesystem::exists(relay.LogPath()));
    }
}
