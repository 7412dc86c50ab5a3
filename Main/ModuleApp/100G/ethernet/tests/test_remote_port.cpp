// The port, VLAN filter, skew and mapping remote commands of the Ethernet
// channel window (100GbE build), run through the window's command tree over
// stand-ins of the manager's exports that journal the setting groups
// reaching the module and can refuse one group.
#include "AmIf.h"
#include "RemoteChannelFixture.h"
#include "RemoteGroupJournal.h"
#include "app/EthernetChannel.h"
#include "app/EthernetParams.h"
#include "app/MorveltMain.h"
#include "app/RemoteCommands.h"
#include "app/RemotePort.h"
#include "engine/StreamData.h"
#include "framework/AppBase.h"
#include "framework/CommonParams.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

using ethernet::StreamParamID;
using ethernet::VlanFilterParamID;
using remotetest::Groups;
using remotetest::RefusedGroup;
using GroupList = std::vector<std::uint32_t>;

class RemotePort : public remotetest::TRemoteChannel
{
  protected:
    void SetUp() override
    {
        TRemoteChannel::SetUp();
        remotetest::ResetGroups();
    }

    std::int64_t Int(std::uint16_t id) { return Params().GetIntValue(id, -99); }

    // Stack, outer and inner TPID of every filter.
    struct Filter {
        std::int64_t Stack, Outer, Inner;
        bool operator==(const Filter &) const = default;
        friend std::ostream &operator<<(std::ostream &out, const Filter &f)
        {
            return out << "{" << f.Stack << ", " << std::hex << f.Outer << ", " << f.Inner << std::dec << "}";
        }
    };
    std::vector<Filter> Filters()
    {
        std::vector<Filter> list;
        for (int f = 0; f < ethernet::kVlanFilterCount; ++f)
            list.push_back(
                {Int(VlanFilterParamID(f, 0)), Int(VlanFilterParamID(f, 1)), Int(VlanFilterParamID(f, 2))});
        return list;
    }
    void SetFilters(const std::vector<Filter> &list)
    {
        for (int f = 0; f < ethernet::kVlanFilterCount; ++f) {
            const Filter unused{3, 0, 0};
            const Filter &v = f < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(f)] : unused;
            Params().SetIntValue(VlanFilterParamID(f, 0), v.Stack);
            Params().SetIntValue(VlanFilterParamID(f, 1), v.Outer);
            Params().SetIntValue(VlanFilterParamID(f, 2), v.Inner);
        }
    }
    static std::vector<Filter> Padded(std::vector<Filter> list)
    {
        list.resize(ethernet::kVlanFilterCount, Filter{3, 0, 0});
        return list;
    }
};

TEST_F(RemotePort, EveryHeaderIsRegisteredWithItsUsesAndDecoders)
{
    const framework::TAppRemote &remote = Channel().RemoteTable();
    for (const auto &table : {ethernet::PortCommandTable(), ethernet::CaptureCommandTable()})
        for (const ethernet::TRemoteCommandRow &row : table) {
            framework::TRemoteTableEntry entry;
            ASSERT_TRUE(remote.Find(row.Header, entry)) << row.Header;
            EXPECT_EQ(entry.Types, row.Types) << row.Header;
            EXPECT_EQ(entry.Tag, row.Tag) << row.Header;
            EXPECT_EQ(entry.Handler, row.Handler) << row.Header;
            int decoders = 0;
            for (const framework::TDecoderEntry &d : remote.Decoders())
                if (d.Header == row.Header)
                    ++decoders;
            EXPECT_EQ(decoders, row.Decoder != nullptr ? 1 : 0) << row.Header;
        }
    // Short forms reach the same rows; a use a header does not have is -113.
    RunTable({
        {":ROUT:BERT?", 0, "0"},
        {":rout:lfs:repl?", 0, "0"},
        {":SOUR:SKEW:NS 1", -113, ""},
        {":CALC:CAPT:DATA:SIZE 1", -113, ""},
        {":MMEM:STOR:CAPT? a", -113, ""},
    });
}

