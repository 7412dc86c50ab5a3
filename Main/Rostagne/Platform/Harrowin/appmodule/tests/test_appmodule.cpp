/*
 * Drives the application module manager and the parameter access against real fake plug-in
 * libraries, with a host, message boxes and event sinks that record instead of acting. Each test
 * builds a composition of units, slots and channels, connects, and then compares the call log.
 * Plug-ins, host and progress callbacks write to that one log, so the order between them is
 * checked as well. Scripts tell the full fake plug-in what to answer and can be changed while it
 * is loaded. The fixtures build on each other: the base prepares the environment, and the derived
 * ones connect and clear the log first.
 */
#include "CQvApAppModuleMng.h"
#include "CQvApParameterAccess.h"

#include "CQvLog.h"
#include "CQvVerDB.h"
#include "FakeCallLog.h"
#include "QvSystemCommands.h"

#include "port/library.h"
#include "port/msgbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// The environment variable that tells the fakes where to append their calls. The host and the
// progress callbacks below use the same variable, which puts their lines in the same file.
const char *const kLogVariable = "ORVELIN_FAKE_PLUGIN_LOG";
const char *const kTextDllMissing = "Cannot open application software. DLL file does not exist.";
const char *const kTextUnsupported = "An installed module does not support this software version;  upgrade "
                                     "the software to the latest version.";

// Turns a plain number into an opaque handle. The number has no object behind it, so such a handle
// serves for comparing and printing and must not be dereferenced.
template <typename H> H Handle(uintptr_t value)
{
    return reinterpret_cast<H>(value);
}

// A composition built in the test: units of slots of channels, each
// channel naming its module type.
class Composition
{
  public:
    // The new unit gets its 1-based place as its id: the second unit has id 2. The caller may go
    // on changing the returned record, since later additions do not move it. Nothing checks the
    // room in aUnitInfo.
    QVUNITINF *AddUnit(uintptr_t handle)
    {
        QVUNITINF &unit = m_units.emplace_back();
        unit.dwUnitID = static_cast<uint32_t>(m_units.size());
        unit.hUnit = Handle<HQVUNIT>(handle);
        unit.lpCompositInfo = &m_info;
        m_info.aUnitInfo[m_info.nUnitCount++] = &unit;
        return &unit;
    }
    // A slot of `unit` whose channels (handles given) carry one module record.
    void AddSlot(QVUNITINF *unit, const char *moduleName, std::vector<uintptr_t> channels)
    {
        // A null module name leaves the slot and its channels without a module record, which is
        // the case of a module the device could not describe.
        QVMODULEINFO *module = nullptr;
        if (moduleName != nullptr) {
            module = &m_modules.emplace_back();
            // Up to the whole field, without a terminator when it is full.
            std::memcpy(module->szModuleName, moduleName,
                        std::min(std::strlen(moduleName), sizeof module->szModuleName));
        }
        QVSLOTINFO &slot = m_slots.emplace_back();
        // Ids count from 1 within their parent, while the arrays count from 0: the first slot of a
        // unit has id 1 and stands in aSlotInfo[0]. FindChannel is tested with these ids, where
        // zero stands for no restriction.
        slot.dwSlotID = static_cast<uint32_t>(unit->nSlotCount + 1);
        slot.lpUnitInfo = unit;
        slot.lpModuleInfo = module;
        for (uintptr_t handle : channels) {
            QVCHANNELINFO &channel = m_channels.emplace_back();
            channel.dwChannelID = static_cast<uint32_t>(slot.nChannelCount + 1);
            channel.hChannel = Handle<HQVCHANNEL>(handle);
            // The links back up to slot and unit are set too, so that a channel can be followed to
            // the ids of its parents.
            channel.lpSlotInfo = &slot;
            channel.lpModuleInfo = module;
            slot.aChannelInfo[slot.nChannelCount++] = &channel;
        }
        unit->aSlotInfo[unit->nSlotCount++] = &slot;
    }
    // Not const, so that a test can overwrite the counts with values that do not fit the records.
    QVCOMPOSITEINFO *Info() { return &m_info; }

  private:
    QVCOMPOSITEINFO m_info{};
    // Deques, because adding at the end leaves references to existing elements valid; the records
    // point to each other and a vector would move them. New elements start zeroed, so their counts
    // begin at 0 and unused pointers are null.
    std::deque<QVUNITINF> m_units;
    std::deque<QVSLOTINFO> m_slots;
    std::deque<QVCHANNELINFO> m_channels;
    std::deque<QVMODULEINFO> m_modules;
};

// Answers the manager's questions from public fields that a test sets, and records its requests.
// The hidden windows go to a vector of their own; the other recorded requests go to the call log.
class FakeHost : public IQvApAppModuleHost
{
  public:
    const QVCOMPOSITEINFO *GetCompositionInfo() override
    {
        // Counted because the connect has to ask again after the firmware check, which may have
        // changed the composition.
        ++compositionCalls;
        return composition;
    }
    // One chosen unit gives fxStart and the others give 0. The default null matches no unit of the
    // tests, so the check passes unless a test names a unit.
    int32_t GetFXStartCondition(HQVUNIT unit) override { return unit == backupBootUnit ? fxStart : 0; }
    int32_t IsPLDSubFlashVersionConflict(HQVUNIT unit) override { return unit == oldFlashUnit ? 1 : 0; }
    bool IsPanelLock() override { return panelLock; }
    bool IsRemote() override { return remote; }
    void HideWindow(HWND window) override { hidden.push_back(window); }
    // Leaves just a line in the log: the tests need its place in the connect sequence, not the
    // version comparison itself.
    void CheckFirmwareVersions() override { fakes::AppendCall(kLogVariable, "firmware check"); }

    // The services of the commands, recorded in the plug-in's call log so
    // that their order against the plug-in calls shows.
    void WriteOperationLog(const std::string &text, HQVCHANNEL channel) override
    {
        fakes::AppendCall(kLogVariable, "opelog " + text + " " + fakes::Hex(channel));
    }
    void SetOperationStatusBit(uint32_t bits, bool on) override
    {
        fakes::AppendCall(kLogVariable, "host status " + std::to_string(bits) + (on ? " on" : " off"));
    }
    uint32_t GetOperationStatusCondition() override { return statusCondition; }
    void InitializeAllManager() override { fakes::AppendCall(kLogVariable, "host initialize all"); }
    void ShowWaitCursor(bool on) override
    {
        fakes::AppendCall(kLogVariable, on ? "host wait" : "host unwait");
    }
    void RepaintWindow(HWND window) override
    {
        fakes::AppendCall(kLogVariable, "host repaint " + fakes::Hex(window));
    }
    void BringToForeground(HWND window) override
    {
        fakes::AppendCall(kLogVariable, "host foreground " + fakes::Hex(window));
    }
    void SetKeyboardFocus(HWND window) override
    {
        fakes::AppendCall(kLogVariable, "host focus " + fakes::Hex(window));
    }
    void PostDelayMessage(UINT message) override
    {
        fakes::AppendCall(kLogVariable, "host post " + std::to_string(message));
    }
    // Returns at once, so waiting costs no time. The callback gets the number of the poll,
    // starting at 1, and can change the plug-in's script between two polls. The count is not reset
    // here; a test that compares it sets polls to 0 first.
    void WaitPoll() override
    {
        ++polls;
        fakes::AppendCall(kLogVariable, "host poll");
        if (onPoll)
            onPoll(polls);
    }

    // Borrowed from the fixture's Composition. Null stands for a host that has no composition to
    // give.
    const QVCOMPOSITEINFO *composition = nullptr;
    int compositionCalls = 0;
    HQVUNIT backupBootUnit = nullptr;
    // The value that stops the connect once backupBootUnit is set; another value, such as 2, lets
    // it go on.
    int32_t fxStart = 1;
    HQVUNIT oldFlashUnit = nullptr;
    bool panelLock = false;
    bool remote = false;
    std::vector<HWND> hidden;
    // Bit 0x0010 makes the manager report a running measurement, whatever the plug-ins answer.
    uint32_t statusCondition = 0;
    int polls = 0;
    std::function<void(int)> onPoll;
};

// 0x1234 is 4660 in decimal, which is how ApIfCreate logs it, while the host's lines show the same
// handle in hexadecimal.
const HWND kMainWindow = Handle<HWND>(0x1234);
const HWND kFrameWindow = Handle<HWND>(0x5678);

// Gives each test its own directory, call log, operation log, message box recorder and manager.
// The manager is not connected yet, so a test can still shape the composition and the host.
class AppModuleFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Seed and test name keep runs and tests apart. The name of a parameterized test contains
        // a slash, so the path gets one more level there, which create_directories makes.
        root = fs::temp_directory_path() /
               ("harrowin_appmodule_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "log");
        // Set before the manager is used, because the fakes look up the variable to find their
        // log.
        setenv(kLogVariable, (root / "calls.txt").c_str(), 1);
        // A script left from an earlier test would change the full fake's answers; without one it
        // gives its defaults.
        unsetenv("ORVELIN_FAKE_PLUGIN_SCRIPT");
        // The version database is shared by the whole process. Loading it here puts back the
        // standard table after a test that loaded its own.
        ASSERT_EQ(VDbLoadFile((APPMODULE_FIXTURES + "/Ver.txt").c_str()), 0u);

        CQvLog *log = CQvLog::GetInstance();
        // Closed first, since the singleton may still be open on the directory of the test before.
        log->Close();
        log->SetOutputDir((root / "log").string().append("/").c_str());
        log->SetOutputType(CQvLog::OUTPUT_OPERATION | CQvLog::OUTPUT_DEBUG);
        log->Open();

        // Replaces the real message boxes, so that no window waits for a click and the tests can
        // compare text, caption and type.
        boxes = std::make_shared<port::RecordingMessageBox>();
        port::setMessageBoxService(boxes);
        manager.SetMainWindow(kMainWindow);
        manager.SetProgress(
            [](const std::string &line) { fakes::AppendCall(kLogVariable, "progress " + line); });
        host.composition = composition.Info();
    }
    void TearDown() override
    {
        // Disconnects while the call log variable, the box recorder and the operation log are
        // still in place, because ending the plug-ins writes to them. After a test that has
        // disconnected already it finds nothing loaded. The directory goes last, when the
        // operation log is closed.
        manager.OnDisconnect();
        port::setMessageBoxService(nullptr);
        CQvLog::GetInstance()->Close();
        CQvLog::GetInstance()->SetOutputType(0);
        unsetenv(kLogVariable);
        unsetenv("ORVELIN_FAKE_PLUGIN_SCRIPT");
        fs::remove_all(root);
    }
    // Replaces the whole script, so answers of an earlier call that are not repeated are gone. The
    // temporary stream closes the file at the end of its statement, before the next plug-in call
    // can read it. Tests call this between calls of a loaded plug-in and count on the new answers
    // at once.
    void Script(const std::string &text)
    {
        std::ofstream(root / "script.ini") << text;
        setenv("ORVELIN_FAKE_PLUGIN_SCRIPT", (root / "script.ini").c_str(), 1);
    }
    // Reads the log from its start on. Tests remove the file to begin afresh, and a missing file
    // reads as no calls.
    std::vector<std::string> Calls() { return fakes::ReadCalls((root / "calls.txt").string()); }
    // Closes the operation log so that its lines are on disk, then joins the files of the
    // directory. It does not open the log again, so a test should read it after the last step
    // whose lines it wants.
    std::string LogText()
    {
        CQvLog::GetInstance()->Close();
        std::string all;
        for (const auto &entry : fs::directory_iterator(root / "log")) {
            std::ifstream in(entry.path());
            std::stringstream s;
            s << in.rdbuf();
            all += s.str();
        }
        return all;
    }
    // Counts occurrences, stepping one character after each hit. Tests use it to prove that a line
    // was written exactly once and not merely present.
    static int Count(const std::string &text, const std::string &part)
    {
        int n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    fs::path root;
    Composition composition;
    FakeHost host;
    // Declared after the host and the composition, so that it is destroyed before them; it holds a
    // pointer to the host from its construction on.
    CQvApAppModuleMng manager{&host};
    std::shared_ptr<port::RecordingMessageBox> boxes;
};

std::string Hex(uintptr_t value)
{
    return fakes::Hex(reinterpret_cast<void *>(value));
}

