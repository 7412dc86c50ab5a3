/*
 * Checks the definition side of frames, mostly on small trees built by hand: a format holds
 * layers, a layer holds headers, and a header holds fields directly or inside the rows of a group.
 * ValidateDef is the central step. It completes a field's width, bounds, default and flags, and
 * throws EFieldDef when they contradict each other. Other tests cover bit extraction from values,
 * reading and writing through a bit stream, tag matching, and the walk and lookup over the tree.
 */
#include "engine/BitStream.h"
#include "engine/FrameDef.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace ethernet;
using framework::TMemoryStream;

namespace
{

// Catches EFieldDef alone, so another kind of exception escapes and fails the test. The "(no
// error)" text makes a missing throw visible as a mismatch in the comparison.
std::string MessageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EFieldDef &e) {
        return e.what();
    }
    return "(no error)";
}

// Bounds and default stay unassigned here; a test that relies on them has to call ValidateDef
// first.
TFieldDef MakeField(int bits, TFieldStyle style)
{
    TFieldDef f("F", "Field");
    f.Bits = bits;
    f.Style = style;
    return f;
}

} // namespace

TEST(FrameHeader, TotalSizeCountsWholeBytesOrNamesTheHeader)
{
    TFrameHeader h("H", "Nibbles");
    h.NewField("A", "a").Bits = 4;
    h.NewGroup("G").NewRow("R").NewField("B", "b").Bits = 4;
    h.NewField("C", "c").Bits = 8;
    // 4 + 4 + 8 bits make 2 bytes. The nibble in the group's row counts like a direct field, both
    // here and in FieldCount.
    EXPECT_EQ(h.TotalSize(), 2);
    EXPECT_EQ(h.FieldCount(), 3);

    TFrameHeader odd("ODD", "Odd header");
    odd.NewField("A", "a").Bits = 4;
    odd.NewField("B", "b").Bits = 3;
    // 4 + 3 = 7 bits cannot fill whole bytes. The message quotes the header's name, not its ID.
    EXPECT_EQ(MessageOf([&] { odd.TotalSize(); }),
              "Total size of header Odd header (7 bits) is not multiple of 8");

    // The format's validation checks every header's size.
    TFrameFormatDef def;
    // NewHeader returns a reference into the tree, so the field added below becomes part of the
    // definition being validated.
    TFrameHeader &bad = def.NewLayer("L", true).NewHeader("BAD", "Bad");
    bad.NewField("X", "x").Bits = 5;
    EXPECT_EQ(MessageOf([&] { def.ValidateDef(); }),
              "Total size of header Bad (5 bits) is not multiple of 8");
}

TEST(FieldDef, ValidateFillsWidthBoundsAndDefaults)
{
    TFieldDef wide = MakeField(64, fsDec);
    wide.ValidateDef();
    // Integers are held as signed 64-bit values, so a field of full width takes the whole signed
    // range, not 0 up to 2^64 - 1.
    EXPECT_EQ(wide.MinValue, TFieldValue::Int(std::numeric_limits<std::int64_t>::min()));
    EXPECT_EQ(wide.MaxValue, TFieldValue::Int(std::numeric_limits<std::int64_t>::max()));

    TFieldDef three = MakeField(3, fsHex);
    three.ValidateDef();
    EXPECT_EQ(three.MinValue, TFieldValue::Int(0));
    // Below 64 bits the range is unsigned: 3 bits give 0 to 2^3 - 1 = 7.
    EXPECT_EQ(three.MaxValue, TFieldValue::Int(7));
    EXPECT_EQ(three.DefaultValue, TFieldValue::Int(0));

    // An assigned maximum narrows the range the default is checked against.
    TFieldDef limited = MakeField(8, fsDec);
    limited.MaxValue.SetValue(10);
    // The default equals the maximum on purpose: the limit is inclusive, and the assigned 10 must
    // not be replaced by the 255 that 8 bits allow.
    limited.DefaultValue.SetValue(10);
    limited.ValidateDef();
    EXPECT_EQ(limited.MaxValue, TFieldValue::Int(10));

    // A style of fixed size fills in a width left at 0. Address fields get an all-zero default and
    // no numeric bounds.
    TFieldDef mac = MakeField(0, fsMac);
    mac.ValidateDef();
    EXPECT_EQ(mac.Bits, 48);
    EXPECT_EQ(mac.DefaultValue, TFieldValue::Address({}));
    EXPECT_FALSE(mac.MinValue.IsAssigned());

    TFieldDef label = MakeField(0, fsLabel);
    label.ValidateDef();
    EXPECT_EQ(label.Bits, 0);
    // Even a label, which has no bits, ends up with a default of the address kind rather than an
    // unassigned one.
    EXPECT_EQ(label.DefaultValue.VType, fvAddress);
}

