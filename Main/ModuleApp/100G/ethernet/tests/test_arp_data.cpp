// The resolve and ping data and its manager: block 0x3301 as byte fixtures
// in both byte orders, the resolve and ping steps with their texts, the
// remote codes, abort, clearing and the manager's state table. The module
// link reads through a stand-in of the manager's AmIfReadMeasureData,
// defined here, that answers block 0x3301 from a fixture.
#include "app/EthernetParams.h"
#include "engine/ArpData.h"
#include "engine/FrameDef100G.h"
#include "engine/StreamData.h"
#include "engine/StreamParams.h"
#include "framework/CommControl.h"
#include "framework/ParamConv.h"
#include "framework/Parameter.h"

#include "AmIf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace framework;
using namespace ethernet;

namespace
{

std::optional<std::vector<std::uint8_t>> Block; // none: the read fails
int Reads = 0;

} // namespace

// C linkage gives this definition the symbol name that callers of the module link use. The
// connection and the two ids after it are ignored, so tests can run with a null connection.
extern "C" int32_t AmIfReadMeasureData(HQVCONNECTION, uint32_t, uint32_t, const QVMEASUREREQUEST *request,
                                       uint32_t *, QVMEASURERESULT *result)
{
    // Counted before the checks, so a refused read counts too.
    ++Reads;
    if (!Block || request->dwItemID != arp_block::kItem)
        return 1005;
    // The copy is capped by the caller's buffer, but dwSize then reports the fixture's full
    // length. A 387-byte fixture is therefore seen as 387 bytes and can be rejected for its size.
    std::memcpy(result->lpData, Block->data(), std::min<std::size_t>(Block->size(), result->dwSize));
    result->dwSize = static_cast<uint32_t>(Block->size());
    return 0;
}

namespace
{

// One stream's record as the module writes it.
struct TRec {
    // Member order matters: the cases fill records by position, as in {asDone, kMac, isExecuting,
    // 0, 3}. Members left out of such a list are zero.
    std::uint32_t arp = 0;
    TMacAddress mac{};
    std::uint32_t ping = 0;
    std::uint32_t replies = 0;
    std::uint32_t requests = 0;
};

// Block 0x3301 written field by field at the module's offsets.
std::vector<std::uint8_t> ArpBlock(std::uint16_t mask, const std::vector<std::pair<int, TRec>> &records,
                                   bool big = true)
{
    // 388 bytes are a 4-byte head plus 16 records of 24 bytes. Streams not listed in `records`
    // stay all zero.
    std::vector<std::uint8_t> b(388, 0);
    // Writes `size` bytes of a value in the chosen order. For 0xA5C3 with size 2, big-endian gives
    // A5 C3 (shifts 8, then 0) and little-endian gives C3 A5. The checked at() throws if an offset
    // runs past the block.
    const auto word = [&b, big](std::size_t at, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = big ? 8 * (size - 1 - i) : 8 * i;
            b.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> shift);
        }
    };
    // The filler is not zero, so a decoder that wrongly takes in these bytes yields a value the
    // tests notice.
    b[0] = 0xEE; // not used
    b[1] = 0xEE;
    word(2, mask, 2);
    for (const auto &[n, r] : records) {
        // Stream 0 starts at byte 4 and stream 15 at 364, whose record ends exactly at byte 388.
        const std::size_t at = 4 + 24 * static_cast<std::size_t>(n);
        word(at, r.arp, 4);
        // The address is a byte string, so it is stored in the same order whatever `big` says.
        for (std::size_t i = 0; i < 6; ++i)
            b[at + 4 + i] = r.mac[i];
        b[at + 10] = 0xEE; // not used
        b[at + 11] = 0xEE;
        word(at + 12, r.ping, 4);
        word(at + 16, r.replies, 4);
        word(at + 20, r.requests, 4);
    }
    return b;
}

constexpr TMacAddress kMac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

