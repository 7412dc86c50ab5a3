// The resolve, reply, GARP and ping remote commands of the Ethernet channel
// window, run through the window's command tree over stand-ins of the
// manager's exports (defined here) that journal the setting groups and
// module operations and can refuse a group.
#include "AmIf.h"
#include "app/EthernetChannel.h"
#include "app/EthernetParams.h"
#include "app/MorveltMain.h"
#include "app/RemoteProtocol.h"
#include "engine/AddressText.h"
#include "engine/ArpData.h"
#include "engine/StreamData.h"
#include "engine/StreamParams.h"
#include "framework/AppBase.h"
#include "framework/AppRemote.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace
{

using framework::mfGARP;
using framework::mfPing;
using framework::mfResolve;

HQVCHANNEL const kChannel = reinterpret_cast<HQVCHANNEL>(0x1000);

// "group N" per packet, "op N" per operation, in the order sent.
std::vector<std::string> Journal;
std::set<std::uint32_t> Refused;

// Reads the group number from the first four bytes of a packet, high byte first: 00 00 00 34 gives
// 52. A packet shorter than that counts as group 0 instead of being read past its end.
std::uint32_t GroupOf(const QVDATAITEM &item)
{
    const auto *p = static_cast<const std::uint8_t *>(item.lpData);
    return item.dwSize < 4 ? 0 : std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | p[2] << 8 | p[3];
}

} // namespace

extern "C" {

// Takes the packets in order and stops at the first refused one. Packets before it in the same
// call stay in the journal, while the refused one is never written there, so a journal of "group
// 52" alone can mean that 52 was taken and 49 refused.
int32_t AmIfWriteModuleData(HQVCHANNEL, uint32_t count, const QVDATAITEM *items)
{
    for (uint32_t i = 0; i < count; ++i) {
        const std::uint32_t group = GroupOf(items[i]);
        if (Refused.count(group) != 0)
            return -4;
        Journal.push_back("group " + std::to_string(group));
    }
    return 0;
}

// Has no way to refuse: an operation that reaches it is journalled and reported as done. Refusals
// of a start in these tests therefore come from the window's own checks or from a refused group
// before it.
int32_t AmIfInstructOperation(HQVCONNECTION, int32_t, int32_t code, int32_t *state)
{
    Journal.push_back("op " + std::to_string(code));
    *state = 0;
    return 0;
}

// A remote command has to answer by its result code, so a box raised on the way fails the test.
// The failure is not fatal; returning 1 lets the command run to its end.
int32_t AmIfMessageBox(HWND, const char *text, const char *, uint32_t)
{
    ADD_FAILURE() << "message box: " << text;
    return 1;
}

} // extern "C"

namespace
{

using Lines = std::vector<std::string>;

// One command line with the result code and the reply text it must give. Commands and refused
// lines expect an empty reply.
struct Row {
    const char *line;
    int result;
    const char *reply;
};

class RemoteProtocol : public ::testing::Test
{
  protected:
    // The order matters: creating the channels has to come first because AddChannel is called on
    // the application instance, and the journal is cleared last so that whatever was sent while
    // the window was built does not show up in a test.
    void SetUp() override
    {
        framework::SetNeedSwap(true);
        ethernet::CreateEthernetChannels(0x400, "100GbE", 0, "E10");
        framework::AppInstance->AddChannel(nullptr, kChannel);
        Journal.clear();
        Refused.clear();
    }
    void TearDown() override
    {
        Refused.clear();
        // The instance is global and outlives the fixture object, so it is deleted here, and the
        // pointer is cleared so that it does not dangle until the next SetUp.
        delete framework::AppInstance;
        framework::AppInstance = nullptr;
    }

    ethernet::EthernetChannel &Channel()
    {
        // The cast is to a reference, so a window of another class throws std::bad_cast instead of
        // handing back a null pointer.
        return dynamic_cast<ethernet::EthernetChannel &>(*framework::AppInstance->FindChannel(kChannel));
    }
    framework::TParamMgr &Params() { return Channel().Parameters(); }

    int Run(const std::string &line, std::string &reply)
    {
        return Channel().RemoteTable().Execute(line, reply, framework::TRemoteSender{&Channel(), nullptr});
    }
    std::string Query(const std::string &header)
    {
        std::string reply;
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void. A failed query still returns whatever reply there is.
        EXPECT_EQ(Run(header + "?", reply), 0) << header;
        return reply;
    }
    void RunTable(std::initializer_list<Row> rows)
    {
        // The rows run one after the other on the same window, so each sees the settings left by
        // those before it. Reordering rows can change what a later query or bound should give.
        for (const Row &r : rows) {
            // Starts with a text no command gives, so that an expected empty reply proves that
            // Execute cleared the string.
            std::string reply = "unset";
            EXPECT_EQ(Run(r.line, reply), r.result) << r.line;
            EXPECT_EQ(reply, r.reply) << r.line;
        }
    }

