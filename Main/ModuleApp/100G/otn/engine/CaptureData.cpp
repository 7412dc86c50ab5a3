/*
 * Runs a capture of overhead, frame or GMP data from its start to the saved file. A start clears
 * the old data, and status notifications then move the manager through its waiting states until
 * the data can be fetched. GetNextData is then called repeatedly, each call bringing one reply
 * into the CaptureData area of TMeasDataOTN. The count of blocks fetched and the total given by
 * the first reply steer this reading. At its end the frame counts are set and the type is marked
 * valid, which opens the data to the getters and to the CSV and binary writers.
 */
#include "otn/engine/CaptureData.h"

#include "otn/engine/MeasDataOTN.h"

#include "framework/CommControl.h"
#include "framework/CsvFile.h"
#include "framework/FolderUtil.h"
#include "framework/LogCtrl.h"
#include "framework/ParamConv.h"
#include "framework/Stream.h"

#include <algorithm>
#include <cstdio>

namespace otn
{

namespace
{

// Words of the requests and reply heads, in the link's byte order.
std::uint16_t LinkWord(const std::uint8_t *p)
{
    // With NeedSwap the first byte is the high one: the bytes 12 34 read as 0x1234, without it as
    // 0x3412.
    return framework::NeedSwap() ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
                                 : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

// With NeedSwap the first byte is shifted by 24, without it by 0, so 00 00 00 03 reads as 3 or as
// 0x03000000. Taking single bytes lets p point anywhere in a reply, aligned or not.
std::uint32_t LinkLong(const std::uint8_t *p)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const int shift = framework::NeedSwap() ? 8 * (3 - i) : 8 * i;
        v |= static_cast<std::uint32_t>(p[i]) << shift;
    }
    return v;
}

// The inverse of LinkWord: under the same NeedSwap setting LinkWord reads back the value written
// here.
void PutLinkWord(std::uint8_t *p, std::uint16_t value)
{
    const auto high = static_cast<std::uint8_t>(value >> 8);
    const auto low = static_cast<std::uint8_t>(value & 0xFF);
    p[0] = framework::NeedSwap() ? high : low;
    p[1] = framework::NeedSwap() ? low : high;
}

// A trigger word: 0xFFFF is none.
std::int32_t TriggerOf(std::uint16_t word)
{
    return word == 0xFFFF ? -1 : word;
}

// One module data read of `item` with {first, second}; the answered bytes
// (a zeroed buffer of `size`, cut to what came) or false.
bool Request(framework::TCommControl &comm, std::uint16_t item, int first, int second, std::size_t size,
             std::vector<std::uint8_t> &reply)
{
    // The casts to 16 bits keep block numbers intact, because a number sent here is 0 or lies
    // below a total that itself came from a 16-bit reply word.
    std::uint8_t param[4];
    PutLinkWord(param, static_cast<std::uint16_t>(first));
    PutLinkWord(param + 2, static_cast<std::uint16_t>(second));
    reply.assign(size, 0);
    // Goes in as the buffer's capacity and comes back as the number of bytes answered. The min
    // below keeps a larger answer from growing the reply past the requested size.
    std::uint32_t answered = static_cast<std::uint32_t>(size);
    if (!comm.ReadDataEx(item, param, sizeof param, reply.data(), answered))
        return false;
    reply.resize(std::min<std::size_t>(answered, size));
    return true;
}

std::string CaptureHex2(std::uint8_t value)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

} // namespace

// The range check keeps a value outside the enumeration from indexing past the table; it gets "".
const char *CaptureTypeName(TCaptureDataType type)
{
    static const char *const kNames[kCaptureDataTypeCount] = {"OH", "Frame", "GMP"};
    return type >= cdOH && type <= cdGMP ? kNames[type] : "";
}

TCaptureCodes CaptureOperationCodes(TCaptureDataType type)
{
    switch (type) {
    case cdFrame:
        return {15, 16, 17};
    case cdGMP:
        return {18, 19, 20};
    default:
        return {12, 13, 14};
    }
}

const char *GmpStatusText(int code)
{
    return gmpfile::StatusText(code);
}

