/*
 * Runs a receive capture on the module and turns the captured bytes into frames, gaps and other
 * stretches. A start arms the manager, status ticks move it through its waiting states, and the
 * owner's loop then fetches blocks through GetNextData, which hands them to ApplyReply. The last
 * block sets the raw size and starts the decode: control characters, then markers, then records,
 * then visible rows, where every pass needs the result of the one before. Until that size is set
 * it stays 0, so the byte accessors show nothing of a half-read capture. Table texts and the pcap
 * export work from the decoded records.
 */
#include "engine/CaptureData.h"

#include "engine/Calc100G.h"
#include "engine/CaptureExport.h"
#include "framework/CommControl.h"
#include "framework/ParamConv.h"
#include "framework/Stream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace ethernet
{

namespace
{

using namespace capture_memory;

// Leaves out bits 0 to 2 (preamble, MAC start, MAC end), which mark record boundaries and are not
// carried into a record's flags.
constexpr TCaptureRecordFlags kRecordFlagMask = 0x07F8; // cfTrigger..cfBitErr

// Trigger conditions that a terminate character can account for; PlaceMarkers puts the trigger on
// the frame's last byte when one of them is selected.
constexpr TCaptureTriggers kFrameEndTriggers =
    Bit(ctGood) | Bit(ctFcs) | Bit(ctUndersize) | Bit(ctFragment) | Bit(ctOversize) | Bit(ctOaf);
constexpr TCaptureTriggers kAllTriggers = 0x01FF;

// Events that belong to the end of a frame, so they wait for a terminate character in their block.
constexpr TCaptureMarkers kFrameEndMarkers =
    Bit(cfFcsErr) | Bit(cfUndersize) | Bit(cfOversize) | Bit(cfBitErr);
constexpr TCaptureMarkers kAllEventMarkers = Bit(cfMiiErr) | Bit(cfLF) | Bit(cfRF) | kFrameEndMarkers;

// Six bytes as dash-separated hex. Offsets past the captured size read as 00 through GetRXD, so
// the caller checks that the address is really there.
std::string MacText(const TCaptureData &data, std::int32_t offset)
{
    std::string text;
    char hex[4];
    for (int k = 0; k < 6; ++k) {
        std::snprintf(hex, sizeof hex, "%02X", data.GetRXD(offset + k));
        if (k > 0)
            text += '-';
        text += hex;
    }
    return text;
}

// 16-bit words of the reply head and the request, in module byte order.
std::uint16_t ModuleWord(const std::uint8_t *p)
{
    // With the bytes 12 34 (hex) the result is 0x1234 when NeedSwap() holds and 0x3412 otherwise.
    // PutModuleWord must stay the exact inverse.
    return framework::NeedSwap() ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
                                 : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

void PutModuleWord(std::uint8_t *p, std::uint16_t value)
{
    const auto high = static_cast<std::uint8_t>(value >> 8);
    const auto low = static_cast<std::uint8_t>(value & 0xFF);
    p[0] = framework::NeedSwap() ? high : low;
    p[1] = framework::NeedSwap() ? low : high;
}

} // namespace

TCaptureTriggers MapTriggerCondition(std::uint32_t trigger_cond)
{
    // The parameter's bit order differs from the enum order, so the bits cannot be copied straight
    // over. For example 0x12 has bits 1 and 4 set, which select ctLf (member 6) and ctFcs (member
    // 1) and give the set 0x42.
    static constexpr TCaptureTrigger kByBit[9] = {ctGood,      ctLf,       ctRf,       ctMiiErr, ctFcs,
                                                  ctUndersize, ctFragment, ctOversize, ctOaf};
    TCaptureTriggers set = 0;
    for (int b = 0; b < 9; ++b)
        if ((trigger_cond & (1u << b)) != 0)
            set |= Bit(kByBit[b]);
    return set;
}

// --- TCaptureData ---------------------------------------------------------------

TCaptureData::TCaptureData(int startup_mode)
    : FStartupMode(startup_mode), FRaw(std::make_unique<TCaptureRawData>())
{
}

TCaptureData::~TCaptureData() = default;

// The byte arrays keep their old contents; a size of 0 is what hides them, because the accessors
// check every offset against it.
void TCaptureData::Clear()
{
    FRaw->Size = 0;
    ClearDecoded();
}

// Filter and trigger condition survive, so a new decode applies the same settings.
void TCaptureData::ClearDecoded()
{
    FValid = false;
    FRecords.clear();
    FRowIndices.clear();
    FTriggered = false;
    FTriggerOffset = -1;
    FTriggerIndex = -1;
}

std::uint8_t TCaptureData::GetRXD(std::int32_t offset) const
{
    if (offset < 0 || offset >= FRaw->Size)
        return 0;
    return FRaw->RXD[static_cast<std::size_t>(offset)];
}

std::uint8_t TCaptureData::GetRXC(std::int32_t offset) const
{
    // One control bit per data byte, the first byte of a group of eight in the highest bit: offset
    // 10 is byte 1 of RXC, shifted right by 5.
    if (offset < 0 || offset >= FRaw->Size)
        return 0;
    const std::uint8_t bits = FRaw->RXC[static_cast<std::size_t>(offset / 8)];
    return static_cast<std::uint8_t>((bits >> (7 - offset % 8)) & 1);
}

TMiiDecode TCaptureData::GetMiiDecode(std::int32_t offset) const
{
    if (offset < 0 || offset >= FRaw->Size)
        return mdData;
    return FRaw->MiiDecode[static_cast<std::size_t>(offset)];
}

TCaptureMarkers TCaptureData::GetMarker(std::int32_t offset) const
{
    if (offset < 0 || offset >= FRaw->Size)
        return 0;
    return FRaw->Marker[static_cast<std::size_t>(offset)];
}

// The trigger condition has to be set before this call, because PlaceMarkers uses it to choose the
// trigger byte. Calling it again on the same raw data is possible, since the earlier results are
// dropped first.
void TCaptureData::DecodeData()
{
    ClearDecoded();
    // The raw data never holds more than the memory; a size that is not a
    // multiple of the block is cut to whole blocks by the marker pass only.
    FRaw->Size = std::clamp(FRaw->Size, 0, kMaxBytes);
    DecodeMii();
    PlaceMarkers();
    CutRecords();
    FValid = true;
    UpdateVisibleData();
}

void TCaptureData::DecodeMii()
{
    for (std::int32_t p = 0; p < FRaw->Size; ++p) {
        const auto i = static_cast<std::size_t>(p);
        // Markers are only ever OR-ed in later, so those of the previous decode must be cleared
        // here.
        FRaw->Marker[i] = 0;
        TMiiDecode decode = mdData;
        // A code counts as a control character only when its control bit is set; a 0x07 inside a
        // frame's payload stays mdData.
        if (GetRXC(p) != 0) {
            switch (FRaw->RXD[i]) {
            case 0x07:
                decode = mdIdle;
                break;
            case 0xFB:
                decode = mdStart;
                break;
            case 0xFD:
                decode = mdTerm;
                break;
            case 0x9C:
                decode = mdSeq;
                break;
            case 0xFE:
                decode = mdError;
                break;
            default:
                decode = mdOther;
                break;
            }
        }
        FRaw->MiiDecode[i] = decode;
    }
}

// The control word gives exact positions for preamble, MAC start and MAC end, but only says that
// an event happened somewhere in the block. The events are therefore collected in pending and
// pinned to the byte whose decoded character fits them.
void TCaptureData::PlaceMarkers()
{
    TCaptureMarkers *marker = FRaw->Marker.data();
    const std::int32_t blocks = FRaw->Size / kBlockSize;
    for (std::int32_t block = 0; block < blocks; ++block) {
        const std::uint64_t w = FRaw->Control[static_cast<std::size_t>(block)];
        const std::int32_t b = block * kBlockSize;
        // The positions are six-bit fields: always inside the block.
        using namespace capture_control;
        const auto position = [w](int at) { return static_cast<std::int32_t>((w >> at) & kPositionMask); };
        if (((w >> kPreambleMark) & 3) == 1)
            marker[b + position(kPreambleAt)] |= Bit(cfPreamble);
        if ((w >> kMacStartFlag) & 1)
            marker[b + position(kMacStartAt)] |= Bit(cfMacStart);
        if ((w >> kMacEndFlag) & 1)
            marker[b + position(kMacEndAt)] |= Bit(cfMacEnd);

        TCaptureMarkers pending = 0;
        static constexpr struct {
            int bit;
            TCaptureMarker marker;
        } kEvents[] = {{kTriggerBit, cfTrigger},
                       {kFcsErrorBit, cfFcsErr},
                       {kUndersizeBit, cfUndersize},
                       {kOversizeBit, cfOversize},
                       {kMiiErrorBit, cfMiiErr},
                       {kLfBit, cfLF},
                       {kRfBit, cfRF}};
        for (const auto &e : kEvents)
            if ((w >> e.bit) & 1)
                pending |= Bit(e.marker);
        // One trigger byte per capture: once an earlier block has placed it, later trigger bits
        // are ignored.
        if (FTriggerOffset >= 0)
            pending &= static_cast<TCaptureMarkers>(~Bit(cfTrigger));

        // Puts the pending events of set m on byte q and removes them, so the first fitting byte
        // in the block wins. The trigger goes to the same byte if the condition includes a kind
        // from t, even when no error event was pending there.
        auto place = [&](std::int32_t q, TCaptureMarkers m, TCaptureTriggers t) {
            marker[q] |= static_cast<TCaptureMarkers>(pending & m);
            pending &= static_cast<TCaptureMarkers>(~m);
            if (Has(pending, cfTrigger) && (FTriggerCond & t) != 0) {
                marker[q] |= Bit(cfTrigger);
                FTriggerOffset = q;
                pending &= static_cast<TCaptureMarkers>(~Bit(cfTrigger));
            }
        };
        for (std::int32_t j = 0; j < kBlockSize && pending != 0; ++j) {
            switch (FRaw->MiiDecode[static_cast<std::size_t>(b + j)]) {
            case mdTerm:
                // The frame's last byte is the one before the terminate character: with the
                // character at position 20, an FCS error lands on byte 19. At position 0 that byte
                // lies in the previous block, so the events stay pending.
                if (j > 0)
                    place(b + j - 1, kFrameEndMarkers, kFrameEndTriggers);
                break;
            case mdSeq:
                // The sequence's last byte, j + 7, must stay inside the block; 56 + 7 = 63 is the
                // last position that fits. The fourth byte tells local fault (1) from remote fault
                // (2).
                if (j < 57) {
                    const std::uint8_t kind = FRaw->RXD[static_cast<std::size_t>(b + j + 3)];
                    if (kind == 1)
                        place(b + j + 7, Bit(cfLF), Bit(ctLf));
                    else if (kind == 2)
                        place(b + j + 7, Bit(cfRF), Bit(ctRf));
                }
                break;
            case mdError:
                place(b + j, Bit(cfMiiErr), Bit(ctMiiErr));
                break;
            default:
                break;
            }
        }
        // Events without a fitting character go on the block's last byte rather than being lost.
        // The trigger follows if any condition is selected; with an empty condition it is dropped.
        if (pending != 0)
            place(b + kBlockSize - 1, kAllEventMarkers, kAllTriggers);
    }
}

// Walks the markers once and closes a record at every boundary, so the records cover the data in
// byte order without holes or overlap. Frame example: preamble at 100, MAC start at 108 and MAC
// end at 171 give offset 100, size 72 and preamble size 8, which leaves 64 frame bytes. If the
// frame before ended at 87, bytes 88 to 99 become a gap of 12.
void TCaptureData::CutRecords()
{
    const TCaptureMarkers *marker = FRaw->Marker.data();
    int state = 0; // 0 unknown, 1 after a frame end, 2 in a preamble, 3 in a frame
    std::int32_t start = 0;
    std::int32_t frame_start = 0;
    TCaptureRecordFlags flags = 0;

    auto close = [&](TCaptureRecordType type, std::int32_t end) {
        // Two boundaries on the same byte would otherwise produce an empty record, for instance a
        // preamble at offset 0.
        if (end <= start)
            return;
        TCaptureRecord record;
        record.RecType = type;
        record.Offset = start;
        record.Size = end - start;
        record.PreambleSize = type == crFrame ? frame_start - start : 0;
        record.Flags = flags;
        const std::int32_t mac = record.Offset + record.PreambleSize;
        // Both addresses take 12 bytes. The destination comes first in an Ethernet frame, so the
        // source is read at mac + 6 and shown first.
        if (type == crFrame && record.Size - record.PreambleSize > 11)
            record.Summary = MacText(*this, mac + 6) + " to " + MacText(*this, mac);
        FRecords.push_back(std::move(record));
        start = end;
        flags = 0;
    };

    for (std::int32_t i = 0; i < FRaw->Size; ++i) {
        const TCaptureMarkers m = marker[i];
        if (Has(m, cfPreamble)) {
            // Bytes before a preamble are a gap only if a complete frame end came just before
            // them. A preamble inside another preamble or a frame breaks the sequence, and state 0
            // then makes what follows malformed until a boundary restores it.
            close(state == 1 ? crGap : crOther, i);
            state = state <= 1 ? 2 : 0;
        } else if (Has(m, cfMacStart)) {
            if (state == 2) {
                frame_start = i;
                state = 3;
            } else if (state != 0) {
                // A MAC start without a preamble before it: the bytes so far become a malformed
                // record. In state 0 nothing is closed, so the unknown stretch simply goes on.
                close(crOther, i);
                state = 0;
            }
        }
        // Must come after the closing at a preamble or MAC start and before the closing at a MAC
        // end: this byte belongs to the new record in the first case and to the ending one in the
        // second.
        flags |= static_cast<TCaptureRecordFlags>(m & kRecordFlagMask);
        if (Has(m, cfMacEnd)) {
            if (state == 3) {
                close(crFrame, i + 1);
                state = 1;
            } else {
                close(crOther, i + 1);
                // From the unknown state a MAC end is enough to resynchronise, so the next stretch
                // can count as a gap. After an end that contradicts the known state, the position
                // is treated as unknown.
                state = state == 0 ? 1 : 0;
            }
        }
    }
    // Bytes after the last boundary have no known end, so they become crOther even when they
    // follow a complete frame.
    close(crOther, FRaw->Size);
}

void TCaptureData::SetFilter(TCaptureRecordTypes filter)
{
    if (filter == FFilter)
        return;
    FFilter = filter;
    UpdateVisibleData();
}

// Maps visible rows to record indices. The trigger index is a row number, not a record number:
// with frames only and the records frame, gap, frame, the rows are records 0 and 2, and a trigger
// in the last frame gives row 1. It stays -1 when the filter hides the trigger's record.
void TCaptureData::UpdateVisibleData()
{
    FRowIndices.clear();
    FTriggerIndex = -1;
    for (std::size_t k = 0; k < FRecords.size(); ++k) {
        const TCaptureRecord &record = FRecords[k];
        if ((FFilter & (1u << record.RecType)) == 0)
            continue;
        if (FTriggerIndex < 0 && Has(record.Flags, cfTrigger))
            FTriggerIndex = static_cast<std::int32_t>(FRowIndices.size());
        FRowIndices.push_back(static_cast<std::int32_t>(k));
    }
}

TCaptureRecord TCaptureData::GetRow(std::int32_t row_no) const
{
    if (row_no < 0 || row_no >= VisibleCount())
        return {};
    return FRecords[static_cast<std::size_t>(FRowIndices[static_cast<std::size_t>(row_no)])];
}

std::int32_t TCaptureData::RelativeBytes(std::int32_t row_no) const
{
    if (row_no <= 0 || row_no >= VisibleCount())
        return 0;
    // Distance between the starts of neighbouring visible rows, so records hidden by the filter
    // are included in it.
    return GetRow(row_no).Offset - GetRow(row_no - 1).Offset;
}

std::int64_t TCaptureData::ByteToNs(std::int64_t bytes) const
{
    const auto rate = static_cast<std::int64_t>(std::llround(LineRateBps(FStartupMode)));
    // Multiplying before dividing keeps the precision: 100 bytes are 8 ns at 100 Gbit/s and 20 ns
    // at 40 Gbit/s. One byte at 100 Gbit/s truncates to 0, so convert totals instead of adding up
    // single bytes. The product fits 64 bits up to about 1.15 billion bytes.
    return bytes * 8 * 1000000000 / rate;
}

bool TCaptureData::CreatePcapFile(const std::string &file_name) const
{
    try {
        TPCapFile file(file_name);
        file.WriteHeader();
        for (const TCaptureRecord &record : FRecords) {
            if (record.RecType != crFrame)
                continue;
            const std::int32_t first = record.Offset + record.PreambleSize;
            const std::int32_t length = record.Size - record.PreambleSize;
            if (first < 0 || length < 0 || first + length > FRaw->Size)
                continue; // records are cut from the data; never outside it
            // Timestamps count from the start of the capture to the frame's first byte after the
            // preamble, not from a clock time.
            const std::int64_t t = ByteToNs(first);
            file.WriteFrame(static_cast<std::uint32_t>(t / 1000000000),
                            static_cast<std::uint32_t>(t % 1000000000), static_cast<std::uint32_t>(length),
                            FRaw->RXD.data() + first);
        }
        file.Commit();
    } catch (const framework::EStreamError &) {
        return false;
    }
    return true;
}

// --- Table texts ------------------------------------------------------------------

const char *const CaptureTableCaptions[kCaptureTableColumns] = {"No.",  "Time (us)", "Type",
                                                                "Size", "Summary",   "Error"};

char MiiDecodeChar(TMiiDecode decode)
{
    // Indexed by the enum value, so the order must follow TMiiDecode.
    static constexpr char kChars[] = {'D', 'I', 'S', 'T', 'Q', '!', '?'};
    return decode <= mdOther ? kChars[decode] : '?';
}

TCaptureCell CaptureTableCell(const TCaptureData &data, std::int32_t row_no, int column)
{
    // For a row out of range this is the empty default record, so the cells still get a text, such
    // as size 0 and type Malformed.
    const TCaptureRecord record = data.GetRow(row_no);
    const bool trigger = Has(record.Flags, cfTrigger);
    char text[32];
    switch (column) {
    case 0:
        return {std::to_string(row_no + 1) + (trigger ? "*" : ""), trigger};
    case 1:
        // Time since the previous visible row started, in microseconds; the first row shows 0.000.
        std::snprintf(text, sizeof text, "%.3f",
                      static_cast<double>(data.ByteToNs(data.RelativeBytes(row_no))) / 1000.0);
        return {text, false};
    case 2: {
        // The order must follow TCaptureRecordType.
        static constexpr const char *kTypes[] = {"Frame", "Gap", "Malformed"};
        return {kTypes[record.RecType], false};
    }
    case 3:
        return {std::to_string(record.Size), record.RecType != crOther && (Has(record.Flags, cfUndersize) ||
                                                                           Has(record.Flags, cfOversize))};
    case 4:
        return {record.Summary.empty() ? "-" : record.Summary, false};
    case 5: {
        static constexpr struct {
            TCaptureMarker flag;
            const char *text;
            bool frame_only;
        } kErrors[] = {{cfMiiErr, "MII", false}, {cfLF, "LF", false},          {cfRF, "RF", false},
                       {cfFcsErr, "FCS", true},  {cfUndersize, "UNDER", true}, {cfOversize, "OVER", true},
                       {cfBitErr, "BIT", false}};
        // The first match in table order is the one shown, so a record with both MII and FCS
        // errors reads MII. The frame_only entries are skipped for crOther records but not for
        // gaps.
        for (const auto &e : kErrors) {
            if (e.frame_only && record.RecType == crOther)
                continue;
            if (Has(record.Flags, e.flag))
                return {e.text, true};
        }
        return {"-", false};
    }
    default:
        return {};
    }
}

// --- TCaptureManager -----------------------------------------------------------------

TCaptureManager::TCaptureManager(int startup_mode) : FData(std::make_unique<TCaptureData>(startup_mode))
{
    Reset();
}

TCaptureManager::~TCaptureManager() = default;

// FReading is left as it is: if a start arrives inside the owner's read loop, ticks stay ignored
// until that loop returns.
void TCaptureManager::Reset()
{
    FData->Clear();
    FState = csStop;
    FTriggerCond = 0;
    FTriggered = false;
    FTotalBlocks = 0;
    FNextBlock = 0;
}

bool TCaptureManager::OnStart(std::uint32_t trigger_cond)
{
    Reset();
    // Listeners see the emptied data here, while the state is still csStop.
    if (OnDataChanged)
        OnDataChanged(*this);
    FTriggerCond = MapTriggerCondition(trigger_cond);
    // A value with none of bits 0 to 8 set gives an empty condition and so a capture without
    // trigger.
    FState = FTriggerCond != 0 ? csWaitTrig : csWaitStart;
    return true;
}

bool TCaptureManager::OnStop()
{
    // A stop has a meaning only while the capture waits for its start or trigger; in the other
    // states it is refused and nothing changes.
    if (FState != csWaitStart && FState != csWaitTrig)
        return false;
    FState = csWaitStop;
    return true;
}

void TCaptureManager::DataNeeded()
{
    FState = csAnalyze;
    // Without a handler the state stays csAnalyze, and GetNextData can still be called from
    // outside.
    if (!OnDataNeeded)
        return;
    FReading = true;
    try {
        OnDataNeeded(*this);
    } catch (...) {
        // Without this reset a failed read would leave NotifyStatus ignoring every later tick.
        FReading = false;
        throw;
    }
    FReading = false;
}

void TCaptureManager::NotifyStatus(bool start, bool trigger)
{
    if (FReading)
        return;
    switch (FState) {
    case csWaitStart:
        if (start) {
            // The owner's stop asks OnStop, which moves to csWaitStop.
            if (OnSendStop)
                OnSendStop(*this);
            // Set here as well, so that the state moves on even if the handler does not call
            // OnStop.
            FState = csWaitStop;
        }
        break;
    case csWaitTrig:
        if (start && trigger) {
            FTriggered = true;
            if (OnSendStop)
                OnSendStop(*this);
            // A triggered capture is read at once, without waiting for start to go false. This
            // also replaces the csWaitStop that OnStop may have set inside the handler.
            DataNeeded();
        }
        break;
    case csWaitStop:
        // After a requested stop, the memory is read only once the module no longer reports the
        // capture as started.
        if (!start)
            DataNeeded();
        break;
    default:
        break;
    }
}

// False means either finished or failed. After the last block the state is csStop; after a failed
// read or a rejected reply it is still csAnalyze, and the owner can retry or call Abort.
bool TCaptureManager::GetNextData(framework::TCommControl &comm)
{
    if (FState != csAnalyze)
        return false;
    // The total comes with the first reply, so the first request asks for a full read; later ones
    // stop at the total.
    const std::int32_t count =
        FTotalBlocks == 0 ? kBlocksPerRead : std::min(kBlocksPerRead, FTotalBlocks - FNextBlock);
    if (count <= 0)
        return false;
    std::uint8_t param[4];
    PutModuleWord(param, static_cast<std::uint16_t>(FNextBlock));
    PutModuleWord(param + 2, static_cast<std::uint16_t>(count));
    std::vector<std::uint8_t> reply(static_cast<std::size_t>(count) * kReplyBlock + kReplyHead, 0);
    std::uint32_t size = static_cast<std::uint32_t>(reply.size());
    if (!comm.ReadDataEx(kItem, param, sizeof param, reply.data(), size))
        return false;
    // The reported size is capped at the buffer, so the span cannot reach past it.
    return ApplyReply(std::span<const std::uint8_t>(reply.data(), std::min<std::size_t>(size, reply.size())),
                      count);
}

bool TCaptureManager::ApplyReply(std::span<const std::uint8_t> reply, std::int32_t count)
{
    if (FState != csAnalyze || reply.size() < kReplyHead)
        return false;
    const std::int32_t n = ModuleWord(reply.data() + kReplyCountAt);
    const std::int32_t total = ModuleWord(reply.data() + kReplyTotalAt);
    // The module's counts are checked before anything is stored: no more
    // blocks than asked for, a total the memory holds, the whole reply, and
    // progress while blocks remain (else the owner's read loop never ends).
    const std::int32_t known_total = FTotalBlocks == 0 ? total : FTotalBlocks;
    // With 100 blocks in total and 96 read, a request for 4 may bring 1 to 4 blocks; 0 or 5 is
    // rejected. A first reply with count and total both 0 passes and ends the read with an empty
    // capture.
    if (n > count || total > kMaxBlocks ||
        reply.size() < static_cast<std::size_t>(n) * kReplyBlock + kReplyHead ||
        FNextBlock + n > std::max(known_total, FNextBlock) || (n == 0 && FNextBlock < known_total))
        return false;

    if (FTotalBlocks == 0)
        FTotalBlocks = total;
    TCaptureRawData &raw = FData->RawData();
    const std::uint8_t *data = reply.data() + kReplyHead;
    // The data bytes of all n blocks come first, followed by the control entries of all n blocks.
    std::copy_n(data, static_cast<std::size_t>(n) * kBlockSize,
                raw.RXD.begin() + static_cast<std::ptrdiff_t>(FNextBlock) * kBlockSize);
    const std::uint8_t *control = data + static_cast<std::size_t>(n) * kBlockSize;
    for (std::int32_t k = 0; k < n; ++k) {
        const std::uint8_t *c = control + static_cast<std::size_t>(k) * kControlSize;
        std::uint64_t word = 0;
        // The control word is assembled high byte first whatever NeedSwap() says; the eight bytes
        // after it are the block's control bits.
        for (int i = 0; i < 8; ++i)
            word = (word << 8) | c[i];
        const auto block = static_cast<std::size_t>(FNextBlock + k);
        raw.Control[block] = word;
        std::copy_n(c + 8, 8, raw.RXC.begin() + static_cast<std::ptrdiff_t>(block) * 8);
    }
    FNextBlock += n;
    if (FNextBlock < FTotalBlocks)
        return true;
    // The size is set only now that all blocks are in, and the trigger condition has to reach the
    // data before the decode uses it.
    raw.Size = FTotalBlocks * kBlockSize;
    FData->SetTriggerCond(FTriggerCond);
    FData->DecodeData();
    // Set before the event, so that listeners already find the capture finished.
    FState = csStop;
    if (OnDataChanged)
        OnDataChanged(*this);
    return false;
}

// Blocks read so far stay hidden because the raw size is still 0, and the next GetNextData returns
// false, which ends the owner's loop.
void TCaptureManager::Abort()
{
    if (FState == csAnalyze)
        FState = csStop;
}

} // namespace ethernet
