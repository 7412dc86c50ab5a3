// The remote handler over Ethernet: settings from SuData_Orveli.txt, the
// device handler on its own thread, a controller on 127.0.0.1 and a
// recording stand-in for the manager.
#include "Jorrim.h"
#include "Zaffrin.h"
#include "controller.h"
#include "manager_recorder.h"
#include "port/process.h"
#include "port/tcp_client.h"
#include "src/handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{

// One working folder per test program: the settings reader keeps the
// folder it was first loaded in.
const fs::path &work_folder()
{
    static const fs::path folder = [] {
        fs::path p = fs::path(ORVELIN_BUILD_TEST_DIR) / "jorrim_work" /
                     std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        fs::remove_all(p);
        fs::create_directories(p / "remote_log");
        fs::current_path(p);
        return p;
    }();
    return folder;
}

void write_settings(const std::string &remote_block)
{
    std::ofstream(work_folder() / "SuData_Orveli.txt", std::ios::binary | std::ios::trunc) << remote_block;
}

std::string read_log()
{
    std::ifstream in(work_folder() / "remote_log" / "remote_Jorrim.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The port the handler listens on: the settings ask for any free one (0),
// so that tests running side by side never meet.
uint16_t listening_port()
{
    short port = 0;
    for (int i = 0; i < 200; ++i) {
        if (i488_rport(&port) == 0 && port != 0)
            return uint16_t(port);
        std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "the handler does not listen";
    return 0;
}

// The manager's side of the commands the tests send.
recorder::Answer manager(const recorder::ExeCall &c)
{
    recorder::Answer a;
    if (c.message == "MEAS:A?")
        a.reply = "a";
    else if (c.message == "MEAS:B?")
        a.reply = "b";
    else if (c.message == ":SYST:TERM 1" || c.message == ":SYST:TERM 0")
        i488_wtc(c.message.back() - '0'); // the manager sets the terminator while it runs the command
    else if (c.message == "DATA?") {
        a.reply = std::string("#14AB\0C", 7);
        a.binary = true;
    } else if (c.message == "HUGE?") {
        a.reply.assign(150000, 'h'); // more text than the output buffer holds
    } else if (c.message.rfind("TEXT? ", 0) == 0) {
        a.reply.assign(std::stoul(c.message.substr(6)), 't');
    } else if (c.message.rfind("MEM:DATA ", 0) == 0) {
        // a block unit: taken
    } else if (c.message == "BIG?") {
        a.reply.assign(RMT_RESPONSE_CAPACITY, 'z');
        a.binary = true;
    } else
        a.result = -113;
    return a;
}

using testing_remote::Controller;

// The status model belongs to the process and outlives a handler: every case
// starts from the one of a tester just switched on (power-on pending, no
// enables, empty queue).
void reset_status_model()
{
    scpi::StatusModel &m = zaffrin::status();
    m.set_ese_command(0);
    m.set_sre_command(0);
    for (int n = 0; n < 4; ++n)
        m.ese(n, 0);
    m.cls();
    m.reset_queue();
    m.reset();
}

long count(const std::vector<std::string> &calls, const std::string &call)
{
    return std::count(calls.begin(), calls.end(), call);
}

class EthernetRemote : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        recorder::reset();
        recorder::on_exe(manager);
        recorder::set_common_reply(1, "Velmora,Orvelin,0,1.00");
        reset_status_model();
        write_settings("[Remote]\nActiveIf=Ethernet\nEtherPort=0\n");
        ASSERT_EQ(RmtIfCreateModule(0), 0);
        ASSERT_NE(RmtIfGetThreadID(), 0u);
        port_ = listening_port();
    }
    void TearDown() override
    {
        RmtIfRst(0);
        EXPECT_EQ(RmtIfExitModule(), 0);
    }
    uint16_t port_ = 0;
};

} // namespace

