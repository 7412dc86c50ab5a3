/*
 * Checks the modifiers that count over bits of a frame: their limits, their storage as stream
 * parameters, their validation, and the similar counters on MAC addresses. The fixture builds a
 * header stack, renders its bytes and binds modifiers to fields looked up in it; ExportModifiers
 * turns modifiers and bytes into table items, and ImportModifiers reads them back against the
 * stack. A change to the stack or to a field value has to be followed by UpdateBinary before an
 * export. The limit, validation and MAC tests need no stack and set the members by hand. Bit
 * positions count from the first address byte, while exported byte positions also include the
 * eight preamble bytes.
 */
#include "StreamParamTable.h"
#include "engine/FieldModifier.h"
#include "engine/FrameDef100G.h"
#include "engine/HeaderPattern.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ethernet;
using framework::TMacAddress;
using streamtest::StreamParamTable;

namespace
{

// Counts `length` bits `offset` bits into the field m is bound to.
TFieldModifier Counting(TFieldModifier m, int type, int offset, int length, std::int64_t from,
                        std::int64_t to, std::int64_t step)
{
    // The members are written raw, with no clamping, so a test can hand in values outside the
    // limits and watch FixValues or FixRange correct them.
    m.SetType = type;
    m.Offset = offset;
    m.Length = length;
    // MinValue is where counting starts and MaxValue where it ends, not the smaller and the
    // larger: a decrement from 200 to 100 has MinValue 200.
    m.MinValue = from;
    m.MaxValue = to;
    m.StepValue = step;
    return m;
}

// A counter on frame bits start_bit.. of the custom area.
TFieldModifier Counter(int type, int start_bit, int length, std::int64_t from, std::int64_t to,
                       std::int64_t step = 1)
{
    TFieldModifier m;
    // The first counted frame bit is FieldOffset + Offset, so with Offset 0 it is start_bit
    // itself. FieldSize and FieldID keep their defaults; tests that depend on them set them
    // afterwards.
    m.FieldOffset = start_bit;
    return Counting(m, type, 0, length, from, to, step);
}

// A stream's pattern over the catalogue with the modifiers bound to it.
class FieldModifierTest : public ::testing::Test
{
  protected:
    FieldModifierTest() : def(BuildFrameFormatDef()), pattern(def.get(), &da, &sa) {}

    // Replaces the header stack and renders it at once, because an export takes the uncounted bits
    // from pattern.Data. Fields have to be looked up again after this call, since they belong to
    // the stack.
    void Use(const char *ids)
    {
        pattern.FrameData()->HeaderList().SetIDs(ids);
        pattern.UpdateBinary(64);
    }
    TFieldData *Field(const std::string &id) { return pattern.FrameData()->FindField(id); }
    TFieldModifier On(const std::string &field_id, int offset, int length, std::int64_t from, std::int64_t to,
                      std::int64_t step, int type = ctIncrement)
    {
        // Binding comes first: SetField resets the offset, length, end and step, and would
        // overwrite what Counting puts in.
        TFieldModifier m;
        m.SetField(Field(field_id));
        return Counting(m, type, offset, length, from, to, step);
    }

    // Members are initialised in declaration order and pattern is built from pointers to def, da
    // and sa, so these three have to stay declared above it.
    std::unique_ptr<TFrameFormatDef> def;
    TMacAddress da{};
    TMacAddress sa{};
    THeaderPattern pattern;
    StreamParamTable table;
};

} // namespace

