// The Ethernet setting layout against what a channel window really sends
// and against the unit emulator's Ethernet module. The window (100GbE and
// 40GbE builds) sends all its settings through its module link; every
// packet is taken apart field by field and held against the layout: the
// groups, the items in their order and width, each item once, the packet
// size. The same packets reach the emulator's module of the window's mode,
// which must keep all of them and then hold every value as the window
// does, also after single values of each kind change.
#include "ModuleOverEmulator.h"
#include "app/EthernetParams.h"
#include "app/SettingLayout.h"
#include "emulator/ethernet_module.h"
#include "emulator/ethernet_settings.h"
#include "engine/Calc100G.h"
#include "engine/StreamData.h"
#include "engine/StreamParams.h"
#include "framework/CommControl.h"
#include "framework/CommDef.h"
#include "framework/CommonParams.h"
#include "framework/ParamKinds.h"
#include "framework/Parameter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace ethernet;
using moduletest::Module;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kPacketHead = 16;
constexpr std::size_t kMaxPacket = 1500;

// One item of a packet, and the packet as its fields give it.
struct TPacketItem {
    std::uint16_t id = 0;
    std::uint16_t slot = 0;
    Bytes value;
};
struct TPacket {
    std::uint32_t group = 0, length = 0, count = 0, zero = 0;
    std::size_t size = 0;
    std::vector<TPacketItem> items;
};

std::uint32_t U32(const Bytes &b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
           static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}
std::uint16_t U16(const Bytes &b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// A big-endian packet read field by field; each value as wide as the
// window's own parameter of that id. Nothing, with the reason, when the
// bytes do not make a whole packet.
std::optional<TPacket> Decode(const Bytes &bytes, const framework::TParamMgr &params, std::string &error)
{
    if (bytes.size() < kPacketHead) {
        error = "shorter than its head";
        return std::nullopt;
    }
    TPacket p;
    p.size = bytes.size();
    p.group = U32(bytes, 0);
    p.length = U32(bytes, 4);
    p.count = U32(bytes, 8);
    p.zero = U32(bytes, 12);
    std::size_t at = kPacketHead;
    for (std::uint32_t i = 0; i < p.count; ++i) {
        if (at + 4 > bytes.size()) {
            error = "item " + std::to_string(i) + " beyond the end";
            return std::nullopt;
        }
        TPacketItem item;
        item.id = U16(bytes, at);
        item.slot = U16(bytes, at + 2);
        at += 4;
        const framework::TParameter *param = params.FindFromID(item.id);
        if (param == nullptr) {
            error = "item " + std::to_string(item.id) + " the window does not hold";
            return std::nullopt;
        }
        const auto width = static_cast<std::size_t>(param->BinarySize());
        if (at + width > bytes.size()) {
            error = "value of item " + std::to_string(item.id) + " beyond the end";
            return std::nullopt;
        }
        item.value.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + width));
        at += width;
        p.items.push_back(std::move(item));
    }
    if (at != bytes.size()) {
        error = std::to_string(bytes.size() - at) + " bytes after the last item";
        return std::nullopt;
    }
    return p;
}

// An item as it went out: the group of its packet, its id and its width.
struct TSent {
    std::uint32_t group;
    std::uint16_t id;
    std::uint16_t width;
    bool operator==(const TSent &) const = default;
};
std::ostream &operator<<(std::ostream &os, const TSent &s)
{
    return os << "group " << s.group << " id " << s.id << " width " << s.width;
}

std::vector<TSent> Expected(const std::vector<TSettingItem> &layout)
{
    std::vector<TSent> out;
    for (const TSettingItem &i : layout)
        out.push_back({i.Group, i.ItemID, i.Width});
    return out;
}

