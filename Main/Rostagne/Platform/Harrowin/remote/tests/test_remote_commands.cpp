// The manager's own remote commands (the common and the closed handler) and
// the common commands of the remote drivers, run against a composition of
// the test's own whose channels the fake plug-in serves, with the file
// channel of the manager's file sub-manager and a recording remote host.
#include "CQvAmHarrowin.h"
#include "CQvApAppModuleMng.h"
#include "CQvFlFileMng.h"
#include "CQvRmCommonClosedRemote.h"
#include "CQvRmCommonRemote.h"
#include "CQvRmRemoteMng.h"
#include "CQvVerDB.h"
#include "FakeAppModuleHost.h"
#include "FakeCallLog.h"
#include "QvAmLauncherRun.h"

#include "port/crt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// Both variables are read by the fake plug-in. SetUp points the first at calls.txt, Script sets
// the second, and TearDown unsets both so that nothing leaks into the next test of the process.
const char *const kPluginLog = "ORVELIN_FAKE_PLUGIN_LOG";
const char *const kPluginScript = "ORVELIN_FAKE_PLUGIN_SCRIPT";

// Turns a plain number into an opaque handle with no object behind it. The number is what the
// recorded calls print, so kCh1 shows up as 0x101 in the expected texts.
template <typename H> H Handle(uintptr_t value)
{
    return reinterpret_cast<H>(value);
}

const HQVCHANNEL kCh1 = Handle<HQVCHANNEL>(0x101); // slot entry 1, module in slot 1
const HQVCHANNEL kCh2 = Handle<HQVCHANNEL>(0x102); // slot entry 1, second channel
const HQVCHANNEL kCh3 = Handle<HQVCHANNEL>(0x201); // slot entry 3, module in slot 4

// One unit of three slot entries: modules numbered 1 and 4 (entries 1 and
// 3) and an entry without a module between them.
class Composition
{
  public:
    // Each AddSlot call takes its slot ID from the count so far, which gives entries 1, 2 and 3,
    // while the modules carry the slot numbers 1 and 4. Position and slot number therefore differ
    // for the third entry, and the tests can tell which of the two a command uses.
    Composition()
    {
        m_unit.dwUnitID = 1;
        m_unit.hUnit = Handle<HQVUNIT>(0xA0);
        m_unit.lpCompositInfo = &m_info;
        std::strcpy(m_unitModule.szModuleName, "ORV4000");
        m_unit.lpModuleInfo = &m_unitModule;
        m_info.aUnitInfo[m_info.nUnitCount++] = &m_unit;
        AddSlot(1, {kCh1, kCh2}, {3, 7});
        AddSlot(0, {}, {});
        AddSlot(4, {kCh3}, {7, 12, 3});
    }
    QVCOMPOSITEINFO *Info() { return &m_info; }
    QVUNITINF &Unit() { return m_unit; }
    QVMODULEINFO &Module(std::size_t index) { return m_modules[index]; }
    // Searches by handle value and gives null for a handle that is not in the composition, as
    // GetChannelInfo of the host promises for an unknown channel.
    const QVCHANNELINFO *Channel(HQVCHANNEL handle) const
    {
        for (const QVCHANNELINFO &c : m_channels)
            if (c.hChannel == handle)
                return &c;
        return nullptr;
    }

  private:
    // slotNumber 0: an entry without a module record.
    void AddSlot(int32_t slotNumber, std::vector<HQVCHANNEL> channels, std::vector<uint16_t> options)
    {
        // Stays null for slot number 0, and the slot then keeps a null module pointer. Code that
        // walks the slots has to check that pointer before it reads a slot number.
        QVMODULEINFO *module = nullptr;
        if (slotNumber != 0) {
            module = &m_modules.emplace_back();
            module->lSlotNumber = slotNumber;
            std::strcpy(module->szModuleName, "FAKEMOD");
            for (std::size_t i = 0; i < options.size(); ++i)
                module->aOptionInfo[i].nOptionNumber = options[i];
        }
        QVSLOTINFO &slot = m_slots.emplace_back();
        // Taken before nSlotCount is raised at the end of this method, so the first slot gets 0 +
        // 1 = 1. The channel IDs below are counted the same way within their slot.
        slot.dwSlotID = static_cast<uint32_t>(m_unit.nSlotCount + 1);
        slot.lpUnitInfo = &m_unit;
        slot.lpModuleInfo = module;
        for (HQVCHANNEL handle : channels) {
            QVCHANNELINFO &channel = m_channels.emplace_back();
            channel.dwChannelID = static_cast<uint32_t>(slot.nChannelCount + 1);
            channel.hChannel = handle;
            channel.lpSlotInfo = &slot;
            channel.lpModuleInfo = module;
            // Stores the channel at the next free index and raises the count in one step. The line
            // above must already have read the old count for the channel ID.
            slot.aChannelInfo[slot.nChannelCount++] = &channel;
        }
        m_unit.aSlotInfo[m_unit.nSlotCount++] = &slot;
    }

    QVCOMPOSITEINFO m_info{};
    QVUNITINF m_unit{};
    QVMODULEINFO m_unitModule{};
    // Deques, because the records point at each other: adding at the end of a deque leaves
    // references to earlier elements valid, whereas a growing vector would move them and leave the
    // slot, channel and module pointers dangling.
    std::deque<QVSLOTINFO> m_slots;
    std::deque<QVCHANNELINFO> m_channels;
    std::deque<QVMODULEINFO> m_modules;
};

// The remote manager's surroundings: the composition, the plug-ins, the
// file channel of a real file sub-manager, lamps, commands and the
// delayed-message queue; the saves of the file sub-manager are recorded.
class RemoteHost : public IQvRmRemoteHost
{
  public:
    // One entry of the fake command table. GetCommandID hands out the address of id, and the
    // dwCommandID inside it leads back to the same entry, where the enable state and the result of
    // the run are found.
    struct Command {
        QVCOMMANDID id{};
        QVEXTENDCOMMANDSTATE state{};
        int32_t result = 0;
    };
    // The text is copied out of lParam when the message is posted, so a test can read it later
    // without depending on how long the sender keeps its buffer.
    struct Posted {
        UINT message;
        WPARAM wParam;
        std::string text;
    };

