// The manager's run end to end through its C interface, as the main program
// drives it: create, connect to emulated units whose modules name the fake
// plug-in in Ver.txt, disconnect, exit; the framework's module link to an
// emulated module with a personality; plug-in problems and a failing unit
// check; a connection lost on communication's thread and the error
// disconnect's box shown by the manager; the system-configuration restart
// through the fake Launcher, and through the real one over the emulated own
// unit on its local-plan port.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "CQvLog.h"
#include "CmIf.h"
#include "FakeCallLog.h"
#include "FakeMainHost.h"
#include "FreePorts.h"
#include "LoopbackCommunication.h"

#include "codec/Frame.h"
#include "emulator/server.h"
#include "emulator/unitlink.h"
#include "framework/Channel.h"
#include "framework/CommControl.h"
#include "framework/ParamConv.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"
#include "manager/CQvCmCommunicationMng.h"
#include "transport/CQvCmICMP.h"

#include "port/message.h"
#include "port/msgbox.h"
#include "port/paths.h"
#include "port/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{

class AnsweringPinger : public port::Pinger
{
  public:
    bool echo(const uint8_t[4], int) override { return true; }
};

// The emulated units carry "MU100G" modules and an "Ext" board.
const char *const kFakePlugin = "MU100G,INFO,TestFakeModuleApp.dll,Fake module\n"
                                "Ext,INFO,TestFakeModuleApp.dll,Fake extension\n";

std::vector<std::string> Starting(const std::vector<std::string> &lines,
                                  const std::vector<std::string> &prefixes)
{
    std::vector<std::string> kept;
    for (const std::string &line : lines)
        for (const std::string &prefix : prefixes)
            if (line.rfind(prefix, 0) == 0) {
                kept.push_back(line);
                break;
            }
    return kept;
}

class StartUp : public ::testing::Test
{
  protected:
    static constexpr int kSteadyTimeoutMs = 20000;
    static constexpr int kSilenceTimeoutMs = 400;

    void SetUp() override
    {
        CQvAmHarrowin::ResetConnectionLostReportForTest();
        program = fs::path(port::programDir());
        fs::create_directories(program / "SysFile");
        fs::create_directories(program / "Log");
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        callLog = program / ("calls-" + name + ".log");
        launcherLog = program / ("launcher-" + name + ".log");
        fs::remove(callLog);
        fs::remove(launcherLog);
        const fs::path script = program / ("script-" + name + ".ini");
        std::ofstream(script) << "[Answers]\nApIfIsUsableFunction=1\n";
        setenv("ORVELIN_FAKE_PLUGIN_LOG", callLog.c_str(), 1);
        setenv("ORVELIN_FAKE_PLUGIN_SCRIPT", script.c_str(), 1);
        setenv("ORVELIN_FAKE_LAUNCHER_LOG", launcherLog.c_str(), 1);
        unsetenv("ORVELIN_FAKE_LAUNCHER_EXIT");

        std::ofstream(program / "Ver.txt") << verText;
        std::ofstream(program / "SysFile" / "SelUnit.txt") << "1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
        WriteSettings("TRUE");

        boxes = std::make_shared<port::RecordingMessageBox>();
        previousBoxes = port::setMessageBoxService(boxes);
        CQvCmICMP::SetPinger(std::make_shared<AnsweringPinger>());

        fakes::ServeTwoUnits(program.string(), unit1, unit2, server1, server2, subFlashConflict);
    }

    void TearDown() override
    {
        QvAmHarrowin().JoinLauncherThread();
        QvAmHarrowin().SetHooks({});
        AmIfDisconnectDevice();
        AmIfExit();
        CQvCmCommunicationMng::ReplaceInstance(nullptr);
        server1.stop();
        server2.stop();
        port::setMessageBoxService(previousBoxes);
    }

    // SysFile\Orvelin.ini with [System] NoBackup (none when empty). A
    // reply later than the receive timeout disconnects its unit with a box:
    // by default far above any stall of a busy machine; short only where a
    // case makes a unit fall silent.
    void WriteSettings(const std::string &noBackup, int receiveTimeoutMs = kSteadyTimeoutMs)
    {
        std::ofstream ini(program / "SysFile" / "Orvelin.ini");
        ini << "[Communication]\nSendTimeout=" << kSteadyTimeoutMs << "\nReceiveTimeout=" << receiveTimeoutMs
            << "\n[System]\n";
        if (!noBackup.empty())
            ini << "NoBackup=" << noBackup << "\n";
        ini << "[Log]\nDebugProfile=1\n";
    }