// Cm and CnD are high byte first whatever NeedSwap says, unlike the reply head. In r[2] the two
// CRC bits mean bad when set, while the two valid bits mean valid when set; all four become 0xFF
// for good or valid and 0 otherwise. For example r[2] = 0x22 gives CRC_JC3 0, CRC_JC6 0xFF,
// Valid_JC1 0xFF and Valid_JC2 0.
TCaptureDataGmp_Frame DecodeGmpRecord(const std::uint8_t *r)
{
    TCaptureDataGmp_Frame f;
    f.OH_JC1 = r[0];
    f.OH_JC2 = r[1];
    f.CRC_JC3 = (r[2] & 0x20) == 0 ? 0xFF : 0;
    f.CRC_JC6 = (r[2] & 0x10) == 0 ? 0xFF : 0;
    f.Valid_JC1 = (r[2] & 0x02) != 0 ? 0xFF : 0;
    f.Valid_JC2 = (r[2] & 0x01) != 0 ? 0xFF : 0;
    f.Status = static_cast<std::uint8_t>(r[3] & 0x1F);
    f.Cm = static_cast<std::uint32_t>(r[4] << 8 | r[5]);
    f.CnD = static_cast<std::uint16_t>(r[6] << 8 | r[7]);
    return f;
}

// --- TCaptureManager ----------------------------------------------------------------

TCaptureManager::TCaptureManager(TMeasDataOTN *measData) : FMeasData(measData)
{
    ResetData();
}

// The conditions stored by SaveCondition are left as they are. The OH frames keep their old bytes
// too; the count of 0 is what hides them from the readers. Both block counters must return to 0,
// since that is how the read methods recognise the first read of a capture.
void TCaptureManager::ResetData()
{
    if (FMeasData != nullptr) {
        TCaptureDataArea &c = FMeasData->CaptureData;
        c.Valid = {};
        c.OH.Count = 0;
        c.OH.Trigger = -1;
        c.Frame.Count = 0;
        c.Frame.Trigger = -1;
        c.Frame.Frames.clear();
        c.Gmp.Count = 0;
        c.Gmp.Trigger = -1;
        c.Gmp.Frames.clear();
    }
    FState = csStop;
    FTriggered = false;
    FTotalBlocks = 0;
    FNextBlock = 0;
    FFailed = false;
}

bool TCaptureManager::OnStart(TCaptureDataType type)
{
    // Set before the notification below, so that a handler asking for counts or the trigger
    // already gets those of the new type, which are empty.
    FCaptureType = type;
    ResetData();
    if (OnDataChanged)
        OnDataChanged(*this);
    // GMP has no trigger to wait for: it must first be reported as started and then as stopped.
    // The other types wait for the trigger.
    FState = type == cdGMP ? csWaitStart : csWaitTrig;
    return true;
}

// Returns whether a stop applies in the present state. The data is not fetched here: the manager
// goes to csWaitStop, and NotifyStatus starts the reading once the module reports that it no
// longer runs. In csWaitStop the answer is true just for GMP, which also gets there by itself when
// its start is reported.
bool TCaptureManager::OnStop()
{
    switch (FState) {
    case csWaitStart:
    case csWaitTrig:
        FState = csWaitStop;
        return true;
    case csWaitStop:
        return FCaptureType == cdGMP;
    default:
        return false;
    }
}

void TCaptureManager::DataNeeded()
{
    // Set before the handler runs, because GetNextData refuses to read in any other state and the
    // handler may call it directly. Without a handler the manager stays in csAnalyze until
    // GetNextData or Abort ends it.
    FState = csAnalyze;
    if (!OnDataNeeded)
        return;
    // Makes NotifyStatus ignore reports that arrive while the handler runs, so they cannot start a
    // second reading. It is cleared on an exception as well; otherwise all later reports would be
    // dropped.
    FReading = true;
    try {
        OnDataNeeded(*this);
    } catch (...) {
        FReading = false;
        throw;
    }
    FReading = false;
}

