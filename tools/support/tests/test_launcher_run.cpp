// The real Launcher over the emulated own unit: switches, resets, results;
// run as unit 2, with unit 1 as another unit behind a stand-in of its relay's
// control port; and with an emulated unit 2 behind a real Seldane.
#include "launcher_run.h"
#include "seldane_process.h"

#include "port/socket.h"

#include <atomic>
#include <functional>
#include <mutex>

using namespace launcher_test;

namespace
{

// A stand-in of a relay's control port on the local plan (unit 1's by
// default): answers each request with the command and the result `answer`
// gives, and keeps the commands asked.
class ControlStandIn
{
  public:
    using Answer = std::function<std::pair<uint32_t, int32_t>(uint32_t command)>;
    // The port is listening before the thread starts, so a client may connect as soon as the
    // constructor returns. A failed listen is recorded with EXPECT, since ASSERT cannot be used in
    // a constructor, and the thread starts all the same.
    ControlStandIn(Answer answer, uint16_t port) : m_answer(std::move(answer))
    {
        EXPECT_TRUE(m_listener.listen("127.0.0.1", port, 4));
        m_thread = std::thread([this] { Serve(); });
    }
    ~ControlStandIn()
    {
        // The flag must be set before the join: Serve looks at it between connections. An idle
        // accept gives up after 100 ms, but an exchange in progress may first use up its 2000 ms
        // limits for receiving and sending.
        m_stop = true;
        m_thread.join();
    }
    std::vector<uint32_t> Commands()
    {
        std::lock_guard lock(m_mutex);
        return m_commands;
    }

  private:
    void Serve()
    {
        while (!m_stop) {
            // The peer lives for one pass of the loop, so one request is read per accepted
            // connection. A second command needs a new connection.
            port::Socket peer;
            if (m_listener.accept(peer, 100) != port::NetResult::Ok)
                continue;
            // Six header bytes, which are not checked, then the command in four bytes with the
            // high byte first: 0, 0, 7, 1 gives 7 * 256 + 1 = 1793. A shorter request is dropped
            // without being recorded or answered.
            uint8_t request[10];
            std::size_t n = 0;
            if (peer.receiveAll(request, sizeof request, 2000, n) != port::NetResult::Ok)
                continue;
            const uint32_t command = static_cast<uint32_t>(request[6]) << 24 |
                                     static_cast<uint32_t>(request[7]) << 16 |
                                     static_cast<uint32_t>(request[8]) << 8 | request[9];
            {
                // The command is kept before the answer goes out, so a client that has its answer
                // can rely on finding the command in Commands(). The lock ends with this block and
                // is not held while the answer function runs.
                std::lock_guard lock(m_mutex);
                m_commands.push_back(command);
            }
            const auto [echo, result] = m_answer(command);
            // Byte 5 holds 8, the length of what follows the header: four bytes of command and
            // four of result.
            uint8_t response[14] = {0x10, 0, 0, 0, 0, 8};
            for (int i = 0; i < 4; ++i) {
                // The two numbers have opposite byte orders. The command goes high byte first,
                // 1793 as 0, 0, 7, 1; the result goes low byte first, -5 as FB, FF, FF, FF.
                response[6 + i] = static_cast<uint8_t>(echo >> (24 - 8 * i));
                response[10 + i] = static_cast<uint8_t>(static_cast<uint32_t>(result) >> (8 * i));
            }
            peer.sendAll(response, sizeof response, 2000, n);
        }
    }