TEST_F(RemotePort, FrameBertOnSendsThePortThenTheStreamGroupsAndHidesProtocol)
{
    ASSERT_TRUE(Channel().ProtocolShown());
    // Something to re-initialise: stream 3 enabled, stream 1 at 100 bytes,
    // stream 5 selected.
    Params().SetIntValue(StreamParamID(2, ethernet::stream_item::kEnable), 1);
    Params().SetIntValue(StreamParamID(0, ethernet::stream_item::kEffectiveSizeValue), 100);
    Params().SetIntValue(ethernet::ID_STREAM_ID, 5);

    EXPECT_EQ(Run(":ROUTe:BERT ON"), 0);
    EXPECT_EQ(Groups, (GroupList{5, 52, 50, 44, 1}));
    EXPECT_EQ(Int(ethernet::ID_FRAME_BERT), 1);
    EXPECT_EQ(Int(StreamParamID(0, ethernet::stream_item::kEnable)), 1);
    EXPECT_EQ(Int(StreamParamID(2, ethernet::stream_item::kEnable)), 0);
    EXPECT_EQ(Int(StreamParamID(0, ethernet::stream_item::kEffectiveSizeValue)), 64);
    EXPECT_EQ(Int(StreamParamID(0, ethernet::stream_item::kTestFrame)), 0);
    EXPECT_EQ(Int(ethernet::ID_STREAM_ID), 1);
    EXPECT_FALSE(Channel().ProtocolShown());

    // The same value again: the port group alone.
    Groups.clear();
    EXPECT_EQ(Run(":ROUT:BERT 1"), 0);
    EXPECT_EQ(Groups, (GroupList{5}));
    std::string reply;
    EXPECT_EQ(Run(":ROUT:BERT?", &reply), 0);
    EXPECT_EQ(reply, "1");
}

TEST_F(RemotePort, FrameBertOffMovesTheErrorTypesOffTheBitError)
{
    struct Case {
        std::int64_t EthernetType, EthernetTypeAfter;
    };
    for (const Case c : {Case{0, 1}, Case{2, 2}}) {
        ASSERT_EQ(Run(":ROUT:BERT 1"), 0);
        Params().SetIntValue(64, 0);
        Params().SetIntValue(65, 3);
        Params().SetIntValue(69, c.EthernetType);
        Groups.clear();
        EXPECT_EQ(Run(":ROUT:BERT OFF"), 0);
        EXPECT_EQ(Groups, (GroupList{5, 52, 50, 44, 1}));
        EXPECT_EQ(Int(64), 1);
        EXPECT_EQ(Int(65), 0);
        EXPECT_EQ(Int(69), c.EthernetTypeAfter) << c.EthernetType;
        EXPECT_EQ(Int(StreamParamID(0, ethernet::stream_item::kTestFrame)), 1);
        EXPECT_TRUE(Channel().ProtocolShown());
    }
}

TEST_F(RemotePort, FrameBertRefusalsAndBadArguments)
{
    // The port group refused: Frame BERT stays as the module holds it and
    // nothing else is sent.
    RefusedGroup = 5;
    EXPECT_EQ(Run(":ROUT:BERT 1"), -310);
    EXPECT_EQ(Int(ethernet::ID_FRAME_BERT), 0);
    EXPECT_TRUE(Groups.empty());
    EXPECT_TRUE(Channel().ProtocolShown());
    // A stream group refused after the module took Frame BERT: -310, the
    // new mode stays and the window follows it.
    RefusedGroup = 50;
    EXPECT_EQ(Run(":ROUT:BERT 1"), -310);
    EXPECT_EQ(Int(ethernet::ID_FRAME_BERT), 1);
    EXPECT_EQ(Groups, (GroupList{5, 52}));
    EXPECT_FALSE(Channel().ProtocolShown());
    RefusedGroup = remotetest::kNoGroup;
    Groups.clear();
    RunTable({
        {":ROUT:BERT", -220, ""},
        {":ROUT:BERT 1,0", -220, ""},
        {":ROUT:BERT MAYBE", -220, ""},
        {":ROUT:BERT? 1", -220, ""},
    });
    EXPECT_TRUE(Groups.empty());
    // Over a parameter set alone a query answers and a command cannot run.
    std::string reply;
    EXPECT_EQ(Channel().RemoteTable().Execute(":ROUT:BERT 0", reply, {nullptr, &Params()}), -110);
    EXPECT_EQ(Channel().RemoteTable().Execute(":ROUT:BERT?", reply, {nullptr, &Params()}), 0);
    EXPECT_EQ(reply, "1");
}