    const QVCOMPOSITEINFO *GetCompositionInfo() override { return composition; }
    CQvApAppModuleMng *GetAppModules() override { return modules; }
    HWND GetMainWindow() override { return nullptr; }
    void SetLEDStatus(uint32_t led, int32_t on) override { leds[led] = on; }
    // Asks count first, so that querying a lamp that was never set answers 0 without adding an
    // entry to the map.
    int32_t GetLEDStatus(uint32_t led) override { return leds.count(led) != 0 ? leds[led] : 0; }
    void PostDelayMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // A zero lParam becomes an empty text, since a std::string must not be built from a null
        // pointer.
        posted.push_back({message, wParam, lParam != 0 ? reinterpret_cast<const char *>(lParam) : ""});
    }
    void NotifyPanelLock(BOOL) override {}
    void OperationLog(const std::string &) override {}

    const QVCHANNELINFO *GetChannelInfo(HQVCHANNEL channel) override
    {
        return channels != nullptr ? channels->Channel(channel) : nullptr;
    }
    HQVCOMMAND GetCommandID(uint32_t commandId) override
    {
        auto it = commands.find(commandId);
        // Points into the map node, which stays put while other commands are added but goes away
        // with commands.clear(). A command handle must not be kept from one case to the next.
        return it != commands.end() ? &it->second.id : nullptr;
    }
    QVEXTENDCOMMANDSTATE *GetCommandState(HQVCOMMAND command) override
    {
        return command != nullptr ? &commands.at(command->dwCommandID).state : nullptr;
    }
    int32_t ExecCommand(HQVCOMMAND command) override
    {
        // Recorded before the result is looked up, so a command that fails still appears in calls.
        // Tests use this to tell "ran and failed" from "was not run".
        calls.push_back("exec " + std::to_string(command->dwCommandID));
        return commands.at(command->dwCommandID).result;
    }
    CQvApIfAPIIF *FindDll(HQVCHANNEL channel) override { return modules->GetAppModuleIF(channel); }
    HQVCHANNEL FindChannel(uint32_t unitId, uint32_t slotId, uint32_t channelId) override
    {
        return modules->FindChannel(1, unitId, slotId, channelId);
    }
    void UseFunctionOnAllChannels(uint32_t code, uint32_t value) override
    {
        // Recorded here and then passed on to the real module manager, so one request can be
        // checked twice: as a single call of the host and as one plug-in call for each channel.
        calls.push_back("all " + std::to_string(code));
        modules->UseFunctionOnAllChannels(code, value);
    }
    int32_t BeginOpenFile(const char *path, void **file) override { return files->BeginOpenFile(path, file); }
    int32_t EndFile(void *file) override
    {
        // The handle is part of the record, so that a test can match it with the handle the
        // plug-in was given in ApIfFileOpen.
        calls.push_back("end file " + fakes::Hex(file));
        return files->EndFile(file);
    }
    BOOL SaveModuleSetting(HQVCHANNEL channel, QVFILEDATATYPEINFO *type, const char *path,
                           const char *extension) override
    {
        // Nothing is written to disk. The test sees the arguments in calls and chooses the outcome
        // through saveResult.
        calls.push_back("save setting " + fakes::Hex(channel) + " " + Flags(type) + " " + path + " " +
                        extension);
        return saveResult;
    }
    BOOL SaveResultFile(HQVCHANNEL channel, QVFILEDATATYPEINFO *type, const char *path) override
    {
        calls.push_back("save result " + fakes::Hex(channel) + " " + Flags(type) + " " + path);
        return saveResult;
    }
    int32_t SaveAllFile(const char *path) override
    {
        calls.push_back(std::string("save all ") + path);
        return allResult;
    }
    int32_t OpenAllFile(const char *path) override
    {
        calls.push_back(std::string("open all ") + path);
        return allResult;
    }
    int32_t SetResponseTerminator(int32_t mode) override
    {
        calls.push_back("terminator " + std::to_string(mode));
        return 0;
    }
    // The platform's answer: the Launcher of the program folder.
    BOOL CanStartLauncher() override { return QvAmLauncherStartError() == 0 ? 1 : 0; }

    // Adds the command or, when the identifier is already there, replaces its state and result. A
    // test can thus take one command from disabled to failing to working by calling this again.
    void AddCommand(uint32_t id, int32_t enable = 1, int32_t result = 0)
    {
        Command &c = commands[id];
        c.id.dwCommandID = id;
        c.state.nEnable = enable;
        c.result = result;
    }

    // type id, binary, text, CSV
    static std::string Flags(const QVFILEDATATYPEINFO *t)
    {
        // For example, type 40002 with only the binary switch set gives "40002/100", and type
        // 40003 with only the CSV switch gives "40003/001".
        return std::to_string(t->dwDataTypeID) + "/" + std::to_string(t->bBinaryFileType) +
               std::to_string(t->bTextFileType) + std::to_string(t->bCSVFileType);
    }

    // The host owns none of these four. SetUp points them at fixture members and at the platform's
    // file sub-manager, and a test sets composition to null to act as if there were no units.
    const QVCOMPOSITEINFO *composition = nullptr;
    const Composition *channels = nullptr;
    CQvApAppModuleMng *modules = nullptr;
    CQvFlFileMng *files = nullptr;
    std::map<uint32_t, int32_t> leds;
    std::map<uint32_t, Command> commands;
    std::vector<Posted> posted;
    std::vector<std::string> calls;
    // The two results count in opposite directions, as in the host interface: a save succeeds with
    // a non-zero saveResult, while the all-settings calls succeed with 0 in allResult.
    BOOL saveResult = 1;
    int32_t allResult = 0;
};

struct Reply {
    int32_t code;
    std::string text;
};

// Fixture for the handler tests. It builds a private program folder, drive and home, connects the
// module manager to the fake plug-in and hangs the recording host on the remote manager. Tests
// then call a handler directly through Common or Closed, or the manager through CommonCommand, and
// look at the reply, the host's calls and the plug-in's log. The environment has to be in place
// before the module manager connects, and the log is emptied after it.
class RemoteCommands : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Process number and test name together keep tests that run at the same time out of each
        // other's folders.
        root =
            fs::temp_directory_path() / ("harrowin_remote_commands_" + std::to_string(getpid()) + "_" + name);
        // Clears what an earlier run that broke off may have left under the same name. Without it,
        // creating the symbolic links below would fail.
        fs::remove_all(root);
        fs::create_directories(root / "SysFile");
        fs::create_directories(root / "Drive_C");
        const fs::path tests = ORVELIN_BUILD_TEST_DIR;
        fs::create_directory_symlink(tests / "ModuleAppDll", root / "ModuleAppDll");
        fs::create_symlink(tests / "FakeLauncher", root / "Launcher");
        // The folders are given through the environment, HOME included, so that settings, results
        // and drive files all land below root and the user's own files are not touched.
        setenv("ORVELIN_PROGRAM_DIR", root.c_str(), 1);
        setenv("ORVELIN_DRIVE_ROOT", (root / "Drive_C").c_str(), 1);
        setenv("HOME", (root / "home").c_str(), 1);
        settings = root / "home/Documents/Velmora/Orvelin/UserData/Setting";
        results = root / "home/Documents/Velmora/Orvelin/UserData/Result";
        fs::create_directories(settings);
        fs::create_directories(results);
        setenv(kPluginLog, (root / "calls.txt").c_str(), 1);
        unsetenv(kPluginScript);
        // Loaded ahead of the connect, so that the line naming a plug-in library for FAKEMOD, the
        // module name AddSlot gives, is there when the channels are bound.
        WriteVersions(true);

        appHost.composition = composition.Info();
        modules.SetMainWindow(Handle<HWND>(0x1234));
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, so
        // no test goes on with unbound channels.
        ASSERT_EQ(modules.OnConnect(Handle<HWND>(0x5678)), 0);
        ASSERT_EQ(modules.GetChannels(), (std::vector<HQVCHANNEL>{kCh1, kCh2, kCh3}));
        host.composition = composition.Info();
        host.channels = &composition;
        host.modules = &modules;
        host.files = &QvAmHarrowin().Files;
        remote.SetHost(&host);
        remote.SetTarget(kCh1);
        // Drops what the connect itself logged. From here on PluginCalls returns only calls that
        // the test caused.
        fs::remove(root / "calls.txt");
    }
    void TearDown() override
    {
        // Comes first, while the folder and the environment still exist. The unit-list test has
        // already disconnected by itself, so this call must also work as the second one.
        modules.OnDisconnect();
        unsetenv(kPluginLog);
        unsetenv(kPluginScript);
        unsetenv("ORVELIN_DRIVE_ROOT");
        fs::remove_all(root);
    }

    // Writes and loads the version list. Without the installer line the identification has no
    // version to report and shows dashes in its place.
    void WriteVersions(bool withInstaller)
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before VDbLoadFile reads it. A named stream would still hold the text in its
        // buffer.
        std::ofstream(root / "Ver.txt") << "FAKEMOD,INFO,TestFakeModuleApp.dll,Fake module\n"
                                        << (withInstaller ? "Orvelin,ALLVERSION,Installer,2.10.07\n" : "");
        // ASSERT in a helper returns from the helper only. The calling test records the failure
        // and carries on.
        ASSERT_EQ(VDbLoadFile((root / "Ver.txt").c_str()), 0u);
    }
    // Replaces the whole script, so answers given by an earlier call are gone unless they are
    // repeated. The loops below rely on the plug-in following the new text from one case to the
    // next.
    void Script(const std::string &text)
    {
        std::ofstream(root / "script.ini") << text;
        setenv(kPluginScript, (root / "script.ini").c_str(), 1);
    }
    // Returns the logged lines that begin with the prefix, in log order. A short prefix covers a
    // family: "ApIfFile" also matches ApIfFileOpen.
    std::vector<std::string> PluginCalls(const std::string &prefix)
    {
        std::vector<std::string> kept;
        for (const std::string &line : fakes::ReadCalls((root / "calls.txt").string()))
            if (line.rfind(prefix, 0) == 0)
                kept.push_back(line);
        return kept;
    }

    // Runs one unit in a handler, without the manager's error translation, so the codes are the
    // positive ones. On input length is the capacity, on success the length of the text. After an
    // error the text is left empty, because the buffer content then means nothing.
    Reply Run(CQvRemote &handler, const std::string &unit, DWORD capacity = 512)
    {
        std::vector<char> buffer(capacity + 1, '#');
        DWORD length = capacity;
        // The channel handle passed here is none of the composition's. The tests choose the
        // channel with remote.SetTarget instead.
        const int32_t code = handler.Execute(Handle<HQVCHANNEL>(-1), unit.c_str(), buffer.data(), &length);
        return {code, code == 0 ? std::string(buffer.data(), length) : std::string()};
    }
    Reply Common(const std::string &unit) { return Run(common, unit); }
    Reply Closed(const std::string &unit) { return Run(closed, unit); }
    Reply CommonCommand(DWORD type, DWORD capacity = 256)
    {
        std::vector<char> buffer(capacity + 1, '#');
        DWORD length = capacity;
        const int32_t code = remote.RequestCommonCommand(type, buffer.data(), &length);
        // A refusal for lack of room gives back the needed length, which can exceed the buffer, so
        // the text is cut at the capacity to stay inside it.
        return {code, std::string(buffer.data(), std::min(length, capacity))};
    }
    std::string SettingPath(const std::string &name) const { return (settings / name).string(); }
    std::string ResultPath(const std::string &name) const { return (results / name).string(); }

    fs::path root, settings, results;
    // The order of these members matters. modules keeps the address of appHost and common that of
    // remote, and members are destroyed in reverse, so the handlers go before the manager and the
    // manager before the host and the composition it was pointed at.
    Composition composition;
    fakes::FakeAppModuleHost appHost;
    CQvApAppModuleMng modules{&appHost};
    RemoteHost host;
    CQvRmRemoteMng remote;
    CQvRmCommonRemote common{&remote};
    CQvRmCommonClosedRemote closed;
};