class ArpData : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The swap setting is global. True matches the big-endian blocks that ArpBlock builds by
        // default.
        SetNeedSwap(true);
        Block.reset();
        Reads = 0;
        RegisterEthernetParameters(params, 0);
    }
    void TearDown() override
    {
        Block.reset();
        // The decoding test ends with swapping off; without this, the setting would leak into
        // whatever runs next in the process.
        SetNeedSwap(true);
    }
    // Streams in `enabled` can resolve; `execute` is the stream mask of the
    // function the resolve type uses.
    void Condition(int type, std::uint16_t execute, std::uint16_t enabled = 0xFFFF)
    {
        params.SetIntValue(ID_RESOLVE_TYPE, type);
        // Resolve type 2 takes its stream mask from parameter 1741, the other types from 1740.
        // Both values must be set before the import below, which chooses between them by type.
        params.SetIntValue(type == 2 ? 1741 : 1740, execute);
        data.ImportArpResolveCondition(params);
        // Enabled is written directly, bit n for stream n, instead of being derived from real
        // streams. With 0x0001 only stream 0 can resolve.
        for (int n = 0; n < kArpStreamCount; ++n)
            data.Stream[static_cast<std::size_t>(n)].Enabled = ((enabled >> n) & 1) != 0;
    }
    // Runs the real read path against the given bytes and returns its verdict. The block stays in
    // place afterwards, so a later read would get the same answer until Block is changed.
    bool Read(std::vector<std::uint8_t> bytes)
    {
        Block = std::move(bytes);
        TCommControl comm(nullptr);
        return data.ReadArpResolveData(comm);
    }
    // Returns a reference into `data`, so each call shows the state after the latest read or
    // clear.
    const TArpData::TResult &R(int n) const { return data.Result[static_cast<std::size_t>(n)]; }

    TParamMgr params{true};
    TArpData data;
};

TEST_F(ArpData, DecodesEveryFieldAtItsOffsetInBothByteOrders)
{
    for (const bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        SetNeedSwap(big);
        std::vector<std::pair<int, TRec>> records;
        for (int n = 0; n < 16; ++n) {
            const auto k = static_cast<std::uint8_t>(n);
            // The state words carry 0x11 and 0x22 in a higher byte as noise: stream 5 gets 0x1101
            // and must decode to state 1. The stream number in the address and counters exposes a
            // wrong record offset, and the counters' differing bytes expose a wrong byte order.
            records.push_back({n, TRec{static_cast<std::uint32_t>(0x1100 + n % 4),
                                       TMacAddress{k, 1, 2, 3, 4, static_cast<std::uint8_t>(0xF0 + k)},
                                       static_cast<std::uint32_t>(0x2200 + n % 3),
                                       static_cast<std::uint32_t>(0x01020300 + n),
                                       static_cast<std::uint32_t>(0x0A0B0C00 + n)}});
        }
        TArpBlock block;
        ASSERT_TRUE(DecodeArpBlock(ArpBlock(0xA5C3, records, big), block));
        EXPECT_EQ(block.ValidMask, 0xA5C3);
        for (int n = 0; n < 16; ++n) {
            const TArpRecord &r = block.Record[static_cast<std::size_t>(n)];
            EXPECT_EQ(r.ArpState, static_cast<std::uint32_t>(n % 4)) << n; // low byte only
            EXPECT_EQ(r.PingState, static_cast<std::uint32_t>(n % 3)) << n;
            EXPECT_EQ(r.PingReplies, static_cast<std::uint32_t>(0x01020300 + n)) << n;
            EXPECT_EQ(r.PingRequests, static_cast<std::uint32_t>(0x0A0B0C00 + n)) << n;
            const auto k = static_cast<std::uint8_t>(n);
            EXPECT_EQ(r.Mac, (TMacAddress{k, 1, 2, 3, 4, static_cast<std::uint8_t>(0xF0 + k)})) << n;
        }
    }
    TArpBlock block;
    // The length must match exactly: one byte less or one more than 388 is refused.
    EXPECT_FALSE(DecodeArpBlock(std::vector<std::uint8_t>(387, 0), block));
    EXPECT_FALSE(DecodeArpBlock(std::vector<std::uint8_t>(389, 0), block));
}