TEST_F(RemotePort, PortParametersSendThePortGroup)
{
    struct Case {
        const char *Header;
        std::uint16_t ID;
        std::int64_t Default;
    };
    for (const Case c : {Case{":ROUTe:LFS:REPLy", 113, 0}, Case{":ROUTe:FCONtrol", 114, 0},
                         Case{":ROUTe:MPLStp:CWORd", 148, 1}}) {
        const std::string header = c.Header;
        std::string reply;
        EXPECT_EQ(Run(header + "?", &reply), 0);
        EXPECT_EQ(reply, c.Default ? "1" : "0") << header;
        Groups.clear();
        EXPECT_EQ(Run(header + (c.Default ? " OFF" : " ON")), 0) << header;
        EXPECT_EQ(Groups, (GroupList{5})) << header;
        EXPECT_EQ(Int(c.ID), c.Default ? 0 : 1) << header;
        EXPECT_EQ(Run(header + " 2"), -220) << header;
        EXPECT_EQ(Channel().RemoteTable().Decode(framework::rtSetting, c.ID, Params()),
                  header + (c.Default ? " 0" : " 1"));
        // The port group refused: -310 and the value the module holds.
        RefusedGroup = 5;
        Groups.clear();
        EXPECT_EQ(Run(header + (c.Default ? " ON" : " OFF")), -310) << header;
        EXPECT_EQ(Int(c.ID), c.Default ? 0 : 1) << header;
        EXPECT_EQ(Run(header + "?", &reply), 0);
        EXPECT_EQ(reply, c.Default ? "0" : "1") << header;
        EXPECT_TRUE(Groups.empty()) << header;
        RefusedGroup = remotetest::kNoGroup;
        // Over a parameter set alone a command cannot run.
        EXPECT_EQ(Channel().RemoteTable().Execute(header + (c.Default ? " ON" : " OFF"), reply,
                                                  {nullptr, &Params()}),
                  -110)
            << header;
        EXPECT_EQ(Int(c.ID), c.Default ? 0 : 1) << header;
    }
}

TEST_F(RemotePort, FilterCountGivesNewFiltersOneTagAndSortsThem)
{
    // Filter 1 one tag, filter 2 two tags; count 2 -> 4: the new filters 3
    // and 4 get one tag 0x8100 and stay behind the 2-tag filter.
    SetFilters({{1, 0x9100, 0}, {2, 0x88A8, 0x8100}});
    Params().SetIntValue(ethernet::ID_NUMBER_OF_FILTER, 2);
    EXPECT_EQ(Run(":ROUT:VLAN:NUM 4"), 0);
    EXPECT_EQ(Groups, (GroupList{5}));
    EXPECT_EQ(Int(ethernet::ID_NUMBER_OF_FILTER), 4);
    EXPECT_EQ(Filters(), Padded({{2, 0x88A8, 0x8100}, {1, 0x9100, 0}, {1, 0x8100, 0}, {1, 0x8100, 0}}));

    // Down to 1: every filter from the count on is not in use (its TPIDs
    // stay for a later count that takes it back).
    Groups.clear();
    EXPECT_EQ(Run(":ROUT:VLAN:NUM 1"), 0);
    EXPECT_EQ(Groups, (GroupList{5}));
    EXPECT_EQ(Filters(), Padded({{2, 0x88A8, 0x8100}, {3, 0x9100, 0}, {3, 0x8100, 0}, {3, 0x8100, 0}}));
    std::string reply;
    EXPECT_EQ(Run(":ROUT:VLAN:NUM?", &reply), 0);
    EXPECT_EQ(reply, "1");

    // Out of range, and a refused port group, leave everything as it was.
    const auto before = Filters();
    Groups.clear();
    RunTable(
        {{":ROUT:VLAN:NUM 17", -220, ""}, {":ROUT:VLAN:NUM -1", -220, ""}, {":ROUT:VLAN:NUM", -220, ""}});
    RefusedGroup = 5;
    EXPECT_EQ(Run(":ROUT:VLAN:NUM 16"), -310);
    EXPECT_EQ(Int(ethernet::ID_NUMBER_OF_FILTER), 1);
    EXPECT_EQ(Filters(), before);
    EXPECT_TRUE(Groups.empty());
}