// Failures are reported at the lines in here, not at the caller. Tests that loop over cases add
// SCOPED_TRACE so that the message says which case it was.
void ExpectReply(const Reply &got, int32_t code, const std::string &text)
{
    EXPECT_EQ(got.code, code);
    EXPECT_EQ(got.text, text);
}

// --- common commands --------------------------------------------------------

TEST_F(RemoteCommands, IdentificationTakesTheSerialNumberAndTheInstallerVersion)
{
    struct Case {
        const char *serialFile; // null: no file
        const char *serial;
    };
    // The first case shows the search: the comment line and the blank lines are passed over, the
    // next line is taken with its spaces trimmed, and SECOND is ignored. A file with nothing
    // usable gives the same empty field as no file.
    const Case cases[] = {
        {"; serial number of this tester\n\n   \n  6201234567  \nSECOND\n", "6201234567"},
        {"\n   \n; only comments\n", ""},
        {nullptr, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.serialFile != nullptr ? c.serialFile : "(no file)");
        // Removed for every case, otherwise the last one, which writes no file, would still find
        // the file of the case before it.
        fs::remove(root / "Drive_C/Serial.dat");
        if (c.serialFile != nullptr)
            std::ofstream(root / "Drive_C/Serial.dat") << c.serialFile;
        // The name in the second field comes from the unit's own module record and the version
        // from the installer line that WriteVersions put into Ver.txt.
        ExpectReply(CommonCommand(1), 0, std::string("VELMORA,ORV4000,") + c.serial + ",2.10.07");
    }

    WriteVersions(false);
    // The serial field is empty as well, because the last case of the loop left no Serial.dat. The
    // separators remain, so the reply keeps its four fields.
    ExpectReply(CommonCommand(1), 0, "VELMORA,ORV4000,,--.--.--");

    // Too small a buffer: nothing copied, the needed length given back.
    DWORD length = 10;
    char small[11] = "untouched";
    EXPECT_EQ(remote.RequestCommonCommand(1, small, &length), -310);
    // The whole text is 25 characters, which does not fit into the 10 offered. The caller can use
    // this length to ask again with enough room.
    EXPECT_EQ(length, std::strlen("VELMORA,ORV4000,,--.--.--"));
    EXPECT_STREQ(small, "untouched");

    composition.Unit().lpModuleInfo = nullptr;
    length = 64;
    EXPECT_EQ(remote.RequestCommonCommand(1, small, &length), -310);
    // Tells this failure from the one above, which has the same code: length 0 means there is no
    // identification to give, so a larger buffer would not help.
    EXPECT_EQ(length, 0u);
}

TEST_F(RemoteCommands, OptionsListEachNumberOnceInChannelOrder)
{
    // Channels 1 and 2 share a module with options 3 and 7; channel 3's
    // module has 7, 12 and 3.
    ExpectReply(CommonCommand(14), 0, "OPT003,OPT007,OPT012");

    // Index 1 is the module numbered 4, since the empty slot entry adds no module. Number 0 marks
    // an unused option place, so clearing them all gives a successful, empty list.
    for (int m = 0; m < 2; ++m)
        for (QVOPTIONINFO &option : composition.Module(m).aOptionInfo)
            option.nOptionNumber = 0;
    ExpectReply(CommonCommand(14), 0, "");

    host.composition = nullptr;
    // No composition is an error, unlike a composition whose modules have no options, which
    // answers 0 with an empty text.
    EXPECT_EQ(CommonCommand(14).code, -310);
}

