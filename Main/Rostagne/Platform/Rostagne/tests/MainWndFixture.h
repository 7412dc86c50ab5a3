// The main window over emulated units: a program folder of the test's own
// with the fake or the framework-built plug-in, two emulated units on
// 127.0.0.1, recorded message boxes, and the UI thread's queue served from
// the Qt loop with the application object's pre-translation.
#pragma once

#include "CQvMainWnd.h"
#include "CQvRostagne.h"
#include "FakeCallLog.h"
#include "LoopbackCommunication.h"
#include "QtCoreTestSupport.h"

#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "emulator/server.h"
#include "emulator/unitlink.h"
#include "manager/CQvCmCommunicationMng.h"
#include "transport/CQvCmICMP.h"

#include "port/message.h"
#include "port/msgbox.h"
#include "port/paths.h"
#include "port/profile.h"
#include "port/ui/message_pump.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

class AnsweringPinger : public port::Pinger
{
  public:
    bool echo(const uint8_t[4], int) override { return true; }
};

// A Qt application on the offscreen platform with one screen of
// 1600 x 1200 pixels, or the screen of the configuration file given.
inline void EnsureApplication(const fs::path &screenConfig = {})
{
    if (QCoreApplication::instance() != nullptr)
        return;
    fs::path config = screenConfig;
    if (config.empty()) {
        config = fs::path(port::programDir()) / "offscreen-screen.json";
        fs::create_directories(config.parent_path());
        std::ofstream(config)
            << R"({"windowFrameMargins": false, "screens": [{"name": "Test", "x": 0, "y": 0, "width": 1600, "height": 1200,)"
               R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    }
    const char *current = std::getenv("QT_QPA_PLATFORM");
    if (current == nullptr || std::string(current).rfind("offscreen", 0) == 0) {
        const std::string platform = "offscreen:configfile=" + config.string();
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    }
    static int argc = 1;
    static char name[] = "rostagne_test";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives until the process ends
}

class MainWndTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        EnsureApplication(screenConfig);
        CQvAmHarrowin::ResetConnectionLostReportForTest();
        program = fs::path(port::programDir());
        fs::create_directories(program / "SysFile");
        fs::create_directories(program / "Log");
        fs::remove(program / "Log" / "DebugProfile.ini");
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        callLog = program / ("calls-" + name + ".log");
        fs::remove(callLog);
        scriptFile = program / ("script-" + name + ".ini");
        std::ofstream(scriptFile) << "[Answers]\nApIfIsUsableFunction=1\n";
        setenv("ORVELIN_FAKE_PLUGIN_LOG", callLog.c_str(), 1);
        setenv("ORVELIN_FAKE_PLUGIN_SCRIPT", scriptFile.c_str(), 1);
        std::ofstream(program / "Ver.txt") << verText;
        std::ofstream(program / "SysFile" / "SelUnit.txt") << "1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
        WriteSettings(settings);

        boxes = std::make_shared<port::RecordingMessageBox>();
        previousBoxes = port::setMessageBoxService(boxes);
        CQvCmICMP::SetPinger(std::make_shared<AnsweringPinger>());

        if (ethernetModules)
            fakes::ServeEthernetUnits(program.string(), unit1, unit2, server1, server2, everyModule);
        else
            fakes::ServeTwoUnits(program.string(), unit1, unit2, server1, server2, unitCheckFails);

        port::ui::InstallMessagePump();
        port::SetPreTranslateHook(port::HookScope::Thread, [this](MSG *msg) {
            seen.push_back(*msg);
            return app.PreTranslateMessage(msg);
        });
    }

    void TearDown() override
    {
        if (wnd != nullptr) {
            wnd->ExitOperation();
            delete wnd;
            wnd = nullptr;
        }
        AmIfDisconnectDevice();
        AmIfExit();
        Pump(20);
        port::SetPreTranslateHook(port::HookScope::Thread, {});
        DropQueue();
        CQvCmCommunicationMng::ReplaceInstance(nullptr);
        server1.stop();
        server2.stop();
        port::setMessageBoxService(previousBoxes);
    }

    void WriteSettings(const std::string &extra)
    {
        std::ofstream ini(program / "SysFile" / "Orvelin.ini");
        ini << "[Communication]\nSendTimeout=1000\nReceiveTimeout=400\n[System]\nNoBackup=TRUE\n" << extra;
    }

    // The main window created and shown, as the application object does.
    void Start()
    {
        wnd = new CQvMainWnd;
        ASSERT_TRUE(wnd->Create());
        wnd->show();
    }

    // Serves the Qt loop (and through it the port queue) for `ms`, or until
    // `done` holds.
    template <typename P> bool PumpUntil(P &&done, int ms = 5000)
    {
        return ui_test::ServeEventsUntil(done, ms);
    }
    void Pump(int ms = 100)
    {
        PumpUntil([] { return false; }, ms);
    }
    // Serves the loop until the plug-ins heard `count` start-up notices. The
    // start-up connects the emulated units and loads every plug-in, which on
    // a loaded machine takes longer than the window's own steps.
    bool PumpUntilStartedUp(std::size_t count)
    {
        return PumpUntil([&] { return CallsStarting("ApIfNotifyStartupFinished").size() == count; }, 30000);
    }

    // Takes what is left in the queue; the exit code of a WM_QUIT among it.
    static int DropQueue()
    {
        int quit = -1;
        MSG m{};
        while (port::PeekMessage(&m, nullptr, 0, 0, port::PM_REMOVE))
            if (m.message == port::WM_QUIT)
                quit = static_cast<int>(m.wParam);
        return quit;
    }

    // Adds sections to the fake plug-in's script.
    void AddScript(const std::string &text) const { std::ofstream(scriptFile, std::ios::app) << text; }

    std::vector<std::string> Calls() const { return fakes::ReadCalls(callLog.string()); }
    std::vector<std::string> CallsStarting(const std::string &prefix) const
    {
        std::vector<std::string> kept;
        for (const std::string &line : Calls())
            if (line.rfind(prefix, 0) == 0)
                kept.push_back(line);
        return kept;
    }

    int Seen(UINT message) const
    {
        int n = 0;
        for (const MSG &m : seen)
            n += m.message == message ? 1 : 0;
        return n;
    }

    std::string Ini(const char *section, const char *key) const
    {
        return port::profileString((program / "SysFile" / "Orvelin.ini").string(), section, key, "<none>");
    }

    std::string verText =
        "MU100G,INFO,TestFakeModuleApp.dll,Fake module\nExt,INFO,TestFakeModuleApp.dll,Fake extension\n";
    std::string settings;
    bool unitCheckFails = false;
    // The units as ./run.sh gives them (ServeEthernetUnits) instead of the
    // start-up tests' two.
    bool ethernetModules = false;
    // With them, the OTN and no-frame modules of the default chassis speak
    // as theirs too.
    bool everyModule = false;
    // The offscreen screen of the first test of the program (empty: 1600 x 1200).
    fs::path screenConfig;
    fs::path program;
    fs::path callLog;
    fs::path scriptFile;
    emulator::UnitLinkUnit unit1;
    emulator::UnitLinkUnit unit2;
    emulator::Server server1;
    emulator::Server server2;
    std::shared_ptr<port::RecordingMessageBox> boxes;
    std::shared_ptr<port::MessageBoxService> previousBoxes;
    CQvRostagne app;
    CQvMainWnd *wnd = nullptr;
    std::vector<MSG> seen;
};