// Takes the module's reported running and trigger flags. GMP goes from csWaitStart to csWaitStop
// to the reading, which takes at least two calls, since the first step needs start set and the
// second needs it clear. OH and frame captures go to the reading directly on a trigger, or through
// csWaitStop after OnStop, in which case FTriggered stays false.
void TCaptureManager::NotifyStatus(bool start, bool trigger)
{
    if (FReading)
        return;
    if (start && FState == csWaitStart)
        FState = csWaitStop;
    if (start && trigger && FState == csWaitTrig) {
        FTriggered = true;
        // The stop is sent before the reading begins, and the stopped state is not waited for on
        // this path.
        if (OnSendStop)
            OnSendStop(*this);
        DataNeeded();
    }
    if (!start && FState == csWaitStop)
        DataNeeded();
}

// Files the settings under the given type, which need not be the one now being captured. ResetData
// does not touch them, so this may come before or after OnStart.
void TCaptureManager::SaveCondition(TCaptureDataType type, const framework::TParamMgr &params)
{
    if (FMeasData == nullptr)
        return;
    TCaptureDataArea &c = FMeasData->CaptureData;
    TCaptureCondition &cond = type == cdFrame ? c.Frame.Cond : type == cdGMP ? c.Gmp.Cond : c.OH.Cond;
    TMeasDataOTN::ImportCaptureCondition(params, type, cond);
}

// Makes one read and returns true while more are needed. False means the reading has ended,
// whether complete, empty or failed, or that there was nothing to do outside csAnalyze. A failed
// read still publishes the frames fetched before it; FFailed tells the two endings apart.
bool TCaptureManager::GetNextData(framework::TCommControl &comm)
{
    if (FState != csAnalyze || FMeasData == nullptr)
        return false;
    bool more = false;
    switch (FCaptureType) {
    case cdOH:
        more = ReadOhBlocks(comm);
        break;
    case cdFrame:
        more = ReadFrameBlock(comm);
        break;
    case cdGMP:
        more = ReadGmpBlocks(comm);
        break;
    }
    if (more)
        return true;
    FinishData();
    // Set after FinishData and before the notification, so a handler finds final counts and a
    // valid type. The state is still csAnalyze during that call.
    FMeasData->CaptureData.Valid = TCaptureDataTypes{FCaptureType};
    if (OnDataChanged)
        OnDataChanged(*this);
    FState = csStop;
    return false;
}

// What was read is what was captured: a read that failed leaves out the
// frames it would have brought.
void TCaptureManager::FinishData()
{
    TCaptureDataArea &c = FMeasData->CaptureData;
    switch (FCaptureType) {
    case cdOH:
        c.OH.Count = FNextBlock;
        break;
    case cdFrame:
        // The frame counter runs in parts, so the division drops a frame whose parts did not all
        // arrive: a failure inside the fourth frame leaves a count of 3, and the resize removes
        // the incomplete one.
        c.Frame.Count = std::min(FNextBlock / kFrameParts, static_cast<std::int32_t>(c.Frame.Frames.size()));
        c.Frame.Frames.resize(static_cast<std::size_t>(c.Frame.Count));
        break;
    case cdGMP:
        c.Gmp.Count = FNextBlock;
        c.Gmp.Frames.resize(static_cast<std::size_t>(c.Gmp.Count));
        break;
    }
}