// Where the items sent and the layout part: the first place they differ,
// then the items of one missing from the other (by group and id).
std::string Difference(const std::vector<TSent> &expected, const std::vector<TSent> &sent)
{
    std::ostringstream os;
    std::size_t i = 0;
    while (i < expected.size() && i < sent.size() && expected[i] == sent[i])
        ++i;
    os << "the first " << i << " items agree; ";
    if (i < expected.size())
        os << "layout item " << i << ": " << expected[i];
    else
        os << "the layout ends";
    os << "; sent item " << i << ": ";
    if (i < sent.size())
        os << sent[i];
    else
        os << "nothing more";
    const auto missing = [&os](const std::vector<TSent> &from, const std::vector<TSent> &in,
                               const char *what) {
        std::set<std::pair<std::uint32_t, std::uint16_t>> have;
        for (const TSent &s : in)
            have.insert({s.group, s.id});
        int shown = 0;
        for (const TSent &s : from)
            if (have.count({s.group, s.id}) == 0 && shown++ < 20)
                os << "\n  " << what << ": group " << s.group << " id " << s.id;
    };
    missing(expected, sent, "not sent");
    missing(sent, expected, "not in the layout");
    return os.str();
}

struct TBuild {
    const char *title;
    std::int32_t mode;
    const char *ext;
};
void PrintTo(const TBuild &b, std::ostream *os)
{
    *os << b.title;
}

class SettingLayout : public moduletest::TModuleWindow, public ::testing::WithParamInterface<TBuild>
{
  protected:
    SettingLayout() : TModuleWindow({.OpenWindow = false, .EmulatedModule = true}) {}
    void SetUp() override
    {
        TModuleWindow::SetUp();
        Open(0x400, GetParam().title, GetParam().mode, GetParam().ext);
    }
    int Mode() const { return GetParam().mode; }

    // The packets of one send-all of the window, decoded.
    std::vector<TPacket> SendAll(HQVCHANNEL channel = moduletest::kChannel)
    {
        Module->packets.clear();
        Form(channel).Ethernet().SendAllSettings();
        std::vector<TPacket> packets;
        for (std::size_t i = 0; i < Module->packets.size(); ++i) {
            std::string error;
            const auto p = Decode(Module->packets[i], Params(), error);
            if (!p) {
                ADD_FAILURE() << "packet " << i << ": " << error;
                continue;
            }
            packets.push_back(*p);
        }
        return packets;
    }
    static std::vector<TSent> Items(const std::vector<TPacket> &packets)
    {
        std::vector<TSent> sent;
        for (const TPacket &p : packets)
            for (const TPacketItem &i : p.items)
                sent.push_back({p.group, i.id, static_cast<std::uint16_t>(i.value.size())});
        return sent;
    }

    // The sends of one channel, as a module reads them: the heads' fields,
    // the packing and the items against the layout.
    void ExpectLayout(const std::vector<TPacket> &packets, std::int32_t slot)
    {
        const std::vector<TSent> expected = Expected(SendAllItems(Mode()));
        ASSERT_FALSE(expected.empty());
        const std::vector<TSent> sent = Items(packets);
        EXPECT_EQ(sent, expected) << Difference(expected, sent);
        for (std::size_t n = 0; n < packets.size(); ++n) {
            const TPacket &p = packets[n];
            EXPECT_EQ(p.length, p.size - kPacketHead) << "packet " << n;
            EXPECT_EQ(p.count, p.items.size()) << "packet " << n;
            EXPECT_EQ(p.zero, 0u) << "packet " << n;
            EXPECT_GT(p.count, 0u) << "packet " << n;
            EXPECT_TRUE(p.size <= kMaxPacket || p.count == 1)
                << "packet " << n << " of group " << p.group << ": " << p.size << " bytes, " << p.count
                << " items";
            for (const TPacketItem &i : p.items)
                EXPECT_EQ(i.slot, slot) << "packet " << n << " id " << i.id;
            // A packet is closed only when the next item of its group would
            // not fit: the next packet of the same group starts with it.
            if (n + 1 < packets.size() && packets[n + 1].group == p.group &&
                FindSetID(packets[n + 1].items.front().id) == FindSetID(p.items.back().id)) {
                EXPECT_GT(p.size + 4 + packets[n + 1].items.front().value.size(), kMaxPacket)
                    << "packet " << n << " of group " << p.group << " closed early";
            }
        }
        std::map<std::uint16_t, int> times;
        for (const TSent &s : sent)
            ++times[s.id];
        for (const auto &[id, n] : times)
            EXPECT_EQ(n, 1) << "id " << id << " went out " << n << " times";
    }
    static std::int64_t FindSetID(std::uint16_t id) { return framework::FindSetID(id); }

