// The CmIf interface end to end against two emulated unit controllers on
// ephemeral loopback ports: connect with the key driver stopped and
// restarted, module commands through connection and channel handles, wrong
// and stale handles, loss reported once, reconnect, keep-alive under
// disconnects, and error-disconnect messages handed up with the loss.
#include "CmIf.h"

#include "emulator/unitlink.h"
#include "manager/CQvCmCommunicationMng.h"
#include "session/CQvCmLinkContext.h"
#include "transport/CQvCmICMP.h"

#include "CQvLog.h"

#include "codec/Frame.h"

#include "port/msgbox.h"
#include "port/system_action.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace
{

namespace fs = std::filesystem;

// Answers for any address, so a test's outcome depends on the emulated units and not on whether
// the host may send real pings.
class AnsweringPinger : public port::Pinger
{
  public:
    bool echo(const uint8_t[4], int) override { return true; }
};

// The key driver as the process list sees it; "-KILL" ends it unless it
// ignores the request, a start without arguments brings it back unless it
// stays away.
class KeyDriverRunner : public port::RecordingActionRunner
{
  public:
    // The base class records the command before the flags are looked at, so commands() lists a
    // stop request even when the driver ignores it; the flags change nothing but `running`.
    port::ActionResult run(const port::ActionCommand &command) override
    {
        port::ActionResult r = RecordingActionRunner::run(command);
        // argv[0] is the program, so the argument sits at index 1. The size check covers the
        // restart, whose argv holds the program name alone.
        const bool kill = command.argv.size() > 1 && command.argv[1] == "-KILL";
        if (kill && !ignoresKill)
            running = false;
        if (!kill && comesBack)
            running = true;
        return r;
    }
    std::atomic<bool> running{false};
    std::atomic<bool> ignoresKill{false};
    std::atomic<bool> comesBack{true};
};

// The arguments of one loss callback; `value` is the number handed over at registration, 77 in
// this fixture.
struct Loss {
    HQVUNIT unit;
    HQVCONNECTION connection;
    int32_t value;
};
// Guards g_losses, because a loss found by the keep-alive is reported on the timer's thread while
// the test thread reads the list.
std::mutex g_lossLock;
std::vector<Loss> g_losses;

// The interface takes a plain function pointer, so the callback cannot reach the fixture and
// records into a global list instead.
int32_t OnLoss(HQVUNIT unit, HQVCONNECTION connection, int32_t value)
{
    std::lock_guard<std::mutex> g(g_lossLock);
    g_losses.push_back({unit, connection, value});
    return 0;
}

// Hands out a copy made under the lock, so a test can index and compare the list while further
// losses may still be arriving.
std::vector<Loss> Losses()
{
    std::lock_guard<std::mutex> g(g_lossLock);
    return g_losses;
}

// Polls the predicate every 5 ms until it holds or `ms` have passed. The predicate runs on the
// calling thread with no lock held, so it may take g_lossLock or g_boxLock itself.
template <typename P> bool WaitFor(P &&predicate, int ms = 3000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (predicate())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look after the deadline, so a condition that came true during the final sleep still
    // counts.
    return predicate();
}

// Puts the whole interface on top of two emulated units: a temporary program folder, recording
// replacements for the process-wide message box, action runner and pinger, and a manager whose
// environment points back into the fixture. Tests then call the CmIf functions as a program would
// and look at the emulators for what was sent.
class CmIf : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        {
            // The list is global and outlives a test, so losses of the test before would otherwise
            // be counted here.
            std::lock_guard<std::mutex> g(g_lossLock);
            g_losses.clear();
        }
        // The random seed and the test name keep the folders of different tests apart; a folder
        // left by an earlier run with the same seed is removed before use.
        dir = fs::temp_directory_path() /
              ("cmif_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "SysFile");
        // The first number is the own unit, the ones after it are flags for units 1, 2 and so on:
        // here own unit 1, with units 1 and 2 selected.
        std::ofstream(dir / "SysFile" / "SelUnit.txt") << "1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
        // Must be written before CmIfCreate, which reads these time-outs. The short receive
        // time-out lets a silent unit be noticed in under a second.
        std::ofstream(dir / "SysFile" / "Orvelin.ini")
            << "[Communication]\nSendTimeout=1000\nReceiveTimeout=" << receiveTimeoutMs << "\n";

        boxes = std::make_shared<port::RecordingMessageBox>();
        previousBoxes = port::setMessageBoxService(boxes);
        driver = std::make_shared<KeyDriverRunner>();
        previousRunner = port::setActionRunner(driver);
        // {args} is replaced by the arguments of the call: "-KILL" for the stop, and no element at
        // all for the start, which leaves just the program name.
        port::setActionCommand(port::SystemAction::StartKeyDriver, {"Brastov.exe", "{args}"});
        CQvCmICMP::SetPinger(std::make_shared<AnsweringPinger>());

        // The running-time tests need a unit whose main frame record in slot 70 carries their
        // model name, so the records are built by hand here in place of the emulator's default
        // ones; the module in slot 1 supplies a channel.
        if (renameFrame) {
            QVMODULEINFO frame{};
            frame.lSlotNumber = 70;
            std::strcpy(frame.szModuleName, "Quendal");
            unit1.addModule(frame);
            QVMODULEINFO own{};
            own.lSlotNumber = 1;
            own.lChannelCount = 1;
            std::strcpy(own.szModuleName, "MU100G");
            unit1.addModule(own);
        } else {
            emulator::addDefaultModules(unit1);
        }
        QVMODULEINFO module{};
        module.lSlotNumber = 1;
        module.lChannelCount = 2;
        std::strcpy(module.szModuleName, "MU100G");
        std::strcpy(module.szSerialNumber, "EMU0000201");
        unit2.addModule(module);
        // Port 0 lets the system pick a free port, so the real number is known only once the
        // server has started.
        ASSERT_TRUE(server1.start("127.0.0.1", 0, unit1.handlerFactory()));
        ASSERT_TRUE(server2.start("127.0.0.1", 0, unit2.handlerFactory()));
        port1 = server1.port();
        port2 = server2.port();

        CmManagerEnvironment env;
        env.programDir = dir.string();
        env.hostAddresses = [] { return std::vector<std::string>{"127.0.0.1"}; };
        // The local address plan puts the own unit on 60030 and unit 2 on 60031; both are sent on
        // to the emulators' ports, and any other endpoint passes unchanged. port1 and port2 are
        // read at the time of the call, through `this`.
        env.moveEndpoint = [this](CmEndpoint &endpoint) {
            if (endpoint.port == 60030)
                endpoint.port = port1;
            else if (endpoint.port == 60031)
                endpoint.port = port2;
        };
        // Counting the polls lets a test check how long the manager waited for the driver without
        // measuring time.
        env.keyDriverRunning = [this] {
            ++driverPolls;
            return driver->running.load();
        };
        // Waits cost no time here, so a wait for the key driver is bounded by its number of polls.
        env.sleep = [](unsigned) {};
        // A 10 ms tick lets several keep-alive rounds pass within a short test.
        env.tickMs = 10;
        env.runningTimeSecondMs = 1;
        env.useUsbEncoder = false;
        // The manager must be in place before CmIfCreate, because the interface functions work on
        // the current instance.
        CQvCmCommunicationMng::ReplaceInstance(std::make_unique<CQvCmCommunicationMng>(env));
        ASSERT_EQ(CmIfCreate(0), 0);
        CmIfSetConnectionLost(&OnLoss, 77);
    }

    // The order matters: the session ends while the emulators still answer, and the manager goes
    // before the rest because its environment's lambdas hold `this`. The process-wide services are
    // put back last, for whatever test follows.
    void TearDown() override
    {
        CmIfDisconnect();
        CmIfExit();
        CQvCmCommunicationMng::ReplaceInstance(nullptr);
        server1.stop();
        server2.stop();
        port::setActionCommand(port::SystemAction::StartKeyDriver, {});
        port::setActionRunner(previousRunner);
        port::setMessageBoxService(previousBoxes);
        // With an error code the removal does not throw, so a file still held open cannot turn the
        // cleanup into a test failure.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Looks the unit up afresh on each call, since the entry becomes null once the composition is
    // taken down; a pointer kept across a disconnect must not be used.
    QVUNITINF *Unit1() { return CmIfGetCompositionInfo()->aUnitInfo[0]; }
    // The first channel of the slot reached through connection `logic` of unit 1.
    HQVCHANNEL ChannelOf(int logic)
    {
        // With no composition the handle is null, so a test can assert on the result without
        // checking the unit first.
        if (Unit1() == nullptr)
            return nullptr;
        QVLOGICINFO *info = Unit1()->aSlotLogicInfo[logic];
        if (info == nullptr)
            return nullptr;
        // Empty slots and slots without channels are passed over, so the result is the first slot
        // that can really take a channel command.
        for (int s = 0; s < info->nSlotCount; ++s)
            if (info->aSlotInfo[s] != nullptr && info->aSlotInfo[s]->nChannelCount > 0)
                return info->aSlotInfo[s]->aChannelInfo[0]->hChannel;
        return nullptr;
    }
    // Index 0 is the connection to the own unit's controller and index 1 the one to the second
    // emulated unit; both hang below the same composition unit.
    HQVCONNECTION ConnectionOf(int logic)
    {
        if (Unit1() == nullptr || Unit1()->aSlotLogicInfo[logic] == nullptr)
            return nullptr;
        return Unit1()->aSlotLogicInfo[logic]->hConnection;
    }

    uint32_t receiveTimeoutMs = 400;
    bool renameFrame = false;
    fs::path dir;
    emulator::UnitLinkUnit unit1;
    emulator::UnitLinkUnit unit2;
    emulator::Server server1;
    emulator::Server server2;
    uint16_t port1 = 0;
    uint16_t port2 = 0;
    std::shared_ptr<port::RecordingMessageBox> boxes;
    std::shared_ptr<port::MessageBoxService> previousBoxes;
    std::shared_ptr<KeyDriverRunner> driver;
    std::shared_ptr<port::SystemActionRunner> previousRunner;
    std::atomic<int> driverPolls{0};
};

// A driver that runs at connect time is stopped first and started again afterwards, which must
// show as exactly two commands in that order.
TEST_F(CmIf, ConnectStopsAndRestartsTheKeyDriverAndBuildsBothUnits)
{
    driver->running = true;
    ASSERT_EQ(CmIfConnect(), 0);
    const auto commands = driver->commands();
    ASSERT_EQ(commands.size(), 2u);
    // The stop uses the same StartKeyDriver action as the start; the two differ in their arguments
    // alone.
    EXPECT_EQ(commands[0].action, port::SystemAction::StartKeyDriver);
    EXPECT_EQ(commands[0].argv, (std::vector<std::string>{"Brastov.exe", "-KILL"}));
    EXPECT_EQ(commands[1].argv, (std::vector<std::string>{"Brastov.exe"}));
    EXPECT_TRUE(driver->running);

    ASSERT_NE(Unit1(), nullptr);
    EXPECT_NE(ChannelOf(0), nullptr) << "own controller's module";
    EXPECT_NE(ChannelOf(1), nullptr) << "second unit's module";
    EXPECT_TRUE(CQvCmCommunicationMng::Instance().TimerRunning());
    // Kept past the disconnect on purpose: the same handle has to resolve before it and give null
    // after it.
    const HQVCHANNEL channel = ChannelOf(0);
    EXPECT_NE(CmIfGetChannelInfo(channel), nullptr);
    EXPECT_EQ(CmIfDisconnect(), 0);
    EXPECT_FALSE(CQvCmCommunicationMng::Instance().TimerRunning());
    EXPECT_EQ(CmIfGetChannelInfo(channel), nullptr);
    EXPECT_EQ(Unit1(), nullptr);
}

TEST_F(CmIf, KeyDriverThatIgnoresTheStopLeavesNoCompositionAndNoRestart)
{
    // This first connect makes a composition, so the failing connect below has something old to
    // remove.
    ASSERT_EQ(CmIfConnect(), 0) << "driver not running: neither stopped nor started";
    EXPECT_TRUE(driver->commands().empty());
    const HQVCHANNEL old = ChannelOf(0);
    ASSERT_NE(old, nullptr);

    driver->running = true;
    driver->ignoresKill = true;
    // The first connect may have polled too, so the count starts again before the one being
    // measured.
    driverPolls = 0;
    // The result is 0 although no unit was built, so a caller has to look at the composition and
    // not at the result alone.
    EXPECT_EQ(CmIfConnect(), 0);
    ASSERT_EQ(driver->commands().size(), 1u) << "only the stop request";
    // The manager has to use up its full number of polls before it gives up on the driver.
    EXPECT_GE(driverPolls.load(), CQvCmCommunicationMng::kKeyDriverPolls);
    EXPECT_EQ(CmIfGetChannelInfo(old), nullptr) << "the old composition is gone";
    EXPECT_EQ(CmIfGetCompositionInfo()->aUnitInfo[0], nullptr);
    uint32_t value = 0;
    EXPECT_EQ(CmIfOperateModule(nullptr, 1, &value), 1003);
    EXPECT_FALSE(CQvCmCommunicationMng::Instance().TimerRunning());
}

TEST_F(CmIf, KeyDriverThatDoesNotComeBackEndsTheWait)
{
    driver->running = true;
    driver->comesBack = false;
    driverPolls = 0;
    EXPECT_EQ(CmIfConnect(), 0);
    EXPECT_EQ(driver->commands().size(), 2u);
    // One round of polls for the stop and one for the restart, with three spare for single checks
    // around them. As sleeping costs nothing here, a wait without a bound would hang the test
    // instead.
    EXPECT_LE(driverPolls.load(), 2 * CQvCmCommunicationMng::kKeyDriverPolls + 3) << "bounded wait";
    // The connection stands even though the driver stayed away.
    EXPECT_NE(ChannelOf(0), nullptr);
}

TEST_F(CmIf, ModuleCommandsThroughChannelAndConnectionHandles)
{
    ASSERT_EQ(CmIfConnect(), 0);
    const HQVCHANNEL channel = ChannelOf(0);
    ASSERT_NE(channel, nullptr);
    const QVCHANNELINFO *ci = CmIfGetChannelInfo(channel);
    const QVSLOTINFO *si = CmIfGetSlotInfo(channel);
    ASSERT_NE(ci, nullptr);
    ASSERT_NE(si, nullptr);
    // The emulator files its values under the same slot and channel numbers the library hands out,
    // so these two ids serve to look up what really arrived.
    const uint32_t module = si->dwSlotID;
    const uint16_t ch = static_cast<uint16_t>(ci->dwChannelID);
    // Drops the requests that connecting caused, so the counts below cover the parameter commands
    // alone.
    unit1.clearRequests();

    // Parameters: item by item, packed, read back.
    QVPARAMITEM items[3] = {{10, 111, 0}, {11, 222, 0}, {12, 333, 0}};
    ASSERT_EQ(CmIfWriteModuleParam(channel, 3, items), 0);
    // Three items go out as three single requests, whereas reading the three back below takes one
    // packed request.
    EXPECT_EQ(unit1.requestCount(XCMD_SITEM), 3u);
    EXPECT_EQ(unit1.itemValue(module, ch, 11), 222);
    QVPARAMITEM back[3] = {{10, 0, 0}, {11, 0, 0}, {12, 0, 0}};
    ASSERT_EQ(CmIfReadModuleParam(channel, 3, back), 0);
    EXPECT_EQ(back[2].lValue, 333);
    EXPECT_EQ(unit1.requestCount(XCMD_RITEM), 1u);

    // A write that fails with the unit's -2 gives 1302; the items after it are not sent.
    unit1.clearRequests();
    // The emulator answers the next item write with the result -2 in place of carrying it out.
    emulator::LinkFault fault;
    fault.command = XCMD_SITEM;
    fault.kind = emulator::LinkFaultKind::UnitResult;
    fault.result = -2;
    unit1.injectFault(fault);
    QVPARAMITEM three[3] = {{20, 7, 0}, {21, 8, 0}, {22, 9, 0}};
    EXPECT_EQ(CmIfWriteModuleParam(channel, 3, three), 1302);
    EXPECT_EQ(unit1.requestCount(XCMD_SITEM), 1u) << "nothing after the failed item";
    // Item 21 followed the failed item 20, so the unit must hold no value for it.
    EXPECT_FALSE(unit1.itemValue(module, ch, 21).has_value());

    // One item more than a packed request may carry: 186 is refused with 1002 before anything is
    // sent, and 185 goes through.
    std::vector<QVPARAMITEM> many(186, QVPARAMITEM{1, 0, 0});
    unit1.clearRequests();
    EXPECT_EQ(CmIfWriteModuleParamPack(channel, 186, many.data()), 1002);
    EXPECT_EQ(CmIfReadModuleParam(channel, 186, many.data()), 1002);
    EXPECT_EQ(unit1.requests().size(), 0u);
    EXPECT_EQ(CmIfWriteModuleParamPack(channel, 185, many.data()), 0);

    // Module data.
    uint8_t out[6] = {1, 2, 3, 4, 5, 6};
    // The item points at the caller's buffer and gives its size in bytes; reading back uses the
    // same number, 40, with a buffer of its own.
    const QVDATAITEM write{40, out, sizeof out};
    ASSERT_EQ(CmIfWriteModuleData(channel, 1, &write), 0);
    EXPECT_EQ(unit1.data(module, 40), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    uint8_t in[6] = {};
    QVDATAITEM read{40, in, sizeof in};
    ASSERT_EQ(CmIfReadModuleData(channel, 1, &read), 0);
    EXPECT_EQ(std::memcmp(in, out, sizeof in), 0);

    // Measurement data and operations through the connection handle.
    const HQVCONNECTION connection = CmIfGetConnection(channel);
    ASSERT_EQ(connection, ConnectionOf(0));
    // The emulator has to be told the block's size, which matches the 16 bytes asked for in the
    // request and offered in the result.
    unit1.setMeasureSize(0x500, 16);
    uint32_t params[2] = {1, 9};
    QVMEASUREREQUEST req{0x500, params, 16};
    uint8_t block[16] = {};
    QVMEASURERESULT res{0, block, sizeof block};
    uint32_t count = 1;
    ASSERT_EQ(CmIfReadMeasureData(connection, module, 1, &req, &count, &res), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(res.dwItemID, 0x500u);
    // The unit's state, 4, differs from the instruction, 3, so the value that comes back must be
    // from the unit's reply and not an echo of the argument.
    unit1.setOperationState(4);
    int32_t state = 0;
    ASSERT_EQ(CmIfInstructOperation(connection, static_cast<int32_t>(module), 3, &state), 0);
    EXPECT_EQ(state, 4);
    char name[10] = {};
    ASSERT_EQ(CmIfReadModuleName(connection, 1, name), 0);
    EXPECT_EQ(CmIfSetObjectName(connection, 1, 2, 1, "x"), 1002);
    uint32_t io = 0;
    ASSERT_EQ(CmIfWriteModuleIO(connection, 0x40, 0x1234), 0);
    ASSERT_EQ(CmIfReadModuleIO(connection, 0x40, &io), 0);
    EXPECT_EQ(io, 0x1234u);
}

TEST_F(CmIf, WrongAndStaleHandlesGiveUnknownHandle)
{
    ASSERT_EQ(CmIfConnect(), 0);
    const HQVCHANNEL channel = ChannelOf(0);
    const HQVCONNECTION connection = ConnectionOf(0);
    ASSERT_NE(channel, nullptr);
    unit1.clearRequests();

    char name[10] = {};
    QVPARAMITEM item{1, 1, 0};
    // A channel where a connection is wanted, and the reverse.
    EXPECT_EQ(CmIfWriteModuleName(reinterpret_cast<HQVCONNECTION>(channel), 1, "ABCDEFGHIJ"), 1003);
    EXPECT_EQ(CmIfReadModuleName(reinterpret_cast<HQVCONNECTION>(channel), 1, name), 1003);
    EXPECT_EQ(CmIfWriteModuleParam(reinterpret_cast<HQVCHANNEL>(connection), 1, &item), 1003);
    // Looking up a connection takes a channel handle, so a connection handle gives null here,
    // while the logic info below resolves from either kind.
    EXPECT_EQ(CmIfGetConnection(connection), nullptr);
    EXPECT_EQ(CmIfGetLogicInfo(connection), Unit1()->aSlotLogicInfo[0]);
    EXPECT_EQ(CmIfGetLogicInfo(channel), Unit1()->aSlotLogicInfo[0]);
    // Null data with a size, and below it a buffer with size zero, are both turned down with a
    // null request.
    EXPECT_EQ(CmIfRequestModuleLargeDataWrite(channel, 1, 0, 0, nullptr, 16, nullptr, 0), nullptr);
    uint8_t buffer[4] = {};
    EXPECT_EQ(CmIfRequestModuleLargeDataWrite(channel, 1, 0, 0, buffer, 0, nullptr, 0), nullptr);
    // Filled in by hand, this request skips the channel lookup of the write call, so the transfer
    // function has to check the connection handle itself.
    QVLARGEDATAREQUEST forged{};
    forged.hConnection = reinterpret_cast<HQVCONNECTION>(channel);
    forged.lpData = buffer;
    forged.dwSize = sizeof buffer;
    EXPECT_EQ(CmIfRequestModuleLargeDataTransfer(&forged), nullptr)
        << "never queued for an unknown connection";
    EXPECT_EQ(unit1.requests().size(), 0u) << "nothing sent for a wrong handle";

    // A disconnected connection keeps its nodes: not connected, not unknown.
    EXPECT_EQ(CmIfConnectionDisconnect(connection), 0);
    EXPECT_EQ(CmIfWriteModuleName(connection, 1, "ABCDEFGHIJ"), 1210);
    EXPECT_EQ(CmIfWriteModuleParam(channel, 1, &item), 1210);
    // Stale after the unit is taken down, and after a full disconnect.
    const HQVCHANNEL other = ChannelOf(1);
    const HQVCONNECTION otherConnection = ConnectionOf(1);
    EXPECT_EQ(CmIfUnitDisconnect(Unit1()->hUnit), 0);
    // The same handle that gave 1210 while its node was still there now gives 1003, as the node
    // went with the unit.
    EXPECT_EQ(CmIfConnectionDisconnect(connection), 1003);
    EXPECT_EQ(CmIfWriteModuleName(connection, 1, "ABCDEFGHIJ"), 1003);
    EXPECT_EQ(CmIfWriteModuleParam(channel, 1, &item), 1003);
    EXPECT_EQ(CmIfGetChannelInfo(channel), nullptr);
    EXPECT_EQ(CmIfGetUnitInfo(other), nullptr);
    ASSERT_EQ(CmIfDisconnect(), 0);
    EXPECT_EQ(CmIfWriteModuleParam(other, 1, &item), 1003);
    // The null output pointer plays no part, as the unknown handle already ends the call.
    EXPECT_EQ(CmIfReadModuleIO(otherConnection, 0, nullptr), 1003);
    EXPECT_EQ(CmIfUnitDisconnect(nullptr), 1003);
    EXPECT_EQ(CmIfSetLXStartSet(nullptr, 0), 1003);
    EXPECT_EQ(CmIfSetDirectAccessMode(1), 1301);
    EXPECT_EQ(CmIfWriteCompositionData(buffer), 1001);
}

TEST_F(CmIf, LossIsReportedOnceAndReconnectRebuildsTheSlots)
{
    ASSERT_EQ(CmIfConnect(), 0);
    const HQVCONNECTION second = ConnectionOf(1);
    ASSERT_NE(second, nullptr);
    // Read before the loss, to be compared with the unit handle the callback received.
    const HQVUNIT unit = Unit1()->hUnit;

    server2.stop(); // the unit goes away; the keep-alive finds out
    ASSERT_TRUE(WaitFor([] { return !Losses().empty(); }));
    // At 10 ms a tick this leaves time for about twenty rounds, enough for a repeated report to
    // show up in the count below.
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // several more keep-alive rounds
    const auto losses = Losses();
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0].connection, second);
    EXPECT_EQ(losses[0].unit, unit);
    EXPECT_EQ(losses[0].value, 77);

    emulator::Server again;
    // The replacement has to listen on the old port, because the fixture's moveEndpoint still
    // sends the second unit's endpoint there.
    ASSERT_TRUE(again.start("127.0.0.1", port2, unit2.handlerFactory())) << "port " << port2;
    // The connection handle stays valid over the loss and the reconnect. The channel handle is
    // fetched again below, because the slots under the connection are built anew.
    EXPECT_EQ(CmIfConnectionReconnect(second), 0);
    EXPECT_TRUE(CQvCmCommunicationMng::Instance().TimerRunning());
    const QVLOGICINFO *logic = CmIfGetLogicInfo(second);
    ASSERT_NE(logic, nullptr);
    EXPECT_GT(logic->nSlotCount, 0) << "slots rebuilt";
    HQVCHANNEL rebuilt = ChannelOf(1);
    ASSERT_NE(rebuilt, nullptr);
    QVPARAMITEM item{3, 4, 0};
    EXPECT_EQ(CmIfWriteModuleParam(rebuilt, 1, &item), 0);

    again.stop(); // armed again after the reconnect
    ASSERT_TRUE(WaitFor([] { return Losses().size() == 2; }));
    CmIfDisconnect();
}

// An error disconnect's message goes up to the registered box callback,
// before the loss report; the library shows nothing itself. On the keep-alive
// timer's thread the callback is told it must not wait for the user; on the
// caller's thread it may.
struct DisconnectBox {
    HQVUNIT unit;
    HQVCONNECTION connection;
    std::string text;
    std::string caption;
    int32_t canWait;
    int32_t value;
    // How many losses had been recorded when the message came in, which is what shows the order of
    // the two callbacks.
    std::size_t lossesBefore;
};
// A lock of its own for the box list, separate from the one for the losses.
std::mutex g_boxLock;
std::vector<DisconnectBox> g_disconnectBoxes;

int32_t OnDisconnectBox(HQVUNIT unit, HQVCONNECTION connection, const char *text, const char *caption,
                        int32_t canWait, int32_t value)
{
    // Taken before g_boxLock, so the two locks are never held together and cannot block each
    // other.
    const std::size_t losses = Losses().size();
    std::lock_guard<std::mutex> g(g_boxLock);
    // Text and caption are copied into strings, so the record does not depend on how long the
    // caller's pointers live.
    g_disconnectBoxes.push_back({unit, connection, text, caption, canWait, value, losses});
    return 0;
}

std::vector<DisconnectBox> DisconnectBoxes()
{
    std::lock_guard<std::mutex> g(g_boxLock);
    return g_disconnectBoxes;
}

TEST_F(CmIf, ErrorDisconnectMessageGoesUpWithTheLoss)
{
    {
        // SetUp clears the losses but not this list, so it is emptied here.
        std::lock_guard<std::mutex> g(g_boxLock);
        g_disconnectBoxes.clear();
    }
    EXPECT_EQ(CmIfSetDisconnectBox(&OnDisconnectBox, 5), 0);
    ASSERT_EQ(CmIfConnect(), 0);
    ASSERT_NE(ChannelOf(1), nullptr);

    // The timer thread: the unit stops answering its keep-alive.
    unit2.injectFault({XCMD_KEEPALIVE, emulator::LinkFaultKind::Silence});
    ASSERT_TRUE(WaitFor([] { return !DisconnectBoxes().empty(); }));
    // The loss needs a wait of its own, since it follows the message and may not be there yet when
    // the message is seen.
    ASSERT_TRUE(WaitFor([] { return Losses().size() == 1; }));
    auto shown = DisconnectBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Connection Disconnect.");
    EXPECT_EQ(shown[0].caption, "Timeout Error");
    EXPECT_EQ(shown[0].canWait, 0) << "the timer thread must not wait for the user";
    EXPECT_EQ(shown[0].value, 5);
    EXPECT_EQ(shown[0].connection, ConnectionOf(1));
    EXPECT_EQ(shown[0].unit, Unit1()->hUnit);
    EXPECT_EQ(shown[0].lossesBefore, 0u) << "the message comes before the loss report";
    EXPECT_EQ(Losses()[0].connection, ConnectionOf(1));
    // The own unit's keep-alive goes on.
    const std::size_t before = unit1.requestCount(XCMD_KEEPALIVE);
    EXPECT_TRUE(WaitFor([&] { return unit1.requestCount(XCMD_KEEPALIVE) >= before + 2; }));

    // The caller's thread: a reply three bytes short.
    unit1.injectFault({XCMD_MODULEMODE, emulator::LinkFaultKind::ShortReply, 0, 3});
    // The command waits for the missing bytes until the receive time-out. It runs on this thread,
    // so message and loss are both recorded when it returns, and no WaitFor is needed below.
    EXPECT_EQ(CmIfSetModuleMode(ConnectionOf(0), 1), QV_CM_TIMEOUT);
    shown = DisconnectBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].caption, "Timeout Error");
    EXPECT_EQ(shown[1].canWait, 1);
    EXPECT_EQ(shown[1].connection, ConnectionOf(0));
    // The 1 is the loss of unit 2 from the first part; this connection's own loss had not been
    // reported yet.
    EXPECT_EQ(shown[1].lossesBefore, 1u);
    EXPECT_EQ(Losses().size(), 2u);
    EXPECT_TRUE(boxes->boxes().empty()) << "the library opens no dialog itself";

    EXPECT_EQ(CmIfSetDisconnectBox(nullptr, 0), 0);
}

