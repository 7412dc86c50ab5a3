/*
 * Checks how bit masks, lane masks and 64-bit patterns turn into text and bytes and back again.
 * The helpers at the top build a parameter that already holds a value, most of them as factories,
 * so that a table row can describe a parameter without owning one. The table tests pass these
 * factories on with the expected texts, while the other tests call the parameter directly to check
 * its limits, its single bits or bytes and its clones. Expected numbers follow from bit positions,
 * so a changed bit order shows up in nearly every test.
 */
#include "ParamTestSupport.h"

#include <gtest/gtest.h>

using namespace framework;
using namespace paramtest;

namespace
{

// The title Mask matters to callers, because expected error messages begin with it. The digit
// count is set before the value, and 0 is passed when no padding is wanted.
std::unique_ptr<TBitParameter> Bits(int count, bool reversed, int digits, std::int64_t value)
{
    auto p = std::make_unique<TBitParameter>(7, "Mask", count, 0, reversed, 0);
    p->SetDigits(digits);
    p->SetValue(value);
    return p;
}

Factory BitsF(int count, bool reversed, int digits, std::int64_t value)
{
    // Captures by value, so the factory stays usable after BitsF returns and builds a new
    // parameter on every call.
    return [=] { return std::unique_ptr<TParameter>(Bits(count, reversed, digits, value)); };
}

Factory Lanes(int count, int lane_type, std::int64_t value)
{
    // The lane type goes in before the value, since it decides how many bits stand for one lane.
    // The move on return is needed because the pointer changes type to the base class.
    return [=] {
        auto p = std::make_unique<TLaneNoParameter>(49, "Lane No.", count, pfNoSave);
        p->SetLaneType(lane_type);
        p->SetValue(value);
        return std::unique_ptr<TParameter>(std::move(p));
    };
}

Factory Binary(bool reversed, std::int64_t value)
{
    return [=] {
        auto p = std::make_unique<TBinaryParameter>(600, "Pattern (1/2)", reversed, 0);
        p->SetValue(value);
        return std::unique_ptr<TParameter>(std::move(p));
    };
}

} // namespace

TEST(BitParameter, RemoteFormFollowsWidthAndReversal)
{
    // When reversed, bit 0 is written first: 5 has bits 0 and 2 set and gives 101, followed by
    // zeros for the other bits. Unreversed, the highest bit comes first, so 5 in four bits is
    // 0101. A digit count above the bit count pads with zeros on the right: 9 bits plus 23 zeros
    // make 32 characters.
    struct Case {
        int count;
        bool reversed;
        int digits;
        std::int64_t value;
        std::string remote;
    } cases[] = {
        {9, true, 32, 5, "#B101" + std::string(29, '0')},
        {9, true, 0, 5, "#B101000000"},
        {4, false, 0, 5, "#B0101"},
        {4, false, 0, 8, "#B1000"},
        {1, true, 0, 1, "#B1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.remote);
        auto p = Bits(c.count, c.reversed, c.digits, c.value);
        EXPECT_EQ(p->RemoteValue(), c.remote);
        // Starts from 0, so the value compared below can come from nowhere but the parsed text.
        auto q = Bits(c.count, c.reversed, c.digits, 0);
        q->SetRemoteValue(c.remote);
        EXPECT_EQ(q->Value(), c.value);
    }
}

TEST(BitParameter, RemoteParse)
{
    // Characters are matched to bits from the left. In four unreversed bits a lone 1 is therefore
    // bit 3, which gives 8, and the bits without a character become 0. Reading stops once every
    // bit has its character: with two reversed bits, 01x sets bit 1, giving 2, and the x is not
    // looked at.
    CheckParses({
        {"extra characters ignored", BitsF(9, true, 32, 0), Form::Remote, "#B1010000000", Err::None, "5"},
        {"lower-case b", BitsF(4, false, 0, 0), Form::Remote, "#b0101", Err::None, "5"},
        {"fewer characters", BitsF(4, false, 0, 0), Form::Remote, "#B1", Err::None, "8"},
        {"no digits", BitsF(4, false, 0, 3), Form::Remote, "#B", Err::None, "0"},
        {"bad character", BitsF(9, true, 0, 3), Form::Remote, "#B12", Err::Convert,
         "Mask: invalid binary data#B12"},
        {"no prefix", BitsF(9, true, 0, 3), Form::Remote, "101", Err::Convert,
         "Mask: invalid binary data101"},
        {"hash only", BitsF(9, true, 0, 3), Form::Remote, "#", Err::Convert, "Mask: invalid binary data#"},
        {"bad character beyond the bits is ignored", BitsF(2, true, 0, 3), Form::Remote, "#B01x", Err::None,
         "2"},
        {"save form is a number", BitsF(4, true, 0, 0), Form::Save, "9", Err::None, "9"},
        {"save beyond the bits", BitsF(4, true, 0, 0), Form::Save, "16", Err::Range,
         "Mask: the specified value 16 is out of range"},
    });
}

TEST(BitParameter, NamesSaveFormAndBinaryInBothOrders)
{
    auto p = Bits(9, true, 0, 0);
    p->SetName(0, "LOS");
    p->SetName(2, "LOF");
    p->SetName(8, "AIS");
    EXPECT_EQ(p->Name(1), "");
    EXPECT_EQ(p->Name(-1), "");
    EXPECT_EQ(p->Name(9), "");
    EXPECT_EQ(p->SaveValue(), "None");
    p->SetValue(0b100000111); // bit 1 has no name
    EXPECT_EQ(p->SaveValue(), "LOS,LOF,AIS");
    // Bit 1 alone has no name to show, so the save text is the same as for an empty mask.
    p->SetValue(2);
    EXPECT_EQ(p->SaveValue(), "None");
    p->SetValue(5);
    EXPECT_EQ(p->DisplayValue(), "5");
    EXPECT_EQ(BinaryText(*p, true), "00 00 00 00 00 00 00 05");
    EXPECT_EQ(BinaryText(*p, false), "05 00 00 00 00 00 00 00");
    // The bytes 01 04 make 260, which is bit 8 plus bit 2, hence the names at positions 8 and 2.
    ReadBinaryText(*p, "00 00 00 00 00 00 01 04", true);
    EXPECT_EQ(p->Value(), 260);
    EXPECT_EQ(p->SaveValue(), "LOF,AIS");

    // Twelve digits for nine bits: the reversed bits give 001000001 and three zeros follow. The
    // clone must carry the names, the digits and the value for the checks below to hold.
    p->SetDigits(12);
    auto c = p->Clone();
    auto *q = dynamic_cast<TBitParameter *>(c.get());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->ID(), 7);
    EXPECT_EQ(q->BitCount(), 9);
    EXPECT_EQ(q->Digits(), 12);
    EXPECT_EQ(q->SaveValue(), "LOF,AIS");
    EXPECT_EQ(q->RemoteValue(), "#B001000001000");
}