TEST_F(RemoteCommands, ResetStopsTheMeasurementThenInitialises)
{
    struct Case {
        const char *name;
        bool stopExists;
        int32_t stopResult;
        int32_t initializeEnable; // -1: no initialize command
        int32_t result;
        std::vector<std::string> calls;
        HQVCHANNEL target;
    };
    // Only the stop decides the result. Once it has succeeded the answer is -500 and the target
    // returns to the first channel, whether or not the initialise command can run. If the stop
    // fails or does not exist, the answer is 310, initialise is not tried and the target stays
    // where it was.
    const Case cases[] = {
        {"both run", true, 0, 1, -500, {"exec 20011", "exec 20005"}, kCh1},
        {"initialize disabled", true, 0, 0, -500, {"exec 20011"}, kCh1},
        {"no initialize", true, 0, -1, -500, {"exec 20011"}, kCh1},
        {"stop fails", true, 4, 1, 310, {"exec 20011"}, kCh3},
        {"no stop", false, 0, 1, 310, {}, kCh3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.commands.clear();
        host.calls.clear();
        if (c.stopExists)
            host.AddCommand(20011, 1, c.stopResult);
        if (c.initializeEnable >= 0)
            host.AddCommand(20005, c.initializeEnable);
        // Starts from a channel other than the first. With kCh1 here, a reset that left the target
        // alone would look the same as one that moved it.
        remote.SetTarget(kCh3);
        DWORD length = 77;
        EXPECT_EQ(remote.RequestCommonCommand(2, nullptr, &length), c.result);
        // The reset writes no reply and leaves the caller's length as it was; 77 is just a value
        // that would not come about by chance.
        EXPECT_EQ(length, 77u);
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(remote.GetTarget(), c.target);
    }
}

TEST_F(RemoteCommands, ClearTriggerAndTheDriversOwnCommands)
{
    // Set directly rather than through condition changes, to have bits in the event register that
    // the clear must remove.
    remote.OperationStatus().m_event = 0x0210;
    DWORD length = 5;
    EXPECT_EQ(remote.RequestCommonCommand(6, nullptr, &length), -500);
    EXPECT_EQ(remote.OperationStatus().m_event, 0);
    EXPECT_EQ(length, 5u);

    // *TRG starts the counters.
    EXPECT_EQ(remote.RequestCommonCommand(13, nullptr, &length), 310);
    // The trigger does set the length, here from 5 to 0, while the clear above left it alone. A
    // caller may read the length after 310 but not take it as an answer after -500.
    EXPECT_EQ(length, 0u);
    host.AddCommand(20016, 1, 0);
    EXPECT_EQ(remote.RequestCommonCommand(13, nullptr, &length), 0);
    host.AddCommand(20016, 1, 2);
    EXPECT_EQ(remote.RequestCommonCommand(13, nullptr, &length), 310);
    // Two runs for three triggers: the first one found no command in the table and executed
    // nothing.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"exec 20016", "exec 20016"}));

    // These types are not carried out by the manager. It returns -500 and touches neither reply
    // nor length. Types 1, 2, 6, 13 and 14 are left out because they have work of their own.
    for (DWORD type : {0u, 3u, 4u, 5u, 7u, 8u, 9u, 10u, 11u, 12u, 15u}) {
        length = 9;
        EXPECT_EQ(remote.RequestCommonCommand(type, nullptr, &length), -500) << type;
        EXPECT_EQ(length, 9u);
    }
}

// --- the common handler -----------------------------------------------------

TEST_F(RemoteCommands, DateAndTimeInTheirThreeForms)
{
    // The format members are plain function pointers, which the lambdas below can fill because
    // they capture nothing.
    struct Case {
        const char *unit;
        std::string (*format)(const std::tm &);
    };
    const Case cases[] = {
        {":SYST:DATE?",
         [](const std::tm &t) {
             // tm_year counts from 1900 and tm_mon from 0, so 5 March 2024 is stored as 124, 2, 5
             // and reads "2024,3,5". The long forms have no leading zeros; RTM uses two digits
             // throughout and gives "RTM 24,03,05" before the time.
             return std::to_string(t.tm_year + 1900) + "," + std::to_string(t.tm_mon + 1) + "," +
                    std::to_string(t.tm_mday);
         }},
        {":system:time?",
         [](const std::tm &t) {
             return std::to_string(t.tm_hour) + "," + std::to_string(t.tm_min) + "," +
                    std::to_string(t.tm_sec);
         }},
        {"RTM?", [](const std::tm &t) { return "RTM " + port::crt_strftime("%y,%m,%d,%H,%M,%S", t); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        // The clock may move on between the handler's reading and the test's. Formatting the time
        // before and after the call and accepting either one keeps the test steady over a change
        // of second or day.
        const std::string before = c.format(port::local_time_now());
        const Reply got = Common(c.unit);
        const std::string after = c.format(port::local_time_now());
        EXPECT_EQ(got.code, 0);
        EXPECT_TRUE(got.text == before || got.text == after) << got.text;
    }
    // The two codes differ in kind: 108 is a known header with the wrong number of parameters, 113
    // a header or form that this handler does not have.
    EXPECT_EQ(Common(":SYST:DATE? 1").code, 108);
    EXPECT_EQ(Common(":SYST:DATE").code, 113); // no setting form
}

TEST_F(RemoteCommands, TerminatorIsKeptAndGivenToTheDriver)
{
    ExpectReply(Common(":SYST:TERM?"), 0, "0");
    ExpectReply(Common(":SYST:TERM 1"), 0, "");
    // The short and the long header share one stored value. The short query repeats its header in
    // front of the value, the long one answers with the value alone.
    ExpectReply(Common("TRM?"), 0, "TRM 1");
    // The value is checked in steps: a number other than 0 or 1, or one that does not read
    // properly such as 1.5.2, gives 220, no parameter gives 108 and a word gives 104.
    EXPECT_EQ(Common(":SYST:TERM 2").code, 220);
    EXPECT_EQ(Common("TRM").code, 108);
    EXPECT_EQ(Common("TRM 1.5.2").code, 220);
    EXPECT_EQ(Common("TRM x").code, 104);
    ExpectReply(Common("TRM 0"), 0, "");
    ExpectReply(Common(":SYST:TERM?"), 0, "0");
    // Only the two accepted settings reach the driver. The refused ones and the queries leave no
    // trace here, so a bad value cannot change the terminator.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"terminator 1", "terminator 0"}));
}

TEST_F(RemoteCommands, ModuleAndPortIdentifiersNeedATarget)
{
    for (const char *header : {":MOD:ID", ":PORT:ID"}) {
        SCOPED_TRACE(header);
        const std::string h = header;
        // Set again for each header, because the round before ended with no target.
        remote.SetTarget(kCh1);
        // 1 is the only value these identifiers know: the query answers it and setting it succeeds
        // without effect on the reply. Even so, both need a target and give 310 without one.
        ExpectReply(Common(h + "?"), 0, "1");
        ExpectReply(Common(h + " 1"), 0, "");
        EXPECT_EQ(Common(h + " 2").code, 220);
        EXPECT_EQ(Common(h + " 1,1").code, 108);
        remote.SetTarget(nullptr);
        EXPECT_EQ(Common(h + "?").code, 310);
        EXPECT_EQ(Common(h + " 1").code, 310);
    }
}

TEST_F(RemoteCommands, UnitIdChoosesTheTargetBySlotNumber)
{
    ExpectReply(Common(":UENT:ID?"), 0, "1");
    // 4 is the slot number stored in the module record, not a position: the module sits in the
    // third entry. Asking for 3 is therefore refused further down, although a third entry exists.
    ExpectReply(Common(":UENT:ID 4"), 0, "");
    EXPECT_EQ(remote.GetTarget(), kCh3);
    ExpectReply(Common(":UENTRY:ID?"), 0, "4");
    ExpectReply(Common(":UENT:ID 1"), 0, "");
    EXPECT_EQ(remote.GetTarget(), kCh1);

    // Out of range, a slot without a module, or a number no module has.
    for (const char *unit : {":UENT:ID 17", ":UENT:ID 0", ":UENT:ID 2", ":UENT:ID 3"}) {
        EXPECT_EQ(Common(unit).code, 220) << unit;
        // A refused number must leave the target as it was, so that later units of the controller
        // do not go to another module.
        EXPECT_EQ(remote.GetTarget(), kCh1);
    }
    EXPECT_EQ(Common(":UENT:ID").code, 108);

    // The query needs a target to name its slot, the setting needs the composition to search. Each
    // gives 310 when its source is absent.
    remote.SetTarget(nullptr);
    EXPECT_EQ(Common(":UENT:ID?").code, 310);
    host.composition = nullptr;
    EXPECT_EQ(Common(":UENT:ID 1").code, 310);
}

TEST_F(RemoteCommands, UnitListCountsTheEntriesThenNamesTheModules)
{
    // The first number counts slot entries, the empty one included, and the others are module slot
    // numbers. That is why 3 is followed by only two names.
    ExpectReply(Common(":UENT:LIST?"), 0, "3,1,4");
    // Modules no plug-in serves are not named: :UENT:ID could not choose them.
    modules.OnDisconnect();
    // The count comes from the composition, which the disconnect does not change, so it stays 3
    // while both module numbers drop out.
    ExpectReply(Common(":UENT:LIST?"), 0, "3");
    host.composition = nullptr;
    EXPECT_EQ(Common(":UENT:LIST?").code, 310);
}

TEST_F(RemoteCommands, ManagerCommandsRunByIdentifier)
{
    struct Case {
        const char *unit;
        uint32_t command;
    };
    const Case cases[] = {
        {":SYST:PRIN:COPY", 20004},     {"HCP", 20004},
        {":MMEM:LOG:STAR", 20018},      {":MMEM:LOG:STOP", 20019},
        {":CALC:COUN:STAR:AUN", 20016}, {":CALC:COUN:STOP:AUN", 20017},
        {":SOUR:EAL:STAR:AUN", 20014},  {":SOUR:EAL:STOP:AUN", 20015},
        {":SOUR:STR:STAR:AUN", 20012},  {":SOUR:STR:STOP:AUN", 20013},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        host.commands.clear();
        host.calls.clear();
        // Each step changes one thing about the same command, so the codes can be told apart:
        // absent and failing both give 310, present but disabled gives -221.
        EXPECT_EQ(Common(c.unit).code, 310); // missing
        host.AddCommand(c.command, 0);
        EXPECT_EQ(Common(c.unit).code, -221); // disabled
        host.AddCommand(c.command, 1, 3);
        EXPECT_EQ(Common(c.unit).code, 310); // fails
        host.AddCommand(c.command, 1, 0);
        ExpectReply(Common(c.unit), 0, "");
        EXPECT_EQ(Common(std::string(c.unit) + " 1").code, 108);
        const std::string exec = "exec " + std::to_string(c.command);
        // Five calls of the unit, two runs: the failing one and the good one. A missing or
        // disabled command and an extra parameter are all turned down before anything is executed.
        EXPECT_EQ(host.calls, (std::vector<std::string>{exec, exec}));
    }
}

TEST_F(RemoteCommands, LampQueries)
{
    struct Case {
        std::map<uint32_t, int32_t> leds;
        const char *eal, *lin, *log;
    };
    // Lamp 7 goes before lamp 8: with both lit the EAL state is 1, with lamp 8 alone it is 2, with
    // neither it is 0. The other two queries each follow a single lamp, 5 and 13.
    const Case cases[] = {
        {{}, "0", "0", "0"},
        {{{7, 1}, {8, 1}}, "1", "0", "0"},
        {{{8, 1}, {5, 1}}, "2", "1", "0"},
        {{{13, 1}}, "0", "0", "1"},
    };
    for (const Case &c : cases) {
        host.leds = c.leds;
        ExpectReply(Common(":CALC:EAL:AUN?"), 0, c.eal);
        ExpectReply(Common(":CALC:LIN:AUN?"), 0, c.lin);
        ExpectReply(Common(":MMEM:LOG:STAT?"), 0, c.log);
    }
}

TEST_F(RemoteCommands, StartForAllUnitsOnlyWhenEveryUsableChannelIsReady)
{
    // Each query asks its own function code, tests its own bit of the channel state and starts its
    // own manager command.
    struct Query {
        const char *unit;
        uint32_t function;
        int bit;
        uint32_t command;
    };
    const Query queries[] = {
        {":CALC:COUN:STAR:EVEN:AUN?", 30050, 0x40, 20035},
        {":SOUR:EAL:STAR:EVEN:AUN?", 30049, 0x20, 20034},
        {":SOUR:STR:STAR:EVEN:AUN?", 30048, 0x10, 20033},
    };
    struct Case {
        const char *name;
        int usable1, usable3; // ApIfIsUsableFunction of channels 1 and 3 (channel 2: never)
        int ready1, ready3;   // the state bit set
        const char *reply;
    };
    // Channels that cannot use the function are left out of the decision, so an unready one among
    // them does no harm. With none usable the answer is 0 although both state bits are set: an
    // empty group does not count as ready.
    const Case cases[] = {
        {"all usable ready", 1, 1, 1, 1, "1"},
        {"one usable not ready", 1, 1, 0, 1, "0"},
        {"the unready one not usable", 0, 1, 0, 1, "1"},
        {"none usable", 0, 0, 1, 1, "0"},
    };
    for (const Query &q : queries) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(q.unit) + " " + c.name);
            const std::string f = std::to_string(q.function);
            // The plain keys are the default for channels without a key of their own, which makes
            // channel 2 unusable. A ready channel 1 has just the queried bit and a ready channel 3
            // has 0xFF, so the handler must test the bit and not compare the whole state.
            Script("[Answers]\nApIfIsUsableFunction=0\n"
                   "ApIfIsUsableFunction.0x101." +
                   f + "=" + std::to_string(c.usable1) + "\n" + "ApIfIsUsableFunction.0x201." + f + "=" +
                   std::to_string(c.usable3) + "\n" + "ChannelState=" + std::to_string(q.bit) + "\n" +
                   "ChannelState.0x101=" + std::to_string(c.ready1 ? q.bit : 0) + "\n" +
                   "ChannelState.0x201=" + std::to_string(c.ready3 ? 0xFF : 0xFF & ~q.bit) + "\n");
            host.calls.clear();
            host.AddCommand(q.command);
            ExpectReply(Common(q.unit), 0, c.reply);
            // The query has an effect: with the answer 1 it also runs the start command, with 0 it
            // runs nothing.
            EXPECT_EQ(host.calls, std::string(c.reply) == "1"
                                      ? std::vector<std::string>{"exec " + std::to_string(q.command)}
                                      : std::vector<std::string>{});
        }
    }
    // Without the command the answer stands; nothing runs.
    host.commands.clear();
    host.calls.clear();
    Script("[Answers]\nApIfIsUsableFunction=1\nChannelState=255\n");
    // All channels are usable and have every state bit from 255, so the reply is 1 even though the
    // cleared table holds no command to start.
    ExpectReply(Common(":SOUR:STR:STAR:EVEN:AUN?"), 0, "1");
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(RemoteCommands, StateForAllUnitsFromAnyChannelsCondition)
{
    struct Case {
        int condition;
        const char *counter, *insertion, *stream;
    };
    // Bit 0x4000 alone decides the counter state. 0x2000 and 0x1000 are set together and raise the
    // other two states, and 0x0FFF shows that the lower twelve bits have no part in any of them.
    const Case cases[] = {
        {0, "0", "0", "0"},
        {0x4000, "1", "0", "0"},
        {0x2000 | 0x1000, "0", "1", "1"},
        {0x0FFF, "0", "0", "0"},
    };
    for (const Case &c : cases) {
        Script("[Answers]\nChannelCond=" + std::to_string(c.condition) + "\n");
        ExpectReply(Common(":CALC:COUN:STAT:AUN?"), 0, c.counter);
        ExpectReply(Common(":SOUR:EAL:STAT:AUN?"), 0, c.insertion);
        ExpectReply(Common(":SOUR:STR:STAT:AUN?"), 0, c.stream);
    }
}

TEST_F(RemoteCommands, CatalogListsTheSettingFilesOfKnownApplications)
{
    // Nine files, of which six are listed. The extension is what follows the last dot, in either
    // case, so c.d.OT4_2E_E has the title c.d and x.e10 is recognised. An unknown extension, no
    // extension and a name that begins with a dot are passed over.
    for (const char *name :
         {"a.E4", "b.cnd", "notes.txt", ".hidden.E4", "noext", "c.d.OT4_2E_E", "x.e10", "q\"t.N4", "\".E4"})
        std::ofstream(settings / name) << "x";
    // A folder whose name would match as a file; the count of 6 shows that it is skipped.
    fs::create_directory(settings / "folder.E4");

    const Reply got = Common(":MMEM:CAT?");
    ASSERT_EQ(got.code, 0);
    // The count, then one quoted title and remote name per file, in the
    // folder's order.
    ASSERT_EQ(got.text.substr(0, 2), "6,");
    std::vector<std::string> entries;
    std::string rest = got.text.substr(2);
    for (std::size_t at = 0; at < rest.size();) {
        // An entry is a title and a name, so it ends at the second comma from its start. This
        // works as long as no title in the list above contains a comma. For the last entry find
        // gives npos and substr takes the rest.
        const std::size_t comma = rest.find(',', rest.find(',', at) + 1);
        entries.push_back(rest.substr(at, comma - at));
        at = comma == std::string::npos ? rest.size() : comma + 1;
    }
    // The order in which a folder is read is not fixed, so the entries are sorted before they are
    // compared.
    std::sort(entries.begin(), entries.end());
    // A quote in a title is doubled: the title reads back as a string.
    EXPECT_EQ(entries,
              (std::vector<std::string>{"\"\"\"\",E40G", "\"a\",E40G", "\"b\",ALL", "\"c.d\",OTU4_ODU2E_E",
                                        "\"q\"\"t\",E40G_N", "\"x\",E100G"}));

    fs::remove_all(settings);
    // A missing folder is not an error: the reply is empty, without even a count.
    ExpectReply(Common(":MMEM:CAT?"), 0, "");
}

// --- files ------------------------------------------------------------------

TEST_F(RemoteCommands, RecallOpensTheSettingThroughTheFileChannel)
{
    std::ofstream(settings / "bench.dat") << "settings";
    ExpectReply(Common(":MMEM:REC \"bench\""), 0, "");
    const std::vector<std::string> opened = PluginCalls("ApIfFileOpen");
    ASSERT_EQ(opened.size(), 1u);
    // The channel, a handle of the file channel, the path with the binary
    // extension, and a type record with only the open switch set.
    const std::string prefix = "ApIfFileOpen 0x101 ";
    ASSERT_EQ(opened[0].rfind(prefix, 0), 0u) << opened[0];
    // The handle differs from run to run, so it is cut out of the logged line, between the prefix
    // and the next space, and then used to build the expected texts.
    const std::string handle =
        opened[0].substr(prefix.size(), opened[0].find(' ', prefix.size()) - prefix.size());
    EXPECT_NE(handle, "0");
    EXPECT_EQ(opened[0], prefix + handle + " " + SettingPath("bench.dat") + " 0");
    // The plug-in read the file through the channel; the handle is closed again.
    EXPECT_EQ(PluginCalls("FileOpenRead"), (std::vector<std::string>{"FileOpenRead 0x101 settings"}));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"end file " + handle}));
    // Turns the logged hexadecimal text back into the pointer and asks the file sub-manager for
    // it. Null shows that the file was really closed there and not just reported as closed.
    EXPECT_EQ(host.files->FindFile(reinterpret_cast<void *>(std::stoull(handle, nullptr, 16))), nullptr);

    // A plug-in that fails the open, a missing file, no target.
    Script("[Answers]\nApIfFileOpen=202\n");
    EXPECT_EQ(Common(":MMEM:REC \"bench\"").code, 310);
    EXPECT_EQ(Common(":MMEM:REC \"absent\"").code, 310);
    remote.SetTarget(nullptr);
    EXPECT_EQ(Common(":MMEM:REC \"bench\"").code, 310);
    // The good recall and the one scripted to fail with 202 reached the plug-in. The absent file
    // and the missing target gave the same 310 but ended earlier.
    EXPECT_EQ(PluginCalls("ApIfFileOpen").size(), 2u);

    EXPECT_EQ(Common(":MMEM:REC bench").code, 104); // not a string
    EXPECT_EQ(Common(":MMEM:REC \"a\",\"b\"").code, 108);
}

