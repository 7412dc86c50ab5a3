/*
 * Builds, checks and walks the tree of layers, headers, groups, rows and fields, and moves single
 * field values to and from a bit stream. The New methods add nodes and return references to be
 * filled in; ValidateDef is then run over the finished tree to fill in widths, limits, defaults
 * and flags that sizing and writing rely on. ForFields passes a callback down from layer to field
 * in definition order, and a false from it ends the whole walk. Faults in a definition or a value
 * are thrown as EFieldDef.
 */
#include "engine/FrameDef.h"

#include "QvText.h"
#include "engine/BitStream.h"
#include "framework/ParamConv.h"

#include "CQvSeparateString.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace ethernet
{

namespace
{

// A double-quoted item loses its quotes, and doubled inner quotes become one.
std::string Unquote(std::string item)
{
    if (item.empty() || item.front() != '"')
        return item;
    item.erase(0, 1);
    if (!item.empty() && item.back() == '"')
        item.pop_back();
    // Stepping past the quote that was kept stops it from pairing with the next one, so four
    // quotes in a row become two, not one.
    for (std::size_t at = 0; (at = item.find("\"\"", at)) != std::string::npos; ++at)
        item.erase(at, 1);
    return item;
}

// The items of a tag list read as comma text: commas and, outside quotes,
// blanks separate items; "..." holds commas and blanks. The splitting is
// the utility layer's quote-aware one, which also keeps '...' together
// (tags never hold an apostrophe).
std::vector<std::string> SplitTagList(const std::string &tags)
{
    // Splits twice, first at commas and then at blanks, and removes the quotes last, because both
    // splits need them to hold an item together. The text a b,"c, d" gives the three tags a, b and
    // c, d.
    std::vector<std::string> items;
    const CQvSeparateString parts(tags, ",", 1);
    for (POSITION p = parts.GetHeadPosition(); p != nullptr;) {
        const std::string part = qvtext::TrimControls(parts.GetNext(p));
        if (part.empty()) {
            // An empty part between commas counts as an empty item, while empty words between
            // blanks are dropped below.
            items.emplace_back();
            continue;
        }
        const CQvSeparateString words(part, " ", 1);
        for (POSITION w = words.GetHeadPosition(); w != nullptr;) {
            const std::string word = qvtext::TrimControls(words.GetNext(w));
            if (!word.empty())
                items.push_back(Unquote(word));
        }
    }
    return items;
}

// Implied width of a style, 0 when the style has none.
int ImpliedBits(TFieldStyle style)
{
    switch (style) {
    case fsBool:
        return 1;
    case fsMac:
        return 48;
    case fsIPv4:
        return 32;
    case fsIPv6:
        return 128;
    default:
        return 0;
    }
}

int AddressBytes(int bits)
{
    // Keeps the byte count within the 16 bytes of an address value: 48 bits give 6 bytes, and a
    // width above 128 is cut to 16 bytes.
    return std::clamp(bits / 8, 0, static_cast<int>(sizeof(TAddressValue)));
}

} // namespace

bool IsIntegerStyle(TFieldStyle style)
{
    return style == fsDec || style == fsHex || style == fsBin || style == fsBool;
}

bool IsAddressStyle(TFieldStyle style)
{
    return style == fsMac || style == fsIPv4 || style == fsIPv6;
}

std::uint64_t ExtractBits(std::span<const std::uint8_t> bytes, int bit_pos, int count)
{
    if (bit_pos < 0 || count < 1 || count > 64)
        return 0;
    std::uint64_t result = 0;
    for (int i = 0; i < count; ++i) {
        // Widened to 64 bits so that a bit_pos near the int limit can't overflow when i is added.
        const std::int64_t pos = static_cast<std::int64_t>(bit_pos) + i;
        const std::size_t byte = static_cast<std::size_t>(pos / 8);
        // Position 0 is bit 7 of byte 0. From the bytes 0x12 0x34, bit_pos 4 and count 8 collect
        // 0x23.
        const unsigned bit = byte < bytes.size() ? (bytes[byte] >> (7 - pos % 8)) & 1u : 0u;
        result = (result << 1) | bit;
    }
    return result;
}

TFieldValue TFieldValue::Int(std::int64_t value)
{
    TFieldValue v;
    v.SetValue(value);
    return v;
}

TFieldValue TFieldValue::Address(std::span<const std::uint8_t> bytes)
{
    TFieldValue v;
    v.SetValue(bytes);
    return v;
}

void TFieldValue::SetValue(std::int64_t int_value)
{
    VType = fvInt;
    IntValue = int_value;
}

void TFieldValue::SetValue(std::span<const std::uint8_t> bytes)
{
    VType = fvAddress;
    AddressValue.fill(0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), AddressValue.size()), AddressValue.begin());
}

