// The backups of the plug-ins' settings: one file per bound channel in
// SysFile\, written and read by the plug-in through the file channel.
#include "CQvApAppModuleMng.h"
#include "CQvFlFileMng.h"
#include "FakeFileHost.h"

#include "port/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using filetest::Channel;
using filetest::FakeFileHost;

namespace
{

// The plug-in's side, reached from its plain entry points.
struct FakePlugin {
    // Set in SetUp after g_plugin is reset. The plain callbacks have no other way to reach the
    // manager whose WriteFile and ReadFile they call.
    CQvFlFileMng *files = nullptr;
    std::map<HQVCHANNEL, std::string> names;
    std::set<HQVCHANNEL> withoutSettings;
    // An entry replaces the code that the callback returns, but the callback still moves the data
    // and records the call, so a test can pair a good transfer with a failing answer.
    std::map<HQVCHANNEL, int32_t> saveAnswer, openAnswer;
    std::vector<std::string> calls;
} g_plugin;

// The settings type sits at index 1, so a count of 1 from TypeCount hides it and leaves the result
// type alone. Its extension E4 becomes that of the backup files, and its number 40002 shows up in
// the recorded saves.
QVFILEDATATYPEINFO g_types[2] = {
    {40003, "Result", 0, -1, 0, nullptr, "txt", "csv", -1, 0, -1},
    {40002, "Setting", -1, 0, 0, "E4", nullptr, nullptr, -1, -1, -1},
};

std::string Payload(HQVCHANNEL channel)
{
    // The text differs by channel name, so FileOpen notices when a channel is given another
    // channel's file.
    return "settings of " + g_plugin.names[channel];
}

int32_t TypeCount(HQVCHANNEL channel)
{
    return g_plugin.withoutSettings.count(channel) != 0 ? 1 : 2;
}

QVFILEDATATYPEINFO *TypeInfo(HQVCHANNEL, int32_t index)
{
    return index == 0 || index == 1 ? &g_types[index] : nullptr;
}

int32_t FileSave(HQVCHANNEL channel, void *file, const char *path, QVFILEDATATYPEINFO *type)
{
    g_plugin.calls.push_back("save " + g_plugin.names[channel] + " " + fs::path(path).filename().string() +
                             " " + std::to_string(type->dwDataTypeID));
    const std::string payload = Payload(channel);
    const int32_t written =
        g_plugin.files->WriteFile(file, payload.data(), static_cast<uint32_t>(payload.size()));
    auto it = g_plugin.saveAnswer.find(channel);
    // The payload is already in the file when a preset code is returned, so a failing answer
    // leaves the manager a written file to remove.
    return it != g_plugin.saveAnswer.end() ? it->second : written;
}

int32_t FileOpen(HQVCHANNEL channel, void *file, const char *path, QVFILEDATATYPEINFO *)
{
    // The buffer is zeroed and the read stops at 63 bytes, which keeps the text terminated
    // whatever the file holds.
    char text[64] = {};
    // "settings of A" has 13 bytes, so asking for 63 runs into the end of the file and a good read
    // answers 215, not 0.
    const int32_t read = g_plugin.files->ReadFile(file, text, sizeof text - 1);
    g_plugin.calls.push_back("open " + g_plugin.names[channel] + " " + fs::path(path).filename().string() +
                             " " + std::to_string(read) + " " + text);
    auto it = g_plugin.openAnswer.find(channel);
    // Without a preset answer, 0 needs both the 215 and the channel's own text; a wrong or
    // unreadable file gives 7.
    return it != g_plugin.openAnswer.end() ? it->second : (read == 215 && Payload(channel) == text ? 0 : 7);
}

class Backups : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        sysFile = fs::path(port::programDir()) / "SysFile";
        // Saved lists every regular file in this folder, so leftovers from an earlier test would
        // upset the comparisons.
        fs::remove_all(sysFile);
        fs::create_directories(sysFile);
        // The global outlives a single test. The reset has to come before the next line, because
        // it also clears the files pointer.
        g_plugin = FakePlugin{};
        g_plugin.files = &files;
        app.ApIfGetFileDataTypeCount = &TypeCount;
        app.ApIfGetFileDataTypeInfo = &TypeInfo;
        app.ApIfFileSave = &FileSave;
        app.ApIfFileOpen = &FileOpen;
        files.SetHost(&host);
    }
    void TearDown() override { fs::remove_all(sysFile); }

    void Add(const char *name, uintptr_t handle, uint32_t unit, int32_t slot, uint32_t id,
             CQvApIfAPIIF *serving = nullptr)
    {
        host.AddChannel(Channel(handle), unit, slot, id);
        // Channels share the fixture's app unless a test passes an interface of its own, so
        // changing an entry point of app changes it for all channels bound to it.
        host.Bind(Channel(handle), serving != nullptr ? serving : &app);
        g_plugin.names[Channel(handle)] = name;
    }

    // Backup files by name with their content.
    std::map<std::string, std::string> Saved() const
    {
        std::map<std::string, std::string> saved;
        for (const fs::directory_entry &e : fs::directory_iterator(sysFile)) {
            // A folder can stand under a backup name, as in the last test, and has no content to
            // read.
            if (!e.is_regular_file())
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            saved[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return saved;
    }

    fs::path sysFile;
    FakeFileHost host;
    CQvFlFileMng files;
    CQvApIfAPIIF app;
};

// The first channel's file is Backup.<ext>, later ones Backup_<slot>.<ext>;
// a channel without a settings type has none; a second later channel of one
// slot number (in the same unit or another) gets the unit and channel too,
// so that no two channels share a file.
TEST_F(Backups, EveryChannelWithSettingsHasAFileOfItsOwn)
{
    // A comes first and gets the plain name. B has no settings type and so does not use up slot 3,
    // which leaves Backup_03 to C. D takes Backup_05; E and F meet the same slot 5 and get unit
    // and channel appended: unit 1, channel 2 gives 05_01_02, and unit 2, channel 1 gives
    // 05_02_01.
    Add("A", 0x10, 1, 2, 1);
    Add("B", 0x20, 1, 3, 1);
    g_plugin.withoutSettings.insert(Channel(0x20));
    Add("C", 0x30, 1, 3, 2);
    Add("D", 0x40, 1, 5, 1);
    Add("E", 0x50, 1, 5, 2);
    Add("F", 0x60, 2, 5, 1);

    const std::pair<uintptr_t, const char *> paths[] = {
        {0x10, "Backup.E4"},          {0x20, ""},
        {0x30, "Backup_03.E4"},       {0x40, "Backup_05.E4"},
        {0x50, "Backup_05_01_02.E4"}, {0x60, "Backup_05_02_01.E4"},
    };
    for (const auto &[handle, name] : paths)
        EXPECT_EQ(files.BackupFilePath(Channel(handle)),
                  *name != '\0' ? port::programPath(std::string("SysFile\\") + name) : "")
            << name;

    EXPECT_EQ(files.DoSaveBackup(), 0);
    EXPECT_EQ(Saved(), (std::map<std::string, std::string>{{"Backup.E4", "settings of A"},
                                                           {"Backup_03.E4", "settings of C"},
                                                           {"Backup_05.E4", "settings of D"},
                                                           {"Backup_05_01_02.E4", "settings of E"},
                                                           {"Backup_05_02_01.E4", "settings of F"}}));
    // The walk follows the order in which the channels were added, and B's plug-in is not asked to
    // save at all.
    EXPECT_EQ(g_plugin.calls,
              (std::vector<std::string>{"save A Backup.E4 40002", "save C Backup_03.E4 40002",
                                        "save D Backup_05.E4 40002", "save E Backup_05_01_02.E4 40002",
                                        "save F Backup_05_02_01.E4 40002"}));

    g_plugin.calls.clear();
    EXPECT_EQ(files.DoLoadBackup(), 0);
    EXPECT_EQ(g_plugin.calls, (std::vector<std::string>{"open A Backup.E4 215 settings of A",
                                                        "open C Backup_03.E4 215 settings of C",
                                                        "open D Backup_05.E4 215 settings of D",
                                                        "open E Backup_05_01_02.E4 215 settings of E",
                                                        "open F Backup_05_02_01.E4 215 settings of F"}));
    EXPECT_EQ(files.FindFile(nullptr), nullptr);
}

// The restore succeeds only when every channel with a settings type was
// restored; a file that cannot be opened ends the walk there.
TEST_F(Backups, RestoreFailsWhenAnyChannelFails)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        int32_t result;
        std::vector<std::string> opened; // channels whose plug-in was asked
    };
    // The second case guards against a later success hiding an earlier refusal: A answers 7, B and
    // C are still restored, and the result stays 2. In the third, B's file is gone, so C is not
    // reached although its file exists.
    const Case cases[] = {
        {"all restored", [] {}, 0, {"A", "B", "C"}},
        {"first refused, last restored", [] { g_plugin.openAnswer[Channel(0x10)] = 7; }, 2, {"A", "B", "C"}},
        {"middle file missing", [&] { fs::remove(sysFile / "Backup_02.E4"); }, 2, {"A"}},
        {"no files", [&] { fs::remove_all(sysFile), fs::create_directories(sysFile); }, 2, {}},
        {"no entry point", [&] { app.ApIfFileOpen = nullptr; }, 2, {}},
    };
    Add("A", 0x10, 1, 1, 1);
    Add("B", 0x20, 1, 2, 1);
    Add("C", 0x30, 1, 3, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the previous case arranged; the save below then rebuilds the files it may
        // have removed, so the cases do not depend on their order.
        app.ApIfFileOpen = &FileOpen;
        g_plugin.openAnswer.clear();
        ASSERT_EQ(files.DoSaveBackup(), 0);
        ASSERT_EQ(Saved().size(), 3u);
        c.arrange();
        g_plugin.calls.clear();
        EXPECT_EQ(files.DoLoadBackup(), c.result);
        // A recorded call reads "open A ...", so the character at index 5 is the channel name;
        // this relies on names of one letter.
        std::vector<std::string> opened;
        for (const std::string &call : g_plugin.calls)
            opened.push_back(call.substr(5, 1));
        EXPECT_EQ(opened, c.opened);
    }
}

