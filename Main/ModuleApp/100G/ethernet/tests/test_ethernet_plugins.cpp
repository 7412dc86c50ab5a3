// The Ethernet plug-ins as they ship (Teskar, the 40GbE build, and Morvelt,
// the 100GbE build), each loaded by the real manager onto an emulated module
// that speaks as the application: start-up binds the module's channels,
// sends the PC's UTC time and starts the reply function; a stream start
// reaches the module as the start-sync items of group 1 and then the
// stream's start operation; the manager's exit stops the reply, GARP,
// resolve and ping functions in that order.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "PluginOverEmulator.h"

#include "app/EthernetParams.h"
#include "codec/Frame.h"
#include "emulator/ethernet_module.h"
#include "emulator/module_personality.h"
#include "framework/AppBase.h"
#include "framework/Channel.h"
#include "framework/CommonParams.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using emulator::ModuleFunction;

struct Build {
    const char *plugin;
    int mode;
};
void PrintTo(const Build &build, std::ostream *os)
{
    *os << build.plugin;
}

uint64_t BigEndian(const std::vector<uint8_t> &bytes)
{
    uint64_t v = 0;
    for (uint8_t b : bytes)
        v = v << 8 | b;
    return v;
}

class EthernetPlugins : public fakes::PluginOverEmulator, public ::testing::WithParamInterface<Build>
{
  protected:
    void SetUp() override
    {
        framework::SetNeedSwap(true);
        framework::TParamMgr table(true);
        ethernet::RegisterEthernetParameters(table, GetParam().mode);
        framework::CreateTimeParameters(table, 0, 0, 0);
        framework::CreateStartSyncParameters(table, false, 0);
        emulator::ModuleApplication app;
        app.bigEndian = true;
        for (int i = 0; i < table.Count(); ++i)
            app.itemWidths[table[i]->ID()] = static_cast<uint16_t>(table[i]->BinarySize());
        // Counters: 1,000,000 frames sent and 999,996 good ones received in
        // the period, ten times that accumulated.
        emulator::EthernetScenario traffic;
        traffic.elapsedSeconds = 1;
        for (auto *side : {&traffic.current, &traffic.accumulated}) {
            const uint64_t n = side == &traffic.current ? 1 : 10;
            (*side)[{8, 0}] = {1000000 * n, 1}; // Tx good frames
            (*side)[{30, 0}] = {999996 * n, 1}; // Rx good frames
        }
        app.source = std::make_shared<emulator::EthernetModule>(traffic);
        ASSERT_NO_FATAL_FAILURE(StartPlugin(GetParam().plugin, app));
        int32_t count = 0;
        HQVCHANNEL *list = AmIfGetChannelList(&count);
        ASSERT_NE(list, nullptr);
        channels.assign(list, list + count);
    }

    std::optional<emulator::ModulePersonality> Module() const { return unit.personality(1); }
    bool Running(ModuleFunction f) const
    {
        const auto module = Module();
        return module && module->running(f);
    }
    uint64_t Item(uint32_t group, uint16_t id) const
    {
        const auto module = Module();
        const auto item = module ? module->settingItem(group, id) : std::nullopt;
        return item ? BigEndian(item->value) : ~uint64_t{0};
    }
    bool Has(uint32_t group, uint16_t id) const
    {
        const auto module = Module();
        return module && module->settingItem(group, id).has_value();
    }

    // Operation codes and setting-packet groups in the order the module got
    // them since the last clearRequests ("op N", "group G").
    std::vector<std::string> Arrivals() const
    {
        std::vector<std::string> lines;
        for (const emulator::LinkRequest &r : unit.requests()) {
            const auto be32 = [&r](std::size_t at) {
                uint32_t v = 0;
                for (std::size_t i = 0; i < 4; ++i)
                    v = v << 8 | r.frame[at + i];
                return v;
            };
            if (r.command == XCMD_OPERATION && r.frame.size() >= cmframe::kOperationRequestSize + 8)
                for (std::size_t at = cmframe::kOperationRequestSize; at + 8 <= r.frame.size(); at += 8)
                    lines.push_back("op " + std::to_string(be32(at + 4)));
            if (r.command == XCMD_WRITEDATA)
                lines.push_back("write");
        }
        return lines;
    }

    // A settings file of the Ethernet table with Frame BERT as given,
    // written through the manager's file channel; its path.
    std::string WriteSettings(bool frameBert, const std::string &name) const
    {
        framework::TParamMgr params(true);
        ethernet::RegisterEthernetParameters(params, GetParam().mode);
        params.SetIntValue(98, frameBert ? 1 : 0);
        framework::APP_SAVE_FILE_HEADER header{};
        std::strcpy(header.FileID, "[Unit]");
        std::strcpy(header.CompanyName, "Velmora");
        std::strcpy(header.ModelName, "Orvelin");
        std::strcpy(header.FileType, "ALL_CND");
        std::strcpy(header.FileFormat, "BIN");
        std::strcpy(header.Version, "3.02");
        const std::string path = (std::filesystem::path(port::programDir()) / name).string();
        void *file = nullptr;
        EXPECT_EQ(AmIfBeginSaveFile(path.c_str(), &file), 0);
        framework::TAmIfStream stream(file);
        EXPECT_TRUE(framework::TChannel::SaveParameters(stream, params, header));
        EXPECT_EQ(AmIfEndFile(file), 0);
        return path;
    }