std::uint64_t TFieldValue::MaskedValue(int offset, int field_size, int bits) const
{
    if (bits < 1 || bits > 64 || offset < 0)
        return 0;
    switch (VType) {
    case fvInt: {
        // Turns a distance from the top into a right shift. For the 16-bit value 0xABCD, offset 4
        // and 8 bits give a shift of 4 and the result 0xBC. A part reaching below the lowest bit
        // makes the shift negative and yields 0.
        const int shift = field_size - offset - bits;
        if (shift < 0 || shift > 63)
            return 0;
        // Shifting a 64-bit number by 64 is undefined in C++, so the full mask is spelled out.
        const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << bits) - 1);
        return (static_cast<std::uint64_t>(IntValue) >> shift) & mask;
    }
    case fvAddress:
        // Addresses are stored from byte 0 on, so the offset applies directly and field_size isn't
        // needed.
        return ExtractBits(AddressValue, offset, bits);
    case fvNone:
        break;
    }
    return 0;
}

void TFieldValue::VerifyType(TFieldStyle style) const
{
    // An unassigned value fails for integer and address styles alike. A label accepts any kind, as
    // it matches neither test.
    if (IsIntegerStyle(style) && VType != fvInt)
        throw EFieldDef("The value is not a number");
    if (IsAddressStyle(style) && VType != fvAddress)
        throw EFieldDef("The value is not an address");
}

bool TFieldValue::operator==(const TFieldValue &other) const
{
    if (VType != other.VType)
        return false;
    // Compares only the member that the type selects, since the other may still hold data from an
    // earlier use. Two unassigned values are equal.
    switch (VType) {
    case fvInt:
        return IntValue == other.IntValue;
    case fvAddress:
        return AddressValue == other.AddressValue;
    case fvNone:
        break;
    }
    return true;
}

// ---------------------------------------------------------------- TFieldDef

void TFieldDef::Fail(const std::string &message) const
{
    throw EFieldDef(Name + ": " + message);
}

void TFieldDef::ReadBits(TBitStream &stream, TFieldValue &value) const
{
    // Sets the value's type along with its content, so a value that was read passes the type check
    // when written again. A label takes no bits from the stream and leaves the value alone.
    if (IsIntegerStyle(Style)) {
        value.VType = fvInt;
        value.IntValue = static_cast<std::int64_t>(stream.ReadValue(std::clamp(Bits, 0, 64)));
    } else if (IsAddressStyle(Style)) {
        value.VType = fvAddress;
        // A short address fills only the front, 4 of 16 bytes for IPv4. The rest must be zero
        // because equality compares all 16.
        value.AddressValue.fill(0);
        stream.ReadBuffer(value.AddressValue.data(), static_cast<int>(value.AddressValue.size()),
                          8 * AddressBytes(Bits), false);
    }
}

void TFieldDef::WriteBits(TBitStream &stream, const TFieldValue &value) const
{
    // Checked before anything is written, so a mismatch puts no bits of this field into the
    // stream.
    value.VerifyType(Style);
    if (IsIntegerStyle(Style)) {
        stream.WriteValue(static_cast<std::uint64_t>(value.IntValue), std::clamp(Bits, 0, 64));
    } else if (IsAddressStyle(Style)) {
        stream.WriteBuffer(value.AddressValue.data(), static_cast<int>(value.AddressValue.size()),
                           8 * AddressBytes(Bits), false);
    }
}