// The channels are walked in the order 0x101, 0x102, 0x111, 0x201, but binding goes by library:
// the full fake gets its three channels in one call, although 0x201 sits in the second unit. Both
// libraries are created before the first bind.
TEST_F(AppModuleFixture, LoadsEachLibraryOnceAndBindsItsChannelsInWalkOrder)
{
    QVUNITINF *first = composition.AddUnit(0xA0);
    composition.AddSlot(first, "FAKEMOD", {0x101, 0x102});
    composition.AddSlot(first, "WINDOWED", {0x111});
    QVUNITINF *second = composition.AddUnit(0xB0);
    composition.AddSlot(second, "FAKEMOD", {0x201});

    ASSERT_EQ(manager.OnConnect(kFrameWindow), 0);
    EXPECT_TRUE(manager.IsConnected());

    // The window queries of the small plug-in are missing from the list because it does not log
    // them; its window shows in host.hidden instead.
    const std::vector<std::string> expected = {
        "firmware check",
        "ApIfCreate 4660", // the main window handle
        "Windowed ApIfCreate 4660",
        "ApIfBindModule " + Hex(0x5678) + " 3 " + Hex(0x101) + " " + Hex(0x102) + " " + Hex(0x201),
        "ApIfGetWindowInfo " + Hex(0x101),
        "ApIfGetWindowInfo " + Hex(0x102),
        "ApIfGetWindowInfo " + Hex(0x201),
        "Windowed ApIfBindModule " + Hex(0x5678) + " 1 " + Hex(0x111),
    };
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(host.compositionCalls, 2); // asked again after the firmware check

    // The channel list keeps the walk order, with 0x111 before 0x201, and not the grouping by
    // library of the bind calls.
    EXPECT_EQ(manager.GetChannels(),
              (std::vector<HQVCHANNEL>{Handle<HQVCHANNEL>(0x101), Handle<HQVCHANNEL>(0x102),
                                       Handle<HQVCHANNEL>(0x111), Handle<HQVCHANNEL>(0x201)}));
    ASSERT_EQ(manager.GetAppModuleCount(), 2u);
    // Equal handles for 0x101 and 0x201 show that both channels share one loaded library. A
    // channel the composition does not hold answers null.
    const HINSTANCE fake = manager.GetAppDllHandle(Handle<HQVCHANNEL>(0x101));
    EXPECT_NE(fake, nullptr);
    EXPECT_EQ(manager.GetAppDllHandle(Handle<HQVCHANNEL>(0x201)), fake);
    EXPECT_NE(manager.GetAppDllHandle(Handle<HQVCHANNEL>(0x111)), nullptr);
    EXPECT_NE(manager.GetAppDllHandle(Handle<HQVCHANNEL>(0x111)), fake);
    EXPECT_EQ(manager.GetAppDllHandle(Handle<HQVCHANNEL>(0x999)), nullptr);

    // The full fake has the optional entries, the small one none of them.
    const CQvApIfAPIIF *full = manager.GetAppModuleIFAt(0);
    EXPECT_NE(full->ApIfGetModuleCurrentTime, nullptr);
    EXPECT_NE(full->ApIfReqExeDem, nullptr);
    const CQvApIfAPIIF *small = manager.GetAppModuleIFAt(1);
    EXPECT_NE(small->ApIfPreTranslateMessage, nullptr);
    EXPECT_EQ(small->ApIfGetModuleCurrentTime, nullptr);
    EXPECT_EQ(small->ApIfNotifyCompositionChange, nullptr);

    // The plug-in windows stay hidden until the main program shows them.
    EXPECT_EQ(host.hidden, (std::vector<HWND>{Handle<HWND>(0x7000)}));
    EXPECT_TRUE(boxes->boxes().empty());

    // One load line for each library, although one of them serves channels in two slots.
    const std::string log = LogText();
    EXPECT_EQ(Count(log, "AppDLL [ TestFakeModuleApp.dll ] をロードしました"), 1);
    EXPECT_EQ(Count(log, "AppDLL [ TestApWindowed.DLL ] をロードしました"), 1);
}

// Optional entries that the library lacks stay null in the record, so a caller has to test them
// before the call. A missing required entry such as ApIfPrint makes the load fail instead, as the
// UnservedChannel cases show.
TEST_F(AppModuleFixture, RequiredEntriesAloneAreEnough)
{
    composition.AddSlot(composition.AddUnit(0xA0), "FAKEREQ", {0x101});
    ASSERT_EQ(manager.OnConnect(kFrameWindow), 0);
    ASSERT_EQ(manager.GetAppModuleCount(), 1u);
    const CQvApIfAPIIF *record = manager.GetAppModuleIFAt(0);
    EXPECT_NE(record->ApIfPrint, nullptr);
    EXPECT_EQ(record->ApIfReqExeDem, nullptr);
    EXPECT_EQ(record->ApIfNotifyStartupFinished, nullptr);
    EXPECT_EQ(record->ApIfGetModuleCurrentTime, nullptr);
}

// For each plug-in the name is read, then ApIfExit is called and then the library is freed. The
// name comes from a record inside the library, so it has to be taken before the unload, and the
// progress line after ApIfExit still shows it.
TEST_F(AppModuleFixture, DisconnectEndsEveryPluginBeforeUnloadingIt)
{
    QVUNITINF *unit = composition.AddUnit(0xA0);
    composition.AddSlot(unit, "FAKEMOD", {0x101});
    composition.AddSlot(unit, "WINDOWED", {0x111});
    // Gives the full fake a name of its own, so that its progress lines can be told from those of
    // "Variant".
    Script("[Info]\nName=Fake Ethernet\n");
    ASSERT_EQ(manager.OnConnect(kFrameWindow), 0);
    // Drops the calls of the connect, so that the comparison below covers the disconnect alone.
    std::filesystem::remove(root / "calls.txt");

    EXPECT_EQ(manager.OnDisconnect(), 0);
    // ApIfApplicationInfo appears once, for the full fake; the small plug-in answers it without
    // logging. The lists are emptied after both libraries are gone.
    const std::vector<std::string> expected = {
        "progress CQvApAppModuleMng::OnDisconnect() running...",
        "progress CQvApAppModuleMng::ExitAppModuleMng() running...",
        "ApIfApplicationInfo",
        "progress ApIfExit() running...[Module:Fake Ethernet]",
        "ApIfExit",
        "progress FreeLibrary() running...[Module:Fake Ethernet]",
        "progress ApIfExit() running...[Module:Variant]",
        "Windowed ApIfExit",
        "progress FreeLibrary() running...[Module:Variant]",
        "progress m_aAppModuleIF.RemoveAll() running...",
        "progress m_aChannel.RemoveAll() running...",
        "progress m_aIndex_Channel.RemoveAll() running...",
        "progress m_mapPairChannel.clear() running...",
        "progress CQvApAppModuleMng::OnDisconnect() finished.",
    };
    EXPECT_EQ(Calls(), expected);
    EXPECT_FALSE(manager.IsConnected());
    EXPECT_TRUE(manager.GetChannels().empty());
    EXPECT_EQ(manager.GetAppModuleCount(), 0u);
    EXPECT_EQ(manager.GetAppDllHandle(Handle<HQVCHANNEL>(0x101)), nullptr);

    // The next connect loads and binds afresh.
    std::filesystem::remove(root / "calls.txt");
    // A second creation of both libraries shows that the disconnect left no record that would make
    // the connect skip the load.
    ASSERT_EQ(manager.OnConnect(kFrameWindow), 0);
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ApIfCreate 4660"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Windowed ApIfCreate 4660"), 1);
    EXPECT_NE(manager.GetAppDllHandle(Handle<HQVCHANNEL>(0x101)), nullptr);
}

// Channels whose plug-in cannot serve them: the answer of the connect stays
// 0, the channel is left out, and the box (if any) is the one given.
void PrintTo(const struct UnservedCase &c, std::ostream *out);
// GoogleTest finds PrintTo through the type of the argument. With it a failing case shows its
// label instead of the bytes of the struct, which would be pointers of no use to a reader.
void PrintTo(const struct UnitCheckCase &c, std::ostream *out);

struct UnservedCase {
    const char *label;
    const char *module; // null: the channel has no module record
    // Written through Script() before the connect; null leaves the plug-in's default answers.
    const char *script;
    bool panelLock;
    bool remote;
    const char *box; // expected box text, null for none
    // Text expected exactly once in the operation log; null when the case checks none.
    const char *operationLog;
};

void PrintTo(const UnservedCase &c, std::ostream *out)
{
    *out << c.label;
}

class UnservedChannel : public AppModuleFixture, public ::testing::WithParamInterface<UnservedCase>
{
};

// The first slot has the module that cannot be served and the second a working one. The connect
// still answers 0, and exactly one library and one channel remain, so a failure in one slot does
// not end the walk.
TEST_P(UnservedChannel, IsLeftOutWithItsReport)
{
    const UnservedCase &c = GetParam();
    if (c.script != nullptr)
        Script(c.script);
    // Both conditions suppress the box, since nobody at the panel could answer it; the channel is
    // left out all the same.
    host.panelLock = c.panelLock;
    host.remote = c.remote;
    QVUNITINF *unit = composition.AddUnit(0xA0);
    composition.AddSlot(unit, c.module, {0x101});
    composition.AddSlot(unit, "WINDOWED", {0x111}); // the walk goes on

    EXPECT_EQ(manager.OnConnect(kFrameWindow), 0);
    EXPECT_TRUE(manager.IsConnected());
    EXPECT_EQ(manager.GetAppDllHandle(Handle<HQVCHANNEL>(0x101)), nullptr);
    EXPECT_EQ(manager.GetChannels(), (std::vector<HQVCHANNEL>{Handle<HQVCHANNEL>(0x111)}));
    ASSERT_EQ(manager.GetAppModuleCount(), 1u);

    const auto shown = boxes->boxes();
    if (c.box == nullptr) {
        EXPECT_TRUE(shown.empty());
    } else {
        // Exactly one box: a second one would mean that the failure was reported at two places.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.box);
        EXPECT_EQ(shown[0].caption, "Error");
        EXPECT_EQ(shown[0].type, MB_OK | MB_ICONERROR);
    }
    if (c.operationLog != nullptr) {
        const std::string log = LogText();
        EXPECT_EQ(Count(log, c.operationLog), 1) << log;
    }
}

// A module type without a usable table row and a library file that does not exist each show a box.
// A library that lacks an entry, or that refuses its creation, is reported in the log alone. For
// NoVersionRow the box and the log differ: the box says that the module is unsupported, the log
// that the DLL is missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnservedChannel,
    ::testing::Values(
        UnservedCase{"MissingRequiredEntry", "NOPRINT", nullptr, false, false, nullptr,
                     "AppDLL [ TestApNoPrint.dll ] のロードに失敗しました"},
        UnservedCase{"MissingLibrary", "GHOST", nullptr, false, false, kTextDllMissing, nullptr},
        UnservedCase{"MissingLibraryPanelLocked", "GHOST", nullptr, true, false, nullptr, nullptr},
        UnservedCase{"MissingLibraryRemote", "GHOST", nullptr, false, true, nullptr, nullptr},
        UnservedCase{"NoVersionRow", "NOROW", nullptr, false, false, kTextUnsupported, kTextDllMissing},
        UnservedCase{"EmptyLibraryName", "EMPTYNAME", nullptr, false, false, kTextUnsupported, nullptr},
        UnservedCase{"NoVersionRowRemote", "NOROW", nullptr, false, true, nullptr, nullptr},
        UnservedCase{"NoModuleRecord", nullptr, nullptr, false, false, kTextUnsupported, nullptr},
        UnservedCase{"CreationRefused", "FAKEMOD", "[Answers]\nApIfCreate=1\n", false, false, nullptr,
                     "TestFakeModuleApp.dll ] refused"}),
    [](const ::testing::TestParamInfo<UnservedCase> &info) { return std::string(info.param.label); });