TEST_F(ArpData, ResolveAndPingRunShowsEachStepsText)
{
    // Both streams take part, and all 16 are enabled by the default argument. The steps share one
    // `data`, so each read must replace the texts of the step before.
    Condition(1, 0x0003);
    // stream 0 pings with replies, stream 1 without
    struct Step {
        TRec r0, r1;
        const char *status0, *ping0, *status1, *ping1;
    } steps[] = {
        {{asExecuting}, {asExecuting}, "Resolving...", "-", "Resolving...", "-"},
        {{asDone, kMac, isExecuting, 0, 3},
         {asDone, kMac, isExecuting, 0, 3},
         "Pinging...",
         "0/3",
         "Pinging...",
         "0/3"},
        {{asDone, kMac, isDone, 3, 3}, {asDone, kMac, isDone, 0, 3}, "Done", "3/3", "Ping Failure", "0/3"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.status0);
        ASSERT_TRUE(Read(ArpBlock(0x0003, {{0, s.r0}, {1, s.r1}})));
        EXPECT_EQ(R(0).Status, s.status0);
        EXPECT_EQ(R(0).PingResult, s.ping0);
        EXPECT_EQ(R(1).Status, s.status1);
        EXPECT_EQ(R(1).PingResult, s.ping1);
        EXPECT_TRUE(R(0).Update && R(0).Valid && R(0).Enabled);
        EXPECT_FALSE(R(0).StatusError);
    }
    EXPECT_TRUE(R(0).IsMac && R(0).IsMacUpdate);
    EXPECT_EQ(R(0).Mac, "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(R(0).mac_address, kMac);
    EXPECT_TRUE(R(1).StatusError && R(1).PingError);
    // True asks for the resolve codes and false for the ping codes, one per stream. Here 0 is
    // success, 2 is failure and 1 means no result, as for the 14 streams that did not take part.
    EXPECT_EQ(data.GetRemoteResult(true), "0,0,1,1,1,1,1,1,1,1,1,1,1,1,1,1");
    EXPECT_EQ(data.GetRemoteResult(false), "0,2,1,1,1,1,1,1,1,1,1,1,1,1,1,1");
    // One failed stream is enough for 2, although stream 0 succeeded. With the same results,
    // passing true gives 1 instead.
    EXPECT_EQ(data.GetRemoteStatus(false), "2");
    EXPECT_EQ(data.GetRemoteStatus(true), "1");
}

TEST_F(ArpData, StepTextsByResolveTypeAndState)
{
    // Each row is one read of stream 0 under its own resolve type. StatusError follows the step
    // that sets the status text, so in type 1 a resolve timeout sets it while PingError stays
    // false, even with 0/3 replies.
    struct Case {
        int type;
        TRec rec;
        const char *status, *mac, *ping;
        bool statusError, pingError, isMac;
    } cases[] = {
        // resolve only: the ping record is not looked at
        {0, {asStop}, "Unresolved", "-", "-", false, false, false},
        {0, {asExecuting}, "Resolving...", "-", "-", false, false, false},
        {0, {asTimeout}, "Resolve Failure", "-", "-", true, false, false},
        {0, {asDone, kMac, isDone, 0, 3}, "Done", "00-1A-2B-3C-4D-5E", "-", false, false, true},
        // resolve and ping: the resolve text stands until the address is known
        {1, {asTimeout, kMac, isDone, 0, 3}, "Resolve Failure", "-", "0/3", true, false, false},
        {1, {asDone, kMac, isStop}, "-", "00-1A-2B-3C-4D-5E", "-", false, false, true},
        // ping only: never an address
        {2, {asDone, kMac, isExecuting, 1, 2}, "Pinging...", "-", "1/2", false, false, false},
        {2, {asStop, kMac, isDone, 0, 3}, "Ping Failure", "-", "0/3", true, true, false},
        {2, {asStop, kMac, isDone, 4, 4}, "Done", "-", "4/4", false, false, false},
        // a state byte the module does not define reads as stopped
        {0, {0x17}, "Unresolved", "-", "-", false, false, false},
        {1, {asDone, kMac, 0x09, 5, 5}, "-", "00-1A-2B-3C-4D-5E", "-", false, false, true},
        {2, {asStop, {}, 0xFF, 1, 1}, "-", "-", "-", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "type " << c.type << " arp " << c.rec.arp << " ping " << c.rec.ping);
        // The type is imported again for each row, but the results are not cleared in between. A
        // row without an address that follows one with an address therefore also proves that the
        // read takes the old address back.
        Condition(c.type, 0x0001);
        ASSERT_TRUE(Read(ArpBlock(0x0001, {{0, c.rec}})));
        EXPECT_EQ(R(0).Status, c.status);
        EXPECT_EQ(R(0).Mac, c.mac);
        EXPECT_EQ(R(0).PingResult, c.ping);
        EXPECT_EQ(R(0).StatusError, c.statusError);
        EXPECT_EQ(R(0).PingError, c.pingError);
        EXPECT_EQ(R(0).IsMac, c.isMac);
        EXPECT_EQ(R(0).IsMacUpdate, c.isMac);
        // State bytes such as 0x17 or 0xFF must not reach the stored enums as they are; these
        // bounds catch a raw value that gets through.
        EXPECT_LE(static_cast<int>(R(0).ArpStatus), static_cast<int>(asDone));
        EXPECT_LE(static_cast<int>(R(0).PingStatus), static_cast<int>(isDone));
    }
}

TEST_F(ArpData, AbortMarksOnlyStreamsStillRunning)
{
    Condition(1, 0x000F);
    // The flag acts while a block is read: streams 0 and 1 are still resolving or pinging and turn
    // to aborted, while 2 and 3 have already ended and keep their outcome.
    data.Abort = true;
    ASSERT_TRUE(Read(ArpBlock(0x000F, {{0, {asExecuting}},
                                       {1, {asDone, kMac, isExecuting, 0, 2}},
                                       {2, {asDone, kMac, isDone, 2, 2}},
                                       {3, {asTimeout}}})));
    // The trailing blank is part of the text, and the comparison is exact.
    EXPECT_EQ(R(0).Status, "Aborted ");
    EXPECT_EQ(R(1).Status, "Aborted ");
    EXPECT_EQ(R(2).Status, "Done");
    EXPECT_EQ(R(3).Status, "Resolve Failure");
    // Being aborted does not count as an error.
    EXPECT_FALSE(R(0).StatusError);
    EXPECT_FALSE(R(1).StatusError);
    EXPECT_TRUE(R(3).StatusError);
}

TEST_F(ArpData, MaskAndTakingPartDecideWhichResultsChange)
{
    Condition(0, 0b0101); // streams 0 and 2 take part
    ASSERT_TRUE(Read(ArpBlock(
        0b1111, {{0, {asDone, kMac}}, {1, {asDone, kMac}}, {2, {asDone, kMac}}, {3, {asDone, kMac}}})));
    EXPECT_EQ(R(0).Status, "Done");
    EXPECT_EQ(R(1).Status, "-"); // valid but not taking part: left alone
    EXPECT_EQ(R(2).Status, "Done");
    // Stream 3 has a valid record, but bit 3 is missing from the execute mask 0b0101, so its
    // result is not touched.
    EXPECT_FALSE(R(3).Update);
    // stream 0 loses its record: cleared; stream 1 has none and does not take part
    ASSERT_TRUE(Read(ArpBlock(0b0100, {{2, {asDone, kMac}}})));
    EXPECT_FALSE(R(0).Update);
    EXPECT_EQ(R(0).Status, "-");
    EXPECT_EQ(R(0).Mac, "-");
    EXPECT_EQ(R(2).Status, "Done");
    // a short answer, or a failed read, clears every result
    EXPECT_FALSE(Read(std::vector<std::uint8_t>(387, 0)));
    EXPECT_FALSE(R(2).Update);
    EXPECT_EQ(R(2).Status, "-");
    // Puts a result back first, so that the failed read below has something to clear.
    ASSERT_TRUE(Read(ArpBlock(0b0100, {{2, {asDone, kMac}}})));
    Block.reset();
    // Calls the reader directly, because the Read helper would fill Block again.
    TCommControl comm(nullptr);
    EXPECT_FALSE(data.ReadArpResolveData(comm));
    EXPECT_EQ(R(2).Status, "-");
    // Cleared results give code 1 for each stream, and with no failure among them the overall
    // status is 0.
    EXPECT_EQ(data.GetRemoteResult(true), "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1");
    EXPECT_EQ(data.GetRemoteStatus(false), "0");
}

TEST_F(ArpData, RemoteCodesOfAStreamThatCannotResolve)
{
    // The execute mask 0x0003 names both streams, but the enabled mask 0x0001 leaves out stream 1.
    Condition(1, 0x0003, 0x0001); // stream 1 takes part but is not ARP-valid
    ASSERT_TRUE(Read(ArpBlock(0x0003, {{0, {asTimeout}}, {1, {asTimeout, kMac, isDone, 0, 1}}})));
    EXPECT_FALSE(R(1).Enabled);
    // Stream 0's timeout gives 2. Stream 1 timed out as well, but reports 1 because it is not
    // enabled.
    EXPECT_EQ(data.GetRemoteResult(true), "2,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1");
    // Stream 0 never got to a ping, and stream 1's 0 of 1 replies is not counted as a failure
    // while the stream is disabled.
    EXPECT_EQ(data.GetRemoteResult(false), "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1");
    EXPECT_EQ(data.GetRemoteStatus(false), "2"); // stream 0 failed
}

TEST_F(ArpData, ClearingAndConditionImport)
{
    Condition(0, 0x0003, 0x0001);
    ASSERT_TRUE(Read(ArpBlock(0x0003, {{0, {asDone, kMac}}, {1, {asTimeout}}})));
    // With true the results survive, including the pending address update; Clear(false) further
    // down resets them to "-".
    data.Clear(true);
    EXPECT_EQ(R(0).Status, "Done");
    EXPECT_EQ(R(0).Mac, "00-1A-2B-3C-4D-5E");
    EXPECT_TRUE(R(0).IsMacUpdate);
    EXPECT_EQ(R(1).Status, "Resolve Failure");

    // Marks the address as taken without forgetting it: IsMacUpdate falls while IsMac stays.
    data.ClearArpResolveUpdateFlag(0);
    EXPECT_FALSE(R(0).IsMacUpdate);
    EXPECT_TRUE(R(0).IsMac);

    // restart: "Unresolved" for a resolving type on a stream that can take part
    data.ClearArpResolveDataAll(true, true);
    EXPECT_EQ(R(0).Status, "Unresolved");
    EXPECT_EQ(R(1).Status, "-");
    EXPECT_FALSE(R(0).IsMac);
    Condition(2, 0x0001, 0x0001);
    // Type 2 never resolves, so restarting the stream leaves "-" instead of "Unresolved".
    data.ClearArpResolveData(true, 0);
    EXPECT_EQ(R(0).Status, "-");

    data.Clear(false);
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(R(n).Status, "-");
        EXPECT_EQ(R(n).Ip, "-");
        EXPECT_EQ(R(n).PingResult, "-");
    }

    // ping only takes its streams from "Ping Excute On/Off"
    params.SetIntValue(1740, 0x0001);
    // The two masks differ, so the value found below tells which parameter the import picked.
    params.SetIntValue(1741, 0x8000);
    params.SetIntValue(ID_RESOLVE_TYPE, 2);
    params.SetIntValue(1744, 1);
    data.ImportArpResolveCondition(params);
    EXPECT_EQ(data.Condition.ResovleType, 2);
    EXPECT_EQ(data.Condition.ArpTarget, 1);
    // An assert rather than an expect, because the next line dereferences the pointer.
    ASSERT_NE(data.Condition.Excute, nullptr);
    EXPECT_EQ(data.Condition.Excute->Value(), 0x8000);
    params.SetIntValue(ID_RESOLVE_TYPE, 0);
    data.ImportArpResolveCondition(params);
    EXPECT_EQ(data.Condition.Excute->Value(), 0x0001);

    data.Stream[3].Iptype = asIPv6;
    // One stream of the asked type is enough, in spite of the name. Stream 3 is neither enabled
    // nor in the execute mask here, so its Iptype alone decides.
    EXPECT_TRUE(data.IsVliadAll(asIPv6));
    EXPECT_FALSE(data.IsVliadAll(asIPv4));
    data.ClearStream();
    EXPECT_FALSE(data.IsVliadAll(asIPv6));
    EXPECT_EQ(data.Stream[3].Name, "-");
    EXPECT_FALSE(data.Stream[3].Enabled);
}