// The replies' counts are checked before anything is stored: a count above
// the request or above what remains, a total beyond the data's capacity, a
// reply shorter than its count, and no progress while frames remain are
// failed reads.
bool TCaptureManager::ReadOhBlocks(framework::TCommControl &comm)
{
    // Until the first reply has come the total is unknown, so a full portion is requested; later
    // requests are cut to what remains.
    const bool first = FTotalBlocks == 0 && FNextBlock == 0;
    const std::int32_t count =
        first ? kOhFramesPerRead : std::min(kOhFramesPerRead, FTotalBlocks - FNextBlock);
    if (count <= 0)
        return false;
    std::vector<std::uint8_t> reply;
    // The comma expression notes the failure and returns false, which GetNextData treats as the
    // end of the reading.
    if (!Request(comm, kOhCaptureItem, FNextBlock, count,
                 static_cast<std::size_t>(count) * kOhCaptureEntrySize + kCaptureReplyHead, reply) ||
        reply.size() < kCaptureReplyHead)
        return FFailed = true, false;
    const std::int32_t n = LinkWord(&reply[2]);
    const std::int32_t total = first ? LinkWord(&reply[6]) : FTotalBlocks;
    // With 8 of 10 frames fetched, a reply of 3 is refused because 3 > 2. An empty capture passes
    // with n and total both 0, and the reading ends without FFailed being set.
    if (total > kOhCaptureFrames || n > count || n > total - FNextBlock || (n == 0 && FNextBlock < total) ||
        reply.size() < kCaptureReplyHead + static_cast<std::size_t>(n) * kOhCaptureEntrySize)
        return FFailed = true, false;

    TCaptureDataOH &oh = FMeasData->CaptureData.OH;
    if (first) {
        FTotalBlocks = total;
        oh.Trigger = TriggerOf(LinkWord(&reply[4]));
    }
    for (std::int32_t i = 0; i < n; ++i) {
        auto &entry = oh.Frames[static_cast<std::size_t>(FNextBlock + i)];
        const std::uint8_t *bytes = &reply[kCaptureReplyHead + 64 * static_cast<std::size_t>(i)];
        // The row counts follow all the 64-byte blocks, so their place depends on the n frames
        // answered and not on the count requested.
        const std::uint32_t rows = LinkLong(
            &reply[kCaptureReplyHead + 64 * static_cast<std::size_t>(n) + 4 * static_cast<std::size_t>(i)]);
        // The first four bytes of an entry tell which rows were captured: a row count of 2 gives
        // 1, 1, 0, 0. OhValue shows the rows marked 0 as "--".
        for (std::uint32_t k = 1; k <= 4; ++k)
            entry[k - 1] = rows >= k ? 1 : 0;
        std::copy_n(bytes, 64, entry.begin() + 4);
    }
    FNextBlock += n;
    return FNextBlock < FTotalBlocks;
}

// Here a block is one part of a frame and the total counts parts, so the frame and part numbers
// are the quotient and remainder by kFrameParts. Each call reads a single part, in ascending
// order, and the frame's valid length is taken from the reply to part 0.
bool TCaptureManager::ReadFrameBlock(framework::TCommControl &comm)
{
    const bool first = FTotalBlocks == 0 && FNextBlock == 0;
    if (!first && FNextBlock >= FTotalBlocks)
        return false;
    const std::int32_t frame = FNextBlock / kFrameParts;
    const std::int32_t part = FNextBlock % kFrameParts;
    std::vector<std::uint8_t> reply;
    if (!Request(comm, kFrameCaptureItem, frame, part, kFrameReplySize, reply) ||
        reply.size() < kFrameReplySize)
        return FFailed = true, false;
    const std::int32_t total = first ? LinkWord(&reply[6]) : FTotalBlocks;
    std::int64_t validCount = 0;
    if (part == 0) {
        // The length comes in units of 80 bytes: 3 means 240 valid bytes. The product is formed in
        // 64 bits because a large 32-bit count times 80 would wrap round and could slip under the
        // limit check.
        validCount = 80 * static_cast<std::int64_t>(LinkLong(&reply[kCaptureReplyHead + kFramePartBytes]));
        if (validCount > kFrameCaptureBytes)
            return FFailed = true, false;
    }

    TCaptureDataFrame &data = FMeasData->CaptureData.Frame;
    if (first) {
        FTotalBlocks = total;
        data.Trigger = TriggerOf(LinkWord(&reply[4]));
        if (total == 0)
            return false;
    }
    // Frames are made as their first part comes; the parts past the last
    // whole frame are read and dropped.
    if (frame < total / kFrameParts) {
        // Parts come in order, so part 0 of the next frame finds exactly that many frames stored
        // and appends one; the later parts find it there.
        if (part == 0 && static_cast<std::size_t>(frame) == data.Frames.size())
            data.Frames.emplace_back();
        if (static_cast<std::size_t>(frame) < data.Frames.size()) {
            TCaptureDataFrame_Frame &f = data.Frames[static_cast<std::size_t>(frame)];
            std::copy_n(&reply[kCaptureReplyHead], kFramePartBytes,
                        f.Bytes.begin() + static_cast<std::ptrdiff_t>(part) * kFramePartBytes);
            if (part == 0)
                f.ValidCount = static_cast<std::int32_t>(validCount);
        }
    }
    FNextBlock += 1;
    return FNextBlock < FTotalBlocks;
}