// Only a plain file name of the version database is loaded from
// ModuleAppDll\; the others are refused as libraries that do not load, even
// where they would name a copy of a working plug-in.
TEST_F(AppModuleFixture, LibraryNamesOtherThanPlainFileNamesAreRefused)
{
    // The test's name serves as the directory for the copies, which keeps them apart from the
    // plug-ins that other tests load.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    struct Case {
        const char *module;
        std::string library;
        bool loaded;
    };
    // Row i is given channel 0x101 + i, so PLAIN has 0x101 and EMPTY 0x107. Five of the seven
    // names are refused, one loads, and the empty one counts as a module type without a library.
    const std::vector<Case> cases = {
        {"PLAIN", "TestFakeModuleApp.dll", true},
        {"DOTDOT", "..\\ModuleAppDll\\TestFakeModuleApp.dll", false},
        {"BACKSLASH", test + "\\TestFakeModuleApp.dll", false},
        {"SLASH", test + "/TestFakeModuleApp.dll", false},
        {"ABSOLUTE", (root / "TestFakeModuleApp.dll").string(), false},
        {"DRIVE", "C:\\TestFakeModuleApp.dll", false},
        {"EMPTY", "", false},
    };
    // Every refused name that the loader could reach names a real copy of the fake.
    const fs::path fake = port::Library::fileFor("ModuleAppDll\\TestFakeModuleApp.dll");
    // Without the real plug-in the refusals below would pass for the wrong reason, because nothing
    // could have been loaded anyway.
    ASSERT_TRUE(fs::exists(fake));
    const fs::path copy = fake.parent_path() / test / fake.filename();
    fs::create_directories(copy.parent_path());
    // Overwrites a copy that an interrupted earlier run may have left.
    fs::copy_file(fake, copy, fs::copy_options::overwrite_existing);
    fs::copy_file(fake, root / fake.filename(), fs::copy_options::overwrite_existing);

    std::ofstream ver(root / "Ver.txt");
    // One INFO row per module type, with the library name in the third column, as the manager
    // looks it up.
    for (const Case &c : cases)
        ver << c.module << ",INFO," << c.library << ",Module\n";
    ver.close();
    // Replaces the table for the rest of this test; the next SetUp loads the standard one again.
    ASSERT_EQ(VDbLoadFile((root / "Ver.txt").c_str()), 0u);
    QVUNITINF *unit = composition.AddUnit(0xA0);
    for (std::size_t i = 0; i < cases.size(); ++i)
        composition.AddSlot(unit, cases[i].module, {0x101 + i});

    EXPECT_EQ(manager.OnConnect(kFrameWindow), 0);
    // Removed straight after the connect and before the first ASSERT, which would leave the test
    // and skip the cleanup. The copies lie outside root, so TearDown does not reach them.
    fs::remove_all(copy.parent_path());
    // 0x101 alone is served, so none of the other names reached a copy of the plug-in.
    EXPECT_EQ(manager.GetChannels(), (std::vector<HQVCHANNEL>{Handle<HQVCHANNEL>(0x101)}));
    EXPECT_EQ(manager.GetAppModuleCount(), 1u);
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ApIfCreate 4660"), 1) << "one library created";
    // The empty name is a module type without a library (its box); the
    // refused ones are load failures, which show none.
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, kTextUnsupported);

    const std::string log = LogText();
    // A refused name leaves two lines, the reason and the general load failure, and both quote the
    // name as the table gives it. The loadable and the empty name are skipped here.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.module);
        if (c.loaded || c.library.empty())
            continue;
        EXPECT_EQ(Count(log, "AppDLL [ " + c.library + " ] refused: not a plain file name in ModuleAppDll"),
                  1);
        EXPECT_EQ(Count(log, "AppDLL [ " + c.library + " ] のロードに失敗しました"), 1);
    }
    // The five refusals: DOTDOT, BACKSLASH, SLASH, ABSOLUTE and DRIVE.
    EXPECT_EQ(Count(log, "モジュールDLLのロードに失敗しました"), 5);
}

// Dots are allowed inside a name, so "a..b.dll" and "..x" pass, while "." and ".." as whole names
// do not. A slash, a backslash or a colon at any of the tested places rules the name out, which
// covers "C:x" and "x.dll:s" as well as full paths.
TEST(LibraryName, OnlyPlainFileNamesPass)
{
    const struct {
        const char *name;
        bool plain;
    } cases[] = {{"Teskar.dll", true}, {"a..b.dll", true}, {"..x", true},        {"", false},
                 {".", false},         {"..", false},      {"..\\x", false},     {"a\\b", false},
                 {"a/b", false},       {"/x", false},      {"\\x", false},       {"C:\\x", false},
                 {"C:x", false},       {"x.dll:s", false}, {"\\\\srv\\x", false}};
    for (const auto &c : cases)
        EXPECT_EQ(QvIsPlainLibraryName(c.name), c.plain) << c.name;
}

// A failed load is not remembered: the second channel of the same type tries the library again, so
// both messages appear twice. A successful load, in contrast, is shared by later channels.
TEST_F(AppModuleFixture, FailedLoadIsTriedAgainForALaterChannelOfTheSameType)
{
    QVUNITINF *unit = composition.AddUnit(0xA0);
    composition.AddSlot(unit, "NOPRINT", {0x101});
    composition.AddSlot(unit, "NOPRINT", {0x102});
    EXPECT_EQ(manager.OnConnect(kFrameWindow), 0);
    EXPECT_TRUE(manager.GetChannels().empty());
    const std::string log = LogText();
    EXPECT_EQ(Count(log, "AppDLL [ TestApNoPrint.dll ] のロードに失敗しました"), 2);
    EXPECT_EQ(Count(log, "モジュールDLLのロードに失敗しました"), 2);
}

// A non-zero answer of ApIfCreate drops the library before any channel is bound. Since its
// creation did not succeed, ApIfExit must not be called for it either.
TEST_F(AppModuleFixture, RefusedCreationNeverBindsTheLibrary)
{
    Script("[Answers]\nApIfCreate=1\n");
    composition.AddSlot(composition.AddUnit(0xA0), "FAKEMOD", {0x101});
    EXPECT_EQ(manager.OnConnect(kFrameWindow), 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"firmware check", "ApIfCreate 4660"}));
    EXPECT_EQ(manager.GetAppModuleCount(), 0u);
    // Nothing is left to end at disconnect.
    std::filesystem::remove(root / "calls.txt");
    // What remains in the log are the progress lines of the manager itself, with no call into a
    // plug-in.
    manager.OnDisconnect();
    for (const std::string &line : Calls())
        EXPECT_EQ(line.rfind("progress ", 0), 0u) << line;
}

// The script reaches the full fake alone; the small plug-in has fixed answers. The full fake is
// bound first and refuses, so neither the bind of the second library nor a window query follows.
TEST_F(AppModuleFixture, FailedBindAnswers404AndStopsBinding)
{
    Script("[Answers]\nApIfBindModule=1\n");
    QVUNITINF *unit = composition.AddUnit(0xA0);
    composition.AddSlot(unit, "FAKEMOD", {0x101});
    composition.AddSlot(unit, "WINDOWED", {0x111});

    EXPECT_EQ(manager.OnConnect(kFrameWindow), QVSUBMNG_CONNECT_BIND_FAILED);
    // The manager does not count as connected, yet the libraries stay loaded. The caller still has
    // to disconnect to end them, which the last part checks.
    EXPECT_FALSE(manager.IsConnected());
    for (const std::string &line : Calls()) {
        EXPECT_EQ(line.find("Windowed ApIfBindModule"), std::string::npos);
        EXPECT_EQ(line.find("ApIfGetWindowInfo"), std::string::npos);
    }
    EXPECT_EQ(Count(LogText(), "モジュールDLLにチャンネルの割り当てが失敗しました。"), 1);
    // Both stay loaded and are ended at disconnect.
    std::filesystem::remove(root / "calls.txt");
    manager.OnDisconnect();
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ApIfExit"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Windowed ApIfExit"), 1);
}

// backupBoot and oldFlash choose which check the second unit fails; remote turns on remote
// operation and the panel lock together.
struct UnitCheckCase {
    const char *label;
    bool backupBoot;
    bool oldFlash;
    bool remote;
    const char *box;
};

void PrintTo(const UnitCheckCase &c, std::ostream *out)
{
    *out << c.label;
}

class UnitCheck : public AppModuleFixture, public ::testing::WithParamInterface<UnitCheckCase>
{
};

// The failing unit is the second one, so the check has to cover the units before the first library
// is loaded or the firmware is compared. The empty call log proves that order.
TEST_P(UnitCheck, AbortsTheConnectWithItsBox)
{
    const UnitCheckCase &c = GetParam();
    composition.AddSlot(composition.AddUnit(0xA0), "FAKEMOD", {0x101});
    composition.AddSlot(composition.AddUnit(0xB0), "WINDOWED", {0x201});
    // The second unit fails the check.
    if (c.backupBoot)
        host.backupBootUnit = Handle<HQVUNIT>(0xB0);
    if (c.oldFlash)
        host.oldFlashUnit = Handle<HQVUNIT>(0xB0);
    // Remote and panel lock hide the boxes of unserved modules, but this one appears nevertheless,
    // because it explains why the whole connect was given up.
    host.remote = c.remote;
    host.panelLock = c.remote;

    EXPECT_EQ(manager.OnConnect(kFrameWindow), QVSUBMNG_CONNECT_ABORT);
    EXPECT_FALSE(manager.IsConnected());
    EXPECT_TRUE(Calls().empty()); // no firmware check, nothing loaded
    EXPECT_EQ(manager.GetAppModuleCount(), 0u);
    const auto shown = boxes->boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, c.box);
    EXPECT_EQ(shown[0].caption, "Unit Check");
    EXPECT_EQ(shown[0].type, MB_OK | MB_ICONERROR);
}

// When both faults apply to a unit, the backup boot is reported and the flash format is not, so a
// single box appears.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnitCheck,
    ::testing::Values(
        UnitCheckCase{
            "BackupFlashBoot", true, false, false,
            "Firmware in back up flash ROM is booted. Download the following objects from Download tab "
            "of Setup Utility.\n CPU FPGA\n Data FPGA1\n Data FPGA2"},
        UnitCheckCase{"OldSubFlash", false, true, false,
                      "Sub flash format is old. Contact an Velmora Service and Sales office."},
        UnitCheckCase{
            "BackupBootWinsOverOldFlash", true, true, false,
            "Firmware in back up flash ROM is booted. Download the following objects from Download tab "
            "of Setup Utility.\n CPU FPGA\n Data FPGA1\n Data FPGA2"},
        UnitCheckCase{"ShownEvenWhenRemote", false, true, true,
                      "Sub flash format is old. Contact an Velmora Service and Sales office."}),
    [](const ::testing::TestParamInfo<UnitCheckCase> &info) { return std::string(info.param.label); });

// The start condition is compared with 1 and not with zero: a unit that answers 2 connects
// normally.
TEST_F(AppModuleFixture, StartConditionOtherThanOnePassesTheCheck)
{
    composition.AddSlot(composition.AddUnit(0xA0), "FAKEMOD", {0x101});
    host.backupBootUnit = Handle<HQVUNIT>(0xA0);
    host.fxStart = 2;
    EXPECT_EQ(manager.OnConnect(kFrameWindow), 0);
    EXPECT_EQ(manager.GetAppModuleCount(), 1u);
}

// A missing composition is no error: the connect answers 0, and even the firmware check is left
// out.
TEST_F(AppModuleFixture, NoCompositionLoadsNothing)
{
    host.composition = nullptr;
    EXPECT_EQ(manager.OnConnect(kFrameWindow), 0);
    EXPECT_EQ(manager.GetAppModuleCount(), 0u);
    EXPECT_TRUE(Calls().empty());
}

// The composition claims 1000 units, 1000 slots and 1000 channels while it holds two units with
// one slot and one channel each. The walk has to stop at the size of the arrays and skip the null
// entries between.
TEST_F(AppModuleFixture, CountsBeyondTheRecordsAreCut)
{
    QVUNITINF *unit = composition.AddUnit(0xA0);
    composition.AddSlot(unit, "FAKEMOD", {0x101});
    // A full module name leaves no room for its terminator.
    QVUNITINF *other = composition.AddUnit(0xB0);
    // The name fills its field, so it must be read with a bounded length. It is a name without a
    // row in the table, which accounts for the one box.
    composition.AddSlot(other, "FAKEMODXXXX", {0x201});
    composition.Info()->nUnitCount = 1000;
    unit->nSlotCount = 1000;
    unit->aSlotInfo[0]->nChannelCount = 1000;
    EXPECT_EQ(manager.OnConnect(kFrameWindow), 0);
    EXPECT_EQ(manager.GetChannels(), (std::vector<HQVCHANNEL>{Handle<HQVCHANNEL>(0x101)}));
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, kTextUnsupported);
}

