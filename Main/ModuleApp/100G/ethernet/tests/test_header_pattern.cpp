/*
 * Tests the header pattern: the frame bytes that follow the two MAC addresses, together with the
 * frame data they are built from. Headers are chosen in the frame data, then UpdateBinary sets the
 * fields that follow from the stack and writes the addresses, Data and Length; DecodeBinary goes
 * the other way. ExportParams and ImportParams carry a pattern to and from numbered items of a
 * stream's parameter table. A pattern with no headers behind its bytes counts as imported, or
 * custom, and keeps its bytes as they are. Offsets into Data are 12 less than offsets into the
 * frame.
 */
#include "StreamParamTable.h"
#include "engine/FrameDef100G.h"
#include "engine/HeaderPattern.h"
#include "framework/ParamErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace ethernet;
using framework::TMacAddress;
using streamtest::StreamParamTable;

namespace
{

// Member order matters: the pattern receives pointers to the definition and both addresses, and
// members are built in the order declared, so it must come last.
class HeaderPatternTest : public ::testing::Test
{
  protected:
    HeaderPatternTest() : def(BuildFrameFormatDef()), pattern(def.get(), &da, &sa) {}

    // Choosing the headers and updating belong together here, since the automatic fields and the
    // bytes change only in UpdateBinary. A value edited afterwards needs another UpdateBinary to
    // reach the bytes.
    void Use(const char *ids, int frame_size = 64)
    {
        pattern.FrameData()->HeaderList().SetIDs(ids);
        pattern.UpdateBinary(frame_size);
    }
    // The reference points into the current set of fields, which a change of the header list
    // replaces, so it must not be held across Use. The throw turns a misspelled ID into a clear
    // test failure instead of a null access.
    TFieldValue &Value(const std::string &field_id)
    {
        TFieldData *f = pattern.FrameData()->FindField(field_id);
        if (f == nullptr)
            throw std::runtime_error("no field " + field_id);
        return f->Value;
    }
    std::int64_t Int(const std::string &field_id) { return Value(field_id).IntValue; }
    // Takes a half-open range, so Bytes(16, 18) is two bytes.
    std::vector<std::uint8_t> Bytes(int from, int to) const
    {
        return {pattern.Data.begin() + from, pattern.Data.begin() + to};
    }

    std::unique_ptr<TFrameFormatDef> def;
    TMacAddress da{};
    TMacAddress sa{};
    THeaderPattern pattern;
};

} // namespace