    Answer m_answer;
    port::Socket m_listener;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<uint32_t> m_commands;
    std::thread m_thread;
};

TEST_F(LauncherOverEmulator, PositionsAlreadyRightWriteNothingAndStartTheProgram)
{
    const std::optional<int32_t> result = Run(Positions({{1, "100GbE_Fr"}, {2, "40GbE_Fr"}}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(Started(), std::vector<std::string>{"-x a b"});
    // On success the result is the process id of the started program; the failure cases below
    // return codes beginning with FFFE instead.
    EXPECT_EQ(*result, StartedPid());
    EXPECT_EQ(SwitchRequests(), 0u);
    EXPECT_EQ(own_->resetCount(), 0u);
    const std::vector<std::string> log = Log();
    EXPECT_TRUE(Has(log, "line  260: sum of m_SeldaneResetFlg[] = 0"));
    EXPECT_TRUE(Has(log, "line  349: Calling CheckModule()"));
    EXPECT_TRUE(Has(log, "line 1226: Final CmIfExit"));
    EXPECT_TRUE(Has(log, "line  412: !! Trying to launch the main application"));
    // The log shows the result in hexadecimal, and the process id differs from run to run, so the
    // expected line is built from the result itself.
    char exit[64];
    std::snprintf(exit, sizeof exit, "line  457: Exit code is %X", static_cast<unsigned>(*result));
    EXPECT_TRUE(Has(log, exit));
    EXPECT_EQ(std::count(log.begin(), log.end(), "line 1156: Retry 3: CmIfConnect(): code=0"), 1);
}

TEST_F(LauncherOverEmulator, OwnUnitSwitchedIsResetComesBackAndTheProgramStarts)
{
    const std::optional<int32_t> result = Run(Positions({{1, "40GbE_Fr"}}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(Started(), std::vector<std::string>{"-x a b"});
    EXPECT_EQ(*result, StartedPid());
    EXPECT_EQ(SwitchRequests(), 1u);
    // Slot index 0 of the unit, application code 4.
    EXPECT_EQ(
        FramesWith({0, 0, 0, 0, 20, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}),
        1u);
    EXPECT_EQ(own_->resetCount(), 1u);
    EXPECT_EQ(ModuleName(1), "40GbE_Fr");
    const std::vector<std::string> log = Log();
    EXPECT_TRUE(Has(log, "line 1005: calling set_current_app(4)"));
    EXPECT_TRUE(Has(log, "line 1144: CmIfWriteModuleData() = 0"));
    // The index is the unit number less one: unit 1 sets flag 0 here, and unit 2 sets flag 1 in
    // the last test. The sum of the flags in the next line then tells that one unit was reset.
    EXPECT_TRUE(Has(log, "line 1033: m_SeldaneResetFlg[0] = 1"));
    EXPECT_TRUE(Has(log, "line  260: sum of m_SeldaneResetFlg[] = 1"));
    // Here the reset unit is the own one, so no relay has to be woken and wCheck stays 0. The
    // tests with unit 1 or unit 2 behind a relay expect 1 and 2.
    EXPECT_TRUE(Has(log, "line  618: wCheck = 0"));
    EXPECT_TRUE(Has(log, "line  339: GetOwnRestartWait: Sleep(0)"));
    EXPECT_FALSE(Has(log, "line  315: m_bTimeOut is TRUE"));
}

// One run each: the result the Launcher hands back and what the unit saw.
TEST_F(LauncherOverEmulator, SwitchesWithoutResetAndFailuresGiveTheirResults)
{
    struct Case {
        const char *what;
        std::map<int, std::string> wanted;
        std::map<std::string, std::string> settings;
        bool startProgram;
        // Kept unsigned because the failure codes have the top bit set. The low bits name the
        // failed positions, bit 0 for position 1: position 7 gives 1 << 6 = 0x40, and position 9
        // gives 1 << 8 = 0x100.
        uint32_t result;
        std::size_t writes;
        std::size_t resets;
    };
    // The first row succeeds with 0 because no program is asked for. The last row wants the module
    // that position 1 already has, so there is nothing to write, yet with RestartWait 0 the
    // position still fails as bit 0.
    const Case cases[] = {
        {"13 to 14: written, not reset", {{4, "OTU41_Pr"}}, {}, false, 0, 1, 0},
        {"a module the launcher does not know", {{7, "100GbE_Fr"}}, {}, true, 0xFFFE0040u, 0, 0},
        {"no module at the position", {{9, "OTU4_Fr"}}, {}, true, 0xFFFE0100u, 0, 0},
        {"no check round", {{1, "100GbE_Fr"}}, {{"RestartWait", "0"}}, true, 0xFFFE0001u, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Settings(c.settings);
        // The requests are cleared so that the writes counted below belong to this run. The reset
        // count runs on through the rows, so its value before the run is subtracted instead.
        own_->clearRequests();
        const std::size_t resetsBefore = own_->resetCount();
        const std::optional<int32_t> result = Run(Positions(c.wanted), c.startProgram);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(static_cast<uint32_t>(*result), c.result);
        EXPECT_EQ(SwitchRequests(), c.writes);
        EXPECT_EQ(own_->resetCount() - resetsBefore, c.resets);
        EXPECT_FALSE(fs::exists(started_));
    }
    // The module written by the first row must still be there after the three failing runs.
    EXPECT_EQ(ModuleName(4), "OTU41_Pr");
}

TEST_F(LauncherOverEmulator, AdapterRestartOnlyWithDevconModeWhenTheOwnUnitStaysAway)
{
    RecordAdapterActions();
    // With this policy the unit does not come back by itself after a reset; acceptReconnects() at
    // the end of each pass lets it return for the next one.
    units_.find(1)->setResetPolicy({0, true});
    struct Case {
        const char *devcon;
        std::vector<std::string> recorded;
        std::vector<std::string> devconLog;
    };
    const Case cases[] = {
        {"1",
         {"disable USB\\Vid_0b95&Pid_772a", "enable USB\\Vid_0b95&Pid_772a"},
         {"ASIX NIC DRIVER is disabled.", "ASIX NIC DRIVER is enabled."}},
        {"0", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.devcon);
        // What an earlier pass recorded would be taken for this one's. This matters most for the
        // second row, which expects both the adapter record and the devcon log to be empty.
        fs::remove(started_);
        fs::remove(dir_ / "started.pid");
        fs::remove(dir_ / "Log" / "Launcher_devcon.log");
        Settings({{"DevconMode", c.devcon}, {"RestartWait", "2"}, {"ReconnectRetry", "2"}});
        // The two rows ask for different modules so that both runs have a switch to make. A
        // position that is already right is neither written nor reset, and the unit would then
        // never go away.
        const bool back = c.devcon == std::string("1");
        const std::string from = back ? "40GbE_Fr" : "100GbE_Fr";
        const std::optional<int32_t> result = Run(Positions({{1, from}}), false);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(static_cast<uint32_t>(*result), 0xFFFE0001u);
        // After RecordAdapterActions() the adapter commands land in the file that otherwise shows
        // the program's start, which is why started_ is read here although no program is asked
        // for.
        EXPECT_EQ(ReadLines(started_), c.recorded);
        std::vector<std::string> devcon;
        // Cuts the 20 characters before the text and the one after it: a line of 49 characters
        // leaves the 28 of "ASIX NIC DRIVER is disabled.". Lines of 20 or fewer stay whole, since
        // substr throws when its start lies past the end.
        for (const std::string &line : ReadLines(dir_ / "Log" / "Launcher_devcon.log"))
            devcon.push_back(line.size() > 20 ? line.substr(20, line.size() - 21) : line);
        EXPECT_EQ(devcon, c.devconLog);
        units_.find(1)->acceptReconnects();
    }
}

// Run as unit 2, position 1 is another unit's: its relay restarts the link,
// then reports it up; a wrong answer fails the position without a check; a
// link never reported up ends in the time-out, and the check still runs.
TEST_F(LauncherOverEmulator, AnotherUnitsRelayIsRestartedAndWokenOrFailsThePosition)
{
    const auto ok = [](uint32_t command) { return std::pair<uint32_t, int32_t>{command, 0}; };
    const auto wrongCommand = [](uint32_t) { return std::pair<uint32_t, int32_t>{0, 0}; };
    // The restart command 1793 is accepted, but any later query gets -5, so the Launcher sees a
    // relay that took the restart and whose link does not come up.
    const auto neverUp = [](uint32_t command) {
        return std::pair<uint32_t, int32_t>{command, command == 1793 ? 0 : -5};
    };
    struct Case {
        const char *what;
        ControlStandIn::Answer answer;
        const char *wanted;
        bool timeOut;
        bool checked;
        bool started;
    };
    // The wanted module alternates from row to row, because a position that is already right would
    // cause no switch and so no restart command. The rows therefore depend on their order.
    const Case cases[] = {
        {"relay restarted and up", ok, "40GbE_Fr", false, true, true},
        {"relay answers another command", wrongCommand, "100GbE_Fr", false, false, false},
        {"relay link never up", neverUp, "40GbE_Fr", true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::this_thread::sleep_for(std::chrono::milliseconds(800)); // the last reset's links are back
        fs::remove(started_);
        fs::remove(dir_ / "started.pid");
        // The row that must time out gets few retries so that it gives up soon; the others get 20,
        // enough for the link to be reported up.
        Settings({{"ReconnectRetry", c.timeOut ? "2" : "20"}, {"RestartWait", "5"}});
        ControlStandIn standIn(c.answer, RelayControlPort(1));
        const std::optional<int32_t> result = Run(Positions({{1, c.wanted}}, "2"));
        ASSERT_TRUE(result.has_value());
        const std::vector<uint32_t> commands = standIn.Commands();
        ASSERT_GE(commands.size(), 1u);
        EXPECT_EQ(commands[0], 1793u);
        const std::vector<std::string> log = Log();
        EXPECT_EQ(Has(log, "line 1209: CheckModule() Start"), c.checked);
        EXPECT_EQ(Has(log, "line  315: m_bTimeOut is TRUE"), c.timeOut);
        EXPECT_EQ(Stderr().find("\"Launcher\": \"Reset timed out.\"") != std::string::npos, c.timeOut);
        // A time-out alone does not fail the position: the check still runs, finds the wanted
        // module and lets the program start. Only the wrong answer leads to the other branch.
        if (c.started) {
            EXPECT_EQ(Started(), std::vector<std::string>{"-x a b"});
            EXPECT_EQ(*result, StartedPid());
            ASSERT_GE(commands.size(), 2u);
            EXPECT_EQ(commands[1], 1794u);
            EXPECT_TRUE(Has(log, "line  618: wCheck = 1"));
            EXPECT_TRUE(Has(log, "line  640: Calling SeldaneWake(1)"));
            EXPECT_TRUE(Has(log, "line  332: GetSlaveRestartWait: Sleep(0)"));
            EXPECT_EQ(ModuleName(1), c.wanted);
        } else {
            EXPECT_EQ(static_cast<uint32_t>(*result), 0xFFFE0001u);
            // After the wrong answer the Launcher does not go on to the query 1794, so the restart
            // is the single command seen.
            EXPECT_EQ(commands, std::vector<uint32_t>{1793});
            EXPECT_FALSE(fs::exists(started_));
        }
    }
}

// Unit 2 is an emulated unit behind a real Seldane on unit 2's local-plan
// ports (communication and relay control); the own unit has no module
// numbered 2, so position 2 is unit 2's module.
// The relay restarts its unit link and reports it up again, and the program
// starts; a control port that answers another command fails position 2
// (bit 1) without a final check, though the switch was made.
TEST_F(LauncherOverEmulator, AnotherUnitBehindARealRelayIsRestartedAndWoken)
{
    const fs::path relayProgram =
        fs::path(orvelin_test_folders::folder("ORVELIN_BUILD_PROGRAM_DIR")) / "Seldane";
    if (!fs::exists(relayProgram))
        GTEST_SKIP() << "this build has no Seldane";
    // The modules to keep are copied before clearModules() empties the unit, then added again. If
    // the own unit kept its module 2, position 2 would not belong to unit 2.
    std::vector<QVMODULEINFO> kept;
    for (const QVMODULEINFO &m : own_->modules())
        if (m.lSlotNumber != 2)
            kept.push_back(m);
    own_->clearModules();
    for (const QVMODULEINFO &m : kept)
        own_->addModule(m);
    emulator::EmulatedUnit other(2, 0);
    other.link().addModule(emulator::UnitLinkUnit::mainFrameRecord("Orvelin", "EMU0200070"));
    other.link().addModule(emulator::UnitLinkUnit::slotRecord(2, 1, "100GbE_Fr", "EMU0200002"));
    other.setResetPolicy({500, false});
    ASSERT_TRUE(other.start());
    std::ofstream(dir_ / "SysFile" / "SelUnit.txt") << "1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
    // Reads the name from the emulated unit itself, not through the Launcher. The length is
    // bounded by strnlen because the name may fill its array without a terminator; no matching
    // module gives an empty string.
    const auto otherName = [&] {
        for (const QVMODULEINFO &m : other.link().modules())
            if (m.lSlotNumber == 2 && m.lChannelNumber == 0)
                return std::string(m.szModuleName, strnlen(m.szModuleName, sizeof m.szModuleName));
        return std::string();
    };
    // Lines of the relay's log: "received the Nios restart command from the master" and, below,
    // "received the Nios start-up check command from the master". They show which commands reached
    // the real relay.
    const char *const kRestart = "MasterからNios再起動コマンドを受信";
    const char *const kQuery = "MasterからNios起動確認コマンドを受信";

    struct Case {
        const char *what;
        const char *wanted;
        bool standIn;    // the control port is a stand-in answering another command
        uint32_t result; // 0: the program's process id
    };
    // The second row asks for the module the first one replaced, so both have a real switch to
    // make. Its result has bit 1 set, for position 2.
    const Case cases[] = {
        {"the relay restarts its unit link and reports it up", "40GbE_Fr", false, 0},
        {"the control port answers another command", "100GbE_Fr", true, 0xFFFE0002u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(started_);
        fs::remove(dir_ / "started.pid");
        const std::size_t resetsBefore = other.link().resetCount();
        seldane_test::SeldaneProcess relay;
        relay.Settings({{"SD_NIOS_IP_ADDRESS", "127.0.0.1"},
                        {"SD_NIOS_PORT", std::to_string(other.port())},
                        {"SD_COMM_PORT", std::to_string(firstPort_ + 1)},
                        {"SD_CONTROL_PORT",
                         std::to_string(c.standIn ? seldane_test::FreePort() : RelayControlPort(2))}});
        ASSERT_TRUE(relay.Start());
        // The Launcher may run only once the relay has its link to the unit, since the relay drops
        // blocks that come while it is still connecting.
        ASSERT_TRUE(relay.WaitFor("Niosと接続", 1, 8000));
        std::unique_ptr<ControlStandIn> standIn;
        if (c.standIn)
            standIn = std::make_unique<ControlStandIn>(
                [](uint32_t) {
                    return std::pair<uint32_t, int32_t>{0, 0};
                },
                RelayControlPort(2));
        Settings({{"ReconnectRetry", "20"}, {"RestartWait", "5"}});
        // The final check may come while the relay's unit link is still
        // restarting: the relay takes the master but its request gets no
        // answer, and that check round ends at the receive time-out (75 s by
        // default), the next one finding the unit back.
        std::ofstream(dir_ / "SysFile" / "Orvelin.ini") << "[Communication]\nReceiveTimeout=3000\n";

        const std::optional<int32_t> result = Run(Positions({{2, c.wanted}}));
        ASSERT_TRUE(result.has_value());
        // Holds for both rows: the switch and the unit's reset come before the relay's answer is
        // judged, so the failing row also leaves the new module in place.
        EXPECT_EQ(other.link().resetCount() - resetsBefore, 1u);
        EXPECT_EQ(own_->resetCount(), 0u);
        EXPECT_EQ(otherName(), c.wanted);
        const std::vector<std::string> log = Log();
        EXPECT_TRUE(Has(log, "line 1033: m_SeldaneResetFlg[1] = 1"));
        if (c.result == 0) {
            EXPECT_EQ(Started(), std::vector<std::string>{"-x a b"});
            EXPECT_EQ(*result, StartedPid());
            EXPECT_EQ(relay.Count(kRestart), 1);
            // The restart is sent once, but the query may be repeated until the link is reported
            // up, so its count has no upper limit here.
            EXPECT_GE(relay.Count(kQuery), 1);
            EXPECT_TRUE(Has(log, "line  618: wCheck = 2"));
            EXPECT_TRUE(Has(log, "line  640: Calling SeldaneWake(2)"));
            EXPECT_TRUE(Has(log, "line  332: GetSlaveRestartWait: Sleep(0)"));
            EXPECT_TRUE(Has(log, "line 1226: Final CmIfExit"));
        } else {
            EXPECT_EQ(static_cast<uint32_t>(*result), c.result);
            EXPECT_EQ(standIn->Commands(), std::vector<uint32_t>{1793});
            EXPECT_EQ(relay.Count(kRestart), 0);
            EXPECT_FALSE(Has(log, "line 1209: CheckModule() Start"));
            EXPECT_FALSE(fs::exists(started_));
        }
        standIn.reset();
        EXPECT_EQ(relay.Stop(), 0);
    }
    other.stop();
}

} // namespace