// Connects and takes down the same composition again and again while the timer ticks, so that
// disconnects meet a keep-alive at different stages.
TEST_F(CmIf, KeepAliveTicksRaceDisconnectsSafely)
{
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(CmIfConnect(), 0);
        // The pauses vary from 3 to 7 ms here and from 0 to 2 ms below, against a 10 ms tick. As 5
        // and 3 share no factor, each pair of pauses comes up within 15 of the 20 rounds.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + round % 5));
        EXPECT_EQ(CmIfConnectionDisconnect(ConnectionOf(1)), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 3));
        ASSERT_NE(Unit1(), nullptr);
        EXPECT_EQ(CmIfUnitDisconnect(Unit1()->hUnit), 0);
    }
    EXPECT_TRUE(Losses().empty()) << "a disconnect asked for is no loss";
}

TEST_F(CmIf, UsbResultsAreMappedAndFailuresNoticed)
{
    // `usb` is the device call's result, `expected` what the interface returns for it, and
    // `notice` whether a loss is reported when it happens outside a connect.
    struct Case {
        int32_t usb;
        int32_t expected;
        bool notice;
    };
    // 1009 maps to an error without a notice, so a failed result does not by itself count as a
    // lost device.
    const Case cases[] = {
        {0, 0, false}, {1003, 1210, true}, {1009, 1002, false}, {1001, 1207, true}, {1010, 1207, true}};
    for (const Case &c : cases) {
        const std::size_t before = Losses().size();
        EXPECT_EQ(CQvCmCommunicationMng::Instance().MapUsbResult(0, c.usb, true), c.expected) << c.usb;
        EXPECT_EQ(Losses().size() - before, c.notice ? 1u : 0u) << c.usb;
        EXPECT_EQ(CQvCmCommunicationMng::Instance().MapUsbResult(0, c.usb, false), c.expected) << c.usb;
        // The count must still be what the first call left, so the second call, with false, has
        // added nothing.
        EXPECT_EQ(Losses().size() - before, c.notice ? 1u : 0u) << "connect gives no notice, " << c.usb;
    }
    // A closed filter-bank device: an error and one notice with no unit or connection.
    const std::size_t before = Losses().size();
    uint8_t data[4] = {};
    // No device was opened in this test, so the read fails; which error comes back is left open.
    EXPECT_NE(CmIfReadFilterBankData(0, data, sizeof data), 0);
    const auto losses = Losses();
    ASSERT_EQ(losses.size(), before + 1);
    EXPECT_EQ(losses.back().unit, nullptr);
    EXPECT_EQ(losses.back().connection, nullptr);
    EXPECT_EQ(CmIfUSBDisconnect(0), 0);
}

