// Capture of the received byte stream: TCaptureManager runs a capture on the
// module as a small state machine driven by the channel window (start, stop,
// the status of every update tick) and then reads the module's capture
// memory (data item 3) block by block; TCaptureData keeps the raw capture
// and decodes it into records (frames, gaps, malformed stretches) with their
// error markers and the trigger position.
#pragma once

#include "engine/MeasBlockLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace framework
{
class TCommControl;
} // namespace framework

namespace ethernet
{

enum TCaptureState { csStop, csWaitStart, csWaitTrig, csWaitStop, csAnalyze };

enum TCaptureTrigger { ctGood, ctFcs, ctUndersize, ctFragment, ctOversize, ctOaf, ctLf, ctRf, ctMiiErr };
// A set of TCaptureTrigger: bit n = member n.
using TCaptureTriggers = std::uint16_t;

enum TMiiDecode : std::uint8_t { mdData, mdIdle, mdStart, mdTerm, mdSeq, mdError, mdOther };

enum TCaptureMarker {
    cfPreamble,
    cfMacStart,
    cfMacEnd,
    cfTrigger,
    cfMiiErr,
    cfLF,
    cfRF,
    cfFcsErr,
    cfUndersize,
    cfOversize,
    cfBitErr
};
// A set of TCaptureMarker: bit n = member n.
using TCaptureMarkers = std::uint16_t;
// The record flags: the markers cfTrigger..cfBitErr.
using TCaptureRecordFlags = std::uint16_t;

enum TCaptureRecordType { crFrame, crGap, crOther };
// A set of TCaptureRecordType: bit n = member n.
using TCaptureRecordTypes = std::uint8_t;
inline constexpr TCaptureRecordTypes kAllRecordTypes = 7;

constexpr std::uint16_t Bit(int member)
{
    return static_cast<std::uint16_t>(1u << member);
}
constexpr bool Has(std::uint16_t set, int member)
{
    return (set & Bit(member)) != 0;
}

// Bit b of parameter 99 "Trigger Condition" selects an event; bits above 8
// are ignored.
TCaptureTriggers MapTriggerCondition(std::uint32_t trigger_cond);

struct TCaptureRecord {
    TCaptureRecordType RecType = crOther;
    std::int32_t Offset = 0;
    std::int32_t Size = 0;
    std::int32_t PreambleSize = 0;
    std::string Summary;
    TCaptureRecordFlags Flags = 0;
};

struct TCaptureRawData {
    std::int32_t Size = 0; // captured bytes, a multiple of 64
    std::array<std::uint8_t, capture_memory::kMaxBytes> RXD{};
    std::array<std::uint8_t, capture_memory::kMaxBytes / 8> RXC{};
    std::array<std::uint64_t, capture_memory::kMaxBlocks> Control{};
    std::array<TMiiDecode, capture_memory::kMaxBytes> MiiDecode{};
    std::array<TCaptureMarkers, capture_memory::kMaxBytes> Marker{};
};

class TCaptureData
{
  public:
    // A capture of a channel in `startup_mode` (its line rate times the bytes).
    explicit TCaptureData(int startup_mode);
    ~TCaptureData();
    TCaptureData(const TCaptureData &) = delete;
    TCaptureData &operator=(const TCaptureData &) = delete;

    TCaptureRawData &RawData() { return *FRaw; }
    const TCaptureRawData &RawData() const { return *FRaw; }

    void Clear();
    void DecodeData();

    TCaptureRecordTypes Filter() const { return FFilter; }
    void SetFilter(TCaptureRecordTypes filter);
    std::int32_t VisibleCount() const { return static_cast<std::int32_t>(FRowIndices.size()); }
    // A copy of the record of a visible row; an empty crOther record for a
    // row outside 0..VisibleCount()-1.
    TCaptureRecord GetRow(std::int32_t row_no) const;
    std::int32_t TriggerRow() const { return FTriggerIndex; }
    std::int32_t TriggerOffset() const { return FTriggerOffset; }
    TCaptureTriggers TriggerCond() const { return FTriggerCond; }
    void SetTriggerCond(TCaptureTriggers cond) { FTriggerCond = cond; }
    bool Valid() const { return FValid; }
    std::int32_t DataSize() const { return FValid ? FRaw->Size : 0; }
    // All records, in byte order.
    const std::vector<TCaptureRecord> &Records() const { return FRecords; }