    // The values the module holds against the window's, for every id sent;
    // the ids that differ.
    std::vector<std::uint16_t> DifferentValues(const std::vector<TSent> &sent)
    {
        return Module->source->withSettings([&](const emulator::EthernetSettings *s) {
            std::vector<std::uint16_t> differ;
            if (s == nullptr)
                return std::vector<std::uint16_t>{0};
            for (const TSent &i : sent) {
                const framework::TParameter *held = s->params().FindFromID(i.id);
                if (held == nullptr || PacketBytes(*held) != PacketBytes(*Params().FindFromID(i.id)))
                    differ.push_back(i.id);
            }
            return differ;
        });
    }
    Bytes ModuleBytesOf(std::uint16_t id)
    {
        return Module->source->withSettings([id](const emulator::EthernetSettings *s) {
            const framework::TParameter *p = s != nullptr ? s->params().FindFromID(id) : nullptr;
            return p != nullptr ? PacketBytes(*p) : Bytes{};
        });
    }
};

TEST_P(SettingLayout, SendAllGivesTheLayoutsItemsOnceInOrderWidthAndPacketSize)
{
    const std::vector<TPacket> packets = SendAll();
    ASSERT_FALSE(packets.empty());
    ASSERT_NO_FATAL_FAILURE(ExpectLayout(packets, Form().Ethernet().CommControl().SlotNo()));

    // The groups a packet names are the layout's; 42/43 and 44 travel
    // under 6 and 1, and no group the table lacks goes out.
    std::set<std::uint32_t> groups;
    for (const TPacket &p : packets)
        groups.insert(p.group);
    std::set<std::uint32_t> layoutGroups;
    for (const TSettingItem &i : SendAllItems(Mode()))
        layoutGroups.insert(i.Group);
    EXPECT_EQ(groups, layoutGroups);
    EXPECT_EQ(groups, (std::set<std::uint32_t>{1, 2, 3, 4, 5, 6, 15, 48, 49, 50, 51, 52, 53}));

    // Every item sent is an item the module's layout knows, in the same
    // group and width; what the layout holds besides travels in sets of
    // its own: the time of day, the start sync and the fast settings.
    std::map<std::uint16_t, TSettingItem> all;
    for (const TSettingItem &i : SettingItems(Mode())) {
        EXPECT_TRUE(all.emplace(i.ItemID, i).second) << "id " << i.ItemID << " twice in the layout";
    }
    std::set<std::uint16_t> apart;
    for (const auto &[id, item] : all)
        apart.insert(id);
    for (const TSent &s : Items(packets)) {
        const auto it = all.find(s.id);
        ASSERT_NE(it, all.end()) << "id " << s.id << " is not in the module's layout";
        EXPECT_EQ((TSent{it->second.Group, it->second.ItemID, it->second.Width}), s);
        apart.erase(s.id);
    }
    std::set<std::uint16_t> own = {framework::ID_HOUR, framework::ID_MINUTE, framework::ID_SECOND,
                                   framework::ID_START_SECOND, framework::ID_START_SYNC};
    for (int s = 0; s < kStreamCount; ++s)
        for (int k : {6, 7, 11})
            own.insert(FastSettingParamID(s, k));
    EXPECT_EQ(apart, own);
    for (std::uint16_t id : own)
        EXPECT_EQ(all.at(id).Width, 8) << "id " << id;
    EXPECT_EQ(all.at(FastSettingParamID(15, 11)).Group, 17u);

    // No text travels: a string parameter would have a width of its own.
    for (const TSent &s : Items(packets))
        EXPECT_EQ(dynamic_cast<const framework::TStringParameter *>(Params().FindFromID(s.id)), nullptr)
            << "id " << s.id;
}

