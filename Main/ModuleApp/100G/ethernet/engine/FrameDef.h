// Declarative model of protocol headers. A frame format is a stack of
// layers; each layer offers alternative headers; a header is an ordered list
// of entries, each either a field or a group of field rows. The model holds no
// frame bytes: TFrameData lays out one chosen header per layer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ethernet
{

class TBitStream;
class TFieldDef;

// Definition and value errors.
class EFieldDef : public std::runtime_error
{
  public:
    explicit EFieldDef(const std::string &message) : std::runtime_error(message) {}
};

enum TFieldValueType : std::uint8_t { fvNone, fvInt, fvAddress };

enum TFieldStyle : std::uint8_t { fsDec, fsHex, fsBin, fsBool, fsMac, fsIPv4, fsIPv6, fsLabel };

bool IsIntegerStyle(TFieldStyle style);
bool IsAddressStyle(TFieldStyle style);

enum TFieldFlag : std::uint8_t { ffRo, ffHidden, ffNoModifier };

// A set of TFieldFlag.
class TFieldFlags
{
  public:
    constexpr TFieldFlags() = default;
    constexpr TFieldFlags(std::initializer_list<TFieldFlag> flags)
    {
        for (TFieldFlag f : flags)
            FBits = static_cast<std::uint8_t>(FBits | Bit(f));
    }
    constexpr bool Contains(TFieldFlag flag) const { return (FBits & Bit(flag)) != 0; }
    constexpr void Include(TFieldFlag flag) { FBits = static_cast<std::uint8_t>(FBits | Bit(flag)); }
    constexpr void Exclude(TFieldFlag flag) { FBits = static_cast<std::uint8_t>(FBits & ~Bit(flag)); }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr bool operator==(const TFieldFlags &) const = default;

  private:
    static constexpr std::uint8_t Bit(TFieldFlag flag) { return static_cast<std::uint8_t>(1u << flag); }
    std::uint8_t FBits = 0;
};

// 16 bytes, most significant byte first.
using TAddressValue = std::array<std::uint8_t, 16>;

// Reads count bits (1..64) most significant bit first from bytes, starting
// bit_pos bits after the most significant bit of byte 0, right-aligned. Bits
// beyond the end of the array read as 0.
std::uint64_t ExtractBits(std::span<const std::uint8_t> bytes, int bit_pos, int count);

struct TFieldValue {
    TFieldValueType VType = fvNone;
    std::int64_t IntValue = 0;
    TAddressValue AddressValue{};

    static TFieldValue Int(std::int64_t value);
    static TFieldValue Address(std::span<const std::uint8_t> bytes);
    static TFieldValue Address(std::initializer_list<std::uint8_t> bytes)
    {
        return Address(std::span<const std::uint8_t>(bytes.begin(), bytes.size()));
    }

    bool IsAssigned() const { return VType != fvNone; }
    void SetValue(std::int64_t int_value);
    // Copies the bytes (at most 16) to the front of AddressValue; the rest is zero.
    void SetValue(std::span<const std::uint8_t> bytes);
    void SetValue(std::initializer_list<std::uint8_t> bytes)
    {
        SetValue(std::span<const std::uint8_t>(bytes.begin(), bytes.size()));
    }
    void Clear() { *this = TFieldValue(); }

    // The `bits`-wide part starting `offset` bits after the most significant
    // bit of a `field_size`-bit field.
    std::uint64_t MaskedValue(int offset, int field_size, int bits) const;
    // EFieldDef "The value is not a number" / "The value is not an address".
    void VerifyType(TFieldStyle style) const;

    bool operator==(const TFieldValue &other) const;
};

struct TFieldListItem {
    std::int64_t Value = 0;
    std::string Caption;
};

// Definitions are only read once built: the walk hands out const fields.
using TFieldDefEnumProc = std::function<bool(const TFieldDef &)>;

class THeaderEntry
{
  public:
    virtual ~THeaderEntry() = default;
    // Calls proc on every field in order; false from proc stops the walk and
    // the walk returns false.
    virtual bool ForFields(const TFieldDefEnumProc &proc) const = 0;
};

class TFieldDef : public THeaderEntry
{
  public:
    TFieldDef(std::string id, std::string name) : ID(std::move(id)), Name(std::move(name)) {}

    std::string ID;
    std::string Name;
    std::string Abbrev;
    std::string Prefix;
    std::string Suffix;
    int Bits = 0;
    TFieldStyle Style = fsDec;
    TFieldFlags Flags;
    std::string Tags;
    std::optional<std::vector<TFieldListItem>> List;
    bool StrictList = false;
    TFieldValue DefaultValue;
    TFieldValue MinValue;
    TFieldValue MaxValue;

    bool ForFields(const TFieldDefEnumProc &proc) const override { return proc(*this); }

    void ReadBits(TBitStream &stream, TFieldValue &value) const;
    void WriteBits(TBitStream &stream, const TFieldValue &value) const;
    bool IsValidValue(const TFieldValue &value) const;
    // Tags without a comma are one tag; with a comma they are read as comma
    // text (blanks outside quotes also separate, "..." keeps commas). Tags
    // and tag are compared without case.
    bool HasTag(std::string_view tag) const;
    const std::string &GetAbbrev() const { return Abbrev.empty() ? Name : Abbrev; }
    void AddToList(std::int64_t value, std::string caption);
    // Fills limits and defaults, checks the width against the style (a label
    // has none: any Bits but 0 is refused) and closes the flags upwards.
    void ValidateDef();

  private:
    [[noreturn]] void Fail(const std::string &message) const;
};

class TFieldsRow
{
  public:
    explicit TFieldsRow(std::string caption) : Caption(std::move(caption)) {}
    TFieldsRow(const TFieldsRow &) = delete;
    TFieldsRow &operator=(const TFieldsRow &) = delete;

    std::string Caption;

    TFieldDef &NewField(std::string id, std::string name);
    bool ForFields(const TFieldDefEnumProc &proc) const;

    std::size_t Count() const { return FFields.size(); }
    TFieldDef &Field(std::size_t index) const { return *FFields.at(index); }
    bool Contains(const TFieldDef *field) const;

  private:
    std::vector<std::unique_ptr<TFieldDef>> FFields;
};

class THeaderGroup : public THeaderEntry
{
  public:
    explicit THeaderGroup(std::string caption) : Caption(std::move(caption)) {}

    std::vector<std::string> Columns;
    std::string Caption;

    TFieldsRow &NewRow(std::string caption);
    // Columns := the abbreviations of the first row's fields.
    void MakeColumnNames();
    bool ForFields(const TFieldDefEnumProc &proc) const override;

    std::size_t RowCount() const { return FRows.size(); }
    TFieldsRow &Row(std::size_t index) const { return *FRows.at(index); }

  private:
    std::vector<std::unique_ptr<TFieldsRow>> FRows;
};

class TFrameHeader
{
  public:
    TFrameHeader(std::string id, std::string name) : ID(std::move(id)), Name(std::move(name)) {}
    TFrameHeader(const TFrameHeader &) = delete;
    TFrameHeader &operator=(const TFrameHeader &) = delete;

    std::string ID;
    std::string Name;
    std::string ComponentName;

    TFieldDef &NewField(std::string id, std::string name);
    THeaderGroup &NewGroup(std::string caption);
    bool ForFields(const TFieldDefEnumProc &proc) const;
    int FieldCount() const;
    // First field whose ID equals field_id without case; nullptr when none.
    TFieldDef *FindField(std::string_view field_id) const;
    // Bytes; EFieldDef when the bits do not fill whole bytes.
    int TotalSize() const;
    // ComponentName, or Name when that is empty.
    const std::string &DisplayName() const { return ComponentName.empty() ? Name : ComponentName; }

    // Where a field of this header sits: the group and row holding it, both
    // nullptr for a direct entry. False when the field is not in the header.
    bool LocateField(const TFieldDef *field, const THeaderGroup **group, const TFieldsRow **row) const;

    std::size_t Count() const { return FEntries.size(); }
    THeaderEntry &Entry(std::size_t index) const { return *FEntries.at(index); }

  private:
    std::vector<std::unique_ptr<THeaderEntry>> FEntries;
};

class TFrameLayer
{
  public:
    TFrameLayer(std::string name, bool allow_empty) : Name(std::move(name)), AllowEmpty(allow_empty) {}
    TFrameLayer(const TFrameLayer &) = delete;
    TFrameLayer &operator=(const TFrameLayer &) = delete;

    std::string Name;
    bool AllowEmpty;

    TFrameHeader &NewHeader(std::string id, std::string name);
    TFrameHeader *FindHeader(std::string_view header_id) const;
    bool ForFields(const TFieldDefEnumProc &proc) const;

    std::size_t Count() const { return FHeaders.size(); }
    TFrameHeader &Header(std::size_t index) const { return *FHeaders.at(index); }

  private:
    std::vector<std::unique_ptr<TFrameHeader>> FHeaders;
};

class TFrameFormatDef
{
  public:
    TFrameFormatDef() = default;
    TFrameFormatDef(const TFrameFormatDef &) = delete;
    TFrameFormatDef &operator=(const TFrameFormatDef &) = delete;

    TFrameLayer &NewLayer(std::string name, bool allow_empty);
    TFrameHeader *FindHeader(std::string_view header_id) const;
    // Index of the first layer that has the header; -1 when none.
    int LayerIndexOf(std::string_view header_id) const;
    bool ForFields(const TFieldDefEnumProc &proc) const;
    // Validates every field in walk order, then the size of every header.
    void ValidateDef();

    std::size_t Count() const { return FLayers.size(); }
    TFrameLayer &Layer(std::size_t index) const { return *FLayers.at(index); }

  private:
    std::vector<std::unique_ptr<TFrameLayer>> FLayers;
};

} // namespace ethernet
