// The Ethernet plug-ins as they ship (Teskar and Morvelt), loaded by the
// real manager onto an emulated Ethernet module whose resolve and ping run
// by script, driven only by remote command lines through the manager's
// remote entry: streams set up, a resolve started, watched to its end
// and read back (resolved, timed-out and failed streams), the resolved
// address found in the stream and at the module, and a ping run to "Done"
// with the totals and history the script gave.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "EthernetModuleApplication.h"
#include "PluginOverEmulator.h"

#include "app/EthernetParams.h"
#include "emulator/ethernet_module.h"
#include "emulator/module_personality.h"
#include "engine/AddressText.h"
#include "framework/ParamConv.h"

#include <QMetaType>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

struct Build {
    const char *plugin;
    int mode;
};
void PrintTo(const Build &build, std::ostream *os)
{
    *os << build.plugin;
}

struct Line {
    std::string command;
    int32_t result;
    std::string reply;
};

// "#H" and `count` bytes counting up from `first`.
std::string Hex(int count, int first = 0)
{
    std::string text = "#H";
    for (int i = 0; i < count; ++i)
        text += framework::IntToHex((first + i) & 0xFF, 2);
    return text;
}

// Stream 1 resolves and answers every ping, stream 2 times out, stream 3
// resolves but no ping comes back; each after a few reads of its record
// (the run shows as running for several update ticks). The resolve ends by
// itself; a ping runs four reads, then is done.
emulator::EthernetScenario Scenario()
{
    emulator::EthernetScenario s;
    s.status[0] = {0xFFFFF, 0xFFFFF, 0xFFFFF, 0x1FF};
    s.status[1] = {0, 0, 0, 0x001};
    s.arp[0] = {true, 3, true, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, 0, 3, 3};
    s.arp[1] = {true, 2, false};
    s.arp[2] = {true, 3, true, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x03}, 0, 3, 0};
    s.resolveEnds = true;
    s.pingRun = {true, 4, 4};
    s.pingValid = 1;
    s.pingTotals = {4, 4, 4, 3, 8, 25, 15, 1};
    s.pingHistoryMask = 0x3;
    s.pingHistory[0] = {{10, 0, 0, 1}, 64, 128, 25};
    s.pingHistory[1] = {{10, 0, 0, 1}, 64, 128, 0xFFFFFFFF};
    return s;
}

class EthernetProtocolRemote : public fakes::PluginOverEmulator, public ::testing::WithParamInterface<Build>
{
  protected:
    void SetUp() override
    {
        framework::SetNeedSwap(true);
        emulator::ModuleApplication app = fakes::EthernetModuleApplication(GetParam().mode);
        module = MakeModule(GetParam().mode);
        app.source = module;
        ASSERT_NO_FATAL_FAILURE(StartPlugin(GetParam().plugin, app));
        int32_t count = 0;
        HQVCHANNEL *list = AmIfGetChannelList(&count);
        ASSERT_GT(count, 0);
        channel = list[0];
        plugin = QvAmHarrowin().AppModules.GetAppModuleIF(channel);
        ASSERT_NE(plugin, nullptr);
        // The update tick runs from the start-up notice, whose reset of
        // every window's functions ends with the reply function started.
        plugin->ApIfNotifyStartupFinished(channel);
        ASSERT_TRUE(
            PumpUntil([this] { return (module->runningFunctions() & emulator::kReplyStatusBit) != 0; }));
        PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    }

    // The module the plug-in talks to: the scripted one.
    virtual std::shared_ptr<emulator::EthernetModule> MakeModule(int /*mode*/)
    {
        return std::make_shared<emulator::EthernetModule>(Scenario());
    }