TEST_F(FieldModifierTest, BindingAFieldCountsTheWholeFieldFromZero)
{
    Use("VLAN1,IPV4");
    TFieldModifier m;
    // With false as second argument a modifier starts on ETH_TYPE, inactive; with true it has the
    // custom area's offset of 96, as the end of this test shows.
    m.Initialize(2, false);
    EXPECT_EQ(m.Index, 2);
    EXPECT_EQ(m.FieldID, "ETH_TYPE");
    EXPECT_EQ(m.Length, 16);
    EXPECT_FALSE(m.IsActive());

    m.SetField(Field("IPV4_DA"));
    EXPECT_EQ(m.HeaderID, "IPV4");
    EXPECT_EQ(m.FieldSize, 32);
    // Two addresses (96 bits), the VLAN tag (32) and the EtherType (16) put the IPv4 header at bit
    // 144; its destination lies 16 bytes further, 144 + 128 = 272.
    EXPECT_EQ(m.FieldOffset, 272);
    EXPECT_EQ(m.Offset, 0);
    EXPECT_EQ(m.Length, 32);
    EXPECT_EQ(m.MaxValue, 0xFFFFFFFF);
    EXPECT_EQ(m.StepValue, 1);

    // A field starting inside a byte: the window is 32 bits from that byte.
    m.SetField(Field("VLAN1_VID")); // bits 116..127
    // Bit 116 is 4 bits into its byte, which leaves 28 bits of the window; the field's own 12 bits
    // are the tighter limit.
    EXPECT_EQ(m.Length, 12);
    m.SetField(Field("ETH_SA"));
    EXPECT_EQ(m.Length, 32); // 48-bit field, byte-aligned
    m.Offset = 3;
    EXPECT_EQ(m.LengthMax(), 29);
    m.Offset = 40;
    EXPECT_EQ(m.LengthMax(), 8); // the field's end

    m.SetField(nullptr); // the custom area after the addresses
    EXPECT_TRUE(m.FieldID.empty());
    // 2040 bits are 255 bytes. The custom area begins at frame bit 0, so its offsets are frame
    // bits, and the minimum of 96 keeps counters off the two 48-bit addresses.
    EXPECT_EQ(m.FieldSize, 2040);
    EXPECT_EQ(m.Offset, 96);
    EXPECT_EQ(m.OffsetMin(), 96);
    EXPECT_EQ(m.OffsetMax(), 2039);
    EXPECT_EQ(m.Length, 32);
    m.Initialize(0, true);
    EXPECT_EQ(m.Offset, 96);
}

// The limit is the smaller of 32 - (field offset + offset) % 8 and field size - offset. For 116,
// 48, 2 the first bit is 118, 6 bits into its byte, so 32 - 6 = 26 wins over 46.
TEST(FieldModifierLimits, LengthEndsAtTheWindowOrAtTheFieldsEnd)
{
    // The module's 32-bit window starts at the byte holding the first bit.
    struct Case {
        int field_offset, field_size, offset, length_max;
    };
    for (const Case &c : {
             Case{96, 48, 0, 32},  // byte-aligned: the whole window
             Case{96, 48, 3, 29},  // starting inside the byte by the offset
             Case{116, 48, 0, 28}, // a field starting inside a byte
             Case{116, 48, 2, 26}, // both
             Case{116, 48, 4, 32}, // together on the next byte
             Case{116, 12, 0, 12}, // the field's end binds first
             Case{96, 48, 40, 8},
         }) {
        SCOPED_TRACE(testing::Message() << c.field_offset << " " << c.field_size << " " << c.offset);
        TFieldModifier m;
        m.FieldOffset = c.field_offset;
        m.FieldSize = c.field_size;
        m.Offset = c.offset;
        EXPECT_EQ(m.LengthMax(), c.length_max);
    }
}

// The largest step is the distance from start to end in the counting direction, modulo 256 for
// these 8-bit counters: incrementing from 10 to 0 gives 256 - 10 = 246. Random and fixed types
// have no direction and get the full 255.
TEST(FieldModifierLimits, StepSpanFollowsTheCountingDirection)
{
    struct Case {
        int type;
        std::int64_t from, to, span;
    };
    for (const Case &c : {
             Case{ctIncrement, 0, 10, 10}, Case{ctDecrement, 10, 0, 10},
             Case{ctIncrement, 10, 0, 246}, // wraps through 255
             Case{ctDecrement, 0, 10, 246}, Case{ctRandom, 0, 10, 255}, Case{ctFixed, 0, 10, 255},
             Case{ctIncrement, 5, 5, 1}, // no span: 1
         }) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.from << " " << c.to);
        EXPECT_EQ(Counter(c.type, 96, 8, c.from, c.to).RangeStepMax(), c.span);
    }
}