TEST_F(CmIf, ReconnectHandlesAndRunningTime)
{
    ASSERT_EQ(CmIfConnect(), 0);
    void *handle = CmIfCreateReconnectHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(CmIfIsReconnectEnabled(handle), 1);
    class SilentPinger : public port::Pinger
    {
      public:
        bool echo(const uint8_t[4], int) override { return false; }
    };
    // The handle pings when it is asked and not when it is made, so changing the pinger changes
    // the answer of a handle that already exists.
    CQvCmICMP::SetPinger(std::make_shared<SilentPinger>());
    EXPECT_EQ(CmIfIsReconnectEnabled(handle), 0) << "a unit that does not answer";
    CQvCmICMP::SetPinger(std::make_shared<AnsweringPinger>());
    EXPECT_EQ(CmIfCloseReconnectHandle(handle), 1);
    // A closed handle is still recognised as unknown: asking it gives 0, and so does closing it a
    // second time.
    EXPECT_EQ(CmIfIsReconnectEnabled(handle), 0);
    EXPECT_EQ(CmIfCloseReconnectHandle(handle), 0);

    EXPECT_EQ(CmIfEndPlimsk(), 1001) << "no counting started";
    EXPECT_EQ(CmIfStartPlimsk(), 1303) << "not the running-time model";
}

