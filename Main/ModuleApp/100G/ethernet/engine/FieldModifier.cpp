/*
 * Keeps the counting settings of a stream within their limits and converts them to and from the
 * stream's parameters. A modifier is bound with SetField, limited by FixValues, checked against
 * the others by ValidateModifiers and written by ExportModifiers, which sorts the slots by frame
 * position. ImportModifiers reverses this through the stored order. In the parameters a counted
 * range is a mask over a 32-bit window, so ExportParams shifts values into place and ImportParams
 * shifts them back.
 */
#include "engine/FieldModifier.h"

#include "framework/ParamConv.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace ethernet
{

namespace
{

// 2^bits for 0..62 bits; the counters here never exceed 48.
std::int64_t PowerOfTwo(int bits)
{
    return std::int64_t{1} << std::clamp(bits, 0, 62);
}

// A non-negative remainder.
std::int64_t Wrap(std::int64_t value, std::int64_t modulus)
{
    // The C++ remainder takes the sign of the dividend: -3 % 256 is -3, which becomes 253 here.
    // Counting down past zero relies on this.
    const std::int64_t r = value % modulus;
    return r < 0 ? r + modulus : r;
}

std::uint64_t ShiftLeft(std::uint64_t value, int bits)
{
    // C++ leaves shifts by a negative count or by 64 and more undefined; here they give 0.
    return bits < 0 || bits >= 64 ? 0 : value << bits;
}

std::string Label(int mod_no)
{
    // Modifiers 0, 1 and 2 appear in messages as #3, #4 and #5.
    return "#" + std::to_string(mod_no + 3);
}

} // namespace

// ---------------------------------------------------------------- MAC address counters

void FixMacSetting(TMacSetting &setting)
{
    // The offset is settled first because the room for the length depends on it: offset 4 with
    // length 3 is cut to length 2.
    setting.Offset = std::clamp(setting.Offset, 0, 5);
    setting.Length = std::max(setting.Length, 1);
    if (setting.Offset + setting.Length >= 6)
        setting.Length = 6 - setting.Offset;
    const std::int64_t range = PowerOfTwo(8 * setting.Length);
    // One counted byte has 256 values, so a count of 300 becomes 256. Five bytes always get the
    // full 2^40.
    if (setting.Count > range || setting.Length > 4)
        setting.Count = range;
}

std::string MacSettingBytesText(const TMacSetting &setting)
{
    std::string text;
    for (int i = 0; i < 6; ++i) {
        if (i > 0)
            text += "-";
        const bool counted =
            setting.SetType != ctFixed && i >= setting.Offset && i < setting.Offset + setting.Length;
        text += counted ? "XX" : framework::IntToHex(setting.Value[static_cast<std::size_t>(i)], 2);
    }
    return text;
}

std::string MacSettingText(const TMacSetting &setting, const std::string &separator)
{
    std::string text = MacSettingBytesText(setting);
    if (setting.SetType == ctFixed)
        return text;
    // The setting is const and may not have been through FixMacSetting, so the limits are applied
    // to local copies.
    const int offset = std::clamp(setting.Offset, 0, 5);
    const int length = std::clamp(setting.Length, 1, 6 - offset);
    const std::int64_t range = PowerOfTwo(8 * length);
    std::int64_t first = 0;
    // Stands as it is for five or six counted bytes, where the address value plays no part and the
    // range runs from 0 to its maximum.
    std::int64_t last = range - 1;
    if (length < 5) {
        for (int i = offset; i < offset + length; ++i)
            first = first << 8 | setting.Value[static_cast<std::size_t>(i)];
        // Counting wraps within the range, in either direction.
        const std::int64_t steps = Wrap(setting.Count - 1, range);
        // The first value is itself counted, hence Count - 1 steps. From 0xF8 a count of 16 goes
        // up 15 to 0x107, shown as 0x07; counting down from 0x05 ends at 0xF6. A random address is
        // shown like an incrementing one.
        last = Wrap(setting.SetType == ctDecrement ? first - steps : first + steps, range);
    }
    return text + separator + "(0x" + framework::IntToHex(first, 2 * length) + " - 0x" +
           framework::IntToHex(last, 2 * length) + ")";
}

// ---------------------------------------------------------------- field modifiers

void TFieldModifier::Initialize(int mod_no, bool is_custom)
{
    // FieldID gets a name even for the custom area, so IsCustom() is false until SetField(nullptr)
    // clears it. That is why the offset of 96 bits, just past the two addresses, is chosen from
    // the argument and not through OffsetMin().
    Index = mod_no;
    SetType = ctFixed;
    FieldID = "ETH_TYPE";
    Offset = is_custom ? 96 : 0;
    Length = 16;
}

void TFieldModifier::SetField(const TFieldData *field)
{
    if (field != nullptr) {
        FieldID = field->Def->ID;
        HeaderID = field->HeaderID;
        FieldSize = field->Def->Bits;
        FieldOffset = field->Offset;
    } else {
        FieldID.clear();
        HeaderID.clear();
        FieldSize = 2040;
        FieldOffset = 0;
    }
    // These lines build on each other: OffsetMin() looks at FieldID, LengthMax() at the field's
    // place and the new Offset, and MaxValue at the new Length. The custom area gets offset 96 and
    // length 32. SetType is left alone.
    Offset = OffsetMin();
    Length = LengthMax();
    MinValue = 0;
    MaxValue = PowerOfTwo(Length) - 1;
    StepValue = 1;
}

int TFieldModifier::LengthMax() const
{
    // Bits ahead of the range in its first byte use up part of the window: a range starting at
    // frame bit 116 is 4 bits into its byte and may have at most 28 bits, fewer if the field ends
    // sooner.
    return std::min(32 - Wrap(FieldOffset + Offset, 8), static_cast<std::int64_t>(FieldSize - Offset));
}

std::int64_t TFieldModifier::RangeValueMax() const
{
    return PowerOfTwo(Length) - 1;
}

std::int64_t TFieldModifier::RangeStepMax() const
{
    const std::int64_t range = PowerOfTwo(Length);
    // Used as it is for random and fixed types. The counting types measure around the wrap: with 8
    // bits, incrementing from 250 to 5 spans 11, and so does decrementing from 5 to 250.
    std::int64_t span = range - 1;
    if (SetType == ctIncrement)
        span = Wrap(MaxValue - MinValue, range);
    else if (SetType == ctDecrement)
        span = Wrap(MinValue - MaxValue, range);
    // Equal ends still give 1, which keeps the upper step limit from falling below RangeStepMin(),
    // as std::clamp in FixValues requires.
    return span <= 0 ? 1 : span;
}

void TFieldModifier::FixValues()
{
    // The order counts: the length limit depends on the offset, the value limits on the length,
    // and the step limit on both end values.
    Offset = std::max(std::min(Offset, OffsetMax()), OffsetMin());
    Length = std::max(std::min(Length, LengthMax()), LengthMin());
    // A fixed modifier keeps its values and step untouched, even if they do not fit the length.
    if (!IsActive())
        return;
    MinValue = std::clamp(MinValue, RangeValueMin(), RangeValueMax());
    MaxValue = std::clamp(MaxValue, RangeValueMin(), RangeValueMax());
    StepValue = std::clamp(StepValue, RangeStepMin(), RangeStepMax());
}

bool TFieldModifier::FixRange()
{
    if (SetType == ctRandom) {
        // The swap is not reported, as the same set of values remains.
        if (MaxValue < MinValue)
            std::swap(MinValue, MaxValue);
        return false;
    }
    // A step of 0 (a mask that cut every step bit) counts every value.
    if ((SetType != ctIncrement && SetType != ctDecrement) || StepValue < 1)
        return false;
    // With 8 bits, 10 to 20 in steps of 3 spans 10; three whole steps make 9, so the end moves to
    // 19. Across the wrap, 250 to 5 in steps of 4 spans 11 and ends at 258 - 256 = 2.
    const std::int64_t span = RangeStepMax();
    if (span % StepValue == 0)
        return false;
    const std::int64_t whole = span / StepValue * StepValue;
    MaxValue = Wrap(SetType == ctIncrement ? MinValue + whole : MinValue - whole, PowerOfTwo(Length));
    return true;
}

void TFieldModifier::ImportParams(const TStreamParams &parameters, int stream_no, int mod_no,
                                  TFrameData *frame_data)
{
    using namespace modifier_item;
    const auto id = [&](int item) { return parameters.ModifierItemID(stream_no, item, mod_no); };
    // Whether the modifier is active follows from the type alone; the enable item is not read
    // back.
    SetType = static_cast<int>(parameters.Int(id(kType)));
    FieldID = parameters.String(id(kFieldName));
    // Has to run before the items below are read, because it resets offset, length and values.
    // Without frame data, or when the field is not found, the modifier falls back to the custom
    // area and the stored name is dropped.
    SetField(frame_data != nullptr ? frame_data->FindField(FieldID) : nullptr);
    Offset = static_cast<int>(parameters.Int(id(kFieldOffset)));
    const auto mask = static_cast<std::uint64_t>(parameters.Int(id(kMask))) & 0xFFFFFFFFu;
    std::uint64_t from = static_cast<std::uint64_t>(parameters.Int(id(kValueFrom))) & mask;
    std::uint64_t to = static_cast<std::uint64_t>(parameters.Int(id(kValueTo))) & mask;
    std::uint64_t step = static_cast<std::uint64_t>(parameters.Int(id(kValueStep))) & mask;
    // An empty mask leaves one counted bit, with both end values and the step at 0.
    Length = 1;
    if (mask != 0) {
        // The mask gives both position and length: 0x00FFFF00 has 8 trailing zeros and then 16
        // ones, so a stored 0x45123400 yields the value 0x1234 with length 16. Only the lowest
        // unbroken run of ones counts towards the length.
        const int zeros = std::countr_zero(mask);
        from >>= zeros;
        to >>= zeros;
        step >>= zeros;
        Length = std::countr_one(mask >> zeros);
    }
    MinValue = static_cast<std::int64_t>(from);
    MaxValue = static_cast<std::int64_t>(to);
    StepValue = static_cast<std::int64_t>(step);
}

void TFieldModifier::ExportParams(TStreamParams &parameters, int stream_no,
                                  std::span<const std::uint8_t> data, int slot) const
{
    using namespace modifier_item;
    const auto id = [&](int item) { return parameters.ModifierItemID(stream_no, item, slot); };
    // The window counts the frame from the start of its 8-byte preamble.
    const int start = StartBit() + 64;
    // The window starts at the byte holding the first counted bit, and the shift is what remains
    // to the right of the range. For StartBit() 116 and 12 bits, start is 180, the shift 32 - 4 -
    // 12 = 16 and the mask 0x0FFF0000. LengthMax() keeps the shift from going negative.
    const int shift = 32 - static_cast<int>(Wrap(start, 8)) - Length;
    const std::uint64_t mask = ShiftLeft(ShiftLeft(1, std::clamp(Length, 0, 32)) - 1, shift) & 0xFFFFFFFFu;
    std::uint64_t word = 0;
    // `data` begins after the 12 address bytes, so frame byte 14 is its element 2. The four bytes
    // are gathered with the first one on top, matching the mask.
    const int first = StartBit() / 8 - 12;
    for (int i = first; i < first + 4; ++i) {
        const bool inside = i >= 0 && static_cast<std::size_t>(i) < data.size();
        word = word << 8 | (inside ? data[static_cast<std::size_t>(i)] : 0);
    }
    parameters.SetBool(id(kEnable), IsActive());
    parameters.SetInt(id(kType), SetType);
    parameters.SetString(id(kFieldName), FieldID);
    parameters.SetInt(id(kFieldOffset), Offset);
    parameters.SetInt(id(kByteOffset), start / 8);
    parameters.SetInt(id(kMask), static_cast<std::int64_t>(mask));
    // The end values carry the header bits around the counted range: word 0x45000123 with mask
    // 0x0FFF0000 and value 0xABC gives 0x4ABC0123. ImportParams masks those neighbours off again.
    const auto window = [&](std::int64_t value) {
        return static_cast<std::int64_t>((word & ~mask) |
                                         (ShiftLeft(static_cast<std::uint64_t>(value), shift) & mask));
    };
    parameters.SetInt(id(kValueFrom), window(MinValue));
    parameters.SetInt(id(kValueTo), window(MaxValue));
    // A step is a difference, so it is shifted like the values but takes no header bits.
    parameters.SetInt(
        id(kValueStep),
        static_cast<std::int64_t>(ShiftLeft(static_cast<std::uint64_t>(StepValue), shift) & 0xFFFFFFFFu));
}

// ---------------------------------------------------------------- the three modifiers of a stream

void ExportModifiers(TStreamParams &parameters, int stream_no, TFieldModifiers &modifiers,
                     std::span<const std::uint8_t> data)
{
    std::array<int, kStreamModifierCount> order{};
    for (int i = 0; i < kStreamModifierCount; ++i) {
        modifiers[static_cast<std::size_t>(i)].Index = i;
        order[static_cast<std::size_t>(i)] = i;
    }
    // Inactive modifiers get the largest key and end up last, and the stable sort keeps their own
    // order. Starts of 200, inactive and 112 give the order 2, 0, 1.
    const auto key = [&](int i) {
        const TFieldModifier &m = modifiers[static_cast<std::size_t>(i)];
        return m.IsActive() ? m.StartBit() : std::numeric_limits<int>::max();
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    // The cast gives null when the item is absent or of another kind. The slots are then still
    // written in sorted order, only without a record of it.
    auto *item = dynamic_cast<framework::TBinaryParameter *>(
        parameters.Parameters().FindFromID(parameters.ItemID(stream_no, modifier_item::kOrder)));
    for (int slot = 0; slot < kStreamModifierCount; ++slot) {
        const TFieldModifier &m = modifiers[static_cast<std::size_t>(order[static_cast<std::size_t>(slot)])];
        if (item != nullptr)
            item->SetBytes(slot, static_cast<std::uint8_t>(m.Index));
        m.ExportParams(parameters, stream_no, data, slot);
    }
}

void ImportModifiers(const TStreamParams &parameters, int stream_no, TFieldModifiers &modifiers,
                     TFrameData *frame_data)
{
    std::array<int, kStreamModifierCount> order = {0, 1, 2};
    if (const auto *item = dynamic_cast<const framework::TBinaryParameter *>(
            parameters.Parameters().FindFromID(parameters.ItemID(stream_no, modifier_item::kOrder)))) {
        std::array<int, kStreamModifierCount> stored{};
        // One bit per modifier number found. Three slots can set all three bits only if no number
        // repeats; 2, 2, 0 gives 0b101 and is rejected. The check also keeps a stored byte above 2
        // from indexing past the array.
        unsigned seen = 0;
        for (int slot = 0; slot < kStreamModifierCount; ++slot) {
            stored[static_cast<std::size_t>(slot)] = item->Bytes(slot);
            if (item->Bytes(slot) < kStreamModifierCount)
                seen |= 1u << item->Bytes(slot);
        }
        if (seen == 0b111)
            order = stored;
    }
    for (int slot = 0; slot < kStreamModifierCount; ++slot) {
        TFieldModifier &m = modifiers[static_cast<std::size_t>(order[static_cast<std::size_t>(slot)])];
        // `slot` selects the parameters to read and order[slot] the modifier that receives them,
        // so each one returns to its own place.
        m.ImportParams(parameters, stream_no, slot, frame_data);
        m.Index = order[static_cast<std::size_t>(slot)];
    }
}

int ValidateModifiers(TFieldModifiers &modifiers, bool is_imported, std::string &err_msg)
{
    err_msg.clear();
    for (int i = 0; i < kStreamModifierCount; ++i) {
        const TFieldModifier &m = modifiers[static_cast<std::size_t>(i)];
        if (!m.IsActive())
            continue;
        // Imported modifiers may share a field as long as their bits stay apart; the overlap test
        // below applies to them too.
        for (int b = 0; b < i && !is_imported; ++b) {
            const TFieldModifier &earlier = modifiers[static_cast<std::size_t>(b)];
            if (earlier.IsActive() && framework::SameText(earlier.FieldID, m.FieldID)) {
                err_msg = framework::FormatStr("Duplicated modifier field %s and %s", {Label(b), Label(i)});
                return -1;
            }
        }
        for (int b = 0; b < i; ++b) {
            const TFieldModifier &earlier = modifiers[static_cast<std::size_t>(b)];
            // Both ends are inclusive: bits 112 to 127 and 128 to 143 are neighbours, not an
            // overlap.
            if (earlier.IsActive() && m.StartBit() <= earlier.EndBit() && earlier.StartBit() <= m.EndBit()) {
                err_msg = "Overlapping modifier range on field " + Label(b) + " and " + Label(i);
                return -1;
            }
        }
    }
    int result = 0;
    // Reached only once all pairs have passed, so a result of -1 leaves the modifiers unchanged.
    // FixRange alters them at once: when the message is returned, the end values have already
    // moved.
    for (int i = 0; i < kStreamModifierCount; ++i) {
        TFieldModifier &m = modifiers[static_cast<std::size_t>(i)];
        if (!m.FixRange())
            continue;
        if (!err_msg.empty())
            err_msg += "\r\n";
        err_msg += framework::FormatStr("End value of field %s will be changed into %d",
                                        {Label(i), std::to_string(m.MaxValue)});
        result = 1;
    }
    return result;
}

} // namespace ethernet
