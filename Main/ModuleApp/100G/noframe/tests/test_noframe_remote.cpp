// The no-frame plug-ins as they ship (Lisavet and Sulkor), loaded by the real
// manager onto an emulated module with the no-frame personality, driven by
// command lines through the manager's remote entry as a controller's reach
// the channel: the lane mapping, what a lane change resets and sends (the
// groups as the module kept them, in order), a refused send, and the error
// lane set as wide as the lanes in use; and the counters the module counts
// coming back through the data query. Three builds share one application
// id: an all-settings file keeps the build of each slot apart.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "PluginOverEmulator.h"

#include "emulator/module_personality.h"
#include "emulator/noframe_module.h"
#include "framework/ParamConv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

struct Line {
    std::string command;
    int32_t result;
    std::string reply;
};

class NoframeRemote : public fakes::PluginOverEmulator
{
  protected:
    void Start(const std::string &plugin, int mode, std::set<uint32_t> refused = {})
    {
        framework::SetNeedSwap(true);
        emulator::ModuleApplication app;
        app.bigEndian = true;
        app.itemWidths = emulator::NoframeItemWidths(mode);
        app.knownItemsOnly = true;
        app.refusedGroups = std::move(refused);
        module = std::make_shared<emulator::NoframeModule>(emulator::DefaultNoframeScenario());
        app.source = module;
        ASSERT_NO_FATAL_FAILURE(StartPlugin(plugin, app));
        int32_t count = 0;
        HQVCHANNEL *list = AmIfGetChannelList(&count);
        ASSERT_GT(count, 0);
        channel = list[0];
        plugin_ = QvAmHarrowin().AppModules.GetAppModuleIF(channel);
        ASSERT_NE(plugin_, nullptr);
    }

    void Run(const std::vector<Line> &lines)
    {
        for (const Line &l : lines) {
            SCOPED_TRACE(l.command);
            std::string reply;
            EXPECT_EQ(SendRemote(l.command, reply), l.result);
            EXPECT_EQ(reply, l.reply);
        }
    }
    // The groups of the packets the module kept from the `from`th on.
    std::vector<uint32_t> GroupsSince(std::size_t from) const
    {
        const std::vector<uint32_t> all = unit.personality(1)->packetGroups();
        return from <= all.size() ? std::vector<uint32_t>(all.begin() + static_cast<long>(from), all.end())
                                  : std::vector<uint32_t>{};
    }
    std::size_t Kept() const { return unit.personality(1)->packetGroups().size(); }
    // The last value the module holds of an item, as a number.
    uint64_t Item(uint32_t group, uint16_t id) const
    {
        const std::optional<emulator::SettingItem> item = unit.personality(1)->settingItem(group, id);
        uint64_t v = 0;
        if (item)
            for (uint8_t b : item->value)
                v = v << 8 | b;
        return v;
    }

    std::shared_ptr<emulator::NoframeModule> module;
    HQVCHANNEL channel = nullptr;
    const CQvApIfAPIIF *plugin_ = nullptr;
};

TEST_F(NoframeRemote, OtuFourLaneMappingResetsAndSendsItsDependents)
{
    ASSERT_NO_FATAL_FAILURE(Start("Lisavet.dll", 3));
    const QVAPPINFO *info = plugin_->ApIfApplicationInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dwApplicationID, 3u);
    EXPECT_STREQ(info->lpszApplicationName, "OTU4 No Frame");

    const std::size_t before = Kept();
    Run({
        {":SENS:MAPP?", 0, "OTU4_N10"}, {":SOUR:MAPP OTU4_N10", 0, ""}, // already 10 lanes: nothing sent
    });
    EXPECT_EQ(GroupsSince(before), std::vector<uint32_t>{});
    Run({
        {":SOUR:TPAT:TYPE SQUARE", 0, ""},
        {":SOUR:EAL:LANE #B0100000001", 0, ""},
        // Ten digits at 10 lanes, before and after.
        {":SOUR:EAL:LANE?", 0, "#B0100000001"},
        {":SOUR:EAL:LANE?", 0, "#B0100000001"},
        {":SENS:TPAT:TYPE?", 0, "SQUARE"},
    });
    EXPECT_EQ(GroupsSince(before), (std::vector<uint32_t>{10, 11}));
    EXPECT_EQ(Item(11, 210), 0x202u);

    // 10 -> 20 under "Square Wave": PRBS7, lane 0, groups 5, 10, 11 in that order.
    const std::size_t change = Kept();
    Run({
        {":SOUR:MAPP OTU4_N20", 0, ""},
        {":SENS:MAPP?", 0, "OTU4_N20"},
        {":SOUR:MAPP?", 0, "OTU4_N20"},
        {":SOUR:TPAT:TYPE?", 0, "PRBS7"},
        {":SOUR:EAL:LANE?", 0, "#B10000000000000000000"},
    });
    EXPECT_EQ(GroupsSince(change), (std::vector<uint32_t>{5, 10, 11}));
    EXPECT_EQ(Item(5, 304), 3u);
    EXPECT_EQ(Item(10, 192), 1u);
    EXPECT_EQ(Item(11, 210), 1u);
    // Back to 10 with nothing to reset: only the lane selection's group.
    const std::size_t back = Kept();
    Run({{":SOUR:MAPP otu4_n10", 0, ""}, {":SOUR:MAPP OTU4_N", -220, ""}, {":SOUR:MAPP", -220, ""}});
    EXPECT_EQ(GroupsSince(back), (std::vector<uint32_t>{5}));
    EXPECT_EQ(Item(5, 304), 2u);
}

