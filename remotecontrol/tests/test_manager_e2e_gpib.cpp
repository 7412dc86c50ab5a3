// The whole stack over a GPIB bus: the manager over emulated units with the
// fake plug-in, its remote sub-manager starting the remote handler with the
// GPIB driver, the stand-in board in the place of the system's GPIB library
// and the controller in a process of its own (GpibController).
#include "FakeCallLog.h"
#include "Jorrim.h"
#include "ManagerRemote.h"

#include "gpib_board/protocol.h"
#include "port/library.h"
#include "port/process.h"

#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{

std::string Write(const std::string &text)
{
    return "WRITE END " + gpib_board::to_hex(text);
}

// "DATA END|NOEND <hex>" as the bytes, with "<END>" behind them when END came.
std::string Data(const std::string &reply)
{
    std::istringstream in(reply);
    std::string verb, flag, hex, bytes;
    in >> verb >> flag >> hex;
    if (verb != "DATA" || !gpib_board::from_hex(hex, &bytes))
        return "bad reply: " + reply;
    return bytes + (flag == "END" ? "<END>" : "");
}

class GpibManagerRemote : public e2e::ManagerRemote
{
  protected:
    void SetUp() override
    {
        const std::string board = std::string(ORVELIN_BUILD_TEST_DIR) + "/TestGpibBoard.so";
        portFile = fs::path(port::programDir()) / "gpib-board.port";
        fs::remove(portFile);
        setenv("ORVELIN_GPIB_LIBRARY", board.c_str(), 1);
        setenv(gpib_board::kPortFileVariable, portFile.c_str(), 1);
        // Held here too, so that the board (and its controller side) outlives
        // the driver's close and the test can look at it afterwards.
        boardLibrary = port::Library::open(board);
        ASSERT_TRUE(boardLibrary.has_value());
        ManagerRemote::SetUp();
    }
    void TearDown() override
    {
        ManagerRemote::TearDown();
        unsetenv("ORVELIN_GPIB_LIBRARY");
        unsetenv(gpib_board::kPortFileVariable);
    }
    std::string RemoteBlock() const override
    {
        return "[Remote]\nActiveIf=GPIB\nGpibIfName=0\nGpibAddrTovik=5\nPerformance=1\n";
    }
    bool OverEthernet() const override { return false; }

    // Runs the controller program with these requests while this thread
    // serves the manager; its reply lines.
    std::vector<std::string> Bus(const std::vector<std::string> &requests)
    {
        const fs::path replies = program / "gpib-replies.txt";
        fs::remove(replies);
        return Talk([&] {
            port::ProcessStart start;
            start.program = std::string(ORVELIN_BUILD_TEST_DIR) + "/GpibController";
            start.arguments = {portFile.string(), replies.string()};
            start.arguments.insert(start.arguments.end(), requests.begin(), requests.end());
            std::vector<std::string> lines;
            auto process = port::Process::start(start);
            if (!process || process->wait(50000) != port::ProcessWait::Ended)
                return lines;
            std::ifstream in(replies);
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            return lines;
        });
    }

    // Asks the board's state until `key` has `want` (at most 5 s).
    long AwaitState(const std::string &key, long want)
    {
        long value = -1;
        for (int i = 0; i < 50 && value != want; ++i) {
            const std::vector<std::string> r = Bus({"STATE"});
            const std::string item = " " + key + "=";
            const std::size_t at = r.empty() ? std::string::npos : r[0].find(item);
            value = at == std::string::npos ? -1 : std::stol(r[0].substr(at + item.size()));
            if (value != want)
                std::this_thread::sleep_for(100ms);
        }
        return value;
    }

    // Serves the manager until `done` holds (at most 5 s).
    template <typename F> bool AwaitManager(F done)
    {
        return Talk([&] {
            for (int i = 0; i < 500; ++i) {
                if (done())
                    return true;
                std::this_thread::sleep_for(10ms);
            }
            return false;
        });
    }

    fs::path portFile;
    std::optional<port::Library> boardLibrary;
};

TEST_F(GpibManagerRemote, ControllerSessionOverTheBus)
{
    // One query, its reply: the bytes of the READ reply, "<END>" when END came.
    auto query = [&](const std::string &text) {
        const std::vector<std::string> r = Bus({Write(text), "READ 5000"});
        return r.size() == 2 && r[0] == "OK" ? Data(r[1]) : std::string("no reply");
    };
    ASSERT_EQ(Bus({"REMOTE 1"}), std::vector<std::string>{"OK"});
    const std::string idn = query("*IDN?");
    ASSERT_GT(idn.size(), 6u);
    EXPECT_NE(idn.find(','), std::string::npos) << idn; // the manager's identity
    EXPECT_EQ(idn.substr(idn.size() - 6), "\n<END>");
    EXPECT_EQ(query("*ESE 32;*ESE?"), "32\n<END>");
    EXPECT_EQ(query("SYST:ERR?"), "0,\"No error\"\n<END>");
    // A new message while a reply waits: the old reply goes, -410 (a query
    // error in the standard event status; the queue has no text for it).
    query("*ESR?");
    ASSERT_EQ(Bus({Write("*IDN?")}), std::vector<std::string>{"OK"});
    EXPECT_EQ(query("*ESE?"), "32\n<END>");
    EXPECT_EQ(query("*ESR?"), "4\n<END>");
    // A binary reply: 19,999 bytes and LF, 20,000 on the bus, END with the last.
    const std::string binary = query(":MEAS:BIN?");
    ASSERT_EQ(binary.size(), 20000u + 5u) << binary.substr(0, 100);
    EXPECT_EQ(binary.substr(19999), "\n<END>");
    for (std::size_t i = 0; i < 19999; ++i)
        ASSERT_EQ(static_cast<unsigned char>(binary[i]), (i * 7) & 0xFF) << i;
    ExpectNoMessageBox();
}

