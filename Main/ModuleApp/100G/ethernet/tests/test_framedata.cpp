/*
 * Exercises the frame data class over the 100G format definition: a comma-separated list of header
 * IDs picks the headers, and the tests check the field layout, values and bytes that follow from
 * it. Setting the list only marks the format as changed. The next query, such as TotalSize or
 * FindField, rebuilds the fields, carries over edited values by field ID and fires OnFormatChange,
 * so errors and events appear at the query. Field pointers therefore last only until the first
 * query after a list change. The last tests cover the header list, its comma text and the string
 * joiner by themselves.
 */
#include "engine/BitStream.h"
#include "engine/FrameData.h"
#include "engine/FrameDef100G.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ethernet;
using framework::EStreamError;
using framework::TMemoryStream;

namespace
{

// Each test gets a fresh instance. The definition is declared before the data that holds a raw
// pointer to it, so it is destroyed after the data.
class FrameDataTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        def = BuildFrameFormatDef();
        data.SetFrameFormat(def.get());
        data.OnFormatChange = [this](TFrameData &) { ++events; };
    }

    // Leaves the rebuild pending: nothing is laid out and no event is counted until a query
    // follows.
    void Use(const char *ids) { data.HeaderList().SetIDs(ids); }

    std::unique_ptr<TFrameFormatDef> def;
    TFrameData data;
    int events = 0;
};

} // namespace

TEST_F(FrameDataTest, LaysOutHeadersAndFieldsFromTheFrameStart)
{
    Use("VLAN1,IPV4");
    // 12 address bytes, 4 tag bytes and 2 EtherType bytes make 18 for Ethernet, and IPv4 adds 20.
    EXPECT_EQ(data.TotalSize(), 38);
    EXPECT_EQ(data.HeaderOffsetBytes("IPV4"), 18);
    EXPECT_EQ(data.HeaderOffsetBytes("ipv4"), 18);
    EXPECT_EQ(data.HeaderOffsetBytes("VLAN1"), 0);
    // A header the format knows but the list does not choose has no offset, so -1 stands for
    // absent, as 0 is a real offset.
    EXPECT_EQ(data.HeaderOffsetBytes("IPV6"), -1);
    EXPECT_EQ(data.FieldOffsetBits("IPV4_TTL"), 8 * 18 + 64);
    EXPECT_EQ(data.FieldOffsetBits("ETH_SA"), 48);
    // The tag starts behind the two addresses at bit 96; TPID (16), PCP (3) and CFI (1) precede
    // the VID, hence 96 + 20.
    EXPECT_EQ(data.FieldOffsetBits("VLAN1_VID"), 96 + 20);
    EXPECT_EQ(data.FieldOffsetBits("ETH_TYPE"), 128);
    EXPECT_EQ(data.FieldOffsetBits("IPV6_VER"), -1);
    EXPECT_EQ(data.FindHeader("IPV4")->Name, "IPv4");
    EXPECT_EQ(data.FindHeader("ARP"), nullptr);

    const auto &info = data.HeaderInfo();
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(info[1].Size, 20);
    EXPECT_EQ(info[1].Offset, 18);
    // All the queries above share one rebuild, so a single event is counted.
    EXPECT_EQ(events, 1);

    // Offsets grow by every field's width, without gaps.
    int expected = 0;
    data.ForFields([&](TFieldData &f) {
        EXPECT_EQ(f.Offset, expected) << f.Def->ID;
        expected += f.Def->Bits;
        return true;
    });
    EXPECT_EQ(expected, 38 * 8);
}

TEST_F(FrameDataTest, UnknownIdsAreSkipped)
{
    // Layout is lenient: an ID it cannot find adds no bytes and raises no error, which leaves the
    // plain Ethernet header of 6 + 6 + 2 bytes. THeaderList::Validate is the strict check.
    Use("FOO,NONE,BAR");
    EXPECT_EQ(data.TotalSize(), 14);
    EXPECT_EQ(data.HeaderInfo().size(), 1u);
    EXPECT_EQ(data.HeaderList().MakeName(*def, "+"), "Ethernet");
}