    // Serves delayed messages until `done` holds (the UI thread's loop).
    template <typename P> bool PumpUntil(P &&done, int ms = 5000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        MSG idle{};
        while (std::chrono::steady_clock::now() < until) {
            AmIfPreTranslateMessage(&idle);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    // Every channel of the composition, in walk order.
    static std::vector<HQVCHANNEL> CompositionChannels()
    {
        std::vector<HQVCHANNEL> channels;
        const QVCOMPOSITEINFO *composition = CmIfGetCompositionInfo();
        for (const QVUNITINF *unit : composition->aUnitInfo) {
            if (unit == nullptr)
                continue;
            for (int s = 0; s < unit->nSlotCount; ++s)
                if (const QVSLOTINFO *slot = unit->aSlotInfo[s])
                    for (int c = 0; c < slot->nChannelCount; ++c)
                        if (slot->aChannelInfo[c] != nullptr)
                            channels.push_back(slot->aChannelInfo[c]->hChannel);
        }
        return channels;
    }

    static std::vector<HQVCHANNEL> ChannelList()
    {
        int32_t count = 0;
        HQVCHANNEL *list = AmIfGetChannelList(&count);
        return list == nullptr ? std::vector<HQVCHANNEL>{} : std::vector<HQVCHANNEL>(list, list + count);
    }

    // The second unit's slot 1 speaks as the application; the manager is
    // created and connected, and `channels` are the composition's three.
    void StartWithApplication(const emulator::ModuleApplication &app, std::vector<HQVCHANNEL> &channels)
    {
        unit2.defineApplication("100GbE", app);
        ASSERT_TRUE(unit2.setPersonality(1, "100GbE"));
        ASSERT_EQ(AmIfCreate(0, host.MainWindow()), 0);
        ASSERT_EQ(AmIfConnectDevice(host.ModuleFrame()), 0);
        channels = CompositionChannels();
        ASSERT_EQ(channels.size(), 3u);
    }

    std::vector<std::string> Calls() const { return fakes::ReadCalls(callLog.string()); }

    // What the fake plug-in must have seen for one start-up over `channels`.
    std::vector<std::string> ExpectedStartCalls(const std::vector<HQVCHANNEL> &channels) const
    {
        std::vector<std::string> lines{"ApIfCreate " +
                                       std::to_string(reinterpret_cast<uintptr_t>(host.MainWindow()))};
        std::string bind =
            "ApIfBindModule " + fakes::Hex(host.ModuleFrame()) + " " + std::to_string(channels.size());
        for (HQVCHANNEL channel : channels)
            bind += " " + fakes::Hex(channel);
        lines.push_back(bind);
        for (HQVCHANNEL channel : channels)
            lines.push_back("ApIfUseFunction " + fakes::Hex(channel) + " 30008 0 1"); // no parameter, value 1
        return lines;
    }

    bool HostGot(DWORD event, int32_t value = 0)
    {
        const auto events = host.Events();
        return std::any_of(events.begin(), events.end(), [&](const fakes::FakeMainHost::Event &e) {
            return e.id == event && e.value == value;
        });
    }

    std::string verText = kFakePlugin;
    bool subFlashConflict = false;
    fs::path program;
    fs::path callLog;
    fs::path launcherLog;
    fakes::FakeMainHost host;
    emulator::UnitLinkUnit unit1;
    emulator::UnitLinkUnit unit2;
    emulator::Server server1;
    emulator::Server server2;
    std::shared_ptr<port::RecordingMessageBox> boxes;
    std::shared_ptr<port::MessageBoxService> previousBoxes;
};

// The backup file names of the composition's three bound channels: unit 1
// slot 1 channels 1 and 2, unit 2 slot 1 channel 1.
const char *const kBackupNames[] = {"Backup.dat", "Backup_01.dat", "Backup_01_02_01.dat"};

const std::vector<std::string> kLifeCycleCalls{"ApIfCreate", "ApIfBindModule", "ApIfUseFunction", "ApIfExit"};

TEST_F(StartUp, CreateConnectBindDisconnectExit)
{
    ASSERT_EQ(AmIfCreate(0, host.MainWindow()), 0);
    EXPECT_EQ(AmIfIsStartUp(), 1);
    EXPECT_EQ(AmIfIsAppInitialized(), 0);
    host.Register(&AmIfAddEventReceiver);

    ASSERT_EQ(AmIfConnectDevice(host.ModuleFrame()), 0);
    EXPECT_EQ(AmIfIsAppInitialized(), 1);
    EXPECT_EQ(AmIfIsStartUp(), 0);

    const std::vector<HQVCHANNEL> channels = CompositionChannels();
    ASSERT_EQ(channels.size(), 3u) << "two module channels and the extension board";
    EXPECT_EQ(ChannelList(), channels);
    for (HQVCHANNEL channel : channels) {
        EXPECT_EQ(AmIfIsUsableChannel(channel), 1);
        EXPECT_NE(AmIfGetAppDllHandle(channel), nullptr);
    }
    EXPECT_EQ(AmIfGetAppDllHandle(channels[0]), AmIfGetAppDllHandle(channels[2])) << "one library for all";
    // One library, created once, bound once with every channel, and each
    // channel given its initial settings (no backup is kept).
    EXPECT_EQ(Starting(Calls(), kLifeCycleCalls), ExpectedStartCalls(channels));
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_EQ(QvAmHarrowin().GetChannelTitle(channels[1], true, true), "1:1:2 MU100G Fake module");
    EXPECT_EQ(QvAmHarrowin().FindChannelHandle(1, 1, 2), channels[1]);
    EXPECT_EQ(QvAmHarrowin().FindChannelHandle(1, 1, 9), nullptr);

    // The end of the connect announces the panel state on the next message.
    EXPECT_FALSE(HostGot(10013));
    MSG none{};
    AmIfPreTranslateMessage(&none);
    EXPECT_TRUE(HostGot(10013));

    const std::string record = (program / "Log" / "DebugProfile.ini").string();
    ASSERT_EQ(AmIfDisconnectDevice(), 0);
    EXPECT_EQ(port::profileString(record, "Exit", "Status"), "DisconnectDevice() finished.");
    EXPECT_EQ(AmIfIsAppInitialized(), 0);
    EXPECT_TRUE(ChannelList().empty());
    EXPECT_EQ(AmIfIsUsableChannel(channels[0]), 0);
    EXPECT_EQ(CmIfGetCompositionInfo()->aUnitInfo[0], nullptr) << "units disconnected";
    std::vector<std::string> expected = ExpectedStartCalls(channels);
    expected.push_back("ApIfExit");
    EXPECT_EQ(Starting(Calls(), kLifeCycleCalls), expected);

    host.Unregister(&AmIfRemoveEventReceiver);
    EXPECT_EQ(AmIfExit(), 0);
    EXPECT_EQ(AmIfGetCommandCount(), 0);
    EXPECT_EQ(port::profileString(record, "Exit", "Status"), "Exit() finished.");
}

// The system alarm over the fake plug-in: the module states it reports for
// its channels give the lamps, the buzzer's tone, the latched alarms and the
// dialog's rows, and the new alarm is sent to the main window; the check
// timer runs from connect to disconnect.
TEST_F(StartUp, PluginModuleStatesRaiseTheSystemAlarm)
{
    ASSERT_EQ(AmIfCreate(0, host.MainWindow()), 0);
    host.Register(&AmIfAddEventReceiver);
    ASSERT_EQ(AmIfConnectDevice(host.ModuleFrame()), 0);
    CQvAmHarrowin &app = QvAmHarrowin();
    EXPECT_TRUE(app.Errors.IsTimerRunning());
    const std::vector<HQVCHANNEL> channels = CompositionChannels();
    ASSERT_EQ(channels.size(), 3u);

    // Channel 1: alarm 3 and tone 1; channel 3: alarm 7 and lamp 6.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::ofstream(program / ("script-" + name + ".ini"))
        << "[Answers]\nApIfIsUsableFunction=1\n"
        << "ChannelCond." << fakes::Hex(channels[0]) << "=34\nChannelErr." << fakes::Hex(channels[0])
        << "=3\n"
        << "ChannelCond." << fakes::Hex(channels[2]) << "=514\nChannelErr." << fakes::Hex(channels[2])
        << "=7\n";
    host.Clear();
    app.Errors.MonitorAlarms();

    auto led = [](uint32_t id) {
        int32_t status = -1;
        EXPECT_EQ(AmIfGetLEDStatus(id, &status), 0);
        return status;
    };
    EXPECT_EQ(led(2), 1);
    EXPECT_EQ(led(6), 1);
    EXPECT_EQ(led(7), 0);
    EXPECT_EQ(app.Buzzer.GetAlarmToneOn(), 1);
    EXPECT_EQ(app.Buzzer.GetAlarmTone(), 2);
    EXPECT_TRUE(HostGot(10016, 0));
    const auto messages = host.Messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [&](const fakes::FakeMainHost::Message &m) {
                                return m.window == host.MainWindow() && m.message == 33170;
                            }),
              1);

    std::vector<std::string> latched;
    const QvErErrorDlgRunner previous = QvErSetErrorDlgRunner([&](CQvErErrorDlg &dialog, HWND owner) {
        EXPECT_EQ(owner, host.MainWindow());
        for (const CQvErErrorDlg::Row &row : dialog.GetRows())
            if (row.time != CQvErErrorDlg::kNotLatched)
                latched.push_back(row.label);
    });
    EXPECT_EQ(app.Errors.ExecCommand(20007), 1);
    QvErSetErrorDlgRunner(previous);
    EXPECT_EQ(latched, (std::vector<std::string>{"PPG/ED Temperature", "Wave Form Temperature"}));

    ASSERT_EQ(AmIfDisconnectDevice(), 0);
    EXPECT_FALSE(app.Errors.IsTimerRunning());
    host.Unregister(&AmIfRemoveEventReceiver);
    // The initial state of every sub-manager clears the latched alarms.
    app.InitializeAllManager();
    EXPECT_FALSE(app.Errors.HasLatchedAlarm());
}

