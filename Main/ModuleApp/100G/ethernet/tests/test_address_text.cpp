// Address texts and hex of parameters and of stream header fields, and the
// ping function's VLAN tags.
#include "app/EthernetParams.h"
#include "engine/AddressText.h"
#include "engine/FrameDef100G.h"
#include "engine/HeaderPattern.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace ethernet;
using framework::TBinaryParameter;
using framework::TParamMgr;

namespace
{

// A stream's header as its entry shows it: no fields for a custom pattern.
struct PatternEntry {
    // DA and SA are declared ahead of Pattern, so they are already zeroed when their addresses are
    // passed to it.
    explicit PatternEntry(const TFrameFormatDef *def) : Pattern(def, &DA, &SA) {}
    TFieldData *FindField(const std::string &field_id)
    {
        // An imported pattern is raw bytes without named fields. The null returned here is what
        // the stream text functions have to show as "(none)".
        return Pattern.IsImported() ? nullptr : Pattern.FrameData()->FindField(field_id);
    }
    framework::TMacAddress DA{};
    framework::TMacAddress SA{};
    THeaderPattern Pattern;
};

// The two halves of an IPv6 address (ids 10, 11) and an IPv4 address (id 20).
struct AddressParams {
    // Ids 12 and 21 stay unregistered on purpose: the tests for missing parameters use them as the
    // absent partner of 11 and as an absent IPv4 address.
    AddressParams() : Mgr(true)
    {
        Mgr.Add(std::make_unique<TBinaryParameter>(10, "IPv6 high", false, 0));
        Mgr.Add(std::make_unique<TBinaryParameter>(11, "IPv6 low", false, 0));
        Mgr.Add(std::make_unique<TBinaryParameter>(20, "IPv4", false, 0));
    }
    void SetIPv6(const std::array<std::uint8_t, 16> &bytes)
    {
        auto *high = dynamic_cast<TBinaryParameter *>(Mgr.FindFromID(10));
        auto *low = dynamic_cast<TBinaryParameter *>(Mgr.FindFromID(11));
        for (int i = 0; i < 8; ++i) {
            // Byte 7 is the highest of the 64-bit value, so the address's first byte goes there:
            // 2001:DB8::1 gives high 0x20010DB800000000 and low 1. IPv4 parameters use the
            // opposite order, with the first byte lowest.
            high->SetBytes(7 - i, bytes[static_cast<std::size_t>(i)]);
            low->SetBytes(7 - i, bytes[static_cast<std::size_t>(i + 8)]);
        }
    }
    TParamMgr Mgr;
};

} // namespace