TEST_F(FrameDataTest, HeaderChangeKeepsEditedValuesButNotReadOnlyOnes)
{
    Use("NONE");
    const TFieldValue da = TFieldValue::Address({0x02, 0x11, 0x22, 0x33, 0x44, 0x55});
    data.FindField("ETH_DA")->Value = da;
    data.FindField("ETH_SA")->Value = TFieldValue::Address({0x02, 0, 0, 0, 0, 0x01});
    data.FindField("ETH_TYPE")->Value.SetValue(0x0800);

    // ETH_DA and ETH_TYPE exist in both layouts and keep their edits, while the new tag fields
    // start from their defaults (TPID 0x8100, CFI 1).
    Use("MPLS_TP1_NOCW,VLAN1");
    EXPECT_TRUE(data.FormatChanged());
    data.FindField("MPLS_TP_BTM1")->Value.SetValue(0); // read-only: not kept
    data.FindField("MPLS_TP_TTL1")->Value.SetValue(3);
    EXPECT_EQ(data.FindField("ETH_DA")->Value, da);
    EXPECT_EQ(data.FindField("ETH_TYPE")->Value, TFieldValue::Int(0x0800));
    EXPECT_EQ(data.FindField("VLAN1_TPID")->Value, TFieldValue::Int(0x8100));
    EXPECT_EQ(data.FindField("VLAN1_CFI")->Value, TFieldValue::Int(1));
    // One event for each of the two lists, fired by the first query after it.
    EXPECT_EQ(events, 2);

    // The header ID differs from MPLS_TP1_NOCW, yet the TTL of 3 survives because values are
    // matched by field ID, not by header. The read-only BTM field returns to its default of 1.
    Use("MPLS_TP1,VLAN1");
    EXPECT_EQ(data.FindField("MPLS_TP_BTM1")->Value, TFieldValue::Int(1));
    EXPECT_EQ(data.FindField("MPLS_TP_TTL1")->Value, TFieldValue::Int(3));

    // An explicit update without preserving starts from the defaults, silently.
    data.Update(false);
    EXPECT_EQ(data.FindField("ETH_DA")->Value, TFieldValue::Address({}));
    // The third event belongs to the MPLS_TP1 list; Update(false) adds none.
    EXPECT_EQ(events, 3);

    // A new format marks the data changed; the same one does not.
    data.SetFrameFormat(def.get());
    EXPECT_FALSE(data.FormatChanged());
}

TEST_F(FrameDataTest, FindTagFirstOrLast)
{
    Use("MPLS_TP1_NOCW,NONE");
    // Both headers carry a field tagged MAC_DA. Passing true yields the one further back in the
    // frame, the Ethernet address; passing false yields the outer one at the start.
    EXPECT_EQ(data.FindTag("MAC_DA", true)->Def->ID, "ETH_DA");
    EXPECT_EQ(data.FindTag("MAC_DA", false)->Def->ID, "MPLS_TP_DA");
    EXPECT_EQ(data.FindTag("mac_da", false)->HeaderID, "MPLS_TP1_NOCW");
    EXPECT_EQ(data.FindTag("IPV4_DA", false), nullptr);
    EXPECT_EQ(data.FindField("eth_da"), nullptr); // the map key is exact

    Use("NONE,IPV6");
    // Tags are roles shared between headers: the IPv6 destination also answers to IPV4_DA, so a
    // caller can ask for the IP destination without knowing the version.
    EXPECT_EQ(data.FindTag("IPV4_DA", false)->Def->ID, "IPV6_DA");
}

