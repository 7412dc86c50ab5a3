// The module personality over the real unit link, with the communication
// library's unit connection as the client: setting packets land in the item
// store by group and item, an operation moves only its own function, the
// application's measurement blocks are answered, and a module without a
// personality keeps the plain unit's answers.
#include "emulator/ethernet_module.h"
#include "emulator/unitlink.h"
#include "unit_client.h"

#include "codec/ByteIo.h"
#include "session/CQvCmConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{

using Bytes = std::vector<uint8_t>;
using emulator::ModuleFunction;
using emulator::SettingItem;

using emutest::PacketItem;
using emutest::SettingPacket;

class ModulePersonality : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        emulator::addDefaultModules(unit);
        unit.addModule(emulator::UnitLinkUnit::slotRecord(2, 1, "PLAIN"));
        unit.setItemWidth("eth", 96, 4);
        unit.setItemWidth("eth", 97, 1);
        unit.setItemWidth("eth", 99, 8);
        ASSERT_TRUE(unit.setPersonality(1, "eth"));
        ASSERT_TRUE(server.start("127.0.0.1", 0, unit.handlerFactory()));
        context.receiveTimeoutMs = 300;
        context.sendTimeoutMs = 1000;
        context.onErrorDisconnect = 0;
        context.reportLoss = [this](QVUNITINF *, CQvCmConnection *, const CmDisconnectBox *) { ++losses; };
        const uint8_t loopback[4] = {127, 0, 0, 1};
        connection = std::make_unique<CQvCmConnection>(context, &unitInfo, 1, loopback, server.port());
        ASSERT_EQ(connection->Open(), 1);
        ASSERT_EQ(connection->WaitConnect(2000), 1);
        ASSERT_EQ(connection->Accept(), 1);
    }

    void TearDown() override
    {
        connection->CloseAll();
        server.stop();
        EXPECT_EQ(losses, 0);
    }

    int Write(uint32_t module, uint16_t group, Bytes packet)
    {
        QVDATAITEM item{group, packet.data(), static_cast<uint32_t>(packet.size())};
        return connection->WriteData(module, 1, 1, &item);
    }

    emulator::ModulePersonality Personality() const { return *unit.personality(1); }

    emulator::UnitLinkUnit unit;
    emulator::Server server;
    CQvCmLinkContext context;
    QVUNITINF unitInfo{};
    std::unique_ptr<CQvCmConnection> connection;
    int losses = 0;
};

TEST_F(ModulePersonality, SettingPacketLandsUnderItsGroupAndItemInTheModulesByteOrder)
{
    for (const bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian module data" : "little-endian module data");
        unit.defineApplication("eth", {big, {{96, 4}, {97, 1}, {99, 8}}, {}, {}, nullptr});
        ASSERT_TRUE(unit.setPersonality(1, "eth")); // a fresh store
        const Bytes rate = {0x11, 0x22, 0x33, 0x44};
        const Bytes mac = {1, 2, 3, 4, 5, 6, 7, 8};
        ASSERT_EQ(Write(1, 4, SettingPacket(big, 4, 1, {{96, rate}, {97, {0x05}}, {99, mac}})), 0);
        // The clock group goes out under its own id; an item of no known
        // width takes the rest when it is the last one.
        ASSERT_EQ(Write(1, 6, SettingPacket(big, 6, 1, {{128, {9, 8, 7}}})), 0);

        const emulator::ModulePersonality p = Personality();
        EXPECT_EQ(p.packetsWritten(), 2u);
        EXPECT_EQ(p.settingGroup(4),
                  (std::map<uint16_t, SettingItem>{{96, {1, rate}}, {97, {1, {0x05}}}, {99, {1, mac}}}));
        EXPECT_EQ(p.settingGroup(6), (std::map<uint16_t, SettingItem>{{128, {1, {9, 8, 7}}}}));
        EXPECT_EQ(p.settingItem(6, 96), std::nullopt) << "an item is kept under its own group only";
        EXPECT_EQ(unit.data(1, 4), std::nullopt) << "the packet is decoded, not kept as bytes";

        // A later packet replaces only the items it carries.
        ASSERT_EQ(Write(1, 4, SettingPacket(big, 4, 1, {{97, {0x07}}})), 0);
        EXPECT_EQ(Personality().settingItem(4, 97), (SettingItem{1, {0x07}}));
        EXPECT_EQ(Personality().settingItem(4, 96), (SettingItem{1, rate}));
    }
}