TEST_F(RemoteCommands, StoreSavesTheTargetsSettingOrResult)
{
    ExpectReply(Common(":MMEM:STOR \"run1\",SETUP"), 0, "");
    // Long header, single quotes and a lower-case keyword are all accepted. The result goes to the
    // other folder and is passed on without an extension, while the setting above is given as a
    // .dat path.
    ExpectReply(Common(":MMEMORY:STORE 'run2',result"), 0, "");
    EXPECT_EQ(host.calls, (std::vector<std::string>{
                              "save setting 0x101 40002/100 " + SettingPath("run1.dat") + " dat",
                              // The fake's report type has a CSV extension.
                              "save result 0x101 40003/001 " + ResultPath("run2"),
                          }));

    host.calls.clear();
    host.saveResult = 0;
    EXPECT_EQ(Common(":MMEM:STOR \"run1\",SETUP").code, 310);
    EXPECT_EQ(Common(":MMEM:STOR \"run1\",OTHER").code, 220);
    EXPECT_EQ(Common(":MMEM:STOR \"run1\"").code, 108);
    EXPECT_EQ(Common(":MMEM:STOR \"run1\",1X").code, 101);
    // With one data type left the channel offers settings only, so there is no type record to save
    // a result with and the host is not asked.
    Script("[Answers]\nApIfGetFileDataTypeCount=1\n"); // settings only
    EXPECT_EQ(Common(":MMEM:STOR \"run1\",RESULT").code, 310);
    remote.SetTarget(nullptr);
    EXPECT_EQ(Common(":MMEM:STOR \"run1\",SETUP").code, 310);
    // Only the first refused command got as far as the host, where saveResult made it fail. The
    // others ended on their parameters, the data type or the target.
    EXPECT_EQ(host.calls.size(), 1u);
}