TEST_F(NoframeRemote, FortyGigHasNoLaneSelection)
{
    ASSERT_NO_FATAL_FAILURE(Start("Sulkor.dll", 5));
    EXPECT_EQ(plugin_->ApIfApplicationInfo()->dwApplicationID, 5u);
    EXPECT_STREQ(plugin_->ApIfApplicationInfo()->lpszApplicationName, "40GbE No Frame");
    const std::size_t before = Kept();
    Run({
        {":SENS:MAPP?", 0, "E40G_N"},
        {":SOUR:MAPP E40G_N", -310, ""},
        {":SOUR:EAL:LANE?", 0, "#B1000"},
        {":SOUR:EAL:LANE #B0011", 0, ""},
        {":SOUR:EAL:LANE?", 0, "#B0011"},
        // Five lanes on the 4-lane module: refused, nothing sent.
        {":SOUR:EAL:LANE #B11111", -220, ""},
        {":SOUR:EAL:LANE?", 0, "#B0011"},
        {":SOUR:TPAT:INV 1", 0, ""},
        {":SENS:TPAT:INV?", 0, "0"},
    });
    EXPECT_EQ(GroupsSince(before), (std::vector<uint32_t>{11, 10}));
    EXPECT_EQ(Item(11, 210), 0xCu);
    EXPECT_EQ(Item(10, 193), 1u);
}

// A lane set with more lanes than are selected is refused whole: the set
// and the module keep the lanes they had (the lane kind alone would cut the
// set to its width). As many lanes as are selected, or fewer, are taken.
TEST_F(NoframeRemote, AnErrorLaneSetWiderThanTheSelectionIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(Start("Lisavet.dll", 3));
    Run({{":SOUR:EAL:LANE #B0100000001", 0, ""}});
    std::size_t before = Kept();
    Run({
        {":SOUR:EAL:LANE #B10000000001", -220, ""}, // 11 at 10 lanes
        {":SOUR:EAL:LANE #B" + std::string(20, '1'), -220, ""},
        {":SOUR:EAL:LANE #B" + std::string(70, '1'), -220, ""},
        {":SOUR:EAL:LANE?", 0, "#B0100000001"},
    });
    EXPECT_EQ(GroupsSince(before), std::vector<uint32_t>{});
    EXPECT_EQ(Item(11, 210), 0x202u);

    Run({{":SOUR:MAPP OTU4_N20", 0, ""}});
    before = Kept();
    Run({
        {":SOUR:EAL:LANE #B" + std::string(21, '1'), -220, ""},
        {":SOUR:EAL:LANE?", 0, "#B10000000000000000000"},
        {":SOUR:EAL:LANE #B00000000000000000001", 0, ""},
        {":SOUR:EAL:LANE?", 0, "#B00000000000000000001"},
        {":SOUR:EAL:LANE #B01", 0, ""}, // fewer: the rest clear
        {":SOUR:EAL:LANE?", 0, "#B01000000000000000000"},
    });
    EXPECT_EQ(GroupsSince(before), (std::vector<uint32_t>{11, 11}));
    EXPECT_EQ(Item(11, 210), 0x2u);
}

TEST_F(NoframeRemote, ARefusedSendEndsTheLaneChange)
{
    ASSERT_NO_FATAL_FAILURE(Start("Lisavet.dll", 3, {5}));
    Run({{":SOUR:EAL:LANE #B0000000001", 0, ""}});
    const std::size_t before = Kept();
    // Group 5 refused: -310, and group 11 (the reset lane set) is not sent.
    Run({
        {":SOUR:MAPP OTU4_N20", -310, ""},
        // The new selection and the reset dependents stay.
        {":SENS:MAPP?", 0, "OTU4_N20"},
        {":SOUR:EAL:LANE?", 0, "#B10000000000000000000"},
    });
    EXPECT_EQ(GroupsSince(before), std::vector<uint32_t>{});
    EXPECT_EQ(Item(11, 210), 0x200u);
}