bool TFieldDef::IsValidValue(const TFieldValue &value) const
{
    // A value of the wrong kind throws instead of returning false. Addresses and labels have no
    // range to check, and both integer limits are inclusive.
    value.VerifyType(Style);
    if (!IsIntegerStyle(Style))
        return true;
    if (MinValue.IsAssigned() && value.IntValue < MinValue.IntValue)
        return false;
    if (MaxValue.IsAssigned() && value.IntValue > MaxValue.IntValue)
        return false;
    return true;
}

bool TFieldDef::HasTag(std::string_view tag) const
{
    if (Tags.empty())
        return false;
    // Without a comma the whole text is one tag, blanks included: a b matches only "a b", whereas
    // a b,c holds the tags a, b and c.
    if (Tags.find(',') == std::string::npos)
        return framework::SameText(Tags, tag);
    for (const std::string &item : SplitTagList(Tags))
        if (framework::SameText(item, tag))
            return true;
    return false;
}

void TFieldDef::AddToList(std::int64_t value, std::string caption)
{
    // The list comes into being with its first item, so a field without named values has no list
    // rather than an empty one.
    if (!List)
        List.emplace();
    List->push_back({value, std::move(caption)});
}

void TFieldDef::ValidateDef()
{
    // A limit or default of the wrong kind is reported like every other
    // definition fault: with the field's name in front.
    const auto verify = [this](const TFieldValue &value) {
        try {
            value.VerifyType(Style);
        } catch (const EFieldDef &e) {
            Fail(e.what());
        }
    };
    if (IsIntegerStyle(Style)) {
        if (Bits > 64)
            Fail("Integer field is too large");
        if (Bits < 1)
            Fail("Integer field is empty");
        std::int64_t lower = 0;
        std::int64_t upper = 0;
        // Values are held as signed 64-bit numbers, so a 64-bit field spans the full signed range,
        // while narrower fields start at 0.
        if (Bits == 64) {
            lower = std::numeric_limits<std::int64_t>::min();
            upper = std::numeric_limits<std::int64_t>::max();
        } else if (Bits == 63) {
            // Handled apart because shifting a signed 1 by 63 would not fit; the largest signed
            // number is exactly 63 one bits.
            upper = std::numeric_limits<std::int64_t>::max();
        } else {
            // For example, 8 bits give an upper limit of 255.
            upper = (std::int64_t{1} << Bits) - 1;
        }

        if (MinValue.IsAssigned()) {
            verify(MinValue);
            if (MinValue.IntValue < lower)
                Fail("MinValue is out of range");
        } else {
            MinValue.SetValue(lower);
        }

        if (MaxValue.IsAssigned()) {
            verify(MaxValue);
            if (MaxValue.IntValue < lower || MaxValue.IntValue > upper)
                Fail("MaxValue is out of range");
            // Narrows the range for the default below: a 4-bit field with MaxValue 10 refuses a
            // default of 12, although 12 fits the bits.
            upper = MaxValue.IntValue;
        } else {
            MaxValue.SetValue(upper);
        }

        if (DefaultValue.IsAssigned()) {
            verify(DefaultValue);
            if (DefaultValue.IntValue < lower || DefaultValue.IntValue > upper)
                Fail("DefaultValue is out of range");
        } else {
            DefaultValue.SetValue(lower);
        }
    }

    // A label is a caption without bits: any width would count in the
    // header's size but never be written.
    if (const int implied = ImpliedBits(Style); implied != 0 || Style == fsLabel) {
        // An address field may leave Bits at 0 and gets its width here, such as 48 for a MAC. A
        // bool has to state its 1 bit, since 0 has already failed above as an empty integer.
        if (Bits == 0) {
            Bits = implied;
        } else if (Bits != implied) {
            char text[80];
            std::snprintf(text, sizeof text, "Field size is %d must be %d", Bits, implied);
            Fail(text);
        }
    }

    // Integer fields have a default by now, so this gives address and label fields an all-zero
    // address. Without it, writing an untouched address field would fail the type check.
    if (!DefaultValue.IsAssigned())
        DefaultValue.SetValue(std::span<const std::uint8_t>());

    // The order matters: hidden implies read-only, which in turn implies no modifier, so ffHidden
    // alone ends up with all three flags.
    if (Flags.Contains(ffHidden))
        Flags.Include(ffRo);
    if (Flags.Contains(ffRo))
        Flags.Include(ffNoModifier);
}