TEST_F(FrameDataTest, FieldNames)
{
    Use("VLAN2,IPV4");
    // The full form joins header, group, row and field captions; the compact form keeps only the
    // header and the field's short name. Expected texts must match the captions in the format
    // definition letter for letter.
    EXPECT_EQ(data.FieldName("VLAN1_TPID", false, " / "), "Ethernet / VLAN Tags / VLAN 1 / TPID");
    EXPECT_EQ(data.FieldName("VLAN1_TPID", true, "."), "Ethernet.TPID");
    EXPECT_EQ(data.FieldName("ETH_DA", false, " / "), "Ethernet / Destination Address");
    EXPECT_EQ(data.FieldName("ETH_DA", true, " / "), "Ethernet / DA");
    EXPECT_EQ(data.FieldName("IPV4_PLEN", true, "."), "IPv4.Lengh");
    EXPECT_EQ(data.FieldName("NOPE", false, "."), "");

    Use("B_TAG,NONE");
    // The PBB group has no caption: only the row caption shows.
    EXPECT_EQ(data.FieldName("PBB_I_SID", false, "/"), "PBB/I-TAG/SID");
    EXPECT_EQ(data.HeaderList().MakeName(*def, ", "), "PBB (B-Tag), Ethernet");
}

TEST(FrameDataFieldName, NamesAFieldFoundBeforeTheHeaderListChanged)
{
    // The query rebuilds the fields, which frees the one it is given: it must
    // have read what it needs first (AddressSanitizer shows a slip here).
    auto def = BuildFrameFormatDef();
    // Each case looks up a field under the list "before", switches to "after" and then asks for
    // the name by reference.
    struct {
        const char *before, *field, *after;
        bool compact;
        const char *name;
    } cases[] = {
        {"NONE", "ETH_DA", "VLAN1", false, "Ethernet / Destination Address"},
        {"VLAN1,IPV4", "VLAN1_TPID", "VLAN1,IPV6", false, "Ethernet / VLAN Tags / VLAN 1 / TPID"},
        // The field's header need not be chosen any longer.
        {"VLAN2,IPV4", "VLAN2_VID", "VLAN1,IPV4", false, "Ethernet / VLAN Tags / VLAN 2 / VID"},
        {"NONE,IPV4", "IPV4_PLEN", "NONE", true, "IPv4 / Lengh"},
        {"B_TAG,NONE", "PBB_I_SID", "", false, "PBB / I-TAG / SID"},
    };
    for (const auto &c : cases) {
        TFrameData data;
        data.SetFrameFormat(def.get());
        data.HeaderList().SetIDs(c.before);
        const TFieldData *field = data.FindField(c.field);
        ASSERT_NE(field, nullptr) << c.field;
        // No query may come between this call and FieldName. It would run the pending rebuild
        // early and leave the pointer dangling before FieldName gets it.
        data.HeaderList().SetIDs(c.after);
        EXPECT_EQ(data.FieldName(*field, c.compact, " / "), c.name) << c.before << " -> " << c.after;
        // A cleared flag proves that the rebuild really ran inside FieldName, so the case did test
        // what it is meant to.
        EXPECT_FALSE(data.FormatChanged());
    }
}