TEST_F(EthernetRemote, ControllerSession)
{
    Controller c(port_);
    EXPECT_EQ(c.query("*IDN?\n"), "Velmora,Orvelin,0,1.00\n");
    EXPECT_EQ(c.query("*ESE 32;*ESE?\n"), "32\n");
    c.send("BAD:HEAD 1\n");
    EXPECT_EQ(c.query("SYST:ERR?\n"), "-113,\"Undefined header\"\n");
    EXPECT_EQ(c.query("SYST:ERR?\n"), "0,\"No error\"\n");
    // Two queries, one response message with one terminator.
    EXPECT_EQ(c.query("MEAS:A?;MEAS:B?\n"), "a;b\n");
    c.send(":SYST:TERM 1\n");
    EXPECT_EQ(c.query("MEAS:A?\n"), "a\r\n");
    // A binary reply carries the terminator in force.
    c.send("DATA?\n");
    EXPECT_EQ(c.exact(9), std::string("#14AB\0C\r\n", 9));
    c.send(":SYST:TERM 0\n");
    EXPECT_EQ(c.query("DATA?\n"), std::string("#14AB\0C\n", 8));
    EXPECT_TRUE(c.quiet(200));

    auto calls = recorder::calls();
    EXPECT_EQ(count(calls, "AmIfSetRemote"), 1); // the first unit made it remote, once
    EXPECT_EQ(count(calls, "AmIfReqExeDem 0 MEAS:A? more=1"), 1);
    EXPECT_EQ(count(calls, "AmIfReqExeDem 0 MEAS:B? more=0"), 1);
    EXPECT_EQ(count(calls, "AmIfRequestCommonCommand 1"), 1);
}

TEST_F(EthernetRemote, MessagesSentAheadWaitForTheReplyBefore)
{
    // Ethernet reads the next message only after the reply to the one
    // before has gone out: nothing is lost or merged.
    Controller c(port_);
    c.send("*ESE 4\n*ESE?\nMEAS:A?\n*OPC?;MEAS:B?\n");
    EXPECT_EQ(c.line(), "4\n");
    EXPECT_EQ(c.line(), "a\n");
    EXPECT_EQ(c.line(), "1;b\n");
    EXPECT_TRUE(c.quiet(200));
}

TEST_F(EthernetRemote, ClosedGateHoldsTheNextCallback)
{
    EXPECT_EQ(RmtIfRst(2), 1);
    ASSERT_EQ(RmtIfRst(1), 0);
    Controller c(port_);
    c.send("MEAS:A?\n");
    EXPECT_TRUE(c.quiet(400));
    EXPECT_EQ(count(recorder::calls(), "AmIfSetRemote"), 0);
    ASSERT_EQ(RmtIfRst(0), 0);
    EXPECT_EQ(c.line(), "a\n");
    EXPECT_EQ(count(recorder::calls(), "AmIfSetRemote"), 1);
}

