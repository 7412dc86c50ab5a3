// The UnitEmulator program with several units from a configuration file and
// a scripted disconnect from the command line, seen through a plain client;
// module application switches and the resets that take them into effect;
// the own unit back under the unit id its maintenance side holds.
#include "unit_client.h"

#include "maint_frame.h"
#include "maint_records.h"
#include "port/process.h"
#include "port/tcp_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

namespace
{

// The program over the units of `configText`, with `more` arguments, in a
// folder of its own; `ports` gets the port each of the `units` units took.
std::unique_ptr<port::Process> StartUnits(const std::filesystem::path &dir, const std::string &configText,
                                          std::vector<std::string> more, std::size_t units,
                                          std::map<int, uint16_t> &ports)
{
    // The folder and everything in it outlive this function; each test removes the folder itself
    // after closing the program.
    std::filesystem::create_directories(dir);
    const std::string config = (dir / "units.cfg").string();
    const std::string portFile = (dir / "ports").string();
    std::ofstream(config) << configText;
    port::ProcessStart what;
    what.program = std::string(ORVELIN_BUILD_PROGRAM_DIR) + "/UnitEmulator";
    // The unit ports are not known beforehand. The program writes them to portFile as pairs of
    // unit number and port, and the loop below collects them from there.
    what.arguments = {"--maintenance-port", "0", "--unit-link-config", config, "--unit-port-file", portFile};
    what.arguments.insert(what.arguments.end(), more.begin(), more.end());
    std::unique_ptr<port::Process> p = port::Process::start(what);
    // Up to 300 rounds with a 10 ms pause give the program about three seconds. On a timeout the
    // running process is still returned with too few ports, and a failed start returns null, so
    // callers check both `p` and the size of `ports`.
    for (int i = 0; p && i < 300 && ports.size() < units; ++i) {
        // The file is opened anew each round, because it may not exist yet or may lack some units.
        // Pairs read again only overwrite their own map entry, so repeated reads do not inflate
        // the count.
        std::ifstream in(portFile);
        int unit = 0;
        unsigned port = 0;
        while (in >> unit >> port)
            ports[unit] = static_cast<uint16_t>(port);
        if (ports.size() < units)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return p;
}

// Two units served by one process must stay independent: each lists its own mainframe and modules,
// and the scripted loss of unit 2 leaves the link of unit 1 working.
TEST(UnitEmulatorProgram, ServesConfiguredUnitsAndScriptedLoss)
{
    std::random_device rd;
    // The random suffix keeps runs that share the temporary folder from reading each other's port
    // files.
    const auto dir = std::filesystem::temp_directory_path() / ("unitemu_units_" + std::to_string(rd()));
    std::map<int, uint16_t> ports;
    std::unique_ptr<port::Process> p =
        StartUnits(dir,
                   "unit 1 0\n"
                   "mainframe Orvelin MF1\n"
                   "module 2 0 1 MU100G S2\n"
                   "unit 2 0\n"
                   "mainframe Orvelin MF2\n"
                   "doublewidth 3 1 Keltravo S3\n",
                   {"--disconnect", "2:after-requests:2:refuse", "--seconds", "20"}, 2, ports);
    ASSERT_TRUE(p);
    ASSERT_EQ(ports.size(), 2u);

    emutest::UnitClient one;
    ASSERT_TRUE(one.connect(ports[1]));
    auto records = one.moduleInfo();
    ASSERT_TRUE(records.has_value());
    // The mainframe has a record of its own ahead of the modules, so one configured module gives
    // two records.
    ASSERT_EQ(records->size(), 2u);
    EXPECT_STREQ((*records)[0].szSerialNumber, "MF1");
    EXPECT_EQ((*records)[1].lSlotNumber, 2);

    emutest::UnitClient two;
    ASSERT_TRUE(two.connect(ports[2]));
    // This request counts towards the two after which unit 2 is lost. Another request on this link
    // before the check below would move the loss to the wrong place.
    records = two.moduleInfo();
    ASSERT_TRUE(records.has_value());
    // One doublewidth statement at slot 3 gives a record for slot 3 and another for slot 4. With
    // the mainframe, which reports slot 70, that makes three.
    ASSERT_EQ(records->size(), 3u);
    EXPECT_EQ((*records)[0].lSlotNumber, 70);
    EXPECT_EQ((*records)[1].lSlotNumber, 3);
    EXPECT_EQ((*records)[2].lSlotNumber, 4);
    EXPECT_STREQ((*records)[2].szModuleName, "Keltravo");
    // The second request loses unit 2; a reconnect is closed at once.
    EXPECT_FALSE(two.moduleInfo().has_value());
    emutest::UnitClient again;
    // The connection may fail outright or be accepted and then closed, depending on timing. Both
    // pass; only an answered request would be wrong.
    if (again.connect(ports[2])) {
        EXPECT_FALSE(again.moduleInfo().has_value());
    }
    // Unit 1 is not affected.
    EXPECT_TRUE(one.moduleInfo().has_value());

    EXPECT_TRUE(p->close(5000));
    std::filesystem::remove_all(dir);
}

// A setting packet in the unit's order (big-endian).
std::vector<uint8_t> SettingPacket(uint32_t group, uint16_t slot,
                                   const std::vector<emutest::PacketItem> &items, uint32_t lengthSkew = 0)
{
    // The leading true selects big-endian order. A nonzero lengthSkew falsifies the packet's
    // length; the journal test passes 1 to have a packet refused.
    return emutest::SettingPacket(true, group, slot, items, lengthSkew);
}

std::vector<std::string> Lines(const std::string &path)
{
    // A file that cannot be opened gives an empty list, which then fails the caller's comparison
    // instead of stopping here.
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Writes a mix of accepted and refused packets and compares the whole journal, so a missing line,
// an extra line or a changed order all fail.
TEST(UnitEmulatorProgram, SettingsJournalListsEveryItemAModuleKept)
{
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() / ("unitemu_journal_" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    const std::string config = (dir / "units.cfg").string();
    const std::string portFile = (dir / "ports").string();
    const std::string journal = (dir / "settings.journal").string();
    // Slot 1 gets the eth personality, which knows item 96 as four bytes and item 97 as one, in
    // big-endian order. Slot 2 gets none. Items 130 and 200 used below are deliberately not
    // declared.
    std::ofstream(config) << "unit 1 0\n"
                             "mainframe Orvelin MF1\n"
                             "module 1 0 1 MU100G S1\n"
                             "module 2 0 1 MU40G S2\n"
                             "application eth order big\n"
                             "application eth item 96 4\n"
                             "application eth item 97 1\n"
                             "personality 1 eth\n";
    std::ofstream(journal) << "earlier line\n"; // appended to, never emptied
    port::ProcessStart what;
    what.program = std::string(ORVELIN_BUILD_PROGRAM_DIR) + "/UnitEmulator";
    what.arguments = {"--maintenance-port", "0",  "--unit-link-config", config, "--unit-port-file", portFile,
                      "--seconds",          "20", "--settings-journal", journal};
    std::unique_ptr<port::Process> p = port::Process::start(what);
    ASSERT_TRUE(p);
    // Port 0 means not read yet. Only one unit is configured, so the first pair in the file is
    // enough.
    unsigned port = 0;
    for (int i = 0; i < 300 && port == 0; ++i) {
        std::ifstream in(portFile);
        int unit = 0;
        if (!(in >> unit >> port))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(port, 0u);
    emutest::UnitClient client;
    ASSERT_TRUE(client.connect(static_cast<uint16_t>(port)));

    using Items = std::vector<std::pair<uint16_t, std::vector<uint8_t>>>;
    // Two packets of group 4 in one write, then one replacing item 96.
    EXPECT_EQ(client.writeData(1, {{4, SettingPacket(4, 1, {{96, {0x11, 0x22, 0x33, 0x44}}, {97, {0x05}}})},
                                   {4, SettingPacket(4, 1, {{130, {}}})}}),
              0);
    EXPECT_EQ(client.writeData(1, {{4, SettingPacket(4, 1, {{96, {0x00, 0x00, 0x01, 0xAB}}})}}), 0);
    // Refused packets and a module without a personality add nothing.
    EXPECT_EQ(client.writeData(1, {{4, SettingPacket(4, 1, {{96, {1, 2, 3, 4}}}, 1)}}), -4)
        << "length skewed";
    // Item 200 has no declared width, so where item 97 starts cannot be told and the whole packet
    // is refused. Item 130 above is undeclared too, but it is the last in its packet and is
    // accepted.
    EXPECT_EQ(client.writeData(1, {{6, SettingPacket(6, 1, {{200, {1}}, {97, {2}}})}}), -4)
        << "an item of unknown width before the last";
    // The write is still answered with 0, unlike the refused packets with -4, so the result alone
    // does not tell whether a setting was kept.
    EXPECT_EQ(client.writeData(2, Items{{4, SettingPacket(4, 2, {{96, {9, 9, 9, 9}}})}}), 0);

    // The program is still running here, so the lines have to be in the file by the time the
    // writes are answered. Each ends with group, item and value: bytes 00 00 01 AB of item 96
    // appear as 000001ab, and an empty value as a dash. Item 96 is listed twice because a
    // replacement adds a line.
    EXPECT_EQ(Lines(journal), (std::vector<std::string>{"earlier line", "1 1 4 96 11223344", "1 1 4 97 05",
                                                        "1 1 4 130 -", "1 1 4 96 000001ab"}));
    EXPECT_TRUE(p->close(5000));
    std::filesystem::remove_all(dir);
}

// Unit 1 comes back 300 ms after a reset (its configuration's statement),
// unit 2 never (the command line's option); the switch written before the
// reset renames the module only with the reset.
TEST(UnitEmulatorProgram, ResetTakesTheSwitchIntoEffectAndDropsTheLinksForTheSetTime)
{
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() / ("unitemu_reset_" + std::to_string(rd()));
    std::map<int, uint16_t> ports;
    std::unique_ptr<port::Process> p =
        StartUnits(dir,
                   "unit 1 0\nmainframe Orvelin MF1\nmodule 1 0 1 100GbE_Fr S1\nreset down-ms 300\n"
                   "unit 2 0\nmainframe Orvelin MF2\nmodule 1 0 1 100GbE_Fr S2\n",
                   {"--reset", "2:forever", "--seconds", "20"}, 2, ports);
    ASSERT_TRUE(p);
    ASSERT_EQ(ports.size(), 2u);
    // Slot index 0, application code 4 ("40GbE_Fr").
    const std::vector<uint8_t> toForty = {0, 0, 0, 0, 20, 0, 0, 0, 1, 0, 0, 0, 0, 0,
                                          0, 0, 1, 0, 0,  0, 4, 0, 0, 0, 0, 0, 0, 0};
    // A failed request and an unexpected number of records both become "?", so a unit that is down
    // can be compared like a name. Record 0 is the mainframe, record 1 the module.
    const auto slotName = [](emutest::UnitClient &client) {
        const auto records = client.moduleInfo();
        return records && records->size() == 2u ? std::string((*records)[1].szModuleName) : std::string("?");
    };

    struct Case {
        int unit;
        bool back; // accepted again after the down time
    };
    // Both units get the same switch and reset; only the configured down time differs, so the last
    // name read shows whether the unit came back.
    for (const Case c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.unit);
        emutest::UnitClient client;
        ASSERT_TRUE(client.connect(ports[c.unit]));
        EXPECT_EQ(client.writeData(1, {{0, toForty}}), 0);
        EXPECT_EQ(slotName(client), "100GbE_Fr") << "not before the reset";
        EXPECT_EQ(client.resetModule(), 0);
        EXPECT_TRUE(client.closedWithin(2000));
        emutest::UnitClient refused;
        // While the unit is down, a connection that fails and one that is accepted but never
        // answered are both right.
        if (refused.connect(ports[c.unit])) {
            EXPECT_EQ(slotName(refused), "?") << "closed at once while down";
        }
        // Twice the 300 ms down time of unit 1, which leaves a margin on a slow machine. For unit
        // 2 the same wait shows that it stays down.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        emutest::UnitClient again;
        // The connection has to succeed even for unit 2, which never returns: its port still
        // accepts, and only the missing answer gives "?".
        ASSERT_TRUE(again.connect(ports[c.unit]));
        EXPECT_EQ(slotName(again), c.back ? "40GbE_Fr" : "?");
    }

    EXPECT_TRUE(p->close(5000));
    std::filesystem::remove_all(dir);
}

// The maintenance side is unit 1's: the unit id written into its
// unit-information record and a reset FPGA bring unit 1 back with its module
// in that slot after its down time; unit 2 is not touched.
TEST(UnitEmulatorProgram, AMaintenanceResetBringsTheOwnUnitBackUnderItsNewId)
{
    using namespace maintcodec;
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() / ("unitemu_unitid_" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    const std::string maintenancePortFile = (dir / "maintenance-port").string();
    std::map<int, uint16_t> ports;
    std::unique_ptr<port::Process> p =
        StartUnits(dir,
                   "unit 1 0\nmainframe Orvelin MF1\nmodule 1 0 1 100GbE_Fr S1\nreset down-ms 300\n"
                   "unit 2 0\nmainframe Orvelin MF2\nmodule 2 0 1 OTU4_Fr S2\n",
                   {"--port-file", maintenancePortFile, "--seconds", "20"}, 2, ports);
    ASSERT_TRUE(p);
    ASSERT_EQ(ports.size(), 2u);
    // StartUnits waits for the unit ports only, so the maintenance port needs its own wait. It
    // stays 0 until the file can be read.
    unsigned maintenancePort = 0;
    for (int i = 0; i < 300 && maintenancePort == 0; ++i)
        if (!(std::ifstream(maintenancePortFile) >> maintenancePort))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(maintenancePort, 0u);
    // -1 stands for a failed request or a wrong number of records, so it cannot be mistaken for a
    // slot the test expects.
    const auto slotOf = [](emutest::UnitClient &client) {
        const auto records = client.moduleInfo();
        return records && records->size() == 2u ? (*records)[1].lSlotNumber : -1;
    };
    // Both links are opened before the reset, so that the end can show one closed and the other
    // still in use.
    emutest::UnitClient one, two;
    ASSERT_TRUE(one.connect(ports[1]));
    ASSERT_TRUE(two.connect(ports[2]));
    EXPECT_EQ(slotOf(one), 1);

    // Unit id 5 into the record, then the reset, as the maintenance library sends them.
    port::TcpClient controller;
    ASSERT_EQ(controller.connect("127.0.0.1", static_cast<uint16_t>(maintenancePort), 2000),
              port::NetResult::Ok);
    // Sends header and data in one piece, then reads exactly one reply header. True needs both
    // transfers complete, status 1 and result 0. A reply with data after its header would leave
    // bytes behind for the next exchange, so use it only for requests answered by a header alone.
    const auto exchange = [&controller](const RequestHeader &q, const std::vector<uint8_t> &data) {
        HeaderBytes h = encodeRequest(q);
        std::vector<uint8_t> bytes(h.begin(), h.end());
        bytes.insert(bytes.end(), data.begin(), data.end());
        HeaderBytes answer{};
        return controller.sendAll(bytes.data(), bytes.size(), 2000) == port::NetResult::Ok &&
               controller.receiveExact(answer.data(), answer.size(), 2000) == port::NetResult::Ok &&
               decodeReply(answer.data()).status == 1 && decodeReply(answer.data()).result == 0;
    };
    // The id is written as four bytes, least significant first, so 5 0 0 0 is unit id 5. The 4 in
    // the header matches the data size.
    EXPECT_TRUE(exchange({kWriteFlash, 0, kMaintainAddress + kUnitInfoOffset, 0, 4}, {5, 0, 0, 0}));
    EXPECT_EQ(slotOf(one), 1) << "not before the reset";
    EXPECT_TRUE(exchange({kResetFpga, 0, 0, 0, 0}, {}));
    EXPECT_TRUE(one.closedWithin(2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    emutest::UnitClient again;
    // The map is still keyed by the configured number 1: the unit's id changes, but its port stays
    // the same.
    ASSERT_TRUE(again.connect(ports[1]));
    // The module configured in slot 1 now reports slot 5, which is how the new unit id becomes
    // visible to a client.
    EXPECT_EQ(slotOf(again), 5);
    EXPECT_EQ(slotOf(two), 2) << "unit 2 kept its link and its id";

    EXPECT_TRUE(p->close(5000));
    std::filesystem::remove_all(dir);
}

// Every row has to end the program with exit code 2 instead of starting the units.
TEST(UnitEmulatorProgram, RejectsBadUnitOptions)
{
    // Each row needs an option and a value, because the second element labels the failures below.
    const std::vector<std::vector<std::string>> table = {
        {"--units", "17"},
        {"--units", "x"},
        {"--disconnect", "1:after-requests:0"},
        {"--disconnect", "1:sometime:5"},
        {"--disconnect", "3:after-ms:5"}, // no unit 3
        {"--reset", "1:down-ms:x"},
        {"--reset", "1:sometimes"},
        {"--reset", "3:forever"}, // no unit 3
        {"--settings-journal", "/nonexistent-folder/settings.journal"},
    };
    for (const auto &args : table) {
        port::ProcessStart what;
        what.program = std::string(ORVELIN_BUILD_PROGRAM_DIR) + "/UnitEmulator";
        what.arguments = args;
        // These options are added to every row, so only the row's own option can be the reason for
        // the refusal.
        what.arguments.insert(what.arguments.end(), {"--maintenance-port", "0", "--seconds", "5"});
        std::unique_ptr<port::Process> p = port::Process::start(what);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->wait(5000), port::ProcessWait::Ended) << args[1];
        // Having ended is not enough, since a crash or a normal finish ends the program too; the
        // exit code tells the refusal apart.
        EXPECT_EQ(p->exitCode(), 2) << args[1];
    }
}

} // namespace
