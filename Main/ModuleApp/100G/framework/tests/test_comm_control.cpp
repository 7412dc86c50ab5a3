// TCommControl over a stand-in of the manager's unit link, defined here. The
// stand-in records every call and, like the unit link, refuses module data
// over 1,500 bytes with 1002.
#include "framework/CommControl.h"
#include "framework/CommDef.h"
#include "framework/ParamErrors.h"
#include "framework/ParamKinds.h"

#include "AmIf.h"
#include "ParamTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// One call to AmIfWriteModuleData, with the payload copied out, because the sender's buffer need
// not outlive the call.
struct Written {
    HQVCHANNEL channel;
    std::uint16_t id;
    std::vector<std::uint8_t> bytes;
};

// Works in both directions: tests set slot, info, haveInfo, result, answer and state beforehand,
// and the AmIf functions below fill in the rest for checking. GoogleTest builds a new fixture for
// each test, so these defaults hold again at the start of every test.
struct FakeLink {
    QVSLOTINFO slot{};
    QVCHANNELINFO info{};
    bool haveInfo = true;
    int infoCalls = 0;
    std::vector<Written> writes;
    int32_t result = 0; // answered by the reads and operations
    // The last read or operation.
    HQVCONNECTION connection = nullptr;
    uint32_t module = 0;
    // Holds two counts in one number, request count times 100 plus result count, so 101 means one
    // of each.
    uint32_t count = 0;
    uint32_t itemId = 0;
    std::vector<std::uint8_t> param;
    std::vector<std::uint8_t> answer;
    // Used in two ways: the module data read reports it as the size of its answer, while the
    // measurement read stores here the buffer size it was offered.
    uint32_t answerSize = 0;
    int32_t slotArg = 0;
    int32_t code = 0;
    int32_t state = 0;
};

// The AmIf functions have C signatures with no room for a context argument, so they reach the
// running test's link through this pointer. It is valid only between SetUp and TearDown; an AmIf
// call that touches it outside that span would dereference null.
FakeLink *Link = nullptr;

// The functions here compare or record these handles and do not dereference them. The two values
// differ, so a channel passed where a connection belongs shows up in the checks.
HQVCHANNEL const kChannel = reinterpret_cast<HQVCHANNEL>(0x1000);
HQVCONNECTION const kConnection = reinterpret_cast<HQVCONNECTION>(0x2000);

std::vector<std::uint8_t> Copy(const void *p, uint32_t n)
{
    const auto *b = static_cast<const std::uint8_t *>(p);
    // Two pointers cannot become a list of bytes, so the braces pick the iterator-range
    // constructor. With n of 0 the result is an empty vector, even for a null p.
    return {b, b + n};
}

void RecordRead(HQVCONNECTION connection, uint32_t module, uint32_t count, uint32_t resultCount,
                uint32_t itemId, const void *param, uint32_t paramSize)
{
    Link->connection = connection;
    Link->module = module;
    Link->count = count * 100 + resultCount;
    Link->itemId = itemId;
    Link->param = Copy(param, paramSize);
}

// The stand-in's answer into the response buffer, as far as it takes it.
void Answer(void *buffer, uint32_t capacity)
{
    // Copies the shorter of the two lengths and leaves the rest of the buffer as the caller had
    // it. Zeros found after a short answer must therefore have come from the caller.
    std::memcpy(buffer, Link->answer.data(), std::min<std::size_t>(Link->answer.size(), capacity));
}

} // namespace