// The end-to-end run over a plug-in built from the framework: loaded from
// ModuleAppDll, every entry point bound, each channel given a window, and
// the records it hands out hold the application's values.
TEST_F(StartUp, FrameworkPluginLoadsBindsAndAnswers)
{
    std::ofstream(program / "Ver.txt") << "MU100G,INFO,TestFrameworkApp.dll,100GbE\n"
                                          "Ext,INFO,TestFrameworkApp.dll,Extension\n";
    ASSERT_EQ(AmIfCreate(0, host.MainWindow()), 0);
    ASSERT_EQ(AmIfConnectDevice(host.ModuleFrame()), 0);
    const std::vector<HQVCHANNEL> channels = CompositionChannels();
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(ChannelList(), channels);

    const CQvApIfAPIIF *plugin = QvAmHarrowin().AppModules.GetAppModuleIF(channels[0]);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->m_name, "TestFrameworkApp.dll");
    EXPECT_EQ(QvAmHarrowin().AppModules.GetAppModuleIF(channels[2]), plugin) << "one library for all";
    const auto lib = plugin->m_library.get();
    ASSERT_NE(lib, nullptr);
    for (const QvApIfEntry &entry : kQvApIfEntries)
        EXPECT_EQ(lib->symbol(entry.name) != nullptr, std::string(entry.name) != "ApIfReqExeDem")
            << entry.name;

    const QVAPPINFO *info = plugin->ApIfApplicationInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dwApplicationID, 0u);
    EXPECT_STREQ(info->lpszApplicationName, "100GbE");
    EXPECT_STREQ(info->lpszVersion, "3.02");
    EXPECT_STREQ(info->lpszCreatedDate, "");

    std::vector<HWND> windows;
    for (HQVCHANNEL channel : channels) {
        const QVWINDOWINFO *window = AmIfGetWindowInfo(channel);
        ASSERT_NE(window, nullptr);
        EXPECT_NE(window->hWindow, nullptr);
        EXPECT_EQ(window->lWindowSize, 1u);
        EXPECT_STREQ(window->lpszTitle, "100GbE");
        windows.push_back(window->hWindow);
        const QVMODULESTATE *state = AmIfGetModuleState(channel);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->byChannelState, 0u);
        EXPECT_EQ(state->wChannelCond, 0u);
        QVTIMEINFO time{};
        EXPECT_EQ(plugin->ApIfGetModuleCurrentTime(channel, &time), 5);
    }
    EXPECT_NE(windows[0], windows[1]) << "a window per channel";

    EXPECT_EQ(plugin->ApIfGetFileDataTypeCount(channels[0]), 2);
    const QVFILEDATATYPEINFO *settings = plugin->ApIfGetFileDataTypeInfo(channels[0], 0);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->dwDataTypeID, 40002u);
    EXPECT_STREQ(settings->lpszDataTypeName, "Module setting data");
    EXPECT_STREQ(settings->lpszBinaryFileExtension, "E10");
    const QVFILEDATATYPEINFO *report = plugin->ApIfGetFileDataTypeInfo(channels[0], 1);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->dwDataTypeID, 40003u);
    EXPECT_STREQ(report->lpszTextFileExtension, "csv");
    EXPECT_EQ(plugin->ApIfGetFileDataTypeInfo(channels[0], 2), nullptr);
    EXPECT_EQ(plugin->ApIfGetPrintTypeCount(channels[0]), 0);
    EXPECT_EQ(AmIfIsUsableFunction(channels[0], 30008), -1);
    EXPECT_EQ(AmIfIsUsableFunction(channels[0], 30013), -1)
        << "the base window offers its measurement control's functions";
    EXPECT_TRUE(boxes->boxes().empty());

    // The end of the plug-in: a second exit finds no application object.
    EXPECT_EQ(plugin->ApIfExit(), 0);
    EXPECT_EQ(plugin->ApIfExit(), 5);
    EXPECT_EQ(plugin->ApIfApplicationInfo(), nullptr);
    EXPECT_EQ(AmIfDisconnectDevice(), 0);
    EXPECT_TRUE(ChannelList().empty());
    EXPECT_EQ(AmIfExit(), 0);
}

// The module link end to end: a channel's TCommControl writes a setting
// group to a module that speaks as an application, whose item store then
// holds each item with its id, slot and value bytes; an operation moves only
// its own function.
TEST_F(StartUp, ModuleLinkReachesTheEmulatedModule)
{
    emulator::ModuleApplication app;
    app.bigEndian = true;
    app.itemWidths = {{48, 1}, {49, 2}, {52, 4}};
    // The module channels are the second unit's slot 1.
    std::vector<HQVCHANNEL> channels;
    ASSERT_NO_FATAL_FAILURE(StartWithApplication(app, channels));

    framework::TCommControl comm(channels[0]);
    ASSERT_EQ(comm.SlotNo(), 1);
    const bool savedSwap = framework::NeedSwap();
    framework::SetNeedSwap(true);
    // Group 2 is items 48, 49 and 52; item 64 belongs to another group.
    framework::TParamMgr params(true);
    params.Add(std::make_unique<framework::TIntParameter>(52, "c", 0x789ABCDE, 0, 0xFFFFFFFF,
                                                          framework::fpHex, 4, 0));
    params.Add(std::make_unique<framework::TIntParameter>(64, "other", 7, 0, 255, framework::fpHex, 1, 0));
    params.Add(std::make_unique<framework::TIntParameter>(48, "a", 0x12, 0, 255, framework::fpHex, 1, 0));
    params.Add(
        std::make_unique<framework::TIntParameter>(49, "b", 0x3456, 0, 0xFFFF, framework::fpHex, 2, 0));
    EXPECT_TRUE(comm.SendParameters(2, params, nullptr));
    framework::SetNeedSwap(savedSwap);

    std::optional<emulator::ModulePersonality> module = unit2.personality(1);
    ASSERT_TRUE(module.has_value());
    EXPECT_EQ(module->packetsWritten(), 1u);
    using Item = emulator::SettingItem;
    const std::map<uint16_t, Item> expected = {
        {48, Item{1, {0x12}}}, {49, Item{1, {0x34, 0x56}}}, {52, Item{1, {0x78, 0x9A, 0xBC, 0xDE}}}};
    EXPECT_EQ(module->settingGroup(2), expected);

    // Counter and stream start; the stream stops; a code no function has is
    // refused and changes nothing.
    const struct {
        int32_t code;
        bool ok;
        uint32_t state;
    } operations[] = {{0, true, 1}, {4, true, 1}, {5, true, 0}, {99, false, 77}};
    for (const auto &op : operations) {
        SCOPED_TRACE(op.code);
        uint32_t state = 77;
        EXPECT_EQ(comm.DoOperation(op.code, state), op.ok);
        EXPECT_EQ(state, op.state);
    }
    module = unit2.personality(1);
    ASSERT_TRUE(module.has_value());
    EXPECT_TRUE(module->running(emulator::ModuleFunction::Counter));
    EXPECT_FALSE(module->running(emulator::ModuleFunction::Stream));
    EXPECT_FALSE(module->running(emulator::ModuleFunction::ErrAlarm));
    EXPECT_EQ(module->settingGroup(2), expected) << "operations leave the settings alone";
}