TEST_F(FrameDataTest, SaveLoadRoundTripAndShortLoad)
{
    Use("VLAN1,IPV4");
    data.FindField("ETH_DA")->Value = TFieldValue::Address({0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF});
    data.FindField("VLAN1_VID")->Value.SetValue(0x123);
    data.FindField("VLAN1_PCP")->Value.SetValue(5);
    data.FindField("IPV4_DA")->Value = TFieldValue::Address({10, 1, 2, 3});

    TMemoryStream out;
    data.SaveToStream(out);
    const std::vector<std::uint8_t> bytes = out.Bytes();
    ASSERT_EQ(bytes.size(), 38u);
    const std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + 18);
    // Twelve address bytes come first, then TPID 0x8100. PCP 5 (101), CFI 1 and VID 0x123 pack
    // into 0xB123, and the untouched EtherType is written as 0.
    EXPECT_EQ(head, (std::vector<std::uint8_t>{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0, 0, 0, 0, 0, 0, 0x81,
                                               0x00, 0xB1, 0x23, 0x00, 0x00}));
    EXPECT_EQ(bytes[18], 0x45);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 4, bytes.end()),
              (std::vector<std::uint8_t>{10, 1, 2, 3}));

    TFrameData other;
    other.SetFrameFormat(def.get());
    other.HeaderList().SetIDs("VLAN1,IPV4");
    TMemoryStream in(bytes);
    other.LoadFromStream(in);
    // Walks every field, so read-only ones must come back from the stream as well.
    data.ForFields([&](TFieldData &f) {
        EXPECT_EQ(other.FindField(f.Def->ID)->Value, f.Value) << f.Def->ID;
        return true;
    });

    // Running out of bytes fails; what was read before stays.
    TFrameData shortly;
    shortly.SetFrameFormat(def.get());
    shortly.HeaderList().SetIDs("VLAN1,IPV4");
    // Twenty bytes hold the 18 of tagged Ethernet and the first two of IPv4, so reading breaks off
    // right behind IPV4_TOS.
    TMemoryStream partial(std::span<const std::uint8_t>(bytes.data(), 20));
    EXPECT_THROW(shortly.LoadFromStream(partial), EStreamError);
    EXPECT_EQ(shortly.FindField("VLAN1_VID")->Value, TFieldValue::Int(0x123));
    EXPECT_EQ(shortly.FindField("IPV4_TOS")->Value, TFieldValue::Int(0));
}

TEST_F(FrameDataTest, DumpHeaderWritesOneHeaderOnly)
{
    Use("NONE,IPV4");
    TMemoryStream ip;
    data.DumpHeader(ip, "IPV4");
    // These are the defaults with no edits: version 4 with five header words, TTL 0x40, protocol
    // 0x11 and a zero checksum.
    EXPECT_EQ(ip.Bytes(), (std::vector<std::uint8_t>{0x45, 0, 0,    0,    0, 0, 0x40, 0,    0x40, 0x11,
                                                     0,    0, 0xC0, 0xA8, 0, 0, 0xC0, 0xA8, 0,    0}));
    TMemoryStream none;
    // Neither an unknown nor an unchosen header throws; the stream just stays empty.
    data.DumpHeader(none, "NOSUCH");
    data.DumpHeader(none, "IPV6"); // known to the format, not chosen
    EXPECT_EQ(none.Size(), 0);
}

TEST_F(FrameDataTest, CopyTakesHeadersAndValuesOnlyOverTheSameFormat)
{
    Use("VLAN1,IPV4");
    data.FindField("VLAN1_VID")->Value.SetValue(42);

    TFrameData copy;
    copy.SetFrameFormat(def.get());
    copy.Copy(data);
    EXPECT_EQ(copy.HeaderList().IDs(), "VLAN1,IPV4");
    EXPECT_EQ(copy.FindField("VLAN1_VID")->Value, TFieldValue::Int(42));
    EXPECT_EQ(copy.TotalSize(), 38);

    // Read-only values are copied too: the copy is the same frame.
    data.FindField("IPV4_PLEN")->Value.SetValue(106);
    data.FindField("IPV4_CHKSUM")->Value.SetValue(0xB932);
    data.FindField("VLAN1_CFI")->Value.SetValue(0);
    TFrameData ro_copy;
    ro_copy.SetFrameFormat(def.get());
    ro_copy.Copy(data);
    EXPECT_EQ(ro_copy.FindField("IPV4_PLEN")->Value, TFieldValue::Int(106));
    EXPECT_EQ(ro_copy.FindField("IPV4_CHKSUM")->Value, TFieldValue::Int(0xB932));
    EXPECT_EQ(ro_copy.FindField("VLAN1_CFI")->Value, TFieldValue::Int(0));
    TMemoryStream a;
    TMemoryStream b;
    data.SaveToStream(a);
    ro_copy.SaveToStream(b);
    EXPECT_EQ(a.Bytes(), b.Bytes());

    // Built the same way but a separate object. Formats are compared by identity, so Copy leaves
    // the receiver's headers alone.
    auto other_def = BuildFrameFormatDef();
    TFrameData foreign;
    foreign.SetFrameFormat(other_def.get());
    foreign.HeaderList().SetIDs("NONE");
    foreign.Copy(data);
    EXPECT_EQ(foreign.HeaderList().IDs(), "NONE");
    EXPECT_EQ(foreign.TotalSize(), 14);
}