TEST_F(RemotePort, SortVlanFiltersIsStableByKind)
{
    // Kinds mixed with different TPIDs to see each filter move whole.
    SetFilters({{3, 1, 1},
                {0, 2, 2},
                {1, 3, 3},
                {2, 4, 4},
                {1, 5, 5},
                {3, 6, 6},
                {2, 7, 7},
                {0, 8, 8},
                {1, 9, 9},
                {2, 10, 10},
                {0, 11, 11},
                {1, 12, 12},
                {3, 13, 13},
                {2, 14, 14},
                {1, 15, 15},
                {0, 16, 16}});
    EXPECT_EQ(ethernet::SortVlanFilters(nullptr, Params()), 0);
    EXPECT_TRUE(Groups.empty()); // without a window nothing is sent
    EXPECT_EQ(Filters(), (std::vector<Filter>{{2, 4, 4},
                                              {2, 7, 7},
                                              {2, 10, 10},
                                              {2, 14, 14},
                                              {1, 3, 3},
                                              {1, 5, 5},
                                              {1, 9, 9},
                                              {1, 12, 12},
                                              {1, 15, 15},
                                              {0, 2, 2},
                                              {0, 8, 8},
                                              {0, 11, 11},
                                              {0, 16, 16},
                                              {3, 1, 1},
                                              {3, 6, 6},
                                              {3, 13, 13}}));
    EXPECT_EQ(ethernet::SortVlanFilters(&Channel(), Params()), 0);
    EXPECT_EQ(Groups, (GroupList{5}));
    RefusedGroup = 5;
    EXPECT_EQ(ethernet::SortVlanFilters(&Channel(), Params()), -310);
}

TEST_F(RemotePort, FilterValueSetsQueriesAndRefusesKeepingTheFilter)
{
    SetFilters({{2, 0x88A8, 0x8100}, {1, 0x8100, 0}, {0, 0, 0}});
    Params().SetIntValue(ethernet::ID_NUMBER_OF_FILTER, 3);
    RunTable({
        {":ROUT:VLAN:VAL? 1", 0, "2,#H88A8,#H8100"},
        {":ROUT:VLAN:VAL? 2", 0, "1,#H8100"},
        {":ROUT:VLAN:VAL? 3", 0, ""},
        {":ROUT:VLAN:VAL? 4", 0, "-1"},
        {":ROUT:VLAN:VAL? 0", -220, ""},
        {":ROUT:VLAN:VAL? 17", -220, ""},
        {":ROUT:VLAN:VAL?", -220, ""},
    });
    // Every refusal leaves filter 2 (and all the others) as it was and
    // sends nothing.
    const auto before = Filters();
    RunTable({
        {":ROUT:VLAN:VAL 2,0", -220, ""},
        {":ROUT:VLAN:VAL 2,3", -220, ""},
        {":ROUT:VLAN:VAL 2", -220, ""},
        {":ROUT:VLAN:VAL 2,1", -220, ""},
        {":ROUT:VLAN:VAL 2,2,#H9100", -220, ""},
        {":ROUT:VLAN:VAL 2,2,#H9100,#H10000", -220, ""},
        {":ROUT:VLAN:VAL 2,1,-1", -220, ""},
        {":ROUT:VLAN:VAL 2,1,#H10000", -220, ""},
        {":ROUT:VLAN:VAL 2,5,#H9100", -220, ""},
        {":ROUT:VLAN:VAL 2,1,abc", -220, ""},
        {":ROUT:VLAN:VAL 0,1,#H8100", -220, ""},
        {":ROUT:VLAN:VAL 17,1,#H8100", -220, ""},
    });
    EXPECT_EQ(Filters(), before);
    EXPECT_TRUE(Groups.empty());

    // Filter 3 (no tags) gets two tags and sorts in front of filter 2.
    EXPECT_EQ(Run(":ROUT:VLAN:VAL 3,2,#H9100,37120"), 0);
    EXPECT_EQ(Groups, (GroupList{5}));
    EXPECT_EQ(Filters(), Padded({{2, 0x88A8, 0x8100}, {2, 0x9100, 0x9100}, {1, 0x8100, 0}}));
    // Filter 1 down to one tag: the inner TPID stays and moves with it.
    EXPECT_EQ(Run(":ROUT:VLAN:VAL 1,1,#HFFFF"), 0);
    EXPECT_EQ(Filters(), Padded({{2, 0x9100, 0x9100}, {1, 0xFFFF, 0x8100}, {1, 0x8100, 0}}));

    // The port group refused: the filters as they were.
    const auto held = Filters();
    RefusedGroup = 5;
    EXPECT_EQ(Run(":ROUT:VLAN:VAL 3,2,#H1,#H2"), -310);
    EXPECT_EQ(Filters(), held);
}