TEST_F(ModulePersonality, PacketThatDoesNotDecodeWholeIsRefusedAndKeepsNothing)
{
    Bytes longer = SettingPacket(true, 4, 1, {{96, {1, 2, 3, 4}}});
    longer.push_back(0); // one byte the length does not count
    Bytes trailing = SettingPacket(true, 4, 1, {{96, {1, 2, 3, 4, 5}}});
    CmByteWriter(trailing, CQvEndian(true)).Seek(8).U32(1); // a byte after the last item
    Bytes missing = SettingPacket(true, 4, 1, {{96, {1, 2, 3, 4}}});
    CmByteWriter(missing, CQvEndian(true)).Seek(8).U32(2); // counts an item that is not there
    const struct {
        const char *what;
        Bytes packet;
    } cases[] = {
        {"shorter than its head", Bytes(12, 0)},
        {"length disagreeing with the bytes", longer},
        {"bytes after the counted items", trailing},
        {"an item counted but absent", missing},
        {"an item of unknown width before another",
         SettingPacket(true, 4, 1, {{500, {1}}, {96, {1, 2, 3, 4}}})},
        {"an item cut short", SettingPacket(true, 4, 1, {{99, {1, 2, 3}}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Write(1, 4, c.packet), 1304) << "the unit's refusal, -4";
        EXPECT_EQ(Personality().packetsWritten(), 0u);
        EXPECT_TRUE(Personality().settingGroup(4).empty());
    }
}

TEST_F(ModulePersonality, GroupTheApplicationRefusesKeepsNothingAndOthersArriveInOrder)
{
    emulator::ModuleApplication app{true, {{96, 4}, {128, 1}}, {}, {6}, nullptr};
    unit.defineApplication("eth", app);
    ASSERT_TRUE(unit.setPersonality(1, "eth"));
    ASSERT_EQ(Write(1, 4, SettingPacket(true, 4, 1, {{96, {1, 2, 3, 4}}})), 0);
    EXPECT_EQ(Write(1, 6, SettingPacket(true, 6, 1, {{128, {9}}})), 1304) << "the unit's refusal, -4";
    ASSERT_EQ(Write(1, 4, SettingPacket(true, 4, 1, {{96, {5, 6, 7, 8}}})), 0);

    const emulator::ModulePersonality p = Personality();
    EXPECT_EQ(p.packetGroups(), (std::vector<uint32_t>{4, 4}));
    EXPECT_EQ(p.packetsWritten(), 2u);
    EXPECT_TRUE(p.settingGroup(6).empty());
    EXPECT_EQ(p.settingItem(4, 96), (SettingItem{1, {5, 6, 7, 8}}));
}

TEST_F(ModulePersonality, OperationChangesOnlyThatFunctionsState)
{
    QVOPERATIONITEM start[2] = {{1, 4, -9}, {1, 0, -9}}; // stream, counter
    ASSERT_EQ(connection->InstructOperationList(2, start), 0);
    EXPECT_EQ(start[0].lState, emulator::kFunctionRunning);
    EXPECT_EQ(start[1].lState, emulator::kFunctionRunning);
    QVOPERATIONITEM stopStream{1, 5, -9};
    ASSERT_EQ(connection->InstructOperationList(1, &stopStream), 0);
    EXPECT_EQ(stopStream.lState, emulator::kFunctionStopped);

    auto running = [this] {
        std::vector<ModuleFunction> on;
        for (const emulator::FunctionCodes &f : emulator::FunctionCodeTable())
            if (Personality().running(f.function) && std::find(on.begin(), on.end(), f.function) == on.end())
                on.push_back(f.function); // a function with several code pairs once
        return on;
    };
    EXPECT_EQ(running(), std::vector<ModuleFunction>{ModuleFunction::Counter});

    // Every function by its own start and stop codes, the others untouched.
    for (const emulator::FunctionCodes &f : emulator::FunctionCodeTable()) {
        if (f.function == ModuleFunction::Counter)
            continue;
        SCOPED_TRACE(static_cast<int>(f.function));
        QVOPERATIONITEM op{1, static_cast<int32_t>(f.start), -9};
        ASSERT_EQ(connection->InstructOperationList(1, &op), 0);
        EXPECT_EQ(running(), (std::vector<ModuleFunction>{ModuleFunction::Counter, f.function}));
        op = {1, static_cast<int32_t>(f.stop), -9};
        ASSERT_EQ(connection->InstructOperationList(1, &op), 0);
        EXPECT_EQ(running(), std::vector<ModuleFunction>{ModuleFunction::Counter});
    }

    // The start-up reset leaves the functions as they are.
    QVOPERATIONITEM reset{1, 9, -9};
    ASSERT_EQ(connection->InstructOperationList(1, &reset), 0);
    EXPECT_EQ(Personality().startupResets(), 1u);
    EXPECT_EQ(running(), std::vector<ModuleFunction>{ModuleFunction::Counter});

    // A code the module does not know refuses the whole list; nothing moves.
    QVOPERATIONITEM mixed[2] = {{1, 1, -9}, {1, 99, -9}};
    EXPECT_EQ(connection->InstructOperationList(2, mixed), 1304) << "the unit's refusal, -4";
    EXPECT_EQ(running(), std::vector<ModuleFunction>{ModuleFunction::Counter});

    // A module without a personality answers the unit's one state, whatever the code.
    unit.setOperationState(7);
    QVOPERATIONITEM plain[2] = {{2, 4, -9}, {2, 99, -9}};
    ASSERT_EQ(connection->InstructOperationList(2, plain), 0);
    EXPECT_EQ(plain[0].lState, 7);
    EXPECT_EQ(plain[1].lState, 7);
    EXPECT_EQ(running(), std::vector<ModuleFunction>{ModuleFunction::Counter});
}

TEST_F(ModulePersonality, OtnCaptureCodesRunTheCaptureFunctionAndTriggersLeaveIt)
{
    // Per capture type: start, a manual trigger, stop, a manual trigger.
    for (const emulator::CaptureCodes &c : emulator::kOtnCaptureCodes) {
        SCOPED_TRACE(c.start);
        QVOPERATIONITEM ops[4] = {{1, static_cast<int32_t>(c.start), -9},
                                  {1, static_cast<int32_t>(c.trigger), -9},
                                  {1, static_cast<int32_t>(c.stop), -9},
                                  {1, static_cast<int32_t>(c.trigger), -9}};
        for (QVOPERATIONITEM &op : ops)
            ASSERT_EQ(connection->InstructOperationList(1, &op), 0);
        EXPECT_EQ(ops[0].lState, emulator::kFunctionRunning);
        EXPECT_EQ(ops[1].lState, emulator::kFunctionRunning);
        EXPECT_EQ(ops[2].lState, emulator::kFunctionStopped);
        EXPECT_EQ(ops[3].lState, emulator::kFunctionStopped);
        EXPECT_FALSE(Personality().running(ModuleFunction::Capture));
    }
    // The OH start, then the frame stop: one capture function.
    QVOPERATIONITEM start{1, 12, -9};
    ASSERT_EQ(connection->InstructOperationList(1, &start), 0);
    EXPECT_TRUE(Personality().running(ModuleFunction::Capture));
    QVOPERATIONITEM stop{1, 16, -9};
    ASSERT_EQ(connection->InstructOperationList(1, &stop), 0);
    EXPECT_FALSE(Personality().running(ModuleFunction::Capture));
    // Past the table: refused.
    QVOPERATIONITEM unknown{1, 35, -9};
    EXPECT_EQ(connection->InstructOperationList(1, &unknown), 1304);
}

TEST_F(ModulePersonality, RegisteredMeasurementBlockIsAnsweredForItsModule)
{
    Bytes block(24);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(0xA0 + i);
    unit.registerMeasureBlock("eth", 0x700, block);

    // The module applications put their slot into the first parameter.
    uint32_t own[2] = {1, 0};
    uint32_t plain[2] = {2, 0};
    QVMEASUREREQUEST req[3] = {{0x700, own, 24}, {0x701, own, 16}, {0x700, plain, 16}};
    uint8_t a[24] = {}, b[16] = {}, c[16] = {};
    for (int read = 1; read <= 2; ++read) {
        SCOPED_TRACE(read);
        QVMEASURERESULT res[3] = {{0, a, 24}, {0, b, 16}, {0, c, 16}};
        uint32_t count = 3;
        ASSERT_EQ(connection->ReadMeasureData(1, 3, req, &count, res), 0);
        EXPECT_EQ(count, 3u);
        EXPECT_EQ(Bytes(a, a + 24), block) << "the registered block, the same at every read";
        // An item the application did not register, and a module without a
        // personality, keep the counting blocks: item, read count, parameters.
        EXPECT_EQ(CmByteReader({b, 16}, context.endian).U32(), 0x701u);
        EXPECT_EQ(CmByteReader({b, 16}, context.endian).Seek(4).U32(), static_cast<uint32_t>(read));
        EXPECT_EQ(CmByteReader({c, 16}, context.endian).Seek(4).U32(), static_cast<uint32_t>(read));
        EXPECT_EQ(CmByteReader({c, 16}, context.endian).Seek(8).U32(), 2u);
    }
}

TEST_F(ModulePersonality, MeasureSourceIsAskedBeforeTheFixedBlocks)
{
    // The Ethernet module of ./run.sh: its blocks count what its streams
    // send while its functions run; an item it does not serve keeps the
    // fixed block.
    const auto module = emulator::AddEthernetModule(unit, 1, true);
    int64_t now = 100 * emulator::kNsPerSecond;
    module->setClock([&now] { return now; });
    module->operated(0);
    module->operated(4);
    unit.registerMeasureBlock("Ethernet", 0x3000, Bytes(8, 0xEE));
    unit.registerMeasureBlock("Ethernet", 0x700, Bytes(8, 0xA5));
    uint32_t own[2] = {1, 0};
    QVMEASUREREQUEST req[3] = {{0x3000, own, 8}, {0x3001, own, 8}, {0x700, own, 8}};
    std::vector<uint8_t> cur(2330), acc(2465), fixed(8);
    uint64_t frames = 0;
    for (uint32_t read = 1; read <= 4; ++read) {
        SCOPED_TRACE(read);
        now += emulator::kNsPerSecond;
        QVMEASURERESULT res[3] = {{0, cur.data(), 2330}, {0, acc.data(), 2465}, {0, fixed.data(), 8}};
        uint32_t count = 3;
        ASSERT_EQ(connection->ReadMeasureData(1, 3, req, &count, res), 0);
        EXPECT_EQ(res[0].dwSize, 2330u);
        EXPECT_EQ(res[1].dwSize, 2465u);
        EXPECT_EQ(fixed, Bytes(8, 0xA5));
        // The module data is big-endian: update word 1, a second a second.
        EXPECT_EQ(cur[3], 1);
        EXPECT_EQ(CmByteReader({cur.data(), 8}, CQvEndian(true)).Seek(4).U32(), read);
        const uint64_t grown = CmByteReader({acc.data() + 548 + 7 * 9 + 1, 8}, CQvEndian(true)).U64();
        EXPECT_GT(grown, frames) << "the accumulated Tx good frames grow";
        frames = grown;
    }
}

TEST_F(ModulePersonality, ModuleWithoutPersonalityKeepsWrittenDataAsBytes)
{
    const Bytes packet = SettingPacket(true, 4, 2, {{96, {1, 2, 3, 4}}});
    ASSERT_EQ(Write(2, 4, packet), 0);
    EXPECT_EQ(unit.data(2, 4), packet);
    EXPECT_EQ(unit.personality(2), std::nullopt);
    EXPECT_EQ(Personality().packetsWritten(), 0u);
}

TEST(ModulePersonalityConfig, StatementsDefineApplicationsAndPersonalities)
{
    emulator::UnitLinkUnit unit;
    std::string error;
    for (const char *line :
         {"application eth order little", "application eth item 96 4", "application eth block 1792 A0A1A2A3",
          "personality 3 eth  # the Ethernet module"})
        ASSERT_TRUE(unit.applyStatement(line, error)) << line << ": " << error;
    ASSERT_TRUE(unit.personality(3).has_value());
    EXPECT_EQ(unit.personality(3)->application(), "eth");

    // The definitions take effect: a little-endian packet with item 96 of 4 bytes decodes.
    emulator::ModuleApplication little{false, {{96, 4}}, {}, {}, nullptr};
    emulator::ModulePersonality p("eth");
    EXPECT_TRUE(p.writeSettingPacket(little, SettingPacket(false, 4, 3, {{96, {1, 2, 3, 4}}})));

    const struct {
        const char *line;
        const char *error;
    } bad[] = {
        {"personality 4 nobody", "bad personality line"},
        {"personality eth", "bad personality line"},
        {"application eth order middle", "bad application line"},
        {"application eth item 70000 4", "bad application line"},
        {"application eth item 96", "bad application line"},
        {"application eth block 5 XYZ", "bad application line"},
        {"application eth colour 5 1", "bad application line"},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.line);
        EXPECT_FALSE(unit.applyStatement(b.line, error));
        EXPECT_EQ(error, b.error);
    }
    EXPECT_EQ(unit.personality(4), std::nullopt);
}

} // namespace