extern "C" {

HQVCONNECTION AmIfGetConnection(void *slotOrChannel)
{
    // Any handle other than kChannel gets null, so a wrong one surfaces as a failed kConnection
    // comparison.
    return slotOrChannel == kChannel ? kConnection : nullptr;
}

QVCHANNELINFO *AmIfGetChannelInfo(HQVCHANNEL channel)
{
    // Counted before the lookup is decided, so that lookups which give null are counted too.
    ++Link->infoCalls;
    return channel == kChannel && Link->haveInfo ? &Link->info : nullptr;
}

int32_t AmIfWriteModuleData(HQVCHANNEL channel, uint32_t count, const QVDATAITEM *items)
{
    EXPECT_EQ(count, 1u);
    // Recorded before the size check, so a refused packet still appears in writes. The oversize
    // case relies on this to see its 1,501-byte attempt.
    Link->writes.push_back({channel, items->wDataID, Copy(items->lpData, items->dwSize)});
    return items->dwSize > 1500 ? 1002 : 0;
}

int32_t AmIfReadModuleDataEx(HQVCONNECTION connection, uint32_t module, uint32_t count,
                             const QVDATAITEM *request, uint32_t *resultCount, QVDATAITEM *result)
{
    RecordRead(connection, module, count, *resultCount, request->wDataID, request->lpData, request->dwSize);
    // A refusal returns before the buffer and dwSize are touched, so whatever the caller finds
    // there afterwards is its own doing.
    if (Link->result != 0)
        return Link->result;
    // Must come before the next line, which replaces the buffer's capacity in dwSize with the
    // reported answer size. That size is independent of the bytes copied, so a test can report a
    // short answer while the buffer is filled.
    Answer(result->lpData, result->dwSize);
    result->dwSize = Link->answerSize;
    return 0;
}

int32_t AmIfReadMeasureData(HQVCONNECTION connection, uint32_t module, uint32_t count,
                            const QVMEASUREREQUEST *request, uint32_t *resultCount, QVMEASURERESULT *result)
{
    RecordRead(connection, module, count, *resultCount, request->dwItemID, request->lpParam, request->dwSize);
    // Noted ahead of the result check, so the offered size is known for failed reads as well.
    // Unlike the module data read, dwSize itself is left unchanged.
    Link->answerSize = result->dwSize;
    if (Link->result != 0)
        return Link->result;
    Answer(result->lpData, result->dwSize);
    return 0;
}

int32_t AmIfInstructOperation(HQVCONNECTION connection, int32_t slot, int32_t code, int32_t *state)
{
    // The state is handed out even when the result is a failure code, so the two can be set
    // independently.
    Link->connection = connection;
    Link->slotArg = slot;
    Link->code = code;
    *state = Link->state;
    return Link->result;
}
}

namespace
{

using framework::TCommControl;
using framework::TParameter;
using framework::TParamMgr;
using paramtest::Hex;
using paramtest::LinkOrder;

// A parameter whose binary image is `size` bytes of one value.
class TBlobParameter : public TParameter
{
  public:
    TBlobParameter(std::uint16_t id, int size, std::uint8_t fill, framework::TParamFlags flags = 0)
        : TParameter(id, "Blob", flags), FSize(size), FFill(fill)
    {
    }
    std::string GetDisplayValue() const override { return {}; }
    void SetDisplayValue(const std::string &) override {}
    void Reset() override {}
    // Has to equal the number of bytes WriteBinary emits; both use FSize, so a test controls the
    // packet size exactly.
    int GetBinarySize() const override { return FSize; }
    void WriteBinary(framework::TStream &stream) const override
    {
        const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(FSize), FFill);
        stream.WriteBuffer(bytes.data(), bytes.size());
    }
    void ReadBinary(framework::TStream &) override {}
    std::unique_ptr<TParameter> Clone() const override
    {
        // Passes the flags on, so that a clone of a pfNoSet parameter is still pfNoSet.
        return std::make_unique<TBlobParameter>(ID(), FSize, FFill, Flags());
    }

  private:
    int FSize;
    std::uint8_t FFill;
};

class CommControlTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Slot 3 and channel 2 differ on purpose for the checks: mixing up the two numbers would
        // fail them.
        link.slot.dwSlotID = 3;
        link.info.dwChannelID = 2;
        link.info.lpSlotInfo = &link.slot;
        Link = &link;
    }
    void TearDown() override { Link = nullptr; }

    std::vector<std::uint16_t> Ids(const std::vector<TParameter *> &list)
    {
        std::vector<std::uint16_t> ids;
        for (auto *p : list)
            ids.push_back(p->ID());
        return ids;
    }

    // The failure message of SendParameters, "" when it succeeded.
    std::string SendError(TCommControl &comm, std::uint32_t group, const TParamMgr &params,
                          std::vector<TParameter *> *list = nullptr)
    {
        // A false return is reported as a test failure here, so "" from this helper alone does not
        // prove success. Only EParameterError is turned into text; other exceptions go on to
        // GoogleTest.
        try {
            EXPECT_TRUE(comm.SendParameters(group, params, list));
            return {};
        } catch (const framework::EParameterError &e) {
            return e.Message();
        }
    }

    FakeLink link;
};