    // A command line through the manager's remote entry, as a controller's
    // reaches the channel.
    int32_t Send(const std::string &command, std::string &reply)
    {
        char buffer[8192] = {};
        DWORD length = sizeof buffer - 1;
        const int32_t result = AmIfRemoteCommand(command.c_str(), buffer, &length, FALSE);
        reply.assign(buffer, length);
        while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
            reply.pop_back();
        return result;
    }
    void Run(const std::vector<Line> &lines)
    {
        for (const Line &l : lines) {
            SCOPED_TRACE(l.command);
            std::string reply;
            EXPECT_EQ(Send(l.command, reply), l.result);
            EXPECT_EQ(reply, l.reply);
        }
    }
    std::string Query(const std::string &line)
    {
        std::string reply;
        return Send(line, reply) == 0 ? reply : "error";
    }
    // Pumps the manager's and the plug-in's messages until the query
    // answers `reply`; else the last answer and the boxes shown.
    ::testing::AssertionResult AwaitReply(const std::string &query, const std::string &reply)
    {
        std::string last;
        if (PumpUntil([&] { return (last = Query(query)) == reply; }, std::chrono::seconds(10)))
            return ::testing::AssertionSuccess();
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        failure << query << " answers \"" << last << "\"";
        for (const auto &box : boxes->boxes())
            failure << "; message box: " << box.text;
        return failure;
    }
    std::vector<uint8_t> Item(uint32_t group, uint16_t id) const
    {
        const std::optional<emulator::ModulePersonality> module = unit.personality(1);
        const std::optional<emulator::SettingItem> item =
            module ? module->settingItem(group, id) : std::nullopt;
        return item ? item->value : std::vector<uint8_t>{};
    }

    // Streams 1 and 3 with IPv4, stream 2 with IPv6; all three enabled.
    void SetUpStreams()
    {
        Run({
            {":SOUR:STR:ID 1", 0, ""},
            {":SOUR:STR:HEAD \"ipv4\"," + Hex(34, 0x10), 0, ""},
            {":SOUR:STR:ID 2", 0, ""},
            {":SOUR:STR:HEAD \"ipv6\"," + Hex(54, 0x20), 0, ""},
            {":SOUR:STR:ID 3", 0, ""},
            {":SOUR:STR:HEAD \"ipv4\"," + Hex(34, 0x30), 0, ""},
            {":SOUR:STR:ENAB 1,2,3", 0, ""},
        });
    }

    HQVCHANNEL channel = nullptr;
    const CQvApIfAPIIF *plugin = nullptr;
    std::shared_ptr<emulator::EthernetModule> module;
};

TEST_P(EthernetProtocolRemote, ResolveRunsToItsEndAndTheResolvedAddressReachesTheStream)
{
    ASSERT_NO_FATAL_FAILURE(SetUpStreams());
    const std::vector<uint8_t> daBefore = Item(1, ethernet::StreamParamID(0, 14));

    // Stream 1 alone, resolve only: no failure among the streams taking part.
    Run({
        {":SOURce:STReam:RESolve:TYPE RES", 0, ""},
        {":SOUR:STR:RES:STAR S1", 0, ""},
    });
    // Running once the module's status shows it, then ended by the module.
    ASSERT_TRUE(AwaitReply(":SOUR:STR:RES:STAT?", "1"));
    ASSERT_TRUE(AwaitReply(":SOUR:STR:RES:STAT?", "0"));
    Run({
        {":SOUR:STR:RES:RES? RESOLVE", 0, "0,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1"},
        {":SOUR:STR:ID 1", 0, ""},
    });
    // The run's end writes the address into the stream and sends it.
    ASSERT_TRUE(AwaitReply(":SOUR:STR:HEAD:ETH:DA?", "#H001A2B3C4D5E"));
    EXPECT_NE(Item(1, ethernet::StreamParamID(0, 14)), daBefore);
    EXPECT_EQ(Query(":SOUR:STR:ID 2"), "");
    EXPECT_NE(Query(":SOUR:STR:HEAD:ETH:DA?"), "#H001A2B3C4D03");

    // All streams, resolve and ping: resolved, timed out, and no ping reply.
    Run({
        {":SOUR:STR:RES:TYPE RES_PING", 0, ""},
        {":SOUR:STR:RES:STAR ALL", 0, ""},
    });
    // While it runs, its settings are refused.
    ASSERT_TRUE(AwaitReply(":SOUR:STR:RES:STAT?", "1"));
    Run({{":SOUR:STR:RES:MAC:RETR 5", -221, ""}, {":PROT:PING:STAR", -221, ""}});
    ASSERT_TRUE(AwaitReply(":SOUR:STR:RES:STAT?", "2"));
    Run({
        {":SOUR:STR:RES:RES? RESOLVE", 0, "0,2,0,1,1,1,1,1,1,1,1,1,1,1,1,1"},
        {":SOUR:STR:RES:RES? PING", 0, "0,1,2,1,1,1,1,1,1,1,1,1,1,1,1,1"},
        {":SOUR:STR:ID 3", 0, ""},
    });
    ASSERT_TRUE(AwaitReply(":SOUR:STR:HEAD:ETH:DA?", "#H001A2B3C4D03"));
    for (const auto &box : boxes->boxes())
        ADD_FAILURE() << "message box: " << box.text;
}