namespace
{

// One broken rule per case: setup alters an otherwise valid 8-bit field, and message is the full
// text expected. The name becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct InvalidCase {
    const char *name;
    std::function<void(TFieldDef &)> setup;
    const char *message;
};

class FieldDefInvalid : public ::testing::TestWithParam<InvalidCase>
{
};

} // namespace

TEST_P(FieldDefInvalid, FailsWithTheFieldNameAndMessage)
{
    // Width 8 is set before setup runs, so a case changes only what it is about and the range
    // starts out as 0 to 255.
    TFieldDef f("F", "My Field");
    f.Bits = 8;
    GetParam().setup(f);
    EXPECT_EQ(MessageOf([&] { f.ValidateDef(); }), GetParam().message);
}

// The numbers sit just outside a limit: 256 is one above what 8 bits hold, and a default of 10 is
// one above a maximum of 9. A bool of 0 bits is refused as empty, whereas a MAC field of 0 bits is
// given its width. Kind errors come from giving a number field a byte list.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldDefInvalid,
    ::testing::Values(
        InvalidCase{"TooLarge", [](TFieldDef &f) { f.Bits = 65; }, "My Field: Integer field is too large"},
        InvalidCase{"Empty", [](TFieldDef &f) { f.Bits = 0; }, "My Field: Integer field is empty"},
        InvalidCase{"BoolWithoutBits", [](TFieldDef &f) { f.Bits = 0, f.Style = fsBool; },
                    "My Field: Integer field is empty"},
        InvalidCase{"MinBelowRange", [](TFieldDef &f) { f.MinValue.SetValue(-1); },
                    "My Field: MinValue is out of range"},
        InvalidCase{"MinNotANumber",
                    [](TFieldDef &f) {
                        // A braced list stores an address, so the bound fails on its kind before
                        // any range can be compared.
                        f.MinValue.SetValue({1, 2});
                    },
                    "My Field: The value is not a number"},
        InvalidCase{"DefaultNotANumber", [](TFieldDef &f) { f.DefaultValue.SetValue({1}); },
                    "My Field: The value is not a number"},
        InvalidCase{"MaxAboveRange", [](TFieldDef &f) { f.MaxValue.SetValue(256); },
                    "My Field: MaxValue is out of range"},
        InvalidCase{"MaxBelowRange", [](TFieldDef &f) { f.MaxValue.SetValue(-5); },
                    "My Field: MaxValue is out of range"},
        InvalidCase{"DefaultAboveRange", [](TFieldDef &f) { f.DefaultValue.SetValue(256); },
                    "My Field: DefaultValue is out of range"},
        InvalidCase{"DefaultAboveMax",
                    [](TFieldDef &f) { f.MaxValue.SetValue(9), f.DefaultValue.SetValue(10); },
                    "My Field: DefaultValue is out of range"},
        InvalidCase{"Ipv4Of48Bits", [](TFieldDef &f) { f.Style = fsIPv4, f.Bits = 48; },
                    "My Field: Field size is 48 must be 32"},
        InvalidCase{"WideBool", [](TFieldDef &f) { f.Style = fsBool, f.Bits = 2; },
                    "My Field: Field size is 2 must be 1"},
        InvalidCase{"ShortMac", [](TFieldDef &f) { f.Style = fsMac, f.Bits = 32; },
                    "My Field: Field size is 32 must be 48"},
        // A label writes nothing, so a width would only count in the header size.
        InvalidCase{"LabelWithBits", [](TFieldDef &f) { f.Style = fsLabel, f.Bits = 8; },
                    "My Field: Field size is 8 must be 0"},
        InvalidCase{"LabelWithNegativeBits", [](TFieldDef &f) { f.Style = fsLabel, f.Bits = -8; },
                    "My Field: Field size is -8 must be 0"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FrameFormatDef, LabelWithAWidthIsRefused)
{
    // Were the label's 8 bits accepted, the header would report 2 bytes while
    // its fields write 1.
    TFrameFormatDef def;
    TFrameHeader &h = def.NewLayer("L", true).NewHeader("H", "Header");
    h.NewField("A", "a").Bits = 8;
    TFieldDef &label = h.NewField("CAP", "Caption");
    label.Style = fsLabel;
    label.Bits = 8;
    EXPECT_EQ(MessageOf([&] { def.ValidateDef(); }), "Caption: Field size is 8 must be 0");

    // The earlier failure leaves nothing behind: once the width is 0, the same definition
    // validates and the header counts only field A's byte.
    label.Bits = 0;
    def.ValidateDef();
    EXPECT_EQ(h.TotalSize(), 1);
}

TEST(FieldDef, FlagsAreClosedUpwards)
{
    // Hidden implies read-only, and read-only implies no modifier. ValidateDef adds the implied
    // flags, so later code can test the one flag it cares about; nothing is implied in the other
    // direction.
    struct {
        TFieldFlags given, expected;
    } cases[] = {
        {{ffHidden}, {ffRo, ffHidden, ffNoModifier}},
        {{ffRo}, {ffRo, ffNoModifier}},
        {{ffNoModifier}, {ffNoModifier}},
        {{}, {}},
    };
    for (const auto &c : cases) {
        TFieldDef f = MakeField(8, fsDec);
        f.Flags = c.given;
        f.ValidateDef();
        EXPECT_EQ(f.Flags, c.expected);
    }
}

TEST(FieldDef, HasTagComparesWithoutCaseAndSplitsLists)
{
    TFieldDef f("F", "f");
    // A field without tags matches nothing, not even the empty tag, although an empty item inside
    // a list does match it.
    EXPECT_FALSE(f.HasTag(""));
    // The comma decides how the text is read: without one the whole string is a single tag, with
    // one it is parsed as comma text with its rules for blanks and quotes.
    struct {
        const char *tags;
        std::vector<const char *> found, not_found;
    } cases[] = {
        {"IPV4_DA", {"ipv4_da", "IPV4_DA"}, {"IPV4", "", " IPV4_DA"}},
        {"A,B", {"b", "A"}, {"A,B", "C", ""}},
        // Without a comma the tags are one tag, blanks included.
        {"A B", {"a b"}, {"A", "B"}},
        // Comma text: blanks outside quotes separate items too.
        {"A B,C", {"A", "b", "C"}, {"A B", "A B,C"}},
        {" MAC_DA ,  IPV4_DA ", {"MAC_DA", "ipv4_da"}, {" MAC_DA ", ""}},
        // Quotes keep commas and blanks inside one item.
        {"\"X,Y\",Z", {"X,Y", "x,y", "Z"}, {"X", "Y", "\"X"}},
        {"\"P Q\",R", {"P Q", "R"}, {"P", "Q"}},
        {"\"say \"\"hi\"\"\",S", {"say \"hi\"", "S"}, {"say", "hi"}},
        // An empty item between commas is an item of its own.
        {"A,,B", {"A", "B", ""}, {","}},
    };
    for (const auto &c : cases) {
        f.Tags = c.tags;
        for (const char *tag : c.found)
            EXPECT_TRUE(f.HasTag(tag)) << c.tags << " has " << tag;
        for (const char *tag : c.not_found)
            EXPECT_FALSE(f.HasTag(tag)) << c.tags << " lacks " << tag;
    }
}

TEST(FieldValue, MaskedValueAndExtractBits)
{
    // The arguments are start bit counted from the top, field width and bit count: in the 16 bits
    // of 0xABCD, skipping 4 and taking 8 leaves 0xBC. Addresses count from their first byte, so
    // skipping 8 bits starts at 0x11.
    EXPECT_EQ(TFieldValue::Int(0xABCD).MaskedValue(4, 16, 8), 0xBCu);
    EXPECT_EQ(TFieldValue::Address({0x00, 0x11, 0x22, 0x33, 0x44, 0x55}).MaskedValue(8, 48, 16), 0x1122u);
    // Shifts are logical: a negative value yields its top bits unsigned.
    EXPECT_EQ(TFieldValue::Int(-1).MaskedValue(0, 64, 4), 0xFu);
    // Taking all 64 bits needs care in the mask, because shifting a 64-bit value by 64 is
    // undefined in C++.
    EXPECT_EQ(TFieldValue::Int(-1).MaskedValue(0, 64, 64), ~std::uint64_t{0});
    EXPECT_EQ(TFieldValue().MaskedValue(0, 8, 8), 0u);
    // A part reaching past the field is no part of it.
    EXPECT_EQ(TFieldValue::Int(0xFF).MaskedValue(4, 8, 8), 0u);

    const std::uint8_t bytes[] = {0xAB, 0xCD, 0xEF};
    // Bits are numbered from the top of the first byte: skipping the 4 bits of 0xA leaves 0xBCD as
    // the next 12.
    EXPECT_EQ(ExtractBits(bytes, 4, 12), 0xBCDu);
    EXPECT_EQ(ExtractBits(bytes, 0, 24), 0xABCDEFu);
    // Only 4 of the 8 bits exist. They keep their high place, so 0xF becomes 0xF0, not 0x0F.
    EXPECT_EQ(ExtractBits(bytes, 20, 8), 0xF0u); // bits past the array are zero

    TFieldValue v;
    const std::uint8_t long_address[20] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                           11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    v.SetValue(long_address); // only 16 bytes fit
    EXPECT_EQ(v.AddressValue[15], 16);
    // Byte 2 held 3 from the longer address, so this also shows that a shorter one clears the
    // rest.
    v.SetValue({0xC0, 0xA8});
    EXPECT_EQ(v.AddressValue[0], 0xC0);
    EXPECT_EQ(v.AddressValue[2], 0);
}

TEST(FieldDef, IsValidValueChecksKindAndLimits)
{
    TFieldDef dec = MakeField(8, fsDec);
    dec.MinValue.SetValue(2);
    dec.MaxValue.SetValue(9);
    dec.ValidateDef();
    // A value of the wrong kind throws, while a number outside the limits just returns false. The
    // limits 2 and 9 themselves are valid.
    EXPECT_EQ(MessageOf([&] { dec.IsValidValue(TFieldValue::Address({1})); }), "The value is not a number");
    EXPECT_FALSE(dec.IsValidValue(TFieldValue::Int(1)));
    EXPECT_TRUE(dec.IsValidValue(TFieldValue::Int(2)));
    EXPECT_TRUE(dec.IsValidValue(TFieldValue::Int(9)));
    EXPECT_FALSE(dec.IsValidValue(TFieldValue::Int(10)));

    // No ValidateDef is needed here, since the kind expected follows from the style.
    TFieldDef ip = MakeField(32, fsIPv4);
    EXPECT_EQ(MessageOf([&] { ip.IsValidValue(TFieldValue::Int(1)); }), "The value is not an address");
    EXPECT_TRUE(ip.IsValidValue(TFieldValue::Address({10, 0, 0, 1})));

    TFieldDef label = MakeField(0, fsLabel);
    // A label carries no data, so it accepts an unassigned value and a number alike.
    EXPECT_TRUE(label.IsValidValue(TFieldValue()));
    EXPECT_TRUE(label.IsValidValue(TFieldValue::Int(123)));
}

TEST(FieldDef, ReadAndWriteBitsByStyle)
{
    TFieldDef nibble = MakeField(4, fsHex);
    TFieldDef mac = MakeField(48, fsMac);
    TFieldDef label = MakeField(0, fsLabel);
    TFieldDef word = MakeField(12, fsDec);

    TMemoryStream out;
    TBitStream writer(out, bsWrite);
    nibble.WriteBits(writer, TFieldValue::Int(0x7));
    word.WriteBits(writer, TFieldValue::Int(0xABC));
    label.WriteBits(writer, TFieldValue());
    mac.WriteBits(writer, TFieldValue::Address({0x02, 0, 0, 0, 0, 0x09}));
    // The nibble 7 and the 12 bits 0xABC share two bytes, 0x7A 0xBC. The label writes nothing, so
    // the MAC address starts on a byte boundary at bit 16.
    EXPECT_EQ(out.Bytes(), (std::vector<std::uint8_t>{0x7A, 0xBC, 0x02, 0, 0, 0, 0, 0x09}));
    EXPECT_EQ(MessageOf([&] { nibble.WriteBits(writer, TFieldValue()); }), "The value is not a number");

    // Writing left the stream at its end; without the rewind the reader would find no bytes.
    out.SetPosition(0);
    TBitStream reader(out, bsRead);
    TFieldValue n, w, l, m;
    nibble.ReadBits(reader, n);
    word.ReadBits(reader, w);
    label.ReadBits(reader, l);
    mac.ReadBits(reader, m);
    EXPECT_EQ(n, TFieldValue::Int(0x7));
    EXPECT_EQ(w, TFieldValue::Int(0xABC));
    EXPECT_FALSE(l.IsAssigned());
    EXPECT_EQ(m, TFieldValue::Address({0x02, 0, 0, 0, 0, 0x09}));
    // 4 + 12 + 0 + 48 bits: the label moves the position no more than it did when writing, which
    // keeps both directions in step.
    EXPECT_EQ(reader.BitPos(), 64);
}

TEST(FrameFormatDef, WalksInOrderStopsEarlyAndFindsWithoutCase)
{
    TFrameFormatDef def;
    TFrameLayer &l1 = def.NewLayer("L1", true);
    TFrameHeader &a = l1.NewHeader("HA", "A");
    a.NewField("A1", "a1").Bits = 8;
    // The group is created between A1 and A2, so the walk must visit its rows at that place, not
    // after the direct fields.
    THeaderGroup &g = a.NewGroup("Group");
    TFieldsRow &r1 = g.NewRow("Row 1");
    r1.NewField("G1", "g1").Abbrev = "x";
    r1.NewField("G2", "g2");
    g.NewRow("Row 2").NewField("G3", "g3");
    a.NewField("A2", "a2");
    l1.NewHeader("HB", "B").NewField("B1", "b1");
    def.NewLayer("L2", false).NewHeader("HC", "C").NewField("C1", "c1");

    std::vector<std::string> seen;
    EXPECT_TRUE(def.ForFields(TFieldDefEnumProc([&](const TFieldDef &f) {
        seen.push_back(f.ID);
        return true;
    })));
    EXPECT_EQ(seen, (std::vector<std::string>{"A1", "G1", "G2", "G3", "A2", "B1", "C1"}));

    seen.clear();
    // The field whose callback returns false is still seen. The walk then ends at once through all
    // levels and returns false itself.
    EXPECT_FALSE(def.ForFields(TFieldDefEnumProc([&](const TFieldDef &f) {
        seen.push_back(f.ID);
        return f.ID != "G2";
    })));
    EXPECT_EQ(seen, (std::vector<std::string>{"A1", "G1", "G2"}));

    // Compares addresses: the lookup must return the header inside the tree, found in the second
    // layer and regardless of case.
    EXPECT_EQ(def.FindHeader("hc"), &def.Layer(1).Header(0));
    EXPECT_EQ(def.FindHeader("nope"), nullptr);
    EXPECT_EQ(def.LayerIndexOf("hb"), 0);
    EXPECT_EQ(def.LayerIndexOf("HC"), 1);
    EXPECT_EQ(a.FindField("g3")->Name, "g3");
    EXPECT_EQ(a.FindField("B1"), nullptr);
    EXPECT_EQ(a.FieldCount(), 5);

    g.MakeColumnNames();
    // The columns match Row 1, with the abbreviation where there is one and the name otherwise. G3
    // in Row 2 adds no column.
    EXPECT_EQ(g.Columns, (std::vector<std::string>{"x", "g2"}));
    THeaderGroup empty("");
    empty.MakeColumnNames();
    EXPECT_TRUE(empty.Columns.empty());
}

// The list does not exist until the first AddToList. Entries then stay in the order they were
// added, and a repeated value is a new entry, not a replacement.
TEST(FieldDef, AddToListKeepsOrderAndDuplicates)
{
    TFieldDef f("F", "f");
    EXPECT_FALSE(f.List.has_value());
    f.AddToList(2, "two");
    f.AddToList(1, "one");
    f.AddToList(2, "two again");
    ASSERT_TRUE(f.List.has_value());
    ASSERT_EQ(f.List->size(), 3u);
    EXPECT_EQ((*f.List)[1].Value, 1);
    EXPECT_EQ((*f.List)[2].Caption, "two again");
}
