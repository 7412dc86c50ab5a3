// The seven OTN plug-ins as they ship, each loaded by the real manager on an
// emulated OTN module: the fresh channel's settings reach the module's store
// (the byte blocks least significant byte first, "Oversize" in the counter
// group with an Ethernet client), and after start-up the window reads the
// module's counters, which remote control then reports. The emulator's
// default chassis with the program folder's version database binds the two
// Ethernet and the two OTN plug-ins.
#include "CQvAmHarrowin.h"
#include "ModuleStore.h"
#include "PluginOverEmulator.h"

#include "emulator/ethernet_module.h"
#include "emulator/noframe_module.h"
#include "emulator/otn_module.h"
#include "emulator/unitset.h"
#include "framework/CommDef.h"
#include "otn/app/OtnParams.h"
#include "otn/engine/MeasRecordLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{

struct Build {
    const char *plugin;
    int mode;
    bool ethernet;
};
void PrintTo(const Build &build, std::ostream *os)
{
    *os << build.plugin;
}

// SM-BIP8 errors in both counter sides, every single status valid.
emulator::OtnScenario Scenario()
{
    emulator::OtnScenario s;
    s.current[{otn::ciSmBIP8Count, 0}] = {25, 1};
    s.accumulated[{otn::ciSmBIP8Count, 0}] = {250, 1};
    s.status[2] = 0x7FFF;
    return s;
}

class OtnPlugins : public fakes::PluginOverEmulator, public ::testing::WithParamInterface<Build>
{
  protected:
    void SetUp() override
    {
        emulator::ModuleApplication app;
        app.itemWidths = emulator::OtnItemWidths();
        module = std::make_shared<emulator::OtnModule>(Scenario());
        app.source = module;
        ASSERT_NO_FATAL_FAILURE(StartPlugin(std::string(GetParam().plugin) + ".dll", app));
        int32_t count = 0;
        HQVCHANNEL *list = AmIfGetChannelList(&count);
        ASSERT_GT(count, 0);
        channel = list[0];
        plugin = QvAmHarrowin().AppModules.GetAppModuleIF(channel);
        ASSERT_NE(plugin, nullptr);
    }

    // One remote command on the channel; the reply, or "error <code>".
    std::string Remote(const std::string &command) const
    {
        std::vector<char> reply(4096);
        int32_t length = static_cast<int32_t>(reply.size());
        const int32_t result = plugin->ApIfRemoteControl(channel, command.c_str(), reply.data(), &length);
        if (result != 0)
            return "error " + std::to_string(result);
        return std::string(reply.data());
    }

    std::shared_ptr<emulator::OtnModule> module;
    HQVCHANNEL channel = nullptr;
    const CQvApIfAPIIF *plugin = nullptr;
};