TEST_F(RemoteCommands, AllUnitFilesGoToTheFileSubManager)
{
    ExpectReply(Common(":MMEM:STOR:AUN \"all\",SETUP"), 0, "");
    ExpectReply(Common(":MMEM:STOR:AUN \"all\",RESULT"), 0, "");
    ExpectReply(Common(":MMEM:REC:AUN \"all\""), 0, "");
    const std::string result = " 40003/010 " + ResultPath("all");
    // A setup for all units is a single call for one file, while results are saved channel by
    // channel, in channel order and under one path. Function 30032 follows the last save and 30033
    // the opening. The type has the text switch here, where the single store above used CSV.
    EXPECT_EQ(host.calls, (std::vector<std::string>{
                              "save all " + SettingPath("all"),
                              "save result 0x101" + result,
                              "save result 0x102" + result,
                              "save result 0x201" + result,
                              "all 30032",
                              "open all " + SettingPath("all"),
                              "all 30033",
                          }));
    EXPECT_EQ(
        PluginCalls("ApIfUseFunction"),
        (std::vector<std::string>{"ApIfUseFunction 0x101 30032 0 1", "ApIfUseFunction 0x102 30032 0 1",
                                  "ApIfUseFunction 0x201 30032 0 1", "ApIfUseFunction 0x101 30033 0 1",
                                  "ApIfUseFunction 0x102 30033 0 1", "ApIfUseFunction 0x201 30033 0 1"}));

    host.calls.clear();
    // Any non-zero value would do as the failure; the controller sees the same 310 for all three
    // commands.
    host.allResult = 216;
    host.saveResult = 0;
    EXPECT_EQ(Common(":MMEM:STOR:AUN \"all\",SETUP").code, 310);
    EXPECT_EQ(Common(":MMEM:STOR:AUN \"all\",RESULT").code, 310); // stops at the first failure
    EXPECT_EQ(Common(":MMEM:REC:AUN \"all\"").code, 310);
    EXPECT_EQ(host.calls.size(), 5u);

    // A path beyond 255 characters is refused before anything runs.
    host.calls.clear();
    // SettingPath("") ends with the separator, so folder and name together make exactly 256
    // characters, one more than allowed. The test folder itself has to stay shorter than that for
    // the subtraction to work.
    const std::string longName(256 - SettingPath("").size(), 'n');
    EXPECT_EQ(Common(":MMEM:REC:AUN \"" + longName + "\"").code, 220);
    EXPECT_EQ(Common(":MMEM:STOR:AUN \"" + longName + "\",SETUP").code, 220);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(RemoteCommands, FileNamesThatLeaveTheFolderOrCarryAnExtensionAreRefused)
{
    // This file exists so that the refusal of "ok.dat" below can only come from the rule against
    // extensions and not from a missing file.
    std::ofstream(settings / "ok.dat") << "x";
    // Out of the folder, then names that would carry a second extension,
    // then a double quote (written doubled) and control characters.
    const char *names[] = {"..",     ".",     "",       "../x",  "..\\x",    "sub/x", "sub\\x", "/etc/x",
                           "C:x",    "C:\\x", "a.b",    "a..b",  "a.",       ".a",    "ok.dat", "a.E10",
                           "a\"\"b", "\"\"",  "a\001b", "a\x1F", "\tindent", "a\x7F", "\x7F"};
    const char *commands[] = {
        ":MMEM:REC \"%s\"",     ":MMEM:STOR \"%s\",SETUP",     ":MMEM:STOR \"%s\",RESULT",
        ":MMEM:REC:AUN \"%s\"", ":MMEM:STOR:AUN \"%s\",SETUP", ":MMEM:STOR:AUN \"%s\",RESULT"};
    for (const char *command : commands) {
        for (const char *name : names) {
            char unit[128];
            // The command text is the format string and holds exactly one %s. The buffer has ample
            // room for the longest command with the longest name; a cut unit would fail for the
            // wrong reason.
            std::snprintf(unit, sizeof unit, command, name);
            EXPECT_EQ(Common(unit).code, 220) << unit;
        }
    }
    // The names are turned down before any file is looked for, so neither the host nor a plug-in
    // has heard of them after all the combinations.
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(PluginCalls("ApIfFile").empty());
    EXPECT_TRUE(PluginCalls("ApIfUseFunction").empty());
    // The bare name is stored with the program's extension.
    EXPECT_EQ(Common(":MMEM:STOR \"a_b-c d\",SETUP").code, 0);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"save setting 0x101 40002/100 " +
                                                    SettingPath("a_b-c d.dat") + " dat"}));
}