// Group 2 is 48, 49, 52 in table order; the manager holds them in another
// order and beside a parameter of another group.
void AddGroup2(TParamMgr &params)
{
    using framework::fpHex;
    using framework::TIntParameter;
    // The multi-byte values have no repeated bytes, so a wrong byte order changes the packet.
    // Their images take 4, 1, 1 and 2 bytes in the order added.
    params.Add(std::make_unique<TIntParameter>(52, "c", 0x789ABCDE, 0, 0xFFFFFFFF, fpHex, 4, 0));
    params.Add(std::make_unique<TIntParameter>(64, "other", 1, 0, 255, fpHex, 1, 0));
    params.Add(std::make_unique<TIntParameter>(48, "a", 0x12, 0, 255, fpHex, 1, 0));
    params.Add(std::make_unique<TIntParameter>(49, "b", 0x3456, 0, 0xFFFF, fpHex, 2, 0));
}

TEST_F(CommControlTest, SmallGroupGoesOutAsOnePacketInModuleByteOrder)
{
    TParamMgr params(true);
    AddGroup2(params);
    // The head is four 4-byte fields: group 2, body length, item count 3 and 0. Each item has a
    // 2-byte id, a 2-byte field holding 3, then the value. The body is (4+1) + (4+2) + (4+4) = 19
    // bytes, which is the 0x13 in the head. Byte order applies to each field separately; the order
    // of fields stays the same.
    const struct {
        bool big;
        const char *bytes;
    } cases[] = {
        {true, "00 00 00 02 00 00 00 13 00 00 00 03 00 00 00 00 "
               "00 30 00 03 12 00 31 00 03 34 56 00 34 00 03 78 9A BC DE"},
        {false, "02 00 00 00 13 00 00 00 03 00 00 00 00 00 00 00 "
                "30 00 03 00 12 31 00 03 00 56 34 34 00 03 00 DE BC 9A 78"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.big ? "big-endian" : "little-endian");
        LinkOrder order(c.big);
        // The fixture's link serves both turns of the loop; without clearing, the second turn
        // would count two packets.
        link.writes.clear();
        TCommControl comm(kChannel);
        std::vector<TParameter *> list;
        EXPECT_EQ(SendError(comm, 2, params, &list), "");
        ASSERT_EQ(link.writes.size(), 1u);
        EXPECT_EQ(link.writes[0].channel, kChannel);
        EXPECT_EQ(link.writes[0].id, 2);
        EXPECT_EQ(Hex(link.writes[0].bytes), c.bytes);
        EXPECT_EQ(Ids(list), (std::vector<std::uint16_t>{48, 49, 52}));
    }
}

TEST_F(CommControlTest, GroupWithNothingToSendSendsNothingAndSucceeds)
{
    TParamMgr params(true);
    AddGroup2(params);
    TParamMgr noSet(true);
    // Uses the same three ids as group 2, so the flag is the only thing that can keep them from
    // being sent.
    for (std::uint16_t id : {48, 49, 52})
        noSet.Add(std::make_unique<TBlobParameter>(id, 4, 0xAA, framework::pfNoSet));
    TParamMgr empty(true);
    const struct {
        const char *name;
        std::uint32_t group;
        // A reference, so the managers above must outlive the table; no copy of a manager is made.
        const TParamMgr &params;
    } cases[] = {
        {"group without rows", 9999, params},
        {"every parameter pfNoSet", 2, noSet},
        {"no parameter of the group held", 2, empty},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TCommControl comm(kChannel);
        std::vector<TParameter *> list;
        EXPECT_EQ(SendError(comm, c.group, c.params, &list), "");
        // The writes are not cleared between cases, since no case may add one.
        EXPECT_TRUE(link.writes.empty());
        EXPECT_TRUE(list.empty());
    }
}