// A version table that was read but holds no row: the start named it, so
// the modules it cannot serve show no box each; they stay unserved.
TEST_F(AppModuleFixture, AnEmptyVersionTableShowsNoBoxPerModule)
{
    QVUNITINF *unit = composition.AddUnit(0xA0);
    composition.AddSlot(unit, "NOROW", {0x101});
    composition.AddSlot(unit, "NOROW", {0x102});
    // Set before the connect, which reads it. Without the flag the same module type gives a box,
    // as the NoVersionRow case shows.
    manager.SetVersionTableEmpty(true);
    EXPECT_EQ(manager.OnConnect(kFrameWindow), 0);
    EXPECT_TRUE(manager.GetChannels().empty());
    EXPECT_TRUE(boxes->boxes().empty());
}

// --- Module channels ----------------------------------------------------------

struct RecordedActive {
    DWORD id;
    void *parameter;
    // Needed by EXPECT_EQ to compare whole vectors of events.
    bool operator==(const RecordedActive &) const = default;
};

// Keeps the event id and the raw pointer. For the active channel event the pointer is the channel
// handle itself, so comparing it is enough and it is not followed.
class ActiveSink : public IQvEventSink
{
  public:
    void RaiseEvent(DWORD eventId, void *parameter) override { events.push_back({eventId, parameter}); }
    std::vector<RecordedActive> events;
};

// The handles are not in walk order: C has the smallest number but stands in the second slot, so a
// list sorted by handle would fail the tests.
const uintptr_t kA = 0x111, kB = 0x112, kC = 0x101;

// Two plug-ins: the small one serves A and B (slot 1 of unit 1), the full
// one C (slot 2), and a channel D (slot 3) has no plug-in.
class ChannelFixture : public AppModuleFixture
{
  protected:
    // Connects and then clears the traces of the connect. The GHOST slot has no library and shows
    // its box here, so the recorder is replaced by an empty one and the call log is removed.
    void SetUp() override
    {
        AppModuleFixture::SetUp();
        QVUNITINF *unit = composition.AddUnit(0xA0);
        composition.AddSlot(unit, "WINDOWED", {kA, kB});
        composition.AddSlot(unit, "FAKEMOD", {kC});
        composition.AddSlot(unit, "GHOST", {0x301});
        // Installed before the connect, so events raised during it would be recorded too; tests
        // that compare events clear the list first where it matters.
        manager.SetEventSink(&sink);
        ASSERT_EQ(manager.OnConnect(kFrameWindow), 0);
        boxes = std::make_shared<port::RecordingMessageBox>();
        port::setMessageBoxService(boxes);
        std::filesystem::remove(root / "calls.txt");
    }
    // The active-state calls recorded since the last look, as "<tag><ch> <state>".
    std::vector<std::string> TakeActiveCalls()
    {
        // Removes the log after reading, which makes each look cover the calls since the one
        // before. Lines of other entries are lost with it.
        std::vector<std::string> calls;
        for (const std::string &line : Calls())
            if (line.find("ApIfNotifyActiveState") != std::string::npos)
                calls.push_back(line);
        std::filesystem::remove(root / "calls.txt");
        return calls;
    }
    // Builds the line a plug-in writes. The tag is "Windowed " for the small plug-in and empty for
    // the full one, which shows which library got the call.
    static std::string Active(const char *tag, uintptr_t channel, int state)
    {
        return std::string(tag) + "ApIfNotifyActiveState " + Hex(channel) + " " + std::to_string(state);
    }
    std::vector<HQVCHANNEL> Visible() const
    {
        // Preset with 0xdead, so that an output the manager left unwritten differs from null,
        // which means that no channel is shown there.
        HQVCHANNEL first = Handle<HQVCHANNEL>(0xdead), second = Handle<HQVCHANNEL>(0xdead);
        manager.GetVisibleChannel(&first, &second);
        return {first, second};
    }

    ActiveSink sink;
};

// The first of the pair becomes active unless it was visible before; then the second takes over.
// The channel that is not active is told first, and the active one after it. Channels that are no
// longer visible get no call.
TEST_F(ChannelFixture, VisibleChannelsMoveTheActiveOneAndRaiseItsEvent)
{
    const HQVCHANNEL a = Handle<HQVCHANNEL>(kA), b = Handle<HQVCHANNEL>(kB), c = Handle<HQVCHANNEL>(kC);
    struct Step {
        HQVCHANNEL first, second;
        int result;
        std::vector<std::string> calls;
        HQVCHANNEL event; // the active channel carried; 0xdead: no event
    };
    const HQVCHANNEL none = nullptr, noEvent = Handle<HQVCHANNEL>(0xdead);
    // Step by step: A and B appear and A is active; the same pair again turns B active; an empty
    // pair raises the event with null and calls no plug-in; C is new, so it is active beside A.
    // Then two unknown handles are refused, one in each position, and finally B stands alone in
    // the second place.
    const std::vector<Step> steps = {
        {a, b, 1, {Active("Windowed ", kB, 0), Active("Windowed ", kA, 1)}, a},
        // The same pair again: the first was visible already, so the second takes over.
        {a, b, 1, {Active("Windowed ", kA, 0), Active("Windowed ", kB, 1)}, b},
        {none, none, 1, {}, none},
        {c, a, 1, {Active("Windowed ", kA, 0), Active("", kC, 1)}, c},
        // Unknown channels change nothing.
        {Handle<HQVCHANNEL>(0x301), none, 0, {}, noEvent},
        {a, Handle<HQVCHANNEL>(0x999), 0, {}, noEvent},
        // Only a second channel: it is the active one.
        {none, b, 1, {Active("Windowed ", kB, 1)}, b},
    };
    // The pair expected from GetVisibleChannel. It moves on after an accepted step alone, so a
    // refused step has to leave both places as they were, even when one of its two channels was
    // known.
    std::vector<HQVCHANNEL> visible = {none, none};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step &step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        sink.events.clear();
        EXPECT_EQ(manager.SetVisibleChannel(step.first, step.second), step.result);
        EXPECT_EQ(TakeActiveCalls(), step.calls);
        // No event differs from an event that carries null, which is why 0xdead marks the first
        // and nullptr the second.
        if (step.event == noEvent) {
            EXPECT_TRUE(sink.events.empty());
        } else {
            EXPECT_EQ(sink.events, (std::vector<RecordedActive>{{QVEVENT_ACTIVE_CHANNEL, step.event}}));
        }
        if (step.result == 1)
            visible = {step.first, step.second};
        EXPECT_EQ(Visible(), visible);
    }
}

// Here the notified channel is told first that it is active and the other visible one after it
// that it is not, the reverse of SetVisibleChannel. The notice raises no event, and a channel that
// is not visible is ignored.
TEST_F(ChannelFixture, ActiveChannelNoticeGoesToTheVisibleOnes)
{
    ASSERT_EQ(manager.SetVisibleChannel(Handle<HQVCHANNEL>(kC), Handle<HQVCHANNEL>(kA)), 1);
    TakeActiveCalls();
    sink.events.clear();

    manager.NotifyActiveChannel(Handle<HQVCHANNEL>(kA));
    EXPECT_EQ(TakeActiveCalls(), (std::vector<std::string>{Active("Windowed ", kA, 1), Active("", kC, 0)}));
    manager.NotifyActiveChannel(Handle<HQVCHANNEL>(kC));
    EXPECT_EQ(TakeActiveCalls(), (std::vector<std::string>{Active("", kC, 1), Active("Windowed ", kA, 0)}));
    manager.NotifyActiveChannel(Handle<HQVCHANNEL>(kB)); // not visible
    manager.NotifyActiveChannel(nullptr);
    EXPECT_TRUE(TakeActiveCalls().empty());
    EXPECT_TRUE(sink.events.empty());

    // Not connected: nothing; the visible channels outlive the disconnect.
    manager.OnDisconnect();
    std::filesystem::remove(root / "calls.txt");
    manager.NotifyActiveChannel(Handle<HQVCHANNEL>(kA));
    EXPECT_TRUE(TakeActiveCalls().empty());
    EXPECT_EQ(Visible(), (std::vector<HQVCHANNEL>{Handle<HQVCHANNEL>(kC), Handle<HQVCHANNEL>(kA)}));
}

// A and B are the first two channels in walk order. Two events come: one with null, as the visible
// pair is cleared, and one with A. Clearing first makes A count as newly visible, so that it and
// not B becomes active.
TEST_F(ChannelFixture, InitializeShowsTheFirstTwoChannels)
{
    manager.Initialize();
    EXPECT_EQ(Visible(), (std::vector<HQVCHANNEL>{Handle<HQVCHANNEL>(kA), Handle<HQVCHANNEL>(kB)}));
    EXPECT_EQ(sink.events, (std::vector<RecordedActive>{{QVEVENT_ACTIVE_CHANNEL, nullptr},
                                                        {QVEVENT_ACTIVE_CHANNEL, Handle<HQVCHANNEL>(kA)}}));
}