TEST_F(RemotePort, VlanDecoderWritesTheCountAndTheFiltersInUse)
{
    framework::TAppRemote &remote = Channel().RemoteTable();
    struct Case {
        std::vector<Filter> List;
        std::int64_t Count;
        std::string Text;
    };
    const Case cases[] = {
        {{{2, 0x88A8, 0x8100}, {1, 0x8100, 0}}, 0, ":ROUTe:VLAN:NUM 0\r\n"},
        {{{2, 0x88A8, 0x8100}, {1, 0x8100, 0}, {0, 0x1234, 0x5678}},
         3,
         ":ROUTe:VLAN:NUM 3\r\n"
         ":ROUTe:VLAN:VALue 1,2,#H88A8,#H8100\r\n"
         ":ROUTe:VLAN:VALue 2,1,#H8100\r\n"
         ":ROUTe:VLAN:VALue 3,0\r\n"},
    };
    for (const Case &c : cases) {
        SetFilters(c.List);
        Params().SetIntValue(ethernet::ID_NUMBER_OF_FILTER, c.Count);
        EXPECT_EQ(remote.Decode(framework::rtSetting, VlanFilterParamID(0, 0), Params()), c.Text);
        EXPECT_EQ(remote.Decode(framework::rtSetting, ethernet::ID_NUMBER_OF_FILTER, Params()),
                  ":ROUTe:VLAN:NUM " + std::to_string(c.Count));
    }
}

TEST_F(RemotePort, SkewInNanosecondsAndTheMapping)
{
    // 100GbE: 0.1939... ns a logical-lane bit, half that on a physical lane
    // (20 logical lanes on 10 physical ones).
    Params().SetIntValue(framework::ID_SKEW, 1000);
    std::string reply;
    EXPECT_EQ(Run(":SOUR:SKEW:NS?", &reply), 0);
    EXPECT_EQ(reply, "193.939");
    Params().SetIntValue(framework::ID_SKEW_TYPE, 1);
    EXPECT_EQ(Run(":SOUR:SKEW:NS?", &reply), 0);
    EXPECT_EQ(reply, "96.970");
    RunTable({
        {":SOUR:MAPP?", 0, "E100G"},
        {":SENS:MAPP?", 0, "E100G"},
        {":SOUR:MAPP E100G", -310, ""},
        {":SENS:MAPPing E40G", -310, ""},
        {":SOUR:MAPP? 1", -220, ""},
    });
    // Without the skew parameters there is no skew to tell.
    framework::TParamMgr empty(true);
    EXPECT_EQ(Channel().RemoteTable().Execute(":SOUR:SKEW:NS?", reply, {nullptr, &empty}), -310);
}

} // namespace