    // Stream n: enabled or not, with an Ethernet header and the IP header
    // given ("NONE,IPV4", "NONE,IPV6", "NONE" for none).
    void SetStream(int n, bool enabled, const char *headers)
    {
        // Loads the streams from the window's parameters, changes one entry and writes the set
        // back; without the export the window would not see the change. The index counts from 0,
        // so SetStream(3, ...) is the stream that commands call S4.
        ethernet::TStreamParams sp(Params(), ethernet::StreamParamID, ethernet::StreamModifierParamID);
        ethernet::TStreamData data(Channel().StartupMode(), Channel().FrameDef(), &sp);
        data.Entry(n).Enabled = enabled;
        data.Entry(n).SetHeaderFormat(headers);
        data.ExportParams(sp);
    }
    framework::TMacAddress StreamDA(int n)
    {
        // Builds the stream data anew from the parameters on each call, so the result shows what
        // has been stored there by now. The address is returned by value because the data it is
        // read from ends with the call.
        ethernet::TStreamParams sp(Params(), ethernet::StreamParamID, ethernet::StreamModifierParamID);
        ethernet::TStreamData data(Channel().StartupMode(), Channel().FrameDef(), &sp);
        return data.Entry(n).DA.Value;
    }
    // The groups sent, in order (a group sent in several packets once).
    static Lines Groups()
    {
        // Keeps the lines that begin with "group" and drops a line equal to the last one kept. So
        // 52, 52, 49 becomes 52, 49, but 52, 49, 52 stays three entries. Operations are skipped,
        // so a repeat on both sides of one also merges.
        Lines g;
        for (const std::string &line : Journal)
            if (line.rfind("group", 0) == 0 && (g.empty() || g.back() != line))
                g.push_back(line);
        return g;
    }
};

TEST(PingPacketSizes, SmallestSizeAndCountByModeAndTags)
{
    // Mode 0 needs 64 whatever the tags; mode 1 needs 66 plus 4 for each tag, so two tags give 66
    // + 8 = 74. The count is the number of sizes from the smallest up to the largest, both
    // included: 32700 - 74 + 1 = 32627. A stack of 3 is outside the range and yields 0.
    struct Case {
        std::int64_t mode, stack, smallest, count;
    } const cases[] = {
        {0, 0, 64, 32637}, {0, 2, 64, 32637}, {1, 0, 66, 32635},
        {1, 1, 70, 32631}, {1, 2, 74, 32627}, {1, 3, 0, 32701},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ethernet::MinPingPacketSize(c.mode, c.stack), c.smallest) << c.mode << "/" << c.stack;
        EXPECT_EQ(ethernet::PingPacketSizeCount(32700, c.smallest), c.count) << c.mode << "/" << c.stack;
    }
}

