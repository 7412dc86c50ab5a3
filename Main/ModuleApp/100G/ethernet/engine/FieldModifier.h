// What a stream varies from frame to frame: its MAC addresses (a counted
// byte range, TMacSetting) and up to three header fields (a counted bit range
// of one field or of the custom pattern, TFieldModifier). The module does the
// counting; these keep the settings consistent and write them into the
// per-stream parameters as a 32-bit window over the frame.
#pragma once

#include "engine/FrameData.h"
#include "engine/StreamParams.h"
#include "framework/ParamKinds.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace ethernet
{

inline constexpr int kStreamModifierCount = 3;

// Set types of address counters and field modifiers.
enum TCountType { ctFixed, ctIncrement, ctRandom, ctDecrement };

struct TMacSetting {
    int SetType = ctFixed;
    framework::TMacAddress Value{};
    int Offset = 0; // first counted byte, 0..5
    int Length = 1; // counted bytes, 1..6
    std::int64_t Count = 1;
};

// Keeps the counted range inside the address; a range of five or six bytes,
// or a count beyond the range, runs through every value.
void FixMacSetting(TMacSetting &setting);
// "00-11-22-33-44-XX": the counted bytes of a counting address as "XX".
std::string MacSettingBytesText(const TMacSetting &setting);
// MacSettingBytesText and, for a counting address, `separator` and the first
// and last value: "00-11-22-33-44-XX (0x55 - 0x64)".
std::string MacSettingText(const TMacSetting &setting, const std::string &separator);

// Per-stream items of the field modifiers (64..70 and 145..150 once per
// modifier slot; 144 once).
namespace modifier_item
{
inline constexpr int kEnable = 64;
inline constexpr int kValueFrom = 65;
inline constexpr int kValueTo = 66;
inline constexpr int kValueStep = 67;
inline constexpr int kMask = 68;
inline constexpr int kType = 69;
inline constexpr int kByteOffset = 70;
inline constexpr int kOrder = 144;
inline constexpr int kFieldName = 145;
inline constexpr int kFieldOffset = 148;
} // namespace modifier_item

struct TFieldModifier {
    std::string HeaderID;
    std::string FieldID;  // both empty for the custom area
    int FieldSize = 2040; // bits; the custom area is 255 bytes
    int FieldOffset = 0;  // bits from the frame start
    int SetType = ctFixed;
    int Offset = 0;  // counted bits start this far into the field
    int Length = 16; // counted bits
    std::int64_t MinValue = 0;
    std::int64_t MaxValue = 0;
    std::int64_t StepValue = 1;
    int Index = 0; // the modifier's own number

    // Inactive on "ETH_TYPE" (bit 96 of the custom area), 16 bits.
    void Initialize(int mod_no, bool is_custom);
    bool IsActive() const { return SetType != ctFixed; }
    // Binds the modifier to a field, or to the custom area when null, and
    // counts the whole field from 0 in steps of 1.
    void SetField(const TFieldData *field);

    bool IsCustom() const { return FieldID.empty(); }
    int OffsetMin() const { return IsCustom() ? 96 : 0; }
    int OffsetMax() const { return FieldSize - 1; }
    int LengthMin() const { return 1; }
    // The counted bits fit a 32-bit window that starts at a byte.
    int LengthMax() const;
    std::int64_t RangeValueMin() const { return 0; }
    std::int64_t RangeValueMax() const;
    std::int64_t RangeStepMin() const { return 1; }
    // The span from MinValue to MaxValue in the counting direction.
    std::int64_t RangeStepMax() const;
    // Frame bits of the counted range (first and last).
    int StartBit() const { return FieldOffset + Offset; }
    int EndBit() const { return StartBit() + Length - 1; }

    void FixValues();
    // Increment and decrement end on a whole number of steps: true when
    // MaxValue was moved for that. Random swaps a reversed range.
    bool FixRange();

    // Slot `mod_no` of the stream into this modifier.
    void ImportParams(const TStreamParams &parameters, int stream_no, int mod_no, TFrameData *frame_data);
    // This modifier into slot `slot`; `data` is the header pattern after the
    // two addresses (bytes beyond it count as 0).
    void ExportParams(TStreamParams &parameters, int stream_no, std::span<const std::uint8_t> data,
                      int slot) const;
};

using TFieldModifiers = std::array<TFieldModifier, kStreamModifierCount>;

// The three modifiers in the order of their first counted bit (inactive ones
// last), with the order in item 144.
void ExportModifiers(TStreamParams &parameters, int stream_no, TFieldModifiers &modifiers,
                     std::span<const std::uint8_t> data);
// The three slots back into the modifiers through the order of item 144 (the
// identity when it is no permutation of 0, 1, 2).
void ImportModifiers(const TStreamParams &parameters, int stream_no, TFieldModifiers &modifiers,
                     TFrameData *frame_data);
// 0 when the modifiers are consistent; -1 with the first duplicated field or
// overlapping range; 1 when end values were moved onto whole steps, one line
// each.
int ValidateModifiers(TFieldModifiers &modifiers, bool is_imported, std::string &err_msg);

} // namespace ethernet