// A channel window's whole set reaches an emulated module group by group, in
// the window's order (42 before 6, under the 6 the module knows it by); a
// group the module refuses ends the run with the manager's code for the
// unit's refusal, and the groups after it are not sent.
TEST_F(StartUp, SendAllSettingsReachesTheEmulatedModule)
{
    emulator::ModuleApplication app;
    app.bigEndian = true;
    app.itemWidths = {{1, 2}, {48, 1}, {96, 2}, {128, 1}, {129, 1}, {145, 1}, {146, 1}, {160, 1}};
    std::vector<HQVCHANNEL> channels;
    ASSERT_NO_FATAL_FAILURE(StartWithApplication(app, channels));

    const bool savedSwap = framework::NeedSwap();
    framework::SetNeedSwap(true);
    framework::TChannel form(nullptr, channels[0]);
    framework::TParamMgr &params = form.Parameters();
    for (const auto &[id, width] : app.itemWidths)
        params.Add(std::make_unique<framework::TIntParameter>(id, "p" + std::to_string(id), id & 0x7F, 0,
                                                              width == 1 ? 0xFF : 0xFFFF, framework::fpHex,
                                                              width, 0));

    // (packet id, first item) of every setting packet the unit was sent.
    auto sentPackets = [&] {
        std::vector<std::pair<uint32_t, uint16_t>> sent;
        for (const emulator::LinkRequest &r : unit2.requests()) {
            // Header, slot, count, data sum; item id and size; the packet's
            // group, length, count and zero; its first item's id.
            if (r.command != XCMD_WRITEDATA || r.frame.size() < 44)
                continue;
            const std::vector<uint8_t> &f = r.frame;
            sent.emplace_back(uint32_t(f[26]) << 24 | uint32_t(f[27]) << 16 | uint32_t(f[28]) << 8 | f[29],
                              uint16_t(f[42] << 8 | f[43]));
        }
        return sent;
    };

    unit2.clearRequests();
    form.SendAllSettings();
    const std::vector<std::pair<uint32_t, uint16_t>> order = {{0, 1},   {2, 48},  {4, 96}, {6, 129},
                                                              {6, 128}, {7, 145}, {8, 160}};
    EXPECT_EQ(sentPackets(), order);
    std::optional<emulator::ModulePersonality> module = unit2.personality(1);
    ASSERT_TRUE(module.has_value());
    using Item = emulator::SettingItem;
    EXPECT_EQ(module->settingGroup(0), (std::map<uint16_t, Item>{{1, Item{1, {0x00, 0x01}}}}));
    EXPECT_EQ(module->settingGroup(6),
              (std::map<uint16_t, Item>{{128, Item{1, {0x00}}}, {129, Item{1, {0x01}}}}));
    EXPECT_EQ(module->settingGroup(8), (std::map<uint16_t, Item>{{160, Item{1, {0x20}}}}));

    // The module no longer knows item 145's width: group 7 does not decode.
    app.itemWidths.erase(145);
    unit2.defineApplication("100GbE", app);
    unit2.clearRequests();
    params.SetIntValue(160, 0x21);
    try {
        form.SendAllSettings();
        ADD_FAILURE() << "the refused group raised nothing";
    } catch (const framework::EParameterError &e) {
        EXPECT_EQ(e.Message(), "Error on sending data (code=1304)");
    }
    EXPECT_EQ(sentPackets(), decltype(order)(order.begin(), order.end() - 1)) << "group 7 was tried last";
    module = unit2.personality(1);
    ASSERT_TRUE(module.has_value());
    EXPECT_EQ(module->settingGroup(8), (std::map<uint16_t, Item>{{160, Item{1, {0x20}}}}))
        << "not sent again";
    framework::SetNeedSwap(savedSwap);
}

// Library problems are reported and leave the channels unserved; the
// connect itself goes on.
TEST_F(StartUp, PluginProblemsLeaveTheChannelsUnserved)
{
    struct Case {
        const char *name;
        const char *verText;
        const char *box; // "" for none
    };
    const Case cases[] = {
        {"required entry missing",
         "MU100G,INFO,TestApNoPrint.dll,No print\nExt,INFO,TestApNoPrint.dll,No print\n", ""},
        {"library missing",
         "MU100G,INFO,TestApGhost.dll,Not installed\nExt,INFO,TestApGhost.dll,Not installed\n",
         "Cannot open application software. DLL file does not exist."},
        {"module without a row", "OTHER,INFO,TestFakeModuleApp.dll,Other\n",
         "An installed module does not support this software version;  upgrade the software to the latest "
         "version."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(program / "Ver.txt") << c.verText;
        auto recorder = std::make_shared<port::RecordingMessageBox>();
        port::setMessageBoxService(recorder);
        ASSERT_EQ(AmIfCreate(0, host.MainWindow()), 0);
        EXPECT_EQ(AmIfConnectDevice(host.ModuleFrame()), 0);
        EXPECT_EQ(AmIfIsAppInitialized(), 1);
        EXPECT_TRUE(ChannelList().empty());
        EXPECT_TRUE(Calls().empty()) << "the fake plug-in was never created";
        const auto shown = recorder->boxes();
        if (*c.box == '\0') {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), CompositionChannels().size()) << "one box per channel";
            EXPECT_EQ(shown[0].text, c.box);
            EXPECT_EQ(shown[0].owner, host.MainWindow());
        }
        AmIfDisconnectDevice();
        AmIfExit();
    }
}

class StartUpSubFlashConflict : public StartUp
{
  protected:
    void SetUp() override
    {
        subFlashConflict = true;
        StartUp::SetUp();
    }
};