// The list holds the three served channels and leaves out 0x301, whose library is missing.
TEST_F(ChannelFixture, ChannelListAndQueries)
{
    EXPECT_EQ(manager.GetChannelList(nullptr), nullptr);
    int32_t count = -1;
    const HQVCHANNEL *list = manager.GetChannelList(&count);
    ASSERT_EQ(count, 3);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(
        std::vector<HQVCHANNEL>(list, list + count),
        (std::vector<HQVCHANNEL>{Handle<HQVCHANNEL>(kA), Handle<HQVCHANNEL>(kB), Handle<HQVCHANNEL>(kC)}));
    EXPECT_EQ(manager.IsModuleChannel(Handle<HQVCHANNEL>(kC)), 1);
    EXPECT_EQ(manager.IsModuleChannel(Handle<HQVCHANNEL>(0x301)), 0);
    // 42 must survive: without a pair the call answers null and does not write the count.
    count = 42;
    EXPECT_EQ(manager.GetPairChannel(Handle<HQVCHANNEL>(kA), &count), nullptr);
    EXPECT_EQ(count, 42);

    // Found by unit, slot and channel ids; zero matches any.
    struct Find {
        int moduleOnly;
        uint32_t unit, slot, channel;
        uintptr_t expected;
    };
    // Ids start at 1. 1:1:2 is the second channel of the first slot, B. Slot 3 is found as 0x301,
    // but not when moduleOnly asks for served channels. A second unit and a third channel in slot
    // 1 do not exist, so the last two give null.
    for (const Find &f : std::vector<Find>{{0, 0, 0, 0, kA},
                                           {0, 1, 1, 2, kB},
                                           {0, 0, 2, 0, kC},
                                           {0, 0, 3, 0, 0x301},
                                           {1, 0, 3, 0, 0},
                                           {1, 1, 2, 1, kC},
                                           {0, 2, 0, 0, 0},
                                           {0, 0, 1, 3, 0}}) {
        SCOPED_TRACE(std::to_string(f.unit) + ":" + std::to_string(f.slot) + ":" + std::to_string(f.channel));
        EXPECT_EQ(manager.FindChannel(f.moduleOnly, f.unit, f.slot, f.channel),
                  Handle<HQVCHANNEL>(f.expected));
    }

    // After the disconnect the list is null and the count is written as 0, unlike the pair query
    // above, which leaves it alone.
    manager.OnDisconnect();
    count = -1;
    EXPECT_EQ(manager.GetChannelList(&count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(manager.IsModuleChannel(Handle<HQVCHANNEL>(kA)), 0);
}

// The distinct answers 7, 8 and 9 show that each call reaches its own entry and that the plug-in's
// result comes back unchanged. For a channel without a plug-in the answer is 0 and no call is
// logged.
TEST_F(ChannelFixture, PerChannelCallsGoToTheServingPlugin)
{
    const HQVCHANNEL c = Handle<HQVCHANNEL>(kC), unserved = Handle<HQVCHANNEL>(0x301);
    Script(
        "[Answers]\nApIfIsUsableFunction=7\nApIfIsEnableFunction=8\nApIfUseFunction=9\nConsumeMessage=513\n");

    EXPECT_EQ(manager.IsUsableFunction(c, 30008), 7);
    EXPECT_EQ(manager.IsEnableFunction(c, 30008), 8);
    EXPECT_EQ(manager.UseFunction(c, 30008, nullptr, 7), 9);
    EXPECT_EQ(manager.IsUsableFunction(unserved, 30008), 0);
    EXPECT_EQ(manager.IsEnableFunction(unserved, 30008), 0);
    EXPECT_EQ(manager.UseFunction(unserved, 30008, nullptr, 0), 0);
    const std::vector<std::string> expected = {"ApIfIsUsableFunction " + Hex(kC) + " 30008",
                                               "ApIfIsEnableFunction " + Hex(kC) + " 30008",
                                               "ApIfUseFunction " + Hex(kC) + " 30008 0 7"};
    EXPECT_EQ(Calls(), expected);

    const QVWINDOWINFO *window = manager.GetWindowInfo(Handle<HQVCHANNEL>(kB));
    ASSERT_NE(window, nullptr);
    // B was the second channel bound to the small plug-in, hence 0x7000 + 1.
    EXPECT_EQ(window->hWindow, Handle<HWND>(0x7001));
    EXPECT_EQ(manager.GetWindowInfo(unserved), nullptr);

    // A served channel gets what its plug-in answers, even null. An unserved one gets a record of
    // the manager with byChannelState 1 and the other checked fields zero.
    EXPECT_NE(manager.GetModuleState(c), nullptr);
    EXPECT_EQ(manager.GetModuleState(Handle<HQVCHANNEL>(kA)), nullptr); // the plug-in has no record
    QVMODULESTATE *state = manager.GetModuleState(unserved);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->byChannelState, 1);
    // The record must be filled again for each request, or this 5 would show up in the next
    // answer.
    state->wChannelErr = 5; // a caller writing into it does not change the next answer
    state = manager.GetModuleState(unserved);
    EXPECT_EQ(state->byChannelState, 1);
    EXPECT_EQ(state->wChannelCond, 0);
    EXPECT_EQ(state->wChannelErr, 0);
    EXPECT_EQ(state->byMainFrameCond, 0);
    EXPECT_EQ(state->wMainFrameErr, 0);

    MSG consumed{};
    consumed.message = 513;
    MSG passed{};
    passed.message = 512;
    // Message 513 is the one the script lets the plug-in consume, and the manager reports that
    // with -1. Message 512 passes through with 0.
    EXPECT_EQ(manager.PreTranslateMessage(&consumed), -1);
    EXPECT_EQ(manager.PreTranslateMessage(&passed), 0);
}

// Handles not given out, or given back already, are ignored. OnExit frees what is still
// outstanding, so a caller need not return a handle before the end.
TEST_F(AppModuleFixture, TemporaryHandlesAreDistinctAndFreedOnce)
{
    const HQVCHANNEL first = manager.GetTemporaryChannelHandle();
    const HQVCHANNEL second = manager.GetTemporaryChannelHandle();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    manager.FreeTemporaryChannelHandle(first);
    manager.FreeTemporaryChannelHandle(first); // ignored
    manager.FreeTemporaryChannelHandle(Handle<HQVCHANNEL>(0x999));
    EXPECT_EQ(manager.OnExit(), 0); // frees the second
}

// Two channels of one plug-in, the commands installed, the second channel
// the active one; the call log starts empty.
class CommandFixture : public AppModuleFixture
{
  protected:
    // OnCreate installs the commands and has to come before the connect here. Making the second
    // channel active tells commands for the active channel from commands that merely take the
    // first one.
    void SetUp() override
    {
        AppModuleFixture::SetUp();
        manager.SetInitProgress(
            [](const std::string &line) { fakes::AppendCall(kLogVariable, "init " + line); });
        QVUNITINF *unit = composition.AddUnit(0xA0);
        composition.AddSlot(unit, "FAKEMOD", {0x101, 0x102});
        ASSERT_EQ(manager.OnCreate(0), 0);
        ASSERT_EQ(manager.OnConnect(kFrameWindow), 0);
        ASSERT_EQ(manager.SetVisibleChannel(nullptr, kSecond), 1);
        Reset();
    }
    // Removes the log, so the next look starts empty; the files of the operation log are not
    // touched.
    void Reset() { fs::remove(root / "calls.txt"); }
    // The calls whose line starts with one of the prefixes, in order.
    std::vector<std::string> CallsOf(std::initializer_list<const char *> prefixes)
    {
        // Keeps the order of the log. The break makes a line that fits two prefixes count once.
        std::vector<std::string> kept;
        for (const std::string &line : Calls())
            for (const char *prefix : prefixes)
                if (line.rfind(prefix, 0) == 0) {
                    kept.push_back(line);
                    break;
                }
        return kept;
    }
    // The state as the command table stores it. GetCommandState of the manager hands out altered
    // copies for 20010 and 20011, so tests of the stored check have to come here. The command must
    // exist, since the result is dereferenced.
    const QVEXTENDCOMMANDSTATE &Stored(uint32_t command)
    {
        return *manager.GetCommandInfoObject()->GetCommandState(command);
    }

    const HQVCHANNEL kFirst = Handle<HQVCHANNEL>(0x101);
    const HQVCHANNEL kSecond = Handle<HQVCHANNEL>(0x102);
};

// ExecCommand answers 1 for a known command even if no channel could run it, as 20019 shows, and
// the wait cursor is set and taken back around each run. A channel whose ApIfIsUsableFunction
// answers 0 is passed over.
TEST_F(CommandFixture, EachCommandRunsItsFunctionOnItsChannels)
{
    struct Case {
        uint32_t command;
        const char *script;
        std::vector<std::string> calls;
    };
    // In the expected lines the function number is followed by the pointer argument, 0 for null,
    // and then by the value. An operation log line ends with its channel, 0 when the line stands
    // for all units.
    const std::vector<Case> cases = {
        {20013,
         "",
         {"opelog :SOURce:STReam:STOP:AUNit 0", "ApIfUseFunction 0x101 30010 0 0",
          "ApIfUseFunction 0x102 30010 0 0"}},
        // Written once, at the first channel that can run the function.
        {20014,
         "ApIfIsUsableFunction.0x101.30011=0",
         {"opelog :SOURce:EALarm:STARt:AUNit 0", "ApIfUseFunction 0x102 30011 0 1"}},
        {20023,
         "",
         {"opelog :CALCulate:CAPTure:STARt 0x101", "ApIfUseFunction 0x101 30020 0 1",
          "opelog :CALCulate:CAPTure:STARt 0x102", "ApIfUseFunction 0x102 30020 0 1"}},
        {20024,
         "ApIfIsUsableFunction.0x102=0",
         {"opelog :CALCulate:CAPTure:STOP 0x101", "ApIfUseFunction 0x101 30021 0 0"}},
        {20018,
         "",
         {"opelog :MMEMory:LOG:STARt 0", "ApIfUseFunction 0x101 30015 0 1",
          "ApIfUseFunction 0x102 30015 0 1"}},
        {20019, "ApIfIsUsableFunction=0", {}},
        {20008, "", {"ApIfUseFunction 0x101 30001 0 1", "ApIfUseFunction 0x102 30001 0 1"}},
        {20011, "", {"ApIfUseFunction 0x101 30005 0 0", "ApIfUseFunction 0x102 30005 0 0"}},
        {20033, "", {"ApIfUseFunction 0x101 30048 0 0", "ApIfUseFunction 0x102 30048 0 0"}},
        {20036, "", {"ApIfUseFunction 0x101 30051 0 0", "ApIfUseFunction 0x102 30051 0 0"}},
        // The active channel only.
        {20020, "", {"ApIfUseFunction 0x102 30017 0 1"}},
        {20026, "", {"opelog :SOURce:STReam:STOP 0x102", "ApIfUseFunction 0x102 30010 0 0"}},
        {20031, "", {"opelog :CALCulate:CAPTure:STARt 0x102", "ApIfUseFunction 0x102 30020 0 1"}},
        {20029, "ApIfIsUsableFunction.0x102.30013=0", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        // Each case starts from its own script, so the refusals of the case before do not carry
        // over.
        Script("[Answers]\n" + std::string(c.script) + "\n");
        Reset();
        EXPECT_EQ(manager.ExecCommand(c.command), 1);
        EXPECT_EQ(CallsOf({"opelog", "ApIfUseFunction"}), c.calls);
        EXPECT_EQ(CallsOf({"host"}), (std::vector<std::string>{"host wait", "host unwait"}));
    }
}

// The whole command-to-function map, row by row: the function each command
// runs, the value it passes, on which channels (every channel that can run
// it, or the active one) and what goes to the operation log before the
// call (nothing, once with channel 0, or with each channel). Each row runs
// with both channels able, with the first and with the active (second)
// channel refusing the function.
enum class On { All, Active };
// Once writes before the first channel able to run the function, so nothing is logged when none
// is.
enum class Opelog { None, Once, PerChannel };
// One row of the expected map. The text has no channel; MapRowCalls adds 0 or the handle,
// depending on the log kind.
struct MapRow {
    uint32_t command;
    uint32_t function;
    uint32_t value;
    On on;
    const char *text;
    Opelog log;
};
// 20025 to 20032 run the same functions as commands for all channels do, but on the active
// channel: 20012 and 20025 both run 30009. The ids 20006, 20007, 20021 and 20022 are absent, which
// leaves 28 of the 32 from 20005 to 20036.
constexpr MapRow kCommandMap[] = {
    {20005, 30008, 1, On::All, "", Opelog::None}, // inside the initial-setting sequence
    {20008, 30001, 1, On::All, "", Opelog::None},
    {20009, 30001, 0, On::All, "", Opelog::None},
    {20010, 30004, 1, On::All, "", Opelog::None}, // after every channel's preparation
    {20011, 30005, 0, On::All, "", Opelog::None},
    {20012, 30009, 1, On::All, ":SOURce:STReam:STARt:AUNit", Opelog::Once},
    {20013, 30010, 0, On::All, ":SOURce:STReam:STOP:AUNit", Opelog::Once},
    {20014, 30011, 1, On::All, ":SOURce:EALarm:STARt:AUNit", Opelog::Once},
    {20015, 30012, 0, On::All, ":SOURce:EALarm:STOP:AUNit", Opelog::Once},
    {20016, 30013, 1, On::All, ":CALCulate:COUNter:STARt:AUNit", Opelog::Once},
    {20017, 30014, 0, On::All, ":CALCulate:COUNter:STOP:AUNit", Opelog::Once},
    {20018, 30015, 1, On::All, ":MMEMory:LOG:STARt", Opelog::Once},
    {20019, 30016, 0, On::All, ":MMEMory:LOG:STOP", Opelog::Once},
    {20020, 30017, 1, On::Active, "", Opelog::None},
    {20023, 30020, 1, On::All, ":CALCulate:CAPTure:STARt", Opelog::PerChannel},
    {20024, 30021, 0, On::All, ":CALCulate:CAPTure:STOP", Opelog::PerChannel},
    {20025, 30009, 1, On::Active, ":SOURce:STReam:STARt", Opelog::PerChannel},
    {20026, 30010, 0, On::Active, ":SOURce:STReam:STOP", Opelog::PerChannel},
    {20027, 30011, 1, On::Active, ":SOURce:EALarm:STARt", Opelog::PerChannel},
    {20028, 30012, 0, On::Active, ":SOURce:EALarm:STOP", Opelog::PerChannel},
    {20029, 30013, 1, On::Active, ":CALCulate:COUNter:STARt", Opelog::PerChannel},
    {20030, 30014, 0, On::Active, ":CALCulate:COUNter:STOP", Opelog::PerChannel},
    {20031, 30020, 1, On::Active, ":CALCulate:CAPTure:STARt", Opelog::PerChannel},
    {20032, 30021, 0, On::Active, ":CALCulate:CAPTure:STOP", Opelog::PerChannel},
    {20033, 30048, 0, On::All, "", Opelog::None},
    {20034, 30049, 0, On::All, "", Opelog::None},
    {20035, 30050, 0, On::All, "", Opelog::None},
    {20036, 30051, 0, On::All, "", Opelog::None},
};

// The operation-log lines and plug-in function calls a row gives when the
// channels in `able` can run its function (the second channel is active).
std::vector<std::string> MapRowCalls(const MapRow &row, const std::vector<std::string> &able)
{
    // Starts from the channels in the row's scope and drops those that refuse. For 20014 with
    // 0x102 alone able, it gives the log line with channel 0 and then one call for 0x102 with
    // function 30011 and value 1. For an active-scope row with 0x102 refusing it gives nothing.
    std::vector<std::string> targets =
        row.on == On::All ? std::vector<std::string>{"0x101", "0x102"} : std::vector<std::string>{"0x102"};
    std::erase_if(targets, [&](const std::string &ch) { return std::ranges::find(able, ch) == able.end(); });
    const std::string code = std::to_string(row.function);
    std::vector<std::string> calls;
    // All preparations come before the first start, so that the channels can begin close together.
    // The start function is passed by pointer, which the fake logs with an ampersand: 30002 &30004
    // 1.
    if (row.command == 20010) // each able channel prepared for the measurement first
        for (const std::string &ch : targets)
            calls.push_back("ApIfUseFunction " + ch + " 30002 &" + code + " 1");
    for (const std::string &ch : targets) {
        if (row.log == Opelog::PerChannel)
            calls.push_back("opelog " + std::string(row.text) + " " + ch);
        else if (row.log == Opelog::Once && ch == targets.front())
            calls.push_back("opelog " + std::string(row.text) + " 0");
        calls.push_back("ApIfUseFunction " + ch + " " + code + " 0 " + std::to_string(row.value));
    }
    return calls;
}

TEST_F(CommandFixture, EveryCommandOfTheMapRunsItsFunctionValueScopeAndLogText)
{
    // A command added to or dropped from the table here has to be matched by the count, which the
    // state test below also expects from the manager.
    ASSERT_EQ(std::size(kCommandMap), 28u);
    // 20005 asks before it initializes; a standing OK answers it in each of its three runs.
    boxes->setFallback(IDOK); // the initial setting's question
    struct Refusal {
        const char *name;
        const char *channel; // refuses the row's function; nullptr: none does
        std::vector<std::string> able;
    };
    // able repeats what the script leads to, written out by hand so that the expectation does not
    // come from the code under test.
    const Refusal refusals[] = {
        {"both able", nullptr, {"0x101", "0x102"}},
        {"first refuses", "0x101", {"0x102"}},
        {"active refuses", "0x102", {"0x101"}},
    };
    for (const MapRow &row : kCommandMap) {
        for (const Refusal &r : refusals) {
            SCOPED_TRACE(std::to_string(row.command) + " " + r.name);
            std::string script = "[Answers]\n";
            // Names both channel and function, as in ApIfIsUsableFunction.0x102.30011=0, so that
            // other functions, such as the preparation 30002, stay usable.
            if (r.channel != nullptr)
                script += "ApIfIsUsableFunction." + std::string(r.channel) + "." +
                          std::to_string(row.function) + "=0\n";
            Script(script);
            // The initial setting leaves the first channel visible: the
            // second is made the active one again for every run.
            ASSERT_EQ(manager.SetVisibleChannel(nullptr, kSecond), 1);
            Reset();
            EXPECT_EQ(manager.ExecCommand(row.command), 1);
            EXPECT_EQ(CallsOf({"opelog", "ApIfUseFunction"}), MapRowCalls(row, r.able));
        }
    }
}

// Without a visible channel an active-scope command is still known and answers 1, but has no
// channel to run on.
TEST_F(CommandFixture, ActiveCommandsWithoutAVisibleChannelAndUnknownIdsCallNothing)
{
    ASSERT_EQ(manager.SetVisibleChannel(nullptr, nullptr), 1);
    Reset();
    EXPECT_EQ(manager.ExecCommand(20026), 1);
    EXPECT_EQ(CallsOf({"opelog", "ApIfUseFunction"}), std::vector<std::string>{});

    Reset();
    // The gaps in the id range, its two neighbours and zero. They answer 0 and leave the log fully
    // empty, so not even the wait cursor is touched.
    for (uint32_t id : {20004u, 20006u, 20007u, 20021u, 20022u, 20037u, 0u})
        EXPECT_EQ(manager.ExecCommand(id), 0) << id;
    EXPECT_EQ(Calls(), std::vector<std::string>{});
}

// An all-channel command is enabled if at least one channel can run its function, and checked if
// such a channel also reports it enabled. An active-scope command asks the active channel alone,
// which is the first one here.
TEST_F(CommandFixture, StatesFollowTheChannelsAnswers)
{
    // Visible first channel: the active-scope commands ask it.
    ASSERT_EQ(manager.SetVisibleChannel(kFirst, nullptr), 1);
    Script("[Answers]\n"
           "ApIfIsUsableFunction.0x101.30010=0\n" // stream stop: only the second can
           "ApIfIsEnableFunction.0x102.30010=0\n" // ... and it is not enabled
           "ApIfIsEnableFunction.0x101.30009=0\n" // stream start: enabled on the second
           "ApIfIsUsableFunction.30011=0\n"       // error insertion: nobody
           "ApIfIsEnableFunction.30004=0\n"       // not measuring
           "ApIfIsUsableFunction.30001=0\n"
           "ApIfIsUsableFunction.30005=0\n");
    struct Expect {
        uint32_t command;
        int32_t enable, check;
    };
    // 20013 is enabled through the second channel but unchecked, as that channel does not report
    // 30010 enabled. 20012 is checked through the second channel, while 20025 asks the first,
    // which is usable but not enabled. 20026 is off because the first channel cannot run 30010.
    const Expect expected[] = {
        {20005, 1, 0}, {20008, 0, 0}, {20009, 0, 0}, {20011, 0, 0}, {20012, 1, 1}, {20013, 1, 0},
        {20014, 0, 0}, {20015, 1, 1}, {20025, 1, 0}, {20026, 0, 0}, {20027, 0, 0}, {20033, 0, 0},
    };
    for (const Expect &e : expected) {
        SCOPED_TRACE(e.command);
        const QVEXTENDCOMMANDSTATE *state = manager.GetCommandState(e.command);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->nEnable, e.enable);
        EXPECT_EQ(state->nCheck, e.check);
    }

    // 20010 and 20011 come as unchecked copies whose icon tells the state.
    const QVEXTENDCOMMANDSTATE *start = manager.GetCommandState(20010);
    const QVEXTENDCOMMANDSTATE *stop = manager.GetCommandState(20011);
    // Not measuring gives icon 4023 for start and 144 for stop; measuring gives 143 and 4024.
    EXPECT_EQ(QvIconResourceId(start->hIcon), 4023);
    EXPECT_EQ(QvIconResourceId(stop->hIcon), 144);
    EXPECT_EQ(manager.IsMeasuring(), 0);
    // The host's status bit is enough for a running measurement, although 30004 is still scripted
    // as not enabled.
    host.statusCondition = 0x0010;
    EXPECT_EQ(manager.IsMeasuring(), 1);
    EXPECT_EQ(QvIconResourceId(manager.GetCommandState(20010)->hIcon), 143);
    EXPECT_EQ(QvIconResourceId(manager.GetCommandState(20011)->hIcon), 4024);
    host.statusCondition = 0;
    Script("[Answers]\n"); // 30004 usable and enabled: the stored check says measuring
    start = manager.GetCommandState(20010);
    // The stored state is checked while the copy handed out is not: the copy shows a measurement
    // by its icon.
    EXPECT_EQ(Stored(20010).nCheck, 1);
    EXPECT_EQ(start->nCheck, 0);
    EXPECT_NE(start, &Stored(20010));
    EXPECT_EQ(QvIconResourceId(start->hIcon), 143);
    EXPECT_EQ(manager.IsMeasuring(), 1);

    // Without plug-ins nothing but the initial setting can run.
    manager.OnDisconnect();
    // A manager that has its commands but no plug-ins. It shares the fixture's host, whose status
    // was set back to 0 above.
    CQvApAppModuleMng bare{&host};
    ASSERT_EQ(bare.OnCreate(0), 0);
    for (const QvSystemCommand &command : QvSystemCommands()) {
        // The system table also lists commands of other owners, which this manager does not answer
        // for.
        if (command.owner != QvCommandOwner::AppModuleMng)
            continue;
        SCOPED_TRACE(command.def.dwCommandID);
        const QVEXTENDCOMMANDSTATE *state = bare.GetCommandState(command.def.dwCommandID);
        ASSERT_NE(state, nullptr);
        // 20005 stays enabled because the initial setting does work of the host's besides the
        // plug-ins' functions.
        EXPECT_EQ(state->nEnable, command.def.dwCommandID == 20005 ? 1 : 0);
    }
    EXPECT_EQ(bare.GetCommandInfoObject()->GetCount(), 28u);
}

// The time is read once, from the channel whose state marks it as the time source, and the same
// start time goes to both channels, so that their streams start together.
TEST_F(CommandFixture, StreamStartTakesTheModuleTimeFourSecondsAhead)
{
    struct Case {
        const char *time; // module time of the time-source channel
        const char *start;
    };
    // Four seconds are added with the carry into minutes and hours: 10:15:58 gives 10:16:02,
    // 10:59:57 gives 11:00:01, and 23:59:56 wraps to midnight.
    const Case cases[] = {
        {"Hour=10\nMinute=15\nSecond=58", "10:16:02"},
        {"Hour=10\nMinute=15\nSecond=20", "10:15:24"},
        {"Hour=10\nMinute=59\nSecond=57", "11:00:01"},
        {"Hour=23\nMinute=59\nSecond=56", "00:00:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        // State 8 on the second channel makes it the time source. Taking the second one shows that
        // the source is searched for and not assumed to be the first channel.
        Script(std::string("[Answers]\nChannelState.0x102=8\nApIfGetModuleCurrentTime=0\n[Time]\n") + c.time +
               "\n");
        Reset();
        EXPECT_EQ(manager.ExecCommand(20012), 1);
        EXPECT_EQ(CallsOf({"ApIfGetModuleCurrentTime", "ApIfUseFunction"}),
                  (std::vector<std::string>{"ApIfGetModuleCurrentTime 0x102",
                                            "ApIfUseFunction 0x101 30009 " + std::string(c.start) + " 1",
                                            "ApIfUseFunction 0x102 30009 " + std::string(c.start) + " 1"}));
    }

    // A time source that cannot read its time, and no time source: no time.
    for (const char *script : {"ChannelState.0x102=8\nApIfGetModuleCurrentTime=5", "ChannelState=4"}) {
        SCOPED_TRACE(script);
        Script(std::string("[Answers]\n") + script + "\n");
        Reset();
        EXPECT_EQ(manager.ExecCommand(20012), 1);
        // Without a time the streams are still started; the pointer argument is then null and is
        // logged as 0.
        EXPECT_EQ(
            CallsOf({"ApIfUseFunction"}),
            (std::vector<std::string>{"ApIfUseFunction 0x101 30009 0 1", "ApIfUseFunction 0x102 30009 0 1"}));
    }
}

// The exact sequence matters: status bit 4096 is on while the managers and channels are being
// reset and off before a channel is made visible, and the start-up notices come last.
TEST_F(CommandFixture, InitialSettingRunsItsStepsInOrder)
{
    // 0x00004E25 is 20005. The second channel is asked for 30008 and refuses, so it gets no
    // ApIfUseFunction, but it still receives the start-up notice. The host is reset before the
    // plug-ins are.
    const std::vector<std::string> sequence = {
        "host wait",
        "init CQvApAppModuleMng::ExecCommand(nCommandID = 0x00004E25) running...",
        "init SetStatusBit() running...(1)",
        "host status 4096 on",
        "init InitializeAllManager() running...",
        "host initialize all",
        "init UpdateWindow() running...",
        "host repaint 0x1234",
        "init UpdateWindow() finished.",
        "init ApIfIsUsableFunction(EXCMD_INIT_SETTING) running...[Module:Fake channel]",
        "ApIfIsUsableFunction 0x101 30008",
        "init ApIfIsUsableFunction(EXCMD_INIT_SETTING) finished.[Module:Fake channel]",
        "init ApIfUseFunction(EXCMD_INIT_SETTING) running...[Module:Fake channel]",
        "ApIfUseFunction 0x101 30008 0 1",
        "init ApIfUseFunction(EXCMD_INIT_SETTING) finished.[Module:Fake channel]",
        "init ApIfIsUsableFunction(EXCMD_INIT_SETTING) running...[Module:Fake channel]",
        "ApIfIsUsableFunction 0x102 30008",
        "init ApIfIsUsableFunction(EXCMD_INIT_SETTING) finished.[Module:Fake channel]",
        "init SetStatusBit() running...(2)",
        "host status 4096 off",
        "init GetMainWindowHandle() running...",
        "host foreground 0x1234",
        "init SetFocus() running...",
        "init SetVisibleChannel() running...",
        "ApIfNotifyActiveState 0x101 1",
        "init PostDelayMessage() running...",
        "host post 33069",
        "init ApIfNotifyStartupFinished() running...[Module:Fake channel]",
        "ApIfNotifyStartupFinished 0x101",
        "init ApIfNotifyStartupFinished() finished.[Module:Fake channel]",
        "init ApIfNotifyStartupFinished() running...[Module:Fake channel]",
        "ApIfNotifyStartupFinished 0x102",
        "init ApIfNotifyStartupFinished() finished.[Module:Fake channel]",
        "init ExecCommand() finished.",
        "host unwait",
    };
    // A refused question ends the command before the status bit is set. The wait cursor was on by
    // then and has to be taken back on this path too.
    const std::vector<std::string> canceled = {
        "host wait", "init CQvApAppModuleMng::ExecCommand(nCommandID = 0x00004E25) running...",
        "init Initialize is canceled.", "host unwait"};
    struct Case {
        const char *name;
        bool locked, remote;
        int answer;
        std::size_t boxes;
        // Refers to one of the two lists above, which outlive the cases.
        const std::vector<std::string> &calls;
    };
    // With the panel locked or under remote control no question is asked and the setting runs as
    // if confirmed. Their answer IDCANCEL is there to make a question asked by mistake show up as
    // a canceled run.
    const Case cases[] = {
        {"OK", false, false, IDOK, 1, sequence},
        {"Cancel", false, false, IDCANCEL, 1, canceled},
        {"locked", true, false, IDCANCEL, 0, sequence},
        {"remote", false, true, IDCANCEL, 0, sequence},
    };
    // The second channel offers no initial settings.
    Script("[Answers]\nApIfIsUsableFunction.0x102.30008=0\n");
    // The recorder keeps the boxes of earlier cases, so the expected total grows from case to
    // case.
    std::size_t shown = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.panelLock = c.locked;
        host.remote = c.remote;
        // Scripted just where a box is expected, so that no unused answer is left for a later
        // case.
        if (c.boxes == 1)
            boxes->script({c.answer});
        Reset();
        EXPECT_EQ(manager.ExecCommand(20005), 1);
        EXPECT_EQ(CallsOf({"host", "init", "ApIfIsUsableFunction 0x101 30008",
                           "ApIfIsUsableFunction 0x102 30008", "ApIfUseFunction", "ApIfNotify"}),
                  c.calls);
        const auto shownBoxes = boxes->boxes();
        ASSERT_EQ(shownBoxes.size(), shown + c.boxes);
        if (c.boxes == 1) {
            EXPECT_EQ(shownBoxes.back().text, "OK to initialize all settings?");
            EXPECT_EQ(shownBoxes.back().caption, "Initialize");
            EXPECT_EQ(shownBoxes.back().type, MB_OKCANCEL | MB_ICONQUESTION);
        }
        shown += c.boxes;
    }
}

// Reads the parameter as a QVCOMMANDSTATECHANGE, so it belongs on the command info object. The
// manager's own sink gets a channel handle as parameter, which must not be read this way. An event
// becomes a line such as "10010 20010 1": event, command, value.
class CountingSink : public IQvEventSink
{
  public:
    void RaiseEvent(DWORD eventId, void *parameter) override
    {
        const auto *change = static_cast<const QVCOMMANDSTATECHANGE *>(parameter);
        events.push_back(std::to_string(eventId) + " " + std::to_string(change->dwCommandID) + " " +
                         std::to_string(change->nValue));
    }
    std::vector<std::string> events;
};

// Each able channel is prepared with 30002, then the manager polls until the prepared channels
// report that function enabled again, and then it starts them with 30004. After five polls without
// success it gives up and starts none.
TEST_F(CommandFixture, MeasurementStartWaitsForEveryPreparedChannel)
{
    // Ready: the answer of ApIfIsEnableFunction(channel, 30002) before the
    // polls, and from which poll on it is non-zero again (0: never).
    struct Case {
        const char *name;
        const char *script;
        int readyFromPoll;
        int polls;
        std::vector<std::string> calls;
    };
    // The preparation goes to both channels before the first poll.
    const std::vector<std::string> prepareBoth = {"ApIfUseFunction 0x101 30002 &30004 1",
                                                  "ApIfUseFunction 0x102 30002 &30004 1"};
    auto with = [](std::vector<std::string> lines, std::vector<std::string> more) {
        lines.insert(lines.end(), more.begin(), more.end());
        return lines;
    };
    // "late" is not ready at polls 1 and 2 and starts after poll 3. "one channel" neither prepares
    // nor starts the channel that cannot run 30004. "none" reports 30002 not enabled from the
    // outset, so there is no preparation, no poll and no event.
    const std::vector<Case> cases = {
        {"at once", "", 1, 1,
         with(prepareBoth, {"ApIfUseFunction 0x101 30004 0 1", "ApIfUseFunction 0x102 30004 0 1"})},
        {"late", "", 3, 3,
         with(prepareBoth, {"ApIfUseFunction 0x101 30004 0 1", "ApIfUseFunction 0x102 30004 0 1"})},
        {"never", "", 0, 5, prepareBoth},
        {"one channel",
         "ApIfIsUsableFunction.0x102.30004=0\n",
         1,
         1,
         {"ApIfUseFunction 0x101 30002 &30004 1", "ApIfUseFunction 0x101 30004 0 1"}},
        {"none", "ApIfIsEnableFunction.30002=0\n", 1, 0, {}},
    };
    CountingSink sink;
    manager.GetCommandInfoObject()->SetEventSink(&sink);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Not measuring before the start, whatever the plug-ins say.
        const std::string base = std::string("[Answers]\nApIfIsEnableFunction.30004=0\n") + c.script;
        Script(base);
        // Brings the stored check to 0 first. The start then changes it to 1, and that change is
        // what raises the event; from a stored 1 there would be none.
        manager.UpdateCommandStates();
        ASSERT_EQ(Stored(20010).nCheck, 0);
        sink.events.clear();
        host.polls = 0;
        // Simulates the plug-in's progress: until the chosen poll the script denies 30002, and
        // from then on it is the base script again. The callback refers to the loop's variables,
        // so it must not run outside its own iteration.
        host.onPoll = [&](int poll) {
            if (c.readyFromPoll == 0 || poll < c.readyFromPoll)
                Script(base + "ApIfIsEnableFunction.30002=0\n");
            else
                Script(base);
        };
        Reset();
        EXPECT_EQ(manager.ExecCommand(20010), 1);
        EXPECT_EQ(host.polls, c.polls);
        EXPECT_EQ(CallsOf({"ApIfUseFunction"}), c.calls);
        // The event also comes in the "never" case, so it belongs to the preparation and not to a
        // successful start.
        EXPECT_EQ(sink.events,
                  c.calls.empty() ? std::vector<std::string>{} : std::vector<std::string>{"10010 20010 1"});
        // The states are recomputed from the plug-ins' answers at the end.
        EXPECT_EQ(Stored(20010).nCheck, 0);
    }
    // The sink is local to this test, while the manager lives on into TearDown, so the pointer has
    // to be taken back.
    manager.GetCommandInfoObject()->SetEventSink(nullptr);
}

