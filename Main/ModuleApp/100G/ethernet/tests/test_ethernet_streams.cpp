// Two streams of the traffic model, exported by a plug-in bound by the
// manager to an emulated module and sent as the stream groups: the module's
// store holds, in every stream item, what the same model computes here
// (header bytes, frame type word, gap integer and fraction, modifier window,
// duration), and a few of them as worked out by hand.
#include "ModuleStore.h"
#include "PluginOverEmulator.h"

#include "app/EthernetParams.h"
#include "engine/FrameDef100G.h"
#include "engine/StreamData.h"
#include "framework/CommDef.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"
#include "framework/Stream.h"
#include "tests/TwoStreams.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{

using ethernet::StreamModifierParamID;
using ethernet::StreamParamID;

using fakes::BinaryOf;
using TStore = fakes::ModuleStore;

std::vector<uint8_t> BigEndian(std::uint64_t value)
{
    std::vector<uint8_t> bytes(8);
    for (int i = 7; i >= 0; --i, value >>= 8)
        bytes[static_cast<std::size_t>(i)] = static_cast<uint8_t>(value);
    return bytes;
}

class EthernetStreams : public fakes::PluginOverEmulator
{
  protected:
    void SetUp() override
    {
        framework::SetNeedSwap(true);
        ethernet::RegisterEthernetParameters(table, 0);
        ASSERT_NO_FATAL_FAILURE(StartPlugin("TestEthernetStreams.dll", fakes::TableApplication(table)));
    }

    TStore Store() const { return fakes::StoredItems(unit); }

    framework::TParamMgr table{true};
};

TEST_F(EthernetStreams, TheModuleHoldsWhatTheModelComputed)
{
    // The model here, over a table of its own.
    const auto def = ethernet::BuildFrameFormatDef();
    ethernet::TStreamData data(0, def.get()); // the plug-in's 100GbE mode
    streamtest::MakeTwoStreams(data);
    ASSERT_FALSE(data.HasError());
    ethernet::TStreamParams params(table, StreamParamID, StreamModifierParamID);
    data.ExportParams(params);

    // Every sendable item of the stream groups, under the group its packet
    // carries.
    TStore expected;
    for (int i = 0; i < table.Count(); ++i) {
        const framework::TParameter *p = table[i];
        const std::int64_t group = framework::FindSetID(p->ID());
        if (p->HasFlag(framework::pfNoSet))
            continue;
        for (std::uint32_t g : {ethernet::SETID_STREAM, ethernet::SETID_STREAM_EXT,
                                ethernet::SETID_STREAM_MODIFIER, ethernet::SETID_STREAM_PROTOCOL})
            if (group == g)
                expected[{framework::MapSetID(g), p->ID()}] = BinaryOf(*p);
    }
    const auto arrived = [&] {
        const TStore store = Store();
        for (const auto &[key, value] : expected) {
            const auto it = store.find(key);
            if (it == store.end() || it->second != value)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(PumpUntil(arrived, std::chrono::seconds(10)));

    const TStore store = Store();
    for (const auto &[key, value] : expected) {
        const auto it = store.find(key);
        if (it == store.end())
            ADD_FAILURE() << "parameter " << key.second << " missing in group " << key.first;
        else
            EXPECT_EQ(it->second, value) << "parameter " << key.second << " in group " << key.first;
    }
    ASSERT_FALSE(HasFailure());

    // By hand. Stream 0: 120 line bytes a frame at 70 % in all, 108 of them
    // the burst; stream 1: 84 and 72.
    const auto item = [&](uint16_t id) {
        return store.at({framework::MapSetID(framework::FindSetID(id)), id});
    };
    const double gap0 = data.Entry(0).GapByteValue;
    EXPECT_NEAR(gap0, 120 / 0.7 - 108, 1e-4);
    EXPECT_EQ(item(StreamParamID(0, 6)), BigEndian(63));
    EXPECT_EQ(item(StreamParamID(0, 7)), BigEndian(static_cast<std::uint64_t>((gap0 - 63) * 65536)));
    EXPECT_NE(item(StreamParamID(0, 7)), BigEndian(0));
    EXPECT_EQ(item(StreamParamID(1, 6)), BigEndian(48));
    EXPECT_EQ(item(StreamParamID(1, 7)), BigEndian(0));
    // One second of rounds of trunc(63.43 + 108) + (48 + 72) = 291 bytes,
    // sent to the module as a repeat count.
    EXPECT_EQ(item(434), BigEndian(42955327));
    EXPECT_EQ(item(433), BigEndian(2));
    EXPECT_EQ(item(StreamParamID(1, 0)), BigEndian(1));
    EXPECT_EQ(item(StreamParamID(1, 2)), BigEndian(64));
    EXPECT_EQ(item(StreamParamID(0, 2)), BigEndian(100));
    // The VLAN id (frame bits 116..127) counted in the 32 bits from byte 22
    // of the preamble on: the tag's PCP 0 and CFI 1 and the EtherType 0x0800
    // stay, the VID runs from 1 to 100.
    EXPECT_EQ(item(StreamModifierParamID(0, 64, 0)), BigEndian(1));
    EXPECT_EQ(item(StreamModifierParamID(0, 70, 0)), BigEndian(22));
    EXPECT_EQ(item(StreamModifierParamID(0, 68, 0)), BigEndian(0x0FFF0000));
    EXPECT_EQ(item(StreamModifierParamID(0, 65, 0)), BigEndian(0x10010800));
    EXPECT_EQ(item(StreamModifierParamID(0, 66, 0)), BigEndian(0x10640800));
    EXPECT_EQ(item(StreamModifierParamID(0, 67, 0)), BigEndian(0x00010000));
    // The custom pattern: its length and its bytes after the addresses.
    EXPECT_EQ(item(StreamParamID(1, 24)), BigEndian(8));
    EXPECT_EQ(item(StreamParamID(1, 25)), BigEndian(0x0201EFBEADDEB588)); // byte 0 the lowest
    EXPECT_EQ(item(StreamParamID(0, 39)), BinaryOf(*table.FindFromID(StreamParamID(0, 39))));
    EXPECT_NE(item(StreamParamID(0, 39)), item(StreamParamID(1, 39)));

    for (const auto &box : boxes->boxes())
        ADD_FAILURE() << "message box: " << box.text;
}

} // namespace
