// The bit, lane and byte kinds built on the integer kind.
#include "framework/ParamConv.h"
#include "framework/ParamKinds.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace framework
{

namespace
{

constexpr int kLaneBits = 20; // lanes 0..19 take part in the lane forms

// A value with the lowest `count` bits set, used as the upper limit of the range: 8 gives 255.
// From 63 on it stays at the largest signed value, since a larger shift would reach the sign bit
// or go past the type.
std::int64_t bitMask(int count)
{
    if (count <= 0)
        return 0;
    if (count >= 63)
        return std::numeric_limits<std::int64_t>::max();
    return (std::int64_t{1} << count) - 1;
}

// Positions outside 0..63 read as off, which also keeps the shift defined. The unsigned cast lets
// bit 63 be read like the others.
bool testBit(std::int64_t value, int pos)
{
    return pos >= 0 && pos < 64 && ((static_cast<std::uint64_t>(value) >> pos) & 1u) != 0;
}

std::int64_t withBit(std::int64_t value, int pos, bool on)
{
    if (pos < 0 || pos >= 64)
        return value;
    const std::uint64_t m = std::uint64_t{1} << pos;
    const std::uint64_t u = static_cast<std::uint64_t>(value);
    return static_cast<std::int64_t>(on ? (u | m) : (u & ~m));
}

// The prefix alone is enough, so "#B" without digits passes and is read as 0 by the setters below.
bool hasBinaryPrefix(const std::string &val)
{
    return val.size() >= 2 && val[0] == '#' && (val[1] == 'B' || val[1] == 'b');
}

} // namespace

// ---- TBitParameter -------------------------------------------------------

TBitParameter::TBitParameter(std::uint16_t id, std::string title, int bit_count, std::int64_t default_value,
                             bool is_reversed, TParamFlags flags)
    : TIntParameter(id, std::move(title), default_value, 0, bitMask(bit_count), fpDecimal, 8, flags),
      FBitCount(bit_count), FReversed(is_reversed)
{
}

void TBitParameter::SetBitCount(int count)
{
    // The count and the upper limit belong together: the limit is derived from the count, and the
    // text forms loop over the count.
    FBitCount = count;
    SetRange(0, bitMask(count));
}

bool TBitParameter::Bit(int pos) const
{
    return testBit(Value(), pos);
}

void TBitParameter::SetBit(int pos, bool on)
{
    SetValue(withBit(Value(), pos, on));
}

std::string TBitParameter::Name(int pos) const
{
    if (pos < 0 || pos >= static_cast<int>(FBitNames.size()))
        return {};
    return FBitNames[static_cast<std::size_t>(pos)];
}

void TBitParameter::SetName(int pos, const std::string &name)
{
    if (pos < 0)
        return;
    // Grows the list on demand. Skipped positions get empty names, which GetSaveValue leaves out.
    if (pos >= static_cast<int>(FBitNames.size()))
        FBitNames.resize(static_cast<std::size_t>(pos) + 1);
    FBitNames[static_cast<std::size_t>(pos)] = name;
}

// Lists the names of the set bits from bit 0 up: with names A, B, C and value 5 the result is
// "A,C". Set bits without a name are skipped, so "None" can also stand for a value other than 0.
std::string TBitParameter::GetSaveValue() const
{
    std::string out;
    for (int i = 0; i < FBitCount; ++i) {
        if (!Bit(i))
            continue;
        const std::string name = Name(i);
        if (name.empty())
            continue;
        if (!out.empty())
            out += ',';
        out += name;
    }
    return out.empty() ? "None" : out;
}

std::string TBitParameter::GetRemoteValue() const
{
    // The text has at least FDigits digits, even when there are fewer bits. With a width of 8,
    // value 5 gives "#B00000101", or "#B10100000" when reversed, where bit 0 comes first.
    const int w = std::max(FBitCount, FDigits);
    std::string out = "#B";
    for (int k = 0; k < w; ++k)
        out += Bit(FReversed ? k : w - 1 - k) ? '1' : '0';
    return out;
}

void TBitParameter::InvalidBinaryData(const std::string &val) const
{
    // Always throws, so the setters that call it stop before they store a value.
    throw EParamConvertError(Title() + ": invalid binary data" + val);
}

// The first digit stands for the highest bit, or for bit 0 when reversed: with 4 bits, "#B0101"
// gives 5, or 10 when reversed. Digits past the bit count are ignored unchecked. The value is
// stored only after the loop, so a bad digit leaves the old one in place.
void TBitParameter::SetRemoteValue(const std::string &val)
{
    if (!hasBinaryPrefix(val))
        InvalidBinaryData(val);
    std::int64_t v = 0;
    for (std::size_t i = 2; i < val.size(); ++i) {
        const int k = static_cast<int>(i - 2);
        if (k >= FBitCount)
            break;
        if (val[i] == '1')
            v = withBit(v, FReversed ? k : FBitCount - 1 - k, true);
        else if (val[i] != '0')
            InvalidBinaryData(val);
    }
    SetValue(v);
}

std::unique_ptr<TParameter> TBitParameter::Clone() const
{
    auto p = std::make_unique<TBitParameter>(ID(), Title(), FBitCount, DefaultValue(), FReversed, Flags());
    p->SetValue(Value());
    // The digits and the names are not constructor arguments, so they are copied by hand; a new
    // field of this kind needs a line here too.
    p->FDigits = FDigits;
    p->FBitNames = FBitNames;
    return p;
}

// ---- TLaneNoParameter ----------------------------------------------------

TLaneNoParameter::TLaneNoParameter(std::uint16_t id, std::string title, int lane_count, TParamFlags flags)
    : TBitParameter(id, std::move(title), lane_count, 1, true, flags)
{
}

std::string TLaneNoParameter::GetSaveValue() const
{
    const int b = BitsPerLane();
    std::string out;
    // Only the lowest bit of each lane decides whether it is listed: with two bits per lane, value
    // 12 has bit 2 set and gives "Lane 1". The step must be positive or the loop would not end.
    for (int i = 0; i < kLaneBits; i += b) {
        if (!Bit(i))
            continue;
        if (!out.empty())
            out += ',';
        out += "Lane " + std::to_string(i / b);
    }
    return out.empty() ? "None" : out;
}

// Builds the value anew from the list; items that do not fit are skipped without an error, so
// "None" gives 0. With two bits per lane, "Lane 0,Lane 2" sets bits 0, 1, 4 and 5, which is 51.
void TLaneNoParameter::SetSaveValue(const std::string &val)
{
    static constexpr std::string_view kPrefix = "Lane ";
    const int b = BitsPerLane();
    std::int64_t v = 0;
    std::size_t start = 0;
    while (start <= val.size()) {
        std::size_t end = val.find(',', start);
        if (end == std::string::npos)
            end = val.size();
        const std::string_view item = std::string_view(val).substr(start, end - start);
        if (item.substr(0, kPrefix.size()) == kPrefix) {
            const std::string_view number = item.substr(kPrefix.size());
            int n = 0;
            auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
            // The whole rest of the item must be a number, so "Lane 3x" is dropped. The lane must
            // also start below bit 20: with two bits per lane, lane 9 is the last one taken.
            if (ec == std::errc() && ptr == number.data() + number.size() && !number.empty() && n >= 0 &&
                n * b < kLaneBits) {
                for (int j = 0; j < b; ++j)
                    v = withBit(v, n * b + j, true);
            }
        }
        start = end + 1;
    }
    SetValue(v);
}

std::string TLaneNoParameter::GetRemoteValue() const
{
    const int b = BitsPerLane();
    std::string out = "#B";
    // One digit per lane, lane 0 first, with no padding: 20 bits at two per lane give ten digits.
    for (int lane = 0; lane < BitCount() / b; ++lane)
        out += Bit(lane * b) ? '1' : '0';
    return out;
}

void TLaneNoParameter::SetRemoteValue(const std::string &val)
{
    if (!hasBinaryPrefix(val))
        InvalidBinaryData(val);
    const int b = BitsPerLane();
    std::int64_t v = 0;
    for (std::size_t i = 2; i < val.size(); ++i) {
        const int k = static_cast<int>(i - 2);
        if (k * b >= BitCount())
            break;
        if (val[i] == '1') {
            // One digit switches all bits of its lane, the counterpart of reading just the lowest
            // one in GetRemoteValue. With two bits per lane, "#B101" gives 51.
            for (int j = 0; j < b; ++j)
                v = withBit(v, k * b + j, true);
        } else if (val[i] != '0') {
            InvalidBinaryData(val);
        }
    }
    SetValue(v);
}

std::unique_ptr<TParameter> TLaneNoParameter::Clone() const
{
    auto p = std::make_unique<TLaneNoParameter>(ID(), Title(), LaneCount(), Flags());
    p->FLaneType = FLaneType;
    p->SetValue(Value());
    return p;
}

// ---- TBinaryParameter ----------------------------------------------------

TBinaryParameter::TBinaryParameter(std::uint16_t id, std::string title, bool is_reversed, TParamFlags flags)
    : TIntParameter(id, std::move(title), 0, std::numeric_limits<std::int64_t>::min(),
                    std::numeric_limits<std::int64_t>::max(), fpDecimal, 8, flags),
      FReversed(is_reversed)
{
}

// Turns a byte position into a shift, or -1 when there is no such byte. Reversed positions count
// down from BinarySize: with size 4, position 0 gives shift 24 and position 4 gives -1.
int TBinaryParameter::ByteShift(int pos) const
{
    if (pos < 0 || pos > 7)
        return -1;
    const int p = FReversed ? BinarySize() - 1 - pos : pos;
    return p >= 0 && p <= 7 ? 8 * p : -1;
}

std::uint8_t TBinaryParameter::Bytes(int pos) const
{
    const int shift = ByteShift(pos);
    if (shift < 0)
        return 0;
    // The cast to one byte cuts off the higher bytes that remain after the shift.
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>(Value()) >> shift);
}

void TBinaryParameter::SetBytes(int pos, std::uint8_t value)
{
    const int shift = ByteShift(pos);
    if (shift < 0)
        return;
    std::uint64_t u = static_cast<std::uint64_t>(Value());
    // Clears the target byte before the new one is put in, so the other seven keep their bits:
    // 0x1122 with 0xFF at shift 0 becomes 0x11FF.
    u = (u & ~(std::uint64_t{0xFF} << shift)) | (std::uint64_t{value} << shift);
    SetValue(static_cast<std::int64_t>(u));
}

std::unique_ptr<TParameter> TBinaryParameter::Clone() const
{
    auto p = std::make_unique<TBinaryParameter>(ID(), Title(), FReversed, Flags());
    // The constructor sets default 0 and the full 64-bit range, so format, default and range have
    // to be carried over one by one.
    p->SetFormat(Format());
    p->SetDefaultValue(DefaultValue());
    p->SetRange(MinValue(), MaxValue());
    p->SetValue(Value());
    return p;
}

} // namespace framework
