// The UnitEmulator program with several units from a configuration file and
// a scripted disconnect from the command line, seen through a plain client.
#include "unit_client.h"

#include "port/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

namespace
{

TEST(UnitEmulatorProgram, ServesConfiguredUnitsAndScriptedLoss)
{
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() / ("unitemu_units_" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    const std::string config = (dir / "units.cfg").string();
    const std::string portFile = (dir / "ports").string();
    std::ofstream(config) << "unit 1 0\n"
                             "mainframe Orvelin MF1\n"
                             "module 2 0 1 MU100G S2\n"
                             "unit 2 0\n"
                             "mainframe Orvelin MF2\n"
                             "doublewidth 3 1 Keltravo S3\n";
    port::ProcessStart what;
    what.program = std::string(ORVELIN_BUILD_PROGRAM_DIR) + "/UnitEmulator";
    what.arguments = {"--maintenance-port", "0",      "--unit-link-config", config,
                      "--unit-port-file",   portFile, "--disconnect",       "2:after-requests:2:refuse",
                      "--seconds",          "20"};
    std::unique_ptr<port::Process> p = port::Process::start(what);
    ASSERT_TRUE(p);
    std::map<int, uint16_t> ports;
    for (int i = 0; i < 300 && ports.size() < 2; ++i) {
        std::ifstream in(portFile);
        int unit = 0;
        unsigned port = 0;
        while (in >> unit >> port)
            ports[unit] = static_cast<uint16_t>(port);
        if (ports.size() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(ports.size(), 2u);

    emutest::UnitClient one;
    ASSERT_TRUE(one.connect(ports[1]));
    auto records = one.moduleInfo();
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 2u);
    EXPECT_STREQ((*records)[0].szSerialNumber, "MF1");
    EXPECT_EQ((*records)[1].lSlotNumber, 2);

    emutest::UnitClient two;
    ASSERT_TRUE(two.connect(ports[2]));
    records = two.moduleInfo();
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 3u);
    EXPECT_EQ((*records)[0].lSlotNumber, 70);
    EXPECT_EQ((*records)[1].lSlotNumber, 3);
    EXPECT_EQ((*records)[2].lSlotNumber, 4);
    EXPECT_STREQ((*records)[2].szModuleName, "Keltravo");
    // The second request loses unit 2; a reconnect is closed at once.
    EXPECT_FALSE(two.moduleInfo().has_value());
    emutest::UnitClient again;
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
    return emutest::SettingPacket(true, group, slot, items, lengthSkew);
}

std::vector<std::string> Lines(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(UnitEmulatorProgram, SettingsJournalListsEveryItemAModuleKept)
{
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() / ("unitemu_journal_" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    const std::string config = (dir / "units.cfg").string();
    const std::string portFile = (dir / "ports").string();
    const std::string journal = (dir / "settings.journal").string();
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
    EXPECT_EQ(client.writeData(1, {{6, SettingPacket(6, 1, {{200, {1}}, {97, {2}}})}}), -4)
        << "an item of unknown width before the last";
    EXPECT_EQ(client.writeData(2, Items{{4, SettingPacket(4, 2, {{96, {9, 9, 9, 9}}})}}), 0);

    EXPECT_EQ(Lines(journal), (std::vector<std::string>{"earlier line", "1 1 4 96 11223344", "1 1 4 97 05",
                                                        "1 1 4 130 -", "1 1 4 96 000001ab"}));
    EXPECT_TRUE(p->close(5000));
    std::filesystem::remove_all(dir);
}

TEST(UnitEmulatorProgram, RejectsBadUnitOptions)
{
    const std::vector<std::vector<std::string>> table = {
        {"--units", "17"},
        {"--units", "x"},
        {"--disconnect", "1:after-requests:0"},
        {"--disconnect", "1:sometime:5"},
        {"--disconnect", "3:after-ms:5"}, // no unit 3
        {"--settings-journal", "/nonexistent-folder/settings.journal"},
    };
    for (const auto &args : table) {
        port::ProcessStart what;
        what.program = std::string(ORVELIN_BUILD_PROGRAM_DIR) + "/UnitEmulator";
        what.arguments = args;
        what.arguments.insert(what.arguments.end(), {"--maintenance-port", "0", "--seconds", "5"});
        std::unique_ptr<port::Process> p = port::Process::start(what);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->wait(5000), port::ProcessWait::Ended) << args[1];
        EXPECT_EQ(p->exitCode(), 2) << args[1];
    }
}

} // namespace