TEST(BitParameter, BitCountSetsRangeAndBitsAreRangeChecked)
{
    auto p = Bits(8, true, 0, 255);
    // Narrowing to four bits lowers the maximum to 15 and pulls the stored 255 down to it instead
    // of raising an error.
    p->SetBitCount(4);
    EXPECT_EQ(p->MaxValue(), 15);
    EXPECT_EQ(p->Value(), 15);
    p->SetBit(0, false);
    EXPECT_EQ(p->Value(), 14);
    EXPECT_TRUE(p->Bit(3));
    EXPECT_FALSE(p->Bit(4));
    // Asking for a bit beyond the mask, even beyond 64 bits, answers false and does not raise.
    EXPECT_FALSE(p->Bit(64));
    std::string message;
    // Setting bit 4 would turn 14 into 14 + 16 = 30, above the maximum of 15. The error leaves the
    // old value in place.
    EXPECT_EQ(Catch([&] { p->SetBit(4, true); }, message), Err::Range);
    EXPECT_EQ(message, "Mask: the specified value 30 is out of range");
    EXPECT_EQ(p->Value(), 14);
}

TEST(LaneNoParameter, ValueForms)
{
    // One bit a lane: lanes 0 and 3 are 1 + 8 = 9. With two bits a lane, lane 2 owns bits 4 and 5
    // and lane 3 owns bits 6 and 7, so both together are 240, and the remote text shrinks to ten
    // characters for twenty bits. Lane 0 is the leftmost remote character.
    CheckForms({
        {"lanes 0 and 3", Lanes(20, 0, 9), "9", "Lane 0,Lane 3", "#B10010000000000000000",
         "00 00 00 00 00 00 00 09", "09 00 00 00 00 00 00 00"},
        {"no lane", Lanes(20, 0, 0), "0", "None", "#B00000000000000000000", "00 00 00 00 00 00 00 00",
         "00 00 00 00 00 00 00 00"},
        {"four lanes", Lanes(4, 0, 0b1010), "10", "Lane 1,Lane 3", "#B0101", "00 00 00 00 00 00 00 0A",
         "0A 00 00 00 00 00 00 00"},
        {"two bits a lane", Lanes(20, 1, 0b11110000), "240", "Lane 2,Lane 3", "#B0011000000",
         "00 00 00 00 00 00 00 F0", "F0 00 00 00 00 00 00 00"},
        {"lane 0", Lanes(20, 0, 1), "1", "Lane 0", "#B10000000000000000000", "00 00 00 00 00 00 00 01",
         "01 00 00 00 00 00 00 00"},
    });
    // No value is set here, so the checks show the starting state: lane 0 selected, one bit a
    // lane.
    auto p = std::make_unique<TLaneNoParameter>(49, "Lane No.", 20, 0);
    EXPECT_EQ(p->Value(), 1);
    EXPECT_EQ(p->MaxValue(), (1 << 20) - 1);
    EXPECT_TRUE(p->Reversed());
    EXPECT_EQ(p->LaneType(), 0);
}

