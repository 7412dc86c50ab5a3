// The stream remote commands of the Ethernet channel window (100GbE build),
// run through the window's command tree over stand-ins of the manager's
// exports that journal the setting groups reaching the module and can
// refuse one group.
#include "AmIf.h"
#include "FakeFileChannel.h"
#include "RemoteChannelFixture.h"
#include "RemoteGroupJournal.h"
#include "app/EthernetChannel.h"
#include "app/EthernetParams.h"
#include "app/MorveltMain.h"
#include "app/RemoteCommands.h"
#include "engine/FrameDef100G.h"
#include "engine/StreamData.h"
#include "engine/StreamFiles.h"
#include "framework/AppBase.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

using remotetest::Groups;
using remotetest::RefusedGroup;
// The settings files a test offers to the code under test, keyed by full path. An open hands out a
// pointer into this map, which stays valid while other files are added, because std::map does not
// move its nodes.
std::map<std::string, fakes::FakeFile> Files;
// Paths in the order they were asked for, failed opens included. The recall tests use it to show
// which names got as far as an open.
std::vector<std::string> OpenedPaths;

} // namespace

extern "C" {

// Stands in for the manager's file open. The handle it gives out is the map entry itself, so Files
// keeps ownership and the caller has nothing to free.
int32_t AmIfBeginOpenFile(const char *path, void **file)
{
    // Recorded before the lookup, so that a path with no file behind it is journalled too;
    // RecallReadsTheNamedFileFromTheSettingFolder expects missing.E10 here.
    OpenedPaths.push_back(path);
    const auto it = Files.find(path);
    if (it == Files.end())
        return 404;
    // Rewinds the file, because an entry can be opened more than once: the recall test reads a.E10
    // twice, and a second read would otherwise go on from where the first one stopped.
    it->second.readPos = 0;
    *file = &it->second;
    return 0;
}

// Nothing to release: the entry belongs to Files and stays there for the next open.
int32_t AmIfEndFile(void *)
{
    return 0;
}

} // extern "C"

namespace
{

using Groups_t = std::vector<std::uint32_t>;

class RemoteStream : public remotetest::TRemoteChannel
{
  protected:
    // The journal, Files and OpenedPaths are globals that outlive a single test. They are reset
    // after the base set-up, so a test starts without whatever that set-up may have journalled.
    void SetUp() override
    {
        TRemoteChannel::SetUp();
        remotetest::ResetGroups();
        Files.clear();
        OpenedPaths.clear();
    }