TEST_F(ArpData, StreamDigestAndWritingTheResolvedAddressBack)
{
    // `streams` is given a raw pointer to this definition. Declared first, the definition is
    // destroyed last.
    const std::unique_ptr<TFrameFormatDef> def = BuildFrameFormatDef();
    TStreamParams sp(params, StreamParamID, StreamModifierParamID);
    TStreamData streams(0, def.get());
    // A stream is imported as enabled if it is switched on and its header carries IPv4 or IPv6.
    // Row three is on but carries ARP; row four carries IPv4 but is off.
    struct Case {
        const char *ids;
        bool enabled;
        TArpStreamType type;
        const char *ip;
    } cases[] = {
        {"NONE,IPV4", true, asIPv4, "192.168.1.20"},
        {"VLAN1,IPV6", true, asIPv6, "2001:DB8::1"},
        {"VLAN1,ARP", false, asNone, "-"},
        {"NONE,IPV4", false, asNone, "-"}, // the stream is off
    };
    for (int n = 0; n < 4; ++n) {
        const Case &c = cases[n];
        TStreamEntry &e = streams.Entry(n);
        e.SetHeaderFormat(c.ids);
        params.SetIntValue(StreamParamID(n, 0), n < 3 ? 1 : 0);
        // The lookup is tested because not every header format here has this field. ETH_DA below
        // is used without a test, so each format in the table must contain it.
        if (TFieldData *f = e.FindField("IPV4_DA"))
            f->Value.SetValue({192, 168, 1, 20});
        if (TFieldData *f = e.FindField("IPV6_DA"))
            f->Value.SetValue({0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
        // The last byte is the stream number, which later shows whether an address was
        // overwritten.
        e.FindField("ETH_DA")->Value.SetValue({2, 0, 0, 0, 0, static_cast<std::uint8_t>(n)});
    }
    data.ClearStream();
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(cases[n].ids);
        data.ImportStream(streams, sp, n);
        const TArpData::TStream &s = data.Stream[static_cast<std::size_t>(n)];
        EXPECT_EQ(s.Enabled, cases[n].enabled);
        EXPECT_EQ(s.Iptype, cases[n].type);
        EXPECT_EQ(s.Ip, cases[n].ip);
        EXPECT_EQ(s.Name, cases[n].enabled ? streams.Entry(n).Name() : "-");
        // A disabled stream imports a zero address even though its ETH_DA field was filled above.
        EXPECT_EQ(s.DA, cases[n].enabled ? (TMacAddress{2, 0, 0, 0, 0, static_cast<std::uint8_t>(n)})
                                         : TMacAddress{});
    }
    EXPECT_TRUE(data.IsVliadAll(asIPv4));
    EXPECT_TRUE(data.IsVliadAll(asIPv6));

    // stream 0 resolved anew; stream 1 resolved but its update already taken
    params.SetIntValue(ID_RESOLVE_TYPE, 0);
    params.SetIntValue(1740, 0x0003);
    data.ImportArpResolveCondition(params);
    ASSERT_TRUE(Read(ArpBlock(0x0003, {{0, {asDone, kMac}}, {1, {asDone, kMac}}})));
    // Stream 1 still has its resolved address, but no longer a pending update, and the export goes
    // by the latter.
    data.ClearArpResolveUpdateFlag(1);
    data.ExportStream(streams, sp, 0, false);
    data.ExportStream(streams, sp, 1, false);
    // The last byte changes from 0x00 to 0x5E, the end of kMac, while stream 1 below keeps its own
    // 0x01.
    EXPECT_EQ(streams.Entry(0).FindField("ETH_DA")->Value.AddressValue[5], 0x5E);
    EXPECT_EQ(streams.Entry(1).FindField("ETH_DA")->Value.AddressValue[5], 0x01);
    // With true the address goes to the entry's DA value instead of the ETH_DA field. The earlier
    // export did not use up stream 0's update, so it can be written again.
    data.ExportStream(streams, sp, 0, true);
    EXPECT_EQ(streams.Entry(0).DA.Value, kMac);
    data.ExportStream(streams, sp, 1, true);
    // Without a pending update the DA value is zero, not the address resolved before.
    EXPECT_EQ(streams.Entry(1).DA.Value, TMacAddress{});
}

TEST(ArpManager, StateTableOfALocalAndARemoteRun)
{
    // The callbacks only log, so `events` shows both which ones ran and in what order. The read
    // entry includes State as it was at the moment of the call.
    TArpManager mng(nullptr);
    std::vector<std::string> events;
    mng.OnDataChanged = [&](TArpManager &) { events.push_back("changed"); };
    mng.OnDataNeeded = [&](TArpManager &m) { events.push_back("read " + std::to_string(m.State)); };
    mng.OnApplyResolved = [&](TArpManager &) { events.push_back("apply"); };

    EXPECT_FALSE(mng.OnStop()); // nothing to stop
    EXPECT_EQ(mng.Data().NotifyStatus, psStop);

    // Stands for an abort left over from an earlier run; OnStart must drop it, or the new run
    // would be marked as aborted.
    mng.Data().Abort = true;
    EXPECT_TRUE(mng.OnStart());
    EXPECT_FALSE(mng.Data().Abort);
    EXPECT_EQ(mng.State, psWaitStart);
    // A module that has not begun yet also reports false. Taking that as the end would finish the
    // run before it started.
    mng.NotifyStatus(false); // not started yet: nothing
    EXPECT_EQ(mng.State, psWaitStart);
    struct Tick {
        bool start;
        TResolveState after;
    } local[] = {{true, psStart}, {true, psStart}, {false, psLastRead}, {false, psStop}, {false, psStop}};
    for (const Tick &t : local) {
        // The first false leads to psLastRead and only the second to psStop, so a run passes
        // through one more state before it ends.
        mng.NotifyStatus(t.start);
        EXPECT_EQ(mng.State, t.after);
        EXPECT_EQ(mng.Data().NotifyStatus, t.after);
    }
    // Three reads belong to the two running ticks and the first false one. That last read still
    // logs 2, because State moves on to psLastRead after it.
    EXPECT_EQ(events, (std::vector<std::string>{"changed", "read 2", "read 2", "read 2"}));

    events.clear();
    mng.Remote = true;
    mng.OnStart();
    mng.NotifyStatus(true);
    EXPECT_TRUE(mng.OnStop());
    EXPECT_EQ(mng.State, psWaitStop);
    EXPECT_EQ(mng.Data().NotifyStatus, psWaitStop);
    // A stop is already under way, so a second request is refused.
    EXPECT_FALSE(mng.OnStop());
    mng.NotifyStatus(true); // the module still runs: no read
    EXPECT_EQ(mng.State, psWaitStop);
    mng.NotifyStatus(false);
    EXPECT_EQ(mng.State, psLastRead);
    // Remote must last through psLastRead and falls only with psStop. The remote run then ends
    // with "apply", which the local run never logged.
    EXPECT_TRUE(mng.Remote);
    mng.NotifyStatus(false);
    EXPECT_EQ(mng.State, psStop);
    EXPECT_FALSE(mng.Remote);
    EXPECT_EQ(events, (std::vector<std::string>{"changed", "read 2", "read 3", "apply"}));
}

TEST_F(ArpData, ManagerReadsTheBlockThroughTheModuleLink)
{
    TArpManager mng(nullptr);
    // The manager owns its own data object, so the fixture's `data` and its helpers play no part
    // here.
    mng.Data().ImportArpResolveCondition(params);
    params.SetIntValue(1740, 1);
    mng.Data().ImportArpResolveCondition(params);
    mng.Data().Stream[0].Enabled = true;
    TCommControl comm(nullptr);
    // GetData returns false here although the block arrives; the read is judged by the counter and
    // the status text below.
    mng.OnDataNeeded = [&comm](TArpManager &m) { EXPECT_FALSE(m.GetData(comm)); };
    Block = ArpBlock(0x0001, {{0, {asExecuting}}});
    mng.OnStart();
    mng.NotifyStatus(true);
    // One running tick causes one read, and OnStart by itself causes none.
    EXPECT_EQ(Reads, 1);
    EXPECT_EQ(mng.Data().Result[0].Status, "Resolving...");
}

} // namespace