bool TCaptureManager::ReadGmpBlocks(framework::TCommControl &comm)
{
    const bool first = FTotalBlocks == 0 && FNextBlock == 0;
    const std::int32_t count =
        first ? kGmpRecordsPerRead : std::min(kGmpRecordsPerRead, FTotalBlocks - FNextBlock);
    if (count <= 0)
        return false;
    std::vector<std::uint8_t> reply;
    if (!Request(comm, kGmpCaptureItem, FNextBlock, count,
                 static_cast<std::size_t>(count) * kGmpModuleRecordSize + kCaptureReplyHead, reply) ||
        reply.size() < kCaptureReplyHead)
        return FFailed = true, false;
    const std::int32_t n = LinkWord(&reply[2]);
    const std::int32_t total = first ? LinkWord(&reply[6]) : FTotalBlocks;
    if (n > count || n > total - FNextBlock || (n == 0 && FNextBlock < total) ||
        reply.size() < kCaptureReplyHead + static_cast<std::size_t>(n) * kGmpModuleRecordSize)
        return FFailed = true, false;

    TCaptureDataGmp &gmp = FMeasData->CaptureData.Gmp;
    if (first) {
        FTotalBlocks = total;
        gmp.Trigger = TriggerOf(LinkWord(&reply[4]));
        // Sized for the whole capture at the first reply, so later replies store by index.
        // FinishData cuts off the records that were not fetched.
        gmp.Frames.assign(static_cast<std::size_t>(total), TCaptureDataGmp_Frame{});
    }
    for (std::int32_t i = 0; i < n; ++i)
        gmp.Frames[static_cast<std::size_t>(FNextBlock + i)] =
            DecodeGmpRecord(&reply[kCaptureReplyHead + kGmpModuleRecordSize * static_cast<std::size_t>(i)]);
    FNextBlock += n;
    return FNextBlock < FTotalBlocks;
}

// Ends the reading without FinishData, so the type stays invalid and the counts stay 0, and
// further GetNextData calls return false.
void TCaptureManager::Abort()
{
    if (FState == csAnalyze)
        FState = csStop;
}

std::int32_t TCaptureManager::TriggerPosition() const
{
    // Valid is empty from the start of a capture until its reading ends, so callers get "no
    // trigger" meanwhile although the first reply has already stored one.
    if (FMeasData == nullptr || !FMeasData->CaptureData.Valid.Contains(FCaptureType))
        return -1;
    const TCaptureDataArea &c = FMeasData->CaptureData;
    return FCaptureType == cdFrame ? c.Frame.Trigger : FCaptureType == cdGMP ? c.Gmp.Trigger : c.OH.Trigger;
}

std::int32_t TCaptureManager::FrameCount() const
{
    if (FMeasData == nullptr || !FMeasData->CaptureData.Valid.Contains(FCaptureType))
        return 0;
    const TCaptureDataArea &c = FMeasData->CaptureData;
    return FCaptureType == cdFrame ? c.Frame.Count : FCaptureType == cdGMP ? c.Gmp.Count : c.OH.Count;
}

namespace
{

// Frames count from 0, rows and columns from 1. Behind the four row flags come the rows of 16
// bytes: row 2, column 3 is byte 4 + 16 + 2 = 22 of the entry.
std::string OhValue(const TCaptureDataOH &oh, int frame_no, int row_no, int col_no)
{
    if (frame_no < 0 || frame_no >= oh.Count || row_no < 1 || row_no > 4 || col_no < 1 || col_no > 16)
        return "--";
    const auto &entry = oh.Frames[static_cast<std::size_t>(frame_no)];
    if (entry[static_cast<std::size_t>(row_no - 1)] == 0)
        return "--";
    return CaptureHex2(entry[static_cast<std::size_t>(4 + (row_no - 1) * 16 + (col_no - 1))]);
}

std::string FrameValue(const TCaptureDataFrame &data, int frame_no, int position_no)
{
    if (frame_no < 0 || frame_no >= data.Count || static_cast<std::size_t>(frame_no) >= data.Frames.size() ||
        position_no < 0 || position_no >= kFrameCaptureBytes)
        return "--";
    const TCaptureDataFrame_Frame &f = data.Frames[static_cast<std::size_t>(frame_no)];
    // Bytes past the valid length exist in the buffer but were not captured, so they read as "--"
    // like a position out of range.
    if (position_no >= f.ValidCount)
        return "--";
    return CaptureHex2(f.Bytes[static_cast<std::size_t>(position_no)]);
}

} // namespace