TEST_F(CommControlTest, AliasedGroupsCarryTheMappedIdInItemAndHead)
{
    LinkOrder order(true);
    // Gives group 44 a row for id 4400, so there is something to send for it.
    framework::AddSetDataEntry(44, 4400);
    TParamMgr params(true);
    for (std::uint16_t id : {129, 131, 4400})
        params.Add(std::make_unique<TBlobParameter>(id, 1, 0x5A));
    // The item is looked up under the original group, but the packet carries the mapped one:
    // groups 42 and 43 go out as 6, and 44 as 1. A 1-byte blob makes a body of 4 + 1 = 5 bytes,
    // hence the 5 in the expected head.
    const struct {
        std::uint32_t group;
        std::uint16_t item;
        const char *head_id;
        const char *item_bytes;
    } cases[] = {
        {42, 129, "00 00 00 06", "00 81 00 03 5A"},
        {43, 131, "00 00 00 06", "00 83 00 03 5A"},
        {44, 4400, "00 00 00 01", "11 30 00 03 5A"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.group);
        link.writes.clear();
        TCommControl comm(kChannel);
        EXPECT_EQ(SendError(comm, c.group, params), "");
        ASSERT_EQ(link.writes.size(), 1u);
        EXPECT_EQ(link.writes[0].id, framework::MapSetID(c.group));
        EXPECT_EQ(Hex(link.writes[0].bytes),
                  std::string(c.head_id) + " 00 00 00 05 00 00 00 01 00 00 00 00 " + c.item_bytes);
    }
    // Ids that map to themselves, including the targets 1 and 6 and the neighbours 41 and 45 of
    // the mapped range.
    for (std::uint32_t own : {0u, 1u, 5u, 6u, 41u, 45u, 53u})
        EXPECT_EQ(framework::MapSetID(own), own);
}

TEST_F(CommControlTest, GroupTitlesFirstMatchAndEmptyOtherwise)
{
    // Titles go by the group's own number, not its mapped one: 44 maps to 1, yet gets no title
    // although 1 has one.
    const struct {
        std::int64_t group;
        const char *title;
    } cases[] = {
        {1, "Test Pattern Settings"},
        {15, "Lane Mapping Settings"},
        {2, "Relative Skew Settings"},
        {5, "Port Settings"},
        {42, "Clock Settings"},
        {35, "TIM/PLM Settings"},
        {12, "Transceiver Settings"},
        {48, "Protocol Settings (ARP/ICMP)"},
        {53, "Protocol Settings (Ping)"},
        {43, ""},
        {44, ""},
        {-1, ""},
        {0, ""},
        {39, ""},
    };
    for (const auto &c : cases) {
        // Starts non-empty, so a group without a title passes only if SetIDTitle clears the
        // string.
        std::string title = "stale";
        framework::SetIDTitle(c.group, title);
        EXPECT_EQ(title, c.title) << c.group;
    }
}

