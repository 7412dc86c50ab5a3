// Several emulated units at once, each answering its own composition,
// scripted loss of a unit followed by a reconnect, and a unit that comes
// back under the unit id its maintenance side holds, through plain clients.
#include "emulator/unitset.h"

#include "unit_client.h"

#include "maint_frame.h"
#include "maint_records.h"
#include "port/tcp_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

// One module record as a client should see it. A slot's own record has channel 0 and a channel
// count; a record for one channel has its number and a count of 0.
struct Expected {
    int32_t slot;
    int32_t channel;
    int32_t channels;
    const char *name;
    const char *serial;
};

// Compares the records in order. `unit` only labels the messages.
void ExpectRecords(const std::vector<QVMODULEINFO> &got, const std::vector<Expected> &want, int unit)
{
    // A fatal failure leaves just this function, which keeps the loop from indexing past a shorter
    // list; the calling test goes on.
    ASSERT_EQ(got.size(), want.size()) << "unit " << unit;
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("unit " + std::to_string(unit) + " record " + std::to_string(i));
        EXPECT_EQ(got[i].lSlotNumber, want[i].slot);
        EXPECT_EQ(got[i].lChannelNumber, want[i].channel);
        EXPECT_EQ(got[i].lChannelCount, want[i].channels);
        EXPECT_STREQ(got[i].szModuleName, want[i].name);
        EXPECT_STREQ(got[i].szSerialNumber, want[i].serial);
    }
}

// A configuration file that exists as long as the object does, so the object has to outlive the
// loadConfig() call that reads its path.
class TempConfig
{
  public:
    // The process id separates test processes, the counter separates files within one process.
    explicit TempConfig(const std::string &text)
        : path_(std::filesystem::temp_directory_path() /
                ("unitset_" + std::to_string(::getpid()) + "_" + std::to_string(next_++) + ".cfg"))
    {
        // The stream is a temporary and is closed at the end of the statement, so the file is
        // complete when the constructor returns.
        std::ofstream(path_) << text;
    }
    ~TempConfig() { std::filesystem::remove(path_); }
    std::string path() const { return path_.string(); }

  private:
    static inline int next_ = 0;
    std::filesystem::path path_;
};