    // Opens a settings file on the first channel as the manager does.
    void Open(const CQvApIfAPIIF &plugin, const std::string &path) const
    {
        void *file = nullptr;
        ASSERT_EQ(AmIfBeginOpenFile(path.c_str(), &file), 0);
        EXPECT_EQ(plugin.ApIfFileOpen(channels[0], file, path.c_str(),
                                      plugin.ApIfGetFileDataTypeInfo(channels[0], 0)),
                  0);
        AmIfEndFile(file);
    }

    // How many of the plug-in's windows show, and hide, their Protocol tab.
    static std::pair<int, int> ProtocolTabs()
    {
        std::pair<int, int> shownHidden{0, 0};
        for (QWidget *w : QApplication::allWidgets())
            if (auto *tabs = qobject_cast<QTabWidget *>(w))
                for (int i = 0; i < tabs->count(); ++i)
                    if (tabs->tabText(i) == "Protocol")
                        ++(tabs->isTabVisible(i) ? shownHidden.first : shownHidden.second);
        return shownHidden;
    }

    // The "Good Frames" row of the All Lanes grids that show one: Tx now,
    // Tx accumulated, Rx now, Rx accumulated, digits only.
    static std::vector<std::vector<std::string>> GoodFramesRows()
    {
        std::vector<std::vector<std::string>> rows;
        for (QWidget *w : QApplication::allWidgets()) {
            auto *grid = qobject_cast<QTableWidget *>(w);
            if (grid == nullptr || grid->objectName() != "GridAll")
                continue;
            for (int r = 0; r < grid->rowCount(); ++r) {
                const QTableWidgetItem *caption = grid->item(r, 0);
                if (caption == nullptr || caption->text() != "Good Frames")
                    continue;
                std::vector<std::string> cells;
                for (int c = 1; c <= 4; ++c) {
                    const QTableWidgetItem *item = grid->item(r, c);
                    std::string digits;
                    for (const QChar ch : item != nullptr ? item->text() : QString())
                        if (ch.isDigit())
                            digits.push_back(static_cast<char>(ch.unicode()));
                    cells.push_back(digits);
                }
                rows.push_back(cells);
            }
        }
        return rows;
    }

    std::vector<HQVCHANNEL> channels;
};

TEST_P(EthernetPlugins, StartupStreamStartAndExitReachTheModule)
{
    // The plug-in serves every channel: the module's two in slot 1 and the
    // extension unit's one (the fixture maps that module to it too).
    ASSERT_EQ(channels.size(), 3u);
    const CQvApIfAPIIF *plugin = QvAmHarrowin().AppModules.GetAppModuleIF(channels[0]);
    ASSERT_NE(plugin, nullptr);
    for (HQVCHANNEL channel : channels)
        EXPECT_EQ(QvAmHarrowin().AppModules.GetAppModuleIF(channel), plugin);
    const QVAPPINFO *info = plugin->ApIfApplicationInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dwApplicationID, static_cast<uint32_t>(GetParam().mode));

    // Start-up: the UTC time of day in group 1, then the reply function.
    for (HQVCHANNEL channel : channels)
        plugin->ApIfNotifyStartupFinished(channel);
    ASSERT_TRUE(PumpUntil([&] { return Has(1, 370) && Running(ModuleFunction::Reply); }));
    const auto now = std::chrono::system_clock::now();
    const auto secondOfDay =
        std::chrono::duration_cast<std::chrono::seconds>(now - std::chrono::floor<std::chrono::days>(now))
            .count();
    const int64_t sent = static_cast<int64_t>(Item(1, 368) * 3600 + Item(1, 369) * 60 + Item(1, 370));
    const int64_t apart = (secondOfDay - sent + 86400) % 86400;
    EXPECT_LE(apart, 10) << "sent " << Item(1, 368) << ":" << Item(1, 369) << ":" << Item(1, 370);
    for (ModuleFunction f : {ModuleFunction::Garp, ModuleFunction::Resolve, ModuleFunction::Ping})
        EXPECT_FALSE(Running(f));

    // A stream start with a start second: group 1 {385, 384}, then the
    // start operation.
    unit.clearRequests();
    unsigned char param[6] = {};
    const uint16_t second = 7;
    std::memcpy(param + 4, &second, sizeof second);
    ASSERT_EQ(plugin->ApIfUseFunction(channels[0], 30009, param, 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return Running(ModuleFunction::Stream); }));
    EXPECT_EQ(Item(1, 385), 1u);
    EXPECT_EQ(Item(1, 384), 7u);
    EXPECT_EQ(Module()->packetGroups().back(), 1u);
    std::vector<std::string> arrivals = Arrivals();
    ASSERT_GE(arrivals.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(arrivals.end() - 3, arrivals.end()),
              (std::vector<std::string>{"op 5", "write", "op 4"}));

    // Exit: reply, GARP, resolve and ping stopped, in that order, by the
    // window of each of the module's two channels.
    unit.clearRequests();
    AmIfDisconnectDevice();
    EXPECT_FALSE(Running(ModuleFunction::Reply));
    std::vector<std::string> stops;
    for (const std::string &line : Arrivals())
        if (line == "op 26" || line == "op 28" || line == "op 32" || line == "op 34")
            stops.push_back(line);
    std::vector<std::string> expected;
    for (int k = 0; k < 2; ++k)
        expected.insert(expected.end(), {"op 26", "op 28", "op 32", "op 34"});
    EXPECT_EQ(stops, expected);
    for (const auto &box : boxes->boxes())
        ADD_FAILURE() << "message box: " << box.text;
}