TEST_P(EthernetProtocolRemote, PingRunsToDoneWithTheScriptedTotalsAndHistory)
{
    Run({
        {":PROT:PING:IPM IPV4", 0, ""},
        {":PROT:PING:DST:IPV4 #H0A000001", 0, ""},
        {":PROT:PING:VLAN 1,#H8100,0,100", 0, ""},
        {":PROT:PING:PSIZ:VAL 64", 0, ""},
        {":PROT:PING:COUN 4", 0, ""},
        {":PROT:PING:STAT?", 0, "0"},
        {":PROT:PING:STAR", 0, ""},
    });
    // The module holds the one tag.
    const std::vector<uint8_t> length = Item(53, ethernet::ID_PING_VLAN_LENGTH);
    ASSERT_FALSE(length.empty());
    EXPECT_EQ(length.back(), 4);
    ASSERT_TRUE(AwaitReply(":PROT:PING:STAT?", "1"));
    ASSERT_TRUE(AwaitReply(":PROT:PING:STAT?", "0"));
    Run({
        {":PROT:PING:RES? TOTAL", 0, "4,4,4,3,10,25,15,1"},
        {":PROT:PING:RES? HISTORY0", 0, "#H0A000001,64,128,25"},
        {":PROT:PING:RES? HISTORY1", 0, "#H0A000001,-1,-1,-1"},
        {":PROT:PING:RES? HISTORY2", -220, ""},
        {":PROT:PING:RES? HISTORY32", -220, ""},
    });
    for (const auto &box : boxes->boxes())
        ADD_FAILURE() << "message box: " << box.text;
}

// One load of a plug-in over its own emulated unit, outside a test's own
// set-up: the plug-ins are loaded and unloaded in turn in one process.
class PluginSession : public fakes::PluginOverEmulator
{
  public:
    void TestBody() override {}
    void Start(const Build &build)
    {
        framework::SetNeedSwap(true);
        emulator::ModuleApplication app = fakes::EthernetModuleApplication(build.mode);
        app.source = std::make_shared<emulator::EthernetModule>(Scenario());
        ASSERT_NO_FATAL_FAILURE(StartPlugin(build.plugin, app));
        int32_t count = 0;
        HQVCHANNEL *list = AmIfGetChannelList(&count);
        ASSERT_EQ(count, 3);
        const CQvApIfAPIIF *plugin = QvAmHarrowin().AppModules.GetAppModuleIF(list[0]);
        ASSERT_NE(plugin, nullptr);
        plugin->ApIfNotifyStartupFinished(list[0]);
        PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    }
    void Stop() { TearDown(); }
};