// --- system configuration ----------------------------------------------------

TEST_F(RemoteCommands, SystemConfigurationQueuesTheLauncherText)
{
    // The text is the slot number of the first module followed by sixteen positions. One parameter
    // fills the first position and the other fifteen read NONE.
    const std::string expected = "1 40GbE_Fr" + [] {
        std::string rest;
        for (int i = 0; i < 15; ++i)
            rest += " NONE";
        return rest;
    }();
    ExpectReply(Common(":SYST:STAT?"), 0, "1");
    ExpectReply(Common(":SYST:CONF E40G"), 0, "");
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0].message, 33074u);
    EXPECT_EQ(host.posted[0].wParam, 0u);
    EXPECT_EQ(host.posted[0].text, expected);
    EXPECT_EQ(remote.IsSystemConfigBusy(), 1);

    // While it runs: refused, and the state says busy.
    EXPECT_EQ(Common(":SYST:CONF E100G").code, 221);
    ExpectReply(Common(":SYST:STAT?"), 0, "0");
    EXPECT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(QvRmSystemConfigText(), expected);

    // The Launcher gets the text and the switch.
    const fs::path launcherLog = root / "launcher.log";
    // Makes the fake Launcher write down the arguments it is started with, so the queued text can
    // be followed all the way into the new process.
    setenv("ORVELIN_FAKE_LAUNCHER_LOG", launcherLog.c_str(), 1);
    unsetenv("ORVELIN_FAKE_LAUNCHER_EXIT");
    std::string arguments;
    ASSERT_TRUE(QvAmBuildLauncherArguments(host.posted[0].text, &arguments));
    EXPECT_TRUE(QvAmRunLauncher(arguments, 20000).success);
    EXPECT_EQ(fakes::ReadCalls(launcherLog.string()), (std::vector<std::string>{expected + " /N"}));
    unsetenv("ORVELIN_FAKE_LAUNCHER_LOG");

    // Queuing set the busy state and nothing in this test ends the restart, so it is cleared by
    // hand before the next configuration can be accepted.
    remote.SetSystemConfigBusy(0);
    ExpectReply(Common(":SYST:STAT?"), 0, "1");
    ExpectReply(Common(":SYSTEM:CONFIG e100g,otu4_odu0_e,NONE,e40g_n"), 0, "");
    // The first 10 characters of expected are "1 40GbE_Fr" and each " NONE" takes 5 more. Cutting
    // 10 + 5 * 3 leaves twelve of them, which with the four positions given here makes sixteen
    // again.
    EXPECT_EQ(host.posted.back().text, "1 100GbE_Fr OTU41_GBE NONE 40GbE_No" + expected.substr(10 + 5 * 3));
}