// ---------------------------------------------------------------- rows and groups

TFieldDef &TFieldsRow::NewField(std::string id, std::string name)
{
    // Fields live on the heap, so the returned reference stays valid when the vector grows. Frames
    // keep pointers to these definitions and rows find them by address.
    FFields.push_back(std::make_unique<TFieldDef>(std::move(id), std::move(name)));
    return *FFields.back();
}

bool TFieldsRow::ForFields(const TFieldDefEnumProc &proc) const
{
    for (const auto &f : FFields)
        if (!proc(*f))
            return false;
    return true;
}

bool TFieldsRow::Contains(const TFieldDef *field) const
{
    // Compares addresses, not ids, so a copy of the definition isn't found.
    return std::any_of(FFields.begin(), FFields.end(), [field](const auto &f) { return f.get() == field; });
}

TFieldsRow &THeaderGroup::NewRow(std::string caption)
{
    FRows.push_back(std::make_unique<TFieldsRow>(std::move(caption)));
    return *FRows.back();
}

void THeaderGroup::MakeColumnNames()
{
    // The names are a snapshot: fields added to the first row afterwards, or abbreviations changed
    // later, need another call.
    Columns.clear();
    if (FRows.empty())
        return;
    const TFieldsRow &first = *FRows.front();
    for (std::size_t i = 0; i < first.Count(); ++i)
        Columns.push_back(first.Field(i).GetAbbrev());
}

bool THeaderGroup::ForFields(const TFieldDefEnumProc &proc) const
{
    for (const auto &r : FRows)
        if (!r->ForFields(proc))
            return false;
    return true;
}

// ---------------------------------------------------------------- TFrameHeader

TFieldDef &TFrameHeader::NewField(std::string id, std::string name)
{
    auto field = std::make_unique<TFieldDef>(std::move(id), std::move(name));
    // The reference is taken before the move, because the entry list holds base class pointers and
    // no longer shows the field's own type.
    TFieldDef &ref = *field;
    FEntries.push_back(std::move(field));
    return ref;
}

THeaderGroup &TFrameHeader::NewGroup(std::string caption)
{
    auto group = std::make_unique<THeaderGroup>(std::move(caption));
    THeaderGroup &ref = *group;
    FEntries.push_back(std::move(group));
    return ref;
}

bool TFrameHeader::ForFields(const TFieldDefEnumProc &proc) const
{
    for (const auto &e : FEntries)
        if (!e->ForFields(proc))
            return false;
    return true;
}

int TFrameHeader::FieldCount() const
{
    int count = 0;
    // Walks into groups, so it can exceed Count, which counts a whole group as one entry.
    ForFields(TFieldDefEnumProc([&count](const TFieldDef &) {
        ++count;
        return true;
    }));
    return count;
}

TFieldDef *TFrameHeader::FindField(std::string_view field_id) const
{
    const TFieldDef *found = nullptr;
    ForFields(TFieldDefEnumProc([&](const TFieldDef &f) {
        if (framework::SameText(f.ID, field_id)) {
            found = &f;
            // Returning false ends the walk at the first match; otherwise a later field with the
            // same id would replace it.
            return false;
        }
        return true;
    }));
    // The header owns its fields; handing out a mutable one is its to give.
    return const_cast<TFieldDef *>(found);
}