// The corrections build on each other: offset 20 drops to 15, the last bit of the field, which
// leaves length 1, hence a largest value of 1 for both ends. Start and end are then equal, so the
// step falls to 1. Clamping in another order would measure against stale limits.
TEST(FieldModifierLimits, FixValuesClampsIntoTheLimits)
{
    TFieldModifier m = Counter(ctIncrement, 0, 40, 7, 300, 1000);
    m.FieldSize = 16;
    // A named field takes offsets from 0, whereas an empty ID stands for the custom area with its
    // minimum of 96.
    m.FieldID = "ETH_TYPE";
    m.Offset = 20;
    m.FixValues();
    EXPECT_EQ(m.Offset, 15);
    EXPECT_EQ(m.Length, 1);
    EXPECT_EQ(m.MinValue, 1);
    EXPECT_EQ(m.MaxValue, 1);
    EXPECT_EQ(m.StepValue, 1);

    m = Counter(ctIncrement, 0, 8, 7, 300, 1000);
    m.FieldSize = 16;
    m.FieldID = "ETH_TYPE";
    m.FixValues();
    EXPECT_EQ(m.MaxValue, 255);
    EXPECT_EQ(m.StepValue, 248); // 255 - 7

    // An inactive modifier keeps its values.
    m = Counter(ctFixed, 0, 8, 7, 300, 1000);
    m.FieldSize = 16;
    m.FieldID = "ETH_TYPE";
    m.FixValues();
    EXPECT_EQ(m.MaxValue, 300);
    EXPECT_EQ(m.StepValue, 1000);
}

// The end moves back to the last value that whole steps reach, and only such a move is reported.
// Decrementing from 2 to 250 spans 8 through the wrap; two steps of 3 fit, and 2 - 6 modulo 256 is
// 252. A step of 0 leaves the range alone.
TEST(FieldModifierLimits, FixRangeEndsOnAWholeStep)
{
    struct Case {
        int type;
        std::int64_t from, to, step;
        bool changed;
        std::int64_t new_from, new_to;
    };
    for (const Case &c : {
             Case{ctIncrement, 0, 10, 3, true, 0, 9}, Case{ctIncrement, 0, 9, 3, false, 0, 9},
             Case{ctDecrement, 10, 0, 3, true, 10, 1},
             Case{ctIncrement, 250, 4, 3, true, 250, 3}, // span 10 through the wrap
             Case{ctDecrement, 2, 250, 3, true, 2, 252},
             Case{ctRandom, 10, 2, 3, false, 2, 10}, // swapped, not reported
             Case{ctRandom, 2, 10, 3, false, 2, 10}, Case{ctFixed, 0, 10, 3, false, 0, 10},
             Case{ctIncrement, 0, 10, 0, false, 0, 10}, // a step masked to 0
         }) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.from << ".." << c.to << " step " << c.step);
        TFieldModifier m = Counter(c.type, 96, 8, c.from, c.to, c.step);
        EXPECT_EQ(m.FixRange(), c.changed);
        EXPECT_EQ(m.MinValue, c.new_from);
        EXPECT_EQ(m.MaxValue, c.new_to);
    }
}