std::string TCaptureManager::GetOhValue(int frame_no, int row_no, int col_no) const
{
    return FMeasData == nullptr ? "--" : OhValue(FMeasData->CaptureData.OH, frame_no, row_no, col_no);
}

std::string TCaptureManager::GetFrameValue(int frame_no, int position_no) const
{
    return FMeasData == nullptr ? "--" : FrameValue(FMeasData->CaptureData.Frame, frame_no, position_no);
}

// --- Files --------------------------------------------------------------------------

std::string CaptureDataFolder()
{
    return framework::GetMyDocumentsFolder() + "Velmora\\Orvelin\\UserData\\Capture Data";
}

const char *CaptureFilePrefix(TCaptureDataType type)
{
    switch (type) {
    case cdFrame:
        return "FrameCapture";
    case cdGMP:
        return "GmpCapture";
    default:
        return "OhCapture";
    }
}

// Without an owner, unit, slot and port are each taken as 1; without a time, the current one is
// used.
std::string MakeCaptureFileName(const std::string &dir, const std::string &prefix,
                                const framework::ILogOwner *owner, const framework::TStampTime *now)
{
    const int unit = owner != nullptr ? owner->UnitID() : 1;
    const int slot = owner != nullptr ? owner->SlotID() : 1;
    const int port = owner != nullptr ? owner->PortID() : 1;
    return framework::MakeUniqueFileName(dir, prefix, ".csv", unit, slot, port,
                                         now != nullptr ? *now : framework::CurrentStampTime());
}

std::string MakeCaptureFileName(const std::string &prefix, const framework::ILogOwner *owner)
{
    return MakeCaptureFileName(CaptureDataFolder(), prefix, owner);
}

namespace
{

// A CSV built in memory and written as its file's whole new content at once
// (the file is as it was until then); the file's errors propagate.
class TCaptureCsv
{
  public:
    explicit TCaptureCsv(const std::string &fileName)
        : FFile(fileName, framework::TFileStream::TMode::fmReplace)
    {
    }
    framework::TCsvWriter &Csv() { return FCsv; }
    void Field(const std::string &text) { FCsv.WriteField(text); }
    void Field(std::int64_t value) { FCsv.WriteField(std::to_string(value)); }
    void Line() { FCsv.NextLine(); }
    // Must be the last call of a writer: until then the CSV exists just in FBuffer.
    void Save()
    {
        FFile.WriteBuffer(FBuffer.Memory(), FBuffer.Bytes().size());
        FFile.Commit();
    }