TEST(UnitSet, EachUnitAnswersItsOwnCompositionFromTheConfiguration)
{
    // Port 0 lets the system choose a free port, read back through port() after the start. The
    // statements below a unit line belong to that unit until the next unit or extension line.
    TempConfig config("# three units on ephemeral ports\n"
                      "unit 1 0\n"
                      "mainframe Orvelin MF0001 2.1.0\n"
                      "module 3 0 4 MU100G SN3 1.2.3 4.5.6 7.8.9\n"
                      "fpga 3 0 1 12 3.4.5\n"
                      "pld 3 0 7 0.0.9\n"
                      "option 3 0 2 40 1.0.0\n"
                      "optionfpga 3 0 2 3 41 6.7.8\n"
                      "unit 2 0\n"
                      "mainframe Orvelin MF0002\n"
                      "doublewidth 5 2 Vorrinax1 SN5\n"
                      "channel 7 1 MU10G C71\n"
                      "channel 7 2 MU10G C72\n"
                      "unit 3 0  # no module statements: the default composition\n"
                      "extension 0\n");
    emulator::UnitSet set;
    std::string error;
    ASSERT_TRUE(set.loadConfig(config.path(), error)) << error;
    ASSERT_TRUE(set.start(error)) << error;
    // Three units and the extension, which is found under number 0.
    ASSERT_EQ(set.units().size(), 4u);

    // The main frame is listed as slot 70. One doublewidth line for slot 5 yields two equal
    // records, for slots 5 and 6, while each channel line yields a record of its own. Default
    // serial numbers hold the unit number and the slot: EMU0300001 is unit 3, slot 1.
    const std::vector<std::pair<int, std::vector<Expected>>> table = {
        {1, {{70, 0, 0, "Orvelin", "MF0001"}, {3, 0, 4, "MU100G", "SN3"}}},
        {2,
         {{70, 0, 0, "Orvelin", "MF0002"},
          {5, 0, 2, "Vorrinax1", "SN5"},
          {6, 0, 2, "Vorrinax1", "SN5"},
          {7, 1, 0, "MU10G", "C71"},
          {7, 2, 0, "MU10G", "C72"}}},
        {3,
         {{70, 0, 0, "Orvelin", "EMU0300070"},
          {1, 0, 2, "100GbE_Fr", "EMU0300001"},
          {2, 0, 1, "40GbE_Fr", "EMU0300002"},
          {3, 0, 1, "OTU4_Fr", "EMU0300003"},
          {4, 0, 1, "OTU41_GBE", "EMU0300004"},
          {5, 0, 1, "OTU4_No", "EMU0300005"},
          {6, 0, 1, "40GbE_No", "EMU0300006"}}},
        {0, {{1, 0, 1, "Ext", ""}}},
    };
    for (const auto &[number, want] : table) {
        emulator::EmulatedUnit *unit = set.find(number);
        ASSERT_NE(unit, nullptr) << number;
        ASSERT_NE(unit->port(), 0);
        emutest::UnitClient client;
        ASSERT_TRUE(client.connect(unit->port())) << number;
        auto records = client.moduleInfo();
        ASSERT_TRUE(records.has_value()) << number;
        ExpectRecords(*records, want, number);
        if (number == 1) {
            // The main frame line has a single version, 2.1.0, which is expected as the
            // application version.
            const QVMODULEINFO &frame = (*records)[0];
            EXPECT_EQ(frame.aApplicationVersion[0], 2);
            EXPECT_EQ(frame.aApplicationVersion[1], 1);
            const QVMODULEINFO &module = (*records)[1];
            // The three versions of the module line are hardware, application and boot, in that
            // order. Each is probed at another position: 1.2.3 at index 2, 4.5.6 at index 0, 7.8.9
            // at index 1.
            EXPECT_EQ(module.aHardwareVersion[2], 3);
            EXPECT_EQ(module.aApplicationVersion[0], 4);
            EXPECT_EQ(module.aBootVersion[1], 8);
            // After slot and channel the fpga line gives the entry to fill, then the FPGA's number
            // and version: entry 1 holds number 12. The pld and option lines are laid out alike.
            EXPECT_EQ(module.aFPGAInfo[1].nFPGANumber, 12);
            EXPECT_EQ(module.aFPGAInfo[1].aFPGAVersion[2], 5);
            EXPECT_EQ(module.aPLDInfo[0].nFPGANumber, 7);
            EXPECT_EQ(module.aPLDInfo[0].aFPGAVersion[2], 9);
            EXPECT_EQ(module.aOptionInfo[2].nOptionNumber, 40);
            EXPECT_EQ(module.aOptionInfo[2].aHardwareVersion[0], 1);
            // An optionfpga line has two indexes, the option's entry and the FPGA's entry within
            // it: 2 and 3 here, holding number 41.
            EXPECT_EQ(module.aOptionInfo[2].aFPGAInfo[3].nFPGANumber, 41);
            EXPECT_EQ(module.aOptionInfo[2].aFPGAInfo[3].aFPGAVersion[0], 6);
            EXPECT_EQ(module.aOptionInfo[2].aFPGAInfo[3].aFPGAVersion[2], 8);
        }
    }
    // Ports differ: no unit answers for another.
    EXPECT_NE(set.find(1)->port(), set.find(2)->port());
}