// InitChannelSettings asks for 30008 first and runs it just where it is usable, so the second
// channel is asked and left alone. UseFunctionOnAllChannels passes its value, 7, without asking.
TEST_F(CommandFixture, ChannelWideCallsAndStartUpNotices)
{
    Script("[Answers]\nApIfIsUsableFunction.0x102.30008=0\n");
    manager.InitChannelSettings(kFirst);
    manager.InitChannelSettings(kSecond);
    manager.InitChannelSettings(Handle<HQVCHANNEL>(0x999)); // served by nobody
    EXPECT_EQ(manager.UseFunctionOnAllChannels(30032, 7), 1);
    EXPECT_EQ(manager.NotifyStartupFinished(0), 0);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"ApIfIsUsableFunction 0x101 30008", "ApIfUseFunction 0x101 30008 0 1",
                                        "ApIfIsUsableFunction 0x102 30008", "ApIfUseFunction 0x101 30032 0 7",
                                        "ApIfUseFunction 0x102 30032 0 7", "ApIfNotifyStartupFinished 0x101",
                                        "ApIfNotifyStartupFinished 0x102"}));
}

// Channel A and B of one plug-in for the parameter relay.
class ParameterFixture : public CommandFixture
{
  protected:
    // Keeps the address of value and not its contents: the variable has to outlive the entry, and
    // a later change to it is seen by the next use of the entry.
    QVPARAMVALUE Entry(HQVCHANNEL channel, uint32_t id, int32_t &value, int32_t index = 0)
    {
        return QVPARAMVALUE{channel, id, index, &value, sizeof value};
    }
};