TEST_F(FieldModifierTest, ExportWritesA32BitWindowOverTheFrame)
{
    // The last byte of the IPv4 destination of "NONE,IPV4" counting 1..10.
    Use("NONE,IPV4");
    // Slots 1 and 2 stay inactive, so the single active modifier has to land in slot 0.
    TFieldModifiers mods;
    for (int i = 0; i < 3; ++i)
        mods[static_cast<std::size_t>(i)].Initialize(i, false);
    mods[0] = On("IPV4_DA", 24, 8, 1, 10, 1);
    // Without a VLAN tag the IPv4 header starts at bit 112, so its destination is at 112 + 128 =
    // 240.
    EXPECT_EQ(mods[0].FieldOffset, 240);
    ExportModifiers(table.params, 1, mods, pattern.Data);
    // Arguments are stream, item and slot. Item 64 is the active flag, 69 the type, 145 the field
    // ID, 148 the offset within the field, 70 the window's byte, 68 the mask, and 65, 66 and 67
    // are start, end and step.
    EXPECT_EQ(table.ModInt(1, 64, 0), 1);
    EXPECT_EQ(table.ModInt(1, 69, 0), ctIncrement);
    EXPECT_EQ(table.params.String(streamtest::ModifierItemID(1, 145, 0)), "IPV4_DA");
    EXPECT_EQ(table.ModInt(1, 148, 0), 24);
    // The first counted bit is 240 + 24 = 264, which is frame byte 33; the eight preamble bytes
    // make it 41.
    EXPECT_EQ(table.ModInt(1, 70, 0), 41);
    EXPECT_EQ(table.ModInt(1, 68, 0), 0xFF000000);
    // The window holds the last address byte and the three zero bytes after
    // the header.
    EXPECT_EQ(table.ModInt(1, 65, 0), 0x01000000);
    // Values are shifted up to their place under the mask: 10 is 0x0A in the top byte of the
    // window.
    EXPECT_EQ(table.ModInt(1, 66, 0), 0x0A000000);
    EXPECT_EQ(table.ModInt(1, 67, 0), 0x01000000);
    // The inactive ones follow.
    EXPECT_EQ(table.ModInt(1, 64, 1), 0);
    EXPECT_EQ(table.Binary(1, 144).Bytes(0), 0);

    // A field inside a byte: the window starts at that byte and keeps the
    // pattern's other bits.
    Use("VLAN1,IPV4");
    // Setting a value does not by itself show in the export; the UpdateBinary that follows renders
    // it into the bytes the window is filled from.
    Field("VLAN1_PCP")->Value.SetValue(std::int64_t{5});
    pattern.UpdateBinary(64);
    mods[0] = On("VLAN1_VID", 0, 12, 1, 100, 1);
    ExportModifiers(table.params, 1, mods, pattern.Data);
    // 180 / 8 is 22 with 4 bits over, so the window starts at byte 22 and the mask skips its top 4
    // bits before covering 12.
    EXPECT_EQ(table.ModInt(1, 70, 0), (116 + 64) / 8);
    EXPECT_EQ(table.ModInt(1, 68, 0), 0x0FFF0000);
    EXPECT_EQ(table.ModInt(1, 65, 0), 0xB0010800); // PCP 5, CFI, VID 1, EtherType 0x0800
    EXPECT_EQ(table.ModInt(1, 66, 0), 0xB0640800);
    // The step holds only its own shifted value, with none of the pattern's fixed bits that start
    // and end carry.
    EXPECT_EQ(table.ModInt(1, 67, 0), 0x00010000);
}

