// The device handler's message exchange through the self-test interface:
// one program message unit at a time, run synchronously by i488_send, with
// a recording stand-in for the manager behind it.
#include "Zaffrin.h"
#include "controller.h"
#include "manager_recorder.h"
#include "port/message.h"
#include "src/handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

std::vector<int> g_kinds;
int g_turn_result = 0;

// What the remote handler does with a TURN: hand the manager's reply over.
int callback(int kind, const void *)
{
    g_kinds.push_back(kind);
    if (kind != I488_NOTICE_TURN)
        return 0;
    RMTTRANSDATA &t = RmtTransData;
    if (t.ResponsePending == 1 && t.ResponseLength != 0) {
        t.Data[t.ResponseLength] = 0;
        i488_puts(0, reinterpret_cast<const char *>(t.Data));
        t.ResponsePending = 0;
    }
    return g_turn_result;
}

void register_standard_registers()
{
    SCPI_REGDEF table[4] = {};
    const char *names[4] = {"NONE", "NONE", "QUESTIONABLE", "OPERATION"};
    const uint16_t bits[4] = {0x01, 0x02, 0x08, 0x80};
    for (int i = 0; i < 4; ++i) {
        table[i].number = uint16_t(i);
        std::memcpy(table[i].name, names[i], std::strlen(names[i]));
        table[i].parent = 0xFFFF;
        table[i].parentBit = bits[i];
        table[i].ptrPreset = 0xFFFF;
    }
    scpi_regset(0, table, 4);
}

class SelfTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        recorder::reset();
        g_kinds.clear();
        g_turn_result = 0;
        ASSERT_EQ(i488_cre(), 0);
        ASSERT_EQ(i488_ini(I488_IF_SELFTEST, 0), 0);
        ASSERT_EQ(i488_appli(callback), 0);
        register_standard_registers();
        ASSERT_EQ(i488_ena(), 0);
    }
    void TearDown() override
    {
        i488_ter();
        i488_del(1);
    }

    // One unit; the reply, and the result in *result.
    std::string send(const char *unit, int *result = nullptr)
    {
        char reply[256] = {};
        int length = sizeof reply;
        int r = i488_send(unit, reply, &length);
        if (result)
            *result = r;
        EXPECT_EQ(length, int(std::strlen(reply)));
        return reply;
    }
};

} // namespace

TEST(DeviceHandlerLifecycle, StatesAndRefusals)
{
    EXPECT_EQ(i488_ini(I488_IF_SELFTEST, 0), -1); // not created
    ASSERT_EQ(i488_cre(), 0);
    EXPECT_EQ(i488_cre(), -1);
    EXPECT_EQ(i488_ini(I488_IF_SELFTEST, 31), -1);
    EXPECT_EQ(i488_ini(4, 0), -1);
    ASSERT_EQ(i488_ini(I488_IF_SELFTEST, 30), 0);
    EXPECT_EQ(i488_ini(I488_IF_SELFTEST, 0), -1); // already initialised
    EXPECT_EQ(zaffrin::view().op_state, I488_OP_STOP);
    EXPECT_EQ(i488_cmd(0x7F), -1); // only in RUN
    EXPECT_EQ(i488_mem(0, 0), 0);
    ASSERT_EQ(i488_ena(), 0);
    EXPECT_EQ(zaffrin::view().op_state, I488_OP_RUN);
    EXPECT_EQ(i488_ena(), -1);
    EXPECT_EQ(i488_appli(callback), -1); // only in STOP
    EXPECT_EQ(i488_mem(0, 0), -1);
    EXPECT_EQ(i488_puts(0, "early"), -1); // no notice delivered since the reset
    EXPECT_EQ(i488_wtc(2), -1);
    EXPECT_EQ(i488_ter(), 0);
    EXPECT_EQ(zaffrin::view().op_state, I488_OP_STOP);
    EXPECT_EQ(i488_del(2), -1);
    EXPECT_EQ(i488_del(1), 0);
    EXPECT_EQ(zaffrin::view().op_state, I488_OP_DEL);
    EXPECT_EQ(GetMYWINDID(0), nullptr);
}

TEST(DeviceHandlerLifecycle, TransferBlockAndTestBuffer)
{
    void *block = nullptr;
    EXPECT_EQ(GetBinWork(&block), &block);
    EXPECT_EQ(block, &RmtTransData);
    void *buffer = nullptr;
    EXPECT_EQ(Test_Display(1, 2, &buffer), 0);
    EXPECT_NE(buffer, nullptr);
}