TEST_F(EthernetRemote, ReturnToLocalDropsTheClientOnceNoCallbackRuns)
{
    Controller c(port_);
    EXPECT_EQ(c.query("MEAS:A?\n"), "a\n");
    // Held while a callback runs...
    ASSERT_EQ(RmtIfRst(1), 0);
    c.send("MEAS:B?\n");
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(RmtIfSetLocal(), 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(count(recorder::calls(), "AmIfSetLocal"), 0);
    // ...and served after it has returned: the reply still goes out first.
    ASSERT_EQ(RmtIfRst(0), 0);
    EXPECT_EQ(c.line(), "b\n");
    EXPECT_TRUE(recorder::wait_for([](const auto &calls) { return count(calls, "AmIfSetLocal") == 1; }));
    EXPECT_TRUE(c.closed(3000));
    // A new controller is served again and makes the tester remote again.
    // The listener was opened again (on a new free port here).
    Controller again(listening_port());
    EXPECT_EQ(again.query("MEAS:A?\n"), "a\n");
    EXPECT_EQ(count(recorder::calls(), "AmIfSetRemote"), 2);
}

TEST_F(EthernetRemote, BinaryReplyThatFillsDataKeepsItsTerminatorInside)
{
    Controller c(port_);
    c.send(":SYST:TERM 1\n");
    c.send("BIG?\n");
    // The reply gives up its last byte so that CR LF stays within Data.
    std::string got = c.exact(RMT_DATA_SIZE);
    ASSERT_EQ(got.size(), RMT_DATA_SIZE);
    EXPECT_EQ(got.substr(RMT_DATA_SIZE - 3), "z\r\n");
    EXPECT_EQ(std::count(got.begin(), got.end(), 'z'), long(RMT_DATA_SIZE - 2));
    EXPECT_EQ(RmtTransData.ResponseLength, RMT_DATA_SIZE);
    EXPECT_TRUE(c.quiet(200));
}

TEST(RemoteHandlerExit, EndsBothThreadsWithAClientConnected)
{
    recorder::reset();
    recorder::on_exe(manager);
    write_settings("[Remote]\nActiveIf=Ethernet\nEtherPort=0\n");
    std::string before = read_log();
    ASSERT_EQ(RmtIfCreateModule(0), 0);
    const uint16_t port = listening_port();
    Controller c(port);
    EXPECT_EQ(c.query("MEAS:A?\n"), "a\n");
    EXPECT_EQ(RmtIfExitModule(), 0);
    EXPECT_EQ(RmtIfGetThreadID(), 0u);
    EXPECT_TRUE(c.closed(2000));
    std::string added = read_log().substr(before.size());
    ASSERT_EQ(added.size(), 15u + 28u);
    EXPECT_EQ(added.substr(15), "    :RmtIfExitModule -> End\n");
    EXPECT_EQ(added[2], '/');
    // Nothing listens any more.
    port::TcpClient late;
    EXPECT_NE(late.connect("127.0.0.1", port, 500), port::NetResult::Ok);
    EXPECT_EQ(RmtIfExitModule(), 0);
}

TEST(RemoteHandlerSettings, NoRemoteInterfaceStartsNothing)
{
    struct Case {
        const char *settings;
        const char *logged; // the line added to the log, or ""
    } cases[] = {
        {"[Remote]\nActiveIf=None\nEtherPort=5001\n", ""},
        {"[Remote]\nActiveIf=RS-232C\n", ""},
        {"[Other]\nActiveIf=Ethernet\n", ""},
        {"[Remote]\nActiveIf=Ethernet\n",
         "    :RmtIfCreateModule -> EtherPort unreadable (-1), no remote control\n"},
        {"[Remote]\nActiveIf=Ethernet\nEtherPort=70000\n",
         "    :RmtIfCreateModule -> EtherPort unreadable (70000), no remote control\n"},
        {"[Remote]\nActiveIf=GPIB\nGpibIfName=0\n",
         "    :RmtIfCreateModule -> GpibAddrTovik unreadable (-1), no remote control\n"},
    };
    for (const Case &c : cases) {
        write_settings(c.settings);
        std::string before = read_log();
        EXPECT_EQ(RmtIfCreateModule(0), 0) << c.settings;
        EXPECT_EQ(RmtIfGetThreadID(), 0u) << c.settings;
        EXPECT_EQ(RmtIfStatusCtrl(3, 0x10, 1), 0) << c.settings;
        EXPECT_EQ(RmtIfSetLocal(), 0);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RmtIfExitModule(), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << c.settings;
        std::string added = read_log().substr(before.size());
        EXPECT_EQ(added.size() > 15 ? added.substr(15) : added, c.logged) << c.settings;
    }
}

std::string read_driver_log()
{
    std::ifstream in(work_folder() / "remote_log" / "remote_Kelbrin.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RemoteHandlerSettings, AGpibBoardThatCannotBeOpenedStartsNothing)
{
    const std::string board = std::string(ORVELIN_BUILD_TEST_DIR) + "/TestGpibBoard.so";
    const struct {
        const char *name;
        std::string library;
        bool absent;
        std::string driver_line;
    } cases[] = {
        {"no board library", "/nonexistent/libgpib.so.0", false,
         "gpib_open -> GPIB library /nonexistent/libgpib.so.0 not loaded"},
        {"no board", board, true, "gpib_open -> ibfind(GPIB0) failed, no GPIB device"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setenv("ORVELIN_GPIB_LIBRARY", c.library.c_str(), 1);
        if (c.absent)
            setenv("ORVELIN_GPIB_BOARD_ABSENT", "1", 1);
        write_settings("[Remote]\nActiveIf=GPIB\nGpibIfName=0\nGpibAddrTovik=5\nPerformance=1\n");
        std::string before = read_log();
        std::string driver_before = read_driver_log();
        EXPECT_EQ(RmtIfCreateModule(0), 0);
        // The handler thread ended and the local-request thread never started.
        EXPECT_EQ(RmtIfGetThreadID(), 0u);
        EXPECT_EQ(RmtIfStatusCtrl(3, 0x10, 1), 0);
        EXPECT_EQ(RmtIfSetLocal(), 0);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RmtIfExitModule(), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
        std::string added = read_log().substr(before.size());
        EXPECT_EQ(added.size() > 15 ? added.substr(15) : added,
                  "    :RmtIfCreateModule -> GPIB device not opened (-10), no remote control\n");
        std::string driver_added = read_driver_log().substr(driver_before.size());
        EXPECT_EQ(driver_added.size() > 15 ? driver_added.substr(15, 5 + c.driver_line.size()) : driver_added,
                  "    :" + c.driver_line);
        unsetenv("ORVELIN_GPIB_BOARD_ABSENT");
    }
    unsetenv("ORVELIN_GPIB_LIBRARY");
}

TEST(RemoteHandlerSettings, LoopbackNeedsTheSelfTestInterface)
{
    char reply[64] = {};
    int length = sizeof reply;
    EXPECT_EQ(RmtIfCommand("*IDN?", reply, &length), 1);
}

TEST_F(EthernetRemote, VisaClientSession)
{
    // The distribution's interpreter: its pyvisa packages load only there.
    const fs::path transcript = work_folder() / "visa_transcript.txt";
    fs::remove(transcript);
    port::ProcessStart what;
    what.program = "/usr/bin/python3";
    what.arguments = {std::string(ORVELIN_SOURCE_DIR) + "/remotecontrol/tests/visa_client.py",
                      std::to_string(port_), transcript.string()};
    std::string error;
    auto client = port::Process::start(what, &error);
    ASSERT_NE(client, nullptr) << error;
    ASSERT_EQ(client->wait(60000), port::ProcessWait::Ended);
    EXPECT_EQ(client->exitCode(), 0);
    std::ifstream in(transcript);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "Velmora,Orvelin,0,1.00\n"
                       "32\n"
                       "-113,\"Undefined header\"\n"
                       "0,\"No error\"\n"
                       "a;b\n"
                       "65,66,0,67\n"
                       "b\n");
}

TEST_F(EthernetRemote, ErrorsInAMessageAndInputErrors)
{
    Controller c(port_);
    // An error ends its message: what follows is read as a message of its own.
    EXPECT_EQ(c.query("*SRE 256;*ESE?\n"), "0\n");
    EXPECT_EQ(c.query("BAD:HEAD;MEAS:A?\n"), "a\n");
    // A second SYST:ERR? would be relative to "SYST": absolute ones are used.
    EXPECT_EQ(c.query("SYST:ERR?;:SYST:ERR?;:SYST:ERR?\n"),
              "-220,\"Parameter error\";-113,\"Undefined header\";0,\"No error\"\n");
    // A message that ends in ";" ends there.
    EXPECT_EQ(c.query("MEAS:B?;\n"), "b\n");
    // A unit longer than the input buffer is dropped up to its LF.
    c.send(std::string(150000, 'A') + "\n");
    EXPECT_EQ(c.query("SYST:ERR?\n"), "-110,\"Command header error\"\n");
    // Power-on, the execution error (-220) and the command errors (-113, -110).
    EXPECT_EQ(c.query("*ESR?\n"), "176\n");
    EXPECT_EQ(c.query("*ESR?\n"), "0\n");
    EXPECT_EQ(count(recorder::calls(), "AmIfReqExeDem 0 BAD:HEAD more=1"), 1);
}

TEST_F(EthernetRemote, ReturnToLocalHeldTooLongIsDropped)
{
    Controller c(port_);
    EXPECT_EQ(c.query("MEAS:A?\n"), "a\n");
    ASSERT_EQ(RmtIfRst(1), 0);
    c.send("MEAS:B?\n"); // its callback waits at the gate
    std::this_thread::sleep_for(100ms);
    const std::string before = read_log();
    EXPECT_EQ(RmtIfSetLocal(), 0);
    // Retried every 10 ms for 30 s, then given up: the request no longer spins.
    bool dropped = false;
    for (int i = 0; i < 450 && !dropped; ++i) {
        std::this_thread::sleep_for(100ms);
        dropped = read_log().size() > before.size();
    }
    ASSERT_TRUE(dropped);
    EXPECT_EQ(read_log().substr(before.size() + 15), "    :RmtIfSetLocal -> not served, dropped\n");
    ASSERT_EQ(RmtIfRst(0), 0);
    EXPECT_EQ(c.line(), "b\n");
    EXPECT_TRUE(c.quiet(300)); // the client stays: the dropped request did nothing
    EXPECT_EQ(count(recorder::calls(), "AmIfSetLocal"), 0);
}

TEST_F(EthernetRemote, ReplyTooLargeForTheOutputBufferDeadlocksTheQuery)
{
    Controller c(port_);
    c.send("HUGE?\n");
    EXPECT_TRUE(c.quiet(300));
    // The exchange recovers: the next message is read and answered.
    EXPECT_EQ(c.query("SYST:ERR?\n"), "-350,\"Queue overflow\"\n");
    // -430 at the end of the message has no text of its own: not queued.
    EXPECT_EQ(c.query("SYST:ERR?\n"), "0,\"No error\"\n");
    EXPECT_EQ(c.query("*ESR?\n"), "132\n"); // power-on and query error
}

TEST_F(EthernetRemote, RepliesFillTheOutputBufferToItsLastCharacter)
{
    // The output buffer holds 143,357 characters: the replies of a message
    // joined by ";" (the terminator is not counted).
    constexpr std::size_t kCapacity = 143357;
    struct Case {
        std::string message;
        std::string reply; // "" when the reply does not fit
    } cases[] = {
        {"TEXT? 143357\n", std::string(kCapacity, 't')},
        {"TEXT? 143358\n", ""},
        {"TEXT? 100000;TEXT? 43356\n", std::string(100000, 't') + ";" + std::string(43356, 't')},
        {"TEXT? 100000;TEXT? 43357\n", ""},
    };
    Controller c(port_);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.message.substr(0, 30));
        c.send(k.message);
        if (k.reply.empty()) {
            EXPECT_TRUE(c.quiet(300));
            EXPECT_EQ(c.query("SYST:ERR?\n"), "-350,\"Queue overflow\"\n");
        } else {
            EXPECT_EQ(c.line(), k.reply + "\n");
        }
        EXPECT_EQ(c.query("SYST:ERR?\n"), "0,\"No error\"\n");
    }
}

TEST_F(EthernetRemote, BlockUnitGoesToTheManagerAsABlock)
{
    Controller c(port_);
    EXPECT_EQ(c.query("MEM:DATA #15ab\nde;MEAS:A?\n"), "a\n");
    EXPECT_EQ(c.query("MEM:DATA 5;MEAS:B?\n"), "b\n");
    auto calls = recorder::exe_calls();
    ASSERT_EQ(calls.size(), 4u);
    struct Expected {
        int mode;
        const char *message;
        std::uint32_t block_length;
        int more;
    } expected[] = {
        {1, "MEM:DATA #15", 5, 1},
        {0, "MEAS:A?", 0, 0},
        {0, "MEM:DATA 5", 0, 1},
        {0, "MEAS:B?", 0, 0},
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].mode, expected[i].mode);
        EXPECT_EQ(calls[i].message, expected[i].message);
        EXPECT_EQ(calls[i].block_length, expected[i].block_length);
        EXPECT_EQ(calls[i].more_units, expected[i].more);
    }
}
