// The launcher's command line, settings and log, in this process.
#include "Launcher.h"
#include "LauncherCommandLine.h"
#include "LauncherSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// Checks the launcher's parts that need no unit: module names and codes, command-line parsing,
// settings, and the bytes and addresses used to reach a relay. Positions builds a full valid
// argument list, and With appends options to it, so each case differs only in what it tests.
// Refused command lines also go through a real Launcher, whose result and log file are checked.
// The folder fixture gives those tests a private place for the settings file and the log.
std::vector<std::string> Positions(const std::string &first)
{
    std::vector<std::string> args{"1", first};
    for (int k = 1; k < launcher::kPositions; ++k)
        args.push_back("NONE");
    return args;
}

std::vector<std::string> With(std::vector<std::string> args, std::initializer_list<const char *> more)
{
    for (const char *m : more)
        args.push_back(m);
    return args;
}

std::vector<std::string> ReadLines(const fs::path &path)
{
    // A file that cannot be opened gives an empty list, so a missing log shows up as a wrong line
    // count.
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class LauncherFolder : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("launcher_cl_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        // With an error code the removal does not throw, so a leftover file cannot fail a test
        // that has passed.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    fs::path dir_;
};

TEST(LauncherNames, FifteenNamesEachWithItsCodeComparedExactly)
{
    // The rows use each code from 0 to 14 once, so the mapping must hold in both directions.
    const std::pair<const char *, int> table[] = {
        {"40GbE_Fr", 4},   {"40GbE_No", 5},  {"100GbE_Fr", 0},  {"100GbE_No", 2}, {"OTU3e1_Fr", 8},
        {"OTU3_Fr", 6},    {"OTU3_No", 7},   {"OTU4_Fr", 1},    {"OTU4_No", 3},   {"OTU3e1_No", 9},
        {"OTU4_100G", 10}, {"OTU41_Pr", 14}, {"OTU41_GBE", 13}, {"OTU48_Pr", 12}, {"OTU48_10G", 11}};
    for (const auto &[name, code] : table) {
        EXPECT_EQ(launcher::ModuleCode(name), code) << name;
        EXPECT_EQ(launcher::ModuleName(code), name);
    }
    // Another case, a trailing blank and the empty string all miss. NONE has no code either,
    // though the parser accepts it in a position.
    for (const char *other : {"NONE", "40gbe_fr", "40GbE_Fr ", "", "MU100G"})
        EXPECT_EQ(launcher::ModuleCode(other), -1) << other;
    // The pairs 13/14 (the OTU41 names) and 12/11 (the OTU48 names) switch without a reset.
    // Crossing from one pair to the other, as 12 to 13 does, needs one.
    EXPECT_TRUE(launcher::SwitchNeedsNoReset(13, 14));
    EXPECT_TRUE(launcher::SwitchNeedsNoReset(12, 11));
    EXPECT_FALSE(launcher::SwitchNeedsNoReset(12, 13));
    EXPECT_FALSE(launcher::SwitchNeedsNoReset(0, 4));
}

// One table: what the parser makes of a command line, and the run's result
// and log line for the refused ones.
TEST_F(LauncherFolder, CommandLinesAreParsedOrRefusedWithTheArgumentError)
{
    using launcher::ArgumentError;
    // One short of the minimum: the unit number and 15 names, where 16 names are needed.
    std::vector<std::string> sixteen{"1"};
    for (int k = 0; k < 15; ++k)
        sixteen.push_back("NONE");
    struct Case {
        const char *what;
        std::vector<std::string> args;
        ArgumentError error;
        // The number is part of the log text the launcher writes and differs by kind of refusal:
        // 172 for too few arguments, 189 for a name, 200 for an empty program, 223 for an option.
        int logLine; // the "Exit with ERR_ARGUMENT" entry, 0 when accepted
        bool startsProgram;
        std::optional<int> restartWait;
        std::string program;
        std::string programArguments;
    };
    // The selector's row shows that a name may carry a leading slash and that "//A" is read like
    // "/A". In the row with both /A and /N the program is still stored, but StartsProgram is
    // false.
    const Case cases[] = {
        {"the manager's switch",
         With(Positions("40GbE_Fr"), {"/N"}),
         ArgumentError::None,
         0,
         false,
         {},
         "",
         ""},
        {"no option", Positions("40GbE_Fr"), ArgumentError::None, 0, false, {}, "", ""},
        {"the selector's", With(Positions("/100GbE_Fr"), {"/T5", "//A/opt/prog", "/C-x \"a b\""}),
         ArgumentError::None, 0, true, 5, "/opt/prog", "-x \"a b\""},
        {"N wins over A",
         With(Positions("40GbE_Fr"), {"/A/opt/prog", "/N"}),
         ArgumentError::None,
         0,
         false,
         {},
         "/opt/prog",
         ""},
        {"a lower-case name", Positions("40gbe_fr"), ArgumentError::UnknownName, 189, false, {}, "", ""},
        {"a lower-case option",
         With(Positions("40GbE_Fr"), {"/t5"}),
         ArgumentError::UnknownOption,
         223,
         false,
         {},
         "",
         ""},
        {"an empty option",
         With(Positions("40GbE_Fr"), {"/"}),
         ArgumentError::UnknownOption,
         223,
         false,
         {},
         "",
         ""},
        {"an empty A",
         With(Positions("40GbE_Fr"), {"/A"}),
         ArgumentError::EmptyProgram,
         200,
         false,
         {},
         "",
         ""},
        {"16 arguments", sixteen, ArgumentError::TooFew, 172, false, {}, "", ""},
        {"none", {}, ArgumentError::TooFew, 172, false, {}, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        launcher::CommandLine cmd;
        EXPECT_EQ(launcher::ParseCommandLine(c.args, cmd), c.error);
        if (c.error != ArgumentError::None) {
            const fs::path log = dir_ / "Log" / "Launcher.log";
            // The refusal must come before the launcher needs settings: Selector.ini does not
            // exist in this folder.
            launcher::Launcher run({(dir_ / "Selector.ini").string(), log.string(), {}});
            EXPECT_EQ(run.Run(c.args), -1);
            const std::vector<std::string> lines = ReadLines(log);
            // All refused cases share one log path, so two lines each time means that every run
            // starts the log afresh.
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[.+\] Log Start)"))) << lines[0];
            char tail[64];
            // The number is padded to four places, so 189 appears as "line  189".
            std::snprintf(tail, sizeof tail, "] line %4d: Exit with ERR_ARGUMENT", c.logLine);
            EXPECT_TRUE(lines[1].ends_with(tail)) << lines[1];
            // The parsed fields are compared only for accepted command lines.
            continue;
        }
        EXPECT_EQ(cmd.ownUnit, 1);
        EXPECT_EQ(cmd.names[1], "NONE");
        EXPECT_EQ(cmd.names[15], "NONE");
        EXPECT_EQ(cmd.StartsProgram(), c.startsProgram);
        EXPECT_EQ(cmd.restartWait, c.restartWait);
        // value_or makes a missing program compare equal to the empty string in the table.
        EXPECT_EQ(cmd.program.value_or(""), c.program);
        EXPECT_EQ(cmd.programArguments, c.programArguments);
    }
    launcher::CommandLine cmd;
    ASSERT_EQ(launcher::ParseCommandLine(With(Positions("40GbE_Fr"), {"/N"}), cmd), ArgumentError::None);
    EXPECT_EQ(launcher::ModuleCode(cmd.names[0]), 4);
}

TEST_F(LauncherFolder, SettingsReadLeadingDigitsAndDefaults)
{
    const fs::path ini = dir_ / "Selector.ini";
    // The file has not been written yet, so these are the values used when no key can be read.
    const launcher::Settings none = launcher::ReadSettings(ini.string());
    EXPECT_EQ(none.unitId, 1);
    EXPECT_EQ(none.reconnectRetry, 180);
    EXPECT_EQ(none.restartWait, 10);
    EXPECT_EQ(none.slaveRestartWait, 50);
    EXPECT_EQ(none.ownRestartWait, 20);
    EXPECT_EQ(none.devconMode, 1);

    struct Case {
        const char *reconnect;
        const char *devcon;
        const char *unitId;
        int reconnectRetry;
        int devconMode;
        int unit;
    };
    // ReconnectRetry takes the leading number, so "12abc" gives 12, and a key without digits gives
    // 0, not the default of 180. DevconMode falls back to 1 without digits, but "2x" gives 2.
    // UnitID accepts 16, while 0, 17 and "x" become 1.
    const Case cases[] = {{"12abc", "0", "3", 12, 0, 3},
                          {"abc", "yes", "17", 0, 1, 1},
                          {"", "", "0", 0, 1, 1},
                          {"-4", "2x", "16", -4, 2, 16},
                          {"7", " 0", "x", 7, 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reconnect);
        {
            // The stream lives in its own block so that the file is flushed and closed before
            // ReadSettings opens it. Opening it again replaces the previous row's text.
            std::ofstream out(ini);
            // RestartWait gets 200 nines, far beyond any int; the other keys must still be read
            // correctly.
            out << "[Settings]\nReconnectRetry=" << c.reconnect << "\nDevconMode=" << c.devcon
                << "\nUnitID=" << c.unitId << "\nRestartWait=" << std::string(200, '9') << "\n";
        }
        const launcher::Settings s = launcher::ReadSettings(ini.string());
        EXPECT_EQ(s.reconnectRetry, c.reconnectRetry);
        EXPECT_EQ(s.devconMode, c.devconMode);
        EXPECT_EQ(s.unitId, c.unit);
    }
}

TEST(LauncherRequest, SwitchRequestIs28LittleEndianBytes)
{
    const std::array<uint8_t, 28> r = launcher::SwitchRequest(3, 14);
    // The arguments land as 16-bit values, 3 at byte 18 and 14 at byte 20. The first 12 bytes are
    // the same head that the emulator tests search for in received frames.
    const std::array<uint8_t, 28> expected = {0, 0, 0, 0, 20, 0, 0,  0, 1, 0, 0, 0, 0, 0,
                                              0, 0, 1, 0, 3,  0, 14, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(r, expected);
    EXPECT_EQ(launcher::RelayAddress(5, true).address, (std::array<uint8_t, 4>{169, 254, 0, 5}));
    EXPECT_EQ(launcher::RelayAddress(5, true).port, 63803);
    EXPECT_EQ(launcher::RelayAddress(5, false).address, (std::array<uint8_t, 4>{127, 0, 0, 1}));
    // On the local plan the units share the loopback address and differ by port, here 60100 + 5.
    // With a real unit address the port is fixed and the unit number goes into the last address
    // byte.
    EXPECT_EQ(launcher::RelayAddress(5, false).port, 60105);
    // The local plan's setting moves the relays' control ports with it.
    EXPECT_EQ(launcher::RelayAddress(5, false, 1000).port, 61105);
    // The shift of 1000 applies to loopback ports only; the port at a 169.254 address stays the
    // same.
    EXPECT_EQ(launcher::RelayAddress(5, true, 1000).port, 63803);
}

} // namespace