// The four entries become one call per channel. Parameter 1 of the first channel is staged as 5
// and later as 9, so it is sent once, with 9, at the place of its first change and before
// parameter 2. In the log each bracket holds flags, parameter, index and value.
TEST_F(ParameterFixture, UpdateSendsEachChannelItsChangesInFirstChangeOrder)
{
    int32_t v[] = {5, 7, 6, 9};
    const QVPARAMVALUE entries[] = {Entry(kFirst, 1, v[0]), Entry(kSecond, 1, v[1]), Entry(kFirst, 2, v[2]),
                                    Entry(kFirst, 1, v[3])}; // restaged: the last value stays
    // Unit 1, slot 2 and channel 3 are distinct, so that a mix-up would show in the logged U1S2C3.
    // The lookup answers with the same record whatever the handle.
    QVSLOTINFO slot{};
    QVUNITINF unit{};
    QVCHANNELINFO info{};
    unit.dwUnitID = 1;
    slot.dwSlotID = 2;
    slot.lpUnitInfo = &unit;
    info.dwChannelID = 3;
    info.lpSlotInfo = &slot;
    const auto lookup = [&](HQVCHANNEL) -> const QVCHANNELINFO * { return &info; };

    EXPECT_EQ(QvApUpdateParameter(manager, entries, 4, lookup), 1);
    EXPECT_EQ(CallsOf({"ApIfChangeParameter"}),
              (std::vector<std::string>{"ApIfChangeParameter 0x101 [1 1 0 =9] [1 2 0 =6]",
                                        "ApIfChangeParameter 0x102 [1 1 0 =7]"}));

    // A refusal ends the update before the next channel, logged with the
    // channel's place.
    Script("[Answers]\nApIfChangeParameter.0x101=2\n");
    Reset();
    // The first channel answers 2, so the update reports 0 and the second channel does not get its
    // change. What the first was sent is not taken back here.
    EXPECT_EQ(QvApUpdateParameter(manager, entries, 4, lookup), 0);
    EXPECT_EQ(CallsOf({"ApIfChangeParameter"}),
              (std::vector<std::string>{"ApIfChangeParameter 0x101 [1 1 0 =9] [1 2 0 =6]"}));
    EXPECT_EQ(Count(LogText(), "Fail in changing parameter. CH:0x00000101 ParamCount:02 USC:U1S2C3"), 1);

    // An unserved channel, a value of no bytes: nothing reaches a plug-in.
    Reset();
    const QVPARAMVALUE unserved[] = {Entry(Handle<HQVCHANNEL>(0x999), 1, v[0]), Entry(kFirst, 1, v[1])};
    // The unserved channel comes first, and the valid entry after it is not sent either.
    EXPECT_EQ(QvApUpdateParameter(manager, unserved, 2, lookup), 0);
    QVPARAMVALUE empty = Entry(kFirst, 1, v[0]);
    // A value without bytes is refused before a plug-in is called, although its pointer is valid.
    empty.dwSize = 0;
    EXPECT_EQ(QvApUpdateParameter(manager, &empty, 1, lookup), 0);
    EXPECT_EQ(CallsOf({"ApIfChangeParameter"}), std::vector<std::string>{});
}