    // 0 (mdData) for an offset outside 0..Size-1.
    std::uint8_t GetRXD(std::int32_t offset) const;
    std::uint8_t GetRXC(std::int32_t offset) const;
    TMiiDecode GetMiiDecode(std::int32_t offset) const;
    TCaptureMarkers GetMarker(std::int32_t offset) const;

    void UpdateVisibleData();
    std::int32_t RelativeBytes(std::int32_t row_no) const;
    // Time of `bytes` at the channel's line rate, truncated to ns.
    std::int64_t ByteToNs(std::int64_t bytes) const;

    // Every frame record (whatever the filter) into a nanosecond pcap file;
    // false when the file cannot be created or written.
    bool CreatePcapFile(const std::string &file_name) const;

  private:
    void ClearDecoded();
    void DecodeMii();
    void PlaceMarkers();
    void CutRecords();

    int FStartupMode;
    std::unique_ptr<TCaptureRawData> FRaw;
    std::vector<TCaptureRecord> FRecords;
    TCaptureRecordTypes FFilter = kAllRecordTypes;
    std::vector<std::int32_t> FRowIndices;
    bool FValid = false;
    TCaptureTriggers FTriggerCond = 0;
    bool FTriggered = false;
    std::int32_t FTriggerOffset = -1;
    std::int32_t FTriggerIndex = -1;
};

// The table texts of a visible row, shared by the capture sheet and the text
// export: "No.", "Time (us)", "Type", "Size", "Summary", "Error".
inline constexpr int kCaptureTableColumns = 6;
extern const char *const CaptureTableCaptions[kCaptureTableColumns];
struct TCaptureCell {
    std::string Text;
    bool Red = false;
};
TCaptureCell CaptureTableCell(const TCaptureData &data, std::int32_t row_no, int column);
// The decode character of a TMiiDecode: D, I, S, T, Q, ! or ?.
char MiiDecodeChar(TMiiDecode decode);

class TCaptureManager
{
  public:
    using TEvent = std::function<void(TCaptureManager &)>;

    // The capture of a channel in `startup_mode`.
    explicit TCaptureManager(int startup_mode);
    ~TCaptureManager();
    TCaptureManager(const TCaptureManager &) = delete;
    TCaptureManager &operator=(const TCaptureManager &) = delete;

    TCaptureState State() const { return FState; }
    TCaptureData &Data() { return *FData; }
    const TCaptureData &Data() const { return *FData; }
    bool Triggered() const { return FTriggered; }
    TCaptureTriggers TriggerCond() const { return FTriggerCond; }
    std::int32_t TotalBlocks() const { return FTotalBlocks; }
    std::int32_t NextBlock() const { return FNextBlock; }

    TEvent OnSendStop;
    TEvent OnDataChanged;
    TEvent OnDataNeeded;

    bool OnStart(std::uint32_t trigger_cond);
    bool OnStop();
    // Called on every update tick; does nothing while the owner's read loop
    // runs (it pumps messages, so a tick may arrive inside it).
    void NotifyStatus(bool start, bool trigger);
    // Reads the next blocks while in csAnalyze; true while more remain.
    bool GetNextData(framework::TCommControl &comm);
    // The part of GetNextData after the request: `reply` is what the module
    // answered to a request of `count` blocks.
    bool ApplyReply(std::span<const std::uint8_t> reply, std::int32_t count);
    void Abort();

  private:
    void Reset();
    void DataNeeded();

    std::unique_ptr<TCaptureData> FData;
    TCaptureState FState = csStop;
    TCaptureTriggers FTriggerCond = 0;
    bool FTriggered = false;
    std::int32_t FTotalBlocks = 0;
    std::int32_t FNextBlock = 0;
    // The owner's read loop (OnDataNeeded) runs: ticks meanwhile do nothing.
    bool FReading = false;
};

} // namespace ethernet