// A unit that fails the unit check ends the application: the box, then
// disconnect and exit, and the message loop is told to quit with 406.
TEST_F(StartUpSubFlashConflict, UnitCheckFailureEndsTheApplication)
{
    ASSERT_EQ(AmIfCreate(0, host.MainWindow()), 0);
    EXPECT_EQ(AmIfConnectDevice(host.ModuleFrame()), 406);
    const auto shown = boxes->boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Unit Check");
    EXPECT_EQ(shown[0].type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(AmIfIsAppInitialized(), 0);
    EXPECT_TRUE(ChannelList().empty());
    EXPECT_EQ(CmIfGetCompositionInfo()->aUnitInfo[0], nullptr) << "units disconnected";
    EXPECT_EQ(AmIfGetCommandCount(), 0) << "the exit ran";
    EXPECT_TRUE(Calls().empty());

    MSG m{};
    bool quit = false;
    while (port::PeekMessage(&m, nullptr, 0, 0, port::PM_REMOVE))
        if (m.message == port::WM_QUIT) {
            EXPECT_EQ(m.wParam, 406u);
            quit = true;
        }
    EXPECT_TRUE(quit);
}

// Without a readable unit selection nothing connects: the start says so in
// a box and in the log, rather than leaving an empty window.
TEST_F(StartUp, NoUnitSelectionIsSaidOnScreenAndInTheLog)
{
    const fs::path selection = program / "SysFile" / "SelUnit.txt";
    const std::string noUnit = "No unit is connected. Check the unit selection (SysFile\\SelUnit.txt) and "
                               "the units; the log names the cause.";
    struct Case {
        const char *name;
        const char *content; // null: no file
        std::string box;     // what the file tells, then the general text
    };
    const Case cases[] = {
        {"missing", nullptr, "The unit selection SysFile\\SelUnit.txt is missing. " + noUnit},
        {"empty", "", "The unit selection SysFile\\SelUnit.txt is empty. " + noUnit},
        {"blank", " \r\n\n", "The unit selection SysFile\\SelUnit.txt is empty. " + noUnit},
        {"three flags", "1,1,0,0\n", noUnit},
        {"own unit not selected", "1,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n", noUnit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(selection);
        if (c.content != nullptr)
            std::ofstream(selection) << c.content;
        const fs::path logDir = program / "Log" / "no-unit";
        fs::remove_all(logDir);
        fs::create_directories(logDir);
        boxes = std::make_shared<port::RecordingMessageBox>();
        port::setMessageBoxService(boxes);

        ASSERT_EQ(AmIfCreate(0, host.MainWindow()), 0);
        CQvLog *log = CQvLog::GetInstance();
        log->Close();
        log->SetOutputDir((logDir.string() + "/").c_str());
        log->SetOutputType(CQvLog::OUTPUT_OPERATION | CQvLog::OUTPUT_EXCEPTION);
        log->Open();
        EXPECT_EQ(AmIfConnectDevice(host.ModuleFrame()), 0);
        EXPECT_EQ(CmIfGetCompositionInfo()->aUnitInfo[0], nullptr);
        EXPECT_TRUE(ChannelList().empty());
        const auto shown = boxes->boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, "Connect");
        EXPECT_EQ(shown[0].text, c.box);
        EXPECT_EQ(shown[0].type & MB_ICONMASK, MB_ICONERROR);
        AmIfDisconnectDevice();
        AmIfExit();
        log->Close();
        log->SetOutputType(0);
        std::string text;
        for (const auto &entry : fs::directory_iterator(logDir)) {
            std::ifstream in(entry.path());
            text.append(std::istreambuf_iterator<char>(in), {});
        }
        EXPECT_NE(text.find("The units could not be connected (code=1001); is the unit selection "
                            "SysFile\\SelUnit.txt missing, unreadable or without its own unit?"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(c.box), std::string::npos) << text;
    }
}

// A unit lost on communication's thread: one report on the UI thread, the
// main window asked to close; a second loss shows nothing more.
TEST_F(StartUp, LostUnitIsReportedOnceAndClosesTheMainWindow)
{
    ASSERT_EQ(AmIfCreate(0, host.MainWindow()), 0);
    ASSERT_EQ(AmIfConnectDevice(host.ModuleFrame()), 0);
    ASSERT_FALSE(ChannelList().empty());

    server2.stop();
    ASSERT_TRUE(PumpUntil([&] { return !boxes->boxes().empty(); }));
    server1.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // more keep-alive rounds
    PumpUntil([] { return false; }, 100);

    const auto shown = boxes->boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.rfind("Module not found.\n\n", 0), 0u) << shown[0].text;
    EXPECT_EQ(shown[0].caption, "Connection lost");
    EXPECT_EQ(shown[0].type & MB_ICONMASK, MB_ICONINFORMATION);

    host.Pump();
    int closes = 0;
    for (const auto &message : host.Messages())
        if (message.window == host.MainWindow() && message.message == port::WM_CLOSE && message.wParam == 1)
            ++closes;
    EXPECT_EQ(closes, 1);

    // The main program's shutdown after the close.
    EXPECT_EQ(AmIfDisconnectDevice(), 0);
    EXPECT_EQ(AmIfExit(), 0);
    EXPECT_EQ(Starting(Calls(), {"ApIfExit"}).size(), 1u);
}

// The error disconnect's box, end to end. Met on the keep-alive timer's
// thread, it is not shown there: the UI thread shows it from the queue,
// before the connection-lost report.
TEST_F(StartUp, KeepAliveErrorBoxIsShownOnTheUiThreadBeforeTheLossReport)
{
    WriteSettings("TRUE", kSilenceTimeoutMs);
    ASSERT_EQ(AmIfCreate(0, host.MainWindow()), 0);
    ASSERT_EQ(AmIfConnectDevice(host.ModuleFrame()), 0);

    unit2.injectFault({XCMD_KEEPALIVE, emulator::LinkFaultKind::Silence});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!QvAmHarrowin().IsConnectionLost() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(QvAmHarrowin().IsConnectionLost());
    EXPECT_TRUE(boxes->boxes().empty()) << "nothing is shown on the timer thread";

    ASSERT_TRUE(PumpUntil([&] { return boxes->boxes().size() == 2; }));
    const auto shown = boxes->boxes();
    EXPECT_EQ(shown[0].owner, nullptr);
    EXPECT_EQ(shown[0].text, "Connection Disconnect.");
    EXPECT_EQ(shown[0].caption, "Timeout Error");
    EXPECT_EQ(shown[0].type, MB_OK);
    EXPECT_EQ(shown[1].text.rfind("Module not found.\n\n", 0), 0u) << shown[1].text;
    EXPECT_EQ(shown[1].caption, "Connection lost");
}

// Shows "Connection Disconnect." until released; records every box.
class HeldDisconnectBoxes : public port::MessageBoxService
{
  public:
    int show(HWND, const std::string &text, const std::string &caption, UINT) override
    {
        std::unique_lock<std::mutex> g(lock);
        shown.push_back(text + "|" + caption);
        entered.notify_all();
        if (text == "Connection Disconnect.")
            wake.wait(g, [this] { return released; });
        return IDOK;
    }
    void Release()
    {
        std::lock_guard<std::mutex> g(lock);
        released = true;
        wake.notify_all();
    }
    std::vector<std::string> Shown()
    {
        std::lock_guard<std::mutex> g(lock);
        return shown;
    }

    std::mutex lock;
    std::condition_variable entered;
    std::condition_variable wake;
    std::vector<std::string> shown;
    bool released = false;
};

// Met by a command, the box is shown at once on the caller's thread, and
// while it is open every other exchange on that link waits.
TEST_F(StartUp, CommandErrorBoxIsShownAtOnceAndHoldsTheLink)
{
    WriteSettings("TRUE", kSilenceTimeoutMs);
    auto held = std::make_shared<HeldDisconnectBoxes>();
    port::setMessageBoxService(held);
    ASSERT_EQ(AmIfCreate(0, host.MainWindow()), 0);
    ASSERT_EQ(AmIfConnectDevice(host.ModuleFrame()), 0);
    const QVUNITINF *unit = CmIfGetCompositionInfo()->aUnitInfo[0];
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->aSlotLogicInfo[1], nullptr);
    HQVCONNECTION link = unit->aSlotLogicInfo[1]->hConnection;

    unit2.injectFault({XCMD_OPERATION, emulator::LinkFaultKind::ShortReply, 0, 3});
    std::atomic<int32_t> first{-1};
    std::thread caller([&] {
        uint32_t value = 0;
        first = AmIfOperateModule(link, 1, &value);
    });
    {
        std::unique_lock<std::mutex> g(held->lock);
        ASSERT_TRUE(held->entered.wait_for(g, std::chrono::seconds(5), [&] { return !held->shown.empty(); }));
    }
    std::atomic<bool> secondDone{false};
    std::atomic<int32_t> second{-1};
    std::thread other([&] {
        uint32_t value = 0;
        second = AmIfOperateModule(link, 2, &value);
        secondDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(secondDone.load()) << "the link's exchange waits while the box is open";
    EXPECT_EQ(first.load(), -1);
    held->Release();
    caller.join();
    other.join();
    EXPECT_EQ(first.load(), QV_CM_TIMEOUT);
    EXPECT_EQ(second.load(), QV_CM_NOT_CONNECTED);

    ASSERT_TRUE(PumpUntil([&] { return held->Shown().size() == 2; }));
    const auto shown = held->Shown();
    EXPECT_EQ(shown[0], "Connection Disconnect.|Timeout Error");
    EXPECT_EQ(shown[1].rfind("Module not found.\n\n", 0), 0u) << shown[1];
}

// The restart through the Launcher: success reconnects and rebinds; failure
// reports, stays disconnected and no longer leaves the manager busy.
TEST_F(StartUp, SystemConfigurationRestartThroughTheLauncher)
{
    ASSERT_EQ(AmIfCreate(0, host.MainWindow()), 0);
    host.Register(&AmIfAddEventReceiver);
    ASSERT_EQ(AmIfConnectDevice(host.ModuleFrame()), 0);
    const std::size_t channelCount = ChannelList().size();
    ASSERT_GT(channelCount, 0u);

    CQvAmHarrowin &am = QvAmHarrowin();
    static const char kArguments[] =
        "1 100GbE_Fr NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE";
    am.SetSystemConfigBusy(1); // as the remote command does
    am.PostDelayMessage(WM_AM_SYSTEM_CONFIG, 0, reinterpret_cast<LPARAM>(kArguments));
    ASSERT_TRUE(PumpUntil([&] { return am.IsSystemConfigBusy() == 0; }));

    EXPECT_EQ(fakes::ReadCalls(launcherLog.string()),
              std::vector<std::string>{std::string(kArguments) + " /N"});
    EXPECT_EQ(AmIfIsAppInitialized(), 1);
    EXPECT_EQ(ChannelList().size(), channelCount);
    EXPECT_EQ(Starting(Calls(), {"ApIfCreate"}).size(), 2u) << "the plug-in came back";
    EXPECT_EQ(Starting(Calls(), {"ApIfExit"}).size(), 1u);
    EXPECT_TRUE(HostGot(10016, 1));
    HQVCHANNEL first = nullptr;
    HQVCHANNEL second = nullptr;
    AmIfGetVisibleChannel(&first, &second);
    EXPECT_EQ(first, ChannelList().front());
    EXPECT_TRUE(boxes->boxes().empty());

    // A Launcher that fails: the box, the units stay disconnected, and the
    // next request runs again instead of being refused as busy.
    setenv("ORVELIN_FAKE_LAUNCHER_EXIT", "3", 1);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        am.SetSystemConfigBusy(1);
        am.PostDelayMessage(WM_AM_SYSTEM_CONFIG, 0, reinterpret_cast<LPARAM>(kArguments));
        ASSERT_TRUE(PumpUntil([&] { return am.IsSystemConfigBusy() == 0; }));
        const auto shown = boxes->boxes();
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(attempt));
        EXPECT_EQ(shown.back().caption, ":SYSTtem:CONFig");
        EXPECT_EQ(shown.back().type & MB_ICONMASK, MB_ICONERROR);
        EXPECT_EQ(shown.back().text.front(), '[');
        const std::string tail = "] Launcher: exit with code 0x3";
        ASSERT_GE(shown.back().text.size(), tail.size());
        EXPECT_EQ(shown.back().text.substr(shown.back().text.size() - tail.size()), tail);
        EXPECT_EQ(AmIfIsAppInitialized(), 0);
        EXPECT_TRUE(ChannelList().empty());
        EXPECT_EQ(CmIfGetCompositionInfo()->aUnitInfo[0], nullptr);
        EXPECT_EQ(fakes::ReadCalls(launcherLog.string()).size(), static_cast<std::size_t>(1 + attempt));
    }
    host.Unregister(&AmIfRemoveEventReceiver);
}

