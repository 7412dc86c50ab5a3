// The settings record over Selector.ini in temporary program folders.
#include "SelectorSettings.h"

#include "port/profile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// The lines of the file, without their line ends.
std::vector<std::string> Lines(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // getline stops at the line feed alone, so a line ended by CR LF still holds its carriage
        // return; dropping it lets the same expected lines match either line end. back() needs at
        // least one character, hence the empty test first.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// What Save writes for the record's defaults, in its order.
std::vector<std::string> SavedDefaults(int unit = 1, const std::string &screen = "Ethernet")
{
    // The comparison goes by position, so the order here is part of the check: 4 lines, then 16
    // applications, then 16 mappings, 36 in all. Keys such as ReconnectRetry are absent because
    // Save does not add them for a record of defaults.
    std::vector<std::string> lines{"[Settings]", "UnitID=" + std::to_string(unit), "PrevMapping=0",
                                   "Screen=" + screen};
    for (int n = 1; n <= 16; ++n)
        lines.push_back("Application" + std::to_string(n) + "=");
    for (int n = 1; n <= 16; ++n)
        lines.push_back("Otu4Mapping" + std::to_string(n) + "=");
    return lines;
}

} // namespace

// Each row writes its own Selector.ini, or none, puts heldUnit into a new record, loads it and
// hands it to the row's check. An id outside 1 to 16 is refused: 0 and 17 leave a held 5 alone,
// abc leaves a held 1, while 12th gives 12.
TEST(SelectorSettings, LoadAndSaveTable)
{
    struct Case {
        const char *name;
        std::optional<std::string> file; // nothing: no Selector.ini
        int heldUnit;                    // UnitID before Load
        std::function<void(const CQvSelectorSettings &, const std::string &path)> check;
    };
    // 73 characters more than the 127 that are kept. Declared before the table because one row's
    // check holds a reference to it.
    const std::string longValue(200, 'w');
    const Case cases[] = {
        {"no file", std::nullopt, 1,
         [](const CQvSelectorSettings &s, const std::string &path) {
             EXPECT_EQ(s.UnitID, 1);
             EXPECT_EQ(s.ReconnectRetry, 180);
             EXPECT_EQ(s.RestartWait, 10);
             EXPECT_EQ(s.SlaveRestartWait, 50);
             EXPECT_EQ(s.UnitIDWait, 20);
             EXPECT_EQ(s.SlaveMode, 0);
             EXPECT_EQ(s.PrevMapping, 0);
             EXPECT_EQ(s.GetScreen(), "Ethernet");
             for (int n = 1; n <= 16; ++n) {
                 EXPECT_EQ(s.GetApplication(n), "");
                 EXPECT_EQ(s.GetOtu4Mapping(n), "");
             }
             EXPECT_EQ(s.GetProgram(SelectorProgram::Rostagne), "Rostagne.exe");
             EXPECT_EQ(s.GetProgram(SelectorProgram::Launcher), "Launcher.exe");
             EXPECT_EQ(s.GetProgram(SelectorProgram::Delvoran), "Delvoran.exe");
             EXPECT_EQ(s.GetProgram(SelectorProgram::Quorlend), "Quorlend.exe");
             EXPECT_EQ(s.GetProgram(SelectorProgram::Seldane), "Seldane.exe");
             EXPECT_EQ(s.GetOptions(SelectorProgram::Rostagne), "");
             EXPECT_EQ(s.GetOptions(SelectorProgram::Seldane), "");
             EXPECT_FALSE(fs::exists(path)) << "Load writes nothing";
             s.Save();
             EXPECT_EQ(Lines(path), SavedDefaults());
         }},
        {"UnitID 0 keeps the held value", "[Settings]\nUnitID=0\n", 5,
         [](const CQvSelectorSettings &s, const std::string &) { EXPECT_EQ(s.UnitID, 5); }},
        {"UnitID 17 keeps the held value", "[Settings]\nUnitID=17\n", 5,
         [](const CQvSelectorSettings &s, const std::string &) { EXPECT_EQ(s.UnitID, 5); }},
        {"UnitID without digits keeps the held value", "[Settings]\nUnitID=abc\n", 1,
         [](const CQvSelectorSettings &s, const std::string &) { EXPECT_EQ(s.UnitID, 1); }},
        {"UnitID from its leading digits", "[Settings]\nUnitID=12th\n", 1,
         [](const CQvSelectorSettings &s, const std::string &) { EXPECT_EQ(s.UnitID, 12); }},
        {"a number without digits reads 0", "[Settings]\nReconnectRetry=x\nRestartWait=-4\n", 1,
         [](const CQvSelectorSettings &s, const std::string &) {
             // A key that is present but gives no usable number does not fall back on the default:
             // x gives 0, not 180, and -4 gives 0, not 10. UnitID differs, as it keeps its held
             // value.
             EXPECT_EQ(s.ReconnectRetry, 0);
             EXPECT_EQ(s.RestartWait, 0);
         }},
        {"a value is cut to 127 characters",
         "[Settings]\nScreen=" + longValue + "\nApplication16=" + longValue + "\n", 1,
         [&longValue](const CQvSelectorSettings &s, const std::string &) {
             EXPECT_EQ(s.GetScreen(), longValue.substr(0, 127));
             EXPECT_EQ(s.GetApplication(16), longValue.substr(0, 127));
         }},
        {"hand-set keys survive a run",
         "[Settings]\nUnitID=3\nReconnectRetry=33\nUnitIDWait=7\nSlaveMode=1\nScreen=OTN\nApplication2=OTU4_"
         "Fr\n"
         "[ExecuteApp]\nRostagne1=Main.exe\nRostagneLauncher=L.exe\n[Options]\nRostagne=-x "
         "y\nSeldane=-debug\n",
         1,
         [](const CQvSelectorSettings &s, const std::string &path) {
             EXPECT_EQ(s.UnitID, 3);
             EXPECT_EQ(s.ReconnectRetry, 33);
             EXPECT_EQ(s.UnitIDWait, 7);
             EXPECT_EQ(s.SlaveMode, 1);
             EXPECT_EQ(s.GetScreen(), "OTN");
             EXPECT_EQ(s.GetApplication(2), "OTU4_Fr");
             // Program names come from [ExecuteApp], where a key need not equal the program's
             // name: Rostagne1 sets Rostagne and RostagneLauncher sets Launcher.
             EXPECT_EQ(s.GetProgram(SelectorProgram::Rostagne), "Main.exe");
             EXPECT_EQ(s.GetProgram(SelectorProgram::Launcher), "L.exe");
             EXPECT_EQ(s.GetOptions(SelectorProgram::Rostagne), "-x y");
             EXPECT_EQ(s.GetOptions(SelectorProgram::Seldane), "-debug");
             s.Save();
             // Save has to update the file in place. If it wrote only the lines of SavedDefaults,
             // ReconnectRetry, UnitIDWait, SlaveMode and the two other sections would be lost.
             EXPECT_EQ(port::profileString(path, "Settings", "ReconnectRetry"), "33");
             EXPECT_EQ(port::profileString(path, "Settings", "UnitIDWait"), "7");
             EXPECT_EQ(port::profileString(path, "Settings", "SlaveMode"), "1");
             EXPECT_EQ(port::profileString(path, "ExecuteApp", "Rostagne1"), "Main.exe");
             EXPECT_EQ(port::profileString(path, "Options", "Seldane"), "-debug");
             EXPECT_EQ(port::profileString(path, "Settings", "Application2"), "OTU4_Fr");
             // A second record shares nothing with the first, so its values show what Save left in
             // the file.
             CQvSelectorSettings again(path);
             again.Load();
             EXPECT_EQ(again.ReconnectRetry, 33);
             EXPECT_EQ(again.GetOptions(SelectorProgram::Rostagne), "-x y");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so that a file saved by one row is not loaded by the next.
        TempFolder folder;
        const std::string path = folder.File("Selector.ini");
        if (c.file)
            std::ofstream(path, std::ios::binary) << *c.file;
        CQvSelectorSettings settings(path);
        // Set before Load, since this is the value Load keeps when the file's id is missing or
        // refused.
        settings.UnitID = c.heldUnit;
        settings.Load();
        c.check(settings, path);
    }
}

TEST(SelectorSettings, SlaveModeAloneAndTheAccessorsRange)
{
    TempFolder folder;
    const std::string path = folder.File("Selector.ini");
    CQvSelectorSettings settings(path);
    settings.SlaveMode = 1;
    settings.SaveSlaveMode();
    // The whole file is compared: SaveSlaveMode creates it with this one key and none of the 36
    // lines that Save would write.
    EXPECT_EQ(Lines(path), (std::vector<std::string>{"[Settings]", "SlaveMode=1"}));

    // Cleared first, so that the 1 expected below can only come from the file.
    settings.SlaveMode = 0;
    settings.LoadSlaveMode();
    EXPECT_EQ(settings.SlaveMode, 1);

    // The accessors count from 1 to 16. Just outside that range a set is dropped and a get returns
    // an empty string; 16 and 1 are the ends still accepted.
    settings.SetApplication(0, "x");
    settings.SetApplication(17, "x");
    settings.SetApplication(16, "OTU3_No");
    settings.SetOtu4Mapping(1, "OTU41_Pr");
    EXPECT_EQ(settings.GetApplication(0), "");
    EXPECT_EQ(settings.GetApplication(17), "");
    EXPECT_EQ(settings.GetApplication(16), "OTU3_No");
    EXPECT_EQ(settings.GetOtu4Mapping(1), "OTU41_Pr");
}

TEST(SelectorSettings, PathHelpersAndTheDefaultFile)
{
    EXPECT_EQ(GetFileNamePart("/opt/Orvelin/Selector.exe", false), "Selector");
    EXPECT_EQ(GetFileNamePart("/opt/Orvelin/Selector.exe", true), "Selector.exe");
    // Backslashes separate folders too, whatever the platform, and a name without an extension
    // comes back whole.
    EXPECT_EQ(GetFileNamePart("C:\\Orvelin\\Selector", false), "Selector");
    EXPECT_EQ(ReplaceFileName("/opt/Orvelin/Selector", "Selector.ini"), "/opt/Orvelin/Selector.ini");
    EXPECT_EQ(ReplaceFileName("Selector", "Selector.ini"), "Selector.ini");

    TempFolder folder;
    ::setenv("ORVELIN_PROGRAM_DIR", folder.Path().c_str(), 1);
    // With false the result ends in a slash, ready for a file name; with true the running
    // program's base name follows, here that of the test program.
    EXPECT_EQ(GetModulePath(false), folder.Path() + "/");
    EXPECT_EQ(GetModulePath(true), folder.Path() + "/selector_tests");
    // The program's base name + ".ini" beside it.
    EXPECT_EQ(CQvSelectorSettings().GetIniPath(), folder.File("selector_tests.ini"));
    ::unsetenv("ORVELIN_PROGRAM_DIR");
}
