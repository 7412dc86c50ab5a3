// The Ethernet plug-ins as they ship (Teskar and Morvelt) loaded by the real
// manager onto an emulated module: stream commands sent through the
// manager's remote entry reach the plug-in's window, and the module gets
// the stream groups in their order with the values the command computed.
#include "AmIf.h"
#include "CQvAmHarrowin.h"
#include "PluginOverEmulator.h"

#include "app/EthernetParams.h"
#include "engine/StreamFiles.h"
#include "framework/AppBase.h"
#include "framework/CommonParams.h"
#include "framework/FormApp.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// A plug-in library and the mode its parameter table is registered with. The two belong together:
// the mode decides the table that SetUp takes the item widths from and that the recall test writes
// its file with.
struct Build {
    const char *plugin;
    int mode;
};
// GoogleTest finds this by argument lookup and shows the plug-in's name for the parameter instead
// of the raw bytes of the struct.
void PrintTo(const Build &build, std::ostream *os)
{
    *os << build.plugin;
}

// Folds the bytes with the most significant first: 05 EE gives 5 * 256 + 238 = 1518. No bytes give
// 0, and beyond eight bytes the leading ones are shifted out.
uint64_t BigEndian(const std::vector<uint8_t> &bytes)
{
    uint64_t v = 0;
    for (uint8_t b : bytes)
        v = v << 8 | b;
    return v;
}

class EthernetRemoteStreams : public fakes::PluginOverEmulator, public ::testing::WithParamInterface<Build>
{
  protected:
    void SetUp() override
    {
        framework::SetNeedSwap(true);
        // This table serves only to tell the emulator how wide each item is, and it ends with
        // SetUp. The time and start parameters are registered too, so that their widths are known
        // as well.
        framework::TParamMgr table(true);
        ethernet::RegisterEthernetParameters(table, GetParam().mode);
        framework::CreateTimeParameters(table, 0, 0, 0);
        framework::CreateStartSyncParameters(table, false, 0);
        emulator::ModuleApplication app;
        app.bigEndian = true;
        for (int i = 0; i < table.Count(); ++i)
            app.itemWidths[table[i]->ID()] = static_cast<uint16_t>(table[i]->BinarySize());
        // A fatal failure inside StartPlugin would only leave that function; the macro makes SetUp
        // stop as well, so the test body does not run without a plug-in.
        ASSERT_NO_FATAL_FAILURE(StartPlugin(GetParam().plugin, app));
    }

