// The whole stack under a controller on 127.0.0.1, for the end-to-end
// tests: the manager started and connected over emulated units whose
// modules name a plug-in, its remote sub-manager starting the remote
// handler, the device handler on the handler thread and the Ethernet
// driver. The test's thread is the manager's UI thread and serves its queue
// while the controller talks (`Talk`).
#pragma once

#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "CQvLog.h"
#include "FakeMainHost.h"
#include "LoopbackCommunication.h"
#include "Zaffrin.h"
#include "controller.h"

#include "app/EthernetParams.h"
#include "emulator/ethernet_module.h"
#include "emulator/module_personality.h"
#include "emulator/otn_module.h"
#include "emulator/server.h"
#include "emulator/unitlink.h"
#include "framework/CommonParams.h"
#include "framework/Parameter.h"
#include "manager/CQvCmCommunicationMng.h"
#include "transport/CQvCmICMP.h"

#include "port/message.h"
#include "port/msgbox.h"
#include "port/paths.h"
#include "port/tcp_client.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace mivvel
{
void SetSettingsFolder(const std::string &folder);
}

namespace e2e
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class AnsweringPinger : public port::Pinger
{
  public:
    bool echo(const uint8_t[4], int) override { return true; }
};

using testing_remote::Controller;

class ManagerRemote : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        program = fs::path(port::programDir());
        fs::create_directories(program / "SysFile");
        // The process's log, operation lines on, in a folder of its own.
        CQvLog *log = CQvLog::GetInstance();
        log->Close();
        fs::remove_all(program / "Log");
        fs::create_directories(program / "Log");
        log->SetOutputType(CQvLog::OUTPUT_OPERATION);
        log->SetOutputDir((program / "Log").string().append("/").c_str());
        log->Open();
        fs::create_directories(program / "remote_log");
        const fs::path callLog = program / "calls.log";
        const fs::path script = program / "script.ini";
        std::ofstream(script) << "[Answers]\nApIfIsUsableFunction=1\n"
                                 "[Remote]\n:MEAS:A?=a\n:MEAS:B?=b\n"
                                 "[RemoteResult]\nBAD:HEAD 1=-113\n[RemoteBinary]\n:MEAS:BIN?=19999\n";
        setenv("ORVELIN_FAKE_PLUGIN_LOG", callLog.c_str(), 1);
        setenv("ORVELIN_FAKE_PLUGIN_SCRIPT", script.c_str(), 1);
        std::ofstream(program / "Ver.txt") << "MU100G,INFO," << plugin << ",Module\n"
                                           << "Ext,INFO," << plugin << ",Extension\n";
        std::ofstream(program / "SysFile" / "SelUnit.txt") << "1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
        std::ofstream(program / "SysFile" / "Orvelin.ini")
            << "[Communication]\nSendTimeout=1000\nReceiveTimeout=400\n[System]\nNoBackup=TRUE\n"
            << "[Log]\nEnableOperationLog=1\n";
        std::ofstream(program / "SuData_Orveli.txt") << RemoteBlock();
        mivvel::SetSettingsFolder(program.string());

        boxes = std::make_shared<port::RecordingMessageBox>();
        previousBoxes = port::setMessageBoxService(boxes);
        CQvCmICMP::SetPinger(std::make_shared<AnsweringPinger>());
        emulator::addDefaultModules(unit1);
        PrepareUnit();
        ASSERT_TRUE(server1.start("127.0.0.1", 0, unit1.handlerFactory()));

        CmManagerEnvironment env = fakes::LoopbackCommunication(program.string(), {&server1});
        CQvCmCommunicationMng::ReplaceInstance(std::make_unique<CQvCmCommunicationMng>(env));

        ASSERT_EQ(AmIfCreate(0, host.MainWindow()), 0);
        ASSERT_EQ(AmIfConnectDevice(host.ModuleFrame()), 0);
        if (!OverEthernet())
            return;
        short port = 0;
        for (int i = 0; i < 200 && (i488_rport(&port) != 0 || port == 0); ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_NE(port, 0);
        listening = uint16_t(port);
    }

    void TearDown() override
    {
        AmIfDisconnectDevice();
        AmIfExit();
        CQvCmCommunicationMng::ReplaceInstance(nullptr);
        server1.stop();
        port::setMessageBoxService(previousBoxes);
    }

    // Runs the controller on its own thread while this thread, the
    // manager's UI thread, serves its windows and delayed messages.
    template <typename F> auto Talk(F session)
    {
        auto result = std::async(std::launch::async, session);
        MSG idle{};
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (result.wait_for(2ms) != std::future_status::ready &&
               std::chrono::steady_clock::now() < until) {
            port::PumpPending();
            AmIfPreTranslateMessage(&idle);
            QCoreApplication::processEvents(); // the plug-ins' queued calls (a capture read)
        }
        return result.get();
    }

    // Before the unit is served.
    virtual void PrepareUnit() {}

    // The remote interface of the settings text: Ethernet on a port the
    // driver picks, unless a fixture chooses another.
    virtual std::string RemoteBlock() const { return "[Remote]\nActiveIf=Ethernet\nEtherPort=0\n"; }
    virtual bool OverEthernet() const { return true; }

    // Everything the manager's log files hold so far.
    std::string LogText() const
    {
        std::string text;
        for (const fs::directory_entry &entry : fs::directory_iterator(program / "Log"))
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        return text;
    }

    void ExpectNoMessageBox() const
    {
        for (const auto &box : boxes->boxes())
            ADD_FAILURE() << "message box: " << box.text;
    }

    std::string plugin = "TestFakeModuleApp.dll";
    fs::path program;
    uint16_t listening = 0;
    fakes::FakeMainHost host;
    emulator::UnitLinkUnit unit1;
    emulator::Server server1;
    std::shared_ptr<port::RecordingMessageBox> boxes;
    std::shared_ptr<port::MessageBoxService> previousBoxes;
};