// A restart whose Launcher cannot run (none in the program folder, or an
// argument text the run cannot hold, also when it comes without the remote
// command's check) does not let the units go: the box tells why, the
// channels stay bound and the manager is ready for the next request.
TEST_F(StartUp, SystemConfigurationRestartWithoutALauncherKeepsTheUnits)
{
    ASSERT_EQ(AmIfCreate(0, host.MainWindow()), 0);
    ASSERT_EQ(AmIfConnectDevice(host.ModuleFrame()), 0);
    const std::vector<HQVCHANNEL> channels = ChannelList();
    ASSERT_FALSE(channels.empty());
    const std::size_t exits = Starting(Calls(), {"ApIfExit"}).size();

    // The program folder's Launcher is put back however the case ends.
    const fs::path launcher = program / "Launcher";
    const fs::path aside = program / "Launcher.aside";
    fs::rename(launcher, aside);
    struct PutBack {
        fs::path from, to;
        ~PutBack()
        {
            std::error_code ignored;
            fs::rename(from, to, ignored);
        }
    } putBack{aside, launcher};

    static const char kArguments[] = "1 100GbE_Fr NONE";
    static const std::string kTooLong = "1" + std::string(300, 'x');
    struct Case {
        const char *what;
        bool launcher;
        const char *arguments;
        const char *reason;
    };
    const Case cases[] = {
        {"no Launcher", false, kArguments, "] Failed to start Launcher (error 2)"},
        {"arguments too long", true, kTooLong.c_str(), "] Failed to start Launcher (error 7)"},
    };
    CQvAmHarrowin &am = QvAmHarrowin();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.launcher)
            fs::copy_file(aside, launcher, fs::copy_options::overwrite_existing);
        const std::size_t shownBefore = boxes->boxes().size();
        am.SetSystemConfigBusy(1); // as the remote command does
        am.PostDelayMessage(WM_AM_SYSTEM_CONFIG, 0, reinterpret_cast<LPARAM>(c.arguments));
        ASSERT_TRUE(PumpUntil([&] { return am.IsSystemConfigBusy() == 0; }));
        const auto shown = boxes->boxes();
        ASSERT_EQ(shown.size(), shownBefore + 1);
        EXPECT_EQ(shown.back().caption, ":SYSTtem:CONFig");
        EXPECT_EQ(shown.back().type & MB_ICONMASK, MB_ICONERROR);
        const std::string reason = c.reason;
        ASSERT_GE(shown.back().text.size(), reason.size());
        EXPECT_EQ(shown.back().text.substr(shown.back().text.size() - reason.size()), reason);
        EXPECT_EQ(AmIfIsAppInitialized(), 1);
        EXPECT_EQ(ChannelList(), channels);
        EXPECT_EQ(Starting(Calls(), {"ApIfExit"}).size(), exits) << "no plug-in was let go";
        EXPECT_FALSE(fs::exists(launcherLog));
        fs::remove(launcher);
    }
}