// The local plan's first port (the program folder's setting) moves the
// plan's units and the ports a configuration leaves out; a port the
// configuration names stays. Nothing is started: the ports are those asked for.
TEST(UnitSet, TheFirstPortMovesTheLocalPlan)
{
    emulator::UnitSet plan;
    plan.setLocalPlanFirstPort(41000);
    plan.addLocalPlan(3);
    std::vector<std::pair<int, uint16_t>> ports;
    for (emulator::EmulatedUnit *u : plan.units())
        ports.emplace_back(u->number(), u->port());
    // Unit n gets the first port plus n - 1, so unit 3 is at 41002. The extension comes last, as
    // number 0, 40 above the first port.
    EXPECT_EQ(ports, (std::vector<std::pair<int, uint16_t>>{{1, 41000}, {2, 41001}, {3, 41002}, {0, 41040}}));

    // The main frame line stands before any unit line and so belongs to unit 1, which exists
    // without being named. Unit 3 names its port and keeps it; unit 2 and the extension take
    // theirs from the plan.
    TempConfig config("mainframe Orvelin MF0001\n"
                      "unit 2\n"
                      "unit 3 45000\n"
                      "extension\n");
    emulator::UnitSet listed;
    listed.setLocalPlanFirstPort(41000);
    std::string error;
    ASSERT_TRUE(listed.loadConfig(config.path(), error)) << error;
    ports.clear();
    for (emulator::EmulatedUnit *u : listed.units())
        ports.emplace_back(u->number(), u->port());
    EXPECT_EQ(ports, (std::vector<std::pair<int, uint16_t>>{{1, 41000}, {2, 41001}, {3, 45000}, {0, 41040}}));

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("emulator_local_plan_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "SysFile");
    // The SysFile folder exists but holds no LocalPlan.ini yet, so the default port is expected.
    EXPECT_EQ(emulator::LocalPlanFirstPort(dir.string()), emulator::kOwnUnitPort);
    std::ofstream(dir / "SysFile" / "LocalPlan.ini") << "[LocalPlan]\nFirstPort=41000\n";
    EXPECT_EQ(emulator::LocalPlanFirstPort(dir.string()), 41000);
    std::filesystem::remove_all(dir);
}

TEST(UnitSet, BadConfigurationLinesAreReportedWithTheirLine)
{
    // Each text goes with the part of the message it must cause. The number between the colons is
    // the line at fault, so rows with a valid first line expect 2. A double-width module at slot
    // 16 would also need slot 17.
    const std::pair<const char *, const char *> table[] = {
        {"unit 17\n", ":1: bad unit line"},
        {"unit 2 0\nunit 2 0\n", ":2: unit listed twice"},
        {"unit 1 70000\n", ":1: bad port"},
        {"unit 1 0\ndisconnect after-requests 0\n", ":2: bad disconnect line"},
        {"disconnect after-ms 5 maybe\n", ":1: bad disconnect line"},
        {"module 1 0 2 MU 1 1.2\n", ":1: bad module line"},
        {"doublewidth 16 2 Vorrinax\n", ":1: bad doublewidth line"},
        {"channel 1 0 MU\n", ":1: bad channel line"},
        {"slot 1\n", ":1: unknown statement slot"},
        {"fpga 3 0 1 12 3.4.5\n", ":1: bad fpga line"}, // no record of slot 3 yet
        {"module 3 0 1 MU\nfpga 3 0 7 12 3.4.5\n", ":2: bad fpga line"},
        {"module 3 0 1 MU\npld 3 0 7\n", ":2: bad pld line"},
        {"module 3 0 1 MU\noptionfpga 3 0 2 4 41 6.7.8\n", ":2: bad optionfpga line"}, // entries 0-3
        {"module 3 0 1 MU\noptionfpga 3 0 2 3 41\n", ":2: bad optionfpga line"},
    };
    for (const auto &[text, message] : table) {
        TempConfig config(text);
        emulator::UnitSet set;
        std::string error;
        EXPECT_FALSE(set.loadConfig(config.path(), error)) << text;
        // Only a part is searched for, because the message has more text around it.
        EXPECT_NE(error.find(message), std::string::npos) << text << " -> " << error;
    }
}

// One way of losing a unit; every case then refuses reconnects until they are
// accepted again, and a second unit stays connected throughout.
struct LossCase {
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char *name;
    emulator::DisconnectScript script; // all zero: disconnectNow
    // How many requests the client gets answered before the connection goes away; 0 when it is
    // dropped at once.
    int answeredBeforeLoss;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case by its name
// instead of as raw bytes.
void PrintTo(const LossCase &c, std::ostream *os)
{
    *os << c.name;
}

// Adds nothing to the base; it only gives the parameterised test its type.
class ScriptedLoss : public ::testing::TestWithParam<LossCase>
{
};

TEST_P(ScriptedLoss, TheUnitClosesRefusesAndThenAcceptsAReconnect)
{
    const LossCase &c = GetParam();
    emulator::UnitSet set;
    for (int n : {1, 2})
        emulator::AddDefaultComposition(set.add(n, 0).link(), n);
    std::string error;
    ASSERT_TRUE(set.start(error)) << error;
    emulator::EmulatedUnit &lost = *set.find(1);

    // Unit 2 gets a client before unit 1 is disturbed, so that the check at the end uses a
    // connection that was open all the time.
    emutest::UnitClient other;
    ASSERT_TRUE(other.connect(set.find(2)->port()));
    ASSERT_TRUE(other.moduleInfo().has_value());

    emutest::UnitClient client;
    // Connected before the loss is set off, since from then on new connections may be refused.
    ASSERT_TRUE(client.connect(lost.port()));
    // A script with both conditions at zero would have nothing to wait for, so it stands for an
    // immediate disconnect.
    if (c.script.afterRequests == 0 && c.script.afterMs == 0)
        lost.disconnectNow(true);
    else
        lost.script(c.script);
    // With a limit of 3 requests, two are answered and the third is the one that loses the unit.
    // With 100 ms, one request is answered before the time is up.
    for (int i = 0; i < c.answeredBeforeLoss; ++i)
        ASSERT_TRUE(client.moduleInfo().has_value()) << i;
    if (c.script.afterRequests != 0) {
        EXPECT_FALSE(client.moduleInfo().has_value()); // the last request gets no reply
    }
    EXPECT_TRUE(client.closedWithin(3000));

    // Reconnects are refused: the connection is closed before any reply.
    emutest::UnitClient refused;
    // Connecting may still succeed, because the system can complete a TCP handshake before the
    // server gets to refuse it. What counts is that no reply comes.
    if (refused.connect(lost.port())) {
        EXPECT_FALSE(refused.moduleInfo().has_value());
    }
    EXPECT_GE(lost.server().connectionsRefused(), 1);

    lost.acceptReconnects();
    emutest::UnitClient again;
    ASSERT_TRUE(again.connect(lost.port()));
    auto records = again.moduleInfo();
    ASSERT_TRUE(records.has_value());
    // The unit comes back with its default composition unchanged, so losing the connection does
    // not touch its modules.
    ExpectRecords(*records,
                  {{70, 0, 0, "Orvelin", "EMU0100070"},
                   {1, 0, 2, "100GbE_Fr", "EMU0100001"},
                   {2, 0, 1, "40GbE_Fr", "EMU0100002"},
                   {3, 0, 1, "OTU4_Fr", "EMU0100003"},
                   {4, 0, 1, "OTU41_GBE", "EMU0100004"},
                   {5, 0, 1, "OTU4_No", "EMU0100005"},
                   {6, 0, 1, "40GbE_No", "EMU0100006"}},
                  1);
    // The scripted close does not come back on its own.
    EXPECT_TRUE(again.moduleInfo().has_value());

    // The connection opened at the start still gets answers: losing unit 1 did not reach unit 2.
    EXPECT_TRUE(other.moduleInfo().has_value());
}

INSTANTIATE_TEST_SUITE_P(Ways, ScriptedLoss,
                         ::testing::Values(LossCase{"Now", {}, 0}, LossCase{"AfterRequests", {3, 0, true}, 2},
                                           LossCase{"AfterTime", {0, 100, true}, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(UnitSet, ALostUnitThatAcceptsReconnectsAnswersAtOnce)
{
    // Without a further word the disconnect statement refuses nobody afterwards. A limit of 1
    // means that the very first request goes unanswered.
    TempConfig config("unit 1 0\ndisconnect after-requests 1\n");
    emulator::UnitSet set;
    std::string error;
    ASSERT_TRUE(set.loadConfig(config.path(), error)) << error;
    ASSERT_TRUE(set.start(error)) << error;
    emutest::UnitClient client;
    ASSERT_TRUE(client.connect(set.find(1)->port()));
    EXPECT_FALSE(client.moduleInfo().has_value());
    emutest::UnitClient again;
    // No acceptReconnects() here, unlike in the scripted cases above: the new connection has to
    // work without it.
    ASSERT_TRUE(again.connect(set.find(1)->port()));
    EXPECT_TRUE(again.moduleInfo().has_value());
    EXPECT_EQ(set.find(1)->server().connectionsRefused(), 0);
}

// A reset FPGA command on the unit's maintenance side restarts it under the
// unit id of the unit-information record in its flash (word 0) when that
// lies in 1..16: its module moves to that slot with what it holds, and its
// links drop for the reset policy's time. Any other word (erased, 0, 17), or
// a slot another of its modules holds, changes nothing, not even the links.
TEST(UnitSet, AMaintenanceResetTakesTheUnitIdOfTheFlashRecord)
{
    using namespace maintcodec;
    // The empty record lists belong to cases that do not restart; those are compared with
    // `unchanged` instead.
    const struct {
        const char *name;
        std::optional<uint32_t> word; // nothing: the record erased (0xFF)
        bool restarts;
        std::vector<Expected> records; // as the unit then lists them
    } cases[] = {
        {"a valid id",
         5,
         true,
         {{70, 0, 0, "Orvelin", "MF1"},
          {5, 0, 2, "MU", "S2"},
          {5, 2, 0, "MU", "C2"},
          {9, 0, 1, "Other", "S9"}}},
        {"the same id",
         2,
         true,
         {{70, 0, 0, "Orvelin", "MF1"},
          {2, 0, 2, "MU", "S2"},
          {2, 2, 0, "MU", "C2"},
          {9, 0, 1, "Other", "S9"}}},
        {"erased", std::nullopt, false, {}},
        {"zero", 0, false, {}},
        {"seventeen", 17, false, {}},
        {"another module's slot", 9, false, {}},
    };
    const std::vector<Expected> unchanged = {
        {70, 0, 0, "Orvelin", "MF1"}, {2, 0, 2, "MU", "S2"}, {2, 2, 0, "MU", "C2"}, {9, 0, 1, "Other", "S9"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Locals are destroyed in reverse order. The maintenance side is declared first so that it
        // outlives the set, whose unit shares it.
        emulator::MaintenanceUnit maintenance;
        emulator::Server maintenanceServer;
        ASSERT_TRUE(maintenanceServer.start("127.0.0.1", 0, maintenance.handlerFactory()));
        emulator::UnitSet set; // goes before `maintenance`
        emulator::EmulatedUnit &unit = set.add(1, 0);
        // A main frame, a module in slot 2 with a separate record for its channel 2, and a second
        // module in slot 9. Slot 9 is there to be in the way when the flash asks for id 9.
        unit.link().addModule(emulator::UnitLinkUnit::mainFrameRecord("Orvelin", "MF1"));
        unit.link().addModule(emulator::UnitLinkUnit::slotRecord(2, 2, "MU", "S2"));
        unit.link().addModule(emulator::UnitLinkUnit::channelRecord(2, 2, "MU", "C2"));
        unit.link().addModule(emulator::UnitLinkUnit::slotRecord(9, 1, "Other", "S9"));
        // A marker kept under slot 2. After a move to slot 5 it has to be found under 5.
        unit.link().setItemValue(2, 1, 7, 42);
        // 300 ms is the down time that the waits further down are measured against.
        unit.setResetPolicy({300, false});
        unit.shareMaintenance(maintenance);
        std::string error;
        ASSERT_TRUE(set.start(error)) << error;
        // The unit id is the slot of its first module, 2, and not the number 1 it has in the set.
        ASSERT_EQ(unit.unitId(), 2);
        // Without a word nothing is written, which leaves the flash in its erased state.
        if (c.word) {
            uint8_t word[4];
            // The word is stored with its low byte first, whatever byte order the unit link uses.
            putLe32(word, *c.word);
            maintenance.writeFlash(0, kMaintainAddress + kUnitInfoOffset, word, sizeof word);
        }
        emutest::UnitClient link;
        ASSERT_TRUE(link.connect(unit.port()));
        // A full exchange before the reset makes sure the server has taken up the link; otherwise
        // there might be nothing to drop.
        ASSERT_TRUE(link.moduleInfo().has_value());

        // The reset, answered as accepted; the controller closes its side.
        port::TcpClient controller;
        ASSERT_EQ(controller.connect("127.0.0.1", maintenanceServer.port(), 2000), port::NetResult::Ok);
        RequestHeader reset;
        reset.command = kResetFpga;
        const HeaderBytes request = encodeRequest(reset);
        ASSERT_EQ(controller.sendAll(request.data(), request.size(), 2000), port::NetResult::Ok);
        HeaderBytes answer{};
        ASSERT_EQ(controller.receiveExact(answer.data(), answer.size(), 2000), port::NetResult::Ok);
        // The reset is accepted in each case, also when the flash word then changes nothing.
        // Whether the unit restarts shows only on its links.
        EXPECT_EQ(decodeReply(answer.data()).status, 1);
        EXPECT_EQ(maintenance.resetCount(), 1u);

        if (c.restarts) {
            EXPECT_TRUE(link.closedWithin(2000)) << "the links dropped";
            // Twice the down time of 300 ms, so the unit should be accepting connections again.
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            emutest::UnitClient again;
            ASSERT_TRUE(again.connect(unit.port()));
            const auto records = again.moduleInfo();
            ASSERT_TRUE(records.has_value()) << "back after the down time";
            ExpectRecords(*records, c.records, 1);
            // Index 0 is the main frame, so index 1 is the module that moves: slot 5 for the valid
            // id, 2 for the same id, which restarts the unit without moving anything.
            const int32_t slot = c.records[1].slot;
            EXPECT_EQ(unit.unitId(), slot);
            EXPECT_EQ(unit.link().itemValue(static_cast<uint32_t>(slot), 1, 7), 42)
                << "the module's items moved";
        } else {
            // The wait of 400 ms is longer than the down time. The link has to stay open
            // throughout, and the same connection is then used for the records.
            EXPECT_FALSE(link.closedWithin(400)) << "the links stay";
            const auto records = link.moduleInfo();
            ASSERT_TRUE(records.has_value());
            ExpectRecords(*records, unchanged, 1);
            EXPECT_EQ(unit.unitId(), 2);
            EXPECT_EQ(unit.link().itemValue(2, 1, 7), 42);
        }
        // Both servers are stopped while the objects their handlers work on still exist, the unit
        // side first because it shares the maintenance unit.
        set.stop();
        maintenanceServer.stop();
    }
}

} // namespace
