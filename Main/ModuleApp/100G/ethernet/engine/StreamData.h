// The transmitted traffic of one port: 16 streams with their frame sizes,
// gaps or rates, bursts, address counters, header patterns and field
// modifiers, and the settings common to all of them. The stream editors and
// remote commands edit a TStreamData, call Update, and write it into the
// channel's parameters with ExportParams; ImportParams reads it back. Gaps,
// rates and durations are those of the channel's startup mode, which the
// stream data is made with.
#pragma once

#include "engine/Calc100G.h"
#include "engine/FieldModifier.h"
#include "engine/FrameDef.h"
#include "engine/HeaderPattern.h"
#include "engine/ParamIDs.h"
#include "engine/StreamParams.h"
#include "framework/ParamKinds.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace ethernet
{

inline constexpr int kStreamEntryCount = 16;
inline constexpr int kMaxPatternBytes = 267; // the two addresses and 255 bytes

using TStreamNo = int;         // 0..15
using TStreamModifierNo = int; // 0..2

// Names of the set types of address counters and field modifiers.
extern const char *const SetTypeNames[4];

// Per-stream items of the entry's own settings.
namespace stream_item
{
inline constexpr int kEnable = 0;
inline constexpr int kFrameSizeType = 1;
inline constexpr int kEffectiveSizeValue = 2;
inline constexpr int kEffectiveSizeMin = 3;
inline constexpr int kEffectiveSizeMax = 4;
inline constexpr int kGapSizeType = 5;
inline constexpr int kGapByteInt = 6;
inline constexpr int kGapByteFrac = 7;
inline constexpr int kGapByteMinInt = 8;
inline constexpr int kGapByteMaxInt = 9;
inline constexpr int kBurst = 10;
inline constexpr int kFrameCount = 11;
inline constexpr int kBurstGap = 12;
inline constexpr int kBurstSize = 13;
inline constexpr int kDA = 14; // value, type, offset, length, count
inline constexpr int kSA = 19; // value, type, offset, length, count
inline constexpr int kErrorInsertion = 33;
inline constexpr int kTestFrame = 34;
inline constexpr int kFlowID = 35;
inline constexpr int kGapValue = 121;
inline constexpr int kGapMin = 122;
inline constexpr int kGapMax = 123;
inline constexpr int kAutoName = 124;
inline constexpr int kUserName = 125;
inline constexpr int kFrameSizeValue = 140;
inline constexpr int kFrameSizeMin = 141;
inline constexpr int kFrameSizeMax = 142;
} // namespace stream_item

class TStreamData;

class TStreamEntry
{
  public:
    // An entry of `owner`, in its startup mode. A negative number marks a
    // scratch entry that never touches parameters.
    TStreamEntry(TStreamData &owner, int stream_no);
    // An entry of no stream data (a backup copy), in `startup_mode`.
    TStreamEntry(int startup_mode, int stream_no);
    TStreamEntry(const TStreamEntry &) = delete;
    TStreamEntry &operator=(const TStreamEntry &) = delete;

    TStreamData *Owner() const { return FOwner; }
    int Number() const { return FNumber; }
    int StartupMode() const { return FStartupMode; }

    bool Enabled = false;
    int ErrorInsertion = 0; // 0 none, 1 FCS error
    bool TestFrame = true;
    int FlowID = 0;
    bool AutoName = true;
    std::string UserName;

    int FrameSizeType = 0; // 0 fixed, 1 random
    int FrameSizeValue = 64;
    int FrameSizeMin = 64;
    int FrameSizeMax = 64;

    int GapSizeType = 0; // 0 fixed, 1 random
    TGapUnit GapInputUnit = gtByte;
    double GapInputValue = 12.0;
    double GapInputMin = 12.0;
    double GapInputMax = 12.0;
    double GapByteValue = 12.0;
    double GapByteMin = 12.0;
    double GapByteMax = 12.0;
    double FrameRate = 0.0; // bursts per second, set by rate synchronisation

    bool Burst = false;
    std::int64_t FrameCount = 1;
    std::int64_t BurstGap = 12;
    std::int64_t BurstSize = 1;

    TMacSetting DA;
    TMacSetting SA;
    THeaderPattern HeaderPattern;
    TFieldModifiers Modifiers;

    void Initialize(bool frame_bert);
    // Not Number, Owner or FrameRate. The other entry's frame data is
    // brought up to date on the way, hence not const.
    void Copy(TStreamEntry &other);

    void ImportParams(const TStreamParams &parameters);
    void ExportParams(TStreamParams &parameters);
    void ExportFastSettings(framework::TParamMgr &parameters) const;

    int GetFrameSize(bool average) const;
    int EffectiveFrameSize() const { return HeaderPattern.Length + 34; }
    int GetHeaderSize() const { return HeaderPattern.Length + 12; }
    bool IsValidFrameSize() const;
    std::int64_t GetBurstSize() const { return Burst ? BurstSize : 1; }
    std::int64_t MinGapBytes() const;
    std::int64_t MaxGapBytes() const;
    double GapSizeToByte(double rate, TGapUnit from_unit, bool ensure_range) const;
    double ByteToGapSize(double bytes, TGapUnit to_unit) const;
    double StepOfGap(double gap_value, int precision) const;
    std::string FormatGapValue(double x) const;

    void UpdateGapValues(bool ensure_range);
    void FixGapBytes(bool reflect_to_input);
    bool IsValidGapSize() const;
    void UpdatePattern();
    void FormatChanged();

    std::string Name() const;
    std::string MakeAutoName() const;
    std::string SizeString() const;
    std::string RateString(bool add_unit) const;

    void SetHeaderFormat(const std::string &str);
    std::string GetHeaderFormat() const;
    TFieldData *FindField(const std::string &field_id);

    // 14 (custom) or the frame data's size up to 267 bytes: the two
    // addresses, then the pattern. False, and nothing changes, otherwise.
    bool ImportPatternData(std::span<const std::uint8_t> bytes, bool as_custom);
    // The frame's header bytes into `buffer`, at most its size; the count.
    int ExportPatternData(std::span<std::uint8_t> buffer);

    int Validate(std::string &err_msg);

  private:
    TStreamEntry(TStreamData *owner, int startup_mode, int stream_no);

    TStreamData *FOwner;
    int FStartupMode;
    int FNumber;
};

class TStreamData
{
  public:
    struct TSetting {
        int StreamType = 0;
        int DurationType = 0; // 0 continuous, 1 time, 2 repeat
        std::int64_t DurationCount = 1;
        double DurationTime = 10.0;
        int TestPattern = 3;
        int Word16 = 0x5555;
        TGapUnit GapUnit = gtByte;
    };
    struct TTotal {
        double RatePcs = 0.0;
        bool IsValidRate = true;
        double MinFps = 0.0;
        double ActualRate = 0.0;
        double ActualFrames = 0.0;
        double ActualDuration = 0.0;
    };

    // Entries over `frame_def` (none when null) in the channel's startup
    // mode; the parameters, when given, are imported.
    explicit TStreamData(int startup_mode, const TFrameFormatDef *frame_def,
                         const TStreamParams *parameters = nullptr);
    TStreamData(const TStreamData &) = delete;
    TStreamData &operator=(const TStreamData &) = delete;

    bool FrameBERT = false;
    TSetting Setting;
    bool SyncRate = false;
    TTotal Total;

    const TFrameFormatDef *FrameDef() const { return FFrameDef; }
    int StartupMode() const { return FStartupMode; }
    TStreamEntry &Entry(int stream_no) { return *FEntries[static_cast<std::size_t>(stream_no)]; }
    const TStreamEntry &Entry(int stream_no) const { return *FEntries[static_cast<std::size_t>(stream_no)]; }

    void Initialize(bool frame_bert);
    void SetMode(int mode);
    // Setting and every entry; not FrameBERT, SyncRate or Total.
    void Copy(TStreamData &other);

    void ImportParams(const TStreamParams &parameters);
    void ExportParams(TStreamParams &parameters);
    void ExportFastSettings(framework::TParamMgr &parameters) const;

    int ValidCount() const;
    void CopyEntry(int num_from, int num_to);
    void MoveEntry(int num_from, int num_to);

    void Update();
    void SyncStreamRates();
    void UpdateDuration();
    void UpdateActualValues();
    void ResetControlUnit();
    bool HasError() const { return !Total.IsValidRate; }

  private:
    const TFrameFormatDef *FFrameDef;
    int FStartupMode;
    std::array<std::unique_ptr<TStreamEntry>, kStreamEntryCount> FEntries;
};

} // namespace ethernet