// An Ethernet plug-in as it ships (Morvelt, the 100GbE build, unless a
// fixture below picks Teskar), on a module that answers its whole table and
// reports counters from a scenario.
class EthernetPluginRemote : public ManagerRemote
{
  protected:
    EthernetPluginRemote() { plugin = "Morvelt.dll"; }

    void PrepareUnit() override
    {
        emulator::ModuleApplication &app = application;
        app.bigEndian = true;
        framework::TParamMgr table(true);
        ethernet::RegisterEthernetParameters(table, mode);
        framework::CreateTimeParameters(table, 0, 0, 0);
        framework::CreateStartSyncParameters(table, false, 0);
        for (int i = 0; i < table.Count(); ++i)
            app.itemWidths[table[i]->ID()] = static_cast<uint16_t>(table[i]->BinarySize());
        emulator::EthernetScenario s;
        s.elapsedSeconds = 1;
        for (auto *side : {&s.current, &s.accumulated}) {
            const uint64_t n = side == &s.current ? 1 : 10;
            (*side)[{8, 0}] = {1000000 * n, 1}; // Tx good frames
            (*side)[{30, 0}] = {999996 * n, 1}; // Rx good frames
            (*side)[{36, 0}] = {4 * n, 1};      // Rx FCS errors
        }
        s.capture = capture;
        app.source = std::make_shared<emulator::EthernetModule>(s);
        unit1.defineApplication("Ethernet", app);
        ASSERT_TRUE(unit1.setPersonality(1, "Ethernet"));
    }

    // The manager tells the first channel's window that start-up is over:
    // its update tick reads the module from then on.
    void FinishStartUp()
    {
        int32_t count = 0;
        HQVCHANNEL *list = AmIfGetChannelList(&count);
        ASSERT_GT(count, 0);
        const CQvApIfAPIIF *app = QvAmHarrowin().AppModules.GetAppModuleIF(list[0]);
        ASSERT_NE(app, nullptr);
        app->ApIfNotifyStartupFinished(list[0]);
    }

    // The log lines of boxes left out under remote control that told of a
    // setting packet the module refused.
    int RefusalsLogged() const
    {
        const std::string text = LogText();
        const std::string line =
            "Message box left out (remote) \"100GbE\": \"Error on sending data (code=1304)\"";
        int count = 0;
        for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }

    // From now on the module refuses every setting packet of these groups.
    void RefuseGroups(std::set<uint32_t> groups)
    {
        application.refusedGroups = std::move(groups);
        unit1.defineApplication("Ethernet", application);
    }

    // Asks `query` until it answers `want` (every 50 ms, at most `tries`
    // times); the last answer.
    static std::string AwaitReply(Controller &c, const char *query, const std::string &want, int tries)
    {
        std::string answer;
        for (int i = 0; i < tries; ++i) {
            answer = c.query(query);
            if (answer == want)
                break;
            std::this_thread::sleep_for(50ms);
        }
        return answer;
    }

    // The window's update tick reads the module's counters; a controller
    // asks for them, accumulated (the default) and current.
    void ExpectCountersThroughTheDataQuery()
    {
        ASSERT_NO_FATAL_FAILURE(FinishStartUp());

        const std::vector<std::string> replies = Talk([port = listening] {
            std::vector<std::string> r;
            Controller c(port, 15000);
            if (!c.open())
                return r;
            r.push_back(AwaitReply(c, ":CALCulate:DATA? TGFRAME\n", "10000000\n", 100));
            r.push_back(c.query(":CALCulate:DATA? TGFRAME,RGFRAME,RFCS\n"));
            c.send(":CALCulate:DATA:TYPE CURRENT\n");
            r.push_back(c.query(":CALCulate:DATA? RGFRAME,RFCS\n"));
            c.send(":CALC:DATA? NONE\n"); // no item of that name: no response, an error
            r.push_back(c.query("SYST:ERR?\n"));
            return r;
        });
        EXPECT_EQ(replies, (std::vector<std::string>{"10000000\n", "10000000,9999960,40\n", "999996,4\n",
                                                     "-220,\"Parameter error\"\n"}));
    }

    uint64_t Item(uint32_t group, uint16_t id) const
    {
        const std::optional<emulator::ModulePersonality> module = unit1.personality(1);
        const std::optional<emulator::SettingItem> item =
            module ? module->settingItem(group, id) : std::nullopt;
        uint64_t v = 0;
        for (uint8_t b : item ? item->value : std::vector<uint8_t>{0xFF})
            v = v << 8 | b;
        return v;
    }

    int mode = 0;
    emulator::EthernetCaptureScript capture; // the module's capture memory
    emulator::ModuleApplication application; // the module's application as served
};

class EthernetPluginRemote40 : public EthernetPluginRemote
{
  protected:
    EthernetPluginRemote40()
    {
        plugin = "Teskar.dll";
        mode = 4;
    }
};

// An OTN plug-in as it ships (Drabwell, ODTU4.1 ODU0 with a GbE client) on an
// emulated OTN module with SM-BIP8 errors in both counter sides and a valid
// SM trail trace and a channel map in its monitor (slot 0 carries port 3,
// slot 1 nothing, slot 2 port 0).
class OtnPluginRemote : public EthernetPluginRemote
{
  protected:
    OtnPluginRemote() { plugin = "Drabwell.dll"; }

    void PrepareUnit() override
    {
        application.bigEndian = true;
        application.itemWidths = emulator::OtnItemWidths();
        emulator::OtnScenario s;
        s.current[{otn::ciSmBIP8Count, 0}] = {25, 1};
        s.accumulated[{otn::ciSmBIP8Count, 0}] = {250, 1};
        s.status[2] = 0x7FFF;
        s.ttiValid = 1; // the SM trail trace
        s.tti[0] = {0x00, 'O', 'T', 'N'};
        s.channelMapValid = true;
        s.channelMap[0] = 0x83;
        s.channelMap[1] = 0x05;
        s.channelMap[2] = 0x80;
        application.source = std::make_shared<emulator::OtnModule>(s);
        unit1.defineApplication("Ethernet", application);
        ASSERT_TRUE(unit1.setPersonality(1, "Ethernet"));
    }
};

} // namespace e2e