TEST_P(EthernetPlugins, FrameBertFromASettingsFileStopsReplyUntilALoadTurnsItOff)
{
    ASSERT_FALSE(channels.empty());
    const CQvApIfAPIIF *plugin = QvAmHarrowin().AppModules.GetAppModuleIF(channels[0]);
    ASSERT_NE(plugin, nullptr);
    plugin->ApIfNotifyStartupFinished(channels[0]);
    ASSERT_TRUE(PumpUntil([&] { return Running(ModuleFunction::Reply); }));
    const int windows = ProtocolTabs().first;
    EXPECT_EQ(ProtocolTabs().second, 0);

    // Frame BERT on: the window's Protocol tab goes and the reply stops.
    Open(*plugin, WriteSettings(true, "bert.E"));
    EXPECT_TRUE(PumpUntil([&] { return !Running(ModuleFunction::Reply); }));
    EXPECT_EQ(ProtocolTabs(), std::make_pair(windows - 1, 1));
    EXPECT_EQ(Item(5, 98), 1u);

    // The port group back to Frame BERT off: tab shown, reply started.
    Open(*plugin, WriteSettings(false, "nobert.E"));
    EXPECT_TRUE(PumpUntil([&] { return Running(ModuleFunction::Reply); }));
    EXPECT_EQ(ProtocolTabs(), std::make_pair(windows, 0));
    for (const auto &box : boxes->boxes())
        ADD_FAILURE() << "message box: " << box.text;
}

TEST_P(EthernetPlugins, TheAllLanesTabShowsTheModulesCountersLive)
{
    ASSERT_FALSE(channels.empty());
    const CQvApIfAPIIF *plugin = QvAmHarrowin().AppModules.GetAppModuleIF(channels[0]);
    ASSERT_NE(plugin, nullptr);
    const std::vector<std::string> expected{"1000000", "10000000", "999996", "9999960"};
    const auto shown = [&] {
        for (const auto &row : GoodFramesRows())
            if (row == expected)
                return true;
        return false;
    };
    EXPECT_FALSE(shown());
    for (HQVCHANNEL channel : channels)
        plugin->ApIfNotifyStartupFinished(channel);
    EXPECT_TRUE(PumpUntil(shown));

    // The Opt tab's Off, then On, of every window reach the modules as the
    // optical output's stop and start operations: the unit's two channels
    // here (the third window's module is on the extension unit).
    const auto press = [](const char *name) {
        int pressed = 0;
        for (QWidget *w : QApplication::allWidgets())
            if (auto *b = qobject_cast<QAbstractButton *>(w); b != nullptr && b->objectName() == name) {
                b->click();
                ++pressed;
            }
        return pressed;
    };
    const auto count = [this](const std::string &op) {
        const std::vector<std::string> lines = Arrivals();
        return std::count(lines.begin(), lines.end(), op);
    };
    unit.clearRequests();
    EXPECT_EQ(press("BtnOptTxOff"), 3);
    EXPECT_TRUE(PumpUntil([&] { return count("op 30") == 2; }));
    EXPECT_FALSE(Running(ModuleFunction::OptTx));
    EXPECT_EQ(count("op 29"), 0);
    EXPECT_EQ(press("BtnOptTxOn"), 3);
    EXPECT_TRUE(PumpUntil([&] { return count("op 29") == 2; }));
    EXPECT_TRUE(Running(ModuleFunction::OptTx));
    for (const auto &box : boxes->boxes())
        ADD_FAILURE() << "message box: " << box.text;
}

INSTANTIATE_TEST_SUITE_P(Builds, EthernetPlugins,
                         ::testing::Values(Build{"Teskar.dll", 4}, Build{"Morvelt.dll", 0}),
                         [](const auto &info) { return info.param.mode == 4 ? "Teskar" : "Morvelt"; });

} // namespace