// The restart through the real Launcher over the emulated own unit, served
// on its local-plan port where the Launcher's own communication finds it
// (the program folder's plan, moved to free ports for the case):
// " /N" switches slot 1 from "100GbE_Fr" to "40GbE_Fr" and resets it, the
// Launcher hands back 0, and the manager reconnects and binds the slot's
// channels again. A wanted position 9 without a module is reported with the
// Launcher's 32-bit code, whose low 8 bits alone would read as success.
TEST_F(StartUp, SystemConfigurationRestartThroughTheRealLauncher)
{
    server1.stop();
    server2.stop();
    unit1.updateModule(1, 0, [](QVMODULEINFO &m) {
        std::memset(m.szModuleName, 0, sizeof m.szModuleName);
        std::strcpy(m.szModuleName, "100GbE_Fr");
    });
    const uint16_t firstPort = free_ports::FreeLocalPlan();
    ASSERT_NE(firstPort, 0) << "no free ports for the local plan";
    ASSERT_TRUE(free_ports::WriteLocalPlan(program, firstPort));
    ASSERT_TRUE(server1.start("127.0.0.1", firstPort, unit1.handlerFactory()));
    std::ofstream(program / "SysFile" / "SelUnit.txt") << "1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
    std::ofstream(program / "Ver.txt") << "100GbE_Fr,INFO,TestFakeModuleApp.dll,Fake module\n"
                                          "40GbE_Fr,INFO,TestFakeModuleApp.dll,Fake module\n"
                                          "Ext,INFO,TestFakeModuleApp.dll,Fake extension\n";
    std::ofstream(program / "Selector.ini")
        << "[Settings]\nReconnectRetry=10\nRestartWait=3\nOwnRestartWait=0\nDevconMode=0\n";
    // The program folder's Launcher is the real one for this case.
    const fs::path launcher = program / "Launcher";
    const fs::path aside = program / "Launcher.fake";
    fs::rename(launcher, aside);
    struct PutBack {
        fs::path from, to, settings, plan;
        ~PutBack()
        {
            std::error_code ignored;
            fs::remove(to, ignored);
            fs::rename(from, to, ignored);
            fs::remove(settings, ignored);
            fs::remove(plan, ignored);
        }
    } putBack{aside, launcher, program / "Selector.ini", program / "SysFile" / "LocalPlan.ini"};
    fs::copy_file(fs::path(orvelin_test_folders::folder("ORVELIN_BUILD_PROGRAM_DIR")) / "Launcher", launcher);

    ASSERT_EQ(AmIfCreate(0, host.MainWindow()), 0);
    ASSERT_EQ(AmIfConnectDevice(host.ModuleFrame()), 0);
    const std::size_t channelCount = ChannelList().size();
    ASSERT_GT(channelCount, 0u);
    CQvAmHarrowin &am = QvAmHarrowin();
    const auto slotName = [&] {
        for (const QVMODULEINFO &m : unit1.modules())
            if (m.lSlotNumber == 1 && m.lChannelNumber == 0)
                return std::string(m.szModuleName, strnlen(m.szModuleName, sizeof m.szModuleName));
        return std::string();
    };

    static const char kSwitch[] =
        "1 40GbE_Fr NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE NONE";
    am.SetSystemConfigBusy(1); // as the remote command does
    am.PostDelayMessage(WM_AM_SYSTEM_CONFIG, 0, reinterpret_cast<LPARAM>(kSwitch));
    ASSERT_TRUE(PumpUntil([&] { return am.IsSystemConfigBusy() == 0; }, 60000));
    EXPECT_TRUE(boxes->boxes().empty()) << boxes->boxes().front().text;
    EXPECT_EQ(slotName(), "40GbE_Fr");
    EXPECT_EQ(unit1.resetCount(), 1u);
    EXPECT_EQ(AmIfIsAppInitialized(), 1);
    EXPECT_EQ(ChannelList().size(), channelCount) << "the switched slot's channels are bound again";
    EXPECT_EQ(Starting(Calls(), {"ApIfCreate"}).size(), 2u) << "the plug-in came back";

    static const char kNoModule[] =
        "1 40GbE_Fr NONE NONE NONE NONE NONE NONE NONE OTU4_Fr NONE NONE NONE NONE NONE NONE NONE";
    am.SetSystemConfigBusy(1);
    am.PostDelayMessage(WM_AM_SYSTEM_CONFIG, 0, reinterpret_cast<LPARAM>(kNoModule));
    ASSERT_TRUE(PumpUntil([&] { return am.IsSystemConfigBusy() == 0; }, 60000));
    const auto shown = boxes->boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, ":SYSTtem:CONFig");
    const std::string tail = "] Launcher: exit with code 0xfffe0100";
    ASSERT_GE(shown[0].text.size(), tail.size());
    EXPECT_EQ(shown[0].text.substr(shown[0].text.size() - tail.size()), tail);
    EXPECT_EQ(unit1.resetCount(), 1u) << "slot 1 runs 40GbE_Fr already";
    EXPECT_EQ(AmIfIsAppInitialized(), 0);
}

// A sub-manager that ends the connect quietly.
class StopConnect : public CQvSubMng
{
  public:
    int OnConnect(HWND) override { return QVSUBMNG_CONNECT_STOP; }
};

// A 405 answer ends the connect with 0 before the backups, the initial
// settings and the end of start-up.
TEST_F(StartUp, SubManagerAnswering405LeavesTheManagerStartingUp)
{
    WriteSettings(""); // backups on: the restore would be asked for
    CQvAmHarrowin am;
    StopConnect stop;
    am.SubManagers.Add(&stop, "Stop");
    am.AppModules.SetMainWindow(host.MainWindow());
    ASSERT_EQ(am.Create(0), 0);

    EXPECT_EQ(am.ConnectDevice(host.ModuleFrame()), 0);
    EXPECT_EQ(am.IsAppInitialized(), 0);
    EXPECT_EQ(am.IsStartUp(), 1);
    EXPECT_TRUE(Starting(Calls(), {"ApIfFileOpen"}).empty()) << "no restore";
    EXPECT_EQ(am.PendingDelayMessages(), 0u) << "no panel-state record";
    EXPECT_EQ(Starting(Calls(), {"ApIfCreate", "ApIfBindModule"}).size(), 2u)
        << "the sub-managers before it connected";
    EXPECT_TRUE(Starting(Calls(), {"ApIfUseFunction"}).empty()) << "no initial settings";
    am.DisconnectDevice(0);
    am.Exit();
}