TEST_F(FrameDataTest, DuplicateFieldIdsFailAndKeepTheOldLayout)
{
    Use("NONE");
    ASSERT_EQ(data.TotalSize(), 14);
    Use("ICMPV6_NS,ICMPV6_NA"); // both hold ICMPV6_TYPE
    // SetIDs accepts the pair. The clash shows only when the rebuild has to file two fields under
    // one ID, and after it another list can be chosen normally.
    EXPECT_THROW(data.TotalSize(), EFieldDef);
    data.HeaderList().SetIDs("NONE");
    EXPECT_EQ(data.TotalSize(), 14);
}

TEST(HeaderList, ValidateNeedsKnownIdsInRisingLayers)
{
    auto def = BuildFrameFormatDef();
    // Layers must rise strictly, so two headers of one layer fail just like a falling order. An
    // empty list passes, and case does not matter.
    struct {
        const char *ids;
        bool valid;
    } cases[] = {
        {"", true},           {"NONE", true},       {"MPLS_TP2,I_TAG,VLAN1,MPLS1,IPV4,ICMPV4_ECHO", true},
        {"vlan1,ipv6", true}, {"IPV4,NONE", false}, {"VLAN1,VLAN2", false},
        {"NONE,FOO", false},  {"IPV4,IPV4", false},
    };
    for (const auto &c : cases) {
        THeaderList list;
        list.SetIDs(c.ids);
        EXPECT_EQ(list.Validate(*def), c.valid) << c.ids;
    }
}

TEST(HeaderList, CommaTextRoundTripsAndReportsChanges)
{
    // A blank separates items unless quoted, and a quote inside an item is doubled. Empty text
    // means no items, so a single empty item has to be written as a pair of quotes to stay
    // distinct.
    struct {
        const char *text;
        std::vector<std::string> items;
        const char *written;
    } cases[] = {
        {"VLAN1,IPV4", {"VLAN1", "IPV4"}, "VLAN1,IPV4"},
        {"  NONE , IPV6 ", {"NONE", "IPV6"}, "NONE,IPV6"},
        {"A B", {"A", "B"}, "A,B"},
        {"\"A B\",\"say \"\"hi\"\"\"", {"A B", "say \"hi\""}, "\"A B\",\"say \"\"hi\"\"\""},
        {"A,", {"A", ""}, "A,"},
        {"", {}, ""},
        {"\"\"", {""}, "\"\""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FromCommaText(c.text), c.items) << c.text;
        EXPECT_EQ(ToCommaText(c.items), c.written) << c.text;
    }

    int changes = 0;
    THeaderList list;
    list.OnChange = [&] { ++changes; };
    list.Add("NONE");
    list.SetIDs("VLAN1");
    list.Clear();
    // Add, SetIDs and Clear report once each.
    EXPECT_EQ(changes, 3);
}

// The separator goes only between two parts that hold text, so empty captions leave no stray " / "
// at the ends or in the middle.
TEST(StringJoin, SkipsEmptyParts)
{
    TStringJoin join(" / ");
    join.Append("");
    join.Append("a");
    join.Append("");
    join.Append("b");
    EXPECT_EQ(join.ToString(), "a / b");
    EXPECT_EQ(TStringJoin(",").ToString(), "");
}