// Each case is a group of its own with blob parameters of the given sizes.
// Every packet starts with its own head; the stand-in refuses over 1,500.
TEST_F(CommControlTest, PacketsAreFlushedAtTheSizeLimitAndItemsNeverSplit)
{
    LinkOrder order(true);
    struct Packet {
        std::size_t size;
        std::uint32_t count;
    };
    // A packet costs 16 bytes of head plus 4 bytes and the value for each item. Four items of 367
    // give 16 + 4 * 371 = 1,500, and a further 1-byte item needs its own packet of 16 + 5 = 21.
    // Two items of 700 give 1,424; a third would make 2,128, so it goes out alone with 720.
    const struct {
        const char *name;
        std::vector<int> sizes;
        // In the refused case the first item is flushed as 16 + 14 = 30 bytes, then the large one
        // is tried at 16 + 1,485 = 1,501. The error ends the send, so the last item has no packet
        // here.
        std::vector<Packet> packets; // every write attempted, in order
        const char *error;
    } cases[] = {
        {"exactly 1,500 bytes", {367, 367, 367, 367}, {{1500, 4}}, ""},
        {"one item more starts a new packet", {367, 367, 367, 367, 1}, {{1500, 4}, {21, 1}}, ""},
        {"large group in parts", {700, 700, 700}, {{1424, 2}, {720, 1}}, ""},
        {"1,480-byte item fills a packet alone", {1480}, {{1500, 1}}, ""},
        {"an item over 1,480 bytes goes alone and is refused",
         {10, 1481, 10},
         {{30, 1}, {1501, 1}},
         "Error on sending data (code=1002)"},
    };
    std::uint32_t group = 900;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ++group;
        link.writes.clear();
        TParamMgr params(true);
        // Ids start at ten times the group, 9010 for group 901, which leaves ten ids per case
        // before they would run into the next group's.
        std::uint16_t id = static_cast<std::uint16_t>(group * 10);
        for (int size : c.sizes) {
            framework::AddSetDataEntry(group, id);
            // The fill is the low byte of the id, so neighbouring items differ and a swapped or
            // shifted value is noticed.
            params.Add(std::make_unique<TBlobParameter>(id, size, static_cast<std::uint8_t>(id)));
            ++id;
        }
        TCommControl comm(kChannel);
        EXPECT_EQ(SendError(comm, group, params), c.error);
        ASSERT_EQ(link.writes.size(), c.packets.size());
        // Runs on across the packets of a case, so an item lost or repeated at a packet boundary
        // breaks the id check.
        std::uint16_t next = static_cast<std::uint16_t>(group * 10);
        for (std::size_t i = 0; i < c.packets.size(); ++i) {
            SCOPED_TRACE(i);
            const auto &b = link.writes[i].bytes;
            ASSERT_EQ(b.size(), c.packets[i].size);
            framework::TMemoryStream s(b);
            EXPECT_EQ(framework::ReadNetValue(s, 4), group);
            // The length field covers the items only, without the 16-byte head.
            EXPECT_EQ(framework::ReadNetValue(s, 4), b.size() - 16);
            EXPECT_EQ(framework::ReadNetValue(s, 4), c.packets[i].count);
            EXPECT_EQ(framework::ReadNetValue(s, 4), 0u);
            // The items follow one another whole, in table order.
            for (std::uint32_t k = 0; k < c.packets[i].count; ++k, ++next) {
                EXPECT_EQ(framework::ReadNetValue(s, 2), next);
                EXPECT_EQ(framework::ReadNetValue(s, 2), 3u);
                // The distance from the case's first id is the index into sizes: id 9012 in group
                // 901 gives index 2.
                const auto size = static_cast<std::size_t>(c.sizes[next - group * 10]);
                std::vector<std::uint8_t> value(size);
                s.ReadBuffer(value.data(), size);
                EXPECT_EQ(value, std::vector<std::uint8_t>(size, static_cast<std::uint8_t>(next)));
            }
            // Nothing may follow the last counted item.
            EXPECT_EQ(s.Position(), s.Size());
        }
    }
}

TEST_F(CommControlTest, SlotAndChannelAreAskedOnceOnFirstUse)
{
    {
        TCommControl comm(kChannel);
        EXPECT_EQ(comm.Connection(), kConnection);
        // Getting the connection must not trigger the channel lookup; the three number queries
        // below then share a single one.
        EXPECT_EQ(link.infoCalls, 0);
        EXPECT_EQ(comm.ChannelNo(), 2);
        EXPECT_EQ(comm.SlotNo(), 3);
        EXPECT_EQ(comm.SlotNo(), 3);
        EXPECT_EQ(link.infoCalls, 1);
    }
    // With no slot info the channel number is 0 too, although dwChannelID still holds 2.
    link.info.lpSlotInfo = nullptr;
    {
        TCommControl comm(kChannel);
        EXPECT_EQ(comm.SlotNo(), 0);
        EXPECT_EQ(comm.ChannelNo(), 0);
    }
    link.haveInfo = false;
    link.infoCalls = 0;
    {
        TCommControl comm(kChannel);
        EXPECT_EQ(comm.SlotNo(), 0);
        EXPECT_EQ(comm.ChannelNo(), 0);
        // A failed lookup is remembered as well: the second query does not ask again.
        EXPECT_EQ(link.infoCalls, 1);
    }
}