  private:
    framework::TFileStream FFile;
    framework::TMemoryStream FBuffer;
    // Must stay declared after FBuffer: members are initialised in declaration order, and the
    // writer is built on that buffer.
    framework::TCsvWriter FCsv{FBuffer};
};

void WriteCaptureHeaderCsv(TCaptureCsv &csv, TCaptureDataType type, const TCaptureCondition &cond,
                           std::int32_t trigger)
{
    csv.Field((cond.LayerName.empty() ? std::string() : cond.LayerName + " ") + CaptureTypeName(type) +
              " Capture");
    csv.Line();
    if (!cond.TriggerType.empty()) {
        csv.Field("Trigger Type");
        csv.Field(cond.TriggerType);
        csv.Line();
    }
    if (!cond.TriggerPos.empty()) {
        csv.Field("Trigger Position");
        csv.Field(cond.TriggerPos);
        csv.Line();
    }
    csv.Field("Trigger Position No.");
    // The stored trigger counts from 0 and is shown from 1: 0 gives "1", and -1 gives "--".
    csv.Field(trigger < 0 ? std::string("--") : std::to_string(static_cast<std::int64_t>(trigger) + 1));
    csv.Line();
    csv.Line();
}

// The first label of a kind (and TCM number) in the layer's map.
POhLabelInfo FindLabel(TMappingLayer layer, TOhLabelKind kind, int tcm)
{
    const int count = GetOhLabelCount(static_cast<std::uint8_t>(layer));
    for (int i = 0; i < count; ++i) {
        POhLabelInfo label = GetOhLabel(static_cast<std::uint8_t>(layer), i);
        // The TCM number is compared for TCM labels alone; for other kinds the tcm argument has no
        // effect.
        if (label != nullptr && label->Kind == kind && (kind != olTCM || label->TcmNo == tcm))
            return label;
    }
    return nullptr;
}

} // namespace

bool WriteOhCaptureCsv(const std::string &file_name, const TCaptureDataOH &data)
{
    TCaptureCsv csv(file_name);
    WriteCaptureHeaderCsv(csv, cdOH, data.Cond, data.Trigger);
    // OhValue checks a frame number against Count but not against the size of the array, so the
    // limit has to be applied here.
    const std::int32_t count = std::clamp(data.Count, 0, kOhCaptureFrames);

    struct TBlock {
        TOhLabelKind kind;
        int tcm;
    };
    static constexpr TBlock kBlocks[] = {{olSM, 0},  {olPM, 0},  {olTCM, 1}, {olTCM, 2},  {olTCM, 3},
                                         {olTCM, 4}, {olTCM, 5}, {olTCM, 6}, {olFTFL, 0}, {olPSI, 0}};
    for (const TBlock &b : kBlocks) {
        // The map belongs to the running build; a field that the captured layer does not have
        // there is left out of the file.
        POhLabelInfo label = FindLabel(data.Cond.Layer, b.kind, b.tcm);
        if (label == nullptr)
            continue;
        const bool tti = b.kind == olSM || b.kind == olTCM || b.kind == olPM;
        csv.Field(label->Name + (tti ? "-TTI" : ""));
        csv.Line();
        csv.Field("No.");
        for (int k = 0; k < 16; ++k)
            csv.Field(k);
        // Follows one byte, the first of the field, through the frames, 16 to a line. Each line
        // starts with the number of its first frame, so the lines are headed 1, 17, 33 and so on,
        // and frame 18 stands under column 1 of the line headed 17.
        for (std::int32_t f = 0; f < count; ++f) {
            if (f % 16 == 0) {
                csv.Line();
                csv.Field(f + 1);
            }
            csv.Field(OhValue(data, f, label->Row, label->Col));
        }
        csv.Line();
        csv.Line();
    }

    for (std::int32_t f = 0; f < count; ++f) {
        csv.Field("OH Frame No.");
        csv.Field(f + 1);
        csv.Line();
        csv.Field("No.");
        for (int k = 1; k <= 16; ++k)
            csv.Field(k);
        csv.Line();
        for (int r = 1; r <= 4; ++r) {
            csv.Field(r);
            for (int c = 1; c <= 16; ++c)
                csv.Field(OhValue(data, f, r, c));
            csv.Line();
        }
        csv.Line();
    }
    csv.Save();
    return true;
}

bool WriteFrameCaptureCsv(const std::string &file_name, const TCaptureDataFrame &data)
{
    TCaptureCsv csv(file_name);
    WriteCaptureHeaderCsv(csv, cdFrame, data.Cond, data.Trigger);
    // A negative count becomes 0, and a count above the stored frames is cut to them.
    const auto count =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(data.Count, 0)), data.Frames.size());
    for (std::size_t f = 0; f < count; ++f) {
        const int frame = static_cast<int>(f);
        csv.Field("Frame No.");
        csv.Field(frame + 1);
        csv.Line();
        csv.Field("No.");
        for (int k = 1; k <= 4; ++k)
            csv.Field(k);
        csv.Line();
        for (int c = 1; c <= kFrameRowBytes; ++c) {
            csv.Field(c);
            // The grid is turned: a line holds one byte column and its four cells are the rows.
            // Column 5 of the third row is position 4 + 2 * kFrameRowBytes.
            for (int r = 0; r < 4; ++r)
                csv.Field(FrameValue(data, frame, c - 1 + r * kFrameRowBytes));
            csv.Line();
        }
        csv.Line();
    }
    csv.Save();
    return true;
}