TEST_F(FieldModifierTest, TheWindowBehindAShorterHeaderHoldsNoOldBytes)
{
    Use("NONE,IPV6");
    // The values are nonzero so that leftovers would show. The IPv6 source covers frame bytes 22
    // to 37, and the later window covers 33 to 36; bytes kept from the longer header would make
    // the start value 0x010D0E0F.
    Field("IPV6_SA")->Value.SetValue({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    pattern.UpdateBinary(64);
    Use("NONE,IPV4");
    TFieldModifiers mods;
    mods[0] = On("IPV4_DA", 24, 8, 1, 10, 1);
    ExportModifiers(table.params, 0, mods, pattern.Data);
    EXPECT_EQ(table.ModInt(0, 65, 0), 0x01000000);
    EXPECT_EQ(table.ModInt(0, 66, 0), 0x0A000000);
}

TEST_F(FieldModifierTest, ExportSortsByFirstBitAndImportRestoresEachModifier)
{
    Use("VLAN1,IPV4");
    TFieldModifiers mods;
    // ETH_TYPE starts at bit 128, ahead of the other two, so its last place can only come from
    // being inactive.
    mods[0] = On("ETH_TYPE", 0, 16, 0, 0xFFFF, 1, ctFixed); // inactive: last
    mods[1] = On("IPV4_DA", 24, 8, 1, 10, 1);
    mods[2] = On("IPV4_TTL", 0, 8, 200, 100, 5, ctDecrement);
    ExportModifiers(table.params, 0, mods, pattern.Data);
    // Byte n of item 144 names the modifier stored in slot n. TTL at bit 208 comes before the
    // address byte at bit 264, so slot 0 holds modifier 2 and slot 1 holds modifier 1.
    auto &order = table.Binary(0, 144);
    EXPECT_EQ(order.Bytes(0), 2);
    EXPECT_EQ(order.Bytes(1), 1);
    EXPECT_EQ(order.Bytes(2), 0);
    EXPECT_EQ(table.params.String(streamtest::ModifierItemID(0, 145, 0)), "IPV4_TTL");
    EXPECT_EQ(table.ModInt(0, 70, 0), (208 + 64) / 8);
    EXPECT_EQ(table.ModInt(0, 69, 0), ctDecrement);

    TFieldModifiers back;
    // The order bytes lead each slot back to its own index, and the frame data turns the stored
    // field ID into an offset, so the stack must still be the exported one.
    ImportModifiers(table.params, 0, back, pattern.FrameData());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TFieldModifier &a = mods[static_cast<std::size_t>(i)];
        const TFieldModifier &b = back[static_cast<std::size_t>(i)];
        EXPECT_EQ(b.Index, i);
        EXPECT_EQ(b.SetType, a.SetType);
        EXPECT_EQ(b.FieldID, a.FieldID);
        EXPECT_EQ(b.FieldOffset, a.FieldOffset);
        EXPECT_EQ(b.Offset, a.Offset);
        EXPECT_EQ(b.Length, a.Length);
        // An inactive modifier is only expected to get back its type, binding, offset and length,
        // not its counting values.
        if (a.IsActive()) {
            EXPECT_EQ(b.MinValue, a.MinValue);
            EXPECT_EQ(b.MaxValue, a.MaxValue);
            EXPECT_EQ(b.StepValue, a.StepValue);
        }
    }
}

TEST_F(FieldModifierTest, ImportReadsTheMaskedWindow)
{
    Use("NONE,IPV4");
    table.SetModInt(0, 69, 0, ctIncrement);
    table.SetString(0, 145, "IPV4_DA");
    table.SetModInt(0, 148, 0, 24);
    // Only the top byte is counted: under this mask 0x01C0A800 reads as 1 and 0x0A000000 as 10,
    // whatever the lower 24 bits hold.
    table.SetModInt(0, 68, 0, 0xFF000000);
    table.SetModInt(0, 65, 0, 0x01C0A800); // fixed bits around the counted ones
    table.SetModInt(0, 66, 0, 0x0A000000);
    table.SetModInt(0, 67, 0, 0x01000000);
    TFieldModifiers mods;
    ImportModifiers(table.params, 0, mods, pattern.FrameData());
    EXPECT_EQ(mods[0].FieldOffset, 240);
    EXPECT_EQ(mods[0].Offset, 24);
    EXPECT_EQ(mods[0].Length, 8);
    EXPECT_EQ(mods[0].MinValue, 1);
    EXPECT_EQ(mods[0].MaxValue, 10);
    EXPECT_EQ(mods[0].StepValue, 1);

    // A step with no bit under the mask reads as 0 and changes no range.
    table.SetModInt(0, 67, 0, 0x00000001);
    ImportModifiers(table.params, 0, mods, pattern.FrameData());
    EXPECT_EQ(mods[0].StepValue, 0);
    EXPECT_FALSE(mods[0].FixRange());
    EXPECT_EQ(mods[0].MaxValue, 10);

    // A field the stack does not have, or no frame data: the custom area.
    ImportModifiers(table.params, 0, mods, nullptr);
    EXPECT_TRUE(mods[0].FieldID.empty());
    EXPECT_EQ(mods[0].FieldSize, 2040);
    EXPECT_EQ(mods[0].FieldOffset, 0);
    // The stored offset replaces the 96 that binding to the custom area sets, so it has to be
    // applied after the binding; the import does not raise it to the area's minimum.
    EXPECT_EQ(mods[0].Offset, 24);
    // The current stack is "NONE,IPV4", so this ID finds no field although frame data is present.
    table.SetString(0, 145, "IPV6_DA");
    ImportModifiers(table.params, 0, mods, pattern.FrameData());
    EXPECT_TRUE(mods[0].FieldID.empty());
}

TEST_F(FieldModifierTest, AnOrderThatIsNoPermutationReadsSlotsInTheirOwnOrder)
{
    // The first order names slot 0 twice; the other two name 5 and 3, outside the valid 0 to 2.
    // Following any of them would leave a modifier unset or index past the array.
    for (const auto &bytes :
         {std::array<int, 3>{0, 0, 1}, std::array<int, 3>{5, 1, 2}, std::array<int, 3>{3, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << bytes[0] << bytes[1] << bytes[2]);
        for (int slot = 0; slot < 3; ++slot) {
            table.Binary(0, 144).SetBytes(slot,
                                          static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(slot)]));
            // The offsets 10, 11 and 12 tag the slots, so each modifier shows which slot it was
            // read from. No frame data is needed for that.
            table.SetModInt(0, 148, slot, 10 + slot);
        }
        TFieldModifiers mods;
        ImportModifiers(table.params, 0, mods, nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(mods[static_cast<std::size_t>(i)].Offset, 10 + i);
    }
    // A true permutation is followed: slot 0 goes to modifier 1, slot 1 to modifier 2 and slot 2
    // to modifier 0. The offsets are still those written in the loop.
    table.Binary(0, 144).SetBytes(0, 1);
    table.Binary(0, 144).SetBytes(1, 2);
    table.Binary(0, 144).SetBytes(2, 0);
    TFieldModifiers mods;
    ImportModifiers(table.params, 0, mods, nullptr);
    EXPECT_EQ(mods[1].Offset, 10);
    EXPECT_EQ(mods[2].Offset, 11);
    EXPECT_EQ(mods[0].Offset, 12);
}

TEST(FieldModifierValidate, TextsAndResults)
{
    // The range 0 to 100 with step 1 already ends on a whole step, so these modifiers cause no
    // message about a moved end.
    const auto on_type = [](int type) {
        TFieldModifier m = Counter(type, 96, 16, 0, 100);
        m.FieldID = "ETH_TYPE";
        return m;
    };
    // This one is also bound to ETH_TYPE, which lets the inactive duplicate case show that only
    // active modifiers clash.
    TFieldModifier off;
    off.Initialize(0, false);
    // The result is -1 for a conflict, 1 when an end value will move and 0 when there is nothing
    // to report. The texts number the modifiers from 3, so array index 0 appears as #3 and index 2
    // as #5.
    struct Case {
        const char *name;
        TFieldModifiers mods;
        bool imported;
        int result;
        std::string text;
    };
    TFieldModifier lower = on_type(ctIncrement);
    lower.FieldID = "eth_type";
    const std::vector<Case> cases = {
        {"duplicate",
         {on_type(ctIncrement), on_type(ctRandom), off},
         false,
         -1,
         "Duplicated modifier field #3 and #4"},
        {"duplicate without case",
         {on_type(ctIncrement), off, lower},
         false,
         -1,
         "Duplicated modifier field #3 and #5"},
        {"inactive duplicate", {on_type(ctIncrement), off, off}, false, 0, ""},
        {"separate custom ranges",
         {Counter(ctIncrement, 0, 16, 0, 9) /* bits 0..15 */, Counter(ctRandom, 104, 16, 0, 9), off},
         true,
         0,
         ""},
        {"custom overlap 96..111 and 104..119",
         {Counter(ctIncrement, 96, 16, 0, 9), Counter(ctRandom, 104, 16, 0, 9), off},
         true,
         -1,
         "Overlapping modifier range on field #3 and #4"},
        {"touching ranges",
         {Counter(ctIncrement, 96, 8, 0, 9), Counter(ctRandom, 104, 16, 0, 9), off},
         true,
         0,
         ""},
        {"end moved",
         {Counter(ctIncrement, 96, 8, 0, 10, 3), off, off},
         true,
         1,
         "End value of field #3 will be changed into 9"},
        {"two ends moved",
         {Counter(ctIncrement, 96, 8, 0, 10, 3), off, Counter(ctDecrement, 200, 8, 10, 0, 4)},
         true,
         1,
         "End value of field #3 will be changed into 9\r\nEnd value of field #5 will be changed into 2"},
    };
    // Taken by value, so the call gets modifiers that are not const while the table stays as
    // written.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        // The old content proves that the text is replaced, and emptied when there is nothing to
        // report.
        std::string text = "old";
        EXPECT_EQ(ValidateModifiers(c.mods, c.imported, text), c.result);
        EXPECT_EQ(text, c.text);
    }
}

