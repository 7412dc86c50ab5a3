// The Ethernet plug-ins as they ship (Teskar and Morvelt) loaded by the real
// manager onto an emulated module: stream commands sent through the
// manager's remote entry reach the plug-in's window, and the module gets
// the stream groups in their order with the values the command computed.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "ModuleStore.h"
#include "PluginOverEmulator.h"

#include "app/EthernetParams.h"
#include "framework/CommonParams.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"
#include "port/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace
{

// The plug-in's file name and its startup mode.
using Build = std::tuple<const char *, int>;

class EthernetRemoteStreams : public fakes::PluginOverEmulator, public ::testing::WithParamInterface<Build>
{
  protected:
    void SetUp() override
    {
        const auto [plugin, mode] = GetParam();
        framework::SetNeedSwap(true);
        framework::TParamMgr table(true);
        ethernet::RegisterEthernetParameters(table, mode);
        framework::CreateTimeParameters(table, 0, 0, 0);
        framework::CreateStartSyncParameters(table, false, 0);
        ASSERT_NO_FATAL_FAILURE(StartPlugin(plugin, fakes::TableApplication(table)));
    }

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
    std::string Query(const std::string &command)
    {
        std::string reply;
        EXPECT_EQ(Send(command, reply), 0) << command;
        return reply;
    }

    std::optional<emulator::ModulePersonality> Module() const { return unit.personality(1); }
    // The big-endian value the module holds for the item; all ones when it
    // has none.
    uint64_t Item(uint32_t group, uint16_t id) const
    {
        const fakes::ModuleStore store = fakes::StoredItems(unit);
        const auto it = store.find({group, id});
        if (it == store.end())
            return ~uint64_t{0};
        uint64_t v = 0;
        for (uint8_t b : it->second)
            v = v << 8 | b;
        return v;
    }
    // The groups of the packets a command brought, runs of one group as one
    // (group 44 travels as group 1, so 52, 50, 44, 1 arrive as 52, 50, 1).
    std::vector<uint32_t> GroupsOf(const std::string &command)
    {
        const std::size_t before = Module()->packetGroups().size();
        std::string reply;
        EXPECT_EQ(Send(command, reply), 0) << command;
        const std::vector<uint32_t> all = Module()->packetGroups();
        std::vector<uint32_t> runs;
        for (std::size_t i = before; i < all.size(); ++i)
            if (runs.empty() || runs.back() != all[i])
                runs.push_back(all[i]);
        return runs;
    }
};

using Groups = std::vector<uint32_t>;

TEST_P(EthernetRemoteStreams, TwoStreamsSetAndReadBackReachTheModule)
{
    EXPECT_EQ(GroupsOf(":SOURce:STReam:ENABle 2,1"), (Groups{1}));
    EXPECT_EQ(Item(1, ethernet::StreamParamID(1, 0)), 1u);

    // Stream 2: frame size, addresses and a fixed gap.
    std::string reply;
    ASSERT_EQ(Send(":SOUR:STR:ID 2", reply), 0);
    EXPECT_EQ(GroupsOf(":SOUR:STR:FSIZ:VAL 1518"), (Groups{52, 50, 1}));
    EXPECT_EQ(Item(1, ethernet::StreamParamID(1, 2)), 1518u); // effective frame size
    EXPECT_EQ(GroupsOf(":SOUR:STR:HEAD:ETH:DA #H0A0B0C0D0E0F"), (Groups{52, 50, 1}));
    EXPECT_EQ(GroupsOf(":SOUR:STR:HEAD:ETH:SA #H020000000001"), (Groups{52, 50, 1}));
    EXPECT_EQ(GroupsOf(":SOUR:STR:CONT:VAL 20.5"), (Groups{1}));
    EXPECT_EQ(Item(1, ethernet::StreamParamID(1, 6)), 20u);
    EXPECT_EQ(Item(1, ethernet::StreamParamID(1, 7)), 32768u);
    EXPECT_EQ(GroupsOf(":SOUR:STR:HEAD:VAR3 OFF"), (Groups{50, 1}));

    // Stream 1 keeps its own settings.
    ASSERT_EQ(Send(":SOUR:STR:ID 1", reply), 0);
    EXPECT_EQ(GroupsOf(":SOUR:STR:FSIZ:VAL 128"), (Groups{52, 50, 1}));
    EXPECT_EQ(Item(1, ethernet::StreamParamID(0, 2)), 128u);
    EXPECT_EQ(Item(1, ethernet::StreamParamID(1, 2)), 1518u);

    EXPECT_EQ(Query(":SOUR:STR:ENAB?"), "1,2");
    EXPECT_EQ(Query(":SOUR:STR:FSIZ?"), "128");
    ASSERT_EQ(Send(":SOUR:STR:ID 2", reply), 0);
    EXPECT_EQ(Query(":SOUR:STR:FSIZ?"), "1518");
    EXPECT_EQ(Query(":SOUR:STR:HEAD:ETH:DA?"), "#H0A0B0C0D0E0F");
    EXPECT_EQ(Query(":SOUR:STR:HEAD:ETH:SA?"), "#H020000000001");
    EXPECT_EQ(Query(":SOUR:STR:CONT:VAL?"), "20.50000");

    // A bad argument changes nothing and sends nothing.
    const std::size_t packets = Module()->packetsWritten();
    EXPECT_EQ(Send(":SOUR:STR:CONT:VAL 8", reply), -220);
    EXPECT_EQ(Send(":SOUR:STR:ENAB 17", reply), -220);
    EXPECT_EQ(Module()->packetsWritten(), packets);
    EXPECT_EQ(Query(":SOUR:STR:CONT:VAL?"), "20.50000");
    for (const auto &box : boxes->boxes())
        ADD_FAILURE() << "message box: " << box.text;
}

TEST_P(EthernetRemoteStreams, RecallOfAStoredSettingFileInBothCodes)
{
    // The channel's settings with streams 3 and 4 enabled, stored by the
    // manager in the setting folder under the build's own extension, and a
    // copy under the other build's.
    namespace fs = std::filesystem;
    const auto stored = [] {
        std::vector<fs::path> found;
        for (const fs::directory_entry &e : fs::recursive_directory_iterator(port::programDir()))
            if (e.path().stem() == "recall")
                found.push_back(e.path());
        return found;
    };
    for (const fs::path &old : stored()) // from an earlier run
        fs::remove(old);
    std::string reply;
    ASSERT_EQ(Send(":SOUR:STR:ENAB 3,4;:SOUR:STR:ID 4;:SOUR:STR:FSIZ:VAL 512", reply), 0);
    ASSERT_EQ(Send(":MMEM:STOR \"recall\",SETUP", reply), 0);
    const std::vector<fs::path> files = stored();
    ASSERT_EQ(files.size(), 1u);
    const std::string own = files[0].extension().string();
    const std::string other = own == ".E10" ? ".E4" : ".E10";
    EXPECT_EQ(own, std::get<1>(GetParam()) == 4 ? ".E4" : ".E10");
    fs::copy_file(files[0], fs::path(files[0]).replace_extension(other));

    ASSERT_EQ(Send(":SOUR:STR:ENAB 1;:SOUR:STR:FSIZ:VAL 64", reply), 0);
    EXPECT_EQ(Item(1, ethernet::StreamParamID(3, 0)), 0u);
    EXPECT_EQ(Send(":MMEM:STR:REC nosuch,E40G", reply), -310);
    EXPECT_EQ(Send(":MMEM:STR:REC ../recall,E100G", reply), -220);
    EXPECT_EQ(GroupsOf(":MMEMory:STReam:RECall \"recall\",E100G"), (Groups{52, 50, 1}));
    EXPECT_EQ(Query(":SOUR:STR:ENAB?"), "3,4");
    EXPECT_EQ(Item(1, ethernet::StreamParamID(3, 0)), 1u);
    EXPECT_EQ(Item(1, ethernet::StreamParamID(3, 2)), 512u);
    EXPECT_EQ(Item(1, ethernet::StreamParamID(0, 0)), 0u);

    ASSERT_EQ(Send(":SOUR:STR:ENAB 1", reply), 0);
    EXPECT_EQ(Send(":MMEM:STR:REC recall,e40g", reply), 0);
    EXPECT_EQ(Query(":SOUR:STR:ENAB?"), "3,4");
    ASSERT_EQ(Send(":SOUR:STR:ENAB 1", reply), 0);
    EXPECT_EQ(Send(":MMEM:STR:REC recall", reply), 0); // the build's own extension
    EXPECT_EQ(Query(":SOUR:STR:ENAB?"), "3,4");
}

// The channel's settings recalled by the manager from a file whose stream 3
// has a header stack out of layer order: refused before the channel's
// parameters are replaced or anything is sent, and the streams work on.
TEST_P(EthernetRemoteStreams, RecallOfASettingWhoseHeaderStackDoesNotBuildIsRefused)
{
    namespace fs = std::filesystem;
    std::string bytes38 = "#H";
    for (int i = 0; i < 38; ++i)
        bytes38 += "00";
    std::string reply;
    ASSERT_EQ(Send(":SOUR:STR:ID 3;:SOUR:STR:HEAD \"VLAN1,IPV4\"," + bytes38, reply), 0);
    ASSERT_EQ(Send(":MMEM:STOR \"hostile\",SETUP", reply), 0);
    std::vector<fs::path> files;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(port::programDir()))
        if (e.path().stem() == "hostile")
            files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    // The same bytes in another order: every sum of the file still holds.
    std::string text;
    {
        std::ifstream in(files[0], std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string good = "VLAN1,IPV4";
    const std::string bad = "IPV4,VLAN1";
    std::size_t replaced = 0;
    for (std::size_t at = text.find(good); at != std::string::npos; at = text.find(good, at + 1), ++replaced)
        text.replace(at, good.size(), bad);
    ASSERT_GE(replaced, 1u);
    std::ofstream(files[0], std::ios::binary | std::ios::trunc) << text;

    ASSERT_EQ(Send(":SOUR:STR:HEAD \"NONE\",#H0000000000000000000000000000", reply), 0);
    ASSERT_EQ(Send(":SOUR:STR:ENAB 1", reply), 0);
    const std::string header = Query(":SOUR:STR:HEAD?");
    const std::size_t packets = Module()->packetsWritten();
    EXPECT_EQ(Send(":MMEM:REC \"hostile\"", reply), -310);
    EXPECT_EQ(Module()->packetsWritten(), packets);
    EXPECT_EQ(Query(":SOUR:STR:HEAD?"), header);
    EXPECT_EQ(Query(":SOUR:STR:ENAB?"), "1");
    EXPECT_EQ(GroupsOf(":SOUR:STR:FSIZ:VAL 128"), (Groups{52, 50, 1}));
    EXPECT_EQ(Item(1, ethernet::StreamParamID(2, 2)), 128u);
    fs::remove(files[0]);
}

INSTANTIATE_TEST_SUITE_P(Builds, EthernetRemoteStreams,
                         ::testing::Values(Build{"Teskar.so", 4}, Build{"Morvelt.so", 0}),
                         [](const ::testing::TestParamInfo<Build> &info) {
                             const std::string file = std::get<0>(info.param);
                             return file.substr(0, file.find('.'));
                         });

} // namespace