// Without a Launcher that can be started the restart would let the units go
// for nothing: it is refused, nothing is queued and the manager stays ready.
TEST_F(RemoteCommands, SystemConfigurationNeedsALauncherThatCanBeStarted)
{
    struct Case {
        const char *what;
        void (*place)(const fs::path &launcher);
    };
    const Case cases[] = {
        {"missing", [](const fs::path &) {}},
        {"a folder", [](const fs::path &launcher) { fs::create_directory(launcher); }},
        {"not executable", [](const fs::path &launcher) { std::ofstream(launcher) << "#!/bin/sh\n"; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all deletes the symbolic link itself and does not follow it, so the built
        // FakeLauncher stays intact for the other tests.
        fs::remove_all(root / "Launcher");
        c.place(root / "Launcher");
        EXPECT_EQ(Common(":SYST:CONF E40G").code, 221);
        EXPECT_TRUE(host.posted.empty());
        // The state must not be left at busy after a refusal, or every later configuration would
        // be turned down although no restart is under way.
        EXPECT_EQ(remote.IsSystemConfigBusy(), 0);
        ExpectReply(Common(":SYST:STAT?"), 0, "1");
        // Parameter errors still come first.
        EXPECT_EQ(Common(":SYST:CONF XYZ").code, 220);
    }

    // With the Launcher back the restart is queued as before.
    fs::remove_all(root / "Launcher");
    fs::create_symlink(fs::path(ORVELIN_BUILD_TEST_DIR) / "FakeLauncher", root / "Launcher");
    ExpectReply(Common(":SYST:CONF E40G"), 0, "");
    EXPECT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(remote.IsSystemConfigBusy(), 1);
}

TEST_F(RemoteCommands, SystemConfigurationRefusals)
{
    // One application and sixteen NONE make seventeen parameters, one more than there are
    // positions.
    std::string seventeen = "E40G";
    for (int i = 0; i < 16; ++i)
        seventeen += ",NONE";
    struct Case {
        std::string unit;
        int32_t code;
    };
    // The codes separate the stages: 101 for a word that begins with a digit, 112 for one of
    // thirteen characters, 108 for the number of parameters, and 220 for a well-formed word that
    // is not accepted in that place.
    const Case cases[] = {
        {":SYST:CONF NONE", 220}, // the reference slot may not stay empty
        {":SYST:CONF ALL", 220},  {":SYST:CONF E40G,XYZ", 220},
        {":SYST:CONF 1AB", 101},  {":SYST:CONF ABCDEFGHIJKLM", 112},
        {":SYST:CONF", 108},      {":SYST:CONF " + seventeen, 108},
        {":SYST:CONF?", 113}, // no query form: not this handler's
    };
    for (const Case &c : cases)
        EXPECT_EQ(Common(c.unit).code, c.code) << c.unit;

    // First module in slot 3: position 3 would be "NONE".
    composition.Module(0).lSlotNumber = 3;
    // The reference is now position 3, which a single parameter leaves at NONE. Three parameters,
    // as in the next line, fill it and are accepted.
    EXPECT_EQ(Common(":SYST:CONF E40G").code, 220);
    ExpectReply(Common(":SYST:CONF E40G,E40G,OTU3"), 0, "");
    // A reference slot beyond 16.
    composition.Module(0).lSlotNumber = 17;
    // The accepted configuration just before set the busy state. Without clearing it, the next
    // unit could be refused with 221 and the slot number would not be put to the test.
    remote.SetSystemConfigBusy(0);
    EXPECT_EQ(Common(":SYST:CONF E40G").code, 310);
    ASSERT_EQ(host.posted.size(), 1u);
    // The text begins with the new slot number 3, and the modules still start at position 1.
    // Twenty-two characters reach just into the third name.
    EXPECT_EQ(host.posted[0].text.substr(0, 22), "3 40GbE_Fr 40GbE_Fr OT");
}

// --- the closed handler --------------------------------------------------------

std::string Record(uint32_t count, int checkDelta = 0)
{
    // Builds a five-byte record: the count, lowest byte first, then the low byte of the sum of
    // those four. 123 gives 7B 00 00 00 7B; 70000 is 0x11170 and gives 70 11 01 00 with the check
    // byte 82. A checkDelta other than 0 spoils the check byte.
    std::string bytes(5, '\0');
    unsigned sum = 0;
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((count >> (8 * i)) & 0xFF);
        sum += (count >> (8 * i)) & 0xFF;
    }
    bytes[4] = static_cast<char>((sum + checkDelta) & 0xFF);
    return bytes;
}

TEST_F(RemoteCommands, RunningTimeCountIsTheLargerValidRecord)
{
    struct Case {
        const char *name;
        std::string first, second; // empty: no file
        const char *reply;
    };
    // A record counts only if it is complete and its check byte fits, so 123 wins over the spoiled
    // 999 and 42 over the shortened 500. Between two good ones the larger is taken. Six digits are
    // the least width, not a limit: 0x01020304 shows as 16909060.
    const Case cases[] = {
        {"no files", "", "", "TMCNT 000000"},
        {"bad check byte, then 123", Record(999, 1), Record(123), "TMCNT 000123"},
        {"larger first", Record(70000), Record(69999), "TMCNT 070000"},
        {"short first", Record(500).substr(0, 4), Record(42), "TMCNT 000042"},
        {"wide count", Record(0x01020304), "", "TMCNT 16909060"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed for each case, so that an empty string in the table really means
        // no file.
        fs::remove(root / "Drive_C/Plimsk1.dat");
        fs::remove(root / "Drive_C/Plimsk2.dat");
        if (!c.first.empty())
            std::ofstream(root / "Drive_C/Plimsk1.dat", std::ios::binary) << c.first;
        if (!c.second.empty())
            std::ofstream(root / "Drive_C/Plimsk2.dat", std::ios::binary) << c.second;
        ExpectReply(Closed("TMCNT?"), 0, c.reply);
    }
    // Reads the record that the last case left behind.
    ExpectReply(Closed("tmcnt?"), 0, "tmcnt 16909060"); // the header as received
    EXPECT_EQ(Closed("TMCNT? 1").code, 108);
    EXPECT_EQ(Closed("TMCNT").code, 113);
    EXPECT_EQ(Closed(":TMCNT?").code, 113);
}

TEST_F(RemoteCommands, RunningTimeResetNeedsTheKeywordOfTheSettings)
{
    const fs::path first = root / "Drive_C/Plimsk1.dat", second = root / "Drive_C/Plimsk2.dat";
    // Call this only when both files are gone: the second one loses its owner's write permission,
    // and an ordinary user could not open it for writing again.
    auto make = [&] {
        std::ofstream(first, std::ios::binary) << Record(5);
        std::ofstream(second, std::ios::binary) << Record(6);
        fs::permissions(second, fs::perms::owner_write, fs::perm_options::remove);
    };
    make();
    // A wrong word, the right one in lower case and the right one with its last letter missing:
    // the comparison covers the full keyword and its case.
    for (const char *unit : {"TMRST WRONGKEY", "TMRST runreset", "TMRST \"RUNRESE\""}) {
        EXPECT_EQ(Closed(unit).code, 220) << unit;
    }
    EXPECT_EQ(Closed("TMRST").code, 108);
    EXPECT_EQ(Closed("TMRST RUNRESET,RUNRESET").code, 108);
    // After every refusal so far both files must still be there; a reset that deleted first and
    // checked later would be caught here.
    EXPECT_TRUE(fs::exists(first) && fs::exists(second));

    // The default keyword, quoted or not; a read-only file goes too.
    ExpectReply(Closed("TMRST \"RUNRESET\""), 0, "");
    EXPECT_FALSE(fs::exists(first) || fs::exists(second));
    // Repeating the command is harmless: with no files to delete it still reports success.
    ExpectReply(Closed("TMRST RUNRESET"), 0, ""); // nothing left to delete

    // A keyword of the settings file replaces the default.
    std::ofstream(root / "SysFile/Orvelin.ini") << "[Remote]\nResetKeyword=MAINTAIN\n";
    make();
    // The handler object is the same as before the settings file was written, so the keyword has
    // to be read when the command runs. From then on the default is refused.
    EXPECT_EQ(Closed("TMRST RUNRESET").code, 220);
    EXPECT_TRUE(fs::exists(first));
    ExpectReply(Closed("TMRST MAINTAIN"), 0, "");
    EXPECT_FALSE(fs::exists(first) || fs::exists(second));

    // An empty keyword opens nothing.
    std::ofstream(root / "SysFile/Orvelin.ini") << "[Remote]\nResetKeyword=\n";
    make();
    EXPECT_EQ(Closed("TMRST \"\"").code, 220);
    EXPECT_TRUE(fs::exists(first));
}

} // namespace

namespace
{

// The handlers the remote manager makes at create, common first, reached
// through its program-message entry as a controller reaches them.
TEST_F(RemoteCommands, ThroughTheManagersEntryTheControllerSeesScpiErrors)
{
    // Creates the manager's own handlers, which the fixture's common and closed objects are not
    // part of. Only with them does RemoteCommand have something to pass the units to.
    ASSERT_EQ(remote.OnCreate(0), 0);
    struct Case {
        const char *message;
        int32_t result;
        const char *reply;
    };
    // The handlers' positive codes come out negated here, 220 as -220. A failing unit does not
    // stop the message: the terminator query after the refused setting still answers 0. Replies
    // are joined by semicolons and settings add nothing. The order of the cases matters, since the
    // last is refused only because the one before it left the manager busy.
    const Case cases[] = {
        {":MMEM:REC \"../x\"", -220, ""},
        {":MMEM:STOR:AUN \"C:\\x\",SETUP", -220, ""},
        {":UENT:ID 17", -220, ""},
        {":SYST:TERM 2;:SYST:TERM?", -220, "0"},
        {"TMRST WRONGKEY", -220, ""},
        {"TMRST", -108, ""},
        {"TMCNT?", 0, "TMCNT 000000"},
        {":UENT:ID 4;:UENT:ID?;:UENT:LIST?", 0, "4;3,1,4"},
        {":SYST:STAT?;:SYST:CONF E40G;:SYST:STAT?", 0, "1;0"},
        {":SYST:CONF E40G", -221, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        char response[256];
        DWORD length = sizeof response;
        EXPECT_EQ(remote.RemoteCommand(c.message, response, &length, 0), c.result);
        // Built from the returned length, so the check also covers messages that fail without a
        // reply, where the length has to be 0.
        EXPECT_EQ(std::string(response, length), c.reply);
    }
    // Undoes OnCreate while the host and the module manager, which are fixture members, still
    // exist.
    remote.OnExit();
}

} // namespace
