// The OTN captures: overhead (OH), whole frames and GMP justification
// records, run one at a time in the module of a channel and read from its
// capture memory into the channel's measurement data; and their files: CSV
// exports into the user's capture folder and the binary GMP capture file the
// capture viewer reads.
//
// TCaptureManager is a small state machine the channel window drives: the
// capture function's start and stop, the module's capture-running and
// trigger status of every update tick, then the reads of module data items
// 4 (OH), 5 (frame) and 6 (GMP). Every reply is checked before anything of
// it is stored; a read that fails ends the capture with what was read
// before it.
//
// Distinct from the Ethernet application's capture classes of the same
// names: everything here is in namespace otn.
#pragma once

#include "otn/engine/CalcOTN.h"

#include "framework/FolderUtil.h"

#include "Brivane/codec/GmpCaptureFile.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace framework
{
class TCommControl;
class TParamMgr;
class ILogOwner;
} // namespace framework

namespace otn
{

class TMeasDataOTN;

enum TCaptureDataType { cdOH, cdFrame, cdGMP };
constexpr int kCaptureDataTypeCount = 3;
using TCaptureDataTypes = framework::TSet16<TCaptureDataType>;
// "OH", "Frame", "GMP".
const char *CaptureTypeName(TCaptureDataType type);

enum TCaptureState { csStop, csWaitStart, csWaitTrig, csWaitStop, csAnalyze };

struct TCaptureCondition {
    TMappingLayer Layer = mlOtuH;
    std::string LayerName;
    std::string TriggerType;
    bool ManualTrigger = false;
    std::string TriggerPos;
};

// --- Captured data -------------------------------------------------------------------

constexpr int kOhCaptureFrames = 512;
constexpr int kOhCaptureEntrySize = 68;   // 4 row-valid flags, then 4 x 16 bytes
constexpr int kFrameCaptureBytes = 16320; // 4 rows of 4080 bytes
constexpr int kFrameRowBytes = 4080;
constexpr int kFramePartBytes = 1360;
constexpr int kFrameParts = 12;

struct TCaptureDataOH {
    std::int32_t Count = 0;    // frames captured, 0..512
    std::int32_t Trigger = -1; // the trigger frame, -1 none
    TCaptureCondition Cond;    // as saved when the capture started
    // Per frame: the row-valid flags of rows 1..4, then row r, column c at
    // 4 + (r - 1) * 16 + (c - 1).
    std::array<std::array<std::uint8_t, kOhCaptureEntrySize>, kOhCaptureFrames> Frames{};
};

struct TCaptureDataFrame_Frame {
    std::int32_t ValidCount = 0;                          // valid bytes from the start of the frame
    std::array<std::uint8_t, kFrameCaptureBytes> Bytes{}; // row r (0..3), column c at r * 4080 + c
};

struct TCaptureDataFrame {
    std::int32_t Count = 0;
    std::int32_t Trigger = -1;
    TCaptureCondition Cond;
    std::vector<TCaptureDataFrame_Frame> Frames; // Count frames
};

// One GMP record: also the record of the GMP capture file, whose layout
// the capture viewer's codec holds (16 bytes, little-endian). The flag bytes
// are 0xFF for valid (Valid_JC1, Valid_JC2) and good (CRC_JC3, CRC_JC6);
// Status is 0..31 (GmpStatusText).
using TCaptureDataGmp_Frame = gmpfile::Record;
static_assert(sizeof(TCaptureDataGmp_Frame) == 16);
constexpr std::size_t kGmpRecordSize = gmpfile::kRecordSize;
constexpr std::size_t kGmpModuleRecordSize = 8;

struct TCaptureDataGmp {
    std::int32_t Count = 0;
    std::int32_t Trigger = -1;
    TCaptureCondition Cond;
    std::vector<TCaptureDataGmp_Frame> Frames; // Count records
};

// The module's 8-byte record: JC1, JC2, the flag byte, the status, then
// Cm(t) and the CnD sum, each most significant byte first whatever the
// link's byte order.
TCaptureDataGmp_Frame DecodeGmpRecord(const std::uint8_t *record);

// The text of a status code 0..31; "-" outside.
const char *GmpStatusText(int code);

// The capture part of the measurement data.
struct TCaptureDataArea {
    TCaptureDataTypes Valid; // the type whose data is complete; at most one
    std::array<TCaptureCondition, kCaptureDataTypeCount> Condition;
    TCaptureDataOH OH;
    TCaptureDataFrame Frame;
    TCaptureDataGmp Gmp;
};

// --- The capture manager ----------------------------------------------------------

// Module data items and the most a read asks for.
constexpr std::uint16_t kOhCaptureItem = 4;
constexpr std::uint16_t kFrameCaptureItem = 5;
constexpr std::uint16_t kGmpCaptureItem = 6;
constexpr int kOhFramesPerRead = 20;
constexpr int kGmpRecordsPerRead = 150;
// Every reply starts with a 12-byte head: the count of this reply at 2 (OH,
// GMP), the trigger at 4, the total at 6.
constexpr std::size_t kCaptureReplyHead = 12;
constexpr std::size_t kFrameReplySize = kCaptureReplyHead + kFramePartBytes + 4; // 1376

// The operation codes of a capture type: start, stop, manual trigger.
struct TCaptureCodes {
    std::int32_t Start, Stop, Trigger;
};
TCaptureCodes CaptureOperationCodes(TCaptureDataType type);

class TCaptureManager
{
  public:
    using TEvent = std::function<void(TCaptureManager &)>;