// ---------------------------------------------------------------- MAC address counters

TEST(MacSetting, FixKeepsTheCountedRangeInsideTheAddress)
{
    // Offset and length are in bytes of the six-byte address: from offset 4 only 2 bytes remain,
    // so length 4 becomes 2. The count is capped at 256 to the power of the length, 65536 for two
    // bytes; with five or six bytes it is set to that full number.
    struct Case {
        int offset, length;
        std::int64_t count;
        int fixed_length;
        std::int64_t fixed_count;
    };
    for (const Case &c : {
             Case{4, 4, 1, 2, 1},
             Case{0, 5, 3, 5, std::int64_t{1} << 40}, // five bytes run through every value
             Case{0, 6, 1, 6, std::int64_t{1} << 48},
             Case{2, 2, 70000, 2, 65536},
             Case{5, 1, 256, 1, 256},
             Case{3, 3, 10, 3, 10},
         }) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.length << " " << c.count);
        TMacSetting s;
        s.SetType = ctIncrement;
        s.Offset = c.offset;
        s.Length = c.length;
        s.Count = c.count;
        FixMacSetting(s);
        EXPECT_EQ(s.Length, c.fixed_length);
        EXPECT_EQ(s.Count, c.fixed_count);
    }
}

TEST(MacSetting, Texts)
{
    // The range runs from the counted bytes to count - 1 values further, modulo their width: 0x05
    // down by 15 wraps to 0xF6. Random is written like an increment, five or six counted bytes
    // show the full range whatever the count, and a fixed address has no range.
    struct Case {
        TMacAddress value;
        int type, offset, length;
        std::int64_t count;
        std::string text;
    };
    const TMacAddress a{0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    for (const Case &c : {
             Case{a, ctFixed, 5, 1, 16, "00-11-22-33-44-55"},
             Case{a, ctIncrement, 5, 1, 16, "00-11-22-33-44-XX (0x55 - 0x64)"},
             Case{a, ctDecrement, 5, 1, 16, "00-11-22-33-44-XX (0x55 - 0x46)"},
             Case{a, ctRandom, 5, 1, 16, "00-11-22-33-44-XX (0x55 - 0x64)"},
             Case{{0, 0, 0, 0, 0, 0x05}, ctDecrement, 5, 1, 16, "00-00-00-00-00-XX (0x05 - 0xF6)"},
             Case{{0, 0, 0, 0, 0, 0xF8}, ctIncrement, 5, 1, 16, "00-00-00-00-00-XX (0xF8 - 0x07)"},
             Case{a, ctIncrement, 4, 2, 65536, "00-11-22-33-XX-XX (0x4455 - 0x4454)"},
             Case{a, ctDecrement, 2, 4, 0x100000000, "00-11-XX-XX-XX-XX (0x22334455 - 0x22334456)"},
             Case{a, ctIncrement, 1, 5, 1, "00-XX-XX-XX-XX-XX (0x0000000000 - 0xFFFFFFFFFF)"},
             Case{a, ctRandom, 0, 6, 1, "XX-XX-XX-XX-XX-XX (0x000000000000 - 0xFFFFFFFFFFFF)"},
         }) {
        TMacSetting s;
        s.Value = c.value;
        s.SetType = c.type;
        s.Offset = c.offset;
        s.Length = c.length;
        s.Count = c.count;
        EXPECT_EQ(MacSettingText(s, " "), c.text);
    }
    // Count keeps its default here, and the equal ends 0x3344 - 0x3344 show that it stands for a
    // single value. The second argument of MacSettingText is what separates address and range.
    TMacSetting s;
    s.Value = a;
    s.SetType = ctIncrement;
    s.Offset = 3;
    s.Length = 2;
    EXPECT_EQ(MacSettingBytesText(s), "00-11-22-XX-XX-55");
    EXPECT_EQ(MacSettingText(s, "\n"), "00-11-22-XX-XX-55\n(0x3344 - 0x3344)");
}
