// A framework-built plug-in loaded by the real manager on slot 1 of an
// emulated unit whose module speaks as the application (or a unit the test
// composes, with a version database of its own): the program folder's
// files (the plug-in as the module's application, one unit, no backup), the
// unit on a free port of 127.0.0.1, communication over it and the manager's
// start-up; message boxes are recorded and pings answered.
#pragma once

#include "AmIf.h"
#include "FakeMainHost.h"
#include "LoopbackCommunication.h"

#include "emulator/module_personality.h"
#include "emulator/server.h"
#include "emulator/unitlink.h"
#include "manager/CQvCmCommunicationMng.h"
#include "transport/CQvCmICMP.h"

#include "port/message.h"
#include "port/msgbox.h"
#include "port/paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace fakes
{

class AnsweringPinger : public port::Pinger
{
  public:
    bool echo(const uint8_t[4], int) override { return true; }
};

class PluginOverEmulator : public ::testing::Test
{
  protected:
    // The unit answers in the module's byte order; a little-endian unit is
    // also told to the communication settings.
    explicit PluginOverEmulator(bool bigEndianUnit = true) : unit(bigEndianUnit), bigEndianUnit(bigEndianUnit)
    {
    }

    // Loads `plugin` (a ModuleAppDll file name) on the unit's slot 1, whose
    // module speaks as `app`.
    void StartPlugin(const std::string &plugin, const emulator::ModuleApplication &app)
    {
        WriteProgramFiles("MU100G,INFO," + plugin + ",App\nExt,INFO," + plugin + ",Ext\n");
        emulator::addDefaultModules(unit);
        unit.defineApplication("App", app);
        ASSERT_TRUE(unit.setPersonality(1, "App"));
        ASSERT_NO_FATAL_FAILURE(StartUnit());
    }

    // The program folder's files: the version database `verText`, one unit
    // selected, long time-outs, no backup; message boxes recorded, pings
    // answered. The test composes `unit`, then calls StartUnit.
    void WriteProgramFiles(const std::string &verText)
    {
        namespace fs = std::filesystem;
        const fs::path program(port::programDir());
        fs::create_directories(program / "SysFile");
        std::ofstream(program / "Ver.txt") << verText;
        std::ofstream(program / "SysFile" / "SelUnit.txt") << "1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
        // Timeouts far above any stall of a busy machine: a unit reply met
        // late would disconnect the unit with a box; no case here waits for one.
        std::ofstream(program / "SysFile" / "Orvelin.ini")
            << "[Communication]\nSendTimeout=20000\nReceiveTimeout=20000\n"
            << (bigEndianUnit ? "" : "NoEndianConvert=1\n") << "[System]\nNoBackup=TRUE\n";
        boxes = std::make_shared<port::RecordingMessageBox>();
        previousBoxes = port::setMessageBoxService(boxes);
        CQvCmICMP::SetPinger(std::make_shared<AnsweringPinger>());
    }

    // Serves the unit and starts the manager over it.
    void StartUnit()
    {
        ASSERT_TRUE(server.start("127.0.0.1", 0, unit.handlerFactory()));
        CQvCmCommunicationMng::ReplaceInstance(
            std::make_unique<CQvCmCommunicationMng>(LoopbackCommunication(port::programDir(), {&server})));
        ASSERT_EQ(AmIfCreate(0, host.MainWindow()), 0);
        ASSERT_EQ(AmIfConnectDevice(host.ModuleFrame()), 0);
    }

    void TearDown() override
    {
        AmIfDisconnectDevice();
        AmIfExit();
        CQvCmCommunicationMng::ReplaceInstance(nullptr);
        server.stop();
        if (previousBoxes)
            port::setMessageBoxService(previousBoxes);
    }

    // Serves the manager's and the plug-in's messages until `done` holds or
    // `limit` has passed; whether it holds.
    static bool PumpUntil(const std::function<bool()> &done,
                          std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        MSG idle{};
        while (std::chrono::steady_clock::now() < until) {
            port::PumpPending();
            AmIfPreTranslateMessage(&idle);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    // A command line through the manager's remote entry, as a controller's
    // reaches the channel: the result, and the reply without its line end.
    static int32_t SendRemote(const std::string &command, std::string &reply)
    {
        char buffer[8192] = {};
        DWORD length = sizeof buffer - 1;
        const int32_t result = AmIfRemoteCommand(command.c_str(), buffer, &length, FALSE);
        reply.assign(buffer, length);
        while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
            reply.pop_back();
        return result;
    }

    FakeMainHost host;
    emulator::UnitLinkUnit unit;
    const bool bigEndianUnit;
    emulator::Server server;
    std::shared_ptr<port::RecordingMessageBox> boxes;
    std::shared_ptr<port::MessageBoxService> previousBoxes;
};

} // namespace fakes