// The launcher lets its composition go (disconnect, exit) before it waits
// for its units to come back: a handle made over the library created again
// holds the unit controllers of the unit selection, and pings each of them.
TEST_F(CmIf, ReconnectHandleWithoutACompositionPingsTheSelectedUnits)
{
    // Replies to the first `answered` pings and to none after them, keeping the addresses in call
    // order.
    class CountingPinger : public port::Pinger
    {
      public:
        explicit CountingPinger(std::size_t answered) : m_answered(answered) {}
        bool echo(const uint8_t address[4], int) override
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_pinged.push_back(std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
                               std::to_string(address[2]) + "." + std::to_string(address[3]));
            // The ping is counted before the comparison: with m_answered 1 the first ping makes
            // the size 1 and is answered, the second makes it 2 and is not.
            return m_pinged.size() <= m_answered;
        }
        std::vector<std::string> Pinged()
        {
            std::lock_guard<std::mutex> g(m_lock);
            return m_pinged;
        }

      private:
        std::mutex m_lock;
        std::size_t m_answered;
        std::vector<std::string> m_pinged;
    };
    struct Case {
        const char *what;
        const char *selection;
        std::size_t answered; // the first pings that get a reply
        // The number of units expected to be pinged, own unit included; the row with own unit 3
        // and units 1 and 5 gives 3.
        std::size_t pings;
        int enabled;
    };
    const Case cases[] = {
        {"own unit and unit 2 back", "1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0", 2, 2, 1},
        {"unit 2 still away", "1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0", 1, 2, 0},
        {"own unit 3 with units 1 and 5", "3,1,0,1,0,1,0,0,0,0,0,0,0,0,0,0,0", 3, 3, 1},
    };
    // Makes a composition for the first round to let go of, as in the launcher's case.
    ASSERT_EQ(CmIfConnect(), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CmIfDisconnect();
        CmIfExit();
        // Written between exit and create, so the library created next finds the new selection;
        // the temporary stream closes the file at the end of the statement.
        std::ofstream(dir / "SysFile" / "SelUnit.txt") << c.selection << "\n";
        auto pinger = std::make_shared<CountingPinger>(c.answered);
        CQvCmICMP::SetPinger(pinger);
        ASSERT_EQ(CmIfCreate(0), 0);
        ASSERT_EQ(CmIfSetUnitFilterMode(1), 0);
        void *handle = CmIfCreateReconnectHandle();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(CmIfIsReconnectEnabled(handle), c.enabled);
        // The emulated units all sit on loopback, so the pings share one address and the units can
        // be told apart by count alone.
        EXPECT_EQ(pinger->Pinged(), std::vector<std::string>(c.pings, "127.0.0.1"));
        EXPECT_EQ(CmIfCloseReconnectHandle(handle), 1);
    }
    CQvCmICMP::SetPinger(std::make_shared<AnsweringPinger>());
}