TEST_P(OtnPlugins, TheFreshChannelFillsTheStoreAndTheWindowReadsTheCounters)
{
    const auto held = [&](std::uint32_t group, std::uint16_t id) {
        const fakes::ModuleStore store = fakes::StoredItems(unit);
        const auto it = store.find({framework::MapSetID(group), id});
        return it == store.end() ? std::vector<std::uint8_t>{} : it->second;
    };
    ASSERT_TRUE(
        PumpUntil([&] { return !held(otn::SETID_OH_HO, otn::ID_OH).empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(held(otn::SETID_OH_HO, otn::ID_OH),
              (std::vector<std::uint8_t>{0, 0, 0x28, 0x28, 0x28, 0xF6, 0xF6, 0xF6}));
    const std::vector<std::uint8_t> oversize = GetParam().ethernet
                                                   ? std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0x05, 0xEE}
                                                   : std::vector<std::uint8_t>{};
    EXPECT_EQ(held(otn::SETID_COUNTER, otn::ID_OVERSIZE), oversize);

    plugin->ApIfNotifyStartupFinished(channel);
    EXPECT_TRUE(PumpUntil([&] { return Remote(":CALCulate:DATA? SM_BIP8") == "250"; }))
        << Remote(":CALCulate:DATA? SM_BIP8");
    EXPECT_EQ(Remote(":CALCulate:DATA:TYPE CURRENT"), "");
    EXPECT_EQ(Remote(":CALCulate:DATA? SM_BIP8"), "25");
    for (const auto &box : boxes->boxes())
        ADD_FAILURE() << "message box: " << box.text;
}

INSTANTIATE_TEST_SUITE_P(Builds, OtnPlugins,
                         ::testing::Values(Build{"Quillan", 1, false}, Build{"Fennick", 10, true},
                                           Build{"Drabwell", 13, true}, Build{"Hollisk", 11, true},
                                           Build{"Garvenot", 12, false}, Build{"Pellimor", 14, false},
                                           Build{"Wistrel", 6, false}),
                         [](const auto &info) { return std::string(info.param.plugin); });

// The own unit as ./run.sh serves it, bound through the installed version database.
class DefaultChassis : public fakes::PluginOverEmulator
{
  protected:
    void SetUp() override
    {
        std::ifstream in(std::string(ORVELIN_SOURCE_DIR) + "/Main/ModuleApp/100G/Ver.txt");
        const std::string ver{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        WriteProgramFiles(ver);
        emulator::AddDefaultComposition(unit, 1);
        emulator::AddEthernetModule(unit, 1, true, emulator::kEthernet100GMode);
        emulator::AddEthernetModule(unit, 2, true, emulator::kEthernet40GMode);
        for (const std::uint32_t slot : emulator::kOtnDefaultSlots)
            otnModules[slot] = emulator::AddOtnModule(unit, slot, true);
        emulator::AddNoframeModule(unit, 5, true, emulator::kNoframeOtu4Mode);
        emulator::AddNoframeModule(unit, 6, true, emulator::kNoframe40GMode);
        ASSERT_NO_FATAL_FAILURE(StartUnit());
    }

    // The channel of an application and its plug-in.
    static HQVCHANNEL ChannelOf(const std::string &application, const CQvApIfAPIIF *&plugin)
    {
        int32_t count = 0;
        HQVCHANNEL *list = AmIfGetChannelList(&count);
        for (int32_t i = 0; i < count; ++i) {
            plugin = QvAmHarrowin().AppModules.GetAppModuleIF(list[i]);
            if (plugin != nullptr && plugin->ApIfApplicationInfo()->lpszApplicationName == application)
                return list[i];
        }
        plugin = nullptr;
        return nullptr;
    }

    std::map<std::uint32_t, std::shared_ptr<emulator::OtnModule>> otnModules;
};

TEST_F(DefaultChassis, BindsTheEthernetOtnAndNoframePlugins)
{
    int32_t count = 0;
    HQVCHANNEL *list = AmIfGetChannelList(&count);
    std::vector<std::string> applications;
    for (int32_t i = 0; i < count; ++i) {
        const CQvApIfAPIIF *plugin = QvAmHarrowin().AppModules.GetAppModuleIF(list[i]);
        ASSERT_NE(plugin, nullptr);
        applications.emplace_back(plugin->ApIfApplicationInfo()->lpszApplicationName);
    }
    std::sort(applications.begin(), applications.end());
    EXPECT_EQ(applications, (std::vector<std::string>{"100GbE", "100GbE", "40GbE", "40GbE No Frame",
                                                      "ODTU4.1 ODU0 GbE", "ODU4 PRBS", "OTU4 No Frame"}));
    // Only the extension channel's add-on plug-in, which this program folder
    // does not hold, is missing.
    std::vector<std::string> texts;
    for (const auto &box : boxes->boxes())
        texts.push_back(box.text);
    EXPECT_EQ(texts, std::vector<std::string>{"Cannot open application software. DLL file does not exist."});
}

// The capture on Drabwell, slot 4, as a controller runs it: the module's
// own trigger stops it, and the window reads its memory through the link.
TEST_F(DefaultChassis, AnOhCaptureOnDrabwellIsStoppedByItsTriggerAndRead)
{
    const CQvApIfAPIIF *plugin = nullptr;
    HQVCHANNEL channel = ChannelOf("ODTU4.1 ODU0 GbE", plugin);
    ASSERT_NE(channel, nullptr);
    plugin->ApIfNotifyStartupFinished(channel);
    const auto remote = [&](const std::string &command) {
        std::vector<char> reply(4096);
        int32_t length = static_cast<int32_t>(reply.size());
        const int32_t result = plugin->ApIfRemoteControl(channel, command.c_str(), reply.data(), &length);
        return result != 0 ? "error " + std::to_string(result) : std::string(reply.data());
    };
    const std::shared_ptr<emulator::OtnModule> module = otnModules.at(4);
    // Started up: the window reads the module's growing counters.
    ASSERT_TRUE(PumpUntil([&] {
        const std::string errors = remote(":CALCulate:DATA? SM_BIP8");
        return !errors.empty() && errors != "0" && errors.rfind("error", 0) != 0;
    })) << remote(":CALCulate:DATA? SM_BIP8");
    ASSERT_EQ(remote(":CALCulate:CAPTure:STARt"), "");
    // 512 frames in reads of 20, then the capture is over.
    EXPECT_TRUE(PumpUntil([&] { return module->captureReads() == 26u; }, std::chrono::seconds(10)))
        << module->captureReads();
    EXPECT_TRUE(PumpUntil([&] { return remote(":CALCulate:CAPTure:STATus?") == "0"; }))
        << remote(":CALCulate:CAPTure:STATus?");
    EXPECT_EQ(module->captureRunning(), -1);
    EXPECT_EQ(otnModules.at(3)->captureReads(), 0u);
}

} // namespace