TEST_F(NoframeRemote, TheModulesCountsComeBackThroughTheDataQuery)
{
    ASSERT_NO_FATAL_FAILURE(Start("Lisavet.dll", 3));
    plugin_->ApIfNotifyStartupFinished(channel);
    // Lane 0 counts 3 bit errors a reading, every lane 10,000,000 clock bits.
    std::string reply;
    ASSERT_TRUE(PumpUntil(
        [&] {
            return SendRemote(":CALCulate:DATA? BER_CNT", reply) == 0 && !reply.empty() && reply != "0" &&
                   reply.find('-') == std::string::npos;
        },
        std::chrono::seconds(10)))
        << reply;
    const long long errors = std::stoll(reply);
    EXPECT_GT(errors, 0);
    EXPECT_EQ(errors % 3, 0);
}

// The chassis of ./run.sh's fifth slot: a 20-lane no-frame module that the
// version database gives to Lisavet as "OTU4_No" and to Vantrell as "OTU3_No".
class NoframeAllSettings : public fakes::PluginOverEmulator
{
  protected:
    void Compose(const std::string &moduleName, int mode)
    {
        unit.clearModules();
        QVMODULEINFO frame = emulator::UnitLinkUnit::mainFrameRecord("Orvelin", "EMU0000070");
        frame.aApplicationVersion[0] = 1;
        unit.addModule(frame);
        QVMODULEINFO module = emulator::UnitLinkUnit::slotRecord(5, 1, moduleName, "EMU0000005");
        module.aHardwareVersion[0] = 1;
        module.aFPGAInfo[0].nFPGANumber = 1;
        module.aFPGAInfo[0].aFPGAVersion[0] = 2;
        unit.addModule(module);
        emulator::ModuleApplication app;
        app.bigEndian = true;
        app.itemWidths = emulator::NoframeItemWidths(mode);
        app.source = std::make_shared<emulator::NoframeModule>(emulator::DefaultNoframeScenario());
        unit.defineApplication(moduleName, app);
        ASSERT_TRUE(unit.setPersonality(5, moduleName));
    }
    void StartManager()
    {
        framework::SetNeedSwap(true);
        ASSERT_NO_FATAL_FAILURE(StartUnit());
        int32_t count = 0;
        HQVCHANNEL *list = AmIfGetChannelList(&count);
        ASSERT_EQ(count, 1);
        channel = list[0];
    }
    void StopManager()
    {
        AmIfDisconnectDevice();
        AmIfExit();
        CQvCmCommunicationMng::ReplaceInstance(nullptr);
        server.stop();
    }
    // The texts of the boxes shown since the `from`th (the extension unit's
    // channel, which no row serves here, gets one at every start).
    std::vector<std::string> BoxTexts(std::size_t from) const
    {
        std::vector<std::string> texts;
        for (const port::RecordingMessageBox::Box &b : boxes->boxes())
            texts.push_back(b.text);
        return from <= texts.size()
                   ? std::vector<std::string>(texts.begin() + static_cast<long>(from), texts.end())
                   : std::vector<std::string>{};
    }

    HQVCHANNEL channel = nullptr;
};

TEST_F(NoframeAllSettings, AFileOfOneBuildIsRefusedByAnotherOfTheSameId)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(port::programDir()) / "AllSettings";
    fs::remove_all(folder);
    fs::create_directories(folder);
    WriteProgramFiles("OTU4_No,INFO,Lisavet.dll,OTU4 No Frame\nOTU3_No,INFO,Vantrell.dll,OTU3 No Frame\n");

    ASSERT_NO_FATAL_FAILURE(Compose("OTU4_No", 3));
    ASSERT_NO_FATAL_FAILURE(StartManager());
    ASSERT_EQ(QvAmHarrowin().Files.SaveAllFile((folder / "Bench").string().c_str()), 0);
    ASSERT_TRUE(fs::exists(folder / "Bench.CND"));
    // The same build opens it again.
    std::size_t shown = boxes->boxes().size();
    EXPECT_EQ(QvAmHarrowin().Files.OpenAllFile((folder / "Bench.CND").string().c_str()), 0);
    EXPECT_EQ(BoxTexts(shown), std::vector<std::string>{});
    StopManager();

    // Slot 5 now holds the OTU3 module: Vantrell, id 0x604 as well, startup mode 7.
    ASSERT_NO_FATAL_FAILURE(Compose("OTU3_No", 7));
    ASSERT_NO_FATAL_FAILURE(StartManager());
    const QVAPPINFO *info = QvAmHarrowin().AppModules.GetAppModuleIF(channel)->ApIfApplicationInfo();
    EXPECT_STREQ(info->lpszApplicationName, "OTU3 No Frame");
    shown = boxes->boxes().size();
    EXPECT_NE(QvAmHarrowin().Files.OpenAllFile((folder / "Bench.CND").string().c_str()), 0);
    EXPECT_EQ(BoxTexts(shown), std::vector<std::string>{"Application mismatch."});
    fs::remove_all(folder);
}

} // namespace