    int32_t Send(const std::string &command, std::string &reply)
    {
        char buffer[8192] = {};
        // Goes in as the room in the buffer, one byte short so that a zero stays at the end, and
        // is read afterwards as the length of the reply.
        DWORD length = sizeof buffer - 1;
        const int32_t result = AmIfRemoteCommand(command.c_str(), buffer, &length, FALSE);
        reply.assign(buffer, length);
        // Line ends are cut off so that callers can compare the bare value.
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
    // A missing module or item reads as all ones, so that a check for 0 cannot pass just because
    // nothing arrived.
    uint64_t Item(uint32_t group, uint16_t id) const
    {
        const auto module = Module();
        const auto item = module ? module->settingItem(group, id) : std::nullopt;
        return item ? BigEndian(item->value) : ~uint64_t{0};
    }
    // The groups of the packets a command brought, runs of one group as one
    // (group 44 travels as group 1, so 52, 50, 44, 1 arrive as 52, 50, 1).
    std::vector<uint32_t> GroupsOf(const std::string &command)
    {
        // Packets already there, from the start or earlier commands, are counted first and skipped
        // below.
        const std::size_t before = Module()->packetGroups().size();
        std::string reply;
        EXPECT_EQ(Send(command, reply), 0) << command;
        const std::vector<uint32_t> all = Module()->packetGroups();
        std::vector<uint32_t> runs;
        // Only neighbours are merged: 52, 52, 50, 1, 1 becomes 52, 50, 1, while a group that comes
        // back after another is listed again.
        for (std::size_t i = before; i < all.size(); ++i)
            if (runs.empty() || runs.back() != all[i])
                runs.push_back(all[i]);
        return runs;
    }
};

using Groups = std::vector<uint32_t>;

TEST_P(EthernetRemoteStreams, TwoStreamsSetAndReadBackReachTheModule)
{
    // Streams are numbered from 1 in commands and from 0 in StreamParamID, so stream 2 is index 1
    // in the checks.
    EXPECT_EQ(GroupsOf(":SOURce:STReam:ENABle 2,1"), (Groups{1}));
    EXPECT_EQ(Item(1, ethernet::StreamParamID(1, 0)), 1u);

    // Stream 2: frame size, addresses and a fixed gap.
    std::string reply;
    // The selection holds for the stream commands that follow, until the next ID command.
    ASSERT_EQ(Send(":SOUR:STR:ID 2", reply), 0);
    EXPECT_EQ(GroupsOf(":SOUR:STR:FSIZ:VAL 1518"), (Groups{52, 50, 1}));
    EXPECT_EQ(Item(1, ethernet::StreamParamID(1, 2)), 1518u); // effective frame size
    EXPECT_EQ(GroupsOf(":SOUR:STR:HEAD:ETH:DA #H0A0B0C0D0E0F"), (Groups{52, 50, 1}));
    EXPECT_EQ(GroupsOf(":SOUR:STR:HEAD:ETH:SA #H020000000001"), (Groups{52, 50, 1}));
    EXPECT_EQ(GroupsOf(":SOUR:STR:CONT:VAL 20.5"), (Groups{1}));
    // The gap travels as two items, the whole part and the fraction in 65536ths: 20.5 gives 20 and
    // 0.5 * 65536 = 32768.
    EXPECT_EQ(Item(1, ethernet::StreamParamID(1, 6)), 20u);
    EXPECT_EQ(Item(1, ethernet::StreamParamID(1, 7)), 32768u);
    EXPECT_EQ(GroupsOf(":SOUR:STR:HEAD:VAR3 OFF"), (Groups{50, 1}));

    // Stream 1 keeps its own settings.
    ASSERT_EQ(Send(":SOUR:STR:ID 1", reply), 0);
    EXPECT_EQ(GroupsOf(":SOUR:STR:FSIZ:VAL 128"), (Groups{52, 50, 1}));
    EXPECT_EQ(Item(1, ethernet::StreamParamID(0, 2)), 128u);
    EXPECT_EQ(Item(1, ethernet::StreamParamID(1, 2)), 1518u);

    // The list reads back in ascending order although it was set as 2,1.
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
    // Any message box recorded during the run fails the test and shows its text.
    for (const auto &box : boxes->boxes())
        ADD_FAILURE() << "message box: " << box.text;
}

TEST_P(EthernetRemoteStreams, RecallOfA100GbESettingFile)
{
    // A settings file of this build with streams 3 and 4 enabled, in the
    // stream setting folder under the name the 100GbE build gives it.
    framework::TParamMgr params(true);
    ethernet::RegisterEthernetParameters(params, GetParam().mode);
    // Stream 1 is switched off explicitly, so that the recall has to yield exactly 3,4 and a 0 in
    // that stream's enable item.
    params.SetIntValue(ethernet::StreamParamID(0, 0), 0);
    params.SetIntValue(ethernet::StreamParamID(2, 0), 1);
    params.SetIntValue(ethernet::StreamParamID(3, 0), 1);
    // The file holds the frame size under 140; after the recall the module must show the same 512
    // in item 2, the effective frame size.
    params.SetIntValue(ethernet::StreamParamID(3, 140), 512);
    framework::APP_SAVE_FILE_HEADER header{};
    std::strcpy(header.FileID, "[Unit]");
    std::strcpy(header.CompanyName, "Velmora");
    std::strcpy(header.ModelName, "Orvelin");
    std::strcpy(header.FileType, "ALL_CND");
    std::strcpy(header.FileFormat, "BIN");
    std::strcpy(header.Version, "3.02");
    const std::string path = ethernet::SettingFolder() + "recall.E10";
    void *file = nullptr;
    ASSERT_EQ(AmIfBeginSaveFile(path.c_str(), &file), 0);
    framework::TAmIfStream stream(file);
    ASSERT_TRUE(framework::TForm_App::SaveParameters(stream, params, header));
    // The file is ended before any recall command tries to read it.
    ASSERT_EQ(AmIfEndFile(file), 0);

    std::string reply;
    EXPECT_EQ(Send(":MMEM:STR:REC recall,E40G", reply), -310); // no such file
    // A name that leads out of the setting folder is refused as a bad argument, not reported as a
    // missing file.
    EXPECT_EQ(Send(":MMEM:STR:REC ../recall,E100G", reply), -220);
    EXPECT_EQ(GroupsOf(":MMEMory:STReam:RECall \"recall\",E100G"), (Groups{52, 50, 1}));
    EXPECT_EQ(Query(":SOUR:STR:ENAB?"), "3,4");
    EXPECT_EQ(Item(1, ethernet::StreamParamID(3, 0)), 1u);
    EXPECT_EQ(Item(1, ethernet::StreamParamID(3, 2)), 512u);
    EXPECT_EQ(Item(1, ethernet::StreamParamID(0, 0)), 0u);
}

// Each test runs once per build, with the mode that goes with that plug-in.
INSTANTIATE_TEST_SUITE_P(Builds, EthernetRemoteStreams,
                         ::testing::Values(Build{"Teskar.so", 4}, Build{"Morvelt.so", 0}));

} // namespace