TEST(LaneNoParameter, Parses)
{
    // Lane 2 and Lane 19 add 4 + 524288 = 524292, and the unusable items between them are passed
    // over. With two bits a lane, lane 1 gives 12 and lane 9 gives 786432, while Lane 10 adds
    // nothing. Lane 5 of four is different: its bit, 32, is formed first and then fails the range
    // check.
    CheckParses({
        {"save none", Lanes(20, 0, 9), Form::Save, "None", Err::None, "0"},
        {"save lanes", Lanes(20, 0, 0), Form::Save, "Lane 0,Lane 3", Err::None, "9"},
        {"save skips other items", Lanes(20, 0, 0), Form::Save, "Lane 2,Lane,foo,Lane x,Lane 99,Lane 19",
         Err::None, "524292"},
        {"save two bits a lane", Lanes(20, 1, 0), Form::Save, "Lane 1,Lane 9,Lane 10", Err::None, "786444"},
        {"save beyond the lane count", Lanes(4, 0, 1), Form::Save, "Lane 5", Err::Range,
         "Lane No.: the specified value 32 is out of range"},
        {"remote two bits a lane", Lanes(20, 1, 0), Form::Remote, "#B11", Err::None, "15"},
        {"remote lower-case", Lanes(4, 0, 0), Form::Remote, "#b0110", Err::None, "6"},
        {"remote extra ignored", Lanes(4, 0, 0), Form::Remote, "#B00011x", Err::None, "8"},
        {"remote no lane", Lanes(20, 0, 5), Form::Remote, "#B", Err::None, "0"},
        {"remote bad character", Lanes(4, 0, 1), Form::Remote, "#B102", Err::Convert,
         "Lane No.: invalid binary data#B102"},
        {"remote no prefix", Lanes(4, 0, 1), Form::Remote, "1100", Err::Convert,
         "Lane No.: invalid binary data1100"},
    });
}

TEST(BinaryParameter, BytesByPositionAndReversal)
{
    // Every byte differs, so a byte taken from the wrong position cannot pass unnoticed.
    const std::int64_t v = 0x0102030405060708;
    // Binary returns a factory, and the second pair of parentheses runs it. These owners must
    // outlive the raw pointers p and r below.
    auto plain = Binary(false, v)();
    auto reversed = Binary(true, v)();
    auto *p = dynamic_cast<TBinaryParameter *>(plain.get());
    auto *r = dynamic_cast<TBinaryParameter *>(reversed.get());
    for (int pos = 0; pos < 8; ++pos) {
        SCOPED_TRACE(pos);
        // Position 0 is the lowest byte in the plain order and the highest byte in the reversed
        // one.
        EXPECT_EQ(p->Bytes(pos), 8 - pos);
        EXPECT_EQ(r->Bytes(pos), pos + 1);
    }
    EXPECT_EQ(p->Bytes(8), 0);
    EXPECT_EQ(p->Bytes(-1), 0);
    p->SetBytes(0, 0xAA);
    r->SetBytes(0, 0xAA);
    p->SetBytes(9, 0xFF); // no such byte: nothing changes
    EXPECT_EQ(p->Value(), 0x01020304050607AA);
    // The cast is needed because this constant has its top bit set and is therefore unsigned in
    // C++, while Value is compared as a signed number.
    EXPECT_EQ(r->Value(), static_cast<std::int64_t>(0xAA02030405060708));
}

TEST(BinaryParameter, ValueFormsAndClone)
{
    CheckForms({
        {"bytes", Binary(false, 0x0102030405060708), "72623859790382856", "72623859790382856",
         "72623859790382856", "01 02 03 04 05 06 07 08", "08 07 06 05 04 03 02 01"},
        {"all ones", Binary(true, -1), "-1", "-1", "-1", "FF FF FF FF FF FF FF FF",
         "FF FF FF FF FF FF FF FF"},
    });
    TBinaryParameter p(600, "Pattern", true, pfNoSet);
    EXPECT_EQ(p.MinValue(), INT64_MIN);
    EXPECT_EQ(p.MaxValue(), INT64_MAX);
    // The range is narrowed before the default and the value are set, and both lie inside it. The
    // clone must show these changed limits, not the full 64-bit range from construction.
    p.SetRange(-5, 500);
    p.SetDefaultValue(7);
    p.SetValue(300);
    auto c = p.Clone();
    auto *q = dynamic_cast<TBinaryParameter *>(c.get());
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->Reversed());
    EXPECT_EQ(q->MinValue(), -5);
    EXPECT_EQ(q->MaxValue(), 500);
    EXPECT_EQ(q->DefaultValue(), 7);
    EXPECT_EQ(q->Value(), 300);
    EXPECT_EQ(q->Flags(), pfNoSet);
}