    // `measData` is not owned and may be null (then nothing is read or kept).
    explicit TCaptureManager(TMeasDataOTN *measData = nullptr);

    TCaptureDataType CaptureType() const { return FCaptureType; }
    TCaptureState State() const { return FState; }
    TMeasDataOTN *MeasData() const { return FMeasData; }
    void SetMeasData(TMeasDataOTN *measData) { FMeasData = measData; }
    bool Triggered() const { return FTriggered; }

    // Each is called with the manager when set: at a trigger OnSendStop (the
    // owner stops the capture function) before OnDataNeeded (the owner calls
    // GetNextData until it gives false); OnDataChanged after OnStart and at
    // the end of the reads.
    TEvent OnSendStop;
    TEvent OnDataChanged;
    TEvent OnDataNeeded;

    // The capture function is about to start: clears the data of every type.
    bool OnStart(TCaptureDataType type);
    // The capture function is about to stop: whether the stop goes to the module.
    bool OnStop();
    // The module's capture-running and trigger status of CaptureType, every
    // update tick. Ticks that come while the owner reads do nothing.
    void NotifyStatus(bool start, bool trigger);
    // The condition of `type` from the parameters into its data.
    void SaveCondition(TCaptureDataType type, const framework::TParamMgr &params);
    // One read step while analysing; true while more remains.
    bool GetNextData(framework::TCommControl &comm);
    void Abort();

    // -1 / 0 unless the data of CaptureType is valid.
    std::int32_t TriggerPosition() const;
    std::int32_t FrameCount() const;
    // Two upper-case hex digits, or "--" for a row not valid in that frame,
    // a byte beyond the frame's valid bytes, or a frame not captured.
    std::string GetOhValue(int frame_no, int row_no, int col_no) const;
    std::string GetFrameValue(int frame_no, int position_no) const;

  private:
    void ResetData();
    void DataNeeded();
    // Each: false when all is read or the read failed (FFailed then set).
    bool ReadOhBlocks(framework::TCommControl &comm);
    bool ReadFrameBlock(framework::TCommControl &comm);
    bool ReadGmpBlocks(framework::TCommControl &comm);
    void FinishData();

    TCaptureDataType FCaptureType = cdOH;
    TCaptureState FState = csStop;
    TMeasDataOTN *FMeasData = nullptr;
    bool FTriggered = false;
    std::int32_t FTotalBlocks = 0;
    std::int32_t FNextBlock = 0;
    bool FFailed = false;
    bool FReading = false;
};

// --- Files --------------------------------------------------------------------------

// The user's capture folder (the Ethernet application's, too).
std::string CaptureDataFolder();
// "OhCapture", "FrameCapture", "GmpCapture".
const char *CaptureFilePrefix(TCaptureDataType type);
// A new unique name in the capture folder for the owner's unit, slot and
// port (1, 1, 1 without one): "OhCapture_20261217T102030_U010203_0.csv".
std::string MakeCaptureFileName(const std::string &prefix, const framework::ILogOwner *owner);
// The same in a folder, stamped `now` (the local time when null).
std::string MakeCaptureFileName(const std::string &dir, const std::string &prefix,
                                const framework::ILogOwner *owner,
                                const framework::TStampTime *now = nullptr);

// The CSV exports. A file that cannot be created or written raises its
// stream error (framework::EStreamError); true when written.
bool WriteOhCaptureCsv(const std::string &file_name, const TCaptureDataOH &data);
bool WriteFrameCaptureCsv(const std::string &file_name, const TCaptureDataFrame &data);
bool WriteGmpCaptureCsv(const std::string &file_name, const TCaptureDataGmp &data);
// The manager's capture type from its measurement data into the capture
// folder as `name` + ".csv"; false without data or when writing fails.
bool SaveCaptureCsv(const std::string &name, const TCaptureManager &manager);
bool SaveCaptureCsv(const std::string &dir, const std::string &name, const TCaptureManager &manager);

// The GMP capture file: "B\0R\0V\0A\0", the count, the trigger, the records
// (little-endian); created anew. False when it cannot be written.
bool WriteGmpCaptureFile(const std::string &file_name, const TCaptureDataGmp &data);
// The file the viewer is started on: the program folder's Tmp\BRIVANE.bin.
std::string GmpCaptureFileName();

} // namespace otn