TEST_F(SelfTest, HandlerCommandsAnswerWithoutTheManager)
{
    EXPECT_EQ(send("*ESE 32"), "");
    EXPECT_EQ(send("*ESE?"), "32");
    EXPECT_EQ(send("*ese 1"), "");
    EXPECT_EQ(send("*ESE?"), "1");
    EXPECT_EQ(send("*OPC?"), "1");
    EXPECT_EQ(send(":SYST:VERS?"), "1999.0");
    EXPECT_EQ(send("SYST:ERR?"), "0,\"No error\"");
    EXPECT_TRUE(recorder::calls().empty());
}

TEST_F(SelfTest, OtherHeadersGoToTheManagerRaw)
{
    recorder::on_exe([](const recorder::ExeCall &c) {
        recorder::Answer a;
        if (c.message == "meas:freq?")
            a.reply = "12.5";
        else
            a.result = -113;
        return a;
    });
    int result = -1;
    EXPECT_EQ(send("meas:freq?", &result), "12.5");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(send("FOO:BAR 1", &result), "");
    EXPECT_EQ(result, 1); // command error
    EXPECT_EQ(RmtTransData.ErrorClass, 1);
    EXPECT_EQ(send("SYST:ERR?"), "-113,\"Undefined header\"");
    EXPECT_EQ(send("SYST:ERR:NEXT?"), "");
    EXPECT_EQ(recorder::calls(), (std::vector<std::string>{"AmIfReqExeDem 0 meas:freq? more=0",
                                                           "AmIfReqExeDem 0 FOO:BAR 1 more=0",
                                                           "AmIfReqExeDem 0 SYST:ERR:NEXT? more=0"}));
    // Every unit for the manager, and only those, raised a TURN.
    EXPECT_EQ(std::count(g_kinds.begin(), g_kinds.end(), I488_NOTICE_TURN), 3);
}

TEST_F(SelfTest, CommonQueriesFromTheManagerAndNotices)
{
    recorder::set_common_reply(1, "Velmora,Orvelin,0,1.00");
    EXPECT_EQ(send("*IDN?"), "Velmora,Orvelin,0,1.00");
    EXPECT_EQ(send("*RST"), "");
    EXPECT_EQ(recorder::calls(), (std::vector<std::string>{"AmIfRequestCommonCommand 1"}));
    EXPECT_EQ(g_kinds, (std::vector<int>{I488_NOTICE_RST}));
}

TEST_F(SelfTest, ParameterErrorsAreReportedAndClassed)
{
    struct Case {
        const char *unit;
        int result;
        const char *error;
    } cases[] = {
        {"*SRE 256", 2, "-220,\"Parameter error\""},
        {"*SRE 1,2", 1, "-108,\"Parameter not allowed\""},
        {"STAT:NOPE:ENAB 1", 1, "-113,\"Undefined header\""},
    };
    for (const Case &c : cases) {
        int result = -1;
        EXPECT_EQ(send(c.unit, &result), "") << c.unit;
        EXPECT_EQ(result, c.result) << c.unit;
        EXPECT_EQ(send("SYST:ERR?"), c.error) << c.unit;
    }
    EXPECT_EQ(send("SYST:ERR?"), "0,\"No error\"");
    int result = 0;
    EXPECT_EQ(send("", &result), "");
    EXPECT_EQ(result, -1); // nothing to assemble
}

TEST_F(SelfTest, TurnResultSetsTheEventStatusByClass)
{
    recorder::on_exe([](const recorder::ExeCall &) { return recorder::Answer{0, "x"}; });
    struct Case {
        int turn;
        const char *esr;
    } cases[] = {{1, "32"}, {2, "16"}, {3, "8"}, {0, "0"}};
    send("*ESR?"); // clears PON
    for (const Case &c : cases) {
        g_turn_result = c.turn;
        int result = -1;
        // An erroring TURN discards the reply it had queued.
        EXPECT_EQ(send("MEAS?", &result), c.turn == 0 ? "x" : "") << c.turn;
        EXPECT_EQ(result, c.turn);
        g_turn_result = 0;
        EXPECT_EQ(send("*ESR?"), c.esr) << c.turn;
    }
}