bool WriteGmpCaptureCsv(const std::string &file_name, const TCaptureDataGmp &data)
{
    TCaptureCsv csv(file_name);
    WriteCaptureHeaderCsv(csv, cdGMP, data.Cond, data.Trigger);
    for (const char *title : {"No.", "OH JC1", "OH JC2", "CRC JC3", "Valid/Invalid JC1", "Valid/Invalid JC2",
                              "Status", "Cm(t)", "CnD Sum JC4/JC5", "CRC JC6"})
        csv.Field(title);
    csv.Line();
    const auto count =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(data.Count, 0)), data.Frames.size());
    for (std::size_t i = 0; i < count; ++i) {
        const TCaptureDataGmp_Frame &r = data.Frames[i];
        csv.Field(static_cast<std::int64_t>(i) + 1);
        csv.Field(CaptureHex2(r.OH_JC1));
        csv.Field(CaptureHex2(r.OH_JC2));
        csv.Field(r.CRC_JC3 != 0 ? "Good" : "Bad");
        csv.Field(r.Valid_JC1 != 0 ? "Valid" : "Invalid");
        csv.Field(r.Valid_JC2 != 0 ? "Valid" : "Invalid");
        csv.Field(GmpStatusText(r.Status));
        csv.Field(static_cast<std::int64_t>(r.Cm));
        csv.Field(static_cast<std::int64_t>(r.CnD));
        csv.Field(r.CRC_JC6 != 0 ? "Good" : "Bad");
        csv.Line();
    }
    csv.Save();
    return true;
}

// Stream errors become false; other exceptions pass through. Valid is not looked at, so before a
// reading has ended the count of 0 gives a file without frame data.
bool SaveCaptureCsv(const std::string &dir, const std::string &name, const TCaptureManager &manager)
{
    const TMeasDataOTN *data = manager.MeasData();
    if (data == nullptr)
        return false;
    const std::string file = dir + "\\" + name + ".csv";
    try {
        switch (manager.CaptureType()) {
        case cdOH:
            return WriteOhCaptureCsv(file, data->CaptureData.OH);
        case cdFrame:
            return WriteFrameCaptureCsv(file, data->CaptureData.Frame);
        case cdGMP:
            return WriteGmpCaptureCsv(file, data->CaptureData.Gmp);
        }
    } catch (const framework::EStreamError &) {
        return false;
    }
    return false;
}

bool SaveCaptureCsv(const std::string &name, const TCaptureManager &manager)
{
    return SaveCaptureCsv(CaptureDataFolder(), name, manager);
}

bool WriteGmpCaptureFile(const std::string &file_name, const TCaptureDataGmp &data)
{
    // Limits the span handed to the encoder to records that exist, even if Count is larger or
    // negative.
    const auto count =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(data.Count, 0)), data.Frames.size());
    // The whole content is encoded before the file is opened. A trigger of -1 goes in as
    // 0xFFFFFFFF.
    const std::vector<std::uint8_t> bytes =
        gmpfile::EncodeFile(std::span<const TCaptureDataGmp_Frame>(data.Frames.data(), count),
                            static_cast<std::uint32_t>(data.Trigger));
    try {
        framework::TFileStream file(file_name, framework::TFileStream::TMode::fmReplace);
        file.WriteBuffer(bytes.data(), bytes.size());
        file.Commit();
    } catch (const framework::EStreamError &) {
        return false;
    }
    return true;
}

// The name is fixed, so a capture written here through WriteGmpCaptureFile replaces the one before
// it.
std::string GmpCaptureFileName()
{
    return framework::ProgramFolder() + "Tmp\\BRIVANE.bin";
}

} // namespace otn