TEST_P(SettingLayout, TheEmulatedModuleKeepsEveryPacketAndHoldsTheWindowsValues)
{
    const std::vector<TPacket> packets = SendAll();
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(Module->personality.packetsWritten(), Module->packets.size());
    std::vector<std::uint32_t> groups;
    for (const TPacket &p : packets)
        groups.push_back(p.group);
    EXPECT_EQ(Module->personality.packetGroups(), groups);
    EXPECT_EQ(Module->source->startupMode(), Mode());
    const std::vector<TSent> sent = Items(packets);
    EXPECT_EQ(DifferentValues(sent), std::vector<std::uint16_t>{});

    // Values of every kind the window sends changed, their groups sent.
    const std::uint16_t frameSize = StreamParamID(0, 2), gap = StreamParamID(2, 6),
                        count = StreamParamID(1, 11);
    const std::uint16_t enable = StreamParamID(3, 0), da = StreamParamID(0, 14),
                        pattern = StreamParamID(0, 25);
    const std::uint16_t patternExt = StreamParamID(5, 40), modifierMask = StreamModifierParamID(4, 68, 1);
    Params().SetIntValue(frameSize, 1518);
    Params().SetIntValue(gap, MaxGapBytesOfMode(Mode())); // the largest gap of the mode
    Params().SetIntValue(count, 1099511627775);           // 2^40 - 1
    Params().SetIntValue(enable, 1);
    Params().SetIntValue(65, 3);  // "BIP Error"
    Params().SetIntValue(71, 7);  // "1.0E-9", value 7 at index 6
    Params().SetIntValue(433, 2); // "Repeat", value 2 at index 1
    Params().SetIntValue(modifierMask, 0xF0F0F0F0);
    Params().SetIntValue(VlanFilterParamID(7, 1), 0x9100);
    const framework::TMacAddress mac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    dynamic_cast<framework::TMacAddressParameter &>(*Params().FindFromID(da)).SetValue(mac);
    dynamic_cast<framework::TMacAddressParameter &>(*Params().FindFromID(1757)).SetValue(mac);
    auto &bytes = dynamic_cast<framework::TBinaryParameter &>(*Params().FindFromID(pattern));
    for (int i = 0; i < 8; ++i)
        bytes.SetBytes(i, static_cast<std::uint8_t>(0xA0 + i));
    dynamic_cast<framework::TBinaryParameter &>(*Params().FindFromID(patternExt)).SetBytes(7, 0x5A);
    Params().SetIntValue(1745, 0x0100000A); // 10.0.0.1
    const std::vector<std::uint16_t> changed = {
        frameSize, gap,  count,   enable,     65,  71, 433, modifierMask, VlanFilterParamID(7, 1),
        da,        1757, pattern, patternExt, 1745};
    std::set<std::int64_t> sets;
    for (std::uint16_t id : changed)
        sets.insert(framework::FindSetID(id));
    const std::size_t before = Module->personality.packetsWritten();
    Module->packets.clear();
    for (std::int64_t group : sets)
        EXPECT_TRUE(Form().Ethernet().SendParameters(static_cast<std::uint32_t>(group), Params(), false))
            << group;
    EXPECT_EQ(Module->personality.packetsWritten() - before, Module->packets.size());
    for (std::uint16_t id : changed)
        EXPECT_EQ(ModuleBytesOf(id), PacketBytes(*Params().FindFromID(id))) << "id " << id;
    EXPECT_EQ(DifferentValues(sent), std::vector<std::uint16_t>{});

    // A few by their bytes, as the module firmware reads them.
    EXPECT_EQ(ModuleBytesOf(da), (Bytes{0, 0, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
    EXPECT_EQ(ModuleBytesOf(pattern), (Bytes{0xA7, 0xA6, 0xA5, 0xA4, 0xA3, 0xA2, 0xA1, 0xA0}));
    EXPECT_EQ(ModuleBytesOf(71), (Bytes{0, 0, 0, 0, 0, 0, 0, 7}));
    EXPECT_EQ(ModuleBytesOf(1745), (Bytes{0, 0, 0, 0, 0x01, 0, 0, 0x0A}));
    Module->source->withSettings([&](const emulator::EthernetSettings *s) {
        EXPECT_EQ(s->intValue(gap), MaxGapBytesOfMode(Mode()));
        EXPECT_EQ(s->intValue(count), 1099511627775);
        EXPECT_EQ(s->intValue(65), 3);
        EXPECT_EQ(s->intValue(433), 2);
        EXPECT_EQ(s->intValue(enable), 1);
        return 0;
    });
}

TEST_P(SettingLayout, TwoChannelsOfOneModuleAndAReopenedWindowSendEachItemOnce)
{
    const std::size_t rows = framework::SetDataTable().size();
    OpenSecondChannel();
    EXPECT_EQ(framework::SetDataTable().size(), rows) << "the second window added group rows";
    for (HQVCHANNEL channel : {moduletest::kSecondChannel, moduletest::kChannel}) {
        SCOPED_TRACE(channel == moduletest::kChannel ? "first window" : "second window");
        const std::size_t kept = Module->personality.packetsWritten();
        ASSERT_NO_FATAL_FAILURE(
            ExpectLayout(SendAll(channel), Form(channel).Ethernet().CommControl().SlotNo()));
        EXPECT_EQ(Module->personality.packetsWritten() - kept, Module->packets.size());
    }

    // The application gone and made anew in the same process: the plug-in's
    // table stays as it was.
    Close();
    Open(0x400, GetParam().title, GetParam().mode, GetParam().ext);
    EXPECT_EQ(framework::SetDataTable().size(), rows) << "the reopened window added group rows";
    ASSERT_NO_FATAL_FAILURE(ExpectLayout(SendAll(), Form().Ethernet().CommControl().SlotNo()));
    EXPECT_EQ(Module->personality.packetsWritten(), Module->packets.size());
}

TEST_P(SettingLayout, SetsSentApartFromTheChannelsSetAreKeptToo)
{
    // Each send below goes out as one set of its own; the module keeps
    // every packet and holds the values sent.
    const auto expectKept = [](const framework::TParamMgr &set, const char *what) {
        EXPECT_EQ(Module->personality.packetsWritten(), Module->packets.size()) << what;
        Module->source->withSettings([&](const emulator::EthernetSettings *s) {
            for (int i = 0; i < set.Count(); ++i)
                EXPECT_EQ(s->intValue(set[i]->ID(), -1), set.GetIntValue(set[i]->ID(), -2))
                    << what << ": id " << set[i]->ID();
            return 0;
        });
    };

    // The fast settings of the stream rate dialog (group 17), as the
    // stream data exports them.
    Params().SetIntValue(StreamParamID(2, 6), 1000);
    Params().SetIntValue(StreamParamID(2, 11), 5000);
    framework::TParamMgr fast(true);
    {
        TStreamParams sp(Params(), StreamParamID, StreamModifierParamID);
        TStreamData data(Form().Ethernet().StartupMode(), Form().Ethernet().FrameDef(), &sp);
        data.Update();
        data.ExportFastSettings(fast);
    }
    ASSERT_EQ(fast.Count(), 48);
    Module->packets.clear();
    EXPECT_TRUE(Form().Ethernet().CommControl().SendParameters(17, fast, nullptr));
    ASSERT_EQ(Module->packets.size(), 1u);
    EXPECT_EQ(Module->personality.packetGroups(), std::vector<std::uint32_t>{17});
    expectKept(fast, "fast settings");
    EXPECT_EQ(fast.GetIntValue(FastSettingParamID(2, 11), 0), 5000);

    // The time of day and the start sync (group 1).
    EthernetChannel::SetUtcClock([] {
        return std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000 + 13) +
                                                     std::chrono::minutes(45) + std::chrono::seconds(30));
    });
    Form().Ethernet().SendModuleTime();
    EthernetChannel::SetUtcClock({});
    std::uint8_t start[8] = {};
    const std::uint16_t second = 17;
    std::memcpy(start + 4, &second, sizeof second);
    Form().Ethernet().OnPrepareFunction(framework::mfStream, true, start);
    EXPECT_EQ(Module->packets.size(), 3u);
    EXPECT_EQ(Module->personality.packetGroups(), (std::vector<std::uint32_t>{17, 1, 1}));
    EXPECT_EQ(Module->personality.packetsWritten(), Module->packets.size());
    Module->source->withSettings([](const emulator::EthernetSettings *s) {
        EXPECT_EQ(s->intValue(framework::ID_HOUR), 13);
        EXPECT_EQ(s->intValue(framework::ID_MINUTE), 45);
        EXPECT_EQ(s->intValue(framework::ID_SECOND), 30);
        EXPECT_EQ(s->intValue(framework::ID_START_SYNC), 1);
        EXPECT_EQ(s->intValue(framework::ID_START_SECOND), 17);
        return 0;
    });
}

INSTANTIATE_TEST_SUITE_P(Builds, SettingLayout,
                         ::testing::Values(TBuild{"100GbE", 0, "E10"}, TBuild{"40GbE", 4, "E4"}),
                         [](const auto &info) { return info.param.mode == 4 ? "FortyGbE" : "HundredGbE"; });

} // namespace