TEST_F(CommControlTest, ModuleDataReadsConvertTheAddressAndTheAnswer)
{
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        LinkOrder order(big);
        TCommControl comm(kChannel);
        link.result = 0;
        // Eight distinct bytes serve both widths; the 32-bit read has room for the first four
        // only.
        link.answer = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
        link.answerSize = 4;
        std::uint32_t v32 = 0;
        ASSERT_TRUE(comm.ReadDataEx32(0x21, 0x11223344, v32));
        EXPECT_EQ(link.connection, kConnection);
        EXPECT_EQ(link.module, 3u);
        EXPECT_EQ(link.count, 101u);
        EXPECT_EQ(link.itemId, 0x21u);
        EXPECT_EQ(Hex(link.param), big ? "11 22 33 44" : "44 33 22 11");
        EXPECT_EQ(v32, big ? 0x01020304u : 0x04030201u);

        std::int64_t v64 = 0;
        link.answerSize = 8;
        ASSERT_TRUE(comm.ReadDataEx64(0x22, 7, v64));
        // The address is sent as 4 bytes for the 64-bit read too.
        EXPECT_EQ(Hex(link.param), big ? "00 00 00 07" : "07 00 00 00");
        EXPECT_EQ(v64, big ? 0x0102030405060708 : 0x0807060504030201);

        // The answer's size comes back; a refusal keeps the caller's size
        // and value.
        std::uint8_t buf[8] = {};
        std::uint32_t size = sizeof buf;
        link.answerSize = 5;
        ASSERT_TRUE(comm.ReadDataEx(0x23, nullptr, 0, buf, size));
        EXPECT_EQ(size, 5u);
        link.result = 7;
        size = sizeof buf;
        EXPECT_FALSE(comm.ReadDataEx(0x23, nullptr, 0, buf, size));
        EXPECT_EQ(size, 8u);
        v32 = 99;
        EXPECT_FALSE(comm.ReadDataEx32(0x21, 0, v32));
        EXPECT_EQ(v32, 99u);

        // An answer shorter than the value is a failed read: the caller's
        // value stays.
        link.result = 0;
        struct Short {
            std::uint32_t answer_size;
            // Size 4 is enough for the 32-bit read but short for the 64-bit one, so it is listed
            // only as wide. The fake link still fills the buffer, so the reported size is the only
            // sign of a short answer.
            bool wide;
        } shorts[] = {{0, false}, {3, false}, {0, true}, {4, true}, {7, true}};
        for (const Short &s : shorts) {
            SCOPED_TRACE(s.answer_size);
            link.answerSize = s.answer_size;
            v32 = 99;
            v64 = 99;
            EXPECT_FALSE(s.wide ? comm.ReadDataEx64(0x22, 7, v64) : comm.ReadDataEx32(0x21, 0, v32));
            EXPECT_EQ(v32, 99u);
            EXPECT_EQ(v64, 99);
        }
    }
}

TEST_F(CommControlTest, MeasurementReadPassesTheSlotInHostOrderAndZeroFills)
{
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        LinkOrder order(big);
        TCommControl comm(kChannel);
        // The previous turn of the loop ended with a refusal code that would otherwise carry over.
        link.result = 0;
        link.answer = {0xAB, 0xCD};
        // Filled with 9 so that the zeros after the two answered bytes can only come from the read
        // clearing the buffer.
        std::uint8_t buf[6] = {9, 9, 9, 9, 9, 9};
        ASSERT_TRUE(comm.ReadMeasData(0x300, buf, sizeof buf));
        EXPECT_EQ(link.connection, kConnection);
        EXPECT_EQ(link.module, 3u);
        EXPECT_EQ(link.count, 101u);
        EXPECT_EQ(link.itemId, 0x300u);
        // The same bytes are expected for both link orders, slot 3 being passed as the host stores
        // it. The text assumes a little-endian host.
        EXPECT_EQ(Hex(link.param), "03 00 00 00 00 00 00 00");
        EXPECT_EQ(link.answerSize, 6u);
        EXPECT_EQ(Hex({buf, buf + 6}), "AB CD 00 00 00 00");

        link.result = 5;
        std::fill(std::begin(buf), std::end(buf), 9);
        EXPECT_FALSE(comm.ReadMeasData(0x300, buf, sizeof buf));
        // After a refusal the caller finds zeros, not its old content, unlike the module data
        // reads, which keep the caller's value.
        EXPECT_EQ(Hex({buf, buf + 6}), "00 00 00 00 00 00");
    }
}

TEST_F(CommControlTest, OperationGoesToTheSlotAndGivesItsState)
{
    TCommControl comm(kChannel);
    link.state = 0x8001;
    std::uint32_t state = 0;
    EXPECT_TRUE(comm.DoOperation(30009, state));
    EXPECT_EQ(link.connection, kConnection);
    // The slot number comes from the channel info set up by the fixture, not from the caller.
    EXPECT_EQ(link.slotArg, 3);
    EXPECT_EQ(link.code, 30009);
    EXPECT_EQ(state, 0x8001u);
    link.result = 3;
    EXPECT_FALSE(comm.DoOperation(30010, state));
    EXPECT_EQ(link.code, 30010);
}

} // namespace