// The backup files in SysFile\, name and content, in name order.
std::vector<std::pair<std::string, std::string>> BackupFiles(const fs::path &program)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const fs::directory_entry &e : fs::directory_iterator(program / "SysFile")) {
        const std::string name = e.path().filename().string();
        if (name.rfind("Backup", 0) != 0)
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        files.emplace_back(name, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    std::sort(files.begin(), files.end());
    return files;
}

void RemoveBackupFiles(const fs::path &program)
{
    for (const auto &[name, content] : BackupFiles(program))
        fs::remove(program / "SysFile" / name);
}

// Each plug-in's settings go out through the file channel at the disconnect,
// one file per bound channel, and come back at the next connect instead of
// the initial settings. The first start without files, and a restore in
// which one channel's file does not read back, fall back to the initial
// settings of every channel.
TEST_F(StartUp, BackupsAreSavedAtDisconnectAndRestoredAtConnect)
{
    WriteSettings("");
    RemoveBackupFiles(program);
    auto initialSettings = [&] {
        std::vector<std::string> lines;
        for (HQVCHANNEL channel : ChannelList())
            lines.push_back("ApIfUseFunction " + fakes::Hex(channel) + " 30008 0 1");
        return lines;
    };

    // First start: nothing to restore.
    ASSERT_EQ(AmIfCreate(0, host.MainWindow()), 0);
    ASSERT_EQ(AmIfConnectDevice(host.ModuleFrame()), 0);
    const std::vector<HQVCHANNEL> first = ChannelList();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(Starting(Calls(), {"ApIfUseFunction"}), initialSettings());
    EXPECT_EQ(Starting(Calls(), {"FileOpenRead"}), std::vector<std::string>{});
    AmIfDisconnectDevice();
    AmIfExit();

    std::vector<std::pair<std::string, std::string>> saved;
    for (std::size_t i = 0; i < first.size(); ++i)
        saved.emplace_back(kBackupNames[i], "Fake settings " + fakes::Hex(first[i]));
    std::sort(saved.begin(), saved.end());
    ASSERT_EQ(BackupFiles(program), saved);

    // Second start: every channel reads its own file back.
    fs::remove(callLog);
    ASSERT_EQ(AmIfCreate(0, host.MainWindow()), 0);
    ASSERT_EQ(AmIfConnectDevice(host.ModuleFrame()), 0);
    const std::vector<HQVCHANNEL> second = ChannelList();
    ASSERT_EQ(second.size(), first.size());
    std::vector<std::string> restored;
    for (std::size_t i = 0; i < second.size(); ++i)
        restored.push_back("FileOpenRead " + fakes::Hex(second[i]) + " Fake settings " +
                           fakes::Hex(first[i]));
    EXPECT_EQ(Starting(Calls(), {"FileOpenRead"}), restored);
    EXPECT_EQ(Starting(Calls(), {"ApIfUseFunction"}), std::vector<std::string>{});
    AmIfDisconnectDevice();
    AmIfExit();

    // Third start: the second channel's file is empty, so its plug-in
    // refuses it; the others are read, and all get their initial settings.
    fs::remove(callLog);
    std::ofstream(program / "SysFile" / kBackupNames[1], std::ios::trunc);
    ASSERT_EQ(AmIfCreate(0, host.MainWindow()), 0);
    ASSERT_EQ(AmIfConnectDevice(host.ModuleFrame()), 0);
    EXPECT_EQ(Starting(Calls(), {"FileOpenRead"}).size(), first.size());
    EXPECT_EQ(Starting(Calls(), {"ApIfUseFunction"}), initialSettings());
    AmIfDisconnectDevice();
    AmIfExit();
}

// NoBackup "TRUE" (any case) switches both directions off, "1" does not; a
// lost connection skips the save.
TEST_F(StartUp, NoBackupAndALostConnectionSkipTheBackups)
{
    struct Case {
        const char *name;
        const char *noBackup;
        bool lostBeforeDisconnect;
        bool restoreTried;
        bool saved;
    };
    const Case cases[] = {
        {"NoBackup TRUE", "TRUE", false, false, false},
        {"NoBackup true", "true", false, false, false},
        {"NoBackup 1", "1", false, true, true},
        {"connection lost", "", true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(c.noBackup);
        RemoveBackupFiles(program);
        fs::remove(callLog);
        ASSERT_EQ(AmIfCreate(0, host.MainWindow()), 0);
        ASSERT_EQ(AmIfConnectDevice(host.ModuleFrame()), 0);
        EXPECT_EQ(Starting(Calls(), {"ApIfUseFunction"}).size(), ChannelList().size()) << "initial settings";
        // Without files the restore stops at the first channel's open.
        EXPECT_EQ(Starting(Calls(), {"ApIfFileOpen"}).size(), 0u);
        if (c.lostBeforeDisconnect)
            AmIfNotifyConnectionLost(0, 0);
        AmIfDisconnectDevice();
        AmIfExit();
        EXPECT_EQ(BackupFiles(program).size(), c.saved ? 3u : 0u);
        EXPECT_EQ(Starting(Calls(), {"ApIfFileSave"}).size(), c.saved ? 3u : 0u);
    }
    RemoveBackupFiles(program);
}

// A second restart while the first Launcher still runs: the UI thread does
// not wait for it, other records keep being served, the runs take turns and
// each result keeps its own text.
TEST_F(StartUp, SecondRestartDoesNotWaitForTheRunningLauncher)
{
    ASSERT_EQ(AmIfCreate(0, host.MainWindow()), 0);
    host.Register(&AmIfAddEventReceiver);
    ASSERT_EQ(AmIfConnectDevice(host.ModuleFrame()), 0);
    MSG none{};
    AmIfPreTranslateMessage(&none); // the connect's panel-state record
    host.Clear();

    CQvAmHarrowin &am = QvAmHarrowin();
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::mutex lock;
    std::vector<std::string> runs; // the argument text of every run, in order
    CQvAmHarrowinHooks hooks;
    hooks.runLauncher = [&](const std::string &arguments) {
        std::size_t n = 0;
        {
            std::lock_guard<std::mutex> guard(lock);
            runs.push_back(arguments);
            n = runs.size();
        }
        // The first run blocks until released (at most 10 s, so that a UI
        // thread that waits for it shows as slow instead of hanging).
        if (n == 1)
            released.wait_for(std::chrono::seconds(10));
        return QvAmLauncherResult{false, "Launcher: exit with code 0x" + std::to_string(n)};
    };
    am.SetHooks(hooks);
    const auto runCount = [&] {
        std::lock_guard<std::mutex> guard(lock);
        return runs.size();
    };

    static const char kFirst[] = "1 100GbE_Fr NONE";
    static const char kSecond[] = "1 40GbE_Fr NONE";
    am.SetSystemConfigBusy(1);
    am.PostDelayMessage(WM_AM_SYSTEM_CONFIG, 0, reinterpret_cast<LPARAM>(kFirst));
    am.PostDelayMessage(WM_AM_SYSTEM_CONFIG, 0, reinterpret_cast<LPARAM>(kSecond));
    am.PostDelayMessage(WM_AM_PANEL_STATE_CHANGED, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return runCount() == 1; }));
    const auto start = std::chrono::steady_clock::now();
    AmIfPreTranslateMessage(&none);
    AmIfPreTranslateMessage(&none);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(5)) << "a restart message waited for the running Launcher";
    EXPECT_TRUE(HostGot(10013)) << "records are served while the Launcher runs";
    EXPECT_EQ(runCount(), 1u) << "the second run waits for its turn";
    EXPECT_TRUE(boxes->boxes().empty());
    EXPECT_EQ(AmIfIsAppInitialized(), 0);

    release.set_value();
    ASSERT_TRUE(PumpUntil([&] { return boxes->boxes().size() == 1; }));
    EXPECT_EQ(am.IsSystemConfigBusy(), 1) << "a later restart is still to come";
    ASSERT_TRUE(PumpUntil([&] { return boxes->boxes().size() == 2; }));
    EXPECT_EQ(am.IsSystemConfigBusy(), 0);
    am.JoinLauncherThread();
    EXPECT_EQ(runs, (std::vector<std::string>{std::string(kFirst) + " /N", std::string(kSecond) + " /N"}));
    const auto shown = boxes->boxes();
    const std::string tails[] = {"] Launcher: exit with code 0x1", "] Launcher: exit with code 0x2"};
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_GE(shown[i].text.size(), tails[i].size());
        EXPECT_EQ(shown[i].text.substr(shown[i].text.size() - tails[i].size()), tails[i]);
        EXPECT_EQ(shown[i].caption, ":SYSTtem:CONFig");
    }
    EXPECT_EQ(am.PendingDelayMessages(), 0u);
    host.Unregister(&AmIfRemoveEventReceiver);
}

// Two restarts that both succeed: the first result finds the second still
// to come and leaves the units alone; only the last one reconnects.
TEST_F(StartUp, OnlyTheLastOfOverlappingRestartsReconnects)
{
    ASSERT_EQ(AmIfCreate(0, host.MainWindow()), 0);
    host.Register(&AmIfAddEventReceiver);
    ASSERT_EQ(AmIfConnectDevice(host.ModuleFrame()), 0);
    CQvAmHarrowin &am = QvAmHarrowin();
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> runs{0};
    CQvAmHarrowinHooks hooks;
    hooks.runLauncher = [&](const std::string &) {
        if (++runs == 1)
            released.wait_for(std::chrono::seconds(10));
        return QvAmLauncherResult{true, std::string()};
    };
    am.SetHooks(hooks);

    static const char kArguments[] = "1 100GbE_Fr NONE";
    am.SetSystemConfigBusy(1);
    am.PostDelayMessage(WM_AM_SYSTEM_CONFIG, 0, reinterpret_cast<LPARAM>(kArguments));
    am.PostDelayMessage(WM_AM_SYSTEM_CONFIG, 0, reinterpret_cast<LPARAM>(kArguments));
    ASSERT_TRUE(PumpUntil([&] { return runs.load() == 1 && am.PendingDelayMessages() == 0; }));
    release.set_value();
    ASSERT_TRUE(PumpUntil([&] { return am.IsSystemConfigBusy() == 0; }));
    am.JoinLauncherThread();

    EXPECT_EQ(runs.load(), 2);
    EXPECT_EQ(AmIfIsAppInitialized(), 1);
    EXPECT_EQ(Starting(Calls(), {"ApIfCreate"}).size(), 2u) << "one reconnect after the start-up";
    const auto events = host.Events();
    EXPECT_EQ(
        std::count_if(events.begin(), events.end(),
                      [](const fakes::FakeMainHost::Event &e) { return e.id == 10016 && e.value == 1; }),
        1);
    EXPECT_TRUE(boxes->boxes().empty());
    host.Unregister(&AmIfRemoveEventReceiver);
}

} // namespace
