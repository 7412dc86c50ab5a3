// The basic parameter kinds: integer (with its bit, lane and byte forms),
// real, list, boolean, MAC address and string.
//
// Display texts use the process's number format (port/numfmt.h); remote texts
// never do. Binary forms follow the module byte order (NeedSwap()). A setter
// that raises leaves the value as it was.
#pragma once

#include "framework/Parameter.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace framework
{

// Stored as a plain int: a value outside the three is possible (it gives
// empty texts).
enum TIntParamFormat : int { fpDecimal, fpHex, fpBin };

class TIntParameter : public TParameter
{
  public:
    TIntParameter(std::uint16_t id, std::string title, std::int64_t default_value, std::int64_t min_value,
                  std::int64_t max_value, TIntParamFormat format, int size, TParamFlags flags);

    std::int64_t Value() const { return FValue; }
    // Range-checked: EParamRangeError outside MinValue..MaxValue.
    void SetValue(std::int64_t value);
    std::int64_t MinValue() const { return FMinValue; }
    std::int64_t MaxValue() const { return FMaxValue; }
    void SetMinValue(std::int64_t value) { FMinValue = value; }
    void SetMaxValue(std::int64_t value) { FMaxValue = value; }
    // max_value < min_value raises EParamRangeError and changes nothing; else
    // the value is clamped into the new range.
    void SetRange(std::int64_t min_value, std::int64_t max_value);
    std::int64_t DefaultValue() const { return FDefaultValue; }
    void SetDefaultValue(std::int64_t value) { FDefaultValue = value; }
    std::int64_t StepValue() const { return FStepValue; }
    void SetStepValue(std::int64_t value) { FStepValue = value; }
    int BinSize() const { return FBinSize; }
    TIntParamFormat Format() const { return FFormat; }
    void SetFormat(TIntParamFormat format) { FFormat = format; }
    int Origin() const { return FOrigin; }
    void SetOrigin(int origin) { FOrigin = origin; }
    bool AsBinary() const { return FAsBinary; }
    void SetAsBinary(bool as_binary) { FAsBinary = as_binary; }

    // Width of the text of the wider bound (separators counted when asked).
    int GetDigits(bool include_separator) const;
    std::string ToDisplayValue(std::int64_t value) const;
    static std::string ToDisplayValue(std::int64_t value, TIntParamFormat format, int digits);
    // EParamConvertError "%s: invalid value "%s"" for a text that is no number.
    std::int64_t FromDisplayValue(const std::string &str) const;
    // EConvertError for a text that is no number.
    static std::int64_t FromDisplayValue(const std::string &str, TIntParamFormat format);
    bool IsValidChar(char c) const;
    static bool IsValidChar(char c, TIntParamFormat format, bool allow_negative);
    // The 8 bytes in reverse order.
    static std::int64_t SwappedValue(std::int64_t value);

    std::string GetDisplayValue() const override;
    void SetDisplayValue(const std::string &val) override;
    std::string GetSaveValue() const override;
    void SetSaveValue(const std::string &val) override;
    std::string GetRemoteValue() const override;
    void SetRemoteValue(const std::string &val) override;
    void Reset() override { FValue = FDefaultValue; }
    int GetBinarySize() const override { return FBinSize; }
    void WriteBinary(TStream &stream) const override;
    void ReadBinary(TStream &stream) override;
    std::unique_ptr<TParameter> Clone() const override;

  protected:
    TIntParameter(const TIntParameter &) = default;
    // Stores through the range check, naming the value in display form.
    void StoreValue(std::int64_t value) { SetValue(value); }

  private:
    std::int64_t FValue;
    std::int64_t FMinValue;
    std::int64_t FMaxValue;
    std::int64_t FDefaultValue;
    std::int64_t FStepValue = 1;
    int FBinSize;
    TIntParamFormat FFormat;
    int FOrigin = 0;
    bool FAsBinary = false;
};

// A value of BitCount bits whose bits can have names. Remote form "#B"
// followed by max(BitCount, Digits) characters "0"/"1"; save form the names
// of the set bits ("None" when no named bit is set).
class TBitParameter : public TIntParameter
{
  public:
    TBitParameter(std::uint16_t id, std::string title, int bit_count, std::int64_t default_value,
                  bool is_reversed, TParamFlags flags);

    int BitCount() const { return FBitCount; }
    // Also sets the range 0..2^count-1 (the value is clamped).
    void SetBitCount(int count);
    int Digits() const { return FDigits; }
    void SetDigits(int digits) { FDigits = digits; }
    bool Reversed() const { return FReversed; }
    void SetReversed(bool reversed) { FReversed = reversed; }
    // Bits outside 0..63 read false; writing one goes through the range check.
    bool Bit(int pos) const;
    void SetBit(int pos, bool on);
    // "" for a position without a name.
    std::string Name(int pos) const;
    // Grows the name list with empty names up to pos.
    void SetName(int pos, const std::string &name);

    std::string GetSaveValue() const override;
    std::string GetRemoteValue() const override;
    // EParamConvertError "<title>: invalid binary data<text>" without "#B" or
    // for a character other than "0"/"1".
    void SetRemoteValue(const std::string &val) override;
    std::unique_ptr<TParameter> Clone() const override;

  protected:
    TBitParameter(const TBitParameter &) = default;
    [[noreturn]] void InvalidBinaryData(const std::string &val) const;

  private:
    int FBitCount = 0;
    int FDigits = 0;
    bool FReversed;
    std::vector<std::string> FBitNames;
};

// Lane numbers 0 to 19.
using TLaneNo = int;

// A set of selected lanes: lane n is bit n (LaneType 0) or bits 2n and 2n+1
// (LaneType 1). Only bits 0 to 19 take part in the save and remote forms.
class TLaneNoParameter : public TBitParameter
{
  public:
    // Reversed, lane 0 selected by default, LaneType 0.
    TLaneNoParameter(std::uint16_t id, std::string title, int lane_count, TParamFlags flags);

    int LaneCount() const { return BitCount(); }
    void SetLaneCount(int count) { SetBitCount(count); }
    int LaneType() const { return FLaneType; }
    void SetLaneType(int lane_type) { FLaneType = lane_type; }
    bool LaneSelected(int pos) const { return Bit(pos); }
    void SetLaneSelected(int pos, bool on) { SetBit(pos, on); }

    // "Lane 0,Lane 3"; "None" when no lane is selected.
    std::string GetSaveValue() const override;
    // Items other than "Lane <n>" are ignored.
    void SetSaveValue(const std::string &val) override;
    // "#B" and one character a lane, lane 0 first.
    std::string GetRemoteValue() const override;
    void SetRemoteValue(const std::string &val) override;
    std::unique_ptr<TParameter> Clone() const override;

  protected:
    TLaneNoParameter(const TLaneNoParameter &) = default;

  private:
    int BitsPerLane() const { return FLaneType == 1 ? 2 : 1; }
    int FLaneType = 0;
};

// An 8-byte value addressed byte by byte: Bytes(0) is the least significant
// byte, or the most significant one when Reversed.
class TBinaryParameter : public TIntParameter
{
  public:
    TBinaryParameter(std::uint16_t id, std::string title, bool is_reversed, TParamFlags flags);

    bool Reversed() const { return FReversed; }
    void SetReversed(bool reversed) { FReversed = reversed; }
    // Positions 0 to 7; others read 0 and are not written.
    std::uint8_t Bytes(int pos) const;
    void SetBytes(int pos, std::uint8_t value);

    std::unique_ptr<TParameter> Clone() const override;

  protected:
    TBinaryParameter(const TBinaryParameter &) = default;

  private:
    // The bit offset of a byte position, -1 outside 0..7.
    int ByteShift(int pos) const;
    bool FReversed;
};

class TRealParameter : public TParameter
{
  public:
    TRealParameter(std::uint16_t id, std::string title, double default_value, double min_value,
                   double max_value, int precision, TParamFlags flags);

    double Value() const { return FValue; }
    // EParamRangeError unless MinValue <= value <= MaxValue (NaN is refused).
    void SetValue(double value);
    double MinValue() const { return FMinValue; }
    double MaxValue() const { return FMaxValue; }
    int Precision() const { return FPrecision; }
    double DefaultValue() const { return FDefaultValue; }
    void SetDefaultValue(double value) { FDefaultValue = value; }
    double StepValue() const { return FStepValue; }
    void SetStepValue(double value) { FStepValue = value; }
    // Refuses min > max (and NaN bounds) with EParamRangeError; else clamps.
    void SetRange(double min_value, double max_value);

    int GetDigits(bool include_separator) const;
    std::string ToDisplayValue(double value) const;
    static std::string ToDisplayValue(double value, int precision);
    double FromDisplayValue(const std::string &str) const;
    static double FromDisplayValue(const std::string &str, int precision);
    bool IsValidChar(char c) const;
    static bool IsValidChar(char c, bool allow_negative);

    std::string GetDisplayValue() const override;
    void SetDisplayValue(const std::string &val) override;
    std::string GetRemoteValue() const override;
    void SetRemoteValue(const std::string &val) override;
    void Reset() override { FValue = FDefaultValue; }
    int GetBinarySize() const override { return 8; }
    void WriteBinary(TStream &stream) const override;
    void ReadBinary(TStream &stream) override;
    std::unique_ptr<TParameter> Clone() const override;

  protected:
    TRealParameter(const TRealParameter &) = default;

  private:
    double FValue;
    double FMinValue;
    double FMaxValue;
    double FDefaultValue;
    double FStepValue;
    int FPrecision;
};

// Items "text|mnemonic", each with an integer item value and an enable bit.
class TListParameter : public TParameter
{
  public:
    TListParameter(std::uint16_t id, std::string title, std::initializer_list<std::string> items,
                   int default_index, int size, TParamFlags flags);
    TListParameter(std::uint16_t id, std::string title, const std::vector<std::string> &items,
                   int default_index, int size, TParamFlags flags);

    int SelectedIndex() const { return FIndex; }
    // EParamListError "%s: the specified value %s is out of range" outside
    // 0..ListCount-1.
    void SetSelectedIndex(int index);
    int DefaultIndex() const { return FDefaultIndex; }
    void SetDefaultIndex(int index) { FDefaultIndex = index; }
    int ListCount() const { return static_cast<int>(FItems.size()); }
    int BinSize() const { return FBinSize; }
    // The array properties; EListError for a position outside the items,
    // except ItemEnabled, whose bits read false beyond their end and grow on
    // writing.
    const std::string &ListItem(int i) const;
    int ItemValue(int i) const;
    void SetItemValue(int i, int value);
    const std::string &ItemMnemonic(int i) const;
    void SetItemMnemonic(int i, const std::string &mnemonic);
    bool ItemEnabled(int i) const;
    void SetItemEnabled(int i, bool enabled);

    // At the first "|": the text before and after; without one both are the
    // whole text.
    static void SplitItem(const std::string &str, std::string &item, std::string &mnemonic);
    // A negative value means the item's own position. Returns the new index.
    int AddItem(const std::string &entry, int value);
    // Removes texts, values and mnemonics; selection and enable bits stay.
    void ClearItems();
    int SelectedValue() const { return ItemValue(FIndex); }
    int IndexOfValue(int value) const;
    // Selects the item with that value; nothing happens when none has it.
    void SelectValue(int value);
    // The first item whose mnemonic matches by MatchMnemonic, -1 when none.
    int FindMnemonic(const std::string &mnemonic) const;

    std::string GetDisplayValue() const override;
    void SetDisplayValue(const std::string &val) override;
    std::string GetRemoteValue() const override;
    void SetRemoteValue(const std::string &val) override;
    void Reset() override { FIndex = FDefaultIndex; }
    int GetBinarySize() const override { return FBinSize; }
    void WriteBinary(TStream &stream) const override;
    void ReadBinary(TStream &stream) override;
    std::unique_ptr<TParameter> Clone() const override;

  protected:
    TListParameter(const TListParameter &) = default;

  private:
    struct Item {
        std::string text;
        int value;
    };
    std::vector<Item> FItems;
    std::vector<std::string> FMnemonics;
    int FIndex;
    int FDefaultIndex;
    int FBinSize;
    std::vector<bool> FEnabled;
};

// A list of "Off|0" (value 0) and "On|1" (value 1).
class TBoolParameter : public TListParameter
{
  public:
    TBoolParameter(std::uint16_t id, std::string title, int default_index, int size, TParamFlags flags);

    bool BoolValue() const { return SelectedIndex() > 0; }
    void SetBoolValue(bool value) { SetSelectedIndex(value ? 1 : 0); }

    // "1" / "0"; parsed by StrToBoolParam.
    std::string GetRemoteValue() const override;
    void SetRemoteValue(const std::string &val) override;
    std::unique_ptr<TParameter> Clone() const override;

  protected:
    TBoolParameter(const TBoolParameter &) = default;
};

using TMacAddress = std::array<std::uint8_t, 6>;

class TMacAddressParameter : public TParameter
{
  public:
    // The address is parsed from 12 hexadecimal digits; a malformed text
    // gives the bytes parsed so far and zeros.
    TMacAddressParameter(std::uint16_t id, std::string title, std::string default_address, TParamFlags flags);

    void GetValue(TMacAddress &address) const { address = FAddress; }
    void SetValue(const TMacAddress &address) { FAddress = address; }
    const std::string &DefaultAddress() const { return FDefaultAddress; }

    static std::string ToDisplayValue(const TMacAddress &address);
    static bool FromDisplayValue(const std::string &str, TMacAddress &address);
    static bool IsValidChar(char c);

    std::string GetDisplayValue() const override;
    void SetDisplayValue(const std::string &val) override;
    std::string GetSaveValue() const override;
    void SetSaveValue(const std::string &val) override;
    std::string GetRemoteValue() const override;
    void SetRemoteValue(const std::string &val) override;
    void Reset() override;
    int GetBinarySize() const override { return 8; }
    void WriteBinary(TStream &stream) const override;
    void ReadBinary(TStream &stream) override;
    std::unique_ptr<TParameter> Clone() const override;

  protected:
    TMacAddressParameter(const TMacAddressParameter &) = default;

  private:
    TMacAddress FAddress{};
    std::string FDefaultAddress;
};

// UTF-8 text of at most MaxLength bytes, never cut inside a character.
class TStringParameter : public TParameter
{
  public:
    TStringParameter(std::uint16_t id, std::string title, std::string default_value, int max_length,
                     TParamFlags flags);

    const std::string &Value() const { return FValue; }
    // Keeps at most MaxLength bytes (whole characters).
    void SetValue(const std::string &value);
    const std::string &DefaultValue() const { return FDefaultValue; }
    void SetDefaultValue(const std::string &value) { FDefaultValue = value; }
    int MaxLength() const { return FMaxLength; }
    // Also cuts Value.
    void SetMaxLength(int max_length);

    std::string GetDisplayValue() const override { return FValue; }
    void SetDisplayValue(const std::string &val) override { SetValue(val); }
    // QuoteParamStr(Value); a remote text is taken as given.
    std::string GetRemoteValue() const override;
    void Reset() override { FValue = FDefaultValue; }
    int GetBinarySize() const override { return FMaxLength > 0 ? FMaxLength : 0; }
    void WriteBinary(TStream &stream) const override;
    void ReadBinary(TStream &stream) override;
    std::unique_ptr<TParameter> Clone() const override;

  protected:
    TStringParameter(const TStringParameter &) = default;

  private:
    std::string FValue;
    std::string FDefaultValue;
    int FMaxLength;
};

// The longest prefix of `text` of at most `max_bytes` bytes that does not end
// inside a UTF-8 character.
std::string CutUtf8(const std::string &text, int max_bytes);

} // namespace framework