// Guards g_large, which the transfer's callback fills while the test thread polls it.
std::mutex g_largeLock;
std::vector<std::pair<int32_t, uint32_t>> g_large; // result, bytes done

// Keeps the result and the bytes done of each call; a transfer can report several times, so the
// last entry is the one that tells how it stands.
void OnLargeData(QVLARGEDATAREQUEST *, int32_t result, uint32_t, uint32_t done, QVLARGEDATAREQUEST *,
                 uint32_t)
{
    std::lock_guard<std::mutex> g(g_largeLock);
    g_large.emplace_back(result, done);
}

// A file that does not exist yet reads as an empty string, so WaitFor can poll for text before the
// file has been created.
std::string ReadText(const fs::path &file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Joins the files in whatever order the folder lists them, so the result suits a search for a
// phrase but not a check of order across files. A missing folder gives an empty string.
std::string ReadFolder(const fs::path &folder)
{
    std::string all;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(folder, ec)) {
        std::ifstream in(entry.path());
        all += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
}

// The manager's own create: folders, log, and a transfer worker that waits
// for the resume before it carries anything.
TEST_F(CmIf, CreateWithFlagsPreparesFoldersAndLogAndHoldsLargeDataUntilResumed)
{
    // SetUp has already created the library, so it is let go first; the create below then runs
    // with the extended settings file.
    CmIfExit();
    // Appending keeps the [Communication] section written by SetUp, whose time-outs this test
    // still uses.
    std::ofstream(dir / "SysFile" / "Orvelin.ini", std::ios::app)
        << "[Log]\nEnableOperationLog=1\nMaxLog=500\n";
    CQvCmICMP::SetPinger(std::make_shared<AnsweringPinger>());
    ASSERT_EQ(CmIfCreate(128), 0);
    for (const char *folder : {"ModuleAppDll", "ExtendDll", "SysFile", "Log", "Tmp"})
        EXPECT_TRUE(fs::is_directory(dir / folder)) << folder;
    ASSERT_EQ(CmIfConnect(), 0);
    const HQVCHANNEL channel = ChannelOf(0);
    ASSERT_NE(channel, nullptr);

    {
        std::lock_guard<std::mutex> g(g_largeLock);
        g_large.clear();
    }
    // The step of 7 gives a pattern that repeats only after 256 bytes (byte 37 is 259, stored as
    // 3), so a block written to a wrong place would show in the comparison.
    std::vector<uint8_t> bytes(3000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    // 3000 bytes are passed as a size of 24000.
    QVLARGEDATAREQUEST *request = CmIfRequestModuleLargeDataWrite(
        channel, 9, 0, 0, bytes.data(), static_cast<uint32_t>(bytes.size() * 8), // the size counts bits
        &OnLargeData, 5);
    ASSERT_NE(request, nullptr);
    // Gives a worker that did not wait for the resume time to make its first report, which the
    // check below would then find.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::lock_guard<std::mutex> g(g_largeLock);
        EXPECT_TRUE(g_large.empty()) << "held until the resume";
    }
    EXPECT_EQ(CmIfResumeLargeDataTransfer(), 0);
    // A report with 1305 does not end the wait; the transfer counts as finished once the last
    // report carries another result.
    ASSERT_TRUE(WaitFor([] {
        std::lock_guard<std::mutex> g(g_largeLock);
        return !g_large.empty() && g_large.back().first != 1305;
    }));
    {
        std::lock_guard<std::mutex> g(g_largeLock);
        EXPECT_EQ(g_large.back().first, 0);
    }
    const auto stored = unit1.largeData(9);
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->size(), bytes.size());
    EXPECT_TRUE(*stored == bytes);

    // The log is read after the exit, because its closing line is written there.
    ASSERT_EQ(CmIfDisconnect(), 0);
    CmIfExit();
    const std::string log = ReadFolder(dir / "Log");
    EXPECT_NE(log.find("Log initialized finish.(Communication)"), std::string::npos);
    EXPECT_NE(log.find("CmIfConnect() returns \"0\"."), std::string::npos);
    EXPECT_NE(log.find("CmIfDisconnect() returns \"0\"."), std::string::npos);
    EXPECT_NE(log.find("Log closed.(Communication)"), std::string::npos);
    // The log is one instance for the whole process, so its output type is set back by hand before
    // the library is created again for TearDown.
    CQvLog::GetInstance()->SetOutputType(0);
    CQvCmICMP::SetPinger(std::make_shared<AnsweringPinger>());
    ASSERT_EQ(CmIfCreate(0), 0);
}