// Walks through the life of the staged access: refused before Begin, collecting after it, read
// back with the changes laid over the plug-in's answers, and empty again after End. The plug-in
// receives no change in the whole course.
TEST_F(ParameterFixture, StagedAccessKeepsChangesUntilEnd)
{
    CQvApParameterStaged staged(manager);
    int32_t value = 4;
    uint32_t size = sizeof value;
    QVPARAMINFO info{};
    const QVPARAMVALUE entry = Entry(kFirst, 1, value);
    // Answer 5 means that staging has not begun. It applies to reads as well, so a caller cannot
    // use this access for plain queries outside Begin and End.
    EXPECT_EQ(staged.SetParameterValueList(&entry, 1), 5);
    EXPECT_EQ(staged.GetParameterValue(kFirst, 1, 0, &value, &size), 5);
    EXPECT_EQ(staged.GetParameterInfo(kFirst, 1, &info), 5);
    EXPECT_EQ(staged.StageParameterValue(kFirst, 1, 0, &value, &size), 5);

    staged.Begin();
    int32_t count = -1;
    // Nothing is staged yet, so the list is null and the count is written as 0, over the -1 set
    // before.
    EXPECT_EQ(staged.GetChangedChannels(&count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(staged.SetParameterValue(kSecond, 3, 1, &value, sizeof value), 0);
    // The entry points to value, so the list staged next carries 11, while the second channel's
    // staged change was made with 4.
    value = 11;
    EXPECT_EQ(staged.SetParameterValueList(&entry, 1), 0);
    // 9 reports the null pointer and 10 the value without bytes. Both must leave the store as it
    // is, which the count of 1 confirms.
    EXPECT_EQ(staged.StageParameterValue(kFirst, 1, 0, nullptr, &size), 9);
    // A first value of no bytes is refused and leaves no record behind.
    const uint32_t none = 0;
    EXPECT_EQ(staged.StageParameterValue(kFirst, 8, 0, &value, &none), 10);
    EXPECT_EQ(staged.GetChangeList(kFirst)->nCount, 1);

    // A staged value is read back; a smaller destination is refused; an
    // unstaged one is the plug-in's answer.
    int32_t read = 0;
    uint32_t capacity = sizeof read;
    // The capacity goes in by pointer. Four bytes are enough for the staged 11, two are refused
    // with 9, and index 7 has no staged value, so the plug-in's answer 3 comes through.
    EXPECT_EQ(staged.GetParameterValue(kFirst, 1, 0, &read, &capacity), 0);
    EXPECT_EQ(read, 11);
    uint16_t small = 0;
    capacity = sizeof small;
    EXPECT_EQ(staged.GetParameterValue(kFirst, 1, 0, &small, &capacity), 9);
    capacity = sizeof read;
    EXPECT_EQ(staged.GetParameterValue(kFirst, 1, 7, &read, &capacity), 3);

    // A changed description is staged field by field and overlaid on reads.
    Script("[Answers]\nApIfGetParameterInfo=0\n[Parameter]\nEnable=1\n");
    // The description comes from the plug-in, which the script lets answer 0 with Enable=1. It is
    // the base that the staged description is compared with.
    ASSERT_EQ(staged.GetParameterInfo(kFirst, 1, &info), 0);
    const uint8_t mask[] = {0x05};
    QVPARAMINFO next = info;
    next.bEnable = 0;
    next.nEntryCount = 3;
    next.lpOfferedMask = mask;
    EXPECT_EQ(staged.StageParameterInfo(kFirst, 1, &next), 0);
    QVPARAMINFO other = next;
    // A description that names another parameter than the call does is refused with 1 and not
    // staged.
    other.dwParameterID = 2;
    EXPECT_EQ(staged.StageParameterInfo(kFirst, 1, &other), 1);
    QVPARAMINFO overlaid{};
    // The plug-in would still answer Enable=1; the 0 comes from the staged description laid over
    // it. The mask must have been copied, since the caller's array need not outlive the call.
    ASSERT_EQ(staged.GetParameterInfo(kFirst, 1, &overlaid), 0);
    EXPECT_EQ(overlaid.bEnable, 0);
    ASSERT_NE(overlaid.lpOfferedMask, nullptr);
    EXPECT_NE(overlaid.lpOfferedMask, mask) << "the store keeps its own copy";
    EXPECT_EQ(overlaid.lpOfferedMask[0], 0x05);

    // The direct update and change calls are refused with 1 in this access.
    EXPECT_EQ(staged.UpdateParameterValueList(&entry, 1), 1);
    EXPECT_EQ(staged.ChangeParameter(kFirst, 1, &next), 1);

    const HQVCHANNEL *channels = staged.GetChangedChannels(&count);
    ASSERT_EQ(count, 2);
    // The second channel comes first because its change was staged first; the order is neither
    // that of the handles nor that of the slots.
    EXPECT_EQ(channels[0], kSecond);
    EXPECT_EQ(channels[1], kFirst);
    const QVPARAMCHANGELIST *list = staged.GetChangeList(kFirst);
    ASSERT_NE(list, nullptr);
    // The description's changes join the parameter's staged value.
    ASSERT_EQ(list->nCount, 1);
    // Value and description changes of one parameter share a record, whose flags are joined. The
    // value's index and size are kept beside the description's fields.
    EXPECT_EQ(list->lpChanges[0].dwFlags, QVPARAM_CHANGE_VALUE | QVPARAM_CHANGE_ENABLE | QVPARAM_CHANGE_MASK);
    EXPECT_EQ(list->lpChanges[0].nIndex, 0);
    EXPECT_EQ(list->lpChanges[0].dwSize, sizeof value);
    list = staged.GetChangeList(kSecond);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->nCount, 1);
    EXPECT_EQ(list->lpChanges[0].dwFlags, QVPARAM_CHANGE_VALUE);
    EXPECT_EQ(list->lpChanges[0].nIndex, 1);

    // A change list is taken into the store: its values, then its
    // descriptions against the plug-in's.
    int32_t listed = 21;
    // Two changes of parameter 6, one for its value and one for its visibility. They end in a
    // single record, so the second channel's list grows from one record, parameter 3, to two.
    QVPARAMCHANGE changes[2] = {};
    changes[0].dwFlags = QVPARAM_CHANGE_VALUE;
    changes[0].hChannel = kSecond;
    changes[0].dwParameterID = 6;
    changes[0].dwSize = sizeof listed;
    changes[0].lpValue = &listed;
    changes[1].dwFlags = QVPARAM_CHANGE_VISIBLE;
    changes[1].hChannel = kSecond;
    changes[1].dwParameterID = 6;
    changes[1].bVisible = 0;
    QVPARAMCHANGELIST changeList{2, changes};
    EXPECT_EQ(staged.ChangeParameterList(&changeList), 0);
    list = staged.GetChangeList(kSecond);
    ASSERT_EQ(list->nCount, 2);
    EXPECT_EQ(list->lpChanges[1].dwParameterID, 6u);
    EXPECT_EQ(list->lpChanges[1].dwFlags, QVPARAM_CHANGE_VALUE | QVPARAM_CHANGE_VISIBLE);
    EXPECT_EQ(*static_cast<const int32_t *>(list->lpChanges[1].lpValue), 21);
    // The value is copied into the store as well, so the caller may reuse its variable after the
    // call.
    EXPECT_NE(list->lpChanges[1].lpValue, &listed);
    EXPECT_EQ(CallsOf({"ApIfChangeParameter", "ApIfSetParameterValue"}), std::vector<std::string>{});

    // Drops what was staged without sending it, and later calls get 5 again. A caller that wants
    // the changes sent has to fetch the lists before this.
    staged.End();
    EXPECT_EQ(staged.GetChangeList(kFirst), nullptr);
    EXPECT_EQ(staged.SetParameterValueList(&entry, 1), 5);
}

// The direct access passes calls on to the plug-in, but checks a list first: entries of more than
// one channel, an empty list and a channel without a plug-in have answers of their own.
TEST_F(ParameterFixture, DirectAccessReachesThePlugInAndChecksItsLists)
{
    CQvApParameterDirect direct(manager);
    int32_t value = 3;
    QVPARAMVALUE entries[] = {Entry(kFirst, 1, value), Entry(kSecond, 1, value)};
    const HQVCHANNEL unserved = Handle<HQVCHANNEL>(0x999);
    QVPARAMVALUE stray = Entry(unserved, 1, value);
    QVPARAMINFO info{};
    uint32_t size = sizeof value;
    struct Case {
        const char *name;
        int32_t got, want;
    };
    // The calls run here, in the order of the rows, while the array is being built; the loop below
    // just compares. 6 stands for mixed channels, 9 for an empty or null list, 7 for an unserved
    // channel and 1 for the staging call, which this access refuses. The 3 and the last 0 but one
    // are the plug-in's own answers.
    const Case cases[] = {
        {"mixed list", direct.SetParameterValueList(entries, 2), 6},
        {"mixed update", direct.UpdateParameterValueList(entries, 2), 6},
        {"empty list", direct.SetParameterValueList(entries, 0), 9},
        {"null changes", direct.ChangeParameterList(nullptr), 9},
        {"unserved list", direct.SetParameterValueList(&stray, 1), 7},
        {"unserved value", direct.GetParameterValue(unserved, 1, 0, &value, &size), 7},
        {"unserved info", direct.GetParameterInfo(unserved, 1, &info), 7},
        {"unserved change", direct.ChangeParameter(unserved, 1, &info), 7},
        {"stage", direct.StageParameterInfo(kFirst, 1, &info), 1},
        {"plug-in value", direct.GetParameterValue(kFirst, 1, 0, &value, &size), 3},
        {"plug-in list", direct.UpdateParameterValue(kFirst, 1, 0, &value, sizeof value), 0},
        {"reserved", direct.Reserved1() + direct.Reserved2(1), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;

    // A description without differences still reaches the plug-in, as one
    // record without flags; one of another parameter does not.
    Script("[Answers]\nApIfGetParameterInfo=0\n");
    Reset();
    // Reads the description that the following changes are compared with. The script keeps the
    // plug-in's answer the same, so the second change still differs in visibility.
    ASSERT_EQ(direct.GetParameterInfo(kFirst, 4, &info), 0);
    EXPECT_EQ(direct.ChangeParameter(kFirst, 4, &info), 0);
    info.bVisible = 0;
    EXPECT_EQ(direct.ChangeParameter(kFirst, 4, &info), 0);
    info.dwParameterID = 5;
    // The description says 5 and the call says 4, so it is refused before the plug-in is reached.
    EXPECT_EQ(direct.ChangeParameter(kFirst, 4, &info), 1);
    // In the records [0 4 -1] and [16 4 -1], 0 means no difference, 16 is the visibility flag, 4
    // the parameter, and index -1 marks a change that concerns no single value.
    EXPECT_EQ(CallsOf({"ApIfChangeParameter", "ApIfUpdateParameterValueList"}),
              (std::vector<std::string>{"ApIfChangeParameter 0x101 [0 4 -1]",
                                        "ApIfChangeParameter 0x101 [16 4 -1]"}));
}

// Codes are matched whole. 0x30011 lies between two frequency codes and ends like Hz, yet has no
// text. 0x21 follows the highest plain code, 0x20, and 0 must not match an entry either.
TEST(ValueUnits, CodesAndTheirTexts)
{
    const std::pair<uint32_t, const char *> cases[] = {
        {0x20011, "MHz"},   {0x40011, "GHz"},  {0x11, "Hz"},    {0x12, "\u03A9"},
        {0x5, "s"},         {0x8000005, "ps"}, {0x16, "bit/s"}, {0x1, "%"},
        {0x30011, nullptr}, {0x0, nullptr},    {0x21, nullptr},
    };
    for (const auto &[code, text] : cases) {
        SCOPED_TRACE(code);
        // Null needs a comparison of its own, because EXPECT_STREQ compares texts and the absent
        // unit has none.
        if (text == nullptr)
            EXPECT_EQ(FindValueUnit(code), nullptr);
        else
            EXPECT_STREQ(FindValueUnit(code), text);
    }
}

} // namespace