TEST_F(HeaderPatternTest, ANewPatternIsUntaggedEthernetOfTwoZeroBytes)
{
    EXPECT_FALSE(pattern.IsImported());
    EXPECT_EQ(pattern.FrameData()->HeaderList().IDs(), "NONE");
    // An untagged header has 14 bytes, and 12 of them are the addresses kept outside the pattern.
    EXPECT_EQ(pattern.Length, 2);
    EXPECT_TRUE(std::all_of(pattern.Data.begin(), pattern.Data.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(pattern.FrameFormatStr(), "Ethernet");

    for (int frame_size : {64, 1518, 9000}) {
        Use("NONE,IPV4", frame_size);
        EXPECT_EQ(Int("ETH_TYPE"), 0x0800);
        // 14 + 20 - 12 = 22 for each frame size: the size changes a length field, never the number
        // of header bytes.
        EXPECT_EQ(pattern.Length, 22) << frame_size;
        EXPECT_EQ(pattern.GetEtherType(), 0x0800);
    }
}

TEST_F(HeaderPatternTest, FieldsThatFollowFromTheStack)
{
    struct Case {
        const char *ids;
        const char *field;
        std::int64_t value;
    };
    // EtherType and protocol fields name the header that comes next. With two tags the outer TPID
    // is 0x88A8 and the inner 0x8100; a lone tag has 0x8100.
    for (const Case &c : {
             Case{"NONE,IPV4", "ETH_TYPE", 0x0800},
             Case{"NONE,IPV6", "ETH_TYPE", 0x86DD},
             Case{"NONE,ARP", "ETH_TYPE", 0x0806},
             Case{"NONE,IPV4,ICMPV4_ECHO", "IPV4_PROT", 1},
             Case{"NONE,IPV6,ICMPV6_ECHO", "IPV6_NEXT", 0x3A},
             Case{"NONE,IPV6,ICMPV6_NA", "ICMPV6_TYPE", 136},
             Case{"VLAN2,MPLS1,IPV6", "ETH_TYPE", 0x8847}, // MPLS above Ethernet
             Case{"VLAN2,MPLS1,IPV6", "VLAN1_TPID", 0x88A8},
             Case{"VLAN2,MPLS1,IPV6", "VLAN2_TPID", 0x8100},
             Case{"VLAN1,IPV4", "VLAN1_TPID", 0x8100},
         }) {
        SCOPED_TRACE(c.ids);
        // Operator values survive a change of the stack, so without this reset one case could pass
        // or fail on what the previous one left.
        pattern.Initialize();
        Use(c.ids);
        EXPECT_EQ(Int(c.field), c.value) << c.field;
    }
    Use("VLAN1,MPLS1,IPV4");
    EXPECT_EQ(pattern.AutoEtherType(), 0); // MPLS: no automatic EtherType
    Use("NONE,IPV6,ICMPV6_NS");
    EXPECT_EQ(pattern.AutoEtherType(), 0x86DD);
    EXPECT_EQ(pattern.AutoIPv6Type(), 0x3A);
    // No IPv4 header is chosen, so there is no protocol number to derive and the result is 0.
    EXPECT_EQ(pattern.AutoIPv4Type(), 0);
}

TEST_F(HeaderPatternTest, OperatorValuesSurviveAChangeOfTheStack)
{
    // A TPID of the operator's own stays; one of the two standard ones
    // follows the tag's new place.
    Use("VLAN2,MPLS1,IPV6");
    // 0x9100 is neither 0x8100 nor 0x88A8, which marks it as the operator's own choice.
    Value("VLAN1_TPID").SetValue(std::int64_t{0x9100});
    Use("VLAN2,IPV4");
    EXPECT_EQ(Int("VLAN1_TPID"), 0x9100);
    // The EtherType was the automatic MPLS value, so it follows the stack to IPv4 while the custom
    // TPID stays.
    EXPECT_EQ(Int("ETH_TYPE"), 0x0800);
    Use("VLAN1,IPV4"); // the old inner tag is now the only one
    Use("VLAN2,IPV4");
    EXPECT_EQ(Int("VLAN1_TPID"), 0x9100);

    pattern.Initialize();
    Use("VLAN1");
    Use("VLAN2"); // the C-tag moves outwards and becomes an S-tag
    // VLAN1 held 0x8100 as the only tag. Being standard, it is replaced once VLAN1 becomes the
    // outer of two.
    EXPECT_EQ(Int("VLAN1_TPID"), 0x88A8);
    EXPECT_EQ(Int("VLAN2_TPID"), 0x8100);

    // The MPLS EtherType for multicast is kept while MPLS stays.
    Use("VLAN1,MPLS1");
    Value("ETH_TYPE").SetValue(std::int64_t{0x8848});
    // MPLS1 becomes MPLS2 and IPv4 is added, but MPLS still follows Ethernet, so 0x8848 remains a
    // valid choice.
    Use("VLAN1,MPLS2,IPV4");
    EXPECT_EQ(Int("ETH_TYPE"), 0x8848);

    // The ICMPv6 type: a value of the chosen header's list stays.
    Use("NONE,IPV6,ICMPV6_ECHO");
    EXPECT_EQ(Int("ICMPV6_TYPE"), 128);
    Value("ICMPV6_TYPE").SetValue(std::int64_t{129});
    Use("VLAN1,IPV6,ICMPV6_ECHO");
    EXPECT_EQ(Int("ICMPV6_TYPE"), 129);
    Use("VLAN1,IPV6,ICMPV6_NS");
    // 129 belongs to the echo header and not to the neighbour solicitation, so it gives way to
    // 135.
    EXPECT_EQ(Int("ICMPV6_TYPE"), 135);
}

TEST_F(HeaderPatternTest, UpdateBinaryWritesTheAddressesAndTheBytesBehindThem)
{
    Use("VLAN1,IPV4", 100);
    Value("ETH_DA").SetValue({0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
    Value("ETH_SA").SetValue({0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB});
    Value("VLAN1_PCP").SetValue(std::int64_t{5});
    // The edits above changed only the fields; this call carries them into da, sa and the pattern
    // bytes.
    pattern.UpdateBinary(100);
    EXPECT_EQ(da, (TMacAddress{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
    EXPECT_EQ(sa, (TMacAddress{0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB}));
    // 4 tag bytes, 2 EtherType bytes and 20 of IPv4.
    ASSERT_EQ(pattern.Length, 26);
    // TPID, PCP 5 with CFI, VID 0, EtherType, then IPv4: version and header
    // length, ToS, total length 100 - 18 - 4 = 78.
    EXPECT_EQ(Bytes(0, 10),
              (std::vector<std::uint8_t>{0x81, 0x00, 0xB0, 0x00, 0x08, 0x00, 0x45, 0x00, 0x00, 78}));
    // IPv4 starts at pattern byte 6 and its checksum lies 10 bytes in, hence 16.
    EXPECT_EQ(Bytes(16, 18), (std::vector<std::uint8_t>{0x00, 0x00})); // checksum left to the module
    // The destination address is 16 bytes into IPv4, so 6 + 16 = 22, and it ends the pattern.
    EXPECT_EQ(Bytes(22, 26), (std::vector<std::uint8_t>{192, 168, 0, 0}));
}

TEST_F(HeaderPatternTest, AShorterHeaderLeavesNoOldBytesBehindIt)
{
    Use("VLAN2,IPV6");
    Value("IPV6_DA").SetValue({0xFE, 0x80, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    pattern.UpdateBinary(128);
    // Two tags take 8 bytes, the EtherType 2 and IPv6 40.
    ASSERT_EQ(pattern.Length, 50);
    // Makes sure the last byte is set; otherwise the check for zeros below could pass without any
    // clearing.
    ASSERT_NE(pattern.Data[49], 0);
    Use("NONE");
    EXPECT_EQ(pattern.Length, 2);
    EXPECT_TRUE(
        std::all_of(pattern.Data.begin() + 2, pattern.Data.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(HeaderPatternSize, MoreThan256BytesAfterTheAddressesIsRefusedAndChangesNothing)
{
    // A header of 12 + 272 bytes.
    TFrameFormatDef def;
    // Two MAC fields give the 12 bytes, and 17 IPv6 fields of 16 bytes give the 272 behind them.
    TFrameHeader &h = def.NewLayer("Big", false).NewHeader("BIG", "Big");
    h.NewField("B_DA", "DA").Style = fsMac;
    h.NewField("B_SA", "SA").Style = fsMac;
    for (int i = 0; i < 17; ++i)
        h.NewField("B_" + std::to_string(i), "Address").Style = fsIPv6;
    def.ValidateDef();

    TMacAddress da{1, 2, 3, 4, 5, 6};
    TMacAddress sa{};
    THeaderPattern pattern(&def, &da, &sa);
    // Puts known bytes into the pattern first, so a partial write by the refused update would be
    // noticed.
    pattern.SetEtherType(0x88B5);
    pattern.FrameData()->HeaderList().SetIDs("BIG");
    // Caught by hand because the message matters: it reports the size behind the addresses, 272,
    // not the full 284.
    try {
        pattern.UpdateBinary(1518);
        FAIL() << "no size error";
    } catch (const framework::EParameterError &e) {
        EXPECT_STREQ(e.what(), "Header pattern data size (272) is larger than expected (256)");
    }
    // Length, bytes and addresses must all be as before, so the size has to be checked before
    // anything is written.
    EXPECT_EQ(pattern.Length, 2);
    EXPECT_EQ(pattern.GetEtherType(), 0x88B5);
    EXPECT_EQ(da, (TMacAddress{1, 2, 3, 4, 5, 6}));
}

TEST_F(HeaderPatternTest, DecodeBinaryReadsTheBytesBackIntoTheFields)
{
    Use("VLAN1,IPV4");
    Value("VLAN1_VID").SetValue(std::int64_t{100});
    Value("IPV4_SA").SetValue({10, 0, 0, 1});
    pattern.UpdateBinary(64);

    // The same bytes into a pattern with the same headers chosen.
    TMacAddress da2 = da;
    TMacAddress sa2 = sa;
    THeaderPattern other(def.get(), &da2, &sa2);
    other.Length = pattern.Length;
    other.Data = pattern.Data;
    // The bytes do not say which headers they hold, so the receiver has to choose the same list
    // before decoding.
    other.FrameData()->HeaderList().SetIDs("VLAN1,IPV4");
    other.DecodeBinary();
    EXPECT_EQ(other.FrameData()->FindField("VLAN1_VID")->Value.IntValue, 100);
    EXPECT_EQ(other.FrameData()->FindField("IPV4_SA")->Value, TFieldValue::Address({10, 0, 0, 1}));

    // Too few bytes for the chosen headers.
    pattern.Initialize();
    // Initialize left 2 bytes in the pattern, and SetIDs alone does not build new ones, so
    // decoding runs short of the 22 that these headers need.
    pattern.FrameData()->HeaderList().SetIDs("NONE,IPV4");
    try {
        pattern.DecodeBinary();
        FAIL() << "no decoding error";
    } catch (const framework::EParameterError &e) {
        EXPECT_STREQ(e.what(), "Error on decoding frame data");
    }
}

TEST_F(HeaderPatternTest, CopyTakesBytesAndHeaders)
{
    Use("VLAN1,IPV4");
    Value("VLAN1_VID").SetValue(std::int64_t{7});
    pattern.UpdateBinary(64);

    // Into a pattern without frame data: the bytes, and a frame data of its own.
    THeaderPattern bare(nullptr, nullptr, nullptr);
    EXPECT_TRUE(bare.IsImported());
    // The receiver has no definition, so the copy must also give it frame data, which then makes
    // it more than a custom pattern.
    bare.Copy(pattern);
    EXPECT_EQ(bare.Length, pattern.Length);
    EXPECT_EQ(bare.Data, pattern.Data);
    ASSERT_NE(bare.FrameData(), nullptr);
    EXPECT_EQ(bare.FrameData()->HeaderList().IDs(), "VLAN1,IPV4");
    EXPECT_EQ(bare.FrameData()->FindField("VLAN1_VID")->Value.IntValue, 7);

    // From a custom pattern into a defined one: its bytes decoded with the
    // receiver's headers.
    THeaderPattern custom(nullptr, &da, &sa);
    custom.Length = pattern.Length;
    custom.Data = pattern.Data;
    // TPID fills bytes 0 and 1, and byte 2 holds PCP, CFI and the top of the VID, so byte 3 is the
    // VID's low part: 7 becomes 9.
    custom.Data[3] = 9; // VID 9
    THeaderPattern defined(def.get(), &da, &sa);
    defined.FrameData()->HeaderList().SetIDs("VLAN1,IPV4");
    defined.Copy(custom);
    EXPECT_EQ(defined.FrameData()->FindField("VLAN1_VID")->Value.IntValue, 9);
    EXPECT_EQ(defined.Data, custom.Data);
}

TEST_F(HeaderPatternTest, CustomPatterns)
{
    // Setting an EtherType directly drops the link to the headers, and the pattern becomes custom
    // with just these two bytes.
    pattern.SetEtherType(0x88B5);
    EXPECT_TRUE(pattern.IsImported());
    EXPECT_EQ(pattern.Length, 2);
    EXPECT_EQ(Bytes(0, 2), (std::vector<std::uint8_t>{0x88, 0xB5}));
    EXPECT_EQ(pattern.FrameFormatStr(), "Custom Header Pattern");
    pattern.Data[2] = 0x77;
    pattern.UpdateBinary(64); // nothing to build
    EXPECT_EQ(pattern.Data[2], 0x77);
    EXPECT_EQ(THeaderPattern(nullptr, nullptr, nullptr).FrameFormatStr(), "Custom Header Pattern");

    // Choosing headers again turns the custom pattern back into a built one, whose name joins the
    // captions with " + ".
    Use("VLAN1,IPV4,ICMPV4_ECHO");
    EXPECT_EQ(pattern.FrameFormatStr(), "VLAN(1) + IPv4 + ICMPv4 (Echo)");
}

// ---------------------------------------------------------------- parameters

TEST_F(HeaderPatternTest, FrameTypeWord)
{
    struct Case {
        const char *ids;
        std::int64_t word;
    };
    // Each layer has one hex digit from the top: MPLS-TP, PBB, VLAN, MPLS, then the network
    // header. The first case thus reads 2, 1, 1, 2, 2. An MPLS-TP header with a control word adds
    // 8 to its digit, so MPLS_TP1 gives 9, which makes the 32-bit word negative and is
    // sign-extended in the table.
    for (const Case &c : {
             Case{"MPLS_TP2_NOCW,B_TAG,VLAN1,MPLS2,IPV4", 0x21122000},
             Case{"MPLS_TP1,NONE", static_cast<std::int64_t>(0xFFFFFFFF90000000)}, // control word: sign bit
             Case{"I_TAG,NONE,ARP", 0x02001000},
             Case{"VLAN2,IPV6", 0x00203000},
             Case{"NONE", 0},
         }) {
        SCOPED_TRACE(c.ids);
        StreamParamTable table;
        pattern.Initialize();
        Use(c.ids);
        pattern.ExportParams(table.params, 1);
        EXPECT_EQ(table.Int(1, 39), c.word);
        // Items 39 and 118 carry the same word, so the two must be changed together.
        EXPECT_EQ(table.Int(1, 118), c.word);
        EXPECT_EQ(table.Int(0, 39), 0); // another stream's items stay
    }
}

TEST_F(HeaderPatternTest, OffsetsAndIpType)
{
    struct Case {
        const char *ids;
        std::int64_t eth_type_offset, ip_offset, ip_type;
    };
    // A marker no case expects as an offset. It tells an item that was left alone from one written
    // as 0.
    constexpr std::int64_t kUnwritten = 99;
    // Offsets count from behind the addresses: with B_TAG the EtherType at byte 34 gives 34 - 12 =
    // 22. With VLAN2,MPLS1 it sits at 8, and 2 bytes of type plus a 4-byte label put IP at 14.
    // Without an IP header the type is 0 and the offset item is not touched.
    for (const Case &c : {
             Case{"VLAN1,IPV4", 4, 6, 1},           // EtherType at byte 16
             Case{"B_TAG,NONE", 22, kUnwritten, 0}, // EtherType at byte 34
             Case{"MPLS_TP1_NOCW,NONE", 0, kUnwritten, 0},
             Case{"NONE,IPV6", 0, 2, 2},
             Case{"VLAN2,MPLS1,IPV4", 8, 14, 1},
             Case{"NONE,ARP", 0, kUnwritten, 0},
         }) {
        SCOPED_TRACE(c.ids);
        StreamParamTable table;
        table.SetInt(0, 37, kUnwritten);
        pattern.Initialize();
        Use(c.ids);
        pattern.ExportParams(table.params, 0);
        EXPECT_EQ(table.Int(0, 36), c.eth_type_offset);
        EXPECT_EQ(table.Int(0, 37), c.ip_offset);
        EXPECT_EQ(table.Int(0, 38), c.ip_type);
    }
}

TEST_F(HeaderPatternTest, ExportWritesTheBytesTheInnerAddressesAndClearsTheOldFlags)
{
    StreamParamTable table;
    // Sets the old flags beforehand, so that the zeros checked at the end can only come from the
    // export.
    for (int k : {126, 127, 131, 135})
        table.SetInt(0, k, 1);
    Use("MPLS_TP1_NOCW,VLAN1,IPV4");
    // Differs from ETH_DA, so the check of item 119 shows that the inner Ethernet address is
    // exported and not the outer one.
    Value("MPLS_TP_DA").SetValue({0xAA, 0, 0, 0, 0, 1});
    Value("ETH_DA").SetValue({0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
    Value("ETH_SA").SetValue({0x00, 0x66, 0x77, 0x88, 0x99, 0xAA});
    pattern.UpdateBinary(128);
    pattern.ExportParams(table.params, 0);

    EXPECT_EQ(table.Int(0, 24), pattern.Length);
    // The bytes are stored twice, 8 to an item. The first copy is split, items 25 to 32 for bytes
    // 0 to 63 and 40 to 63 for the rest; the second runs through 85 to 116. Byte 70 is therefore
    // byte 6 of item 40 and also of item 93.
    for (int i = 0; i < 256; ++i) {
        const auto byte = pattern.Data[static_cast<std::size_t>(i)];
        const int item = i < 64 ? 25 + i / 8 : 40 + (i - 64) / 8;
        ASSERT_EQ(table.Binary(0, item).Bytes(i % 8), byte) << i;
        ASSERT_EQ(table.Binary(0, 85 + i / 8).Bytes(i % 8), byte) << i;
    }
    // Byte 0 of a group is the least significant byte of its value.
    EXPECT_EQ(table.Binary(0, 25).Value() & 0xFF, pattern.Data[0]);
    EXPECT_EQ(table.String(0, 143), "MPLS_TP1_NOCW,VLAN1,IPV4");
    EXPECT_EQ(table.Mac(0, 119), (TMacAddress{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
    EXPECT_EQ(table.Mac(0, 120), (TMacAddress{0x00, 0x66, 0x77, 0x88, 0x99, 0xAA}));
    EXPECT_EQ(table.Int(0, 117), 1);
    for (int k : {126, 127, 131, 135})
        EXPECT_EQ(table.Int(0, k), 0) << k;

    // A custom pattern writes its bytes only.
    StreamParamTable plain;
    THeaderPattern custom(nullptr, nullptr, nullptr);
    custom.SetEtherType(0x88B5);
    custom.ExportParams(plain.params, 1);
    EXPECT_EQ(plain.Binary(1, 25).Bytes(0), 0x88);
    // The second copy of the bytes belongs to patterns with frame data, so a custom pattern leaves
    // it at 0.
    EXPECT_EQ(plain.Binary(1, 85).Bytes(0), 0);
    EXPECT_EQ(plain.String(1, 143), "NONE");
}

TEST_F(HeaderPatternTest, ImportRebuildsTheHeadersAndTheirValues)
{
    Use("VLAN1,IPV6,ICMPV6_ECHO");
    Value("VLAN1_VID").SetValue(std::int64_t{42});
    Value("ICMPV6_TYPE").SetValue(std::int64_t{129});
    pattern.UpdateBinary(200);
    StreamParamTable table;
    pattern.ExportParams(table.params, 1);

    TMacAddress da2{};
    TMacAddress sa2{};
    THeaderPattern back(def.get(), &da2, &sa2);
    // Fills the receiver with other bytes, so any that the import fails to overwrite or clear
    // would differ from the source.
    back.Data.fill(0xEE);
    // The pattern bytes begin behind the addresses, so the receiver's own are set before the
    // import fills its fields.
    da2 = da;
    sa2 = sa;
    back.ImportParams(table.params, 1);
    EXPECT_EQ(back.Length, pattern.Length);
    EXPECT_EQ(back.Data, pattern.Data); // the bytes behind the pattern are cleared
    EXPECT_EQ(back.FrameData()->HeaderList().IDs(), "VLAN1,IPV6,ICMPV6_ECHO");
    EXPECT_EQ(back.FrameData()->FindField("VLAN1_VID")->Value.IntValue, 42);
    // 129 is not the default for this header; keeping it shows that the import does not reset the
    // field to the automatic 128.
    EXPECT_EQ(back.FrameData()->FindField("ICMPV6_TYPE")->Value.IntValue, 129);

    // Without frame data only the bytes come back.
    THeaderPattern bare(nullptr, nullptr, nullptr);
    bare.ImportParams(table.params, 1);
    EXPECT_EQ(bare.Length, pattern.Length);
    EXPECT_EQ(bare.Data, pattern.Data);
}

TEST_F(HeaderPatternTest, ImportOfOlderSettingsTakesTheTagAndIpFlags)
{
    struct Case {
        const char *frame_format;
        bool user, outer, inner, ip;
        const char *ids;
    };
    // The flags matter only while the stored format is NONE: either tag flag alone gives VLAN1,
    // both give VLAN2, and the IP flag adds IPV4. A stored format overrides the tag and IP flags,
    // but the user flag overrides even that and leaves an empty list.
    for (const Case &c : {
             Case{"NONE", false, true, false, true, "VLAN1,IPV4"},
             Case{"NONE", false, false, true, false, "VLAN1"},
             Case{"NONE", false, true, true, true, "VLAN2,IPV4"},
             Case{"NONE", false, false, false, false, "NONE"},
             Case{"NONE", false, false, false, true, "NONE,IPV4"},
             Case{"VLAN1,IPV6", false, true, true, true, "VLAN1,IPV6"}, // a stored format wins
             Case{"VLAN1,IPV6", true, false, false, false, ""},         // a custom pattern
         }) {
        SCOPED_TRACE(testing::Message() << c.frame_format << c.user << c.outer << c.inner << c.ip);
        StreamParamTable table;
        table.SetString(0, 143, c.frame_format);
        table.SetInt(0, 126, c.user);
        table.SetInt(0, 127, c.outer);
        table.SetInt(0, 131, c.inner);
        table.SetInt(0, 135, c.ip);
        table.SetInt(0, 24, 80); // enough bytes for any of them
        // The same pattern takes all cases in turn, so each import must fully replace the previous
        // headers, including the step to a custom pattern.
        pattern.ImportParams(table.params, 0);
        EXPECT_EQ(pattern.FrameData()->HeaderList().IDs(), c.ids);
        EXPECT_EQ(pattern.IsImported(), std::string(c.ids).empty());
    }
}

TEST_F(HeaderPatternTest, ImportRefusesAStackTheCatalogueCannotBuildAndChangesNothing)
{
    Use("VLAN1,IPV4");
    // Snapshots taken before the loop: each refused import must leave the pattern exactly as it
    // was.
    const int length = pattern.Length;
    const auto data = pattern.Data;
    // Covers a repeated header, two of one layer, an unknown ID, the empty item behind a trailing
    // comma, and a falling order. Plain layout would skip an unknown ID; an import must refuse it.
    for (const char *ids : {"IPV4,IPV4", "VLAN1,VLAN2", "XYZ", "NONE,IPV4,", "IPV4,NONE"}) {
        SCOPED_TRACE(ids);
        StreamParamTable table;
        table.SetString(0, 143, ids);
        // With 80 bytes on offer the data is long enough, so the refusal comes from the header
        // list.
        table.SetInt(0, 24, 80);
        try {
            pattern.ImportParams(table.params, 0);
            // Unlike FAIL, this does not leave the test, so the remaining lists are still tried.
            ADD_FAILURE() << "imported";
        } catch (const framework::EParameterError &e) {
            EXPECT_EQ(e.Message(), "Error on decoding frame data");
        }
        EXPECT_EQ(pattern.FrameData()->HeaderList().IDs(), "VLAN1,IPV4");
        EXPECT_EQ(pattern.Length, length);
        EXPECT_EQ(pattern.Data, data);
    }
}

TEST_F(HeaderPatternTest, ArpAndVlanValidStreams)
{
    struct Case {
        const char *ids;
        bool v4, v6, all;
        int vlans;
    };
    // An outer MPLS-TP or PBB header rules the stream out and brings the tag count to 0, even with
    // VLAN1 chosen. Plain MPLS does not. VLAN1,ARP has no IP header, so no ARP check passes, yet
    // its one tag still counts.
    for (const Case &c : {
             Case{"NONE,IPV4", true, false, true, 0}, Case{"VLAN2,IPV6,ICMPV6_NS", false, true, true, 2},
             Case{"VLAN1,MPLS1,IPV4", true, false, true, 1}, Case{"VLAN1,ARP", false, false, false, 1},
             Case{"MPLS_TP1,VLAN1,IPV4", false, false, false, 0},
             Case{"B_TAG,NONE,IPV4", false, false, false, 0},
             Case{"IPV4", false, false, false, 0}, // no Ethernet header
         }) {
        SCOPED_TRACE(c.ids);
        // UpdateBinary is not called: these answers follow from the chosen headers, not from the
        // bytes.
        pattern.FrameData()->HeaderList().SetIDs(c.ids);
        StreamParamTable table;
        EXPECT_EQ(pattern.IsArpValidStream(table.params, 0, asIPv4), c.v4);
        EXPECT_EQ(pattern.IsArpValidStream(table.params, 0, asIPv6), c.v6);
        EXPECT_EQ(pattern.IsArpValidStream(table.params, 0, asIPall), c.all);
        // asNone matches no stream, even one that passes for both IP versions together.
        EXPECT_FALSE(pattern.IsArpValidStream(table.params, 0, asNone));
        EXPECT_EQ(pattern.IsVlanValidStream(table.params, 0), c.vlans);
        // Stream 1 is disabled.
        EXPECT_FALSE(pattern.IsArpValidStream(table.params, 1, asIPall));
        EXPECT_EQ(pattern.IsVlanValidStream(table.params, 1), 0);
    }
    THeaderPattern bare(nullptr, nullptr, nullptr);
    // Without frame data there are no headers to judge by, so the answer is false even when true
    // is passed first.
    EXPECT_FALSE(bare.IsArpValidStreamPre(true, 0, asIPall));
}