TEST_F(CmIf, SettingsOfTheCommunicationSection)
{
    struct Case {
        const char *lines;
        uint32_t send;
        uint32_t receive;
        int onError;
    };
    // A key that is absent gives the defaults 5000, 75000 and 1, whereas OnErrorDisconnect present
    // but empty gives 0. Upper and lower case make no difference to "true".
    const Case cases[] = {
        {"", 5000, 75000, 1},
        {"SendTimeout=1200\nReceiveTimeout=3400\n", 1200, 3400, 1},
        {"OnErrorDisconnect=false\n", 5000, 75000, 0},
        {"OnErrorDisconnect=True\n", 5000, 75000, 1},
        {"OnErrorDisconnect=TRUEX\n", 5000, 75000, 1}, // read as at most four characters
        {"OnErrorDisconnect=\n", 5000, 75000, 0},
    };
    for (const Case &c : cases) {
        CmIfExit();
        // Opened without append, so the file holds this case's lines and nothing from SetUp or the
        // case before.
        std::ofstream(dir / "SysFile" / "Orvelin.ini") << "[Communication]\n" << c.lines;
        // The endpoint and driver hooks are left out, as this test creates the library and reads
        // its settings without connecting.
        CmManagerEnvironment env;
        env.programDir = dir.string();
        env.useUsbEncoder = false;
        CQvCmCommunicationMng::ReplaceInstance(std::make_unique<CQvCmCommunicationMng>(env));
        CQvCmICMP::SetPinger(std::make_shared<AnsweringPinger>());
        ASSERT_EQ(CmIfCreate(0), 0);
        ASSERT_EQ(CmIfCreate(0), 0) << "a second create changes nothing";
        const CQvCmLinkContext &context = CQvCmCommunicationMng::Instance().LinkContext();
        EXPECT_EQ(context.sendTimeoutMs, c.send) << c.lines;
        EXPECT_EQ(context.receiveTimeoutMs, c.receive) << c.lines;
        EXPECT_EQ(context.onErrorDisconnect.load(), c.onError) << c.lines;
    }
}