int TFrameHeader::TotalSize() const
{
    std::int64_t bits = 0;
    // Summed anew on each call from the current widths: fields of 3 and 13 bits give 2 bytes,
    // while 12 bits in total throw. Widths left to the style count as 0 until ValidateDef has
    // filled them in.
    ForFields(TFieldDefEnumProc([&bits](const TFieldDef &f) {
        bits += f.Bits;
        return true;
    }));
    if (bits % 8 != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(bits));
        throw EFieldDef("Total size of header " + Name + " (" + text + " bits) is not multiple of 8");
    }
    return static_cast<int>(bits / 8);
}

bool TFrameHeader::LocateField(const TFieldDef *field, const THeaderGroup **group,
                               const TFieldsRow **row) const
{
    *group = nullptr;
    *row = nullptr;
    for (const auto &e : FEntries) {
        // A direct entry returns with group and row still null, which is how callers tell it from
        // a field inside a group.
        if (e.get() == field)
            return true;
        if (const auto *g = dynamic_cast<const THeaderGroup *>(e.get())) {
            for (std::size_t i = 0; i < g->RowCount(); ++i) {
                if (g->Row(i).Contains(field)) {
                    *group = g;
                    *row = &g->Row(i);
                    return true;
                }
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------- layers and format

TFrameHeader &TFrameLayer::NewHeader(std::string id, std::string name)
{
    FHeaders.push_back(std::make_unique<TFrameHeader>(std::move(id), std::move(name)));
    return *FHeaders.back();
}

TFrameHeader *TFrameLayer::FindHeader(std::string_view header_id) const
{
    // The first match wins, so an id used twice in a layer reaches only the earlier header.
    for (const auto &h : FHeaders)
        if (framework::SameText(h->ID, header_id))
            return h.get();
    return nullptr;
}

bool TFrameLayer::ForFields(const TFieldDefEnumProc &proc) const
{
    for (const auto &h : FHeaders)
        if (!h->ForFields(proc))
            return false;
    return true;
}

TFrameLayer &TFrameFormatDef::NewLayer(std::string name, bool allow_empty)
{
    FLayers.push_back(std::make_unique<TFrameLayer>(std::move(name), allow_empty));
    return *FLayers.back();
}

TFrameHeader *TFrameFormatDef::FindHeader(std::string_view header_id) const
{
    for (const auto &l : FLayers)
        if (TFrameHeader *h = l->FindHeader(header_id))
            return h;
    return nullptr;
}

int TFrameFormatDef::LayerIndexOf(std::string_view header_id) const
{
    // THeaderList::Validate compares these indices to check that the chosen headers follow the
    // layer order.
    for (std::size_t i = 0; i < FLayers.size(); ++i)
        if (FLayers[i]->FindHeader(header_id))
            return static_cast<int>(i);
    return -1;
}

bool TFrameFormatDef::ForFields(const TFieldDefEnumProc &proc) const
{
    for (const auto &l : FLayers)
        if (!l->ForFields(proc))
            return false;
    return true;
}

void TFrameFormatDef::ValidateDef()
{
    // The one walk that changes fields, in the order ForFields walks them.
    for (const auto &l : FLayers) {
        for (std::size_t h = 0; h < l->Count(); ++h) {
            TFrameHeader &header = l->Header(h);
            // Goes through Entry and Field because ForFields hands out const definitions, while
            // validation writes widths, limits, defaults and flags into them. The first fault
            // throws and leaves the fields after it unprocessed.
            for (std::size_t e = 0; e < header.Count(); ++e) {
                THeaderEntry &entry = header.Entry(e);
                if (auto *field = dynamic_cast<TFieldDef *>(&entry)) {
                    field->ValidateDef();
                } else if (auto *group = dynamic_cast<THeaderGroup *>(&entry)) {
                    for (std::size_t r = 0; r < group->RowCount(); ++r)
                        for (std::size_t f = 0; f < group->Row(r).Count(); ++f)
                            group->Row(r).Field(f).ValidateDef();
                }
            }
        }
    }
    // Has to follow the field pass, which fills in the implied widths. The sizes are dropped; the
    // calls are made for the exception thrown when a header doesn't fill whole bytes.
    for (const auto &l : FLayers)
        for (std::size_t i = 0; i < l->Count(); ++i)
            l->Header(i).TotalSize();
}

} // namespace ethernet