// The first run of zero groups becomes "::", even a single group with a longer run after it:
// 1:0:2:0:0:3:0:4 gives 1::2:0:0:3:0:4. Later zeros stay written out. Groups lose leading zeros
// and turn to upper case, a group that is not hex counts as 0, and an address of zeros only, or an
// empty text, gives "::0" rather than a bare "::".
TEST(CompressIPv6Text, FirstZeroRunOnly)
{
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"0:0:0:0:0:0:0:0", "::0"},
        {"0000:0000:0000:0000:0000:0000:0000:0000", "::0"},
        {"", "::0"},
        {"FE80:0:0:0:0:0:0:0", "FE80::"},
        {"2001:DB8:0:0:0:0:0:0", "2001:DB8::"},
        {"1:0:2:0:0:3:0:4", "1::2:0:0:3:0:4"},
        {"1:0:0:0:0:2:0:3", "1::2:0:3"},
        {"fe80:0000:0000:0000:0000:0000:0000:0001", "FE80::1"},
        {"0:0:0:0:0:0:0:1", "::1"},
        {"0:1:0:0:0:0:0:0", "::1:0:0:0:0:0:0"},
        {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
        {"00AB:0C:0:0:0:0:0:FFFF", "AB:C::FFFF"},
        {"XYZ:1:0:0:0:0:0:0", "::1:0:0:0:0:0:0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompressIPv6Text(c.text), c.expected) << c.text;
}

// Feeds the same 16 bytes through two routes, a pair of binary parameters and a stream's header
// field, and expects one text from both. In the fourth case the bytes 0,1, 0,0, 0,2 and so on form
// the groups 1:0:2:0:0:3:0:4, which shows that the first-run rule applies here too.
TEST(IPv6Text, ParametersAndStreamFieldGiveTheSameText)
{
    // Kept outside the loop so that the definition outlives the entries, which are given only its
    // raw pointer.
    const auto def = BuildFrameFormatDef();
    const struct {
        std::array<std::uint8_t, 16> bytes;
        const char *expected;
    } cases[] = {
        {{0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01}, "2001:DB8::1"},
        {{}, "::0"},
        {{0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "FE80::"},
        {{0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 3, 0, 0, 0, 4}, "1::2:0:0:3:0:4"},
        {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x0F, 0xED, 0xCB, 0xA9, 0x87, 0x65, 0x43, 0x21},
         "1234:5678:9ABC:DEF0:FED:CBA9:8765:4321"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        AddressParams params;
        params.SetIPv6(c.bytes);
        EXPECT_EQ(IPv6ParamsText(params.Mgr, 10), c.expected);

        PatternEntry entry(def.get());
        // The header list comes first: IPV6_DA exists as a field only once an IPv6 header is in
        // the stack.
        entry.Pattern.FrameData()->HeaderList().SetIDs("VLAN1,IPV6");
        entry.FindField("IPV6_DA")->Value = TFieldValue::Address(c.bytes);
        EXPECT_EQ(StreamIPv6FieldText("IPV6_DA", entry), c.expected);
    }
}

TEST(IPv4Text, ParametersAndStreamField)
{
    AddressParams params;
    auto *p = dynamic_cast<TBinaryParameter *>(params.Mgr.FindFromID(20));
    p->SetValue(DefaultIPv4Address());
    EXPECT_EQ(IPv4ParamText(params.Mgr, 20), "192.168.0.0");
    EXPECT_EQ(IPv4ParamToHex(params.Mgr, 20), "C0A80000");
    // Lowest byte first this is C0, A8, 01, 01, hence 192.168.1.1. The hex text follows address
    // order as well, so it reads C0A80101 and not the number's own digits.
    p->SetValue(0x0101A8C0);
    EXPECT_EQ(IPv4ParamText(params.Mgr, 20), "192.168.1.1");
    EXPECT_EQ(IPv4ParamToHex(params.Mgr, 20), "C0A80101");

    const auto def = BuildFrameFormatDef();
    PatternEntry entry(def.get());
    entry.Pattern.FrameData()->HeaderList().SetIDs("NONE,IPV4");
    entry.FindField("IPV4_DA")->Value = TFieldValue::Address({172, 16, 254, 3});
    EXPECT_EQ(StreamIPv4FieldText("IPV4_DA", entry), "172.16.254.3");

    entry.FindField("ETH_DA")->Value = TFieldValue::Address({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
    framework::TMacAddress mac{};
    // The field's six bytes are copied into the caller's array; the next test covers a field that
    // is absent.
    CopyStreamFieldMac("ETH_DA", entry, mac);
    EXPECT_EQ(MacAddressText(mac), "00-1A-2B-3C-4D-5E");
}

TEST(AddressFieldText, NoneWithoutTheField)
{
    const auto def = BuildFrameFormatDef();
    PatternEntry untagged(def.get()); // plain Ethernet, nothing above
    PatternEntry custom(def.get());
    custom.Pattern.FrameData()->HeaderList().SetIDs("NONE,IPV4");
    // The IPv4 header was set just before, so "(none)" must come from the imported state and not
    // from a missing header.
    custom.Pattern.MakeImported();
    for (PatternEntry *entry : {&untagged, &custom}) {
        EXPECT_EQ(StreamIPv4FieldText("IPV4_DA", *entry), "(none)");
        EXPECT_EQ(StreamIPv6FieldText("IPV6_DA", *entry), "(none)");
        // Filled with distinct bytes so that any write shows: without the field the caller's
        // address must stay as it was. IPV4_SA is asked for because plain Ethernet has no such
        // field.
        framework::TMacAddress mac{1, 2, 3, 4, 5, 6};
        CopyStreamFieldMac("IPV4_SA", *entry, mac);
        EXPECT_EQ(mac, (framework::TMacAddress{1, 2, 3, 4, 5, 6}));
    }
}

TEST(AddressHex, MissingParametersAreLeftAlone)
{
    AddressParams params;
    EXPECT_EQ(IPv4ParamToHex(params.Mgr, 21), "");
    EXPECT_EQ(IPv4ParamText(params.Mgr, 21), "");
    HexToIPv4Param(params.Mgr, 21, "01020304"); // nothing to write

    // Only the first half of an IPv6 pair (id 11's partner 12 is missing).
    params.SetIPv6({0, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7});
    // Bytes 8 to 15 of the array above went into id 11, which is read here as a first half. With
    // id 12 absent the text has 16 digits instead of 32.
    EXPECT_EQ(IPv6ParamsToHex(params.Mgr, 11), "A0A1A2A3A4A5A6A7");
    // Writing needs both halves: with the partner missing, id 11 must keep its old value instead
    // of taking half an address.
    HexToIPv6Params(params.Mgr, 11, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
    EXPECT_EQ(params.Mgr.GetIntValue(11, 0), static_cast<std::int64_t>(0xA0A1A2A3A4A5A6A7u));
    // The IPv4 parameter is no IPv6 half: a plain integer is not binary.
    params.Mgr.Add(
        std::make_unique<framework::TIntParameter>(30, "Int", 0, 0, 100, framework::fpDecimal, 8, 0));
    EXPECT_EQ(IPv4ParamToHex(params.Mgr, 30), "");
}

// A text shorter than its address fills the missing bytes with 0; the
// texts live in arrays without a terminator so that a read past them shows.
TEST(AddressHex, ShortOrBadTextGivesZeroBytes)
{
    // Digits are taken in pairs, each pair giving one byte, and a lone last digit is dropped:
    // C0A8000 yields C0, A8, 00 and then 0, the IPv4 value 0xA8C0. A pair that is not hex gives 0
    // without shifting what follows, so in c0a8zz01 the 01 still lands in the fourth byte. A sign,
    // a blank or an "0x" is no digit either. IPv4 takes the first 8 digits of a longer text.
    const struct {
        std::vector<char> text;
        std::int64_t ipv4; // byte 0 lowest
        const char *ipv6_hex;
    } cases[] = {
        {{}, 0, "00000000000000000000000000000000"},
        {{'C', '0'}, 0xC0, "C0000000000000000000000000000000"},
        {{'C', '0', 'A'}, 0xC0, "C0000000000000000000000000000000"},
        {{'C', '0', 'A', '8', '0', '0', '0'}, 0xA8C0, "C0A80000000000000000000000000000"},
        {{'c', '0', 'a', '8', 'z', 'z', '0', '1'}, 0x0100A8C0, "C0A80001000000000000000000000000"},
        {{'2', '0', '0', '1', '0', 'D', 'B', '8', '0', '0', '0', '0', '0', '0', '0', '0',
          '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '1'},
         0xB80D0120,
         "20010DB8000000000000000000000001"},
        {{'+', '1', ' ', '2', '0', 'x'}, 0, "00000000000000000000000000000000"},
    };
    for (const auto &c : cases) {
        const std::string_view text(c.text.data(), c.text.size());
        SCOPED_TRACE(std::string(text));
        AddressParams params;
        // Both addresses start as all ones, so a byte that is skipped instead of being set to 0
        // would show.
        dynamic_cast<TBinaryParameter *>(params.Mgr.FindFromID(20))->SetValue(0xFFFFFFFF);
        params.SetIPv6(
            {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
        HexToIPv4Param(params.Mgr, 20, text);
        HexToIPv6Params(params.Mgr, 10, text);
        EXPECT_EQ(params.Mgr.GetIntValue(20, -1), c.ipv4);
        EXPECT_EQ(IPv6ParamsToHex(params.Mgr, 10), c.ipv6_hex);
    }
}

// A tag takes 32 bits: TPID, then 3 bits of PCP, one bit that is always set, and 12 bits of VID.
// Each tag adds 4 to the length. Counts outside 0 to 2 act like the nearer limit, as the cases 3
// and -1 show.
TEST(PingVlan, TagsPackedIntoLengthAndData)
{
    // Packed: 5 << 13 is 0xA000, plus 0x1000 for the set bit and 0x064 for the VID gives 0xB064,
    // so the tag is 0x8100B064.
    const TVlanTag inner{.TPID = 0x8100, .PCP = 5, .VID = 100};
    // All 16 low bits are ones here, giving 0x88A8FFFF. With two tags the outer one takes the
    // upper 32 bits, although it is element 1 of the array.
    const TVlanTag outer{.TPID = 0x88A8, .PCP = 7, .VID = 4095};
    const struct {
        int count;
        TPingVlanTags tags;
        std::int64_t length;
        std::uint64_t data;
        TPingVlanTags back;
    } cases[] = {
        {0, {inner, outer}, 0, 0, {}},
        {1, {inner, outer}, 4, 0x8100B064, {inner, TVlanTag{}}},
        {1, {TVlanTag{}, TVlanTag{}}, 4, 0x1000, {TVlanTag{}, TVlanTag{}}},
        {2, {inner, outer}, 8, 0x88A8FFFF8100B064, {inner, outer}},
        {3, {inner, outer}, 8, 0x88A8FFFF8100B064, {inner, outer}},
        {-1, {inner, outer}, 0, 0, {}},
        // Bits beyond a field's width are dropped, the DEI/CFI bit stays set.
        {1,
         {TVlanTag{.TPID = 0x18100, .PCP = 9, .VID = 0x1064}, TVlanTag{}},
         4,
         0x81003064,
         {TVlanTag{.TPID = 0x8100, .PCP = 1, .VID = 0x064}, TVlanTag{}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        TParamMgr mgr(true);
        mgr.Add(std::make_unique<framework::TIntParameter>(ID_PING_VLAN_LENGTH, "VLAN Length", 0, 0, 8,
                                                           framework::fpDecimal, 8, 0));
        mgr.Add(std::make_unique<framework::TIntParameter>(ID_PING_VLAN_DATA, "VLAN Data", 0, INT64_MIN,
                                                           INT64_MAX, framework::fpHex, 8, 0));
        // Preset to all ones so that the case with no tags proves that the data is cleared, not
        // just the length.
        mgr.SetIntValue(ID_PING_VLAN_DATA, -1);
        ExportPingVlan(mgr, c.count, c.tags);
        EXPECT_EQ(mgr.GetIntValue(ID_PING_VLAN_LENGTH, -1), c.length);
        EXPECT_EQ(static_cast<std::uint64_t>(mgr.GetIntValue(ID_PING_VLAN_DATA, -1)), c.data);
        // Starts with the two tags swapped, so the import has to overwrite both elements and blank
        // the ones the length does not cover.
        TPingVlanTags back{outer, inner};
        ImportPingVlan(mgr, back);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(back[i].TPID, c.back[i].TPID) << i;
            EXPECT_EQ(back[i].PCP, c.back[i].PCP) << i;
            EXPECT_EQ(back[i].VID, c.back[i].VID) << i;
        }
    }
}

// Repeats the conversions on the real parameter table for two startup modes, which checks that the
// ids exist there with a fitting kind, range and default.
TEST(AddressParamsInTheParameterTable, RoundTripInBothBuilds)
{
    for (int mode : {0, 4}) {
        SCOPED_TRACE(mode);
        TParamMgr mgr(true);
        RegisterEthernetParameters(mgr, mode);
        for (std::uint16_t id : {1745, 1754, 1758}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(IPv4ParamText(mgr, id), "192.168.0.0");
            HexToIPv4Param(mgr, id, "0A0000FE");
            // The bytes 0A, 00, 00, FE go in lowest first. The value reads back as a positive
            // 64-bit number, without sign extension from bit 31.
            EXPECT_EQ(mgr.GetIntValue(id, -1), 0xFE00000A);
            EXPECT_EQ(IPv4ParamText(mgr, id), "10.0.0.254");
            EXPECT_EQ(IPv4ParamToHex(mgr, id), "0A0000FE");
        }
        // Each id is the high half and id + 1 the low half, so the id after each one listed
        // belongs to its pair.
        for (std::uint16_t id : {1749, 1755, 1759}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(IPv6ParamsText(mgr, id), "::0");
            HexToIPv6Params(mgr, id, "FE800000000000000123456789ABCDEF");
            // Compared as unsigned because the top bit of FE80... makes the stored 64-bit integer
            // negative.
            EXPECT_EQ(static_cast<std::uint64_t>(mgr.GetIntValue(id, -1)), 0xFE80000000000000u);
            EXPECT_EQ(static_cast<std::uint64_t>(mgr.GetIntValue(static_cast<std::uint16_t>(id + 1), -1)),
                      0x0123456789ABCDEFu);
            EXPECT_EQ(IPv6ParamsToHex(mgr, id), "FE800000000000000123456789ABCDEF");
            // The three zero groups after FE80 collapse, and 0123 loses its leading zero.
            EXPECT_EQ(IPv6ParamsText(mgr, id), "FE80::123:4567:89AB:CDEF");
        }
        const TPingVlanTags tags{TVlanTag{.TPID = 0x8100, .PCP = 5, .VID = 100},
                                 TVlanTag{.TPID = 0x88A8, .PCP = 3, .VID = 7}};
        ExportPingVlan(mgr, 2, tags);
        EXPECT_EQ(mgr.GetIntValue(ID_PING_VLAN_LENGTH, -1), 8);
        // The outer tag's low half is 3 << 13 = 0x6000, plus 0x1000 and VID 7, which makes 0x7007
        // in the upper word.
        EXPECT_EQ(static_cast<std::uint64_t>(mgr.GetIntValue(ID_PING_VLAN_DATA, -1)), 0x88A870078100B064u);
        TPingVlanTags back{};
        ImportPingVlan(mgr, back);
        EXPECT_EQ(back[1].TPID, 0x88A8);
        EXPECT_EQ(back[1].PCP, 3);
        EXPECT_EQ(back[1].VID, 7);
        EXPECT_EQ(back[0].VID, 100);
    }
}