TEST(DeviceHandlerEthernet, EnableAndTerminateGoThroughTheDriver)
{
    ASSERT_EQ(i488_wport(0), 0);
    ASSERT_EQ(i488_cre(), 0);
    ASSERT_EQ(i488_ini(I488_IF_ETHERNET, 0), 0);
    EXPECT_EQ(zaffrin::view().registration, 0xC000u); // ACCEPT and CLOSE
    short port = 0;
    EXPECT_EQ(i488_rport(&port), 0);
    EXPECT_NE(port, 0);
    ASSERT_EQ(i488_appli(callback), 0);
    ASSERT_EQ(i488_ena(), 0);
    EXPECT_EQ(zaffrin::view().op_state, I488_OP_INI); // until the enable completes
    for (int i = 0; i < 200 && zaffrin::view().op_state != I488_OP_RUN; ++i) {
        port::WaitMessageTimeout(10);
        port::PumpPending();
    }
    EXPECT_EQ(zaffrin::view().op_state, I488_OP_RUN);
    EXPECT_EQ(zaffrin::view().mep_state, 0); // Idle: no client yet
    // Returns once its completion has been handled.
    EXPECT_EQ(i488_ter(), 0);
    EXPECT_EQ(zaffrin::view().op_state, I488_OP_STOP);
    EXPECT_EQ(i488_del(1), 0);
    EXPECT_EQ(i488_rport(&port), 0); // the listener is closed
    EXPECT_EQ(port, 0);
}

namespace
{

// Serves the handler's windows (on this thread) until `done` is ready.
template <typename T> T pump_until(std::future<T> &done, int timeout_ms = 30000)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < until) {
        port::WaitMessageTimeout(10);
        port::PumpPending();
    }
    EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "timed out";
    return done.get();
}

} // namespace