// A device clear ends the message exchange: neither a reply left unread nor
// a query in a message that the clear cut makes the next message a query
// error, and the error queue and the standard event status stay clean.
TEST_F(GpibManagerRemote, ADeviceClearLeavesNoQueryErrorBehind)
{
    auto query = [&](const std::string &text) {
        const std::vector<std::string> r = Bus({Write(text), "READ 5000"});
        return r.size() == 2 && r[0] == "OK" ? Data(r[1]) : std::string("no reply");
    };
    // Until the serial-poll byte has MAV (a reply is queued; at most 5 s):
    // with MAV in the service request enable, the board's poll byte has it.
    auto awaitReply = [&] {
        for (int i = 0; i < 50; ++i) {
            const std::vector<std::string> r = Bus({"SPOLL"});
            if (!r.empty() && r[0].rfind("STB ", 0) == 0 && (std::stoi(r[0].substr(4)) & 0x10) != 0)
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    };
    ASSERT_EQ(Bus({"REMOTE 1"}), std::vector<std::string>{"OK"});
    ASSERT_EQ(Bus({Write("*SRE 16")}), std::vector<std::string>{"OK"});
    query("*ESR?"); // from a cleared standard event status
    // Longer than the driver's input ring, without END: the query has been
    // answered and the handler waits for the rest when the clear comes.
    std::string cut = "*ESE?";
    while (cut.size() < 4096)
        cut += ";*ESE 1";
    const struct {
        const char *name;
        std::string request;
    } cases[] = {
        {"a reply not read", Write("*ESE?")},
        {"a query in a message still coming", "WRITE NOEND " + gpib_board::to_hex(cut + ";")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Bus({c.request}), std::vector<std::string>{"OK"});
        ASSERT_TRUE(awaitReply());
        ASSERT_EQ(Bus({"DCL"}), std::vector<std::string>{"OK"});
        EXPECT_EQ(query("*ESE 7;*ESE?"), "7\n<END>");
        EXPECT_EQ(query("SYST:ERR?"), "0,\"No error\"\n<END>");
        EXPECT_EQ(query("*ESR?"), "0\n<END>");
    }
}

TEST_F(GpibManagerRemote, TriggerLocalAndTheEndOfTheSession)
{
    ASSERT_EQ(Bus({"REMOTE 1"}), std::vector<std::string>{"OK"});
    EXPECT_TRUE(AwaitManager([] { return QvAmHarrowin().Remote.IsRemote() != 0; }));
    // Group execute trigger: the manager runs its counter start (function
    // 30013 of every channel's plug-in).
    auto counterStarts = [this] {
        std::size_t n = 0;
        for (const std::string &c : fakes::ReadCalls((program / "calls.log").string()))
            if (c.rfind("ApIfUseFunction ", 0) == 0 && c.find(" 30013 ") != std::string::npos)
                ++n;
        return n;
    };
    const std::size_t before = counterStarts();
    ASSERT_EQ(Bus({"GET"}), std::vector<std::string>{"OK"});
    EXPECT_TRUE(AwaitManager([&] { return counterStarts() > before; }));
    // The controller's go to local reaches the manager.
    ASSERT_EQ(Bus({"GTL"}), std::vector<std::string>{"OK"});
    EXPECT_TRUE(AwaitManager([] { return QvAmHarrowin().Remote.IsRemote() == 0; }));
    // The tester's return to local takes the bus out of remote.
    ASSERT_EQ(Bus({"REMOTE 1"}), std::vector<std::string>{"OK"});
    EXPECT_TRUE(AwaitManager([] { return QvAmHarrowin().Remote.IsRemote() != 0; }));
    EXPECT_EQ(RmtIfSetLocal(), 0);
    EXPECT_EQ(AwaitState("REM", 0), 0);
    EXPECT_TRUE(AwaitManager([] { return QvAmHarrowin().Remote.IsRemote() == 0; }));
    // The end of the session: well within the 30 s, the board offline.
    EXPECT_EQ(AwaitState("ONLINE", 1), 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RmtIfExitModule(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(AwaitState("ONLINE", 0), 0);
}

} // namespace