// The running-time model: a unit whose own record names "Quendal". One
// running-time second lasts 1 ms here.
class RunningTimeModel : public CmIf
{
  protected:
    void SetUp() override
    {
        // Set before the base SetUp, which looks at it while filling unit1 and before the server
        // starts.
        renameFrame = true;
        CmIf::SetUp();
    }
};

TEST_F(RunningTimeModel, CountsEverySixHundredSecondsAndKeepsTheCountWithoutTheCounterConnection)
{
    ASSERT_EQ(CmIfConnect(), 0);
    const fs::path file = dir / "Plimsk.txt";
    EXPECT_EQ(CmIfStartPlimsk(), 0) << "no stored count: nothing to apply";
    // The first count falls due after 600 running-time seconds, about 0.6 s here; the 5 s limit
    // leaves room for a slow machine.
    ASSERT_TRUE(WaitFor([&] { return ReadText(file).find("Plimsk=1") != std::string::npos; }, 5000));
    const int end = CmIfEndPlimsk();
    EXPECT_EQ(end, 1301) << "a stored count needs the unit's counter connection";
    const std::string text = ReadText(file);
    // The end call could not hand the count to the unit, so it must not have been set back to zero
    // either.
    EXPECT_EQ(text.find("Plimsk=0"), std::string::npos) << "the count stays in the file";
    EXPECT_EQ(CmIfEndPlimsk(), 1001) << "not running any more";

    // 4294967295 is the largest 32-bit unsigned value, so adding one would wrap it to 0. The
    // section is named after the main frame record.
    std::ofstream(file) << "[Quendal]\nPlimsk=4294967295\n";
    EXPECT_EQ(CmIfStartPlimsk(), 1301);
    // 700 ms outlasts the 600 running-time seconds of one count, so a count that did not stop at
    // its top would have changed the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    CmIfEndPlimsk();
    EXPECT_NE(ReadText(file).find("Plimsk=4294967295"), std::string::npos) << "the count stops at its top";
}

TEST(RunningTime, OneCountEverySixHundredSeconds)
{
    // The caller owns the second counter and passes it to each call, so the rule can be tried
    // without a manager or a timer.
    unsigned seconds = 0;
    int due = 0;
    for (int s = 1; s <= 1800; ++s)
        if (CQvCmCommunicationMng::RunningTimeSecond(seconds)) {
            ++due;
            // Checks the moments as well as the number: the counts fall at seconds 600, 1200 and
            // 1800, which makes the three expected below.
            EXPECT_EQ(s % 600, 0) << "at second " << s;
        }
    EXPECT_EQ(due, 3);
}

} // namespace