// Threaded (controllers on threads of their own): kept under the name that
// the ThreadSanitizer build runs.
TEST(ZaffrinExports, DepartedClientsRepliesReachNobody)
{
    recorder::reset();
    ASSERT_EQ(i488_wport(0), 0);
    ASSERT_EQ(i488_cre(), 0);
    ASSERT_EQ(i488_ini(I488_IF_ETHERNET, 0), 0);
    ASSERT_EQ(i488_appli(callback), 0);
    register_standard_registers();
    ASSERT_EQ(i488_ena(), 0);
    short port = 0;
    ASSERT_EQ(i488_rport(&port), 0);

    std::string batch;
    for (int i = 0; i < 7000; ++i)
        batch += i == 0 ? ":SYST:VERS?" : ";:SYST:VERS?";
    batch += "\n";
    // Client A sends one long message and goes after 0.2 s; client B then
    // asks *OPC?: straight away (waiting in the backlog while the handler is
    // still on A's message), and after a pause.
    for (int pause_ms : {0, 1000}) {
        auto script = std::async(std::launch::async, [&] {
            {
                testing_remote::Controller a{std::uint16_t(port)};
                a.send(batch);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
            // The tester learns that A has gone once the driver has read A's
            // bytes up to the end of its stream: B may wait for that.
            testing_remote::Controller b{std::uint16_t(port), 30000};
            std::string first = b.query("*OPC?\n");
            std::string second = b.query("*OPC?;*ESE?\n");
            return first + second + (b.quiet(300) ? "" : "more");
        });
        EXPECT_EQ(pump_until(script, 60000), "1\n1;0\n") << pause_ms;
    }
    EXPECT_EQ(i488_ter(), 0);
    EXPECT_EQ(i488_del(1), 0);
}

namespace
{

// The texts of the i488 log's lines (without their time stamps).
std::vector<std::string> log_texts(const std::filesystem::path &file)
{
    std::vector<std::string> texts;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        texts.push_back(line.size() > 15 ? line.substr(15) : line);
    return texts;
}

} // namespace

// The Ethernet stack started in a working folder of the case's own, where
// the i488 log is written.
class ZaffrinLog : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("zaffrin_log_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir / "remote_log");
        before = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        log = dir / "remote_log" / "remote_i488.log";
        recorder::reset();
        ASSERT_EQ(i488_wport(0), 0);
        ASSERT_EQ(i488_cre(), 0);
        ASSERT_EQ(i488_ini(I488_IF_ETHERNET, 0), 0);
        ASSERT_EQ(i488_appli(callback), 0);
        register_standard_registers();
        ASSERT_EQ(i488_ena(), 0);
        ASSERT_EQ(i488_rport(&port), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(i488_ter(), 0);
        EXPECT_EQ(i488_del(1), 0);
        std::filesystem::current_path(before);
        std::filesystem::remove_all(dir);
    }
    // Pumps until the log holds `lines` lines, or `tries` waits have passed.
    void await_lines(std::size_t lines, int tries = 200) const
    {
        for (int n = 0; n < tries && log_texts(log).size() < lines; ++n) {
            port::WaitMessageTimeout(5);
            port::PumpPending();
        }
    }
    std::filesystem::path dir, before, log;
    short port = 0;
};

// The lines one query message writes, whole and in order; the log removed
// between two messages starts again with the second one's lines.
TEST_F(ZaffrinLog, LogLinesOfEachMessageInOrder)
{
    namespace fs = std::filesystem;

    const std::vector<std::string> one_query = {"*** [Pm_NextInput INPUT_NEW]",
                                                "Eom Occurred, State(Query1)",
                                                "*****output*****",
                                                "1",
                                                "****************",
                                                "Gpib Driver Recv Unlock [EOM]"};
    std::vector<std::vector<std::string>> seen;
    {
        testing_remote::Controller c{std::uint16_t(port)};
        for (int i = 0; i < 2; ++i) {
            fs::remove(log);
            auto reply = std::async(std::launch::async, [&] { return c.query("*OPC?\n"); });
            EXPECT_EQ(pump_until(reply), "1\n");
            // The last line follows the reply.
            await_lines(one_query.size());
            seen.push_back(log_texts(log));
        }
    }
    ASSERT_EQ(seen.size(), 2u);
    for (const auto &lines : seen)
        EXPECT_EQ(lines, one_query);
}

// A message of many units logs the lines of its first 32 units and then one
// line of how many were left out; the lines of the message's end, and of
// the next message, are written as ever. A refused unit (an empty one
// among them) is a unit of the message it came in.
TEST_F(ZaffrinLog, ARunawayMessageIsLoggedAsASummary)
{
    namespace fs = std::filesystem;

    auto repeat = [](const std::string &unit, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += unit;
        return s;
    };
    const std::string next = "*** [Pm_NextInput INPUT_NEXT]";
    const std::vector<std::string> query_end = {"*** [Pm_NextInput INPUT_NEW]",
                                                "Eom Occurred, State(Query1)",
                                                "*****output*****",
                                                "1",
                                                "****************",
                                                "Gpib Driver Recv Unlock [EOM]"};
    // A refused unit's lines: its error queued, the input taken up again.
    auto refused_lines = [](int units) {
        std::vector<std::string> lines;
        for (int i = 0; i < units; ++i)
            lines.insert(lines.end(), {"scpi_qset [-110]", "Gpib Driver Recv Unlock [ERR]"});
        return lines;
    };
    auto expected = [&](std::vector<std::string> lines, const char *summary) {
        if (summary != nullptr)
            lines.push_back(summary);
        lines.insert(lines.end(), query_end.begin(), query_end.end());
        return lines;
    };
    struct Case {
        const char *name;
        std::string message;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"32 units", repeat("*ESE 1;", 31) + "*OPC?\n", expected(std::vector(31, next), nullptr)},
        {"33 units", repeat("*ESE 1;", 32) + "*OPC?\n",
         expected(std::vector(32, next), "... 1 more units not logged")},
        {"99,999 refused units and a query", repeat(";", 99999) + "*OPC?\n",
         expected(refused_lines(32), "... 99968 more units not logged")},
    };
    {
        testing_remote::Controller c{std::uint16_t(port), 60000};
        for (const Case &k : cases) {
            SCOPED_TRACE(k.name);
            fs::remove(log);
            auto reply = std::async(std::launch::async, [&] { return c.query(k.message); });
            EXPECT_EQ(pump_until(reply, 60000), "1\n");
            await_lines(k.lines.size());
            EXPECT_EQ(log_texts(log), k.lines);
        }
        // Refused units only: the summary comes at the terminator, and the
        // next message logs its own lines.
        fs::remove(log);
        std::vector<std::string> refused = refused_lines(32);
        refused.push_back("... 9969 more units not logged"); // the LF's empty unit too
        ASSERT_TRUE(c.send(repeat(";", 10000) + "\n"));
        await_lines(refused.size(), 24000);
        EXPECT_EQ(log_texts(log), refused);
        auto reply = std::async(std::launch::async, [&] { return c.query("*OPC?\n"); });
        EXPECT_EQ(pump_until(reply, 60000), "1\n");
        refused.insert(refused.end(), query_end.begin(), query_end.end());
        await_lines(refused.size());
        EXPECT_EQ(log_texts(log), refused);
    }
}