TEST_F(Backups, NothingToRestoreWithoutASettingsType)
{
    Add("A", 0x10, 1, 1, 1);
    g_plugin.withoutSettings.insert(Channel(0x10));
    CQvApIfAPIIF bare; // no file entry points at all
    // Two ways of having no settings are covered: A reports a single type, and B's interface
    // cannot be asked for its types.
    Add("B", 0x20, 1, 2, 1, &bare);
    EXPECT_EQ(files.BackupFilePath(Channel(0x20)), "");
    EXPECT_EQ(files.DoSaveBackup(), 0);
    EXPECT_TRUE(Saved().empty());
    // Restoring nothing counts as a failure, while saving nothing a moment earlier counted as
    // success.
    EXPECT_EQ(files.DoLoadBackup(), 2);
    EXPECT_TRUE(g_plugin.calls.empty());
}

// A plug-in that fails its save leaves no file; a file that cannot be made
// ends the walk, later channels keep their old files.
TEST_F(Backups, FailedSavesLeaveNoFileAndAnUnwritableFileEndsTheWalk)
{
    Add("A", 0x10, 1, 1, 1);
    Add("B", 0x20, 1, 2, 1);
    Add("C", 0x30, 1, 3, 1);
    // FileSave writes A's payload and then answers 207. The file must vanish, the walk must go on
    // to B and C, and the overall result is still 0.
    g_plugin.saveAnswer[Channel(0x10)] = 207;
    EXPECT_EQ(files.DoSaveBackup(), 0);
    EXPECT_EQ(Saved(), (std::map<std::string, std::string>{{"Backup_02.E4", "settings of B"},
                                                           {"Backup_03.E4", "settings of C"}}));

    g_plugin.saveAnswer.clear();
    app.ApIfFileSave = nullptr; // result 8
    EXPECT_EQ(files.DoSaveBackup(), 0);
    // The files of B and C from the first pass are gone too, so a failed save does not keep the
    // previous backup.
    EXPECT_TRUE(Saved().empty());

    app.ApIfFileSave = &FileSave;
    std::ofstream(sysFile / "Backup_03.E4") << "old";
    // A folder in the place of B's file makes the open fail before the plug-in is called, hence
    // the single recorded call for A.
    fs::create_directories(sysFile / "Backup_02.E4"); // cannot be opened for writing
    g_plugin.calls.clear();
    EXPECT_EQ(files.DoSaveBackup(), 0);
    EXPECT_EQ(g_plugin.calls, std::vector<std::string>{"save A Backup.E4 40002"});
    EXPECT_EQ(Saved()["Backup_03.E4"], "old");
}

} // namespace