    // Runs a query that has to succeed and returns its answer. A failure is reported with EXPECT,
    // since gtest's ASSERT macros cannot be used in a function that returns a value; the test then
    // goes on with whatever text came back.
    std::string Query(const std::string &line)
    {
        std::string r;
        EXPECT_EQ(Run(line, &r), 0) << line;
        return r;
    }
};

// Builds a hexadecimal block of count bytes that rise by one from first. Hex(3, 1) gives #H010203.
// Because neighbouring bytes differ, a shifted or overwritten byte shows up in a comparison.
std::string Hex(int count, int first = 0)
{
    std::string text = "#H";
    // The mask keeps a byte at two digits once the run passes 255. In Hex(267) byte 256 is written
    // as 00 again, so the text still stands for exactly 267 bytes.
    for (int i = 0; i < count; ++i)
        text += framework::IntToHex((first + i) & 0xFF, 2);
    return text;
}

// Compares the window's live table with the rows of StreamCommandTable. Rows without a handler are
// skipped, so a header that has no handler yet does not fail the test.
TEST_F(RemoteStream, EveryHeaderIsRegisteredWithItsUsesAfterTheCommonOnes)
{
    const framework::TAppRemote &remote = Channel().RemoteTable();
    for (const ethernet::TRemoteCommandRow &row : ethernet::StreamCommandTable()) {
        if (row.Handler == nullptr)
            continue;
        framework::TRemoteTableEntry entry;
        ASSERT_TRUE(remote.Find(row.Header, entry)) << row.Header;
        EXPECT_EQ(entry.Types, row.Types) << row.Header;
        EXPECT_EQ(entry.Tag, row.Tag) << row.Header;
    }
    framework::TRemoteTableEntry entry;
    EXPECT_TRUE(remote.Find(":SOURce:STReam:STARt", entry));
    EXPECT_TRUE(remote.Find(":SOURce:STReam:STATus", entry));
    // The whole stream setting is logged when stream 1's enable is sent.
    int decoders = 0;
    // Tag and header must both match. A count of 1 rules out a missing decoder as well as a double
    // registration, which would log the whole setting twice.
    for (const framework::TDecoderEntry &d : remote.Decoders())
        if (d.Tag == 448 && d.Header == ":SOURce:STReam:ENABle")
            ++decoders;
    EXPECT_EQ(decoders, 1);
}

TEST_F(RemoteStream, WithoutTheWindowOrItsParametersTheUseIsWrong)
{
    // A decoder may run a handler over a parameter set alone: queries answer
    // from it, commands need the window; a set without the stream
    // parameters has nothing to answer.
    framework::TParamMgr empty(true);
    // The first member is the window and the second the parameter set. With no window, the queries
    // below still answer from the set, while commands get -110.
    const framework::TRemoteSender setOnly{nullptr, &Params()};
    const framework::TRemoteSender nothing{nullptr, &empty};
    // A row holds the line, the sender, the expected code and the expected answer. The refused
    // commands carry valid values, so -110 comes from the missing window and not from a bad
    // argument.
    RunSenderTable({
        {":SOUR:STR:FSIZ:VAL?", &setOnly, 0, "64"},
        {":SOUR:STR:ENAB?", &setOnly, 0, "1"},
        {":SOUR:STR:FSIZ:VAL 100", &setOnly, -110, ""},
        {":SOUR:STR:ENAB 2", &setOnly, -110, ""},
        {":SOUR:STR:HEAD:PATT " + Hex(14), &setOnly, -110, ""},
        {":MMEM:STR:REC a", &setOnly, -110, ""},
        {":SOUR:STR:FSIZ:VAL?", &nothing, -110, ""},
        {":SOUR:STR:ID?", &nothing, -110, ""},
    });
    // The refused FSIZ:VAL 100 must not have reached the set. StreamParamID counts streams from 0,
    // so this is stream 1, and item 140 holds its fixed frame size.
    EXPECT_EQ(Remote(ethernet::StreamParamID(0, 140)), "64");
}

TEST_F(RemoteStream, SelectionAndEnableSets)
{
    // A row holds the line, the expected code and the expected answer, and rows build on one
    // another. An enable list is answered in rising order (3,1 comes back as 1,3), and a refused
    // list changes nothing. Stream numbers run from 1 to 16. The last two rows get -113 because
    // FSIZ by itself can only be queried and REC has no query.
    RunTable({
        {":SOURce:STReam:ENABle 3,1", 0, ""},
        {":SOUR:STR:ENAB?", 0, "1,3"},
        {":SOUR:STR:ENAB 17", -220, ""},
        {":SOUR:STR:ENAB 0", -220, ""},
        {":SOUR:STR:ENAB", -220, ""},
        {":SOUR:STR:ENAB 2,x", -220, ""},
        {":SOUR:STR:ENAB?", 0, "1,3"},
        {":SOUR:STR:ENAB? 1", -220, ""},
        {":SOUR:STR:ID 16", 0, ""},
        {":SOURce:STReam:ID?", 0, "16"},
        {":SOUR:STR:ID 17", -220, ""},
        {":SOUR:STR:ID 0", -220, ""},
        {":SOUR:STR:ID 1,2", -220, ""},
        {":SOUR:STR:ID", -220, ""},
        {":SOUR:STR:ID?", 0, "16"},
        {":SOUR:STR:FSIZ 64", -113, ""},
        {":MMEM:STR:REC?", -113, ""},
    });
}

TEST_F(RemoteStream, StreamItemsWorkOnTheSelectedStream)
{
    // FSIZ? follows the size type: it answers 1518 while the size is fixed and 64,1518 once the
    // type is RANDOM. The two settings are stored apart, and a range given high to low is put in
    // order. Values just outside the limits (59 and 32701) are refused with -220, and the query
    // after them shows the earlier value still in place.
    RunTable({
        {":SOUR:STR:ID 2", 0, ""},
        {":SOUR:STR:FSIZ:VAL 1518", 0, ""},
        {":SOUR:STR:FSIZ:VAL?", 0, "1518"},
        {":SOUR:STR:FSIZ?", 0, "1518"},
        {":SOUR:STR:FSIZ:VAL 32701", -220, ""},
        {":SOUR:STR:FSIZ:VAL 59", -220, ""},
        {":SOUR:STR:FSIZ:VAL", -220, ""},
        {":SOUR:STR:FSIZ:VAL 64,65", -220, ""},
        {":SOUR:STR:FSIZ:VAL?", 0, "1518"},
        {":SOUR:STR:FSIZ:RANG 1518,64", 0, ""},
        {":SOUR:STR:FSIZ:RANG?", 0, "64,1518"},
        {":SOUR:STR:FSIZ:RANG 59,100", -220, ""},
        {":SOUR:STR:FSIZ:RANG 64,32701", -220, ""},
        {":SOUR:STR:FSIZ:RANG 64", -220, ""},
        {":SOUR:STR:FSIZ:RANG 64,65,66", -220, ""},
        {":SOUR:STR:FSIZ:RANG?", 0, "64,1518"},
        {":SOUR:STR:FSIZ:TYPE RANDOM", 0, ""},
        {":SOUR:STR:FSIZ?", 0, "64,1518"},
        {":SOUR:STR:COUNt 1000", 0, ""},
        {":SOUR:STR:COUN?", 0, "1000"},
        {":SOUR:STR:BURS:ENAB ON", 0, ""},
        {":SOUR:STR:BURS:ENAB?", 0, "1"},
        {":SOUR:STR:BURS:CONT:VAL 100", 0, ""},
        {":SOUR:STR:BURS:CONT:VAL?", 0, "100"},
        {":SOUR:STR:BURS:SIZE 7", 0, ""},
        {":SOUR:STR:BURS:SIZE?", 0, "7"},
        {":SOUR:STR:HEAD:ETH:DA #H0A0B0C0D0E0F", 0, ""},
        {":SOUR:STR:HEAD:ETH:DA?", 0, "#H0A0B0C0D0E0F"},
        {":SOUR:STR:HEAD:ETH:SA #H001122334455", 0, ""},
        {":SOUR:STR:HEAD:ETH:SA?", 0, "#H001122334455"},
        {":SOUR:STR:HEAD:VAR1:TYPE RANDOM", 0, ""},
        {":SOUR:STR:HEAD:VAR1:TYPE?", 0, "RANDOM"},
        {":SOUR:STR:HEAD:VAR2:TYPE BOGUS", -220, ""},
        {":SOUR:STR:ERR:TYPE FCS", 0, ""},
        {":SOUR:STR:ERR:TYPE?", 0, "FCS"},
        {":SOUR:STR:TFR:ENAB OFF", 0, ""},
        {":SOUR:STR:TFR:ENAB?", 0, "0"},
        {":SOUR:STR:TFR:FID 65535", 0, ""},
        {":SOUR:STR:TFR:FID 65536", -220, ""},
        {":SOUR:STR:TFR:FID?", 0, "65535"},
    });
    // Stream 1 is untouched.
    EXPECT_EQ(Remote(ethernet::StreamParamID(0, 140)), "64");
    // Stream 2 of the remote commands is index 1 here, so the writes above landed on the selected
    // stream.
    EXPECT_EQ(Remote(ethernet::StreamParamID(1, 140)), "1518");
}

// The floor applies to the answer of FSIZ?, not to the stored setting: FSIZ:VAL 64 is accepted and
// then answered as 80. With a random size both ends are raised, so 64,70 becomes 80,80. The 58
// pattern bytes are the 12 address bytes plus the 46 of the stack.
TEST_F(RemoteStream, FrameSizeQueryIsNeverBelowTheHeaderStack)
{
    // VLAN and IPv6 after the addresses: 46 bytes, frames of at least 80.
    RunTable({
        {":SOUR:STR:HEAD \"vlan1,ipv6\"," + Hex(58), 0, ""},
        {":SOUR:STR:FSIZ:VAL 64", 0, ""},
        {":SOUR:STR:FSIZ?", 0, "80"},
        {":SOUR:STR:FSIZ:VAL 81", 0, ""},
        {":SOUR:STR:FSIZ?", 0, "81"},
        {":SOUR:STR:FSIZ:TYPE RANDOM", 0, ""},
        {":SOUR:STR:FSIZ:RANG 64,1518", 0, ""},
        {":SOUR:STR:FSIZ?", 0, "80,1518"},
        {":SOUR:STR:FSIZ:RANG 79,80", 0, ""},
        {":SOUR:STR:FSIZ?", 0, "80,80"},
        {":SOUR:STR:FSIZ:RANG 64,70", 0, ""},
        {":SOUR:STR:FSIZ?", 0, "80,80"},
        {":SOUR:STR:FSIZ:RANG 82,81", 0, ""},
        {":SOUR:STR:FSIZ?", 0, "81,82"},
        {":SOUR:STR:FSIZ:RANG?", 0, "81,82"},
    });
}

TEST_F(RemoteStream, GapsStayBetweenTheSmallestAndLargestGap)
{
    // The stream data below takes a plain pointer to this definition, so the definition is
    // declared first and thereby destroyed last.
    const std::unique_ptr<ethernet::TFrameFormatDef> def = ethernet::BuildFrameFormatDef();
    ethernet::TStreamData data(Channel().StartupMode(), def.get());
    // The upper limit is asked of stream data built for the channel's own startup mode instead of
    // being written as a number, so the rows hold whatever limit that mode gives.
    const std::int64_t max = data.Entry(0).MaxGapBytes();
    const std::string maxText = std::to_string(max);
    const std::string pastMax = std::to_string(max + 1);
    // The gap is answered with five decimals but the range and the burst gap as whole numbers.
    // Value and range are stored separately: after the range commands the value query still gives
    // the maximum set earlier. The lower limit depends on the frame size at the time of the
    // command, which is why the same gap of 9 is accepted at 16000 bytes and refused at 16001.
    RunTable({
        {":SOUR:STR:CONT:VAL 8", -220, ""},
        {":SOUR:STR:CONT:VAL 8.99", -220, ""},
        {":SOUR:STR:CONT:VAL 9", 0, ""},
        {":SOUR:STR:CONT:VAL?", 0, "9.00000"},
        {":SOUR:STR:CONT:VAL 12.5", 0, ""},
        {":SOUR:STR:CONT:VAL?", 0, "12.50000"},
        {":SOUR:STR:CONT:VAL " + maxText, 0, ""},
        {":SOUR:STR:CONT:VAL " + pastMax, -220, ""},
        {":SOUR:STR:CONT:VAL x", -220, ""},
        {":SOUR:STR:CONT:VAL", -220, ""},
        {":SOUR:STR:CONT:RANG 20,10", 0, ""},
        {":SOUR:STR:CONT:RANG?", 0, "10,20"},
        {":SOUR:STR:CONT:RANG 8,20", -220, ""},
        {":SOUR:STR:CONT:RANG 9," + pastMax, -220, ""},
        {":SOUR:STR:CONT:RANG 10", -220, ""},
        {":SOUR:STR:CONT:RANG?", 0, "10,20"},
        // Neither gap command changes the gap type.
        {":SOUR:STR:CONT:TYPE?", 0, "FIXED"},
        {":SOUR:STR:CONT:VAL?", 0, maxText + ".00000"},
        // The burst gap has the same limits; a value outside them is
        // refused, not raised to them.
        {":SOUR:STR:BURS:CONT:VAL 9", 0, ""},
        {":SOUR:STR:BURS:CONT:VAL 8", -220, ""},
        {":SOUR:STR:BURS:CONT:VAL " + pastMax, -220, ""},
        {":SOUR:STR:BURS:CONT:VAL?", 0, "9"},
        // 16000-byte frames still take 9 bytes of gap ...
        {":SOUR:STR:FSIZ:VAL 16000", 0, ""},
        {":SOUR:STR:CONT:VAL 9", 0, ""},
        {":SOUR:STR:BURS:CONT:VAL 9", 0, ""},
        // ... frames above 16000 bytes need 10.
        {":SOUR:STR:FSIZ:VAL 16001", 0, ""},
        {":SOUR:STR:CONT:VAL 9", -220, ""},
        {":SOUR:STR:CONT:RANG 9,20", -220, ""},
        {":SOUR:STR:BURS:CONT:VAL 9", -220, ""},
        {":SOUR:STR:BURS:CONT:VAL 10", 0, ""},
        {":SOUR:STR:BURS:CONT:VAL?", 0, "10"},
        {":SOUR:STR:CONT:VAL 10", 0, ""},
    });
}

TEST_F(RemoteStream, AddressVariationRanges)
{
    // The three numbers are the first address byte, the number of bytes and the count of values.
    // An address has 6 bytes, so 5,2 (5 + 2 = 7) and 6,1 run past its end, and a length of 0 is
    // refused. The count goes from 1 to 256 to the power of the length: 16777216 for 3 bytes,
    // 281474976710656 for 6. The last two rows show that the two addresses keep separate ranges.
    RunTable({
        {":SOUR:STR:HEAD:VAR1:RANG 5,2,1", -220, ""},
        {":SOUR:STR:HEAD:VAR1:RANG 6,1,1", -220, ""},
        {":SOUR:STR:HEAD:VAR1:RANG 0,0,1", -220, ""},
        {":SOUR:STR:HEAD:VAR1:RANG 3,3,0", -220, ""},
        {":SOUR:STR:HEAD:VAR1:RANG 3,3,16777217", -220, ""},
        {":SOUR:STR:HEAD:VAR1:RANG 3,3", -220, ""},
        {":SOUR:STR:HEAD:VAR1:RANG 3,3,16777216", 0, ""},
        {":SOUR:STR:HEAD:VAR1:RANG?", 0, "3,3,16777216"},
        {":SOUR:STR:HEAD:VAR2:RANG 0,6,281474976710656", 0, ""},
        {":SOUR:STR:HEAD:VAR2:RANG 0,6,281474976710657", -220, ""},
        {":SOUR:STR:HEAD:VAR2:RANG?", 0, "0,6,281474976710656"},
        {":SOUR:STR:HEAD:VAR1:RANG?", 0, "3,3,16777216"},
    });
}

TEST_F(RemoteStream, CommonSettingsAndDurationFrameAsRepeat)
{
    // FRAME is accepted as another word for REPEAT and is stored as REPEAT, so a query does not
    // give back the word that was sent. In the same way DUR:FRAM? answers the count set through
    // DUR:REP:COUN.
    RunTable({
        {":SOUR:STR:DUR:TYPE FRAME", 0, ""},
        {":SOUR:STR:DUR:TYPE?", 0, "REPEAT"},
        {":SOUR:STR:DUR:REP:COUN 500", 0, ""},
        {":SOUR:STR:DUR:FRAM?", 0, "500"},
        {":SOUR:STR:DUR:TYPE CONT", 0, ""},
        {":SOUR:STR:DUR:TYPE BOGUS", -220, ""},
        {":SOUR:STR:DUR:TYPE?", 0, "CONT"},
    });
    // The duration type is also held in a common parameter. It has to follow the remote command in
    // both directions, or the two would disagree.
    EXPECT_EQ(Remote(ethernet::ID_DURATION_TYPE_UI), "CONT");
    ASSERT_EQ(Run(":SOUR:STR:DUR:TYPE FRAME"), 0);
    EXPECT_EQ(Remote(ethernet::ID_DURATION_TYPE_UI), "REPEAT");
}

// A pattern has 14 to 267 bytes: 13 and 268 are refused, 14 and 267 accepted. HEAD:PATT keeps the
// header format, while HEAD sets format and bytes together and needs both arguments. The EtherType
// is a 16-bit value, so 65536 and -1 are refused.
TEST_F(RemoteStream, HeadersEtherTypeAndPattern)
{
    const std::string custom = Hex(14);
    // In the VLAN and IPv4 row the IPv4 header starts at byte 18 (12 address bytes, 4 of tag, 2 of
    // type). Its total length is 64 - 18 - 4 = 42, or 002A, where the 4 is the frame check
    // sequence, and the checksum over the altered header is 20EF. With IPv6 the headers take 54
    // bytes, which leaves a payload length of 64 - 54 - 4 = 6.
    RunTable({
        {":SOUR:STR:HEAD:ETH:TYPE #H88B5", 0, ""},
        {":SOUR:STR:HEAD:ETH:TYPE?", 0, "#H88B5"},
        {":SOUR:STR:HEAD:ETH:TYPE 65536", -220, ""},
        {":SOUR:STR:HEAD:ETH:TYPE -1", -220, ""},
        {":SOUR:STR:HEAD:PATT " + Hex(13), -220, ""},
        {":SOUR:STR:HEAD:PATT " + Hex(268), -220, ""},
        {":SOUR:STR:HEAD:PATT 1234", -220, ""},
        {":SOUR:STR:HEAD:PATT " + Hex(20, 1), 0, ""},
        {":SOUR:STR:HEAD:PATT?", 0, Hex(20, 1)},
        {":SOUR:STR:HEAD?", 0, "\"CUSTOM\"," + Hex(20, 1)},
        {":SOUR:STR:HEAD \"CUSTOM\"," + custom, 0, ""},
        {":SOUR:STR:HEAD?", 0, "\"CUSTOM\"," + custom},
        {":SOUR:STR:HEAD \"IPV4,NONE\"," + custom, -220, ""},
        {":SOUR:STR:HEAD \"\"," + custom, -220, ""},
        {":SOUR:STR:HEAD \"CUSTOM\"", -220, ""},
        // A header stack takes at least its own bytes; the query leaves
        // the untagged Ethernet id out.
        {":SOUR:STR:HEAD \"vlan1,ipv4\"," + Hex(37), -220, ""},
        {":SOUR:STR:HEAD \"vlan1,ipv4\"," + Hex(38), 0, ""},
        // The IPv4 total length (42) and header checksum follow the
        // 64-byte frame, as the IPv6 payload length (6) does below.
        {":SOUR:STR:HEAD?", 0,
         "\"VLAN1,IPV4\",#H000102030405060708090A0B0C0D0E0F10111213002A161718191A1B20EF1E1F202122232425"},
        {":SOUR:STR:HEAD:ETH:DA?", 0, Hex(6)},
        {":SOUR:STR:HEAD \"ipv6\"," + Hex(54, 7), 0, ""},
        {":SOUR:STR:HEAD?", 0,
         "\"IPV6\",#"
         "H0708090A0B0C0D0E0F10111213141516171800061B1C1D1E1F202122232425262728292A2B2C2D2E2F30313233"
         "3435363738393A3B3C"},
        {":SOUR:STR:HEAD:PATT " + Hex(267), 0, ""},
        {":SOUR:STR:HEAD:PATT?", 0, Hex(267)},
    });
}

// CUSTOM in either case is accepted and becomes an empty format, yet an empty text given as input
// is refused. NONE cannot be combined with a layer.
TEST_F(RemoteStream, NormalizeHeaderFormatCases)
{
    const std::unique_ptr<ethernet::TFrameFormatDef> def = ethernet::BuildFrameFormatDef();
    struct Case {
        const char *Text;
        bool Accepted;
        const char *Result;
    };
    const Case cases[] = {
        {"", false, ""},          {"custom", true, ""},  {"CUSTOM", true, ""},
        {"NONE,IPV4", false, ""}, {"NOSUCH", false, ""},
    };
    for (const Case &c : cases) {
        // A fresh copy, because the function rewrites the text it is given.
        std::string text = c.Text;
        EXPECT_EQ(ethernet::NormalizeHeaderFormat(text, *def), c.Accepted) << c.Text;
        // After a refusal the content of the text is not checked, so callers should not rely on
        // it.
        if (c.Accepted) {
            EXPECT_EQ(text, c.Result) << c.Text;
        }
    }
}

TEST_F(RemoteStream, FieldModifiers)
{
    // Gives the stream a 20-byte custom pattern first, since the fields and positions a modifier
    // may use depend on the header.
    ASSERT_EQ(Run(":SOUR:STR:HEAD:PATT " + Hex(20)), 0);
    // After the type come the starting point, bit offset, bit width, lowest value, highest value
    // and step. Offset 96 is the first bit past the two 6-byte addresses (12 * 8), so 95 is
    // refused. A width of 8 holds at most 255, so 256 is refused, and so is a step of 0. Names are
    // accepted in lower case and answered in upper case. VAR4 still reads OFF, so the modifiers
    // are separate.
    RunTable({
        {":SOUR:STR:HEAD:VAR3 OFF", 0, ""},
        {":SOUR:STR:HEAD:VAR3?", 0, "OFF"},
        {":SOUR:STR:HEAD:VAR3 OFF,1", -220, ""},
        {":SOUR:STR:HEAD:VAR3 BOGUS", -220, ""},
        {":SOUR:STR:HEAD:VAR3", -220, ""},
        {":SOUR:STR:HEAD:VAR3 INCREMENT", -220, ""},
        {":SOUR:STR:HEAD:VAR3 INCREMENT,TOP,96,8,0,255,1,9", -220, ""},
        // A custom pattern counts from the frame start, past the addresses.
        {":SOUR:STR:HEAD:VAR3 INCREMENT,ETH_TYPE,96,8,0,255,1", -220, ""},
        {":SOUR:STR:HEAD:VAR3 INCREMENT,TOP,95,8,0,255,1", -220, ""},
        {":SOUR:STR:HEAD:VAR3 INCREMENT,TOP,96,8,0,256,1", -220, ""},
        {":SOUR:STR:HEAD:VAR3 INCREMENT,TOP,96,8,0,255,0", -220, ""},
        {":SOUR:STR:HEAD:VAR3 INCREMENT,top,96,8,0,255,1", 0, ""},
        {":SOUR:STR:HEAD:VAR3?", 0, "INCREMENT,TOP,96,8,0,255,1"},
        {":SOUR:STR:HEAD:VAR4?", 0, "OFF"},
    });
}

TEST_F(RemoteStream, GroupsReachTheModuleInOrder)
{
    // Sent is the full expected journal in sending order; an empty list means that the line must
    // send nothing.
    struct Case {
        std::string Line;
        Groups_t Sent;
    };
    // A change to the header or frame size sends 52, 50, 44 and 1, a modifier starts at 50, and
    // the enable list or gap needs just 44 and 1. Whatever the starting point, the order is the
    // same. Selecting a stream and querying do not touch the module.
    const Case cases[] = {
        {":SOUR:STR:ENAB 1,2", {44, 1}},
        {":SOUR:STR:HEAD \"CUSTOM\"," + Hex(14), {52, 50, 44, 1}},
        {":SOUR:STR:HEAD:VAR3 OFF", {50, 44, 1}},
        {":SOUR:STR:FSIZ:VAL 100", {52, 50, 44, 1}},
        {":SOUR:STR:CONT:VAL 20", {44, 1}},
        {":SOUR:STR:ID 2", {}},
        {":SOUR:STR:FSIZ:VAL?", {}},
    };
    for (const Case &c : cases) {
        // The journal grows from line to line, so it is emptied here to leave just the groups of
        // this case.
        Groups.clear();
        EXPECT_EQ(Run(c.Line), 0) << c.Line;
        EXPECT_EQ(Groups, c.Sent) << c.Line;
    }
}

// The refused group need not be the first one sent. FSIZ:VAL sends 52, 50, 44 and 1, so refusing
// 44 stops it midway, and the old value must still come back.
TEST_F(RemoteStream, ARefusedGroupAnswers310AndPutsTheEarlierValuesBack)
{
    // Read at the start rather than written out, so the header case compares against whatever the
    // channel begins with.
    const std::string before = Query(":SOUR:STR:HEAD?");
    struct Case {
        std::uint32_t Refused;
        std::string Line;
        std::string Query;
        std::string Earlier;
    };
    const Case cases[] = {
        {44, ":SOUR:STR:FSIZ:VAL 1518", ":SOUR:STR:FSIZ:VAL?", "64"},
        {1, ":SOUR:STR:ENAB 2", ":SOUR:STR:ENAB?", "1"},
        {52, ":SOUR:STR:HEAD:PATT " + Hex(20), ":SOUR:STR:HEAD?", before},
        {44, ":SOUR:STR:CONT:VAL 30", ":SOUR:STR:CONT:VAL?", "12.00000"},
        {1, ":SOUR:STR:DUR:TYPE FRAME", ":SOUR:STR:DUR:TYPE?", "CONT"},
        {50, ":SOUR:STR:HEAD:VAR1:RANG 3,3,5", ":SOUR:STR:HEAD:VAR1:RANG?", "0,1,1"},
    };
    for (const Case &c : cases) {
        RefusedGroup = c.Refused;
        EXPECT_EQ(Run(c.Line), -310) << c.Line;
        // Lifts the refusal before the next case; no group in these tests has this number.
        RefusedGroup = 0xFFFFFFFF;
        EXPECT_EQ(Query(c.Query), c.Earlier) << c.Line;
    }
    // The refused DUR:TYPE FRAME must also be undone in the common duration parameter, not just in
    // the one the query reads.
    EXPECT_EQ(Remote(ethernet::ID_DURATION_TYPE_UI), "CONT");
}

TEST_F(RemoteStream, FrameBertLocksTheSingleTestStream)
{
    Params().SetIntValue(ethernet::ID_FRAME_BERT, 1);
    Groups.clear();
    // A locked setting still accepts the value it already has (burst 0, VAR2 off, duration cont)
    // and answers -310 to a different one. The lock is checked before the arguments, as BURS:ENAB
    // without a value shows. Choosing a stream other than 1, or a pattern that is not 14 bytes
    // long, counts as a bad argument instead and gets -220.
    RunTable({
        {":SOUR:STR:BURS:ENAB ON", -310, ""},
        {":SOUR:STR:BURS:ENAB", -310, ""},
        {":SOUR:STR:BURS:ENAB 0", 0, ""},
        {":SOUR:STR:TFR:ENAB 0", -310, ""},
        {":SOUR:STR:HEAD:VAR1:TYPE RANDOM", -310, ""},
        {":SOUR:STR:HEAD:VAR2:TYPE off", 0, ""},
        {":SOUR:STR:DUR:TYPE REPEAT", -310, ""},
        {":SOUR:STR:DUR:TYPE cont", 0, ""},
        {":SOUR:TPAT:TYPE?", 0, Remote(435)},
        {":SOUR:TPAT:TYPE " + Remote(435), 0, ""},
        {":SOUR:STR:ENAB 1,2", -220, ""},
        {":SOUR:STR:ENAB 2", -220, ""},
        {":SOUR:STR:ENAB 1", 0, ""},
        {":SOUR:STR:ID 2", -220, ""},
        {":SOUR:STR:ID 1", 0, ""},
        {":SOUR:STR:HEAD:PATT " + Hex(15), -220, ""},
        {":SOUR:STR:HEAD:PATT " + Hex(14), 0, ""},
        {":SOUR:STR:BURS:ENAB?", 0, "0"},
    });
    EXPECT_EQ(Remote(ethernet::StreamParamID(0, 10)), "0");
}

TEST_F(RemoteStream, RecallReadsTheNamedFileFromTheSettingFolder)
{
    // A settings file of this channel with streams 2 and 5 enabled.
    ASSERT_EQ(Run(":SOUR:STR:ENAB 2,5"), 0);
    fakes::FakeFile file;
    // Saves through the application's own writer, so the recall reads a real settings file and not
    // a hand-made one.
    ASSERT_TRUE(
        framework::AppInstance->DoSave(remotetest::kChannel, &file, "a.E10", framework::kFileTypeSettings));
    // Moves the enable list away from the saved 2,5; without this the later query could not tell a
    // recall from no change.
    ASSERT_EQ(Run(":SOUR:STR:ENAB 1"), 0);
    // The same content goes in under two extensions. The command's second argument picks between
    // them: E100G leads to .E10 and E40G to .E4.
    Files[ethernet::SettingFolder() + "a.E10"] = file;
    Files[ethernet::SettingFolder() + "b.E4"] = file;
    Groups.clear();
    EXPECT_EQ(Run(":MMEM:STR:REC a,e100g"), 0);
    EXPECT_EQ(Query(":SOUR:STR:ENAB?"), "2,5");
    // A recall sends the full row of groups once. The query just before adds nothing to the
    // journal.
    EXPECT_EQ(Groups, (Groups_t{52, 50, 44, 1}));
    ASSERT_EQ(Run(":SOUR:STR:ENAB 1"), 0);
    EXPECT_EQ(Run(":MMEM:STR:REC \"b\",E40G"), 0);
    EXPECT_EQ(Query(":SOUR:STR:ENAB?"), "2,5");
    ASSERT_EQ(Run(":SOUR:STR:ENAB 1"), 0);
    EXPECT_EQ(Run(":MMEM:STR:REC a"), 0); // the application's own extension
    // Shows the folder and extension that were put together for the three recalls, including the
    // one without a type.
    EXPECT_EQ(OpenedPaths, (std::vector<std::string>{ethernet::SettingFolder() + "a.E10",
                                                     ethernet::SettingFolder() + "b.E4",
                                                     ethernet::SettingFolder() + "a.E10"}));
    OpenedPaths.clear();
    // Names with a folder, a drive or a parent step are refused as bad arguments with -220, while
    // a plain name that has no file gets as far as the open and answers -310.
    RunTable({
        {":MMEM:STR:REC missing", -310, ""},
        {":MMEM:STR:REC a,E10G", -220, ""},
        {":MMEM:STR:REC ../a", -220, ""},
        {":MMEM:STR:REC ..", -220, ""},
        {":MMEM:STR:REC /tmp/a", -220, ""},
        {":MMEM:STR:REC sub\\a", -220, ""},
        {":MMEM:STR:REC C:a", -220, ""},
        {":MMEM:STR:REC", -220, ""},
        {":MMEM:STR:REC a,E100G,1", -220, ""},
    });
    // Of the nine lines above a single one reached the open, so the others were refused before any
    // file was touched.
    EXPECT_EQ(OpenedPaths, (std::vector<std::string>{ethernet::SettingFolder() + "missing.E10"}));
}

// A file whose header stack the catalogue cannot build (a layer twice, two
// tags of one layer, an unknown id): the recall answers -310, the channel's
// settings open refuses it before anything is replaced or sent, and the
// stream commands work on.
TEST_F(RemoteStream, AFileWhoseHeaderStackDoesNotBuildIsRefused)
{
    // Index 2 is stream 3, the stream selected below, so the header queries and the direct
    // parameter access refer to the same stream.
    const std::uint16_t format = ethernet::StreamParamID(2, ethernet::pattern_item::kFrameFormat);
    // Writes the parameters directly. The HEAD command checks the format, so it could not be used
    // to put a bad one into the file.
    ethernet::TStreamParams sp(Params(), ethernet::StreamParamID, ethernet::StreamModifierParamID);
    ASSERT_EQ(Run(":SOUR:STR:ID 3"), 0);
    const std::string before = Query(":SOUR:STR:HEAD?");
    for (const char *ids : {"IPV4,IPV4", "VLAN1,VLAN2", "XYZ"}) {
        SCOPED_TRACE(ids);
        ASSERT_EQ(Run(":SOUR:STR:ENAB 2,5"), 0);
        sp.SetString(format, ids);
        fakes::FakeFile file;
        ASSERT_TRUE(framework::AppInstance->DoSave(remotetest::kChannel, &file, "h.E10",
                                                   framework::kFileTypeSettings));
        // Takes the bad format out of the live parameters once it is saved, so that from here on
        // it exists in the file alone.
        sp.SetString(format, "NONE");
        ASSERT_EQ(Run(":SOUR:STR:ENAB 1"), 0);
        Files[ethernet::SettingFolder() + "h.E10"] = file;
        Groups.clear();
        EXPECT_EQ(Run(":MMEM:STR:REC h,E100G"), -310);
        // The file holds 2,5. Still reading 1 shows that the recall was turned down as a whole and
        // not just for the bad stream.
        EXPECT_EQ(Query(":SOUR:STR:ENAB?"), "1");
        EXPECT_TRUE(Groups.empty());

        // Rewinds the local file, which the save has just written; the recall worked on the copy
        // in Files. The load must fail because of the content, not because it starts at the end.
        file.readPos = 0;
        EXPECT_FALSE(framework::AppInstance->DoLoad(remotetest::kChannel, &file, "h.E10",
                                                    framework::kFileTypeSettings));
        EXPECT_EQ(sp.String(format), "NONE");
        EXPECT_EQ(Query(":SOUR:STR:ENAB?"), "1");
        EXPECT_TRUE(Groups.empty());
    }
    EXPECT_EQ(Query(":SOUR:STR:HEAD?"), before);
    RunTable({
        {":SOUR:STR:HEAD \"vlan1,ipv4\"," + Hex(38), 0, ""},
        {":SOUR:STR:FSIZ:VAL 128", 0, ""},
        {":SOUR:STR:FSIZ?", 0, "128"},
    });
    // The journal was last emptied in the final round of the loop, so it holds the HEAD command
    // and the FSIZ command with four groups each; the query adds none.
    EXPECT_EQ(Groups, (Groups_t{52, 50, 44, 1, 52, 50, 44, 1}));
    EXPECT_EQ(sp.String(format), "VLAN1,IPV4");
}

TEST_F(RemoteStream, DecoderWritesTheWholeStreamSetting)
{
    // Frame BERT limits the text to stream 1, which keeps the expected text short enough to be
    // written out in full.
    Params().SetIntValue(ethernet::ID_FRAME_BERT, 1);
    const std::string text = ethernet::StreamSettingsDecoder(":SOURce:STReam:ENABle", 448, Params());
    // Lines are separated by CR LF, with none after the last. The ID line comes before the
    // settings of its stream, since those commands act on the selected stream when the text is
    // sent back.
    const std::string expected = ":SOURce:STReam:ENABle 1\r\n"
                                 ":SOURce:STReam:ID 1\r\n"
                                 ":SOURce:STReam:FSIZe:TYPE FIXED\r\n"
                                 ":SOURce:STReam:FSIZe:VALue 64\r\n"
                                 ":SOURce:STReam:FSIZe:RANGe 64,64\r\n"
                                 ":SOURce:STReam:CONTrol:TYPE FIXED\r\n"
                                 ":SOURce:STReam:CONTrol:VALue 12.00000\r\n"
                                 ":SOURce:STReam:CONTrol:RANGe 12,12\r\n"
                                 ":SOURce:STReam:COUNt 1\r\n"
                                 ":SOURce:STReam:BURSt:ENABle 0\r\n"
                                 ":SOURce:STReam:BURSt:CONTrol:VALue 12\r\n"
                                 ":SOURce:STReam:BURSt:SIZE 1\r\n"
                                 ":SOURce:STReam:ERRor:TYPE OFF\r\n"
                                 ":SOURce:STReam:TFRame:ENABle 1\r\n"
                                 ":SOURce:STReam:TFRame:FID 0\r\n"
                                 ":SOURce:STReam:HEADer \"NONE\",#H0000000000000000000000000000\r\n"
                                 ":SOURce:STReam:HEADer:VARiable1:TYPE OFF\r\n"
                                 ":SOURce:STReam:HEADer:VARiable1:RANGe 0,1,1\r\n"
                                 ":SOURce:STReam:HEADer:VARiable2:TYPE OFF\r\n"
                                 ":SOURce:STReam:HEADer:VARiable2:RANGe 0,1,1\r\n"
                                 ":SOURce:STReam:HEADer:VARiable3 OFF\r\n"
                                 ":SOURce:STReam:HEADer:VARiable4 OFF\r\n"
                                 ":SOURce:STReam:HEADer:VARiable5 OFF";
    EXPECT_EQ(text, expected);
    // Without Frame BERT every stream has its lines; stream 16's come last
    // and an incrementing modifier shows its field and range.
    Params().SetIntValue(ethernet::ID_FRAME_BERT, 0);
    ASSERT_EQ(Run(":SOUR:STR:ENAB 1,16"), 0);
    ASSERT_EQ(Run(":SOUR:STR:ID 16"), 0);
    ASSERT_EQ(Run(":SOUR:STR:HEAD:PATT " + Hex(14)), 0);
    // Bits 100 to 103 lie inside the 14-byte pattern (112 bits) and past the addresses. Four bits
    // hold up to 15, so a highest value of 9 fits.
    ASSERT_EQ(Run(":SOUR:STR:HEAD:VAR4 RANDOM,TOP,100,4,1,9,2"), 0);
    const std::string all = ethernet::StreamSettingsDecoder(":SOURce:STReam:ENABle", 448, Params());
    // 27 characters take in the CR right after 1,16, so a longer list would fail the comparison.
    EXPECT_EQ(all.substr(0, 27), ":SOURce:STReam:ENABle 1,16\r");
    EXPECT_NE(all.find("\r\n:SOURce:STReam:ID 16\r\n"), std::string::npos);
    const std::string tail = "\r\n:SOURce:STReam:HEADer:VARiable3 OFF"
                             "\r\n:SOURce:STReam:HEADer:VARiable4 RANDOM,TOP,100,4,1,9,2"
                             "\r\n:SOURce:STReam:HEADer:VARiable5 OFF";
    // Must stop the test if it fails: the sizes are unsigned, and the subtraction below would wrap
    // round for a text shorter than the tail.
    ASSERT_GE(all.size(), tail.size());
    EXPECT_EQ(all.substr(all.size() - tail.size()), tail);
    // The decoder is what the table logs for stream 1's enable.
    EXPECT_EQ(Channel().RemoteTable().Decode(framework::rtSetting, 448, Params()), all);
    EXPECT_EQ(text, expected);
}

} // namespace