TEST_F(RemoteProtocol, SettingHeadersTheirFormsBoundsAndArguments)
{
    // Refused rows are placed between a setting and its query on purpose: the query then shows
    // that the earlier value survived, as with 100 after the refused 101 and 0. Numbers may be
    // given in hex, #H64 being 6 * 16 + 4 = 100. A bad argument answers -220, a form the header
    // does not have -113.
    RunTable({
        // Resolve parameters, long and short forms.
        {":SOURce:STReam:RESolve:TYPE PING", 0, ""},
        {":SOUR:STR:RES:TYPE?", 0, "PING"},
        {":SOUR:STR:RES:TYPE BOTH", -220, ""},
        {":SOURce:STReam:RESolve:MAC:RETRy 100", 0, ""},
        {":SOUR:STR:RES:MAC:RETR 101", -220, ""},
        {":SOUR:STR:RES:MAC:RETR 0", -220, ""},
        {":SOUR:STR:RES:MAC:RETR?", 0, "100"},
        {":SOUR:STR:RES:MAC:RETR 5,6", -220, ""},
        {":SOUR:STR:RES:MAC:TIM 3", 0, ""},
        {":SOUR:STR:RES:MAC:TIM 2", -220, ""},
        {":SOUR:STR:RES:PING:TRY #H64", 0, ""},
        {":SOUR:STR:RES:PING:TRY?", 0, "100"},
        {":SOUR:STR:RES:IP:TARG GATEWAY", 0, ""},
        {":SOUR:STR:RES:IP:TARG?", 0, "GATEWAY"},
        // Addresses: "#H" and exactly 8 or 32 hex digits.
        {":SOURce:STReam:RESolve:IPV4:ROUTer #hc0a80001", 0, ""},
        {":SOUR:STR:RES:IPV4:ROUT?", 0, "#HC0A80001"},
        {":SOUR:STR:RES:IPV4:ROUT C0A80001", -220, ""},
        {":SOUR:STR:RES:IPV4:ROUT #HC0A800", -220, ""},
        {":SOUR:STR:RES:IPV4:ROUT #HC0A8000102", -220, ""},
        {":SOUR:STR:RES:IPV4:ROUT #HC0A8000G", -220, ""},
        {":SOUR:STR:RES:IPV4:ROUT #H", -220, ""},
        {":SOUR:STR:RES:IPV4:ROUT", -220, ""},
        {":SOUR:STR:RES:IPV4:ROUT? 1", -220, ""},
        {":SOUR:STR:RES:IPV4:ROUT?", 0, "#HC0A80001"},
        {":SOUR:STR:RES:IPV6:ROUT #H20010DB8000000000000000000000001", 0, ""},
        {":SOUR:STR:RES:IPV6:ROUT?", 0, "#H20010DB8000000000000000000000001"},
        {":SOUR:STR:RES:IPV6:ROUT #HC0A80001", -220, ""},
        {":PROT:PING:SRC:IPV4 #H0A000001", 0, ""},
        {":PROTocol:PING:DST:IPV6 #HFE800000000000000000000000000002", 0, ""},
        {":PROT:PING:DST:IPV6?", 0, "#HFE800000000000000000000000000002"},
        // Sixteen Booleans, stream 1 first.
        {":PROTocol:ARPNa:REPLy:ENABle ON,0,1,OFF,0,0,0,0,0,0,0,0,0,0,0,1", 0, ""},
        {":PROT:ARPN:REPL:ENAB?", 0, "1,0,1,0,0,0,0,0,0,0,0,0,0,0,0,1"},
        {":PROT:ARPN:REPL:ENAB 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1", -220, ""},
        {":PROT:ARPN:REPL:ENAB 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1", -220, ""},
        {":PROT:ARPN:REPL:ENAB 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,2", -220, ""},
        {":PROT:ARPN:REPL:ENAB?", 0, "1,0,1,0,0,0,0,0,0,0,0,0,0,0,0,1"},
        {":PROT:PING:REPL:ENAB 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1", 0, ""},
        {":PROT:PING:REPL:ENAB?", 0, "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1"},
        {":PROT:GARP:ENAB?", 0, "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
        // GARP and ping parameters.
        {":PROTocol:GARPns:INTerval 1000", 0, ""},
        {":PROT:GARP:INT 1001", -220, ""},
        {":PROT:GARP:INT?", 0, "1000"},
        {":PROT:GARP:TYPE REPLY", 0, ""},
        {":PROT:GARP:DUR:TYPE?", 0, "SINGLE"},
        {":PROT:PING:TIM 10", 0, ""},
        {":PROT:PING:TIM 11", -220, ""},
        {":PROT:PING:MACR OFF", 0, ""},
        {":PROT:PING:MACR?", 0, "0"},
        // Use not registered.
        {":SOUR:STR:RES:RES RESOLVE", -113, ""},
        {":PROT:PING:STAR?", -113, ""},
    });
}

TEST_F(RemoteProtocol, PingVlanTagsAndABadTagKeepsTheCount)
{
    // The count is followed by three values per tag, with upper limits of #HFFFF, 7 and 4095. The
    // refused rows follow a valid two-tag setting, and the query after them must still give both
    // tags, so a count may not be stored before its tags have been checked.
    RunTable({
        {":PROT:PING:VLAN?", 0, "0"},
        {":PROTocol:PING:VLAN 2,#H8100,3,100,#H88A8,7,4095", 0, ""},
        {":PROT:PING:VLAN?", 0, "2,#H8100,3,100,#H88A8,7,4095"},
        // Too few values, a value out of range, a count not in the list.
        {":PROT:PING:VLAN 2,#H8100,3,100", -220, ""},
        {":PROT:PING:VLAN 1,#H10000,0,0", -220, ""},
        {":PROT:PING:VLAN 1,#H8100,8,0", -220, ""},
        {":PROT:PING:VLAN 1,#H8100,0,4096", -220, ""},
        {":PROT:PING:VLAN 1,#H8100,-1,0", -220, ""},
        {":PROT:PING:VLAN 1,#H8100,x,0", -220, ""},
        {":PROT:PING:VLAN 3", -220, ""},
        {":PROT:PING:VLAN", -220, ""},
        {":PROT:PING:VLAN?", 0, "2,#H8100,3,100,#H88A8,7,4095"},
        // Surplus values are ignored; the low TPID has no leading zeros.
        {":PROT:PING:VLAN 1,#H81,0,0,9,9,9", 0, ""},
        {":PROT:PING:VLAN?", 0, "1,#H81,0,0"},
        {":PROT:PING:VLAN 0", 0, ""},
        {":PROT:PING:VLAN?", 0, "0"},
    });
    // Checks the stored count itself, since the reply "0" is only the text made from it.
    EXPECT_EQ(Params().GetIntValue(ethernet::ID_PING_VLAN_LENGTH, -1), 0);
}

TEST_F(RemoteProtocol, SendCountAndPacketSizeFollowTheSmallestPacket)
{
    // The bounds move with the IP mode and tags set by earlier rows. Two tags under IPv6 raise the
    // smallest size to 74, which cuts the count to 32627. In INCREMENT the value needs two
    // numbers, and the step may reach 32700 - size: 32600 for size 100. At size 32700 that
    // difference is 0, yet a step of 1 is still accepted.
    RunTable({
        // IPv4: 64 .. 32700, so up to 32637 requests.
        {":PROT:PING:COUN 32637", 0, ""},
        {":PROT:PING:COUN 32638", -220, ""},
        {":PROT:PING:COUN 0", -220, ""},
        {":PROT:PING:COUN?", 0, "32637"},
        {":PROT:PING:PSIZ:VAL 64", 0, ""},
        {":PROT:PING:PSIZ:VAL 63", -220, ""},
        {":PROT:PING:PSIZ:VAL 32700", 0, ""},
        {":PROT:PING:PSIZ:VAL 32701", -220, ""},
        {":PROT:PING:PSIZ:VAL 100,1", -220, ""},
        {":PROT:PING:PSIZ:VAL?", 0, "32700"},
        // IPv6 without tags: 66 .. 32700.
        {":PROT:PING:IPM IPV6", 0, ""},
        {":PROT:PING:COUN 32635", 0, ""},
        {":PROT:PING:COUN 32636", -220, ""},
        {":PROT:PING:PSIZ:VAL 65", -220, ""},
        {":PROT:PING:PSIZ:VAL 66", 0, ""},
        // IPv6 with two tags: 74.
        {":PROT:PING:VLAN 2,#H8100,0,1,#H8100,0,2", 0, ""},
        {":PROT:PING:PSIZ:VAL 72", -220, ""},
        {":PROT:PING:PSIZ:VAL 74", 0, ""},
        {":PROT:PING:COUN 32627", 0, ""},
        {":PROT:PING:COUN 32628", -220, ""},
        // Increment: size and step, the step at most 32700 - size (1 at 32700).
        {":PROT:PING:PSIZ:TYPE INCREMENT", 0, ""},
        {":PROT:PING:PSIZ:VAL 100", -220, ""},
        {":PROT:PING:PSIZ:VAL 100,32600", 0, ""},
        {":PROT:PING:PSIZ:VAL?", 0, "100,32600"},
        {":PROT:PING:PSIZ:VAL 100,32601", -220, ""},
        {":PROT:PING:PSIZ:VAL 100,0", -220, ""},
        {":PROT:PING:PSIZ:VAL 32700,2", -220, ""},
        {":PROT:PING:PSIZ:VAL 32700,1", 0, ""},
        {":PROT:PING:PSIZ:VAL?", 0, "32700,1"},
    });
    // In INCREMENT, parameter 1768 holds the step just set. After the change to FIX and a new size
    // it must be 0, while 3942 still has the 1.
    EXPECT_EQ(Params().GetIntValue(1768, -1), 1);
    std::string reply;
    ASSERT_EQ(Run(":PROT:PING:PSIZ:TYPE FIX", reply), 0);
    ASSERT_EQ(Run(":PROT:PING:PSIZ:VAL 200", reply), 0);
    EXPECT_EQ(Query(":PROT:PING:PSIZ:VAL"), "200");
    EXPECT_EQ(Params().GetIntValue(1768, -1), 0);
    EXPECT_EQ(Params().GetIntValue(3942, -1), 1); // the increment step is kept for later
}

TEST_F(RemoteProtocol, DecodersWriteTheSettingAsCommandText)
{
    std::string reply;
    ASSERT_EQ(Run(":PROT:PING:VLAN 2,#H8100,3,100,#H88A8,7,4095", reply), 0);
    ASSERT_EQ(Run(":PROT:PING:PSIZ:TYPE INCREMENT", reply), 0);
    ASSERT_EQ(Run(":PROT:PING:PSIZ:VAL 128,4", reply), 0);
    ASSERT_EQ(Run(":PROT:ARPN:REPL:ENAB 1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1", reply), 0);
    ASSERT_EQ(Run(":SOUR:STR:RES:IPV4:ROUT #H0A000002", reply), 0);
    framework::TAppRemote &remote = Channel().RemoteTable();
    // Decoding takes a parameter ID, not a header, and gives the long form of the command. ID 1767
    // covers two commands, with the type written before the value: replayed in that order, the
    // value meets the type that decides whether it takes one number or two.
    EXPECT_EQ(remote.Decode(framework::rtSetting, 3940, Params()),
              ":PROTocol:PING:VLAN 2,#H8100,3,100,#H88A8,7,4095");
    EXPECT_EQ(remote.Decode(framework::rtSetting, 1767, Params()),
              ":PROTocol:PING:PSIZe:TYPE INCREMENT\r\n:PROTocol:PING:PSIZe:VALue 128,4");
    EXPECT_EQ(remote.Decode(framework::rtSetting, 1728, Params()),
              ":PROTocol:ARPNa:REPLy:ENABle 1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1");
    EXPECT_EQ(remote.Decode(framework::rtSetting, 1745, Params()),
              ":SOURce:STReam:RESolve:IPV4:ROUTer #H0A000002");
    // The same ID now has to leave out the step, because in FIX a second number would be refused.
    ASSERT_EQ(Run(":PROT:PING:PSIZ:TYPE FIX", reply), 0);
    EXPECT_EQ(remote.Decode(framework::rtSetting, 1767, Params()),
              ":PROTocol:PING:PSIZe:TYPE FIX\r\n:PROTocol:PING:PSIZe:VALue 128");
}

// Each refused command below asks for a value different from the one set here, such as 8 against 7
// for the count. With equal values the comparison at the end would pass even if nothing had been
// put back.
TEST_F(RemoteProtocol, ARefusedPacketAnswers310AndKeepsTheEarlierValues)
{
    std::string reply;
    ASSERT_EQ(Run(":PROT:PING:VLAN 1,#H8100,1,10", reply), 0);
    ASSERT_EQ(Run(":PROT:PING:COUN 7", reply), 0);
    ASSERT_EQ(Run(":PROT:PING:PSIZ:VAL 128", reply), 0);
    ASSERT_EQ(Run(":PROT:PING:DST:IPV4 #H0A000001", reply), 0);
    ASSERT_EQ(Run(":PROT:PING:TIM 5", reply), 0);
    ASSERT_EQ(Run(":SOUR:STR:RES:MAC:RETR 9", reply), 0);
    ASSERT_EQ(Run(":SOUR:STR:RES:IPV6:ROUT #H20010DB8000000000000000000000001", reply), 0);
    ASSERT_EQ(Run(":PROT:GARP:ENAB 1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0", reply), 0);
    ASSERT_EQ(Run(":PROT:GARP:INT 20", reply), 0);
    const Lines before = {
        Query(":PROT:PING:VLAN"),         Query(":PROT:PING:COUN"), Query(":PROT:PING:PSIZ:VAL"),
        Query(":PROT:PING:DST:IPV4"),     Query(":PROT:PING:TIM"),  Query(":SOUR:STR:RES:MAC:RETR"),
        Query(":SOUR:STR:RES:IPV6:ROUT"), Query(":PROT:GARP:ENAB"), Query(":PROT:GARP:INT")};
    // The query writes only as many tags as the count says, which is one here, while the refused
    // command brings two. Comparing the packed data as well shows a second tag left behind that
    // the reply would hide.
    const std::uint64_t vlanData =
        static_cast<std::uint64_t>(Params().GetIntValue(ethernet::ID_PING_VLAN_DATA, 0));

    // Set only now, after the starting values have been sent. The commands below fall into these
    // three groups, so each of them must fail at the module with -310 and not at its argument
    // check.
    Refused = {48, 49, 53};
    RunTable({
        {":PROT:PING:VLAN 2,#H88A8,7,4095,#H8100,0,1", -310, ""},
        {":PROT:PING:COUN 8", -310, ""},
        {":PROT:PING:PSIZ:VAL 256", -310, ""},
        {":PROT:PING:DST:IPV4 #H0A0000FF", -310, ""},
        {":PROT:PING:TIM 6", -310, ""},
        {":SOUR:STR:RES:MAC:RETR 10", -310, ""},
        {":SOUR:STR:RES:IPV6:ROUT #HFE800000000000000000000000000009", -310, ""},
    });
    // The window hears of the GARP changes even when refused (its ARP page
    // then writes the stream digest anew: the window's own tests).
    struct GarpNotices : ethernet::IEthernetView {
        void CounterSettingChanged() override {}
        void ClearChart() override {}
        void ProtocolSheetShown(bool) override {}
        // Counts the GARP notice alone, so that other kinds of notice do not disturb the single
        // one expected per command.
        void ProtocolResults(TProtocolNotice notice) override { garp += notice == pnGarpUpdated ? 1 : 0; }
        void CaptureChanged(bool) override {}
        int garp = 0;
    } view;
    // The window keeps a pointer to this local object, so it has to be taken back before the test
    // ends; otherwise the window would still point at it while TearDown destroys the channels.
    Channel().SetEthernetView(&view);
    for (const char *line : {":PROT:GARP:ENAB 0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,1", ":PROT:GARP:INT 30"}) {
        view.garp = 0;
        std::string reply;
        EXPECT_EQ(Run(line, reply), -310) << line;
        EXPECT_EQ(view.garp, 1) << line;
    }
    Channel().SetEthernetView(nullptr);
    Refused.clear();
    const Lines after = {
        Query(":PROT:PING:VLAN"),         Query(":PROT:PING:COUN"), Query(":PROT:PING:PSIZ:VAL"),
        Query(":PROT:PING:DST:IPV4"),     Query(":PROT:PING:TIM"),  Query(":SOUR:STR:RES:MAC:RETR"),
        Query(":SOUR:STR:RES:IPV6:ROUT"), Query(":PROT:GARP:ENAB"), Query(":PROT:GARP:INT")};
    EXPECT_EQ(after, before);
    EXPECT_EQ(static_cast<std::uint64_t>(Params().GetIntValue(ethernet::ID_PING_VLAN_DATA, 0)), vlanData);
}

TEST_F(RemoteProtocol, ResolveAndPingExcludeEachOther)
{
    // A stream that can take part is needed so that the refused resolve start at the end is due to
    // the running ping. Without such a stream the start would answer -221 as well, and the test
    // would prove nothing.
    SetStream(0, true, "NONE,IPV4");
    // The module's status shows the resolve running.
    Channel().MeasControl().ModifyState(mfResolve, true);
    RunTable({
        {":SOUR:STR:RES:TYPE RES", -221, ""},
        {":SOUR:STR:RES:MAC:TIM 4", -221, ""},
        {":SOUR:STR:RES:IPV4:ROUT #H0A000001", -221, ""},
        {":SOUR:STR:RES:IPV6:ROUT #H20010DB8000000000000000000000001", -221, ""},
        {":SOUR:STR:RES:TYPE?", 0, "RES_PING"}, // queries are answered
        {":SOUR:STR:RES:STAT?", 0, "1"},
        {":PROT:PING:STAR", -221, ""},
        {":PROT:PING:DST:IPV4 #H0A000001", 0, ""}, // the ping's own addresses are not the resolve's
    });
    Channel().MeasControl().ModifyState(mfResolve, false);
    Journal.clear();
    // Unlike the resolve above, the ping's state is not set by hand: the start command itself must
    // leave it running for the query to answer 1.
    RunTable({{":PROT:PING:STAR", 0, ""}, {":PROT:PING:STAT?", 0, "1"}});
    EXPECT_EQ(Journal.back(), "op 33");
    Journal.clear();
    RunTable({{":SOUR:STR:RES:STAR ALL", -221, ""}});
    // The conflict is found before anything is sent, so neither a stream or condition group nor
    // the start operation appears.
    EXPECT_EQ(Journal, Lines{});
}

TEST_F(RemoteProtocol, ResolveStartSetsTheStreamsTakingPartByTypeAndTarget)
{
    SetStream(0, true, "NONE,IPV4");
    SetStream(1, true, "NONE,IPV6");
    SetStream(2, true, "NONE");       // no IP header
    SetStream(3, false, "NONE,IPV4"); // off
    // Stream n is bit n - 1: S4 gives 0x8 and S16 gives 0x8000. The ALL targets pick only enabled
    // streams with a matching IP header, so ALL gives 0x1 | 0x2 = 0x3, whereas a stream named
    // alone is taken even when off. The type decides whether the bits go to parameter 1740, to
    // 1741 or to both.
    struct Case {
        const char *type;
        const char *target;
        int result;
        std::int64_t resolveBits, pingBits;
    } const cases[] = {
        {"RES", "ALL", 0, 0x3, 0},      {"RES", "IPV4ALL", 0, 0x1, 0},
        {"RES", "IPV6ALL", 0, 0x2, 0},  {"RES_PING", "ALL", 0, 0x3, 0x3},
        {"PING", "ipv6all", 0, 0, 0x2}, {"RES", "S4", 0, 0x8, 0}, // an off stream alone
        {"RES", "S16", 0, 0x8000, 0},   {"RES", "S17", -220, 0, 0},
        {"RES", "", -220, 0, 0},        {"RES", "ALL,S1", -220, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.target);
        std::string reply;
        ASSERT_EQ(Run(std::string(":SOUR:STR:RES:TYPE ") + c.type, reply), 0);
        // Cleared so that bits from the case before cannot pass for this one's; for the refused
        // targets, the zeros must then still be there.
        Params().SetIntValue(1740, 0);
        Params().SetIntValue(1741, 0);
        Journal.clear();
        EXPECT_EQ(Run(std::string(":SOURce:STReam:RESolve:STARt ") + c.target, reply), c.result);
        EXPECT_EQ(Params().GetIntValue(1740, -1), c.resolveBits);
        EXPECT_EQ(Params().GetIntValue(1741, -1), c.pingBits);
        if (c.result != 0) {
            EXPECT_EQ(Journal, Lines{});
            continue;
        }
        // The streams (gap unit in bytes), the condition, then the start.
        EXPECT_EQ(Groups(), (Lines{"group 52", "group 49"}));
        EXPECT_EQ(Journal.back(), "op 31");
        EXPECT_TRUE(Channel().ArpResovleMng().Remote);
        Channel().MeasControl().ModifyState(mfResolve, true);
        EXPECT_EQ(Query(":SOUR:STR:RES:STAT"), "1");
        // A reference, so the Abort flag raised by the stop command further down is seen without
        // fetching the data again. Stream[3] stays disabled even in the S4 case: Enabled tells the
        // stream's own setting, not whether it takes part.
        const ethernet::TArpData &arp = Channel().ArpResovleMng().Data();
        EXPECT_TRUE(arp.Stream[0].Enabled && arp.Stream[1].Enabled);
        EXPECT_FALSE(arp.Stream[2].Enabled || arp.Stream[3].Enabled);
        ASSERT_EQ(Run(":SOUR:STR:RES:STOP", reply), 0);
        EXPECT_TRUE(arp.Abort);
        // Both are reset for the next case. A resolve still shown as running would refuse the next
        // type command with -221, and a Remote flag left set would make the next check of it pass
        // without the start having set it.
        Channel().MeasControl().ModifyState(mfResolve, false);
        Channel().ArpResovleMng().Remote = false;
    }
}

TEST_F(RemoteProtocol, ResolveStartRefusals)
{
    std::string reply;
    // No stream can take part.
    SetStream(0, true, "NONE");
    EXPECT_EQ(Run(":SOUR:STR:RES:STAR ALL", reply), -221);
    EXPECT_FALSE(Channel().ArpResovleMng().Remote);
    // The condition refused: the bits as before, not marked remote, not started.
    SetStream(0, true, "NONE,IPV4");
    // A marker the start would not choose: with stream 1 alone, ALL gives 0x1. Finding 0x10
    // afterwards shows that the old bits were put back after the refusal.
    Params().SetIntValue(1740, 0x10);
    Refused = {49};
    Journal.clear();
    EXPECT_EQ(Run(":SOUR:STR:RES:STAR ALL", reply), -310);
    EXPECT_EQ(Params().GetIntValue(1740, -1), 0x10);
    EXPECT_EQ(Query(":SOUR:STR:RES:STAT"), "0");
    EXPECT_FALSE(Channel().ArpResovleMng().Remote);
    // The streams go out before the condition, so group 52 has already been taken when 49 is
    // refused.
    EXPECT_EQ(Groups(), (Lines{"group 52"}));
    // The streams refused.
    Refused = {52};
    Journal.clear();
    EXPECT_EQ(Run(":SOUR:STR:RES:STAR ALL", reply), -310);
    EXPECT_EQ(Journal, Lines{});
    // Frame BERT: the function is disabled.
    Refused.clear();
    // Disables the functions directly instead of going through the Frame BERT command. Refused has
    // been emptied first, so that the -221 can only come from the disabled functions.
    Channel().MeasControl().Enable(framework::TMeasFunctions{mfResolve, mfPing, mfGARP}, false);
    EXPECT_EQ(Run(":SOUR:STR:RES:STAR ALL", reply), -221);
    EXPECT_EQ(Run(":PROT:PING:STAR", reply), -221);
    EXPECT_FALSE(Channel().ArpResovleMng().Remote);
}

TEST_F(RemoteProtocol, ResolveStatusAndResultCodes)
{
    // Sets up one entry for each outcome: both steps done, address timeout, ping error, still
    // executing. The replies code them as 0 for done, 2 for failed and 1 for no result, the last
    // also covering the twelve entries not enabled and the ping that never ran after the timeout.
    ethernet::TArpData &arp = Channel().ArpResovleMng().Data();
    auto &r = arp.Result;
    r[0].Enabled = true;
    r[0].ArpStatus = ethernet::asDone;
    r[0].PingStatus = ethernet::isDone;
    r[1].Enabled = true;
    r[1].ArpStatus = ethernet::asTimeout;
    r[1].StatusError = true;
    r[2].Enabled = true;
    r[2].ArpStatus = ethernet::asDone;
    r[2].PingStatus = ethernet::isDone;
    r[2].PingError = true;
    r[3].Enabled = true;
    r[3].ArpStatus = ethernet::asExecuting;
    RunTable({
        {":SOUR:STR:RES:STAT?", 0, "2"},
        {":SOUR:STR:RES:RES? RESOLVE", 0, "0,2,0,1,1,1,1,1,1,1,1,1,1,1,1,1"},
        {":SOUR:STR:RES:RES? ping", 0, "0,1,2,1,1,1,1,1,1,1,1,1,1,1,1,1"},
        {":SOUR:STR:RES:RES? ARP", -220, ""},
        {":SOUR:STR:RES:RES?", -220, ""},
        {":SOUR:STR:RES:STAT? 1", -220, ""},
    });
    // The status follows StatusError alone: the timeout in this entry and the PingError of the
    // next are still there, yet the answer falls back from 2 to 0.
    r[1].StatusError = false;
    EXPECT_EQ(Query(":SOUR:STR:RES:STAT"), "0");
}

TEST_F(RemoteProtocol, GarpStartNeedsAStreamAndGarpSendOn)
{
    std::string reply;
    SetStream(0, true, "NONE,IPV4");
    EXPECT_EQ(Run(":PROT:GARP:STAR", reply), -221); // GARP send off everywhere
    // GARP send is turned on for stream 2, while the enabled stream is stream 1, and the start
    // still succeeds. The two conditions are checked apart: some stream able to take part, and
    // some stream with GARP send on.
    ASSERT_EQ(Run(":PROT:GARP:ENAB 0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0", reply), 0);
    Journal.clear();
    EXPECT_EQ(Run(":PROT:GARP:STAR", reply), 0);
    EXPECT_EQ(Journal.back(), "op 27");
    EXPECT_TRUE(Channel().MeasControl().IsStarted(mfGARP));
    EXPECT_EQ(Run(":PROT:GARP:STAR 1", reply), -220);
    SetStream(0, false, "NONE,IPV4");
    EXPECT_EQ(Run(":PROT:GARP:STAR", reply), -221); // no stream can take part
}

TEST_F(RemoteProtocol, PingStatusAndResults)
{
    ethernet::TPingData &ping = Channel().EthernetData().PingData;
    RunTable({
        // Not valid yet: every total 0, the times too (no ping ran).
        {":PROT:PING:STAT?", 0, "0"},
        {":PROT:PING:RES? TOTAL", 0, "0,0,0,0,0,0,0,0"},
    });
    // Values the module left behind count only once the totals are valid.
    ping.Total.Value = {4, 4, 4, 3, 7, 11, 10, 1};
    RunTable({{":PROT:PING:RES? TOTAL", 0, "0,0,0,0,0,0,0,0"}});
    // With the totals valid, times below 10 are reported as 10: the 7 in the fifth place of the
    // totals and the 3 of history entry 1. A timed-out entry keeps its address but gives -1 for
    // the other three values. The second flag of an entry selects a 4-byte or a 16-byte address,
    // and 4294967294 must be printed unsigned.
    ping.Total.Valid = true;
    ping.Total.Status = ethernet::spsARpTimeout;
    ping.Total.Value = {4, 4, 4, 3, 7, 11, 10, 1};
    ping.Hist[0] = {true, true, {10, 0, 0, 1}, 64, 128, 11};
    ping.Hist[1] = {true, true, {10, 0, 0, 1}, 64, 128, 3};
    ping.Hist[5] = {true, true, {10, 0, 0, 2}, 64, 128, ethernet::kPingTimeout};
    ping.Hist[31] = {true, false, {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9},
                     1500, 64,    4294967294};
    // The history index runs from 0 to 31 and must be plain digits without a sign or leading
    // zeros. HISTORY2 is in range but refused because its entry was never made valid.
    RunTable({
        {":PROT:PING:STAT?", 0, "2"},
        {":PROT:PING:RES? total", 0, "4,4,4,3,10,11,10,1"},
        {":PROT:PING:RES? HISTORY0", 0, "#H0A000001,64,128,11"},
        {":PROT:PING:RES? HISTORY1", 0, "#H0A000001,64,128,10"},
        {":PROT:PING:RES? history5", 0, "#H0A000002,-1,-1,-1"},
        {":PROT:PING:RES? HISTORY31", 0, "#HFE800000000000000000000000000009,1500,64,4294967294"},
        {":PROT:PING:RES? HISTORY2", -220, ""}, // not valid
        {":PROT:PING:RES? HISTORY32", -220, ""},
        {":PROT:PING:RES? HISTORY", -220, ""},
        {":PROT:PING:RES? HISTORY+1", -220, ""},
        {":PROT:PING:RES? HISTORY001", -220, ""},
        {":PROT:PING:RES? ALL", -220, ""},
        {":PROT:PING:RES? TOTAL,1", -220, ""},
    });
    // No ping is running here, so the status comes from the totals: 0 for stopped or done, 2 for
    // the rest.
    for (auto status : {ethernet::spsArpExec, ethernet::spsPingExec, ethernet::spsStop, ethernet::spsDone}) {
        ping.Total.Status = status;
        EXPECT_EQ(Query(":PROT:PING:STAT"),
                  status == ethernet::spsStop || status == ethernet::spsDone ? "0" : "2");
    }
}

TEST_F(RemoteProtocol, ResolvedAddressesGoIntoTheStreams)
{
    SetStream(0, true, "NONE,IPV4");
    SetStream(1, true, "NONE,IPV4");
    ethernet::TArpData &arp = Channel().ArpResovleMng().Data();
    const framework::TMacAddress mac{0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    // Read before the update so that stream 2 can be compared with its own old address. Both
    // results carry the same new address, and only IsMacUpdate tells them apart.
    const framework::TMacAddress before = StreamDA(1);
    arp.Result[0].Enabled = true;
    arp.Result[0].IsMacUpdate = true;
    arp.Result[0].mac_address = mac;
    arp.Result[1].Enabled = true; // resolved earlier: its address was taken
    arp.Result[1].mac_address = mac;
    Channel().ArpResovleMng().Remote = true;
    Journal.clear();
    ethernet::ApplyResolvedAddresses(Channel());
    // Groups 44 and 1 (44 travels in packets of group 1), neither 52 nor 50.
    EXPECT_EQ(Groups(), (Lines{"group 1"}));
    EXPECT_EQ(StreamDA(0), mac);
    EXPECT_EQ(StreamDA(1), before);
    // The flag is lowered once the address has been taken, which puts this result in the same
    // state as the second one, whose address is no longer applied.
    EXPECT_FALSE(arp.Result[0].IsMacUpdate);
}

} // namespace