// A plug-in loaded again after it was unloaded, the same one or the other
// build, sets up its window and answers like the first; once unloaded, Qt's
// type registry holds nothing the plug-in described (the cell alignment its
// result grids store), which a later load would otherwise read from freed
// memory.
TEST(EthernetPluginReload, EachLoadAfterAnUnloadBindsTheChannelAndAnswers)
{
    for (const Build &build : {Build{"Morvelt.dll", 0}, Build{"Morvelt.dll", 0}, Build{"Teskar.dll", 4},
                               Build{"Morvelt.dll", 0}, Build{"Teskar.dll", 4}}) {
        SCOPED_TRACE(build.plugin);
        PluginSession session;
        ASSERT_NO_FATAL_FAILURE(session.Start(build));
        char buffer[256] = {};
        DWORD length = sizeof buffer - 1;
        EXPECT_EQ(AmIfRemoteCommand(":PROT:PING:STAT?", buffer, &length, FALSE), 0);
        EXPECT_EQ(std::string(buffer, length), "0");
        session.Stop();
        EXPECT_FALSE(QMetaType::fromName("QFlags<Qt::AlignmentFlag>").isValid());
    }
}

// The module ./run.sh serves: live, from the settings the plug-in sends and
// the operations it runs.
class EthernetLiveRemote : public EthernetProtocolRemote
{
  protected:
    std::shared_ptr<emulator::EthernetModule> MakeModule(int mode) override
    {
        return std::make_shared<emulator::EthernetModule>(emulator::DefaultEthernetScenario(), mode, true);
    }
};

TEST_P(EthernetLiveRemote, StreamStateFollowsTheModuleAndPingShowsItsReplies)
{
    EXPECT_TRUE(AwaitReply(":CALC:LINK?", "1")) << "the link up";
    Run({{":SOUR:STR:STAT?", 0, "0"}, {":SOUR:STR:STAR", 0, ""}});
    ASSERT_TRUE(AwaitReply(":SOUR:STR:STAT?", "1"));
    EXPECT_TRUE(module->streamRunning());
    // Stream 1 of the defaults (64 bytes, gap 12) fills the line of either
    // module, looped back without errors, one period a second.
    Run({{":CALC:DATA:TYPE CURRENT", 0, ""}});
    EXPECT_TRUE(AwaitReply(":CALC:DATA? TRATE,RRATE,RFCS", "100.0000,100.0000,0"));
    Run({{":SOUR:STR:STOP", 0, ""}});
    ASSERT_TRUE(AwaitReply(":SOUR:STR:STAT?", "0"));
    EXPECT_FALSE(module->streamRunning());

    Run({
        {":PROT:PING:IPM IPV4", 0, ""},
        {":PROT:PING:DST:IPV4 #H0A000009", 0, ""},
        {":PROT:PING:PSIZ:VAL 100", 0, ""},
        {":PROT:PING:COUN 3", 0, ""},
        {":PROT:PING:STAR", 0, ""},
    });
    ASSERT_TRUE(AwaitReply(":PROT:PING:STAT?", "1"));
    ASSERT_TRUE(AwaitReply(":PROT:PING:STAT?", "0")); // ended by the module
    Run({
        {":PROT:PING:RES? TOTAL", 0, "1,1,3,3,11,14,12,0"},
        {":PROT:PING:RES? HISTORY0", 0, "#H0A000009,100,64,11"},
        {":PROT:PING:RES? HISTORY2", 0, "#H0A000009,100,64,12"},
        {":PROT:PING:RES? HISTORY3", -220, ""},
    });
    for (const auto &box : boxes->boxes())
        ADD_FAILURE() << "message box: " << box.text;
}

INSTANTIATE_TEST_SUITE_P(Builds, EthernetLiveRemote,
                         ::testing::Values(Build{"Teskar.dll", 4}, Build{"Morvelt.dll", 0}),
                         [](const auto &info) { return info.param.mode == 4 ? "Teskar" : "Morvelt"; });

INSTANTIATE_TEST_SUITE_P(Builds, EthernetProtocolRemote,
                         ::testing::Values(Build{"Teskar.dll", 4}, Build{"Morvelt.dll", 0}),
                         [](const auto &info) { return info.param.mode == 4 ? "Teskar" : "Morvelt"; });

} // namespace
